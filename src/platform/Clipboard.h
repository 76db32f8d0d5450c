#pragma once
// The clipboard: text, pictures (as an image) and vector pictures (as SVG data, with an
// image of them beside it for programs that only take pixels).
#include "platform/Graphics.h"

#include <QByteArray>

class QMimeData;

namespace plo {

class TMetafile;

// Clipboard formats the library asks about.
enum TClipboardFormat { CF_TEXT = 1, CF_BITMAP = 2, CF_METAFILEPICT = 3, CF_UNICODETEXT = 13, CF_ENHMETAFILE = 14 };

// The MIME type the vector pictures travel under.
inline constexpr const char* SvgMimeType = "image/svg+xml";

class TClipboard {
public:
  QString AsText() const;
  void SetAsText(const QString& text);
  // Puts a picture on the clipboard: a graphic of any kind or a TPicture as an image, a
  // metafile as SVG data and its image. Anything else raises EConvertError.
  void Assign(const TPersistent& source);
  void SetImage(const QImage& image);
  QImage Image() const;
  // Fills `bitmap` with the clipboard's image; false when there is none.
  bool GetBitmap(TBitmap& bitmap) const;
  void SetSvg(const QByteArray& svg);
  QByteArray Svg() const;
  // CF_TEXT and CF_UNICODETEXT: text; CF_BITMAP: an image; CF_METAFILEPICT and
  // CF_ENHMETAFILE: SVG data.
  bool HasFormat(int format) const;
  void Clear();

  // Between Open and Close the formats put on the clipboard accumulate and are published
  // together at Close (otherwise each call replaces the clipboard's contents).
  void Open();
  void Close();

private:
  void Publish(QMimeData* data);
  QMimeData* FPending = nullptr;
  int FOpenCount = 0;
};

// The process-wide clipboard (created on first use).
TClipboard* Clipboard();

}  // namespace plo
