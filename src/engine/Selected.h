#pragma once
// Hover and selection highlighting: the chart-wide hover settings (TPloHover) and the
// highlight object of a series or of the legend (TPloSelected), which remembers the item
// last selected and the item under the mouse.
#include "engine/TextShape.h"

#include <functional>
#include <memory>

namespace plo {

// How a hovered item is shown: the font of its texts and the pen of its outline. The chart's
// own Hover switches hover highlighting on and off for the whole chart.
class TPloHover : public TPersistent {
  PLO_CLASS(TPloHover)
public:
  explicit TPloHover(TNotifyEvent onChange = {});
  ~TPloHover() override;

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // What a new highlight of this owner starts with; Visible is stored when it differs.
  bool DefaultVisible() const { return FDefaultVisible; }
  void SetDefaultVisible(bool value) { FVisible = FDefaultVisible = value; }
  TPloFont* Font() const { return FFont.get(); }
  void SetFont(const TPloFont* value) { FFont->Assign(*value); }
  TPloPen* Pen() const { return FPen.get(); }
  void SetPen(const TPloPen* value) { FPen->Assign(*value); }

  void Assign(const TPersistent& source) override;

private:
  void Changed();
  TNotifyEvent FOnChange;
  bool FVisible = true;
  bool FDefaultVisible = true;
  std::unique_ptr<TPloFont> FFont;
  std::unique_ptr<TPloPen> FPen;
};

// The highlight of a series' points or of the legend's items: a text shape (hidden, red
// frame of width 2) with the hover settings, the item last selected (ItemIndex) and the
// item under the mouse (HoverIndex), both -1 for none. A changed index repaints the owner
// when its highlight shows: the selection's when the shape is visible, the hover's when
// Hover is visible.
class TPloSelected : public TCustomTextShape {
  PLO_CLASS(TPloSelected)
public:
  using TRepaintOwner = std::function<void()>;
  // `hoverChanged` hears a changed HoverIndex instead of `repaintOwner` when given (an
  // owner that draws its hover as an overlay).
  explicit TPloSelected(TCustomPloPanel* parent = nullptr, TRepaintOwner repaintOwner = {},
                        TRepaintOwner hoverChanged = {});
  ~TPloSelected() override;

  TPloHover* Hover() const { return FHover.get(); }
  void SetHover(const TPloHover* value) { FHover->Assign(*value); }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int value);
  int HoverIndex() const { return FHoverIndex; }
  void SetHoverIndex(int value);

  // The settings; the indexes are the owner's run-time state and stay.
  void Assign(const TPersistent& source) override;

private:
  void RepaintOwner();
  TRepaintOwner FRepaintOwner;
  TRepaintOwner FHoverChanged;
  std::unique_ptr<TPloHover> FHover;
  int FItemIndex = -1;
  int FHoverIndex = -1;
};

void RegisterSelected();

}  // namespace plo
