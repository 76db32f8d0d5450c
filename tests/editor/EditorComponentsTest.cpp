// The chart editor component around a dialog put in place by the test.
#include "editor/EditorComponents.h"

#include "chart/Chart.h"
#include "platform/Forms.h"

#include <gtest/gtest.h>

namespace plo {
namespace {

// Puts `dialog` in place for the test's duration.
class TDialogInPlace {
public:
  // The destructor removes the dialog again, even when a failed assert ends the test early.
  explicit TDialogInPlace(TChartEditorDialog dialog) { SetChartEditorDialog(std::move(dialog)); }
  ~TDialogInPlace() { SetChartEditorDialog(nullptr); }
};

TEST(ChartEditorComponent, ExecuteOpensTheDialogForItsChartWithItsSettings) {
  TForm form(nullptr);
  auto* chart = new TChart(&form);
  TChartEditor editor(&form);
  // Execute returns false without a chart, and also with a chart but no dialog registered.
  EXPECT_FALSE(editor.Execute()) << "no chart";
  editor.SetChart(chart);
  EXPECT_FALSE(editor.Execute()) << "no dialog";

  QStringList log;
  bool repaintingWhileOpen = true;
  // The dialog records the editor's title and whether the chart repaints while it is open.
  TDialogInPlace inPlace([&](TChartEditor& e) {
    log << "dialog " + e.Title();
    repaintingWhileOpen = e.Chart()->AutoRepaint();
  });
  editor.OnShow = [&](TPersistent*) { log << "show"; };
  editor.OnClose = [&](TPersistent*) { log << "close"; };
  editor.SetTitle("Edit me");
  struct TCase {
    const char* Name;
    bool AutoRepaint;
  } cases[] = {{"repainting", true}, {"not repainting", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    log.clear();
    editor.SetAutoRepaint(c.AutoRepaint);
    // CancelMouse is reset on each pass, so the check at the end of the pass sees only what
    // Execute set.
    chart->SetCancelMouse(false);
    EXPECT_TRUE(editor.Execute());
    // The order is show, then the dialog, then close.
    EXPECT_EQ(log, (QStringList{"show", "dialog Edit me", "close"}));
    EXPECT_EQ(repaintingWhileOpen, c.AutoRepaint);
    // The chart's own AutoRepaint is true again after Execute in both cases.
    EXPECT_TRUE(chart->AutoRepaint()) << "the chart's own setting is back";
    EXPECT_TRUE(chart->CancelMouse()) << "the closing click does not reach the chart";
  }
}

TEST(ChartEditorComponent, FreeingTheChartClearsTheReferences) {
  TForm form(nullptr);
  auto* chart = new TChart(&form);
  TChartEditor editor(&form);
  editor.SetChart(chart);
  // The dialog frees the chart. Execute still returns true, and the editor's reference is cleared.
  TDialogInPlace inPlace([&](TChartEditor& e) { delete e.Chart(); });
  EXPECT_TRUE(editor.Execute()) << "a dialog that frees the chart is survived";
  EXPECT_EQ(editor.Chart(), nullptr);

  TChartPreviewer previewer(&form);
  auto* other = new TChart(&form);
  previewer.SetChart(other);
  // Freeing its chart also clears the previewer's reference.
  delete other;
  EXPECT_EQ(previewer.Chart(), nullptr);
}

}  // namespace
}  // namespace plo
