// The chart panel: ChartRect, canvas choice, the paint cycle and its error path, pictures,
// printing, listeners through real Qt events, font zoom.
#include "panel/PloPanel.h"

#include "canvas/CanvasRegistry.h"
#include "canvas/GDIPlusCanvas.h"
#include "canvas/PloCanvas3D.h"
#include "platform/BmpWriter.h"
#include "platform/Clipboard.h"
#include "platform/Forms.h"
#include "platform/Settings.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace plo {
namespace {

// An extended panel that logs what its drawing cycle saw: a stage before the background
// notes the canvas's state, one after it may fail.
class TProbePanel : public TCustomPloPanelExtended {
public:
  // The probe is inserted before the Background stage, so it runs first in every paint and sees
  // the canvas as the paint cycle hands it over. At that point no stage of this paint has pushed a
  // clip or blend yet, which is what lets the error test check that a failed paint's leftovers
  // were unwound.
  explicit TProbePanel(TComponent* owner) : TCustomPloPanelExtended(owner) {
    PaintStages().Insert(PaintStage::Background, QStringLiteral("Probe"), [this](const TRect&) {
      ++Draws;
      // The clip depth is read only from a TPloCanvas3D; on any other canvas ClipDepthAtStart
      // keeps its previous value, -1 until the first such paint.
      if (auto* plain = dynamic_cast<TPloCanvas3D*>(Canvas())) ClipDepthAtStart = plain->ClipDepth();
      TransparencyAtStart = Canvas()->CurrentTransparency();
    });
    // Add appends, so Failure runs after Background and can only fail once the background has been
    // drawn.
    PaintStages().Add(QStringLiteral("Failure"), [this](const TRect&) {
      // With FailDraws at 0 the stage draws nothing, so in every test that does not set it the
      // probe panel paints like the extended panel itself.
      if (FailDraws == 0) return;
      --FailDraws;
      // The clip is pushed and never popped before the throw; if the panel did not reset the
      // canvas after the error, the next paint's probe would read a depth above 0.
      Canvas()->ClipRectangle(TRect(10, 10, 50, 50));
      // The drawing code never gets to EndBlending: the canvas's transparency stack is
      // left pushed when the blend record is freed by the unwinding.
      [[maybe_unused]] auto blend = Canvas()->BeginBlending(TRect(10, 10, 50, 50), 40);
      // The exception leaves the stage list partway through; the error test checks what the panel
      // makes of it: one message in Application and a clean canvas at the next paint.
      throw Exception(QStringLiteral("drawing failed"));
    });
  }
  // Counts calls of the probe stage, that is real drawings of the panel, as opposed to paints that
  // only copy the back buffer to the window.
  int Draws = 0;
  // Set by a test, counted down by each failing draw.
  int FailDraws = 0;       // the next n draws raise after leaving clips and blends open
  // -1 means no paint on a TPloCanvas3D has been seen yet.
  int ClipDepthAtStart = -1;
  int TransparencyAtStart = -1;
};

// Writes each event it receives into a shared log as "name kind", so the order in which several
// listeners hear the same event can be compared as one list.
class TLogListener : public IPloEventListener {
public:
  explicit TLogListener(QString name, QStringList& log, bool cancel = false)
      : FName(std::move(name)), FLog(log), FCancel(cancel) {}
  void PloEvent(TPloEvent& event) override {
    QString kind = QStringLiteral("other");
    if (auto* m = dynamic_cast<TPloMouseEvent*>(&event)) {
      // Indexed by the mouse event's kind: the expectations read a press as "down", a release as
      // "up" and a move as "move", so this order has to match that enum's values.
      static const char* names[] = {"down", "up", "move"};
      kind = QStringLiteral("%1 %2,%3").arg(QLatin1String(names[m->Event])).arg(m->X).arg(m->Y);
      // Cancelling goes through the event's sender; the cancel test shows that the listeners after
      // this one then do not hear the event.
      if (FCancel) event.Sender->SetCancelMouse(true);
    } else if (dynamic_cast<TMouseLeaveEvent*>(&event)) {
      kind = QStringLiteral("leave");
    } else if (dynamic_cast<TPloView3DEvent*>(&event)) {
      kind = QStringLiteral("view3d");
    }
    FLog << FName + QLatin1Char(' ') + kind;
  }

private:
  QString FName;
  // A reference: the log must outlive the listener. In every test below both are locals of the
  // same test, the log declared first.
  QStringList& FLog;
  bool FCancel;
};

// Each test gets a fresh probe panel on the plain TPloCanvas3D, so pixel expectations do not
// depend on the stored DefaultCanvas setting. Application's exception messages are cleared before
// and after, so the error test counts only its own.
class PanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->ClearExceptionMessages();
    Panel = std::make_unique<TProbePanel>(nullptr);
    // Choosing the canvas by name here overrides whatever the editor setting would give.
    Panel->SetCanvasName(QStringLiteral("TPloCanvas3D"));
  }
  void TearDown() override {
    // The panel goes first: ShowInForm may have parented it to Form, but it is owned by this
    // unique_ptr, not by the form.
    Panel.reset();
    Form.reset();
    // A test may install an OnException handler; clearing it keeps it out of later tests.
    Application->OnException.Clear();
    Application->ClearExceptionMessages();
  }
  // The panel in a shown form at (10, 20).
  void ShowInForm() {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 500, 400);
    Panel->SetParent(Form.get());
    Panel->SetBounds(10, 20, 400, 250);
    Form->Show();
    // Lets Qt deliver the show and layout events, so the panel has a shown window that repaint,
    // grab and mapToGlobal can work on.
    QApplication::processEvents();
  }
  // Builds a real QMouseEvent in panel-local coordinates, with the global position mapped through
  // the window, and sends it synchronously, so the panel's Qt handling and its listeners have run
  // before this returns.
  void Mouse(QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* w = Panel->Handle();
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // A paint of the whole window through Qt.
  void PaintNow() { Panel->Handle()->repaint(); }
  // Draws the whole panel through Draw onto a bitmap of its size, with no window needed. A panel
  // whose bounds no test sets is 400 × 250, which many expected pixels below rely on.
  QImage Render() {
    TBitmap b(Panel->Width(), Panel->Height());
    Panel->Draw(&b.Canvas(), Panel->GetRectangle());
    return b.Image();
  }

  std::unique_ptr<TProbePanel> Panel;
  std::unique_ptr<TForm> Form;
};

// ---- ChartRect --------------------------------------------------------------------------

struct TChartRectCase {
  const char* Name;
  std::function<void(TCustomPloPanel&)> Setup;
  // Each case is drawn on a fresh panel of that size, so the expected rectangles share one base:
  // margins of 12 left and right and 10 top and bottom.
  TRect Expected;  // on a 400 × 250 panel drawn at (0, 0)
};

TEST_F(PanelTest, ChartRectFollowsMarginsFrameAndShadows) {
  const TChartRectCase cases[] = {
      // 3 % of 400 is 12, 4 % of 250 is 10; the default raised bevel adds 1 on every side.
      {"default raised bevel", [](TCustomPloPanel&) {}, TRect(13, 11, 387, 239)},
      {"no bevel", [](TCustomPloPanel& p) { p.SetBevelOuter(bvNone); }, TRect(12, 10, 388, 240)},
      {"both bevels, width 2, border width 3",
       [](TCustomPloPanel& p) {
         // Inner and outer bevels of width 2 plus a border width of 3 take 2 + 3 + 2 = 7 per side:
         // 12 + 7 = 19 on the left, 10 + 7 = 17 at the top.
         p.SetBevelInner(bvLowered);
         p.SetBevelWidth(2);
         p.SetBorderWidth(3);
       },
       TRect(19, 17, 381, 233)},
      {"visible border pen of 2",
       [](TCustomPloPanel& p) {
         // A border pen of width 2 takes 2 pixels per side: 12 + 2 = 14 and 388 - 2 = 386.
         p.SetBevelOuter(bvNone);
         p.Border()->SetVisible(true);
         p.Border()->SetWidth(2);
       },
       TRect(14, 12, 386, 238)},
      {"pixel margins",
       [](TCustomPloPanel& p) {
         p.SetBevelOuter(bvNone);
         // With muPixels the margins are pixel counts: left 3, top 0, right 400 - 7 = 393, bottom
         // 250 - 1 = 249.
         p.SetMarginUnits(muPixels);
         p.SetMarginLeft(3);
         p.SetMarginTop(0);
         p.SetMarginRight(7);
         p.SetMarginBottom(1);
       },
       TRect(3, 0, 393, 249)},
      {"shadow 5, 5 takes the right and bottom",
       [](TCustomPloPanel& p) {
         p.SetBevelOuter(bvNone);
         p.Shadow()->SetVisible(true);
         // A shadow takes only the sides it falls on: right 388 - 5 = 383, bottom 240 - 5 = 235.
         p.Shadow()->SetHorizSize(5);
         p.Shadow()->SetVertSize(5);
       },
       TRect(12, 10, 383, 235)},
      {"shadow -4, -6 takes the left and top",
       [](TCustomPloPanel& p) {
         p.SetBevelOuter(bvNone);
         p.Shadow()->SetVisible(true);
         // Negative sizes move the shadow up and left, so it takes those sides: 12 + 4 = 16, 10 +
         // 6 = 16.
         p.Shadow()->SetHorizSize(-4);
         p.Shadow()->SetVertSize(-6);
       },
       TRect(16, 16, 388, 240)},
      {"hidden shadow takes nothing",
       [](TCustomPloPanel& p) {
         p.SetBevelOuter(bvNone);
         // Sizes set but the shadow then hidden: the rectangle is the plain margin one.
         p.Shadow()->SetHorizSize(5);
         p.Shadow()->SetVertSize(5);
         p.Shadow()->SetVisible(false);
       },
       TRect(12, 10, 388, 240)},
      {"emboss 3, 2 takes the left and top",
       [](TCustomPloPanel& p) {
         p.SetBevelOuter(bvNone);
         // The emboss takes the left and top: 12 + 3 = 15, 10 + 2 = 12.
         p.Emboss()->SetVisible(true);
         p.Emboss()->SetHorizSize(3);
         p.Emboss()->SetVertSize(2);
       },
       TRect(15, 12, 388, 240)},
      {"margins larger than the panel leave a 1-pixel chart",
       [](TCustomPloPanel& p) {
         // Percent margins: 70 % of 400 is 280 on each side, so the left edge is 280 + 1 = 281
         // while the right would be 120 - 1 = 119, before it; the right edge is then put one past
         // the left, 282. Top and bottom keep 11 and 239.
         p.SetMarginLeft(70);
         p.SetMarginRight(70);
       },
       TRect(281, 11, 282, 239)},
  };
  for (const TChartRectCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own panel so one case's settings do not carry into the next; ChartRect is
    // only computed by a draw, so it is read after Draw.
    TProbePanel panel(nullptr);
    panel.SetCanvasName(QStringLiteral("TPloCanvas3D"));
    c.Setup(panel);
    TBitmap b(400, 250);
    panel.Draw(&b.Canvas(), TRect(0, 0, 400, 250));
    // ChartBounds is the rectangle drawn into, whatever margins, frames or shadows take from it.
    EXPECT_EQ(panel.ChartBounds(), TRect(0, 0, 400, 250));
    EXPECT_EQ(panel.ChartRect(), c.Expected);
    EXPECT_EQ(panel.ChartWidth(), c.Expected.Width());
    EXPECT_EQ(panel.ChartHeight(), c.Expected.Height());
    // The centres use integer division: for the default case (13 + 387) / 2 = 200 and (11 + 239) /
    // 2 = 125.
    EXPECT_EQ(panel.ChartXCenter(), (c.Expected.Left + c.Expected.Right) / 2);
    EXPECT_EQ(panel.ChartYCenter(), (c.Expected.Top + c.Expected.Bottom) / 2);
  }
}

TEST_F(PanelTest, CustomChartRectIsKeptAcrossDraws) {
  // Setting the rectangle directly marks it custom, which stops the draw from computing it from
  // margins.
  Panel->SetChartRect(TRect(40, 30, 200, 120));
  EXPECT_TRUE(Panel->CustomChartRect());
  Render();
  EXPECT_EQ(Panel->ChartRect(), TRect(40, 30, 200, 120));
  Panel->SetMarginLeft(20);  // margins no longer matter
  Render();
  EXPECT_EQ(Panel->ChartRect(), TRect(40, 30, 200, 120));
  Panel->SetCustomChartRect(false);
  Render();
  // Custom off: the margins apply again, and the 20 set above is a percentage: 20 % of 400 is 80,
  // plus 1 for the default raised bevel.
  EXPECT_EQ(Panel->ChartRect().Left, 80 + 1);
}

// A panel whose axes stage takes a band on the left of ChartRect, as a chart's axes do.
class TAxisBandPanel : public TCustomPloPanelExtended {
public:
  // The Axes stage narrows ChartRect by 30 on the left; the Series stage, run after it, records
  // the width and centre it sees.
  explicit TAxisBandPanel(TComponent* owner) : TCustomPloPanelExtended(owner) {
    PaintStages().Add(PaintStage::Axes, [this](const TRect&) {
      TRect r = ChartRect();
      r.Left += 30;
      // PlaceChartRect moves the rectangle for the rest of this paint; unlike SetChartRect it does
      // not mark it custom, as the test checks.
      PlaceChartRect(r);
    });
    PaintStages().Add(PaintStage::Series, [this](const TRect&) {
      SeenWidth = ChartWidth();
      SeenXCenter = ChartXCenter();
    });
  }
  int SeenWidth = 0;
  int SeenXCenter = 0;
};

TEST_F(PanelTest, AStageMovesChartRectForTheStagesAfterItOnly) {
  TAxisBandPanel panel(nullptr);
  panel.SetCanvasName(QStringLiteral("TPloCanvas3D"));
  panel.SetBounds(0, 0, 400, 250);
  TBitmap b(400, 250);
  panel.Draw(&b.Canvas(), panel.GetRectangle());
  const TRect placed = panel.ChartRect();
  EXPECT_EQ(panel.SeenWidth, placed.Width());
  EXPECT_EQ(panel.SeenXCenter, (placed.Left + placed.Right) / 2);
  // Not a custom rectangle: the next paint starts again from the margins.
  EXPECT_FALSE(panel.CustomChartRect());
  // A second draw gives the same rectangle: it starts again from the margins and the Axes stage
  // narrows it once, not twice to 60.
  panel.Draw(&b.Canvas(), panel.GetRectangle());
  EXPECT_EQ(panel.ChartRect(), placed);
  // The fixture's probe panel has no Axes stage, so at the same size its ChartRect is the plain
  // margin rectangle and the difference is exactly the 30-pixel band.
  Panel->SetBounds(0, 0, 400, 250);
  Render();
  EXPECT_EQ(placed.Left, Panel->ChartRect().Left + 30);
}

// ---- canvas choice ----------------------------------------------------------------------

TEST_F(PanelTest, CanvasComesFromTheEditorSettingWithFallbacks) {
  struct {
    const char* Setting;  // nullptr: no value stored
    bool AntiAliased;
  } cases[] = {
      {nullptr, true},  // the process-wide default is the anti-aliased canvas
      {"TPloCanvas3D", false},
      {"TGDIPlusCanvas", true},
      {"TNoSuchCanvas", false},  // not registered: the plain canvas
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting ? c.Setting : "(none)");
    {
      // The settings object is closed before the panel is made, since the panel picks its canvas
      // when it is constructed.
      TRegistrySettings settings(PloEditorKey);
      if (c.Setting)
        settings.WriteString(QStringLiteral("DefaultCanvas"), QString::fromLatin1(c.Setting));
      else
        settings.DeleteValue(QStringLiteral("DefaultCanvas"));
    }
    TCustomPloPanel panel(nullptr);
    ASSERT_NE(panel.Canvas(), nullptr);
    EXPECT_EQ(dynamic_cast<TGDIPlusCanvas*>(panel.Canvas()) != nullptr, c.AntiAliased);
    // Every choice, the anti-aliased one included, casts to TPloCanvas3D, so the anti-aliased
    // canvas derives from the plain one.
    EXPECT_NE(dynamic_cast<TPloCanvas3D*>(panel.Canvas()), nullptr);
  }
  // Removes the value so later tests and runs see no stored setting.
  TRegistrySettings(PloEditorKey).DeleteValue(QStringLiteral("DefaultCanvas"));
}

TEST_F(PanelTest, ReplacingTheCanvasKeepsItsSettings) {
  // Set on the old canvas; the expectations after the swap show the panel carries these settings
  // over to the new one.
  Panel->Canvas()->SetStretchDrawQuality(sqLow);
  Panel->SetBufferedDisplay(false);
  Panel->SetCanvas(std::make_unique<TGDIPlusCanvas>());
  EXPECT_NE(dynamic_cast<TGDIPlusCanvas*>(Panel->Canvas()), nullptr);
  EXPECT_EQ(Panel->CanvasName(), QStringLiteral("TGDIPlusCanvas"));
  EXPECT_EQ(Panel->Canvas()->StretchDrawQuality(), sqLow);
  EXPECT_FALSE(Panel->BufferedDisplay());
  // Passing null is ignored: the panel always keeps a canvas.
  Panel->SetCanvas(nullptr);  // ignored
  EXPECT_NE(Panel->Canvas(), nullptr);
}

TEST_F(PanelTest, DefaultCanvasIsStoredAndReadBack) {
  Panel->SetCanvasName(QStringLiteral("TGDIPlusCanvas"));
  Panel->SetName(QStringLiteral("Panel1"));
  Panel->SetPrintMargins(TRect(10, 20, 30, 40));
  TMemoryStream stream;
  WriteComponentToStream(Panel.get(), stream);
  stream.SetPosition(0);
  TMemoryStream text;
  ObjectBinaryToText(stream, text);
  // The text form from ObjectBinaryToText, read as UTF-8 from the memory stream's buffer, lets the
  // test look for property names and values.
  const QString form = QString::fromUtf8(static_cast<const char*>(text.Memory()), int(text.Size()));
  EXPECT_TRUE(form.contains(QStringLiteral("DefaultCanvas = 'TGDIPlusCanvas'"))) << form.toStdString();
  EXPECT_TRUE(form.contains(QStringLiteral("PrintMargins = (")));

  TProbePanel copy(nullptr);
  // The copy starts on the plain canvas, so a GDI+ canvas after reading proves the stored name was
  // applied.
  copy.SetCanvasName(QStringLiteral("TPloCanvas3D"));
  stream.SetPosition(0);
  ReadComponentFromStream(&copy, stream);
  EXPECT_NE(dynamic_cast<TGDIPlusCanvas*>(copy.Canvas()), nullptr);
  EXPECT_EQ(copy.PrintMargins(), TRect(10, 20, 30, 40));

  // An unknown stored name falls back to the plain canvas after loading.
  TProbePanel unknown(nullptr);
  unknown.SetCanvasName(QStringLiteral("TNoSuchCanvas"));
  TMemoryStream s2;
  WriteComponentToStream(&unknown, s2);
  TProbePanel read(nullptr);
  // Starts on the anti-aliased canvas: ending on the plain one shows that loading an unknown name
  // replaces the current canvas rather than keeping it.
  read.SetCanvasName(QStringLiteral("TGDIPlusCanvas"));
  s2.SetPosition(0);
  ReadComponentFromStream(&read, s2);
  EXPECT_EQ(dynamic_cast<TGDIPlusCanvas*>(read.Canvas()), nullptr);
  EXPECT_NE(dynamic_cast<TPloCanvas3D*>(read.Canvas()), nullptr);
}

// ---- the paint cycle --------------------------------------------------------------------

TEST_F(PanelTest, UnchangedRepaintOnlyCopiesTheBuffer) {
  ShowInForm();
  PaintNow();
  // At least one real draw has happened by now, whether from the form's first paint or from this
  // one.
  const int after = Panel->Draws;
  ASSERT_GE(after, 1);
  PaintNow();
  PaintNow();
  // Two more paints of an unchanged panel copy the back buffer: the probe stage is not called
  // again.
  EXPECT_EQ(Panel->Draws, after);
  // The centre pixel still shows the background grey, so the copied buffer holds the drawn panel.
  EXPECT_EQ(Panel->Handle()->grab().toImage().pixelColor(200, 125), QColor(0xF0, 0xF0, 0xF0));
  // With AutoRepaint on, changing a property invalidates the panel, so the next paint draws once.
  Panel->SetMarginLeft(10);  // any change draws again
  PaintNow();
  EXPECT_EQ(Panel->Draws, after + 1);
  // Without AutoRepaint nothing is invalidated.
  Panel->SetAutoRepaint(false);
  // With AutoRepaint off the change marks nothing to redraw; the repaint copies the old buffer.
  Panel->SetMarginLeft(11);
  PaintNow();
  EXPECT_EQ(Panel->Draws, after + 1);
}

TEST_F(PanelTest, UnbufferedPanelDrawsAtEveryPaint) {
  ShowInForm();
  // Unbuffered, there is no buffer to copy, so every paint calls the stages.
  Panel->SetBufferedDisplay(false);
  PaintNow();
  const int after = Panel->Draws;
  PaintNow();
  EXPECT_EQ(Panel->Draws, after + 1);
  EXPECT_EQ(Panel->Handle()->grab().toImage().pixelColor(200, 125), QColor(0xF0, 0xF0, 0xF0));
}

TEST_F(PanelTest, DrawingErrorIsReportedOnceAndTheNextPaintStartsClean) {
  ShowInForm();
  // Two failing draws; the Invalidate before each paint forces a draw rather than a buffer copy.
  Panel->FailDraws = 2;
  Panel->Invalidate();
  PaintNow();
  Panel->Invalidate();
  PaintNow();
  // Two failures in a row give one message, not one per paint.
  ASSERT_EQ(Application->ExceptionMessages().size(), 1);
  EXPECT_TRUE(Application->ExceptionMessages()[0].startsWith(QStringLiteral("drawing failed")));
  PaintNow();
  // The third paint succeeds; its probe sees no clip and no transparency left from the failed
  // paints.
  EXPECT_EQ(Panel->ClipDepthAtStart, 0);
  EXPECT_EQ(Panel->TransparencyAtStart, 0);
  EXPECT_EQ(Application->ExceptionMessages().size(), 1);
  // (30, 30) lies inside the failure's clip and blend rectangle (10, 10, 50, 50), and shows the
  // plain background.
  EXPECT_EQ(Panel->Handle()->grab().toImage().pixelColor(30, 30), QColor(0xF0, 0xF0, 0xF0));
  // After a good paint a new fault is reported again.
  Panel->FailDraws = 1;
  // After the good paint, a new failure is reported again.
  Panel->Invalidate();
  PaintNow();
  EXPECT_EQ(Application->ExceptionMessages().size(), 2);
}

TEST_F(PanelTest, BackgroundBorderAndBevelPixels) {
  Panel->SetColor(clRed);
  Panel->Border()->SetVisible(true);
  Panel->Border()->SetColor(clBlue);
  Panel->SetBevelOuter(bvNone);
  const QImage img = Render();
  // The border pen is one pixel wide, so (0, 0) and (399, 249) are on it and (1, 1) is already the
  // red background.
  EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(399, 249), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(200, 125), QColor(Qt::red));

  Panel->Border()->SetVisible(false);
  Panel->SetBevelOuter(bvRaised);
  // A raised bevel of width 2: columns 0 and 1 on the left take the highlight colour, column 2 is
  // background, and the right and bottom edges take the shadow colour.
  Panel->SetBevelWidth(2);
  const QImage bev = Render();
  const QColor highlight = ColorToQColor(clBtnHighlight), shadow = ColorToQColor(clBtnShadow);
  EXPECT_EQ(bev.pixelColor(0, 100), highlight);
  EXPECT_EQ(bev.pixelColor(1, 100), highlight);
  EXPECT_EQ(bev.pixelColor(2, 100), QColor(Qt::red));
  EXPECT_EQ(bev.pixelColor(399, 100), shadow);
  EXPECT_EQ(bev.pixelColor(200, 248), shadow);
}

TEST_F(PanelTest, GradientAndBackImageModes) {
  Panel->SetBevelOuter(bvNone);
  Panel->Gradient()->SetVisible(true);
  Panel->Gradient()->SetDirection(gdTopBottom);
  Panel->Gradient()->SetStartColor(clBlack);
  Panel->Gradient()->SetEndColor(clWhite);
  QImage img = Render();
  // From one colour to the other across the panel, the same along each row.
  EXPECT_GT(std::abs(img.pixelColor(200, 3).lightness() - img.pixelColor(200, 246).lightness()), 200);
  // Two points on the same row get the same colour, so the gradient does not change across a row.
  EXPECT_EQ(img.pixelColor(10, 100), img.pixelColor(390, 100));

  TBitmap pic(10, 10);
  // A 10 × 10 lime picture; lime reads back as Qt::green.
  pic.Canvas().Brush()->SetColor(clLime);
  pic.Canvas().FillRect(TRect(0, 0, 10, 10));
  Panel->Gradient()->SetVisible(false);
  Panel->SetColor(clRed);
  Panel->BackImage()->SetGraphic(&pic);
  struct {
    TPloBackImageMode Mode;
    QPoint Lime, Red;
  } cases[] = {
      {pbmStretch, QPoint(399, 249), QPoint(-1, -1)},
      {pbmTile, QPoint(395, 245), QPoint(-1, -1)},
      {pbmCenter, QPoint(197, 122), QPoint(180, 122)},
      {pbmCustom, QPoint(25, 35), QPoint(35, 35)},
  };
  // Left and Top place the picture for pbmCustom: it covers (20, 30) to (30, 40), so (25, 35) is
  // lime and (35, 35) panel red. Centred, it covers (195, 120) to (205, 130), so (180, 122) is
  // red. Stretched and tiled, the far corner area is lime too.
  Panel->BackImage()->SetLeft(20);
  Panel->BackImage()->SetTop(30);
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    Panel->SetBackImageMode(c.Mode);
    img = Render();
    EXPECT_EQ(img.pixelColor(c.Lime), QColor(Qt::green));
    if (c.Red.x() >= 0) {
      EXPECT_EQ(img.pixelColor(c.Red), QColor(Qt::red));
    }
  }
  // The panel's background no longer draws the picture, so (25, 35) shows the panel's red.
  Panel->SetBackImageInside(true);  // the chart's walls draw it, not the panel
  img = Render();
  EXPECT_EQ(img.pixelColor(25, 35), QColor(Qt::red));
}

TEST_F(PanelTest, SetBrushCanvasKeepsHatchesVisible) {
  TPloBrush hatch;
  hatch.SetStyle(bsCross);
  struct {
    TColor Color, Back, Expected;
  } cases[] = {{clRed, clRed, clBlack}, {clBlack, clBlack, clWhite}, {clRed, clWhite, clRed}};
  for (const auto& c : cases) {
    Panel->SetBrushCanvas(c.Color, hatch, c.Back);
    EXPECT_EQ(Panel->Canvas()->Brush()->Color(), c.Expected);
    EXPECT_EQ(Panel->Canvas()->Brush()->Style(), bsCross);
  }
  TPloBrush solid;
  // A solid brush keeps its colour even when it matches the background.
  Panel->SetBrushCanvas(clRed, solid, clRed);
  EXPECT_EQ(Panel->Canvas()->Brush()->Color(), clRed);
}

TEST_F(PanelTest, MultiLineTextSize) {
  TCanvas3D& c = *Panel->Canvas();
  // One line's height; a text of n lines is expected to be n times this high.
  const int lineHeight = c.TextHeight(QStringLiteral("W"));
  struct {
    QString Text;
    QString Widest;
    int Lines;
  } cases[] = {
      {QStringLiteral("short\r\nmuch longer\rmid"), QStringLiteral("much longer"), 3},
      {QStringLiteral("one"), QStringLiteral("one"), 1},
      {QStringLiteral("a\r\rb"), QStringLiteral("a"), 3},
      {QString(), QString(), 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Text.toStdString());
    int lines = -1;
    const TSize size = Panel->MultiLineTextSize(t.Text, ttfNormal, lines);
    EXPECT_EQ(lines, t.Lines);
    EXPECT_EQ(size.cy, t.Lines * lineHeight);
    // The max with "b" covers the third case, whose last line is "b" and may be wider than "a";
    // for the other cases it relies on "b" being no wider than their widest line.
    EXPECT_EQ(size.cx, t.Widest.isEmpty() ? 0 : std::max(c.TextWidth(t.Widest), c.TextWidth(QStringLiteral("b"))));
  }
  int lines = 0;
  // In HTML mode each line is measured with HtmlTextSize, so the tags add no width and the wider
  // line is "<b>bold</b>".
  EXPECT_EQ(Panel->MultiLineTextSize(QStringLiteral("<b>bold</b>\rx"), ttfHtml, lines).cx,
            c.HtmlTextSize(QStringLiteral("<b>bold</b>")).cx);
}

// ---- pictures ---------------------------------------------------------------------------

TEST_F(PanelTest, BitmapsOfThePanel) {
  Panel->SetColor(clYellow);
  // With no arguments the bitmap is the whole panel and opaque.
  auto bmp = Panel->PloCreateBitmap();
  EXPECT_EQ(bmp->Width(), 400);
  EXPECT_EQ(bmp->Height(), 250);
  EXPECT_FALSE(bmp->Transparent());
  EXPECT_EQ(bmp->Image().pixelColor(200, 125), QColor(Qt::yellow));

  // A part of the panel, in the pixel format asked for.
  auto part = Panel->PloCreateBitmap(clDefault, TRect(0, 0, 120, 80), pf24bit);
  EXPECT_EQ(part->Width(), 120);
  EXPECT_EQ(part->PixelFormat(), pf24bit);

  // A transparent panel on a transparent bitmap: the back colour shows through and is the
  // transparent colour.
  Panel->SetColor(clNone);
  // A transparent panel on a transparent back colour gives a bitmap marked transparent with a
  // fixed transparent colour.
  auto clear = Panel->PloCreateBitmap(clNone, Panel->GetRectangle());
  EXPECT_TRUE(clear->Transparent());
  EXPECT_EQ(clear->TransparentMode(), tmFixed);
  // The transparent colour is a plain RGB value, left unchanged by ColorToRGB, not a system
  // colour.
  EXPECT_EQ(clear->TransparentColor(), ColorToRGB(clear->TransparentColor()));
  TBitmap target(400, 250);
  target.Canvas().Brush()->SetColor(clBlue);
  target.Canvas().FillRect(TRect(0, 0, 400, 250));
  // Drawn onto blue, the transparent pixels let the blue show through.
  target.Canvas().Draw(0, 0, *clear);
  EXPECT_EQ(target.Image().pixelColor(200, 125), QColor(Qt::blue));
}

TEST_F(PanelTest, SavedBitmapCarriesTheResolution) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("panel.bmp"));
  // The last argument is the resolution in dots per inch written into the file's header.
  Panel->SaveToBitmapFile(file, Panel->GetRectangle(), 600);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // 600 dpi is 23622 pixels per metre: more than 2 bytes hold.
  EXPECT_EQ(BMPPixelsPerMeterX(bytes), 23622);
  EXPECT_EQ(BMPPixelsPerMeterY(bytes), 23622);
  // The saved file loads back at the panel's size.
  TBitmap back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.Width(), 400);
  EXPECT_EQ(back.Height(), 250);
}

TEST_F(PanelTest, ClipboardGetsThePanelsSize) {
  Panel->SetBounds(0, 0, 321, 123);
  Panel->CopyToClipboardBitmap();
  const QImage img = Clipboard()->Image();
  EXPECT_EQ(img.size(), QSize(321, 123));
  // The metafile goes to the clipboard both in the enhanced metafile format and as SVG.
  Panel->CopyToClipboardMetafile(true);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_ENHMETAFILE));
  EXPECT_TRUE(Clipboard()->Svg().contains("<svg"));
}

TEST_F(PanelTest, MetafileRecordsThePanel) {
  Panel->SetColor(clRed);
  auto meta = Panel->PloCreateMetafile(true, Panel->GetRectangle());
  EXPECT_EQ(meta->Width(), 400);
  EXPECT_EQ(meta->Height(), 250);
  EXPECT_EQ(meta->ToImage().pixelColor(200, 125), QColor(Qt::red));
  // An empty rectangle still gives a picture at least one pixel wide.
  EXPECT_EQ(Panel->PloCreateMetafile(false, TRect(0, 0, 0, 0))->Width(), 1);
  // The screen's buffer is drawn again afterwards.
  EXPECT_TRUE(static_cast<TPloCanvas3D*>(Panel->Canvas())->Dirty());
  EXPECT_TRUE(Panel->BufferedDisplay());
}

// The back buffer's painter stays open from one paint to the next: no picture taken of a
// paint, by any way out of the panel, may receive the next paint.
TEST_F(PanelTest, PicturesTakenOfAPaintKeepItWhenThePanelPaintsAgain) {
  // The fixture selects TPloCanvas3D, which is what makes the static_cast sound.
  auto* plain = static_cast<TPloCanvas3D*>(Panel->Canvas());
  TBitmap shown(400, 250);
  struct TCase {
    const char* Name;
    std::function<QImage()> Take;
  };
  const TCase cases[] = {
      {"the back buffer's pixels, its painter open", [&] { return plain->Bitmap()->Pixels(); }},
      {"the back buffer's image", [&] { return plain->Bitmap()->Image(); }},
      {"the panel's bitmap", [&] { return Panel->PloCreateBitmap()->Image(); }},
      {"the panel's metafile", [&] { return Panel->PloCreateMetafile(true, Panel->GetRectangle())->ToImage(); }},
      {"the picture the paint was shown on", [&] { return shown.Image(); }},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    Panel->SetColor(clRed);
    Panel->Draw(&shown.Canvas(), Panel->GetRectangle());
    // Taken between a red draw and a blue one: if the taken image still shared storage with the
    // buffer or the target, the blue draw would show in it.
    const QImage taken = k.Take();
    Panel->SetColor(clBlue);
    Panel->Draw(&shown.Canvas(), Panel->GetRectangle());
    EXPECT_EQ(taken.pixelColor(200, 125), QColor(Qt::red));
    EXPECT_EQ(shown.Canvas().Pixel(200, 125), clBlue);
    // Both the target and the back buffer do show the blue paint, so the red in the taken picture
    // is not just a missing redraw.
    EXPECT_EQ(plain->Bitmap()->Image().pixelColor(200, 125), QColor(Qt::blue));
  }
}

TEST_F(PanelTest, AssigningThePanelToAPicture) {
  Panel->SetColor(clLime);
  TPicture picture;
  // Assigning the panel gives the picture a graphic of the panel's size holding its drawing.
  picture.Assign(*Panel);
  ASSERT_TRUE(picture.HasGraphic());
  EXPECT_EQ(picture.Width(), 400);
  EXPECT_EQ(picture.Graphic()->ToImage().pixelColor(100, 100), QColor(Qt::green));
}

// ---- printing ---------------------------------------------------------------------------

class PrintTest : public PanelTest {
protected:
  void SetUp() override {
    PanelTest::SetUp();
    File = Dir.filePath(QStringLiteral("chart.pdf"));
    // Printing goes to a PDF file in a temporary folder, on A4 portrait.
    Printer()->SetOutputFileName(File);
    Printer()->SetPageSize(QPageSize(QPageSize::A4));
    Printer()->SetOrientation(poPortrait);
  }
  void TearDown() override {
    // Cleared so later tests do not print into the deleted folder.
    Printer()->SetOutputFileName(QString());
    PanelTest::TearDown();
  }
  QTemporaryDir Dir;
  QString File;
};

TEST_F(PrintTest, ProportionalMarginsKeepThePanelsShape) {
  const int pw = Printer()->PageWidth(), ph = Printer()->PageHeight();
  ASSERT_EQ(pw, 4958);  // A4 at 600 dpi
  ASSERT_EQ(ph, 7017);
  // Wide panel, 400 × 250 on a portrait page: the chart is 70 % of the page wide and
  // keeps the panel's shape; the top and bottom margins follow:
  // (7017 - 0.7 × 4958 × 250 / 400) × 100 / 7017 = 69.09: 69 div 2.
  Panel->CalcProportionalMargins();
  // 70 % of the width leaves 30 %, split evenly: 15 on each side.
  EXPECT_EQ(Panel->PrintMargins().Left, 15);
  EXPECT_EQ(Panel->PrintMargins().Right, 15);
  EXPECT_EQ(Panel->PrintMargins().Top, 34);
  EXPECT_EQ(Panel->PrintMargins().Bottom, 34);
  // Tall panel 250 × 400: the height is 70 % of the page's.
  Panel->SetBounds(0, 0, 250, 400);
  Panel->CalcProportionalMargins();
  // For a tall panel the height takes 70 %, so top and bottom are 15 each.
  EXPECT_EQ(Panel->PrintMargins().Top, 15);
  // (4958 - 0.7 × 7017 × 250 / 400) × 100 / 4958 = 38.08: 38 div 2.
  EXPECT_EQ(Panel->PrintMargins().Left, 19);
  EXPECT_EQ(Panel->PrintMargins().Right, 19);

  const TRect r = Panel->ChartPrintRect();
  // ChartPrintRect turns the percentage margins into page pixels: left is round(4958 × 0.19) =
  // 942.
  EXPECT_EQ(r.Left, int(Round(pw * 0.19)));
  EXPECT_EQ(r.Top, int(Round(ph * 0.15)));
  EXPECT_EQ(r.Right, pw - int(Round(pw * 0.19)));
  // Not proportional: the margins stay as set.
  Panel->SetPrintProportional(false);
  // With proportional printing off, the margins set here, 10 % each side, are used as they are.
  Panel->SetPrintMargins(TRect(10, 10, 10, 10));
  EXPECT_EQ(Panel->ChartPrintRect(), TRect(int(Round(pw * 0.1)), int(Round(ph * 0.1)), pw - int(Round(pw * 0.1)),
                                           ph - int(Round(ph * 0.1))));
}

TEST_F(PrintTest, MetaBoundsScaleThePrinterRectangle) {
  TRect r(1000, 2000, 5000, 4500);
  int ww = 0, wh = 0, vw = 0, vh = 0;
  Panel->SetPrintResolution(50);
  // vw and vh come out as r's size, 4000 × 2500; ww and wh are the 400 × 250 panel at 50 %, 200 ×
  // 125. r is then scaled by ww / vw = 200 / 4000: 1000 → 50, 2000 → 100, 5000 → 250, 4500 → 225.
  Panel->CalcMetaBounds(r, TRect(0, 0, 400, 250), ww, wh, vw, vh);
  EXPECT_EQ(vw, 4000);
  EXPECT_EQ(vh, 2500);
  EXPECT_EQ(ww, 200);
  EXPECT_EQ(wh, 125);
  EXPECT_EQ(r, TRect(50, 100, 250, 225));
}

TEST_F(PrintTest, PrintedChartBoxMatchesChartPrintRect) {
  // QProcess::execute returns a negative value when the program cannot be run.
  if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-v")}) < 0) GTEST_SKIP() << "no pdftoppm";
  Panel->SetColor(clRed);
  Panel->SetBevelOuter(bvNone);
  Panel->SetName(QStringLiteral("Chart1"));
  QStringList before;
  // Called once per Print with the rectangle printed into; the test only counts the calls.
  Panel->OnBeforePrint = [&](TPersistent*, TCanvas*, const TRect& r) {
    before << QStringLiteral("%1,%2").arg(r.Width()).arg(r.Height());
  };
  const TRect expected = Panel->ChartPrintRect();
  Panel->Print();
  EXPECT_EQ(before.size(), 1);
  // After printing, the panel is no longer printing and AutoRepaint is on again.
  EXPECT_FALSE(Panel->Printing());
  EXPECT_TRUE(Panel->AutoRepaint());

  // 600 dpi printed, 60 dpi rendered: one rendered pixel is 10 printer pixels.
  const QString prefix = Dir.filePath(QStringLiteral("page"));
  ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                               QStringLiteral("-singlefile"), File, prefix}),
            0);
  QImage page(prefix + QStringLiteral(".png"));
  ASSERT_FALSE(page.isNull());
  // The box starts inverted, so the first red pixel found sets all four edges.
  int left = page.width(), top = page.height(), right = -1, bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // A loose test for red allows for the colours the PDF renderer blends at the edges.
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  ASSERT_GE(right, 0) << "no red chart on the page";
  // Expected edges in printer pixels divided by 10, allowing 1.5 rendered pixels either way.
  EXPECT_NEAR(left, expected.Left / 10.0, 1.5);
  EXPECT_NEAR(top, expected.Top / 10.0, 1.5);
  EXPECT_NEAR(right + 1, expected.Right / 10.0, 1.5);
  EXPECT_NEAR(bottom + 1, expected.Bottom / 10.0, 1.5);
}

TEST_F(PanelTest, PrintedIntoPartOfAPageThePanelStaysInsideItsRectangle) {
  // The 400 × 250 panel printed at twice its size into (100, 60, 900, 560) of a white
  // page: every red pixel it leaves lies inside that rectangle, and fills it.
  struct TCase {
    const char* Name;
    TColor PanelColor;
    bool StagePastTheEdges;
  };
  const TCase cases[] = {
      // Fills cover Left..Right-1: one more panel pixel is two page pixels past the edge.
      {"the panel's own background", clRed, false},
      // The print clip, in the page's pixels, holds what a stage draws beyond the panel.
      {"a stage drawing 20 pixels past the panel", clWhite, true},
  };
  // Twice the panel's size: 800 × 500, placed at (100, 60) on a 1000 × 700 page.
  const TRect printRect(100, 60, 900, 560);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh panel per case, so the Beyond stage of one case does not stay for the next.
    Panel = std::make_unique<TProbePanel>(nullptr);
    Panel->SetCanvasName(QStringLiteral("TPloCanvas3D"));
    Panel->SetBounds(0, 0, 400, 250);
    // In the second case the panel's own background is white, so only the Beyond stage draws red.
    Panel->SetColor(c.PanelColor);
    Panel->SetBevelOuter(bvNone);
    if (c.StagePastTheEdges)
      Panel->PaintStages().Add(QStringLiteral("Beyond"), [this](const TRect& bounds) {
        TCanvas3D& canvas = *Panel->Canvas();
        canvas.Pen()->SetVisible(false);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clRed);
        // The fill reaches 20 panel pixels past every edge, 40 page pixels at this scale.
        canvas.FillRect(TRect(bounds.Left - 20, bounds.Top - 20, bounds.Right + 20, bounds.Bottom + 20));
      });
    TBitmap page(1000, 700);
    Panel->PrintPartialCanvas(&page.Canvas(), printRect);
    const QImage image = page.Image();
    // Starts inverted, so the first red pixel sets the box.
    TRect red(image.width(), image.height(), 0, 0);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == QColor(Qt::red))
          red = TRect(std::min(red.Left, x), std::min(red.Top, y), std::max(red.Right, x + 1),
                      std::max(red.Bottom, y + 1));
    // In both cases the red box is exactly the print rectangle: filling it, not spilling past it.
    EXPECT_TRUE(red == printRect) << "red from (" << red.Left << ", " << red.Top << ") to (" << red.Right << ", "
                                  << red.Bottom << ")";
  }
}

TEST(PanelPrintNoPrinter, ProportionalMarginsUseTheScreen) {
  // With a printer installed the margins would follow its page rather than the screen.
  if (Printer()->HasPrinters()) GTEST_SKIP() << "a printer is installed";
  Printer()->SetOutputFileName(QString());
  TCustomPloPanel panel(nullptr);
  panel.SetBounds(0, 0, 400, 250);
  const int sw = GetScreen().Width(), sh = GetScreen().Height();
  ASSERT_GT(sw, 0);
  panel.CalcProportionalMargins();
  // The same formula as on the printed page, with the screen's size: the panel's height is scaled
  // from 70 % of the screen width, and half the remaining percentage goes to the top.
  const int expectedTop = int(Round((sh - 0.7 * sw * (250.0 / 400.0)) * 100.0 / sh)) / 2;
  EXPECT_EQ(panel.PrintMargins().Top, expectedTop);
  // Printing with no printer throws EPrinter, and the panel still restores Printing and
  // AutoRepaint.
  EXPECT_THROW(panel.Print(), EPrinter);
  EXPECT_FALSE(panel.Printing());
  EXPECT_TRUE(panel.AutoRepaint());
}

// ---- listeners and the mouse ------------------------------------------------------------

TEST_F(PanelTest, ListenersGetMouseEventsFromQt) {
  ShowInForm();
  QStringList log;
  TLogListener a(QStringLiteral("a"), log), b(QStringLiteral("b"), log);
  Panel->AddListener(&a);
  Panel->AddListener(&b);
  // Adding a listener already in the list adds nothing.
  Panel->AddListener(&a);  // once only
  EXPECT_EQ(Panel->ListenerCount(), 2);
  Mouse(QEvent::MouseButtonPress, QPoint(30, 40), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(35, 45), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(35, 45), Qt::LeftButton, Qt::NoButton);
  // Each event reaches the listeners in the order they were added.
  EXPECT_EQ(log, QStringList({"a down 30,40", "b down 30,40", "a move 35,45", "b move 35,45", "a up 35,45",
                              "b up 35,45"}));
  // Pressing the mouse on the panel gives it the focus.
  EXPECT_TRUE(Panel->Focused());
  log.clear();
  Panel->RemoveListener(&a);
  // Changing View3D broadcasts a view event; the removed listener does not hear it.
  Panel->SetView3D(false);
  EXPECT_EQ(log, QStringList({"b view3d"}));
}

TEST_F(PanelTest, CancelMouseStopsMouseDown) {
  ShowInForm();
  QStringList log;
  TLogListener first(QStringLiteral("first"), log, /*cancel=*/true), second(QStringLiteral("second"), log);
  Panel->AddListener(&first);
  Panel->AddListener(&second);
  // A listener that cancels stops the listeners after it.
  Mouse(QEvent::MouseButtonPress, QPoint(30, 40), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(30, 40), Qt::LeftButton, Qt::NoButton);
  // The first listener cancels every mouse event it hears, down and up, so the second hears
  // neither.
  EXPECT_EQ(log, QStringList({"first down 30,40", "first up 30,40"}));

  // The user's handler cancels: no listener sees meDown, but meUp still goes out.
  Panel->RemoveListener(&first);
  log.clear();
  // The user's OnMouseDown handler cancels before the listeners are told, so no one hears the
  // down, but the up is still broadcast.
  Panel->OnMouseDown = [&](TPersistent*, TMouseButton, TShiftState, int, int) { Panel->SetCancelMouse(true); };
  Mouse(QEvent::MouseButtonPress, QPoint(50, 60), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(50, 60), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(log, QStringList({"second up 50,60"}));
  // Cleared before the next event.
  Panel->OnMouseDown.Clear();
  log.clear();
  // With the handler gone the down reaches the listener again, so CancelMouse was cleared before
  // this event.
  Mouse(QEvent::MouseButtonPress, QPoint(5, 6), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(log, QStringList({"second down 5,6"}));
  Mouse(QEvent::MouseButtonRelease, QPoint(5, 6), Qt::LeftButton, Qt::NoButton);
}

// A listener that, when called, takes a listener (itself or another) out of the panel.
class TRemovingListener : public IPloEventListener {
public:
  TRemovingListener(QString name, QStringList& log) : FName(std::move(name)), FLog(log) {}
  IPloEventListener* Removes = nullptr;
  void PloEvent(TPloEvent& event) override {
    FLog << FName;
    // Removes through the event's sender, during the broadcast that called it.
    if (Removes) event.Sender->RemoveListener(Removes);
  }

private:
  QString FName;
  QStringList& FLog;
};

TEST_F(PanelTest, ListenersRemovedDuringABroadcastMissNoOneElse) {
  struct TCase {
    const char* Name;
    int Remover;        // the listener that removes one when called
    int Removed;        // the one it removes
    QStringList Called;  // who hears the broadcast
    QStringList Next;   // who hears the one after
  };
  const TCase cases[] = {
      // Before the fix the listener after a self-removing one was skipped.
      {"itself, first", 0, 0, {"a", "b", "c"}, {"b", "c"}},
      {"itself, middle", 1, 1, {"a", "b", "c"}, {"a", "c"}},
      {"an earlier one", 1, 0, {"a", "b", "c"}, {"b", "c"}},
      // A listener taken out before its turn is not called (it may be gone by then).
      {"a later one", 0, 2, {"a", "b"}, {"a", "b"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProbePanel panel(nullptr);
    QStringList log;
    // Named c3 so as not to hide the case variable c.
    TRemovingListener a(QStringLiteral("a"), log), b(QStringLiteral("b"), log), c3(QStringLiteral("c"), log);
    TRemovingListener* all[] = {&a, &b, &c3};
    for (TRemovingListener* l : all) panel.AddListener(l);
    // The remover and the removed are picked by index into the three listeners, in the order
    // added.
    all[c.Remover]->Removes = all[c.Removed];
    TPloView3DEvent event;
    panel.BroadcastPloEvent(event);
    EXPECT_EQ(log, c.Called);
    // Every case removes exactly one listener.
    EXPECT_EQ(panel.ListenerCount(), 2);
    // Removing stops, so the second broadcast shows who is left.
    all[c.Remover]->Removes = nullptr;
    log.clear();
    panel.BroadcastPloEvent(event);
    EXPECT_EQ(log, c.Next);
  }
}

TEST_F(PanelTest, MouseLeaveRestoresTheCursorAndStopsInsidePanning) {
  ShowInForm();
  QStringList log;
  TLogListener a(QStringLiteral("a"), log);
  Panel->AddListener(&a);
  Panel->SetOriginalCursor(crCross);
  Panel->SetCursor(crHandPoint);
  // Panning inside the panel's bounds, started here so the leave event can be seen to end it.
  Panel->Panning()->SetInsideBounds(true);
  Panel->Panning()->Activate(10, 10);
  QEvent leave(QEvent::Leave);
  // Sent synchronously: by the next line the listener has heard it, the cursor is back to the
  // original one and panning has stopped.
  QApplication::sendEvent(Panel->Handle(), &leave);
  EXPECT_EQ(log, QStringList({"a leave"}));
  EXPECT_EQ(Panel->Cursor(), crCross);
  EXPECT_FALSE(Panel->Panning()->Active());
}

// ---- size, font zoom, window region -----------------------------------------------------

TEST_F(PanelTest, AutomaticFontZoomFollowsTheFirstDrawnSize) {
  Panel->View3DOptions()->SetZoomText(ztAuto);
  // First drawn at 0 × 0: no size to compare with, and no division by zero.
  Panel->SetBounds(0, 0, 0, 0);
  Render();
  Panel->SetBounds(0, 0, 300, 200);
  // Resized but not yet drawn: the zoom stays at 100.
  EXPECT_EQ(Panel->View3DOptions()->FontZoom(), 100);
  Render();
  // The draw at 300 × 200 records that as the size later zooms compare with.
  EXPECT_EQ(Panel->InitialSize().cx, 300);
  struct {
    int W, H, Zoom;
  } cases[] = {{600, 200, 200}, {300, 300, 150}, {150, 150, 75}, {330, 180, 110}};
  for (const auto& c : cases) {
    Panel->SetBounds(0, 0, c.W, c.H);
    EXPECT_EQ(Panel->View3DOptions()->FontZoom(), c.Zoom) << c.W << "x" << c.H;
  }
  Panel->View3DOptions()->SetZoomText(ztManual);
  // In manual mode the zoom stays as set, whatever the size.
  Panel->View3DOptions()->SetFontZoom(100);
  Panel->SetBounds(0, 0, 900, 900);
  EXPECT_EQ(Panel->View3DOptions()->FontZoom(), 100);
}

TEST_F(PanelTest, BorderRoundShapesTheWindow) {
  Panel->SetBorderRound(20);
  ASSERT_TRUE(Panel->WindowRegion().has_value());
  // A radius of 20 cuts the corners out of the window region; the middle of the top edge stays in.
  EXPECT_FALSE(Panel->WindowRegion()->Contains(0, 0));
  EXPECT_TRUE(Panel->WindowRegion()->Contains(200, 125));
  EXPECT_TRUE(Panel->WindowRegion()->Contains(200, 0));
  // The region follows new bounds: (590, 150) is inside on the right edge, the corner (599, 299)
  // outside.
  Panel->SetBounds(0, 0, 600, 300);
  EXPECT_TRUE(Panel->WindowRegion()->Contains(590, 150));
  EXPECT_FALSE(Panel->WindowRegion()->Contains(599, 299));
  // A radius of 0 removes the region altogether.
  Panel->SetBorderRound(0);
  EXPECT_FALSE(Panel->WindowRegion().has_value());
}

TEST_F(PanelTest, AssignCopiesThePanelSettings) {
  TProbePanel source(nullptr);
  source.SetBevelOuter(bvLowered);
  source.SetBorderRound(7);
  source.SetColor(clAqua);
  source.SetMarginLeft(9);
  source.SetMarginUnits(muPixels);
  source.SetPrintMargins(TRect(1, 2, 3, 4));
  source.SetPrintProportional(false);
  source.SetView3D(false);
  source.View3DOptions()->SetElevation(300);
  source.Shadow()->SetHorizSize(6);
  source.Gradient()->SetVisible(true);
  source.Zoom()->SetHistory(true);
  source.SetAllowPanning(pmVertical);
  // Assign copies the panel's own settings and those of its shadow, gradient, zoom and 3D options,
  // as the checks below show.
  Panel->Assign(source);
  EXPECT_EQ(Panel->BevelOuter(), bvLowered);
  EXPECT_EQ(Panel->BorderRound(), 7);
  EXPECT_EQ(Panel->Color(), clAqua);
  EXPECT_EQ(Panel->MarginLeft(), 9);
  EXPECT_EQ(Panel->MarginUnits(), muPixels);
  EXPECT_EQ(Panel->PrintMargins(), TRect(1, 2, 3, 4));
  EXPECT_FALSE(Panel->PrintProportional());
  EXPECT_FALSE(Panel->View3D());
  EXPECT_EQ(Panel->View3DOptions()->Elevation(), 300);
  EXPECT_EQ(Panel->Shadow()->HorizSize(), 6);
  EXPECT_TRUE(Panel->Gradient()->Visible());
  EXPECT_TRUE(Panel->Zoom()->History());
  EXPECT_EQ(Panel->AllowPanning(), pmVertical);
}

}  // namespace
}  // namespace plo
