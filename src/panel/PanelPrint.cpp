/*
 * Places a chart panel on the printer page and prints it. PageMetrics reads the page size and
 * pixel ratio from the printer and falls back to the screen's size on EPrinter.
 * CalcProportionalPrintMargins and PanelPrintRect turn the panel's percent margins into a device
 * rectangle. PrintPanel wraps a document (BeginDoc, EndDoc, Abort on error) around
 * PrintPanelPartial. That function scales the canvas by the extents from CalcPrintMetaBounds,
 * clips, fires OnBeforePrint and draws via DrawPanelToMetaCanvas. AutoRepaint, orientation,
 * transform, clip and Printing are each put back on both the normal and the error path.
 */
#include "panel/PanelPrint.h"

#include "panel/PanelExport.h"
#include "panel/PloPanel.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace plo {

namespace {

// The page size in device pixels and the horizontal/vertical pixel ratio; the screen's
// size and 1 when there is no printer to ask.
void PageMetrics(int& width, int& height, double& ratio) {
  try {
    width = Printer()->PageWidth();
    height = Printer()->PageHeight();
    // std::max keeps the division defined when the vertical resolution reads 0; 600 × 300 per inch
    // gives ratio 2.
    ratio = double(Printer()->PixelsPerInchX()) / std::max(1, Printer()->PixelsPerInchY());
  } catch (const EPrinter&) {
    width = GetScreen().Width();
    height = GetScreen().Height();
    ratio = 1;
  }
}

}  // namespace

void CalcProportionalPrintMargins(TCustomPloPanel& panel) {
  const TRect r = panel.GetRectangle();
  const double w = r.Width(), h = r.Height();
  // An empty panel leaves the margins as they are.
  if (w <= 0 || h <= 0) return;
  int pageWidth = 0, pageHeight = 0;
  double ratio = 1;
  PageMetrics(pageWidth, pageHeight, ratio);
  if (pageWidth <= 0 || pageHeight <= 0) return;
  if (w > h) {
    // Wide panel: 15% side margins leave 70% of the page width, and the height follows the panel's
    // aspect. For a 400 × 200 panel on a 4800 × 6400 page with ratio 1: 0.7·4800·0.5 = 1680, and
    // (6400 − 1680)·100/6400 = 73.75. That rounds to 74 and halves to 37, giving margins 15, 37,
    // 15, 37. Integer halving drops an odd 1.
    const int m = int(Round((pageHeight - 0.7 * pageWidth * (h / w) * ratio) * 100.0 / pageHeight)) / 2;
    panel.SetPrintMargins(TRect(15, m, 15, m));
  } else {
    // Tall or square panel, the mirror case: 15% top and bottom, and the width scaled from 70% of
    // the page height.
    const int m = int(Round((pageWidth - 0.7 * pageHeight * (w / h) * ratio) * 100.0 / pageWidth)) / 2;
    panel.SetPrintMargins(TRect(m, 15, m, 15));
  }
}

TRect PanelPrintRect(TCustomPloPanel& panel) {
  if (panel.PrintProportional()) CalcProportionalPrintMargins(panel);
  int pw = 0, ph = 0;
  double ratio = 1;
  PageMetrics(pw, ph, ratio);
  const TRect m = panel.PrintMargins();
  // Margins are percents of the page, with Right and Bottom counted from the far edge: page width
  // 4800 with Left 15 and Right 15 gives Left 720 and Right 4080.
  return TRect(int(Round(pw * m.Left / 100.0)), int(Round(ph * m.Top / 100.0)), pw - int(Round(pw * m.Right / 100.0)),
               ph - int(Round(ph * m.Bottom / 100.0)));
}

void PrintPanel(TCustomPloPanel& panel, const TRect& printerRect) {
  const bool oldAuto = panel.AutoRepaint();
  // Off for the whole print; restore turns it back and invalidates so the screen repaints.
  panel.SetAutoRepaint(false);
  auto restore = [&] {
    panel.SetAutoRepaint(oldAuto);
    panel.Invalidate();
  };
  try {
    // An empty name leaves the printer's title as it is.
    if (!panel.Name().isEmpty()) Printer()->SetTitle(panel.Name());
    Printer()->BeginDoc();
    try {
      PrintPanelPartial(panel, Printer()->Canvas(), printerRect);
      Printer()->EndDoc();
    } catch (...) {
      // Aborts only while a document is open, so a failing BeginDoc is not aborted; the rethrow
      // reaches the outer catch, which restores the panel.
      if (Printer()->Printing()) Printer()->Abort();
      throw;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void PrintPanelOriented(TCustomPloPanel& panel, TPrinterOrientation orientation) {
  const TPrinterOrientation old = Printer()->Orientation();
  Printer()->SetOrientation(orientation);
  try {
    // PanelPrintRect runs after the orientation is set, so it reads the page size taken in the new
    // orientation.
    PrintPanel(panel, PanelPrintRect(panel));
  } catch (...) {
    Printer()->SetOrientation(old);
    throw;
  }
  Printer()->SetOrientation(old);
}

void CalcPrintMetaBounds(const TCustomPloPanel& panel, TRect& r, const TRect& chartRect, int& winWidth,
                         int& winHeight, int& viewWidth, int& viewHeight) {
  viewWidth = std::max(1, r.Width());
  viewHeight = std::max(1, r.Height());
  const int cw = chartRect.Width(), ch = chartRect.Height();
  const int resolution = panel.PrintResolution();
  // For an 800 × 600 chart with PrintResolution 25, win is 600 × 450; PrintResolution 0 keeps the
  // chart's size. With view 4000 × 3000 both factors are 0.15, so r's corners move into the
  // panel's units.
  winWidth = std::max(1, cw - int(Round(cw * resolution / 100.0)));
  winHeight = std::max(1, ch - int(Round(ch * resolution / 100.0)));
  const double sx = double(winWidth) / viewWidth, sy = double(winHeight) / viewHeight;
  r = TRect(int(Round(r.Left * sx)), int(Round(r.Top * sy)), int(Round(r.Right * sx)), int(Round(r.Bottom * sy)));
}

void PrintPanelPartial(TCustomPloPanel& panel, TCanvas* printCanvas, const TRect& printerRect) {
  // Corners are sorted so a rectangle given right-to-left or bottom-to-top still prints.
  const TRect printRect(std::min(printerRect.Left, printerRect.Right), std::min(printerRect.Top, printerRect.Bottom),
                        std::max(printerRect.Left, printerRect.Right), std::max(printerRect.Top, printerRect.Bottom));
  TRect r = printRect;
  int winWidth = 0, winHeight = 0, viewWidth = 0, viewHeight = 0;
  CalcPrintMetaBounds(panel, r, panel.GetRectangle(), winWidth, winHeight, viewWidth, viewHeight);
  // Logical units (the panel's pixels) mapped onto the printer's: window extent onto
  // viewport extent, both origins 0.
  const QTransform oldTransform = printCanvas->WorldTransform();
  // The view/win scale is applied before the caller's transform: with 4000/600 ≈ 6.67, one panel
  // pixel covers about 6.67 printer units.
  printCanvas->SetWorldTransform(QTransform::fromScale(double(viewWidth) / winWidth, double(viewHeight) / winHeight) *
                                 oldTransform);
  const std::optional<TRegion> oldClip = printCanvas->ClipRegion();
  // Printing stays set only for the draw; restore clears it along with the clip and transform.
  panel.SetPrinting(true);
  auto restore = [&] {
    printCanvas->SelectClipRegion(oldClip);
    panel.SetPrinting(false);
    printCanvas->SetWorldTransform(oldTransform);
  };
  try {
    // Clip regions are in device pixels: the printer rectangle as the caller's transform
    // places it, not the panel's units.
    if (panel.CanClip()) printCanvas->IntersectClipRect(TRect::FromQRect(oldTransform.mapRect(printRect.ToQRect())));
    // OnBeforePrint sees r already scaled into panel units.
    panel.OnBeforePrint(&panel, printCanvas, r);
    DrawPanelToMetaCanvas(panel, printCanvas, r);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- the panel's printing methods ----------------------------------------------------------

void TCustomPloPanel::CalcProportionalMargins() { CalcProportionalPrintMargins(*this); }

TRect TCustomPloPanel::ChartPrintRect() { return PanelPrintRect(*this); }

void TCustomPloPanel::PrintOrientation(TPrinterOrientation orientation) { PrintPanelOriented(*this, orientation); }

void TCustomPloPanel::PrintRect(const TRect& r) { PrintPanel(*this, r); }

void TCustomPloPanel::PrintPartial(const TRect& printerRect) {
  // Uses the printer's canvas with no BeginDoc or EndDoc, unlike PrintRect.
  PrintPanelPartial(*this, Printer()->Canvas(), printerRect);
}

void TCustomPloPanel::PrintPartialCanvas(TCanvas* printCanvas, const TRect& printerRect) {
  PrintPanelPartial(*this, printCanvas, printerRect);
}

void TCustomPloPanel::CalcMetaBounds(TRect& r, const TRect& chartRect, int& winWidth, int& winHeight, int& viewWidth,
                                     int& viewHeight) const {
  CalcPrintMetaBounds(*this, r, chartRect, winWidth, winHeight, viewWidth, viewHeight);
}

}  // namespace plo
