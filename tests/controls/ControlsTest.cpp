// Controls and forms driven through real Qt events on the offscreen platform: the events
// are sent to the widget found at a computed position of the form's window.
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace plo {

namespace {

// A control that logs what reaches its handlers, in order.
class TProbe : public TCustomControl {
public:
  // Each overridden handler appends one line to Log and then calls the base method, so the log
  // keeps the arrival order even when the base goes on to fire the On* handlers that the tests
  // assign.
  explicit TProbe(TComponent* owner) : TCustomControl(owner) {}
  // Entries take the exact form the expectations spell out. For example, "down mbLeft
  // [ssShift,ssLeft] 50,30" is the button name from EnumInfo, then the shift set printed by
  // SetToString with TShiftState member names, then the client coordinates.
  QStringList Log;
  // Paint fills the whole client rect with this colour. Tests change it before a grab, so the
  // pixels show which paint reached the window.
  TColor Fill = clRed;
  // Resize and Paint calls are only counted. Tests compare Resizes with a snapshot because setup
  // and alignment may already have resized the probe.
  int Resizes = 0;
  int Paints = 0;

  void Click() override {
    Log << QStringLiteral("click");
    TCustomControl::Click();
  }
  void DblClick() override {
    Log << QStringLiteral("dblclick");
    TCustomControl::DblClick();
  }
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    // The shift set is printed as logged, so a press includes its own button (ssLeft, ssRight,
    // ssMiddle) next to the keyboard modifiers.
    Log << QStringLiteral("down %1 %2 %3,%4").arg(EnumInfo(b).Name(b)).arg(SetToString(EnumInfo(ssShift), s.Bits())).arg(x).arg(y);
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
    Log << QStringLiteral("up %1 %2 %3,%4").arg(EnumInfo(b).Name(b)).arg(SetToString(EnumInfo(ssShift), s.Bits())).arg(x).arg(y);
    TCustomControl::MouseUp(b, s, x, y);
  }
  void MouseMove(TShiftState s, int x, int y) override {
    Log << QStringLiteral("move %1 %2,%3").arg(SetToString(EnumInfo(ssShift), s.Bits())).arg(x).arg(y);
    TCustomControl::MouseMove(s, x, y);
  }
  void MouseEnter() override {
    Log << QStringLiteral("enter");
    TCustomControl::MouseEnter();
  }
  void MouseLeave() override {
    Log << QStringLiteral("leave");
    TCustomControl::MouseLeave();
  }
  // The key is passed by reference. The base call lets an OnKeyDown handler change or zero it, and
  // the key test shows that zeroing it suppresses the KeyPress that would follow.
  void KeyDown(int& key, TShiftState s) override {
    Log << QStringLiteral("keydown %1 %2").arg(key).arg(SetToString(EnumInfo(ssShift), s.Bits()));
    TCustomControl::KeyDown(key, s);
  }
  void KeyPress(QChar& key) override {
    Log << QStringLiteral("keypress %1").arg(key);
    TCustomControl::KeyPress(key);
  }
  void KeyUp(int& key, TShiftState s) override {
    Log << QStringLiteral("keyup %1").arg(key);
    TCustomControl::KeyUp(key, s);
  }
  void Resize() override {
    ++Resizes;
    TCustomControl::Resize();
  }

protected:
  // Paint fills the full ClientRect, so grab tests can check the exact boundary pixels of the
  // control against the form behind it.
  void Paint() override {
    ++Paints;
    Canvas()->Brush()->SetColor(Fill);
    Canvas()->FillRect(ClientRect());
  }
};

// Each test builds a 400x300 form with one TProbe in it and drives it through synchronous Qt
// events, which are aimed by form coordinates through At.
class ControlsTest : public ::testing::Test {
protected:
  // Application is process-wide, so earlier tests may leave exception messages or an OnException
  // handler behind. Both are reset before the form is built.
  void SetUp() override {
    Application->ClearExceptionMessages();
    Application->OnException.Clear();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    // The probe is owned by the form, so resetting Form in TearDown frees it. At 10,20 with size
    // 200x100, form point (60,50) is probe client point (50,30), the point most tests use.
    Probe = new TProbe(Form.get());
    Probe->SetParent(Form.get());
    Probe->SetBounds(10, 20, 200, 100);
    Form->Show();
    // Lets the show and layout events queued by Show run before any test sends input.
    QApplication::processEvents();
  }
  void TearDown() override {
    // Freeing the form also frees the probe and any control owned by the form, which leaves Probe
    // dangling. The Application state is then cleared again so that ApplicationTest starts clean.
    Form.reset();
    Application->OnException.Clear();
    Application->ClearExceptionMessages();
  }

  // The widget under a point of the form's client area, and the point in its coordinates.
  QWidget* At(QPoint formPoint, QPoint& local) {
    QWidget* top = Form->Handle();
    // QWidget::childAt skips hidden children and returns the deepest visible one under the point.
    // A null result means the point hits the form itself, which then receives the event.
    QWidget* w = top->childAt(formPoint);
    if (!w) w = top;
    // Converts to the target's coordinates, e.g. form (60,50) minus the probe's origin (10,20)
    // gives (50,30).
    local = w->mapFrom(top, formPoint);
    return w;
  }
  void Mouse(QEvent::Type type, QPoint formPoint, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QPoint local;
    QWidget* w = At(formPoint, local);
    // The buttons argument is the state after the event. A press therefore passes the button
    // itself and a release passes Qt::NoButton, which is why the logged shift set drops ssLeft on
    // "up".
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, mods);
    // sendEvent delivers synchronously and bypasses the platform's input queue, so the handlers
    // have run by the time the call returns.
    QApplication::sendEvent(w, &e);
  }
  void Click(QPoint formPoint, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, formPoint, button, button, mods);
    Mouse(QEvent::MouseButtonRelease, formPoint, button, Qt::NoButton, mods);
  }
  // The wheel carries an angle delta of (0, delta) with no pixel delta. The return value tells
  // whether any window accepted the event.
  bool Wheel(QPoint formPoint, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QPoint local;
    QWidget* w = At(formPoint, local);
    QWheelEvent e(QPointF(local), QPointF(w->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
  }
  // Press and release carry the same text. A key sent with empty text produces keydown and keyup
  // but no keypress.
  void Key(QWidget* w, int qtKey, Qt::KeyboardModifiers mods, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QApplication::sendEvent(w, &release);
  }

  std::unique_ptr<TForm> Form;
  TProbe* Probe = nullptr;
};

}  // namespace

// Each case sends a press and a release at form (60,50). The expected lists show that only the
// left button adds a "click" between down and up.
TEST_F(ControlsTest, ClickReachesTheControlUnderThePointWithButtonShiftAndClientCoordinates) {
  const struct {
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    QStringList expected;
  } cases[] = {
      {Qt::LeftButton, Qt::ShiftModifier,
       {"down mbLeft [ssShift,ssLeft] 50,30", "click", "up mbLeft [ssShift] 50,30"}},
      {Qt::RightButton, Qt::ControlModifier | Qt::AltModifier,
       {"down mbRight [ssAlt,ssCtrl,ssRight] 50,30", "up mbRight [ssAlt,ssCtrl] 50,30"}},
      {Qt::MiddleButton, Qt::NoModifier, {"down mbMiddle [ssMiddle] 50,30", "up mbMiddle [] 50,30"}},
  };
  // Counts OnClick calls across all three cases. The right and middle presses must not add to it.
  int clicks = 0;
  Probe->OnClick = [&](TPersistent* sender) {
    EXPECT_EQ(sender, Probe);
    ++clicks;
  };
  for (const auto& c : cases) {
    Probe->Log.clear();
    Click(QPoint(60, 50), c.button, c.mods);  // the probe's client point (50, 30)
    EXPECT_EQ(Probe->Log, c.expected);
  }
  EXPECT_EQ(clicks, 1) << "only the left button clicks";

  // A click on the form outside the probe does not reach it.
  Probe->Log.clear();
  // (300,250) lies outside the probe's rect (10..210, 20..120), so At resolves to the form and the
  // probe hears nothing.
  Click(QPoint(300, 250));
  EXPECT_TRUE(Probe->Log.isEmpty());
}

TEST_F(ControlsTest, EventsSeeTheSameValuesAsTheHandlers) {
  TMouseButton button = mbMiddle;
  TShiftState shift;
  int x = -1, y = -1, moves = 0;
  Probe->OnMouseDown = [&](TPersistent*, TMouseButton b, TShiftState s, int ex, int ey) {
    button = b;
    shift = s;
    x = ex;
    y = ey;
  };
  Probe->OnMouseMove = [&](TPersistent*, TShiftState s, int ex, int ey) {
    ++moves;
    shift = s;
    x = ex;
    y = ey;
  };
  // Form (15,25) is probe point (5,5). Ctrl plus the pressed left button gives {ssCtrl, ssLeft}.
  Mouse(QEvent::MouseButtonPress, QPoint(15, 25), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(button, mbLeft);
  EXPECT_EQ(shift, (TShiftState{ssCtrl, ssLeft}));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
  // A move with the left button held and no modifier reports only ssLeft. Form (110,70) maps to
  // probe (100,50).
  Mouse(QEvent::MouseMove, QPoint(110, 70), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(shift, (TShiftState{ssLeft}));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
}

TEST_F(ControlsTest, ReleaseOutsideTheControlDoesNotClick) {
  Mouse(QEvent::MouseButtonPress, QPoint(60, 50), Qt::LeftButton, Qt::LeftButton);
  // The pressed widget keeps the mouse: the release arrives there, outside its client area.
  QWidget* w = Probe->Handle();
  // (250,30) is in probe coordinates, past its width of 200, so the release lands outside the
  // client area.
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(250, 30), QPointF(w->mapToGlobal(QPoint(250, 30))),
                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
  // No "click" appears between down and up, and the up still reports the raw out-of-bounds x of
  // 250.
  EXPECT_EQ(Probe->Log, (QStringList{"down mbLeft [ssLeft] 50,30", "up mbLeft [] 250,30"}));
}

TEST_F(ControlsTest, DoubleClickCallsDblClickAndADownWithDouble) {
  int dbl = 0;
  Probe->OnDblClick = [&](TPersistent*) { ++dbl; };
  const QPoint p(60, 50);
  Click(p);
  // Qt delivers a double click as press, release, double-click, release. The test reproduces that
  // sequence by hand after Click.
  Mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  // DblClick is logged before the second down, and that down carries ssDouble next to ssLeft.
  EXPECT_EQ(Probe->Log, (QStringList{"down mbLeft [ssLeft] 50,30", "click", "up mbLeft [] 50,30", "dblclick",
                                     "down mbLeft [ssLeft,ssDouble] 50,30", "up mbLeft [] 50,30"}));
  EXPECT_EQ(dbl, 1);
  // A right double click is only a down with ssDouble.
  Probe->Log.clear();
  // A right double-click adds no dblclick entry and leaves the OnDblClick count at 1.
  Mouse(QEvent::MouseButtonDblClick, p, Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(Probe->Log, (QStringList{"down mbRight [ssRight,ssDouble] 50,30"}));
  EXPECT_EQ(dbl, 1);
}

TEST_F(ControlsTest, WheelIsHandledByTheControlOrGoesOnToItsParent) {
  int probeDelta = 0, formDelta = 0;
  TPoint probePos;
  TShiftState probeShift;
  bool probeHandles = true;
  // The handler records what it sees and sets handled from probeHandles, so a single handler
  // covers both halves of the test.
  Probe->OnMouseWheel = [&](TPersistent*, TShiftState s, int delta, TPoint pos, bool& handled) {
    probeDelta = delta;
    probePos = pos;
    probeShift = s;
    handled = probeHandles;
  };
  Form->OnMouseWheel = [&](TPersistent*, TShiftState, int delta, TPoint, bool& handled) {
    formDelta = delta;
    handled = true;
  };
  // Form (60,50) is probe (50,30). The position is reported in the probe's client coordinates, and
  // Shift becomes ssShift.
  EXPECT_TRUE(Wheel(QPoint(60, 50), -120, Qt::ShiftModifier));
  EXPECT_EQ(probeDelta, -120);
  EXPECT_EQ(probePos, TPoint(50, 30));
  EXPECT_EQ(probeShift, TShiftState{ssShift});
  EXPECT_EQ(formDelta, 0) << "a handled wheel stays with the control";

  // With handled left false, the wheel must pass on to the form. That form's handler is then
  // replaced so it also records the position.
  probeHandles = false;
  TPoint formPos;
  Form->OnMouseWheel = [&](TPersistent*, TShiftState, int delta, TPoint pos, bool& handled) {
    formDelta = delta;
    formPos = pos;
    handled = true;
  };
  // Here the form's handler is the one that accepts, so the event still reports accepted.
  EXPECT_TRUE(Wheel(QPoint(60, 50), 240));
  EXPECT_EQ(probeDelta, 240);
  EXPECT_EQ(formDelta, 240) << "an unhandled wheel reaches the parent window";
  EXPECT_EQ(formPos, TPoint(60, 50)) << "in the parent's client coordinates";
}

TEST_F(ControlsTest, KeysArriveAsVirtualKeysAndCharacters) {
  QWidget* w = Probe->Handle();
  // Left arrow with Shift and no text yields keydown and keyup but no keypress. Its virtual key is
  // logged as 37.
  Key(w, Qt::Key_Left, Qt::ShiftModifier);
  Key(w, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  // Escape carries the text "\x1b", so unlike the arrow it also produces a keypress with that
  // character.
  Key(w, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  EXPECT_EQ(Probe->Log, (QStringList{"keydown 37 [ssShift]", "keyup 37", "keydown 65 []", "keypress a", "keyup 65",
                                     "keydown 27 []", QStringLiteral("keypress \x1b"), "keyup 27"}));

  // A KeyDown handler that clears the key consumes it: no character follows.
  Probe->Log.clear();
  Probe->OnKeyDown = [](TPersistent*, int& key, TShiftState) {
    // Letters map to their upper-case character code, 66 for Key_B, so the comparison uses the
    // character 'B'.
    if (key == 'B') key = 0;
  };
  Key(w, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
  // The keyup still arrives after a consumed keydown; only the keypress is dropped.
  EXPECT_EQ(Probe->Log, (QStringList{"keydown 66 []", "keyup 66"}));
}

TEST_F(ControlsTest, DragsOverTheWindowAskTheControlAndADropReachesIt) {
  QWidget* w = Probe->Handle();
  QMimeData data;
  data.setText(QStringLiteral("dragged"));
  // A window that refuses the drag as it enters hears no more of it (Qt's rule).
  const struct {
    const char* name;
    bool handler;  // OnDragOver assigned
    bool refuse;   // the handler clears Accept
    bool accepted;  // what Qt is told
    const char* log;
  } cases[] = {
      {"no handler: not taken", false, false, false, ""},
      {"a handler: taken", true, false, true, "dsDragEnter 5,6; dsDragMove 15,16; dsDragLeave"},
      {"a handler that refuses", true, true, false, "dsDragEnter 5,6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList log;
    // Each case starts with no handler. A handler left from the previous iteration would refer to
    // that iteration's log and case.
    Probe->OnDragOver.Clear();
    if (c.handler)
      Probe->OnDragOver = [&](TPersistent* sender, TPersistent* source, int x, int y, TDragState state, bool& accept) {
        EXPECT_EQ(sender, Probe);
        EXPECT_EQ(source, nullptr) << "a drag from outside the program";
        EXPECT_TRUE(accept) << "Accept starts true";
        // Qt tells no position on leaving; the cursor's is passed on.
        log << (state == dsDragLeave ? QStringLiteral("dsDragLeave")
                                     : QStringLiteral("%1 %2,%3").arg(EnumInfo(state).Name(state)).arg(x).arg(y));
        if (c.refuse) accept = false;
      };
    // The drag events go straight to the probe's widget, with positions already in its
    // coordinates.
    QDragEnterEvent enter(QPoint(5, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    // Enter is accepted only when a handler exists and leaves Accept true, matching the accepted
    // column.
    EXPECT_EQ(enter.isAccepted(), c.accepted);
    // Move and leave are sent in every case. The expected log shows which of them reach OnDragOver
    // after the enter was refused or ignored.
    QDragMoveEvent move(QPoint(15, 16), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QDragLeaveEvent leave;
    QApplication::sendEvent(w, &leave);
    EXPECT_EQ(log.join(QStringLiteral("; ")), QString::fromLatin1(c.log));
  }

  int drops = 0;
  Probe->OnDragDrop = [&](TPersistent* sender, TPersistent* source, int x, int y) {
    ++drops;
    EXPECT_EQ(sender, Probe);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(TPoint(x, y), TPoint(30, 40));
  };
  // Qt drops only on a window that took the drag as it entered.
  Probe->OnDragOver = [](TPersistent*, TPersistent*, int, int, TDragState, bool&) {};
  QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  // The drop position (30,40) reaches OnDragDrop unchanged as probe coordinates.
  QDropEvent drop(QPointF(30, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &drop);
  EXPECT_EQ(drops, 1);
}

TEST_F(ControlsTest, BeginDragStartsAndEndsTheDragAroundQtsDrag) {
  QStringList log;
  Probe->OnStartDrag = [&](TPersistent* sender) {
    EXPECT_EQ(sender, Probe);
    log << QStringLiteral("start");
  };
  Probe->OnEndDrag = [&](TPersistent* sender, TPersistent* target, int x, int y) {
    EXPECT_EQ(sender, Probe);
    log << QStringLiteral("end %1 %2,%3").arg(target ? QStringLiteral("target") : QStringLiteral("none")).arg(x).arg(y);
  };
  // Should Qt's drag loop run here, Escape cancels it: nothing takes the drop.
  // The timer ends with the test, so that no key reaches a later one.
  QTimer escape;
  // A zero-delay single-shot timer fires only when an event loop runs. If BeginDrag enters Qt's
  // drag loop, the timer sends Escape from inside it.
  escape.setSingleShot(true);
  QObject::connect(&escape, &QTimer::timeout, [&] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Probe->Handle(), &key);
  });
  escape.start(0);
  // The expected log shows OnStartDrag before the drag and OnEndDrag after it, with no target and
  // coordinates 0,0.
  Probe->BeginDrag();
  EXPECT_EQ(log, (QStringList{"start", "end none 0,0"}));
}

TEST_F(ControlsTest, AFormWithKeyPreviewSeesKeysFirstAndCanConsumeThem) {
  QStringList formKeys;
  Form->OnKeyDown = [&](TPersistent* sender, int& key, TShiftState) {
    EXPECT_EQ(sender, Form.get());
    formKeys << QString::number(key);
    // The form's handler zeroes Delete, so with KeyPreview on the probe sees no keydown for it.
    if (key == VK_DELETE) key = 0;
  };
  QWidget* w = Probe->Handle();
  // The key goes to the probe's widget directly. Without KeyPreview only the probe's own handler
  // runs and logs keydown 46.
  Key(w, Qt::Key_Delete, Qt::NoModifier);
  EXPECT_TRUE(formKeys.isEmpty()) << "without KeyPreview the form does not see its children's keys";
  EXPECT_EQ(Probe->Log.first(), QStringLiteral("keydown 46 []"));

  // From here on the form's OnKeyDown runs before the probe's handler for keys sent to the probe.
  Form->SetKeyPreview(true);
  Probe->Log.clear();
  Key(w, Qt::Key_Delete, Qt::NoModifier);
  Key(w, Qt::Key_Insert, Qt::NoModifier);
  EXPECT_EQ(formKeys, (QStringList{"46", "45"}));
  // Keyups are still logged for both keys, so the log is filtered to keydowns. Only Insert (45)
  // got through, because Delete was zeroed by the form.
  EXPECT_EQ(Probe->Log.filter(QStringLiteral("keydown")), (QStringList{"keydown 45 []"}));
}

TEST_F(ControlsTest, VirtualKeysOfQtKeys) {
  const struct {
    int qt;
    Qt::KeyboardModifiers mods;
    int vk;
  } cases[] = {
      {Qt::Key_Left, {}, VK_LEFT},          {Qt::Key_Right, {}, VK_RIGHT},      {Qt::Key_Up, {}, VK_UP},
      {Qt::Key_Down, {}, VK_DOWN},          {Qt::Key_Escape, {}, VK_ESCAPE},    {Qt::Key_Delete, {}, VK_DELETE},
      {Qt::Key_Insert, {}, VK_INSERT},      {Qt::Key_Return, {}, VK_RETURN},    {Qt::Key_Enter, {}, VK_RETURN},
      {Qt::Key_PageUp, {}, VK_PRIOR},       {Qt::Key_PageDown, {}, VK_NEXT},    {Qt::Key_Home, {}, VK_HOME},
      {Qt::Key_End, {}, VK_END},            {Qt::Key_Shift, {}, VK_SHIFT},      {Qt::Key_Control, {}, VK_CONTROL},
      {Qt::Key_F1, {}, VK_F1},              {Qt::Key_F12, {}, VK_F12},          {Qt::Key_Z, {}, 'Z'},
      {Qt::Key_7, {}, '7'},                 {Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD0 + 7},
      {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD}, {Qt::Key_Plus, {}, 0}, {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
  };
  // The table covers keypad digits and operators through Qt::KeypadModifier. A plain Key_Plus maps
  // to 0, meaning no virtual key. The Qt key is printed in hex on failure.
  for (const auto& c : cases) EXPECT_EQ(QtKeyToVirtualKey(c.qt, c.mods), c.vk) << std::hex << c.qt;
}

TEST_F(ControlsTest, EnterAndLeaveReachTheControl) {
  int enters = 0, leaves = 0;
  Probe->OnMouseEnter = [&](TPersistent*) { ++enters; };
  Probe->OnMouseLeave = [&](TPersistent*) { ++leaves; };
  QWidget* w = Probe->Handle();
  // QEnterEvent takes the local, scene and global positions. Only its arrival is checked here, not
  // the point.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))));
  QApplication::sendEvent(w, &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
  EXPECT_EQ(Probe->Log, (QStringList{"enter", "leave"}));
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
}

TEST_F(ControlsTest, ResizingTheWindowResizesTheControlAndCallsResize) {
  int formResizes = 0;
  Form->OnResize = [&](TPersistent*) { ++formResizes; };
  // alClient makes the probe fill the form's client area, 400x300 here, before the resize snapshot
  // is taken.
  Probe->SetAlign(alClient);
  ASSERT_EQ(Probe->BoundsRect(), TRect(0, 0, 400, 300));
  // Aligning has already called Resize, so later counts are taken relative to this value.
  const int probeResizes = Probe->Resizes;

  // Resizing the Qt widget directly must update the control's Width and Height, fire OnResize once
  // and realign the client child.
  Form->Handle()->resize(500, 350);  // from outside, as a window manager would
  EXPECT_EQ(Form->Width(), 500);
  EXPECT_EQ(Form->Height(), 350);
  EXPECT_EQ(formResizes, 1);
  EXPECT_EQ(Probe->BoundsRect(), TRect(0, 0, 500, 350)) << "the client-aligned child follows";
  EXPECT_EQ(Probe->Resizes, probeResizes + 1);
  // The child's Qt geometry matches BoundsRect, so the layout reaches the real widget and not only
  // the stored bounds.
  EXPECT_EQ(Probe->Handle()->geometry(), QRect(0, 0, 500, 350));

  // Setting the size from the program resizes the window, calling Resize once.
  Form->SetWidth(420);
  EXPECT_EQ(formResizes, 2);
  EXPECT_EQ(Form->Handle()->width(), 420);
  // Changing only Left leaves formResizes at 2: moving does not count as resizing.
  Form->SetLeft(30);  // a move is not a resize
  EXPECT_EQ(formResizes, 2);
}

TEST_F(ControlsTest, AnExceptionInAHandlerReachesTheApplicationHandlerNotQt) {
  Probe->OnMouseDown = [](TPersistent*, TMouseButton, TShiftState, int, int) {
    // The handler throws inside a Qt mouse event. The library must catch it before it unwinds
    // through Qt's event dispatch.
    throw EComponentError(QStringLiteral("Handler failed"));
  };
  Click(QPoint(60, 50));
  // With no OnException assigned, the message is recorded with a full stop added: "Handler failed"
  // becomes "Handler failed.".
  ASSERT_EQ(Application->ExceptionMessages(), (QStringList{"Handler failed."}));
  // Three entries, as for a left click in the first test: the press's log line came before the
  // throw, and the release was still processed.
  EXPECT_EQ(Probe->Log.size(), 3) << "the release still arrives after the failed press";

  // With OnException assigned, it receives the sender and the exception itself.
  TPersistent* sender = nullptr;
  QString message;
  Application->OnException = [&](TPersistent* s, const std::exception& e) {
    sender = s;
    message = TApplication::ExceptionMessage(e);
  };
  Probe->OnMouseDown.Clear();
  // The mouse handler is cleared so this part tests only the resize path, which throws a plain
  // std::runtime_error.
  Probe->OnResize = [](TPersistent*) { throw std::runtime_error("resize failed"); };
  // Resizing the widget calls OnResize, which throws. OnException receives the probe as sender and
  // the message with no full stop added.
  Probe->Handle()->resize(150, 80);
  EXPECT_EQ(sender, Probe);
  EXPECT_EQ(message, QStringLiteral("resize failed"));
  // Still one message, because an assigned OnException takes the exception instead of the default
  // recording.
  EXPECT_EQ(Application->ExceptionMessages().size(), 1);

  // A handler that raises in its turn falls back to the default presentation.
  Application->OnException = [](TPersistent*, const std::exception&) { throw EComponentError(QStringLiteral("again")); };
  // OnException itself throws, so the second exception is recorded by the default path, with the
  // full stop.
  Probe->Handle()->resize(160, 80);
  EXPECT_EQ(Application->ExceptionMessages().last(), QStringLiteral("again."));
}

TEST_F(ControlsTest, AFailedPaintIsReportedAndTheNextPaintStartsClean) {
  struct TFailing : TProbe {
    using TProbe::TProbe;
    bool Fail = true;
    void Paint() override {
      if (Fail) {
        // The clip is narrowed before the throw. The second paint checks that this clip does not
        // survive into the next paint.
        Canvas()->IntersectClipRect(TRect(0, 0, 5, 5));
        throw EComponentError(QStringLiteral("Paint failed"));
      }
      TProbe::Paint();
    }
  };
  auto* failing = new TFailing(Form.get());
  failing->SetParent(Form.get());
  failing->SetBounds(0, 150, 40, 40);
  // grab renders the widget off-screen and runs Paint synchronously, so the exception is recorded
  // before the next line.
  failing->Handle()->grab();
  EXPECT_EQ(Application->ExceptionMessages(), (QStringList{"Paint failed."}));
  EXPECT_FALSE(failing->Painting());
  // After the failed paint, Painting is false again and the canvas holds no device.
  EXPECT_FALSE(failing->Canvas()->HandleAllocated()) << "outside a paint the canvas has no device";

  failing->Fail = false;
  failing->Fill = clBlue;
  const QImage image = failing->Handle()->grab().toImage();
  // (20,20) lies outside the 5x5 clip of the failed paint. If that clip had been kept, the pixel
  // would not be blue.
  EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::blue)) << "the clip of the failed paint was not kept";
}

TEST_F(ControlsTest, PaintDrawsThroughTheCanvasIntoTheWindow) {
  Probe->Fill = clLime;
  // The whole form is grabbed, so the probe's pixels appear at its form position 10,20.
  const QImage image = Form->Handle()->grab().toImage();
  // Pixels 10..209 by 20..119 are the probe's 200x100 rect, so (209,119) is its last pixel.
  // (210,119) and (9,20) lie just outside it and must differ.
  EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(209, 119), QColor(Qt::green));
  EXPECT_NE(image.pixelColor(210, 119), QColor(Qt::green));
  EXPECT_NE(image.pixelColor(9, 20), QColor(Qt::green));
  EXPECT_GT(Probe->Paints, 0);
}

TEST_F(ControlsTest, AlignmentLaysChildrenOutInsideThePanelFrame) {
  TCustomPanel* panel = new TCustomPanel(Form.get());
  panel->SetParent(Form.get());
  panel->SetBounds(0, 0, 300, 200);
  panel->SetBevelOuter(bvRaised);
  panel->SetBevelWidth(2);
  // Children start 5 pixels in: bevel width 2 plus border 3. The inner area of the 300x200 panel
  // is 5..295 by 5..195.
  panel->SetBorderWidth(3);  // children start 5 pixels in
  auto child = [&](TAlign align, int w, int h) {
    auto* c = new TCustomPanel(Form.get());
    c->SetBounds(0, 0, w, h);
    c->SetParent(panel);
    c->SetAlign(align);
    return c;
  };
  TCustomPanel* top = child(alTop, 10, 30);
  TCustomPanel* bottom = child(alBottom, 10, 20);
  TCustomPanel* left = child(alLeft, 50, 10);
  TCustomPanel* right = child(alRight, 40, 10);
  TCustomPanel* client = child(alClient, 1, 1);
  TCustomPanel* free = child(alNone, 7, 7);
  // Top and bottom take full-width strips first. Left and right then split the height between
  // them, and alClient gets what is left.
  EXPECT_EQ(top->BoundsRect(), TRect(5, 5, 295, 35));
  // The bottom strip of height 20 ends at 195, the inner bottom edge.
  EXPECT_EQ(bottom->BoundsRect(), TRect(5, 175, 295, 195));
  EXPECT_EQ(left->BoundsRect(), TRect(5, 35, 55, 175));
  EXPECT_EQ(right->BoundsRect(), TRect(255, 35, 295, 175));
  // The client child spans from left's right edge 55 to right's left edge 255, and from 35 to 175.
  EXPECT_EQ(client->BoundsRect(), TRect(55, 35, 255, 175));
  // An alNone child keeps the bounds it was given.
  EXPECT_EQ(free->BoundsRect(), TRect(0, 0, 7, 7));
  // Qt's geometry is left, top, width, height, so 55,35 with size 200x140.
  EXPECT_EQ(client->Handle()->geometry(), QRect(55, 35, 200, 140));

  // Hiding a child gives its strip back; resizing the parent reflows the rest.
  top->Hide();
  EXPECT_FALSE(top->Handle()->isVisibleTo(panel->Handle()));
  // With top hidden, left starts at the inner top, 5.
  EXPECT_EQ(left->BoundsRect(), TRect(5, 5, 55, 175));
  panel->SetBounds(0, 0, 400, 100);
  // At 400x100 the inner area is 5..395 by 5..95, so the bottom strip is 75..95.
  EXPECT_EQ(bottom->BoundsRect(), TRect(5, 75, 395, 95));
  EXPECT_EQ(client->BoundsRect(), TRect(55, 5, 355, 75));

  // Too little room: the client child shrinks to nothing, never to a negative size.
  panel->SetBounds(0, 0, 60, 30);
  // At 60x30 the inner width is 50. Left (50) and right (40) leave no room, and the client width
  // is clamped to 0.
  EXPECT_EQ(client->Width(), 0);
  EXPECT_GE(client->Height(), 0);
}

TEST_F(ControlsTest, VisibleAndEnabledFollowToTheWindow) {
  QWidget* w = Probe->Handle();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(Probe->Showing());
  Probe->SetEnabled(false);
  EXPECT_FALSE(w->isEnabled());
  // The click is still aimed at form (60,50), where the disabled probe sits, and the log must stay
  // empty.
  Click(QPoint(60, 50));
  EXPECT_TRUE(Probe->Log.isEmpty()) << "a disabled control gets no mouse";
  Probe->SetEnabled(true);
  Probe->SetVisible(false);
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(Probe->Showing());
  // A hidden widget is skipped by childAt, so the click goes to the form.
  Click(QPoint(60, 50));
  EXPECT_TRUE(Probe->Log.isEmpty()) << "the click goes to the form behind";
  Probe->Show();
  // Visible stays true for the probe itself, while Showing also depends on the parent chain being
  // shown.
  Form->Hide();
  EXPECT_FALSE(Probe->Showing()) << "a visible child of a hidden form is not showing";
  EXPECT_TRUE(Probe->Visible());
}

TEST_F(ControlsTest, ColorFontCursorAndHintFollowTheParent) {
  auto* child = new TCustomPanel(Form.get());
  // ParentColor is set before parenting, so the colour is taken from the form as soon as the
  // parent is assigned.
  child->SetParentColor(true);
  child->SetParent(Form.get());
  EXPECT_EQ(child->Color(), clBtnFace);
  Form->SetColor(clYellow);
  EXPECT_EQ(child->Color(), clYellow);
  // Setting an explicit colour turns ParentColor off, so later form colours no longer reach the
  // child.
  child->SetColor(clRed);
  EXPECT_FALSE(child->ParentColor());
  Form->SetColor(clAqua);
  EXPECT_EQ(child->Color(), clRed);

  EXPECT_TRUE(child->ParentFont());
  Form->Font()->SetSize(14);
  EXPECT_EQ(child->Font()->Size(), 14);
  // Changing any font property, here the name, turns ParentFont off. The size of 14 taken earlier
  // stays.
  child->Font()->SetName(QStringLiteral("Verdana"));
  EXPECT_FALSE(child->ParentFont());
  Form->Font()->SetSize(9);
  EXPECT_EQ(child->Font()->Size(), 14);

  child->SetCursor(crHandPoint);
  // TCursor values are translated into Qt cursor shapes on the child's widget.
  EXPECT_EQ(child->Handle()->cursor().shape(), Qt::PointingHandCursor);
  child->SetHint(QStringLiteral("Tip"));
  // The hint is stored but not set as Qt's tool tip until ShowHint is on.
  EXPECT_TRUE(child->Handle()->toolTip().isEmpty()) << "hints show only with ShowHint";
  child->SetShowHint(true);
  EXPECT_EQ(child->Handle()->toolTip(), QStringLiteral("Tip"));
}

TEST_F(ControlsTest, WindowRegionIsTheWindowMask) {
  const TRegion round = TRegion::RoundRect(TRect(0, 0, 200, 100), 20, 20);
  Probe->SetWindowRegion(round);
  // The region becomes the widget's mask. Passing std::nullopt clears the mask.
  EXPECT_EQ(Probe->Handle()->mask(), round.ToQRegion());
  Probe->SetWindowRegion(std::nullopt);
  EXPECT_TRUE(Probe->Handle()->mask().isEmpty());

  // Set before the window exists, it is applied when the window is created.
  TProbe late(nullptr);
  late.SetBounds(0, 0, 50, 50);
  late.SetWindowRegion(TRegion::Ellipse(TRect(0, 0, 50, 50)));
  EXPECT_FALSE(late.HandleAllocated());
  // Handle() creates the window on demand, and the stored region is applied at that point.
  EXPECT_EQ(late.Handle()->mask(), TRegion::Ellipse(TRect(0, 0, 50, 50)).ToQRegion());
}

TEST_F(ControlsTest, ParentAndOwnerAreIndependent) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* panel = new TCustomPanel(owner.get());
  panel->SetParent(Form.get());
  EXPECT_EQ(panel->Owner(), owner.get());
  EXPECT_EQ(panel->Parent(), Form.get());
  EXPECT_EQ(panel->Handle()->parentWidget(), Form->Handle());
  // Two controls: the probe and the panel. The panel counts as a control of its parent, not of its
  // owner.
  EXPECT_EQ(Form->ControlCount(), 2);
  // Freeing the owner frees the panel, which removes itself from the form's controls.
  owner.reset();  // frees the panel, which leaves its parent
  EXPECT_EQ(Form->ControlCount(), 1);

  // Freeing a parent that does not own its children leaves them without parent.
  auto* inner = new TCustomPanel(Form.get());
  {
    // host is owned by nothing and lives only in this block. inner is owned by the form, so host's
    // destruction must not free it.
    TCustomPanel host(nullptr);
    inner->SetParent(&host);
    EXPECT_EQ(inner->Parent(), &host);
  }
  EXPECT_EQ(inner->Parent(), nullptr);
  // Besides losing its parent, inner has no window left after the host is destroyed.
  EXPECT_FALSE(inner->HandleAllocated());

  // A control cannot be inside itself.
  auto* outer = new TCustomPanel(Form.get());
  inner->SetParent(outer);
  // inner is already a child of outer, so making outer a child of inner would form a cycle. The
  // call throws and leaves outer without a parent.
  EXPECT_THROW(outer->SetParent(inner), EComponentError);
  EXPECT_EQ(outer->Parent(), nullptr);
}

TEST_F(ControlsTest, TabOrderAndFocus) {
  auto* a = new TCustomPanel(Form.get());
  auto* b = new TCustomPanel(Form.get());
  a->SetParent(Form.get());
  b->SetParent(Form.get());
  // Tab order follows the order of parenting. Moving b to 0 shifts the others up by one.
  EXPECT_EQ(Probe->TabOrder(), 0);
  EXPECT_EQ(a->TabOrder(), 1);
  EXPECT_EQ(b->TabOrder(), 2);
  b->SetTabOrder(0);
  EXPECT_EQ(b->TabOrder(), 0);
  EXPECT_EQ(Probe->TabOrder(), 1);
  EXPECT_EQ(a->TabOrder(), 2);

  QStringList log;
  a->OnEnter = [&](TPersistent*) { log << "enter a"; };
  a->OnExit = [&](TPersistent*) { log << "exit a"; };
  b->OnEnter = [&](TPersistent*) { log << "enter b"; };
  // Qt delivers focus changes only within the active window, so the form is made active before
  // SetFocus.
  QApplication::setActiveWindow(Form->Handle());
  a->SetFocus();
  EXPECT_TRUE(a->Focused());
  b->SetFocus();
  EXPECT_TRUE(b->Focused());
  // Moving focus from a to b fires a's OnExit before b's OnEnter.
  EXPECT_EQ(log, (QStringList{"enter a", "exit a", "enter b"}));
  EXPECT_EQ(Screen->ActiveControl(), b);
  b->SetEnabled(false);
  EXPECT_FALSE(b->CanFocus());
  // A disabled control reports that it cannot take focus, and SetFocus throws instead of doing
  // nothing.
  EXPECT_THROW(b->SetFocus(), EComponentError);
}

TEST_F(ControlsTest, FormCloseAsksAndHides) {
  bool allow = false;
  TCloseAction action = caHide;
  Form->OnCloseQuery = [&](TPersistent*, bool& canClose) { canClose = allow; };
  Form->OnClose = [&](TPersistent*, TCloseAction& a) { a = action; };
  // Closing through Qt goes through OnCloseQuery too, which refuses here, so the form stays
  // visible.
  Form->Handle()->close();  // the window's close button
  EXPECT_TRUE(Form->Visible());
  allow = true;
  action = caNone;
  // With close allowed but the action caNone, the form still stays visible.
  Form->Close();
  EXPECT_TRUE(Form->Visible());
  action = caHide;
  Form->Close();
  EXPECT_FALSE(Form->Visible());
  // caHide hides both the control and its Qt widget.
  EXPECT_FALSE(Form->Handle()->isVisible());
}

TEST_F(ControlsTest, ShowModalReturnsTheModalResult) {
  TForm dialog(nullptr);
  auto* button = new TProbe(&dialog);
  button->SetParent(&dialog);
  button->SetBounds(0, 0, 50, 20);
  // Setting a modal result ends the loop that ShowModal runs, and ShowModal then returns that
  // result.
  button->OnClick = [&](TPersistent*) { dialog.SetModalResult(mrOk); };
  // Clicked from the event loop once the dialog runs.
  QTimer::singleShot(0, [&] {
    QWidget* w = button->Handle();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
  });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_FALSE(dialog.Visible());
  // After returning, the dialog is hidden and no longer modal.
  EXPECT_FALSE(dialog.Modal());
}

TEST_F(ControlsTest, ScreenCursors) {
  const struct {
    TCursor cursor;
    Qt::CursorShape shape;
  } cases[] = {{crDefault, Qt::ArrowCursor},    {crCross, Qt::CrossCursor},          {crHandPoint, Qt::PointingHandCursor},
               {crSizeAll, Qt::SizeAllCursor},   {crHourGlass, Qt::WaitCursor},       {crHSplit, Qt::SplitHCursor},
               {crVSplit, Qt::SplitVCursor},     {crSizeNWSE, Qt::SizeFDiagCursor},   {crSizeNESW, Qt::SizeBDiagCursor},
               {crIBeam, Qt::IBeamCursor},       {crNone, Qt::BlankCursor},           {12345, Qt::ArrowCursor}};
  // An unknown cursor number such as 12345 falls back to the arrow.
  for (const auto& c : cases) EXPECT_EQ(Screen->CursorOf(c.cursor).shape(), c.shape) << c.cursor;
  // The registered cursor 2020 is used both by CursorOf and when a control's cursor is set to it.
  Screen->SetCursors(2020, QCursor(Qt::OpenHandCursor));
  EXPECT_EQ(Screen->CursorOf(2020).shape(), Qt::OpenHandCursor);
  Probe->SetCursor(2020);
  EXPECT_EQ(Probe->Handle()->cursor().shape(), Qt::OpenHandCursor);

  // Screen->SetCursor acts through Qt's application override cursor. Changing it shows the new
  // shape, and crDefault leaves no override at all.
  Screen->SetCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen->SetCursor(crCross);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ControlsTest, Frame3DDrawsTheEdgesAndReturnsTheInside) {
  TBitmap bmp(10, 10);
  TRect r(0, 0, 10, 10);
  // A 2-pixel frame shrinks r by 2 on each side, from (0,0,10,10) to (2,2,8,8).
  Frame3D(bmp.Canvas(), r, clWhite, clBlack, 2);
  EXPECT_EQ(r, TRect(2, 2, 8, 8));
  auto at = [&](int x, int y) { return bmp.Canvas().Pixel(x, y); };
  const struct {
    int x, y;
    TColor c;
  } probes[] = {{0, 0, clWhite}, {8, 0, clWhite}, {9, 0, clBlack}, {0, 8, clWhite}, {0, 9, clBlack},
                {9, 9, clBlack}, {1, 1, clWhite}, {8, 1, clBlack}, {1, 8, clBlack}, {2, 2, clWhite}};
  // The white bitmap's inside stays white: (2, 2) is the first pixel inside.
  for (const auto& p : probes) EXPECT_EQ(at(p.x, p.y), p.c) << p.x << "," << p.y;
}

TEST_F(ControlsTest, PanelPaintsBevelsAndColour) {
  auto* panel = new TCustomPanel(Form.get());
  panel->SetParent(Form.get());
  panel->SetBounds(0, 150, 100, 60);
  panel->SetColor(clYellow);
  panel->SetBevelOuter(bvLowered);
  const QImage image = panel->Handle()->grab().toImage();
  // With a lowered bevel the top-left pixel is the button shadow colour, the bottom-right pixel
  // the highlight colour, and the inside the panel's own colour.
  EXPECT_EQ(image.pixelColor(0, 0), ColorToQColor(clBtnShadow));
  EXPECT_EQ(image.pixelColor(99, 59), ColorToQColor(clBtnHighlight));
  EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::yellow));
}

TEST_F(ControlsTest, FormTreeStreamsAndReadsBack) {
  auto* panel = new TCustomPanel(Form.get());
  panel->SetName(QStringLiteral("Panel1"));
  panel->SetParent(Form.get());
  panel->SetAlign(alTop);
  panel->SetHeight(40);
  panel->SetBevelOuter(bvLowered);
  panel->SetCursor(crHandPoint);
  panel->SetHint(QStringLiteral("Top bar"));
  auto* inner = new TCustomPanel(Form.get());
  inner->SetName(QStringLiteral("Inner"));
  inner->SetParent(panel);
  inner->SetAlign(alClient);
  inner->SetTabStop(true);
  Form->SetName(QStringLiteral("Form1"));
  // The probe is removed and freed so that only the two panels go into the stream. Probe is nulled
  // for TearDown.
  Probe->SetParent(nullptr);
  delete Probe;
  Probe = nullptr;

  TMemoryStream binary;
  // The tree is written in binary form, then converted to text so the checks can search readable
  // property lines.
  WriteComponentToStream(Form.get(), binary);
  TMemoryStream text;
  binary.SetPosition(0);
  ObjectBinaryToText(binary, text);
  const QByteArray t = text.Data();
  // On failure, the whole text is printed to show what was written.
  EXPECT_TRUE(t.contains("object Panel1: TCustomPanel")) << t.constData();
  EXPECT_TRUE(t.contains("Align = alTop"));
  EXPECT_TRUE(t.contains("BevelOuter = bvLowered"));
  EXPECT_TRUE(t.contains("Cursor = crHandPoint"));
  EXPECT_TRUE(t.contains("object Inner: TCustomPanel")) << "a child is stored inside its parent's record";
  EXPECT_FALSE(t.contains("Font.")) << "a font taken from the parent is not stored";

  TForm copy(nullptr);
  binary.SetPosition(0);
  // Reads into a fresh form. The panels are found again by name, with their parent links rebuilt
  // from the nesting.
  ReadComponentFromStream(&copy, binary);
  auto* p = dynamic_cast<TCustomPanel*>(copy.FindComponent(QStringLiteral("Panel1")));
  auto* i = dynamic_cast<TCustomPanel*>(copy.FindComponent(QStringLiteral("Inner")));
  ASSERT_TRUE(p && i);
  EXPECT_EQ(p->Parent(), &copy);
  EXPECT_EQ(i->Parent(), p);
  EXPECT_EQ(p->BoundsRect(), TRect(0, 0, 400, 40));
  // The lowered bevel insets the alClient child by one pixel on each side of the 400x40 panel.
  EXPECT_EQ(i->BoundsRect(), TRect(1, 1, 399, 39)) << "aligned inside the lowered bevel once loaded";
  EXPECT_EQ(p->Cursor(), crHandPoint);
  EXPECT_EQ(p->Hint(), QStringLiteral("Top bar"));
  EXPECT_TRUE(i->TabStop());
}

// A form class made from a stored description, as a program's window class is.
class TDescribedForm : public TForm {
public:
  // FormCreate is registered by name before the description is read, so "OnCreate = FormCreate" in
  // the description can bind to it. DoCreate runs only after reading, so the handler sees the
  // loaded components and client size.
  TDescribedForm(const QString& description, QStringList& log) : TForm(nullptr) {
    RegisterMethod<TPersistent*>(QStringLiteral("FormCreate"), [this, &log](TPersistent* sender) {
      log << QStringLiteral("create %1 with %2 components, %3 x %4")
                 .arg(sender == this ? QStringLiteral("self") : QStringLiteral("other"))
                 .arg(ComponentCount())
                 .arg(ClientWidth())
                 .arg(ClientHeight());
    });
    // The argument is a file path. If reading throws, neither "read" nor the create entry is
    // logged, and the form is not built.
    ReadDescription(description);
    log << QStringLiteral("read");
    DoCreate();
  }
};

TEST_F(ControlsTest, AFormIsReadFromItsDescriptionThenCreatedThroughItsHandlerBoundByName) {
  QTemporaryDir dir;
  // The description is written to a file named TFORM1 in a temporary directory that is removed
  // when the test ends.
  const QString path = dir.filePath(QStringLiteral("TFORM1"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("object Form1: TForm\n"
               "  ClientWidth = 300\n"
               "  ClientHeight = 120\n"
               "  OnCreate = FormCreate\n"
               "  object Panel1: TCustomPanel\n"
               "    Width = 50\n"
               "  end\n"
               "end\n");
  }
  QStringList log;
  TDescribedForm form(path, log);
  // "read" comes before "create", and the handler sees the single panel and the 300x120 client
  // size from the description.
  EXPECT_EQ(log, (QStringList{"read", "create self with 1 components, 300 x 120"}));
  EXPECT_EQ(form.Width(), 300) << "a form's width is its client width";
  EXPECT_EQ(form.OnCreate.Name(), QStringLiteral("FormCreate"));

  // Written back, the form stores its client size, not Width and Height; a child its own.
  TMemoryStream binary, text;
  WriteComponentToStream(&form, binary);
  binary.SetPosition(0);
  ObjectBinaryToText(binary, text);
  const QByteArray t = text.Data();
  // The text form uses CRLF line ends and indents two spaces per nesting level, so the form's
  // lines start with two spaces and the panel's with four.
  EXPECT_TRUE(t.contains("\r\n  ClientWidth = 300\r\n  ClientHeight = 120\r\n")) << t.constData();
  EXPECT_FALSE(t.contains("\r\n  Width =")) << t.constData();
  EXPECT_TRUE(t.contains("\r\n    Width = 50\r\n")) << t.constData();
  EXPECT_TRUE(t.contains("OnCreate = FormCreate"));

  // A description the program does not hold: the library's error, and no form is made.
  const QString missing = dir.filePath(QStringLiteral("TFORM2"));
  log.clear();
  try {
    TDescribedForm none(missing, log);
    ADD_FAILURE() << "no error";
  } catch (const EResNotFound& e) {
    // The message is the library's resource-not-found text formatted with the missing path.
    EXPECT_EQ(e.Message(), PlatformConsts::SResNotFound.arg(missing));
  }
  EXPECT_TRUE(log.isEmpty()) << "OnCreate did not fire";
}

}  // namespace plo

namespace plo {

TEST(ApplicationTest, RunShowsTheMainFormAndFreesTheFormsWhenItEnds) {
  // Both forms are owned by Application, and the first one created becomes MainForm.
  auto* main = Application->CreateForm<TForm>();
  auto* second = Application->CreateForm<TForm>();
  EXPECT_EQ(Application->MainForm(), main);
  EXPECT_EQ(main->Owner(), &*Application);
  bool shown = false;
  main->OnShow = [&](TPersistent*) {
    shown = true;
    // Closing the main form from inside the loop ends it.
    QTimer::singleShot(0, [main] { main->Close(); });
  };
  const int forms = Screen->FormCount();
  Application->Run();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Application->MainForm(), nullptr);
  // Run freeing both forms lowers the screen's form count by two, and MainForm is reset to null.
  EXPECT_EQ(Screen->FormCount(), forms - 2) << "both forms were freed";
  (void)second;
}

TEST(ApplicationTest, CloseWithCaFreeReleasesTheFormFromTheEventLoop) {
  auto* form = new TForm(nullptr);
  // caFree asks for the form to be freed, but not while its own Close is still on the stack.
  form->OnClose = [](TPersistent*, TCloseAction& action) { action = caFree; };
  form->Show();
  const int forms = Screen->FormCount();
  form->Close();
  EXPECT_EQ(Screen->FormCount(), forms) << "not freed inside its own handler";
  // The deferred release runs here, from the event loop, and lowers the form count by one.
  QApplication::processEvents();
  EXPECT_EQ(Screen->FormCount(), forms - 1);
}

}  // namespace plo
