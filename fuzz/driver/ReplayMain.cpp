// Runs a fuzz target's entry point over every file of its seed corpus, so that the
// corpus (and any crash found and added to it) is replayed by the ordinary test run.
#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  // Targets that draw need the application object. Made here on main's stack it ends
  // before Qt's own globals do; a target's function-local one would outlive them, and the
  // font engines of its thread would never be released.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  const QStringList files = dir.entryList(QDir::Files, QDir::Name);
  if (files.isEmpty()) {
    std::fprintf(stderr, "no corpus files in %s\n", argv[1]);
    return 2;
  }
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QByteArray bytes = f.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  }
  std::printf("%lld corpus inputs replayed\n", static_cast<long long>(files.size()));
  return 0;
}
