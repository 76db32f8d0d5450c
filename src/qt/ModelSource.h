#pragma once
// A series fed by a Qt item model: TPloModelSource is the series' data source (its
// DataSource, as another series or a file source would be) and reads the model's rows as
// points, row r being point r.
//
// Each part of a point comes from a field: a column of the model and the role read there.
// The X and Y values, any further value list of the series (by its name, e.g. "Open"), the
// label and the colour may each have one; a value without a field is the row's number (as
// Add gives), a label or colour without one is left out. Values are read with
// QVariant::toDouble (a date or date-time as the library's day number); a cell that holds
// no number gives a null point. A colour is read from a QColor (or a colour name).
//
// While the source is active it follows the model: rows inserted, removed or changed and a
// model reset or new layout change the series by the rows concerned, each batch of rows
// inside one update bracket of the series, so the chart repaints once per batch. The rows'
// order is the points' order: binding sets the order of the series' deciding list (its
// not-mandatory values) to none. Only top-level rows are read.
#include "engine/ChartSeries.h"

#include <QAbstractItemModel>
#include <QPointer>

#include <map>
#include <memory>


namespace plo {

class TPloModelSource : public TPloSeriesSource {
  PLO_CLASS(TPloModelSource)
public:
  // Where one part of a point is read: a column of the model (-1: none) and a role.
  struct TModelField {
    int Column = -1;
    int Role = 0;  // Qt::DisplayRole
    bool operator==(const TModelField&) const = default;
  };

  explicit TPloModelSource(TComponent* owner);
  ~TPloModelSource() override;

  // The model read; not owned. A model that is destroyed leaves the source without one
  // (the series keeps its points).
  QAbstractItemModel* Model() const { return FModel.data(); }
  void SetModel(QAbstractItemModel* model);

  const TModelField& XField() const { return FX; }
  void SetXField(int column, int role = 0) { SetField(FX, {column, role}); }
  const TModelField& YField() const { return FY; }
  void SetYField(int column, int role = 0) { SetField(FY, {column, role}); }
  const TModelField& LabelField() const { return FLabel; }
  void SetLabelField(int column, int role = 0) { SetField(FLabel, {column, role}); }
  const TModelField& ColorField() const { return FColor; }
  void SetColorField(int column, int role = 0) { SetField(FColor, {column, role}); }
  // A further value list of the series, by its name; column -1 forgets it.
  TModelField ValueField(const QString& listName) const;
  void SetValueField(const QString& listName, int column, int role = 0);

  // Replaces the series' points with the model's rows. A field whose column a model with
  // rows does not have raises the list-index error and leaves the points as they were (a
  // setter that named it keeps its old field).
  void Load() override;
  QString Description() const override { return QStringLiteral("Qt item model"); }

private:
  class TConnections;
  void SetField(TModelField& field, const TModelField& value);
  void Connect();
  bool Following() const;
  // Every field that names a column the model has, or the list-index error.
  void CheckFields() const;
  // One row's parts into the lists' TempValue, and its label and colour.
  struct TRowPoint {
    QString Label;
    TColor Color;
  };
  TRowPoint ReadRow(int row);
  double ReadValue(const TModelField& field, int row, double none) const;
  QVariant Read(const TModelField& field, int row) const;
  // The lists fed by fields, each with its field, and the row-number list when X (or Y)
  // has none.
  std::vector<std::pair<TChartValueList*, TModelField>> BoundLists() const;

  void RowsInserted(int first, int last);
  void RowsRemoved(int first, int last);
  void DataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

  QPointer<QAbstractItemModel> FModel;
  std::unique_ptr<TConnections> FConnections;
  TModelField FX, FY, FLabel, FColor;
  std::map<QString, TModelField> FValues;
};

// Registers the Qt-model classes with the class registry.
void RegisterQtModelClasses();

}  // namespace plo
