// Shapes and text shapes: box and callout geometry on the recording canvas, transparent and
// clear-brush rules, child layout and auto-size, rotated hit tests, margins, text lines,
// stored rules through the stream forms, and drawing on a panel.
#include "engine/TextShape.h"
#include "panel/Shapes.h"

#include "Initialize.h"
#include "platform/Streaming.h"
#include "support/CanvasSupport.h"

#include <gtest/gtest.h>

namespace plo {

// A component storing a shape and a text shape, for round trips.
class TShapeHolder : public TComponent {
  // Registers the holder's class information so the streaming code can name and create it.
  PLO_CLASS(TShapeHolder)
public:
  explicit TShapeHolder(TComponent* owner) : TComponent(owner) {}
  TPloShape* Shape() { return &FShape; }
  TTextShape* Text() { return &FText; }

private:
  // Both shapes are owned by value. They are reached through the pointer accessors above, which
  // the publish table uses to store them.
  TPloShape FShape;
  TTextShape FText;
};

// Publishes the two members as sub-objects named Shape and Text. Their stored properties therefore
// appear as "Shape.X" and "Text.X" in the text form, as the storing tests check with lines such as
// "Shape.RoundSize = 8".
PLO_PUBLISH(TShapeHolder, TComponent, table) {
  table.Object("Shape", [](TShapeHolder& h) -> TPersistent* { return h.Shape(); });
  table.Object("Text", [](TShapeHolder& h) -> TPersistent* { return h.Text(); });
}

namespace {

// A 300×300 target with a recording canvas whose Log lists each primitive drawn, so tests can
// compare exact coordinates without looking at pixels.
struct TRecording {
  TBitmap Target{300, 300};
  TView3DOptions Options;
  test::TRecordingCanvas Canvas;
  TRecording() {
    PloEnsureInitialized();
    const TRect r(0, 0, 300, 300);
    // Window and projection cover the whole target, so the box coordinates passed to Draw reach
    // the log unchanged.
    Canvas.Projection(0, Canvas.InitWindow(&Target.Canvas(), &Options, clWhite, false, r), r);
    // Clearing after setup leaves only entries made by the test itself.
    Canvas.Log.clear();
  }
};

// A shape without shadow, so that the log holds only the box.
void Plain(TPloCustomShape& s) { s.Shadow()->SetVisible(false); }

// Each style logs exactly one primitive with the given rectangle. The round rectangle shows a
// default corner size of 16 on both axes.
TEST(ShapeBox, StylesDrawTheirPrimitive) {
  struct Case {
    TChartObjectShapeStyle Style;
    QString Expected;
  } cases[] = {
      {fosRectangle, "Rectangle(10,20,110,70)"},
      {fosEllipse, "Ellipse(10,20,110,70)"},
      {fosRoundRectangle, "RoundRect(10,20,110,70,16,16)"},
  };
  // A fresh recording per case, so logs never carry over between styles.
  for (const Case& c : cases) {
    TRecording rec;
    TPloShape shape;
    Plain(shape);
    shape.SetShapeStyle(c.Style);
    shape.Draw(rec.Canvas, TRect(10, 20, 110, 70));
    EXPECT_EQ(rec.Canvas.Log, QStringList{c.Expected});
  }
}

// Setting a round size switches the style from rectangle to round rectangle. The size then appears
// as both corner dimensions, 8 and 8.
TEST(ShapeBox, RoundSizeMakesARoundedRectangle) {
  TPloShape shape;
  ASSERT_EQ(shape.ShapeStyle(), fosRectangle);
  shape.SetRoundSize(8);
  EXPECT_EQ(shape.ShapeStyle(), fosRoundRectangle);
  TRecording rec;
  Plain(shape);
  shape.Draw(rec.Canvas, TRect(0, 0, 50, 40));
  EXPECT_EQ(rec.Canvas.Log, QStringList{"RoundRect(0,0,50,40,8,8)"});
}

TEST(ShapeBox, RotatedBoxIsAPolygonOfTheTurnedCorners) {
  TRecording rec;
  TPloShape shape;
  Plain(shape);
  shape.Draw(rec.Canvas, TRect(0, 0, 100, 20), 90);
  // Centre (50, 10); a quarter turn counter-clockwise on screen.
  EXPECT_EQ(rec.Canvas.Log, QStringList{"Polygon(40,60,40,-40,60,-40,60,60)"});
}

// Pixels that differ from white inside `r` (device rule: right and bottom exclusive).
int Inked(const QImage& img, const TRect& r) {
  int n = 0;
  // The & 0xFFFFFF mask drops the alpha byte, so only the colour decides whether a pixel counts as
  // ink.
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

TEST(ShapeBox, ShadowNeedsABrushAndAnOpaqueShape) {
  // The default shadow: 3 pixels to the right and below.
  struct Case {
    const char* Name;
    bool ClearBrush, Transparent;
    bool Shadow;
  } cases[] = {{"solid", false, false, true}, {"clear brush", true, false, false}, {"transparent", false, true, false}};
  // Each case is rendered by a real TPloCanvas3D, because shadow and transparency are checked on
  // pixels rather than in a log.
  for (const Case& c : cases) {
    const QImage img = test::RenderOffscreen({120, 120}, "TPloCanvas3D", [&](TCanvas3D& canvas) {
      TPloShape shape;
      // A hard, fully opaque shadow, so any shadow pixel in the checked strip differs from white.
      // The strip 80..83 sits just past the box's right edge, within the 3-pixel offset.
      shape.Shadow()->SetSmooth(false);
      shape.Shadow()->SetTransparency(0);
      if (c.ClearBrush) shape.Brush()->SetStyle(bsClear);
      shape.SetTransparent(c.Transparent);
      shape.Draw(canvas, TRect(20, 20, 80, 60));
    });
    // The strip right of the box, inside the shadow's reach.
    EXPECT_EQ(Inked(img, TRect(80, 24, 83, 60)) > 0, c.Shadow) << c.Name;
    // A transparent shape paints no box either.
    EXPECT_EQ(Inked(img, TRect(20, 20, 80, 60)) > 0, !c.Transparent) << c.Name;
  }
}

TEST(ShapeBox, TransparentShapeStillDrawsTextAndChildren) {
  TRecording rec;
  TTextShape shape;
  Plain(shape);
  shape.SetTransparent(true);
  shape.SetBevel(bvRaised);
  shape.SetText("Hi");
  // The child has a fixed 10×6 box and no shadow, so its single Rectangle entry is easy to count.
  // The parent's auto-size is also off, so it draws into the full 100×50.
  TPloCustomShape* child = shape.Children()->AddShape();
  Plain(*child);
  child->SetAutoSize(false);
  child->SetShapeBounds(TRect(0, 0, 10, 6));
  shape.SetAutoSize(false);
  shape.Draw(rec.Canvas, TRect(0, 0, 100, 50));
  const QString log = rec.Canvas.Log.join(';');
  EXPECT_TRUE(log.contains("TextOut(") && log.contains(",Hi)")) << log.toStdString();
  // The child's box is the only one drawn.
  EXPECT_EQ(std::count_if(rec.Canvas.Log.begin(), rec.Canvas.Log.end(),
                          [](const QString& e) { return e.startsWith("Rectangle("); }),
            1)
      << log.toStdString();
}

// ---- callouts ----

TEST(ShapeCallout, PointerGeometryOnEachSide) {
  // Box 100..200 × 100..150: width 100, height 50.
  struct Case {
    TShapeCalloutSide Side;
    int Position, Width, Size;
    QString Polygon;
  } cases[] = {
      // Top: centre 50, half base Round(100*20*0.005) = 10, out Round(50*25/100) = 12 (half to even).
      {csTop, 50, 20, 25, "Polygon(100,100,140,100,150,88,160,100,200,100,200,150,100,150)"},
      // Position 0 clamps the base inside the side.
      {csTop, 0, 20, 25, "Polygon(100,100,100,100,110,88,120,100,200,100,200,150,100,150)"},
      // Right: length 50, centre 25, half base 5, out Round(100*25/100) = 25.
      {csRight, 50, 20, 25, "Polygon(100,100,200,100,200,120,225,125,200,130,200,150,100,150)"},
      // Bottom at 30 %: centre 30, half base 10, out 12 (pointer drawn right to left).
      {csBottom, 30, 20, 25, "Polygon(100,100,200,100,200,150,140,150,130,162,120,150,100,150)"},
      // Left, size 40: out Round(100*40/100) = 40.
      {csLeft, 50, 20, 40, "Polygon(100,100,200,100,200,150,100,150,100,130,60,125,100,120)"},
      {csTop, 100, 40, 10, "Polygon(100,100,160,100,180,95,200,100,200,100,200,150,100,150)"},
  };
  // The last case has no note of its own: half base is Round(100*40*0.005) = 20, so the centre 100
  // is clamped to 200-20 = 180, giving a base of 160..200. The pointer reaches Round(50*10/100) =
  // 5 out, with its tip at (180,95).
  for (const Case& c : cases) {
    TRecording rec;
    TPloShape shape;
    Plain(shape);
    shape.ShapeCallout()->SetSide(c.Side);
    shape.ShapeCallout()->SetPosition(c.Position);
    shape.ShapeCallout()->SetWidth(c.Width);
    shape.ShapeCallout()->SetSize(c.Size);
    shape.Draw(rec.Canvas, TRect(100, 100, 200, 150));
    // The side's enum name is printed on failure so the failing case can be found.
    EXPECT_EQ(rec.Canvas.Log, QStringList{c.Polygon}) << EnumInfo(c.Side).Name(c.Side).toStdString();
  }
}

TEST(ShapeCallout, RoundedBoxKeepsTheBaseOffTheCornerArcs) {
  TPloShape shape;
  shape.SetRoundSize(20);
  shape.ShapeCallout()->SetSide(csTop);
  shape.ShapeCallout()->SetPosition(0);
  TPoint a, tip, b;
  // On the top side at position 0, the base starts at x 10 rather than 0. The tip sits mid-base at
  // 20, 12 pixels above the top edge, and the base ends at 30.
  ASSERT_TRUE(shape.CalloutPoints(TRect(0, 0, 100, 50), 10, a, tip, b));
  EXPECT_EQ(a, TPoint(10, 0));   // clear of the 10-pixel arc
  EXPECT_EQ(tip, TPoint(20, -12));
  EXPECT_EQ(b, TPoint(30, 0));
  shape.ShapeCallout()->SetSide(csNone);
  // With no side there is no pointer; the call reports false.
  EXPECT_FALSE(shape.CalloutPoints(TRect(0, 0, 100, 50), 10, a, tip, b));
  // A rounded callout is drawn as a path and paints where the pointer is.
  shape.ShapeCallout()->SetSide(csBottom);
  shape.ShapeCallout()->SetPosition(50);
  shape.Shadow()->Hide();
  shape.SetColor(clRed);
  // The box spans 20..120 × 20..70, so position 50 puts the pointer centre at x 70. Pixel (70,74)
  // lies 4 pixels below the bottom edge, and (21,21) lies outside the corner arc.
  const QImage img = test::RenderOffscreen({140, 120}, "TPloCanvas3D",
                                           [&](TCanvas3D& c) { shape.Draw(c, TRect(20, 20, 120, 70)); });
  EXPECT_EQ(img.pixel(70, 74) & 0xFFFFFF, 0xFF0000u);  // inside the pointer below the box
  EXPECT_EQ(img.pixel(21, 21) & 0xFFFFFF, 0xFFFFFFu);  // the rounded corner is cut
}

// Side, position, point position, size and width all reach the target through Assign; each is set
// to a distinct value so a swap would show.
TEST(ShapeCallout, AssignCopiesAllFive) {
  TShapeCallout a, b;
  a.SetSide(csRight);
  a.SetPosition(10);
  a.SetPointPosition(20);
  a.SetSize(30);
  a.SetWidth(40);
  b.Assign(a);
  EXPECT_EQ(b.Side(), csRight);
  EXPECT_EQ(b.Position(), 10);
  EXPECT_EQ(b.PointPosition(), 20);
  EXPECT_EQ(b.Size(), 30);
  EXPECT_EQ(b.Width(), 40);
}

// ---- hit tests ----

TEST(ShapeHitTest, EdgesIncludedAndRotatedBounds) {
  struct Case {
    int Angle;
    TPoint P;
    bool Inside;
  } cases[] = {
      {0, {0, 0}, true},     {0, {100, 20}, true},  {0, {101, 20}, false}, {0, {50, 21}, false},
      {90, {50, -30}, true}, {90, {90, 10}, false}, {90, {60, 60}, true},  {90, {61, 10}, false},
      {450, {50, -30}, true}, {-270, {50, -30}, true}, {180, {100, 20}, true},
      {45, {50, 10}, true},  {45, {95, 10}, false}, {45, {60, 0}, true},
  };
  // Edges count as inside: (100,20) is hit, (101,20) is not. At 90 degrees the turned box spans x
  // 40..60 and y -40..60. The angles 450 and -270 behave like 90, and 180 maps the box onto
  // itself. At 45 degrees, (95,10) falls outside the turned corners.
  for (const Case& c : cases) {
    TPloShape shape;
    shape.SetShapeBounds(TRect(0, 0, 100, 20));
    shape.SetAngle(c.Angle);
    EXPECT_EQ(shape.Clicked(c.P), c.Inside) << c.Angle << " " << c.P.X << "," << c.P.Y;
  }
}

// ---- children and auto-size ----

TPloCustomShape* AddChild(TPloCustomShape& parent, int w, int h) {
  // Each child has auto-size off, a w×h box at the origin and no shadow. It is returned so callers
  // can hide or recolour it.
  TPloCustomShape* c = parent.Children()->AddShape();
  c->SetAutoSize(false);
  c->SetShapeBounds(TRect(0, 0, w, h));
  Plain(*c);
  return c;
}

TEST(ShapeChildren, AutoSizeGrowsByVisibleChildren) {
  // Top-to-bottom stacking gives width max(30,50) = 50 and height 10+20 = 30. Left-to-right gives
  // width 30+50 = 80 and height max(10,20) = 20. The hidden 400×400 child adds nothing, and the
  // top-left corner stays at (5,7).
  for (TPloShapeLayout layout : {slTopBottom, slLeftRight}) {
    TPloShape shape;
    shape.SetShapeBounds(TRect(5, 7, 500, 500));
    shape.SetChildLayout(layout);
    AddChild(shape, 30, 10);
    AddChild(shape, 50, 20);
    AddChild(shape, 400, 400)->Hide();
    shape.CalcBounds();
    EXPECT_EQ(shape.ShapeBounds().TopLeft(), TPoint(5, 7));
    if (layout == slTopBottom) {
      EXPECT_EQ(shape.Width(), 50);
      EXPECT_EQ(shape.Height(), 30);
    } else {
      EXPECT_EQ(shape.Width(), 80);
      EXPECT_EQ(shape.Height(), 20);
    }
  }
  // With auto-size off, CalcBounds leaves the 9×9 box as set, even though a child is larger.
  TPloShape fixed;
  fixed.SetAutoSize(false);
  fixed.SetShapeBounds(TRect(0, 0, 9, 9));
  AddChild(fixed, 30, 10);
  fixed.CalcBounds();
  EXPECT_EQ(fixed.ShapeBounds(), TRect(0, 0, 9, 9));
}

TEST(ShapeChildren, ChildrenArePlacedByLayoutAndAlignment) {
  struct Case {
    TPloShapeLayout Layout;
    TAlignment Align;
    QStringList Expected;
  } cases[] = {
      {slTopBottom, taLeftJustify, {"Rectangle(10,10,40,20)", "Rectangle(10,20,60,40)"}},
      {slTopBottom, taCenter, {"Rectangle(45,10,75,20)", "Rectangle(35,20,85,40)"}},
      {slTopBottom, taRightJustify, {"Rectangle(80,10,110,20)", "Rectangle(60,20,110,40)"}},
      {slLeftRight, taLeftJustify, {"Rectangle(10,10,40,20)", "Rectangle(40,10,90,30)"}},
  };
  for (const Case& c : cases) {
    TRecording rec;
    TPloShape shape;
    Plain(shape);
    // Transparent, so the parent logs no box of its own; only the two children appear.
    shape.SetTransparent(true);
    shape.SetChildLayout(c.Layout);
    shape.SetAlignment(c.Align);
    AddChild(shape, 30, 10);
    AddChild(shape, 50, 20);
    // Inside 10..110 (width 100): centred, the 30-wide child starts at 10+(100-30)/2 = 45 and the
    // 50-wide one at 35. Right-justified, they start at 110-30 = 80 and 110-50 = 60. Stacked, the
    // second child starts at y 10+10 = 20; side by side, at x 10+30 = 40.
    shape.Draw(rec.Canvas, TRect(10, 10, 110, 60));
    EXPECT_EQ(rec.Canvas.Log, c.Expected) << int(c.Layout) << int(c.Align);
  }
}

// ---- text shapes ----

TEST(TextShapeMargins, PercentOfFontSizeOrPixels) {
  struct Case {
    TMarginUnits Units;
    int W, H;
    TRect Expected;  // left, top, right, bottom
  } cases[] = {
      {maPercentFont, 300, 20, TRect(2, 1, 2, 1)},   // left 10 % of 20, top 5 % of 20
      {maPercentSize, 300, 20, TRect(30, 1, 30, 1)},  // horizontal margins from the width
      {maPixels, 300, 20, TRect(10, 5, 10, 5)},
  };
  // Default margins are 10 left and right and 5 top and bottom, read in the chosen units. Percent
  // of size takes the horizontal margins from the width (10 % of 300 = 30) and the vertical ones
  // from the height. Pixel units are used as they stand.
  for (const Case& c : cases) {
    TMargins m;
    m.SetUnits(c.Units);
    EXPECT_EQ(m.Calculate(c.W, c.H), c.Expected) << int(c.Units);
    // Pixels() returns what the last Calculate produced.
    EXPECT_EQ(m.Pixels(), c.Expected);
  }
}

TEST(TextShapeSize, TwoLinesInAColumnAreBothLineHeightsPlusMargins) {
  TRecording rec;
  TTextShape shape;
  shape.Frame()->Hide();
  // A zero-size box with the frame hidden, so the size comes only from the measured text and
  // margins.
  shape.SetShapeBounds(TRect(10, 10, 10, 10));
  shape.SetText("First line\rSecond");
  shape.CalcBounds(rec.Canvas);
  rec.Canvas.AssignFont(*shape.Font());
  const int lineH = rec.Canvas.TextHeight("W");
  const int textW = std::max(rec.Canvas.TextWidth("First line"), rec.Canvas.TextWidth("Second"));
  const int h = 2 * lineH;
  // Margins here are percentages of the text height. For example, with lineH 16, h = 32, top =
  // Round(1.6) = 2 and side = Round(3.2) = 3, the height is 36 and the width is textW + 12, since
  // each side margin is added twice.
  const int top = int(Round(5.0 * h / 100)), bottom = top, side = int(Round(10.0 * h / 100));
  EXPECT_EQ(shape.NumLines(), 2);
  EXPECT_EQ(shape.Height(), h + top + bottom);
  EXPECT_EQ(shape.Width(), textW + 2 * (side + side));

  // A visible frame adds its width + 1 to the measured text before the margins.
  TTextShape framed;
  framed.SetText("First line\r\nSecond");  // CR LF is one break
  framed.CalcBounds(rec.Canvas);
  // The default 1-pixel frame adds 1 + 1 = 2 to the measured height before the percentage margins
  // are taken.
  const int fh = h + 2;
  EXPECT_EQ(framed.NumLines(), 2);
  EXPECT_EQ(framed.Height(), fh + 2 * int(Round(5.0 * fh / 100)));
}

TEST(TextShapeSize, EmptyTextKeepsTheChildrenSizeOnly) {
  TRecording rec;
  TTextShape shape;
  AddChild(shape, 30, 10);
  AddChild(shape, 20, 15);
  // With empty text, only the stacked children count: width max(30,20) = 30 and height 10+15 = 25,
  // with no margins added.
  shape.CalcBounds(rec.Canvas);
  EXPECT_EQ(shape.Width(), 30);
  EXPECT_EQ(shape.Height(), 25);
}

TEST(TextShapeSize, TransparentShapeHasNoMargins) {
  TRecording rec;
  TTextShape shape;
  shape.SetTransparent(true);
  shape.SetText("Wide");
  // A transparent shape gets neither margins nor a frame allowance, so its size is just the text's
  // measured size.
  shape.CalcBounds(rec.Canvas);
  rec.Canvas.AssignFont(*shape.Font());
  EXPECT_EQ(shape.Width(), rec.Canvas.TextWidth("Wide"));
  EXPECT_EQ(shape.Height(), rec.Canvas.TextHeight("W"));
}

TEST(TextShapeSize, HtmlLinesCountWithTheirMeasuredHeight) {
  // A <BR> inside one line of HTML text makes that line two text lines high.
  TRecording rec;
  TTextShape shape;
  shape.SetTransparent(true);
  shape.SetTextFormat(ttfHtml);
  shape.SetText("<b>Bold</b><br>and plain\rLast");
  // Each CR-separated line is measured as HTML on its own; the shape's height is the sum of those
  // heights and its width the larger of the two.
  shape.CalcBounds(rec.Canvas);
  rec.Canvas.AssignFont(*shape.Font());
  const TSize first = rec.Canvas.HtmlTextSize("<b>Bold</b><br>and plain");
  const TSize last = rec.Canvas.HtmlTextSize("Last");
  EXPECT_GT(first.cy, rec.Canvas.TextHeight("W"));
  EXPECT_EQ(shape.Height(), first.cy + last.cy);
  EXPECT_EQ(shape.Width(), std::max(first.cx, last.cx));
}

TEST(TextShapeDraw, LinesStartAtTheMarginsAndStepByTheLineHeight) {
  struct Case {
    TAlignment Align;
    int ExpectedX;  // for the rectangle 20..220 and the margins below
  } cases[] = {{taLeftJustify, 20 + 6}, {taCenter, 120}, {taRightJustify, 220 - 8}};
  for (const Case& c : cases) {
    TRecording rec;
    TTextShape shape;
    Plain(shape);
    shape.Margins()->SetUnits(maPixels);
    shape.Margins()->SetLeft(6);
    shape.Margins()->SetRight(8);
    shape.Margins()->SetTop(4);
    shape.SetText("One\nTwo");
    shape.SetTextAlignment(c.Align);
    // Measuring first sets up the line heights. The log is then cleared so only entries from Draw
    // are compared.
    shape.CalcBounds(rec.Canvas);
    rec.Canvas.Log.clear();
    shape.Draw(rec.Canvas, TRect(20, 30, 220, 130));
    const int lineH = rec.Canvas.TextHeight("W");
    // The 1/2 is integer division, so the start is 30 + 4 + 0 + 1 = 35. Each following line starts
    // one line height lower. Centred text uses the midpoint of 20..220, which is 120.
    const int y0 = 30 + 4 + 1 / 2 + 1;  // top margin, half the 1-pixel frame + 1
    const QStringList text = rec.Canvas.Log.filter("TextOut(");
    EXPECT_EQ(text, (QStringList{QStringLiteral("TextOut(%1,%2,One)").arg(c.ExpectedX).arg(y0),
                                 QStringLiteral("TextOut(%1,%2,Two)").arg(c.ExpectedX).arg(y0 + lineH)}));
  }
}

TEST(TextShapeDraw, ClipsOnlyFixedSizeText) {
  // An auto-sized shape is drawn unclipped; a fixed-size one clips its text to the drawing
  // rectangle.
  for (bool autoSize : {true, false}) {
    TRecording rec;
    TTextShape shape;
    Plain(shape);
    shape.SetText("Clip me");
    shape.SetAutoSize(autoSize);
    shape.Draw(rec.Canvas, TRect(0, 0, 30, 20));
    EXPECT_EQ(rec.Canvas.Log.contains("ClipRectangle(0,0,30,20)"), !autoSize);
  }
}

TEST(TextShapeDraw, HtmlTextIsRenderedByTags) {
  const QImage img = test::RenderOffscreen({200, 60}, "TPloCanvas3D", [&](TCanvas3D& c) {
    TTextShape shape;
    // Shadow and frame are hidden, so no dark pixels come from decoration.
    shape.Shadow()->Hide();
    shape.Frame()->Hide();
    shape.SetTextFormat(ttfHtml);
    shape.SetText("<font color=\"#FF0000\">Red</font>");
    shape.Draw(c, TRect(0, 0, 200, 60));
  });
  // A pixel counts as red with red above 200 and green below 80, and as black with all three
  // channels below 60.
  int red = 0, black = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      red += qRed(p) > 200 && qGreen(p) < 80;
      black += qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
    }
  EXPECT_GT(red, 10);   // the tag coloured the text
  EXPECT_EQ(black, 0);  // and no tag was printed as text
}

// ---- storing ----

QString SaveText(TShapeHolder& h) {
  // The holder is written in binary form, then the stream is rewound and converted to the text
  // form that the tests search.
  TMemoryStream bin, text;
  WriteComponentToStream(&h, bin);
  bin.SetPosition(0);
  ObjectBinaryToText(bin, text);
  return QString::fromUtf8(text.Data());
}

std::unique_ptr<TShapeHolder> LoadText(const QString& text) {
  // The reverse of SaveText: text is converted to binary and read into a new holder with no owner.
  // Reading by class name relies on the registration done in ShapeStore's SetUp.
  TMemoryStream in, bin;
  const QByteArray bytes = text.toUtf8();
  in.WriteBuffer(bytes.constData(), bytes.size());
  in.SetPosition(0);
  ObjectTextToBinary(in, bin);
  bin.SetPosition(0);
  auto h = std::make_unique<TShapeHolder>(nullptr);
  ReadComponentFromStream(h.get(), bin);
  return h;
}

class ShapeStore : public ::testing::Test {
protected:
  void SetUp() override {
    // The function-local static makes initialisation and registration run once per process,
    // however many ShapeStore tests run.
    static const bool once = [] {
      PloEnsureInitialized();
      RegisterClass(TShapeHolder::StaticClass());
      return true;
    }();
    (void)once;
  }
};

TEST_F(ShapeStore, DefaultsAreNotWrittenAndChangesRoundTrip) {
  TShapeHolder plain(nullptr);
  plain.SetName("Holder");
  // A holder left at defaults must store none of the listed properties.
  const QString empty = SaveText(plain);
  for (const char* name : {"Shape.Angle", "Shape.RoundSize", "Shape.Children", "Shape.Corners", "Shape.Picture",
                           "Shape.ShapeCallout", "Shape.Transparent", "Shape.Visible", "Shape.Color", "Shape.Gradient",
                           "Text.Margins", "Text.TextAlignment", "Shape.Emboss"})
    EXPECT_FALSE(empty.contains(QLatin1String(name))) << name << "\n" << empty.toStdString();

  TShapeHolder h(nullptr);
  h.SetName("Holder");
  TPloShape* s = h.Shape();
  // Round size 8 also switches the style to round rectangle, so both RoundSize and ShapeStyle are
  // expected in the text.
  s->SetRoundSize(8);
  s->SetAngle(30);
  s->SetColor(clYellow);
  s->SetBevel(bvLowered);
  s->ShapeCallout()->SetSide(csLeft);
  AddChild(*s, 12, 13)->SetColor(clRed);
  s->Gradient()->SetVisible(true);
  TTextShape* t = h.Text();
  t->SetText("Hello");
  t->SetTextFormat(ttfHtml);
  t->Margins()->SetLeft(3);
  t->SetTextAlignment(taCenter);
  t->SetDefaultVisible(false);  // the owner's default: Visible False is not stored then
  const QString text = SaveText(h);
  EXPECT_TRUE(text.contains("Shape.RoundSize = 8")) << text.toStdString();
  EXPECT_TRUE(text.contains("Shape.ShapeStyle = fosRoundRectangle"));
  EXPECT_FALSE(text.contains("Shape.Gradient")) << "the gradient lives in Brush";
  EXPECT_FALSE(text.contains("Text.Visible"));

  // Loading back recreates the callout and the child, and restores each changed value on both
  // members.
  auto back = LoadText(text);
  TPloShape* s2 = back->Shape();
  EXPECT_EQ(s2->RoundSize(), 8);
  EXPECT_EQ(s2->ShapeStyle(), fosRoundRectangle);
  EXPECT_EQ(s2->Angle(), 30);
  EXPECT_EQ(s2->Color(), clYellow);
  EXPECT_EQ(s2->Bevel(), bvLowered);
  ASSERT_TRUE(s2->HasShapeCallout());
  EXPECT_EQ(s2->ShapeCallout()->Side(), csLeft);
  ASSERT_TRUE(s2->HasChildren());
  EXPECT_EQ(s2->Children()->Shape(0)->Color(), clRed);
  EXPECT_TRUE(s2->Gradient()->Visible());
  TTextShape* t2 = back->Text();
  EXPECT_EQ(t2->Text(), "Hello");
  EXPECT_EQ(t2->TextFormat(), ttfHtml);
  EXPECT_EQ(t2->Margins()->Left(), 3);
  EXPECT_EQ(t2->TextAlignment(), taCenter);
}

TEST_F(ShapeStore, OldShadowPropertiesAreRead) {
  // The old ShadowColor and ShadowSize names are still read. ShadowSize sets both the horizontal
  // and the vertical size, and a plain number is accepted as a colour.
  auto h = LoadText(
      "object Holder: TShapeHolder\n"
      "  Shape.ShadowColor = clRed\n"
      "  Shape.ShadowSize = 7\n"
      "  Text.ShadowColor = 65280\n"
      "end\n");
  EXPECT_EQ(h->Shape()->Shadow()->Color(), clRed);
  EXPECT_EQ(h->Shape()->Shadow()->HorizSize(), 7);
  EXPECT_EQ(h->Shape()->Shadow()->VertSize(), 7);
  EXPECT_EQ(h->Text()->Shadow()->Color(), clLime);
  // Never written back under the old names.
  EXPECT_FALSE(SaveText(*h).contains("ShadowSize"));
}

TEST_F(ShapeStore, AssignCopiesGeometryAndDecoration) {
  TTextShape a;
  a.SetShapeStyle(fosEllipse);
  a.SetTransparency(20);
  a.SetShapeBounds(TRect(1, 2, 3, 4));
  a.Corners()->LeftTop()->SetStyle(cosBevel);
  a.Emboss()->Show();
  a.SetText("x");
  a.Margins()->SetUnits(maPixels);
  AddChild(a, 5, 5);
  TTextShape b;
  // Assign copies style, transparency, bounds, corners, emboss, text, margin units and children. A
  // picture that was never set is not created on the target.
  b.Assign(a);
  EXPECT_EQ(b.ShapeStyle(), fosEllipse);
  EXPECT_EQ(b.Transparency(), 20);
  EXPECT_EQ(b.ShapeBounds(), TRect(1, 2, 3, 4));
  ASSERT_TRUE(b.HasCorners());
  EXPECT_EQ(b.Corners()->LeftTop()->Style(), cosBevel);
  EXPECT_TRUE(b.Emboss()->Visible());
  EXPECT_EQ(b.Text(), "x");
  EXPECT_EQ(b.Margins()->Units(), maPixels);
  EXPECT_EQ(b.Children()->Count(), 1);
  EXPECT_FALSE(b.HasPicture());
}

// ---- on a panel ----

TEST(ShapeOnPanel, DrawsOnThePanelCanvasAndMovesKeepingItsSize) {
  PloEnsureInitialized();
  TCustomPloPanelExtended panel(nullptr);
  TPloShape shape(&panel);
  shape.SetShapeBounds(TRect(10, 10, 60, 40));
  // MoveTo keeps the 50×30 size and places the top-left at the given point.
  shape.MoveTo(100, 50);
  EXPECT_EQ(shape.ShapeBounds(), TRect(100, 50, 150, 80));
  // Children share the parent's panel.
  EXPECT_EQ(shape.Children()->AddShape()->ParentChart(), &panel);

  TBitmap target(200, 120);
  TCanvas3D* canvas = panel.Canvas();
  ASSERT_NE(canvas, nullptr);
  TView3DOptions options;
  const TRect r(0, 0, 200, 120);
  // The same window and projection set-up as TRecording, here on the panel's own canvas.
  canvas->Projection(0, canvas->InitWindow(&target.Canvas(), &options, clWhite, false, r), r);
  shape.Shadow()->Hide();
  shape.SetColor(clBlue);
  // With no arguments, Draw uses the panel's canvas and the stored bounds. ShowImage then copies
  // the result into the bitmap.
  shape.Draw();
  canvas->ShowImage(&target.Canvas(), &target.Canvas(), r);
  // (120,65) lies inside 100..150 × 50..80 and shows the blue fill; (160,65) lies right of the box
  // and stays white.
  EXPECT_EQ(target.Image().pixel(120, 65) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(target.Image().pixel(160, 65) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace plo
