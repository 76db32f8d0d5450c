#pragma once
// Printing a chart panel: the page rectangle from the panel's print margins, the document
// around it, and the mapping of the panel's pixels onto the printer's. The panel keeps the
// print settings (PrintMargins, PrintProportional, PrintResolution, OnBeforePrint); its
// printing methods (Print, PrintRect, PrintPartialCanvas, ...) call these.
#include "platform/Printers.h"

namespace plo {

class TCustomPloPanel;

// Print margins (percent of the page) that keep the panel's proportions at 70% of the
// page's shorter side: 15 on the long sides, the rest split on the others. Nothing for an
// empty panel or page.
void CalcProportionalPrintMargins(TCustomPloPanel& panel);
// The printer rectangle of the panel's PrintMargins on the page (made proportional first
// when PrintProportional); without a printer, on the screen's size.
TRect PanelPrintRect(TCustomPloPanel& panel);
// One printed document of the panel drawn into `printerRect` (titled with the panel's
// name); an aborted document on error. The panel repaints afterwards.
void PrintPanel(TCustomPloPanel& panel, const TRect& printerRect);
// PrintPanel into PanelPrintRect with the printer turned to `orientation` for it.
void PrintPanelOriented(TCustomPloPanel& panel, TPrinterOrientation orientation);
// Draws the panel into `printerRect` of `printCanvas` (Printing set, OnBeforePrint first,
// clipped when the panel can clip); the canvas's transform and clip are restored.
void PrintPanelPartial(TCustomPloPanel& panel, TCanvas* printCanvas, const TRect& printerRect);
// The metafile extent for drawing into a printer rectangle: View = the printer
// rectangle's size, Win = `chartRect`'s size less the panel's PrintResolution percent,
// `r` scaled by Win / View.
void CalcPrintMetaBounds(const TCustomPloPanel& panel, TRect& r, const TRect& chartRect, int& winWidth,
                         int& winHeight, int& viewWidth, int& viewHeight);

}  // namespace plo
