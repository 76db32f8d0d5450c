/*
 * TPloSeriesModel shows one chart series as a Qt table and keeps it in step with that series.
 * SetSeries and Refresh each run Forget, Listen and ReadLayout inside one model reset. Forget
 * drops the chart listener and the free notifications, Listen registers them again for the current
 * series and its chart, and ReadLayout copies the row count and the non-Internal value lists.
 * Chart events about the series reset the model through PloEvent, unless FWriting marks the change
 * as the model's own. Edits run through Write first, and the view is told only once the change has
 * gone through.
 */
#include "qt/SeriesModel.h"

#include "platform/Colors.h"
#include "platform/Controls.h"

#include <QColor>

namespace plo {

// Hears that the series or its chart is freed (the model is no component).
class TPloSeriesModel::TWatch : public TComponent {
public:
  // The watcher has no owner; the model holds it in FWatch, so it lives exactly as long as the
  // model.
  explicit TWatch(TPloSeriesModel& model) : TComponent(nullptr), FModel(model) {}
  ~TWatch() override { Destroying(); }
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    // Forget runs while FSeries still names the dying series, so its chart listener and
    // notifications are dropped. ReadLayout with no series then leaves zero rows and no lists, all
    // inside one reset.
    if (component == FModel.FSeries) {
      FModel.beginResetModel();
      FModel.Forget();
      FModel.FSeries = nullptr;
      FModel.ReadLayout();
      FModel.endResetModel();
    } else if (component == FModel.FChart) {
      // Only the pointer is cleared, so a later Forget makes no call into the freed chart; the
      // series and its rows stay.
      FModel.FChart = nullptr;
    }
  }

private:
  // The reference stays valid because the model owns this watcher through FWatch.
  TPloSeriesModel& FModel;
};

// FWatch is built in the initialiser list, before SetSeries, because Listen registers
// notifications through it. A null series equals the initial FSeries, so SetSeries returns early
// and the model starts empty, with no reset.
TPloSeriesModel::TPloSeriesModel(TChartSeries* series, QObject* parent)
    : QAbstractTableModel(parent), FWatch(std::make_unique<TWatch>(*this)) {
  SetSeries(series);
}

// Forget unregisters from the chart and the series in the destructor body, while FWatch still
// exists; the members are destroyed after the body.
TPloSeriesModel::~TPloSeriesModel() { Forget(); }

void TPloSeriesModel::SetSeries(TChartSeries* series) {
  // Setting the same series again does not re-read it; Refresh does that.
  if (series == FSeries) return;
  beginResetModel();
  // Forget must run before FSeries changes, because it unregisters from the old series and its
  // chart.
  Forget();
  FSeries = series;
  Listen();
  ReadLayout();
  endResetModel();
}

void TPloSeriesModel::Refresh() {
  beginResetModel();
  // The series may have moved to another chart meanwhile.
  Forget();
  // Listen looks the chart up again, so a series now in another chart is followed there.
  Listen();
  ReadLayout();
  endResetModel();
}

void TPloSeriesModel::Listen() {
  if (!FSeries) return;
  FWatch->FreeNotification(FSeries);
  // A parent chart that is not a TCustomPloPanel gives no listener; such a series changes the
  // model only through Refresh or SetSeries.
  FChart = dynamic_cast<TCustomPloPanel*>(FSeries->ParentChart());
  if (FChart) {
    FWatch->FreeNotification(FChart);
    FChart->AddListener(this);
  }
}

// FSeries is left as it is; each caller either replaces it or clears it after this call.
void TPloSeriesModel::Forget() {
  if (FChart) {
    FChart->RemoveListener(this);
    FWatch->RemoveFreeNotification(FChart);
    FChart = nullptr;
  }
  if (FSeries) FWatch->RemoveFreeNotification(FSeries);
}

// Columns follow the series' own list order, skipping Internal lists. The list at FLists[k] is
// column k + 1.
void TPloSeriesModel::ReadLayout() {
  FLists.clear();
  FRows = 0;
  if (!FSeries) return;
  for (TChartValueList* list : FSeries->ValuesList())
    if (!list->Internal) FLists.push_back(list);
  FRows = FSeries->Count();
}

void TPloSeriesModel::PloEvent(TPloEvent& event) {
  const auto* e = dynamic_cast<const TPloSeriesEvent*>(&event);
  // Reports about other series, and the report of the model's own Write, are ignored.
  if (!e || e->Series != FSeries || FWriting) return;
  switch (e->Event) {
    case seDataChanged:
    case seRemove:
    case seAfterRemove:
    // Each of these four events re-reads the whole series with a reset; other series events leave
    // the model as it is.
    case seSwap: Refresh(); break;
    default: break;
  }
}

// Only columns 1 to FLists.size() map to a list, at FLists[column - 1]. With two lists,
// ColorColumn is 3: column 2 gives FLists[1], while columns 0, 3 and any negative column give
// null.
TChartValueList* TPloSeriesModel::ColumnList(int column) const {
  return column > LabelColumn && column < ColorColumn() ? FLists[size_t(column - 1)] : nullptr;
}

// Rows have no children: any valid parent has zero rows.
int TPloSeriesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TPloSeriesModel::columnCount(const QModelIndex& parent) const {
  // With a series but no listed value lists, the table still has two columns: label and colour.
  return parent.isValid() || !FSeries ? 0 : ColorColumn() + 1;
}

QVariant TPloSeriesModel::data(const QModelIndex& index, int role) const {
  // A row beyond the points: points deleted without a report the model could hear.
  if (!FSeries || !index.isValid() || index.row() >= FSeries->Count()) return {};
  const int row = index.row(), column = index.column();
  // The colour column answers DisplayRole with the colour's name, and EditRole and DecorationRole
  // with the QColor itself.
  if (column == ColorColumn()) {
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::DecorationRole) return {};
    const QColor color = ColorToQColor(FSeries->PointColor(row));
    return role == Qt::DisplayRole ? QVariant(color.name()) : QVariant(color);
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (column == LabelColumn) return FSeries->Labels()[row];
  const TChartValueList* list = ColumnList(column);
  if (!list) return {};
  const double value = (*list)[row];
  // A null value becomes an invalid QVariant, which a view shows as an empty cell.
  return IsNullValue(value) ? QVariant() : QVariant(value);
}

QVariant TPloSeriesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows are headed by the point's index, counted from 0.
  if (orientation == Qt::Vertical) return section;
  if (section == LabelColumn) return QStringLiteral("Label");
  if (section == ColorColumn()) return QStringLiteral("Color");
  const TChartValueList* list = ColumnList(section);
  // A value column is headed by its list's Name.
  return list ? QVariant(list->Name()) : QVariant();
}

bool TPloSeriesModel::Editable() const { return FSeries && FSeries->ManualData; }

Qt::ItemFlags TPloSeriesModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && Editable()) f |= Qt::ItemIsEditable;
  return f;
}

// FWriting stays set for the whole change, so that chart reports raised by it reach PloEvent as
// the model's own and cause no reset.
bool TPloSeriesModel::Write(const std::function<void()>& change) {
  FWriting = true;
  bool done = true;
  ProtectedCall(FSeries, [&] {
    try {
      change();
    } catch (...) {
      // The flag is set before the rethrow, so the caller learns of the failure while
      // ProtectedCall handles the exception.
      done = false;
      throw;
    }
  });
  // FWriting is cleared after ProtectedCall returns, so later chart reports reset the model again.
  FWriting = false;
  return done;
}

bool TPloSeriesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The Count check refuses rows that are beyond the series' current points even when FRows still
  // counts them.
  if (role != Qt::EditRole || !Editable() || !index.isValid() || index.row() >= FSeries->Count()) return false;
  const int row = index.row(), column = index.column();
  std::function<void()> change;
  if (column == LabelColumn) {
    change = [this, row, text = value.toString()] { FSeries->Labels().SetLabels(row, text); };
  } else if (column == ColorColumn()) {
    // The colour comes from a QColor variant or from a colour name. An invalid colour is refused
    // before anything changes.
    const QColor color = value.typeId() == QMetaType::QColor ? value.value<QColor>() : QColor::fromString(value.toString());
    if (!color.isValid()) return false;
    change = [this, row, color] { FSeries->SetPointColor(row, QColorToColor(color)); };
  } else {
    bool ok = false;
    // A value that does not convert to a number is refused, and so is a column that has no value
    // list.
    const double number = value.toDouble(&ok);
    TChartValueList* list = ColumnList(column);
    if (!ok || !list) return false;
    change = [list, row, number] { list->SetValue(row, number); };
  }
  // Repaint runs inside Write so its report is also the model's own. dataChanged is emitted only
  // after a successful change.
  if (!Write([&] {
        change();
        FSeries->Repaint();
      }))
    return false;
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

bool TPloSeriesModel::insertRows(int row, int count, const QModelIndex& parent) {
  // Only appending is allowed: row must equal FRows, so no row can be inserted between points.
  if (parent.isValid() || !Editable() || row != FRows || count < 1) return false;
  // The points are added before the view hears of them; a failure adds none.
  const int before = FSeries->Count();
  const bool done = Write([&] {
    FSeries->BeginUpdate();
    try {
      for (int i = 0; i < count; ++i) FSeries->AddNull();
    } catch (...) {
      FSeries->Delete(before, FSeries->Count() - before);
      FSeries->EndUpdate();
      throw;
    }
    FSeries->EndUpdate();
  });
  if (!done) return false;
  // The view hears of the rows only after the series has them. FRows is set between begin and end,
  // so rowCount agrees when endInsertRows runs.
  beginInsertRows(parent, row, row + count - 1);
  FRows = FSeries->Count();
  endInsertRows();
  return true;
}

bool TPloSeriesModel::removeRows(int row, int count, const QModelIndex& parent) {
  // The range is checked against the series' point count, not FRows.
  if (parent.isValid() || !Editable() || row < 0 || count < 1 || row + count > FSeries->Count()) return false;
  // The view is told before the points go, and FRows is re-read from the series after Write,
  // whatever Write returned.
  beginRemoveRows(parent, row, row + count - 1);
  Write([&] {
    FSeries->BeginUpdate();
    try {
      FSeries->Delete(row, count);
    } catch (...) {
      FSeries->EndUpdate();
      throw;
    }
    FSeries->EndUpdate();
  });
  FRows = FSeries->Count();
  endRemoveRows();
  return true;
}

}  // namespace plo
