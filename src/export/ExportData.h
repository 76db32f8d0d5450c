#pragma once
// The base of the data exporters: a text form of the data that can go to the clipboard,
// a stream or a file.
#include "platform/Component.h"

namespace plo {

class TStream;

class TPloExportData {
public:
  virtual ~TPloExportData() = default;
  // The exported text; empty in the base.
  virtual QString AsString() { return QString(); }
  // AsString on the clipboard as text.
  void CopyToClipboard();
  // The UTF-16 little-endian byte-order mark FF FE, then the text's UTF-16 code units
  // (little-endian), no terminator.
  void SaveToStream(TStream& stream);
  // Creates or overwrites the file.
  void SaveToFile(const QString& fileName);
};

}  // namespace plo
