// plotwise-render: a chart file drawn into a picture, without writing a program.
//
//   plotwise-render chart.plo -o chart.png [--size 800x600] [--canvas plain|anti-aliased]
//                   [--theme NAME]
//   plotwise-render chart.plo --export-data csv|json|xml|html|xls [-o OUTPUT]
//
// --theme applies one of the library's themes after the load, named by its description
// ("Opera", "Gray scale") or its class ("TOperaTheme"), in any case.
// The picture's kind follows the output's extension: .png, .bmp, .svg or .pdf. The chart
// is loaded with the library's loader and drawn by the panel's own drawing, as in a window.
// --export-data writes the data of every series instead of a picture: comma-separated
// text with a header line, JSON, XML, an HTML table (all UTF-8 without a byte-order mark;
// the XML declaration says so) or the binary spreadsheet; to OUTPUT, or to the standard
// output when OUTPUT is "-" or not given.
// Exit status: 0 done, 1 the file could not be loaded or the picture not written, 2 a
// wrong command line.
#include "Plotwise.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

namespace {

constexpr const char* Usage =
    "usage: plotwise-render FILE -o OUTPUT [--size WIDTHxHEIGHT] [--canvas plain|anti-aliased] [--theme NAME]\n"
    "       plotwise-render FILE --export-data csv|json|xml|html|xls [-o OUTPUT|-]\n"
    "OUTPUT ends in .png, .bmp, .svg or .pdf\n";

struct TOptions {
  QString Input, Output, Kind;
  int Width = 800, Height = 600;
  QString Canvas = QStringLiteral("anti-aliased");
  QString Theme;  // empty: none
  QString ExportData;  // empty: draw a picture
};

constexpr const char* ExportFormats[] = {"csv", "json", "xml", "html", "xls"};

int Fail(int status, const QString& message) {
  std::fprintf(stderr, "plotwise-render: %s\n", qPrintable(message));
  if (status == 2) std::fputs(Usage, stderr);
  return status;
}

// Empty when the command line is right, else what is wrong with it.
QString Parse(const QStringList& args, TOptions& o) {
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == u"-o" || a == u"--output") {
      if (!hasValue) return QStringLiteral("%1 needs a file name").arg(a);
      o.Output = args[++i];
    } else if (a == u"--size") {
      if (!hasValue) return QStringLiteral("--size needs WIDTHxHEIGHT");
      const QStringList parts = args[++i].split(QLatin1Char('x'));
      bool okW = false, okH = false;
      if (parts.size() == 2) {
        o.Width = parts[0].toInt(&okW);
        o.Height = parts[1].toInt(&okH);
      }
      if (!okW || !okH || o.Width < 1 || o.Height < 1 || o.Width > 20000 || o.Height > 20000)
        return QStringLiteral("--size wants two whole numbers from 1 to 20000, as 800x600");
    } else if (a == u"--canvas") {
      if (!hasValue) return QStringLiteral("--canvas needs plain or anti-aliased");
      o.Canvas = args[++i];
      if (o.Canvas != u"plain" && o.Canvas != u"anti-aliased")
        return QStringLiteral("--canvas is plain or anti-aliased, not %1").arg(o.Canvas);
    } else if (a == u"--theme") {
      if (!hasValue) return QStringLiteral("--theme needs a theme's name");
      o.Theme = args[++i];
    } else if (a == u"--export-data") {
      if (!hasValue) return QStringLiteral("--export-data needs csv, json, xml, html or xls");
      o.ExportData = args[++i];
      if (std::find(std::begin(ExportFormats), std::end(ExportFormats), o.ExportData.toStdString()) ==
          std::end(ExportFormats))
        return QStringLiteral("--export-data is csv, json, xml, html or xls, not %1").arg(o.ExportData);
    } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      return QStringLiteral("unknown option %1").arg(a);
    } else if (o.Input.isEmpty()) {
      o.Input = a;
    } else {
      return QStringLiteral("more than one input file");
    }
  }
  if (o.Input.isEmpty()) return QStringLiteral("no input file");
  if (!o.ExportData.isEmpty()) return {};
  if (o.Output.isEmpty()) return QStringLiteral("no output file (-o)");
  o.Kind = QFileInfo(o.Output).suffix().toLower();
  if (o.Kind != u"png" && o.Kind != u"bmp" && o.Kind != u"svg" && o.Kind != u"pdf")
    return QStringLiteral("the output must end in .png, .bmp, .svg or .pdf");
  return {};
}

// The data of every series in the chosen format; the text formats in UTF-8 without a mark.
QByteArray ExportData(plo::TChart& chart, const QString& format) {
  using namespace plo;
  if (format == u"xls") {
    TSeriesDataXLS xls(&chart, nullptr);
    xls.IncludeHeader = true;
    return xls.AsBytes();
  }
  std::unique_ptr<TSeriesData> exporter;
  if (format == u"csv") {
    auto text = std::make_unique<TSeriesDataText>(&chart, nullptr);
    text->TextDelimiter = QLatin1Char(',');
    text->TextQuotes = QStringLiteral("\"");
    text->IncludeHeader = true;
    exporter = std::move(text);
  } else if (format == u"json") {
    exporter = std::make_unique<TSeriesDataJSON>(&chart, nullptr);
  } else if (format == u"xml") {
    exporter = std::make_unique<TSeriesDataXML>(&chart, nullptr);
  } else {
    exporter = std::make_unique<TSeriesDataHTML>(&chart, nullptr);
    exporter->IncludeHeader = true;
  }
  exporter->FileEncoding = TPloTextEncoding::UTF8;
  return EncodeExportText(exporter->AsString(), TPloTextEncoding::UTF8);
}

// Writes the bytes to the file, or to the standard output for "" and "-".
bool WriteOutput(const QString& output, const QByteArray& bytes, QString& error) {
  if (output.isEmpty() || output == u"-") {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) && std::fflush(stdout) == 0)
      return true;
    error = QStringLiteral("cannot write to the standard output");
    return false;
  }
  QFile file(output);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) return true;
  error = QStringLiteral("cannot write %1").arg(output);
  return false;
}

// Draws the chart into the output; false with `error` set when the file cannot be written.
bool Render(plo::TChart& chart, const TOptions& o, QString& error) {
  using namespace plo;
  const TRect rect(0, 0, o.Width, o.Height);
  if (o.Kind == u"png" || o.Kind == u"bmp") {
    const std::unique_ptr<TBitmap> bitmap = CreatePanelBitmap(chart, clDefault, rect);
    if (bitmap->Image().save(o.Output, o.Kind == u"png" ? "PNG" : "BMP")) return true;
    error = QStringLiteral("cannot write %1").arg(o.Output);
    return false;
  }
  // Vector outputs replay the panel's recorded drawing.
  const std::unique_ptr<TMetafile> picture = CreatePanelMetafile(chart, true, rect);
  if (o.Kind == u"svg") {
    QSvgGenerator svg;
    svg.setFileName(o.Output);
    svg.setSize(QSize(o.Width, o.Height));
    svg.setViewBox(QRect(0, 0, o.Width, o.Height));
    QPainter painter;
    if (!painter.begin(&svg)) {
      error = QStringLiteral("cannot write %1").arg(o.Output);
      return false;
    }
    painter.drawPicture(0, 0, picture->Picture());
    return painter.end();
  }
  QPdfWriter pdf(o.Output);
  pdf.setResolution(72);  // one point per chart pixel
  pdf.setPageSize(QPageSize(QSizeF(o.Width, o.Height), QPageSize::Point));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&pdf)) {
    error = QStringLiteral("cannot write %1").arg(o.Output);
    return false;
  }
  painter.drawPicture(0, 0, picture->Picture());
  return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
  // A command-line program: no display needed unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TOptions options;
  if (const QString wrong = Parse(app.arguments(), options); !wrong.isEmpty()) return Fail(2, wrong);
  // The file named is drawn; the native extension is added only to a name without one
  // that names no file (the library's file loader would always add it).
  const QString input = QFileInfo(options.Input).isFile() ? options.Input : plo::AddChartExtension(options.Input);
  if (!QFileInfo(input).isFile()) return Fail(1, QStringLiteral("%1: no such file").arg(options.Input));
  try {
    plo::TChart chart(nullptr);
    chart.SetBounds(0, 0, options.Width, options.Height);
    plo::TFileStream file(input, plo::fmOpenRead | plo::fmShareDenyWrite);
    plo::ReadChartFromStream(&chart, file, false);
    if (!options.Theme.isEmpty() && !plo::TThemesList::ApplyTheme(chart, options.Theme)) {
      QStringList names;
      for (const plo::TThemesList::TEntry& theme : plo::TThemesList::Themes())
        names << theme.Create(chart)->Description();
      return Fail(2, QStringLiteral("unknown theme %1; the themes are: %2").arg(options.Theme, names.join(u", ")));
    }
    QString error;
    if (!options.ExportData.isEmpty())
      return WriteOutput(options.Output, ExportData(chart, options.ExportData), error) ? 0 : Fail(1, error);
    // After the load, which may name a canvas of its own.
    chart.SetCanvasName(options.Canvas == u"plain" ? QStringLiteral("TPloCanvas3D") : QStringLiteral("TGDIPlusCanvas"));
    chart.SetBounds(0, 0, options.Width, options.Height);
    if (!Render(chart, options, error)) return Fail(1, error);
  } catch (const plo::Exception& e) {
    return Fail(1, QStringLiteral("%1: %2").arg(options.Input, e.Message()));
  }
  return 0;
}
