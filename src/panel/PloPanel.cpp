/*
 * Implements a panel control that draws everything through a replaceable 3D canvas object, picked
 * by registered class name and falling back to the plain canvas class. A window paint goes Paint →
 * Draw: the canvas sets up the frame and returns the chart bounds, the chart rectangle is derived
 * from frame, margins, shadow, emboss or a custom rectangle, then the named paint stages run in
 * order and FinishDraw completes the frame. Afterwards the canvas shows its picture and overlays
 * are drawn on top, while the extended panel adds the background stage, a back image, a gradient
 * and a zoom band drawn into the kept back buffer. Listeners receive panel events over a copy of
 * their list, and paint-stage edits made during a paint are held in a copy until the paint ends.
 * Invalidate is the single repaint path; it does nothing while loading, while destroying or while
 * FAutoRepaint is off.
 */
#include "panel/PloPanel.h"

#include "canvas/CanvasRegistry.h"
#include "canvas/PloCanvas3D.h"
#include "panel/PloConst.h"
#include "platform/Forms.h"
#include "platform/Settings.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace plo {

namespace {

// The fallback canvas class: used when no name is set, the name is not registered, or its class
// reports itself unavailable.
const QString PlainCanvasName = QStringLiteral("TPloCanvas3D");

// The registered name of a canvas instance's class (empty when its class is not
// registered).
QString CanvasClassName(const TCanvas3D& canvas) {
  // Builds one probe instance of each registered class that has a factory and compares dynamic
  // types, so every call constructs up to CanvasClassCount canvases; the first match in registry
  // order wins.
  for (int i = 0; i < CanvasClassCount(); ++i) {
    const TCanvasClass* c = CanvasClass(i);
    if (!c || !c->Create) continue;
    const std::unique_ptr<TCanvas3D> probe = c->Create();
    if (probe && typeid(*probe) == typeid(canvas)) return c->Name;
  }
  return QString();
}

}  // namespace

// clNone becomes the plain value 0 instead of being passed on; any other colour goes through
// ColorToRGB.
TColor DrawColor(TColor c) { return c == clNone ? TColor(0) : ColorToRGB(c); }

// A function-local static: one options object for the whole process, built on first use and read
// by CanClip, PanelPaint and DrawPanelBevels.
TPloPanelOptions& PloPanelOptions() {
  static TPloPanelOptions options;
  return options;
}

// ---- TPaintStages --------------------------------------------------------------------------

std::vector<TPaintStages::TStage>& TPaintStages::Edited() {
  // Outside a paint, edits go straight to FStages; inside one, the first edit copies FStages into
  // FEdited and every later edit of that paint goes to the copy, which Run's guard moves back when
  // the outermost paint ends.
  if (FRunning == 0) return FStages;
  if (!FEdited) FEdited = FStages;
  return *FEdited;
}

// Names compare exactly with QString ==, so the match is case-sensitive; the result is -1 when no
// stage has the name.
int TPaintStages::IndexOf(const QString& name) const {
  const std::vector<TStage>& stages = Current();
  const auto it = std::find_if(stages.begin(), stages.end(), [&](const TStage& s) { return s.Name == name; });
  return it == stages.end() ? -1 : int(it - stages.begin());
}

int TPaintStages::IndexOfExisting(const QString& name) const {
  const int i = IndexOf(name);
  PloAssert(i >= 0, Format(PloConst::PloMsgUnknownPaintStage, name));
  return i;
}

void TPaintStages::CheckNew(const QString& name) const {
  PloAssert(!Contains(name), Format(PloConst::PloMsgDuplicatePaintStage, name));
}

void TPaintStages::Add(const QString& name, TDraw draw) {
  // The duplicate check runs before Edited, so a rejected name never causes the list to be copied
  // during a paint.
  CheckNew(name);
  Edited().push_back({name, std::move(draw)});
}

void TPaintStages::Insert(const QString& before, const QString& name, TDraw draw) {
  CheckNew(name);
  // The new stage goes directly before the named one; for example, inserting "Grid" before
  // "Series" in [Background, Series] gives [Background, Grid, Series].
  const int at = IndexOfExisting(before);
  std::vector<TStage>& stages = Edited();
  stages.insert(stages.begin() + at, {name, std::move(draw)});
}

void TPaintStages::Replace(const QString& name, TDraw draw) {
  const int at = IndexOfExisting(name);
  Edited()[size_t(at)].Draw = std::move(draw);
}

void TPaintStages::SetSkipped(const QString& name, bool skipped) {
  const int at = IndexOfExisting(name);
  Edited()[size_t(at)].Skipped = skipped;
}

// Asserts through IndexOfExisting when the stage is unknown, rather than returning false.
bool TPaintStages::Skipped(const QString& name) const { return Current()[size_t(IndexOfExisting(name))].Skipped; }

QStringList TPaintStages::Names() const {
  QStringList names;
  for (const TStage& s : Current()) names << s.Name;
  return names;
}

// The stage must already exist. Ids come from a counter that only grows, so an id is not handed
// out twice while the counter grows, and hooks on the same stage and side run in the order they
// were added.
int TPaintStages::AddHook(const QString& stage, bool after, THook hook) {
  PloAssert(Contains(stage), Format(PloConst::PloMsgUnknownPaintStage, stage));
  FHooks.push_back({++FLastHookId, stage, after, std::move(hook)});
  return FLastHookId;
}

void TPaintStages::Unhook(int id) {
  // An unknown or already removed id changes nothing.
  std::erase_if(FHooks, [id](const THookEntry& h) { return h.Id == id; });
}

void TPaintStages::RunHooks(const QString& stage, bool after) {
  // By identity: a hook may unhook itself or others while it runs, and one taken out
  // before its turn is not called.
  std::vector<int> ids;
  // Only the ids are gathered here; each hook is looked up again just before its call.
  for (const THookEntry& h : FHooks)
    if (h.Stage == stage && h.After == after) ids.push_back(h.Id);
  for (int id : ids) {
    const auto it = std::find_if(FHooks.begin(), FHooks.end(), [id](const THookEntry& h) { return h.Id == id; });
    if (it == FHooks.end()) continue;
    const THook hook = it->Hook;  // a copy outlives its own unhooking
    // Hooks run even when the stage itself is skipped or has no Draw.
    hook();
  }
}

void TPaintStages::Run(const TRect& bounds) {
  // The list is walked in place: while a paint runs, changes go to the copy Edited makes,
  // so no stage moves or is destroyed under the walk or while it draws.
  struct TPaint {
    // Counts nesting, so a Run started from inside a stage's drawing does not swap in the edited
    // list while an outer walk still iterates FStages.
    TPaintStages& Stages;
    explicit TPaint(TPaintStages& stages) : Stages(stages) { ++Stages.FRunning; }
    ~TPaint() {
      // Only the outermost paint applies the edits. As a destructor this also runs when a stage
      // throws, so queued edits are still applied.
      if (--Stages.FRunning > 0 || !Stages.FEdited) return;
      Stages.FStages = std::move(*Stages.FEdited);
      Stages.FEdited.reset();
    }
  } paint(*this);
  // For each stage: the hooks marked before, the drawing unless skipped or empty, then the hooks
  // marked after.
  for (const TStage& stage : FStages) {
    RunHooks(stage.Name, false);
    if (!stage.Skipped && stage.Draw) stage.Draw(bounds);
    RunHooks(stage.Name, true);
  }
}

// ---- TBackImage ----------------------------------------------------------------------------

TBackImage::TBackImage(TNotifyEvent onChange) : TPloPicture(std::move(onChange)) {}

// Each setter below reports through Changed, so the onChange handler given at construction runs
// once per real change.
void TBackImage::Notify() { Changed(); }

void TBackImage::SetMode(TPloBackImageMode value) {
  if (FMode == value) return;
  FMode = value;
  Notify();
}
void TBackImage::SetInside(bool value) {
  if (FInside == value) return;
  FInside = value;
  Notify();
}
void TBackImage::SetLeft(int value) {
  // CheckedInteger validates the value under its property name and returns it for the comparison;
  // an equal value triggers no notification.
  if (FLeft == CheckedInteger("Left", value)) return;
  FLeft = value;
  Notify();
}
void TBackImage::SetTop(int value) {
  if (FTop == CheckedInteger("Top", value)) return;
  FTop = value;
  Notify();
}
void TBackImage::SetRight(int value) {
  if (FRight == CheckedInteger("Right", value)) return;
  FRight = value;
  Notify();
}
void TBackImage::SetBottom(int value) {
  if (FBottom == CheckedInteger("Bottom", value)) return;
  FBottom = value;
  Notify();
}
void TBackImage::SetDrawQuality(TCanvasStretchQuality value) {
  if (FDrawQuality == value) return;
  FDrawQuality = value;
  Notify();
}

void TBackImage::Assign(const TPersistent& source) {
  CopyPublishedProperties(source, *this);  // the placement; the picture and filters below
  TPloPicture::Assign(source);
}

// Draws the filtered graphic into rect at depth z. An empty or missing graphic draws nothing, and
// the canvas's stretch quality is restored at the end.
void TBackImage::Draw(TCustomPloPanel& panel, const TRect& rect, int z) {
  const TGraphic* g = Filtered();
  if (!g || g->Empty()) return;
  TCanvas3D& c = *panel.Canvas();
  const TCanvasStretchQuality oldQuality = c.StretchDrawQuality();
  c.SetStretchDrawQuality(FDrawQuality);
  const int gw = g->Width(), gh = g->Height();

  if (FMode == pbmStretch) {
    // In a perspective 3D view with depth, the image is drawn in the plane at z; otherwise the
    // rectangle is projected with CalcRect3D, or in 2D its top edge moves down one pixel.
    if (z > 0 && c.Is3D() && !c.IsOrthogonal()) {
      c.StretchDraw(rect, *g, z, cpZ);
    } else {
      TRect r = rect;
      if (z > 0) {
        if (c.Is3D())
          r = c.CalcRect3D(rect, z);
        else
          ++r.Top;
      }
      c.StretchDraw(r, *g);
    }
  } else {
    // The non-stretched modes leave part of the rectangle uncovered: the panel's fill
    // goes under them.
    if (auto* ext = dynamic_cast<TCustomPloPanelExtended*>(&panel)) ext->DrawPanelBorder(rect);
    // Clipping follows CanClip, so images that overhang the rectangle can still spill out while
    // printing or metafiling when the global options turn clipping off.
    const bool clip = panel.CanClip();
    if (clip) c.ClipRectangle(rect);
    if (FMode == pbmTile) {
      // The size test keeps a zero-sized graphic from looping forever. Tiles start at the top-left
      // corner and the last row and column may pass the edge: a 100-wide rect with 30-wide tiles
      // draws at x = 0, 30, 60, 90.
      if (gw > 0 && gh > 0)
        for (int y = rect.Top; y < rect.Bottom; y += gh)
          for (int x = rect.Left; x < rect.Right; x += gw) c.Draw(x, y, *g);
    } else if (FMode == pbmCenter) {
      // Centred at natural size: a 200-wide rect with a 50-wide image gives left = 75; an image
      // wider than the rect gets a negative offset and overhangs both sides.
      const int left = rect.Left + (rect.Width() - gw) / 2, top = rect.Top + (rect.Height() - gh) / 2;
      c.StretchDraw(TRect(left, top, left + gw, top + gh), *g);
    } else {
      // In this mode Right and Bottom act as width and height, with 0 meaning the graphic's own
      // size, and Left and Top are offsets from rect: Left 10 with a 64-wide image spans
      // rect.Left+10 to rect.Left+74.
      const int w = FRight != 0 ? FRight : gw, h = FBottom != 0 ? FBottom : gh;
      const int left = rect.Left + FLeft, top = rect.Top + FTop;
      c.StretchDraw(TRect(left, top, left + w, top + h), *g);
    }
    if (clip) c.UnClipRectangle();
  }
  c.SetStretchDrawQuality(oldQuality);
}

// The last argument of each entry is the property's default value.
PLO_PUBLISH(TBackImage, TPloPicture, table) {
  table.Enum("Mode", &TBackImage::Mode, &TBackImage::SetMode, pbmStretch);
  table.Bool("Inside", &TBackImage::Inside, &TBackImage::SetInside, false);
  table.Integer("Left", &TBackImage::Left, &TBackImage::SetLeft, 0);
  table.Integer("Top", &TBackImage::Top, &TBackImage::SetTop, 0);
  table.Integer("Right", &TBackImage::Right, &TBackImage::SetRight, 0);
  table.Integer("Bottom", &TBackImage::Bottom, &TBackImage::SetBottom, 0);
  table.Enum("DrawQuality", &TBackImage::DrawQuality, &TBackImage::SetDrawQuality, sqHigh);
}

// ---- TCustomPanelNoCaption -----------------------------------------------------------------

TCustomPanelNoCaption::TCustomPanelNoCaption(TComponent* owner) : TCustomPanel(owner) {
  // The panel neither sets a caption nor takes its parent's background.
  SetControlStyle(ControlStyle() - TControlStyle{csSetCaption, csParentBackground});
}

PLO_PUBLISH(TCustomPanelNoCaption, TCustomPanel, table) { (void)table; }

// ---- TCustomPloPanel -----------------------------------------------------------------------

TCustomPloPanel::TCustomPloPanel(TComponent* owner) : TCustomPanelNoCaption(owner) {
  // One shared handler: any change in border, shadow, emboss or panning leads to CanvasChanged and
  // so to a repaint.
  const TNotifyEvent changed = [this](TPersistent* sender) { CanvasChanged(sender); };
  // The 3D view options repaint directly through Invalidate rather than through CanvasChanged.
  FView3DOptions = std::make_unique<TView3DOptions>(this, [this] { Invalidate(); });
  FBorder = std::make_unique<TPloHiddenPen>(changed);
  FShadow = std::make_unique<TPloShadow>(changed);
  FEmboss = std::make_unique<TPloEmboss>(changed);
  FPanning = std::make_unique<TPloPanning>(changed);

  // The canvas: the user's choice in the editor settings, else the process-wide default.
  if (!DefaultCanvasName().isEmpty() && !ComponentState().Contains(csLoading))
    FCanvasName = PloReadRegistry(QStringLiteral("DefaultCanvas"), DefaultCanvasName());
  // Runs in every construction, so a canvas exists before anything touches FCanvas3D; while
  // loading, the stored name is re-applied later in Loaded.
  SelectCanvas();

  // Keeps the position and applies the preferred default size.
  SetBounds(Left(), Top(), PreferredWindowSize.cx, PreferredWindowSize.cy);
  SetTabStop(true);
  SetColor(clBtnFace);
  // Remembered so MouseLeave can put back the cursor that tools may have changed.
  FOriginalCursor = Cursor();
}

TCustomPloPanel::~TCustomPloPanel() {
  // Cleared first so no listener is called while the rest of the panel is torn down;
  // BroadcastPloEvent also returns early while destroying.
  FListeners.clear();
  // The window may still ask for a paint while the members go.
  DestroyHandle();
}

void TCustomPloPanel::SelectCanvas() {
  // An empty or unregistered name, or a class whose IsAvailable reports false, falls back to the
  // plain canvas.
  const TCanvasClass* cls = FCanvasName.isEmpty() ? nullptr : FindCanvasClass(FCanvasName);
  if (cls && cls->IsAvailable && !cls->IsAvailable()) cls = nullptr;
  const QString name = cls ? cls->Name : PlainCanvasName;
  // Case-insensitive: asking for the class already in use keeps the current canvas and its state
  // instead of building a new one.
  if (FCanvas3D && CanvasClassName(*FCanvas3D).compare(name, Qt::CaseInsensitive) == 0) return;
  std::unique_ptr<TCanvas3D> canvas = CreateCanvasByName(name);
  // SetInternalCanvas overwrites FCanvasName with the new instance's registered name; the saved
  // copy restores the requested name when it was unknown or unavailable.
  const QString keepName = FCanvasName;
  SetInternalCanvas(std::move(canvas));
  // An unknown name is kept as read (it is what a stream will write back).
  if (!cls) FCanvasName = keepName;
}

void TCustomPloPanel::SetCanvasName(const QString& name) {
  FCanvasName = name;
  SelectCanvas();
}

void TCustomPloPanel::SetInternalCanvas(std::unique_ptr<TCanvas3D> newCanvas) {
  // A null canvas is ignored and the current one stays in place.
  if (!newCanvas) return;
  newCanvas->SetReferenceCanvas(WindowCanvas());
  if (FCanvas3D) {
    // Invalidate returns early while FAutoRepaint is false, so repaints requested while the old
    // settings are copied are dropped; one repaint follows at the end if auto-repaint was on.
    const bool oldAuto = FAutoRepaint;
    FAutoRepaint = false;
    newCanvas->Assign(*FCanvas3D);
    FAutoRepaint = oldAuto;
  }
  // Only the plain canvas receives this callback, so its own invalidations repaint the panel.
  if (auto* plain = dynamic_cast<TPloCanvas3D*>(newCanvas.get())) plain->OnInvalidate = [this] { Invalidate(); };
  FCanvas3D = std::move(newCanvas);
  const QString name = CanvasClassName(*FCanvas3D);
  if (!name.isEmpty()) FCanvasName = name;
  if (FAutoRepaint) Invalidate();
}

void TCustomPloPanel::Loaded() {
  TCustomPanelNoCaption::Loaded();
  // The name read from the stream is applied only now that loading is finished.
  if (!FCanvasName.isEmpty()) SelectCanvas();
  // Guarantees a usable canvas after loading even when the selected class reports itself
  // unavailable.
  if (!FCanvas3D || !FCanvas3D->IsAvailable()) SetInternalCanvas(CreateCanvasByName(PlainCanvasName));
  // Sets the baseline size that DoAutoFontZoom measures against.
  if (Width() > 0 && Height() > 0) FInitialSize = TSize(Width(), Height());
  FOriginalCursor = Cursor();
  Invalidate();
}

void TCustomPloPanel::DefineProperties(TFiler& filer) {
  TCustomPanelNoCaption::DefineProperties(filer);
  // Streams the canvas name as DefaultCanvas, and writes it only when a name is set.
  filer.DefineProperty(
      QStringLiteral("DefaultCanvas"), [this](TReader& r) { FCanvasName = r.ReadString(); },
      [this](TWriter& w) { w.WriteString(FCanvasName); }, !FCanvasName.isEmpty());
}

void TCustomPloPanel::Assign(const TPersistent& source) {
  // A source that is not a panel goes to the base class's Assign.
  auto* s = dynamic_cast<const TCustomPloPanel*>(&source);
  if (!s) {
    TCustomPanelNoCaption::Assign(source);
    return;
  }
  // Settings kept on the canvas, such as buffering and monochrome, go through their setters so the
  // current canvas is updated.
  CopyPublishedProperties(source, *this);  // bevels, border width and colour
  FBorder->Assign(*s->FBorder);
  SetBorderRound(s->FBorderRound);
  SetBufferedDisplay(s->BufferedDisplay());
  FEmboss->Assign(*s->FEmboss);
  for (int i = 0; i < 4; ++i) FMargins[i] = s->FMargins[i];
  FMarginUnits = s->FMarginUnits;
  SetMonochrome(s->Monochrome());
  FPanning->Assign(*s->FPanning);
  FPrintMargins = s->FPrintMargins;
  FPrintProportional = s->FPrintProportional;
  FPrintResolution = s->FPrintResolution;
  FShadow->Assign(*s->FShadow);
  FView3D = s->FView3D;
  FView3DOptions->Assign(*s->FView3DOptions);
  Invalidate();
}

// Listeners learn of the switch through a TPloView3DEvent after the repaint has been requested.
void TCustomPloPanel::SetView3D(bool value) {
  if (FView3D == value) return;
  FView3D = value;
  Invalidate();
  TPloView3DEvent event;
  BroadcastPloEvent(event);
}

void TCustomPloPanel::SetMargin(int index, int value) {
  static const char* const names[] = {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"};
  // The index is masked into 0..3 for both the name and the slot, so index 5 acts as 1
  // (MarginTop); validation happens before the equality check.
  CheckedInteger(names[index & 3], value);
  int& m = FMargins[index & 3];
  if (m == value) return;
  m = value;
  Invalidate();
}

void TCustomPloPanel::SetMarginUnits(TPloUnits value) {
  if (FMarginUnits == value) return;
  FMarginUnits = value;
  Invalidate();
}

void TCustomPloPanel::SetBorderRound(int value) {
  if (FBorderRound == CheckedInteger("BorderRound", value)) return;
  FBorderRound = value;
  ApplyBorderRound();
  Invalidate();
}

void TCustomPloPanel::ApplyBorderRound() {
  // Guards against re-entry while the window region is being set.
  if (FRoundingWindow) return;
  FRoundingWindow = true;
  // The region is one pixel larger than the control on each axis; with no rounding, a region is
  // removed only when one exists.
  if (FBorderRound > 0)
    SetWindowRegion(TRegion::RoundRect(TRect(0, 0, Width() + 1, Height() + 1), FBorderRound, FBorderRound));
  else if (WindowRegion())
    SetWindowRegion(std::nullopt);
  FRoundingWindow = false;
}

void TCustomPloPanel::SetBufferedDisplay(bool value) {
  // Buffering and monochrome live on the canvas rather than on the panel, so a canvas swap carries
  // them over through Assign.
  if (FCanvas3D->UseBuffer() == value) return;
  FCanvas3D->SetUseBuffer(value);
  Invalidate();
}

void TCustomPloPanel::SetMonochrome(bool value) {
  if (FCanvas3D->Monochrome() == value) return;
  FCanvas3D->SetMonochrome(value);
  Invalidate();
}

void TCustomPloPanel::SetCustomChartRect(bool value) {
  if (FCustomChartRect == value) return;
  FCustomChartRect = value;
  // Switching off forgets the stored rectangle, so switching on again makes the next Draw capture
  // the chart rectangle afresh.
  if (!value) FHasCustomRect = false;
  Invalidate();
}

void TCustomPloPanel::SetChartRect(const TRect& r) {
  // Turns on custom placement and applies the rectangle at once, clamped by ReCalcWidthHeight.
  FCustomChartRect = true;
  FCustomRect = r;
  FHasCustomRect = true;
  PlaceChartRect(r);
  Invalidate();
}

// The inset applied to every side: BorderWidth 2, both bevels on with BevelWidth 1, and a visible
// border pen of width 1 give 2 + 1 + 1 + 1 = 5.
int TCustomPloPanel::FrameWidth() const {
  int frame = BorderWidth();
  if (BevelInner() != bvNone) frame += BevelWidth();
  if (BevelOuter() != bvNone) frame += BevelWidth();
  if (FBorder->Visible()) frame += FBorder->Width();
  return frame;
}

void TCustomPloPanel::PlaceChartRect(const TRect& r) {
  FChartRect = r;
  ReCalcWidthHeight();
}

TRect TCustomPloPanel::GetRectangle() const { return TRect(0, 0, Width(), Height()); }

TColor TCustomPloPanel::GetBackColor() const { return DrawColor(Color()); }

void TCustomPloPanel::CanvasChanged(TPersistent* sender) {
  (void)sender;
  Invalidate();
}

// Marks the canvas's picture as out of date first, then asks the widget for a paint.
void TCustomPloPanel::Invalidate() {
  if (!FAutoRepaint || !FCanvas3D) return;
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  FCanvas3D->Invalidate();
  TCustomPanelNoCaption::Invalidate();
}

// Lets a caller draw straight into the kept picture and repaint only area. It returns false,
// drawing nothing, unless the canvas is plain, buffered and clean with a bitmap, in which case the
// caller must fall back to a full repaint.
bool TCustomPloPanel::DrawIntoBackBuffer(const std::function<void(TCanvas3D&)>& draw, const TRect& area) {
  auto* plain = dynamic_cast<TPloCanvas3D*>(FCanvas3D.get());
  if (!plain || !plain->UseBuffer() || plain->Dirty() || !plain->Bitmap()) return false;
  TCanvas* previous = plain->ReferenceCanvas();
  plain->SetReferenceCanvas(&plain->Bitmap()->Canvas());
  try {
    draw(*plain);
  } catch (...) {
    // The reference canvas is restored before the exception passes on, so later paints do not keep
    // drawing into the bitmap.
    plain->SetReferenceCanvas(previous);
    throw;
  }
  plain->SetReferenceCanvas(previous);
  InvalidateRect(area);
  return true;
}

// ---- the drawing cycle -------------------------------------------------------------------

void TCustomPloPanel::ReCalcWidthHeight() {
  // Clamps the chart rectangle to the bounds' top-left and fixes degenerate extents. Right below
  // Left gives width 1, and Right equal to Left gives the panel's full width: Left 10, Right 10,
  // Width 300 sets Right to 310.
  TRect& r = FChartRect;
  if (r.Left < FChartBounds.Left) r.Left = FChartBounds.Left;
  if (r.Top < FChartBounds.Top) r.Top = FChartBounds.Top;
  if (r.Right < r.Left)
    r.Right = r.Left + 1;
  else if (r.Right == r.Left)
    r.Right = r.Left + Width();
  if (r.Bottom < r.Top)
    r.Bottom = r.Top + 1;
  else if (r.Bottom == r.Top)
    r.Bottom = r.Top + Height();
  FChartWidth = r.Right - r.Left;
  FChartHeight = r.Bottom - r.Top;
  // The centres use integer division: Left 10 and Right 311 give 160.
  FChartXCenter = (r.Left + r.Right) / 2;
  FChartYCenter = (r.Top + r.Bottom) / 2;
}

void TCustomPloPanel::Draw() {
  // A panel without a parent draws over its own size from the origin.
  const TRect r = Parent() ? ClientRect() : TRect(0, 0, Width(), Height());
  Draw(WindowCanvas(), r);
}

void TCustomPloPanel::Draw(TCanvas* userCanvas, const TRect& userRect) {
  // In custom mode with no rectangle stored yet, the chart rectangle from the last draw becomes
  // the custom one.
  if (FCustomChartRect && !FHasCustomRect) {
    FCustomRect = FChartRect;
    FHasCustomRect = true;
  }
  // The first draw at a real size records the baseline for automatic font zoom when Loaded did
  // not.
  if ((FInitialSize.cx <= 0 || FInitialSize.cy <= 0) && Width() > 0 && Height() > 0)
    FInitialSize = TSize(Width(), Height());

  // The window's picture is kept at the window's pixel ratio; any other keeps its size.
  if (auto* plain = dynamic_cast<TPloCanvas3D*>(FCanvas3D.get()))
    plain->SetPixelRatio(userCanvas == WindowCanvas() ? WindowPixelRatio() : 1);
  // The canvas prepares the frame for this target and returns the area available to the drawing.
  FChartBounds = FCanvas3D->InitWindow(userCanvas, FView3DOptions.get(), GetBackColor(), FView3D, userRect);

  const int frame = FrameWidth();
  // Any unit other than muPixels is read as a percentage of the bounds' extent, truncated: margin
  // 5 on a 400-wide bounds gives 20 pixels.
  auto pixels = [this](int index, int extent) {
    return FMarginUnits == muPixels ? FMargins[index] : FMargins[index] * extent / 100;
  };
  const int w = FChartBounds.Width(), h = FChartBounds.Height();
  // The chart rectangle is the bounds inset on each side by the frame width plus that side's
  // margin.
  FChartRect = TRect(FChartBounds.Left + frame + pixels(0, w), FChartBounds.Top + frame + pixels(1, h),
                     FChartBounds.Right - frame - pixels(2, w), FChartBounds.Bottom - frame - pixels(3, h));
  // A shadow takes room on the side it falls on, an emboss on the opposite one.
  if (FShadow->Visible()) {
    // A negative size falls to the left or top and takes room there: HorizSize -4 moves Left in by
    // 4, while +4 moves Right in by 4.
    if (FShadow->HorizSize() <= 0) FChartRect.Left -= FShadow->HorizSize();
    else FChartRect.Right -= FShadow->HorizSize();
    if (FShadow->VertSize() <= 0) FChartRect.Top -= FShadow->VertSize();
    else FChartRect.Bottom -= FShadow->VertSize();
  }
  if (FEmboss->Visible()) {
    // The emboss takes room on the opposite side: HorizSize 3 moves Left in by 3, while -3 moves
    // Right in by 3.
    if (FEmboss->HorizSize() <= 0) FChartRect.Right += FEmboss->HorizSize();
    else FChartRect.Left += FEmboss->HorizSize();
    if (FEmboss->VertSize() <= 0) FChartRect.Bottom += FEmboss->VertSize();
    else FChartRect.Top += FEmboss->VertSize();
  }
  // A custom rectangle replaces everything computed above; when printing, it is shifted by the
  // bounds' origin.
  if (FCustomChartRect && FHasCustomRect) {
    FChartRect = FCustomRect;
    if (FPrinting) {
      FChartRect.Left += FChartBounds.Left;
      FChartRect.Right += FChartBounds.Left;
      FChartRect.Top += FChartBounds.Top;
      FChartRect.Bottom += FChartBounds.Top;
    }
  }
  ReCalcWidthHeight();

  // Stages receive the whole bounds, not the chart rectangle; they read the chart fields set
  // above.
  FPaintStages.Run(FChartBounds);
  FinishDraw();

  // Global filters change the finished buffered picture before it is shown, and apply only to the
  // plain canvas with a buffer.
  if (FGlobalPicture && FGlobalPicture->HasFilters())
    if (auto* plain = dynamic_cast<TPloCanvas3D*>(FCanvas3D.get()); plain && plain->UseBuffer() && plain->Bitmap())
      FGlobalPicture->Filters()->ApplyTo(*plain->Bitmap());

  // Copies or emits the finished picture onto the target canvas.
  FCanvas3D->ShowImage(userCanvas, WindowCanvas(), userRect);
  // A picture for the window gets its overlays in Paint, over the kept picture.
  if (userCanvas && userCanvas != WindowCanvas()) DrawOverlays(*userCanvas, false);
}

// ---- overlays ------------------------------------------------------------------------------

void TCustomPloPanel::AddOverlay(IPanelOverlay* overlay) {
  // Adding an overlay twice does nothing; its Shown list stays empty until the first window paint
  // records it.
  const auto same = [overlay](const TOverlay& o) { return o.Overlay == overlay; };
  if (std::any_of(FOverlays.begin(), FOverlays.end(), same)) return;
  FOverlays.push_back({overlay, {}});
  OverlayChanged(*overlay);
}

void TCustomPloPanel::RemoveOverlay(IPanelOverlay* overlay) {
  const auto it = std::find_if(FOverlays.begin(), FOverlays.end(),
                               [overlay](const TOverlay& o) { return o.Overlay == overlay; });
  if (it == FOverlays.end()) return;
  // The rectangles are moved out before the erase so they can still be repainted afterwards,
  // except during destruction.
  const std::vector<TRect> shown = std::move(it->Shown);
  FOverlays.erase(it);
  if (ComponentState().Contains(csDestroying)) return;
  for (const TRect& r : shown) InvalidateRect(r);
}

double TCustomPloPanel::WindowPixelRatio() {
  QWidget* window = HandleAllocated() ? Handle() : nullptr;
  // Without a native window the ratio is taken as 1.
  return window ? window->devicePixelRatioF() : 1;
}

bool TCustomPloPanel::KeepsPicture() const {
  const auto* plain = dynamic_cast<const TPloCanvas3D*>(FCanvas3D.get());
  // True when the plain canvas holds a clean buffered bitmap that a paint can copy instead of
  // redrawing.
  return plain && plain->UseBuffer() && !plain->Dirty() && plain->Bitmap();
}

void TCustomPloPanel::OverlayChanged(const IPanelOverlay& overlay) {
  // Without a kept picture, the overlay can only be refreshed by a full redraw.
  if (!KeepsPicture()) {
    Invalidate();
    return;
  }
  const auto it = std::find_if(FOverlays.begin(), FOverlays.end(),
                               [&overlay](const TOverlay& o) { return o.Overlay == &overlay; });
  if (it == FOverlays.end()) return;
  // Qt joins the rectangles into the region of the next paint event.
  for (const TRect& r : it->Shown) InvalidateRect(r);
  for (const TRect& r : overlay.OverlayRects()) InvalidateRect(r);
}

void TCustomPloPanel::DrawOverlays(TCanvas& canvas, bool window) {
  // By index, looked up again after each drawing: an overlay's drawing runs tool code.
  for (size_t i = 0; i < FOverlays.size(); ++i) {
    IPanelOverlay* overlay = FOverlays[i].Overlay;
    // Shown rectangles are recorded only for window paints, since only those are on screen for
    // OverlayChanged and RemoveOverlay to repaint.
    if (window) FOverlays[i].Shown = overlay->OverlayRects();
    overlay->DrawOverlay(canvas);
  }
}

void TCustomPloPanel::Paint() {
  // While printing, the window does not paint.
  if (FPrinting) return;
  TCanvas* window = WindowCanvas();
  TCanvas* previous = FCanvas3D->ReferenceCanvas();
  // The window canvas is adopted as reference only for this paint; the old reference is put back
  // at the end.
  const bool adopt = previous != window;
  try {
    if (adopt) FCanvas3D->SetReferenceCanvas(window);
    // A picture kept at another ratio (the window moved to another screen) is drawn again.
    if (auto* plain = dynamic_cast<TPloCanvas3D*>(FCanvas3D.get()); plain && plain->PixelRatio() != WindowPixelRatio())
      plain->Invalidate();
    // A clean buffer is only copied; a dirty one (or no buffer) is drawn again.
    if (!FCanvas3D->UseBuffer() || !FCanvas3D->ReDrawBitmap()) Draw();
    // Over the picture just shown; Qt limits both to the region being painted.
    DrawOverlays(*window, true);
    // A successful paint re-arms error reporting, so a later, different failure is reported again.
    FDrawErrorReported = false;
  } catch (...) {
    // The frame is unusable: drawn again at the next paint. A lasting fault is reported
    // once, not at every paint.
    FCanvas3D->Invalidate();  // InitWindow resets the canvas's stacks for that paint
    // The window is kept as reference after a failure, so the restore below also runs.
    FCanvas3D->SetReferenceCanvas(window);
    if (!FDrawErrorReported) {
      FDrawErrorReported = true;
      GetApplication().HandleException(this, std::current_exception());
    }
  }
  // Restores the earlier reference only if drawing left the window in place and there was one
  // before.
  if (adopt && FCanvas3D->ReferenceCanvas() == window && previous) FCanvas3D->SetReferenceCanvas(previous);
}

void TCustomPloPanel::Resize() {
  TCustomPanelNoCaption::Resize();
  // Resizing reshapes the rounded region and, with automatic text zoom, rescales the fonts before
  // repainting.
  ApplyBorderRound();
  DoAutoFontZoom();
  Invalidate();
}

void TCustomPloPanel::DoAutoFontZoom() {
  if (!FView3DOptions || FView3DOptions->ZoomText() != ztAuto) return;
  // Known only after a first draw or load at a real size: never divide by zero.
  const int w0 = FInitialSize.cx, h0 = FInitialSize.cy;
  if (w0 <= 0 || h0 <= 0) return;
  // The larger relative change wins: a baseline of 400x300 resized to 600x300 gives zw 50 and zh
  // 0, so the zoom is 150; at 200x300 it gives max(-50, 0), so the zoom is 100.
  const int zw = int(Round((Width() - w0) * 100.0 / w0));
  const int zh = int(Round((Height() - h0) * 100.0 / h0));
  FView3DOptions->SetFontZoom(100 + std::max(zw, zh));
}

void TCustomPloPanel::SetBrushCanvas(TColor color, TPloBrush& brush, TColor backColor) {
  // A patterned brush in the background colour would vanish, so it becomes white on black and
  // black on anything else.
  if (brush.Style() != bsSolid && color == backColor) color = backColor == clBlack ? clWhite : clBlack;
  FCanvas3D->AssignBrush(brush, color, backColor);
}

void TCustomPloPanel::PrepareFont3D(TPloFont& font) { FCanvas3D->AssignFont(font); }

// Splits at each CR, skipping one LF right after it; a lone LF does not split. Width is the widest
// line and height is lines times the height of "W", with HTML lines measured by HtmlTextSize.
TSize TCustomPloPanel::MultiLineTextSize(const QString& s, TPloTextFormat textFormat, int& numLines) {
  numLines = 0;
  TSize result(0, 0);
  if (s.isEmpty()) return result;
  const int lineHeight = FCanvas3D->TextHeight(QStringLiteral("W"));
  int start = 0;
  // The <= lets the text after the final CR be examined: "ab\r\ncd\r" counts 2 lines because the
  // empty tail is not counted, while "a\r\rb" counts 3 since an empty middle line is.
  while (start <= s.size()) {
    int end = int(s.indexOf(QChar(u'\r'), start));
    const bool last = end < 0;
    if (last) end = int(s.size());
    const QString line = s.mid(start, end - start);
    if (!last || !line.isEmpty()) {
      const int lw = textFormat == ttfHtml ? FCanvas3D->HtmlTextSize(line).cx : FCanvas3D->TextWidth(line);
      result.cx = std::max(result.cx, lw);
      result.cy += lineHeight;
      ++numLines;
    }
    if (last) break;
    start = end + 1;
    if (start < s.size() && s[start] == QChar(u'\n')) ++start;
  }
  return result;
}

// Same measurement with a different parameter order, returning only the width.
int TCustomPloPanel::MultiLineTextWidth(const QString& s, int& numLines, TPloTextFormat textFormat) {
  return MultiLineTextSize(s, textFormat, numLines).cx;
}

bool TCustomPloPanel::CanClip() const {
  // No clipping with full rotation in a 3D view; when printing or metafiling, the global options
  // decide.
  if (FCanvas3D->SupportsFullRotation() && FView3D) return false;
  if (FPrinting) return PloPanelOptions().ClipWhenPrinting;
  if (FCanvas3D->Metafiling()) return PloPanelOptions().ClipWhenMetafiling;
  return true;
}

TPoint TCustomPloPanel::GetCursorPos() const {
  // The cursor's screen position, converted into client coordinates.
  const QPoint p = QCursor::pos();
  return ScreenToClient(TPoint(p.x(), p.y()));
}

TPloPicture* TCustomPloPanel::GlobalPicture() {
  // Created on first request; its changes repaint the panel.
  if (!FGlobalPicture) FGlobalPicture = std::make_unique<TPloPicture>([this](TPersistent* s) { CanvasChanged(s); });
  return FGlobalPicture.get();
}

// ---- listeners and the mouse -------------------------------------------------------------

void TCustomPloPanel::AddListener(IPloEventListener* listener) {
  // Null and already registered listeners are ignored.
  if (!listener || std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end()) return;
  FListeners.push_back(listener);
}

void TCustomPloPanel::RemoveListener(IPloEventListener* listener) {
  const auto it = std::find(FListeners.begin(), FListeners.end(), listener);
  if (it != FListeners.end()) FListeners.erase(it);
}

void TCustomPloPanel::BroadcastPloEvent(TPloEvent& event) {
  if (ComponentState().Contains(csDestroying) || FListeners.empty()) return;
  event.Sender = this;
  // For mouse events, a listener that sets FCancelMouse stops the remaining listeners from being
  // called.
  const bool mouse = dynamic_cast<TPloMouseEvent*>(&event) != nullptr;
  // Over a copy: a listener may remove itself or others while it is called. One taken
  // out before its turn is skipped (it may be gone); one added now waits for the next event.
  const std::vector<IPloEventListener*> listeners = FListeners;
  for (IPloEventListener* listener : listeners) {
    // Skips a listener removed during this broadcast.
    if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end()) continue;
    listener->PloEvent(event);
    if (mouse && FCancelMouse) break;
  }
}

namespace {

TPloMouseEvent MouseEvent(TPloMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y) {
  TPloMouseEvent e;
  e.Event = kind;
  e.Button = button;
  e.Shift = shift;
  e.X = x;
  e.Y = y;
  return e;
}

}  // namespace

void TCustomPloPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Reset before the base handler, so a cancel requested during this event applies to this event
  // only.
  FCancelMouse = false;
  TCustomPanelNoCaption::MouseDown(button, shift, x, y);
  if (FCancelMouse) return;
  TPloMouseEvent e = MouseEvent(meDown, button, shift, x, y);
  BroadcastPloEvent(e);
  // Focus is taken on click only when the panel can and may hold it and neither it nor its parent
  // already has it.
  if (CanFocus() && TabStop() && !Focused() && !(Parent() && Parent()->Focused())) SetFocus();
}

void TCustomPloPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  FCancelMouse = false;
  TCustomPanelNoCaption::MouseUp(button, shift, x, y);
  // The up event is broadcast even when a cancel was set during the base handler.
  TPloMouseEvent e = MouseEvent(meUp, button, shift, x, y);
  BroadcastPloEvent(e);
}

void TCustomPloPanel::MouseMove(TShiftState shift, int x, int y) {
  FCancelMouse = false;
  TCustomPanelNoCaption::MouseMove(shift, x, y);
  // No move events reach listeners at design time; moves carry mbLeft as their button.
  if (ComponentState().Contains(csDesigning)) return;
  TPloMouseEvent e = MouseEvent(meMove, mbLeft, shift, x, y);
  BroadcastPloEvent(e);
}

void TCustomPloPanel::DblClick() {
  FCancelMouse = false;
  TCustomPanelNoCaption::DblClick();
  // A handler that set CancelMouse ends the double click here, silently.
}

void TCustomPloPanel::MouseLeave() {
  TCustomPanelNoCaption::MouseLeave();
  TMouseLeaveEvent e;
  BroadcastPloEvent(e);
  // Puts back the cursor remembered at construction or load.
  SetCursor(FOriginalCursor);
  // Panning tied to the panel's bounds ends when the mouse leaves.
  if (FPanning->InsideBounds()) FPanning->SetActive(false);
}

// ---- TCustomPloPanelExtended -------------------------------------------------------------

TCustomPloPanelExtended::TCustomPloPanelExtended(TComponent* owner) : TCustomPloPanel(owner) {
  // The zoom settings repaint the panel through CanvasChanged.
  FZoom = std::make_unique<TPloZoom>([this](TPersistent* s) { CanvasChanged(s); });
  // The Background stage is added at construction, so other stages can be inserted before or after
  // it by name.
  PaintStages().Add(PaintStage::Background, [this](const TRect& bounds) {
    PanelPaint(bounds);
    DrawPanelBevels(bounds);
  });
}

TCustomPloPanelExtended::~TCustomPloPanelExtended() = default;

TPloGradient* TCustomPloPanelExtended::Gradient() {
  // Created on first access, so reading Gradient always yields an object.
  if (!FGradient) FGradient = std::make_unique<TPloGradient>([this](TPersistent* s) { CanvasChanged(s); });
  return FGradient.get();
}

TBackImage* TCustomPloPanelExtended::BackImage() {
  if (!FBackImage) FBackImage = std::make_unique<TBackImage>([this](TPersistent* s) { CanvasChanged(s); });
  return FBackImage.get();
}

bool TCustomPloPanelExtended::BackImageTransp() const {
  // Reads without creating the back image; false when there is no image or graphic.
  return FBackImage && FBackImage->Graphic() && FBackImage->Graphic()->Transparent();
}

void TCustomPloPanelExtended::SetBackImageTransp(bool v) {
  // Creates the back image if needed but changes nothing unless it holds a graphic.
  if (TGraphic* g = BackImage()->Graphic()) {
    g->SetTransparent(v);
    Invalidate();
  }
}

void TCustomPloPanelExtended::Assign(const TPersistent& source) {
  // A source with no back image or gradient removes ours; the base Assign then copies the rest and
  // repaints.
  if (auto* s = dynamic_cast<const TCustomPloPanelExtended*>(&source)) {
    if (s->FBackImage)
      BackImage()->Assign(*s->FBackImage);
    else
      FBackImage.reset();
    if (s->FGradient)
      Gradient()->Assign(*s->FGradient);
    else
      FGradient.reset();
    FAllowPanning = s->FAllowPanning;
    FScrollMouseButton = s->FScrollMouseButton;
    FZoom->Assign(*s->FZoom);
  }
  TCustomPloPanel::Assign(source);
}

void TCustomPloPanelExtended::DefineProperties(TFiler& filer) {
  TCustomPloPanel::DefineProperties(filer);
  // Older stream properties are read into Zoom but never written (no writer, stored false).
  filer.DefineProperty(QStringLiteral("AllowZoom"), [this](TReader& r) { FZoom->SetAllow(r.ReadBoolean()); }, nullptr,
                       false);
  filer.DefineProperty(QStringLiteral("AnimatedZoom"), [this](TReader& r) { FZoom->SetAnimated(r.ReadBoolean()); },
                       nullptr, false);
  filer.DefineProperty(QStringLiteral("AnimatedZoomSteps"),
                       [this](TReader& r) { FZoom->SetAnimatedSteps(r.ReadInteger()); }, nullptr, false);
  // PrintMargins is written only when it differs from 15 on every side.
  const bool custom = PrintMargins() != TRect(15, 15, 15, 15);
  filer.DefineProperty(
      QStringLiteral("PrintMargins"),
      [this](TReader& r) {
        int v[4] = {15, 15, 15, 15};
        r.ReadListBegin();
        // Missing values keep 15 and extra ones are read and dropped: a stored list (10, 20) gives
        // (10, 20, 15, 15).
        for (int i = 0; !r.EndOfList(); ++i) {
          const int value = r.ReadInteger();
          if (i < 4) v[i] = value;
        }
        r.ReadListEnd();
        SetPrintMargins(TRect(v[0], v[1], v[2], v[3]));
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        const TRect margins = PrintMargins();
        w.WriteInteger(margins.Left);
        w.WriteInteger(margins.Top);
        w.WriteInteger(margins.Right);
        w.WriteInteger(margins.Bottom);
        w.WriteListEnd();
      },
      custom);
}

void TCustomPloPanelExtended::PanelPaint(const TRect& rect) {
  TCanvas3D& c = *Canvas();
  c.FrontPlaneBegin();
  TRect body = rect;
  // No fill when printing with panel backgrounds off, or when the colour is clNone.
  if (!(Printing() && !PloPanelOptions().PrintPanelBackground) && Color() != clNone) {
    // Round corners and shadows show the parent's colour around the panel.
    const TColor parentColor = Parent() ? Parent()->Color() : Color();
    c.Pen()->SetVisible(false);
    c.Brush()->Clear();
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(DrawColor(parentColor));
    // Fills cover Left..Right-1 and Top..Bottom-1: the panel's own pixels and no more
    // (a printed or exported panel has neighbours its picture must not paint over).
    c.EraseBackground(rect);
    // Cuts off the side a shadow falls on: HorizSize 5 trims 5 from Right, while -5 trims 5 from
    // Left.
    auto shrink = [](TRect r, const TPloShadow& s) {
      if (s.HorizSize() > 0) r.Right -= s.HorizSize();
      else r.Left -= s.HorizSize();
      if (s.VertSize() > 0) r.Bottom -= s.VertSize();
      else r.Top -= s.VertSize();
      return r;
    };
    if (Shadow()->Visible() && Shadow()->ShouldDraw()) {
      body = shrink(body, *Shadow());
      Shadow()->Draw(c, body, 0, BorderRound());
    }
    if (Emboss()->Visible() && Emboss()->ShouldDraw()) {
      // The emboss falls on the side opposite its sizes.
      TPloEmboss mirror;
      // A copy with negated sizes, so shrink trims the side the emboss falls on and the copy draws
      // there.
      mirror.Assign(*Emboss());
      mirror.SetHorizSize(-Emboss()->HorizSize());
      mirror.SetVertSize(-Emboss()->VertSize());
      body = shrink(body, mirror);
      mirror.Draw(c, body, 0, BorderRound());
    }
  }
  // Fills and outlines the remaining body, with the gradient when one is visible.
  DrawPanelBorder(body);
  // The back image is drawn here only when it is not marked Inside.
  if (FBackImage && !FBackImage->Inside() && FBackImage->HasGraphic()) {
    FBackImage->Draw(*this, body);
    if (FGradient && FGradient->Visible()) {
      bool seeThrough = false;
      for (int i = 0; FGradient->HasColors() && i < FGradient->Colors()->Count(); ++i)
        if (FGradient->Colors()->Item(i)->Transparency() > 0) seeThrough = true;
      // With a translucent gradient colour, the border and fill are drawn once more over the image
      // so the gradient shows through on top of it.
      if (seeThrough) DrawPanelBorder(body);
    }
  }
  c.FrontPlaneEnd();
}

void TCustomPloPanelExtended::DrawPanelBorder(const TRect& rect) {
  TCanvas3D& c = *Canvas();
  TColor color = ParentColor() && Parent() ? Parent()->Color() : Color();
  // Nothing to draw when neither a border nor a fill colour is present.
  if (!Border()->Visible() && color == clNone) return;
  if (Border()->Visible())
    c.AssignVisiblePen(*Border());
  else
    c.Pen()->SetVisible(false);
  c.Brush()->Clear();
  if (color != clNone) {
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(DrawColor(color));
  }
  const bool gradient = FGradient && FGradient->Visible();
  if (gradient) c.Brush()->SetGradient(FGradient.get());
  TRect r = rect;
  if (Border()->Visible()) {
    const int w = Border()->SmallDots() ? 1 : Border()->Width();
    // Keeps a wide pen inside the rectangle: width 3 insets each side by 1, while width 4 insets
    // Left and Top by 2 and Right and Bottom by 1.
    const int down = (w - 1) / 2, up = w - 1 - down;  // (w - 1) / 2 rounded up and down
    r.Left += up;
    r.Top += up;
    r.Right -= down;
    r.Bottom -= down;
  }
  if (BorderRound() > 0)
    c.RoundRect(r.Left, r.Top, r.Right, r.Bottom, BorderRound(), BorderRound());
  else
    c.Rectangle(r);
  // Detached after this shape so later fills on the canvas do not pick up the gradient.
  if (gradient) c.Brush()->SetGradient(nullptr);
}

void TCustomPloPanelExtended::DrawPanelBevels(TRect rect) {
  if (Printing() && !PloPanelOptions().PrintPanelBackground) return;
  // Nothing to draw without bevels or a border width.
  if (BevelInner() == bvNone && BevelOuter() == bvNone && BorderWidth() == 0) return;
  TCanvas3D& c = *Canvas();
  c.FrontPlaneBegin();
  c.Pen()->SetVisible(true);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(1);
  c.Pen()->SetMode(pmCopy);
  // The bevels sit inside the border pen's width.
  if (Border()->Visible()) {
    const int w = Border()->Width();
    rect = TRect(rect.Left + w, rect.Top + w, rect.Right - w, rect.Bottom - w);
  }
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    // The bevel width is capped at half the smaller side: a 10x6 rect with BevelWidth 5 uses 3.
    const int width = std::min(BevelWidth(), std::min(rect.Width(), rect.Height()) / 2);
    const TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    const TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    if (BorderRound() > 0) {
      c.Brush()->Clear();
      c.Pen()->SetColor(top);
      rect = TRect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
      c.RoundRect(rect.Left, rect.Top, rect.Right, rect.Bottom, BorderRound(), BorderRound());
      rect = TRect(rect.Left + width, rect.Top + width, rect.Right - width, rect.Bottom - width);
    } else {
      c.Frame3D(rect, ColorToRGB(top), ColorToRGB(bottom), width);
    }
  };
  // Drawn from the outside in: the outer bevel, then the border-width frame in the panel's colour,
  // then the inner bevel.
  bevel(BevelOuter());
  if (BorderWidth() > 0) {
    const TColor panel = DrawColor(Color());
    c.Frame3D(rect, panel, panel, BorderWidth());
  }
  bevel(BevelInner());
  c.FrontPlaneEnd();
}

// ---- zoom rectangle ------------------------------------------------------------------------

bool TCustomPloPanelExtended::ZoomDrawsXor() const {
  // A band drawn with not-xor into the kept buffer can be erased by drawing it again; this needs a
  // plain, buffered, XOR-capable canvas with full repaint off.
  return !FZoom->FullRepaint() && Canvas()->SupportsXORMode() && Canvas()->UseBuffer() &&
         dynamic_cast<TPloCanvas3D*>(Canvas()) != nullptr;
}

void TCustomPloPanelExtended::DrawZoomRectangle() { DrawZoomBand(ZoomDrawsXor()); }

void TCustomPloPanelExtended::DrawZoomBand(bool xorMode) {
  TCanvas3D& c = *Canvas();
  const TColor back = GetBackColor();
  if (FZoom->HasBrush()) {
    TPloZoomBrush& b = *FZoom->Brush();
    // On a white background (0xFFFFFF) the factor is 0 and the colour stays as set; on black it is
    // XORed with 0xFFFFFF.
    const TColor backColor = xorMode ? TColor((0xFFFFFF - back) ^ ColorToRGB(b.Color())) : back;
    c.AssignBrush(b, b.Color(), backColor);
  } else {
    c.Brush()->Clear();
  }
  TPloZoomPen& pen = *FZoom->Pen();
  if (xorMode) {
    c.AssignVisiblePenColor(pen, TColor((0xFFFFFF - back) ^ ColorToRGB(pen.Color())));
    c.Pen()->SetMode(pmNotXor);
  } else {
    c.AssignVisiblePen(pen);
    c.Pen()->SetMode(pmCopy);
  }
  c.FrontPlaneBegin();
  c.Rectangle(FZoom->X0, FZoom->Y0, FZoom->X1, FZoom->Y1);
  c.FrontPlaneEnd();
  // Returns the pen to copy mode so later drawing is not XORed.
  if (xorMode) c.Pen()->SetMode(pmCopy);
}

void TCustomPloPanelExtended::FinishDraw() {
  // The band counts as shown only when drawn in XOR, since only then can drawing it again remove
  // it.
  FZoomBandShown = false;
  if (FZoom->Active()) {
    const bool xorMode = ZoomDrawsXor();
    DrawZoomBand(xorMode);
    FZoomBandShown = xorMode;
  }
  FrameComplete();
  // The frame is completed before OnAfterDraw runs.
  OnAfterDraw(this);
}

void TCustomPloPanelExtended::ZoomRectangleChanged(int newX1, int newY1) {
  auto* plain = dynamic_cast<TPloCanvas3D*>(Canvas());
  // Without a kept picture that can be XORed, the corner is stored and the whole panel redrawn.
  if (!ZoomDrawsXor() || !plain || plain->Dirty() || !plain->Bitmap()) {
    FZoom->X1 = newX1;
    FZoom->Y1 = newY1;
    Invalidate();
    return;
  }
  // Into the back buffer: the old band is drawn again (not-xor restores its pixels),
  // then the new one; the window only copies the buffer.
  TCanvas* previous = plain->ReferenceCanvas();
  plain->SetReferenceCanvas(&plain->Bitmap()->Canvas());
  if (FZoomBandShown) DrawZoomBand(true);
  FZoom->X1 = newX1;
  FZoom->Y1 = newY1;
  DrawZoomBand(true);
  FZoomBandShown = true;
  plain->SetReferenceCanvas(previous);
  // The base Invalidate leaves the canvas's buffer clean, so the next paint only copies it.
  TCustomPanelNoCaption::Invalidate();
}

void TCustomPloPanelExtended::EraseZoomRectangle() {
  auto* plain = dynamic_cast<TPloCanvas3D*>(Canvas());
  // Does nothing unless an XOR band is on the buffer.
  if (!FZoomBandShown || !plain || !plain->Bitmap()) return;
  TCanvas* previous = plain->ReferenceCanvas();
  plain->SetReferenceCanvas(&plain->Bitmap()->Canvas());
  DrawZoomBand(true);
  FZoomBandShown = false;
  plain->SetReferenceCanvas(previous);
  TCustomPanelNoCaption::Invalidate();
}

void TCustomPloPanelExtended::UndoZoom() {
  // The handler runs first; the repaint and the cleared flag follow.
  OnUndoZoom(this);
  Invalidate();
  FZoomed = false;
}

// Published properties of the base panel; only the legacy border style is listed here.
PLO_PUBLISH(TCustomPloPanel, TCustomPanelNoCaption, table) {
  // Old streams stored the border as a platform border style: read into Border's
  // visibility, never written (Border is stored itself).
  // A view of Border's visibility, so copied with Border.
  table.Enum("BorderStyle", &TCustomPloPanel::BorderStyle, &TCustomPloPanel::SetBorderStyle, bsNone)
      .Stored([](const TCustomPloPanel&) { return false; })
      .Copied();
}
PLO_PUBLISH(TCustomPloPanelExtended, TCustomPloPanel, table) { (void)table; }

// Registers the back image and both panel classes by name for streaming.
void RegisterPanelClasses() {
  RegisterClasses({&TBackImage::StaticClass(), &TCustomPloPanel::StaticClass(),
                   &TCustomPloPanelExtended::StaticClass()});
}

}  // namespace plo
