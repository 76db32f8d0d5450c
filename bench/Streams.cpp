// Byte streams and string lists beside plain containers doing the same work in the same
// run: 1,000,000 little-endian 32-bit writes and reads through a memory stream against a
// std::vector<char>; 64 MiB written in 64 KiB blocks through a file stream against a
// bare QFile; 20,000 strings added to a sorted string list against sorting a QStringList.
#include "platform/Streams.h"
#include "platform/Strings.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace plo {
namespace {

// 1,000,000 values of 4 bytes each, so every int32 pass moves 4,000,000 bytes, the figure
// SetBytesProcessed reports per iteration.
constexpr int Values = 1'000'000;
// 64 << 20 is 67,108,864 bytes; in 64 << 10 = 65,536-byte blocks, that is 1,024 writes per
// iteration.
constexpr int64_t FileBytes = 64 << 20;
constexpr int64_t FileBlock = 64 << 10;
constexpr int ListStrings = 20'000;

void BM_VectorAppendInt32(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh vector each iteration, so the cost of growing it is timed, just as with a fresh
    // TMemoryStream.
    std::vector<char> bytes;
    for (int i = 0; i < Values; ++i) {
      const size_t at = bytes.size();
      // The vector grows before the write because data() + at must point into its storage; writing
      // first would run past its end.
      bytes.resize(at + 4);
      qToLittleEndian<int32_t>(i, bytes.data() + at);
    }
    // This keeps the buffer observable, so the compiler cannot drop the loop as dead.
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * Values * 4);
}
BENCHMARK(BM_VectorAppendInt32)->Unit(benchmark::kMillisecond);

void BM_MemoryStreamWriteInt32(benchmark::State& state) {
  for (auto _ : state) {
    TMemoryStream s;
    for (int i = 0; i < Values; ++i) s.WriteInt32(i);
    benchmark::DoNotOptimize(s.Memory());
  }
  state.SetBytesProcessed(state.iterations() * Values * 4);
}
BENCHMARK(BM_MemoryStreamWriteInt32)->Unit(benchmark::kMillisecond);

void BM_VectorReadInt32(benchmark::State& state) {
  // 4,000,000 zero bytes made outside the timed loop; only the decoding and summing are timed.
  std::vector<char> bytes(size_t(Values) * 4);
  for (auto _ : state) {
    int64_t sum = 0;
    // The test at + 4 <= size stops at the last whole 4-byte group, which gives exactly 1,000,000
    // reads.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) sum += qFromLittleEndian<int32_t>(bytes.data() + at);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * Values * 4);
}
BENCHMARK(BM_VectorReadInt32)->Unit(benchmark::kMillisecond);

void BM_MemoryStreamReadInt32(benchmark::State& state) {
  TMemoryStream s;
  // The size is set once, before timing; only the reads are measured.
  s.SetSize(int64_t(Values) * 4);
  for (auto _ : state) {
    // Each pass rewinds to the start; without this, the second iteration would begin at the end of
    // the data.
    s.SetPosition(0);
    int64_t sum = 0;
    for (int i = 0; i < Values; ++i) sum += s.ReadInt32();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * Values * 4);
}
BENCHMARK(BM_MemoryStreamReadInt32)->Unit(benchmark::kMillisecond);

void BM_QFileWriteBlocks(benchmark::State& state) {
  QTemporaryDir dir;
  // One 65,536-byte block of 'x', built once and written again and again.
  const std::vector<char> block(size_t(FileBlock), 'x');
  for (auto _ : state) {
    QFile f(dir.filePath(QStringLiteral("raw.bin")));
    // The same path every iteration; Truncate drops the previous iteration's 64 MiB, so each pass
    // writes a new file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      state.SkipWithError("cannot create file");
      // SkipWithError only marks the run; break leaves the timed loop.
      break;
    }
    for (int64_t done = 0; done < FileBytes; done += FileBlock) f.write(block.data(), FileBlock);
    // The close is inside the loop, so the final flush counts toward the time.
    f.close();
  }
  state.SetBytesProcessed(state.iterations() * FileBytes);
}
BENCHMARK(BM_QFileWriteBlocks)->Unit(benchmark::kMillisecond);

void BM_FileStreamWriteBlocks(benchmark::State& state) {
  QTemporaryDir dir;
  const std::vector<char> block(size_t(FileBlock), 'x');
  for (auto _ : state) {
    // The stream is destroyed at the end of each iteration, so whatever its destructor does is
    // timed too.
    TFileStream f(dir.filePath(QStringLiteral("stream.bin")), fmCreate);
    for (int64_t done = 0; done < FileBytes; done += FileBlock) f.WriteBuffer(block.data(), FileBlock);
  }
  state.SetBytesProcessed(state.iterations() * FileBytes);
}
BENCHMARK(BM_FileStreamWriteBlocks)->Unit(benchmark::kMillisecond);

QStringList RandomStrings() {
  // A fixed seed gives all three list benchmarks the same 20,000 eight-letter lowercase strings,
  // repeats included.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> letter('a', 'z');
  QStringList out;
  for (int i = 0; i < ListStrings; ++i) {
    QString s;
    for (int k = 0; k < 8; ++k) s += QChar(letter(random));
    out << s;
  }
  return out;
}

void BM_QStringListSortUnique(benchmark::State& state) {
  const QStringList input = RandomStrings();
  for (auto _ : state) {
    QStringList list;
    // The list is refilled from the input each iteration, so the sort always starts from unsorted
    // data.
    for (const QString& s : input) list << s;
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    // std::unique drops only adjacent equal strings, which is why it follows the sort; erase then
    // cuts off the leftover tail.
    list.erase(std::unique(list.begin(), list.end(),
                           [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }),
               list.end());
    benchmark::DoNotOptimize(list.data());
  }
  // The count is the 20,000 inputs, not the strings left after duplicates are removed.
  state.SetItemsProcessed(state.iterations() * ListStrings);
}
BENCHMARK(BM_QStringListSortUnique)->Unit(benchmark::kMillisecond);

void BM_StringListSortedAdd(benchmark::State& state) {
  const QStringList input = RandomStrings();
  for (auto _ : state) {
    TStringList list;
    // Sorted mode is set before any Add; BM_StringListAddThenSort instead adds everything and
    // sorts once.
    list.SetSorted(true);
    for (const QString& s : input) list.Add(s);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * ListStrings);
}
BENCHMARK(BM_StringListSortedAdd)->Unit(benchmark::kMillisecond);

void BM_StringListAddThenSort(benchmark::State& state) {
  const QStringList input = RandomStrings();
  for (auto _ : state) {
    TStringList list;
    // BeginUpdate and EndUpdate enclose both the adds and the Sort, as a matched pair.
    list.BeginUpdate();
    for (const QString& s : input) list.Add(s);
    list.Sort();
    list.EndUpdate();
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * ListStrings);
}
BENCHMARK(BM_StringListAddThenSort)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plo
