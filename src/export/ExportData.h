#pragma once
// The base of the data exporters: a text form of the data that can go to the clipboard,
// a stream or a file.
#include "export/TextEncodings.h"
#include "platform/Component.h"

#include <optional>

namespace plo {

class TStream;

// The exporters' settings are published properties: they are stored, copied by Assign and
// edited by name like those of any persistent object.
class TPloExportData : public TPersistent {
  PLO_CLASS(TPloExportData)
public:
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
  // Published as "FileEncoding", its name (see FileEncodingName), empty for none.
  std::optional<TPloTextEncoding> FileEncoding;
  // The stored name of FileEncoding: the XML name, with "UTF-16BE" for big-endian UTF-16
  // so that each encoding has a name of its own; empty for none.
  QString FileEncodingName() const;
  // Any name EncodingFromName knows, or empty for none; another name raises EPropertyError
  // and leaves the encoding as it was.
  void SetFileEncodingName(const QString& name);
};

}  // namespace plo
