// Component streaming throughput: a component holding a binary block of 1,000,000 doubles,
// and one holding a property list of 10,000 small properties, written and read, beside a
// raw copy of the same bytes in the same run.
#include "platform/Streaming.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace plo {

// A component whose data is a defined binary property.
class TBenchBlock : public TComponent {
  PLO_CLASS(TBenchBlock)
public:
  using TComponent::TComponent;
  // The whole streamed content of the component; it is written and read only through the binary
  // property below.
  std::vector<double> Values;
  void DefineProperties(TFiler& filer) override {
    // Registers "Data" with a reader and a writer; the last argument passes whether Values holds
    // anything.
    filer.DefineBinaryProperty(
        QStringLiteral("Data"),
        [this](TStream& s) {
          // Sizes Values from the stream's length at 8 bytes per double: 8,000,000 bytes give
          // 1,000,000 values, and a length that is not a multiple of 8 leaves its last bytes
          // unread.
          Values.resize(size_t(s.Size() / 8));
          s.ReadBuffer(Values.data(), int64_t(Values.size() * 8));
        },
        [this](TStream& s) { s.WriteBuffer(Values.data(), int64_t(Values.size() * 8)); }, !Values.empty());
  }
};
PLO_PUBLISH(TBenchBlock, TComponent, table) {}

class TBenchItem : public TCollectionItem {
  PLO_CLASS(TBenchItem)
public:
  using TCollectionItem::TCollectionItem;
  int Value() const { return FValue; }
  void SetValue(int v) { FValue = v; }

private:
  int FValue = 0;
};
PLO_PUBLISH(TBenchItem, TCollectionItem, table) { table.Integer("Value", &TBenchItem::Value, &TBenchItem::SetValue, 0); }

// 10,000 small properties: a collection of 10,000 items with one integer each.
class TBenchList : public TComponent {
  PLO_CLASS(TBenchList)
public:
  // The collection is built with TBenchItem's class; the static_cast on Add() in the benchmarks
  // below relies on that.
  explicit TBenchList(TComponent* owner) : TComponent(owner), FItems(TBenchItem::StaticClass(), this) {}
  TCollection* Items() { return &FItems; }

private:
  TCollection FItems;
};
PLO_PUBLISH(TBenchList, TComponent, table) { table.Collection("Items", &TBenchList::Items); }

namespace {

constexpr size_t BlockValues = 1'000'000;
constexpr int ListProperties = 10'000;

void BM_RawCopyOfBlock(benchmark::State& state) {
  std::vector<double> values(BlockValues, 1.25);
  // Two buffers, copied out and back, to mirror one write and one read of the same bytes.
  std::vector<char> out(BlockValues * 8), back(BlockValues * 8);
  for (auto _ : state) {
    std::memcpy(out.data(), values.data(), out.size());
    std::memcpy(back.data(), out.data(), out.size());
    benchmark::DoNotOptimize(back.data());
  }
  // Counts the block once per iteration, not twice, the same way BM_WriteReadBlock counts its
  // bytes, so the two rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_RawCopyOfBlock)->Unit(benchmark::kMillisecond);

void BM_WriteReadBlock(benchmark::State& state) {
  TBenchBlock source(nullptr);
  source.Values.assign(BlockValues, 1.25);
  for (auto _ : state) {
    TMemoryStream stream;
    WriteComponentToStream(&source, stream);
    // Rewinds the stream, since after writing its position is wherever the write left it and
    // reading must begin at the start.
    stream.SetPosition(0);
    // A fresh component each iteration, so every read fills an empty target.
    TBenchBlock copy(nullptr);
    ReadComponentFromStream(&copy, stream);
    benchmark::DoNotOptimize(copy.Values.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BlockValues * 8));
}
BENCHMARK(BM_WriteReadBlock)->Unit(benchmark::kMillisecond);

// The baseline for the property list: copying the bytes the stream is made of.
void BM_RawCopyOfPropertyListBytes(benchmark::State& state) {
  TBenchList source(nullptr);
  for (int i = 0; i < ListProperties; ++i) static_cast<TBenchItem*>(source.Items()->Add())->SetValue(i);
  TMemoryStream stream;
  WriteComponentToStream(&source, stream);
  // Snapshot of the bytes the list writes to; their size is reported in the "bytes" counter.
  const QByteArray bytes = stream.Data();
  std::vector<char> out(size_t(bytes.size())), back(size_t(bytes.size()));
  for (auto _ : state) {
    std::memcpy(out.data(), bytes.constData(), out.size());
    std::memcpy(back.data(), out.data(), out.size());
    benchmark::DoNotOptimize(back.data());
  }
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_RawCopyOfPropertyListBytes)->Unit(benchmark::kMicrosecond);

void BM_WriteReadPropertyList(benchmark::State& state) {
  TBenchList source(nullptr);
  for (int i = 0; i < ListProperties; ++i) static_cast<TBenchItem*>(source.Items()->Add())->SetValue(i);
  for (auto _ : state) {
    TMemoryStream stream;
    WriteComponentToStream(&source, stream);
    stream.SetPosition(0);
    TBenchList copy(nullptr);
    ReadComponentFromStream(&copy, stream);
    // Keeps the read result alive so the read cannot be optimized away.
    benchmark::DoNotOptimize(copy.Items()->Count());
  }
}
BENCHMARK(BM_WriteReadPropertyList)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plo
