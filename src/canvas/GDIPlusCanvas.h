#pragma once
// The anti-aliased canvas: the plain canvas's projection, back buffer and 3D primitives,
// with 2D drawing done by QPainter with anti-aliasing, alpha (the colour's top byte and
// the blending transparency), dashed and capped pens, linear and path gradients, group
// transforms and a buffer scale. Raster-mode (XOR) drawing goes through the plain canvas.
#include "canvas/PloCanvas3D.h"

#include <QLineF>

namespace plo {

PLO_ENUM(TGDIPlusFontQuality, gpfBest, gpfDefault, gpfClearType, gpfNormal)

class TGDIPlusCanvas : public TPloCanvas3D {
public:
  TGDIPlusCanvas();
  ~TGDIPlusCanvas() override;

  QString Description() const override { return QStringLiteral("GDI+"); }
  bool IsAvailable() const override { return Available(); }
  // QPainter is always there; kept as a function for the registry's probe.
  static bool Available() { return true; }

  bool AntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool v) {
    FAntiAlias = v;
    FFastValid = false;
  }
  TGDIPlusFontQuality AntiAliasText() const { return FAntiAliasText; }
  void SetAntiAliasText(TGDIPlusFontQuality v) { FAntiAliasText = v; }
  // Back-buffer scale: 2 renders at twice the size and shows it down-sampled.
  double Scale() const { return FScale; }
  void SetScale(double v) { FScale = v; }
  // The current alpha (0..255) from the blending transparency.
  int Alpha() const { return FAlpha; }
  // The QColor of a canvas colour: alpha = max(0, current alpha − the colour's top byte).
  QColor ToQColor(TColor c) const;
  // Whether text of `points` is drawn anti-aliased (true) or grid-fitted (false).
  bool TextAntialiased(double points) const;

  TRect InitWindow(TCanvas* destCanvas, TView3DOptions* options, TColor backColor, bool is3D,
                   const TRect& userRect) override;
  void ShowImage(TCanvas* destCanvas, TCanvas* defaultCanvas, const TRect& userRect) override;
  bool SupportsXORMode() const override { return false; }

  TVisualBlock* BeginGroup(const QString& name, TVisualBlock* visual, TPloTransform* transform) override;
  void EndGroup() override;

  std::unique_ptr<TPloBlend> BeginBlending(const TRect& r, int transparency) override;
  void EndBlending(std::unique_ptr<TPloBlend> blend) override;

  void Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) override;
  using TPloCanvas3D::Arc;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  using TPloCanvas3D::Ellipse;
  void FillRect(const TRect& r) override;
  void GradientFill(const TRect& r, TColor startColor, TColor endColor, TGradientDirection direction, int balance = 50,
                    int radialX = 0, int radialY = 0) override;
  void Line(int x0, int y0, int x1, int y1) override;
  using TPloCanvas3D::Line;
  void LineTo(int x, int y) override;
  using TPloCanvas3D::LineTo;
  void LineToEach(std::span<const TPoint> points) override;
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  using TPloCanvas3D::Pie;
  void Polygon(std::span<const TPoint> points) override;
  void PolygonFloat(std::span<const TPointFloat> points) override;
  void Polyline(std::span<const TPoint> points) override;
  using TPloCanvas3D::Polyline;
  void PolylineFloat(std::span<const TPointFloat> points) override;
  void Rectangle(int x0, int y0, int x1, int y1) override;
  using TPloCanvas3D::Rectangle;
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) override;
  using TPloCanvas3D::RoundRect;
  void TextOut(int x, int y, const QString& text) override;
  using TPloCanvas3D::TextOut;
  void RotateLabel(int x, int y, const QString& text, double rotDegree, bool allowHTML = false) override;
  void SetPixel(int x, int y, TColor c) override;
  void ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool clockWise) override;
  // A TPloGDIPlusPath: recorded in floating point, filled and outlined by Path().
  std::unique_ptr<TPloBasePath> CreatePath() override;

  // Draws the whole of `source` stretched over `dest` (which already has its size and
  // format) with high-quality interpolation; for pictures exported at a scale.
  static void ResizeBitmap(const TBitmap& source, TBitmap& dest);

  // Fills `path` with the brush (colour, hatch, texture or gradient) and strokes it with
  // the pen.
  void Path(const QPainterPath& path);

  // A brush for a gradient over `bounds` (linear, or the path gradients of the radial and
  // from-centre directions); null style when the from-centre image is painted instead.
  QBrush GradientBrush(const TCustomPloGradient& g, const QRectF& bounds) const;
  // The from-centre gradient painted into an image of `bounds`: the colour at a point
  // depends on how far it lies from the (moved) centre towards the rectangle's edge, by
  // the larger of its horizontal and vertical fractions.
  static QImage FromCenterImage(const QRect& bounds, const QGradientStops& stops, int radialX, int radialY);

protected:
  // The soft white light over a 3D pie slice and the highlight of its edge (Solids3D.cpp).
  void PieSliceFinish(TEdgeStyle edgeStyle, int depth, bool donut, const TRect& outer, const TRect& inner,
                      int startDegree, int endDegree) override;

private:
  QPainter* BeginPaint();
  void EndPaint(QPainter* p);
  QPen MakePen() const;
  QBrush MakeBrush(const QRectF& bounds) const;
  bool RasterMode() const { return FPen->Mode() != pmCopy; }
  // The per-shape fast path for a plain colour brush (or none) and a pen without a
  // gradient: the painter's objects are selected once and kept while nothing else draws.
  bool FastShape() const;
  // A plain colour brush or none; a pen without a gradient.
  bool PlainBrush() const;
  bool PlainPen() const;
  QPainter* FastPainter();
  // Runs `draw(painter, pen)` with the pen selected and the line hints set, unless the pen
  // draws nothing: a pen without a gradient is the fast path's kept pen.
  template <class Paint>
  void Stroke(Paint&& draw);
  // Whether `pen` on the anti-aliased `p` strokes an axis-aligned line between pixel
  // centres over whole pixels: a plain colour one pixel wide, ends that reach the end
  // pixels' far edges (round or square; a flat end covers half of its pixel), no
  // transform, a raster device. Anti-aliasing then gives every pixel it touches full
  // coverage, which is what drawing without it gives.
  static bool CoversWholePixels(const QPainter& p, const QPen& pen);
  // Such a line of the fast path's pen, without the anti-aliased stroker: a solid one as a
  // filled span from end pixel to end pixel, a patterned one by the aliased stroker, whose
  // dashes are the anti-aliased ones'.
  void WholePixelLine(QPainter& p, const QPen& pen, int x0, int y0, int x1, int y1);
  // The outline of `r` (at least 3 × 3 pixels) that the fast path's solid such pen strokes
  // on the pixel centres inside it, on an anti-aliased painter: its edge pixels, each laid
  // once.
  void WholePixelFrame(QPainter& p, const QRect& r);
  void PenChanged() override { FFastValid = false; }
  void BrushChanged() override { FFastValid = false; }
  void FillAndStroke(const QPainterPath& fillPath, const QPainterPath& strokePath);
  // Runs `draw` (the plain canvas's text) anti-aliased by the text hint and with the
  // current alpha as the painter's opacity.
  template <class Paint>
  void DrawText(Paint&& draw);
  // A gradient's visible sub-gradient over a fill already made with the gradient.
  void FillSubGradient(QPainter* p, const QPainterPath& fillPath, TCustomPloGradient& g);
  double ShadowOpacity() const override { return FAlpha / 255.0; }
  QGradientStops Stops(const TCustomPloGradient& g) const;

  bool FAntiAlias = true;
  TGDIPlusFontQuality FAntiAliasText = gpfDefault;
  double FScale = 1;
  int FAlpha = 255;
  std::vector<int> FAlphaStack;
  std::vector<QLineF> FLines;  // LineToEach's lines, kept so repeated passes allocate nothing
  std::vector<QPointF> FPolyline;  // Polyline's points on the pixel centres, kept likewise
  struct TGroupEntry {
    bool HasTransform = false;
    QTransform Saved;
    bool Clipped = false;
  };
  std::vector<TGroupEntry> FGroups;
  // The fast path's objects, built for FFastAlpha.
  bool FFastValid = false;
  int FFastAlpha = -1;
  bool FFastMonochrome = false;
  QPen FFastPen;
  QBrush FFastFill;  // a brush, not a colour: Qt makes a brush of a fill colour at every fill
  // For lines and outlines over whole pixels: the pen's colour as a brush, and the corners'
  // path (kept, so that repeated outlines allocate nothing; their pen with flat ends is
  // kept among the pens).
  QBrush FFastPenFill;
  QPainterPath FCorners;
  // The fast path's pens and fills kept per set of attributes (a pen without a gradient).
  struct TFastPenKey {
    bool Visible;
    QColor Color;
    int Width;
    TPenStyle Style;
    bool SmallDots;
    TPenEndStyle EndStyle;
    TPenJoinStyle JoinStyle;
    bool operator==(const TFastPenKey&) const = default;
  };
  TKeptDeviceObjects<TFastPenKey, QPen> FFastPens;
  TFastPenKey FFastPenKey{};  // FFastPen's attributes
  TKeptDeviceObjects<QColor, QBrush> FFastFills;
  bool FFastHasFill = false;
};

// The path of the anti-aliased canvas: coordinates kept in floating point; Draw fills it
// with the canvas brush and outlines it with the pen.
class TPloGDIPlusPath : public TPloBasePath {
public:
  explicit TPloGDIPlusPath(TGDIPlusCanvas& canvas) : FCanvas(canvas) {}
  void ArcTo(float x, float y, float width, float height, float startAngle, float sweepAngle) override;
  void Close() override { FPath.closeSubpath(); }
  void Curve(std::span<const TPoint> points, bool closed) override;
  void Draw(TCanvas3D& canvas) override;
  // The recorded points with their kinds (0 start, 1 line, 3 curve control), and bounds.
  void GetPoints(std::vector<uint8_t>& types, std::vector<TPointFloat>& points, TRectFloat& bounds) override;
  void LineTo(float x, float y) override { FPath.lineTo(x, y); }
  void MoveTo(float x, float y) override { FPath.moveTo(x, y); }
  void TextOut(float x, float y, const QString& text) override;
  using TPloBasePath::LineTo;
  using TPloBasePath::MoveTo;
  const QPainterPath& Path() const { return FPath; }

private:
  TGDIPlusCanvas& FCanvas;
  QPainterPath FPath;
};

// The component that switches a panel to the anti-aliased canvas and sets its options.
class TPloGDIPlus : public TComponent {
  PLO_CLASS(TPloGDIPlus)
public:
  explicit TPloGDIPlus(TComponent* owner);
  bool Active() const { return FActive; }
  void SetActive(bool v) { FActive = v; }
  bool Antialias() const { return FAntialias; }
  void SetAntialias(bool v) { FAntialias = v; }
  TGDIPlusFontQuality AntiAliasText() const { return FAntiAliasText; }
  void SetAntiAliasText(TGDIPlusFontQuality v) { FAntiAliasText = v; }
  double Scale() const { return FScale; }
  void SetScale(double v) { FScale = v; }
  // Copies the options into a canvas.
  void ApplyTo(TGDIPlusCanvas& canvas) const;

private:
  bool FActive = false;
  bool FAntialias = true;
  TGDIPlusFontQuality FAntiAliasText = gpfDefault;
  double FScale = 1;
};

}  // namespace plo
