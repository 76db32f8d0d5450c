// A series fed by a Qt item model: the points are the model's rows after every kind of
// change the model reports (checked against the rows read directly, also over a long run
// of random changes), each change is one refresh of the series, the source is the series'
// data source, and a field the model has no column for is refused.
#include "qt/ModelSource.h"

#include "Initialize.h"
#include "chart/Chart.h"
#include "platform/Colors.h"
#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"
#include "series/BarSeries.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>

namespace plo {
namespace {

// The model's columns.
constexpr int XColumn = 0, YColumn = 1, LabelColumn = 2, ColorColumn = 3;

QList<QStandardItem*> Row(double x, double y, const QString& label, const QColor& color) {
  auto* colorItem = new QStandardItem();
  colorItem->setData(color, Qt::DisplayRole);
  return {new QStandardItem(QString::number(x)), new QStandardItem(QString::number(y)), new QStandardItem(label),
          colorItem};
}

// Counts the refreshes the chart reports for its series (each one repaint).
class TRefreshCounter : public IPloEventListener {
public:
  void PloEvent(TPloEvent& event) override {
    if (const auto* e = dynamic_cast<const TPloSeriesEvent*>(&event); e && e->Event == seDataChanged) ++Refreshes;
  }
  int Refreshes = 0;
};

// A bar series in a chart, fed by a model of five rows through an open source.
struct TBoundModel {
  TBoundModel() {
    PloEnsureInitialized();
    Chart.AddSeries(Series);
    Chart.AddListener(&Counter);
    for (int i = 0; i < 5; ++i)
      Model.appendRow(Row(i * 10, i * i, QStringLiteral("p%1").arg(i), QColor::fromRgb(i * 40, 0, 255 - i * 40)));
    Source->SetModel(&Model);
    Source->SetXField(XColumn);
    Source->SetYField(YColumn);
    Source->SetLabelField(LabelColumn);
    Source->SetColorField(ColorColumn);
    Source->SetSeries(Series);
    Source->Open();
  }
  ~TBoundModel() { Chart.RemoveListener(&Counter); }

  // The series holds exactly the model's rows, read here directly from the items.
  void ExpectSeriesIsModel() const {
    ASSERT_EQ(Series->Count(), Model.rowCount());
    for (int row = 0; row < Model.rowCount(); ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      EXPECT_EQ((*Series->XValues())[row], Model.item(row, XColumn)->text().toDouble());
      EXPECT_EQ((*Series->YValues())[row], Model.item(row, YColumn)->text().toDouble());
      EXPECT_EQ(Series->Labels()[row], Model.item(row, LabelColumn)->text());
      EXPECT_EQ(Series->PointColor(row),
                QColorToColor(Model.item(row, ColorColumn)->data(Qt::DisplayRole).value<QColor>()));
    }
  }

  TComponent Form{nullptr};
  TChart Chart{&Form};
  TBarSeries* Series = new TBarSeries(&Form);
  TPloModelSource* Source = new TPloModelSource(&Form);
  QStandardItemModel Model;
  TRefreshCounter Counter;
};

class ModelSource : public ::testing::Test, protected TBoundModel {};

TEST_F(ModelSource, OpeningReadsEveryRowAsAPointInRowOrder) {
  ExpectSeriesIsModel();
  // The rows' order is kept even where X goes down.
  Model.item(0, XColumn)->setText(QStringLiteral("100"));
  ExpectSeriesIsModel();
}

TEST_F(ModelSource, EachKindOfChangeLeavesTheRowsAsPointsAfterOneRefresh) {
  struct TCase {
    const char* Name;
    std::function<void(QStandardItemModel&)> Change;
  };
  const TCase cases[] = {
      {"rows appended", [](auto& m) { m.insertRow(m.rowCount(), Row(7, 70, "end", Qt::red)); }},
      {"row inserted first", [](auto& m) { m.insertRow(0, Row(-5, 3, "first", Qt::green)); }},
      {"row inserted in the middle", [](auto& m) { m.insertRow(2, Row(15, 9, "middle", Qt::blue)); }},
      {"empty rows inserted in the middle, a batch", [](auto& m) { m.insertRows(3, 4); }},
      {"rows removed from the middle", [](auto& m) { m.removeRows(1, 3); }},
      {"last row removed", [](auto& m) { m.removeRow(m.rowCount() - 1); }},
      {"a value changed", [](auto& m) { m.item(3, YColumn)->setText(QStringLiteral("-8.5")); }},
      {"a label changed", [](auto& m) { m.item(1, LabelColumn)->setText(QStringLiteral("renamed")); }},
      {"a colour changed", [](auto& m) { m.item(4, ColorColumn)->setData(QColor(Qt::yellow), Qt::DisplayRole); }},
      {"sorted (a new layout)", [](auto& m) { m.sort(YColumn, Qt::DescendingOrder); }},
      {"reset", [](auto& m) { m.clear(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBoundModel bound;
    QStandardItemModel& model = bound.Model;
    const int before = bound.Counter.Refreshes;
    c.Change(model);
    EXPECT_EQ(bound.Counter.Refreshes - before, 1);
    // Rows inserted empty have no numbers: null points. Filled, they are ordinary ones.
    for (int row = 0; row < model.rowCount(); ++row)
      if (!model.item(row, XColumn)) {
        EXPECT_TRUE(bound.Series->IsNull(row)) << row;
        model.insertRow(row, Row(row, -row, QStringLiteral("filled"), Qt::gray));
        model.removeRow(row + 1);
      }
    bound.ExpectSeriesIsModel();
  }
}

TEST_F(ModelSource, ABatchOfRowsIsOneRefresh) {
  const int before = Counter.Refreshes;
  Model.insertRows(2, 1000);
  EXPECT_EQ(Counter.Refreshes - before, 1);
  EXPECT_EQ(Series->Count(), 1005);
  const int afterInsert = Counter.Refreshes;
  Model.removeRows(10, 500);
  EXPECT_EQ(Counter.Refreshes - afterInsert, 1);
  EXPECT_EQ(Series->Count(), 505);
}

TEST_F(ModelSource, AShownChartPaintsOncePerBatch) {
  QWidget window;
  (new QVBoxLayout(&window))->addWidget(Chart.Handle());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  int paints = 0;
  Chart.OnAfterDraw = [&](TPersistent*) { ++paints; };
  struct TCase {
    const char* Name;
    std::function<void(QStandardItemModel&)> Batch;
  };
  const TCase cases[] = {
      {"500 rows inserted", [](auto& m) { m.insertRows(1, 500); }},
      {"400 rows removed", [](auto& m) { m.removeRows(50, 400); }},
      {"every cell of 100 rows changed at once",
       [](auto& m) {
         // One dataChanged over the whole block, as a model that writes many cells sends it.
         QSignalBlocker quiet(&m);
         for (int row = 0; row < 100; ++row)
           for (int column : {XColumn, YColumn, LabelColumn}) m.setData(m.index(row, column), row + column);
         quiet.unblock();
         emit m.dataChanged(m.index(0, XColumn), m.index(99, ColorColumn));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    paints = 0;
    c.Batch(Model);
    QApplication::processEvents();
    EXPECT_EQ(paints, 1);
  }
  Chart.OnAfterDraw = nullptr;
}

TEST_F(ModelSource, RandomChangesKeepTheRowsAsPoints) {
  QRandomGenerator random(20261214);
  auto number = [&] { return double(random.bounded(-500, 500)) / 4; };
  for (int step = 0; step < 400; ++step) {
    const int rows = Model.rowCount();
    switch (random.bounded(4)) {
      case 0: {
        const int at = random.bounded(rows + 1);
        Model.insertRow(at, Row(number(), number(), QStringLiteral("r%1").arg(step), QColor::fromRgb(random.generate())));
        break;
      }
      case 1:
        if (rows > 0) {
          const int at = random.bounded(rows);
          Model.removeRows(at, std::min(rows - at, 1 + int(random.bounded(3))));
        }
        break;
      case 2:
        if (rows > 0) Model.item(random.bounded(rows), random.bounded(2))->setText(QString::number(number()));
        break;
      case 3:
        if (rows > 0) Model.item(random.bounded(rows), LabelColumn)->setText(QStringLiteral("s%1").arg(step));
        break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSeriesIsModel()) << "after step " << step;
  }
}

TEST_F(ModelSource, FurtherValueListsAndRolesAreReadFromTheirFields) {
  // A further list of the series, by its name, and the X values from a role of the label
  // column.
  auto* weight = new TChartValueList(Series, QStringLiteral("Weight"));
  for (int row = 0; row < Model.rowCount(); ++row) Model.item(row, LabelColumn)->setData(row * 2.5, Qt::UserRole);
  Source->SetValueField(QStringLiteral("Weight"), YColumn);
  Source->SetXField(LabelColumn, Qt::UserRole);
  for (int row = 0; row < Model.rowCount(); ++row) {
    EXPECT_EQ((*Series->XValues())[row], row * 2.5);
    EXPECT_EQ((*weight)[row], Model.item(row, YColumn)->text().toDouble());
  }
  Model.item(1, YColumn)->setText(QStringLiteral("42"));
  EXPECT_EQ((*weight)[1], 42);
  // Without a field the values are the row numbers, as Add gives them.
  Source->SetXField(-1);
  for (int row = 0; row < Model.rowCount(); ++row) EXPECT_EQ((*Series->XValues())[row], row);
}

TEST_F(ModelSource, TheSourceIsTheSeriesDataSource) {
  EXPECT_EQ(Series->DataSource(), Source);
  EXPECT_FALSE(Series->ManualData) << "the points are the model's, not the series' own";
  // The model goes: the points stay, nothing more is read.
  auto model = std::make_unique<QStandardItemModel>();
  model->appendRow(Row(1, 1, "a", Qt::red));
  Source->SetModel(model.get());
  ASSERT_EQ(Series->Count(), 1);
  model.reset();
  EXPECT_EQ(Source->Model(), nullptr);
  EXPECT_EQ(Series->Count(), 1);
  // The source goes: the series forgets it.
  delete Source;
  EXPECT_EQ(Series->DataSource(), nullptr);
}

TEST_F(ModelSource, AColumnTheModelDoesNotHaveIsRefusedAndChangesNothing) {
  const double firstY = (*Series->YValues())[0];
  EXPECT_EQ(test::ErrorOf<EListError>([&] { Source->SetYField(7); }), PlatformConsts::SListIndexError.arg(7));
  EXPECT_EQ(Source->YField().Column, YColumn);
  EXPECT_EQ(Series->Count(), 5);
  EXPECT_EQ((*Series->YValues())[0], firstY);
  // A further list keeps the column it had; one named for the first time is not kept.
  new TChartValueList(Series, QStringLiteral("Weight"));
  Source->SetValueField(QStringLiteral("Weight"), YColumn);
  EXPECT_EQ(test::ErrorOf<EListError>([&] { Source->SetValueField(QStringLiteral("Weight"), 9); }),
            PlatformConsts::SListIndexError.arg(9));
  EXPECT_EQ(Source->ValueField(QStringLiteral("Weight")).Column, YColumn);
  EXPECT_EQ(test::ErrorOf<EListError>([&] { Source->SetValueField(QStringLiteral("Height"), 9); }),
            PlatformConsts::SListIndexError.arg(9));
  EXPECT_EQ(Source->ValueField(QStringLiteral("Height")).Column, -1);
  // Still following the model.
  Model.insertRow(0, Row(3, 4, "new", Qt::red));
  ExpectSeriesIsModel();
}

TEST_F(ModelSource, ACellWithoutANumberIsANullPoint) {
  Model.item(2, YColumn)->setText(QStringLiteral("n/a"));
  EXPECT_TRUE(Series->IsNull(2));
  EXPECT_TRUE(std::isnan((*Series->YValues())[2]));
  EXPECT_FALSE(Series->IsNull(1));
}

TEST_F(ModelSource, AClosedSourceIgnoresTheModelUntilOpenedAgain) {
  Source->Close();
  EXPECT_EQ(Series->Count(), 0) << "closing clears the points (LoadMode lmClear)";
  Model.insertRow(0, Row(3, 4, "new", Qt::red));
  Model.item(2, YColumn)->setText(QStringLiteral("77"));
  EXPECT_EQ(Series->Count(), 0);
  Source->Open();
  ExpectSeriesIsModel();
}

}  // namespace
}  // namespace plo
