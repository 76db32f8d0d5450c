#pragma once
// Round series: TCircledSeries places a circle (or an ellipse) inside the chart rectangle
// and converts between angles and screen positions; TPieSeries draws its points as slices
// of that circle, flat or as a 3D pie, with exploded slices, a donut hole, small values
// grouped into one "other" slice, and several pies side by side or as concentric rings.
//
// Angles are radians, 0 at the right, counter-clockwise on screen, before the series'
// RotationAngle is added. Positions are panel client pixels. Round series use no axes.
//
// The other slice never touches the series' points: the grouping is worked out before
// each drawing (and whenever it is asked for) into the series' own tables, and the other
// slice is a virtual point numbered Count(), which the legend, the angles and the click
// test know; the points, their listeners and data grids see nothing of it.
#include "engine/ChartSeries.h"
#include "chart/ChartLegend.h"

#include <array>
#include <memory>
#include <vector>

namespace plo {

PLO_ENUM(TMultiPie, mpAutomatic, mpDisabled, mpConcentric)
PLO_ENUM(TPieOtherStyle, poNone, poBelowPercent, poBelowValue)

class TCircledSeries : public TChartSeries {
  PLO_CLASS(TCircledSeries)
public:
  explicit TCircledSeries(TComponent* owner);

  // ---- settings (setters repaint on a change)
  // Keep the circle round on the device. Shared with every round series of this class
  // (or a base of it) in the chart; setting it clears their custom radii.
  bool Circled() const { return FCircled; }
  void SetCircled(bool value);
  // Radii in pixels, 0 = from the chart rectangle. With UniqueCustomRadius shared like
  // Circled.
  int CustomXRadius() const { return FCustomXRadius; }
  void SetCustomXRadius(int value);
  int CustomYRadius() const { return FCustomYRadius; }
  void SetCustomYRadius(int value);
  bool UniqueCustomRadius() const { return FUniqueCustomRadius; }
  void SetUniqueCustomRadius(bool value);
  // Degrees, stored modulo 360 (negative values count back from 360).
  int RotationAngle() const { return FRotationAngle; }
  void SetRotationAngle(int value);
  void Rotate(int angle) { SetRotationAngle(angle + FRotationAngle); }
  // The circle's shadow (down and right) and emboss (up and left), both hidden at first.
  TPloShadow* Shadow() const { return FShadow.get(); }
  TPloEmboss* Emboss() const { return FEmboss.get(); }
  // The brush behind the circle. Its colour (CircleBackColor) is also the background of
  // patterned slices; clDefault: the chart's background there, and no fill of its own.
  // A colour and a style other than bsClear fill the circle (and a donut's hole) before
  // the slices of a flat pie.
  TPloBrush* CircleBrush() const { return FCircleBrush.get(); }
  TColor CircleBackColor() const { return FCircleBrush->Color(); }
  void SetCircleBackColor(TColor value) { FCircleBrush->SetColor(value); }

  // ---- the circle of the last layout
  int XRadius() const { return FXRadius; }
  int YRadius() const { return FYRadius; }
  int CircleWidth() const { return FCircleWidth; }
  int CircleHeight() const { return FCircleHeight; }
  int CircleXCenter() const { return FCircleXCenter; }
  int CircleYCenter() const { return FCircleYCenter; }
  const TRect& CircleRect() const { return FCircleRect; }
  // Lays the circle out in `bounds` (normally the chart rectangle): even sizes of at least
  // 4, room for marks, a round circle with Circled, and the custom radii.
  void CalcCircleRect(const TRect& bounds);

  // ---- conversions
  TPoint AngleToPos(double angle, double xRadius, double yRadius) const;
  TPointFloat AngleToPosF(double angle, double xRadius, double yRadius) const;
  // The angle (0 … 2π, before rotation) of the direction from the centre to (x, y).
  double PointToAngle(int x, int y) const;
  // The vertical axis' value at the distance of (x, y) from the centre, the radius being
  // the axis' range; the axis minimum when a radius or the range is 0.
  double PointToRadius(int x, int y) const;
  // Horizontal pixels per vertical pixel of equal physical length on `device`: the ratio
  // of its logical resolutions, 1 on square pixels and when unknown.
  static double DeviceAspect(const QPaintDevice* device);
  // Moves the sides of r in so that radii xRadius × yRadius look round on the device.
  static void AdjustScreenRatio(double aspect, int xRadius, int yRadius, TRect& r);

  // ---- the chart's side: no axes
  bool UseAxis() const override { return false; }
  bool PointInChartRect(int) const override { return true; }
  void CalcFirstLastVisibleIndex() override;

protected:
  // Whether the layout leaves room for marks around the circle.
  virtual bool AdjustCircleForMarks() const;
  // The background of patterned slices: CircleBackColor, or when clDefault white while
  // printing, else the chart's background (its back wall's when that shows).
  TColor CircleBackground() const;
  // Fills the circle with CircleBrush when it has a colour of its own (flat charts).
  void DrawCircleBackground();
  void SetRadii(int xRadius, int yRadius);
  double IRotDegree = 0;  // RotationAngle in radians

private:
  template <class F>
  void ForSharingSeries(F f);
  void NormaliseCircle();
  void CalcRadius();

  std::unique_ptr<TPloShadow> FShadow;
  std::unique_ptr<TPloEmboss> FEmboss;
  std::unique_ptr<TPloBrush> FCircleBrush;
  bool FCircled = false;
  int FCustomXRadius = 0;
  int FCustomYRadius = 0;
  bool FUniqueCustomRadius = true;
  int FRotationAngle = 0;
  int FXRadius = 0, FYRadius = 0;
  int FCircleWidth = 0, FCircleHeight = 0;
  int FCircleXCenter = 0, FCircleYCenter = 0;
  TRect FCircleRect;
};

// Where the small values go.
class TPieOtherSlice : public TPersistent {
  PLO_CLASS(TPieOtherSlice)
public:
  explicit TPieOtherSlice(TNotifyEvent onChange = {}) : FOnChange(std::move(onChange)) {}
  ~TPieOtherSlice() override;
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TPieOtherStyle Style() const { return FStyle; }
  void SetStyle(TPieOtherStyle value);
  // Empty: the library's "Other".
  QString Text() const { return FText; }
  void SetText(const QString& value);
  double Value() const { return FValue; }
  // Refuses NaN and infinities (the library's invalid-value message).
  void SetValue(double value);
  // The grouped points' own legend, drawn after the slices while it is visible and some
  // points are grouped: a value legend of the series listing only them. Created hidden on
  // first read, in the chart the series is in.
  TChartLegend* Legend();
  bool HasLegend() const { return FLegend != nullptr; }
  // Null frees it; another legend's settings are copied.
  void SetLegend(const TChartLegend* value);
  // The series whose grouped points the legend lists, and its chart (null outside one):
  // an existing legend moves to that chart with its settings.
  void Attach(TChartSeries* series, TCustomAxisPanel* chart);

private:
  void Notify() {
    if (FOnChange) FOnChange(this);
  }
  // A new legend in FChart listing FSeries' values, hidden.
  std::unique_ptr<TChartLegend> NewLegend() const;
  TNotifyEvent FOnChange;
  TChartSeries* FSeries = nullptr;
  TCustomAxisPanel* FChart = nullptr;
  std::unique_ptr<TChartLegend> FLegend;
  TColor FColor = clDefault;
  TPieOtherStyle FStyle = poNone;
  QString FText;
  double FValue = 0;
};

class TPieMarks : public TPersistent {
  PLO_CLASS(TPieMarks)
public:
  explicit TPieMarks(TNotifyEvent onChange = {}) : FOnChange(std::move(onChange)) {}
  // Marks of zero values too.
  bool EmptySlice() const { return FEmptySlice; }
  void SetEmptySlice(bool value);
  // Marks centred inside their slices, at half the radius, without arrows.
  bool InsideSlice() const { return FInsideSlice; }
  void SetInsideSlice(bool value);
  // Above 0: the callout ends in a horizontal leg of this many pixels towards its mark.
  int LegSize() const { return FLegSize; }
  void SetLegSize(int value);
  // Each mark turned along its slice's middle (never upside down).
  bool Rotated() const { return FRotated; }
  void SetRotated(bool value);
  // The callout ends at the mark's vertical middle instead of its top or bottom edge.
  bool VertCenter() const { return FVertCenter; }
  void SetVertCenter(bool value);

private:
  void Notify() {
    if (FOnChange) FOnChange(this);
  }
  TNotifyEvent FOnChange;
  bool FEmptySlice = false;
  bool FInsideSlice = false;
  int FLegSize = 0;
  bool FRotated = false;
  bool FVertCenter = false;
};

// A band along the rim of each slice in the slice's colour brightened by Bright: Percent of
// the radius wide (0: none), outlined by the slice's pen when UseBorder.
class TPieBevel : public TPersistent {
  PLO_CLASS(TPieBevel)
public:
  explicit TPieBevel(TNotifyEvent onChange = {}) : FOnChange(std::move(onChange)) {}
  int Bright() const { return FBright; }
  void SetBright(int value);
  // 0 … 100.
  int Percent() const { return FPercent; }
  void SetPercent(int value);
  bool UseBorder() const { return FUseBorder; }
  void SetUseBorder(bool value);

private:
  void Notify() {
    if (FOnChange) FOnChange(this);
  }
  TNotifyEvent FOnChange;
  int FBright = 32;
  int FPercent = 0;
  bool FUseBorder = true;
};

// A decorative round border drawn around a flat pie, inside the circle's rectangle: its
// Width is a percentage of the rectangle's smaller side, the pie shrinks by it. From the
// outside in, rings of 20, 10 and 70 percent of that width in OuterBrush, MiddleBrush and
// InnerBrush; the outer edge in Pen, its Shadow under it (the pie's own shadow is left out
// while the frame shows). Hidden at first.
class TFramedBorder : public TPersistent {
  PLO_CLASS(TFramedBorder)
public:
  explicit TFramedBorder(TNotifyEvent onChange = {});
  ~TFramedBorder() override;
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // Percent, 0 … 50.
  int Width() const { return FWidth; }
  void SetWidth(int value);
  TPloBrush* OuterBrush() const { return FOuter.get(); }
  TPloBrush* MiddleBrush() const { return FMiddle.get(); }
  TPloBrush* InnerBrush() const { return FInner.get(); }
  TPloPen* Pen() const { return FPen.get(); }
  TPloShadow* Shadow() const { return FShadow.get(); }
  // The frame's width in pixels around `circle`.
  int PixelWidth(const TRect& circle) const;
  // The rings inside `circle` (the frame's outer edge).
  void Draw(TCanvas3D& canvas, const TRect& circle) const;

private:
  void Notify() {
    if (FOnChange) FOnChange(this);
  }
  TNotifyEvent FOnChange;
  bool FVisible = false;
  int FWidth = 10;
  std::unique_ptr<TPloBrush> FOuter, FMiddle, FInner;
  std::unique_ptr<TPloPen> FPen;
  std::unique_ptr<TPloShadow> FShadow;
};

class TPieSeries : public TCircledSeries {
  PLO_CLASS(TPieSeries)
public:
  explicit TPieSeries(TComponent* owner);
  ~TPieSeries() override;

  struct TPieAngle {
    double StartAngle = 0, MidAngle = 0, EndAngle = 0;
  };

  // ---- settings (setters repaint on a change)
  // Degrees the whole pie spans, counter-clockwise from RotationAngle (360: the whole
  // circle; beyond it the slices overlap, below 0 they run clockwise).
  int AngleSize() const { return FAngleSize; }
  void SetAngleSize(int value);
  TPieBevel* Bevel() const { return FBevel.get(); }
  // Created on first read.
  TFramedBorder* Frame();
  bool HasFrame() const { return FFrame != nullptr; }
  // Null frees it; another frame's settings are copied.
  void SetFrame(const TFramedBorder* value);
  // The rim of a 3D slice's top face: none, flat or curved.
  TEdgeStyle EdgeStyle() const { return FEdgeStyle; }
  void SetEdgeStyle(TEdgeStyle value);
  // The slices' gradient (the series brush's; hidden at first, radial from white): each
  // slice ends it in its own colour. GradientBright above 0 starts it at the slice
  // colour brightened by that much, below 0 darkened; 0 keeps the gradient's start colour.
  TPloGradient* Gradient() const { return Brush()->Gradient(); }
  int GradientBright() const { return FGradientBright; }
  void SetGradientBright(int value);
  bool Dark3D() const { return FDark3D; }
  void SetDark3D(bool value);
  // Above 0: the outline is the slice colour darkened by 255 - DarkPen.
  int DarkPen() const { return FDarkPen; }
  void SetDarkPen(int value);
  // The hole's radius in percent of the radius (0 … 100).
  int DonutPercent() const { return FDonutPercent; }
  void SetDonutPercent(int value);
  // The hole the last layout drew and clicks test: DonutPercent, or a concentric ring's.
  int LayoutDonutPercent() const { return FLayoutDonut; }
  // Above 0: the point with the largest value is exploded by this percentage.
  int ExplodeBiggest() const { return FExplodeBiggest; }
  void SetExplodeBiggest(int value);
  // The rectangle (client pixels) the circle is laid out in instead of the chart
  // rectangle or its multi-pie cell; empty: none.
  const TRect& CustomBounds() const { return FCustomBounds; }
  void SetCustomBounds(const TRect& value);
  TMultiPie MultiPie() const { return FMultiPie; }
  void SetMultiPie(TMultiPie value);
  TPieOtherSlice* OtherSlice() const { return FOtherSlice.get(); }
  TPieMarks* PieMarks() const { return FPieMarks.get(); }
  bool UsePatterns() const { return FUsePatterns; }
  void SetUsePatterns(bool value);

  // Per-point explode distance (percent of the radius) and height (percent of the
  // series' depth); 0 beyond the lists' ends. Writing pads the list with zeros.
  int ExplodedSlice(int valueIndex) const { return Entry(FExplodedSlice, valueIndex); }
  void SetExplodedSlice(int valueIndex, int value);
  int SliceHeight(int valueIndex) const { return Entry(FSliceHeights, valueIndex); }
  void SetSliceHeight(int valueIndex, int value);

  int AddPie(double value, const QString& label = QString(), TColor color = clDefault) {
    return Add(value, label, color);
  }

  // ---- the other slice (see the header)
  // Works out the grouping from the points as they are now; every reader below calls it
  // when the points changed since.
  void GroupOtherSlice();
  bool BelongsToOtherSlice(int valueIndex) const;
  // Whether some points are grouped; the other slice is then point OtherSliceIndex().
  bool HasOtherSlice() const;
  int OtherSliceIndex() const { return Count(); }
  double OtherSliceValue() const;
  QString OtherSliceText() const;

  // ---- angles (of the last drawing, or computed now): index Count() is the other slice
  const TPieAngle& Angle(int valueIndex) const;
  // The offset of the slice's centre when exploded (dx right, dy up).
  TPoint SliceOffset(int valueIndex) const;
  // The slice of (x, y), -1 when none; grouped points never answer.
  int CalcClickedPie(int x, int y) const;
  // The slice's polygon as the click test uses it (empty for grouped points).
  std::vector<TPoint> SlicePolygon(int valueIndex) const;
  // Visible slices in drawing order for a pie seen by projection (back to front).
  std::vector<int> SortedSlices() const;

  // ---- the chart's side
  int Clicked(int x, int y) override;
  void DoBeforeDrawChart() override;
  void DoBeforeDrawValues() override;
  void DrawAllValues() override;
  void DrawValue(int valueIndex) override;
  void DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position) override;
  // Slices run counter-clockwise (clockwise for a negative AngleSize): up the right side
  // of the pie, down the left. A mark that covers another moves vertically on the way its
  // slices go, until it just clears it, so a fan of thin slices gives a column of marks.
  void MarkOverlapOffset(int valueIndex, const TRect& r, const TRect& otherR, TPoint& offset) const override;
  bool RecheckMarkOverlaps() const override { return true; }
  // The angle (degrees) a Rotated mark of a slice whose middle is `midAngle` takes.
  int RotatedMarkAngle(double midAngle) const;
  // The other slice carries a mark too: its text, value and percentage of the whole.
  int MarkIndexCount() const override { return Count() + (HasOtherSlice() ? 1 : 0); }
  QString MarkLabel(int valueIndex) const override;
  double GetMarkValue(int valueIndex) const override;
  // A slice's position for marks and tools: its mid angle on the exploded radii.
  int CalcXPos(int valueIndex) const override { return SlicePosition(valueIndex).X; }
  int CalcYPos(int valueIndex) const override { return SlicePosition(valueIndex).Y; }
  TPoint SlicePosition(int valueIndex) const;
  void CalcZOrder(int& maxZOrder) override;
  bool MoreSameZOrder() const override { return false; }
  // The slice under the mouse is outlined with the hover pen, along its click polygon.
  bool DrawsHover() const override { return true; }
  std::vector<TPoint> HoverOutline(int valueIndex) const override;
  // The main legend lists the points not grouped and the other slice; the other slice's
  // own legend, while it is drawn, the grouped points.
  int CountLegendItems() const override;
  int LegendToValueIndex(int legendIndex) const override;
  int ValueToLegendIndex(int valueIndex) const override;
  TColor LegendItemColor(int legendIndex) const override { return PointColor(LegendToValueIndex(legendIndex)); }
  TColor PointColor(int index) const override;
  int NumSampleValues() const override { return 8; }
  // Without grouping, the chart's current page (every point without pages); with it,
  // every point.
  void CalcFirstLastVisibleIndex() override;
  double MinXValue() const override { return 0; }
  double MaxXValue() const override { return 0; }
  void SetActive(bool value) override;
  void AddedToChart(ISeriesChart& chart) override;
  void RemovedFromChart() override;
  void Delete(int valueIndex) override;
  using TChartSeries::Delete;
  void Clear() override;

  void Assign(const TPersistent& source) override;

  // Whether the pie has set its own view on the chart (kept until it leaves).
  bool ForcesView() const { return FSavedView != nullptr; }

protected:
  bool AdjustCircleForMarks() const override;
  void SwapPoints(int a, int b) override;
  void ValueChanged(TValueChange change, int valueIndex) override;

private:
  static int Entry(const std::vector<int>& list, int index) {
    return index >= 0 && index < int(list.size()) ? list[size_t(index)] : 0;
  }
  void SetEntry(std::vector<int>& list, int index, int value);
  void EnsureAngles() const;
  void CalcAngles() const;
  // The points the pie shows: first and last index, (-1, -1) without points.
  std::pair<int, int> ShownRange() const;
  bool Shown(int valueIndex) const;
  // Draws the other slice's legend when it is visible and some points are grouped.
  void DrawOtherSliceLegend();
  // The multi-pie cell (or the whole chart rectangle) the circle is laid out in.
  TRect MultiPieBounds() const;
  void ApplyConcentric();
  // A flat pie with a visible frame: the circle moves in by the frame's width.
  void ApplyFrame();
  bool ShowsFrame() const;
  void ApplyExplodeBiggest();
  void ShrinkForExplode();
  bool IsExploded() const;
  int SliceZ(int valueIndex) const;
  void DrawSlice(int valueIndex, bool drawSides);
  // Places the mark outside the slice at `angle` on radii rx × ry, with its callout.
  void PlaceOutsideMark(double angle, double rx, double ry, TSeriesMarkPosition& position);
  // Gives the canvas the slice's gradient (or switches the canvas's off); the gradient
  // to pass on, null when hidden.
  const TCustomPloGradient* PrepareGradient(TCanvas3D& canvas, TColor color);
  // The shadow and the emboss: of the whole circle, or of each slice when some are exploded.
  void DrawShadows();
  // Sets the chart's 3D view for a pie (saving the chart's own once) or gives it back.
  void ForceView();
  void RestoreView();
  std::vector<TPieSeries*> ActivePies(TMultiPie kind) const;

  int FAngleSize = 360;
  std::unique_ptr<TPieBevel> FBevel;
  std::unique_ptr<TFramedBorder> FFrame;
  // The frame's outer edge in the last layout (the circle lies inside it).
  TRect FFrameRect;
  TEdgeStyle FEdgeStyle = edNone;
  TRect FCustomBounds;
  int FGradientBright = 0;
  bool FDark3D = true;
  int FDarkPen = 0;
  int FDonutPercent = 0;
  int FExplodeBiggest = 0;
  TMultiPie FMultiPie = mpAutomatic;
  std::unique_ptr<TPieOtherSlice> FOtherSlice;
  std::unique_ptr<TPieMarks> FPieMarks;
  bool FUsePatterns = false;
  std::vector<int> FExplodedSlice;
  std::vector<int> FSliceHeights;

  // ---- derived state
  mutable bool FGroupingStale = true;
  std::vector<char> FGrouped;  // per point: belongs to the other slice
  double FOtherValue = 0;
  bool FHasOther = false;
  mutable bool FAnglesStale = true;
  mutable std::vector<TPieAngle> FAngles;  // Count() + 1 entries once computed
  mutable double FAngleTotal = 0;  // what the angles share out
  bool FHideSides = false;
  // The other slice's legend is being drawn: the legend items are the grouped points.
  bool FListingGrouped = false;
  // The hole of the last layout: DonutPercent, or the ring's hole of a concentric pie
  // (which leaves DonutPercent as the user set it).
  int FLayoutDonut = 0;
  ISeriesChart* FViewChart = nullptr;
  std::unique_ptr<TView3DOptions> FSavedView;
};

void RegisterPieSeries();

}  // namespace plo
