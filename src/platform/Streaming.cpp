/*
 * Serializes a component tree to a tagged binary stream and reads it back. TWriter writes the
 * signature, then for each component a record: class name, name, stored properties (published ones
 * as dotted paths, then those added through DefineProperties), an end marker, the child records
 * and a second end marker. TReader walks the same layout. It creates or renames components, sets
 * properties, and defers component references to fixups that are resolved after the whole tree is
 * read. While reading, old values of objects that already existed are journaled, so any failure
 * rolls back: created components are deleted and journaled changes are undone newest first. The
 * OnError callback may let a faulty value be skipped instead of ending the read.
 */
#include "platform/Streaming.h"

#include "platform/PlatformConsts.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

namespace plo {

using namespace PlatformConsts;

// The four bytes that open every root stream: WriteSignature emits them and ReadSignature refuses
// a stream whose first four bytes differ.
const char FilerSignature[4] = {'T', 'P', 'F', '0'};

namespace {

// Deeper nesting than this is taken for a corrupt stream rather than risking the stack.
constexpr int MaxNesting = 200;

bool IsIntegerTag(TValueType t) { return t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64; }
// Integer tags count as floats too, because ReadFloat converts any integer tag to long double.
bool IsFloatTag(TValueType t) {
  return t == vaExtended || t == vaSingle || t == vaDouble || t == vaCurrency || t == vaDate || IsIntegerTag(t);
}
bool IsStringTag(TValueType t) { return t == vaString || t == vaLString || t == vaWString || t == vaUTF8String; }

// Ends the component-state flags set while a component is read or written.
struct TStateFlagGuard {
  TComponent* Component;
  TComponentStateFlag Flag;
  // Sets the flag on construction and clears it in the destructor, so the flag is dropped even
  // when the read or write throws; the component must outlive the guard.
  TStateFlagGuard(TComponent* c, TComponentStateFlag f) : Component(c), Flag(f) { c->SetStateFlag(f, true); }
  ~TStateFlagGuard() { Component->SetStateFlag(Flag, false); }
};

}  // namespace

// ---- extended floats ----------------------------------------------------------------------

void ExtendedFromLongDouble(long double value, uint8_t out[10]) {
  // Packs the value into the 80-bit extended layout: eight little-endian mantissa bytes with an
  // explicit integer bit, then a 16-bit word with the sign in its top bit and the exponent biased
  // by 16383. signbit keeps the sign of -0 and of a negative NaN.
  uint16_t signExp = std::signbit(value) ? 0x8000 : 0;
  uint64_t mantissa = 0;
  if (std::isnan(value)) {
    signExp |= 0x7FFF;
    // A quiet NaN has the integer bit and the top fraction bit set; ExtendedToLongDouble tells it
    // from infinity by the bits below the integer bit.
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    signExp |= 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (value != 0) {
    const long double a = std::fabs(value);
    int e = 0;
    const long double m = std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
    // Example: 1.0 gives m = 0.5 and e = 1, so biased = 16383 (0x3FFF) and the mantissa is 0.5 *
    // 2^64 = 0x8000000000000000; the ten bytes are seven zeros, 0x80, 0xFF, 0x3F.
    const int biased = e + 16382;             // the stored mantissa is m * 2 in [1, 2)
    // Beyond the format's exponent range, so the value is stored as infinity with its sign.
    if (biased >= 0x7FFF) {
      signExp |= 0x7FFF;
      mantissa = 0x8000000000000000ull;
    } else if (biased <= 0) {
      // Denormal: exponent field 0 stands for 2^(1 - 16383) with no integer bit.
      mantissa = uint64_t(std::ldexp(a, 16382 + 63));
    } else {
      signExp |= uint16_t(biased);
      // m * 2^64 equals (2m) * 2^63 with 2m in [1, 2), so bit 63, the integer bit, is set for
      // every normal value.
      mantissa = uint64_t(std::ldexp(m, 64));
    }
  }
  for (int i = 0; i < 8; ++i) out[i] = uint8_t(mantissa >> (8 * i));
  out[8] = uint8_t(signExp);
  out[9] = uint8_t(signExp >> 8);
}

// Inverse of ExtendedFromLongDouble: the value is mantissa * 2^(exponent - 16383 - 63), where 63
// accounts for the integer bit held in bit 63. Example: mantissa 0x8000000000000000 with exponent
// 0x3FFF gives 2^63 * 2^-63 = 1.0.
long double ExtendedToLongDouble(const uint8_t in[10]) {
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa |= uint64_t(in[i]) << (8 * i);
  const uint16_t signExp = uint16_t(in[8] | (in[9] << 8));
  const bool negative = signExp & 0x8000;
  const int exponent = signExp & 0x7FFF;
  long double value;
  // All-ones exponent: infinity when the mantissa has nothing but the integer bit (which the shift
  // drops), otherwise NaN. An exponent field of 0 is read as 1, matching how denormals are stored.
  if (exponent == 0x7FFF)
    value = (mantissa << 1) == 0 ? HUGE_VALL : std::numeric_limits<long double>::quiet_NaN();
  else
    value = std::ldexp((long double)mantissa, (exponent == 0 ? 1 : exponent) - 16383 - 63);
  return negative ? -value : value;
}

// ---- TWriter ------------------------------------------------------------------------------

void TWriter::WriteSignature() { FStream.WriteBuffer(FilerSignature, 4); }

// Writes the optional record prefix that ReadPrefix looks for: a byte whose high nibble is 0xF and
// whose low nibble holds the flags, then the child position when ffChildPos is set. With no flags
// no byte is written, and flags must fit in four bits.
void TWriter::WritePrefix(uint8_t flags, int position) {
  if (flags == 0) return;
  WriteByte(uint8_t(0xF0 | flags));
  if (flags & ffChildPos) WriteInteger(position);
}

// A root already given through SetRoot is kept; otherwise the written component becomes the root
// that ReferenceName and GetChildren judge ownership against.
void TWriter::WriteRootComponent(TComponent* root) {
  if (!FRoot) FRoot = root;
  WriteSignature();
  WriteComponent(root);
}

// ReadComponentRecord and SkipComponentRecord read exactly this layout. csWriting stays set for
// the whole record, including all the child records that GetChildren reports for this root.
void TWriter::WriteComponent(TComponent* component) {
  TStateFlagGuard writing(component, csWriting);
  const QString className = component->ClassName();
  // The class name is checked against MaxClassNameBytes before WriteStr checks it against
  // MaxNameBytes.
  if (const qsizetype bytes = className.toUtf8().size(); bytes > MaxClassNameBytes)
    throw EWriteError(SNameTooLong.arg(className).arg(bytes).arg(MaxClassNameBytes));
  WriteStr(className);
  WriteStr(component->Name());
  WriteProperties(*component);
  WriteListEnd();
  component->GetChildren([this](TComponent* child) { WriteComponent(child); }, FRoot);
  WriteListEnd();
}

void TWriter::WriteProperties(TPersistent& instance) { WritePropertiesWithPrefix(instance, QString()); }

// A stored Object-kind property is not written itself; its sub-object's properties are written
// with the name and a dot as prefix, so a nested Size appears as "Font.Size". A null sub-object
// writes nothing. At each level, properties added through DefineProperties follow the published
// ones.
void TWriter::WritePropertiesWithPrefix(TPersistent& instance, const QString& prefix) {
  for (const TPropInfo* prop : instance.ClassType().Properties()) {
    if (!prop->IsStored(instance)) continue;
    const QString path = prefix + prop->Name;
    if (prop->Kind == TPropKind::Object) {
      if (TPersistent* sub = prop->GetObject(instance)) WritePropertiesWithPrefix(*sub, path + QLatin1Char('.'));
    } else {
      WriteProperty(instance, *prop, path);
    }
  }
  // FPropPath holds this level's prefix only while DefineProperties runs, so DefineProperty writes
  // "Font." plus its own name for a sub-object; the caller's path is restored afterwards.
  const QString saved = FPropPath;
  FPropPath = prefix;
  instance.DefineProperties(*this);
  FPropPath = saved;
}

void TWriter::WriteProperty(TPersistent& instance, const TPropInfo& prop, const QString& path) {
  WriteStr(path);
  switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64: {
      const int64_t v = prop.GetOrd(instance);
      QString ident;
      // An integer with a registered name is written as that identifier. Only values within 32
      // bits are looked up, because IntToIdent takes an int; all other values are written as
      // numbers.
      if (prop.Idents && v >= INT32_MIN && v <= INT32_MAX && prop.Idents->IntToIdent(int(v), ident))
        WriteIdent(ident);
      else
        WriteInteger(v);
      break;
    }
    case TPropKind::Enumeration: WriteIdent(prop.Enum->Name(int(prop.GetOrd(instance)))); break;
    case TPropKind::Set: {
      // The set is written as the names of its members, lowest ordinal first; only ordinals below
      // 64 fit the 64-bit value.
      const uint64_t bits = uint64_t(prop.GetOrd(instance));
      QStringList members;
      for (int i = 0; i < prop.Enum->Count() && i < 64; ++i)
        if (bits & (uint64_t(1) << i)) members.append(prop.Enum->Name(i));
      WriteSet(members);
      break;
    }
    case TPropKind::Boolean: WriteBoolean(prop.GetOrd(instance) != 0); break;
    case TPropKind::Float: WriteFloat(prop.GetFloat(instance)); break;
    case TPropKind::String: WriteString(prop.GetStr(instance)); break;
    case TPropKind::Component: {
      // A reference is written by name and resolved by the reader's fixups; a null or unnamed
      // component is written as nil.
      const QString name = ReferenceName(prop.GetComponent(instance));
      if (name.isEmpty())
        WriteNil();
      else
        WriteIdent(name);
      break;
    }
    // A Collection-kind property's object is taken to be a TCollection, without a check.
    case TPropKind::Collection: WriteCollection(*static_cast<TCollection*>(prop.GetObject(instance))); break;
    // An event is written as the name its handler is bound under; the reader looks that name up
    // with FindMethod on its root.
    case TPropKind::Event: WriteIdent(prop.GetEvent(instance)->Name()); break;
    case TPropKind::Object: break;  // sub-objects are written as dotted paths
  }
}

// Produces a name that ResolveFixups can find again. The root, an ownerless component or one owned
// by the root gets its bare name; any other gets "Owner.Name". Example: Button1 owned by a named
// Frame1 that is not the root is written "Frame1.Button1"; if Frame1 had no name, just "Button1".
QString TWriter::ReferenceName(TComponent* component) const {
  // An unnamed component cannot be found again by a reader: it is written as nil.
  if (!component || component->Name().isEmpty()) return QString();
  TComponent* owner = component->Owner();
  if (component == FRoot || !owner || owner == FRoot) return component->Name();
  return owner->Name().isEmpty() ? component->Name() : owner->Name() + QLatin1Char('.') + component->Name();
}

// Uses the smallest integer tag that holds the value, so 100 takes two bytes (the tag plus one),
// 300 three, 70000 five and 5000000000 nine. ReadInt64 sign-extends each form back to 64 bits.
void TWriter::WriteInteger(int64_t value) {
  if (value >= INT8_MIN && value <= INT8_MAX) {
    WriteValue(vaInt8);
    WriteByte(uint8_t(int8_t(value)));
  } else if (value >= INT16_MIN && value <= INT16_MAX) {
    WriteValue(vaInt16);
    FStream.WriteInt16(int16_t(value));
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    WriteValue(vaInt32);
    FStream.WriteInt32(int32_t(value));
  } else {
    WriteValue(vaInt64);
    FStream.WriteInt64(value);
  }
}

void TWriter::WriteFloat(long double value) {
  uint8_t bytes[10];
  ExtendedFromLongDouble(value, bytes);
  WriteValue(vaExtended);
  FStream.WriteBuffer(bytes, 10);
}

void TWriter::WriteSingle(float value) {
  WriteValue(vaSingle);
  FStream.WriteFloat(value);
}

void TWriter::WriteDouble(double value) {
  WriteValue(vaDouble);
  FStream.WriteDouble(value);
}

// The value is a whole count of ten-thousandths.
void TWriter::WriteCurrency(int64_t scaledBy10000) {
  WriteValue(vaCurrency);
  FStream.WriteInt64(scaledBy10000);
}

void TWriter::WriteDate(double value) {
  WriteValue(vaDate);
  FStream.WriteDouble(value);
}

// The encoding is chosen by size: UTF-8 when its bytes are fewer than twice the UTF-16 units,
// otherwise UTF-16. Example: "Hello" is 5 bytes against 10, so vaString; two CJK characters are 6
// bytes against 4, so vaWString. The empty string fails 0 < 0 and is written as vaWString with
// length 0.
void TWriter::WriteString(const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  // UTF-8 cannot hold a lone surrogate: such text keeps its UTF-16 units.
  if (utf8.size() < 2 * value.size() && value.isValidUtf16()) {
    // Pure ASCII up to 255 bytes gets a one-byte length, and longer ASCII a 32-bit one. Both are
    // read back as Latin-1, which agrees with ASCII; any byte of 0x80 or more needs vaUTF8String.
    const bool highBit = std::any_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) >= 0x80; });
    if (highBit) {
      WriteValue(vaUTF8String);
      FStream.WriteInt32(int32_t(utf8.size()));
    } else if (utf8.size() > 255) {
      WriteValue(vaLString);
      FStream.WriteInt32(int32_t(utf8.size()));
    } else {
      WriteValue(vaString);
      WriteByte(uint8_t(utf8.size()));
    }
    FStream.WriteBuffer(utf8.constData(), utf8.size());
  } else {
    // Text mostly outside Latin is smaller as UTF-16 code units.
    WriteValue(vaWString);
    FStream.WriteInt32(int32_t(value.size()));
    // ReadString rebuilds each unit as its low byte then its high byte, so WriteUInt16 must write
    // that order.
    for (QChar c : value) FStream.WriteUInt16(c.unicode());
  }
}

void TWriter::WriteIdent(const QString& ident) {
  WriteValue(vaIdent);
  WriteStr(ident);
}

// Members are short strings closed by an empty one, so an empty member name would end the set
// early for the reader.
void TWriter::WriteSet(const QStringList& members) {
  WriteValue(vaSet);
  for (const QString& m : members) WriteStr(m);
  WriteStr(QString());
}

void TWriter::WriteBinary(const QByteArray& bytes) {
  WriteValue(vaBinary);
  FStream.WriteInt32(int32_t(bytes.size()));
  FStream.WriteBuffer(bytes.constData(), bytes.size());
}

// Each item is its property list between begin and end markers, and one more end marker closes the
// collection. No order index is written; the reader accepts one before each item.
void TWriter::WriteCollection(TCollection& collection) {
  WriteValue(vaCollection);
  for (int i = 0; i < collection.Count(); ++i) {
    WriteListBegin();
    WriteProperties(*collection.Items(i));
    WriteListEnd();
  }
  WriteListEnd();
}

// Untagged short string: one length byte, then the UTF-8 bytes. It carries class and component
// names, property paths, identifiers and set members, and ReadStr reads it. Text longer than
// MaxNameBytes UTF-8 bytes is refused, not cut.
void TWriter::WriteStr(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  if (utf8.size() > MaxNameBytes) throw EWriteError(SNameTooLong.arg(text).arg(utf8.size()).arg(MaxNameBytes));
  WriteByte(uint8_t(utf8.size()));
  FStream.WriteBuffer(utf8.constData(), utf8.size());
}

void TWriter::DefineProperty(const QString& name, const std::function<void(TReader&)>&,
                             const std::function<void(TWriter&)>& write, bool hasData) {
  // A custom property is written only when its owner reports data and supplies a writer; the
  // callback then writes the tagged value itself.
  if (!hasData || !write) return;
  WriteStr(FPropPath + name);
  write(*this);
}

void TWriter::DefineBinaryProperty(const QString& name, const std::function<void(TStream&)>&,
                                   const std::function<void(TStream&)>& write, bool hasData) {
  if (!hasData || !write) return;
  WriteStr(FPropPath + name);
  WriteValue(vaBinary);
  // The block is written in place and its size patched afterwards: large blocks are
  // never copied.
  const int64_t sizeAt = FStream.Position();
  // A zero placeholder is overwritten after the callback has written, so the stream must be able
  // to seek back. Example: with the placeholder at offset 200 and 1000 bytes written, the position
  // is 1204 and size = 1204 - 200 - 4 = 1000.
  FStream.WriteInt32(0);
  write(FStream);
  const int64_t end = FStream.Position();
  const int64_t size = end - sizeAt - 4;
  // The size field has 32 bits, so a larger block is refused.
  if (size > INT32_MAX) throw EWriteError(SWriteError);
  FStream.SetPosition(sizeAt);
  FStream.WriteInt32(int32_t(size));
  FStream.SetPosition(end);
}

// ---- TReader ------------------------------------------------------------------------------

void TReader::FormatError(const QString& expected, int64_t offset) {
  // Always throws EValueTypeError with the expected kind and the given offset; it never returns.
  throw EValueTypeError(SInvalidImageAt.arg(expected).arg(offset));
}

void TReader::ReadBytes(void* buffer, int64_t count, const char* what) { FStream.ReadBuffer(buffer, count, what); }

uint8_t TReader::ReadByte(const char* what) { return FStream.ReadByte(what); }

// Checks a length read from the stream against the bytes left, before anything is allocated or
// skipped. Dividing the remaining count, instead of multiplying the length, keeps huge lengths
// from overflowing. Example: 10 wide units with 15 bytes left gives 15 / 2 = 7 < 10, so it throws.
// Negative lengths are refused too.
int64_t TReader::CheckedLength(int64_t length, int64_t unit, const char* what) {
  // Never allocate from a length that the stream cannot hold.
  const int64_t remaining = FStream.Remaining();
  if (length < 0 || length > remaining / unit)
    throw EReadError(SReadPastEnd.arg(length < 0 ? length : length * unit).arg(QLatin1String(what)).arg(Offset()).arg(remaining));
  return length;
}

// Each successful EnterNesting is paired with a LeaveNesting. On overflow the count is restored
// before throwing. When an exception leaves nested reads, their LeaveNesting calls do not run;
// RollBack resets the depth to 0.
void TReader::EnterNesting() {
  if (++FDepth > MaxNesting) {
    --FDepth;
    FormatError(QStringLiteral("at most %1 nested levels").arg(MaxNesting), Offset());
  }
}

TValueType TReader::ReadValue() {
  const int64_t at = Offset();
  const uint8_t tag = ReadByte("a value tag");
  // vaDouble is the highest tag; the offset reported is the tag's own.
  if (tag > vaDouble) throw EReadError(SUnknownPropertyType.arg(tag).arg(at));
  return TValueType(tag);
}

// Peeks by reading the tag and stepping back one byte, so the stream must be seekable; an invalid
// tag throws without the step back.
TValueType TReader::NextValue() {
  const TValueType t = ReadValue();
  FStream.Seek(-1, soCurrent);
  return t;
}

// Peeks at the raw next byte without checking it as a tag; only vaNull, the end marker, ends a
// list.
bool TReader::EndOfList() {
  const uint8_t b = ReadByte("a value or the end of a list");
  FStream.Seek(-1, soCurrent);
  return b == vaNull;
}

void TReader::CheckValue(TValueType type) {
  const int64_t at = Offset();
  if (ReadValue() != type) {
    // Indexed by tag value, so the names must stay in tag order from vaNull to vaDouble.
    static const char* const names[] = {"the end of a list", "a list", "an 8-bit integer", "a 16-bit integer",
                                        "a 32-bit integer", "an extended float", "a string", "an identifier",
                                        "False", "True", "binary data", "a set", "a long string", "nil",
                                        "a collection", "a single float", "a currency value", "a date",
                                        "a wide string", "a 64-bit integer", "a UTF-8 string", "a double"};
    FormatError(QLatin1String(names[type]), at);
  }
}

int64_t TReader::ReadInt64() {
  const int64_t at = Offset();
  switch (ReadValue()) {
    case vaInt8: return int8_t(ReadByte("an 8-bit integer"));
    case vaInt16: return FStream.ReadInt16();
    case vaInt32: return FStream.ReadInt32();
    case vaInt64: return FStream.ReadInt64();
    default: FormatError(QStringLiteral("an integer"), at);
  }
}

// Any integer form is read, but a value outside 32 bits is refused, with the offset where the
// value began.
int TReader::ReadInteger() {
  const int64_t at = Offset();
  const int64_t v = ReadInt64();
  if (v < INT32_MIN || v > INT32_MAX) FormatError(QStringLiteral("a 32-bit integer"), at);
  return int(v);
}

bool TReader::ReadBoolean() {
  const int64_t at = Offset();
  const TValueType t = ReadValue();
  if (t != vaTrue && t != vaFalse) FormatError(QStringLiteral("a Boolean"), at);
  return t == vaTrue;
}

long double TReader::ReadFloat() {
  const int64_t at = Offset();
  // The tag is only peeked, so that ReadInt64 can consume an integer tag itself; other tags are
  // consumed just below.
  const TValueType t = NextValue();
  if (IsIntegerTag(t)) return (long double)ReadInt64();
  ReadValue();
  switch (t) {
    case vaExtended: {
      uint8_t bytes[10];
      ReadBytes(bytes, 10, "an extended float");
      return ExtendedToLongDouble(bytes);
    }
    case vaSingle: return FStream.ReadFloat();
    case vaDouble:
    case vaDate: return FStream.ReadDouble();
    // Example: a stored 12345 gives 1.2345.
    case vaCurrency: return (long double)FStream.ReadInt64() / 10000.0L;
    default: FormatError(QStringLiteral("a floating-point value"), at);
  }
}

// Every length passes CheckedLength before its buffer is allocated: vaString has one length byte,
// vaLString and vaUTF8String a 32-bit byte count, vaWString a 32-bit count of UTF-16 units.
QString TReader::ReadString() {
  const int64_t at = Offset();
  const TValueType tag = ReadValue();
  switch (tag) {
    case vaString: {
      const int64_t n = CheckedLength(ReadByte("a string length"), 1, "a string");
      QByteArray bytes(n, Qt::Uninitialized);
      ReadBytes(bytes.data(), n, "a string");
      return QString::fromLatin1(bytes);
    }
    case vaLString:
    case vaUTF8String: {
      const bool utf8 = tag == vaUTF8String;
      const int64_t n = CheckedLength(FStream.ReadInt32("a string length"), 1, "a string");
      QByteArray bytes(n, Qt::Uninitialized);
      ReadBytes(bytes.data(), n, "a string");
      return utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    }
    case vaWString: {
      const int64_t n = CheckedLength(FStream.ReadInt32("a string length"), 2, "a wide string");
      QByteArray bytes(n * 2, Qt::Uninitialized);
      ReadBytes(bytes.data(), n * 2, "a wide string");
      QString s(n, Qt::Uninitialized);
      const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
      // Example: bytes 0x41 0x00 give U+0041, 'A'.
      for (qsizetype i = 0; i < qsizetype(n); ++i) s[i] = QChar(char16_t(b[2 * i] | (b[2 * i + 1] << 8)));
      return s;
    }
    default: FormatError(QStringLiteral("a string"), at);
  }
}

QString TReader::ReadStr() {
  const int64_t n = CheckedLength(ReadByte("a short string length"), 1, "a short string");
  QByteArray bytes(n, Qt::Uninitialized);
  ReadBytes(bytes.data(), n, "a short string");
  return QString::fromUtf8(bytes);
}

// Besides vaIdent, the tags for False, True, nil and Null are returned as those words.
QString TReader::ReadIdent() {
  const int64_t at = Offset();
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return QStringLiteral("False");
    case vaTrue: return QStringLiteral("True");
    case vaNil: return QStringLiteral("nil");
    case vaNull: return QStringLiteral("Null");
    default: FormatError(QStringLiteral("an identifier"), at);
  }
}

QByteArray TReader::ReadBinary() {
  CheckValue(vaBinary);
  const int64_t n = CheckedLength(FStream.ReadInt32("a binary size"), 1, "binary data");
  QByteArray bytes(n, Qt::Uninitialized);
  ReadBytes(bytes.data(), n, "binary data");
  return bytes;
}

// Moves past one whole value of any tag without interpreting it. Lists and collections are
// recursed into under the nesting limit. Each length is checked before its seek, so a faulty
// length throws instead of skipping past the end.
void TReader::SkipValue() {
  EnterNesting();
  auto skip = [this](int64_t n, const char* what) {
    CheckedLength(n, 1, what);
    FStream.Seek(n, soCurrent);
  };
  switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: break;
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      break;
    case vaInt8: skip(1, "an 8-bit integer"); break;
    case vaInt16: skip(2, "a 16-bit integer"); break;
    case vaInt32:
    case vaSingle: skip(4, "a 32-bit value"); break;
    case vaExtended: skip(10, "an extended float"); break;
    case vaInt64:
    case vaCurrency:
    case vaDate:
    case vaDouble: skip(8, "a 64-bit value"); break;
    case vaString:
    case vaIdent: skip(ReadByte("a string length"), "a string"); break;
    case vaBinary:
    case vaLString:
    case vaUTF8String: skip(FStream.ReadInt32("a length"), "a string or binary data"); break;
    case vaWString: {
      const int64_t n = FStream.ReadInt32("a string length");
      // A negative count is passed on unchanged so that CheckedLength reports it; a doubled 32-bit
      // count still fits in 64 bits.
      skip(n < 0 ? n : n * 2, "a wide string");
      break;
    }
    case vaSet:
      while (!ReadStr().isEmpty()) {}
      break;
    case vaCollection: SkipCollectionItems(); break;
  }
  LeaveNesting();
}

// Skips the layout WriteCollection writes: items up to an end marker, each an optional integer
// order index followed by a list of path/value pairs.
void TReader::SkipCollectionItems() {
  while (!EndOfList()) {
    if (IsIntegerTag(NextValue())) ReadInt64();
    ReadListBegin();
    while (!EndOfList()) {
      ReadStr();
      SkipValue();
    }
    ReadListEnd();
  }
  ReadListEnd();
}

// With no handler installed every error is fatal; a handler asks for reading to go on by setting
// handled.
bool TReader::Error(const QString& message) {
  bool handled = false;
  if (OnError) OnError(*this, message, handled);
  return handled;
}

// The value that caused the error must not have been consumed yet: either it is skipped whole, or
// EReadError ends the read.
void TReader::SkipOrFail(const QString& message) {
  if (!Error(message)) throw EReadError(message);
  SkipValue();
}

void TReader::ReadSignature() {
  char signature[4];
  if (FStream.Read(signature, 4) != 4 || std::memcmp(signature, FilerSignature, 4) != 0)
    throw EReadError(SInvalidImage);
}

// A record without a prefix starts with its class name's length byte, which is stepped back over;
// it is told apart only by being below 0xF0. Without a prefix, flags are 0 and position is -1.
void TReader::ReadPrefix(uint8_t& flags, int& position) {
  flags = 0;
  position = -1;
  const uint8_t first = ReadByte("a component record");
  if ((first & 0xF0) != 0xF0) {
    FStream.Seek(-1, soCurrent);
    return;
  }
  flags = first & 0x0F;
  if (flags & ffChildPos) position = ReadInteger();
}

// The given component becomes root and owner of created components unless they were set before;
// the signature must precede its record.
void TReader::ReadRootComponent(TComponent* root) {
  if (!FRoot) FRoot = root;
  if (!FOwner) FOwner = root;
  ReadSignature();
  ReadComponent(root);
}

// Reads the record with its children, then the reference fixups, all inside the try; any exception
// rolls everything back and is rethrown. Only then are the changes committed and Loaded called, so
// an error from Loaded is no longer rolled back.
TComponent* TReader::ReadComponent(TComponent* component) {
  if (!FRoot) FRoot = component;
  if (!FOwner) FOwner = FRoot;
  TComponent* result = nullptr;
  try {
    ReadComponentRecord(component, nullptr, &result);
    ResolveFixups();
  } catch (...) {
    RollBack();
    throw;
  }
  // With a null component and no root set before, the component the record created becomes the
  // root.
  if (!FRoot) FRoot = result;
  CommitChanges();
  FinishLoading();
  return result;
}

// Makes the read final: created components are kept (their list is cleared, not freed) and each
// change's Commit action runs, such as freeing collection items that the read replaced.
void TReader::CommitChanges() {
  std::vector<TChange> changes;
  changes.swap(FChanges);
  FCreated.clear();
  for (TChange& change : changes)
    if (change.Commit) change.Commit();
}

// All lists are taken out first, so the reader is left empty and at depth 0. Components that
// existed before lose csLoading, and created ones are deleted. Changes are undone newest first, so
// a property changed twice ends with its value from before the read.
void TReader::RollBack() {
  std::vector<TComponent*> created;
  created.swap(FCreated);
  std::vector<TComponent*> loaded;
  loaded.swap(FLoaded);
  std::vector<TChange> changes;
  changes.swap(FChanges);
  FFixups.clear();
  FDepth = 0;
  FJournal = false;
  for (TComponent* c : loaded)
    if (std::find(created.begin(), created.end(), c) == created.end()) c->SetStateFlag(csLoading, false);
  // Children before their parents, so that no parent frees a child that is still listed.
  for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    try {
      it->Undo();
    } catch (...) {
      // The error that stopped the read is the one to report; a setter that refuses its
      // earlier value leaves that one property as the read left it.
    }
  }
}

// Journals the current value before ReadPropValue sets it, as the Undo action that RollBack runs.
// Nothing is journaled while FJournal is off, as for a component created by this read. Instance
// and property are captured by pointer, so both must outlive the commit or rollback.
void TReader::RememberValue(TPersistent& instance, const TPropInfo& prop) {
  if (!FJournal) return;
  TPersistent* target = &instance;
  const TPropInfo* p = &prop;
  switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64:
    case TPropKind::Enumeration:
    case TPropKind::Set:
    case TPropKind::Boolean:
      FChanges.push_back({[target, p, old = prop.GetOrd(instance)] { p->SetOrd(*target, old); }, {}});
      break;
    case TPropKind::Float:
      FChanges.push_back({[target, p, old = prop.GetFloat(instance)] { p->SetFloat(*target, old); }, {}});
      break;
    case TPropKind::String:
      FChanges.push_back({[target, p, old = prop.GetStr(instance)] { p->SetStr(*target, old); }, {}});
      break;
    case TPropKind::Component:
      FChanges.push_back({[target, p, old = prop.GetComponent(instance)] { p->SetComponent(*target, old); }, {}});
      break;
    case TPropKind::Event: {
      TEventBase* event = prop.GetEvent(instance);
      // Undo rebinds the earlier handler under the name captured with it, or clears the event when
      // none was bound.
      FChanges.push_back({[event, name = event->Name(), old = event->AnyHandler()] {
                            if (old.has_value())
                              event->BindAny(name, old);
                            else
                              event->Clear();
                          },
                          {}});
      break;
    }
    case TPropKind::Collection:  // journaled by ReadCollection, which replaces the items
    case TPropKind::Object: break;
  }
}

// Reads one record into component, or, when that is null, into an inherited component or a new one
// created from the class name with FOwner as owner. *read stays null when an unknown class is
// skipped with OnError's consent. Changes to a created component are not journaled, since RollBack
// deletes it.
void TReader::ReadComponentRecord(TComponent* component, TComponent* parent, TComponent** read) {
  EnterNesting();
  *read = nullptr;
  uint8_t flags = 0;
  int position = -1;
  ReadPrefix(flags, position);
  const QString className = ReadStr();
  const QString name = ReadStr();

  bool created = false;
  // Only a record flagged ffInherited reuses an existing component by name.
  if (!component && (flags & ffInherited)) component = FindInherited(name, parent);
  const bool journal = FJournal;
  if (!component) {
    const TClassInfo* info = GetClass(className);
    if (!info || !info->IsComponentClass()) {
      // An unknown class: its whole record is skipped and reading goes on.
      const QString message = SClassNotFound.arg(className);
      if (!Error(message)) throw EClassNotFound(message);
      SkipComponentRecord(true);
      LeaveNesting();
      return;
    }
    component = info->CreateComponent(FOwner);
    FCreated.push_back(component);
    created = true;
  }
  FJournal = !created;
  // An empty name in the stream keeps the component's name. A rename that SetName refuses may be
  // passed over by OnError, which leaves the old name.
  if (!name.isEmpty() && name != component->Name()) {
    try {
      if (FJournal) FChanges.push_back({[component, old = component->Name()] { component->SetName(old); }, {}});
      component->SetName(name);
    } catch (const EComponentError& e) {
      if (!Error(e.Message())) throw;
    }
  }
  // Only a created component is attached to the parent; an existing one keeps its parent.
  if (created && parent) component->SetParentComponent(parent);
  component->Loading();
  // A component read twice is listed once, so FinishLoading calls its Loaded once.
  if (std::find(FLoaded.begin(), FLoaded.end(), component) == FLoaded.end()) FLoaded.push_back(component);
  {
    TStateFlagGuard reading(component, csReading);
    ReadProperties(*component);
    while (!EndOfList()) ReadChild(component);
    ReadListEnd();
  }
  // The child order from the prefix is applied only after the whole record is read.
  if (position >= 0 && parent) parent->SetChildOrder(component, position);
  FJournal = journal;
  LeaveNesting();
  *read = component;
}

// Looks the name up among the owner's components; the parent is not consulted.
TComponent* TReader::FindInherited(const QString& name, TComponent*) {
  return FOwner ? FOwner->FindComponent(name) : nullptr;
}

void TReader::ReadChild(TComponent* parent) {
  TComponent* child = nullptr;
  ReadComponentRecord(nullptr, parent, &child);
}

// Consumes a record in the layout ReadComponentRecord reads, without building anything. The prefix
// and both names are read unless the caller already read them, then path/value pairs and child
// records, each list closed by an end marker.
void TReader::SkipComponentRecord(bool headerRead) {
  EnterNesting();
  if (!headerRead) {
    uint8_t flags = 0;
    int position = -1;
    ReadPrefix(flags, position);
    ReadStr();
    ReadStr();
  }
  while (!EndOfList()) {
    ReadStr();
    SkipValue();
  }
  ReadListEnd();
  while (!EndOfList()) SkipComponentRecord(false);
  ReadListEnd();
  LeaveNesting();
}

void TReader::ReadProperties(TPersistent& instance) {
  while (!EndOfList()) {
    const QString path = ReadStr();
    ReadPropertyPath(instance, path);
  }
  ReadListEnd();
}

// Walks every part but the last through Object-kind properties, so "Font.Size" looks Size up on
// Font's object; a missing or null step skips the value. When the last part is not a plain
// published property, DefineProperties runs with FPropName set, and a matching DefineProperty
// marks the value handled.
void TReader::ReadPropertyPath(TPersistent& instance, const QString& path) {
  const QStringList parts = path.split(QLatin1Char('.'));
  TPersistent* obj = &instance;
  for (int i = 0; i + 1 < parts.size(); ++i) {
    const TPropInfo* prop = obj->ClassType().FindProperty(parts[i]);
    TPersistent* sub = prop && prop->Kind == TPropKind::Object ? prop->GetObject(*obj) : nullptr;
    if (!sub) {
      SkipOrFail(SUnknownProperty.arg(path));
      return;
    }
    obj = sub;
  }
  const TPropInfo* prop = obj->ClassType().FindProperty(parts.last());
  FPropPath = path;
  if (prop && prop->Kind != TPropKind::Object) {
    ReadPropValue(*obj, *prop);
    return;
  }
  FPropName = parts.last();
  FPropertyHandled = false;
  obj->DefineProperties(*this);
  if (!FPropertyHandled) SkipOrFail(SUnknownProperty.arg(path));
}

// The tag is peeked so that a value of the wrong kind can still be skipped whole with SkipOrFail;
// fail is used once the value has been consumed. Setter exceptions go through fail, so OnError can
// let the read go on, but a broken stream always ends it.
void TReader::ReadPropValue(TPersistent& instance, const TPropInfo& prop) {
  const TValueType t = NextValue();
  auto fail = [this](const QString& message) {
    if (!Error(message)) throw EReadError(message);
  };
  if (prop.ReadOnly()) {
    SkipOrFail(SPropertyReadOnly.arg(prop.Name));
    return;
  }
  RememberValue(instance, prop);
  try {
    switch (prop.Kind) {
      case TPropKind::Integer:
      case TPropKind::Int64:
        if (IsIntegerTag(t)) {
          const int64_t v = ReadInt64();
          // An Integer property holds 32 bits; a wider value is consumed and refused, and the
          // property is left unchanged.
          if (prop.Kind == TPropKind::Integer && (v < INT32_MIN || v > INT32_MAX)) {
            fail(SInvalidPropertyValue);
          } else {
            // A size or count a paint cannot use is refused here, by the property's name.
            prop.CheckRange(double(v), FPropPath);
            prop.SetOrd(instance, v);
          }
        } else if (t == vaIdent && prop.Idents) {
          const QString ident = ReadIdent();
          int v = 0;
          if (prop.Idents->IdentToInt(ident, v)) {
            prop.CheckRange(v, FPropPath);
            prop.SetOrd(instance, v);
          } else
            fail(SUnknownIdentifier.arg(ident));
        } else {
          SkipOrFail(SInvalidPropertyValue);
        }
        break;
      case TPropKind::Enumeration:
        if (t == vaIdent) {
          const QString ident = ReadIdent();
          const int ord = prop.Enum->Ordinal(ident);
          if (ord < 0)
            fail(SUnknownIdentifier.arg(ident));
          else
            prop.SetOrd(instance, ord);
        } else {
          SkipOrFail(SInvalidPropertyValue);
        }
        break;
      case TPropKind::Boolean:
        if (t == vaTrue || t == vaFalse)
          prop.SetOrd(instance, ReadBoolean() ? 1 : 0);
        else
          SkipOrFail(SInvalidPropertyValue);
        break;
      case TPropKind::Set:
        if (t == vaSet) {
          ReadValue();
          uint64_t bits = 0;
          QString unknown;
          // All members are read up to the empty name before any error, which keeps the stream
          // aligned; of several unknown names, the last is reported. Ordinals of 64 and above
          // count as unknown.
          for (QString m = ReadStr(); !m.isEmpty(); m = ReadStr()) {
            const int ord = prop.Enum->Ordinal(m);
            if (ord < 0 || ord >= 64)
              unknown = m;
            else
              bits |= uint64_t(1) << ord;
          }
          if (!unknown.isEmpty())
            fail(SUnknownIdentifier.arg(unknown));
          else
            prop.SetOrd(instance, int64_t(bits));
        } else {
          SkipOrFail(SInvalidPropertyValue);
        }
        break;
      case TPropKind::Float:
        if (IsFloatTag(t)) {
          // Narrowed to double before the range check, as the setter takes a double.
          const double v = double(ReadFloat());
          // A value a paint cannot use is refused here, by the property's name, rather
          // than met by every paint.
          prop.CheckRange(v, FPropPath);
          prop.SetFloat(instance, v);
        } else
          SkipOrFail(SInvalidPropertyValue);
        break;
      case TPropKind::String:
        if (IsStringTag(t))
          prop.SetStr(instance, ReadString());
        else
          SkipOrFail(SInvalidPropertyValue);
        break;
      case TPropKind::Component:
        if (t == vaIdent) {
          // The target may come later in the stream, so the reference waits for ResolveFixups
          // after the whole tree is read.
          FFixups.push_back({&instance, &prop, ReadIdent()});
        } else if (t == vaNil) {
          ReadValue();
          prop.SetComponent(instance, nullptr);
        } else {
          SkipOrFail(SInvalidPropertyValue);
        }
        break;
      case TPropKind::Event:
        if (t == vaIdent) {
          // A name the root does not offer leaves the current handler in place.
          const QString name = ReadIdent();
          // A handler that BindAny rejects is an error that OnError may pass over.
          const std::any* handler = FRoot ? FRoot->FindMethod(name) : nullptr;
          if (handler && !prop.GetEvent(instance)->BindAny(name, *handler)) fail(SInvalidPropertyValue);
        } else if (t == vaNil) {
          ReadValue();
          prop.GetEvent(instance)->Clear();
        } else {
          SkipOrFail(SInvalidPropertyValue);
        }
        break;
      case TPropKind::Collection:
        if (t == vaCollection)
          ReadCollection(*static_cast<TCollection*>(prop.GetObject(instance)));
        else
          SkipOrFail(SInvalidPropertyValue);
        break;
      case TPropKind::Object: SkipOrFail(SInvalidPropertyValue); break;
    }
  } catch (const EStreamError&) {
    throw;  // the stream itself is broken: nothing to skip to
  } catch (const Exception& e) {
    // A setter refused the value, which has been read whole.
    fail(e.Message());
  }
}

// Replaces the items with those from the stream. The old items go back if reading fails. On
// success they are freed at once for a component this read created; when journaling, they are kept
// until commit (freed) or rollback (put back). BeginUpdate and EndUpdate bracket every path.
void TReader::ReadCollection(TCollection& collection) {
  CheckValue(vaCollection);
  EnterNesting();
  collection.BeginUpdate();
  // The old items are set aside: they come back when the collection is not read whole.
  std::vector<TCollectionItem*> old = collection.TakeItems();
  const bool journal = FJournal;
  FJournal = false;  // the items are new
  try {
    while (!EndOfList()) {
      if (IsIntegerTag(NextValue())) ReadInt64();  // an item's order index: accepted, not used
      ReadListBegin();
      ReadProperties(*collection.Add());
    }
    ReadListEnd();
  } catch (...) {
    FJournal = journal;
    collection.PutBackItems(old);
    collection.EndUpdate();
    LeaveNesting();
    throw;
  }
  FJournal = journal;
  if (journal) {
    // ...and, in an object that existed before, until the whole read has succeeded.
    auto kept = std::make_shared<std::vector<TCollectionItem*>>(std::move(old));
    // Whichever action runs empties the shared vector, so the old items are either put back or
    // freed, never both.
    FChanges.push_back({[&collection, kept] { collection.PutBackItems(std::exchange(*kept, {})); },
                        [kept] {
                          for (TCollectionItem* item : std::exchange(*kept, {})) delete item;
                        }});
  } else {
    for (TCollectionItem* item : old) delete item;
  }
  collection.EndUpdate();
  LeaveNesting();
}

void TReader::DefineProperty(const QString& name, const std::function<void(TReader&)>& read,
                             const std::function<void(TWriter&)>& write, bool) {
  // Only the first call that matches FPropName, case-insensitively, and supplies a reader handles
  // the value; later calls in the same pass are ignored.
  if (FPropertyHandled || !read || name.compare(FPropName, Qt::CaseInsensitive) != 0) return;
  FPropertyHandled = true;
  if (FJournal && write) {
    // The value before is kept as its owner writes it, and read back by the owner to undo.
    auto saved = std::make_shared<TMemoryStream>();
    TWriter writer(*saved);
    write(writer);
    FChanges.push_back({[saved, read] {
                          saved->SetPosition(0);
                          TReader reader(*saved);
                          read(reader);
                        },
                        {}});
  }
  // A value its owner cannot take is skipped whole, as a published property's is: older
  // files rely on it. A broken stream (or an error refused by Error) still ends the read.
  const int64_t start = Offset();
  // On failure the stream goes back to where the value began, so SkipOrFail skips it whole however
  // far the callback got.
  const auto skip = [&](const QString& message) {
    FStream.SetPosition(start);
    SkipOrFail(message);
  };
  try {
    read(*this);
  } catch (const EValueTypeError& e) {
    skip(e.Message());
  } catch (const EStreamError&) {
    throw;
  } catch (const Exception& e) {
    skip(e.Message());
  }
}

void TReader::DefineBinaryProperty(const QString& name, const std::function<void(TStream&)>& read,
                                   const std::function<void(TStream&)>& write, bool) {
  if (FPropertyHandled || !read || name.compare(FPropName, Qt::CaseInsensitive) != 0) return;
  FPropertyHandled = true;
  if (NextValue() != vaBinary) {
    SkipOrFail(SInvalidPropertyValue);
    return;
  }
  // As in DefineProperty, the earlier value is saved through the owner's writer and fed back to
  // its reader to undo.
  if (FJournal && write) {
    auto saved = std::make_shared<TMemoryStream>();
    write(*saved);
    FChanges.push_back({[saved, read] {
                          saved->SetPosition(0);
                          read(*saved);
                        },
                        {}});
  }
  ReadValue();
  const int64_t n = CheckedLength(FStream.ReadInt32("a binary size"), 1, "binary data");
  // The owner reads from a stream of the block alone, so a faulty block cannot carry it
  // past the block's end. A block already in memory is read in place, not copied.
  QByteArray copy;
  const char* bytes = nullptr;
  // The view points into the stream's memory at the current position, and CheckedLength has
  // ensured the n bytes are there; a zero-length block takes the copy path with an empty buffer.
  if (const char* memory = FStream.InMemory(); memory && n > 0) {
    bytes = memory + FStream.Position();
    FStream.Seek(n, soCurrent);
  } else {
    copy.resize(n);
    ReadBytes(copy.data(), n, "binary data");
    bytes = copy.constData();
  }
  TMemoryViewStream block(bytes, n);
  try {
    read(block);
  } catch (const Exception& e) {
    // The stream has already moved past the block, so reading can go on if BlockError handles the
    // failure.
    if (!BlockError(e.Message())) throw;
  }
}

// A bare name is matched against the root's own name, then among the root's components, then the
// owner's. For "Owner.Name", the owner part may be the root, a component of the root or the root's
// owner, and Name is looked up there. Example: "Frame1.Button1" finds Frame1 under the root, then
// Button1 under Frame1.
void TReader::ResolveFixups() {
  std::vector<TFixup> fixups;
  fixups.swap(FFixups);
  for (const TFixup& f : fixups) {
    TComponent* target = nullptr;
    const qsizetype dot = f.Name.indexOf(QLatin1Char('.'));
    if (dot < 0) {
      if (FRoot && FRoot->Name().compare(f.Name, Qt::CaseInsensitive) == 0) target = FRoot;
      if (!target && FRoot) target = FRoot->FindComponent(f.Name);
      if (!target && FOwner && FOwner != FRoot) target = FOwner->FindComponent(f.Name);
    } else if (FRoot) {
      const QString ownerName = f.Name.left(dot);
      TComponent* owner = FRoot->Name().compare(ownerName, Qt::CaseInsensitive) == 0 ? FRoot
                                                                                     : FRoot->FindComponent(ownerName);
      if (!owner && FRoot->Owner() && FRoot->Owner()->Name().compare(ownerName, Qt::CaseInsensitive) == 0)
        owner = FRoot->Owner();
      if (owner) target = owner->FindComponent(f.Name.mid(dot + 1));
    }
    if (!target) continue;  // a reference to a name that does not exist stays unresolved
    try {
      f.Prop->SetComponent(*f.Instance, target);
    } catch (const Exception& e) {
      // If OnError does not handle a setter's refusal, it becomes an EReadError, which
      // ReadComponent's rollback then undoes.
      if (!Error(e.Message())) throw EReadError(e.Message());
    }
  }
}

// Calls Loaded in reading order, after the changes are committed. A failing component's csLoading
// is cleared here, and the first failure is rethrown only after every component has had its Loaded
// call.
void TReader::FinishLoading() {
  std::vector<TComponent*> loaded;
  loaded.swap(FLoaded);
  // Every component leaves the loading state, even after another one's Loaded failed.
  std::exception_ptr failure;
  for (TComponent* c : loaded) {
    try {
      c->Loaded();
    } catch (...) {
      c->SetStateFlag(csLoading, false);
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// ---- whole components ----------------------------------------------------------------------

void WriteAllOrNothing(TStream& stream, const std::function<void()>& write) {
  // Saves the bytes from the position to the end. On failure it cuts the size back, writes those
  // bytes again and restores the position. Example: size 100 at position 40 saves 60 bytes; a
  // write failing at offset 130 is cut back to 100 and bytes 40 to 99 are restored. The stream
  // must support reading, seeking and SetSize.
  const int64_t position = stream.Position();
  const int64_t size = stream.Size();
  // The bytes that a write from the position may overwrite.
  QByteArray after;
  if (position < size) {
    after.resize(qsizetype(size - position));
    stream.ReadBuffer(after.data(), after.size(), "the bytes after the position");
    // Reading the tail moved the position to the end, so the write must be put back at its start.
    stream.SetPosition(position);
  }
  try {
    write();
  } catch (...) {
    try {
      if (stream.Size() != size) stream.SetSize(size);
      stream.SetPosition(position);
      if (!after.isEmpty()) {
        stream.WriteBuffer(after.constData(), after.size());
        stream.SetPosition(position);
      }
    } catch (...) {
      // The write's error is the one to report.
    }
    throw;
  }
}

// Writes the component as root, signature included, and leaves the stream unchanged if any part of
// the write fails.
void WriteComponentToStream(TComponent* component, TStream& stream) {
  WriteAllOrNothing(stream, [&] {
    TWriter writer(stream);
    writer.SetRoot(component);
    writer.WriteRootComponent(component);
  });
}

// A failed read is undone on the components by the reader's rollback, not on the stream.
void ReadComponentFromStream(TComponent* component, TStream& stream) {
  TReader reader(stream);
  reader.ReadRootComponent(component);
}

}  // namespace plo
