// Adding a point when an allocation fails: every allocation the add makes is made to fail
// in turn, through this program's own global operator new (a replaceable function of the
// language), and the series must be left exactly as it was.
#include "EngineTestSupport.h"

#include "engine/ChartException.h"

#include <cstdlib>
#include <new>

namespace {

// How many allocations of this thread go through before one fails; -1: none fails.
thread_local int AllocationsBeforeFailure = -1;

void* Allocate(std::size_t size) {
  if (AllocationsBeforeFailure == 0) {
    AllocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (AllocationsBeforeFailure > 0) --AllocationsBeforeFailure;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Every form that the deletes below free must come from Allocate too: the nothrow forms
// (std::stable_sort's temporary buffer uses them) would otherwise come from another heap.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace plo {
namespace {

// Everything a series holds per point, and the lists' counts.
QStringList SeriesState(const TChartSeries& s) {
  QStringList out;
  for (const TChartValueList* l : s.ValuesList())
    out << QStringLiteral("%1 count=%2 total=%3").arg(l->Name()).arg(l->Count()).arg(l->Total());
  out << QStringLiteral("colours=%1 labels=%2").arg(s.HasColors()).arg(s.Labels().Count());
  for (int i = 0; i < s.Count(); ++i) {
    QString point = QStringLiteral("%1:").arg(i);
    for (const TChartValueList* l : s.ValuesList()) point += QStringLiteral(" %1").arg((*l)[i]);
    out << point + QStringLiteral(" %1 %2").arg(s.Labels()[i]).arg(qulonglong(s.PointColor(i)), 0, 16);
  }
  return out;
}

struct TFailCase {
  const char* Name;
  bool Colours;  // the points have colours of their own before the add
  bool Labels;   // and labels
};

// The value arrays are full, so that the add grows every one of them; the new point goes
// between the others and brings the first colour or label, or one more.
TEST(AddingAPoint, EveryFailedAllocationLeavesTheSeriesAsItWas) {
  const TFailCase cases[] = {
      {"a plain series, the point bringing the first colour and label", false, false},
      {"colours and labels already there", true, true},
  };
  for (const TFailCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int allowed = 0;; ++allowed) {
      ASSERT_LT(allowed, 100) << "the add never succeeded";
      TChartSeries s(nullptr);
      new TChartValueList(&s, QStringLiteral("Z"));
      for (int i = 0; s.Count() < int(s.XValues()->Value.size()) || s.Count() == 0; ++i) {
        s.ValuesList()[2]->TempValue = -i;
        s.AddXY(i, 10 * i, c.Labels && i % 2 ? QStringLiteral("p%1").arg(i) : QString(),
                c.Colours && i % 3 == 0 ? TColor(0x00FF00) : clDefault);
      }
      const QStringList before = SeriesState(s);
      s.ValuesList()[2]->TempValue = 99;
      AllocationsBeforeFailure = allowed;
      bool added = false;
      try {
        added = s.AddXY(2.5, 77, QStringLiteral("new"), TColor(0xFF)) == 3;
      } catch (const std::bad_alloc&) {
      } catch (const ChartException&) {  // the labels report their own allocations so
      }
      const bool failed = AllocationsBeforeFailure == -1 && !added;
      AllocationsBeforeFailure = -1;
      if (added) {
        EXPECT_EQ(SeriesState(s).size(), before.size() + 1);
        EXPECT_EQ(s.Labels()[3], QStringLiteral("new"));
        EXPECT_EQ((*s.ValuesList()[2])[3], 99);
        break;
      }
      ASSERT_TRUE(failed) << "allocation " << allowed;
      EXPECT_EQ(SeriesState(s), before) << "allocation " << allowed << " failed";
    }
  }
}

}  // namespace
}  // namespace plo
