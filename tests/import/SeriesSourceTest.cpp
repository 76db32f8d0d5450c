// The data sources that read points from files and web addresses: the delimited-text field
// rules, every error naming its line or cell and leaving the series as it was, downloads
// from a server on the loopback address (success, 404, timeout, the cache), workbooks
// written by other programs, and the round trip of the exporters that have a reader.
#include "import/SpreadsheetSource.h"

#include "Initialize.h"
#include "chart/Chart.h"
#include "engine/ChartException.h"
#include "export/SeriesData.h"
#include "panel/PloConst.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "series/BarSeries.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace plo {
namespace {

// Marks an expected null value; such entries are compared through ExpectValues, since NaN never
// equals NaN.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Copies only the first Count() entries of Value, the points the list holds.
std::vector<double> Values(const TChartValueList& l) { return std::vector<double>(l.Value.begin(), l.Value.begin() + l.Count()); }

// One label per point, in point order.
std::vector<QString> Labels(const TChartSeries& s) {
  std::vector<QString> labels;
  for (int i = 0; i < s.Count(); ++i) labels.push_back(s.Labels()[i]);
  return labels;
}

// NaN equals NaN: null values compare as nulls.
void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected) {
  // Sizes first, so the indexing below stays in range; a mismatch returns from this function.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    // An expected NaN asks for a NaN, because EXPECT_EQ would fail even when both are NaN.
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << "at " << i;
    } else {
      EXPECT_EQ(actual[i], expected[i]) << "at " << i;
    }
  }
}

struct TSetup {
  // Registrations first, then the series is put on the chart before its name and point are set.
  TSetup() {
    PloEnsureInitialized();
    Chart->AddSeries(Series);
    Series->SetName(QStringLiteral("S"));
    // Points a failed load must leave in place.
    Series->AddXY(100, 1, QStringLiteral("before"));
    // The temporary folder must exist before Write places files in it.
    EXPECT_TRUE(Dir.isValid());
  }
  // Writes the bytes into the temporary folder and returns the full path for SetFileName.
  QString Write(const char* name, const QByteArray& bytes) const {
    const QString path = Dir.filePath(QLatin1String(name));
    QFile f(path);
    // An open failure is recorded but not fatal; the path is returned anyway.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Exactly the one point from the constructor: X 100, Y 1, label "before".
  void ExpectUnchanged() const {
    EXPECT_EQ(Values(*Series->XValues()), std::vector<double>{100});
    EXPECT_EQ(Values(*Series->YValues()), std::vector<double>{1});
    EXPECT_EQ(Labels(*Series), std::vector<QString>{QStringLiteral("before")});
  }
  // First member, so it is built before the constructor body checks it and destroyed after Owner.
  QTemporaryDir Dir;
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  // Created with Owner; the constructor body adds it to Chart.
  TBarSeries* Series = new TBarSeries(&Owner);
};

// ---- delimited text ------------------------------------------------------------------------

struct TTextCase {
  const char* Name;
  QByteArray Bytes;
  char Separator;
  // A field of -1 is not read: with XField -1 the X values are the point indexes 0, 1, 2, and with
  // LabelField -1 every label is empty.
  int HeaderLines, LabelField, XField, ValueField;
  // Expected values after the load; NaN marks a null.
  std::vector<double> X, Y;
  std::vector<QString> Labels;
};

TEST(SeriesSourceText, FieldRules) {
  // The rows check that CR LF and a lone LF both end a line and blank lines add no point; header
  // lines are skipped; a quoted field keeps separators and line breaks, and a doubled quote stands
  // for one; an empty value is null, and spaces or a leading + around a number are ignored; a line
  // too short for the label field gives an empty label; UTF-8 with or without a byte-order mark,
  // UTF-16 with one, and bytes read as Windows-1252 all give the expected labels.
  const TTextCase cases[] = {
      {"TabbedValuesOnly", "5\r\n7\n\n-2.5e1\r\n", '\t', 0, -1, -1, 0, {0, 1, 2}, {5, 7, -25}, {"", "", ""}},
      {"HeaderQuotesLabelsX", "\"Text\",\"X\",\"Y\"\r\n\"a,b\",1,2.5\r\n\"say \"\"hi\"\"\",2,+3\r\n\r\n", ',', 1, 0, 1, 2,
       {1, 2}, {2.5, 3}, {QStringLiteral("a,b"), QStringLiteral("say \"hi\"")}},
      {"QuotedLineEnd", "\"two\r\nlines\";1;2\r\n", ';', 0, 0, 1, 2, {1}, {2}, {QStringLiteral("two\r\nlines")}},
      {"EmptyValueIsNull", "1\t\r\n2\t 3 \r\n", '\t', 0, -1, 0, 1, {1, 2}, {NaN, 3}, {"", ""}},
      {"MissingLabelIsEmpty", "1\r\n2\tb\r\n", '\t', 0, 1, -1, 0, {0, 1}, {1, 2}, {QString(), QStringLiteral("b")}},
      {"UTF8Label", "caf\xc3\xa9\t1\r\n", '\t', 0, 0, -1, 1, {0}, {1}, {QStringLiteral("caf\u00e9")}},
      {"Windows1252Label", "caf\xe9 \x80\t1\r\n", '\t', 0, 0, -1, 1, {0}, {1}, {QStringLiteral("caf\u00e9 \u20ac")}},
      {"UTF16WithMark", QByteArray("\xff\xfe", 2) + QByteArray("\xe9\0\t\0""4\0\r\0\n\0", 10), '\t', 0, 0, -1, 1, {0}, {4},
       {QStringLiteral("\u00e9")}},
      {"UTF8WithMark", "\xef\xbb\xbf\xe2\x82\xac\t4\r\n", '\t', 0, 0, -1, 1, {0}, {4}, {QStringLiteral("\u20ac")}},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh setup per row, so each load starts from the single "before" point.
    TSetup s;
    TPloSeriesSourceText source(&s.Owner);
    source.SetSeries(s.Series);
    source.SetFileName(s.Write("data.txt", c.Bytes));
    source.FieldSeparator = QLatin1Char(c.Separator);
    source.HeaderLines = c.HeaderLines;
    source.LabelField = c.LabelField;
    source.XField = c.XField;
    source.ValueField = c.ValueField;
    // None of the expected lists holds the "before" point, so the default load mode replaces the
    // series' points.
    source.SetActive(true);  // loads
    ExpectValues(Values(*s.Series->XValues()), c.X);
    ExpectValues(Values(*s.Series->YValues()), c.Y);
    EXPECT_EQ(Labels(*s.Series), c.Labels);
  }
}

TEST(SeriesSourceText, AppendModeKeepsThePoints) {
  TSetup s;
  TPloSeriesSourceText source(&s.Owner);
  source.SetSeries(s.Series);
  // Append keeps the constructor's point: Y becomes 1, then the file's 2.
  source.SetLoadMode(lmAppend);
  source.XField = 0;
  source.ValueField = 1;
  source.SetFileName(s.Write("data.txt", "200\t2\r\n"));
  // Load reads the file directly, without activating the source.
  source.Load();
  EXPECT_EQ(Values(*s.Series->YValues()), (std::vector<double>{1, 2}));
}

TEST(SeriesSourceText, ErrorsNameTheLineAndChangeNothing) {
  const struct {
    const char* Name;
    QByteArray Bytes;
    QString Where, What;
  } cases[] = {
      {"NotANumber", "1\t2\r\n\r\n2\tx7\r\n", QStringLiteral("line 3"), QStringLiteral("\"x7\" is not a number")},
      {"TrailingText", "1\t2\r\n\r\n2\t7 kg\r\n", QStringLiteral("line 3"), QStringLiteral("\"7 kg\" is not a number")},
      {"CommaDecimal", "1\t2,5\r\n", QStringLiteral("line 1"), QStringLiteral("\"2,5\" is not a number")},
      {"MissingField", "1\t2\r\n3\r\n", QStringLiteral("line 2"), QStringLiteral("no value in column 1")},
      {"AfterQuotedLines", "1\t\"a\nb\"\r\n2\tz\r\n", QStringLiteral("line 1"), QStringLiteral("\"a\nb\" is not a number")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSetup s;
    TPloSeriesSourceText source(&s.Owner);
    source.SetSeries(s.Series);
    source.XField = 0;
    source.ValueField = 1;
    const QString path = s.Write("bad.txt", c.Bytes);
    source.SetFileName(path);
    // The message is the data-source format filled with path, place and reason, matched exactly.
    EXPECT_EQ(test::ErrorOf<ChartException>([&] { source.Load(); }),
              Format(PloConst::PloMsgDataSourceAt, {path, c.Where, c.What}));
    // A failed load leaves the constructor's point untouched, even when earlier lines parsed.
    s.ExpectUnchanged();
  }
  TSetup s;
  TPloSeriesSourceText source(&s.Owner);
  source.SetSeries(s.Series);
  // No file name set gives a fixed message without a path.
  EXPECT_EQ(test::ErrorOf<ChartException>([&] { source.Load(); }), PloConst::PloMsgDataSourceNoFile);
  source.SetFileName(s.Dir.filePath(QStringLiteral("nothing.txt")));
  // For a file that does not exist only the start is pinned: the file name followed by a space.
  EXPECT_TRUE(test::ErrorOf<ChartException>([&] { source.Load(); }).startsWith(source.FileName() + QLatin1Char(' ')));
  s.ExpectUnchanged();
}

// ---- downloads -------------------------------------------------------------------------------

// An HTTP server on 127.0.0.1 in the test's thread: the download's local event loop serves
// it. "/slow" never answers; paths it does not know get a 404.
class THttpServer {
public:
  THttpServer() {
    // Any free port on the loopback address; URL reads the port actually chosen.
    EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost));
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
      // Takes every pending connection, not just the first.
      while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        // A request may arrive over several reads; Serve is called on each and buffers until the
        // headers are complete.
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Serve(socket); });
        // The socket is deleted once the client hangs up.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString URL(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(QLatin1String(path)); }
  std::map<QByteArray, QByteArray> Bodies;
  // Every parsed request, /slow included, so tests can count server hits.
  std::vector<QByteArray> Requests;  // the paths asked for, in order
  QByteArray LastAgent;

private:
  void Serve(QTcpSocket* socket) {
    // Per-socket buffer, created empty on the first read.
    QByteArray& request = FPending[socket];
    request += socket->readAll();
    // Headers end at the first blank line; until then, wait for more bytes.
    if (!request.contains("\r\n\r\n")) return;
    const QList<QByteArray> lines = request.split('\n');
    // The request line reads "GET /path HTTP/1.1", so the second word is the path; value(1) gives
    // an empty path if it is missing.
    const QByteArray path = lines[0].split(' ').value(1);
    for (const QByteArray& line : lines)
      if (line.toLower().startsWith("user-agent:")) LastAgent = line.mid(11).trimmed();
    // The buffer is dropped as soon as the request is parsed.
    FPending.erase(socket);
    Requests.push_back(path);
    // No reply and no disconnect, so the client waits until its own timeout.
    if (path == "/slow") return;
    const auto it = Bodies.find(path);
    // An unknown path gets 404 and a short text body.
    const QByteArray status = it == Bodies.end() ? "404 Not Found" : "200 OK";
    const QByteArray body = it == Bodies.end() ? QByteArray("no such file") : it->second;
    // Content-Length and Connection: close tell the client where the body ends.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
  }
  QTcpServer FServer;
  std::map<QTcpSocket*, QByteArray> FPending;
};

TEST(SeriesSourceURL, AddressesAreRecognised) {
  const struct {
    const char* Name;
    bool URL;
  } cases[] = {{"http://host/a.txt", true}, {"  HTTPS://host/a.txt ", true}, {"ftp://host/a", true},
               {"https:/host", false},      {"C:\\data\\http.txt", false},  {"/tmp/https-data.csv", false}};
  // Schemes match in any case and surrounding spaces are ignored; ftp counts; a single slash after
  // the scheme does not; paths that merely contain "http" are not addresses.
  for (const auto& c : cases) EXPECT_EQ(TPloSeriesSourceFile::IsURL(QLatin1String(c.Name)), c.URL) << c.Name;
}

TEST(SeriesSourceURL, DownloadsWithTheAgentNameAndReportsFailures) {
  // Empties the class-wide download cache, so an earlier test's download cannot answer this one.
  TPloSeriesSourceFile::ClearURLCache();
  THttpServer server;
  server.Bodies["/data.txt"] = "1\t10\r\n2\t20\r\n";
  TSetup s;
  TPloSeriesSourceText source(&s.Owner);
  source.SetSeries(s.Series);
  source.XField = 0;
  source.ValueField = 1;
  source.SetFileName(server.URL("/data.txt"));
  source.Load();
  EXPECT_EQ(Values(*s.Series->YValues()), (std::vector<double>{10, 20}));
  // The downloader sent "Plo" as its user agent.
  EXPECT_EQ(server.LastAgent, QByteArray("Plo"));

  // A second setup gives a series still holding only its "before" point, for the failure checks.
  TSetup failing;
  source.SetSeries(failing.Series);
  source.SetFileName(server.URL("/missing.txt"));
  const QString notFound = test::ErrorOf<ChartException>([&] { source.Load(); });
  EXPECT_TRUE(notFound.startsWith(server.URL("/missing.txt") + QLatin1Char(' '))) << notFound.toStdString();
  // The rest of the message carries the server's status text.
  EXPECT_TRUE(notFound.contains(QStringLiteral("Not Found"))) << notFound.toStdString();
  failing.ExpectUnchanged();

  source.SetFileName(server.URL("/slow"));
  // The /slow request is never answered, so the load fails on this timeout; the expected message
  // repeats the same 300.
  source.SetTimeout(300);
  EXPECT_EQ(test::ErrorOf<ChartException>([&] { source.Load(); }),
            Format(PloConst::PloMsgURLError, {server.URL("/slow"), Format(PloConst::PloMsgURLTimeout, {300})}));
  failing.ExpectUnchanged();
}

// The cache keys by the exact address: another case is another file.
TEST(SeriesSourceURL, CacheServesTheSameAddressOnlyWhenAsked) {
  // Starts from an empty cache, so the first load must reach the server.
  TPloSeriesSourceFile::ClearURLCache();
  THttpServer server;
  server.Bodies["/a.txt"] = "1\r\n";
  server.Bodies["/A.txt"] = "2\r\n";
  TSetup s;
  TPloSeriesSourceText source(&s.Owner);
  source.SetSeries(s.Series);
  source.SetUseCache(true);
  source.SetFileName(server.URL("/a.txt"));
  source.Load();
  // The second load of the same address comes from the cache: still one request.
  source.Load();
  EXPECT_EQ(server.Requests.size(), 1u);
  EXPECT_EQ(Values(*s.Series->YValues()), std::vector<double>{1});
  // "/A.txt" differs only in letter case, so it is fetched as a second request.
  source.SetFileName(server.URL("/A.txt"));
  source.Load();
  EXPECT_EQ(server.Requests.size(), 2u);
  EXPECT_EQ(Values(*s.Series->YValues()), std::vector<double>{2});
  // Without the cache the server is asked again, and its new answer read.
  server.Bodies["/a.txt"] = "3\r\n";
  source.SetFileName(server.URL("/a.txt"));
  // With the cache off, the third load asks the server again and reads the changed body, 3.
  source.SetUseCache(false);
  source.Load();
  EXPECT_EQ(server.Requests.size(), 3u);
  EXPECT_EQ(Values(*s.Series->YValues()), std::vector<double>{3});
}

// ---- spreadsheets ----------------------------------------------------------------------------

QString Fixture(const char* name) { return QStringLiteral(PLOTWISE_TEST_FIXTURES "/") + QLatin1String(name); }

TEST(SpreadsheetSource, ReadsWorkbooksOfOtherWriters) {
  // Both formats of the fixture are read with the same settings and must give the same points.
  for (const char* book : {"book.xlsx", "book.xls"}) {
    SCOPED_TRACE(book);
    TSetup s;
    TPloSpreadsheetSource source(&s.Owner);
    source.SetSeries(s.Series);
    source.SetFileName(Fixture(book));
    source.WorkSheet = QStringLiteral("data");
    source.RangeFrom = QStringLiteral("C2");
    // An absolute reference with $ signs names the same cell as C5.
    source.RangeTo = QStringLiteral("$C$5");
    source.LabelsFrom = QStringLiteral("A2");
    source.LabelsTo = QStringLiteral("A5");
    // X comes from the X list's own ValueSource range, B2 .. B5.
    s.Series->XValues()->SetValueSource(QStringLiteral("B2:B5"));
    source.Load();
    ExpectValues(Values(*s.Series->XValues()), {1, 2.5, 4, 8});
    // The third value is null, as the expected NaN shows.
    ExpectValues(Values(*s.Series->YValues()), {10, -3.25, NaN, 1e10});
    EXPECT_EQ(Labels(*s.Series), (std::vector<QString>{QStringLiteral("a<b"), QStringLiteral("caf\u00e9"),
                                                        QStringLiteral("c"), QStringLiteral("d")}));
    // The mandatory range from its list's ValueSource, along a row.
    source.RangeFrom.clear();
    source.LabelsFrom.clear();
    // With RangeFrom empty, the Y range is the Y list's ValueSource, here row 1 from A1 to C1.
    s.Series->YValues()->SetValueSource(QStringLiteral("A1:C1"));
    s.Series->XValues()->SetValueSource(QString());
    source.WorkSheet.clear();  // the first sheet
    // On the first sheet A1 holds text, so the load fails naming cell A1.
    EXPECT_EQ(test::ErrorOf<ChartException>([&] { source.Load(); }),
              Format(PloConst::PloMsgDataSourceAt, {Fixture(book), QStringLiteral("cell A1"),
                                                     QStringLiteral("\"not this sheet\" is not a number")}));
  }
}

TEST(SpreadsheetSource, ErrorsNameTheCellAndChangeNothing) {
  for (const char* book : {"book.xlsx", "book.xls"}) {
    SCOPED_TRACE(book);
    TSetup s;
    TPloSpreadsheetSource source(&s.Owner);
    source.SetSeries(s.Series);
    source.SetFileName(Fixture(book));
    source.WorkSheet = QStringLiteral("Data");
    source.RangeFrom = QStringLiteral("C2");
    // Stretching the range to C6 reaches a cell holding "oops", and the error names that cell.
    source.RangeTo = QStringLiteral("C6");
    EXPECT_EQ(test::ErrorOf<ChartException>([&] { source.Load(); }),
              Format(PloConst::PloMsgDataSourceAt,
                     {Fixture(book), QStringLiteral("cell C6"), QStringLiteral("\"oops\" is not a number")}));
    s.ExpectUnchanged();
    // A missing sheet is reported with its name as the place and the wrong-file message as the
    // reason.
    source.WorkSheet = QStringLiteral("Nope");
    EXPECT_EQ(test::ErrorOf<ChartException>([&] { source.Load(); }),
              Format(PloConst::PloMsgDataSourceAt, {Fixture(book), QStringLiteral("Nope"), PloConst::PloMsgDataSourceWrongFile}));
    s.ExpectUnchanged();
  }
  TSetup s;
  TPloSpreadsheetSource source(&s.Owner);
  source.SetSeries(s.Series);
  source.RangeFrom = QStringLiteral("A1");
  // Three byte strings that must not load as a workbook; each load fails with the file name
  // followed by a comma and leaves the series as it was.
  const QByteArray damaged[] = {"plain text", QByteArray::fromHex("0908080000051000"), QByteArray("PK\x03\x04garbage")};
  for (const QByteArray& bytes : damaged) {
    source.SetFileName(s.Write("damaged.xls", bytes));
    EXPECT_TRUE(test::ErrorOf<ChartException>([&] { source.Load(); }).startsWith(source.FileName() + QStringLiteral(", ")));
    s.ExpectUnchanged();
  }
}

TEST(SpreadsheetSource, CellNames) {
  // Columns count A = 0, Z = 25, AA = 26, AB = 27, and rows drop by one, so "$AB$3" is row 2,
  // column 27; XFD1048576 is the largest name accepted.
  const struct {
    const char* Name;
    int Row, Column;
  } cases[] = {{"A1", 0, 0}, {"Z10", 9, 25}, {"AA1", 0, 26}, {"$AB$3", 2, 27}, {"XFD1048576", 1048575, 16383}};
  for (const auto& c : cases) {
    int row = -1, column = -1;
    ASSERT_TRUE(ParseCellName(QLatin1String(c.Name), row, column)) << c.Name;
    EXPECT_EQ(row, c.Row) << c.Name;
    EXPECT_EQ(column, c.Column) << c.Name;
    // Building the name back gives the same text without the $ signs.
    EXPECT_EQ(CellName(row, column), QString::fromLatin1(c.Name).remove(QLatin1Char('$')));
  }
  int row = 0, column = 0;
  // Each must fail: empty, a letter or a number alone, row 0, digits before letters, trailing
  // text, and one past the last column or the last row.
  for (const char* bad : {"", "A", "1", "A0", "1A", "A1B", "XFE1", "A1048577"}) EXPECT_FALSE(ParseCellName(QLatin1String(bad), row, column)) << bad;
}

// ---- round trips -----------------------------------------------------------------------------

// Points with labels that need quoting, X values that are not indexes and a null value.
void FillRoundTrip(TChartSeries& s) {
  // Cleared first, so only these four points are exported.
  s.Clear();
  // 0.1 + 0.2 is not exactly 0.3, so the exact comparison after reading back checks that no digits
  // were lost.
  s.AddXY(-1.5, 0.1 + 0.2, QStringLiteral("quote \" and\ttab, comma"));
  // A tiny value and a label with non-ASCII characters test range and encoding.
  s.AddXY(2, 1e-300, QStringLiteral("caf\u00e9 \u20ac"));
  // A null value, which must come back as null.
  s.AddXY(3.25, NaN, QStringLiteral("null"));
  // A line break inside a label must survive quoting.
  s.AddXY(1e15, -7, QStringLiteral("line\r\nend"));
}

TEST(RoundTrip, DelimitedTextReadsBackWhatTheExporterWrote) {
  const struct {
    const char* Name;
    char Delimiter;
    // Without an encoding the exporter uses its default.
    std::optional<TPloTextEncoding> Encoding;
  } cases[] = {{"TabUTF8", '\t', TPloTextEncoding::UTF8},
               {"CommaUTF16", ',', TPloTextEncoding::UTF16LE},
               {"SemicolonUTF16BE", ';', TPloTextEncoding::UTF16BE},
               {"SpaceAnsi", ' ', std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSetup s;
    FillRoundTrip(*s.Series);
    TSeriesDataText text(s.Chart, s.Series);
    // The header line written here is skipped on reading by HeaderLines = 1.
    text.IncludeHeader = true;
    text.TextDelimiter = QLatin1Char(c.Delimiter);
    text.TextQuotes = QStringLiteral("\"");
    text.FileEncoding = c.Encoding;
    const QString path = s.Dir.filePath(QStringLiteral("round.txt"));
    text.SaveToFile(path);

    // A second bar series on the same chart receives the read-back points.
    auto* copy = new TBarSeries(&s.Owner);
    s.Chart->AddSeries(copy);
    TPloSeriesSourceText source(&s.Owner);
    source.SetSeries(copy);
    source.SetFileName(path);
    source.FieldSeparator = QLatin1Char(c.Delimiter);
    source.HeaderLines = 1;
    // Reads label, X and Y from fields 0, 1 and 2, the column order the exporter wrote.
    source.LabelField = 0;
    source.XField = 1;
    source.ValueField = 2;
    source.Load();
    // Compared with the original series, with NaN standing for null.
    ExpectValues(Values(*copy->XValues()), Values(*s.Series->XValues()));
    ExpectValues(Values(*copy->YValues()), Values(*s.Series->YValues()));
    EXPECT_EQ(Labels(*copy), Labels(*s.Series));
  }
}

TEST(RoundTrip, SpreadsheetReadsBackWhatTheExporterWrote) {
  TSetup s;
  FillRoundTrip(*s.Series);
  TSeriesDataXLS xls(s.Chart, s.Series);
  xls.IncludeHeader = true;
  // The index column shifts labels, X and Y to columns B, C and D.
  xls.IncludeIndex = true;
  const QString path = s.Dir.filePath(QStringLiteral("round.xls"));
  xls.SaveToFile(path);
  auto* copy = new TBarSeries(&s.Owner);
  s.Chart->AddSeries(copy);
  TPloSpreadsheetSource source(&s.Owner);
  source.SetSeries(copy);
  source.SetFileName(path);
  // Columns: index, label, X, Y; row 1 the header.
  source.LabelsFrom = QStringLiteral("B2");
  source.LabelsTo = QStringLiteral("B5");
  copy->XValues()->SetValueSource(QStringLiteral("C2:C5"));
  source.RangeFrom = QStringLiteral("D2");
  source.RangeTo = QStringLiteral("D5");
  source.Load();
  ExpectValues(Values(*copy->XValues()), Values(*s.Series->XValues()));
  ExpectValues(Values(*copy->YValues()), Values(*s.Series->YValues()));
  EXPECT_EQ(Labels(*copy), Labels(*s.Series));
  // The header row holds the names.
  TFileStream file(path, fmOpenRead);
  QByteArray bytes(int(file.Size()), '\0');
  file.ReadBuffer(bytes.data(), bytes.size());
  const TSheetCells cells = ReadCellRecords(bytes, path);
  // ASSERT, so the dereference below never reads a null cell.
  ASSERT_NE(cells.At(0, 3), nullptr);
  // Row 0, column 3 is the header of the Y column.
  EXPECT_EQ(cells.At(0, 3)->Text, QStringLiteral("Bar"));
  // Row 4 holds the fourth point; its index cell holds 3, so indexes start at 0.
  EXPECT_EQ(cells.At(4, 0)->Number, 3);
}

}  // namespace
}  // namespace plo
