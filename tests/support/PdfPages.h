#pragma once
// Pages of a PDF file counted by poppler's pdfinfo, so printing tests check what a reader sees.
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace plo::test {

// The pages of `file` as pdfinfo reports them; -1 when it cannot tell.
inline int PdfPageCount(const QString& file) {
  QProcess pdfinfo;
  pdfinfo.start(QStringLiteral("pdfinfo"), {file});
  if (!pdfinfo.waitForFinished() || pdfinfo.exitCode() != 0) return -1;
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
          .match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace plo::test
