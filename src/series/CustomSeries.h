#pragma once
// The drawing engine of the line, area and point series: consecutive points joined by
// segments (straight, stairs, or one polyline or curve for the whole series), the band
// between those segments and an origin filled (areas), a symbol at each point (the
// pointer), series of one class stacked on each other, the margins the line and the
// symbols need, the legend symbol and the point under the mouse. The concrete classes
// (LineSeries.h, PointSeries.h, AreaSeries.h) only switch the flags and swap the axes.
//
// "Mandatory" values are the ones a point stands for (Y of vertical series, X of the
// horizontal ones); the other axis is the category axis. Positions are panel client pixels.
//
// Values that are not finite are never drawn: such a point behaves as a null point under
// tnDontPaint (the line stops before it and starts again after it), and no click, range or
// stacking sum reads it.
#include "canvas/VisualBlock.h"
#include "engine/SeriesPointer.h"
#include "series/CustomLineSeries.h"
#include "series/ReducedLine.h"

#include <memory>
#include <optional>
#include <vector>

namespace plo {

class TChartAxis;
class TCustomSeries;

PLO_ENUM(TCustomSeriesDrawStyle, dsSegments, dsAll, dsCurve)
PLO_ENUM(TCustomSeriesStack, cssNone, cssOverlap, cssStack, cssStack100)

// Sender, point index, client x and y of the press.
using TSeriesClickPointerEvent = TEvent<TCustomSeries*, int, int, int>;
// Sender, point index, the style to draw the point's pointer with (preset to the
// pointer's own).
using TOnGetPointerStyle = TEvent<TChartSeries*, int, TSeriesPointerStyle&>;

class TCustomSeries : public TCustomLineSeries, public IPointerSeries {
  PLO_CLASS(TCustomSeries)
public:
  explicit TCustomSeries(TComponent* owner);
  ~TCustomSeries() override;

  // ---- settings (each setter repaints on a change)
  // The area's fill; its colour starts as 0x808080, its background as clDefault.
  TPloBrush* AreaBrush() const { return FAreaBrush.get(); }
  TBrushStyle AreaBrushStyle() const;
  void SetAreaBrushStyle(TBrushStyle value);
  // The area's colour when not clDefault and ColorEachPoint is off.
  TColor AreaColor() const { return FAreaColor; }
  void SetAreaColor(TColor value);
  // The lines from the origin to each point of an area.
  TPloPen* AreaLinesPen() const { return FAreaLinesPen.get(); }
  bool ClickableLine() const { return FClickableLine; }
  void SetClickableLine(bool value);
  // Extra pixels around a segment or a pointer that still count as a click on it.
  int ClickTolerance() const { return FClickTolerance; }
  void SetClickTolerance(int value);
  bool ColorEachLine() const { return FColorEachLine; }
  void SetColorEachLine(bool value);
  bool Dark3D() const { return FDark3D; }
  void SetDark3D(bool value);
  bool DrawArea() const { return FDrawArea; }
  void SetDrawArea(bool value);
  bool DrawLine() const { return FDrawLine; }
  void SetDrawLine(bool value);
  TCustomSeriesDrawStyle DrawStyle() const { return FDrawStyle; }
  void SetDrawStyle(TCustomSeriesDrawStyle value);
  TPloEmboss* Emboss() const { return FEmboss.get(); }
  TPloShadow* Shadow() const { return FShadow.get(); }
  bool InflateMargins() const { return FInflateMargins; }
  void SetInflateMargins(bool value);
  bool InvertedStairs() const { return FInvertedStairs; }
  void SetInvertedStairs(bool value);
  // Pixels of the front band below a 3D line.
  int LineHeight() const { return FLineHeight; }
  void SetLineHeight(int value);
  // The brush style of 3D ribbons: the series brush's.
  TBrushStyle LineBrush() const { return Brush()->Style(); }
  void SetLineBrush(TBrushStyle value);
  // A wider pen drawn under the line; hidden, created on first read.
  TPloHiddenPen* OutLine();
  bool HasOutLine() const { return FOutLine != nullptr; }
  TSeriesPointerItems* Pointer() const { return FPointer.get(); }
  // The pointer of point i: its own entry when it has one, else Pointer().
  TSeriesPointer* PointerOf(int valueIndex) const { return FPointer->PointerOf(valueIndex); }
  bool PointerBehind() const { return FPointerBehind; }
  void SetPointerBehind(bool value);
  TCustomSeriesStack Stacked() const { return FStacked; }
  void SetStacked(TCustomSeriesStack value);
  bool Stairs() const { return FStairs; }
  void SetStairs(bool value);
  // Draws the line and the area as a smooth curve: an interpolating B-spline through the
  // drawn points (TSmoothPoints, SmoothFactor fragments per point, at most 601 points),
  // joined straight; in 3D the ribbon and the area follow it. The series' own points stay
  // as they are, and so do its pointers, marks and clicks, so switching it off draws the
  // original line again.
  bool Smoothed() const { return FSmoothed; }
  void SetSmoothed(bool value);
  static constexpr int SmoothFactor = 8;
  // The fraction of the points the whole-series path shows (1: all); animations set it.
  float DisplayLast() const { return FDisplayLast; }
  void SetDisplayLast(float value);

  // ---- visual blocks: what a pointer of style psVisual shows at a point (in the pointer's
  // box, between the series' depths; canvases that draw no blocks show nothing there)
  // Point i's block; null when it has none.
  TVisualBlock* Visual(int valueIndex) const { return FVisuals.Block(valueIndex); }
  // Gives point i (0 .. Count - 1) its block, freeing the one it had; null takes it away.
  void SetVisual(int valueIndex, std::unique_ptr<TVisualBlock> block);
  bool HasVisuals() const { return FVisuals.Any(); }

  TSeriesClickPointerEvent OnClickPointer;
  TOnGetPointerStyle OnGetPointerStyle;

  // The style point i's pointer is drawn with: OnGetPointerStyle's answer, else the
  // pointer's own.
  TSeriesPointerStyle GetPointerStyle(int valueIndex);

  // ---- positions: the stacked position along the mandatory axis
  int CalcXPos(int valueIndex) const override;
  int CalcYPos(int valueIndex) const override;
  // The value point i is drawn at: its own, the sum of the series stacked under it and
  // its own, or that sum as a percentage of the stack's total (0 for a zero total).
  double StackedValue(int valueIndex) const;
  // The pixel along the mandatory axis where point i's area (or stack layer) starts: the
  // top of the series stacked under it, YOrigin, or the axis' end on the low side.
  int GetOriginPos(int valueIndex) const;

  // ---- the chart's side
  double MinXValue() const override;
  double MaxXValue() const override;
  double MinYValue() const override;
  double MaxYValue() const override;
  void CalcHorizMargins(int& leftMargin, int& rightMargin) const override;
  void CalcVerticalMargins(int& topMargin, int& bottomMargin) const override;
  void CalcFirstLastVisibleIndex() override;
  void DoBeforeDrawValues() override;
  void DrawAllValues() override;
  void DrawValue(int valueIndex) override;
  int Clicked(int x, int y) override;
  int ClickedPointer(int x, int y) override;
  void PointerClicked(int valueIndex, int x, int y) override;
  bool AsksForClicks() const override;
  void DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position) override;
  void AddedToChart(ISeriesChart& chart) override;
  bool DrawsHover() const override { return true; }
  bool HoverBounds(int valueIndex, TRect& bounds) const override;

  void Delete(int valueIndex) override;
  using TChartSeries::Delete;
  void Assign(const TPersistent& source) override;
  // Solid brush in clDefault (colour and background); areas also their area brush.
  virtual void ResetBrush();

  // ---- IPointerSeries: the pointers draw on the chart's canvas in the series' depth
  TCanvas3D* PointerCanvas() override;
  bool PointerView3D() const override;
  int SeriesStartZ() const override { return StartZ; }
  int SeriesMiddleZ() const override { return MiddleZ; }
  int SeriesEndZ() const override { return EndZ; }
  int VertAxisSizeToPixels(double size) const override;

protected:
  // The legend symbol: line and pointer, or the filled box of areas.
  void DrawLegendShape(int valueIndex, const TRect& rect) override;
  void SwapPoints(int a, int b) override;
  void ValueChanged(TValueChange change, int valueIndex) override;
  // "Visuals": the points' visual blocks, after the points themselves.
  void DefineProperties(TFiler& filer) override;
  // A fixed origin of the area (YOrigin when UseYOrigin), none by default.
  virtual std::optional<double> FixedOrigin() const { return std::nullopt; }
  // Marks of the horizontal types move sideways; the base applies the arrow length.
  virtual void PlaceMark(TSeriesMarkPosition& position);
  template <class T, class V>
  bool SetAndRepaint(T& field, V value) {
    return SetAndNotify(field, value, [this] { Repaint(); });
  }

private:
  bool Vertical() const { return YMandatory; }
  bool Is3D() const;
  bool IsStacked() const { return FStacked == cssStack || FStacked == cssStack100; }
  TChartAxis* CategoryAxis() const { return NotMandatoryAxis(); }
  bool CategoryInverted() const;
  bool PointIsFinite(int valueIndex) const;
  double MandatoryExtreme(bool maximum) const;
  int MandatoryPos(double value) const;
  // ---- the pass
  TColor AreaFillColor(TColor pointColor) const;
  TColor LineStrokeColor(TColor pointColor) const;
  void DrawPointerAt(int valueIndex, int x, int y, TColor color);
  // Point i's visual block in the pointer's box of half-sizes h and v at (x, y).
  void DrawVisual(TCanvas3D& canvas, TVisualBlock& block, int x, int y, int h, int v, TColor color);
  // A point that ends the line: not finite, or null under tnDontPaint.
  bool BreaksLine(int valueIndex) const;
  // A point the pass leaves out: one that ends the line, or null under tnSkip.
  bool Omitted(int valueIndex) const;
  // Draws the pointer that waits for its point's segments, if any.
  void FlushPointer(TCanvas3D& canvas);
  void DrawSegment(TCanvas3D& canvas, int valueIndex, int x, int y, TColor color);
  void DrawLineSegment2D(TCanvas3D& canvas, int x, int y, TColor color);
  // The pen of the outline drawn under the line: OutLine, as wide as the line and its
  // width on each side.
  void MakeOutlinePen(TPloPen& outline) const;
  void DrawAreaSegment(TCanvas3D& canvas, int x, int y, TColor color);
  void DrawRibbon3D(TCanvas3D& canvas, int x, int y, TColor color, bool endFace);
  // The slope above which a 3D ribbon's top turns its underside to the viewer: the slope
  // of the depth itself on screen (1 when the chart reports no depth).
  double SlopeThreshold() const;
  // Whether the piece from (OldX, OldY) to (x, y) rises more steeply than ISlopeThreshold.
  // An upright piece (no x step) belongs to the stretch it lies in: it rises when it goes
  // up in the x direction of the pieces before it.
  bool RisesSteeply(int x, int y);
  void DrawAreaSideFace(TCanvas3D& canvas, int x, int y, int origin);
  // Whether the pass draws the 3D ribbon (and area) along the smoothed path.
  bool DrawsSmoothRibbons() const;
  void DrawSmoothRibbons(TCanvas3D& canvas);
  // The line coming in from the point before the first displayed one.
  void DrawIncoming(int valueIndex, int x, int y, TColor color);
  bool DrawsWholeSeries() const;
  // Whether the pass draws the line reduced per screen column (TReducedLine).
  bool CanReduce(const TCanvas3D& canvas) const;
  void DrawReduced(TCanvas3D& canvas);
  // Whether the pass stamps one picture of the symbol at every point.
  bool CanStamp(const TCanvas3D& canvas) const;
  void DrawStamped(TCanvas3D& canvas);
  // The indexes of the displayed points up to `last` that the path joins, one run between
  // line breaks each.
  std::vector<std::vector<int>> RunsOfIndexes(int last) const;
  // The paths of the whole-series drawing: one per run of points between line breaks;
  // `displayLast` cuts them at the DisplayLast fraction.
  // With `origins`, each run's origin points too (one per path point: where the area
  // under it starts).
  std::vector<std::vector<TPoint>> WholeSeriesRuns(bool displayLast,
                                                   std::vector<std::vector<TPoint>>* origins = nullptr) const;
  void DrawWholeSeries(TCanvas3D& canvas);
  // Whether the whole-series path joins its points by straight lines (else by a curve).
  bool JoinsStraight() const;
  void DrawWholePath(TCanvas3D& canvas, const std::vector<TPoint>& points, const TPloPen& pen, TColor color);
  // The shadow and the emboss in 2D: the area, the line and the symbols in their colour,
  // moved by their offsets, under the series.
  void DrawShadows2D(TCanvas3D& canvas);
  // The series' shadow and emboss that draw: their offsets (by their directions) and colours.
  std::vector<std::pair<TPoint, TColor>> ShadowOffsets() const;
  // The 3D passes under the series: the shadow and the emboss (ribbons, areas and symbols
  // in one colour, moved), then the outline (ribbons and areas with the outline's pen).
  void DrawPasses3D(TCanvas3D& canvas);
  // The ribbons, areas and pointers of the pass in 3D, as the look of IPass says.
  void DrawPointsOf3DPass(TCanvas3D& canvas);
  // Point i's position and origin as the current pass draws them (moved by a shadow's offset).
  TPoint PassPos(int valueIndex) const;
  int PassOrigin(int valueIndex) const;
  void DrawPointers(TCanvas3D& canvas);
  // The point's pointer half-sizes as the hit test and the visible range use them.
  void PointerHalfSizes(int valueIndex, int& horiz, int& vert) const;
  bool PointerHit(int valueIndex, int x, int y, int mx, int my) const;
  // Whether the mouse at (mx, my) hits the segment (or, for areas, the band under it) from
  // `previous` to `current`.
  bool SegmentHit(TPoint previous, TPoint current, int previousOrigin, int currentOrigin, int mx, int my) const;
  void DrawLineSymbol(TCanvas3D& canvas, const TRect& rect, TColor color, bool form3D);
  void DrawPointerSymbol(TCanvas3D& canvas, int valueIndex, const TRect& rect, TColor color);

  std::unique_ptr<TPloBrush> FAreaBrush;
  TColor FAreaColor = clDefault;
  std::unique_ptr<TPloPen> FAreaLinesPen;
  bool FClickableLine = true;
  int FClickTolerance = 0;
  bool FColorEachLine = true;
  bool FDark3D = true;
  bool FDrawArea = false;
  bool FDrawLine = true;
  TCustomSeriesDrawStyle FDrawStyle = dsSegments;
  std::unique_ptr<TPloEmboss> FEmboss;
  std::unique_ptr<TPloShadow> FShadow;
  bool FInflateMargins = true;
  bool FInvertedStairs = false;
  int FLineHeight = 0;
  std::unique_ptr<TPloHiddenPen> FOutLine;
  std::unique_ptr<TSeriesPointerItems> FPointer;
  bool FPointerBehind = false;
  TCustomSeriesStack FStacked = cssNone;
  TVisualBlocks FVisuals;
  bool FStairs = false;
  bool FSmoothed = false;
  float FDisplayLast = 1;

  // ---- state of one drawing pass (meaningless between passes)
  int OldX = 0, OldY = 0, OldBottomPos = 0, BottomPos = 0;
  // A previous point that the next segment joins.
  bool IHasPrevious = false;
  // The line since the last break has a segment; it started right after a break.
  bool IHasSegment = false;
  bool IStartsAfterBreak = false;
  int IPendingPointer = -1;
  TColor IPendingColor = clNone;
  TPoint IPendingPos;
  double ISlopeThreshold = 1;
  // The sign of the last x step of a 3D piece in this pass.
  int IStepDirection = 1;
  TRect IClientRect;
  // The first and last point the pass draws, in drawing order.
  int IFirstDisplayed = -1, ILastDisplayed = -1;
  bool IWholeSeries = false;
  bool IReduces = false;
  TReducedLine FReducedLine;
  // A pass of the 3D drawing in one look: the shadow's, the emboss' or the outline's.
  struct TPassLook {
    TPoint Shift;                   // added to every position
    TColor Color = clNone;          // every face, and the pen
    const TPloPen* Pen = nullptr;   // null: no pen
    bool Silhouettes = false;       // the pointers as silhouettes; else none
  };
  std::optional<TPassLook> IPass;
};

}  // namespace plo
