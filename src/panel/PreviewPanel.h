#pragma once
// The print preview panel: a sheet of paper in the printer's page proportions, with the
// previewed panel's picture inside its print margins. The user drags the picture's edges,
// corners or the whole picture to change the margins; Print prints what is shown.
//
// Geometry is in the preview's client pixels and is computed at every paint: the paper
// (PaperRect) keeps the page's proportions inside the client, the picture (ImageRect) lies
// inside the paper by the panel's PrintMargins (percent of the paper's width and height).
//
// The dotted margin lines follow the mouse: they are an overlay over the kept picture, so
// a drag without DragImage costs the pixels of four lines per move, never a paint of the
// previewed chart.
#include "panel/PloPanel.h"

#include <QImage>

#include <vector>

namespace plo {

PLO_ENUM(TPloPreviewPanelOrientation, ppoDefault, ppoPortrait, ppoLandscape)

// The library's hand cursor, shown where the whole picture can be moved.
constexpr TCursor crPloHand = 2020;

// The pen of the margin lines: small dots, flat ends.
class TPreviewChartPen : public TPloPen {
  PLO_CLASS(TPreviewChartPen)
public:
  explicit TPreviewChartPen(TNotifyEvent onChange = {});
};

// What a press at a point drags: an edge, a corner or the whole picture. The numbers are
// the library's (they are what a hit test answers).
enum TPreviewDrag : int {
  pdNone = 0,
  pdLeft = 1,
  pdTop = 2,
  pdRight = 3,
  pdBottom = 4,
  pdMove = 5,
  pdTopLeft = 6,
  pdTopRight = 7,
  pdBottomLeft = 8,
  pdBottomRight = 9
};

// The sheet inside a client of clientWidth × clientHeight for a page of pageWidth ×
// pageHeight pixels: 10 % of the client's height (or width, when the client is taller than
// the page) on each side, the other side from the page's proportion and centred. Library
// rounding (halves to even) for the 10 % and 20 %, truncating division for the proportion.
TRect PreviewPaperRect(int clientWidth, int clientHeight, int pageWidth, int pageHeight);
// The picture's rectangle on `paper` for print margins in percent (Left, Top, Right,
// Bottom), each by truncating division of the paper's width or height.
TRect PreviewMarginsRect(const TRect& paper, const TRect& marginsPercent);
// The print margins in percent that put `image` where it lies on `paper` (truncating).
TRect PreviewMarginsOf(const TRect& paper, const TRect& image);
// The picture after a drag of kind `drag` to (x, y). `oldRect`, oldX and oldY are the
// picture and the mouse when a move began. Edges follow the mouse only while the picture
// keeps a width and height of at least one pixel and stays on the paper; a move keeps the
// size against the left and top edges of the paper and loses what passes its right and
// bottom edges.
TRect PreviewDraggedRect(int drag, const TRect& image, const TRect& paper, int x, int y, const TRect& oldRect,
                         int oldX, int oldY);

class TPloPreviewPanel : public TCustomPloPanelExtended, private IPanelOverlay {
  PLO_CLASS(TPloPreviewPanel)
public:
  static constexpr int DefaultWidth = 432;
  static constexpr int DefaultHeight = 312;
  // Without a panel the picture lies this many percent inside each edge of the paper.
  static constexpr int DefaultMarginPercent = 15;
  // A point nearer than this many pixels to an edge of the picture grabs the edge.
  static constexpr int GrabDistance = 5;

  explicit TPloPreviewPanel(TComponent* owner);
  ~TPloPreviewPanel() override;

  // The previewed panel (the first of Panels); watched: it leaves when it is freed.
  TCustomPloPanel* Panel() const { return FPanels.empty() ? nullptr : FPanels.front(); }
  // Nothing for the current panel or the preview itself. A panel whose canvas supports
  // full rotation (the anti-aliased canvas) switches AsBitmap on.
  void SetPanel(TCustomPloPanel* value);
  const std::vector<TCustomPloPanel*>& Panels() const { return FPanels; }

  // Prints every panel at its ChartPrintRect on one page, titled Title (or the first
  // panel's name). Nothing without panels. An error aborts the document and is raised.
  void Print();

  bool AllowMove() const { return FAllowMove; }
  void SetAllowMove(bool value) { FAllowMove = value; }
  bool AllowResize() const { return FAllowResize; }
  void SetAllowResize(bool value) { FAllowResize = value; }
  bool AsBitmap() const { return FAsBitmap; }
  void SetAsBitmap(bool value);
  bool DragImage() const { return FDragImage; }
  void SetDragImage(bool value) { FDragImage = value; }
  TPloPreviewPanelOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPloPreviewPanelOrientation value);
  TPreviewChartPen* Margins() { return FMarginsPen.get(); }
  const TPreviewChartPen* Margins() const { return FMarginsPen.get(); }
  void SetMargins(const TPreviewChartPen& value) { FMarginsPen->Assign(value); }
  TColor PaperColor() const { return FPaperColor; }
  void SetPaperColor(TColor value);
  TPloShadow* PaperShadow() { return FPaperShadow.get(); }
  void SetPaperShadow(const TPloShadow& value) { FPaperShadow->Assign(value); }
  bool ShowImage() const { return FShowImage; }
  void SetShowImage(bool value);
  bool SmoothBitmap() const { return FSmoothBitmap; }
  void SetSmoothBitmap(bool value);
  QString Title() const { return FTitle; }
  void SetTitle(const QString& value) { FTitle = value; }

  // Of the last paint (the picture also as dragged since).
  TRect PaperRect() const { return FPaperRect; }
  TRect ImageRect() const { return FImageRect; }
  // The drag in progress (pdNone when none).
  int Dragged() const { return FDragged; }
  // What a press at (x, y) would drag, by the last paint's picture.
  int HitTest(int x, int y) const;
  // The cursor shown over a part that a press would drag.
  static TCursor DragCursor(int drag);

  // Sender, DisableProportional (always true from a drag), the panel's new PrintMargins.
  TEvent<TPersistent*, bool, const TRect&> OnChangeMargins;
  // Sender, the paper rectangle just computed (may be changed).
  TEvent<TPersistent*, TRect&> OnGetPaperRect;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  // The margin lines as an overlay.
  std::vector<TRect> OverlayRects() const override;
  void DrawOverlay(TCanvas& canvas) override;

  // The preview's paint stage: the paper and every panel's picture in its margins.
  void DrawPreview(const TRect& bounds);
  TRect CalcPaperRect(const TRect& bounds);
  // Where `panel` (null: none) lies on the paper.
  TRect MarginsRect(TCustomPloPanel* panel);
  void DrawPanelImage(TCustomPloPanel& panel, const TRect& rect);
  // The panel drawn into a bitmap of the size its picture has in `rect` (PrintResolution
  // applied), over the paper colour.
  std::unique_ptr<TBitmap> PanelBitmap(TCustomPloPanel& panel, const TRect& rect);
  // Turns the printer to Orientation (not ppoDefault) when there is something to print on.
  void ApplyOrientation();
  void DragTo(int x, int y);
  void RemovePanel(TCustomPloPanel* panel);

  std::vector<TCustomPloPanel*> FPanels;
  std::unique_ptr<TPreviewChartPen> FMarginsPen;
  std::unique_ptr<TPloShadow> FPaperShadow;
  bool FAllowMove = true;
  bool FAllowResize = true;
  bool FAsBitmap = false;
  bool FDragImage = false;
  TPloPreviewPanelOrientation FOrientation = ppoDefault;
  TColor FPaperColor = clWhite;
  bool FShowImage = true;
  bool FSmoothBitmap = true;
  QString FTitle;

  TRect FPaperRect;
  TRect FImageRect;
  int FDragged = pdNone;
  int FOldX = 0, FOldY = 0;
  TRect FOldRect;
};

void RegisterPreviewPanel();

}  // namespace plo
