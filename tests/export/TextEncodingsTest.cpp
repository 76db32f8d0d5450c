// The Windows-1252 and UTF-7 codecs against the tables Python's codecs wrote
// (fixtures/make_codec_tables.py), and the names and marks of every encoding.
#include "export/TextEncodings.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>

namespace plo {
namespace {

// Reads a fixture from the PLOTWISE_TEST_FIXTURES directory and splits it on '\n'. If the file
// cannot be opened, the failure is recorded but the test goes on: readAll gives an empty array,
// whose one empty line is dropped, so the size assertions below stop the test.
QList<QByteArray> FixtureLines(const char* name) {
  QFile file(QStringLiteral(PLOTWISE_TEST_FIXTURES "/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  QList<QByteArray> lines = file.readAll().split('\n');
  // A trailing newline leaves a final empty element. Dropping it makes the code-page table come to
  // exactly one line per byte.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

TEST(TextEncodings, Windows1252MatchesTheCodePageTable) {
  const QList<QByteArray> lines = FixtureLines("windows-1252.txt");
  // One line for each byte 00..FF: the byte in hex, a space, then its UTF-16 code unit in hex or
  // "-" where the code page leaves it undefined.
  ASSERT_EQ(lines.size(), 256);
  for (const QByteArray& line : lines) {
    const QList<QByteArray> fields = line.split(' ');
    // The cast wraps values above 7F on platforms with signed char, which is why the undefined
    // case compares against uint8_t(byte).
    const char byte = char(fields[0].toInt(nullptr, 16));
    SCOPED_TRACE(line.toStdString());
    const QString decoded = DecodeWindows1252(QByteArrayView(&byte, 1));
    ASSERT_EQ(decoded.size(), 1);
    if (fields[1] == "-") {
      // Undefined in the code page: read as the C1 control of that number, and back.
      EXPECT_EQ(decoded[0].unicode(), uint8_t(byte));
    } else {
      const char16_t c = char16_t(fields[1].toInt(nullptr, 16));
      EXPECT_EQ(decoded[0].unicode(), c);
      EXPECT_EQ(EncodeWindows1252(QString(QChar(c))), QByteArray(1, byte));
      EXPECT_TRUE(CanEncode(TPloTextEncoding::Ansi, c));
    }
    // Every byte, the undefined ones included, must survive decoding and re-encoding unchanged.
    EXPECT_EQ(EncodeWindows1252(decoded), QByteArray(1, byte));
  }
  // Characters the code page lacks.
  EXPECT_EQ(EncodeWindows1252(QStringLiteral("\u0100\u65e5\U0001F600")), QByteArray("????"));
  // U+0100 is the first code point past Latin-1 and is not in the code page. In the line above,
  // three characters become four '?' because U+1F600 is two UTF-16 code units and each one is
  // replaced.
  EXPECT_FALSE(CanEncode(TPloTextEncoding::Ansi, u'\u0100'));
}

TEST(TextEncodings, UTF7MatchesTheReferenceEncoder) {
  // Each line holds the text as 4-digit hex UTF-16 code units, then the expected bytes in hex; "."
  // in either field stands for empty.
  const QList<QByteArray> lines = FixtureLines("utf-7.txt");
  ASSERT_GT(lines.size(), 10);
  for (const QByteArray& line : lines) {
    const QList<QByteArray> fields = line.split(' ');
    QString text;
    // The loop takes whole 4-digit groups only, so a shorter tail of hex digits adds nothing.
    if (fields[0] != ".")
      for (qsizetype i = 0; i + 4 <= fields[0].size(); i += 4) text += QChar(char16_t(fields[0].mid(i, 4).toInt(nullptr, 16)));
    const QByteArray expected = fields[1] == "." ? QByteArray() : QByteArray::fromHex(fields[1]);
    SCOPED_TRACE(expected.toStdString());
    EXPECT_EQ(EncodeUTF7(text), expected);
    // The same table checks both directions, so decoding must invert exactly what the encoder
    // writes.
    EXPECT_EQ(DecodeUTF7(expected), text);
  }
}

// Forms that are valid UTF-7 but that EncodeUTF7 is not expected to produce. In "+AO-" the run
// holds only 12 bits, short of one 16-bit unit, and decodes to U+FFFD.
TEST(TextEncodings, UTF7DecodesOtherWriters) {
  const struct {
    const char* Name;
    const char* Bytes;
    QString Text;
  } cases[] = {
      {"OptionalCharactersEncoded", "+ACEAIw-", QStringLiteral("!#")},
      {"RunClosedByBlank", "+AOk b", QStringLiteral("\u00e9 b")},
      {"RunAtEndUnclosed", "a+AOk", QStringLiteral("a\u00e9")},
      {"DashAfterRunIsAbsorbed", "+AOk-b", QStringLiteral("\u00e9b")},
      {"CutRun", "+AO-", QStringLiteral("\ufffd")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DecodeUTF7(c.Bytes), c.Text);
  }
}

TEST(TextEncodings, MarksNamesAndRoundTrips) {
  // The sample has é (Latin-1), € (Windows-1252 only), a CJK character, a surrogate pair, and '+'
  // and '-', which UTF-7 treats specially.
  const QString sample = QStringLiteral("A\u00e9\u20ac\u65e5\U0001F600+-");
  const struct {
    TPloTextEncoding Encoding;
    const char* Mark;
    const char* Name;
    QString Back;  // the sample read back: '?' for each code unit the encoding lacks
  } cases[] = {
      {TPloTextEncoding::Ansi, "", "windows-1252", QStringLiteral("A\u00e9\u20ac???+-")},
      {TPloTextEncoding::Ascii, "", "US-ASCII", QStringLiteral("A?????+-")},
      {TPloTextEncoding::Latin1, "", "ISO-8859-1", QStringLiteral("A\u00e9????+-")},
      {TPloTextEncoding::UTF16LE, "fffe", "UTF-16", sample},
      {TPloTextEncoding::UTF16BE, "feff", "UTF-16", sample},
      {TPloTextEncoding::UTF7, "", "UTF-7", sample},
      {TPloTextEncoding::UTF8, "efbbbf", "UTF-8", sample},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Marks are compared as hex text. Encodings without a mark expect an empty string.
    EXPECT_EQ(ByteOrderMark(c.Encoding).toHex(), QByteArray(c.Mark));
    EXPECT_EQ(EncodingName(c.Encoding), QLatin1String(c.Name));
    TPloTextEncoding named = TPloTextEncoding::UTF8;
    // The name is upper-cased before lookup, so EncodingFromName must accept a case other than the
    // one EncodingName returns.
    ASSERT_TRUE(EncodingFromName(QString::fromLatin1(c.Name).toUpper(), named));
    // UTF-16 by name is the little-endian form (its mark tells readers the order).
    EXPECT_EQ(named, c.Encoding == TPloTextEncoding::UTF16BE ? TPloTextEncoding::UTF16LE : c.Encoding);
    EXPECT_EQ(DecodeExportText(EncodeExportText(sample, c.Encoding), c.Encoding), c.Back);
    // Starting at -1 makes the check below fail if DetectByteOrderMark never writes the count.
    int markBytes = -1;
    const QByteArray withMark = ByteOrderMark(c.Encoding) + EncodeExportText(sample, c.Encoding);
    const TPloTextEncoding detected = DetectByteOrderMark(withMark, TPloTextEncoding::Ansi, markBytes);
    // Two hex digits per byte: "efbbbf" gives 3, "fffe" gives 2, "" gives 0. The detected encoding
    // is checked only when a mark was there to detect.
    EXPECT_EQ(markBytes, int(std::strlen(c.Mark)) / 2);
    if (markBytes > 0) {
      EXPECT_EQ(detected, c.Encoding);
    }
  }
  TPloTextEncoding unknown = TPloTextEncoding::UTF8;
  // An unsupported name must return false.
  EXPECT_FALSE(EncodingFromName(QStringLiteral("shift_jis"), unknown));
}

}  // namespace
}  // namespace plo
