/*
 * Maps a registry-style key path onto a per-user QSettings store plus a group inside it, and reads
 * and writes typed values there. The constructor splits the path, opens the QSettings and enters
 * the group, so every later read, write, existence test, delete and name listing is relative to
 * that group. Reads fall back to the caller's default for absent or unparsable values. Each Plo…
 * helper opens the editor key for a single call.
 */
#include "platform/Settings.h"

#include <QRegularExpression>
#include <QSettings>

namespace plo {

const QString PloEditorKey = QStringLiteral("SOFTWARE\\Vantry Software\\Plotwise Pro\\Editor");

TRegistrySettings::TRegistrySettings(const QString& keyPath) {
  // Built once; a backslash or a slash each separates parts.
  static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
  QStringList parts = keyPath.split(separators, Qt::SkipEmptyParts);
  for (QString& p : parts) p = p.trimmed();
  parts.removeAll(QString());
  // Only a first SOFTWARE part is dropped; a later one stays as a group name.
  if (!parts.isEmpty() && parts.front().compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) == 0)
    parts.removeFirst();
  if (parts.isEmpty()) {
    FOrganisation = QStringLiteral("Plotwise");
    FApplication = QStringLiteral("Plotwise");
  } else {
    // With only an organisation part, the application and the group stay empty.
    FOrganisation = parts.takeFirst();
    if (!parts.isEmpty()) FApplication = parts.takeFirst();
    // The remaining parts nest as QSettings groups: A\B\C\D gives organisation A, application B
    // and group C/D.
    FGroup = parts.join(QLatin1Char('/'));
  }
  FSettings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, FOrganisation,
                                          FApplication);
  FSettings->setFallbacksEnabled(false);  // never read system-wide values
  if (!FGroup.isEmpty()) FSettings->beginGroup(FGroup);
}

TRegistrySettings::~TRegistrySettings() = default;  // QSettings writes on destruction

QString TRegistrySettings::FileName() const { return FSettings->fileName(); }

QString TRegistrySettings::ReadString(const QString& name, const QString& def) const {
  const QVariant v = FSettings->value(name);
  // Any stored value converts through toString, so a number written by WriteInteger reads back as
  // its digits.
  return v.isValid() ? v.toString() : def;
}

int TRegistrySettings::ReadInteger(const QString& name, int def) const {
  const QVariant v = FSettings->value(name);
  if (!v.isValid()) return def;
  bool ok = false;
  // Going through the text covers both stored numbers and strings: " 42 " reads as 42, while "4.2"
  // or "abc" gives the default.
  const int i = v.toString().trimmed().toInt(&ok);
  return ok ? i : def;
}

bool TRegistrySettings::ReadBool(const QString& name, bool def) const {
  const QVariant v = FSettings->value(name);
  if (!v.isValid()) return def;
  const QString s = v.toString().trimmed();
  // "TRUE" and "False" match too. "2" reads as true, "0" as false, and "yes" gives the default.
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const int i = s.toInt(&ok);
  return ok ? i != 0 : def;
}

void TRegistrySettings::WriteString(const QString& name, const QString& value) { FSettings->setValue(name, value); }

void TRegistrySettings::WriteInteger(const QString& name, int value) { FSettings->setValue(name, value); }

void TRegistrySettings::WriteBool(const QString& name, bool value) { FSettings->setValue(name, value); }

bool TRegistrySettings::ValueExists(const QString& name) const { return FSettings->contains(name); }

bool TRegistrySettings::DeleteValue(const QString& name) {
  // Checking first is what lets the result tell whether anything was there to remove.
  if (!FSettings->contains(name)) return false;
  FSettings->remove(name);
  return true;
}

// Values directly in the group only; subgroups are not listed.
QStringList TRegistrySettings::GetValueNames() const { return FSettings->childKeys(); }

void TRegistrySettings::Flush() { FSettings->sync(); }

QString PloReadRegistry(const QString& name, const QString& def) {
  // Each helper builds a temporary settings object; its destruction at the end of the statement
  // writes any change before the helper returns.
  return TRegistrySettings(PloEditorKey).ReadString(name, def);
}

void PloWriteRegistry(const QString& name, const QString& value) {
  TRegistrySettings(PloEditorKey).WriteString(name, value);
}

int PloReadRegistryInteger(const QString& name, int def) {
  return TRegistrySettings(PloEditorKey).ReadInteger(name, def);
}

void PloWriteRegistryInteger(const QString& name, int value) {
  TRegistrySettings(PloEditorKey).WriteInteger(name, value);
}

}  // namespace plo
