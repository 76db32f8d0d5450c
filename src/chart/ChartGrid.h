#pragma once
// The chart data grid: one row per point and one column per value list of a chart's
// series (or of one series), where the user reads and edits values, labels and colours,
// appends and deletes points. Every cell is read from the series when it is drawn or
// edited: the grid keeps no copy of the data, only its layout, which it recomputes when
// the chart tells its listeners that series or points changed.
//
// Layout: column 0 holds the point index. Then the colours column (ShowColors), the labels
// column (ShowLabels), and for each series its value lists (the not-mandatory list, X of a
// vertical series, only when its X values are shown) and, with ShowVisuals, a visuals
// column. Row 0 carries each series' symbol and title above its first column; with
// ShowFields row 1 names the columns. Point i is row FirstRowNum() + i.
//
// TChartGridNavigator: a bar of buttons that moves through the grid's rows and starts its
// editing commands.
#include "chart/Chart.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace plo {

class TChartGridNavigator;

PLO_ENUM(TChartGridShow, cgsAuto, cgsNo, cgsYes)

// Sender, column, row, whether the cell may be edited.
using TChartGridEditingEvent = TEvent<TPersistent*, int, int, bool&>;
// Sender, column, row, the text written.
using TChartGridSetTextEvent = TEvent<TPersistent*, int, int, const QString&>;

class TCustomChartGrid : public TCustomGrid, public IPloEventListener {
  PLO_CLASS(TCustomChartGrid)
public:
  explicit TCustomChartGrid(TComponent* owner);
  ~TCustomChartGrid() override;

  // The grid options a chart grid starts with: lines, range selection, sizing, editing,
  // tabbing and thumb tracking.
  static TGridOptions DefaultOptions() {
    return {goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing, goColSizing, goEditing, goTabs,
            goThumbTracking};
  }

  // The chart whose series are shown; setting it moves the grid's listener over and
  // recomputes the layout.
  TCustomChart* Chart() const { return FChart; }
  void SetChart(TCustomChart* value);
  // When set, only this series is shown (and Chart becomes its chart).
  TChartSeries* Series() const { return FSeries; }
  void SetSeries(TChartSeries* value);

  bool AllowAppend() const { return FAllowAppend; }
  void SetAllowAppend(bool value) { FAllowAppend = value; }
  bool AllowInsertSeries() const { return FAllowInsertSeries; }
  void SetAllowInsertSeries(bool value) { FAllowInsertSeries = value; }
  bool ShowColors() const { return FColors; }
  void SetShowColors(bool value);
  bool ShowLabels() const { return FLabels; }
  void SetShowLabels(bool value);
  bool ShowFields() const { return FShowFields; }
  void SetShowFields(bool value);
  TChartGridShow ShowVisuals() const { return FVisuals; }
  void SetShowVisuals(TChartGridShow value);
  TChartGridShow ShowXValues() const { return FXValues; }
  void SetShowXValues(TChartGridShow value);
  bool SeriesSymbolClickable() const { return FSymbolClickable; }
  void SetSeriesSymbolClickable(bool value) { FSymbolClickable = value; }
  // The inverse of the grid's goEditing option.
  bool ReadOnly() const { return !Options().Contains(goEditing); }
  void SetReadOnly(bool value);
  // Allows editing series that take their points from a data source.
  bool AllowChanges = false;

  // The grid row of point 0: 2 with ShowFields (and in the 3D mode), else 1.
  int FirstRowNum() const { return FShowFields || In3D() ? 2 : 1; }
  // 1 when ShowColors, else -1 (also in the 3D mode).
  int ColorsColumn() const { return FColors && !In3D() ? 1 : -1; }
  // 2 with colours and labels, 1 with labels alone, -1 without labels (and in 3D).
  int LabelsColumn() const { return FLabels && !In3D() ? (ColorsColumn() > 0 ? 2 : 1) : -1; }

  // The 3D mode shows the first series with Z values as a table: one row per Z value, one
  // column per X value, each cell the Y value of the point at that X and Z (series values
  // on a grid of consecutive whole numbers).
  bool Grid3DMode() const { return FGrid3DMode; }
  void SetGrid3DMode(bool value);
  // In the 3D mode and there is a series to show in it.
  bool In3D() const { return FGrid3DMode && GetXYZSeries(); }
  // Series, when it has Z values, else the first series of the chart that has them.
  TChartSeries* GetXYZSeries() const;
  // The series' Z values: its first value list other than X and Y; null without one.
  static TChartValueList* ZValueList(const TChartSeries& series);
  // The first point at the X of column `col` and the Z of row `row`, -1 when none. Looked
  // up in an index of the series' (X, Z) places, built once per change of the data.
  int FindXYZIndex(const TChartSeries& series, int row, int col) const;

  // The series of a column, null for column 0, the colours and labels columns and columns
  // past the last series; `list` is the column's value list (null for a visuals column).
  TChartSeries* GetSeries(int col) const;
  TChartSeries* GetSeries(int col, TChartValueList*& list) const;
  // Whether the series' X values (its not-mandatory list) have a column.
  bool ShowsXValues(const TChartSeries& series) const;

  // Recomputes the column and row counts and the column widths from the series.
  void RecalcDimensions();
  // Opens the editor over the focus cell (F2), when the grid and the cell's series may be
  // edited.
  void StartEditing();
  // Closes the editor: its text is written (a text that is no number raises the library's
  // conversion error and changes nothing), or with a cancel dropped.
  void StopEditing(bool cancel);
  // Appends a null point to the series of the focus column, and moves to its row.
  void AppendRow();
  // Appends a null point to every series shown, and moves to the last row.
  void Insert();
  // Deletes the point of the focus row from every series shown that has it.
  void Delete();
  // The colour of the focus row's point: asked from the colour dialog, or given.
  void ChangeColor();
  void ChangeColor(TColor color);
  void ChangeColor(TChartSeries* series, TColor color);

  // The attached navigator (set by the navigator's Grid).
  TChartGridNavigator* Navigator() const { return INavigator; }

  TNotifyEv OnChangeColor;
  TChartGridEditingEvent OnEditingCell;
  TChartGridSetTextEvent OnSetEditText;

  void PloEvent(TPloEvent& event) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  void KeyDown(int& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

  // The text of a cell as drawn: values in the series' ValueFormat. The editor starts
  // from the same text, except that a number is written as the commit reads it back.
  enum class TCellUse { Drawn, Edited };
  QString CellText(int col, int row, TCellUse use = TCellUse::Drawn) const;

protected:
  QString GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const QString& value) override;
  void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
  bool SelectCell(int col, int row) override;
  bool CanEditShow() override;
  void TopLeftChanged() override;
  // Catches up with points added or deleted without a report to the chart's listeners.
  void Paint() override;
  // Draws the series' legend symbol into `rect` (12 x 12 pixels in the header).
  virtual void DrawSeriesSymbol(TChartSeries& series, const TRect& rect);

private:
  friend class TChartGridNavigator;
  // The series shown: Series alone, or every series of the chart in list order.
  std::vector<TChartSeries*> ShownSeries() const;
  // The series' value lists that have columns, in column order.
  std::vector<TChartValueList*> ColumnLists(const TChartSeries& series) const;
  bool HasVisualsColumn(const TChartSeries& series) const;
  int FirstSeriesColumn() const;
  // The first column of `series`, -1 when it has none.
  int SeriesFirstColumn(const TChartSeries& series) const;
  // The 12 x 12 symbol square of a series whose first column is `col`.
  TRect SymbolRect(int col) const;
  // The series whose header symbol is at (x, y), or null.
  TChartSeries* SeriesSymbolAt(int x, int y) const;
  // A double-click: the series colour on a header symbol, the point colour on a colour cell.
  void DoubleClickAt(int x, int y);
  bool IsVisualsColumn(int col) const;
  // The series a row of `col` is about: the column's series, or for the colours and
  // labels columns the first series shown (whose points they colour and name).
  TChartSeries* RowSeries(int col) const;
  // The series edited at the focus row: Series, or every series of the chart.
  std::vector<TChartSeries*> AffectedSeries() const;
  bool SeriesEditable(const TChartSeries& series) const;
  bool Editable() const { return !ReadOnly(); }
  // A new series of `seriesClass` added to the chart, named "Series" + number.
  TChartSeries* AddNewSeries(const TClassInfo& seriesClass);
  void PadWithNulls(TChartSeries& series, int index);
  // An edited value of the list that orders the points (the not-mandatory list with an
  // order) moves its point, whole, to where an ordered insertion puts it: after every equal
  // value, null values last.
  void MoveToItsPlace(TChartSeries& series, const TChartValueList& list, int point);
  // The editor writes into the series and list of the column it opened on: when the
  // column now shows another (its series left the chart, or series moved), it is closed
  // without writing.
  void CancelEditorOffItsColumn();
  void ListenTo(TCustomChart* chart);
  void Changed();

  // The 3D mode's table of a series: its distinct Z values (rows) and X values (columns),
  // and the first point at each place, by its whole steps from the rounded minimums.
  // Rebuilt when the chart reports a change of series or data, when the grid's settings
  // change, and when the series or its point count is not the one it was built for.
  // (Values changed in place without a report, e.g. SetValue outside BeginUpdate and
  // EndUpdate, show once the series reports its data changed.)
  struct TXYZIndex {
    const TChartSeries* Series = nullptr;
    int Count = -1;
    int Rows = 0, Columns = 0;
    double FirstX = 0, FirstZ = 0;
    std::unordered_map<int64_t, int> Points;  // PlaceKey(row step, column step) -> point
    static int64_t PlaceKey(int64_t rowStep, int64_t columnStep) {
      return int64_t(uint64_t(rowStep) << 32 | uint32_t(columnStep));
    }
  };
  const TXYZIndex& XYZIndex(const TChartSeries& series) const;
  void DropXYZIndex() { IXYZ.Series = nullptr; }
  void NotifyNavigator();
  void MoveToFirstCell();

  bool FAllowAppend = true;
  bool FAllowInsertSeries = false;
  TCustomChart* FChart = nullptr;
  bool FColors = false;
  bool FGrid3DMode = false;
  bool FLabels = true;
  bool FSymbolClickable = true;
  TChartGridShow FVisuals = cgsAuto;
  TChartGridShow FXValues = cgsAuto;
  bool FShowFields = true;
  // The series and value list of the column the editor opened on.
  TChartSeries* FEditorSeries = nullptr;
  TChartValueList* FEditorList = nullptr;
  // The series and value list (null: the visuals column) of each column from the first
  // series column on, and each series' first of them: the layout, built by
  // RecalcDimensions once per change and read for every cell drawn.
  struct TSeriesColumn {
    TChartSeries* Series;
    TChartValueList* List;
  };
  std::vector<TSeriesColumn> IColumns;
  std::unordered_map<const TChartSeries*, int> IFirstColumns;
  TChartGridNavigator* INavigator = nullptr;
  TChartSeries* FSeries = nullptr;
  TCustomChart* IListening = nullptr;
  mutable TXYZIndex IXYZ;
};

// TCustomChartGrid with its properties published.
class TChartGrid : public TCustomChartGrid {
  PLO_CLASS(TChartGrid)
public:
  explicit TChartGrid(TComponent* owner) : TCustomChartGrid(owner) {}
};

// ---- navigator -------------------------------------------------------------------------

PLO_ENUM(TChartGridNavButton, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel)

// A panel of buttons side by side, sharing its width equally among the visible ones.
class TCustomPloNavigator : public TCustomPanel {
  PLO_CLASS(TCustomPloNavigator)
public:
  explicit TCustomPloNavigator(TComponent* owner);
  void Resize() override;

protected:
  // A new flat button of this navigator showing the glyph resource "PloNav_" + `glyph`
  // (First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel), hinted `glyph`.
  TButton* AddNavButton(const QString& glyph);
  // Lays the visible buttons out side by side.
  void ArrangeButtons();
  virtual std::vector<TControl*> NavButtons() const { return {}; }
};

class TChartGridNavigator : public TCustomPloNavigator {
  PLO_CLASS(TChartGridNavigator)
public:
  explicit TChartGridNavigator(TComponent* owner);
  ~TChartGridNavigator() override;

  TCustomChartGrid* Grid() const { return FGrid; }
  void SetGrid(TCustomChartGrid* value);

  TButton* Button(TChartGridNavButton which) const { return FButtons[size_t(which)]; }
  // Which buttons show; by default the four that move.
  TSet<TChartGridNavButton> VisibleButtons() const { return FVisible; }
  void SetVisibleButtons(TSet<TChartGridNavButton> value);
  // Hints replacing the default ones, by button order; empty entries keep the default.
  void SetHints(const std::vector<QString>& hints);
  // What the button does, as its click does it.
  void BtnClick(TChartGridNavButton which);
  // Enables each button by the grid's state.
  void EnableButtons();

  void Notification(TComponent* component, TOperation operation) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

protected:
  std::vector<TControl*> NavButtons() const override;

private:
  bool InsertEnabled() const;
  std::array<TButton*, 9> FButtons{};
  TSet<TChartGridNavButton> FVisible{nbFirst, nbPrior, nbNext, nbLast};
  TCustomChartGrid* FGrid = nullptr;
};

void RegisterChartGrid();

}  // namespace plo
