/*
 * Converts export text between QString and the bytes of each TPloTextEncoding, and links those
 * encodings to byte-order marks and names. EncodeExportText and DecodeExportText each switch on
 * the encoding, either calling the Windows-1252 and UTF-7 helpers or converting inline. Neither
 * one writes or reads a byte-order mark; ByteOrderMark and DetectByteOrderMark handle marks
 * separately. The single-byte encodings write '?' for each UTF-16 unit they cannot hold, and
 * CanEncode answers that same question for one unit in advance.
 */
#include "export/TextEncodings.h"

#include <array>

namespace plo {
namespace {

// The characters of the bytes 0x80 .. 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character in Windows-1252, or -1.
int Windows1252Byte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  // Any other unit is searched for in the table; index i stands for byte 0x80 + i, so a match at
  // index 5 yields byte 0x85.
  for (size_t i = 0; i < Windows1252High.size(); ++i)
    if (Windows1252High[i] == c) return int(0x80 + i);
  return -1;
}

constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The UTF-7 encoder uses IsBase64Char to decide whether a closed run needs a '-' after it. The
// decoder uses Base64Value, whose -1 ends a run.
bool IsBase64Char(char16_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The characters UTF-7 writes as themselves ('+' aside, which is written "+-").
bool IsUTF7Direct(char16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  static constexpr char16_t Others[] = u" \t\r\n!\"#$%&'()*,-./:;<=>?@[]^_`{|}";
  // The range loop also visits the literal's terminating zero, so the c != 0 test keeps U+0000
  // from counting as direct.
  for (char16_t o : Others)
    if (o == c && c != 0) return true;
  return false;
}

QByteArray ReplaceUnencodable(QStringView text, char16_t limit) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    bytes[i] = c <= limit ? char(c) : '?';
  }
  return bytes;
}

}  // namespace

// Only the two UTF-16 orders and UTF-8 have a mark; every other encoding gets an empty array.
QByteArray ByteOrderMark(TPloTextEncoding encoding) {
  switch (encoding) {
    case TPloTextEncoding::UTF16LE:
      return QByteArray("\xFF\xFE", 2);
    case TPloTextEncoding::UTF16BE:
      return QByteArray("\xFE\xFF", 2);
    case TPloTextEncoding::UTF8:
      return QByteArray("\xEF\xBB\xBF", 3);
    default:
      return QByteArray();
  }
}

QByteArray EncodeWindows1252(QStringView text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int b = Windows1252Byte(text[i].unicode());
    bytes[i] = b < 0 ? '?' : char(b);
  }
  return bytes;
}

QString DecodeWindows1252(QByteArrayView bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    // Only bytes 0x80..0x9F need the table, e.g. byte 0x85 is read from index 5; every other byte
    // becomes the code point of the same number.
    out[i] = b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : char16_t(b);
  }
  return text;
}

QByteArray EncodeUTF7(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  bool inRun = false;
  uint32_t bits = 0;  // pending bits of the run, the low `bitCount` of them
  int bitCount = 0;
  // Flushes a partial digit by shifting the leftover bits to the top of a 6-bit group and filling
  // the rest with zeros. The '-' is written at the end of the text and before a base64 digit or
  // '-', since a decoder would otherwise read that character as part of the run.
  const auto closeRun = [&](char16_t next, bool atEnd) {
    if (bitCount > 0) out += Base64Digits[(bits << (6 - bitCount)) & 0x3F];
    bits = 0;
    bitCount = 0;
    if (atEnd || IsBase64Char(next) || next == '-') out += '-';
    inRun = false;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (IsUTF7Direct(c)) {
      if (inRun) closeRun(c, false);
      out += char(c);
    } else if (c == '+' && !inRun) {
      out += "+-";
    } else {
      if (!inRun) {
        out += '+';
        inRun = true;
      }
      // Example: "é" (U+00E9) alone gives '+', then 'A' (bits 15..10) and 'O' (bits 9..4), leaving
      // 4 bits; closeRun pads them to 'k' and adds '-', giving "+AOk-".
      bits = (bits << 16) | c;
      bitCount += 16;
      while (bitCount >= 6) {
        bitCount -= 6;
        out += Base64Digits[(bits >> bitCount) & 0x3F];
      }
      // Keeping only the unwritten bits bounds `bits` to fewer than 6 + 16 bits, so the next
      // 16-bit shift loses nothing.
      bits &= (1u << bitCount) - 1;
    }
  }
  if (inRun) closeRun(0, true);
  return out;
}

QString DecodeUTF7(QByteArrayView bytes) {
  QString text;
  text.reserve(bytes.size());
  qsizetype i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i++];
    if (c != '+') {
      // Bytes outside a run are taken as Latin-1 code points, whatever their value.
      text += QChar(char16_t(uint8_t(c)));
      continue;
    }
    if (i < bytes.size() && bytes[i] == '-') {
      text += QLatin1Char('+');
      ++i;
      continue;
    }
    uint32_t bits = 0;
    int bitCount = 0;
    while (i < bytes.size()) {
      const int v = Base64Value(bytes[i]);
      if (v < 0) break;
      ++i;
      bits = (bits << 6) | uint32_t(v);
      bitCount += 6;
      // Every 16 collected bits make one UTF-16 unit; surrogate halves come out one at a time and
      // pair up in the QString.
      if (bitCount >= 16) {
        bitCount -= 16;
        text += QChar(char16_t((bits >> bitCount) & 0xFFFF));
        bits &= (1u << bitCount) - 1;
      }
    }
    // Left-over bits are padding: fewer than 6 and all zero, else the run was cut.
    if (bitCount >= 6 || bits != 0) text += QChar(char16_t(0xFFFD));
    // A '-' that ends a run is consumed; any other non-base64 byte stays and is read as ordinary
    // text on the next pass.
    if (i < bytes.size() && bytes[i] == '-') ++i;
  }
  return text;
}

QByteArray EncodeExportText(QStringView text, TPloTextEncoding encoding) {
  switch (encoding) {
    case TPloTextEncoding::Ansi:
      return EncodeWindows1252(text);
    case TPloTextEncoding::Ascii:
      // Ascii and Latin1 keep units up to 0x7F or 0xFF and write '?' for each other unit.
      return ReplaceUnencodable(text, 0x7F);
    case TPloTextEncoding::Latin1:
      return ReplaceUnencodable(text, 0xFF);
    case TPloTextEncoding::UTF16LE:
    case TPloTextEncoding::UTF16BE: {
      const bool little = encoding == TPloTextEncoding::UTF16LE;
      // Two bytes per unit in the chosen order; callers prepend ByteOrderMark when a mark is
      // wanted.
      QByteArray bytes(text.size() * 2, Qt::Uninitialized);
      for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        bytes[2 * i + (little ? 0 : 1)] = char(unit & 0xFF);
        bytes[2 * i + (little ? 1 : 0)] = char(unit >> 8);
      }
      return bytes;
    }
    case TPloTextEncoding::UTF7:
      return EncodeUTF7(text);
    case TPloTextEncoding::UTF8:
      return text.toUtf8();
  }
  // Reached only for a value outside the enumerators, giving empty output.
  return QByteArray();
}

QString DecodeExportText(QByteArrayView bytes, TPloTextEncoding encoding) {
  switch (encoding) {
    case TPloTextEncoding::Ansi:
      return DecodeWindows1252(bytes);
    case TPloTextEncoding::Ascii:
    case TPloTextEncoding::Latin1:
      // US-ASCII is decoded as Latin-1, so bytes above 0x7F still come back as their Latin-1
      // characters.
      return QString::fromLatin1(bytes);
    case TPloTextEncoding::UTF16LE:
    case TPloTextEncoding::UTF16BE: {
      const bool little = encoding == TPloTextEncoding::UTF16LE;
      // Integer division drops an odd final byte.
      QString text(bytes.size() / 2, Qt::Uninitialized);
      char16_t* out = reinterpret_cast<char16_t*>(text.data());
      for (qsizetype i = 0; i < text.size(); ++i) {
        const uint8_t a = uint8_t(bytes[2 * i]), b = uint8_t(bytes[2 * i + 1]);
        out[i] = little ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
      }
      return text;
    }
    case TPloTextEncoding::UTF7:
      return DecodeUTF7(bytes);
    case TPloTextEncoding::UTF8:
      return QString::fromUtf8(bytes);
  }
  return QString();
}

TPloTextEncoding DetectByteOrderMark(QByteArrayView bytes, TPloTextEncoding fallback, int& markBytes) {
  // UTF-8 is tried first, then UTF-16LE, then UTF-16BE. markBytes tells the caller how many bytes
  // to skip before decoding with the returned encoding, e.g. 3 for a UTF-8 mark.
  for (TPloTextEncoding e : {TPloTextEncoding::UTF8, TPloTextEncoding::UTF16LE, TPloTextEncoding::UTF16BE}) {
    const QByteArray mark = ByteOrderMark(e);
    if (bytes.startsWith(mark)) {
      markBytes = int(mark.size());
      return e;
    }
  }
  // Without a mark nothing is skipped, and the caller's fallback is returned unchanged.
  markBytes = 0;
  return fallback;
}

bool CanEncode(TPloTextEncoding encoding, char16_t c) {
  switch (encoding) {
    case TPloTextEncoding::Ansi:
      return Windows1252Byte(c) >= 0;
    case TPloTextEncoding::Ascii:
      return c < 0x80;
    case TPloTextEncoding::Latin1:
      return c <= 0xFF;
    default:
      // The UTF-16, UTF-7 and UTF-8 cases can write every UTF-16 unit.
      return true;
  }
}

QString EncodingName(TPloTextEncoding encoding) {
  switch (encoding) {
    case TPloTextEncoding::Ansi:
      return QStringLiteral("windows-1252");
    case TPloTextEncoding::Ascii:
      return QStringLiteral("US-ASCII");
    case TPloTextEncoding::Latin1:
      return QStringLiteral("ISO-8859-1");
    case TPloTextEncoding::UTF16LE:
    case TPloTextEncoding::UTF16BE:
      return QStringLiteral("UTF-16");  // the byte-order mark tells the order
    case TPloTextEncoding::UTF7:
      return QStringLiteral("UTF-7");
    case TPloTextEncoding::UTF8:
      return QStringLiteral("UTF-8");
  }
  return QString();
}

bool EncodingFromName(const QString& name, TPloTextEncoding& encoding) {
  static const struct {
    const char* Name;
    TPloTextEncoding Encoding;
  } Names[] = {{"windows-1252", TPloTextEncoding::Ansi},   {"cp1252", TPloTextEncoding::Ansi},
               {"us-ascii", TPloTextEncoding::Ascii},      {"ascii", TPloTextEncoding::Ascii},
               {"iso-8859-1", TPloTextEncoding::Latin1},   {"latin1", TPloTextEncoding::Latin1},
               {"utf-16", TPloTextEncoding::UTF16LE},      {"utf-16le", TPloTextEncoding::UTF16LE},
               {"utf-16be", TPloTextEncoding::UTF16BE},    {"utf-7", TPloTextEncoding::UTF7},
               {"utf-8", TPloTextEncoding::UTF8},          {"utf8", TPloTextEncoding::UTF8}};
  // Matching ignores case and surrounding spaces, so " UTF-8 " finds UTF8, and "utf-16" with no
  // order means little-endian. When nothing matches, the function returns false and leaves
  // `encoding` as it was.
  const QString key = name.trimmed().toLower();
  for (const auto& n : Names)
    if (key == QLatin1String(n.Name)) {
      encoding = n.Encoding;
      return true;
    }
  return false;
}

}  // namespace plo
