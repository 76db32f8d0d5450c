/*
 * Implements the flat combo box and two symbol buttons. TComboFlat tracks mouse and focus and,
 * when it has neither, paints over its 3D border. TPloButton computes a symbol rectangle and, on
 * each paint, passes a plain 3D canvas wrapped around the button's canvas to the virtual
 * DrawSymbol. TButtonColor fills that rectangle with its colour and edits it through the colour
 * dialog.
 */
#include "canvas/FlatControls.h"

#include "canvas/Attributes.h"
#include "platform/Dialogs.h"
#include "platform/PlatformConsts.h"

namespace plo {

// ---- TComboFlat --------------------------------------------------------------------------

TComboFlat::TComboFlat(TComponent* owner) : TComboBox(owner) {
  // Style and item height equal the defaults in the published table below.
  SetStyle(csDropDownList);
  SetItemHeight(13);
  if (JapaneseUser()) {
    Font()->SetName(PloDefaultFontName());
    Font()->SetSize(PloDefaultFontSize());
  }
}

QString TComboFlat::CurrentItem() const { return ItemIndex() >= 0 ? Items()->Strings(ItemIndex()) : QString(); }

void* TComboFlat::SelectedObject() const { return ItemIndex() >= 0 ? Items()->Objects(ItemIndex()) : nullptr; }

void TComboFlat::SetMouseInControl(bool value) {
  if (value == FMouseInControl) return;
  FMouseInControl = value;
  Invalidate();
}

void TComboFlat::MouseEnter() {
  SetMouseInControl(true);
  TComboBox::MouseEnter();
}

void TComboFlat::MouseLeave() {
  SetMouseInControl(false);
  TComboBox::MouseLeave();
}

// Focus turns the flat look off just as the mouse does. The flag can still drop while the control
// is focused, when the mouse leaves, which is why PaintOver also checks Focused().
void TComboFlat::DoEnter() {
  SetMouseInControl(true);
  TComboBox::DoEnter();
}

void TComboFlat::DoExit() {
  SetMouseInControl(false);
  TComboBox::DoExit();
}

void TComboFlat::PaintOver() {
  if (FMouseInControl || Focused()) return;
  TCanvas& c = *Canvas();
  const TRect r = ClientRect();
  // A clear brush makes both rectangles outlines only: two one-pixel frames in the button face
  // colour cover the outer two pixels of the border.
  c.Brush()->SetStyle(bsClear);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(1);
  c.Pen()->SetColor(clBtnFace);
  c.Rectangle(r);
  c.Rectangle(InflateRect(r, -1, -1));
  c.Pen()->SetColor(clWindow);
  c.Rectangle(r.Right - CaptionButtonHeight + 2, r.Top + 1, r.Right - 1, r.Bottom - 1);
  c.MoveTo(r.Right - 1, r.Top);
  c.LineTo(r.Right - 1, r.Bottom);
}

PLO_PUBLISH(TComboFlat, TComboBox, table) {
  using F = TComboFlat;
  table.DefaultCopied(false);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, 21);
  table.Enum("Style", &F::Style, &F::SetStyle, csDropDownList);
  table.Integer("ItemHeight", &F::ItemHeight, &F::SetItemHeight, 13);
  // No default: the width is stored only when it differs from the control's width.
  table.Integer("DropDownWidth", &F::DropDownWidth, &F::SetDropDownWidth, std::nullopt)
      .Stored([](const F& f) { return f.DropDownWidth() != f.Width(); });
}

// ---- TPloButton --------------------------------------------------------------------------

TPloButton::TPloButton(TComponent* owner) : TButton(owner) {}

void TPloButton::SetSymbolVisible(bool value) {
  if (value == FSymbolVisible) return;
  FSymbolVisible = value;
  Invalidate();
}

void TPloButton::SetSymbolWidth(int value) {
  if (CheckedInteger("SymbolWidth", value) == FSymbolWidth) return;
  FSymbolWidth = value;
  Invalidate();
}

void TPloButton::LinkProperty(TPersistent* instance, const QString& propName) {
  const TPropInfo* prop = nullptr;
  // Checking happens before any field changes, so a failed link keeps the previous one. An empty
  // name unlinks even when an instance is given, and a null instance with a name throws.
  if (!propName.isEmpty()) {
    prop = instance ? instance->ClassType().FindProperty(propName) : nullptr;
    if (!prop) throw EPropertyError(PlatformConsts::SUnknownProperty.arg(propName));
  }
  FLinkedInstance = prop ? instance : nullptr;
  FLinkedProperty = prop;
  Invalidate();
}

TRect TPloButton::SymbolRect() const {
  // For example, with Height 21 the top is 21 - 15 = 6 and the bottom 21 - 5 = 16. Width 75 with a
  // caption gives w = 19 and x from 56 to 69; without a caption a = 9 and x runs from 9 to 66.
  const int w = FSymbolWidth != 0 ? FSymbolWidth : (Caption().isEmpty() ? 0 : 19);
  const int top = Height() - 3 * (Height() / 4);
  const int bottom = Height() - Height() / 4;
  if (w > 0) return TRect(Width() - w, top, Width() - 6, bottom);
  const int margin = Width() > 31 ? Width() / 8 : 4;
  return TRect(margin, top, Width() - margin, bottom);
}

void TPloButton::PaintOver() {
  if (!FSymbolVisible) return;
  TPloCanvas3D canvas;
  canvas.SetUseBuffer(false);
  canvas.InitWindow(Canvas(), nullptr, Color(), false, ClientRect());
  DrawSymbol(canvas);
}

PLO_PUBLISH(TPloButton, TButton, table) {
  table.DefaultCopied(false);
  table.Bool("SymbolVisible", &TPloButton::SymbolVisible, &TPloButton::SetSymbolVisible, true);
  table.Integer("SymbolWidth", &TPloButton::SymbolWidth, &TPloButton::SetSymbolWidth, 0);
}

// ---- TButtonColor ------------------------------------------------------------------------

namespace {

// The custom colours of the last confirmed colour dialog, for the next one.
std::vector<TColor>& KeptCustomColors() {
  // Shared by every TButtonColor in the process, and empty until a first dialog is confirmed.
  static std::vector<TColor> colors;
  return colors;
}

}  // namespace

TButtonColor::TButtonColor(TComponent* owner) : TPloButton(owner) {}

TColor TButtonColor::SymbolColor() const {
  if (GetColor) return GetColor();
  if (LinkedProperty()) return TColor(LinkedProperty()->GetOrd(*LinkedInstance()));
  return FSymbolColor;
}

void TButtonColor::SetSymbolColor(TColor value) {
  // Compared with SymbolColor. While GetColor is assigned, the write still goes to the property or
  // field, but later reads keep following GetColor.
  if (value == SymbolColor()) return;
  if (LinkedProperty())
    LinkedProperty()->SetOrd(*LinkedInstance(), value);
  else
    FSymbolColor = value;
  Repaint();
}

void TButtonColor::Click() {
  TColorDialog dialog(nullptr);
  dialog.SetColor(SymbolColor());
  if (FFullOpen) dialog.SetOptions({cdFullOpen});
  dialog.CustomColors = KeptCustomColors();
  if (!dialog.Execute()) return;
  // Saved before the same-colour check, so confirming an unchanged colour still keeps the edited
  // custom colours.
  KeptCustomColors() = dialog.CustomColors;
  if (dialog.Color() == SymbolColor()) return;
  SetSymbolColor(dialog.Color());
  TPloButton::Click();
}

void TButtonColor::DrawSymbol(TPloCanvas3D& canvas) {
  const TColor color = SymbolColor();
  if (!Enabled() || color == clNone) return;
  canvas.Brush()->SetStyle(bsSolid);
  // The mask clears the top byte of the converted value.
  canvas.Brush()->SetColor(ColorToRGB(color) & 0x00FFFFFF);
  canvas.Rectangle(SymbolRect());
}

PLO_PUBLISH(TButtonColor, TPloButton, table) {
  table.DefaultCopied(false);
  table.Bool("FullOpen", &TButtonColor::FullOpen, &TButtonColor::SetFullOpen, true);
}

void RegisterFlatControls() {
  RegisterClasses({&TComboFlat::StaticClass(), &TPloButton::StaticClass(), &TButtonColor::StaticClass()});
}

}  // namespace plo
