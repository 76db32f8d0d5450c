// A panel's paint as an ordered list of named stages: order, insertion, hooks before and
// after, skipping and replacing, hooks that unhook during a paint, and the extended panel's
// background as its first stage.
#include "panel/PloConst.h"
#include "panel/PloPanel.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "support/CanvasSupport.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace plo {
namespace {

const TRect Bounds(0, 0, 200, 100);

// Stages and hooks that write their names into one log.
class PaintStagesTest : public ::testing::Test {
protected:
  TPaintStages::TDraw Logs(const QString& name) {
    return [this, name](const TRect& bounds) {
      EXPECT_EQ(bounds, Bounds);
      Log << name;
    };
  }
  TPaintStages::THook LogsHook(const QString& name) {
    return [this, name] { Log << name; };
  }

  TPaintStages Stages;
  QStringList Log;
};

TEST_F(PaintStagesTest, StagesRunInTheirOrderBetweenTheirHooks) {
  Stages.Add(QStringLiteral("A"), Logs(QStringLiteral("A")));
  Stages.Add(QStringLiteral("C"), Logs(QStringLiteral("C")));
  Stages.Insert(QStringLiteral("C"), QStringLiteral("B"), Logs(QStringLiteral("B")));
  Stages.HookAfter(QStringLiteral("B"), LogsHook(QStringLiteral("after B")));
  Stages.HookBefore(QStringLiteral("B"), LogsHook(QStringLiteral("before B 1")));
  Stages.HookBefore(QStringLiteral("B"), LogsHook(QStringLiteral("before B 2")));
  Stages.HookAfter(QStringLiteral("C"), LogsHook(QStringLiteral("after C")));
  EXPECT_EQ(Stages.Names(), QStringList({"A", "B", "C"}));
  Stages.Run(Bounds);
  EXPECT_EQ(Log, QStringList({"A", "before B 1", "before B 2", "B", "after B", "C", "after C"}));
}

TEST_F(PaintStagesTest, SkippedStagesKeepTheirHooksAndReplacedStagesTheirPlace) {
  Stages.Add(QStringLiteral("A"), Logs(QStringLiteral("A")));
  Stages.Add(QStringLiteral("B"), Logs(QStringLiteral("B")));
  Stages.Add(QStringLiteral("C"), Logs(QStringLiteral("C")));
  Stages.HookBefore(QStringLiteral("B"), LogsHook(QStringLiteral("before B")));
  Stages.HookAfter(QStringLiteral("B"), LogsHook(QStringLiteral("after B")));

  Stages.SetSkipped(QStringLiteral("B"), true);
  EXPECT_TRUE(Stages.Skipped(QStringLiteral("B")));
  Stages.Run(Bounds);
  EXPECT_EQ(Log, QStringList({"A", "before B", "after B", "C"}));

  // Replaced while skipped: still skipped, then drawn in B's place.
  Log.clear();
  Stages.Replace(QStringLiteral("B"), Logs(QStringLiteral("new B")));
  Stages.Run(Bounds);
  EXPECT_EQ(Log, QStringList({"A", "before B", "after B", "C"}));
  Log.clear();
  Stages.SetSkipped(QStringLiteral("B"), false);
  Stages.Run(Bounds);
  EXPECT_EQ(Log, QStringList({"A", "before B", "new B", "after B", "C"}));
  EXPECT_EQ(Stages.Names(), QStringList({"A", "B", "C"}));
}

TEST_F(PaintStagesTest, AHookMayUnhookItselfAndOthersWhileItRuns) {
  Stages.Add(QStringLiteral("A"), Logs(QStringLiteral("A")));
  int first = 0, second = 0, third = 0;
  // The first hook takes itself and the second out; the third, after it, still runs.
  first = Stages.HookAfter(QStringLiteral("A"), [&] {
    Log << QStringLiteral("first");
    Stages.Unhook(first);
    Stages.Unhook(second);
  });
  second = Stages.HookAfter(QStringLiteral("A"), LogsHook(QStringLiteral("second")));
  third = Stages.HookAfter(QStringLiteral("A"), LogsHook(QStringLiteral("third")));
  Stages.Run(Bounds);
  EXPECT_EQ(Log, QStringList({"A", "first", "third"}));
  Log.clear();
  Stages.Unhook(third);
  Stages.Unhook(third);  // unknown by now: nothing
  Stages.Run(Bounds);
  EXPECT_EQ(Log, QStringList({"A"}));
}

// A paint walks the list in place: what a stage or hook changes in the list while it runs
// must neither move nor destroy the stage drawing (its captures stay alive to its end) nor
// change the paint under way; the changes show at once to queries and draw from the next
// paint on.
TEST_F(PaintStagesTest, StagesChangedDuringAPaintChangeTheNextPaint) {
  Stages.Add(QStringLiteral("A"), Logs(QStringLiteral("A")));
  Stages.Add(QStringLiteral("C"), Logs(QStringLiteral("C")));
  Stages.Add(QStringLiteral("D"), Logs(QStringLiteral("D")));
  const QString tail = QStringLiteral(" drawn after its own replacement");
  Stages.Add(QStringLiteral("B"), [this, tail](const TRect&) {
    Stages.Replace(QStringLiteral("B"), Logs(QStringLiteral("new B")));
    // Enough new stages to outgrow the list's storage.
    for (int i = 0; i < 20; ++i) Stages.Add(QStringLiteral("E%1").arg(i), Logs(QStringLiteral("E%1").arg(i)));
    Stages.Insert(QStringLiteral("A"), QStringLiteral("first"), Logs(QStringLiteral("first")));
    Stages.SetSkipped(QStringLiteral("C"), true);
    EXPECT_TRUE(Stages.Skipped(QStringLiteral("C")));
    EXPECT_EQ(Stages.Names().first(), QStringLiteral("first"));
    Log << QStringLiteral("B") + tail;  // a capture of the replaced draw
  });
  // A hook adds a stage too, after the stages' own changes.
  Stages.HookAfter(QStringLiteral("B"), [this] {
    if (!Stages.Contains(QStringLiteral("last"))) Stages.Add(QStringLiteral("last"), Logs(QStringLiteral("last")));
  });
  Stages.Run(Bounds);
  EXPECT_EQ(Log, QStringList({"A", "C", "D", "B drawn after its own replacement"}));

  QStringList next{"first", "A", "D", "new B"};
  for (int i = 0; i < 20; ++i) next << QStringLiteral("E%1").arg(i);
  next << QStringLiteral("last");
  Log.clear();
  Stages.Run(Bounds);
  EXPECT_EQ(Log, next);
  EXPECT_EQ(Stages.Names().size(), 26);
}

TEST_F(PaintStagesTest, NamingAnUnknownOrExistingStageIsAProgrammingError) {
  Stages.Add(QStringLiteral("A"), Logs(QStringLiteral("A")));
  const QString unknown = Format(PloConst::PloMsgUnknownPaintStage, QStringLiteral("Z"));
  struct TCase {
    const char* Name;
    std::function<void()> Call;
    QString Message;
  };
  const TCase cases[] = {
      {"add an existing name", [&] { Stages.Add(QStringLiteral("A"), {}); },
       Format(PloConst::PloMsgDuplicatePaintStage, QStringLiteral("A"))},
      {"insert an existing name", [&] { Stages.Insert(QStringLiteral("A"), QStringLiteral("A"), {}); },
       Format(PloConst::PloMsgDuplicatePaintStage, QStringLiteral("A"))},
      {"insert before an unknown stage", [&] { Stages.Insert(QStringLiteral("Z"), QStringLiteral("B"), {}); },
       unknown},
      {"replace", [&] { Stages.Replace(QStringLiteral("Z"), {}); }, unknown},
      {"skip", [&] { Stages.SetSkipped(QStringLiteral("Z"), true); }, unknown},
      {"ask whether skipped", [&] { (void)Stages.Skipped(QStringLiteral("Z")); }, unknown},
      {"hook before", [&] { Stages.HookBefore(QStringLiteral("Z"), [] {}); }, unknown},
      {"hook after", [&] { Stages.HookAfter(QStringLiteral("Z"), [] {}); }, unknown},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(test::ErrorOf<EAssertionFailed>(c.Call), c.Message);
    EXPECT_EQ(Stages.Names(), QStringList({"A"}));
  }
  Stages.Run(Bounds);
  EXPECT_EQ(Log, QStringList({"A"}));  // no hook was added
}

// ---- the extended panel ------------------------------------------------------------------

class PanelStagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    Panel = std::make_unique<TCustomPloPanelExtended>(nullptr);
    Panel->SetBounds(0, 0, 200, 100);
    Panel->Border()->SetVisible(true);
    auto canvas = std::make_unique<test::TRecordingCanvas>();
    Canvas = canvas.get();
    Panel->SetCanvas(std::move(canvas));
  }
  QStringList Paint() {
    Canvas->Log.clear();
    TBitmap target(Panel->Width(), Panel->Height());
    Panel->Draw(&target.Canvas(), Panel->GetRectangle());
    return Canvas->Log;
  }

  std::unique_ptr<TCustomPloPanelExtended> Panel;
  test::TRecordingCanvas* Canvas = nullptr;
};

TEST_F(PanelStagesTest, TheBackgroundIsAStageThatCanBeHookedSkippedAndReplaced) {
  EXPECT_EQ(Panel->PaintStages().Names(), QStringList({PaintStage::Background}));
  const QStringList background = Paint();
  ASSERT_FALSE(background.isEmpty());
  // The border's outline is part of the background.
  EXPECT_TRUE(background.contains(QStringLiteral("Rectangle(0,0,200,100)"))) << background.join(u' ').toStdString();

  // Hooks draw just before and after it.
  TPaintStages& stages = Panel->PaintStages();
  stages.HookBefore(PaintStage::Background, [this] { Canvas->Line(1, 1, 2, 2); });
  stages.HookAfter(PaintStage::Background, [this] { Canvas->Line(3, 3, 4, 4); });
  EXPECT_EQ(Paint(), QStringList() << QStringLiteral("Line(1,1,2,2)") << background << QStringLiteral("Line(3,3,4,4)"));

  // Skipped (a preview printing without the panel's background): only the hooks draw.
  stages.SetSkipped(PaintStage::Background, true);
  EXPECT_EQ(Paint(), QStringList({"Line(1,1,2,2)", "Line(3,3,4,4)"}));

  // A derived panel's own background in its place.
  stages.SetSkipped(PaintStage::Background, false);
  stages.Replace(PaintStage::Background, [this](const TRect& bounds) { Canvas->FillRect(bounds); });
  EXPECT_EQ(Paint(), QStringList({"Line(1,1,2,2)", "FillRect(0,0,200,100)", "Line(3,3,4,4)"}));
}

}  // namespace
}  // namespace plo
