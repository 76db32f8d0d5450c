#pragma once
// Byte streams: the abstract TStream with exact-count reads and writes and little-endian
// typed helpers, a growable in-memory stream, a file stream over QFile and a text stream.
//
// Positions, sizes and counts are in bytes, 64-bit and never negative. Every stream
// here is seekable.
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

namespace plo {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// How text is turned into bytes by TStringStream and by string lists saved to a stream.
enum TTextEncoding { teUTF8, teLatin1, teUTF16LE };

QByteArray EncodeText(const QString& text, TTextEncoding encoding);
QString DecodeText(const QByteArray& bytes, TTextEncoding encoding);

class TStream {
public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Moves up to `count` bytes; returns how many moved (0 at the end, or for count <= 0).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position. A target before the start raises EStreamError; a target
  // past the end is allowed (a later write fills the gap).
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t Size();
  // The base stream cannot be resized and raises EStreamError.
  virtual void SetSize(int64_t newSize);
  // Bytes between the position and the end; 0 when positioned past the end.
  int64_t Remaining();
  // The first byte of the content when the stream holds all of it in memory (valid until
  // the next write or resize), else null: readers take large blocks from it in place
  // instead of copying them out.
  virtual const char* InMemory() const { return nullptr; }
  // A hint that about `bytes` bytes are about to be written from the position on: a stream
  // that grows makes room for them at once instead of step by step. Changes no content.
  virtual void ExpectWrite(int64_t bytes) { (void)bytes; }

  // Exactly `count` bytes or EReadError naming `what`, the offset and the bytes left.
  // On failure the position is where it was before the call.
  void ReadBuffer(void* buffer, int64_t count, const char* what = "data");
  // Exactly `count` bytes or EWriteError.
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies `count` bytes from the source's position; count 0 copies the whole source
  // from its start. Raises EReadError, before writing anything, when the source holds
  // fewer bytes. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);

  // Little-endian typed values, whatever the host's byte order. `what` names the value
  // in the error raised when the stream ends before it.
  uint8_t ReadByte(const char* what = "a byte");
  int16_t ReadInt16(const char* what = "a 16-bit integer");
  uint16_t ReadUInt16(const char* what = "a 16-bit unsigned integer");
  int32_t ReadInt32(const char* what = "a 32-bit integer");
  uint32_t ReadUInt32(const char* what = "a 32-bit unsigned integer");
  int64_t ReadInt64(const char* what = "a 64-bit integer");
  float ReadFloat(const char* what = "a float");
  double ReadDouble(const char* what = "a double");

  void WriteByte(uint8_t value);
  void WriteInt16(int16_t value);
  void WriteUInt16(uint16_t value);
  void WriteInt32(int32_t value);
  void WriteUInt32(uint32_t value);
  void WriteInt64(int64_t value);
  void WriteFloat(float value);
  void WriteDouble(double value);

protected:
  // The position that a Seek(offset, origin) targets, for a stream of `size` bytes now at
  // `position`; raises EStreamError when it lies before the start.
  static int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size);
};

// A stream over a buffer that it owns. Writing past the end grows the buffer
// geometrically; bytes between the old end and a write or a SetSize beyond it are zero.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override = default;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  // Growth is zero-filled; shrinking moves a position beyond the new end to the end.
  void SetSize(int64_t newSize) override;
  // Reserves room up to the position plus `bytes` (within the stream's limit).
  void ExpectWrite(int64_t bytes) override;

  // The first byte of the content, valid until the next write or resize; null when empty.
  char* Memory() { return FSize > 0 ? FMemory.get() : nullptr; }
  const char* Memory() const { return FSize > 0 ? FMemory.get() : nullptr; }
  const char* InMemory() const override { return Memory(); }
  // Allocated bytes; never below Size().
  int64_t Capacity() const { return FCapacity; }
  // Makes the `count` bytes from the position part of the content and moves past them,
  // returning where they start: the caller writes every one of them in place (they hold
  // whatever was there). Valid until the next write or resize.
  char* WriteInPlace(int64_t count);
  // Reserves room without changing the content; a value below Size() is ignored.
  void SetCapacity(int64_t capacity);
  // Empties the stream and frees the buffer.
  void Clear();

  // Replaces the content with the whole of `source` (read from its start) and rewinds.
  // A failed read leaves this stream as it was.
  void LoadFromStream(TStream& source);
  // Writes the whole content, whatever the position.
  void SaveToStream(TStream& dest) const;
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;

  // A copy of the content.
  QByteArray Data() const { return QByteArray(FMemory.get(), qsizetype(FSize)); }

private:
  // Makes room for `size` bytes, growing by at least half the current capacity.
  void Reserve(int64_t size);
  // Zeroes [from, to) inside the capacity.
  void ZeroFill(int64_t from, int64_t to);

  std::unique_ptr<char[]> FMemory;
  int64_t FCapacity = 0;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// A read-only stream over bytes owned elsewhere, which must outlive it: a part of a
// larger buffer read without copying. Writing moves nothing (WriteBuffer raises), and the
// size cannot change.
class TMemoryViewStream : public TStream {
public:
  TMemoryViewStream(const char* data, int64_t size) : FData(data), FSize(size) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  const char* InMemory() const override { return FData; }

private:
  const char* FData;
  int64_t FSize;
  int64_t FPosition = 0;
};

// A memory stream that starts as a copy of a byte array.
class TBytesStream : public TMemoryStream {
public:
  explicit TBytesStream(const QByteArray& bytes = {});
  QByteArray Bytes() const { return Data(); }
};

// A memory stream that holds text in one encoding (UTF-8 unless chosen otherwise).
// No byte-order mark is written or expected.
class TStringStream : public TMemoryStream {
public:
  explicit TStringStream(const QString& text = {}, TTextEncoding encoding = teUTF8);

  TTextEncoding Encoding() const { return FEncoding; }
  // The whole content decoded, whatever the position.
  QString DataString() const { return DecodeText(Data(), FEncoding); }
  // Writes the encoded text at the position.
  void WriteString(const QString& text);
  // Reads up to `count` bytes from the position and decodes them.
  QString ReadString(int64_t count);

private:
  TTextEncoding FEncoding;
};

// File open modes: one access mode, optionally or-ed with one share mode. fmCreate
// creates the file, or empties an existing one, and opens it for reading and writing.
// The share modes are accepted for compatibility and are advisory only: other openers
// are not locked out.
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a file. Failing to open raises EFOpenError, failing to create
// EFCreateError, both naming the file.
class TFileStream : public TStream {
public:
  TFileStream(const QString& fileName, uint16_t mode);
  ~TFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  // Truncates or extends the file; a position beyond the new end moves to the end.
  void SetSize(int64_t newSize) override;

  const QString& FileName() const { return FFileName; }

private:
  QString FFileName;
  QFile FFile;
  bool FCanRead = false;
  bool FCanWrite = false;
};

}  // namespace plo
