// Per-user settings: key paths, typed values, and where they are stored.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/Settings.h"

using namespace plo;

namespace {

// Where the shared test main points the per-user configuration.
QString TestConfigHome() { return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")); }

}  // namespace

TEST(Settings, KeyPathMapsToOrganisationApplicationAndGroup) {
  // In a backslash path the leading SOFTWARE segment is dropped. The next two segments become
  // organisation and application, and the rest becomes the group.
  TRegistrySettings editor(QStringLiteral("SOFTWARE\\Vantry Software\\Plotwise Pro\\Editor"));
  EXPECT_EQ(editor.Organisation(), QStringLiteral("Vantry Software"));
  EXPECT_EQ(editor.Application(), QStringLiteral("Plotwise Pro"));
  EXPECT_EQ(editor.Group(), QStringLiteral("Editor"));

  // Separators at the start and end are ignored. Segments after the application are joined with
  // '/' into a nested group, here A/B.
  TRegistrySettings deep(QStringLiteral("\\Software\\Org\\App\\A\\B\\"));
  EXPECT_EQ(deep.Organisation(), QStringLiteral("Org"));
  EXPECT_EQ(deep.Application(), QStringLiteral("App"));
  EXPECT_EQ(deep.Group(), QStringLiteral("A/B"));

  // Forward slashes also separate segments, and a path without SOFTWARE still yields organisation
  // and application. With no third segment the group is a null QString.
  TRegistrySettings noSoftware(QStringLiteral("Org/App"));
  EXPECT_EQ(noSoftware.Organisation(), QStringLiteral("Org"));
  EXPECT_EQ(noSoftware.Application(), QStringLiteral("App"));
  EXPECT_EQ(noSoftware.Group(), QString());
}

TEST(Settings, TypedValuesRoundTripThroughTheFile) {
  const QString key = QStringLiteral("SOFTWARE\\Plotwise Tests\\Settings Test\\Values");
  {
    // The writer goes out of scope before the reader below is built, so every read comes from a
    // new object on the same key.
    TRegistrySettings s(key);
    s.WriteString(QStringLiteral("Name"), QStringLiteral("TGDIPlusCanvas"));
    s.WriteInteger(QStringLiteral("Width"), -640);
    s.WriteBool(QStringLiteral("Flag"), true);
    s.WriteBool(QStringLiteral("Off"), false);
    s.WriteString(QStringLiteral("Text"), QStringLiteral("abc"));
  }
  TRegistrySettings s(key);  // a new object reads the file
  EXPECT_EQ(s.ReadString(QStringLiteral("Name")), QStringLiteral("TGDIPlusCanvas"));
  EXPECT_EQ(s.ReadInteger(QStringLiteral("Width"), 0), -640);
  EXPECT_TRUE(s.ReadBool(QStringLiteral("Flag"), false));
  EXPECT_FALSE(s.ReadBool(QStringLiteral("Off"), true));
  // An integer value can also be read back as its string form, "-640".
  EXPECT_EQ(s.ReadString(QStringLiteral("Width")), QStringLiteral("-640"));
  // Missing values and values of another kind give the default.
  EXPECT_EQ(s.ReadString(QStringLiteral("Missing"), QStringLiteral("def")), QStringLiteral("def"));
  EXPECT_EQ(s.ReadInteger(QStringLiteral("Missing"), 13), 13);
  // "abc" is not an integer, so ReadInteger falls back to 13. Likewise ReadBool on the same text
  // keeps its default, true.
  EXPECT_EQ(s.ReadInteger(QStringLiteral("Text"), 13), 13);
  EXPECT_TRUE(s.ReadBool(QStringLiteral("Text"), true));
  EXPECT_TRUE(s.ReadBool(QStringLiteral("Missing"), true));

  EXPECT_TRUE(s.ValueExists(QStringLiteral("Name")));
  EXPECT_FALSE(s.ValueExists(QStringLiteral("Missing")));
  EXPECT_TRUE(s.GetValueNames().contains(QStringLiteral("Width")));
  // DeleteValue reports whether a value was removed: true the first time, false for a name that is
  // already gone.
  EXPECT_TRUE(s.DeleteValue(QStringLiteral("Name")));
  EXPECT_FALSE(s.DeleteValue(QStringLiteral("Name")));
  EXPECT_FALSE(s.ValueExists(QStringLiteral("Name")));
  // Flushed before a new object is built on the key, so that object must see the deletion too.
  s.Flush();
  EXPECT_FALSE(TRegistrySettings(key).ValueExists(QStringLiteral("Name")));

  // Groups are separate: the parent key does not see the values.
  TRegistrySettings parent(QStringLiteral("SOFTWARE\\Plotwise Tests\\Settings Test"));
  EXPECT_FALSE(parent.ValueExists(QStringLiteral("Width")));
  // From the parent key, the child group's value can be reached with a slash path, "Values/Width".
  EXPECT_TRUE(parent.ValueExists(QStringLiteral("Values/Width")));
}

TEST(Settings, EditorKeyHelpers) {
  // The helpers work on PloEditorKey. A read with a default returns the default while nothing is
  // stored.
  EXPECT_EQ(PloReadRegistry(QStringLiteral("DefaultCanvas"), QStringLiteral("TGDIPlusCanvas")),
            QStringLiteral("TGDIPlusCanvas"));
  PloWriteRegistry(QStringLiteral("DefaultCanvas"), QStringLiteral("TPloCanvas3D"));
  EXPECT_EQ(PloReadRegistry(QStringLiteral("DefaultCanvas"), QStringLiteral("TGDIPlusCanvas")),
            QStringLiteral("TPloCanvas3D"));
  // The helper's value is stored under PloEditorKey, so a plain TRegistrySettings on that key
  // reads it.
  EXPECT_EQ(TRegistrySettings(PloEditorKey).ReadString(QStringLiteral("DefaultCanvas")), QStringLiteral("TPloCanvas3D"));
  EXPECT_EQ(PloReadRegistryInteger(QStringLiteral("DefaultPalette"), 13), 13);
  PloWriteRegistryInteger(QStringLiteral("DefaultPalette"), 4);
  EXPECT_EQ(PloReadRegistryInteger(QStringLiteral("DefaultPalette"), 13), 4);
  // Both values are removed, so the helpers fall back to their defaults again, as the last check
  // shows.
  TRegistrySettings(PloEditorKey).DeleteValue(QStringLiteral("DefaultCanvas"));
  TRegistrySettings(PloEditorKey).DeleteValue(QStringLiteral("DefaultPalette"));
  EXPECT_EQ(PloReadRegistry(QStringLiteral("DefaultCanvas"), QStringLiteral("x")), QStringLiteral("x"));
}

TEST(Settings, ValuesGoToTheTemporaryConfigurationFolderOnly) {
  const QString configHome = TestConfigHome();
  ASSERT_FALSE(configHome.isEmpty()) << "the test main must set XDG_CONFIG_HOME";
  const QString home = QDir::homePath();
  // The test configuration folder must not lie inside the user's real ~/.config, so nothing
  // written here can reach it.
  ASSERT_FALSE(QDir::cleanPath(configHome).startsWith(QDir::cleanPath(home + QStringLiteral("/.config"))));

  const QString userFile = home + QStringLiteral("/.config/Plotwise Tests/Where.conf");
  // The second path is the folder Qt uses for configuration in its test mode. Neither file may
  // appear because of this write.
  const QString qtTestFile = home + QStringLiteral("/.qttest/config/Plotwise Tests/Where.conf");
  const bool userFileBefore = QFileInfo::exists(userFile);
  const bool qtTestFileBefore = QFileInfo::exists(qtTestFile);
  QString fileName;
  {
    TRegistrySettings s(QStringLiteral("SOFTWARE\\Plotwise Tests\\Where\\Editor"));
    s.WriteString(QStringLiteral("Probe"), QStringLiteral("1"));
    s.Flush();
    fileName = s.FileName();
  }
  // Both paths are compared after cleanPath, with a trailing '/', so a sibling folder that only
  // shares the prefix does not match.
  EXPECT_TRUE(QDir::cleanPath(fileName).startsWith(QDir::cleanPath(configHome) + QLatin1Char('/'))) << fileName.toStdString();
  EXPECT_TRUE(QFileInfo::exists(fileName));
  EXPECT_EQ(QFileInfo::exists(userFile), userFileBefore);
  EXPECT_EQ(QFileInfo::exists(qtTestFile), qtTestFileBefore);
  // Both files must also have been absent before the write. Otherwise the unchanged-existence
  // checks above would prove nothing.
  EXPECT_FALSE(userFileBefore);
  EXPECT_FALSE(qtTestFileBefore);
}
