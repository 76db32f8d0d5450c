// The master-detail example window as the program opens it: read from its stored
// description, shown on the offscreen platform and driven by real Qt input (keys, and
// clicks at places computed from the controls' and the charts' own geometry). Bar colours
// are checked on the rendered window, at the bars' places from the last paint.
#include "Form1.h"

#include "engine/SeriesDetail.h"
#include "panel/ColorPalettes.h"
#include "panel/PloConst.h"
#include "platform/Buttons.h"
#include "platform/SysUtils.h"
#include "series/BarSeries.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

namespace plo {
namespace {

// Each test gets a fresh window. SetUp clears the recorded exception messages, creates and shows
// the form, makes it active and lets pending events run; TearDown destroys the form and clears the
// messages again, so one test's reports never reach the next.
class Form1Test : public ::testing::Test {
protected:
  void SetUp() override {
    Application->ClearExceptionMessages();
    Form = std::make_unique<TForm1>(nullptr);
    Form->Show();
    QApplication::setActiveWindow(Form->Handle());
    // Lets the show and the activation finish before any test input arrives.
    QApplication::processEvents();
  }
  void TearDown() override {
    Form.reset();
    Application->ClearExceptionMessages();
  }

  TChartSeries* Master() const { return Form->Master(); }
  TSeriesDetail* Details() const { return Master()->Detail(); }

  static std::vector<double> Values(const TChartSeries& series) {
    std::vector<double> values;
    // Values and Labels read by point index; a point without a label gives an empty string, as the
    // start test expects.
    for (int i = 0; i < series.Count(); ++i) values.push_back((*series.YValues())[i]);
    return values;
  }
  static QStringList Labels(const TChartSeries& series) {
    QStringList labels;
    for (int i = 0; i < series.Count(); ++i) labels << series.Labels()[i];
    return labels;
  }

  // The window as it is on screen now (painting whatever is pending first).
  QImage Window() const { return Form->Handle()->grab().toImage(); }

  // The middle of the front face of bar `index` of `series` in `chart`, in the chart's
  // client coordinates, from the chart's last paint.
  static QPoint BarCentre(TChart& chart, TChartSeries& series, int index) {
    // A reference cast throws std::bad_cast for a series that is not a bar series, so a wrong
    // series fails loudly instead of giving a wrong point.
    auto& bar = dynamic_cast<TCustomBarSeries&>(series);
    const TRect r = bar.CalcBarBounds(index);
    // The rectangle's centre, for example Left 40, Right 80, Top 100, Bottom 200 giving (60, 150),
    // is projected at the bar's StartZ, its front face, so the point is on the visible face in 3D
    // views too.
    const TPoint p = chart.Canvas()->Calculate3DPosition((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, bar.StartZ);
    return QPoint(p.X, p.Y);
  }
  // The colour of the window at the middle of that bar.
  static TColor BarColour(const QImage& window, TChart& chart, TChartSeries& series, int index) {
    // The chart's Left and Top move the point into the window image: (60, 150) in Chart1, placed
    // at (16, 64), is pixel (76, 214).
    const QPoint p = BarCentre(chart, series, index) + QPoint(chart.Left(), chart.Top());
    const QRgb rgb = window.pixel(p);
    // Only the three colour channels are kept, so the result compares with palette entries.
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
  }
  // A left click in the middle of a bar, as the user makes it (the chart painted first).
  void ClickBar(TChart& chart, TChartSeries& series, int index) {
    // The grab forces a paint, so CalcBarBounds reflects the current layout before the click point
    // is computed.
    Window();
    QTest::mouseClick(chart.Handle(), Qt::LeftButton, Qt::NoModifier, BarCentre(chart, series, index));
    QApplication::processEvents();
  }
  // The user picks another aggregate with the keyboard in the focused combo box.
  void PressInCombo(Qt::Key key) {
    // Focus comes first; the tests rely on Down, Up, Home and End stepping this drop-down list's
    // item directly.
    Form->ComboFlat1->SetFocus();
    QTest::keyClick(Form->ComboFlat1->Handle(), key);
    QApplication::processEvents();
  }
  void ClickButton1() {
    QWidget* w = Form->Button1->Handle();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QApplication::processEvents();
  }
  void ChooseView(int item) {
    QWidget* w = Form->RadioGroup1->ItemButton(item);
    // Near the left edge and halfway down the button, at the same point whatever the caption's
    // length.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(6, w->height() / 2));
    QApplication::processEvents();
  }
  void ClickButton2() {
    QWidget* w = Form->Button2->Handle();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QApplication::processEvents();
  }
  static QWidget* GridViewport(TChartGrid& grid) {
    // Cell clicks go to the scroll area's viewport, which is where its content receives mouse
    // input.
    return static_cast<QAbstractScrollArea*>(grid.Handle())->viewport();
  }
  // A left click in the middle of a cell of a grid (painted first).
  void ClickCell(TChartGrid& grid, int col, int row) {
    Window();
    const TRect r = grid.CellRect(col, row);
    QTest::mouseClick(GridViewport(grid), Qt::LeftButton, Qt::NoModifier,
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QApplication::processEvents();
  }
  // The grid column of the series' Y values.
  static int ValuesColumn(const TChartGrid& grid, const TChartSeries& series) {
    // Both the series and its value list must match; that skips other columns of the same series.
    // It returns -1 when the grid does not show them, and the tests require a result above 0.
    for (int col = 0; col < grid.ColCount(); ++col) {
      TChartValueList* list = nullptr;
      if (grid.GetSeries(col, list) == &series && list == series.YValues()) return col;
    }
    return -1;
  }
  // A new window, as the program opens it.
  void Reopen() {
    // Rebuilds the window and clears the messages, so each case of a looped test starts as opened.
    TearDown();
    SetUp();
  }

  std::unique_ptr<TForm1> Form;
};

}  // namespace

// ---- the stored description --------------------------------------------------------------

TEST_F(Form1Test, TheDescriptionGivesTheBoundsCaptionsItemsAndTabOrder) {
  EXPECT_EQ(Form->ClassName(), QStringLiteral("TForm1"));
  EXPECT_EQ(Form->Caption(), QStringLiteral("Plotwise Master - Detail Example"));
  EXPECT_EQ(Form->ClientWidth(), 1141);
  EXPECT_EQ(Form->ClientHeight(), 462);
  EXPECT_EQ(Form->Color(), clBtnFace);
  EXPECT_EQ(Form->Position(), poScreenCenter);
  EXPECT_EQ(Form->Font()->Name(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(Form->Font()->Height(), -11);
  EXPECT_EQ(Form->Font()->Color(), clWindowText);
  EXPECT_EQ(Form->OnCreate.Name(), QStringLiteral("FormCreate"));

  // TRect holds left, top, right, bottom: Chart1 from (16, 64) to (416, 314) is 400 by 250 pixels.
  const struct {
    TWinControl* Control;
    TRect Bounds;
    int TabOrder;
  } controls[] = {
      {Form->Chart1, TRect(16, 64, 416, 314), 0},
      {Form->Chart2, TRect(440, 64, 840, 314), 1},
      {Form->Button1, TRect(16, 344, 177, 369), 2},
      {Form->ChartGrid1, TRect(872, 64, 1113, 249), 3},
      {Form->ChartGrid2, TRect(872, 264, 1113, 425), 4},
      {Form->ComboFlat1, TRect(880, 37, 945, 58), 5},
      {Form->Button2, TRect(224, 344, 393, 369), 6},
      // Aligned to the top: the whole client width.
      {Form->PloCommander1, TRect(0, 0, 1141, 33), 7},
      {Form->RadioGroup1, TRect(144, 384, 241, 441), 8},
  };
  // Bounds, tab order and parent for each control, with its name in the failure message.
  for (const auto& c : controls) {
    EXPECT_EQ(c.Control->BoundsRect(), c.Bounds) << c.Control->Name().toStdString();
    EXPECT_EQ(c.Control->TabOrder(), c.TabOrder) << c.Control->Name().toStdString();
    EXPECT_EQ(c.Control->Parent(), Form.get()) << c.Control->Name().toStdString();
  }

  for (TChart* chart : {Form->Chart1, Form->Chart2}) {
    EXPECT_EQ(chart->Title()->Text()->Text(), QStringLiteral("TChart\r\n")) << chart->Name().toStdString();
    EXPECT_EQ(chart->CanvasName(), QStringLiteral("TGDIPlusCanvas")) << "the anti-aliased canvas";
    // The other tests take their expected bar colours from this palette, 13.
    EXPECT_EQ(chart->ColorPaletteIndex(), 13);
  }
  EXPECT_EQ(Form->Chart1->OnClickSeries.Name(), QStringLiteral("Chart1ClickSeries"));
  EXPECT_EQ(Form->Chart2->OnClickSeries.Name(), QStringLiteral("Chart2ClickSeries"));
  EXPECT_EQ(Form->Button1->Caption(), QStringLiteral("Remove Lamps"));
  EXPECT_EQ(Form->Button1->OnClick.Name(), QStringLiteral("Button1Click"));
  EXPECT_EQ(Form->Button2->Caption(), QStringLiteral("Save to Plo and load"));
  EXPECT_EQ(Form->Button2->OnClick.Name(), QStringLiteral("Button2Click"));

  // The same option set for both grids.
  const TGridOptions gridOptions{goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
                                 goColSizing, goEditing, goTabs, goThumbTracking};
  const struct {
    TChartGrid* Grid;
    TChart* Chart;
    bool ShowLabels;
    const char* OnClick;
  } grids[] = {
      {Form->ChartGrid1, Form->Chart1, true, "ChartGrid1Click"},
      {Form->ChartGrid2, Form->Chart2, false, ""},
  };
  // The second grid has no click handler, hence the empty name, and no labels, which the
  // typed-value test checks as "no label column".
  for (const auto& g : grids) {
    EXPECT_EQ(g.Grid->Chart(), g.Chart) << g.Grid->Name().toStdString();
    EXPECT_EQ(g.Grid->Options(), gridOptions) << g.Grid->Name().toStdString();
    EXPECT_EQ(g.Grid->ShowLabels(), g.ShowLabels) << g.Grid->Name().toStdString();
    EXPECT_EQ(g.Grid->OnClick.Name(), QString::fromLatin1(g.OnClick)) << g.Grid->Name().toStdString();
  }
  EXPECT_EQ(Form->ComboFlat1->Style(), csDropDownList);
  EXPECT_EQ(Form->ComboFlat1->Items()->Text(), QStringLiteral("Sum\r\nCount\r\nAverage\r\nMin\r\nMax\r\n"));
  EXPECT_EQ(Form->ComboFlat1->ItemIndex(), 0);
  EXPECT_EQ(Form->ComboFlat1->Text(), QStringLiteral("Sum"));
  EXPECT_EQ(Form->ComboFlat1->OnChange.Name(), QStringLiteral("ComboFlat1Change"));
  EXPECT_EQ(Form->RadioGroup1->Caption(), QStringLiteral("View:"));
  EXPECT_EQ(Form->RadioGroup1->Items()->Text(), QStringLiteral("Master\r\nDetails\r\n"));
  EXPECT_EQ(Form->RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(Form->RadioGroup1->OnClick.Name(), QStringLiteral("RadioGroup1Click"));
  EXPECT_EQ(Form->PloCommander1->Panel(), Form->Chart1);
  EXPECT_EQ(Form->PloCommander1->Align(), alTop);
  EXPECT_FALSE(Form->PloCommander1->ParentShowHint());
}

TEST_F(Form1Test, TheToolbarRotatesTheFirstChartOnly) {
  TPloCommander& toolbar = *Form->PloCommander1;
  TView3DOptions& first = *Form->Chart1->View3DOptions();
  const TView3DOptions& second = *Form->Chart2->View3DOptions();
  const double secondRotation = second.RotationFloat(), secondElevation = second.ElevationFloat();
  const bool second3D = Form->Chart2->View3D();
  // A known start of 200 degrees makes the result after the drag exact, 222.5.
  first.SetRotation(200);
  Window();
  // The window is painted first; the button then switches Chart1's mouse handling to rotation,
  // which the label confirms.
  QTest::mouseClick(toolbar.ButtonRotate()->Handle(), Qt::LeftButton);
  EXPECT_EQ(toolbar.LabelText()->Caption(), QStringLiteral("Drag Chart to Rotate"));

  // 100 pixels to the right across the 400-pixel-wide chart: 22.5 degrees.
  const auto drag = [](TChart& chart, QPoint from, QPoint to) {
    QWidget* w = chart.Handle();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    // Four equal moves of 25 pixels, the last one reaching the end point, deliver the drag as a
    // series of steps.
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(w, from + (to - from) * i / 4);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
  };
  drag(*Form->Chart1, QPoint(150, 120), QPoint(250, 120));
  EXPECT_DOUBLE_EQ(first.RotationFloat(), 222.5);
  EXPECT_EQ(toolbar.LabelText()->Caption(),
            Format(QString::fromUtf8("Rotation: %d° Elevation: %d°"), {first.Rotation(), first.Elevation()}));
  EXPECT_FALSE(Form->Chart1->Zoomed()) << "the drag rotated instead of zooming";

  // The second chart keeps its plain mouse handling: the same drag there changes no view.
  drag(*Form->Chart2, QPoint(150, 120), QPoint(250, 120));
  EXPECT_DOUBLE_EQ(second.RotationFloat(), secondRotation);
  EXPECT_DOUBLE_EQ(second.ElevationFloat(), secondElevation);
  EXPECT_EQ(Form->Chart2->View3D(), second3D);
  EXPECT_DOUBLE_EQ(first.RotationFloat(), 222.5);
}

TEST_F(Form1Test, TheWindowIsCentredOnTheScreenWithItsClientSize) {
  const QWidget* w = Form->Handle();
  EXPECT_EQ(w->size(), QSize(1141, 462)) << "the client area";
  // Centred within the window frame's width (the platform places the frame or the client
  // area at the computed place), and half a pixel of rounding.
  const QRect client = w->geometry();
  // The frame's width on the left; the tolerance of frame + 1 covers the platform centring either
  // the frame or the client area, plus rounding. With a frame of 8 the centres may differ by up to
  // 9 pixels.
  const int frame = client.left() - w->frameGeometry().left();
  const QRect screen = w->screen()->geometry();
  EXPECT_LE(std::abs((client.left() + client.width() / 2.0) - (screen.left() + screen.width() / 2.0)), frame + 1.0)
      << client.left() << " on a screen " << screen.width() << " wide";
  EXPECT_LE(std::abs((client.top() + client.height() / 2.0) - (screen.top() + screen.height() / 2.0)), frame + 1.0)
      << client.top() << " on a screen " << screen.height() << " high";
}

// ---- the start ---------------------------------------------------------------------------

TEST_F(Form1Test, AtStartThreeBarsInThePalettesFirstColoursAndAnEmptyDetailChart) {
  ASSERT_EQ(Form->Chart1->SeriesCount(), 1);
  EXPECT_EQ(Form->Chart1->Series(0), Master());
  EXPECT_EQ(Master()->ClassName(), QStringLiteral("TBarSeries"));
  EXPECT_EQ(Master()->Name(), QStringLiteral("Sample"));
  EXPECT_EQ(Master()->Owner(), Form.get());
  EXPECT_EQ(Values(*Master()), (std::vector<double>{102, 42, 55}));
  EXPECT_EQ(Labels(*Master()), (QStringList{"Cars", "Lamps", "Tables"}));
  EXPECT_EQ(Form->Chart2->SeriesCount(), 0);

  ASSERT_EQ(Details()->Count(), 3);
  const struct {
    std::vector<double> Values;
    QStringList Labels;
  } details[] = {
      {{21, 14, 59, 8}, {"", "Ford", "", ""}},
      {{5, 10, 20, 7}, {"", "", "", ""}},
      {{17, 20, 6, 12}, {"", "", "Wood", ""}},
  };
  // Each detail is titled after its bar, for example detail 0 "Cars". A null ParentChart shows the
  // details exist only as data until a bar is clicked.
  for (int i = 0; i < 3; ++i) {
    TChartSeries& d = *(*Details())[i];
    EXPECT_EQ(d.Title(), Labels(*Master())[i]);
    EXPECT_EQ(Values(d), details[i].Values) << i;
    EXPECT_EQ(Labels(d), details[i].Labels) << i;
    EXPECT_EQ(d.ParentChart(), nullptr) << "no detail is shown at start";
  }

  const QImage window = Window();
  const TColorArray palette = ColorPalettes().Palette(13);
  // Bar i is painted in palette colour i, read from the rendered window.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BarColour(window, *Form->Chart1, *Master(), i), palette[size_t(i)]) << "bar " << i;
}

// ---- a click on a bar ------------------------------------------------------------------------

TEST_F(Form1Test, ClickingCarsShowsItsFourBarsInItsColourTitledCars) {
  // A click on bar 0 shows the Cars detail in the second chart. It takes the master's point
  // colour, so both charts paint Cars alike.
  ClickBar(*Form->Chart1, *Master(), 0);
  ASSERT_EQ(Form->Chart2->SeriesCount(), 1);
  TChartSeries* cars = Form->Chart2->Series(0);
  EXPECT_EQ(cars, (*Details())[0]);
  EXPECT_EQ(cars->ClassName(), QStringLiteral("TBarSeries"));
  EXPECT_EQ(Values(*cars), (std::vector<double>{21, 14, 59, 8}));
  EXPECT_EQ(Labels(*cars)[1], QStringLiteral("Ford"));
  EXPECT_EQ(cars->SeriesColor(), Master()->PointColor(0));
  EXPECT_EQ(Form->Chart2->Title()->Caption(), QStringLiteral("Cars"));
  EXPECT_EQ(Form->Chart1->SeriesCount(), 1) << "the master stays";

  const QImage window = Window();
  const TColor carsColour = ColorPalettes().Palette(13)[0];
  for (int i = 0; i < 4; ++i) EXPECT_EQ(BarColour(window, *Form->Chart2, *cars, i), carsColour) << "bar " << i;

  // Another bar replaces it: one detail series at a time.
  ClickBar(*Form->Chart1, *Master(), 2);
  ASSERT_EQ(Form->Chart2->SeriesCount(), 1);
  EXPECT_EQ(Form->Chart2->Series(0), (*Details())[2]);
  EXPECT_EQ(Form->Chart2->Title()->Caption(), QStringLiteral("Tables"));
  EXPECT_EQ(cars->ParentChart(), nullptr);
}

// ---- the aggregate -----------------------------------------------------------------------

TEST_F(Form1Test, EachAggregateChosenInTheComboBoxRecalculatesTheBars) {
  // Down from Sum steps through Count, Average, Min and Max; Home goes back to Sum. Average for
  // Cars is (21+14+59+8)/4 = 102/4 = 25.5, Lamps 42/4 = 10.5, Tables 55/4 = 13.75.
  const struct {
    const char* Name;
    Qt::Key Key;
    std::vector<double> Bars;
  } steps[] = {
      {"Count", Qt::Key_Down, {4, 4, 4}},
      {"Average", Qt::Key_Down, {25.5, 10.5, 13.75}},
      {"Min", Qt::Key_Down, {8, 5, 6}},
      {"Max", Qt::Key_Down, {59, 20, 20}},
      {"Sum", Qt::Key_Home, {102, 42, 55}},
  };
  for (const auto& step : steps) {
    PressInCombo(step.Key);
    EXPECT_EQ(Form->ComboFlat1->Text(), QString::fromLatin1(step.Name));
    EXPECT_EQ(Values(*Master()), step.Bars) << step.Name;
  }
}

// ---- removing a bar ----------------------------------------------------------------------

TEST_F(Form1Test, RemoveLampsTakesTheSecondBarUntilOneIsLeftThenReportsTheIndexError) {
  // Kept before the removal, to check that this detail moves with its bar from index 2 to 1.
  TChartSeries* tables = (*Details())[2];
  // The button removes bar 1, Lamps, together with its detail.
  ClickButton1();
  EXPECT_EQ(Labels(*Master()), (QStringList{"Cars", "Tables"}));
  EXPECT_EQ(Values(*Master()), (std::vector<double>{102, 55}));
  ASSERT_EQ(Details()->Count(), 2);
  EXPECT_EQ((*Details())[1], tables) << "the details stay with their bars";

  ClickBar(*Form->Chart1, *Master(), 1);
  ASSERT_EQ(Form->Chart2->SeriesCount(), 1);
  EXPECT_EQ(Form->Chart2->Series(0), tables);
  EXPECT_EQ(Values(*tables), (std::vector<double>{17, 20, 6, 12}));
  EXPECT_EQ(Labels(*tables)[2], QStringLiteral("Wood"));
  EXPECT_EQ(Form->Chart2->Title()->Caption(), QStringLiteral("Tables"));
  // The bar took the palette's second colour with its new place; its details follow it.
  const QImage window = Window();
  const TColor second = ColorPalettes().Palette(13)[1];
  EXPECT_EQ(BarColour(window, *Form->Chart1, *Master(), 1), second);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(BarColour(window, *Form->Chart2, *tables, i), second) << "bar " << i;

  // Bar 1 is now Tables, whose details are shown, so the second chart empties.
  ClickButton1();
  EXPECT_EQ(Labels(*Master()), QStringList{"Cars"});
  EXPECT_EQ(Form->Chart2->SeriesCount(), 0) << "the shown detail went with its bar";
  EXPECT_TRUE(Application->ExceptionMessages().isEmpty());

  // With one bar left, index 1 is out of range. The delete raises, the application's handler
  // records one message (formatted with 1 and 0), and the master and details stay as they were.
  ClickButton1();
  EXPECT_EQ(Application->ExceptionMessages(),
            QStringList{Format(PloConst::PloMsgSeriesDeleteBounds, 1, 0)})
      << "once, through the application's handler";
  EXPECT_EQ(Labels(*Master()), QStringList{"Cars"});
  EXPECT_EQ(Values(*Master()), std::vector<double>{102});
  EXPECT_EQ(Details()->Count(), 1);
}

// ---- the view ----------------------------------------------------------------------------

TEST_F(Form1Test, DetailsShowsEveryDetailSeriesInTheFirstChartAndMasterTheBarsAgain) {
  ClickBar(*Form->Chart1, *Master(), 0);
  ASSERT_EQ(Form->Chart2->SeriesCount(), 1);
  // The details view makes the master inactive and adds all three details to Chart1 after it, each
  // colouring every point and stacked on itself.
  ChooseView(1);
  EXPECT_FALSE(Master()->Active());
  ASSERT_EQ(Form->Chart1->SeriesCount(), 4) << "the inactive master, then its details";
  for (int i = 0; i < 3; ++i) {
    TChartSeries* d = (*Details())[i];
    EXPECT_EQ(Form->Chart1->Series(i + 1), d);
    EXPECT_TRUE(d->ColorEachPoint());
  }
  EXPECT_EQ(dynamic_cast<TCustomBarSeries&>(*(*Details())[0]).MultiBar(), mbSelfStack);
  // The detail shown in the second chart has moved to the first, leaving the second empty.
  EXPECT_EQ(Form->Chart2->SeriesCount(), 0) << "the detail it showed joined the first chart";

  ChooseView(0);
  EXPECT_TRUE(Master()->Active());
  ASSERT_EQ(Form->Chart1->SeriesCount(), 1);
  // Back in the master view the master is side by side again, the details are out of both charts,
  // and the bars have their palette colours.
  EXPECT_EQ(dynamic_cast<TCustomBarSeries&>(*Master()).MultiBar(), mbSide);
  for (TChartSeries* d : *Details()) EXPECT_EQ(d->ParentChart(), nullptr);
  const QImage window = Window();
  const TColorArray palette = ColorPalettes().Palette(13);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(BarColour(window, *Form->Chart1, *Master(), i), palette[size_t(i)]) << "bar " << i;
}

// ---- the grids ---------------------------------------------------------------------------

namespace {

// What the window must show after every step of the user's input.
void ExpectConsistent(const TForm1& form, const char* step) {
  // ASSERT in a void helper only returns from the helper; the random-sequence test checks
  // HasFailure afterwards to stop.
  TChartSeries* master = form.Master();
  TSeriesDetail* details = master->Detail();
  ASSERT_EQ(details->Count(), master->Count()) << step << ": one detail series per bar";
  // The bars are the aggregate the combo box shows, computed here from the detail values.
  const QString aggregate = form.ComboFlat1->Text();
  for (int i = 0; i < master->Count(); ++i) {
    std::vector<double> v;
    for (int j = 0; j < (*details)[i]->Count(); ++j) v.push_back((*(*details)[i]->YValues())[j]);
    const double sum = std::accumulate(v.begin(), v.end(), 0.0);
    // Any other combo text counts as Max. Example: Min over Cars' {21, 14, 59, 8} is 8.
    const double expected = aggregate == "Sum"       ? sum
                            : aggregate == "Count"   ? double(v.size())
                            : aggregate == "Average" ? sum / double(v.size())
                            : aggregate == "Min"     ? *std::min_element(v.begin(), v.end())
                                                     : *std::max_element(v.begin(), v.end());
    EXPECT_EQ((*master->YValues())[i], expected) << step << ": bar " << i << " by " << aggregate.toStdString();
  }
  // The charts hold the master and its living details only; the second at most one.
  const bool masterView = form.RadioGroup1->ItemIndex() == 0;
  EXPECT_EQ(master->Active(), masterView) << step;
  EXPECT_EQ(form.Chart1->Series(0), master) << step;
  for (int i = 1; i < form.Chart1->SeriesCount(); ++i) {
    EXPECT_FALSE(masterView) << step << ": details in the first chart only in the details view";
    EXPECT_GE(details->IndexOf(form.Chart1->Series(i)), 0) << step;
  }
  // The second chart may be empty, for example at start or after its detail was removed; if it
  // shows a series, that series must be a living detail.
  ASSERT_LE(form.Chart2->SeriesCount(), 1) << step;
  if (form.Chart2->SeriesCount() == 1) {
    EXPECT_GE(details->IndexOf(form.Chart2->Series(0)), 0) << step;
  }
}

}  // namespace


TEST_F(Form1Test, ClickedBarsMoveEachGridToTheirRow) {
  // Grid rows 0 and 1 are headings, so bar i is row i + 2 in the first grid, and point j of the
  // shown detail is row j + 2 in the second.
  for (int bar = 0; bar < 3; ++bar) {
    ClickBar(*Form->Chart1, *Master(), bar);
    EXPECT_EQ(Form->ChartGrid1->Row(), bar + 2) << Labels(*Master())[bar].toStdString();
    TChartSeries* detail = (*Details())[bar];
    for (int point = 0; point < detail->Count(); ++point) {
      // The detail just shown in Chart2 is clicked point by point.
      ClickBar(*Form->Chart2, *detail, point);
      EXPECT_EQ(Form->ChartGrid2->Row(), point + 2) << "detail " << bar << " point " << point;
    }
  }
}

TEST_F(Form1Test, APointRowOfTheFirstGridShowsItsDetailsAndARowPastTheBarsNothingNew) {
  const int values = ValuesColumn(*Form->ChartGrid1, *Master());
  ASSERT_GT(values, 0);
  for (int bar = 0; bar < 3; ++bar) {
    // Row bar + 2 is the bar's point row; clicking it shows that bar's details, titled after it.
    ClickCell(*Form->ChartGrid1, values, bar + 2);
    EXPECT_EQ(Form->ChartGrid1->Row(), bar + 2);
    ASSERT_EQ(Form->Chart2->SeriesCount(), 1) << bar;
    EXPECT_EQ(Form->Chart2->Series(0), (*Details())[bar]);
    EXPECT_EQ(Form->Chart2->Title()->Caption(), Labels(*Master())[bar]);
  }
  // Row 3 is bar 1, Lamps; it sets the current row that the heading clicks below must keep.
  ClickCell(*Form->ChartGrid1, values, 3);
  TChartSeries* lamps = (*Details())[1];
  ASSERT_EQ(Form->Chart2->Series(0), lamps);

  // The heading rows are fixed, never the current row: a click there selects the column
  // (or, clicked again, goes back to one cell), and the details shown are those of the
  // current row.
  for (int heading : {0, 1, 0, 0}) {
    ClickCell(*Form->ChartGrid1, values, heading);
    const int row = Form->ChartGrid1->Row();
    ASSERT_GE(row, 2) << "heading row " << heading;
    ASSERT_EQ(Form->Chart2->SeriesCount(), 1);
    EXPECT_EQ(Form->Chart2->Series(0), (*Details())[row - 2]) << "heading row " << heading;
  }

  // In the details view the first grid also lists the detail series, whose fourth point
  // is on a row past the bars: picking it shows nothing new.
  ChooseView(1);
  ClickCell(*Form->ChartGrid1, values, 3);
  ASSERT_EQ(Form->Chart2->Series(0), lamps);
  // More than five rows means rows past the three bars exist; they belong to the detail series
  // this view lists.
  ASSERT_GT(Form->ChartGrid1->RowCount(), 5);
  // Row 5 lies past the bars, so Lamps must stay shown and no exception may be recorded.
  ClickCell(*Form->ChartGrid1, values, 5);
  EXPECT_EQ(Form->ChartGrid1->Row(), 5);
  ASSERT_EQ(Form->Chart2->SeriesCount(), 1);
  EXPECT_EQ(Form->Chart2->Series(0), lamps);
  EXPECT_EQ(Form->Chart2->Title()->Caption(), QStringLiteral("Lamps"));
  EXPECT_TRUE(Application->ExceptionMessages().isEmpty());
}

TEST_F(Form1Test, ADetailValueTypedInTheSecondGridChangesItsBar) {
  ClickBar(*Form->Chart1, *Master(), 0);
  TChartSeries* cars = (*Details())[0];
  const int values = ValuesColumn(*Form->ChartGrid2, *cars);
  ASSERT_GT(values, 0);
  EXPECT_EQ(Form->ChartGrid2->ColCount(), values + 1) << "no label column";

  // Row 4 is point 2 of Cars, whose value is 59.
  ClickCell(*Form->ChartGrid2, values, 4);
  // The first character opens the editor, which takes the others.
  for (QChar ch : QStringLiteral("100")) {
    QWidget* target = Form->ChartGrid2->EditorMode() ? static_cast<QWidget*>(Form->ChartGrid2->InplaceEditor())
                                                     : Form->ChartGrid2->Handle();
    QTest::keyClicks(target, QString(ch));
  }
  ASSERT_TRUE(Form->ChartGrid2->EditorMode());
  // Return commits the edit; the events run before the values are read.
  QTest::keyClick(Form->ChartGrid2->InplaceEditor(), Qt::Key_Return);
  QApplication::processEvents();

  EXPECT_EQ((*cars->YValues())[2], 100);
  const std::vector<double> v = Values(*cars);
  // The new sum is 21 + 14 + 100 + 8 = 143.
  EXPECT_EQ((*Master()->YValues())[0], std::accumulate(v.begin(), v.end(), 0.0)) << "the Cars bar is their sum";
  EXPECT_EQ(Values(*Master())[1], 42) << "the other bars keep theirs";

  // The other aggregates follow the typed value too.
  PressInCombo(Qt::Key_End);
  EXPECT_EQ((*Master()->YValues())[0], 100) << "Max";
}

// ---- save and load -------------------------------------------------------------------------

namespace {

// What a save and load must bring back: the bars, their details and how they are shown.
struct ChartState {
  std::vector<double> Bars;
  QStringList BarLabels;
  std::vector<TColor> BarColours;
  std::vector<std::vector<double>> DetailValues;
  std::vector<QStringList> DetailLabels;
  QStringList DetailTitles;
  // The aggregate and the master's active flag record the combo box and the view, which the saved
  // bars must come back with.
  TDetailAggregate Aggregate;
  bool MasterActive;
  int Chart1Series;
};

}  // namespace

TEST_F(Form1Test, SaveAndLoadBringsBackTheBarsTheirDetailsAndTheViewAndEveryHandlerWorks) {
  const struct {
    const char* Name;
    std::vector<Qt::Key> ComboKeys;
    int View;
  } cases[] = {
      {"as opened", {}, 0},
      {"Average", {Qt::Key_Down, Qt::Key_Down}, 0},
      {"details view", {}, 1},
      {"details view, then Max", {Qt::Key_End}, 1},
  };
  // Each case starts from a fresh window, sets its view and aggregate, then saves and loads
  // through Button2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reopen();
    if (c.View != 0) ChooseView(c.View);
    for (Qt::Key key : c.ComboKeys) PressInCombo(key);
    auto state = [&] {
      ChartState s;
      s.Bars = Values(*Master());
      s.BarLabels = Labels(*Master());
      for (int i = 0; i < Master()->Count(); ++i) s.BarColours.push_back(Master()->PointColor(i));
      for (TChartSeries* d : *Details()) {
        s.DetailValues.push_back(Values(*d));
        s.DetailLabels.push_back(Labels(*d));
        s.DetailTitles << d->Title();
      }
      s.Aggregate = Details()->Aggregate();
      s.MasterActive = Master()->Active();
      s.Chart1Series = Form->Chart1->SeriesCount();
      return s;
    };
    const ChartState before = state();
    ClickButton2();
    ASSERT_TRUE(Application->ExceptionMessages().isEmpty())
        << Application->ExceptionMessages().join(QLatin1Char('|')).toStdString();
    // Master() is looked up again after the load; it must be a bar series named Sample, first in
    // Chart1.
    ASSERT_NE(Master(), nullptr);
    EXPECT_EQ(Master()->Name(), QStringLiteral("Sample"));
    EXPECT_EQ(Form->Chart1->Series(0), Master());
    EXPECT_NE(dynamic_cast<TCustomBarSeries*>(Master()), nullptr);
    const ChartState after = state();
    EXPECT_EQ(after.Bars, before.Bars);
    EXPECT_EQ(after.BarLabels, before.BarLabels);
    EXPECT_EQ(after.BarColours, before.BarColours);
    EXPECT_EQ(after.DetailValues, before.DetailValues);
    EXPECT_EQ(after.DetailLabels, before.DetailLabels);
    EXPECT_EQ(after.DetailTitles, before.DetailTitles);
    EXPECT_EQ(after.Aggregate, before.Aggregate);
    EXPECT_EQ(after.MasterActive, before.MasterActive);
    EXPECT_EQ(after.Chart1Series, before.Chart1Series);
    EXPECT_EQ(Form->ChartGrid1->Chart(), Form->Chart1);
    EXPECT_EQ(ValuesColumn(*Form->ChartGrid1, *Master()) > 0, true) << "the first grid shows the series read back";

    // Back to the bars: the window shows the same colours, and the handlers work on the
    // series read back.
    ChooseView(0);
    const QImage window = Window();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(BarColour(window, *Form->Chart1, *Master(), i), before.BarColours[size_t(i)]) << "bar " << i;
    ClickBar(*Form->Chart1, *Master(), 2);
    ASSERT_EQ(Form->Chart2->SeriesCount(), 1);
    EXPECT_EQ(Form->Chart2->Series(0), (*Details())[2]);
    // Bar 2 is row 4 of the first grid.
    EXPECT_EQ(Form->ChartGrid1->Row(), 4);
    PressInCombo(Qt::Key_Home);
    ExpectConsistent(*Form, "Sum");
    EXPECT_EQ(Values(*Master()), (std::vector<double>{102, 42, 55}));
    ClickButton1();
    EXPECT_EQ(Labels(*Master()), (QStringList{"Cars", "Tables"}));
    ChooseView(1);
    EXPECT_FALSE(Master()->Active());
    // After Lamps is removed, the details view shows the master and two details: three series.
    EXPECT_EQ(Form->Chart1->SeriesCount(), 3);
    ExpectConsistent(*Form, "the details view");
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty());
  }
}

TEST_F(Form1Test, ALoadWithoutTheMasterReportsItAndLeavesTheHandlersHarmless) {
  // The new name means the load finds no series called Sample: the form reports it once and
  // Master() becomes null.
  Master()->SetName(QStringLiteral("Renamed"));
  ClickButton2();
  EXPECT_EQ(Application->ExceptionMessages(), QStringList{QStringLiteral("Chart1 has no series named Sample.")});
  EXPECT_EQ(Master(), nullptr);
  ASSERT_EQ(Form->Chart1->SeriesCount(), 1) << "the series read back stays";
  EXPECT_EQ(Form->Chart1->Series(0)->Name(), QStringLiteral("Renamed"));

  // Each handler is then exercised once; none may record another message, and the second chart
  // stays empty.
  ClickButton1();
  PressInCombo(Qt::Key_Down);
  ChooseView(1);
  ClickCell(*Form->ChartGrid1, 1, 2);
  EXPECT_EQ(Application->ExceptionMessages().size(), 1) << "nothing more to report";
  EXPECT_EQ(Form->Chart2->SeriesCount(), 0);
}

// ---- any sequence of input -----------------------------------------------------------------


TEST_F(Form1Test, AnySequenceOfInputKeepsTheBarsTheChartsAndTheHandlersSound) {
  // A fixed seed makes the 300 steps the same on every run, so a failure can be found again by its
  // step name.
  std::mt19937 rng(1141);
  int errors = 0;
  for (int step = 0; step < 300; ++step) {
    const std::string name = "step " + std::to_string(step);
    switch (std::uniform_int_distribution<int>(0, 8)(rng)) {
      case 0: PressInCombo(Qt::Key_Down); break;
      case 1: PressInCombo(Qt::Key_Up); break;
      case 2:
        // Removing with fewer than two bars is the one expected error; it is counted before the
        // click.
        if (Master()->Count() < 2) ++errors;
        ClickButton1();
        break;
      case 3: ChooseView(0); break;
      case 4: ChooseView(1); break;
      case 5:
      case 6: {
        // A bar of a series shown in the first chart (the master, or a detail series).
        std::vector<TChartSeries*> shown;
        for (TChartSeries* series : Form->Chart1->SeriesList())
          if (series->Active() && series->Count() > 0) shown.push_back(series);
        // In the details view each click takes a detail series out to the second chart,
        // until the first chart has nothing left to click.
        if (shown.empty()) break;
        // A random shown series and one of its points, both in range because empty and inactive
        // series were left out.
        TChartSeries* series = shown[std::uniform_int_distribution<size_t>(0, shown.size() - 1)(rng)];
        const int bar = std::uniform_int_distribution<int>(0, series->Count() - 1)(rng);
        ClickBar(*Form->Chart1, *series, bar);
        // Only a click on the master is checked for the detail shown; clicking a detail moves that
        // series to the second chart.
        if (series == Master()) {
          ASSERT_EQ(Form->Chart2->SeriesCount(), 1) << name;
          EXPECT_EQ(Form->Chart2->Series(0), (*Details())[bar]) << name << ": the clicked bar's details";
        }
        break;
      }
      case 7: {
        ClickButton2();
        ASSERT_NE(Master(), nullptr) << name << ": the series read back";
        break;
      }
      case 8: {
        // Any row of the first grid, headings included; a bar's row shows its details.
        TChartGrid& grid = *Form->ChartGrid1;
        // Any row, heading rows included, and below only columns 1 onward whose cell has a
        // positive width.
        const int row = std::uniform_int_distribution<int>(0, grid.RowCount() - 1)(rng);
        std::vector<int> visible;
        for (int c = 1; c < grid.ColCount(); ++c)
          if (grid.CellRect(c, row).Right > grid.CellRect(c, row).Left) visible.push_back(c);
        if (visible.empty()) break;
        const int col = visible[std::uniform_int_distribution<size_t>(0, visible.size() - 1)(rng)];
        TChartSeries* shownBefore = Form->Chart2->SeriesCount() == 1 ? Form->Chart2->Series(0) : nullptr;
        ClickCell(grid, col, row);
        // A click on a heading selects the column from its first point row on.
        const int index = grid.Row() - 2;
        ASSERT_GE(index, 0) << name;
        // An index past the bars is a detail row in the details view: the second chart must keep
        // what it showed before the click.
        if (index < Master()->Count()) {
          ASSERT_EQ(Form->Chart2->SeriesCount(), 1) << name;
          EXPECT_EQ(Form->Chart2->Series(0), (*Details())[index]) << name << ": the picked bar's details";
        } else {
          EXPECT_EQ(Form->Chart2->SeriesCount() == 1 ? Form->Chart2->Series(0) : nullptr, shownBefore)
              << name << ": nothing new";
        }
        break;
      }
    }
    ExpectConsistent(*Form, name.c_str());
    // The recorded messages must equal the expected index errors, one for each removal of the last
    // bar.
    ASSERT_EQ(Application->ExceptionMessages().size(), errors) << name << ": only the index error, once a click";
    // Stops at the first failing step, so later steps do not pile more reports on it.
    if (HasFailure()) break;
  }
  // The seed must reach at least one removal of the last bar, or the error path would go untested.
  EXPECT_GT(errors, 0) << "the sequence reached the last bar";
}

}  // namespace plo
