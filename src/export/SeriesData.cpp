/*
 * Turns a chart's series into export text or bytes in five forms: delimited text, XML, an HTML
 * table, a binary spreadsheet and JSON. TSeriesData decides which series go out (one Series, or
 * the chart's series filtered by SeriesList), which columns appear (PreparedFlags), and how
 * numbers are written (the shared ValueFormat or each series' own). Each text subclass's AsString
 * builds the whole document, and the base SaveToStream encodes it behind a byte order mark. The
 * spreadsheet instead writes records straight to the stream through TCellWriter. Helpers escape
 * text for markup and JSON, using references or escapes for characters the file's encoding cannot
 * hold.
 */
#include "export/SeriesData.h"

#include "chart/Chart.h"
#include "chart/SeriesTypes.h"
#include "engine/ChartException.h"
#include "engine/ChartSeries.h"
#include "panel/PloConst.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

#include <QHash>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plo {
namespace {

// Every text form ends its lines with CR LF.
const QLatin1String CRLF("\r\n");

// The shortest decimal text that reads back as `value`, with `separator` as the point.
void AppendShortest(QString& out, double value, QChar separator) {
  // Infinities and NaN are written as FloatToStr's text for them, not to_chars's.
  if (!std::isfinite(value)) {
    out += FloatToStr(value);
    return;
  }
  char buffer[32];
  // With no precision given, to_chars writes the shortest text that reads back exactly, choosing
  // fixed or exponent form: 0.1 gives "0.1", and 1e21 gives "1e+21".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const qsizetype start = out.size();
  out += QLatin1String(buffer, result.ptr - buffer);
  // Only the characters this call appended are scanned, so a '.' already in `out` is not changed.
  if (separator != QLatin1Char('.'))
    for (qsizetype i = start; i < out.size(); ++i)
      if (out[i] == QLatin1Char('.')) out[i] = separator;
}

void AppendInt(QString& out, int64_t value) {
  // 24 bytes hold any int64, which needs at most 20 characters with its sign.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out += QLatin1String(buffer, result.ptr - buffer);
}

// The code point at text[i] (a surrogate pair counts once); `units` is 1 or 2.
char32_t CodePointAt(QStringView text, qsizetype i, int& units) {
  // A high surrogate at the end of the text, or one followed by anything but a low surrogate, is
  // returned alone with units set to 1.
  const char16_t c = text[i].unicode();
  if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
    units = 2;
    return QChar::surrogateToUcs4(c, text[i + 1].unicode());
  }
  units = 1;
  return c;
}

// Text for an XML attribute value or HTML content: the markup characters, the blanks an
// attribute would normalise away and the characters `encoding` lacks as character
// references; control characters that XML cannot hold at all as U+FFFD.
void AppendMarkup(QString& out, QStringView text, TPloTextEncoding encoding) {
  for (qsizetype i = 0; i < text.size();) {
    int units = 1;
    char32_t c = CodePointAt(text, i, units);
    // Tab, newline and carriage return are the only characters below 0x20 that are let through
    // here. Every other control character, a lone surrogate, and U+FFFE or U+FFFF is replaced by
    // U+FFFD.
    const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    const bool loneSurrogate = units == 1 && QChar::isSurrogate(c);
    if (control || loneSurrogate || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
    switch (c) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      // Written as numeric references because an attribute value would turn them into spaces: a
      // tab becomes &#9;.
      case '\t': case '\n': case '\r':
        out += QLatin1String("&#") + QString::number(uint32_t(c)) + QLatin1Char(';');
        break;
      default:
        // A character beyond 16 bits is a surrogate pair, which only the Unicode forms hold.
        if (!CanEncode(encoding, c > 0xFFFF ? char16_t(0xD800) : char16_t(c)))
          out += QLatin1String("&#") + QString::number(uint32_t(c)) + QLatin1Char(';');
        else
          out += text.mid(i, units);
    }
    // Advancing by the units read treats a surrogate pair as one code point. In an encoding that
    // cannot hold surrogates, U+1F600 is written as &#128512;.
    i += units;
  }
}

// Text for a JSON string: quote, backslash, control characters and the characters
// `encoding` lacks as escapes.
void AppendJSONString(QString& out, QStringView text, TPloTextEncoding encoding) {
  out += QLatin1Char('"');
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c == '"' || c == '\\') {
      out += QLatin1Char('\\');
      out += ch;
    } else if (c < 0x20 || !CanEncode(encoding, c)) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
      out += QLatin1String(buffer);
    } else {
      out += ch;
    }
  }
  out += QLatin1Char('"');
}

// The six hexadecimal digits of a colour as stored: blue high, red low.
QString StoredOrderColorText(int color) {
  char buffer[16];
  // Uses only the low 24 bits, without swapping: a stored 0x0000FF reads "#0000ff" here, where
  // ColorText gives "#ff0000" for the same value.
  std::snprintf(buffer, sizeof buffer, "#%06x", unsigned(color) & 0xFFFFFFu);
  return QLatin1String(buffer);
}

// The bytes of a number cell's record, and of the records around the cells (beginning of
// file, dimensions, end of file).
constexpr int64_t NumberCellBytes = 19;
// A number cell is the 11-byte head plus an 8-byte double, 19 bytes. The frame is beginning of
// file (4 + 8), dimensions (4 + 10) and end of file (4), which is 30 bytes.
constexpr int64_t SheetFrameBytes = 12 + 14 + 4;

// The binary spreadsheet's records, little-endian, written into a block of fixed size that
// goes to the stream whenever the next record does not fit: each byte is copied once, from
// the block to the stream, and no record asks for memory.
class TCellWriter {
public:
  // The block is allocated once per writer. Flush must be the last call, because the destructor
  // writes nothing.
  explicit TCellWriter(TStream& stream) : FStream(stream), FBlock(new char[BlockBytes]) {}
  ~TCellWriter() = default;
  TCellWriter(const TCellWriter&) = delete;
  TCellWriter& operator=(const TCellWriter&) = delete;

  // A record head is the type and then the data length, each a little-endian 16-bit word. The
  // caller must then write exactly `length` bytes.
  void Record(uint16_t type, uint16_t length) {
    char* p = Room(4);
    Put(p, type);
    Put(p, length);
  }
  void Word(uint16_t value) {
    char* p = Room(2);
    Put(p, value);
  }
  void Blank(int row, int column) { Cell(1, row, column, 0); }
  void Number(int row, int column, double value) {
    char* p = Cell(3, row, column, 8);
    const double stored = qToLittleEndian(value);
    std::memcpy(p, &stored, 8);
  }
  // At most 255 characters are taken, because the length is stored in one byte. The text is
  // converted to Windows-1252 first, and the byte count stored is that of the converted bytes.
  void Label(int row, int column, QStringView text) {
    const QByteArray bytes = EncodeWindows1252(text.left(255));
    char* p = Cell(4, row, column, 1 + int(bytes.size()));
    *p++ = char(uint8_t(bytes.size()));
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
  }
  // Writes what the block holds; the writer's last call.
  void Flush() {
    FStream.WriteBuffer(FBlock.get(), FUsed);
    FUsed = 0;
  }

private:
  // Larger than any record (a label cell takes at most 11 + 256 bytes).
  static constexpr qsizetype BlockBytes = 64 * 1024;

  // Writes the low byte first and moves `p` past the word, so successive Puts lay out
  // little-endian fields in order.
  static void Put(char*& p, uint16_t value) {
    p[0] = char(value & 0xFF);
    p[1] = char(value >> 8);
    p += 2;
  }
  // A cell's record head (type, length, row, column, three attribute bytes); returns where
  // its `dataLength` bytes of data go.
  char* Cell(uint16_t type, int row, int column, int dataLength) {
    // Reserves the 11-byte head plus the data, then packs the head into one 64-bit word: type in
    // bits 0–15, record length (data + 7 for row, column and attributes) in bits 16–31, row in
    // bits 32–47 and column in bits 48–63. A number cell therefore has type 3 and length 15. Rows
    // and columns are cut to 16 bits; SaveToStream rejects sheets that would need more.
    char* p = Room(11 + dataLength);
    const uint64_t head = uint64_t(type) | uint64_t(uint16_t(dataLength + 7)) << 16 |
                          uint64_t(uint16_t(row)) << 32 | uint64_t(uint16_t(column)) << 48;
    const uint64_t stored = qToLittleEndian(head);
    std::memcpy(p, &stored, 8);
    p[8] = p[9] = p[10] = 0;
    return p + 11;
  }
  char* Room(qsizetype bytes) {
    // A record never spans two blocks: when it does not fit, the block is written out first. This
    // relies on every record being smaller than BlockBytes.
    if (FUsed + bytes > BlockBytes) Flush();
    char* p = FBlock.get() + FUsed;
    FUsed += bytes;
    return p;
  }

  TStream& FStream;
  std::unique_ptr<char[]> FBlock;
  qsizetype FUsed = 0;
};

// A value list's name as an XML attribute name: characters a name cannot hold become '_', a
// name that cannot start as it does gets a leading '_', and a name already taken on the point
// element (by the fixed attributes or an earlier list) gets trailing '_'s, so any names the
// user gave the lists still make a well-formed document. A name that is valid stays as it is.
QString XMLAttributeName(const QString& name, QStringList& taken) {
  QString out;
  out.reserve(name.size() + 1);
  for (const QChar c : name)
    out += c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' ? c : QChar(u'_');
  if (out.isEmpty() || !(out[0].isLetter() || out[0] == u'_')) out.prepend(u'_');
  while (taken.contains(out)) out += u'_';
  taken << out;
  return out;
}

}  // namespace

// ---- TSeriesData ---------------------------------------------------------------------

PLO_PUBLISH(TSeriesData, TPloExportData, table) {
  using D = TSeriesData;
  // The last argument of each Bool is its default value. IncludeLabels is the only one that
  // defaults to true here.
  table.Component("Chart", [](const D& d) { return d.Chart; }, [](D& d, TCustomChart* c) { d.Chart = c; });
  table.Component("Series", [](const D& d) { return d.Series; }, [](D& d, TChartSeries* s) { d.Series = s; });
  table.Bool("IncludeIndex", [](const D& d) { return d.IncludeIndex; }, [](D& d, bool v) { d.IncludeIndex = v; }, false);
  table.Bool("IncludeHeader", [](const D& d) { return d.IncludeHeader; }, [](D& d, bool v) { d.IncludeHeader = v; },
             false);
  table.Bool("IncludeLabels", [](const D& d) { return d.IncludeLabels; }, [](D& d, bool v) { d.IncludeLabels = v; },
             true);
  table.Bool("IncludeColors", [](const D& d) { return d.IncludeColors; }, [](D& d, bool v) { d.IncludeColors = v; },
             false);
  table.Bool("UseSeriesFormat", [](const D& d) { return d.UseSeriesFormat; },
             [](D& d, bool v) { d.UseSeriesFormat = v; }, false);
  table.String("ValueFormat", [](const D& d) { return d.ValueFormat; },
               [](D& d, const QString& v) { d.ValueFormat = v; });
}

PLO_PUBLISH(TSeriesDataText, TSeriesData, table) {
  using D = TSeriesDataText;
  // The delimiter's UTF-16 code (Tab is 9).
  table.Integer("TextDelimiter", [](const D& d) { return int(d.TextDelimiter.unicode()); },
                [](D& d, int v) { d.TextDelimiter = QChar(char16_t(v)); }, 9)
      .Range(0, 0xFFFF);
  table.String("TextQuotes", [](const D& d) { return d.TextQuotes; }, [](D& d, const QString& v) { d.TextQuotes = v; });
}

PLO_PUBLISH(TSeriesDataXML, TSeriesData, table) {
  using D = TSeriesDataXML;
  // Published again with the XML exporter's default: its declaration is on.
  table.Bool("IncludeHeader", [](const D& d) { return d.IncludeHeader; }, [](D& d, bool v) { d.IncludeHeader = v; },
             true);
  // The encoding's name as the XML declaration writes it; it defaults to DefaultEncoding,
  // "UTF-16".
  table.String("Encoding", [](const D& d) { return d.Encoding; }, [](D& d, const QString& v) { d.Encoding = v; },
               D::DefaultEncoding);
}

PLO_PUBLISH(TSeriesDataHTML, TSeriesData, table) {
  using D = TSeriesDataHTML;
  table.Bool("FirstSeriesLabels", [](const D& d) { return d.FirstSeriesLabels; },
             [](D& d, bool v) { d.FirstSeriesLabels = v; }, false);
}

PLO_PUBLISH(TSeriesDataXLS, TSeriesData, table) {}

PLO_PUBLISH(TSeriesDataJSON, TSeriesData, table) {
  using D = TSeriesDataJSON;
  table.Enum("DateTimeFormat", [](const D& d) { return d.DateTimeFormat; },
             [](D& d, TJSONDateTimeFormat v) { d.DateTimeFormat = v; }, jdTimeStamp);
}

TSeriesData::TSeriesData(TCustomChart* chart, TChartSeries* series) : Chart(chart), Series(series) {}

bool TSeriesData::ValidSeries(const TChartSeries* series) const {
  // An empty SeriesList lets every series through, and Series itself always passes.
  return SeriesList.empty() || series == Series ||
         std::find(SeriesList.begin(), SeriesList.end(), series) != SeriesList.end();
}

std::vector<TChartSeries*> TSeriesData::ExportedSeries() const {
  // A single Series wins over the chart: only it is exported, whatever SeriesList holds. With
  // neither Series nor Chart set, the result is empty.
  if (Series) return {Series};
  std::vector<TChartSeries*> result;
  if (Chart)
    for (TChartSeries* s : Chart->SeriesList())
      if (ValidSeries(s)) result.push_back(s);
  return result;
}

TChartSeries* TSeriesData::ReferenceSeries() const {
  // Gives the series whose point flags decide the columns: Series if it is set, else the first
  // exported series with points, else nullptr.
  if (Series) return Series;
  for (TChartSeries* s : ExportedSeries())
    if (s->Count() > 0) return s;
  return nullptr;
}

uint8_t TSeriesData::PreparedFlags(const TChartSeries* series) const {
  // With no reference series, only the colour column can be on, and only when IncludeColors asks
  // for it.
  if (!series) return IncludeColors ? pdColors : 0;
  // The series' own colour and mark-position flags are dropped, so colours come back only through
  // IncludeColors. Labels stay only when the series has them and IncludeLabels is on.
  uint8_t flags = series->PointDataFlags() & ~(pdColors | pdMarkPositions);
  if (!IncludeLabels) flags &= ~pdLabels;
  if (IncludeColors) flags |= pdColors;
  return flags;
}

int TSeriesData::RowCount() const {
  int rows = 0;
  // There are as many rows as the longest exported series has points; shorter series leave their
  // cells empty below their last point.
  for (const TChartSeries* s : ExportedSeries()) rows = std::max(rows, s->Count());
  return rows;
}

// Ansi unless FileEncoding is set. The XML form overrides this to follow its Encoding name.
TPloTextEncoding TSeriesData::WrittenEncoding() const { return FileEncoding.value_or(TPloTextEncoding::Ansi); }

const QString& TSeriesData::FormatFor(const TChartSeries* series) const {
  // A series' own format is used only when UseSeriesFormat is on and a series is given; otherwise
  // the shared ValueFormat, which may be empty.
  return UseSeriesFormat && series ? series->ValueFormat() : ValueFormat;
}

void TSeriesData::AppendValue(QString& out, const TChartSeries* series, double value) const {
  const QString& format = FormatFor(series);
  // An empty format writes the shortest text that reads back exactly, using the locale's decimal
  // separator: 2.5 with ',' as the separator gives "2,5".
  if (format.isEmpty())
    AppendShortest(out, value, FormatSettings().DecimalSeparator);
  else
    out += FormatFloat(format, value);
}

QString TSeriesData::ValueToString(const TChartSeries* series, double value) const {
  QString text;
  AppendValue(text, series, value);
  return text;
}

double TSeriesData::FormattedValue(const TChartSeries* series, double value) const {
  const QString& format = FormatFor(series);
  // Used for spreadsheet cells, which hold numbers rather than text: the value is rounded the way
  // the format would show it, by formatting it and reading it back. With "0.00", 3.14159 becomes
  // 3.14.
  if (format.isEmpty() || !std::isfinite(value)) return value;
  double rounded = value;
  // A format that writes more than a number (a literal, a percent sign) keeps the value.
  return TryStrToFloat(FormatFloat(format, value), rounded) ? rounded : value;
}

QString TSeriesData::ColorText(int color) {
  const unsigned c = unsigned(color);
  // Colours are stored with red in the low byte and alpha in the top byte, and the text puts red
  // first. 0x00FF8040 gives "#4080ff". A nonzero alpha is added in front, so 0x80000000 gives
  // "#80000000".
  const unsigned alpha = c >> 24, red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  char buffer[16];
  if (alpha != 0)
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", alpha, red, green, blue);
  else
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", red, green, blue);
  return QLatin1String(buffer);
}

QString TSeriesData::SeriesTitle(const TChartSeries& series) {
  // A title made only of blanks counts as none, and the component's name is used instead. A title
  // that is not blank is kept as it is, untrimmed.
  return series.Title().trimmed().isEmpty() ? series.Name() : series.Title();
}

void TSeriesData::SaveToStream(TStream& stream) {
  const TPloTextEncoding encoding = WrittenEncoding();
  // The whole document is built as one string, encoded once, and written after the byte order mark
  // for that encoding.
  const QByteArray bytes = ByteOrderMark(encoding) + EncodeExportText(AsString(), encoding);
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

// ---- delimited text ------------------------------------------------------------------

QString TSeriesDataText::Quoted(const QString& text) const {
  // With no quote set, the text is left as it is. Otherwise each quote inside is doubled and the
  // whole is wrapped: with the quote ", the text a"b becomes "a""b".
  if (TextQuotes.isEmpty()) return text;
  QString inner = text;
  inner.replace(TextQuotes, TextQuotes + TextQuotes);
  return TextQuotes + inner + TextQuotes;
}

QString TSeriesDataText::AsString() {
  const std::vector<TChartSeries*> series = ExportedSeries();
  const uint8_t flags = PreparedFlags(ReferenceSeries());
  const int rows = RowCount();
  const QChar d = TextDelimiter;
  QString out;
  // Reserves an estimated 16 characters per row for each series (at least one) to cut down on
  // reallocations.
  out.reserve(qsizetype(rows) * 16 * qsizetype(std::max<size_t>(series.size(), 1)));

  if (IncludeHeader) {
    QStringList fields;
    if (IncludeIndex) fields << Quoted(QStringLiteral("Index"));
    if (flags & pdLabels) fields << Quoted(QStringLiteral("Text"));
    if (flags & pdColors) fields << Quoted(QStringLiteral("Colors"));
    for (const TChartSeries* s : series) {
      if (flags & pdXValues) fields << Quoted(s->NotMandatoryValueList->Name());
      // A series with two value lists has one value column, headed by its title. A series with
      // more has a column for the mandatory list and one for each list from the third on, each
      // headed by the list's name.
      if (s->ValuesList().Count() == 2) {
        fields << Quoted(SeriesTitle(*s));
      } else {
        fields << Quoted(s->MandatoryValueList->Name());
        for (int l = 2; l < s->ValuesList().Count(); ++l) fields << Quoted(s->ValuesList()[l]->Name());
      }
    }
    // Header fields are joined by the delimiter; data rows place it with `separate` below instead.
    out += fields.join(d);
    out += CRLF;
  }

  for (int i = 0; i < rows; ++i) {
    bool first = true;
    // Puts the delimiter before every field but the first, so a row never starts or ends with one.
    // Empty fields still get their delimiter, which keeps the columns aligned.
    const auto separate = [&] {
      if (!first) out += d;
      first = false;
    };
    if (IncludeIndex) {
      separate();
      AppendInt(out, i);
    }
    if (flags & pdLabels) {
      separate();
      QString label;
      // The label column is shared by all series: it takes the first series that has a non-empty
      // label at this row.
      for (const TChartSeries* s : series)
        if (i < s->Count() && !s->Labels().View(i).isEmpty()) {
          label = s->Labels()[i];
          break;
        }
      if (!label.isEmpty()) out += Quoted(label);
    }
    if (flags & pdColors) {
      separate();
      // Colours come from the first exported series only.
      out += ColorText(series.empty() ? clDefault : series.front()->StoredPointColor(i));
    }
    for (const TChartSeries* s : series) {
      const bool has = i < s->Count();
      const auto field = [&](const TChartValueList* list) {
        separate();
        // Past a series' last point the field is left empty, but its delimiter is still written.
        if (!has) return;
        const double v = (*list)[i];
        // Date-time values go through DateTimeToStr and are wrapped in TextQuotes as given,
        // without the doubling that Quoted applies.
        if (list->DateTime())
          out += TextQuotes + DateTimeToStr(v) + TextQuotes;
        else
          AppendValue(out, s, v);
      };
      if (flags & pdXValues) field(s->NotMandatoryValueList);
      field(s->MandatoryValueList);
      for (int l = 2; l < s->ValuesList().Count(); ++l) field(s->ValuesList()[l]);
    }
    out += CRLF;
  }
  // A blank line ends the text.
  out += CRLF;
  return out;
}

// ---- XML -----------------------------------------------------------------------------

const QString TSeriesDataXML::DefaultEncoding = QStringLiteral("UTF-16");

TSeriesDataXML::TSeriesDataXML(TCustomChart* chart, TChartSeries* series)
    : TSeriesData(chart, series), Encoding(DefaultEncoding) {
  // The XML form writes its declaration by default, unlike the base class.
  IncludeHeader = true;
}

TPloTextEncoding TSeriesDataXML::WrittenEncoding() const {
  if (FileEncoding) return *FileEncoding;
  TPloTextEncoding named = TPloTextEncoding::UTF8;
  // An Encoding name that EncodingFromName does not know falls back to UTF-8. The declaration then
  // names UTF-8 as well, since both take their value from WrittenEncoding.
  return EncodingFromName(Encoding, named) ? named : TPloTextEncoding::UTF8;
}

QString TSeriesDataXML::AsString() {
  QString out;
  if (IncludeHeader) {
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"") + EncodingName(WrittenEncoding()) +
           QLatin1String("\"?>");
    out += CRLF;
  }
  // A single series is the root element by itself; several series are wrapped in a <chart>
  // element.
  if (Series) {
    AppendSeries(out, *Series);
  } else {
    out += QLatin1String("<chart>");
    out += CRLF;
    for (TChartSeries* s : ExportedSeries()) AppendSeries(out, *s);
    out += QLatin1String("</chart>");
  }
  return out;
}

void TSeriesDataXML::AppendSeries(QString& out, TChartSeries& series) const {
  const TPloTextEncoding encoding = WrittenEncoding();
  const uint8_t flags = PreparedFlags(&series);
  const int count = series.Count();
  const auto attribute = [&](QStringView name, QStringView value) {
    out += name;
    out += QLatin1String("=\"");
    AppendMarkup(out, value, encoding);
    out += QLatin1Char('"');
  };
  out += QLatin1String("<series ");
  attribute(u"title", SeriesTitle(series));
  out += QLatin1Char(' ');
  attribute(u"type", SeriesTypeDescription(series));
  out += QLatin1Char(' ');
  attribute(u"color", ColorText(series.SeriesColor()));
  out += QLatin1Char('>');
  out += CRLF;
  out += QLatin1String("<points count=\"");
  AppendInt(out, count);
  out += QLatin1String("\">");
  out += CRLF;
  // The fixed point attributes are reserved, so that no value list can take the names index, text
  // or color. The names are worked out once per series, not once per point.
  QStringList taken{QStringLiteral("index"), QStringLiteral("text"), QStringLiteral("color")};
  QHash<const TChartValueList*, QString> names;
  for (int l = 0; l < series.ValuesList().Count(); ++l) {
    const TChartValueList* list = series.ValuesList()[l];
    names.insert(list, XMLAttributeName(list->Name(), taken));
  }
  QString number;
  const auto valueAttribute = [&](const TChartValueList* list, int i) {
    number.clear();
    AppendValue(number, &series, (*list)[i]);
    out += QLatin1Char(' ');
    attribute(names.value(list), number);
  };
  for (int i = 0; i < count; ++i) {
    out += QLatin1String("<point ");
    if (IncludeIndex) attribute(u"index", QString::number(i));
    if (flags & pdLabels) {
      out += QLatin1Char(' ');
      attribute(u"text", series.Labels().View(i));
    }
    if (flags & pdColors) {
      out += QLatin1Char(' ');
      attribute(u"color", ColorText(series.StoredPointColor(i)));
    }
    if (flags & pdXValues) valueAttribute(series.NotMandatoryValueList, i);
    // A null point keeps its index, text, colour and X, but drops its Y and further values.
    if (!series.IsNull(i)) {
      valueAttribute(series.MandatoryValueList, i);
      for (int l = 2; l < series.ValuesList().Count(); ++l) valueAttribute(series.ValuesList()[l], i);
    }
    out += QLatin1String("/>");
    out += CRLF;
  }
  out += QLatin1String("</points>");
  out += CRLF;
  out += QLatin1String("</series>");
  out += CRLF;
  // Each series ends with a blank line.
  out += CRLF;
}

// ---- HTML ----------------------------------------------------------------------------

QString TSeriesDataHTML::AsString() {
  const TPloTextEncoding encoding = WrittenEncoding();
  const std::vector<TChartSeries*> series = ExportedSeries();
  const uint8_t flags = PreparedFlags(ReferenceSeries());
  const int rows = RowCount();
  // With FirstSeriesLabels on, only the first series gets a Text column; otherwise every series
  // has its own.
  const auto hasLabelColumn = [&](size_t index) { return (flags & pdLabels) && !(FirstSeriesLabels && index > 0); };
  const auto cell = [&](QString& out, QStringView text, bool header) {
    out += header ? QLatin1String("<th>") : QLatin1String("<td>");
    AppendMarkup(out, text, encoding);
    out += header ? QLatin1String("</th>") : QLatin1String("</td>");
  };
  QString out = QStringLiteral("<table border=\"1\">\r\n");
  if (IncludeHeader) {
    out += QLatin1String("<tr>");
    if (IncludeIndex) cell(out, u"Index", true);
    for (size_t k = 0; k < series.size(); ++k) {
      const TChartSeries& s = *series[k];
      if (hasLabelColumn(k)) cell(out, u"Text", true);
      if (flags & pdColors) cell(out, u"Colors", true);
      if (flags & pdXValues) cell(out, s.NotMandatoryValueList->Name(), true);
      if (s.ValuesList().Count() == 2) {
        cell(out, SeriesTitle(s), true);
      } else {
        cell(out, s.MandatoryValueList->Name(), true);
        for (int l = 2; l < s.ValuesList().Count(); ++l) cell(out, s.ValuesList()[l]->Name(), true);
      }
    }
    out += QLatin1String("</tr>");
    out += CRLF;
  }
  QString number;
  for (int i = 0; i < rows; ++i) {
    out += QLatin1String("<tr>");
    if (IncludeIndex) cell(out, QString::number(i), false);
    for (size_t k = 0; k < series.size(); ++k) {
      const TChartSeries& s = *series[k];
      const bool has = i < s.Count();
      // Cells past a series' last point are written empty, so every row has the same number of
      // cells.
      if (hasLabelColumn(k)) cell(out, has ? s.Labels().View(i) : QStringView(), false);
      if (flags & pdColors) cell(out, has ? ColorText(s.StoredPointColor(i)) : QString(), false);
      const auto value = [&](const TChartValueList* list) {
        number.clear();
        if (has) AppendValue(number, &s, (*list)[i]);
        cell(out, number, false);
      };
      if (flags & pdXValues) value(s.NotMandatoryValueList);
      value(s.MandatoryValueList);
      for (int l = 2; l < s.ValuesList().Count(); ++l) value(s.ValuesList()[l]);
    }
    out += QLatin1String("</tr>");
    out += CRLF;
  }
  out += QLatin1String("</table>");
  return out;
}

// ---- spreadsheet ---------------------------------------------------------------------

void TSeriesDataXLS::SaveToStream(TStream& stream) {
  // Row and column numbers are 16-bit words.
  constexpr int MaxCells = 65535;
  const std::vector<TChartSeries*> series = ExportedSeries();
  const uint8_t flags = PreparedFlags(ReferenceSeries());
  const int rows = RowCount();
  const int headerRows = IncludeHeader ? 1 : 0;
  // Counts the columns: the index, then for each series the optional text, colour and X columns
  // plus every value list but one. With the index, labels and X on and a series of three lists,
  // this gives 1 + (1 + 1 + 3 − 1) = 5.
  int columns = IncludeIndex ? 1 : 0;
  for (const TChartSeries* s : series)
    columns += ((flags & pdLabels) ? 1 : 0) + ((flags & pdColors) ? 1 : 0) + ((flags & pdXValues) ? 1 : 0) +
               s->ValuesList().Count() - 1;
  const int64_t sheetRows = int64_t(rows) + headerRows;
  // Checked before the first byte is written, so a sheet that is too large leaves the stream
  // untouched.
  if (sheetRows > MaxCells || columns > MaxCells)
    throw ChartException(Format(PloConst::PloMsgSpreadsheetTooLarge, {sheetRows, columns, MaxCells}));

  // Most sheets hold numbers: room for a number cell in every cell at once.
  stream.ExpectWrite(sheetRows * std::max(columns, 1) * NumberCellBytes + SheetFrameBytes);
  TCellWriter w(stream);
  // Writes the beginning-of-file record, then the dimensions record, which covers rows from 0 to
  // sheetRows and columns from 0 to columns.
  w.Record(0x0809, 8);
  for (uint16_t word : {0x0500, 0x0010, 0, 0}) w.Word(word);
  w.Record(0x0200, 10);
  for (int word : {0, int(sheetRows), 0, columns, 0}) w.Word(uint16_t(word));

  if (IncludeHeader) {
    int column = 0;
    // Header labels follow the same column order as the data loop below, one label per column.
    if (IncludeIndex) w.Label(0, column++, u"Index");
    for (const TChartSeries* s : series) {
      if (flags & pdLabels) w.Label(0, column++, u"Text");
      if (flags & pdColors) w.Label(0, column++, u"Colors");
      if (flags & pdXValues) w.Label(0, column++, s->NotMandatoryValueList->Name());
      w.Label(0, column++, s->MandatoryValueList->Name());
      for (int l = 2; l < s->ValuesList().Count(); ++l) w.Label(0, column++, s->ValuesList()[l]->Name());
    }
  }
  // What each series' cells read, looked up once: the loop below runs once a cell.
  struct TSheetSeries {
    const TChartSeries* Series;
    int Count;
    const double* X;
    // Nonzero at point i when that point is null.
    std::vector<uint8_t> Nulls;
    std::vector<const double*> Values;  // the mandatory list's, then the further lists'
    bool Rounded;                       // a number format is in force
  };
  std::vector<TSheetSeries> sheet;
  sheet.reserve(series.size());
  for (const TChartSeries* s : series) {
    TSheetSeries& c = sheet.emplace_back(
        TSheetSeries{s, s->Count(), s->NotMandatoryValueList->Value.data(), s->NullPoints(), {},
                     !FormatFor(s).isEmpty()});
    c.Values.push_back(s->MandatoryValueList->Value.data());
    for (int l = 2; l < s->ValuesList().Count(); ++l) c.Values.push_back(s->ValuesList()[l]->Value.data());
  }
  for (int i = 0; i < rows; ++i) {
    const int row = i + headerRows;
    int column = 0;
    if (IncludeIndex) w.Number(row, column++, i);
    for (const TSheetSeries& c : sheet) {
      const TChartSeries* s = c.Series;
      // Rounds to the format only when one is in force, which keeps FormattedValue's
      // format-and-read-back step off the common path.
      auto cell = [&](double value) { return c.Rounded ? FormattedValue(s, value) : value; };
      // Rows past a series' last point still fill all of that series' columns (empty labels for
      // the text columns, blank cells for the numbers), so the next series' columns stay in place.
      if (i >= c.Count) {
        if (flags & pdLabels) w.Label(row, column++, u"");
        if (flags & pdColors) w.Label(row, column++, u"");
        if (flags & pdXValues) w.Blank(row, column++);
        for (size_t k = 0; k < c.Values.size(); ++k) w.Blank(row, column++);
        continue;
      }
      if (flags & pdLabels) w.Label(row, column++, s->Labels().View(i));
      if (flags & pdColors) w.Label(row, column++, ColorText(s->StoredPointColor(i)));
      if (flags & pdXValues) w.Number(row, column++, cell(c.X[i]));
      // A null point keeps its label, colour and X, but its value cells are left blank.
      if (c.Nulls[size_t(i)]) {
        for (size_t k = 0; k < c.Values.size(); ++k) w.Blank(row, column++);
      } else {
        for (const double* values : c.Values) w.Number(row, column++, cell(values[i]));
      }
    }
  }
  // Writes the end-of-file record, then whatever the block still holds.
  w.Record(0x000A, 0);
  w.Flush();
}

// Builds the same bytes that SaveToStream writes, in memory.
QByteArray TSeriesDataXLS::AsBytes() {
  TMemoryStream bytes;
  SaveToStream(bytes);
  return bytes.Data();
}

// ---- JSON ----------------------------------------------------------------------------

QString TSeriesDataJSON::AsString() {
  QString out = QStringLiteral("{ \"chart\": [\r\n");
  const QString indent = QStringLiteral("  ");
  if (Series) {
    AppendSeries(out, *Series, indent);
    out += CRLF;
  } else {
    bool first = true;
    for (TChartSeries* s : ExportedSeries()) {
      // A comma goes before every series but the first, so the array has no trailing comma.
      if (!first) out += QLatin1Char(',');
      first = false;
      AppendSeries(out, *s, indent);
      out += CRLF;
    }
  }
  out += QLatin1String(" ]\r\n}\r\n");
  return out;
}

void TSeriesDataJSON::AppendNumber(QString& out, const TChartValueList& list, double value) const {
  // Non-finite values become null, since JSON has no number text for them.
  if (!std::isfinite(value)) {
    out += QLatin1String("null");
  } else if (list.DateTime() && DateTimeFormat == jdJavaScript) {
    // Gives milliseconds since UnixDateDelta, so UnixDateDelta + 1.5 days gives 129600000.
    AppendInt(out, int64_t(std::llround((value - UnixDateDelta) * 86400000.0)));
  } else {
    // Always uses '.' as the point, whatever the locale, and ValueFormat is not applied here.
    AppendShortest(out, value, QLatin1Char('.'));
  }
}

void TSeriesDataJSON::AppendSeries(QString& out, TChartSeries& series, const QString& s) const {
  const TPloTextEncoding encoding = WrittenEncoding();
  const uint8_t flags = PreparedFlags(&series);
  const int count = series.Count();
  out += s + QLatin1String("{\r\n");
  out += s + QLatin1String(" \"series\": {\r\n");
  const QString title = SeriesTitle(series);
  // The name key is left out entirely when the title is empty.
  if (!title.isEmpty()) {
    out += s + QLatin1String(" \"name\":");
    AppendJSONString(out, title, encoding);
    out += QLatin1String(",\r\n");
  }
  // Colours are written in stored order, not in ColorText's red-first order.
  out += s + QLatin1String(" \"color\":\"") + StoredOrderColorText(series.SeriesColor()) + QLatin1String("\",\r\n");
  out += s + QLatin1String(" \"point\": [\r\n");
  const QString pointIndent = s + QLatin1String("   ");
  for (int i = 0; i < count; ++i) {
    out += pointIndent;
    out += QLatin1String("{ \"value\":");
    // The value is written for every point, null or not; a non-finite one comes out as null.
    AppendNumber(out, *series.MandatoryValueList, (*series.MandatoryValueList)[i]);
    if (flags & pdXValues) {
      out += QLatin1String(", \"x\":");
      AppendNumber(out, *series.NotMandatoryValueList, (*series.NotMandatoryValueList)[i]);
    }
    if (flags & pdColors)
      out += QLatin1String(", \"color\":\"") + StoredOrderColorText(series.StoredPointColor(i)) + QLatin1Char('"');
    if (flags & pdLabels) {
      out += QLatin1String(", \"name\":");
      AppendJSONString(out, series.Labels().View(i), encoding);
    }
    out += QLatin1String(" }");
    // A comma follows every point but the last.
    if (i + 1 < count) out += QLatin1Char(',');
    out += CRLF;
  }
  out += s + QLatin1String(" ]\r\n");
  out += s + QLatin1String(" }\r\n");
  out += s + QLatin1Char('}');
}

}  // namespace plo
