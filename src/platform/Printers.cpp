/*
 * Wraps one QPrinter under the library's printer interface. The target is either an installed
 * printer, chosen by name, or a PDF file. Setters reconfigure the QPrinter and raise EPrinter
 * while a document is open. A document runs BeginDoc, then any number of NewPage calls, then
 * EndDoc or Abort. BeginDoc attaches the canvas to the QPrinter, which opens the painter and
 * starts the job, and EndDoc or Abort detach it again. FPageNumber counts from 1 while printing
 * and is 0 otherwise.
 */
#include "platform/Printers.h"

#include "platform/PlatformConsts.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace plo {

namespace {

// Dots per inch given to every PDF target, both when no printer is installed and when an output
// file is chosen. An A4 sheet at this resolution is roughly 4961 by 7016 pixels.
constexpr int PdfResolution = 600;

}  // namespace

// HighResolution makes the QPrinter use the target's own resolution rather than the screen's.
TPrinter::TPrinter() : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    // Nothing to print on until a file is chosen; keep a PDF layout so that sizes are
    // sensible once it is.
    FPrinter->setOutputFormat(QPrinter::PdfFormat);
    FPrinter->setResolution(PdfResolution);
    FPrinter->setPageSize(QPageSize(QPageSize::A4));
  }
}

TPrinter::~TPrinter() {
  // A document still open at destruction is abandoned with Abort, not finished.
  if (FPrinting) Abort();
}

QStringList TPrinter::Printers() const { return QPrinterInfo::availablePrinterNames(); }

int TPrinter::PrinterIndex() const {
  const QStringList names = Printers();
  if (names.isEmpty()) return -1;
  // An empty or no longer installed printer name is not in the list, so the position of the
  // default printer is answered instead. That is -1 when the default is empty or missing.
  const int i = int(names.indexOf(FPrinter->printerName()));
  if (i >= 0) return i;
  return int(names.indexOf(QPrinterInfo::defaultPrinterName()));
}

void TPrinter::SetPrinterIndex(int index) {
  CheckNotPrinting();
  const QStringList names = Printers();
  // -1 resolves to the default printer, or to the first printer when there is no default or it is
  // not listed. With no printers installed, -1 returns quietly instead of raising. Example: with
  // three printers and the default at position 2, -1 selects 2.
  if (index == -1) {
    if (names.isEmpty()) return;
    const QString def = QPrinterInfo::defaultPrinterName();
    index = def.isEmpty() ? 0 : int(names.indexOf(def));
    if (index < 0) index = 0;
  }
  if (index < 0 || index >= names.size())
    throw EPrinter(PlatformConsts::SPrinterIndexError.arg(index).arg(names.size()));
  // With an output file chosen, the name is only stored and the PDF target stays in effect until
  // the file name is cleared.
  if (FOutputFileName.isEmpty()) FPrinter->setOutputFormat(QPrinter::NativeFormat);
  FPrinter->setPrinterName(names[index]);
}

void TPrinter::SetOutputFileName(const QString& fileName) {
  CheckNotPrinting();
  FOutputFileName = fileName;
  if (fileName.isEmpty()) {
    FPrinter->setOutputFileName(QString());
    // Without installed printers the PDF format set by the constructor stays, so page sizes remain
    // meaningful.
    if (HasPrinters()) {
      FPrinter->setOutputFormat(QPrinter::NativeFormat);
      FPrinter->setFullPage(false);
    }
    return;
  }
  FPrinter->setOutputFormat(QPrinter::PdfFormat);
  FPrinter->setOutputFileName(fileName);
  FPrinter->setResolution(PdfResolution);
  // A file has no unprintable border: the page is the whole sheet.
  FPrinter->setFullPage(true);
  FPrinter->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void TPrinter::SetPageSize(const QPageSize& size) {
  CheckNotPrinting();
  FPrinter->setPageSize(size);
}

int TPrinter::Resolution() const { return FPrinter->resolution(); }

void TPrinter::SetResolution(int dpi) {
  CheckNotPrinting();
  FPrinter->setResolution(dpi);
}

TPrinterOrientation TPrinter::Orientation() const {
  return FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
  FPrinter->setPageOrientation(value == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TPrinter::CheckTarget() const {
  // A target exists when a file is chosen or at least one printer is installed. Which printer is
  // selected is not checked here.
  if (FOutputFileName.isEmpty() && Printers().isEmpty()) throw EPrinter(PlatformConsts::SNoDefaultPrinter);
}

void TPrinter::CheckNotPrinting() const {
  if (FPrinting) throw EPrinter(PlatformConsts::SPrinting);
}

int TPrinter::PageWidth() const {
  CheckTarget();
  // At the target's resolution. With full-page output (a file target) this is the whole sheet;
  // otherwise it is the printable area inside the margins.
  return FPrinter->pageLayout().paintRectPixels(FPrinter->resolution()).width();
}

int TPrinter::PageHeight() const {
  CheckTarget();
  return FPrinter->pageLayout().paintRectPixels(FPrinter->resolution()).height();
}

void TPrinter::BeginDoc() {
  CheckNotPrinting();
  CheckTarget();
  FPrinter->setDocName(FTitle);
  // Cleared per document, so Aborted reports only on the latest one.
  FAborted = false;
  FCanvas.SetDevice(FPrinter.get());
  // Opening the painter starts the job; a target that refuses leaves no painter.
  if (!FCanvas.Painter()) {
    FCanvas.SetDevice(nullptr);
    throw EPrinter(PlatformConsts::SPrintStartError.arg(FOutputFileName.isEmpty() ? FPrinter->printerName()
                                                                                   : FOutputFileName));
  }
  // Set only after the painter has opened, so a failed start leaves the printer idle and its
  // setters usable.
  FPrinting = true;
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter(PlatformConsts::SNotPrinting);
  FPrinter->newPage();
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter(PlatformConsts::SNotPrinting);
  FPrinting = false;
  FCanvas.SetDevice(nullptr);  // ends the painter: the document is complete
  FPageNumber = 0;
}

void TPrinter::Abort() {
  if (!FPrinting) throw EPrinter(PlatformConsts::SNotPrinting);
  // The job is cancelled before the canvas lets go of the device.
  FPrinter->abort();
  FPrinting = false;
  FAborted = true;
  FCanvas.SetDevice(nullptr);
  FPageNumber = 0;
}

TPrinter* Printer() {
  // Never destroyed after the QApplication: kept for the process's life.
  static TPrinter* printer = new TPrinter();
  return printer;
}

}  // namespace plo
