/*
 * Implements the hover settings and the selection highlight. A hover owns a font and a pen whose
 * changes, like its own Visible, all go through Changed to the owner's callback. A highlight owns
 * a hover whose changes repaint the highlight's owner. The two index setters repaint only when
 * their highlight shows. Assign copies settings but not indexes.
 */
#include "engine/Selected.h"

namespace plo {

namespace {
// The hover pen's colour: red at half transparency (the top byte is the transparency).
constexpr int HalfTransparent = 128;
constexpr int HoverPenWidth = 3;
constexpr int SelectedFrameWidth = 2;
}  // namespace

// ---- TPloHover -------------------------------------------------------------------------------

TPloHover::TPloHover(TNotifyEvent onChange) : FOnChange(std::move(onChange)) {
  // Font and pen edits share this one callback, so the owner hears a change to any sub-setting the
  // same way it hears Visible.
  auto changed = [this](TPersistent*) { Changed(); };
  FFont = std::make_unique<TPloFont>(changed);
  FFont->SetDefaultColor(clRed);
  FPen = std::make_unique<TPloPen>(changed);
  FPen->SetDefaultColor(ColorFrom(clRed, HalfTransparent));
  FPen->SetDefaultWidth(HoverPenWidth);
}

TPloHover::~TPloHover() = default;

void TPloHover::SetVisible(bool value) { SetAndNotify(FVisible, value, [this] { Changed(); }); }

void TPloHover::Changed() {
  if (FOnChange) FOnChange(this);
}

void TPloHover::Assign(const TPersistent& source) {
  // Another hover is copied field by field, with one Changed at the end. Any other source falls
  // through to the base Assign.
  if (auto* h = dynamic_cast<const TPloHover*>(&source)) {
    FVisible = h->FVisible;
    FFont->Assign(*h->FFont);
    FPen->Assign(*h->FPen);
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

PLO_PUBLISH(TPloHover, TPersistent, table) {
  using H = TPloHover;
  table.Object("Font", &H::Font);
  table.Object("Pen", &H::Pen);
  // Visible is written only when it differs from this instance's DefaultVisible.
  table.Bool("Visible", &H::Visible, &H::SetVisible, true).InstanceDefault(&H::DefaultVisible);
}

// ---- TPloSelected ----------------------------------------------------------------------------

TPloSelected::TPloSelected(TCustomPloPanel* parent, TRepaintOwner repaintOwner, TRepaintOwner hoverChanged)
    : TCustomTextShape(parent), FRepaintOwner(std::move(repaintOwner)), FHoverChanged(std::move(hoverChanged)) {
  // Any hover setting change repaints the owner, whatever the indexes are.
  FHover = std::make_unique<TPloHover>([this](TPersistent*) { RepaintOwner(); });
  SetDefaultVisible(false);
  Frame()->SetDefaultColor(clRed);
  Frame()->SetDefaultWidth(SelectedFrameWidth);
}

TPloSelected::~TPloSelected() = default;

void TPloSelected::RepaintOwner() {
  if (FRepaintOwner) FRepaintOwner();
}

void TPloSelected::SetItemIndex(int value) {
  SetAndNotify(FItemIndex, value, [this] {
    if (Visible()) RepaintOwner();
  });
}

void TPloSelected::SetHoverIndex(int value) {
  SetAndNotify(FHoverIndex, value, [this] {
    // Nothing repaints while hover is hidden. An owner that gave hoverChanged gets that callback
    // instead of a full repaint.
    if (!FHover->Visible()) return;
    if (FHoverChanged)
      FHoverChanged();
    else
      RepaintOwner();
  });
}

void TPloSelected::Assign(const TPersistent& source) {
  // Hover settings are copied before the base shape's. ItemIndex and HoverIndex keep their values.
  if (auto* s = dynamic_cast<const TPloSelected*>(&source)) FHover->Assign(*s->FHover);
  TCustomTextShape::Assign(source);
}

PLO_PUBLISH(TPloSelected, TCustomTextShape, table) {
  PublishTextShapeProperties(table);
  table.Object("Hover", &TPloSelected::Hover);
}

void RegisterSelected() { RegisterClasses({&TPloHover::StaticClass(), &TPloSelected::StaticClass()}); }

}  // namespace plo
