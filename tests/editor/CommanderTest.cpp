// The commander toolbar on a shown form (offscreen platform): its buttons clicked and the
// chart dragged through Qt's own mouse events, its layout, enabling, label, binding, and
// the save dialog answered by a test provider.
#include "editor/Commander.h"

#include "chart/Chart.h"
#include "chart/ChartPreview.h"
#include "editor/EditorComponents.h"
#include "engine/ChartAxis.h"
#include "platform/Buttons.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "series/BarSeries.h"
#include "series/PieSeries.h"
#include "store/ChartStore.h"
#include "support/ShownChart.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace plo {
namespace {

// A chart panel that is not an axis panel.
class TPlainPanel : public TCustomPloPanel {
public:
  using TCustomPloPanel::TCustomPloPanel;
};

// Answers the save dialog with the file and entry given, and remembers what it was asked.
class TAnsweringDialogs : public TDialogProvider {
public:
  // Colour choosing always declines; these tests only go through the save dialog.
  std::optional<TColor> ChooseColor(TColor, bool, std::vector<TColor>&) override { return std::nullopt; }
  // Each request is kept in order, and the stored answer is returned as is. An empty answer acts
  // as a cancelled dialog, so DoSave returns false.
  std::optional<TSaveFileAnswer> SaveFileName(const TSaveFileRequest& request) override {
    Asked.push_back(request);
    return Answer;
  }
  std::optional<TSaveFileAnswer> Answer;
  std::vector<TSaveFileRequest> Asked;
};

// Each test gets a fresh form holding a 400 × 300 chart, with a commander bound to that chart and
// the form shown and active, so that QTest events reach real widgets.
class CommanderTest : public ::testing::Test {
protected:
  // Exception messages are cleared first, so the check in TearDown sees only what this test
  // raised.
  void SetUp() override {
    Application->ClearExceptionMessages();
    Form = std::make_unique<TForm>(nullptr);
    Chart = test::PlaceChart(*Form);
    // The toolbar above the chart: the chart keeps its 400 × 300 at (0, 40).
    Chart->SetTop(40);
    // The form owns the commander, so it is freed with the form in TearDown and no test deletes
    // it.
    Commander = new TPloCommander(Form.get());
    Commander->SetParent(Form.get());
    // Binding puts one listener on the chart, which FreeingThePanelClearsTheReferenceAndDisables
    // counts.
    Commander->SetPanel(Chart);
    test::ShowActive(*Form);
  }
  // The form is freed before the check, so exceptions raised while its controls are destroyed are
  // caught here too.
  void TearDown() override {
    Form.reset();
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty()) << Application->ExceptionMessages().join('\n').toStdString();
    Application->ClearExceptionMessages();
  }

  // The chart is repainted and pending events are run, so the axes have been computed before a
  // test reads an axis minimum.
  void Paint() {
    Chart->Repaint();
    QApplication::processEvents();
  }
  // A null button fails the test and skips the click. The events are run afterwards so the
  // button's handler has finished before the caller checks anything.
  static void ClickButton(TSpeedButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button->Handle(), Qt::LeftButton);
    QApplication::processEvents();
  }
  // A press at `from`, moves in `steps` equal steps, the release at `to`, on the chart.
  void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton, int steps = 4,
            Qt::KeyboardModifiers keys = Qt::NoModifier) {
    // Points are in the chart widget's own coordinates, not the form's, so the chart's top of 40
    // does not enter them.
    QWidget* window = Chart->Handle();
    QTest::mousePress(window, button, keys, from);
    // The last move lands exactly on `to`. For example, from (100, 150) to (200, 150) in 4 steps
    // moves through x = 125, 150, 175 and 200.
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(window, from + (to - from) * i / steps);
    QTest::mouseRelease(window, button, keys, to);
    QApplication::processEvents();
  }
  // Three bars, 4, 7 and 5, with their marks hidden. The form owns the series.
  TBarSeries* AddBars() {
    auto* bars = new TBarSeries(Form.get());
    for (double v : {4.0, 7.0, 5.0}) bars->Add(v);
    bars->Marks()->SetVisible(false);
    Chart->AddSeries(bars);
    return bars;
  }
  QString LabelText() const { return Commander->LabelText()->Caption(); }
  TView3DOptions& View() const { return *Chart->View3DOptions(); }

  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
  TPloCommander* Commander = nullptr;
};

// ---- layout --------------------------------------------------------------------------------

TEST_F(CommanderTest, ControlsSitAt4Plus29PerControlAnd6PerSeparator) {
  struct TPlace {
    const char* Name;
    TControl* Control;
    int Pos;
  };
  // The first two bevels among the commander's children, in child order, are taken as the two
  // separators.
  TControl* separators[2] = {};
  int found = 0;
  for (int i = 0; i < Commander->ControlCount(); ++i)
    if (auto* bevel = dynamic_cast<TBevel*>(Commander->Controls(i)); bevel && found < 2) separators[found++] = bevel;
  ASSERT_EQ(found, 2);
  // Each button advances 29 and each separator advances 6, starting at 4. For example, 4 + 29 = 33
  // for the first separator, 33 + 6 = 39 for Rotate, and so on to 277 + 29 = 306 for the label.
  const TPlace places[] = {
      {"Normal", Commander->ButtonNormal(), 4},  {"first separator", separators[0], 33},
      {"Rotate", Commander->ButtonRotate(), 39}, {"Move", Commander->ButtonMove(), 68},
      {"Zoom", Commander->ButtonZoom(), 97},     {"Depth", Commander->ButtonDepth(), 126},
      {"3D", Commander->Button3D(), 155},        {"second separator", separators[1], 184},
      {"Edit", Commander->ButtonEdit(), 190},    {"Print", Commander->ButtonPrint(), 219},
      {"Copy", Commander->ButtonCopy(), 248},    {"Save", Commander->ButtonSave(), 277},
      {"label", Commander->LabelText(), 306},
  };
  for (const TPlace& p : places) {
    ASSERT_NE(p.Control, nullptr) << p.Name;
    EXPECT_EQ(p.Control->Left(), p.Pos) << p.Name;
  }
  EXPECT_EQ(Commander->ButtonRotate()->Top(), 4);
  EXPECT_EQ(Commander->ButtonRotate()->Width(), 25);
  EXPECT_EQ(Commander->LabelText()->Top(), 12);
  // A separator spans the toolbar's height less 2 at each end.
  EXPECT_EQ(separators[0]->Top(), 2);
  // The separator's height is the toolbar's height minus 2 at each end.
  EXPECT_EQ(separators[0]->Height(), Commander->Height() - 4);

  // Vertical: the same advances downwards, the label hidden.
  Commander->SetVertical(true);
  for (const TPlace& p : places) {
    // The label is hidden when the toolbar is vertical, so it has no place to check.
    if (p.Control == Commander->LabelText()) continue;
    EXPECT_EQ(p.Control->Top(), p.Pos) << p.Name << " (vertical)";
  }
  EXPECT_EQ(Commander->ButtonRotate()->Left(), 4);
  EXPECT_EQ(separators[0]->Width(), Commander->Width() - 4);
  EXPECT_FALSE(Commander->LabelText()->Visible());

  // A hidden control leaves no gap.
  Commander->SetVertical(false);
  Commander->ButtonMove()->SetVisible(false);
  // The test repositions the controls itself after hiding Move. Zoom then takes Move's slot at 68.
  Commander->RepositionControls();
  EXPECT_EQ(Commander->ButtonZoom()->Left(), 68);
}

TEST_F(CommanderTest, CreateControlsReplacesTheControls) {
  // The previous controls are removed. The fields of controls that are no longer in the list read
  // null, and Copy sits after one button and one separator.
  Commander->CreateControls({tcbRotate, tcbSeparator, tcbCopy});
  EXPECT_EQ(Commander->ControlCount(), 3);
  EXPECT_EQ(Commander->ButtonNormal(), nullptr);
  EXPECT_EQ(Commander->LabelText(), nullptr);
  ASSERT_NE(Commander->ButtonCopy(), nullptr);
  EXPECT_EQ(Commander->ButtonCopy()->Left(), 4 + 29 + 6);
  // The first mode button in the list becomes the button that is down.
  EXPECT_EQ(Commander->DefaultButton(), tcbRotate) << "a new mode button starts down";
}

// ---- enabling and binding ------------------------------------------------------------------

TEST_F(CommanderTest, EnablingFollowsThePanel) {
  // The plain panel is a panel without axes. Depth and Save need an axis panel; the other buttons
  // need only a panel.
  TPlainPanel plain(Form.get());
  plain.SetParent(Form.get());
  struct TCase {
    const char* Name;
    TCustomPloPanel* Panel;
    bool AxisButtonsEnabled, OthersEnabled;
  } cases[] = {
      {"a chart", Chart, true, true},
      {"a plain panel", &plain, false, true},
      {"no panel", nullptr, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Commander->SetPanel(c.Panel);
    EXPECT_EQ(Commander->ButtonDepth()->Enabled(), c.AxisButtonsEnabled);
    EXPECT_EQ(Commander->ButtonSave()->Enabled(), c.AxisButtonsEnabled);
    for (TSpeedButton* b : {Commander->ButtonNormal(), Commander->ButtonRotate(), Commander->ButtonMove(),
                            Commander->ButtonZoom(), Commander->ButtonCopy(), Commander->ButtonPrint(),
                            Commander->Button3D()})
      EXPECT_EQ(b->Enabled(), c.OthersEnabled) << b->Hint().toStdString();
  }
}

TEST_F(CommanderTest, FreeingThePanelClearsTheReferenceAndDisables) {
  EXPECT_EQ(Chart->ListenerCount(), 1);
  // Freeing the chart notifies the commander through its listener. The panel is cleared and the
  // buttons are disabled.
  delete Chart;
  EXPECT_EQ(Commander->Panel(), nullptr);
  EXPECT_FALSE(Commander->ButtonRotate()->Enabled());
  // Rebinding afterwards works as before.
  TChart* other = test::PlaceChart(*Form);
  Commander->SetPanel(other);
  EXPECT_TRUE(Commander->ButtonRotate()->Enabled());
  EXPECT_EQ(other->ListenerCount(), 1);
  Commander->SetPanel(nullptr);
  EXPECT_EQ(other->ListenerCount(), 0) << "unbinding leaves the panel's listeners";
  // The fixture's pointer would dangle after the delete.
  Chart = nullptr;
}

TEST_F(CommanderTest, FreeingAControlClearsItsField) {
  // Deleting a control nulls its field.
  delete Commander->ButtonZoom();
  EXPECT_EQ(Commander->ButtonZoom(), nullptr);
  delete Commander->LabelText();
  EXPECT_EQ(Commander->LabelText(), nullptr);
  Commander->RepositionControls();
  // After repositioning, Depth moves into Zoom's empty slot at 97.
  EXPECT_EQ(Commander->ButtonDepth()->Left(), 97);
  // A drag with no label shows nothing and fails nothing.
  ClickButton(Commander->ButtonRotate());
  // With the label gone, this drag must raise nothing; TearDown checks the exception messages.
  Drag(QPoint(100, 100), QPoint(150, 100));
}

TEST_F(CommanderTest, FreeingTheEditorOrThePreviewerClearsTheReference) {
  auto* editor = new TChartEditor(Form.get());
  auto* previewer = new TChartPreviewer(Form.get());
  Commander->SetChartEditor(editor);
  Commander->SetPreviewer(previewer);
  // Edit is enabled only while an editor is assigned. Freeing the editor and the previewer clears
  // both references.
  EXPECT_TRUE(Commander->ButtonEdit()->Enabled()) << "an assigned editor is there to open";
  delete editor;
  delete previewer;
  EXPECT_EQ(Commander->ChartEditor(), nullptr);
  EXPECT_EQ(Commander->Previewer(), nullptr);
  EXPECT_FALSE(Commander->ButtonEdit()->Enabled()) << "nothing left to open";
}

TEST_F(CommanderTest, TheThreeDButtonFollowsTheView) {
  Chart->SetView3D(true);
  EXPECT_TRUE(Commander->Button3D()->Down());
  Chart->SetView3D(false);
  EXPECT_FALSE(Commander->Button3D()->Down());
  // The button works both ways: it follows the chart's View3D and also sets it.
  ClickButton(Commander->Button3D());
  EXPECT_TRUE(Chart->View3D()) << "the button switches the chart";
  ClickButton(Commander->Button3D());
  EXPECT_FALSE(Chart->View3D());
}

// ---- drags ---------------------------------------------------------------------------------

TEST_F(CommanderTest, RotateDragTurnsByAQuarterPerPanelWidthAndShowsTheValues) {
  View().SetRotation(100);
  ClickButton(Commander->ButtonRotate());
  EXPECT_EQ(Commander->DefaultButton(), tcbRotate);
  EXPECT_EQ(LabelText(), "Drag Chart to Rotate");
  const double elevation = View().ElevationFloat();
  // 100 pixels on the 400-pixel-wide chart: a quarter of 90 degrees.
  Drag(QPoint(100, 150), QPoint(200, 150));
  EXPECT_DOUBLE_EQ(View().RotationFloat(), 122.5);
  EXPECT_DOUBLE_EQ(View().ElevationFloat(), elevation);
  EXPECT_TRUE(Chart->View3D()) << "rotating turns 3D on";
  EXPECT_TRUE(Commander->Button3D()->Down());
  EXPECT_FALSE(View().Orthogonal());
  EXPECT_EQ(LabelText(), Format(QString::fromUtf8("Rotation: %d° Elevation: %d°"), {View().Rotation(), View().Elevation()}));
}

TEST_F(CommanderTest, ElevationStopsAt360UpAnd270Down) {
  View().SetElevation(345);
  ClickButton(Commander->ButtonRotate());
  // The whole height upwards is 90 degrees: far past 360.
  Drag(QPoint(200, 290), QPoint(200, 0), Qt::LeftButton, 10);
  EXPECT_DOUBLE_EQ(View().ElevationFloat(), 360);
  // 87 degrees down from 300 would be 213.
  View().SetElevation(300);
  // Moving down 87 degrees would give 300 − 87 = 213, which is capped at 270.
  Drag(QPoint(200, 0), QPoint(200, 290), Qt::LeftButton, 10);
  EXPECT_DOUBLE_EQ(View().ElevationFloat(), 270);
}

TEST_F(CommanderTest, ZoomAndDepthDrags) {
  ClickButton(Commander->ButtonZoom());
  View().SetZoom(100);
  // One pixel up is far less than one percent: still one.
  Drag(QPoint(200, 150), QPoint(200, 149), Qt::LeftButton, 1);
  EXPECT_DOUBLE_EQ(View().ZoomFloat(), 101);
  View().SetZoom(2);
  // Moving down 190 pixels from a zoom of 2 would go under 1, so the zoom is held at 1.
  Drag(QPoint(200, 100), QPoint(200, 290), Qt::LeftButton, 10);
  EXPECT_DOUBLE_EQ(View().ZoomFloat(), 1) << "never below 1";
  EXPECT_EQ(LabelText(), "Zoom: 1 %");

  ClickButton(Commander->ButtonDepth());
  Chart->SetChart3DPercent(15);
  // A drag nearly across the whole chart from 15 stops at 100.
  Drag(QPoint(5, 5), QPoint(395, 295), Qt::LeftButton, 4);
  EXPECT_EQ(Chart->Chart3DPercent(), 100) << "capped";
  EXPECT_EQ(LabelText(), "3D: 100 %");
}

TEST_F(CommanderTest, MoveDragAddsTheTravelToTheOffsets) {
  ClickButton(Commander->ButtonMove());
  View().SetHorizOffset(10);
  View().SetVertOffset(-5);
  // The pixel travel is added directly: x + 30 gives 10 + 30 = 40, and y − 20 gives −5 − 20 = −25.
  Drag(QPoint(100, 100), QPoint(130, 80));
  EXPECT_DOUBLE_EQ(View().HorizOffsetFloat(), 40);
  EXPECT_DOUBLE_EQ(View().VertOffsetFloat(), -25);
  EXPECT_EQ(LabelText(), "Horiz.Offset: 40 Vert.Offset: -25");
}

TEST_F(CommanderTest, TheChartDoesNotZoomWhileAModeButtonIsDown) {
  AddBars();
  const struct {
    const char* Name;
    TCommanderControls Mode;
    bool Zooms;
  } cases[] = {
      {"normal leaves the chart its zoom", tcbNormal, true},
      {"rotate", tcbRotate, false},
      {"move", tcbMove, false},
      {"zoom", tcbZoom, false},
      {"depth", tcbDepth, false},
  };
  // Each case undoes any zoom and turns 3D off, since a rotate drag turns it on. It paints to get
  // the axis minimum, drags down and right, and paints again. Only Normal lets the chart take the
  // drag as a zoom.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Chart->UndoZoom();
    Chart->SetView3D(false);
    Commander->SetDefaultButton(c.Mode);
    ASSERT_EQ(Commander->DefaultButton(), c.Mode);
    Paint();
    const double minimum = Chart->BottomAxis()->Minimum();
    Drag(QPoint(120, 80), QPoint(260, 220));
    Paint();
    EXPECT_EQ(Chart->Zoomed(), c.Zooms);
    // The axis minimum moves exactly when the chart reports itself zoomed.
    EXPECT_EQ(Chart->BottomAxis()->Minimum() != minimum, c.Zooms);
  }
}

TEST_F(CommanderTest, DraggingAPieSliceExplodesItWithoutZooming) {
  auto* pie = new TPieSeries(Form.get());
  pie->Marks()->SetVisible(false);
  // The slices have values 1, 1 and 2. The colours only tell them apart.
  pie->AddPie(1, QString(), clLime);
  pie->AddPie(1, QString(), clBlue);
  pie->AddPie(2, QString(), clYellow);
  Chart->AddSeries(pie);
  Paint();
  ClickButton(Commander->ButtonNormal());
  EXPECT_EQ(LabelText(), "Drag a Pie Slice to Explode it");
  // Halfway out along 45 degrees: inside a slice.
  const TPoint on = pie->AngleToPos(std::numbers::pi / 4, pie->XRadius() / 2, pie->YRadius() / 2);
  const int slice = pie->Clicked(on.X, on.Y);
  ASSERT_GE(slice, 0);
  // 30 pixels away in one move, measured against the circle as it was at the press.
  const QPoint from(on.X, on.Y), to = from + QPoint(18, -24);
  // The explode percent is the distance over the circle's diagonal. For example, a 200 × 200
  // circle has a diagonal of about 282.8, so 100 × 30 / 282.8 ≈ 10.6, which rounds to 11.
  const int expected = int(Round(100 * 30.0 / std::hypot(pie->CircleWidth(), pie->CircleHeight())));
  ASSERT_GT(expected, 0);
  // A single move, so the whole 30 pixels is measured in one step.
  Drag(from, to, Qt::LeftButton, 1);
  EXPECT_EQ(pie->ExplodedSlice(slice), expected);
  EXPECT_EQ(LabelText(), Format(QStringLiteral("Slice: %d Exploded: %d %%"), {slice, expected}));
  EXPECT_FALSE(Chart->Zoomed());
  for (int i = 0; i < pie->Count(); ++i) {
    if (i == slice) continue;
    EXPECT_EQ(pie->ExplodedSlice(i), 0) << "slice " << i;
  }
}

// ---- the label -----------------------------------------------------------------------------

TEST_F(CommanderTest, WithoutLabelValuesTheLabelIsHiddenAndOnSetLabelStillRuns) {
  QStringList texts;
  // The handler receives each text before it is shown and may replace it.
  Commander->OnSetLabel = [&](TPersistent*, QString& text) {
    texts << text;
    text = QStringLiteral("changed");
  };
  ClickButton(Commander->ButtonZoom());
  EXPECT_EQ(LabelText(), "changed") << "the handler's text is shown";
  Commander->SetLabelValues(false);
  ClickButton(Commander->ButtonRotate());
  EXPECT_FALSE(Commander->LabelText()->Visible());
  // The handler still receives each text after label values are turned off, even though the label
  // is hidden.
  EXPECT_EQ(texts, (QStringList{"Drag Chart to Zoom", "Drag Chart to Rotate"}));
}

TEST_F(CommanderTest, AVisibleGradientFillsTheInsideOfTheBevels) {
  Commander->Gradient()->SetStartColor(clRed);
  Commander->Gradient()->SetEndColor(clBlue);
  // The column sampled is inside the right edge and past every control, so only the background
  // shows there.
  const int x = Commander->Width() - 6;  // right of every control
  const auto colourAt = [&](int y) { return Commander->Handle()->grab().toImage().pixelColor(x, y); };
  // The plain background is sampled before the gradient is shown, for comparison.
  const QColor plain = colourAt(Commander->Height() / 2);
  Commander->Gradient()->SetVisible(true);
  QApplication::processEvents();
  // Top to bottom, inside the 1-pixel raised bevel: the end colour at the top, the start
  // colour at the bottom, as every gradient of the library runs.
  const QColor top = colourAt(2), bottom = colourAt(Commander->Height() - 3);
  EXPECT_NE(top, plain);
  EXPECT_GT(top.blue(), 200);
  EXPECT_LT(top.red(), 60);
  EXPECT_GT(bottom.red(), 200);
  EXPECT_LT(bottom.blue(), 60);
}

// ---- edit and save -------------------------------------------------------------------------

TEST_F(CommanderTest, EditOpensTheEditorDialogWhenThereIsOne) {
  // No editor dialog is registered, so Edit starts disabled.
  EXPECT_FALSE(Commander->ButtonEdit()->Enabled()) << "no editor dialog";
  TCustomChart* edited = nullptr;
  TCustomChart* reported = nullptr;
  SetChartEditorDialog([&](TChartEditor& editor) {
    edited = editor.Chart();
    editor.Chart()->SetView3D(false);
  });
  // Rebinding recomputes the enabling now that a dialog is registered.
  Commander->SetPanel(nullptr);
  Commander->SetPanel(Chart);
  Commander->OnEditedChart = [&](TPersistent*, TCustomChart* chart) { reported = chart; };
  Chart->SetView3D(true);
  ASSERT_TRUE(Commander->ButtonEdit()->Enabled());
  ClickButton(Commander->ButtonEdit());
  // The dialog is removed right after use, so no later test finds it in place.
  SetChartEditorDialog(nullptr);
  EXPECT_EQ(edited, Chart);
  EXPECT_EQ(reported, Chart);
  EXPECT_TRUE(Chart->CancelMouse()) << "the closing click does not reach the chart";
  // The dialog turned 3D off, and the button reflects the chart once the dialog closes.
  EXPECT_FALSE(Commander->Button3D()->Down()) << "the 3D button follows what the editor did";
}

// Print opens the print preview of the bound panel, or goes through the assigned previewer
// (with its own chart) when there is one. The dialog is closed through its Close button as
// soon as it shows, and is freed afterwards.
TEST_F(CommanderTest, PrintOpensThePreviewOfThePanelOrThroughThePreviewer) {
  TAnsweringDialogs dialogs;  // no PDF file chosen: the preview opens without a printer
  // The provider has no answer, so no PDF file is chosen.
  SetDialogProvider(&dialogs);
  TChart* other = test::PlaceChart(*Form);
  auto* previewer = new TChartPreviewer(Form.get());
  previewer->SetChart(other);
  int previewerShows = 0;
  previewer->OnShow = [&](TPersistent*) { ++previewerShows; };
  struct TCase {
    const char* Name;
    TChartPreviewer* Previewer;
    TCustomPloPanel* Expected;
  } cases[] = {{"no previewer", nullptr, Chart}, {"a previewer", previewer, other}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Commander->SetPreviewer(c.Previewer);
    // The number of open forms is taken before the click, to check that the preview is freed
    // afterwards.
    const int forms = GetScreen().FormCount();
    TCustomPloPanel* previewed = nullptr;
    // The zero-delay timer fires inside the preview's own event loop once the preview is showing.
    // It records the previewed panel and clicks Close, which ends the modal show.
    QTimer::singleShot(0, [&] {
      for (int i = 0; i < GetScreen().FormCount(); ++i)
        if (auto* dialog = dynamic_cast<TChartPreview*>(GetScreen().Forms(i))) {
          previewed = dialog->PreviewPanel()->Panel();
          QTest::mouseClick(dialog->CloseButton()->Handle(), Qt::LeftButton);
        }
    });
    // The click returns only after the preview has closed.
    ClickButton(Commander->ButtonPrint());
    EXPECT_EQ(previewed, c.Expected);
    EXPECT_EQ(GetScreen().FormCount(), forms) << "the dialog is freed";
  }
  // OnShow runs only in the case with a previewer, so it has fired once.
  EXPECT_EQ(previewerShows, 1);
  SetDialogProvider(nullptr);
}

TEST_F(CommanderTest, SaveWritesTheNativeFileOrTheChosenPictureFormat) {
  AddBars();
  TAnsweringDialogs dialogs;
  SetDialogProvider(&dialogs);
  QTemporaryDir folder;
  const QString native = folder.filePath("chart.plo");
  // Entry 1 of the filter is the native file format.
  dialogs.Answer = TSaveFileAnswer{native, 1};
  ClickButton(Commander->ButtonSave());
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  const TSaveFileRequest& asked = dialogs.Asked[0];
  EXPECT_TRUE(asked.Filter.startsWith("Plotwise Pro files (*.plo)|*.plo|")) << asked.Filter.toStdString();
  EXPECT_EQ(asked.DefaultExtension, "plo");
  EXPECT_EQ(asked.FilterIndex, 1);
  TChart loaded(nullptr);
  // The file is read back into a separate chart, so the check does not depend on the chart that
  // wrote it.
  ReadChartFromFile(&loaded, native);
  ASSERT_EQ(loaded.SeriesCount(), 1);
  EXPECT_EQ(loaded.Series(0)->Count(), 3) << "saved with its data";

  // The entry after "*.png" in the joined filter is the PNG format's.
  const QStringList entries = asked.Filter.split('|');
  // The filter alternates description and pattern, so a pattern at index k is entry k / 2 + 1. For
  // example, index 3 gives entry 2. A missing pattern gives −1 / 2 + 1 = 1, which the assert
  // rejects along with the native entry.
  const int pngEntry = int(entries.indexOf("*.png")) / 2 + 1;
  ASSERT_GT(pngEntry, 1);
  const QString picture = folder.filePath("chart.png");
  dialogs.Answer = TSaveFileAnswer{picture, pngEntry};
  ClickButton(Commander->ButtonSave());
  QFile file(picture);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A PNG file begins with the PNG signature bytes.
  EXPECT_TRUE(file.read(8).startsWith("\x89PNG"));

  // With no answer, the dialog counts as cancelled.
  dialogs.Answer.reset();
  EXPECT_FALSE(Commander->DoSave()) << "cancelled";
  SetDialogProvider(nullptr);
}

}  // namespace
}  // namespace plo
