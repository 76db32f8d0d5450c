#pragma once
// Pictures of a chart panel: one drawing cycle off-screen into a bitmap or a metafile, to
// be saved or copied to the clipboard. The panel's picture methods (PloCreateBitmap,
// SaveToBitmapFile, CopyToClipboardMetafile, ...) call these.
#include "platform/Graphics.h"
#include "platform/Metafile.h"

#include <memory>

namespace plo {

class TCustomPloPanel;

// One drawing cycle of the panel into `canvas` and `rect` with AutoRepaint and the back
// buffer off. Afterwards (also after an error) the panel's canvas draws on its former
// device again, and its buffer counts as dirty: it no longer holds the screen's frame.
void DrawPanelOffScreen(TCustomPloPanel& panel, TCanvas* canvas, const TRect& rect);
// DrawPanelOffScreen with the panel's canvas recording a metafile (Metafiling set).
void DrawPanelToMetaCanvas(TCustomPloPanel& panel, TCanvas* canvas, const TRect& rect);

// The panel's picture of `rect`. backColor: clDefault is the panel colour; clNone (or
// 0xFF000000) makes a transparent bitmap. dpi > 0 stores that resolution in the bitmap.
std::unique_ptr<TBitmap> CreatePanelBitmap(TCustomPloPanel& panel, TColor backColor, const TRect& rect,
                                           TPixelFormat pixelFormat = pfDevice, int dpi = 0);
// The panel drawn into a metafile of `rect`'s size (at least 1 × 1).
std::unique_ptr<TMetafile> CreatePanelMetafile(TCustomPloPanel& panel, bool enhanced, const TRect& rect);

}  // namespace plo
