// Each filter's editor on a shown form: the settings it offers with their ranges, and the
// user's changes through real key and mouse input, each written to the filter and
// reported to the owner once.
#include "canvas/FlatControls.h"
#include "filters/ColorFilters.h"
#include "filters/EffectFilters.h"
#include "filters/FilterEditor.h"
#include "filters/GeometryFilters.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace plo {

namespace {

// Answers every colour dialog with one colour, as a user would.
class TColorAnswer : public TDialogProvider {
public:
  // Installs itself as the dialog provider on construction and removes itself in the destructor,
  // so the answer holds only for the scope the object lives in.
  explicit TColorAnswer(TColor answer) : FAnswer(answer) { SetDialogProvider(this); }
  ~TColorAnswer() override { SetDialogProvider(nullptr); }
  // Every argument is ignored; each colour dialog returns the stored colour.
  std::optional<TColor> ChooseColor(TColor, bool, std::vector<TColor>&) override { return FAnswer; }

private:
  TColor FAnswer;
};

// Each test gets a shown, active 400×500 form with the editor on it, so focus and key and mouse
// events reach real widgets.
class FilterEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application->ClearExceptionMessages();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 500);
    Form->Show();
    QApplication::setActiveWindow(Form->Handle());
    Editor = new TFilterEditor(Form.get());
    Editor->SetParent(Form.get());
    Editor->SetBounds(0, 0, 380, 100);
  }
  void TearDown() override {
    // TearDown frees only the form; the editor, created with the form as its owner, goes with it.
    Form.reset();
    // Any exception message collected during the test fails it, listed with '|' between messages.
    EXPECT_TRUE(Application->ExceptionMessages().isEmpty()) << Application->ExceptionMessages().join('|').toStdString();
    Application->ClearExceptionMessages();
  }

  // Edits `filter`, counting the owner's change callbacks (with the filter as sender).
  void Edit(TPloFilter& filter) {
    Callbacks = 0;
    // A sender other than the filter adds 100, so a wrong sender shows as a count such as 101
    // instead of passing as 1.
    Editor->Edit(&filter, [this, &filter](TPersistent* sender) { Callbacks += sender == &filter ? 1 : 100; });
  }
  template <class C>
  C* Control(const QString& name) {
    // Uses EXPECT, not ASSERT, so the helper can return a value; on a missing or wrongly typed
    // control it returns nullptr.
    auto* c = dynamic_cast<C*>(Editor->EditorControl(name));
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  // Types `text` over the whole number field of an integer setting.
  void TypeNumber(const QString& name, const QString& text) {
    // The number field is the up-down's associated control; selecting all first makes the typed
    // text replace the shown value instead of adding to it.
    auto* field = qobject_cast<QLineEdit*>(Control<TUpDown>(name)->Associate()->Handle());
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  void Key(const QString& name, Qt::Key key) {
    auto* control = dynamic_cast<TWinControl*>(Editor->EditorControl(name));
    ASSERT_NE(control, nullptr);
    control->SetFocus();
    QTest::keyClick(control->Handle(), key);
  }
  static void ClickCentre(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }
  // A check box takes clicks on its indicator and caption only: this clicks the indicator.
  static void ClickBox(TCheckBox* box) {
    QWidget* w = box->Handle();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(6, w->height() / 2));
  }

  std::unique_ptr<TForm> Form;
  TFilterEditor* Editor = nullptr;
  int Callbacks = 0;
};

// The order the region's sides follow the filter's settings and Enabled in the editor.
const QStringList RegionSides{"Region.Left", "Region.Top", "Region.Width", "Region.Height"};

}  // namespace

// The listed names must match EditedNames exactly: the settings, then Enabled, then the four sides
// when AllowRegion is true. The mirror filter, which allows no region, has two rows: Direction and
// Enabled.
TEST_F(FilterEditorTest, EveryFilterOffersItsSettingsWithTheirRanges) {
  // Per gallery filter: its settings in order, then Enabled and (unless it has no
  // region) the region's sides; and the range of each slider and number field.
  struct TExpected {
    QStringList names;
    std::map<QString, std::pair<int, int>> ranges;
  };
  const std::map<QString, TExpected> expected = {
      {"TInvertFilter", {{}, {}}},
      {"TGrayScaleFilter", {{"Method"}, {}}},
      {"TMosaicFilter", {{"Amount", "Percent"}, {{"Amount", {0, 255}}}}},
      {"TFlipFilter", {{}, {}}},
      {"TReverseFilter", {{}, {}}},
      {"TBrightnessFilter", {{"Amount", "Percent"}, {{"Amount", {-100, 100}}}}},
      {"TContrastFilter", {{"Amount", "Percent"}, {{"Amount", {-100, 100}}}}},
      {"TColorFilter", {{"Red", "Green", "Blue"}, {{"Red", {-255, 255}}, {"Green", {-255, 255}}, {"Blue", {-255, 255}}}}},
      {"TColorReplaceFilter", {{"Color", "Method", "FromValue", "ToValue"}, {{"FromValue", {0, 255}}, {"ToValue", {0, 255}}}}},
      {"THueLumSatFilter",
       {{"Hue", "Luminance", "Saturation"}, {{"Hue", {-255, 255}}, {"Luminance", {-255, 255}}, {"Saturation", {-255, 255}}}}},
      {"TBlurFilter", {{"Amount", "Steps"}, {{"Amount", {0, 50}}, {"Steps", {1, 20}}}}},
      {"TSharpenFilter", {{}, {}}},
      {"TGammaCorrectionFilter", {{"Amount", "Percent"}, {{"Amount", {0, 100}}}}},
      {"TEmbossFilter", {{}, {}}},
      {"TSoftenFilter", {{}, {}}},
      {"TCropFilter", {{"Left", "Top", "Width", "Height", "Smooth"}, {{"Left", {0, 10000}}, {"Width", {0, 10000}}}}},
      {"TResizeFilter", {{"Width", "Height"}, {{"Width", {0, 10000}}, {"Height", {0, 10000}}}}},
      {"TRotateFilter", {{"Angle", "AutoSize", "BackColor"}, {{"Angle", {0, 360}}}}},
      {"TMirrorFilter", {{"Direction"}, {}}},
      {"TTileFilter", {{"NumCols", "NumRows"}, {{"NumCols", {1, 1000}}, {"NumRows", {1, 1000}}}}},
      {"TBevelFilter", {{"Bright", "Size"}, {{"Bright", {1, 255}}, {"Size", {1, 1000}}}}},
      {"TEqualizeFilter", {{}, {}}},
      {"TZoomFilter", {{"Percent", "Smooth"}, {{"Percent", {0, 100}}}}},
      {"TSobelFilter", {{}, {}}},
      {"TSepiaFilter", {{}, {}}},
  };
  // Together with the lookup below, this makes each registered class have exactly one entry.
  ASSERT_EQ(FilterClasses().size(), expected.size());
  for (const TClassInfo* info : FilterClasses()) {
    SCOPED_TRACE(info->Name().toStdString());
    const auto it = expected.find(info->Name());
    ASSERT_NE(it, expected.end());
    TFilterItems items;
    TPloFilter* filter = items.Add(*info);
    Edit(*filter);
    QStringList names = it->second.names;
    names << QStringLiteral("Enabled");
    if (filter->AllowRegion()) names += RegionSides;
    EXPECT_EQ(Editor->EditedNames(), names);
    for (const auto& [name, range] : it->second.ranges) {
      if (auto* bar = dynamic_cast<TTrackBar*>(Editor->EditorControl(name))) {
        EXPECT_EQ(std::make_pair(bar->Min(), bar->Max()), range) << name.toStdString();
      } else if (auto* upDown = dynamic_cast<TUpDown*>(Editor->EditorControl(name))) {
        EXPECT_EQ(std::make_pair(upDown->Min(), upDown->Max()), range) << name.toStdString();
      } else {
        ADD_FAILURE() << name.toStdString() << " has no slider or number field";
      }
    }
    EXPECT_FALSE(filter->HasRegion()) << "showing the region's sides creates no region";
    // A mirror filter gives 16 + 2·RowHeight; a blur filter that allows a region gives 16 +
    // 7·RowHeight.
    EXPECT_EQ(Editor->Height(), 16 + names.size() * TFilterEditor::RowHeight) << "a row per setting";
    // Edit with no filter detaches the editor, so setting Enabled afterwards must not reach the
    // callback.
    Editor->Edit(nullptr, {});
    filter->SetEnabled(false);
    EXPECT_EQ(Callbacks, 0) << "an editor that left the filter reports nothing more";
  }
}

// Counts one callback per real change: typing "25" sends '2', which sets 2, then '5', which makes
// 25 and is pulled in to 20, so 9, 2 and 20 bring the count to 3.
TEST_F(FilterEditorTest, EachControlWritesItsSettingAndCallsBackOnce) {
  TBlurFilter blur;
  Edit(blur);
  auto* amount = Control<TTrackBar>(QStringLiteral("Amount"));
  EXPECT_EQ(amount->Position(), 1) << "the controls show the filter's settings";
  Key(QStringLiteral("Amount"), Qt::Key_Right);
  EXPECT_EQ(blur.Amount(), 2);
  EXPECT_EQ(Callbacks, 1);
  Key(QStringLiteral("Amount"), Qt::Key_End);
  EXPECT_EQ(blur.Amount(), 50) << "the slider ends at the editor's maximum";
  EXPECT_EQ(Callbacks, 2);

  Callbacks = 0;
  TypeNumber(QStringLiteral("Steps"), QStringLiteral("9"));
  EXPECT_EQ(blur.Steps(), 9);
  TypeNumber(QStringLiteral("Steps"), QStringLiteral("25"));  // "2", then "25": beyond 20
  EXPECT_EQ(blur.Steps(), 20) << "a number beyond the range is pulled in";
  EXPECT_EQ(Callbacks, 3);
  auto* steps = Control<TUpDown>(QStringLiteral("Steps"));
  ClickCentre(steps->ArrowButton(btNext));
  EXPECT_EQ(Callbacks, 3) << "at the maximum the arrow changes nothing";
  ClickCentre(steps->ArrowButton(btPrev));
  EXPECT_EQ(blur.Steps(), 19);
  EXPECT_EQ(Callbacks, 4);

  Callbacks = 0;
  ClickBox(Control<TCheckBox>(QStringLiteral("Enabled")));
  EXPECT_FALSE(blur.Enabled());
  // The click changes Enabled once, and the filter's own report of that change must not add a
  // second callback.
  EXPECT_EQ(Callbacks, 1) << "once, although the filter reports its Enabled itself";
  blur.SetEnabled(true);
  EXPECT_EQ(Callbacks, 2) << "Enabled changed from code reaches the owner too";

  Callbacks = 0;
  TypeNumber(QStringLiteral("Region.Left"), QStringLiteral("7"));
  // Typing into a side of the region creates the region on the filter.
  ASSERT_TRUE(blur.HasRegion());
  EXPECT_EQ(blur.Region()->Left(), 7);
  EXPECT_EQ(Callbacks, 1);
}

// Down moves the combo box from gmSimple to the next method, gmEye. The angle slider shows 45.6 as
// 46, and Right then writes 47, a whole degree, to the filter.
TEST_F(FilterEditorTest, ListsCheckBoxesAndColoursWriteTheirSettings) {
  TGrayScaleFilter grey;
  Edit(grey);
  auto* method = Control<TComboBox>(QStringLiteral("Method"));
  EXPECT_EQ(method->Items()->Count(), 4);
  EXPECT_EQ(method->Text(), QStringLiteral("gmSimple"));
  Key(QStringLiteral("Method"), Qt::Key_Down);
  EXPECT_EQ(grey.Method(), gmEye);
  EXPECT_EQ(Callbacks, 1);

  TRotateFilter rotate;
  rotate.SetAngle(45.6);
  Edit(rotate);
  EXPECT_EQ(Control<TTrackBar>(QStringLiteral("Angle"))->Position(), 46) << "an angle shows in whole degrees";
  ClickBox(Control<TCheckBox>(QStringLiteral("AutoSize")));
  EXPECT_FALSE(rotate.AutoSize());
  EXPECT_EQ(Callbacks, 1);
  {
    // The answer lives only in this block, so the click's dialog gets navy and later dialogs fall
    // back to the provider before it.
    TColorAnswer answer(clNavy);
    ClickCentre(Control<TButtonColor>(QStringLiteral("BackColor"))->Handle());
  }
  EXPECT_EQ(rotate.BackColor(), clNavy);
  EXPECT_EQ(Callbacks, 2);
  Key(QStringLiteral("Angle"), Qt::Key_Right);
  EXPECT_DOUBLE_EQ(rotate.Angle(), 47.0);
  EXPECT_EQ(Callbacks, 3);
}

// Without Percent the amount slider runs −255 to 255; turning Percent on narrows it to −100 to 100
// and pulls the amount 200 down to 100. Turning it off widens the range again and keeps 100, and
// each click gives one callback, although the amount changed too.
TEST_F(FilterEditorTest, PercentSetsTheAmountsRangeAndPullsTheAmountIn) {
  TBrightnessFilter brightness;
  brightness.SetPercent(false);
  brightness.SetAmount(200);
  Edit(brightness);
  auto* amount = Control<TTrackBar>(QStringLiteral("Amount"));
  EXPECT_EQ(std::make_pair(amount->Min(), amount->Max()), std::make_pair(-255, 255));
  auto* percent = Control<TCheckBox>(QStringLiteral("Percent"));
  ClickBox(percent);
  EXPECT_TRUE(brightness.Percent());
  EXPECT_EQ(std::make_pair(amount->Min(), amount->Max()), std::make_pair(-100, 100));
  EXPECT_EQ(brightness.Amount(), 100) << "the amount is pulled into the new range";
  EXPECT_EQ(Callbacks, 1) << "one change: the click";
  ClickBox(percent);
  EXPECT_EQ(std::make_pair(amount->Min(), amount->Max()), std::make_pair(-255, 255));
  EXPECT_EQ(brightness.Amount(), 100);
  EXPECT_EQ(Callbacks, 2);
}

TEST_F(FilterEditorTest, AnEditorGoingAwayReportsNothingMoreAndOutlivesItsFilter) {
  TTileFilter tile;
  Edit(tile);
  tile.SetEnabled(false);
  EXPECT_EQ(Callbacks, 1);
  delete Editor;
  // Clears the fixture's pointer, which would otherwise point to the freed editor.
  Editor = nullptr;
  tile.SetEnabled(true);  // would call into the freed editor
  EXPECT_EQ(Callbacks, 1);
  EXPECT_TRUE(tile.Enabled());

  // An editor still showing a filter that went first is freed without touching it.
  auto* editor = new TFilterEditor(Form.get());
  {
    TZoomFilter zoom;
    editor->Edit(&zoom, {});
  }
  delete editor;
}

}  // namespace plo
