#pragma once
// Per-user settings in the shape of the library's registry access, stored with QSettings.
//
// A key path "SOFTWARE\<organisation>\<application>\<group>\<subgroup>…" maps to
// QSettings(organisation, application) and the group "<group>/<subgroup>…":
//   "SOFTWARE\Vantry Software\Plotwise Pro\Editor" → organisation "Vantry Software",
//   application "Plotwise Pro", group "Editor".
// The leading "SOFTWARE" is optional (and matched ignoring case); "\" and "/" both separate
// parts, empty parts are skipped. A path with only an organisation stores in the
// organisation's own file; an empty path uses organisation "Plotwise", application
// "Plotwise".
//
// On Linux the values live in $XDG_CONFIG_HOME/<organisation>/<application>.conf (the
// tests point XDG_CONFIG_HOME at a temporary folder).
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace plo {

class TRegistrySettings {
public:
  explicit TRegistrySettings(const QString& keyPath);
  ~TRegistrySettings();  // writes pending changes
  TRegistrySettings(const TRegistrySettings&) = delete;
  TRegistrySettings& operator=(const TRegistrySettings&) = delete;

  const QString& Organisation() const { return FOrganisation; }
  const QString& Application() const { return FApplication; }
  const QString& Group() const { return FGroup; }
  // The file that holds the values.
  QString FileName() const;

  // Reads return the default when the value does not exist or, for integers and Booleans,
  // when the stored text is not one ("abc" read as an integer gives the default).
  QString ReadString(const QString& name, const QString& def = QString()) const;
  int ReadInteger(const QString& name, int def = 0) const;
  bool ReadBool(const QString& name, bool def = false) const;  // "true"/"false" or an integer
  void WriteString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, int value);
  void WriteBool(const QString& name, bool value);

  bool ValueExists(const QString& name) const;
  // True when the value existed.
  bool DeleteValue(const QString& name);
  // The names of the values directly under the key.
  QStringList GetValueNames() const;
  // Writes pending changes to the file now.
  void Flush();

private:
  QString FOrganisation;
  QString FApplication;
  QString FGroup;
  std::unique_ptr<QSettings> FSettings;
};

// The library's editor key, "SOFTWARE\Vantry Software\Plotwise Pro\Editor".
extern const QString PloEditorKey;

// A string value of the editor key (the default when it does not exist), and writing one.
QString PloReadRegistry(const QString& name, const QString& def = QString());
void PloWriteRegistry(const QString& name, const QString& value);
// An integer value of the editor key ("DefaultPalette", "ExportWidth", …).
int PloReadRegistryInteger(const QString& name, int def);
void PloWriteRegistryInteger(const QString& name, int value);

}  // namespace plo
