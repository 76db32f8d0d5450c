/*
 * Checks the stream classes against fixed byte layouts: the typed little-endian read and write
 * helpers on TStream, ReadBuffer and WriteBuffer errors that name the item, offset and bytes left,
 * and the behaviour of TMemoryStream, TStringStream and TFileStream. Small helpers build byte
 * arrays and read or write whole files through QFile. TTrickleStream gives short reads and leaves
 * Size and SetSize to the base class. Each test builds its own streams, and FileStreamTest gives
 * each file test a fresh temporary directory.
 */
#include "platform/PlatformConsts.h"
#include "platform/Streams.h"
#include "support/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace plo;
using plo::test::ErrorOf;

namespace {

// Each int is stored as one char, so Bytes({0xFE, 0xFF}) is exactly the two bytes FE FF, whatever
// the sign of char.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(char(v));
  return out;
}

QByteArray ReadFileBytes(const QString& path) {
  QFile f(path);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; if the open
  // fails, readAll yields an empty array.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // ASSERT_TRUE is allowed because this helper returns void; on failure it returns only from the
  // helper, and the calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// A read-only stream over fixed bytes that hands out at most 3 bytes per Read, as a pipe
// or socket might; it also leaves Size() and SetSize() to the base class.
class TTrickleStream : public TStream {
public:
  explicit TTrickleStream(QByteArray bytes) : FBytes(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override {
    // The result is the smallest of the request, 3, and the bytes left, with the bytes left
    // clamped at 0. At FPos 8 of 10 with count 7 this gives 2.
    const int64_t n = std::min<int64_t>({count, 3, std::max<int64_t>(0, FBytes.size() - FPos)});
    // A zero or negative count, or a position at or past the end, returns 0, which callers see as
    // the end of the data.
    if (n <= 0) return 0;
    std::memcpy(buffer, FBytes.constData() + FPos, size_t(n));
    FPos += n;
    return n;
  }
  // Write never makes progress, so WriteBuffer on this stream must raise EWriteError.
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    // The target comes from the base helper SeekTarget, given the offset, origin, current position
    // and byte count.
    FPos = SeekTarget(offset, origin, FPos, FBytes.size());
    return FPos;
  }

private:
  QByteArray FBytes;
  // The read cursor may pass FBytes.size() after a seek; Read then returns 0.
  int64_t FPos = 0;
};

}  // namespace

// ---- little-endian helpers -----------------------------------------------------------------

struct TypedCase {
  const char* name;
  // write puts exactly one value at the stream's position. readAndCheck reads it back and asserts
  // the value.
  std::function<void(TStream&)> write;
  std::function<void(TStream&)> readAndCheck;
  // The exact little-endian bytes that write must produce.
  QByteArray bytes;
};

// Lets gtest print a failing case by its name rather than by the raw bytes of the struct.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TypedHelpers : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedHelpers, WriteProducesLittleEndianBytesAndReadsThemBack) {
  const TypedCase& c = GetParam();
  TMemoryStream out;
  c.write(out);
  // Hex with a space separator, so a mismatch shows byte by byte.
  EXPECT_EQ(out.Data().toHex(' '), c.bytes.toHex(' '));
  EXPECT_EQ(out.Position(), c.bytes.size());

  TBytesStream in(c.bytes);
  c.readAndCheck(in);
  EXPECT_EQ(in.Position(), c.bytes.size());
}

TEST_P(TypedHelpers, TruncatedValueRaisesReadErrorAndKeepsPosition) {
  const TypedCase& c = GetParam();
  // One byte of padding in front, then the value missing its last byte.
  TBytesStream in(QByteArray(1, 'x') + c.bytes.left(c.bytes.size() - 1));
  in.SetPosition(1);
  const QString message = ErrorOf<EReadError>([&] { c.readAndCheck(in); });
  EXPECT_TRUE(message.contains(QStringLiteral("expected %1 byte(s)").arg(c.bytes.size()))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("at offset 1"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("only %1 remain").arg(c.bytes.size() - 1))) << message.toStdString();
  // The failed read consumed nothing, so the position is still just after the padding.
  EXPECT_EQ(in.Position(), 1);
}

// The byte tables follow from two's complement and IEEE 754 stored low byte first. For example, -2
// is 0xFFFE, giving FE FF, and -0x01020304 is 0xFEFDFCFC, giving FC FC FD FE. -2.5 is
// 0xC004000000000000, so the last two bytes are 04 C0. The final lambda names each instantiation
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Streams, TypedHelpers,
    ::testing::Values(
        TypedCase{"Byte", [](TStream& s) { s.WriteByte(0xAB); },
                  [](TStream& s) { EXPECT_EQ(s.ReadByte(), 0xAB); }, Bytes({0xAB})},
        TypedCase{"Int16", [](TStream& s) { s.WriteInt16(-2); },
                  [](TStream& s) { EXPECT_EQ(s.ReadInt16(), -2); }, Bytes({0xFE, 0xFF})},
        TypedCase{"UInt16", [](TStream& s) { s.WriteUInt16(0x1234); },
                  [](TStream& s) { EXPECT_EQ(s.ReadUInt16(), 0x1234); }, Bytes({0x34, 0x12})},
        TypedCase{"Int32", [](TStream& s) { s.WriteInt32(-0x01020304); },
                  [](TStream& s) { EXPECT_EQ(s.ReadInt32(), -0x01020304); }, Bytes({0xFC, 0xFC, 0xFD, 0xFE})},
        TypedCase{"UInt32", [](TStream& s) { s.WriteUInt32(0xDEADBEEFu); },
                  [](TStream& s) { EXPECT_EQ(s.ReadUInt32(), 0xDEADBEEFu); }, Bytes({0xEF, 0xBE, 0xAD, 0xDE})},
        TypedCase{"Int64", [](TStream& s) { s.WriteInt64(0x0102030405060708LL); },
                  [](TStream& s) { EXPECT_EQ(s.ReadInt64(), 0x0102030405060708LL); },
                  Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        TypedCase{"Float", [](TStream& s) { s.WriteFloat(-1.5f); },
                  [](TStream& s) { EXPECT_EQ(s.ReadFloat(), -1.5f); }, Bytes({0x00, 0x00, 0xC0, 0xBF})},
        TypedCase{"Double", [](TStream& s) { s.WriteDouble(1.0); },
                  [](TStream& s) { EXPECT_EQ(s.ReadDouble(), 1.0); },
                  Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        TypedCase{"DoubleFraction", [](TStream& s) { s.WriteDouble(-2.5); },
                  [](TStream& s) { EXPECT_EQ(s.ReadDouble(), -2.5); },
                  Bytes({0, 0, 0, 0, 0, 0, 0x04, 0xC0})}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// NaN never compares equal, so it is checked with isnan. Infinity is checked by value and by its
// bit pattern 0x7FF0000000000000 in the first 8 bytes.
TEST(Streams, FloatingHelpersKeepNaNAndInfinityBitsExact) {
  TMemoryStream s;
  s.WriteDouble(std::numeric_limits<double>::infinity());
  s.WriteDouble(std::numeric_limits<double>::quiet_NaN());
  s.WriteFloat(-std::numeric_limits<float>::infinity());
  s.SetPosition(0);
  EXPECT_EQ(s.ReadDouble(), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(s.ReadDouble()));
  EXPECT_EQ(s.ReadFloat(), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(s.Data().left(8).toHex(), QByteArray("000000000000f07f"));
}

// ---- ReadBuffer / WriteBuffer --------------------------------------------------------------

TEST(Streams, TruncatedReadNamesWhatOffsetAndRemainder) {
  // A 4-byte int32 of 1, then a single byte 9.
  TBytesStream s(Bytes({1, 0, 0, 0, 9}));
  // The optional text names the item, and it appears in any read error.
  EXPECT_EQ(s.ReadInt32("the count"), 1);
  double d = 0;
  try {
    // At offset 4 only one byte is left, fewer than the 8 requested.
    s.ReadBuffer(&d, 8, "a double");
    // Reached only if ReadBuffer failed to throw.
    FAIL() << "expected EReadError";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Stream read error: expected 8 byte(s) of a double at offset 4, but only 1 remain"));
  }
  // The failed read moved nothing: the byte that was there is still readable.
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.ReadByte(), 9);

  // After the 9 is read the position is 5 and no bytes remain.
  const QString custom = ErrorOf<EReadError>([&] { s.ReadInt32("the series count"); });
  EXPECT_TRUE(custom.contains(QStringLiteral("of the series count at offset 5, but only 0 remain"))) << custom.toStdString();
  // With no label the message says "data".
  const QString deflt = ErrorOf<EReadError>([&] { char b[2]; s.ReadBuffer(b, 2); });
  EXPECT_TRUE(deflt.contains(QStringLiteral("2 byte(s) of data at offset 5"))) << deflt.toStdString();
}

TEST(Streams, ReadBufferGathersShortReadsAndBaseSizeSeeks) {
  // Reads come back at most 3 bytes at a time, so ReadBuffer has to loop: the 7 bytes below arrive
  // as 3 + 3 + 1.
  TTrickleStream s(QByteArray("0123456789"));
  // Size is not overridden here, so the base class measures it by seeking, before and after a
  // position change.
  EXPECT_EQ(s.Size(), 10);
  s.SetPosition(2);
  EXPECT_EQ(s.Size(), 10);
  EXPECT_EQ(s.Position(), 2);  // measuring the size put the position back
  char buf[7] = {};
  s.ReadBuffer(buf, 7);
  EXPECT_EQ(QByteArray(buf, 7), QByteArray("2345678"));
  EXPECT_EQ(s.Remaining(), 1);
  // SetSize is not overridden either, and the base version raises.
  EXPECT_THROW(s.SetSize(3), EStreamError);
  // Write returns 0, so WriteBuffer cannot finish and raises.
  EXPECT_THROW(s.WriteBuffer("x", 1), EWriteError);
}

TEST(Streams, NegativeCountsAndPositionsAreRejected) {
  // Every rejected call below leaves this 3-byte stream and its position unchanged.
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  char b[4];
  EXPECT_THROW(s.ReadBuffer(b, -1), EReadError);
  EXPECT_THROW(s.WriteBuffer(b, -1), EWriteError);
  EXPECT_THROW(s.SetSize(-1), EStreamError);
  // Going 4 back from the end of 3 bytes gives target -1, which the message quotes.
  const QString seek = ErrorOf<EStreamError>([&] { s.Seek(-4, soEnd); });
  EXPECT_TRUE(seek.contains(QStringLiteral("-1"))) << seek.toStdString();
  EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.Data(), QByteArray("abc"));
  // Raw Read takes zero or negative counts as "nothing read" and returns 0, unlike ReadBuffer,
  // which raises on a negative count.
  EXPECT_EQ(s.Read(b, 0), 0);
  EXPECT_EQ(s.Read(b, -5), 0);
}

// ---- TMemoryStream -------------------------------------------------------------------------

TEST(MemoryStream, SeekOriginsAndPartialReads) {
  TMemoryStream s;
  s.WriteBuffer("0123456789", 10);
  // With 10 bytes: end - 3 = 7, then 7 - 2 = 5, then the absolute seek to 4 leaves 6 bytes.
  EXPECT_EQ(s.Seek(-3, soEnd), 7);
  EXPECT_EQ(s.Seek(-2, soCurrent), 5);
  EXPECT_EQ(s.Seek(4, soBeginning), 4);
  EXPECT_EQ(s.Remaining(), 6);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 16), 6);
  EXPECT_EQ(QByteArray(buf, 6), QByteArray("456789"));
  EXPECT_EQ(s.Read(buf, 16), 0);
  // A position past the end is allowed. Remaining clamps to 0 and reads return 0.
  s.SetPosition(25);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_EQ(s.Read(buf, 1), 0);
  EXPECT_EQ(s.Size(), 10);  // seeking alone does not grow the stream
}

TEST(MemoryStream, WriteAfterSeekPastEndZeroFillsTheGap) {
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  // The position moves from 3 to 10 while the size stays 3 until a write lands.
  s.Seek(7, soCurrent);
  EXPECT_EQ(s.Size(), 3);
  // The write at 10 sets the size to 12 and zero-fills bytes 3 to 9.
  s.WriteBuffer("xy", 2);
  EXPECT_EQ(s.Size(), 12);
  EXPECT_EQ(s.Position(), 12);
  EXPECT_EQ(s.Data(), QByteArray("abc", 3) + QByteArray(7, '\0') + QByteArray("xy"));
}

TEST(MemoryStream, GrowthAfterShrinkDoesNotResurrectOldBytes) {
  TMemoryStream s;
  s.WriteBuffer(QByteArray(100, '\xFF').constData(), 100);
  // Shrinking to 10 pulls the position back from 100 to 10.
  s.SetSize(10);
  EXPECT_EQ(s.Position(), 10);  // the position follows a shrink
  s.SetPosition(40);
  s.WriteByte(7);
  // Bytes 10 to 39 read as zeros, not the old 0xFF that lay beyond the shrunk size.
  EXPECT_EQ(s.Data(), QByteArray(10, '\xFF') + QByteArray(30, '\0') + QByteArray(1, 7));

  s.SetSize(5);
  // Growing from 5 to 60 zero-fills bytes 5 to 59. The position set by the shrink stays at 5.
  s.SetSize(60);
  EXPECT_EQ(s.Data(), QByteArray(5, '\xFF') + QByteArray(55, '\0'));
  EXPECT_EQ(s.Position(), 5);
}

TEST(MemoryStream, OverwriteInsideKeepsSizeAndWriteAtEndExtends) {
  TMemoryStream s;
  s.WriteBuffer("hello world", 11);
  s.SetPosition(6);
  s.WriteBuffer("W", 1);
  EXPECT_EQ(s.Size(), 11);
  s.SetPosition(9);
  // The 4 bytes at 9 overwrite the last 2 and add 2 more, so the size goes from 11 to 13.
  s.WriteBuffer("LDS!", 4);
  EXPECT_EQ(s.Data(), QByteArray("hello WorLDS!"));
}

// Bytes written in place overwrite from the position and extend the content as a write
// would; a gap left by a seek past the end reads as zeros.
TEST(MemoryStream, WriteInPlaceActsAsAWrite) {
  TMemoryStream s;
  s.WriteBuffer("hello", 5);
  s.SetPosition(3);
  // WriteInPlace(4) hands back room for 4 bytes at position 3 and moves the position to 7, which
  // grows the size from 5 to 7.
  std::memcpy(s.WriteInPlace(4), "LO!!", 4);
  EXPECT_EQ(s.Position(), 7);
  EXPECT_EQ(s.Data(), QByteArray("helLO!!"));
  s.SetPosition(9);
  // At position 9 of 7 bytes, bytes 7 and 8 become zeros before the 2 new ones.
  std::memcpy(s.WriteInPlace(2), "ab", 2);
  EXPECT_EQ(s.Data(), QByteArray("helLO!!\0\0ab", 11));
  // A negative count raises and leaves the size at 11.
  EXPECT_THROW(s.WriteInPlace(-1), EStreamError);
  EXPECT_EQ(s.Size(), 11);
}

TEST(MemoryStream, ManySmallWritesGrowTheBufferGeometrically) {
  TMemoryStream s;
  int reallocations = 0;
  int64_t capacity = s.Capacity();
  // Each change in capacity is counted as one reallocation. With doubling from a small start, a
  // million bytes takes about twenty steps.
  for (int i = 0; i < 1000000; ++i) {
    s.WriteByte(uint8_t(i));
    if (s.Capacity() != capacity) {
      ++reallocations;
      capacity = s.Capacity();
    }
    // The capacity must never fall below the size, after any write.
    ASSERT_GE(s.Capacity(), s.Size());
  }
  // Growing by a constant step would need hundreds of reallocations here.
  EXPECT_LT(reallocations, 40);
  s.SetPosition(999999);
  // uint8_t(999999) keeps only the low 8 bits, which is the value written at index 999999.
  EXPECT_EQ(s.ReadByte(), uint8_t(999999));
}

TEST(MemoryStream, ImpossibleSizeRaisesAndKeepsContent) {
  TMemoryStream s;
  s.WriteBuffer("keep", 4);
  // No allocation can hold INT64_MAX bytes. The error starts with "Out of memory", and the 4 bytes
  // stay.
  const QString message = ErrorOf<EStreamError>([&] { s.SetSize(std::numeric_limits<int64_t>::max()); });
  EXPECT_TRUE(message.startsWith(QStringLiteral("Out of memory"))) << message.toStdString();
  s.SetPosition(std::numeric_limits<int64_t>::max() - 1);
  // Two bytes at INT64_MAX - 1 would end past the int64 range, so the write raises without
  // touching the content.
  EXPECT_THROW(s.WriteBuffer("xx", 2), EStreamError);
  EXPECT_EQ(s.Data(), QByteArray("keep"));
}

TEST(MemoryStream, ClearAndCapacity) {
  TMemoryStream s;
  s.SetCapacity(1000);
  EXPECT_EQ(s.Capacity(), 1000);
  EXPECT_EQ(s.Size(), 0);
  // Reserved capacity alone does not make Memory non-null while the stream holds no bytes.
  EXPECT_EQ(s.Memory(), nullptr);
  s.WriteBuffer("abc", 3);
  EXPECT_EQ(s.Capacity(), 1000);
  EXPECT_EQ(std::memcmp(s.Memory(), "abc", 3), 0);
  s.SetCapacity(1);  // below the size: ignored
  EXPECT_EQ(s.Data(), QByteArray("abc"));
  // Clear drops the reserved room as well as the content and the position.
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Capacity(), 0);
}

// The hint makes room from the position on, once, and changes nothing else; an impossible
// or negative hint is ignored (the writes that follow report what fails).
TEST(MemoryStream, ExpectWriteMakesRoomFromThePosition) {
  TMemoryStream s;
  s.WriteBuffer("abcd", 4);
  s.SetPosition(1);
  // Room is reserved from position 1, so the capacity must reach 1 + 100000.
  s.ExpectWrite(100000);
  EXPECT_GE(s.Capacity(), 100001);
  EXPECT_EQ(s.Data(), QByteArray("abcd"));
  EXPECT_EQ(s.Position(), 1);
  const char* memory = s.Memory();
  // These bytes overwrite "bcd" and then extend the content to 100001, all within the reserved
  // room.
  for (int i = 0; i < 100000; ++i) s.WriteByte(uint8_t('x'));
  EXPECT_EQ(s.Memory(), memory);  // no reallocation on the way
  EXPECT_EQ(s.Size(), 100001);
  const int64_t capacity = s.Capacity();
  s.ExpectWrite(-5);
  // A negative hint and one too large to allocate are both ignored without raising.
  s.ExpectWrite(std::numeric_limits<int64_t>::max());
  EXPECT_EQ(s.Capacity(), capacity);
  EXPECT_EQ(s.Size(), 100001);
}

TEST(MemoryStream, LoadFromStreamTakesWholeSourceAndRewinds) {
  TBytesStream source(QByteArray("payload"));
  // The source's position 4 is ignored, because LoadFromStream takes the whole source.
  source.SetPosition(4);
  TMemoryStream s;
  s.WriteBuffer("old content", 11);
  // The old 11 bytes are replaced, not merged, and the position goes back to 0.
  s.LoadFromStream(source);
  EXPECT_EQ(s.Data(), QByteArray("payload"));
  EXPECT_EQ(s.Position(), 0);

  TMemoryStream copy;
  copy.WriteBuffer(">", 1);
  // The whole content is written at copy's position, which is 1, after ">".
  s.SaveToStream(copy);
  EXPECT_EQ(copy.Data(), QByteArray(">payload"));

  // A source that ends early leaves the stream as it was.
  class TLyingStream : public TTrickleStream {
  public:
    using TTrickleStream::TTrickleStream;
    // The claimed size of 100 exceeds the 5 real bytes, so the load runs out of data and raises
    // EReadError.
    int64_t Size() override { return 100; }
  } liar(QByteArray("short"));
  EXPECT_THROW(s.LoadFromStream(liar), EReadError);
  EXPECT_EQ(s.Data(), QByteArray("payload"));
}

TEST(MemoryStream, SaveToItselfAppendsACopy) {
  TMemoryStream s;
  s.WriteBuffer("ab", 2);
  // The position is 2 after the write, so the copy of "ab" lands after the original.
  s.SaveToStream(s);
  EXPECT_EQ(s.Data(), QByteArray("abab"));
}

// ---- CopyFrom ------------------------------------------------------------------------------

TEST(Streams, CopyFromCountZeroCopiesWholeSourceFromStart) {
  QByteArray big(200000, '\0');
  // char(i * 7) makes neighbouring bytes differ, so a misplaced chunk would show in the
  // comparison.
  for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  TBytesStream source(big);
  source.SetPosition(123);
  TMemoryStream dest;
  dest.WriteBuffer("#", 1);
  // A count of 0 copies the whole source from offset 0, ignoring its position of 123, and returns
  // the number of bytes copied.
  EXPECT_EQ(dest.CopyFrom(source, 0), big.size());
  EXPECT_EQ(dest.Data(), QByteArray("#") + big);
  // The source is left at its end after the copy.
  EXPECT_EQ(source.Position(), big.size());
}

TEST(Streams, CopyFromCountCopiesFromPositionOrRaisesBeforeWriting) {
  TBytesStream source(QByteArray("0123456789"));
  source.SetPosition(3);
  TMemoryStream dest;
  // A non-zero count copies from the source's current position: 4 bytes from 3 give "3456".
  EXPECT_EQ(dest.CopyFrom(source, 4), 4);
  EXPECT_EQ(dest.Data(), QByteArray("3456"));
  EXPECT_EQ(source.Position(), 7);

  // At offset 7 only 3 bytes remain against 5 asked for. The copy raises before writing anything,
  // so neither stream moves.
  const QString message = ErrorOf<EReadError>([&] { dest.CopyFrom(source, 5); });
  EXPECT_TRUE(message.contains(QStringLiteral("expected 5 byte(s)"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("offset 7"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("only 3 remain"))) << message.toStdString();
  EXPECT_EQ(dest.Data(), QByteArray("3456"));
  EXPECT_EQ(source.Position(), 7);
}

// ---- TStringStream -------------------------------------------------------------------------

struct EncodingCase {
  const char* name;
  TTextEncoding encoding;
  QString text;
  // The bytes expected in Data() right after construction.
  QByteArray bytes;
  QString decoded;  // what comes back, for encodings that lose characters
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class StringStreamEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Each case builds the stream from text, checks the stored bytes, then decodes them twice, as a
// whole and through ReadString.
TEST_P(StringStreamEncoding, StoresTextInTheChosenEncoding) {
  const EncodingCase& c = GetParam();
  TStringStream s(c.text, c.encoding);
  EXPECT_EQ(s.Encoding(), c.encoding);
  EXPECT_EQ(s.Data().toHex(' '), c.bytes.toHex(' '));
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.DataString(), c.decoded);
  // ReadString takes a count of bytes, so Size() reads everything, even where one character spans
  // several bytes.
  EXPECT_EQ(s.ReadString(s.Size()), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StringStreamEncoding,
    ::testing::Values(
        EncodingCase{"Utf8", teUTF8, QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC"), QByteArray("A\xC3\xA9\xE2\x82\xAC"),
                     QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC")},
        EncodingCase{"Latin1", teLatin1, QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC"), QByteArray("A\xE9?"),
                     QString::fromUtf8("A\xC3\xA9?")},
        EncodingCase{"Utf16LE", teUTF16LE, QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC"),
                     Bytes({0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20}), QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC")},
        EncodingCase{"Utf16LESurrogates", teUTF16LE, QString::fromUtf8("\xF0\x9F\x98\x80"),
                     Bytes({0x3D, 0xD8, 0x00, 0xDE}), QString::fromUtf8("\xF0\x9F\x98\x80")},
        EncodingCase{"Empty", teUTF8, QString(), QByteArray(), QString()}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

TEST(StringStream, WriteStringAtPositionAndReadStringStopsAtEnd) {
  TStringStream s(QStringLiteral("Hello, world"));
  s.SetPosition(7);
  // "there!" replaces the 5 bytes of "world" and adds one more, so the content grows.
  s.WriteString(QStringLiteral("there!"));
  EXPECT_EQ(s.DataString(), QStringLiteral("Hello, there!"));
  s.SetPosition(0);
  EXPECT_EQ(s.ReadString(5), QStringLiteral("Hello"));
  // Asking for more than remains returns only what is left; at the end the result is empty.
  EXPECT_EQ(s.ReadString(100), QStringLiteral(", there!"));
  EXPECT_EQ(s.ReadString(3), QString());
  EXPECT_THROW(s.ReadString(-1), EReadError);

  TStringStream wide(QString(), teUTF16LE);
  // Each character takes two bytes in UTF-16LE, low byte first.
  wide.WriteString(QStringLiteral("ab"));
  EXPECT_EQ(wide.Data(), Bytes({'a', 0, 'b', 0}));
}

// ---- TFileStream ---------------------------------------------------------------------------

class FileStreamTest : public ::testing::Test {
protected:
  QString Path(const char* name) const { return FDir.filePath(QString::fromUtf8(name)); }
  // QTemporaryDir gives each test a fresh directory and removes it when the fixture is destroyed.
  QTemporaryDir FDir;
};

TEST_F(FileStreamTest, CreateWriteAndReadBack) {
  const QString path = Path("data.bin");
  {
    // fmCreate makes or empties the file. The block closes the stream before the bytes are read
    // back from disk.
    TFileStream f(path, fmCreate);
    f.WriteInt32(42);
    f.WriteDouble(0.5);
    EXPECT_EQ(f.Size(), 12);
    f.SetPosition(0);
    EXPECT_EQ(f.ReadInt32(), 42);  // fmCreate opens for reading too
  }
  // 42 as an int32, then 0.5 as a double, whose bit pattern 0x3FE0000000000000 ends in E0 3F.
  EXPECT_EQ(ReadFileBytes(path), Bytes({42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
  TFileStream f(path, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(f.FileName(), path);
  EXPECT_EQ(f.Size(), 12);
  // 12 bytes minus 8 gives offset 4, where the double starts.
  EXPECT_EQ(f.Seek(-8, soEnd), 4);
  EXPECT_EQ(f.ReadDouble(), 0.5);
  const QString message = ErrorOf<EReadError>([&] { f.ReadByte(); });
  EXPECT_TRUE(message.contains(QStringLiteral("at offset 12, but only 0 remain"))) << message.toStdString();
  // A stream opened read-only raises on any write.
  EXPECT_THROW(f.WriteByte(1), EWriteError);
}

TEST_F(FileStreamTest, CreateEmptiesAnExistingFile) {
  const QString path = Path("old.bin");
  WriteFileBytes(path, QByteArray("previous content"));
  { TFileStream f(path, fmCreate | fmShareExclusive); }
  EXPECT_EQ(ReadFileBytes(path), QByteArray());
}

TEST_F(FileStreamTest, OpenWriteKeepsContentAndRefusesReads) {
  const QString path = Path("patch.bin");
  WriteFileBytes(path, QByteArray("abcdef"));
  {
    // fmOpenWrite keeps the 6 existing bytes and lets writes patch them in place.
    TFileStream f(path, fmOpenWrite | fmShareDenyNone);
    EXPECT_EQ(f.Size(), 6);
    f.SetPosition(2);
    f.WriteBuffer("XY", 2);
    char c;
    const QString message = ErrorOf<EReadError>([&] { f.ReadBuffer(&c, 1); });
    // The read error from a write-only file names the file's path.
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
  }
  EXPECT_EQ(ReadFileBytes(path), QByteArray("abXYef"));
}

TEST_F(FileStreamTest, ReadWriteSeekPastEndAndSetSize) {
  const QString path = Path("rw.bin");
  WriteFileBytes(path, QByteArray("12345678"));
  TFileStream f(path, fmOpenReadWrite);
  f.SetPosition(10);
  // Writing at 10 of 8 bytes extends the file to 11.
  f.WriteBuffer("Z", 1);
  EXPECT_EQ(f.Size(), 11);
  // Truncating to 4 also pulls the position from 11 back to 4.
  f.SetSize(4);
  EXPECT_EQ(f.Position(), 4);
  EXPECT_EQ(f.Size(), 4);
  // Growing back to 6 leaves bytes 4 and 5 as zeros, not the old "56".
  f.SetSize(6);
  f.SetPosition(0);
  char buf[6];
  f.ReadBuffer(buf, 6);
  EXPECT_EQ(QByteArray(buf, 6), QByteArray("1234\0\0", 6));
}

TEST_F(FileStreamTest, OpenFailuresNameTheFile) {
  const QString missing = Path("missing.bin");
  const QString openMessage = ErrorOf<EFOpenError>([&] { TFileStream f(missing, fmOpenRead); });
  // The message begins with SFOpenError filled in with the path.
  EXPECT_TRUE(openMessage.startsWith(PlatformConsts::SFOpenError.arg(missing))) << openMessage.toStdString();
  EXPECT_THROW({ TFileStream f(missing, fmOpenReadWrite); }, EFOpenError);
  EXPECT_THROW({ TFileStream f(missing, fmOpenWrite); }, EFOpenError);
  EXPECT_FALSE(QFile::exists(missing));  // opening never creates

  const QString noDir = Path("no/such/dir/new.bin");
  // A missing parent directory makes creation fail with EFCreateError, not EFOpenError.
  const QString createMessage = ErrorOf<EFCreateError>([&] { TFileStream f(noDir, fmCreate); });
  EXPECT_TRUE(createMessage.startsWith(PlatformConsts::SFCreateError.arg(noDir))) << createMessage.toStdString();

  EXPECT_THROW({ TFileStream f(FDir.path(), fmOpenRead); }, EFOpenError);  // a folder is not a file
  WriteFileBytes(Path("x.bin"), QByteArray("x"));
  EXPECT_THROW({ TFileStream f(Path("x.bin"), 0x0003); }, EFOpenError);
}

TEST_F(FileStreamTest, MemoryStreamFileRoundTripAndFailedLoadKeepsContent) {
  const QString path = Path("mem.bin");
  TMemoryStream s;
  s.WriteBuffer("file body", 9);
  // SaveToFile writes exactly the stream's content to the file.
  s.SaveToFile(path);
  EXPECT_EQ(ReadFileBytes(path), QByteArray("file body"));

  TMemoryStream t;
  t.WriteBuffer("kept", 4);
  // A failed load keeps the stream's old content.
  EXPECT_THROW(t.LoadFromFile(Path("absent.bin")), EFOpenError);
  EXPECT_EQ(t.Data(), QByteArray("kept"));
  t.LoadFromFile(path);
  EXPECT_EQ(t.Data(), QByteArray("file body"));
  // A successful load replaces the content and rewinds to 0.
  EXPECT_EQ(t.Position(), 0);

  TFileStream f(path, fmOpenRead);
  TMemoryStream copy;
  // Count 0 copies the whole file from its start.
  copy.CopyFrom(f, 0);
  EXPECT_EQ(copy.Data(), QByteArray("file body"));
}
