/*
 * Writes the text from AsString to the clipboard, or to a stream or file as UTF-16 little-endian
 * with a byte-order mark.
 */
#include "panel/ExportData.h"

#include "platform/Clipboard.h"
#include "platform/Streams.h"

#include <QtEndian>

#include <vector>

namespace plo {

void TPloExportData::CopyToClipboard() { Clipboard()->SetAsText(AsString()); }

void TPloExportData::SaveToStream(TStream& stream) {
  const QString text = AsString();
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(2 + 2 * text.size()));
  // 0xFF 0xFE marks little-endian UTF-16; each code unit follows low byte first, and surrogate
  // pairs pass through unit by unit.
  bytes.push_back(0xFF);
  bytes.push_back(0xFE);
  for (const QChar ch : text) {
    const char16_t unit = ch.unicode();
    bytes.push_back(uint8_t(unit & 0xFF));
    bytes.push_back(uint8_t(unit >> 8));
  }
  stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TPloExportData::SaveToFile(const QString& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

}  // namespace plo
