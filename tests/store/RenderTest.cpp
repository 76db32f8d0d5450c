// plotwise-render, run as a program: the picture of a saved bar chart (its size, and the
// bar colours where the chart's own layout puts the bars) and its errors.
#include "store/ChartStore.h"

#include "Initialize.h"
#include "export/ExportFormats.h"
#include "export/SeriesData.h"
#include "panel/PanelExport.h"
#include "platform/BmpWriter.h"
#include "series/BarSeries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace plo {
namespace {

// Result of one renderer run; Status stays -1 unless the process exits normally, so a crash or
// timeout never passes an assertion that expects 0, 1 or 2.
struct TRun {
  int Status = -1;
  QString Errors;
  QByteArray Output;
};

// Starts the program named by PLOTWISE_RENDER, waits for it, then gathers its exit code, its
// standard error decoded as local 8-bit text, and its raw standard output.
TRun RunRenderer(const QStringList& arguments) {
  QProcess p;
  p.start(QStringLiteral(PLOTWISE_RENDER), arguments);
  // Waits at most 120000 ms, two minutes. EXPECT rather than ASSERT lets the function still return
  // whatever the process left behind.
  EXPECT_TRUE(p.waitForFinished(120000)) << "the renderer did not finish";
  // A non-normal exit, such as a crash, maps to -1, so the callers' status checks fail instead of
  // reading a meaningless exit code.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError()),
          p.readAllStandardOutput()};
}

// Each test starts from one saved three-bar chart in a fresh temporary folder. The folder and
// everything written into it are removed when the fixture is destroyed.
class RenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    PloEnsureInitialized();
    ASSERT_TRUE(Dir.isValid());
    // 3D and the legend are switched off before saving, so the file holds a flat chart. The pixel
    // checks below rely on that layout.
    Chart.SetView3D(false);
    Chart.Legend()->SetVisible(false);
    // The series is created on Form and then added to Chart. Its red colour and the points 30, 80
    // and 55 are what the picture and data tests look for.
    Series = new TBarSeries(&Form);
    Series->SetName(QStringLiteral("Sales"));
    Chart.AddSeries(Series);
    Series->SetSeriesColor(TColor(0x0000FF));  // red, stored as blue-green-red
    for (double v : {30.0, 80.0, 55.0}) Series->Add(v);
    File = Dir.filePath(QStringLiteral("bars.plo"));
    // The file is written once, here. Later changes to Chart, such as the green recolouring in the
    // twin test, do not reach File.
    WriteChartToFile(&Chart, File, true, false);
  }

  QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }

  // Declaration order matters: Form is constructed before Chart, which takes its address, and
  // Chart is destroyed before Form.
  QTemporaryDir Dir;
  TComponent Form{nullptr};
  TChart Chart{&Form};
  TBarSeries* Series = nullptr;
  QString File;
};

// Runs the program with the plain canvas, then lays out the same file in this process so the bar
// positions come from the library's own layout code.
TEST_F(RenderTest, BarsAreWhereTheChartsLayoutPutsThem) {
  const TRun run = RunRenderer({File, QStringLiteral("-o"), Path("bars.png"), QStringLiteral("--size"),
                                QStringLiteral("400x300"), QStringLiteral("--canvas"), QStringLiteral("plain")});
  ASSERT_EQ(run.Status, 0) << qPrintable(run.Errors);
  const QImage picture(Path("bars.png"));
  ASSERT_EQ(picture.size(), QSize(400, 300));

  // The same chart laid out in this process at the same size: its bars' pixels.
  TChart laidOut(&Form);
  ReadChartFromFile(&laidOut, File);
  // The in-process chart uses TPloCanvas3D, which the whole-picture comparison below needs to
  // match the program's "plain" canvas.
  laidOut.SetCanvasName(QStringLiteral("TPloCanvas3D"));
  laidOut.SetBounds(0, 0, 400, 300);
  const std::unique_ptr<TBitmap> own = CreatePanelBitmap(laidOut, clDefault, TRect(0, 0, 400, 300));
  TChartSeries* bars = laidOut.Series(0);
  for (int i = 0; i < bars->Count(); ++i) {
    SCOPED_TRACE(i);
    // CalcXPos is the bar's x. The y below is the midpoint between the bar's top and the y of
    // value 0; for the 80 bar that is halfway down its height, well inside the bar.
    const int x = bars->CalcXPos(i);
    // Halfway between the bar's top and the axis.
    const int y = (bars->CalcYPos(i) + bars->CalcYPosValue(0)) / 2;
    // A position outside the image would make pixel() meaningless, so the test stops here rather
    // than reading it.
    ASSERT_TRUE(picture.rect().contains(x, y));
    EXPECT_EQ(QColor(picture.pixel(x, y)), QColor(255, 0, 0));
  }
  // Above the tallest bar, inside the chart rectangle, is no bar.
  const TRect r = laidOut.ChartRect();
  // Bar 1 holds 80, the tallest value, so two pixels below the chart rectangle's top at its x lies
  // above every bar.
  EXPECT_NE(QColor(picture.pixel(bars->CalcXPos(1), r.Top + 2)), QColor(255, 0, 0));
  // Both images are converted to RGB32 so that a difference in format or alpha channel does not
  // count as a difference in pixels.
  EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), own->Image().convertToFormat(QImage::Format_RGB32))
      << "the program draws what the panel draws";
}

// Covers each picture extension; "out.JPEG" checks that the extension is matched regardless of
// letter case.
TEST_F(RenderTest, EveryOutputKind) {
  for (const char* name : {"out.png", "out.bmp", "out.svg", "out.pdf", "out.jpg", "out.JPEG"}) {
    SCOPED_TRACE(name);
    const TRun run = RunRenderer({File, QStringLiteral("-o"), Path(name), QStringLiteral("--size"), QStringLiteral("320x200")});
    ASSERT_EQ(run.Status, 0) << qPrintable(run.Errors);
    QFile out(Path(name));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Eight bytes are more than the longest signature compared below.
    const QByteArray head = out.read(8);
    // The name is lowercased so "out.jpg" and "out.JPEG" both reach the last branch, the JPEG
    // signature.
    const QByteArray kind = QByteArray(name).toLower();
    const QByteArray magic = kind.endsWith("png")   ? QByteArray("\x89PNG")
                             : kind.endsWith("bmp") ? QByteArray("BM")
                             : kind.endsWith("pdf") ? QByteArray("%PDF")
                             : kind.endsWith("svg") ? QByteArray("<?xml")
                                                    : QByteArray("\xFF\xD8\xFF");
    EXPECT_TRUE(head.startsWith(magic)) << head.toHex().constData();
  }
  // Beyond the signature, the BMP and JPEG outputs are decoded to confirm that --size 320x200 was
  // honoured.
  EXPECT_EQ(QImage(Path("out.bmp")).size(), QSize(320, 200));
  // The format is given explicitly because the upper-case extension is not relied on for format
  // detection.
  EXPECT_EQ(QImage(Path("out.JPEG"), "JPEG").size(), QSize(320, 200));
}

// The metafile kinds are written by the library's metafile format, enhanced or old-style
// by the extension: the same bytes as that format gives for the chart in this process.
TEST_F(RenderTest, MetafilesByTheirExtension) {
  // The expected bytes come from this in-process chart, with the GDI+ canvas and 320x200 bounds,
  // matching what the program is given.
  TChart laidOut(&Form);
  ReadChartFromFile(&laidOut, File);
  laidOut.SetCanvasName(QStringLiteral("TGDIPlusCanvas"));
  laidOut.SetBounds(0, 0, 320, 200);
  for (const bool enhanced : {true, false}) {
    SCOPED_TRACE(enhanced ? "emf" : "wmf");
    // The enhanced case writes .emf; the other writes upper-case .WMF, so the old-style format is
    // also chosen regardless of case.
    const QString out = Path(enhanced ? "out.emf" : "out.WMF");
    const TRun run = RunRenderer({File, QStringLiteral("-o"), out, QStringLiteral("--size"), QStringLiteral("320x200")});
    ASSERT_EQ(run.Status, 0) << qPrintable(run.Errors);
    TEMFExportFormat format;
    format.SetPanel(&laidOut);
    format.SetEnhanced(enhanced);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Equality holds only if the program lays out the chart exactly as this process does, at the
    // same size.
    EXPECT_EQ(written.readAll(), format.SaveToBytes());
  }
}

// --help needs no chart file. It must exit with status 0 and print the usage to standard output.
TEST_F(RenderTest, HelpPrintsTheUsageAndTheExitStatuses) {
  const TRun run = RunRenderer({QStringLiteral("--help")});
  EXPECT_EQ(run.Status, 0);
  // "plotwise-render:" is the prefix this test treats as an error line; help must not produce one.
  EXPECT_FALSE(run.Errors.contains(QStringLiteral("plotwise-render:"))) << qPrintable(run.Errors);
  const QString usage = QString::fromUtf8(run.Output);
  for (const char* part : {"usage: plotwise-render FILE -o OUTPUT", "--scale S", "--dpi D", "--filter NAME[:Prop=Value,...]",
                           ".jpg", ".emf", ".wmf", "TBlurFilter", "exit status: 0 done, 1 ", "2 a wrong command line"})
    EXPECT_TRUE(usage.contains(QLatin1String(part))) << part;
}

// Pictures of pixels: the resolution in the file, the supersampled drawing and the filter
// chain, each against the picture made without it.
TEST_F(RenderTest, ScaleResolutionAndFilters) {
  // Options shared by every case. The picture made with only these options is the baseline that
  // each case is compared against.
  const QStringList common{File, QStringLiteral("--size"), QStringLiteral("320x200"), QStringLiteral("--canvas"),
                           QStringLiteral("plain")};
  ASSERT_EQ(RunRenderer(common + QStringList{QStringLiteral("-o"), Path("plain.bmp")}).Status, 0);
  const QImage plain(Path("plain.bmp"));
  const struct {
    const char* Name;
    QStringList Options;
    bool Changed;  // the pixels differ from the plain picture's
    // 300 dpi is 300 / 0.0254 = 11811.02 pixels per metre, stored in the BMP header as 11811.
    int PixelsPerMeter;  // 0: not checked
  } cases[] = {
      {"300 dpi", {QStringLiteral("--dpi"), QStringLiteral("300")}, false, 11811},
      {"scale 2", {QStringLiteral("--scale"), QStringLiteral("2")}, true, 0},
      {"scale 1", {QStringLiteral("--scale"), QStringLiteral("1")}, false, 0},
      {"a blur", {QStringLiteral("--filter"), QStringLiteral("TBlurFilter:Amount=2")}, true, 0},
      {"a chain of two blurs",
       {QStringLiteral("--filter"), QStringLiteral("TBlurFilter"), QStringLiteral("--filter"),
        QStringLiteral("tblurfilter:Amount=1,Steps=2")},
       true, 0},
  };
  // Every case overwrites option.bmp; each picture is read before the next run replaces it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString out = Path("option.bmp");
    const TRun run = RunRenderer(common + QStringList{QStringLiteral("-o"), out} + c.Options);
    ASSERT_EQ(run.Status, 0) << qPrintable(run.Errors);
    const QImage picture(out);
    ASSERT_EQ(picture.size(), QSize(320, 200));
    // The expected result is the case's Changed flag. --dpi and --scale 1 leave the pixels as the
    // baseline; supersampling and blurs alter them.
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32) != plain.convertToFormat(QImage::Format_RGB32), c.Changed);
    if (c.PixelsPerMeter) {
      QFile file(out);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      // Only the BMP header field is compared. The pixels of the 300 dpi picture were already
      // shown above to equal the baseline's.
      EXPECT_EQ(BMPPixelsPerMeterX(file.readAll()), c.PixelsPerMeter);
    }
  }
}

// The file drawn is the one named; the native extension is added only to a name without
// one that names no file. "twin" (green bars) sits beside "twin.plo" (red bars).
TEST_F(RenderTest, TheNamedFileIsDrawnAndTheExtensionAddedOnlyWhenItIsMissing) {
  // Only the copy written to "twin" below is green; File on disk stays red.
  Series->SetSeriesColor(TColor(0x00FF00));  // green
  {
    // The stream is scoped so it is closed, and its contents complete, before the renderer opens
    // the file.
    TFileStream twin(Path("twin"), fmCreate);
    WriteChartToStream(&Chart, twin, true, false);
  }
  ASSERT_TRUE(QFile::copy(File, Path("twin.plo")));
  const QColor red(255, 0, 0), green(0, 255, 0);
  // Scans every pixel for an exact colour match, so any single pixel of the colour counts.
  const auto has = [](const QImage& picture, const QColor& colour) {
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (QColor(picture.pixel(x, y)) == colour) return true;
    return false;
  };
  const struct {
    const char* Name;
    const char* Input;
    QColor Drawn, NotDrawn;
  } cases[] = {
      {"both exist: the name given", "twin", green, red},
      {"with its extension", "twin.plo", red, green},
      {"only the name with the extension exists", "bars", red, green},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString out = Path("twin.png");
    // Removing the output first keeps a picture left over from an earlier case from satisfying the
    // checks.
    QFile::remove(out);
    const TRun run = RunRenderer({Path(c.Input), QStringLiteral("-o"), out, QStringLiteral("--size"), QStringLiteral("200x150"),
                                  QStringLiteral("--canvas"), QStringLiteral("plain")});
    ASSERT_EQ(run.Status, 0) << qPrintable(run.Errors);
    const QImage picture(out);
    EXPECT_TRUE(has(picture, c.Drawn));
    EXPECT_FALSE(has(picture, c.NotDrawn));
  }
}

TEST_F(RenderTest, AThemeNamedOnTheCommandLineRestylesThePicture) {
  const QStringList common{File, QStringLiteral("--size"), QStringLiteral("320x240"), QStringLiteral("--canvas"),
                           QStringLiteral("plain")};
  ASSERT_EQ(RunRenderer(common + QStringList{QStringLiteral("-o"), Path("plain.png")}).Status, 0);
  const TRun run = RunRenderer(common + QStringList{QStringLiteral("-o"), Path("andros.png"), QStringLiteral("--theme"),
                                                    QStringLiteral("andros")});
  ASSERT_EQ(run.Status, 0) << qPrintable(run.Errors);
  // The Andros panel colour, #1D386D, fills the corner the plain chart leaves in its own colour.
  const QImage themed(Path("andros.png")), plain(Path("plain.png"));
  // Pixel (3, 3) lies in the corner outside the plot area, where only the panel colour is drawn.
  EXPECT_EQ(themed.pixelColor(3, 3), QColor(0x1D, 0x38, 0x6D));
  EXPECT_NE(plain.pixelColor(3, 3), themed.pixelColor(3, 3));
}

// Status 1 is expected for a chart file that cannot be read, and status 2 for a wrong command
// line. No case may leave never.png behind.
TEST_F(RenderTest, ErrorsGiveAMessageAndAStatus) {
  QFile empty(Path("empty.plo"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  QFile corrupt(Path("corrupt.plo"));
  ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
  corrupt.write("this is no chart");
  corrupt.close();
  QFile truncated(Path("truncated.plo"));
  ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
  QFile whole(File);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  // Keeps all but the last 10 bytes of the valid file, so the header is intact but the content
  // ends early.
  truncated.write(whole.readAll().chopped(10));
  truncated.close();
  const QString out = Path("never.png");
  const struct {
    const char* Name;
    QStringList Arguments;
    int Status;
    QString Message;
  } cases[] = {
      {"missing file", {Path("nothing.plo"), QStringLiteral("-o"), out}, 1, QStringLiteral("no such file")},
      {"empty file", {Path("empty.plo"), QStringLiteral("-o"), out}, 1, QStringLiteral("Empty *.plo file")},
      {"not a chart", {Path("corrupt.plo"), QStringLiteral("-o"), out}, 1, QStringLiteral("Wrong *.plo file format")},
      {"truncated", {Path("truncated.plo"), QStringLiteral("-o"), out}, 1, QStringLiteral("truncated.plo: ")},
      {"no output", {File}, 2, QStringLiteral("no output file")},
      {"unknown kind", {File, QStringLiteral("-o"), Path("x.gif")}, 2,
       QStringLiteral("the output must end in .bmp, .emf, .wmf, .png, .jpg, .jpeg, .svg, .pdf")},
      {"resolution too high", {File, QStringLiteral("-o"), out, QStringLiteral("--dpi"), QStringLiteral("3001")}, 2,
       QStringLiteral("DPI: 3001 is not between 0 and 3000")},
      {"resolution not a number", {File, QStringLiteral("-o"), out, QStringLiteral("--dpi"), QStringLiteral("high")}, 2,
       QStringLiteral("--dpi wants a whole number, not high")},
      {"scale 0", {File, QStringLiteral("-o"), out, QStringLiteral("--scale"), QStringLiteral("0")}, 2,
       QStringLiteral("--scale wants a number above 0")},
      {"unknown filter", {File, QStringLiteral("-o"), out, QStringLiteral("--filter"), QStringLiteral("TNoSuchFilter")}, 2,
       QStringLiteral("unknown filter TNoSuchFilter; the filters are: ")},
      {"not a filter class", {File, QStringLiteral("-o"), out, QStringLiteral("--filter"), QStringLiteral("TBarSeries")}, 2,
       QStringLiteral("unknown filter TBarSeries")},
      {"unknown filter property",
       {File, QStringLiteral("-o"), out, QStringLiteral("--filter"), QStringLiteral("TBlurFilter:Radius=3")}, 2,
       QStringLiteral("--filter TBlurFilter: ")},
      {"filter setting without a value",
       {File, QStringLiteral("-o"), out, QStringLiteral("--filter"), QStringLiteral("TBlurFilter:Amount")}, 2,
       QStringLiteral("Amount is not Property=Value")},
      {"resolution of a vector picture", {File, QStringLiteral("-o"), Path("never.svg"), QStringLiteral("--dpi"), QStringLiteral("300")},
       2, QStringLiteral("apply to pictures of pixels, not .svg")},
      {"bad size", {File, QStringLiteral("-o"), out, QStringLiteral("--size"), QStringLiteral("0x5")}, 2,
       QStringLiteral("--size")},
      {"bad canvas", {File, QStringLiteral("-o"), out, QStringLiteral("--canvas"), QStringLiteral("fancy")}, 2,
       QStringLiteral("fancy")},
      {"unknown data format", {File, QStringLiteral("--export-data"), QStringLiteral("pdf")}, 2,
       QStringLiteral("--export-data is csv, json, xml, html or xls, not pdf")},
      {"unknown theme", {File, QStringLiteral("-o"), out, QStringLiteral("--theme"), QStringLiteral("Neon")}, 2,
       QStringLiteral("unknown theme Neon; the themes are: Plotwise default, ")},
  };
  // Messages are matched as substrings of standard error, so each case names only the part of the
  // message that identifies it.
  for (const auto& c : cases) {
    const TRun run = RunRenderer(c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << c.Name << ": " << qPrintable(run.Errors);
    EXPECT_TRUE(run.Errors.contains(c.Message)) << c.Name << ": " << qPrintable(run.Errors);
    // Checked after every case, so a run that fails after writing the output is also caught.
    EXPECT_FALSE(QFile::exists(out)) << c.Name;
  }
}

// The chart file's points as data, to a file and to the standard output alike.
TEST_F(RenderTest, ExportDataWritesTheFilesPoints) {
  // The XLS expectation is built in this process from the same chart with a header row, instead of
  // being written out as bytes like the text formats.
  TSeriesDataXLS xls(&Chart, nullptr);
  xls.IncludeHeader = true;
  const struct {
    const char* Format;
    QByteArray Expected;
  } cases[] = {
      {"csv", "\"Sales\"\r\n30\r\n80\r\n55\r\n\r\n"},
      {"html", "<table border=\"1\">\r\n<tr><th>Sales</th></tr>\r\n<tr><td>30</td></tr>\r\n<tr><td>80</td></tr>\r\n"
               "<tr><td>55</td></tr>\r\n</table>"},
      {"xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<chart>\r\n"
              "<series title=\"Sales\" type=\"Bar\" color=\"#ff0000\">\r\n<points count=\"3\">\r\n"
              "<point  Bar=\"30\"/>\r\n<point  Bar=\"80\"/>\r\n<point  Bar=\"55\"/>\r\n</points>\r\n</series>\r\n\r\n"
              "</chart>"},
      {"json", "{ \"chart\": [\r\n  {\r\n   \"series\": {\r\n   \"name\":\"Sales\",\r\n   \"color\":\"#0000ff\",\r\n"
               "   \"point\": [\r\n     { \"value\":30 },\r\n     { \"value\":80 },\r\n     { \"value\":55 }\r\n   ]\r\n"
               "   }\r\n  }\r\n ]\r\n}\r\n"},
      {"xls", xls.AsBytes()},
  };
  // Each format is written to a file, and then to standard output twice: with "-o -" and with no
  // -o at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    const QString out = Path("data.out");
    // Removed first, so that the contents read below are from this format's run.
    QFile::remove(out);
    const TRun toFile = RunRenderer({File, QStringLiteral("--export-data"), QLatin1String(c.Format), QStringLiteral("-o"), out});
    ASSERT_EQ(toFile.Status, 0) << qPrintable(toFile.Errors);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), c.Expected);
    // Writing data to a file must not also echo it to standard output.
    EXPECT_TRUE(toFile.Output.isEmpty());
    for (const QStringList& stdoutArgs : {QStringList{QStringLiteral("-o"), QStringLiteral("-")}, QStringList{}}) {
      const TRun toStdout = RunRenderer(QStringList{File, QStringLiteral("--export-data"), QLatin1String(c.Format)} + stdoutArgs);
      ASSERT_EQ(toStdout.Status, 0) << qPrintable(toStdout.Errors);
      // The standard-output bytes must match the file bytes exactly, including the CRLF line ends.
      EXPECT_EQ(toStdout.Output, c.Expected);
    }
  }
}

}  // namespace
}  // namespace plo
