/*
 * Maps the optional file encoding to and from its published name, and sends the exported text to
 * the clipboard, a stream or a file. CopyToClipboard and the base SaveToStream both take the text
 * from AsString, so a subclass that overrides AsString changes both; SaveToFile always goes
 * through SaveToStream.
 */
#include "export/ExportData.h"

#include "platform/Clipboard.h"
#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"
#include "platform/Streams.h"

namespace plo {

PLO_PUBLISH(TPloExportData, TPersistent, table) {
  table.String("FileEncoding", &TPloExportData::FileEncodingName, &TPloExportData::SetFileEncodingName);
}

QString TPloExportData::FileEncodingName() const {
  if (!FileEncoding) return QString();
  if (*FileEncoding == TPloTextEncoding::UTF16BE) return QStringLiteral("UTF-16BE");
  return EncodingName(*FileEncoding);
}

void TPloExportData::SetFileEncodingName(const QString& name) {
  // A name of spaces only, such as "  ", also means no encoding.
  if (name.trimmed().isEmpty()) {
    FileEncoding.reset();
    return;
  }
  TPloTextEncoding encoding = TPloTextEncoding::UTF8;
  if (!EncodingFromName(name, encoding)) throw EPropertyError(PlatformConsts::SInvalidPropertyValue);
  FileEncoding = encoding;
}

void TPloExportData::CopyToClipboard() { Clipboard()->SetAsText(AsString()); }

void TPloExportData::SaveToStream(TStream& stream) {
  const QString text = AsString();
  // The base always writes UTF-16 little-endian, whatever FileEncoding holds.
  const QByteArray bytes = ByteOrderMark(TPloTextEncoding::UTF16LE) + EncodeExportText(text, TPloTextEncoding::UTF16LE);
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TPloExportData::SaveToFile(const QString& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

}  // namespace plo
