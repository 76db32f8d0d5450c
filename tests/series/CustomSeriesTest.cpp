// The line, area and point series on the axis panel: what one paint draws (recorded calls
// and pixels at the places the layout gives), nulls, stairs, stacking, the whole-series
// path and DisplayLast, margins, clicks, the legend symbol and the copies.
#include "series/AreaSeries.h"
#include "series/LineSeries.h"
#include "series/PointSeries.h"

#include "Initialize.h"

#include "canvas/GDIPlusCanvas.h"
#include "chart/SeriesTypes.h"
#include "engine/AxisPanel.h"
#include "engine/BSpline.h"
#include "engine/ChartAxis.h"
#include "platform/Forms.h"
#include "canvas/CanvasRegistry.h"
#include "support/CanvasSupport.h"
#include "support/EachCanvas.h"
#include "support/ShownChart.h"
#include "support/TextForm.h"
#include "support/BareChart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <limits>
#include <random>

namespace plo {
namespace {

using test::Render;
using test::TTestAxisPanel;

// A flat chart without axes or frame, 10-pixel margins, on the recording canvas.
std::unique_ptr<TTestAxisPanel> NewChart(int width = 420, int height = 320) {
  auto chart = test::NewBareChart(width, height, std::make_unique<test::TRecordingCanvas>());
  chart->SetAxisVisible(false);
  return chart;
}

class CustomSeriesTest : public ::testing::Test {
public:
  void SetUp() override {
    Chart = NewChart();
    Canvas = static_cast<test::TRecordingCanvas*>(Chart->Canvas());
  }
  template <class S>
  S* Add(const std::vector<double>& ys, TColor color = clBlack) {
    auto* s = new S(&Owner);
    s->SetSeriesColor(color);
    for (size_t i = 0; i < ys.size(); ++i) {
      if (s->YMandatory)
        s->AddXY(double(i), ys[i]);
      else
        s->AddXY(ys[i], double(i));
    }
    Chart->AddSeries(s);
    return s;
  }
  // Every call of one paint.
  QStringList Paint() {
    Canvas->Log.clear();
    Render(*Chart);
    return Canvas->Log;
  }
  // The calls of one paint matching `pattern`, without the panel's background.
  QStringList Calls(const QString& pattern) {
    QStringList calls = Paint().filter(QRegularExpression(QStringLiteral("^(") + pattern + QStringLiteral(")\\(")));
    calls.removeIf([](const QString& c) { return c.startsWith(QStringLiteral("Rectangle(0,0,")); });
    return calls;
  }
  static QString At(const TChartSeries& s, int i, const char* call) {
    return QStringLiteral("%1(%2,%3)").arg(QLatin1String(call)).arg(s.CalcXPos(i)).arg(s.CalcYPos(i));
  }
  static QString Call(const char* call, int x, int y) {
    return QStringLiteral("%1(%2,%3)").arg(QLatin1String(call)).arg(x).arg(y);
  }

  TComponent Owner{nullptr};
  std::unique_ptr<TTestAxisPanel> Chart;
  test::TRecordingCanvas* Canvas = nullptr;
};

// ---- creation settings and copies ------------------------------------------------------------

TEST_F(CustomSeriesTest, EachClassStartsWithItsOwnFlags) {
  TLineSeries line(nullptr);
  EXPECT_TRUE(line.DrawLine());
  EXPECT_FALSE(line.DrawArea());
  EXPECT_FALSE(line.Pointer()->Visible());
  EXPECT_FALSE(line.AllowSinglePoint);
  EXPECT_TRUE(line.DrawBetweenPoints);

  THorizLineSeries horizLine(nullptr);
  EXPECT_FALSE(horizLine.YMandatory);
  EXPECT_EQ(horizLine.MandatoryValueList, horizLine.XValues());
  EXPECT_EQ(horizLine.XValues()->Order(), loNone);
  EXPECT_EQ(horizLine.YValues()->Order(), loAscending);
  EXPECT_FALSE(horizLine.CalcVisiblePoints);

  TPointSeries points(nullptr);
  EXPECT_TRUE(points.Pointer()->Visible());
  EXPECT_FALSE(points.DrawLine());
  EXPECT_FALSE(points.DrawArea());
  EXPECT_FALSE(points.ClickableLine());
  EXPECT_EQ(points.Marks()->Callout()->Length(), 0);

  TAreaSeries area(nullptr);
  EXPECT_TRUE(area.DrawArea());
  EXPECT_TRUE(area.DrawLine());
  EXPECT_FALSE(area.Pointer()->Visible());
  EXPECT_EQ(area.AreaBrush()->Color(), TColor(0x808080));
  EXPECT_EQ(area.MultiArea(), maNone);

  THorizAreaSeries horizArea(nullptr);
  EXPECT_FALSE(horizArea.YMandatory);
  EXPECT_EQ(horizArea.Brush()->Gradient()->Direction(), gdRightLeft);
  EXPECT_EQ(horizArea.NumSampleValues(), 10);
}

TEST_F(CustomSeriesTest, CopiesKeepTheTargetsKind) {
  // A line series made from a point series' format is still a line without symbols.
  TPointSeries points(nullptr);
  points.SetStairs(true);
  TLineSeries line(nullptr);
  line.Assign(points);
  EXPECT_TRUE(line.Stairs());
  EXPECT_TRUE(line.DrawLine());
  EXPECT_FALSE(line.Pointer()->Visible());

  // A point series made from a line series' format keeps its symbols and no line.
  TLineSeries other(nullptr);
  other.SetClickableLine(true);
  TPointSeries fromLine(nullptr);
  fromLine.Assign(other);
  EXPECT_TRUE(fromLine.Pointer()->Visible());
  EXPECT_FALSE(fromLine.DrawLine());
  EXPECT_FALSE(fromLine.ClickableLine());

  // Areas of one class copy origin and group; from a line, the pointer is hidden.
  TAreaSeries a(nullptr), b(nullptr);
  a.SetUseYOrigin(true);
  a.SetYOrigin(2.5);
  a.SetStackGroup(3);
  b.Assign(a);
  EXPECT_TRUE(b.UseYOrigin());
  EXPECT_EQ(b.YOrigin(), 2.5);
  EXPECT_EQ(b.StackGroup(), 3);
  TLineSeries withPointer(nullptr);
  withPointer.Pointer()->SetVisible(true);
  TAreaSeries c(nullptr);
  c.Assign(withPointer);
  EXPECT_FALSE(c.Pointer()->Visible());
  EXPECT_TRUE(c.DrawArea());
}

TEST_F(CustomSeriesTest, MultiAreaIsAViewOfStacked) {
  struct TRow {
    const char* name;
    TCustomSeriesStack stacked;
    TMultiArea reads;
  };
  for (const TRow& row : {TRow{"none", cssNone, maNone}, TRow{"overlap", cssOverlap, maNone},
                          TRow{"stack", cssStack, maStacked}, TRow{"stack100", cssStack100, maStacked100}}) {
    SCOPED_TRACE(row.name);
    TAreaSeries area(nullptr);
    area.SetStacked(row.stacked);
    EXPECT_EQ(area.MultiArea(), row.reads);
  }
  TAreaSeries area(nullptr);
  area.SetMultiArea(maStacked100);
  EXPECT_EQ(area.Stacked(), cssStack100);
  area.SetMultiArea(maNone);
  EXPECT_EQ(area.Stacked(), cssNone);
  // Writing what the view reads already keeps an overlap.
  area.SetStacked(cssOverlap);
  area.SetMultiArea(maNone);
  EXPECT_EQ(area.Stacked(), cssOverlap);
}

TEST_F(CustomSeriesTest, RegisteredAsSeriesTypes) {
  for (const char* name : {"TLineSeries", "THorizLineSeries", "TPointSeries", "TAreaSeries", "THorizAreaSeries"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(PloSeriesTypesList().Find(QString::fromLatin1(name)), nullptr);
  }
}

TEST_F(CustomSeriesTest, PointerOverridesFollowDeletedAndSwappedPoints) {
  auto* s = Add<TPointSeries>({1, 2, 3, 4});
  s->Pointer()->ItemFor(2)->SetStyle(psCircle);
  s->Delete(0);
  EXPECT_EQ(s->PointerOf(1)->Style(), psCircle);
  EXPECT_EQ(s->PointerOf(2)->Style(), psRectangle);
  s->SwapValueIndex(1, 2);
  EXPECT_EQ(s->PointerOf(2)->Style(), psCircle);
  EXPECT_EQ(s->PointerOf(1)->Style(), psRectangle);
  // A refused index changes nothing.
  EXPECT_THROW(s->Delete(7), ChartException);
  EXPECT_EQ(s->Count(), 3);
  EXPECT_EQ(s->PointerOf(2)->Style(), psCircle);
}

// ---- visual blocks ---------------------------------------------------------------------------

// A block that notes what it was asked to draw with, and where it stood then.
class TNotingBlock : public TVisualBlock {
public:
  using TVisualBlock::TVisualBlock;
  void Draw(TCanvas3D&, const TLook& look) override {
    ++Draws;
    Look = look;
    DrawnAt = QStringLiteral("%1,%2,%3 %4,%5,%6")
                  .arg(Location()->X())
                  .arg(Location()->Y())
                  .arg(Location()->Z())
                  .arg(Size()->X())
                  .arg(Size()->Y())
                  .arg(Size()->Z());
  }
  int Draws = 0;
  TLook Look;
  QString DrawnAt;
};

// A block with a recognisable location, standing for point `tag`.
std::unique_ptr<TVisualBlock> TaggedBlock(float tag) {
  auto block = std::make_unique<TVisualBlock>(nullptr);
  block->Location()->SetXYZ(tag, 2 * tag, 3 * tag);
  return block;
}

// The tags of the blocks of points 0 .. count - 1 (0: none).
std::vector<float> Tags(const TCustomSeries& s, int count) {
  std::vector<float> tags;
  for (int i = 0; i < count; ++i) tags.push_back(s.Visual(i) ? s.Visual(i)->Location()->X() : 0);
  return tags;
}

// The blocks stay with their points as points go, swap, come in between (in X order) and
// are cleared; an index outside the points is refused with the library's message.
TEST_F(CustomSeriesTest, VisualBlocksFollowTheirPoints) {
  auto* s = Add<TPointSeries>({1, 2, 3, 4});
  EXPECT_FALSE(s->HasVisuals());
  s->SetVisual(1, TaggedBlock(11));
  s->SetVisual(3, TaggedBlock(13));
  EXPECT_TRUE(s->HasVisuals());
  EXPECT_EQ(Tags(*s, 4), (std::vector<float>{0, 11, 0, 13}));
  s->Delete(0);
  EXPECT_EQ(Tags(*s, 3), (std::vector<float>{11, 0, 13}));
  s->SwapValueIndex(0, 2);
  EXPECT_EQ(Tags(*s, 3), (std::vector<float>{13, 0, 11}));
  // X 0.5 goes before the point at X 1 (the first now).
  s->AddXY(0.5, 7);
  EXPECT_EQ(Tags(*s, 4), (std::vector<float>{0, 13, 0, 11}));
  s->SetVisual(1, nullptr);
  EXPECT_EQ(Tags(*s, 4), (std::vector<float>{0, 0, 0, 11}));
  for (const int wrong : {-1, 4}) {
    SCOPED_TRACE(wrong);
    try {
      s->SetVisual(wrong, TaggedBlock(99));
      ADD_FAILURE() << "accepted";
    } catch (const ChartException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Series point index %1 out of bounds (0 to 3).").arg(wrong));
    }
    EXPECT_EQ(Tags(*s, 4), (std::vector<float>{0, 0, 0, 11}));
  }
  s->Clear();
  EXPECT_FALSE(s->HasVisuals());
}

// The blocks are stored with the points, in the binary and the text form, and read back to
// the same points; a stored index outside the points, or a class that is no block, is an
// error, and no block of the list is kept.
TEST_F(CustomSeriesTest, VisualBlocksAreStoredWithThePoints) {
  auto* s = Add<TPointSeries>({1, 2, 3});
  s->SetVisual(0, TaggedBlock(10));
  s->SetVisual(2, TaggedBlock(12));
  s->Visual(2)->Size()->SetXYZ(5, 6, 7);
  s->Visual(2)->SetIsCloneable(false);
  const QByteArray text = test::WriteText(*s);
  EXPECT_TRUE(text.contains("Visuals")) << text.toStdString();
  TPointSeries copy(nullptr);
  test::ReadText(copy, text);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(Tags(copy, 3), (std::vector<float>{10, 0, 12}));
  EXPECT_EQ(copy.Visual(2)->Location()->Z(), 36);
  EXPECT_EQ(copy.Visual(2)->Size()->Y(), 6);
  EXPECT_FALSE(copy.Visual(2)->IsCloneable());
  EXPECT_TRUE(copy.Visual(0)->IsCloneable());
  // Written again, the copy's text is the same.
  EXPECT_EQ(test::WriteText(copy), text);

  struct TRow {
    const char* name;
    QByteArray from, to;  // the stored text changed
    QString message;
  };
  const TRow rows[] = {
      {"index beyond the points", "item [2]", "item [5]",
       QStringLiteral("Series point index 5 out of bounds (0 to 2).")},
      {"not a block class", "Class = 'TVisualBlock'", "Class = 'TPloPen'", QStringLiteral("Class TPloPen not found")},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    QByteArray wrong = text;
    ASSERT_TRUE(wrong.contains(row.from)) << text.toStdString();
    wrong.replace(wrong.lastIndexOf(row.from), row.from.size(), row.to);
    TPointSeries target(nullptr);
    try {
      test::ReadText(target, wrong);
      ADD_FAILURE() << "read";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(row.message)) << e.Message().toStdString();
    }
    // None of the blocks read before the wrong one was kept.
    EXPECT_FALSE(target.HasVisuals());
  }
}

// A point of pointer style psVisual with a block shows the block in the pointer's box
// (x ± HorizSize, y ± VertSize) between the series' depths, with the series' pen, brush,
// transparency and the point's colour; the symbol itself is not
// drawn, and a point without a block shows nothing. The block's box is where a click finds
// the point.
TEST_F(CustomSeriesTest, VisualPointerDrawsThePointsBlockInThePointersBox) {
  auto* s = Add<TPointSeries>({1, 2, 3}, clRed);
  s->SetPointColor(1, clBlue);
  s->SetTransparency(30);
  s->Pointer()->SetStyle(psVisual);
  s->Pointer()->SetHorizSize(6);
  s->Pointer()->SetVertSize(4);
  s->SetVisual(1, std::make_unique<TNotingBlock>(nullptr));
  auto& block = static_cast<TNotingBlock&>(*s->Visual(1));
  const QStringList calls = Paint();
  EXPECT_EQ(block.Draws, 1);
  const int x = s->CalcXPos(1), y = s->CalcYPos(1);
  // Location: the box's centre, the middle depth, the panel's height less y (Z is up).
  EXPECT_EQ(block.DrawnAt, QStringLiteral("%1,%2,%3 12,%4,8")
                               .arg(x)
                               .arg((s->StartZ + s->EndZ) / 2.0)
                               .arg(Chart->Height() - y)
                               .arg(s->EndZ - s->StartZ));
  EXPECT_EQ(block.Look.Color, clBlue);
  EXPECT_EQ(block.Look.Pen, s->LinePen());
  EXPECT_EQ(block.Look.Brush, s->Brush());
  EXPECT_EQ(block.Look.Transparency, 30);
  // No symbol at any point: the background's rectangle is the only one.
  EXPECT_TRUE(calls.filter(QRegularExpression(QStringLiteral("^(Rectangle|Ellipse|Polygon)\\((?!0,0,)"))).isEmpty())
      << calls.join(' ').toStdString();
  // Clicks: inside the box the point, beyond it nothing.
  EXPECT_EQ(s->Clicked(x + 5, y + 3), 1);
  EXPECT_EQ(s->Clicked(x - 5, y - 3), 1);
  EXPECT_EQ(s->Clicked(x + 7, y), -1);
  EXPECT_EQ(s->Clicked(x, y + 5), -1);
}

// ---- one paint -------------------------------------------------------------------------------

// A single point: the point series draws its symbol, line and area series draw nothing.
TEST_F(CustomSeriesTest, SinglePointRulesPerType) {
  struct TRow {
    const char* name;
    std::function<TCustomSeries*(CustomSeriesTest&)> make;
    bool drawsSymbol;
  };
  const TRow rows[] = {
      {"point", [](CustomSeriesTest& t) -> TCustomSeries* { return t.Add<TPointSeries>({5}); }, true},
      {"line", [](CustomSeriesTest& t) -> TCustomSeries* { return t.Add<TLineSeries>({5}); }, false},
      {"area", [](CustomSeriesTest& t) -> TCustomSeries* { return t.Add<TAreaSeries>({5}); }, false},
      {"horizontal area", [](CustomSeriesTest& t) -> TCustomSeries* { return t.Add<THorizAreaSeries>({5}); }, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    TCustomSeries* s = row.make(*this);
    const QStringList calls = Calls(QStringLiteral("Rectangle|Polygon|LineTo|Polyline"));
    if (row.drawsSymbol) {
      const int x = s->CalcXPos(0), y = s->CalcYPos(0);
      ASSERT_EQ(calls.size(), 1) << calls.join(' ').toStdString();
      EXPECT_EQ(calls[0], QStringLiteral("Rectangle(%1,%2,%3,%4)").arg(x - 4).arg(y - 4).arg(x + 5).arg(y + 5));
    } else {
      EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
    }
  }
}

// Point 2 of five is null (its value 9 stays stored).
TEST_F(CustomSeriesTest, NullPointsFollowTreatNulls) {
  struct TRow {
    const char* name;
    TTreatNullsStyle nulls;
    std::vector<std::pair<int, int>> segments;  // (from, to) point indexes drawn
    std::vector<int> pointers;
  };
  const TRow rows[] = {
      {"dont paint", tnDontPaint, {{0, 1}, {3, 4}}, {0, 1, 3, 4}},
      {"skip", tnSkip, {{0, 1}, {1, 3}, {3, 4}}, {0, 1, 3, 4}},
      {"ignore", tnIgnore, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {0, 1, 2, 3, 4}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    auto* s = Add<TLineSeries>({1, 3, 9, 2, 4});
    s->Pointer()->SetVisible(true);
    s->SetNull(2);
    s->SetTreatNulls(row.nulls);
    const QStringList lines = Calls(QStringLiteral("MoveTo|LineTo"));
    QStringList expected;
    for (const auto& [from, to] : row.segments) expected << At(*s, from, "MoveTo") << At(*s, to, "LineTo");
    EXPECT_EQ(lines, expected);
    QStringList pointers;
    for (int i : row.pointers)
      pointers << QStringLiteral("Rectangle(%1,%2,%3,%4)")
                      .arg(s->CalcXPos(i) - 4)
                      .arg(s->CalcYPos(i) - 4)
                      .arg(s->CalcXPos(i) + 5)
                      .arg(s->CalcYPos(i) + 5);
    EXPECT_EQ(Calls(QStringLiteral("Rectangle")), pointers);
  }
}

// The whole-series path (one polyline or polygon) splits where the segments would.
TEST_F(CustomSeriesTest, WholeSeriesPathSplitsAtNullPointsPerTreatNulls) {
  struct TRow {
    const char* name;
    TTreatNullsStyle nulls;
    bool area;
    std::vector<std::vector<int>> paths;  // point indexes of each path drawn
  };
  const TRow rows[] = {
      {"line, dont paint", tnDontPaint, false, {{0, 1}, {3, 4}}},
      {"line, skip", tnSkip, false, {{0, 1, 3, 4}}},
      {"line, ignore", tnIgnore, false, {{0, 1, 2, 3, 4}}},
      {"area, dont paint", tnDontPaint, true, {{0, 1}, {3, 4}}},
      {"area, skip", tnSkip, true, {{0, 1, 3, 4}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    TCustomSeries* s = row.area ? static_cast<TCustomSeries*>(Add<TAreaSeries>({1, 3, 9, 2, 4}))
                                : static_cast<TCustomSeries*>(Add<TLineSeries>({1, 3, 9, 2, 4}));
    s->SetDrawStyle(dsAll);
    s->SetNull(2);
    s->SetTreatNulls(row.nulls);
    const QStringList drawn = Calls(row.area ? QStringLiteral("Polygon") : QStringLiteral("Polyline"));
    const int origin = s->GetOriginPos(4);
    QStringList expected;
    for (const std::vector<int>& path : row.paths) {
      QStringList coordinates;
      for (int i : path) coordinates << QStringLiteral("%1,%2").arg(s->CalcXPos(i)).arg(s->CalcYPos(i));
      if (row.area)
        coordinates << QStringLiteral("%1,%2").arg(s->CalcXPos(path.back())).arg(origin)
                    << QStringLiteral("%1,%2").arg(s->CalcXPos(path.front())).arg(origin);
      expected << (row.area ? QStringLiteral("Polygon(") : QStringLiteral("Polyline(")) + coordinates.join(',') +
                      QStringLiteral(")");
    }
    EXPECT_EQ(drawn, expected);
  }
}

TEST_F(CustomSeriesTest, ValuesThatAreNotFiniteEndTheLine) {
  auto* s = Add<TLineSeries>({1, 3, 2, 4});
  s->YValues()->SetValue(2, std::numeric_limits<double>::quiet_NaN());
  s->SetTreatNulls(tnIgnore);
  // The line runs from point 0 to point 1 and stops: nothing reaches point 3.
  const QString lines = Calls(QStringLiteral("MoveTo|LineTo|LineToEach")).join(' ');
  auto coordinates = [&](int i) { return QStringLiteral("%1,%2").arg(s->CalcXPos(i)).arg(s->CalcYPos(i)); };
  EXPECT_TRUE(lines.contains(coordinates(0))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(coordinates(1))) << lines.toStdString();
  EXPECT_FALSE(lines.contains(coordinates(3))) << lines.toStdString();
  EXPECT_EQ(s->MaxYValue(), 4);  // the ranges skip it too (the value list's rule)
}

TEST_F(CustomSeriesTest, StairsDrawTheHorizontalLegFirstUnlessInverted) {
  for (const bool inverted : {false, true}) {
    SCOPED_TRACE(inverted ? "inverted" : "plain");
    Chart->FreeAllSeries();
    auto* s = Add<TLineSeries>({1, 4, 2});
    s->SetStairs(true);
    s->SetInvertedStairs(inverted);
    const QStringList lines = Calls(QStringLiteral("MoveTo|LineTo"));
    QStringList expected;
    for (int i = 1; i < 3; ++i) {
      const int x0 = s->CalcXPos(i - 1), y0 = s->CalcYPos(i - 1), x1 = s->CalcXPos(i), y1 = s->CalcYPos(i);
      expected << Call("MoveTo", x0, y0) << (inverted ? Call("LineTo", x0, y1) : Call("LineTo", x1, y0))
               << Call("LineTo", x1, y1);
    }
    EXPECT_EQ(lines, expected);
  }
}

// DisplayLast 0.55 of 10 points: points 0 … 5 (Trunc(5.5)) and half the way to point 6.
TEST_F(CustomSeriesTest, DisplayLastShowsAFractionOfTheWholePath) {
  auto* s = Add<TLineSeries>({0, 2, 1, 3, 2, 4, 8, 5, 6, 7});
  s->SetDrawStyle(dsAll);
  s->SetDisplayLast(0.55f);
  const QStringList lines = Calls(QStringLiteral("Polyline"));
  ASSERT_EQ(lines.size(), 1);
  QStringList points;
  for (int i = 0; i <= 5; ++i) points << QStringLiteral("%1,%2").arg(s->CalcXPos(i)).arg(s->CalcYPos(i));
  points << QStringLiteral("%1,%2").arg(s->CalcXPosValue(5.5)).arg(s->CalcYPosValue(6));
  EXPECT_EQ(lines[0], QStringLiteral("Polyline(") + points.join(',') + QStringLiteral(")"));
  // Outside 0 … 1 it shows everything again.
  s->SetDisplayLast(1.5f);
  EXPECT_EQ(s->DisplayLast(), 1.0f);
}

TEST_F(CustomSeriesTest, CurveIsTheCanvasCurveThroughThePoints) {
  auto* s = Add<TLineSeries>({0, 2, 1, 3});
  s->SetDrawStyle(dsCurve);
  // The recording canvas draws a curve through its plain canvas: compare the pixels with a
  // curve drawn there directly.
  const QImage drawn = Render(*Chart);
  std::vector<TPoint> points;
  for (int i = 0; i < 4; ++i) points.emplace_back(s->CalcXPos(i), s->CalcYPos(i));
  Chart->FreeAllSeries();
  // The same curve drawn by hand on the chart without its series.
  Chart->OnAfterDraw = [&](TPersistent*) {
    TCanvas3D& c = *Chart->Canvas();
    TPloPen pen;
    c.AssignVisiblePenColor(pen, clBlack);
    TRect clip = Chart->ChartRect();  // as the chart clips its series
    --clip.Top;
    ++clip.Bottom;
    c.ClipCube(clip, 0, 0);
    c.Curve(points, false);
    c.UnClipRectangle();
  };
  const QImage direct = Render(*Chart);
  Chart->OnAfterDraw = nullptr;
  ASSERT_EQ(drawn.size(), direct.size());
  int different = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      if (drawn.pixel(x, y) != direct.pixel(x, y) && different++ < 5) ADD_FAILURE() << x << "," << y << " " << std::hex << drawn.pixel(x, y) << " " << direct.pixel(x, y);
    }
  EXPECT_EQ(different, 0);
}

// Smoothed draws the interpolating spline of 8 fragments per point through the drawn
// points; the series keeps its own points, so switching it off draws them again unchanged.
TEST_F(CustomSeriesTest, SmoothedDrawsTheSplineThroughThePointsAndOffRestoresThem) {
  const std::vector<double> ys{0, 2, 1, 3, 2, 4, 8, 5, 6, 7};
  auto polyline = [](const std::vector<TPoint>& points) {
    QStringList coordinates;
    for (const TPoint& p : points) coordinates << QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
    return QStringLiteral("Polyline(") + coordinates.join(',') + QStringLiteral(")");
  };
  struct TRow {
    const char* name;
    TCustomSeriesDrawStyle style;
    bool stairs;
  };
  // Whatever the draw style, and without steps: the curve runs through the points.
  const TRow rows[] = {{"segments", dsSegments, false}, {"curve", dsCurve, false}, {"stairs", dsSegments, true}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    auto* s = Add<TLineSeries>(ys);
    s->SetDrawStyle(row.style);
    s->SetStairs(row.stairs);
    s->SetSmoothed(true);
    const QStringList drawn = Calls(QStringLiteral("Polyline|MoveTo|LineTo|PolyBezier"));
    std::vector<TPoint> points;
    for (int i = 0; i < 10; ++i) points.emplace_back(s->CalcXPos(i), s->CalcYPos(i));
    TSmoothPoints smooth;
    smooth.SetInterpolate(true);
    smooth.SetFactor(8);
    const std::vector<TPoint> curve = smooth.Calculate(points.data(), 9);
    ASSERT_EQ(curve.size(), 81u);
    EXPECT_EQ(curve.front(), points.front());
    EXPECT_EQ(curve.back(), points.back());
    EXPECT_EQ(drawn, QStringList{polyline(curve)});

    s->SetSmoothed(false);
    ASSERT_EQ(s->Count(), 10);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ((*s->XValues())[i], double(i));
      EXPECT_EQ((*s->YValues())[i], ys[size_t(i)]);
    }
    EXPECT_FALSE(Calls(QStringLiteral("Polyline|MoveTo|LineTo|PolyBezier")).join(' ').contains(polyline(curve)));
  }
}

TEST_F(CustomSeriesTest, SmoothedAreaFillsUnderTheCurveAndIsStored) {
  auto* s = Add<TAreaSeries>({1, 4, 2, 5});
  s->SetSmoothed(true);
  const QStringList polygons = Calls(QStringLiteral("Polygon"));
  std::vector<TPoint> points;
  for (int i = 0; i < 4; ++i) points.emplace_back(s->CalcXPos(i), s->CalcYPos(i));
  TSmoothPoints smooth;
  smooth.SetInterpolate(true);
  smooth.SetFactor(8);
  std::vector<TPoint> polygon = smooth.Calculate(points.data(), 3);
  const int origin = s->GetOriginPos(3);
  polygon.emplace_back(points.back().X, origin);
  polygon.emplace_back(points.front().X, origin);
  ASSERT_EQ(polygons.size(), 1);
  QStringList coordinates;
  for (const TPoint& p : polygon) coordinates << QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
  EXPECT_EQ(polygons[0], QStringLiteral("Polygon(") + coordinates.join(',') + QStringLiteral(")"));

  // Written only when on, read back, and copied.
  EXPECT_TRUE(test::WriteText(*s).contains("Smoothed = True"));
  TAreaSeries read(nullptr), copy(nullptr);
  test::ReadText(read, test::WriteText(*s));
  EXPECT_TRUE(read.Smoothed());
  copy.Assign(*s);
  EXPECT_TRUE(copy.Smoothed());
  s->SetSmoothed(false);
  EXPECT_FALSE(test::WriteText(*s).contains("Smoothed"));
}

TEST_F(CustomSeriesTest, OutlineIsDrawnUnderTheLineWiderByItsWidth) {
  auto* s = Add<TLineSeries>({1, 3});
  s->SetSeriesColor(clRed);
  s->LinePen()->SetWidth(2);
  s->OutLine()->SetVisible(true);
  s->OutLine()->SetWidth(3);
  s->OutLine()->SetColor(clBlue);
  const QImage image = Render(*Chart);
  // Across the middle of the segment: blue on both sides of the red line, 5 pixels in all.
  const int x = (s->CalcXPos(0) + s->CalcXPos(1)) / 2;
  const int y = (s->CalcYPos(0) + s->CalcYPos(1)) / 2;
  int red = 0, blue = 0;
  for (int dy = -8; dy <= 8; ++dy) {
    const QRgb p = image.pixel(x, y + dy);
    red += p == qRgb(255, 0, 0);
    blue += p == qRgb(0, 0, 255);
  }
  EXPECT_GE(red, 2);
  EXPECT_GE(blue, 2);
}

// Across a level line the outline shows its width on each side of the line, in the segment
// pass and in the whole-series path alike.
TEST_F(CustomSeriesTest, OutlineShowsItsWidthOnEachSideOfTheLine) {
  struct TRow {
    const char* name;
    int lineWidth, outlineWidth;
    TCustomSeriesDrawStyle style;
  };
  const TRow rows[] = {
      {"segments, 2 and 3", 2, 3, dsSegments},
      {"segments, 1 and 1", 1, 1, dsSegments},
      {"whole path, 2 and 3", 2, 3, dsAll},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    auto* s = Add<TLineSeries>({2, 2, 2});
    s->SetSeriesColor(clRed);
    s->SetDrawStyle(row.style);
    s->LinePen()->SetWidth(row.lineWidth);
    s->OutLine()->SetVisible(true);
    s->OutLine()->SetWidth(row.outlineWidth);
    s->OutLine()->SetColor(clBlue);
    const QImage image = Render(*Chart);
    const int x = (s->CalcXPos(0) + s->CalcXPos(1)) / 2, y = s->CalcYPos(0);
    int red = 0, blue = 0;
    for (int dy = -20; dy <= 20; ++dy) {
      const QRgb p = image.pixel(x, y + dy);
      red += p == qRgb(255, 0, 0);
      blue += p == qRgb(0, 0, 255);
    }
    EXPECT_EQ(red, row.lineWidth);
    EXPECT_EQ(blue, 2 * row.outlineWidth);
  }
}

// ---- shadow and emboss in 2D ------------------------------------------------------------------

// The series' shadow (emboss) shows what the series shows, in its colour, moved by its offset
// (right and down; the emboss left and up): the area's band, the line, the symbols, for the
// segments and the whole-series path alike, on both canvases.
TEST_F(CustomSeriesTest, ShadowAndEmbossShowTheSeriesMovedInTheirColour) {
  struct TRow {
    const char* name;
    bool area, line, pointer, emboss;
    TCustomSeriesDrawStyle style;
  };
  const TRow rows[] = {
      {"area", true, true, false, false, dsSegments},
      {"area, whole path", true, true, false, false, dsAll},
      {"line", false, true, false, false, dsSegments},
      {"points", false, false, true, false, dsSegments},
      {"points with a line, whole path", false, true, true, false, dsAll},
      {"area emboss", true, true, false, true, dsSegments},
      {"points emboss", false, false, true, true, dsSegments},
  };
  for (const char* canvasClass : test::CanvasClasses) {
    for (const TRow& row : rows) {
      SCOPED_TRACE(std::string(canvasClass) + ", " + row.name);
      Chart->FreeAllSeries();
      Chart->SetCanvas(CreateCanvasByName(QString::fromLatin1(canvasClass)));
      TCustomSeries* s = row.area ? static_cast<TCustomSeries*>(new TAreaSeries(&Owner))
                                  : static_cast<TCustomSeries*>(new TLineSeries(&Owner));
      s->SetSeriesColor(clRed);
      for (double x : {10.0, 11.0, 12.0}) s->AddXY(x, 4);
      s->SetDrawLine(row.line);
      s->SetDrawStyle(row.style);
      s->LinePen()->SetWidth(5);
      if (row.pointer) {
        s->Pointer()->SetVisible(true);
        s->Pointer()->SetHorizSize(6);
        s->Pointer()->SetVertSize(6);
      }
      TPloShadow& effect = row.emboss ? static_cast<TPloShadow&>(*s->Emboss()) : *s->Shadow();
      effect.SetVisible(true);
      effect.SetColor(clBlue);
      effect.SetHorizSize(100);
      effect.SetVertSize(20);
      Chart->AddSeries(s);
      Chart->BottomAxis()->SetMinMax(0, 20);
      Chart->LeftAxis()->SetMinMax(0, 10);
      const QImage image = Render(*Chart);
      // Inside the band below point 1 (the area), on the line, or in the symbol: the series
      // there, its shadow at the offset.
      const int sign = row.emboss ? -1 : 1;
      // (3 pixels right of the point, clear of the area's line from the origin to it.)
      const int x = s->CalcXPos(1) + 3, y = s->CalcYPos(1) + (row.area ? 10 : 0);
      EXPECT_EQ(image.pixel(x, y), qRgb(255, 0, 0));
      EXPECT_EQ(image.pixel(x + sign * 100, y + sign * 20), qRgb(0, 0, 255));
      // Beside the series' first point, where no shadow reaches, the background.
      EXPECT_EQ(image.pixel(s->CalcXPos(0) - sign * 20, y + sign * 20), image.pixel(15, 15));
    }
  }
}

// ---- areas: pixels at the places the layout gives ------------------------------------------

TEST_F(CustomSeriesTest, AreaFillsBetweenTheLineAndTheOrigin) {
  struct TRow {
    const char* name;
    bool useOrigin;
  };
  for (const TRow& row : {TRow{"axis end", false}, TRow{"origin 2", true}}) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    auto* s = Add<TAreaSeries>({4, 4, 4}, clGreen);
    s->AreaLinesPen()->SetVisible(false);
    s->SetUseYOrigin(row.useOrigin);
    s->SetYOrigin(2);
    Chart->LeftAxis()->SetMinMax(0, 5);
    const QImage image = Render(*Chart);
    const QRgb back = image.pixel(2, 2);
    const int x = s->CalcXPos(1) + 3;
    const int top = s->CalcYPos(1), origin = s->GetOriginPos(1);
    EXPECT_EQ(origin, row.useOrigin ? s->CalcYPosValue(2) : Chart->LeftAxis()->IEndPos);
    EXPECT_EQ(image.pixel(x, top + 3), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(x, origin - 2), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(x, top - 3), back);
    if (row.useOrigin) {
      EXPECT_EQ(image.pixel(x, origin + 3), back);
    }
  }
}

// ---- stacking --------------------------------------------------------------------------------

TEST_F(CustomSeriesTest, StackedSeriesOfOneClassAddUp) {
  auto* a = Add<TLineSeries>({1, 2, 3});
  auto* b = Add<TLineSeries>({4, 0, 1});
  for (TLineSeries* s : {a, b}) s->SetStacked(cssStack);
  Render(*Chart);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b->StackedValue(i), (*a->YValues())[i] + (*b->YValues())[i]);
    EXPECT_EQ(b->CalcYPos(i), b->CalcYPosValue((*a->YValues())[i] + (*b->YValues())[i]));
    EXPECT_EQ(a->CalcYPos(i), a->CalcYPosValue((*a->YValues())[i]));
  }
  EXPECT_EQ(b->MaxYValue(), 5);
  EXPECT_EQ(b->MinYValue(), 2);

  for (TLineSeries* s : {a, b}) s->SetStacked(cssStack100);
  Render(*Chart);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(b->StackedValue(i), 100) << i;
  EXPECT_DOUBLE_EQ(a->StackedValue(0), 20);
  EXPECT_EQ(b->MaxYValue(), 100);
  EXPECT_EQ(Chart->LeftAxis()->IMaximum, 100);
}

TEST_F(CustomSeriesTest, ZeroHundredPercentTotalPutsThePointAtTheAxisEnd) {
  auto* a = Add<TAreaSeries>({0, 1});
  auto* b = Add<TAreaSeries>({0, 1});
  for (TAreaSeries* s : {a, b}) s->SetMultiArea(maStacked100);
  Render(*Chart);
  EXPECT_EQ(b->CalcYPos(0), Chart->LeftAxis()->IEndPos);
  EXPECT_EQ(b->CalcYPos(1), b->CalcYPosValue(100));
}

TEST_F(CustomSeriesTest, StackedAreasStackWithinTheirGroupOnly) {
  auto* a = Add<TAreaSeries>({1, 2});
  auto* b = Add<TAreaSeries>({3, 4});
  auto* c = Add<TAreaSeries>({5, 6});
  for (TAreaSeries* s : {a, b, c}) s->SetMultiArea(maStacked);
  c->SetStackGroup(1);
  Render(*Chart);
  EXPECT_EQ(b->StackedValue(1), 6);
  EXPECT_EQ(b->GetOriginPos(1), b->CalcYPosValue(2));  // b's area starts on top of a's
  EXPECT_EQ(c->StackedValue(1), 6);                     // alone in its group
  EXPECT_EQ(c->GetOriginPos(1), c->CalcYPosValue(0));
  // Without a chart a series stacks on nothing.
  TAreaSeries alone(nullptr);
  alone.AddXY(0, 7);
  alone.SetMultiArea(maStacked);
  EXPECT_EQ(alone.StackedValue(0), 7);
}

// ---- margins ---------------------------------------------------------------------------------

TEST_F(CustomSeriesTest, MarginsMakeRoomForPointersAndPens) {
  struct TRow {
    const char* name;
    std::function<void(TCustomSeries&)> setup;
    int horiz, vert;  // each margin on that axis
  };
  const TRow rows[] = {
      // HorizSize 4 + 1 (pen width 1 div 2, and a pixel); vertically 4 + 0.
      {"pointer", [](TCustomSeries& s) { s.Pointer()->SetVisible(true); }, 5, 4},
      {"pointer without pen",
       [](TCustomSeries& s) {
         s.Pointer()->SetVisible(true);
         s.Pointer()->Pen()->SetVisible(false);
       },
       5, 5},
      {"pointer not inflating",
       [](TCustomSeries& s) {
         s.Pointer()->SetVisible(true);
         s.Pointer()->SetInflateMargins(false);
       },
       0, 0},
      // Round(4 * 0.5) + 1 = 3; with stairs the whole width.
      {"pen 4", [](TCustomSeries& s) { s.LinePen()->SetWidth(4); }, 3, 3},
      {"pen 5", [](TCustomSeries& s) { s.LinePen()->SetWidth(5); }, 3, 3},  // 2.5 rounds to 2
      {"pen 4 stairs",
       [](TCustomSeries& s) {
         s.LinePen()->SetWidth(4);
         s.SetStairs(true);
       },
       4, 4},
      {"outline 6",
       [](TCustomSeries& s) {
         s.OutLine()->SetVisible(true);
         s.OutLine()->SetWidth(6);
       },
       6, 6},
      {"not inflating",
       [](TCustomSeries& s) {
         s.LinePen()->SetWidth(4);
         s.SetInflateMargins(false);
       },
       0, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    TLineSeries s(nullptr);
    s.AddXY(0, 1);
    row.setup(s);
    int left = 0, right = 0, top = 0, bottom = 0;
    s.CalcHorizMargins(left, right);
    s.CalcVerticalMargins(top, bottom);
    EXPECT_EQ(left, row.horiz);
    EXPECT_EQ(right, row.horiz);
    EXPECT_EQ(top, row.vert);
    EXPECT_EQ(bottom, row.vert);
  }
}

// ---- clicks ----------------------------------------------------------------------------------

class CustomSeriesClickTest : public CustomSeriesTest {
protected:
  TLineSeries* Line() {
    auto* s = Add<TLineSeries>({1, 5, 2, 6, 3, 7, 4});
    Render(*Chart);
    return s;
  }
  static TPoint Between(const TChartSeries& s, int a, int b) {
    return TPoint((s.CalcXPos(a) + s.CalcXPos(b)) / 2, (s.CalcYPos(a) + s.CalcYPos(b)) / 2);
  }
};

TEST_F(CustomSeriesClickTest, ASegmentAnswersItsFirstPointOrItsLastOnAnInvertedAxis) {
  for (const bool inverted : {false, true}) {
    SCOPED_TRACE(inverted ? "inverted" : "plain");
    Chart->FreeAllSeries();
    Chart->BottomAxis()->SetInverted(inverted);
    TLineSeries* s = Line();
    const TPoint p = Between(*s, 3, 4);
    EXPECT_EQ(s->Clicked(p.X, p.Y), inverted ? 4 : 3);
    EXPECT_EQ(s->Clicked(s->CalcXPos(5), s->CalcYPos(5)), 5);  // a point itself
    EXPECT_EQ(s->Clicked(p.X, p.Y - 40), -1);
  }
}

TEST_F(CustomSeriesClickTest, StairsAreClickedOnTheirLegs) {
  TLineSeries* s = Line();
  s->SetStairs(true);
  Render(*Chart);
  // The horizontal leg from point 3 runs at point 3's height to point 4's X.
  const int x = (s->CalcXPos(3) + s->CalcXPos(4)) / 2;
  EXPECT_EQ(s->Clicked(x, s->CalcYPos(3)), 3);
  EXPECT_EQ(s->Clicked(x, s->CalcYPos(4)), -1);
  s->SetInvertedStairs(true);
  EXPECT_EQ(s->Clicked(x, s->CalcYPos(4)), 3);
}

TEST_F(CustomSeriesClickTest, ClickToleranceWidensTheSegment) {
  TLineSeries* s = Line();
  // A horizontal run: points 0 and 1 of a flat series.
  Chart->FreeAllSeries();
  s = Add<TLineSeries>({3, 3, 3});
  Render(*Chart);
  const int x = (s->CalcXPos(0) + s->CalcXPos(1)) / 2, y = s->CalcYPos(0);
  EXPECT_EQ(s->Clicked(x, y + 1), 0);
  EXPECT_EQ(s->Clicked(x, y + 3), -1);
  s->SetClickTolerance(2);
  EXPECT_EQ(s->Clicked(x, y + 3), 0);
}

TEST_F(CustomSeriesClickTest, AreasAreClickedInsideTheirBand) {
  auto* s = Add<TAreaSeries>({4, 4, 4});
  Chart->LeftAxis()->SetMinMax(0, 5);
  Render(*Chart);
  const int x = (s->CalcXPos(0) + s->CalcXPos(1)) / 2;
  EXPECT_EQ(s->Clicked(x, (s->CalcYPos(0) + s->GetOriginPos(0)) / 2), 0);
  EXPECT_EQ(s->Clicked(x, s->CalcYPos(0) - 10), -1);
}

TEST_F(CustomSeriesClickTest, PointerClicksAnswerTheirPointAndNotTheGapBetween) {
  auto* s = Add<TPointSeries>({1, 5, 2, 6, 3});
  Render(*Chart);
  EXPECT_EQ(s->Clicked(s->CalcXPos(4) + 3, s->CalcYPos(4) - 3), 4);
  EXPECT_EQ(s->ClickedPointer(s->CalcXPos(4) + 3, s->CalcYPos(4) - 3), 4);
  const TPoint gap = Between(*s, 2, 3);
  EXPECT_EQ(s->Clicked(gap.X, gap.Y), -1);
  EXPECT_EQ(s->Clicked(s->CalcXPos(4) + 4, s->CalcYPos(4)), -1);  // |dx| < HorizSize
  s->Pointer()->SetStyle(psNothing);
  EXPECT_EQ(s->ClickedPointer(s->CalcXPos(4) + 3, s->CalcYPos(4)), -1);
}

// Through the chart: a press on the pointer of point 4 is a pointer click, and the series'
// OnClickPointer hears it.
TEST(CustomSeriesChartClickTest, PressOnAPointerRunsOnClickPointer) {
  TForm form(nullptr);
  TChart* chart = test::PlaceChart(form);
  auto* s = new TLineSeries(&form);
  for (int i = 0; i < 7; ++i) s->AddXY(i, 1 + i % 3);
  s->Pointer()->SetVisible(true);
  chart->AddSeries(s);
  test::ShowActive(form);
  chart->Repaint();
  QApplication::processEvents();
  int calls = 0, index = -1, seriesIndex = -1;
  s->OnClickPointer = [&](TCustomSeries* sender, int i, int, int) {
    EXPECT_EQ(sender, s);
    ++calls;
    index = i;
  };
  chart->OnClickSeries = [&](TCustomChart*, TChartSeries*, int i, TMouseButton, TShiftState, int, int) {
    seriesIndex = i;
    chart->SetCancelMouse(false);
  };
  const QPoint at(s->CalcXPos(4) + 2, s->CalcYPos(4) + 1);
  QTest::mouseClick(chart->Handle(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(seriesIndex, 4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(index, 4);
  // The middle of a segment is a series click, not a pointer click.
  calls = 0;
  const QPoint between((s->CalcXPos(1) + s->CalcXPos(2)) / 2, (s->CalcYPos(1) + s->CalcYPos(2)) / 2);
  QTest::mouseClick(chart->Handle(), Qt::LeftButton, Qt::NoModifier, between);
  EXPECT_EQ(seriesIndex, 1);
  EXPECT_EQ(calls, 0);
}

// ---- legend ----------------------------------------------------------------------------------

TEST_F(CustomSeriesTest, LegendSymbolIsTheLineWithThePointerOverItInItsProportion) {
  auto* s = Add<TLineSeries>({1, 2});
  s->SetSeriesColor(clRed);
  s->Pointer()->SetVisible(true);
  s->Pointer()->SetHorizSize(6);
  s->Pointer()->SetVertSize(3);
  Canvas->Log.clear();
  const TRect rect(100, 100, 140, 120);  // 40 x 20: halves 20 x 10, kept at 2:1, capped at 6 x 3
  s->DrawLegend(-1, rect);
  const QStringList calls = Canvas->Log.filter(QRegularExpression(QStringLiteral("^(Rectangle|LineTo|MoveTo|Line)\\(")));
  ASSERT_GE(calls.size(), 2) << calls.join(' ').toStdString();
  EXPECT_EQ(calls.last(), QStringLiteral("Rectangle(114,107,127,114)"));  // 120 ± 6, 110 ± 3 (right, bottom + 1)
  const int lineAt = calls.indexOf(QRegularExpression(QStringLiteral("^(LineTo|Line)\\(.*110\\)$")));
  EXPECT_GE(lineAt, 0) << calls.join(' ').toStdString();
  EXPECT_LT(lineAt, calls.size() - 1);  // the line first, the pointer over it
}

}  // namespace
}  // namespace plo

namespace plo {
namespace {

// ---- long lines ------------------------------------------------------------------------------

// A random walk of `n` points, X ascending.
std::vector<double> Walk(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> step(0, 1);
  std::vector<double> ys(static_cast<size_t>(n));
  double y = 0;
  for (double& v : ys) v = y += step(random);
  return ys;
}

// A long plain line is drawn reduced per screen column with the pixels of every segment:
// the same series with one point colour set (to its own colour) draws segment by segment.
TEST_F(CustomSeriesTest, LongLineReducedPerColumnLightsThePixelsOfEverySegment) {
  struct TRow {
    const char* name;
    int points;
    unsigned seed;
  };
  for (const TRow& row : {TRow{"few", 50, 1}, TRow{"dense", 20000, 2}, TRow{"very dense", 100000, 3}}) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    auto* s = Add<TLineSeries>(Walk(row.points, row.seed), clBlack);
    const QStringList calls = Calls(QStringLiteral("LineToEach|LineTo"));
    ASSERT_EQ(calls.size(), 1) << "one call for the whole line";
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("LineToEach(")));
    const QImage reduced = Render(*Chart);
    s->SetPointColor(0, clBlack);
    EXPECT_GT(Calls(QStringLiteral("LineTo")).size(), 1);
    const QImage perSegment = Render(*Chart);
    int different = 0;
    for (int y = 0; y < reduced.height(); ++y)
      for (int x = 0; x < reduced.width(); ++x) different += reduced.pixel(x, y) != perSegment.pixel(x, y);
    EXPECT_EQ(different, 0);
  }
}

TEST_F(CustomSeriesTest, LongLineWithSymbolsOrAWidePenDrawsEverySegment) {
  struct TRow {
    const char* name;
    std::function<void(TLineSeries&)> setup;
  };
  const TRow rows[] = {
      {"symbols", [](TLineSeries& s) { s.Pointer()->SetVisible(true); }},
      {"wide pen", [](TLineSeries& s) { s.LinePen()->SetWidth(2); }},
      {"dashed pen", [](TLineSeries& s) { s.LinePen()->SetStyle(psDash); }},
      {"stairs", [](TLineSeries& s) { s.SetStairs(true); }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    auto* s = Add<TLineSeries>(Walk(200, 7));
    row.setup(*s);
    EXPECT_TRUE(Calls(QStringLiteral("LineToEach")).isEmpty());
    EXPECT_GE(Calls(QStringLiteral("LineTo")).size(), 199);
  }
}

}  // namespace
}  // namespace plo

namespace plo {
namespace {

// ---- stamped symbols -------------------------------------------------------------------------

// The largest difference of one colour channel between two pictures (0 … 255).
int LargestChannelDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

// A canvas that counts the pictures drawn on it.
template <class Canvas>
class TCountingCanvas : public Canvas {
public:
  int Pictures = 0;
  void Draw(int x, int y, const TGraphic& graphic) override {
    ++Pictures;
    Canvas::Draw(x, y, graphic);
  }
  using Canvas::Draw;
};

// Many points with one symbol are drawn by stamping one picture of it; a style event (which
// may choose another symbol per point) draws each symbol. On the plain canvas the pictures
// are the same pixel for pixel; on the anti-aliased one the stamp sits on whole pixels.
TEST(CustomSeriesStampTest, StampedSymbolsAreTheDrawnSymbols) {
  struct TRow {
    const char* name;
    bool smooth;
    TSeriesPointerStyle style;
    int largestDifference;
  };
  const TRow rows[] = {
      {"plain rectangle", false, psRectangle, 0}, {"plain circle", false, psCircle, 0},
      {"plain triangle", false, psTriangle, 0},   {"plain star", false, psStar, 0},
      // Anti-aliased edges blend with what lies under them once instead of as drawn.
      {"smooth circle", true, psCircle, 1},       {"smooth rectangle", true, psRectangle, 1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto chart = NewChart(500, 400);
    int* pictures = nullptr;
    if (row.smooth) {
      auto canvas = std::make_unique<TCountingCanvas<TGDIPlusCanvas>>();
      pictures = &canvas->Pictures;
      chart->SetCanvas(std::move(canvas));
    } else {
      auto canvas = std::make_unique<TCountingCanvas<TPloCanvas3D>>();
      pictures = &canvas->Pictures;
      chart->SetCanvas(std::move(canvas));
    }
    TComponent owner(nullptr);
    auto* s = new TPointSeries(&owner);
    s->SetSeriesColor(clRed);
    s->Pointer()->SetStyle(row.style);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 0; i < 2000; ++i) s->AddXY(u(random), u(random));
    chart->AddSeries(s);
    const QImage stamped = Render(*chart);
    EXPECT_EQ(*pictures, 2000) << "one stamp per point";
    *pictures = 0;
    s->OnGetPointerStyle = [](TChartSeries*, int, TSeriesPointerStyle&) {};
    const QImage drawn = Render(*chart);
    EXPECT_EQ(*pictures, 0) << "each symbol drawn";
    const int largest = LargestChannelDifference(stamped, drawn);
    ::testing::Test::RecordProperty(std::string("largest_difference_") + row.name, largest);
    EXPECT_LE(largest, row.largestDifference);
    chart.reset();
  }
}

}  // namespace
}  // namespace plo

namespace plo {
namespace {

// ---- 3D ribbons and areas --------------------------------------------------------------------

// The recording canvas that also logs the 3D planes as asked, before projection:
// "Plane3D(ax,ay,bx,by)". Side faces of an area are the vertical ones (ax = bx).
class TPlaneRecordingCanvas : public test::TRecordingCanvas {
public:
  QStringList Planes;
  void Plane3D(TPoint a, TPoint b, int z0, int z1) override {
    Planes << QStringLiteral("Plane3D(%1,%2,%3,%4)").arg(a.X).arg(a.Y).arg(b.X).arg(b.Y);
    test::TRecordingCanvas::Plane3D(a, b, z0, z1);
  }
};

class CustomSeries3DTest : public ::testing::Test {
public:
  void SetUp() override {
    auto canvas = std::make_unique<TPlaneRecordingCanvas>();
    Canvas = canvas.get();
    Chart = test::NewBareChart(420, 320, std::move(canvas));
    Chart->SetAxisVisible(false);
    Chart->SetView3D(true);
  }
  template <class S>
  S* Add(const std::vector<double>& ys) {
    auto* s = new S(&Owner);
    for (size_t i = 0; i < ys.size(); ++i) s->AddXY(double(i), ys[i]);
    Chart->AddSeries(s);
    return s;
  }
  QStringList PaintPlanes() {
    Canvas->Planes.clear();
    Render(*Chart);
    return Canvas->Planes;
  }
  static QString Plane(TPoint a, TPoint b) {
    return QStringLiteral("Plane3D(%1,%2,%3,%4)").arg(a.X).arg(a.Y).arg(b.X).arg(b.Y);
  }
  static TPoint At(const TChartSeries& s, int i) { return TPoint(s.CalcXPos(i), s.CalcYPos(i)); }
  // The side face of area `s` at point i: from the point down to its origin.
  static QString SideFace(const TCustomSeries& s, int i) {
    return Plane(At(s, i), TPoint(s.CalcXPos(i), s.GetOriginPos(i)));
  }

  TComponent Owner{nullptr};
  TPlaneRecordingCanvas* Canvas = nullptr;
  std::unique_ptr<test::TTestAxisPanel> Chart;
};

// Point 2 of five is null. Under tnDontPaint the area stops at point 1 with a side face and
// starts again at point 3 with one; joined across the null (skip) or through it (ignore)
// it has only its end face.
TEST_F(CustomSeries3DTest, AreaShowsSideFacesNextToNullPoints) {
  struct TRow {
    const char* name;
    TTreatNullsStyle nulls;
    std::vector<std::pair<int, int>> tops;  // the top faces, from point to point
    std::vector<int> sideFaces;             // the points with a side face, in drawing order
  };
  const TRow rows[] = {
      {"dont paint", tnDontPaint, {{0, 1}, {3, 4}}, {1, 3, 4}},
      {"skip", tnSkip, {{0, 1}, {1, 3}, {3, 4}}, {4}},
      {"ignore", tnIgnore, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {4}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    auto* s = Add<TAreaSeries>({3, 4, 5, 4, 3});
    s->SetNull(2);
    s->SetTreatNulls(row.nulls);
    const QStringList planes = PaintPlanes();
    QStringList tops, sides;
    for (const QString& p : planes) {
      const QStringList n = p.mid(8, p.size() - 9).split(',');
      (n[0] == n[2] ? sides : tops) << p;
    }
    QStringList expectedTops, expectedSides;
    for (const auto& [from, to] : row.tops) expectedTops << Plane(At(*s, from), At(*s, to));
    for (int i : row.sideFaces) expectedSides << SideFace(*s, i);
    EXPECT_EQ(tops, expectedTops);
    EXPECT_EQ(sides, expectedSides);
  }
}

// Smoothed in 3D, the ribbon (and the area under it) runs along the smoothed path of each
// run between breaks, one piece per fragment; the pointers stay at the points.
TEST_F(CustomSeries3DTest, SmoothedRibbonFollowsTheSmoothedPathOfEachRun) {
  struct TRow {
    const char* name;
    bool area;
    int nullPoint;  // -1: none
  };
  const TRow rows[] = {{"line", false, -1}, {"area", true, -1}, {"area broken at a null", true, 4}};
  const std::vector<double> ys{0, 2, 1, 3, 2, 4, 8, 5, 6, 7};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    TCustomSeries* s = row.area ? static_cast<TCustomSeries*>(Add<TAreaSeries>(ys))
                                : static_cast<TCustomSeries*>(Add<TLineSeries>(ys));
    if (row.nullPoint >= 0) s->SetNull(row.nullPoint);
    s->SetSmoothed(true);
    const QStringList planes = PaintPlanes();
    std::vector<std::vector<int>> runs(1);
    for (int i = 0; i < 10; ++i)
      if (i == row.nullPoint)
        runs.emplace_back();
      else
        runs.back().push_back(i);
    TSmoothPoints smooth;
    smooth.SetInterpolate(true);
    smooth.SetFactor(8);
    QStringList expected;
    for (size_t r = 0; r < runs.size(); ++r) {
      std::vector<TPoint> tops, origins;
      for (int i : runs[r]) {
        tops.push_back(At(*s, i));
        origins.emplace_back(s->CalcXPos(i), s->GetOriginPos(i));
      }
      const std::vector<TPoint> curve = smooth.Calculate(tops.data(), int(tops.size()) - 1);
      const std::vector<TPoint> bottom = smooth.Calculate(origins.data(), int(origins.size()) - 1);
      ASSERT_EQ(curve.size(), tops.size() * 8 + 1);
      for (size_t k = 1; k < curve.size(); ++k) {
        if (curve[k] == curve[k - 1]) continue;
        // An area's piece: its start face after a break, its top, its end face at the end.
        if (row.area && k == 1 && r > 0) expected << Plane(curve[0], bottom[0]);
        expected << Plane(curve[k - 1], curve[k]);
        if (row.area && k + 1 == curve.size()) expected << Plane(curve[k], bottom[k]);
      }
    }
    EXPECT_EQ(planes, expected);
  }
}

// The pixel at the middle of the ribbon piece from point a to point b, halfway back.
QRgb RibbonMiddle(const QImage& image, const TCanvas3D& canvas, const TCustomSeries& s, int a, int b) {
  const TPoint p = canvas.Calculate3DPosition((s.CalcXPos(a) + s.CalcXPos(b)) / 2, (s.CalcYPos(a) + s.CalcYPos(b)) / 2,
                                              (s.StartZ + s.EndZ) / 2);
  return image.pixel(p.X, p.Y);
}

QRgb ToRgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A ribbon piece that rises more steeply than the depth runs back on screen turns its
// underside to the viewer and is darkened by 64. The depth's slope is the tangent of the
// orthogonal angle (1 at 45 degrees, 0.58 at 30); an upright piece belongs to the stretch it
// rises or falls in.
TEST_F(CustomSeries3DTest, RibbonTopIsDarkWhereItRisesMoreSteeplyThanTheDepth) {
  struct TRow {
    const char* name;
    int orthoAngle;
    std::vector<std::pair<double, double>> points;
    int from, to;  // the piece looked at
    bool dark;
  };
  // Both axes run 0 .. 10: on the 400 x 300 chart rectangle (less the depth) a rise of 5 over
  // 5 has a slope between 0.58 and 1 (checked below).
  const TRow rows[] = {
      {"slope 0.8 over a 30-degree depth", 30, {{0, 0}, {5, 5}}, 0, 1, true},
      {"slope 0.8 over a 45-degree depth", 45, {{0, 0}, {5, 5}}, 0, 1, false},
      {"upright rise", 45, {{0, 2}, {5, 2}, {5, 8}}, 1, 2, true},
      {"upright fall", 45, {{0, 8}, {5, 8}, {5, 2}}, 1, 2, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    Chart->View3DOptions()->SetOrthoAngle(row.orthoAngle);
    Chart->SetChart3DPercent(100);
    auto* s = new TLineSeries(&Owner);
    s->SetSeriesColor(clRed);
    s->LinePen()->SetVisible(false);
    for (const auto& [x, y] : row.points) s->AddXY(x, y);
    Chart->AddSeries(s);
    Chart->BottomAxis()->SetMinMax(0, 10);
    Chart->LeftAxis()->SetMinMax(0, 10);
    const QImage image = Render(*Chart);
    if (row.points[row.from].first != row.points[row.to].first) {
      const double slope =
          double(s->CalcYPos(row.from) - s->CalcYPos(row.to)) / (s->CalcXPos(row.to) - s->CalcXPos(row.from));
      ASSERT_GT(slope, std::tan(30 * M_PI / 180));
      ASSERT_LT(slope, 1);
    }
    EXPECT_EQ(RibbonMiddle(image, *Canvas, *s, row.from, row.to), ToRgb(row.dark ? ApplyDark(clRed, 64) : clRed));
  }
}

// The top of an area piece that climbs more steeply than the depth runs back behind its front
// face: the front face shows under the climbing edge, in the area's colour, where the top's
// darkened underside was drawn over it.
TEST_F(CustomSeries3DTest, SteepAreaShowsItsFrontFaceUnderTheClimb) {
  Chart->SetChart3DPercent(100);
  auto* s = new TAreaSeries(&Owner);
  s->SetSeriesColor(clRed);
  s->LinePen()->SetVisible(false);
  s->AreaLinesPen()->SetVisible(false);
  s->AddXY(0, 0);
  s->AddXY(2, 10);
  s->AddXY(10, 10);
  Chart->AddSeries(s);
  Chart->BottomAxis()->SetMinMax(0, 10);
  Chart->LeftAxis()->SetMinMax(0, 10);
  const QImage image = Render(*Chart);
  // Halfway up the climb, 6 pixels right of its edge (inside the front face, within the
  // depth's reach of the edge).
  const int y = (s->CalcYPos(0) + s->CalcYPos(1)) / 2;
  const int edge = s->CalcXPos(0) + (s->CalcXPos(1) - s->CalcXPos(0)) / 2;
  const TPoint p = Canvas->Calculate3DPosition(edge + 6, y, s->StartZ);
  EXPECT_EQ(image.pixel(p.X, p.Y), qRgb(255, 0, 0));
}

// A steep smoothed stretch is one shade: every piece of the curve between two points that
// rises faster than the depth is dark, upright pieces (of no x step) included.
TEST_F(CustomSeries3DTest, SteepSmoothedStretchIsOneShade) {
  // 70 points under 6 pixels apart, 8 pieces each: most pieces step 1 pixel sideways or
  // none. One jump, between points 34 and 35.
  auto* s = new TLineSeries(&Owner);
  s->SetSeriesColor(clRed);
  s->LinePen()->SetVisible(false);
  for (int i = 0; i < 70; ++i) s->AddXY(i, i < 35 ? 0 : 10);
  s->SetSmoothed(true);
  Chart->AddSeries(s);
  Chart->LeftAxis()->SetMinMax(-1, 11);
  const QImage image = Render(*Chart);
  TSmoothPoints smooth;
  smooth.SetInterpolate(true);
  smooth.SetFactor(8);
  std::vector<TPoint> tops;
  for (int i = 0; i < 70; ++i) tops.push_back(At(*s, i));
  const std::vector<TPoint> curve = smooth.Calculate(tops.data(), int(tops.size()) - 1);
  ASSERT_EQ(curve.size(), 70u * 8 + 1);
  // The fragments between points 34 and 35, where the curve climbs the jump.
  int upright = 0, checked = 0;
  for (size_t k = 34 * 8 + 1; k <= 35 * 8; ++k) {
    const TPoint a = curve[k - 1], b = curve[k];
    if (a.Y - b.Y < 4) continue;  // the flat ends of the climb
    upright += a.X == b.X;
    ++checked;
    const TPoint m = Canvas->Calculate3DPosition((a.X + b.X) / 2, (a.Y + b.Y) / 2, (s->StartZ + s->EndZ) / 2);
    EXPECT_EQ(image.pixel(m.X, m.Y), ToRgb(ApplyDark(clRed, 64))) << "piece " << k;
  }
  EXPECT_GT(checked, 2);
  EXPECT_GT(upright, 0) << "the fixture climbs with upright pieces";
}

// The shadow and the emboss in 3D: the ribbon (the area, the symbols) once more in their
// colour, moved by their offsets, behind the series; the outline in 3D: the ribbon drawn
// first with the outline's pen, as wide as the line and its width on each side.
TEST_F(CustomSeries3DTest, ShadowEmbossAndOutlineAreDrawnIn3D) {
  struct TRow {
    const char* name;
    bool area, pointer, emboss;
  };
  const TRow rows[] = {{"line shadow", false, false, false},
                       {"area shadow", true, false, false},
                       {"points shadow", false, true, false},
                       {"line emboss", false, false, true}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    Chart->FreeAllSeries();
    TCustomSeries* s = row.area ? static_cast<TCustomSeries*>(new TAreaSeries(&Owner))
                                : static_cast<TCustomSeries*>(new TLineSeries(&Owner));
    s->SetSeriesColor(clRed);
    for (double x : {10.0, 11.0, 12.0}) s->AddXY(x, 4);
    if (row.pointer) {
      s->SetDrawLine(false);
      s->Pointer()->SetVisible(true);
      s->Pointer()->SetHorizSize(6);
      s->Pointer()->SetVertSize(6);
    }
    TPloShadow& effect = row.emboss ? static_cast<TPloShadow&>(*s->Emboss()) : *s->Shadow();
    effect.SetVisible(true);
    effect.SetColor(clBlue);
    effect.SetHorizSize(100);
    effect.SetVertSize(20);
    Chart->AddSeries(s);
    Chart->BottomAxis()->SetMinMax(0, 20);
    Chart->LeftAxis()->SetMinMax(0, 10);
    const QImage image = Render(*Chart);
    // Point 1's ribbon top (an area's front face below it, a symbol's front face), and the
    // same place moved by the offset (up and left for the emboss): the series there, its
    // shadow here, clear of the series' own depth.
    const int below = row.area ? 10 : 0;
    const int z = row.area || row.pointer ? s->StartZ : (s->StartZ + s->EndZ) / 2;
    const int sign = row.emboss ? -1 : 1;
    const TPoint at = Canvas->Calculate3DPosition(s->CalcXPos(1), s->CalcYPos(1) + below, z);
    const TPoint moved =
        Canvas->Calculate3DPosition(s->CalcXPos(1) + sign * 100, s->CalcYPos(1) + below + sign * 20, z);
    EXPECT_EQ(image.pixel(at.X, at.Y), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(moved.X, moved.Y), qRgb(0, 0, 255));
    if (row.pointer) {
      // Symbols alone: no ribbon between them, in the series' colour or the shadow's.
      const TPoint between = Canvas->Calculate3DPosition((s->CalcXPos(0) + s->CalcXPos(1)) / 2, s->CalcYPos(1),
                                                         (s->StartZ + s->EndZ) / 2);
      // (The empty chart 40 pixels above shows what lies behind.)
      EXPECT_EQ(image.pixel(between.X, between.Y), image.pixel(between.X, between.Y - 40));
      EXPECT_EQ(image.pixel(between.X + 100, between.Y + 20), image.pixel(between.X + 100, between.Y - 40));
    }
  }
  // The outline: a 3-pixel blue border beyond the ribbon's 1-pixel pen, over the ribbon's
  // front edge.
  Chart->FreeAllSeries();
  auto* s = new TLineSeries(&Owner);
  s->SetSeriesColor(clRed);
  for (double y : {4.0, 4.0, 4.0}) s->AddXY(s->Count(), y);
  s->LinePen()->SetColor(clBlack);
  s->OutLine()->SetVisible(true);
  s->OutLine()->SetWidth(3);
  s->OutLine()->SetColor(clBlue);
  Chart->AddSeries(s);
  Chart->LeftAxis()->SetMinMax(0, 10);
  const QImage image = Render(*Chart);
  const TPoint front = Canvas->Calculate3DPosition((s->CalcXPos(0) + s->CalcXPos(1)) / 2, s->CalcYPos(0), s->StartZ);
  int blue = 0;
  for (int dy = 1; dy <= 8; ++dy) blue += image.pixel(front.X, front.Y + dy) == qRgb(0, 0, 255);
  EXPECT_EQ(blue, 3);
}

}  // namespace
}  // namespace plo

namespace plo {
namespace {

// ---- the legend's symbol settings --------------------------------------------------------------

// A line series' legend symbol in a 40 x 20 box centred at (120, 110), with a 30 x 30
// rectangle pointer, as the chart's legend asks for it.
TEST(CustomSeriesLegendTest, LegendSymbolFollowsTheLegendsPenContinuityAndThePointersShadow) {
  struct TRow {
    const char* name;
    std::function<void(TChart&, TLineSeries&)> setup;
    QString pointer;  // the pointer's rectangle (right and bottom + 1)
    bool line;        // the line across the middle is drawn
  };
  const TRow rows[] = {
      // Outlined by the line pen: halves 20 x 10, kept square: 10 x 10.
      {"series pens", [](TChart&, TLineSeries&) {}, QStringLiteral("Rectangle(110,100,131,121)"), true},
      // The legend's hidden pen outlines nothing: halves a pixel larger, 21 x 11, then 11 x 11;
      // and there is no line to draw.
      {"legend pen hidden",
       [](TChart& c, TLineSeries&) {
         c.Legend()->Symbol()->SetDefaultPen(false);
         c.Legend()->Symbol()->Pen()->SetVisible(false);
       },
       QStringLiteral("Rectangle(109,99,132,122)"), false},
      // Continuous symbols fill the box: the proportion and the pointer's size do not apply.
      {"continuous", [](TChart& c, TLineSeries&) { c.Legend()->Symbol()->SetContinuous(true); },
       QStringLiteral("Rectangle(100,100,141,121)"), true},
      // A 4 x 4 shadow: the centre moves to (118, 108) and the half width loses 2 (18 x 10, then 10 x 10).
      {"pointer shadow",
       [](TChart&, TLineSeries& s) {
         s.Pointer()->Shadow()->SetVisible(true);
         s.Pointer()->Shadow()->SetHorizSize(4);
         s.Pointer()->Shadow()->SetVertSize(4);
       },
       QStringLiteral("Rectangle(108,98,129,119)"), true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    TChart chart(nullptr);
    auto canvas = std::make_unique<test::TRecordingCanvas>();
    test::TRecordingCanvas* recording = canvas.get();
    chart.SetCanvas(std::move(canvas));
    chart.SetBounds(0, 0, 400, 300);
    chart.SetView3D(false);
    auto* s = new TLineSeries(&chart);
    s->AddXY(0, 1);
    s->AddXY(1, 2);
    s->SetSeriesColor(clRed);
    s->Pointer()->SetVisible(true);
    s->Pointer()->SetHorizSize(30);
    s->Pointer()->SetVertSize(30);
    chart.AddSeries(s);
    row.setup(chart, *s);
    recording->Log.clear();
    s->DrawLegend(-1, TRect(100, 100, 140, 120));
    const QStringList calls =
        recording->Log.filter(QRegularExpression(QStringLiteral("^(Rectangle|LineTo|MoveTo|Line)\\(")));
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), row.pointer) << calls.join(' ').toStdString();
    const bool line = calls.indexOf(QRegularExpression(QStringLiteral("^(LineTo|Line)\\(.*110\\)$"))) >= 0;
    EXPECT_EQ(line, row.line) << calls.join(' ').toStdString();
  }
}

// An area filled by its gradient shows the gradient in its legend symbol, as the area itself
// shows it; without the gradient the symbol is the area's colour.
TEST(CustomSeriesLegendTest, LegendSymbolOfAGradientAreaShowsTheGradient) {
  for (const bool gradient : {true, false}) {
    SCOPED_TRACE(gradient ? "gradient" : "plain");
    TChart chart(nullptr);
    chart.SetCanvas(CreateCanvasByName(QStringLiteral("TPloCanvas3D")));
    chart.SetBounds(0, 0, 400, 300);
    chart.SetView3D(false);
    auto* s = new TAreaSeries(&chart);
    s->AddXY(0, 1);
    s->AddXY(1, 2);
    s->SetSeriesColor(clRed);
    TPloGradient& g = *s->Brush()->Gradient();
    g.SetVisible(gradient);
    g.SetDirection(gdTopBottom);
    g.SetStartColor(clYellow);
    g.SetEndColor(clBlue);
    chart.AddSeries(s);
    // The symbol alone on the chart's canvas, drawn into a picture.
    TCanvas3D& canvas = *chart.Canvas();
    TBitmap target(200, 200);
    const TRect all(0, 0, 200, 200);
    const TRect bounds = canvas.InitWindow(&target.Canvas(), chart.View3DOptions(), clWhite, false, all);
    canvas.Projection(0, bounds, bounds);
    s->DrawLegend(-1, TRect(100, 100, 140, 140));
    canvas.ShowImage(&target.Canvas(), &target.Canvas(), all);
    const QImage image = target.Image().convertToFormat(QImage::Format_RGB32);
    const QRgb top = image.pixel(120, 102), bottom = image.pixel(120, 138);
    if (gradient) {
      // Top to bottom: from the end colour, blue (0, 0, 255), at the top to the start
      // colour, yellow (255, 255, 0), at the bottom.
      EXPECT_LT(qRed(top), 60);
      EXPECT_GT(qBlue(top), 200);
      EXPECT_GT(qRed(bottom), 200);
      EXPECT_LT(qBlue(bottom), 60);
    } else {
      EXPECT_EQ(top, qRgb(255, 0, 0));
      EXPECT_EQ(bottom, qRgb(255, 0, 0));
    }
  }
}

}  // namespace
}  // namespace plo
