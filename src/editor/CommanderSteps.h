#pragma once
// What the commander toolbar computes, apart from its widgets: where its controls go,
// which of them a panel enables, which step a mouse move of a drag takes, the arithmetic
// of each step and the texts of its label. TPloCommander (editor/Commander.h) applies
// them to the bound panel.
//
// Angles are degrees, positions panel client pixels, zoom and depth percent.
#include "platform/Controls.h"

#include <QString>

#include <optional>
#include <vector>

namespace plo {

// The kinds of control a commander holds, in the order of the standard set's kinds.
PLO_ENUM(TCommanderControls, tcbNormal, tcbSeparator, tcbRotate, tcbMove, tcbZoom, tcbDepth, tcbEdit,
         tcbPrintPreview, tcbCopy, tcbSave, tcbLabel, tcb3D)

// The controls a new commander creates, left to right.
const std::vector<TCommanderControls>& StandardCommanderControls();

// Normal, Rotate, Move, Zoom and Depth: the buttons of the one radio group that says what
// a drag on the chart does.
bool IsCommanderMode(TCommanderControls kind);

// ---- layout
namespace CommanderLayout {
// The first control's offset from the commander's left (top when vertical) edge.
constexpr int FirstPos = 4;
// A button's advance: its 25 pixels and a gap of 4.
constexpr int ControlStep = 29;
// A separator's advance.
constexpr int SeparatorStep = 6;
// The side of a button.
constexpr int ButtonSize = 25;
// A button's offset from the other edge (top, or left when vertical).
constexpr int ButtonOffset = 4;
// The label's top (horizontal commanders only show it).
constexpr int LabelTop = 12;
// A separator's offset from the other edge, and its thickness.
constexpr int SeparatorOffset = 2;
constexpr int SeparatorThickness = 2;
}  // namespace CommanderLayout

// The offset along the commander of each control of `kinds`, in order.
std::vector<int> CommanderPositions(const std::vector<TCommanderControls>& kinds);

// Whether a control of `kind` is enabled: every button when a panel is bound; Depth and
// Save only when that panel is an axis panel (it has a 3D depth and is saved as a chart).
// Separators and the label are always enabled.
bool CommanderControlEnabled(TCommanderControls kind, bool panelBound, bool axisPanel);

// ---- drags

// What one mouse move of a drag does.
enum class TCommanderStep { Explode, Rotate, Move, Zoom, Depth };

// The step of a move while `mode` is pressed (tcbNormal when no mode button is down), for a
// drag started with `button` and with `shift` held: the right button always moves;
// Ctrl and Shift turn Rotate, Move and Zoom into one of the others.
TCommanderStep CommanderStep(TCommanderControls mode, TMouseButton button, TShiftState shift);

namespace CommanderDrag {

// A drag across the whole panel turns the view by this many degrees.
constexpr double DegreesPerPanel = 90;
// Depth grows 200 percent along the chart's diagonal, and stops at 100.
constexpr double DepthPerDiagonal = 200;
constexpr int MaxDepthPercent = 100;
// A slice moves out 100 percent along the circle's diagonal, and stops there.
constexpr int MaxExplodePercent = 100;

// Degrees of rotation for a move from x `fromX` to `toX` on a panel `width` wide
// (0 for an empty panel).
double RotationStep(int fromX, int toX, int width);
// Degrees of elevation for a move from y `fromY` to `toY` (upwards is positive) on a
// panel `height` high.
double ElevationStep(int fromY, int toY, int height);
// An angle of full rotation brought back into 0..360 after one step (360 is kept).
double WrapFullTurn(double degrees);
// `rotation` turned by `step`: a positive step past 360 subtracts 360, a negative one
// below 0 adds 360.
double StepRotation(double rotation, double step);
// `elevation` raised by `step`: a positive step stops at 360, a negative one at 270.
double StepElevation(double elevation, double step);
// The 3D zoom after a move from y `fromY` to `toY` on a chart of the given size: upwards
// zooms in by at least 1, downwards out by at least 1, and the zoom never falls below 1.
// Each step is 10 percent of the zoom per tenth of the chart's diagonal.
double StepZoom(double zoom, int fromY, int toY, int chartWidth, int chartHeight);
// The 3D percent for a drag from `start` to `current` over a chart of the given size, or
// none while the drag is too short to give one percent.
std::optional<int> DepthPercent(TPoint start, TPoint current, int chartWidth, int chartHeight);
// How far out a slice is pulled by a drag from `start` to `current` over a circle of the
// given size, in percent of its radius.
int ExplodePercent(TPoint start, TPoint current, int circleWidth, int circleHeight);
// The angle, in whole degrees, a move from `from` to `to` sweeps seen from `centre`
// (counter-clockwise on the screen is positive, the way a pie's rotation angle turns).
int SweptAngle(TPoint centre, TPoint from, TPoint to);

}  // namespace CommanderDrag

// ---- the label

// What a drag does in `mode` (Normal, Rotate, Move, Zoom, Depth): "Drag Chart to Rotate"
// on an axis panel, "Drag Panel to Rotate" on another panel; in Normal mode the pie
// hint when a pie-like series is active, else the chart's own zoom and scroll.
QString CommanderModeText(TCommanderControls mode, bool axisPanel, bool pieActive);

// The values a drag in each mode changes.
struct TCommanderValues {
  int Rotation = 0, Elevation = 0;
  int HorizOffset = 0, VertOffset = 0;
  int Zoom = 0;
  std::optional<int> Depth3D;  // an axis panel's 3D percent
  int Slice = -1;              // the pie slice being dragged
  int Exploded = 0;            // its explode percent
};

// The label during a drag in `mode`: the rotation and elevation, the offsets, the zoom,
// the 3D percent (axis panels), or in Normal mode the dragged slice; empty otherwise.
QString CommanderValuesText(TCommanderControls mode, const TCommanderValues& values);

}  // namespace plo
