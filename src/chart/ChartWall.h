#pragma once
// The chart's walls: the back wall behind the plot (also the plot's background in 2D, its
// pen the chart's frame) and, in 3D, the left, bottom and right walls beside it. A wall is
// a plane, or a slab Size pixels thick, over part of the plot box given in percent by
// StartPosition and EndPosition.
//
// TChartWalls holds the four walls of one chart and draws them on the chart's canvas in the
// chart's ChartRect and depth (Width3D); the chart decides when each is drawn.
#include "engine/AxisPanel.h"
#include "panel/Shapes.h"

#include <functional>
#include <span>

namespace plo {

class TChartWalls;

// The screen-space turn of three projected corners of a plane, (p0 − p1) × (p2 − p1): its
// sign tells from which side the plane is seen.
int64_t ScreenTurn(TPoint p0, TPoint p1, TPoint p2);

class TCustomChartWall : public TPloCustomShape {
  PLO_CLASS(TCustomChartWall)
  friend class TChartWalls;

public:
  explicit TCustomChartWall(TCustomPloPanel* parent = nullptr);

  // Drawn only while it is behind the series.
  bool AutoHide() const { return FAutoHide; }
  void SetAutoHide(bool value);
  // A slab's sides drawn darker.
  bool Dark3D() const { return FDark3D; }
  void SetDark3D(bool value);
  // Percent of the plot box: where the wall starts (the top; the back depth for the bottom
  // wall) and ends (the bottom; the front depth).
  int StartPosition() const { return FStart; }
  void SetStartPosition(int value);
  int EndPosition() const { return FEnd; }
  void SetEndPosition(int value);
  // Thickness in pixels: 0 a plane, above 0 a slab.
  int Size() const { return FSize; }
  void SetSize(int value);
  // The colour that is not stored; sets Color too, without a repaint.
  TColor DefaultColor() const { return FBrush->DefaultColor(); }
  void SetDefaultColor(TColor value) { FBrush->SetDefaultColor(value); }

  void Assign(const TPersistent& source) override;

protected:
  // The canvas's pen becomes the wall's; the brush is cleared for a transparent wall,
  // else the wall's colour and brush (hatches kept visible on `backColor`).
  void PrepareCanvas(TCustomPloPanel& chart, TCanvas3D& canvas) const;
  // Sides of a slab are darkened: Dark3D, and a brush that is neither clear nor a picture.
  bool DarkSides() const;
  // Runs `draw` blended by Transparency when the wall is opaque and partly see-through;
  // `corners` are the wall's projected corners (the blended area on canvases without alpha).
  // A picture with filters but no image then filters the blended area.
  void Blended(TCanvas3D& canvas, std::span<const TPoint> corners, const std::function<void()>& draw) const;
  void FilterBlendedArea(TCanvas3D& canvas, const TRect& area) const;
  // The shadow and emboss of a plane seen at a slant: its projected corners shifted.
  using TPloCustomShape::DrawShadowAndEmboss;
  void DrawShadowAndEmboss(TCanvas3D& canvas, std::span<const TPoint> corners) const;
  // The picture's graphic, or null when the wall has no valid picture.
  const TGraphic* PictureGraphic();

private:
  bool FAutoHide = false;
  bool FDark3D = true;
  int FEnd = 100;
  int FSize = 0;
  int FStart = 0;
};

class TChartWall : public TCustomChartWall {
  PLO_CLASS(TChartWall)
public:
  explicit TChartWall(TCustomPloPanel* parent = nullptr) : TCustomChartWall(parent) {}
};

// Silver, see-through until made opaque; its shadow is grey and hidden.
class TChartBackWall : public TChartWall {
  PLO_CLASS(TChartBackWall)
public:
  explicit TChartBackWall(TCustomPloPanel* parent = nullptr);
};

// Light yellow.
class TChartLeftWall : public TChartWall {
  PLO_CLASS(TChartLeftWall)
public:
  explicit TChartLeftWall(TCustomPloPanel* parent = nullptr);
};

// White.
class TChartBottomWall : public TChartWall {
  PLO_CLASS(TChartBottomWall)
public:
  explicit TChartBottomWall(TCustomPloPanel* parent = nullptr);
};

// Silver and hidden.
class TChartRightWall : public TChartWall {
  PLO_CLASS(TChartRightWall)
public:
  explicit TChartRightWall(TCustomPloPanel* parent = nullptr);
};

class TChartWalls : public TPersistent {
  PLO_CLASS(TChartWalls)
public:
  explicit TChartWalls(TCustomAxisPanel* chart = nullptr);
  ~TChartWalls() override;

  TCustomAxisPanel* Chart() const { return FChart; }
  TChartBackWall* Back() const { return FBack.get(); }
  TChartBottomWall* Bottom() const { return FBottom.get(); }
  TChartLeftWall* Left() const { return FLeft.get(); }
  // Created on first read (the chart does not repaint for it).
  TChartRightWall* Right();
  bool HasRight() const { return FRight != nullptr; }
  // Sets every wall's Size.
  void SetSize(int value);
  // The chart's View3DWalls (True without a chart).
  bool Visible() const;
  void SetVisible(bool value);
  void Hide() { SetVisible(false); }
  void Show() { SetVisible(true); }

  // Pixels an axis keeps clear of the wall along it (left axis: left wall, bottom: bottom,
  // right: right, any other: back): that wall's Size when it is visible, 0 when the chart
  // is flat, its 3D walls are off or the right wall was never created.
  int SizeForAxis(const TChartAxis& axis) const;
  // Whether a side wall stands between the viewer and the series as the chart is now
  // projected, so that it is painted after them (always on full-rotation canvases).
  bool LeftWallInFront() const;
  bool RightWallInFront() const;

  // Each draws one wall inside a canvas group named after it, on the chart's canvas during
  // a paint, whatever its Visible: the chart decides which walls are painted when.
  void PaintBack();
  void PaintLeft();
  void PaintRight();
  void PaintBottom();

  // Copies each wall.
  void Assign(const TPersistent& source) override;

private:
  // The screen-space turn of the plane x = `x` of the plot box (top-front, bottom-front,
  // bottom-back): negative when the plane is seen from its other side.
  bool IsSidePlaneReversed(int x) const;
  // Top and bottom of a back or side wall within ChartRect, by its start and end percent.
  void VerticalExtent(const TCustomChartWall& wall, int& top, int& bottom) const;
  // The back wall over `rect`: flat, as a plane or slab at the depth Width3D, then its
  // picture or the chart's back image drawn inside it.
  void DrawBackFlat(TCanvas3D& canvas, const TRect& rect);
  void DrawBack3D(TCanvas3D& canvas, const TRect& rect);
  void DrawBackImage(const TRect& rect);
  // A side wall along the plane x = `x`: a plane at `planeX` from depth 0 to `depth`, or a
  // slab from `slabLeft`, Size pixels wide, from depth 0 to `slabDepth`; its picture is
  // stretched over the plane at `x`.
  void PaintSide(TCustomChartWall& wall, const QString& group, int x, int planeX, int slabLeft, int depth,
                 int slabDepth);

  TCustomAxisPanel* FChart;
  std::unique_ptr<TChartBackWall> FBack;
  std::unique_ptr<TChartBottomWall> FBottom;
  std::unique_ptr<TChartLeftWall> FLeft;
  std::unique_ptr<TChartRightWall> FRight;
};

void RegisterChartWalls();

}  // namespace plo
