// Drawing attributes: stored rules through a save/load round trip, lazy sub-objects,
// change callbacks, and the gradient, blending, shadow and blur algorithms.
#include "canvas/AttributeDrawing.h"
#include "canvas/Attributes.h"
#include "canvas/CanvasConst.h"
#include "filters/Filters.h"

#include "Initialize.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "support/ImageCompare.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace plo {

// A component that publishes one of each attribute, for round trips.
class TAttrHolder : public TComponent {
  PLO_CLASS(TAttrHolder)
public:
  explicit TAttrHolder(TComponent* owner) : TComponent(owner) {}
  TPloPen* Pen() { return &FPen; }
  TPloHiddenPen* Hidden() { return &FHidden; }
  TPloBrush* Brush() { return &FBrush; }
  TPloFont* Font() { return &FFont; }
  TPloGradient* Gradient() { return &FGradient; }
  TPloShadow* Shadow() { return &FShadow; }
  TPloEmboss* Emboss() { return &FEmboss; }
  TPloCorners* Corners() { return &FCorners; }

private:
  TPloPen FPen;
  TPloHiddenPen FHidden;
  TPloBrush FBrush;
  TPloFont FFont;
  TPloGradient FGradient;
  TPloShadow FShadow;
  TPloEmboss FEmboss;
  TPloCorners FCorners;
};

// Each accessor is published under the name given here. These names are the prefixes such as
// "Pen." and "Gradient." that the text form shows, and that the tests below search for.
PLO_PUBLISH(TAttrHolder, TComponent, table) {
  table.Object("Pen", &TAttrHolder::Pen);
  table.Object("Hidden", &TAttrHolder::Hidden);
  table.Object("Brush", &TAttrHolder::Brush);
  table.Object("Font", &TAttrHolder::Font);
  table.Object("Gradient", &TAttrHolder::Gradient);
  table.Object("Shadow", &TAttrHolder::Shadow);
  table.Object("Emboss", &TAttrHolder::Emboss);
  table.Object("Corners", &TAttrHolder::Corners);
}

namespace {

// Converts the component to its binary stream form and then to the readable text form. Rewinding
// the binary stream first makes the conversion read from the start rather than from the end that
// writing left. The result is read as Latin-1.
QString AsText(TAttrHolder& h) {
  TMemoryStream bin, text;
  WriteComponentToStream(&h, bin);
  bin.SetPosition(0);
  ObjectBinaryToText(bin, text);
  return QString::fromLatin1(text.Data());
}

// Reads the written stream into a fresh holder that has no owner, and returns it for the caller to
// own. Checks made on the copy therefore show what the stream carried, not what the original still
// holds.
std::unique_ptr<TAttrHolder> RoundTrip(TAttrHolder& h) {
  TMemoryStream bin;
  WriteComponentToStream(&h, bin);
  bin.SetPosition(0);
  auto copy = std::make_unique<TAttrHolder>(nullptr);
  ReadComponentFromStream(copy.get(), bin);
  return copy;
}

class AttributesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Registration sits in a function-local static, so it runs once per process. SetUp itself runs
    // for every test, and again for every case of the round-trip table.
    PloEnsureInitialized();
    static bool once = [] {
      RegisterClass(TAttrHolder::StaticClass());
      return true;
    }();
    (void)once;
    // Assigning the pointer destroys any previous holder. Each call therefore starts from an
    // all-default holder.
    H = std::make_unique<TAttrHolder>(nullptr);
    H->SetName(QStringLiteral("Holder"));
  }
  std::unique_ptr<TAttrHolder> H;
};

// With every attribute at its default, none of the sub-property prefixes is written. Writing must
// also leave the lazily created sub-objects (brush gradient, font shadow, pen fill) uncreated.
TEST_F(AttributesTest, UntouchedAttributesStoreNothing) {
  const QString text = AsText(*H);
  EXPECT_FALSE(text.contains(QLatin1String("Pen."))) << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("Gradient."))) << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("Shadow."))) << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("Emboss."))) << text.toStdString();
  EXPECT_FALSE(H->Brush()->HasGradient()) << "writing does not create sub-objects";
  EXPECT_FALSE(H->Font()->HasShadow());
  EXPECT_FALSE(H->Pen()->HasFill());
}

// The stored-rule table: each change is written under its name and read back.
TEST_F(AttributesTest, EveryChangedAttributeSurvivesSaveAndLoad) {
  // Stored is a substring that the text form must contain. Change alters the holder, and Check is
  // run on the read-back copy. Entries without "= value" only require the property name to appear.
  struct Case {
    const char* Stored;  // expected in the text form
    std::function<void(TAttrHolder&)> Change;
    std::function<bool(TAttrHolder&)> Check;
  };
  // For the font size, 12 points at 96/72 gives 16 pixels, written as a height of -16. The
  // end-colour case also checks that the start colour stays at its default, white.
  const Case cases[] = {
      {"Brush.Color = clWhite", [](TAttrHolder& h) { h.Brush()->SetColor(clWhite); },
       [](TAttrHolder& h) { return h.Brush()->Color() == clWhite; }},
      {"Brush.BackColor", [](TAttrHolder& h) { h.Brush()->SetBackColor(clRed); },
       [](TAttrHolder& h) { return h.Brush()->BackColor() == clRed; }},
      {"Emboss.Direction = sdRightBottom", [](TAttrHolder& h) { h.Emboss()->SetDirection(sdRightBottom); },
       [](TAttrHolder& h) { return h.Emboss()->Direction() == sdRightBottom; }},
      {"Shadow.Direction = sdLeftTop", [](TAttrHolder& h) { h.Shadow()->SetDirection(sdLeftTop); },
       [](TAttrHolder& h) { return h.Shadow()->Direction() == sdLeftTop; }},
      {"Hidden.Visible = True", [](TAttrHolder& h) { h.Hidden()->Show(); },
       [](TAttrHolder& h) { return h.Hidden()->Visible(); }},
      {"Pen.Visible = False", [](TAttrHolder& h) { h.Pen()->Hide(); },
       [](TAttrHolder& h) { return !h.Pen()->Visible(); }},
      {"Pen.EndStyle = esFlat", [](TAttrHolder& h) { h.Pen()->SetEndStyle(esFlat); },
       [](TAttrHolder& h) { return h.Pen()->EndStyle() == esFlat; }},
      {"Pen.SmallDots = True", [](TAttrHolder& h) { h.Pen()->SetSmallDots(true); },
       [](TAttrHolder& h) { return h.Pen()->SmallDots(); }},
      {"Gradient.EndColor = clRed", [](TAttrHolder& h) { h.Gradient()->SetEndColor(clRed); },
       [](TAttrHolder& h) { return h.Gradient()->EndColor() == clRed && h.Gradient()->StartColor() == clWhite; }},
      {"Gradient.MidColor = clBlue", [](TAttrHolder& h) { h.Gradient()->SetMidColor(clBlue); },
       [](TAttrHolder& h) { return h.Gradient()->MidColor() == clBlue; }},
      {"Gradient.Balance = 70", [](TAttrHolder& h) { h.Gradient()->SetBalance(70); },
       [](TAttrHolder& h) { return h.Gradient()->Balance() == 70; }},
      {"Gradient.SubGradient.Transparency = 20", [](TAttrHolder& h) { h.Gradient()->SubGradient()->SetTransparency(20); },
       [](TAttrHolder& h) { return h.Gradient()->HasSubGradient() && h.Gradient()->SubGradient()->Transparency() == 20; }},
      {"Font.Shadow.HorizSize = 3", [](TAttrHolder& h) { h.Font()->Shadow()->SetHorizSize(3); },
       [](TAttrHolder& h) { return h.Font()->HasShadow() && h.Font()->Shadow()->HorizSize() == 3; }},
      {"Font.OutLine.Visible = True", [](TAttrHolder& h) { h.Font()->OutLine()->Show(); },
       [](TAttrHolder& h) { return h.Font()->HasOutLine() && h.Font()->OutLine()->Visible(); }},
      {"Font.Height = -16", [](TAttrHolder& h) { h.Font()->SetSize(12); },
       [](TAttrHolder& h) { return h.Font()->Size() == 12; }},
      {"Font.SizeFloat", [](TAttrHolder& h) { h.Font()->SetSizeFloat(10.5); },
       [](TAttrHolder& h) { return h.Font()->SizeFloat() == 10.5; }},
      {"Font.Color = clRed", [](TAttrHolder& h) { h.Font()->SetColor(clRed); },
       [](TAttrHolder& h) { return h.Font()->Color() == clRed; }},
      {"Corners.LeftTop.Style = cosBevel", [](TAttrHolder& h) { h.Corners()->LeftTop()->SetStyle(cosBevel); },
       [](TAttrHolder& h) { return h.Corners()->LeftTop()->Style() == cosBevel; }},
  };
  // Calling SetUp again gives every case a fresh default holder, so each text form shows only that
  // case's change and earlier changes cannot satisfy a later check.
  for (const Case& k : cases) {
    SetUp();
    k.Change(*H);
    const QString text = AsText(*H);
    EXPECT_TRUE(text.contains(QLatin1String(k.Stored))) << k.Stored << "\n" << text.toStdString();
    auto copy = RoundTrip(*H);
    EXPECT_TRUE(k.Check(*copy)) << k.Stored;
  }
}

// A two-stop list at offsets 0 and 1 is written through the start and end colours only. A third
// stop makes the whole list stored under "Colors =". The stop added at 0.25 reads back at index 1,
// between the stops at 0 and 1.
TEST_F(AttributesTest, GradientColorsStoredOnlyForANonDefaultShape) {
  H->Gradient()->SetEndColor(clRed);
  QString text = AsText(*H);
  EXPECT_TRUE(text.contains(QLatin1String("EndColor"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("Colors ="))) << "two stops at 0 and 1 are the default shape";
  H->Gradient()->Colors()->Add(0.25, clLime);
  text = AsText(*H);
  EXPECT_TRUE(text.contains(QLatin1String("Colors ="))) << text.toStdString();
  auto copy = RoundTrip(*H);
  ASSERT_EQ(copy->Gradient()->Colors()->Count(), 3);
  EXPECT_EQ(copy->Gradient()->Colors()->Item(1)->Offset(), 0.25);
  EXPECT_EQ(copy->Gradient()->Colors()->Item(1)->Color(), clLime);
}

// A default gradient runs from white to yellow with no stored list. A middle colour inserts a stop
// at 0.5, and clNone removes it again. UseMiddleColor brings back the last middle colour. Stops
// added at -3 and 7 leave the first offset at 0 and the last at 1, and the offsets stay in
// ascending order.
TEST_F(AttributesTest, GradientStopsStaySortedAndMiddleColourInsertsAndDeletes) {
  TPloGradient g;
  EXPECT_FALSE(g.HasColors());
  EXPECT_EQ(g.StartColor(), clWhite);
  EXPECT_EQ(g.EndColor(), clYellow);
  g.SetMidColor(clNone);
  EXPECT_EQ(g.Colors()->Count(), 2) << "clNone on two stops does nothing";
  g.SetMidColor(clRed);
  ASSERT_EQ(g.Colors()->Count(), 3);
  EXPECT_EQ(g.Colors()->Item(1)->Offset(), 0.5);
  g.SetMidColor(clNone);
  EXPECT_EQ(g.Colors()->Count(), 2);
  g.UseMiddleColor();
  EXPECT_EQ(g.MidColor(), clRed) << "the remembered middle colour";
  g.Colors()->Add(-3, clBlue);
  g.Colors()->Add(7, clGreen);
  EXPECT_EQ(g.Colors()->Item(0)->Offset(), 0.0);
  EXPECT_EQ(g.Colors()->Item(g.Colors()->Count() - 1)->Offset(), 1.0);
  for (int i = 1; i < g.Colors()->Count(); ++i)
    EXPECT_LE(g.Colors()->Item(i - 1)->Offset(), g.Colors()->Item(i)->Offset());
  g.Colors()->Clear();
  EXPECT_EQ(g.StartColor(), clNone) << "an empty list reads as no colour";
}

// The brush's callback also receives changes made inside its gradient. Setting a value it already
// has triggers no call, and a default colour set by the owner changes the colour without a call.
TEST_F(AttributesTest, ChangeCallbacksReachTheOwner) {
  int calls = 0;
  TPloBrush brush([&](TPersistent*) { ++calls; });
  brush.Gradient()->SetVisible(true);
  EXPECT_EQ(calls, 1) << "a sub-object reports through the brush's callback";
  brush.Gradient()->SetEndColor(clRed);
  EXPECT_GE(calls, 2) << "a stop change reports too";
  const int before = calls;
  brush.Gradient()->SetVisible(true);
  EXPECT_EQ(calls, before) << "no change, no call";
  brush.SetDefaultColor(clBlue);
  EXPECT_EQ(calls, before) << "owner defaults are silent";
  EXPECT_EQ(brush.Color(), clBlue);
}

// A width of 5 gives a half width of 2 by integer halving. A hidden pen reports 0. Assign carries
// over both the width and the fill gradient's visibility.
TEST_F(AttributesTest, PenHelpersAndAssign) {
  TPloPen pen;
  pen.SetWidth(5);
  EXPECT_EQ(pen.HalfWidth(), 2);
  pen.Hide();
  EXPECT_EQ(pen.HalfWidth(), 0);
  pen.Show();
  pen.Fill()->Gradient()->SetVisible(true);
  EXPECT_TRUE(pen.IsGradientVisible());
  TPloPen copy;
  copy.Assign(pen);
  EXPECT_EQ(copy.Width(), 5);
  EXPECT_TRUE(copy.IsGradientVisible());
  TDarkGrayPen gray;
  TWhitePen white;
  EXPECT_EQ(gray.Color(), clGray);
  EXPECT_EQ(white.Color(), clWhite);
  TPloHiddenPen hidden;
  EXPECT_FALSE(hidden.Visible());
}

// A font size whose pixel height leaves the int range gets the largest height instead of a
// wrapped or undefined one (checked under UBSan); the device font gets the largest pixel size.
TEST_F(AttributesTest, FontSizesBeyondTheHeightRangeSaturate) {
  // Heights come out negative for positive sizes. 1610612736 points give 2^31 pixels, one past the
  // int maximum, so that size and every larger one saturate to the int minimum. A huge negative
  // size saturates to the maximum. The device pixel size is Max for a negative height, and
  // otherwise Max / 1.15 rounded, about 1867377084.
  constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
  const struct {
    const char* Name;
    double Size;
    int Height;
  } cases[] = {
      {"the largest size with a height", 1610612736, Min},  // 1610612736 * 96 / 72 = 2^31
      {"one point more", 1610612737, Min},
      {"the largest int", Max, Min},
      {"beyond every integer", 1e308, Min},
      {"infinity", std::numeric_limits<double>::infinity(), Min},
      {"the most negative", -1e308, Max},
  };
  for (const auto& c : cases) {
    TPloFont font;
    font.SetSizeFloat(c.Size);
    EXPECT_EQ(font.Height(), c.Height) << c.Name;
    EXPECT_EQ(font.ToQFont().pixelSize(), c.Height < 0 ? Max : int(std::lround(Max / 1.15))) << c.Name;
  }
  TPloFont font;
  font.SetSizeFloat(10.5);
  // A NaN size throws EInvalidOp and leaves the earlier size of 10.5 in place.
  EXPECT_THROW(font.SetSizeFloat(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
  EXPECT_EQ(font.SizeFloat(), 10.5);
}

TEST_F(AttributesTest, PenEndAndJoinStylesFollowAPlainPensCapAndJoin) {
  // Assigning a plain pen used to copy its cap and join while EndStyle and JoinStyle kept
  // their old values, so the pen drew one way and was stored another.
  struct TCase {
    // Each row pairs a plain pen's cap and join with the end and join styles that assigning it
    // must produce.
    TPenCap Cap;
    TPenJoin Join;
    TPenEndStyle EndStyle;
    TPenJoinStyle JoinStyle;
  };
  const TCase cases[] = {
      {pcRound, pjRound, esRound, jsRound},
      {pcSquare, pjBevel, esSquare, jsBevel},
      {pcFlat, pjMiter, esFlat, jsMitter},
  };
  // Every mapping is tried over all three starting end styles. A stale stored style would fail at
  // least one of them.
  for (const TCase& k : cases)
    for (const TPenEndStyle before : {esRound, esSquare, esFlat}) {
      TPen plain;
      plain.SetCap(k.Cap);
      plain.SetJoin(k.Join);
      TPloPen pen;
      pen.SetEndStyle(before);
      pen.SetJoinStyle(before == esFlat ? jsBevel : jsMitter);
      pen.Assign(plain);
      EXPECT_EQ(pen.EndStyle(), k.EndStyle) << "cap " << k.Cap << " over " << before;
      EXPECT_EQ(pen.JoinStyle(), k.JoinStyle) << "join " << k.Join << " over " << before;
      EXPECT_EQ(pen.Cap(), k.Cap);
      EXPECT_EQ(pen.Join(), k.Join);
      // And back: a plain pen assigned from this one carries the same cap and join.
      TPen back;
      back.Assign(pen);
      EXPECT_EQ(back.Cap(), k.Cap);
      EXPECT_EQ(back.Join(), k.Join);
    }
  // Setting the style sets the cap the device uses, and the defaults do it silently.
  TPloPen pen;
  // The two setters each report one change, giving two. The default setters that follow move the
  // cap, join and styles without any further call, so the count stays at 2.
  int changes = 0;
  pen.OnChange = [&](TPersistent*) { ++changes; };
  pen.SetEndStyle(esFlat);
  pen.SetJoinStyle(jsBevel);
  EXPECT_EQ(pen.Cap(), pcFlat);
  EXPECT_EQ(pen.Join(), pjBevel);
  EXPECT_EQ(changes, 2);
  pen.SetDefaultEndStyle(esSquare);
  pen.SetDefaultJoinStyle(jsMitter);
  EXPECT_EQ(pen.Cap(), pcSquare);
  EXPECT_EQ(pen.EndStyle(), esSquare);
  EXPECT_EQ(pen.DefaultEndStyle(), esSquare);
  EXPECT_EQ(pen.JoinStyle(), jsMitter);
  EXPECT_EQ(changes, 2);
}

// The expectations show per-channel subtraction clamped at 0 and addition clamped at 255. For
// example, 200, 100 and 50 darkened by 60 give 140, 40 and 0 (50 - 60 clamps to 0), and brightened
// give 255 (260 clamped), 160 and 110. The clBtnFace row implies channels of 240: 224 dark, and
// 256 clamped to 255 bright.
TEST_F(AttributesTest, ColourHelpers) {
  struct Case {
    TColor In;
    int Q;
    TColor Dark, Bright;
  };
  const Case cases[] = {
      {RGB(200, 100, 50), 60, RGB(140, 40, 0), RGB(255, 160, 110)},
      {RGB(10, 10, 10), 10, RGB(0, 0, 0), RGB(20, 20, 20)},
      {clBtnFace, 16, RGB(224, 224, 224), RGB(255, 255, 255)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ApplyDark(k.In, k.Q), k.Dark);
    EXPECT_EQ(ApplyBright(k.In, k.Q), k.Bright);
  }
  // The grey is the integer mean of the channels: (30 + 60 + 91) / 3 = 181 / 3 = 60.
  EXPECT_EQ(GrayColor(RGB(30, 60, 91)), RGB(60, 60, 60));
  // The alpha goes into the top byte, and red stays in the low byte: 0x80 over 0x0000FF gives
  // 0x800000FF.
  EXPECT_EQ(ColorFrom(clRed, 0x80), static_cast<TColor>(0x800000FFu));
  EXPECT_EQ(ColorAlpha(ColorFrom(clRed, 0x80)), 0x80);
}

// ---- algorithms ----------------------------------------------------------------------------

TEST(GradientFillTest, VerticalBandsAndEdges) {
  // 600 rows are cut into 256 bands, and the count is returned. Top-bottom puts the start colour
  // on the bottom row.
  TBitmap b(10, 600);
  const int bands = GradientFill(b.Canvas(), TRect(0, 0, 10, 600), clWhite, clYellow, gdTopBottom);
  EXPECT_EQ(bands, 256);
  EXPECT_EQ(b.Canvas().Pixel(5, 599), clWhite) << "top-bottom: the start colour at the bottom";
  EXPECT_EQ(b.Canvas().Pixel(5, 0), clYellow);
  // Runs of equal colour are 2 or 3 rows high.
  int run = 1, runs = 0;
  // Going to y == 600 without reading that row closes the final run, so all 256 runs are checked
  // and counted.
  for (int y = 1; y <= 600; ++y) {
    if (y < 600 && b.Canvas().Pixel(5, y) == b.Canvas().Pixel(5, y - 1)) {
      ++run;
      continue;
    }
    EXPECT_TRUE(run == 2 || run == 3) << "run of " << run << " ending at " << y;
    ++runs;
    run = 1;
  }
  EXPECT_EQ(runs, 256);
}

TEST(GradientFillTest, DirectionsPutTheColoursAtTheirEdges) {
  struct Case {
    TGradientDirection Dir;
    TPoint StartAt, EndAt;
  };
  const Case cases[] = {
      {gdTopBottom, {20, 39}, {20, 0}},   {gdBottomTop, {20, 0}, {20, 39}},
      {gdLeftRight, {39, 20}, {0, 20}},   {gdRightLeft, {0, 20}, {39, 20}},
      {gdFromCenter, {20, 20}, {0, 0}},   {gdFromTopLeft, {39, 39}, {0, 0}},
      {gdFromBottomLeft, {39, 0}, {0, 39}}, {gdRadial, {21, 21}, {0, 0}},
      {gdDiagonalDown, {0, 0}, {39, 39}}, {gdDiagonalUp, {0, 39}, {39, 0}},
  };
  // Each direction must place near-black (red ≤ 24) at its start point and near-white (red ≥ 230)
  // at its end point. The direction's enum name labels any failure.
  for (const Case& k : cases) {
    TBitmap b(40, 40);
    GradientFill(b.Canvas(), TRect(0, 0, 40, 40), clBlack, clWhite, k.Dir);
    const TColor s = b.Canvas().Pixel(k.StartAt.X, k.StartAt.Y);
    const TColor e = b.Canvas().Pixel(k.EndAt.X, k.EndAt.Y);
    const std::string name = EnumInfo(k.Dir).Name(k.Dir).toStdString();
    EXPECT_LE(GetRValue(s), 24) << name << " start near black";
    EXPECT_GE(GetRValue(e), 230) << name << " end near white";
  }
}

TEST(GradientFillTest, NothingOnOnePixelAndBalanceShiftsTheMiddle) {
  // A rectangle one row high paints nothing and returns 0. The pixel keeps the bitmap's initial
  // white.
  TBitmap b(10, 10);
  EXPECT_EQ(GradientFill(b.Canvas(), TRect(0, 0, 10, 1), clBlack, clRed, gdTopBottom), 0);
  EXPECT_EQ(b.Canvas().Pixel(5, 0), clWhite);
  // Step 0 of 10 gives the start colour and step 10 gives the end colour. Step 5 at balance 50
  // gives 255 * 5 / 10 = 127.5, read back as 127.
  EXPECT_EQ(GradientStepColor(clBlack, clWhite, 0, 10, 50), clBlack);
  EXPECT_EQ(GradientStepColor(clBlack, clWhite, 10, 10, 50), clWhite);
  EXPECT_EQ(GradientStepColor(clBlack, clWhite, 5, 10, 50), RGB(127, 127, 127));
  // A higher balance keeps the start colour longer.
  EXPECT_LT(GetRValue(GradientStepColor(clBlack, clWhite, 5, 10, 90)), GetRValue(GradientStepColor(clBlack, clWhite, 5, 10, 10)));
  EXPECT_EQ(GradientStepColor(clBlack, clWhite, 10, 10, 80), clWhite) << "the curve ends at the end colour";
}

TEST(GradientFillTest, MiddleColourMeetsAtTheSplitLine) {
  // With red as the middle colour, the bottom half runs from black up to red and the top half from
  // red up to white. Rows 50 and 49, on either side of the split, are both red.
  TBitmap b(10, 100);
  GradientFill(b.Canvas(), TRect(0, 0, 10, 100), clBlack, clWhite, gdTopBottom, 50, 0, 0, clRed);
  EXPECT_EQ(b.Canvas().Pixel(5, 99), clBlack);
  EXPECT_EQ(b.Canvas().Pixel(5, 0), clWhite);
  EXPECT_EQ(b.Canvas().Pixel(5, 50), clRed) << "the bottom half ends in red at the split";
  EXPECT_EQ(b.Canvas().Pixel(5, 49), clRed) << "the top half starts in red at the split";
}

// Vertical and horizontal gradients as one fill per band (up to 256 of them, counted from
// the far edge), painted with QPainter directly under the same clip and transform: the
// canvas must put exactly these pixels, whatever way it fills them.
QImage BandsOneFillEach(QSize size, const TRect& r, TColor start, TColor end, TGradientDirection dir, int balance,
                        const QRegion& clip, const QTransform& transform) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  if (!clip.isEmpty()) p.setClipRegion(clip);
  p.setTransform(transform);
  // The reversed directions are drawn as the forward ones with the colours exchanged.
  if (dir == gdBottomTop || dir == gdRightLeft) std::swap(start, end);
  const bool vertical = dir == gdTopBottom || dir == gdBottomTop;
  const int w = r.Width(), h = r.Height(), length = vertical ? h : w;
  // A band never gets less than one pixel: the band count is the length, capped at 256.
  const int n = std::min(length, 256);
  for (int i = 0; i < n; ++i) {
    // Step i of n - 1 makes the first band the start colour and the last band the end colour.
    const TColor c = GradientStepColor(start, end, i, n - 1, balance);
    // Band edges are integer fractions of the length. With 600 rows the first bands span 0–2, 2–4
    // and 4–7, so they are 2 or 3 rows high and together cover the length exactly.
    const int a = length * i / n, b = length * (i + 1) / n;
    // Vertical bands are laid upward from the bottom edge and horizontal ones leftward from the
    // right edge. This puts the start colour at the bottom or the right.
    const QRect band = vertical ? QRect(r.Left, r.Bottom - b, w, b - a) : QRect(r.Right - b, r.Top, b - a, h);
    p.fillRect(band, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  }
  return img;
}

TEST(GradientFillTest, BandsArePaintedExactlyUnderClipsAndTransforms) {
  struct Case {
    const char* Name;
    TRect Rect;
    TGradientDirection Dir;
    int Balance;
    bool ClipToSlantedFace;  // the clip region of a 3D box side (a parallelogram)
    QTransform Transform;
  };
  // The cases cover lengths below, at and above 256. They include two-pixel runs, a balance, a
  // parallelogram clip, whole- and half-pixel moves, and a scale. The canvas must match the
  // reference band fills pixel for pixel in each of them.
  const Case cases[] = {
      {"top-bottom, fewer rows than bands", TRect(4, 6, 50, 90), gdTopBottom, 50, false, {}},
      {"bottom-top, more rows than bands", TRect(0, 0, 9, 300), gdBottomTop, 50, false, {}},
      {"left-right", TRect(3, 2, 77, 40), gdLeftRight, 50, false, {}},
      {"right-left with a balance", TRect(3, 2, 77, 40), gdRightLeft, 80, false, {}},
      {"two rows", TRect(10, 10, 30, 12), gdTopBottom, 50, false, {}},
      {"two columns", TRect(10, 10, 12, 60), gdLeftRight, 50, false, {}},
      {"wider than the bands", TRect(0, 20, 299, 60), gdLeftRight, 30, false, {}},
      {"side face, left-right", TRect(20, 10, 60, 200), gdLeftRight, 50, true, {}},
      {"side face, top-bottom", TRect(20, 10, 60, 200), gdTopBottom, 50, true, {}},
      {"moved by whole pixels", TRect(0, 0, 40, 80), gdLeftRight, 50, true, QTransform::fromTranslate(7, 11)},
      {"moved by half a pixel", TRect(0, 0, 40, 80), gdTopBottom, 50, false, QTransform::fromTranslate(7.5, 3)},
      {"scaled", TRect(0, 0, 40, 80), gdLeftRight, 50, true, QTransform::fromScale(2, 1.5)},
  };
  const QSize size(320, 320);
  const QPolygon face({QPoint(20, 40), QPoint(60, 10), QPoint(60, 170), QPoint(20, 200)});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    // An empty region means no clip, both here and in the reference painter.
    const QRegion clip = k.ClipToSlantedFace ? QRegion(face, Qt::WindingFill) : QRegion();
    TBitmap b(size.width(), size.height());
    TCanvas& c = b.Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect(TRect(0, 0, size.width(), size.height()));
    if (k.ClipToSlantedFace) c.PushClip(TRegion(clip));
    c.SetWorldTransform(k.Transform);
    // The canvas is cleared to white, then clipped and transformed as the case says, before the
    // gradient is drawn.
    GradientFill(c, k.Rect, RGB(200, 30, 10), RGB(20, 90, 250), k.Dir, k.Balance);
    const QImage expected = BandsOneFillEach(size, k.Rect, RGB(200, 30, 10), RGB(20, 90, 250), k.Dir, k.Balance, clip,
                                             k.Transform);
    EXPECT_TRUE(test::ImagesMatch(b.Image().convertToFormat(QImage::Format_RGB32), expected,
                                  QStringLiteral("gradient-bands")));
  }
}

// A band gradient laid over a region's rectangles puts the pixels of the bands filled one
// by one under a clip to the region and the canvas's own clip: regions of 3D box sides
// (slanted ends, a pixel wide), inside a clip of many rectangles, across it and outside
// it, with no clip, moved by whole pixels, in the four directions and with a balance. A
// gradient it cannot lay as a strip (diagonal, or a painter that does not copy pixels
// unchanged) is left to the caller, with nothing painted.
TEST(GradientFillTest, BandsLaidOverARegionAreTheBandsUnderItsClip) {
  const QSize size(320, 320);
  // Builds a winding-filled region from a polygon's corners. The slanted quadrilaterals mimic 3D
  // box faces.
  const auto polygon = [](std::initializer_list<QPoint> corners) {
    return QRegion(QPolygon(QList<QPoint>(corners)), Qt::WindingFill);
  };
  const QRegion hexagon = polygon({{30, 60}, {90, 0}, {300, 0}, {300, 250}, {240, 310}, {30, 310}});
  const QRegion side = polygon({{100, 60}, {140, 20}, {140, 260}, {100, 300}});
  const QRegion top = polygon({{100, 60}, {140, 20}, {200, 20}, {160, 60}});
  const QRegion thin = polygon({{50, 40}, {51, 30}, {51, 200}, {50, 210}});
  struct Case {
    const char* Name;
    // Pixels is the region to cover, in device pixels. Clip is the canvas clip already in force.
    QRegion Pixels, Clip;  // no clip when empty
    TRect Rect;
    TGradientDirection Dir;
    int Balance;
    QTransform Transform;
  };
  // In the whole-pixel move, the rectangle is in logical coordinates while the region is in device
  // pixels. (93, 9, 133, 289) moved by (7, 11) is (100, 20, 140, 300), the side region's bounding
  // box.
  const Case cases[] = {
      {"side inside the clip, left-right", side, hexagon, TRect(100, 20, 140, 300), gdLeftRight, 50, {}},
      {"top inside the clip, top-bottom", top, hexagon, TRect(100, 20, 200, 60), gdTopBottom, 50, {}},
      {"side across the clip's slanted edge", polygon({{20, 90}, {80, 30}, {80, 200}, {20, 260}}), hexagon,
       TRect(20, 30, 80, 260), gdRightLeft, 50, {}},
      {"a pixel wide across the clip", thin, hexagon, TRect(50, 30, 51, 210), gdLeftRight, 50, {}},
      {"two pixels wide", polygon({{50, 40}, {52, 30}, {52, 200}, {50, 210}}), hexagon, TRect(50, 30, 52, 210),
       gdLeftRight, 50, {}},
      {"outside the clip", polygon({{0, 0}, {25, 0}, {25, 40}, {0, 40}}), hexagon, TRect(0, 0, 25, 40), gdBottomTop,
       50, {}},
      {"no clip, with a balance", side, QRegion(), TRect(100, 20, 140, 300), gdTopBottom, 80, {}},
      {"wider than the bands", polygon({{0, 100}, {310, 90}, {310, 140}, {0, 150}}), hexagon, TRect(0, 90, 310, 150),
       gdLeftRight, 30, {}},
      {"moved by whole pixels", side, hexagon, TRect(93, 9, 133, 289), gdLeftRight, 50,
       QTransform::fromTranslate(7, 11)},
  };
  const TColor start = RGB(200, 30, 10), end = RGB(20, 90, 250);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TBitmap b(size.width(), size.height());
    TCanvas& c = b.Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect(TRect(0, 0, size.width(), size.height()));
    if (!k.Clip.isEmpty()) c.SelectClipRegion(TRegion(k.Clip));
    c.SetWorldTransform(k.Transform);
    // Every case here has an axis-aligned direction and at most a whole-pixel move, so the fill
    // must be accepted.
    ASSERT_TRUE(GradientFillWithin(c, TRegion(k.Pixels), k.Rect, start, end, k.Dir, k.Balance));
    // A gradient one position long paints no band at all.
    const bool vertical = k.Dir == gdTopBottom || k.Dir == gdBottomTop;
    // Only a rectangle longer than one pixel along the gradient paints bands. The one-pixel-wide
    // left-right case therefore expects an all-white image even though the call succeeds.
    const bool painted = (vertical ? k.Rect.Height() : k.Rect.Width()) > 1;
    // The expected pixels are the bands restricted to the region, further restricted to the clip
    // when there is one.
    const QRegion under = k.Clip.isEmpty() ? k.Pixels : k.Pixels.intersected(k.Clip);
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::white);
    if (painted && !under.isEmpty())
      expected = BandsOneFillEach(size, k.Rect, start, end, k.Dir, k.Balance, under, k.Transform);
    EXPECT_TRUE(test::ImagesMatch(b.Image().convertToFormat(QImage::Format_RGB32), expected,
                                  QStringLiteral("bands-within")));
  }
  // A diagonal direction, a scale, or a half-pixel move must be refused, with the canvas left
  // untouched.
  for (const auto& [name, dir, transform] :
       {std::tuple{"diagonal", gdDiagonalDown, QTransform()}, std::tuple{"scaled", gdLeftRight, QTransform::fromScale(2, 1)},
        std::tuple{"moved by half a pixel", gdTopBottom, QTransform::fromTranslate(0.5, 0)}}) {
    SCOPED_TRACE(name);
    TBitmap b(40, 40);
    b.Canvas().Brush()->SetColor(clWhite);
    b.Canvas().FillRect(TRect(0, 0, 40, 40));
    b.Canvas().SetWorldTransform(transform);
    EXPECT_FALSE(GradientFillWithin(b.Canvas(), TRegion::Rect(TRect(0, 0, 40, 40)), TRect(0, 0, 20, 20), start, end, dir));
    EXPECT_EQ(b.Canvas().Pixel(5, 5), clWhite);
  }
}

// The two offset arguments move the radial centre. A horizontal offset of 10 must move the darkest
// pixel of row 31 right by exactly 10 columns.
TEST(GradientFillTest, RadialOffsetMovesTheCentre) {
  TBitmap a(60, 60), b(60, 60);
  GradientFill(a.Canvas(), TRect(0, 0, 60, 60), clBlack, clWhite, gdRadial);
  GradientFill(b.Canvas(), TRect(0, 0, 60, 60), clBlack, clWhite, gdRadial, 50, 10, 0);
  auto darkest = [](TBitmap& bmp) {
    int best = 256, at = -1;
    for (int x = 0; x < 60; ++x)
      if (GetRValue(bmp.Canvas().Pixel(x, 31)) < best) {
        best = GetRValue(bmp.Canvas().Pixel(x, 31));
        at = x;
      }
    return at;
  };
  EXPECT_EQ(darkest(b) - darkest(a), 10);
}

TEST(BlendingTest, TransparenciesCompound) {
  struct Case {
    int Outer, Inner, Expected;
  };
  // The expectations fit outer + inner * (100 - outer) / 100. For example, 20 and 30 give 20 + 30
  // * 80 / 100 = 44, 50 and 50 give 75, and an outer value of 100 stays 100.
  for (const Case& k : {Case{0, 50, 50}, Case{50, 50, 75}, Case{0, 0, 0}, Case{100, 10, 100}, Case{20, 30, 44}})
    EXPECT_EQ(CompoundTransparency(k.Outer, k.Inner), k.Expected) << k.Outer << " " << k.Inner;
  // Each push compounds with the current value, and each pop restores the one before. Popping past
  // the bottom throws EAssertionFailed carrying the stack-corrupt message.
  TTransparencyStack stack;
  EXPECT_EQ(stack.Push(50), 50);
  EXPECT_EQ(stack.Push(50), 75);
  stack.Pop();
  EXPECT_EQ(stack.Current(), 50);
  stack.Pop();
  EXPECT_EQ(stack.Current(), 0);
  try {
    stack.Pop();
    FAIL() << "popping an empty stack";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), CanvasConst::PloMsgTransparencyStackCorrupt);
  }
}

TEST(BlendingTest, BlendBackMixesDrawnAndSavedPixels) {
  struct Case {
    int Transparency;
    int Expected;  // red channel of a red (255) drawing over white (255,255,255): green channel
  };
  // Green channel: saved 255, drawn 0; expected 0 + k * 255 >> 8 with k = 256 - Round((100 - T) * 2.56).
  const Case cases[] = {{0, 0}, {50, 127}, {75, 191}, {100, 255}, {25, 63}};
  for (const Case& k : cases) {
    TBitmap b(20, 20);
    // The blend is set up before the red fill, so the pixels it mixes back are the white ones
    // under the 10 by 10 rectangle.
    TPloBlend blend(b.Canvas(), TRect(5, 5, 15, 15));
    ASSERT_TRUE(blend.Valid());
    b.Canvas().Brush()->SetColor(clRed);
    b.Canvas().FillRect(TRect(0, 0, 20, 20));
    blend.DoBlend(k.Transparency);
    b.Canvas().Release();
    const QRgb p = b.Image().pixel(10, 10);
    EXPECT_NEAR(qGreen(p), k.Expected, 1) << k.Transparency;
    // Red is 255 both in the saved white and in the drawn red, so it stays 255 at every
    // transparency. Outside the rectangle the plain red (green 0) remains.
    EXPECT_EQ(qRed(p), 255);
    EXPECT_EQ(qGreen(b.Image().pixel(2, 2)), 0) << "outside the blend rectangle";
  }
  TBitmap b(10, 10);
  // A rectangle wholly off the canvas is invalid. An empty rectangle at x = -5 is moved to x = 0
  // and widened to one pixel each way.
  EXPECT_FALSE(TPloBlend(b.Canvas(), TRect(20, 20, 30, 30)).Valid()) << "off the canvas";
  const TPloBlend widened(b.Canvas(), TRect(-5, 3, -5, 3));
  EXPECT_TRUE(widened.Valid()) << "raised to 0 and widened to one pixel";
  EXPECT_EQ(widened.Rect(), TRect(0, 3, 1, 4));
}

TEST(ShadowTest, SizesDirectionsAndShouldDraw) {
  TPloShadow s;
  // Size is the larger magnitude of the two sizes: 3 and -5 give 5. A shadow with both sizes at 0
  // is not drawn.
  EXPECT_FALSE(s.ShouldDraw()) << "both sizes 0";
  s.SetHorizSize(3);
  s.SetVertSize(-5);
  EXPECT_EQ(s.Size(), 5);
  EXPECT_TRUE(s.ShouldDraw());
  const TRect r(10, 10, 20, 20);
  struct Case {
    TShadowDirection Dir;
    TRect Expected;
  };
  // With a horizontal size of 3 and a vertical size of -5, right-bottom moves (10, 10, 20, 20) by
  // (+3, -5) and left-top by (-3, +5). Centre grows every side: 10 - 3 = 7, 10 - 5 = 5, 20 + 3 =
  // 23 and 20 + 5 = 25.
  const Case cases[] = {
      {sdRightBottom, TRect(13, 5, 23, 15)}, {sdLeftTop, TRect(7, 15, 17, 25)},
      {sdRightTop, TRect(13, 15, 23, 25)},   {sdLeftBottom, TRect(7, 5, 17, 15)},
      {sdCenter, TRect(7, 5, 23, 25)},
  };
  for (const Case& k : cases) {
    s.SetDirection(k.Dir);
    EXPECT_EQ(s.ShadowRect(r), k.Expected) << int(k.Dir);
  }
  // SetSize sets both sizes, and the blur radius reads back the same value.
  s.SetSize(4);
  EXPECT_EQ(s.HorizSize(), 4);
  EXPECT_EQ(s.VertSize(), 4);
  EXPECT_EQ(s.BlurRadius(), 4);
  TPloEmboss e;
  EXPECT_FALSE(e.Visible());
  EXPECT_EQ(e.Direction(), sdLeftTop);
}

TEST(ShadowTest, SmoothShadowFallsOffOutwards) {
  // Radius 4 gives 2 * 4 + 1 = 9 taps. The centre weight is 100000, and the weights are symmetric
  // and smaller at the ends.
  const auto w = ShadowBlurWeights(4, 0);
  ASSERT_EQ(w.size(), 9u);
  EXPECT_EQ(w[4], 100000);
  EXPECT_EQ(w[0], w[8]);
  EXPECT_LT(w[0], w[3]);
  TBitmap b(60, 60);
  b.Canvas().Release();
  QPainterPath shape;
  shape.addRect(20, 20, 20, 20);
  // The square covers 20–40 on a bitmap that starts white. Row 30 runs through its middle.
  DrawSmoothShadow(b.Image(), shape, clBlack, 4, 0);
  const QImage& img = b.Image();
  EXPECT_LT(qRed(img.pixel(30, 30)), 10) << "dark inside";
  // Moving right from inside the edge, the shadow lightens steadily.
  int last = -1;
  for (int x = 37; x <= 43; ++x) {
    const int v = qRed(img.pixel(x, 30));
    EXPECT_GE(v, last) << x;
    last = v;
  }
  EXPECT_GT(qRed(img.pixel(40, 30)), 20) << "intermediate at the edge";
  EXPECT_LT(qRed(img.pixel(40, 30)), 235);
  EXPECT_EQ(qRed(img.pixel(55, 30)), 255) << "untouched far away";
}

namespace {

// The blur written the plain way, tap by tap in two dimensions with a bounds check on
// every read: the first pass rounded down to whole channel values as the library stores
// them, white outside the image.
QImage ReferenceShadowBlur(const QImage& source, int radius, int smoothBlur) {
  // The weights are normalised by their sum. 64-bit sums keep products of weights up to 100000 and
  // channel values up to 255 from overflowing.
  const std::vector<int> w = ShadowBlurWeights(radius, smoothBlur);
  const int r = int(w.size() / 2);
  int64_t total = 0;
  for (int v : w) total += v;
  const int W = source.width(), H = source.height();
  auto channel = [](QRgb p, int c) { return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p); };
  std::vector<int> firstPass(size_t(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int i = -r; i <= r; ++i)
          sum += int64_t(w[size_t(i + r)]) * (x + i < 0 || x + i >= W ? 255 : channel(source.pixel(x + i, y), c));
        // Integer division rounds the horizontal pass down before the vertical pass reads it.
        firstPass[(size_t(y) * W + x) * 3 + c] = int(sum / total);
      }
  QImage out(W, H, QImage::Format_RGB32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int v[3];
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int i = -r; i <= r; ++i)
          sum += int64_t(w[size_t(i + r)]) * (y + i < 0 || y + i >= H ? 255 : firstPass[(size_t(y + i) * W + x) * 3 + c]);
        v[c] = int(sum / total);
      }
      out.setPixel(x, y, qRgb(v[0], v[1], v[2]));
    }
  return out;
}

// A white image with coloured blocks and a pseudo-random speckle, so every channel varies.
QImage ShadowBlurSample(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // n lies in 0..250 and varies with position. Only pixels where (x + y) is a multiple of 5
      // are speckled. Their three channels, n, 255 - n and 3n mod 256, differ, so a channel mix-up
      // would show.
      const int n = (x * 7919 + y * 104729) % 251;
      img.setPixel(x, y, (x + y) % 5 == 0 ? qRgb(n, 255 - n, (n * 3) % 256) : qRgb(255, 255, 255));
    }
  return img;
}

}  // namespace

TEST(ShadowTest, BlurMatchesTheTapByTapSumsOnEveryChannel) {
  struct TCase {
    const char* name;
    int width, height, radius, smoothBlur;
  };
  // Among the cases, an image 3 wide is narrower than the 13 taps of radius 6, and a 1 by 1 image
  // has every neighbour outside. The radius 0 case expects the same result as the reference given
  // 0.
  const TCase cases[] = {
      {"wide and short", 37, 9, 4, 0},
      {"narrower than the taps", 3, 20, 6, 30},
      {"a single pixel", 1, 1, 5, 0},
      {"radius one", 16, 16, 1, 0},
      {"radius zero taken as one", 8, 5, 0, 0},
      {"large smoothing", 25, 31, 8, 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage source = ShadowBlurSample(c.width, c.height);
    QImage blurred = source;
    BlurShadowImage(blurred, c.radius, c.smoothBlur);
    const QImage expected = ReferenceShadowBlur(source, c.radius, c.smoothBlur);
    ASSERT_EQ(blurred.size(), expected.size());
    // Every pixel must be exactly equal. The first difference stops the case and reports its
    // coordinates.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(blurred.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
  }
}

// On white at full opacity the smooth shadow is its blurred mask itself. Shadows that share
// a shape but differ in colour, blur, hole or sub-pixel placement come one after the other,
// so a reused mask that ignored any of these would show.
TEST(ShadowTest, SmoothShadowIsTheBlurredMaskWhateverWasDrawnBefore) {
  QPainterPath square;
  square.addRect(10, 12, 18, 14);
  QPainterPath hole;
  hole.addEllipse(15, 15, 6, 6);
  struct TCase {
    const char* name;
    QPainterPath shape;
    TColor color;
    int radius, smoothBlur;
    bool withHole;
  };
  // Consecutive cases share a shape but change one of colour, blur, smoothing, hole or position at
  // a time, and the last case repeats the first.
  const TCase cases[] = {
      {"black", square, clBlack, 4, 0, false},
      {"the same again", square, clBlack, 4, 0, false},
      {"another colour", square, RGB(200, 30, 90), 4, 0, false},
      {"a wider blur", square, RGB(200, 30, 90), 6, 0, false},
      {"more smoothing", square, RGB(200, 30, 90), 6, 60, false},
      {"with a hole", square, RGB(200, 30, 90), 6, 60, true},
      {"moved by whole pixels", square.translated(5, 3), RGB(200, 30, 90), 6, 60, true},
      {"moved by half a pixel", square.translated(0.5, 0), RGB(200, 30, 90), 6, 60, true},
      {"back to the first", square, clBlack, 4, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QPainterPath* h = c.withHole ? &hole : nullptr;
    QImage buffer(64, 56, QImage::Format_RGB32);
    buffer.fill(Qt::white);
    // std::nullopt leaves the optional argument before the hole unset. The hole, when given, is
    // the final argument.
    DrawSmoothShadow(buffer, c.shape, c.color, c.radius, c.smoothBlur, std::nullopt, h);
    // The margin is half the radius, but at least 1: radius 4 gives 2 and radius 6 gives 3.
    // Outside the grown bounding box the buffer must stay white.
    const int margin = std::max(1, c.radius / 2);
    const QRect bounds = c.shape.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
    QImage mask(bounds.size(), QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
      QPainter p(&mask);
      p.translate(-bounds.left(), -bounds.top());
      // The mask is the shape in its colour with the hole painted back to white, then blurred the
      // same way. It is compared in place of the buffer's pixels inside the bounds.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(GetRValue(c.color), GetGValue(c.color), GetBValue(c.color)));
      p.drawPath(c.shape);
      if (h) {
        p.setBrush(Qt::white);
        p.drawPath(*h);
      }
    }
    BlurShadowImage(mask, c.radius, c.smoothBlur);
    for (int y = 0; y < buffer.height(); ++y)
      for (int x = 0; x < buffer.width(); ++x) {
        const QRgb expected =
            bounds.contains(x, y) ? mask.pixel(x - bounds.left(), y - bounds.top()) : qRgb(255, 255, 255);
        ASSERT_EQ(buffer.pixel(x, y), expected) << x << "," << y;
      }
  }
}

TEST(BlurFilterTest, ThreeByThreeChangesOnlyTheCentreToTheMean) {
  TBitmap b(3, 3);
  b.SetPixelFormat(pf24bit);
  // The sum is 361, so the centre must become 361 / 9 = 40. The eight border pixels keep their
  // values.
  const int values[9] = {0, 10, 20, 30, 40, 50, 60, 70, 81};
  for (int i = 0; i < 9; ++i) b.Canvas().SetPixel(i % 3, i / 3, RGB(values[i], values[i], values[i]));
  TBlurFilter blur;
  blur.Apply(b);
  int sum = 0;
  for (int v : values) sum += v;
  EXPECT_EQ(GetRValue(b.Canvas().Pixel(1, 1)), sum / 9);
  for (int i = 0; i < 9; ++i)
    if (i != 4) {
      EXPECT_EQ(GetRValue(b.Canvas().Pixel(i % 3, i / 3)), values[i]) << i;
    }
}

TEST(BlurFilterTest, PictureFiltersRoundTripThroughTheStream) {
  PloEnsureInitialized();
  TPloPicture pic;
  TBitmap b(4, 4);
  pic.SetGraphic(&b);
  // Adding a filter makes Filtered() a separate object from the source graphic.
  auto* blur = static_cast<TBlurFilter*>(pic.Filters()->Add(TBlurFilter::StaticClass()));
  blur->SetSteps(3);
  EXPECT_NE(pic.Filtered(), pic.Graphic()) << "a filtered copy";
  TMemoryStream s;
  {
    TWriter w(s);
    w.WriteProperties(pic);
    // A list-end marker follows the properties.
    w.WriteListEnd();
  }
  s.SetPosition(0);
  TPloPicture back;
  TReader r(s);
  r.ReadProperties(back);
  ASSERT_TRUE(back.HasFilters());
  // Reading back must recreate a blur filter with 3 steps, and keep the picture's width of 4.
  ASSERT_NE(dynamic_cast<TBlurFilter*>(back.Filters()->Item(0)), nullptr);
  EXPECT_EQ(static_cast<TBlurFilter*>(back.Filters()->Item(0))->Steps(), 3);
  EXPECT_EQ(back.Width(), 4);
}

TEST(CornersTest, RoundRectPathFollowsTheStyles) {
  TPloCorners c;
  const TRect r(0, 0, 40, 30);
  // The 40 by 30 rectangle has corner radii of 10. A round corner excludes the corner point (0.5,
  // 0.5), while cosNone keeps it.
  const QPainterPath round = c.RoundRectPath(r, 10, 10);
  EXPECT_FALSE(round.contains(QPointF(0.5, 0.5))) << "a round corner cuts the corner point";
  c.LeftTop()->SetStyle(cosNone);
  EXPECT_TRUE(c.RoundRectPath(r, 10, 10).contains(QPointF(0.5, 0.5)));
  // The bevel cuts along x + y = 60 between (30, 30) and (40, 20). (39, 29), with a sum of 68,
  // falls outside, and (34, 24), with 58, inside. Every edge still reaches its side, so the
  // bounding box stays the full rectangle.
  c.RightBottom()->SetStyle(cosBevel);
  const QPainterPath bevel = c.RoundRectPath(r, 10, 10);
  EXPECT_FALSE(bevel.contains(QPointF(39, 29)));
  EXPECT_TRUE(bevel.contains(QPointF(34, 24)));
  EXPECT_EQ(bevel.boundingRect(), QRectF(0, 0, 40, 30));
}

}  // namespace
}  // namespace plo
