#pragma once
// Independent readers of the metafiles the library writes, for the tests that check them:
// libemf2svg for enhanced metafiles, libwmf's wmf2svg program (its path is WMF2SVG) for
// old-style ones. Both give SVG, which the helpers parse and render.
#include "platform/EmfWriter.h"

#include <emf2svg.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <numbers>
#include <cstdlib>
#include <vector>

namespace plo::test {

// The SVG an independent reader makes of the file.
inline QByteArray ReadBack(const QByteArray& file, TEmfWriter::TKind kind) {
  if (kind == TEmfWriter::TKind::Enhanced) {
    generatorOptions options{};
    options.nameSpace = nullptr;
    options.svgDelimiter = true;
    char* out = nullptr;
    size_t length = 0;
    QByteArray copy = file;
    const int ok = emf2svg(copy.data(), size_t(copy.size()), &out, &length, &options);
    EXPECT_TRUE(ok) << "libemf2svg refused the file";
    const QByteArray svg(out, qsizetype(length));
    free(out);
    return svg;
  }
  QTemporaryDir dir;
  const QString in = dir.filePath(QStringLiteral("in.wmf"));
  const QString out = dir.filePath(QStringLiteral("out.svg"));
  QFile f(in);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(file);
  f.close();
  QProcess p;
  p.start(QStringLiteral(WMF2SVG), {QStringLiteral("--inline"), QStringLiteral("-o"), out, in});
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  QFile svg(out);
  EXPECT_TRUE(svg.open(QIODevice::ReadOnly)) << "wmf2svg wrote nothing";
  return svg.readAll();
}

// The reader's SVG drawn on white at `size`.
inline QImage Render(const QByteArray& svg, QSize size) {
  QSvgRenderer renderer(svg);
  EXPECT_TRUE(renderer.isValid()) << svg.left(400).constData();
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  renderer.render(&p, QRectF(QPointF(0, 0), size));
  return image;
}

struct TSvgText {
  QString Text;
  QString Transform;
  QXmlStreamAttributes Attributes;
  // An attribute, or the same property of the style attribute ("font-weight:bold; ...").
  QString Property(const QString& name) const {
    if (Attributes.hasAttribute(name)) return Attributes.value(name).toString().trimmed();
    for (const QString& item : Attributes.value(QStringLiteral("style")).toString().split(u';')) {
      const qsizetype colon = item.indexOf(u':');
      if (colon > 0 && item.left(colon).trimmed() == name) return item.mid(colon + 1).trimmed();
    }
    return {};
  }
};
// Every text element of the SVG, with its (or its tspan's) text and transform.
inline std::vector<TSvgText> Texts(const QByteArray& svg) {
  std::vector<TSvgText> texts;
  QXmlStreamReader xml(svg);
  xml.setNamespaceProcessing(false);  // libwmf uses the xlink prefix without declaring it
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"text") {
      TSvgText t;
      t.Transform = xml.attributes().value(QStringLiteral("transform")).toString();
      t.Attributes = xml.attributes();
      t.Text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      texts.push_back(t);
    }
  }
  EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
  return texts;
}

struct TSvgImage {
  QRectF Place;  // x, y, width and height as written (libwmf's transform on images is not applied)
  QImage Pixels;
};
// Every image element of the SVG with its embedded picture.
inline std::vector<TSvgImage> Images(const QByteArray& svg) {
  std::vector<TSvgImage> images;
  QXmlStreamReader xml(svg);
  xml.setNamespaceProcessing(false);  // libwmf uses the xlink prefix without declaring it
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement() || xml.name() != u"image") continue;
    const QXmlStreamAttributes a = xml.attributes();
    const auto number = [&](const char* name) { return a.value(QLatin1String(name)).toDouble(); };
    QString href = a.value(QStringLiteral("xlink:href")).toString();
    href.remove(QRegularExpression(QStringLiteral("\\s")));
    const qsizetype comma = href.indexOf(u',');
    TSvgImage image;
    image.Place = QRectF(number("x"), number("y"), number("width"), number("height"));
    image.Pixels = QImage::fromData(QByteArray::fromBase64(href.mid(comma + 1).toLatin1()));
    images.push_back(image);
  }
  return images;
}

// The turn of a text element's transform in degrees, clockwise on the page as in Qt:
// from "rotate(a, ...)" or from "matrix(a b c d e f)"; 0 without either.
inline double TurnOf(const QString& transform) {
  static const QRegularExpression rotate(QStringLiteral("rotate\\(\\s*([-\\d.]+)"));
  static const QRegularExpression matrix(QStringLiteral("matrix\\(\\s*([-\\d.]+)[\\s,]+([-\\d.]+)"));
  if (const QRegularExpressionMatch m = rotate.match(transform); m.hasMatch()) return m.captured(1).toDouble();
  if (const QRegularExpressionMatch m = matrix.match(transform); m.hasMatch())
    return std::atan2(m.captured(2).toDouble(), m.captured(1).toDouble()) * 180 / std::numbers::pi;
  return 0;
}

inline bool HasText(const QByteArray& svg, const QString& text) {
  for (const TSvgText& t : Texts(svg))
    if (t.Text.trimmed() == text) return true;
  return false;
}

}  // namespace plo::test
