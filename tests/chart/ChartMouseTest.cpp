// The chart under the mouse, driven by Qt's own mouse and wheel events on a shown form
// (offscreen platform): what a click hits and which events it reaches, the zoom rubber
// band, panning, the wheel, undoing zooms and the tools' turn. Positions come from the
// chart's own geometry after a paint (bar bounds, axis pixels), never typed in.
#include "chart/Chart.h"
#include "engine/TestChart.h"
#include "series/BarSeries.h"

#include "platform/Forms.h"
#include "support/ShownChart.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>

namespace plo {
namespace {

// A series whose points have pointers: a point's pointer is the 9-pixel square its
// TRectSeries box sits in.
class TPointerSeries : public test::TRectSeries {
public:
  using TRectSeries::TRectSeries;
  // Scans the points from index 0 and returns the first whose Box, widened by 2 pixels on every
  // side, holds (x, y), so of two points in one place index 0 wins. Left and top edges count and
  // right and bottom edges don't. Returns -1 when no box is near.
  int ClickedPointer(int x, int y) override {
    for (int i = 0; i < Count(); ++i) {
      const TRect b = Box(i);
      if (x >= b.Left - 2 && x < b.Right + 2 && y >= b.Top - 2 && y < b.Bottom + 2) return i;
    }
    return -1;
  }
};

// A series that converts pixels to values its own way: a tenth of the pixel.
class TOwnScaleSeries : public test::TRectSeries {
public:
  using TRectSeries::TRectSeries;
  // Ignores the axes. For example, pixel 60 gives 6.0 and pixel 200 gives 20.0.
  double XScreenToValue(int x) const override { return x / 10.0; }
  // Negated, so a lower pixel gives a smaller value: pixel 150 gives -15.0 and pixel 50 gives
  // -5.0, keeping a band's bottom as the lower end of its range.
  double YScreenToValue(int y) const override { return -y / 10.0; }
};

// A tool that logs the chart's calls and may cancel the mouse.
class TLoggingTool : public TPloCustomTool {
public:
  using TPloCustomTool::TPloCustomTool;
  // Every hook writes through this pointer, so it must be set before the tool is added to a chart
  // that gets events.
  QStringList* Log = nullptr;
  // When set, the tool raises the chart's cancel flag on a press. The tests expect later tools and
  // the chart's click events to miss that press, while the release still reaches every tool.
  bool CancelOnDown = false;
  // Logs "<name> <event>", for example "first cmeDown". The button, shift state and position are
  // not logged.
  void ChartMouseAction(TChartMouseEvent event, TMouseButton, TShiftState, int, int) override {
    *Log << Name() + QLatin1Char(' ') + EnumInfo(event).Name(event);
    if (event == cmeDown && CancelOnDown) ParentChart()->SetCancelMouse(true);
  }
  // Logs the event and its delta, for example "second cweWheel 120".
  void ChartWheelAction(TChartWheelEvent event, int delta, int, int) override {
    *Log << Name() + QLatin1Char(' ') + EnumInfo(event).Name(event) + QLatin1Char(' ') + QString::number(delta);
  }
  // Logs the key as a number. The tests expect 65 on key down and 97 on key press for the A key.
  void ChartKeyAction(TChartKeyEvent event, uint16_t& key, TShiftState) override {
    *Log << Name() + QLatin1Char(' ') + EnumInfo(event).Name(event) + QLatin1Char(' ') + QString::number(key);
  }
  // Makes the tool refuse drag-overs, so the tool after it logs "refused" and Qt sees the enter
  // event refused.
  bool RefuseDrop = false;
  // Logs whether accept was set as it arrived, before this tool changes it, so the log shows what
  // each tool received from the one before.
  void ChartDragAction(TChartDragEvent event, TPersistent* source, bool& accept, int x, int y) override {
    *Log << QStringLiteral("%1 %2 %3 %4 %5,%6")
                .arg(Name(), EnumInfo(event).Name(event), source ? QStringLiteral("source") : QStringLiteral("none"),
                     accept ? QStringLiteral("accepted") : QStringLiteral("refused"))
                .arg(x)
                .arg(y);
    if (event == cdeOver && RefuseDrop) accept = false;
  }
};

// A pair of axis ends that the tests snapshot and compare.
struct TRange {
  double Minimum, Maximum;
};

// Reads the IMinimum and IMaximum fields rather than Minimum() and Maximum(). The tests read it
// after a Paint, including on automatic axes, to compare ranges before and after.
TRange RangeOf(const TChartAxis& axis) { return {axis.IMinimum, axis.IMaximum}; }

// Each test gets a fresh shown form with one chart placed on it. Series and tools are owned by
// Form, so destroying the form frees them all.
class ChartMouseTest : public ::testing::Test {
protected:
  // Clears exception messages first, so TearDown reports only what this test raised.
  void SetUp() override {
    Application->ClearExceptionMessages();
    Form = std::make_unique<TForm>(nullptr);
    Chart = test::PlaceChart(*Form);
    test::ShowActive(*Form);
  }
  // Destroys the form before checking, so exceptions raised while freeing the chart, series or
  // tools are counted too.
  void TearDown() override {
    Form.reset();
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty()) << Application->ExceptionMessages().join('\n').toStdString();
    Application->ClearExceptionMessages();
  }

  // Takes the series type as a parameter, defaulting to vertical bars. Returns it typed, so tests
  // can use derived members such as Draws or HitTests.
  template <class S = TBarSeries>
  S* AddBars(const std::vector<double>& values) {
    // The form owns the series, so the fixture frees it even if the chart does not.
    auto* s = new S(Form.get());
    for (double v : values) s->Add(v);
    // Bar marks are hidden so that hit tests on a bar land on the bar. AMarkWinsOverItsBar shows
    // that a shown mark takes the click instead.
    if (auto* bars = dynamic_cast<TCustomBarSeries*>(s)) bars->Marks()->SetVisible(false);
    Chart->AddSeries(s);
    return s;
  }
  // Paints now, so that the geometry below is this layout's.
  void Paint() {
    // Repaint and then an event-loop pass, so bar bounds, axis pixels and the plot rectangle
    // reflect the current layout before positions are taken from them.
    Chart->Repaint();
    QApplication::processEvents();
  }
  // Every synthetic mouse and wheel event goes to the chart's native window, so positions are
  // client pixels of the chart.
  QWidget* Window() const { return Chart->Handle(); }
  // Integer midpoint. For example, Left 10 and Right 21 give x 15.
  static QPoint Centre(const TRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }
  QPoint ChartRectCentre() const { return Centre(Chart->ChartRect()); }

  // Sends the press through QTest, so the event goes through Qt's own dispatch to the chart's
  // window.
  void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mousePress(Window(), button, keys, p);
  }
  void Move(QPoint p) { QTest::mouseMove(Window(), p); }
  void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(Window(), button, Qt::NoModifier, p);
  }
  void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(Window(), button, Qt::NoModifier, p); }
  // A press at `from`, moves in `steps` equal steps, the release at `to`.
  void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton, int steps = 4) {
    Press(from, button);
    for (int i = 1; i <= steps; ++i) Move(from + (to - from) * i / steps);
    Release(to, button);
    // Lets any deferred work from the release, such as a repaint after a zoom, run before the test
    // checks the axes.
    QApplication::processEvents();
  }
  // One wheel message of `delta` units (120 a notch, positive away from the user).
  void Wheel(QPoint at, int delta) {
    // Pixel delta is empty and the angle delta is purely vertical, so only delta counts. sendEvent
    // is synchronous, so the zoom or scroll has happened when Wheel returns.
    QWheelEvent e(QPointF(at), QPointF(Window()->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Window(), &e);
  }

  // Destroyed in TearDown; AHandlerFreesItsChartWithRelease relies on it outliving a released
  // chart.
  std::unique_ptr<TForm> Form;
  // Points into Form's children. It is set to nullptr after a test frees the chart with Release.
  TChart* Chart = nullptr;
};

// ---- what lies under the mouse ---------------------------------------------------------------

TEST_F(ChartMouseTest, ClickOnABarReportsItsIndexToOnClickSeries) {
  // Vertical and horizontal bars: the bar's own bounds, wherever the axes put them.
  for (const bool horizontal : {false, true}) {
    // Each pass starts from an empty chart, so the index reported can only belong to this pass's
    // series.
    SCOPED_TRACE(horizontal ? "horizontal bars" : "vertical bars");
    Chart->FreeAllSeries();
    // Both series types are reached through TCustomBarSeries, so CalcBarBounds gives each bar's
    // painted rectangle whichever way the bars lie.
    TCustomBarSeries* bars = horizontal ? static_cast<TCustomBarSeries*>(AddBars<THorizBarSeries>({4, 7, 5}))
                                        : static_cast<TCustomBarSeries*>(AddBars<TBarSeries>({4, 7, 5}));
    Paint();
    for (int index = 0; index < 3; ++index) {
      SCOPED_TRACE(index);
      const QPoint at = Centre(bars->CalcBarBounds(index));
      TChartSeries* clickedSeries = nullptr;
      // -2 differs from both a valid index and the -1 of "no point", so a handler that never ran
      // cannot pass.
      int clickedIndex = -2, calls = 0;
      TPoint clickedAt;
      // Set anew for each bar. The lambda captures the loop's locals by reference, and each later
      // bar's Click replaces it before those locals go out of scope.
      Chart->OnClickSeries = [&](TCustomChart*, TChartSeries* s, int i, TMouseButton b, TShiftState, int x, int y) {
        ++calls;
        clickedSeries = s;
        clickedIndex = i;
        clickedAt = TPoint(x, y);
        EXPECT_EQ(b, mbLeft);
      };
      Click(at);
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(clickedSeries, bars);
      EXPECT_EQ(clickedIndex, index);
      // The handler gets the click in the same client pixels that were sent, not converted to axis
      // values.
      EXPECT_EQ(clickedAt, TPoint(at.x(), at.y()));
    }
  }
}

// Queries CalcClickedPart directly, without mouse events, at points derived from the painted
// layout. It checks which part each point resolves to, when parts overlap, in the order the cases
// list.
TEST_F(ChartMouseTest, ClickedPartFollowsTheRuleOrder) {
  TBarSeries* bars = AddBars({4, 7, 5});
  // Two points in one place: the hit test gives the one on top (1), the pointers are
  // scanned from the first (0).
  auto* pointers = new TPointerSeries(Form.get());
  // Two identical points share one box, so the pointer scan and the top-most hit test would choose
  // different indices.
  pointers->AddXY(1, 2);
  pointers->AddXY(1, 2);
  Chart->AddSeries(pointers);
  Chart->Title()->Text()->Add(QStringLiteral("Sales"));
  Chart->Foot()->Text()->Add(QStringLiteral("by month"));
  Chart->LeftAxis()->Title()->SetCaption(QStringLiteral("Units"));
  Paint();
  // Snapshots are taken after the Paint, because the titles and axis title change the plot
  // rectangle.
  const TRect plot = Chart->ChartRect();
  const TRect bar0 = bars->CalcBarBounds(0);
  const TRect box = pointers->Box(0);
  const TChartAxis& left = *Chart->LeftAxis();
  const TRect leftTitle = left.Title()->ShapeBounds();
  const struct {
    const char* name;
    QPoint at;
    TChartClickedPartStyle part;
    TChartSeries* series;
    TChartAxis* axis;
    int index;
  } cases[] = {
      {"a bar", Centre(bar0), cpSeries, bars, nullptr, 0},
      // The pointer series is later in the list: asked before the bar under it.
      {"a pointer over a bar", Centre(box), cpSeriesPointer, pointers, nullptr, 0},
      {"the left axis' labels", QPoint((left.PosAxis + left.PosLabels) / 2, plot.Top + 5), cpAxis, nullptr,
       Chart->LeftAxis(), -1},
      {"the left axis' title", Centre(leftTitle), cpAxisTitle, nullptr, Chart->LeftAxis(), -1},
      {"the title", Centre(Chart->Title()->ShapeBounds()), cpTitle, nullptr, nullptr, -1},
      {"the foot", Centre(Chart->Foot()->ShapeBounds()), cpFoot, nullptr, nullptr, -1},
      {"the plot above the bars", QPoint(Centre(bar0).x(), plot.Top + 1), cpChartRect, nullptr, nullptr, -1},
      // The left axis stands on the plot's left edge; the right and top axes are hidden.
      {"the plot's top-right corner", QPoint(plot.Right, plot.Top), cpChartRect, nullptr, nullptr, -1},
      {"the plot's bottom edge, on the bottom axis", QPoint(plot.Right - 1, plot.Bottom), cpAxis, nullptr,
       Chart->BottomAxis(), -1},
      {"the panel's margin", QPoint(1, 1), cpNone, nullptr, nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For parts that are not points the index is expected to be -1, and the series and axis fields
    // are expected to be null unless that part names them.
    const TChartClickedPart part = Chart->CalcClickedPart(TPoint(c.at.x(), c.at.y()));
    EXPECT_EQ(part.Part, c.part) << EnumInfo(part.Part).Name(part.Part).toStdString();
    EXPECT_EQ(part.ASeries, c.series);
    EXPECT_EQ(part.AAxis, c.axis);
    EXPECT_EQ(part.PointIndex, c.index);
  }
}

TEST_F(ChartMouseTest, AMarkWinsOverItsBar) {
  TBarSeries* bars = AddBars({4, 7, 5});
  // Marks are shown and put on the bar itself, so a mark and its bar share pixels.
  bars->Marks()->SetVisible(true);
  bars->SetMarksOnBar(true);
  Paint();
  const TSeriesMarkPosition& mark = *bars->Marks()->Positions().Position(1);
  const TPoint inMark(mark.LeftTop.X + mark.Width / 2, mark.LeftTop.Y + mark.Height / 2);
  // Guards the premise: if the mark fell off the bar, cpSeriesMarks would prove no precedence.
  ASSERT_NE(bars->Clicked(inMark.X, inMark.Y), -1) << "the mark must lie on the bar";
  const TChartClickedPart part = Chart->CalcClickedPart(inMark);
  EXPECT_EQ(part.Part, cpSeriesMarks);
  EXPECT_EQ(part.PointIndex, 1);
  EXPECT_EQ(part.ASeries, bars);
}

TEST_F(ChartMouseTest, AChartWithoutActiveSeriesReportsNothingInsideThePlot) {
  Paint();
  // With no series at all, the plot's centre resolves to cpNone rather than cpChartRect.
  EXPECT_EQ(Chart->CalcClickedPart(TPoint(ChartRectCentre().x(), ChartRectCentre().y())).Part, cpNone);
  TBarSeries* bars = AddBars({4, 7, 5});
  // An inactive series is skipped by the hit test, so the plot centre is again cpNone.
  bars->SetActive(false);
  Paint();
  EXPECT_EQ(Chart->CalcClickedPart(TPoint(ChartRectCentre().x(), ChartRectCentre().y())).Part, cpNone);
}

TEST_F(ChartMouseTest, APressAsksOnlySeriesThatAnswerIt) {
  TBarSeries* bars = AddBars({4, 7, 5});
  Paint();
  const QPoint at = Centre(bars->CalcBarBounds(2));
  int background = 0, seriesClicks = 0;
  Chart->OnClickBackground = [&](TCustomChart*, TMouseButton, TShiftState, int, int) { ++background; };
  // With neither a series OnClick nor a chart OnClickSeries set, the press is not tested against
  // the bar, and the background gets it.
  Click(at);
  EXPECT_EQ(background, 1) << "a series without click events is not hit by a press";
  bars->OnClick = [&](TChartSeries*, int index, TMouseButton, TShiftState, int, int) {
    ++seriesClicks;
    EXPECT_EQ(index, 2);
  };
  // The same point, now tested against the bar because it has an OnClick handler. Index 2 is the
  // bar under the point.
  Click(at);
  EXPECT_EQ(seriesClicks, 1);
  EXPECT_EQ(background, 2) << "the series' handler left the press unhandled: the background follows";
}

TEST_F(ChartMouseTest, TheBackgroundClickIsReportedOnceThenTheDragStarts) {
  AddBars({4, 7, 5});
  Paint();
  int background = 0;
  Chart->OnClickBackground = [&](TCustomChart* chart, TMouseButton, TShiftState, int, int) {
    ++background;
    chart->SetCancelMouse(false);  // not handled: the zoom may start
  };
  // Two pixels below the plot's top, above the tallest bar, so the press lands on the background.
  Press(QPoint(ChartRectCentre().x(), Chart->ChartRect().Top + 2));
  EXPECT_EQ(background, 1);
  // The press alone starts the zoom band. Release at the same point then ends it with no size to
  // zoom.
  EXPECT_TRUE(Chart->Zoom()->Active());
  Release(QPoint(ChartRectCentre().x(), Chart->ChartRect().Top + 2));
}

// A chart's own handlers free it with Release: the chart finishes the click (or the paint)
// it is in, and is freed from the event loop after it. A Release of a chart freed before
// the event loop comes to it does nothing.
TEST_F(ChartMouseTest, AHandlerFreesItsChartWithRelease) {
  // Each case pairs a handler that releases the chart with the action that fires that handler.
  struct TCase {
    const char* Name;
    std::function<void(TChart&)> Hook;  // sets the handler that releases the chart
    std::function<void()> Trigger;
  };
  // One case releases from a click handler, the other from a drawing handler. Both run in the
  // middle of the chart's own event processing.
  const TCase cases[] = {
      {"OnClickBackground",
       [](TChart& c) {
         // Asks the chart to free itself from inside its own click handler. The test then expects
         // the chart still to finish that click without raising.
         c.OnClickBackground = [](TCustomChart* chart, TMouseButton, TShiftState, int, int) { chart->Release(); };
       },
       [this] { Click(QPoint(ChartRectCentre().x(), Chart->ChartRect().Top + 2)); }},
      {"OnAfterDraw", [](TChart& c) { c.OnAfterDraw = [&c](TPersistent*) { c.Release(); }; }, [this] {
         // Invalidate before Paint, so the repaint draws the chart and OnAfterDraw fires.
         Chart->Invalidate();
         Paint();
       }},
  };
  // The first case frees the fixture's chart, so later cases need a new one.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Rebuilds a bare chart by hand, without 3D, at 400 x 300 on the form.
    if (!Chart) {
      Chart = new TChart(Form.get());
      Chart->SetParent(Form.get());
      Chart->SetBounds(0, 0, 400, 300);
      Chart->SetView3D(false);
      Chart->Show();  // a child added to a shown form is hidden until shown
    }
    // FindComponent looks the chart up by this name to tell whether it has been freed.
    Chart->SetName(QStringLiteral("Released"));
    AddBars({4, 7, 5});
    Paint();
    // Hooks are set only after the first paint, so OnAfterDraw fires on the trigger's paint and
    // not on the setup paint.
    c.Hook(*Chart);
    c.Trigger();
    QApplication::processEvents();
    // The event-loop pass above must have freed the chart, so the form no longer finds it by name.
    EXPECT_EQ(Form->FindComponent(QStringLiteral("Released")), nullptr);
    // Cleared so the next case builds its own chart and TearDown touches no freed chart.
    Chart = nullptr;
  }
  // Released, then freed before the event loop runs: nothing more happens.
  auto* chart = new TChart(Form.get());
  // The deferred free is queued, then the chart is deleted at once, so the queued free finds no
  // chart when the event loop reaches it.
  chart->Release();
  delete chart;
  // Runs the queued work, which must do nothing. TearDown then checks that no exception was
  // raised.
  QApplication::processEvents();
}

// A single click and a double click on bar 1. The series should see a plain click, then one double
// click flagged with ssDouble, and the chart's OnDblClick once.
TEST_F(ChartMouseTest, DoubleClickReachesOnDblClickWithTheDoubleFlag) {
  TBarSeries* bars = AddBars({4, 7, 5});
  Paint();
  const QPoint at = Centre(bars->CalcBarBounds(1));
  QStringList log;
  bars->OnClick = [&](TChartSeries*, int i, TMouseButton, TShiftState shift, int, int) {
    log << QStringLiteral("click %1%2").arg(i).arg(shift.Contains(ssDouble) ? " double" : "");
  };
  bars->OnDblClick = [&](TChartSeries*, int i, TMouseButton, TShiftState shift, int, int) {
    log << QStringLiteral("dblclick %1%2").arg(i).arg(shift.Contains(ssDouble) ? " double" : "");
  };
  int chartDouble = 0;
  Chart->OnDblClick = [&](TPersistent*) { ++chartDouble; };
  Click(at);
  // Sent right after the click. The expected log has one click entry, so the double-click sequence
  // must not fire OnClick again.
  QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(log, QStringList({"click 1", "dblclick 1 double"}));
  EXPECT_EQ(chartDouble, 1);
}

// "Click to remove": a series' click handler frees its own series, or takes it out of the
// chart. The chart's OnClickSeries then has no series to report, the press ends there, and
// the next click reaches the series now under the mouse.
TEST_F(ChartMouseTest, AClickHandlerMayFreeOrTakeOutItsOwnSeries) {
  // Two ways for the handler to remove its series: delete it, or detach it from the chart.
  const struct {
    const char* Name;
    std::function<void(TChartSeries*)> Remove;
  } cases[] = {
      {"freed", [](TChartSeries* s) { delete s; }},
      {"taken out", [](TChartSeries* s) { s->SetParentChart(nullptr); }},
  };
  // Each case starts from an empty chart, so SeriesCount shows only what the handler did.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->FreeAllSeries();
    TBarSeries* front = AddBars({4, 7, 5});
    Paint();
    const QPoint at = Centre(front->CalcBarBounds(1));
    // Captures the case by reference; the cases array outlives every click.
    front->OnClick = [&c](TChartSeries* s, int, TMouseButton, TShiftState, int, int) { c.Remove(s); };
    QList<TChartSeries*> reported;
    Chart->OnClickSeries = [&](TCustomChart*, TChartSeries* s, int, TMouseButton, TShiftState, int, int) {
      reported << s;
    };
    // Inside this click the handler removes the series, so OnClickSeries must not fire for it and
    // the chart ends with no series.
    Click(at);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(Chart->SeriesCount(), 0);

    TBarSeries* next = AddBars({4, 7, 5});
    Paint();
    // The same pixel, now over the new series' bar 1, reaches OnClickSeries with that series.
    Click(at);
    EXPECT_EQ(reported, QList<TChartSeries*>{next});
  }
}

// A tool's hook frees itself and the tool after it: the walk over the tools skips the
// freed ones, and the press still reaches the series under the mouse.
TEST_F(ChartMouseTest, AToolMayFreeItselfAndLaterToolsInItsHook) {
  // Never writes to Log, so leaving Log null is harmless. On a press it deletes the tool in Next
  // and then itself, and returns without touching its members.
  struct TFreeingTool : TLoggingTool {
    using TLoggingTool::TLoggingTool;
    TPloCustomTool* Next = nullptr;
    // Acts only on the press. Any other event returns before the deletes.
    void ChartMouseAction(TChartMouseEvent event, TMouseButton, TShiftState, int, int) override {
      if (event != cmeDown) return;
      delete Next;
      delete this;
    }
  };
  // Tool order is freeing, First, Second, Third, and freeing runs first.
  TBarSeries* bars = AddBars({4, 7, 5});
  Paint();
  QStringList log;
  auto* freeing = new TFreeingTool(Form.get());
  Chart->Tools()->Add(freeing);
  std::vector<TLoggingTool*> tools;
  for (const char* name : {"First", "Second", "Third"}) {
    auto* tool = new TLoggingTool(Form.get());
    tool->SetName(QString::fromLatin1(name));
    tool->Log = &log;
    Chart->Tools()->Add(tool);
    tools.push_back(tool);
  }
  // The tool after the freeing one in line would be First, so Next is Second. This checks that the
  // walk skips a tool freed further down the list, not just the one it is on.
  freeing->Next = tools[1];
  int clicks = 0;
  Chart->OnClickSeries = [&](TCustomChart*, TChartSeries*, int, TMouseButton, TShiftState, int, int) { ++clicks; };
  const QPoint at = Centre(bars->CalcBarBounds(1));
  Press(at);
  // First logs normally, Second was freed before its turn, and Third still runs.
  EXPECT_EQ(log, (QStringList{QStringLiteral("First cmeDown"), QStringLiteral("Third cmeDown")}));
  // Two of the four tools survive: First and Third.
  EXPECT_EQ(Chart->Tools()->Count(), 2);
  EXPECT_EQ(clicks, 1);
  Release(at);
}

// An event calls a copy of its handler: a handler that clears (or replaces) its own event
// keeps what it captured until it returns.
TEST_F(ChartMouseTest, AClickHandlerMayClearItsOwnEventWhileItRuns) {
  // The click test relies on function-local statics, because the handler clears itself and its
  // captures cannot be read once it has returned.
  TBarSeries* bars = AddBars({4, 7, 5});
  Paint();
  // A weak view of the token, so its lifetime can be checked without keeping it alive.
  static std::weak_ptr<int> captured;
  // The lambda takes a copy of this pointer, and that copy becomes the only owner after
  // token.reset().
  auto token = std::make_shared<int>(1);
  captured = token;
  // Set inside the handler and read after it returns.
  static bool alive = false;
  // Clearing OnClick from inside the handler drops the stored handler. The token must survive only
  // if the call runs on a copy of it.
  bars->OnClick = [token](TChartSeries* s, int, TMouseButton, TShiftState, int, int) {
    s->OnClick.Clear();
    // Read through the static: the handler's own captures went with the event if it ran
    // the stored handler.
    alive = !captured.expired();
  };
  // After this, the lambda stored in the event, and any copy of it, are the only owners of the
  // int.
  token.reset();
  Click(Centre(bars->CalcBarBounds(0)));
  // The token was still alive when the handler checked it, so the handler being run held its own
  // copy of the captures.
  EXPECT_TRUE(alive) << "the handler's captures outlive the call that cleared them";
  EXPECT_FALSE(bars->OnClick);
  EXPECT_TRUE(captured.expired()) << "and go once it returns";
}

// ---- the legend ----------------------------------------------------------------------------------

TEST_F(ChartMouseTest, ACustomPositionedLegendOverABarWinsTheClick) {
  // Places a custom-positioned legend so that it covers bar 1. Clicks there should reach the
  // legend and not the series.
  TBarSeries* bars = AddBars({4, 7, 5});
  Paint();
  const QPoint barCentre = Centre(bars->CalcBarBounds(1));
  TChartLegend& legend = *Chart->Legend();
  legend.SetVisible(true);
  legend.SetCustomPosition(true);
  // Puts the legend's top-left corner 10 pixels up and left of bar 1's centre, so the legend
  // covers that bar.
  legend.SetLeft(barCentre.x() - 10);
  legend.SetTop(barCentre.y() - 10);
  Paint();
  // Read after the second Paint, because the legend's rectangle is only laid out then.
  const TRect legendRect = legend.RectLegend();
  const QPoint at(legendRect.Left + 5, legendRect.Top + 5);
  // Five pixels inside the corner, where the first item lies. The test asserts that rather than
  // assuming it.
  const int item = legend.Clicked(at.x(), at.y());
  ASSERT_NE(item, -1) << "the legend's first item";
  // Guards the premise: the same pixel must also hit bar 1, or the precedence check would be
  // empty.
  ASSERT_EQ(bars->Clicked(at.x(), at.y()), 1) << "the legend must lie over bar 1";

  // The legend item's index is reported as PointIndex.
  const TChartClickedPart part = Chart->CalcClickedPart(TPoint(at.x(), at.y()));
  EXPECT_EQ(part.Part, cpLegend);
  EXPECT_EQ(part.PointIndex, item);
  int legendClicks = 0, seriesClicks = 0;
  Chart->OnClickLegend = [&](TCustomChart*, TMouseButton, TShiftState, int, int) { ++legendClicks; };
  Chart->OnClickSeries = [&](TCustomChart*, TChartSeries*, int, TMouseButton, TShiftState, int, int) { ++seriesClicks; };
  // A real click on that pixel reaches OnClickLegend only.
  Click(at);
  EXPECT_EQ(legendClicks, 1);
  EXPECT_EQ(seriesClicks, 0);

  // In its own place beside the plot the legend comes after the series: the same point is
  // the bar's again once the legend has moved away.
  legend.SetCustomPosition(false);
  // The legend returns to its own layout position, off the bar, and the bar's centre resolves to
  // the series again.
  Paint();
  const TChartClickedPart bar = Chart->CalcClickedPart(TPoint(barCentre.x(), barCentre.y()));
  EXPECT_EQ(bar.Part, cpSeries);
  EXPECT_EQ(bar.PointIndex, 1);
}

// Clicks the check box of the second series' legend row. That row's series should be switched off,
// and the press should not go on to the background or start a zoom.
TEST_F(ChartMouseTest, ALegendCheckBoxClickSwitchesTheSeriesAndEndsThePress) {
  TBarSeries* first = AddBars({4, 7, 5});
  TBarSeries* second = AddBars({2, 3, 1});
  TChartLegend& legend = *Chart->Legend();
  legend.SetVisible(true);
  // Check boxes make a click on a row switch that row's series.
  legend.SetCheckBoxes(true);
  Paint();
  const TRect r = legend.RectLegend();
  // The second row of the series legend: scan down the legend's middle for it.
  QPoint at;
  // Scans down the legend's middle column for the first pixel of row 1. Two pixels lower stays
  // inside that row.
  for (int y = r.Top; y <= r.Bottom && at.isNull(); ++y)
    if (legend.Clicked((r.Left + r.Right) / 2, y) == 1) at = QPoint((r.Left + r.Right) / 2, y + 2);
  ASSERT_FALSE(at.isNull());
  int background = 0;
  Chart->OnClickBackground = [&](TCustomChart*, TMouseButton, TShiftState, int, int) { ++background; };
  // Only the second series goes inactive.
  Click(at);
  EXPECT_TRUE(first->Active());
  EXPECT_FALSE(second->Active());
  EXPECT_EQ(background, 0) << "the check box handled the press";
  EXPECT_FALSE(Chart->Zoom()->Active());
}

// The legend's own cursor shows over its items, and the chart's original cursor returns off them.
// A shown selection highlight shows a hand cursor over the items instead.
TEST_F(ChartMouseTest, TheLegendsCursorShowsOverItsItems) {
  AddBars({4, 7, 5});
  TChartLegend& legend = *Chart->Legend();
  legend.SetVisible(true);
  legend.SetCursor(crSizeAll);
  // The cursor the chart returns to when the mouse leaves the legend.
  Chart->SetOriginalCursor(crCross);
  Paint();
  const TRect r = legend.RectLegend();
  QPoint onItem;
  // Finds the first pixel row of any legend item down the legend's middle.
  for (int y = r.Top; y <= r.Bottom && onItem.isNull(); ++y)
    if (legend.Clicked((r.Left + r.Right) / 2, y) != -1) onItem = QPoint((r.Left + r.Right) / 2, y + 1);
  ASSERT_FALSE(onItem.isNull());
  // Move is enough: the cursor follows mouse moves, no button pressed.
  Move(onItem);
  EXPECT_EQ(Chart->Cursor(), crSizeAll);
  Move(ChartRectCentre());
  EXPECT_EQ(Chart->Cursor(), crCross);
  // A visible selection highlight shows the hand over the items.
  legend.Selected()->SetVisible(true);
  Move(onItem);
  EXPECT_EQ(Chart->Cursor(), crHandPoint);
}

// ---- the cancel flag and the zoom --------------------------------------------------------------

TEST_F(ChartMouseTest, AClickHandlerThatKeepsTheCancelFlagBlocksTheZoom) {
  // With the default, a series hit keeps the cancel flag set and blocks the zoom. A handler that
  // clears the flag lets the zoom band start.
  TBarSeries* bars = AddBars({4, 7, 5});
  Paint();
  const QPoint from = Centre(bars->CalcBarBounds(0));
  // 60 by 40 pixels down and right, so the drag would zoom if allowed.
  const QPoint to = from + QPoint(60, 40);
  const struct {
    const char* name;
    bool clearsFlag;
    bool zooms;
  } cases[] = {{"handler keeps the flag", false, false}, {"handler clears the flag", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts unzoomed, so "Zoomed" and the range shift show this case's drag alone.
    Chart->UndoZoom();
    Paint();
    const TRange before = RangeOf(*Chart->BottomAxis());
    // Replaced in each case. The handler reads c, which is still live when the drag calls it.
    Chart->OnClickSeries = [&](TCustomChart* chart, TChartSeries*, int, TMouseButton, TShiftState, int, int) {
      if (c.clearsFlag) chart->SetCancelMouse(false);
    };
    Drag(from, to);
    Paint();
    EXPECT_EQ(Chart->Zoomed(), c.zooms);
    // Any zoom changes the bottom axis minimum, so an unchanged minimum means no zoom.
    EXPECT_EQ(RangeOf(*Chart->BottomAxis()).Minimum != before.Minimum, c.zooms);
  }
}

// A drag down and right zooms both axes to the values under the band's corners, and a drag up and
// left undoes it. OnZoom and OnUndoZoom should each fire once.
TEST_F(ChartMouseTest, DraggingDownRightZoomsToTheBandsCornersAndUpLeftUndoes) {
  AddBars({4, 7, 5});
  Paint();
  const TRect plot = Chart->ChartRect();
  // From a quarter of the plot in, to three quarters across and two thirds down, so the band lies
  // well inside the plot.
  const QPoint from(plot.Left + plot.Width() / 4, plot.Top + plot.Height() / 4);
  const QPoint to(plot.Left + plot.Width() * 3 / 4, plot.Top + plot.Height() * 2 / 3);
  const TChartAxis& bottom = *Chart->BottomAxis();
  const TChartAxis& left = *Chart->LeftAxis();
  const TRange autoBottom = RangeOf(bottom), autoLeft = RangeOf(left);
  // Values are taken from the unzoomed scale before the drag, because the zoom changes
  // CalcPosPoint.
  const double x0 = bottom.CalcPosPoint(from.x()), x1 = bottom.CalcPosPoint(to.x());
  // Screen y grows downward, so the band's top pixel gives the larger left-axis value and its
  // bottom pixel the smaller.
  const double yTop = left.CalcPosPoint(from.y()), yBottom = left.CalcPosPoint(to.y());
  int zooms = 0, undos = 0;
  Chart->OnZoom = [&](TPersistent*) { ++zooms; };
  Chart->OnUndoZoom = [&](TPersistent*) { ++undos; };

  // The drag ends with the zoom applied and the band gone.
  Drag(from, to);
  EXPECT_EQ(zooms, 1);
  EXPECT_TRUE(Chart->Zoomed());
  EXPECT_FALSE(bottom.Automatic());
  EXPECT_DOUBLE_EQ(bottom.Minimum(), x0);
  EXPECT_DOUBLE_EQ(bottom.Maximum(), x1);
  EXPECT_DOUBLE_EQ(left.Minimum(), yBottom);
  EXPECT_DOUBLE_EQ(left.Maximum(), yTop);
  EXPECT_FALSE(Chart->Zoom()->Active());

  Paint();
  // The reverse drag undoes the zoom: both axes go back to automatic with their earlier ranges.
  Drag(to, from);
  Paint();
  EXPECT_EQ(undos, 1);
  EXPECT_FALSE(Chart->Zoomed());
  EXPECT_TRUE(bottom.Automatic());
  EXPECT_TRUE(left.Automatic());
  EXPECT_DOUBLE_EQ(RangeOf(bottom).Minimum, autoBottom.Minimum);
  EXPECT_DOUBLE_EQ(RangeOf(bottom).Maximum, autoBottom.Maximum);
  EXPECT_DOUBLE_EQ(RangeOf(left).Minimum, autoLeft.Minimum);
  EXPECT_DOUBLE_EQ(RangeOf(left).Maximum, autoLeft.Maximum);
}

// MinimumPixels is the zoom's threshold, read from the chart. A drag exactly that large on either
// side does nothing, in either direction. One pixel more on both sides zooms.
TEST_F(ChartMouseTest, ADragNoLargerThanMinimumPixelsDoesNothing) {
  AddBars({4, 7, 5});
  Paint();
  const QPoint from = ChartRectCentre();
  const int minimum = Chart->Zoom()->MinimumPixels();
  int zooms = 0, undos = 0;
  Chart->OnZoom = [&](TPersistent*) { ++zooms; };
  Chart->OnUndoZoom = [&](TPersistent*) { ++undos; };
  // Exactly MinimumPixels one way, far the other, in both directions.
  Drag(from, from + QPoint(minimum, 3 * minimum));
  // Each of these drags is exactly MinimumPixels on one side and three times that on the other.
  Drag(from, from + QPoint(3 * minimum, minimum));
  Drag(from, from - QPoint(minimum, 3 * minimum));
  EXPECT_EQ(zooms, 0);
  EXPECT_EQ(undos, 0);
  EXPECT_TRUE(Chart->BottomAxis()->Automatic());
  // Both sides exceed the threshold, so this drag zooms once.
  Drag(from, from + QPoint(minimum + 1, minimum + 1));
  EXPECT_EQ(zooms, 1);
}

// Holds the button down, after one move, and grabs the window's picture. The band should show
// there while the chart keeps tracking the band's far corner.
TEST_F(ChartMouseTest, TheRubberBandIsDrawnIntoTheBackBufferWhileDragging) {
  AddBars({4, 7, 5});
  Paint();
  const QPoint from = ChartRectCentre() - QPoint(40, 30);
  const QPoint to = from + QPoint(80, 60);
  // Snapshot without a band, for comparing pixels.
  const QImage before = Chart->Handle()->grab().toImage();
  Press(from);
  Move(to);
  QApplication::processEvents();
  // X1 and Y1 track the mouse while the button is down.
  EXPECT_EQ(Chart->Zoom()->X1, to.x());
  EXPECT_EQ(Chart->Zoom()->Y1, to.y());
  // The band's left edge runs down from its top-left corner.
  const QImage during = Chart->Handle()->grab().toImage();
  // A pixel on the band's left side, halfway down. It should change colour once the band is drawn.
  const QPoint onEdge(from.x(), (from.y() + to.y()) / 2);
  EXPECT_NE(during.pixel(onEdge), before.pixel(onEdge));
  Release(to);
  Paint();
  EXPECT_FALSE(Chart->Zoom()->Active());
}

// With KeepAspectRatio the band takes the plot's width-to-height ratio, whichever way the drag
// leans. This holds for a wide plot, a tall plot, and a plot with an empty side.
TEST_F(ChartMouseTest, KeepAspectRatioGivesTheBandThePlotsShape) {
  AddBars({4, 7, 5});
  // The plot rectangle is set for each case, so one series is enough.
  Chart->Zoom()->SetKeepAspectRatio(true);
  const struct {
    const char* name;
    TRect plot;  // client pixels
    QPoint drag;
  } cases[] = {
      {"a wide plot", TRect(40, 40, 340, 190), QPoint(90, 20)},
      {"a wide plot, dragged steeply", TRect(40, 40, 340, 190), QPoint(20, 90)},
      {"a tall plot", TRect(40, 20, 140, 260), QPoint(60, 20)},
      // An empty side is repaired by the panel to at least a pixel: still a finite band.
      {"a plot without width", TRect(40, 40, 40, 190), QPoint(30, 10)},
      {"a plot without height", TRect(40, 40, 340, 40), QPoint(30, 10)},
  };
  // Each case forces its own plot rectangle and shape and undoes its zoom afterwards.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the plot's client rectangle directly. The panel raises an empty side to at least one
    // pixel, so ChartWidth and ChartHeight are never zero below.
    Chart->SetChartRect(c.plot);
    Paint();
    // Read after the paint. A 300 x 150 plot gives 2.0, and the band should then be twice as wide
    // as tall.
    const double ratio = double(Chart->ChartWidth()) / Chart->ChartHeight();
    const QPoint from(100, 100);
    Press(from);
    Move(from + c.drag);
    const TPloZoom& zoom = *Chart->Zoom();
    // The band's size while the button is still down. The tolerance below is max(1, ratio),
    // because rounding h by one pixel moves w by ratio pixels.
    const int w = zoom.X1 - zoom.X0, h = zoom.Y1 - zoom.Y0;
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // Rounded to pixels: within one pixel of the plot's shape.
    EXPECT_NEAR(w, h * ratio, std::max(1.0, ratio));
    Release(from + c.drag);
    Chart->UndoZoom();
  }
}

// ---- panning -----------------------------------------------------------------------------------

TEST_F(ChartMouseTest, RightDragWithHorizontalPanningMovesOnlyHorizontalAxes) {
  // A right drag with horizontal panning shifts the bottom axis by the value under the drag's
  // length. The left axis stays automatic with its range, and OnScroll fires once per move.
  AddBars({4, 7, 5});
  // Panning is allowed only horizontally, so a right drag must leave the vertical axes alone.
  Chart->SetAllowPanning(pmHorizontal);
  Paint();
  const QPoint from = ChartRectCentre();
  const QPoint to = from + QPoint(-40, 30);
  const TChartAxis& bottom = *Chart->BottomAxis();
  const TRange bottomBefore = RangeOf(bottom), leftBefore = RangeOf(*Chart->LeftAxis());
  // Value under the start minus value under the end. Dragging 40 pixels left gives a positive
  // shift, so the range moves toward higher values.
  const double shift = bottom.CalcPosPoint(from.x()) - bottom.CalcPosPoint(to.x());
  int scrolls = 0;
  Chart->OnScroll = [&](TPersistent*) { ++scrolls; };
  const int steps = 4;
  // Right button: this drag pans, and does not draw a zoom band.
  Drag(from, to, Qt::RightButton, steps);
  Paint();
  // One scroll per Move, so four steps give four OnScroll calls.
  EXPECT_EQ(scrolls, steps);
  EXPECT_NEAR(bottom.Minimum(), bottomBefore.Minimum + shift, 1e-9);
  EXPECT_NEAR(bottom.Maximum(), bottomBefore.Maximum + shift, 1e-9);
  EXPECT_TRUE(Chart->LeftAxis()->Automatic());
  EXPECT_DOUBLE_EQ(RangeOf(*Chart->LeftAxis()).Minimum, leftBefore.Minimum);
  EXPECT_DOUBLE_EQ(RangeOf(*Chart->LeftAxis()).Maximum, leftBefore.Maximum);
  EXPECT_FALSE(Chart->Panning()->Active());
}

// With vertical panning, OnAllowScroll can refuse the new range of one axis and hand another axis
// a range of its own. The refused axis stays automatic and unchanged.
TEST_F(ChartMouseTest, OnAllowScrollRefusesOrChangesTheRange) {
  AddBars({4, 7, 5});
  Chart->SetAllowPanning(pmVertical);
  Paint();
  const QPoint from = ChartRectCentre();
  // Called per axis with the proposed range. The right axis is refused; the left axis gets -1..9
  // whatever the drag proposed.
  Chart->OnAllowScroll = [&](TChartAxis* axis, double& minimum, double& maximum, bool& allow) {
    if (axis == Chart->RightAxis()) allow = false;
    if (axis == Chart->LeftAxis()) {
      minimum = -1;
      maximum = 9;
    }
  };
  const TRange rightBefore = RangeOf(*Chart->RightAxis());
  // A single move, so the handler's values are the last ones written.
  Drag(from, from + QPoint(0, 30), Qt::RightButton, 1);
  EXPECT_DOUBLE_EQ(Chart->LeftAxis()->Minimum(), -1);
  EXPECT_DOUBLE_EQ(Chart->LeftAxis()->Maximum(), 9);
  // Refusing leaves the right axis automatic, with its range unchanged.
  EXPECT_TRUE(Chart->RightAxis()->Automatic());
  EXPECT_DOUBLE_EQ(RangeOf(*Chart->RightAxis()).Minimum, rightBefore.Minimum);
}

// On a logarithmic bottom axis of 1..1024, panning that would move an end to zero or below is
// refused, so the range stays 1..1024. Panning the other way still scrolls.
TEST_F(ChartMouseTest, PanningALogarithmicAxisToZeroOrBelowKeepsItsRange) {
  Chart->SetAllowPanning(pmHorizontal);
  TChartAxis& bottom = *Chart->BottomAxis();
  // Logarithmic from 1 to 1024: each tenth of the axis span doubles the value.
  bottom.SetLogarithmic(true);
  bottom.SetMinMax(1, 1024);
  // On a span of 10 n pixels a move of n pixels doubles every value (1024 is 2 to the
  // 10th): the minimum's new end, v + (v - 2 v), is 0, the maximum's too.
  for (int width = 400; width < 420; ++width) {
    // Widens the chart one pixel at a time until the axis span divides by 10.
    Chart->SetBounds(0, 0, width, 300);
    Paint();
    // Stops at the first width whose span divides by 10; the assert below catches the case where
    // none does.
    if (bottom.IAxisSize % 10 == 0) break;
  }
  ASSERT_EQ(bottom.IAxisSize % 10, 0);
  // Pixels per doubling. For example, a 380-pixel span gives 38.
  const int doubling = bottom.IAxisSize / 10;
  // Checks the premise: one doubling's pixels from the axis start must read 2.
  ASSERT_DOUBLE_EQ(bottom.CalcPosPoint(bottom.IStartPos + doubling), 2);
  const struct {
    const char* name;
    int dx;
    bool scrolls;
  } cases[] = {
      {"to zero", doubling, false},
      {"below zero", 3 * doubling, false},
      {"the other way", -doubling, true},
  };
  // Each case resets the range to 1..1024 and repaints, so each case pans from the same scale.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bottom.SetMinMax(1, 1024);
    Paint();
    const QPoint from = ChartRectCentre();
    // One step, so a single pan decides the outcome.
    Drag(from, from + QPoint(c.dx, 0), Qt::RightButton, 1);
    EXPECT_GT(bottom.Minimum(), 0);
    // A scroll shows as either end leaving 1..1024. A refused pan leaves both ends as they were.
    EXPECT_EQ(bottom.Minimum() != 1 || bottom.Maximum() != 1024, c.scrolls);
  }
}

// ---- wheel ---------------------------------------------------------------------------------------

TEST_F(ChartMouseTest, WheelZoomsOrScrollsAsSet) {
  // The values are percentages of a 0..100 range, set on every axis for each case.
  AddBars({4, 7, 5});
  const struct {
    const char* name;
    TMouseWheelStyle zoomWheel, panWheel;
    int delta;
    TRange left, bottom;
  } cases[] = {
      {"zoom wheel, one notch up", pmwNormal, pmwNone, 120, {10, 90}, {10, 90}},
      {"zoom wheel, one notch down", pmwNormal, pmwNone, -120, {-10, 110}, {-10, 110}},
      {"inverted zoom wheel, one notch up", pmwInverted, pmwNone, 120, {-10, 110}, {-10, 110}},
      {"defaults: the wheel pans the vertical axes by 3 %", pmwNone, pmwNormal, 120, {3, 103}, {0, 100}},
      {"defaults, one notch down", pmwNone, pmwNormal, -120, {-3, 97}, {0, 100}},
      {"inverted panning wheel", pmwNone, pmwInverted, 120, {-3, 97}, {0, 100}},
  };
  // Each case sets both wheel styles, resets the axes, sends one message, and undoes afterwards.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chart->Zoom()->SetMouseWheel(c.zoomWheel);
    Chart->Panning()->SetMouseWheel(c.panWheel);
    // Every axis, hidden ones too, starts at 0..100, so the expected ends can be written as plain
    // numbers.
    for (TChartAxis* axis : Chart->AxesList()) axis->SetMinMax(0, 100);
    Paint();
    // A single wheel message at the plot centre.
    Wheel(ChartRectCentre(), c.delta);
    Paint();
    EXPECT_NEAR(Chart->LeftAxis()->Minimum(), c.left.Minimum, 1e-9);
    EXPECT_NEAR(Chart->LeftAxis()->Maximum(), c.left.Maximum, 1e-9);
    EXPECT_NEAR(Chart->BottomAxis()->Minimum(), c.bottom.Minimum, 1e-9);
    EXPECT_NEAR(Chart->BottomAxis()->Maximum(), c.bottom.Maximum, 1e-9);
    // Returns the axes to their state before the case, so the next case's SetMinMax starts clean.
    Chart->UndoZoom();
  }
}

// Wheel deltas smaller than a notch are summed: three messages of 30 do nothing, and the fourth
// completes 120 and zooms once. One 240 message zooms twice.
TEST_F(ChartMouseTest, TouchpadWheelFractionsAddUpToNotches) {
  AddBars({4, 7, 5});
  Chart->Zoom()->SetMouseWheel(pmwNormal);
  Chart->Panning()->SetMouseWheel(pmwNone);
  Chart->LeftAxis()->SetMinMax(0, 100);
  Paint();
  int zooms = 0;
  Chart->OnZoom = [&](TPersistent*) { ++zooms; };
  // 90 units in all, short of a notch: no zoom and no change yet.
  for (int i = 0; i < 3; ++i) Wheel(ChartRectCentre(), 30);
  EXPECT_EQ(zooms, 0);
  EXPECT_DOUBLE_EQ(Chart->LeftAxis()->Minimum(), 0);
  // Brings the sum to 120, one notch: one zoom step, taking the left axis from 0..100 to 10..90.
  Wheel(ChartRectCentre(), 30);
  EXPECT_EQ(zooms, 1);
  Paint();
  EXPECT_NEAR(Chart->LeftAxis()->Minimum(), 10, 1e-9);
  // Two notches in one message are two steps.
  Wheel(ChartRectCentre(), 240);
  // One message of 240 counts as two notches, so the total reaches three.
  EXPECT_EQ(zooms, 3);
}

// A wheel message turns at most ten notches, whatever its delta: INT_MAX once ran 17.9
// million zoom steps, and a fraction carried from the last message plus INT_MAX overflowed.
// The messages are sent in this order; a fraction left over carries into the next one.
TEST_F(ChartMouseTest, AWheelMessageTurnsAtMostTenNotches) {
  // DoMouseWheel is called directly with extreme deltas. OnZoom counts the steps each message
  // takes, and the test ends with the left axis still ordered after all the messages.
  AddBars({4, 7, 5});
  Chart->Zoom()->SetMouseWheel(pmwNormal);
  Chart->Panning()->SetMouseWheel(pmwNone);
  Chart->LeftAxis()->SetMinMax(0, 100);
  Paint();
  int zooms = 0;
  Chart->OnZoom = [&](TPersistent*) { ++zooms; };
  const QPoint centre = ChartRectCentre();
  const struct {
    const char* Name;
    int Delta;
    int Zooms;
  } messages[] = {
      {"INT_MAX", INT_MAX, 10},
      {"INT_MIN", INT_MIN, 10},
      {"a fraction of a notch", 119, 0},
      {"INT_MAX after the fraction", INT_MAX, 10},  // 119 + 10 notches: 119 left
      {"INT_MIN after the fraction", INT_MIN, 9},   // 119 - 10 notches: 1,081 down
  };
  // The count is reset for each message. A remainder is not, so it carries into the next message.
  for (const auto& m : messages) {
    SCOPED_TRACE(m.Name);
    zooms = 0;
    // DoMouseWheel is called directly. It reports the message as handled, even when no whole notch
    // results.
    EXPECT_TRUE(Chart->DoMouseWheel(TShiftState(), m.Delta, TPoint(centre.x(), centre.y())));
    EXPECT_EQ(zooms, m.Zooms);
  }
  Paint();
  // After all the zooms in and out, the left axis must still have its minimum below its maximum.
  EXPECT_LT(Chart->LeftAxis()->Minimum(), Chart->LeftAxis()->Maximum());
}

// ---- undo ------------------------------------------------------------------------------------------

TEST_F(ChartMouseTest, TwoZoomsAndAPanAreUndoneAtOnce) {
  // Two rubber-band zooms and a right-drag pan, then one UndoZoom. Each axis returns to what it
  // had before the first change: a fixed range for the left axis, automatic for the bottom.
  AddBars({4, 7, 5});
  // The left axis gets a range of its own, so the undo must restore it as fixed rather than make
  // it automatic.
  Chart->LeftAxis()->SetMinMax(0, 20);
  Paint();
  const TRange bottomBefore = RangeOf(*Chart->BottomAxis());
  const TRect plot = Chart->ChartRect();
  const QPoint a(plot.Left + 20, plot.Top + 20);
  Drag(a, a + QPoint(plot.Width() / 2, plot.Height() / 2));
  Paint();
  Drag(a, a + QPoint(plot.Width() / 2, plot.Height() / 2));
  Paint();
  // With the default panning setting, a right drag here moves the axes, and the assert below
  // checks it did.
  Drag(ChartRectCentre(), ChartRectCentre() + QPoint(30, -20), Qt::RightButton);
  Paint();
  ASSERT_NE(Chart->LeftAxis()->Minimum(), 0);
  // One call undoes both zooms and the pan together.
  Chart->UndoZoom();
  Paint();
  EXPECT_FALSE(Chart->LeftAxis()->Automatic()) << "the left axis had its own range";
  EXPECT_DOUBLE_EQ(Chart->LeftAxis()->Minimum(), 0);
  EXPECT_DOUBLE_EQ(Chart->LeftAxis()->Maximum(), 20);
  EXPECT_TRUE(Chart->BottomAxis()->Automatic());
  EXPECT_DOUBLE_EQ(RangeOf(*Chart->BottomAxis()).Minimum, bottomBefore.Minimum);
  EXPECT_DOUBLE_EQ(RangeOf(*Chart->BottomAxis()).Maximum, bottomBefore.Maximum);
  // The flag stays set after an undo that restored axis scales.
  EXPECT_TRUE(Chart->RestoredAxisScales);
}

// With zoom history on, each UndoZoom steps back one zoom, and the undo after the first zoom's
// returns the axis to automatic.
TEST_F(ChartMouseTest, ZoomHistoryUndoesOneZoomAtATime) {
  AddBars({4, 7, 5});
  // History keeps each zoom's state, so undo steps back one at a time.
  Chart->Zoom()->SetHistory(true);
  Paint();
  const TRange start = RangeOf(*Chart->BottomAxis());
  std::vector<TRange> afterZoom;
  for (int i = 0; i < 3; ++i) {
    const TRect plot = Chart->ChartRect();
    // Zooms to the plot inset by 10 pixels on every side. After each zoom the new bottom range is
    // stored in afterZoom.
    Chart->ZoomRect(TRect(plot.Left + 10, plot.Top + 10, plot.Right - 10, plot.Bottom - 10));
    Paint();
    afterZoom.push_back({Chart->BottomAxis()->Minimum(), Chart->BottomAxis()->Maximum()});
  }
  // Two undos land on the ranges after zoom 2 and after zoom 1, stored as afterZoom[1] and
  // afterZoom[0].
  for (int undo = 1; undo >= 0; --undo) {
    Chart->UndoZoom();
    Paint();
    EXPECT_DOUBLE_EQ(Chart->BottomAxis()->Minimum(), afterZoom[size_t(undo)].Minimum);
    EXPECT_DOUBLE_EQ(Chart->BottomAxis()->Maximum(), afterZoom[size_t(undo)].Maximum);
  }
  // The third undo returns past the first zoom to the automatic range.
  Chart->UndoZoom();
  Paint();
  EXPECT_TRUE(Chart->BottomAxis()->Automatic());
  EXPECT_DOUBLE_EQ(RangeOf(*Chart->BottomAxis()).Minimum, start.Minimum);
}

// ZoomRect converts the band with the last series in the list, if that series has ZoomSeries set.
// Otherwise the axes convert it, and ZoomSeries on an earlier series is not consulted.
TEST_F(ChartMouseTest, TheLastZoomableSeriesMayConvertTheZoomRectangle) {
  const TRect band(60, 50, 200, 150);
  const struct {
    const char* name;
    bool ownScaleLast;  // the own-scale series is the last in the list
    bool zoomSeries;
    bool bySeries;
  } cases[] = {
      {"the last series with ZoomSeries converts", true, true, true},
      {"without ZoomSeries the axes convert", true, false, false},
      {"an earlier series' ZoomSeries is not asked", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chart->FreeAllSeries();
    // In the third case the bars come first, and SeriesUp then moves the own-scale series above
    // them, so the bars end up last.
    if (!c.ownScaleLast) AddBars({4, 7, 5});
    auto* own = new TOwnScaleSeries(Form.get());
    own->AddXY(1, 2);
    own->AddXY(9, 8);
    own->ZoomSeries = c.zoomSeries;
    Chart->AddSeries(own);
    if (!c.ownScaleLast) Chart->SeriesUp(own);
    Paint();
    const TChartAxis& bottom = *Chart->BottomAxis();
    const TChartAxis& left = *Chart->LeftAxis();
    // Expected ends come from the converter under test, computed before the zoom. With the series
    // converting, the band gives 6..20 in x and -15..-5 in y.
    const double x0 = c.bySeries ? own->XScreenToValue(band.Left) : bottom.CalcPosPoint(band.Left);
    const double x1 = c.bySeries ? own->XScreenToValue(band.Right) : bottom.CalcPosPoint(band.Right);
    const double y0 = c.bySeries ? own->YScreenToValue(band.Bottom) : left.CalcPosPoint(band.Bottom);
    const double y1 = c.bySeries ? own->YScreenToValue(band.Top) : left.CalcPosPoint(band.Top);
    // ZoomRect is called directly with the band. The result should not depend on the order of
    // corners, hence the min and max below.
    Chart->ZoomRect(band);
    EXPECT_DOUBLE_EQ(bottom.Minimum(), std::min(x0, x1));
    EXPECT_DOUBLE_EQ(bottom.Maximum(), std::max(x0, x1));
    EXPECT_DOUBLE_EQ(left.Minimum(), std::min(y0, y1));
    EXPECT_DOUBLE_EQ(left.Maximum(), std::max(y0, y1));
    Chart->UndoZoom();
  }
}

// An animated vertical zoom of 130 % in 4 steps. Each step moves the left axis minimum a third of
// the way that remains, and the last step lands on the target.
TEST_F(ChartMouseTest, AnimatedZoomMovesAThirdOfTheRemainingWayPerStep) {
  AddBars({4, 7, 5});
  Chart->LeftAxis()->SetMinMax(0, 100);
  // Animated with four steps. The painted ranges are recorded by OnBeforeDrawChart.
  Chart->Zoom()->SetAnimated(true);
  Chart->Zoom()->SetAnimatedSteps(4);
  Chart->Zoom()->SetDirection(tzdVertical);
  Paint();
  std::vector<double> paintedMinimum;
  // Records the left minimum at each draw. ZoomPercent draws each step synchronously, so all four
  // are recorded by the time it returns.
  Chart->OnBeforeDrawChart = [&](TPersistent*) { paintedMinimum.push_back(Chart->LeftAxis()->Minimum()); };
  // The zoom is on the vertical axes only, so only the left axis is checked.
  Chart->ZoomPercent(130);  // 30 % of the range off each end: 0..100 to 30..70
  // Three steps between, then the target.
  ASSERT_EQ(paintedMinimum.size(), 4u);
  // Traces the expected steps: 0 to 10, then 16.67, then 21.11 (each adds a third of the gap to
  // 30).
  double expected = 0;
  for (size_t step = 0; step < 3; ++step) {
    expected += (30 - expected) / 3;
    EXPECT_NEAR(paintedMinimum[step], expected, 1e-9) << step;
  }
  // The fourth draw lands exactly on the target; the maximum is checked against its end, 70.
  EXPECT_NEAR(paintedMinimum[3], 30, 1e-9);
  EXPECT_NEAR(Chart->LeftAxis()->Maximum(), 70, 1e-9);
}

// ---- tools ---------------------------------------------------------------------------------------

TEST_F(ChartMouseTest, ToolsThenAnimationsGetTheMouseFirstAndMayCancelIt) {
  // Two logging tools and the chart's click event. The tools see the press before the chart, and a
  // tool may cancel the press for everything after it. Wheel and key events reach the tools too.
  TBarSeries* bars = AddBars({4, 7, 5});
  Paint();
  QStringList log;
  auto* first = new TLoggingTool(Form.get());
  first->SetName(QStringLiteral("first"));
  first->Log = &log;
  Chart->Tools()->Add(first);
  auto* second = new TLoggingTool(Form.get());
  second->SetName(QStringLiteral("second"));
  second->Log = &log;
  Chart->Tools()->Add(second);
  int seriesClicks = 0;
  Chart->OnClickSeries = [&](TCustomChart*, TChartSeries*, int, TMouseButton, TShiftState, int, int) {
    ++seriesClicks;
    log << QStringLiteral("chart");
  };
  const QPoint at = Centre(bars->CalcBarBounds(1));
  // The expected order: each tool's down, then the chart's series click, then each tool's up.
  Click(at);
  EXPECT_EQ(log, QStringList({"first cmeDown", "second cmeDown", "chart", "first cmeUp", "second cmeUp"}));
  log.clear();
  // Only the press is cancelled. The log below still has both tools' up events.
  first->CancelOnDown = true;
  Click(at);
  // "second cmeDown" and "chart" are missing from the log, so the cancel skipped the later tool
  // and the series click. seriesClicks stays at 1 from the first click.
  EXPECT_EQ(log, QStringList({"first cmeDown", "first cmeUp", "second cmeUp"}));
  EXPECT_EQ(seriesClicks, 1);
  log.clear();
  // One notch reaches each tool twice, as a wheel event and then an up event, each with the delta.
  Wheel(at, 120);
  EXPECT_EQ(log, QStringList({"first cweWheel 120", "second cweWheel 120", "first cweUp 120", "second cweUp 120"}));
  log.clear();
  Chart->SetFocus();
  // Focus was set first, so the key goes to the chart and its tools.
  QTest::keyClick(Window(), Qt::Key_A);
  EXPECT_TRUE(log.contains(QStringLiteral("first ckeDown 65"))) << log.join(", ").toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("second ckePress 97"))) << log.join(", ").toStdString();
}

// A drag enter, a drop and BeginDrag should each reach the chart's own drag events first, then
// each active tool in order. The inactive tool should get none.
TEST_F(ChartMouseTest, DragAndDropReachTheToolsAfterTheChartsEvents) {
  QStringList log;
  auto* first = new TLoggingTool(Form.get());
  first->SetName(QStringLiteral("first"));
  first->Log = &log;
  first->RefuseDrop = true;
  Chart->Tools()->Add(first);
  auto* second = new TLoggingTool(Form.get());
  second->SetName(QStringLiteral("second"));
  second->Log = &log;
  Chart->Tools()->Add(second);
  auto* inactive = new TLoggingTool(Form.get());
  inactive->SetName(QStringLiteral("inactive"));
  inactive->Log = &log;
  inactive->SetActive(false);
  Chart->Tools()->Add(inactive);
  // These handlers only log. They change no accept flag, so the tools decide acceptance.
  Chart->OnDragOver = [&](TPersistent*, TPersistent*, int, int, TDragState, bool&) { log << QStringLiteral("chart over"); };
  Chart->OnDragDrop = [&](TPersistent*, TPersistent*, int, int) { log << QStringLiteral("chart drop"); };
  Chart->OnStartDrag = [&](TPersistent*) { log << QStringLiteral("chart start"); };
  Chart->OnEndDrag = [&](TPersistent*, TPersistent*, int, int) { log << QStringLiteral("chart end"); };

  QMimeData data;
  data.setText(QStringLiteral("dragged"));
  // Sent synchronously. The chart treats a drag enter as a drag-over at (50, 60).
  QDragEnterEvent enter(QPoint(50, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Window(), &enter);
  // The first tool refused: the second sees it refused, and so does Qt.
  EXPECT_EQ(log, QStringList({"chart over", "first cdeOver none accepted 50,60", "second cdeOver none refused 50,60"}));
  // The first tool's refusal passes to the second tool, and from there to the Qt event.
  EXPECT_FALSE(enter.isAccepted());

  first->RefuseDrop = false;
  log.clear();
  // Resends the enter, now accepted. Its three log lines are skipped by mid(3) below.
  QApplication::sendEvent(Window(), &enter);
  QDropEvent drop(QPointF(70, 80), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Window(), &drop);
  // A drop at (70, 80) goes to the chart's OnDragDrop and then to each active tool. The inactive
  // tool logs nothing here or above.
  EXPECT_EQ(log.mid(3), QStringList({"chart drop", "first cdeDrop none accepted 70,80", "second cdeDrop none accepted 70,80"}));

  // Starting a drag tells no source and no position; ending it tells the target, none here.
  log.clear();
  // Called directly. Each tool's start and end entries read 0,0 with no source.
  Chart->BeginDrag();
  EXPECT_EQ(log, QStringList({"chart start", "first cdeStart none accepted 0,0", "second cdeStart none accepted 0,0",
                              "chart end", "first cdeEnd none accepted 0,0", "second cdeEnd none accepted 0,0"}));
}

// ---- cursor --------------------------------------------------------------------------------------

TEST_F(ChartMouseTest, ASeriesCursorShowsOverItsPointsOnly) {
  // Over a bar the series' cursor shows; above the bars, the chart's original cursor returns.
  TBarSeries* bars = AddBars({4, 7, 5});
  bars->SetCursor(crHandPoint);
  Chart->SetOriginalCursor(crCross);
  Paint();
  // The bar's centre hit-tests to the series, so its cursor replaces the chart's.
  Move(Centre(bars->CalcBarBounds(1)));
  EXPECT_EQ(Chart->Cursor(), crHandPoint);
  // Same x, one pixel below the plot's top: the background, so the original cursor returns.
  Move(QPoint(Centre(bars->CalcBarBounds(1)).x(), Chart->ChartRect().Top + 1));
  EXPECT_EQ(Chart->Cursor(), crCross);
}


// ---- hover -----------------------------------------------------------------------------------------

// Bars that count their click tests and say whether they draw their hovered point.
// Counts the paint events of a window.
class TWindowPaints : public QObject {
public:
  // Counts every paint event the window receives while the filter is installed.
  int Paints = 0;
  // Counts and passes the event on. The base filter returns false, so the window still paints.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return QObject::eventFilter(watched, event);
  }
};

// Bars whose DrawsHover answer can be set and which count how often Clicked is called.
class THoverBars : public TBarSeries {
public:
  using TBarSeries::TBarSeries;
  bool Draws = true;
  int HitTests = 0;
  // When false, the series says it draws no hovered point. The chart is then expected to skip
  // hover tracking for it.
  bool DrawsHover() const override { return Draws; }
  // Counts each call and still returns the base bar hit, so hover tracking works as for plain
  // bars.
  int Clicked(int x, int y) override {
    ++HitTests;
    return TBarSeries::Clicked(x, y);
  }
};

// Moves over the three bars and checks hover tracking. Tracking should happen only when the series
// draws a hovered point and the chart's Hover is visible. It should cost one hit test per move and
// no redraw of the chart.
TEST_F(ChartMouseTest, AMouseMoveTracksHoverOnlyForSeriesThatDrawIt) {
  const struct {
    const char* name;
    bool draws, chartHover;
    bool tracks;
  } cases[] = {
      {"the series draws its hovered point", true, true, true},
      {"nothing draws a hovered point", false, true, false},
      {"the chart's Hover hidden", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chart->FreeAllSeries();
    auto* bars = AddBars<THoverBars>({4, 7, 5});
    bars->Draws = c.draws;
    Chart->Hover()->SetVisible(c.chartHover);
    Paint();
    int paints = 0;
    // Counts full chart drawings. It is cleared before the loop ends because it captures the local
    // paints.
    Chart->OnAfterDraw = [&](TPersistent*) { ++paints; };
    // A stack object, removed from the window before it goes out of scope.
    TWindowPaints window;
    // Installed after the setup paint, so only paints caused by the moves are counted.
    Window()->installEventFilter(&window);
    bars->HitTests = 0;
    for (int index = 0; index < 3; ++index) {
      Move(Centre(bars->CalcBarBounds(index)));
      QApplication::processEvents();
    }
    Window()->removeEventFilter(&window);
    // After moving over bars 0, 1 and 2, the hovered index is the last bar, or -1 when nothing
    // tracks.
    EXPECT_EQ(bars->Selected()->HoverIndex(), c.tracks ? 2 : -1);
    // The hovered bar's frame is drawn over the kept picture: the window shows it again
    // without a new drawing of the chart.
    EXPECT_EQ(paints, 0) << "a move over the bars drew the chart again";
    // When tracking, each of the three moves runs one hit test and the window repaints. When not,
    // there is neither a hit test nor a repaint.
    if (c.tracks) {
      EXPECT_EQ(bars->HitTests, 3) << "one hit test per move";
      EXPECT_GT(window.Paints, 0) << "a new hovered point shows its frame";
    } else {
      EXPECT_EQ(bars->HitTests, 0);
      EXPECT_EQ(window.Paints, 0) << "a move over the bars painted the window";
    }
    // The lambda captures the loop's local paints, so it must go before the next case.
    Chart->OnAfterDraw.Clear();
  }
}

// The first point of each legend item down the legend's middle (-1 items skipped).
std::map<int, QPoint> LegendItemPoints(const TChartLegend& legend) {
  // Item index to the first pixel of that item, in item order.
  std::map<int, QPoint> points;
  const TRect r = legend.RectLegend();
  const int x = (r.Left + r.Right) / 2;
  // Top to bottom down the middle column. y + 1 stays inside the row just found.
  for (int y = r.Top; y <= r.Bottom; ++y)
    if (const int item = legend.Clicked(x, y); item != -1 && !points.count(item)) points[item] = QPoint(x, y + 1);
  return points;
}

// Hover is tracked only when both the chart's Hover and the series' own Hover are visible. Over
// the background the hovered index goes back to -1.
TEST_F(ChartMouseTest, ASeriesTracksItsHoveredPointWhenHoverShows) {
  const struct {
    const char* name;
    bool chartHover, seriesHover;
    bool tracks;
  } cases[] = {
      {"both switches on", true, true, true},
      {"the chart's Hover hidden", false, true, false},
      {"the series' own hover hidden", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chart->FreeAllSeries();
    TBarSeries* bars = AddBars<THoverBars>({4, 7, 5});
    Chart->Hover()->SetVisible(c.chartHover);
    // The series' own switch, separate from the chart's Hover above.
    bars->Selected()->Hover()->SetVisible(c.seriesHover);
    Paint();
    for (int index = 0; index < 3; ++index) {
      Move(Centre(bars->CalcBarBounds(index)));
      EXPECT_EQ(bars->Selected()->HoverIndex(), c.tracks ? index : -1) << "over bar " << index;
    }
    // One pixel below the plot's top is above every bar: the hovered index drops to -1.
    Move(QPoint(Centre(bars->CalcBarBounds(1)).x(), Chart->ChartRect().Top + 1));
    EXPECT_EQ(bars->Selected()->HoverIndex(), -1) << "above the bars";
  }
}

// A legend listing one series' values shares the hovered item with that series, both ways:
// hovering a legend row hovers the point, and hovering a bar hovers the row. Over the background
// both return to -1.
TEST_F(ChartMouseTest, AValueLegendAndItsSeriesShareTheHoveredItem) {
  TBarSeries* bars = AddBars<THoverBars>({4, 7, 5});
  TChartLegend& legend = *Chart->Legend();
  legend.SetVisible(true);
  Paint();
  // With one series the legend resolves to listing its values, one row per point, so row i matches
  // bar i.
  ASSERT_EQ(legend.ResolvedLegendStyle(), lsValues);
  const std::map<int, QPoint> items = LegendItemPoints(legend);
  // Three rows for three bars.
  ASSERT_EQ(items.size(), 3u);
  for (const auto& [item, at] : items) {
    Move(at);
    EXPECT_EQ(bars->Selected()->HoverIndex(), item) << "the series' point follows legend item " << item;
    EXPECT_EQ(legend.HoverIndex(), item);
  }
  // The reverse direction: hovering a bar sets the matching legend row.
  for (int index = 0; index < 3; ++index) {
    Move(Centre(bars->CalcBarBounds(index)));
    EXPECT_EQ(legend.HoverIndex(), index) << "the legend follows bar " << index;
  }
  // Above the bars both sides drop their hovered item.
  Move(QPoint(Centre(bars->CalcBarBounds(1)).x(), Chart->ChartRect().Top + 1));
  EXPECT_EQ(bars->Selected()->HoverIndex(), -1);
  EXPECT_EQ(legend.HoverIndex(), -1);
}

// With three series and a legend listing series, hovering a point sets the legend's hovered row to
// that series' row. A series not in the legend sets -1, and the legend's own rows hover
// themselves.
TEST_F(ChartMouseTest, ASeriesLegendHoversTheLastSeriesWithAHoveredPoint) {
  // Three side-by-side series; the middle one is not in the legend, so the last series is
  // the legend's second item.
  TBarSeries* first = AddBars<THoverBars>({4, 7, 5});
  // This series gets no legend row, so the last series is the legend's item 1.
  TBarSeries* hidden = AddBars<THoverBars>({3, 6, 4});
  TBarSeries* last = AddBars<THoverBars>({2, 5, 3});
  // Only the first and last series keep rows: items 0 and 1.
  hidden->SetShowInLegend(false);
  TChartLegend& legend = *Chart->Legend();
  legend.SetVisible(true);
  Paint();
  // Several series resolve the legend to one row per series.
  ASSERT_EQ(legend.ResolvedLegendStyle(), lsSeries);
  const struct {
    const char* name;
    TBarSeries* under;
    int legendItem;
  } cases[] = {
      {"the first series", first, 0},
      {"a series not in the legend", hidden, -1},
      {"the last series", last, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Bar 1 of each series in turn. Each series must report its own hovered point, checked by the
    // assert below.
    Move(Centre(c.under->CalcBarBounds(1)));
    ASSERT_EQ(c.under->Selected()->HoverIndex(), 1);
    // The legend's hovered row follows the series under the mouse.
    EXPECT_EQ(legend.HoverIndex(), c.legendItem);
  }
  // Over the legend its own item is hovered.
  for (const auto& [item, at] : LegendItemPoints(legend)) {
    Move(at);
    EXPECT_EQ(legend.HoverIndex(), item);
  }
  // The plot's top-left corner, inside and clear of bars and legend, clears the hover.
  Move(QPoint(Chart->ChartRect().Left + 1, Chart->ChartRect().Top + 1));
  EXPECT_EQ(legend.HoverIndex(), -1);
}

// A new item index or hover index calls the repaint callback only when the matching highlight is
// visible. Setting the current index again calls nothing.
TEST(PloSelected, ANewIndexRepaintsTheOwnerOnlyWhenItsHighlightShows) {
  const struct {
    const char* name;
    bool hover;  // HoverIndex (else ItemIndex)
    bool highlightVisible;
    int value;
    int repaints;
  } cases[] = {
      {"selection shown, new index", false, true, 2, 1},
      {"selection hidden, new index", false, false, 2, 0},
      {"selection shown, same index", false, true, -1, 0},
      {"hover shown, new index", true, true, 2, 1},
      {"hover hidden, new index", true, false, 2, 0},
      {"hover shown, same index", true, true, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int repaints = 0;
    // No owner, and a counting callback in place of a repaint.
    TPloSelected selected(nullptr, [&] { ++repaints; });
    EXPECT_EQ(selected.ItemIndex(), -1);
    EXPECT_EQ(selected.HoverIndex(), -1);
    // Hover cases switch the hover highlight, the others the selection frame.
    if (c.hover)
      selected.Hover()->SetVisible(c.highlightVisible);
    else
      selected.SetVisible(c.highlightVisible);
    // Reset because switching visibility above may itself have repainted. Only the index change is
    // counted.
    repaints = 0;
    if (c.hover)
      selected.SetHoverIndex(c.value);
    else
      selected.SetItemIndex(c.value);
    EXPECT_EQ(repaints, c.repaints);
    EXPECT_EQ(c.hover ? selected.HoverIndex() : selected.ItemIndex(), c.value);
  }
}

// A new TPloSelected starts with its selection hidden and a red frame of width 2. Its hover is
// visible, with a red font and a red pen of width 3 at alpha 128.
TEST(PloSelected, StartsHiddenInRedWithARedHalfTransparentHoverPen) {
  const TPloSelected selected;
  EXPECT_FALSE(selected.Visible());
  EXPECT_EQ(selected.Frame()->Color(), clRed);
  EXPECT_EQ(selected.Frame()->Width(), 2);
  const TPloHover& hover = *selected.Hover();
  EXPECT_TRUE(hover.Visible());
  EXPECT_EQ(hover.Font()->Color(), clRed);
  // The pen's colour is compared with the alpha stripped to 0; its alpha is checked on the next
  // line.
  EXPECT_EQ(ColorFrom(hover.Pen()->Color(), 0), clRed);
  EXPECT_EQ(ColorAlpha(hover.Pen()->Color()), 128) << "half transparent";
  EXPECT_EQ(hover.Pen()->Width(), 3);
}

}  // namespace
}  // namespace plo
