// A chart's window in a Qt layout: it shows with the layout's widget, tells the layout the
// size it prefers and the least it needs, and grows into the room left over.
#include "chart/Chart.h"

#include "Initialize.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace plo {
namespace {

TEST(ChartInALayout, ShowsWithItsParentAndTakesTheRoomLeftOver) {
  PloEnsureInitialized();
  TChart chart(nullptr);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel(QStringLiteral("Above the chart"));
  layout->addWidget(label);
  layout->addWidget(chart.Handle());
  window.resize(600, 500);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QWidget* w = chart.Handle();
  EXPECT_TRUE(w->isVisible()) << "a chart placed in a layout shows with the window";
  EXPECT_EQ(w->sizeHint(), QSize(TCustomPloPanel::PreferredWindowSize.cx, TCustomPloPanel::PreferredWindowSize.cy));
  EXPECT_EQ(w->minimumSizeHint(), QSize(TCustomPloPanel::MinimumWindowSize.cx, TCustomPloPanel::MinimumWindowSize.cy));
  EXPECT_EQ(w->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(w->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  // The label keeps its height, the chart takes the rest, and the control follows.
  EXPECT_GT(w->height(), 500 - 2 * label->sizeHint().height() - 60);
  EXPECT_EQ(chart.Width(), w->width());
  EXPECT_EQ(chart.Height(), w->height());
  // The window shrinks no further than the chart's least size allows.
  window.resize(50, 50);
  QApplication::processEvents();
  EXPECT_GE(w->width(), TCustomPloPanel::MinimumWindowSize.cx);
  EXPECT_GE(w->height(), TCustomPloPanel::MinimumWindowSize.cy);
}

TEST(ChartInALayout, ShowsInItsLayoutAsItsVisibleSaysWhenPlaced) {
  PloEnsureInitialized();
  // Whether the chart is visible when its window is made, when it is put in the layout,
  // and what it is then set to.
  struct TCase {
    const char* Name;
    bool AtWindow, AtPlacing, Then;
  };
  const TCase cases[] = {
      {"hidden throughout", false, false, false},
      {"hidden, then shown", false, false, true},
      {"hidden, shown again before it is placed", false, true, true},
      {"shown, hidden before it is placed", true, false, false},
      {"shown, then hidden", true, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TChart chart(nullptr);
    chart.SetVisible(c.AtWindow);
    QWidget* w = chart.Handle();
    chart.SetVisible(c.AtPlacing);
    QWidget window;
    (new QVBoxLayout(&window))->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(w->isVisible(), c.AtPlacing);
    chart.SetVisible(c.Then);
    EXPECT_EQ(w->isVisible(), c.Then);
  }
}

}  // namespace
}  // namespace plo
