/*
 * Draws a bevel control as a 3D box, an etched frame or a two-pixel line along one edge, in the
 * button shadow and highlight colours, and registers it and the panel. The shape and style setters
 * repaint only when the value changes. Paint picks the colour order from the style, then draws
 * according to the shape. The publish table's defaults match the constructor's 50 x 50 bounds.
 */
#include "platform/ExtCtrls.h"

#include <QWidget>

namespace plo {

// ---- TBevel ------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TCustomControl(owner) {
  // Clicks, mouse capture and double clicks are removed because the bevel is only decoration.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents, csCaptureMouse, csDoubleClicks});
  SetBounds(0, 0, 50, 50);
}

void TBevel::InitializeHandle() {
  TCustomControl::InitializeHandle();
  // The bevel never takes keyboard focus.
  Handle()->setFocusPolicy(Qt::NoFocus);
  // The mouse goes to what is below, like the window under a line drawn on it.
  Handle()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetShape(TBevelShape value) {
  // An equal value returns early, so no repaint is queued.
  if (value == FShape) return;
  FShape = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas& c = *Canvas();
  // Lowered: the shadow first (top, left), then the highlight; raised the other way.
  const TColor first = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  const int w = Width(), h = Height();
  c.Pen()->SetWidth(1);
  c.Pen()->SetStyle(psSolid);
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    c.Pen()->SetColor(color);
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
  };
  TRect r = ClientRect();
  switch (FShape) {
    case bsBox: Frame3D(c, r, first, second, 1); break;
    case bsFrame: {
      // Two outlines a pixel apart: the etched look.
      TRect outer(0, 0, w - 1, h - 1), inner(1, 1, w, h);
      Frame3D(c, outer, first, first, 1);
      Frame3D(c, inner, second, second, 1);
      break;
    }
    case bsTopLine:
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    case bsBottomLine:
      // The bottom and right lines use the last two pixel rows or columns: at h = 50, rows 48 and
      // 49.
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
    // A spacer draws nothing and only takes up room.
    case bsSpacer: break;
  }
}

PLO_PUBLISH(TBevel, TCustomControl, table) {
  table.DefaultCopied(false);
  // The defaults of 50 match the constructor's SetBounds.
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, 50);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, 50);
  table.Enum("Shape", &TBevel::Shape, &TBevel::SetShape, bsBox);
  table.Enum("Style", &TBevel::Style, &TBevel::SetStyle, bsLowered);
}

// ---- TPanel ------------------------------------------------------------------------------

PLO_PUBLISH(TPanel, TCustomPanel, table) {}

void RegisterExtCtrls() { RegisterClasses({&TBevel::StaticClass(), &TPanel::StaticClass()}); }

}  // namespace plo
