#include "filters/FilterEditor.h"

#include "canvas/FlatControls.h"
#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"

#include <cmath>

namespace plo {

namespace {

// Captions take this many pixels; the controls start after them.
constexpr int CaptionWidth = 90;
constexpr int Margin = 8;
constexpr int NumberWidth = 60;

}  // namespace

TFilterEditor::TFilterEditor(TComponent* owner) : TCustomPanel(owner) {
  SetBevelOuter(bvNone);
  SetBounds(0, 0, 300, 2 * Margin);
}

TFilterEditor::~TFilterEditor() { *FEditing = false; }

void TFilterEditor::Edit(TPloFilter* filter, TNotifyEvent onChange) {
  ClearRows();
  // The callback the filter shown before keeps does nothing from now on (that filter may
  // be gone: it is not touched).
  *FEditing = false;
  FEditing = std::make_shared<bool>(true);
  FFilter = filter;
  FOnChange = std::move(onChange);
  if (!FFilter) return;
  // A change the filter reports itself (Enabled) reaches the owner at once, unless it is
  // part of a change made here, which reports once when it is done.
  FFilter->CreateEditor(*this, [this, editing = FEditing](TPersistent* sender) {
    if (*editing && !FInUserChange && FOnChange) FOnChange(sender);
  });
  SetHeight(2 * Margin + int(FRows.size()) * RowHeight);
}

void TFilterEditor::ClearRows() {
  std::vector<TRow> rows;
  rows.swap(FRows);
  for (const TRow& row : rows) {
    // An integer row's field is the up-down's associate, a control of its own.
    if (auto* upDown = dynamic_cast<TUpDown*>(row.Control)) delete upDown->Associate();
    delete row.Control;
    delete row.Caption;
  }
}

TControl* TFilterEditor::EditorControl(const QString& name) const {
  for (const TRow& row : FRows)
    if (row.Name == name) return row.Control;
  return nullptr;
}

QStringList TFilterEditor::EditedNames() const {
  QStringList names;
  for (const TRow& row : FRows) names << row.Name;
  return names;
}

void TFilterEditor::AddRow(const QString& name, TControl* control, int width) {
  const int top = Margin + int(FRows.size()) * RowHeight;
  auto* caption = new TLabel(this);
  caption->SetParent(this);
  caption->SetCaption(name.section(QLatin1Char('.'), -1));
  caption->SetBounds(Margin, top + 4, CaptionWidth, caption->Height());
  control->SetParent(this);
  const int left = Margin + CaptionWidth;
  control->SetBounds(left, top, width > 0 ? width : std::max(1, Width() - left - Margin), RowHeight - 4);
  FRows.push_back({name, caption, control});
}

QVariant TFilterEditor::Value(const QString& name) const {
  if (name.startsWith(QLatin1String("Region.")) && !FFilter->HasRegion()) return 0;
  return GetPropValue(*FFilter, name);
}

bool TFilterEditor::WriteValue(const QString& name, const QVariant& value) {
  if (Value(name) == value) return false;
  SetPropValue(*FFilter, name, value);
  return true;
}

void TFilterEditor::UserChange(const std::function<bool()>& write) {
  if (!FFilter) return;
  FInUserChange = true;
  bool wrote = false;
  try {
    wrote = write();
  } catch (...) {
    FInUserChange = false;
    throw;
  }
  FInUserChange = false;
  if (wrote && FOnChange) FOnChange(FFilter);
}

void TFilterEditor::AddScroll(const QString& name, int min, int max) {
  auto* bar = new TTrackBar(this);
  bar->SetMin(min);
  bar->SetMax(max);
  bar->SetFrequency(0);
  bar->SetPageSize(std::max(1, (max - min) / 10));
  // A float setting moves in whole units: it shows rounded.
  bar->SetPosition(int(std::lround(Value(name).toDouble())));
  bar->OnChange = [this, bar, name](TPersistent*) {
    UserChange([&] { return WriteValue(name, bar->Position()); });
  };
  AddRow(name, bar);
}

void TFilterEditor::AddInteger(const QString& name, int min, int max) {
  auto* field = new TEdit(this);
  auto* upDown = new TUpDown(this);
  upDown->SetMin(min);
  upDown->SetMax(max);
  upDown->SetPosition(Value(name).toInt());
  AddRow(name, upDown, 17);
  field->SetParent(this);
  field->SetBounds(upDown->Left(), upDown->Top(), NumberWidth, upDown->Height());
  upDown->SetLeft(field->Left() + NumberWidth);
  upDown->SetAssociate(field);
  // Typing and the arrows both change the field: the up-down's position is the number in
  // it, pulled into min..max.
  field->OnChange = [this, upDown, name](TPersistent*) {
    UserChange([&] { return WriteValue(name, upDown->Position()); });
  };
}

void TFilterEditor::AddCheckBox(const QString& name, std::function<void()> onClick) {
  auto* box = new TCheckBox(this);
  box->SetCaption(name.section(QLatin1Char('.'), -1));
  box->SetChecked(Value(name).toBool());
  box->OnClick = [this, box, name, onClick = std::move(onClick)](TPersistent*) {
    UserChange([&] {
      const bool wrote = WriteValue(name, box->Checked());
      if (wrote && onClick) onClick();
      return wrote;
    });
  };
  AddRow(name, box);
}

void TFilterEditor::AddCombo(const QString& name) {
  const TPropInfo* prop = nullptr;
  ResolvePropPath(*FFilter, name, &prop);
  auto* combo = new TComboBox(this);
  combo->SetStyle(csDropDownList);
  if (prop && prop->Enum)
    for (int i = 0; i < prop->Enum->Count(); ++i) combo->Items()->Add(prop->Enum->Name(i));
  combo->SetText(Value(name).toString());
  combo->OnChange = [this, combo, name](TPersistent*) {
    UserChange([&] { return WriteValue(name, combo->Text()); });
  };
  AddRow(name, combo);
}

void TFilterEditor::AddColor(const QString& name) {
  auto* button = new TButtonColor(this);
  button->LinkProperty(FFilter, name);
  // The button has written the colour the user chose when its click comes.
  button->OnClick = [this](TPersistent*) { UserChange([] { return true; }); };
  AddRow(name, button, 75);
}

void TFilterEditor::SetScrollRange(const QString& name, int min, int max) {
  auto* bar = dynamic_cast<TTrackBar*>(EditorControl(name));
  if (!bar) return;
  bar->SetMax(std::max(max, bar->Min()));
  bar->SetMin(min);
  bar->SetMax(max);
  bar->SetPageSize(std::max(1, (max - min) / 10));
  // Pulled into the new range: the filter takes what the slider shows.
  if (bar->Position() != int(std::lround(Value(name).toDouble()))) WriteValue(name, bar->Position());
}

PLO_PUBLISH(TFilterEditor, TCustomPanel, table) {}

void RegisterFilterEditor() { RegisterClasses({&TFilterEditor::StaticClass()}); }

}  // namespace plo
