#pragma once
// The printer: Qt's print support under the library's printer interface.
//
// Targets: an installed printer (chosen by PrinterIndex) or a PDF file
// (SetOutputFileName), which needs no printer. With no printer installed and no output
// file, the page size and BeginDoc raise EPrinter: callers apply the no-printer rules
// (the screen's size and a pixel ratio of 1 instead of the page's).
//
// Page sizes are device pixels at the target's resolution: for a printer its printable
// area, for a PDF file the whole sheet (A4 unless SetPageSize says otherwise).
#include "platform/Graphics.h"

#include <QPageSize>
#include <QStringList>

#include <memory>

class QPrinter;

namespace plo {

class EPrinter : public Exception { using Exception::Exception; };

PLO_ENUM(TPrinterOrientation, poPortrait, poLandscape)

class TPrinter {
public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Names of the installed printers (empty when there are none).
  QStringList Printers() const;
  bool HasPrinters() const { return !Printers().isEmpty(); }
  // The selected printer; -1 when none is installed. -1 selects the default printer.
  // Raises EPrinter for an index out of range and while printing.
  int PrinterIndex() const;
  void SetPrinterIndex(int index);

  // A PDF file as the target (empty returns to the selected printer).
  QString OutputFileName() const { return FOutputFileName; }
  void SetOutputFileName(const QString& fileName);
  // The paper of a PDF target.
  void SetPageSize(const QPageSize& size);
  // Dots per inch of the target (a PDF target: 600 unless changed).
  int Resolution() const;
  void SetResolution(int dpi);

  TPrinterOrientation Orientation() const;
  void SetOrientation(TPrinterOrientation value);
  // In device pixels; raise EPrinter when there is neither a printer nor an output file.
  int PageWidth() const;
  int PageHeight() const;
  // Horizontal and vertical device pixels per inch (equal on every target Qt offers).
  int PixelsPerInchX() const { return Resolution(); }
  int PixelsPerInchY() const { return Resolution(); }

  QString Title() const { return FTitle; }
  void SetTitle(const QString& value) { FTitle = value; }

  // Starts the document on the target (page 1). Raises EPrinter without a target or when
  // the target refuses, and while already printing.
  void BeginDoc();
  void NewPage();
  // Finishes the document (the file is complete when it returns).
  void EndDoc();
  // Abandons the document.
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  int PageNumber() const { return FPageNumber; }
  // Draws on the current page while printing (a canvas without device otherwise).
  TCanvas* Canvas() { return &FCanvas; }
  // The Qt printer, for page setup dialogs.
  QPrinter* Handle() const { return FPrinter.get(); }

private:
  void CheckTarget() const;
  void CheckNotPrinting() const;

  std::unique_ptr<QPrinter> FPrinter;
  TCanvas FCanvas;
  QString FOutputFileName;
  QString FTitle;
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
};

// The process-wide printer (created on first use).
TPrinter* Printer();

}  // namespace plo
