// A series fed by a Qt item model against the same points given to the series directly,
// in the same run. Compare the pairs:
//   Model_InsertBatch (100,000 rows inserted by the model in one batch)
//     vs Direct_AddBatch (the same points added by AddXY inside one update bracket);
//   Model_SingleRowEdits (10,000 edits, each one row's dataChanged, into 100,000 points)
//     vs Direct_SingleEdits (the same values set one by one, each in its own bracket).
//   Model_InsertRowAtFront (100 rows inserted one at a time before 100,000 others)
//     vs Baseline_VectorsInsertAtFront (the same inserts into two plain vectors): a row
//     inserted before others moves the points after it, as an insertion into an array does.
// The model is a plain table over two vectors, so that its own cost stays small.
#include "BenchSupport.h"
#include "chart/Chart.h"
#include "qt/ModelSource.h"
#include "series/BarSeries.h"

#include <QAbstractTableModel>

#include <vector>

using namespace plo;

namespace {

constexpr int kRows = 100'000;
constexpr int kEdits = 10'000;

// X and Y columns over two vectors.
class TPointTable : public QAbstractTableModel {
public:
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(X.size()); }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return index.column() == 0 ? X[size_t(index.row())] : Y[size_t(index.row())];
  }
  void AppendRows(int count) {
    const int first = int(X.size());
    beginInsertRows({}, first, first + count - 1);
    for (int i = first; i < first + count; ++i) {
      X.push_back(i);
      Y.push_back(i % 97);
    }
    endInsertRows();
  }
  void InsertRowAtFront(double x, double y) {
    beginInsertRows({}, 0, 0);
    X.insert(X.begin(), x);
    Y.insert(Y.begin(), y);
    endInsertRows();
  }
  void SetY(int row, double y) {
    Y[size_t(row)] = y;
    emit dataChanged(index(row, 1), index(row, 1));
  }
  std::vector<double> X, Y;
};

// A bar series in a chart (not shown), as a program's chart holds it.
struct TChartSetup {
  TChartSetup() {
    bench::App();
    PloEnsureInitialized();
    Chart.AddSeries(Series);
    Series->XValues()->SetOrder(loNone);
  }
  // Opens a model source (owned by the form) feeding the series from the table's X and Y
  // columns.
  void Feed(TPointTable& table) {
    auto* source = new TPloModelSource(&Form);
    source->SetModel(&table);
    source->SetXField(0);
    source->SetYField(1);
    source->SetSeries(Series);
    source->Open();
  }
  TComponent Form{nullptr};
  TChart Chart{&Form};
  TBarSeries* Series = new TBarSeries(&Form);
};

void Direct_AddBatch(benchmark::State& state) {
  for (auto _ : state) {
    TChartSetup setup;
    TChartSeries* s = setup.Series;
    s->BeginUpdate();
    for (int i = 0; i < kRows; ++i) s->AddXY(i, i % 97);
    s->EndUpdate();
    benchmark::DoNotOptimize(s->Count());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(Direct_AddBatch)->Unit(benchmark::kMillisecond);

void Model_InsertBatch(benchmark::State& state) {
  for (auto _ : state) {
    TChartSetup setup;
    TPointTable table;
    setup.Feed(table);
    table.AppendRows(kRows);
    if (setup.Series->Count() != kRows) state.SkipWithError("the series missed rows");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(Model_InsertBatch)->Unit(benchmark::kMillisecond);

void Direct_SingleEdits(benchmark::State& state) {
  TChartSetup setup;
  TChartSeries* s = setup.Series;
  s->BeginUpdate();
  for (int i = 0; i < kRows; ++i) s->AddXY(i, i % 97);
  s->EndUpdate();
  for (auto _ : state) {
    for (int e = 0; e < kEdits; ++e) {
      s->BeginUpdate();
      s->YValues()->SetValue((e * 7919) % kRows, e);
      s->EndUpdate();
    }
  }
  state.SetItemsProcessed(state.iterations() * kEdits);
}
BENCHMARK(Direct_SingleEdits)->Unit(benchmark::kMillisecond);

void Model_SingleRowEdits(benchmark::State& state) {
  TChartSetup setup;
  TPointTable table;
  table.AppendRows(kRows);
  setup.Feed(table);
  for (auto _ : state) {
    for (int e = 0; e < kEdits; ++e) table.SetY((e * 7919) % kRows, e);
  }
  if ((*setup.Series->YValues())[((kEdits - 1) * 7919) % kRows] != kEdits - 1) state.SkipWithError("an edit was missed");
  state.SetItemsProcessed(state.iterations() * kEdits);
}
BENCHMARK(Model_SingleRowEdits)->Unit(benchmark::kMillisecond);

constexpr int kFrontInserts = 100;

void Baseline_VectorsInsertAtFront(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> x(kRows), y(kRows);
    state.ResumeTiming();
    for (int i = 0; i < kFrontInserts; ++i) {
      x.insert(x.begin(), -i);
      y.insert(y.begin(), i);
    }
    benchmark::DoNotOptimize(x.data());
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrontInserts);
}
BENCHMARK(Baseline_VectorsInsertAtFront)->Unit(benchmark::kMillisecond);

void Model_InsertRowAtFront(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TChartSetup setup;
    TPointTable table;
    table.AppendRows(kRows);
    setup.Feed(table);
    state.ResumeTiming();
    for (int i = 0; i < kFrontInserts; ++i) table.InsertRowAtFront(-i, i);
    state.PauseTiming();
    if ((*setup.Series->XValues())[0] != -(kFrontInserts - 1)) state.SkipWithError("a row is out of place");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrontInserts);
}
BENCHMARK(Model_InsertRowAtFront)->Unit(benchmark::kMillisecond);

}  // namespace
