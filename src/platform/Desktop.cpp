#include "platform/Desktop.h"

#include <QProcess>
#include <QStandardPaths>

namespace plo {

namespace {

// How long a helper may take to hand the file over before it counts as failed.
constexpr int HelperTimeoutMs = 60000;

class TXdgDesktopServices : public TDesktopServices {
public:
  bool MailAvailable() override { return !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty(); }

  int SendMail(const QString& subject, const QString& attachmentPath, const QString& /*attachmentName*/) override {
    // xdg-email names the attachment by its file name, which the caller chose.
    QProcess helper;
    helper.start(QStringLiteral("xdg-email"), {QStringLiteral("--subject"), subject, QStringLiteral("--attach"), attachmentPath});
    if (!helper.waitForFinished(HelperTimeoutMs) || helper.exitStatus() != QProcess::NormalExit) {
      helper.kill();
      helper.waitForFinished();
      return MailHelperFailureBase + 255;
    }
    return helper.exitCode() == 0 ? 0 : MailHelperFailureBase + helper.exitCode();
  }

  bool OpenFile(const QString& path) override { return QProcess::startDetached(QStringLiteral("xdg-open"), {path}); }
};

TDesktopServices* Services = nullptr;

}  // namespace

TDesktopServices& DesktopServices() {
  static TXdgDesktopServices xdg;
  return Services ? *Services : xdg;
}

void SetDesktopServices(TDesktopServices* services) { Services = services; }

}  // namespace plo
