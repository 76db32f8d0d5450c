#include "export/ExportData.h"

#include "platform/Clipboard.h"
#include "platform/Streams.h"

namespace plo {

void TPloExportData::CopyToClipboard() { Clipboard()->SetAsText(AsString()); }

void TPloExportData::SaveToStream(TStream& stream) {
  const QString text = AsString();
  const QByteArray bytes = ByteOrderMark(TPloTextEncoding::UTF16LE) + EncodeExportText(text, TPloTextEncoding::UTF16LE);
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TPloExportData::SaveToFile(const QString& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

}  // namespace plo
