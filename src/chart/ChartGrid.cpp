/*
 * Shows and edits the points of a chart's series as a table: either one chosen series or all the
 * series of a chart, with an index column, optional colour and label columns, and one column per
 * value list of each series. In the 3D mode, a series with Z values is laid out as a table of X by
 * Z instead. RecalcDimensions rebuilds the column map (IColumns, IFirstColumns) and the row and
 * column counts. Every setting change, chart series event and edit passes through it. A cached
 * point index (IXYZ) serves the 3D mode and is dropped whenever data or settings change. Values
 * are written when the editor closes, through SetEditText. A navigator panel and the grid hold
 * pointers to each other (INavigator, FGrid), and the grid's actions call back to refresh the
 * navigator's button states.
 */
#include "chart/ChartGrid.h"

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"
#include "platform/SysUtils.h"
#include "series/BarSeries.h"

#include <QDateTime>
#include <QIcon>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

// The navigator's glyphs are compiled into the library; a static library must load them
// by name (outside any namespace).
static void InitChartGridResources() { Q_INIT_RESOURCE(ChartGrid); }

namespace plo {

namespace {

// Widths the layout gives the index column and the colours column, and the height of row 0.
constexpr int IndexColumnWidth = 30;
constexpr int ColorsColumnWidth = 40;
constexpr int TopRowHeight = 20;
// The series symbol in the top header: a square of this side at (left + 4, top + 4); the
// title starts 18 pixels from the cell's left edge.
constexpr int SymbolSize = 12;
constexpr int SymbolOffset = 4;
constexpr int TitleOffset = 18;

// Flattens a label for a one-line cell. CR-LF pairs are replaced first, so "a\r\nb" gives "a b"
// rather than two spaces; a lone CR or LF then also becomes a space.
QString OneLine(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// A cell's text as a value of `list`: a number in the current format settings, or for
// date-time lists also a date and time; false when it is neither.
// A number as the editor starts with it: in the current format settings, without thousands
// separators and without the rounding of the series' ValueFormat, so that committing it
// unchanged writes the same double. 15 significant digits when they read back exactly
// (0.1 stays "0.1"), else the 17 that always do.
QString EditableNumber(double value) {
  const QString text = FloatToStr(value);
  double back = 0;
  // TryStrToFloat reads in the same format settings FloatToStr wrote in, so equality here means
  // that committing the text unchanged stores the identical double.
  if (TryStrToFloat(text, back) && back == value) return text;
  return Format(QStringLiteral("%.17g"), {value});
}

// A number is tried before any date form, so a date-time list also accepts a plain serial value.
// The formats are tried from the longest to the shortest, and the first that yields a valid
// QDateTime wins.
bool ParseCellValue(const TChartValueList& list, const QString& text, double& value) {
  if (TryStrToFloat(text, value)) return true;
  if (!list.DateTime()) return false;
  for (const QString& format : {QStringLiteral("yyyy-MM-dd hh:mm:ss"), QStringLiteral("yyyy-MM-dd hh:mm"),
                                QStringLiteral("yyyy-MM-dd"), QStringLiteral("hh:mm:ss"), QStringLiteral("hh:mm")}) {
    const QDateTime dt = QDateTime::fromString(text, format);
    if (!dt.isValid()) continue;
    const QDate d = dt.date();
    const QTime t = dt.time();
    const TDateTime time = EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
    // Formats beginning with 'h' carry no date, so only the time part is stored; the other formats
    // add the encoded date to the time.
    value = format.startsWith(QLatin1Char('h')) ? time : EncodeDate(d.year(), d.month(), d.day()) + time;
    return true;
  }
  return false;
}

}  // namespace

// ---- TCustomChartGrid ----------------------------------------------------------------------

TCustomChartGrid::TCustomChartGrid(TComponent* owner) : TCustomGrid(owner) {
  // Row 0 gets its taller height after RecalcDimensions has laid out the rows.
  SetGridLineWidth(1);
  SetDefaultRowHeight(16);
  SetOptions(DefaultOptions());
  RecalcDimensions();
  SetRowHeights(0, TopRowHeight);
}

// Destroying comes first, so Notification calls that arrive during teardown see csDestroying and
// skip Changed. The grid then leaves the chart's listeners and unlinks its navigator, so neither
// keeps a pointer to the freed grid.
TCustomChartGrid::~TCustomChartGrid() {
  Destroying();
  ListenTo(nullptr);
  if (INavigator) INavigator->SetGrid(nullptr);
}

// Keeps the grid a listener of at most one chart, the one held in IListening. The old chart drops
// the grid before the new one adds it, and passing the same chart again does nothing, so the grid
// is never added twice.
void TCustomChartGrid::ListenTo(TCustomChart* chart) {
  if (chart == IListening) return;
  if (IListening) IListening->RemoveListener(this);
  IListening = chart;
  if (chart) chart->AddListener(this);
}

// The early return applies only when no series is chosen. With FSeries set, passing the same chart
// still drops the series, so the grid goes back to showing all of that chart's series.
void TCustomChartGrid::SetChart(TCustomChart* value) {
  if (value == FChart && !FSeries) return;
  if (FSeries) {
    RemoveFreeNotification(FSeries);
    FSeries = nullptr;
  }
  if (FChart) RemoveFreeNotification(FChart);
  FChart = value;
  if (FChart) FreeNotification(FChart);
  // Listening brings the chart's series events to PloEvent, so the columns follow series that are
  // added, removed or changed.
  ListenTo(FChart);
  Changed();
  MoveToFirstCell();
}

// The chart follows the series: the series' parent chart (when it is a TCustomChart, otherwise
// null) becomes FChart, and the free-notification moves with it. A null series keeps the current
// chart, so the grid returns to showing all of its series.
void TCustomChartGrid::SetSeries(TChartSeries* value) {
  if (value == FSeries) return;
  if (FSeries) RemoveFreeNotification(FSeries);
  FSeries = value;
  if (FSeries) {
    FreeNotification(FSeries);
    if (auto* chart = dynamic_cast<TCustomChart*>(FSeries->ParentChart()); chart != FChart) {
      if (FChart) RemoveFreeNotification(FChart);
      FChart = chart;
      if (FChart) FreeNotification(FChart);
    }
  }
  ListenTo(FChart);
  Changed();
  MoveToFirstCell();
}

// Clears each pointer to a component being removed: the cached index, the series, the chart (which
// also drops the series, since it belongs to that chart) and the navigator. Changed is skipped
// while the grid itself is being destroyed.
void TCustomChartGrid::Notification(TComponent* component, TOperation operation) {
  TCustomGrid::Notification(component, operation);
  if (operation != opRemove) return;
  // The cache holds a raw series pointer. Dropping it here stops a later series allocated at the
  // same address from matching the stale index.
  if (component == IXYZ.Series) DropXYZIndex();
  if (component == FSeries) {
    FSeries = nullptr;
    if (!ComponentState().Contains(csDestroying)) Changed();
  }
  if (component == FChart) {
    // A chart being destroyed sends this from its last destructor, when its listener list
    // is already gone: it is not asked to drop the grid.
    if (component->ComponentState().Contains(csDestroying))
      IListening = nullptr;
    else
      ListenTo(nullptr);
    FChart = nullptr;
    FSeries = nullptr;
    if (!ComponentState().Contains(csDestroying)) Changed();
  }
  if (component == INavigator) INavigator = nullptr;
}

// After streaming, row 0 takes its height again and the columns are rebuilt from the loaded Chart,
// Series and Show settings.
void TCustomChartGrid::Loaded() {
  TCustomGrid::Loaded();
  SetRowHeights(0, TopRowHeight);
  RecalcDimensions();
}

// The index is dropped so that it is rebuilt from current data; then the columns and rows are
// recomputed and the grid repaints.
void TCustomChartGrid::Changed() {
  DropXYZIndex();
  RecalcDimensions();
  Invalidate();
}

// Focuses the first data row: column 1 when there are more than two columns, otherwise the last
// column (1 in a two-column grid, 0 in a one-column grid). Nothing is focused when there are no
// data rows.
void TCustomChartGrid::MoveToFirstCell() {
  const int col = ColCount() > 2 ? 1 : ColCount() - 1;
  if (RowCount() > FirstRowNum()) FocusCell(col, FirstRowNum(), false);
}

// Each of these Show settings lays the columns out again through Changed.
void TCustomChartGrid::SetShowColors(bool value) { SetAndNotify(FColors, value, [this] { Changed(); }); }
void TCustomChartGrid::SetShowLabels(bool value) { SetAndNotify(FLabels, value, [this] { Changed(); }); }
void TCustomChartGrid::SetShowVisuals(TChartGridShow value) { SetAndNotify(FVisuals, value, [this] { Changed(); }); }
void TCustomChartGrid::SetShowXValues(TChartGridShow value) { SetAndNotify(FXValues, value, [this] { Changed(); }); }

// Showing the field row pushes the data down by one row, so a focus left on what is now the field
// row moves to the first data row.
void TCustomChartGrid::SetShowFields(bool value) {
  SetAndNotify(FShowFields, value, [this] {
    Changed();
    if (Row() < FirstRowNum() && RowCount() > FirstRowNum()) FocusCell(Col(), FirstRowNum(), false);
  });
}

// ReadOnly maps onto goEditing in Options: it takes that option out, or puts it back.
void TCustomChartGrid::SetReadOnly(bool value) {
  SetOptions(value ? Options() - TGridOptions{goEditing} : Options() + TGridOptions{goEditing});
}

// ---- columns

std::vector<TChartSeries*> TCustomChartGrid::ShownSeries() const {
  // The chosen series alone; otherwise all of the chart's series in list order, whether active or
  // not. The list is empty when there is neither.
  if (FSeries) return {FSeries};
  std::vector<TChartSeries*> result;
  if (FChart)
    for (int i = 0; i < FChart->SeriesCount(); ++i) result.push_back(FChart->Series(i));
  return result;
}

bool TCustomChartGrid::ShowsXValues(const TChartSeries& series) const {
  switch (FXValues) {
    case cgsYes: return true;
    case cgsNo: return false;
    case cgsAuto: break;
  }
  // X values 0, 1, 2, … say nothing the row number does not. The list keeps that fact
  // (found over every point) until an X value changes, so the test is cheap on every event.
  const TChartValueList* x = series.NotMandatoryValueList;
  // Internal lists never show, and under cgsAuto a series with no points shows no X column.
  return x && !x->Internal && series.Count() > 0 && !x->IsSequence();
}

// The series' value lists in their own order, with internal lists left out and the X list kept
// only when ShowsXValues allows it. For example, a series with X and Y lists and X numbered 0, 1,
// 2 gets one column, Y.
std::vector<TChartValueList*> TCustomChartGrid::ColumnLists(const TChartSeries& series) const {
  const bool hasX = ShowsXValues(series);
  std::vector<TChartValueList*> lists;
  for (TChartValueList* list : series.ValuesList()) {
    if (list->Internal) continue;
    if (list == series.NotMandatoryValueList && !hasX) continue;
    lists.push_back(list);
  }
  return lists;
}

bool TCustomChartGrid::HasVisualsColumn(const TChartSeries& series) const {
  // Series carry no per-point visual blocks yet, so the automatic setting shows none.
  (void)series;
  return FVisuals == cgsYes;
}

// Column 0 is the index. The colours and labels columns, when present (index above 0), come before
// the series, so with both shown the series start at column 3.
int TCustomChartGrid::FirstSeriesColumn() const {
  return 1 + (ColorsColumn() > 0 ? 1 : 0) + (LabelsColumn() > 0 ? 1 : 0);
}

// ---- the 3D mode

void TCustomChartGrid::SetGrid3DMode(bool value) { SetAndNotify(FGrid3DMode, value, [this] { Changed(); }); }

// The first value list that is neither X nor Y, for a series with HasZValues. The result is null
// otherwise, and also when the series has no such third list.
TChartValueList* TCustomChartGrid::ZValueList(const TChartSeries& series) {
  if (!series.HasZValues) return nullptr;
  for (TChartValueList* list : series.ValuesList())
    if (list != series.XValues() && list != series.YValues()) return list;
  return nullptr;
}

// The 3D table shows one series: the chosen one if it has Z values, otherwise the first of the
// chart's series that has them.
TChartSeries* TCustomChartGrid::GetXYZSeries() const {
  if (FSeries) return ZValueList(*FSeries) ? FSeries : nullptr;
  if (FChart)
    for (int i = 0; i < FChart->SeriesCount(); ++i)
      if (ZValueList(*FChart->Series(i))) return FChart->Series(i);
  return nullptr;
}

// Maps a cell to a point. The row's offset from the first data row is the Z step, and the column's
// offset from column 1 is the X step; both are looked up in the cached index. The result is -1 for
// an empty cell.
int TCustomChartGrid::FindXYZIndex(const TChartSeries& series, int row, int col) const {
  if (!ZValueList(series) || series.Count() == 0) return -1;
  const TXYZIndex& index = XYZIndex(series);
  const auto found = index.Points.find(TXYZIndex::PlaceKey(row - FirstRowNum(), col - 1));
  return found == index.Points.end() ? -1 : found->second;
}

namespace {

// Counts the different values of a list, and so sizes the 3D table. For example, X values 1, 2, 2,
// 5 give 3 columns.
int DistinctValues(const TChartValueList& list) {
  // Compared as numbers, as sorting them did: 0 and -0 are one value.
  std::unordered_set<double> seen;
  seen.reserve(size_t(list.Count()));
  for (int i = 0; i < list.Count(); ++i) seen.insert(list[i] == 0 ? 0.0 : list[i]);
  return int(seen.size());
}

// The whole number of steps of 1 from `first` to `value`, when it is one that fits 32 bits.
std::optional<int64_t> WholeSteps(double value, double first) {
  // With first 3, the value 5 gives 2 steps. The value 5.5, NaN, or a distance beyond the 32-bit
  // range gives none, so such a point gets no cell.
  const double steps = value - first;
  if (!(std::abs(steps) < 2147483647.0) || steps != std::trunc(steps)) return std::nullopt;
  return int64_t(steps);
}

}  // namespace

// A cache keyed by series and point count, rebuilt only when another series is asked for or the
// count has changed. Other data changes reach it through DropXYZIndex (Changed and the series
// events). The first X and Z are the rounded minima, so X values 2, 3, 4 give FirstX 2, steps 0,
// 1, 2 and three columns.
const TCustomChartGrid::TXYZIndex& TCustomChartGrid::XYZIndex(const TChartSeries& series) const {
  if (IXYZ.Series == &series && IXYZ.Count == series.Count()) return IXYZ;
  const TChartValueList& z = *ZValueList(series);
  const TChartValueList& x = *series.XValues();
  IXYZ.Series = &series;
  IXYZ.Count = series.Count();
  IXYZ.Rows = DistinctValues(z);
  IXYZ.Columns = DistinctValues(x);
  IXYZ.FirstZ = std::round(z.MinValue());
  IXYZ.FirstX = std::round(x.MinValue());
  IXYZ.Points.clear();
  IXYZ.Points.reserve(size_t(series.Count()));
  for (int i = 0; i < series.Count(); ++i) {
    // A point whose X or Z is not a whole number of steps from the rounded minimum has no cell.
    // For example, with a minimum of 2.4 (rounded to 2), the value 2.4 is 0.4 steps away.
    const auto row = WholeSteps(z[i], IXYZ.FirstZ), column = WholeSteps(x[i], IXYZ.FirstX);
    if (row && column) IXYZ.Points.emplace(TXYZIndex::PlaceKey(*row, *column), i);  // the first point stays
  }
  return IXYZ;
}

TChartSeries* TCustomChartGrid::GetSeries(int col) const {
  TChartValueList* list = nullptr;
  return GetSeries(col, list);
}

// In the 3D mode every column from 1 on belongs to the XYZ series and its mandatory list.
// Otherwise the column indexes IColumns after the leading fixed columns, and a null list marks a
// visuals column.
TChartSeries* TCustomChartGrid::GetSeries(int col, TChartValueList*& list) const {
  list = nullptr;
  if (TChartSeries* xyz = FGrid3DMode ? GetXYZSeries() : nullptr) {
    if (col < 1) return nullptr;
    list = xyz->MandatoryValueList;
    return xyz;
  }
  const int c = col - FirstSeriesColumn();
  if (c < 0 || c >= int(IColumns.size())) return nullptr;
  list = IColumns[size_t(c)].List;
  return IColumns[size_t(c)].Series;
}

// Returns -1 for a series that is not shown. It lets each series' symbol and title be drawn above
// its first column and no other.
int TCustomChartGrid::SeriesFirstColumn(const TChartSeries& series) const {
  const auto found = IFirstColumns.find(&series);
  return found == IFirstColumns.end() ? -1 : FirstSeriesColumn() + found->second;
}

// A column that has a series but no list is a visuals column.
bool TCustomChartGrid::IsVisualsColumn(int col) const {
  TChartValueList* list = nullptr;
  return GetSeries(col, list) && !list;
}

// ---- dimensions

void TCustomChartGrid::RecalcDimensions() {
  // In 3D, the rows are two fixed rows plus one per distinct Z, and the columns are the index plus
  // one per distinct X (at least one of each). Otherwise there is one column per shown list plus
  // any visuals columns, and one row per point of the longest series (at least one) below the
  // header rows.
  IColumns.clear();
  IFirstColumns.clear();
  if (TChartSeries* xyz = FGrid3DMode ? GetXYZSeries() : nullptr) {
    const TXYZIndex& index = XYZIndex(*xyz);
    const int rows = 2 + std::max(1, index.Rows);
    const int cols = 1 + std::max(1, index.Columns);
    // The row count is raised before FixedRows is set, so at that step the grid holds more rows
    // than fixed ones; the exact count is set afterwards.
    if (RowCount() < rows) SetRowCount(rows);
    SetFixedRows(2);
    SetRowCount(rows);
    SetColCount(cols);
    SetFixedCols(1);
    SetColWidths(0, IndexColumnWidth);
    if (cols > 2) SetColWidths(1, ColWidths(2));
    NotifyNavigator();
    return;
  }
  int points = 0;
  for (TChartSeries* s : ShownSeries()) {
    IFirstColumns.emplace(s, int(IColumns.size()));
    for (TChartValueList* list : ColumnLists(*s)) IColumns.push_back({s, list});
    if (HasVisualsColumn(*s)) IColumns.push_back({s, nullptr});
    points = std::max(points, s->Count());
  }
  int cols = FirstSeriesColumn() + int(IColumns.size());
  // The index column is fixed, so at least one more column is needed.
  cols = std::max(cols, 2);
  // With the field row (FirstRowNum 2) and series of 3 and 5 points, the rows come to 2 + 5 = 7.
  // With no points, one empty data row remains.
  const int rows = FirstRowNum() + std::max(points, 1);
  if (RowCount() < rows) SetRowCount(rows);
  SetFixedRows(FirstRowNum());
  SetRowCount(rows);
  SetColCount(cols);
  SetFixedCols(1);
  SetColWidths(0, IndexColumnWidth);
  if (FColors) SetColWidths(ColorsColumn(), ColorsColumnWidth);
  if (HandleAllocated()) {
    // Wide enough for the header texts; never narrower than the user made a column.
    TCanvas& c = *Canvas();
    c.SetFont(*Font());
    for (int col = 1; col < cols; ++col) {
      if (col == ColorsColumn()) continue;
      // Each header's text plus 4 pixels of margin. The colours column keeps its fixed width and
      // is skipped.
      const int needed = c.TextWidth(CellText(col, FirstRowNum() - 1)) + 4;
      if (needed > ColWidths(col)) SetColWidths(col, needed);
    }
  }
  NotifyNavigator();
}

// ---- cell texts

QString TCustomChartGrid::CellText(int col, int row, TCellUse use) const {
  // Serves both drawing and, with TCellUse::Edited, the editor. The field row (FirstRowNum - 1)
  // holds "#", "Text", "Colors", the list names or "Visuals". Data rows hold values in the series'
  // ValueFormat, or for the editor in EditableNumber's exact form.
  const int first = FirstRowNum();
  const int fieldRow = first - 1;
  if (TChartSeries* xyz = FGrid3DMode ? GetXYZSeries() : nullptr) {
    if (col == 0) {
      // The 3D headers count up by one from the rounded minima: a minimum Z of 3 labels the data
      // rows 3, 4, 5, and the X headers work the same way across the columns.
      if (row >= first) return QString::number(std::lround(ZValueList(*xyz)->MinValue()) + row - first);
      return row == fieldRow ? QStringLiteral("#") : QString();
    }
    if (row == fieldRow) return QString::number(std::lround(xyz->XValues()->MinValue()) + col - 1);
    if (row < first) return {};
    const int index = FindXYZIndex(*xyz, row, col);
    if (index < 0 || xyz->IsNull(index)) return {};
    const double value = (*xyz->MandatoryValueList)[index];
    return use == TCellUse::Edited ? EditableNumber(value) : FormatFloat(xyz->ValueFormat(), value);
  }
  if (col == 0) {
    if (row >= first) return QString::number(row - first);
    return row == fieldRow ? QStringLiteral("#") : QString();
  }
  if (row < first) {
    if (row != fieldRow) return {};
    if (col == LabelsColumn()) return QStringLiteral("Text");
    if (col == ColorsColumn()) return QStringLiteral("Colors");
    TChartValueList* list = nullptr;
    if (!GetSeries(col, list)) return {};
    if (!list) return QStringLiteral("Visuals");
    return FShowFields ? list->Name() : QString();
  }
  const int index = row - first;
  if (col == ColorsColumn()) return {};
  if (col == LabelsColumn()) {
    // One series supplies its own label. With a chart's series, the first series with a non-empty
    // label at this index supplies it.
    if (FSeries) return OneLine(FSeries->Labels()[index]);
    for (TChartSeries* s : ShownSeries())
      if (index < s->Labels().Count() && !s->Labels().View(index).isEmpty()) return OneLine(s->Labels()[index]);
    return {};
  }
  TChartValueList* list = nullptr;
  TChartSeries* series = GetSeries(col, list);
  if (!series) return {};
  // A visuals cell shows "..." as a placeholder.
  if (!list) return QStringLiteral("...");
  if (index >= series->Count() || series->IsNull(index)) return {};
  const double value = (*list)[index];
  // Date-time values of 1 or more show date and time, smaller ones only the time; the editor
  // starts from the same text.
  if (list->DateTime()) return value >= 1 ? DateTimeToStr(value) : TimeToStr(value);
  return use == TCellUse::Edited ? EditableNumber(value) : FormatFloat(series->ValueFormat(), value);
}

QString TCustomChartGrid::GetEditText(int col, int row) { return CellText(col, row, TCellUse::Edited); }

// Before each paint, the row and column counts are checked against the data, and the grid is laid
// out again when they differ.
void TCustomChartGrid::Paint() {
  if (TChartSeries* xyz = FGrid3DMode ? GetXYZSeries() : nullptr) {
    // Laid out again only when the index had to be rebuilt for other data.
    const TXYZIndex& index = XYZIndex(*xyz);
    if (RowCount() != 2 + std::max(1, index.Rows) || ColCount() != 1 + std::max(1, index.Columns)) RecalcDimensions();
    TCustomGrid::Paint();
    return;
  }
  int points = 0;
  for (TChartSeries* s : ShownSeries()) points = std::max(points, s->Count());
  if (RowCount() != FirstRowNum() + std::max(points, 1)) RecalcDimensions();
  TCustomGrid::Paint();
}

// ---- drawing

TRect TCustomChartGrid::SymbolRect(int col) const {
  // The symbol's square in row 0 of the column: a cell whose top-left corner is (100, 0) gives
  // (104, 4)-(116, 16).
  const TRect cell = CellRect(col, 0);
  return TRect(cell.Left + SymbolOffset, cell.Top + SymbolOffset, cell.Left + SymbolOffset + SymbolSize,
               cell.Top + SymbolOffset + SymbolSize);
}

// The series draws its legend symbol on its chart's canvas, which is pointed at the
// grid's canvas for the call. A series outside any chart has no symbol.
void TCustomChartGrid::DrawSeriesSymbol(TChartSeries& series, const TRect& rect) {
  ISeriesChart* chart = series.ParentChart();
  if (!chart) return;
  TCanvas3D& canvas = *chart->ChartPanel().Canvas();
  // The previous reference canvas is put back afterwards, also when DrawLegend throws, so the
  // chart goes on painting on its own canvas.
  TCanvas* previous = canvas.ReferenceCanvas();
  canvas.SetReferenceCanvas(Canvas());
  try {
    // The legend's symbol boxes include their right and bottom edges.
    series.DrawLegend(-1, TRect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1));
  } catch (...) {
    canvas.SetReferenceCanvas(previous);
    throw;
  }
  canvas.SetReferenceCanvas(previous);
}

// Column 0 and the field row draw as fixed cells, and row 0 carries the series symbols and titles.
// The colours column shows a solid swatch inset by 2 pixels. Labels and headers are drawn as
// left-aligned text, and values right-aligned 2 pixels from the right edge.
void TCustomChartGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  TCanvas& c = *Canvas();
  const int first = FirstRowNum();
  const bool header = col == 0 || row == first - 1;
  if (header) state.Include(gdFixed);
  TCustomGrid::DrawCell(col, row, rect, state);
  c.Brush()->SetStyle(bsClear);
  if (row == 0) {
    // The top header row: each series' symbol and title above its first column; a single
    // Series without field row names its columns instead.
    TChartValueList* list = nullptr;
    TChartSeries* series = GetSeries(col, list);
    if (series && FSeries && !FShowFields) {
      c.SetTextAlign(TA_LEFT | TA_TOP);
      c.TextOut(rect.Left + 2, rect.Top + 3, list ? list->Name() : QStringLiteral("Visuals"));
      return;
    }
    if (series && SeriesFirstColumn(*series) == col) {
      DrawSeriesSymbol(*series, SymbolRect(col));
      c.Brush()->SetStyle(bsClear);
      // The chart's legend title for the series, with ColumnSeparator turned into spaces so that
      // it reads as one title.
      QString title = FChart ? FChart->SeriesTitleLegend(FChart->SeriesIndexOf(*series), false) : series->Title();
      title.replace(ColumnSeparator, QLatin1Char(' '));
      c.SetTextAlign(TA_LEFT | TA_TOP);
      c.TextOut(rect.Left + TitleOffset, rect.Top + SymbolOffset, title);
      return;
    }
    if (first == 1) {
      // Without field row, row 0 also names the index, label and colour columns.
      c.SetTextAlign(TA_LEFT | TA_TOP);
      c.TextOut(rect.Left + 2, rect.Top + 3, CellText(col, row));
    }
    return;
  }
  if (col == ColorsColumn() && row >= first) {
    TChartSeries* series = RowSeries(col);
    const int index = row - first;
    const bool missing = !series || index >= series->Count() || series->IsNull(index);
    c.Brush()->SetStyle(bsSolid);
    // A missing or null point shows the grid's own colour, so no swatch stands out.
    c.Brush()->SetColor(missing ? Color() : series->PointColor(index));
    c.FillRect(InflateRect(rect, -2, -2));
    return;
  }
  const QString text = CellText(col, row);
  if (text.isEmpty()) return;
  if (col == LabelsColumn() || (header && col != 0)) {
    c.SetTextAlign(TA_LEFT | TA_TOP);
    c.TextOut(rect.Left + 2, rect.Top + 3, text);
  } else {
    c.SetTextAlign(TA_RIGHT | TA_TOP);
    c.TextOut(rect.Right - 2, rect.Top + 3, text);
    c.SetTextAlign(TA_LEFT | TA_TOP);
  }
}

// ---- editing

bool TCustomChartGrid::SelectCell(int col, int row) {
  // Refuses the index column and the header rows, so the focus stays on data cells.
  if (col < 1 || row < FirstRowNum()) return false;
  if (!TCustomGrid::SelectCell(col, row)) return false;
  return true;
}

// Scrolling also refreshes the navigator's buttons.
void TCustomChartGrid::TopLeftChanged() {
  TCustomGrid::TopLeftChanged();
  NotifyNavigator();
}

// The editor opens when OnEditingCell allows it, the cell is neither a colour nor a visuals cell,
// and the series is editable. The series and list of that moment are remembered so that a later
// relayout can tell when the column has changed meaning.
bool TCustomChartGrid::CanEditShow() {
  if (!TCustomGrid::CanEditShow()) return false;
  bool allow = true;
  OnEditingCell(this, Col(), Row(), allow);
  if (!allow || Col() == ColorsColumn() || IsVisualsColumn(Col())) return false;
  TChartValueList* list = nullptr;
  TChartSeries* s = GetSeries(Col(), list);
  if (s && !SeriesEditable(*s)) return false;
  FEditorSeries = s;
  FEditorList = list;
  return true;
}

// After a relayout, the editor's column may show another series or list. The editor's text is then
// discarded instead of being written into that other list.
void TCustomChartGrid::CancelEditorOffItsColumn() {
  if (!EditorMode()) return;
  TChartValueList* list = nullptr;
  if (GetSeries(Col(), list) != FEditorSeries || list != FEditorList) DiscardEditor();
}

// A series fed by a data source can be edited only with AllowChanges.
bool TCustomChartGrid::SeriesEditable(const TChartSeries& series) const {
  return AllowChanges || !series.DataSource();
}

// The colours and labels columns act on the first shown series; every other column acts on its own
// series.
TChartSeries* TCustomChartGrid::RowSeries(int col) const {
  if (col == ColorsColumn() || col == LabelsColumn()) {
    const auto shown = ShownSeries();
    return shown.empty() ? nullptr : shown.front();
  }
  return GetSeries(col);
}

void TCustomChartGrid::StartEditing() {
  // Nothing happens when the editor is already open or the focused column's series cannot be
  // edited.
  if (!Editable() || EditorMode()) return;
  TChartSeries* s = RowSeries(Col());
  if (!s || !SeriesEditable(*s)) return;
  ShowEditor();
  NotifyNavigator();
}

void TCustomChartGrid::StopEditing(bool cancel) {
  // Nothing is written while the editor is open: a cancel leaves the point as it was.
  if (cancel)
    DiscardEditor();
  else
    HideEditor();
  NotifyNavigator();
}

// The series that a row edit touches: all the shown ones.
std::vector<TChartSeries*> TCustomChartGrid::AffectedSeries() const { return ShownSeries(); }

// Keeps a sorted list sorted after one value has changed. The point is swapped toward the front
// while it goes before its left neighbour, then toward the back while it does not go before its
// right one, so equal values end up behind their equals. For example, ascending 1, 3, 5 with the
// middle value changed to 6 takes one swap right, giving 1, 5, 6. BeginUpdate and EndUpdate stay
// paired even when a swap throws.
void TCustomChartGrid::MoveToItsPlace(TChartSeries& series, const TChartValueList& list, int point) {
  const bool descending = list.Order() == loDescending;
  // Whether a goes strictly before b: finite values in the list's order, null values last.
  const auto before = [descending](double a, double b) {
    const bool nullA = IsNullValue(a), nullB = IsNullValue(b);
    if (nullA || nullB) return !nullA && nullB;
    return descending ? a > b : a < b;
  };
  series.BeginUpdate();
  try {
    for (; point > 0 && before(list[point], list[point - 1]); --point) series.SwapValueIndex(point, point - 1);
    for (; point + 1 < list.Count() && !before(list[point], list[point + 1]); ++point)
      series.SwapValueIndex(point, point + 1);
  } catch (...) {
    series.EndUpdate();
    throw;
  }
  series.EndUpdate();
}

// Adds null points until the index exists, so a cell below the last point can be written. For
// example, a count of 2 with index 4 adds three points.
void TCustomChartGrid::PadWithNulls(TChartSeries& series, int index) {
  while (series.Count() <= index) series.AddNull();
}

TChartSeries* TCustomChartGrid::AddNewSeries(const TClassInfo& seriesClass) {
  // The series is owned by the chart's owner, or by the chart when it has none. Its name is the
  // first free "SeriesN", starting from the series count plus one; for example, "Series3" on a
  // chart with two series, unless that name is taken.
  TComponent* owner = FChart->Owner() ? FChart->Owner() : FChart;
  auto* series = static_cast<TChartSeries*>(seriesClass.CreateComponent(owner));
  for (int n = FChart->SeriesCount() + 1;; ++n) {
    const QString name = QStringLiteral("Series%1").arg(n);
    if (!owner->FindComponent(name)) {
      series->SetName(name);
      break;
    }
  }
  series->SetParentChart(FChart);
  return series;
}

void TCustomChartGrid::SetEditText(int col, int row, const QString& value) {
  TCustomGrid::SetEditText(col, row, value);
  // The editor hands over every keystroke; its text is written once, when editing ends (a
  // text on its way to a number, or one that is none, such as "12abc", is never written).
  if (EditorMode()) return;
  if (!FSeries && !FChart) return;
  // A chart without series gets a bar series when AllowInsertSeries is set, so the first value
  // typed has a place to go.
  if (!FSeries && FChart->SeriesCount() == 0) {
    if (!FAllowInsertSeries) return;
    AddNewSeries(TBarSeries::StaticClass());
    RecalcDimensions();
  }
  const int index = row - FirstRowNum();
  if (index < 0) return;
  TChartSeries* changed = nullptr;
  // A label goes to every shown series, each padded with nulls first, so all of them carry the
  // label on that row.
  if (col == LabelsColumn()) {
    for (TChartSeries* s : AffectedSeries()) {
      s->ManualData = true;
      PadWithNulls(*s, index);
      s->Labels().SetLabels(index, value);
      s->Repaint();
    }
  } else {
    TChartValueList* list = nullptr;
    TChartSeries* s = GetSeries(col, list);
    if (!s || !list) return;
    const QString text = value.trimmed();
    // In the 3D mode the cell is the point at its X and Z; without one there is nothing to set.
    const bool xyz = In3D();
    // In 2D the point is the row's index; in 3D it is looked up from the cell's X and Z steps.
    const int point = xyz ? FindXYZIndex(*s, row, col) : index;
    if (point < 0) return;
    if (!text.isEmpty()) {
      double v = 0;
      // Text that is no number leaves the series as it is (and adds no points).
      if (!ParseCellValue(*list, text, v)) throw EConvertError(PlatformConsts::SInvalidFloat.arg(text));
      s->ManualData = true;
      PadWithNulls(*s, point);
      list->SetValue(point, v);
      list->SetModified(true);
      // A value written to a null point makes it a real point again.
      if (s->IsNull(point)) s->SetNull(point, false);
      // A changed X in an ordered list moves the point, so its row may change.
      if (list == s->NotMandatoryValueList && list->Order() != loNone) MoveToItsPlace(*s, *list, point);
      if (ColorsColumn() > 0) InvalidateCol(ColorsColumn());
    } else {
      s->ManualData = true;
      PadWithNulls(*s, point);
      // An empty cell turns the point into a null, after padding up to it.
      s->SetNull(point);
      Invalidate();
    }
    s->RefreshSeries();
    changed = s;
  }
  // The edited series repaints itself; a label edit repaints the whole chart. OnSetEditText fires
  // after the relayout.
  if (changed) changed->Repaint();
  else if (FChart) FChart->Invalidate();
  RecalcDimensions();
  OnSetEditText(this, col, row, value);
}

// ---- rows

void TCustomChartGrid::AppendRow() {
  // Adds one null point to the focused column's series and moves the focus to its row. Nothing
  // happens in 3D, or when neither AllowAppend nor AllowInsertSeries is set.
  if (!Editable() || !(FAllowAppend || FAllowInsertSeries) || In3D()) return;
  TChartSeries* s = RowSeries(Col());
  if (!s) return;
  s->AddNull();
  s->RefreshSeries();
  RecalcDimensions();
  if (RowCount() < FirstRowNum() + s->Count()) SetRowCount(FirstRowNum() + s->Count());
  FocusCell(Col(), FirstRowNum() + s->Count() - 1, false);
}

// Appends one null point at the end of every shown series. Its not-mandatory value is the old
// count, so a series of 4 points gets 4, continuing a numbering of 0, 1, 2, 3.
void TCustomChartGrid::Insert() {
  // Rows of the 3D table are Z values, not points: nothing to append to.
  if (In3D()) return;
  for (TChartSeries* s : AffectedSeries()) {
    const double at = s->Count();
    if (s->YMandatory)
      s->AddNullXY(at, s->DefaultNullValue());
    else
      s->AddNullXY(s->DefaultNullValue(), at);
    s->RefreshSeries();
  }
  RecalcDimensions();
  FocusCell(Col(), RowCount() - 1, false);
  NotifyNavigator();
}

void TCustomChartGrid::Delete() {
  // Removes the focused row's point from each shown series that has one there.
  const int index = Row() - FirstRowNum();
  if (index < 0 || In3D()) return;
  for (TChartSeries* s : AffectedSeries()) {
    if (index >= s->Count()) continue;
    TChartValueList* x = s->NotMandatoryValueList;
    // Points numbered 0, 1, 2, … stay numbered so; real X values stay as they are, also
    // when their column is hidden.
    const bool renumber = x && !ShowsXValues(*s) && x->IsSequence();
    s->Delete(index);
    if (renumber) {
      for (int i = index; i < x->Count(); ++i) x->Value[size_t(i)] = i;
      x->SetModified(true);
    }
    s->RefreshSeries();
  }
  RecalcDimensions();
  Invalidate();
  NotifyNavigator();
}

// ---- colours

void TCustomChartGrid::ChangeColor() {
  // Asks for a colour for the focused point, starting from its colour, or from the series colour
  // when the row lies past the last point. An empty chart with AllowInsertSeries first gets a bar
  // series padded to the row.
  TChartSeries* s = RowSeries(Col());
  const int index = Row() - FirstRowNum();
  if (!s && FChart && !FSeries && FChart->SeriesCount() == 0 && FAllowInsertSeries && index >= 0) {
    s = AddNewSeries(TBarSeries::StaticClass());
    PadWithNulls(*s, index);
    RecalcDimensions();
  }
  if (!s || index < 0) return;
  const TColor current = index < s->Count() ? s->PointColor(index) : s->SeriesColor();
  std::vector<TColor> custom;
  if (auto chosen = DialogProvider().ChooseColor(current, false, custom)) ChangeColor(s, *chosen);
}

void TCustomChartGrid::ChangeColor(TColor color) {
  if (TChartSeries* s = RowSeries(Col())) ChangeColor(s, color);
}

void TCustomChartGrid::ChangeColor(TChartSeries* series, TColor color) {
  // The series is padded up to the row, so a colour can be set below the last point; OnChangeColor
  // fires last.
  const int index = Row() - FirstRowNum();
  if (!series || index < 0) return;
  PadWithNulls(*series, index);
  series->ManualData = true;
  series->SetPointColor(index, color);
  series->Repaint();
  InvalidateCell(Col(), Row());
  Invalidate();
  OnChangeColor(this);
}

// ---- keys and mouse

void TCustomChartGrid::KeyDown(int& key, TShiftState shift) {
  // OnKeyDown sees the key first and may take it away.
  TCustomControl::KeyDown(key, shift);
  // A key of 0 means it was consumed, by OnKeyDown or by a case below, and then the grid's own key
  // handling (GridKeyDown) is skipped.
  if (key == 0) return;
  const bool onColors = Col() == ColorsColumn();
  const bool onVisuals = IsVisualsColumn(Col());
  const int lastRow = RowCount() - 1;
  switch (key) {
    case VK_DELETE:
      // Ctrl+Delete deletes the row. A plain Delete opens the editor and then goes on to the
      // grid's handling.
      if (shift.Contains(ssCtrl)) {
        if (!EditorMode()) Delete();
        key = 0;
        return;
      }
      if (!EditorMode() && Editable()) StartEditing();
      break;
    case VK_RETURN:
    case VK_SPACE:
      // Enter or Space on a colour cell opens the colour dialog instead of an editor.
      if (onColors && !EditorMode()) {
        ChangeColor();
        key = 0;
        return;
      }
      // On a visuals column, Enter and Space do nothing.
      if (onVisuals) {
        key = 0;
        return;
      }
      if (key == VK_RETURN && !EditorMode() && Editable()) {
        StartEditing();
        key = 0;
        return;
      }
      if (key == VK_RETURN && EditorMode()) {
        StopEditing(false);
        key = 0;
        return;
      }
      break;
    case VK_ESCAPE:
      StopEditing(true);
      key = 0;
      return;
    case VK_LEFT:
      // Left from an empty last series (for example, one just added with Right) deletes it.
      // AutoRepaint is suspended around the delete and restored afterwards, and a single
      // Invalidate follows.
      if (FAllowInsertSeries && FChart && !FSeries && FChart->SeriesCount() > 0 && !EditorMode()) {
        TChartSeries* last = FChart->Series(FChart->SeriesCount() - 1);
        if (last->Count() == 0 && GetSeries(Col()) == last) {
          const bool repaint = FChart->AutoRepaint();
          FChart->SetAutoRepaint(false);
          delete last;
          FChart->SetAutoRepaint(repaint);
          FChart->Invalidate();
          RecalcDimensions();
        }
      }
      break;
    case VK_UP:
      // The row goes only when every shown series that reaches it has it as a null, unlabelled
      // last point. Those points are then deleted and the focus moves to the new last row.
      if (Row() == lastRow && Row() > FirstRowNum()) {
        const int index = Row() - FirstRowNum();
        if (EditorMode()) StopEditing(false);
        // A row appended and left untouched goes again.
        std::vector<TChartSeries*> untouched;
        for (TChartSeries* s : AffectedSeries())
          if (index == s->Count() - 1 && s->IsNull(index) && s->Labels().View(index).isEmpty()) untouched.push_back(s);
        bool allEmpty = !untouched.empty();
        for (TChartSeries* s : AffectedSeries())
          if (index < s->Count() && std::find(untouched.begin(), untouched.end(), s) == untouched.end())
            allEmpty = false;
        if (allEmpty) {
          for (TChartSeries* s : untouched) {
            s->Delete(index);
            s->RefreshSeries();
          }
          RecalcDimensions();
          FocusCell(Col(), RowCount() - 1, false);
          key = 0;
          NotifyNavigator();
          return;
        }
      }
      break;
    case VK_RIGHT:
      // Right from the last column adds a series of the last series' class (a bar series on an
      // empty chart), which gives a new column to move into.
      if (FAllowInsertSeries && FChart && !FSeries && !EditorMode() && Col() == ColCount() - 1) {
        const TClassInfo& cls = FChart->SeriesCount() > 0 ? FChart->Series(FChart->SeriesCount() - 1)->ClassType()
                                                          : TBarSeries::StaticClass();
        AddNewSeries(cls);
        RecalcDimensions();
      }
      break;
    case VK_DOWN:
      // Down from the last row appends a point; with the editor open, the text is committed first.
      if (Row() == lastRow && !EditorMode()) {
        AppendRow();
        key = 0;
        return;
      }
      if (Row() == lastRow && EditorMode()) {
        StopEditing(false);
        AppendRow();
        key = 0;
        return;
      }
      break;
    case VK_INSERT:
      if (!EditorMode() && Editable()) Insert();
      key = 0;
      return;
    case VK_F2:
      // F2 opens the colour dialog on a colour cell and the editor on a value cell; on a visuals
      // cell it does nothing.
      if (onColors)
        ChangeColor();
      else if (!onVisuals)
        StartEditing();
      key = 0;
      return;
    default: break;
  }
  // Keys not consumed above go through the grid's own handling, and the navigator is then updated.
  GridKeyDown(key, shift);
  NotifyNavigator();
}

// Hit-tests the symbol squares in row 0. A series whose first column is scrolled out of view
// (empty cell rectangle) is skipped.
TChartSeries* TCustomChartGrid::SeriesSymbolAt(int x, int y) const {
  for (TChartSeries* s : ShownSeries()) {
    const int col = SeriesFirstColumn(*s);
    if (col < 0 || CellRect(col, 0).IsEmpty()) continue;
    if (SymbolRect(col).Contains(TPoint(x, y))) return s;
  }
  return nullptr;
}

void TCustomChartGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && shift.Contains(ssDouble)) {
    TCustomGrid::MouseDown(button, shift, x, y);
    // A double click goes through the grid's handling first, and then DoubleClickAt acts on the
    // symbol or colour under the pointer.
    DoubleClickAt(x, y);
    return;
  }
  const TGridCoord cell = MouseCoord(x, y);
  if (button == mbLeft && !shift.Contains(ssDouble) && cell.Y == 0 && cell.X >= 1 && !SeriesSymbolAt(x, y)) {
    // A click on a series column's top header selects the column's data rows; a second
    // click on a fully selected column goes back to the focus cell.
    if (GetSeries(cell.X)) {
      const TGridRect sel = Selection();
      const TGridRect whole{cell.X, FirstRowNum(), cell.X, RowCount() - 1};
      if (sel == whole)
        SetSelection(TGridRect{Col(), Row(), Col(), Row()});
      else
        SetSelection(whole);
      TCustomControl::MouseDown(button, shift, x, y);
      return;
    }
  }
  TCustomGrid::MouseDown(button, shift, x, y);
  NotifyNavigator();
}

void TCustomChartGrid::MouseMove(TShiftState shift, int x, int y) {
  TCustomGrid::MouseMove(shift, x, y);
  if (!HandleAllocated()) return;
  const TGridCoord cell = MouseCoord(x, y);
  // A hand pointer shows over colour swatches and, with SeriesSymbolClickable, over series
  // symbols; elsewhere the cursor is left to the grid.
  const bool onColor = FColors && cell.X == ColorsColumn() && cell.Y >= FirstRowNum();
  const bool onSymbol = FSymbolClickable && SeriesSymbolAt(x, y);
  if (onColor || onSymbol) Viewport()->setCursor(Screen->CursorOf(crHandPoint));
}

// A double click on a series symbol recolours the whole series; on a colour cell, it recolours the
// focused point.
void TCustomChartGrid::DoubleClickAt(int x, int y) {
  if (FSymbolClickable) {
    if (TChartSeries* s = SeriesSymbolAt(x, y)) {
      std::vector<TColor> custom;
      if (auto chosen = DialogProvider().ChooseColor(s->SeriesColor(), false, custom)) {
        s->SetSeriesColor(*chosen);
        Invalidate();
        OnChangeColor(this);
      }
      return;
    }
  }
  const TGridCoord cell = MouseCoord(x, y);
  if (FColors && cell.X == ColorsColumn() && cell.Y >= FirstRowNum()) {
    FocusCell(cell.X, cell.Y, false);
    ChangeColor();
  }
}

// ---- chart events

void TCustomChartGrid::PloEvent(TPloEvent& event) {
  // Series added, removed, swapped or changed make the index and the layout stale, and the editor
  // is discarded if its column now shows something else. Any series event repaints the grid.
  auto* e = dynamic_cast<TPloSeriesEvent*>(&event);
  if (!e) return;
  switch (e->Event) {
    case seAdd:
    case seRemove:
    case seSwap:
    case seDataChanged:
    case seAfterRemove:
      DropXYZIndex();
      RecalcDimensions();
      CancelEditorOffItsColumn();
      break;
    default: break;
  }
  Invalidate();
}

void TCustomChartGrid::NotifyNavigator() {
  if (INavigator) INavigator->EnableButtons();
}

PLO_PUBLISH(TCustomChartGrid, TCustomGrid, table) {}

// The published properties with their defaults; Color is stored only when ParentColor is off.
PLO_PUBLISH(TChartGrid, TCustomChartGrid, table) {
  using G = TCustomChartGrid;
  table.DefaultCopied(false);
  table.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, true);
  table.Color("Color", &TControl::Color, &TControl::SetColor, clWindow).Stored([](const G& g) {
    return !g.ParentColor();
  });
  table.Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, false);
  table.Set("Options", &TCustomGrid::Options, &TCustomGrid::SetOptions, G::DefaultOptions());
  table.Component("Chart", &G::Chart, &G::SetChart);
  table.Component("Series", &G::Series, &G::SetSeries);
  table.Bool("AllowAppend", &G::AllowAppend, &G::SetAllowAppend, true);
  table.Bool("AllowInsertSeries", &G::AllowInsertSeries, &G::SetAllowInsertSeries, false);
  table.Bool("ShowColors", &G::ShowColors, &G::SetShowColors, false);
  table.Bool("ShowLabels", &G::ShowLabels, &G::SetShowLabels, true);
  table.Bool("ShowFields", &G::ShowFields, &G::SetShowFields, true);
  table.Bool("Grid3DMode", &G::Grid3DMode, &G::SetGrid3DMode, false);
  table.Bool("ReadOnly", &G::ReadOnly, &G::SetReadOnly, false);
  table.Bool("SeriesSymbolClickable", &G::SeriesSymbolClickable, &G::SetSeriesSymbolClickable, true);
  table.Enum("ShowVisuals", &G::ShowVisuals, &G::SetShowVisuals, cgsAuto);
  table.Enum("ShowXValues", &G::ShowXValues, &G::SetShowXValues, cgsAuto);
  table.Event("OnChangeColor", &G::OnChangeColor);
  table.Event("OnEditingCell", &G::OnEditingCell);
  table.Event("OnSetEditText", &G::OnSetEditText);
  table.Event("OnTopLeftChanged", &TCustomGrid::OnTopLeftChanged);
  table.Event("OnSelectCell", &TCustomGrid::OnSelectCell);
}

// ---- TCustomPloNavigator -------------------------------------------------------------------

TCustomPloNavigator::TCustomPloNavigator(TComponent* owner) : TCustomPanel(owner) {
  SetBevelOuter(bvNone);
  SetTabStop(false);
}

void TCustomPloNavigator::Resize() {
  // The buttons are arranged before the panel's own resize handling runs.
  ArrangeButtons();
  TCustomPanel::Resize();
}

// Splits the width evenly among the visible buttons, at least 20 pixels wide and 18 high. A
// 241-wide navigator with 9 visible buttons gives each 26 pixels, leaving 7 pixels empty at the
// right.
void TCustomPloNavigator::ArrangeButtons() {
  std::vector<TControl*> shown;
  for (TControl* b : NavButtons())
    if (b->Visible()) shown.push_back(b);
  if (shown.empty()) return;
  const int width = std::max(20, Width() / int(shown.size()));
  const int height = std::max(18, Height());
  int x = 0;
  for (TControl* b : shown) {
    b->SetBounds(x, 0, width, height);
    x += width;
  }
}

namespace {

// A flat navigator button showing its glyph, the resource "PloNav_" + its name (the
// disabled look is derived from it).
class TNavGlyphButton : public TButton {
public:
  TNavGlyphButton(TComponent* owner, const QString& glyph) : TButton(owner), FGlyph(glyph) {}

protected:
  void InitializeHandle() override {
    TButton::InitializeHandle();
    auto* button = static_cast<QPushButton*>(Handle());
    button->setFlat(true);
    // The icon is loaded from the resource path when the native handle is created; a path with no
    // resource gives an empty QIcon.
    button->setIcon(QIcon(QStringLiteral(":/plotwise/PloNav_%1.svg").arg(FGlyph)));
  }

private:
  QString FGlyph;
};

}  // namespace

TButton* TCustomPloNavigator::AddNavButton(const QString& glyph) {
  // The glyph resources are registered before each button loads its icon.
  InitChartGridResources();
  auto* b = new TNavGlyphButton(this, glyph);
  b->SetHint(glyph);
  b->SetShowHint(true);
  b->SetTabStop(false);
  b->SetParent(this);
  return b;
}

PLO_PUBLISH(TCustomPloNavigator, TCustomPanel, table) {}

// ---- TChartGridNavigator -------------------------------------------------------------------

namespace {

// Names in the order of TChartGridNavButton, so index i is button i. Each name is both the glyph
// resource suffix and the default hint.
const char* const NavButtonNames[] = {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel"};

}  // namespace

TChartGridNavigator::TChartGridNavigator(TComponent* owner) : TCustomPloNavigator(owner) {
  // One button per name, in enum order, each hidden unless it is in FVisible, and each click
  // routed to BtnClick with its index.
  for (size_t i = 0; i < FButtons.size(); ++i) {
    TButton* b = AddNavButton(QLatin1String(NavButtonNames[i]));
    b->SetVisible(FVisible.Contains(TChartGridNavButton(i)));
    b->OnClick = [this, i](TPersistent*) { BtnClick(TChartGridNavButton(i)); };
    FButtons[i] = b;
  }
  SetBounds(0, 0, 241, 25);
  ArrangeButtons();
  EnableButtons();
}

TChartGridNavigator::~TChartGridNavigator() {
  // The grid is unlinked so that it keeps no pointer to the freed navigator.
  Destroying();
  SetGrid(nullptr);
}

std::vector<TControl*> TChartGridNavigator::NavButtons() const { return {FButtons.begin(), FButtons.end()}; }

// The link is two-way and one-to-one. The old grid loses its INavigator, and a grid already tied
// to another navigator is taken from that navigator first.
void TChartGridNavigator::SetGrid(TCustomChartGrid* value) {
  if (value == FGrid) return;
  if (FGrid) {
    FGrid->INavigator = nullptr;
    RemoveFreeNotification(FGrid);
  }
  FGrid = value;
  if (FGrid) {
    if (FGrid->INavigator && FGrid->INavigator != this) FGrid->INavigator->SetGrid(nullptr);
    FGrid->INavigator = this;
    FreeNotification(FGrid);
  }
  EnableButtons();
}

void TChartGridNavigator::Notification(TComponent* component, TOperation operation) {
  TCustomPloNavigator::Notification(component, operation);
  if (operation == opRemove && component == FGrid) {
    FGrid = nullptr;
    if (!ComponentState().Contains(csDestroying)) EnableButtons();
  }
}

void TChartGridNavigator::SetVisibleButtons(TSet<TChartGridNavButton> value) {
  FVisible = value;
  // Visibility follows the set by button index, then the visible buttons share the width again.
  for (size_t i = 0; i < FButtons.size(); ++i) FButtons[i]->SetVisible(value.Contains(TChartGridNavButton(i)));
  ArrangeButtons();
}

void TChartGridNavigator::SetHints(const std::vector<QString>& hints) {
  // An empty or missing hint falls back to the button's name.
  for (size_t i = 0; i < FButtons.size(); ++i)
    FButtons[i]->SetHint(i < hints.size() && !hints[i].isEmpty() ? hints[i] : QLatin1String(NavButtonNames[i]));
}

// Insertion needs an editable grid with no open editor, and a series to add to: the chosen one, or
// a chart with at least one.
bool TChartGridNavigator::InsertEnabled() const {
  if (!FGrid || !FGrid->Editable() || FGrid->EditorMode()) return false;
  return FGrid->Series() || (FGrid->Chart() && FGrid->Chart()->SeriesCount() > 0);
}

// Does nothing until the buttons exist. First and Prior need a row above the focus, Next and Last
// a row below it. Delete also needs more than one row and a point in some shown series, while Post
// and Cancel need an open editor.
void TChartGridNavigator::EnableButtons() {
  if (!FButtons[0]) return;
  const int row = FGrid ? FGrid->Row() : 0;
  const int first = FGrid ? FGrid->FirstRowNum() : 0;
  const int last = FGrid ? FGrid->RowCount() - 1 : 0;
  const bool canInsert = InsertEnabled();
  bool anyPoints = false;
  if (FGrid)
    for (TChartSeries* s : FGrid->ShownSeries()) anyPoints = anyPoints || s->Count() > 0;
  const bool editing = FGrid && FGrid->EditorMode();
  const bool enabled[] = {
      FGrid && row > first,                                // First
      FGrid && row > first,                                // Prior
      FGrid && row < last,                                 // Next
      FGrid && row < last,                                 // Last
      canInsert,                                           // Insert
      FGrid && FGrid->RowCount() > 1 && canInsert && anyPoints,  // Delete
      canInsert,                                           // Edit
      editing,                                             // Post
      editing,                                             // Cancel
  };
  for (size_t i = 0; i < FButtons.size(); ++i) FButtons[i]->SetEnabled(enabled[i]);
}

// The moves are clamped to the data rows: Prior stops at the first data row and Next at the last
// row. Each click refreshes the button states afterwards.
void TChartGridNavigator::BtnClick(TChartGridNavButton which) {
  if (!FGrid) return;
  switch (which) {
    case nbFirst: FGrid->SetRow(FGrid->FirstRowNum()); break;
    case nbPrior: FGrid->SetRow(std::max(FGrid->FirstRowNum(), FGrid->Row() - 1)); break;
    case nbNext: FGrid->SetRow(std::min(FGrid->RowCount() - 1, FGrid->Row() + 1)); break;
    case nbLast: FGrid->SetRow(FGrid->RowCount() - 1); break;
    case nbInsert: FGrid->Insert(); break;
    case nbDelete: FGrid->Delete(); break;
    case nbEdit:
      if (FGrid->CanFocus() && FGrid->HandleAllocated()) FGrid->SetFocus();
      FGrid->StartEditing();
      break;
    case nbPost: FGrid->StopEditing(false); break;
    case nbCancel: FGrid->StopEditing(true); break;
  }
  EnableButtons();
}

void TChartGridNavigator::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {
  // The buttons are the navigator's own making: a stream holds the navigator alone.
}

// The default size of 241 by 25 matches the constructor's, so a navigator left at that size stores
// no Width or Height.
PLO_PUBLISH(TChartGridNavigator, TCustomPloNavigator, table) {
  table.DefaultCopied(false);
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, 241);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, 25);
  table.Enum("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, bvNone);
  table.Component("Grid", &TChartGridNavigator::Grid, &TChartGridNavigator::SetGrid);
}

// Registers the grid and the navigator classes, so that streams can create them by name.
void RegisterChartGrid() {
  RegisterClasses({&TChartGrid::StaticClass(), &TChartGridNavigator::StaticClass()});
}

}  // namespace plo
