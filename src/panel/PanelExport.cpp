/*
 * Draws a chart panel once into a caller's canvas, a new bitmap or a new metafile, and builds the
 * panel's bitmap, metafile, file, clipboard and AssignTo methods on that. DrawPanelOffScreen saves
 * the panel canvas's reference canvas, buffer flag and AutoRepaint, and sets the keep-bitmap flag.
 * It then draws and puts these back on both the normal and the error path. DrawPanelToMetaCanvas
 * wraps it with Metafiling set the same way. CreatePanelBitmap either lets the canvas render
 * itself or fills a background and draws through DrawPanelToMetaCanvas, then applies transparency
 * and, if asked, a resolution. CreatePanelMetafile draws into a metafile canvas that is finished
 * before the metafile is returned.
 */
#include "panel/PanelExport.h"

#include "canvas/PloCanvas3D.h"
#include "panel/PloPanel.h"
#include "platform/BmpWriter.h"
#include "platform/Clipboard.h"
#include "platform/Streams.h"

#include <algorithm>

namespace plo {

void DrawPanelOffScreen(TCustomPloPanel& panel, TCanvas* canvas, const TRect& rect) {
  TCanvas3D& canvas3D = *panel.Canvas();
  // Nothing here changes the reference canvas, but restore puts it back, so whatever panel.Draw
  // leaves there is undone.
  TCanvas* oldReference = canvas3D.ReferenceCanvas();
  const bool oldBuffer = canvas3D.UseBuffer();
  const bool oldAuto = panel.AutoRepaint();
  // Null when the panel's canvas is another TCanvas3D kind; then the keep-bitmap steps are skipped
  // at both ends.
  auto* plain = dynamic_cast<TPloCanvas3D*>(&canvas3D);
  // Runs on the normal path and before the rethrow, so an exception from Draw doesn't leave
  // AutoRepaint or the buffer flag changed.
  auto restore = [&] {
    panel.SetAutoRepaint(oldAuto);
    canvas3D.SetUseBuffer(oldBuffer);
    // Keep-bitmap goes back to false, not to a saved value.
    if (plain) plain->SetKeepBitmap(false);
    canvas3D.SetReferenceCanvas(oldReference);
    // The buffer no longer holds the screen's frame.
    canvas3D.Invalidate();
  };
  if (plain) plain->SetKeepBitmap(true);
  canvas3D.SetUseBuffer(false);
  panel.SetAutoRepaint(false);
  try {
    panel.Draw(canvas, rect);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void DrawPanelToMetaCanvas(TCustomPloPanel& panel, TCanvas* canvas, const TRect& rect) {
  TCanvas3D& canvas3D = *panel.Canvas();
  const bool old = canvas3D.Metafiling();
  // Set before DrawPanelOffScreen, whose own restore runs first; Metafiling is reset last on both
  // paths.
  canvas3D.SetMetafiling(true);
  try {
    DrawPanelOffScreen(panel, canvas, rect);
  } catch (...) {
    canvas3D.SetMetafiling(old);
    throw;
  }
  canvas3D.SetMetafiling(old);
}

std::unique_ptr<TBitmap> CreatePanelBitmap(TCustomPloPanel& panel, TColor backColor, const TRect& rect,
                                           TPixelFormat pixelFormat, int dpi) {
  auto bitmap = std::make_unique<TBitmap>();
  // Tested before clDefault is replaced, so clDefault is judged on its own value, not on the panel
  // colour it becomes.
  const bool transparent = backColor == clNone || uint32_t(backColor) == 0xFF000000u;
  if (backColor == clDefault) backColor = panel.Color();
  // Fast path: the canvas renders rect itself, tried only when the back colour is the panel
  // colour. For example, clDefault becomes panel.Color() and qualifies, while clWhite on a grey
  // panel does not. A false return falls through to drawing.
  if (backColor == panel.Color() && panel.Canvas()->RenderToBitmap(*bitmap, rect)) {
    if (pixelFormat != pfDevice) bitmap->SetPixelFormat(pixelFormat);
  } else {
    TPixelFormat format = pixelFormat;
    // Canvases with full rotation get 24-bit pixels instead of the device format.
    if (panel.Canvas()->SupportsFullRotation() && format == pfDevice) format = pf24bit;
    bitmap->SetPixelFormat(format);
    // Clamped so a reversed rect gives an empty bitmap, not a negative size.
    bitmap->SetSize(std::max(0, rect.Width()), std::max(0, rect.Height()));
    // White is not filled, so a white export keeps the new bitmap's own pixels as background.
    if (backColor != clWhite) {
      TCanvas& c = bitmap->Canvas();
      c.Brush()->SetStyle(bsSolid);
      c.Brush()->SetColor(DrawColor(backColor));
      c.FillRect(TRect(0, 0, bitmap->Width(), bitmap->Height()));
    }
    // Drawn at the origin, so only rect's size matters here, while RenderToBitmap and
    // CreatePanelMetafile use rect as given.
    DrawPanelToMetaCanvas(panel, &bitmap->Canvas(), TRect(0, 0, rect.Width(), rect.Height()));
  }
  if (transparent) {
    // The fixed transparent colour is the device colour the back colour filled with.
    bitmap->SetTransparentMode(tmFixed);
    bitmap->SetTransparentColor(DrawColor(backColor));
    bitmap->SetTransparent(true);
  }
  // With dpi > 0 the bitmap goes out through a BMP stream carrying dpi and is loaded back. The
  // transparency settings are read first and set again after LoadFromStream, the colour only in
  // fixed mode.
  if (dpi > 0) {
    TMemoryStream stream;
    SaveBitmapToBMP(*bitmap, stream, dpi);
    stream.SetPosition(0);
    const bool wasTransparent = bitmap->Transparent();
    const TColor key = bitmap->TransparentColor();
    const TTransparentMode mode = bitmap->TransparentMode();
    bitmap->LoadFromStream(stream);
    bitmap->SetTransparentMode(mode);
    if (mode == tmFixed) bitmap->SetTransparentColor(key);
    bitmap->SetTransparent(wasTransparent);
  }
  return bitmap;
}

std::unique_ptr<TMetafile> CreatePanelMetafile(TCustomPloPanel& panel, bool enhanced, const TRect& rect) {
  auto metafile = std::make_unique<TMetafile>();
  // Clamped to at least 1 × 1 so an empty rect still yields a metafile.
  metafile->SetSize(std::max(1, rect.Width()), std::max(1, rect.Height()));
  metafile->SetEnhanced(enhanced);
  {
    // The inner scope ends the metafile canvas before the metafile is returned; Finish is called
    // explicitly before that.
    TMetafileCanvas canvas(*metafile);
    DrawPanelToMetaCanvas(panel, &canvas, rect);
    canvas.Finish();
  }
  return metafile;
}

// ---- the panel's picture methods -----------------------------------------------------------

void TCustomPloPanel::DrawToMetaCanvas(TCanvas* canvas, const TRect& rect) {
  DrawPanelToMetaCanvas(*this, canvas, rect);
}

std::unique_ptr<TBitmap> TCustomPloPanel::PloCreateBitmap() {
  return CreatePanelBitmap(*this, Color(), GetRectangle());
}

std::unique_ptr<TBitmap> TCustomPloPanel::PloCreateBitmap(TColor backColor, const TRect& rect, TPixelFormat pixelFormat,
                                                           int dpi) {
  return CreatePanelBitmap(*this, backColor, rect, pixelFormat, dpi);
}

std::unique_ptr<TMetafile> TCustomPloPanel::PloCreateMetafile(bool enhanced, const TRect& rect) {
  return CreatePanelMetafile(*this, enhanced, rect);
}

void TCustomPloPanel::SaveToBitmapFile(const QString& fileName, const TRect& r, int dpi) {
  // White background; dpi goes both into the bitmap and to the file writer.
  SaveBitmapToBMPFile(*CreatePanelBitmap(*this, clWhite, r, pfDevice, dpi), fileName, dpi);
}

void TCustomPloPanel::SaveToMetafileRect(bool enhanced, const QString& fileName, const TRect& rect) {
  CreatePanelMetafile(*this, enhanced, rect)->SaveToFile(fileName);
}

void TCustomPloPanel::CopyToClipboardBitmap(const TRect& r) {
  // The temporary bitmap is freed at the end of the statement, after Assign.
  Clipboard()->Assign(*CreatePanelBitmap(*this, Color(), r));
}

void TCustomPloPanel::CopyToClipboardMetafile(bool enhanced, const TRect& r) {
  Clipboard()->Assign(*CreatePanelMetafile(*this, enhanced, r));
}

void TCustomPloPanel::AssignTo(TPersistent& dest) const {
  // A picture is drawn: the panel's canvas is used, though the panel's settings are not
  // changed.
  auto& self = const_cast<TCustomPloPanel&>(*this);
  // TPicture is tested before TBitmap; any other destination goes to the base class.
  if (auto* picture = dynamic_cast<TPicture*>(&dest)) {
    picture->SetGraphic(self.PloCreateBitmap().get());
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) {
    bitmap->Assign(*self.PloCreateBitmap());
    return;
  }
  TCustomPanelNoCaption::AssignTo(dest);
}

}  // namespace plo
