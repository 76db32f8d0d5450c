// The tool framework as the chart drives it: the steps of each series' drawing, the mouse
// leaving, keys and drags reaching tools then animations, a cancelling tool stopping the
// chart's zoom, tools that hold a series or an axis losing it when it is freed, the axis
// stored by its place, and the registry of tool classes.
#include "Initialize.h"
#include "chart/Chart.h"
#include "chart/CursorTool.h"
#include "chart/SeriesTypes.h"
#include "engine/ChartAxis.h"
#include "engine/TestChart.h"
#include "series/BarSeries.h"

#include "platform/Forms.h"
#include "support/ShownChart.h"
#include "platform/Streaming.h"
#include "support/TextForm.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace plo {
namespace {

// A tool (or, with the list it names, an animation entry) that logs the steps and keys it
// is told.
class TTraceTool : public TPloCustomTool {
public:
  // The log is held by reference, so it must outlive the tool; the fixture's Log is declared
  // before Form, and members are destroyed in reverse order, so the Form that owns the tools goes
  // first.
  TTraceTool(TComponent* owner, QStringList& log, QString name)
      : TPloCustomTool(owner), FLog(log), FName(std::move(name)) {}
  // When set, a mouse-down asks the parent chart to cancel the mouse action, so the later tools
  // and the drag are meant to see nothing more of it.
  bool CancelOnDown = false;
  // Each entry reads as name, step name, series title, for example "tool stBeforeSeries A", which
  // is the form the expected lists in the tests use.
  void SeriesStepEvent(TChartToolEvent event, TChartSeries& series) override {
    FLog << QStringLiteral("%1 %2 %3").arg(FName, EnumInfo(event).Name(event), series.Title());
  }
  // Only the mouse-leave step is logged, so any other chart step leaves the expected lists
  // unchanged.
  void ChartStepEvent(TChartToolEvent event) override {
    if (event == stMouseLeave) FLog << FName + QStringLiteral(" stMouseLeave");
  }
  void ChartMouseAction(TChartMouseEvent event, TMouseButton, TShiftState, int, int) override {
    if (event == cmeDown) FLog << FName + QStringLiteral(" cmeDown");
    // ParentChart() is only dereferenced here, which relies on the tool having been added to a
    // chart's Tools before any mouse input reaches it.
    if (event == cmeDown && CancelOnDown) ParentChart()->SetCancelMouse(true);
  }
  void ChartKeyAction(TChartKeyEvent event, uint16_t&, TShiftState) override {
    if (event == ckeDown) FLog << FName + QStringLiteral(" ckeDown");
  }
  void ChartDragAction(TChartDragEvent event, TPersistent*, bool&, int, int) override {
    if (event == cdeOver) FLog << FName + QStringLiteral(" cdeOver");
  }

private:
  QStringList& FLog;
  QString FName;
};

// Logs each entry with an "animation" prefix so its place between the tools' entries can be
// checked; it has no mouse override, so mouse-downs never show up from it.
class TTraceAnimation : public TPloCustomAnimation {
public:
  TTraceAnimation(TComponent* owner, QStringList& log) : TPloCustomAnimation(owner), FLog(log) {}
  void Play() override {}
  void SeriesStepEvent(TChartToolEvent event, TChartSeries& series) override {
    FLog << QStringLiteral("animation %1 %2").arg(EnumInfo(event).Name(event), series.Title());
  }
  void ChartStepEvent(TChartToolEvent event) override {
    if (event == stMouseLeave) FLog << QStringLiteral("animation stMouseLeave");
  }
  void ChartKeyAction(TChartKeyEvent event, uint16_t&, TShiftState) override {
    if (event == ckeDown) FLog << QStringLiteral("animation ckeDown");
  }
  void ChartDragAction(TChartDragEvent event, TPersistent*, bool&, int, int) override {
    if (event == cdeOver) FLog << QStringLiteral("animation cdeOver");
  }

private:
  QStringList& FLog;
};

class ToolsTest : public ::testing::Test {
protected:
  // The chart is placed on a form that is shown and made active, so it has a window that QTest
  // input and paint requests can reach.
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Chart = test::PlaceChart(*Form);
    test::ShowActive(*Form);
  }
  template <class S>
  S* AddSeries(const QString& title, const std::vector<double>& values) {
    // Each series is owned by the form rather than by the chart, so it lives until the form is
    // freed or it is deleted.
    auto* s = new S(Form.get());
    s->SetTitle(title);
    for (double v : values) s->Add(v);
    Chart->AddSeries(s);
    return s;
  }
  // Logs the series' own before- and after-values events beside the tools' steps.
  void TraceValuesEvents(TChartSeries& s) {
    // The lambdas capture this and write to Log, which is declared before Form and so still exists
    // whenever a form-owned series calls them.
    s.BeforeDrawValues = [this](TChartSeries* series) { Log << QStringLiteral("values ") + series->Title(); };
    s.AfterDrawValues = [this](TChartSeries* series) { Log << QStringLiteral("after values ") + series->Title(); };
  }
  void Paint() {
    // processEvents runs the queued paint, so the whole drawing and its log entries are finished
    // when Paint returns.
    Chart->Repaint();
    QApplication::processEvents();
  }
  // The chart's native widget, used as the target for synthetic Qt input.
  QWidget* Window() const { return Chart->Handle(); }

  QStringList Log;
  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
};

// ---- steps ------------------------------------------------------------------------------------

TEST_F(ToolsTest, EachSeriesDrawingIsFramedByToolStepsBeforeItsValuesEvents) {
  // One series alone, and two bars that share a slot (drawn point by point across both).
  Chart->Tools()->Add(new TTraceTool(Form.get(), Log, QStringLiteral("tool")));
  // The inactive tool never appears in any expected list, which shows that inactive tools are
  // skipped for every step.
  Chart->Tools()->Add(new TTraceTool(Form.get(), Log, QStringLiteral("idle")))->SetActive(false);
  Chart->Animations()->Add(new TTraceAnimation(Form.get(), Log));
  auto* alone = AddSeries<test::TRectSeries>(QStringLiteral("A"), {1, 3});
  TraceValuesEvents(*alone);
  Paint();
  // For one series, each step goes to the tools and then to the animations, and both happen before
  // the series' own values event at that stage.
  EXPECT_EQ(Log, (QStringList{"tool stBeforeSeries A", "animation stBeforeSeries A", "values A",
                              "tool stAfterSeries A", "animation stAfterSeries A", "after values A"}));

  // Side by side in 3D the bars of both series share one slot.
  Chart->FreeAllSeries();
  // The animations are cleared so that the second expectation contains only the active tool and
  // the values events.
  Chart->Animations()->Clear();
  Chart->SetView3D(true);
  auto* first = AddSeries<TBarSeries>(QStringLiteral("B1"), {1, 3});
  auto* second = AddSeries<TBarSeries>(QStringLiteral("B2"), {2, 4});
  TraceValuesEvents(*first);
  TraceValuesEvents(*second);
  // The series added above may already have logged entries, so the log is emptied and only this
  // paint is compared.
  Log.clear();
  Paint();
  // Both before steps, each followed by its values event, come before either after step, so the
  // drawings of B1 and B2 are open at the same time.
  EXPECT_EQ(Log, (QStringList{"tool stBeforeSeries B1", "values B1", "tool stBeforeSeries B2", "values B2",
                              "tool stAfterSeries B1", "after values B1", "tool stAfterSeries B2",
                              "after values B2"}));
}

TEST_F(ToolsTest, AToolFreeingTheSeriesInItsStepEndsThatSeriesDrawing) {
  auto* doomed = AddSeries<test::TRectSeries>(QStringLiteral("A"), {1, 3});
  TraceValuesEvents(*doomed);
  struct TFreeing : TPloCustomTool {
    using TPloCustomTool::TPloCustomTool;
    void SeriesStepEvent(TChartToolEvent event, TChartSeries& series) override {
      // The series is deleted while its drawing is in progress; the test expects the chart to drop
      // it and to skip everything that would follow for that series.
      if (event == stBeforeSeries) delete &series;
    }
  };
  Chart->Tools()->Add(new TFreeing(Form.get()));
  // Added after the freeing tool, this tool gets the before step only once the series has been
  // freed, so an empty log shows that the remaining tools and the values events were both skipped.
  Chart->Tools()->Add(new TTraceTool(Form.get(), Log, QStringLiteral("later")));
  Paint();
  EXPECT_EQ(Chart->SeriesCount(), 0);
  EXPECT_TRUE(Log.isEmpty()) << Log.join(", ").toStdString();
}

TEST_F(ToolsTest, MouseLeavingResetsTheHoverThenToolsAndAnimationsAreTold) {
  auto* bars = AddSeries<TBarSeries>(QStringLiteral("B"), {4, 7, 5});
  bars->Marks()->SetVisible(false);
  Chart->Tools()->Add(new TTraceTool(Form.get(), Log, QStringLiteral("tool")));
  Chart->Tools()->Add(new TTraceTool(Form.get(), Log, QStringLiteral("idle")))->SetActive(false);
  Chart->Animations()->Add(new TTraceAnimation(Form.get(), Log));
  Paint();
  bars->Selected()->SetHoverIndex(1);
  // Minus two is neither a hover index nor the reset value of minus one, so the check shows both
  // that the probe ran and what it saw.
  int hoverWhenTold = -2;
  struct THoverProbe : TPloCustomTool {
    THoverProbe(TComponent* owner, TChartSeries& s, int& seen) : TPloCustomTool(owner), Series(s), Seen(seen) {}
    void ChartStepEvent(TChartToolEvent event) override {
      if (event == stMouseLeave) Seen = Series.Selected()->HoverIndex();
    }
    TChartSeries& Series;
    int& Seen;
  };
  Chart->Tools()->Add(new THoverProbe(Form.get(), *bars, hoverWhenTold));
  Log.clear();
  QEvent leave(QEvent::Leave);
  // sendEvent delivers the event at once, so every log entry already exists when the next
  // assertion runs.
  QApplication::sendEvent(Window(), &leave);
  // The probe logs nothing and the inactive tool is skipped, so only the traced tool and the
  // animation remain, in that order.
  EXPECT_EQ(Log, (QStringList{"tool stMouseLeave", "animation stMouseLeave"}));
  EXPECT_EQ(hoverWhenTold, -1) << "the hover mark is reset before the tools hear of it";
}

TEST_F(ToolsTest, KeysAndDragsReachTheToolsThenTheAnimations) {
  Chart->Animations()->Add(new TTraceAnimation(Form.get(), Log));
  Chart->Tools()->Add(new TTraceTool(Form.get(), Log, QStringLiteral("tool")));
  Chart->SetFocus();
  QTest::keyPress(Window(), Qt::Key_A);
  // Only ckeDown is logged, so the release adds nothing to the expected list.
  QTest::keyRelease(Window(), Qt::Key_A);
  bool accept = true;
  // The drag is called directly with no source; accept is passed by reference.
  Chart->DragOver(nullptr, 10, 10, dsDragMove, accept);
  EXPECT_EQ(Log, (QStringList{"tool ckeDown", "animation ckeDown", "tool cdeOver", "animation cdeOver"}));
}

TEST_F(ToolsTest, ACancellingToolStopsTheLoopAndTheZoom) {
  auto* bars = AddSeries<TBarSeries>(QStringLiteral("B"), {4, 7, 5});
  bars->Marks()->SetVisible(false);
  // Painting first means the axis range and ChartRect read below come from a drawn chart.
  Paint();
  auto* first = new TTraceTool(Form.get(), Log, QStringLiteral("first"));
  first->CancelOnDown = true;
  Chart->Tools()->Add(first);
  Chart->Tools()->Add(new TTraceTool(Form.get(), Log, QStringLiteral("second")));
  const double minimum = Chart->BottomAxis()->Minimum(), maximum = Chart->BottomAxis()->Maximum();
  const TRect r = Chart->ChartRect();
  // A drag of 100 pixels to the right and 100 down, inside the plot area; the checks below show it
  // changes neither Zoomed nor the bottom axis range.
  const QPoint from(r.Left + 20, r.Top + 20), to(r.Left + 120, r.Top + 120);
  QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, from);
  // (to - from) * i / 4 moves by 25 pixels on each axis per step: +25, +50, +75 and finally +100,
  // which lands on to.
  for (int i = 1; i <= 4; ++i) QTest::mouseMove(Window(), from + (to - from) * i / 4);
  QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, to);
  QApplication::processEvents();
  // Only the first tool's mouse-down is logged, so cancelling stops the loop before the second
  // tool.
  EXPECT_EQ(Log.filter(QStringLiteral("cmeDown")), QStringList{"first cmeDown"});
  EXPECT_FALSE(Chart->Zoomed());
  EXPECT_EQ(Chart->BottomAxis()->Minimum(), minimum);
  EXPECT_EQ(Chart->BottomAxis()->Maximum(), maximum);
}

// ---- what a tool holds --------------------------------------------------------------------------

TEST_F(ToolsTest, ASeriesToolForgetsItsFreedSeriesAndFallsBackToTheChartsAxes) {
  auto* bars = AddSeries<TBarSeries>(QStringLiteral("B"), {4, 7, 5});
  bars->SetVertAxis(aRightAxis);
  auto* cursor = new TCursorTool(Form.get());
  Chart->Tools()->Add(cursor);
  // The vertical axis is taken from the series, which uses the right axis.
  cursor->SetSeries(bars);
  EXPECT_EQ(cursor->GetVertAxis(), Chart->RightAxis());
  // A series on the top and right axes only: without a series of its own the tool takes them.
  auto* topRight = AddSeries<TBarSeries>(QStringLiteral("T"), {1});
  topRight->SetHorizAxis(aTopAxis);
  topRight->SetVertAxis(aRightAxis);
  delete bars;
  // Deleting the series clears the tool's reference to it.
  EXPECT_EQ(cursor->Series(), nullptr);
  EXPECT_EQ(cursor->GetHorizAxis(), Chart->TopAxis());
  EXPECT_EQ(cursor->GetVertAxis(), Chart->RightAxis());
  // Neither the paint nor the mouse move has an assertion; the test passes as long as the tool can
  // draw and handle input without a series.
  Paint();  // and still draws and takes the mouse
  QTest::mouseMove(Window(), QPoint(100, 100));
}

TEST_F(ToolsTest, AnAxisToolForgetsItsFreedCustomAxisAndIsStoredByTheAxisPlace) {
  // Only inherits the constructors, which gives a concrete axis tool with no behaviour of its own.
  struct TAxisTool : TPloCustomToolAxis {
    using TPloCustomToolAxis::TPloCustomToolAxis;
  };
  TChartAxis* custom = Chart->CustomAxes()->AddAxis();
  auto* tool = new TAxisTool(Form.get());
  auto* idle = new TAxisTool(Form.get());
  tool->SetAxis(custom);
  idle->SetAxis(custom);
  idle->SetActive(false);
  EXPECT_EQ(tool->ParentChart(), Chart) << "setting the axis moves the tool to the axis' chart";
  // Both tools are counted, including the inactive one, so setting an axis adds the tool to the
  // chart whether it is active or not.
  EXPECT_EQ(Chart->Tools()->Count(), 2);
  delete custom;
  EXPECT_EQ(tool->Axis(), nullptr);
  EXPECT_EQ(idle->Axis(), nullptr) << "an inactive tool forgets it too";

  // Stored as its place in the chart's axes: the left axis is the third, a custom one after
  // the six standard axes.
  tool->SetAxis(Chart->LeftAxis());
  // The stored AxisID is the zero-based place among the chart's axes: the left axis has index 2.
  EXPECT_TRUE(test::WriteText(*tool).contains("AxisID = 2")) << test::WriteText(*tool).toStdString();
  // The first custom axis was deleted, so this one is the only custom axis and follows the six
  // standard axes (0 to 5) at index 6.
  TChartAxis* second = Chart->CustomAxes()->AddAxis();
  tool->SetAxis(second);
  EXPECT_TRUE(test::WriteText(*tool).contains("AxisID = 6"));
}

// ---- the registry ---------------------------------------------------------------------------------

TEST(ToolTypes, RegisteringAddsOnceToTheListAndTheClassRegistryAndUnregisteringRemovesBoth) {
  // Makes sure the library's own registration has run before the list is inspected.
  PloEnsureInitialized();
  const TClassInfo& cursor = TCursorTool::StaticClass();
  ASSERT_GE(PloToolTypesList().IndexOf(&cursor), 0) << "the library registers its cursor tool";
  const int count = PloToolTypesList().Count();
  // Registering a class that is already listed leaves the count unchanged, so entries are never
  // duplicated.
  RegisterTools({&cursor});
  EXPECT_EQ(PloToolTypesList().Count(), count);
  UnregisterTools({&cursor});
  EXPECT_EQ(PloToolTypesList().IndexOf(&cursor), -1);
  EXPECT_EQ(GetClass(QStringLiteral("TCursorTool")), nullptr);
  // Registering again restores the cursor tool for any later test that looks it up by name.
  RegisterTools({&cursor});
  EXPECT_EQ(GetClass(QStringLiteral("TCursorTool")), &cursor);
  EXPECT_EQ(TCursorTool(nullptr).Description(), QStringLiteral("Cursor"));
}

}  // namespace
}  // namespace plo
