// The HTML text renderer: runs and their fonts recorded on the plain canvas, measured
// sizes, the font and tag stacks per call, the FONT attribute errors, images and rules.
#include "canvas/CanvasConst.h"
#include "canvas/PloHtml.h"
#include "support/CanvasSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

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
  // The same small run without the shift is the reference for where "2" would sit.
  const auto plain = Draw(QStringLiteral("x<FONT size=5>2</FONT>y"));
  const auto super = Draw(QStringLiteral("x<SUPER>2</SUPER>y"));
  const auto sub = Draw(QStringLiteral("x<SUB>2</SUB>y"));
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(super.size(), 3u);
  ASSERT_EQ(sub.size(), 3u);
  const THtmlFontState small = With(Initial, [](auto& f) { f.Size = 5; });
  EXPECT_EQ(super[1].Font, small);
  EXPECT_EQ(sub[1].Font, small);
  const int hs = HeightIn(small);
  EXPECT_EQ(super[1].Y, plain[1].Y - hs / 2);
  EXPECT_EQ(sub[1].Y, plain[1].Y + hs);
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
