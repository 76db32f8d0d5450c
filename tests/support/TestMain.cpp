// The shared test entry point: offscreen platform, C locale, a temporary settings folder.
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settingsDir;
  // Settings written by tests go to a throw-away folder, never the user's. (Not
  // QStandardPaths' test mode: it ignores XDG_CONFIG_HOME and writes to ~/.qttest.)
  qputenv("XDG_CONFIG_HOME", settingsDir.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_DATA_HOME", settingsDir.filePath(QStringLiteral("data")).toUtf8());
  qputenv("XDG_CACHE_HOME", settingsDir.filePath(QStringLiteral("cache")).toUtf8());
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
