// The anti-aliased canvas's per-shape fast path must draw exactly what the general path
// draws: a fill of the box and an anti-aliased stroke on the pixel centres inside it.
#include "canvas/GDIPlusCanvas.h"
#include "support/CanvasSupport.h"
#include "support/ImageCompare.h"

#include <gtest/gtest.h>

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

// The general path's pixels, painted with QPainter directly.
QImage Expected(const TRectCase& k, const std::vector<TRect>& rects) {
  QImage img(80, 60, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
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
  };
  // Overlapping boxes, so that what one leaves under the next matters too.
  const std::vector<TRect> rects = {TRect(5, 5, 40, 30), TRect(20, 15, 70, 50), TRect(60, 2, 64, 40)};
  for (const TRectCase& k : cases) {
    SCOPED_TRACE(k.Name);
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
    });
    EXPECT_TRUE(test::ImagesMatch(actual, Expected(k, rects), QStringLiteral("fastpath")));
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

}  // namespace
}  // namespace plo
