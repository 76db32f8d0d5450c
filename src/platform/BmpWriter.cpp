/*
 * Encodes images as uncompressed BMP bytes and reads or rewrites the resolution fields of existing
 * BMP bytes. BMPLayout computes the header, mask, palette and row sizes and offsets for a depth.
 * EncodeBMP converts the image with PixelSource, fills a zeroed buffer of that layout with headers
 * and palette, then packs each row bottom-up. CheckHeader guards the little-endian field access on
 * bytes supplied from outside. The bitmap-saving functions patch a resolution into the bytes a
 * TBitmap writes before they reach the stream or file.
 */
#include "platform/BmpWriter.h"

#include "platform/PlatformConsts.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

#include <QImage>

#include <cstdint>
#include <limits>

namespace plo {

namespace {

// Offsets in a BMP file: the 14-byte file header, then the information header whose
// first field is its own size (at least 40 bytes) and whose resolution fields follow the
// image size.
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderMinSize = 40;
constexpr int XPelsOffset = 38;
constexpr int YPelsOffset = 42;

uint32_t ReadU32(const QByteArray& b, int at) {
  // Fields are little-endian: byte `at` is the lowest. Each char is cast through uint8_t first so
  // that bytes of 0x80 and above do not sign-extend into the higher bits.
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

void WriteU32(QByteArray& b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void CheckHeader(const QByteArray& bmp) {
  // CheckHeader is required before any read or write at XPelsOffset or YPelsOffset: it guarantees
  // at least 54 bytes, the "BM" signature and an information header of 40 bytes or more.
  if (bmp.size() < FileHeaderSize + InfoHeaderMinSize || bmp[0] != 'B' || bmp[1] != 'M' ||
      ReadU32(bmp, FileHeaderSize) < uint32_t(InfoHeaderMinSize))
    throw EInvalidGraphic(PlatformConsts::SInvalidBitmapHeader);
}

void PutU16(QByteArray& b, int at, uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}

// BITMAPINFOHEADER's compression values.
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitFields = 3;

// The 16 standard colours of a 4-bit picture, in their usual order.
QList<QRgb> StandardSixteenColors() {
  return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
          qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
          qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
          qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// The image in the pixel form its depth is written from: indexed for 1, 4 and 8 bits,
// else 32-bit RGB.
QImage PixelSource(const QImage& image, int bitsPerPixel) {
  // Threshold conversions keep a chart's flat colours flat instead of dithering them.
  const Qt::ImageConversionFlags flags = Qt::ThresholdDither | Qt::AvoidDither;
  switch (bitsPerPixel) {
    case 1: return image.convertToFormat(QImage::Format_Mono, flags);
    // The 4-bit form is an Indexed8 image restricted to the 16 standard colours, so each index
    // fits a nibble when EncodeBMP packs two pixels per byte.
    case 4: return image.convertToFormat(QImage::Format_Indexed8, StandardSixteenColors(), flags);
    case 8: return image.convertToFormat(QImage::Format_Indexed8, flags);
    // Depths 15, 16, 24 and 32 all read from RGB32 words, and the row loop packs each pixel into
    // the stored form.
    default: return image.convertToFormat(QImage::Format_RGB32);
  }
}

}  // namespace

TBMPLayout BMPLayout(int width, int height, int bitsPerPixel) {
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 15 && bitsPerPixel != 16 &&
      bitsPerPixel != 24 && bitsPerPixel != 32)
    throw EInvalidGraphic(PlatformConsts::SInvalidGraphic.arg(QStringLiteral("BMP, %1 bits per pixel").arg(bitsPerPixel)));
  TBMPLayout layout;
  // 15 bits travel as 16-bit words; only 16 bits (5-6-5) need the masks after the header.
  layout.StoredBits = bitsPerPixel == 15 ? 16 : bitsPerPixel;
  // 1, 4 and 8 bits give 2, 16 and 256 palette entries; deeper images have none.
  layout.PaletteEntries = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
  // Rows are padded to whole 32-bit words: 10 pixels at 4 bits give (40 + 31) / 32 * 4 = 8 bytes,
  // and at 24 bits (240 + 31) / 32 * 4 = 32 bytes for 30 bytes of pixels.
  layout.RowBytes = (int64_t(width) * layout.StoredBits + 31) / 32 * 4;
  layout.PixelOffset =
      FileHeaderSize + InfoHeaderMinSize + (bitsPerPixel == 16 ? 12 : 0) + 4 * int64_t(layout.PaletteEntries);
  layout.FileSize = layout.PixelOffset + layout.RowBytes * height;
  return layout;
}

QByteArray EncodeBMP(const QImage& image, int bitsPerPixel, int dpi) {
  BMPLayout(0, 0, bitsPerPixel);  // refuses a depth it cannot write before converting
  if (dpi < 0) throw EInvalidGraphic(PlatformConsts::SInvalidResolution.arg(dpi));
  // With dpi 0 the image's own dots per metre are written unchanged.
  const int pixelsPerMeterX = dpi > 0 ? DpiToPixelsPerMeter(dpi) : image.dotsPerMeterX();
  const int pixelsPerMeterY = dpi > 0 ? DpiToPixelsPerMeter(dpi) : image.dotsPerMeterY();
  const QImage source = PixelSource(image, bitsPerPixel);
  // A null conversion result from a non-null image is reported as an allocation failure for that
  // size.
  if (source.isNull() && !image.isNull())
    throw EInvalidGraphic(PlatformConsts::SBitmapAllocation.arg(image.width()).arg(image.height()));
  const int width = source.width(), height = source.height();
  const TBMPLayout layout = BMPLayout(width, height, bitsPerPixel);
  const bool masks = bitsPerPixel == 16;
  const int64_t rowBytes = layout.RowBytes, pixelOffset = layout.PixelOffset, fileSize = layout.FileSize;
  const int paletteEntries = layout.PaletteEntries;
  // The file-size field is 32-bit and the buffer is sized with an int, so anything above INT32_MAX
  // is refused before allocating.
  if (fileSize > std::numeric_limits<int32_t>::max())
    throw EInvalidGraphic(PlatformConsts::SInvalidBitmapSize.arg(width).arg(height));

  // The zero fill is relied on: row padding, the unused fourth byte at 32 bits and the nibble OR
  // at 4 bits all assume zero bytes.
  QByteArray bmp(int(fileSize), '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  WriteU32(bmp, 2, uint32_t(fileSize));
  WriteU32(bmp, 10, uint32_t(pixelOffset));
  WriteU32(bmp, FileHeaderSize, InfoHeaderMinSize);
  WriteU32(bmp, 18, uint32_t(width));
  WriteU32(bmp, 22, uint32_t(height));  // positive: bottom-up rows
  PutU16(bmp, 26, 1);                   // planes
  PutU16(bmp, 28, uint16_t(layout.StoredBits));
  WriteU32(bmp, 30, masks ? BiBitFields : BiRgb);
  WriteU32(bmp, 34, uint32_t(rowBytes * height));
  WriteU32(bmp, XPelsOffset, uint32_t(pixelsPerMeterX));
  WriteU32(bmp, YPelsOffset, uint32_t(pixelsPerMeterY));
  // The colours-used field gets the full palette count, even when the image uses fewer.
  WriteU32(bmp, 46, uint32_t(paletteEntries));
  int at = FileHeaderSize + InfoHeaderMinSize;
  if (masks) {
    WriteU32(bmp, at, 0xF800);
    WriteU32(bmp, at + 4, 0x07E0);
    WriteU32(bmp, at + 8, 0x001F);
    at += 12;
  }
  for (int i = 0; i < paletteEntries; ++i, at += 4) {
    // Entries beyond the converted image's colours are written as black, so an 8-bit image with 20
    // colours gets 236 black entries.
    const QRgb c = i < source.colorCount() ? source.color(i) : qRgb(0, 0, 0);
    bmp[at] = char(qBlue(c));
    bmp[at + 1] = char(qGreen(c));
    bmp[at + 2] = char(qRed(c));
  }

  for (int y = 0; y < height; ++y) {
    // BMP rows run bottom-up: image row 0 goes to the last file row, for example file row 4 when
    // height is 5.
    char* out = bmp.data() + pixelOffset + rowBytes * (height - 1 - y);
    const uchar* in = source.constScanLine(y);
    switch (bitsPerPixel) {
      case 1: std::copy(in, in + (width + 7) / 8, out); break;  // Qt's mono rows are MSB first, as BMP's
      case 4:
        // An even x fills the high nibble and an odd x the low one, OR-ed into the zeroed byte;
        // indices 3 and 9 give 0x39.
        for (int x = 0; x < width; ++x) out[x / 2] = char(out[x / 2] | (x % 2 ? in[x] & 0x0F : in[x] << 4));
        break;
      case 8: std::copy(in, in + width, out); break;
      default: {
        const auto* rgb = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < width; ++x) {
          const int r = qRed(rgb[x]), g = qGreen(rgb[x]), b = qBlue(rgb[x]);
          if (bitsPerPixel == 15) {
            // 5-5-5: red 255, green 128, blue 64 becomes 31 << 10 | 16 << 5 | 8 = 0x7E08.
            PutU16(bmp, int(out - bmp.data()) + 2 * x, uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
          } else if (bitsPerPixel == 16) {
            // 5-6-5 keeps one more green bit: the same colour becomes 31 << 11 | 32 << 5 | 8 =
            // 0xFC08, matching the masks written after the header.
            PutU16(bmp, int(out - bmp.data()) + 2 * x, uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3));
          } else {
            // The step is 3 for 24 bits and 4 for 32, where the fourth byte stays zero.
            const int step = bitsPerPixel / 8;
            out[step * x] = char(b);
            out[step * x + 1] = char(g);
            out[step * x + 2] = char(r);
          }
        }
      }
    }
  }
  return bmp;
}

int DpiToPixelsPerMeter(int dpi) {
  // The header's resolution fields are signed 32-bit values.
  const int64_t ppm = Round(dpi * 39.370079);
  if (ppm > std::numeric_limits<int32_t>::max()) throw EInvalidGraphic(PlatformConsts::SInvalidResolution.arg(dpi));
  return int(ppm);
}

void SetBMPResolution(QByteArray& bmp, int dpi) {
  // Zero is refused here; callers that accept 0 as "keep the default" skip this call instead.
  if (dpi < 1) throw EInvalidGraphic(PlatformConsts::SInvalidResolution.arg(dpi));
  CheckHeader(bmp);
  const uint32_t ppm = uint32_t(DpiToPixelsPerMeter(dpi));
  WriteU32(bmp, XPelsOffset, ppm);
  WriteU32(bmp, YPelsOffset, ppm);
}

int BMPPixelsPerMeterX(const QByteArray& bmp) {
  CheckHeader(bmp);
  return int(ReadU32(bmp, XPelsOffset));
}

int BMPPixelsPerMeterY(const QByteArray& bmp) {
  CheckHeader(bmp);
  return int(ReadU32(bmp, YPelsOffset));
}

void SaveBitmapToBMP(const TBitmap& bitmap, TStream& stream, int dpi) {
  if (dpi < 0) throw EInvalidGraphic(PlatformConsts::SInvalidResolution.arg(dpi));
  TMemoryStream memory;
  bitmap.SaveToStream(memory);
  QByteArray bytes = memory.Data();
  // With dpi 0 the bytes keep the resolution the bitmap's own writer put in.
  if (dpi > 0) SetBMPResolution(bytes, dpi);
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void SaveBitmapToBMPFile(const TBitmap& bitmap, const QString& fileName, int dpi) {
  // Checked before the file is created, so a bad resolution leaves no file behind.
  if (dpi < 0) throw EInvalidGraphic(PlatformConsts::SInvalidResolution.arg(dpi));
  TMemoryStream memory;
  SaveBitmapToBMP(bitmap, memory, dpi);
  // The file is created only after the bytes are complete in memory, so an encoding or resolution
  // error leaves no partial file.
  TFileStream file(fileName, fmCreate);
  const QByteArray bytes = memory.Data();
  file.WriteBuffer(bytes.constData(), bytes.size());
}

}  // namespace plo
