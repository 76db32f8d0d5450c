/*
 * Reports processor facts and spreads loop work over threads. On Linux it reads the affinity mask,
 * uname, /proc/cpuinfo and sysfs, and glibc's mallinfo2 where available. Other systems get a
 * fallback or 0. ParallelFor hands out indices from a shared atomic counter, so each index in the
 * range runs once. It keeps the first exception thrown, joins every thread, then rethrows that
 * exception on the calling thread.
 */
#include "platform/PloCPU.h"

#include <QFile>
#include <QMap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <sys/utsname.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plo {

namespace {

// "key : value" lines of the first processor block of /proc/cpuinfo.
QMap<QString, QString> FirstProcessorInfo() {
  QMap<QString, QString> info;
  QFile f(QStringLiteral("/proc/cpuinfo"));
  // When the file cannot be read, the map stays empty, so each caller returns its own empty value
  // or 0.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return info;
  const QList<QByteArray> lines = f.readAll().split('\n');
  for (const QByteArray& line : lines) {
    if (line.trimmed().isEmpty()) {
      // Blank lines before any data are skipped. The first blank line after data ends the first
      // processor's block.
      if (!info.isEmpty()) break;  // end of the first processor's block
      continue;
    }
    const int colon = line.indexOf(':');
    if (colon < 0) continue;
    const QString key = QString::fromUtf8(line.left(colon)).trimmed();
    // Within the block, the first line with a given key wins and later duplicates are ignored.
    if (!info.contains(key)) info.insert(key, QString::fromUtf8(line.mid(colon + 1)).trimmed());
  }
  return info;
}

QString MachineName() {
#if defined(__linux__)
  utsname u{};
  if (uname(&u) == 0) return QString::fromLatin1(u.machine);
#endif
  return QString();
}

}  // namespace

int TPloCPU::NumberOfProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = 0;
    // Only CPUs 0 to 31 are examined. A mask with none of them set falls through to
    // hardware_concurrency.
    for (int cpu = 0; cpu < 32; ++cpu)
      if (CPU_ISSET(cpu, &set)) ++count;
    if (count > 0) return count;
  }
#endif
  // hardware_concurrency may return 0, and the max turns that into 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

QString TPloCPU::Identifier() {
  const QMap<QString, QString> info = FirstProcessorInfo();
  const QString family = info.value(QStringLiteral("cpu family"));
  const QString model = info.value(QStringLiteral("model"));
  const QString stepping = info.value(QStringLiteral("stepping"));
  // Without a family and a model, the result is empty rather than a partial identifier.
  if (family.isEmpty() || model.isEmpty()) return QString();
  const QString vendor = info.value(QStringLiteral("vendor_id"));
  QString arch = MachineName();
  // On GenuineIntel with machine x86_64, family 6, model 158 and stepping 10 give "Intel64 Family
  // 6 Model 158 Stepping 10".
  if (vendor == QLatin1String("GenuineIntel") && arch == QLatin1String("x86_64")) arch = QStringLiteral("Intel64");
  else if (vendor == QLatin1String("AuthenticAMD") && arch == QLatin1String("x86_64")) arch = QStringLiteral("AMD64");
  QString id = QStringLiteral("%1 Family %2 Model %3").arg(arch, family, model);
  if (!stepping.isEmpty()) id += QStringLiteral(" Stepping %1").arg(stepping);
  // If uname supplied nothing, arch is empty and the trim removes the leading space.
  return id.trimmed();
}

QString TPloCPU::Name() { return FirstProcessorInfo().value(QStringLiteral("model name")); }

int TPloCPU::Speed() {
  bool ok = false;
  const double mhz = FirstProcessorInfo().value(QStringLiteral("cpu MHz")).toDouble(&ok);
  // A value of "2893.6" rounds to 2894.
  if (ok && mhz > 0) return static_cast<int>(std::lround(mhz));
  QFile f(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));  // kHz
  if (f.open(QIODevice::ReadOnly)) {
    const qint64 khz = f.readAll().trimmed().toLongLong(&ok);
    // The value is in kHz and is rounded to the nearest MHz: 2499500 becomes 2500.
    if (ok && khz > 0) return static_cast<int>((khz + 500) / 1000);
  }
  return 0;
}

int64_t TPloCPU::TotalMemoryAllocated() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<int64_t>(mi.uordblks) + static_cast<int64_t>(mi.hblkhd);  // heap + mmapped blocks
#else
  return 0;
#endif
}

void TPloCPU::ParallelFor(int nMin, int nMax, TThreadPriority /*priority*/, const std::function<void(int)>& proc,
                          int threads) {
  if (nMax < nMin) return;
  if (threads <= 1) {
    // The 64-bit counter lets nMax equal INT_MAX without overflowing.
    for (int64_t i = nMin; i <= nMax; ++i) proc(static_cast<int>(i));
    return;
  }
  const int64_t count = int64_t(nMax) - nMin + 1;
  // There are never more workers than indices: the range 0..2 with threads = 8 gets 3 workers.
  const int workers = static_cast<int>(std::min<int64_t>(threads, count));

  // Worker k starts at nMin + k; every later index comes from here (fetch_add returns the
  // index to take, so the first one handed out is nMin + workers).
  std::atomic<int64_t> next{int64_t(nMin) + workers};
  std::mutex errorLock;
  std::exception_ptr firstError;

  auto work = [&](int k) {
    try {
      // With nMin 0 and three workers, the first indices are 0, 1 and 2, and later ones come from
      // the counter as 3, 4, and so on. A worker stops once it draws an index past nMax.
      for (int64_t i = int64_t(nMin) + k; i <= nMax; i = next.fetch_add(1, std::memory_order_relaxed))
        proc(static_cast<int>(i));
    } catch (...) {
      std::lock_guard<std::mutex> guard(errorLock);
      // A throwing worker stops pulling indices, while the others go on. Only the first exception
      // is kept.
      if (!firstError) firstError = std::current_exception();
    }
  };

  int started = 0;
  {
    std::vector<std::jthread> pool;
    pool.reserve(static_cast<size_t>(workers));
    try {
      for (; started < workers; ++started) pool.emplace_back(work, started);
    } catch (const std::system_error&) {
      // The system refused another thread: the caller does the work of the workers that
      // could not start, so that every index still runs exactly once.
    }
    // The calling thread runs the share of every worker that failed to start.
    for (int k = started; k < workers; ++k) work(k);
  }  // joins every worker

  // This runs after the pool's destructor has joined all threads, so proc is no longer running
  // anywhere.
  if (firstError) std::rethrow_exception(firstError);
}

void TPloCPU::ParallelFor(int nMin, int nMax, const std::function<void(int)>& proc) {
  // Uses one thread per processor reported by NumberOfProcessors. The priority argument is not
  // used by the overload above.
  ParallelFor(nMin, nMax, tpNormal, proc, NumberOfProcessors());
}

}  // namespace plo
