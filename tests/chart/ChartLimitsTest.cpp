// What a chart does with settings and indexes out of their range: pages read from a stored
// chart or copied from another are pulled into range before they are painted, public
// indexes outside their lists raise the library's errors and change nothing, and a
// horizontal legend formats only the items it can show, however long its series.
#include "chart/Chart.h"
#include "engine/TestChart.h"
#include "panel/PloConst.h"
#include "series/BarSeries.h"

#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "support/CanvasSupport.h"
#include "support/Errors.h"
#include "support/TextForm.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <climits>
#include <functional>

namespace plo {
namespace {

using test::TRectSeries;

using test::ReadText;

// A 400 × 300 chart on the recording canvas.
class ChartLimitsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Chart = std::make_unique<TChart>(&Form);
    Chart->SetBounds(0, 0, 400, 300);
    Chart->SetView3D(false);
    UseRecordingCanvas();
  }
  // Reading a chart selects the canvas it stores, freeing the one set before: a test that
  // reads into Chart sets the recording canvas again.
  void UseRecordingCanvas() {
    auto canvas = std::make_unique<test::TRecordingCanvas>();
    Canvas = canvas.get();
    Chart->SetCanvas(std::move(canvas));
  }
  TBarSeries* NewBars(int points) {
    auto* s = new TBarSeries(&Form);
    for (int i = 0; i < points; ++i) s->AddXY(i, i + 1);
    Chart->AddSeries(s);
    return s;
  }
  void Paint() {
    Canvas->Log.clear();
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  }

  TComponent Form{nullptr};
  std::unique_ptr<TChart> Chart;
  test::TRecordingCanvas* Canvas = nullptr;
};

// ---- pages -------------------------------------------------------------------------------------

// Stored pages are read before the series (whose points may even come after the chart is
// loaded): a page below the first is made the first as it is read, and a page beyond the
// points, kept, paints the last page that has points, whatever the page size. (The page
// size comes first here: a page size read after the page pulls it back to the pages there
// are at that moment.)
TEST_F(ChartLimitsTest, PagesFromAStoredChartPaintAPageThatExists) {
  struct TCase {
    const char* Name;
    const char* Pages;
    int Current;
    double First, Last;  // the bottom axis over the points painted
  };
  const TCase cases[] = {
      {"a page beyond the last", "Pages.MaxPointsPerPage = 10\n  Pages.Current = 1000000\n", 1000000, 20, 24},
      {"a page before the first", "Pages.MaxPointsPerPage = 10\n  Pages.Current = -5\n", 1, 0, 9},
      {"the largest page size", "Pages.MaxPointsPerPage = 2147483647\n  Pages.Current = 3\n", 3, 0, 24},
      {"the largest page of the largest size", "Pages.MaxPointsPerPage = 2147483647\n  Pages.Current = 2147483647\n",
       INT_MAX, 0, 24},
      {"the old stream properties", "MaxPointsPerPage = 10\n  Page = -3\n", 1, 0, 9},
  };
  NewBars(25);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->Pages()->SetMaxPointsPerPage(0);
    ReadText(*Chart, QByteArray("object TChart\n  ") + c.Pages + "end\n");
    UseRecordingCanvas();
    EXPECT_EQ(Chart->Pages()->Current(), c.Current);
    Paint();
    EXPECT_EQ(Chart->BottomAxis()->Minimum(), c.First);
    EXPECT_EQ(Chart->BottomAxis()->Maximum(), c.Last);
    Chart->Pages()->PreviousPage();
    EXPECT_LE(Chart->Pages()->Current(), Chart->Pages()->Count()) << "a step lands on a page that exists";
  }
}

// A copy takes the source's pages, read from a file, within the ends that need no series
// (the chart store assigns a chart before it moves the series in): a page below the first
// becomes the first, and a page the copy's points do not reach paints the last page they
// have.
TEST_F(ChartLimitsTest, PagesCopiedFromAStoredChartPaintAPageTheCopyHas) {
  TChart source(&Form);
  auto* longer = new TBarSeries(&Form);
  for (int i = 0; i < 25; ++i) longer->AddXY(i, i);
  source.AddSeries(longer);
  struct TCase {
    const char* Name;
    int Page, Points;
    int Current;
    double First, Last;
  };
  const TCase cases[] = {{"a page before the first", -5, 25, 1, 0, 9},
                         {"as many points", 3, 25, 3, 20, 24},
                         {"fewer points", 3, 15, 3, 10, 14},
                         {"one page", 3, 5, 3, 0, 4}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ReadText(source, QByteArray("object TChart\n  Pages.MaxPointsPerPage = 10\n  Pages.Current = ") +
                         QByteArray::number(c.Page) + "\nend\n");
    TChart copy(&Form);
    copy.SetBounds(0, 0, 400, 300);
    copy.SetCanvas(std::make_unique<test::TRecordingCanvas>());
    auto* bars = new TBarSeries(&Form);
    for (int i = 0; i < c.Points; ++i) bars->AddXY(i, i);
    copy.AddSeries(bars);
    copy.Assign(source);
    EXPECT_EQ(copy.Pages()->MaxPointsPerPage(), 10);
    EXPECT_EQ(copy.Pages()->Current(), c.Current);
    TBitmap target(copy.Width(), copy.Height());
    copy.Draw(&target.Canvas(), copy.GetRectangle());
    EXPECT_EQ(copy.BottomAxis()->Minimum(), c.First);
    EXPECT_EQ(copy.BottomAxis()->Maximum(), c.Last);
  }
}

// ---- ranges ------------------------------------------------------------------------------------

// The depth axis of a 3D chart with a manual range of 1e12 slots: the paint finishes, and
// each series' title is drawn once.
TEST_F(ChartLimitsTest, ADepthAxisWithAHugeManualRangePaintsEachSeriesTitleOnce) {
  Chart->SetView3D(true);
  Chart->Legend()->SetVisible(false);
  NewBars(3)->SetTitle(QStringLiteral("front"));
  NewBars(3)->SetTitle(QStringLiteral("back"));
  TChartAxis& depth = *Chart->DepthAxis();
  depth.SetVisible(true);
  depth.SetMinMax(0, 1e12);
  Paint();
  for (const QString& title : {QStringLiteral("front"), QStringLiteral("back")})
    EXPECT_EQ(Canvas->Log.filter(QRegularExpression(QStringLiteral("^TextOut\\(.*,%1\\)$").arg(title))).size(), 1)
        << title.toStdString();
}

// One stored number of an axis' scale, however extreme: the paint finishes, and what the
// axes generate is bounded by their pixels (at most a label and a tick per pixel, and all
// the lines a paint draws a few per pixel of the chart), whatever the step, base or count.
TEST_F(ChartLimitsTest, AxisSequencesFromStoredNumbersStayWithinTheAxisPixels) {
  struct TCase {
    const char* Name;
    const char* Stored;
  };
  const TCase cases[] = {
      {"a denormal increment", "LeftAxis.Increment = 4.94065645841247E-324\n"},
      {"a denormal increment with a manual range",
       "LeftAxis.Automatic = False\n  LeftAxis.AutomaticMaximum = False\n  LeftAxis.AutomaticMinimum = False\n"
       "  LeftAxis.Maximum = 1E300\n  LeftAxis.Minimum = -1E300\n  LeftAxis.Increment = 4.94065645841247E-324\n"},
      {"the smallest normal increment", "BottomAxis.Increment = 2.2250738585072E-308\n"},
      {"the largest increment", "LeftAxis.Increment = 1.7E308\n"},
      {"the largest minor tick count",
       "LeftAxis.MinorTickCount = 2147483647\n  LeftAxis.MinorGrid.Visible = True\n"
       "  BottomAxis.MinorTickCount = 2147483647\n  BottomAxis.MinorGrid.Visible = True\n"},
      {"the largest minor tick count on a logarithmic axis",
       "LeftAxis.Logarithmic = True\n  LeftAxis.MinorTickCount = 2147483647\n  LeftAxis.MinorGrid.Visible = True\n"},
      {"a logarithmic axis over 600 decades",
       "LeftAxis.Logarithmic = True\n  LeftAxis.Automatic = False\n  LeftAxis.AutomaticMaximum = False\n"
       "  LeftAxis.AutomaticMinimum = False\n  LeftAxis.Maximum = 1E300\n  LeftAxis.Minimum = 1E-300\n"
       "  LeftAxis.MinorTickCount = 2147483647\n  LeftAxis.MinorGrid.Visible = True\n"},
      {"a logarithmic base barely above 1",
       "LeftAxis.Logarithmic = True\n  LeftAxis.LogarithmicBase = 1.0000000001\n"},
      {"a logarithmic base of the largest double",
       "LeftAxis.Logarithmic = True\n  LeftAxis.LogarithmicBase = 1.7E308\n  LeftAxis.MinorTickCount = 2147483647\n"},
      {"a depth axis with a denormal increment",
       "View3D = True\n  DepthAxis.Visible = True\n  DepthAxis.LabelStyle = talValue\n"
       "  DepthAxis.Increment = 4.94065645841247E-324\n  DepthAxis.MinorTickCount = 2147483647\n"},
      {"a depth axis over 1e300 with the largest minor tick count",
       "View3D = True\n  DepthAxis.Visible = True\n  DepthAxis.Automatic = False\n"
       "  DepthAxis.AutomaticMaximum = False\n  DepthAxis.AutomaticMinimum = False\n"
       "  DepthAxis.Maximum = 1E300\n  DepthAxis.Minimum = 0\n  DepthAxis.MinorTickCount = 2147483647\n"},
  };
  NewBars(25);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ReadText(*Chart, QByteArray("object TChart\n  Width = 400\n  Height = 300\n  ") + c.Stored + "end\n");
    UseRecordingCanvas();
    Paint();
    const TChartAxis* axes[] = {Chart->LeftAxis(), Chart->BottomAxis(), Chart->DepthAxis()};
    for (const TChartAxis* axis : axes) {
      const size_t pixels = size_t(std::max(axis->IAxisSize, 0)) + 1;
      EXPECT_LE(axis->GeneratedLabels().size(), pixels);
      EXPECT_LE(axis->Tick().size(), pixels);
    }
    EXPECT_LE(Canvas->Log.size(), qsizetype(4 * (Chart->Width() + Chart->Height())));
  }
}

// A slot, a depth or a border of billions of pixels would build the walls and regions of a
// 3D chart over polygons that size: each is pulled into its range as it is set, by a call
// or from a file, and the chart paints.
TEST_F(ChartLimitsTest, HugeDepthsAndBordersArePulledIntoTheirRange) {
  struct TCase {
    const char* Name;
    const char* Stored;  // in a bar series (Series1) unless it names the chart's own setting
    std::function<void(TChart&, TChartSeries&, int)> Set;
    std::function<int(const TChart&, const TChartSeries&)> Get;
    int Value, Expected;
  };
  const auto setZOrder = [](TChart&, TChartSeries& s, int v) { s.SetZOrder(v); };
  const auto zOrder = [](const TChart&, const TChartSeries& s) { return s.StoredZOrder(); };
  const auto setDepth = [](TChart&, TChartSeries& s, int v) { s.SetDepth(v); };
  const auto depth = [](const TChart&, const TChartSeries& s) { return s.Depth(); };
  const auto setBorder = [](TChart& c, TChartSeries&, int v) { c.SetBorderWidth(v); };
  const auto border = [](const TChart& c, const TChartSeries&) { return c.BorderWidth(); };
  const TCase cases[] = {
      {"the largest z order", "ZOrder", setZOrder, zOrder, INT_MAX, TChartSeries::ZOrderLimit},
      {"the smallest z order: automatic", "ZOrder", setZOrder, zOrder, INT_MIN, -1},
      {"the largest depth", "Depth", setDepth, depth, INT_MAX, TChartSeries::DepthLimit},
      {"the smallest depth: the slot's", "Depth", setDepth, depth, INT_MIN, -1},
      {"the largest border width", "BorderWidth", setBorder, border, INT_MAX, TChart::BorderWidthLimit},
      {"a negative border width", "BorderWidth", setBorder, border, INT_MIN, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray setting = QByteArray(c.Stored) + " = " + QByteArray::number(c.Value) + "\n";
    const bool ofChart = QByteArray(c.Stored) == "BorderWidth";
    ReadText(*Chart, "object TChart\n  Width = 400\n  Height = 300\n  View3D = True\n" +
                         (ofChart ? "  " + setting : QByteArray()) + "  object Series1: TBarSeries\n" +
                         (ofChart ? QByteArray() : "    " + setting) + "  end\nend\n");
    UseRecordingCanvas();
    ASSERT_EQ(Chart->SeriesCount(), 1);
    TChartSeries& series = *Chart->Series(0);
    EXPECT_EQ(c.Get(*Chart, series), c.Expected) << "as read";
    series.FillSampleValues(5);
    Paint();
    c.Set(*Chart, series, 0);
    c.Set(*Chart, series, c.Value);
    EXPECT_EQ(c.Get(*Chart, series), c.Expected) << "as set";
    Chart->FreeAllSeries();
  }
}

// Margins and the axis' sizes and offsets called directly with a number no paint can use
// raise the error a file holding it gets, naming the property, and keep their value.
TEST_F(ChartLimitsTest, SizesAndOffsetsBeyondTheirRangeAreRefusedBySetters) {
  struct TCase {
    const char* Name;
    std::function<void(TChart&, int)> Set;
    std::function<int(TChart&)> Get;
  };
  const TCase cases[] = {
      {"MarginTop", [](TChart& c, int v) { c.SetMarginTop(v); }, [](TChart& c) { return c.MarginTop(); }},
      {"MarginLeft", [](TChart& c, int v) { c.SetMargin(0, v); }, [](TChart& c) { return c.MarginLeft(); }},
      {"MaximumOffset", [](TChart& c, int v) { c.LeftAxis()->SetMaximumOffset(v); },
       [](TChart& c) { return c.LeftAxis()->MaximumOffset(); }},
      {"MinimumOffset", [](TChart& c, int v) { c.BottomAxis()->SetMinimumOffset(v); },
       [](TChart& c) { return c.BottomAxis()->MinimumOffset(); }},
      {"LabelsSeparation", [](TChart& c, int v) { c.LeftAxis()->SetLabelsSeparation(v); },
       [](TChart& c) { return c.LeftAxis()->LabelsSeparation(); }},
      {"LabelsSize", [](TChart& c, int v) { c.LeftAxis()->SetLabelsSize(v); },
       [](TChart& c) { return c.LeftAxis()->LabelsSize(); }},
      {"TickLength", [](TChart& c, int v) { c.LeftAxis()->SetTickLength(v); },
       [](TChart& c) { return c.LeftAxis()->TickLength(); }},
      {"TickInnerLength", [](TChart& c, int v) { c.LeftAxis()->SetTickInnerLength(v); },
       [](TChart& c) { return c.LeftAxis()->TickInnerLength(); }},
      {"MinorTickLength", [](TChart& c, int v) { c.LeftAxis()->SetMinorTickLength(v); },
       [](TChart& c) { return c.LeftAxis()->MinorTickLength(); }},
      {"TitleSize", [](TChart& c, int v) { c.LeftAxis()->SetTitleSize(v); },
       [](TChart& c) { return c.LeftAxis()->TitleSize(); }},
  };
  NewBars(5);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Set(*Chart, 7);
    for (const int value : {INT_MAX, INT_MIN, 1'000'000, -10'001}) {
      EXPECT_EQ(test::ErrorOf<EPropertyError>([&] { c.Set(*Chart, value); }),
                QStringLiteral("Invalid property value for %1: %2 is not between -10000 and 10000")
                    .arg(QLatin1String(c.Name))
                    .arg(value))
          << value;
      EXPECT_EQ(c.Get(*Chart), 7) << value;
    }
    c.Set(*Chart, 10'000);  // the ends of the range are taken, and paint
    Paint();
    c.Set(*Chart, -10'000);
    Paint();
    c.Set(*Chart, 0);
  }
}

// ---- public indexes ----------------------------------------------------------------------------

// Each call with -1, the count and a huge index: the library's message (or, where a row's
// message is empty, no error: RemoveSeries(IndexOf(s)) of a series not in the chart does
// nothing), and the chart, its series, their points and the legend's items as they were.
TEST_F(ChartLimitsTest, PublicIndexesOutsideTheirListsRaiseTheLibrarysErrorAndChangeNothing) {
  TBarSeries* first = NewBars(3);
  TBarSeries* second = NewBars(4);
  first->SetTitle(QStringLiteral("first"));
  second->SetTitle(QStringLiteral("second"));
  Chart->Legend()->SetLegendStyle(lsValues);
  Chart->Legend()->SetSeries(second);
  TCustomSeriesList list;
  list.Add(first);
  list.Add(second);
  const auto listError = [](int index, int) { return PlatformConsts::SListIndexError.arg(index); };
  const auto negativeDoesNothing = [](int index, int) {
    return index < 0 ? QString() : PlatformConsts::SListIndexError.arg(index);
  };
  const auto pointError = [](int index, int count) {
    return Format(PloConst::PloMsgPointIndexBounds, index, count - 1);
  };
  struct TCall {
    const char* Name;
    int Count;
    std::function<void(int)> Call;
    std::function<QString(int index, int count)> Message;
  };
  const TCall calls[] = {
      {"Series", 2, [&](int i) { Chart->Series(i); }, listError},
      {"RemoveSeries", 2, [&](int i) { Chart->RemoveSeries(i); }, negativeDoesNothing},
      {"ExchangeSeries, first index", 2, [&](int i) { Chart->ExchangeSeries(i, 0); }, listError},
      {"ExchangeSeries, second index", 2, [&](int i) { Chart->ExchangeSeries(0, i); }, listError},
      {"SeriesList()[i]", 2, [&](int i) { Chart->SeriesList()[i]; }, listError},
      {"SeriesList().Items(i)", 2, [&](int i) { Chart->SeriesList().Items(i); }, listError},
      {"series list Delete", 2, [&](int i) { list.Delete(i); }, listError},
      {"series list Exchange", 2, [&](int i) { list.Exchange(0, i); }, listError},
      {"series list Move from", 2, [&](int i) { list.Move(i, 0); }, listError},
      {"series list Move to", 2, [&](int i) { list.Move(0, i); }, listError},
      {"series list Insert", 3, [&](int i) { list.Insert(i, first); }, listError},
      {"LegendString", 4, [&](int i) { second->LegendString(i, ltsLeftValue); }, pointError},
      {"MarkPercent", 4, [&](int i) { second->MarkPercent(i, true); }, pointError},
      {"GetMarkValue", 4, [&](int i) { second->GetMarkValue(i); }, pointError},
      {"MarkTextForStyle", 4, [&](int i) { second->MarkTextForStyle(false, i, smsLabelPercentValue); }, pointError},
      {"legend Items().Item", 4, [&](int i) { Chart->Legend()->Items()->Item(i); }, listError},
  };
  const auto state = [&] {
    QStringList s;
    for (TChartSeries* series : Chart->SeriesList()) s << series->Title() + QString::number(series->Count());
    s << QString::number(list.Count()) << QString::number(Chart->Legend()->Items()->Count());
    return s;
  };
  const QStringList before = state();
  for (const TCall& c : calls)
    for (const int index : {-1, c.Count, INT_MAX}) {
      SCOPED_TRACE(std::string(c.Name) + " with " + std::to_string(index));
      if (const QString message = c.Message(index, c.Count); message.isEmpty())
        EXPECT_NO_THROW(c.Call(index));
      else
        EXPECT_EQ(test::ErrorOf<Exception>([&] { c.Call(index); }), message);
      EXPECT_EQ(state(), before);
    }
  // Inside the lists the same calls work: the legend's items grow up to the items it lists.
  EXPECT_EQ(Chart->Series(1), second);
  EXPECT_EQ(second->GetMarkValue(3), 4);
  EXPECT_NE(Chart->Legend()->Items()->Item(3), nullptr);
  EXPECT_EQ(Chart->Legend()->Items()->Count(), 4);
}

// ---- a horizontal legend of a long series ------------------------------------------------------

// A top legend of the values of a long series shows some rows of columns; it formats the
// items that could fit, not every point, and draws the same items at the same places as
// the legend of a series that holds just the points shown and one more.
TEST_F(ChartLimitsTest, AHorizontalLegendFormatsOnlyTheItemsThatCanBeShown) {
  Chart->Legend()->SetAlignment(laTop);
  Chart->Legend()->SetLegendStyle(lsValues);
  int formatted = 0;
  Chart->OnGetLegendText = [&](TCustomAxisPanel*, TLegendStyle, int, QString&) { ++formatted; };
  // Values of four digits, so that every text has the width of every other.
  const auto fill = [](TRectSeries& s, int points) {
    s.BeginUpdate();
    for (int i = 0; i < points; ++i) s.AddXY(i, 1000 + i % 9000);
    s.EndUpdate();
  };
  // The texts drawn inside the legend's rectangle.
  const auto drawnItems = [this] {
    static const QRegularExpression text(QStringLiteral("^TextOut\\((-?\\d+),(-?\\d+),.*\\)$"));
    const TRect legend = Chart->Legend()->RectLegend();
    QStringList texts;
    for (const QString& line : Canvas->Log) {
      const QRegularExpressionMatch m = text.match(line);
      if (!m.hasMatch()) continue;
      const int x = m.captured(1).toInt(), y = m.captured(2).toInt();
      if (x >= legend.Left && x < legend.Right && y >= legend.Top && y < legend.Bottom) texts << line;
    }
    return texts;
  };
  auto* series = new TRectSeries(&Form);
  fill(*series, 100'000);
  Chart->AddSeries(series);
  Paint();
  const int shown = Chart->Legend()->LastValue() + 1;
  ASSERT_GT(shown, 10);
  ASSERT_EQ(shown, Chart->Legend()->NumCols() * Chart->Legend()->NumRows()) << "every row full";
  EXPECT_GE(formatted, shown);
  EXPECT_LT(formatted, 10'000) << "no text for each of the 100,000 points";
  const QStringList drawn = drawnItems();
  ASSERT_EQ(int(drawn.size()), shown);

  series->Clear();
  fill(*series, shown + 1);
  Paint();
  EXPECT_EQ(Chart->Legend()->LastValue() + 1, shown);
  EXPECT_EQ(drawnItems(), drawn);
}

}  // namespace
}  // namespace plo
