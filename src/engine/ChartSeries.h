#pragma once
// The data side shared by every series type: the element base classes, points stored column
// by column in value lists with parallel labels and colours, change reports to linked
// series and to a master series, data sources, and the text of values.
#include "engine/ChartException.h"
#include "engine/ChartValueList.h"
#include "engine/SeriesChart.h"
#include "engine/SeriesList.h"
#include "engine/SeriesMarks.h"
#include "engine/Selected.h"
#include "platform/Colors.h"
#include "platform/UnsetAllocator.h"

#include <functional>
#include <memory>
#include <vector>

namespace plo {

class TPloFunction;      // engine/ChartFunction.h
class TSeriesHoverOverlay;  // engine/SeriesHover.h
class TSeriesDetail;
class TChartSeries;

PLO_ENUM(TValueChange, vcClear, vcAdd, vcDelete, vcRefresh, vcModify)
PLO_ENUM(THorizAxis, aTopAxis, aBottomAxis, aBothHorizAxis, aCustomHorizAxis)
PLO_ENUM(TVertAxis, aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis)
PLO_ENUM(TTreatNullsStyle, tnDontPaint, tnSkip, tnIgnore)
PLO_ENUM(TSeriesRecalcOption, rOnDelete, rOnModify, rOnInsert, rOnClear)
using TSeriesRecalcOptions = TSet<TSeriesRecalcOption>;
PLO_ENUM(TChartSeriesStyleFlag, tssIsTemplate, tssDenyChangeType, tssDenyDelete, tssDenyClone, tssIsPersistent,
         tssHideDataSource)
using TChartSeriesStyle = TSet<TChartSeriesStyleFlag>;
PLO_ENUM(TSourceLoadMode, lmClear, lmAppend)

// The character that splits a legend text into columns.
extern QChar ColumnSeparator;
// Splits multi-line labels and mark texts.
extern QChar LabelLineBreak;

// Colour number `index` of the library's default palette (a series without a chart
// colours each point from it). Installed at start-up by RegisterSeriesDataClasses, which
// PloInitialize runs before the first component exists; while empty, a point that colours
// itself from the palette takes the series colour.
extern std::function<TColor(int index)> DefaultPaletteColor;

// Setting the colour or label of a point beyond the last one pads the series (or its
// labels) up to that index, which is how callers pre-size a series. Padding stops short
// of this many points (2^20, about a million): more than pre-sizing a chart needs (a
// longer series is filled by adding its points or reading a Data block), and what a
// mistyped index can cost stays near 20 MB (X, Y and a colour per point), where 50 million
// padded null points took about a gigabyte. Counts and the arrays' growth also stay far
// from 32-bit overflow.
inline constexpr int MaxPaddedPoints = 1 << 20;

// The most points FillSampleValues makes: far more than any screen has pixels to show
// (16 MB of X and Y values), while INT_MAX would ask for tens of gigabytes.
inline constexpr int MaxSampleValues = 1'000'000;

// Raises the library's error for a negative index, or for an index at or beyond both
// `count` (the points that exist) and MaxPaddedPoints.
void CheckPaddedIndex(int index, int count);

// Base of chart elements (series, tools): activity, a chart to live in, repaints.
class TCustomChartElement : public TComponent {
  PLO_CLASS(TCustomChartElement)
public:
  explicit TCustomChartElement(TComponent* owner);
  ~TCustomChartElement() override;

  bool Active() const { return FActive; }
  virtual void SetActive(bool value);
  bool ShowInEditor() const { return FShowInEditor; }
  void SetShowInEditor(bool value) { FShowInEditor = value; }
  void* TagObject() const { return FTagObject; }
  void SetTagObject(void* value) { FTagObject = value; }
  // The chart the element is in, or null.
  ISeriesChart* ParentChart() const { return FParent; }
  // Invalidates the chart's panel; nothing without a chart.
  virtual void Repaint();
  // The fill and the outline the element draws with; a change repaints.
  TPloBrush* Brush() const { return FBrush.get(); }
  TPloPen* Pen() const { return FPen.get(); }

  void Assign(const TPersistent& source) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }

  bool DontSerialize = false;
  bool IInternalUse = false;

protected:
  bool FActive = true;
  std::unique_ptr<TPloBrush> FBrush;
  std::unique_ptr<TPloPen> FPen;
  bool FShowInEditor = true;
  void* FTagObject = nullptr;
  ISeriesChart* FParent = nullptr;
};

class TCustomChartSeries : public TCustomChartElement {
  PLO_CLASS(TCustomChartSeries)
public:
  explicit TCustomChartSeries(TComponent* owner);

  const QString& Identifier() const { return FIdentifier; }
  void SetIdentifier(const QString& value) { FIdentifier = value; }
  TChartSeriesStyle Style() const { return FStyle; }
  void SetStyle(TChartSeriesStyle value) { FStyle = value; }
  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& value);
  // The series' entry in the legend (the legend shape itself arrives with the legend).
  bool ShowInLegend() const { return FShowInLegend; }
  void SetShowInLegend(bool value);

  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;

protected:
  // Tells the chart's listeners about the series (no chart: nothing).
  void Broadcast(TChartSeriesEvent event);

  QString FIdentifier;
  TChartSeriesStyle FStyle;
  QString FTitle;
  bool FShowInLegend = true;
};

// Per-point labels: sparse at the end (an entry up to the last point that has one).
// Every text lives in one shared UTF-16 buffer (any QString comes back unchanged, lone
// surrogates included) that each entry points into, so a million labels cost no million
// allocations. Changing a label's length appends its new text and leaves the old chars
// as garbage; the buffer is compacted once the garbage exceeds the live text.
class TLabelsList {
public:
  // The most chars the shared text holds (live text and garbage): entries keep 32-bit
  // offsets and lengths, 8 bytes a label.
  static constexpr int64_t MaxTextChars = UINT32_MAX;
  // A smaller `maxTextChars` puts the limit within a test's reach.
  explicit TLabelsList(TChartSeries* series, int64_t maxTextChars = MaxTextChars)
      : FSeries(series), FMaxTextChars(std::min(maxTextChars, MaxTextChars)) {}
  TChartSeries* Series() const { return FSeries; }
  int Count() const { return int(FEntries.size()); }
  // Empty beyond the end.
  QString Labels(int index) const { return View(index).toString(); }
  QString operator[](int index) const { return Labels(index); }
  // The text without a copy, valid until the list next changes; empty beyond the end.
  QStringView View(int index) const {
    if (index < 0 || index >= Count() || FEntries[size_t(index)].Length == 0) return {};
    const TEntry& e = FEntries[size_t(index)];
    return QStringView(FText.data() + e.Offset, qsizetype(e.Length));
  }
  // Setting a text beyond the end pads with empty entries (CheckPaddedIndex); a negative
  // or too large index, or a text that would pass the limit of chars, raises the library's
  // error and changes nothing.
  void SetLabels(int index, const QString& text);
  void Insert(int index, const QString& text);
  void Delete(int index);
  // Removes the entries of [start, start + quantity) that exist.
  void DeleteRange(int start, int quantity);
  void Exchange(int a, int b);
  void Clear();
  void Assign(const TLabelsList& source);
  int IndexOfLabel(const QString& label, bool caseSensitive = true) const;
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  // The chars the shared buffer holds, live text and garbage: at most twice the live text
  // after any change.
  int64_t TextChars() const { return int64_t(FText.size()); }

private:
  friend class TChartSeries;
  // The Data block's writer and reader, which read and fill the entries and text directly.
  friend class TPointsEncoder;
  friend class TPointsDecoder;
  // Where an entry's text lives in FText (an empty text: length 0, anywhere); both fit in
  // 32 bits because FText never holds more than MaxTextChars chars.
  // (TEntry{} is the empty entry.)
  struct TEntry {
    uint32_t Offset;
    uint32_t Length;
  };
  // Left unset when they grow by resize(n): a load writes each of them right after.
  using TEntries = std::vector<TEntry, TUnsetAllocator<TEntry>>;
  using TText = std::vector<char16_t, TUnsetAllocator<char16_t>>;
  // Grows the list with empty entries to `count`; an allocation that fails raises the
  // library's error (naming `index`) and changes nothing.
  void PadTo(int count, int index);
  void Reserve(int count) { FEntries.reserve(size_t(count)); }
  // Makes room for `entries` entries and `chars` more chars of text, so that the changes
  // that follow cannot fail; an allocation that fails, or text beyond the limit (after
  // compacting), raises the library's error (naming `index`) and changes nothing.
  void MakeRoom(int64_t entries, int64_t chars, int index);
  // Points `entry` at `text`: overwritten in place when it fits, else appended (room made
  // beforehand). `text` must not lie inside FText.
  void Store(TEntry& entry, QStringView text);
  // Counts the text of a dropped or replaced entry as garbage, compacting when it exceeds
  // the live text.
  void Drop(int64_t chars);
  // Copies the live text into a buffer of its own size, in entry order. A compaction that
  // cannot allocate is skipped: the garbage stays until the next try.
  void Compact();
  TChartSeries* FSeries;
  int64_t FMaxTextChars;
  bool FCaseSensitive = false;
  TEntries FEntries;
  TText FText;
  int64_t FGarbage = 0;
};

// The data sources of a series: other series or non-series sources.
class TDataSourcesList {
public:
  explicit TDataSourcesList(TChartSeries* series) : Series(series) {}
  int Count() const { return int(FItems.size()); }
  TComponent* operator[](int index) const { return FItems[size_t(index)]; }
  int IndexOf(const TComponent* c) const;
  // Validates and links a source; returns its index.
  int Add(TComponent* value);
  // Unlinks every source; clears the series' points unless it is ManualData.
  void Clear();
  // Takes one source out of the list and unlinks it.
  void Remove(TComponent* value);
  void Delete(int index);
  // Raises the library's error when `value` may not become a source of the series (a
  // cycle; a source the chart refuses, or the series itself without a chart); changes
  // nothing.
  void Validate(TComponent* value) const;
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  TChartSeries* const Series;

private:
  friend class TChartSeries;
  // Appends and links a source that Validate accepted (it asks the chart only once).
  void Append(TComponent* value);
  std::vector<TComponent*> FItems;
};

// The optional parts of a stored point (the first byte of a series' Data block). The bit
// values are part of the stored format.
enum TPointDataFlag : uint8_t { pdXValues = 1, pdColors = 2, pdLabels = 4, pdMarkPositions = 8 };

// Watches a series across user code (an event handler) that may free it: the series'
// destructor tells every watch on it, and the code after the handler asks before it
// touches the series again.
class TSeriesWatch {
public:
  explicit TSeriesWatch(TChartSeries& series);
  ~TSeriesWatch();
  TSeriesWatch(const TSeriesWatch&) = delete;
  TSeriesWatch& operator=(const TSeriesWatch&) = delete;

  bool Alive() const { return FSeries != nullptr; }
  // Raises ChartException, naming the handler that freed the series, when it is gone.
  void CheckAlive(const char* handler) const;

private:
  friend class TChartSeries;
  TChartSeries* FSeries;
};

// A series: its data, and its side of the chart seam (IChartSeries, engine/SeriesChart.h).
//
// What a handler may free: the series' own handlers (OnGetMarkText, OnBeforeAdd,
// OnAfterAdd, OnClearValues) run inside its methods, which go on after the handler
// returns, so they free their series with Release. A series freed by its own handler
// anyway is noticed when the handler returns: the method raises ChartException without
// touching the series again. Handlers may free other series (see engine/SeriesChart.h).
class TChartSeries : public TCustomChartSeries, public IChartSeries {
  PLO_CLASS(TChartSeries)
public:
  explicit TChartSeries(TComponent* owner);
  ~TChartSeries() override;
  // Frees the series from the event loop, after the current event (nothing is done when it
  // was freed meanwhile): how its own handlers free it.
  void Release();

  // ---- the chart
  // Moves the series into `value` (null: out of its chart) through the charts' series lists.
  void SetParentChart(ISeriesChart* value);
  // Gives the series the chart, a free palette colour when it has no colour of its own,
  // and refills it from its sources.
  void AddedToChart(ISeriesChart& chart) override;
  void RemovedFromChart() override;

  // ---- points ----
  // Reading the count (or the X and Y lists, or any value list's count or statistics) of a
  // stale function series recalculates it.
  int Count() const { return FX->Count(); }
  virtual int AddXY(double x, double y, const QString& label = QString(), TColor color = clDefault);
  virtual int Add(double value, const QString& label = QString(), TColor color = clDefault);
  // Master form: one point whose detail series holds `values` (aggregated).
  int Add(const std::vector<double>& values, const QString& label = QString(), TColor color = clDefault);
  int AddX(double x, const QString& label = QString(), TColor color = clDefault);
  int AddY(double y, const QString& label = QString(), TColor color = clDefault);
  int AddNull(double value);
  virtual int AddNull(const QString& label = QString());
  virtual int AddNullXY(double x, double y, const QString& label = QString());
  int AddArray(const std::vector<double>& values);
  int AddArray(const std::vector<double>& xValues, const std::vector<double>& yValues);
  // Appends points in bulk, leaving the series as AddXY would for each point in turn (with
  // the further lists' values), in one update bracket. `values` holds one array per value
  // list, in list order, all of the same length; `labels` is empty or holds one label a
  // point. An empty series without an OnBeforeAdd handler, given values in its deciding
  // list's order, takes the arrays whole (moved from, no copy); any other series adds them
  // one by one. Arrays that do not fit the lists raise ChartException and change nothing.
  // Returns the number of points given.
  int AddPoints(std::vector<TChartValues>&& values, const std::vector<QString>& labels = {});

  virtual void Delete(int valueIndex);
  virtual void Delete(int start, int quantity, bool removeGap = false);
  virtual void Clear();
  void SetNull(int valueIndex, bool isNull = true);
  // A null point: its colour is clNone, or one of its values is a null value
  // (IsNullValue). Drawing skips null points.
  bool IsNull(int valueIndex) const;
  // IsNull for every point in one pass (1 for a null point), for code that walks them all.
  std::vector<uint8_t> NullPoints() const;
  // Exchanges two points with everything that belongs to them (SwapPoints); an index
  // outside 0 .. Count - 1 raises the point-index error and changes nothing.
  void SwapValueIndex(int a, int b);
  virtual void CheckOrder();
  void SortByLabels(TChartListOrder order = loAscending);
  void ColorRange(TChartValueList* list, double fromValue, double toValue, TColor color);
  void ReplaceList(TChartValueList* oldList, TChartValueList* newList);
  virtual TChartValueList* GetYValueList(const QString& listName) const;

  // ---- lists ----
  TChartValueLists& ValuesList() { return FValuesList; }
  const TChartValueLists& ValuesList() const { return FValuesList; }
  TChartValueList* XValues() const {
    if (FFunctionStale) RecalculateStaleFunction();
    return FX;
  }
  TChartValueList* YValues() const {
    if (FFunctionStale) RecalculateStaleFunction();
    return FY;
  }
  void SetXValues(TChartValueList* value) { FX->Assign(*value); }
  void SetYValues(TChartValueList* value) { FY->Assign(*value); }
  TChartValueList* MandatoryValueList = nullptr;
  TChartValueList* NotMandatoryValueList = nullptr;
  bool YMandatory = true;
  TLabelsList& Labels() { return FLabels; }
  const TLabelsList& Labels() const { return FLabels; }
  bool HasColors() const { return FColors != nullptr; }
  // The colour stored for point `index` as the Data block holds it: clDefault where the
  // point has none (no colours, or beyond the stored ones).
  TColor StoredPointColor(int index) const {
    return FColors && index >= 0 && size_t(index) < FColors->size() ? (*FColors)[size_t(index)] : clDefault;
  }

  // ---- colours ----
  TColor SeriesColor() const { return FColor == clDefault ? ISeriesColor : FColor; }
  virtual void SetSeriesColor(TColor value);
  TColor StoredColor() const { return FColor; }
  virtual TColor PointColor(int index) const;
  void SetPointColor(int index, TColor color);
  bool ColorEachPoint() const { return FColorEachPoint; }
  virtual void SetColorEachPoint(bool value);
  const QString& ColorSource() const { return FColorSource; }
  void SetColorSource(const QString& value);
  const QString& XLabelsSource() const { return FLabelsSource; }
  void SetXLabelsSource(const QString& value);

  // ---- update brackets and change reports ----
  void BeginUpdate() { ++IUpdating; }
  void EndUpdate();
  int UpdateDepth() const { return IUpdating; }
  void RefreshSeries();

  // ---- ranges and margins ----
  double MinXValue() const override { return FX->MinValue(); }
  double MaxXValue() const override { return FX->MaxValue(); }
  double MinYValue() const override { return FY->MinValue(); }
  double MaxYValue() const override { return FY->MaxValue(); }
  double MinZValue() const override { return ZOrder(); }
  double MaxZValue() const override { return ZOrder(); }
  bool UseAxis() const override { return true; }
  // The base needs no room beyond its points.
  void CalcHorizMargins(int&, int&) const override {}
  void CalcVerticalMargins(int&, int&) const override {}
  void CalcAxisRoom(const TChartAxis&, int&, int&) const override {}
  int FirstValueIndex() const { return FFirstVisibleIndex; }
  int LastValueIndex() const { return FLastVisibleIndex; }
  // The points inside the not-mandatory axis' visible range when that list is ordered
  // (and CalcVisiblePoints); every point otherwise, and without a chart.
  void CalcFirstLastVisibleIndex() override;
  // The points of the visible range that lie inside the axes' ends: Count when the range
  // covers every point; with an ordered not-mandatory list the range's points whose
  // mandatory value is within its axis, else every point within both axes.
  int VisibleCount() const;
  // The axis the mandatory (not-mandatory) values are drawn on; null without a chart.
  TChartAxis* MandatoryAxis() const;
  TChartAxis* NotMandatoryAxis() const;
  int ZOrder() const { return FZOrder == -1 ? IZOrder : FZOrder; }
  // -1 (automatic) … ZOrderLimit: each slot deepens the whole chart, so a stored number
  // cannot ask for more slots than a chart of a thousand series has.
  static constexpr int ZOrderLimit = 1000;
  void SetZOrder(int value);
  int StoredZOrder() const { return FZOrder; }
  // The chart hands out depth slots before drawing: an automatic z order takes the next
  // slot (raising `maxZOrder`), a fixed one raises `maxZOrder` to at least its own.
  virtual void CalcZOrder(int& maxZOrder);
  // The depth band in pixels from the slot and the chart's per-series depth `slotDepth`:
  // StartZ = slot x slotDepth, EndZ = StartZ + (Depth, or slotDepth when -1), MiddleZ
  // their mean, where the marks are drawn.
  virtual void CalcDepthPositions(int slotDepth);
  int StartZ = 0, MiddleZ = 0, EndZ = 0;
  // False: the series is not drawn point by point together with other series sharing its
  // depth slot.
  virtual bool MoreSameZOrder() const { return true; }
  // The order in which the series of one depth slot, drawn point by point, draw point
  // `valueIndex`: the slot's first series may rearrange `slot`; the base keeps it.
  virtual void OrderSlotSeries(int valueIndex, std::vector<TChartSeries*>& slot) const {
    (void)valueIndex;
    (void)slot;
  }

  // ---- positions through the chart's axes (a programming error without a chart) ----
  virtual int CalcXPosValue(double value) const;
  virtual int CalcYPosValue(double value) const;
  // Where point i is drawn; series types that stack their points move it.
  virtual int CalcXPos(int valueIndex) const { return CalcXPosValue((*FX)[valueIndex]); }
  virtual int CalcYPos(int valueIndex) const { return CalcYPosValue((*FY)[valueIndex]); }
  virtual double XScreenToValue(int x) const;
  virtual double YScreenToValue(int y) const;

  // ---- drawing (the chart calls these; series types draw their points) ----
  void DoBeforeDrawChart() override {}
  void DoBeforeDrawValues() override { BeforeDrawValues(this); }
  void DoAfterDrawValues() override { AfterDrawValues(this); }
  void DrawAllValues() override;
  void DrawValue(int) override {}
  // Point i as the drawing of all values draws it: by the chart's OnDrawValue when it has
  // one, else by DrawValue; inside a group named by the index on canvases that keep
  // element identities.
  void DrawPointOfAllValues(int valueIndex);
  // Inverted axes reverse the order once the chart has axes.
  bool DrawValuesForward() const override { return true; }
  // The base computes nothing ahead of its drawing.
  bool PreparesInParallel() const override { return false; }
  void PrepareDrawing() override {}
  bool MarksOnTop() const override { return FMarks && FMarks->OnTop(); }
  // The marks of the visible points, when the marks are visible (engine/SeriesMarks.cpp).
  void DrawMarks() override;

  // ---- marks (defined with the marks, engine/SeriesMarks.cpp) ----
  // Created on first use; setting copies the given marks' settings.
  TSeriesMarks* Marks();
  bool HasMarks() const { return FMarks != nullptr; }
  void SetMarks(const TSeriesMarks* value);
  // The text of point i's mark: the item's own text, else the marks' style; then
  // OnGetMarkText may change it (empty: no mark).
  QString GetMarkText(int valueIndex);
  QString MarkTextForStyle(bool multiLine, int valueIndex, TSeriesMarksStyle style) const;
  // The indices that carry marks, 0 … MarkIndexCount() - 1: the points, and a point the
  // type shows beyond them (a pie's other slice).
  virtual int MarkIndexCount() const { return Count(); }
  // The label a mark shows for index `valueIndex` (below MarkIndexCount()).
  virtual QString MarkLabel(int valueIndex) const { return FLabels.Labels(valueIndex); }
  // The widest mark text over the points whose mark shape is visible, measured with the
  // font the chart's canvas holds; 0 when none.
  int MaxMarkWidth();
  // Sizes a mark shape for `text` and anchors the position at (xPos, yPos).
  void PrepareMarkPosition(TCustomTextShape& shape, const QString& text, TSeriesMarkPosition& position, int xPos,
                           int yPos);
  // Places and draws one mark; series types move the position first and call this one.
  // PrepareMarkPosition has given the mark shape `text` already.
  virtual void DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position);
  // The point's pixel lies within the chart rectangle, edges included.
  virtual bool PointInChartRect(int valueIndex) const;
  // How far a mark in `r` moves to stop covering the mark in `otherR`: along the value
  // axis, to touch the other from the side it started on.
  virtual void MarkOverlapOffset(int valueIndex, const TRect& r, const TRect& otherR, TPoint& offset) const;
  // Whether a mark moved off an earlier mark is checked against every earlier mark again
  // (types whose offset always moves one way, so that crowded marks form a column), or only
  // against those before the one it moved off.
  virtual bool RecheckMarkOverlaps() const { return false; }
  TEvent<TChartSeries*, int, QString&> OnGetMarkText;

  // ---- text of values ----
  // GetMarkValue, MarkPercent, LegendString and MarkTextForStyle raise the point-index
  // error (ChartException) for an index outside the points (the legend items; the marks'
  // indices for MarkPercent and MarkTextForStyle).
  virtual double GetMarkValue(int valueIndex) const {
    MandatoryValueList->CheckIndex(valueIndex);
    return (*MandatoryValueList)[valueIndex];
  }
  virtual double GetOriginValue(int valueIndex) const { return GetMarkValue(valueIndex); }
  // Series types whose points sit at their indexes along the not-mandatory axis ask that
  // axis for point-value labels: each label is the point's value, placed at its index.
  virtual bool AxisPointValueLabels() const { return false; }
  // Whether the type shows nothing of its points without its pen in this view (a line is
  // drawn by the pen; a bar is its fill and only framed by it). Themes that hide series
  // pens keep these.
  virtual bool RequiresPen(bool view3D) const {
    (void)view3D;
    return false;
  }
  QString MarkPercent(int valueIndex, bool addTotal = false) const;
  QString LegendString(int legendIndex, TLegendTextStyle style) const override;
  int CountLegendItems() const override { return Count(); }
  int LegendToValueIndex(int legendIndex) const override { return legendIndex; }
  // The legend item that shows point `valueIndex` (-1 when no item does).
  virtual int ValueToLegendIndex(int valueIndex) const { return valueIndex; }
  TColor LegendItemColor(int legendIndex) const override { return PointColor(legendIndex); }
  // Draws the legend's symbol of point `valueIndex` (-1: of the series as a whole) into
  // `rect` on the chart's canvas: the canvas prepared in the point's (series') colour,
  // then the type's shape. Nothing outside a chart.
  void DrawLegend(int valueIndex, const TRect& rect);
  const QString& ValueFormat() const { return FValueFormat; }
  virtual void SetValueFormat(const QString& value);
  const QString& PercentFormat() const { return FPercentFormat; }
  void SetPercentFormat(const QString& value);

  // ---- data sources ----
  TComponent* DataSource() const;
  void SetDataSource(TComponent* value);
  TDataSourcesList* DataSources();
  bool HasDataSources() const { return FDataSources && FDataSources->Count() > 0; }
  void RemoveDataSource(TComponent* value);
  virtual void CheckDataSource();
  virtual bool IsValidSourceOf(TChartSeries* value) const { return value != this; }
  virtual bool IsValidSeriesSource(TChartSeries* value) const;
  void AssignValues(TChartSeries* source) { ReloadFromSource(source); }
  TCustomSeriesList* LinkedSeries();
  bool HasLinkedSeries() const { return FLinkedSeries && FLinkedSeries->Count() > 0; }
  // ---- the function computing the points (engine/ChartFunction.h) ----
  TPloFunction* FunctionType() const { return FPloFunction; }
  // Frees the previous function, takes `value` (from its former series) and marks the
  // series stale; the points become derived data (ManualData false). Null: no function.
  void SetFunction(TPloFunction* value);
  // The points are out of date: so are those of every function series fed by this one.
  // Nothing computes until RecalculateStaleFunction.
  void MarkFunctionStale();
  bool FunctionStale() const { return FFunctionStale; }
  // Rebuilds a stale function series once: its stale sources first (so a chain computes
  // each link once, in order), then itself. Nothing while loading or destroying, or while
  // its function is inside an update bracket.
  void RecalculateStaleFunction() const;
  // The stored form keeps the function as the series' child.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

  // ---- master-detail ----
  TSeriesDetail* Detail();
  bool HasDetail() const { return FDetail != nullptr; }
  TChartSeries* ParentSeries = nullptr;

  // ---- the stored points (engine/SeriesData.cpp) ----
  // Whether a save writes the points ("Data"): when ForceSaveData, else when the points
  // are the series' own (ManualData) and DontSaveData is off.
  bool SavesData() const { return ForceSaveData || (ManualData && !DontSaveData); }
  // Whether a save writes the detail series inside this one ("Detail"): with the points,
  // when there are detail series.
  bool SavesDetail() const;
  // Whether this series is written inside its master's "Detail" block, and so not again as
  // a child of the chart.
  bool SavedWithMaster() const;
  // Which optional parts every point of the Data block carries (TPointDataFlag bits).
  uint8_t PointDataFlags() const;
  // The Data block: flags, point count, then each point's values, colour, label and mark
  // position as the flags say.
  void WriteData(TStream& stream);
  // Replaces the points with those of a Data block, which is read whole before anything
  // changes: a damaged block raises ChartException and leaves the points as they were.
  // With `wholeStream` the block ends where the stream ends (bytes after the last point
  // are damage); without it the stream is left after the block.
  void ReadData(TStream& stream, bool wholeStream = true);
  // The Detail block: the aggregate, the count, then each detail series as a component
  // stream, or four zero bytes for a point without a detail (blocks written before such
  // entries existed hold none, and read the same).
  void WriteDetail(TStream& stream);
  // Replaces the detail series with those of a Detail block, linked to this master
  // (ParentSeries) without recalculating its values; all or nothing, like ReadData.
  void ReadDetail(TStream& stream);

  // ---- sample values ----
  // Replaces the points with `numValues` random ones (0: the series' own number, at most
  // MaxSampleValues: more raises the library's error and leaves the points as they were).
  void FillSampleValues(int numValues = 0);
  virtual int NumSampleValues() const { return 25; }
  struct TRandomBounds {
    double tmpX, StepX, tmpY, MinY, DifY;
  };
  TRandomBounds RandomBounds(int numValues) const;

  // ---- copying ----
  void Assign(const TPersistent& source) override;
  void AssignFormat(const TChartSeries& source);
  // The look a theme gives: the fill, the pen, the marks (keeping their visibility), the
  // transparency and the highlight of `source`. The colour, the axes, the points and their
  // formats stay this series' own.
  void AssignThemeFormat(const TChartSeries& source);

  // Series types find their points; the base has none to click.
  int Clicked(int, int) override { return -1; }
  // The first point, from 0 upward, whose pointer (symbol) holds the client position;
  // -1 when none. Series types that draw pointers find them; the base draws none.
  virtual int ClickedPointer(int x, int y) {
    (void)x, (void)y;
    return -1;
  }
  // A press landed on the pointer of point `valueIndex` at client (x, y) and no handler
  // cancelled the mouse: series types with pointer-click events run them.
  virtual void PointerClicked(int valueIndex, int x, int y) { (void)valueIndex, (void)x, (void)y; }
  // Whether a press must ask this series which point it hit (its click events are set).
  virtual bool AsksForClicks() const { return bool(OnClick) || bool(OnDblClick); }
  // The chart's mouse zoom and panning apply to this series' axes.
  virtual bool CanZoomScroll() const { return UseAxis(); }
  // A zoom rectangle is turned into axis ranges through this series' own screen-to-value
  // conversions (when it is the last active series that can zoom and scroll).
  bool ZoomSeries = false;
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;

  // ---- other settings ----
  int Cursor() const { return FCursor; }
  void SetCursor(int value) { FCursor = value; }
  int Depth() const { return FDepth; }
  // Pixels, -1 (the chart's slot depth) … DepthLimit, more than any screen shows.
  static constexpr int DepthLimit = 10000;
  void SetDepth(int value);
  THorizAxis HorizAxis() const { return FHorizAxis; }
  void SetHorizAxis(THorizAxis value);
  TVertAxis VertAxis() const { return FVertAxis; }
  void SetVertAxis(TVertAxis value);
  // A custom axis of the chart for the horizontal (vertical) values: setting one selects
  // aCustomHorizAxis (aCustomVertAxis), null the bottom (left) axis. Any other HorizAxis
  // (VertAxis) forgets it, except while loading. A custom axis freed by its chart, or a
  // series leaving the chart, falls back to null.
  TChartAxis* CustomHorizAxis() const { return FCustomHorizAxis; }
  void SetCustomHorizAxis(TChartAxis* axis);
  TChartAxis* CustomVertAxis() const { return FCustomVertAxis; }
  void SetCustomVertAxis(TChartAxis* axis);
  // The custom axes are stored by their number among the chart's custom axes
  // ("CustomHorizAxis", "CustomVertAxis") and found again when the series is loaded (or,
  // read outside a chart, when it enters one); a number the chart has no axis for gives
  // the bottom (left) axis.
  void DefineProperties(TFiler& filer) override;
  // A streamed series enters the chart it was stored in; any other parent is refused.
  void SetParentComponent(TComponent* parent) override;
  int Transparency() const { return FTransparency; }
  void SetTransparency(int value);
  TTreatNullsStyle TreatNulls() const { return FTreatNulls; }
  void SetTreatNulls(TTreatNullsStyle value);
  TSeriesRecalcOptions RecalcOptions() const { return FRecalcOptions; }
  void SetRecalcOptions(TSeriesRecalcOptions value) { FRecalcOptions = value; }
  double DefaultNullValue() const { return FDefaultNull; }
  void SetDefaultNullValue(double value) { FDefaultNull = value; }
  TPloSelected* Selected();
  bool HasSelected() const { return FSelected != nullptr; }
  // Whether the point under the mouse is highlighted: the chart's hover switch (on without
  // a chart) and the series' own Selected.Hover are both visible.
  bool ShowsHover() const;
  // The rectangle (client pixels, right and bottom edges outside) that the hover highlight
  // of point `valueIndex` frames; false when the type draws none for it. Series types that
  // draw hover (DrawsHover) answer it; the frame is an overlay of the chart
  // (engine/SeriesHover.h), so a change of the hovered point repaints only the old and the
  // new frame.
  virtual bool HoverBounds(int valueIndex, TRect& bounds) const {
    (void)valueIndex, (void)bounds;
    return false;
  }
  // The closed outline (client pixels) the hover highlight of point `valueIndex` follows
  // when the point's shape is not a rectangle (a pie's slice); empty: HoverBounds' frame.
  virtual std::vector<TPoint> HoverOutline(int valueIndex) const {
    (void)valueIndex;
    return {};
  }

  // ---- events ----
  TEvent<TChartSeries*, int> OnAfterAdd;
  TEvent<TChartSeries*, bool&> OnBeforeAdd;  // set the flag to false to refuse the point
  TEvent<TChartSeries*> OnClearValues;
  // A press on a point (a double press: OnDblClick, with ssDouble in the shift state):
  // sender, point index, button, shift, client x and y. A handler that sets the chart's
  // CancelMouse keeps the chart from starting a zoom or a pan with the press.
  using TSeriesClickEvent = TEvent<TChartSeries*, int, TMouseButton, TShiftState, int, int>;
  TSeriesClickEvent OnClick;
  TSeriesClickEvent OnDblClick;
  // Around the drawing of the points.
  TEvent<TChartSeries*> BeforeDrawValues;
  TEvent<TChartSeries*> AfterDrawValues;

  bool DontSaveData = false;
  bool ForceSaveData = false;
  bool ManualData = true;
  bool AllowSinglePoint = true;
  bool CalcVisiblePoints = true;
  bool DrawBetweenPoints = false;
  bool HasZValues = false;
  bool IUseSeriesColor = true;
  bool IUseNotMandatory = true;
  int INumSampleValues = 0;
  int IZOrder = 0;

  // Holds the value lists' own reports while a series operation changes several lists;
  // the operation reports once, with its own kind, when it is done.
  class THoldReports {
  public:
    explicit THoldReports(TChartSeries& s) : FSeries(s) { ++FSeries.IHoldReports; }
    ~THoldReports() { --FSeries.IHoldReports; }
    THoldReports(const THoldReports&) = delete;
    THoldReports& operator=(const THoldReports&) = delete;

  private:
    TChartSeries& FSeries;
  };

protected:
  // The legend symbol's pen and brush for `color`: the series' pen and a solid brush.
  virtual void PrepareLegendCanvas(int valueIndex, TColor color);
  // The symbol itself: the chart's legend symbol in the brush colour (a box).
  virtual void DrawLegendShape(int valueIndex, const TRect& rect);
  // Series types that choose their visible points themselves.
  void SetVisibleRange(int first, int last) {
    FFirstVisibleIndex = first;
    FLastVisibleIndex = last;
  }
  virtual void ValueChanged(TValueChange change, int valueIndex);
  virtual void PointAdded(TChartSeries* sender, int valueIndex);
  virtual void PointColorChanged(int valueIndex);
  virtual int CopySourcePointValues(TChartSeries* source, int valueIndex);
  virtual void AddSourcePoint(TChartSeries* source, int valueIndex);
  virtual void ReloadFromSource(TChartSeries* source);
  virtual void SourcePointDeleted(TChartSeries* source, int valueIndex);
  virtual void ClearPointData();
  virtual void GenerateSampleValues(int numValues, bool onlyMandatory);
  // Exchanges two points, both within 0 .. Count - 1, in every value list, the colours,
  // the labels and the detail series, without reporting. Series types with per-point
  // data of their own (marks positions and items, pointer overrides, visuals) extend it
  // and call this one; sorting calls it for every swap.
  virtual void SwapPoints(int a, int b);

private:
  friend class TChartValueList;
  friend class TDataSourcesList;
  friend class TSeriesDetail;
  friend class TLabelsList;
  friend class TPloFunction;
  // A value list changed outside a series operation.
  void ValueListChanged(int index);
  void LinkTo(TComponent* source);
  void UnlinkFrom(TComponent* source);
  bool TakesDataFrom(const TChartSeries* other) const;
  void DeleteDetails(int start, int quantity);
  // The point just inserted at `index` takes its place in the detail list, so that entry
  // i stays the detail of point i: `detail` when given; otherwise the entry waiting at
  // the old point count (put there by the master form of Add and by ReCalculate), or an
  // empty detail when later points have details.
  void InsertPointDetail(int index, TChartSeries* detail);
  // The details ReadDetail read, in the order of the points: the Detail block holds them in
  // the order of the Data block, whose points ReadData may have put in another (FReadOrder).
  std::vector<std::unique_ptr<TChartSeries>> InPointOrder(std::vector<std::unique_ptr<TChartSeries>> read);
  // Makes room for `count` points in the value lists, colours and labels, so that adding
  // points up to that count allocates nothing more.
  void ReserveForPoints(int count);
  // Makes the arrays the points of this empty series at once (moved from, not copied),
  // as adding them in turn would leave them; false, with nothing changed, when they must be
  // added one by one instead (an OnBeforeAdd handler, or values out of the deciding list's
  // order). `values` holds one array of `count` values per value list; the caller, which
  // has just read every value, says whether the deciding list's values are in its order
  // and whether any value is null.
  bool TakePoints(std::vector<TChartValues>& values, std::vector<TColor>& colors, TLabelsList& labels, int count,
                  bool inOrder, bool anyNull);
  // The new point's colour and label at `index`, after its values are in the lists.
  void InsertColorAndLabel(int index, TColor color, const QString& label);
  void UpdateMaster();
  void ResolveStoredCustomAxes();
  TColor PaletteColor(int index) const;
  // The point's not-mandatory value as text: as its axis formats labels (a date-time when
  // the list holds date-times); without a chart, with ValueFormat.
  QString XValueText(int valueIndex) const;
  // Raises the point-index error for an index outside 0 … MarkIndexCount() - 1.
  void CheckMarkIndex(int valueIndex) const;

  TColor FColor = clDefault;
  TColor ISeriesColor = clDefault;
  bool FColorEachPoint = false;
  QString FColorSource;
  int FCursor = 0;
  std::unique_ptr<TDataSourcesList> FDataSources;
  int FDepth = -1;
  std::unique_ptr<TSeriesDetail> FDetail;
  // For each point, its index in the last Data block read, when reading put the points in
  // another order (values out of the deciding list's order, a handler refusing some);
  // empty otherwise. With the block's point count, kept for the Detail block that follows
  // and dropped when reading ends.
  std::vector<int> FReadOrder;
  int FReadPoints = 0;
  TLabelsList FLabels;
  QString FLabelsSource;
  std::unique_ptr<TCustomSeriesList> FLinkedSeries;
  QString FPercentFormat;
  std::unique_ptr<TPloSelected> FSelected;
  // The hover highlight, an overlay of the chart while the series is in one and draws hover.
  std::unique_ptr<TSeriesHoverOverlay> FHoverOverlay;
  // The hovered point changed: its frame is drawn again (the whole series without overlay).
  void HoverChanged();
  int FTransparency = 0;
  TTreatNullsStyle FTreatNulls = tnDontPaint;
  QString FValueFormat;
  TChartValueLists FValuesList;
  TChartValueList* FX = nullptr;
  TChartValueList* FY = nullptr;
  double FDefaultNull = 0;
  THorizAxis FHorizAxis = aBottomAxis;
  int FZOrder = -1;
  TVertAxis FVertAxis = aLeftAxis;
  TChartAxis* FCustomHorizAxis = nullptr;
  TChartAxis* FCustomVertAxis = nullptr;
  // Custom axes read by number, until the chart finds them (-1: none read).
  int FStoredCustomHorizAxis = -1, FStoredCustomVertAxis = -1;
  TSeriesRecalcOptions FRecalcOptions{rOnDelete, rOnModify, rOnInsert, rOnClear};
  TPloFunction* FPloFunction = nullptr;
  bool FFunctionStale = false;
  // When the points last changed (reported to linked series) and when the function last
  // computed them, on one clock shared by every series: a function series rebuilt after
  // its source's change ignores that change's late refresh.
  uint64_t FChangedAt = 0;
  uint64_t FComputedAt = 0;
  std::unique_ptr<std::vector<TColor>> FColors;
  int FFirstVisibleIndex = -1;
  int FLastVisibleIndex = -1;
  std::unique_ptr<TSeriesMarks> FMarks;
  int IUpdating = 0;
  int IHoldReports = 0;

private:
  friend class TSeriesWatch;
  std::vector<TSeriesWatch*> FWatches;  // told when the series is freed
};

// A data source that is not a series (file, URL and spreadsheet sources derive from it).
class TPloSeriesSource : public TComponent {
  PLO_CLASS(TPloSeriesSource)
public:
  explicit TPloSeriesSource(TComponent* owner);
  ~TPloSeriesSource() override;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  TSourceLoadMode LoadMode() const { return FLoadMode; }
  void SetLoadMode(TSourceLoadMode value) { FLoadMode = value; }
  TChartSeries* Series() const { return FSeries; }
  void SetSeries(TChartSeries* value);
  bool KeepDataOnClose = false;

  void Open() { SetActive(true); }
  void Close();
  virtual void Load() {}
  void Refresh();
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  virtual bool Available(const ISeriesChart*) const { return true; }
  virtual QString Description() const { return QString(); }
  virtual bool HasNew() const { return false; }
  bool HasSeries(TChartSeries* series) const;

private:
  bool FActive = false;
  TSourceLoadMode FLoadMode = lmClear;
  TChartSeries* FSeries = nullptr;
};

// Registers the data-model classes (series base, series sources) with the class registry
// and installs the default palette hook (DefaultPaletteColor).
void RegisterSeriesDataClasses();

}  // namespace plo
