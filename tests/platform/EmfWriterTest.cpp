// The metafile paint device: the files it writes are read back by readers of their own
// (libemf2svg for enhanced metafiles, libwmf's wmf2svg for old-style ones), and the shapes,
// texts, images and clips they show are where the painter put them. The headers are
// checked byte by byte.
#include "platform/EmfWriter.h"

#include "platform/Graphics.h"
#include "support/MetafileReaders.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace plo {
namespace {

using TKind = TEmfWriter::TKind;
using test::HasText;
using test::Images;
using test::ReadBack;
using test::Render;
using test::Texts;
using test::TSvgImage;
using test::TSvgText;
using test::TurnOf;

uint32_t U32At(const QByteArray& b, qsizetype at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
int32_t I32At(const QByteArray& b, qsizetype at) { return int32_t(U32At(b, at)); }
uint16_t U16At(const QByteArray& b, qsizetype at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
int16_t I16At(const QByteArray& b, qsizetype at) { return int16_t(U16At(b, at)); }

QByteArray Paint(QSize size, TKind kind, const std::function<void(QPainter&)>& draw) {
  TEmfWriter file(size, kind);
  QPainter painter(&file);
  draw(painter);
  EXPECT_TRUE(painter.end());
  return file.Data();
}

bool Near(const QColor& a, const QColor& b, int tolerance = 8) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

const struct TKindCase {
  const char* Name;
  TKind Kind;
} Kinds[] = {{"enhanced", TKind::Enhanced}, {"old-style", TKind::OldStyle}};

TEST(EmfWriterTest, HeadersGiveThePictureSize) {
  for (const QSize size : {QSize(400, 300), QSize(1920, 1080), QSize(1, 1)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    const auto draw = [&](QPainter& p) { p.fillRect(QRect(QPoint(0, 0), size), Qt::red); };

    const QByteArray emf = Paint(size, TKind::Enhanced, draw);
    ASSERT_GE(emf.size(), 88);
    EXPECT_EQ(U32At(emf, 0), 1u) << "the header record comes first";
    // Bounds in pixels and frame in 0.01 mm, both inclusive.
    EXPECT_EQ(I32At(emf, 8), 0);
    EXPECT_EQ(I32At(emf, 12), 0);
    EXPECT_EQ(I32At(emf, 16), size.width() - 1);
    EXPECT_EQ(I32At(emf, 20), size.height() - 1);
    EXPECT_EQ(I32At(emf, 24), 0);
    EXPECT_EQ(I32At(emf, 28), 0);
    EXPECT_EQ(I32At(emf, 32), std::lround(size.width() * 2540.0 / 96) - 1);
    EXPECT_EQ(I32At(emf, 36), std::lround(size.height() * 2540.0 / 96) - 1);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    EXPECT_EQ(U32At(emf, 48), uint32_t(emf.size())) << "the file's length";
    // The reference device has the same pixels per millimetre as the frame.
    EXPECT_NEAR(double(I32At(emf, 72)) / I32At(emf, 80), 96 / 25.4, 0.01);
    const uint32_t lastSize = 20;  // EMR_EOF without palette entries
    EXPECT_EQ(U32At(emf, emf.size() - lastSize), 14u) << "the end-of-file record comes last";

    const QByteArray wmf = Paint(size, TKind::OldStyle, draw);
    ASSERT_GE(wmf.size(), 40);
    EXPECT_EQ(U32At(wmf, 0), 0x9AC6CDD7u) << "the placeable header's key";
    EXPECT_EQ(I16At(wmf, 6), 0);
    EXPECT_EQ(I16At(wmf, 8), 0);
    EXPECT_EQ(I16At(wmf, 10), size.width());
    EXPECT_EQ(I16At(wmf, 12), size.height());
    EXPECT_EQ(U16At(wmf, 14), 96) << "logical units per inch";
    uint16_t checksum = 0;
    for (int word = 0; word < 10; ++word) checksum ^= U16At(wmf, word * 2);
    EXPECT_EQ(U16At(wmf, 20), checksum);
    EXPECT_EQ(U16At(wmf, 22 + 2), 9) << "the metafile header's size in words";
    EXPECT_EQ(U16At(wmf, 22 + 4), 0x300) << "version";
    EXPECT_EQ(U32At(wmf, 22 + 6) * 2, uint32_t(wmf.size() - 22)) << "the length after the placeable header";
    EXPECT_EQ(wmf.right(6), QByteArray::fromHex("030000000000")) << "the end-of-file record comes last";
  }
}

// Shapes with each kind of pen and brush, and text, where the painter put them.
TEST(EmfWriterTest, ShapesAndTextReadBackWhereTheyWereDrawn) {
  const QSize size(300, 200);
  const auto draw = [](QPainter& p) {
    p.fillRect(0, 0, 300, 200, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::red);
    p.drawRect(QRect(20, 20, 60, 80));  // a bar
    p.setBrush(QColor(0, 0, 255));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(120, 20, 60, 60));
    p.setBrush(QBrush(QColor(0, 128, 0), Qt::CrossPattern));
    p.setPen(QPen(QColor(0, 128, 0), 3, Qt::DashLine));
    p.drawPolygon(QPolygon({QPoint(200, 100), QPoint(280, 100), QPoint(240, 160)}));
    p.setPen(QPen(QColor(255, 0, 255), 4));
    p.drawPolyline(QPolygon({QPoint(20, 150), QPoint(100, 150), QPoint(100, 190)}));
    QPainterPath path;
    path.moveTo(120, 120);
    path.lineTo(180, 120);
    path.lineTo(180, 180);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 160, 0));
    p.drawPath(path);
    p.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QPoint(20, 14), QStringLiteral("Sales 2026"));
  };
  const struct {
    const char* Name;
    QPoint At;
    QColor Colour;
  } places[] = {
      {"inside the bar", {50, 60}, Qt::red},
      {"beside the bar", {100, 60}, Qt::white},
      {"the ellipse's centre", {150, 50}, QColor(0, 0, 255)},
      {"outside the ellipse, in its box", {123, 23}, Qt::white},
      {"on the thick polyline", {60, 150}, QColor(255, 0, 255)},
      {"inside the path's triangle", {172, 150}, QColor(255, 160, 0)},
      {"outside the path's triangle", {128, 172}, Qt::white},
  };
  for (const TKindCase& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    const QByteArray file = Paint(size, kind.Kind, draw);
    const QByteArray svg = ReadBack(file, kind.Kind);
    EXPECT_TRUE(HasText(svg, QStringLiteral("Sales 2026"))) << svg.constData();
    EXPECT_TRUE(QString::fromUtf8(svg).contains(QRegularExpression(QStringLiteral("stroke-dasharray[=:]\\s*\"?[1-9]"))))
        << "the dashed pen";
    // The hatched brush as the file holds it (readers draw hatches solid): green, style
    // hatched (2), cross hatch (4).
    const QByteArray hatched = kind.Kind == TKind::Enhanced ? QByteArray::fromHex("020000000080000004000000")
                                                             : QByteArray::fromHex("0200008000000400");
    EXPECT_TRUE(file.contains(hatched));
    const QImage picture = Render(svg, size);
    for (const auto& place : places)
      EXPECT_TRUE(Near(picture.pixelColor(place.At), place.Colour))
          << place.Name << ": " << qPrintable(picture.pixelColor(place.At).name());
  }
}


// Text keeps its characters (UTF-16 in an enhanced metafile, Latin-1 in an old-style one),
// its font's size, weight and slant, and its colour. libwmf names the standard font that
// it draws with instead of the file's face, so the face is checked in the enhanced kind.
TEST(EmfWriterTest, TextKeepsItsFontAndColour) {
  const struct {
    const char* Name;
    TKind Kind;
    QString Text;
    QString Face;  // empty: not checked
    int Pixels;
    bool Bold;
    bool Italic;
    QColor Colour;
    QString Weight, Style;  // as the reader writes them
  } cases[] = {
      {"enhanced, beyond Latin-1", TKind::Enhanced, QStringLiteral("Größe 5€ Δ"), QStringLiteral("DejaVu Serif"), 20,
       true, true, QColor(0, 0, 255), QStringLiteral("700"), QStringLiteral("italic")},
      {"enhanced, plain", TKind::Enhanced, QStringLiteral("Sales"), QStringLiteral("DejaVu Sans"), 11, false, false,
       QColor(0, 128, 0), QStringLiteral("400"), QString()},
      {"old-style, bold italic", TKind::OldStyle, QStringLiteral("Sales"), QString(), 20, true, true,
       QColor(0, 0, 255), QStringLiteral("bold"), QStringLiteral("oblique")},
      {"old-style, plain", TKind::OldStyle, QStringLiteral("Sales"), QString(), 11, false, false, QColor(0, 128, 0),
       QStringLiteral("normal"), QStringLiteral("normal")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray svg = ReadBack(Paint(QSize(300, 100), c.Kind,
                                          [&](QPainter& p) {
                                            p.fillRect(0, 0, 300, 100, Qt::white);
                                            QFont font(c.Face.isEmpty() ? QStringLiteral("DejaVu Sans") : c.Face);
                                            font.setPixelSize(c.Pixels);
                                            font.setBold(c.Bold);
                                            font.setItalic(c.Italic);
                                            p.setFont(font);
                                            p.setPen(c.Colour);
                                            p.drawText(QPoint(10, 50), c.Text);
                                          }),
                                    c.Kind);
    // Qt hands a text over in runs of one script: they join up to the whole.
    const std::vector<TSvgText> texts = Texts(svg);
    ASSERT_FALSE(texts.empty()) << svg.constData();
    QString joined;
    for (const TSvgText& run : texts) joined += run.Text;
    EXPECT_EQ(joined.trimmed(), c.Text);
    const TSvgText& t = texts[0];
    if (!c.Face.isEmpty()) {
      EXPECT_EQ(t.Property(QStringLiteral("font-family")), c.Face);
    }
    EXPECT_NEAR(t.Property(QStringLiteral("font-size")).toDouble(), c.Pixels, 0.5);
    EXPECT_EQ(t.Property(QStringLiteral("font-weight")), c.Weight);
    if (!c.Style.isEmpty()) {
      EXPECT_EQ(t.Property(QStringLiteral("font-style")), c.Style);
    }
    EXPECT_EQ(QColor(t.Property(QStringLiteral("fill"))), c.Colour) << qPrintable(t.Property(QStringLiteral("fill")));
  }
}

// Text turned by the painter keeps its characters and its angle: the font record holds the
// turn, and the reader shows the text turned.
TEST(EmfWriterTest, TurnedTextKeepsItsAngle) {
  const struct {
    const char* Name;
    double Degrees;  // the painter's, clockwise on the page
    int Escapement;  // the file's, counter-clockwise in tenths of a degree
  } turns[] = {{"upwards, like a left axis title", -90, 900}, {"downwards", 90, 2700}, {"slanted", -30, 300}};
  for (const TKindCase& kind : Kinds) {
    for (const auto& turn : turns) {
      SCOPED_TRACE(std::string(kind.Name) + ", " + turn.Name);
      const QByteArray file = Paint(QSize(200, 200), kind.Kind, [&](QPainter& p) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        p.setFont(font);
        p.translate(100, 100);
        p.rotate(turn.Degrees);
        p.drawText(QPoint(0, 0), QStringLiteral("Units"));
      });
      const QByteArray svg = ReadBack(file, kind.Kind);
      const std::vector<TSvgText> texts = Texts(svg);
      ASSERT_EQ(texts.size(), 1u) << svg.constData();
      EXPECT_EQ(texts[0].Text.trimmed(), u"Units");
      const double difference = std::remainder(TurnOf(texts[0].Transform) - turn.Degrees, 360);
      EXPECT_NEAR(difference, 0, 0.5) << qPrintable(texts[0].Transform);
      // The font's escapement, found after its height and width in the record.
      const QByteArray height = kind.Kind == TKind::Enhanced ? QByteArray::fromHex("f4ffffff00000000")
                                                              : QByteArray::fromHex("f4ff0000");
      const qsizetype at = file.indexOf(height);
      ASSERT_GE(at, 0) << "a font 12 pixels high";
      const int escapement = kind.Kind == TKind::Enhanced ? I32At(file, at + 8) : I16At(file, at + 4);
      EXPECT_EQ(escapement, turn.Escapement);
    }
  }
}

// An image keeps its pixels and lands on the rectangle the painter's transform gives it.
TEST(EmfWriterTest, ImagesLandWhereTheTransformPutsThem) {
  QImage halves(20, 10, QImage::Format_RGB32);
  halves.fill(Qt::red);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) halves.setPixelColor(x, y, QColor(0, 0, 255));
  // On a background covering the page: libwmf sizes its SVG to what is drawn.
  const auto draw = [&](QPainter& p) {
    p.fillRect(0, 0, 200, 100, Qt::white);
    p.translate(40, 20);
    p.scale(4, 4);
    p.drawImage(QPoint(0, 0), halves);  // lands on (40, 20)-(120, 60)
  };
  for (const TKindCase& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    const std::vector<TSvgImage> images = Images(ReadBack(Paint(QSize(200, 100), kind.Kind, draw), kind.Kind));
    ASSERT_EQ(images.size(), 1u);
    const QRectF place = images[0].Place;
    EXPECT_NEAR(place.x(), 40, 1);
    EXPECT_NEAR(place.y(), 20, 1);
    EXPECT_NEAR(place.width(), 80, 1);
    EXPECT_NEAR(place.height(), 40, 1);
    const QImage pixels = images[0].Pixels;
    ASSERT_FALSE(pixels.isNull());
    const QSize size = pixels.size();
    EXPECT_TRUE(Near(pixels.pixelColor(size.width() / 4, size.height() / 2), Qt::red)) << "left half";
    EXPECT_TRUE(Near(pixels.pixelColor(size.width() * 3 / 4, size.height() / 2), QColor(0, 0, 255))) << "right half";
    EXPECT_TRUE(Near(pixels.pixelColor(0, 0), Qt::red)) << "the first row is the top one";
  }
  // A fill with a picture brush, which neither kind holds, is the image of the filled area.
  QImage tile(4, 4, QImage::Format_RGB32);
  tile.fill(QColor(0, 128, 0));
  for (const TKindCase& kind : Kinds) {
    SCOPED_TRACE(std::string(kind.Name) + ", picture brush");
    const QByteArray svg = ReadBack(
        Paint(QSize(200, 100), kind.Kind,
              [&](QPainter& p) {
                p.fillRect(0, 0, 200, 100, Qt::white);
                p.fillRect(QRect(10, 10, 40, 20), QBrush(tile));
              }),
        kind.Kind);
    const std::vector<TSvgImage> images = Images(svg);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Place.toRect(), QRect(10, 10, 40, 20));
    EXPECT_TRUE(Near(images[0].Pixels.pixelColor(20, 10), QColor(0, 128, 0)));
  }
}

// The clip limits what shows; a gradient, which neither kind holds, becomes an image of
// the filled area with its colours at both ends. The clip is checked in the file's
// record and, for the enhanced kind, as the clip path libemf2svg gives the filled shape
// (libwmf's SVG has no clipping, Qt's SVG renderer draws none).
TEST(EmfWriterTest, ClipsAndGradientFallBackToWhatTheFileHolds) {
  const auto draw = [](QPainter& p) {
    p.fillRect(0, 0, 200, 100, Qt::white);
    p.translate(5, 5);
    p.setClipRect(QRect(5, 5, 80, 40));  // (10, 10)-(90, 50) on the page
    p.fillRect(-5, -5, 200, 100, QColor(0, 128, 0));
    // Two separate squares: a region (its bounding rectangle in the old-style kind).
    p.setClipRegion(QRegion(5, 55, 20, 20) + QRegion(45, 55, 20, 20));  // x 10-30 and 50-70, y 60-80
    p.fillRect(-5, 55, 100, 30, QColor(0, 0, 255));
    p.setClipping(false);
    QLinearGradient gradient(105, 0, 185, 0);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, QColor(0, 0, 255));
    p.fillRect(QRect(105, 55, 80, 30), gradient);  // (110, 60)-(190, 90)
  };
  for (const TKindCase& kind : Kinds) {
    SCOPED_TRACE(kind.Name);
    const QByteArray file = Paint(QSize(200, 100), kind.Kind, draw);
    const QByteArray svg = ReadBack(file, kind.Kind);
    if (kind.Kind == TKind::Enhanced) {
      // EMR_INTERSECTCLIPRECT: left, top, right, bottom.
      EXPECT_TRUE(file.contains(QByteArray::fromHex("1e00000018000000" "0a0000000a0000005a00000032000000")));
      const QRegularExpression clipPath(QStringLiteral(
          R"x(<clipPath id="([^"]+)"><path d="M 10\.0+,10\.0+ L 90\.0+,10\.0+ L 90\.0+,50\.0+ L 10\.0+,50\.0+)x"));
      const QRegularExpressionMatch clip = clipPath.match(QString::fromUtf8(svg));
      ASSERT_TRUE(clip.hasMatch()) << svg.constData();
      EXPECT_TRUE(svg.contains(QStringLiteral(R"x(fill="#008000" stroke-width="1px" stroke="#008000"  clip-path="url(#%1)")x")
                                   .arg(clip.captured(1))
                                   .toUtf8()))
          << "the green fill is clipped";
      // EMR_EXTSELECTCLIPRGN's region: a header of two rectangles bounded by (10, 60)-(70, 80).
      EXPECT_TRUE(file.contains(QByteArray::fromHex("20000000010000000200000020000000"
                                                    "0a0000003c0000004600000050000000")))
          << "the clip region";
    } else {
      // META_INTERSECTCLIPRECT: bottom, right, top, left; the region as its bounding box.
      EXPECT_TRUE(file.contains(QByteArray::fromHex("0700000016043200" "5a000a000a00"))) << "the clip rectangle";
      EXPECT_TRUE(file.contains(QByteArray::fromHex("0700000016045000" "46003c000a00"))) << "the clip region";
    }
    const std::vector<TSvgImage> images = Images(svg);
    ASSERT_EQ(images.size(), 1u) << "the gradient's area as an image";
    EXPECT_NEAR(images[0].Place.x(), 110, 2);
    EXPECT_NEAR(images[0].Place.y(), 60, 2);
    EXPECT_NEAR(images[0].Place.width(), 80, 2);
    const QImage& gradient = images[0].Pixels;
    ASSERT_FALSE(gradient.isNull());
    EXPECT_TRUE(Near(gradient.pixelColor(1, 15), Qt::red, 16)) << qPrintable(gradient.pixelColor(1, 15).name());
    EXPECT_TRUE(Near(gradient.pixelColor(gradient.width() - 2, 15), QColor(0, 0, 255), 16));
  }
}

}  // namespace
}  // namespace plo
