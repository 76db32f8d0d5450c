// Zoom and panning settings: drag extents, zoom direction, the undo history, stored
// defaults, and the rubber band drawn into the panel's back buffer.
#include "panel/PloPanel.h"

#include "canvas/PloCanvas3D.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace plo {
namespace {

// Pins what a newly built zoom and panning object start with. The pen already carries its colour,
// width and end style even though HasPen reports false, so code that reads Pen() gets these values
// without setting one.
TEST(PloZoom, Defaults) {
  TPloZoom zoom;
  EXPECT_TRUE(zoom.Allow());
  EXPECT_FALSE(zoom.Animated());
  EXPECT_EQ(zoom.AnimatedSteps(), 8);
  EXPECT_EQ(zoom.Direction(), tzdBoth);
  EXPECT_EQ(zoom.MinimumPixels(), 16);
  EXPECT_EQ(zoom.MouseButton(), mbLeft);
  EXPECT_EQ(zoom.MouseWheel(), pmwNone);
  EXPECT_FALSE(zoom.HasPen());
  EXPECT_EQ(zoom.Pen()->Color(), clSilver);
  EXPECT_EQ(zoom.Pen()->Width(), 3);
  EXPECT_EQ(zoom.Pen()->EndStyle(), esFlat);
  EXPECT_EQ(zoom.Brush()->Color(), clWhite);
  EXPECT_EQ(zoom.Brush()->Style(), bsClear);
  TPloPanning panning;
  EXPECT_FALSE(panning.InsideBounds());
  EXPECT_EQ(panning.MouseWheel(), pmwNormal);
}

// Activate puts both corners on the press point (50,60). After X1 is moved to 10 and Y1 to 90,
// Check swaps only the X pair because 10 < 50; Y0 60 is already below Y1 90, so it stays put and
// both pairs end up ordered low to high.
TEST(PloZoom, ActivateAndCheckOrderTheCorners) {
  TPloZoom zoom;
  zoom.Activate(50, 60);
  EXPECT_TRUE(zoom.Active());
  EXPECT_EQ(zoom.X0, 50);
  EXPECT_EQ(zoom.X1, 50);
  EXPECT_EQ(zoom.Y0, 60);
  EXPECT_EQ(zoom.Y1, 60);
  zoom.X1 = 10;
  zoom.Y1 = 90;
  zoom.Check();
  EXPECT_EQ(zoom.X0, 10);
  EXPECT_EQ(zoom.X1, 50);
  EXPECT_EQ(zoom.Y0, 60);
  EXPECT_EQ(zoom.Y1, 90);
}

// One finished drag from (100,100) by Dx and Dy, with the outcome expected for the given direction
// and up-left setting.
struct TDragCase {
  const char* Name;
  TPloZoomDirection Direction;
  bool UpLeftZooms;
  int Dx, Dy;
  bool Counts;   // exceeds MinimumPixels (16) in every zoomed direction
  bool ZoomsIn;  // rather than undoing
};

// Each row builds a fresh zoom, so no setting carries over. The limit is strict: 16 pixels fails
// and 17 passes. With tzdBoth both sizes must pass, so 40 by 16 fails. A horizontal zoom judges
// only the width and the sign of Dx, and a vertical zoom only the height and the sign of Dy. A
// negative sign there means undo unless UpLeftZooms is set.
TEST(PloZoom, FinishedDragCountsAndDirection) {
  const TDragCase cases[] = {
      {"16 pixels wide does not count", tzdBoth, false, 16, 40, false, true},
      {"17 by 17 counts", tzdBoth, false, 17, 17, true, true},
      {"tall but flat does not count", tzdBoth, false, 40, 16, false, true},
      {"left drag undoes", tzdBoth, false, -40, 40, true, false},
      {"horizontal ignores the height", tzdHorizontal, false, 20, 0, true, true},
      {"horizontal, to the left", tzdHorizontal, false, -20, 50, true, false},
      {"vertical ignores the width", tzdVertical, false, 0, 30, true, true},
      {"vertical, downwards zooms even to the left", tzdVertical, false, -30, 30, true, true},
      {"vertical, upwards undoes", tzdVertical, false, 30, -30, true, false},
      {"vertical 16 high does not count", tzdVertical, false, 100, 16, false, true},
      {"up-left zooms when allowed", tzdBoth, true, -40, -40, true, true},
  };
  // SCOPED_TRACE puts the row's name into any failure message.
  for (const TDragCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPloZoom zoom;
    zoom.SetDirection(c.Direction);
    zoom.SetUpLeftZooms(c.UpLeftZooms);
    zoom.Activate(100, 100);
    // Finish ends the drag, so Active is false whether or not the drag counted.
    zoom.Finish(100 + c.Dx, 100 + c.Dy);
    EXPECT_FALSE(zoom.Active());
    EXPECT_EQ(zoom.ExceedsMinimum(), c.Counts);
    EXPECT_EQ(zoom.ZoomsIn(), c.ZoomsIn);
  }
}

// The corners are first set to (20,25) and Finish is given (80,90). tzdBoth takes both values,
// horizontal moves only X1 (Y1 stays 25), and vertical moves only Y1 (X1 stays 20). With
// KeepAspectRatio set, both corners keep 20 and 25 in this case.
TEST(PloZoom, FinishMovesOnlyTheZoomedCorners) {
  struct {
    TPloZoomDirection Direction;
    bool KeepAspect;
    int X1, Y1;
  } cases[] = {{tzdBoth, false, 80, 90}, {tzdHorizontal, false, 80, 25}, {tzdVertical, false, 20, 90},
               {tzdBoth, true, 20, 25}};
  for (const auto& c : cases) {
    TPloZoom zoom;
    zoom.SetDirection(c.Direction);
    zoom.SetKeepAspectRatio(c.KeepAspect);
    zoom.Activate(10, 10);
    zoom.X1 = 20;
    zoom.Y1 = 25;
    zoom.Finish(80, 90);
    EXPECT_EQ(zoom.X1, c.X1);
    EXPECT_EQ(zoom.Y1, c.Y1);
  }
}

// Axis ranges a chart would hold; the undo history restores them.
struct TFakeAxes {
  // Four pairs, each starting at 0 and 100. The history test halves index 1, the second value of
  // the first pair.
  std::array<double, 8> MinMax{0, 100, 0, 100, 0, 100, 0, 100};
  // Only AxesMinMax is filled, because it is all the history test compares.
  TZoomSnapshot Snap() const {
    TZoomSnapshot s;
    s.AxesMinMax = MinMax;
    return s;
  }
};

// Three halvings give 50, 25 and 12.5, and each is recorded after the change, so the newest
// snapshot equals the current state. The first undo therefore yields states[1] (25) and the second
// states[0] (50). The third finds nothing beneath the last entry and empties the history.
TEST(PloZoom, HistoryUndoesZoomsStepByStep) {
  TPloZoom zoom;
  zoom.SetHistory(true);
  TFakeAxes axes;
  const auto original = axes.MinMax;
  std::vector<std::array<double, 8>> states;
  for (int i = 1; i <= 3; ++i) {  // three zooms, each halving the left axis
    axes.MinMax[1] = axes.MinMax[1] / 2;
    zoom.RecordSnapshot(axes.Snap());
    states.push_back(axes.MinMax);
  }
  ASSERT_EQ(zoom.AxesHistory()->Count(), 3);
  // When UndoStep returns false no earlier snapshot is left, so the caller must restore the ranges
  // it saved itself.
  auto undo = [&] {
    TZoomSnapshot restore;
    if (zoom.UndoStep(restore))
      axes.MinMax = restore.AxesMinMax;
    else
      axes.MinMax = original;  // the scales saved before the first zoom
  };
  undo();
  EXPECT_EQ(axes.MinMax, states[1]);
  undo();
  EXPECT_EQ(axes.MinMax, states[0]);
  undo();
  EXPECT_EQ(axes.MinMax, original);
  EXPECT_EQ(zoom.AxesHistory()->Count(), 0);

  // Without history nothing is recorded and an undo goes straight back.
  zoom.SetHistory(false);
  // With history off, RecordSnapshot stores nothing and UndoStep reports false at once.
  zoom.RecordSnapshot(axes.Snap());
  EXPECT_EQ(zoom.AxesHistory()->Count(), 0);
  TZoomSnapshot restore;
  EXPECT_FALSE(zoom.UndoStep(restore));
}

// Turning history off empties the list, including an entry whose custom list was filled. Item
// throws EListError for index 4 when only 0 to 3 exist.
TEST(PloZoom, SwitchingHistoryOffDiscardsSnapshots) {
  TPloZoom zoom;
  zoom.SetHistory(true);
  for (int i = 0; i < 4; ++i) zoom.RecordSnapshot(TZoomSnapshot());
  zoom.AxesHistory()->Item(2)->CustomMinMax.push_back({1.0, 2.0});
  EXPECT_EQ(zoom.AxesHistory()->Item(2)->CustomCount(), 1);
  EXPECT_THROW(zoom.AxesHistory()->Item(4), EListError);
  zoom.SetHistory(false);
  EXPECT_EQ(zoom.AxesHistory()->Count(), 0);
}

// Every setting changed on a is expected on a default-built b after Assign, including the contents
// of the pen and the brush.
TEST(PloZoom, AssignCopiesTheSettings) {
  TPloZoom a;
  a.SetAllow(false);
  a.SetAnimated(true);
  a.SetAnimatedSteps(3);
  a.SetDirection(tzdVertical);
  a.SetFullRepaint(true);
  a.SetHistory(true);
  a.SetKeepAspectRatio(true);
  a.SetKeyShift(TShiftState{ssCtrl});
  a.SetMouseButton(mbMiddle);
  a.Pen()->SetColor(clRed);
  a.Brush()->SetStyle(bsSolid);
  TPloZoom b;
  b.Assign(a);
  EXPECT_FALSE(b.Allow());
  EXPECT_TRUE(b.Animated());
  EXPECT_EQ(b.AnimatedSteps(), 3);
  EXPECT_EQ(b.Direction(), tzdVertical);
  EXPECT_TRUE(b.FullRepaint());
  EXPECT_TRUE(b.History());
  EXPECT_TRUE(b.KeepAspectRatio());
  EXPECT_EQ(b.KeyShift(), TShiftState{ssCtrl});
  EXPECT_EQ(b.MouseButton(), mbMiddle);
  EXPECT_EQ(b.Pen()->Color(), clRed);
  EXPECT_EQ(b.Brush()->Style(), bsSolid);
}

// Old streams kept the zoom settings and the border style on the panel; they are read into
// the zoom object and the border pen.
TEST(PloZoom, OldPanelPropertiesAreReadIntoTheZoom) {
  // The text form is converted to binary so that ReadComponentFromStream reads it like a stored
  // component. The panel-level zoom names must still land in the zoom object.
  const QByteArray form =
      "object Panel1: TCustomPloPanelExtended\n"
      "  AllowZoom = False\n"
      "  AnimatedZoom = True\n"
      "  AnimatedZoomSteps = 4\n"
      "  BorderStyle = bsSingle\n"
      "  PrintMargins = (\n    1\n    2\n    3\n    4)\n"
      "end\n";
  TMemoryStream text, bin;
  text.WriteBuffer(form.constData(), form.size());
  text.SetPosition(0);
  ObjectTextToBinary(text, bin);
  bin.SetPosition(0);
  // This panel has no owner or parent; it is only streamed and never shown.
  TCustomPloPanelExtended panel(nullptr);
  ReadComponentFromStream(&panel, bin);
  EXPECT_FALSE(panel.Zoom()->Allow());
  EXPECT_TRUE(panel.Zoom()->Animated());
  EXPECT_EQ(panel.AnimatedZoomSteps(), 4);
  // Reading BorderStyle = bsSingle also makes the border pen visible.
  EXPECT_TRUE(panel.Border()->Visible());
  EXPECT_EQ(panel.BorderStyle(), bsSingle);
  EXPECT_EQ(panel.PrintMargins(), TRect(1, 2, 3, 4));

  // Written back, only PrintMargins stays a panel property; default margins are left out.
  TMemoryStream out, outText;
  // With margins of 1,2,3,4 PrintMargins is written, while AllowZoom is no longer written under
  // the panel.
  WriteComponentToStream(&panel, out);
  out.SetPosition(0);
  ObjectBinaryToText(out, outText);
  const QString written = QString::fromUtf8(outText.Memory(), int(outText.Size()));
  EXPECT_TRUE(written.contains(QStringLiteral("PrintMargins"))) << written.toStdString();
  EXPECT_FALSE(written.contains(QStringLiteral("AllowZoom")));
  // 15 on every side counts as the default margin, so PrintMargins is left out of the second
  // stream.
  panel.SetPrintMargins(TRect(15, 15, 15, 15));
  TMemoryStream out2, out2Text;
  WriteComponentToStream(&panel, out2);
  out2.SetPosition(0);
  ObjectBinaryToText(out2, out2Text);
  EXPECT_FALSE(QString::fromUtf8(out2Text.Memory(), int(out2Text.Size())).contains(QStringLiteral("PrintMargins")));
}

// ---- the rubber band ----------------------------------------------------------------------

class RubberBandTest : public ::testing::Test {
protected:
  // Builds a 500 by 400 form holding a 300 by 200 white panel that draws through the 3D canvas. It
  // shows the form, handles pending events and repaints once, so the back buffer is drawn and
  // clean before any test reads it.
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 500, 400);
    Panel = new TCustomPloPanelExtended(Form.get());
    Panel->SetCanvasName(QStringLiteral("TPloCanvas3D"));
    Panel->SetParent(Form.get());
    Panel->SetBounds(0, 0, 300, 200);
    Panel->SetColor(clWhite);
    Form->Show();
    QApplication::processEvents();
    Panel->Handle()->repaint();
  }
  // copy() detaches the image, so a captured buffer keeps its pixels while the band is later drawn
  // into and erased from the live one.
  QImage Buffer() { return static_cast<TPloCanvas3D*>(Panel->Canvas())->Bitmap()->Image().copy(); }
  std::unique_ptr<TForm> Form;
  // The panel is created with the form as its owner and is held only as a raw pointer.
  TCustomPloPanelExtended* Panel = nullptr;
};

// A band from (20,30) to (120,100) is expected to change the pixels on its edges, (20,60) on the
// left and (70,99) on the bottom. The inside pixel (70,60) and the far pixel (200,150) must stay
// as they were, since the brush is clear.
TEST_F(RubberBandTest, NotXorBandIsDrawnIntoTheBufferAndErasedExactly) {
  auto* canvas = static_cast<TPloCanvas3D*>(Panel->Canvas());
  ASSERT_FALSE(canvas->Dirty());
  const QImage clean = Buffer();
  TPloZoom& zoom = *Panel->Zoom();
  zoom.Activate(20, 30);
  // The band is drawn straight into the existing buffer; Dirty staying false shows the chart was
  // not redrawn to show it.
  Panel->ZoomRectangleChanged(120, 100);
  EXPECT_FALSE(canvas->Dirty());  // the frame was not drawn again
  QImage band = Buffer();
  EXPECT_NE(band.pixelColor(20, 60), clean.pixelColor(20, 60));   // left edge
  EXPECT_NE(band.pixelColor(70, 99), clean.pixelColor(70, 99));   // bottom edge
  EXPECT_EQ(band.pixelColor(70, 60), clean.pixelColor(70, 60));   // inside: clear brush
  EXPECT_EQ(band.pixelColor(200, 150), clean.pixelColor(200, 150));
  // Moving it erases the old one.
  Panel->ZoomRectangleChanged(60, 50);
  band = Buffer();
  EXPECT_EQ(band.pixelColor(70, 99), clean.pixelColor(70, 99));
  EXPECT_NE(band.pixelColor(20, 40), clean.pixelColor(20, 40));
  // The window shows the buffer with the band.
  Panel->Handle()->repaint();
  // A repaint copies the buffer to the window, so the grabbed widget shows the band's pixel.
  EXPECT_EQ(Panel->Handle()->grab().toImage().pixelColor(20, 40), band.pixelColor(20, 40));
  Panel->EraseZoomRectangle();
  // The whole buffer must equal the clean copy, not just the sampled pixels.
  EXPECT_EQ(Buffer(), clean);
}

// With FullRepaint the rectangle change only marks the canvas dirty. The next repaint redraws the
// chart once (one OnAfterDraw) with the band in it, red on the edge and white inside.
TEST_F(RubberBandTest, FullRepaintDrawsTheBandAsPartOfThePaint) {
  Panel->Zoom()->SetFullRepaint(true);
  Panel->Zoom()->Pen()->SetColor(clRed);
  int afterDraws = 0;
  Panel->OnAfterDraw = [&](TPersistent*) { ++afterDraws; };
  Panel->Zoom()->Activate(20, 30);
  Panel->ZoomRectangleChanged(120, 100);
  EXPECT_TRUE(static_cast<TPloCanvas3D*>(Panel->Canvas())->Dirty());
  Panel->Handle()->repaint();
  EXPECT_EQ(afterDraws, 1);
  const QImage shown = Panel->Handle()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(20, 60), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(70, 60), QColor(Qt::white));
  // Once the drag ends the next paint has no band.
  Panel->Zoom()->Finish(120, 100);
  Panel->Invalidate();
  Panel->Handle()->repaint();
  EXPECT_EQ(Panel->Handle()->grab().toImage().pixelColor(20, 60), QColor(Qt::white));
}

// UndoZoom calls OnUndoZoom once, with the panel as sender, and clears Zoomed.
TEST_F(RubberBandTest, UndoZoomNotifiesAndClearsZoomed) {
  int undos = 0;
  Panel->OnUndoZoom = [&](TPersistent* sender) {
    EXPECT_EQ(sender, Panel);
    ++undos;
  };
  Panel->SetZoomed(true);
  Panel->UndoZoom();
  EXPECT_EQ(undos, 1);
  EXPECT_FALSE(Panel->Zoomed());
}

}  // namespace
}  // namespace plo
