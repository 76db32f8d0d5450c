#pragma once
// Component streaming: the binary component stream ("TPF0", tagged values), its writer
// and reader driven by the published-property tables, defined properties, and the
// converters between the binary and the text form.
#include "platform/Component.h"
#include "platform/Streams.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

namespace plo {

// A value of another type than its property reads (or one it cannot convert): skipped as
// a recoverable error, never taken for a broken stream. Defined properties raise it too.
class EValueTypeError : public EReadError {
  using EReadError::EReadError;
};

// Value tags of the binary form. Their numbers are part of the stored format.
enum TValueType : uint8_t {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet,
  vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String, vaDouble
};

// Filer flags of a component record's optional prefix byte (high nibble 0xF0).
enum TFilerFlag : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

// 80-bit extended floats (x87 layout), converted portably.
void ExtendedFromLongDouble(long double value, uint8_t out[10]);
long double ExtendedToLongDouble(const uint8_t in[10]);

// A class name of more bytes would start its record with a length byte of 0xF0 or more,
// which a reader takes for the filer-flag prefix.
constexpr int MaxClassNameBytes = 0xEF;

// Reads and writes the 4-byte signature "TPF0".
extern const char FilerSignature[4];

class TReader;
class TWriter;

// What the reader and the writer share: the stream, the roots, and the defined
// properties of an object.
class TFiler {
public:
  explicit TFiler(TStream& stream) : FStream(stream) {}
  virtual ~TFiler() = default;
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;

  TStream& Stream() { return FStream; }
  // The component that references are resolved against and written relative to.
  TComponent* Root() const { return FRoot; }
  void SetRoot(TComponent* root) { FRoot = root; }

  // A defined property written as a value: `write` emits exactly one value.
  virtual void DefineProperty(const QString& name, const std::function<void(TReader&)>& read,
                              const std::function<void(TWriter&)>& write, bool hasData) = 0;
  // A defined property written as a vaBinary block; the callbacks see only the block.
  virtual void DefineBinaryProperty(const QString& name, const std::function<void(TStream&)>& read,
                                    const std::function<void(TStream&)>& write, bool hasData) = 0;

protected:
  TStream& FStream;
  TComponent* FRoot = nullptr;
};

// ---- writer ------------------------------------------------------------------------------

class TWriter : public TFiler {
public:
  explicit TWriter(TStream& stream) : TFiler(stream) {}

  void WriteSignature();
  // A component record's filer-flag prefix (nothing when `flags` is 0), with the child
  // position when ffChildPos is set.
  void WritePrefix(uint8_t flags, int position);
  // Signature and the root's record; references are written relative to `root`.
  void WriteRootComponent(TComponent* root);
  // One component record: class, name, properties, children.
  void WriteComponent(TComponent* component);
  // The property list of any persistent object, without its closing vaNull: published
  // properties in table order, then its defined properties.
  void WriteProperties(TPersistent& instance);

  // Values, each with its tag.
  void WriteValue(TValueType type) { WriteByte(uint8_t(type)); }
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteInteger(int64_t value);            // smallest of int8/16/32, int64 beyond 32 bits
  void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
  void WriteFloat(long double value);          // vaExtended
  void WriteSingle(float value);
  void WriteDouble(double value);
  void WriteCurrency(int64_t scaledBy10000);
  void WriteDate(double value);
  void WriteString(const QString& value);      // the tag chosen by the text's content
  void WriteIdent(const QString& ident);
  void WriteSet(const QStringList& members);
  void WriteBinary(const QByteArray& bytes);
  void WriteCollection(TCollection& collection);
  void WriteNil() { WriteValue(vaNil); }
  // A short string: one length byte and up to MaxNameBytes UTF-8 bytes; longer text
  // raises EWriteError (a cut name would read back as another name).
  void WriteStr(const QString& text);

  void DefineProperty(const QString& name, const std::function<void(TReader&)>& read,
                      const std::function<void(TWriter&)>& write, bool hasData) override;
  void DefineBinaryProperty(const QString& name, const std::function<void(TStream&)>& read,
                            const std::function<void(TStream&)>& write, bool hasData) override;

private:
  void WriteByte(uint8_t b) { FStream.WriteBuffer(&b, 1); }
  void WritePropertiesWithPrefix(TPersistent& instance, const QString& prefix);
  void WriteProperty(TPersistent& instance, const TPropInfo& prop, const QString& path);
  QString ReferenceName(TComponent* component) const;

  QString FPropPath;  // dotted prefix of the sub-object being written
};

// ---- reader ------------------------------------------------------------------------------

class TReader : public TFiler {
public:
  explicit TReader(TStream& stream) : TFiler(stream) {}

  // The owner of components created while reading (defaults to the root).
  TComponent* Owner() const { return FOwner; }
  void SetOwner(TComponent* owner) { FOwner = owner; }

  void ReadSignature();
  // A component record's optional filer-flag prefix: the flags (0 without one) and the
  // child position (-1 unless ffChildPos is set).
  void ReadPrefix(uint8_t& flags, int& position);
  // Signature, then the root's record into `root`; references resolved, Loaded called.
  void ReadRootComponent(TComponent* root);
  // One component record into `component` (or into a new one of the stored class when
  // null), with its children, then references resolved and Loaded called.
  // All or nothing: when reading fails, the components it created are freed, what it
  // changed in objects that existed before (names, published properties, collections,
  // defined properties that can be written) is set back, and no component is left in
  // the loading state; then the error is raised.
  TComponent* ReadComponent(TComponent* component);
  // A property list up to and including its closing vaNull.
  void ReadProperties(TPersistent& instance);

  // Values.
  TValueType NextValue();
  TValueType ReadValue();
  void CheckValue(TValueType type);
  // True at a vaNull; any other byte (a value tag, or a child record's flag prefix) is not.
  bool EndOfList();
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }
  int ReadInteger();
  int64_t ReadInt64();
  bool ReadBoolean();
  long double ReadFloat();
  QString ReadString();
  QString ReadIdent();
  QByteArray ReadBinary();
  QString ReadStr();  // a short string
  // Skips one value of any kind, however nested.
  void SkipValue();

  // Offset of the next byte to read, for error messages.
  int64_t Offset() { return FStream.Position(); }

  // A recoverable error (unknown class, property or identifier, an unconvertible value):
  // true skips the offending item and reading goes on, false raises it. The base asks
  // OnError, and raises when there is none.
  virtual bool Error(const QString& message);
  // A defined property's binary block that its owner could not read (damaged data): true
  // skips the block and reading goes on, false raises the error. The base asks Error.
  virtual bool BlockError(const QString& message) { return Error(message); }
  std::function<void(TReader& reader, const QString& message, bool& handled)> OnError;

  void DefineProperty(const QString& name, const std::function<void(TReader&)>& read,
                      const std::function<void(TWriter&)>& write, bool hasData) override;
  void DefineBinaryProperty(const QString& name, const std::function<void(TStream&)>& read,
                            const std::function<void(TStream&)>& write, bool hasData) override;

protected:
  // The existing component that a child record marked inherited reads into: the owner's
  // component of that name, or null (the record then makes a new component). `parent` is
  // the component whose record holds the child.
  virtual TComponent* FindInherited(const QString& name, TComponent* parent);

private:
  struct TFixup {
    TPersistent* Instance;
    const TPropInfo* Prop;
    QString Name;
  };
  // A change to an object that existed before the read: Undo sets it back when the read
  // fails, Commit (when given) drops what Undo would have needed once it succeeded.
  struct TChange {
    std::function<void()> Undo;
    std::function<void()> Commit;
  };

  [[noreturn]] void FormatError(const QString& expected, int64_t offset);
  void ReadBytes(void* buffer, int64_t count, const char* what);
  uint8_t ReadByte(const char* what);
  int64_t CheckedLength(int64_t length, int64_t unit, const char* what);
  void ReadComponentRecord(TComponent* component, TComponent* parent, TComponent** created);
  void SkipComponentRecord(bool headerRead);
  void ReadChild(TComponent* parent);
  void ReadPropertyPath(TPersistent& instance, const QString& path);
  void ReadPropValue(TPersistent& instance, const TPropInfo& prop);
  void ReadCollection(TCollection& collection);
  void SkipCollectionItems();
  void SkipOrFail(const QString& message);
  void ResolveFixups();
  void FinishLoading();
  // Journals the current value of `prop` before the reader sets it.
  void RememberValue(TPersistent& instance, const TPropInfo& prop);
  void CommitChanges();
  void RollBack();
  void EnterNesting();
  void LeaveNesting() { --FDepth; }

  TComponent* FOwner = nullptr;
  QString FPropPath;       // the dotted path of the property being read, for messages
  QString FPropName;       // its last part, for defined properties
  bool FPropertyHandled = false;
  int FDepth = 0;
  std::vector<TFixup> FFixups;
  std::vector<TComponent*> FLoaded;
  std::vector<TComponent*> FCreated;  // in creation order: a parent before its children
  std::vector<TChange> FChanges;
  // Whether the object being read existed before the read: only its changes are journaled
  // (what the read created is freed as a whole).
  bool FJournal = false;
};

// ---- converters ----------------------------------------------------------------------------

// The component stream (from "TPF0") as indented text, and back. The text is ASCII:
// other characters are written as #code.
void ObjectBinaryToText(TStream& input, TStream& output);
// Compiles the text from the input's position to its end: one object, then only blanks
// (anything else raises EParserError).
void ObjectTextToBinary(TStream& input, TStream& output);

// Runs `write`, which writes to `stream`; when it raises, the stream is given back its
// position, size and bytes as they were before the call (a write refused half-way leaves
// nothing behind), and the error goes on. Costs a copy of the bytes after the position
// only, none when `write` appends.
void WriteAllOrNothing(TStream& stream, const std::function<void()>& write);

// Writes `component` as a complete component stream (signature and record); all or
// nothing (WriteAllOrNothing).
void WriteComponentToStream(TComponent* component, TStream& stream);
// Reads a complete component stream into `component`.
void ReadComponentFromStream(TComponent* component, TStream& stream);

}  // namespace plo
