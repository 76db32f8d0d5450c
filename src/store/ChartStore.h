#pragma once
// The native chart file: a whole chart (settings, series with their points and detail
// series, tools, animations) as one component stream, in binary form (after a 4-byte
// header), in text form, or written as XML.
#include "chart/Chart.h"
#include "platform/Streaming.h"

#include <functional>

namespace plo {

// The binary form starts with these two little-endian 16-bit words. Loading checks the
// magic only; the version is written for readers to come.
constexpr uint16_t ChartStreamMagic = 0x3060;
constexpr uint16_t ChartStreamVersion = 343;
constexpr int ChartHeaderBytes = 4;

// Asked with the message of an error met while loading: true goes on past the offending
// item, false raises the error.
using TProcPloCheckError = std::function<bool(const QString& message)>;

// The reader of chart files. Items of other versions or modules (an unknown class,
// property or identifier, an unconvertible value) are skipped unless CheckError refuses
// them. A block of stored data that cannot be read (a damaged "Data" block) is an error
// unless CheckError accepts skipping it: points are never dropped silently. A file changes
// only the chart it is read into: a record marked inherited that names another component
// of the chart's owner (another chart, its series, a control) is refused.
class TChartReader : public TReader {
public:
  using TReader::TReader;
  TProcPloCheckError CheckError;
  bool Error(const QString& message) override;
  bool BlockError(const QString& message) override;

protected:
  TComponent* FindInherited(const QString& name, TComponent* parent) override;
};

// Names of the chart class that older files use; they read as a TChart.
class TChartChart : public TChart {
  PLO_CLASS(TChartChart)
public:
  using TChart::TChart;
};

class TODBCChart : public TChart {
  PLO_CLASS(TODBCChart)
public:
  using TChart::TChart;
};

// Writes the 4 header bytes.
void WriteChartHeader(TStream& stream);
// Whether the stream starts with the binary header or a text form's "object" line (an
// "O" or "o"); the position is left where it was.
bool IsChartStream(TStream& stream);
// Whether the stream starts with the binary header; the position is left where it was.
bool IsBinaryChartStream(TStream& stream);
// The file name with "." and NativeFileExtension appended when it has no extension.
QString AddChartExtension(const QString& fileName);

// The binary form, or the text form with `textFormat`; every series' points are written
// with `includeData` and none without it. The chart is written without its name (unless
// it is being designed), so that a file loads into any chart.
void WriteChartToStream(TCustomChart* chart, TStream& stream, bool includeData, bool textFormat);
void WriteChartToFile(TCustomChart* chart, const QString& fileName, bool includeData, bool textFormat);
// The text form rewritten as XML (write only), with an XML declaration when `xmlHeader`.
void WriteChartToXMLStream(TCustomChart* chart, TStream& stream, bool includeData, bool xmlHeader);
void WriteChartToXMLFile(TCustomChart* chart, const QString& fileName, bool includeData, bool xmlHeader);

// Loads a chart file of either form into `chart`, from the stream's position on. The file
// is read whole into a new chart first; only then does `chart` give up its series, tools
// and settings for those read. A load that fails raises the error and leaves `chart` as
// it was. The chart keeps its name (an unnamed chart takes the stored one), its owner,
// its parent window and its event handlers. With `readExtraData`, Data blocks that follow
// the component stream are read into the series in order (a form of older files).
// Refused: a root record that is not a chart's, a record that reaches another component
// of the chart's owner (TChartReader), and anything after the chart (and its extra Data
// blocks) but blanks after the text form's last "end". A reference to a component that a
// third component owns ("Other.Series1") stays unresolved: a file reaches only the chart,
// and the owner's own components by name. A stream that is not in memory (a file) is read
// into memory once, whole.
void ReadChartFromStream(TCustomChart* chart, TStream& stream, bool readExtraData = false,
                         const TProcPloCheckError& checkError = {});
// Opens the file (after AddChartExtension) for reading, letting others read it too.
void ReadChartFromFile(TCustomChart* chart, const QString& fileName, const TProcPloCheckError& checkError = {});

// Binary input is copied whole; text input is compiled, after a header, into the binary
// form.
void ChartTextToBinary(TStream& input, TStream& output);
// Binary input is written as text, without its header; text input is copied whole.
void ChartBinaryToText(TStream& input, TStream& output);
// The text form (the stream from position 0) rewritten in place as XML: one element per
// object, one per part of a dotted property path, values in `value` attributes.
void ChartTextToXML(TStream& stream, bool xmlHeader);

// Registers the chart class aliases.
void RegisterChartStore();

}  // namespace plo
