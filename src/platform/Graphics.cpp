/*
 * Implements the drawing layer over Qt: rectangle helpers, pens, brushes and fonts that report
 * changes, regions, a canvas, and the bitmap and picture graphics. Pen, brush and font call
 * OnChange, and the canvas hooks those calls to set dirty flags. Prepare, which every drawing
 * method calls, opens a QPainter on the device when first needed and reselects only what is dirty,
 * including the clip. Between BeginPath and EndPath the shape methods add to a recorded path
 * instead of drawing. A bitmap owns the QImage its canvas paints on, and it ends that painter
 * before the image is read, resized or replaced.
 */
#include "platform/Graphics.h"

#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainterPathStroker>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace plo {

// ---- geometry ----------------------------------------------------------------------------

TRect NormalizeRect(const TRect& r) {
  // Swaps reversed corners: (10, 20, 5, 3) becomes (5, 3, 10, 20).
  return TRect(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
               std::max(r.Top, r.Bottom));
}

TRect InflateRect(const TRect& r, int dx, int dy) { return TRect(r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy); }

TRect OffsetRect(const TRect& r, int dx, int dy) { return TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy); }

TRect IntersectRect(const TRect& a, const TRect& b) {
  // A non-overlap becomes the default rectangle, not an inverted one. For example, (0,0,10,10) and
  // (20,0,30,10) give Left 20 and Right 10, which is empty, so the result is the default.
  TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
  return r.IsEmpty() ? TRect() : r;
}

TRect UnionRect(const TRect& a, const TRect& b) {
  // Empty rectangles are ignored, so a union with an empty one never stretches the result to the
  // origin.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom));
}

// ---- drawing objects ---------------------------------------------------------------------

void TGraphicsObject::Changed() {
  // Each pen, brush or font reaches its owner through this one hook, and it does nothing while
  // unassigned.
  if (OnChange) OnChange(this);
}

void TPen::SetColor(TColor value) { SetAndNotify(FColor, value, [this] { Changed(); }); }
void TPen::SetMode(TPenMode value) { SetAndNotify(FMode, value, [this] { Changed(); }); }
void TPen::SetStyle(TPenStyle value) { SetAndNotify(FStyle, value, [this] { Changed(); }); }
void TPen::SetWidth(int value) { SetAndNotify(FWidth, CheckedInteger("Width", value), [this] { Changed(); }); }
void TPen::SetCap(TPenCap value) { SetAndNotify(FCap, value, [this] { Changed(); }); }
void TPen::SetJoin(TPenJoin value) { SetAndNotify(FJoin, value, [this] { Changed(); }); }
void TPen::SetUserDashes(std::vector<int> dashes) {
  SetAndNotify(FUserDashes, std::move(dashes), [this] { Changed(); });
}

void TPen::Assign(const TPersistent& source) {
  // Copies every field, including cap, join and user dashes, which the published table leaves out.
  // Changed fires once, and only if something differed. Assigning a pen to itself does nothing,
  // and any other source goes to the base class.
  if (const auto* p = dynamic_cast<const TPen*>(&source)) {
    if (p == this) return;
    const bool same = FColor == p->FColor && FMode == p->FMode && FStyle == p->FStyle && FWidth == p->FWidth &&
                      FCap == p->FCap && FJoin == p->FJoin && FUserDashes == p->FUserDashes;
    FColor = p->FColor;
    FMode = p->FMode;
    FStyle = p->FStyle;
    FWidth = p->FWidth;
    FCap = p->FCap;
    FJoin = p->FJoin;
    FUserDashes = p->FUserDashes;
    if (!same) Changed();
    return;
  }
  TPersistent::Assign(source);
}

PLO_PUBLISH(TPen, TPersistent, table) {
  // Only colour, mode, style and width are stored; cap, join and dashes travel through Assign
  // alone.
  table.Color("Color", &TPen::Color, &TPen::SetColor, clBlack);
  table.Enum("Mode", &TPen::Mode, &TPen::SetMode, pmCopy);
  table.Enum("Style", &TPen::Style, &TPen::SetStyle, psSolid);
  table.Integer("Width", &TPen::Width, &TPen::SetWidth, 1);
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::SetColor(TColor value) { SetAndNotify(FColor, value, [this] { Changed(); }); }
void TBrush::SetStyle(TBrushStyle value) { SetAndNotify(FStyle, value, [this] { Changed(); }); }

void TBrush::SetBitmap(const TBitmap* value) {
  // The brush keeps its own copy of the bitmap. Passing null when there is no bitmap reports no
  // change, while assigning any bitmap always fires Changed.
  if (!value) {
    if (!FBitmap) return;
    FBitmap.reset();
  } else {
    if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
    FBitmap->Assign(*value);
  }
  Changed();
}

void TBrush::Assign(const TPersistent& source) {
  // Unlike the pen's Assign, this fires Changed even when nothing differed, so the canvas always
  // reselects the brush.
  if (const auto* b = dynamic_cast<const TBrush*>(&source)) {
    if (b == this) return;
    FColor = b->FColor;
    FStyle = b->FStyle;
    if (b->FBitmap) {
      if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
      FBitmap->Assign(*b->FBitmap);
    } else {
      FBitmap.reset();
    }
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

PLO_PUBLISH(TBrush, TPersistent, table) {
  table.Color("Color", &TBrush::Color, &TBrush::SetColor, clWhite);
  table.Enum("Style", &TBrush::Style, &TBrush::SetStyle, bsSolid);
}

int FontSizeToHeight(int points) {
  // Sizes beyond about 1.6 billion points have no int height: they get the largest.
  return int(std::clamp<int64_t>(-Round(points * double(TFont::PixelsPerInch) / 72.0), std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max()));
}

TFont::TFont() = default;

void TFont::SetColor(TColor value) { SetAndNotify(FColor, value, [this] { Changed(); }); }
void TFont::SetHeight(int value) { SetAndNotify(FHeight, CheckedInteger("Height", value), [this] { Changed(); }); }
// The inverse of FontSizeToHeight: a height of -12 at 96 pixels per inch gives 9 points, and a
// positive height (a cell height) gives a negative size.
int TFont::Size() const { return -int(Round(FHeight * 72.0 / PixelsPerInch)); }
void TFont::SetSize(int points) { SetHeight(FontSizeToHeight(points)); }
void TFont::SetName(const QString& value) { SetAndNotify(FName, value, [this] { Changed(); }); }
void TFont::SetStyle(TFontStyles value) { SetAndNotify(FStyle, value, [this] { Changed(); }); }
void TFont::SetCharset(int value) { SetAndNotify(FCharset, CheckedInteger("Charset", value), [this] { Changed(); }); }
void TFont::SetPitch(TFontPitch value) { SetAndNotify(FPitch, value, [this] { Changed(); }); }
void TFont::SetOrientation(int value) {
  SetAndNotify(FOrientation, CheckedInteger("Orientation", value), [this] { Changed(); });
}
void TFont::SetQuality(TFontQuality value) { SetAndNotify(FQuality, value, [this] { Changed(); }); }
void TFont::SetCharacterExtra(int value) { SetAndNotify(FCharacterExtra, value, [this] { Changed(); }); }

// The attributes a device font is built from (colour, orientation, quality and character
// set are applied when drawing).
struct TDeviceFontKey {
  QString Name;
  int Height = 0;
  TFontStyles Style;
  TFontPitch Pitch = fpDefault;
  int CharacterExtra = 0;
  // The cache lookups in Device compare whole keys, and this defaulted equality is what they use.
  bool operator==(const TDeviceFontKey&) const = default;
};

// Holds the Qt font built once for one key, an antialiased and an aliased copy of it, its metrics,
// and a cache of text widths. A thread's list of these is shared by every TFont with the same
// attributes.
class TFont::TDeviceFont {
public:
  // Metrics is declared after Font, so it is built from the finished font; the two style-strategy
  // copies differ from Font only in antialiasing.
  explicit TDeviceFont(const TDeviceFontKey& key) : Key(key), Font(Build(key)), Metrics(Font) {
    Ascent = Metrics.ascent();
    Descent = Metrics.descent();
    SmoothFont = SharpFont = Font;
    SmoothFont.setStyleStrategy(QFont::PreferAntialias);
    SharpFont.setStyleStrategy(QFont::NoAntialias);
  }

  int TextWidth(const QString& text) const {
    // The width cache is mutable, so measuring through a const device font can fill it; being per
    // device font, it is shared by every TFont with that key.
    if (const auto found = Widths.constFind(text); found != Widths.cend()) return *found;
    // Cleared when full: labels change slowly, so the next repaints fill it again with
    // the texts in use.
    if (Widths.size() >= MaxWidths) Widths.clear();
    const int width = Metrics.horizontalAdvance(text);
    Widths.insert(text, width);
    return width;
  }

  const TDeviceFontKey Key;
  const QFont Font;
  QFont SmoothFont, SharpFont;
  int Ascent = 0, Descent = 0;

private:
  static constexpr qsizetype MaxWidths = 4096;

  static QFont Build(const TDeviceFontKey& key) {
    QFont f(SubstituteFontName(key.Name));
    // A negative height is the em size; a positive one the cell height, which for the
    // substituted faces is about 1.15 em.
    // In 64 bits: the most negative height has no int negation.
    const int64_t px = key.Height < 0 ? -int64_t(key.Height) : (key.Height == 0 ? 11 : Round(key.Height / 1.15));
    f.setPixelSize(int(std::clamp<int64_t>(px, 1, std::numeric_limits<int>::max())));
    f.setBold(key.Style.Contains(fsBold));
    f.setItalic(key.Style.Contains(fsItalic));
    f.setUnderline(key.Style.Contains(fsUnderline));
    f.setStrikeOut(key.Style.Contains(fsStrikeOut));
    if (key.Pitch == fpFixed) f.setFixedPitch(true);
    if (key.CharacterExtra != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, key.CharacterExtra);
    f.setKerning(false);  // the device places characters by their advance widths
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
  }

  const QFontMetrics Metrics;
  mutable QHash<QString, int> Widths;
};

const TFont::TDeviceFont& TFont::Device() const {
  // Colour, charset, orientation and quality are not in the key, so changing them keeps the device
  // font.
  const TDeviceFontKey key{FName, FHeight, FStyle, FPitch, FCharacterExtra};
  // While the key still matches, the font held by this TFont is returned without any search.
  if (FDevice && FDevice->Key == key) return *FDevice;
  // The device fonts in use on this thread, shared by every TFont with the same attributes
  // (a canvas font assigned from a chart's font finds the one already built; so does a font
  // made for one measurement). Few: cleared when full; fonts still holding one keep it. Like
  // the fonts themselves, a device font is used by one thread at a time.
  constexpr size_t MaxFonts = 64;
  thread_local std::vector<std::shared_ptr<const TDeviceFont>> kept;
  const auto found = std::find_if(kept.begin(), kept.end(), [&key](const auto& d) { return d->Key == key; });
  if (found != kept.end()) {
    FDevice = *found;
  } else {
    if (kept.size() >= MaxFonts) kept.clear();
    FDevice = kept.emplace_back(std::make_shared<const TDeviceFont>(key));
  }
  return *FDevice;
}

QFont TFont::ToQFont() const { return Device().Font; }
QFont TFont::PaintFont(bool antialiased) const { return antialiased ? Device().SmoothFont : Device().SharpFont; }
int TFont::TextWidth(const QString& text) const { return Device().TextWidth(text); }
int TFont::Ascent() const { return Device().Ascent; }
int TFont::Descent() const { return Device().Descent; }

void TFont::Assign(const TPersistent& source) {
  // Copies every attribute and always fires Changed. The device font is not copied; the next
  // Device call finds the shared one in the thread's list.
  if (const auto* f = dynamic_cast<const TFont*>(&source)) {
    if (f == this) return;
    FColor = f->FColor;
    FHeight = f->FHeight;
    FName = f->FName;
    FStyle = f->FStyle;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    FOrientation = f->FOrientation;
    FQuality = f->FQuality;
    FCharacterExtra = f->FCharacterExtra;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

PLO_PUBLISH(TFont, TPersistent, table) {
  // Charset is stored only when it differs from DEFAULT_CHARSET and must lie in 0 to 255. Height
  // has no default, so it is always written.
  table.Integer("Charset", &TFont::Charset, &TFont::SetCharset, DEFAULT_CHARSET).Range(0, 255);
  table.Color("Color", &TFont::Color, &TFont::SetColor, clWindowText);
  table.Integer("Height", &TFont::Height, &TFont::SetHeight, std::nullopt);
  table.String("Name", &TFont::Name, &TFont::SetName, QStringLiteral("Arial"));
  table.Integer("Orientation", &TFont::Orientation, &TFont::SetOrientation, 0);
  table.Enum("Pitch", &TFont::Pitch, &TFont::SetPitch, fpDefault);
  table.Set("Style", &TFont::Style, &TFont::SetStyle, TFontStyles{});
}

namespace {

// One name a description may ask for and the face drawn in its place.
struct TFontSubstitute {
  const char* Name;
  const char* Face;
};

// Metric-compatible faces installed by the setup.
constexpr TFontSubstitute FontSubstitutes[] = {
    {"Arial", "Liberation Sans"},          {"Helvetica", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},         {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"}, {"Segoe UI", "Liberation Sans"},
    {"Verdana", "DejaVu Sans"},            {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},    {"Courier", "Liberation Mono"},
    {"MS PGothic", "DejaVu Sans"},
};

}  // namespace

QString SubstituteFontName(const QString& name) {
  // Matching ignores case, so "arial" and "ARIAL" map alike; names not in the table are returned
  // unchanged.
  for (const TFontSubstitute& s : FontSubstitutes)
    if (name.compare(QLatin1String(s.Name), Qt::CaseInsensitive) == 0) return QString::fromLatin1(s.Face);
  return name;
}

void InstallFontSubstitutions() {
  // Also registers each pair with Qt's own substitution list, with DejaVu Sans as the second
  // choice. A QFont made with the requested name then falls back even without SubstituteFontName.
  for (const TFontSubstitute& s : FontSubstitutes)
    QFont::insertSubstitutions(QString::fromLatin1(s.Name),
                               {QString::fromLatin1(s.Face), QStringLiteral("DejaVu Sans")});
}

// ---- regions -----------------------------------------------------------------------------

TRegion TRegion::Rect(const TRect& r) { return TRegion(QRegion(NormalizeRect(r).ToQRect())); }

TRegion TRegion::Ellipse(const TRect& r) { return TRegion(QRegion(NormalizeRect(r).ToQRect(), QRegion::Ellipse)); }

TRegion TRegion::RoundRect(const TRect& r, int roundWidth, int roundHeight) {
  // Qt takes corner radii, so the rounding width and height are halved: a 10 × 6 rounding gives
  // radii 5 and 3. The shape is built through Path so it gets the same polygon conversion as other
  // paths.
  const TRect n = NormalizeRect(r);
  QPainterPath path;
  path.addRoundedRect(QRectF(n.Left, n.Top, n.Width(), n.Height()), roundWidth / 2.0, roundHeight / 2.0);
  return Path(path);
}

namespace {

// The pixels of a triangle or a convex quadrilateral, the same as Qt's scan conversion of
// the polygon (which costs tens of microseconds for a tall 3D box side) but built row by
// row: row y takes the pixels x with left <= x < right, where an edge from its upper end
// (x1, y1) to its lower end (x2, y2) crosses the rows y1 <= y < y2 at
// x1 + ceil((y - y1) * (x2 - x1) / (y2 - y1)); rows with the same span form one band.
// Nothing for other polygons (the caller asks Qt): a non-convex or self-crossing outline,
// more than four points, or a height beyond what a picture has.
std::optional<QRegion> ConvexPolygonRegion(std::span<const TPoint> points) {
  constexpr int64_t MaxRows = 1 << 16;
  // Only triangles and quadrilaterals are handled; a two-point line or a five-point shape goes to
  // Qt.
  const size_t n = points.size();
  if (n < 3 || n > 4) return std::nullopt;
  int turn = 0;  // the sign every non-zero turn must share
  for (size_t i = 0; i < n; ++i) {
    const TPoint& a = points[i];
    const TPoint& b = points[(i + 1) % n];
    const TPoint& c = points[(i + 2) % n];
    // Cross product of consecutive edges. For (0,0), (10,0), (10,10) it is 10 × 10 - 0 × 0 = 100,
    // a turn one way; a repeated or collinear point gives 0 and is skipped.
    const int64_t cross = int64_t(b.X - a.X) * (c.Y - b.Y) - int64_t(b.Y - a.Y) * (c.X - b.X);
    const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (sign == 0) continue;
    if (turn != 0 && sign != turn) return std::nullopt;
    turn = sign;
  }
  int top = points[0].Y, bottom = points[0].Y;
  for (const TPoint& p : points) {
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  if (turn == 0) return QRegion();  // every point on one line: no inside
  if (int64_t(bottom) - top > MaxRows) return std::nullopt;
  // Rounds up for either sign of numerator with a positive denominator: (7, 2) gives 4 and (-7, 2)
  // gives -3. The denominator is positive here because horizontal edges never reach it.
  const auto ceilDiv = [](int64_t num, int64_t den) { return num >= 0 ? (num + den - 1) / den : -(-num / den); };
  QVarLengthArray<QRect, 64> bands;
  for (int y = top; y < bottom; ++y) {
    int64_t left = std::numeric_limits<int64_t>::max(), right = std::numeric_limits<int64_t>::min();
    int crossings = 0;
    for (size_t i = 0; i < n; ++i) {
      TPoint upper = points[i], lower = points[(i + 1) % n];
      if (upper.Y > lower.Y) std::swap(upper, lower);
      // Each row belongs to an edge's half-open span of rows, so a shared vertex is counted once
      // and horizontal edges are skipped.
      if (y < upper.Y || y >= lower.Y) continue;
      // Triangle (0,0), (4,0), (0,4), row 1: the edge from (4,0) to (0,4) gives 4 + ceil(-4 / 4) =
      // 3, and the left edge gives 0. Pixels 0 to 2 are filled.
      const int64_t x = upper.X + ceilDiv(int64_t(y - upper.Y) * (lower.X - upper.X), lower.Y - upper.Y);
      left = std::min(left, x);
      right = std::max(right, x);
      ++crossings;
    }
    // A row that touches the outline only at a vertex, or whose span is empty, adds nothing.
    if (crossings < 2 || left >= right) continue;
    const QRect row(int(left), y, int(right - left), 1);
    // A row with the same span as the band just above extends that band downwards instead of
    // starting a new rectangle.
    if (!bands.isEmpty() && bands.back().bottom() == y - 1 && bands.back().left() == row.left() &&
        bands.back().right() == row.right())
      bands.back().setBottom(y);
    else
      bands.append(row);
  }
  QRegion region;
  // The bands run top to bottom with one rectangle each and no overlap, which is the sorted banded
  // form setRects expects.
  if (!bands.isEmpty()) region.setRects(bands.constData(), int(bands.size()));
  return region;
}

}  // namespace

TRegion TRegion::Polygon(std::span<const TPoint> points, TPolyFillMode mode) {
  // A convex outline covers the same pixels under either fill mode.
  if (std::optional<QRegion> convex = ConvexPolygonRegion(points)) return TRegion(std::move(*convex));
  QPolygon poly;
  poly.reserve(qsizetype(points.size()));
  for (const TPoint& p : points) poly.append(QPoint(p.X, p.Y));
  return TRegion(QRegion(poly, mode == pfmWinding ? Qt::WindingFill : Qt::OddEvenFill));
}

TRegion TRegion::Path(const QPainterPath& path) {
  // Each closed figure becomes a polygon region; even-odd overlaps cancel (xor), winding
  // overlaps merge.
  QRegion acc;
  // The path's own fill rule decides how its figures combine; each figure is rounded to integer
  // points and filled with winding on its own.
  const bool oddEven = path.fillRule() == Qt::OddEvenFill;
  for (const QPolygonF& poly : path.toSubpathPolygons()) {
    const QRegion r(poly.toPolygon(), Qt::WindingFill);
    acc = oddEven ? acc.xored(r) : acc.united(r);
  }
  return TRegion(acc);
}

bool TRegion::ContainsRect(const TRect& r) const {
  const TRect n = NormalizeRect(r);
  if (n.IsEmpty()) return true;
  // The region's rectangles lie in bands of whole rows, top to bottom, each band's left to
  // right without overlaps: every band over the rectangle's rows must have one rectangle
  // spanning its columns, and the bands must leave no row out.
  const QRect* const end = FRegion.end();
  // The region's rectangles are sorted by band, so a binary search skips the bands lying wholly
  // above the rectangle.
  const QRect* band = std::partition_point(FRegion.begin(), end,
                                           [&](const QRect& q) { return q.bottom() < n.Top; });
  int row = n.Top;  // the first row not yet known to be covered
  while (row < n.Bottom) {
    // A gap between bands, or the region ending above the rectangle's last row, leaves rows
    // uncovered.
    if (band == end || band->top() > row) return false;
    const int top = band->top();
    bool spanned = false;
    for (; band != end && band->top() == top; ++band)
      spanned = spanned || (band->left() <= n.Left && band->right() >= n.Right - 1);
    if (!spanned) return false;
    // TRect's Right is exclusive and QRect's right() inclusive, hence the - 1 above. For example,
    // the region (0,0)-(10,10) and the rectangle (2,2,10,5): right() 9 >= 10 - 1, and row becomes
    // 10, past Bottom 5, so it is contained.
    row = (band - 1)->bottom() + 1;
  }
  return true;
}

std::optional<TRect> TRegion::PartInsideAsRect(const TRect& r) const {
  // A part made of several rectangles, or none, gives null, and the caller keeps its full clip.
  const QRegion part = FRegion.intersected(NormalizeRect(r).ToQRect());
  if (part.rectCount() != 1) return std::nullopt;
  return TRect::FromQRect(part.boundingRect());
}

TRegion TRegion::Combine(const TRegion& other, TRegionMode mode) const {
  switch (mode) {
    // rgnCopy returns the other region unchanged; any value outside the enum leaves this region as
    // it is.
    case rgnAnd: return TRegion(FRegion.intersected(other.FRegion));
    case rgnOr: return TRegion(FRegion.united(other.FRegion));
    case rgnXor: return TRegion(FRegion.xored(other.FRegion));
    case rgnDiff: return TRegion(FRegion.subtracted(other.FRegion));
    case rgnCopy: return other;
  }
  return *this;
}

// ---- canvas ------------------------------------------------------------------------------

struct TCanvas::TSavedState {
  // Holds everything SaveState saves; Clip left empty means no clip at all.
  std::unique_ptr<TPen> Pen = std::make_unique<TPen>();
  std::unique_ptr<TBrush> Brush = std::make_unique<TBrush>();
  std::unique_ptr<TFont> Font = std::make_unique<TFont>();
  int TextAlign = 0;
  TBackMode BackMode = bmOpaque;
  TColor BackColor = clWhite;
  TPolyFillMode PolyFillMode = pfmAlternate;
  bool Antialias = false;
  QTransform Transform;
  std::optional<TRegion> Clip;
};

namespace {

// The next canvas objects version, process-wide (canvases live on several threads).
uint32_t NextObjectsVersion() {
  static std::atomic<uint32_t> counter{0};
  // The + 1 makes the first version 1. Relaxed ordering is enough because the value only has to
  // differ from the canvas's previous one.
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

TCanvas::TCanvas() : FObjectsVersion(NextObjectsVersion()) {
  // The canvas listens to its own pen, brush and font, so every change marks what Prepare must
  // select again.
  FPen.OnChange = [this](TPersistent* s) { ObjectChanged(s); };
  FBrush.OnChange = [this](TPersistent* s) { ObjectChanged(s); };
  FFont.OnChange = [this](TPersistent* s) { ObjectChanged(s); };
}

TCanvas::TCanvas(QPaintDevice* device) : TCanvas() { FDevice = device; }

TCanvas::~TCanvas() { Release(); }

void TCanvas::SetDevice(QPaintDevice* device) {
  // The same device keeps its painter; a new device ends the old painter first.
  if (device == FDevice) return;
  Release();
  FDevice = device;
}

void TCanvas::Release() {
  // Ends the painter so the device (a bitmap's QImage) can be read or replaced. The next drawing
  // call begins a new painter and selects everything again.
  FDirect = false;
  if (FPainter) {
    if (FPainter->isActive()) FPainter->end();
    FPainter.reset();
  }
}

void TCanvas::ResetPainterState() {
  // Returns an open painter to the canvas's starting state between pictures without ending it.
  if (!FPainter) return;
  FPainter->setClipping(false);
  FPainter->resetTransform();
  FPainter->setOpacity(1);
  FPainter->setBrushOrigin(0, 0);
  // Hints switched on since the painter opened are cleared first, then the opening hints are set
  // again.
  FPainter->setRenderHints(~FOpenedHints & FPainter->renderHints(), false);
  FPainter->setRenderHints(FOpenedHints);
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The font is left: setting one allocates, and only the canvas selects one outside a
  // saved state (PrepareText).
  FPenDirty = FBrushDirty = FStateDirty = FClipDirty = true;
  FDirect = false;
  // Direct callers of the previous picture restored what they saved by now.
  FPainterShared = false;
}

void TCanvas::ObjectChanged(TPersistent* sender) {
  // Only pen and brush changes move the canvas to a new objects version; font changes never do.
  if (sender != &FFont) FObjectsVersion = NextObjectsVersion();
  if (sender == &FPen) {
    FPenDirty = true;
    FStateDirty = true;  // the pen's mode is the device's raster mode
  } else if (sender == &FBrush) {
    FBrushDirty = true;
    // As the platform selects a brush: a solid brush paints text and pen gaps with its
    // colour, any other leaves them transparent.
    FBackColor = FBrush.Color();
    FBackMode = FBrush.Style() == bsSolid ? bmOpaque : bmTransparent;
    FStateDirty = true;
  } else if (sender == &FFont) {
    FFontDirty = true;
  }
}

void TCanvas::SetBackMode(TBackMode mode) {
  if (mode == FBackMode) return;
  FBackMode = mode;
  FStateDirty = true;
}

void TCanvas::SetBackColor(TColor color) {
  if (color == FBackColor) return;
  FBackColor = color;
  FStateDirty = true;
}

void TCanvas::SetAntialiasing(bool on) {
  // Antialiasing also decides whether PrepareText picks the smooth or the sharp font copy, so the
  // font is marked dirty too.
  if (on == FAntialias) return;
  FAntialias = on;
  FStateDirty = true;
  FFontDirty = true;
}

void TCanvas::SetWorldTransform(const QTransform& t) {
  // ApplyClip swaps the painter's transform around setting a clip, so a new transform also means
  // the clip is reapplied.
  FTransform = t;
  FStateDirty = true;
  FClipDirty = true;
}

QColor TCanvas::TColorToQColor(TColor color) const {
  // clNone becomes transparent and clDefault black. System colours are resolved through
  // ColorToRGB, and any other value keeps only its low 24 bits of RGB.
  if (color == clNone) return QColor(Qt::transparent);
  if (color == clDefault) return QColor(Qt::black);
  const TColor rgb = ColorToRGB(IsSystemColor(color) ? color : (color & 0xFFFFFF));
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

namespace {

// The geometry box of a shape drawn through a path: with a one-pixel outline the stroke
// runs through the centres of the first and last pixel columns and rows; a fill alone
// covers exactly the pixels whose centres lie in the box.
QRectF ShapeBox(const TRect& r, bool outlined) {
  // With a one-pixel outline, (0,0,10,10) gives QRectF(0.5, 0.5, 9, 9): the stroke runs through
  // the centres of columns and rows 0 and 9, so it stays inside the rectangle.
  if (outlined) return QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1);
  return QRectF(r.Left, r.Top, r.Width(), r.Height());
}

QColor ModeColor(TPenMode mode, QColor c) {
  // Pen modes that fix or invert the colour are done here, since ModeToComposition leaves them as
  // plain source-over. pmNotCopy turns (255,0,0) into (0,255,255).
  switch (mode) {
    case pmBlack: return QColor(0, 0, 0, c.alpha());
    case pmWhite: return QColor(255, 255, 255, c.alpha());
    case pmNotCopy: return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue(), c.alpha());
    default: return c;
  }
}

}  // namespace

QPen TCanvas::MakeQPen() const {
  // A clear style or the no-op mode gives no pen, so every stroke is skipped.
  if (FPen.Style() == psClear || FPen.Mode() == pmNop) return QPen(Qt::NoPen);
  const QColor color = ModeColor(FPen.Mode(), TColorToQColor(FPen.Color()));
  const int width = std::max(1, FPen.Width());
  QPen pen(color);
  if (width <= 1) {
    // A one-pixel pen; its flat cap leaves out a line's last pixel. It is one logical
    // pixel wide: one device pixel (cosmetic) at ratio 1, scaled with the device above.
    pen.setWidth(1);
    pen.setCosmetic(PixelRatio() == 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    QList<qreal> dashes;
    switch (FPen.Style()) {
      // One-pixel dash patterns are in pixels, because a one-pixel pen's pattern lengths equal
      // pixels.
      case psDash: dashes = {18, 6}; break;
      case psDot: dashes = {3, 3}; break;
      case psDashDot: dashes = {9, 6, 3, 6}; break;
      case psDashDotDot: dashes = {9, 3, 3, 3, 3, 3}; break;
      case psAlternate: dashes = {1, 1}; break;
      case psUserStyle:
        for (int d : FPen.UserDashes()) dashes.append(std::max(1, d));
        // An odd dash list gets its last entry repeated so the dashes come in pairs: {5, 2, 3}
        // becomes {5, 2, 3, 3}.
        if (dashes.size() % 2) dashes.append(dashes.back());
        break;
      default: break;
    }
    if (!dashes.isEmpty()) pen.setDashPattern(dashes);
  } else {
    pen.setWidth(width);
    pen.setCapStyle(FPen.Cap() == pcRound ? Qt::RoundCap : FPen.Cap() == pcSquare ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(FPen.Join() == pjRound ? Qt::RoundJoin : FPen.Join() == pjBevel ? Qt::BevelJoin : Qt::MiterJoin);
    switch (FPen.Style()) {
      case psDash: pen.setStyle(Qt::DashLine); break;
      case psDot: case psAlternate: pen.setStyle(Qt::DotLine); break;
      case psDashDot: pen.setStyle(Qt::DashDotLine); break;
      case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
      case psUserStyle: {
        QList<qreal> dashes;
        // Qt measures a dash pattern in pen widths, so user lengths are divided by the width: a
        // dash of 12 with a 3-pixel pen becomes 4. Nothing goes below 1.
        for (int d : FPen.UserDashes()) dashes.append(std::max(1.0, double(d) / width));
        if (dashes.size() % 2) dashes.append(dashes.back());
        if (!dashes.isEmpty()) pen.setDashPattern(dashes);
        break;
      }
      default: break;
    }
  }
  return pen;
}

QBrush TCanvas::MakeQBrush() const {
  // A non-empty bitmap overrides both style and colour; otherwise the colour is recoloured by the
  // pen's mode, as in MakeQPen.
  if (FBrush.Style() == bsClear) return QBrush(Qt::NoBrush);
  if (FBrush.Bitmap() && !FBrush.Bitmap()->Empty()) return QBrush(FBrush.Bitmap()->Image());
  const QColor color = ModeColor(FPen.Mode(), TColorToQColor(FBrush.Color()));
  switch (FBrush.Style()) {
    case bsHorizontal: return QBrush(color, Qt::HorPattern);
    case bsVertical: return QBrush(color, Qt::VerPattern);
    case bsFDiagonal: return QBrush(color, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(color, Qt::BDiagPattern);
    case bsCross: return QBrush(color, Qt::CrossPattern);
    case bsDiagCross: return QBrush(color, Qt::DiagCrossPattern);
    default: return QBrush(color);
  }
}

const TCanvas::TDevicePen& TCanvas::DevicePen() {
  const QColor color = TColorToQColor(FPen.Color());
  const bool userDashes = FPen.Style() == psUserStyle;
  // The key holds every input MakeQPen reads, including whether the pixel ratio is 1, on which the
  // cosmetic flag depends.
  const TDevicePenKey key{color,       FPen.Style(), FPen.Mode(), FPen.Width(), FPen.Cap(),
                          FPen.Join(), userDashes ? FPen.UserDashes() : std::vector<int>(), PixelRatio() != 1};
  return FDevicePens.Get(key, [this] {
    // The square-cap twin is built with the pen, so that ExactLines drawing swaps pens without
    // rebuilding one.
    TDevicePen made{MakeQPen(), {}};
    made.SquareCapPen = made.Pen;
    made.SquareCapPen.setCapStyle(Qt::SquareCap);
    return made;
  });
}

QBrush TCanvas::DeviceBrush() {
  // Bitmap brushes are built each time; only solid and hatched brushes are looked up by colour and
  // style.
  if (FBrush.Bitmap() && !FBrush.Bitmap()->Empty()) return MakeQBrush();
  // The pen's mode recolours the brush too.
  const QColor color = ModeColor(FPen.Mode(), TColorToQColor(FBrush.Color()));
  return FDeviceBrushes.Get({color, FBrush.Style()}, [this] { return MakeQBrush(); });
}

QPainter::CompositionMode TCanvas::ModeToComposition(TPenMode mode) const {
  // pmNop keeps the destination. pmCopy, pmBlack, pmWhite and pmNotCopy draw with plain
  // source-over, their colours already adjusted by ModeColor.
  switch (mode) {
    case pmNop: return QPainter::CompositionMode_Destination;
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

void TCanvas::ApplyClip() {
  FClipDirty = false;
  if (!FPainter) return;
  if (!FClip) {
    FPainter->setClipping(false);
    return;
  }
  // The painter builds (allocates) new clip data for every region set: the region it
  // holds already, only switched off since, is switched back on instead.
  if (FPainterClip == FClip) {
    // Reusing the held region avoids the allocation that setting a new one costs.
    FPainter->setClipping(true);
    return;
  }
  // Clip regions are in device pixels: set them under the identity transform.
  FPainter->resetTransform();
  FPainter->setClipRegion(FClip->ToQRegion());
  FPainter->setTransform(FTransform);
  // A direct caller may restore a state saved before this clip.
  if (!FPainterShared) FPainterClip = FClip;
}

bool TCanvas::Prepare() {
  // Opens the painter on first use; with no device, or when begin fails, it returns false and
  // every drawing method does nothing.
  if (!FDevice) return false;
  if (!FPainter) {
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(FDevice)) {
      FPainter.reset();
      return false;
    }
    FOpenedHints = FPainter->renderHints();
    FPainterClip.reset();
    FPainterShared = false;
    FPenDirty = FBrushDirty = FFontDirty = FStateDirty = FClipDirty = true;
    // Counting begins lets PopClip tell whether a painter save was made on the painter still open.
    ++FPainterBegins;
  }
  if (FDirect) {
    // A direct caller changed the painter's pen, brush, composition and hints.
    FPenDirty = FBrushDirty = FStateDirty = true;
    FDirect = false;
  }
  if (FPenDirty) {
    const TDevicePen& pen = DevicePen();
    FQPen = pen.Pen;
    FQSquareCapPen = pen.SquareCapPen;
    FPainter->setPen(FQPen);
    FPenDirty = false;
  }
  if (FBrushDirty) {
    FQBrush = DeviceBrush();
    FPainter->setBrush(FQBrush);
    FBrushDirty = false;
  }
  if (FStateDirty) {
    // The composition comes from the pen's mode, so a pen change also marks the state dirty.
    const QPainter::CompositionMode mode = ModeToComposition(FPen.Mode());
    FPainter->setCompositionMode(mode);
    const bool rasterOp = mode != QPainter::CompositionMode_SourceOver;
    // Antialiasing is used only with plain source-over drawing, never together with a raster
    // operation.
    FPainter->setRenderHint(QPainter::Antialiasing, FAntialias && !rasterOp);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, FSmoothScale);
    FPainter->setBackgroundMode(FBackMode == bmOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
    const QColor back = TColorToQColor(FBackColor);
    // The background brush is rebuilt only when its colour changes, so repeated Prepare calls
    // allocate nothing.
    if (FQBackground.color() != back || FQBackground.style() != Qt::SolidPattern) FQBackground = QBrush(back);
    FPainter->setBackground(FQBackground);
    FPainter->setTransform(FTransform);
    FStateDirty = false;
  }
  if (FClipDirty) ApplyClip();
  return true;
}

bool TCanvas::PrepareText() {
  if (!Prepare()) return false;
  if (FFontDirty) {
    // The smooth font copy is used for best and ClearType quality, or for default quality when the
    // canvas antialiases; every other quality gets the sharp copy.
    const bool smooth = FFont.Quality() == fqBest || FFont.Quality() == fqClearType ||
                        (FFont.Quality() == fqDefault && FAntialias);
    FPainter->setFont(FFont.PaintFont(smooth));
    FFontDirty = false;
  }
  return true;
}

QPainter* TCanvas::Painter() {
  if (!Prepare()) return nullptr;
  // The caller may restore a clip saved before the one the canvas set last.
  FPainterShared = true;
  FPainterClip.reset();
  return FPainter.get();
}

QPainter* TCanvas::DirectPainter(bool& unchanged) {
  // True only when the painter was already handed out directly and no Prepare has run since, so
  // the caller's own settings are still on it.
  unchanged = FPainter && FDirect;
  if (!FPainter && !Prepare()) return nullptr;
  if (FClipDirty) ApplyClip();
  // Of the device state only the transform concerns a direct caller; the rest is
  // reselected by the next Prepare.
  if (FStateDirty && FPainter->transform() != FTransform) FPainter->setTransform(FTransform);
  FDirect = true;
  // A direct caller neither saves and restores nor clips: the clip the canvas set last is
  // still the painter's, so the clip shortcut stays on.
  return FPainter.get();
}

TRect TCanvas::DeviceRect() const {
  // The device's size in its own units; without a device the rectangle is empty.
  if (!FDevice) return TRect();
  return TRect(0, 0, FDevice->width(), FDevice->height());
}

TRect TCanvas::ClipRect() const {
  // With no clip the whole device counts; otherwise the clip's bounds, cut to the device.
  if (!FClip) return DeviceRect();
  return IntersectRect(FClip->Bounds(), DeviceRect());
}

bool TCanvas::PtVisible(int x, int y) const {
  if (!DeviceRect().Contains({x, y})) return false;
  return !FClip || FClip->Contains(x, y);
}

void TCanvas::SelectClipRegion(const std::optional<TRegion>& region) {
  // A null region removes the clip; the painter follows on the next Prepare.
  FClip = region;
  FClipDirty = true;
}

void TCanvas::CombineClipRegion(const TRegion& region, TRegionMode mode) {
  // Without a clip the base is the device rectangle. For example, with no clip on a 100 × 100
  // device, an And with (10,10,50,50) keeps that region as it is, since it lies inside the device.
  FClipDirty = true;
  // A region inside the device is its own intersection with the device rectangle: it is
  // kept (shared, nothing built).
  const TRect device = DeviceRect();
  if (mode == rgnAnd && (FClip ? FClip->ContainsRect(region.Bounds())
                               : IntersectRect(device, region.Bounds()) == region.Bounds())) {
    FClip = region;
    return;
  }
  const TRegion base = FClip ? *FClip : TRegion::Rect(device);
  FClip = base.Combine(region, mode);
}

void TCanvas::PushClip(const TRegion& region) {
  // A PainterBegin of 0 records that no painter save was made, as while a path is recorded or when
  // the painter cannot open.
  TPushedClip pushed{FClip, 0};
  // The wider clip goes onto the painter first, then into its saved state.
  if (!FRecording && Prepare()) {
    // The painter's save happens before the narrower clip is set, so restoring it brings back the
    // wider clip.
    FPainter->save();
    pushed.PainterBegin = FPainterBegins;
  }
  // A region wholly inside the clip is the intersection itself: the painter takes it as it
  // is instead of cutting it out of a clip of many rectangles (a 3D chart's) at every push.
  const bool outerCuts = FClip && !FClip->ContainsRect(region.Bounds());
  CombineClipRegion(region, rgnAnd);
  if (pushed.PainterBegin != 0) {
    // Clip regions are in device pixels: set under the identity transform.
    FPainter->resetTransform();
    FPainter->setClipRegion(region.ToQRegion(), outerCuts ? Qt::IntersectClip : Qt::ReplaceClip);
    FPainter->setTransform(FTransform);
    FPainterClip.reset();
    FClipDirty = false;
  }
  FPushedClips.push_back(std::move(pushed));
}

void TCanvas::PopClip() {
  // Popping with nothing pushed does nothing.
  if (FPushedClips.empty()) return;
  TPushedClip pushed = std::move(FPushedClips.back());
  FPushedClips.pop_back();
  FClip = std::move(pushed.Outer);
  // The painter is restored only if its save was made on the painter still open; otherwise the
  // outer clip is set again by the next Prepare.
  if (pushed.PainterBegin != 0 && FPainter && FPainter->isActive() && pushed.PainterBegin == FPainterBegins) {
    FPainter->restore();
    FPainterClip.reset();
    // A painter restore also brings back the painter's pen, brush and font, so these are marked
    // for selection again.
    FPenDirty = FBrushDirty = FFontDirty = FStateDirty = true;
    FClipDirty = false;
  } else {
    FClipDirty = true;
  }
}

void TCanvas::SaveState() {
  // Saves the canvas's own settings, not the painter's. Nothing reaches the painter until the next
  // Prepare after RestoreState.
  TSavedState s;
  s.Pen->Assign(FPen);
  s.Brush->Assign(FBrush);
  s.Font->Assign(FFont);
  s.TextAlign = FTextAlign;
  s.BackMode = FBackMode;
  s.BackColor = FBackColor;
  s.PolyFillMode = FPolyFillMode;
  s.Antialias = FAntialias;
  s.Transform = FTransform;
  s.Clip = FClip;
  FSaved.push_back(std::move(s));
}

void TCanvas::RestoreState() {
  if (FSaved.empty()) return;
  TSavedState s = std::move(FSaved.back());
  FSaved.pop_back();
  // Assigning the brush runs ObjectChanged, which overwrites back mode and colour; the saved
  // values are therefore put back after it.
  FPen.Assign(*s.Pen);
  FBrush.Assign(*s.Brush);
  FFont.Assign(*s.Font);
  FTextAlign = s.TextAlign;
  FBackMode = s.BackMode;
  FBackColor = s.BackColor;
  FPolyFillMode = s.PolyFillMode;
  FAntialias = s.Antialias;
  FTransform = s.Transform;
  FClip = s.Clip;
  FPenDirty = FBrushDirty = FFontDirty = FStateDirty = FClipDirty = true;
}

// -- lines

void TCanvas::LineTo(int x, int y) {
  if (FRecording) {
    // A move is added only when the path is empty or the pen has moved since, so consecutive
    // LineTo calls form one figure.
    if (FPath.elementCount() == 0 || FPath.currentPosition() != QPointF(FPenPos.X, FPenPos.Y))
      FPath.moveTo(FPenPos.X, FPenPos.Y);
    FPath.lineTo(x, y);
    FPenPos = {x, y};
    return;
  }
  // The end point's pixel is left as it was, following the device rule for lines.
  if (Prepare() && FQPen.style() != Qt::NoPen) DrawSegmentsExcludingEnd(&FPenPos, nullptr, 0, {x, y});
  FPenPos = {x, y};
}

// Qt's cosmetic flat cap drops the pixel at the far end of a line only for some
// directions, so the device rule is kept by hand: the segments are drawn with both ends
// and the end pixel is put back as it was before the last segment.
bool TCanvas::ExactLines() const {
  // The end pixel can be saved and put back only on a QImage with a cosmetic, aliased pen and no
  // transform, where logical points are the device's pixels.
  return dynamic_cast<QImage*>(FDevice) && FQPen.isCosmetic() && !FPainter->testRenderHint(QPainter::Antialiasing) &&
         FTransform.isIdentity();
}

void TCanvas::LineToEach(std::span<const TPoint> points) {
  if (points.empty()) return;
  // While recording, without a painter or without a pen, each point goes through LineTo one by
  // one.
  if (FRecording || !Prepare() || FQPen.style() == Qt::NoPen) {
    for (const TPoint& p : points) LineTo(p.X, p.Y);
    return;
  }
  // Every line but the last at once, their end pixels lit: each is the next one's start,
  // which that line lights anyway. The last keeps the device rule.
  FLineBuffer.clear();
  TPoint from = FPenPos;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    // Zero-length segments are skipped, since they would light a pixel the device leaves dark.
    if (!(points[i] == from)) FLineBuffer.emplace_back(from.X, from.Y, points[i].X, points[i].Y);
    from = points[i];
  }
  if (!FLineBuffer.empty()) {
    if (ExactLines()) {
      FPainter->setPen(SquareCapPen());
      FPainter->drawLines(FLineBuffer.data(), int(FLineBuffer.size()));
      FPainter->setPen(FQPen);
    } else {
      FPainter->drawLines(FLineBuffer.data(), int(FLineBuffer.size()));
    }
  }
  DrawSegmentsExcludingEnd(&from, nullptr, 0, points.back());
  FPenPos = points.back();
}

const QPen& TCanvas::SquareCapPen() { return FQSquareCapPen; }

void TCanvas::DrawSegmentsExcludingEnd(const TPoint* first, const QPointF* middle, int middleCount, TPoint end) {
  // Two input forms: a single segment from *first to end, or a polyline in middle whose last point
  // is end.
  auto* image = dynamic_cast<QImage*>(FDevice);
  if (!ExactLines()) {
    if (middle)
      FPainter->drawPolyline(middle, middleCount);
    else
      FPainter->drawLine(first->X, first->Y, end.X, end.Y);
    return;
  }
  FPainter->setPen(SquareCapPen());
  QPoint from(first ? QPoint(first->X, first->Y) : QPoint());
  if (middle) {
    // All segments but the last are drawn at once with square caps, lighting their ends; the last
    // one starts from the second-to-last point.
    if (middleCount > 2) FPainter->drawPolyline(middle, middleCount - 1);
    from = middle[middleCount - 2].toPoint();
  }
  const bool keep = image->valid(end.X, end.Y);
  // The end pixel is read before the last segment is drawn and written back after it: a line from
  // (0,0) to (10,5) keeps (10,5) unchanged.
  const QRgb saved = keep ? image->pixel(end.X, end.Y) : 0;
  if (from == QPoint(end.X, end.Y)) {
    FPainter->setPen(FQPen);
    return;  // a zero-length segment draws nothing
  }
  FPainter->drawLine(from, QPoint(end.X, end.Y));
  if (keep) image->setPixel(end.X, end.Y, saved);
  FPainter->setPen(FQPen);
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  if (points.empty()) return;
  if (FRecording) {
    FPath.moveTo(points[0].X, points[0].Y);
    for (size_t i = 1; i < points.size(); ++i) FPath.lineTo(points[i].X, points[i].Y);
    return;
  }
  // Recorded points join the path even when there is only one; outside a path a single point draws
  // nothing.
  if (points.size() < 2 || !Prepare() || FQPen.style() == Qt::NoPen) return;
  // Floating-point points: Qt strokes them where they are, while it copies integer points
  // into floating point first (an allocation for every polyline of more than 128 points).
  FPolylineBuffer.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) FPolylineBuffer[i] = QPointF(points[i].X, points[i].Y);
  const int n = int(FPolylineBuffer.size());
  if (FQPen.isCosmetic() || FQPen.width() <= 1) {
    DrawSegmentsExcludingEnd(nullptr, FPolylineBuffer.data(), n, points.back());
    return;
  }
  // Wide pens: consecutive chunks share their joining point.
  for (int start = 0; start < n - 1; start += WidePolylineChunk - 1) {
    const int count = std::min(WidePolylineChunk, n - start);
    FPainter->drawPolyline(FPolylineBuffer.data() + start, count);
  }
}

void TCanvas::PolyBezier(std::span<const TPoint> points) {
  // A curve needs a start and three points per segment. Points left over after the last full group
  // of three are ignored, and the curve is stroked only.
  if (points.size() < 4) return;
  QPainterPath path;
  path.moveTo(points[0].X, points[0].Y);
  for (size_t i = 1; i + 2 < points.size(); i += 3)
    path.cubicTo(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X, points[i + 2].Y);
  if (FRecording) {
    FPath.addPath(path);
    return;
  }
  if (!Prepare()) return;
  FPainter->strokePath(path, FQPen);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (points.empty()) return;
  // Recorded polygons are closed figures in the path.
  if (FRecording) {
    QPolygonF poly;
    for (const TPoint& p : points) poly.append(QPointF(p.X, p.Y));
    FPath.addPolygon(poly);
    FPath.closeSubpath();
    return;
  }
  // A single point draws nothing outside a recorded path.
  if (points.size() < 2 || !Prepare()) return;
  FPointBuffer.resize(points.size());
  QPoint least(points[0].X, points[0].Y), most = least;
  for (size_t i = 0; i < points.size(); ++i) {
    FPointBuffer[i] = QPoint(points[i].X, points[i].Y);
    least = QPoint(std::min(least.x(), points[i].X), std::min(least.y(), points[i].Y));
    most = QPoint(std::max(most.x(), points[i].X), std::max(most.y(), points[i].Y));
  }
  // Qt cuts every span against a clip of many rectangles (a 3D chart's box sides): a
  // polygon gets the cheapest clip that gives the same pixels. The device rectangle takes
  // in the pen's width and a pixel of anti-aliased edge.
  const int reach = std::max(1, FPen.Width()) + 1;
  // The bounds grow by the pen's width plus one pixel: a 3-pixel pen grows them by 4 on every
  // side.
  const QRect device = FTransform.mapRect(QRect(least, most)).adjusted(-reach, -reach, reach, reach);
  const TShapeClip clip = BeginShapeClip(TRect::FromQRect(device));
  FPainter->drawPolygon(FPointBuffer.data(), int(FPointBuffer.size()),
                        FPolyFillMode == pfmWinding ? Qt::WindingFill : Qt::OddEvenFill);
  EndShapeClip(clip);
}

TCanvas::TShapeClip TCanvas::BeginShapeClip(const TRect& reach) {
  // Three outcomes: the bounds lie wholly inside the clip, so clipping is switched off; the clip
  // inside them is one rectangle, so it replaces the clip inside a painter save; or the clip is
  // kept.
  if (!FClip || !FPainter) return TShapeClip::Kept;
  if (FClip->ContainsRect(reach)) {
    FPainter->setClipping(false);
    return TShapeClip::Off;
  }
  const std::optional<TRect> part = FClip->PartInsideAsRect(reach);
  if (!part) return TShapeClip::Kept;
  FPainter->save();
  // Clip rectangles are in device pixels: set under the identity transform.
  const QTransform t = FPainter->transform();
  FPainter->resetTransform();
  FPainter->setClipRect(part->ToQRect(), Qt::ReplaceClip);
  FPainter->setTransform(t);
  return TShapeClip::Narrowed;
}

void TCanvas::EndShapeClip(TShapeClip clip) {
  // Each outcome is undone its own way; a kept clip needs nothing.
  if (clip == TShapeClip::Off) FPainter->setClipping(true);
  else if (clip == TShapeClip::Narrowed) FPainter->restore();
}

void TCanvas::PolyPolygon(std::span<const TPoint> points, std::span<const int> counts) {
  QPainterPath path;
  path.setFillRule(FPolyFillMode == pfmWinding ? Qt::WindingFill : Qt::OddEvenFill);
  size_t at = 0;
  for (int count : counts) {
    // A non-positive count, or one that runs past the points, ends the figures there; the figures
    // before it are still drawn.
    if (count <= 0 || at + size_t(count) > points.size()) break;
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly.append(QPointF(points[at + i].X, points[at + i].Y));
    path.addPolygon(poly);
    path.closeSubpath();
    at += size_t(count);
  }
  DrawShapePath(path, true);
}

// Filled shapes with a visible pen are drawn on the box shrunk by one pixel, so that the
// one-pixel outline lands on the last column and row inside; without a pen the fill
// alone covers exactly the box. While a path is recorded the shape joins it instead.
void TCanvas::DrawShapePath(const QPainterPath& path, bool fill) {
  // Recording adds the shape whether or not a painter could open.
  if (FRecording) {
    FPath.addPath(path);
    return;
  }
  if (!Prepare()) return;
  if (fill)
    FPainter->drawPath(path);
  else
    FPainter->strokePath(path, FQPen);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  // The shape is recorded as given, even when empty.
  const TRect r = NormalizeRect(TRect(x1, y1, x2, y2));
  if (FRecording) {
    FPath.addRect(QRectF(r.Left, r.Top, r.Width(), r.Height()));
    return;
  }
  if (r.IsEmpty() || !Prepare()) return;
  if (FQPen.style() == Qt::NoPen)
    FPainter->drawRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
  else
    FPainter->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int roundWidth, int roundHeight) {
  const TRect r = NormalizeRect(TRect(x1, y1, x2, y2));
  // The pen is read through MakeQPen, not FQPen, because Prepare may not have run yet, for example
  // while recording.
  const bool pen = MakeQPen().style() != Qt::NoPen;
  const QRectF box = ShapeBox(r, pen);
  // Radii are capped at half the box, so an oversized rounding draws an ellipse, not a broken
  // shape.
  const double rx = std::min(std::abs(roundWidth) / 2.0, box.width() / 2);
  const double ry = std::min(std::abs(roundHeight) / 2.0, box.height() / 2);
  if (FRecording) {
    FPath.addRoundedRect(box, rx, ry);
    return;
  }
  if (r.IsEmpty() || !Prepare()) return;
  FPainter->drawRoundedRect(box, rx, ry);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  const TRect r = NormalizeRect(TRect(x1, y1, x2, y2));
  if (FRecording) {
    FPath.addEllipse(QRectF(r.Left, r.Top, r.Width(), r.Height()));
    return;
  }
  if (r.IsEmpty() || !Prepare()) return;
  // The same one-pixel shrink as Rectangle keeps an outlined ellipse inside the given rectangle.
  if (FQPen.style() == Qt::NoPen)
    FPainter->drawEllipse(QRect(r.Left, r.Top, r.Width(), r.Height()));
  else
    FPainter->drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

namespace {

enum class TArcShape { Open, Pie, Chord };

// The part of the ellipse in `box` from the ray towards (x3,y3) counter-clockwise to the
// ray towards (x4,y4): the arc alone, closed through the centre, or closed by its chord.
QPainterPath ArcPath(const QRectF& box, int x3, int y3, int x4, int y4, TArcShape shape) {
  const QPointF c = box.center();
  // Angles counter-clockwise from the positive x axis, y pointing down on the device.
  const double start = std::atan2(-(y3 - c.y()), x3 - c.x()) * 180.0 / std::numbers::pi;
  const double end = std::atan2(-(y4 - c.y()), x4 - c.x()) * 180.0 / std::numbers::pi;
  double sweep = end - start;
  while (sweep <= 0) sweep += 360.0;
  if (sweep > 360.0) sweep -= 360.0;
  if (std::abs(sweep - 360.0) < 1e-9 || sweep < 1e-9) sweep = 360.0;  // equal rays: the whole ellipse
  QPainterPath path;
  if (shape == TArcShape::Pie)
    path.moveTo(c);
  else
    path.arcMoveTo(box, start);
  path.arcTo(box, start, sweep);
  if (shape != TArcShape::Open) path.closeSubpath();
  return path;
}

}  // namespace

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  // An arc is stroked only, so its box is always the outline box.
  const QRectF box = ShapeBox(NormalizeRect(TRect(x1, y1, x2, y2)), true);
  DrawShapePath(ArcPath(box, x3, y3, x4, y4, TArcShape::Open), false);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  const QRectF box = ShapeBox(NormalizeRect(TRect(x1, y1, x2, y2)), MakeQPen().style() != Qt::NoPen);
  DrawShapePath(ArcPath(box, x3, y3, x4, y4, TArcShape::Pie), true);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  const QRectF box = ShapeBox(NormalizeRect(TRect(x1, y1, x2, y2)), MakeQPen().style() != Qt::NoPen);
  DrawShapePath(ArcPath(box, x3, y3, x4, y4, TArcShape::Chord), true);
}

void TCanvas::AngleArc(int x, int y, int radius, double startDegrees, double sweepDegrees) {
  // A line runs from the current pen position to the arc's start, then along the arc. The pen ends
  // at the arc's end, rounded to whole pixels.
  const QRectF box(x - radius, y - radius, 2.0 * radius, 2.0 * radius);
  QPainterPath path;
  path.moveTo(FPenPos.X, FPenPos.Y);
  path.arcTo(box, startDegrees, sweepDegrees);
  const QPointF end = path.currentPosition();
  FPenPos = {int(Round(end.x())), int(Round(end.y()))};
  DrawShapePath(path, false);
}

void TCanvas::FillRect(const TRect& rect) {
  const TRect r = NormalizeRect(rect);
  // Fills with the current brush and does nothing while a path is recorded.
  if (FRecording || r.IsEmpty() || !Prepare() || FQBrush.style() == Qt::NoBrush) return;
  FPainter->fillRect(r.ToQRect(), FQBrush);
}

void TCanvas::FrameRect(const TRect& rect) {
  const TRect r = NormalizeRect(rect);
  if (r.IsEmpty() || !Prepare()) return;
  // Always a solid one-pixel frame in the brush's colour, whatever the brush style, laid inside
  // the rectangle.
  const QBrush b(TColorToQColor(FBrush.Color()));
  FPainter->fillRect(QRect(r.Left, r.Top, r.Width(), 1), b);
  FPainter->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), b);
  FPainter->fillRect(QRect(r.Left, r.Top, 1, r.Height()), b);
  FPainter->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), b);
}

void TCanvas::FillRegion(const TRegion& region) {
  // An empty region or a clear brush draws nothing.
  if (region.IsEmpty() || !Prepare() || FQBrush.style() == Qt::NoBrush) return;
  QPainterPath path;
  path.addRegion(region.ToQRegion());
  FPainter->fillPath(path, FQBrush);
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  auto* image = dynamic_cast<QImage*>(FDevice);
  // Works only on a QImage device and only within the clip's bounds.
  const TRect r = IntersectRect(NormalizeRect(rect), ClipRect());
  if (!image || r.IsEmpty()) return;
  // The painter is ended so the pixels read here include everything drawn so far.
  Release();
  // Every other pixel of the frame, inverted: drawing it twice restores the pixels.
  auto flip = [&](int x, int y) {
    if (((x + y) & 1) == 0) image->setPixel(x, y, image->pixel(x, y) ^ 0x00FFFFFFu);
  };
  for (int x = r.Left; x < r.Right; ++x) {
    flip(x, r.Top);
    if (r.Bottom - 1 > r.Top) flip(x, r.Bottom - 1);
  }
  // The side columns skip the corner pixels, which the top and bottom rows already flipped, so no
  // pixel is flipped twice.
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    flip(r.Left, y);
    if (r.Right - 1 > r.Left) flip(r.Right - 1, y);
  }
}

namespace {

// The device pixel under the top-left corner of logical pixel (x, y).
QPoint DevicePixel(const QImage& image, int x, int y) {
  const double r = image.devicePixelRatio();
  // At ratio 2, (3,4) becomes (6,8); at 1.5 it becomes (4,6).
  return r == 1 ? QPoint(x, y) : QPoint(int(std::floor(x * r)), int(std::floor(y * r)));
}

}  // namespace

double TCanvas::PixelRatio() const { return FDevice ? FDevice->devicePixelRatioF() : 1; }

TColor TCanvas::Pixel(int lx, int ly) {
  // Reads in logical coordinates; a device that is not a QImage, or a point outside it, gives
  // clNone.
  const auto* image = dynamic_cast<QImage*>(FDevice);
  if (!image) return clNone;
  const auto [x, y] = DevicePixel(*image, lx, ly);
  if (!image->valid(x, y)) return clNone;
  const QRgb p = image->pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  auto* image = dynamic_cast<QImage*>(FDevice);
  if (!image || !PtVisible(x, y)) return;
  // The whole logical pixel: every device pixel it covers.
  const QPoint from = DevicePixel(*image, x, y), to = DevicePixel(*image, x + 1, y + 1);
  const QColor c = TColorToQColor(color);
  for (int dy = from.y(); dy < std::max(to.y(), from.y() + 1); ++dy)
    for (int dx = from.x(); dx < std::max(to.x(), from.x() + 1); ++dx)
      if (image->valid(dx, dy)) image->setPixelColor(dx, dy, c);
}

// -- text

TSize FontTextExtent(const TFont& font, const QString& text) {
  // The height is ascent plus descent, the same cell PaintTextCell fills as background.
  return TSize(font.TextWidth(text), font.Ascent() + font.Descent());
}

int TCanvas::FontAscent() const { return FFont.Ascent(); }
int TCanvas::FontDescent() const { return FFont.Descent(); }

// The baseline origin of the text relative to its anchor, in the text's own (rotated)
// frame, and the rotation in degrees counter-clockwise.
QPointF TCanvas::TextOrigin(const QString& text, double& angleDeg) const {
  const int width = FFont.TextWidth(text);
  // Alignment moves the origin so that (x, y) is the chosen anchor: width 40 with TA_CENTER gives
  // dx -20. By default dy is the ascent, so y is the top of the text; baseline alignment gives 0.
  int dx = 0;
  switch (FTextAlign & TA_HORZMASK) {
    case TA_CENTER: dx = -(width / 2); break;
    case TA_RIGHT: dx = -width; break;
    default: break;
  }
  int dy = FFont.Ascent();
  switch (FTextAlign & TA_VERTMASK) {
    case TA_BASELINE: dy = 0; break;
    case TA_BOTTOM: dy = -FFont.Descent(); break;
    default: break;
  }
  // Orientation is in tenths of a degree: 900 gives 90°.
  angleDeg = FFont.Orientation() / 10.0;
  return QPointF(dx, dy);
}

void TCanvas::TextOut(int x, int y, const QString& text) {
  // Recorded text becomes glyph outlines, moved to the anchor and rotated like drawn text.
  if (FRecording) {
    double angle = 0;
    const QPointF origin = TextOrigin(text, angle);
    QPainterPath t;
    t.addText(origin, FFont.ToQFont(), text);
    QTransform m;
    m.translate(x, y);
    m.rotate(-angle);
    FPath.addPath(m.map(t));
    return;
  }
  PaintTextCell(x, y, text, FBackMode == bmOpaque, true);
}

void TCanvas::FillTextBackground(int x, int y, const QString& text) {
  // Fills the text's background cell whatever the back mode, without glyphs.
  if (!FRecording) PaintTextCell(x, y, text, true, false);
}

void TCanvas::PaintTextCell(int x, int y, const QString& text, bool background, bool glyphs) {
  if (text.isEmpty() || !PrepareText()) return;
  double angle = 0;
  const QPointF origin = TextOrigin(text, angle);
  const QFontMetrics fm(FPainter->font());
  const bool rotated = angle != 0;
  if (rotated) {
    FPainter->save();
    FPainter->translate(x, y);
    FPainter->rotate(-angle);
  }
  // When the text is rotated, the painter is already moved to the anchor, so the origin is used as
  // it is.
  const QPointF at = rotated ? origin : origin + QPointF(x, y);
  // Text is always copied: raster modes apply to pens and brushes only.
  const QPainter::CompositionMode mode = FPainter->compositionMode();
  if (mode != QPainter::CompositionMode_SourceOver) FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The background cell is measured with the painter's selected font, the one the glyphs are drawn
  // in.
  if (background)
    FPainter->fillRect(QRectF(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(text), fm.ascent() + fm.descent()),
                       TColorToQColor(FBackColor));
  if (glyphs) {
    const QColor color = TColorToQColor(FFont.Color());
    if (FQTextPen.color() != color) FQTextPen = QPen(color);
    FPainter->setPen(FQTextPen);
    // The cell was filled explicitly above, so the glyphs are drawn in transparent mode, so the
    // painter fills no second background.
    FPainter->setBackgroundMode(Qt::TransparentMode);
    FPainter->drawText(at, text);
    FPainter->setPen(FQPen);
    // The canvas pen and background mode are put back so the next drawing call needs no
    // reselection.
    FPainter->setBackgroundMode(FBackMode == bmOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
  }
  if (mode != QPainter::CompositionMode_SourceOver) FPainter->setCompositionMode(mode);
  if (rotated) FPainter->restore();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const QString& text) {
  // The clip is narrowed only for this text; RestoreState puts back the clip and the other
  // settings.
  SaveState();
  IntersectClipRect(r);
  TextOut(x, y, text);
  RestoreState();
}

// -- images

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  // Drawn at the graphic's own size, from (x, y).
  graphic.Draw(*this, TRect(x, y, x + graphic.Width(), y + graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  // Scaled to fill r; an empty graphic draws nothing.
  graphic.Draw(*this, r);
}

void TCanvas::DrawImage(const TRect& dest, const QImage& image, const QRect& source) {
  if (image.isNull() || FRecording || !Prepare()) return;
  // Images are always drawn with source-over, whatever the pen's mode; a null source rectangle
  // means the whole image.
  const QPainter::CompositionMode mode = FPainter->compositionMode();
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->drawImage(dest.ToQRect(), image, source.isNull() ? image.rect() : source);
  FPainter->setCompositionMode(mode);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (!Prepare()) return;
  QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
  // The copy mode picks a raster operation; modes not listed copy the source as it is.
  switch (FCopyMode) {
    case cmSrcAnd: mode = QPainter::RasterOp_SourceAndDestination; break;
    case cmSrcPaint: mode = QPainter::RasterOp_SourceOrDestination; break;
    case cmSrcInvert: mode = QPainter::RasterOp_SourceXorDestination; break;
    case cmDstInvert: mode = QPainter::RasterOp_NotDestination; break;
    default: break;
  }
  const QPainter::CompositionMode old = FPainter->compositionMode();
  // Blackness and whiteness fill the destination without reading the source.
  if (FCopyMode == cmBlackness || FCopyMode == cmWhiteness) {
    FPainter->fillRect(dest.ToQRect(), FCopyMode == cmBlackness ? Qt::black : Qt::white);
    return;
  }
  // Only a QImage source has pixels to copy; any other source draws nothing.
  const QImage pixels = source.Snapshot(sourceRect);
  if (pixels.isNull()) return;
  FPainter->setCompositionMode(mode);
  FPainter->drawImage(dest.ToQRect(), pixels);
  FPainter->setCompositionMode(old);
}

void TCanvas::DrawImageAt(int x, int y, const QImage& image) {
  // Drawn at its own size from (x, y), with source-over whatever the pen's mode.
  if (image.isNull() || FRecording || !Prepare()) return;
  const QPainter::CompositionMode mode = FPainter->compositionMode();
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->drawImage(QPointF(x, y), image);
  FPainter->setCompositionMode(mode);
}

QImage TCanvas::Snapshot(const TRect& r) {
  const auto* image = dynamic_cast<QImage*>(FDevice);
  if (!image) return QImage();
  const TRect n = NormalizeRect(r);
  const double ratio = image->devicePixelRatio();
  // At ratio 2, (1,1,3,3) copies device pixels (2,2) to (5,5), 4 × 4 of them, and keeps the ratio
  // so the copy draws at its logical size.
  if (ratio == 1) return image->copy(n.ToQRect());
  const QPoint from = DevicePixel(*image, n.Left, n.Top), to = DevicePixel(*image, n.Right, n.Bottom);
  QImage copy = image->copy(QRect(from, to - QPoint(1, 1)));
  copy.setDevicePixelRatio(ratio);
  return copy;
}

// -- paths

void TCanvas::BeginPath() {
  FRecording = true;
  // Starting a path drops any path not yet used.
  FPath = QPainterPath();
}

void TCanvas::EndPath() {
  FRecording = false;
  // The fill rule is taken from the polygon fill mode at the time the path ends.
  FPath.setFillRule(FPolyFillMode == pfmWinding ? Qt::WindingFill : Qt::OddEvenFill);
}

void TCanvas::AbortPath() {
  FRecording = false;
  FPath = QPainterPath();
}

void TCanvas::CloseFigure() { FPath.closeSubpath(); }

void TCanvas::StrokePath() {
  // The path is used up even when no painter could open.
  if (Prepare()) FPainter->strokePath(FPath, FQPen);
  FPath = QPainterPath();
}

void TCanvas::FillPath() {
  if (Prepare()) FPainter->fillPath(FPath, FQBrush);
  FPath = QPainterPath();
}

void TCanvas::StrokeAndFillPath() {
  // Strokes with the pen and fills with the brush in one call.
  if (Prepare()) FPainter->drawPath(FPath);
  FPath = QPainterPath();
}

void TCanvas::WidenPath() {
  // Replaces the path with the outline of its stroke. Winding fill makes the overlapping parts of
  // that outline fill as one.
  QPainterPathStroker stroker(MakeQPen());
  stroker.setWidth(std::max(1, FPen.Width()));
  QPainterPath widened = stroker.createStroke(FPath);
  widened.setFillRule(Qt::WindingFill);
  FPath = widened;
}

TRegion TCanvas::PathToRegion() {
  // The path is mapped through the world transform, so the region is in device pixels like every
  // clip region.
  TRegion r = TRegion::Path(FTransform.map(FPath));
  FPath = QPainterPath();
  return r;
}

// The recorded path becomes a region that is combined with the clip, and the path is used up.
void TCanvas::SelectClipPath(TRegionMode mode) { CombineClipRegion(PathToRegion(), mode); }

// ---- graphics ------------------------------------------------------------------------------

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

void TGraphic::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}

void TGraphic::LoadFromFile(const QString& fileName) {
  // Loading goes through LoadFromStream from the file's start, and saving through SaveToStream.
  TFileStream s(fileName, fmOpenRead);
  LoadFromStream(s);
}

void TGraphic::SaveToFile(const QString& fileName) const {
  TFileStream s(fileName, fmCreate);
  SaveToStream(s);
}

namespace {

QByteArray ReadRest(TStream& stream) {
  // Reads from the current position to the end of the stream.
  const int64_t n = stream.Remaining();
  QByteArray bytes(qsizetype(n), Qt::Uninitialized);
  if (n > 0) stream.ReadBuffer(bytes.data(), n, "image");
  return bytes;
}

void WriteImage(TStream& stream, const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The image is encoded into memory first, so nothing reaches the stream when encoding fails. A
  // quality of -1 leaves the writer's default.
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(image))
    throw EInvalidGraphic(PlatformConsts::SGraphicSaveError.arg(QString::fromLatin1(format)));
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

QImage::Format FormatOf(TPixelFormat f) {
  switch (f) {
    // pf4bit is held in 8-bit indexed images, and pfDevice and other formats in 32-bit RGB.
    case pf1bit: return QImage::Format_Mono;
    case pf4bit:
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit: return QImage::Format_ARGB32_Premultiplied;
    default: return QImage::Format_RGB32;
  }
}

TPixelFormat PixelFormatOf(QImage::Format f) {
  switch (f) {
    // Not the exact inverse of FormatOf: 8-bit indexed images read back as pf8bit, and unlisted
    // formats as pfDevice.
    case QImage::Format_Mono: case QImage::Format_MonoLSB: return pf1bit;
    case QImage::Format_Indexed8: return pf8bit;
    case QImage::Format_RGB555: return pf15bit;
    case QImage::Format_RGB16: return pf16bit;
    case QImage::Format_BGR888: return pf24bit;
    case QImage::Format_ARGB32_Premultiplied: case QImage::Format_ARGB32: return pf32bit;
    default: return pfDevice;
  }
}

bool Paintable(QImage::Format f) {
  // QPainter cannot open on 1-bit or indexed images.
  return f != QImage::Format_Mono && f != QImage::Format_MonoLSB && f != QImage::Format_Indexed8;
}

// The image with every pixel of `color` made fully transparent.
QImage WithTransparentColor(const QImage& image, TColor color) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  // Only RGB is compared, so a pixel's own alpha never stops it matching. A match becomes 0,
  // transparent black in this format.
  const QRgb key = qRgb(GetRValue(color), GetGValue(color), GetBValue(color)) & 0xFFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  return out;
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::~TBitmap() { ReleaseCanvas(); }

void TBitmap::ReleaseCanvas() const {
  if (FCanvas) FCanvas->Release();
}

void TBitmap::SetSize(int width, int height) {
  // Negative sizes, or more than MaxPixels pixels, raise; a zero width or height gives an empty
  // image.
  if (width < 0 || height < 0 || int64_t(width) * height > MaxPixels)
    throw EInvalidGraphic(PlatformConsts::SInvalidBitmapSize.arg(width).arg(height));
  if (width == Width() && height == Height()) return;
  QImage next;
  if (width > 0 && height > 0) {
    next = QImage(width, height, FormatOf(FPixelFormat));
    if (next.isNull()) throw EInvalidGraphic(PlatformConsts::SBitmapAllocation.arg(width).arg(height));
    if (next.format() == QImage::Format_Indexed8) {
      // The new area is white: palette index 255 in a gray 8-bit palette, index 1 in a 1-bit
      // image, and white elsewhere.
      next.setColorCount(256);
      for (int i = 0; i < 256; ++i) next.setColor(i, qRgb(i, i, i));
      next.fill(255);
    } else if (next.format() == QImage::Format_Mono) {
      next.setColorCount(2);
      next.setColor(0, qRgb(0, 0, 0));
      next.setColor(1, qRgb(255, 255, 255));
      next.fill(1);
    } else {
      next.fill(Qt::white);  // a new bitmap is white
    }
  }
  // The painter is ended before the old image is read and replaced.
  ReleaseCanvas();
  // The old picture is kept at the top left and cropped to the new size; a 1-bit or indexed target
  // starts blank instead.
  if (!next.isNull() && !FImage.isNull() && Paintable(next.format())) {
    QPainter p(&next);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, FImage);
  }
  FImage = std::move(next);
  if (FCanvas) FCanvas->SetDevice(FImage.isNull() ? nullptr : &FImage);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  // On an empty bitmap only the format is recorded; the next SetSize creates the image in it.
  if (format == FPixelFormat) return;
  ReleaseCanvas();
  if (!FImage.isNull()) {
    QImage converted = FImage.convertToFormat(FormatOf(format));
    if (converted.isNull()) throw EInvalidGraphic(PlatformConsts::SBitmapAllocation.arg(Width()).arg(Height()));
    FImage = std::move(converted);
    if (FCanvas) FCanvas->SetDevice(&FImage);
  }
  FPixelFormat = format;
  Changed();
}

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
  if (!FImage.isNull() && !Paintable(FImage.format())) {
    // The device cannot paint on indexed images: draw on 32 bits from now on. A conversion
    // that fails (no memory, or rows too wide for 32 bits a pixel) leaves the bitmap as it was.
    QImage converted = FImage.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull()) throw EInvalidGraphic(PlatformConsts::SBitmapAllocation.arg(Width()).arg(Height()));
    FCanvas->Release();
    FImage = std::move(converted);
    FPixelFormat = pfDevice;
  }
  // The device is set again on every call, so the canvas follows an image replaced since the last
  // one.
  FCanvas->SetDevice(FImage.isNull() ? nullptr : &FImage);
  return *FCanvas;
}

uint8_t* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= Height()) throw EInvalidGraphic(PlatformConsts::SScanLineIndex.arg(row).arg(Height()));
  // The painter is ended before rows are handed out for direct pixel access; the next drawing call
  // opens a new one.
  ReleaseCanvas();
  return FImage.scanLine(row);
}

const uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= Height()) throw EInvalidGraphic(PlatformConsts::SScanLineIndex.arg(row).arg(Height()));
  ReleaseCanvas();
  return FImage.constScanLine(row);
}

TColor TBitmap::TransparentColor() const {
  // A fixed colour wins; otherwise, or when it is clDefault, the bottom-left pixel gives the
  // transparent colour.
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (FImage.isNull()) return clDefault;
  const QRgb p = FImage.pixel(0, FImage.height() - 1);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

void TBitmap::SetTransparentColor(TColor color) {
  FTransparentColor = color;
  // Setting clDefault switches back to the automatic colour.
  FTransparentMode = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  // Switching to automatic also forgets the fixed colour.
  if (mode == FTransparentMode) return;
  FTransparentMode = mode;
  if (mode == tmAuto) FTransparentColor = clDefault;
  Changed();
}

// Pixels returns the image without ending the canvas's painter, unlike Image.
const QImage& TBitmap::Pixels() const { return FImage; }

const QImage& TBitmap::Image() const {
  ReleaseCanvas();
  return FImage;
}

QImage& TBitmap::Image() {
  ReleaseCanvas();
  return FImage;
}

void TBitmap::SetImage(const QImage& image) {
  // The pixel format is taken from the image.
  ReleaseCanvas();
  FImage = image;
  FPixelFormat = PixelFormatOf(image.format());
  if (FCanvas) FCanvas->SetDevice(FImage.isNull() ? nullptr : &FImage);
  Changed();
}

QImage TBitmap::ToImage() const {
  ReleaseCanvas();
  // Transparent bitmaps come out with the transparent colour's pixels at alpha 0; others are
  // converted to premultiplied 32-bit.
  if (FTransparent && !FImage.isNull()) return WithTransparentColor(FImage, TransparentColor());
  return FImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& r) const {
  // The transparent colour is cut out on each draw.
  if (Empty()) return;
  ReleaseCanvas();
  if (FTransparent)
    canvas.DrawImage(r, WithTransparentColor(FImage, TransparentColor()));
  else
    canvas.DrawImage(r, FImage);
}

void TBitmap::LoadFromStream(TStream& stream) {
  // Only BMP data is accepted. A 32-bit image with alpha is read as plain RGB, so the alpha bytes
  // have no effect.
  const QByteArray bytes = ReadRest(stream);
  QImage image;
  if (!image.loadFromData(bytes, "BMP")) throw EInvalidGraphic(PlatformConsts::SInvalidGraphic.arg(QStringLiteral("BMP")));
  if (image.format() == QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_RGB32);
  SetImage(image);
}

void TBitmap::SaveToStream(TStream& stream) const {
  ReleaseCanvas();
  WriteImage(stream, FImage, "BMP");
}

void TBitmap::Assign(const TPersistent& source) {
  // Assigning a bitmap to itself does nothing.
  if (&source == this) return;
  if (const auto* b = dynamic_cast<const TBitmap*>(&source)) {
    ReleaseCanvas();
    FImage = b->Image();
    // The QImage is implicitly shared, so detach gives this bitmap its own pixels now.
    FImage.detach();
    FPixelFormat = b->FPixelFormat;
    FTransparent = b->FTransparent;
    FTransparentColor = b->FTransparentColor;
    FTransparentMode = b->FTransparentMode;
    if (FCanvas) FCanvas->SetDevice(FImage.isNull() ? nullptr : &FImage);
    Changed();
    return;
  }
  if (const auto* g = dynamic_cast<const TGraphic*>(&source)) {
    // Another kind of graphic: drawn on white.
    ReleaseCanvas();
    // Any other graphic is drawn over white at its own size; a zero-sized one leaves an empty
    // image.
    QImage image(g->Width(), g->Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!image.isNull()) {
      QPainter p(&image);
      p.drawImage(0, 0, g->ToImage());
    }
    FPixelFormat = pfDevice;
    FImage = image;
    FTransparent = g->Transparent();
    if (FCanvas) FCanvas->SetDevice(FImage.isNull() ? nullptr : &FImage);
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

PLO_PUBLISH(TBitmap, TPersistent, table) {}

// The whole image is scaled into r.
void TRasterGraphic::Draw(TCanvas& canvas, const TRect& r) const { canvas.DrawImage(r, FImage); }

// The image converted to premultiplied 32-bit, whatever its stored format.
QImage TRasterGraphic::ToImage() const { return FImage.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

void TRasterGraphic::LoadFromStream(TStream& stream) {
  const QByteArray bytes = ReadRest(stream);
  QImage image;
  if (!image.loadFromData(bytes, FormatName()))
    throw EInvalidGraphic(PlatformConsts::SInvalidGraphic.arg(QString::fromLatin1(FormatName())));
  // The graphic must decode as its own format, named by FormatName.
  SetImage(image);
}

// The image is encoded in the class's own format.
void TRasterGraphic::SaveToStream(TStream& stream) const { WriteImage(stream, FImage, FormatName()); }

void TRasterGraphic::SetImage(const QImage& image) {
  FImage = image;
  // A raster image counts as transparent exactly when it has an alpha channel.
  FTransparent = image.hasAlphaChannel();
  Changed();
}

void TRasterGraphic::Assign(const TPersistent& source) {
  // Any other graphic is taken as its image; assigning a graphic to itself does nothing.
  if (const auto* g = dynamic_cast<const TGraphic*>(&source)) {
    if (g == this) return;
    SetImage(g->ToImage());
    return;
  }
  TPersistent::Assign(source);
}

// Converted to 32-bit RGB first, since the JPEG format has no alpha.
void TJPEGImage::SaveToStream(TStream& stream) const { WriteImage(stream, FImage.convertToFormat(QImage::Format_RGB32), "JPEG", FQuality); }

PLO_PUBLISH(TPngImage, TPersistent, table) {}
PLO_PUBLISH(TJPEGImage, TPersistent, table) {}
PLO_PUBLISH(TIcon, TPersistent, table) {}

std::unique_ptr<TGraphic> CreateGraphic(const QString& className) {
  // Class names match in any case; an unknown name gives null.
  if (className.compare(QLatin1String("TBitmap"), Qt::CaseInsensitive) == 0) return std::make_unique<TBitmap>();
  if (className.compare(QLatin1String("TPngImage"), Qt::CaseInsensitive) == 0) return std::make_unique<TPngImage>();
  if (className.compare(QLatin1String("TJPEGImage"), Qt::CaseInsensitive) == 0) return std::make_unique<TJPEGImage>();
  if (className.compare(QLatin1String("TIcon"), Qt::CaseInsensitive) == 0) return std::make_unique<TIcon>();
  return nullptr;
}

namespace {

QString ClassForSignature(const QByteArray& b) {
  // Picks the class from the leading bytes; unrecognised bytes give an empty name, and
  // CreateGraphic turns that into null.
  if (b.startsWith("BM")) return QStringLiteral("TBitmap");
  if (b.startsWith("\x89PNG")) return QStringLiteral("TPngImage");
  if (b.startsWith("\xFF\xD8")) return QStringLiteral("TJPEGImage");
  if (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) return QStringLiteral("TIcon");
  return QString();
}

QString ClassForExtension(const QString& ext) {
  // The extension matches in any case; an unknown extension gives an empty name.
  const QString e = ext.toLower();
  if (e == QLatin1String("bmp") || e == QLatin1String("dib")) return QStringLiteral("TBitmap");
  if (e == QLatin1String("png")) return QStringLiteral("TPngImage");
  if (e == QLatin1String("jpg") || e == QLatin1String("jpeg") || e == QLatin1String("jpe"))
    return QStringLiteral("TJPEGImage");
  if (e == QLatin1String("ico")) return QStringLiteral("TIcon");
  return QString();
}

}  // namespace

std::unique_ptr<TGraphic> GraphicFromBytes(const QByteArray& bytes) {
  // Unrecognised bytes give null, but recognised bytes that fail to decode raise from
  // LoadFromStream.
  auto g = CreateGraphic(ClassForSignature(bytes));
  if (!g) return nullptr;
  TMemoryStream s;
  s.WriteBuffer(bytes.constData(), bytes.size());
  s.SetPosition(0);
  g->LoadFromStream(s);
  return g;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic) {
  // The picture hooks the graphic's change event, so edits made through the graphic notify the
  // picture's owner. Changed fires even when the graphic is null.
  FGraphic = std::move(graphic);
  if (FGraphic) FGraphic->OnChange = [this](TPersistent*) { Changed(); };
  Changed();
}

void TPicture::SetGraphic(const TGraphic* graphic) {
  if (!graphic) {
    TakeGraphic(nullptr);
    return;
  }
  // The copy is of the same class, or a bitmap when the class is not known here.
  auto copy = CreateGraphic(graphic->ClassName());
  if (!copy) copy = std::make_unique<TBitmap>();
  copy->Assign(*graphic);
  // Transparency is set again after Assign, because a raster graphic's Assign decides it from the
  // alpha channel.
  copy->SetTransparent(graphic->Transparent());
  TakeGraphic(std::move(copy));
}

TBitmap* TPicture::Bitmap() {
  // Any other graphic is converted into a bitmap that replaces it; the pointer stays owned by the
  // picture.
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic.get())) return b;
  auto bitmap = std::make_unique<TBitmap>();
  if (FGraphic) bitmap->Assign(*FGraphic);
  TBitmap* result = bitmap.get();
  TakeGraphic(std::move(bitmap));
  return result;
}

void TPicture::LoadFromFile(const QString& fileName) {
  const QString ext = QFileInfo(fileName).suffix();
  // The extension decides first; only an unknown extension reads the whole file for its leading
  // bytes and then rewinds.
  QString cls = ClassForExtension(ext);
  TFileStream s(fileName, fmOpenRead);
  if (cls.isEmpty()) {
    const QByteArray head = ReadRest(s);
    cls = ClassForSignature(head);
    if (cls.isEmpty()) throw EInvalidGraphic(PlatformConsts::SUnknownExtension.arg(ext));
    s.SetPosition(0);
  }
  // The class name comes only from the two maps above, so CreateGraphic never returns null here.
  auto g = CreateGraphic(cls);
  g->LoadFromStream(s);
  TakeGraphic(std::move(g));
}

void TPicture::SaveToFile(const QString& fileName) const {
  // An empty picture writes no file.
  if (FGraphic) FGraphic->SaveToFile(fileName);
}

void TPicture::LoadFromStream(TStream& stream) {
  // Only the leading bytes decide the class; a file name is never consulted.
  const QByteArray bytes = ReadRest(stream);
  auto g = GraphicFromBytes(bytes);
  if (!g) throw EInvalidGraphic(PlatformConsts::SInvalidGraphic.arg(QStringLiteral("?")));
  TakeGraphic(std::move(g));
}

void TPicture::Assign(const TPersistent& source) {
  if (const auto* p = dynamic_cast<const TPicture*>(&source)) {
    // Assigning a picture to itself does nothing; otherwise the graphic is copied.
    if (p != this) SetGraphic(p->Graphic());
    return;
  }
  if (const auto* g = dynamic_cast<const TGraphic*>(&source)) {
    SetGraphic(g);
    return;
  }
  TPersistent::Assign(source);
}

void TPicture::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  filer.DefineBinaryProperty(
      QStringLiteral("Data"),
      [this](TStream& s) {
        // A short string with the class name, then the graphic's own file bytes. No bytes
        // at all: no graphic (what the writer keeps of an empty picture, so that a read
        // that fails can put the picture back as it was).
        if (s.Remaining() == 0) {
          TakeGraphic(nullptr);
          return;
        }
        uint8_t len = 0;
        s.ReadBuffer(&len, 1, "graphic class name");
        QByteArray name(len, Qt::Uninitialized);
        if (len) s.ReadBuffer(name.data(), len, "graphic class name");
        auto g = CreateGraphic(QString::fromLatin1(name));
        if (!g) throw EInvalidGraphic(PlatformConsts::SInvalidGraphic.arg(QString::fromLatin1(name)));
        if (s.Remaining() > 0) g->LoadFromStream(s);
        TakeGraphic(std::move(g));
      },
      [this](TStream& s) {
        if (!FGraphic) return;
        const QByteArray name = FGraphic->ClassName().toLatin1();
        // A class name longer than 255 bytes would be cut to its first 255.
        const uint8_t len = uint8_t(std::min<qsizetype>(name.size(), 255));
        s.WriteBuffer(&len, 1);
        s.WriteBuffer(name.constData(), len);
        FGraphic->SaveToStream(s);
      },
      HasGraphic());
}

PLO_PUBLISH(TPicture, TPersistent, table) {}

void RegisterGraphics() {
  RegisterClasses({&TPen::StaticClass(), &TBrush::StaticClass(), &TFont::StaticClass(), &TPicture::StaticClass(),
                   &TBitmap::StaticClass(), &TPngImage::StaticClass(), &TJPEGImage::StaticClass(),
                   &TIcon::StaticClass()});
  // Font substitutions go to Qt here, at registration, before any font is used.
  InstallFontSubstitutions();
}

}  // namespace plo
