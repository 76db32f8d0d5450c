/*
 * Splits a shape's text into lines, turns margin settings into pixels, grows the box around the
 * text and draws each line flat, in 3D or turned by an angle. CalcBounds measures through
 * MeasureText and caches the text size in FTextSize and the margins' pixels in TMargins.
 * FirstChildPosition, TextStartX and DrawText later read those cached values, so the margins they
 * use are those of the last bounds calculation, or zero after ClearPixels. Setters go through
 * SetAndNotify with a repaint of the owner, and TPloCustomShapePosition adds a position the user
 * gives.
 */
#include "engine/TextShape.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plo {

QStringList TextShapeLines(const QString& text) {
  // Most texts are one line: the list then shares the text instead of copying it.
  if (!text.contains(u'\r') && !text.contains(u'\n')) return QStringList(text);
  QString s = text;
  // CR LF is reduced first; turning lone LF into CR first would leave CR CR, an extra empty line
  // between.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
  s.replace(u'\n', u'\r');
  // "a\r\nb\nc" gives ["a","b","c"], and "a\n" gives ["a",""], so a trailing break counts as one
  // more, empty, line.
  return s.split(u'\r');
}

// ---- TMargins --------------------------------------------------------------------------------

TMargins::TMargins(TCustomTextShape* shape) : FShape(shape) {}

// Margins without an owner shape only store their values.
void TMargins::Changed() {
  if (FShape) FShape->Repaint();
}

void TMargins::SetLeft(int value) { SetAndNotify(FLeft, CheckedInteger("Left", value), [this] { Changed(); }); }
void TMargins::SetTop(int value) { SetAndNotify(FTop, CheckedInteger("Top", value), [this] { Changed(); }); }
void TMargins::SetRight(int value) { SetAndNotify(FRight, CheckedInteger("Right", value), [this] { Changed(); }); }
void TMargins::SetBottom(int value) { SetAndNotify(FBottom, CheckedInteger("Bottom", value), [this] { Changed(); }); }
void TMargins::SetUnits(TMarginUnits value) { SetAndNotify(FUnits, value, [this] { Changed(); }); }

// The fields are written directly, without Changed, so setting the owner's defaults never
// repaints; the publish table compares against these defaults through InstanceDefault.
void TMargins::SetDefaults(int left, int top, int right, int bottom) {
  FLeft = FDefLeft = left;
  FTop = FDefTop = top;
  FRight = FDefRight = right;
  FBottom = FDefBottom = bottom;
}

// The result is also kept in FPixels for the text's placement and the children's position.
TRect TMargins::Calculate(int width, int height) {
  switch (FUnits) {
    case maPercentFont:
      // Every side scales by the height: Left 10 of height 20 gives 2 pixels, Top 5 gives 1.
      FPixels = TRect(int(Round(FLeft * double(height) / 100.0)), int(Round(FTop * double(height) / 100.0)),
                      int(Round(FRight * double(height) / 100.0)), int(Round(FBottom * double(height) / 100.0)));
      break;
    case maPercentSize:
      // Left and Right scale by the width, Top and Bottom by the height: Left 10 of width 200
      // gives 20, Top 5 of height 20 gives 1.
      FPixels = TRect(int(Round(FLeft * double(width) / 100.0)), int(Round(FTop * double(height) / 100.0)),
                      int(Round(FRight * double(width) / 100.0)), int(Round(FBottom * double(height) / 100.0)));
      break;
    default:
      FPixels = TRect(FLeft, FTop, FRight, FBottom);
      break;
  }
  return FPixels;
}

PLO_PUBLISH(TMargins, TPersistent, table) {
  using M = TMargins;
  table.Integer("Left", &M::Left, &M::SetLeft, 10).InstanceDefault(&M::DefaultLeft);
  table.Integer("Top", &M::Top, &M::SetTop, 5).InstanceDefault(&M::DefaultTop);
  table.Integer("Right", &M::Right, &M::SetRight, 10).InstanceDefault(&M::DefaultRight);
  table.Integer("Bottom", &M::Bottom, &M::SetBottom, 5).InstanceDefault(&M::DefaultBottom);
  table.Enum("Units", &M::Units, &M::SetUnits, maPercentFont);
}

// ---- TCustomTextShape --------------------------------------------------------------------------

TCustomTextShape::TCustomTextShape(TCustomPloPanel* parent)
    : TPloCustomShape(parent), FMargins(std::make_unique<TMargins>(this)) {}

TCustomTextShape::~TCustomTextShape() = default;

// ShapeTextChanged runs before Repaint, so a subclass's other form of the text is current when the
// shape is painted.
void TCustomTextShape::SetText(const QString& value) {
  SetAndNotify(FText, value, [this] {
    ShapeTextChanged();
    Repaint();
  });
}
void TCustomTextShape::SetTextAlignment(TAlignment value) {
  SetAndNotify(FTextAlignment, value, [this] { Repaint(); });
}
void TCustomTextShape::SetVertTextAlign(TVertTextAlign value) {
  SetAndNotify(FVertTextAlign, value, [this] { Repaint(); });
}
void TCustomTextShape::SetTextFormat(TPloTextFormat value) { SetAndNotify(FTextFormat, value, [this] { Repaint(); }); }
void TCustomTextShape::SetClipText(bool value) { SetAndNotify(FClipText, value, [this] { Repaint(); }); }
// The values are copied into the shape's own margins object, which keeps this shape as its owner;
// null is ignored.
void TCustomTextShape::SetMargins(const TMargins* value) {
  if (value) FMargins->Assign(*value);
}

bool TCustomTextShape::DrawsIn3D(const TCanvas3D& canvas) const { return !FForce2D && canvas.Is3D(); }

// Only the parent chart's own canvas drawn in 3D gets the font through the chart's PrepareFont3D;
// any other canvas, or 2D, is given the shape's font directly.
void TCustomTextShape::SelectFont(TCanvas3D& canvas) {
  if (FParentChart && &canvas == FParentChart->Canvas() && DrawsIn3D(canvas))
    FParentChart->PrepareFont3D(*FFont);
  else
    canvas.AssignFont(*FFont);
}

// Plain lines all count the height of "W": "Ab\nLonger" with widths 20 and 50 and a "W" height of
// 12 measures 50 × 24, with two lines.
TSize TCustomTextShape::MeasureText(TCanvas3D& canvas) {
  const QStringList lines = TextShapeLines(FText);
  FNumLines = int(lines.size());
  const int lineHeight = canvas.TextHeight(QStringLiteral("W"));
  TSize size(0, 0);
  for (const QString& line : lines) {
    // An HTML line may break (<BR>) and change sizes: its own measured height counts.
    const TSize lineSize = FTextFormat == ttfHtml ? canvas.HtmlTextSize(line) : TSize(canvas.TextWidth(line), lineHeight);
    size.cx = std::max(size.cx, lineSize.cx);
    size.cy += lineSize.cy;
  }
  FTextSize = size;
  return size;
}

// Without a parent canvas only the base step runs, and the text's size and margins stay as last
// computed.
void TCustomTextShape::CalcBounds() {
  if (FParentChart && FParentChart->Canvas())
    CalcBounds(*FParentChart->Canvas());
  else
    TPloCustomShape::CalcBounds();
}

void TCustomTextShape::CalcBounds(TCanvas3D& canvas) {
  TPloCustomShape::CalcBounds();
  // Empty text zeroes the size, line count and margin pixels, so later placement reads no stale
  // values.
  if (FText.isEmpty()) {
    FTextSize = TSize(0, 0);
    FNumLines = 0;
    FMargins->ClearPixels();
    return;
  }
  SelectFont(canvas);
  TSize size = MeasureText(canvas);
  // Without AutoSize the text is still measured, for the children's position, but the bounds stay
  // the base's.
  if (!FAutoSize) return;
  int w = size.cx, h = size.cy;
  // The frame's width counts only when it is drawn: text of 60 × 12 with a frame of width 1 needs
  // 62 × 14.
  if (!FTransparent && FFrame->Visible()) {
    w += FFrame->Width() + 1;
    h += FFrame->Width() + 1;
  }
  TRect m;
  if (FTransparent)
    FMargins->ClearPixels();
  else
    m = FMargins->Calculate(w, h);
  const int horiz = m.Left + m.Right;  // TRect's fields hold the four margins
  // With 62 × 14 and the default percent-of-font margins 10/5/10/5, each side rounds to 1, so
  // horiz is 2. In a column the width is at least 66 and the bottom grows by 16; in a row the
  // right edge grows by 68.
  if (FChildLayout == slTopBottom) {
    FShapeBounds.Right = FShapeBounds.Left + std::max(Width(), w + 2 * horiz);
    FShapeBounds.Bottom += h + m.Top + m.Bottom;
  } else {
    FShapeBounds.Bottom = FShapeBounds.Top + std::max(Height(), h);
    FShapeBounds.Right += w + 3 * horiz;
  }
}

int TCustomTextShape::FirstChildPosition(const TRect& rect) const {
  // Children follow the text: below it in a column, to its right in a row.
  if (FText.isEmpty()) return TPloCustomShape::FirstChildPosition(rect);
  const TRect& m = FMargins->Pixels();
  // The same three times the horizontal margins that CalcBounds reserved in a row, so both must
  // change together.
  if (FChildLayout == slLeftRight) return rect.Left + FTextSize.cx + 3 * (m.Left + m.Right);
  return rect.Top + FTextSize.cy + m.Top + m.Bottom;
}

// With rect 0..100, margins 2 and 2, and no offset: left gives 2, centre 50 and right 98. The
// matching TA_ flag makes the device anchor the line's start, middle or end there; centring
// ignores the margins.
int TCustomTextShape::TextStartX(const TRect& rect, int& textAlign) const {
  const TRect& m = FMargins->Pixels();
  switch (FTextAlignment) {
    case taCenter:
      textAlign = TA_CENTER;
      return (rect.Left + rect.Right) / 2 + FTextOffset;
    case taRightJustify:
      textAlign = TA_RIGHT;
      return rect.Right - m.Right + FTextOffset;
    default:
      textAlign = TA_LEFT;
      return rect.Left + m.Left + FTextOffset;
  }
}

void TCustomTextShape::DrawBackground(TCanvas3D& canvas, const TRect& rect, int angle, int z) {
  TPloCustomShape::DrawBackground(canvas, rect, angle, z);
  // The text goes on after the background, so the fill never covers it.
  DrawText(canvas, rect, angle, z);
}

void TCustomTextShape::DrawText(TCanvas3D& canvas, const TRect& rect, int angle, int z) {
  canvas.SetBackMode(cbmTransparent);
  SelectFont(canvas);
  QString text = FText;
  // Empty text still goes through as one blank line, so BeforeDrawText and DrawTextLine run once.
  if (text.isEmpty()) text = QStringLiteral(" ");
  const QStringList lines = TextShapeLines(text);

  const TRect& m = FMargins->Pixels();
  int y = rect.Top + m.Top;
  // A drawn frame pushes the first line down by half its width plus one: width 2 gives 2 pixels.
  if (FFrame->Visible() && !FTransparent) y += FFrame->Width() / 2 + 1;
  int align = TA_LEFT;
  const int x = TextStartX(rect, align);
  canvas.SetTextAlign(align | TA_TOP);

  // With ClipText on, offset 0, AutoSize off and angle 0, the text is clipped; the same with
  // AutoSize on is not. On the parent chart's canvas, clipping also needs CanClip.
  const bool clip = FClipText && !(FTextOffset == 0 && (FAutoSize || angle != 0)) &&
                    (!FParentChart || &canvas != FParentChart->Canvas() || FParentChart->CanClip());
  if (clip) canvas.ClipRectangle(rect);
  BeforeDrawText(canvas);
  const int lineHeight = canvas.TextHeight(QStringLiteral("W"));
  for (const QString& line : lines) {
    DrawTextLine(canvas, rect, x, y, z, angle, line);
    // Each step matches what MeasureText summed: the "W" height for plain lines, the measured
    // height for HTML lines.
    if (lines.size() > 1) y += FTextFormat == ttfHtml ? canvas.HtmlTextSize(line).cy : lineHeight;
  }
  if (clip) canvas.UnClipRectangle();
}

void TCustomTextShape::DrawTextLine(TCanvas3D& canvas, const TRect& rect, int x, int y, int z, int angle,
                                    const QString& line) {
  const bool html = FTextFormat == ttfHtml;
  // Flat when the canvas draws 2D or Force2D is set, or at depth 0 on a canvas without full
  // rotation.
  const bool flat = !DrawsIn3D(canvas) || (z == 0 && !canvas.SupportsFullRotation());
  if (angle == 0) {
    if (flat)
      canvas.TextOut(x, y, line, html);
    else
      canvas.TextOut3D(x, y, z, line, html);
    return;
  }
  // The line's anchor turns with the box about the box's centre.
  const double cx = (rect.Left + rect.Right) * 0.5, cy = (rect.Top + rect.Bottom) * 0.5;
  const double a = angle * std::numbers::pi / 180.0;
  const double dx = x - cx, dy = y - cy;
  // Angle 90 about centre (50, 50) with the anchor at (40, 30): dx is -10 and dy is -20, so the
  // anchor moves to (30, 60).
  const int rx = int(Round(cx + dx * std::cos(a) + dy * std::sin(a)));
  const int ry = int(Round(cy - dx * std::sin(a) + dy * std::cos(a)));
  if (flat)
    canvas.RotateLabel(rx, ry, line, angle, html);
  else
    canvas.RotateLabel3D(rx, ry, z, line, angle, html);
}

// The fields are copied directly rather than through the setters, so neither ShapeTextChanged nor
// a repaint runs here; a source that is not a text shape only gets the base copy.
void TCustomTextShape::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TCustomTextShape*>(&source)) {
    FText = s->FText;
    FTextAlignment = s->FTextAlignment;
    FVertTextAlign = s->FVertTextAlign;
    FTextFormat = s->FTextFormat;
    FClipText = s->FClipText;
    FMargins->Assign(*s->FMargins);
    FCursor = s->FCursor;
  }
  TPloCustomShape::Assign(source);
}

PLO_PUBLISH(TCustomTextShape, TPloCustomShape, table) {}

// ---- TPloCustomShapePosition -------------------------------------------------------------------

void TPloCustomShapePosition::SetCustomPosition(bool value) {
  SetAndNotify(FCustomPosition, value, [this] { Repaint(); });
}

// SetLeft keeps the top: bounds at (10, 20) with SetLeft(30) move to (30, 20).
void TPloCustomShapePosition::SetLeft(int value) { MoveToCustom(CheckedInteger("Left", value), FShapeBounds.Top); }
void TPloCustomShapePosition::SetTop(int value) { MoveToCustom(FShapeBounds.Left, CheckedInteger("Top", value)); }

void TPloCustomShapePosition::MoveToCustom(int x, int y) {
  // An unchanged custom position returns early; otherwise the flag is set directly, so MoveTo does
  // the only repaint.
  if (FCustomPosition && FShapeBounds.Left == x && FShapeBounds.Top == y) return;
  FCustomPosition = true;
  MoveTo(x, y);
}

void TPloCustomShapePosition::Assign(const TPersistent& source) {
  // The bounds, and with them Left and Top, come with the shape's properties.
  if (auto* s = dynamic_cast<const TPloCustomShapePosition*>(&source)) FCustomPosition = s->FCustomPosition;
  TCustomTextShape::Assign(source);
}

PLO_PUBLISH(TPloCustomShapePosition, TCustomTextShape, table) {}

PLO_PUBLISH(TTextShape, TPloCustomShapePosition, table) {
  // The shared properties include CustomPosition, Left and Top, because TTextShape derives from
  // TPloCustomShapePosition.
  PublishTextShapeProperties(table);
  table.String("Text", &TCustomTextShape::Text, &TCustomTextShape::SetText);
}

void RegisterTextShapes() { RegisterClasses({&TTextShape::StaticClass()}); }

}  // namespace plo
