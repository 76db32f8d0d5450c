#pragma once
// Image comparison for drawing tests: a reference PNG kept beside its test, compared with a
// tolerance per channel and a tolerated share of differing pixels. On failure the actual,
// expected and difference images are written next to the test's working directory so
// that they can be looked at.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace plo::test {

struct TImageTolerance {
  int ChannelDelta = 0;        // largest accepted difference of one channel
  double DifferingShare = 0;   // share (0..1) of pixels allowed beyond ChannelDelta
};

// Compares two images of the same size. Returns success or a failure that names the first
// differing pixel, the count and where the images were written (under `name`).
::testing::AssertionResult ImagesMatch(const QImage& actual, const QImage& expected, const QString& name,
                                       TImageTolerance tolerance = {});

// Compares `actual` with the reference PNG `fixturePath`. When the environment variable
// PLOTWISE_UPDATE_FIXTURES is set, (re)writes the reference instead and succeeds, so
// that a changed picture is regenerated deliberately and then looked at by eye.
::testing::AssertionResult MatchesFixture(const QImage& actual, const QString& fixturePath,
                                          TImageTolerance tolerance = {});

// Where failure images go: $PLOTWISE_TEST_OUTPUT, or "test-output" in the working folder.
QString TestOutputDir();

}  // namespace plo::test
