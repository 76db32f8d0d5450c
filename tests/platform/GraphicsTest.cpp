// The device canvas's pixel rules, drawing objects, bitmaps and pictures.
#include "platform/Graphics.h"

#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "support/Errors.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <random>
#include <set>

namespace plo {
namespace {

// A white 40x40 bitmap with a one-pixel black pen and a clear brush.
class CanvasFixture : public ::testing::Test {
protected:
  // Each case of the fixture's tests that calls SetUp again gets back this pen and brush, whatever
  // an earlier case set. Rows and columns 0 to 39 start white, as NewBitmapIsWhite checks.
  void SetUp() override {
    Bmp.SetSize(40, 40);
    Bmp.Canvas().Pen()->SetColor(clBlack);
    Bmp.Canvas().Pen()->SetStyle(psSolid);
    Bmp.Canvas().Brush()->SetStyle(bsClear);
  }
  TCanvas& C() { return Bmp.Canvas(); }
  // The extent of non-white pixels: left, top, right (inclusive), bottom (inclusive).
  QRect Ink() {
    // Ink scans every pixel and ignores alpha through the 0xFFFFFF mask. It grows the extent with
    // inclusive corners, so a single black pixel at (5, 7) gives QRect(5, 7, 1, 1).
    const QImage& img = Bmp.Image();
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          l = std::min(l, x);
          t = std::min(t, y);
          r = std::max(r, x);
          b = std::max(b, y);
        }
    // With no ink, r stays at -1 and a null QRect comes back; tests use isNull() on it to mean
    // nothing was drawn.
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
  }
  TColor At(int x, int y) { return C().Pixel(x, y); }
  TBitmap Bmp;
};

TEST_F(CanvasFixture, NewBitmapIsWhite) {
  EXPECT_TRUE(Ink().isNull());
  EXPECT_EQ(At(0, 0), clWhite);
  EXPECT_EQ(At(39, 39), clWhite);
  // Pixel reads are bounded by the 40x40 device: column 40 is one past the last and reads as
  // clNone rather than a colour.
  EXPECT_EQ(At(40, 0), clNone) << "outside the device";
}

// Every shape here is given corners (10, 10) and (20, 20), and each must ink exactly pixels 10 to
// 19 both ways: the right and bottom coordinates are excluded, as in the expected QRect(QPoint(10,
// 10), QPoint(19, 19)).
TEST_F(CanvasFixture, ShapesLeaveOutRightAndBottomEdge) {
  struct Case {
    const char* Name;
    std::function<void(TCanvas&)> Draw;
  };
  const Case cases[] = {
      {"Rectangle", [](TCanvas& c) { c.Rectangle(10, 10, 20, 20); }},
      {"Rectangle reversed corners", [](TCanvas& c) { c.Rectangle(20, 20, 10, 10); }},
      {"Ellipse", [](TCanvas& c) { c.Ellipse(10, 10, 20, 20); }},
      {"Filled rectangle, no pen",
       [](TCanvas& c) {
         c.Pen()->SetStyle(psClear);
         c.Brush()->SetStyle(bsSolid);
         c.Brush()->SetColor(clRed);
         c.Rectangle(10, 10, 20, 20);
       }},
      {"FillRect",
       [](TCanvas& c) {
         c.Brush()->SetStyle(bsSolid);
         c.Brush()->SetColor(clBlue);
         c.FillRect(TRect(10, 10, 20, 20));
       }},
      {"Pie with equal rays is the whole ellipse", [](TCanvas& c) { c.Pie(10, 10, 20, 20, 20, 15, 20, 15); }},
  };
  for (const Case& k : cases) {
    // SetUp restores the black pen and clear brush that earlier cases changed, and the fill wipes
    // their ink, so each case is judged alone.
    SetUp();
    Bmp.Image().fill(Qt::white);
    k.Draw(C());
    EXPECT_EQ(Ink(), QRect(QPoint(10, 10), QPoint(19, 19))) << k.Name;
  }
}

TEST_F(CanvasFixture, OnePixelRectangleOutlineIsExact) {
  // A one-pixel pen on corners (10, 10) to (20, 20) inks columns and rows 10 and 19 only; row and
  // column 20 stay white.
  C().Rectangle(10, 10, 20, 20);
  for (int i = 10; i < 20; ++i) {
    EXPECT_EQ(At(i, 10), clBlack) << i;
    EXPECT_EQ(At(i, 19), clBlack) << i;
    EXPECT_EQ(At(10, i), clBlack) << i;
    EXPECT_EQ(At(19, i), clBlack) << i;
  }
  EXPECT_EQ(At(15, 15), clWhite) << "a clear brush leaves the inside";
  EXPECT_EQ(At(20, 15), clWhite);
  EXPECT_EQ(At(15, 20), clWhite);
}

// Each case names the pixel just before the end, which must be drawn, and the end itself, which
// must stay white; PenPos must still move to the end point so a following LineTo starts there.
TEST_F(CanvasFixture, LineToLeavesOutItsEndPixel) {
  struct Case {
    TPoint From, To, LastIn, Left;
  };
  const Case cases[] = {
      {{5, 5}, {15, 5}, {14, 5}, {15, 5}},
      {{5, 5}, {5, 15}, {5, 14}, {5, 15}},
      {{15, 15}, {5, 15}, {6, 15}, {5, 15}},
      {{5, 5}, {15, 15}, {14, 14}, {15, 15}},
  };
  for (const Case& k : cases) {
    Bmp.Image().fill(Qt::white);
    C().MoveTo(k.From.X, k.From.Y);
    C().LineTo(k.To.X, k.To.Y);
    EXPECT_EQ(At(k.From.X, k.From.Y), clBlack);
    EXPECT_EQ(At(k.LastIn.X, k.LastIn.Y), clBlack);
    EXPECT_EQ(At(k.Left.X, k.Left.Y), clWhite) << "end pixel " << k.To.X << "," << k.To.Y;
    EXPECT_EQ(C().PenPos(), k.To);
  }
}

TEST_F(CanvasFixture, NotXorTwiceRestoresTheBufferByteForByte) {
  C().Brush()->SetStyle(bsSolid);
  C().Brush()->SetColor(clRed);
  // The red ellipse gives the xor pass varied pixels to work on, not a plain white field.
  C().Ellipse(0, 0, 30, 25);  // something under the xor
  const QImage before = Bmp.Image().copy();
  // NotXor stores ~(dest ^ pen). Applied twice it gives ~(~(dest ^ pen) ^ pen) = dest, so both the
  // outline and the lime fill must cancel out exactly.
  C().Pen()->SetMode(pmNotXor);
  C().Pen()->SetColor(clBlue);
  C().Brush()->SetColor(clLime);
  C().Rectangle(5, 5, 35, 35);
  EXPECT_NE(Bmp.Image(), before) << "the first pass changes pixels";
  C().Rectangle(5, 5, 35, 35);
  const QImage after = Bmp.Image();
  ASSERT_EQ(after.sizeInBytes(), before.sizeInBytes());
  // Rows are compared with memcmp over bytesPerLine, so any stray bit in a pixel, and not only a
  // visible colour change, fails the test.
  for (int y = 0; y < after.height(); ++y)
    ASSERT_EQ(0, memcmp(after.constScanLine(y), before.constScanLine(y), size_t(after.bytesPerLine()))) << "row " << y;
}

TEST_F(CanvasFixture, RasterModesCombinePenAndDestination) {
  struct Case {
    TPenMode Mode;
    TColor Dest, Pen, Expected;
  };
  // Worked cases: Xor 0x0F0F0F ^ 0xFF00FF = 0xF00FF0; NotXor inverts that to 0x0FF00F; Not ignores
  // the pen and inverts 0x00FF00 to 0xFF00FF; Mask ANDs to 0x0F00F0; Merge ORs to 0x0FF000;
  // NotCopy inverts the pen 0x0000FF to 0xFFFF00; Nop leaves the destination.
  const Case cases[] = {
      {pmCopy, clWhite, 0x123456, 0x123456},      {pmXor, 0x0F0F0F, 0xFF00FF, 0xF00FF0},
      {pmNotXor, 0x0F0F0F, 0xFF00FF, 0x0FF00F},   {pmNot, 0x00FF00, clBlack, 0xFF00FF},
      {pmMask, 0x0F0FFF, 0xFF00F0, 0x0F00F0},     {pmMerge, 0x0F0000, 0x00F000, 0x0FF000},
      {pmBlack, clWhite, clRed, clBlack},         {pmWhite, clBlack, clRed, clWhite},
      {pmNotCopy, clWhite, 0x0000FF, 0xFFFF00},   {pmNop, 0x445566, clRed, 0x445566},
  };
  for (const Case& k : cases) {
    // The mode goes back to Copy before the background fill, or the previous case's mode would
    // combine the fill with what lay there.
    Bmp.Canvas().Pen()->SetMode(pmCopy);
    C().Pen()->SetStyle(psClear);
    C().Brush()->SetStyle(bsSolid);
    C().Brush()->SetColor(k.Dest);
    C().FillRect(TRect(0, 0, 40, 40));
    C().Pen()->SetStyle(psSolid);
    C().Pen()->SetColor(k.Pen);
    C().Pen()->SetMode(k.Mode);
    C().MoveTo(2, 20);
    C().LineTo(30, 20);
    EXPECT_EQ(At(10, 20), k.Expected) << EnumInfo(k.Mode).Name(k.Mode).toStdString();
    // Row 21 is just below a one-pixel line at row 20, so it must still hold the background
    // colour.
    EXPECT_EQ(At(10, 21), k.Dest) << "off the line";
  }
}

TEST_F(CanvasFixture, InvertedEllipseClipPaintsOnlyOutside) {
  // rgnDiff takes the ellipse out of the clip, so only the four corners of the box and the area
  // around it can be painted.
  C().CombineClipRegion(TRegion::Ellipse(TRect(10, 10, 30, 30)), rgnDiff);
  C().Brush()->SetStyle(bsSolid);
  C().Brush()->SetColor(clRed);
  C().FillRect(TRect(0, 0, 40, 40));
  EXPECT_EQ(At(20, 20), clWhite) << "centre of the ellipse is clipped out";
  // (11, 20) lies just inside the ellipse's left edge at its middle row, so it is clipped out as
  // the centre is.
  EXPECT_EQ(At(11, 20), clWhite);
  EXPECT_EQ(At(10, 10), clRed) << "corner of the box is outside the ellipse";
  EXPECT_EQ(At(0, 0), clRed);
  EXPECT_FALSE(C().PtVisible(20, 20));
  EXPECT_TRUE(C().PtVisible(1, 1));
  // An empty optional removes the clip altogether; the same red fill then reaches the ellipse's
  // centre.
  C().SelectClipRegion(std::nullopt);
  C().FillRect(TRect(0, 0, 40, 40));
  EXPECT_EQ(At(20, 20), clRed) << "removing the clip paints everywhere";
}

TEST_F(CanvasFixture, ClipSurvivesReleaseAndStateRestore) {
  // The clip is set before SaveState, so RestoreState must bring it back after the unclipped
  // selection; ScanLine then ends the painter, and the clip must outlive that too.
  C().IntersectClipRect(TRect(0, 0, 10, 10));
  C().SaveState();
  C().SelectClipRegion(std::nullopt);
  C().RestoreState();
  Bmp.ScanLine(0);  // closes the painter
  C().Brush()->SetStyle(bsSolid);
  C().Brush()->SetColor(clBlack);
  C().FillRect(TRect(0, 0, 40, 40));
  // QRect(0, 0, 10, 10) is pixels 0 to 9 both ways: the fill covered the whole 40x40 bitmap, so
  // only the restored clip can have stopped it there.
  EXPECT_EQ(Ink(), QRect(0, 0, 10, 10));
}

// A pushed clip paints exactly where both clips hold; once popped, exactly the outer clip
// holds again and the canvas's own pen and brush are the ones in effect, whatever happened
// to the painter in between.
TEST_F(CanvasFixture, PushedClipNarrowsUntilPoppedAndTheOuterClipComesBack) {
  struct Case {
    const char* Name;
    std::function<void(TBitmap&)> Between;
  };
  const Case cases[] = {
      {"nothing in between", [](TBitmap&) {}},
      {"a state saved and restored", [](TBitmap& b) {
         b.Canvas().SaveState();
         b.Canvas().IntersectClipRect(TRect(0, 0, 5, 5));
         b.Canvas().RestoreState();
       }},
      {"the painter closed", [](TBitmap& b) { b.ScanLine(0); }},
      {"a direct painter changed", [](TBitmap& b) {
         bool unchanged = false;
         QPainter* p = b.Canvas().DirectPainter(unchanged);
         p->setPen(QPen(Qt::green, 5));
         p->setBrush(Qt::green);
       }},
  };
  // The outer clip is a square ring: pixels 4 to 35 minus the circle in (10, 10)-(30, 30). The
  // pushed triangle cuts across it, so both clips matter in the expected picture.
  const TRegion outer = TRegion::Rect(TRect(4, 4, 36, 36)).Combine(TRegion::Ellipse(TRect(10, 10, 30, 30)), rgnDiff);
  const TPoint triangle[] = {{0, 0}, {40, 8}, {12, 40}};
  const TRegion pushed = TRegion::Polygon(triangle);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Bmp.Image().fill(Qt::white);
    C().SelectClipRegion(outer);
    C().Pen()->SetStyle(psClear);
    C().Brush()->SetStyle(bsSolid);
    C().Brush()->SetColor(clRed);
    // (0, 0) lies outside the ring, so this fill paints nothing and only makes the canvas put the
    // clip on its painter before the push.
    C().FillRect(TRect(0, 0, 1, 1));  // the painter holds the outer clip
    C().PushClip(pushed);
    k.Between(Bmp);
    ASSERT_TRUE(C().ClipRegion().has_value());
    // While pushed, the reported clip must be the AND of the two regions, not the pushed region
    // alone.
    EXPECT_EQ(*C().ClipRegion(), outer.Combine(pushed, rgnAnd));
    C().FillRect(TRect(0, 0, 40, 40));
    C().PopClip();
    ASSERT_TRUE(C().ClipRegion().has_value());
    EXPECT_EQ(*C().ClipRegion(), outer);
    C().Brush()->SetColor(clBlue);
    C().FillRect(TRect(0, 0, 40, 40));
    // After the pop the blue fill covers the red one everywhere in the ring, so the whole ring
    // must be blue and everything outside it must be white.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const TColor expected = outer.Contains(x, y) ? clBlue : clWhite;
        ASSERT_EQ(At(x, y), expected) << x << "," << y;
      }
    // The red fill, seen under the blue one's hole: clear the outer clip and look again.
    C().SelectClipRegion(std::nullopt);
    Bmp.Image().fill(Qt::white);
    C().SelectClipRegion(outer);
    C().Brush()->SetColor(clRed);
    C().PushClip(pushed);
    k.Between(Bmp);
    C().FillRect(TRect(0, 0, 40, 40));
    C().PopClip();
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        // This pass leaves the red fill alone, so red must appear exactly where both regions hold,
        // pixel for pixel.
        const TColor expected = outer.Contains(x, y) && pushed.Contains(x, y) ? clRed : clWhite;
        ASSERT_EQ(At(x, y), expected) << x << "," << y;
      }
    C().SelectClipRegion(std::nullopt);
  }
}

// The canvas switches a clip it had set on the painter back on instead of setting it anew
// (a new clip allocates). Whatever changed the painter's clip behind the canvas in between,
// a clip selected again must clip to its own region, not to one the painter held before.
TEST_F(CanvasFixture, AClipSelectedAgainClipsToItsRegionWhateverHappenedToThePainter) {
  const TRegion before = TRegion::Rect(TRect(0, 0, 10, 10));
  const TRegion again = TRegion::Rect(TRect(20, 20, 30, 30));
  // Draws nothing but makes the canvas set its clip on the painter.
  auto applyClip = [this] {
    C().Brush()->SetStyle(bsClear);
    C().FillRect(TRect(0, 0, 1, 1));
  };
  auto clipAgain = [&] {
    C().SelectClipRegion(again);
    applyClip();
  };
  struct TCase {
    const char* Name;
    std::function<void()> Between;
  };
  const TCase cases[] = {
      {"nothing: the same clip switched off and on", clipAgain},
      {"a direct caller restores a state saved before the clip",
       [&] {
         // The raw painter is saved before the clip and restored after it, which drops that clip
         // from the painter behind the canvas.
         QPainter* p = C().Painter();
         p->save();
         clipAgain();
         p->restore();
       }},
      {"a pushed clip popped after the clip",
       [&] {
         C().PushClip(TRegion::Rect(TRect(0, 0, 40, 40)));
         clipAgain();
         C().PopClip();
       }},
      {"the painter closed", [&] {
         clipAgain();
         Bmp.ScanLine(0);
       }},
      {"a new picture on the same painter", [&] {
         clipAgain();
         // ResetPainterState starts a new picture on the same painter, which also clears the
         // painter's clip.
         C().ResetPainterState();
       }},
      {"a direct caller draws (white) under the clip and after it", [&] {
         bool unchanged = false;
         QPainter* p = C().DirectPainter(unchanged);
         // The lines are white so they never count as ink; only the black fill below decides the
         // extent.
         p->setPen(Qt::white);
         p->drawLine(0, 0, 40, 40);
         clipAgain();
         C().DirectPainter(unchanged)->drawLine(0, 40, 40, 0);
       }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    // The clip is cleared first so the white fill and the first clip start from no clip, whatever
    // the previous case left behind.
    C().SelectClipRegion(std::nullopt);
    Bmp.Image().fill(Qt::white);
    C().SelectClipRegion(before);
    applyClip();
    k.Between();
    C().SelectClipRegion(std::nullopt);
    applyClip();  // the painter's clip is switched off
    C().SelectClipRegion(again);
    C().Brush()->SetStyle(bsSolid);
    C().Brush()->SetColor(clBlack);
    C().FillRect(TRect(0, 0, 40, 40));
    // QRect(20, 20, 10, 10) is pixels 20 to 29, the region of again. A clip left from before, at
    // pixels 0 to 9, would give no ink or ink in the wrong place.
    EXPECT_EQ(Ink(), QRect(20, 20, 10, 10));
  }
}

// A painter kept open from one picture to the next starts the next one as a newly opened
// painter would, whatever a direct caller left on it.
TEST_F(CanvasFixture, ANewPictureOnAKeptPainterDrawsLikeOnANewPainter) {
  struct TCase {
    const char* Name;
    std::function<void(QPainter&)> Leave;
  };
  const TCase cases[] = {
      {"opacity", [](QPainter& p) { p.setOpacity(0.3); }},
      {"transform", [](QPainter& p) { p.translate(7, 3); }},
      {"clip", [](QPainter& p) { p.setClipRect(0, 0, 5, 5); }},
      {"composition", [](QPainter& p) { p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); }},
      {"anti-aliasing", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
      {"pen and brush", [](QPainter& p) {
         p.setPen(QPen(Qt::green, 4));
         p.setBrush(Qt::green);
       }},
  };
  auto draw = [](TCanvas& c) {
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clRed);
    c.Ellipse(3, 4, 33, 29);
  };
  // The fresh bitmap's canvas never drew anything else; its image is the exact reference for every
  // case.
  TBitmap fresh(40, 40);
  draw(fresh.Canvas());
  const QImage expected = fresh.Image();
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    draw(C());
    // Each case changes the raw painter behind the canvas before the reset; the reset must undo
    // that change alone.
    k.Leave(*C().Painter());
    C().ResetPainterState();
    // The brush is still solid and the pen clear from draw's settings only in the brush; the white
    // fill wipes the first ellipse so the second draw must reproduce the reference image exactly.
    C().Brush()->SetColor(clWhite);
    C().FillRect(TRect(0, 0, 40, 40));
    draw(C());
    EXPECT_EQ(Bmp.Image(), expected);
  }
}

TEST_F(CanvasFixture, EvenOddPolygonLeavesTheCentreOfAStarEmpty) {
  C().Pen()->SetStyle(psClear);
  C().Brush()->SetStyle(bsSolid);
  C().Brush()->SetColor(clBlack);
  // A five-pointed star drawn in one stroke: its centre is covered twice.
  const TPoint star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  C().Polygon(star);
  EXPECT_EQ(At(20, 20), clWhite) << "alternate fill";
  // (20, 6) lies in the top point of the star, covered once, so both fill modes must paint it.
  EXPECT_EQ(At(20, 6), clBlack);
  Bmp.Image().fill(Qt::white);
  C().SetPolyFillMode(pfmWinding);
  C().Polygon(star);
  EXPECT_EQ(At(20, 20), clBlack) << "winding fill";
}

TEST_F(CanvasFixture, TextAlignmentAnchorsTheTextBox) {
  C().Font()->SetColor(clBlack);
  C().Font()->SetSize(12);
  C().Brush()->SetStyle(bsClear);
  Bmp.SetSize(200, 80);
  const QString text = QStringLiteral("HHHH");
  // The extent and ascent come from the same font as the drawn text; the expected cell corners
  // below are worked from them.
  const TSize ext = C().TextExtent(text);
  const int ascent = C().FontAscent();
  ASSERT_GT(ext.cx, 10);
  struct Case {
    int Align;
    int Left, Top;  // expected top-left of the text cell, anchored at (100, 40)
  };
  // Anchor (100, 40). Right alignment moves the cell left by its width, centre by half of it,
  // baseline up by the ascent and bottom up by the whole height ext.cy.
  const Case cases[] = {
      {TA_LEFT | TA_TOP, 100, 40},
      {TA_RIGHT | TA_TOP, 100 - ext.cx, 40},
      {TA_CENTER | TA_TOP, 100 - ext.cx / 2, 40},
      {TA_LEFT | TA_BASELINE, 100, 40 - ascent},
      {TA_LEFT | TA_BOTTOM, 100, 40 - ext.cy},
  };
  for (const Case& k : cases) {
    Bmp.Image().fill(Qt::white);
    C().SetTextAlign(k.Align);
    C().TextOut(100, 40, text);
    const QRect ink = Ink();
    ASSERT_FALSE(ink.isNull()) << k.Align;
    // Capital H fills the cell horizontally (bar side bearings aside) and sits on the
    // baseline, so the ink lies inside the cell and touches the baseline row.
    EXPECT_GE(ink.left(), k.Left) << k.Align;
    EXPECT_LE(ink.right(), k.Left + ext.cx) << k.Align;
    EXPECT_GE(ink.top(), k.Top) << k.Align;
    // The last row of ink is the one just above the baseline, so it equals the cell's top plus
    // ascent minus one.
    EXPECT_EQ(ink.bottom(), k.Top + ascent - 1) << k.Align;
  }
}

TEST_F(CanvasFixture, RotatedTextRunsUpwardsAt90Degrees) {
  Bmp.SetSize(100, 100);
  C().Font()->SetSize(14);
  // Orientation is in tenths of a degree counter-clockwise, so 900 turns the baseline to point up
  // the page.
  C().Font()->SetOrientation(900);
  C().Brush()->SetStyle(bsClear);
  C().SetTextAlign(TA_LEFT | TA_BASELINE);
  C().TextOut(50, 90, QStringLiteral("WWWW"));
  const QRect ink = Ink();
  ASSERT_FALSE(ink.isNull());
  EXPECT_GT(ink.height(), ink.width()) << "the text runs vertically";
  EXPECT_LE(ink.bottom(), 90);
  // With the baseline starting at (50, 90) and running upwards, the glyphs' tops face left, so all
  // ink lies at x at most 50 and y at most 90.
  EXPECT_LE(ink.right(), 50) << "the glyphs stand to the left of an upward baseline";
}

TEST_F(CanvasFixture, OpaqueTextPaintsItsBackground) {
  C().Brush()->SetStyle(bsSolid);
  // BackMode is not set here; the canvas derives it from the brush style, opaque for solid and
  // transparent for clear.
  C().Brush()->SetColor(clYellow);  // a solid brush makes the background opaque in its colour
  C().Font()->SetColor(clBlack);
  EXPECT_EQ(C().BackMode(), bmOpaque);
  C().TextOut(2, 2, QStringLiteral("."));
  // (2, 2) is the top-left of the text cell, which the "." glyph does not cover, so yellow there
  // comes from the opaque background.
  EXPECT_EQ(At(2, 2), clYellow);
  C().Brush()->SetStyle(bsClear);
  EXPECT_EQ(C().BackMode(), bmTransparent);
}

TEST_F(CanvasFixture, EachTextTakesTheFontColourOfItsTimeAndLinesKeepThePen) {
  Bmp.SetSize(120, 30);
  Bmp.Image().fill(Qt::white);
  C().Font()->SetSize(14);
  C().Pen()->SetColor(clLime);
  // The colours of the glyphs' pixels within columns [left, right).
  const auto inkColours = [this](int left, int right) {
    std::set<TColor> colours;
    for (int y = 0; y < 30; ++y)
      for (int x = left; x < right; ++x)
        if (At(x, y) != clWhite) colours.insert(At(x, y));
    return colours;
  };
  const struct {
    TColor Color;
    int Left;
  } texts[] = {{clRed, 0}, {clBlue, 30}, {clRed, 60}};
  // Red is used again after blue to catch a font colour kept from the text before rather than
  // taken at each call.
  for (const auto& t : texts) {
    C().Font()->SetColor(t.Color);
    C().TextOut(t.Left, 2, QStringLiteral("W"));
  }
  C().MoveTo(90, 15);
  C().LineTo(119, 15);
  for (const auto& t : texts)
    EXPECT_EQ(inkColours(t.Left, t.Left + 30), std::set<TColor>{t.Color}) << t.Left;
  EXPECT_EQ(inkColours(90, 120), std::set<TColor>{clLime}) << "the line is drawn with the pen";
}

TEST_F(CanvasFixture, WidePolylineIsDrawnCompletelyAcrossChunks) {
  Bmp.SetSize(1100, 20);
  C().Pen()->SetWidth(3);
  std::vector<TPoint> pts;
  // x runs from 5 to 1005 in steps of 2, giving 501 points; the assertion makes sure this spans
  // more than three chunks.
  for (int x = 5; x <= 1005; x += 2) pts.push_back({x, 10});
  ASSERT_GT(int(pts.size()), 3 * TCanvas::WidePolylineChunk);
  C().Polyline(pts);
  // Every seventh column from 6 to 999 samples each chunk, including the joins between chunks.
  for (int x = 6; x < 1000; x += 7) EXPECT_EQ(At(x, 10), clBlack) << x;
  // The line ends at x 1005, so column 1020 lies beyond the end even with the width-3 pen.
  EXPECT_EQ(At(1020, 10), clWhite);
}

TEST_F(CanvasFixture, PathsRecordAndFill) {
  C().BeginPath();
  C().Rectangle(5, 5, 15, 15);
  C().Ellipse(20, 20, 30, 30);
  C().EndPath();
  EXPECT_TRUE(Ink().isNull()) << "recording draws nothing";
  C().Brush()->SetStyle(bsSolid);
  C().Brush()->SetColor(clBlack);
  // FillPath fills both recorded shapes with the current brush: the rectangle covers 5 to 14, the
  // ellipse 20 to 29, and (17, 17) lies between them.
  C().FillPath();
  EXPECT_EQ(At(10, 10), clBlack);
  EXPECT_EQ(At(25, 25), clBlack);
  EXPECT_EQ(At(17, 17), clWhite);
}

// The upper right quarter of the circle in (10,10)-(30,30): from the ray towards the right
// edge counter-clockwise to the ray towards the top edge.
TEST_F(CanvasFixture, ArcPieAndChordCoverTheirOwnParts) {
  C().Brush()->SetStyle(bsSolid);
  C().Brush()->SetColor(clRed);
  const QRect quarter(QPoint(20, 10), QPoint(29, 20));

  // Centre (20, 20). The start ray aims at (30, 20), to the right, and the end ray at (20, 10),
  // upwards; counter-clockwise between them is the upper right quarter, which is the rectangle
  // quarter.
  C().Arc(10, 10, 30, 30, 30, 20, 20, 10);
  EXPECT_TRUE(quarter.contains(Ink())) << "the arc stays in its quarter";
  EXPECT_FALSE(Ink().isNull());
  EXPECT_EQ(At(25, 13), clWhite) << "an arc fills nothing";

  Bmp.Image().fill(Qt::white);
  C().Pie(10, 10, 30, 30, 30, 20, 20, 10);
  EXPECT_TRUE(quarter.contains(Ink()));
  EXPECT_EQ(At(25, 13), clRed);
  EXPECT_EQ(At(22, 18), clRed) << "a pie reaches the centre";
  EXPECT_EQ(At(20, 20), clBlack) << "its outline runs through the centre";

  Bmp.Image().fill(Qt::white);
  C().Chord(10, 10, 30, 30, 30, 20, 20, 10);
  EXPECT_TRUE(quarter.contains(Ink()));
  EXPECT_EQ(At(25, 13), clRed);
  // (22, 18) lies near the centre, on the centre's side of the line joining the arc's ends near
  // (30, 20) and (20, 10), so the chord leaves it out while the pie covers it.
  EXPECT_EQ(At(22, 18), clWhite) << "a chord is cut off by the line between the arc's ends";

  Bmp.Image().fill(Qt::white);
  C().BeginPath();
  C().Chord(10, 10, 30, 30, 30, 20, 20, 10);
  // Reversed corners name the same ellipse; with the rays swapped the pie runs counter-clockwise
  // from top to right, the three quarters the chord does not touch.
  C().Pie(10, 30, 30, 10, 20, 10, 30, 20);  // reversed corners: the other three quarters
  C().EndPath();
  EXPECT_TRUE(Ink().isNull()) << "recording draws nothing";
  C().Brush()->SetColor(clBlack);
  C().FillPath();
  EXPECT_EQ(At(25, 13), clBlack);
  EXPECT_EQ(At(15, 25), clBlack);
  EXPECT_EQ(At(15, 15), clBlack);
  // (25, 17) is in the upper right quarter but cut off by the chord, and the pie does not cover
  // that quarter, so it must stay white.
  EXPECT_EQ(At(25, 17), clWhite) << "between the chord and the pie's edge";
}

TEST_F(CanvasFixture, HatchedBrushLeavesGapsUnlessOpaque) {
  C().Pen()->SetStyle(psClear);
  C().Brush()->SetStyle(bsCross);
  C().Brush()->SetColor(clBlack);
  C().FillRect(TRect(0, 0, 16, 16));
  int white = 0, black = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) (At(x, y) == clWhite ? white : black)++;
  EXPECT_GT(white, 0);
  EXPECT_GT(black, 0);
  // In opaque mode the gaps between hatch lines take the back colour, red here, so no white pixel
  // may remain in the 16x16 square.
  C().SetBackMode(bmOpaque);
  C().SetBackColor(clRed);
  C().FillRect(TRect(0, 0, 16, 16));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_NE(At(x, y), clWhite);
}

// The canvas keeps the device pens and brushes it built and reuses them while the
// attributes are the same: every set of attributes must still draw what a canvas that never
// drew anything else draws, after the others went before it (more of them than are kept).
TEST(DrawingObjects, ReusedPensAndBrushesDrawLikeNewOnes) {
  struct Case {
    const char* Name;
    TColor Color;
    TPenStyle Style;
    int Width;
    TPenMode Mode;
    TPenCap Cap;
    std::vector<int> Dashes;
    TBrushStyle Brush;
    TColor BrushColor;
  };
  // Twelve cases; the fixture's comment says more than the canvas keeps, so by the second round
  // earlier objects have been dropped or reused.
  const std::vector<Case> cases = {
      {"solid", clBlack, psSolid, 1, pmCopy, pcRound, {}, bsSolid, clRed},
      {"other colour", clBlue, psSolid, 1, pmCopy, pcRound, {}, bsSolid, clRed},
      {"dashed", clBlack, psDash, 1, pmCopy, pcRound, {}, bsSolid, clRed},
      {"user dashes 2 2", clBlack, psUserStyle, 1, pmCopy, pcRound, {2, 2}, bsSolid, clRed},
      {"user dashes 5 1", clBlack, psUserStyle, 1, pmCopy, pcRound, {5, 1}, bsSolid, clRed},
      {"wide", clBlack, psSolid, 3, pmCopy, pcRound, {}, bsSolid, clRed},
      {"wide square cap", clBlack, psSolid, 3, pmCopy, pcSquare, {}, bsSolid, clRed},
      {"wide flat cap", clBlack, psSolid, 3, pmCopy, pcFlat, {}, bsSolid, clRed},
      {"not copy", clBlue, psSolid, 1, pmNotCopy, pcRound, {}, bsSolid, clRed},
      {"hatched brush", clBlack, psSolid, 1, pmCopy, pcRound, {}, bsCross, clGreen},
      {"other brush colour", clBlack, psSolid, 1, pmCopy, pcRound, {}, bsSolid, clYellow},
      {"clear pen", clBlack, psClear, 1, pmCopy, pcRound, {}, bsSolid, clRed},
  };
  auto draw = [](TCanvas& c, const Case& k) {
    c.Pen()->SetColor(k.Color);
    c.Pen()->SetStyle(k.Style);
    c.Pen()->SetWidth(k.Width);
    c.Pen()->SetMode(k.Mode);
    c.Pen()->SetCap(k.Cap);
    c.Pen()->SetUserDashes(k.Dashes);
    c.Brush()->SetStyle(k.Brush);
    c.Brush()->SetColor(k.BrushColor);
    c.Rectangle(4, 4, 30, 20);
    const TPoint line[] = {{2, 36}, {20, 26}, {38, 38}};
    c.Polyline(line);
  };
  // One shared canvas draws every case in turn, so it builds or reuses its kept objects, while
  // each fresh bitmap builds its own once.
  TBitmap shared;
  shared.SetSize(40, 40);
  // The second round repeats all cases, so attributes seen before are met again after the others
  // pushed them out or left them kept.
  for (int round = 0; round < 2; ++round)
    for (const Case& k : cases) {
      TBitmap fresh;
      fresh.SetSize(40, 40);
      draw(fresh.Canvas(), k);
      // A clear pen in copy mode with a solid white brush wipes the shared bitmap, so any
      // difference in the image comes from the case's own drawing.
      shared.Canvas().Pen()->SetStyle(psClear);
      shared.Canvas().Pen()->SetMode(pmCopy);
      shared.Canvas().Brush()->SetStyle(bsSolid);
      shared.Canvas().Brush()->SetColor(clWhite);
      shared.Canvas().FillRect(TRect(0, 0, 40, 40));
      draw(shared.Canvas(), k);
      EXPECT_EQ(shared.Image(), fresh.Image()) << k.Name << ", round " << round;
    }
}

// The back buffer is shown with its painter left open: a copy kept of those pixels shares
// them, and must not receive what the canvas draws afterwards.
// A rectangle is in a region when every one of its pixels is: checked against the region's
// pixels one by one, over regions whose rectangles lie in many bands.
TEST(Region, ContainsARectangleWhenItHoldsEveryPixelOfIt) {
  const TPoint hexagon[] = {{10, 30}, {30, 10}, {70, 10}, {70, 50}, {50, 70}, {10, 70}};
  const TRegion slanted = TRegion::Polygon(hexagon, pfmWinding);
  // Two columns side by side in the same rows, and a band of rows left out between two.
  const TRegion split = TRegion::Rect(TRect(0, 0, 20, 40)).Combine(TRegion::Rect(TRect(25, 0, 45, 40)), rgnOr);
  const TRegion gap = TRegion::Rect(TRect(0, 0, 40, 10)).Combine(TRegion::Rect(TRect(0, 11, 40, 30)), rgnOr);
  struct TCase {
    const char* Name;
    const TRegion& Region;
    TRect Rect;
  };
  const TCase cases[] = {
      {"inside the hexagon", slanted, TRect(30, 30, 50, 50)},
      {"a corner on the slanted edge", slanted, TRect(20, 20, 40, 40)},
      {"a corner a pixel past the slanted edge", slanted, TRect(19, 19, 40, 40)},
      {"the widest band's full width", slanted, TRect(10, 30, 70, 50)},
      {"a pixel past the right side", slanted, TRect(30, 30, 71, 50)},
      {"a pixel past the bottom", slanted, TRect(30, 30, 40, 71)},
      {"above the region", slanted, TRect(30, 0, 40, 5)},
      {"across the lower slanted edge", slanted, TRect(55, 55, 68, 68)},
      {"the whole bounds", slanted, TRect(10, 10, 70, 70)},
      {"in the left column", split, TRect(2, 2, 18, 38)},
      {"across the gap between columns", split, TRect(15, 2, 30, 38)},
      {"in the right column, to its edge", split, TRect(25, 0, 45, 40)},
      {"across the missing row", gap, TRect(5, 5, 35, 20)},
      {"just above the missing row", gap, TRect(5, 5, 35, 10)},
      {"just below the missing row", gap, TRect(5, 11, 35, 30)},
      {"given right to left", slanted, TRect(50, 30, 30, 50)},
      {"empty", slanted, TRect(0, 0, 0, 0)},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    // The reference check walks the normalised rectangle, so corners given right to left cover the
    // same pixels; an empty rectangle walks no pixels and every stays true.
    const TRect n = NormalizeRect(k.Rect);
    bool every = true;
    for (int y = n.Top; y < n.Bottom; ++y)
      for (int x = n.Left; x < n.Right; ++x) every = every && k.Region.Contains(x, y);
    // ContainsRect must agree with the pixel walk in both directions, including true for the empty
    // rectangle.
    EXPECT_EQ(k.Region.ContainsRect(k.Rect), every);
  }
}

// A polygon's region is Qt's scan conversion of it, pixel for pixel and band for band,
// whatever builds it: named outlines (3D box sides with slanted ends, a pixel wide, turned
// either way round, with a repeated or collinear corner, concave and self-crossing ones),
// then random triangles and quadrilaterals, small ones (many ties on pixel
// edges) and large ones, under both fill modes.
TEST(Region, APolygonCoversThePixelsOfQtsScanConversion) {
  using TOutline = std::vector<TPoint>;
  const auto qtRegion = [](const TOutline& points, Qt::FillRule rule) {
    QPolygon poly;
    for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
    return QRegion(poly, rule);
  };
  const auto check = [&](const TOutline& points) {
    // Both fill modes are compared as QRegions, which compare equal only when they cover the same
    // pixels.
    EXPECT_EQ(TRegion::Polygon(points, pfmAlternate).ToQRegion(), qtRegion(points, Qt::OddEvenFill));
    EXPECT_EQ(TRegion::Polygon(points, pfmWinding).ToQRegion(), qtRegion(points, Qt::WindingFill));
  };
  struct TCase {
    const char* Name;
    TOutline Points;
  };
  const TCase cases[] = {
      {"right side of a box, ends slanted up", {{100, 40}, {140, 0}, {140, 300}, {100, 340}}},
      {"top of a box, sides slanted", {{100, 40}, {140, 0}, {180, 0}, {140, 40}}},
      {"side turned the other way round", {{100, 340}, {140, 300}, {140, 0}, {100, 40}}},
      {"a pixel wide", {{7, 10}, {8, 3}, {8, 90}, {7, 97}}},
      {"steep and shallow edges", {{0, 0}, {3, 50}, {60, 53}, {57, 2}}},
      {"negative coordinates", {{-30, -20}, {-5, -45}, {20, -20}, {-5, 5}}},
      {"triangle", {{10, 10}, {50, 25}, {20, 60}}},
      {"a corner repeated", {{10, 10}, {10, 10}, {50, 25}, {20, 60}}},
      {"three corners on a line", {{0, 0}, {10, 10}, {20, 20}, {0, 30}}},
      {"all on a line", {{0, 0}, {10, 10}, {20, 20}, {30, 30}}},
      {"flat", {{0, 5}, {40, 5}, {20, 5}}},
      {"concave", {{0, 0}, {40, 0}, {10, 10}, {0, 40}}},
      {"self-crossing", {{0, 0}, {40, 40}, {40, 0}, {0, 40}}},
      {"five corners", {{20, 0}, {40, 15}, {32, 40}, {8, 40}, {0, 15}}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    check(k.Points);
  }
  // A fixed seed makes the 5000 outlines the same on every run, so a failing index can be
  // replayed.
  std::mt19937 random(25);
  for (int i = 0; i < 5000; ++i) {
    // Every fourth outline uses coordinates from -4 to 4, where many edges meet pixel boundaries;
    // the rest range from -300 to 300. The size alternates between 3 and 4 points.
    const int reach = i % 4 == 0 ? 4 : 300;
    std::uniform_int_distribution<int> coordinate(-reach, reach);
    TOutline points(size_t(3 + i % 2));
    for (TPoint& p : points) p = TPoint(coordinate(random), coordinate(random));
    SCOPED_TRACE(testing::Message() << "random outline " << i);
    check(points);
    // The loop stops at the first failure, so one bad case reports once instead of flooding the
    // output.
    if (HasFailure()) break;
  }
}

TEST(Bitmap, ACopyOfThePixelsTakenWhileTheCanvasDrawsKeepsThem) {
  TBitmap b(4, 4);
  b.Canvas().Brush()->SetColor(clRed);
  b.Canvas().FillRect(TRect(0, 0, 4, 4));
  // Pixels() returns a QImage taken while the canvas is in use; the blue fill after it must not
  // show in this copy.
  const QImage copy = b.Pixels();
  b.Canvas().Brush()->SetColor(clBlue);
  b.Canvas().FillRect(TRect(0, 0, 4, 4));
  EXPECT_EQ(copy.pixelColor(1, 1), QColor(Qt::red));
  EXPECT_EQ(b.Canvas().Pixel(1, 1), clBlue);
}

TEST(Bitmap, PixelFormatsAndScanLines) {
  struct Case {
    TPixelFormat Format;
    int BytesPerPixel;
  };
  // pfDevice is expected to use 4 bytes a pixel, the same as pf32bit.
  const Case cases[] = {{pf24bit, 3}, {pf32bit, 4}, {pfDevice, 4}};
  for (const Case& k : cases) {
    TBitmap b;
    b.SetPixelFormat(k.Format);
    b.SetSize(5, 3);
    b.Canvas().Pixel(0, 0);
    // RGB(10, 20, 30) has red 10 and blue 30. Memory holds blue first, so at pixel 1 the bytes
    // read 30, 20, 10.
    b.Canvas().SetPixel(1, 2, RGB(10, 20, 30));
    const uint8_t* row = b.ScanLine(2);
    // Blue, green, red in memory order.
    EXPECT_EQ(row[1 * k.BytesPerPixel + 0], 30);
    EXPECT_EQ(row[1 * k.BytesPerPixel + 1], 20);
    EXPECT_EQ(row[1 * k.BytesPerPixel + 2], 10);
    EXPECT_EQ(row[0], 255) << "white elsewhere";
    // Height 3 allows rows 0 to 2; rows 3 and -1 are out of range and must throw rather than
    // return a pointer.
    EXPECT_THROW(b.ScanLine(3), EInvalidGraphic);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);
  }
  TBitmap b;
  // A negative width is refused with EInvalidGraphic before anything changes, so the bitmap stays
  // empty.
  EXPECT_THROW(b.SetSize(-1, 5), EInvalidGraphic);
  EXPECT_TRUE(b.Empty()) << "a refused size leaves the bitmap as it was";
}

TEST(Bitmap, ResizeKeepsPixelsAndGrowsWhite) {
  TBitmap b(4, 4);
  b.Canvas().SetPixel(1, 1, clRed);
  // Growing from 4x4 to 8x6 keeps the old pixels at their places and fills the new area with
  // white, as (7, 5) shows.
  b.SetSize(8, 6);
  EXPECT_EQ(b.Canvas().Pixel(1, 1), clRed);
  EXPECT_EQ(b.Canvas().Pixel(7, 5), clWhite);
}

TEST(Bitmap, AHugeSizeIsRefusedAndKeepsThePicture) {
  // These sizes used to end in a failed allocation of many gigabytes (or a wrapped pixel
  // count) that left an empty bitmap and lost the old picture without a word.
  struct Case {
    const char* Name;
    int Width, Height;
  };
  // Worked sizes: 46341 squared is 2147488281, just above INT_MAX 2147483647. 23171 squared is
  // 536895241 pixels, which at 4 bytes is 2147580964 bytes, just above 2^31.
  const Case cases[] = {
      {"100000 squared", 100000, 100000},
      {"largest int both ways", INT_MAX, INT_MAX},
      {"pixel count just past the int range", 46341, 46341},
      {"one row of the largest width", INT_MAX, 1},
      {"one column of the largest height", 1, INT_MAX},
      {"32-bit pixel data just past 2 GB", 23171, 23171},
  };
  for (const Case& k : cases) {
    TBitmap b(6, 4);
    b.Canvas().SetPixel(2, 3, clRed);
    // The message carries the refused width and height, in that order.
    EXPECT_EQ(test::ErrorOf<EInvalidGraphic>([&] { b.SetSize(k.Width, k.Height); }),
              PlatformConsts::SInvalidBitmapSize.arg(k.Width).arg(k.Height))
        << k.Name;
    EXPECT_EQ(b.Width(), 6) << k.Name;
    EXPECT_EQ(b.Height(), 4) << k.Name;
    EXPECT_EQ(b.Canvas().Pixel(2, 3), clRed) << k.Name;
    // After the refusal the canvas must still write and read back a pixel in the kept 6x4 picture.
    b.Canvas().SetPixel(5, 0, clBlue);
    EXPECT_EQ(b.Canvas().Pixel(5, 0), clBlue) << k.Name << ": the canvas still draws";
  }
}

// The canvas draws a 1-bit or 8-bit bitmap at 32 bits a pixel; rows too wide for that form
// (over 2^26 pixels, where the 1-bit and 8-bit forms still hold them) cannot be converted:
// the canvas is refused with the library's error, and the bitmap keeps its form and pixels.
TEST(Bitmap, AnIndexedBitmapThatCannotBeConvertedRefusesItsCanvas) {
  // 70000000 is above 2^26 = 67108864, so one row fits in the 1-bit and 8-bit forms but not in the
  // 32-bit form.
  constexpr int Width = 70'000'000;
  for (TPixelFormat format : {pf1bit, pf8bit}) {
    SCOPED_TRACE(int(format));
    TBitmap b;
    b.SetPixelFormat(format);
    b.SetSize(Width, 1);
    ASSERT_EQ(b.Width(), Width);
    // The stored format is taken before Canvas() is tried, so the test can show the failed call
    // leaves it unchanged.
    const QImage::Format stored = b.Image().format();
    const QImage::Format paintable = QImage::Format_RGB32;
    ASSERT_NE(stored, paintable);
    EXPECT_EQ(test::ErrorOf<EInvalidGraphic>([&] { b.Canvas(); }), PlatformConsts::SBitmapAllocation.arg(Width).arg(1));
    EXPECT_EQ(b.PixelFormat(), format);
    EXPECT_EQ(b.Width(), Width);
    EXPECT_EQ(b.Height(), 1);
    EXPECT_EQ(b.Image().format(), stored);
  }
}

TEST(Bitmap, TransparentColorIsLeftOutWhenDrawn) {
  TBitmap src(4, 4);
  src.Canvas().Brush()->SetColor(clLime);
  src.Canvas().FillRect(TRect(0, 0, 4, 4));
  src.Canvas().SetPixel(2, 1, clRed);
  src.SetTransparent(true);
  // With no colour given, the transparent colour is taken from the bottom-left pixel, which is
  // lime here.
  EXPECT_EQ(src.TransparentColor(), clLime) << "automatic: the bottom-left pixel";
  TBitmap dst(4, 4);
  dst.Canvas().Draw(0, 0, src);
  EXPECT_EQ(dst.Canvas().Pixel(0, 0), clWhite);
  EXPECT_EQ(dst.Canvas().Pixel(2, 1), clRed);
  src.SetTransparentColor(clRed);
  // Now red is skipped and lime is drawn: (0, 0) turns lime and (2, 1) keeps the red from the
  // first draw.
  dst.Canvas().Draw(0, 0, src);
  EXPECT_EQ(dst.Canvas().Pixel(2, 1), clRed) << "red is now transparent: the earlier red stays";
  EXPECT_EQ(dst.Canvas().Pixel(0, 0), clLime);
}

TEST(Picture, FileFormatsRoundTrip) {
  QTemporaryDir dir;
  TBitmap b(6, 5);
  b.Canvas().SetPixel(3, 2, clBlue);
  for (const char* ext : {"bmp", "png", "ico"}) {
    TPicture pic;
    pic.SetGraphic(&b);
    const QString name = dir.filePath(QStringLiteral("p.") + QLatin1String(ext));
    // The bitmap is saved as BMP directly; PNG and ICO go through a graphic created by class name
    // and assigned from the bitmap.
    if (QLatin1String(ext) != QLatin1String("bmp")) {
      auto g = CreateGraphic(QLatin1String(ext) == QLatin1String("png") ? QStringLiteral("TPngImage") : QStringLiteral("TIcon"));
      g->Assign(b);
      pic.SetGraphic(g.get());
    }
    pic.SaveToFile(name);
    TPicture back;
    back.LoadFromFile(name);
    ASSERT_TRUE(back.HasGraphic()) << ext;
    EXPECT_EQ(back.Width(), 6) << ext;
    EXPECT_EQ(back.Height(), 5) << ext;
    const QImage img = back.Graphic()->ToImage();
    // clBlue must read back as QRgb 0x0000FF once alpha is masked off, in each of the three
    // formats.
    EXPECT_EQ(img.pixel(3, 2) & 0xFFFFFF, 0x0000FFu) << ext;
  }
  TPicture pic;
  const QString bogus = dir.filePath(QStringLiteral("x.dat"));
  {
    TFileStream s(bogus, fmCreate);
    s.WriteBuffer("nothing", 7);
  }
  // Seven bytes of text are no known image format: loading throws and leaves the picture without a
  // graphic.
  EXPECT_THROW(pic.LoadFromFile(bogus), EInvalidGraphic);
  EXPECT_FALSE(pic.HasGraphic());
}

TEST(Picture, JpegKeepsSizeAndApproximateColour) {
  QTemporaryDir dir;
  TBitmap b(16, 16);
  b.Canvas().Brush()->SetColor(RGB(200, 40, 40));
  b.Canvas().FillRect(TRect(0, 0, 16, 16));
  TJPEGImage jpg;
  jpg.Assign(b);
  const QString name = dir.filePath(QStringLiteral("p.jpg"));
  jpg.SaveToFile(name);
  TPicture back;
  back.LoadFromFile(name);
  // The loaded graphic must be a JPEG image, chosen from the file.
  ASSERT_NE(dynamic_cast<TJPEGImage*>(back.Graphic()), nullptr);
  const QRgb p = back.Graphic()->ToImage().pixel(8, 8);
  // JPEG is lossy, so red and green are matched within 8 levels only.
  EXPECT_NEAR(qRed(p), 200, 8);
  EXPECT_NEAR(qGreen(p), 40, 8);
}

TEST(Font, HeightFromPointsAndSubstitution) {
  struct Case {
    int Points, Height;
  };
  // Each height is points x 96 / 72, rounded, as a negative character height: 8 points gives
  // 10.67, so -11; 9 gives -12; 72 gives -96.
  for (const Case& k : {Case{8, -11}, Case{10, -13}, Case{12, -16}, Case{9, -12}, Case{72, -96}}) {
    TFont f;
    f.SetSize(k.Points);
    EXPECT_EQ(f.Height(), k.Height) << k.Points;
    EXPECT_EQ(f.Size(), k.Points);
    EXPECT_EQ(f.ToQFont().pixelSize(), -k.Height);
  }
  EXPECT_EQ(SubstituteFontName(QStringLiteral("arial")), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(SubstituteFontName(QStringLiteral("Verdana")), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(SubstituteFontName(QStringLiteral("Unknown Face")), QStringLiteral("Unknown Face"));
  TFont f;
  const QFontInfo info(f.ToQFont());
  // A default font's face is looked up through QFontInfo, so the substitute must be the face Qt
  // actually resolves.
  EXPECT_EQ(info.family(), QStringLiteral("Liberation Sans")) << "the setup installs the substitute";
}

// A font class of a higher layer sets attributes directly, without notifying (an owner's
// default while it is built).
class TQuietFont : public TFont {
public:
  // Writes the protected field directly, so no change notice goes out; the device font must still
  // follow the new style.
  void SetStyleQuietly(TFontStyles value) { FStyle = value; }
  void SetNameQuietly(const QString& value) { FName = value; }
};

// The device font built from scratch, as it must look for these attributes.
QFont FreshDeviceFont(const TFont& f) {
  QFont q(SubstituteFontName(f.Name()));
  // A negative height is a character height in pixels; zero gives 11 pixels; a positive cell
  // height is divided by 1.15 and rounded, so 23 gives 20.
  q.setPixelSize(f.Height() < 0 ? -f.Height() : (f.Height() == 0 ? 11 : int(std::lround(f.Height() / 1.15))));
  q.setBold(f.Style().Contains(fsBold));
  q.setItalic(f.Style().Contains(fsItalic));
  q.setUnderline(f.Style().Contains(fsUnderline));
  q.setStrikeOut(f.Style().Contains(fsStrikeOut));
  if (f.Pitch() == fpFixed) q.setFixedPitch(true);
  if (f.CharacterExtra() != 0) q.setLetterSpacing(QFont::AbsoluteSpacing, f.CharacterExtra());
  q.setKerning(false);
  q.setHintingPreference(QFont::PreferFullHinting);
  return q;
}

TEST(Font, KeptDeviceFontFollowsEveryAttribute) {
  struct Case {
    const char* Name;
    std::function<void(TQuietFont&)> Change;
  };
  TFont other;
  other.SetName(QStringLiteral("Courier New"));
  other.SetHeight(-20);
  other.SetStyle(TFontStyles{fsItalic});
  const Case cases[] = {
      {"name", [](TQuietFont& f) { f.SetName(QStringLiteral("Times New Roman")); }},
      {"height", [](TQuietFont& f) { f.SetHeight(-17); }},
      {"cell height", [](TQuietFont& f) { f.SetHeight(23); }},
      {"size", [](TQuietFont& f) { f.SetSize(14); }},
      {"bold", [](TQuietFont& f) { f.SetStyle(TFontStyles{fsBold}); }},
      {"italic", [](TQuietFont& f) { f.SetStyle(TFontStyles{fsItalic}); }},
      {"underline", [](TQuietFont& f) { f.SetStyle(TFontStyles{fsUnderline}); }},
      {"strike-out", [](TQuietFont& f) { f.SetStyle(TFontStyles{fsStrikeOut}); }},
      {"fixed pitch", [](TQuietFont& f) { f.SetPitch(fpFixed); }},
      {"character spacing", [](TQuietFont& f) { f.SetCharacterExtra(3); }},
      {"assigned", [&other](TQuietFont& f) { f.Assign(other); }},
      {"style set quietly", [](TQuietFont& f) { f.SetStyleQuietly(TFontStyles{fsBold, fsUnderline}); }},
      {"name set quietly", [](TQuietFont& f) { f.SetNameQuietly(QStringLiteral("Verdana")); }},
  };
  for (const Case& c : cases) {
    TQuietFont f;
    const QFont before = f.ToQFont();
    // isCopyOf tells whether two QFonts share data, so a second call with no change must return
    // the kept font, not a new one.
    EXPECT_TRUE(f.ToQFont().isCopyOf(before)) << c.Name << ": an unchanged font is not built again";
    c.Change(f);
    const QFont after = f.ToQFont();
    EXPECT_FALSE(after.isCopyOf(before)) << c.Name;
    // Equality with the font built from scratch shows that every attribute, including the quiet
    // ones, reached the kept font; pixel size and family are also compared on their own.
    EXPECT_EQ(after, FreshDeviceFont(f)) << c.Name;
    EXPECT_EQ(after.pixelSize(), FreshDeviceFont(f).pixelSize()) << c.Name;
    EXPECT_EQ(after.family(), FreshDeviceFont(f).family()) << c.Name;
    const QFontMetrics fresh(FreshDeviceFont(f));
    // Ascent and descent must come from the new font, not from metrics kept for the old one.
    EXPECT_EQ(f.Ascent(), fresh.ascent()) << c.Name;
    EXPECT_EQ(f.Descent(), fresh.descent()) << c.Name;
  }
  // Attributes the device font does not depend on keep it.
  TFont f;
  const QFont before = f.ToQFont();
  f.SetColor(clRed);
  f.SetOrientation(900);
  f.SetQuality(fqBest);
  // Colour, orientation and quality do not go into the device font, so changing them keeps the
  // same shared QFont.
  EXPECT_TRUE(f.ToQFont().isCopyOf(before));
  // The painted variants differ from the device font in the antialiasing only.
  for (const bool antialiased : {false, true}) {
    QFont expected = FreshDeviceFont(f);
    // Only the style strategy differs: PreferAntialias for the antialiased painted font and
    // NoAntialias for the other.
    expected.setStyleStrategy(antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    EXPECT_EQ(f.PaintFont(antialiased), expected) << antialiased;
    EXPECT_EQ(f.PaintFont(antialiased).styleStrategy(), expected.styleStrategy()) << antialiased;
  }
}

TEST(Font, RememberedTextWidthsEqualTheMetrics) {
  const QString texts[] = {QString(),
                           QStringLiteral("0"),
                           QStringLiteral("1,234.5"),
                           QStringLiteral("WWWWiiii"),
                           QStringLiteral("Lamps and Tables"),
                           QStringLiteral("fi ffl AV To"),
                           QString::fromUtf8("\u00e9t\u00e9 \u00fc\u00df \u20ac"),
                           QStringLiteral("line\nbreak")};
  TFont font;
  // Run after each attribute change, so widths remembered under the old attributes must not answer
  // for the new ones.
  const auto expectSameAsMetrics = [&font, &texts](const char* when) {
    const QFontMetrics fresh(FreshDeviceFont(font));
    for (const QString& t : texts) {
      // Twice: measured, then remembered.
      for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(font.TextWidth(t), fresh.horizontalAdvance(t)) << when << ": " << t.toStdString();
        // The extent's height is ascent plus descent, the same for every text including the empty
        // one.
        EXPECT_EQ(FontTextExtent(font, t), TSize(fresh.horizontalAdvance(t), fresh.ascent() + fresh.descent()))
            << when << ": " << t.toStdString();
      }
    }
  };
  expectSameAsMetrics("default");
  font.SetStyle(TFontStyles{fsBold});
  expectSameAsMetrics("bold");
  font.SetHeight(-24);
  expectSameAsMetrics("larger");
  font.SetCharacterExtra(2);
  expectSameAsMetrics("spaced");
  font.SetName(QStringLiteral("Courier New"));
  expectSameAsMetrics("fixed face");
  // More texts than are remembered: the widths are forgotten and measured again.
  const QFontMetrics fresh(FreshDeviceFont(font));
  // 10000 distinct numbers overflow the remembered widths; every answer must still match a fresh
  // measurement.
  for (int i = 0; i < 10000; ++i) {
    const QString t = QString::number(i * 7919);
    ASSERT_EQ(font.TextWidth(t), fresh.horizontalAdvance(t)) << i;
  }
  expectSameAsMetrics("after the widths were full");
  // Another font with the same attributes measures the same.
  TFont same;
  // The copy starts with its own store, so its widths are measured anew and must match as well.
  same.Assign(font);
  for (const QString& t : texts) EXPECT_EQ(same.TextWidth(t), fresh.horizontalAdvance(t)) << t.toStdString();
}

TEST(DrawingObjects, ChangeCallbacksFireOnlyOnChange) {
  TPen pen;
  int calls = 0;
  pen.OnChange = [&](TPersistent* s) {
    EXPECT_EQ(s, &pen);
    ++calls;
  };
  // Black and width 1 are already the pen's values, so these calls change nothing and fire no
  // callback.
  pen.SetColor(clBlack);
  pen.SetWidth(1);
  EXPECT_EQ(calls, 0);
  pen.SetColor(clRed);
  pen.SetMode(pmXor);
  // Two real changes, colour and mode, give exactly two calls, each passing the pen as sender.
  EXPECT_EQ(calls, 2);
  TPen other;
  // Assign copies the attributes, here the red colour and xor mode.
  other.Assign(pen);
  EXPECT_EQ(other.Color(), clRed);
  EXPECT_EQ(other.Mode(), pmXor);
}

}  // namespace
}  // namespace plo
