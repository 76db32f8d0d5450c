// The data exporters byte by byte on a small chart whose expected bytes were worked out by
// hand, the XML and JSON outputs read back by Qt's own parsers, the encodings and their
// byte-order marks, and the spreadsheet's limits.
#include "export/SeriesData.h"

#include "Initialize.h"
#include "chart/Chart.h"
#include "engine/ChartException.h"
#include "panel/PloConst.h"
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "platform/TypeInfo.h"
#include "series/BarSeries.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace plo {
namespace {

// Two bar series of unequal length. "Sales" (red, titled with markup characters) has X
// values 1, 2, 4 (so an X column), labels with markup characters and one coloured point;
// "B" (blue, untitled) has 2 points at X 0 and 1 and no labels.
struct TFixture {
  TFixture() {
    PloEnsureInitialized();
    Chart->SetName(QStringLiteral("Chart1"));
    Sales->SetName(QStringLiteral("Sales"));
    Sales->SetTitle(QStringLiteral("A<&\"z"));
    Chart->AddSeries(Sales);
    Sales->SetSeriesColor(clRed);
    Sales->AddXY(1, 5, QStringLiteral("a<b"), clGreen);
    Sales->AddXY(2, 7.5, QStringLiteral("c&\"d"));
    Sales->AddXY(4, -1);
    B->SetName(QStringLiteral("B"));
    Chart->AddSeries(B);
    B->SetSeriesColor(clBlue);
    B->Add(10);
    B->Add(20.25);
  }
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  TBarSeries* Sales = new TBarSeries(&Owner);
  TBarSeries* B = new TBarSeries(&Owner);
};

QByteArray Bytes(TPloExportData& e) {
  TMemoryStream m;
  e.SaveToStream(m);
  return m.Data();
}

// The exporter of each format, set up by one table row.
enum TFormat { fmText, fmXML, fmHTML, fmJSON };

std::unique_ptr<TSeriesData> NewExporter(TFormat format, TCustomChart* chart, TChartSeries* series) {
  switch (format) {
    case fmText: return std::make_unique<TSeriesDataText>(chart, series);
    case fmXML: return std::make_unique<TSeriesDataXML>(chart, series);
    case fmHTML: return std::make_unique<TSeriesDataHTML>(chart, series);
    case fmJSON: return std::make_unique<TSeriesDataJSON>(chart, series);
  }
  return nullptr;
}

// ---- text forms, byte for byte ---------------------------------------------------------

struct TGolden {
  const char* Name;
  TFormat Format;
  bool WholeChart;  // else the series "Sales" alone
  bool Index, Header, Labels, Colors;
  const char* Expected;
};

// Worked out by hand from the fixture. Text, HTML: the reference series' flags (X, labels)
// apply to B too; XML, JSON: each series' own (B has no X column and no labels). Missing
// points give empty fields. Colours: clGreen 0x008000 is #008000, a point without a colour
// of its own #20000000 (JSON: stored order, #000000); red is #ff0000 (JSON #0000ff).
const TGolden Goldens[] = {
    {"TextChartAll", fmText, true, true, true, true, true,
     "\"Index\"\t\"Text\"\t\"Colors\"\t\"X\"\t\"A<&\"\"z\"\t\"X\"\t\"B\"\r\n"
     "0\t\"a<b\"\t#008000\t1\t5\t0\t10\r\n"
     "1\t\"c&\"\"d\"\t#20000000\t2\t7.5\t1\t20.25\r\n"
     "2\t\t#20000000\t4\t-1\t\t\r\n"
     "\r\n"},
    {"TextSeriesPlain", fmText, false, false, false, true, false,
     "a<b\t1\t5\r\nc&\"d\t2\t7.5\r\n\t4\t-1\r\n\r\n"},
    {"TextNoLabels", fmText, true, false, false, false, false,
     "1\t5\t0\t10\r\n2\t7.5\t1\t20.25\r\n4\t-1\t\t\r\n\r\n"},
    {"XMLChartColors", fmXML, true, false, true, true, true,
     "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
     "<chart>\r\n"
     "<series title=\"A&lt;&amp;&quot;z\" type=\"Bar\" color=\"#ff0000\">\r\n"
     "<points count=\"3\">\r\n"
     "<point  text=\"a&lt;b\" color=\"#008000\" X=\"1\" Bar=\"5\"/>\r\n"
     "<point  text=\"c&amp;&quot;d\" color=\"#20000000\" X=\"2\" Bar=\"7.5\"/>\r\n"
     "<point  text=\"\" color=\"#20000000\" X=\"4\" Bar=\"-1\"/>\r\n"
     "</points>\r\n"
     "</series>\r\n"
     "\r\n"
     "<series title=\"B\" type=\"Bar\" color=\"#0000ff\">\r\n"
     "<points count=\"2\">\r\n"
     "<point  color=\"#20000000\" Bar=\"10\"/>\r\n"
     "<point  color=\"#20000000\" Bar=\"20.25\"/>\r\n"
     "</points>\r\n"
     "</series>\r\n"
     "\r\n"
     "</chart>"},
    {"XMLSeriesIndexNoHeader", fmXML, false, true, false, true, false,
     "<series title=\"A&lt;&amp;&quot;z\" type=\"Bar\" color=\"#ff0000\">\r\n"
     "<points count=\"3\">\r\n"
     "<point index=\"0\" text=\"a&lt;b\" X=\"1\" Bar=\"5\"/>\r\n"
     "<point index=\"1\" text=\"c&amp;&quot;d\" X=\"2\" Bar=\"7.5\"/>\r\n"
     "<point index=\"2\" text=\"\" X=\"4\" Bar=\"-1\"/>\r\n"
     "</points>\r\n"
     "</series>\r\n"
     "\r\n"},
    {"HTMLChartIndexHeader", fmHTML, true, true, true, true, false,
     "<table border=\"1\">\r\n"
     "<tr><th>Index</th><th>Text</th><th>X</th><th>A&lt;&amp;&quot;z</th><th>Text</th><th>X</th><th>B</th></tr>\r\n"
     "<tr><td>0</td><td>a&lt;b</td><td>1</td><td>5</td><td></td><td>0</td><td>10</td></tr>\r\n"
     "<tr><td>1</td><td>c&amp;&quot;d</td><td>2</td><td>7.5</td><td></td><td>1</td><td>20.25</td></tr>\r\n"
     "<tr><td>2</td><td></td><td>4</td><td>-1</td><td></td><td></td><td></td></tr>\r\n"
     "</table>"},
    {"HTMLSeriesColors", fmHTML, false, false, false, false, true,
     "<table border=\"1\">\r\n"
     "<tr><td>#008000</td><td>1</td><td>5</td></tr>\r\n"
     "<tr><td>#20000000</td><td>2</td><td>7.5</td></tr>\r\n"
     "<tr><td>#20000000</td><td>4</td><td>-1</td></tr>\r\n"
     "</table>"},
    {"JSONChartColors", fmJSON, true, false, false, true, true,
     "{ \"chart\": [\r\n"
     "  {\r\n"
     "   \"series\": {\r\n"
     "   \"name\":\"A<&\\\"z\",\r\n"
     "   \"color\":\"#0000ff\",\r\n"
     "   \"point\": [\r\n"
     "     { \"value\":5, \"x\":1, \"color\":\"#008000\", \"name\":\"a<b\" },\r\n"
     "     { \"value\":7.5, \"x\":2, \"color\":\"#000000\", \"name\":\"c&\\\"d\" },\r\n"
     "     { \"value\":-1, \"x\":4, \"color\":\"#000000\", \"name\":\"\" }\r\n"
     "   ]\r\n"
     "   }\r\n"
     "  }\r\n"
     ",  {\r\n"
     "   \"series\": {\r\n"
     "   \"name\":\"B\",\r\n"
     "   \"color\":\"#ff0000\",\r\n"
     "   \"point\": [\r\n"
     "     { \"value\":10, \"color\":\"#000000\" },\r\n"
     "     { \"value\":20.25, \"color\":\"#000000\" }\r\n"
     "   ]\r\n"
     "   }\r\n"
     "  }\r\n"
     " ]\r\n"
     "}\r\n"},
    {"JSONSeriesNoLabels", fmJSON, false, true, true, false, false,
     "{ \"chart\": [\r\n"
     "  {\r\n"
     "   \"series\": {\r\n"
     "   \"name\":\"A<&\\\"z\",\r\n"
     "   \"color\":\"#0000ff\",\r\n"
     "   \"point\": [\r\n"
     "     { \"value\":5, \"x\":1 },\r\n"
     "     { \"value\":7.5, \"x\":2 },\r\n"
     "     { \"value\":-1, \"x\":4 }\r\n"
     "   ]\r\n"
     "   }\r\n"
     "  }\r\n"
     " ]\r\n"
     "}\r\n"},
};

TEST(SeriesData, TextFormsMatchTheHandCheckedBytes) {
  for (const TGolden& g : Goldens) {
    SCOPED_TRACE(g.Name);
    TFixture f;
    auto e = NewExporter(g.Format, f.Chart, g.WholeChart ? nullptr : f.Sales);
    e->IncludeIndex = g.Index;
    e->IncludeHeader = g.Header;
    e->IncludeLabels = g.Labels;
    e->IncludeColors = g.Colors;
    if (auto* text = dynamic_cast<TSeriesDataText*>(e.get()); text && g.WholeChart)
      text->TextQuotes = QStringLiteral("\"");
    EXPECT_EQ(e->AsString(), QString::fromUtf8(g.Expected));
  }
}

// The cases the exporters are known by: two bar points labelled a and b; a header's value
// column is the title; a chart without series is the bare framing.
TEST(SeriesData, SmallCases) {
  PloEnsureInitialized();
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  TSeriesDataHTML emptyTable(chart, nullptr);
  EXPECT_EQ(emptyTable.AsString(), QStringLiteral("<table border=\"1\">\r\n</table>"));
  TSeriesDataXML emptyXML(chart, nullptr);
  emptyXML.IncludeHeader = false;
  EXPECT_EQ(emptyXML.AsString(), QStringLiteral("<chart>\r\n</chart>"));
  TSeriesDataText noChart(nullptr, nullptr);
  EXPECT_EQ(noChart.AsString(), QStringLiteral("\r\n"));

  auto* s = new TBarSeries(&owner);
  s->SetName(QStringLiteral("Series1"));
  s->SetTitle(QStringLiteral("Cost"));
  chart->AddSeries(s);
  s->Add(5, QStringLiteral("a"));
  s->Add(7, QStringLiteral("b"));
  TSeriesDataText text(chart, s);
  EXPECT_EQ(text.AsString(), QStringLiteral("a\t5\r\nb\t7\r\n\r\n"));
  text.IncludeHeader = true;
  text.TextDelimiter = QLatin1Char(';');
  text.TextQuotes = QStringLiteral("'");
  EXPECT_EQ(text.AsString(), QStringLiteral("'Text';'Cost'\r\n'a';5\r\n'b';7\r\n\r\n"));
}

// XLS record bytes: type, length, then the data; cells carry row, column, 3 attribute bytes.
struct TRecords {
  QByteArray B;
  TRecords& Word(int v) {
    B.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    return *this;
  }
  TRecords& Begin() {
    B.append(QByteArray::fromHex("090808000005100000000000"));
    return *this;
  }
  TRecords& Dimensions(int rows, int columns) { return Word(0x200).Word(10).Word(0).Word(rows).Word(0).Word(columns).Word(0); }
  TRecords& Head(int type, int dataLength, int row, int column) {
    Word(type).Word(dataLength + 7).Word(row).Word(column);
    B.append(3, '\0');
    return *this;
  }
  TRecords& Number(int row, int column, double v) {
    Head(3, 8, row, column);
    char bytes[8];
    std::memcpy(bytes, &v, 8);
    B.append(bytes, 8);
    return *this;
  }
  TRecords& Label(int row, int column, const QByteArray& text) {
    Head(4, 1 + int(text.size()), row, column);
    B.append(char(text.size())).append(text);
    return *this;
  }
  TRecords& Blank(int row, int column) { return Head(1, 0, row, column); }
  TRecords& End() {
    B.append(QByteArray::fromHex("0a000000"));
    return *this;
  }
};

TEST(SeriesData, SpreadsheetCellRecords) {
  TFixture f;
  TSeriesDataXLS chart(f.Chart, nullptr);
  chart.IncludeHeader = true;
  // Columns: per series label, X and value (the reference series' flags); row 0 the header.
  TRecords r;
  r.Begin().Dimensions(4, 6);
  r.Label(0, 0, "Text").Label(0, 1, "X").Label(0, 2, "Bar").Label(0, 3, "Text").Label(0, 4, "X").Label(0, 5, "Bar");
  r.Label(1, 0, "a<b").Number(1, 1, 1).Number(1, 2, 5).Label(1, 3, "").Number(1, 4, 0).Number(1, 5, 10);
  r.Label(2, 0, "c&\"d").Number(2, 1, 2).Number(2, 2, 7.5).Label(2, 3, "").Number(2, 4, 1).Number(2, 5, 20.25);
  r.Label(3, 0, "").Number(3, 1, 4).Number(3, 2, -1).Label(3, 3, "").Blank(3, 4).Blank(3, 5);
  r.End();
  EXPECT_EQ(Bytes(chart).toHex(' '), r.B.toHex(' '));

  // One series of two points at X 0 and 1, no labels: 2 rows of 1 column.
  TSeriesDataXLS one(f.Chart, f.B);
  TRecords r1;
  r1.Begin().Dimensions(2, 1).Number(0, 0, 10).Number(1, 0, 20.25).End();
  EXPECT_EQ(one.AsBytes().toHex(' '), r1.B.toHex(' '));

  // Index, colours, a null point (blank value), a value format that rounds the cells, and
  // a label in the ANSI code page.
  f.B->SetNull(1);
  f.B->Labels().SetLabels(0, QStringLiteral("\u20ac\u00e9"));
  f.B->YValues()->SetValue(0, 10.26);
  TSeriesDataXLS formatted(f.Chart, f.B);
  formatted.IncludeIndex = formatted.IncludeColors = true;
  formatted.ValueFormat = QStringLiteral("0.0");
  TRecords r2;
  r2.Begin().Dimensions(2, 4);
  r2.Number(0, 0, 0).Label(0, 1, "\x80\xe9").Label(0, 2, "#20000000").Number(0, 3, 10.3);
  r2.Number(1, 0, 1).Label(1, 1, "").Label(1, 2, "#1fffffff").Blank(1, 3);  // a null point stores clNone
  r2.End();
  EXPECT_EQ(formatted.AsBytes().toHex(' '), r2.B.toHex(' '));
}

// Far more records than the writer holds at once, labels of every length up to and past
// the 255 a cell keeps: the same bytes as one record after the other.
TEST(SeriesData, SpreadsheetOfManyRecordsOfEveryLength) {
  PloEnsureInitialized();
  TBarSeries series(nullptr);
  constexpr int Points = 3000;
  TRecords r;
  r.Begin().Dimensions(Points, 3);
  for (int i = 0; i < Points; ++i) {
    const QByteArray label(i * 7 % 300, char('a' + i % 26));
    series.AddXY(i * 2, i * 0.25 - 100, QString::fromLatin1(label));
    r.Label(i, 0, label.left(255)).Number(i, 1, i * 2).Number(i, 2, i * 0.25 - 100);
  }
  r.End();
  ASSERT_GT(r.B.size(), 8 * 64 * 1024);
  TSeriesDataXLS xls(nullptr, &series);
  EXPECT_EQ(Bytes(xls), r.B);
  // After other content, from the stream's position on.
  TMemoryStream m;
  m.WriteBuffer("head", 4);
  xls.SaveToStream(m);
  EXPECT_EQ(m.Data(), QByteArray("head") + r.B);
}

TEST(SeriesData, SpreadsheetRefusesMoreRowsThanItsWordsHold) {
  PloEnsureInitialized();
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  auto* s = new TBarSeries(&owner);
  chart->AddSeries(s);
  s->AddArray(std::vector<double>(65535, 1.0));
  TSeriesDataXLS xls(chart, s);
  TMemoryStream m;
  xls.SaveToStream(m);  // 65,535 rows fit
  EXPECT_EQ(m.Size(), 12 + 14 + 65535 * 19 + 4);
  xls.IncludeHeader = true;  // one more does not
  TMemoryStream refused;
  const QString message = test::ErrorOf<ChartException>([&] { xls.SaveToStream(refused); });
  EXPECT_EQ(message, Format(PloConst::PloMsgSpreadsheetTooLarge, {65536, 1, 65535}));
  EXPECT_EQ(refused.Size(), 0);
}

// ---- encodings and byte-order marks ----------------------------------------------------

TEST(SeriesData, StreamsInTheFileEncodingAfterItsMark) {
  PloEnsureInitialized();
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  auto* s = new TBarSeries(&owner);
  chart->AddSeries(s);
  s->Add(1, QStringLiteral("\u00e9\u20ac\u65e5"));
  const struct {
    const char* Name;
    std::optional<TPloTextEncoding> Encoding;
    const char* Hex;
  } cases[] = {
      // The ANSI code page has é and € but not 日; no mark.
      {"None", std::nullopt, "e9803f09310d0a0d0a"},
      {"Ansi", TPloTextEncoding::Ansi, "e9803f09310d0a0d0a"},
      {"Ascii", TPloTextEncoding::Ascii, "3f3f3f09310d0a0d0a"},
      {"Latin1", TPloTextEncoding::Latin1, "e93f3f09310d0a0d0a"},
      {"UTF8", TPloTextEncoding::UTF8, "efbbbfc3a9e282ace697a509310d0a0d0a"},
      {"UTF16LE", TPloTextEncoding::UTF16LE, "fffee900ac20e565090031000d000a000d000a00"},
      {"UTF16BE", TPloTextEncoding::UTF16BE, "feff00e920ac65e500090031000d000a000d000a"},
      {"UTF7", TPloTextEncoding::UTF7, "2b414f6b677247586c09310d0a0d0a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSeriesDataText text(chart, s);
    text.FileEncoding = c.Encoding;
    EXPECT_EQ(Bytes(text).toHex(), QByteArray(c.Hex));
  }
}

// Markup and JSON write the characters the encoding lacks as references and escapes, so
// that nothing is lost; the clipboard gets the text as the file has it.
TEST(SeriesData, MarkupKeepsWhatTheEncodingLacks) {
  PloEnsureInitialized();
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  auto* s = new TBarSeries(&owner);
  s->SetName(QStringLiteral("S"));
  chart->AddSeries(s);
  s->Add(1, QStringLiteral("\u00e9\u65e5\U0001F600"));
  TSeriesDataHTML html(chart, s);
  html.FileEncoding = TPloTextEncoding::Ansi;
  EXPECT_EQ(Bytes(html), QByteArray("<table border=\"1\">\r\n<tr><td>\xe9&#26085;&#128512;</td><td>1</td></tr>\r\n</table>"));
  TSeriesDataJSON json(chart, s);
  json.FileEncoding = TPloTextEncoding::Ascii;
  EXPECT_TRUE(Bytes(json).contains("\"name\":\"\\u00e9\\u65e5\\ud83d\\ude00\""));
  html.FileEncoding = TPloTextEncoding::UTF8;
  EXPECT_EQ(Bytes(html), QByteArray("\xef\xbb\xbf<table border=\"1\">\r\n<tr><td>\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80</td><td>1</td></tr>\r\n</table>"));
  html.CopyToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), html.AsString());
}

// ---- read back by independent parsers --------------------------------------------------

// Labels and titles that break unescaped markup or JSON.
const QString HostileTexts[] = {
    QStringLiteral("<b>&amp;\"quoted\" 'single'"), QStringLiteral("tab\tline\r\nend"), QStringLiteral("back\\slash /"),
    QStringLiteral("caf\u00e9 \u00fc \u00df"), QStringLiteral("]]> --> }{,:"), QString(),
};

struct THostileChart {
  THostileChart() {
    PloEnsureInitialized();
    for (int k = 0; k < 2; ++k) {
      auto* s = new TBarSeries(&Owner);
      s->SetName(QStringLiteral("S%1").arg(k));
      s->SetTitle(HostileTexts[k]);
      Chart->AddSeries(s);
      int i = 0;
      for (const QString& label : HostileTexts) {
        s->AddXY(i * 1.5 + k, -0.125 * (i + 1), label);
        ++i;
      }
      Series.push_back(s);
    }
    Series[1]->YValues()->SetValue(2, std::numeric_limits<double>::quiet_NaN());  // a null point
  }
  TComponent Owner{nullptr};
  TChart* Chart = new TChart(&Owner);
  std::vector<TBarSeries*> Series;
};

TEST(SeriesData, XMLReadsBackWithQtsParser) {
  THostileChart h;
  const std::optional<TPloTextEncoding> fileEncodings[] = {std::nullopt, TPloTextEncoding::UTF8,
                                                           TPloTextEncoding::UTF16LE, TPloTextEncoding::UTF16BE,
                                                           TPloTextEncoding::Latin1};
  const QString xmlEncodings[] = {QStringLiteral("UTF-16"), QStringLiteral("UTF-8"), QStringLiteral("ISO-8859-1")};
  for (const auto& fileEncoding : fileEncodings)
    for (const QString& xmlEncoding : xmlEncodings)
      for (bool index : {false, true}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(fileEncoding ? EncodingName(*fileEncoding) : QStringLiteral("none"), xmlEncoding)
                         .arg(index)
                         .toStdString());
        TSeriesDataXML xml(h.Chart, nullptr);
        xml.FileEncoding = fileEncoding;
        xml.Encoding = xmlEncoding;
        xml.IncludeIndex = index;
        xml.IncludeColors = true;
        QXmlStreamReader reader(Bytes(xml));
        int series = -1, point = 0;
        while (!reader.atEnd()) {
          if (reader.readNext() != QXmlStreamReader::StartElement) continue;
          const QXmlStreamAttributes a = reader.attributes();
          if (reader.name() == u"series") {
            ++series;
            point = 0;
            ASSERT_LT(series, 2);
            EXPECT_EQ(a.value(QStringLiteral("title")).toString(), HostileTexts[series]);
          } else if (reader.name() == u"point") {
            const TBarSeries& s = *h.Series[size_t(series)];
            EXPECT_EQ(a.value(QStringLiteral("text")).toString(), s.Labels()[point]);
            EXPECT_EQ(a.value(QStringLiteral("X")).toDouble(), (*s.XValues())[point]);
            EXPECT_EQ(a.hasAttribute(QStringLiteral("Bar")), !s.IsNull(point));
            if (!s.IsNull(point)) {
              EXPECT_EQ(a.value(QStringLiteral("Bar")).toDouble(), (*s.YValues())[point]);
            }
            EXPECT_EQ(a.hasAttribute(QStringLiteral("index")), index);
            ++point;
          }
        }
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        EXPECT_EQ(series, 1);
        EXPECT_EQ(point, int(std::size(HostileTexts)));
      }
}

// Value lists are named by the user: whatever the names, the points are attributes of a
// well-formed document, one per list, in the lists' order.
TEST(SeriesData, XMLAttributesOfAnyListNamesStayWellFormed) {
  const struct {
    const char* Case;
    QString XName, YName;
    QString XAttribute, YAttribute;
  } cases[] = {
      {"plain names stay", QStringLiteral("X"), QStringLiteral("Bar"), QStringLiteral("X"), QStringLiteral("Bar")},
      {"blanks and markup", QStringLiteral("Open price"), QStringLiteral("a<b&\"c\""), QStringLiteral("Open_price"),
       QStringLiteral("a_b__c_")},
      {"empty and a digit first", QString(), QStringLiteral("2nd"), QStringLiteral("_"), QStringLiteral("_2nd")},
      {"fixed attribute names", QStringLiteral("text"), QStringLiteral("index"), QStringLiteral("text_"),
       QStringLiteral("index_")},
      {"the same name twice", QStringLiteral("v"), QStringLiteral("v"), QStringLiteral("v"), QStringLiteral("v_")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TFixture f;
    TBarSeries* s = f.Sales;
    s->XValues()->SetName(c.XName);
    s->YValues()->SetName(c.YName);
    TSeriesDataXML xml(f.Chart, s);
    xml.IncludeIndex = true;
    QXmlStreamReader reader(Bytes(xml));
    int points = 0;
    while (!reader.atEnd()) {
      if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"point") continue;
      const QXmlStreamAttributes a = reader.attributes();
      EXPECT_EQ(a.value(c.XAttribute).toDouble(), (*s->XValues())[points]);
      EXPECT_EQ(a.value(c.YAttribute).toDouble(), (*s->YValues())[points]);
      ++points;
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(points, s->Count());
  }
}

TEST(SeriesData, JSONReadsBackWithQtsParserWhateverTheDecimalSeparator) {
  THostileChart h;
  h.Series[0]->Labels().SetLabels(3, QStringLiteral("\u65e5\u672c \U0001F600 \x01"));
  h.Series[0]->XValues()->SetDateTime(true);
  h.Series[0]->XValues()->SetValue(0, 25569.5);  // noon on 1 January 1970
  const QChar separator = FormatSettings().DecimalSeparator;
  FormatSettings().DecimalSeparator = QLatin1Char(',');
  for (TJSONDateTimeFormat dates : {jdTimeStamp, jdJavaScript})
    for (auto encoding : {TPloTextEncoding::UTF8, TPloTextEncoding::Ascii}) {
      SCOPED_TRACE(int(dates) * 10 + int(encoding));
      TSeriesDataJSON json(h.Chart, nullptr);
      json.DateTimeFormat = dates;
      json.FileEncoding = encoding;
      QByteArray bytes = Bytes(json);
      if (encoding == TPloTextEncoding::UTF8) bytes.remove(0, 3);  // the mark
      QJsonParseError error;
      const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
      ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
      const QJsonArray chart = doc.object().value(u"chart").toArray();
      ASSERT_EQ(chart.size(), 2);
      for (int k = 0; k < 2; ++k) {
        const TBarSeries& s = *h.Series[size_t(k)];
        const QJsonObject block = chart[k].toObject().value(u"series").toObject();
        EXPECT_EQ(block.value(u"name").toString(), HostileTexts[k]);
        const QJsonArray points = block.value(u"point").toArray();
        ASSERT_EQ(points.size(), s.Count());
        for (int i = 0; i < s.Count(); ++i) {
          const QJsonObject p = points[i].toObject();
          EXPECT_EQ(p.value(u"name").toString(), s.Labels()[i]);
          if (s.IsNull(i)) {
            EXPECT_TRUE(p.value(u"value").isNull());
          } else {
            EXPECT_EQ(p.value(u"value").toDouble(), (*s.YValues())[i]);
          }
        }
      }
      const QJsonObject first = chart[0].toObject().value(u"series").toObject().value(u"point").toArray()[0].toObject();
      EXPECT_EQ(first.value(u"x").toDouble(), dates == jdJavaScript ? 43200000.0 : 25569.5);
    }
  FormatSettings().DecimalSeparator = separator;
}

// ---- flags, formats --------------------------------------------------------------------

// The columns follow every point, not the first hundred or ten thousand.
TEST(SeriesData, FlagsScanEveryPoint) {
  PloEnsureInitialized();
  TComponent owner(nullptr);
  auto* chart = new TChart(&owner);
  auto* s = new TBarSeries(&owner);
  chart->AddSeries(s);
  std::vector<double> xs(20001), ys(20001, 1.0);
  for (size_t i = 0; i < xs.size(); ++i) xs[i] = double(i);
  s->AddArray(xs, ys);
  TSeriesDataText text(chart, s);
  EXPECT_TRUE(text.AsString().startsWith(QStringLiteral("1\r\n1\r\n")));  // no X, no label
  s->Labels().SetLabels(200, QStringLiteral("late"));
  s->XValues()->SetValue(20000, 30000);
  const QStringList lines = text.AsString().split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines[0], QStringLiteral("\t0\t1"));
  EXPECT_EQ(lines[200], QStringLiteral("late\t200\t1"));
  EXPECT_EQ(lines[20000], QStringLiteral("\t30000\t1"));
}

TEST(SeriesData, NumbersFollowTheFormatInForce) {
  TFixture f;
  f.B->SetValueFormat(QStringLiteral("0.00"));
  const struct {
    const char* Name;
    bool UseSeriesFormat;
    const char* ValueFormat;
    const char* Expected;
  } cases[] = {
      {"Shortest", false, "", "10\r\n20.25\r\n\r\n"},
      {"OwnFormat", false, "0.0", "10.0\r\n20.3\r\n\r\n"},      // 20.25 rounds away from zero
      {"SeriesFormat", true, "0.0", "10.00\r\n20.25\r\n\r\n"},  // the series' format wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSeriesDataText text(f.Chart, f.B);
    text.UseSeriesFormat = c.UseSeriesFormat;
    text.ValueFormat = QString::fromUtf8(c.ValueFormat);
    EXPECT_EQ(text.AsString(), QString::fromUtf8(c.Expected));
  }
  TSeriesDataText text(f.Chart, f.B);
  const QChar separator = FormatSettings().DecimalSeparator;
  FormatSettings().DecimalSeparator = QLatin1Char(',');
  EXPECT_EQ(text.ValueToString(f.B, 0.1 + 0.2), QStringLiteral("0,30000000000000004"));  // reads back exactly
  FormatSettings().DecimalSeparator = separator;
}

// Only the valid series: those of SeriesList (and Series).
TEST(SeriesData, SeriesListChoosesTheSeries) {
  TFixture f;
  TSeriesDataText text(f.Chart, nullptr);
  text.SeriesList = {f.B};
  EXPECT_TRUE(text.ValidSeries(f.B));
  EXPECT_FALSE(text.ValidSeries(f.Sales));
  EXPECT_EQ(text.AsString(), QStringLiteral("10\r\n20.25\r\n\r\n"));
}

// ---- settings as published properties --------------------------------------------------

// The settings an exporter's property list holds, by name (components by their names).
std::map<QString, QVariant> Settings(TPersistent& exporter) {
  std::map<QString, QVariant> settings;
  for (const TPropInfo* p : exporter.ClassType().Properties()) settings[p->Name] = GetPropValue(exporter, p->Name);
  return settings;
}

// Each exporter's settings, set through the property table, written as a property list
// and read into a fresh exporter of the same class: it holds the same settings and writes
// the same bytes. Assign copies them too, chart and series included.
TEST(SeriesData, SettingsRoundTripThroughThePropertyTable) {
  TFixture f;
  using TSet = std::vector<std::pair<const char*, QVariant>>;
  const TSet common = {{"IncludeIndex", true},      {"IncludeHeader", true},     {"IncludeLabels", false},
                       {"IncludeColors", true},     {"UseSeriesFormat", true},   {"ValueFormat", "0.00"},
                       {"FileEncoding", "UTF-16BE"}};
  const struct {
    const char* Name;
    std::function<std::unique_ptr<TSeriesData>(TCustomChart*, TChartSeries*)> Make;
    TSet Own;  // the class's own settings, away from their defaults
  } cases[] = {
      {"Text", [](TCustomChart* c, TChartSeries* s) { return std::make_unique<TSeriesDataText>(c, s); },
       {{"TextDelimiter", int(';')}, {"TextQuotes", "'"}}},
      // The XML exporter's declaration is on by default: off is the setting it stores.
      {"XML", [](TCustomChart* c, TChartSeries* s) { return std::make_unique<TSeriesDataXML>(c, s); },
       {{"Encoding", "UTF-8"}, {"IncludeHeader", false}}},
      {"HTML", [](TCustomChart* c, TChartSeries* s) { return std::make_unique<TSeriesDataHTML>(c, s); },
       {{"FirstSeriesLabels", true}}},
      {"Spreadsheet", [](TCustomChart* c, TChartSeries* s) { return std::make_unique<TSeriesDataXLS>(c, s); }, {}},
      {"JSON", [](TCustomChart* c, TChartSeries* s) { return std::make_unique<TSeriesDataJSON>(c, s); },
       {{"DateTimeFormat", "jdJavaScript"}}},
  };
  f.B->SetValueFormat(QStringLiteral("0.0"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TSeriesData> fresh = c.Make(nullptr, nullptr);
    const std::map<QString, QVariant> defaults = Settings(*fresh);
    // The class's own settings after the common ones (they may set one again).
    std::map<QString, QVariant> wanted;
    for (const TSet* settings : {&common, &c.Own})
      for (const auto& [name, value] : *settings) wanted[QLatin1String(name)] = value;
    const std::unique_ptr<TSeriesData> source = c.Make(nullptr, nullptr);
    for (const auto& [name, value] : wanted) SetPropValue(*source, name, value);
    for (const auto& [name, value] : wanted) EXPECT_EQ(GetPropValue(*source, name), value) << name.toStdString();

    TMemoryStream block;
    {
      TWriter writer(block);
      writer.WriteProperties(*source);
      writer.WriteListEnd();
    }
    block.SetPosition(0);
    const std::unique_ptr<TSeriesData> read = c.Make(nullptr, nullptr);
    TReader(block).ReadProperties(*read);
    EXPECT_EQ(Settings(*read), Settings(*source));
    EXPECT_NE(Settings(*read), defaults);

    // The settings drive the export: a copy of every setting (and of the chart and the
    // series) writes the same bytes as the exporter it was copied from.
    source->Chart = f.Chart;
    source->Series = f.B;
    const std::unique_ptr<TSeriesData> copy = c.Make(nullptr, nullptr);
    copy->Assign(*source);
    EXPECT_EQ(copy->Chart, f.Chart);
    EXPECT_EQ(copy->Series, f.B);
    EXPECT_EQ(Bytes(*copy), Bytes(*source));
    EXPECT_NE(Bytes(*copy), Bytes(*c.Make(f.Chart, f.B)));
  }
}

// Only a default away from the class's default is written: a fresh exporter's list is
// empty; the XML exporter's encoding is written only when it is not UTF-16.
TEST(SeriesData, FreshExportersStoreNoSettings) {
  TSeriesDataText text(nullptr, nullptr);
  TSeriesDataXML xml(nullptr, nullptr);
  TSeriesDataJSON json(nullptr, nullptr);
  for (TPersistent* exporter : std::initializer_list<TPersistent*>{&text, &xml, &json}) {
    TMemoryStream block;
    TWriter writer(block);
    writer.WriteProperties(*exporter);
    EXPECT_EQ(block.Size(), 0) << exporter->ClassName().toStdString();
  }
  EXPECT_EQ(GetPropValue(xml, QStringLiteral("IncludeHeader")), QVariant(true));
  EXPECT_EQ(GetPropValue(text, QStringLiteral("TextDelimiter")), QVariant(9));
}

TEST(SeriesData, FileEncodingNames) {
  const struct {
    const char* Name;
    std::optional<TPloTextEncoding> Encoding;
    QString Stored;
  } cases[] = {
      {"", std::nullopt, ""},
      {"utf-8", TPloTextEncoding::UTF8, "UTF-8"},
      {"UTF-16", TPloTextEncoding::UTF16LE, "UTF-16"},
      {"utf-16be", TPloTextEncoding::UTF16BE, "UTF-16BE"},
      {"cp1252", TPloTextEncoding::Ansi, "windows-1252"},
      {"latin1", TPloTextEncoding::Latin1, "ISO-8859-1"},
      {"ascii", TPloTextEncoding::Ascii, "US-ASCII"},
      {"UTF-7", TPloTextEncoding::UTF7, "UTF-7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSeriesDataText text(nullptr, nullptr);
    text.FileEncoding = TPloTextEncoding::UTF7;
    SetPropValue(text, QStringLiteral("FileEncoding"), QString::fromLatin1(c.Name));
    EXPECT_EQ(text.FileEncoding, c.Encoding);
    EXPECT_EQ(GetPropValue(text, QStringLiteral("FileEncoding")).toString(), c.Stored);
  }
  // A name of no encoding of ours is refused and changes nothing.
  TSeriesDataText text(nullptr, nullptr);
  text.FileEncoding = TPloTextEncoding::UTF8;
  EXPECT_EQ(test::ErrorOf<EPropertyError>([&] { SetPropValue(text, QStringLiteral("FileEncoding"), "koi8-r"); }),
            QStringLiteral("Invalid property value"));
  EXPECT_EQ(text.FileEncoding, TPloTextEncoding::UTF8);
}

}  // namespace
}  // namespace plo
