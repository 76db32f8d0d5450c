// The annotation tool: where the box goes (five automatic places and a custom position in
// pixels or percent), what the paint shows (the box, its callout, the hover frame), clicks
// and hovering through real mouse events on a shown chart, the text following the name, and
// the stored form.
#include "chart/AnnotationTool.h"

#include "canvas/PloCanvas3D.h"
#include "chart/Chart.h"
#include "support/ShownChart.h"
#include "support/TextForm.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace plo {
namespace {

// Builds a shown form with a white chart and one annotation tool whose text is "Note" and whose
// shape fill is yellow, so pixel reads can tell the box from the background. The tool is added to
// the chart's tools before the form is shown, so the first paint already includes it.
class AnnotationFixture {
public:
  AnnotationFixture() {
    Form = std::make_unique<TForm>(nullptr);
    Chart = test::PlaceChart(*Form);
    Chart->SetColor(clWhite);
    Note = new TAnnotationTool(Form.get());
    Note->SetText(QStringLiteral("Note"));
    Note->Shape()->SetColor(clYellow);
    Chart->Tools()->Add(Note);
    test::ShowActive(*Form);
  }
  QWidget* Window() const { return Chart->Handle(); }
  // Repaints, then processes events so the queued paint has run before a grab reads any pixel.
  void Paint() {
    Chart->Repaint();
    QApplication::processEvents();
  }
  // Each call grabs the widget again, so every At reads the most recent paint.
  QImage Shown() const { return Window()->grab().toImage(); }
  // The shape's bounds as the last paint placed them, so call it only after Paint.
  TRect Box() const { return Note->Shape()->ShapeBounds(); }
  QColor At(int x, int y) const { return Shown().pixelColor(x, y); }

  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
  TAnnotationTool* Note = nullptr;
};

// ---- placing ------------------------------------------------------------------------------------

TEST(AnnotationTool, TheBoxIsPlacedAtItsCornerOrAtItsCustomPosition) {
  AnnotationFixture f;
  // A fixed 100 x 20 box; bounds whose width and height count both edges (400 x 300).
  f.Note->SetWidth(100);
  f.Note->SetHeight(20);
  // The bounds are inclusive, so 0..399 and 0..299 measure 400 x 300, and the expected numbers use
  // those sizes. The shifted bounds move the corner to (10, 20) with the same size.
  const TRect bounds(0, 0, 399, 299);
  const TRect shifted(10, 20, 409, 319);
  struct TCase {
    const char* name;
    std::function<void(TAnnotationTool&)> set;
    TRect in;
    TPoint expected;
  };
  // Automatic places sit 10 pixels in from the edges. For right bottom of the shifted bounds: 10 +
  // 400 - 100 - 10 = 300 and 20 + 300 - 20 - 10 = 290. Custom positions count from the bounds'
  // corner, so pixels 30, 40 give 40, 60, and percent 25, 50 give 10 + 100 = 110 and 20 + 150 =
  // 170.
  const TCase cases[] = {
      {"left top: 10 in", [](TAnnotationTool& a) { a.SetPosition(ppLeftTop); }, bounds, TPoint(10, 10)},
      // 300 - 20 - 10
      {"left bottom", [](TAnnotationTool& a) { a.SetPosition(ppLeftBottom); }, bounds, TPoint(10, 270)},
      // 400 - 100 - 10
      {"right top", [](TAnnotationTool& a) { a.SetPosition(ppRightTop); }, bounds, TPoint(290, 10)},
      {"right bottom", [](TAnnotationTool& a) { a.SetPosition(ppRightBottom); }, bounds, TPoint(290, 270)},
      // (0 + 399 - 100) / 2 = 149 (truncated), (0 + 299 - 20) / 2 = 139
      {"centre, halves truncated", [](TAnnotationTool& a) { a.SetPosition(ppCenter); }, bounds, TPoint(149, 139)},
      {"right bottom of shifted bounds", [](TAnnotationTool& a) { a.SetPosition(ppRightBottom); }, shifted,
       TPoint(300, 290)},
      {"custom pixels from the bounds' corner",
       [](TAnnotationTool& a) {
         a.SetPositionUnits(muPixels);
         a.SetLeft(30);
         a.SetTop(40);
       },
       shifted, TPoint(40, 60)},
      // 25 % of 400 and 50 % of 300, from the corner
      {"custom percent",
       [](TAnnotationTool& a) {
         a.SetPositionUnits(muPercent);
         a.SetLeft(25);
         a.SetTop(50);
       },
       shifted, TPoint(110, 170)},
      // 33 % of 400 = 132, 33 % of 300 = 99
      {"custom percent, rounded",
       [](TAnnotationTool& a) {
         a.SetPositionUnits(muPercent);
         a.SetLeft(33);
         a.SetTop(33);
       },
       bounds, TPoint(132, 99)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*f.Note);
    // PlaceIn returns the whole rectangle, so each case checks both its corner and the fixed 100 x
    // 20 size.
    const TRect r = f.Note->PlaceIn(*f.Chart->Canvas(), c.in);
    EXPECT_EQ(r, TRect(c.expected.X, c.expected.Y, c.expected.X + 100, c.expected.Y + 20));
    // An automatic position clears the custom flag, so the next case starts from automatic
    // placement and custom offsets do not carry over.
    f.Note->SetPosition(ppLeftTop);  // back to automatic placement
    EXPECT_FALSE(f.Note->Shape()->CustomPosition());
  }
}

TEST(AnnotationTool, AnAutomaticBoxIsSizedAroundItsText) {
  AnnotationFixture f;
  // "Note" is placed first; the two-line, longer text must then come out both wider and taller.
  const TRect small = f.Note->PlaceIn(*f.Chart->Canvas(), f.Chart->ChartBounds());
  f.Note->SetText(QStringLiteral("A much longer note\nover two lines"));
  const TRect large = f.Note->PlaceIn(*f.Chart->Canvas(), f.Chart->ChartBounds());
  EXPECT_GT(large.Width(), small.Width());
  EXPECT_GT(large.Height(), small.Height());
  // Setting a size fixes it.
  f.Note->SetWidth(50);
  // Setting a width turns AutoSize off, so PlaceIn then keeps the 50 whatever the text is.
  EXPECT_FALSE(f.Note->AutoSize());
  EXPECT_EQ(f.Note->PlaceIn(*f.Chart->Canvas(), f.Chart->ChartBounds()).Width(), 50);
}

// ---- drawing ------------------------------------------------------------------------------------

TEST(AnnotationTool, ThePaintShowsTheBoxWhereItIsPlacedAndNothingWhenInactive) {
  AnnotationFixture f;
  f.Note->SetPosition(ppRightBottom);
  f.Paint();
  const TRect box = f.Box();
  const TRect b = f.Chart->ChartBounds();
  // The right and bottom edges are 10 in from the chart bounds, whose width and height count both
  // edges.
  EXPECT_EQ(box.Right, b.Left + (b.Right - b.Left + 1) - 10);
  EXPECT_EQ(box.Bottom, b.Top + (b.Bottom - b.Top + 1) - 10);
  const int cx = (box.Left + box.Right) / 2;
  // Inside the frame, off the text: the fill.
  EXPECT_EQ(f.At(box.Left + 2, box.Top + 2), QColor(Qt::yellow));
  // Three pixels above the box's middle must not be yellow, so the fill stays inside the box.
  EXPECT_NE(f.At(cx, box.Top - 3), QColor(Qt::yellow));
  // An inactive tool hides its shape, and the pixel that was yellow shows something else at the
  // next paint.
  f.Note->SetActive(false);
  f.Paint();
  EXPECT_FALSE(f.Note->Shape()->Visible());
  EXPECT_NE(f.At(box.Left + 2, box.Top + 2), QColor(Qt::yellow));
}

TEST(AnnotationTool, TheCalloutLeavesTheSideFacingItsTargetAndStopsItsDistanceShort) {
  AnnotationFixture f;
  f.Note->SetPosition(ppLeftTop);
  TAnnotationCallout& callout = *f.Note->Callout();
  // A visible blue arrow, so its pixels can be found against the white chart and the yellow box.
  callout.Arrow()->SetVisible(true);
  callout.Arrow()->SetColor(clBlue);
  f.Paint();
  const TRect box = f.Box();
  // A target straight below the box's middle: a vertical arrow from the bottom edge.
  const int x = (box.Left + box.Right) / 2;
  // A target at the box's middle, 60 below its bottom: the arrow leaves the bottom edge and runs
  // straight down.
  callout.SetXPosition(x);
  callout.SetYPosition(box.Bottom + 60);
  f.Paint();
  // The pixels 30 and 58 below the box are blue, so with no distance set the arrow reaches almost
  // to the target.
  EXPECT_EQ(f.At(x, box.Bottom + 30), QColor(Qt::blue));
  EXPECT_EQ(f.At(x, box.Bottom + 58), QColor(Qt::blue));
  // 20 pixels short of the target.
  callout.SetDistance(20);
  // With a distance of 20 the arrow stops near 40 below the box, so 30 is still blue and 50 is
  // not.
  f.Paint();
  EXPECT_EQ(f.At(x, box.Bottom + 30), QColor(Qt::blue));
  EXPECT_NE(f.At(x, box.Bottom + 50), QColor(Qt::blue));
}

// ---- the mouse ----------------------------------------------------------------------------------

TEST(AnnotationTool, APressOnTheBoxEdgesIncludedIsAClickAndOutsideItIsNot) {
  AnnotationFixture f;
  f.Note->SetPosition(ppCenter);
  f.Paint();
  const TRect box = f.Box();
  std::vector<QPoint> clicks;
  // Records the coordinates the tool reports, which are then compared with the pressed point.
  f.Note->OnClick = [&](TAnnotationTool*, TMouseButton, TShiftState, int x, int y) { clicks.emplace_back(x, y); };
  struct TCase {
    const char* name;
    QPoint at;
    bool click;
  };
  const TCase cases[] = {
      {"inside", QPoint(box.Left + 3, box.Top + 3), true},
      {"on the left edge", QPoint(box.Left, box.Top + 3), true},
      {"on the right edge (included)", QPoint(box.Right, box.Bottom), true},
      {"one pixel right of it", QPoint(box.Right + 1, box.Top + 3), false},
      {"one pixel above it", QPoint(box.Left + 3, box.Top - 1), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    clicks.clear();
    // The Clicked hit test and a real mouse click must agree. The right and bottom edges count as
    // inside, and one pixel beyond them does not.
    EXPECT_EQ(f.Note->Clicked(c.at.x(), c.at.y()), c.click);
    QTest::mouseClick(f.Window(), Qt::LeftButton, Qt::NoModifier, c.at);
    QApplication::processEvents();
    EXPECT_EQ(clicks, c.click ? std::vector<QPoint>{c.at} : std::vector<QPoint>{});
  }
  // A double click is a click and then a click that is also a double click.
  int doubles = 0;
  // Checks that the shift state of each double click carries ssDouble.
  f.Note->OnDblClick = [&](TAnnotationTool*, TMouseButton, TShiftState shift, int, int) {
    EXPECT_TRUE(shift.Contains(ssDouble));
    ++doubles;
  };
  clicks.clear();
  const QPoint inside(box.Left + 3, box.Top + 3);
  // A double click sends a click first, so both handlers fire: one double click and at least one
  // click.
  QTest::mouseDClick(f.Window(), Qt::LeftButton, Qt::NoModifier, inside);
  QApplication::processEvents();
  EXPECT_EQ(doubles, 1);
  EXPECT_FALSE(clicks.empty());
  // A double click off the box must not reach OnDblClick.
  QTest::mouseDClick(f.Window(), Qt::LeftButton, Qt::NoModifier, QPoint(box.Right + 5, box.Top + 3));
  QApplication::processEvents();
  EXPECT_EQ(doubles, 1) << "not off the box";
}

TEST(AnnotationTool, HoveringFramesTheBoxInTheHoverPenAndTakesTheShapesCursor) {
  AnnotationFixture f;
  f.Note->SetPosition(ppCenter);
  // A black frame and a red hover pen, so the left edge shows which of the two is drawn.
  f.Note->Shape()->Frame()->SetColor(clBlack);
  f.Note->Selected()->Hover()->Pen()->SetColor(clRed);
  f.Note->SetCursor(crHandPoint);
  f.Paint();
  const TRect box = f.Box();
  const QPoint over(box.Left + 3, box.Top + 3), away(box.Left - 20, box.Top - 20);
  // The middle of the left edge, a point on the frame away from the text.
  const int frameY = (box.Top + box.Bottom) / 2;
  EXPECT_EQ(f.At(box.Left, frameY), QColor(Qt::black));

  // Moving over the box makes it hover index 0 and gives the chart the tool's cursor.
  QTest::mouseMove(f.Window(), over);
  QApplication::processEvents();
  EXPECT_EQ(f.Note->Selected()->HoverIndex(), 0);
  EXPECT_EQ(f.Chart->Cursor(), crHandPoint);
  f.Paint();
  EXPECT_EQ(f.At(box.Left, frameY), QColor(Qt::red)) << "the hover pen frames the box";

  QTest::mouseMove(f.Window(), away);
  QApplication::processEvents();
  // Moving off the box resets the hover index to -1, and the next paint draws the black frame
  // again.
  EXPECT_EQ(f.Note->Selected()->HoverIndex(), -1);
  f.Paint();
  EXPECT_EQ(f.At(box.Left, frameY), QColor(Qt::black)) << "its own frame is back";

  // Leaving the chart from over the box forgets the hover.
  QTest::mouseMove(f.Window(), over);
  QApplication::processEvents();
  ASSERT_EQ(f.Note->Selected()->HoverIndex(), 0);
  // Calling MouseLeave directly, with no move away first, must clear the hover as well.
  f.Chart->MouseLeave();
  EXPECT_EQ(f.Note->Selected()->HoverIndex(), -1);
}

// ---- text and stored form -----------------------------------------------------------------------

TEST(AnnotationTool, TheTextFollowsTheNameExceptWhileLoading) {
  AnnotationFixture f;
  // With no text set by hand, naming the tool sets its text to the name.
  f.Note->SetName(QStringLiteral("Remark"));
  EXPECT_EQ(f.Note->Text(), QStringLiteral("Remark"));
  f.Note->SetText(QStringLiteral("Kept"));
  // The explicit text is written into the text form.
  const QByteArray stored = test::WriteText(*f.Note);
  EXPECT_TRUE(stored.contains("Text = 'Kept'")) << stored.toStdString();

  TAnnotationTool copy(nullptr);
  // Reading from the stream sets the name before the text has been read, yet the text stays "Kept"
  // and is not replaced by the name.
  test::ReadText(copy, stored);
  EXPECT_EQ(copy.Name(), QStringLiteral("Remark"));
  EXPECT_EQ(copy.Text(), QStringLiteral("Kept")) << "a name read from a stream leaves the text";
}

TEST(AnnotationTool, ItsSettingsSurviveTheStream) {
  AnnotationFixture f;
  f.Note->SetText(QStringLiteral("Peak"));
  f.Note->SetPosition(ppRightBottom);
  f.Note->SetWidth(120);
  f.Note->SetHeight(30);
  f.Note->SetTextAlignment(taCenter);
  f.Note->Callout()->SetVisible(true);
  f.Note->Callout()->SetXPosition(17);
  f.Note->Shape()->SetColor(clAqua);
  const QByteArray stored = test::WriteText(*f.Note);

  TAnnotationTool copy(nullptr);
  test::ReadText(copy, stored);
  EXPECT_EQ(copy.Text(), QStringLiteral("Peak"));
  EXPECT_EQ(copy.Position(), ppRightBottom);
  // An explicit width and height survive as AutoSize off in the copy.
  EXPECT_FALSE(copy.AutoSize());
  EXPECT_EQ(copy.Width(), 120);
  EXPECT_EQ(copy.Height(), 30);
  EXPECT_EQ(copy.TextAlignment(), taCenter);
  EXPECT_TRUE(copy.Callout()->Visible());
  EXPECT_EQ(copy.Callout()->XPosition(), 17);
  EXPECT_EQ(copy.Shape()->Color(), clAqua);
}

}  // namespace
}  // namespace plo
