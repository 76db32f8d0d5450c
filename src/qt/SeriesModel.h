#pragma once
// A series' points as a Qt table model, so that any Qt view shows and edits them as the
// chart grid does: one row per point; column 0 the label, then one column per value list
// of the series (its Internal lists left out) in the series' order, then the colour.
//
// Values are doubles (a null value shows as an empty cell), labels strings, the colour a
// QColor (also as the decoration). A series whose points are its own (ManualData) may be
// edited: a value that is no number is refused (setData gives false) and changes nothing.
// Rows may be appended (null points, as the grid's insert does) and removed.
//
// The model follows what its series' chart reports about the series (the end of an update
// bracket, RefreshSeries, the series leaving): it is reset then. Points added to a series
// one by one outside a bracket and outside a chart show after Refresh. A series that is
// freed leaves the model empty.
#include "engine/ChartSeries.h"
#include "panel/PloPanel.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>

namespace plo {

class TPloSeriesModel : public QAbstractTableModel, private IPloEventListener {
  Q_OBJECT
public:
  explicit TPloSeriesModel(TChartSeries* series = nullptr, QObject* parent = nullptr);
  ~TPloSeriesModel() override;

  TChartSeries* Series() const { return FSeries; }
  void SetSeries(TChartSeries* series);
  // Reads the series' points and columns again (a model reset).
  void Refresh();

  // The columns around the value lists.
  static constexpr int LabelColumn = 0;
  int ColorColumn() const { return 1 + int(FLists.size()); }
  // The value list of a column, null for the label and colour columns.
  TChartValueList* ColumnList(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // Appends `count` null points when `row` is the row count; rows cannot go between points.
  bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

private:
  class TWatch;
  void PloEvent(TPloEvent& event) override;
  void Listen();
  void Forget();
  bool Editable() const;
  // Runs a change of the series as the model's own (its report does not reset the model);
  // false when it raised, the error handed to the application's handler.
  bool Write(const std::function<void()>& change);
  // The model's rows and columns from the series (inside a reset).
  void ReadLayout();

  TChartSeries* FSeries = nullptr;
  TCustomPloPanel* FChart = nullptr;
  std::unique_ptr<TWatch> FWatch;
  std::vector<TChartValueList*> FLists;
  int FRows = 0;
  // Set while the model changes the series itself: the report that follows is its own.
  bool FWriting = false;
};

}  // namespace plo
