/*
 * Implements the byte streams. TStream builds exact-count reads and writes, chunked copying and
 * little-endian typed values on top of the virtual Read, Write and Seek. TMemoryStream keeps an
 * owned buffer described by FCapacity ≥ FSize, plus an FPosition that may lie past FSize after a
 * seek. TMemoryViewStream reads borrowed bytes. TBytesStream and TStringStream seed a memory
 * stream and rewind it. TFileStream maps the access bits of its mode onto a QFile. Each Seek
 * override here computes its target through the shared SeekTarget, so all of them reject negative
 * targets the same way.
 */
#include "platform/Streams.h"

#include "platform/PlatformConsts.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace plo {

namespace {

// Decimal text for the numeric arguments of error messages.
QString Num(int64_t value) { return QString::number(qlonglong(value)); }

// A null `what` is reported as "data".
QString WhatText(const char* what) { return QString::fromUtf8(what ? what : "data"); }

// The largest memory stream: its content must still fit one QByteArray (Data()).
constexpr int64_t kMaxMemorySize = std::numeric_limits<qsizetype>::max() / 2;

// Bytes moved per step of CopyFrom.
constexpr int64_t kCopyChunk = 64 * 1024;

// Goes through ReadBuffer, so a short read raises EReadError naming `what` and leaves the position
// unchanged. For example, bytes 0x01 0x02 read as uint16_t give 0x0201 = 513 on any host.
template <class T>
T ReadLE(TStream& stream, const char* what) {
  unsigned char bytes[sizeof(T)];
  stream.ReadBuffer(bytes, sizeof(T), what);
  return qFromLittleEndian<T>(bytes);
}

// Mirror of ReadLE: the value is laid out low byte first, then written exactly.
template <class T>
void WriteLE(TStream& stream, T value) {
  unsigned char bytes[sizeof(T)];
  qToLittleEndian<T>(value, bytes);
  stream.WriteBuffer(bytes, sizeof(T));
}

}  // namespace

// ---- text encodings -----------------------------------------------------------------------

QByteArray EncodeText(const QString& text, TTextEncoding encoding) {
  // Unlisted enum values fall through to UTF-8.
  switch (encoding) {
    case teLatin1:
      return text.toLatin1();  // characters outside Latin-1 become '?'
    case teUTF16LE: {
      // Each QChar is one UTF-16 code unit, so a surrogate pair goes out as two units. 'A'
      // (0x0041) becomes 0x41 0x00.
      QByteArray bytes(text.size() * 2, Qt::Uninitialized);
      for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        bytes[2 * i] = char(unit & 0xFF);
        bytes[2 * i + 1] = char(unit >> 8);
      }
      return bytes;
    }
    case teUTF8:
    default:
      return text.toUtf8();
  }
}

QString DecodeText(const QByteArray& bytes, TTextEncoding encoding) {
  switch (encoding) {
    case teLatin1:
      return QString::fromLatin1(bytes);
    case teUTF16LE: {
      // A lone trailing byte is not a code unit and is dropped.
      QString text(bytes.size() / 2, Qt::Uninitialized);
      const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
      // Low byte first: 0x41 0x00 gives 'A'. Five bytes give two characters.
      for (qsizetype i = 0; i < text.size(); ++i) text[i] = QChar(char16_t(b[2 * i] | (b[2 * i + 1] << 8)));
      return text;
    }
    case teUTF8:
    default:
      return QString::fromUtf8(bytes);
  }
}

// ---- TStream ------------------------------------------------------------------------------

int64_t TStream::Size() {
  // Measures by seeking to the end and then restoring the caller's position, so it only needs a
  // working Seek. Streams that know their size override it.
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError(PlatformConsts::SSetSizeNotSupported); }

// A seek past the end makes Size() - Position() negative, which is reported as 0.
int64_t TStream::Remaining() { return std::max<int64_t>(0, Size() - Position()); }

// The base is 0, the position or the size, depending on origin. With soEnd, size 100 and offset
// -30, the target is 70; with offset -130 it is -30, which raises.
int64_t TStream::SeekTarget(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size) {
  int64_t base = 0;
  if (origin == soCurrent) base = position;
  else if (origin == soEnd) base = size;
  int64_t target = 0;
  // On overflow the sum saturates instead of wrapping: a huge positive offset yields INT64_MAX
  // rather than a negative value. Negative overflow yields INT64_MIN, which the next check
  // rejects.
  if (__builtin_add_overflow(base, offset, &target))
    target = offset > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  if (target < 0) throw EStreamError(PlatformConsts::SSeekBeforeStart.arg(Num(target)));
  return target;
}

// Read may move fewer bytes than asked, so it is called repeatedly. A negative result is counted
// as nothing moved.
void TStream::ReadBuffer(void* buffer, int64_t count, const char* what) {
  if (count < 0) throw EReadError(PlatformConsts::SInvalidByteCount.arg(Num(count)));
  if (count == 0) return;
  auto* out = static_cast<char*>(buffer);
  int64_t done = Read(out, count);
  if (done == count) return;  // the common case: one call, no position query
  if (done < 0) done = 0;
  while (done < count) {
    const int64_t n = Read(out + done, count - done);
    // Zero or negative means the end was reached or no progress was made; stopping here prevents
    // an endless loop.
    if (n <= 0) break;
    done += n;
  }
  if (done == count) return;
  // Leave the stream where the caller had it, so that it can try something else.
  const int64_t start = Position() - done;
  if (done > 0) SetPosition(start);
  throw EReadError(PlatformConsts::SReadPastEnd.arg(Num(count), WhatText(what), Num(start), Num(done)));
}

// Loops like ReadBuffer, but a short write is not rolled back: the bytes already written stay.
void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0) throw EWriteError(PlatformConsts::SInvalidByteCount.arg(Num(count)));
  if (count == 0) return;
  const auto* in = static_cast<const char*>(buffer);
  int64_t done = Write(in, count);
  if (done == count) return;
  if (done < 0) done = 0;
  while (done < count) {
    const int64_t n = Write(in + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  if (done != count)
    throw EWriteError(PlatformConsts::SWriteShort.arg(Num(count), Num(Position() - done), Num(done)));
}

// Nothing is written before the length check passes. Data moves in chunks of at most 64 KiB:
// 200000 bytes go as 65536, 65536, 65536 and 3392. The buffer is sized to the smaller of count and
// a chunk.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  static const char* const kWhat = "data to copy";
  if (count < 0) throw EReadError(PlatformConsts::SInvalidByteCount.arg(Num(count)));
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  } else {
    const int64_t remaining = source.Remaining();
    if (remaining < count)
      throw EReadError(
          PlatformConsts::SReadPastEnd.arg(Num(count), WhatText(kWhat), Num(source.Position()), Num(remaining)));
  }
  // An empty source with count 0 returns without allocating.
  if (count == 0) return 0;
  std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(size_t(std::min(count, kCopyChunk)));
  for (int64_t left = count; left > 0;) {
    const int64_t n = std::min(left, kCopyChunk);
    source.ReadBuffer(chunk.get(), n, kWhat);
    WriteBuffer(chunk.get(), n);
    left -= n;
  }
  return count;
}

uint8_t TStream::ReadByte(const char* what) { return ReadLE<uint8_t>(*this, what); }
int16_t TStream::ReadInt16(const char* what) { return ReadLE<int16_t>(*this, what); }
uint16_t TStream::ReadUInt16(const char* what) { return ReadLE<uint16_t>(*this, what); }
int32_t TStream::ReadInt32(const char* what) { return ReadLE<int32_t>(*this, what); }
uint32_t TStream::ReadUInt32(const char* what) { return ReadLE<uint32_t>(*this, what); }
int64_t TStream::ReadInt64(const char* what) { return ReadLE<int64_t>(*this, what); }
// The bits are reinterpreted, not converted, so the exact IEEE pattern (including NaN payloads)
// round-trips with WriteFloat and WriteDouble.
float TStream::ReadFloat(const char* what) { return std::bit_cast<float>(ReadLE<uint32_t>(*this, what)); }
double TStream::ReadDouble(const char* what) { return std::bit_cast<double>(ReadLE<uint64_t>(*this, what)); }

void TStream::WriteByte(uint8_t value) { WriteLE(*this, value); }
void TStream::WriteInt16(int16_t value) { WriteLE(*this, value); }
void TStream::WriteUInt16(uint16_t value) { WriteLE(*this, value); }
void TStream::WriteInt32(int32_t value) { WriteLE(*this, value); }
void TStream::WriteUInt32(uint32_t value) { WriteLE(*this, value); }
void TStream::WriteInt64(int64_t value) { WriteLE(*this, value); }
void TStream::WriteFloat(float value) { WriteLE(*this, std::bit_cast<uint32_t>(value)); }
void TStream::WriteDouble(double value) { WriteLE(*this, std::bit_cast<uint64_t>(value)); }

// ---- TMemoryStream ------------------------------------------------------------------------

namespace {

// Both the size limit and a failed allocation surface as EStreamError naming the requested size.
// The returned memory is uninitialised.
std::unique_ptr<char[]> Allocate(int64_t bytes) {
  if (bytes > kMaxMemorySize) throw EStreamError(PlatformConsts::SMemoryStreamError.arg(Num(bytes)));
  try {
    return std::make_unique_for_overwrite<char[]>(size_t(bytes));
  } catch (const std::bad_alloc&) {
    throw EStreamError(PlatformConsts::SMemoryStreamError.arg(Num(bytes)));
  }
}

}  // namespace

// Example: capacity 1000 and size 1001 give max(1001, 1500) = 1500. An empty stream asked for 10
// bytes gets 256. Near the limit, growth is capped at kMaxMemorySize, but a size above it passes
// through so that Allocate raises.
void TMemoryStream::Reserve(int64_t size) {
  if (size <= FCapacity) return;
  // Geometric growth keeps a run of small writes linear overall.
  int64_t capacity = std::max<int64_t>(size, FCapacity + FCapacity / 2);
  capacity = std::max<int64_t>(capacity, 256);
  if (capacity > kMaxMemorySize) capacity = std::max(size, kMaxMemorySize);
  SetCapacity(capacity);
}

void TMemoryStream::ExpectWrite(int64_t bytes) {
  // Since this is only a hint, non-positive or overflowing counts are ignored here and left for
  // the real write to report. The comparison is written as a subtraction so FPosition + bytes
  // cannot overflow.
  if (bytes > 0 && bytes <= kMaxMemorySize - FPosition) Reserve(FPosition + bytes);
}

// Never shrinks. Only the first FSize bytes are copied; the rest of the new buffer is
// uninitialised, which is why growth paths call ZeroFill. Allocate runs before any field changes,
// so a failure leaves the stream intact.
void TMemoryStream::SetCapacity(int64_t capacity) {
  if (capacity <= FCapacity || capacity < FSize) return;
  std::unique_ptr<char[]> memory = Allocate(capacity);
  if (FSize > 0) std::memcpy(memory.get(), FMemory.get(), size_t(FSize));
  FMemory = std::move(memory);
  FCapacity = capacity;
}

void TMemoryStream::ZeroFill(int64_t from, int64_t to) {
  // An empty or reversed range does nothing.
  if (to > from) std::memset(FMemory.get() + from, 0, size_t(to - from));
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // FPosition can exceed FSize after a seek; reading there yields 0 bytes.
  if (count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FMemory.get() + FPosition, size_t(n));
  FPosition += n;
  return n;
}

int64_t TMemoryViewStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FData + FPosition, size_t(n));
  FPosition += n;
  return n;
}

// As in TMemoryStream, targets past FSize are accepted and later reads return 0.
int64_t TMemoryViewStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPosition = SeekTarget(offset, origin, FPosition, FSize);
  return FPosition;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // WriteInPlace grows and zero-fills as needed and advances the position; only the copy remains
  // here.
  std::memcpy(WriteInPlace(count), buffer, size_t(count));
  return count;
}

char* TMemoryStream::WriteInPlace(int64_t count) {
  // The limit is compared against count instead of adding first, so FPosition + count cannot
  // overflow. The message sum is done unsigned for the same reason.
  if (count < 0 || count > kMaxMemorySize - FPosition)
    throw EStreamError(PlatformConsts::SMemoryStreamError.arg(QString::number(qulonglong(FPosition) + qulonglong(count))));
  const int64_t end = FPosition + count;
  // A write that ends inside the content overwrites it without growing.
  if (end > FSize) {
    // Reserve may reallocate, so zero-filling must come after it. Example: size 10, position 15
    // and 4 bytes give end 19, zeroes at [10, 15) and size 19.
    Reserve(end);
    ZeroFill(FSize, FPosition);  // the gap left by a seek past the end
    FSize = end;
  }
  char* start = FMemory.get() + FPosition;
  FPosition = end;
  return start;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPosition = SeekTarget(offset, origin, FPosition, FSize);
  return FPosition;
}

// Shrinking keeps the capacity. Because the bytes beyond FSize are stale, growing zeroes them
// first.
void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError(PlatformConsts::SInvalidStreamSize.arg(Num(newSize)));
  if (newSize > FSize) {
    Reserve(newSize);
    // Bytes past the end may hold what a shrink left behind.
    ZeroFill(FSize, newSize);
  }
  FSize = newSize;
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Clear() {
  FMemory.reset();
  FCapacity = FSize = FPosition = 0;
}

// Loading from itself only rewinds, because replacing the buffer would destroy the source.
// Capacity afterwards equals the size exactly, and an empty source leaves FMemory null.
void TMemoryStream::LoadFromStream(TStream& source) {
  if (&source == this) {
    FPosition = 0;
    return;
  }
  // Rewinding first lets the size and the read cover the whole source.
  source.SetPosition(0);
  const int64_t size = source.Size();
  std::unique_ptr<char[]> memory = size > 0 ? Allocate(size) : nullptr;
  if (size > 0) source.ReadBuffer(memory.get(), size, "stream content");
  FMemory = std::move(memory);
  FCapacity = FSize = size;
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  if (&dest == this) {
    // Writing may reallocate the very buffer being written from.
    const QByteArray copy = Data();
    dest.WriteBuffer(copy.constData(), copy.size());
    return;
  }
  // With FSize 0 WriteBuffer returns at once, so a null FMemory is never read.
  dest.WriteBuffer(FMemory.get(), FSize);
}

void TMemoryStream::LoadFromFile(const QString& fileName) {
  // fmShareDenyWrite is advisory only; the file is closed when `file` leaves scope.
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const QString& fileName) const {
  // fmCreate truncates an existing file before writing.
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TBytesStream, TStringStream ----------------------------------------------------------

TBytesStream::TBytesStream(const QByteArray& bytes) {
  // Writing then rewinding makes the first read start at the beginning.
  WriteBuffer(bytes.constData(), bytes.size());
  SetPosition(0);
}

TStringStream::TStringStream(const QString& text, TTextEncoding encoding) : FEncoding(encoding) {
  const QByteArray bytes = EncodeText(text, encoding);
  // No byte-order mark is added, matching DecodeText, which expects none.
  WriteBuffer(bytes.constData(), bytes.size());
  SetPosition(0);
}

void TStringStream::WriteString(const QString& text) {
  const QByteArray bytes = EncodeText(text, FEncoding);
  // Writes at the position, overwriting existing bytes there rather than inserting.
  WriteBuffer(bytes.constData(), bytes.size());
}

QString TStringStream::ReadString(int64_t count) {
  if (count < 0) throw EReadError(PlatformConsts::SInvalidByteCount.arg(Num(count)));
  // Clamping to Remaining() keeps the buffer no larger than the bytes available. An odd count in
  // UTF-16LE consumes a byte that DecodeText then drops.
  QByteArray bytes(qsizetype(std::min(count, Remaining())), Qt::Uninitialized);
  bytes.truncate(qsizetype(Read(bytes.data(), bytes.size())));
  return DecodeText(bytes, FEncoding);
}

// ---- TFileStream --------------------------------------------------------------------------

TFileStream::TFileStream(const QString& fileName, uint16_t mode) : FFileName(fileName), FFile(fileName) {
  // fmCreate sets many bits, so the whole mask is compared. Only the low two bits select access
  // for the other modes; the share bits are not consulted.
  if ((mode & fmCreate) == fmCreate) {
    if (!FFile.open(QIODevice::ReadWrite | QIODevice::Truncate))
      throw EFCreateError(PlatformConsts::SFCreateError.arg(fileName) + QStringLiteral(". ") + FFile.errorString());
    FCanRead = FCanWrite = true;
    return;
  }
  QIODevice::OpenMode openMode;
  switch (mode & 0x3) {
    case fmOpenRead:
      openMode = QIODevice::ReadOnly;
      FCanRead = true;
      break;
    case fmOpenWrite:
      // Qt's write-only mode empties the file; the classic mode keeps its content, so the
      // file is opened read-write and reads are refused here instead.
      openMode = QIODevice::ReadWrite | QIODevice::ExistingOnly;
      FCanWrite = true;
      break;
    case fmOpenReadWrite:
      // ExistingOnly makes a missing file fail instead of being created.
      openMode = QIODevice::ReadWrite | QIODevice::ExistingOnly;
      FCanRead = FCanWrite = true;
      break;
    // Access value 3 has no meaning and is rejected, with the mode shown in hex.
    default:
      throw EFOpenError(PlatformConsts::SFOpenError.arg(fileName) + QStringLiteral(". ") +
                        PlatformConsts::SInvalidFileMode.arg(QString::number(mode, 16).toUpper()));
  }
  if (!FFile.open(openMode))
    throw EFOpenError(PlatformConsts::SFOpenError.arg(fileName) + QStringLiteral(". ") + FFile.errorString());
}

TFileStream::~TFileStream() { FFile.close(); }

int64_t TFileStream::Read(void* buffer, int64_t count) {
  // Access follows the requested mode, not the QFile mode: an fmOpenWrite file is open read-write
  // underneath.
  if (!FCanRead) throw EReadError(PlatformConsts::SFileNotReadable.arg(FFileName));
  if (count <= 0) return 0;
  const qint64 n = FFile.read(static_cast<char*>(buffer), count);
  // A QFile error (-1) is reported as 0 bytes, so ReadBuffer stops and raises its usual error.
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (!FCanWrite) throw EWriteError(PlatformConsts::SFileNotWritable.arg(FFileName));
  if (count <= 0) return 0;
  const qint64 n = FFile.write(static_cast<const char*>(buffer), count);
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t position = FFile.pos();
  // Shortcut for Position(), avoiding a real seek.
  if (origin == soCurrent && offset == 0) return position;
  // The file size is fetched only when soEnd needs it. QFile accepts a target past the end.
  const int64_t target = SeekTarget(offset, origin, position, origin == soEnd ? FFile.size() : 0);
  if (!FFile.seek(target))
    throw EStreamError(PlatformConsts::SFileSeekError.arg(Num(target), FFileName, FFile.errorString()));
  return target;
}

int64_t TFileStream::Size() { return FFile.size(); }

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError(PlatformConsts::SInvalidStreamSize.arg(Num(newSize)));
  // The position is saved before resizing and then restored, clamped to the new size: position 100
  // with a new size of 40 ends at 40.
  const int64_t position = FFile.pos();
  if (!FCanWrite || !FFile.resize(newSize))
    throw EStreamError(PlatformConsts::SFileResizeError.arg(
        FFileName, Num(newSize), FCanWrite ? FFile.errorString() : PlatformConsts::SFileNotWritable.arg(FFileName)));
  FFile.seek(std::min(position, newSize));
}

}  // namespace plo
