/*
 * Fills a chart series from the top-level rows of a Qt item model. Each bound value list, and
 * optionally a label and a colour, reads one column and role of every row. SetModel reconnects the
 * model's signals through a receiver object the source owns, then reloads everything. After that,
 * row insertions, removals and data changes patch the series in place, while resets, reorders and
 * column changes reload all rows. The handlers rely on point index matching model row. They act
 * only while Following() holds, and every handler runs inside ProtectedCall. A field setter whose
 * refresh throws restores the previous field.
 */
#include "qt/ModelSource.h"

#include "platform/Colors.h"
#include "platform/Controls.h"
#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"
#include "platform/SysUtils.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QDateTime>

#include <limits>

namespace plo {

namespace {

// A cell that is neither a date nor convertible to a number becomes this NaN.
constexpr double NullValue = std::numeric_limits<double>::quiet_NaN();

// The library's day number of a date or date-time (days since 1899-12-30, the time of day
// as the fraction), local time as the model shows it.
double DayNumber(const QDateTime& value) {
  static const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0));
  // Example: 1900-01-01 12:00 is 2 days and 12 hours after the origin, giving 2.5.
  return double(origin.msecsTo(value)) / 86400000.0;
}

}  // namespace

// The model's signals, connected through one receiver that the source owns: disconnected
// when the model or the source goes.
class TPloModelSource::TConnections : public QObject {};

PLO_PUBLISH(TPloModelSource, TPloSeriesSource, table) {}

TPloModelSource::TPloModelSource(TComponent* owner) : TPloSeriesSource(owner) {}

TPloModelSource::~TPloModelSource() {
  // Nothing the model sends may reach a source being destroyed.
  FConnections.reset();
}

void TPloModelSource::SetModel(QAbstractItemModel* model) {
  // Setting the same model again neither reconnects nor reloads.
  if (FModel == model) return;
  FModel = model;
  // Connect replaces the receiver, which cuts every connection to the previous model before
  // Refresh reads the new one.
  Connect();
  Refresh();
}

void TPloModelSource::SetField(TModelField& field, const TModelField& value) {
  if (field == value) return;
  const TModelField old = field;
  field = value;
  try {
    Refresh();
  } catch (...) {
    field = old;  // a column the model does not have: the source stays as it was
    throw;
  }
}

TPloModelSource::TModelField TPloModelSource::ValueField(const QString& listName) const {
  const auto it = FValues.find(listName);
  return it == FValues.end() ? TModelField{} : it->second;
}

// A negative column removes the binding, and the source refreshes only if a binding was actually
// there.
void TPloModelSource::SetValueField(const QString& listName, int column, int role) {
  if (column < 0) {
    if (FValues.erase(listName) > 0) Refresh();
    return;
  }
  // operator[] below inserts a default entry, so if the bind fails, a name that was new is erased
  // again and leaves nothing behind.
  const bool added = FValues.find(listName) == FValues.end();
  try {
    SetField(FValues[listName], {column, role});
  } catch (...) {
    if (added) FValues.erase(listName);
    throw;
  }
}

void TPloModelSource::Connect() {
  // The new receiver is made even for a null model, so destroying the old one always drops the old
  // model's connections.
  FConnections = std::make_unique<TConnections>();
  QAbstractItemModel* model = FModel.data();
  if (!model) return;
  QObject* receiver = FConnections.get();
  // Every handler runs from Qt's signal: an exception must not cross it (the application's
  // handler reports it).
  auto guarded = [this](const std::function<void()>& step) { ProtectedCall(this, step); };
  QObject::connect(model, &QAbstractItemModel::rowsInserted, receiver,
                   [this, guarded](const QModelIndex& parent, int first, int last) {
                     // Only top-level rows (those with an invalid parent) map to points, so child
                     // rows are ignored.
                     if (!parent.isValid()) guarded([&] { RowsInserted(first, last); });
                   });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, receiver,
                   [this, guarded](const QModelIndex& parent, int first, int last) {
                     if (!parent.isValid()) guarded([&] { RowsRemoved(first, last); });
                   });
  QObject::connect(model, &QAbstractItemModel::dataChanged, receiver,
                   [this, guarded](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                     guarded([&] { DataChanged(topLeft, bottomRight); });
                   });
  // A new order or a reset may touch every row: the points are read again.
  auto reload = [this, guarded] { guarded([&] { Refresh(); }); };
  QObject::connect(model, &QAbstractItemModel::modelReset, receiver, reload);
  QObject::connect(model, &QAbstractItemModel::layoutChanged, receiver, reload);
  QObject::connect(model, &QAbstractItemModel::rowsMoved, receiver, reload);
  QObject::connect(model, &QAbstractItemModel::columnsInserted, receiver, reload);
  QObject::connect(model, &QAbstractItemModel::columnsRemoved, receiver, reload);
  QObject::connect(model, &QAbstractItemModel::columnsMoved, receiver, reload);
}

bool TPloModelSource::Following() const {
  // While the source is loading, or has no series or model, every signal handler returns without
  // touching the series.
  return Active() && Series() && FModel && !ComponentState().Contains(csLoading);
}

// X and Y always come first. Extra names are added only when they resolve to a list other than X
// or Y; unknown names are skipped.
std::vector<std::pair<TChartValueList*, TPloModelSource::TModelField>> TPloModelSource::BoundLists() const {
  std::vector<std::pair<TChartValueList*, TModelField>> lists;
  TChartSeries* series = Series();
  lists.emplace_back(series->XValues(), FX);
  lists.emplace_back(series->YValues(), FY);
  for (const auto& [name, field] : FValues) {
    TChartValueList* list = series->GetYValueList(name);
    if (list && list != series->XValues() && list != series->YValues()) lists.emplace_back(list, field);
  }
  return lists;
}

void TPloModelSource::CheckFields() const {
  // A model without rows (a cleared one has no columns either) has nothing to read yet.
  if (FModel->rowCount() == 0) return;
  const int columns = FModel->columnCount();
  auto check = [columns](const TModelField& field) {
    // Only columns at or past the count fail; a negative column means unbound and passes. With 3
    // columns, Column 3 throws.
    if (field.Column >= columns) throw EListError(PlatformConsts::SListIndexError.arg(field.Column));
  };
  for (const TModelField* field : {&FX, &FY, &FLabel, &FColor}) check(*field);
  for (const auto& entry : FValues) check(entry.second);
}

QVariant TPloModelSource::Read(const TModelField& field, int row) const {
  return FModel->data(FModel->index(row, field.Column), field.Role);
}

double TPloModelSource::ReadValue(const TModelField& field, int row, double none) const {
  // ReadRow passes the row number as the fallback, so an unbound X list numbers the points 0, 1, 2
  // and so on.
  if (field.Column < 0) return none;
  const QVariant value = Read(field, row);
  switch (value.typeId()) {
    case QMetaType::QDate: return DayNumber(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime: return DayNumber(value.toDateTime());
    default: break;
  }
  bool ok = false;
  const double number = value.toDouble(&ok);
  return ok ? number : NullValue;
}

TPloModelSource::TRowPoint TPloModelSource::ReadRow(int row) {
  // Each list's TempValue carries this row's value to the caller, which uses X and Y in AddXY and
  // every list in DataChanged.
  for (auto& [list, field] : BoundLists()) list->TempValue = ReadValue(field, row, row);
  TRowPoint point{QString(), clDefault};
  if (FLabel.Column >= 0) point.Label = Read(FLabel, row).toString();
  if (FColor.Column >= 0) {
    const QVariant value = Read(FColor, row);
    const QColor color = value.typeId() == QMetaType::QColor ? value.value<QColor>()
                                                             : QColor::fromString(value.toString());
    point.Color = QColorToColor(color);
  }
  return point;
}

void TPloModelSource::Load() {
  TChartSeries* series = Series();
  if (!series || !FModel) return;
  CheckFields();
  // With no order on this list, AddXY appends instead of sorting, which keeps point index equal to
  // model row.
  series->NotMandatoryValueList->SetOrder(loNone);
  series->BeginUpdate();
  try {
    series->Clear();
    // An empty model gives last = -1, which RowsInserted ignores, so the series just stays
    // cleared.
    RowsInserted(0, FModel->rowCount() - 1);
  } catch (...) {
    series->EndUpdate();
    throw;
  }
  series->EndUpdate();
}

void TPloModelSource::RowsInserted(int first, int last) {
  if (!Following() || last < first) return;
  TChartSeries* series = Series();
  const int before = series->Count();
  // Example: with 5 points and rows 8 to 9 inserted, first becomes 5, so rows 5 to 9 are read and
  // the gap is filled.
  if (first > before) first = before;  // rows the series missed are read now
  series->BeginUpdate();
  try {
    // The rows are appended (the deciding list has no order), then moved before the
    // points that follow them by three reversals: each point moves once at most twice.
    for (int row = first; row <= last; ++row) {
      const TRowPoint point = ReadRow(row);
      series->AddXY(series->XValues()->TempValue, series->YValues()->TempValue, point.Label, point.Color);
    }
    const int end = series->Count();
    // Example: before = 5, first = 2, and two rows are appended as points 5 and 6. The three
    // reversals give 0,1,4,3,2,5,6, then 0,1,4,3,2,6,5, then 0,1,5,6,2,3,4, which puts the new
    // points at rows 2 and 3.
    if (first < before) {
      TChartSeries::THoldReports hold(*series);
      auto reverse = [series](int a, int b) {
        // Reverses the half-open range [a, b).
        for (--b; a < b; ++a, --b) series->SwapValueIndex(a, b);
      };
      reverse(first, before);
      reverse(before, end);
      reverse(first, end);
    }
  } catch (...) {
    series->EndUpdate();
    throw;
  }
  series->EndUpdate();
}

void TPloModelSource::RowsRemoved(int first, int last) {
  if (!Following()) return;
  TChartSeries* series = Series();
  // Rows past the series' end were never loaded, so they are clipped away instead of being
  // deleted.
  last = std::min(last, series->Count() - 1);
  if (last < first) return;
  series->BeginUpdate();
  try {
    series->Delete(first, last - first + 1);
  } catch (...) {
    series->EndUpdate();
    throw;
  }
  series->EndUpdate();
}

void TPloModelSource::DataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  // Changes below the top level are ignored, like row inserts and removals there.
  if (!Following() || topLeft.parent().isValid()) return;
  TChartSeries* series = Series();
  const int first = std::max(topLeft.row(), 0);
  const int last = std::min(bottomRight.row(), series->Count() - 1);
  if (last < first) return;
  const auto lists = BoundLists();
  series->BeginUpdate();
  try {
    TChartSeries::THoldReports hold(*series);
    for (int row = first; row <= last; ++row) {
      const TRowPoint point = ReadRow(row);
      for (const auto& [list, field] : lists)
        if (field.Column >= 0) list->SetValue(row, list->TempValue);
      if (FLabel.Column >= 0) series->Labels().SetLabels(row, point.Label);
      if (FColor.Column >= 0) series->SetPointColor(row, point.Color);
    }
  } catch (...) {
    series->EndUpdate();
    throw;
  }
  series->EndUpdate();
}

void RegisterQtModelClasses() { RegisterClasses({&TPloModelSource::StaticClass()}); }

}  // namespace plo
