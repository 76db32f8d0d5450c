#pragma once
// The plain 3D canvas: the platform canvas (QPainter without anti-aliasing) drawing into an
// off-screen back buffer that is copied to the window in one transfer.
#include "canvas/Canvas3D.h"

namespace plo {

class TPloCanvas3D : public TCanvas3D {
public:
  TPloCanvas3D();
  ~TPloCanvas3D() override;

  QString Description() const override { return QStringLiteral("GDI"); }

  // ---- back buffer
  TBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(std::unique_ptr<TBitmap> bitmap);
  bool Dirty() const { return FDirty; }
  void SetDirty(bool v) { FDirty = v; }
  bool UseBuffer() const override { return FBufferedDisplay; }
  void SetUseBuffer(bool v) override;
  void SetKeepBitmap(bool v) { FKeepBitmap = v; }
  void SetMonochrome(bool v) override;
  // Device pixels per logical pixel of the back buffer, from the next InitWindow on: the
  // window's ratio for a picture shown in it, 1 for any other picture. Drawing stays in
  // logical pixels; the buffer holds ceil(size × ratio) device pixels.
  double PixelRatio() const { return FPixelRatio; }
  void SetPixelRatio(double ratio) { FPixelRatio = ratio > 0 ? ratio : 1; }
  double CharacterAngle = 0;  // extra rotation of each character, degrees
  // Invalidates the owner's window (the panel installs it).
  std::function<void()> OnInvalidate;

  TRect InitWindow(TCanvas* destCanvas, TView3DOptions* options, TColor backColor, bool is3D,
                   const TRect& userRect) override;
  void ShowImage(TCanvas* destCanvas, TCanvas* defaultCanvas, const TRect& userRect) override;
  bool ReDrawBitmap() override;
  bool RenderToBitmap(TBitmap& bitmap, const TRect& r) override;
  void Invalidate() override { FDirty = true; }

  void DisableRotation() override;
  void EnableRotation() override;

  // ---- 2D
  void Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) override;
  void Arc(int left, int top, int right, int bottom, double startAngle, double endAngle) override;
  void Donut(int xCenter, int yCenter, int xRadius, int yRadius, double startAngle, double endAngle,
             double holePercent) override;
  void Draw(int x, int y, const TGraphic& graphic) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  using TPloCanvas::Ellipse;
  void FillRect(const TRect& r) override;
  void Frame3D(TRect& r, TColor topColor, TColor bottomColor, int width) override;
  void LineTo(int x, int y) override;
  void LineToEach(std::span<const TPoint> points) override;
  void MoveTo(int x, int y) override;
  using TPloCanvas::LineTo;
  using TPloCanvas::MoveTo;
  void Pie(const TRect& r, double startAngle, double endAngle) override;
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void Rectangle(int x0, int y0, int x1, int y1) override;
  using TCanvas3D::Rectangle;
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) override;
  void RoundRect(const TRect& r, int x, int y, int z0, int z1) override;
  void StretchDraw(const TRect& r, const TGraphic& graphic) override;
  void TextOut(int x, int y, const QString& text) override;
  using TPloCanvas::TextOut;
  int TextHeight(const QString& text) const override;
  TPointFloat TextSize(const QString& text) const override;
  int TextWidth(const QString& text) const override;

  void ClipRectangle(const TRect& r) override;
  void ClipRectangle(const TRect& r, int roundX, int roundY) override;
  void ClipEllipse(const TRect& r, bool inverted) override;
  void ClipPolygon(std::span<const TPoint> points, bool inverted) override;
  void UnClipRectangle() override;
  int ClipDepth() const { return int(FClipStack.size()); }
  std::unique_ptr<TPloBasePath> CreatePath() override;
  void Curve(std::span<const TPoint> points, bool closed) override;
  void DoHorizLine(int x0, int x1, int y) override;
  void DoVertLine(int x, int y0, int y1) override;
  void DrawCheckBox(int x, int y, bool checked, TColor backColor, bool checkBox) override;
  void ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool clockWise) override;
  void GradientFill(const TRect& r, TColor startColor, TColor endColor, TGradientDirection direction, int balance = 50,
                    int radialX = 0, int radialY = 0) override;
  void Line(int x0, int y0, int x1, int y1) override;
  using TPloCanvas::Line;
  void Polyline(std::span<const TPoint> points) override;
  void Polyline(std::span<const TPoint> points, int z) override;
  void PolylineFloat(std::span<const TPointFloat> points) override;
  void Polygon(std::span<const TPoint> points) override;
  void PolygonFloat(std::span<const TPointFloat> points) override;
  void RotateLabel(int x, int y, const QString& text, double rotDegree, bool allowHTML = false) override;

  // ---- 3D
  void ClipCube(const TRect& r, int minZ, int maxZ) override;
  void EllipseWithZ(int x1, int y1, int x2, int y2, int z) override;
  using TCanvas3D::EllipseWithZ;
  void HorizLine3D(int left, int right, int y, int z) override;
  void VertLine3D(int x, int top, int bottom, int z) override;
  void ZLine3D(int x, int y, int z0, int z1) override;
  void LineWithZ(int x0, int y0, int x1, int y1, int z) override;
  using TCanvas3D::LineWithZ;
  void MoveTo3D(int x, int y, int z) override;
  void LineTo3D(int x, int y, int z) override;
  void MoveTo3D(double x, double y, double z) override;
  void LineTo3D(double x, double y, double z) override;
  using TCanvas3D::LineTo3D;
  using TCanvas3D::MoveTo3D;
  void Plane3D(TPoint a, TPoint b, int z0, int z1) override;
  void PlaneWithZ(TPoint p1, TPoint p2, TPoint p3, TPoint p4, int z) override;
  using TCanvas3D::PlaneWithZ;
  void PlaneFour3D(TFourPoints& points, int z0, int z1) override;
  void Polygon3D(std::span<const TPoint3D> points) override;
  void PolygonWithZ(std::span<const TPoint> points, int z) override;
  void RectangleWithZ(const TRect& r, int z) override;
  void RectangleY(int left, int top, int right, int z0, int z1) override;
  void RectangleZ(int left, int top, int bottom, int z0, int z1) override;
  void RotateLabel3D(int x, int y, int z, const QString& text, double rotDegree, bool allowHTML = false) override;
  void RoundRectWithZ(const TRect& r, int x, int y, int z) override;
  void StretchDraw(const TRect& r, const TGraphic& graphic, double pos, TCanvas3DPlane plane) override;
  void TextOut3D(int x, int y, int z, const QString& text, bool allowHTML = false) override;
  void Triangle3D(const TTrianglePoints3D& points, const TTriangleColors3D& colors) override;
  void TriangleWithZ(TPoint p1, TPoint p2, TPoint p3, int z) override;

  std::unique_ptr<TPloBlend> BeginBlending(const TRect& r, int transparency) override;
  void EndBlending(std::unique_ptr<TPloBlend> blend) override;
  bool PaintShadowShape(const QPainterPath& shape, const QPainterPath* hole, const TPloShadow& shadow) override;

  // Paints a gradient attribute over a rectangle of the device (the caller clips it to
  // the shape): bands, turned by its Angle, then its visible sub-gradient blended over.
  void PaintGradient(TCustomPloGradient& gradient, const TRect& bounds);

  // The device canvas drawn on (the back buffer's when buffered).
  TCanvas& Device() { return *FReferenceCanvas; }
  const TCanvas& Device() const { return *FReferenceCanvas; }

protected:
  // Copies the canvas attributes into the device when they differ (cheap when unchanged).
  virtual void SelectPen();
  virtual void SelectBrush();
  void SelectPenObjects();
  void SelectBrushObjects();
  void PenChanged() override { FPenSelected = false; }
  void BrushChanged() override { FBrushSelected = false; }
  // Whether the device still holds what was selected (`selected`) at the last selection.
  bool InSync(bool selected) const;
  void MarkSynced(bool& selected);
  virtual void SelectFont();
  // Sets `device` to the canvas font as drawing selects it: face, height, style, colour,
  // spacing, quality and the canvas's rotation.
  void CopyFontTo(TFont& device) const;
  // The size of `text` on the device in the canvas font, without selecting the font:
  // measuring leaves the device as it was.
  TSize MeasureText(const QString& text) const;
  // Whether the brush paints a gradient or an image instead of its colour.
  bool BrushHasGradient() const;
  bool BrushHasImage() const;
  bool BrushIsSpecial() const { return BrushHasImage() || BrushHasGradient(); }
  // How strongly a smooth shadow darkens (below 1 on canvases that draw with an alpha).
  virtual double ShadowOpacity() const { return 1.0; }
  // What a filled shape covers: its bounds in canvas pixels and its pixels on the device.
  struct TFillArea {
    TRect Bounds;
    TRegion Pixels;
  };
  TFillArea ShapeArea(const QPainterPath& shape) const;
  TFillArea PolygonArea(std::span<const TPoint> points) const;
  // Paints the brush's image or gradient over an area's bounds, clipped to its pixels; true
  // when one was painted (the caller then only outlines the shape).
  bool FillSpecial(const TFillArea& area);
  template <class MakeArea, class DeviceDraw>
  void DrawFilled(MakeArea&& makeArea, DeviceDraw&& draw);
  // Plain text at (x, y) in the current device font and colour.
  virtual void DrawPlainText(int x, int y, const QString& text, TColor color);
  // Text with the font's shadow, emboss, outline and fill.
  void TextOutEffects(int x, int y, const QString& text);
  // One shadow or emboss copy at (x, y) covering `rect`: blended and blurred as it says.
  void DrawTextCopy(const TPloShadow& copy, int x, int y, const QString& text, const TRect& rect);
  // The main text at (x, y) covering `rect`: plain, or filled by gradient or picture, and
  // outlined.
  void DrawTextFace(int x, int y, const QString& text, const TRect& rect);
  virtual void SetAntialias(bool /*on*/) {}
  // ArcTo's path from `from`: a line to the arc's start, then the arc; `end` is where the
  // arc ends.
  static QPainterPath ArcToPath(TPoint from, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                                bool clockWise, QPointF& end);
  // The angle of the ray from `centre` through (x, y) in degrees, counter-clockwise from
  // three o'clock with y pointing down on the device (the arc and pie end points).
  static double RayDegrees(const QPointF& centre, int x, int y);
  void PushClip(const TRegion& region, TRegionMode mode);

  std::unique_ptr<TBitmap> FBitmap;
  bool FBufferedDisplay = true;
  bool FDirty = true;
  bool FPaintUnfinished = false;  // InitWindow began a picture in the back buffer, ShowImage not yet shown it
  bool FKeepBitmap = false;
  double FPixelRatio = 1;
  bool FWas3D = false;
  int FRotationAngle = 0;  // tenths of a degree while a rotated label is drawn
  std::vector<std::optional<TRegion>> FClipStack;
  // The region of the last rectangle clipped to, kept for the next clip to the same one.
  TRect FLastClipRect;
  std::optional<TRegion> FLastClipRegion;
  bool FPenSelected = false;
  bool FBrushSelected = false;
  TCanvas* FSyncDevice = nullptr;
  uint32_t FSyncVersion = 0;
};

// Monochrome grey of a colour: (R + G + B) div 3 on every channel.
TColor GreyOf(TColor c);

}  // namespace plo
