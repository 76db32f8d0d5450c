/*
 * Wraps Qt's application clipboard. Each setter either adds its format to a pending QMimeData
 * while an Open/Close bracket is active, or publishes at once a fresh QMimeData holding only that
 * format. The readers query the system clipboard, never the pending data. Open and Close nest by
 * count, and the pending data goes to the clipboard at the outermost Close.
 */
#include "platform/Clipboard.h"

#include "platform/Metafile.h"
#include "platform/PlatformConsts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace plo {

namespace {

QClipboard* System() { return QGuiApplication::clipboard(); }

}  // namespace

void TClipboard::Open() {
  // Only the outermost Open creates the pending data; a nested Open just counts, so three Opens
  // need three Closes.
  if (FOpenCount++ == 0) FPending = new QMimeData();
}

void TClipboard::Close() {
  // A Close without a matching Open is ignored, so the count never goes below zero.
  if (FOpenCount == 0) return;
  if (--FOpenCount == 0) {
    QMimeData* data = FPending;
    FPending = nullptr;
    // Taken out of FPending first, so the setters go back to publishing straight away once the
    // bracket ends.
    System()->setMimeData(data);  // the clipboard takes ownership
  }
}

void TClipboard::Publish(QMimeData* data) {
  // Outside Open/Close each call replaces the contents with its own format(s).
  System()->setMimeData(data);
}

QString TClipboard::AsText() const { return System()->text(); }

void TClipboard::SetAsText(const QString& text) {
  if (FPending) {
    FPending->setText(text);
    return;
  }
  auto* data = new QMimeData();
  data->setText(text);
  Publish(data);
}

void TClipboard::SetImage(const QImage& image) {
  if (FPending) {
    FPending->setImageData(image);
    return;
  }
  auto* data = new QMimeData();
  data->setImageData(image);
  Publish(data);
}

QImage TClipboard::Image() const {
  const QMimeData* data = System()->mimeData();
  // No clipboard data, or data without an image, gives a null QImage, which GetBitmap reports as
  // false.
  if (!data || !data->hasImage()) return QImage();
  return qvariant_cast<QImage>(data->imageData());
}

bool TClipboard::GetBitmap(TBitmap& bitmap) const {
  const QImage image = Image();
  if (image.isNull()) return false;
  bitmap.SetImage(image);
  return true;
}

void TClipboard::SetSvg(const QByteArray& svg) {
  if (FPending) {
    FPending->setData(QLatin1String(SvgMimeType), svg);
    return;
  }
  auto* data = new QMimeData();
  data->setData(QLatin1String(SvgMimeType), svg);
  Publish(data);
}

QByteArray TClipboard::Svg() const {
  const QMimeData* data = System()->mimeData();
  return data ? data->data(QLatin1String(SvgMimeType)) : QByteArray();
}

void TClipboard::Assign(const TPersistent& source) {
  if (auto* metafile = dynamic_cast<const TMetafile*>(&source)) {
    // The SVG data and its image are gathered in one bracket and published together, so the image
    // does not replace the SVG.
    Open();
    try {
      SetSvg(metafile->SvgData());
      SetImage(metafile->ToImage());
    } catch (...) {
      Close();
      throw;
    }
    Close();
    return;
  }
  if (auto* graphic = dynamic_cast<const TGraphic*>(&source)) {
    SetImage(graphic->ToImage());
    return;
  }
  if (auto* picture = dynamic_cast<const TPicture*>(&source)) {
    // A picture is put on the clipboard as its graphic, by the same rules; an empty picture
    // empties the clipboard.
    if (picture->Graphic()) Assign(*picture->Graphic());
    else Clear();
    return;
  }
  throw EConvertError(PlatformConsts::SAssignError.arg(source.ClassName(), QStringLiteral("TClipboard")));
}

bool TClipboard::HasFormat(int format) const {
  const QMimeData* data = System()->mimeData();
  if (!data) return false;
  switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT: return data->hasText();
    case CF_BITMAP: return data->hasImage();
    case CF_METAFILEPICT:
    case CF_ENHMETAFILE: return data->hasFormat(QLatin1String(SvgMimeType));
    // Any other format number counts as absent.
    default: return false;
  }
}

void TClipboard::Clear() {
  if (FPending) {
    // Inside a bracket only the formats gathered so far are dropped; the system clipboard keeps
    // its contents until Close.
    FPending->clear();
    return;
  }
  System()->clear();
}

TClipboard* Clipboard() {
  // Created on the first call and kept for the life of the process.
  static TClipboard* clipboard = new TClipboard();
  return clipboard;
}

}  // namespace plo
