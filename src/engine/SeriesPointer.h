#pragma once
// The symbol drawn at a series point: rectangle, circle, triangles, crosses, star,
// diamond, small dot, hexagon, donut, arrow; flat in 2D or as a solid in 3D, with its own
// pen, brush, gradient, picture, shadow, emboss and transparency. TSeriesPointerItems
// adds optional per-point overrides.
//
// Sizes are half-sizes: a pointer of HorizSize 4 at x = 50 spans 46..54.
#include "panel/Shapes.h"

#include <memory>
#include <vector>

namespace plo {

class TChartSeries;

PLO_ENUM(TSeriesPointerStyle, psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar,
         psDiamond, psSmallDot, psNothing, psLeftTriangle, psRightTriangle, psHexagon, psVisual, psDonut, psArrow)
PLO_ENUM(TPointerSizeUnits, suPixels, suAxis)

// What a pointer needs from the series that draws it: the chart's canvas and view, the
// series' depth band, and the vertical axis's size conversion. The series types implement
// it once the chart and its axes exist; without one a pointer draws at depth Z and only on
// a canvas it is handed.
class IPointerSeries {
public:
  virtual ~IPointerSeries() = default;
  virtual TCanvas3D* PointerCanvas() = 0;
  virtual bool PointerView3D() const = 0;
  virtual int SeriesStartZ() const = 0;
  virtual int SeriesMiddleZ() const = 0;
  virtual int SeriesEndZ() const = 0;
  // Pixels spanned by `size` units of the series' vertical axis.
  virtual int VertAxisSizeToPixels(double size) const = 0;
};

class TSeriesPointer : public TPloCustomShapeBrushPen {
  PLO_CLASS(TSeriesPointer)
public:
  explicit TSeriesPointer(TChartSeries* series = nullptr, IPointerSeries* host = nullptr);
  ~TSeriesPointer() override;

  TChartSeries* Series() const { return FSeries; }
  IPointerSeries* Host() const { return FHost; }
  void SetHost(IPointerSeries* host) { FHost = host; }

  bool Dark3D() const { return FDark3D; }
  void SetDark3D(bool value);
  // Above 0: the outline is the point colour darkened by this much; below 0 brightened.
  int DarkPen() const { return FDarkPen; }
  void SetDarkPen(int value);
  // Half-thickness in depth around the series' middle depth; 0 uses the whole band.
  int Depth() const { return FDepth; }
  void SetDepth(int value);
  bool Draw3D() const { return FDraw3D; }
  void SetDraw3D(bool value);
  TPloEmboss* Emboss();
  bool HasEmboss() const { return FEmboss != nullptr; }
  TPloShadow* Shadow();
  bool HasShadow() const { return FShadow != nullptr; }
  // On: the gradient keeps its own end colour instead of the point colour.
  bool FullGradient() const { return FFullGradient; }
  void SetFullGradient(bool value);
  bool DefaultFullGradient() const { return FDefaultFullGradient; }
  void SetDefaultFullGradient(bool value) { FFullGradient = FDefaultFullGradient = value; }
  TPloGradient* Gradient() { return FBrush->Gradient(); }
  // Half-width and half-height in pixels; values <= 0 become 1.
  int HorizSize() const { return FHorizSize; }
  void SetHorizSize(int value);
  int VertSize() const { return FVertSize; }
  void SetVertSize(int value);
  // The larger half-size; writing sets both.
  int Size() const { return std::max(FHorizSize, FVertSize); }
  void SetSize(int value);
  bool InflateMargins() const { return FInflate; }
  void SetInflateMargins(bool value);
  TPloPen* Pen() const { return FFrame.get(); }
  TPloPicture* Picture();
  bool HasPicture() const { return FPicture != nullptr; }
  // Size in SizeUnits; 0 uses HorizSize and VertSize.
  double SizeFloat() const { return FSizeFloat; }
  void SetSizeFloat(double value);
  TPointerSizeUnits SizeUnits() const { return FSizeUnits; }
  void SetSizeUnits(TPointerSizeUnits value);
  TSeriesPointerStyle Style() const { return FStyle; }
  void SetStyle(TSeriesPointerStyle value);
  TPloTransparency Transparency() const { return FTransparency; }
  void SetTransparency(int value);  // percent, 0 to 100

  bool AllowChangeSize = true;
  // The depth used without an owner series.
  int Z = 0;

  // Depths from the series (MiddleZ ± Depth, else the series' band), or Z without one.
  int StartZ() const;
  int MiddleZ() const;
  int EndZ() const;

  // Half-sizes in pixels for drawing: SizeFloat or HorizSize/VertSize, converted by the
  // vertical axis with suAxis.
  void PixelSizes(int& horiz, int& vert) const;

  // Draws on the series' canvas (nothing without one): own style and brush colour.
  void Draw(TPoint p) { Draw(p.X, p.Y); }
  void Draw(int x, int y);
  void Draw(int px, int py, TColor colorValue, TSeriesPointerStyle style);
  // Selects the pen and brush for a point of colour `colorValue`.
  void PrepareCanvas(TCanvas3D& canvas, TColor colorValue);
  // The figure with half-sizes horiz × vert at (px, py); the canvas pen and brush as
  // selected (PrepareCanvas).
  void DrawPointer(TCanvas3D& canvas, bool is3D, int px, int py, int horiz, int vert, TColor colorValue,
                   TSeriesPointerStyle style);
  // The figure's silhouette in `color`: filled plainly and outlined by the frame's width,
  // without picture, gradient, shadows or transparency (what a series' shadow shows).
  void DrawSilhouette(TCanvas3D& canvas, bool is3D, int px, int py, int horiz, int vert, TColor color,
                      TSeriesPointerStyle style);
  // Whether `p` lies inside the symbol of `style` centred at (x, y).
  bool Clicked(TSeriesPointerStyle style, TPoint p, int x, int y) const;
  bool Clicked(TPoint p, int x, int y) const { return Clicked(FStyle, p, x, y); }

  // Room the symbol needs beyond the first and last points: with a visible pointer and
  // InflateMargins each margin becomes at least the half-size plus the pen's width.
  void CalcHorizMargins(int& leftMargin, int& rightMargin) const;
  void CalcVerticalMargins(int& topMargin, int& bottomMargin) const;
  // The legend symbol: the style centred in `rect`, its half-sizes limited to the rect.
  void DrawLegendShape(TCanvas3D& canvas, TColor color, const TRect& rect, bool drawPen);

  // The outline points of the polygon styles (triangles, diamond, hexagon, arrow) for a
  // box of half-sizes horiz × vert at (px, py); empty for the others.
  static std::vector<TPoint> PolygonPoints(TSeriesPointerStyle style, int px, int py, int horiz, int vert);

  void Repaint() override;
  void Assign(const TPersistent& source) override;

protected:
  void DrawShadows(TCanvas3D& canvas, bool is3D, const TRect& box, int px, int py, int horiz, int vert,
                   TSeriesPointerStyle style);
  void DrawFigure(TCanvas3D& canvas, bool is3D, int px, int py, int horiz, int vert, TSeriesPointerStyle style);
  void DrawPicture(TCanvas3D& canvas, bool is3D, const TRect& box, TSeriesPointerStyle style);

  TChartSeries* FSeries;
  IPointerSeries* FHost;
  bool FDark3D = true;
  int FDarkPen = 0;
  int FDepth = 0;
  bool FDraw3D = true;
  std::unique_ptr<TPloEmboss> FEmboss;
  std::unique_ptr<TPloShadow> FShadow;
  bool FFullGradient = false;
  bool FDefaultFullGradient = false;
  int FHorizSize = 4;
  int FVertSize = 4;
  bool FInflate = true;
  std::unique_ptr<TPloPicture> FPicture;
  double FSizeFloat = 0;
  TPointerSizeUnits FSizeUnits = suPixels;
  TSeriesPointerStyle FStyle = psRectangle;
  TPloTransparency FTransparency = 0;
};

// A series' pointer with optional per-point overrides: entry i, when it exists, replaces
// the series' pointer for point i.
class TSeriesPointerItems : public TSeriesPointer {
  PLO_CLASS(TSeriesPointerItems)
public:
  explicit TSeriesPointerItems(TChartSeries* series = nullptr, IPointerSeries* host = nullptr);
  ~TSeriesPointerItems() override;

  // The entry of point `index`, created on first use as a copy of the series' pointer
  // (the list grows with empty entries up to it, within CheckPaddedIndex).
  TSeriesPointer* ItemFor(int index);
  // The entry of point `index` when it exists, else this pointer.
  TSeriesPointer* PointerOf(int index);
  const TSeriesPointer* PointerOf(int index) const;
  int Count() const { return int(FItems.size()); }
  // Frees the entries and the list; repaints.
  void Clear();
  // Point `index` was deleted: its entry (when within the list) goes too.
  void PointDeleted(int index);
  // Points a and b swapped: their entries swap, so an override stays with its point even
  // when the other point lies beyond the list (which then grows).
  void PointsSwapped(int a, int b);

private:
  std::vector<std::unique_ptr<TSeriesPointer>> FItems;
};

void RegisterSeriesPointer();

}  // namespace plo
