#pragma once
// Series data sources that read points from a file or a web address: the file/URL source
// (the fetching), the delimited-text source (the field rules) and the spreadsheet source
// (SpreadsheetSource.h).
//
// Every load reads and checks the whole input first and only then replaces the series'
// points: a malformed file, an unreachable address or a cell of the wrong type raises
// ChartException naming the file (or address) and the line or cell, and leaves the series
// as it was.
#include "engine/ChartSeries.h"

#include <vector>

namespace plo {

class TPloSeriesSourceFile : public TPloSeriesSource {
  PLO_CLASS(TPloSeriesSourceFile)
public:
  using TPloSeriesSource::TPloSeriesSource;

  // A file name, or a web address (see IsURL).
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& value) { FFileName = value; }
  // Serve an address fetched before from the process-wide cache instead of asking again.
  bool UseCache() const { return FUseCache; }
  void SetUseCache(bool value) { FUseCache = value; }
  // How long a download may take, in milliseconds.
  int Timeout() const { return FTimeout; }
  void SetTimeout(int value) { FTimeout = CheckedInteger("Timeout", value); }
  static constexpr int DefaultTimeout = 30000;
  static constexpr int LongestTimeout = 3'600'000;  // an hour

  // Reads FileName (ChartException when it is empty, unreadable or malformed), then hands
  // the points to the series; nothing without a series.
  void Load() override;

  // Whether the trimmed name holds "http://", "https://" or "ftp://" (in any case).
  static bool IsURL(const QString& name);
  // The body of a download, sent with the agent name "Plo" and, without `useCache`, asking
  // every cache on the way for a fresh answer. The downloads of the process are kept by
  // their exact address (trimmed); with `useCache` a kept one is served without asking.
  // Raises ChartException with the address and the network's message, or the timeout's.
  static QByteArray ReadURL(const QString& url, bool useCache, int timeoutMs);
  // Forgets every kept download.
  static void ClearURLCache();

protected:
  // The whole input as read from the file or the address.
  QByteArray ReadAll() const;
  // Replaces (lmClear) or extends (lmAppend) the series' points with these, in one update
  // bracket (TChartSeries::AddPoints, which may take the arrays whole): `values` holds one
  // array per value list of the series, in list order, each with an entry per point;
  // `labels` is empty or the same length.
  void ApplyPoints(std::vector<TChartValues>& values, const std::vector<QString>& labels);
  // ChartException with "FileName, where: what".
  [[noreturn]] void Malformed(const QString& where, const QString& what) const;

private:
  // Reads the points from the whole input.
  virtual void LoadFromBytes(const QByteArray& bytes) = 0;

  QString FFileName;
  bool FUseCache = false;
  int FTimeout = DefaultTimeout;
};

// Delimited text, one point per line: fields separated by FieldSeparator, a field between
// TextQuotes holds separators and line ends, and a doubled quote inside stands for one.
// HeaderLines lines are skipped first, blank lines anywhere. Fields are numbered from 0:
// the mandatory value from ValueField, X from XField (none: -1, the X values are the point
// indexes), the label from LabelField (none: -1), the further value lists from the fields
// after ValueField, one each. Numbers are written with '.', optionally with an exponent; an
// empty value field makes a null point. Text with a UTF-8 or UTF-16 byte-order mark is read
// in that encoding, other text as UTF-8 when it is valid UTF-8, else as Windows-1252.
class TPloSeriesSourceText : public TPloSeriesSourceFile {
  PLO_CLASS(TPloSeriesSourceText)
public:
  using TPloSeriesSourceFile::TPloSeriesSourceFile;
  QChar FieldSeparator = QLatin1Char('\t');
  QChar TextQuotes = QLatin1Char('"');
  int HeaderLines = 0;
  int LabelField = -1;
  int XField = -1;
  int ValueField = 0;

private:
  void LoadFromBytes(const QByteArray& bytes) override;
};

// Registers the source classes.
void RegisterSeriesSources();

}  // namespace plo
