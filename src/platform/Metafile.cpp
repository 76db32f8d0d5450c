#include "platform/Metafile.h"

#include "platform/EmfWriter.h"
#include "platform/PlatformConsts.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QSvgGenerator>
#include <QSvgRenderer>

namespace plo {

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw EInvalidGraphic(PlatformConsts::SInvalidBitmapSize.arg(width).arg(height));
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  Changed();
}

void TMetafile::Clear() {
  FPicture = QPicture();
  Changed();
}

void TMetafile::SetPicture(const QPicture& picture) {
  FPicture = picture;
  // The frame is the metafile's size, whatever the shapes cover.
  FPicture.setBoundingRect(QRect(0, 0, FWidth, FHeight));
  Changed();
}

void TMetafile::Draw(TCanvas& canvas, const TRect& r) const {
  if (Empty() || FWidth <= 0 || FHeight <= 0) return;
  QPainter* p = canvas.Painter();
  if (!p) return;
  p->save();
  p->translate(r.Left, r.Top);
  p->scale(double(r.Width()) / FWidth, double(r.Height()) / FHeight);
  p->drawPicture(0, 0, FPicture);
  p->restore();
}

QImage TMetafile::ToImage() const {
  QImage image(std::max(1, FWidth), std::max(1, FHeight), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (!Empty()) {
    QPainter p(&image);
    p.drawPicture(0, 0, FPicture);
  }
  return image;
}

bool TMetafile::PlayOnto(QPaintDevice& device) const {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // A recording replays scaled by the device's resolution against its own: undone, so one
  // picture pixel is one unit of the device.
  if (!Empty()) {
    painter.scale(qreal(FPicture.logicalDpiX()) / device.logicalDpiX(),
                  qreal(FPicture.logicalDpiY()) / device.logicalDpiY());
    painter.drawPicture(0, 0, FPicture);
  }
  return painter.end();
}

QByteArray TMetafile::SvgData() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(FWidth, FHeight));
  svg.setViewBox(QRect(0, 0, FWidth, FHeight));
  svg.setResolution(TFont::PixelsPerInch);
  {
    QPainter p(&svg);
    if (!Empty()) p.drawPicture(0, 0, FPicture);
  }
  return bytes;
}

QByteArray TMetafile::FileData() const {
  TEmfWriter file(QSize(FWidth, FHeight), FEnhanced ? TEmfWriter::TKind::Enhanced : TEmfWriter::TKind::OldStyle);
  PlayOnto(file);
  return file.Data();  // raises when the file is incomplete
}

void TMetafile::SaveToStream(TStream& stream) const {
  const QByteArray bytes = FileData();
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TMetafile::LoadFromStream(TStream& stream) {
  QByteArray bytes(int(stream.Size() - stream.Position()), Qt::Uninitialized);
  if (!bytes.isEmpty()) stream.ReadBuffer(bytes.data(), bytes.size());
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) throw EInvalidGraphic(PlatformConsts::SInvalidMetafile);
  // The view box is the picture's frame in pixels (the width and height attributes are a
  // physical size).
  const QRectF box = renderer.viewBoxF();
  const QSize size = box.isValid() ? box.size().toSize() : renderer.defaultSize();
  QPicture picture;
  {
    QPainter p(&picture);
    renderer.render(&p, QRectF(0, 0, size.width(), size.height()));
  }
  FWidth = size.width();
  FHeight = size.height();
  SetPicture(picture);
}

void TMetafile::Assign(const TPersistent& source) {
  if (auto* m = dynamic_cast<const TMetafile*>(&source)) {
    FWidth = m->FWidth;
    FHeight = m->FHeight;
    FEnhanced = m->FEnhanced;
    SetPicture(m->FPicture);
    return;
  }
  TGraphic::Assign(source);
}

PLO_PUBLISH(TMetafile, TPersistent, table) {}

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile) : FMetafile(&metafile) {
  // The frame must be known before the first shape: clipping and the device rectangle
  // read it.
  FRecording.setBoundingRect(QRect(0, 0, metafile.Width(), metafile.Height()));
  SetDevice(&FRecording);
}

TMetafileCanvas::~TMetafileCanvas() { Finish(); }

void TMetafileCanvas::Finish() {
  if (!FMetafile) return;
  SetDevice(nullptr);  // ends the recording
  FMetafile->SetPicture(FRecording);
  FMetafile = nullptr;
}

void RegisterMetafile() { RegisterClass(TMetafile::StaticClass()); }

}  // namespace plo
