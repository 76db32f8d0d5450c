#pragma once
// The text encodings a data export can be written in, with the two that Qt has no codec
// for: Windows-1252 (the ANSI code page of exported files) and UTF-7.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace plo {

enum class TPloTextEncoding {
  Ansi,     // Windows-1252; characters it lacks become '?'
  Ascii,    // 7 bits; other characters become '?'
  Latin1,   // ISO-8859-1; characters it lacks become '?'
  UTF16LE,  // byte-order mark FF FE
  UTF16BE,  // byte-order mark FE FF
  UTF7,     // no byte-order mark
  UTF8,     // byte-order mark EF BB BF
};

// The byte-order mark written before text in `encoding` (empty for the 8-bit encodings and
// UTF-7).
QByteArray ByteOrderMark(TPloTextEncoding encoding);
// The text's bytes in `encoding`, without a byte-order mark.
QByteArray EncodeExportText(QStringView text, TPloTextEncoding encoding);
// The text of bytes in `encoding` (no byte-order mark expected).
QString DecodeExportText(QByteArrayView bytes, TPloTextEncoding encoding);
// The encoding whose byte-order mark starts `bytes` (UTF-8, UTF-16 of either order), and the
// mark's length; `fallback` and 0 when there is none.
TPloTextEncoding DetectByteOrderMark(QByteArrayView bytes, TPloTextEncoding fallback, int& markBytes);
// Whether `encoding` has a byte for the character (every character for the Unicode forms).
bool CanEncode(TPloTextEncoding encoding, char16_t c);
// The name an XML declaration or a web page gives the encoding ("windows-1252", "UTF-16").
QString EncodingName(TPloTextEncoding encoding);
// The encoding an XML or HTTP name stands for, compared without regard to case
// ("utf-8", "ISO-8859-1", "latin1", "cp1252", "UTF-16"); false when none of ours.
bool EncodingFromName(const QString& name, TPloTextEncoding& encoding);

// Windows-1252: the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page leaves
// undefined, read as the C1 control characters of the same number, as the system's
// converter reads them, and those characters are written back as those bytes.
QByteArray EncodeWindows1252(QStringView text);
QString DecodeWindows1252(QByteArrayView bytes);

// UTF-7 (RFC 2152): the directly encoded characters are the letters, digits, blank, tab,
// CR, LF and !"#$%&'()*,-./:;<=>?@[]^_`{|}; '+' is written "+-"; every other UTF-16 code
// unit goes into a "+" ... run of modified base 64, closed by '-' at the end of the text
// and before a base-64 character or '-'. The decoder accepts what the encoder writes and
// any other valid UTF-7; a malformed run reads as U+FFFD.
QByteArray EncodeUTF7(QStringView text);
QString DecodeUTF7(QByteArrayView bytes);

}  // namespace plo
