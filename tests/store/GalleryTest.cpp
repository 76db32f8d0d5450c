// The gallery's chart files (docs/gallery/*.plo) still load and draw their series, and each
// has its picture beside it at the gallery's size, so that a change of the file format or
// of a series type cannot leave the documentation showing charts the library no longer reads.
#include "store/ChartStore.h"

#include "Initialize.h"
#include "chart/Chart.h"
#include "panel/PanelExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace plo {
namespace {

// scripts/gallery draws every picture at this size.
constexpr int GalleryWidth = 480, GalleryHeight = 320;

QStringList GalleryCharts() {
  const QDir dir(QStringLiteral(PLOTWISE_GALLERY));
  QStringList files;
  for (const QString& name : dir.entryList({QStringLiteral("*.plo")}, QDir::Files, QDir::Name))
    files << dir.filePath(name);
  return files;
}

QImage Draw(TChart& chart) {
  return CreatePanelBitmap(chart, clDefault, TRect(0, 0, GalleryWidth, GalleryHeight))->Image();
}

TEST(Gallery, EveryChartFileLoadsAndDrawsItsSeries) {
  PloEnsureInitialized();
  const QStringList charts = GalleryCharts();
  // The themes' sample and the series types' charts at least: an empty list means the
  // folder was not found.
  ASSERT_GE(charts.size(), 2) << "no chart files in " << PLOTWISE_GALLERY;
  for (const QString& file : charts) {
    SCOPED_TRACE(file.toStdString());
    TComponent form(nullptr);
    TChart chart(&form);
    ASSERT_NO_THROW(ReadChartFromFile(&chart, file));
    ASSERT_GT(chart.SeriesCount(), 0) << "a gallery chart shows at least one series";
    const QImage withSeries = Draw(chart);
    for (int i = 0; i < chart.SeriesCount(); ++i) chart.Series(i)->SetActive(false);
    EXPECT_NE(withSeries, Draw(chart)) << "the series draw nothing";

    const QString picture = file.chopped(4) + QStringLiteral(".png");
    const QImage shown(picture);
    ASSERT_FALSE(shown.isNull()) << "no picture " << picture.toStdString() << ": run scripts/gallery";
    EXPECT_EQ(shown.size(), QSize(GalleryWidth, GalleryHeight)) << picture.toStdString();
  }
}

}  // namespace
}  // namespace plo
