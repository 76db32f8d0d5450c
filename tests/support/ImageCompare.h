#pragma once
// Image comparison for drawing tests: a reference PNG kept beside its test, compared with a
// tolerance per channel, a small number of differing pixels and a limit on how many of them
// may touch. A share of the picture would not do: 1 % of a 540×190 picture is a thousand
// pixels, enough to hide a missing symbol or line. Rasterisation differences (a glyph edge,
// a rounded polygon vertex) are single pixels or short runs; a missing or misplaced
// primitive is a cluster. On failure the actual, expected and difference images are written
// next to the test's working directory so that they can be looked at.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace plo::test {

// The default is an exact match.
struct TImageTolerance {
  int ChannelDelta = 0;     // largest accepted difference of one channel (0..255)
  int DifferingPixels = 0;  // pixels allowed beyond ChannelDelta, in the whole picture
  int ClusterPixels = 1;    // largest group of such pixels touching (8 neighbours) allowed
};

// Compares two images of the same size. Returns success or a failure that names the first
// differing pixel, the count, the largest cluster and where the images were written (under
// `name`).
::testing::AssertionResult ImagesMatch(const QImage& actual, const QImage& expected, const QString& name,
                                       TImageTolerance tolerance = {});

// Compares `actual` with the reference PNG `fixturePath`. When the environment variable
// PLOTWISE_UPDATE_FIXTURES is set, (re)writes the reference instead and succeeds, so
// that a changed picture is regenerated deliberately and then looked at by eye.
::testing::AssertionResult MatchesFixture(const QImage& actual, const QString& fixturePath,
                                          TImageTolerance tolerance = {});

// Where failure images go: $PLOTWISE_TEST_OUTPUT, or "test-output" in the working folder.
QString TestOutputDir();

#ifdef PLOTWISE_TEST_FIXTURES
// The reference picture `fileName` of the test folder being built (its fixtures folder in
// the sources), so that a test binary finds it from any working directory.
inline QString FixturePath(const QString& fileName) {
  return QStringLiteral(PLOTWISE_TEST_FIXTURES "/") + fileName;
}
#endif

}  // namespace plo::test
