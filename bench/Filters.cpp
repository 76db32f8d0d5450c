// Every image filter over a 4K picture (3840 × 2160, 24 bits) beside a plain loop that
// complements the same bytes in a std::vector, in the same run: the ratio of a filter's time
// to the loop's is what it costs beyond touching every byte once. A filter that changes the
// size (mirror, rotate, resize) starts again from the original picture at every iteration;
// the copy is not timed.
#include "filters/ImageFilters.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace plo {
namespace {

constexpr int W = 3840, H = 2160;

const TBitmap& Original() {
  static const TBitmap& picture = [] () -> const TBitmap& {
    static TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(W, H);
    std::mt19937 random(42);
    for (int y = 0; y < H; ++y) {
      uint8_t* line = b.ScanLine(y);
      for (int i = 0; i < W * 3; ++i) line[i] = uint8_t(20 + random() % 211);  // room for equalize
    }
    return b;
  }();
  return picture;
}

void BM_PlainLoopComplement(benchmark::State& state) {
  std::vector<uint8_t> bytes(size_t(W) * H * 3);
  std::mt19937 random(42);
  for (auto& v : bytes) v = uint8_t(random());
  for (auto _ : state) {
    for (auto& v : bytes) v = uint8_t(~v);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainLoopComplement)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunFilter(benchmark::State& state, const TClassInfo* cls) {
  TFilterItems chain;
  TPloFilter* filter = chain.Add(*cls);
  filter->PrepareForGallery();
  if (auto* crop = dynamic_cast<TCropFilter*>(filter)) {
    crop->SetLeft(W / 4);
    crop->SetTop(H / 4);
    crop->SetWidth(W / 2);
    crop->SetHeight(H / 2);
  } else if (auto* resize = dynamic_cast<TResizeFilter*>(filter)) {
    resize->SetWidth(W / 2);
    resize->SetHeight(H / 2);
  }
  if (auto* colour = dynamic_cast<TColorFilter*>(filter)) colour->SetRed(20);
  if (auto* hls = dynamic_cast<THueLumSatFilter*>(filter)) hls->SetHue(30);
  TBitmap picture;
  for (auto _ : state) {
    state.PauseTiming();
    picture.Assign(Original());
    state.ResumeTiming();
    filter->Apply(picture);
    benchmark::DoNotOptimize(picture.ScanLine(0));
  }
  state.SetBytesProcessed(state.iterations() * int64_t(W) * H * 3);
}

// One benchmark per filter, in gallery order, named after its class.
const bool Registered = [] {
  RegisterImageFilters();
  for (const TClassInfo* cls : FilterClasses())
    benchmark::RegisterBenchmark(("BM_Filter/" + cls->Name()).toStdString().c_str(), RunFilter, cls)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
}  // namespace plo
