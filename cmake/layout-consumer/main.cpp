// Two charts in a QSplitter beside a QTableView, in a QMainWindow: the charts show, follow
// the window's size, answer a click on a bar, and the window may be closed before or after
// the component that owns the charts is freed. Exit status: the number of failed checks.
#include <Plotwise.h>

#include <QApplication>
#include <QMainWindow>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

int Failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "layout-consumer: FAILED: %s\n", what);
  ++Failures;
}

plo::TChart* MakeChart(plo::TComponent* owner, const QString& title, std::initializer_list<double> values) {
  auto* chart = new plo::TChart(owner);
  chart->Title()->Text()->SetText(title);
  chart->SetView3D(false);
  chart->Legend()->SetVisible(false);
  auto* bars = new plo::TBarSeries(owner);
  chart->AddSeries(bars);
  for (double v : values) bars->Add(v);
  return chart;
}

// The main window with its splitter: the two charts' windows, then a table.
struct TWindow {
  TWindow(plo::TChart* sales, plo::TChart* costs) {
    Splitter->addWidget(sales->Handle());
    Splitter->addWidget(costs->Handle());
    auto* table = new QTableView;
    auto* model = new QStandardItemModel(3, 2, table);
    table->setModel(model);
    Splitter->addWidget(table);
    Main->setCentralWidget(Splitter);
    Main->resize(900, 400);
    Main->show();
    Check(QTest::qWaitForWindowExposed(Main.get()), "the window is shown");
  }
  std::unique_ptr<QMainWindow> Main = std::make_unique<QMainWindow>();
  QSplitter* Splitter = new QSplitter;
};

// The chart's control has the size of its window in the layout.
bool FollowsWindow(plo::TChart* chart) {
  const QWidget* w = chart->Handle();
  return chart->Width() == w->width() && chart->Height() == w->height() && w->width() > 0;
}

void ChartsFollowTheLayoutAndAnswerClicks() {
  auto owner = std::make_unique<plo::TComponent>(nullptr);
  plo::TChart* sales = MakeChart(owner.get(), QStringLiteral("Sales"), {30, 80, 55});
  plo::TChart* costs = MakeChart(owner.get(), QStringLiteral("Costs"), {20, 40, 10});
  TWindow window(sales, costs);
  Check(sales->Handle()->isVisible() && costs->Handle()->isVisible(), "both charts are visible in the splitter");
  Check(FollowsWindow(sales) && FollowsWindow(costs), "the charts take their windows' sizes");
  const int width = sales->Width(), height = sales->Height();

  window.Main->resize(1300, 700);
  QApplication::processEvents();
  Check(FollowsWindow(sales) && sales->Width() > width && sales->Height() > height,
        "the charts grow with the window");

  // A click at the middle of the second bar, through Qt's mouse events.
  int clicked = -1;
  sales->OnClickSeries = [&](plo::TCustomChart*, plo::TChartSeries*, int index, plo::TMouseButton, plo::TShiftState,
                             int, int) { clicked = index; };
  sales->Handle()->repaint();  // the bars are placed by a drawing
  auto* bars = static_cast<plo::TBarSeries*>(sales->Series(0));
  const plo::TRect bar = bars->CalcBarBounds(1);
  const QPoint middle((bar.Left + bar.Right) / 2, (bar.Top + bar.Bottom) / 2);
  QTest::mouseClick(sales->Handle(), Qt::LeftButton, Qt::NoModifier, middle);
  Check(clicked == 1, "a click on the second bar reaches OnClickSeries with its index");

  // The window goes first: the charts lose their windows and live on.
  window.Main->close();
  window.Main.reset();
  Check(!sales->HandleAllocated() && !costs->HandleAllocated(), "the charts forget the windows Qt deleted");
  sales->Repaint();
  owner.reset();
}

void TheChartsOwnerGoesBeforeTheWindow() {
  auto owner = std::make_unique<plo::TComponent>(nullptr);
  plo::TChart* sales = MakeChart(owner.get(), QStringLiteral("Sales"), {30, 80, 55});
  plo::TChart* costs = MakeChart(owner.get(), QStringLiteral("Costs"), {20, 40, 10});
  TWindow window(sales, costs);
  owner.reset();  // the charts and their windows go; the splitter keeps the table
  Check(window.Splitter->count() == 1, "the freed charts' windows leave the splitter");
  window.Main->resize(700, 300);
  QApplication::processEvents();
  window.Main->close();
  window.Main.reset();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ChartsFollowTheLayoutAndAnswerClicks();
  TheChartsOwnerGoesBeforeTheWindow();
  if (Failures == 0) std::printf("layout-consumer: every check passed\n");
  return Failures;
}
