// The number-format editor behind the data export's "...": the sample follows the mask
// typed or picked, OK gives the mask and Cancel nothing, and the export window takes it.
#include "export/ValueFormatEditor.h"

#include "Initialize.h"
#include "chart/Chart.h"
#include "export/ExportWindow.h"
#include "platform/SysUtils.h"
#include "series/BarSeries.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace plo {
namespace {

// Runs `answer` on the value-format editor once it shows modally.
void WhenTheEditorShows(std::function<void(TValueFormatEditor&)> answer) {
  // A zero-delay timer fires only once an event loop runs. That is the modal editor's own loop, so
  // callers queue the answer before making the blocking call. The answer then finds the editor
  // among the screen's open forms.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    for (int i = 0; i < GetScreen().FormCount(); ++i)
      if (auto* editor = dynamic_cast<TValueFormatEditor*>(GetScreen().Forms(i))) return answer(*editor);
    ADD_FAILURE() << "no value-format editor showed";
  });
}

// Types into the line edit inside the Mask control. Select-all then Backspace clears it first, so
// an empty mask leaves the field blank. Processing events lets the sample update before the caller
// checks it.
void TypeMask(TValueFormatEditor& editor, const QString& mask) {
  auto* field = editor.Mask->Handle()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, mask);
  QApplication::processEvents();
}

void Click(TButton& button) {
  QTest::mouseClick(button.Handle(), Qt::LeftButton);
  QApplication::processEvents();
}

}  // namespace

// The editor opens on the mask it was given, and the sample shows SampleValue formatted with that
// mask.
TEST(ValueFormatEditorTest, TheSampleFollowsTheMaskTypedOrPicked) {
  TValueFormatEditor editor(nullptr, QStringLiteral("#,##0.00"));
  editor.Show();
  QApplication::processEvents();
  const double sample = TValueFormatEditor::SampleValue;
  EXPECT_EQ(editor.Sample->Caption(), FormatFloat(QStringLiteral("#,##0.00"), sample));
  const struct {
    const char* Name;
    QString Mask;
    QString Shown;
  } cases[] = {
      {"whole number", QStringLiteral("0"), FormatFloat(QStringLiteral("0"), sample)},
      {"scientific", QStringLiteral("0.00E+00"), FormatFloat(QStringLiteral("0.00E+00"), sample)},
      {"empty: the exporter's general form", QString(), FloatToStr(sample)},
  };
  // Each mask is typed over the previous one. The empty mask makes the sample fall back to
  // FloatToStr.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TypeMask(editor, c.Mask);
    EXPECT_EQ(editor.Sample->Caption(), c.Shown);
  }
  EXPECT_NE(editor.Sample->Caption(), editor.Mask->Text()) << "the sample is a formatted number, not the mask";
  // The Mask control must offer at least one mask to pick from.
  ASSERT_GE(editor.Mask->Items()->Count(), 1);
}

TEST(ValueFormatEditorTest, OkGivesTheMaskAndCancelNothing) {
  // The answer is queued first because EditValueFormat below does not return until the editor
  // closes. OK returns the typed mask, not the starting one.
  WhenTheEditorShows([](TValueFormatEditor& editor) {
    EXPECT_EQ(editor.Mask->Text(), QStringLiteral("0.0"));
    TypeMask(editor, QStringLiteral("#,##0"));
    Click(*editor.OkButton);
  });
  EXPECT_EQ(EditValueFormat(QStringLiteral("0.0")), QStringLiteral("#,##0"));

  WhenTheEditorShows([](TValueFormatEditor& editor) {
    TypeMask(editor, QStringLiteral("0.000"));
    Click(*editor.CancelButton);
  });
  // Cancel returns no value even after a new mask was typed.
  EXPECT_EQ(EditValueFormat(QStringLiteral("0.0")), std::nullopt);
}

// "..." in the export window opens the editor at the window's mask, and the confirmed mask
// becomes the data export's value format.
TEST(ValueFormatEditorTest, TheExportWindowsButtonSetsTheValueFormat) {
  PloEnsureInitialized();
  TComponent owner(nullptr);
  TChart chart(&owner);
  chart.SetBounds(0, 0, 400, 250);
  auto* bars = new TBarSeries(&owner);
  chart.AddSeries(bars);
  bars->Add(1.5);
  // The export window is built over a chart with one bar series.
  TPloExportWindow window(nullptr, chart);
  window.Show();
  QApplication::processEvents();
  // The window's mask is set before the button is clicked, so the editor must open showing it.
  window.ValueFormat->SetText(QStringLiteral("0.0"));
  WhenTheEditorShows([](TValueFormatEditor& editor) {
    EXPECT_EQ(editor.Mask->Text(), QStringLiteral("0.0"));
    TypeMask(editor, QStringLiteral("0.000"));
    Click(*editor.OkButton);
  });
  // The click opens the editor modally, and the answer queued above confirms "0.000".
  window.ValueFormatButton->Click();
  EXPECT_EQ(window.ValueFormat->Text(), QStringLiteral("0.000"));
  // Besides the text box, the confirmed mask must reach the data-export settings of the window's
  // dialog.
  EXPECT_EQ(window.Dialog().Data.ValueFormat, QStringLiteral("0.000"));
}

}  // namespace plo
