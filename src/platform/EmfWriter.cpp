#include "platform/EmfWriter.h"

#include "platform/Graphics.h"
#include "platform/PlatformConsts.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <optional>
#include <vector>

extern "C" {
#include <uemf.h>
#include <uwmf.h>
}

namespace plo {
namespace {

// The reference device of an enhanced metafile's header: a 320 mm x 240 mm surface at
// TEmfWriter::Dpi, so that pixels and 0.01 mm convert with the same ratio as the frame.
constexpr int ReferenceWidthMm = 320;
constexpr int ReferenceHeightMm = 240;

// libUEMF writes through a FILE its start function opens; the bytes are taken from its
// buffer once the header is completed, so the file itself receives nothing of use.
constexpr const char* DiscardedFile = "/dev/null";
constexpr uint32_t BufferStep = 1 << 16;

// Colours travel as 0x00BBGGRR, the files' own order.
uint32_t ColorRef(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }
U_COLORREF ToColorRef(uint32_t rgb) {
  return colorref3_set(uint8_t(rgb & 0xFF), uint8_t(rgb >> 8 & 0xFF), uint8_t(rgb >> 16 & 0xFF));
}

// What is selected into the metafile's device context, in the file's own terms.
struct TPenSpec {
  uint32_t Style = U_PS_NULL;  // the dashes
  uint32_t Shape = 0;          // the ends and joins
  int Width = 0;
  uint32_t Color = 0;
  bool operator==(const TPenSpec&) const = default;
};
struct TBrushSpec {
  uint32_t Style = U_BS_NULL;
  uint32_t Hatch = 0;
  uint32_t Color = 0;
  bool operator==(const TBrushSpec&) const = default;
};
struct TFontSpec {
  QString Face;
  int Height = 0;      // negative: the em height in pixels
  int Escapement = 0;  // tenths of a degree, counter-clockwise on the page
  int Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  bool operator==(const TFontSpec&) const = default;
};
// The device context's modes: text colour, background, polygon filling.
struct TModeSpec {
  uint32_t Color = 0;   // of text
  bool Opaque = false;  // the background mode: hatch gaps and text cells filled
  uint32_t Background = 0xFFFFFF;
  bool Winding = false;
  bool operator==(const TModeSpec&) const = default;
};

// The records of one file kind. Coordinates are device pixels.
class TRecords {
public:
  virtual ~TRecords() = default;
  virtual void SelectPen(const TPenSpec& pen) = 0;
  virtual void SelectBrush(const TBrushSpec& brush) = 0;
  virtual void SelectFont(const TFontSpec& font) = 0;
  virtual void SetModes(const TModeSpec& modes) = 0;
  virtual void Polyline(const QPolygon& points) = 0;
  virtual void PolyPolygon(const std::vector<QPolygon>& polygons) = 0;
  virtual void Rectangle(const QRect& r) = 0;
  virtual void Ellipse(const QRect& r) = 0;
  // `advances` holds the distance to the next character's origin for every UTF-16 unit.
  virtual void Text(const QPoint& origin, const QString& text, const std::vector<int>& advances,
                    const QRect& bounds) = 0;
  virtual void Image(const QRect& target, const QImage& rgba) = 0;
  // Replaces the clip: drawing shows only inside `region`. Both kinds keep the state at the
  // start saved, go back to it and narrow it: the clip can only be narrowed otherwise.
  virtual void Clip(const QRegion& region) = 0;
  virtual QByteArray Finish() = 0;
  bool Failed() const { return FFailed; }

protected:
  // A record the library could not build or append leaves the file incomplete.
  void Check(bool ok) { FFailed = FFailed || !ok; }
  bool FFailed = false;
};

// Pixels of an image as a bottom-up 24-bit DIB, the form both file kinds hold.
struct TDib {
  explicit TDib(const QImage& image) {
    // Transparent pixels go onto white: neither kind keeps an alpha channel readers honour.
    QImage flat(image.size(), QImage::Format_RGBA8888);
    flat.fill(Qt::white);
    {
      QPainter p(&flat);
      p.drawImage(0, 0, image);
    }
    Width = flat.width();
    Height = flat.height();
    PU_RGBQUAD table = nullptr;
    int tableSize = 0;
    Ok = RGBA_to_DIB(&Pixels, &Size, &table, &tableSize, reinterpret_cast<const char*>(flat.constBits()), Width,
                     Height, int(flat.bytesPerLine()), U_BCBM_COLOR24, U_CT_NO, U_ROW_ORDER_INVERT) == 0;
    free(table);
    const U_BITMAPINFOHEADER header = bitmapinfoheader_set(Width, Height, 1, U_BCBM_COLOR24, U_BI_RGB, Size,
                                                           int32_t(std::lround(TEmfWriter::Dpi / 0.0254)),
                                                           int32_t(std::lround(TEmfWriter::Dpi / 0.0254)), 0, 0);
    Info = bitmapinfo_set(header, nullptr);
    Ok = Ok && Info;
  }
  ~TDib() {
    free(Pixels);
    free(Info);
  }
  TDib(const TDib&) = delete;
  TDib& operator=(const TDib&) = delete;

  char* Pixels = nullptr;
  uint32_t Size = 0;
  PU_BITMAPINFO Info = nullptr;
  int Width = 0;
  int Height = 0;
  bool Ok = false;
};

// ---- enhanced ---------------------------------------------------------------------------

U_RECTL Rectl(const QRect& r) { return U_RECTL{r.left(), r.top(), r.right(), r.bottom()}; }
U_POINTL Pointl(const QPoint& p) { return point32_set(p.x(), p.y()); }

class TEmfRecords : public TRecords {
public:
  explicit TEmfRecords(QSize size) {
    Check(emf_start(DiscardedFile, BufferStep, BufferStep, &FTrack) == 0);
    Check(emf_htable_create(128, 128, &FHandles) == 0);
    if (FFailed) return;
    const double mmPerPixel = 25.4 / TEmfWriter::Dpi;
    const U_RECTL bounds{0, 0, size.width() - 1, size.height() - 1};
    // The frame is inclusive too, in 0.01 mm.
    const U_RECTL frame{0, 0, int32_t(std::lround(size.width() * mmPerPixel * 100)) - 1,
                        int32_t(std::lround(size.height() * mmPerPixel * 100)) - 1};
    const U_SIZEL device = sizel_set(int32_t(std::lround(ReferenceWidthMm / mmPerPixel)),
                                     int32_t(std::lround(ReferenceHeightMm / mmPerPixel)));
    const U_SIZEL millimeters = sizel_set(ReferenceWidthMm, ReferenceHeightMm);
    Append(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, device, millimeters, 0));
    Append(U_EMRSETMAPMODE_set(U_MM_TEXT));
    Append(U_EMRSETTEXTALIGN_set(U_TA_BASELINE | U_TA_LEFT));
    // The state every clip change returns to before narrowing the clip again.
    Append(U_EMRSAVEDC_set());
  }
  ~TEmfRecords() override {
    if (FTrack) emf_free(&FTrack);
    if (FHandles) emf_htable_free(&FHandles);
  }

  // A pen wider than a pixel is geometric: its width, ends and joins are kept.
  void SelectPen(const TPenSpec& pen) override {
    const bool geometric = pen.Width > 1;
    PU_EXTLOGPEN logPen = extlogpen_set(pen.Style | pen.Shape | (geometric ? U_PS_GEOMETRIC : U_PS_COSMETIC),
                                        uint32_t(geometric ? pen.Width : 1), pen.Style == U_PS_NULL ? U_BS_NULL : U_BS_SOLID,
                                        ToColorRef(pen.Color), 0, 0, nullptr);
    if (!logPen) return Check(false);
    uint32_t handle = 0;
    Append(extcreatepen_set(&handle, FHandles, nullptr, 0, nullptr, logPen));
    free(logPen);
    Replace(FPen, handle);
  }
  void SelectBrush(const TBrushSpec& brush) override {
    uint32_t handle = 0;
    Append(createbrushindirect_set(&handle, FHandles,
                                   logbrush_set(brush.Style, ToColorRef(brush.Color), int32_t(brush.Hatch))));
    Replace(FBrush, handle);
  }
  void SelectFont(const TFontSpec& font) override {
    std::vector<uint16_t> face(U_LF_FACESIZE, 0);
    const QString name = font.Face.left(U_LF_FACESIZE - 1);
    std::copy(name.utf16(), name.utf16() + name.size(), face.begin());
    const U_LOGFONT logFont =
        logfont_set(font.Height, 0, font.Escapement, font.Escapement, font.Weight, font.Italic, font.Underline,
                    font.StrikeOut, U_DEFAULT_CHARSET, U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS,
                    U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_DONTCARE, face.data());
    uint32_t handle = 0;
    Append(extcreatefontindirectw_set(&handle, FHandles, reinterpret_cast<const char*>(&logFont), nullptr));
    Replace(FFont, handle);
  }
  void SetModes(const TModeSpec& modes) override {
    FModes = modes;
    Append(U_EMRSETTEXTCOLOR_set(ToColorRef(modes.Color)));
    Append(U_EMRSETBKMODE_set(modes.Opaque ? U_OPAQUE : U_TRANSPARENT));
    Append(U_EMRSETBKCOLOR_set(ToColorRef(modes.Background)));
    Append(U_EMRSETPOLYFILLMODE_set(modes.Winding ? U_WINDING : U_ALTERNATE));
  }

  void Polyline(const QPolygon& points) override {
    const std::vector<U_POINTL> p = Points(points);
    Append(U_EMRPOLYLINE_set(Rectl(points.boundingRect()), uint32_t(p.size()), p.data()));
  }
  void PolyPolygon(const std::vector<QPolygon>& polygons) override {
    std::vector<U_POINTL> points;
    std::vector<uint32_t> counts;
    QRect bounds;
    for (const QPolygon& polygon : polygons) {
      const std::vector<U_POINTL> p = Points(polygon);
      points.insert(points.end(), p.begin(), p.end());
      counts.push_back(uint32_t(p.size()));
      bounds |= polygon.boundingRect();
    }
    if (counts.size() == 1)
      Append(U_EMRPOLYGON_set(Rectl(bounds), counts[0], points.data()));
    else
      Append(U_EMRPOLYPOLYGON_set(Rectl(bounds), uint32_t(counts.size()), counts.data(), uint32_t(points.size()),
                                  points.data()));
  }
  void Rectangle(const QRect& r) override { Append(U_EMRRECTANGLE_set(Box(r))); }
  void Ellipse(const QRect& r) override { Append(U_EMRELLIPSE_set(Box(r))); }

  void Text(const QPoint& origin, const QString& text, const std::vector<int>& advances,
            const QRect& bounds) override {
    std::vector<uint32_t> dx(advances.begin(), advances.end());
    std::vector<uint16_t> units(text.utf16(), text.utf16() + text.size());
    char* body = emrtext_set(Pointl(origin), uint32_t(units.size()), 2, units.data(), U_ETO_NONE,
                             U_RECTL{0, 0, -1, -1}, dx.data());
    if (!body) return Check(false);
    Append(U_EMREXTTEXTOUTW_set(Rectl(bounds), U_GM_COMPATIBLE, 1.0f, 1.0f, reinterpret_cast<PU_EMRTEXT>(body)));
    free(body);
  }

  void Image(const QRect& target, const QImage& rgba) override {
    const TDib dib(rgba);
    if (!dib.Ok) return Check(false);
    Append(U_EMRSTRETCHDIBITS_set(Rectl(target), Pointl(target.topLeft()), point32_set(target.width(), target.height()),
                                  point32_set(0, 0), point32_set(dib.Width, dib.Height), U_DIB_RGB_COLORS, U_SRCCOPY,
                                  dib.Info, dib.Size, dib.Pixels));
  }

  // Back to the saved state and saved again, then narrowed: by a rectangle, or by the
  // region's rectangles for any other shape; what was selected is selected again.
  void Clip(const QRegion& region) override {
    Append(U_EMRRESTOREDC_set(-1));
    Append(U_EMRSAVEDC_set());
    if (region.rectCount() <= 1) {
      Append(U_EMRINTERSECTCLIPRECT_set(Box(region.boundingRect())));
    } else {
      std::vector<U_RECTL> rects;
      for (const QRect& r : region) rects.push_back(Box(r));
      const U_RGNDATAHEADER header = rgndataheader_set(uint32_t(rects.size()), Box(region.boundingRect()));
      PU_RGNDATA data = rgndata_set(header, rects.data());
      if (!data) return Check(false);
      Append(U_EMREXTSELECTCLIPRGN_set(U_RGN_AND, data));
      free(data);
    }
    for (const std::optional<uint32_t>& handle : {FPen, FBrush, FFont})
      if (handle) Append(U_EMRSELECTOBJECT_set(*handle));
    SetModes(FModes);
  }

  QByteArray Finish() override {
    Append(U_EMRRESTOREDC_set(-1));
    Append(U_EMREOF_set(0, nullptr, FTrack));
    if (FFailed) return {};
    Check(emf_finish(FTrack, FHandles) == 0);
    return FFailed ? QByteArray() : QByteArray(FTrack->buf, qsizetype(FTrack->used));
  }

private:
  // A rectangle's edges as the file's box records take them: right and bottom exclusive.
  static U_RECTL Box(const QRect& r) { return U_RECTL{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  static std::vector<U_POINTL> Points(const QPolygon& polygon) {
    std::vector<U_POINTL> p;
    p.reserve(size_t(polygon.size()));
    for (const QPoint& q : polygon) p.push_back(Pointl(q));
    return p;
  }
  void Append(char* record) {
    if (FFailed) {
      free(record);
      return;
    }
    Check(record && emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), FTrack, 1) == 0);
  }
  // Selects the new object, then frees the one it replaces.
  void Replace(std::optional<uint32_t>& current, uint32_t handle) {
    if (FFailed) return;
    Append(selectobject_set(handle, FHandles));
    if (current) Append(deleteobject_set(&*current, FHandles));
    current = handle;
  }

  EMFTRACK* FTrack = nullptr;
  EMFHANDLES* FHandles = nullptr;
  // The selected objects' handles, none before the first.
  std::optional<uint32_t> FPen;
  std::optional<uint32_t> FBrush;
  std::optional<uint32_t> FFont;
  TModeSpec FModes;
};

// ---- old-style ------------------------------------------------------------------------

// libUEMF counts the old-style object table's peak in one process-wide value.
std::mutex& OldStyleLock() {
  static std::mutex lock;
  return lock;
}

int16_t Short(int v) { return int16_t(std::clamp(v, -32768, 32767)); }
U_POINT16 Point16(const QPoint& p) { return point16_set(Short(p.x()), Short(p.y())); }
U_RECT16 Rect16(const QRect& r) {
  return U_RECT16{Short(r.left()), Short(r.top()), Short(r.left() + r.width()), Short(r.top() + r.height())};
}

class TWmfRecords : public TRecords {
public:
  explicit TWmfRecords(QSize size) : FLock(OldStyleLock()) {
    Check(wmf_start(DiscardedFile, BufferStep, BufferStep, &FTrack) == 0);
    Check(wmf_htable_create(128, 128, &FHandles) == 0);
    if (FFailed) return;
    // The placeable header: the picture's size in inches at Dpi logical units per inch.
    U_PAIRF inches{float(size.width()) / TEmfWriter::Dpi, float(size.height()) / TEmfWriter::Dpi};
    char* header = U_WMRHEADER_set(&inches, TEmfWriter::Dpi);
    Check(header && wmf_header_append(reinterpret_cast<U_METARECORD*>(header), FTrack, 1) == 0);
    Append(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
    Append(U_WMRSETWINDOWEXT_set(point16_set(Short(size.width()), Short(size.height()))));
    Append(U_WMRSETTEXTALIGN_set(U_TA_BASELINE | U_TA_LEFT));
    // The state every clip change returns to before narrowing the clip again.
    Append(U_WMRSAVEDC_set());
  }
  ~TWmfRecords() override {
    if (FTrack) wmf_free(&FTrack);
    if (FHandles) wmf_htable_free(&FHandles);
  }

  void SelectPen(const TPenSpec& pen) override {
    uint32_t handle = 0;
    Append(wcreatepenindirect_set(
        &handle, FHandles, U_PEN_set(uint16_t(pen.Style | pen.Shape), uint16_t(Short(pen.Width)), ToColorRef(pen.Color))));
    Replace(FPen, handle);
  }
  void SelectBrush(const TBrushSpec& brush) override {
    uint32_t handle = 0;
    Append(wcreatebrushindirect_set(
        &handle, FHandles, U_WLOGBRUSH_set(uint16_t(brush.Style), ToColorRef(brush.Color), uint16_t(brush.Hatch))));
    Replace(FBrush, handle);
  }
  void SelectFont(const TFontSpec& font) override {
    QByteArray face = font.Face.toLatin1().left(U_LF_FACESIZE - 1);
    U_FONT* logFont =
        U_FONT_set(Short(font.Height), 0, Short(font.Escapement), Short(font.Escapement), Short(font.Weight),
                   font.Italic, font.Underline, font.StrikeOut, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                   U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_DONTCARE, face.data());
    if (!logFont) return Check(false);
    uint32_t handle = 0;
    Append(wcreatefontindirect_set(&handle, FHandles, logFont));
    free(logFont);
    Replace(FFont, handle);
  }
  void SetModes(const TModeSpec& modes) override {
    FModes = modes;
    Append(U_WMRSETTEXTCOLOR_set(ToColorRef(modes.Color)));
    Append(U_WMRSETBKMODE_set(modes.Opaque ? U_OPAQUE : U_TRANSPARENT));
    Append(U_WMRSETBKCOLOR_set(ToColorRef(modes.Background)));
    Append(U_WMRSETPOLYFILLMODE_set(modes.Winding ? U_WINDING : U_ALTERNATE));
  }

  void Polyline(const QPolygon& points) override {
    // A record holds at most 65535 points: longer lines go in pieces that share an end.
    for (qsizetype from = 0; from + 1 < points.size(); from += MaxPoints - 1) {
      const std::vector<U_POINT16> p = Points(points.mid(from, MaxPoints));
      Append(U_WMRPOLYLINE_set(uint16_t(p.size()), p.data()));
    }
  }
  void PolyPolygon(const std::vector<QPolygon>& polygons) override {
    std::vector<U_POINT16> points;
    std::vector<uint16_t> counts;
    for (const QPolygon& polygon : polygons) {
      const std::vector<U_POINT16> p = Points(polygon.mid(0, MaxPoints));
      points.insert(points.end(), p.begin(), p.end());
      counts.push_back(uint16_t(p.size()));
    }
    if (counts.size() == 1)
      Append(U_WMRPOLYGON_set(counts[0], points.data()));
    else
      Append(U_WMRPOLYPOLYGON_set(uint16_t(std::min<size_t>(counts.size(), MaxPoints)), counts.data(), points.data()));
  }
  void Rectangle(const QRect& r) override { Append(U_WMRRECTANGLE_set(Rect16(r))); }
  void Ellipse(const QRect& r) override { Append(U_WMRELLIPSE_set(Rect16(r))); }

  // One byte a character (what Latin-1 cannot hold reads as '?'), spaced by the font's
  // own widths: readers split a text with explicit advances into single characters.
  void Text(const QPoint& origin, const QString& text, const std::vector<int>&, const QRect&) override {
    const QByteArray bytes = text.toLatin1();
    Append(U_WMREXTTEXTOUT_set(Point16(origin), int16_t(std::min<qsizetype>(bytes.size(), 32767)), U_ETO_NONE,
                               bytes.constData(), nullptr, U_RECT16{0, 0, 0, 0}));
  }

  void Image(const QRect& target, const QImage& rgba) override {
    const TDib dib(rgba);
    if (!dib.Ok) return Check(false);
    Append(U_WMRSTRETCHDIB_set(Point16(target.topLeft()), point16_set(Short(target.width()), Short(target.height())),
                               point16_set(0, 0), point16_set(Short(dib.Width), Short(dib.Height)), U_DIB_RGB_COLORS,
                               U_SRCCOPY, dib.Info, dib.Size, dib.Pixels));
  }

  // Back to the saved state and saved again, narrowed to the region's bounding rectangle
  // (the kind has no clip by several rectangles); what was selected is selected again.
  void Clip(const QRegion& region) override {
    Append(U_WMRRESTOREDC_set(-1));
    Append(U_WMRSAVEDC_set());
    const QRect r = region.boundingRect();
    Append(U_WMRINTERSECTCLIPRECT_set(Rect16(r)));
    for (const std::optional<uint32_t>& handle : {FPen, FBrush, FFont})
      if (handle) Append(wselectobject_set(*handle, FHandles));
    SetModes(FModes);
  }

  QByteArray Finish() override {
    Append(U_WMRRESTOREDC_set(-1));
    Append(U_WMREOF_set());
    if (FFailed) return {};
    Check(wmf_finish(FTrack) == 0);
    if (FFailed) return {};
    QByteArray bytes(FTrack->buf, qsizetype(FTrack->used));
    // The metafile header counts the words of the metafile proper, which the placeable
    // header before it is not part of; libUEMF counts that header too.
    const uint32_t words = uint32_t(bytes.size() - U_SIZE_WMRPLACEABLE) / 2;
    for (int i = 0; i < 4; ++i) bytes[U_SIZE_WMRPLACEABLE + 6 + i] = char(words >> (8 * i) & 0xFF);
    return bytes;
  }

private:
  static constexpr qsizetype MaxPoints = 65535;
  static std::vector<U_POINT16> Points(const QPolygon& polygon) {
    std::vector<U_POINT16> p;
    p.reserve(size_t(polygon.size()));
    for (const QPoint& q : polygon) p.push_back(Point16(q));
    return p;
  }
  void Append(char* record) {
    if (FFailed) {
      free(record);
      return;
    }
    Check(record && wmf_append(reinterpret_cast<U_METARECORD*>(record), FTrack, 1) == 0);
  }
  void Replace(std::optional<uint32_t>& current, uint32_t handle) {
    if (FFailed) return;
    Append(wselectobject_set(handle, FHandles));
    if (current) Append(wdeleteobject_set(&*current, FHandles));
    current = handle;
  }

  std::lock_guard<std::mutex> FLock;
  WMFTRACK* FTrack = nullptr;
  WMFHANDLES* FHandles = nullptr;
  // The selected objects' handles, none before the first.
  std::optional<uint32_t> FPen;
  std::optional<uint32_t> FBrush;
  std::optional<uint32_t> FFont;
  TModeSpec FModes;
};

}  // namespace

// ---- the paint engine -------------------------------------------------------------------

// Turns the painter's state and primitives into records: coordinates through the
// transform, pens, brushes and fonts selected only when they change.
class TEmfPaintEngine : public QPaintEngine {
public:
  TEmfPaintEngine(QSize size, TEmfWriter::TKind kind)
      : QPaintEngine(PrimitiveTransform | PatternBrush | PainterPaths | AlphaBlend | ConstantOpacity |
                     PixmapTransform | Antialiasing),
        FSize(size), FKind(kind) {}

  bool begin(QPaintDevice*) override {
    if (FKind == TEmfWriter::TKind::Enhanced)
      FRecords = std::make_unique<TEmfRecords>(FSize);
    else
      FRecords = std::make_unique<TWmfRecords>(FSize);
    FData.clear();
    FSelectedPen.reset();
    FSelectedBrush.reset();
    FSelectedFont.reset();
    FSelectedModes.reset();
    FClip = QRegion(0, 0, FSize.width(), FSize.height());
    return !FRecords->Failed();
  }

  bool end() override {
    FData = FRecords->Finish();
    FFailed = FRecords->Failed();
    FRecords.reset();
    return !FFailed;
  }

  Type type() const override { return User; }

  void updateState(const QPaintEngineState& state) override {
    const DirtyFlags flags = state.state();
    if (flags & DirtyTransform) FTransform = state.transform();
    if (flags & DirtyPen) FPen = state.pen();
    if (flags & DirtyBrush) FBrush = state.brush();
    if (flags & DirtyBackground) FBackground = state.backgroundBrush().color();
    if (flags & DirtyBackgroundMode) FOpaque = state.backgroundMode() == Qt::OpaqueMode;
    if (flags & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) {
      const QRegion whole(0, 0, FSize.width(), FSize.height());
      const QRegion clip =
          painter()->hasClipping() ? painter()->combinedTransform().map(painter()->clipRegion()) & whole : whole;
      if (clip != FClip) {
        FClip = clip;
        FRecords->Clip(clip);  // selects the same objects and modes again
      }
    }
  }

  void drawRects(const QRectF* rects, int count) override {
    if (FBrush.style() == Qt::TexturePattern) {
      QPainterPath path;
      for (int i = 0; i < count; ++i) path.addRect(rects[i]);
      return drawPath(path);
    }
    Prepare(FPen, FBrush, false);
    for (int i = 0; i < count; ++i) {
      if (Rectilinear())
        FRecords->Rectangle(FTransform.mapRect(rects[i]).toRect());
      else
        FRecords->PolyPolygon({FTransform.map(QPolygonF(rects[i])).toPolygon()});
    }
  }

  void drawEllipse(const QRectF& r) override {
    if (!Rectilinear() || FBrush.style() == Qt::TexturePattern) {
      QPainterPath path;
      path.addEllipse(r);
      return drawPath(path);
    }
    Prepare(FPen, FBrush, false);
    FRecords->Ellipse(FTransform.mapRect(r).toRect());
  }

  void drawLines(const QLineF* lines, int count) override {
    if (FPen.style() == Qt::NoPen) return;
    Prepare(FPen, Qt::NoBrush, false);
    for (int i = 0; i < count; ++i)
      FRecords->Polyline(QPolygon({FTransform.map(lines[i].p1()).toPoint(), FTransform.map(lines[i].p2()).toPoint()}));
  }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    const QPolygon polygon = FTransform.map(QPolygonF(QList<QPointF>(points, points + count))).toPolygon();
    if (mode == PolylineMode) {
      if (FPen.style() == Qt::NoPen) return;
      Prepare(FPen, Qt::NoBrush, false);
      FRecords->Polyline(polygon);
      return;
    }
    if (FBrush.style() == Qt::TexturePattern) {
      QPainterPath path;
      path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
      path.closeSubpath();
      path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
      return drawPath(path);
    }
    Prepare(FPen, FBrush, mode == WindingMode);
    FRecords->PolyPolygon({polygon});
  }

  // A path becomes polygons. Closed figures are drawn like a polygon, filled and outlined
  // at once; otherwise they are filled without the pen and their outlines drawn with it
  // (an open figure is not closed by its outline).
  void drawPath(const QPainterPath& path) override {
    const QList<QPolygonF> figures = path.toSubpathPolygons(FTransform);
    if (figures.isEmpty()) return;
    const bool winding = path.fillRule() == Qt::WindingFill;
    const bool closed = std::all_of(figures.begin(), figures.end(), [](const QPolygonF& f) { return f.isClosed(); });
    const bool filled = FBrush.style() != Qt::NoBrush;
    if (filled && closed && FBrush.style() != Qt::TexturePattern) {
      Prepare(FPen, FBrush, winding);
      FRecords->PolyPolygon(Polygons(figures));
      return;
    }
    if (FBrush.style() == Qt::TexturePattern) {
      FillAsImage(path);
    } else if (filled) {
      Prepare(Qt::NoPen, FBrush, winding);
      FRecords->PolyPolygon(Polygons(figures));
    }
    if (FPen.style() != Qt::NoPen) {
      Prepare(FPen, Qt::NoBrush, winding);
      for (const QPolygonF& f : figures) FRecords->Polyline(f.toPolygon());
    }
  }

  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
  }

  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override {
    QImage part = image.copy(sr.toAlignedRect());
    if (part.isNull()) return;
    QRect target = FTransform.mapRect(r).toAlignedRect();
    if (!Rectilinear()) {
      // Turned or sheared: the picture of the turned image over its bounding rectangle.
      const QTransform shape = QTransform::fromScale(r.width() / part.width(), r.height() / part.height()) *
                               QTransform(FTransform.m11(), FTransform.m12(), FTransform.m21(), FTransform.m22(), 0, 0);
      part = part.convertToFormat(QImage::Format_ARGB32_Premultiplied).transformed(shape, Qt::SmoothTransformation);
    }
    FRecords->Image(target, part);
  }

  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QString text = item.text();
    if (text.isEmpty() || FPen.style() == Qt::NoPen || FPen.color().alpha() == 0) return;
    const QFont font = item.font();
    const double scale = std::sqrt(std::abs(FTransform.determinant()));
    const double angle = std::atan2(FTransform.m12(), FTransform.m11()) * 180 / std::numbers::pi;
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * TEmfWriter::Dpi / 72.0;
    TFontSpec spec;
    spec.Face = font.family();
    spec.Height = -std::max(1, int(std::lround(pixels * scale)));
    // Qt turns clockwise on the page for a positive angle; the files count the other way.
    spec.Escapement = int(std::lround(-angle * 10)) % 3600;
    if (spec.Escapement < 0) spec.Escapement += 3600;
    spec.Weight = std::clamp(int(font.weight()), 100, 900);
    spec.Italic = font.italic();
    spec.Underline = font.underline();
    spec.StrikeOut = font.strikeOut();

    // The distance from one character's origin to the next, in whole pixels that add up
    // to the text's width.
    const QFontMetricsF metrics(font);
    std::vector<int> advances;
    double position = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      double next = position;
      if (!text.at(i).isLowSurrogate()) {
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        next += metrics.horizontalAdvance(text.mid(i, units)) * scale;
      }
      advances.push_back(int(std::lround(next) - std::lround(position)));
      position = next;
    }
    const QRectF logical(0, -metrics.ascent(), metrics.horizontalAdvance(text), metrics.height());
    const QRect bounds = FTransform.mapRect(logical.translated(p)).toAlignedRect();

    SelectFont(spec);
    SelectModes(FPen.color(), FOpaque);
    FRecords->Text(FTransform.map(p).toPoint(), text, advances, bounds);
  }

  QByteArray Data() const {
    if (FFailed || FRecords)
      throw EInvalidGraphic(PlatformConsts::SGraphicSaveError.arg(
          FKind == TEmfWriter::TKind::Enhanced ? QStringLiteral("EMF") : QStringLiteral("WMF")));
    return FData;
  }

private:
  static std::vector<QPolygon> Polygons(const QList<QPolygonF>& figures) {
    std::vector<QPolygon> polygons;
    for (const QPolygonF& f : figures) polygons.push_back(f.toPolygon());
    return polygons;
  }

  // A fill neither kind holds (a picture brush): the filled area as an image.
  void FillAsImage(const QPainterPath& path) {
    const QRect area = FTransform.map(path).boundingRect().toAlignedRect() & QRect(QPoint(0, 0), FSize);
    if (area.isEmpty()) return;
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setTransform(FTransform * QTransform::fromTranslate(-area.left(), -area.top()));
      p.fillPath(path, FBrush);
    }
    FRecords->Image(area, image);
  }

  // Only scaling and moving: boxes stay boxes.
  bool Rectilinear() const { return FTransform.type() <= QTransform::TxScale; }

  void Prepare(const QPen& pen, const QBrush& brush, bool winding) {
    TPenSpec penSpec;
    if (pen.style() != Qt::NoPen && pen.color().alpha() > 0) {
      penSpec.Style = PenStyle(pen.style());
      penSpec.Shape = PenShape(pen.capStyle(), pen.joinStyle());
      // A cosmetic pen keeps its width on the page; 0 is the thinnest line.
      const double scale = pen.isCosmetic() ? 1 : std::sqrt(std::abs(FTransform.determinant()));
      penSpec.Width = int(std::lround(pen.widthF() * scale));
      penSpec.Color = ColorRef(pen.color());
    }
    if (FSelectedPen != penSpec) {
      FRecords->SelectPen(penSpec);
      FSelectedPen = penSpec;
    }
    TBrushSpec brushSpec;
    if (brush.style() != Qt::NoBrush && brush.color().alpha() > 0) {
      brushSpec.Color = ColorRef(brush.color());
      brushSpec.Style = U_BS_SOLID;
      if (const int hatch = Hatch(brush.style()); hatch >= 0) {
        brushSpec.Style = U_BS_HATCHED;
        brushSpec.Hatch = uint32_t(hatch);
      }
    }
    if (FSelectedBrush != brushSpec) {
      FRecords->SelectBrush(brushSpec);
      FSelectedBrush = brushSpec;
    }
    FWinding = winding;
    // The background mode shows only in hatch gaps, dash gaps and behind text: elsewhere the
    // files say opaque, which readers that fade shapes drawn in transparent mode need.
    const bool showsBackground = brushSpec.Style == U_BS_HATCHED || (penSpec.Style != U_PS_SOLID && penSpec.Style != U_PS_NULL);
    SelectModes(std::nullopt, showsBackground ? FOpaque : true);
  }

  void SelectFont(const TFontSpec& spec) {
    if (FSelectedFont == spec) return;
    FRecords->SelectFont(spec);
    FSelectedFont = spec;
  }

  // The text colour stays what it was unless one is given.
  void SelectModes(const std::optional<QColor>& textColor, bool opaque) {
    TModeSpec modes;
    modes.Color = textColor ? ColorRef(*textColor) : FSelectedModes ? FSelectedModes->Color : 0;
    modes.Opaque = opaque;
    modes.Background = ColorRef(FBackground);
    modes.Winding = FWinding;
    if (FSelectedModes == modes) return;
    FRecords->SetModes(modes);
    FSelectedModes = modes;
  }

  static uint32_t PenStyle(Qt::PenStyle style) {
    switch (style) {
      case Qt::DashLine:
      case Qt::CustomDashLine: return U_PS_DASH;
      case Qt::DotLine: return U_PS_DOT;
      case Qt::DashDotLine: return U_PS_DASHDOT;
      case Qt::DashDotDotLine: return U_PS_DASHDOTDOT;
      default: return U_PS_SOLID;
    }
  }
  static uint32_t PenShape(Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
    const uint32_t end = cap == Qt::FlatCap ? U_PS_ENDCAP_FLAT : cap == Qt::RoundCap ? U_PS_ENDCAP_ROUND : U_PS_ENDCAP_SQUARE;
    return end | (join == Qt::RoundJoin ? U_PS_JOIN_ROUND : join == Qt::BevelJoin ? U_PS_JOIN_BEVEL : U_PS_JOIN_MITER);
  }
  // The file's hatch for a hatched Qt brush, -1 for a brush written solid.
  static int Hatch(Qt::BrushStyle style) {
    switch (style) {
      case Qt::HorPattern: return U_HS_HORIZONTAL;
      case Qt::VerPattern: return U_HS_VERTICAL;
      case Qt::CrossPattern: return U_HS_CROSS;
      case Qt::BDiagPattern: return U_HS_BDIAGONAL;
      case Qt::FDiagPattern: return U_HS_FDIAGONAL;
      case Qt::DiagCrossPattern: return U_HS_DIAGCROSS;
      default: return -1;
    }
  }

  QSize FSize;
  TEmfWriter::TKind FKind;
  std::unique_ptr<TRecords> FRecords;
  QByteArray FData;
  bool FFailed = false;

  QTransform FTransform;
  QPen FPen;
  QBrush FBrush;
  QColor FBackground = Qt::white;
  bool FOpaque = false;
  bool FWinding = false;
  QRegion FClip;
  std::optional<TPenSpec> FSelectedPen;
  std::optional<TBrushSpec> FSelectedBrush;
  std::optional<TFontSpec> FSelectedFont;
  std::optional<TModeSpec> FSelectedModes;
};

// ---- the device -------------------------------------------------------------------------

TEmfWriter::TEmfWriter(QSize size, TKind kind)
    : FSize(size.expandedTo(QSize(1, 1))), FEngine(std::make_unique<TEmfPaintEngine>(FSize, kind)) {}

TEmfWriter::~TEmfWriter() = default;

QPaintEngine* TEmfWriter::paintEngine() const { return FEngine.get(); }

QByteArray TEmfWriter::Data() const { return FEngine->Data(); }

int TEmfWriter::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth: return FSize.width();
    case PdmHeight: return FSize.height();
    case PdmWidthMM: return int(std::lround(FSize.width() * 25.4 / Dpi));
    case PdmHeightMM: return int(std::lround(FSize.height() * 25.4 / Dpi));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 24;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return Dpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
  }
  return 0;
}

}  // namespace plo
