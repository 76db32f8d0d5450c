// The base of the data exporters: the text goes to a stream as UTF-16 with a byte-order
// mark, and to the clipboard as plain text.
#include "export/ExportData.h"

#include "platform/Clipboard.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

namespace plo {
namespace {

class TTextExport : public TPloExportData {
public:
  QString AsString() override { return QStringLiteral("A\u00e9\u20ac"); }
};

TEST(PloExportData, WritesUtf16WithByteOrderMark) {
  TTextExport e;
  TMemoryStream s;
  e.SaveToStream(s);
  const QByteArray bytes(static_cast<const char*>(s.Memory()), int(s.Size()));
  EXPECT_EQ(bytes, QByteArray::fromHex("fffe4100e900ac20"));
  e.CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("A\u00e9\u20ac"));
  TPloExportData empty;
  TMemoryStream s2;
  empty.SaveToStream(s2);
  EXPECT_EQ(s2.Size(), 2);
}

}  // namespace
}  // namespace plo
