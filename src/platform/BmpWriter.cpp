#include "platform/BmpWriter.h"

#include "platform/PlatformConsts.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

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
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

void WriteU32(QByteArray& b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void CheckHeader(const QByteArray& bmp) {
  if (bmp.size() < FileHeaderSize + InfoHeaderMinSize || bmp[0] != 'B' || bmp[1] != 'M' ||
      ReadU32(bmp, FileHeaderSize) < uint32_t(InfoHeaderMinSize))
    throw EInvalidGraphic(PlatformConsts::SInvalidBitmapHeader);
}

}  // namespace

int DpiToPixelsPerMeter(int dpi) {
  // The header's resolution fields are signed 32-bit values.
  const int64_t ppm = Round(dpi * 39.370079);
  if (ppm > std::numeric_limits<int32_t>::max()) throw EInvalidGraphic(PlatformConsts::SInvalidResolution.arg(dpi));
  return int(ppm);
}

void SetBMPResolution(QByteArray& bmp, int dpi) {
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
  if (dpi > 0) SetBMPResolution(bytes, dpi);
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void SaveBitmapToBMPFile(const TBitmap& bitmap, const QString& fileName, int dpi) {
  // Checked before the file is created, so a bad resolution leaves no file behind.
  if (dpi < 0) throw EInvalidGraphic(PlatformConsts::SInvalidResolution.arg(dpi));
  TMemoryStream memory;
  SaveBitmapToBMP(bitmap, memory, dpi);
  TFileStream file(fileName, fmCreate);
  const QByteArray bytes = memory.Data();
  file.WriteBuffer(bytes.constData(), bytes.size());
}

}  // namespace plo
