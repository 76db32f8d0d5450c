#pragma once
// The drawing attributes every visible element is described with: pens, brushes, fonts,
// gradients, shadows, embosses, corner styles and pictures with filters, plus the colour
// helpers. Each is persistent (published properties with their stored rules), copies with
// Assign, reports every change through its owner's callback, and creates its sub-objects
// on first read.
#include "filters/Filters.h"
#include "platform/Colors.h"
#include "platform/Component.h"
#include "platform/Graphics.h"

#include <QPainterPath>

#include <cstdint>
#include <memory>
#include <span>

namespace plo {

class TPloCanvas;

// ---- colours -------------------------------------------------------------------------------

// 0 opaque .. 100 invisible.
using TPloTransparency = uint8_t;

// The alpha byte in the top byte, the colour's RGB below.
constexpr TColor ColorFrom(TColor color, int alpha) {
  return static_cast<TColor>((static_cast<uint32_t>(alpha & 0xFF) << 24) | (static_cast<uint32_t>(color) & 0xFFFFFFu));
}
constexpr int ColorAlpha(TColor color) { return int((static_cast<uint32_t>(color) >> 24) & 0xFF); }
// Each channel minus q, floored at 0 (system colours resolved first; top byte zero).
TColor ApplyDark(TColor color, int q);
// Each channel plus q, capped at 255.
TColor ApplyBright(TColor color, int q);
// The monochrome grey: g = (R + G + B) div 3 in all three channels.
TColor GrayColor(TColor color);

// ---- pens ----------------------------------------------------------------------------------

PLO_ENUM(TPenEndStyle, esRound, esSquare, esFlat)
PLO_ENUM(TPenJoinStyle, jsRound, jsBevel, jsMitter)

class TPloBrush;

class TPloPen : public TPen {
  PLO_CLASS(TPloPen)
public:
  explicit TPloPen(TNotifyEvent onChange = {});
  ~TPloPen() override;

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // The end and join styles are the pen's cap and join under their published names: one
  // value each, whether set here, with SetCap and SetJoin, or by assigning a plain pen.
  TPenEndStyle EndStyle() const;
  void SetEndStyle(TPenEndStyle value);
  TPenJoinStyle JoinStyle() const;
  void SetJoinStyle(TPenJoinStyle value);
  bool SmallDots() const { return FSmallDots; }
  void SetSmallDots(bool value);
  int SmallSpace() const { return FSmallSpace; }
  void SetSmallSpace(int value);
  void SetWidth(int value) override;

  // Created on first read with the pen's change callback.
  TPloBrush* Fill();
  bool HasFill() const { return FFill != nullptr; }
  // Copies `value` into the fill; null frees it.
  void SetFill(const TPloBrush* value);
  bool IsGradientVisible() const;

  // The owner's defaults: set the value and the remembered default, silently.
  void SetDefaultVisible(bool value) { FVisible = FDefaultVisible = value; }
  void SetDefaultEndStyle(TPenEndStyle value);
  void SetDefaultJoinStyle(TPenJoinStyle value);
  void SetDefaultWidth(int value) { FWidth = FDefaultWidth = value; }
  void SetDefaultColor(TColor value) { FColor = FDefaultColor = value; }
  bool DefaultVisible() const { return FDefaultVisible; }
  TPenEndStyle DefaultEndStyle() const { return FDefaultEndStyle; }
  TPenJoinStyle DefaultJoinStyle() const { return FDefaultJoinStyle; }
  int DefaultWidth() const { return FDefaultWidth; }
  TColor DefaultColor() const { return FDefaultColor; }

  // Width div 2 for a visible pen wider than 1, else 0.
  int HalfWidth() const { return (FVisible && FWidth > 1) ? FWidth / 2 : 0; }
  void Hide() { SetVisible(false); }
  void Show() { SetVisible(true); }

  void Assign(const TPersistent& source) override;

protected:
  bool FVisible = true;
  bool FDefaultVisible = true;
  TPenEndStyle FDefaultEndStyle = esRound;
  TPenJoinStyle FDefaultJoinStyle = jsRound;
  int FDefaultWidth = 1;
  TColor FDefaultColor = clBlack;
  bool FSmallDots = false;
  int FSmallSpace = 0;
  std::unique_ptr<TPloBrush> FFill;
};

// Hidden until made visible; stored only then.
class TPloHiddenPen : public TPloPen {
  PLO_CLASS(TPloHiddenPen)
public:
  explicit TPloHiddenPen(TNotifyEvent onChange = {});
};

class TDarkGrayPen : public TPloPen {
  PLO_CLASS(TDarkGrayPen)
public:
  explicit TDarkGrayPen(TNotifyEvent onChange = {});
};

class TWhitePen : public TPloPen {
  PLO_CLASS(TWhitePen)
public:
  explicit TWhitePen(TNotifyEvent onChange = {});
};

// ---- gradients -----------------------------------------------------------------------------

PLO_ENUM(TGradientDirection, gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft, gdFromCenter, gdFromTopLeft,
         gdFromBottomLeft, gdRadial, gdDiagonalUp, gdDiagonalDown)

// One colour stop.
class TPloGradientColor : public TCollectionItem {
  PLO_CLASS(TPloGradientColor)
public:
  explicit TPloGradientColor(TCollection* collection);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  double Offset() const { return FOffset; }
  void SetOffset(double value);
  TPloTransparency Transparency() const { return FTransparency; }
  void SetTransparency(int value);  // percent, 0 to 100

private:
  TColor FColor = 0;
  double FOffset = 0;
  TPloTransparency FTransparency = 0;
};

class TCustomPloGradient;

// The stops, kept sorted by offset.
class TPloGradientColors : public TCollection {
  PLO_CLASS(TPloGradientColors)
public:
  explicit TPloGradientColors(TCustomPloGradient* gradient);
  TPloGradientColor* Item(int index) const { return ItemAs<TPloGradientColor>(index); }
  // Clamps the offset to 0..1 and inserts before the first stop with a greater offset.
  TPloGradientColor* Add(double offset, TColor color, TPloTransparency transparency = 0);
  using TCollection::Add;
  // True when the list has the default shape (0/1, or 0/0.5/1, and no transparency).
  bool IsDefaultShape() const;

protected:
  void Update(TCollectionItem* item) override;

private:
  TCustomPloGradient* FGradient;
};

class TSubGradient;

class TCustomPloGradient : public TPersistent {
  PLO_CLASS(TCustomPloGradient)
public:
  explicit TCustomPloGradient(TNotifyEvent onChange = {});
  ~TCustomPloGradient() override;

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  TGradientDirection Direction() const { return FDirection; }
  void SetDirection(TGradientDirection value);
  TColor StartColor() const;
  void SetStartColor(TColor value);
  TColor EndColor() const;
  void SetEndColor(TColor value);
  TColor MidColor() const;
  void SetMidColor(TColor value);
  int Balance() const { return FBalance; }
  void SetBalance(int value);
  int Angle() const { return FAngle; }
  void SetAngle(int value);
  int RadialX() const { return FRadialX; }
  void SetRadialX(int value);
  int RadialY() const { return FRadialY; }
  void SetRadialY(int value);

  // Created on first use with the two default stops.
  TPloGradientColors* Colors();
  bool HasColors() const { return FColors != nullptr; }
  TSubGradient* SubGradient();
  bool HasSubGradient() const { return FSubGradient != nullptr; }
  void SetSubGradient(const TSubGradient* value);  // null drops it

  // When set, setting EndColor also sets the first stop.
  bool StartIsEnd() const { return FStartIsEnd; }
  void SetStartIsEnd(bool value) { FStartIsEnd = value; }
  // Restores the last middle colour (initially white).
  void UseMiddleColor() { SetMidColor(FLastMiddle); }
  // Clears the list and adds the two default stops, silently.
  void ResetColors();
  // Back to the class defaults (invisible, top-bottom, white to yellow, no middle).
  void Reset();

  // The owner's defaults, set silently with the values.
  void SetDefaultVisible(bool value) { FVisible = FDefaultVisible = value; }
  void SetDefaultDirection(TGradientDirection value) { FDirection = FDefaultDirection = value; }
  void SetDefaultStartColor(TColor value);
  void SetDefaultEndColor(TColor value);
  void SetDefaultMidColor(TColor value);
  bool DefaultVisible() const { return FDefaultVisible; }
  TGradientDirection DefaultDirection() const { return FDefaultDirection; }
  TColor DefaultStartColor() const { return FDefStart; }
  TColor DefaultEndColor() const { return FDefEnd; }
  TColor DefaultMidColor() const { return FDefMid; }

  void Assign(const TPersistent& source) override;
  TNotifyEvent OnChange;
  void Changed();

  // Fill through the canvas: the gradient is copied into the canvas's own brush gradient
  // and the canvas's FillRect, RoundRect or Polygon paints it (then the sub-gradient).
  // A rectangle (rounded when roundRectSize > 0):
  void Draw(TPloCanvas& canvas, const TRect& rect, int roundRectSize = 0) const;
  // A polygon, each point first projected at depth z when is3D (on a 3D canvas):
  void Draw(TPloCanvas& canvas, std::span<const TPoint> points, bool is3D = false, int z = 0) const;
  // A triangle, with the pen cleared:
  void DrawTriangle(TPloCanvas& canvas, TPoint p0, TPoint p1, TPoint p2, bool is3D = false, int z = 0) const;

private:
  TPloGradientColors* EnsureColors();
  bool FVisible = false;
  bool FDefaultVisible = false;
  TGradientDirection FDirection = gdTopBottom;
  TGradientDirection FDefaultDirection = gdTopBottom;
  TColor FDefStart = clWhite;
  TColor FDefEnd = clYellow;
  TColor FDefMid = clNone;
  TColor FLastMiddle = clWhite;
  int FBalance = 50;
  int FAngle = 0;
  int FRadialX = 0;
  int FRadialY = 0;
  bool FStartIsEnd = false;
  std::unique_ptr<TPloGradientColors> FColors;
  std::unique_ptr<TSubGradient> FSubGradient;
};

class TPloGradient : public TCustomPloGradient {
  PLO_CLASS(TPloGradient)
public:
  using TCustomPloGradient::TCustomPloGradient;
};

// A gradient drawn over its parent's with its own transparency.
class TSubGradient : public TCustomPloGradient {
  PLO_CLASS(TSubGradient)
public:
  explicit TSubGradient(TNotifyEvent onChange = {});
  TPloTransparency Transparency() const { return FTransparency; }
  void SetTransparency(int value);  // percent, 0 to 100
  void Assign(const TPersistent& source) override;

private:
  TPloTransparency FTransparency = 50;
};

// ---- pictures ------------------------------------------------------------------------------

// A picture with an optional chain of image filters; streams the chain as "FilterItems".
class TPloPicture : public TPicture {
  PLO_CLASS(TPloPicture)
public:
  explicit TPloPicture(TNotifyEvent onChange = {});
  ~TPloPicture() override;
  TFilterItems* Filters();
  bool HasFilters() const { return FFilters && FFilters->Count() > 0; }
  // The graphic itself without filters, else a bitmap copy with every filter applied.
  const TGraphic* Filtered();
  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;

private:
  std::unique_ptr<TFilterItems> FFilters;
  std::unique_ptr<TBitmap> FFiltered;
};

// ---- brushes -------------------------------------------------------------------------------

class TPloBrush : public TBrush {
  PLO_CLASS(TPloBrush)
public:
  explicit TPloBrush(TNotifyEvent onChange = {});
  ~TPloBrush() override;

  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor value);
  TPloGradient* Gradient();
  bool HasGradient() const { return FGradient != nullptr; }
  void SetGradient(const TPloGradient* value);  // null frees it
  TPloPicture* Image();
  bool HasImageObject() const { return FImage != nullptr; }
  void SetImage(const TPloPicture* value);  // null frees it
  // An image object exists and its graphic is not empty.
  bool HasImage() const;
  // Style bsClear; frees the image and the gradient.
  void Clear();
  // The construction-time colour (clDefault until the owner sets one); set silently.
  void SetDefaultColor(TColor value);
  TColor DefaultColor() const { return FDefaultColor; }

  void Assign(const TPersistent& source) override;

private:
  TColor FBackColor = clNone;
  TColor FDefaultColor = clDefault;
  std::unique_ptr<TPloGradient> FGradient;
  std::unique_ptr<TPloPicture> FImage;
};

// ---- shadows -------------------------------------------------------------------------------

PLO_ENUM(TShadowDirection, sdLeftTop, sdLeftBottom, sdRightTop, sdRightBottom, sdCenter)

class TPloShadow : public TPersistent {
  PLO_CLASS(TPloShadow)
public:
  explicit TPloShadow(TNotifyEvent onChange = {});

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  int HorizSize() const { return FHorizSize; }
  void SetHorizSize(int value);
  int VertSize() const { return FVertSize; }
  void SetVertSize(int value);
  TShadowDirection Direction() const { return FDirection; }
  void SetDirection(TShadowDirection value);
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool value);
  int SmoothBlur() const { return FSmoothBlur; }
  void SetSmoothBlur(int value);
  TPloTransparency Transparency() const { return FTransparency; }
  void SetTransparency(int value);  // percent, 0 to 100
  bool Clip() const { return FClip; }
  void SetClip(bool value);

  // max(|HorizSize|, |VertSize|); writing sets both.
  int Size() const;
  void SetSize(int value);
  // Fixed at construction: 4 pixels.
  int BlurRadius() const { return FBlurRadius; }
  bool ShouldDraw() const { return FVisible && (FHorizSize != 0 || FVertSize != 0); }
  void Hide() { SetVisible(false); }
  void Show() { SetVisible(true); }

  // The owner's defaults: sets the values and the remembered defaults, silently.
  void InitDefaults(bool visible, TColor color, int size);
  bool DefaultVisible() const { return FDefaultVisible; }
  TColor DefaultColor() const { return FDefaultColor; }
  int DefaultHorizSize() const { return FDefaultHorizSize; }
  int DefaultVertSize() const { return FDefaultVertSize; }

  // The shadow's rectangle for a shape's rectangle, by Direction.
  TRect ShadowRect(const TRect& shape) const;

  // Drawing on a canvas, inside a blending pair when the shadow or the canvas is
  // transparent; smooth (blurred in the back buffer) when Smooth and the canvas has one,
  // flat otherwise. Nothing when Color is clNone or both sizes are 0.
  // A polygon's shadow: every point shifted by (HorizSize, VertSize).
  void Draw(TPloCanvas& canvas, std::span<const TPoint> points) const;
  // A rectangle's, turned by `angle` degrees about its centre, rounded by `roundSize`.
  void Draw(TPloCanvas& canvas, const TRect& rect, double angle = 0, int roundSize = 0) const;
  // An ellipse's, or a pie sector's from startAngle to endAngle (degrees, counter-clockwise
  // from three o'clock), with a hole of donutPercent of the size.
  virtual void DrawEllipse(TPloCanvas& canvas, const TRect& rect, double startAngle = 0, double endAngle = 360,
                           int donutPercent = 0) const;

  TNotifyEvent OnChange;

protected:
  void Changed();
  bool FVisible = true;
  bool FDefaultVisible = true;
  TColor FColor = clSilver;
  TColor FDefaultColor = clSilver;
  int FHorizSize = 0;
  int FVertSize = 0;
  int FDefaultHorizSize = 0;
  int FDefaultVertSize = 0;
  TShadowDirection FDirection = sdRightBottom;
  bool FSmooth = true;
  int FSmoothBlur = 0;
  TPloTransparency FTransparency = 50;
  bool FClip = false;
  int FBlurRadius = 4;
};

// A shadow drawn up and to the left, hidden until made visible.
class TPloEmboss : public TPloShadow {
  PLO_CLASS(TPloEmboss)
public:
  explicit TPloEmboss(TNotifyEvent onChange = {});
};

// ---- fonts ---------------------------------------------------------------------------------

// Whether the user's primary language is Japanese.
bool JapaneseUser();
// The process-wide default face and size (from the message table; 9 points and the
// Japanese Gothic face when the user's language is Japanese).
QString PloDefaultFontName();
int PloDefaultFontSize();

class TPloFont : public TFont {
  PLO_CLASS(TPloFont)
public:
  explicit TPloFont(TNotifyEvent onChange = {});
  ~TPloFont() override;

  void SetColor(TColor value) override;
  TPloBrush* Brush() { return FBrush.get(); }
  const TPloBrush* Brush() const { return FBrush.get(); }
  TPloGradient* Gradient() { return FBrush->Gradient(); }
  TPloPicture* Picture() { return FBrush->Image(); }
  double Depth() const { return FDepth; }
  void SetDepth(double value);
  int InterCharSize() const { return FCharacterExtra; }
  void SetInterCharSize(int value) { SetCharacterExtra(CheckedInteger("InterCharSize", value)); }
  // Size plus the stored fraction.
  double SizeFloat() const { return Size() + FSizeFraction; }
  void SetSizeFloat(double value);
  TPloShadow* Shadow();
  bool HasShadow() const { return FShadow != nullptr; }
  void SetShadow(const TPloShadow* value);
  TPloEmboss* Emboss();
  bool HasEmboss() const { return FEmboss != nullptr; }
  void SetEmboss(const TPloEmboss* value);
  TPloHiddenPen* OutLine();
  bool HasOutLine() const { return FOutLine != nullptr; }
  void SetOutLine(const TPloPen* value);

  // The owner's default colour: sets Color (and the brush's default colour), silently.
  void SetDefaultColor(TColor value);
  TColor DefaultColor() const { return FDefaultColor; }
  // The owner's default style, silently.
  void SetDefaultStyle(TFontStyles value) { FStyle = FDefaultStyle = value; }
  TFontStyles DefaultStyle() const { return FDefaultStyle; }

  void Assign(const TPersistent& source) override;

private:
  std::unique_ptr<TPloBrush> FBrush;
  TColor FDefaultColor = clBlack;
  TFontStyles FDefaultStyle;
  double FDepth = 0;
  double FSizeFraction = 0;
  std::unique_ptr<TPloShadow> FShadow;
  std::unique_ptr<TPloEmboss> FEmboss;
  std::unique_ptr<TPloHiddenPen> FOutLine;
};

// ---- corners -------------------------------------------------------------------------------

PLO_ENUM(TPloCornerStyle, cosRound, cosBevel, cosNone)

class TPloCorner : public TPersistent {
  PLO_CLASS(TPloCorner)
public:
  explicit TPloCorner(TNotifyEvent onChange = {}) : OnChange(std::move(onChange)) {}
  TPloCornerStyle Style() const { return FStyle; }
  void SetStyle(TPloCornerStyle value);
  TNotifyEvent OnChange;

private:
  TPloCornerStyle FStyle = cosRound;
};

class TPloCorners : public TPersistent {
  PLO_CLASS(TPloCorners)
public:
  explicit TPloCorners(TNotifyEvent onChange = {});
  TPloCorner* LeftBottom() { return &FLeftBottom; }
  TPloCorner* LeftTop() { return &FLeftTop; }
  TPloCorner* RightBottom() { return &FRightBottom; }
  TPloCorner* RightTop() { return &FRightTop; }
  // The closed outline of a rectangle whose corners follow the styles, clockwise from
  // the top-left. Round sizes are made even, at least 1 and at most the rectangle's size.
  QPainterPath RoundRectPath(const TRect& r, int roundX, int roundY) const;

private:
  TPloCorner FLeftBottom, FLeftTop, FRightBottom, FRightTop;
};

void RegisterAttributes();

}  // namespace plo
