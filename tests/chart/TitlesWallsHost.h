#pragma once
// An axis panel that owns walls and titles the way a chart does, for tests of their layout
// and drawing: the 3D projection is set for the final chart rectangle before the walls,
// the walls are painted at the Walls stage by `PaintWalls` (back, left, bottom, right by
// default), the titles drawn before the layout take their room first, and the axes keep
// clear of the walls. Counts its repaint requests.
#include "chart/ChartTitle.h"
#include "chart/ChartWall.h"
#include "support/CanvasSupport.h"

#include <functional>
#include <vector>

namespace plo::test {

class TTitlesWallsHost : public TCustomAxisPanel {
public:
  explicit TTitlesWallsHost(TComponent* owner) : TCustomAxisPanel(owner), Walls(this) {
    PaintStages().HookBefore(QStringLiteral("Layout"), [this] {
      for (TChartTitle* t : Titles)
        if (!t->CustomPosition()) t->DrawTitle();
      RectAfterTitles = ChartRect();
    });
    PaintStages().HookBefore(PaintStage::Walls,
                             [this] { Canvas()->Projection(Width3D(), ChartBounds(), ChartRect()); });
    PaintStages().HookAfter(PaintStage::Marks, [this] {
      for (TChartTitle* t : Titles)
        if (t->CustomPosition()) t->DrawTitle();
    });
    PaintWalls = [this] {
      Walls.PaintBack();
      if (!View3D()) return;
      Walls.PaintLeft();
      Walls.PaintBottom();
      if (Walls.Right()->Visible()) Walls.PaintRight();
    };
  }

  int AxisWallSize(const TChartAxis& axis) override { return Walls.SizeForAxis(axis); }
  void Invalidate() override {
    ++Repaints;
    TCustomAxisPanel::Invalidate();
  }

  TChartWalls Walls;
  // Drawn in this order before the layout (those with CustomPosition after the marks).
  std::vector<TChartTitle*> Titles;
  std::function<void()> PaintWalls;
  TRect RectAfterTitles;
  int Repaints = 0;

protected:
  void DrawWalls() override { PaintWalls(); }
};

// The recording canvas that also logs the 3D primitives walls are drawn with, before their
// faces, as "Name(arguments)".
class TWallRecorder : public TRecordingCanvas {
public:
  void RectangleWithZ(const TRect& r, int z) override {
    Log << QStringLiteral("RectangleWithZ(%1,%2,%3,%4,%5)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom).arg(z);
    TRecordingCanvas::RectangleWithZ(r, z);
  }
  void RectangleY(int left, int top, int right, int z0, int z1) override {
    Log << QStringLiteral("RectangleY(%1,%2,%3,%4,%5)").arg(left).arg(top).arg(right).arg(z0).arg(z1);
    TRecordingCanvas::RectangleY(left, top, right, z0, z1);
  }
  void RectangleZ(int left, int top, int bottom, int z0, int z1) override {
    Log << QStringLiteral("RectangleZ(%1,%2,%3,%4,%5)").arg(left).arg(top).arg(bottom).arg(z0).arg(z1);
    TRecordingCanvas::RectangleZ(left, top, bottom, z0, z1);
  }
  void Cube(int left, int right, int top, int bottom, int z0, int z1, bool darkSides, int roundSize) override {
    Log << QStringLiteral("Cube(%1,%2,%3,%4,%5,%6,%7)")
               .arg(left)
               .arg(right)
               .arg(top)
               .arg(bottom)
               .arg(z0)
               .arg(z1)
               .arg(darkSides ? QStringLiteral("dark") : QStringLiteral("plain"));
    TRecordingCanvas::Cube(left, right, top, bottom, z0, z1, darkSides, roundSize);
  }
  using TRecordingCanvas::Cube;
  TVisualBlock* BeginGroup(const QString& name, TVisualBlock* visual, TPloTransform* transform) override {
    Log << QStringLiteral("Begin ") + name;
    return TRecordingCanvas::BeginGroup(name, visual, transform);
  }
  void EndGroup() override { Log << QStringLiteral("End"); }
};

}  // namespace plo::test
