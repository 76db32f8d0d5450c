#pragma once
// The cursor tool: a horizontal and/or vertical line (or a scope) over the chart that the
// user drags, or that follows the mouse, and that may snap to the points of a series.
//
// The cursor is an overlay (IPanelOverlay): it is drawn over the chart's kept picture by
// the window paint, never into the picture, and a move asks the window to show again only
// the thin rectangles of the old and the new lines. Its inverting pen (pmNotXor, with the
// colour (0xFFFFFF − back colour) xor pen colour) is a raster operation on the kept
// picture under it; both canvases keep their picture in a back buffer and the overlay is
// drawn on the window's device canvas, where raster operations are never anti-aliased:
// the plain and the anti-aliased canvas show the same cursor pixels.
//
// The axis annotation (a text box with the axis label of the cursor's value, under the
// horizontal axis for a vertical line, beside the vertical axis for a horizontal one) is
// part of the overlay: its box is one more rectangle the window shows again at a move, so
// a cursor with a visible annotation still never repaints the chart.
//
// Positions: XValue and YValue in the units of the cursor's axes (the series' axes, else
// the chart's bottom/left ones, see TPloCustomToolSeries); the cursor point in client
// pixels follows them at every paint. Snapping measures distances in axis units.
#include "chart/AnnotationTool.h"
#include "engine/ChartTool.h"

#include <memory>

namespace plo {

class TChartAxis;
class TCursorTool;

PLO_ENUM(TCursorToolStyle, cssHorizontal, cssVertical, cssBoth, cssScope, cssScopeOnly)
PLO_ENUM(TScopeCursorStyle, scsRectangle, scsCircle, scsDiamond, scsEmpty, scsCamera)
// What "nearest" measures: by the cursor's style, the Y distance, the X distance.
PLO_ENUM(TSnapStyle, ssDefault, ssHorizontal, ssVertical)
// The part of the cursor under a point.
PLO_ENUM(TCursorClicked, ccNone, ccHorizontal, ccVertical, ccBoth)

// Sender, the cursor point in pixels (x, y), XValue, YValue, the series, the snapped point
// index (-1 for none).
using TCursorToolChangeEvent = TEvent<TCursorTool*, int, int, double, double, TChartSeries*, int>;
// Sender, the cursor rectangle (may be changed).
using TCursorToolGetAxisRect = TEvent<TCursorTool*, TRect&>;

class TCursorTool : public TPloCustomToolSeries, public IPanelOverlay {
  PLO_CLASS(TCursorTool)
public:
  explicit TCursorTool(TComponent* owner);
  ~TCursorTool() override;

  QString Description() const override;
  QString LongDescription() const override;
  void Assign(const TPersistent& source) override;

  // ---- settings (each change that shows repaints)
  TCursorToolStyle Style() const { return FStyle; }
  void SetStyle(TCursorToolStyle value);
  int ClickTolerance() const { return FClickTolerance; }
  void SetClickTolerance(int value) { FClickTolerance = CheckedInteger("ClickTolerance", value); }
  bool FollowMouse() const { return FFollowMouse; }
  void SetFollowMouse(bool value) { FFollowMouse = value; }
  // The whole chart is drawn again at each move, and the lines in the tool's own pen
  // colour instead of the inverting pen.
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool value);
  // Half lengths in pixels of the lines around the cursor point (0: across the cursor
  // rectangle); also the ticks of a scope.
  int HorizSize() const { return FHorizSize; }
  void SetHorizSize(int value);
  int VertSize() const { return FVertSize; }
  void SetVertSize(int value);
  int ScopeSize() const { return FScopeSize; }
  void SetScopeSize(int value);
  TScopeCursorStyle ScopeStyle() const { return FScopeStyle; }
  void SetScopeStyle(TScopeCursorStyle value);
  bool Snap() const { return FSnap; }
  void SetSnap(bool value) { FSnap = value; }
  TSnapStyle SnapStyle() const { return FSnapStyle; }
  void SetSnapStyle(TSnapStyle value) { FSnapStyle = value; }
  bool UseSeriesZ() const { return FUseSeriesZ; }
  void SetUseSeriesZ(bool value);
  bool UseChartRect() const { return FUseChartRect; }
  void SetUseChartRect(bool value);
  double CustomZ() const { return FCustomZ; }
  void SetCustomZ(double value) { FCustomZ = value; }
  // Resets the previous snapped index and, unless loading, snaps and repaints.
  void SetSeries(TChartSeries* value) override;

  // A text box showing the axis value at the cursor: created on first read (hidden shape,
  // no shadow, centred), held by the cursor and drawn by it (it is in no tool list).
  TAnnotationTool* AxisAnnotation();
  bool HasAxisAnnotation() const { return FAxisAnnotation != nullptr; }
  // Copies the settings of `value`; null frees the annotation.
  void SetAxisAnnotation(const TAnnotationTool* value);
  // The annotation shows the axis label of the cursor's value (else its own Text).
  bool AnnotationValue() const { return FAnnotationValue; }
  void SetAnnotationValue(bool value);

  // ---- position
  double XValue() const { return FXValue; }
  double YValue() const { return FYValue; }
  // Marks the coordinate valid; a new number resets the snapped index, moves the cursor
  // point, calls OnChange with -1 and repaints.
  void SetXValue(double value);
  void SetYValue(double value);
  // The cursor point in client pixels as the last paint or move placed it.
  TPoint CursorPoint() const { return FPoint; }

  // The rectangle the cursor lives in: the chart rectangle with UseChartRect, else its
  // axes' extents; OnGetAxisRect may change it.
  TRect GetCursorRect() const;
  // The part of the cursor within ClickTolerance pixels of (x, y).
  TCursorClicked Clicked(int x, int y) const;
  // The index of the point of Series nearest the cursor, in axis units as SnapStyle says
  // (ties go to the earlier point), and its distance; -1 (distance -1) without points.
  int NearestPoint(TCursorToolStyle style, double& difference) const;
  // With Snap and a series, moves the values onto the nearest point; its index, else -1.
  int SnapToPoint();

  // ---- the chart's calls
  void ChartStepEvent(TChartToolEvent event) override;
  void ChartMouseAction(TChartMouseEvent event, TMouseButton button, TShiftState shift, int x, int y) override;

  // ---- the overlay
  std::vector<TRect> OverlayRects() const override;
  void DrawOverlay(TCanvas& canvas) override;

  TCursorToolChangeEvent OnChange;
  TCursorToolChangeEvent OnSnapChange;
  TCursorToolGetAxisRect OnGetAxisRect;

protected:
  void ParentChartChanged() override;

private:
  // The annotation's box in client pixels; empty while it does not show.
  TRect AnnotationBox() const;
  // Pixels from values; a coordinate not valid yet starts at its axis' centre (0 with
  // FollowMouse), which is then snapped and told with OnChange.
  void CalcScreenPositions();
  void CalcValuePositions(int x, int y);
  // The cursor's depth in pixels.
  int CursorZ() const;
  // (x, y) in the plane of the cursor's depth (with UseSeriesZ in 3D).
  TPoint ToCursorPlane(int x, int y) const;
  TRect LimitedRect(const TRect& cursorRect) const;
  bool InvertingPen() const;
  // The segments the cursor draws now, in client pixels (projected at its depth in 3D),
  // and the scope's shape; what both the overlay's rectangles and its drawing use.
  struct TShape {
    std::vector<std::pair<TPoint, TPoint>> Lines;
    TRect Scope;  // empty: none
    TScopeCursorStyle ScopeStyle = scsEmpty;
  };
  TShape Shape() const;
  // The overlay moved: only its old and new rectangles are shown again.
  void ShowMoved();
  void Changed(int snapIndex);

  TCursorToolStyle FStyle = cssBoth;
  int FClickTolerance = 3;
  bool FFollowMouse = false;
  bool FFullRepaint = false;
  int FHorizSize = 0, FVertSize = 0, FScopeSize = 4;
  TScopeCursorStyle FScopeStyle = scsRectangle;
  bool FSnap = false;
  TSnapStyle FSnapStyle = ssDefault;
  bool FUseSeriesZ = false;
  bool FUseChartRect = false;
  double FCustomZ = 0;

  double FXValue = 0, FYValue = 0;
  bool FXValid = false, FYValid = false;
  bool FAxesValid = false;  // the axes were laid out at least once
  TCursorClicked FDragging = ccNone;
  int FOldSnap = -1;
  TPoint FPoint;
  std::unique_ptr<TAnnotationTool> FAxisAnnotation;
  bool FAnnotationValue = true;
};

void RegisterCursorTool();

}  // namespace plo
