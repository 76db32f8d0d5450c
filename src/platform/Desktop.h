#pragma once
// The desktop's services the library hands files to: a new e-mail message with a file
// attached, and opening a file with the program the desktop associates with its type.
// One replaceable provider, as the dialogs have (a test fakes the mailer); the one in
// place by default runs the freedesktop.org helpers `xdg-email` and `xdg-open`.
#include <QString>

namespace plo {

class TDesktopServices {
public:
  virtual ~TDesktopServices() = default;
  // Whether a message with an attachment can be started at all.
  virtual bool MailAvailable() = 0;
  // Starts a message with `subject` and the file at `attachmentPath` attached (shown as
  // `attachmentName`). 0: handed to the user's mail program; 1: the user cancelled; any
  // other value is a failure code.
  virtual int SendMail(const QString& subject, const QString& attachmentPath, const QString& attachmentName) = 0;
  // Opens the file with the desktop's program for its type; false when that failed.
  virtual bool OpenFile(const QString& path) = 0;
};

// The failure codes the default mailer gives: the helper's exit status plus this, so that
// none reads as "sent" or "cancelled".
inline constexpr int MailHelperFailureBase = 100;

// The provider in use.
TDesktopServices& DesktopServices();
// Puts `services` in place (not owned: it must outlive its use); null puts the default
// back.
void SetDesktopServices(TDesktopServices* services);

}  // namespace plo
