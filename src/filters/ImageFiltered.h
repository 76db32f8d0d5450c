#pragma once
// A picture control that shows its picture through a chain of image filters.
#include "filters/Filters.h"
#include "platform/Controls.h"

namespace plo {

// Opaque: paints the filtered picture at its place (stretched over the client area with
// Stretch, else at its own size, centred with Center) over the control's colour. The
// filtered bitmap is kept until the picture, the chain or a filter's settings change.
// Streams the chain as "FilterItems" when it holds a filter.
class TImageFiltered : public TCustomControl {
  PLO_CLASS(TImageFiltered)
public:
  explicit TImageFiltered(TComponent* owner);
  ~TImageFiltered() override;

  TPicture* Picture() { return &FPicture; }
  void SetPicture(const TPicture& value) { FPicture.Assign(value); }
  TFilterItems* Filters() { return &FFilters; }
  void SetFilters(const TFilterItems& value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value);
  bool Center() const { return FCenter; }
  void SetCenter(bool value);

  // The picture with every enabled filter applied (null without a picture); rebuilt only
  // after a change.
  const TBitmap* Filtered();
  // Where a picture of width × height is drawn, in client coordinates.
  TRect DestRect(int width, int height) const;
  void DefineProperties(TFiler& filer) override;

protected:
  void Paint() override;

private:
  void PictureChanged();
  void FiltersChanged();
  TPicture FPicture;
  TFilterItems FFilters;
  std::unique_ptr<TBitmap> FFiltered;  // null until built, and after every change
  bool FStretch = false;
  bool FCenter = false;
};

void RegisterImageFiltered();

}  // namespace plo
