#pragma once
// Drawing tests without a display: a bare canvas rendered into an image, and a recording
// canvas that logs every primitive with its device coordinates.
#include "canvas/PloCanvas3D.h"

#include <QImage>
#include <QStringList>

#include <functional>

namespace plo::test {

// Draws with a canvas of the named class (the registry's fallback applies) into a white
// image of `size`: InitWindow, Projection over the whole image with `maxDepth`, the
// drawing, ShowImage. Above a `pixelRatio` of 1 the image holds that many device pixels
// per logical pixel of `size`.
QImage RenderOffscreen(TSize size, const QString& canvasClass, const std::function<void(TCanvas3D&)>& draw,
                       TView3DOptions* options = nullptr, bool is3D = false, int maxDepth = 0,
                       double pixelRatio = 1);

// The plain canvas, logging each 2D primitive (after projection) as "Name(a,b,...)".
class TRecordingCanvas : public TPloCanvas3D {
public:
  QStringList Log;
  // Set: the canvas answers as a vector export would, keeping element identities.
  bool KeepsIdentities = false;

  bool KeepsElementIdentities() const override { return KeepsIdentities; }

  void Rectangle(int x0, int y0, int x1, int y1) override;
  using TPloCanvas3D::Rectangle;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  using TPloCanvas3D::Ellipse;
  void FillRect(const TRect& r) override;
  void Polygon(std::span<const TPoint> points) override;
  void Polyline(std::span<const TPoint> points) override;
  using TPloCanvas3D::Polyline;
  void Line(int x0, int y0, int x1, int y1) override;
  using TPloCanvas3D::Line;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void LineToEach(std::span<const TPoint> points) override;
  using TPloCanvas3D::MoveTo;
  using TPloCanvas3D::LineTo;
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) override;
  using TPloCanvas3D::RoundRect;
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  using TPloCanvas3D::Pie;
  void TextOut(int x, int y, const QString& text) override;
  void GradientFill(const TRect& r, TColor startColor, TColor endColor, TGradientDirection direction, int balance = 50,
                    int radialX = 0, int radialY = 0) override;
  void ClipRectangle(const TRect& r) override;
  using TPloCanvas3D::ClipRectangle;
  void UnClipRectangle() override;
  // Paths log their calls ("PathMoveTo(x,y)", "PathArcTo(x,y,w,h,start,sweep)",
  // "PathLineTo(x,y)", "PathClose()", "PathDraw()") and draw through the plain canvas's path.
  std::unique_ptr<TPloBasePath> CreatePath() override;
};

}  // namespace plo::test
