// The anti-aliased canvas's per-shape fast path must draw exactly what the general path
// draws: a fill of the box and an anti-aliased stroke on the pixel centres inside it.
#include "canvas/GDIPlusCanvas.h"
#include "support/CanvasSupport.h"
#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace plo {
namespace {

struct TRectCase {
  const char* Name;
  TColor Fill;       // clNone: a clear brush
  TColor PenColor;
  int PenWidth;      // 0: no pen
  TPenStyle Style;
  int Transparency;  // drawn inside a blend of this much
};

// The general path's pixels, painted with QPainter directly (on an image of `ratio`
// device pixels per logical pixel).
QImage Expected(const TRectCase& k, const std::vector<TRect>& rects, double ratio) {
  QImage img(int(std::ceil(80 * ratio)), int(std::ceil(60 * ratio)), QImage::Format_RGB32);
  img.setDevicePixelRatio(ratio);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The device's own background: a patterned pen fills its gaps with white.
  p.setBackgroundMode(Qt::OpaqueMode);
  p.setBackground(Qt::white);
  const int alpha = int(Round((100 - k.Transparency) * 2.55));
  auto colour = [&](TColor c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), std::max(0, alpha - ColorAlpha(c)));
  };
  for (const TRect& t : rects) {
    const QRectF r(t.Left, t.Top, t.Width(), t.Height());
    if (k.Fill != clNone) {
      QPainterPath fill;
      fill.addRect(r);
      p.fillPath(fill, colour(k.Fill));
    }
    if (k.PenWidth > 0) {
      QPen pen(colour(k.PenColor));
      pen.setWidthF(k.PenWidth);
      pen.setStyle(k.Style == psDash ? Qt::DashLine : Qt::SolidLine);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      QPainterPath stroke;
      stroke.addRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
      p.strokePath(stroke, pen);
    }
  }
  return img;
}

TEST(CanvasFastPath, RectanglesMatchTheGeneralPathPixelForPixel) {
  const TRectCase cases[] = {
      {"opaque pen and fill", clRed, clBlack, 1, psSolid, 0},
      {"fill only", clBlue, clBlack, 0, psSolid, 0},
      {"pen only", clNone, clGreen, 1, psSolid, 0},
      {"translucent fill", ColorFrom(clRed, 100), clBlack, 1, psSolid, 0},
      {"inside a blend", clRed, clBlack, 1, psSolid, 50},
      {"translucent pen", clNone, ColorFrom(clBlue, 120), 1, psSolid, 0},
      {"translucent pen and fill", ColorFrom(clRed, 100), ColorFrom(clBlue, 120), 1, psSolid, 0},
      {"dashed pen", clYellow, clBlack, 1, psDash, 0},
      {"wide pen", clRed, clBlack, 2, psSolid, 0},
  };
  // Overlapping boxes, so that what one leaves under the next matters too, and boxes too
  // small to have an inside.
  const std::vector<TRect> rects = {TRect(5, 5, 40, 30), TRect(20, 15, 70, 50), TRect(60, 2, 64, 40),
                                    TRect(2, 52, 4, 54), TRect(8, 52, 11, 55), TRect(14, 50, 15, 58),
                                    TRect(18, 56, 30, 57), TRect(34, 52, 34, 58)};
  // The fast path's whole device pixels are whole logical ones at ratio 1 only: at a
  // fractional ratio a one-pixel pen and a box edge fall between device pixels, where a
  // whole-pixel shortcut would be off by a pixel's full colour. Scaled, the two paths
  // cover the same areas in differently ordered steps: one level of rounding apart.
  for (const double ratio : {1.0, 1.25, 1.5, 2.0})
  for (const TRectCase& k : cases) {
    SCOPED_TRACE(k.Name);
    SCOPED_TRACE(ratio);
    const QImage actual = test::RenderOffscreen({80, 60}, QStringLiteral("TGDIPlusCanvas"), [&](TCanvas3D& c) {
      std::unique_ptr<TPloBlend> blend;
      if (k.Transparency) blend = c.BeginBlending(TRect(0, 0, 80, 60), k.Transparency);
      c.Pen()->SetVisible(k.PenWidth > 0);
      c.Pen()->SetColor(k.PenColor);
      c.Pen()->SetWidth(std::max(1, k.PenWidth));
      c.Pen()->SetStyle(k.Style);
      if (k.Fill == clNone) {
        c.Brush()->SetStyle(bsClear);
      } else {
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(k.Fill);
      }
      for (const TRect& r : rects) c.Rectangle(r);
      if (k.Transparency) c.EndBlending(std::move(blend));
    }, nullptr, false, 0, ratio);
    const test::TImageTolerance rounding{ratio == 1 ? 0 : 1, 0, 1};
    EXPECT_TRUE(test::ImagesMatch(actual, Expected(k, rects, ratio), QStringLiteral("fastpath"), rounding));
  }
}

TEST(CanvasFastPath, DeviceDrawingInBetweenDoesNotInheritTheFastPathState) {
  // A plain-device call after a fast rectangle must use the device's own pen and brush.
  const QImage img = test::RenderOffscreen({60, 40}, QStringLiteral("TGDIPlusCanvas"), [](TCanvas3D& c) {
    c.Pen()->SetColor(clRed);
    c.Brush()->SetColor(clRed);
    c.Rectangle(0, 0, 10, 10);
    auto& canvas = static_cast<TPloCanvas3D&>(c);
    canvas.Device().Pen()->SetColor(clBlue);
    canvas.Device().Pen()->SetStyle(psSolid);
    canvas.Device().MoveTo(20, 20);
    canvas.Device().LineTo(50, 20);
    c.Rectangle(0, 30, 10, 40);  // and back on the fast path with the canvas's own objects
  });
  EXPECT_EQ(img.pixel(30, 20) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img.pixel(5, 35) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(img.pixel(0, 30) & 0xFFFFFF, 0xFF0000u);
}

// The fast path keeps the pens and fills it built, by their attributes. Whatever changed
// and however often, a line, a polyline and a fill drawn with kept objects must look as
// those of a canvas that builds its first pen and fill for the same attributes. More pen
// sets than are kept, and an early set again at the end, so entries are replaced and found.
TEST(CanvasFastPath, KeptPensAndFillsDrawLikeNewOnesAfterEveryChange) {
  struct TStep {
    const char* Name;
    TColor Color;
    int Width;
    TPenStyle Style;
    TPenEndStyle End;
    bool Visible;
    int Transparency;  // drawn inside a blend of this much
    TColor Fill;
  };
  const TStep steps[] = {
      {"black hairline", clBlack, 1, psSolid, esRound, true, 0, clRed},
      {"the colour changed", clRed, 1, psSolid, esRound, true, 0, clRed},
      {"the width changed", clRed, 3, psSolid, esRound, true, 0, clBlue},
      {"the style changed", clRed, 3, psDash, esRound, true, 0, clBlue},
      {"the end changed", clRed, 3, psDash, esFlat, true, 0, clGreen},
      {"hidden", clRed, 3, psDash, esFlat, false, 0, clGreen},
      {"visible again, square ends", clBlue, 2, psSolid, esSquare, true, 0, clYellow},
      {"a translucent colour", ColorFrom(clBlue, 100), 2, psSolid, esSquare, true, 0, ColorFrom(clRed, 60)},
      {"the same inside a blend", ColorFrom(clBlue, 100), 2, psSolid, esSquare, true, 50, ColorFrom(clRed, 60)},
      {"dotted", clGreen, 1, psDot, esRound, true, 0, clBlack},
      {"wide and round", clMaroon, 4, psSolid, esRound, true, 0, clWhite},
      {"the first set again", clBlack, 1, psSolid, esRound, true, 0, clRed},
  };
  constexpr int Band = 16, Width = 100;
  const int count = int(std::size(steps));
  auto apply = [](TCanvas3D& c, const TStep& k) {
    c.Pen()->SetColor(k.Color);
    c.Pen()->SetWidth(k.Width);
    c.Pen()->SetStyle(k.Style);
    c.Pen()->SetEndStyle(k.End);
    c.Pen()->SetVisible(k.Visible);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(k.Fill);
  };
  auto draw = [](TCanvas3D& c, const TStep& k, int top) {
    std::unique_ptr<TPloBlend> blend;
    if (k.Transparency) blend = c.BeginBlending(TRect(0, top, Width, top + Band), k.Transparency);
    c.FillRect(TRect(2, top + 2, 12, top + 12));
    c.Line(16, top + 3, 50, top + 12);
    const TPoint run[] = {{56, top + 12}, {66, top + 3}, {76, top + 12}, {96, top + 4}};
    c.Polyline(run);
    if (k.Transparency) c.EndBlending(std::move(blend));
  };
  const TSize size{Width, Band * count};
  const QImage kept = test::RenderOffscreen(size, QStringLiteral("TGDIPlusCanvas"), [&](TCanvas3D& c) {
    for (int i = 0; i < count; ++i) {
      apply(c, steps[i]);
      draw(c, steps[i], i * Band);
    }
  });
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(steps[i].Name);
    const QImage fresh = test::RenderOffscreen(size, QStringLiteral("TGDIPlusCanvas"), [&](TCanvas3D& c) {
      apply(c, steps[i]);
      draw(c, steps[i], i * Band);
    });
    const QRect band(0, i * Band, Width, Band);
    EXPECT_TRUE(kept.copy(band) == fresh.copy(band));
  }
}


// Axis-aligned lines one pixel wide cover whole pixels and skip the anti-aliased stroker;
// every other line keeps it. Either way the pixels must be those of Qt's anti-aliased
// stroke of the same pen between the same pixel centres, over a coloured background (so a
// blend that differs by one shows) and with every pen that can reach the canvas.
TEST(CanvasFastPath, AxisAlignedLinesMatchTheAntiAliasedStrokePixelForPixel) {
  struct TPenCase {
    const char* Name;
    TColor Color;
    int Width;
    TPenStyle Style;
    TPenEndStyle End;
    bool SmallDots;
    int Transparency;  // drawn inside a blend of this much
  };
  const TPenCase pens[] = {
      {"solid", clSilver, 1, psSolid, esRound, false, 0},
      {"solid, square ends", clBlack, 1, psSolid, esSquare, false, 0},
      {"solid, flat ends", clBlack, 1, psSolid, esFlat, false, 0},
      {"solid, translucent", ColorFrom(clBlue, 100), 1, psSolid, esRound, false, 0},
      {"solid, in a blend", clRed, 1, psSolid, esRound, false, 40},
      {"dotted", clGreen, 1, psDot, esRound, false, 0},
      {"dotted, translucent", ColorFrom(clBlack, 150), 1, psDot, esRound, false, 0},
      {"dashed", clNavy, 1, psDash, esRound, false, 0},
      {"dashed, square ends", clNavy, 1, psDash, esSquare, false, 0},
      {"dashed, flat ends", clNavy, 1, psDash, esFlat, false, 0},
      {"dash dot", clMaroon, 1, psDashDot, esRound, false, 0},
      {"dash dot dot, in a blend", clMaroon, 1, psDashDotDot, esRound, false, 25},
      {"small dots", clBlack, 1, psSolid, esRound, true, 0},
      {"two pixels", clBlack, 2, psSolid, esRound, false, 0},
      {"three pixels, dashed", clPurple, 3, psDash, esSquare, false, 0},
  };
  struct TPlacement {
    const char* Name;
    float Shift;  // a group translation: half a pixel puts the line between pixel centres
  };
  const TPlacement placements[] = {{"on pixel centres", 0}, {"half a pixel off", 0.5f}, {"a whole pixel off", 1}};
  // Both directions of both orientations, from a single pixel to across the picture, and
  // a diagonal (never on the fast path) among them.
  std::vector<TRect> lines;
  int y = 2;
  for (int length : {1, 2, 3, 5, 8, 13, 40, 101}) {
    lines.emplace_back(3, y, 3 + length, y);
    lines.emplace_back(140, y + 1, 140 - length, y + 1);
    y += 3;
  }
  for (int length : {1, 4, 9, 17, 33}) {
    lines.emplace_back(150 + length, 2, 150 + length, 2 + length);
    lines.emplace_back(152 + length, 60, 152 + length, 60 - length);
  }
  lines.emplace_back(5, 40, 0, 40);  // reaches the picture's edge
  lines.emplace_back(10, 50, 60, 58);
  const QSize size(200, 64);
  const QImage background = [&] {
    QImage img(size, QImage::Format_RGB32);
    for (int py = 0; py < size.height(); ++py)
      for (int px = 0; px < size.width(); ++px) img.setPixel(px, py, qRgb(px * 7 % 256, py * 13 % 256, 100));
    return img;
  }();
  for (const TPenCase& k : pens) {
    for (const TPlacement& at : placements) {
      SCOPED_TRACE(std::string(k.Name) + ", " + at.Name);
      const QImage actual = test::RenderOffscreen({size.width(), size.height()}, QStringLiteral("TGDIPlusCanvas"),
                                                  [&](TCanvas3D& c) {
        static_cast<TPloCanvas3D&>(c).Device().DrawImage(TRect(0, 0, size.width(), size.height()), background);
        TPloTransform shift;
        shift.Enabled = at.Shift != 0;
        shift.Translate = {at.Shift, at.Shift, 0};
        shift.Scale = {1, 1, 1};
        c.BeginGroup(QString(), nullptr, &shift);
        std::unique_ptr<TPloBlend> blend;
        if (k.Transparency) blend = c.BeginBlending(TRect(0, 0, size.width(), size.height()), k.Transparency);
        c.Pen()->SetColor(k.Color);
        c.Pen()->SetWidth(k.Width);
        c.Pen()->SetStyle(k.Style);
        c.Pen()->SetEndStyle(k.End);
        c.Pen()->SetSmallDots(k.SmallDots);
        for (const TRect& l : lines) c.Line(l.Left, l.Top, l.Right, l.Bottom);
        if (k.Transparency) c.EndBlending(std::move(blend));
        c.EndGroup();
      });
      QImage expected = background;
      {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The device's own background: a patterned pen fills its gaps with white.
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(Qt::white);
        p.translate(at.Shift, at.Shift);
        const int alpha = int(Round((100 - k.Transparency) * 2.55));
        QPen pen(QColor(GetRValue(k.Color), GetGValue(k.Color), GetBValue(k.Color),
                        std::max(0, alpha - ColorAlpha(k.Color))));
        pen.setWidthF(k.Width);
        const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
        pen.setStyle(k.SmallDots ? Qt::DotLine : styles[k.Style]);
        pen.setCapStyle(k.End == esRound ? Qt::RoundCap : k.End == esSquare ? Qt::SquareCap : Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        for (const TRect& l : lines) p.drawLine(QPointF(l.Left + 0.5, l.Top + 0.5), QPointF(l.Right + 0.5, l.Bottom + 0.5));
      }
      EXPECT_TRUE(test::ImagesMatch(actual, expected, QStringLiteral("axislines")));
    }
  }
}

}  // namespace
}  // namespace plo
