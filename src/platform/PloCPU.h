#pragma once
// Processor information and the parallel-for used to compute series on worker threads.
#include <QString>

#include <cstdint>
#include <functional>

namespace plo {

// Accepted for the library's sake and ignored: workers run at the normal priority of the
// process (raising priorities needs privileges on Linux, and lowering them would only make
// the caller, who waits for the workers, slower).
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TPloCPU {
public:
  // The number of processors set among the lowest 32 bits of the process affinity mask;
  // when the mask cannot be read or has none of them set, the system's processor count
  // (at least 1).
  static int NumberOfProcessors();

  // From the first processor of /proc/cpuinfo (empty or 0 when it cannot be read):
  //   Identifier  "<arch> Family <f> Model <m> Stepping <s>" ("Intel64", "AMD64" or the
  //               machine name), as the platform's registry value reads
  //   Name        the model name ("ProcessorNameString")
  //   Speed       the clock in MHz ("~MHz"), from "cpu MHz" or the cpufreq maximum
  static QString Identifier();
  static QString Name();
  static int Speed();

  // The bytes the memory manager has handed out and not taken back (glibc's mallinfo2:
  // uordblks of every arena plus the mmapped blocks, hblkhd); 0 where that is not
  // available (other C libraries; sanitizer builds replace malloc and may report 0).
  static int64_t TotalMemoryAllocated();

  // Runs proc(i) for every i in nMin..nMax (inclusive), each exactly once.
  //   - nothing when nMax < nMin;
  //   - threads <= 1: in order, on the calling thread;
  //   - otherwise min(threads, count) std::jthread workers: worker k first takes nMin + k,
  //     then takes the next index from one shared atomic counter until it passes nMax;
  //     a worker whose call threw stops taking indices (the others go on).
  // Returns only after every worker has finished, and then rethrows the first exception a
  // worker raised. proc runs concurrently: it must touch only data owned by its index.
  // The priority is ignored (see TThreadPriority).
  static void ParallelFor(int nMin, int nMax, TThreadPriority priority, const std::function<void(int)>& proc,
                          int threads);
  // Normal priority, one worker per processor.
  static void ParallelFor(int nMin, int nMax, const std::function<void(int)>& proc);
};

}  // namespace plo
