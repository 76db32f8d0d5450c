#pragma once
// The editor of one image filter: a panel with a row per setting (a caption and a slider,
// a number field with up-down arrows, a check box, a list or a colour button), made by the
// filter's CreateEditor. Every change the user makes is written to the filter, then the
// owner's change callback runs once.
#include "filters/Filters.h"
#include "platform/Controls.h"

#include <memory>
#include <vector>

namespace plo {

class TLabel;

class TFilterEditor : public TCustomPanel, public IFilterEditorCreator {
  PLO_CLASS(TFilterEditor)
public:
  explicit TFilterEditor(TComponent* owner);
  ~TFilterEditor() override;

  // Shows the controls of `filter` (none for null) in place of those shown before, and
  // makes `onChange` the filter's change callback: it runs once after each change the user
  // makes here, with the filter as sender. Once the editor shows another filter, or goes,
  // that callback does nothing. The filter must outlive its use here.
  void Edit(TPloFilter* filter, TNotifyEvent onChange);
  TPloFilter* Filter() const { return FFilter; }

  // The control editing the property `name`, or null: a TTrackBar, a TUpDown (whose
  // Associate is its number field), a TCheckBox, a TComboBox or a TButtonColor.
  TControl* EditorControl(const QString& name) const;
  // The names of the edited properties, in the order of their rows.
  QStringList EditedNames() const;

  // ---- IFilterEditorCreator
  void AddScroll(const QString& name, int min, int max) override;
  void AddInteger(const QString& name, int min, int max) override;
  void AddCheckBox(const QString& name, std::function<void()> onClick = {}) override;
  void AddCombo(const QString& name) override;
  void AddColor(const QString& name) override;
  void SetScrollRange(const QString& name, int min, int max) override;

  // Pixels from one row's top to the next.
  static constexpr int RowHeight = 28;

private:
  struct TRow {
    QString Name;
    TLabel* Caption = nullptr;
    TControl* Control = nullptr;
  };
  // A caption for `name` in a new row; `control` is placed beside it, `width` pixels wide
  // (0: to the panel's right edge).
  void AddRow(const QString& name, TControl* control, int width = 0);
  void ClearRows();
  // The filter's value of `name`: 0 for the sides of a region the filter has not got.
  QVariant Value(const QString& name) const;
  // The user changed a control: `write` puts its value into the filter, then the change
  // callback runs once (not when the value was the filter's already).
  void UserChange(const std::function<bool()>& write);
  // Writes `value` unless it is the filter's already; true when it wrote.
  bool WriteValue(const QString& name, const QVariant& value);

  TPloFilter* FFilter = nullptr;
  TNotifyEvent FOnChange;
  std::vector<TRow> FRows;
  bool FInUserChange = false;
  // True while the callback handed to FFilter is this editor's to run.
  std::shared_ptr<bool> FEditing = std::make_shared<bool>(false);
};

void RegisterFilterEditor();

}  // namespace plo
