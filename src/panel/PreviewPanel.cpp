/*
 * Lays out a print preview and lets the user drag print margins on it. The free functions hold the
 * geometry: the paper inside the client, the picture from percent margins, the margins back from a
 * picture, and a picture after a drag. DrawPreview runs as a paint stage and recomputes FPaperRect
 * and FImageRect before drawing the paper, its shadow and each panel's picture. The margin lines
 * are drawn as an overlay with a not-xor pen. The mouse handlers and HitTest read the rectangles
 * of the last paint, so a paint must come before any drag. A drag writes the first panel's
 * PrintMargins back, and Print sends every listed panel to the printer.
 */
#include "panel/PreviewPanel.h"

#include "filters/GeometryFilters.h"
#include "panel/PanelExport.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"

#include <QCursor>

#include <algorithm>

namespace plo {

namespace {

// The paper's shadow: dark grey, 4 pixels to the right and below.
constexpr TColor PaperShadowColor = 0x808080;
constexpr int PaperShadowSize = 4;
// The depth of the preview's projection; it draws flat, at depth 0.
constexpr int PreviewDepth = 100;
// The name under which the constructor registers DrawPreview as a paint stage.
const QString PaperStage = QStringLiteral("Paper");

// A printer, or a file chosen as the print target: something whose page the preview shows
// and whose orientation it may turn.
bool HasPrintTarget() { return Printer()->HasPrinters() || !Printer()->OutputFileName().isEmpty(); }

// The panel's Printing switch on for a scope, back as it was afterwards (also after an
// error), so that marks may nest.
class TPrintingMark {
public:
  // The old value is read before the switch is set, so the destructor restores the outer state. In
  // DrawPreview, the nested mark in PanelBitmap restores true, and the outer mark then restores
  // the original value.
  explicit TPrintingMark(TCustomPloPanel& panel) : FPanel(panel), FWas(panel.Printing()) {
    FPanel.SetPrinting(true);
  }
  ~TPrintingMark() { FPanel.SetPrinting(FWas); }
  TPrintingMark(const TPrintingMark&) = delete;
  TPrintingMark& operator=(const TPrintingMark&) = delete;

private:
  TCustomPloPanel& FPanel;
  bool FWas;
};

// The screen's cursor for a scope, the default one again afterwards (also after an error).
class TScreenCursor {
public:
  explicit TScreenCursor(TCursor cursor) { GetScreen().SetCursor(cursor); }
  // Resets to crDefault, not to the cursor shown before, so an outer cursor is not restored when
  // these nest.
  ~TScreenCursor() { GetScreen().SetCursor(crDefault); }
  TScreenCursor(const TScreenCursor&) = delete;
  TScreenCursor& operator=(const TScreenCursor&) = delete;
};

// Whether v lies less than the grab distance from a, or from the span a .. b.
bool IsNear(int v, int a) { return std::abs(v - a) < TPloPreviewPanel::GrabDistance; }
// An open interval widened on both sides. With a=10, b=50 and a grab distance of 5, this holds for
// v from 6 to 54.
bool IsNearSpan(int v, int a, int b) {
  return v > a - TPloPreviewPanel::GrabDistance && v < b + TPloPreviewPanel::GrabDistance;
}

}  // namespace

// ---- geometry ------------------------------------------------------------------------------

TRect PreviewPaperRect(int clientWidth, int clientHeight, int pageWidth, int pageHeight) {
  // Widened to 64 bits because the cross products compare the two aspect ratios without division
  // and could pass the int range. Example: client 400×300, page 2000×3000 gives 600000 < 1200000,
  // so the first branch runs. Top=30, h=240, w=240*2000/3000=160, Left=(400-160)/2=120, Right=280.
  const int64_t cw = clientWidth, ch = clientHeight, pw = pageWidth, ph = pageHeight;
  TRect r;
  if (ch * pw < cw * ph) {
    // The client is wider than the page: the paper takes 80 % of its height.
    r.Top = int(Round(ch / 10.0));
    const int h = int(ch - Round(ch / 5.0));
    r.Bottom = r.Top + h;
    // A page height below one falls back to the full client width instead of dividing by zero.
    const int w = ph < 1 ? int(cw) : int(h * pw / ph);
    r.Left = int((cw - w) / 2);
    r.Right = r.Left + w;
  } else {
    // Taken when the client is taller than the page or has exactly its proportions.
    r.Left = int(Round(cw / 10.0));
    const int w = int(cw - Round(cw / 5.0));
    r.Right = r.Left + w;
    const int h = pw < 1 ? int(ch) : int(w * ph / pw);
    r.Top = int((ch - h) / 2);
    r.Bottom = r.Top + h;
  }
  return r;
}

// Each margin is a percentage of the paper's width or height, truncated. Example: paper Left=10,
// width 200 and a left margin of 15 put the picture's left edge at 10+30=40.
TRect PreviewMarginsRect(const TRect& paper, const TRect& m) {
  const int pw = paper.Width(), ph = paper.Height();
  return TRect(paper.Left + m.Left * pw / 100, paper.Top + m.Top * ph / 100, paper.Right - m.Right * pw / 100,
               paper.Bottom - m.Bottom * ph / 100);
}

TRect PreviewMarginsOf(const TRect& paper, const TRect& image) {
  // Clamped to 1 so an empty paper rect divides safely. Truncation means a round trip can lose a
  // pixel: an offset of 22 on width 150 gives 14 %, which maps back to 21.
  const int pw = std::max(1, paper.Width()), ph = std::max(1, paper.Height());
  return TRect((image.Left - paper.Left) * 100 / pw, (image.Top - paper.Top) * 100 / ph,
               (paper.Right - image.Right) * 100 / pw, (paper.Bottom - image.Bottom) * 100 / ph);
}

TRect PreviewDraggedRect(int drag, const TRect& image, const TRect& paper, int x, int y, const TRect& oldRect,
                         int oldX, int oldY) {
  TRect r = image;
  // Each flag lets an edge follow the mouse only while the mouse stays on the paper and strictly
  // short of the opposite edge, so width and height stay at least one. Example: with
  // image.Right=100, pdLeft takes x=99 but not x=100.
  const bool left = x >= paper.Left && x < image.Right;
  const bool top = y >= paper.Top && y < image.Bottom;
  const bool right = x <= paper.Right && x > image.Left;
  const bool bottom = y <= paper.Bottom && y > image.Top;
  switch (drag) {
    case pdLeft:
      if (left) r.Left = x;
      break;
    case pdTop:
      if (top) r.Top = y;
      break;
    case pdRight:
      if (right) r.Right = x;
      break;
    case pdBottom:
      if (bottom) r.Bottom = y;
      break;
    case pdTopLeft:
      if (left && top) r = TRect(x, y, image.Right, image.Bottom);
      break;
    case pdTopRight:
      if (right && top) r = TRect(image.Left, y, x, image.Bottom);
      break;
    case pdBottomLeft:
      if (left && bottom) r = TRect(x, image.Top, image.Right, y);
      break;
    case pdBottomRight:
      if (right && bottom) r = TRect(image.Left, image.Top, x, y);
      break;
    case pdMove: {
      // A move is measured from where it began (oldRect, oldX, oldY), not from the last step, so
      // clamping does not accumulate. Right and bottom shift by the same delta and are then cut at
      // the paper. Example: paper Right=300, old 100..200, oldX=150, x=300 gives Left=250,
      // Right=min(300,350)=300, so the width shrinks to 50.
      const int newLeft = std::max(paper.Left, x + oldRect.Left - oldX);
      const int newTop = std::max(paper.Top, y + oldRect.Top - oldY);
      const int newRight = std::min(paper.Right, oldRect.Right + (newLeft - oldRect.Left));
      const int newBottom = std::min(paper.Bottom, oldRect.Bottom + (newTop - oldRect.Top));
      // Both corners on the paper, and something left to show.
      if (newLeft < newRight && newTop < newBottom && newRight <= paper.Right && newBottom <= paper.Bottom)
        r = TRect(newLeft, newTop, newRight, newBottom);
      break;
    }
    default: break;
  }
  return r;
}

// ---- the margin pen ------------------------------------------------------------------------

TPreviewChartPen::TPreviewChartPen(TNotifyEvent onChange) : TPloPen(std::move(onChange)) {
  // These defaults match those named in the published table below.
  FStyle = psDot;
  SetSmallDots(true);
  SetDefaultEndStyle(esFlat);
}

// Republishes Style and SmallDots with the margin pen's own defaults in place of the base pen's.
PLO_PUBLISH(TPreviewChartPen, TPloPen, table) {
  table.Enum("Style", &TPen::Style, &TPen::SetStyle, psDot);
  table.Bool("SmallDots", &TPloPen::SmallDots, &TPloPen::SetSmallDots, true);
}

// ---- the preview panel ---------------------------------------------------------------------

TPloPreviewPanel::TPloPreviewPanel(TComponent* owner) : TCustomPloPanelExtended(owner) {
  // Both sub-objects report changes through CanvasChanged, so editing the margin pen or the paper
  // shadow reaches the canvas.
  FMarginsPen = std::make_unique<TPreviewChartPen>([this](TPersistent* s) { CanvasChanged(s); });
  FPaperShadow = std::make_unique<TPloShadow>([this](TPersistent* s) { CanvasChanged(s); });
  FPaperShadow->InitDefaults(true, PaperShadowColor, PaperShadowSize);
  // The hand cursor is a screen-wide entry, added only by the first preview that finds it missing.
  if (!GetScreen().HasCursor(crPloHand)) GetScreen().SetCursors(crPloHand, QCursor(Qt::OpenHandCursor));
  SetBounds(Left(), Top(), DefaultWidth, DefaultHeight);
  PaintStages().Add(PaperStage, [this](const TRect& bounds) { DrawPreview(bounds); });
  // Registers this panel's OverlayRects and DrawOverlay. The destructor removes them again.
  AddOverlay(this);
}

TPloPreviewPanel::~TPloPreviewPanel() {
  RemoveOverlay(this);
  // Stops the listed panels from notifying this object once it is gone.
  for (TCustomPloPanel* panel : FPanels) panel->RemoveFreeNotification(this);
}

void TPloPreviewPanel::SetPanel(TCustomPloPanel* value) {
  // Guarding against this object keeps the preview from listing itself as a panel to draw.
  if (value == Panel() || value == this) return;
  if (TCustomPloPanel* old = Panel()) RemovePanel(old);
  // A panel already in the list is not inserted a second time.
  if (value && std::find(FPanels.begin(), FPanels.end(), value) == FPanels.end()) {
    FPanels.insert(FPanels.begin(), value);
    value->FreeNotification(this);
  }
  // This only ever switches AsBitmap on; setting the field directly is enough because Invalidate
  // follows.
  if (TCustomPloPanel* first = Panel(); first && first->Canvas()->SupportsFullRotation()) FAsBitmap = true;
  Invalidate();
}

void TPloPreviewPanel::RemovePanel(TCustomPloPanel* panel) {
  const auto it = std::find(FPanels.begin(), FPanels.end(), panel);
  if (it == FPanels.end()) return;
  FPanels.erase(it);
  panel->RemoveFreeNotification(this);
}

void TPloPreviewPanel::Notification(TComponent* component, TOperation operation) {
  TCustomPloPanelExtended::Notification(component, operation);
  // A freed panel is dropped without RemoveFreeNotification, since it is already going away, and
  // the preview repaints without it.
  if (operation != opRemove) return;
  const auto it = std::find(FPanels.begin(), FPanels.end(), component);
  if (it == FPanels.end()) return;
  FPanels.erase(it);
  Invalidate();
}

void TPloPreviewPanel::SetAsBitmap(bool value) {
  // Like the setters below, this ignores an unchanged value and otherwise repaints, because these
  // fields are read while painting.
  if (FAsBitmap == value) return;
  FAsBitmap = value;
  Invalidate();
}

void TPloPreviewPanel::SetOrientation(TPloPreviewPanelOrientation value) {
  if (FOrientation == value) return;
  FOrientation = value;
  Invalidate();
}

void TPloPreviewPanel::SetPaperColor(TColor value) {
  if (FPaperColor == value) return;
  FPaperColor = value;
  Invalidate();
}

void TPloPreviewPanel::SetShowImage(bool value) {
  if (FShowImage == value) return;
  FShowImage = value;
  Invalidate();
}

void TPloPreviewPanel::SetSmoothBitmap(bool value) {
  if (FSmoothBitmap == value) return;
  FSmoothBitmap = value;
  Invalidate();
}

void TPloPreviewPanel::ApplyOrientation() {
  // ppoDefault leaves the printer's orientation untouched. Any other value turns the shared
  // printer on every paint and print.
  if (FOrientation == ppoDefault || !HasPrintTarget()) return;
  Printer()->SetOrientation(FOrientation == ppoLandscape ? poLandscape : poPortrait);
}

TRect TPloPreviewPanel::CalcPaperRect(const TRect& bounds) {
  ApplyOrientation();
  int pageWidth = 0, pageHeight = 0;
  try {
    pageWidth = Printer()->PageWidth();
    pageHeight = Printer()->PageHeight();
  } catch (const EPrinter&) {
    // No printer: the screen's proportions.
    pageWidth = GetScreen().Width();
    pageHeight = GetScreen().Height();
  }
  TRect r = PreviewPaperRect(bounds.Width(), bounds.Height(), pageWidth, pageHeight);
  // PreviewPaperRect works from the origin, so the result is moved into bounds. The handler runs
  // last and may replace the rect.
  r = OffsetRect(r, bounds.Left, bounds.Top);
  OnGetPaperRect(this, r);
  return r;
}

TRect TPloPreviewPanel::MarginsRect(TCustomPloPanel* panel) {
  // Proportional margins are recalculated first, so the PrintMargins read below are current; this
  // happens only when there is a print target.
  if (panel && panel->PrintProportional() && HasPrintTarget()) panel->CalcProportionalMargins();
  const TRect margins = panel ? panel->PrintMargins()
                              : TRect(DefaultMarginPercent, DefaultMarginPercent, DefaultMarginPercent,
                                      DefaultMarginPercent);
  // Reads FPaperRect, so callers must store the paper rect before calling this.
  return PreviewMarginsRect(FPaperRect, margins);
}

void TPloPreviewPanel::DrawPreview(const TRect& bounds) {
  PlaceChartRect(bounds);
  TCanvas3D& c = *Canvas();
  c.Projection(PreviewDepth, bounds, bounds);
  c.ResetState();

  // Stored before MarginsRect runs, because MarginsRect measures from FPaperRect.
  FPaperRect = CalcPaperRect(bounds);
  if (FPaperShadow->Visible()) FPaperShadow->Draw(c, FPaperRect);
  c.Pen()->SetVisible(true);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(1);
  c.Pen()->SetColor(clBlack);
  c.Brush()->Clear();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(FPaperColor);
  c.Rectangle(FPaperRect.Left, FPaperRect.Top, FPaperRect.Right, FPaperRect.Bottom);

  // The first panel's rect becomes FImageRect, which HitTest, the overlay and a drag all use. The
  // loop reuses it for index 0.
  FImageRect = MarginsRect(Panel());
  // By index, looked up again after each picture: drawing a panel runs its user code.
  for (size_t i = 0; i < FPanels.size(); ++i) {
    TCustomPloPanel& panel = *FPanels[i];
    const TRect rect = i == 0 ? FImageRect : MarginsRect(&panel);
    TPrintingMark printing(panel);
    // Panels that cannot clip to their own picture are still kept within the paper.
    c.ClipRectangle(panel.CanClip() ? rect : FPaperRect);
    // The clip is undone before the error propagates; the printing mark restores itself through
    // its destructor.
    try {
      if (FShowImage) DrawPanelImage(panel, rect);
    } catch (...) {
      c.UnClipRectangle();
      throw;
    }
    c.UnClipRectangle();
  }
  c.ResetState();
}

void TPloPreviewPanel::DrawPanelImage(TCustomPloPanel& panel, const TRect& rect) {
  // An empty or inverted picture, for example from margins summing past 100 %, draws nothing.
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  TCanvas3D& c = *Canvas();
  if (FAsBitmap) {
    const std::unique_ptr<TBitmap> bitmap = PanelBitmap(panel, rect);
    // Drawn as it is when smoothing is off or the bitmap already has the picture's size; otherwise
    // it is resampled to that size first.
    if (!FSmoothBitmap || (bitmap->Width() == rect.Width() && bitmap->Height() == rect.Height())) {
      c.StretchDraw(rect, *bitmap);
    } else {
      // Lanczos resampling of radius 3 to the picture's size.
      TBitmap resampled;
      resampled.SetSize(rect.Width(), rect.Height());
      Resample(*bitmap, resampled);
      c.Draw(rect.Left, rect.Top, resampled);
    }
    return;
  }
  TRect window = rect;
  int winWidth = 0, winHeight = 0, viewWidth = 0, viewHeight = 0;
  // The metafile is recorded at the size CalcMetaBounds reports, from the panel's GetRectangle,
  // and then stretched into rect.
  panel.CalcMetaBounds(window, panel.GetRectangle(), winWidth, winHeight, viewWidth, viewHeight);
  const std::unique_ptr<TMetafile> metafile = panel.PloCreateMetafile(true, TRect(0, 0, winWidth, winHeight));
  c.StretchDraw(rect, *metafile);
}

std::unique_ptr<TBitmap> TPloPreviewPanel::PanelBitmap(TCustomPloPanel& panel, const TRect& rect) {
  // Marks printing itself, so this also holds when called from Print, where no outer mark exists.
  TPrintingMark printing(panel);
  TRect window = rect;
  int winWidth = 0, winHeight = 0, viewWidth = 0, viewHeight = 0;
  // Unlike the metafile path, this measures from the panel's whole client area.
  panel.CalcMetaBounds(window, TRect(0, 0, panel.Width(), panel.Height()), winWidth, winHeight, viewWidth,
                       viewHeight);
  return CreatePanelBitmap(panel, FPaperColor, TRect(0, 0, winWidth, winHeight), pf24bit);
}

// ---- the margin lines ----------------------------------------------------------------------

std::vector<TRect> TPloPreviewPanel::OverlayRects() const {
  // No overlay with the pen hidden or before the first paint has set a paper rect.
  if (!FMarginsPen->Visible() || FPaperRect.IsEmpty()) return {};
  // A pen wider than a pixel spreads on both sides of the line.
  const int spread = FMarginsPen->Width() / 2 + 1;
  const TRect& p = FPaperRect;
  const TRect& i = FImageRect;
  const auto vertical = [&](int x) { return TRect(x - spread, p.Top, x + spread, p.Bottom + 1); };
  const auto horizontal = [&](int y) { return TRect(p.Left, y - spread, p.Right + 1, y + spread); };
  // These coordinates must match the ones DrawOverlay draws: just outside the picture at Left-1
  // and Top-1, and at Right and Bottom.
  return {vertical(i.Left - 1), vertical(i.Right), horizontal(i.Top - 1), horizontal(i.Bottom)};
}

void TPloPreviewPanel::DrawOverlay(TCanvas& canvas) {
  if (!FMarginsPen->Visible() || FPaperRect.IsEmpty()) return;
  canvas.Pen()->Assign(*FMarginsPen);
  // With not-xor, drawing the same lines twice restores the pixels beneath. The transparent
  // background leaves the gaps between dots unpainted.
  canvas.Pen()->SetMode(pmNotXor);
  canvas.Brush()->SetStyle(bsClear);
  canvas.Brush()->SetColor(FPaperColor);
  canvas.SetBackMode(bmTransparent);
  const TRect& p = FPaperRect;
  const TRect& i = FImageRect;
  for (const int x : {i.Left - 1, i.Right}) {
    canvas.MoveTo(x, p.Top + 1);
    canvas.LineTo(x, p.Bottom);
  }
  for (const int y : {i.Top - 1, i.Bottom}) {
    canvas.MoveTo(p.Left + 1, y);
    canvas.LineTo(p.Right, y);
  }
  // Restores the default modes for whatever draws on this canvas next.
  canvas.SetBackMode(bmOpaque);
  canvas.Pen()->SetMode(pmCopy);
}

// ---- the mouse -----------------------------------------------------------------------------

int TPloPreviewPanel::HitTest(int x, int y) const {
  // Near an edge: less than the grab distance from it, beside it or beyond its ends.
  const TRect& r = FImageRect;
  // Corners are tested before single edges, so a point near two edges grabs the corner. Example:
  // picture 100..300 × 50..200 and a point at (103, 52) give pdTopLeft.
  const bool alongX = IsNearSpan(x, r.Left, r.Right), alongY = IsNearSpan(y, r.Top, r.Bottom);
  const bool nearLeft = alongY && IsNear(x, r.Left), nearRight = alongY && IsNear(x, r.Right);
  const bool nearTop = alongX && IsNear(y, r.Top), nearBottom = alongX && IsNear(y, r.Bottom);
  int drag = pdNone;
  if (nearLeft && nearTop) drag = pdTopLeft;
  else if (nearLeft && nearBottom) drag = pdBottomLeft;
  else if (nearRight && nearTop) drag = pdTopRight;
  else if (nearRight && nearBottom) drag = pdBottomRight;
  else if (nearLeft) drag = pdLeft;
  else if (nearRight) drag = pdRight;
  else if (nearTop) drag = pdTop;
  else if (nearBottom) drag = pdBottom;
  else if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) drag = FAllowMove ? pdMove : pdNone;
  // Without AllowResize, only a move can survive the hit test.
  if (drag != pdMove && !FAllowResize) drag = pdNone;
  return drag;
}

TCursor TPloPreviewPanel::DragCursor(int drag) {
  switch (drag) {
    case pdLeft:
    case pdRight: return crHSplit;
    case pdTop:
    case pdBottom: return crVSplit;
    case pdMove: return crPloHand;
    case pdTopLeft:
    case pdBottomRight: return crSizeNWSE;
    case pdTopRight:
    case pdBottomLeft: return crSizeNESW;
    default: return crDefault;
  }
}

void TPloPreviewPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomPloPanelExtended::MouseDown(button, shift, x, y);
  // A move records its starting mouse point and picture, because PreviewDraggedRect measures a
  // move from them.
  FDragged = HitTest(x, y);
  if (FDragged == pdMove) {
    FOldX = x;
    FOldY = y;
    FOldRect = FImageRect;
  }
}

void TPloPreviewPanel::MouseMove(TShiftState shift, int x, int y) {
  TCustomPloPanelExtended::MouseMove(shift, x, y);
  const TRect& p = FPaperRect;
  // Outside the paper nothing happens: the cursor stays as it is and the drag pauses until the
  // mouse returns.
  if (x < p.Left || x > p.Right || y < p.Top || y > p.Bottom) return;
  if (FDragged == pdNone) {
    SetCursor(DragCursor(HitTest(x, y)));
    return;
  }
  DragTo(x, y);
}

void TPloPreviewPanel::DragTo(int x, int y) {
  const TRect dragged = PreviewDraggedRect(FDragged, FImageRect, FPaperRect, x, y, FOldRect, FOldX, FOldY);
  // An unchanged picture leaves the margins, the event and the canvas alone.
  if (dragged == FImageRect) return;
  FImageRect = dragged;
  if (TCustomPloPanel* panel = Panel()) {
    // A dragged picture switches off proportional margins and stores the percentages it now
    // covers.
    panel->SetPrintProportional(false);
    panel->SetPrintMargins(PreviewMarginsOf(FPaperRect, FImageRect));
    OnChangeMargins(this, true, panel->PrintMargins());
  }
  // Only the lines move while the picture stays where it was, until the drag ends.
  if (FDragImage || !FMarginsPen->Visible())
    Invalidate();
  else
    OverlayChanged(*this);
}

void TPloPreviewPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomPloPanelExtended::MouseUp(button, shift, x, y);
  // A release with no drag in progress only runs the base handler.
  if (FDragged == pdNone) return;
  FDragged = pdNone;
  // With DragImage the picture followed the drag already.
  if (!FDragImage) Invalidate();
}

// ---- printing ------------------------------------------------------------------------------

void TPloPreviewPanel::Print() {
  if (FPanels.empty()) return;
  // The hourglass returns to the default cursor when Print leaves, also on an error.
  const TScreenCursor hourGlass(crHourGlass);
  ApplyOrientation();
  Printer()->SetTitle(FTitle.isEmpty() ? FPanels.front()->Name() : FTitle);
  Printer()->BeginDoc();
  try {
    // By index, looked up again after each panel: printing a panel runs its user code.
    for (size_t i = 0; i < FPanels.size(); ++i) {
      TCustomPloPanel& panel = *FPanels[i];
      // Each panel prints at its own ChartPrintRect, not at the margins shown in the preview.
      const TRect rect = panel.ChartPrintRect();
      if (FAsBitmap)
        Printer()->Canvas()->StretchDraw(rect, *PanelBitmap(panel, rect));
      else
        panel.PrintPartial(rect);
    }
    // Runs before EndDoc, while the page is still open.
    OnAfterDraw(this);
    Printer()->EndDoc();
  } catch (...) {
    // Aborts only a document that is still open, then passes the error on.
    if (Printer()->Printing()) Printer()->Abort();
    throw;
  }
}

// The published properties with their defaults, which match the field initialisers in the class.
PLO_PUBLISH(TPloPreviewPanel, TCustomPloPanelExtended, table) {
  using T = TPloPreviewPanel;
  using X = TCustomPloPanelExtended;
  table.Bool("AllowMove", &T::AllowMove, &T::SetAllowMove, true);
  table.Bool("AllowResize", &T::AllowResize, &T::SetAllowResize, true);
  table.Bool("AsBitmap", &T::AsBitmap, &T::SetAsBitmap, false);
  table.Object("BackImage", [](T& c) -> TPersistent* { return c.BackImage(); }, &X::HasBackImage);
  table.Object("Border", [](T& c) -> TPersistent* { return c.Border(); });
  table.Bool("DragImage", &T::DragImage, &T::SetDragImage, false);
  table.Object("Gradient", [](T& c) -> TPersistent* { return c.Gradient(); }, &X::HasGradient);
  table.Object("Margins", [](T& c) -> TPersistent* { return c.Margins(); });
  table.Enum("Orientation", &T::Orientation, &T::SetOrientation, ppoDefault);
  table.Component("Panel", &T::Panel, &T::SetPanel);
  table.Color("PaperColor", &T::PaperColor, &T::SetPaperColor, clWhite);
  table.Object("PaperShadow", [](T& c) -> TPersistent* { return c.PaperShadow(); });
  table.Object("Shadow", [](T& c) -> TPersistent* { return c.Shadow(); });
  table.Bool("ShowImage", &T::ShowImage, &T::SetShowImage, true);
  table.Bool("SmoothBitmap", &T::SmoothBitmap, &T::SetSmoothBitmap, true);
  table.String("Title", &T::Title, &T::SetTitle);
  table.Event("OnAfterDraw", &X::OnAfterDraw);
  table.Event("OnChangeMargins", &T::OnChangeMargins);
  table.Event("OnGetPaperRect", &T::OnGetPaperRect);
}

void RegisterPreviewPanel() {
  RegisterClasses({&TPreviewChartPen::StaticClass(), &TPloPreviewPanel::StaticClass()});
}

}  // namespace plo
