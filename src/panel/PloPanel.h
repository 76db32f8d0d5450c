#pragma once
// The chart panel: the window control every chart-like component draws on. It owns the 3D
// canvas (chosen by class name), the view options, margins, border, bevels, shadow and
// emboss; runs the drawing cycle that yields ChartBounds and ChartRect; and broadcasts
// mouse and view events to listeners. Pictures of a panel (bitmaps, metafiles, the
// clipboard) are made in panel/PanelExport.h, printing in panel/PanelPrint.h; the panel's
// picture and print methods call them.
//
// TCustomPloPanelExtended adds the gradient, the back image and the zoom and panning
// settings. What a paint draws is the panel's list of paint stages (TPaintStages):
// descendants add their stages to it instead of overriding one drawing function.
//
// Coordinates are panel client pixels. Margins are percent of ChartBounds (or pixels with
// muPixels); PrintMargins are percent of the page.
#include "canvas/Canvas3D.h"
#include "canvas/View3DOptions.h"
#include "panel/Zoom.h"
#include "platform/Controls.h"
#include "platform/Metafile.h"
#include "platform/Printers.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plo {

class TCustomPloPanel;

PLO_ENUM(TPloUnits, muPercent, muPixels)
PLO_ENUM(TPloBackImageMode, pbmStretch, pbmTile, pbmCenter, pbmCustom)
PLO_ENUM(TPloMouseEventKind, meDown, meUp, meMove)
// Plain text, or text with the HTML tags of canvas/PloHtml.h.
PLO_ENUM(TPloTextFormat, ttfNormal, ttfHtml)

// Process-wide drawing options (the print preview switches the first).
struct TPloPanelOptions {
  bool PrintPanelBackground = true;  // paint the panel's background and bevels on paper
  bool ClipWhenPrinting = true;      // clip to the chart when printing
  bool ClipWhenMetafiling = true;    // clip to the chart when recording a metafile
};
TPloPanelOptions& PloPanelOptions();

// The colour a device draws for `c`: clNone is black (0), system colours their RGB.
TColor DrawColor(TColor c);

// ---- events to listeners -----------------------------------------------------------------

class TPloEvent {
public:
  virtual ~TPloEvent() = default;
  TCustomPloPanel* Sender = nullptr;  // set by the broadcasting panel
};

class TPloMouseEvent : public TPloEvent {
public:
  TPloMouseEventKind Event = meMove;
  TMouseButton Button = mbLeft;
  TShiftState Shift;
  int X = 0, Y = 0;
};

// Sent after View3D changes.
class TPloView3DEvent : public TPloEvent {};

// Sent when the mouse leaves the panel.
class TMouseLeaveEvent : public TPloEvent {};

class IPloEventListener {
public:
  virtual ~IPloEventListener() = default;
  virtual void PloEvent(TPloEvent& event) = 0;
};

// What follows the mouse (a cursor, a marker, a rubber line, a dragged band, a gauge's
// hand): drawn over the panel's kept picture, never into it. See TCustomPloPanel's
// overlays.
class IPanelOverlay {
public:
  virtual ~IPanelOverlay() = default;
  // The client pixels the overlay covers as it is now, as a few tight rectangles (a cross is
  // two thin ones, not its bounding box); none while it shows nothing.
  virtual std::vector<TRect> OverlayRects() const = 0;
  // Draws the overlay on `canvas`, which holds the finished picture under it. Pen modes
  // such as pmNotXor combine with that picture; anti-aliasing is off for them.
  virtual void DrawOverlay(TCanvas& canvas) = 0;
};

// Sender, the canvas printed on, the rectangle the panel is drawn into.
using TPloPrintEvent = TEvent<TPersistent*, TCanvas*, const TRect&>;

// ---- paint stages --------------------------------------------------------------------------

// The stages a chart paints, by name, in their order. The extended panel draws the
// background; an axis panel and a chart add the others. Each name is also the canvas group
// of what the stage draws.
namespace PaintStage {
inline const QString Background = QStringLiteral("Background");
inline const QString Walls = QStringLiteral("Walls");
inline const QString Axes = QStringLiteral("Axes");
inline const QString Series = QStringLiteral("Series");
inline const QString Marks = QStringLiteral("Marks");
inline const QString Legend = QStringLiteral("Legend");
inline const QString Titles = QStringLiteral("Titles");
}  // namespace PaintStage

// One paint of a panel as an explicit, ordered list of named stages. Derived panels add
// their stages (a chart: walls, axes, series by depth, marks, legend, titles) and may
// replace what a stage draws; anyone holding the panel (tools, the print preview, tests)
// can read the order, skip a stage, and hook code before or after a stage.
//
// A skipped stage draws nothing, but its hooks still run in their place: a tool's step
// "before the series" happens whether or not the series are drawn. Hooks of one stage and
// time run in the order they were added; a hook may unhook itself or others while it runs.
// A paint runs the stages as they were when it began: a stage or hook that adds, inserts,
// replaces or skips stages changes the list from the next paint on (what Names, Skipped
// and Contains answer changes at once).
// Naming a stage that is not in the list is a programming error (assertion).
class TPaintStages {
public:
  // Draws a stage; `bounds` is the panel's drawing rectangle of this paint (ChartBounds).
  using TDraw = std::function<void(const TRect& bounds)>;
  using THook = std::function<void()>;

  // Appends a stage; its name must be new.
  void Add(const QString& name, TDraw draw);
  // Inserts a stage just before the stage `before`.
  void Insert(const QString& before, const QString& name, TDraw draw);
  // Replaces what a stage draws; its place, hooks and skipping stay.
  void Replace(const QString& name, TDraw draw);
  void SetSkipped(const QString& name, bool skipped);
  bool Skipped(const QString& name) const;
  bool Contains(const QString& name) const { return IndexOf(name) >= 0; }
  // The stage names in paint order.
  QStringList Names() const;

  // Hooks return an identity for Unhook; unhooking an unknown identity does nothing.
  int HookBefore(const QString& stage, THook hook) { return AddHook(stage, false, std::move(hook)); }
  int HookAfter(const QString& stage, THook hook) { return AddHook(stage, true, std::move(hook)); }
  void Unhook(int id);

  // One paint: each stage in order, between its before and after hooks.
  void Run(const TRect& bounds);

private:
  struct TStage {
    QString Name;
    TDraw Draw;
    bool Skipped = false;
  };
  struct THookEntry {
    int Id;
    QString Stage;
    bool After;
    THook Hook;
  };
  // The list with every change so far, and the list to change: outside a paint the list
  // itself; during one a copy, made at the first change, that replaces the list when the
  // outermost paint ends (the running walk and the stage drawing stay untouched).
  const std::vector<TStage>& Current() const { return FEdited ? *FEdited : FStages; }
  std::vector<TStage>& Edited();
  int IndexOf(const QString& name) const;
  // The stage's index; a programming error when there is none.
  int IndexOfExisting(const QString& name) const;
  void CheckNew(const QString& name) const;
  int AddHook(const QString& stage, bool after, THook hook);
  void RunHooks(const QString& stage, bool after);

  std::vector<TStage> FStages;
  std::optional<std::vector<TStage>> FEdited;
  int FRunning = 0;  // paints under way (a stage may paint the panel again)
  std::vector<THookEntry> FHooks;
  int FLastHookId = 0;
};

// ---- back image ----------------------------------------------------------------------------

// A picture drawn behind the panel (or, Inside, behind the chart's back wall).
class TBackImage : public TPloPicture {
  PLO_CLASS(TBackImage)
public:
  explicit TBackImage(TNotifyEvent onChange = {});

  TPloBackImageMode Mode() const { return FMode; }
  void SetMode(TPloBackImageMode value);
  // False: the whole panel; True: only the chart's back wall.
  bool Inside() const { return FInside; }
  void SetInside(bool value);
  // Position and size for pbmCustom, pixels inside the target rectangle; 0 for Right or
  // Bottom means the picture's own width or height.
  int Left() const { return FLeft; }
  void SetLeft(int value);
  int Top() const { return FTop; }
  void SetTop(int value);
  int Right() const { return FRight; }
  void SetRight(int value);
  int Bottom() const { return FBottom; }
  void SetBottom(int value);
  TCanvasStretchQuality DrawQuality() const { return FDrawQuality; }
  void SetDrawQuality(TCanvasStretchQuality value);

  // Draws the filtered picture onto `rect` at depth `z` (z > 0: a chart wall) by Mode.
  void Draw(TCustomPloPanel& panel, const TRect& rect, int z = 0);

  void Assign(const TPersistent& source) override;

private:
  void Notify();
  TPloBackImageMode FMode = pbmStretch;
  bool FInside = false;
  int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
  TCanvasStretchQuality FDrawQuality = sqHigh;
};

// ---- panels --------------------------------------------------------------------------------

// A panel that neither shows a caption nor paints its parent's background.
class TCustomPanelNoCaption : public TCustomPanel {
  PLO_CLASS(TCustomPanelNoCaption)
public:
  explicit TCustomPanelNoCaption(TComponent* owner);
};

class TCustomPloPanel : public TCustomPanelNoCaption {
  PLO_CLASS(TCustomPloPanel)
public:
  explicit TCustomPloPanel(TComponent* owner);
  ~TCustomPloPanel() override;

  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;
  void Loaded() override;

  // ---- view
  bool View3D() const { return FView3D; }
  // Repaints and broadcasts a TPloView3DEvent.
  void SetView3D(bool value);
  TView3DOptions* View3DOptions() { return FView3DOptions.get(); }
  const TView3DOptions* View3DOptions() const { return FView3DOptions.get(); }
  TView3DOptions* Aspect() { return FView3DOptions.get(); }
  void SetView3DOptions(const TView3DOptions& value) { FView3DOptions->Assign(value); }

  // ---- margins: 0 left, 1 top, 2 right, 3 bottom. One beyond IntegerPropertyLimit either
  // way raises EPropertyError naming it, and the margin is kept.
  int Margin(int index) const { return FMargins[index & 3]; }
  void SetMargin(int index, int value);
  int MarginLeft() const { return FMargins[0]; }
  void SetMarginLeft(int v) { SetMargin(0, v); }
  int MarginTop() const { return FMargins[1]; }
  void SetMarginTop(int v) { SetMargin(1, v); }
  int MarginRight() const { return FMargins[2]; }
  void SetMarginRight(int v) { SetMargin(2, v); }
  int MarginBottom() const { return FMargins[3]; }
  void SetMarginBottom(int v) { SetMargin(3, v); }
  TPloUnits MarginUnits() const { return FMarginUnits; }
  void SetMarginUnits(TPloUnits value);

  // ---- frame
  TPloHiddenPen* Border() { return FBorder.get(); }
  void SetBorder(const TPloHiddenPen& value) { FBorder->Assign(value); }
  int BorderRound() const { return FBorderRound; }
  // Corner radius of the window region (0: square window).
  void SetBorderRound(int value);
  // bsSingle is a visible Border.
  TBorderStyle BorderStyle() const { return FBorder->Visible() ? bsSingle : bsNone; }
  void SetBorderStyle(TBorderStyle value) { FBorder->SetVisible(value == bsSingle); }
  TPloShadow* Shadow() { return FShadow.get(); }
  void SetShadow(const TPloShadow& value) { FShadow->Assign(value); }
  TPloEmboss* Emboss() { return FEmboss.get(); }
  void SetEmboss(const TPloEmboss& value) { FEmboss->Assign(value); }
  TPloPanning* Panning() { return FPanning.get(); }
  void SetPanning(const TPloPanning& value) { FPanning->Assign(value); }

  // ---- canvas
  TCanvas3D* Canvas() const { return FCanvas3D.get(); }
  // Replaces the canvas, keeping the old one's settings (ignores null).
  void SetCanvas(std::unique_ptr<TCanvas3D> canvas) { SetInternalCanvas(std::move(canvas)); }
  void SetInternalCanvas(std::unique_ptr<TCanvas3D> newCanvas);
  // The class name the canvas was chosen by ("TPloCanvas3D", "TGDIPlusCanvas").
  QString CanvasName() const { return FCanvasName; }
  // Chooses the canvas class by name (an unknown or empty name gives TPloCanvas3D).
  void SetCanvasName(const QString& name);
  // The control's own platform canvas.
  TCanvas* WindowCanvas() { return TCustomPanel::Canvas(); }
  bool BufferedDisplay() const { return FCanvas3D->UseBuffer(); }
  void SetBufferedDisplay(bool value);
  bool Monochrome() const { return FCanvas3D->Monochrome(); }
  void SetMonochrome(bool value);

  bool AutoRepaint() const { return FAutoRepaint; }
  void SetAutoRepaint(bool value) { FAutoRepaint = value; }
  bool ApplyZOrder() const { return FApplyZOrder; }
  void SetApplyZOrder(bool value) { FApplyZOrder = value; }
  // Set by a mouse handler or listener to stop the panel's default; cleared before
  // every mouse event.
  bool CancelMouse() const { return FCancelMouse; }
  void SetCancelMouse(bool value) { FCancelMouse = value; }

  // ---- geometry of the last drawing cycle
  bool CustomChartRect() const { return FCustomChartRect; }
  void SetCustomChartRect(bool value);
  TRect ChartBounds() const { return FChartBounds; }
  TRect ChartRect() const { return FChartRect; }
  // Sets CustomChartRect and the rectangle, and repaints.
  void SetChartRect(const TRect& r);
  int ChartWidth() const { return FChartWidth; }
  int ChartHeight() const { return FChartHeight; }
  int ChartXCenter() const { return FChartXCenter; }
  int ChartYCenter() const { return FChartYCenter; }
  int Width3D() const { return FWidth3D; }
  void SetWidth3D(int v) { FWidth3D = v; }
  int Height3D() const { return FHeight3D; }
  void SetHeight3D(int v) { FHeight3D = v; }
  // Raises ChartRect's left and top to ChartBounds', repairs inverted or empty edges and
  // recomputes ChartWidth, ChartHeight and the centres.
  void ReCalcWidthHeight();
  // During a paint: moves ChartRect (an axis, a title or a legend takes room from it) and
  // recomputes its width, height and centres, without asking for another paint.
  void PlaceChartRect(const TRect& r);
  // The pixels the frame takes on each side inside ChartBounds: the border width, the
  // width of each bevel that is not bvNone and the border pen's width when it is visible.
  int FrameWidth() const;
  // The panel's rectangle: (0, 0, Width, Height).
  virtual TRect GetRectangle() const;
  // The panel colour as drawn: clNone is 0, system colours their RGB.
  virtual TColor GetBackColor() const;

  // ---- drawing
  // The stages one drawing cycle runs, between computing ChartRect and the finish.
  TPaintStages& PaintStages() { return FPaintStages; }
  const TPaintStages& PaintStages() const { return FPaintStages; }
  // Draws on the window canvas, into the client rectangle ((0, 0, Width, Height) without
  // a parent).
  void Draw();
  // One drawing cycle into `userCanvas` and `userRect`.
  virtual void Draw(TCanvas* userCanvas, const TRect& userRect);
  // When AutoRepaint: marks the canvas's buffer dirty and asks the window for a paint.
  void Invalidate() override;
  // Draws straight into the back buffer of the last paint, with the canvas as that paint
  // left it, and has the window copy only `area` (client pixels) of the buffer; nothing
  // else of the chart is drawn again. False, drawing nothing, when there is no clean
  // buffer (no buffered plain canvas, not painted yet, or invalidated since): the caller
  // repaints instead.
  bool DrawIntoBackBuffer(const std::function<void(TCanvas3D&)>& draw, const TRect& area);
  // Selects a fill for walls, shapes and series: a hatch whose colour equals the back
  // colour is drawn black (white on black) so that its lines stay visible.
  void SetBrushCanvas(TColor color, TPloBrush& brush, TColor backColor);
  // Selects `font` on the canvas (zoomed by the view's FontZoom).
  void PrepareFont3D(TPloFont& font);
  // Size of text split at line breaks (CR, or CR LF), widest line × summed line heights.
  TSize MultiLineTextSize(const QString& s, TPloTextFormat textFormat, int& numLines);
  TSize MultiLineTextSize(const QString& s, TPloTextFormat textFormat = ttfNormal) {
    int n = 0;
    return MultiLineTextSize(s, textFormat, n);
  }
  int MultiLineTextWidth(const QString& s, int& numLines, TPloTextFormat textFormat = ttfNormal);
  // Whether drawing may clip: not with full rotation in 3D; when printing or recording a
  // metafile only as the process-wide options allow.
  bool CanClip() const;
  static bool IsScreenHighColor() { return true; }
  // The mouse position in client coordinates.
  TPoint GetCursorPos() const;
  bool Printing() const { return FPrinting; }
  void SetPrinting(bool value) { FPrinting = value; }

  // Filters applied to the finished back buffer (created on first read).
  TPloPicture* GlobalPicture();
  bool HasGlobalPicture() const { return FGlobalPicture != nullptr; }

  // ---- images (panel/PanelExport.h)
  std::unique_ptr<TBitmap> PloCreateBitmap();
  // backColor: clDefault is the panel colour; clNone (or 0xFF000000) makes a transparent
  // bitmap. dpi > 0 stores that resolution in the bitmap's header.
  std::unique_ptr<TBitmap> PloCreateBitmap(TColor backColor, const TRect& rect, TPixelFormat pixelFormat = pfDevice,
                                           int dpi = 0);
  std::unique_ptr<TMetafile> PloCreateMetafile(bool enhanced, const TRect& rect);
  // Draws the panel off-screen into `canvas` with Metafiling set.
  void DrawToMetaCanvas(TCanvas* canvas, const TRect& rect);
  void SaveToBitmapFile(const QString& fileName) { SaveToBitmapFile(fileName, GetRectangle()); }
  void SaveToBitmapFile(const QString& fileName, const TRect& r, int dpi = 0);
  void SaveToMetafile(const QString& fileName) { SaveToMetafileRect(false, fileName, GetRectangle()); }
  void SaveToMetafileEnh(const QString& fileName) { SaveToMetafileRect(true, fileName, GetRectangle()); }
  void SaveToMetafileRect(bool enhanced, const QString& fileName, const TRect& rect);
  void CopyToClipboardBitmap() { CopyToClipboardBitmap(GetRectangle()); }
  void CopyToClipboardBitmap(const TRect& r);
  void CopyToClipboardMetafile(bool enhanced) { CopyToClipboardMetafile(enhanced, GetRectangle()); }
  void CopyToClipboardMetafile(bool enhanced, const TRect& r);
  // Assigning the panel to a picture or bitmap assigns PloCreateBitmap.
  void AssignTo(TPersistent& dest) const override;

  // ---- printing (the settings; panel/PanelPrint.h prints)
  bool PrintProportional() const { return FPrintProportional; }
  void SetPrintProportional(bool value) { FPrintProportional = value; }
  // Percent of the panel's size left out of the metafile extent (coarser printing).
  int PrintResolution() const { return FPrintResolution; }
  void SetPrintResolution(int value) { FPrintResolution = value; }
  // Percent of the page: Left, Top, Right, Bottom.
  TRect PrintMargins() const { return FPrintMargins; }
  void SetPrintMargins(const TRect& value) { FPrintMargins = value; }
  TRect ChartPrintRect();
  void CalcProportionalMargins();
  void Print() { PrintRect(ChartPrintRect()); }
  void PrintLandscape() { PrintOrientation(poLandscape); }
  void PrintPortrait() { PrintOrientation(poPortrait); }
  void PrintOrientation(TPrinterOrientation orientation);
  void PrintRect(const TRect& r);
  void PrintPartial(const TRect& printerRect);
  void PrintPartialCanvas(TCanvas* printCanvas, const TRect& printerRect);
  // The metafile extent for drawing into a printer rectangle: View = the printer
  // rectangle's size, Win = the panel's size less PrintResolution percent, `r` scaled by
  // Win / View.
  void CalcMetaBounds(TRect& r, const TRect& chartRect, int& winWidth, int& winHeight, int& viewWidth,
                      int& viewHeight) const;
  TPloPrintEvent OnBeforePrint;

  // ---- listeners
  void AddListener(IPloEventListener* listener);
  void RemoveListener(IPloEventListener* listener);
  int ListenerCount() const { return int(FListeners.size()); }
  // Sets the event's Sender and calls each listener in order; a mouse event stops after
  // the listener that set CancelMouse.
  void BroadcastPloEvent(TPloEvent& event);

  TCursor OriginalCursor() const { return FOriginalCursor; }
  void SetOriginalCursor(TCursor value) { FOriginalCursor = value; }

  // ---- overlays
  // The window paint shows the kept picture (the back buffer of the last full drawing) and
  // then draws every overlay over it, in the order added, remembering the rectangles each
  // covered. A picture drawn elsewhere (a bitmap, a printout) has the overlays drawn over
  // it at its end. An overlay that moved calls OverlayChanged: the window then shows again
  // only the rectangles it covered when last shown and those it covers now, copied from
  // the kept picture, so that the cost of a move depends on the pixels it touches and
  // never on the data drawn.
  void AddOverlay(IPanelOverlay* overlay);
  // Also from the overlay's destructor: the overlay is not asked anything.
  void RemoveOverlay(IPanelOverlay* overlay);
  // Without a clean kept picture (no buffer, or the panel is invalid) the whole panel is
  // painted instead.
  void OverlayChanged(const IPanelOverlay& overlay);
  // Whether the last full drawing is kept clean in the back buffer.
  bool KeepsPicture() const;

  // ---- mouse and window handlers
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;
  void MouseLeave() override;
  void Resize() override;

  // The size at load or first draw that automatic font zoom compares with (0 × 0 until
  // known).
  TSize InitialSize() const { return FInitialSize; }
  // In a Qt layout a chart prefers its default size (400 x 250), gives way down to the
  // room its axes and titles need to stay readable, and takes every pixel left over.
  static constexpr TSize PreferredWindowSize{400, 250};
  static constexpr TSize MinimumWindowSize{160, 100};
  TWindowSizing WindowSizing() const override { return {PreferredWindowSize, MinimumWindowSize, true}; }

protected:
  // Any change of an owned setting repaints.
  virtual void CanvasChanged(TPersistent* sender);
  void Paint() override;
  // After the paint stages, before the filters and the copy to the window.
  virtual void FinishDraw() {}
  // The window region for BorderRound.
  void ApplyBorderRound();
  // Chooses the canvas class by CanvasName (or TPloCanvas3D).
  void SelectCanvas();
  void DoAutoFontZoom();

private:
  std::unique_ptr<TCanvas3D> FCanvas3D;
  std::unique_ptr<TView3DOptions> FView3DOptions;
  std::unique_ptr<TPloHiddenPen> FBorder;
  std::unique_ptr<TPloShadow> FShadow;
  std::unique_ptr<TPloEmboss> FEmboss;
  std::unique_ptr<TPloPanning> FPanning;
  std::unique_ptr<TPloPicture> FGlobalPicture;
  std::vector<IPloEventListener*> FListeners;
  struct TOverlay {
    IPanelOverlay* Overlay;
    std::vector<TRect> Shown;  // what the window shows of it since its last paint
  };
  std::vector<TOverlay> FOverlays;
  // `window`: the paint of the window, which records what each overlay covers.
  void DrawOverlays(TCanvas& canvas, bool window);
  TPaintStages FPaintStages;
  QString FCanvasName;
  bool FView3D = true;
  int FMargins[4] = {3, 4, 3, 4};
  TPloUnits FMarginUnits = muPercent;
  int FBorderRound = 0;
  bool FAutoRepaint = true;
  bool FApplyZOrder = true;
  bool FCancelMouse = false;
  bool FCustomChartRect = false;
  bool FHasCustomRect = false;
  TRect FCustomRect;
  TRect FChartBounds;
  TRect FChartRect;
  int FChartWidth = 0, FChartHeight = 0, FChartXCenter = 0, FChartYCenter = 0;
  int FWidth3D = 0, FHeight3D = 0;
  bool FPrinting = false;
  bool FPrintProportional = true;
  int FPrintResolution = 0;
  TRect FPrintMargins{15, 15, 15, 15};
  TCursor FOriginalCursor = crDefault;
  TSize FInitialSize{0, 0};
  bool FRoundingWindow = false;
  bool FDrawErrorReported = false;
};

class TCustomPloPanelExtended : public TCustomPloPanel {
  PLO_CLASS(TCustomPloPanelExtended)
public:
  explicit TCustomPloPanelExtended(TComponent* owner);
  ~TCustomPloPanelExtended() override;

  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;

  TPanningMode AllowPanning() const { return FAllowPanning; }
  void SetAllowPanning(TPanningMode value) { FAllowPanning = value; }
  TMouseButton ScrollMouseButton() const { return FScrollMouseButton; }
  void SetScrollMouseButton(TMouseButton value) { FScrollMouseButton = value; }
  TPloZoom* Zoom() { return FZoom.get(); }
  void SetZoom(const TPloZoom& value) { FZoom->Assign(value); }
  TMouseWheelStyle ZoomWheel() const { return FZoomWheel; }
  void SetZoomWheel(TMouseWheelStyle value) { FZoomWheel = value; }
  bool Zoomed() const { return FZoomed; }
  void SetZoomed(bool value) { FZoomed = value; }
  bool AllowZoom() const { return FZoom->Allow(); }
  void SetAllowZoom(bool v) { FZoom->SetAllow(v); }
  bool AnimatedZoom() const { return FZoom->Animated(); }
  void SetAnimatedZoom(bool v) { FZoom->SetAnimated(v); }
  int AnimatedZoomSteps() const { return FZoom->AnimatedSteps(); }
  void SetAnimatedZoomSteps(int v) { FZoom->SetAnimatedSteps(v); }

  // Created on first read, invisible.
  TPloGradient* Gradient();
  bool HasGradient() const { return FGradient != nullptr; }
  void SetGradient(const TPloGradient& value) { Gradient()->Assign(value); }
  // Created on first read.
  TBackImage* BackImage();
  bool HasBackImage() const { return FBackImage != nullptr; }
  void SetBackImage(const TBackImage& value) { BackImage()->Assign(value); }
  bool BackImageInside() const { return FBackImage && FBackImage->Inside(); }
  // The views of BackImage create it only for a value other than what its absence reads as
  // (so that copying a chart without a back image makes none).
  void SetBackImageInside(bool v) {
    if (v || FBackImage) BackImage()->SetInside(v);
  }
  TPloBackImageMode BackImageMode() const { return FBackImage ? FBackImage->Mode() : pbmStretch; }
  void SetBackImageMode(TPloBackImageMode v) {
    if (v != pbmStretch || FBackImage) BackImage()->SetMode(v);
  }
  bool BackImageTransp() const;
  void SetBackImageTransp(bool v);

  // The rubber band of the zoom's corners (see the zoom's FullRepaint): not-xor on the
  // back buffer, or as part of a full paint.
  void DrawZoomRectangle();
  // After the zoom's corners changed: redraws the band in the back buffer (erasing the
  // previous one) and asks the window to show it, or repaints fully.
  void ZoomRectangleChanged(int newX1, int newY1);
  // Erases a not-xor band still shown (at mouse-up).
  void EraseZoomRectangle();
  virtual void UndoZoom();

  // The panel's background: parent colour, shadow, emboss, border and back image. With
  // the bevels it is the Background paint stage.
  virtual void PanelPaint(const TRect& rect);
  virtual void DrawPanelBorder(const TRect& rect);
  virtual void DrawPanelBevels(TRect rect);

  TNotifyEv OnAfterDraw;
  TNotifyEv OnScroll;
  TNotifyEv OnUndoZoom;
  TNotifyEv OnZoom;

protected:
  // The rubber band of an active zoom, drawn into the frame; then FrameComplete, then
  // OnAfterDraw.
  void FinishDraw() override;
  // The frame is complete, the zoom band included; nothing here.
  virtual void FrameComplete() {}
  // The band: not-xor (drawing it twice restores the pixels) or in copy mode.
  void DrawZoomBand(bool xorMode);
  bool ZoomDrawsXor() const;

private:
  std::unique_ptr<TPloZoom> FZoom;
  std::unique_ptr<TPloGradient> FGradient;
  std::unique_ptr<TBackImage> FBackImage;
  TPanningMode FAllowPanning = pmBoth;
  TMouseButton FScrollMouseButton = mbRight;
  TMouseWheelStyle FZoomWheel = pmwNone;
  bool FZoomed = false;
  bool FZoomBandShown = false;  // a not-xor band is in the back buffer
};

void RegisterPanelClasses();

}  // namespace plo
