#pragma once
// The device canvas and its drawing objects: TPen, TBrush (with hatches), TFont (with
// rotation), TCanvas over QPainter, TBitmap over QImage, and the graphic/picture family
// read and written through Qt's image readers and writers.
//
// Device rules (every caller relies on them, none corrects them):
//  - Rectangle, Ellipse, RoundRect, Pie, Chord and FillRect cover x1..x2-1 and y1..y2-1:
//    the right and bottom edge are left out.
//  - LineTo and Polyline leave out their end pixel.
//  - Polygons fill alternate (even-odd) unless SetPolyFillMode(pfmWinding).
//  - Text is anchored by the TextAlign flags (top/baseline/bottom, left/centre/right) in
//    the font's rotated frame, so the flags hold at any Orientation.
//  - A font's pixel height is -Round(Size * 96 / 72): the device is fixed at 96 DPI.
//  - Raster modes other than pmCopy map to QPainter raster operations on the image, with
//    anti-aliasing off while they are in force.
//  - Clipping and regions are in device pixels, independent of any world transform.
//  - A colour's top byte is masked off (the plain device has no alpha); TColorToQColor is
//    virtual on TCanvas so that an alpha-aware canvas can read it.
#include "platform/Colors.h"
#include "platform/Component.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace plo {

class TStream;
class TCanvas;
class TGraphic;
class TFiler;

// ---- geometry --------------------------------------------------------------------------

struct TPoint {
  int X = 0;
  int Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int x, int y) : X(x), Y(y) {}
  constexpr bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  constexpr TSize() = default;
  constexpr TSize(int w, int h) : cx(w), cy(h) {}
  constexpr bool operator==(const TSize&) const = default;
};

// Left/Top inclusive, Right/Bottom exclusive (the device rule: a rectangle 10,10,20,20
// covers ten pixels on each axis).
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  constexpr TRect(TPoint tl, TPoint br) : Left(tl.X), Top(tl.Y), Right(br.X), Bottom(br.Y) {}
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  constexpr bool operator==(const TRect&) const = default;
  QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  static TRect FromQRect(const QRect& r) { return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
};

// Left <= Right and Top <= Bottom.
TRect NormalizeRect(const TRect& r);
// The rectangle grown by dx and dy on each side (negative shrinks).
TRect InflateRect(const TRect& r, int dx, int dy);
TRect OffsetRect(const TRect& r, int dx, int dy);
// The intersection; empty (all zero) when they do not meet.
TRect IntersectRect(const TRect& a, const TRect& b);
TRect UnionRect(const TRect& a, const TRect& b);

using TNotifyEvent = std::function<void(TPersistent* sender)>;

// ---- drawing objects -------------------------------------------------------------------

PLO_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate)
PLO_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
         pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
PLO_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)
PLO_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;
PLO_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
// Text rendering quality: fqNormal never smooths, fqBest and fqClearType always do,
// fqDefault follows the canvas's anti-aliasing switch.
PLO_ENUM(TFontQuality, fqBest, fqNormal, fqDefault, fqClearType)
// Geometric pen caps and joins (for pens wider than one pixel).
enum TPenCap { pcRound, pcSquare, pcFlat };
enum TPenJoin { pjRound, pjBevel, pjMiter };

// Base of the device drawing objects: a change callback fired by every setter that
// changes something.
class TGraphicsObject : public TPersistent {
public:
  TNotifyEvent OnChange;

protected:
  virtual void Changed();
};

class TPen : public TGraphicsObject {
  PLO_CLASS(TPen)
public:
  TPen() = default;
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle value);
  int Width() const { return FWidth; }
  virtual void SetWidth(int value);  // values below 1 are 1 on the device
  // Caps and joins of a geometric (wider than 1) pen; not published.
  TPenCap Cap() const { return FCap; }
  void SetCap(TPenCap value);
  TPenJoin Join() const { return FJoin; }
  void SetJoin(TPenJoin value);
  // psUserStyle: lengths of dash and gap in pixels, alternating, starting with a dash.
  const std::vector<int>& UserDashes() const { return FUserDashes; }
  void SetUserDashes(std::vector<int> dashes);

  void Assign(const TPersistent& source) override;

protected:
  TColor FColor = clBlack;
  TPenMode FMode = pmCopy;
  TPenStyle FStyle = psSolid;
  int FWidth = 1;
  TPenCap FCap = pcRound;
  TPenJoin FJoin = pjRound;
  std::vector<int> FUserDashes;
};

class TBitmap;

class TBrush : public TGraphicsObject {
  PLO_CLASS(TBrush)
public:
  TBrush();
  ~TBrush() override;
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor value);
  TBrushStyle Style() const { return FStyle; }
  virtual void SetStyle(TBrushStyle value);
  // A pattern bitmap (copied); null clears it. A brush with a bitmap tiles it.
  TBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(const TBitmap* value);

  void Assign(const TPersistent& source) override;

protected:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  std::unique_ptr<TBitmap> FBitmap;
};

// Default character set of the device.
constexpr int DEFAULT_CHARSET = 1;

class TFont : public TGraphicsObject {
  PLO_CLASS(TFont)
public:
  TFont();
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor value);
  // Negative: character height in pixels (the em size); positive: cell height.
  int Height() const { return FHeight; }
  void SetHeight(int value);
  // Points at 96 DPI: Size = -Round(Height * 72 / 96).
  int Size() const;
  void SetSize(int points);
  QString Name() const { return FName; }
  void SetName(const QString& value);
  TFontStyles Style() const { return FStyle; }
  virtual void SetStyle(TFontStyles value);
  int Charset() const { return FCharset; }
  void SetCharset(int value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch value);
  // Rotation of the text in tenths of a degree, counter-clockwise.
  int Orientation() const { return FOrientation; }
  void SetOrientation(int value);
  TFontQuality Quality() const { return FQuality; }
  void SetQuality(TFontQuality value);
  // Extra pixels between characters (the device's character spacing); not published.
  int CharacterExtra() const { return FCharacterExtra; }
  void SetCharacterExtra(int value);

  // The device font: the substituted face, pixel size, style and spacing. Built once per
  // distinct set of these attributes and kept; the copy returned shares it.
  QFont ToQFont() const;
  // The device font with its glyphs antialiased or not (what a canvas paints with).
  QFont PaintFont(bool antialiased) const;
  // In pixels, as QFontMetrics gives them for the device font. The advance widths are
  // remembered per device font and text (a bounded number), so measuring the same text
  // again neither shapes it nor allocates.
  int TextWidth(const QString& text) const;
  int Ascent() const;
  int Descent() const;
  void Assign(const TPersistent& source) override;

  // 96: the device's fixed pixels per inch.
  static constexpr int PixelsPerInch = 96;

protected:
  TColor FColor = clWindowText;
  int FHeight = -11;  // 8 points
  QString FName = QStringLiteral("Arial");
  TFontStyles FStyle;
  int FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  int FOrientation = 0;
  TFontQuality FQuality = fqDefault;
  int FCharacterExtra = 0;

private:
  class TDeviceFont;
  // The kept device font of the current attributes: looked up again whenever they no
  // longer match it, however they were changed (setters, Assign or a derived class).
  const TDeviceFont& Device() const;
  mutable std::shared_ptr<const TDeviceFont> FDevice;
};

// The size of `text` drawn in `font`, in pixels: the advance width, and ascent plus
// descent. What a canvas measures with that font.
TSize FontTextExtent(const TFont& font, const QString& text);

// The installed face that stands in for `name` (Arial, Tahoma, MS Sans Serif → Liberation
// Sans; Verdana → DejaVu Sans; Times New Roman → Liberation Serif; Courier New →
// Liberation Mono). Other names are returned unchanged.
QString SubstituteFontName(const QString& name);
// The pixel height of a size in points: -Round(points * 96 / 72).
int FontSizeToHeight(int points);
// Applies the substitutions to Qt's font database too, so QFont("Arial") finds the
// metric-compatible face. Called once at start-up (RegisterGraphics).
void InstallFontSubstitutions();

// ---- regions ---------------------------------------------------------------------------

PLO_ENUM(TRegionMode, rgnAnd, rgnOr, rgnXor, rgnDiff, rgnCopy)
enum TPolyFillMode { pfmAlternate, pfmWinding };

// A set of device pixels. Shapes follow the device rules: right and bottom edges out.
class TRegion {
public:
  TRegion() = default;
  explicit TRegion(QRegion r) : FRegion(std::move(r)) {}
  static TRegion Rect(const TRect& r);
  static TRegion Ellipse(const TRect& r);
  static TRegion RoundRect(const TRect& r, int roundWidth, int roundHeight);
  static TRegion Polygon(std::span<const TPoint> points, TPolyFillMode mode = pfmAlternate);
  // The pixels inside a path (its fill rule decides overlaps).
  static TRegion Path(const QPainterPath& path);
  TRegion Combine(const TRegion& other, TRegionMode mode) const;
  bool IsEmpty() const { return FRegion.isEmpty(); }
  bool Contains(int x, int y) const { return FRegion.contains(QPoint(x, y)); }
  // Whether every pixel of `r` is in the region (an empty rectangle always is).
  bool ContainsRect(const TRect& r) const;
  // The region's part inside `r` when that part is one rectangle; nothing when it is
  // empty or several rectangles.
  std::optional<TRect> PartInsideAsRect(const TRect& r) const;
  TRect Bounds() const { return TRect::FromQRect(FRegion.boundingRect()); }
  TRegion Offset(int dx, int dy) const { return TRegion(FRegion.translated(dx, dy)); }
  const QRegion& ToQRegion() const { return FRegion; }
  bool operator==(const TRegion& o) const { return FRegion == o.FRegion; }

private:
  QRegion FRegion;
};

// ---- the device canvas -----------------------------------------------------------------

// The device objects (pens, brushes) built for the last few sets of attributes, found again
// by those attributes instead of built anew: a chart switches between a handful of pens and
// brushes on every repaint and Qt allocates for each one built. When full, the entry kept
// longest is replaced.
template <class TKey, class TObject>
class TKeptDeviceObjects {
public:
  static constexpr size_t Kept = 8;
  template <class Make>
  const TObject& Get(const TKey& key, Make&& make) {
    for (const auto& [kept, object] : FEntries)
      if (kept == key) return object;
    if (FEntries.size() < Kept) return FEntries.emplace_back(key, make()).second;
    auto& replaced = FEntries[FNext];
    FNext = (FNext + 1) % Kept;
    replaced = {key, make()};
    return replaced.second;
  }

private:
  std::vector<std::pair<TKey, TObject>> FEntries;
  size_t FNext = 0;  // the entry replaced next when full
};

// Text alignment flags (combine one horizontal and one vertical).
constexpr int TA_LEFT = 0;
constexpr int TA_RIGHT = 2;
constexpr int TA_CENTER = 6;
constexpr int TA_TOP = 0;
constexpr int TA_BOTTOM = 8;
constexpr int TA_BASELINE = 24;
constexpr int TA_HORZMASK = 6;
constexpr int TA_VERTMASK = 24;

enum TBackMode { bmTransparent, bmOpaque };
// How CopyRect combines: copy, or the classic raster combinations.
enum TCopyMode { cmSrcCopy, cmSrcAnd, cmSrcPaint, cmSrcInvert, cmDstInvert, cmBlackness, cmWhiteness };

// The canvas of a paint device (normally a QImage). A QPainter is opened on the device
// on first use and kept open; drawing objects are selected lazily when they changed.
// Anything that touches the device's pixels directly (scan lines, resizing) first calls
// Release(), which closes the painter; the next drawing call reopens it with the same
// state (pen, brush, font, clip, transform). A QImage device copied while the painter
// is open is copied pixel by pixel (Qt does not share an image being painted on), and
// one copied while it is closed is detached from when the painter opens: no copy ever
// receives later drawing.
class TCanvas : public TPersistent {
public:
  TCanvas();
  explicit TCanvas(QPaintDevice* device);
  ~TCanvas() override;

  // The device drawn on; null detaches. Does not take ownership.
  QPaintDevice* Device() const { return FDevice; }
  void SetDevice(QPaintDevice* device);
  // Closes the painter (state is kept and restored when drawing resumes).
  void Release();
  // The start of a new picture on a painter kept open from the previous one: puts back
  // what a newly opened painter has (no clip, identity transform, full opacity, its
  // render hints, brush origin at 0,0, source-over) and selects the canvas's own pen,
  // brush, modes, transform and clip again at the next drawing call, so the picture does
  // not depend on what the previous one left. Nothing when the painter is closed.
  void ResetPainterState();
  // The open painter with the current objects selected (opens it when needed). Null
  // without a device. For callers that draw with Qt directly (the anti-aliased canvas).
  QPainter* Painter();
  // The open painter for a caller that selects its own pen, brush, composition and hints
  // on it (the anti-aliased canvas's per-shape fast path); the clip and the world
  // transform stay the canvas's: the caller must not clip, nor save or restore the
  // painter's state. The canvas reselects its own objects on its next drawing call.
  // `unchanged` is true when nothing has drawn through the canvas since the previous
  // direct use, so the painter still holds what the caller set then.
  QPainter* DirectPainter(bool& unchanged);
  bool HandleAllocated() const { return FDevice != nullptr; }

  TPen* Pen() { return &FPen; }
  TBrush* Brush() { return &FBrush; }
  TFont* Font() { return &FFont; }
  const TPen* Pen() const { return &FPen; }
  const TBrush* Brush() const { return &FBrush; }
  const TFont* Font() const { return &FFont; }
  // Copies into the canvas's own objects.
  void SetPen(const TPen& pen) { FPen.Assign(pen); }
  void SetBrush(const TBrush& brush) { FBrush.Assign(brush); }
  void SetFont(const TFont& font) { FFont.Assign(font); }

  // Marks each state of the pen and the brush, so that a caller that selected them can
  // tell whether anyone changed them since. Unique across canvases: a canvas made where a
  // freed one lived never shows the freed one's version.
  uint32_t ObjectsVersion() const { return FObjectsVersion; }

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint p) { FPenPos = p; }

  // ---- device state
  int TextAlign() const { return FTextAlign; }
  void SetTextAlign(int flags) { FTextAlign = flags; }
  // Behind text and hatches: opaque paints BackColor, transparent leaves the pixels.
  // Selecting a brush sets them as the platform does: its colour, and transparent for
  // bsClear, opaque otherwise.
  TBackMode BackMode() const { return FBackMode; }
  void SetBackMode(TBackMode mode);
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor color);
  TPolyFillMode PolyFillMode() const { return FPolyFillMode; }
  void SetPolyFillMode(TPolyFillMode mode) { FPolyFillMode = mode; }
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode mode) { FCopyMode = mode; }
  // Anti-aliasing of shapes and text (off on the plain device; raster modes force it off).
  bool Antialiasing() const { return FAntialias; }
  void SetAntialiasing(bool on);
  // Smooth scaling for StretchDraw.
  bool SmoothPixmapTransform() const { return FSmoothScale; }
  void SetSmoothPixmapTransform(bool on) { FSmoothScale = on; FStateDirty = true; }
  // World transform applied to every primitive (clipping stays in device pixels).
  QTransform WorldTransform() const { return FTransform; }
  void SetWorldTransform(const QTransform& t);
  // Saves and restores the device state (objects, alignment, modes, clip, transform).
  void SaveState();
  void RestoreState();

  // ---- lines and shapes
  void MoveTo(int x, int y) { FPenPos = {x, y}; }
  void LineTo(int x, int y);
  // A LineTo to each point in turn, in one call: the pixels of the separate lines (each
  // lights its start and leaves out its end pixel; a line of zero length lights nothing).
  void LineToEach(std::span<const TPoint> points);
  void Polyline(std::span<const TPoint> points);
  void PolyBezier(std::span<const TPoint> points);  // 1 + 3n points
  void Polygon(std::span<const TPoint> points);
  // Several polygons filled as one shape under the fill mode.
  void PolyPolygon(std::span<const TPoint> points, std::span<const int> counts);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int roundWidth, int roundHeight);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // Arcs run counter-clockwise from the ray towards (x3,y3) to the ray towards (x4,y4);
  // equal rays give the whole ellipse.
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  // A line from the pen position to the arc's start, then the arc (degrees,
  // counter-clockwise); the pen ends at the arc's end.
  void AngleArc(int x, int y, int radius, double startDegrees, double sweepDegrees);
  void FillRect(const TRect& r);           // brush only
  void FrameRect(const TRect& r);          // one-pixel frame in the brush colour
  void FillRegion(const TRegion& region);  // brush only
  void DrawFocusRect(const TRect& r);      // dotted xor frame
  TColor Pixel(int x, int y);              // clNone outside the device
  void SetPixel(int x, int y, TColor color);

  // ---- text
  // Draws at (x, y) anchored by TextAlign, rotated by the font's Orientation.
  void TextOut(int x, int y, const QString& text);
  // Fills the cell that TextOut(x, y, text) covers with the back colour, whatever the back
  // mode: an opaque background laid before several copies of the text (shadow, emboss).
  void FillTextBackground(int x, int y, const QString& text);
  // Text clipped to r, anchored at (x, y).
  void TextRect(const TRect& r, int x, int y, const QString& text);
  // Measuring reads the font only: it changes nothing on the canvas or its device.
  TSize TextExtent(const QString& text) const { return FontTextExtent(FFont, text); }
  int TextWidth(const QString& text) const { return TextExtent(text).cx; }
  int TextHeight(const QString& text) const { return TextExtent(text).cy; }
  // The font's ascent and descent in pixels.
  int FontAscent() const;
  int FontDescent() const;

  // ---- images
  void Draw(int x, int y, const TGraphic& graphic);
  void StretchDraw(const TRect& r, const TGraphic& graphic);
  void DrawImage(const TRect& dest, const QImage& image, const QRect& source = QRect());
  // Copies from another canvas whose device is an image (combined by CopyMode).
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  // Draws the image at (x, y) at its own size: an image made at the device's pixel ratio
  // lands pixel for pixel, even at a fractional ratio where its logical size is not whole.
  void DrawImageAt(int x, int y, const QImage& image);
  // The device's pixels under the logical rectangle r as an image (a copy, at the
  // device's pixel ratio), or an empty image.
  QImage Snapshot(const TRect& r);
  // Device pixels per logical pixel (1 without a device).
  double PixelRatio() const;

  // ---- clipping (device pixels)
  bool HasClipRegion() const { return FClip.has_value(); }
  // The current clip region, or nothing when the whole device is visible.
  std::optional<TRegion> ClipRegion() const { return FClip; }
  // Replaces the clip (nullopt removes it).
  void SelectClipRegion(const std::optional<TRegion>& region);
  // Combines the clip with a region; without a clip, the device rectangle stands in.
  void CombineClipRegion(const TRegion& region, TRegionMode mode);
  void IntersectClipRect(const TRect& r) { CombineClipRegion(TRegion::Rect(r), rgnAnd); }
  void ExcludeClipRect(const TRect& r) { CombineClipRegion(TRegion::Rect(r), rgnDiff); }
  // Narrows the clip to its intersection with `region` until the matching PopClip. The
  // painter keeps the wider clip in its own saved state, so it comes back without being
  // built again (a clip of many rectangles, like a 3D chart's, is costly to set). Pen,
  // brush, font and transform are selected again after PopClip; the caller must not change
  // the canvas's own attributes in between.
  void PushClip(const TRegion& region);
  void PopClip();
  // The visible part of the device.
  TRect ClipRect() const;
  bool PtVisible(int x, int y) const;
  // Starts drawing a shape whose pixels all lie in `reach` (device pixels) with the
  // cheapest clip giving the same pixels: none when the clip leaves all of `reach`
  // visible, the one rectangle it leaves otherwise (a bar standing on the edge of a 3D
  // chart's clip of many rectangles). EndShapeClip puts the clip back.
  enum class TShapeClip { Kept, Off, Narrowed };
  TShapeClip BeginShapeClip(const TRect& reach);
  void EndShapeClip(TShapeClip clip);
  TRect DeviceRect() const;

  // ---- paths: between BeginPath and EndPath the primitives record instead of drawing
  void BeginPath();
  void EndPath();
  void AbortPath();
  bool InPath() const { return FRecording; }
  void CloseFigure();
  void StrokePath();
  void FillPath();
  void StrokeAndFillPath();
  // Replaces the path by the outline of its stroke with the current pen.
  void WidenPath();
  // Makes the path the clip (combined by mode) and discards it.
  void SelectClipPath(TRegionMode mode);
  TRegion PathToRegion();
  const QPainterPath& Path() const { return FPath; }
  void SetPath(const QPainterPath& path) { FPath = path; }

  // The device colour of a TColor: system colours resolved, the top byte masked off.
  virtual QColor TColorToQColor(TColor color) const;
  // Device pen and brush for the current objects (also used by descendants).
  QPen MakeQPen() const;
  QBrush MakeQBrush() const;

  // Number of points per drawPolyline call for pens wider than one pixel: stroking a long
  // wide path at once is quadratic in Qt's stroker.
  static constexpr int WidePolylineChunk = 128;

protected:
  // Opens the painter and selects the objects; false without a device.
  bool Prepare();
  bool PrepareText();
  void ObjectChanged(TPersistent* sender);
  QPainter::CompositionMode ModeToComposition(TPenMode mode) const;
  void ApplyClip();
  void DrawShapePath(const QPainterPath& path, bool fill);
  void DrawSegmentsExcludingEnd(const TPoint* first, const QPointF* middle, int middleCount, TPoint end);
  // Lines keep the device rule by hand (a 1-pixel pen on the back-buffer image, no
  // anti-aliasing, no transform): drawn with square caps, their end pixels put back.
  bool ExactLines() const;
  const QPen& SquareCapPen();
  QPointF TextOrigin(const QString& text, double& angleDeg) const;
  // The text's background cell in the back colour and/or its glyphs in the font colour.
  void PaintTextCell(int x, int y, const QString& text, bool background, bool glyphs);

private:
  QPaintDevice* FDevice = nullptr;
  std::unique_ptr<QPainter> FPainter;
  QPainter::RenderHints FOpenedHints;  // the hints of a newly opened painter
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TPoint FPenPos;
  int FTextAlign = TA_LEFT | TA_TOP;
  TBackMode FBackMode = bmOpaque;
  TColor FBackColor = clWhite;
  TPolyFillMode FPolyFillMode = pfmAlternate;
  TCopyMode FCopyMode = cmSrcCopy;
  bool FAntialias = false;
  bool FSmoothScale = false;
  QTransform FTransform;
  std::optional<TRegion> FClip;
  bool FPenDirty = true, FBrushDirty = true, FFontDirty = true, FStateDirty = true;
  bool FClipDirty = true;
  // Per PushClip: the clip to go back to, and the painter whose state was saved (its
  // begin count; 0 when no painter state was saved).
  struct TPushedClip {
    std::optional<TRegion> Outer;
    uint64_t PainterBegin = 0;
  };
  std::vector<TPushedClip> FPushedClips;
  uint64_t FPainterBegins = 0;  // counts painters begun on the device, so a saved state is found again
  bool FRecording = false;
  bool FDirect = false;  // the painter holds a direct caller's objects
  // The clip region ApplyClip last set on the painter while Painter() had not handed
  // it out (its caller may restore an older clip); reset whenever the painter's clip may be
  // another one.
  std::optional<TRegion> FPainterClip;
  bool FPainterShared = false;  // Painter() handed the painter out during this picture
  uint32_t FObjectsVersion = 0;
  QPainterPath FPath;
  QPen FQPen;
  // FQPen with square caps, for the exact lines: made once per pen, not per line.
  QPen FQSquareCapPen;
  // The pen of the glyphs in the font's colour: made again only when that colour changed.
  QPen FQTextPen;
  QBrush FQBrush;
  // The device pens and brushes kept per set of attributes. Brushes with a bitmap are not
  // kept.
  struct TDevicePenKey {
    QColor Color;
    TPenStyle Style;
    TPenMode Mode;
    int Width;
    TPenCap Cap;
    TPenJoin Join;
    std::vector<int> Dashes;  // only for psUserStyle
    bool Scaled;              // the device has more than one pixel per logical pixel
    bool operator==(const TDevicePenKey&) const = default;
  };
  struct TDevicePen {
    QPen Pen, SquareCapPen;
  };
  struct TDeviceBrushKey {
    QColor Color;
    TBrushStyle Style;
    bool operator==(const TDeviceBrushKey&) const = default;
  };
  TKeptDeviceObjects<TDevicePenKey, TDevicePen> FDevicePens;
  TKeptDeviceObjects<TDeviceBrushKey, QBrush> FDeviceBrushes;
  const TDevicePen& DevicePen();
  QBrush DeviceBrush();
  // The device background brush, kept while the back colour stays.
  QBrush FQBackground;
  std::vector<QPoint> FPointBuffer;        // Polygon's points
  std::vector<QPointF> FPolylineBuffer;  // Polyline's points, integers in floating point
  std::vector<QLine> FLineBuffer;
  struct TSavedState;
  std::vector<TSavedState> FSaved;
};

// ---- graphics --------------------------------------------------------------------------

// A picture that can draw itself, be measured and be read and written.
class TGraphic : public TPersistent {
public:
  TGraphic() = default;
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void Draw(TCanvas& canvas, const TRect& r) const = 0;
  // The picture as pixels (32 bits with alpha), for canvases and filters.
  virtual QImage ToImage() const = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);
  TNotifyEvent OnChange;

protected:
  virtual void Changed();
  bool FTransparent = false;
};

PLO_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)
PLO_ENUM(TTransparentMode, tmAuto, tmFixed)

// A bitmap over QImage. A new bitmap is white. Pixel formats: pfDevice and pf32bit are
// 32 bits per pixel (bytes B, G, R, A in a scan line), pf24bit 3 bytes B, G, R, pf8bit
// indexed, pf1bit monochrome; others store as 16 bits. Transparent drawing leaves out
// TransparentColor (in tmAuto mode the bottom-left pixel's colour).
class TBitmap : public TGraphic {
  PLO_CLASS(TBitmap)
public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;

  bool Empty() const override { return FImage.isNull(); }
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  void SetWidth(int w) { SetSize(w, Height()); }
  void SetHeight(int h) { SetSize(Width(), h); }
  // Keeps the pixels that fit; new pixels are white. A negative size, or one above
  // MaxPixels, raises EInvalidGraphic, and so does a failed allocation; the bitmap then
  // stays as it was.
  void SetSize(int width, int height);
  // The most pixels a bitmap holds: their data at 32 bits fits in 2 GB, so that byte
  // offsets (row × bytes per line) stay within an int.
  static constexpr int64_t MaxPixels = INT_MAX / 4;
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat format);
  TCanvas& Canvas();
  // A writable scan line (closes the canvas's painter first). Row out of range raises.
  uint8_t* ScanLine(int row);
  const uint8_t* ScanLine(int row) const;
  int BytesPerLine() const { return int(FImage.bytesPerLine()); }

  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode mode);

  // The pixels drawn so far, the painter left open: for drawing them elsewhere (the back
  // buffer onto the window at every paint). A copy of them does not receive later
  // drawing (see TCanvas).
  const QImage& Pixels() const;
  // The pixels (closes the painter so that they are complete).
  const QImage& Image() const;
  QImage& Image();
  // Replaces the pixels (the pixel format follows the image).
  void SetImage(const QImage& image);

  void Draw(TCanvas& canvas, const TRect& r) const override;
  QImage ToImage() const override;
  void LoadFromStream(TStream& stream) override;  // BMP
  void SaveToStream(TStream& stream) const override;
  void Assign(const TPersistent& source) override;

private:
  void ReleaseCanvas() const;
  QImage FImage;
  TPixelFormat FPixelFormat = pfDevice;
  std::unique_ptr<TCanvas> FCanvas;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
};

// An image kept in a compressed file format (PNG, JPEG, icon): pixels in memory and the
// format used to write it back.
class TRasterGraphic : public TGraphic {
public:
  bool Empty() const override { return FImage.isNull(); }
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  void Draw(TCanvas& canvas, const TRect& r) const override;
  QImage ToImage() const override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) const override;
  void Assign(const TPersistent& source) override;
  const QImage& Image() const { return FImage; }
  void SetImage(const QImage& image);
  virtual const char* FormatName() const = 0;  // Qt's image format name

protected:
  QImage FImage;
};

class TPngImage : public TRasterGraphic {
  PLO_CLASS(TPngImage)
public:
  const char* FormatName() const override { return "PNG"; }
};

class TJPEGImage : public TRasterGraphic {
  PLO_CLASS(TJPEGImage)
public:
  const char* FormatName() const override { return "JPEG"; }
  int CompressionQuality() const { return FQuality; }
  void SetCompressionQuality(int q) { FQuality = q; }
  void SaveToStream(TStream& stream) const override;

private:
  int FQuality = 90;
};

class TIcon : public TRasterGraphic {
  PLO_CLASS(TIcon)
public:
  const char* FormatName() const override { return "ICO"; }
};

class EInvalidGraphic : public Exception { using Exception::Exception; };

// Holds one graphic of any kind. Streams as the defined property "Data": the graphic's
// class name as a short string followed by its file bytes.
class TPicture : public TPersistent {
  PLO_CLASS(TPicture)
public:
  TPicture();
  ~TPicture() override;
  // Null when empty.
  TGraphic* Graphic() const { return FGraphic.get(); }
  // Copies the graphic (null clears).
  void SetGraphic(const TGraphic* graphic);
  // The graphic as a bitmap: converts it (replacing the graphic) when it is another kind,
  // creates an empty bitmap when there is none.
  TBitmap* Bitmap();
  bool HasGraphic() const { return FGraphic && !FGraphic->Empty(); }
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }
  // Chooses the graphic class by the extension (bmp, png, jpg/jpeg, ico) or, when it is
  // unknown, by the file's signature. Raises EInvalidGraphic for an unknown format.
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;
  // By signature.
  void LoadFromStream(TStream& stream);
  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;
  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  void TakeGraphic(std::unique_ptr<TGraphic> graphic);
  std::unique_ptr<TGraphic> FGraphic;
};

// A new empty graphic of a registered class name (TBitmap, TPngImage, TJPEGImage, TIcon);
// null for an unknown name.
std::unique_ptr<TGraphic> CreateGraphic(const QString& className);
// A graphic read from bytes by their signature; null when the format is unknown.
std::unique_ptr<TGraphic> GraphicFromBytes(const QByteArray& bytes);

// Registers the drawing objects' classes and installs the font substitutions.
void RegisterGraphics();

}  // namespace plo
