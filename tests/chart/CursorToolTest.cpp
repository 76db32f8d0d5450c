// The cursor tool on a shown chart (offscreen platform): where a fresh cursor sits, the
// picture it leaves when it moves and what the window paints for a move (only the lines'
// rectangles, over the kept picture, on both canvases), the mouse cursor shapes while
// hovering, the hit test, snapping in axis units, following the mouse, and a series freed
// under it.
#include "chart/CursorTool.h"

#include "canvas/PloCanvas3D.h"
#include "engine/ChartAxis.h"
#include "chart/Chart.h"
#include "series/FastLineSeries.h"

#include "platform/Forms.h"
#include "support/EachCanvas.h"
#include "support/ShownChart.h"
#include "support/TextForm.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

namespace plo {
namespace {

// Collects the regions the window is asked to paint.
class TPaintRegions : public QObject {
public:
  // Accumulates the union of every paint region delivered while the filter is installed; it is
  // never cleared, so a test installs the filter just before the moves it wants to measure.
  QRegion Painted;
  int Paints = 0;
  // Only observes: each event is passed on to QObject::eventFilter, which returns false, so the
  // window still receives and paints it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      Painted += static_cast<QPaintEvent*>(event)->region();
      ++Paints;
    }
    return QObject::eventFilter(watched, event);
  }
};

// Builds a form with a chart on the given canvas class, a fast line from (0,0) to (100,100), both
// axes fixed at 0 to 100 and a cursor tool, then shows the form, so every test starts from a
// painted, visible chart whose values map to predictable pixels.
class CursorFixture {
public:
  explicit CursorFixture(const QString& canvasClass = QStringLiteral("TPloCanvas3D")) {
    Form = std::make_unique<TForm>(nullptr);
    Chart = test::PlaceChart(*Form, canvasClass);
    // White matters for the inverting-pen test, which asserts the kept picture is white just
    // outside the chart rectangle.
    Chart->SetColor(clWhite);
    Line = new TFastLineSeries(Form.get());
    Line->AddXY(0, 0);
    Line->AddXY(100, 100);
    Chart->AddSeries(Line);
    // Fixed minima and maxima make 50 the centre value on both axes, whatever the data.
    Chart->BottomAxis()->SetMinMax(0, 100);
    Chart->LeftAxis()->SetMinMax(0, 100);
    Cursor = new TCursorTool(Form.get());
    Chart->Tools()->Add(Cursor);
    test::ShowActive(*Form);
  }
  // The chart's native widget: simulated mouse events are sent to it and the shown picture is
  // grabbed from it.
  QWidget* Window() const { return Chart->Handle(); }
  // processEvents delivers the queued paint events so a following grab sees the finished picture.
  void Paint() {
    Chart->Repaint();
    QApplication::processEvents();
  }
  // What the window shows, the cursor overlay included.
  QImage Shown() const { return Window()->grab().toImage(); }
  // The canvas bitmap, i.e. the chart without the overlay, copied so the snapshot stays as taken;
  // the cast requires the chart's canvas to be a TPloCanvas3D.
  QImage Kept() const { return static_cast<TPloCanvas3D*>(Chart->Canvas())->Bitmap()->Image().copy(); }
  // The cursor's crossing point in window pixels.
  QPoint At() const { return QPoint(Cursor->CursorPoint().X, Cursor->CursorPoint().Y); }

  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
  TFastLineSeries* Line = nullptr;
  TCursorTool* Cursor = nullptr;
};

// ---- placing ------------------------------------------------------------------------------------

TEST(CursorTool, AFreshCursorSitsAtTheAxesCentreAndIsToldOnce) {
  CursorFixture f;
  // A cursor added to a chart already shown.
  delete f.Cursor;
  // A cursor created and added after the form is already shown, so its first placement happens on
  // a live chart.
  f.Cursor = new TCursorTool(f.Form.get());
  std::vector<int> told;
  // Records the index argument of each OnChange; with no series set the expected index is -1.
  f.Cursor->OnChange = [&](TCursorTool*, int, int, double, double, TChartSeries*, int index) { told.push_back(index); };
  f.Chart->Tools()->Add(f.Cursor);
  // Two paints: the single expected notice shows that a repaint does not tell again.
  f.Paint();
  f.Paint();
  // The centre pixel of each axis, back in values: within half a pixel of 50.
  const double halfPixel = 100.0 / f.Chart->BottomAxis()->IAxisSize / 2 + 1e-9;
  EXPECT_NEAR(f.Cursor->XValue(), 50, halfPixel);
  EXPECT_NEAR(f.Cursor->YValue(), 50, 100.0 / f.Chart->LeftAxis()->IAxisSize / 2 + 1e-9);
  EXPECT_EQ(f.Cursor->CursorPoint(), TPoint(f.Chart->BottomAxis()->ICenterPos, f.Chart->LeftAxis()->ICenterPos));
  EXPECT_EQ(told, std::vector<int>{-1});

  // Set by value: the point follows, OnChange says -1.
  told.clear();
  // Setting X moves the point to the axis pixel of 25; the repeated value fires no second
  // OnChange.
  f.Cursor->SetXValue(25);
  EXPECT_EQ(f.Cursor->CursorPoint().X, f.Chart->BottomAxis()->CalcXPosValue(25));
  f.Cursor->SetXValue(25);
  EXPECT_EQ(told, std::vector<int>{-1}) << "the same value again changes nothing";
}

// ---- the overlay ------------------------------------------------------------------------------

class CursorOnEachCanvas : public test::EachCanvas {};

TEST_P(CursorOnEachCanvas, MovingTwiceRestoresThePictureAndRepaintsOnlyTheLinesAndTheAnnotation) {
  CursorFixture f(CanvasClass());
  // Vertical only with a red pen, so line pixels differ from the kept picture's.
  f.Cursor->SetStyle(cssVertical);
  f.Cursor->Pen()->SetColor(clRed);
  // The axis value under the horizontal axis, in a box of its own colour.
  TTextShape& box = *f.Cursor->AxisAnnotation()->Shape();
  // A visible yellow box makes the annotation's pixels easy to recognise.
  box.SetVisible(true);
  box.SetColor(clYellow);
  f.Paint();
  // Installed after the first paint, so it counts only draws caused by the moves; it must stay 0.
  int fullDraws = 0;
  f.Chart->OnAfterDraw = [&](TPersistent*) { ++fullDraws; };
  const QImage kept = f.Kept();
  const QImage before = f.Shown();
  const QPoint start = f.At();
  // 40 pixels below the crossing lies on the vertical line only, away from the horizontal axis and
  // its box.
  const QPoint grab(start.x(), start.y() + 40);
  // The line is on the picture: its pixels differ from the kept picture's.
  EXPECT_NE(before.pixelColor(grab), kept.pixelColor(grab));
  // The test takes the last of OverlayRects as the annotation box.
  const auto boxRect = [&] {
    const std::vector<TRect> rects = f.Cursor->OverlayRects();
    return rects.back();
  };
  const TRect oldBox = boxRect();
  // Centred under the line, just below the axis line, holding the axis label of XValue.
  EXPECT_EQ((oldBox.Left + oldBox.Right) / 2, start.x());
  // The box starts just below the axis line: its position plus the axis pen's width.
  EXPECT_EQ(oldBox.Top, f.Chart->BottomAxis()->PosAxis + f.Chart->BottomAxis()->Axis()->Width());
  EXPECT_EQ(box.Text(), f.Chart->BottomAxis()->LabelValue(f.Cursor->XValue()));
  const QPoint inOldBox(oldBox.Left + 2, oldBox.Top + 2);
  EXPECT_EQ(before.pixelColor(inOldBox), QColor(Qt::yellow));
  EXPECT_NE(kept.pixelColor(inOldBox), QColor(Qt::yellow)) << "the box is not drawn into the kept picture";

  // Installed only around the drag, so Painted holds the move's repaints alone.
  TPaintRegions regions;
  f.Window()->installEventFilter(&regions);
  QTest::mousePress(f.Window(), Qt::LeftButton, Qt::NoModifier, grab);
  QTest::mouseMove(f.Window(), grab + QPoint(30, 0));
  QApplication::processEvents();
  EXPECT_EQ(f.At().x(), start.x() + 30);
  // Only the old and the new line and box were painted again: nothing between them.
  const TRect newBox = boxRect();
  EXPECT_EQ((newBox.Left + newBox.Right) / 2, start.x() + 30);
  EXPECT_GE(regions.Paints, 1);
  EXPECT_TRUE(regions.Painted.contains(grab));
  EXPECT_TRUE(regions.Painted.contains(grab + QPoint(30, 0)));
  for (const TRect& r : {oldBox, newBox})
    EXPECT_TRUE(regions.Painted.contains(QRect(r.Left, r.Top, r.Width(), r.Height())));
  // The point halfway between old and new line is not repainted: two strips are invalidated, not
  // one rectangle covering both.
  EXPECT_FALSE(regions.Painted.contains(grab + QPoint(15, 0)));
  // Summed rectangle areas must stay under a tenth of the chart; for a 400 by 300 chart that is
  // below 12,000 square pixels.
  int paintedArea = 0;
  for (const QRect& r : regions.Painted) paintedArea += r.width() * r.height();
  EXPECT_LT(paintedArea, f.Chart->ChartWidth() * f.Chart->ChartHeight() / 10);
  f.Window()->removeEventFilter(&regions);

  const QImage moved = f.Shown();
  // The old line's place shows the kept picture again, the new place shows the line, and the box
  // has moved with it.
  EXPECT_EQ(moved.pixelColor(grab), kept.pixelColor(grab)) << "the old place shows the picture again";
  EXPECT_NE(moved.pixelColor(grab + QPoint(30, 0)), kept.pixelColor(grab + QPoint(30, 0)));
  EXPECT_EQ(moved.pixelColor(newBox.Left + 2, newBox.Top + 2), QColor(Qt::yellow));

  // Moving back and releasing must give the first picture exactly, leave the kept bitmap untouched
  // and cause no full draw.
  QTest::mouseMove(f.Window(), grab);
  QTest::mouseRelease(f.Window(), Qt::LeftButton, Qt::NoModifier, grab);
  QApplication::processEvents();
  EXPECT_EQ(f.Shown(), before) << "back where it was, byte for byte";
  EXPECT_EQ(f.Kept(), kept) << "the kept picture is never drawn on";
  EXPECT_EQ(fullDraws, 0) << "no move drew the chart again";
}

TEST(CursorTool, AHorizontalCursorsAnnotationShowsYBesideTheVerticalAxis) {
  CursorFixture f;
  f.Cursor->SetStyle(cssHorizontal);
  f.Cursor->AxisAnnotation()->Shape()->SetVisible(true);
  f.Paint();
  f.Cursor->SetYValue(30);
  f.Paint();
  const TRect box = f.Cursor->OverlayRects().back();
  const TChartAxis& left = *f.Chart->LeftAxis();
  // For a horizontal cursor the box ends just left of the vertical axis line and is centred on the
  // cursor's Y.
  EXPECT_EQ(box.Right, left.PosAxis - left.Axis()->Width());
  EXPECT_EQ((box.Top + box.Bottom) / 2, f.Cursor->CursorPoint().Y);
  EXPECT_EQ(f.Cursor->AxisAnnotation()->Shape()->Text(), f.Chart->LeftAxis()->LabelValue(30));
  // Its own text instead of the value.
  f.Cursor->SetAnnotationValue(false);
  f.Cursor->AxisAnnotation()->SetText(QStringLiteral("here"));
  f.Paint();
  EXPECT_EQ(f.Cursor->AxisAnnotation()->Shape()->Text(), QStringLiteral("here"));
  // A hidden annotation covers nothing.
  f.Cursor->AxisAnnotation()->SetActive(false);
  EXPECT_EQ(f.Cursor->OverlayRects().size(), 1u) << "the line only";
}

TEST(CursorTool, TheAxisAnnotationIsStoredWithTheCursorAndCopiedByAssign) {
  CursorFixture f;
  // Written before AxisAnnotation is first called, the stream holds no annotation.
  EXPECT_FALSE(test::WriteText(*f.Cursor).contains("AxisAnnotation")) << "none made, none stored";
  // Its defaults: a hidden shape with centred text.
  TAnnotationTool& note = *f.Cursor->AxisAnnotation();
  EXPECT_FALSE(note.Shape()->Visible());
  EXPECT_EQ(note.TextAlignment(), taCenter);
  note.Shape()->SetVisible(true);
  note.Shape()->SetColor(clAqua);
  f.Cursor->SetAnnotationValue(false);
  const QByteArray stored = test::WriteText(*f.Cursor);

  // Read into a parentless cursor, the annotation and the AnnotationValue flag come back.
  TCursorTool read(nullptr);
  test::ReadText(read, stored);
  ASSERT_TRUE(read.HasAxisAnnotation());
  EXPECT_TRUE(read.AxisAnnotation()->Shape()->Visible());
  EXPECT_EQ(read.AxisAnnotation()->Shape()->Color(), clAqua);
  EXPECT_FALSE(read.AnnotationValue());

  TCursorTool copy(nullptr);
  // Assign gives the copy an annotation instance of its own carrying the same settings; setting
  // nullptr removes it again.
  copy.Assign(*f.Cursor);
  ASSERT_TRUE(copy.HasAxisAnnotation());
  EXPECT_NE(copy.AxisAnnotation(), &note) << "a copy of its own";
  EXPECT_EQ(copy.AxisAnnotation()->Shape()->Color(), clAqua);
  copy.SetAxisAnnotation(nullptr);
  EXPECT_FALSE(copy.HasAxisAnnotation());
}

TEST_P(CursorOnEachCanvas, TheInvertingPenShowsThePenColourOverTheBackColour) {
  CursorFixture f(CanvasClass());
  f.Cursor->SetStyle(cssVertical);
  f.Cursor->Pen()->SetColor(clRed);
  f.Paint();
  // Over the panel's colour (white) not-xor shows red itself; over anything else the
  // same raster operation, ~(pen ^ picture), pixel for pixel.
  const QPoint on = f.At() + QPoint(0, 40);
  // Pen colour as RGB; alpha is masked off below before comparing.
  const QRgb pen = qRgb(255, 0, 0);
  const QRgb under = f.Kept().pixel(on);
  // Not-xor per channel: over white, pen ^ under is 0x00FFFF and its complement 0xFF0000, pure
  // red.
  EXPECT_EQ(f.Shown().pixel(on) & 0xFFFFFF, ~(pen ^ under) & 0xFFFFFF);
  // Two pixels above the chart rectangle, in the panel's colour.
  const QPoint outside(f.At().x(), f.Chart->ChartRect().Top - 2);
  // With UseChartRect and a vertical size of the whole chart height, the line reaches above the
  // chart rectangle.
  f.Cursor->SetUseChartRect(true);
  f.Cursor->SetVertSize(f.Chart->Height());
  f.Paint();
  // Precondition for the red expectation: the kept picture is white there.
  ASSERT_EQ(f.Kept().pixelColor(outside), QColor(Qt::white));
  EXPECT_EQ(f.Shown().pixelColor(outside), QColor(Qt::red));
}

// Runs the CursorOnEachCanvas tests once per canvas class the support header lists.
PLO_INSTANTIATE_FOR_EACH_CANVAS(CursorOnEachCanvas);

TEST(CursorTool, FullRepaintDrawsTheChartAgainAtEachMoveInThePensOwnColour) {
  CursorFixture f;
  f.Cursor->SetStyle(cssVertical);
  // With FullRepaint a drag redraws the whole chart once, and the line takes the pen's blue rather
  // than an inverted colour.
  f.Cursor->SetFullRepaint(true);
  f.Cursor->Pen()->SetColor(clBlue);
  f.Paint();
  int fullDraws = 0;
  f.Chart->OnAfterDraw = [&](TPersistent*) { ++fullDraws; };
  const QPoint grab = f.At() + QPoint(0, 40);
  QTest::mousePress(f.Window(), Qt::LeftButton, Qt::NoModifier, grab);
  QTest::mouseMove(f.Window(), grab + QPoint(20, 0));
  QApplication::processEvents();
  QTest::mouseRelease(f.Window(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(20, 0));
  EXPECT_EQ(fullDraws, 1);
  EXPECT_EQ(f.Shown().pixelColor(grab + QPoint(20, 0)), QColor(Qt::blue));
}

// ---- the mouse ------------------------------------------------------------------------------------

TEST(CursorTool, HoveringNearALineShowsWhichPartAPressWouldTake) {
  // Each case sets a style, hovers at an offset from the crossing, and expects the hit-test part
  // and the chart's mouse cursor shape; 3 pixels still hits a line, 4 does not.
  struct TCase {
    const char* name;
    TCursorToolStyle style;
    QPoint offset;
    TCursorClicked part;
    TCursor shape;
  };
  const TCase cases[] = {
      {"vertical line, 2 px right", cssVertical, {2, 40}, ccVertical, crHSplit},
      {"vertical style at the crossing", cssVertical, {0, 0}, ccVertical, crHSplit},
      {"vertical style on the horizontal", cssVertical, {40, 0}, ccNone, crDefault},
      {"horizontal line, 3 px below", cssHorizontal, {40, 3}, ccHorizontal, crVSplit},
      {"both at the crossing", cssBoth, {1, -1}, ccBoth, crSizeAll},
      {"both on the vertical", cssBoth, {-3, 40}, ccVertical, crHSplit},
      {"4 px away", cssBoth, {4, 40}, ccNone, crDefault},
      {"scope only, off the point", cssScopeOnly, {40, 0}, ccNone, crDefault},
      {"scope only, at the point", cssScopeOnly, {2, 2}, ccBoth, crSizeAll},
  };
  CursorFixture f;
  f.Paint();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    f.Cursor->SetStyle(c.style);
    f.Paint();
    const QPoint p = f.At() + c.offset;
    // Clicked is the hit test alone, checked without any mouse event.
    EXPECT_EQ(f.Cursor->Clicked(p.x(), p.y()), c.part);
    // Moving away first makes the move onto p a fresh hover that sets the shape for that spot.
    QTest::mouseMove(f.Window(), QPoint(5, 5));
    QTest::mouseMove(f.Window(), p);
    EXPECT_EQ(f.Chart->Cursor(), c.shape);
  }
}

TEST(CursorTool, AShortLineIsTwiceItsSizeLongAndGrabbedOnlyThere) {
  CursorFixture f;
  f.Cursor->SetStyle(cssHorizontal);
  // HorizSize 10 reaches 10 pixels each side: a hit at 8, none at 15; pixels differ from the kept
  // picture at 9 and 10, not at 12.
  f.Cursor->SetHorizSize(10);
  f.Paint();
  const QPoint at = f.At();
  EXPECT_EQ(f.Cursor->Clicked(at.x() + 8, at.y()), ccHorizontal);
  EXPECT_EQ(f.Cursor->Clicked(at.x() + 15, at.y()), ccNone);
  const QImage shown = f.Shown(), kept = f.Kept();
  EXPECT_NE(shown.pixelColor(at + QPoint(9, 0)), kept.pixelColor(at + QPoint(9, 0)));
  EXPECT_NE(shown.pixelColor(at - QPoint(10, 0)), kept.pixelColor(at - QPoint(10, 0)));
  EXPECT_EQ(shown.pixelColor(at + QPoint(12, 0)), kept.pixelColor(at + QPoint(12, 0)));
  EXPECT_EQ(shown.pixelColor(at - QPoint(12, 0)), kept.pixelColor(at - QPoint(12, 0)));
}

TEST(CursorTool, APressOnALineKeepsTheChartFromZoomingAndDragsOnlyThatLine) {
  CursorFixture f;
  f.Paint();
  const double y = f.Cursor->YValue();
  const QPoint grab = f.At() + QPoint(0, 40);
  QTest::mousePress(f.Window(), Qt::LeftButton, Qt::NoModifier, grab);
  QTest::mouseMove(f.Window(), grab + QPoint(60, 60));
  QTest::mouseRelease(f.Window(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(60, 60));
  QApplication::processEvents();
  // A press that grabs a line is not handed on as a zoom.
  EXPECT_FALSE(f.Chart->Zoomed());
  // Dragging the vertical line changes only X, to the axis value at the release pixel.
  EXPECT_EQ(f.Cursor->YValue(), y) << "dragging the vertical line moves only X";
  EXPECT_NEAR(f.Cursor->XValue(), f.Chart->BottomAxis()->CalcPosPoint(grab.x() + 60), 1e-9);
  // Released: a move no longer drags.
  QTest::mouseMove(f.Window(), grab);
  EXPECT_NEAR(f.Cursor->XValue(), f.Chart->BottomAxis()->CalcPosPoint(grab.x() + 60), 1e-9);
}

TEST(CursorTool, FollowingTheMouseIgnoresPressesAndTellsSnapChangesOnlyWhenTheIndexChanges) {
  CursorFixture f;
  f.Line->Clear();
  // Points at X 10, 50 and 90.
  for (double x : {10.0, 50.0, 90.0}) f.Line->AddXY(x, x);
  f.Cursor->SetFollowMouse(true);
  f.Cursor->SetStyle(cssVertical);
  f.Cursor->SetSeries(f.Line);
  f.Cursor->SetSnap(true);
  f.Paint();
  std::vector<int> changes, snaps;
  f.Cursor->OnChange = [&](TCursorTool*, int, int, double, double, TChartSeries*, int i) { changes.push_back(i); };
  f.Cursor->OnSnapChange = [&](TCursorTool*, int, int, double, double, TChartSeries*, int i) { snaps.push_back(i); };
  const TChartAxis& bottom = *f.Chart->BottomAxis();
  const int y = f.Chart->LeftAxis()->ICenterPos;
  // Nearest points for 12, 14, 45, 55, 88 are 0, 0, 1, 1, 2: OnChange fires on each move,
  // OnSnapChange only when the index changes, giving 0, 1, 2.
  for (double x : {12.0, 14.0, 45.0, 55.0, 88.0}) QTest::mouseMove(f.Window(), QPoint(bottom.CalcXPosValue(x), y));
  EXPECT_EQ(changes, (std::vector<int>{0, 0, 1, 1, 2}));
  EXPECT_EQ(snaps, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(f.Cursor->XValue(), 90);
  // A press and drag while following does not start a drag of its own; the cursor follows to 12
  // and snaps to 10.
  QTest::mousePress(f.Window(), Qt::LeftButton, Qt::NoModifier, QPoint(bottom.CalcXPosValue(90), y));
  QTest::mouseMove(f.Window(), QPoint(bottom.CalcXPosValue(12), y));
  QTest::mouseRelease(f.Window(), Qt::LeftButton);
  EXPECT_EQ(f.Cursor->XValue(), 10) << "still following, no drag of its own";
}

// ---- snapping ---------------------------------------------------------------------------------------

TEST(CursorTool, SnappingMeasuresInAxisUnitsAndTiesGoToTheEarlierPoint) {
  // Each case places the cursor, expects the nearest index and its difference, then the same index
  // once snapping is on.
  struct TCase {
    const char* name;
    TCursorToolStyle style;
    TSnapStyle snap;
    double x, y;
    int index;
    double difference;
  };
  // Points (1, 10), (2, 40), (4, 20).
  const TCase cases[] = {
      {"vertical, X 3 between 2 and 4", cssVertical, ssDefault, 3, 0, 1, 1},
      {"vertical, X 3.1", cssVertical, ssDefault, 3.1, 0, 2, 0.9},
      {"horizontal, Y 16", cssHorizontal, ssDefault, 0, 16, 2, 4},
      {"both, distance in units", cssBoth, ssDefault, 2, 20, 2, std::hypot(2.0, 0.0)},
      {"both, by X only", cssBoth, ssVertical, 3.9, 40, 2, 0.1},
      {"vertical, by Y only", cssVertical, ssHorizontal, 4, 39, 1, 1},
  };
  CursorFixture f;
  f.Line->Clear();
  f.Line->AddXY(1, 10);
  f.Line->AddXY(2, 40);
  f.Line->AddXY(4, 20);
  f.Cursor->SetSeries(f.Line);
  f.Paint();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Snapping is off while the values are set, so the cursor keeps the exact values until
    // SnapToPoint is called.
    f.Cursor->SetSnap(false);
    f.Cursor->SetStyle(c.style);
    f.Cursor->SetSnapStyle(c.snap);
    f.Cursor->SetXValue(c.x);
    f.Cursor->SetYValue(c.y);
    double difference = 0;
    EXPECT_EQ(f.Cursor->NearestPoint(c.style, difference), c.index);
    EXPECT_NEAR(difference, c.difference, 1e-12);
    f.Cursor->SetSnap(true);
    EXPECT_EQ(f.Cursor->SnapToPoint(), c.index);
    const double px = (*f.Line->XValues())[c.index], py = (*f.Line->YValues())[c.index];
    // Snapping moves only the coordinate the style controls: a horizontal cursor keeps X, a
    // vertical one keeps Y.
    EXPECT_EQ(f.Cursor->XValue(), c.style == cssHorizontal ? c.x : px);
    EXPECT_EQ(f.Cursor->YValue(), c.style == cssVertical ? c.y : py);
  }
  // With no points NearestPoint gives -1 and sets the difference to -1.
  f.Line->Clear();
  double difference = 0;
  EXPECT_EQ(f.Cursor->NearestPoint(cssBoth, difference), -1);
  EXPECT_EQ(difference, -1);
}

// ---- what it holds ----------------------------------------------------------------------------------

TEST(CursorTool, AFreedSeriesIsForgottenAndTheCursorGoesOnWithTheChartsAxes) {
  CursorFixture f;
  f.Cursor->SetSeries(f.Line);
  f.Cursor->SetSnap(true);
  f.Paint();
  // Freeing the series clears the cursor's reference; snapping then finds no point, yet dragging
  // still moves by 10 pixels along the chart's axes.
  delete f.Line;
  f.Line = nullptr;
  EXPECT_EQ(f.Cursor->Series(), nullptr);
  EXPECT_EQ(f.Cursor->SnapToPoint(), -1);
  f.Paint();
  const QPoint grab = f.At() + QPoint(0, 40);
  QTest::mousePress(f.Window(), Qt::LeftButton, Qt::NoModifier, grab);
  QTest::mouseMove(f.Window(), grab + QPoint(10, 0));
  QTest::mouseRelease(f.Window(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(10, 0));
  QApplication::processEvents();
  EXPECT_EQ(f.At().x(), grab.x() + 10);
}

TEST(CursorTool, AFreedCursorLeavesTheChartsOverlays) {
  CursorFixture f;
  f.Paint();
  delete f.Cursor;
  f.Cursor = nullptr;
  f.Paint();
  const QImage shown = f.Shown();
  // No overlay remains: the shown picture equals the kept one, converted because the grab's format
  // may differ from the bitmap's.
  EXPECT_EQ(shown, f.Kept().convertToFormat(shown.format()));
}

}  // namespace
}  // namespace plo
