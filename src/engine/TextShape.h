#pragma once
// Shapes with text: the base of the legend, titles and series marks. Adds the text, its
// alignment, margins and format (plain or HTML) to the framed box, sizes the box around
// the text when AutoSize, and draws the lines inside it.
#include "panel/PloPanel.h"
#include "panel/Shapes.h"

#include <type_traits>

namespace plo {

PLO_ENUM(TMarginUnits, maPercentFont, maPercentSize, maPixels)
PLO_ENUM(TVertTextAlign, vtaCenter, vtaTop, vtaBottom)

class TCustomTextShape;

// Space between a text shape's frame and its text: percent of the text height
// (maPercentFont), percent of the text's width and height (maPercentSize) or pixels.
class TMargins : public TPersistent {
  PLO_CLASS(TMargins)
public:
  explicit TMargins(TCustomTextShape* shape = nullptr);

  int Left() const { return FLeft; }
  void SetLeft(int value);
  int Top() const { return FTop; }
  void SetTop(int value);
  int Right() const { return FRight; }
  void SetRight(int value);
  int Bottom() const { return FBottom; }
  void SetBottom(int value);
  TMarginUnits Units() const { return FUnits; }
  void SetUnits(TMarginUnits value);

  // The owner's defaults, set silently with the values.
  void SetDefaults(int left, int top, int right, int bottom);
  int DefaultLeft() const { return FDefLeft; }
  int DefaultTop() const { return FDefTop; }
  int DefaultRight() const { return FDefRight; }
  int DefaultBottom() const { return FDefBottom; }

  // Pixels of each side for text `width` × `height`, as last computed (Left, Top, Right,
  // Bottom).
  TRect Calculate(int width, int height);
  const TRect& Pixels() const { return FPixels; }
  void ClearPixels() { FPixels = TRect(); }

private:
  void Changed();
  TCustomTextShape* FShape;
  int FLeft = 10, FTop = 5, FRight = 10, FBottom = 5;
  int FDefLeft = 10, FDefTop = 5, FDefRight = 10, FDefBottom = 5;
  TMarginUnits FUnits = maPercentFont;
  TRect FPixels;
};

class TCustomTextShape : public TPloCustomShape {
  PLO_CLASS(TCustomTextShape)
public:
  explicit TCustomTextShape(TCustomPloPanel* parent = nullptr);
  ~TCustomTextShape() override;

  QString Text() const { return FText; }
  void SetText(const QString& value);
  TAlignment TextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(TAlignment value);
  TAlignment DefaultTextAlignment() const { return FDefaultTextAlignment; }
  void SetDefaultTextAlignment(TAlignment value) { FTextAlignment = FDefaultTextAlignment = value; }
  // Stored and copied; the drawing centres nothing by it.
  TVertTextAlign VertTextAlign() const { return FVertTextAlign; }
  void SetVertTextAlign(TVertTextAlign value);
  TPloTextFormat TextFormat() const { return FTextFormat; }
  void SetTextFormat(TPloTextFormat value);
  bool ClipText() const { return FClipText; }
  void SetClipText(bool value);
  TMargins* Margins() const { return FMargins.get(); }
  void SetMargins(const TMargins* value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value) { FCursor = value; }

  // Lines of the text as last measured.
  int NumLines() const { return FNumLines; }
  // Added to the text's starting x (pixels).
  int TextOffset() const { return FTextOffset; }
  void SetTextOffset(int value) { FTextOffset = value; }
  // Draws flat even on a 3D canvas.
  bool Force2D() const { return FForce2D; }
  void SetForce2D(bool value) { FForce2D = value; }

  // The base step, then the text's size and margins on a canvas (the parent's when none
  // is given): with AutoSize the box grows to hold the text.
  void CalcBounds() override;
  void CalcBounds(TCanvas3D& canvas);
  // The text's size split at line breaks: widest line × summed heights of "W" (or of each
  // HTML line); sets NumLines.
  TSize MeasureText(TCanvas3D& canvas);

  void Assign(const TPersistent& source) override;

protected:
  // After SetText changed the text (a shape that keeps the text in another form too
  // follows it here).
  virtual void ShapeTextChanged() {}
  void DrawBackground(TCanvas3D& canvas, const TRect& rect, int angle, int z) override;
  int FirstChildPosition(const TRect& rect) const override;
  bool DrawsIn3D(const TCanvas3D& canvas) const override;
  // The x each line starts at, and the device alignment that goes with it.
  virtual int TextStartX(const TRect& rect, int& textAlign) const;
  // Runs after the text's canvas is prepared, before the lines are drawn.
  virtual void BeforeDrawText(TCanvas3D& canvas) { (void)canvas; }
  virtual void DrawTextLine(TCanvas3D& canvas, const TRect& rect, int x, int y, int z, int angle,
                            const QString& line);
  void SelectFont(TCanvas3D& canvas);
  void DrawText(TCanvas3D& canvas, const TRect& rect, int angle, int z);

  QString FText;
  TAlignment FTextAlignment = taLeftJustify;
  TAlignment FDefaultTextAlignment = taLeftJustify;
  TVertTextAlign FVertTextAlign = vtaCenter;
  TPloTextFormat FTextFormat = ttfNormal;
  bool FClipText = true;
  std::unique_ptr<TMargins> FMargins;
  TCursor FCursor = crDefault;
  int FNumLines = 0;
  int FTextOffset = 0;
  bool FForce2D = false;
  TSize FTextSize;  // as last measured, for the first child's position
};

// A text shape placed either by its owner (a title along the chart's edge, a legend) or at
// a position the user gave. Left and Top are the bounds' top-left corner in panel pixels;
// setting either makes the position the user's.
class TPloCustomShapePosition : public TCustomTextShape {
  PLO_CLASS(TPloCustomShapePosition)
public:
  explicit TPloCustomShapePosition(TCustomPloPanel* parent = nullptr) : TCustomTextShape(parent) {}

  bool CustomPosition() const { return FCustomPosition; }
  void SetCustomPosition(bool value);
  // What CustomPosition starts as for this kind of shape; it is stored when it differs.
  bool DefaultCustom() const { return FDefaultCustom; }
  void SetDefaultCustom(bool value) { FCustomPosition = FDefaultCustom = value; }
  int Left() const { return FShapeBounds.Left; }
  // Moves the bounds keeping their size and sets CustomPosition.
  void SetLeft(int value);
  int Top() const { return FShapeBounds.Top; }
  void SetTop(int value);

  void Assign(const TPersistent& source) override;

private:
  // Sets CustomPosition and moves the bounds, with one repaint.
  void MoveToCustom(int x, int y);

  bool FCustomPosition = false;
  bool FDefaultCustom = false;
};

// The text shape with its properties published: the class of annotations and of the
// demo's text blocks.
class TTextShape : public TPloCustomShapePosition {
  PLO_CLASS(TTextShape)
public:
  explicit TTextShape(TCustomPloPanel* parent = nullptr) : TPloCustomShapePosition(parent) {}
};

// The published properties of a text shape class C (TTextShape, the chart's titles, the
// highlight); a class placed by the user also publishes its position.
template <class C>
void PublishTextShapeProperties(TPropTable<C>& table) {
  using S = TCustomTextShape;
  PublishShapeProperties(table);
  table.Bool("ClipText", &S::ClipText, &S::SetClipText, true);
  table.Integer("Cursor", &S::Cursor, &S::SetCursor, 0).AnyInteger();
  if constexpr (std::is_base_of_v<TPloCustomShapePosition, C>) {
    using P = TPloCustomShapePosition;
    table.Bool("CustomPosition", &P::CustomPosition, &P::SetCustomPosition, false).InstanceDefault(&P::DefaultCustom);
    table.Integer("Left", &P::Left, &P::SetLeft, 0).Stored(&P::CustomPosition);
    table.Integer("Top", &P::Top, &P::SetTop, 0).Stored(&P::CustomPosition);
  }
  table.Object("Margins", &S::Margins);
  table.Enum("TextAlignment", &S::TextAlignment, &S::SetTextAlignment, taLeftJustify)
      .InstanceDefault(&S::DefaultTextAlignment);
  table.Enum("TextFormat", &S::TextFormat, &S::SetTextFormat, ttfNormal);
  table.Enum("VertTextAlign", &S::VertTextAlign, &S::SetVertTextAlign, vtaCenter);
}

// The lines of a text: CR LF and lone LF become CR, then it splits at CR.
QStringList TextShapeLines(const QString& text);

void RegisterTextShapes();

}  // namespace plo
