#include "export/ExportData.h"

#include "platform/Clipboard.h"
#include "platform/Streams.h"

namespace plo {

void TPloExportData::CopyToClipboard() { Clipboard()->SetAsText(AsString()); }

void TPloExportData::SaveToStream(TStream& stream) {
  const QByteArray bytes = QByteArray("\xFF\xFE", 2) + EncodeText(AsString(), teUTF16LE);
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TPloExportData::SaveToFile(const QString& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

}  // namespace plo
