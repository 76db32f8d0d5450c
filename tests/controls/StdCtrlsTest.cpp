// The standard controls on a shown form, driven by QTest's mouse and key input on the
// offscreen platform: what the user does reaches the library's events, what code sets
// reaches the widget without events, and a form of them streams and reads back.
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/Streaming.h"
#include "support/ShownForm.h"
#include "support/TextForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace plo {

namespace {

// Adds nothing to the shown-form fixture. Each test below gets the fixture's form and helpers, and
// builds its controls on that form.
class StdCtrlsTest : public test::ShownFormTest {};

}  // namespace

// Each control is created by its registered class name through FindClass, with a stack owner and
// no parent. Each property is then read back by name through GetPropValue. Enumerated properties
// compare as their identifier text, such as "csDropDown", and the rest compare as plain numbers,
// booleans or strings.
TEST_F(StdCtrlsTest, DefaultsOfANewControl) {
  TComponent owner(nullptr);
  const struct {
    const char* className;
    const char* property;
    QVariant value;
  } cases[] = {
      {"TButton", "Width", 75},           {"TButton", "Height", 25},
      {"TButton", "TabStop", true},       {"TButton", "ModalResult", 0},
      {"TCheckBox", "Width", 97},         {"TCheckBox", "Height", 17},
      {"TCheckBox", "Checked", false},    {"TCheckBox", "TabStop", true},
      {"TLabel", "AutoSize", true},       {"TLabel", "Alignment", "taLeftJustify"},
      {"TLabel", "WordWrap", false},      {"TLabel", "TabStop", false},
      {"TComboBox", "Width", 145},        {"TComboBox", "Height", 21},
      {"TComboBox", "Style", "csDropDown"}, {"TComboBox", "ItemIndex", -1},
      {"TComboBox", "Text", ""},          {"TComboBox", "DropDownCount", 8},
      {"TComboBox", "ItemHeight", 16},    {"TComboBox", "TabStop", true},
      {"TRadioGroup", "Width", 185},      {"TRadioGroup", "Height", 105},
      {"TRadioGroup", "Columns", 1},      {"TRadioGroup", "ItemIndex", -1},
      {"TRadioGroup", "TabStop", false},
  };
  for (const auto& c : cases) {
    TComponent* control = FindClass(QString::fromLatin1(c.className)).CreateComponent(&owner);
    // The failure message names the class and property, so a single wrong default among the 25
    // cases can be found.
    EXPECT_EQ(GetPropValue(*control, QString::fromLatin1(c.property)), c.value) << c.className << "." << c.property;
  }
}

TEST_F(StdCtrlsTest, ButtonClicksFromTheMouseAndFromSpaceButNotWhileDisabled) {
  // TRect takes left, top, right and bottom. The widget's QRect below is 177 − 16 = 161 wide and
  // 45 − 20 = 25 high.
  auto* button = Make<TButton>(QStringLiteral("Button1"), TRect(16, 20, 177, 45));
  button->SetCaption(QStringLiteral("Remove Lamps"));
  QStringList log;
  // A handler called with another sender logs "wrong sender" instead of "click", so the log
  // comparison catches it.
  button->OnClick = [&](TPersistent* sender) { log << (sender == button ? "click" : "wrong sender"); };
  button->OnMouseDown = [&](TPersistent*, TMouseButton, TShiftState, int x, int y) {
    log << QStringLiteral("down %1,%2").arg(x).arg(y);
  };
  auto* w = qobject_cast<QPushButton*>(button->Handle());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->text(), QStringLiteral("Remove Lamps"));
  EXPECT_EQ(w->geometry(), QRect(16, 20, 161, 25));

  // The point 30,12 lies inside the 161 × 25 button. The mouse-down handler must report exactly
  // those client coordinates.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
  EXPECT_EQ(log, (QStringList{"down 30,12", "click"})) << "the handlers see the input, the widget clicks once";

  log.clear();
  // Focus is given through the control's own SetFocus before Space is pressed. Space then clicks
  // once, with no mouse-down entry.
  button->SetFocus();
  QTest::keyClick(w, Qt::Key_Space);
  EXPECT_EQ(log, QStringList{"click"});

  log.clear();
  // Disabling the control must disable the widget itself. A click on a disabled widget then
  // reaches none of the handlers.
  button->SetEnabled(false);
  EXPECT_FALSE(w->isEnabled());
  ClickCentre(w);
  // The log is joined with "|" so any stray entry shows in the failure output.
  EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('|')).toStdString();
}

// A click on a button whose ModalResult is mrOk must copy that value to the owning form's
// ModalResult.
TEST_F(StdCtrlsTest, ButtonWithAModalResultSetsItsFormsResult) {
  auto* button = Make<TButton>(QStringLiteral("OK"), TRect(10, 10, 85, 35));
  button->SetModalResult(mrOk);
  ClickCentre(button->Handle());
  EXPECT_EQ(Form->ModalResult(), mrOk);
}

TEST_F(StdCtrlsTest, AnExceptionInAClickReachesTheApplicationHandler) {
  auto* button = Make<TButton>(QStringLiteral("Button1"), TRect(10, 10, 85, 35));
  // The handler throws while the click is being delivered. The test checks that the exception ends
  // up at the application's OnException with the button as sender.
  button->OnClick = [](TPersistent*) { throw EComponentError(QStringLiteral("Series Delete: ValueIndex 1 out of bounds (0 to 0).")); };
  TPersistent* sender = nullptr;
  // The handler records the sender and passes the exception on to ShowException. ShowException is
  // what fills ExceptionMessages, which the test checks below.
  Application->OnException = [&](TPersistent* s, const std::exception& e) {
    sender = s;
    Application->ShowException(e);
  };
  ClickCentre(button->Handle());
  // The handler is cleared right after the click because it captures the local sender by
  // reference. A later call after this test ended would write to a dead variable.
  Application->OnException.Clear();
  EXPECT_EQ(sender, button);
  EXPECT_EQ(Application->ExceptionMessages(), QStringList{"Series Delete: ValueIndex 1 out of bounds (0 to 0)."});
  // Cleared so later tests start with an empty message list.
  Application->ClearExceptionMessages();
}

TEST_F(StdCtrlsTest, CheckBoxTogglesOnTheUsersClickAndSilentlyFromCode) {
  auto* box = Make<TCheckBox>(QStringLiteral("CheckBox1"), TRect(10, 10, 107, 27));
  box->SetCaption(QStringLiteral("3D"));
  QList<bool> clicks;
  // The handler reads Checked itself, so the list records the state after each toggle, not before
  // it.
  box->OnClick = [&](TPersistent*) { clicks << box->Checked(); };
  auto* w = qobject_cast<QCheckBox*>(box->Handle());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->text(), QStringLiteral("3D"));

  // On the box itself: the widget takes clicks on its indicator and text only.
  const QPoint indicator(6, w->height() / 2);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, indicator);
  // A second click on the same spot toggles back. The two entries are therefore true then false.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, indicator);
  EXPECT_EQ(clicks, (QList<bool>{true, false})) << "OnClick sees the new state";

  // Setting the state from code moves the widget's check mark but must not add to clicks.
  box->SetChecked(true);
  EXPECT_TRUE(w->isChecked());
  EXPECT_EQ(clicks.size(), 2) << "no event for a change from code";
}

TEST_F(StdCtrlsTest, ComboBoxListFollowsItsItemsAndReportsTheUsersChoice) {
  auto* combo = Make<TComboBox>(QStringLiteral("ComboBox1"), TRect(10, 10, 110, 31));
  // csDropDownList gives a widget that is not editable, so a text can only be one of the items.
  combo->SetStyle(csDropDownList);
  for (const char* item : {"Sum", "Count", "Average"}) combo->Items()->Add(QString::fromLatin1(item));
  // The items and index are set before the first Handle() call. The widget created then must
  // already hold 3 items with "Sum" current.
  combo->SetItemIndex(0);
  auto* w = qobject_cast<QComboBox*>(combo->Handle());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->count(), 3);
  EXPECT_FALSE(w->isEditable());
  EXPECT_EQ(w->currentText(), QStringLiteral("Sum"));
  EXPECT_EQ(combo->Text(), QStringLiteral("Sum"));

  QStringList changes;
  // OnChange is assigned only after the setup, so the setup's own changes are never counted.
  combo->OnChange = [&](TPersistent* sender) {
    changes << QStringLiteral("%1 %2").arg(sender == combo ? "combo" : "?").arg(combo->ItemIndex());
  };
  combo->SetFocus();
  // Each Down key moves one item, 0 → 1 → 2. OnChange runs once per step and already sees the new
  // ItemIndex.
  QTest::keyClick(w, Qt::Key_Down);
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(changes, (QStringList{"combo 1", "combo 2"}));
  EXPECT_EQ(combo->Text(), QStringLiteral("Average"));

  // From code: the widget follows, no event.
  combo->SetText(QStringLiteral("Count"));
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(w->currentIndex(), 1);
  combo->SetText(QStringLiteral("Median"));
  EXPECT_EQ(combo->ItemIndex(), 1) << "a text that is no item changes nothing in a list";
  // Items run 0 to 2, so 7 is out of range. It selects nothing rather than being clamped.
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1) << "an index outside the items selects none";
  EXPECT_EQ(w->currentIndex(), -1);
  // Still the two changes from the keys: none of the code changes above fired OnChange.
  EXPECT_EQ(changes.size(), 2);

  combo->SetItemIndex(2);
  // Deleting the selected item (index 2) leaves nothing selected. The widget drops to 2 entries.
  combo->Items()->Delete(2);
  EXPECT_EQ(combo->ItemIndex(), -1) << "the selected item went";
  EXPECT_EQ(w->count(), 2);
}

TEST_F(StdCtrlsTest, TheControlsHandlersSeeTheInputFirstAndMayConsumeIt) {
  auto* combo = Make<TComboBox>(QStringLiteral("ComboBox1"), TRect(10, 10, 110, 31));
  combo->SetStyle(csDropDownList);
  for (const char* item : {"Sum", "Count", "Average", "Min"}) combo->Items()->Add(QString::fromLatin1(item));
  combo->SetItemIndex(1);
  QWidget* w = combo->Handle();
  bool consume = true;
  // Setting key to 0 in OnKeyDown consumes the Down key, so the widget never sees it.
  combo->OnKeyDown = [&](TPersistent*, int& key, TShiftState) {
    if (consume && key == VK_DOWN) key = 0;
  };
  // Setting handled to true consumes the wheel. Once consume is false the wheel passes on to the
  // widget.
  combo->OnMouseWheel = [&](TPersistent*, TShiftState, int, TPoint, bool& handled) { handled = consume; };
  // Builds a wheel event at local point 20,10 with a vertical angle delta, and sends it straight
  // to the widget. A delta of −120 is one notch towards the user, which steps the combo to the
  // next item.
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(20, 10), QPointF(w->mapToGlobal(QPoint(20, 10))), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  };
  combo->SetFocus();
  QTest::keyClick(w, Qt::Key_Down);
  wheel(-120);
  EXPECT_EQ(combo->ItemIndex(), 1) << "key and wheel consumed by the handlers";
  consume = false;
  // With consuming off, Down moves from item 1 to 2. The next wheel notch then moves from 2 to 3
  // ("Min").
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(combo->ItemIndex(), 2) << "the key goes on to the widget";
  wheel(-120);
  EXPECT_EQ(combo->ItemIndex(), 3) << "the wheel goes on to the widget";
}

TEST_F(StdCtrlsTest, ComboBoxIsFreedWithoutReportingAChange) {
  // Both the editable and the list style are checked, since they create differently configured
  // widgets.
  for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
    auto* combo = Make<TComboBox>(QStringLiteral("ComboBox1"), TRect(10, 10, 110, 31));
    combo->SetStyle(style);
    combo->Items()->Add(QStringLiteral("Sum"));
    combo->SetItemIndex(0);
    // HandleNeeded makes sure the widget exists, so deleting the control also tears down a widget
    // that holds a selected item.
    combo->HandleNeeded();
    int changes = 0;
    // OnChange is set only after the item and index are in place. Any count is then due to the
    // delete itself.
    combo->OnChange = [&](TPersistent*) { ++changes; };
    delete combo;
    // The failure message names the style through EnumInfo.
    EXPECT_EQ(changes, 0) << EnumInfo(style).Name(style).toStdString();
  }
}

TEST_F(StdCtrlsTest, EditableComboBoxTakesTypedTextAndSelectsTheItemItEquals) {
  auto* combo = Make<TComboBox>(QStringLiteral("ComboBox1"), TRect(10, 10, 110, 31));
  combo->Items()->Add(QStringLiteral("Min"));
  combo->Items()->Add(QStringLiteral("Max"));
  auto* w = qobject_cast<QComboBox*>(combo->Handle());
  // A new combo keeps its default style csDropDown, which must give an editable widget.
  ASSERT_TRUE(w && w->isEditable());
  int changes = 0;
  combo->OnChange = [&](TPersistent*) { ++changes; };
  combo->SetFocus();
  // Three typed keys give three changes. "Avg" is not an item, so ItemIndex stays −1.
  QTest::keyClicks(w, QStringLiteral("Avg"));
  EXPECT_EQ(changes, 3) << "one change per key";
  EXPECT_EQ(combo->Text(), QStringLiteral("Avg"));
  EXPECT_EQ(combo->ItemIndex(), -1);
  // Choosing an item puts its text in the field: one change.
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(combo->Text(), QStringLiteral("Min"));
  EXPECT_EQ(combo->ItemIndex(), 0);
}

TEST_F(StdCtrlsTest, RadioGroupFillsItsColumnsAndClicksOnAnotherItem) {
  // The group is 200 × 100. Four items in two columns give two per column: items 0 and 1 on the
  // left, items 2 and 3 on the right.
  auto* group = Make<TRadioGroup>(QStringLiteral("RadioGroup1"), TRect(144, 84, 344, 184));
  group->SetCaption(QStringLiteral("View:"));
  for (const char* item : {"Master", "Details", "Both", "None"}) group->Items()->Add(QString::fromLatin1(item));
  group->SetColumns(2);
  group->SetItemIndex(0);
  auto* box = qobject_cast<QGroupBox*>(group->Handle());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), QStringLiteral("View:"));
  // Gives the button widget that the group shows for item i.
  auto button = [&](int i) { return static_cast<QAbstractButton*>(group->ItemButton(i)); };
  ASSERT_TRUE(button(0) && button(3));
  EXPECT_EQ(button(0)->text(), QStringLiteral("Master"));
  EXPECT_TRUE(button(0)->isChecked());
  // Two items per column, the first column filled first, side by side and one above the
  // other without overlapping, below the caption and inside the group.
  const QRect first = button(0)->geometry(), below = button(1)->geometry(), right = button(2)->geometry();
  EXPECT_EQ(below.left(), first.left());
  // QRect::bottom() is top + height − 1. "bottom() + 1" therefore means the next button starts on
  // the very next row, touching but not overlapping. The same holds for right() + 1 between
  // columns.
  EXPECT_EQ(below.top(), first.bottom() + 1);
  EXPECT_EQ(right.top(), first.top());
  EXPECT_EQ(right.left(), first.right() + 1);
  // The first button's top must clear one line of the caption's font.
  EXPECT_GT(first.top(), QFontMetrics(box->font()).height()) << "below the caption";
  EXPECT_TRUE(box->contentsRect().contains(button(3)->geometry())) << "inside the frame";
  // With one column, all four buttons share the first column's x. Each one sits lower than the one
  // before.
  group->SetColumns(1);
  EXPECT_EQ(button(2)->x(), first.x()) << "one column: all below each other";
  EXPECT_GT(button(3)->y(), button(2)->y());
  EXPECT_TRUE(box->contentsRect().contains(button(3)->geometry()));
  // Back to two columns before the click checks.
  group->SetColumns(2);

  QList<int> clicks;
  // A wrong sender logs −100, which cannot be an item index.
  group->OnClick = [&](TPersistent* sender) { clicks << (sender == group ? group->ItemIndex() : -100); };
  ClickCentre(button(1));
  // Clicking the item that is already chosen changes nothing, so OnClick does not run. The
  // expected list is therefore {1, 0}, not {1, 1, 0}.
  ClickCentre(button(1));  // already chosen: no click
  ClickCentre(button(0));
  EXPECT_EQ(clicks, (QList<int>{1, 0}));

  // −1 unchecks every button. Setting 3 checks the last one, and neither change from code fires
  // OnClick.
  group->SetItemIndex(-1);
  EXPECT_FALSE(button(0)->isChecked()) << "no item checked";
  group->SetItemIndex(3);
  EXPECT_TRUE(button(3)->isChecked());
  EXPECT_EQ(clicks.size(), 2) << "no event for a change from code";
}

TEST_F(StdCtrlsTest, LabelSizesItselfToItsCaptionAndTakesItsOwnClicks) {
  auto* label = Make<TLabel>(QStringLiteral("Label1"), TRect(10, 10, 75, 27));
  label->SetCaption(QStringLiteral("Aggregate:"));
  // With AutoSize on, the label's size is exactly the text extent of its caption in its own font.
  const TSize extent = FontTextExtent(*label->Font(), QStringLiteral("Aggregate:"));
  EXPECT_EQ(label->Width(), extent.cx);
  EXPECT_EQ(label->Height(), extent.cy);
  // A new font size must resize the label as well, not only a new caption.
  label->Font()->SetSize(20);
  EXPECT_EQ(label->Width(), FontTextExtent(*label->Font(), QStringLiteral("Aggregate:")).cx) << "and to its font";
  // With AutoSize off, the shorter caption "A" keeps the width that "Aggregate:" had at size 20.
  label->SetAutoSize(false);
  label->SetCaption(QStringLiteral("A"));
  EXPECT_EQ(label->Width(), FontTextExtent(*label->Font(), QStringLiteral("Aggregate:")).cx);

  auto* w = qobject_cast<QLabel*>(label->Handle());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->text(), QStringLiteral("A"));
  // The label's widget takes no focus.
  EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
  int labelClicks = 0, formDowns = 0;
  label->OnClick = [&](TPersistent*) { ++labelClicks; };
  // Counts mouse-downs that reach the form. A click on the label must stay with the label and not
  // reach the form as well.
  Form->OnMouseDown = [&](TPersistent*, TMouseButton, TShiftState, int, int) { ++formDowns; };
  ClickCentre(w);
  EXPECT_EQ(labelClicks, 1);
  EXPECT_EQ(formDowns, 0) << "the form does not get its child's click a second time";
}

// "&" marks the accelerator: Alt with its letter focuses the label's FocusControl, and the
// "&" itself is not drawn (the label's ink matches the caption without it, underline aside).
TEST_F(StdCtrlsTest, LabelAcceleratorFocusesItsFocusControl) {
  auto* label = Make<TLabel>(QStringLiteral("Label1"), TRect(10, 10, 75, 27));
  label->SetCaption(QStringLiteral("&Width:"));
  auto* edit = Make<TEdit>(QStringLiteral("Edit1"), TRect(90, 10, 190, 31));
  auto* other = Make<TEdit>(QStringLiteral("Edit2"), TRect(90, 40, 190, 61));
  label->SetFocusControl(edit);
  // Focus is first put on the other edit. processEvents lets the focus change take effect before
  // it is asserted.
  other->Handle()->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(other->Handle()->hasFocus());
  // Alt+W goes to the form's widget, not to the label.
  QTest::keyClick(Form->Handle(), Qt::Key_W, Qt::AltModifier);
  EXPECT_TRUE(edit->Handle()->hasFocus()) << "Alt+W moves the focus to the label's control";

  // No "&" drawn: the label's inked columns end where those of the same text without it do.
  auto inkRight = [](QWidget* w) {
    const QImage image = w->grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, 0);
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != background) right = std::max(right, x);
    return right;
  };
  auto* plain = Make<TLabel>(QStringLiteral("Label2"), TRect(10, 40, 75, 57));
  plain->SetCaption(QStringLiteral("Width:"));
  // Both labels end up the same width: label gets plain's auto-sized width + 20 before plain stops
  // auto-sizing. Plain then adds the same 20 to the same width. The top-right pixel therefore lies
  // outside the text in both, so it is background.
  label->SetAutoSize(false);
  label->SetWidth(plain->Width() + 20);
  plain->SetAutoSize(false);
  plain->SetWidth(plain->Width() + 20);
  EXPECT_EQ(inkRight(label->Handle()), inkRight(plain->Handle()));

  // Freeing the edit must clear the label's reference to it.
  delete edit;
  EXPECT_EQ(label->FocusControl(), nullptr) << "freeing the control clears the reference";
  // The accelerator then has no target and must be ignored.
  QTest::keyClick(Form->Handle(), Qt::Key_W, Qt::AltModifier);  // nothing to focus, no crash
}

TEST_F(StdCtrlsTest, EnabledVisibleFontAndTabOrderReachTheWidgets) {
  auto* button = Make<TButton>(QStringLiteral("Button1"), TRect(10, 10, 85, 35));
  auto* combo = Make<TComboBox>(QStringLiteral("ComboBox1"), TRect(10, 50, 155, 71));
  auto* box = Make<TCheckBox>(QStringLiteral("CheckBox1"), TRect(10, 90, 107, 107));
  // The form's Height of −20 must come out as a pixel size of 20 on each child's widget.
  Form->Font()->SetHeight(-20);
  for (TWidgetControl* c : std::initializer_list<TWidgetControl*>{button, combo, box})
    EXPECT_EQ(c->Handle()->font().pixelSize(), 20) << c->ClassType().Name().toStdString() << " takes the form's font";

  // Hiding and disabling reach the widget. Each is undone so the tab and focus checks below run on
  // visible, enabled controls.
  box->SetVisible(false);
  EXPECT_TRUE(box->Handle()->isHidden());
  box->SetVisible(true);
  combo->SetEnabled(false);
  EXPECT_FALSE(combo->Handle()->isEnabled());
  combo->SetEnabled(true);

  // Moving box to first place and button to last leaves combo at 1 between them.
  box->SetTabOrder(0);
  button->SetTabOrder(2);
  EXPECT_EQ(combo->TabOrder(), 1);
  box->SetFocus();
  EXPECT_TRUE(box->Focused());
  QStringList keys;
  box->OnKeyDown = [&](TPersistent*, int& key, TShiftState) { keys << QString::number(key); };
  // A letter key reaches OnKeyDown with its virtual key code, 65 for A. Tab moves the focus
  // instead and is not logged.
  QTest::keyClick(box->Handle(), Qt::Key_A);
  QTest::keyClick(box->Handle(), Qt::Key_Tab);
  EXPECT_EQ(keys, QStringList{"65"}) << "Tab moves the focus and is no key of the control";
  EXPECT_TRUE(combo->Focused());
  // Tab from combo reaches button, the last in the new order.
  QTest::keyClick(combo->Handle(), Qt::Key_Tab);
  EXPECT_TRUE(button->Focused());
}

TEST_F(StdCtrlsTest, AFormOfStandardControlsStreamsAndReadsBackWithItsHandlers) {
  auto* button = Make<TButton>(QStringLiteral("Button1"), TRect(16, 344, 177, 369));
  button->SetCaption(QStringLiteral("Remove Lamps"));
  auto* group = Make<TRadioGroup>(QStringLiteral("RadioGroup1"), TRect(144, 384, 241, 441));
  group->SetCaption(QStringLiteral("View:"));
  group->Items()->Add(QStringLiteral("Master"));
  group->Items()->Add(QStringLiteral("Details"));
  group->SetItemIndex(1);
  auto* combo = Make<TComboBox>(QStringLiteral("ComboBox1"), TRect(880, 37, 945, 58));
  combo->SetStyle(csDropDownList);
  combo->Items()->Add(QStringLiteral("Sum"));
  combo->Items()->Add(QStringLiteral("Count"));
  combo->SetItemIndex(1);
  auto* box = Make<TCheckBox>(QStringLiteral("CheckBox1"), TRect(10, 10, 107, 27));
  box->SetChecked(true);
  auto* label = Make<TLabel>(QStringLiteral("Label1"), TRect(10, 30, 60, 45));
  label->SetCaption(QStringLiteral("Aggregate:"));
  label->SetAlignment(taRightJustify);
  button->SetTabOrder(2);
  int clicks = 0, changes = 0;
  // The form registers named methods that the streaming code can resolve by name.
  Form->RegisterMethod<TPersistent*>(QStringLiteral("Button1Click"), [&](TPersistent*) { ++clicks; });
  Form->RegisterMethod<TPersistent*>(QStringLiteral("ComboBox1Change"), [&](TPersistent*) { ++changes; });
  // Bind sets the handler together with its method name. That name is what gets written as
  // "OnClick = Button1Click".
  button->OnClick.Bind(QStringLiteral("Button1Click"), [&](TPersistent*) { ++clicks; });
  combo->OnChange.Bind(QStringLiteral("ComboBox1Change"), [&](TPersistent*) { ++changes; });

  // Written, turned into the text form and back, then read into a new form.
  TMemoryStream binary;
  // The form goes to the binary form, then to the text form, and then back to binary. Both
  // conversions must keep every property and handler name.
  WriteComponentToStream(Form.get(), binary);
  binary.SetPosition(0);
  TMemoryStream text;
  ObjectBinaryToText(binary, text);
  const QByteArray t = text.Data();
  EXPECT_TRUE(t.contains("object Button1: TButton")) << t.constData();
  EXPECT_TRUE(t.contains("Caption = 'Remove Lamps'"));
  EXPECT_TRUE(t.contains("OnClick = Button1Click"));
  EXPECT_TRUE(t.contains("'Master'"));
  text.SetPosition(0);
  TMemoryStream again;
  ObjectTextToBinary(text, again);

  TForm copy(nullptr);
  // The new form's methods add 10 instead of 1. The counts then show that the loaded controls call
  // the copy's methods and not the original's lambdas.
  copy.RegisterMethod<TPersistent*>(QStringLiteral("Button1Click"), [&](TPersistent*) { clicks += 10; });
  copy.RegisterMethod<TPersistent*>(QStringLiteral("ComboBox1Change"), [&](TPersistent*) { changes += 10; });
  again.SetPosition(0);
  // Reading into copy creates the controls with the names and properties stored in the stream.
  ReadComponentFromStream(&copy, again);
  auto* b = dynamic_cast<TButton*>(copy.FindComponent(QStringLiteral("Button1")));
  auto* g = dynamic_cast<TRadioGroup*>(copy.FindComponent(QStringLiteral("RadioGroup1")));
  auto* c = dynamic_cast<TComboBox*>(copy.FindComponent(QStringLiteral("ComboBox1")));
  auto* x = dynamic_cast<TCheckBox*>(copy.FindComponent(QStringLiteral("CheckBox1")));
  auto* l = dynamic_cast<TLabel*>(copy.FindComponent(QStringLiteral("Label1")));
  ASSERT_TRUE(b && g && c && x && l);
  EXPECT_EQ(b->Parent(), &copy);
  EXPECT_EQ(b->BoundsRect(), TRect(16, 344, 177, 369));
  EXPECT_EQ(b->Caption(), QStringLiteral("Remove Lamps"));
  EXPECT_EQ(b->TabOrder(), 2);
  EXPECT_EQ(g->Caption(), QStringLiteral("View:"));
  // Items come back one per line, each ending in CR LF, including the last.
  EXPECT_EQ(g->Items()->Text(), QStringLiteral("Master\r\nDetails\r\n"));
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_EQ(c->Style(), csDropDownList);
  EXPECT_EQ(c->Items()->Count(), 2);
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Text(), QStringLiteral("Count"));
  EXPECT_TRUE(x->Checked());
  EXPECT_EQ(l->Caption(), QStringLiteral("Aggregate:"));
  EXPECT_EQ(l->Alignment(), taRightJustify);
  // The label was auto-sized to its caption. The copy must have the same rectangle after loading.
  EXPECT_EQ(l->BoundsRect(), label->BoundsRect()) << "the stored size is kept";

  // The copy is shown so its widgets can take mouse and key input.
  copy.Show();
  ClickCentre(b->Handle());
  EXPECT_EQ(clicks, 10) << "the handler bound by name on the new form";
  c->SetFocus();
  // Up moves from item 1 to 0 and fires the copy's change method once, so changes goes from 0 to
  // 10.
  QTest::keyClick(c->Handle(), Qt::Key_Up);
  EXPECT_EQ(changes, 10);
  EXPECT_EQ(c->ItemIndex(), 0);
}

// ---- edit, memo and group box ------------------------------------------------------------

TEST_F(StdCtrlsTest, EditReportsEveryChangeOfItsTextOnceWithTheNewText) {
  auto* edit = Make<TEdit>(QStringLiteral("Edit1"), TRect(10, 10, 131, 31));
  QStringList changes;
  edit->OnChange = [&](TPersistent* sender) { changes << (sender == edit ? edit->Text() : QStringLiteral("?")); };
  auto* w = qobject_cast<QLineEdit*>(edit->Handle());
  ASSERT_NE(w, nullptr);
  edit->SetFocus();
  // "12a" then Backspace gives four edits. Each OnChange already sees the new text: "1", "12",
  // "12a", "12".
  QTest::keyClicks(w, QStringLiteral("12a"));
  QTest::keyClick(w, Qt::Key_Backspace);
  EXPECT_EQ(changes, (QStringList{"1", "12", "12a", "12"})) << "one change per edit, the text already new";

  changes.clear();
  // The same text twice from code fires once. The second call changes nothing.
  edit->SetText(QStringLiteral("7"));
  edit->SetText(QStringLiteral("7"));
  EXPECT_EQ(changes, QStringList{"7"}) << "a change from code too, but only when the text changes";
  EXPECT_EQ(w->text(), QStringLiteral("7"));

  changes.clear();
  // With the text "7" and MaxLength 3, typing "890" accepts 8 and 9 and drops 0. Only "78" and
  // "789" are reported.
  edit->SetMaxLength(3);
  QTest::keyClicks(w, QStringLiteral("890"));
  EXPECT_EQ(edit->Text(), QStringLiteral("789")) << "typing stops at MaxLength";
  // A text from code is cut to 3 characters as well, and the cut text "abc" is reported once.
  edit->SetText(QStringLiteral("abcdef"));
  EXPECT_EQ(edit->Text(), QStringLiteral("abc")) << "and so does a text from code";
  EXPECT_EQ(changes, (QStringList{"78", "789", "abc"}));

  changes.clear();
  // A read-only edit ignores the typed key and reports no change.
  edit->SetReadOnly(true);
  QTest::keyClicks(w, QStringLiteral("x"));
  EXPECT_EQ(edit->Text(), QStringLiteral("abc"));
  EXPECT_TRUE(changes.isEmpty());

  edit->SetAlignment(taRightJustify);
  // Right alignment must set AlignRight among the widget's alignment flags.
  EXPECT_TRUE(w->alignment() & Qt::AlignRight);
}

TEST_F(StdCtrlsTest, EditShortensItsTextWhenMaxLengthDrops) {
  auto* edit = Make<TEdit>(QStringLiteral("Edit1"), TRect(10, 10, 131, 31));
  edit->SetText(QStringLiteral("Lanczos"));
  int changes = 0;
  edit->OnChange = [&](TPersistent*) { ++changes; };
  // Lowering MaxLength below the length of "Lanczos" (7) cuts the text to 4. It updates the widget
  // and fires one change.
  edit->SetMaxLength(4);
  EXPECT_EQ(edit->Text(), QStringLiteral("Lanc"));
  EXPECT_EQ(qobject_cast<QLineEdit*>(edit->Handle())->text(), QStringLiteral("Lanc"));
  EXPECT_EQ(changes, 1);
  // The rejected −1 leaves MaxLength at 4.
  EXPECT_THROW(edit->SetMaxLength(-1), EPropertyError) << "beyond the property's range";
  EXPECT_EQ(edit->MaxLength(), 4);
}

TEST_F(StdCtrlsTest, MemoShowsItsLinesAndTakesTheUsersEditsBackIntoThem) {
  auto* memo = Make<TMemo>(QStringLiteral("Memo1"), TRect(10, 10, 210, 110));
  memo->Lines()->Add(QStringLiteral("X;Y"));
  memo->Lines()->Add(QStringLiteral("1;2"));
  auto* w = qobject_cast<QPlainTextEdit*>(memo->Handle());
  ASSERT_NE(w, nullptr);
  // The widget joins lines with LF, while the memo's Text joins them with CR LF. Neither has a
  // trailing line break.
  EXPECT_EQ(w->toPlainText(), QStringLiteral("X;Y\n1;2"));
  EXPECT_EQ(memo->Text(), QStringLiteral("X;Y\r\n1;2"));
  memo->Lines()->Add(QStringLiteral("3;4"));
  EXPECT_EQ(w->toPlainText(), QStringLiteral("X;Y\n1;2\n3;4")) << "the widget follows the lines";

  int changes = 0;
  memo->OnChange = [&](TPersistent*) { ++changes; };
  // SetText splits on CR LF into two lines. The widget follows, and no OnChange fires.
  memo->SetText(QStringLiteral("a\r\nb"));
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(w->toPlainText(), QStringLiteral("a\nb"));
  EXPECT_EQ(changes, 0) << "no event for a change from code";

  memo->SetFocus();
  // The cursor is moved to the end first, so Return and "c" append a third line. Each of the two
  // keys is one change.
  w->moveCursor(QTextCursor::End);
  QTest::keyClick(w, Qt::Key_Return);
  QTest::keyClicks(w, QStringLiteral("c"));
  // Lines()->Text ends every line with CR LF, including the last, unlike Text.
  EXPECT_EQ(memo->Lines()->Text(), QStringLiteral("a\r\nb\r\nc\r\n"));
  EXPECT_EQ(changes, 2);

  memo->SetReadOnly(true);
  // Read-only ignores the typed "d".
  QTest::keyClicks(w, QStringLiteral("d"));
  EXPECT_EQ(memo->Text(), QStringLiteral("a\r\nb\r\nc"));
  EXPECT_TRUE(w->isReadOnly());
}

TEST_F(StdCtrlsTest, MemoScrollBarsAndWordWrapReachTheWidget) {
  auto* memo = Make<TMemo>(QStringLiteral("Memo1"), TRect(10, 10, 210, 110));
  auto* w = qobject_cast<QPlainTextEdit*>(memo->Handle());
  ASSERT_NE(w, nullptr);
  // A new memo wraps at the widget's width.
  EXPECT_EQ(w->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  memo->SetWordWrap(false);
  EXPECT_EQ(w->lineWrapMode(), QPlainTextEdit::NoWrap);
  // Each scroll style maps to fixed policies, always on or always off, never "as needed".
  const struct {
    TScrollStyle style;
    Qt::ScrollBarPolicy horizontal, vertical;
  } cases[] = {
      {sbNone, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
      {sbHorizontal, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
      {sbVertical, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn},
      {sbBoth, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn},
  };
  for (const auto& c : cases) {
    memo->SetScrollBars(c.style);
    const std::string name = EnumInfo(c.style).Name(c.style).toStdString();
    EXPECT_EQ(w->horizontalScrollBarPolicy(), c.horizontal) << name;
    EXPECT_EQ(w->verticalScrollBarPolicy(), c.vertical) << name;
  }
}

TEST_F(StdCtrlsTest, GroupBoxHoldsItsChildrenInsideItsFrameBelowItsTitle) {
  auto* group = Make<TGroupBox>(QStringLiteral("GroupBox1"), TRect(10, 10, 210, 130));
  group->SetCaption(QStringLiteral("Size"));
  // The edit is owned by the form but parented by the group. Its widget must sit inside the group
  // box's widget.
  auto* edit = new TEdit(Form.get());
  edit->SetParent(group);
  // SetBounds takes left, top, width and height. The geometry is relative to the group box.
  edit->SetBounds(8, 20, 60, 21);
  auto* memo = new TMemo(Form.get());
  memo->SetParent(group);
  // alClient makes the memo fill the group box's contents rectangle, inside its frame.
  memo->SetAlign(alClient);
  auto* box = qobject_cast<QGroupBox*>(group->Handle());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), QStringLiteral("Size"));
  EXPECT_EQ(edit->Handle()->parentWidget(), box) << "the child's window sits inside the group box's";
  EXPECT_EQ(edit->Handle()->geometry(), QRect(8, 20, 60, 21));
  EXPECT_EQ(memo->Handle()->geometry(), box->contentsRect()) << "aligned inside the frame";
  EXPECT_GT(memo->Top(), QFontMetrics(box->font()).height() / 2) << "below the title";
  // Hiding the group hides the child's widget too.
  group->SetVisible(false);
  EXPECT_FALSE(edit->Handle()->isVisible()) << "hidden with its group";
}

TEST_F(StdCtrlsTest, AFormDescriptionOfEditMemoAndGroupBoxReadsBack) {
  TForm form(nullptr);
  int changes = 0;
  form.RegisterMethod<TPersistent*>(QStringLiteral("Edit1Change"), [&](TPersistent*) { ++changes; });
  // The text form is read into the form. Each nested object becomes a child of the object around
  // it, so Edit1 gets GroupBox1 as parent.
  test::ReadText(form, R"(object Form1: TForm
  Left = 0
  Top = 0
  Width = 400
  Height = 300
  object GroupBox1: TGroupBox
    Left = 8
    Top = 8
    Width = 200
    Height = 120
    Caption = 'Size'
    TabOrder = 0
    object Edit1: TEdit
      Left = 8
      Top = 20
      Width = 60
      Height = 21
      Alignment = taRightJustify
      MaxLength = 5
      ReadOnly = True
      TabOrder = 0
      Text = '640'
      OnChange = Edit1Change
    end
  end
  object Memo1: TMemo
    Left = 216
    Top = 8
    Width = 170
    Height = 120
    Lines.Strings = (
      'Rows: 3'
      'Columns: 2')
    ReadOnly = True
    ScrollBars = sbVertical
    WordWrap = False
    TabOrder = 1
  end
end
)");
  auto* group = dynamic_cast<TGroupBox*>(form.FindComponent(QStringLiteral("GroupBox1")));
  auto* edit = dynamic_cast<TEdit*>(form.FindComponent(QStringLiteral("Edit1")));
  auto* memo = dynamic_cast<TMemo*>(form.FindComponent(QStringLiteral("Memo1")));
  ASSERT_TRUE(group && edit && memo);
  EXPECT_EQ(group->Caption(), QStringLiteral("Size"));
  EXPECT_EQ(edit->Parent(), group);
  // Left 8, Top 20, Width 60, Height 21 give the rectangle 8, 20, 68, 41.
  EXPECT_EQ(edit->BoundsRect(), TRect(8, 20, 68, 41));
  EXPECT_EQ(edit->Alignment(), taRightJustify);
  EXPECT_EQ(edit->MaxLength(), 5);
  EXPECT_TRUE(edit->ReadOnly());
  EXPECT_EQ(edit->Text(), QStringLiteral("640"));
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Text(), QStringLiteral("Rows: 3\r\nColumns: 2"));
  EXPECT_TRUE(memo->ReadOnly());
  EXPECT_EQ(memo->ScrollBars(), sbVertical);
  EXPECT_FALSE(memo->WordWrap());
  // ReadOnly only stops typing. A text set from code still changes and fires the method bound by
  // name.
  edit->SetText(QStringLiteral("800"));
  EXPECT_EQ(changes, 1) << "the handler bound by name";
  // The text set before the form was shown must be in the widget once it exists.
  form.Show();
  EXPECT_EQ(qobject_cast<QLineEdit*>(edit->Handle())->text(), QStringLiteral("800"));
  EXPECT_EQ(edit->Handle()->parentWidget(), group->Handle());
}

}  // namespace plo
