// The text form of component streams and its conversion to and from the binary form.
//
//   object Chart1: TChart
//     Legend.Font.Color = clRed
//     Title.Text.Strings = (
//       'Sales'#13'2026')
//     Data = {
//       0403000000...}
//     Items = <
//       item
//         Width = 2
//       end>
//     object Series1: TBarSeries
//     end
//   end
//
// Floats carry a suffix for the tags other than vaExtended: s (single), f (double),
// c (currency), d (date); infinities and NaNs are written +INF, -INF, +NAN and -NAN
// (with the suffix), the sign keeping them apart from identifiers. Every float is
// written so that it reads back bit for bit; one that would not (a NaN with a payload,
// an extended float in a non-canonical encoding) is refused. The text is ASCII: other
// characters are written as #code.
#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace plo {

using namespace PlatformConsts;

namespace {

constexpr int MaxTextNesting = 200;
constexpr int LineWrap = 64;

QString NonFiniteText(bool nan, bool negative) {
  return QLatin1String(negative ? "-" : "+") + QLatin1String(nan ? "NAN" : "INF");
}

// Shortest text that reads back as the same float or double; always recognisable as a
// float (never as an integer or an identifier).
template <class T>
QString FloatText(T v) {
  if (!std::isfinite(v)) return NonFiniteText(std::isnan(v), std::signbit(v));
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  QString s = QString::fromLatin1(buf, int(res.ptr - buf));
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('E')))
    s += QStringLiteral(".0");
  return s.toUpper();
}

// An extended value: as its double when it is one, else with every significant digit.
QString ExtendedText(long double v) {
  if (std::isnan(v)) return NonFiniteText(true, std::signbit(v));
  const double d = double(v);
  if ((long double)d == v) return FloatText(d);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 21);
  return QString::fromLatin1(buf, int(res.ptr - buf)).toUpper();
}

// Reads the float text of FloatText or ExtendedText (or a user's decimal number) as a T;
// false for a number that T cannot hold (an overflow or an underflow), which would
// otherwise silently become an infinity or zero.
template <class T>
bool ParseFloat(QByteArray text, T& value) {
  const bool negative = text.startsWith('-');
  if (text.startsWith('+') || negative) text.remove(0, 1);
  T result{};
  if (text == "INF" || text == "NAN") {
    result = text == "INF" ? std::numeric_limits<T>::infinity() : std::numeric_limits<T>::quiet_NaN();
  } else if constexpr (std::is_same_v<T, long double>) {
    // The library's long double conversion flags denormal results as out of range, which
    // the C one (in the "C" locale, whatever the program's) tells from a real underflow.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (text.isEmpty() || !std::isdigit(uchar(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    result = strtold_l(text.constData(), &end, cLocale);
    if (end != text.constData() + text.size() || std::isinf(result) || (errno == ERANGE && result == 0)) return false;
  } else {
    const auto res = std::from_chars(text.constData(), text.constData() + text.size(), result);
    if (res.ec != std::errc() || res.ptr != text.constData() + text.size()) return false;
  }
  value = negative ? -result : result;
  return true;
}

// An extended float's text: one written as its double's shortest text reads back as
// that double, any other with all its digits.
bool ParseExtended(const QByteArray& text, long double& value) {
  double d = 0;
  if (ParseFloat(text, d) && ExtendedText(d) == QString::fromLatin1(text)) {
    value = d;
    return true;
  }
  return ParseFloat(text, value);
}

QString CurrencyText(int64_t scaled) {
  const bool negative = scaled < 0;
  const uint64_t a = negative ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
  QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
  while (frac.endsWith(QLatin1Char('0')) && frac.size() > 1) frac.chop(1);
  return (negative ? QStringLiteral("-") : QString()) + QString::number(a / 10000) + QLatin1Char('.') + frac;
}

class TBinaryToText {
public:
  TBinaryToText(TStream& input) : FReader(input) {}

  QByteArray Convert() {
    FReader.ReadSignature();
    ConvertObject(0);
    return FOut;
  }

private:
  void Line(int indent, const QString& text) {
    FOut.append(QByteArray(indent * 2, ' '));
    FOut.append(text.toLatin1());
    FOut.append("\r\n");
  }
  void Put(const QString& text) { FOut.append(text.toLatin1()); }
  void NewLine(int indent) {
    FOut.append("\r\n");
    FOut.append(QByteArray(indent * 2, ' '));
  }

  void Enter() {
    if (++FDepth > MaxTextNesting)
      throw EReadError(SInvalidImageAt.arg(QStringLiteral("at most %1 nested levels").arg(MaxTextNesting)).arg(FReader.Offset()));
  }

  void ConvertObject(int indent) {
    Enter();
    QString keyword = QStringLiteral("object");
    uint8_t flags = 0;
    int childPosition = -1;
    FReader.ReadPrefix(flags, childPosition);
    if (flags & ffInherited) keyword = QStringLiteral("inherited");
    if (flags & ffInline) keyword = QStringLiteral("inline");
    const QString position = (flags & ffChildPos) ? QStringLiteral(" [%1]").arg(childPosition) : QString();
    const QString className = FReader.ReadStr();
    const QString name = FReader.ReadStr();
    Line(indent, keyword + QLatin1Char(' ') + Ident(name) + QStringLiteral(": ") + Ident(className) + position);
    ConvertProperties(indent + 1);
    while (!FReader.EndOfList()) ConvertObject(indent + 1);
    FReader.ReadListEnd();
    Line(indent, QStringLiteral("end"));
    --FDepth;
  }

  void ConvertProperties(int indent) {
    while (!FReader.EndOfList()) {
      FOut.append(QByteArray(indent * 2, ' '));
      Put(PropertyPath(FReader.ReadStr()) + QStringLiteral(" = "));
      ConvertValue(indent);
      FOut.append("\r\n");
    }
    FReader.ReadListEnd();
  }

  // Names, classes, property paths and identifiers are written bare, so they must be what
  // the text reader takes for one: identifiers joined by dots.
  // Anything else could not be read back; it is refused rather than altered.
  QString Ident(const QString& s) {
    bool ok = true;
    if (!s.isEmpty())
      for (const QString& part : s.split(QLatin1Char('.'))) ok = ok && IsValidIdent(part);
    if (!ok)
      throw EReadError(SInvalidImageAt.arg(QStringLiteral("a name of letters, digits, '_' and '.'")).arg(FReader.Offset()));
    return s;
  }
  // A property path that the text reader would take for the start or end of a record
  // cannot be written.
  QString PropertyPath(const QString& s) {
    for (const char* keyword : {"object", "inherited", "inline", "end"})
      if (s.isEmpty() || s.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
        throw EReadError(SInvalidImageAt.arg(QStringLiteral("a property name other than object, inherited, inline and end"))
                             .arg(FReader.Offset()));
    return Ident(s);
  }
  // An identifier value spelled like nil, True, False or Null would read back as that value.
  QString IdentValue(const QString& s) {
    if (s.isEmpty() || IsReservedName(s))
      throw EReadError(SInvalidImageAt.arg(QStringLiteral("an identifier other than nil, True, False and Null"))
                           .arg(FReader.Offset()));
    return Ident(s);
  }

  void ConvertValue(int indent) {
    Enter();
    TStream& in = FReader.Stream();
    const TValueType t = FReader.NextValue();
    switch (t) {
      case vaList:
        FReader.ReadValue();
        Put(QStringLiteral("("));
        while (!FReader.EndOfList()) {
          NewLine(indent + 1);
          ConvertValue(indent + 1);
        }
        FReader.ReadListEnd();
        Put(QStringLiteral(")"));
        break;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64: Put(QString::number(FReader.ReadInt64())); break;
      case vaExtended: PutExtended(); break;
      case vaSingle: PutFloat<float>("S"); break;
      case vaDouble: PutFloat<double>("F"); break;
      case vaDate: PutFloat<double>("D"); break;
      case vaCurrency:
        FReader.ReadValue();
        Put(CurrencyText(in.ReadInt64()) + QLatin1Char('C'));
        break;
      case vaString:
      case vaLString:
      case vaWString:
      case vaUTF8String: PutString(FReader.ReadString(), indent); break;
      case vaIdent: Put(IdentValue(FReader.ReadIdent())); break;
      case vaFalse:
      case vaTrue:
      case vaNil:
      case vaNull: Put(FReader.ReadIdent()); break;
      case vaBinary: PutBinary(FReader.ReadBinary(), indent); break;
      case vaSet: {
        FReader.ReadValue();
        QStringList members;
        for (QString m = FReader.ReadStr(); !m.isEmpty(); m = FReader.ReadStr()) members.append(Ident(m));
        Put(QLatin1Char('[') + members.join(QStringLiteral(", ")) + QLatin1Char(']'));
        break;
      }
      case vaCollection: ConvertCollection(indent); break;
    }
    --FDepth;
  }

  // A float that would not read back bit for bit is refused rather than altered.
  [[noreturn]] void RefuseFloat(int64_t at) {
    throw EReadError(SInvalidImageAt.arg(QStringLiteral("a float that the text form can hold")).arg(at));
  }

  // A single, double or date value with its suffix.
  template <class T>
  void PutFloat(const char* suffix) {
    const int64_t at = FReader.Offset();
    FReader.ReadValue();
    T value;
    if constexpr (std::is_same_v<T, float>)
      value = FReader.Stream().ReadFloat();
    else
      value = FReader.Stream().ReadDouble();
    const QString text = FloatText(value);
    T back;
    if (!ParseFloat(text.toLatin1(), back) || std::memcmp(&back, &value, sizeof value) != 0) RefuseFloat(at);
    Put(text + QLatin1String(suffix));
  }

  // Compared as the 10 stored bytes: their value may have other encodings.
  void PutExtended() {
    const int64_t at = FReader.Offset();
    FReader.ReadValue();
    uint8_t bytes[10];
    FReader.Stream().ReadBuffer(bytes, 10, "an extended float");
    const QString text = ExtendedText(ExtendedToLongDouble(bytes));
    long double back = 0;
    uint8_t again[10];
    if (!ParseExtended(text.toLatin1(), back)) RefuseFloat(at);
    ExtendedFromLongDouble(back, again);
    if (std::memcmp(bytes, again, 10) != 0) RefuseFloat(at);
    Put(text);
  }

  void ConvertCollection(int indent) {
    FReader.ReadValue();
    Put(QStringLiteral("<"));
    while (!FReader.EndOfList()) {
      NewLine(indent + 1);
      const TValueType t = FReader.NextValue();
      if (t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64)
        Put(QStringLiteral("item [%1]").arg(FReader.ReadInt64()));
      else
        Put(QStringLiteral("item"));
      FReader.ReadListBegin();
      FOut.append("\r\n");
      ConvertProperties(indent + 2);
      FOut.append(QByteArray((indent + 1) * 2, ' '));
      Put(QStringLiteral("end"));
    }
    FReader.ReadListEnd();
    Put(QStringLiteral(">"));
  }

  // 'quoted runs' of printable ASCII and #codes for the rest, wrapped with " +".
  void PutString(const QString& s, int indent) {
    if (s.isEmpty()) {
      Put(QStringLiteral("''"));
      return;
    }
    QString line;
    bool quoted = false;
    auto flush = [&](bool more) {
      if (quoted) line += QLatin1Char('\'');
      quoted = false;
      Put(line);
      line.clear();
      if (more) {
        Put(QStringLiteral(" +"));
        NewLine(indent + 1);
      }
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
      if (line.size() >= LineWrap) flush(true);
      const char16_t c = s[i].unicode();
      if (c >= 32 && c < 127) {
        if (!quoted) line += QLatin1Char('\'');
        quoted = true;
        line += QChar(c);
        if (c == u'\'') line += QLatin1Char('\'');
      } else {
        if (quoted) line += QLatin1Char('\'');
        quoted = false;
        line += QLatin1Char('#') + QString::number(c);
      }
    }
    flush(false);
  }

  // Two upper-case hex digits per byte, LineWrap digits a line, written straight into the
  // output (a chart's point data runs to megabytes).
  void PutBinary(const QByteArray& bytes, int indent) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    constexpr qsizetype BytesPerLine = LineWrap / 2;
    const qsizetype lines = (bytes.size() + BytesPerLine - 1) / BytesPerLine;
    const qsizetype lineStart = 2 + 2 * qsizetype(indent + 1);  // CR LF and the indent
    Put(QStringLiteral("{"));
    const qsizetype at = FOut.size();
    FOut.resize(at + lines * lineStart + 2 * bytes.size());
    char* out = FOut.data() + at;
    const auto* in = reinterpret_cast<const uchar*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      if (i % BytesPerLine == 0) {
        *out++ = '\r';
        *out++ = '\n';
        out = std::fill_n(out, lineStart - 2, ' ');
      }
      *out++ = Digits[in[i] >> 4];
      *out++ = Digits[in[i] & 15];
    }
    Put(QStringLiteral("}"));
  }

  TReader FReader;
  QByteArray FOut;
  int FDepth = 0;
};

// ---- text to binary ---------------------------------------------------------------------

enum class TToken { Eof, Symbol, String, Integer, Float, Ident, Binary };

class TTextParser {
public:
  explicit TTextParser(QByteArray text) : FText(std::move(text)) {
    if (FText.startsWith("\xEF\xBB\xBF")) FPos = 3;
    Next();
  }

  void Convert(TWriter& writer) {
    FWriter = &writer;
    writer.WriteSignature();
    ConvertObject();
    // Blanks may follow the last "end"; anything else would be silently dropped.
    if (FToken != TToken::Eof) Fail(QStringLiteral("End of text expected"));
  }

private:
  // The line is the current token's, unless the token in question was an earlier one.
  [[noreturn]] void Fail(const QString& message) const { Fail(message, FLine); }
  [[noreturn]] void Fail(const QString& message, int line) const {
    throw EParserError(SParseError.arg(message).arg(line));
  }

  bool IsSymbol(char c) const { return FToken == TToken::Symbol && FSymbol == c; }
  bool IsIdent(const char* word) const {
    return FToken == TToken::Ident && FTokenText.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  void Expect(char c) {
    if (!IsSymbol(c)) Fail(QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
    Next();
  }
  QString ExpectIdent() {
    if (FToken != TToken::Ident) Fail(QStringLiteral("Identifier expected"));
    QString s = FTokenText;
    Next();
    return s;
  }
  void Enter() {
    if (++FDepth > MaxTextNesting) Fail(QStringLiteral("Nesting deeper than %1 levels").arg(MaxTextNesting));
  }

  char Peek(qsizetype ahead = 0) const { return FPos + ahead < FText.size() ? FText[FPos + ahead] : '\0'; }

  void SkipBlanks() {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
        ++FPos;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++FPos;
      } else {
        break;
      }
    }
  }

  void Next() {
    SkipBlanks();
    FTokenText.clear();
    if (FPos >= FText.size()) {
      FToken = TToken::Eof;
      return;
    }
    const char c = FText[FPos];
    if (IsIdentStart(c)) {
      ReadIdentToken();
    } else if ((c == '-' || c == '+') && IsIdentStart(Peek(1))) {
      ReadNonFiniteToken();
    } else if (c == '\'' || c == '#') {
      ReadStringToken();
    } else if (std::isdigit(uchar(c)) || ((c == '-' || c == '+') && std::isdigit(uchar(Peek(1)))) || c == '$' ||
               (c == '-' && Peek(1) == '$')) {
      ReadNumberToken();
    } else if (c == '{') {
      ReadBinaryToken();
    } else {
      FToken = TToken::Symbol;
      FSymbol = c;
      ++FPos;
    }
  }

  static bool IsIdentStart(char c) { return std::isalpha(uchar(c)) || c == '_'; }

  // Identifiers joined by dots ("Legend.Font.Color"), at most MaxNameBytes long: exactly
  // what the binary form can hold and the text writer writes.
  void ReadIdentToken() {
    const qsizetype start = FPos;
    for (;;) {
      while (FPos < FText.size() && (std::isalnum(uchar(FText[FPos])) || FText[FPos] == '_')) ++FPos;
      if (Peek() != '.') break;
      if (!IsIdentStart(Peek(1)))
        Fail(QStringLiteral("Invalid identifier '%1'").arg(QString::fromLatin1(FText.mid(start, FPos + 1 - start))));
      ++FPos;
    }
    FTokenText = QString::fromLatin1(FText.mid(start, FPos - start));
    if (FTokenText.size() > MaxNameBytes)
      Fail(SNameTooLong.arg(FTokenText).arg(FTokenText.size()).arg(MaxNameBytes));
    FToken = TToken::Ident;
  }

  // +INF, -INF, +NAN or -NAN, then an optional suffix.
  void ReadNonFiniteToken() {
    const qsizetype start = FPos++;
    while (FPos < FText.size() && std::isalnum(uchar(FText[FPos]))) ++FPos;
    QByteArray word = FText.mid(start, FPos - start).toUpper();
    FFloatSuffix = 0;
    if (word.size() == 5 && (word.endsWith('S') || word.endsWith('F') || word.endsWith('D'))) {
      FFloatSuffix = word.back();
      word.chop(1);
    }
    if (word.mid(1) != "INF" && word.mid(1) != "NAN")
      Fail(QStringLiteral("Invalid number '%1'").arg(QString::fromLatin1(FText.mid(start, FPos - start))));
    FTokenText = QString::fromLatin1(word);
    FToken = TToken::Float;
  }

  void ReadStringToken() {
    QString value;
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
      if (FText[FPos] == '\'') {
        ++FPos;
        QByteArray run;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\n') Fail(QStringLiteral("Unterminated string"));
          if (FText[FPos] == '\'') {
            if (Peek(1) == '\'') {
              run.append('\'');
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          run.append(FText[FPos++]);
        }
        value += QString::fromUtf8(run);
      } else {
        ++FPos;
        uint32_t code = 0;
        int digits = 0;
        while (FPos < FText.size() && std::isdigit(uchar(FText[FPos]))) {
          code = code * 10 + uint32_t(FText[FPos++] - '0');
          if (++digits > 5 || code > 0xFFFF) Fail(QStringLiteral("Invalid character code"));
        }
        if (digits == 0) Fail(QStringLiteral("Invalid character code"));
        value += QChar(char16_t(code));
      }
    }
    FToken = TToken::String;
    FTokenText = value;
  }

  void ReadNumberToken() {
    const qsizetype start = FPos;
    if (FText[FPos] == '-' || FText[FPos] == '+') ++FPos;
    if (Peek() == '$') {
      ++FPos;
      while (FPos < FText.size() && std::isxdigit(uchar(FText[FPos]))) ++FPos;
      FToken = TToken::Integer;
      FTokenText = QString::fromLatin1(FText.mid(start, FPos - start));
      return;
    }
    bool isFloat = false;
    while (FPos < FText.size() && std::isdigit(uchar(FText[FPos]))) ++FPos;
    if (Peek() == '.' && std::isdigit(uchar(Peek(1)))) {
      isFloat = true;
      ++FPos;
      while (FPos < FText.size() && std::isdigit(uchar(FText[FPos]))) ++FPos;
    }
    if ((Peek() == 'E' || Peek() == 'e') &&
        (std::isdigit(uchar(Peek(1))) || ((Peek(1) == '-' || Peek(1) == '+') && std::isdigit(uchar(Peek(2)))))) {
      isFloat = true;
      FPos += 2;
      while (FPos < FText.size() && std::isdigit(uchar(FText[FPos]))) ++FPos;
    }
    FTokenText = QString::fromLatin1(FText.mid(start, FPos - start));
    FFloatSuffix = 0;
    const char suffix = char(std::toupper(uchar(Peek())));
    if (suffix == 'S' || suffix == 'F' || suffix == 'C' || suffix == 'D') {
      FFloatSuffix = suffix;
      isFloat = true;
      ++FPos;
    }
    FToken = isFloat ? TToken::Float : TToken::Integer;
  }

  void ReadBinaryToken() {
    ++FPos;  // '{'
    const qsizetype close = FText.indexOf('}', FPos);
    if (close < 0) Fail(QStringLiteral("'}' expected"));
    // Decoded as it is scanned, into room for every digit pair up to the brace.
    FBinary.resize((close - FPos) / 2);
    char* out = FBinary.data();
    int high = -1;  // the first digit of a pair, until its second arrives
    for (; FPos < close; ++FPos) {
      const char c = FText[FPos];
      const int digit = HexDigit(c);
      if (digit >= 0) {
        if (high < 0) {
          high = digit;
        } else {
          *out++ = char(high << 4 | digit);
          high = -1;
        }
      } else if (c == '\n') {
        ++FLine;
      } else if (c != ' ' && c != '\r' && c != '\t') {
        Fail(QStringLiteral("Invalid binary value"));
      }
    }
    ++FPos;  // '}'
    if (high >= 0) Fail(QStringLiteral("Invalid binary value"));
    FBinary.truncate(out - FBinary.constData());
    FToken = TToken::Binary;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  bool AtObjectKeyword() const { return IsIdent("object") || IsIdent("inherited") || IsIdent("inline"); }

  void ConvertObject() {
    Enter();
    const int line = FLine;
    if (!AtObjectKeyword()) Fail(QStringLiteral("'object' expected"));
    uint8_t flags = IsIdent("inherited") ? ffInherited : IsIdent("inline") ? ffInline : 0;
    Next();
    QString name;
    QString className;
    if (IsSymbol(':')) {  // "object : TChart": an unnamed component
      Next();
      className = ExpectIdent();
    } else {
      className = ExpectIdent();
      if (IsSymbol(':')) {
        Next();
        name = className;
        className = ExpectIdent();
      }
    }
    if (className.size() > MaxClassNameBytes)
      Fail(SNameTooLong.arg(className).arg(className.size()).arg(MaxClassNameBytes), line);
    int64_t position = 0;
    if (IsSymbol('[')) {
      Next();
      position = IntegerValue();
      Expect(']');
      if (position < INT32_MIN || position > INT32_MAX) Fail(QStringLiteral("Invalid child position"));
      flags |= ffChildPos;
    }
    FWriter->WritePrefix(flags, int(position));
    FWriter->WriteStr(className);
    FWriter->WriteStr(name);
    while (FToken == TToken::Ident && !AtObjectKeyword() && !IsIdent("end")) ConvertProperty();
    FWriter->WriteListEnd();
    while (AtObjectKeyword()) ConvertObject();
    FWriter->WriteListEnd();
    if (!IsIdent("end")) Fail(QStringLiteral("'end' expected"));
    Next();
    --FDepth;
  }

  void ConvertProperty() {
    FWriter->WriteStr(ExpectIdent());
    Expect('=');
    ConvertValue();
  }

  int64_t IntegerValue() {
    if (FToken != TToken::Integer) Fail(QStringLiteral("Integer expected"));
    QString t = FTokenText;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
      negative = t[0] == QLatin1Char('-');
      t = t.mid(1);
    }
    bool ok = false;
    const bool hex = t.startsWith(QLatin1Char('$'));
    const qulonglong magnitude = hex ? t.mid(1).toULongLong(&ok, 16) : t.toULongLong(&ok, 10);
    if (!ok || magnitude > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(hex ? UINT64_MAX : INT64_MAX)))
      Fail(QStringLiteral("Invalid integer value '%1'").arg(FTokenText));
    Next();
    // Hexadecimal text stands for the bit pattern ($FFFFFFFF is -1 as a 32-bit value).
    if (hex && !negative && magnitude > uint64_t(INT64_MAX)) return int64_t(magnitude);
    if (hex && !negative && magnitude > uint64_t(INT32_MAX) && magnitude <= UINT32_MAX) return int32_t(uint32_t(magnitude));
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
  }

  void ConvertFloat() {
    const QByteArray text = FTokenText.toLatin1();
    const char suffix = FFloatSuffix;
    const int line = FLine;
    Next();
    if (suffix == 'C') {
      // Currency is exact: a decimal with at most four places, scaled by 10000.
      const qsizetype dot = text.indexOf('.');
      QByteArray whole = dot < 0 ? text : text.left(dot);
      QByteArray frac = dot < 0 ? QByteArray() : text.mid(dot + 1);
      if (frac.size() > 4 || text.contains('E') || text.contains('e')) Fail(QStringLiteral("Invalid currency value"));
      frac = frac.leftJustified(4, '0');
      bool ok = false;
      const qlonglong v = (whole + frac).toLongLong(&ok);
      if (!ok) Fail(QStringLiteral("Invalid currency value"));
      FWriter->WriteCurrency(v);
      return;
    }
    const auto invalid = [&] { Fail(QStringLiteral("Invalid floating-point value '%1'").arg(QString::fromLatin1(text)), line); };
    if (suffix == 'S') {
      float f = 0;
      if (!ParseFloat(text, f)) invalid();
      FWriter->WriteSingle(f);
      return;
    }
    if (suffix == 'F' || suffix == 'D') {
      double d = 0;
      if (!ParseFloat(text, d)) invalid();
      return suffix == 'F' ? FWriter->WriteDouble(d) : FWriter->WriteDate(d);
    }
    long double l = 0;
    if (!ParseExtended(text, l)) invalid();
    FWriter->WriteFloat(l);
  }

  void ConvertValue() {
    Enter();
    switch (FToken) {
      case TToken::Integer: FWriter->WriteInteger(IntegerValue()); break;
      case TToken::Float: ConvertFloat(); break;
      case TToken::String: {
        QString s = FTokenText;
        Next();
        while (IsSymbol('+')) {
          Next();
          if (FToken != TToken::String) Fail(QStringLiteral("String expected"));
          s += FTokenText;
          Next();
        }
        FWriter->WriteString(s);
        break;
      }
      case TToken::Ident: {
        const QString ident = ExpectIdent();
        if (ident.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
          FWriter->WriteBoolean(true);
        else if (ident.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
          FWriter->WriteBoolean(false);
        else if (ident.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
          FWriter->WriteNil();
        else if (ident.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
          FWriter->WriteValue(vaNull);
        else
          FWriter->WriteIdent(ident);
        break;
      }
      case TToken::Binary:
        FWriter->WriteBinary(FBinary);
        Next();
        break;
      case TToken::Symbol:
        if (IsSymbol('[')) {
          Next();
          QStringList members;
          while (!IsSymbol(']')) {
            members.append(ExpectIdent());
            if (IsSymbol(',')) Next();
            else if (!IsSymbol(']')) Fail(QStringLiteral("']' expected"));
          }
          Next();
          FWriter->WriteSet(members);
        } else if (IsSymbol('(')) {
          Next();
          FWriter->WriteListBegin();
          while (!IsSymbol(')')) {
            if (FToken == TToken::Eof) Fail(QStringLiteral("')' expected"));
            ConvertValue();
          }
          Next();
          FWriter->WriteListEnd();
        } else if (IsSymbol('<')) {
          Next();
          FWriter->WriteValue(vaCollection);
          while (!IsSymbol('>')) {
            if (!IsIdent("item")) Fail(QStringLiteral("'item' expected"));
            Next();
            if (IsSymbol('[')) {
              Next();
              FWriter->WriteInteger(IntegerValue());
              Expect(']');
            }
            FWriter->WriteListBegin();
            while (!IsIdent("end")) {
              if (FToken != TToken::Ident) Fail(QStringLiteral("'end' expected"));
              ConvertProperty();
            }
            Next();
            FWriter->WriteListEnd();
          }
          Next();
          FWriter->WriteListEnd();
        } else {
          Fail(QStringLiteral("Invalid property value"));
        }
        break;
      case TToken::Eof: Fail(QStringLiteral("Unexpected end of text"));
    }
    --FDepth;
  }

  QByteArray FText;
  qsizetype FPos = 0;
  int FLine = 1;
  TToken FToken = TToken::Eof;
  QString FTokenText;
  char FSymbol = 0;
  char FFloatSuffix = 0;
  QByteArray FBinary;
  TWriter* FWriter = nullptr;
  int FDepth = 0;
};

}  // namespace

void ObjectBinaryToText(TStream& input, TStream& output) {
  const QByteArray text = TBinaryToText(input).Convert();
  output.WriteBuffer(text.constData(), text.size());
}

void ObjectTextToBinary(TStream& input, TStream& output) {
  QByteArray text(input.Remaining(), Qt::Uninitialized);
  input.ReadBuffer(text.data(), text.size(), "text");
  // Everything is compiled into memory first, so a malformed text writes nothing.
  TMemoryStream binary;
  TWriter writer(binary);
  TTextParser(std::move(text)).Convert(writer);
  output.WriteBuffer(binary.Memory(), binary.Size());
}

}  // namespace plo
