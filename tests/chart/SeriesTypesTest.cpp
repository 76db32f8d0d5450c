// The series type registry and the tool type lists.
#include "chart/SeriesTypes.h"

#include "engine/ChartSeries.h"
#include "panel/ColorPalettes.h"

#include <gtest/gtest.h>

#include <memory>

namespace plo {

// Minimal classes whose class info is all the registry and tool lists use.
class TLineTestSeries : public TChartSeries {
  PLO_CLASS(TLineTestSeries)
public:
  using TChartSeries::TChartSeries;
};
PLO_PUBLISH(TLineTestSeries, TChartSeries, table) {}

// Never registered, so its description falls back to the class name.
class TUnregisteredTestSeries : public TChartSeries {
  PLO_CLASS(TUnregisteredTestSeries)
public:
  using TChartSeries::TChartSeries;
};
PLO_PUBLISH(TUnregisteredTestSeries, TChartSeries, table) {}

class TAverageTestFunction : public TComponent {
  PLO_CLASS(TAverageTestFunction)
public:
  using TComponent::TComponent;
};
PLO_PUBLISH(TAverageTestFunction, TComponent, table) {}

class TCursorTestTool : public TComponent {
  PLO_CLASS(TCursorTestTool)
public:
  using TComponent::TComponent;
};
PLO_PUBLISH(TCursorTestTool, TComponent, table) {}

namespace {

QString LineText = QStringLiteral("Line");
// The "\r" is expected back as a space from Caption().
QString HorizBarText = QStringLiteral("Horizontal\rBar");
QString AverageText = QStringLiteral("Average");
QString FunctionsPage = QStringLiteral("Functions");

// Unregisters every test class after each test, even one stopped by a failed ASSERT, so no entry
// leaks into the next test.
struct RegistryFixture : ::testing::Test {
  void TearDown() override {
    UnregisterSeries({&TLineTestSeries::StaticClass()});
    UnregisterFunctions({&TAverageTestFunction::StaticClass()});
    UnregisterTools({&TCursorTestTool::StaticClass()});
  }
  // Counts list entries whose series class is c, main entries and sub-types alike.
  int EntriesOf(const TClassInfo* c) {
    int n = 0;
    for (int i = 0; i < PloSeriesTypesList().Count(); ++i) n += PloSeriesTypesList()[i]->SeriesClass == c;
    return n;
  }
};

TEST_F(RegistryFixture, OneMainEntryPerClassAndSubTypesAppended) {
  const TClassInfo* line = &TLineTestSeries::StaticClass();
  RegisterSeries(*line, LineText);
  // A second registration of the same class must not add a second main entry.
  RegisterSeries(*line, LineText);
  EXPECT_EQ(EntriesOf(line), 1);
  // Sub-index 3 adds its own entry beside the main one, which keeps sub-index 0.
  RegisterSeriesType(line, nullptr, HorizBarText, 3, 1, FunctionsPage);
  EXPECT_EQ(EntriesOf(line), 2);
  TPloSeriesType* main = PloSeriesTypesList().Find(line, 0);
  TPloSeriesType* sub = PloSeriesTypesList().Find(line, 3);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(main->SubIndex, 0);
  // Registered without a page or count, the main entry is expected to take "Standard" and 2
  // gallery series.
  EXPECT_EQ(main->GalleryPage, QStringLiteral("Standard"));
  EXPECT_EQ(main->NumGallerySeries, 2);
  EXPECT_EQ(sub->SubIndex, 3);
  EXPECT_EQ(sub->Caption(), QStringLiteral("Horizontal Bar"));
  EXPECT_EQ(PloSeriesTypesList().Find(QStringLiteral("TLineTestSeries")), line);
  EXPECT_EQ(GetClass(QStringLiteral("TLineTestSeries")), line);  // known to stored charts
  // Removes the sub-type entry too, so the count drops from 2 to 0.
  UnregisterSeries({line});
  EXPECT_EQ(EntriesOf(line), 0);
}

TEST_F(RegistryFixture, FunctionEntriesAreNeverFoundAsSeries) {
  RegisterFunction(TAverageTestFunction::StaticClass(), AverageText);
  // An entry naming a function class must be skipped by both lookups, by class and sub-index and
  // by name.
  RegisterSeriesType(&TLineTestSeries::StaticClass(), &TAverageTestFunction::StaticClass(), AverageText, 0, 2,
                     FunctionsPage);
  EXPECT_EQ(PloSeriesTypesList().Find(&TLineTestSeries::StaticClass(), 0), nullptr);
  EXPECT_EQ(PloSeriesTypesList().Find(QStringLiteral("TLineTestSeries")), nullptr);
  // Unregistering the function also removes the series-type entry that names it, leaving no line
  // entries.
  UnregisterFunctions({&TAverageTestFunction::StaticClass()});
  EXPECT_EQ(EntriesOf(&TLineTestSeries::StaticClass()), 0);
}

TEST_F(RegistryFixture, DescriptionIsTheRegisteredTextOrTheClassName) {
  RegisterSeries(TLineTestSeries::StaticClass(), LineText);
  TLineTestSeries line(nullptr);
  TUnregisteredTestSeries other(nullptr);
  EXPECT_EQ(SeriesTypeDescription(line), QStringLiteral("Line"));
  EXPECT_EQ(SeriesTypeDescription(other), QStringLiteral("TUnregisteredTestSeries"));
}

// A third-party registration passes strings that end with the call: the registry keeps its
// own copies. The strings are overwritten before they are freed, so that a registry that
// kept their addresses fails here even without the address sanitizer.
TEST_F(RegistryFixture, TheRegistryKeepsCopiesOfTheStringsItIsHanded) {
  const TClassInfo* line = &TLineTestSeries::StaticClass();
  // Heap strings, so reset really frees them and a registry that kept their addresses reads freed
  // memory.
  auto description = std::make_unique<QString>(QStringLiteral("My series"));
  auto page = std::make_unique<QString>(QStringLiteral("My page"));
  RegisterSeries(*line, *description, *page, 1);
  *description = QStringLiteral("overwritten");
  *page = QStringLiteral("overwritten");
  description.reset();
  page.reset();
  TLineTestSeries series(nullptr);
  EXPECT_EQ(SeriesTypeDescription(series), QStringLiteral("My series"));
  ASSERT_NE(PloSeriesTypesList().Find(line, 0), nullptr);
  EXPECT_EQ(PloSeriesTypesList().Find(line, 0)->GalleryPage, QStringLiteral("My page"));

  // The concatenation is a temporary that dies when the call returns.
  RegisterFunction(TAverageTestFunction::StaticClass(), QStringLiteral("My") + QStringLiteral(" function"));
  // A new function entry is expected at the end of the list.
  const TPloSeriesType* function = PloSeriesTypesList()[PloSeriesTypesList().Count() - 1];
  ASSERT_EQ(function->FunctionClass, &TAverageTestFunction::StaticClass());
  EXPECT_EQ(function->Caption(), QStringLiteral("My function"));
}

TEST_F(RegistryFixture, ToolTypesAreKeptOnceAndRegisteredAsClasses) {
  const TClassInfo* tool = &TCursorTestTool::StaticClass();
  // The class is passed twice in one call; the test expects it to end up as the list's last entry.
  RegisterTools({tool, tool});
  EXPECT_EQ(PloToolTypesList().IndexOf(tool), PloToolTypesList().Count() - 1);
  EXPECT_EQ(GetClass(QStringLiteral("TCursorTestTool")), tool);
  UnregisterTools({tool});
  EXPECT_EQ(PloToolTypesList().IndexOf(tool), -1);
  EXPECT_EQ(GetClass(QStringLiteral("TCursorTestTool")), nullptr);
  // Animation tools are kept in their own list, with their own register and unregister calls.
  RegisterAnimationTools({tool});
  EXPECT_GE(PloAnimationToolTypesList().IndexOf(tool), 0);
  UnregisterAnimationTools({tool});
  EXPECT_EQ(PloAnimationToolTypesList().IndexOf(tool), -1);
}

// Start-up registration installs the engine's hooks: a series outside any chart that colours
// each point takes the default palette's entries (repeating), not clDefault.
TEST(SeriesDataRegistration, PointsOutsideAChartTakeTheDefaultPalette) {
  TChartSeries s(nullptr);
  s.SetColorEachPoint(true);
  const TColorArray& palette = DefaultColorPalette();
  ASSERT_FALSE(palette.empty());
  const int n = int(palette.size());
  for (int i : {0, 1, n - 1, n, 2 * n + 3}) {
    // Indices wrap around the palette: n gives entry 0 and 2n+3 gives entry 3 mod n.
    EXPECT_EQ(s.PointColor(i), palette[size_t(i % n)]) << i;
    EXPECT_NE(s.PointColor(i), clDefault) << i;
  }
  // A colour set on a point overrides the palette entry for that index.
  s.SetPointColor(1, clRed);  // a point's own colour still wins
  EXPECT_EQ(s.PointColor(1), clRed);
}

}  // namespace
}  // namespace plo
