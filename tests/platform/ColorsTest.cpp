// Colours: values, the fixed system colour table, QColor conversion, identifiers, text.
#include <gtest/gtest.h>

#include <QSet>

#include "platform/Colors.h"
#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"

using namespace plo;

// Red sits in the lowest byte: RGB(0x12,0x34,0x56) gives 0x563412, and the GetRValue, GetGValue
// and GetBValue helpers take the bytes back out. System colours have the top byte set, so they are
// negative; the clNone and clDefault sentinels do not count as system colours.
TEST(Colors, RedIsInTheLowestByte) {
  EXPECT_EQ(RGB(255, 0, 0), clRed);
  EXPECT_EQ(RGB(0, 0, 255), clBlue);
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
  EXPECT_EQ(GetRValue(0x563412), 0x12);
  EXPECT_EQ(GetGValue(0x563412), 0x34);
  EXPECT_EQ(GetBValue(0x563412), 0x56);
  EXPECT_EQ(clNone, 0x1FFFFFFF);
  EXPECT_EQ(clDefault, 0x20000000);
  EXPECT_EQ(clBtnFace, static_cast<TColor>(0xFF00000F));
  EXPECT_LT(clBtnFace, 0);
  EXPECT_TRUE(IsSystemColor(clBtnFace));
  EXPECT_FALSE(IsSystemColor(clWhite));
  EXPECT_FALSE(IsSystemColor(clNone));
}

// Each system colour resolves through a fixed table, so exact values can be pinned, and ColorToRGB
// turns it into a plain colour. An index past the table, 200 here, gives black.
TEST(Colors, SystemColoursComeFromTheFixedTable) {
  struct Case { TColor color; const char* rgb; };
  const Case cases[] = {
      {clBtnFace, "#f0f0f0"},      {clWindow, "#ffffff"},         {clWindowText, "#000000"},
      {clHighlight, "#0078d7"},    {clHighlightText, "#ffffff"},  {clBtnShadow, "#a0a0a0"},
      {clBtnHighlight, "#ffffff"}, {clGrayText, "#6d6d6d"},       {clInfoBk, "#ffffe1"},
      {cl3DDkShadow, "#696969"},   {cl3DLight, "#e3e3e3"},        {clMenuHighlight, "#3399ff"},
      {clScrollBar, "#c8c8c8"},    {clActiveCaption, "#99b4d1"},  {clMenuBar, "#f0f0f0"},
      {clHotLight, "#0066cc"},     {clGradientActiveCaption, "#b9d1ea"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorToQColor(c.color).name(), QLatin1String(c.rgb)) << c.rgb;
    EXPECT_FALSE(IsSystemColor(ColorToRGB(c.color)));
  }
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(0x00, 0x78, 0xD7));
  EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack);  // beyond the table
}

// The two sentinels pass through unchanged; any other value loses its top byte, so 0x02123456
// becomes 0x123456.
TEST(Colors, ColorToRGBKeepsTheSentinelsAndMasksTheRest) {
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(clDefault), clDefault);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(0x02123456), 0x123456);
}

// clNone maps to a fully transparent QColor and clDefault to an invalid one. Going back,
// Qt::transparent gives clNone and a default-built QColor gives clDefault. Alpha is otherwise
// dropped, so alpha 128 still gives RGB(10,20,30), and an HSV colour converts through its RGB
// value.
TEST(Colors, QColorConversion) {
  EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
  EXPECT_EQ(ColorToQColor(RGB(1, 2, 3)), QColor(1, 2, 3));
  EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
  EXPECT_FALSE(ColorToQColor(clDefault).isValid());
  EXPECT_EQ(QColorToColor(QColor(10, 20, 30)), RGB(10, 20, 30));
  EXPECT_EQ(QColorToColor(QColor(10, 20, 30, 128)), RGB(10, 20, 30));
  EXPECT_EQ(QColorToColor(QColor(Qt::transparent)), clNone);
  EXPECT_EQ(QColorToColor(QColor()), clDefault);
  EXPECT_EQ(QColorToColor(QColor::fromHsv(0, 255, 255)), clRed);
  for (TColor c : {clRed, clBlue, clCream, clMedGray, clNone, clDefault})
    EXPECT_EQ(QColorToColor(ColorToQColor(c)), c);
}

// ColorToIdent writes the name into s and reports whether one exists. clLtGray comes back as
// clSilver, and an unnamed value like 0x123456 returns false. IdentToColor ignores case, so
// CLWHITE works.
TEST(Colors, Identifiers) {
  QString s;
  ASSERT_TRUE(ColorToIdent(clWhite, s));
  EXPECT_EQ(s, QStringLiteral("clWhite"));
  ASSERT_TRUE(ColorToIdent(clBtnFace, s));
  EXPECT_EQ(s, QStringLiteral("clBtnFace"));
  ASSERT_TRUE(ColorToIdent(clNone, s));
  EXPECT_EQ(s, QStringLiteral("clNone"));
  ASSERT_TRUE(ColorToIdent(clDefault, s));
  EXPECT_EQ(s, QStringLiteral("clDefault"));
  ASSERT_TRUE(ColorToIdent(clLtGray, s));
  EXPECT_EQ(s, QStringLiteral("clSilver"));
  EXPECT_FALSE(ColorToIdent(0x123456, s));

  int c = 0;
  ASSERT_TRUE(IdentToColor(QStringLiteral("clBtnFace"), c));
  EXPECT_EQ(c, clBtnFace);
  ASSERT_TRUE(IdentToColor(QStringLiteral("CLWHITE"), c));
  EXPECT_EQ(c, clWhite);
  ASSERT_TRUE(IdentToColor(QStringLiteral("clDkGray"), c));
  EXPECT_EQ(c, clDkGray);
  EXPECT_FALSE(IdentToColor(QStringLiteral("clNothing"), c));

  // Every row of the table round-trips, names are unique.
  QSet<QString> names;
  // Every row must map name to value and value back to the same name. Names are lowered before the
  // uniqueness check, and the count of 52 pins the table's size.
  for (const TIdentMapEntry& e : ColorIdentTable()) {
    const QString name = QString::fromLatin1(e.Name);
    EXPECT_FALSE(names.contains(name.toLower())) << e.Name;
    names.insert(name.toLower());
    int v = 0;
    ASSERT_TRUE(IdentToColor(name, v));
    EXPECT_EQ(v, e.Value);
    QString back;
    ASSERT_TRUE(ColorToIdent(e.Value, back));
    EXPECT_EQ(back, name);
  }
  EXPECT_EQ(names.size(), 52);

  // The property system's view of the same table.
  const TIdentMap& map = ColorIdents();
  // ColorIdents exposes the same names through IntToIdent and IdentToInt for the property system.
  ASSERT_TRUE(map.IntToIdent(clAqua, s));
  EXPECT_EQ(s, QStringLiteral("clAqua"));
  ASSERT_TRUE(map.IdentToInt(QStringLiteral("clInfoBk"), c));
  EXPECT_EQ(c, clInfoBk);
}

// A colour without a name is written as '$' and eight hex digits of its full value, top byte
// included, so SystemColor(99) becomes $FF000063. Decimal input is read as a signed 32-bit value:
// 255 is clRed, and -16777201 is 0xFF00000F, which is clBtnFace.
TEST(Colors, ColorTextRoundTrips) {
  EXPECT_EQ(ColorToString(clWhite), QStringLiteral("clWhite"));
  EXPECT_EQ(ColorToString(clWindowText), QStringLiteral("clWindowText"));
  EXPECT_EQ(ColorToString(RGB(0x12, 0x34, 0x56)), QStringLiteral("$00563412"));
  EXPECT_EQ(ColorToString(SystemColor(99)), QStringLiteral("$FF000063"));
  EXPECT_EQ(StringToColor(QStringLiteral("clRed")), clRed);
  EXPECT_EQ(StringToColor(QStringLiteral("$00563412")), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(StringToColor(QStringLiteral("$FF00000F")), clBtnFace);
  EXPECT_EQ(StringToColor(QStringLiteral("255")), clRed);
  EXPECT_EQ(StringToColor(QStringLiteral("-16777201")), clBtnFace);
  for (TColor c : {clBlack, clNone, clDefault, clBtnFace, RGB(1, 2, 3), SystemColor(77)})
    EXPECT_EQ(StringToColor(ColorToString(c)), c);
  // Each unreadable text must throw EConvertError, with the message being SInvalidInteger filled
  // in with the input.
  for (const char* bad : {"", "red", "$", "$GG", "12.5", "clWhit"}) {
    try {
      StringToColor(QString::fromUtf8(bad));
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), PlatformConsts::SInvalidInteger.arg(QString::fromUtf8(bad)));
    }
  }
}
