#pragma once
// The optional 3D block an element can carry for canvases that draw whole 3D objects (a
// wall's or shape's visual, a series point's block), and the floating-point 3D point its
// location and size are kept in. The GDI and GDI+ canvases draw no blocks.
#include "canvas/Canvas3D.h"
#include "platform/Component.h"

#include <functional>
#include <memory>
#include <vector>

namespace plo {

class TReader;
class TWriter;

// A 3D point in single precision. Each coordinate is stored when it differs from the
// per-instance default the owner gives (0 for a location, 100 for a size). Changes call
// OnChange.
class TPointXYZFloat : public TPersistent {
  PLO_CLASS(TPointXYZFloat)
public:
  explicit TPointXYZFloat(TNotifyEvent onChange = {}, float defaultValue = 0);

  float X() const { return FX; }
  void SetX(float value);
  float Y() const { return FY; }
  void SetY(float value);
  float Z() const { return FZ; }
  void SetZ(float value);
  // Reads X; writing sets all three coordinates (one change notification).
  float Value() const { return FX; }
  void SetValue(float value);
  void SetXYZ(float x, float y, float z);
  // The coordinates rounded to whole pixels.
  TPoint3D Point() const;
  float DefaultValue() const { return FDefault; }

  void Assign(const TPersistent& source) override;
  // "ZZero": written when the default is not 0 and Z is 0; reading it sets Z to 0.
  void DefineProperties(TFiler& filer) override;

  TNotifyEvent OnChange;

private:
  void Changed();
  float FX, FY, FZ;
  float FDefault;
};

// A block in chart space. Location is the centre, Size the extent along each axis; Y is
// depth and Z is up (screen Y reversed), as 3D scene canvases expect.
class TVisualBlock : public TComponent {
  PLO_CLASS(TVisualBlock)
public:
  explicit TVisualBlock(TComponent* owner = nullptr);

  TPointXYZFloat* Location() { return &FLocation; }
  const TPointXYZFloat* Location() const { return &FLocation; }
  TPointXYZFloat* Size() { return &FSize; }
  const TPointXYZFloat* Size() const { return &FSize; }
  bool IsCloneable() const { return FIsCloneable; }
  void SetIsCloneable(bool value) { FIsCloneable = value; }

  // Sets the block from the screen rectangle `r` and the depth range a..b, in a space of
  // `height` pixels whose Z axis points up: Location = ((Left + Right)/2, (a + b)/2,
  // height − (Top + Bottom)/2), Size = (|Right − Left|, |a − b|, |Bottom − Top|).
  void SetFromRect(const TRect& r, double a, double b, double height);

  // What the element hands its block to draw with: its pen and brush (null: none), its
  // transparency (percent) and its colour.
  struct TLook {
    const TPloPen* Pen = nullptr;
    const TPloBrush* Brush = nullptr;
    int Transparency = 0;
    TColor Color = clNone;
  };
  // Hooks for canvases that draw blocks (in the box Location and Size give); nothing here.
  virtual void Draw(TCanvas3D& canvas, const TLook& look) {
    (void)canvas;
    (void)look;
  }
  // Called after Location or Size changed.
  virtual void Changed() {}

private:
  TPointXYZFloat FLocation;
  TPointXYZFloat FSize;
  bool FIsCloneable = true;
};

// The blocks of numbered items (a series' points): entry i, when set, is item i's block,
// owned here; the list holds empty entries for items without one. Entries move and go with
// their items.
class TVisualBlocks {
public:
  // Item i's block; null when it has none.
  TVisualBlock* Block(int index) const;
  // Gives item `index` (0 or more) its block, freeing the one it had; null takes it away.
  void SetBlock(int index, std::unique_ptr<TVisualBlock> block);
  // Whether any item has a block.
  bool Any() const;
  void Clear() { FItems.clear(); }
  // Item `index` was inserted before the others from it on, or deleted; items a and b
  // swapped places.
  void Inserted(int index);
  void Deleted(int index);
  void Swapped(int a, int b);
  // Stored as a collection of the items that have a block: the item's index, the block's
  // class and its properties. Reading replaces the entries; a class that is not a
  // registered block class, or an index outside 0 .. itemCount - 1, is an error
  // (`indexError` gives its message), after which the component reader sets the entries
  // back as they were.
  void Write(TWriter& writer) const;
  void Read(TReader& reader, int itemCount, const std::function<QString(int index)>& indexError);

private:
  // The stored item's first property: its block's class name.
  static inline const QString ClassProperty = QStringLiteral("Class");
  std::vector<std::unique_ptr<TVisualBlock>> FItems;
};

void RegisterVisualBlock();

}  // namespace plo
