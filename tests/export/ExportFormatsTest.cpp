// Picture export formats: every registered format writes a file that a reader of its own
// kind opens (Qt's image readers, Qt's SVG renderer and XML parser, pdftoppm for PDF,
// libemf2svg and wmf2svg for the metafiles), with
// the chart's bars where its layout put them; BMP headers per option; sizes, scales and
// resolutions; the format list and its file-dialog filter indexes; refused settings that
// leave the picture as it was.
#include "export/ExportFormats.h"

#include "Initialize.h"
#include "chart/Chart.h"
#include "filters/Filters.h"
#include "panel/PloConst.h"
#include "platform/BmpWriter.h"
#include "platform/Clipboard.h"
#include "platform/Streams.h"
#include "series/BarSeries.h"
#include "support/MetafileReaders.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>

namespace plo {
namespace {

const QColor Red(255, 0, 0);

uint32_t U32At(const QByteArray& b, int at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
int U16At(const QByteArray& b, int at) { return int(uint8_t(b[at])) | int(uint8_t(b[at + 1])) << 8; }

QImage ReadImage(const QByteArray& bytes, const char* format) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  QImage image = reader.read();
  EXPECT_FALSE(image.isNull()) << format << ": " << qPrintable(reader.errorString());
  return image.convertToFormat(QImage::Format_RGB32);
}

bool Near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A flat bar chart of three red bars, on the plain canvas so flat colours stay exact.
class ExportFormatsTest : public ::testing::Test {
protected:
  void SetUp() override {
    PloEnsureInitialized();
    ASSERT_TRUE(Dir.isValid());
    Chart.SetCanvasName(QStringLiteral("TPloCanvas3D"));
    Chart.SetBounds(0, 0, 400, 300);
    Chart.SetView3D(false);
    Chart.Legend()->SetVisible(false);
    Bars = new TBarSeries(&Form);
    Chart.AddSeries(Bars);
    Bars->SetSeriesColor(TColor(0x0000FF));  // red, stored as blue-green-red
    for (double v : {30.0, 80.0, 55.0}) Bars->Add(v);
  }

  std::unique_ptr<TPloExportFormat> Format(const TClassInfo& formatClass) {
    std::unique_ptr<TPloExportFormat> format = TPloExportFormats::Create(formatClass);
    format->SetPanel(&Chart);
    return format;
  }

  // The middle of each bar as the chart's last drawing laid it out, in a picture drawn at
  // `scale` times the exported size.
  std::vector<QPoint> BarCentres(double scale = 1) const {
    std::vector<QPoint> centres;
    for (int i = 0; i < Bars->Count(); ++i)
      centres.emplace_back(int(Bars->CalcXPos(i) / scale), int((Bars->CalcYPos(i) + Bars->CalcYPosValue(0)) / 2 / scale));
    return centres;
  }

  void ExpectBarsIn(const QImage& picture, const QColor& colour, int tolerance, double scale = 1) const {
    for (const QPoint& centre : BarCentres(scale)) {
      ASSERT_TRUE(picture.rect().contains(centre)) << centre.x() << "," << centre.y();
      EXPECT_TRUE(Near(picture.pixelColor(centre), colour, tolerance))
          << "at " << centre.x() << "," << centre.y() << ": " << qPrintable(picture.pixelColor(centre).name());
    }
    // Above the tallest bar, inside the chart rectangle, is no bar.
    const QPoint above(BarCentres(scale)[1].x(), int((Chart.ChartRect().Top + 3) / scale));
    EXPECT_FALSE(Near(picture.pixelColor(above), Red, 40));
  }

  QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }

  QTemporaryDir Dir;
  TComponent Form{nullptr};
  TChart Chart{&Form};
  TBarSeries* Bars = nullptr;
};

TEST_F(ExportFormatsTest, BmpHeadersFollowTheOptions) {
  const struct {
    const char* Name;
    std::function<void(TBMPExportFormat&)> Set;
    int StoredBits;
    uint32_t Compression;  // 0 plain, 3 with bit masks
    int PaletteEntries;
    QColor BarColour;  // as a reader gives it back
    int Tolerance;     // 5 bits a channel read back as multiples of 8
  } cases[] = {
      {"default: 24 bits", [](TBMPExportFormat&) {}, 24, 0, 0, Red, 0},
      {"2 colours", [](TBMPExportFormat& f) { f.SetPixelFormat(pf1bit); }, 1, 0, 2, Qt::black, 0},
      // Red's grey level (87) is below the middle: black.
      {"monochrome wins over 32 bits",
       [](TBMPExportFormat& f) {
         f.SetPixelFormat(pf32bit);
         f.SetMonochrome(true);
       },
       1, 0, 2, Qt::black, 0},
      {"16 colours", [](TBMPExportFormat& f) { f.SetPixelFormat(pf4bit); }, 4, 0, 16, Red, 0},
      {"256 colours", [](TBMPExportFormat& f) { f.SetPixelFormat(pf8bit); }, 8, 0, 256, Red, 0},
      {"15 bits in 16-bit words", [](TBMPExportFormat& f) { f.SetPixelFormat(pf15bit); }, 16, 0, 0, Red, 8},
      {"16 bits 5-6-5 with masks", [](TBMPExportFormat& f) { f.SetPixelFormat(pf16bit); }, 16, 3, 0, Red, 8},
      {"32 bits", [](TBMPExportFormat& f) { f.SetPixelFormat(pf32bit); }, 32, 0, 0, Red, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBMPExportFormat format;
    format.SetPanel(&Chart);
    c.Set(format);
    const QByteArray bmp = format.SaveToBytes();
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(U32At(bmp, 2), uint32_t(bmp.size())) << "file size field";
    EXPECT_EQ(U32At(bmp, 18), 400u);
    EXPECT_EQ(U32At(bmp, 22), 300u);
    EXPECT_EQ(U16At(bmp, 28), c.StoredBits);
    EXPECT_EQ(U32At(bmp, 30), c.Compression);
    EXPECT_EQ(U32At(bmp, 46), uint32_t(c.PaletteEntries));
    EXPECT_EQ(format.KnownFileSize(), std::optional<int64_t>(bmp.size())) << "the size is known before drawing";
    const int rowBytes = (400 * c.StoredBits + 31) / 32 * 4;
    EXPECT_EQ(U32At(bmp, 10) + uint32_t(rowBytes * 300), uint32_t(bmp.size())) << "pixels start where the header says";
    const QImage read = ReadImage(bmp, "BMP");
    ASSERT_EQ(read.size(), QSize(400, 300));
    ExpectBarsIn(read, c.BarColour, c.Tolerance);
  }
}

TEST_F(ExportFormatsTest, ResolutionAndScaleInTheBitmapFile) {
  const struct {
    const char* Name;
    int Dpi;
    float Scale;
    int Width, Height;  // the format's; 0 takes the panel's
    QSize Expected;
    int PixelsPerMeter;  // 0: not checked
  } cases[] = {
      {"300 dpi", 300, 1, 0, 0, {400, 300}, 11811},
      {"3000 dpi, the most", 3000, 1, 0, 0, {400, 300}, 118110},
      {"a size of its own", 0, 1, 320, 200, {320, 200}, 0},
      {"only the width given", 0, 1, 320, 0, {320, 300}, 0},
      {"scale 2: drawn twice as large, written at the size", 96, 2, 0, 0, {400, 300}, 3780},
      {"scale 0 counts as 1", 0, 0, 0, 0, {400, 300}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBMPExportFormat format;
    format.SetPanel(&Chart);
    format.SetDPI(c.Dpi);
    format.SetScale(c.Scale);
    format.SetWidth(c.Width);
    format.SetHeight(c.Height);
    const QByteArray bmp = format.SaveToBytes();
    EXPECT_EQ(QSize(int(U32At(bmp, 18)), int(U32At(bmp, 22))), c.Expected);
    if (c.PixelsPerMeter) {
      EXPECT_EQ(BMPPixelsPerMeterX(bmp), c.PixelsPerMeter);
      EXPECT_EQ(BMPPixelsPerMeterY(bmp), c.PixelsPerMeter);
    }
    const double scale = c.Scale > 0 ? c.Scale : 1;
    const QImage read = ReadImage(bmp, "BMP");
    // The chart laid out in the drawn rectangle: the bars where that layout put them, scaled.
    EXPECT_EQ(Chart.Width(), 400) << "the panel keeps its own size";
    ExpectBarsIn(read, Red, scale == 1 ? 0 : 8, scale);
  }
  // At scale 2 the chart was laid out in 800 x 600: its text and lines are half as large
  // once resampled, so the picture is not the one drawn at scale 1.
  TBMPExportFormat one, two;
  one.SetPanel(&Chart);
  two.SetPanel(&Chart);
  two.SetScale(2);
  EXPECT_NE(ReadImage(one.SaveToBytes(), "BMP"), ReadImage(two.SaveToBytes(), "BMP"));
}

TEST_F(ExportFormatsTest, EveryRasterFormatOpensInQtsReaders) {
  const struct {
    const TClassInfo* Class;
    const char* ReaderFormat;
    int Tolerance;  // JPEG is lossy
  } cases[] = {
      {&TBMPExportFormat::StaticClass(), "BMP", 0},
      {&TPNGExportFormat::StaticClass(), "PNG", 0},
      {&TJPEGExportFormat::StaticClass(), "JPEG", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ReaderFormat);
    std::unique_ptr<TPloExportFormat> format = Format(*c.Class);
    auto& raster = dynamic_cast<TRasterExportFormat&>(*format);
    raster.SetDPI(150);
    const QString file = Dir.filePath(QStringLiteral("picture.") + format->FileExtension());
    format->SaveToFile(file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const QImage read = ReadImage(bytes, c.ReaderFormat);
    ASSERT_EQ(read.size(), QSize(400, 300));
    ExpectBarsIn(read, Red, c.Tolerance);
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, c.ReaderFormat);
    const QImage withResolution = reader.read();
    EXPECT_NEAR(withResolution.dotsPerMeterX(), 5906, 1) << "150 dpi stored";
  }
}

TEST_F(ExportFormatsTest, SvgIsWellFormedAndRendersTheBars) {
  std::unique_ptr<TPloExportFormat> format = Format(TSVGExportFormat::StaticClass());
  const QByteArray svg = format->SaveToBytes();
  QXmlStreamReader xml(svg);
  bool sawRoot = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"svg") {
      sawRoot = true;
      EXPECT_EQ(xml.attributes().value(QStringLiteral("viewBox")), u"0 0 400 300");
    }
  }
  EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
  EXPECT_TRUE(sawRoot);
  // The axis labels are text in the file.
  EXPECT_TRUE(svg.contains(">80<")) << "the left axis' label of the tallest bar";

  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    renderer.render(&painter);
  }
  ExpectBarsIn(picture, Red, 0);
}

TEST_F(ExportFormatsTest, PdfIsOnePageOfThePictureThatPopplerRenders) {
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  std::unique_ptr<TPloExportFormat> format = Format(TPDFExportFormat::StaticClass());
  format->SaveToFile(Path("chart.pdf"));
  QProcess p;
  // 72 dpi: one rendered pixel per point, and the page has one point per chart pixel.
  p.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     Path("chart.pdf"), Path("rendered")});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  const QImage rendered = QImage(Path("rendered.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(rendered.size(), QSize(400, 300));
  ExpectBarsIn(rendered, Red, 0);
}

// Both metafile kinds, chosen by the file's extension and read by readers of their own:
// the axis labels are text of the file and the bars lie where the chart's layout put them.
TEST_F(ExportFormatsTest, MetafilesOpenInIndependentReaders) {
  const struct {
    const char* File;
    TEmfWriter::TKind Kind;
    int MagicAt;
    QByteArray Magic;
  } cases[] = {{"chart.emf", TEmfWriter::TKind::Enhanced, 40, " EMF"},
               {"chart.WMF", TEmfWriter::TKind::OldStyle, 0, QByteArray::fromHex("d7cdc69a")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TEMFExportFormat format;
    format.SetPanel(&Chart);
    format.SaveToFile(Path(c.File));
    QFile written(Path(c.File));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes.mid(c.MagicAt, c.Magic.size()), c.Magic);
    const QByteArray svg = test::ReadBack(bytes, c.Kind);
    EXPECT_TRUE(test::HasText(svg, QStringLiteral("80"))) << "the left axis' label of the tallest bar";
    ExpectBarsIn(test::Render(svg, QSize(400, 300)), Red, 0);
  }
}

TEST_F(ExportFormatsTest, MetafileKindFollowsTheFileOrTheFilterChosen) {
  TEMFExportFormat format;
  format.SetPanel(&Chart);
  EXPECT_EQ(format.FileExtension(), u"emf") << "enhanced without a choice";
  const struct {
    const char* File;
    bool Enhanced;
  } files[] = {{"a.WMF", false}, {"b.emf", true}, {"c.wmf", false}, {"d.Emf", true}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.File);
    format.SaveToFile(Path(f.File));
    EXPECT_EQ(format.Enhanced(), f.Enhanced);
    EXPECT_TRUE(QFile::exists(Path(f.File)));
  }
  int counter = 5;
  format.AssignFilterIndex(counter);
  EXPECT_EQ(counter, 7) << "two entries";
  format.ChooseFilterIndex(6);
  EXPECT_EQ(format.FileExtension(), u"wmf");
  format.ChooseFilterIndex(5);
  EXPECT_EQ(format.FileExtension(), u"emf");
}

TEST_F(ExportFormatsTest, FormatListFilterIndexesAndExtensions) {
  std::vector<std::unique_ptr<TPloExportFormat>> owned;
  std::vector<TPloExportFormat*> formats;
  for (const TClassInfo* formatClass : TPloExportFormats::Classes()) {
    owned.push_back(Format(*formatClass));
    formats.push_back(owned.back().get());
  }
  const QString filter = JoinFilters(formats);
  // Every format's first entry is at its index in the joined filter (pairs of description
  // and pattern), and no two formats claim an entry.
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (TPloExportFormat* format : formats) {
    SCOPED_TRACE(qPrintable(format->ClassName()));
    const int first = format->FilterIndex();
    ASSERT_LE(2 * (first - 1 + format->FilterCount()), parts.size());
    EXPECT_EQ(parts[2 * (first - 1)], format->FileFilter().section(QLatin1Char('|'), 0, 0));
    for (TPloExportFormat* other : formats)
      if (other != format) {
        EXPECT_FALSE(other->WantsFilterIndex(first));
      }
  }

  const struct {
    const char* Extension;
    const char* ClassName;  // empty: no format
    const char* Written;    // the extension the format then writes
  } extensions[] = {
      {"bmp", "TBMPExportFormat", "bmp"},   {"PNG", "TPNGExportFormat", "png"},  {"jpeg", "TJPEGExportFormat", "jpg"},
      {"JPG", "TJPEGExportFormat", "jpg"},  {"svg", "TSVGExportFormat", "svg"},  {"pdf", "TPDFExportFormat", "pdf"},
      {"Wmf", "TEMFExportFormat", "wmf"},   {"emf", "TEMFExportFormat", "emf"},  {"gif", "", ""},
  };
  for (const auto& e : extensions) {
    SCOPED_TRACE(e.Extension);
    const std::unique_ptr<TPloExportFormat> found = TPloExportFormats::CreateForExtension(QLatin1String(e.Extension));
    if (!*e.ClassName) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ClassName(), QLatin1String(e.ClassName));
    EXPECT_EQ(found->FileExtension(), QLatin1String(e.Written));
  }

  // Registering adds a class once; unregistering removes it.
  const size_t count = TPloExportFormats::Classes().size();
  TPloExportFormats::Register(TPNGExportFormat::StaticClass());
  EXPECT_EQ(TPloExportFormats::Classes().size(), count);
  TPloExportFormats::Unregister(TPNGExportFormat::StaticClass());
  EXPECT_EQ(TPloExportFormats::CreateForExtension(QStringLiteral("png")), nullptr);
  TPloExportFormats::Register(TPNGExportFormat::StaticClass());
  EXPECT_NE(TPloExportFormats::CreateForExtension(QStringLiteral("png")), nullptr);
}

TEST_F(ExportFormatsTest, RefusedSettingsLeaveThePictureAsItWas) {
  const QString file = Path("kept.bmp");
  TBMPExportFormat format;
  format.SetPanel(&Chart);
  format.SetDPI(300);
  format.SaveToFile(file);
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray before = written.readAll();
  written.close();

  const struct {
    const char* Name;
    std::function<void()> Act;
    QString Message;
  } cases[] = {
      {"DPI 3001", [&] { format.SetDPI(3001); }, QStringLiteral("DPI: 3001 is not between 0 and 3000")},
      {"DPI -1", [&] { format.SetDPI(-1); }, QStringLiteral("DPI: -1 is not between 0 and 3000")},
      {"DPI 3001 by name", [&] { SetPropValue(format, QStringLiteral("DPI"), 3001); },
       QStringLiteral("DPI: 3001 is not between 0 and 3000")},
      {"negative width", [&] { format.SetWidth(-5); }, QStringLiteral("Width: -5")},
      {"a scale that overflows the bitmap",
       [&] {
         TBMPExportFormat huge;
         huge.SetPanel(&Chart);
         huge.SetScale(1e6f);
         huge.SaveToFile(file);
       },
       QStringLiteral("Invalid bitmap size")},
      {"no panel",
       [&] {
         TBMPExportFormat lone;
         lone.SaveToFile(file);
       },
       PloConst::PloMsgExportNoPanel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Act();
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(c.Message)) << qPrintable(e.Message());
    }
    EXPECT_EQ(format.DPI(), 300);
    EXPECT_EQ(format.Width(), 0);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), before) << "the file is untouched";
    written.close();
  }
  // The same format still writes the same picture.
  EXPECT_EQ(format.SaveToBytes(), before);
}

TEST_F(ExportFormatsTest, CopyToClipboardPutsThePicture) {
  Clipboard()->Clear();
  std::unique_ptr<TPloExportFormat> png = Format(TPNGExportFormat::StaticClass());
  png->SetWidth(200);
  png->SetHeight(150);
  png->CopyToClipboard();
  EXPECT_EQ(Clipboard()->Image().size(), QSize(200, 150));
  Clipboard()->Clear();
  std::unique_ptr<TPloExportFormat> svg = Format(TSVGExportFormat::StaticClass());
  svg->CopyToClipboard();
  EXPECT_TRUE(Clipboard()->HasFormat(CF_ENHMETAFILE));
  TSVGExportFormat lone;
  EXPECT_THROW(lone.CopyToClipboard(), EExportError);
}

TEST_F(ExportFormatsTest, TheFilterChainRunsOnTheExportedBitmap) {
  TPNGExportFormat plain, blurred;
  plain.SetPanel(&Chart);
  blurred.SetPanel(&Chart);
  auto* blur = static_cast<TBlurFilter*>(blurred.Filters().Add(TBlurFilter::StaticClass()));
  blur->SetAmount(2);
  const QImage a = ReadImage(plain.SaveToBytes(), "PNG"), b = ReadImage(blurred.SaveToBytes(), "PNG");
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(a, b) << "the blur changed the picture";
  // Inside a bar the blur of one flat colour is that colour.
  ExpectBarsIn(b, Red, 0);
  // A bar's edge is softened: the pixel beside its left edge mixes red and the wall.
  const int x = Bars->CalcBarBounds(1).Left - 1, y = BarCentres()[1].y();
  EXPECT_NE(a.pixelColor(x, y), b.pixelColor(x, y));
}

}  // namespace
}  // namespace plo
