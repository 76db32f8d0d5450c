// The print preview dialog driven by real Qt events (offscreen), with the dialog provider
// answering for the user: what is enabled with and without a print target or a panel, the
// margin edits (refused overlaps, clamping, steps of 5), drags in the preview shown in the
// edits, Reset, the detail bar, the orientation's proportional margins, a chart with pages
// previewed page by page and printed by a range of pages, its stored place, and
// ShowChartPreview.
#include "chart/ChartPreview.h"

#include "chart/Chart.h"
#include "platform/Dialogs.h"
#include "platform/Printers.h"
#include "platform/Settings.h"
#include "series/BarSeries.h"
#include "support/PdfPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace plo {

namespace {

// Answers for the user: the PDF file to print into, the page setup (it turns the page)
// and the range of pages.
class TPreviewDialogs : public TDialogProvider {
public:
  // The path SaveFileName answers with; left empty, the question is refused as a user's Cancel
  // would be.
  std::optional<QString> PdfFile;
  // Counts every SaveFileName call, answered or refused, so a case can check that the dialog asked
  // for a PDF file exactly as often as it expects.
  int FileQuestions = 0;
  // Left empty, PrinterSetup returns false as a cancelled setup would, and the printer keeps its
  // orientation.
  std::optional<TPrinterOrientation> SetupTurnsTo;
  // Returned unchanged by PrintPageRange; left empty, the range question counts as refused.
  std::optional<TPageRange> PageRange;
  // Each PrintPageRange call adds the From and To it was offered, so a test sees both whether the
  // range was asked and with what bounds.
  std::vector<std::pair<int, int>> RangesAsked;

  std::optional<TColor> ChooseColor(TColor, bool, std::vector<TColor>&) override { return std::nullopt; }
  std::optional<TSaveFileAnswer> SaveFileName(const TSaveFileRequest&) override {
    ++FileQuestions;
    if (!PdfFile) return std::nullopt;
    return TSaveFileAnswer{*PdfFile, 1};
  }
  // Stands in for the page setup dialog: it changes only the orientation, and only when
  // SetupTurnsTo holds one.
  bool PrinterSetup(TPrinter& printer) override {
    if (!SetupTurnsTo) return false;
    printer.SetOrientation(*SetupTurnsTo);
    return true;
  }
  std::optional<TPageRange> PrintPageRange(TPrinter&, TPageRange available) override {
    RangesAsked.emplace_back(available.From, available.To);
    return PageRange;
  }
};

// Joins the four margin edits in enum order, pmsTop to pmsRight, which is top, left, bottom,
// right. For example, TRect(10, 20, 30, 25) with Left, Top, Right, Bottom gives "20 10 25 30".
QString MarginTexts(const TChartPreview& d) {
  QStringList texts;
  // Relies on the sides being consecutive enum values from pmsTop through pmsRight.
  for (int i = pmsTop; i <= pmsRight; ++i) texts << d.MarginEdit(TPreviewMarginSide(i))->Text();
  return texts.join(QLatin1Char(' '));
}

class ChartPreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Cleared first so that the check in TearDown sees only the messages raised by this test.
    Application->ClearExceptionMessages();
    SetDialogProvider(&Dialogs);
    File = Dir.filePath(QStringLiteral("preview.pdf"));
    // Printing goes into a PDF in the temporary folder, so the dialog has a print target even on a
    // machine without a printer.
    Printer()->SetOutputFileName(File);
    Printer()->SetPageSize(QPageSize(QPageSize::A4));
    // The page size in pixels that the proportional-margin comments use (4958 × 7017) comes from
    // this A4, 600 dpi, portrait setup.
    Printer()->SetResolution(600);
    Printer()->SetOrientation(poPortrait);
    // The dialog opens in portrait; TearDown sets this back to true.
    ChartPreviewOptions().Landscape = false;
    Owner = std::make_unique<TForm>(nullptr);
    Chart = new TChart(Owner.get());
    Chart->SetName(QStringLiteral("SalesChart"));
    Chart->SetBounds(0, 0, 400, 250);
    // Proportional printing is off and all four margins are 15, so the edits start from known
    // values unless a test changes them.
    Chart->SetPrintProportional(false);
    Chart->SetPrintMargins(TRect(15, 15, 15, 15));
    Bars = new TBarSeries(Owner.get());
    // Twenty-five points with values 10 to 16 cycling. At 10 points per page this gives the three
    // pages the paging test expects.
    for (int i = 0; i < 25; ++i) Bars->Add(10 + i % 7);
    Bars->SetParentChart(Chart);
    // No owner: the unique_ptr alone frees the dialog. TearDown resets it before Owner, so the
    // dialog is gone before the chart it shows is freed.
    Dialog = std::make_unique<TChartPreview>(nullptr);
    Dialog->PreviewPanel()->SetCanvasName(QStringLiteral("TPloCanvas3D"));
  }
  void TearDown() override {
    // Reset in the reverse order of creation: the dialog goes first, then the form that owns the
    // chart and the series.
    Dialog.reset();
    Owner.reset();
    SetDialogProvider(nullptr);
    // The printer and the options are shared by every test, so they are put back here whether the
    // test passed or not.
    Printer()->SetOutputFileName(QString());
    Printer()->SetOrientation(poPortrait);
    ChartPreviewOptions().Landscape = true;
    PloPanelOptions().PrintPanelBackground = true;
    // Any exception message the application collected during the test fails it, and the messages
    // are joined with '|' in the output.
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty())
        << Application->ExceptionMessages().join(QLatin1Char('|')).toStdString();
  }
  // Opening happens in three steps. The panel is set, the dialog is shown and made the active
  // window so that key clicks reach it, and then pending events are processed. Any question the
  // dialog asks on showing is answered before the test's checks.
  void Open(TCustomPloPanel* panel) {
    Dialog->PreviewPanel()->SetPanel(panel);
    Dialog->Show();
    QApplication::setActiveWindow(Dialog->Handle());
    QApplication::processEvents();
  }
  QLineEdit* EditWidget(TPreviewMarginSide side) const {
    // A margin edit's handle is either the QLineEdit itself or a widget holding one. In the second
    // case the first QLineEdit child is used.
    QWidget* w = Dialog->MarginEdit(side)->Handle();
    auto* line = qobject_cast<QLineEdit*>(w);
    return line ? line : w->findChild<QLineEdit*>();
  }
  // Replaces the edit's text with `text` as one change, as pasting does.
  void Paste(TPreviewMarginSide side, const QString& text) {
    // The focus, the clipboard and the two key clicks make one text change. "60" therefore arrives
    // whole, instead of first as "6", which would be taken.
    QLineEdit* line = EditWidget(side);
    line->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
  }
  // Types after whatever the edit holds, selected: the first key replaces it.
  void Type(TPreviewMarginSide side, const QString& text) {
    // Each typed character is its own change, so every prefix is checked in turn. For example,
    // "250" passes through "2" and "25" before "250".
    QLineEdit* line = EditWidget(side);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, text);
  }
  // QTest clicks at the widget's centre when no point is given.
  void Click(TWinControl* control) { QTest::mouseClick(control->Handle(), Qt::LeftButton); }
  // On the box itself, at the left of the caption.
  void Toggle(TCheckBox* box) {
    QWidget* w = box->Handle();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, w->height() / 2));
  }
  void PreviewMouse(QEvent::Type type, TPoint p, Qt::MouseButtons buttons) {
    // The event is built by hand and sent with sendEvent, so it is delivered at once, without the
    // event loop. The button is always LeftButton, while `buttons` gives what is held after it:
    // LeftButton during a press or drag, NoButton on release.
    QWidget* w = Dialog->PreviewPanel()->Handle();
    const QPoint local(p.X, p.Y);
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }

  // Declared first, so it is destroyed last, after everything that could still call the provider.
  TPreviewDialogs Dialogs;
  // The temporary folder and the PDFs in it are removed when the fixture is destroyed.
  QTemporaryDir Dir;
  QString File;
  std::unique_ptr<TForm> Owner;
  // Owned by Owner and freed with it; this pointer does not own the chart.
  TChart* Chart = nullptr;
  TBarSeries* Bars = nullptr;
  std::unique_ptr<TChartPreview> Dialog;
};

}  // namespace

TEST_F(ChartPreviewTest, WhatIsEnabledFollowsThePrintTargetAndThePanel) {
  struct TCase {
    const char* Name;
    // The cases that need no printer come last. GTEST_SKIP below ends the whole test, so the cases
    // that always run have already run by then.
    bool PdfChosenBefore;              // the program chose the PDF file already
    std::optional<QString> PdfAnswer;  // the user's answer when asked for one
    bool WithPanel;
    bool Target, Panel;                // expected: printing set up, panel controls
    int FileQuestions;
  };
  const TCase cases[] = {
      {"a PDF file chosen, a panel", true, std::nullopt, true, true, true, 0},
      {"a PDF file chosen, no panel", true, std::nullopt, false, true, false, 0},
      {"no printer: the PDF file asked for and given", false, QStringLiteral("asked.pdf"), true, true, true, 1},
      {"no printer: even the PDF file refused", false, std::nullopt, true, false, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Skipping here ends the remaining cases too, because GTEST_SKIP returns from the test body.
    if (!c.PdfChosenBefore && Printer()->HasPrinters()) GTEST_SKIP() << "a printer is installed";
    // A new dialog for each case, so every case goes through its own first showing and its own PDF
    // question.
    Dialog = std::make_unique<TChartPreview>(nullptr);
    Printer()->SetOutputFileName(c.PdfChosenBefore ? File : QString());
    Dialogs.FileQuestions = 0;
    // The given answer is put inside the temporary folder; with no answer the question is refused.
    Dialogs.PdfFile = c.PdfAnswer ? std::optional<QString>(Dir.filePath(*c.PdfAnswer)) : std::nullopt;
    Open(c.WithPanel ? Chart : nullptr);
    EXPECT_EQ(Dialogs.FileQuestions, c.FileQuestions);
    // Printing needs both a target and a panel to print; the setup and orientation controls need
    // only the target.
    EXPECT_EQ(Dialog->PrintButton()->Enabled(), c.Target && c.Panel);
    EXPECT_EQ(Dialog->SetupButton()->Enabled(), c.Target);
    EXPECT_EQ(Dialog->OrientationGroup()->Enabled(), c.Target);
    EXPECT_EQ(Dialog->ProportionalCheck()->Enabled(), c.Panel);
    EXPECT_EQ(Dialog->DetailBar()->Enabled(), c.Panel);
    EXPECT_EQ(Dialog->MarginsGroup()->Enabled(), c.Panel);
    // The combo shows the PDF file item whenever the target is a file, and is empty without a
    // target.
    EXPECT_EQ(Dialog->PrinterCombo()->Text(), c.Target ? TChartPreview::PdfFileItem : QString());
    // With no target, no orientation item is selected, so ItemIndex is -1.
    EXPECT_EQ(Dialog->OrientationGroup()->ItemIndex(), c.Target ? int(poPortrait) : -1);
    EXPECT_FALSE(Dialog->ResetButton()->Enabled());
    EXPECT_FALSE(Dialog->PanelButton()->Enabled()) << "no property editor for the preview panel";
    EXPECT_TRUE(Dialog->VisibleCheck()->Checked());
    if (c.Target) {
      // The paper in the page's proportions: A4 portrait on the preview's client.
      Dialog->PreviewPanel()->Handle()->repaint();
      const TRect paper = Dialog->PreviewPanel()->PaperRect();
      // A4 portrait is 210 mm wide and 297 mm high, a ratio of about 0.707.
      EXPECT_NEAR(double(paper.Width()) / paper.Height(), 210.0 / 297, 0.01);
    }
  }
}

TEST_F(ChartPreviewTest, TheDialogShowsThePanelsPrintSettings) {
  Chart->SetPrintMargins(TRect(10, 20, 30, 25));
  // The detail bar's position is 100 plus the print resolution, so -30 shows as 70.
  Chart->SetPrintResolution(-30);
  // Turned off here so that the Background box starts unchecked and Toggle's effect can be seen.
  // TearDown turns it back on.
  PloPanelOptions().PrintPanelBackground = false;
  Open(Chart);
  EXPECT_EQ(MarginTexts(*Dialog), QStringLiteral("20 10 25 30"));  // top, left, bottom, right
  // OldMargins keeps the TRect in Left, Top, Right, Bottom order, even though the edits show top,
  // left, bottom, right.
  EXPECT_EQ(Dialog->OldMargins(), TRect(10, 20, 30, 25));
  EXPECT_FALSE(Dialog->ProportionalCheck()->Checked());
  EXPECT_EQ(Dialog->DetailBar()->Position(), 70);
  EXPECT_FALSE(Dialog->BackgroundCheck()->Checked());
  // The Smooth box mirrors whether the preview panel draws through a bitmap.
  EXPECT_EQ(Dialog->SmoothCheck()->Checked(), Dialog->PreviewPanel()->AsBitmap());
  for (int i = pmsTop; i <= pmsRight; ++i) EXPECT_EQ(Dialog->MarginUpDown(TPreviewMarginSide(i))->Increment(), 5);

  // The options the boxes switch.
  Toggle(Dialog->BackgroundCheck());
  // Toggling the box changes the global panel option itself, not a copy held by the dialog.
  EXPECT_TRUE(PloPanelOptions().PrintPanelBackground);
  Toggle(Dialog->SmoothCheck());
  EXPECT_EQ(Dialog->PreviewPanel()->AsBitmap(), Dialog->SmoothCheck()->Checked());
  Toggle(Dialog->VisibleCheck());
  // The Visible box controls whether the margin lines are shown in the preview.
  EXPECT_FALSE(Dialog->PreviewPanel()->Margins()->Visible());
}

TEST_F(ChartPreviewTest, TypedMarginsAreRefusedWhenTheyOverlapAndClampedToTheirRange) {
  // Bottom is 45, so the top margin may go up to 54 at most: the top and bottom together must stay
  // within 99.
  Chart->SetPrintMargins(TRect(15, 15, 15, 45));
  Open(Chart);
  ASSERT_EQ(MarginTexts(*Dialog), QStringLiteral("15 15 45 15"));
  // Kept so the refused paste can be shown to leave all four margins unchanged.
  const TRect before = Chart->PrintMargins();

  // 60 + 45 is above 99: the edit shows 15 again and nothing changes.
  Paste(pmsTop, QStringLiteral("60"));
  EXPECT_EQ(Dialog->MarginEdit(pmsTop)->Text(), QStringLiteral("15"));
  EXPECT_EQ(Chart->PrintMargins(), before);
  // 54 + 45 = 99 is taken.
  Paste(pmsTop, QStringLiteral("54"));
  // Exactly at the limit is accepted: the overlap rule refuses only sums above 99.
  EXPECT_EQ(Chart->PrintMargins().Top, 54);

  struct TCase {
    const char* Name;
    TPreviewMarginSide Side;
    QString Typed;
    QString Shown;
    int Margin;
  };
  // The cases run in order, each from the state the previous one left. "-5" is clamped to 0. "250"
  // passes through 2 and 25, both taken; at 250 it is above 100, and with the right margin at 15
  // it would overlap, so it is refused and 25 stays. "12" on the right then fits beside a left
  // margin of 25.
  const TCase cases[] = {
      {"below 0", pmsLeft, QStringLiteral("-5"), QStringLiteral("0"), 0},
      {"above 100, and so over the right margin", pmsLeft, QStringLiteral("250"), QStringLiteral("25"), 25},
      {"within the range", pmsRight, QStringLiteral("12"), QStringLiteral("12"), 12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Type(c.Side, c.Typed);
    EXPECT_EQ(Dialog->MarginEdit(c.Side)->Text(), c.Shown);
    // The cases type only on the left and right sides, so only those two margins are read back.
    EXPECT_EQ(c.Side == pmsLeft ? Chart->PrintMargins().Left : Chart->PrintMargins().Right, c.Margin);
  }
  // Reset becomes available as soon as a margin differs from the ones the panel had when opened.
  EXPECT_TRUE(Dialog->ResetButton()->Enabled());

  // The up-down steps by 5.
  const int left = Chart->PrintMargins().Left;
  // Left is 25 here, so one step up gives 30; 30 plus a right margin of 12 stays within 99.
  QTest::mouseClick(Dialog->MarginUpDown(pmsLeft)->ArrowButton(btNext), Qt::LeftButton);
  EXPECT_EQ(Chart->PrintMargins().Left, left + 5);
  EXPECT_EQ(Dialog->MarginEdit(pmsLeft)->Text(), QString::number(left + 5));
}

TEST_F(ChartPreviewTest, ATypedMarginUnchecksProportionalAndResetGoesBack) {
  Chart->SetPrintMargins(TRect(10, 20, 30, 25));
  // With proportional printing on, the dialog replaces the stored margins with computed ones when
  // it opens.
  Chart->SetPrintProportional(true);
  Open(Chart);
  // Shown with the proportional margins of a 400 × 250 chart on A4 portrait; Reset goes
  // back to the margins the panel had before.
  EXPECT_EQ(Chart->PrintMargins(), TRect(15, 34, 15, 34));
  // OldMargins holds what the chart had before the proportional margins replaced it, and is what
  // Reset goes back to.
  EXPECT_EQ(Dialog->OldMargins(), TRect(10, 20, 30, 25));
  EXPECT_TRUE(Dialog->ProportionalCheck()->Checked());
  EXPECT_FALSE(Dialog->ResetButton()->Enabled());

  // Only the left side changes; the other three keep their proportional values, and proportional
  // printing is switched off for the chart too.
  Paste(pmsLeft, QStringLiteral("5"));
  EXPECT_EQ(Chart->PrintMargins(), TRect(5, 34, 15, 34));
  EXPECT_FALSE(Dialog->ProportionalCheck()->Checked());
  EXPECT_FALSE(Chart->PrintProportional());
  EXPECT_TRUE(Dialog->ResetButton()->Enabled());

  // Reset restores OldMargins and turns Reset off again. Proportional printing stays off, because
  // typing a margin switched it off.
  Click(Dialog->ResetButton());
  EXPECT_EQ(Chart->PrintMargins(), TRect(10, 20, 30, 25));
  EXPECT_EQ(MarginTexts(*Dialog), QStringLiteral("20 10 25 30"));
  EXPECT_FALSE(Dialog->ResetButton()->Enabled());
  EXPECT_FALSE(Chart->PrintProportional());
}

TEST_F(ChartPreviewTest, DraggingInThePreviewShowsTheNewMarginsInTheEdits) {
  Chart->SetPrintProportional(true);
  Open(Chart);
  // The precondition for the drag: it is what switches proportional printing off.
  ASSERT_TRUE(Dialog->ProportionalCheck()->Checked());
  TPloPreviewPanel& preview = *Dialog->PreviewPanel();
  // ImageRect and PaperRect are read after a synchronous repaint, so they match what is on screen.
  preview.Handle()->repaint();
  const TRect image = preview.ImageRect();
  const TRect paper = preview.PaperRect();
  // Halfway down the image, so the press lands on its left edge away from the corners, where the
  // left margin is dragged.
  const int y = (image.Top + image.Bottom) / 2;
  // Press at the left edge, drag 20 pixels right with the button held, then release with no
  // button.
  PreviewMouse(QEvent::MouseButtonPress, TPoint(image.Left, y), Qt::LeftButton);
  PreviewMouse(QEvent::MouseMove, TPoint(image.Left + 20, y), Qt::LeftButton);
  PreviewMouse(QEvent::MouseButtonRelease, TPoint(image.Left + 20, y), Qt::NoButton);
  QApplication::processEvents();
  const TRect margins = Chart->PrintMargins();
  // The margin is a percentage of the paper's width, truncated by integer division. For example,
  // with the paper's Left at 50, a width of 400 and the image's Left at 80, the result is (80 + 20
  // - 50) × 100 / 400 = 12.
  EXPECT_EQ(margins.Left, (image.Left + 20 - paper.Left) * 100 / paper.Width());
  EXPECT_EQ(MarginTexts(*Dialog), QStringLiteral("%1 %2 %3 %4")
                                      .arg(margins.Top)
                                      .arg(margins.Left)
                                      .arg(margins.Bottom)
                                      .arg(margins.Right));
  EXPECT_FALSE(Dialog->ProportionalCheck()->Checked());
  EXPECT_FALSE(Chart->PrintProportional());
  EXPECT_TRUE(Dialog->ResetButton()->Enabled());

  // Checked again: the proportional margins come back, and Reset is off.
  Toggle(Dialog->ProportionalCheck());
  EXPECT_TRUE(Chart->PrintProportional());
  EXPECT_EQ(Chart->PrintMargins(), TRect(15, 34, 15, 34));
  EXPECT_EQ(MarginTexts(*Dialog), QStringLiteral("34 15 34 15"));
  EXPECT_FALSE(Dialog->ResetButton()->Enabled());
}

TEST_F(ChartPreviewTest, TheDetailBarSetsThePrintResolution) {
  Open(Chart);
  // 100 corresponds to a print resolution of 0, since the position is 100 plus the resolution.
  ASSERT_EQ(Dialog->DetailBar()->Position(), 100);
  QWidget* slider = Dialog->DetailBar()->Handle();
  slider->setFocus();
  // Line size 2: a key press moves two steps towards "More".
  QTest::keyClick(slider, Qt::Key_Left);
  EXPECT_EQ(Dialog->DetailBar()->Position(), 98);
  EXPECT_EQ(Chart->PrintResolution(), -2);
  // Home moves the slider to position 0, which is a resolution of -100.
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(Chart->PrintResolution(), -100);
}

TEST_F(ChartPreviewTest, TheOrientationTurnsThePageAndRecomputesProportionalMargins) {
  Chart->SetPrintProportional(true);
  Open(Chart);
  struct TCase {
    const char* Name;
    int Item;
    TPrinterOrientation Orientation;
    TRect Margins;
  };
  // Landscape comes before portrait, so the page turns twice and ends in portrait before the
  // page-setup check below.
  const TCase cases[] = {
      // 400 × 250 on 7017 × 4958: (4958 - 0.7 × 7017 × 250 / 400) × 100 / 4958 = 38.1,
      // 38 div 2 above and below.
      {"landscape", 1, poLandscape, TRect(15, 19, 15, 19)},
      // On 4958 × 7017: (7017 - 0.7 × 4958 × 250 / 400) × 100 / 7017 = 69.1, 69 div 2.
      {"portrait", 0, poPortrait, TRect(15, 34, 15, 34)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Item 1 is landscape and item 0 portrait, matching the TPrinterOrientation values that the
    // group's ItemIndex is compared with below.
    QWidget* item = Dialog->OrientationGroup()->ItemButton(c.Item);
    // Clicked at x = 7, on the radio button's own indicator, not on the caption.
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, QPoint(7, item->height() / 2));
    EXPECT_EQ(Printer()->Orientation(), c.Orientation);
    EXPECT_EQ(Chart->PrintMargins(), c.Margins);
    EXPECT_EQ(MarginTexts(*Dialog), QStringLiteral("%1 %2 %3 %4")
                                        .arg(c.Margins.Top)
                                        .arg(c.Margins.Left)
                                        .arg(c.Margins.Bottom)
                                        .arg(c.Margins.Right));
    // Repainted so that PaperRect reflects the newly turned page.
    Dialog->PreviewPanel()->Handle()->repaint();
    const TRect paper = Dialog->PreviewPanel()->PaperRect();
    EXPECT_EQ(paper.Width() > paper.Height(), c.Orientation == poLandscape);
  }

  // The page setup turns the page; the dialog shows what it did.
  Dialogs.SetupTurnsTo = poLandscape;
  Click(Dialog->SetupButton());
  EXPECT_EQ(Dialog->OrientationGroup()->ItemIndex(), int(poLandscape));
  // After setup the target is still the PDF file.
  EXPECT_EQ(Dialog->PrinterCombo()->Text(), TChartPreview::PdfFileItem);
}

TEST_F(ChartPreviewTest, AChartWithPagesIsPreviewedPageByPageAndPrintedByARange) {
  // QProcess::execute returns a negative value when the program cannot be started or crashes, so
  // the test is skipped then.
  if (QProcess::execute(QStringLiteral("pdfinfo"), {QStringLiteral("-v")}) < 0) GTEST_SKIP() << "no pdfinfo";
  Chart->Pages()->SetMaxPointsPerPage(10);  // 25 points: 3 pages
  // Set before Open, so the navigator is created as the chart is given to the preview.
  Dialog->SetPageNavigatorClass(&TChartPageNavigator::StaticClass());
  Open(Chart);
  auto* navigator = dynamic_cast<TChartPageNavigator*>(Dialog->PageNavigator());
  ASSERT_NE(navigator, nullptr);
  EXPECT_EQ(navigator->Chart(), Chart);
  EXPECT_TRUE(navigator->Visible());

  // Each page of the chart draws its own bars into the preview.
  QStringList drawn;
  // The hook runs before each paint's Layout stage and logs the chart's current page. Each repaint
  // below therefore adds exactly one entry.
  Chart->PaintStages().HookBefore(QStringLiteral("Layout"), [&] {
    drawn << QStringLiteral("page %1").arg(Chart->Page());
  });
  TPloPreviewPanel& preview = *Dialog->PreviewPanel();
  // From page 1: Next, Next, then First give pages 2, 3 and 1.
  for (const TChartPageNavButton b : {pnNext, pnNext, pnFirst}) {
    QTest::mouseClick(navigator->Button(b)->Handle(), Qt::LeftButton);
    preview.Handle()->repaint();
  }
  EXPECT_EQ(drawn, (QStringList{QStringLiteral("page 2"), QStringLiteral("page 3"), QStringLiteral("page 1")}));

  // The user picks pages 2 to 3 out of the three on offer.
  Dialogs.PageRange = TPageRange{2, 3};
  // Removed first, so the page count reads only what this print wrote.
  QFile::remove(File);
  Click(Dialog->PrintButton());
  ASSERT_EQ(Dialogs.RangesAsked.size(), 1u);
  EXPECT_EQ(Dialogs.RangesAsked[0], std::make_pair(1, 3));
  EXPECT_EQ(test::PdfPageCount(File), 2);
  // After printing, the screen's cursor is back to the default.
  EXPECT_EQ(GetScreen().Cursor(), crDefault);

  // One page: the preview panel prints what it shows.
  Chart->Pages()->SetMaxPointsPerPage(0);
  Dialogs.RangesAsked.clear();
  QFile::remove(File);
  Click(Dialog->PrintButton());
  EXPECT_TRUE(Dialogs.RangesAsked.empty());
  EXPECT_EQ(test::PdfPageCount(File), 1);
}

TEST_F(ChartPreviewTest, TheMarginsAreaCollapsesAndEscapeCloses) {
  Open(Chart);
  // The margins area starts collapsed.
  EXPECT_FALSE(Dialog->MarginsExpanded());
  // The area holding the margins group ends just above the Visible box; expanded, it is
  // 168 pixels high.
  const auto areaHeight = [&] { return Dialog->MarginsGroup()->Handle()->parentWidget()->height(); };
  EXPECT_EQ(areaHeight(), Dialog->VisibleCheck()->Top() - 2);
  // Collapsed, the group lies at or below the area's bottom edge, out of sight.
  EXPECT_GE(Dialog->MarginsGroup()->Top(), areaHeight());
  Click(Dialog->ExpandButton());
  EXPECT_TRUE(Dialog->MarginsExpanded());
  EXPECT_EQ(areaHeight(), TChartPreview::MarginsExpandedHeight);
  EXPECT_LE(Dialog->MarginsGroup()->Top() + Dialog->MarginsGroup()->Height(), areaHeight());
  EXPECT_FALSE(Dialog->ExpandButton()->Visible());
  Click(Dialog->CollapseButton());
  EXPECT_FALSE(Dialog->MarginsExpanded());
  EXPECT_TRUE(Dialog->ExpandButton()->Visible());

  // Taken before Close is hidden, to show that Print moves to the right.
  const int printLeft = Dialog->PrintButton()->Left();
  Dialog->SetHideCloseButton(true);
  EXPECT_FALSE(Dialog->CloseButton()->Visible());
  EXPECT_EQ(Dialog->PrintButton()->Left(), Dialog->CloseButton()->Left()) << "Print takes Close's place";
  EXPECT_GT(Dialog->PrintButton()->Left(), printLeft);

  // Escape closes it, from whichever control has the keyboard.
  QTest::keyClick(EditWidget(pmsTop), Qt::Key_Escape);
  EXPECT_FALSE(Dialog->Visible());
}

TEST(ChartPreviewPlacement, ThePlaceAndSizeAreKeptForTheNextDialog) {
  struct TCase {
    const char* Name;
    int Left, Top, Width, Height;
    TRect Expected;  // Left, Top, Width, Height as restored
  };
  // The screen size decides the third case's expected place.
  const int sw = GetScreen().Width(), sh = GetScreen().Height();
  const TCase cases[] = {
      {"as stored", 30, 40, 500, 400, TRect(30, 40, 500, 400)},
      {"negative places become 0", -50, -10, 500, 400, TRect(0, 0, 500, 400)},
      {"beyond the screen: pulled back to end at its edge", sw - 100, sh - 50, 500, 400,
       TRect(sw - 500, sh - 400, 500, 400)},
      {"sizes of at least 100", 10, 10, 20, 99, TRect(10, 10, 100, 100)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      TRegistrySettings settings(TChartPreview::SettingsKey);
      settings.WriteInteger(QStringLiteral("Left"), c.Left);
      settings.WriteInteger(QStringLiteral("Top"), c.Top);
      settings.WriteInteger(QStringLiteral("Width"), c.Width);
      settings.WriteInteger(QStringLiteral("Height"), c.Height);
      settings.WriteBool(QStringLiteral("Maximized"), false);
    }
    // The constructor reads the stored place and size and applies the rules the cases show:
    // negative places become 0, a window past the screen is moved back to end at its edge, and
    // sizes are at least 100.
    TChartPreview dialog(nullptr);
    EXPECT_EQ(TRect(dialog.Left(), dialog.Top(), dialog.Width(), dialog.Height()), c.Expected);
  }
  // Closing stores the place.
  TRect placed;
  {
    TChartPreview dialog(nullptr);
    dialog.Show();
    // Set after Show, so the window system has the window when it is placed.
    dialog.SetBounds(12, 34, 560, 430);
    QApplication::processEvents();
    // Where the window system put it.
    placed = TRect(dialog.Left(), dialog.Top(), dialog.Width(), dialog.Height());
    // Closing the dialog is what writes the place, size and maximized state.
    dialog.Close();
  }
  const TRegistrySettings settings(TChartPreview::SettingsKey);
  // The place is compared with where the window actually ended up, while the sizes must be exactly
  // the ones set.
  EXPECT_EQ(settings.ReadInteger(QStringLiteral("Left")), placed.Left);
  EXPECT_EQ(settings.ReadInteger(QStringLiteral("Top")), placed.Top);
  EXPECT_EQ(settings.ReadInteger(QStringLiteral("Width")), 560);
  EXPECT_EQ(settings.ReadInteger(QStringLiteral("Height")), 430);
  // The default is true, so a missing value would fail the check instead of passing.
  EXPECT_FALSE(settings.ReadBool(QStringLiteral("Maximized"), true));
}

TEST_F(ChartPreviewTest, ShowChartPreviewOpensTheDialogModallyWithAPageNavigator) {
  Chart->Pages()->SetMaxPointsPerPage(10);
  TChartPreview* shown = nullptr;
  bool navigatorBound = false;
  // Counted before, so the check at the end shows the dialog was freed, not just hidden.
  const int forms = GetScreen().FormCount();
  // ShowChartPreview blocks until its dialog closes, so the checks run from a zero-delay timer
  // that fires inside the dialog's modal event loop.
  QTimer::singleShot(0, [&] {
    // The active form is tried first; if it is not the preview, every form on the screen is
    // searched for one.
    shown = dynamic_cast<TChartPreview*>(GetScreen().ActiveForm());
    if (!shown)
      for (int i = 0; i < GetScreen().FormCount(); ++i)
        if (auto* d = dynamic_cast<TChartPreview*>(GetScreen().Forms(i))) shown = d;
    // Without a dialog there is nothing to close; the checks after ShowChartPreview then fail on
    // `shown`.
    if (!shown) return;
    auto* navigator = dynamic_cast<TChartPageNavigator*>(shown->PageNavigator());
    navigatorBound = navigator && navigator->Chart() == Chart && shown->PreviewPanel()->Panel() == Chart;
    EXPECT_TRUE(shown->Modal());
    // Clicking Close ends the modal loop, so ShowChartPreview returns.
    QTest::mouseClick(shown->CloseButton()->Handle(), Qt::LeftButton);
  });
  ShowChartPreview(Owner.get(), Chart);
  EXPECT_NE(shown, nullptr);
  EXPECT_TRUE(navigatorBound);
  EXPECT_EQ(GetScreen().FormCount(), forms) << "the dialog is freed";
}

}  // namespace plo
