#pragma once
// The standard controls: push button, check box, label, combo box, radio group, edit field,
// memo and group box. Each wraps the matching Qt widget (QPushButton, QCheckBox, QLabel,
// QComboBox, a QGroupBox of QRadioButtons, QLineEdit, QPlainTextEdit, QGroupBox) under the
// library's names, and takes part in bounds, Visible, Enabled,
// fonts, tab order and the application's exception handler like every window control.
//
// The widget does the work of the control: it paints itself, takes the mouse and keys and
// says when it was clicked or changed; the control's handlers and events see the same
// input first (see ForwardWindowEvent). Events fire from the user's input only: setting a
// property from code (Checked, ItemIndex, Text) changes the widget without an event. The
// one exception is an edit field's OnChange, which reports every change of its text.
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace plo {

template <class W>
class TNativeWidget;

// ---- TWidgetControl ----------------------------------------------------------------------

// A window control whose window is a standard Qt widget. After the widget has painted
// itself, PaintOver may draw on top of it through Canvas (controls that decorate the
// widget). Clicks come from the widget's own signals, not from raw mouse events.
class TWidgetControl : public TWinControl {
  PLO_CLASS(TWidgetControl)
public:
  explicit TWidgetControl(TComponent* owner);
  ~TWidgetControl() override;

  // Draws on the widget while PaintOver runs; outside it the canvas has no device.
  TCanvas* Canvas() { return FCanvas.get(); }

protected:
  template <class W>
  friend class TNativeWidget;
  // Draws over what the widget painted; nothing here.
  virtual void PaintOver() {}
  void PaintWindow(const TRect& updateRect) override;
  void InitializeHandle() override;
  void FontChanged() override;
  void CaptionChanged() override;
  // Shows Caption in the widget (buttons, check boxes, labels, group boxes).
  virtual void ApplyCaption() {}

private:
  std::unique_ptr<TCanvas> FCanvas;
};

// ---- TButton -----------------------------------------------------------------------------

// A push button. A click (mouse, or Space while focused) calls Click: a button with a
// ModalResult first sets its form's ModalResult to it, then OnClick fires.
class TButton : public TWidgetControl {
  PLO_CLASS(TButton)
public:
  explicit TButton(TComponent* owner);

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value) { FModalResult = value; }

  void Click() override;

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void ApplyCaption() override;

private:
  TModalResult FModalResult = mrNone;
};

// ---- TCheckBox ---------------------------------------------------------------------------

// A check box with its caption on the right. The user's click toggles Checked, then
// OnClick fires.
class TCheckBox : public TWidgetControl {
  PLO_CLASS(TCheckBox)
public:
  explicit TCheckBox(TComponent* owner);

  bool Checked() const { return FChecked; }
  void SetChecked(bool value);

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;
  void ApplyCaption() override;

private:
  bool FChecked = false;
};

// ---- TLabel ------------------------------------------------------------------------------

// A line of text that never takes the focus. With AutoSize (the default) its size follows
// its caption and font (the caption's width, wrapped at the current width with WordWrap).
class TLabel : public TWidgetControl {
  PLO_CLASS(TLabel)
public:
  explicit TLabel(TComponent* owner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  // The control its accelerator key ("&Width:" underlines W; Alt+W) gives the focus to;
  // freeing it clears the reference. Without one the key is shown but moves no focus.
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* value);

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;
  void Notification(TComponent* component, TOperation operation) override;
  void ApplyCaption() override;
  void CaptionChanged() override;
  void FontChanged() override;
  // Sets the size from the caption and the font when AutoSize is on (not while loading:
  // the stored bounds are the adjusted ones).
  void AdjustBounds();

private:
  void ApplyLayout();
  // Qt reads "&" in a label as the accelerator only when the label has a buddy: the focus
  // control once it has a window, else the label itself.
  void ApplyBuddy();

  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FWordWrap = false;
  TWinControl* FFocusControl = nullptr;
};

// ---- TCustomComboBox / TComboBox ---------------------------------------------------------

// csDropDown: an edit field with a list (Text is free); csDropDownList: a list only (Text
// is the selected item's).
PLO_ENUM(TComboBoxStyle, csDropDown, csDropDownList)

class TCustomComboBox : public TWidgetControl {
  PLO_CLASS(TCustomComboBox)
public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;

  // The list's items (owned); the widget follows every change.
  TStrings* Items() { return FItems.get(); }
  const TStrings* Items() const { return FItems.get(); }
  void SetItems(const TStrings& items) { FItems->Assign(items); }

  // The selected item, -1 for none. An index outside the items selects none.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int value);
  // csDropDownList: the selected item's text, and setting it selects the first item equal
  // to it (nothing changes when there is none). csDropDown: the edit field's text, and
  // the item equal to it, if any, becomes selected.
  QString Text() const;
  void SetText(const QString& value);

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle value);
  // Items shown by the open list before it scrolls.
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int value);  // at least 1
  // Height of one item in the open list, in pixels; kept for the form description (the
  // list sizes its rows from the font).
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int value) { FItemHeight = CheckedInteger("ItemHeight", value); }
  // Width of the open list: never less than the control's own width.
  int DropDownWidth() const;
  void SetDropDownWidth(int value);

  // The user chose an item or edited the text.
  TNotifyEv OnChange;
  virtual void Change();

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;

private:
  QComboBox* Combo();
  void ItemsChanged();
  // Copy the items (and then the rest), or the selection, text and list settings, into
  // the widget, without its signals: they report the user's input only.
  void UpdateWidgetItems();
  void UpdateWidget();
  void WidgetIndexChanged(int index);
  void WidgetTextEdited(const QString& text);

  std::unique_ptr<TStringList> FItems;
  int FItemIndex = -1;
  QString FEditText;  // csDropDown only
  TComboBoxStyle FStyle = csDropDown;
  int FDropDownCount = 8;
  int FItemHeight = 16;
  int FDropDownWidth = 0;  // 0: the control's width
};

class TComboBox : public TCustomComboBox {
  PLO_CLASS(TComboBox)
public:
  explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};

// ---- TRadioGroup -------------------------------------------------------------------------

// A framed group of radio buttons, one per item, captioned by Caption. The items fill
// Columns columns from the top down, column after column. The user's choice of another
// item sets ItemIndex, then OnClick fires.
class TRadioGroup : public TWidgetControl {
  PLO_CLASS(TRadioGroup)
public:
  explicit TRadioGroup(TComponent* owner);
  ~TRadioGroup() override;

  TStrings* Items() { return FItems.get(); }
  const TStrings* Items() const { return FItems.get(); }
  void SetItems(const TStrings& items) { FItems->Assign(items); }
  // The checked item, -1 for none. An index outside the items checks none.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int value);
  // 1 to 16.
  int Columns() const { return FColumns; }
  void SetColumns(int value);

  // The radio button of an item (for tests and focus), created with the window.
  QWidget* ItemButton(int index);

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;
  void ApplyCaption() override;
  void BoundsChanged() override;
  void FontChanged() override;

private:
  // Rebuilds the radio buttons from the items.
  void ArrangeButtons();
  // Places the buttons in the columns, below the caption.
  void PlaceButtons();
  void UpdateChecked();
  void ButtonClicked(int index);

  std::unique_ptr<TStringList> FItems;
  QPointer<QButtonGroup> FButtons;  // lives with the window
  int FItemIndex = -1;
  int FColumns = 1;
};

// ---- TEdit -------------------------------------------------------------------------------

// A one-line text field. OnChange fires after every change of Text: each edit by the user
// (one per key typed) and each Text set from code that changes it.
class TEdit : public TWidgetControl {
  PLO_CLASS(TEdit)
public:
  explicit TEdit(TComponent* owner);

  QString Text() const { return FText; }
  // Cut to MaxLength when that is set, like the user's typing.
  void SetText(const QString& value);
  // The most characters the text holds; 0 for no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);

  TNotifyEv OnChange;
  // Told after every change of Text, before OnChange: a control that keeps this field in
  // step with a value of its own (an up-down's associate). Not streamed; one at a time.
  std::function<void()> TextFollower;
  virtual void Change();

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;

private:
  QLineEdit* LineEdit();
  void UpdateWidget();
  void WidgetTextChanged(const QString& text);

  QString FText;
  int FMaxLength = 0;
  bool FReadOnly = false;
  TAlignment FAlignment = taLeftJustify;
  bool FUpdatingWidget = false;
};

// ---- TMemo -------------------------------------------------------------------------------

// Which scroll bars a memo shows (always, whether needed or not).
PLO_ENUM(TScrollStyle, sbNone, sbHorizontal, sbVertical, sbBoth)

// A text of several lines. Lines is the text, one string per line; the widget follows
// every change of it, and the user's edits come back into it, then OnChange fires.
class TMemo : public TWidgetControl {
  PLO_CLASS(TMemo)
public:
  explicit TMemo(TComponent* owner);
  ~TMemo() override;

  TStrings* Lines() { return FLines.get(); }
  const TStrings* Lines() const { return FLines.get(); }
  void SetLines(const TStrings& lines) { FLines->Assign(lines); }
  // The lines joined by line breaks ("\r\n"), without one after the last.
  QString Text() const;
  void SetText(const QString& value);

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  // Long lines wrap at the memo's width (then there is no horizontal scrolling).
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);

  TNotifyEv OnChange;
  virtual void Change();

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void InitializeHandle() override;

private:
  QPlainTextEdit* TextEdit();
  void UpdateWidgetText();
  void UpdateWidget();
  void WidgetTextChanged();

  std::unique_ptr<TStringList> FLines;
  bool FReadOnly = false;
  TScrollStyle FScrollBars = sbNone;
  bool FWordWrap = true;
  bool FUpdatingWidget = false;  // the widget's text is being set from the lines
  bool FReadingWidget = false;   // the lines are being set from the widget's text
};

// ---- TGroupBox ---------------------------------------------------------------------------

// A frame with Caption as its title around child controls: their windows sit inside the
// group box's, and aligned children share the area inside the frame, below the title.
class TGroupBox : public TWidgetControl {
  PLO_CLASS(TGroupBox)
public:
  explicit TGroupBox(TComponent* owner);

  void AdjustClientRect(TRect& rect) const override;

protected:
  QWidget* CreateWidget(QWidget* parentWidget) override;
  void ApplyCaption() override;
};

void RegisterStdCtrls();

}  // namespace plo
