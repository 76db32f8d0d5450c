#pragma once
// The framed boxes that titles, legends, marks, annotations and tools draw: a rectangle,
// rounded rectangle or ellipse with fill, frame, shadow, emboss, bevel, gradient, picture,
// an optional callout pointer and nested child shapes laid out in a row or a column.
//
// Coordinates are panel pixels; a shape's bounds follow the device rule (right and bottom
// exclusive). Angles are degrees, counter-clockwise on screen.
#include "canvas/Attributes.h"
#include "canvas/Canvas3D.h"
#include "platform/Controls.h"

#include <memory>
#include <vector>

namespace plo {

class TCustomPloPanel;
class TBackImage;
class TPloShapes;
class TPloCustomShape;
// The shape's picture as a persistent (TBackImage is complete only in the panel's header).
TPersistent* PictureObject(TPloCustomShape& shape);

PLO_ENUM(TChartObjectShapeStyle, fosRectangle, fosRoundRectangle, fosEllipse)
PLO_ENUM(TPloShapeLayout, slTopBottom, slLeftRight)
PLO_ENUM(TShapeCalloutSide, csNone, csLeft, csTop, csRight, csBottom)

// ---- brush, frame and visibility ------------------------------------------------------------

// The part every shape-like element shares (shapes, series pointers): a fill brush, a frame
// pen, visibility, and the panel that is repainted when any of them changes.
class TPloCustomShapeBrushPen : public TPersistent {
  PLO_CLASS(TPloCustomShapeBrushPen)
public:
  explicit TPloCustomShapeBrushPen(TCustomPloPanel* parent = nullptr);
  ~TPloCustomShapeBrushPen() override;

  TPloBrush* Brush() const { return FBrush.get(); }
  void SetBrush(const TPloBrush* value);
  TPloPen* Frame() const { return FFrame.get(); }
  void SetFrame(const TPloPen* value);
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool value);
  // What a new element of this owner starts with; Visible is stored when it differs.
  bool DefaultVisible() const { return FDefaultVisible; }
  void SetDefaultVisible(bool value) { FVisible = FDefaultVisible = value; }
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  TCustomPloPanel* ParentChart() const { return FParentChart; }
  virtual void SetParentChart(TCustomPloPanel* value);
  // The element's own rotation, scaling and offset while it is drawn as a group.
  TPloTransform& Transform() { return FTransform; }

  // Repaints the parent panel (nothing without one).
  virtual void Repaint();
  // Called by every change of the brush or the frame.
  void CanvasChanged(TPersistent* sender);

  void Assign(const TPersistent& source) override;

protected:
  std::unique_ptr<TPloBrush> FBrush;
  std::unique_ptr<TPloPen> FFrame;
  bool FVisible = true;
  bool FDefaultVisible = true;
  TCustomPloPanel* FParentChart = nullptr;
  TPloTransform FTransform;
};

class TPloCustomShape;

// ---- callout -------------------------------------------------------------------------------

// A pointer drawn out of one side of a shape. Position, PointPosition, Size and Width are
// percentages: Position along the side, Size of the box's extent across the side, Width of
// the side's length (the pointer's base).
class TShapeCallout : public TPersistent {
  PLO_CLASS(TShapeCallout)
public:
  explicit TShapeCallout(TPloCustomShape* shape = nullptr) : FShape(shape) {}

  TShapeCalloutSide Side() const { return FSide; }
  void SetSide(TShapeCalloutSide value);
  int Position() const { return FPosition; }
  void SetPosition(int value);
  int PointPosition() const { return FPointPosition; }
  void SetPointPosition(int value);
  int Size() const { return FSize; }
  void SetSize(int value);
  int Width() const { return FWidth; }
  void SetWidth(int value);

private:
  void Changed();
  TPloCustomShape* FShape;
  TShapeCalloutSide FSide = csNone;
  int FPosition = 50;
  int FPointPosition = 50;
  int FSize = 25;
  int FWidth = 20;
};

// ---- shapes --------------------------------------------------------------------------------

class TPloCustomShape : public TPloCustomShapeBrushPen {
  PLO_CLASS(TPloCustomShape)
public:
  explicit TPloCustomShape(TCustomPloPanel* parent = nullptr);
  ~TPloCustomShape() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  int Angle() const { return FAngle; }
  void SetAngle(int value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  TBevelCut Bevel() const { return FBevel; }
  void SetBevel(TBevelCut value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int value);
  // Created on first read.
  TPloShapes* Children();
  bool HasChildren() const;
  TPloShapeLayout ChildLayout() const { return FChildLayout; }
  void SetChildLayout(TPloShapeLayout value);
  // The brush's colour.
  TColor Color() const { return FBrush->Color(); }
  void SetColor(TColor value) { FBrush->SetColor(value); }
  TPloCorners* Corners();
  bool HasCorners() const { return FCorners != nullptr; }
  TPloEmboss* Emboss();
  bool HasEmboss() const { return FEmboss != nullptr; }
  TPloFont* Font() const { return FFont.get(); }
  void SetFont(const TPloFont* value);
  TPloGradient* Gradient() { return FBrush->Gradient(); }
  void SetGradient(const TPloGradient* value) { FBrush->SetGradient(value); }
  TBackImage* Picture();
  bool HasPicture() const { return FPicture != nullptr; }
  int RoundSize() const { return FRoundSize; }
  // A positive size also makes the shape a rounded rectangle.
  void SetRoundSize(int value);
  TPloShadow* Shadow() const { return FShadow.get(); }
  void SetShadow(const TPloShadow* value);
  TShapeCallout* ShapeCallout();
  bool HasShapeCallout() const { return FCallout != nullptr; }
  TChartObjectShapeStyle ShapeStyle() const { return FShapeStyle; }
  void SetShapeStyle(TChartObjectShapeStyle value);
  TPloTransparency Transparency() const { return FTransparency; }
  void SetTransparency(int value);  // percent, 0 to 100
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  bool DefaultTransparent() const { return FDefaultTransparent; }
  void SetDefaultTransparent(bool value) { FTransparent = FDefaultTransparent = value; }

  const TRect& ShapeBounds() const { return FShapeBounds; }
  void SetShapeBounds(const TRect& value) { FShapeBounds = value; }
  int Width() const { return FShapeBounds.Width(); }
  void SetWidth(int value) { FShapeBounds.Right = FShapeBounds.Left + value; }
  int Height() const { return FShapeBounds.Height(); }
  void SetHeight(int value) { FShapeBounds.Bottom = FShapeBounds.Top + value; }
  TColor ShadowColor() const { return FShadow->Color(); }
  void SetShadowColor(TColor value) { FShadow->SetColor(value); }
  int ShadowSize() const { return FShadow->Size(); }
  void SetShadowSize(int value) { FShadow->SetSize(value); }

  // Moves the bounds keeping their size, and repaints.
  void MoveTo(TPoint p) { MoveTo(p.X, p.Y); }
  void MoveTo(int x, int y);

  // The auto-size step: with AutoSize the bounds collapse to their top-left corner and
  // grow by each visible child's size (after the child computed its own).
  virtual void CalcBounds();
  // Draws at ShapeBounds with Angle on the parent panel's canvas.
  void Draw();
  // Draws at `rect`, turned by `angle` degrees, at depth `z`, on the parent's canvas.
  void Draw(const TRect& rect, int angle = 0, int z = 0);
  // The same on a given canvas (a parent, when there is one, still supplies the 3D font
  // and the view).
  void Draw(TCanvas3D& canvas, const TRect& rect, int angle = 0, int z = 0);
  // Inside the bounds, edges included; with an angle, inside the bounds turned by
  // Angle mod 360 about their centre.
  bool Clicked(int x, int y) const;
  bool Clicked(TPoint p) const { return Clicked(p.X, p.Y); }

  // The four corners of `r` (top-left, top-right, bottom-right, bottom-left) turned by
  // `angle` degrees about its centre, rounded to pixels.
  static TFourPoints RotatedCorners(const TRect& r, double angle);
  // The outline of the box with its callout, clockwise from the top-left (square corners:
  // the rectangle's corners with the three pointer points inserted on the callout's side).
  std::vector<TPoint> CalloutPolygon(const TRect& r) const;
  // The pointer's base start, tip and base end on the callout's side of `r`, for round
  // size `round` (0 for square corners). False when the side is csNone.
  bool CalloutPoints(const TRect& r, int round, TPoint& baseStart, TPoint& tip, TPoint& baseEnd) const;

  // The class of child shapes (TPloShape) and the editor form's name.
  virtual const TClassInfo& ChildShapeClass() const;
  virtual QString EditorFormName() const { return QStringLiteral("TFormPloShape"); }

  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;
  void SetParentChart(TCustomPloPanel* value) override;

protected:
  // Steps 2 to 4 of drawing: shadow, emboss, picture, fill and frame, bevel.
  virtual void DrawBackground(TCanvas3D& canvas, const TRect& rect, int angle, int z);
  // Where the first child goes: the left edge for slLeftRight, the top for slTopBottom.
  virtual int FirstChildPosition(const TRect& rect) const;
  // Whether the shape draws in 3D on this canvas (a 3D projection and not forced flat).
  virtual bool DrawsIn3D(const TCanvas3D& canvas) const;
  // Selects the shape's fill; hatched brushes keep their lines visible on a same-coloured
  // background.
  void SelectBrush(TCanvas3D& canvas) const;

  void DrawShadowAndEmboss(TCanvas3D& canvas, const TRect& rect, int angle, int z);
  void DrawPicture(TCanvas3D& canvas, const TRect& rect, int z);
  void DrawBox(TCanvas3D& canvas, const TRect& rect, int angle, int z);
  void DrawCallout(TCanvas3D& canvas, const TRect& rect);
  void DrawBevel(TCanvas3D& canvas, const TRect& rect);
  void DrawChildren(TCanvas3D& canvas, const TRect& rect, int angle, int z);

  TAlignment FAlignment = taLeftJustify;
  int FAngle = 0;
  bool FAutoSize = true;
  TBevelCut FBevel = bvNone;
  int FBevelWidth = 2;
  std::unique_ptr<TPloShapes> FChildren;
  TPloShapeLayout FChildLayout = slTopBottom;
  std::unique_ptr<TPloCorners> FCorners;
  std::unique_ptr<TPloEmboss> FEmboss;
  std::unique_ptr<TPloFont> FFont;
  std::unique_ptr<TBackImage> FPicture;
  int FRoundSize = 16;
  std::unique_ptr<TPloShadow> FShadow;
  std::unique_ptr<TShapeCallout> FCallout;
  TChartObjectShapeStyle FShapeStyle = fosRectangle;
  TPloTransparency FTransparency = 0;
  bool FTransparent = false;
  bool FDefaultTransparent = false;
  TRect FShapeBounds;
};

// The published, concrete shape; the class of child shapes.
class TPloShape : public TPloCustomShape {
  PLO_CLASS(TPloShape)
public:
  explicit TPloShape(TCustomPloPanel* parent = nullptr) : TPloCustomShape(parent) {}
};

// ---- child shapes ---------------------------------------------------------------------------

class TPloShapeItem : public TCollectionItem {
  PLO_CLASS(TPloShapeItem)
public:
  explicit TPloShapeItem(TCollection* collection);
  ~TPloShapeItem() override;
  TPloCustomShape* Shape() const { return FShape.get(); }

private:
  std::unique_ptr<TPloCustomShape> FShape;
};

class TPloShapes : public TCollection {
  PLO_CLASS(TPloShapes)
public:
  explicit TPloShapes(TPloCustomShape* owner);
  TPloCustomShape* OwnerShape() const { return FOwnerShape; }
  TPloShapeItem* Item(int index) const { return ItemAs<TPloShapeItem>(index); }
  TPloCustomShape* Shape(int index) const { return Item(index)->Shape(); }
  // A new child shape at the end.
  TPloCustomShape* AddShape();

protected:
  void Update(TCollectionItem* item) override;

private:
  TPloCustomShape* FOwnerShape;
};

// The published properties of a concrete shape class C (TPloShape and the text shapes).
template <class C>
void PublishShapeProperties(TPropTable<C>& table) {
  using S = TPloCustomShape;
  table.Enum("Alignment", &S::Alignment, &S::SetAlignment, taLeftJustify);
  table.Integer("Angle", &S::Angle, &S::SetAngle, 0);
  table.Bool("AutoSize", &S::AutoSize, &S::SetAutoSize, true);
  table.Enum("Bevel", &S::Bevel, &S::SetBevel, bvNone);
  table.Integer("BevelWidth", &S::BevelWidth, &S::SetBevelWidth, 2);
  table.Object("Brush", [](C& c) -> TPersistent* { return c.Brush(); });
  table.Collection("Children", [](C& c) -> TPersistent* { return c.Children(); }).Stored(&S::HasChildren);
  table.Enum("ChildLayout", &S::ChildLayout, &S::SetChildLayout, slTopBottom);
  table.Color("Color", &S::Color, &S::SetColor, clWhite);
  table.Object("Corners", [](C& c) -> TPersistent* { return c.Corners(); }, &S::HasCorners);
  table.Object("Emboss", [](C& c) -> TPersistent* { return c.Emboss(); }, &S::HasEmboss);
  table.Object("Font", [](C& c) -> TPersistent* { return c.Font(); });
  table.Object("Frame", [](C& c) -> TPersistent* { return c.Frame(); });
  // The brush's gradient: stored and copied inside Brush, read from older streams here.
  table.Object("Gradient", [](C& c) -> TPersistent* { return c.Gradient(); })
      .Stored([](const C&) { return false; })
      .NotCopied();
  table.Object("Picture", [](C& c) -> TPersistent* { return PictureObject(c); }, &S::HasPicture);
  table.Integer("RoundSize", &S::RoundSize, &S::SetRoundSize, 16);
  table.Object("Shadow", [](C& c) -> TPersistent* { return c.Shadow(); });
  table.Object("ShapeCallout", [](C& c) -> TPersistent* { return c.ShapeCallout(); }, &S::HasShapeCallout);
  table.Enum("ShapeStyle", &S::ShapeStyle, &S::SetShapeStyle, fosRectangle);
  table.Integer("Transparency", &S::Transparency, &S::SetTransparency, 0).Range(0, 100);
  table.Bool("Transparent", &S::Transparent, &S::SetTransparent, false).InstanceDefault(&S::DefaultTransparent);
  table.Bool("Visible", &S::Visible, &S::SetVisible, true).InstanceDefault(&S::DefaultVisible);
}

void RegisterShapes();

}  // namespace plo
