/*
 * Compares a drawn image with a reference for tests. Both images are converted to 32-bit ARGB, and
 * each pixel's largest channel difference is checked against the tolerance. Pixels beyond it are
 * marked in a mask, and LargestCluster measures their biggest touching group. A comparison passes
 * only when both the count and that group stay within limits. On failure, the actual, expected and
 * amplified-difference images are saved under TestOutputDir. MatchesFixture either rewrites the
 * reference PNG or loads it and hands over to ImagesMatch.
 */
#include "support/ImageCompare.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace plo::test {

QString TestOutputDir() {
  const QByteArray env = qgetenv("PLOTWISE_TEST_OUTPUT");
  QString dir = env.isEmpty() ? QDir::current().filePath(QStringLiteral("test-output")) : QString::fromLocal8Bit(env);
  // Created on every call, so that saving a failure image never meets a missing folder; whether
  // mkpath succeeded is not checked.
  QDir().mkpath(dir);
  return dir;
}

namespace {

// Every character other than a letter, digit, '-' or '_' becomes '_', e.g. "Bar/Chart 2" gives
// "Bar_Chart_2", so a test name cannot reach another folder.
QString SafeName(QString name) {
  for (QChar& c : name)
    if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
  return name;
}

// Returns the shared path prefix without a suffix. A null expected image (missing fixture) and a
// null diff are skipped, and save failures are ignored.
QString WriteFailureImages(const QImage& actual, const QImage& expected, const QImage* diff, const QString& name) {
  const QString base = QDir(TestOutputDir()).filePath(SafeName(name));
  actual.save(base + QStringLiteral("-actual.png"));
  if (!expected.isNull()) expected.save(base + QStringLiteral("-expected.png"));
  if (diff) diff->save(base + QStringLiteral("-difference.png"));
  return base;
}

// The largest group of set pixels connected through their eight neighbours: its size and its
// first pixel in reading order. Clears the mask.
struct TCluster {
  long Pixels = 0;
  int X = -1, Y = -1;
};

// An explicit stack replaces recursion, so a large differing area cannot overflow the call stack.
TCluster LargestCluster(std::vector<char>& mask, int width, int height) {
  TCluster largest;
  std::vector<std::pair<int, int>> pending;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!mask[size_t(y) * size_t(width) + size_t(x)]) continue;
      TCluster cluster{0, x, y};
      // Cleared before it is pushed, so a neighbour that sees it again does not push it a second
      // time and each pixel is counted once.
      mask[size_t(y) * size_t(width) + size_t(x)] = 0;
      pending.assign(1, {x, y});
      while (!pending.empty()) {
        const auto [px, py] = pending.back();
        pending.pop_back();
        ++cluster.Pixels;
        // The 3×3 window includes the pixel itself, which is already cleared and so is skipped;
        // the bounds are clamped at the image edges.
        for (int ny = std::max(0, py - 1); ny <= std::min(height - 1, py + 1); ++ny)
          for (int nx = std::max(0, px - 1); nx <= std::min(width - 1, px + 1); ++nx) {
            char& m = mask[size_t(ny) * size_t(width) + size_t(nx)];
            if (!m) continue;
            m = 0;
            pending.emplace_back(nx, ny);
          }
      }
      // A strict comparison keeps the earlier group in reading order when two groups are the same
      // size.
      if (cluster.Pixels > largest.Pixels) largest = cluster;
    }
  return largest;
}

}  // namespace

::testing::AssertionResult ImagesMatch(const QImage& actualIn, const QImage& expectedIn, const QString& name,
                                       TImageTolerance tolerance) {
  // Converting makes every scanline a row of QRgb values, which the reinterpret_casts below rely
  // on.
  const QImage actual = actualIn.convertToFormat(QImage::Format_ARGB32);
  const QImage expected = expectedIn.convertToFormat(QImage::Format_ARGB32);
  if (actual.size() != expected.size()) {
    const QString base = WriteFailureImages(actual, expected, nullptr, name);
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << " differs from "
                                         << expected.width() << "x" << expected.height() << "; images at "
                                         << base.toStdString() << "-*.png";
  }
  // The difference image: black where equal, the channel differences amplified elsewhere.
  QImage diff(actual.size(), QImage::Format_RGB32);
  std::vector<char> differs(size_t(actual.width()) * size_t(actual.height()), 0);
  long differing = 0;
  int firstX = -1, firstY = -1, worst = 0;
  for (int y = 0; y < actual.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const QRgb* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      const int dr = std::abs(qRed(a[x]) - qRed(e[x]));
      const int dg = std::abs(qGreen(a[x]) - qGreen(e[x]));
      const int db = std::abs(qBlue(a[x]) - qBlue(e[x]));
      const int da = std::abs(qAlpha(a[x]) - qAlpha(e[x]));
      // For actual (200,100,50,255) and expected (196,100,60,255), the channel differences are 4,
      // 0, 10 and 0, so m is 10.
      const int m = std::max({dr, dg, db, da});
      worst = std::max(worst, m);
      // Differences are multiplied by 4 and capped at 255 (10 shows as 40); blue shows the larger
      // of the blue and alpha differences.
      d[x] = qRgb(std::min(255, dr * 4), std::min(255, dg * 4), std::min(255, std::max(db, da) * 4));
      // The test is strict, so a difference equal to ChannelDelta is accepted.
      if (m > tolerance.ChannelDelta) {
        if (differing == 0) {
          firstX = x;
          firstY = y;
        }
        ++differing;
        differs[size_t(y) * size_t(actual.width()) + size_t(x)] = 1;
      }
    }
  }
  // An exact match returns early, with no cluster search and no files written.
  if (differing == 0) return ::testing::AssertionSuccess();
  const TCluster cluster = LargestCluster(differs, actual.width(), actual.height());
  // Both limits must hold. With the default {0, 0, 1}, any single differing pixel fails, because 1
  // > 0.
  if (differing <= tolerance.DifferingPixels && cluster.Pixels <= tolerance.ClusterPixels)
    return ::testing::AssertionSuccess();
  const QString base = WriteFailureImages(actual, expected, &diff, name);
  return ::testing::AssertionFailure() << differing << " pixels differ by more than " << tolerance.ChannelDelta
                                       << " (allowed " << tolerance.DifferingPixels << "), the largest group of "
                                       << cluster.Pixels << " touching at (" << cluster.X << "," << cluster.Y
                                       << ") (allowed " << tolerance.ClusterPixels << "); first at (" << firstX << ","
                                       << firstY << "), largest difference " << worst << "; images at "
                                       << base.toStdString() << "-*.png";
}

::testing::AssertionResult MatchesFixture(const QImage& actual, const QString& fixturePath, TImageTolerance tolerance) {
  // For "fixtures/bar.line.png" this gives "bar.line".
  const QString name = QFileInfo(fixturePath).completeBaseName();
  // In update mode the actual image is saved as the reference and the call succeeds without
  // comparing.
  if (!qgetenv("PLOTWISE_UPDATE_FIXTURES").isEmpty()) {
    QDir().mkpath(QFileInfo(fixturePath).absolutePath());
    if (!actual.save(fixturePath)) return ::testing::AssertionFailure() << "cannot write " << fixturePath.toStdString();
    return ::testing::AssertionSuccess();
  }
  QImage expected(fixturePath);
  // The image is null both when the file is missing and when it cannot be decoded.
  if (expected.isNull()) {
    const QString base = WriteFailureImages(actual, QImage(), nullptr, name);
    return ::testing::AssertionFailure() << "reference image " << fixturePath.toStdString()
                                         << " is missing; actual image at " << base.toStdString()
                                         << "-actual.png (set PLOTWISE_UPDATE_FIXTURES=1 to create it)";
  }
  return ImagesMatch(actual, expected, name, tolerance);
}

}  // namespace plo::test
