// The commander's arithmetic and texts, without widgets.
#include "editor/CommanderSteps.h"

#include <gtest/gtest.h>

#include <functional>

using namespace plo;
using namespace plo::CommanderDrag;

namespace {

// One drag-arithmetic case. Step is run only inside the loop, so every case is checked even if
// another fails.
struct TDragCase {
  const char* Name;
  std::function<double()> Step;
  double Expected;
};

}  // namespace

// Rotation turns 90 degrees per panel width and elevation 90 per panel height. Moving up counts as
// positive elevation, since y grows downwards.
TEST(CommanderSteps, DragArithmetic) {
  // A 400 × 300 chart has a diagonal of 500; a circle of 60 × 80 one of 100.
  const TDragCase cases[] = {
      {"100 px right on 400 px turns 22.5 degrees", [] { return RotationStep(50, 150, 400); }, 22.5},
      {"40 px left on 400 px turns back 9 degrees", [] { return RotationStep(150, 110, 400); }, -9},
      {"a panel without width does not turn", [] { return RotationStep(0, 100, 0); }, 0},
      {"30 px up on 300 px raises 9 degrees", [] { return ElevationStep(200, 170, 300); }, 9},
      {"30 px down on 300 px lowers 9 degrees", [] { return ElevationStep(170, 200, 300); }, -9},
      {"rotation past 360 wraps to 12.5", [] { return StepRotation(350, 22.5); }, 12.5},
      {"rotation below 0 wraps to 356", [] { return StepRotation(5, -9); }, 356},
      {"rotation inside the turn adds", [] { return StepRotation(100, 22.5); }, 122.5},
      {"elevation stops at 360 going up", [] { return StepElevation(355, 9); }, 360},
      {"elevation stops at 270 going down", [] { return StepElevation(275, -9); }, 270},
      {"elevation between the limits adds", [] { return StepElevation(300, -9); }, 291},
      {"full turn: above 360 subtracts 360", [] { return WrapFullTurn(370); }, 10},
      {"full turn: below 0 adds 360", [] { return WrapFullTurn(-5); }, 355},
      {"full turn: 360 stays", [] { return WrapFullTurn(360); }, 360},
      // 50 px up is a tenth of the diagonal: 10 % of the zoom.
      {"50 px up zooms 100 to 110", [] { return StepZoom(100, 200, 150, 400, 300); }, 110},
      {"50 px down zooms 100 to 90", [] { return StepZoom(100, 150, 200, 400, 300); }, 90},
      // 1 px is 0.2 % of 100: less than the smallest step of 1.
      {"1 px up still zooms in by 1", [] { return StepZoom(100, 200, 199, 400, 300); }, 101},
      {"1 px down still zooms out by 1", [] { return StepZoom(100, 199, 200, 400, 300); }, 99},
      {"zooming out never falls below 1", [] { return StepZoom(1.5, 199, 200, 400, 300); }, 1},
      {"a long drag down stops at 1", [] { return StepZoom(100, 0, 500, 400, 300); }, 1},
      {"no vertical travel keeps the zoom", [] { return StepZoom(100, 200, 200, 400, 300); }, 100},
      // 200 % per diagonal: 100 px of 500 is 40 %.
      {"depth of a 100 px drag is 40", [] { return *DepthPercent({0, 0}, {60, 80}, 400, 300); }, 40},
      {"depth of a long drag stops at 100", [] { return *DepthPercent({0, 0}, {900, 0}, 400, 300); }, 100},
      {"explode of a 30 px drag is 30", [] { return ExplodePercent({10, 10}, {10, 40}, 60, 80); }, 30},
      {"explode of a long drag stops at 100", [] { return ExplodePercent({10, 10}, {310, 10}, 60, 80); }, 100},
      {"a quarter turn up from the right is +90", [] { return SweptAngle({100, 100}, {200, 100}, {100, 0}); }, 90},
      {"a quarter turn down from the right is -90", [] { return SweptAngle({100, 100}, {200, 100}, {100, 200}); }, -90},
      // Up along the left side is clockwise: a small negative step, not almost a full turn.
      {"crossing the left side takes the short way", [] { return SweptAngle({100, 100}, {0, 101}, {0, 99}); }, -1},
  };
  // EXPECT_DOUBLE_EQ allows a few units of rounding in the last place. The case name is printed on
  // failure.
  for (const TDragCase& c : cases) EXPECT_DOUBLE_EQ(c.Step(), c.Expected) << c.Name;
}

TEST(CommanderSteps, TooShortADragGivesNoDepth) {
  // 1 px of a 500 px diagonal is 0.4 %, which rounds to nothing: the depth is left alone.
  EXPECT_FALSE(DepthPercent({0, 0}, {1, 0}, 400, 300).has_value());
  // A panel of size 0 gives no diagonal to measure against, so there is no depth at all, however
  // long the drag.
  EXPECT_FALSE(DepthPercent({0, 0}, {300, 0}, 0, 0).has_value());
}

TEST(CommanderSteps, ModeKeysAndButtonChooseTheStep) {
  using S = TCommanderStep;
  // A default TShiftState holds no keys.
  const TShiftState none, ctrl{ssCtrl}, shift{ssShift};
  struct TCase {
    const char* Name;
    TCommanderControls Mode;
    TMouseButton Button;
    TShiftState Shift;
    S Expected;
  } cases[] = {
      {"normal explodes a slice", tcbNormal, mbLeft, none, S::Explode},
      {"normal with the right button still explodes", tcbNormal, mbRight, none, S::Explode},
      {"rotate", tcbRotate, mbLeft, none, S::Rotate},
      {"rotate with Ctrl zooms", tcbRotate, mbLeft, ctrl, S::Zoom},
      {"rotate with Shift moves", tcbRotate, mbLeft, shift, S::Move},
      {"rotate with the right button moves", tcbRotate, mbRight, none, S::Move},
      {"move", tcbMove, mbLeft, none, S::Move},
      {"move with Ctrl zooms", tcbMove, mbLeft, ctrl, S::Zoom},
      {"move with Shift rotates", tcbMove, mbLeft, shift, S::Rotate},
      {"zoom", tcbZoom, mbLeft, none, S::Zoom},
      {"zoom with Ctrl rotates", tcbZoom, mbLeft, ctrl, S::Rotate},
      {"zoom with Shift moves", tcbZoom, mbLeft, shift, S::Move},
      {"depth", tcbDepth, mbLeft, none, S::Depth},
      {"depth ignores the keys", tcbDepth, mbLeft, ctrl, S::Depth},
      {"depth with the right button moves", tcbDepth, mbRight, none, S::Move},
  };
  // The table is checked mode by mode. Depth takes no notice of Ctrl, and the right button gives
  // Move in every mode except Normal.
  for (const TCase& c : cases) EXPECT_EQ(CommanderStep(c.Mode, c.Button, c.Shift), c.Expected) << c.Name;
}

TEST(CommanderSteps, PositionsAdvance29PerControlAnd6PerSeparator) {
  // Normal, |, Rotate, Move, Zoom, Depth, 3D, |, Edit, Print, Copy, Save, label.
  const std::vector<int> expected{4, 33, 39, 68, 97, 126, 155, 184, 190, 219, 248, 277, 306};
  EXPECT_EQ(CommanderPositions(StandardCommanderControls()), expected);
  // Two separators and a control: 4, then 4 + 6 = 10, then 10 + 6 = 16.
  EXPECT_EQ(CommanderPositions({tcbSeparator, tcbSeparator, tcbCopy}), (std::vector<int>{4, 10, 16}));
}

TEST(CommanderSteps, EnablingFollowsThePanelKind) {
  for (TCommanderControls kind : StandardCommanderControls()) {
    const bool alwaysOn = kind == tcbSeparator || kind == tcbLabel;
    // Depth and Save need an axis panel. Separators and the label are enabled even with no panel,
    // and every other kind needs some panel.
    const bool axisOnly = kind == tcbDepth || kind == tcbSave;
    // The kind is traced as an int, so a failure inside the loop shows which kind failed.
    SCOPED_TRACE(int(kind));
    EXPECT_EQ(CommanderControlEnabled(kind, false, false), alwaysOn) << "no panel";
    EXPECT_EQ(CommanderControlEnabled(kind, true, false), !axisOnly) << "a plain panel";
    EXPECT_TRUE(CommanderControlEnabled(kind, true, true)) << "an axis panel";
  }
}

TEST(CommanderSteps, LabelTexts) {
  // The values are set once and shared by every case below. Each mode's text picks only its own
  // fields.
  TCommanderValues v;
  v.Rotation = 23;
  v.Elevation = 345;
  v.HorizOffset = -12;
  v.VertOffset = 7;
  v.Zoom = 110;
  v.Depth3D = 40;
  struct TCase {
    const char* Name;
    QString Text;
    QString Expected;
  } cases[] = {
      {"rotate on a chart", CommanderModeText(tcbRotate, true, false), "Drag Chart to Rotate"},
      {"move on a panel", CommanderModeText(tcbMove, false, false), "Drag Panel to Move"},
      {"zoom", CommanderModeText(tcbZoom, true, false), "Drag Chart to Zoom"},
      {"depth", CommanderModeText(tcbDepth, true, false), "Drag Chart to resize 3D"},
      {"normal with a pie", CommanderModeText(tcbNormal, true, true), "Drag a Pie Slice to Explode it"},
      {"normal without", CommanderModeText(tcbNormal, true, false), "Drag Left button to Zoom, Right button to Scroll"},
      {"rotation values", CommanderValuesText(tcbRotate, v), QString::fromUtf8("Rotation: 23° Elevation: 345°")},
      {"offsets", CommanderValuesText(tcbMove, v), "Horiz.Offset: -12 Vert.Offset: 7"},
      {"zoom value", CommanderValuesText(tcbZoom, v), "Zoom: 110 %"},
      {"depth value", CommanderValuesText(tcbDepth, v), "3D: 40 %"},
      {"normal without a slice", CommanderValuesText(tcbNormal, v), ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Text, c.Expected) << c.Name;

  // Depth3D is optional. Without a value, the depth text is empty rather than showing a number.
  v.Depth3D.reset();
  EXPECT_EQ(CommanderValuesText(tcbDepth, v), "") << "a panel without 3D percent";
  // With a slice and its explode percent set, Normal mode shows them. Without them it shows
  // nothing, as the table's last case shows.
  v.Slice = 2;
  v.Exploded = 30;
  EXPECT_EQ(CommanderValuesText(tcbNormal, v), "Slice: 2 Exploded: 30 %");
}
