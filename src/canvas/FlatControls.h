#pragma once
// The flat editor controls of the editor dialogs and the example form: a combo box drawn
// flat until the mouse is over it or it has the focus (TComboFlat), a button that paints a
// symbol through the plain 3D canvas (TPloButton), and a colour-picking button whose
// symbol is its colour (TButtonColor).
#include "canvas/PloCanvas3D.h"
#include "platform/StdCtrls.h"

#include <functional>

namespace plo {

// ---- TComboFlat --------------------------------------------------------------------------

// A drop-down list (no free text by default) that hides its 3D border while the mouse is
// not over it and it has no focus.
class TComboFlat : public TComboBox {
  PLO_CLASS(TComboFlat)
public:
  explicit TComboFlat(TComponent* owner);

  // Appends an item.
  void Add(const QString& item) { Items()->Add(item); }
  // The selected item's text; empty when nothing is selected.
  QString CurrentItem() const;
  // The object stored with the selected item; null when nothing is selected.
  void* SelectedObject() const;
  // The mouse came over the control or it took the focus, and has not left or lost it
  // since (the flat look is off meanwhile).
  bool MouseInControl() const { return FMouseInControl; }

  void MouseEnter() override;
  void MouseLeave() override;
  void DoEnter() override;
  void DoExit() override;

protected:
  // Over the platform's 3D border: the border in the button face, and the drop-down
  // button's area framed in the window colour.
  void PaintOver() override;

private:
  void SetMouseInControl(bool value);

  bool FMouseInControl = false;
};

// ---- TPloButton --------------------------------------------------------------------------

// A push button with a symbol painted over it by DrawSymbol, in SymbolRect. It may be
// linked to a published property of another object, which descendants show and edit.
class TPloButton : public TButton {
  PLO_CLASS(TPloButton)
public:
  explicit TPloButton(TComponent* owner);

  bool SymbolVisible() const { return FSymbolVisible; }
  void SetSymbolVisible(bool value);
  // The symbol's width in pixels; 0 chooses it from the caption (see SymbolRect).
  int SymbolWidth() const { return FSymbolWidth; }
  void SetSymbolWidth(int value);

  // Binds the button to the published property `propName` of `instance` (a path such as
  // "Brush.Color" is not accepted: link the sub-object itself), or to nothing when
  // `propName` is empty; repaints. Raises EPropertyError when there is no such property.
  // The instance must outlive the link.
  void LinkProperty(TPersistent* instance, const QString& propName);
  TPersistent* LinkedInstance() const { return FLinkedInstance; }
  const TPropInfo* LinkedProperty() const { return FLinkedProperty; }

  // In client pixels. Horizontally: with a symbol width w (SymbolWidth, or 19 with a
  // caption and 0 without) from Width - w to Width - 6; with w = 0 from a to Width - a,
  // a = Width / 8 above 31 pixels and 4 otherwise. Vertically the middle half: from
  // Height - 3 * (Height / 4) to Height - Height / 4.
  TRect SymbolRect() const;

protected:
  // Paints the symbol over the platform's button; nothing here.
  virtual void DrawSymbol(TPloCanvas3D& canvas) { (void)canvas; }
  void PaintOver() override;

private:
  bool FSymbolVisible = true;
  int FSymbolWidth = 0;
  TPersistent* FLinkedInstance = nullptr;
  const TPropInfo* FLinkedProperty = nullptr;
};

// ---- TButtonColor ------------------------------------------------------------------------

// A button showing a colour as its symbol; a click asks for another one with the colour
// dialog. The dialogs' custom colours are kept for the process: each dialog starts with
// those the last confirmed one ended with.
class TButtonColor : public TPloButton {
  PLO_CLASS(TButtonColor)
public:
  explicit TButtonColor(TComponent* owner);

  // The colour dialog opens with its custom-colour part expanded.
  bool FullOpen() const { return FFullOpen; }
  void SetFullOpen(bool value) { FFullOpen = value; }

  // From GetColor when assigned, else from the linked property when linked, else the
  // button's own. Setting writes the linked property or the button's own and repaints
  // (nothing happens when it is unchanged).
  TColor SymbolColor() const;
  void SetSymbolColor(TColor value);
  std::function<TColor()> GetColor;

  // Opens the colour dialog with SymbolColor; when the user confirms a different colour
  // it becomes SymbolColor and OnClick fires. Cancelling, or confirming the same colour,
  // changes nothing.
  void Click() override;

protected:
  // The symbol rectangle filled with the colour and outlined with the canvas pen (only
  // while enabled, and not for clNone).
  void DrawSymbol(TPloCanvas3D& canvas) override;

private:
  bool FFullOpen = true;
  TColor FSymbolColor = clNone;
};

void RegisterFlatControls();

}  // namespace plo
