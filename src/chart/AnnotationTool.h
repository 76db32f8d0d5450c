#pragma once
// The annotation tool: a free text box over the chart, placed at one of five corners of
// the chart's bounds or where the user puts it, with an optional callout pointing at a
// pixel, a hover highlight and click events. Drawn at the end of the chart's paint.
//
// Placement, in the chart's bounds B (W and H count both edges' pixels):
//   custom position: the shape's Left and Top (percent of W and H with muPercent) from
//     B's top-left; the shape is not moved;
//   ppLeftTop / ppLeftBottom / ppRightTop / ppRightBottom: 10 pixels in from those edges;
//   ppCenter: centred (halves truncated).
#include "engine/ChartTool.h"
#include "engine/Selected.h"
#include "engine/SeriesMarks.h"
#include "engine/TextShape.h"

namespace plo {

class TAnnotationTool;

PLO_ENUM(TAnnotationPosition, ppLeftTop, ppLeftBottom, ppRightTop, ppRightBottom, ppCenter)

// Sender, mouse button, shift state, mouse position.
using TAnnotationClick = TEvent<TAnnotationTool*, TMouseButton, TShiftState, int, int>;

// The pointer from an annotation's box to a pixel (XPosition, YPosition) at depth
// ZPosition; hidden, and its arrow hidden, by default.
class TAnnotationCallout : public TCallout {
  PLO_CLASS(TAnnotationCallout)
public:
  explicit TAnnotationCallout(TAnnotationTool* tool = nullptr);

  int XPosition() const { return FXPosition; }
  void SetXPosition(int value);
  int YPosition() const { return FYPosition; }
  void SetYPosition(int value);
  int ZPosition() const { return FZPosition; }
  void SetZPosition(int value);

  void Repaint() override;
  void Assign(const TPersistent& source) override;

private:
  TAnnotationTool* FTool;
  int FXPosition = 0, FYPosition = 0, FZPosition = 0;
};

class TAnnotationTool : public TPloCustomTool {
  PLO_CLASS(TAnnotationTool)
public:
  explicit TAnnotationTool(TComponent* owner);
  ~TAnnotationTool() override;

  QString Description() const override;
  QString LongDescription() const override;
  void Assign(const TPersistent& source) override;
  // Outside loading, the text follows the tool's name.
  void SetName(const QString& name) override;
  // Also shows or hides the shape.
  void SetActive(bool value) override;

  // ---- settings
  QString Text() const { return FShape->Text(); }
  void SetText(const QString& value) { FShape->SetText(value); }
  TTextShape* Shape() const { return FShape.get(); }
  void SetShape(const TTextShape* value);
  TAnnotationPosition Position() const { return FPosition; }
  // Also gives the box back to automatic placement.
  void SetPosition(TAnnotationPosition value);
  TPloUnits PositionUnits() const { return FPositionUnits; }
  void SetPositionUnits(TPloUnits value);
  // The shape's position (percent with muPercent); setting one makes it a custom
  // position and keeps the size.
  int Left() const { return FShape->Left(); }
  void SetLeft(int value) { FShape->SetLeft(value); }
  int Top() const { return FShape->Top(); }
  void SetTop(int value) { FShape->SetTop(value); }
  // The shape's size in pixels; setting one switches AutoSize off.
  int Width() const { return FShape->Width(); }
  void SetWidth(int value);
  int Height() const { return FShape->Height(); }
  void SetHeight(int value);
  bool AutoSize() const { return FShape->AutoSize(); }
  void SetAutoSize(bool value) { FShape->SetAutoSize(value); }
  bool ClipText() const { return FShape->ClipText(); }
  void SetClipText(bool value) { FShape->SetClipText(value); }
  TAlignment TextAlignment() const { return FShape->TextAlignment(); }
  void SetTextAlignment(TAlignment value) { FShape->SetTextAlignment(value); }
  TCursor Cursor() const { return FShape->Cursor(); }
  void SetCursor(TCursor value) { FShape->SetCursor(value); }
  // In the chart's 3D space at depth Z, instead of on the front plane.
  bool Draw3D() const { return FDraw3D; }
  void SetDraw3D(bool value);
  int Z() const { return FZ; }
  void SetZ(int value);
  TAnnotationCallout* Callout() const { return FCallout.get(); }
  void SetCallout(const TAnnotationCallout* value) { FCallout->Assign(*value); }
  // Hover highlight: its Hover's pen frames the box while the mouse is over it.
  TPloSelected* Selected() const { return FSelected.get(); }
  void SetSelected(const TPloSelected* value) { FSelected->Assign(*value); }
  // When true, hovering a box with a Cursor leaves the chart's mouse cursor alone.
  bool KeepChartCursor() const { return FKeepChartCursor; }
  void SetKeepChartCursor(bool value) { FKeepChartCursor = value; }

  // ---- geometry
  // The box's rectangle in chart pixels: its size measured on `canvas`, placed in
  // `chartBounds` as the unit's comment says (an automatic place also moves the shape).
  TRect PlaceIn(TCanvas3D& canvas, const TRect& chartBounds);
  // Whether (x, y) is on the box, edges included (projected at Z with Draw3D). Uses the
  // placement of the chart's last paint bounds, or, with ClipText and no custom position,
  // the shape's stored bounds.
  bool Clicked(int x, int y);

  // ---- drawing
  // The text, the box at its place in `chartBounds`, the callout, on `canvas`: what the
  // chart's paint draws.
  void DrawAnnotation(TCanvas3D& canvas, const TRect& chartBounds);
  // For a tool that carries an annotation and places it itself (the cursor's axis value):
  // `text` becomes the box's text and its size is measured on `canvas`, without a repaint;
  // the box drawn at `bounds`, with its callout, between OnBeforeDraw and OnAfterDraw.
  TSize MeasureBox(TCanvas3D& canvas, const QString& text);
  void DrawBoxAt(TCanvas3D& canvas, const TRect& bounds);

  // ---- the chart's calls
  void ChartStepEvent(TChartToolEvent event) override;
  void ChartMouseAction(TChartMouseEvent event, TMouseButton button, TShiftState shift, int x, int y) override;

  TAnnotationClick OnClick;
  TAnnotationClick OnDblClick;
  TNotifyEvent OnBeforeDraw;
  TNotifyEvent OnAfterDraw;

protected:
  void ParentChartChanged() override;
  // The text shown; a kind of annotation that shows something else overrides it.
  virtual QString GetText() const { return Text(); }

private:
  bool HoverShows() const;
  // The pointer from the side of `bounds` facing the callout's target to the target.
  void DrawCallout(TCanvas3D& canvas, const TRect& bounds, bool inDepth);
  // The hovered box is framed by the hover pen.
  bool Hovered() const { return FSelected->HoverIndex() == 0; }

  std::unique_ptr<TTextShape> FShape;
  std::unique_ptr<TAnnotationCallout> FCallout;
  std::unique_ptr<TPloSelected> FSelected;
  TAnnotationPosition FPosition = ppLeftTop;
  TPloUnits FPositionUnits = muPixels;
  bool FDraw3D = false;
  int FZ = 0;
  bool FKeepChartCursor = false;
};

void RegisterAnnotationTool();

}  // namespace plo
