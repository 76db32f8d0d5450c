// The HTML text renderer: runs and their fonts recorded on the plain canvas, measured
// sizes, the font and tag stacks per call, the FONT attribute errors, images and rules.
#include "canvas/CanvasConst.h"
#include "canvas/PloHtml.h"
#include "support/CanvasSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <limits>
#include <vector>

namespace plo {
namespace {

struct TRun {
  int X = 0;
  int Y = 0;
  QString Text;
  THtmlFontState Font;
};

// Records every text run with the font it was drawn in.
class TRunCanvas : public test::TRecordingCanvas {
public:
  std::vector<TRun> Runs;
  void TextOut(int x, int y, const QString& text) override {
    Runs.push_back({x, y, text, THtmlFontState::From(*this)});
    test::TRecordingCanvas::TextOut(x, y, text);
  }
  using TPloCanvas::TextOut;
};

class HtmlText : public ::testing::Test {
protected:
  void SetUp() override {
    Canvas.InitWindow(&Target.Canvas(), &Options, clWhite, false, TRect(0, 0, 400, 300));
    Canvas.Font()->SetName(QStringLiteral("Arial"));
    Canvas.Font()->SetSize(10);
    Canvas.Font()->SetColor(clBlack);
    Canvas.Font()->SetStyle({});
    Initial = THtmlFontState::From(Canvas);
  }

  // Draws at (10, 20) and returns the runs.
  const std::vector<TRun>& Draw(const QString& text) {
    Canvas.Runs.clear();
    Canvas.Log.clear();
    Canvas.TextOut(10, 20, text, true);
    return Canvas.Runs;
  }

  // The measured height and width of plain text in a font state.
  int HeightIn(const THtmlFontState& f) {
    const THtmlFontState saved = THtmlFontState::From(Canvas);
    f.ApplyTo(Canvas);
    const int h = Canvas.TextHeight(QStringLiteral("W"));
    saved.ApplyTo(Canvas);
    return h;
  }
  int WidthIn(const THtmlFontState& f, const QString& s) {
    const THtmlFontState saved = THtmlFontState::From(Canvas);
    f.ApplyTo(Canvas);
    const int w = Canvas.TextWidth(s);
    saved.ApplyTo(Canvas);
    return w;
  }

  TBitmap Target{400, 300};
  TView3DOptions Options;
  TRunCanvas Canvas;
  THtmlFontState Initial;
};

THtmlFontState With(THtmlFontState f, auto change) {
  change(f);
  return f;
}

TEST_F(HtmlText, BoldMiddleLetterOnOneLine) {
  const auto& runs = Draw(QStringLiteral("a<B>b</B>c"));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Text, QStringLiteral("a"));
  EXPECT_EQ(runs[1].Text, QStringLiteral("b"));
  EXPECT_EQ(runs[2].Text, QStringLiteral("c"));
  EXPECT_FALSE(runs[0].Font.Style.Contains(fsBold));
  EXPECT_TRUE(runs[1].Font.Style.Contains(fsBold));
  EXPECT_FALSE(runs[2].Font.Style.Contains(fsBold));
  for (const TRun& r : runs) EXPECT_EQ(r.Y, 20);
  EXPECT_EQ(runs[0].X, 10);
  EXPECT_EQ(runs[1].X, 10 + WidthIn(Initial, QStringLiteral("a")));
  const THtmlFontState bold = With(Initial, [](auto& f) { f.Style.Include(fsBold); });
  EXPECT_EQ(runs[2].X, runs[1].X + WidthIn(bold, QStringLiteral("b")));
}

TEST_F(HtmlText, NestedStylesAddAndRemoveOneAttributeEach) {
  const auto& runs = Draw(QStringLiteral("<B>a<I>b<U>c<STRIKE>d</STRIKE></U></I>e</B>f"));
  ASSERT_EQ(runs.size(), 6u);
  const TFontStyles bold = TFontStyles().Include(fsBold);
  const TFontStyles bi = TFontStyles(bold).Include(fsItalic);
  const TFontStyles biu = TFontStyles(bi).Include(fsUnderline);
  const TFontStyles all = TFontStyles(biu).Include(fsStrikeOut);
  const TFontStyles expected[6] = {bold, bi, biu, all, bold, {}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(runs[size_t(i)].Font.Style, expected[i]) << runs[size_t(i)].Text.toStdString();
  // The synonyms of bold.
  const auto& more = Draw(QStringLiteral("<BOLD>x</BOLD><strong>y</strong>z"));
  ASSERT_EQ(more.size(), 3u);
  EXPECT_TRUE(more[0].Font.Style.Contains(fsBold));
  EXPECT_TRUE(more[1].Font.Style.Contains(fsBold));
  EXPECT_FALSE(more[2].Font.Style.Contains(fsBold));
}

TEST_F(HtmlText, FontColourNamesAndErrors) {
  const auto& runs = Draw(QStringLiteral("<FONT COLOR=#FF0000>r</FONT>k"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Font.Color, clRed);
  EXPECT_EQ(runs[1].Font.Color, clBlack);

  try {
    Draw(QStringLiteral("x<FONT COLOUR=red>y</FONT>"));
    FAIL() << "no error";
  } catch (const EHtmlError& e) {
    EXPECT_EQ(e.Message(), CanvasConst::PloMsgHtmlUnknownFontField + QStringLiteral("COLOUR"));
    EXPECT_EQ(e.Message(), QStringLiteral("Unknown field in FONT: COLOUR"));
  }
  try {
    Draw(QStringLiteral("<FONT weight=HEAVY>y</FONT>"));
    FAIL() << "no error";
  } catch (const EHtmlError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unknown field in FONT WEIGHT=HEAVY"));
  }
  EXPECT_THROW(Draw(QStringLiteral("<FONT size=huge>y")), EHtmlError);
  // The failed calls left the canvas font as it was.
  EXPECT_EQ(THtmlFontState::From(Canvas), Initial);
}

TEST(HtmlColour, EveryKindOfValue) {
  const struct {
    const char* Value;
    TColor Expected;
  } cases[] = {
      {"BLACK", 0},           {"red", clRed},         {"Blue", clBlue},          {"YELLOW", clYellow},
      {"white", clWhite},     {"GREEN", 0x008000},    {"lime", 0x00FF00},        {"#FF0000", clRed},
      {"#0000ff", clBlue},    {"#123456", 0x563412},  {"clNavy", clNavy},        {"32768", 0x008000},
      {"purple-ish", clBlack}, {"#12345", clBlack},   {"", clBlack},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlColor(QString::fromLatin1(c.Value)), c.Expected) << c.Value;
}

TEST(HtmlEntities, DecodedInOnePass) {
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {{"&lt;b&gt;", "<b>"},         {"a &amp; b", "a & b"},  {"&quot;q&quot;", "\"q\""},
               {"&amp;lt;", "&lt;"},         {"&nbsp;&x", "&nbsp;&x"}, {"&LT;", "<"}};
  for (const auto& c : cases) EXPECT_EQ(HtmlDecodeEntities(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
}

TEST_F(HtmlText, EntitiesDrawAngleBracketsLiterally) {
  const auto& runs = Draw(QStringLiteral("&lt;word&gt;"));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Text, QStringLiteral("<word>"));
  EXPECT_EQ(runs[0].Font, Initial);
}

TEST_F(HtmlText, UnknownTagsAndAnUnclosedBracketAreText) {
  auto runs = Draw(QStringLiteral("a<Q>b"));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].Text, QStringLiteral("<Q>"));
  runs = Draw(QStringLiteral("<B>x</B> 1 < 2"));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[2].Text, QStringLiteral("< 2"));
  EXPECT_FALSE(runs[2].Font.Style.Contains(fsBold));
  // A simple tag with attributes is not one of ours.
  runs = Draw(QStringLiteral("<B x=1>y"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Text, QStringLiteral("<B x=1>"));
}

TEST_F(HtmlText, MeasuringALineBreakGivesTwoLinesPlusTwo) {
  const int h = HeightIn(Initial);
  const TSize size = Canvas.HtmlTextSize(QStringLiteral("one<BR>three"));
  EXPECT_EQ(size.cy, 2 * h + 2);
  EXPECT_EQ(size.cx, WidthIn(Initial, QStringLiteral("three")));
  EXPECT_EQ(Canvas.HtmlTextSize(QStringLiteral("one<P>two<br>three")).cy, 3 * h + 4);
  // A plain line break moves to the next line without the 2 pixels.
  EXPECT_EQ(Canvas.HtmlTextSize(QStringLiteral("one\r\nthree")).cy, 2 * h);
  const auto& runs = Draw(QStringLiteral("one\r\nthree<br>x"));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].X, 10);
  EXPECT_EQ(runs[1].Y, 20 + h);
  EXPECT_EQ(runs[2].Y, 20 + 2 * h);
  // Measuring draws nothing.
  Canvas.Runs.clear();
  Canvas.HtmlTextSize(QStringLiteral("<B>a</B>"));
  EXPECT_TRUE(Canvas.Runs.empty());
}

TEST_F(HtmlText, SuperscriptRisesByHalfItsFontHeightAndTheBaselineReturns) {
  // The scripts are placed from the top of the text they follow (here the line's top, 20):
  // the superscript half its own height above it, the subscript its height below it. They
  // are not also moved down to the line's bottom edge as plain smaller runs are.
  const auto super = Draw(QStringLiteral("x<SUPER>2</SUPER>y"));
  const auto sub = Draw(QStringLiteral("x<SUB>2</SUB>y"));
  ASSERT_EQ(super.size(), 3u);
  ASSERT_EQ(sub.size(), 3u);
  const THtmlFontState small = With(Initial, [](auto& f) { f.Size = 5; });
  EXPECT_EQ(super[1].Font, small);
  EXPECT_EQ(sub[1].Font, small);
  const int hs = HeightIn(small);
  EXPECT_EQ(super[1].Y, 20 - hs / 2);
  EXPECT_EQ(sub[1].Y, 20 + hs);
  // After a taller run the scripts follow their own text, which is moved down to the line's
  // bottom edge.
  const int big = HeightIn(With(Initial, [](auto& f) { f.Size = 24; }));
  const int h = HeightIn(Initial);
  const auto tall = Draw(QStringLiteral("<H3>B</H3>x<SUPER>2<SUPER>3</SUPER></SUPER><SUB>4</SUB>"));
  ASSERT_EQ(tall.size(), 5u);
  const int xTop = 20 + big - h;
  EXPECT_EQ(tall[1].Y, xTop);
  EXPECT_EQ(tall[2].Y, xTop - hs / 2);
  EXPECT_EQ(tall[3].Y, xTop - hs / 2 - HeightIn(With(Initial, [](auto& f) { f.Size = 2; })) / 2);
  EXPECT_EQ(tall[4].Y, xTop + hs);
  // Text after the closing tag is back on the first run's line, in the first run's font.
  for (const auto* runs : {&super, &sub}) {
    EXPECT_EQ((*runs)[2].Y, (*runs)[0].Y);
    EXPECT_EQ((*runs)[2].Font, Initial);
  }
  // Also after a line break that follows the closing tag.
  const auto next = Draw(QStringLiteral("x<SUB>2</SUB><BR>y"));
  ASSERT_EQ(next.size(), 3u);
  EXPECT_EQ(next[2].Y, 20 + HeightIn(Initial));
}

// Pixel rows [First, Last] holding ink (dark pixels) in columns [x0, x1) of the canvas.
struct TInk {
  int First = -1, Last = -1;
};

class HtmlScripts : public HtmlText {
protected:
  TInk InkIn(int x0, int x1) {
    TInk ink;
    for (int y = 0; y < 300; ++y)
      for (int x = x0; x < x1; ++x)
        if ((Canvas.Pixel(x, y) & 0xFF) < 128) {  // the red of black text's core
          if (ink.First < 0) ink.First = y;
          ink.Last = y;
          break;
        }
    return ink;
  }
  // Draws on a white canvas at (10, 20).
  void DrawOnWhite(const QString& text) {
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(clWhite);
    Canvas.FillRect(TRect(0, 0, 400, 300));
    Draw(text);
  }
};

// The effect on screen: a superscript stands above the text it follows, a subscript hangs
// from it, overlapping its lower half, both by the shift rule.
TEST_F(HtmlScripts, SuperscriptStandsAboveAndSubscriptOverlapsTheBaseText) {
  for (int size : {8, 11, 16, 24}) {
    SCOPED_TRACE(size);
    Canvas.Font()->SetSize(size);
    const THtmlFontState base = THtmlFontState::From(Canvas);
    const THtmlFontState small = With(base, [&](auto& f) { f.Size = size / 2; });
    const int hs = HeightIn(small);
    const int wDigit = WidthIn(small, QStringLiteral("2"));
    const QString digitAlone = QStringLiteral("<FONT size=%1>2</FONT>").arg(size / 2);
    DrawOnWhite(digitAlone);
    const TInk alone = InkIn(10, 10 + wDigit);
    ASSERT_GE(alone.First, 0);

    const int wx = WidthIn(base, QStringLiteral("x"));
    DrawOnWhite(QStringLiteral("x<SUPER>2</SUPER>"));
    const TInk x = InkIn(10, 10 + wx);
    const TInk super = InkIn(10 + wx, 10 + wx + wDigit);
    EXPECT_EQ(super.First, alone.First - hs / 2);
    EXPECT_EQ(super.Last, alone.Last - hs / 2);
    EXPECT_LT(super.First, x.First);  // above the top of the x
    EXPECT_LT(super.Last, x.Last);    // and clear of its baseline

    const int wH = WidthIn(base, QStringLiteral("H"));
    DrawOnWhite(QStringLiteral("H<SUB>2</SUB>O"));
    const TInk h = InkIn(10, 10 + wH);
    const TInk sub = InkIn(10 + wH, 10 + wH + wDigit);
    EXPECT_EQ(sub.First, alone.First + hs);
    EXPECT_EQ(sub.Last, alone.Last + hs);
    EXPECT_LT(sub.First, h.Last);  // overlaps the H
    EXPECT_GT(sub.First + sub.Last, h.First + h.Last);  // in its lower part
  }
}

TEST_F(HtmlText, PreformattedFontColourIsRestoredExactly) {
  const auto& runs = Draw(QStringLiteral("<PRE><FONT color=red>x</FONT>y</PRE>z"));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Font.Name, QStringLiteral("Courier New"));
  EXPECT_EQ(runs[0].Font.Color, clRed);
  EXPECT_EQ(runs[1].Font.Name, QStringLiteral("Courier New"));
  EXPECT_EQ(runs[1].Font.Color, clBlack);
  EXPECT_EQ(runs[2].Font, Initial);
}

TEST_F(HtmlText, FacesWithSpacesAndCombinedStylesSurviveTheFontStack) {
  Canvas.Font()->SetStyle(TFontStyles().Include(fsBold).Include(fsItalic));
  Canvas.Font()->SetSizeFloat(10.5);
  const THtmlFontState start = THtmlFontState::From(Canvas);
  const auto& runs =
      Draw(QStringLiteral("a<FONT name=\"Times New Roman\" size=+4>b<FONT weight=underline color=clNavy>c</FONT>d</FONT>e"));
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].Font, start);
  const THtmlFontState times = With(start, [](auto& f) {
    f.Name = QStringLiteral("Times New Roman");
    f.Size = 14.5;
  });
  EXPECT_EQ(runs[1].Font, times);
  EXPECT_EQ(runs[2].Font.Style, TFontStyles().Include(fsUnderline));
  EXPECT_EQ(runs[2].Font.Color, clNavy);
  EXPECT_EQ(runs[3].Font, times);
  EXPECT_EQ(runs[4].Font, start);
}

TEST_F(HtmlText, SizesOfHeadingsBigAndSmall) {
  const struct {
    const char* Text;
    double Size;
  } cases[] = {{"<H1>x</H1>y", 48}, {"<H2>x</H2>y", 36}, {"<H3>x</H3>y", 24}, {"<h4>x</h4>y", 18},
               {"<H5>x</H5>y", 12}, {"<H6>x</H6>y", 8},  {"<BIG>x</BIG>y", 12}, {"<SMALL>x</SMALL>y", 8},
               {"<FONT size=7.5>x</FONT>y", 7.5}, {"<FONT size=-3>x</FONT>y", 7}};
  for (const auto& c : cases) {
    const auto& runs = Draw(QString::fromLatin1(c.Text));
    ASSERT_EQ(runs.size(), 2u) << c.Text;
    EXPECT_EQ(runs[0].Font.Size, c.Size) << c.Text;
    // The closing tag gives the size back.
    EXPECT_EQ(runs[1].Font.Size, 10) << c.Text;
  }
}

TEST_F(HtmlText, RunsOfOneLineShareTheirBottomEdge) {
  const auto& runs = Draw(QStringLiteral("a<H3>B</H3>c<BR>d"));
  ASSERT_EQ(runs.size(), 4u);
  const int h = HeightIn(Initial);
  const int big = HeightIn(With(Initial, [](auto& f) { f.Size = 24; }));
  EXPECT_EQ(runs[0].Y, 20);
  EXPECT_EQ(runs[1].Y, 20);
  // After the tall run the small one is moved down to its bottom, not the line itself.
  EXPECT_EQ(runs[2].Y, 20 + big - h);
  // The next line starts below the tallest run.
  EXPECT_EQ(runs[3].Y, 20 + big);
  EXPECT_EQ(Canvas.HtmlTextSize(QStringLiteral("a<H3>B</H3>c<BR>d")).cy, big + h + 2);
}

TEST_F(HtmlText, EmptyCloseTagClosesTheLastOpenedTag) {
  const auto& runs = Draw(QStringLiteral("<B>a<FONT size=20>b</>c</>d"));
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_TRUE(runs[0].Font.Style.Contains(fsBold));
  EXPECT_EQ(runs[1].Font.Size, 20);
  EXPECT_EQ(runs[2].Font.Size, 10);
  EXPECT_TRUE(runs[2].Font.Style.Contains(fsBold));
  EXPECT_EQ(runs[3].Font, Initial);
  // Nothing open: ignored.
  EXPECT_EQ(Draw(QStringLiteral("</>x"))[0].Font, Initial);
}

TEST_F(HtmlText, UnbalancedOrFailedTextDoesNotAffectTheNextText) {
  Draw(QStringLiteral("<B><I><FONT size=20 color=red><SUB><PRE>x"));
  EXPECT_EQ(THtmlFontState::From(Canvas), Initial);
  auto runs = Draw(QStringLiteral("y</FONT></PRE>z"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Font, Initial);
  EXPECT_EQ(runs[1].Font, Initial);
  EXPECT_EQ(runs[0].Y, 20);
  EXPECT_EQ(runs[1].Y, 20);

  EXPECT_THROW(Draw(QStringLiteral("<B><FONT size=30>x<FONT face=y>z")), EHtmlError);
  runs = Draw(QStringLiteral("w"));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Font, Initial);
}

TEST_F(HtmlText, AlignmentCentreAndRightMeasureFirstAndAreRestored) {
  const QString text = QStringLiteral("ab<B>cd</B>");
  const int w = Canvas.HtmlTextSize(text).cx;
  const struct {
    int Align;
    int StartX;
  } cases[] = {{TA_LEFT | TA_TOP, 200}, {TA_CENTER | TA_TOP, 200 - w / 2}, {TA_RIGHT | TA_TOP, 200 - w}};
  for (const auto& c : cases) {
    Canvas.SetTextAlign(c.Align);
    Canvas.Runs.clear();
    Canvas.TextOut(200, 50, text, true);
    ASSERT_EQ(Canvas.Runs.size(), 2u);
    EXPECT_EQ(Canvas.Runs[0].X, c.StartX) << c.Align;
    EXPECT_EQ(Canvas.TextAlign(), c.Align);
  }
}

TEST_F(HtmlText, CentredModeCentresEachRunOnTheBounds) {
  Canvas.SetBounds(TRect(0, 0, 300, 100));
  const auto& runs = Draw(QStringLiteral("<CENTER>abc<BR>a</CENTER>"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].X, 150 - WidthIn(Initial, QStringLiteral("abc")) / 2);
  EXPECT_EQ(runs[1].X, 150 - WidthIn(Initial, QStringLiteral("a")) / 2);
}

TEST_F(HtmlText, RuleIsAGreyLineOfAHundredPixels) {
  Canvas.Pen()->SetColor(clBlue);
  Canvas.Pen()->SetWidth(3);
  Draw(QStringLiteral("ab<HR>c"));
  const int h = HeightIn(Initial);
  const int i = int(Canvas.Log.indexOf(QStringLiteral("MoveTo(10,20)")));
  ASSERT_GE(i, 0) << Canvas.Log.join(u' ').toStdString();
  EXPECT_EQ(Canvas.Log[i + 1], QStringLiteral("LineTo(110,20)"));
  EXPECT_EQ(Canvas.Runs.back().Y, 20 + h);
  EXPECT_EQ(Canvas.Runs.back().X, 10);
  EXPECT_EQ(Canvas.Pen()->Color(), clBlue);
  EXPECT_EQ(Canvas.Pen()->Width(), 3);
  EXPECT_EQ(Canvas.Pixel(60, 20), TColor(0x808080));
}

TEST_F(HtmlText, ImagesLoadFromLocalFilesOnly) {
  QTemporaryDir dir;
  QImage img(12, 8, QImage::Format_RGB32);
  img.fill(Qt::green);
  const QString path = dir.filePath(QStringLiteral("pic.png"));
  ASSERT_TRUE(img.save(path));

  // Its own size: drawn unscaled, the text after it continues at its right.
  auto runs = Draw(QStringLiteral("<IMG src=\"%1\">x").arg(path));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].X, 10 + 12);
  EXPECT_EQ(Canvas.Pixel(15, 24), TColor(0x00FF00));
  EXPECT_EQ(Canvas.HtmlTextSize(QStringLiteral("<IMG src='%1' width=30 height=50>").arg(path)), TSize(30, 50));
  // A file: URL is local too.
  EXPECT_EQ(Canvas.HtmlTextSize(QStringLiteral("<IMG src=\"file://%1\">").arg(path)), TSize(12, 8));

  // A missing file: the 40 x 40 placeholder, red frame and cross on white.
  Draw(QStringLiteral("<IMG src=\"%1\">").arg(dir.filePath(QStringLiteral("missing.png"))));
  EXPECT_TRUE(Canvas.Log.contains(QStringLiteral("Rectangle(10,20,50,60)"))) << Canvas.Log.join(u' ').toStdString();
  EXPECT_EQ(Canvas.Pixel(10, 40), clRed);
  EXPECT_EQ(Canvas.Pixel(30, 30), clWhite);

  // A URL is never opened, even when a local path of that spelling would exist.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("http:/host")));
  ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("http:/host/a.png"))));
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  const TSize remote = Canvas.HtmlTextSize(QStringLiteral("<IMG src=http://host/a.png>"));
  const TSize local = Canvas.HtmlTextSize(QStringLiteral("<IMG src=./http:/host/a.png>"));
  QDir::setCurrent(previous);
  EXPECT_EQ(remote, TSize(40, 40));
  EXPECT_EQ(local, TSize(12, 8));
  EXPECT_EQ(Canvas.HtmlTextSize(QStringLiteral("<IMG src=\"\\\\server\\share\\a.png\" width=5 height=6>")), TSize(5, 6));
}

// Sizes beyond the renderer's limits are clamped: every position and measured size stays
// exact arithmetic (run under UBSan), whatever a text asks for.
TEST_F(HtmlText, HugeImageSizesAreClamped) {
  const int h = HeightIn(Initial);
  const int centre = 200;  // of the canvas bounds, 0..400
  const struct {
    const char* Name;
    const char* Text;
    TSize Measured;
  } cases[] = {
      {"two widest images side by side", "<IMG WIDTH=2147483647 HEIGHT=1><IMG WIDTH=2147483647 HEIGHT=1>",
       {2 * HtmlMaxImageSize, 1}},
      {"a tallest image, then a line", "<IMG WIDTH=1 HEIGHT=2147483647><BR>W",
       {WidthIn(Initial, QStringLiteral("W")), HtmlMaxImageSize + h + 2}},
      {"a widest image centred", "<CENTER><IMG WIDTH=2147483647 HEIGHT=5>", {centre + HtmlMaxImageSize / 2, 5}},
      {"a width beyond 32 bits", "<IMG WIDTH=99999999999 HEIGHT=3>", {HtmlMaxImageSize, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Canvas.HtmlTextSize(QString::fromLatin1(c.Text)), c.Measured) << c.Name;
    Draw(QString::fromLatin1(c.Text));  // the placeholders drawn at those sizes
  }
}

TEST_F(HtmlText, PositionsCannotOverflowHoweverManyImagesALineHolds) {
  // 220,000 of the widest images add up to more than 2^31 pixels.
  QString text;
  for (int i = 0; i < 220000; ++i) text += QStringLiteral("<IMG WIDTH=10000 HEIGHT=1>");
  text += QStringLiteral("x");
  EXPECT_EQ(Canvas.HtmlTextSize(text), TSize(HtmlMaxExtent, HeightIn(Initial)));
  // Drawn (above the canvas, so that the images are skipped), the run after them is handed
  // to the canvas at the largest position.
  Canvas.Runs.clear();
  Canvas.TextOut(0, -100, text, true);
  ASSERT_EQ(Canvas.Runs.size(), 1u);
  EXPECT_EQ(Canvas.Runs[0].X, HtmlMaxExtent);
}

TEST_F(HtmlText, HugeFontSizesAreClampedAndNonFiniteOnesRefused) {
  const struct {
    const char* Name;
    const char* Text;
    double Size;
  } cases[] = {
      {"a size whose pixel height overflows", "<FONT size=1610612736>x</FONT>", HtmlMaxFontSize},
      {"a size beyond the pixel range", "<FONT size=2000000000>x</FONT>", HtmlMaxFontSize},
      {"a size beyond every integer", "<FONT size=1e308>x</FONT>", HtmlMaxFontSize},
      {"a huge increase", "<FONT size=+2000000000>x</FONT>", HtmlMaxFontSize},
      {"a huge decrease", "<FONT size=-1e308>x</FONT>", 1},
      {"bigger than the largest", "<FONT size=1e9><BIG>x</BIG></FONT>", HtmlMaxFontSize},
  };
  for (const auto& c : cases) {
    const auto& runs = Draw(QString::fromLatin1(c.Text));
    ASSERT_EQ(runs.size(), 1u) << c.Name;
    EXPECT_EQ(runs[0].Font.Size, c.Size) << c.Name;
    EXPECT_EQ(THtmlFontState::From(Canvas), Initial) << c.Name;
  }
  for (const char* value : {"inf", "-inf", "+inf", "nan"}) {
    try {
      Draw(QStringLiteral("<FONT size=%1>x</FONT>").arg(QLatin1StringView(value)));
      ADD_FAILURE() << value << ": no error";
    } catch (const EHtmlError& e) {
      EXPECT_EQ(e.Message(), CanvasConst::PloMsgHtmlBadFontSize + QLatin1StringView(value));
    }
    EXPECT_EQ(THtmlFontState::From(Canvas), Initial) << value;
  }
}

TEST_F(HtmlText, AFontOfTheLargestStoredHeightIsUsedAndGivenBack) {
  // The tallest font a canvas holds: a zoomed size at the end of the int range (the Height
  // property itself refuses a height beyond its range).
  Canvas.Font()->SetSizeFloat(std::numeric_limits<int>::max());
  ASSERT_EQ(Canvas.Font()->Height(), std::numeric_limits<int>::min());
  const QString text = QStringLiteral("a<BIG>b</BIG><SUB>c</SUB><FONT size=-1>d</FONT>e");
  const auto& runs = Draw(text);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[1].Font.Size, HtmlMaxFontSize);
  EXPECT_EQ(runs[2].Font.Size, HtmlMaxFontSize);
  EXPECT_EQ(runs[3].Font.Size, HtmlMaxFontSize);
  EXPECT_EQ(runs[4].Font, runs[0].Font);
  Canvas.HtmlTextSize(text);
  EXPECT_EQ(Canvas.Font()->Height(), std::numeric_limits<int>::min());
}

TEST(HtmlImageSource, OnlyFilesOnThisMachineAreOpened) {
  const struct {
    const char* Name;
    const char* Source;
    const char* Path;  // empty: refused
  } cases[] = {
      {"absolute path", "/pictures/a.png", "/pictures/a.png"},
      {"relative path", "pictures/a.png", "pictures/a.png"},
      {"drive letter", "C:\\pictures\\a.png", "C:\\pictures\\a.png"},
      {"file URL", "file:///pictures/a.png", "/pictures/a.png"},
      {"file URL, encoded", "file:///my%20pictures/a.png", "/my pictures/a.png"},
      {"file URL on localhost", "FILE://LocalHost/pictures/a.png", "/pictures/a.png"},
      {"file URL on another host", "file://host/share/a.png", ""},
      {"share behind four slashes", "file:////host/share/a.png", ""},
      {"share behind encoded slashes", "file:///%2Fhost/share/a.png", ""},
      {"share behind a backslash", "file:/%5Chost/share/a.png", ""},
      {"path with two slashes", "//host/share/a.png", ""},
      {"path with three slashes", "///host/share/a.png", ""},
      {"backslashed share", "\\\\host\\share\\a.png", ""},
      {"mixed separators", "/\\host/share/a.png", ""},
      {"web address", "http://host/a.png", ""},
      {"other scheme", "ftp://host/a.png", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HtmlLocalImagePath(QString::fromLatin1(c.Source)), QString::fromLatin1(c.Path)) << c.Name;
}

TEST_F(HtmlText, ImagesThatCannotBeReadSafelyArePlaceholders) {
  QTemporaryDir dir;
  QImage img(12, 8, QImage::Format_RGB32);
  img.fill(Qt::green);
  QByteArray png;
  {
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(img.save(&buffer, "PNG"));
  }
  // Picture files whose declared size is far beyond what they hold (sparse): a picture the
  // decoder would read, just past the cap, and one declaring a terabyte.
  const auto sparse = [&](const char* name, qint64 size) {
    const QString path = dir.filePath(QLatin1StringView(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    EXPECT_TRUE(f.resize(size));
    return path;
  };
  const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
  const struct {
    const char* Name;
    QString Path;
  } cases[] = {
      {"a picture just over the size cap", sparse("over.png", HtmlMaxImageFileBytes + 1)},
      {"a terabyte", sparse("huge.png", qint64(1) << 40)},
      {"a FIFO nobody writes to", fifo},
      {"a directory", dir.filePath(QStringLiteral("folder.png"))},
  };
  // The same picture at the cap is still read.
  EXPECT_EQ(Canvas.HtmlTextSize(QStringLiteral("<IMG src=\"%1\">").arg(sparse("at.png", HtmlMaxImageFileBytes))),
            TSize(12, 8));
  for (const auto& c : cases) {
    const QString text = QStringLiteral("<IMG src=\"%1\">").arg(c.Path);
    EXPECT_EQ(Canvas.HtmlTextSize(text), TSize(40, 40)) << c.Name;
    Draw(text);
    EXPECT_TRUE(Canvas.Log.contains(QStringLiteral("Rectangle(10,20,50,60)"))) << c.Name;
  }
}

TEST_F(HtmlText, ClosingTagsCloseTheMostRecentOpenTagOfTheirName) {
  // Closing tags without an open tag of their name change nothing but their style.
  const auto& runs = Draw(QStringLiteral("<B><I>a</U></STRIKE></B>b</>c<U><B>d</B>e</>f"));
  ASSERT_EQ(runs.size(), 6u);
  const TFontStyles i = TFontStyles().Include(fsItalic), u = TFontStyles().Include(fsUnderline);
  const TFontStyles bi = TFontStyles(i).Include(fsBold), bu = TFontStyles(u).Include(fsBold);
  // "</B>" closed the bold under the italic (and under nothing later), so each "</>" closes
  // the tag opened before it.
  const TFontStyles expected[6] = {bi, i, {}, bu, u, {}};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(runs[k].Font.Style, expected[k]) << runs[k].Text.toStdString();

  // Thousands of unmatched closing tags leave the open tags as they were.
  QString text = QStringLiteral("<CENTER><B>");
  for (int k = 0; k < 5000; ++k) text += QStringLiteral("<I>");
  for (int k = 0; k < 5000; ++k) text += QStringLiteral("</U></I>");
  text += QStringLiteral("</>x</>y");
  Canvas.SetBounds(TRect(0, 0, 300, 100));
  const auto& last = Draw(text);
  ASSERT_EQ(last.size(), 2u);
  // The first "</>" closes the bold, the second the centring.
  EXPECT_EQ(last[0].Font.Style, TFontStyles());
  EXPECT_EQ(last[0].X, 150 - WidthIn(Initial, QStringLiteral("x")) / 2);
  EXPECT_EQ(last[1].X, last[0].X + WidthIn(Initial, QStringLiteral("x")));
}

TEST_F(HtmlText, PlainTextOutIgnoresTags) {
  Canvas.Runs.clear();
  Canvas.TextOut(5, 6, QStringLiteral("<B>x</B>"), false);
  ASSERT_EQ(Canvas.Runs.size(), 1u);
  EXPECT_EQ(Canvas.Runs[0].Text, QStringLiteral("<B>x</B>"));
  // The 3D text goes through the renderer when asked.
  Canvas.Runs.clear();
  Canvas.TextOut3D(5, 6, 0, QStringLiteral("<B>x</B>y"), true);
  ASSERT_EQ(Canvas.Runs.size(), 2u);
  EXPECT_TRUE(Canvas.Runs[0].Font.Style.Contains(fsBold));
}

}  // namespace
}  // namespace plo
