// The chart's walls: their defaults and copies, the walls container (the lazy right wall,
// sizes, visibility), the wall size each axis keeps clear of, which side walls stand in
// front of the series, and each wall's geometry in 2D and 3D (recording canvas) and colours
// (pixels on the plain canvas).
#include "chart/TitlesWallsHost.h"
#include "support/EachCanvas.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace plo {
namespace {

using test::TTitlesWallsHost;
using test::TWallRecorder;

const TColor LightYellow = TColor(0x80FFFF);  // red 255, green 255, blue 128

// ---- defaults and copies ---------------------------------------------------------------------

struct TWallDefaults {
  const char* Name;
  std::function<std::unique_ptr<TChartWall>()> Make;
  TColor Color;
  bool Visible;
  bool Transparent;
};

// One row per wall kind. The loop checks the fields that differ and then the extent and options
// every kind shares.
TEST(ChartWallDefaults, EachWallHasItsColourVisibilityAndExtent) {
  const TWallDefaults cases[] = {
      {"back", [] { return std::make_unique<TChartBackWall>(); }, clSilver, true, true},
      {"left", [] { return std::make_unique<TChartLeftWall>(); }, LightYellow, true, false},
      {"bottom", [] { return std::make_unique<TChartBottomWall>(); }, clWhite, true, false},
      {"right", [] { return std::make_unique<TChartRightWall>(); }, clSilver, false, false},
      {"plain wall", [] { return std::make_unique<TChartWall>(); }, clDefault, true, false},
  };
  for (const TWallDefaults& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TChartWall> wall = c.Make();
    EXPECT_EQ(wall->Color(), c.Color);
    // Default and current values match, so these are each wall's stored defaults.
    EXPECT_EQ(wall->DefaultColor(), c.Color);
    EXPECT_EQ(wall->Visible(), c.Visible);
    EXPECT_EQ(wall->DefaultVisible(), c.Visible);
    EXPECT_EQ(wall->Transparent(), c.Transparent);
    EXPECT_FALSE(wall->AutoHide());
    EXPECT_TRUE(wall->Dark3D());
    EXPECT_EQ(wall->StartPosition(), 0);
    EXPECT_EQ(wall->EndPosition(), 100);
    EXPECT_EQ(wall->Size(), 0);
    EXPECT_EQ(wall->RoundSize(), 16);
    EXPECT_EQ(wall->Transparency(), 0);
  }
  // Only the back wall's shadow is checked here, and it starts hidden.
  TChartBackWall back;
  EXPECT_FALSE(back.Shadow()->Visible());
  EXPECT_EQ(back.Shadow()->Color(), TColor(0x808080));
}

TEST(ChartWallDefaults, TheDefaultColourIsSetWithTheColourAndWithoutARepaint) {
  TTitlesWallsHost chart(nullptr);
  // The wall is given the host as its parent, so any repaint it asked for would be counted.
  TChartLeftWall wall(&chart);
  chart.Repaints = 0;
  // Setting the default also sets the current colour, yet the repaint counter stays at 0.
  wall.SetDefaultColor(clNavy);
  EXPECT_EQ(wall.Color(), clNavy);
  EXPECT_EQ(wall.DefaultColor(), clNavy);
  EXPECT_EQ(chart.Repaints, 0);
}

TEST(ChartWallDefaults, SettersRepaintOnlyOnAChange) {
  TTitlesWallsHost chart(nullptr);
  TChartWall& wall = *chart.Walls.Left();
  struct TStep {
    const char* Name;
    // Each lambda writes the left wall's default value when passed false. Dark3D is negated
    // because its default is true, and the colour default is LightYellow.
    std::function<void(bool)> Set;  // false: the current value, true: another
  };
  const TStep steps[] = {
      {"AutoHide", [&](bool other) { wall.SetAutoHide(other); }},
      {"Dark3D", [&](bool other) { wall.SetDark3D(!other); }},
      {"EndPosition", [&](bool other) { wall.SetEndPosition(other ? 90 : 100); }},
      {"StartPosition", [&](bool other) { wall.SetStartPosition(other ? 10 : 0); }},
      {"Size", [&](bool other) { wall.SetSize(other ? 3 : 0); }},
      {"Transparency", [&](bool other) { wall.SetTransparency(other ? 20 : 0); }},
      {"Color", [&](bool other) { wall.SetColor(other ? clGreen : LightYellow); }},
      {"Pen", [&](bool other) { wall.Frame()->SetWidth(other ? 2 : 1); }},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    chart.Repaints = 0;
    // Writing the unchanged value must not repaint.
    s.Set(false);
    EXPECT_EQ(chart.Repaints, 0);
    // A real change repaints exactly once, including a change made through the frame pen.
    s.Set(true);
    EXPECT_EQ(chart.Repaints, 1);
  }
}

TEST(ChartWallAssign, CopiesTheWallSettingsThenTheShape) {
  TChartLeftWall source, copy;
  source.SetAutoHide(true);
  source.SetDark3D(false);
  source.SetEndPosition(70);
  source.SetStartPosition(10);
  source.SetSize(4);
  source.SetColor(clGreen);
  source.SetTransparency(30);
  // Every wall-level setting and the colour must arrive in the copy.
  copy.Assign(source);
  EXPECT_TRUE(copy.AutoHide());
  EXPECT_FALSE(copy.Dark3D());
  EXPECT_EQ(copy.EndPosition(), 70);
  EXPECT_EQ(copy.StartPosition(), 10);
  EXPECT_EQ(copy.Size(), 4);
  EXPECT_EQ(copy.Color(), clGreen);
  EXPECT_EQ(copy.Transparency(), 30);
}

// ---- the walls container ---------------------------------------------------------------------

TEST(ChartWalls, TheRightWallIsCreatedOnFirstReadWithoutARepaint) {
  TTitlesWallsHost chart(nullptr);
  // The right wall does not exist until something reads it.
  EXPECT_FALSE(chart.Walls.HasRight());
  chart.Repaints = 0;
  TChartRightWall* right = chart.Walls.Right();
  EXPECT_TRUE(chart.Walls.HasRight());
  // A second read returns the same wall rather than making another.
  EXPECT_EQ(chart.Walls.Right(), right);
  EXPECT_FALSE(right->Visible());
  EXPECT_EQ(right->Color(), clSilver);
  // Creating the wall on a read does not count as a repaint.
  EXPECT_EQ(chart.Repaints, 0);
  // AutoRepaint is true again after the right wall has been made.
  EXPECT_TRUE(chart.AutoRepaint()) << "auto-repaint back on";
  EXPECT_EQ(right->ParentChart(), &chart);
}

TEST(ChartWalls, SizeSetsEveryWallAndVisibleIsTheChartsView3DWalls) {
  TTitlesWallsHost chart(nullptr);
  chart.Walls.SetSize(7);
  // Reading Right() in the list creates that wall if needed, so the size check covers all four
  // walls.
  for (TChartWall* w : std::initializer_list<TChartWall*>{chart.Walls.Back(), chart.Walls.Left(), chart.Walls.Bottom(),
                                                          chart.Walls.Right()})
    EXPECT_EQ(w->Size(), 7) << w->ClassName().toStdString();

  EXPECT_TRUE(chart.Walls.Visible());
  // Hide and Show write the chart's View3DWalls, and Walls.Visible reads it back.
  chart.Walls.Hide();
  EXPECT_FALSE(chart.View3DWalls());
  EXPECT_FALSE(chart.Walls.Visible());
  chart.Walls.Show();
  EXPECT_TRUE(chart.View3DWalls());
  // Switching View3DWalls on the chart directly is reflected the same way.
  chart.SetView3DWalls(false);
  EXPECT_FALSE(chart.Walls.Visible());
}

TEST(ChartWalls, AssignCopiesEachWall) {
  TTitlesWallsHost a(nullptr), b(nullptr);
  a.Walls.Back()->SetColor(clRed);
  a.Walls.Left()->SetSize(3);
  a.Walls.Bottom()->SetEndPosition(60);
  // Reading Right() on the source creates its right wall, so the copy gets one too.
  a.Walls.Right()->SetVisible(true);
  b.Walls.Assign(a.Walls);
  EXPECT_EQ(b.Walls.Back()->Color(), clRed);
  EXPECT_EQ(b.Walls.Left()->Size(), 3);
  EXPECT_EQ(b.Walls.Bottom()->EndPosition(), 60);
  ASSERT_TRUE(b.Walls.HasRight());
  EXPECT_TRUE(b.Walls.Right()->Visible());
  // Assign copies settings only: the copied walls still belong to chart b.
  EXPECT_EQ(b.Walls.Back()->ParentChart(), &b) << "the walls stay the copy's";

  // A source that never made its right wall leaves none.
  TTitlesWallsHost fresh(nullptr);
  // Assigning from a chart that never read its right wall removes b's right wall.
  b.Walls.Assign(fresh.Walls);
  EXPECT_FALSE(b.Walls.HasRight());
}

struct TAxisWallCase {
  const char* Name;
  std::function<void(TTitlesWallsHost&)> Setup;
  std::function<TChartAxis*(TTitlesWallsHost&)> Axis;
  int Expected;
};

// Each case gets a fresh chart with back 1, left 2 and bottom 3 before its setup runs. The right
// axis is matched to the right wall only when that wall exists and is visible.
TEST(ChartWalls, SizeForAxisIsTheVisibleWallAlongIt) {
  auto left = [](TTitlesWallsHost& c) { return c.LeftAxis(); };
  auto bottom = [](TTitlesWallsHost& c) { return c.BottomAxis(); };
  auto right = [](TTitlesWallsHost& c) { return c.RightAxis(); };
  auto top = [](TTitlesWallsHost& c) { return c.TopAxis(); };
  auto none = [](TTitlesWallsHost&) {};
  const TAxisWallCase cases[] = {
      {"left axis: left wall", none, left, 2},
      {"bottom axis: bottom wall", none, bottom, 3},
      {"top axis: back wall", none, top, 1},
      {"right axis: no right wall yet", none, right, 0},
      {"right axis: a hidden right wall", [](TTitlesWallsHost& c) { c.Walls.Right()->SetSize(4); }, right, 0},
      {"right axis: the right wall shown",
       [](TTitlesWallsHost& c) {
         c.Walls.Right()->SetSize(4);
         c.Walls.Right()->SetVisible(true);
       },
       right, 4},
      {"a hidden left wall", [](TTitlesWallsHost& c) { c.Walls.Left()->SetVisible(false); }, left, 0},
      {"flat chart", [](TTitlesWallsHost& c) { c.SetView3D(false); }, bottom, 0},
      {"3D walls off", [](TTitlesWallsHost& c) { c.SetView3DWalls(false); }, bottom, 0},
  };
  for (const TAxisWallCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh chart per case keeps one case's setup out of the next.
    TTitlesWallsHost chart(nullptr);
    chart.Walls.Back()->SetSize(1);
    chart.Walls.Left()->SetSize(2);
    chart.Walls.Bottom()->SetSize(3);
    c.Setup(chart);
    EXPECT_EQ(chart.Walls.SizeForAxis(*c.Axis(chart)), c.Expected);
  }
}

// ---- geometry --------------------------------------------------------------------------------

// A 400 × 300 panel without bevel or axes, chart rectangle (10, 10, 390, 290), 3D walls
// 40 pixels deep seen at an orthogonal angle of 45 degrees.
class ChartWallPaintTest : public ::testing::Test {
protected:
  void SetUp() override {
    Chart = std::make_unique<TTitlesWallsHost>(nullptr);
    Chart->SetBounds(0, 0, 400, 300);
    Chart->SetBevelOuter(bvNone);
    Chart->SetMarginUnits(muPixels);
    for (int i = 0; i < 4; ++i) Chart->SetMargin(i, 10);
    // Hidden axes leave only the panel and walls on the canvas.
    Chart->SetAxisVisible(false);
    // CustomWidth3D is set first so that the depth of 40 given next is the one used.
    Chart->CustomWidth3D = true;
    Chart->SetWidth3D(40);
    // The red panel shows wherever a wall lets the background through.
    Chart->SetColor(clRed);
  }
  // Optional: tests that compare pixels skip it and keep the chart's own canvas.
  void Record() {
    auto canvas = std::make_unique<TWallRecorder>();
    Recorder = canvas.get();
    Chart->SetCanvas(std::move(canvas));
  }
  QImage Paint() {
    // Recorder is null unless Record ran.
    if (Recorder) Recorder->Log.clear();
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
    return target.Image();
  }
  // What the walls stage drew, its groups and the entries matching `kinds` (by default the
  // 3D primitives walls are drawn with).
  QStringList Walls(const QString& kinds = QStringLiteral("RectangleWithZ|RectangleY|RectangleZ|Cube")) {
    // Markers logged just before and after the walls stage bound that stage's entries.
    const int before = Chart->PaintStages().HookBefore(PaintStage::Walls, [this] { Recorder->Log << "walls"; });
    const int after = Chart->PaintStages().HookAfter(PaintStage::Walls, [this] { Recorder->Log << "walls end"; });
    Paint();
    // Unhooking keeps later paints free of the markers.
    Chart->PaintStages().Unhook(before);
    Chart->PaintStages().Unhook(after);
    const QStringList& log = Recorder->Log;
    // Takes the entries strictly between the first "walls" and "walls end".
    const QStringList stage = log.mid(log.indexOf("walls") + 1, log.indexOf("walls end") - log.indexOf("walls") - 1);
    // The optional parenthesis lets group lines such as "Begin Back" and "End" match as well as
    // primitives such as "RectangleZ(...)".
    return stage.filter(QRegularExpression(QStringLiteral("^(Begin|End|%1)\\(?").arg(kinds)));
  }
  // The colour at the screen position of (x, y, z) in the last paint.
  QColor At(const QImage& image, int x, int y, int z) const {
    const TPoint p = Chart->Canvas()->Calculate3DPosition(x, y, z);
    return image.pixelColor(p.X, p.Y);
  }

  std::unique_ptr<TTitlesWallsHost> Chart;
  TWallRecorder* Recorder = nullptr;
};

TEST_F(ChartWallPaintTest, PlanesOfTheDefault3DWalls) {
  Record();
  // With size 0 the back wall is a plane at depth 40, the left wall a plane at x 10, and the
  // bottom wall a plane at y 290. The hidden right wall draws nothing.
  EXPECT_EQ(Walls(), QStringList({"Begin Back", "RectangleWithZ(10,10,390,290,40)", "End",  //
                                  "Begin Left", "RectangleZ(10,10,290,0,40)", "End",         //
                                  "Begin Bottom", "RectangleY(10,290,390,0,40)", "End"}));
  // Walls of size 0 take no room from the chart rectangle.
  EXPECT_EQ(Chart->ChartRect(), TRect(10, 10, 390, 290));
}

// Size 5 makes each wall a slab outside the plot: left from x 5 to 10, right from 390 to 395,
// bottom from y 290 to 295, and back from depth 40 to 45. Only the left wall, with Dark3D off, is
// drawn "plain".
TEST_F(ChartWallPaintTest, SlabsTakeTheirSizeOutwardAndTheBackWallSpansTheLeftSlab) {
  Record();
  Chart->Walls.SetSize(5);
  Chart->Walls.Right()->SetVisible(true);
  Chart->Walls.Back()->SetTransparent(false);
  Chart->Walls.Left()->SetDark3D(false);
  // Back, left and right walls reach down past the bottom slab (290 + 5).
  EXPECT_EQ(Walls(), QStringList({"Begin Back", "Cube(5,390,10,295,40,45,dark)", "End",  //
                                  "Begin Left", "Cube(5,10,10,295,0,40,plain)", "End",   //
                                  "Begin Bottom", "Cube(10,390,290,295,0,40,dark)", "End",  //
                                  "Begin Right", "Cube(390,395,10,295,0,45,dark)", "End"}));
}

TEST_F(ChartWallPaintTest, StartAndEndPositionsCutTheWalls) {
  Record();
  Chart->Walls.Left()->SetEndPosition(50);
  Chart->Walls.Left()->SetStartPosition(20);
  Chart->Walls.Bottom()->SetStartPosition(20);
  Chart->Walls.Bottom()->SetEndPosition(80);
  // Left: top 10 + 20 % of 280; bottom 290 less half of 280. Bottom: the first and last
  // fifth of the 40 pixels of depth uncovered.
  QStringList walls = Walls();
  EXPECT_TRUE(walls.contains(QStringLiteral("RectangleZ(10,66,150,0,40)"))) << walls.join(' ').toStdString();
  EXPECT_TRUE(walls.contains(QStringLiteral("RectangleY(10,290,390,8,32)"))) << walls.join(' ').toStdString();

  // The end is measured over the height with the bottom wall's thickness: half of 290.
  Chart->Walls.Bottom()->SetSize(10);
  walls = Walls();
  EXPECT_TRUE(walls.contains(QStringLiteral("RectangleZ(10,66,155,0,40)"))) << walls.join(' ').toStdString();
}

TEST_F(ChartWallPaintTest, FlatChartBackWallIsOnePixelWiderAndTallerUnlessCut) {
  Record();
  Chart->SetView3D(false);
  // Keeps only entries with a parenthesis, which drops the group lines.
  auto backOnly = [&] { return Walls(QStringLiteral("Rectangle|RoundRect")).filter(QRegularExpression("\\(")); };
  // The flat back wall reaches 391 and 291, one past the chart rectangle.
  EXPECT_EQ(backOnly(), QStringList({"Rectangle(10,10,391,291)"}));
  Chart->Walls.Back()->SetEndPosition(50);
  // Cut at half of 280, the bottom is 290 - 140 = 150, with no extra pixel.
  EXPECT_EQ(backOnly(), QStringList({"Rectangle(10,10,391,150)"}));
  Chart->Walls.Back()->SetEndPosition(100);
  Chart->Walls.Back()->SetShapeStyle(fosRoundRectangle);
  // A round rectangle uses the default RoundSize of 16 for both radii.
  EXPECT_EQ(backOnly(), QStringList({"RoundRect(10,10,391,291,16,16)"}));
}

TEST_F(ChartWallPaintTest, TheBackWallsShadowFollowsItsProjectedCornersInAFreeView) {
  Record();
  // A non-orthogonal view makes the projected corners differ from a plain offset.
  Chart->View3DOptions()->SetOrthogonal(false);
  TChartBackWall& back = *Chart->Walls.Back();
  back.SetTransparent(false);
  back.Shadow()->SetVisible(true);
  // Smooth off, so the shadow is expected as a single polygon.
  back.Shadow()->SetSmooth(false);
  back.Shadow()->SetSize(3);
  const QStringList shadows = Walls(QStringLiteral("Polygon"));
  QStringList corners;
  for (const TPoint& p : {TPoint(10, 10), TPoint(390, 10), TPoint(390, 290), TPoint(10, 290)}) {
    const TPoint q = Chart->Canvas()->Calculate3DPosition(p.X, p.Y, 40);
    // Each corner of the back plane at depth 40 is projected, then moved by the shadow size of 3
    // on both axes.
    corners << QStringLiteral("%1,%2").arg(q.X + 3).arg(q.Y + 3);
  }
  ASSERT_GE(shadows.size(), 2);
  EXPECT_EQ(shadows[0], QStringLiteral("Begin Back"));
  EXPECT_EQ(shadows[1], QStringLiteral("Polygon(%1)").arg(corners.join(u','))) << "first in the back wall's group";
}

struct TFacingCase {
  const char* Name;
  int OrthoAngle;
  bool LeftInFront, RightInFront;
  int FloorLeft;  // with a left wall of 6 that hides itself in front
};

// The left wall is 6 thick and hides itself when it stands in front.
TEST_F(ChartWallPaintTest, SideWallsInFrontFollowTheViewAndTheFloorRunsUnderAHiddenLeftWall) {
  Record();
  Chart->Walls.Left()->SetSize(6);
  Chart->Walls.Left()->SetAutoHide(true);
  const TFacingCase cases[] = {
      {"depth to the right", 45, false, true, 10},
      {"depth to the left", 135, true, false, 4},
  };
  for (const TFacingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->View3DOptions()->SetOrthoAngle(c.OrthoAngle);
    const QStringList walls = Walls();
    EXPECT_EQ(Chart->Walls.LeftWallInFront(), c.LeftInFront);
    EXPECT_EQ(Chart->Walls.RightWallInFront(), c.RightInFront);
    // Exactly one floor plane is drawn in each view.
    EXPECT_EQ(walls.filter(QStringLiteral("RectangleY")),
              QStringList{QStringLiteral("RectangleY(%1,290,390,0,40)").arg(c.FloorLeft)});
  }
}

// ---- colours ---------------------------------------------------------------------------------

TEST_F(ChartWallPaintTest, DefaultColoursByPixels) {
  const QImage image = Paint();
  // Points at half depth sample the middle of the left and bottom walls.
  EXPECT_EQ(At(image, 10, 150, 20), ColorToQColor(LightYellow)) << "left wall";
  EXPECT_EQ(At(image, 200, 290, 20), QColor(Qt::white)) << "bottom wall";
  // The back wall is see-through by default, so the red panel shows at depth 40.
  EXPECT_EQ(At(image, 200, 150, 40), QColor(Qt::red)) << "the see-through back wall shows the panel";

  Chart->Walls.Back()->SetTransparent(false);
  EXPECT_EQ(At(Paint(), 200, 150, 40), ColorToQColor(clSilver));
}

TEST_F(ChartWallPaintTest, FlatBackWallShowsThePanelUntilMadeOpaque) {
  Chart->SetView3D(false);
  // In a flat chart the transparent back wall shows the panel until it is made opaque.
  EXPECT_EQ(Paint().pixelColor(200, 150), QColor(Qt::red));
  Chart->Walls.Back()->SetTransparent(false);
  EXPECT_EQ(Paint().pixelColor(200, 150), ColorToQColor(clSilver));
  Chart->Walls.Back()->SetColor(clBlue);
  EXPECT_EQ(Paint().pixelColor(200, 150), QColor(Qt::blue));
}

TEST_F(ChartWallPaintTest, LeftWallEndingHalfWayCoversTheUpperHalf) {
  Chart->Walls.Left()->SetEndPosition(50);
  const QImage image = Paint();
  // With the end at 50, y 60 lies in the covered upper half and y 250 in the uncovered lower half.
  EXPECT_EQ(At(image, 10, 60, 20), ColorToQColor(LightYellow));
  EXPECT_EQ(At(image, 10, 250, 20), QColor(Qt::red));
}

TEST_F(ChartWallPaintTest, TransparencyBlendsAnOpaqueWallWithWhatIsBehind) {
  Chart->SetView3D(false);
  Chart->Walls.Back()->SetTransparent(false);
  Chart->Walls.Back()->SetColor(clBlue);
  Chart->Walls.Back()->SetTransparency(50);
  const QColor c = Paint().pixelColor(200, 150);
  // Half blue, half the red panel.
  EXPECT_NEAR(c.red(), 128, 2);
  EXPECT_EQ(c.green(), 0);
  EXPECT_NEAR(c.blue(), 128, 2);
}

TEST_F(ChartWallPaintTest, APictureOfFiltersOnlyFiltersTheBlendedWall) {
  Chart->SetView3D(false);
  TChartBackWall& back = *Chart->Walls.Back();
  back.SetTransparent(false);
  back.SetColor(clBlue);
  back.SetTransparency(50);
  back.Frame()->SetColor(clBlack);
  // Just inside the frame at x = 10, and in the middle.
  const QImage plain = Paint();
  // Adds a blur to the back wall's picture filters.
  back.Picture()->Filters()->Add(TBlurFilter::StaticClass());
  const QImage blurred = Paint();
  // x 11 sits beside the frame at 10, where the blur mixes in dark pixels.
  EXPECT_LT(blurred.pixelColor(11, 150).lightness(), plain.pixelColor(11, 150).lightness())
      << "the black frame bleeds inward";
  EXPECT_EQ(blurred.pixelColor(200, 150), plain.pixelColor(200, 150)) << "an even area stays";
  EXPECT_EQ(blurred.pixelColor(5, 150), QColor(Qt::red)) << "outside the wall nothing changes";

  // Without transparency nothing is blended, so nothing is filtered.
  back.SetTransparency(0);
  const QImage opaque = Paint();
  back.Picture()->Filters()->Clear();
  // The opaque paint was taken with the filter still present, so an equal image after clearing it
  // shows the filter had no effect.
  EXPECT_EQ(opaque, Paint());
}

TEST_F(ChartWallPaintTest, PicturesCoverTheBackAndSideWalls) {
  // An 8 × 8 tile filled with lime serves as the picture for all three walls.
  TBitmap lime(8, 8);
  lime.Canvas().Brush()->SetColor(clLime);
  lime.Canvas().FillRect(TRect(0, 0, 8, 8));
  Chart->Walls.Back()->Picture()->SetGraphic(&lime);
  Chart->Walls.Left()->Picture()->SetGraphic(&lime);
  Chart->Walls.Bottom()->Picture()->SetGraphic(&lime);
  const QImage image = Paint();
  // Each wall's picture is sampled at the wall's middle point.
  EXPECT_EQ(At(image, 200, 150, 40), QColor(Qt::green)) << "back";
  EXPECT_EQ(At(image, 10, 150, 20), QColor(Qt::green)) << "left";
  EXPECT_EQ(At(image, 200, 290, 20), QColor(Qt::green)) << "bottom";
}

TEST_F(ChartWallPaintTest, TheChartsBackImageInsideIsDrawnInTheBackWallPastItsFrame) {
  Chart->SetView3D(false);
  TBitmap lime(8, 8);
  lime.Canvas().Brush()->SetColor(clLime);
  lime.Canvas().FillRect(TRect(0, 0, 8, 8));
  // The chart's own back image is drawn inside the back wall, not behind the whole panel.
  Chart->BackImage()->SetGraphic(&lime);
  Chart->SetBackImageInside(true);
  Chart->Walls.Back()->Frame()->SetColor(clBlack);
  const QImage image = Paint();
  EXPECT_EQ(image.pixelColor(200, 150), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(5, 150), QColor(Qt::red)) << "not behind the whole panel";
  EXPECT_EQ(image.pixelColor(10, 150), QColor(Qt::black)) << "one pixel right of the wall's left frame";
  EXPECT_EQ(image.pixelColor(200, 10), QColor(Qt::black)) << "one pixel below its top frame";
  // Just inside the top-left frame corner the image shows.
  EXPECT_EQ(image.pixelColor(11, 11), QColor(Qt::green));
}

// The colours and the blend by pixels on the plain and the anti-aliased canvas.
class WallsOnEachCanvas : public test::EachCanvas {};

// Builds the same chart as the paint fixture, but on the canvas kind this test instance is run
// with.
TEST_P(WallsOnEachCanvas, ColoursAndTransparency) {
  TTitlesWallsHost chart(nullptr);
  chart.SetCanvasName(CanvasClass());
  chart.SetBounds(0, 0, 400, 300);
  chart.SetBevelOuter(bvNone);
  chart.SetMarginUnits(muPixels);
  for (int i = 0; i < 4; ++i) chart.SetMargin(i, 10);
  chart.SetAxisVisible(false);
  chart.CustomWidth3D = true;
  chart.SetWidth3D(40);
  chart.SetColor(clRed);
  // An opaque back wall makes its silver show at depth 40 on every canvas kind.
  chart.Walls.Back()->SetTransparent(false);
  auto paint = [&] {
    TBitmap target(400, 300);
    chart.Draw(&target.Canvas(), chart.GetRectangle());
    return target.Image();
  };
  auto at = [&](const QImage& image, int x, int y, int z) {
    const TPoint p = chart.Canvas()->Calculate3DPosition(x, y, z);
    return image.pixelColor(p.X, p.Y);
  };
  const QImage image = paint();
  EXPECT_EQ(at(image, 10, 150, 20), ColorToQColor(LightYellow)) << "left";
  EXPECT_EQ(at(image, 200, 290, 20), QColor(Qt::white)) << "bottom";
  EXPECT_EQ(at(image, 200, 150, 40), ColorToQColor(clSilver)) << "back";

  chart.SetView3D(false);
  chart.Walls.Back()->SetColor(clBlue);
  chart.Walls.Back()->SetTransparency(50);
  const QColor c = paint().pixelColor(200, 150);
  // The tolerance covers each canvas's rounding of the half-and-half blend of blue over red.
  EXPECT_NEAR(c.red(), 128, 2);
  EXPECT_EQ(c.green(), 0);
  EXPECT_NEAR(c.blue(), 128, 2);
}

// Runs each WallsOnEachCanvas test once for each canvas kind the support header supplies.
PLO_INSTANTIATE_FOR_EACH_CANVAS(WallsOnEachCanvas);

}  // namespace
}  // namespace plo
