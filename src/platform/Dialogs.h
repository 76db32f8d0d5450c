#pragma once
// The modal dialogs the library opens. All of them go through one dialog provider, which a
// program or a test may replace: a test answers the dialogs itself, with no window manager
// and no one to click. The provider in place by default shows Qt's dialogs.
#include "platform/Component.h"
#include "platform/Colors.h"

#include <optional>
#include <vector>

namespace plo {

// What a dialog asking for a file to write shows.
struct TSaveFileRequest {
  QString Title;
  // Entries "Description (*.ext)|*.ext", joined by "|"; a pattern part may hold several
  // patterns separated by ";".
  QString Filter;
  int FilterIndex = 1;  // the entry shown first, from 1
  QString DefaultExtension;  // added to a name typed without one (no dot)
  QString FileName;          // proposed
};

// The user's answer: the file and the filter entry (from 1) in force when confirming.
struct TSaveFileAnswer {
  QString FileName;
  int FilterIndex = 1;
};

class TPrinter;

// Pages to print, from 1; From <= To.
struct TPageRange {
  int From = 1;
  int To = 1;
};

class TDialogProvider {
public:
  virtual ~TDialogProvider() = default;
  // Asks for the name of a file to write; nullopt when the user cancels. A provider that
  // answers only some of the dialogs (a test's) cancels this one.
  virtual std::optional<TSaveFileAnswer> SaveFileName(const TSaveFileRequest& /*request*/) { return std::nullopt; }
  // Asks for a colour, starting at `color`; nullopt when the user cancels. `fullOpen` shows
  // the custom-colour part expanded. `customColors` are the dialog's custom colours: they
  // are loaded into it and, when the user confirms, replaced by the ones it has then.
  virtual std::optional<TColor> ChooseColor(TColor color, bool fullOpen, std::vector<TColor>& customColors) = 0;
  // The page setup of `printer`'s current target (paper, orientation); false when the
  // user cancels, and then the printer is as it was. A provider that answers only some of
  // the dialogs cancels this one.
  virtual bool PrinterSetup(TPrinter& /*printer*/) { return false; }
  // The print dialog of `printer` asking which of the pages `available` (From .. To) to
  // print, starting at `available`; nullopt when the user cancels. The answer lies within
  // `available`. A provider that answers only some of the dialogs cancels this one.
  virtual std::optional<TPageRange> PrintPageRange(TPrinter& /*printer*/, TPageRange /*available*/) {
    return std::nullopt;
  }
};

// The provider in use.
TDialogProvider& DialogProvider();
// Puts `provider` in place (not owned: it must outlive its use); null puts the default
// back.
void SetDialogProvider(TDialogProvider* provider);

PLO_ENUM(TColorDialogOption, cdFullOpen)
using TColorDialogOptions = TSet<TColorDialogOption>;

// The colour dialog as a component: Execute asks the provider, starting at Color.
class TColorDialog : public TComponent {
  PLO_CLASS(TColorDialog)
public:
  explicit TColorDialog(TComponent* owner) : TComponent(owner) {}

  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  TColorDialogOptions Options() const { return FOptions; }
  void SetOptions(TColorDialogOptions value) { FOptions = value; }
  // Loaded into the dialog, and updated from it when the user confirms.
  std::vector<TColor> CustomColors;

  // True when the user confirmed; Color is then the chosen colour.
  bool Execute();

private:
  TColor FColor = clBlack;
  TColorDialogOptions FOptions;
};

void RegisterDialogs();

}  // namespace plo
