/*
 * Turns a workbook's bytes into one worksheet's cells and fills a series from cell ranges of it.
 * ReadWorksheet looks at the first bytes and passes the whole buffer to one of three readers:
 * FreeXL through a temporary file, libzip with XML parsing, or a walk over binary records. Each
 * reader returns a TSheetCells map that holds only non-empty cells. LoadFromBytes then turns the
 * ranges named by the source and its value lists into one array per list plus labels, and checks
 * every cell before ApplyPoints touches the series, so any ChartException leaves the series as it
 * was.
 */
#include "import/SpreadsheetSource.h"

#include "engine/ChartException.h"
#include "export/TextEncodings.h"
#include "panel/PloConst.h"
#include "platform/SysUtils.h"

#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace plo {
namespace {

// The readers report failures through here, so the message names the origin and a location: a
// part, a sheet, a cell or a byte offset.
[[noreturn]] void WrongFile(const QString& origin, const QString& where) {
  throw ChartException(Format(PloConst::PloMsgDataSourceAt, {origin, where, PloConst::PloMsgDataSourceWrongFile}));
}

// Copies sizeof(T) bytes into a T with memcpy, so the position need not be aligned; callers check
// the remaining length before calling.
template <class T>
T ReadLE(const char* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

// ---- .xls through FreeXL -----------------------------------------------------------------

TSheetCells ReadXls(const QByteArray& bytes, const QString& sheet, const QString& origin) {
  // FreeXL opens files only: the bytes go through a temporary file.
  QTemporaryFile file;
  // The temporary file is removed when `file` goes out of scope. FreeXL has closed it by then,
  // because the guard below is declared later and is destroyed first.
  if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) WrongFile(origin, file.errorString());
  const void* handle = nullptr;
  if (freexl_open(QFile::encodeName(file.fileName()).constData(), &handle) != FREEXL_OK) WrongFile(origin, QStringLiteral("xls"));
  // Closes the FreeXL handle on every exit, including the throws below.
  const std::unique_ptr<const void, void (*)(const void*)> guard(handle, [](const void* h) { freexl_close(h); });
  unsigned int sheets = 0;
  freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
  // An empty sheet name picks sheet 0 at once. Otherwise the loop compares names without case and
  // stops at the first match; a workbook without sheets, or with no match, leaves -1 and fails.
  int chosen = sheets > 0 && sheet.isEmpty() ? 0 : -1;
  for (unsigned int i = 0; i < sheets && chosen < 0; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) == FREEXL_OK && name &&
        QString::fromUtf8(name).compare(sheet, Qt::CaseInsensitive) == 0)
      chosen = int(i);
  }
  if (chosen < 0) WrongFile(origin, sheet);
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(chosen)) != FREEXL_OK ||
      freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
    WrongFile(origin, sheet);
  TSheetCells cells;
  for (unsigned int r = 0; r < rows; ++r)
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue value;
      if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) WrongFile(origin, CellName(int(r), c));
      TSheetCells::TCell cell;
      // Date, datetime and time cells are kept as text, so a range covering them fails in
      // LoadFromBytes unless that text parses as a number. Other types are skipped: the continue
      // moves on to the next column without storing a cell.
      switch (value.type) {
        case FREEXL_CELL_INT:
          cell.IsNumber = true;
          cell.Number = value.value.int_value;
          break;
        case FREEXL_CELL_DOUBLE:
          cell.IsNumber = true;
          cell.Number = value.value.double_value;
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          cell.Text = QString::fromUtf8(value.value.text_value);
          break;
        default:
          continue;  // empty
      }
      cells.Cells[{int(r), int(c)}] = std::move(cell);
    }
  return cells;
}

// ---- .xlsx through libzip and QXmlStreamReader -------------------------------------------

class TZip {
public:
  TZip(const QByteArray& bytes, const QString& origin) : FOrigin(origin) {
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source reads `bytes` without copying (freep 0), so the buffer must outlive the
    // archive; ReadXlsx keeps both in the same scope.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (source) FZip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!FZip) {
      // zip_open_from_source does not take ownership of the source when it fails, so the source is
      // freed here before throwing.
      if (source) zip_source_free(source);
      const QString message = QString::fromUtf8(zip_error_strerror(&error));
      zip_error_fini(&error);
      WrongFile(origin, message);
    }
    zip_error_fini(&error);
  }
  // zip_discard closes the read-only archive without writing anything back.
  ~TZip() { zip_discard(FZip); }
  TZip(const TZip&) = delete;
  TZip& operator=(const TZip&) = delete;

  // The member's bytes; empty when `optional` and it is missing.
  QByteArray Read(const QString& name, bool optional = false) const {
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_name_locate(FZip, utf8.constData(), 0);
    if (index < 0) {
      if (optional) return {};
      WrongFile(FOrigin, name);
    }
    zip_stat_t stat;
    // A member that can be located but not described or opened is reported just like a missing
    // one.
    zip_file_t* file = zip_stat_index(FZip, zip_uint64_t(index), 0, &stat) == 0 ? zip_fopen_index(FZip, zip_uint64_t(index), 0) : nullptr;
    if (!file) WrongFile(FOrigin, name);
    QByteArray data;
    char buffer[64 * 1024];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) data.append(buffer, qsizetype(n));
    zip_fclose(file);
    // A negative read count means a damaged member; the file is closed first so nothing is left
    // open when WrongFile throws.
    if (n < 0) WrongFile(FOrigin, name);
    return data;
  }

private:
  zip_t* FZip = nullptr;
  const QString FOrigin;
};

// The text of the element the reader is on, its child elements' text included.
QString ElementText(QXmlStreamReader& xml) { return xml.readElementText(QXmlStreamReader::IncludeChildElements); }

TSheetCells ReadXlsx(const QByteArray& bytes, const QString& sheet, const QString& origin) {
  const TZip zip(bytes, origin);
  // The sheet's relationship id from the workbook, its part from the relationships.
  QString relation;
  {
    QXmlStreamReader xml(zip.Read(QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd() && relation.isEmpty())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
        const QXmlStreamAttributes a = xml.attributes();
        // An empty sheet name takes the first sheet element. The id is matched by its local name,
        // so a prefixed attribute such as r:id is found, and the outer loop stops at the first
        // sheet that yields one.
        if (sheet.isEmpty() || a.value(QLatin1String("name")).compare(sheet, Qt::CaseInsensitive) == 0)
          for (const QXmlStreamAttribute& attribute : a)
            if (attribute.name() == u"id") relation = attribute.value().toString();
      }
    // Names the workbook part when no sheet was asked for, otherwise the missing sheet.
    if (xml.hasError() || relation.isEmpty()) WrongFile(origin, sheet.isEmpty() ? QStringLiteral("xl/workbook.xml") : sheet);
  }
  QString part;
  {
    QXmlStreamReader xml(zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!xml.atEnd() && part.isEmpty())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship" && xml.attributes().value(QLatin1String("Id")) == relation)
        part = xml.attributes().value(QLatin1String("Target")).toString();
    if (part.isEmpty()) WrongFile(origin, relation);
    // A Target starting with '/' is taken from the package root and any other from xl/:
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
    part = part.startsWith(QLatin1Char('/')) ? part.mid(1) : QStringLiteral("xl/") + part;
  }
  QStringList shared;
  {
    // Shared strings are optional; without them the list stays empty and any cell of type s then
    // fails the index check below.
    QXmlStreamReader xml(zip.Read(QStringLiteral("xl/sharedStrings.xml"), true));
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") shared << ElementText(xml);
  }
  TSheetCells cells;
  QXmlStreamReader xml(zip.Read(part));
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"c") continue;
    const QString ref = xml.attributes().value(QLatin1String("r")).toString();
    const QString type = xml.attributes().value(QLatin1String("t")).toString();
    int row = 0, column = 0;
    if (!ParseCellName(ref, row, column)) WrongFile(origin, ref);
    QString value, inlineText;
    // Reads the cell's children up to its end tag: v holds the value or the shared-string index,
    // and is holds the inline text. Anything else is skipped so the reader stays in step.
    while (xml.readNextStartElement()) {
      if (xml.name() == u"v") value = xml.readElementText();
      else if (xml.name() == u"is") inlineText = ElementText(xml);
      else xml.skipCurrentElement();
    }
    TSheetCells::TCell cell;
    // Types s, inlineStr, str and e give text cells. Any other type with a value is parsed as a
    // number, and a cell with no value is left out of the map, so it reads as empty.
    if (type == u"s") {
      bool ok = false;
      const int index = value.toInt(&ok);
      if (!ok || index < 0 || index >= shared.size()) WrongFile(origin, CellName(row, column));
      cell.Text = shared[index];
    } else if (type == u"inlineStr") {
      cell.Text = inlineText;
    } else if (type == u"str" || type == u"e") {
      cell.Text = value;
    } else if (!value.isEmpty()) {
      cell.IsNumber = true;
      if (!TryStrToFloat(value, cell.Number, TFormatSettings::Default())) WrongFile(origin, CellName(row, column));
    } else {
      continue;
    }
    cells.Cells[{row, column}] = std::move(cell);
  }
  // Parser errors in the sheet part are reported only after the loop, with the part's path and the
  // parser's message; the cells read so far are dropped with the throw.
  if (xml.hasError()) WrongFile(origin, part + QStringLiteral(": ") + xml.errorString());
  return cells;
}

}  // namespace

// ---- our own cell records ------------------------------------------------------------------

TSheetCells ReadCellRecords(const QByteArray& bytes, const QString& origin) {
  TSheetCells cells;
  const char* p = bytes.constData();
  const char* const end = p + bytes.size();
  bool begun = false;
  // Each record is a 4-byte header (type, then length, two bytes each) followed by `length` data
  // bytes. The first record must have type 0x0809, and the walk ends at type 0x000A; running out
  // of bytes before that is an error naming the record's offset.
  for (;;) {
    if (end - p < 4) WrongFile(origin, QStringLiteral("byte %1").arg(p - bytes.constData()));
    const uint16_t type = ReadLE<uint16_t>(p), length = ReadLE<uint16_t>(p + 2);
    const char* data = p + 4;
    if (end - data < length) WrongFile(origin, QStringLiteral("byte %1").arg(p - bytes.constData()));
    p = data + length;
    if (!begun) {
      if (type != 0x0809) WrongFile(origin, QStringLiteral("byte 0"));
      begun = true;
      continue;
    }
    if (type == 0x000A) break;  // the end of the file
    // Type 1 still passes the length check below and is then skipped as a blank; only types 3 and
    // 4 become cells.
    if (type != 1 && type != 3 && type != 4) continue;  // dimensions and others
    // `p` has already moved past this record, so the offset of its header is worked out from
    // `data`.
    if (length < 7) WrongFile(origin, QStringLiteral("byte %1").arg(data - bytes.constData() - 4));
    const int row = ReadLE<uint16_t>(data), column = ReadLE<uint16_t>(data + 2);
    TSheetCells::TCell cell;
    if (type == 3) {
      // A number record holds the row (2 bytes), the column (2), 3 bytes this reader does not use,
      // then an 8-byte double at offset 7: exactly 15 bytes.
      if (length != 15) WrongFile(origin, CellName(row, column));
      cell.IsNumber = true;
      cell.Number = ReadLE<double>(data + 7);
    } else if (type == 4) {
      // Byte 7 holds the text length and must match the rest of the record: a record length of 12
      // means 4 text bytes, decoded as Windows-1252.
      if (length < 8 || uint8_t(data[7]) != length - 8) WrongFile(origin, CellName(row, column));
      cell.Text = DecodeWindows1252(QByteArrayView(data + 8, length - 8));
    } else {
      continue;  // a blank
    }
    cells.Cells[{row, column}] = std::move(cell);
  }
  return cells;
}

TSheetCells ReadWorksheet(const QByteArray& bytes, const QString& sheet, const QString& origin) {
  // Any other start fails, naming byte 0.
  if (bytes.startsWith("\x09\x08")) return ReadCellRecords(bytes, origin);
  if (bytes.startsWith("\xD0\xCF\x11\xE0")) return ReadXls(bytes, sheet, origin);
  if (bytes.startsWith("PK\x03\x04")) return ReadXlsx(bytes, sheet, origin);
  WrongFile(origin, QStringLiteral("byte 0"));
}

const TSheetCells::TCell* TSheetCells::At(int row, int column) const {
  const auto it = Cells.find({row, column});
  return it == Cells.end() ? nullptr : &it->second;
}

bool ParseCellName(const QString& name, int& row, int& column) {
  // Letters, then digits, after trimming, upper-casing and dropping every '$'. "$b$3" gives c 2
  // and r 3, so row 2 and column 1; "AA10" gives c 27, so column 26.
  const QString s = name.trimmed().toUpper().remove(QLatin1Char('$'));
  qsizetype i = 0;
  int64_t c = 0, r = 0;
  while (i < s.size() && s[i] >= u'A' && s[i] <= u'Z' && c < 100000) c = c * 26 + (s[i++].unicode() - 'A' + 1);
  const qsizetype digits = i;
  while (i < s.size() && s[i].isDigit() && r < 100000000) r = r * 10 + s[i++].digitValue();
  // Rejects a name with no letters, no digits or trailing text, row 0, a column past 16384 or a
  // row past 1048576.
  if (digits == 0 || i == digits || i != s.size() || r < 1 || c > 16384 || r > 1048576) return false;
  row = int(r - 1);
  column = int(c - 1);
  return true;
}

QString CellName(int row, int column) {
  QString letters;
  // Letters in bijective base 26. Column 27 starts at c 28, which gives 'B', then c 1, which gives
  // 'A', so "AB"; row 2 then appends "3".
  for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar(char16_t('A' + (c - 1) % 26)));
  return letters + QString::number(row + 1);
}

// ---- the source ------------------------------------------------------------------------------

PLO_PUBLISH(TPloSpreadsheetSource, TPloSeriesSourceFile, table) { (void)table; }

std::vector<std::pair<int, int>> TPloSpreadsheetSource::RangeCells(const QString& from, const QString& to) const {
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!ParseCellName(from, r1, c1)) Malformed(Format(PloConst::PloMsgDataSourceCell, {from}), PloConst::PloMsgDataSourceWrongFile);
  if (!ParseCellName(to.isEmpty() ? from : to, r2, c2))
    Malformed(Format(PloConst::PloMsgDataSourceCell, {to}), PloConst::PloMsgDataSourceWrongFile);
  // Reversed corners are swapped, so C3:B2 reads like B2:C3. An empty `to` makes the range the
  // single cell `from`.
  if (r2 < r1) std::swap(r1, r2);
  if (c2 < c1) std::swap(c1, c2);
  std::vector<std::pair<int, int>> cells;
  cells.reserve(size_t(r2 - r1 + 1) * size_t(c2 - c1 + 1));
  // Row by row: B2:C3 lists (1,1), (1,2), (2,1), (2,2).
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) cells.emplace_back(r, c);
  return cells;
}

void TPloSpreadsheetSource::LoadFromBytes(const QByteArray& bytes) {
  TChartSeries* s = Series();
  if (!s) return;
  // The whole sheet is parsed before any list is built; errors name the trimmed file name.
  const TSheetCells sheet = ReadWorksheet(bytes, WorkSheet, FileName().trimmed());
  const TChartValueLists& lists = s->ValuesList();
  // "A1:A10", or the range properties for the mandatory list.
  const auto rangeOf = [&](const TChartValueList* list) -> std::vector<std::pair<int, int>> {
    // RangeFrom takes priority over the mandatory list's own ValueSource. A ValueSource without
    // ':' splits into one part, so first and last are the same cell; a list without a ValueSource
    // yields no cells.
    if (list == s->MandatoryValueList && !RangeFrom.isEmpty()) return RangeCells(RangeFrom, RangeTo);
    if (list->ValueSource().isEmpty()) return {};
    const QStringList ends = list->ValueSource().split(QLatin1Char(':'));
    return RangeCells(ends.first(), ends.last());
  };
  const std::vector<std::pair<int, int>> mandatoryCells = rangeOf(s->MandatoryValueList);
  // The mandatory range fixes the point count, and every list gets exactly this many entries;
  // cells beyond it in longer ranges are ignored. With no mandatory range the count is 0 and the
  // series gets no points.
  const size_t count = mandatoryCells.size();
  std::vector<TChartValues> values(size_t(lists.Count()));
  for (int l = 0; l < lists.Count(); ++l) {
    const TChartValueList* list = lists[l];
    const std::vector<std::pair<int, int>> cells = list == s->MandatoryValueList ? mandatoryCells : rangeOf(list);
    TChartValues& out = values[size_t(l)];
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
      if (i >= cells.size()) {
        // A list without (enough) cells: X counts the points, others are null.
        out[i] = list == s->NotMandatoryValueList ? double(i) : std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      const auto [row, column] = cells[i];
      const TSheetCells::TCell* cell = sheet.At(row, column);
      // A missing cell becomes NaN, a null point. A text cell must parse as a number, otherwise
      // the load stops here, naming the cell, before ApplyPoints runs.
      if (!cell) {
        out[i] = std::numeric_limits<double>::quiet_NaN();
      } else if (cell->IsNumber) {
        out[i] = cell->Number;
      } else {
        double number = 0;
        if (!TryStrToFloat(cell->Text, number, TFormatSettings::Default()))
          Malformed(Format(PloConst::PloMsgDataSourceCell, {CellName(row, column)}),
                    Format(PloConst::PloMsgDataSourceNotNumber, {cell->Text}));
        out[i] = number;
      }
    }
  }
  // Labels, when asked for, are padded to the point count with empty strings; number cells are
  // formatted as text.
  std::vector<QString> labels;
  if (!LabelsFrom.isEmpty()) {
    const std::vector<std::pair<int, int>> cells = RangeCells(LabelsFrom, LabelsTo);
    labels.resize(count);
    for (size_t i = 0; i < count && i < cells.size(); ++i)
      if (const TSheetCells::TCell* cell = sheet.At(cells[i].first, cells[i].second))
        labels[i] = cell->IsNumber ? FloatToStr(cell->Number) : cell->Text;
  }
  ApplyPoints(values, labels);
}

}  // namespace plo
