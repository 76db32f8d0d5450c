#pragma once
// The abstract canvas every chart draws through: TPloCanvas (2D primitives, attributes,
// text, clipping, transparency) and TCanvas3D (projection and 3D primitives), plus the
// transform of a drawing group and the blend record of a transparent region.
#include "canvas/AttributeDrawing.h"
#include "canvas/Polygons.h"
#include "canvas/Projection3D.h"
#include "canvas/View3DOptions.h"
#include "canvas/Attributes.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace plo {

PLO_ENUM(TCanvasBackMode, cbmNone, cbmTransparent, cbmOpaque)
PLO_ENUM(TCanvasStretchQuality, sqHigh, sqLow)
PLO_ENUM(TCanvas3DPlane, cpX, cpY, cpZ)
// The finish of a 3D pie slice's edge on the anti-aliased canvas.
PLO_ENUM(TEdgeStyle, edNone, edFlat, edCurved)

struct TPointFloat {
  double X = 0;
  double Y = 0;
  constexpr bool operator==(const TPointFloat&) const = default;
};

struct TPoint3D {
  int X = 0, Y = 0, Z = 0;
  constexpr bool operator==(const TPoint3D&) const = default;
};

struct TPoint3DFloat {
  double X = 0, Y = 0, Z = 0;
  constexpr bool operator==(const TPoint3DFloat&) const = default;
};

struct TRectFloat {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

using TFourPoints = std::array<TPoint, 4>;
using TTrianglePoints3D = std::array<TPoint3DFloat, 3>;
using TTriangleColors3D = std::array<TColor, 3>;

// The transform of a drawing group (an element's own rotation, scaling and offset). Starts
// disabled with every field zero; the owner fills it in. Only X and Y are used.
class TPloTransform {
public:
  bool Enabled = false;
  TPoint3DFloat Origin;     // centre of rotation and scaling
  TPoint3DFloat Translate;  // pixels
  float Rotate = 0;         // degrees
  TPoint3DFloat Scale;      // factors
  bool Clip = false;
  TRect Bounds;             // clip rectangle when Clip
};

class TCanvas3D;
class TVisualBlock;

// A path recorded on a canvas and then drawn (filled with the brush, outlined with the pen).
class TPloBasePath {
public:
  virtual ~TPloBasePath() = default;
  virtual void ArcTo(float x, float y, float width, float height, float startAngle, float sweepAngle) = 0;
  virtual void Close() = 0;
  virtual void Curve(std::span<const TPoint> points, bool closed) = 0;
  virtual void Draw(TCanvas3D& canvas) = 0;
  virtual void GetPoints(std::vector<uint8_t>& types, std::vector<TPointFloat>& points, TRectFloat& bounds) = 0;
  virtual void LineTo(float x, float y) = 0;
  virtual void MoveTo(float x, float y) = 0;
  virtual void TextOut(float x, float y, const QString& text) = 0;
  void LineTo(TPoint p) { LineTo(float(p.X), float(p.Y)); }
  void MoveTo(TPoint p) { MoveTo(float(p.X), float(p.Y)); }
};

// ---- TPloCanvas --------------------------------------------------------------------------

class TPloCanvas {
public:
  TPloCanvas();
  virtual ~TPloCanvas();
  TPloCanvas(const TPloCanvas&) = delete;
  TPloCanvas& operator=(const TPloCanvas&) = delete;

  // ---- attributes
  TPloBrush* Brush() const { return FBrush.get(); }
  TPloFont* Font() const { return FFont.get(); }
  TPloPen* Pen() const { return FPen.get(); }
  TPloGradient* Gradient() const { return FBrush->Gradient(); }
  TCanvas* ReferenceCanvas() const { return FReferenceCanvas; }
  void SetReferenceCanvas(TCanvas* canvas) { DoSetReferenceCanvas(canvas); }
  TRect Bounds() const { return FBounds; }
  void SetBounds(const TRect& r) { FBounds = r; }
  double FontZoom() const { return FFontZoom; }
  void SetFontZoom(double v) { FFontZoom = v; }
  bool Metafiling() const { return FMetafiling; }
  void SetMetafiling(bool v) { FMetafiling = v; }
  TCanvasStretchQuality StretchDrawQuality() const { return FStretchQuality; }
  void SetStretchDrawQuality(TCanvasStretchQuality q) { FStretchQuality = q; }
  bool SupportsAlpha() const { return FSupportsAlpha; }
  bool SupportsConcave() const { return true; }
  int FontHeight() const;

  virtual TColor BackColor() const { return FBackColor; }
  virtual void SetBackColor(TColor c) { FBackColor = c; }
  virtual TCanvasBackMode BackMode() const { return FBackMode; }
  virtual void SetBackMode(TCanvasBackMode m) { FBackMode = m; }
  virtual bool Monochrome() const { return FMonochrome; }
  virtual void SetMonochrome(bool v) { FMonochrome = v; }
  virtual bool SupportsFullRotation() const { return false; }
  virtual bool SupportsXORMode() const { return true; }
  virtual int TextAlign() const { return FTextAlign; }
  virtual void SetTextAlign(int flags) { FTextAlign = flags; }
  virtual bool UseBuffer() const = 0;
  virtual void SetUseBuffer(bool v) = 0;
  virtual bool IsNoBMPGrid() const { return false; }
  virtual TColor Pixel(int x, int y);
  virtual void SetPixel(int x, int y, TColor c);

  // ---- transparency: percentages compound (50 inside 50 is 75). A canvas with saved
  // pixels returns a blend; an alpha canvas returns none and draws with an alpha instead.
  int CurrentTransparency() const { return FTransparencies.Current(); }
  virtual std::unique_ptr<TPloBlend> BeginBlending(const TRect& r, int transparency);
  virtual void EndBlending(std::unique_ptr<TPloBlend> blend);

  // The shape-shadow painter of smooth shadows: darkens the back buffer under `shape`
  // (canvas coordinates) blurred, with `hole` left out; false when this canvas has no
  // back buffer to work in (the shadow is then drawn flat).
  virtual bool PaintShadowShape(const QPainterPath& shape, const QPainterPath* hole, const TPloShadow& shadow) {
    (void)shape;
    (void)hole;
    (void)shadow;
    return false;
  }

  // ---- selection of attributes
  virtual void AssignBrush(const TPloBrush& brush, TColor color, TColor backColor);
  void AssignBrushColor(const TPloBrush& brush, TColor color, TColor backColor) { AssignBrush(brush, color, backColor); }
  virtual void AssignVisiblePenColor(const TPloPen& pen, TColor color);
  void AssignVisiblePen(const TPloPen& pen) { AssignVisiblePenColor(pen, pen.Color()); }
  void AssignFont(const TPloFont& font);
  void ResetState();

  // ---- 2D primitives (device rules: right and bottom edges out, LineTo leaves its end)
  virtual void Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) = 0;
  virtual void Arc(int left, int top, int right, int bottom, double startAngle, double endAngle) = 0;
  virtual void Donut(int xCenter, int yCenter, int xRadius, int yRadius, double startAngle, double endAngle,
                     double holePercent) = 0;
  virtual void Draw(int x, int y, const TGraphic& graphic) = 0;
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  virtual void FillRect(const TRect& r) = 0;
  virtual void Frame3D(TRect& r, TColor topColor, TColor bottomColor, int width) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void LineTo(TPointFloat p) { LineTo(int(Round(p.X)), int(Round(p.Y))); }
  void LineTo(TPoint p) { LineTo(p.X, p.Y); }
  virtual void MoveTo(int x, int y) = 0;
  virtual void MoveTo(TPointFloat p) { MoveTo(int(Round(p.X)), int(Round(p.Y))); }
  void MoveTo(TPoint p) { MoveTo(p.X, p.Y); }
  virtual void Pie(const TRect& r, double startAngle, double endAngle) = 0;
  virtual void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
  virtual void Rectangle(int x0, int y0, int x1, int y1) = 0;
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  virtual void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) = 0;
  virtual void StretchDraw(const TRect& r, const TGraphic& graphic) = 0;
  virtual void TextOut(int x, int y, const QString& text) = 0;
  // With allowHtml the text is drawn by the HTML renderer (canvas/PloHtml.h).
  void TextOut(int x, int y, const QString& text, bool allowHtml);
  TSize HtmlTextSize(const QString& text);
  // Measuring in the current font changes nothing on the canvas.
  virtual int TextHeight(const QString& text) const = 0;
  virtual TPointFloat TextSize(const QString& text) const = 0;
  virtual int TextWidth(const QString& text) const = 0;

  virtual void ClipRectangle(const TRect& r) = 0;
  virtual void ClipRectangle(const TRect& r, int roundX, int roundY) = 0;
  virtual void ClipEllipse(const TRect& r, bool inverted) = 0;
  virtual void ClipPolygon(std::span<const TPoint> points, bool inverted) = 0;
  virtual void UnClipRectangle() = 0;
  virtual std::unique_ptr<TPloBasePath> CreatePath() = 0;
  virtual void Curve(std::span<const TPoint> points, bool closed) = 0;
  virtual void DoHorizLine(int x0, int x1, int y) = 0;
  virtual void DoVertLine(int x, int y0, int y1) = 0;
  virtual void DrawCheckBox(int x, int y, bool checked, TColor backColor, bool checkBox) = 0;
  // A line from the current position to where the arc of the ellipse in (x1, y1)-(x2, y2)
  // starts (the ray towards (x3, y3)), then the arc to the ray towards (x4, y4),
  // counter-clockwise or clockwise; the current position ends at the arc's end.
  virtual void ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, bool clockWise) = 0;

  virtual void EraseBackground(const TRect& r) { FillRect(r); }
  virtual void GradientFill(const TRect& r, TColor startColor, TColor endColor, TGradientDirection direction,
                            int balance = 50, int radialX = 0, int radialY = 0) = 0;
  virtual void Invalidate() = 0;
  virtual void Line(int x0, int y0, int x1, int y1) = 0;
  void Line(TPoint from, TPoint to) { Line(from.X, from.Y, to.X, to.Y); }
  virtual void Polyline(std::span<const TPoint> points) = 0;
  // A LineTo to each point in turn (the picture of the separate lines), in one call.
  virtual void LineToEach(std::span<const TPoint> points) {
    for (const TPoint& p : points) LineTo(p.X, p.Y);
  }
  virtual void PolylineFloat(std::span<const TPointFloat> points) = 0;
  virtual void Polygon(std::span<const TPoint> points) = 0;
  virtual void PolygonConcave(std::span<const TPoint> points) { Polygon(points); }
  virtual void PolygonFloat(std::span<const TPointFloat> points) = 0;
  virtual void RotateLabel(int x, int y, const QString& text, double rotDegree, bool allowHTML = false) = 0;

  // ---- non-virtual helpers
  void DoRectangle(const TRect& r) { Rectangle(r); }
  static bool IsConvexPolygon(std::span<const TPoint> points) { return IsConvexPolygonOf(points.data(), int(points.size())); }
  static bool IsConvexPolygon(std::span<const TPointFloat> points) { return IsConvexPolygonOf(points.data(), int(points.size())); }
  static bool ConvexHull(std::vector<TPoint>& points) { return ConvexHullOf(points); }
  // An arrow from `fromPoint` to its tip `toPoint` (solids, Solids3D.cpp): filled, the
  // polygon of GetArrowPoints; otherwise the shaft line and the two barbs of the head.
  void Arrow(bool filled, double arrowPercent, TPoint fromPoint, TPoint toPoint, int arrowWidth, int arrowHeight);
  // The arrow's seven outline points: tail +w, tail -w, head base -w, head base -W/2, tip,
  // head base +W/2, head base +w (W = arrowWidth, w = W * arrowPercent / 200, the head
  // base min(arrowHeight, length) before the tip). False when the points coincide.
  static bool GetArrowPoints(TPoint fromPoint, TPoint toPoint, int arrowWidth, int arrowHeight, double arrowPercent,
                             std::array<TPoint, 7>& points);

  // The colour a device gets for `c`: system colours resolved, grey in monochrome.
  TColor DeviceColor(TColor c) const;

protected:
  virtual void DoSetReferenceCanvas(TCanvas* canvas) { FReferenceCanvas = canvas; }
  // Called after every change of the canvas's own Pen, Brush or Font.
  virtual void PenChanged() {}
  virtual void BrushChanged() {}
  virtual void FontChanged() {}

  std::unique_ptr<TPloPen> FPen;
  std::unique_ptr<TPloBrush> FBrush;
  std::unique_ptr<TPloFont> FFont;
  TCanvas* FReferenceCanvas = nullptr;
  TRect FBounds;
  double FFontZoom = 100;
  bool FFontZoomOn = true;
  bool FMetafiling = false;
  TCanvasStretchQuality FStretchQuality = sqHigh;
  bool FSupportsAlpha = false;
  TColor FBackColor = clWhite;
  TCanvasBackMode FBackMode = cbmTransparent;
  bool FMonochrome = false;
  int FTextAlign = TA_LEFT | TA_TOP;
  TTransparencyStack FTransparencies;
};

// ---- TCanvas3D ---------------------------------------------------------------------------

class TCanvas3D : public TPloCanvas {
public:
  TView3DOptions* View3DOptions() const { return FView3DOptions; }
  int XCenter() const { return FProj.XCenter; }
  int YCenter() const { return FProj.YCenter; }
  int ZCenter() const { return FProj.ZCenter; }
  bool IsOrthogonal() const { return FProj.IsOrthogonal(); }
  bool Is3D() const { return FProj.Is3D(); }
  const TProjection3D& Projection3D() const { return FProj; }
  TPloTransform& Transform() { return FTransform; }
  void SetRotationCenter(double x, double y, double z) {
    FProj.RotationCenterX = x;
    FProj.RotationCenterY = y;
    FProj.RotationCenterZ = z;
  }

  virtual QString Description() const = 0;
  virtual bool IsAvailable() const { return true; }
  virtual void Assign(const TCanvas3D& source);

  // ---- paint cycle
  virtual TRect InitWindow(TCanvas* destCanvas, TView3DOptions* options, TColor backColor, bool is3D,
                           const TRect& userRect) = 0;
  virtual void Projection(int maxDepth, const TRect& bounds, const TRect& rect);
  virtual void ShowImage(TCanvas* destCanvas, TCanvas* defaultCanvas, const TRect& userRect) = 0;
  virtual bool ReDrawBitmap() = 0;
  virtual bool RenderToBitmap(TBitmap& bitmap, const TRect& r) = 0;

  // ---- projection
  virtual void Calculate2DPosition(int& x, int& y, int z) const { FProj.Calculate2DPosition(x, y, z); }
  virtual TPoint Calculate3DPosition(int x, int y, int z) const {
    TPoint p;
    FProj.Calculate3DPosition(x, y, z, p.X, p.Y);
    return p;
  }
  virtual TPointFloat Calculate3DPosition(TPointFloat p, double z) const {
    TProjectedPointF f = FProj.Calculate3DPositionF(p.X, p.Y, z);
    return {f.X, f.Y};
  }
  TPoint Calculate3DPosition(const TPoint3D& p) const { return Calculate3DPosition(p.X, p.Y, p.Z); }
  TPoint Calculate3DPosition(TPoint p, int z) const { return Calculate3DPosition(p.X, p.Y, z); }
  // The rectangle's corners projected at depth z, as a rectangle.
  TRect CalcRect3D(const TRect& r, int z) const;
  TFourPoints FourPointsFromRect(const TRect& r, int z) const;
  TRect RectFromRectZ(const TRect& r, int z) const { return CalcRect3D(r, z); }
  TPoint PointFromCircle(const TRect& r, double degrees, int zPos = 0, bool clockWise = false) const;
  TPointFloat PointFromCircleF(const TRect& r, double degrees, int zPos = 0, bool clockWise = false) const;
  // The convex hull of a box's eight projected corners.
  std::vector<TPoint> CubeHull(const TRect& r, int minZ, int maxZ) const;

  // ---- front plane: flat drawing in the middle of a 3D paint
  void FrontPlaneBegin();
  void FrontPlaneEnd();
  virtual void DisableRotation() = 0;
  virtual void EnableRotation() = 0;

  // ---- groups (a transform applies for the duration of the group on canvases that can)
  virtual TVisualBlock* BeginGroup(const QString& name, TVisualBlock* visual, TPloTransform* transform) {
    (void)name;
    (void)transform;
    return visual;
  }
  virtual void EndGroup() {}
  // Whether the canvas keeps which element each drawing belongs to (vector exports): only
  // then do series points and marks open a group each. The raster canvases keep nothing,
  // so they skip those groups.
  virtual bool KeepsElementIdentities() const { return false; }

  // ---- 3D primitives
  virtual void ClipCube(const TRect& r, int minZ, int maxZ) = 0;
  virtual void Diamond(int left, int top, int right, int bottom, int z0, int z1);
  void Diamond(const TRect& r, int z0, int z1) { Diamond(r.Left, r.Top, r.Right, r.Bottom, z0, z1); }
  virtual void EllipseWithZ(int x1, int y1, int x2, int y2, int z) = 0;
  void EllipseWithZ(const TRect& r, int z) { EllipseWithZ(r.Left, r.Top, r.Right, r.Bottom, z); }
  virtual void HorizLine3D(int left, int right, int y, int z) = 0;
  virtual void VertLine3D(int x, int top, int bottom, int z) = 0;
  virtual void ZLine3D(int x, int y, int z0, int z1) = 0;
  virtual void LineWithZ(int x0, int y0, int x1, int y1, int z) = 0;
  void LineWithZ(TPoint from, TPoint to, int z) { LineWithZ(from.X, from.Y, to.X, to.Y, z); }
  virtual void MoveTo3D(int x, int y, int z) = 0;
  virtual void LineTo3D(int x, int y, int z) = 0;
  virtual void MoveTo3D(double x, double y, double z) = 0;
  virtual void LineTo3D(double x, double y, double z) = 0;
  void MoveTo3D(const TPoint3D& p) { MoveTo3D(p.X, p.Y, p.Z); }
  void LineTo3D(const TPoint3D& p) { LineTo3D(p.X, p.Y, p.Z); }
  virtual void RoundRect(const TRect& r, int x, int y, int z0, int z1) = 0;
  using TPloCanvas::RoundRect;
  virtual void Plane3D(TPoint a, TPoint b, int z0, int z1) = 0;
  virtual void PlaneWithZ(TPoint p1, TPoint p2, TPoint p3, TPoint p4, int z) = 0;
  void PlaneWithZ(const TFourPoints& p, int z) { PlaneWithZ(p[0], p[1], p[2], p[3], z); }
  virtual void PlaneFour3D(TFourPoints& points, int z0, int z1) = 0;
  virtual void Polygon3D(std::span<const TPoint3D> points) = 0;
  // Concave polygons: the points projected (at their own depths, or all at z), then
  // filled by PolygonConcave.
  virtual void Polygon3DConcave(std::span<const TPoint3D> points);
  virtual void Polygon3DConcave(std::span<const TPoint> points, int z);
  virtual void PolygonWithZ(std::span<const TPoint> points, int z) = 0;
  virtual void Polyline(std::span<const TPoint> points, int z) = 0;
  using TPloCanvas::Polyline;
  virtual void RectangleWithZ(const TRect& r, int z) = 0;
  void Rectangle(const TRect& r, int z) { RectangleWithZ(r, z); }
  using TPloCanvas::Rectangle;
  virtual void RectangleY(int left, int top, int right, int z0, int z1) = 0;
  virtual void RectangleZ(int left, int top, int bottom, int z0, int z1) = 0;
  virtual void RotateLabel3D(int x, int y, int z, const QString& text, double rotDegree, bool allowHTML = false) = 0;
  virtual void RoundRectWithZ(const TRect& r, int x, int y, int z) = 0;
  virtual void StretchDraw(const TRect& r, const TGraphic& graphic, double pos, TCanvas3DPlane plane) = 0;
  using TPloCanvas::StretchDraw;
  virtual void TextOut3D(int x, int y, int z, const QString& text, bool allowHTML = false) = 0;
  virtual void Triangle3D(const TTrianglePoints3D& points, const TTriangleColors3D& colors) = 0;
  virtual void TriangleWithZ(TPoint p1, TPoint p2, TPoint p3, int z) = 0;
  // Triangle `index` (1-based): its three points and colours.
  using TTriangleCalc = std::function<void(int index, TTrianglePoints3D& points, TTriangleColors3D& colors)>;
  virtual void TriSurface(int numTriangles, const TTriangleCalc& calcPoints, TPloBlend* blend = nullptr,
                          int transparency = 0);

  // ---- solids (Solids3D.cpp): faces painted with the current pen and brush, faces turned
  // away from the viewer skipped unless the brush is clear.
  virtual void Cube(int left, int right, int top, int bottom, int z0, int z1, bool darkSides = true, int roundSize = 0);
  // A box whose front face is bevelled: the front is shrunk by bevelSize and joined to the
  // box's outline bevelSize deeper by four slanted faces (top and left lit, right and bottom
  // shaded).
  virtual void Cube(int left, int right, int top, int bottom, int z0, int z1, int bevelSize, bool darkSides,
                    int roundSize);
  void Cube(const TRect& r, int z0, int z1, bool darkSides = true, int roundSize = 0) {
    Cube(r.Left, r.Right, r.Top, r.Bottom, z0, z1, darkSides, roundSize);
  }
  // Round solids are drawn with `sides` faces around their axis (at least 2).
  virtual void Cylinder(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool dark3D = true,
                        int sides = 32);
  // The full-size end is at the bottom (vertical) or the left (horizontal); the other end's
  // radii are conePercent % of it (a point at 0).
  virtual void Cone(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool dark3D = true,
                    int conePercent = 0, int sides = 32);
  virtual void Sphere(int x, int y, int z, double radius);
  // The apex is the centre of the top side (vertical) or of the right side (horizontal).
  virtual void Pyramid(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool darkSides = true);
  // A pyramid cut off: the base is r's bottom side over startZ..endZ, the cut at r's top is
  // narrower by truncX on each side and by truncZ at each end of the depth.
  virtual void PyramidTrunc(const TRectFloat& r, int startZ, int endZ, int truncX, int truncZ, bool topCover = true,
                            bool bottomCover = true);
  // The arrow's tail at depth z0, its tip at z1 (the head base in between).
  virtual void Arrow(bool filled, TPoint fromPoint, TPoint toPoint, int arrowWidth, int arrowHeight, int z0, int z1,
                     double arrowPercent);
  using TPloCanvas::Arrow;
  // A pie slice lying flat, z1 - z0 pixels thick; angles in radians, 0 at the right,
  // counter-clockwise on screen.
  virtual void Pie3D(int xCenter, int yCenter, int xRadius, int yRadius, int z0, int z1, double startAngle,
                     double endAngle, bool darkSides, bool drawSides, int donutPercent = 0,
                     const TCustomPloGradient* gradient = nullptr, int bevelPercent = 0, TEdgeStyle edgeStyle = edNone,
                     int transparency = 0, int bevelBright = 0, bool bevelBorder = false, bool hideSides = false);
  // Draw the visible rim of a 3D slice and its top face as paths of lines and arcs.
  bool Pie3DUsingArcs = false;

protected:
  // Runs after a 3D pie slice whose gradient is visible or whose edge style is not edNone:
  // `outer` and `inner` are the top face's ellipse boxes at depth `depth` (inner: the hole,
  // the bevel's top or the edge band's inner limit), the angles in whole degrees. Nothing
  // on the plain canvas.
  virtual void PieSliceFinish(TEdgeStyle edgeStyle, int depth, bool donut, const TRect& outer, const TRect& inner,
                              int startDegree, int endDegree) {
    (void)edgeStyle, (void)depth, (void)donut, (void)outer, (void)inner, (void)startDegree, (void)endDegree;
  }

  TView3DOptions* FView3DOptions = nullptr;
  TProjection3D FProj;
  TPloTransform FTransform;
  int FRotationDisabled = 0;
};

// The canvas group of one element (a point or a mark by its index, or a named element),
// open for the object's lifetime, on canvases that keep element identities only.
class TElementGroup {
public:
  TElementGroup(TCanvas3D& canvas, int index)
      : FCanvas(canvas.KeepsElementIdentities() ? &canvas : nullptr) {
    if (FCanvas) FCanvas->BeginGroup(QString::number(index), nullptr, nullptr);
  }
  TElementGroup(TCanvas3D& canvas, const QString& name)
      : FCanvas(canvas.KeepsElementIdentities() ? &canvas : nullptr) {
    if (FCanvas) FCanvas->BeginGroup(name, nullptr, nullptr);
  }
  ~TElementGroup() {
    if (FCanvas) FCanvas->EndGroup();
  }
  TElementGroup(const TElementGroup&) = delete;
  TElementGroup& operator=(const TElementGroup&) = delete;

private:
  TCanvas3D* FCanvas;
};

}  // namespace plo
