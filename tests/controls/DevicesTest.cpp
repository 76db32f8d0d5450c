// The printer (a PDF file as target, checked with poppler's pdfinfo), the clipboard, the
// recorded vector picture and the BMP resolution fields.
#include "platform/BmpWriter.h"
#include "platform/Clipboard.h"
#include "platform/Metafile.h"
#include "platform/PlatformConsts.h"
#include "platform/Printers.h"
#include "platform/Streams.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plo {

namespace {

// pdfinfo's report of a file: "Pages", "Page size", "Title", ... (page sizes per page with -f/-l).
QMap<QString, QString> PdfInfo(const QString& file, int page = 0) {
  QProcess p;
  QStringList args;
  // With a positive page, -f and -l restrict pdfinfo to that one page, so it prints per-page keys
  // such as "Page    1 size". Page 0 asks for the whole document and its "Page size" key.
  if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
  args << file;
  // pdfinfo runs as an external process. If it is missing or cannot read the file, standard output
  // is empty and the returned map is empty, which callers check with isEmpty.
  p.start(QStringLiteral("pdfinfo"), args);
  // Waits at most 30000 ms. A timeout is not reported; the map simply holds whatever output had
  // arrived.
  p.waitForFinished(30000);
  QMap<QString, QString> info;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
    // Splits at the first colon only, so values that contain colons keep their remainder. Lines
    // with no colon, or with a colon in column 0, are dropped.
    const int colon = int(line.indexOf(':'));
    if (colon > 0) info[line.left(colon).trimmed()] = line.mid(colon + 1).trimmed();
  }
  return info;
}

// Width and height in points of one page as pdfinfo reports it ("595.276 x 841.89 pts (A4)").
QSizeF PageSizePts(const QMap<QString, QString>& info, int page) {
  // pdfinfo right-aligns the page number in four characters, hence the field width 4: page 1 gives
  // the key "Page    1 size".
  const QString key = page > 0 ? QStringLiteral("Page %1 size").arg(page, 4) : QStringLiteral("Page size");
  // For "595.276 x 841.89 pts (A4)", capture 1 is 595.276 and capture 2 is 841.89.
  const QRegularExpression re(QStringLiteral("([0-9.]+) x ([0-9.]+) pts"));
  const auto m = re.match(info.value(key));
  // A missing key or an unmatched value gives the default QSizeF of -1 x -1. The EXPECT_NEAR
  // checks on it then fail rather than pass by chance.
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

}  // namespace

TEST(PrinterTest, PrintsPagesToAPdfFileOfTheExpectedSize) {
  // QTemporaryDir deletes the directory and the PDF in it when the test ends.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("chart.pdf"));
  TPrinter printer;
  printer.SetOutputFileName(file);
  printer.SetTitle(QStringLiteral("Sales 2024"));
  printer.SetOrientation(poPortrait);
  // A4 (595 × 842 points) at 600 dpi.
  const int width = printer.PageWidth(), height = printer.PageHeight();
  // Device pixels are points / 72 * dpi: 595.276 / 72 * 600 ≈ 4960.6 and 841.89 / 72 * 600 ≈
  // 7015.75. The tolerance of 3 absorbs rounding.
  EXPECT_NEAR(width, 595.276 / 72 * 600, 3);
  EXPECT_NEAR(height, 841.89 / 72 * 600, 3);
  EXPECT_EQ(printer.Resolution(), 600);
  printer.SetOrientation(poLandscape);
  // Landscape swaps the two sides exactly, so the portrait values read above serve as the expected
  // ones.
  EXPECT_EQ(printer.PageWidth(), height);
  EXPECT_EQ(printer.PageHeight(), width);
  // Back to portrait before BeginDoc, so the PDF pages and the final size checks are portrait.
  printer.SetOrientation(poPortrait);

  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  EXPECT_EQ(printer.PageNumber(), 1);
  // A second BeginDoc while a job is running must throw rather than restart the job.
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  // The same canvas pointer is used before and after NewPage; text drawn after NewPage lands on
  // page 2.
  TCanvas* c = printer.Canvas();
  c->Brush()->SetColor(clRed);
  // Coordinates are device pixels at 600 dpi, so this square spans one to two inches from the
  // top-left corner.
  c->Rectangle(600, 600, 1200, 1200);
  printer.NewPage();
  EXPECT_EQ(printer.PageNumber(), 2);
  c->TextOut(600, 600, QStringLiteral("Second page"));
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());
  // EndDoc with no job running throws as well.
  EXPECT_THROW(printer.EndDoc(), EPrinter);

  const auto info = PdfInfo(file);
  // ASSERT stops the test here if pdfinfo is unavailable, because every later check would read an
  // empty map.
  ASSERT_FALSE(info.isEmpty()) << "pdfinfo could not read " << file.toStdString();
  EXPECT_EQ(info.value("Pages"), QStringLiteral("2"));
  EXPECT_EQ(info.value("Title"), QStringLiteral("Sales 2024"));
  const QSizeF pts = PageSizePts(info, 0);
  EXPECT_NEAR(pts.width(), 595.276, 0.5);
  EXPECT_NEAR(pts.height(), 841.89, 0.5);
  // The page in device pixels is the whole sheet.
  EXPECT_NEAR(width, pts.width() * 600 / 72, 1);
  EXPECT_NEAR(height, pts.height() * 600 / 72, 1);
}

TEST(PrinterTest, LandscapePageAndOneSinglePage) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("landscape.pdf"));
  TPrinter printer;
  printer.SetOutputFileName(file);
  printer.SetOrientation(poLandscape);
  printer.BeginDoc();  // nothing drawn: still one page
  printer.EndDoc();
  const auto info = PdfInfo(file);
  EXPECT_EQ(info.value("Pages"), QStringLiteral("1"));
  const QSizeF pts = PageSizePts(info, 0);
  // In landscape the PDF page itself is rotated: its width is A4's long side, 841.89 points.
  EXPECT_NEAR(pts.width(), 841.89, 0.5);
  EXPECT_NEAR(pts.height(), 595.276, 0.5);
}

TEST(PrinterTest, WithoutPrinterOrFileThePageAndDocumentRaise) {
  TPrinter printer;
  // On a machine with a printer, a default printer exists and none of the expected exceptions
  // would be raised.
  if (printer.HasPrinters()) GTEST_SKIP() << "a printer is installed on this machine";
  // -1 is the index used when no printer is selected.
  EXPECT_EQ(printer.PrinterIndex(), -1);
  EXPECT_TRUE(printer.Printers().isEmpty());
  // try/catch is used instead of EXPECT_THROW so the message can be checked. FAIL is reached only
  // if PageWidth returns normally.
  try {
    (void)printer.PageWidth();
    FAIL() << "no EPrinter";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), PlatformConsts::SNoDefaultPrinter);
  }
  EXPECT_THROW((void)printer.PageHeight(), EPrinter);
  // With no printer and no output file name, BeginDoc throws and Printing stays false.
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  EXPECT_FALSE(printer.Printing());
  // Index 0 is out of range for an empty printer list.
  EXPECT_THROW(printer.SetPrinterIndex(0), EPrinter);
  EXPECT_NO_THROW(printer.SetPrinterIndex(-1)) << "the default printer: none, nothing changes";
  // NewPage outside a job throws.
  EXPECT_THROW(printer.NewPage(), EPrinter);
}

TEST(PrinterTest, AbortEndsTheJob) {
  QTemporaryDir dir;
  TPrinter printer;
  printer.SetOutputFileName(dir.filePath(QStringLiteral("aborted.pdf")));
  printer.BeginDoc();
  // The output file name is locked while a job is running.
  EXPECT_THROW(printer.SetOutputFileName(dir.filePath(QStringLiteral("other.pdf"))), EPrinter);
  // Abort ends the job without EndDoc, turning Printing off and Aborted on.
  printer.Abort();
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(printer.Aborted());
  // The printer can start again afterwards.
  printer.SetOutputFileName(dir.filePath(QStringLiteral("again.pdf")));
  printer.BeginDoc();
  printer.EndDoc();
  // A job that is started and ended normally clears the Aborted flag again.
  EXPECT_FALSE(printer.Aborted());
  // A job in which nothing is drawn still produces a one-page PDF.
  EXPECT_EQ(PdfInfo(dir.filePath(QStringLiteral("again.pdf"))).value("Pages"), QStringLiteral("1"));
}

// Printer() returns the same pointer on every call.
TEST(PrinterTest, TheGlobalPrinterIsOneObject) { EXPECT_EQ(Printer(), Printer()); }

// ---- clipboard --------------------------------------------------------------------------

TEST(ClipboardTest, ImageRoundTripKeepsSizeAndPixels) {
  // Only the 10 x 10 square at the top-left is red; the rest keeps the bitmap's initial white,
  // which the check at (50, 20) relies on.
  TBitmap bmp(123, 45);
  bmp.Canvas().Brush()->SetColor(clRed);
  bmp.Canvas().FillRect(TRect(0, 0, 10, 10));
  Clipboard()->Assign(bmp);
  // Assigning a bitmap offers only the bitmap format, not the enhanced metafile one.
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_FALSE(Clipboard()->HasFormat(CF_ENHMETAFILE));
  TBitmap back;
  // ASSERT, because the size and pixel checks below would be meaningless on an empty bitmap.
  ASSERT_TRUE(Clipboard()->GetBitmap(back));
  EXPECT_EQ(back.Width(), 123);
  EXPECT_EQ(back.Height(), 45);
  EXPECT_EQ(back.Canvas().Pixel(5, 5), clRed);
  EXPECT_EQ(back.Canvas().Pixel(50, 20), clWhite);

  // A picture puts its graphic.
  TPicture picture;
  TBitmap small(7, 3);
  picture.SetGraphic(&small);
  // A picture is put on the clipboard as its graphic, so the image takes the 7 x 3 size of small.
  Clipboard()->Assign(picture);
  EXPECT_EQ(Clipboard()->Image().size(), QSize(7, 3));
}

TEST(ClipboardTest, TextAndFailedAssignLeavesTheContents) {
  // Text separated by tabs and CRLF comes back unchanged, with no line-ending conversion.
  Clipboard()->SetAsText(QStringLiteral("x\ty\r\n1\t2"));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("x\ty\r\n1\t2"));
  TFont notAPicture;
  // A font is not a graphic: Assign throws EConvertError, and the text placed earlier must
  // survive.
  EXPECT_THROW(Clipboard()->Assign(notAPicture), EConvertError);
  EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("x\ty\r\n1\t2"));
  // Clear removes the text format as well.
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
}

TEST(ClipboardTest, AMetafileGoesAsSvgAndImageTogether) {
  TMetafile mf;
  mf.SetSize(80, 40);
  {
    // The braces end the canvas before Assign, so what it recorded is in mf by the time the
    // clipboard reads it.
    TMetafileCanvas c(mf);
    c.Brush()->SetColor(clBlue);
    c.Rectangle(0, 0, 80, 40);
  }
  // One metafile is offered in several forms at once: both metafile formats, a bitmap of the same
  // 80 x 40 size, and SVG text.
  Clipboard()->Assign(mf);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_ENHMETAFILE));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_METAFILEPICT));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_TRUE(Clipboard()->Svg().contains("<svg"));
  EXPECT_EQ(Clipboard()->Image().size(), QSize(80, 40));
}

// ---- metafiles --------------------------------------------------------------------------

class MetafileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each MetafileTest starts from a 200 x 100 metafile holding a red-filled, red-outlined
    // rectangle from (10, 10) to (110, 60). The canvas records into Mf until SetUp returns and the
    // canvas is destroyed.
    Mf.SetSize(200, 100);
    TMetafileCanvas c(Mf);
    c.Brush()->SetColor(clRed);
    c.Pen()->SetColor(clRed);
    c.Rectangle(10, 10, 110, 60);
  }
  TMetafile Mf;
};

TEST_F(MetafileTest, SavesAMetafileOfItsKindAndKeepsTheSvgForTheClipboard) {
  const QByteArray svg = Mf.SvgData();
  EXPECT_TRUE(svg.contains("<svg")) << svg.constData();
  // The SVG view box equals the metafile size.
  EXPECT_TRUE(svg.contains("viewBox=\"0 0 200 100\"")) << svg.constData();
  EXPECT_TRUE(svg.contains("#ff0000")) << "the red rectangle is in the picture";

  // The file is a metafile of the kind asked for (what it holds is read back by the
  // metafile writer's own tests).
  QTemporaryDir dir;
  // Each kind gives the output file name, the SetEnhanced value, and the signature bytes with the
  // offset where they must appear in the saved file.
  const struct {
    const char* Name;
    bool Enhanced;
    int MagicAt;
    QByteArray Magic;
  } kinds[] = {{"enhanced", true, 40, " EMF"}, {"old-style", false, 0, QByteArray::fromHex("d7cdc69a")}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.Name);
    // SetEnhanced switches the output format of the same picture; each kind is saved to its own
    // file.
    Mf.SetEnhanced(kind.Enhanced);
    const QString file = dir.filePath(QLatin1String(kind.Name));
    Mf.SaveToFile(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.mid(kind.MagicAt, kind.Magic.size()), kind.Magic);
    // The saved file equals FileData byte for byte, which lets the stream test use FileData as its
    // expected output.
    EXPECT_EQ(bytes, Mf.FileData());
  }

  // SVG reads back: the same size, and the shape is where it was drawn.
  const QString file = dir.filePath(QStringLiteral("picture.svg"));
  {
    // Scoped so the QFile is closed and flushed before LoadFromFile reads it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(svg);
  }
  TMetafile back;
  // LoadFromFile also accepts SVG; the size comes back from the view box.
  back.LoadFromFile(file);
  EXPECT_EQ(back.Width(), 200);
  EXPECT_EQ(back.Height(), 100);
  const QImage image = back.ToImage();
  // (50, 30) lies inside the rectangle (10..110 by 10..60). (150, 80) lies outside it and is fully
  // transparent.
  EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(150, 80).alpha(), 0);
}

// A stream that takes part of the file and then fails: the stream's write error, and the
// picture is still whole for the next attempt.
TEST_F(MetafileTest, AFailingStreamRaisesTheWriteErrorAndKeepsThePicture) {
  // A memory stream that accepts bytes only until its size reaches FRoom; after that, Write
  // returns a short count or 0.
  class TFullAfter : public TMemoryStream {
  public:
    explicit TFullAfter(int64_t room) : FRoom(room) {}
    int64_t Write(const void* buffer, int64_t count) override {
      // Room left is FRoom minus the current size. With room 40 and 30 bytes already stored, a
      // 20-byte write stores 10.
      const int64_t n = std::min(count, FRoom - Size());
      return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
    }

  private:
    int64_t FRoom;
  };
  for (const bool enhanced : {true, false}) {
    SCOPED_TRACE(enhanced ? "enhanced" : "old-style");
    Mf.SetEnhanced(enhanced);
    // The expected bytes are captured before the failing attempts, so the final comparison shows
    // that the failures changed nothing.
    const QByteArray whole = Mf.FileData();
    // Room 0 makes the very first write fail; room 40 makes the save fail partway through, after
    // exactly 40 bytes.
    for (const int64_t room : {int64_t(0), int64_t(40)}) {
      TFullAfter full(room);
      // SaveToStream turns the short write into EWriteError, and the stream keeps exactly what
      // fitted.
      EXPECT_THROW(Mf.SaveToStream(full), EWriteError);
      EXPECT_EQ(full.Size(), room);
    }
    TMemoryStream good;
    Mf.SaveToStream(good);
    // An unlimited stream then receives the same bytes as before the failures.
    EXPECT_EQ(good.Data(), whole);
  }
}

TEST_F(MetafileTest, DrawsScaledOntoACanvas) {
  TBitmap target(400, 200);
  // Stretching 200 x 100 to 400 x 200 doubles both axes, so target pixel (x, y) shows picture
  // point (x / 2, y / 2).
  target.Canvas().StretchDraw(TRect(0, 0, 400, 200), Mf);
  EXPECT_EQ(target.Canvas().Pixel(40, 40), clRed);      // (20, 20) of the picture
  EXPECT_EQ(target.Canvas().Pixel(200, 100), clRed);    // (100, 50)
  // (300, 150) maps to (150, 75) and (10, 10) maps to (5, 5); both lie outside the rectangle, so
  // the bitmap's white shows.
  EXPECT_EQ(target.Canvas().Pixel(300, 150), clWhite);  // outside the shape
  EXPECT_EQ(target.Canvas().Pixel(10, 10), clWhite);
  TBitmap plain(200, 100);
  // Draw at (0, 0) is unscaled: (20, 20) is inside the rectangle, and (120, 20) is right of its
  // edge at 110.
  plain.Canvas().Draw(0, 0, Mf);
  EXPECT_EQ(plain.Canvas().Pixel(20, 20), clRed);
  EXPECT_EQ(plain.Canvas().Pixel(120, 20), clWhite);
}

TEST_F(MetafileTest, BadInputLeavesTheMetafileAsItWas) {
  TMemoryStream junk;
  junk.WriteBuffer("not a picture", 13);
  // Rewinds to 0 so LoadFromStream reads the 13 junk bytes from their start.
  junk.SetPosition(0);
  // The failed load must keep the previous size and drawing.
  EXPECT_THROW(Mf.LoadFromStream(junk), EInvalidGraphic);
  EXPECT_EQ(Mf.Width(), 200);
  EXPECT_TRUE(Mf.SvgData().contains("#ff0000"));
  // A negative size is refused, and the width stays 200.
  EXPECT_THROW(Mf.SetSize(-1, 10), EInvalidGraphic);
  EXPECT_EQ(Mf.Width(), 200);
  TMetafile copy;
  // Assign copies the size and the drawing; a default-constructed TMetafile reports Empty.
  copy.Assign(Mf);
  EXPECT_EQ(copy.Height(), 100);
  EXPECT_FALSE(copy.Empty());
  EXPECT_TRUE(TMetafile().Empty());
}

// ---- BMP resolution ---------------------------------------------------------------------

TEST(BmpWriterTest, ResolutionIsWrittenAs32BitsInBothFields) {
  const struct {
    int dpi;
    int ppm;
  } cases[] = {{96, 3780}, {300, 11811}, {2400, 94488}};  // 94488 does not fit 16 bits
  // The bitmap's content does not matter here; only the header fields are checked.
  TBitmap bmp(10, 4);
  for (const auto& c : cases) {
    EXPECT_EQ(DpiToPixelsPerMeter(c.dpi), c.ppm);
    TMemoryStream s;
    SaveBitmapToBMP(bmp, s, c.dpi);
    const QByteArray b = s.Data();
    EXPECT_EQ(BMPPixelsPerMeterX(b), c.ppm) << c.dpi;
    EXPECT_EQ(BMPPixelsPerMeterY(b), c.ppm) << c.dpi;
    // An independent reader sees the same resolution and the same pixels.
    const QImage image = QImage::fromData(b, "BMP");
    EXPECT_EQ(image.dotsPerMeterX(), c.ppm);
    EXPECT_EQ(image.dotsPerMeterY(), c.ppm);
    EXPECT_EQ(image.size(), QSize(10, 4));
  }
}

TEST(BmpWriterTest, FileCarriesTheResolutionAndBadInputIsRefused) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("chart.bmp"));
  TBitmap bmp(3, 3);
  // 150 dpi is about 5906 pixels per metre.
  SaveBitmapToBMPFile(bmp, file, 150);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_EQ(BMPPixelsPerMeterX(bytes), 5906);
  EXPECT_EQ(BMPPixelsPerMeterY(bytes), 5906);

  const QString bad = dir.filePath(QStringLiteral("bad.bmp"));
  // A negative dpi throws before any file is opened, so bad.bmp is never created.
  EXPECT_THROW(SaveBitmapToBMPFile(bmp, bad, -5), EInvalidGraphic);
  EXPECT_FALSE(QFile::exists(bad)) << "a refused resolution creates no file";

  QByteArray notBmp("hello, this is not a bitmap file at all, not even close to one");
  const QByteArray before = notBmp;
  // Data that is not a BMP is refused and left byte for byte unchanged.
  EXPECT_THROW(SetBMPResolution(notBmp, 300), EInvalidGraphic);
  EXPECT_EQ(notBmp, before);
  QByteArray good = bytes;
  // Zero dpi is refused too, and the header stays as it was.
  EXPECT_THROW(SetBMPResolution(good, 0), EInvalidGraphic);
  EXPECT_EQ(good, bytes);

  // 60,000,000 dpi would need 2,362,204,740 pixels per metre, beyond the signed 32-bit field.
  try {
    SetBMPResolution(good, 60'000'000);
    ADD_FAILURE() << "a resolution beyond the header's field was written";
  } catch (const EInvalidGraphic& e) {
    // The message names the rejected dpi, and good must be unchanged afterwards, so the range
    // check comes before any byte is written.
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid resolution 60000000 dots per inch"));
  }
  EXPECT_EQ(good, bytes);
  // This value is still below 2,147,483,647, the largest the signed 32-bit field holds.
  EXPECT_EQ(DpiToPixelsPerMeter(54'000'000), 2'125'984'266) << "the largest resolutions still fit";
  // Saving to a file applies the same limit and creates no file.
  EXPECT_THROW(SaveBitmapToBMPFile(bmp, bad, 60'000'000), EInvalidGraphic);
  EXPECT_FALSE(QFile::exists(bad));
}

}  // namespace plo
