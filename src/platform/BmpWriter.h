#pragma once
// BMP files with a resolution: the pixels per metre written as 32-bit values into both
// resolution fields of the information header (horizontal at file offset 38, vertical at
// 42), so that high resolutions are not truncated.
#include "platform/Graphics.h"

#include <QByteArray>

namespace plo {

// Pixels per metre of a resolution in dots per inch: Round(dpi × 39.370079). Raises
// EInvalidGraphic for a resolution whose pixels per metre do not fit 32 bits.
int DpiToPixelsPerMeter(int dpi);
// Writes the resolution into BMP bytes in place. Raises EInvalidGraphic when the bytes are
// not a BMP with an information header, and for a resolution below 1 dpi or too high for
// the header.
void SetBMPResolution(QByteArray& bmp, int dpi);
// The horizontal and vertical pixels per metre of BMP bytes.
int BMPPixelsPerMeterX(const QByteArray& bmp);
int BMPPixelsPerMeterY(const QByteArray& bmp);
// The bitmap as a BMP file carrying `dpi` (0 keeps the writer's default resolution).
void SaveBitmapToBMP(const TBitmap& bitmap, TStream& stream, int dpi);
void SaveBitmapToBMPFile(const TBitmap& bitmap, const QString& fileName, int dpi);

// Where the parts of a BMP file of that size and depth go (see EncodeBMP); known before
// any pixel is drawn. Raises EInvalidGraphic for a depth EncodeBMP does not write.
struct TBMPLayout {
  int StoredBits = 0;      // the header's bits per pixel (16 for 15)
  int PaletteEntries = 0;  // 2, 16 or 256 for 1, 4 and 8 bits, else none
  int64_t RowBytes = 0;    // each row padded to 4 bytes
  int64_t PixelOffset = 0;
  int64_t FileSize = 0;
};
TBMPLayout BMPLayout(int width, int height, int bitsPerPixel);

// The image as BMP bytes of `bitsPerPixel`: 1 (two colours), 4 (the 16 standard colours),
// 8 (a palette of 256, unused entries black), 15 (5-5-5 in 16-bit words), 16 (5-6-5, with its bit
// masks), 24 or 32 (blue, green, red, unused). Rows are written bottom-up. `dpi` > 0 goes
// into both resolution fields, 0 keeps the image's own resolution. Raises
// EInvalidGraphic for any other depth and for a negative or too high resolution.
QByteArray EncodeBMP(const QImage& image, int bitsPerPixel, int dpi);

}  // namespace plo
