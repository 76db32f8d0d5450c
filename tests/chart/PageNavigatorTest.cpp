// The page navigator: its buttons follow the chart's page and series, a click moves the
// chart to another page, and printing asks the dialog provider for a range of pages and
// prints those into a PDF file (its pages counted by pdfinfo).
#include "chart/PageNavigator.h"

#include "chart/Chart.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "series/BarSeries.h"
#include "support/PdfPages.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace plo {

namespace {

// Answers the print dialog's page range (nullopt: the user cancels) and records what it
// was asked.
class TPageRangeDialogs : public TDialogProvider {
public:
  // Returned unchanged from every PrintPageRange call, so one test can script an answer or a
  // cancel for each case.
  std::optional<TPageRange> Answer;
  // Each request's offered range as (From, To), so a case can check both whether the navigator
  // asked and which pages it offered.
  std::vector<std::pair<int, int>> Asked;
  std::optional<TColor> ChooseColor(TColor, bool, std::vector<TColor>&) override { return std::nullopt; }
  std::optional<TPageRange> PrintPageRange(TPrinter&, TPageRange available) override {
    Asked.emplace_back(available.From, available.To);
    return Answer;
  }
};

// QProcess::execute returns -2 when the program cannot start and -1 when it crashes, so any value
// from zero up means the tool ran, whatever its exit code.
bool HasPdfInfo() { return QProcess::execute(QStringLiteral("pdfinfo"), {QStringLiteral("-v")}) >= 0; }

class PageNavigatorTest : public ::testing::Test {
protected:
  // Builds 25 bars on a chart and links the navigator to it. It points the printer at a PDF in a
  // temporary directory and installs the scripted dialogs, so printing can be checked without a
  // real dialog or printer.
  void SetUp() override {
    // Cleared first so that TearDown's check sees only the messages raised during this test.
    Application->ClearExceptionMessages();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 500, 360);
    Chart = new TChart(Form.get());
    Chart->SetName(QStringLiteral("PagedChart"));
    Chart->SetParent(Form.get());
    Chart->SetBounds(0, 0, 400, 250);
    Bars = new TBarSeries(Form.get());
    for (int i = 0; i < 25; ++i) Bars->Add(10 + i);
    Bars->SetParentChart(Chart);
    Chart->Pages()->SetMaxPointsPerPage(10);  // 25 points: pages of 10, 10 and 5
    Navigator = new TChartPageNavigator(Form.get());
    Navigator->SetParent(Form.get());
    Navigator->SetBounds(0, 300, 160, 25);
    Navigator->SetChart(Chart);
    Form->Show();
    QApplication::processEvents();
    File = Dir.filePath(QStringLiteral("pages.pdf"));
    Printer()->SetOutputFileName(File);
    Printer()->SetPageSize(QPageSize(QPageSize::A4));
    SetDialogProvider(&Dialogs);
  }
  // Takes the global hooks out before the form is destroyed, then fails the test if any exception
  // message was logged meanwhile.
  void TearDown() override {
    SetDialogProvider(nullptr);
    Printer()->SetOutputFileName(QString());
    Form.reset();
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty())
        << Application->ExceptionMessages().join(QLatin1Char('|')).toStdString();
  }
  // First, previous, next, last: '1' enabled, '0' not.
  QString Enabled() const {
    QString s;
    // Walks the enum as ints from pnFirst to pnLast, giving one character per button in that
    // order, e.g. "0011" on the first of three pages.
    for (int b = pnFirst; b <= pnLast; ++b) s += Navigator->Button(TChartPageNavButton(b))->Enabled() ? '1' : '0';
    return s;
  }
  void Click(TChartPageNavButton which) {
    // Clicks the Qt push button behind the navigator's button, so the navigator's own click
    // handling runs, unlike the direct BtnClick further down.
    QTest::mouseClick(static_cast<QPushButton*>(Navigator->Button(which)->Handle()), Qt::LeftButton);
  }

  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
  TBarSeries* Bars = nullptr;
  TChartPageNavigator* Navigator = nullptr;
  TPageRangeDialogs Dialogs;
  QTemporaryDir Dir;
  QString File;
};

}  // namespace

TEST_F(PageNavigatorTest, ButtonsMoveThroughThePagesAndFollowTheChart) {
  int navigated = 0;
  // Counts OnNavigate calls; only the four clicks below should raise it, not pages set by code or
  // points added.
  Navigator->OnNavigate = [&](TPersistent*) { ++navigated; };
  ASSERT_EQ(Navigator->PageCount(), 3);
  const struct {
    const char* Name;
    std::function<void()> Step;
    int Page;
    const char* Expected;  // first, previous, next, last
  } steps[] = {
      {"first page", [] {}, 1, "0011"},
      {"next", [&] { Click(pnNext); }, 2, "1111"},
      {"last", [&] { Click(pnLast); }, 3, "1100"},
      {"previous", [&] { Click(pnPrior); }, 2, "1111"},
      {"first", [&] { Click(pnFirst); }, 1, "0011"},
      // Told by the chart: its page set by code, points added or removed.
      {"page set on the chart", [&] { Chart->SetPage(3); }, 3, "1100"},
      {"ten points more make a fourth page",
       [&] {
         Bars->BeginUpdate();
         // 35 points at 10 per page make four pages; page 3 is no longer the last, so every button
         // is enabled.
         for (int i = 0; i < 10; ++i) Bars->Add(1);
         Bars->EndUpdate();
       },
       3, "1111"},
      {"one page of points", [&] { Chart->Pages()->SetMaxPointsPerPage(100); }, 1, "0000"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Step();
    EXPECT_EQ(Chart->Page(), s.Page);
    EXPECT_EQ(Enabled(), QString::fromLatin1(s.Expected));
  }
  EXPECT_EQ(navigated, 4) << "each click";
  auto* first = static_cast<QPushButton*>(Navigator->Button(pnFirst)->Handle());
  EXPECT_FALSE(first->icon().isNull()) << "the navigator family's glyphs";

  Chart->Pages()->SetMaxPointsPerPage(10);
  // Deleting the chart while the navigator lives: the navigator is expected to drop its link,
  // disable every button and report a single page.
  delete Chart;
  Chart = nullptr;
  EXPECT_EQ(Navigator->Chart(), nullptr);
  EXPECT_EQ(Enabled(), QStringLiteral("0000"));
  EXPECT_EQ(Navigator->PageCount(), 1);
  // Both calls run with no chart and must neither move nor write the PDF file.
  Navigator->BtnClick(pnNext);  // nothing to move
  Navigator->Print();           // nothing to print
  EXPECT_FALSE(QFile::exists(File));
}

TEST_F(PageNavigatorTest, PrintingAsksWhichPagesAndPrintsThose) {
  // The printed page count is read with pdfinfo, so without it the test cannot check anything.
  if (!HasPdfInfo()) GTEST_SKIP() << "no pdfinfo";
  struct TCase {
    const char* Name;
    int PointsPerPage;
    std::optional<TPageRange> Answer;
    bool Asks;
    int PrintedPages;  // 0: no file
  };
  // With 10 points per page the dialog is always offered pages 1 to 3, and only the answer changes
  // what is printed.
  const TCase cases[] = {
      {"pages 2 to 3 of 3", 10, TPageRange{2, 3}, true, 2},
      {"every page", 10, TPageRange{1, 3}, true, 3},
      {"cancelled", 10, std::nullopt, true, 0},
      // One page prints at once, without a question.
      {"a single page", 100, std::nullopt, false, 1},
      {"no pages at all", 0, std::nullopt, false, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->Pages()->SetMaxPointsPerPage(c.PointsPerPage);
    Chart->SetPage(1);
    Dialogs.Answer = c.Answer;
    Dialogs.Asked.clear();
    // Removed so that the file check below reflects this case alone.
    QFile::remove(File);
    Navigator->Print();
    if (c.Asks) {
      ASSERT_EQ(Dialogs.Asked.size(), 1u);
      EXPECT_EQ(Dialogs.Asked[0], std::make_pair(1, 3));
    } else {
      EXPECT_TRUE(Dialogs.Asked.empty());
    }
    if (c.PrintedPages > 0)
      EXPECT_EQ(test::PdfPageCount(File), c.PrintedPages);
    else
      EXPECT_FALSE(QFile::exists(File));
    // Printing a range of pages must leave the chart showing the page it showed before.
    EXPECT_EQ(Chart->Page(), 1) << "the shown page stays";
  }
}

}  // namespace plo
