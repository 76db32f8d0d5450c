// The common controls (up-down, track bar, page control) on a shown form, driven by
// QTest's mouse and key input on the offscreen platform, and read back from a stored form
// description.
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"
#include "support/ShownForm.h"
#include "support/TextForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace plo {

namespace {

// Adds nothing to the shown-form fixture; the tests use its Make and ClickCentre helpers.
class ComCtrlsTest : public test::ShownFormTest {};

}  // namespace

TEST_F(ComCtrlsTest, DefaultsOfANewControl) {
  // The owner on the stack owns every control created in the loop and frees them when the test
  // ends.
  TComponent owner(nullptr);
  const struct {
    const char* className;
    const char* property;
    // Enum properties are compared by their names as strings, such as "udVertical".
    QVariant value;
  } cases[] = {
      {"TUpDown", "Min", 0},           {"TUpDown", "Max", 100},          {"TUpDown", "Position", 0},
      {"TUpDown", "Increment", 1},     {"TUpDown", "Orientation", "udVertical"},
      {"TTrackBar", "Min", 0},         {"TTrackBar", "Max", 10},         {"TTrackBar", "Position", 0},
      {"TTrackBar", "Frequency", 1},   {"TTrackBar", "LineSize", 1},     {"TTrackBar", "PageSize", 2},
      {"TTrackBar", "Orientation", "trHorizontal"},                      {"TTrackBar", "TabStop", true},
      {"TPageControl", "ActivePageIndex", -1},                           {"TTabSheet", "TabVisible", true},
  };
  for (const auto& c : cases) {
    // Each control is created by its registered class name, so this also checks that every class
    // listed is registered.
    TComponent* control = FindClass(QString::fromLatin1(c.className)).CreateComponent(&owner);
    EXPECT_EQ(GetPropValue(*control, QString::fromLatin1(c.property)), c.value) << c.className << "." << c.property;
  }
}

TEST_F(ComCtrlsTest, UpDownArrowsStepTheAssociatesTextByIncrementAndStopAtTheEnds) {
  auto* edit = Make<TEdit>(QStringLiteral("Edit1"), TRect(10, 10, 60, 31));
  auto* upDown = Make<TUpDown>(QStringLiteral("UpDown1"), TRect(60, 10, 77, 31));
  upDown->SetMax(10);
  upDown->SetIncrement(4);
  upDown->SetPosition(1);
  upDown->SetAssociate(edit);
  // Setting the associate writes the position into the edit at once, even though Position was set
  // before the edit was linked.
  EXPECT_EQ(edit->Text(), QStringLiteral("1")) << "the associate shows the position at once";

  QStringList log;
  upDown->OnChanging = [&](TPersistent* sender, int next, bool&) {
    // A "?" prefix in an entry would show that the sender was not the up-down.
    log << QStringLiteral("%1changing %2").arg(sender == upDown ? "" : "?").arg(next);
  };
  upDown->OnClick = [&](TPersistent*) { log << QStringLiteral("click %1").arg(upDown->Position()); };
  edit->OnChange = [&](TPersistent*) { log << QStringLiteral("text %1").arg(edit->Text()); };
  QAbstractButton* up = upDown->ArrowButton(btNext);
  QAbstractButton* down = upDown->ArrowButton(btPrev);
  ASSERT_TRUE(up && down);
  // From 1 with Increment 4 the clicks give 5, 9 and 10 (clamped at Max); the fourth click, at
  // Max, fires only OnClick, with no OnChanging and no text change.
  for (int i = 0; i < 4; ++i) ClickCentre(up);
  EXPECT_EQ(log, (QStringList{"changing 5", "text 5", "click 5", "changing 9", "text 9", "click 9", "changing 10",
                              "text 10", "click 10", "click 10"}))
      << log.join('|').toStdString();
  EXPECT_EQ(qobject_cast<QLineEdit*>(edit->Handle())->text(), QStringLiteral("10"));

  log.clear();
  // One step down from 10 by 4 gives 6.
  ClickCentre(down);
  EXPECT_EQ(upDown->Position(), 6);
  EXPECT_EQ(edit->Text(), QStringLiteral("6"));
  // The handler clears allow, so the next click must change neither the position nor the text.
  upDown->OnChanging = [&](TPersistent*, int, bool& allow) { allow = false; };
  ClickCentre(down);
  EXPECT_EQ(upDown->Position(), 6) << "the handler refused the change";
  EXPECT_EQ(edit->Text(), QStringLiteral("6"));
}

TEST_F(ComCtrlsTest, UpDownFollowsANumberTypedIntoItsAssociate) {
  auto* edit = Make<TEdit>(QStringLiteral("Edit1"), TRect(10, 10, 60, 31));
  auto* upDown = Make<TUpDown>(QStringLiteral("UpDown1"), TRect(60, 10, 77, 31));
  upDown->SetMin(-5);
  upDown->SetMax(50);
  upDown->SetAssociate(edit);
  auto* w = qobject_cast<QLineEdit*>(edit->Handle());
  // The edit gets focus so the typed keys reach its line edit.
  edit->SetFocus();
  const struct {
    const char* name;
    const char* typed;
    int position;
  } cases[] = {
      {"a number", "12", 12},
      {"beyond Max", "250", 50},
      {"below Min", "-9", -5},
      {"no number", "x", -5},
      {"beyond any int", "99999999999", 50},
  };
  for (const auto& c : cases) {
    // Selecting all first makes each typed string replace the one before; keyClicks types it one
    // character at a time, and only the final position is checked.
    w->selectAll();
    QTest::keyClicks(w, QString::fromLatin1(c.typed));
    EXPECT_EQ(upDown->Position(), c.position) << c.name;
    // The edit keeps exactly what was typed, for example "250" stays even though the position is
    // 50.
    EXPECT_EQ(edit->Text(), QString::fromLatin1(c.typed)) << c.name << ": the typed text stays while typing";
  }
  // The position is 50 after the last case, and one step down with the default Increment of 1
  // gives 49, which is now written into the edit.
  ClickCentre(upDown->ArrowButton(btPrev));
  EXPECT_EQ(edit->Text(), QStringLiteral("49")) << "the next step shows the position";

  delete edit;
  EXPECT_EQ(upDown->Associate(), nullptr) << "a freed associate is let go";
  // With no associate left, setting the position still works.
  upDown->SetPosition(3);
  EXPECT_EQ(upDown->Position(), 3);
}

TEST_F(ComCtrlsTest, UpDownArrowsFollowTheOrientation) {
  auto* upDown = Make<TUpDown>(QStringLiteral("UpDown1"), TRect(10, 10, 27, 35));
  QAbstractButton* next = upDown->ArrowButton(btNext);
  QAbstractButton* prev = upDown->ArrowButton(btPrev);
  // The bounds give 17 by 25 pixels; the height is split into 12 for the top arrow and 13 for the
  // bottom arrow, so the lower one takes the odd pixel.
  EXPECT_EQ(next->geometry(), QRect(0, 0, 17, 12)) << "vertical: up arrow in the top half";
  EXPECT_EQ(prev->geometry(), QRect(0, 12, 17, 13));
  upDown->SetOrientation(udHorizontal);
  // These bounds are given as width and height: 34 by 17, split into two 17-pixel arrows side by
  // side.
  upDown->SetBounds(10, 10, 34, 17);
  EXPECT_EQ(prev->geometry(), QRect(0, 0, 17, 17)) << "horizontal: left arrow in the left half";
  EXPECT_EQ(next->geometry(), QRect(17, 0, 17, 17));
  ClickCentre(next);
  // One click on next from the default position 0 with Increment 1 gives 1.
  EXPECT_EQ(upDown->Position(), 1);
}

TEST_F(ComCtrlsTest, UpDownAndTrackBarRangesKeepMinBelowMaxAndPositionInside) {
  TUpDown upDown(nullptr);
  upDown.SetPosition(70);
  // The default Max of 100 accepted 70; lowering Max to 40 pulls the position down with it.
  upDown.SetMax(40);
  EXPECT_EQ(upDown.Position(), 40);
  // A Min above Max raises Max to 60, and the position follows to 60.
  upDown.SetMin(60);
  EXPECT_EQ(upDown.Max(), 60) << "Max moves along";
  EXPECT_EQ(upDown.Position(), 60);
  EXPECT_THROW(upDown.SetPosition(IndexPropertyLimit + 1), EPropertyError);

  TTrackBar bar(nullptr);
  bar.SetMax(360);
  bar.SetPosition(400);
  EXPECT_EQ(bar.Position(), 360);
  bar.SetMin(-20);
  // A Max below Min lowers Min to -30, and the position follows.
  bar.SetMax(-30);
  EXPECT_EQ(bar.Min(), -30) << "Min moves along";
  EXPECT_EQ(bar.Position(), -30);
  EXPECT_THROW(bar.SetLineSize(IntegerPropertyLimit + 1), EPropertyError);
  // A LineSize of 0 is stored as 1.
  bar.SetLineSize(0);
  EXPECT_EQ(bar.LineSize(), 1);
}

TEST_F(ComCtrlsTest, TrackBarKeysStepByLineSizeAndPageSize) {
  // The TRect is given as left, top, right, bottom, so the bar is 200 by 45 pixels.
  auto* bar = Make<TTrackBar>(QStringLiteral("TrackBar1"), TRect(10, 10, 210, 55));
  bar->SetMax(100);
  bar->SetLineSize(5);
  bar->SetPageSize(20);
  bar->SetFrequency(25);
  bar->SetPosition(10);
  QList<int> changes;
  // -1 would show a sender other than the bar.
  bar->OnChange = [&](TPersistent* sender) { changes << (sender == bar ? bar->Position() : -1); };
  auto* w = qobject_cast<QSlider*>(bar->Handle());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->value(), 10);
  // Frequency sets the slider's tick interval, and ticks are shown.
  EXPECT_EQ(w->tickInterval(), 25);
  EXPECT_NE(w->tickPosition(), QSlider::NoTicks);
  bar->SetFocus();
  QTest::keyClick(w, Qt::Key_Right);
  QTest::keyClick(w, Qt::Key_Left);
  QTest::keyClick(w, Qt::Key_Left);
  QTest::keyClick(w, Qt::Key_PageUp);
  QTest::keyClick(w, Qt::Key_End);
  QTest::keyClick(w, Qt::Key_Right);  // at the end: nothing moves
  // From 10: Right +5 gives 15, two Lefts give 10 and then 5, PageUp +20 gives 25, End gives 100,
  // and the last Right, already at Max, fires no event.
  EXPECT_EQ(changes, (QList<int>{15, 10, 5, 25, 100}));

  bar->SetPosition(30);
  EXPECT_EQ(w->value(), 30);
  bar->SetOrientation(trVertical);
  EXPECT_EQ(w->orientation(), Qt::Vertical);
  EXPECT_EQ(changes.size(), 5) << "no event for a change from code";
}

TEST_F(ComCtrlsTest, PageControlShowsThePageOfTheTabTheUserChooses) {
  auto* pages = Make<TPageControl>(QStringLiteral("PageControl1"), TRect(10, 10, 310, 210));
  // The sheets get empty bounds because the page control sizes them, as the bounds check further
  // down shows.
  auto* picture = Make<TTabSheet>(QStringLiteral("TabPicture"), TRect(0, 0, 0, 0), pages);
  picture->SetCaption(QStringLiteral("Picture"));
  auto* data = Make<TTabSheet>(QStringLiteral("TabData"), TRect(0, 0, 0, 0), pages);
  data->SetCaption(QStringLiteral("Data"));
  auto* edit = Make<TEdit>(QStringLiteral("Edit1"), TRect(8, 8, 80, 29), data);
  auto* tabs = qobject_cast<QTabWidget*>(pages->Handle());
  ASSERT_NE(tabs, nullptr);
  auto* bar = tabs->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Picture"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Data"));
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage(), picture) << "the first page is active";
  EXPECT_EQ(data->PageIndex(), 1);
  EXPECT_TRUE(data->Handle()->isAncestorOf(edit->Handle())) << "the page's controls sit inside it";
  // The edit sits on the second page, which is not shown yet.
  EXPECT_FALSE(edit->Handle()->isVisible());

  int changes = 0;
  // A wrong sender adds 100, so any count other than 1 shows which way the test went wrong.
  pages->OnChange = [&](TPersistent* sender) { changes += sender == pages ? 1 : 100; };
  // Clicks the middle of the second tab in the tab bar, as a user would.
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pages->ActivePage(), data);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_TRUE(edit->Handle()->isVisible());
  EXPECT_EQ(data->Handle()->size(), tabs->currentWidget()->size());
  EXPECT_EQ(data->BoundsRect().Width(), data->Handle()->width()) << "the page's bounds are its area";

  pages->SetActivePageIndex(0);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(changes, 1) << "no event for a change from code";
  picture->SetCaption(QStringLiteral("Image"));
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Image"));

  data->SetTabVisible(false);
  EXPECT_FALSE(tabs->isTabVisible(1));
  pages->SetActivePage(data);
  // Asking for a page whose tab is hidden leaves the active page unchanged.
  EXPECT_EQ(pages->ActivePage(), picture) << "a hidden tab's page cannot be active";
  // Made visible again so the page lookups that follow see all pages.
  data->SetTabVisible(true);

  EXPECT_EQ(pages->Pages(1), data);
  try {
    pages->Pages(2);
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    // The error text is the platform's list-index message with the bad index 2 filled in.
    EXPECT_EQ(QString::fromUtf8(e.what()), PlatformConsts::SListIndexError.arg(2));
  }
}

TEST_F(ComCtrlsTest, PageControlLosingItsActivePageShowsAnotherWithoutAnEvent) {
  auto* pages = Make<TPageControl>(QStringLiteral("PageControl1"), TRect(10, 10, 310, 210));
  auto* first = Make<TTabSheet>(QStringLiteral("Tab1"), TRect(0, 0, 0, 0), pages);
  auto* second = Make<TTabSheet>(QStringLiteral("Tab2"), TRect(0, 0, 0, 0), pages);
  auto* third = Make<TTabSheet>(QStringLiteral("Tab3"), TRect(0, 0, 0, 0), pages);
  pages->SetActivePage(second);
  int changes = 0;
  pages->OnChange = [&](TPersistent*) { ++changes; };
  // Deleting the active page leaves two pages, with third moving to index 1.
  delete second;
  auto* tabs = qobject_cast<QTabWidget*>(pages->Handle());
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->Pages(1), third);
  ASSERT_NE(pages->ActivePage(), nullptr);
  EXPECT_EQ(pages->ActivePage()->Handle(), tabs->currentWidget()) << "the page shown is the active one";
  // Losing the active page picks another one without firing OnChange.
  EXPECT_EQ(changes, 0);

  // The window made again: pages, order and active page come back.
  pages->SetActivePage(third);
  // Freeing the native window must not lose the page order or the active page; the next call to
  // Handle() builds the window again from them.
  pages->DestroyHandle();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(pages->ActivePage(), third);
  tabs = qobject_cast<QTabWidget*>(pages->Handle());
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->widget(0), first->Handle());
  EXPECT_EQ(tabs->currentWidget(), third->Handle());
  EXPECT_EQ(changes, 0);
}

TEST_F(ComCtrlsTest, AFormDescriptionOfTheCommonControlsReadsBack) {
  TForm form(nullptr);
  int changes = 0;
  // Binds the name used by "OnChange = PageControl1Change" in the text below, so the handler is
  // attached while the form is read.
  form.RegisterMethod<TPersistent*>(QStringLiteral("PageControl1Change"), [&](TPersistent*) { ++changes; });
  // The text names TabSize as ActivePage before TabSize itself appears, and it sets the edit's
  // Text to '0' even though the up-down linked to it holds 640.
  test::ReadText(form, R"(object Form1: TForm
  Left = 0
  Top = 0
  Width = 400
  Height = 300
  object PageControl1: TPageControl
    Left = 8
    Top = 8
    Width = 380
    Height = 260
    ActivePage = TabSize
    TabOrder = 0
    OnChange = PageControl1Change
    object TabPicture: TTabSheet
      Caption = 'Picture'
      object TrackBar1: TTrackBar
        Left = 8
        Top = 8
        Width = 200
        Height = 45
        Frequency = 10
        LineSize = 5
        Max = 360
        Min = 20
        Orientation = trVertical
        PageSize = 45
        Position = 90
        TabOrder = 0
      end
    end
    object TabSize: TTabSheet
      Caption = 'Size'
      TabVisible = True
      object EditWidth: TEdit
        Left = 8
        Top = 8
        Width = 60
        Height = 21
        TabOrder = 0
        Text = '0'
      end
      object UpDownWidth: TUpDown
        Left = 68
        Top = 8
        Width = 17
        Height = 21
        Associate = EditWidth
        Increment = 10
        Max = 10000
        Min = 1
        Orientation = udHorizontal
        Position = 640
      end
    end
    object TabHidden: TTabSheet
      Caption = 'Hidden'
      TabVisible = False
    end
  end
end
)");
  auto* pages = dynamic_cast<TPageControl*>(form.FindComponent(QStringLiteral("PageControl1")));
  auto* picture = dynamic_cast<TTabSheet*>(form.FindComponent(QStringLiteral("TabPicture")));
  auto* size = dynamic_cast<TTabSheet*>(form.FindComponent(QStringLiteral("TabSize")));
  auto* hidden = dynamic_cast<TTabSheet*>(form.FindComponent(QStringLiteral("TabHidden")));
  auto* bar = dynamic_cast<TTrackBar*>(form.FindComponent(QStringLiteral("TrackBar1")));
  auto* edit = dynamic_cast<TEdit*>(form.FindComponent(QStringLiteral("EditWidth")));
  auto* upDown = dynamic_cast<TUpDown*>(form.FindComponent(QStringLiteral("UpDownWidth")));
  // Every name must resolve to the expected type before any of the pointers are used.
  ASSERT_TRUE(pages && picture && size && hidden && bar && edit && upDown);
  EXPECT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->ActivePage(), size);
  EXPECT_EQ(picture->Caption(), QStringLiteral("Picture"));
  EXPECT_FALSE(hidden->TabVisible());
  EXPECT_EQ(bar->Parent(), picture);
  EXPECT_EQ(bar->Min(), 20);
  EXPECT_EQ(bar->Max(), 360);
  EXPECT_EQ(bar->Position(), 90);
  EXPECT_EQ(bar->Frequency(), 10);
  EXPECT_EQ(bar->LineSize(), 5);
  EXPECT_EQ(bar->PageSize(), 45);
  EXPECT_EQ(bar->Orientation(), trVertical);
  EXPECT_EQ(upDown->Associate(), edit);
  EXPECT_EQ(upDown->Min(), 1);
  EXPECT_EQ(upDown->Max(), 10000);
  EXPECT_EQ(upDown->Position(), 640);
  EXPECT_EQ(upDown->Increment(), 10);
  EXPECT_EQ(upDown->Orientation(), udHorizontal);
  // The stored '0' is replaced by the associate's position once the up-down is linked to the edit.
  EXPECT_EQ(edit->Text(), QStringLiteral("640")) << "the associate shows the position";

  form.Show();
  auto* tabs = qobject_cast<QTabWidget*>(pages->Handle());
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->currentWidget(), size->Handle());
  // TabHidden, the third page, is read with its tab hidden.
  EXPECT_FALSE(tabs->isTabVisible(2));
  ClickCentre(upDown->ArrowButton(btNext));
  // One step with Increment 10 takes 640 to 650.
  EXPECT_EQ(edit->Text(), QStringLiteral("650"));
  auto* tabBar = tabs->findChild<QTabBar*>();
  QTest::mouseClick(tabBar, Qt::LeftButton, Qt::NoModifier, tabBar->tabRect(0).center());
  // Reading the form fired no change, so this single click accounts for the one call.
  EXPECT_EQ(changes, 1) << "the handler bound by name";
  EXPECT_EQ(pages->ActivePage(), picture);
}

}  // namespace plo
