// The flat controls on a shown form: the flat combo box's selection helpers and its flat
// border by pixels, the symbol rectangle rules, the colour button's painting by pixels,
// and its colour dialog answered by a test dialog provider.
#include "canvas/Attributes.h"
#include "canvas/FlatControls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/PlatformConsts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace plo {

namespace {

// Answers the colour dialog as a user would, and records what it was asked.
class TAnsweringDialogs : public TDialogProvider {
public:
  // Construction installs this object as the global dialog provider and destruction removes it, so
  // it answers only while it lives; each test creates one.
  TAnsweringDialogs() { SetDialogProvider(this); }
  ~TAnsweringDialogs() override { SetDialogProvider(nullptr); }

  std::optional<TColor> Answer;           // nullopt: the user cancels
  std::vector<TColor> CustomColorsAfter;  // what the user leaves in the custom colours
  // Calls counts the ChooseColor calls. The fields below record the arguments of the most recent
  // call.
  int Calls = 0;
  TColor AskedColor = clNone;
  bool AskedFullOpen = false;
  std::vector<TColor> CustomColorsBefore;

  // Records the arguments. Only on a confirmed answer does it replace the caller's custom colours
  // with CustomColorsAfter; a cancel leaves the list as passed in.
  std::optional<TColor> ChooseColor(TColor color, bool fullOpen, std::vector<TColor>& customColors) override {
    ++Calls;
    AskedColor = color;
    AskedFullOpen = fullOpen;
    CustomColorsBefore = customColors;
    if (Answer) customColors = CustomColorsAfter;
    return Answer;
  }
};

class FlatControlsTest : public ::testing::Test {
protected:
  // Shows the form, makes it the active window, and processes events, so that focus and painting
  // work in the steps that follow.
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    Form->Show();
    QApplication::setActiveWindow(Form->Handle());
    QApplication::processEvents();
  }
  // Destroying the form also destroys the controls Make created, since the form owns them.
  void TearDown() override { Form.reset(); }

  template <class C>
  C* Make(TRect bounds) {
    // The control is owned by the form and placed on it; the returned raw pointer must not be
    // deleted by the caller.
    auto* c = new C(Form.get());
    c->SetParent(Form.get());
    c->SetBoundsRect(bounds);
    return c;
  }
  // Converts a grabbed pixel to TColor, so it can be compared with colour constants passed through
  // ColorToRGB.
  static TColor PixelOf(const QImage& image, int x, int y) { return QColorToColor(image.pixelColor(x, y)); }
  static void Enter(QWidget* w) {
    // Sends a synthetic enter event at local point (5, 5), as if the pointer had moved onto the
    // widget; the real cursor does not move.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(w, &e);
  }
  static void Leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
  }

  std::unique_ptr<TForm> Form;
};

}  // namespace

// ---- TComboFlat ----------------------------------------------------------------------------

TEST_F(FlatControlsTest, ComboFlatDefaultsAndDropDownWidth) {
  // Created with an owner but no parent; only the defaults are checked.
  auto* combo = new TComboFlat(Form.get());
  EXPECT_EQ(combo->Height(), 21);
  EXPECT_EQ(combo->ItemHeight(), 13);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Style(), csDropDownList);
  // Until it is set, DropDownWidth follows Width.
  EXPECT_EQ(combo->DropDownWidth(), combo->Width()) << "the list is as wide as the control";
  const TPropInfo* dropDownWidth = combo->ClassType().FindProperty(QStringLiteral("DropDownWidth"));
  ASSERT_NE(dropDownWidth, nullptr);
  // The property is not stored while it equals the width, so stored forms omit it.
  EXPECT_FALSE(dropDownWidth->IsStored(*combo));
  combo->SetDropDownWidth(combo->Width() + 80);
  EXPECT_EQ(combo->DropDownWidth(), combo->Width() + 80);
  EXPECT_TRUE(dropDownWidth->IsStored(*combo));
  combo->SetWidth(combo->Width() + 80);
  // Once the width catches up with the explicit drop-down width, the two are equal again and the
  // property is no longer stored.
  EXPECT_FALSE(dropDownWidth->IsStored(*combo)) << "equal to the width again";
}

TEST_F(FlatControlsTest, ComboFlatCurrentItemAndSelectedObjectFollowTheSelection) {
  auto* combo = Make<TComboFlat>(TRect(10, 10, 75, 31));
  int sum = 0, count = 1;
  EXPECT_EQ(combo->CurrentItem(), QString()) << "no items";
  EXPECT_EQ(combo->SelectedObject(), nullptr);
  combo->Add(QStringLiteral("Sum"));
  // The objects are addresses of local ints; only their identity is compared.
  combo->Items()->AddObject(QStringLiteral("Count"), &count);
  combo->Items()->SetObjects(0, &sum);
  EXPECT_EQ(combo->CurrentItem(), QString()) << "items but no selection";
  EXPECT_EQ(combo->SelectedObject(), nullptr);

  int changes = 0;
  combo->OnChange = [&](TPersistent*) { ++changes; };
  // Key presses need focus. Two Down presses move from no selection to index 0 and then to index
  // 1, firing OnChange each time.
  combo->SetFocus();
  QTest::keyClick(combo->Handle(), Qt::Key_Down);
  QTest::keyClick(combo->Handle(), Qt::Key_Down);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(combo->CurrentItem(), QStringLiteral("Count"));
  EXPECT_EQ(combo->SelectedObject(), &count);
  // Index -1 clears the selection, and both helpers return to their empty results.
  combo->SetItemIndex(-1);
  EXPECT_EQ(combo->CurrentItem(), QString());
  EXPECT_EQ(combo->SelectedObject(), nullptr);
}

TEST_F(FlatControlsTest, ComboFlatCoversItsBorderUnlessHoveredOrFocused) {
  auto* combo = Make<TComboFlat>(TRect(10, 10, 75, 31));  // 65 x 21, as the example's
  combo->Add(QStringLiteral("Sum"));
  combo->SetItemIndex(0);
  QWidget* w = combo->Handle();
  const int right = 65, bottom = 21;
  const int buttonLeft = right - CaptionButtonHeight + 2;  // 49
  // The flat look paints the outer edges in clBtnFace, and the drop-down area and last column in
  // clWindow.
  const struct {
    const char* where;
    int x, y;
    TColor color;
  } flat[] = {
      {"outer left edge", 0, 10, clBtnFace},
      {"inner left edge", 1, 10, clBtnFace},
      {"outer top edge", 20, 0, clBtnFace},
      {"inner bottom edge", 20, bottom - 2, clBtnFace},
      {"drop-down area, left", buttonLeft, 10, clWindow},
      {"drop-down area, right", right - 2, 10, clWindow},
      {"drop-down area, top", buttonLeft + 5, 1, clWindow},
      {"drop-down area, bottom", buttonLeft + 5, bottom - 2, clWindow},
      {"last column, top", right - 1, 0, clWindow},
      {"last column, bottom", right - 1, bottom - 1, clWindow},
  };
  Leave(w);  // wherever an earlier test left the pointer, it is not over the control
  // The flat look is checked with neither focus nor hover.
  ASSERT_FALSE(combo->Focused());
  const QImage image = w->grab().toImage();
  // ColorToRGB resolves system colours such as clBtnFace to RGB, matching the grabbed pixels.
  for (const auto& p : flat) EXPECT_EQ(PixelOf(image, p.x, p.y), ColorToRGB(p.color)) << p.where;

  // Hovered, and focused: the platform's own border shows.
  auto expectPlatformBorder = [&](const char* state) {
    // Only checks that the pixels differ from the flat colours; the platform border's own colours
    // are not fixed.
    const QImage shown = w->grab().toImage();
    EXPECT_NE(PixelOf(shown, 0, 10), ColorToRGB(clBtnFace)) << state;
    EXPECT_NE(PixelOf(shown, right - 1, 10), ColorToRGB(clWindow)) << state;
  };
  Enter(w);
  EXPECT_TRUE(combo->MouseInControl());
  expectPlatformBorder("hovered");
  Leave(w);
  EXPECT_FALSE(combo->MouseInControl());
  EXPECT_EQ(PixelOf(w->grab().toImage(), 0, 10), ColorToRGB(clBtnFace)) << "flat again";
  combo->SetFocus();
  // Focus alone makes MouseInControl true, even though the pointer left in the Leave call above.
  EXPECT_TRUE(combo->MouseInControl()) << "the focus counts as the mouse";
  expectPlatformBorder("focused");
}

// ---- TPloButton ----------------------------------------------------------------------------

TEST_F(FlatControlsTest, SymbolRectangleRules) {
  const struct {
    const char* name;
    int width, height, symbolWidth;
    const char* caption;
    TRect expected;
  } cases[] = {
      // 19 pixels for a captioned button, ending 6 pixels before the right edge; the middle
      // half vertically: 25 - 3 * 6 = 7 to 25 - 6 = 19.
      {"captioned", 75, 25, 0, "Color", TRect(56, 7, 69, 19)},
      // No caption: an eighth of the width as margin on both sides (75 / 8 = 9).
      {"no caption", 75, 25, 0, "", TRect(9, 7, 66, 19)},
      // 31 pixels or less: 4-pixel margins.
      {"narrow", 31, 25, 0, "", TRect(4, 7, 27, 19)},
      {"just wide enough for the eighth", 40, 25, 0, "", TRect(5, 7, 35, 19)},
      // A symbol width of its own, caption or not: 100 - 30 to 100 - 6; 40 - 3 * 10 to 40 - 10.
      {"own width", 100, 40, 30, "", TRect(70, 10, 94, 30)},
      {"own width with caption", 100, 40, 30, "Pen", TRect(70, 10, 94, 30)},
      // 22 / 4 = 5: from 22 - 15 to 22 - 5.
      {"odd height", 75, 22, 0, "Color", TRect(56, 7, 69, 17)},
  };
  // One button is reused. Each case sets bounds, symbol width and caption afresh, so nothing
  // carries over; symbol width 0 selects the default rules.
  TPloButton button(nullptr);
  for (const auto& c : cases) {
    button.SetBounds(0, 0, c.width, c.height);
    button.SetSymbolWidth(c.symbolWidth);
    button.SetCaption(QString::fromLatin1(c.caption));
    EXPECT_EQ(button.SymbolRect(), c.expected) << c.name;
  }
}

TEST_F(FlatControlsTest, LinkingToAMissingPropertyFailsAndKeepsTheLink) {
  TPloBrush brush;
  TPloButton button(nullptr);
  button.LinkProperty(&brush, QStringLiteral("Color"));
  try {
    // "Colour" is not a property of the brush, so EPropertyError is thrown with SUnknownProperty
    // formatted with that name.
    button.LinkProperty(&brush, QStringLiteral("Colour"));
    FAIL() << "no error";
  } catch (const EPropertyError& e) {
    EXPECT_EQ(TApplication::ExceptionMessage(e), PlatformConsts::SUnknownProperty.arg(QStringLiteral("Colour")));
  }
  // The failed link leaves the earlier link to Color in place.
  EXPECT_EQ(button.LinkedInstance(), &brush);
  ASSERT_NE(button.LinkedProperty(), nullptr);
  EXPECT_EQ(button.LinkedProperty()->Name, QStringLiteral("Color"));
  // An empty property name unlinks, clearing both the instance and the property.
  button.LinkProperty(&brush, QString());
  EXPECT_EQ(button.LinkedInstance(), nullptr);
  EXPECT_EQ(button.LinkedProperty(), nullptr);
}

// ---- TButtonColor --------------------------------------------------------------------------

TEST_F(FlatControlsTest, ColorButtonPaintsItsColourInTheSymbolRectangle) {
  // The same 75 x 25 size with caption "Color" as the captioned case, giving the symbol rectangle
  // (56, 7) to (69, 19).
  auto* button = Make<TButtonColor>(TRect(10, 10, 85, 35));
  button->SetCaption(QStringLiteral("Color"));
  button->SetSymbolColor(clRed);
  ASSERT_EQ(button->SymbolRect(), TRect(56, 7, 69, 19));
  QWidget* w = button->Handle();
  const QImage image = w->grab().toImage();
  EXPECT_EQ(PixelOf(image, 62, 13), clRed) << "filled";
  EXPECT_EQ(PixelOf(image, 57, 8), clRed);
  EXPECT_EQ(PixelOf(image, 67, 17), clRed);
  // The black outline lies on the rectangle's first and last inside columns and rows (x 56 and 68,
  // y 7 and 18), because right and bottom are exclusive.
  for (const TPoint p : {TPoint(56, 13), TPoint(68, 13), TPoint(62, 7), TPoint(62, 18)})
    EXPECT_EQ(PixelOf(image, p.X, p.Y), clBlack) << "outlined at " << p.X << "," << p.Y;
  EXPECT_NE(PixelOf(image, 70, 13), clRed) << "nothing outside";

  const struct {
    const char* name;
    std::function<void()> change;
  } noSymbol[] = {
      {"disabled", [&] { button->SetEnabled(false); }},
      {"clNone", [&] { button->SetSymbolColor(clNone); }},
      {"symbol hidden", [&] { button->SetSymbolVisible(false); }},
  };
  // Each case starts from enabled, red and visible, then applies its one change, so each state on
  // its own must hide the symbol.
  for (const auto& c : noSymbol) {
    button->SetEnabled(true);
    button->SetSymbolColor(clRed);
    button->SetSymbolVisible(true);
    c.change();
    EXPECT_NE(PixelOf(w->grab().toImage(), 62, 13), clRed) << c.name;
  }
}

TEST_F(FlatControlsTest, ColorButtonLinkedToABrushShowsAndEditsItsColor) {
  TPloBrush brush;
  brush.SetColor(clYellow);
  int brushChanges = 0;
  brush.OnChange = [&](TPersistent*) { ++brushChanges; };
  auto* button = Make<TButtonColor>(TRect(10, 10, 85, 35));
  button->LinkProperty(&brush, QStringLiteral("Color"));
  // The linked button reads its colour from the brush's Color property.
  EXPECT_EQ(button->SymbolColor(), clYellow);
  // Without a caption the symbol is wide (from 9 to 66 by the rules above), so (37, 13) lies
  // inside it.
  EXPECT_EQ(PixelOf(button->Handle()->grab().toImage(), 37, 13), clYellow) << "no caption: the wide symbol";

  int clicks = 0;
  button->OnClick = [&](TPersistent* sender) {
    EXPECT_EQ(sender, button);
    EXPECT_EQ(brush.Color(), clBlue) << "the colour is in place when OnClick runs";
    ++clicks;
  };
  TAnsweringDialogs dialogs;
  dialogs.Answer = clBlue;
  // The click opens the dialog through the provider, and the confirmed colour is written to the
  // brush before OnClick runs.
  QTest::mouseClick(button->Handle(), Qt::LeftButton);
  EXPECT_EQ(dialogs.Calls, 1);
  EXPECT_EQ(dialogs.AskedColor, clYellow) << "the dialog starts at the linked colour";
  EXPECT_TRUE(dialogs.AskedFullOpen);
  EXPECT_EQ(brush.Color(), clBlue);
  EXPECT_EQ(brushChanges, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(PixelOf(button->Handle()->grab().toImage(), 37, 13), clBlue) << "repainted";

  // Set through the button without a dialog: the brush follows; the same colour is no change.
  button->SetSymbolColor(clGreen);
  EXPECT_EQ(brush.Color(), clGreen);
  button->SetSymbolColor(clGreen);
  // Setting the same colour a second time fires no brush OnChange, so the count stays 2.
  EXPECT_EQ(brushChanges, 2);

  // A getter of its own comes first.
  button->GetColor = [] { return clMaroon; };
  // GetColor takes precedence over the linked brush.
  EXPECT_EQ(button->SymbolColor(), clMaroon);
}

TEST_F(FlatControlsTest, CancellingOrConfirmingTheSameColourChangesNothingAndDoesNotClick) {
  TPloBrush brush;
  brush.SetColor(clYellow);
  int brushChanges = 0;
  brush.OnChange = [&](TPersistent*) { ++brushChanges; };
  auto* button = Make<TButtonColor>(TRect(10, 10, 85, 35));
  button->LinkProperty(&brush, QStringLiteral("Color"));
  // The fullOpen value reaches the provider as its fullOpen argument.
  button->SetFullOpen(false);
  int clicks = 0;
  button->OnClick = [&](TPersistent*) { ++clicks; };
  TAnsweringDialogs dialogs;

  const struct {
    const char* name;
    std::optional<TColor> answer;
  } cases[] = {{"cancelled", std::nullopt}, {"same colour confirmed", clYellow}};
  // In both cases the dialog opens, but nothing is written to the brush and OnClick does not fire.
  for (const auto& c : cases) {
    dialogs.Answer = c.answer;
    QTest::mouseClick(button->Handle(), Qt::LeftButton);
    EXPECT_FALSE(dialogs.AskedFullOpen) << c.name;
    EXPECT_EQ(brush.Color(), clYellow) << c.name;
    EXPECT_EQ(brushChanges, 0) << c.name;
    EXPECT_EQ(clicks, 0) << c.name;
  }
  EXPECT_EQ(dialogs.Calls, 2);
}

TEST_F(FlatControlsTest, CustomColoursAreKeptFromOneConfirmedDialogToTheNext) {
  auto* button = Make<TButtonColor>(TRect(10, 10, 85, 35));
  button->SetSymbolColor(clWhite);
  TAnsweringDialogs dialogs;
  dialogs.Answer = clRed;
  dialogs.CustomColorsAfter = {clNavy, clTeal};
  // The custom colours of a confirmed dialog are kept across buttons, as the second button shows
  // below.
  QTest::mouseClick(button->Handle(), Qt::LeftButton);

  // A second button, later: it starts with the custom colours the first dialog ended with.
  auto* other = Make<TButtonColor>(TRect(10, 40, 85, 65));
  dialogs.Answer = std::nullopt;
  dialogs.CustomColorsAfter = {clOlive};
  QTest::mouseClick(other->Handle(), Qt::LeftButton);
  // The second button's dialog starts with the colours the first dialog ended with.
  EXPECT_EQ(dialogs.CustomColorsBefore, (std::vector<TColor>{clNavy, clTeal}));
  // The cancelled dialog kept nothing of its own.
  dialogs.Answer = clLime;
  QTest::mouseClick(other->Handle(), Qt::LeftButton);
  // The cancelled dialog's clOlive was not kept.
  EXPECT_EQ(dialogs.CustomColorsBefore, (std::vector<TColor>{clNavy, clTeal}));
  EXPECT_EQ(other->SymbolColor(), clLime);
}

TEST(ColorDialogTest, ExecuteAsksTheProviderFromItsColourAndKeepsTheAnswer) {
  TAnsweringDialogs dialogs;
  TColorDialog dialog(nullptr);
  dialog.SetColor(clGreen);
  dialog.CustomColors = {clRed};
  dialogs.Answer = std::nullopt;
  // A cancelled Execute returns false and keeps both Color and CustomColors.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Color(), clGreen);
  EXPECT_EQ(dialog.CustomColors, std::vector<TColor>{clRed});
  dialogs.Answer = clBlue;
  dialogs.CustomColorsAfter = {clRed, clAqua};
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Color(), clBlue);
  EXPECT_EQ(dialog.CustomColors, (std::vector<TColor>{clRed, clAqua}));
  EXPECT_EQ(dialogs.CustomColorsBefore, std::vector<TColor>{clRed});
  // A TColorDialog asks without full open unless told otherwise.
  EXPECT_FALSE(dialogs.AskedFullOpen);
}

TEST(ColorDialogTest, QtsDialogIsCancelledWhereNoOneCouldAnswerIt) {
  // Requires an offscreen run. With no provider installed, the Qt dialog is cancelled at once
  // instead of waiting for a user.
  ASSERT_FALSE(InteractiveDisplay()) << "the tests run offscreen";
  TColorDialog dialog(nullptr);
  dialog.SetColor(clGreen);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Color(), clGreen);
}

}  // namespace plo
