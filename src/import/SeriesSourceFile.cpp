/*
 * Loads series points from a local file or a URL and parses delimited text into them. ReadAll
 * picks the file or URL path. ReadURL downloads synchronously through a process-wide,
 * mutex-guarded cache keyed by the trimmed address, and Load hands the bytes to LoadFromBytes. The
 * text source converts the bytes to UTF-8, splits records with TFieldReader, maps each value list
 * of the series to a field number and collects numbers and labels. ApplyPoints then adds them
 * inside one BeginUpdate/EndUpdate pair, and any bad record throws through Malformed, naming file,
 * line and cause.
 */
#include "import/SeriesSourceFile.h"

#include "engine/ChartException.h"
#include "export/TextEncodings.h"
#include "import/SpreadsheetSource.h"
#include "panel/PloConst.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>

namespace plo {

// ---- the file/URL source ---------------------------------------------------------------

PLO_PUBLISH(TPloSeriesSourceFile, TPloSeriesSource, table) {
  // Timeout is passed to ReadURL as milliseconds and is limited to 0 .. LongestTimeout.
  table.String("FileName", &TPloSeriesSourceFile::FileName, &TPloSeriesSourceFile::SetFileName);
  table.Bool("UseCache", &TPloSeriesSourceFile::UseCache, &TPloSeriesSourceFile::SetUseCache, false);
  table.Integer("Timeout", &TPloSeriesSourceFile::Timeout, &TPloSeriesSourceFile::SetTimeout,
                TPloSeriesSourceFile::DefaultTimeout)
      .Range(0, TPloSeriesSourceFile::LongestTimeout);
}

namespace {

// The downloads of the process by their exact (trimmed) address.
struct TURLCache {
  // The mutex guards Bodies, which every source in the process shares.
  std::mutex Lock;
  std::map<QString, QByteArray> Bodies;
};

TURLCache& URLCache() {
  // A function-local static is built on first use and lives until the process ends.
  static TURLCache cache;
  return cache;
}

}  // namespace

bool TPloSeriesSourceFile::IsURL(const QString& name) {
  // An http, https or ftp scheme anywhere in the name, in any letter case, counts as a URL, not
  // only at its start.
  const QString upper = name.trimmed().toUpper();
  return upper.contains(u"HTTP://") || upper.contains(u"HTTPS://") || upper.contains(u"FTP://");
}

void TPloSeriesSourceFile::ClearURLCache() {
  TURLCache& cache = URLCache();
  std::lock_guard<std::mutex> guard(cache.Lock);
  cache.Bodies.clear();
}

QByteArray TPloSeriesSourceFile::ReadURL(const QString& url, bool useCache, int timeoutMs) {
  const QString key = url.trimmed();
  TURLCache& cache = URLCache();
  if (useCache) {
    std::lock_guard<std::mutex> guard(cache.Lock);
    // A cache hit returns the stored bytes without any network access, however old the stored
    // download is.
    if (auto it = cache.Bodies.find(key); it != cache.Bodies.end()) return it->second;
  }
  // The download runs in a local event loop: the load is synchronous for its caller.
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(key)};
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Plo"));
  // Without the cache, Qt's HTTP cache is bypassed for both loading and saving, and the server is
  // asked not to answer from a cache.
  if (!useCache) {
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
  }
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Aborting makes the reply emit finished, which ends the loop.
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  // A negative timeout runs as 0.
  timer.start(std::max(timeoutMs, 0));
  // User input is held back while the loop runs, so the chart cannot be operated during the
  // download. A reply that has already finished skips the loop.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  timer.stop();
  // A timeout takes precedence over the error that the abort itself leaves on the reply.
  const QString message = timedOut ? Format(PloConst::PloMsgURLTimeout, {timeoutMs})
                          : reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                      : QString();
  const QByteArray body = message.isEmpty() ? reply->readAll() : QByteArray();
  delete reply;  // the manager goes with this call
  if (!message.isEmpty()) throw ChartException(Format(PloConst::PloMsgURLError, {key, message}));
  // Every successful download is stored, even with useCache off, so a later cached read gets the
  // newest body.
  std::lock_guard<std::mutex> guard(cache.Lock);
  cache.Bodies[key] = body;
  return body;
}

QByteArray TPloSeriesSourceFile::ReadAll() const {
  // A blank name fails before any file or network access.
  if (FFileName.trimmed().isEmpty()) throw ChartException(PloConst::PloMsgDataSourceNoFile);
  if (IsURL(FFileName)) return ReadURL(FFileName, FUseCache, FTimeout);
  QFile file(FFileName);
  // Open failures reuse the URL error message, with the file name in place of the address.
  if (!file.open(QIODevice::ReadOnly))
    throw ChartException(Format(PloConst::PloMsgURLError, {FFileName, file.errorString()}));
  return file.readAll();
}

void TPloSeriesSourceFile::Load() {
  // Nothing to read into (a source read from a chart file before its series is linked).
  if (!Series()) return;
  LoadFromBytes(ReadAll());
}

void TPloSeriesSourceFile::Malformed(const QString& where, const QString& what) const {
  throw ChartException(Format(PloConst::PloMsgDataSourceAt, {FFileName.trimmed(), where, what}));
}

void TPloSeriesSourceFile::ApplyPoints(std::vector<TChartValues>& values, const std::vector<QString>& labels) {
  TChartSeries* s = Series();
  if (!s || values.empty()) return;
  // EndUpdate runs on both the normal and the exception path, so a failing AddPoints does not
  // leave the series inside an update.
  s->BeginUpdate();
  try {
    // lmClear replaces the existing points; other modes append to them.
    if (LoadMode() == lmClear) s->Clear();
    // values is moved from, so the caller must not rely on its contents afterwards.
    s->AddPoints(std::move(values), labels);
  } catch (...) {
    s->EndUpdate();
    throw;
  }
  s->EndUpdate();
}

// ---- the delimited-text source ---------------------------------------------------------

PLO_PUBLISH(TPloSeriesSourceText, TPloSeriesSourceFile, table) { (void)table; }

namespace {

// The text as UTF-8 bytes: a byte-order mark decides, else valid UTF-8 stays, else the
// bytes are Windows-1252.
QByteArray AsUTF8(const QByteArray& bytes) {
  int markBytes = 0;
  // A byte-order mark decides the encoding and markBytes receives its length. Without a mark,
  // UTF-8 is assumed and then checked.
  const TPloTextEncoding encoding = DetectByteOrderMark(bytes, TPloTextEncoding::UTF8, markBytes);
  const QByteArrayView body = QByteArrayView(bytes).sliced(markBytes);
  if (encoding == TPloTextEncoding::UTF8) {
    // Valid UTF-8 is returned as it is, copied only when a mark must be cut off. Invalid bytes are
    // decoded as Windows-1252.
    if (QUtf8StringView(body).isValidUtf8()) return markBytes ? body.toByteArray() : bytes;
    return DecodeWindows1252(body).toUtf8();
  }
  return DecodeExportText(body, encoding).toUtf8();
}

// Reads one record's fields from `p` on; leaves `p` after its line end. Quoted fields may
// hold separators and line ends (counted into `line`).
class TFieldReader {
public:
  TFieldReader(const char* begin, const char* end, char separator, char quote)
      : FP(begin), FEnd(end), FSeparator(separator), FQuote(quote) {}
  bool AtEnd() const { return FP >= FEnd; }
  int Line = 1;

  // The fields of the next record; false at the end.
  void Next(std::vector<std::string_view>& fields) {
    // Views of the previous record that point into FUnquoted become invalid here, so callers must
    // finish with one record's fields before asking for the next.
    fields.clear();
    FUnquoted.clear();
    for (;;) {
      fields.push_back(Field());
      // Only the separator continues the record; a line end or the end of the text closes it.
      if (FP < FEnd && *FP == FSeparator) {
        ++FP;
        continue;
      }
      break;
    }
    // "\r\n", "\n" and a lone "\r" each end a record.
    if (FP < FEnd && *FP == '\r') ++FP;
    if (FP < FEnd && *FP == '\n') ++FP;
    // Line ends inside quotes are counted in Field, so Line keeps following the physical lines.
    ++Line;
  }

private:
  std::string_view Field() {
    // Quoting applies only when the field's first character is the quote. A quote inside an
    // unquoted field is kept as text.
    if (FQuote != 0 && FP < FEnd && *FP == FQuote) {
      const char* start = ++FP;
      bool doubled = false;
      while (FP < FEnd) {
        if (*FP == FQuote) {
          // A doubled quote is an escaped quote, not the end of the field.
          if (FP + 1 < FEnd && FP[1] == FQuote) {
            doubled = true;
            FP += 2;
            continue;
          }
          break;
        }
        if (*FP == '\n') ++Line;
        ++FP;
      }
      // An unterminated quote takes the rest of the text.
      std::string_view text(start, size_t(FP - start));
      if (FP < FEnd) ++FP;  // the closing quote
      // Anything between the closing quote and the separator belongs to the field.
      const char* rest = FP;
      while (FP < FEnd && *FP != FSeparator && *FP != '\r' && *FP != '\n') ++FP;
      // In the plain case the view points straight into the text, with no copy.
      if (!doubled && rest == FP) return text;
      std::string& out = FUnquoted.emplace_back();
      // Worked: "a""b"x gives text a""b and rest x; the loop keeps one quote of each pair,
      // producing a"bx.
      for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == FQuote) ++i;
      }
      out.append(rest, size_t(FP - rest));
      return out;
    }
    const char* start = FP;
    while (FP < FEnd && *FP != FSeparator && *FP != '\r' && *FP != '\n') ++FP;
    return std::string_view(start, size_t(FP - start));
  }

  const char* FP;
  const char* const FEnd;
  const char FSeparator, FQuote;
  // A deque keeps its elements' addresses when appending, so views of earlier unquoted fields stay
  // valid while more are added.
  std::deque<std::string> FUnquoted;  // fields with doubled quotes, undoubled (stable addresses)
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsBlankRecord(const std::vector<std::string_view>& fields) {
  // A line holding separators has several fields and so is not blank; its empty fields read as
  // NaN.
  return fields.size() == 1 && Trimmed(fields[0]).empty();
}

// The number a field holds ('.' as the point); NaN for an empty field; false when the
// field holds anything else.
bool ReadNumber(std::string_view field, double& value) {
  field = Trimmed(field);
  if (field.empty()) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // from_chars rejects a leading '+', so it is dropped first. The parse ignores the locale.
  if (field.front() == '+') field.remove_prefix(1);
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be consumed: "12abc" fails instead of reading 12.
  return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

}  // namespace

void TPloSeriesSourceText::LoadFromBytes(const QByteArray& bytes) {
  TChartSeries* s = Series();
  if (!s) return;
  const QByteArray text = AsUTF8(bytes);
  // Only ASCII separators and quotes fit the byte reader. A non-ASCII separator falls back to tab,
  // and a non-ASCII quote turns quoting off.
  const char separator = FieldSeparator.unicode() < 0x80 ? char(FieldSeparator.unicode()) : '\t';
  const char quote = TextQuotes.unicode() < 0x80 ? char(TextQuotes.unicode()) : 0;
  TFieldReader reader(text.constData(), text.constData() + text.size(), separator, quote);

  const TChartValueLists& lists = s->ValuesList();
  const int mandatory = lists.IndexOf(s->MandatoryValueList);
  const int notMandatory = lists.IndexOf(s->NotMandatoryValueList);
  std::vector<TChartValues> values(size_t(lists.Count()));
  std::vector<QString> labels;
  // Each value list's field: the mandatory one, X, then the further lists after ValueField.
  std::vector<int> fieldOf(size_t(lists.Count()), -1);
  fieldOf[size_t(mandatory)] = ValueField;
  fieldOf[size_t(notMandatory)] = XField;
  // Lists from index 2 on read consecutive fields after ValueField: with ValueField 1, list 2
  // reads field 2 and list 3 reads field 3.
  for (int l = 2, next = ValueField + 1; l < lists.Count(); ++l) fieldOf[size_t(l)] = next++;

  std::vector<std::string_view> fields;
  // An estimate of one point per 8 bytes, to limit reallocations while parsing.
  const size_t reserve = size_t(text.size() / 8);
  for (auto& v : values) v.reserve(reserve);
  // Header lines are skipped as records, so a quoted field spanning lines counts as a single
  // header line.
  for (int skipped = 0; skipped < HeaderLines && !reader.AtEnd(); ++skipped) reader.Next(fields);
  while (!reader.AtEnd()) {
    // Taken before Next so that errors name the line where the record starts.
    const int line = reader.Line;
    reader.Next(fields);
    if (IsBlankRecord(fields)) continue;
    // The number of points read so far, used as the value of any list without a field: with XField
    // -1, X runs 0, 1, 2, ...
    const size_t point = values[size_t(mandatory)].size();
    for (int l = 0; l < lists.Count(); ++l) {
      const int field = fieldOf[size_t(l)];
      double value = double(point);  // X without a field: the point's index
      if (field >= 0) {
        // A record too short for a mapped field ends the load; Malformed throws, so no point of
        // the file is applied.
        if (size_t(field) >= fields.size())
          Malformed(Format(PloConst::PloMsgDataSourceLine, {line}), Format(PloConst::PloMsgDataSourceNoValue, {field}));
        if (!ReadNumber(fields[size_t(field)], value))
          Malformed(Format(PloConst::PloMsgDataSourceLine, {line}),
                    Format(PloConst::PloMsgDataSourceNotNumber,
                           {QString::fromUtf8(fields[size_t(field)].data(), qsizetype(fields[size_t(field)].size()))}));
      }
      values[size_t(l)].push_back(value);
    }
    if (LabelField >= 0) {
      // A missing label field gives an empty label, keeping labels and points the same length.
      const std::string_view label = size_t(LabelField) < fields.size() ? fields[size_t(LabelField)] : std::string_view();
      labels.push_back(QString::fromUtf8(label.data(), qsizetype(label.size())));
    }
  }
  ApplyPoints(values, labels);
}

void RegisterSeriesSources() {
  // These classes go into the class registry only, not into a gallery.
  RegisterClasses({&TPloSeriesSourceText::StaticClass(),
                   &TPloSpreadsheetSource::StaticClass()});
}

}  // namespace plo
