/*
 * Implements the commander's computations that need no widgets: the standard control list, control
 * offsets and enabling, the choice of step for a drag, the arithmetic of rotation, elevation,
 * zoom, depth, explode and swept angle, and the label texts. Each function reads only its
 * arguments, apart from the constant standard list, which is built once. TPloCommander applies the
 * results to the bound panel. A size of zero or less gives a neutral result instead of a division
 * by zero: no change, 0 or none.
 */
#include "editor/CommanderSteps.h"

#include "editor/EditorConst.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plo {

// The list is built on the first call and returned by reference, so every caller shares it. The
// two separators set Normal apart from the view buttons, and the view buttons from the command
// buttons.
const std::vector<TCommanderControls>& StandardCommanderControls() {
  static const std::vector<TCommanderControls> controls{tcbNormal, tcbSeparator,    tcbRotate, tcbMove, tcbZoom,
                                                        tcbDepth,  tcb3D,           tcbSeparator, tcbEdit,
                                                        tcbPrintPreview, tcbCopy,   tcbSave,   tcbLabel};
  return controls;
}

bool IsCommanderMode(TCommanderControls kind) {
  return kind == tcbNormal || kind == tcbRotate || kind == tcbMove || kind == tcbZoom || kind == tcbDepth;
}

// Each control gets the running offset, and the offset then advances by its kind's step. Example:
// Normal, Separator, Rotate gives 4, 33 (4 + 29) and 39 (33 + 6).
std::vector<int> CommanderPositions(const std::vector<TCommanderControls>& kinds) {
  std::vector<int> positions;
  positions.reserve(kinds.size());
  int pos = CommanderLayout::FirstPos;
  for (TCommanderControls kind : kinds) {
    positions.push_back(pos);
    pos += kind == tcbSeparator ? CommanderLayout::SeparatorStep : CommanderLayout::ControlStep;
  }
  return positions;
}

// The default case covers every other button: the mode buttons, 3D, Edit, Print and Copy.
bool CommanderControlEnabled(TCommanderControls kind, bool panelBound, bool axisPanel) {
  switch (kind) {
    case tcbSeparator:
    case tcbLabel: return true;
    case tcbDepth:
    case tcbSave: return panelBound && axisPanel;
    default: return panelBound;
  }
}

// Normal and any kind that is not a mode both give Explode. The right button is checked before the
// keys, and Ctrl wins over Shift when both are held. Example: Zoom with Ctrl rotates, and Rotate
// with Shift moves. Only Depth reaches the default case, so it ignores both keys.
TCommanderStep CommanderStep(TCommanderControls mode, TMouseButton button, TShiftState shift) {
  if (!IsCommanderMode(mode) || mode == tcbNormal) return TCommanderStep::Explode;
  if (button == mbRight) return TCommanderStep::Move;
  const bool ctrl = shift.Contains(ssCtrl), shifted = shift.Contains(ssShift);
  switch (mode) {
    case tcbRotate: return ctrl ? TCommanderStep::Zoom : shifted ? TCommanderStep::Move : TCommanderStep::Rotate;
    case tcbMove: return ctrl ? TCommanderStep::Zoom : shifted ? TCommanderStep::Rotate : TCommanderStep::Move;
    case tcbZoom: return ctrl ? TCommanderStep::Rotate : shifted ? TCommanderStep::Move : TCommanderStep::Zoom;
    default: return TCommanderStep::Depth;
  }
}

namespace CommanderDrag {

namespace {

double Diagonal(int width, int height) { return std::hypot(double(width), double(height)); }

double Distance(TPoint a, TPoint b) { return std::hypot(double(b.X - a.X), double(b.Y - a.Y)); }

}  // namespace

// Example: a 100-pixel move on a panel 400 wide gives 100 * 90 / 400 = 22.5 degrees.
double RotationStep(int fromX, int toX, int width) {
  return width > 0 ? (toX - fromX) * DegreesPerPanel / width : 0.0;
}

// fromY - toY makes an upward move positive. Example: from 300 to 200 on a panel 400 high gives
// 22.5.
double ElevationStep(int fromY, int toY, int height) {
  return height > 0 ? (fromY - toY) * DegreesPerPanel / height : 0.0;
}

// This only undoes one step's overflow. Example: 365 gives 5 and -10 gives 350, but 725 only comes
// back to 365.
double WrapFullTurn(double degrees) {
  if (degrees > 360) return degrees - 360;
  if (degrees < 0) return degrees + 360;
  return degrees;
}

// The angle wraps only in the direction of the step. Example: 350 + 20 gives 10, and 10 - 20 gives
// 350.
double StepRotation(double rotation, double step) {
  const double turned = rotation + step;
  if (step > 0 && turned > 360) return turned - 360;
  if (step < 0 && turned < 0) return turned + 360;
  return turned;
}

// Only the bound the step moves toward is applied. Example: 350 + 20 gives 360 and 280 - 20 gives
// 270, while 200 + 10 gives 210.
double StepElevation(double elevation, double step) {
  if (step > 0) return std::min(elevation + step, 360.0);
  if (step < 0) return std::max(elevation + step, 270.0);
  return elevation;
}

// Example: a 300 × 400 chart (diagonal 500), zoom 100 and a 50-pixel upward move give tenths = 1
// and step = 10, so the zoom becomes 110. A tiny move still changes the zoom by at least 1.
double StepZoom(double zoom, int fromY, int toY, int chartWidth, int chartHeight) {
  const double diagonal = Diagonal(chartWidth, chartHeight);
  if (diagonal <= 0) return zoom;
  const double tenths = (fromY - toY) * 10 / diagonal;
  const double step = tenths * 10 * zoom / 100;
  if (tenths > 0) return zoom + std::max(step, 1.0);
  if (tenths < 0) return std::max(zoom + std::min(step, -1.0), 1.0);
  return zoom;
}

// Only the distance counts, not its direction. Example: with a diagonal of 500, a 100-pixel drag
// gives 40 percent. A 1-pixel drag rounds to 0 and gives none, and any drag from 250 pixels on
// gives the cap of 100.
std::optional<int> DepthPercent(TPoint start, TPoint current, int chartWidth, int chartHeight) {
  const double diagonal = Diagonal(chartWidth, chartHeight);
  if (diagonal <= 0) return std::nullopt;
  const int64_t percent = Round(DepthPerDiagonal * Distance(start, current) / diagonal);
  if (percent <= 0) return std::nullopt;
  return int(std::min<int64_t>(percent, MaxDepthPercent));
}

// This is the depth measure at 100 percent per diagonal. Example: a 50-pixel drag over a 60 × 80
// circle (diagonal 100) gives 50.
int ExplodePercent(TPoint start, TPoint current, int circleWidth, int circleHeight) {
  const double diagonal = Diagonal(circleWidth, circleHeight);
  if (diagonal <= 0) return 0;
  return int(std::min<int64_t>(Round(100 * Distance(start, current) / diagonal), MaxExplodePercent));
}

// Example: with the centre at (0,0), a move from (10,0) to (0,-10), which is straight above on
// screen, sweeps from 0 to 90 degrees and gives +90.
int SweptAngle(TPoint centre, TPoint from, TPoint to) {
  // Screen y grows downwards: negated, counter-clockwise on the screen is a positive angle.
  const auto angle = [&](TPoint p) { return std::atan2(double(centre.Y - p.Y), double(p.X - centre.X)); };
  double swept = angle(to) - angle(from);
  // The shorter way round: crossing the negative x axis is a small step, not a full turn.
  if (swept > std::numbers::pi) swept -= 2 * std::numbers::pi;
  if (swept < -std::numbers::pi) swept += 2 * std::numbers::pi;
  return int(Round(swept * 180 / std::numbers::pi));
}

}  // namespace CommanderDrag

// axisPanel picks the word put into the drag messages, and pieActive matters only in Normal mode.
// Kinds that are not modes give an empty string.
QString CommanderModeText(TCommanderControls mode, bool axisPanel, bool pieActive) {
  using namespace EditorConst;
  const QString target = axisPanel ? PloMsgChart : PloMsgPanel;
  switch (mode) {
    case tcbNormal: return pieActive ? PloMsgNormalPie : PloMsgNormalChart;
    case tcbRotate: return Format(PloMsgDragToRotate, {target});
    case tcbMove: return Format(PloMsgDragToMove, {target});
    case tcbZoom: return Format(PloMsgDragToZoom, {target});
    case tcbDepth: return Format(PloMsgDragToDepth, {target});
    default: return QString();
  }
}

// Depth gives text only when a 3D percent is present, and Normal only while a slice is dragged
// (Slice not negative).
QString CommanderValuesText(TCommanderControls mode, const TCommanderValues& values) {
  using namespace EditorConst;
  switch (mode) {
    case tcbRotate: return Format(PloMsgRotationValues, {values.Rotation, values.Elevation});
    case tcbMove: return Format(PloMsgOffsetValues, {values.HorizOffset, values.VertOffset});
    case tcbZoom: return Format(PloMsgZoomValue, {values.Zoom});
    case tcbDepth: return values.Depth3D ? Format(PloMsgDepthValue, {*values.Depth3D}) : QString();
    case tcbNormal:
      return values.Slice >= 0 ? Format(PloMsgSliceValues, {values.Slice, values.Exploded}) : QString();
    default: return QString();
  }
}

}  // namespace plo
