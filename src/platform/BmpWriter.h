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

}  // namespace plo
