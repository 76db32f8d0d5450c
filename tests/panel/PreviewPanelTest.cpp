// The print preview panel: the paper in the page's proportions, the picture inside the
// print margins, the hit test and its cursors, drags of edges, corners and the whole
// picture, the margin lines as an overlay (a drag never draws the chart again), printing
// to a PDF file read back with pdftoppm, and a previewed panel freed under the preview.
#include "panel/PreviewPanel.h"

#include "canvas/PloCanvas3D.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QProcess>
#include <QRegion>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace plo {

inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << '(' << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ')';
}

namespace {

// ---- the paper rectangle ------------------------------------------------------------------

TEST(PreviewGeometry, PaperKeepsThePagesProportionsInsideTheClient) {
  struct TCase {
    const char* Name;
    int ClientWidth, ClientHeight, PageWidth, PageHeight;
    TRect Expected;
  };
  const TCase cases[] = {
      // Wider than the page: 30 above, 300 - 60 = 240 high, 240 × 2480 div 3508 = 169 wide,
      // (400 - 169) div 2 = 115 from the left.
      {"400x300 on A4 at 300 dpi", 400, 300, 2480, 3508, TRect(115, 30, 284, 270)},
      // A4 at 600 dpi is 4958 × 7017. Round(31.2) = 31, 312 - Round(62.4) = 250 high,
      // 250 × 4958 div 7017 = 176 wide, (432 - 176) div 2 = 128.
      {"432x312 on A4 portrait", 432, 312, 4958, 7017, TRect(128, 31, 304, 281)},
      // Taller than the page: Round(43.2) = 43, 432 - Round(86.4) = 346 wide,
      // 346 × 4958 div 7017 = 244 high, (312 - 244) div 2 = 34.
      {"432x312 on A4 landscape", 432, 312, 7017, 4958, TRect(43, 34, 389, 278)},
      // Halves go to even: Round(30.5) = 30 above (31 when rounding halves up).
      {"30.5 rounds to 30", 600, 305, 100, 100, TRect(178, 30, 422, 274)},
      // Round(4.5) = 4 from the left, 45 - Round(9) = 36 wide.
      {"4.5 rounds to 4", 45, 600, 100, 100, TRect(4, 282, 40, 318)},
      // No page size to keep: the paper takes the client's height.
      {"page of 0 x 0", 400, 300, 0, 0, TRect(40, 0, 360, 300)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PreviewPaperRect(c.ClientWidth, c.ClientHeight, c.PageWidth, c.PageHeight), c.Expected);
  }
}

// ---- a preview on a PDF page --------------------------------------------------------------

class PreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->ClearExceptionMessages();
    File = Dir.filePath(QStringLiteral("preview.pdf"));
    Printer()->SetOutputFileName(File);
    Printer()->SetPageSize(QPageSize(QPageSize::A4));
    Printer()->SetResolution(600);
    Printer()->SetOrientation(poPortrait);
    Preview = std::make_unique<TPloPreviewPanel>(nullptr);
    Preview->SetCanvasName(QStringLiteral("TPloCanvas3D"));
  }
  void TearDown() override {
    Preview.reset();
    Chart.reset();
    Form.reset();
    Printer()->SetOutputFileName(QString());
    Printer()->SetOrientation(poPortrait);
  }
  // A red 400 × 250 panel with fixed margins of 15 % on every side, previewed.
  void PreviewRedPanel() {
    Chart = std::make_unique<TCustomPloPanelExtended>(nullptr);
    Chart->SetCanvasName(QStringLiteral("TPloCanvas3D"));
    Chart->SetBounds(0, 0, 400, 250);
    Chart->SetColor(clRed);
    Chart->SetBevelOuter(bvNone);
    Chart->SetPrintProportional(false);
    Chart->SetPrintMargins(TRect(15, 15, 15, 15));
    Preview->SetPanel(Chart.get());
  }
  // One paint of the preview into a bitmap: sets PaperRect and ImageRect.
  QImage Render() {
    TBitmap b(Preview->Width(), Preview->Height());
    Preview->Draw(&b.Canvas(), Preview->GetRectangle());
    return b.Image();
  }
  // The preview on a shown form at (0, 0).
  void ShowInForm() {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 500, 400);
    Preview->SetParent(Form.get());
    Preview->SetBounds(0, 0, TPloPreviewPanel::DefaultWidth, TPloPreviewPanel::DefaultHeight);
    Form->Show();
    QApplication::setActiveWindow(Form->Handle());
    QApplication::processEvents();
  }
  void Mouse(QEvent::Type type, TPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* w = Preview->Handle();
    const QPoint local(p.X, p.Y);
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }

  QTemporaryDir Dir;
  QString File;
  std::unique_ptr<TPloPreviewPanel> Preview;
  std::unique_ptr<TCustomPloPanelExtended> Chart;
  std::unique_ptr<TForm> Form;
};

// Portrait A4 on the default 432 × 312 preview: the paper is (128, 31, 304, 281), 176 × 250.
// 15 % is 15 × 176 div 100 = 26 across and 15 × 250 div 100 = 37 down.
const TRect PortraitPaper(128, 31, 304, 281);
const TRect PortraitImage15(154, 68, 278, 244);

TEST_F(PreviewTest, PaperFollowsThePrintersPageOrientationAndTheUsersHandler) {
  ASSERT_EQ(Preview->Width(), 432);
  ASSERT_EQ(Preview->Height(), 312);
  Preview->SetOrientation(ppoLandscape);
  Render();
  EXPECT_EQ(Printer()->Orientation(), poLandscape);
  EXPECT_EQ(Preview->PaperRect(), TRect(43, 34, 389, 278));
  // ppoDefault leaves the printer as it is.
  Preview->SetOrientation(ppoDefault);
  Render();
  EXPECT_EQ(Printer()->Orientation(), poLandscape);
  Preview->SetOrientation(ppoPortrait);
  Render();
  EXPECT_EQ(Preview->PaperRect(), PortraitPaper);
  // Without a panel the picture lies 15 % inside every edge.
  EXPECT_EQ(Preview->ImageRect(), PortraitImage15);

  Preview->OnGetPaperRect = [](TPersistent*, TRect& r) { r = TRect(100, 20, 300, 220); };
  Render();
  EXPECT_EQ(Preview->PaperRect(), TRect(100, 20, 300, 220));
  EXPECT_EQ(Preview->ImageRect(), TRect(130, 50, 270, 190));
}

TEST(PreviewNoPrinter, PaperTakesTheScreensProportions) {
  if (Printer()->HasPrinters()) GTEST_SKIP() << "a printer is installed";
  Printer()->SetOutputFileName(QString());
  TPloPreviewPanel preview(nullptr);
  preview.SetOrientation(ppoLandscape);  // nothing to turn
  TBitmap b(preview.Width(), preview.Height());
  preview.Draw(&b.Canvas(), preview.GetRectangle());
  EXPECT_EQ(preview.PaperRect(), PreviewPaperRect(432, 312, GetScreen().Width(), GetScreen().Height()));
}

TEST_F(PreviewTest, ProportionalMarginsPlaceTheChartAndItsPictureShows) {
  PreviewRedPanel();
  Chart->SetPrintProportional(true);
  QImage shown = Render();
  // As the panel prints: (7017 - 0.7 × 4958 × 250 / 400) × 100 / 7017 = 69.09, 69 div 2 = 34
  // above and below, 15 at the sides.
  EXPECT_EQ(Chart->PrintMargins(), TRect(15, 34, 15, 34));
  // 34 × 250 div 100 = 85 down from the paper's top and up from its bottom.
  EXPECT_EQ(Preview->ImageRect(), TRect(154, 116, 278, 196));
  const TRect i = Preview->ImageRect();
  EXPECT_EQ(shown.pixelColor(i.Left + 2, i.Top + 2), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(i.Right - 3, i.Bottom - 3), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor((i.Left + i.Right) / 2, i.Top - 10), QColor(Qt::white)) << "paper above the chart";
  // The paper's grey shadow, 4 pixels wide, darkens the background beside the paper.
  const QColor shadow = shown.pixelColor(PortraitPaper.Right + 2, PortraitPaper.Bottom);
  const QColor background = shown.pixelColor(PortraitPaper.Right + 10, PortraitPaper.Bottom);
  EXPECT_LT(shadow.lightness(), background.lightness()) << "the paper's shadow";
  EXPECT_EQ(shadow.red(), shadow.blue());

  // The bitmap picture, resampled or stretched, fills the same rectangle.
  for (const bool smooth : {true, false}) {
    SCOPED_TRACE(smooth ? "smooth bitmap" : "stretched bitmap");
    Preview->SetAsBitmap(true);
    Preview->SetSmoothBitmap(smooth);
    shown = Render();
    EXPECT_EQ(shown.pixelColor(i.Left + 2, i.Top + 2), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(i.Right - 3, i.Bottom - 3), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(i.Left - 3, i.Top + 10), QColor(Qt::white));
  }
  Preview->SetShowImage(false);
  shown = Render();
  EXPECT_EQ(shown.pixelColor(i.Left + 10, i.Top + 10), QColor(Qt::white));
}

// ---- hit test and cursors -----------------------------------------------------------------

TEST_F(PreviewTest, HitTestFindsEdgesAndCornersWithinFivePixels) {
  struct TCase {
    const char* Name;
    int X, Y;
    int Drag;  // with resizing and moving allowed
    TCursor Cursor;
    int WithoutResize;
    int WithoutMove;
  };
  // The picture is (154, 68, 278, 244).
  const TCase cases[] = {
      {"on the left edge", 154, 150, pdLeft, crHSplit, pdNone, pdLeft},
      {"4 left of the left edge", 150, 150, pdLeft, crHSplit, pdNone, pdLeft},
      {"5 left of the left edge", 149, 150, pdNone, crDefault, pdNone, pdNone},
      {"4 inside the left edge", 158, 150, pdLeft, crHSplit, pdNone, pdLeft},
      {"5 inside the left edge", 159, 150, pdMove, crPloHand, pdMove, pdNone},
      {"on the top edge", 200, 68, pdTop, crVSplit, pdNone, pdTop},
      {"on the right edge", 278, 150, pdRight, crHSplit, pdNone, pdRight},
      {"4 right of the right edge", 282, 150, pdRight, crHSplit, pdNone, pdRight},
      {"on the bottom edge", 200, 244, pdBottom, crVSplit, pdNone, pdBottom},
      {"4 below the bottom edge", 200, 248, pdBottom, crVSplit, pdNone, pdBottom},
      {"top-left corner", 154, 68, pdTopLeft, crSizeNWSE, pdNone, pdTopLeft},
      {"3 left of and 3 below the top-left corner", 151, 71, pdTopLeft, crSizeNWSE, pdNone, pdTopLeft},
      {"top-right corner", 278, 68, pdTopRight, crSizeNESW, pdNone, pdTopRight},
      {"bottom-left corner", 154, 244, pdBottomLeft, crSizeNESW, pdNone, pdBottomLeft},
      {"bottom-right corner", 281, 247, pdBottomRight, crSizeNWSE, pdNone, pdBottomRight},
      {"the middle", 216, 156, pdMove, crPloHand, pdMove, pdNone},
      {"paper outside the picture", 140, 40, pdNone, crDefault, pdNone, pdNone},
      // An edge is grabbed beside it, not anywhere in line with it.
      {"in line with the left edge, 20 above the picture", 154, 48, pdNone, crDefault, pdNone, pdNone},
      {"in line with the bottom edge, 20 right of the picture", 298, 244, pdNone, crDefault, pdNone, pdNone},
  };
  Preview->SetOrientation(ppoPortrait);
  Render();
  ASSERT_EQ(Preview->ImageRect(), PortraitImage15);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Preview->SetAllowResize(true);
    Preview->SetAllowMove(true);
    EXPECT_EQ(Preview->HitTest(c.X, c.Y), c.Drag);
    Preview->MouseMove({}, c.X, c.Y);
    EXPECT_EQ(Preview->Cursor(), c.Cursor);
    Preview->SetAllowResize(false);
    EXPECT_EQ(Preview->HitTest(c.X, c.Y), c.WithoutResize);
    Preview->MouseMove({}, c.X, c.Y);
    EXPECT_EQ(Preview->Cursor(), TPloPreviewPanel::DragCursor(c.WithoutResize));
    Preview->SetAllowResize(true);
    Preview->SetAllowMove(false);
    EXPECT_EQ(Preview->HitTest(c.X, c.Y), c.WithoutMove);
  }
}

// ---- drags --------------------------------------------------------------------------------

TEST_F(PreviewTest, DragsMoveTheMarginsByWholePercentsOfThePaper) {
  struct TGesture {
    TPoint Down;
    std::vector<TPoint> Moves;
  };
  struct TCase {
    const char* Name;
    std::vector<TGesture> Gestures;
    TRect Image;
    TRect Margins;  // percent, truncated
    bool AllowResize = true;
  };
  // The paper is (128, 31, 304, 281), 176 × 250; the picture starts at (154, 68, 278, 244).
  const TCase cases[] = {
      // (174 - 128) × 100 div 176 = 26; the others are 14, not 15: (68 - 31) × 100 div 250
      // is 14.8 truncated.
      {"left edge 20 to the right", {{{154, 150}, {{174, 150}}}}, TRect(174, 68, 278, 244),
       TRect(26, 14, 14, 14)},
      // A jump onto or past the right edge is refused; one pixel short of it is taken.
      {"left edge up to the right edge",
       {{{154, 150}, {{277, 150}, {278, 150}, {290, 150}}}},
       TRect(277, 68, 278, 244),
       TRect(84, 14, 14, 14)},
      {"left edge onto the paper's edge", {{{154, 150}, {{128, 150}}}}, TRect(128, 68, 278, 244), TRect(0, 14, 14, 14)},
      {"top edge 30 down", {{{200, 68}, {{200, 98}}}}, TRect(154, 98, 278, 244), TRect(14, 26, 14, 14)},
      {"bottom edge onto the paper's bottom", {{{200, 244}, {{200, 281}}}}, TRect(154, 68, 278, 281),
       TRect(14, 14, 14, 0)},
      {"top-left corner from 3 outside", {{{151, 71}, {{141, 61}}}}, TRect(141, 61, 278, 244), TRect(7, 12, 14, 14)},
      {"top-right corner", {{{278, 68}, {{300, 40}}}}, TRect(154, 40, 300, 244), TRect(14, 3, 2, 14)},
      {"bottom-left corner", {{{154, 244}, {{130, 270}}}}, TRect(130, 68, 278, 270), TRect(1, 14, 14, 4)},
      {"bottom-right corner", {{{278, 244}, {{290, 260}}}}, TRect(154, 68, 290, 260), TRect(14, 14, 7, 8)},
      // A corner moves only when both of its edges may.
      {"bottom-right corner left of the left edge", {{{278, 244}, {{150, 260}}}}, PortraitImage15,
       TRect(15, 15, 15, 15)},
      // 46 to the right: the left edge follows, the right one stops at the paper's 304, so
      // the picture is 20 narrower.
      {"moved 20 past the right edge", {{{200, 150}, {{246, 150}}}}, TRect(200, 68, 304, 244),
       TRect(40, 14, 0, 14)},
      // 50 to the left: stopped at the paper's 128 with its width of 124.
      {"moved past the left edge", {{{200, 150}, {{150, 150}}}}, TRect(128, 68, 252, 244), TRect(0, 14, 29, 14)},
      // 10 % from every edge: 146 - 128 = 18 (10.2 %), 56 - 31 = 25, 304 - 286 = 18,
      // 281 - 256 = 25.
      {"corners dragged to 10 percent",
       {{{154, 68}, {{146, 56}}}, {{278, 244}, {{286, 256}}}},
       TRect(146, 56, 286, 256),
       TRect(10, 10, 10, 10)},
      {"edge without AllowResize", {{{154, 150}, {{174, 150}}}}, PortraitImage15, TRect(15, 15, 15, 15), false},
  };
  Preview->SetOrientation(ppoPortrait);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PreviewRedPanel();
    Preview->SetAllowResize(c.AllowResize);
    std::vector<TRect> told;
    Preview->OnChangeMargins = [&](TPersistent* sender, bool disableProportional, const TRect& margins) {
      EXPECT_EQ(sender, Preview.get());
      EXPECT_TRUE(disableProportional);
      told.push_back(margins);
    };
    Render();
    ASSERT_EQ(Preview->ImageRect(), PortraitImage15);
    Chart->SetPrintProportional(true);  // a drag switches it off
    for (const TGesture& g : c.Gestures) {
      Preview->MouseDown(mbLeft, {}, g.Down.X, g.Down.Y);
      for (const TPoint& p : g.Moves) Preview->MouseMove({}, p.X, p.Y);
      Preview->MouseUp(mbLeft, {}, g.Moves.back().X, g.Moves.back().Y);
      EXPECT_EQ(Preview->Dragged(), pdNone);
    }
    EXPECT_EQ(Preview->ImageRect(), c.Image);
    const bool moved = c.Image != PortraitImage15;
    if (moved) {
      EXPECT_EQ(Chart->PrintMargins(), c.Margins);
      EXPECT_FALSE(Chart->PrintProportional());
      ASSERT_FALSE(told.empty());
      EXPECT_EQ(told.back(), c.Margins);
    } else {
      EXPECT_TRUE(told.empty());
      EXPECT_TRUE(Chart->PrintProportional()) << "nothing dragged, nothing switched off";
    }
    Preview->OnChangeMargins.Clear();
    Preview->SetAllowResize(true);
  }
}

// Collects the regions the window is asked to paint.
class TPaintRegions : public QObject {
public:
  QRegion Painted;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(event)->region();
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(PreviewTest, DraggingShowsOnlyTheMarginLinesUntilTheMouseIsReleased) {
  PreviewRedPanel();
  Preview->SetOrientation(ppoPortrait);
  Preview->Margins()->SetColor(clBlack);
  ShowInForm();
  Preview->Handle()->repaint();
  ASSERT_EQ(Preview->ImageRect(), PortraitImage15);
  int fullDraws = 0;
  Preview->OnAfterDraw = [&](TPersistent*) { ++fullDraws; };
  const QImage before = Preview->Handle()->grab().toImage();
  // The dotted line left of the picture inverts some paper pixels along x = 153.
  int dark = 0;
  for (int y = 100; y < 120; ++y) dark += before.pixelColor(153, y) != QColor(Qt::white);
  EXPECT_GT(dark, 0);

  TPaintRegions regions;
  Preview->Handle()->installEventFilter(&regions);
  Mouse(QEvent::MouseButtonPress, TPoint(154, 150), Qt::LeftButton, Qt::LeftButton);
  for (int x = 155; x <= 194; x += 3) {
    Mouse(QEvent::MouseMove, TPoint(x, 150), Qt::NoButton, Qt::LeftButton);
    QApplication::processEvents();
  }
  EXPECT_EQ(Preview->ImageRect().Left, 194);
  EXPECT_EQ(fullDraws, 0) << "no move drew the previewed chart again";
  EXPECT_TRUE(regions.Painted.contains(QPoint(153, 150))) << "the old line's place";
  EXPECT_TRUE(regions.Painted.contains(QPoint(193, 150))) << "the new line's place";
  // The lines were at 153, 156, ... 193 (each covering its pixel and the one before it).
  EXPECT_FALSE(regions.Painted.contains(QPoint(176, 150))) << "between them";
  const QImage moving = Preview->Handle()->grab().toImage();
  EXPECT_EQ(moving.pixelColor(170, 150), QColor(Qt::red)) << "the picture stays until the drag ends";
  Preview->Handle()->removeEventFilter(&regions);

  Mouse(QEvent::MouseButtonRelease, TPoint(194, 150), Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  Preview->Handle()->repaint();
  EXPECT_GE(fullDraws, 1);
  // Drawn again at the new margins: (194 - 128) × 100 div 176 = 37, 37 × 176 div 100 = 65.
  EXPECT_EQ(Chart->PrintMargins().Left, 37);
  EXPECT_EQ(Preview->ImageRect().Left, 128 + 65);
  const QImage after = Preview->Handle()->grab().toImage();
  EXPECT_EQ(after.pixelColor(170, 150), QColor(Qt::white));

  // With DragImage each move draws the picture where it is dragged.
  Preview->SetDragImage(true);
  fullDraws = 0;
  Mouse(QEvent::MouseButtonPress, TPoint(193, 150), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, TPoint(170, 150), Qt::NoButton, Qt::LeftButton);
  QApplication::processEvents();
  Preview->Handle()->repaint();
  EXPECT_GE(fullDraws, 1);
  EXPECT_EQ(Preview->Handle()->grab().toImage().pixelColor(175, 150), QColor(Qt::red));
  Mouse(QEvent::MouseButtonRelease, TPoint(170, 150), Qt::LeftButton, Qt::NoButton);
}

// ---- printing -----------------------------------------------------------------------------

// The bounding box of the pixels of `page` with any red in them (a pixel partly covered
// by the red chart counts); Right and Bottom exclusive.
TRect RedBox(const QImage& page) {
  TRect box(page.width(), page.height(), -1, -1);
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.red() - c.green() > 20 && c.red() - c.blue() > 20) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
    }
  return box;
}

TEST_F(PreviewTest, PrintsTheChartWithinItsMarginsOnAPdfPage) {
  if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-v")}) < 0) GTEST_SKIP() << "no pdftoppm";
  struct TCase {
    const char* Name;
    bool AsBitmap;
    QString Title;
    QString ExpectedTitle;
  };
  const TCase cases[] = {
      {"vector picture, titled by the panel's name", false, QString(), QStringLiteral("RedChart")},
      {"bitmap picture, titled", true, QStringLiteral("Quarterly"), QStringLiteral("Quarterly")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PreviewRedPanel();
    Chart->SetName(QStringLiteral("RedChart"));
    Chart->SetPrintMargins(TRect(10, 20, 30, 15));
    Preview->SetAsBitmap(c.AsBitmap);
    Preview->SetTitle(c.Title);
    int afterDraw = 0;
    Preview->OnAfterDraw = [&](TPersistent*) { ++afterDraw; };
    QFile::remove(File);
    Preview->Print();
    EXPECT_EQ(afterDraw, 1);
    EXPECT_EQ(Printer()->Title(), c.ExpectedTitle);
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_EQ(GetScreen().Cursor(), crDefault);

    // 600 dpi printed, 120 dpi rendered: a rendered pixel is 5 printer pixels, and one
    // pixel of the 400 × 250 panel (2975 / 400 and 4561 / 250 printer pixels) is more
    // than one rendered pixel, so a picture reaching one panel pixel too far shows.
    const QString prefix = Dir.filePath(QStringLiteral("page"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("120"), QStringLiteral("-png"),
                                 QStringLiteral("-singlefile"), File, prefix}),
              0);
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    const TRect box = RedBox(page);
    ASSERT_GT(box.Right, 0) << "no red chart on the page";
    // The print rectangle on 4958 × 7017: 10 % from the left is Round(495.8) = 496, 20 %
    // from the top Round(1403.4) = 1403, 30 % from the right 4958 - Round(1487.4) = 3471,
    // 15 % from the bottom 7017 - Round(1052.55) = 5964. A partly covered pixel counts, so
    // each edge may lie up to one rendered pixel outwards. The vector picture's first
    // column and row of panel pixels print dark, so there its red may start up to one
    // panel pixel (1.49 and 3.65 rendered pixels) further in.
    const double firstPanelPixelAcross = c.AsBitmap ? 0 : 2975.0 / 400 / 5;
    const double firstPanelPixelDown = c.AsBitmap ? 0 : 4561.0 / 250 / 5;
    EXPECT_GE(box.Left, 496 / 5.0 - 1);
    EXPECT_LE(box.Left, 496 / 5.0 + firstPanelPixelAcross);
    EXPECT_GE(box.Top, 1403 / 5.0 - 1);
    EXPECT_LE(box.Top, 1403 / 5.0 + firstPanelPixelDown);
    EXPECT_NEAR(box.Right, 3471 / 5.0 + 0.5, 0.5);
    EXPECT_NEAR(box.Bottom, 5964 / 5.0 + 0.5, 0.5);
  }
}

TEST_F(PreviewTest, PrintingWithoutPanelsPrintsNothing) {
  QFile::remove(File);
  Preview->Print();
  EXPECT_FALSE(QFile::exists(File));
}

// ---- the previewed panel --------------------------------------------------------------------

TEST_F(PreviewTest, AFreedPanelLeavesThePreview) {
  PreviewRedPanel();
  EXPECT_EQ(Preview->Panel(), Chart.get());
  Preview->SetPanel(Preview.get());
  EXPECT_EQ(Preview->Panel(), Chart.get()) << "the preview never previews itself";
  Chart.reset();
  EXPECT_EQ(Preview->Panel(), nullptr);
  EXPECT_TRUE(Preview->Panels().empty());
  Preview->SetOrientation(ppoPortrait);
  const QImage shown = Render();
  EXPECT_EQ(Preview->ImageRect(), PortraitImage15);
  EXPECT_EQ(shown.pixelColor(200, 150), QColor(Qt::white));

  // A panel whose canvas turns freely in 3D is previewed as a bitmap.
  class TFullRotationCanvas : public TPloCanvas3D {
  public:
    bool SupportsFullRotation() const override { return true; }
  };
  TCustomPloPanelExtended turning(nullptr);
  turning.SetCanvas(std::make_unique<TFullRotationCanvas>());
  EXPECT_FALSE(Preview->AsBitmap());
  Preview->SetPanel(&turning);
  EXPECT_EQ(Preview->Panel(), &turning);
  EXPECT_TRUE(Preview->AsBitmap());
  Preview->SetPanel(nullptr);
  EXPECT_EQ(Preview->Panel(), nullptr);
}

}  // namespace
}  // namespace plo
