/*
 * Standard controls built on Qt widgets, all sharing TWidgetControl, which forwards font, caption
 * and painting to the native widget once a handle exists. Each control keeps its state in its own
 * fields, so properties can be set before its widget exists. CreateWidget makes the widget and
 * connects its signals, InitializeHandle pushes the stored state into it, and setters push changes
 * only while a handle is allocated. Widget signals come back through ProtectedCall into handlers
 * that update the fields and call Click or Change. Guard flags or signal blockers keep the code's
 * own widget updates from being reported as user edits. The PLO_PUBLISH tables expose properties
 * with their defaults, and RegisterStdCtrls registers the classes.
 */
#include "platform/StdCtrls.h"

#include "platform/NativeWidget.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace plo {

// ---- TWidgetControl ----------------------------------------------------------------------

TWidgetControl::TWidgetControl(TComponent* owner) : TWinControl(owner), FCanvas(std::make_unique<TCanvas>()) {
  // Native widgets report their own clicks through signals, so the generic click handling is
  // turned off here; TLabel turns it back on.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents});
}

TWidgetControl::~TWidgetControl() {
  // The canvas is detached before the handle goes, so it no longer refers to a widget that is
  // being destroyed.
  FCanvas->SetDevice(nullptr);
  DestroyHandle();
}

void TWidgetControl::PaintWindow(const TRect& updateRect) {
  TWinControl::PaintWindow(updateRect);
  // Inherited painting first; then PaintOnWindow is given the canvas, the widget and PaintOver to
  // draw on top.
  PaintOnWindow(*FCanvas, Handle(), [this] { PaintOver(); });
}

void TWidgetControl::InitializeHandle() {
  TWinControl::InitializeHandle();
  // A font and caption set while no handle existed are applied now; before that, FontChanged and
  // CaptionChanged only record them.
  Handle()->setFont(Font()->ToQFont());
  ApplyCaption();
}

void TWidgetControl::FontChanged() {
  if (HandleAllocated()) Handle()->setFont(Font()->ToQFont());
  TWinControl::FontChanged();
}

void TWidgetControl::CaptionChanged() {
  if (HandleAllocated()) ApplyCaption();
  TWinControl::CaptionChanged();
}

PLO_PUBLISH(TWidgetControl, TWinControl, table) {}

// ---- TButton -----------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWidgetControl(owner) {
  // These sizes must agree with the Width and Height defaults in the published table below.
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

QWidget* TButton::CreateWidget(QWidget* parentWidget) {
  auto* button = new TNativeWidget<QPushButton>(this, parentWidget);
  // The widget is the connection's context, so the connection ends with it. Click runs inside
  // ProtectedCall, as every widget signal handler in this file does.
  QObject::connect(button, &QPushButton::clicked, button, [this] { ProtectedCall(this, [this] { Click(); }); });
  return button;
}

void TButton::ApplyCaption() { static_cast<QPushButton*>(Handle())->setText(Caption()); }

void TButton::Click() {
  // A button with a modal result other than mrNone sets it on its parent form before the inherited
  // Click runs; mrNone leaves the form alone.
  if (FModalResult != mrNone)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TWidgetControl::Click();
}

PLO_PUBLISH(TButton, TWidgetControl, table) {
  table.DefaultCopied(false);
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, 75);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, 25);
  table.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
  table.Integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, mrNone).AnyInteger();
}

// ---- TCheckBox ---------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TWidgetControl(owner) {
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

QWidget* TCheckBox::CreateWidget(QWidget* parentWidget) {
  auto* box = new TNativeWidget<QCheckBox>(this, parentWidget);
  // clicked is sent only for user clicks, never for setChecked, so SetChecked does not call Click.
  // The field is updated before Click so handlers read the new state.
  QObject::connect(box, &QCheckBox::clicked, box, [this](bool checked) {
    ProtectedCall(this, [&] {
      FChecked = checked;
      Click();
    });
  });
  return box;
}

void TCheckBox::InitializeHandle() {
  TWidgetControl::InitializeHandle();
  // Applies a Checked value that was set before the widget existed.
  static_cast<QCheckBox*>(Handle())->setChecked(FChecked);
}

void TCheckBox::ApplyCaption() { static_cast<QCheckBox*>(Handle())->setText(Caption()); }

void TCheckBox::SetChecked(bool value) {
  if (value == FChecked) return;
  FChecked = value;
  if (HandleAllocated()) static_cast<QCheckBox*>(Handle())->setChecked(value);
}

PLO_PUBLISH(TCheckBox, TWidgetControl, table) {
  table.DefaultCopied(false);
  table.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
  table.Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked, false);
}

// ---- TLabel ------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TWidgetControl(owner) {
  // A label's widget has no click of its own: a click is a press and release on it.
  SetControlStyle(ControlStyle() + TControlStyle{csClickEvents});
  SetBounds(0, 0, 65, 17);
}

QWidget* TLabel::CreateWidget(QWidget* parentWidget) {
  auto* label = new TNativeWidget<QLabel>(this, parentWidget);
  // Plain text, so a caption containing markup characters shows exactly as typed.
  label->setTextFormat(Qt::PlainText);
  return label;
}

void TLabel::InitializeHandle() {
  TWidgetControl::InitializeHandle();
  // The label itself never takes keyboard focus.
  Handle()->setFocusPolicy(Qt::NoFocus);
  ApplyLayout();
  ApplyBuddy();
}

void TLabel::SetFocusControl(TWinControl* value) {
  if (value == FFocusControl) return;
  // The free notification moves from the old control to the new one, so Notification can clear the
  // pointer when that control is destroyed.
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = value;
  if (FFocusControl) FFocusControl->FreeNotification(this);
  ApplyBuddy();
}

void TLabel::Notification(TComponent* component, TOperation operation) {
  TWidgetControl::Notification(component, operation);
  if (operation == opRemove && component == FFocusControl) {
    FFocusControl = nullptr;
    ApplyBuddy();
  }
}

void TLabel::ApplyBuddy() {
  if (!HandleAllocated()) return;
  auto* label = static_cast<QLabel*>(Handle());
  // A focus control without a parent would get a top-level window of its own.
  const bool focusable = FFocusControl && (FFocusControl->HandleAllocated() || FFocusControl->Parent());
  // Taking the focus control's Handle creates its widget if needed, hence the parent test first.
  // Without a usable focus control, the label is set as its own buddy.
  label->setBuddy(focusable ? FFocusControl->Handle() : label);
}

void TLabel::ApplyCaption() { static_cast<QLabel*>(Handle())->setText(Caption()); }

void TLabel::CaptionChanged() {
  TWidgetControl::CaptionChanged();
  AdjustBounds();
}

void TLabel::ApplyLayout() {
  if (!HandleAllocated()) return;
  auto* label = static_cast<QLabel*>(Handle());
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (FAlignment == taRightJustify) horizontal = Qt::AlignRight;
  if (FAlignment == taCenter) horizontal = Qt::AlignHCenter;
  // The text sits at the top of the label whatever the horizontal alignment.
  label->setAlignment(horizontal | Qt::AlignTop);
  label->setWordWrap(FWordWrap);
}

void TLabel::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  ApplyLayout();
}

void TLabel::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  ApplyLayout();
  AdjustBounds();
}

void TLabel::FontChanged() {
  TWidgetControl::FontChanged();
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  // Skipped while loading, when caption, font and wrap flags may not all be set yet, and whenever
  // AutoSize is off.
  if (!FAutoSize || ComponentState().Contains(csLoading)) return;
  if (FWordWrap) {
    const QFontMetrics metrics(Font()->ToQFont());
    // With wrapping, only the height follows the text. The caption is laid out in the current
    // width (at least 1) and in a height of 1<<20 that no text reaches, and the bounding height
    // becomes the label's height.
    const QRect r = metrics.boundingRect(QRect(0, 0, std::max(1, Width()), 1 << 20), Qt::TextWordWrap, Caption());
    SetBounds(Left(), Top(), Width(), r.height());
    return;
  }
  // Without wrapping, both the width and the height follow the single-line extent of the caption.
  const TSize extent = FontTextExtent(*Font(), Caption());
  SetBounds(Left(), Top(), extent.cx, extent.cy);
}

PLO_PUBLISH(TLabel, TWidgetControl, table) {
  table.DefaultCopied(false);
  table.Enum("Alignment", &TLabel::Alignment, &TLabel::SetAlignment, taLeftJustify);
  table.Bool("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize, true);
  table.Bool("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap, false);
  table.Component("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
}

// ---- TCustomComboBox ---------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWidgetControl(owner), FItems(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  // Any change to the items rebuilds the widget's list and clamps the selection.
  FItems->OnChange = [this](TStringList&) { ItemsChanged(); };
}

TCustomComboBox::~TCustomComboBox() {
  // Detached first, so nothing done to the items while the control is torn down calls back into
  // it.
  FItems->OnChange.Clear();
  DestroyHandle();
}

QComboBox* TCustomComboBox::Combo() { return static_cast<QComboBox*>(Handle()); }

QWidget* TCustomComboBox::CreateWidget(QWidget* parentWidget) {
  auto* combo = new TNativeWidget<QComboBox>(this, parentWidget);
  // currentIndexChanged also fires for changes made in code, which is why the update methods below
  // block the widget's signals.
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                   [this](int index) { ProtectedCall(this, [&] { WidgetIndexChanged(index); }); });
  QObject::connect(combo, &QComboBox::editTextChanged, combo,
                   [this](const QString& text) { ProtectedCall(this, [&] { WidgetTextEdited(text); }); });
  return combo;
}

void TCustomComboBox::InitializeHandle() {
  TWidgetControl::InitializeHandle();
  UpdateWidgetItems();
}

void TCustomComboBox::UpdateWidgetItems() {
  if (!HandleAllocated()) return;
  QComboBox* combo = Combo();
  // Blocked because clearing resets the current index to -1. Without the block, WidgetIndexChanged
  // would overwrite FItemIndex with -1 and fire Change.
  const QSignalBlocker blocker(combo);
  combo->clear();
  for (int i = 0; i < FItems->Count(); ++i) combo->addItem(FItems->Strings(i));
  UpdateWidget();
}

void TCustomComboBox::UpdateWidget() {
  if (!HandleAllocated()) return;
  QComboBox* combo = Combo();
  const QSignalBlocker blocker(combo);
  // The index is set before the edit text, because selecting an item replaces an editable combo's
  // text; FEditText then wins.
  combo->setEditable(FStyle == csDropDown);
  combo->setCurrentIndex(FItemIndex);
  if (FStyle == csDropDown) combo->setEditText(FEditText);
  combo->setMaxVisibleItems(FDropDownCount);
  combo->view()->setMinimumWidth(FDropDownWidth);
}

void TCustomComboBox::ItemsChanged() {
  // An index past the new end is dropped: with A, B, C selected at 2, deleting C leaves -1.
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  UpdateWidgetItems();
}

void TCustomComboBox::SetItemIndex(int value) {
  // After CheckedInteger's own check, values below -1 or at or past the item count select nothing
  // rather than raising: with 3 items, 3 becomes -1.
  if (CheckedInteger("ItemIndex", value) < -1 || value >= FItems->Count()) value = -1;
  if (value == FItemIndex) return;
  FItemIndex = value;
  // In the editable style, the text follows the selected item's text, or becomes empty for -1.
  if (FStyle == csDropDown) FEditText = value >= 0 ? FItems->Strings(value) : QString();
  UpdateWidget();
}

QString TCustomComboBox::Text() const {
  // The editable style answers what is typed, which need not be an item; the list style answers
  // the selected item's text, or empty.
  if (FStyle == csDropDown) return FEditText;
  return FItemIndex >= 0 ? FItems->Strings(FItemIndex) : QString();
}

void TCustomComboBox::SetText(const QString& value) {
  // A list-only combo cannot show text outside its items, so unknown text is ignored and the
  // selection kept.
  if (FStyle == csDropDownList) {
    const int index = FItems->IndexOf(value);
    if (index >= 0) SetItemIndex(index);
    return;
  }
  if (value == FEditText) return;
  FEditText = value;
  // Typed text selects the item with that text, or nothing when no item matches.
  FItemIndex = FItems->IndexOf(value);
  UpdateWidget();
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (value == FStyle) return;
  // Computed before FStyle changes. Switching to the editable style seeds the text from the
  // selection; switching away clears it, since Text then reads the selection.
  FEditText = value == csDropDown && FItemIndex >= 0 ? FItems->Strings(FItemIndex) : QString();
  FStyle = value;
  UpdateWidget();
}

void TCustomComboBox::SetDropDownCount(int value) {
  // At least 1: zero or a negative count becomes 1.
  value = std::max(1, CheckedInteger("DropDownCount", value));
  if (value == FDropDownCount) return;
  FDropDownCount = value;
  UpdateWidget();
}

int TCustomComboBox::DropDownWidth() const { return std::max(FDropDownWidth, Width()); }

void TCustomComboBox::SetDropDownWidth(int value) {
  if (CheckedInteger("DropDownWidth", value) == DropDownWidth()) return;
  FDropDownWidth = value;
  UpdateWidget();
}

void TCustomComboBox::WidgetIndexChanged(int index) {
  FItemIndex = index;
  // An edit field reports the choice through its text, which follows it.
  if (FStyle == csDropDownList) Change();
}

void TCustomComboBox::WidgetTextEdited(const QString& text) {
  FEditText = text;
  // Recomputed from the text, so typing an item's exact text selects it and any other text selects
  // nothing.
  FItemIndex = FItems->IndexOf(text);
  Change();
}

void TCustomComboBox::Change() { OnChange(this); }

PLO_PUBLISH(TCustomComboBox, TWidgetControl, table) {
  using C = TCustomComboBox;
  table.DefaultCopied(false);
  table.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
  table.Enum("Style", &C::Style, &C::SetStyle, csDropDown);
  table.Integer("DropDownCount", &C::DropDownCount, &C::SetDropDownCount, 8);
  table.Integer("ItemHeight", &C::ItemHeight, &C::SetItemHeight, 16);
  // The items before the selection and the text that refer to them.
  table.Object("Items", [](C& c) { return c.Items(); });
  // -1 is allowed for no selection; the setter clamps anything past the item count.
  table.Integer("ItemIndex", &C::ItemIndex, &C::SetItemIndex, -1).Range(-1, IndexPropertyLimit);
  table.String("Text", &C::Text, &C::SetText);
  table.Event("OnChange", &C::OnChange);
}

PLO_PUBLISH(TComboBox, TCustomComboBox, table) {}

// ---- TRadioGroup -------------------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* owner) : TWidgetControl(owner), FItems(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 185, 105);
  FItems->OnChange = [this](TStringList&) {
    // The same clamping as the combo box, then the buttons are rebuilt from the items.
    if (FItemIndex >= FItems->Count()) FItemIndex = -1;
    ArrangeButtons();
  };
}

TRadioGroup::~TRadioGroup() {
  FItems->OnChange.Clear();
  DestroyHandle();
}

QWidget* TRadioGroup::CreateWidget(QWidget* parentWidget) {
  auto* box = new TNativeWidget<QGroupBox>(this, parentWidget);
  // Parented to the group box widget, so it is deleted together with it.
  FButtons = new QButtonGroup(box);
  // idClicked carries the id given in addButton, which ArrangeButtons sets to the item's index.
  QObject::connect(FButtons, &QButtonGroup::idClicked, box,
                   [this](int index) { ProtectedCall(this, [&] { ButtonClicked(index); }); });
  return box;
}

void TRadioGroup::InitializeHandle() {
  TWidgetControl::InitializeHandle();
  ArrangeButtons();
}

void TRadioGroup::ApplyCaption() { static_cast<QGroupBox*>(Handle())->setTitle(Caption()); }

void TRadioGroup::ArrangeButtons() {
  if (!HandleAllocated() || !FButtons) return;
  // Every button is rebuilt from scratch. Each one leaves the group before it is deleted.
  for (QAbstractButton* b : FButtons->buttons()) {
    FButtons->removeButton(b);
    delete b;
  }
  for (int i = 0; i < FItems->Count(); ++i) {
    auto* button = new QRadioButton(FItems->Strings(i), Handle());
    FButtons->addButton(button, i);
    // Children added to a widget that is already shown stay hidden until shown explicitly.
    button->show();
  }
  PlaceButtons();
  UpdateChecked();
}

void TRadioGroup::PlaceButtons() {
  if (!HandleAllocated() || !FButtons) return;
  const int count = FItems->Count();
  if (count == 0) return;
  // Inside the frame and below the caption (the style's contents rectangle), the rows
  // share the height evenly (what is left over goes half above, half below) and the
  // columns the width.
  const QRect area = Handle()->contentsRect();
  // Buttons fill each column top to bottom before the next: 5 items in 2 columns give 3 rows, and
  // item 3 heads the second column.
  const int rows = (count + FColumns - 1) / FColumns;
  const int rowHeight = area.height() / rows;
  // With a height of 101 and 3 rows, each row is 33 high and the 2 spare pixels put 1 above the
  // first row.
  const int top = area.top() + (area.height() % rows) / 2;
  const int columnWidth = area.width() / FColumns;
  for (int i = 0; i < count; ++i)
    if (QAbstractButton* b = FButtons->button(i))
      b->setGeometry(area.left() + (i / rows) * columnWidth, top + (i % rows) * rowHeight, columnWidth, rowHeight);
}

void TRadioGroup::BoundsChanged() {
  TWidgetControl::BoundsChanged();
  // Resizing redistributes the buttons over the new contents rectangle.
  PlaceButtons();
}

void TRadioGroup::FontChanged() {
  TWidgetControl::FontChanged();
  // A font change can move the contents rectangle below the title, so the buttons are placed
  // again.
  PlaceButtons();
}

void TRadioGroup::UpdateChecked() {
  if (!FButtons) return;
  if (FItemIndex >= 0) {
    // Checking one button of the exclusive group unchecks the rest.
    if (QAbstractButton* b = FButtons->button(FItemIndex)) b->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked: unchecking the last needs it open.
  FButtons->setExclusive(false);
  for (QAbstractButton* b : FButtons->buttons()) b->setChecked(false);
  FButtons->setExclusive(true);
}

void TRadioGroup::SetItemIndex(int value) {
  // Same rule as the combo box: values past the item count, or below -1, select nothing.
  if (CheckedInteger("ItemIndex", value) < -1 || value >= FItems->Count()) value = -1;
  if (value == FItemIndex) return;
  FItemIndex = value;
  UpdateChecked();
}

void TRadioGroup::SetColumns(int value) {
  // Clamped to 1..16: 0 becomes 1 and 20 becomes 16.
  value = std::clamp(CheckedInteger("Columns", value), 1, 16);
  if (value == FColumns) return;
  FColumns = value;
  PlaceButtons();
}

QWidget* TRadioGroup::ItemButton(int index) {
  // Creates the widget if needed so the buttons exist; an index without a button gives null.
  HandleNeeded();
  return FButtons ? FButtons->button(index) : nullptr;
}

void TRadioGroup::ButtonClicked(int index) {
  // Clicking the already checked button does nothing. Setting ItemIndex in code goes through
  // setChecked, which sends no idClicked, so only user choices reach Click.
  if (index == FItemIndex) return;
  FItemIndex = index;
  Click();
}

PLO_PUBLISH(TRadioGroup, TWidgetControl, table) {
  using R = TRadioGroup;
  table.DefaultCopied(false);
  table.Integer("Columns", &R::Columns, &R::SetColumns, 1);
  table.Object("Items", [](R& r) { return r.Items(); });
  table.Integer("ItemIndex", &R::ItemIndex, &R::SetItemIndex, -1).Range(-1, IndexPropertyLimit);
}

// ---- TEdit -------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner) : TWidgetControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
}

QLineEdit* TEdit::LineEdit() { return static_cast<QLineEdit*>(Handle()); }

QWidget* TEdit::CreateWidget(QWidget* parentWidget) {
  auto* edit = new TNativeWidget<QLineEdit>(this, parentWidget);
  QObject::connect(edit, &QLineEdit::textChanged, edit,
                   [this](const QString& text) { ProtectedCall(this, [&] { WidgetTextChanged(text); }); });
  return edit;
}

void TEdit::InitializeHandle() {
  TWidgetControl::InitializeHandle();
  UpdateWidget();
}

void TEdit::UpdateWidget() {
  if (!HandleAllocated()) return;
  QLineEdit* edit = LineEdit();
  // Raised while the widget is updated, so the textChanged that setText sends is not taken as a
  // user edit.
  FUpdatingWidget = true;
  // QLineEdit's own "no limit" is its largest length.
  edit->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
  // Text is set only when it differs, so an update that leaves the text alone does not replace it.
  if (edit->text() != FText) edit->setText(FText);
  edit->setReadOnly(FReadOnly);
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (FAlignment == taRightJustify) horizontal = Qt::AlignRight;
  if (FAlignment == taCenter) horizontal = Qt::AlignHCenter;
  edit->setAlignment(horizontal | Qt::AlignVCenter);
  FUpdatingWidget = false;
}

void TEdit::SetText(const QString& value) {
  // MaxLength applies to text set in code too: with 3, "abcdef" is stored as "abc". The shortened
  // text is what is compared, so Change fires only when the stored text really differs.
  const QString text = FMaxLength > 0 ? value.left(FMaxLength) : value;
  if (text == FText) return;
  FText = text;
  UpdateWidget();
  Change();
}

void TEdit::SetMaxLength(int value) {
  value = std::max(0, CheckedInteger("MaxLength", value));
  if (value == FMaxLength) return;
  FMaxLength = value;
  // Shrinking below the current length truncates the text and reports it as a change; otherwise
  // only the widget's limit is updated.
  if (FMaxLength > 0 && FText.size() > FMaxLength) {
    FText.truncate(FMaxLength);
    UpdateWidget();
    Change();
    return;
  }
  UpdateWidget();
}

void TEdit::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  UpdateWidget();
}

void TEdit::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  UpdateWidget();
}

void TEdit::WidgetTextChanged(const QString& text) {
  // Ignores signals caused by UpdateWidget and repeats of the stored text, so Change fires once
  // per real edit.
  if (FUpdatingWidget || text == FText) return;
  FText = text;
  Change();
}

void TEdit::Change() {
  // When set, TextFollower sees the new text before the OnChange handler runs.
  if (TextFollower) TextFollower();
  OnChange(this);
}

PLO_PUBLISH(TEdit, TWidgetControl, table) {
  table.DefaultCopied(false);
  table.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
  table.Enum("Alignment", &TEdit::Alignment, &TEdit::SetAlignment, taLeftJustify);
  table.Integer("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength, 0).Range(0, IndexPropertyLimit);
  table.Bool("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false);
  table.String("Text", &TEdit::Text, &TEdit::SetText);
  table.Event("OnChange", &TEdit::OnChange);
}

// ---- TMemo -------------------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TWidgetControl(owner), FLines(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  FLines->OnChange = [this](TStringList&) {
    // Line changes made in code reach the widget, except while WidgetTextChanged copies the
    // widget's own lines in. Writing back then would reset the text the user is editing.
    if (!FReadingWidget) UpdateWidgetText();
  };
}

TMemo::~TMemo() {
  FLines->OnChange.Clear();
  DestroyHandle();
}

QPlainTextEdit* TMemo::TextEdit() { return static_cast<QPlainTextEdit*>(Handle()); }

QWidget* TMemo::CreateWidget(QWidget* parentWidget) {
  auto* edit = new TNativeWidget<QPlainTextEdit>(this, parentWidget);
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                   [this] { ProtectedCall(this, [&] { WidgetTextChanged(); }); });
  return edit;
}

void TMemo::InitializeHandle() {
  TWidgetControl::InitializeHandle();
  UpdateWidget();
  UpdateWidgetText();
}

QString TMemo::Text() const {
  QStringList lines;
  for (int i = 0; i < FLines->Count(); ++i) lines << FLines->Strings(i);
  // Text joins the lines with CR LF, while the widget receives them joined with LF: lines a and b
  // read as "a\r\nb".
  return lines.join(QStringLiteral("\r\n"));
}

void TMemo::SetText(const QString& value) { FLines->SetText(value); }

void TMemo::UpdateWidgetText() {
  if (!HandleAllocated()) return;
  QStringList lines;
  for (int i = 0; i < FLines->Count(); ++i) lines << FLines->Strings(i);
  // Keeps the textChanged sent by setPlainText from being read back as a user edit.
  FUpdatingWidget = true;
  TextEdit()->setPlainText(lines.join(QLatin1Char('\n')));
  FUpdatingWidget = false;
}

void TMemo::UpdateWidget() {
  if (!HandleAllocated()) return;
  QPlainTextEdit* edit = TextEdit();
  edit->setReadOnly(FReadOnly);
  // WidgetWidth wraps lines at the widget's edge; NoWrap leaves long lines to the horizontal
  // scroll bar.
  edit->setLineWrapMode(FWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  const bool horizontal = FScrollBars == sbHorizontal || FScrollBars == sbBoth;
  const bool vertical = FScrollBars == sbVertical || FScrollBars == sbBoth;
  // Each bar is forced on or off: sbNone hides both bars even when the text overflows.
  edit->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  UpdateWidget();
}

void TMemo::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  UpdateWidget();
}

void TMemo::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  UpdateWidget();
}

void TMemo::WidgetTextChanged() {
  if (FUpdatingWidget) return;
  const QString text = TextEdit()->toPlainText();
  // Every line of the widget is an item, also an empty last one after a final break.
  const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  // While set, FLines' OnChange does not write back into the widget. It is reset on both paths, so
  // a throwing Add cannot leave it stuck.
  FReadingWidget = true;
  try {
    FLines->BeginUpdate();
    FLines->Clear();
    for (const QString& line : lines) FLines->Add(line);
    FLines->EndUpdate();
  } catch (...) {
    FReadingWidget = false;
    throw;
  }
  FReadingWidget = false;
  // Change runs after the flag is cleared, so handlers that edit Lines do update the widget.
  Change();
}

void TMemo::Change() { OnChange(this); }

PLO_PUBLISH(TMemo, TWidgetControl, table) {
  table.DefaultCopied(false);
  table.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
  table.Object("Lines", [](TMemo& m) { return m.Lines(); });
  table.Bool("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly, false);
  table.Enum("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars, sbNone);
  table.Bool("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap, true);
  table.Event("OnChange", &TMemo::OnChange);
}

// ---- TGroupBox ---------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner) : TWidgetControl(owner) {
  // Unlike the other controls in this file, a group box accepts child controls.
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  SetBounds(0, 0, 185, 105);
}

QWidget* TGroupBox::CreateWidget(QWidget* parentWidget) { return new TNativeWidget<QGroupBox>(this, parentWidget); }

void TGroupBox::ApplyCaption() { static_cast<QGroupBox*>(Handle())->setTitle(Caption()); }

void TGroupBox::AdjustClientRect(TRect& rect) const {
  // Inside the frame and below the title: the style's contents rectangle once the window
  // exists, before that a frame of 2 pixels under a title one line of the font high.
  if (HandleAllocated()) {
    const QRect inside = const_cast<TGroupBox*>(this)->Handle()->contentsRect();
    // Handle is not const, hence the cast. QRect's right and bottom are inclusive, so 1 is added
    // to each for the TRect.
    rect = TRect(inside.left(), inside.top(), inside.right() + 1, inside.bottom() + 1);
    return;
  }
  const int title = FontTextExtent(*Font(), QStringLiteral("0")).cy;
  // Example: a 200 by 100 rectangle with a title 15 pixels high becomes 2, 17, 198, 98.
  rect = TRect(rect.Left + 2, rect.Top + title + 2, rect.Right - 2, rect.Bottom - 2);
}

PLO_PUBLISH(TGroupBox, TWidgetControl, table) {}

void RegisterStdCtrls() {
  // Registers all eight control classes with the library's class registry.
  RegisterClasses({&TButton::StaticClass(), &TCheckBox::StaticClass(), &TLabel::StaticClass(),
                   &TComboBox::StaticClass(), &TRadioGroup::StaticClass(), &TEdit::StaticClass(),
                   &TMemo::StaticClass(), &TGroupBox::StaticClass()});
}

}  // namespace plo
