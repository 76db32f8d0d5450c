/*
 * Opens the library's modal dialogs through one replaceable provider; the default shows Qt's
 * dialogs and cancels at once when InteractiveDisplay() is false. It translates the library's
 * filter strings, colours and page ranges to and from Qt's forms. The provider pointer is shared
 * process-wide: SetDialogProvider changes what DialogProvider() and TColorDialog::Execute use from
 * then on.
 */
#include "platform/Dialogs.h"

#include "platform/Forms.h"
#include "platform/Printers.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace plo {

namespace {

// "Bitmaps (*.bmp)|*.bmp|JPEG files (*.jpg)|*.jpg;*.jpeg" as Qt's name filters: each
// description followed by its patterns in parentheses.
QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList names;
  // Description and patterns come in pairs, so a trailing part with no pattern part is dropped;
  // e.g. "Bitmaps (*.bmp)|*.bmp|JPEG files (*.jpg)|*.jpg;*.jpeg" gives "Bitmaps (*.bmp)" and "JPEG
  // files (*.jpg *.jpeg)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // The description's own "(...)" is cut so the patterns are not shown twice; a description that
    // starts with '(' is kept whole.
    if (const qsizetype open = description.lastIndexOf(QLatin1Char('(')); open > 0) description.truncate(open);
    names << QStringLiteral("%1 (%2)").arg(description.trimmed(), parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' ')));
  }
  return names;
}

// Qt's dialogs, run modal. Where no one could answer them (offscreen, minimal) they are
// cancelled at once instead of waiting forever.
class TQtDialogProvider : public TDialogProvider {
public:
  std::optional<TColor> ChooseColor(TColor color, bool fullOpen, std::vector<TColor>& customColors) override {
    if (!InteractiveDisplay()) return std::nullopt;
    (void)fullOpen;  // Qt's colour dialog always shows its custom colours
    // Qt keeps the custom colours process-wide; each dialog starts from the caller's.
    const int slotCount = QColorDialog::customCount();
    // Slots beyond the caller's list start white.
    for (int i = 0; i < slotCount; ++i)
      QColorDialog::setCustomColor(i, i < int(customColors.size()) ? ColorToQColor(customColors[size_t(i)])
                                                                   : QColor(Qt::white));
    QColorDialog dialog(ColorToQColor(color));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // On confirm the caller's list is resized to Qt's slot count, so it gains or loses entries to
    // match.
    customColors.resize(size_t(slotCount));
    for (int i = 0; i < slotCount; ++i) customColors[size_t(i)] = QColorToColor(QColorDialog::customColor(i));
    return QColorToColor(dialog.selectedColor());
  }

  std::optional<TSaveFileAnswer> SaveFileName(const TSaveFileRequest& request) override {
    if (!InteractiveDisplay()) return std::nullopt;
    QFileDialog dialog(nullptr, request.Title, request.FileName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.DefaultExtension);
    const QStringList names = QtNameFilters(request.Filter);
    dialog.setNameFilters(names);
    // An index outside 1..names.size() leaves Qt's default filter selected.
    if (request.FilterIndex >= 1 && request.FilterIndex <= names.size()) dialog.selectNameFilter(names[request.FilterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // The selected filter's position is turned back into a 1-based index; a filter not in the list
    // gives 0.
    return TSaveFileAnswer{dialog.selectedFiles().constFirst(), int(names.indexOf(dialog.selectedNameFilter())) + 1};
  }

  bool PrinterSetup(TPrinter& printer) override {
    if (!InteractiveDisplay()) return false;
    QPageSetupDialog dialog(printer.Handle());
    return dialog.exec() == QDialog::Accepted;
  }

  std::optional<TPageRange> PrintPageRange(TPrinter& printer, TPageRange available) override {
    if (!InteractiveDisplay()) return std::nullopt;
    QPrintDialog dialog(printer.Handle());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(available.From, available.To);
    dialog.setFromTo(available.From, available.To);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Any choice other than a page range means every available page.
    if (dialog.printRange() != QAbstractPrintDialog::PageRange) return available;
    // Qt keeps the numbers typed within the minimum and maximum; an inverted pair is put
    // in order.
    const int from = std::clamp(dialog.fromPage(), available.From, available.To);
    const int to = std::clamp(dialog.toPage(), available.From, available.To);
    return TPageRange{std::min(from, to), std::max(from, to)};
  }
};

TDialogProvider* Provider = nullptr;

}  // namespace

TDialogProvider& DialogProvider() {
  static TQtDialogProvider qtDialogs;
  // A null Provider falls back to the default, which is built on first use.
  return Provider ? *Provider : qtDialogs;
}

void SetDialogProvider(TDialogProvider* provider) { Provider = provider; }

bool TColorDialog::Execute() {
  // On cancel FColor is left unchanged; CustomColors is updated only when the user confirms.
  const std::optional<TColor> chosen = DialogProvider().ChooseColor(FColor, FOptions.Contains(cdFullOpen), CustomColors);
  if (!chosen) return false;
  FColor = *chosen;
  return true;
}

PLO_PUBLISH(TColorDialog, TComponent, table) {
  table.Color("Color", &TColorDialog::Color, &TColorDialog::SetColor, clBlack);
  table.Set("Options", &TColorDialog::Options, &TColorDialog::SetOptions, TColorDialogOptions{});
}

void RegisterDialogs() { RegisterClasses({&TColorDialog::StaticClass()}); }

}  // namespace plo
