// plotwise-render: a chart file drawn into a picture, without writing a program.
//
//   plotwise-render chart.plo -o chart.png [--size 800x600] [--canvas plain|anti-aliased]
//                   [--theme NAME] [--scale S] [--dpi D] [--filter NAME[:Prop=Value,...]]...
//   plotwise-render chart.plo --export-data csv|json|xml|html|xls [-o OUTPUT]
//   plotwise-render --help
//
// --theme applies one of the library's themes after the load, named by its description
// ("Opera", "Gray scale") or its class ("TOperaTheme"), in any case.
// The picture is written by the registered picture format whose extension the output has
// (.bmp, .emf, .wmf, .png, .jpg, .svg, .pdf, ...). The chart is loaded with the library's
// loader and drawn by the panel's own drawing, as in a window. Pictures of pixels also take
// --scale (drawn that many times larger and resampled to the size), --dpi (the resolution
// stored in the file, 0 to 3000) and --filter, once per filter of the chain, applied in
// order: a registered filter class by name and its properties.
// --export-data writes the data of every series instead of a picture: comma-separated
// text with a header line, JSON, XML, an HTML table (all UTF-8 without a byte-order mark;
// the XML declaration says so) or the binary spreadsheet; to OUTPUT, or to the standard
// output when OUTPUT is "-" or not given.
// Exit status (also in the usage): 0 done, 1 the file could not be loaded or the picture
// not written, 2 a wrong command line.
#include "Plotwise.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

namespace {

constexpr const char* Usage =
    "usage: plotwise-render FILE -o OUTPUT [--size WIDTHxHEIGHT] [--canvas plain|anti-aliased] [--theme NAME]\n"
    "                       [--scale S] [--dpi D] [--filter NAME[:Prop=Value,...]]...\n"
    "       plotwise-render FILE --export-data csv|json|xml|html|xls [-o OUTPUT|-]\n"
    "       plotwise-render --help\n"
    "OUTPUT's extension picks the picture format: %1\n"
    "--scale S   pictures of pixels: drawn S times larger (above 0, at most 10), resampled to the size\n"
    "--dpi D     pictures of pixels: the resolution stored in the file, 0 to 3000 (0: none)\n"
    "--filter    pictures of pixels: one image filter of the chain, by class name (%2),\n"
    "            with its properties, as --filter TBlurFilter:Amount=2,Steps=1\n"
    "exit status: 0 done, 1 the chart file could not be loaded or the picture not written,\n"
    "             2 a wrong command line\n";

struct TOptions {
  QString Input, Output;
  int Width = 800, Height = 600;
  QString Canvas = QStringLiteral("anti-aliased");
  QString Theme;  // empty: none
  QString ExportData;  // empty: draw a picture
  bool Help = false;
  std::unique_ptr<plo::TPloExportFormat> Picture;  // the output's format, with its settings
};

constexpr const char* ExportFormats[] = {"csv", "json", "xml", "html", "xls"};

// The extensions of every registered picture format, as ".bmp, .emf, .wmf".
QString PictureExtensions() {
  QStringList extensions;
  for (const plo::TClassInfo* formatClass : plo::TPloExportFormats::Classes()) {
    const std::unique_ptr<plo::TPloExportFormat> format = plo::TPloExportFormats::Create(*formatClass);
    // Every entry of the format's filter: "Bitmaps (*.bmp)|*.bmp" gives ".bmp".
    const QStringList parts = format->FileFilter().split(QLatin1Char('|'));
    for (qsizetype i = 1; i < parts.size(); i += 2)
      for (const QString& pattern : parts[i].split(QLatin1Char(';')))
        if (!extensions.contains(pattern.mid(1))) extensions << pattern.mid(1);
  }
  return extensions.join(u", ");
}

// The registered image filter classes, by name.
QStringList FilterNames() {
  QStringList names;
  for (const plo::TClassInfo* c : plo::RegisteredClasses())
    if (c->IsItemClass() && c->InheritsFrom(plo::TPloFilter::StaticClass()) && c != &plo::TPloFilter::StaticClass())
      names << c->Name();
  return names;
}

QString UsageText() { return QString::fromLatin1(Usage).arg(PictureExtensions(), FilterNames().join(u", ")); }

int Fail(int status, const QString& message) {
  std::fprintf(stderr, "plotwise-render: %s\n", qPrintable(message));
  if (status == 2) std::fputs(qPrintable(UsageText()), stderr);
  return status;
}

// Adds the filter "NAME[:Prop=Value,...]" to the chain; empty when done, else what is wrong.
QString AddFilter(plo::TFilterItems& chain, const QString& spec) {
  const QString name = spec.section(QLatin1Char(':'), 0, 0);
  const QString settings = spec.section(QLatin1Char(':'), 1);
  const plo::TClassInfo* filterClass = plo::GetClass(name);
  if (!filterClass || !filterClass->IsItemClass() || !filterClass->InheritsFrom(plo::TPloFilter::StaticClass()))
    return QStringLiteral("unknown filter %1; the filters are: %2").arg(name, FilterNames().join(u", "));
  plo::TPloFilter* filter = chain.Add(*filterClass);
  for (const QString& setting : settings.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const qsizetype equals = setting.indexOf(QLatin1Char('='));
    if (equals < 1) return QStringLiteral("--filter %1: %2 is not Property=Value").arg(name, setting);
    try {
      plo::SetPropValue(*filter, setting.left(equals).trimmed(), setting.mid(equals + 1).trimmed());
    } catch (const plo::Exception& e) {
      return QStringLiteral("--filter %1: %2").arg(name, e.Message());
    }
  }
  return {};
}

// Empty when the command line is right, else what is wrong with it.
QString Parse(const QStringList& args, TOptions& o) {
  QString scale, dpi;
  QStringList filters;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == u"-h" || a == u"--help") {
      o.Help = true;
      return {};
    } else if (a == u"-o" || a == u"--output") {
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
    } else if (a == u"--scale" || a == u"--dpi" || a == u"--filter") {
      if (!hasValue) return QStringLiteral("%1 needs a value").arg(a);
      if (a == u"--scale") scale = args[++i];
      else if (a == u"--dpi") dpi = args[++i];
      else filters << args[++i];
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
  o.Picture = plo::TPloExportFormats::CreateForExtension(QFileInfo(o.Output).suffix());
  if (!o.Picture) return QStringLiteral("the output must end in %1").arg(PictureExtensions());
  o.Picture->SetWidth(o.Width);
  o.Picture->SetHeight(o.Height);
  auto* raster = dynamic_cast<plo::TRasterExportFormat*>(o.Picture.get());
  if (!raster && (!scale.isEmpty() || !dpi.isEmpty() || !filters.isEmpty()))
    return QStringLiteral("--scale, --dpi and --filter apply to pictures of pixels, not .%1").arg(o.Picture->FileExtension());
  if (!scale.isEmpty()) {
    bool ok = false;
    const double value = scale.toDouble(&ok);
    if (!ok || !(value > 0) || value > 10) return QStringLiteral("--scale wants a number above 0 and at most 10, not %1").arg(scale);
    raster->SetScale(float(value));
  }
  if (!dpi.isEmpty()) {
    bool ok = false;
    const int value = dpi.toInt(&ok);
    if (!ok) return QStringLiteral("--dpi wants a whole number, not %1").arg(dpi);
    try {
      raster->SetDPI(value);
    } catch (const plo::Exception& e) {
      return QStringLiteral("--dpi: %1").arg(e.Message());
    }
  }
  for (const QString& spec : filters)
    if (const QString wrong = AddFilter(raster->Filters(), spec); !wrong.isEmpty()) return wrong;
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

}  // namespace

int main(int argc, char** argv) {
  // A command-line program: no display needed unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  plo::PloEnsureInitialized();
  TOptions options;
  if (const QString wrong = Parse(app.arguments(), options); !wrong.isEmpty()) return Fail(2, wrong);
  if (options.Help) {
    std::fputs(qPrintable(UsageText()), stdout);
    return 0;
  }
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
    options.Picture->SetPanel(&chart);
    options.Picture->SaveToFile(options.Output);
  } catch (const plo::Exception& e) {
    return Fail(1, QStringLiteral("%1: %2").arg(options.Input, e.Message()));
  }
  return 0;
}
