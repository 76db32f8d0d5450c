/*
 * Drawing helpers for canvas tests. RenderOffscreen builds a canvas by class name, sets it up over
 * a bitmap, runs the caller's drawing and returns the resulting pixels. TRecordingCanvas appends
 * one text line to Log per drawing call and then forwards the call to TPloCanvas3D, so output
 * still renders. Paths it creates are wrapped to log into the same Log, so path steps and canvas
 * calls interleave in call order.
 */
#include "support/CanvasSupport.h"

#include "Initialize.h"
#include "canvas/CanvasRegistry.h"

#include <cmath>

namespace plo::test {

QImage RenderOffscreen(TSize size, const QString& canvasClass, const std::function<void(TCanvas3D&)>& draw,
                       TView3DOptions* options, bool is3D, int maxDepth, double pixelRatio) {
  PloEnsureInitialized();
  std::unique_ptr<TCanvas3D> canvas = CreateCanvasByName(canvasClass);
  // Only canvases derived from TPloCanvas3D take a pixel ratio; any other canvas draws at its own
  // resolution.
  if (auto* buffered = dynamic_cast<TPloCanvas3D*>(canvas.get())) buffered->SetPixelRatio(pixelRatio);
  // The bitmap is sized in device pixels, rounded up. 100x50 at ratio 1.5 gives 150x75, while rect
  // stays 100x50 in logical units because the image carries the ratio.
  TBitmap target(int(std::ceil(size.cx * pixelRatio)), int(std::ceil(size.cy * pixelRatio)));
  target.Image().setDevicePixelRatio(pixelRatio);
  TView3DOptions defaults;
  const TRect rect(0, 0, size.cx, size.cy);
  // A null options pointer falls back to a default TView3DOptions. The returned bounds serve as
  // both rectangles of the projection.
  const TRect bounds = canvas->InitWindow(&target.Canvas(), options ? options : &defaults, clWhite, is3D, rect);
  canvas->Projection(maxDepth, bounds, bounds);
  draw(*canvas);
  canvas->ShowImage(&target.Canvas(), &target.Canvas(), rect);
  // Converting to RGB32 gives the tests a single pixel format to compare, whatever the canvas
  // produced.
  return target.Image().convertToFormat(QImage::Format_RGB32);
}

namespace {

// Joins coordinates and points with the same comma: (1,2),(3,4) gives "1,2,3,4", and an empty span
// gives an empty string.
QString Points(std::span<const TPoint> pts) {
  QStringList parts;
  for (const TPoint& p : pts) parts << QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
  return parts.join(u',');
}

}  // namespace

// Each override logs first and then forwards to the base canvas, so the log follows call order and
// the drawing still happens.
void TRecordingCanvas::Rectangle(int x0, int y0, int x1, int y1) {
  Log << QStringLiteral("Rectangle(%1,%2,%3,%4)").arg(x0).arg(y0).arg(x1).arg(y1);
  TPloCanvas3D::Rectangle(x0, y0, x1, y1);
}
void TRecordingCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Log << QStringLiteral("Ellipse(%1,%2,%3,%4)").arg(x1).arg(y1).arg(x2).arg(y2);
  TPloCanvas3D::Ellipse(x1, y1, x2, y2);
}
void TRecordingCanvas::FillRect(const TRect& r) {
  Log << QStringLiteral("FillRect(%1,%2,%3,%4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
  TPloCanvas3D::FillRect(r);
}
void TRecordingCanvas::Polygon(std::span<const TPoint> points) {
  Log << QStringLiteral("Polygon(%1)").arg(Points(points));
  TPloCanvas3D::Polygon(points);
}
void TRecordingCanvas::Polyline(std::span<const TPoint> points) {
  Log << QStringLiteral("Polyline(%1)").arg(Points(points));
  TPloCanvas3D::Polyline(points);
}
void TRecordingCanvas::Line(int x0, int y0, int x1, int y1) {
  Log << QStringLiteral("Line(%1,%2,%3,%4)").arg(x0).arg(y0).arg(x1).arg(y1);
  TPloCanvas3D::Line(x0, y0, x1, y1);
}
void TRecordingCanvas::MoveTo(int x, int y) {
  Log << QStringLiteral("MoveTo(%1,%2)").arg(x).arg(y);
  TPloCanvas3D::MoveTo(x, y);
}
void TRecordingCanvas::LineTo(int x, int y) {
  Log << QStringLiteral("LineTo(%1,%2)").arg(x).arg(y);
  TPloCanvas3D::LineTo(x, y);
}
void TRecordingCanvas::LineToEach(std::span<const TPoint> points) {
  Log << QStringLiteral("LineToEach(%1)").arg(Points(points));
  TPloCanvas3D::LineToEach(points);
}
void TRecordingCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  Log << QStringLiteral("RoundRect(%1,%2,%3,%4,%5,%6)").arg(x1).arg(y1).arg(x2).arg(y2).arg(x3).arg(y3);
  TPloCanvas3D::RoundRect(x1, y1, x2, y2, x3, y3);
}
void TRecordingCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  Log << QStringLiteral("Pie(%1,%2,%3,%4,%5,%6,%7,%8)").arg(x1).arg(y1).arg(x2).arg(y2).arg(x3).arg(y3).arg(x4).arg(y4);
  TPloCanvas3D::Pie(x1, y1, x2, y2, x3, y3, x4, y4);
}
void TRecordingCanvas::TextOut(int x, int y, const QString& text) {
  Log << QStringLiteral("TextOut(%1,%2,%3)").arg(x).arg(y).arg(text);
  TPloCanvas3D::TextOut(x, y, text);
}
void TRecordingCanvas::GradientFill(const TRect& r, TColor startColor, TColor endColor, TGradientDirection direction,
                                    int balance, int radialX, int radialY) {
  // Only the rectangle and the direction name are logged. Colours, balance and radial centre are
  // passed on but never appear in Log.
  Log << QStringLiteral("GradientFill(%1,%2,%3,%4,%5)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom)
             .arg(EnumInfo(direction).Name(direction));
  TPloCanvas3D::GradientFill(r, startColor, endColor, direction, balance, radialX, radialY);
}
void TRecordingCanvas::ClipRectangle(const TRect& r) {
  Log << QStringLiteral("ClipRectangle(%1,%2,%3,%4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
  TPloCanvas3D::ClipRectangle(r);
}
void TRecordingCanvas::UnClipRectangle() {
  Log << QStringLiteral("UnClipRectangle()");
  TPloCanvas3D::UnClipRectangle();
}

namespace {

// Uses six significant digits in general format, so 0.1f logs as 0.1 instead of its longer float
// expansion.
QString Num(double v) { return QString::number(v, 'g', 6); }

// Logs each call into the canvas's log and forwards it to the plain canvas's path.
class TRecordingPath : public TPloBasePath {
public:
  // FLog refers to the creating canvas's Log, so the path must not outlive that canvas. inner is
  // the base canvas's own path, which does the drawing.
  TRecordingPath(QStringList& log, std::unique_ptr<TPloBasePath> inner) : FLog(log), FInner(std::move(inner)) {}
  void ArcTo(float x, float y, float width, float height, float startAngle, float sweepAngle) override {
    FLog << QStringLiteral("PathArcTo(%1,%2,%3,%4,%5,%6)")
                .arg(Num(x), Num(y), Num(width), Num(height), Num(startAngle), Num(sweepAngle));
    FInner->ArcTo(x, y, width, height, startAngle, sweepAngle);
  }
  void Close() override {
    FLog << QStringLiteral("PathClose()");
    FInner->Close();
  }
  void Curve(std::span<const TPoint> points, bool closed) override {
    FLog << QStringLiteral("PathCurve(%1,%2)").arg(Points(points)).arg(closed);
    FInner->Curve(points, closed);
  }
  void Draw(TCanvas3D& canvas) override {
    FLog << QStringLiteral("PathDraw()");
    FInner->Draw(canvas);
  }
  // Reads back the geometry without logging, since it draws nothing.
  void GetPoints(std::vector<uint8_t>& types, std::vector<TPointFloat>& points, TRectFloat& bounds) override {
    FInner->GetPoints(types, points, bounds);
  }
  void LineTo(float x, float y) override {
    FLog << QStringLiteral("PathLineTo(%1,%2)").arg(Num(x), Num(y));
    FInner->LineTo(x, y);
  }
  void MoveTo(float x, float y) override {
    FLog << QStringLiteral("PathMoveTo(%1,%2)").arg(Num(x), Num(y));
    FInner->MoveTo(x, y);
  }
  void TextOut(float x, float y, const QString& text) override {
    FLog << QStringLiteral("PathTextOut(%1,%2,%3)").arg(Num(x), Num(y), text);
    FInner->TextOut(x, y, text);
  }
  using TPloBasePath::LineTo;
  using TPloBasePath::MoveTo;

private:
  QStringList& FLog;
  std::unique_ptr<TPloBasePath> FInner;
};

}  // namespace

// Wraps the path the base canvas would make, so path steps land in Log between the canvas calls
// around them.
std::unique_ptr<TPloBasePath> TRecordingCanvas::CreatePath() {
  return std::make_unique<TRecordingPath>(Log, TPloCanvas3D::CreatePath());
}

}  // namespace plo::test
