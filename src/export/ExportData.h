#pragma once
// The base of the data exporters: a text form of the data that can go to the clipboard,
// a stream or a file.
#include "export/TextEncodings.h"
#include "platform/Component.h"

#include <optional>

namespace plo {

class TStream;

class TPloExportData {
public:
  virtual ~TPloExportData() = default;
  // The exported text; empty in the base.
  virtual QString AsString() { return QString(); }
  // AsString on the clipboard as text.
  void CopyToClipboard();
  // The base writes the UTF-16 little-endian byte-order mark FF FE, then the text's UTF-16
  // code units (little-endian), no terminator; exporters write their own form.
  virtual void SaveToStream(TStream& stream);
  // Creates or overwrites the file, then SaveToStream.
  void SaveToFile(const QString& fileName);

  // The encoding the text exporters write in; none: their own choice (the base ignores it).
  std::optional<TPloTextEncoding> FileEncoding;
};

}  // namespace plo
