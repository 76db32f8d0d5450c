#pragma once
// The points of one series, or of the series of a chart, written out as delimited text,
// XML, an HTML table, a binary spreadsheet of cell records, or JSON.
//
// The settings (all but SeriesList, a list no property kind holds) are published
// properties, so an exporter's choices can be stored, copied and edited by name.
//
// Every export first picks a reference series (the one series, else the chart's first
// valid series with points) and takes its point-data flags as the native format computes
// them, over every point: an X column when its X values are not 0, 1, 2, ..., labels when
// a point has one (and IncludeLabels), colours exactly when IncludeColors. Text, HTML and
// the spreadsheet apply those flags to every series; XML and JSON take each series' own.
#include "export/ExportData.h"

#include <vector>

namespace plo {

class TChartSeries;
class TChartValueList;
class TCustomChart;

class TSeriesData : public TPloExportData {
  PLO_CLASS(TSeriesData)
public:
  // Either may be null: no series exports the chart's (valid) series, no chart and no
  // series exports nothing but the format's framing.
  TSeriesData(TCustomChart* chart, TChartSeries* series);

  TCustomChart* Chart;
  TChartSeries* Series;
  // When not empty, only these series of the chart are exported.
  std::vector<TChartSeries*> SeriesList;
  bool IncludeIndex = false;
  bool IncludeHeader = false;
  bool IncludeLabels = true;
  bool IncludeColors = false;
  // Numbers in each series' own ValueFormat, else in ValueFormat.
  bool UseSeriesFormat = false;
  // Empty: the shortest text that reads back as the same number.
  QString ValueFormat;

  // True when SeriesList is empty, or `series` is Series or in SeriesList.
  bool ValidSeries(const TChartSeries* series) const;
  // The value in the format in force for `series` (see UseSeriesFormat), with the current
  // decimal separator; non-finite values as "NAN", "INF", "-INF".
  QString ValueToString(const TChartSeries* series, double value) const;

  // The text in FileEncoding, or Windows-1252 when there is none, after the encoding's
  // byte-order mark (if it has one).
  void SaveToStream(TStream& stream) override;

protected:
  // The series written: Series alone, else the chart's valid series in list order.
  std::vector<TChartSeries*> ExportedSeries() const;
  // Series, else the first valid series of the chart that has points; may be null.
  TChartSeries* ReferenceSeries() const;
  // The point-data flags (TPointDataFlag bits) an export uses for `series` (none for null).
  uint8_t PreparedFlags(const TChartSeries* series) const;
  // Series' point count, else the largest among the exported series.
  int RowCount() const;
  // The encoding SaveToStream writes (markup formats write the characters it lacks as
  // character references).
  virtual TPloTextEncoding WrittenEncoding() const;
  // Appends ValueToString(series, value).
  void AppendValue(QString& out, const TChartSeries* series, double value) const;
  // The value as the spreadsheet cell holds it: rounded by the format in force, if any.
  double FormattedValue(const TChartSeries* series, double value) const;
  // "#rrggbb", or "#aarrggbb" when the colour's top byte is not 0.
  static QString ColorText(int color);
  // The series' Title when not blank, else its name.
  static QString SeriesTitle(const TChartSeries& series);
  // The series' ValueFormat with UseSeriesFormat, else ValueFormat.
  const QString& FormatFor(const TChartSeries* series) const;
};

// Fields joined by TextDelimiter, one line (CR LF) per row and a final CR LF. Labels and
// header fields are put between TextQuotes (a quote inside is doubled); numbers and
// colours are not, date-times are, as the current date-and-time text.
class TSeriesDataText : public TSeriesData {
  PLO_CLASS(TSeriesDataText)
public:
  TSeriesDataText(TCustomChart* chart, TChartSeries* series) : TSeriesData(chart, series) {}
  QChar TextDelimiter = QLatin1Char('\t');
  QString TextQuotes;
  QString AsString() override;

private:
  QString Quoted(const QString& text) const;
};

// Each series as a <series> element of <point> elements (in a <chart> element for several),
// after an XML declaration with IncludeHeader. Text is escaped for attribute values.
class TSeriesDataXML : public TSeriesData {
  PLO_CLASS(TSeriesDataXML)
public:
  TSeriesDataXML(TCustomChart* chart, TChartSeries* series);
  // The encoding the file is written in when FileEncoding is none ("UTF-16", "UTF-8",
  // "windows-1252", "ISO-8859-1", "US-ASCII", "UTF-7"; another name writes UTF-8). The
  // declaration always names the encoding of the bytes written. Stored when it differs
  // from DefaultEncoding.
  QString Encoding;
  static const QString DefaultEncoding;
  QString AsString() override;

protected:
  TPloTextEncoding WrittenEncoding() const override;

private:
  void AppendSeries(QString& out, TChartSeries& series) const;
};

// An HTML table, one row per point index, with a header row with IncludeHeader.
class TSeriesDataHTML : public TSeriesData {
  PLO_CLASS(TSeriesDataHTML)
public:
  TSeriesDataHTML(TCustomChart* chart, TChartSeries* series) : TSeriesData(chart, series) {}
  // Only the first exported series has a label column.
  bool FirstSeriesLabels = false;
  QString AsString() override;
};

// A spreadsheet of the old binary cell-record kind (one sheet, no formats): a
// beginning-of-file record, the sheet's dimensions, one record per cell, row by row, and
// the end-of-file record. Rows and columns are 16-bit: a sheet of more than 65,535 of
// either is refused with ChartException before a byte is written.
class TSeriesDataXLS : public TSeriesData {
  PLO_CLASS(TSeriesDataXLS)
public:
  TSeriesDataXLS(TCustomChart* chart, TChartSeries* series) : TSeriesData(chart, series) {}
  // The records.
  QByteArray AsBytes();
  void SaveToStream(TStream& stream) override;
};

PLO_ENUM(TJSONDateTimeFormat, jdTimeStamp, jdJavaScript)

// {"chart": [ one block per series with its name, colour and points ]}. Numbers always
// use '.', text is escaped, values that are not finite are null. The colours keep the
// stored order of their bytes: blue high, red low ("#0000ff" is red).
class TSeriesDataJSON : public TSeriesData {
  PLO_CLASS(TSeriesDataJSON)
public:
  TSeriesDataJSON(TCustomChart* chart, TChartSeries* series) : TSeriesData(chart, series) {}
  // jdJavaScript writes date-time values as whole milliseconds since 1970-01-01.
  TJSONDateTimeFormat DateTimeFormat = jdTimeStamp;
  QString AsString() override;

private:
  void AppendSeries(QString& out, TChartSeries& series, const QString& indent) const;
  void AppendNumber(QString& out, const TChartValueList& list, double value) const;
};

}  // namespace plo
