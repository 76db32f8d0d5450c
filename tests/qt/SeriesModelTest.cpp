// A series' points as a Qt table model: what each cell shows, edits written into the
// series (and refused when they are no number), rows appended and removed, the model
// following the series' reported changes, checked throughout by Qt's model tester.
#include "qt/SeriesModel.h"

#include "Initialize.h"
#include "chart/Chart.h"
#include "platform/Colors.h"
#include "qt/ModelSource.h"
#include "series/BarSeries.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColor>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace plo {
namespace {

// Qt's model tester reports through warnings: each one is a broken model contract.
class TTesterWarnings {
public:
  TTesterWarnings() {
    Messages().clear();
    // The handler is a lambda without captures so that it converts to a plain QtMessageHandler
    // pointer; that is why the messages live in a static list instead of a member. Debug and info
    // output is dropped, and everything else counts as a broken contract.
    FPrevious = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type != QtDebugMsg && type != QtInfoMsg) Messages() << text;
    });
  }
  // Puts back whichever handler was installed before, so warnings from later tests are not
  // collected into this list.
  ~TTesterWarnings() { qInstallMessageHandler(FPrevious); }
  static QStringList& Messages() {
    static QStringList messages;
    return messages;
  }

private:
  QtMessageHandler FPrevious = nullptr;
};

class SeriesModel : public ::testing::Test {
protected:
  void SetUp() override {
    PloEnsureInitialized();
    Chart.AddSeries(Series);
    AddPoints();
  }
  // Also used to reset the points before each table case. The points are added one by one without
  // an update bracket, so the model shows them only after Refresh. The third point is null.
  void AddPoints() {
    Series->Clear();
    Series->Add(10, QStringLiteral("a"), TColor(0x0000FF));
    Series->Add(20, QStringLiteral("b"));
    Series->AddNull(QStringLiteral("gap"));
    Model.Refresh();
  }
  // Any warning, whether from the model tester or elsewhere, fails the test and prints every
  // collected message.
  void TearDown() override { EXPECT_TRUE(Warnings.Messages().isEmpty()) << Warnings.Messages().join('\n').toStdString(); }

  int BarColumn() const { return 2; }  // label, X, Bar, colour

  // Declared first, so it is constructed before the tester and destroyed after it; the handler is
  // therefore in place for the checks the tester makes when it is created and when it is
  // destroyed.
  TTesterWarnings Warnings;
  TComponent Form{nullptr};
  TChart Chart{&Form};
  TBarSeries* Series = new TBarSeries(&Form);
  TPloSeriesModel Model{Series};
  // In Warning mode the tester reports a failure as a Qt warning instead of stopping, so the
  // handler above records it.
  QAbstractItemModelTester Tester{&Model, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(SeriesModel, ShowsEachPointAsARow) {
  ASSERT_EQ(Model.rowCount(), 3);
  ASSERT_EQ(Model.columnCount(), 4);
  EXPECT_EQ(Model.headerData(0, Qt::Horizontal), QStringLiteral("Label"));
  EXPECT_EQ(Model.headerData(1, Qt::Horizontal), Series->XValues()->Name());
  EXPECT_EQ(Model.headerData(BarColumn(), Qt::Horizontal), Series->YValues()->Name());
  EXPECT_EQ(Model.headerData(3, Qt::Horizontal), QStringLiteral("Color"));
  EXPECT_EQ(Model.data(Model.index(1, 0)), QStringLiteral("b"));
  // The points were added without X values, so row 1 has X equal to its index, 1.
  EXPECT_EQ(Model.data(Model.index(1, 1)).toDouble(), 1.0);
  EXPECT_EQ(Model.data(Model.index(1, BarColumn())).toDouble(), 20.0);
  EXPECT_EQ(Model.data(Model.index(0, 3), Qt::DecorationRole).value<QColor>(), QColor(Qt::red));
  // The third point is the null one added by AddNull; its colour has no alpha.
  EXPECT_FALSE(Model.data(Model.index(2, 3), Qt::DecorationRole).value<QColor>().alpha())
      << "a null point is drawn in no colour";
}

TEST_F(SeriesModel, EditsAreWrittenIntoTheSeriesOrRefused) {
  struct TCase {
    const char* Name;
    int Row, Column;
    QVariant Value;
    bool Accepted;
    std::function<bool(const TChartSeries&)> Holds;
  };
  const TCase cases[] = {
      {"a number", 1, 2, 35.5, true, [](const auto& s) { return (*s.YValues())[1] == 35.5; }},
      {"a number as text", 0, 2, QStringLiteral("-4"), true, [](const auto& s) { return (*s.YValues())[0] == -4; }},
      {"an X value", 1, 1, 7, true, [](const auto& s) { return (*s.XValues())[1] == 7; }},
      {"a label", 0, 0, QStringLiteral("renamed"), true, [](const auto& s) { return s.Labels()[0] == u"renamed"; }},
      {"a colour", 1, 3, QColor(Qt::green), true, [](const auto& s) { return s.PointColor(1) == QColorToColor(Qt::green); }},
      {"a colour by name", 1, 3, QStringLiteral("#0000ff"), true,
       [](const auto& s) { return s.PointColor(1) == QColorToColor(Qt::blue); }},
      {"text that is no number", 1, 2, QStringLiteral("lots"), false,
       [](const auto& s) { return (*s.YValues())[1] == 20; }},
      {"text that is no colour", 1, 3, QStringLiteral("greenish"), false,
       [](const auto& s) { return s.PointColor(1) != clNone; }},
  };
  // Each case starts from fresh points, so an edit accepted in one case cannot affect the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    AddPoints();
    int changed = 0;
    // The lambda captures the loop's case and counter by reference. It is disconnected at the end
    // of each pass because a later signal would otherwise reach variables that no longer exist.
    const QMetaObject::Connection counting =
        QObject::connect(&Model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex&) {
          EXPECT_EQ(from, Model.index(c.Row, c.Column));
          ++changed;
        });
    // Kept so that a refused edit can be shown to leave the displayed value unchanged.
    const QVariant before = Model.data(Model.index(c.Row, c.Column));
    EXPECT_EQ(Model.setData(Model.index(c.Row, c.Column), c.Value), c.Accepted);
    EXPECT_TRUE(c.Holds(*Series));
    EXPECT_EQ(changed, c.Accepted ? 1 : 0);
    if (!c.Accepted) {
      EXPECT_EQ(Model.data(Model.index(c.Row, c.Column)), before);
    }
    QObject::disconnect(counting);
  }
}

TEST_F(SeriesModel, AQtTableViewEditsTheSeriesThroughTypedKeys) {
  QTableView view;
  view.setModel(&Model);
  view.resize(500, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Makes the view the active window, so the synthetic key clicks reach it and the editor gets
  // focus.
  QApplication::setActiveWindow(&view);
  const QModelIndex cell = Model.index(1, BarColumn());
  view.setCurrentIndex(cell);
  QTest::keyClick(view.viewport(), Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor, view.viewport()) << "no editor opened";
  // Selects the text already in the editor, so the typed text replaces it instead of being added
  // to it.
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, QStringLiteral("-12.5"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the view commits the editor's data from its event loop
  EXPECT_EQ((*Series->YValues())[1], -12.5);
  EXPECT_EQ(Model.data(cell).toDouble(), -12.5);
}

// Rows can be inserted only at the end (row 3 equals the row count here). Removing rows 0 and 1
// leaves the null point "gap" first.
TEST_F(SeriesModel, RowsAreAppendedAsNullPointsAndRemoved) {
  EXPECT_FALSE(Model.insertRows(1, 1)) << "points cannot go between others";
  ASSERT_TRUE(Model.insertRows(3, 2));
  EXPECT_EQ(Series->Count(), 5);
  EXPECT_TRUE(Series->IsNull(4));
  ASSERT_TRUE(Model.removeRows(0, 2));
  EXPECT_EQ(Series->Count(), 3);
  EXPECT_EQ(Series->Labels()[0], u"gap");
  EXPECT_EQ(Model.rowCount(), 3);
  // Only 3 rows remain, so removing 5 rows starting at row 2 would run past the end and is
  // refused.
  EXPECT_FALSE(Model.removeRows(2, 5));
}

TEST_F(SeriesModel, FollowsTheChangesTheSeriesReports) {
  Series->BeginUpdate();
  for (int i = 0; i < 50; ++i) Series->Add(i);
  Series->EndUpdate();
  EXPECT_EQ(Model.rowCount(), 53);
  Series->BeginUpdate();
  Series->Delete(0, 40);
  Series->EndUpdate();
  EXPECT_EQ(Model.rowCount(), 13);
  // There are 3 original points plus 50 values 0 to 49 at indices 3 to 52. Deleting indices 0 to
  // 39 leaves index 40 first, whose value is 40 - 3 = 37.
  EXPECT_EQ(Model.data(Model.index(0, BarColumn())).toDouble(), 37.0);
  // Added one by one without a bracket: shown after Refresh.
  Series->Add(99);
  Model.Refresh();
  EXPECT_EQ(Model.rowCount(), 14);
  // The series leaves its chart and is freed: the model is empty.
  delete Series;
  EXPECT_EQ(Model.rowCount(), 0);
  EXPECT_EQ(Model.columnCount(), 0);
  // Cleared so the fixture no longer points at the freed series.
  Series = nullptr;
}

TEST_F(SeriesModel, PointsFromADataSourceAreReadOnly) {
  QStandardItemModel rows;
  rows.appendRow({new QStandardItem(QStringLiteral("5"))});
  auto* source = new TPloModelSource(&Form);
  source->SetModel(&rows);
  source->SetYField(0);
  source->SetSeries(Series);
  source->Open();
  // Refresh shows the point the source has just loaded.
  Model.Refresh();
  ASSERT_EQ(Model.rowCount(), 1);
  EXPECT_FALSE(Model.flags(Model.index(0, BarColumn())).testFlag(Qt::ItemIsEditable));
  EXPECT_FALSE(Model.setData(Model.index(0, BarColumn()), 8));
  // The refused write leaves the value from the model row, 5.
  EXPECT_EQ((*Series->YValues())[0], 5);
}

}  // namespace
}  // namespace plo
