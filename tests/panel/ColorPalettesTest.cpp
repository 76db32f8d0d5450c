// The default palette, the named palettes and the chooser list.
#include "panel/ColorPalettes.h"

#include <gtest/gtest.h>

namespace plo {
namespace {

TEST(ColorPalettes, DefaultPaletteHasTheLibraryColoursInTColorByteOrder) {
  const TColorArray& p = DefaultColorPalette();
  ASSERT_EQ(p.size(), 20u);
  EXPECT_EQ(p[0], clRed);
  EXPECT_EQ(p[1], clGreen);
  EXPECT_EQ(p[3], clBlue);
  EXPECT_EQ(p[17], TColor(0xF0CAA6));  // #A6CAF0 written as RGB: red A6 in the lowest byte
  EXPECT_EQ(p[19], TColor(0xA4A0A0));
}

TEST(ColorPalettes, NamedPalettesByNumber) {
  TColorPalettes& palettes = ColorPalettes();
  ASSERT_EQ(palettes.Count(), 22);
  const struct {
    int index;
    const char* name;
    size_t count;
    TColor first;
  } cases[] = {
      {0, "Plotwise", 20, clRed},          {1, "Excel", 22, RGB(0x99, 0x99, 0xFF)},
      {4, "Solid", 8, clBlue},             {13, "Opera", 12, RGB(0x44, 0x66, 0xA3)},
      {16, "BlackIsBack", 4, RGB(0xC8, 0xE6, 0x5A)}, {21, "Seawash", 12, RGB(0xDC, 0x5C, 0x05)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(palettes.Strings(c.index), QString::fromLatin1(c.name));
    const TColorArray colors = palettes.Palette(c.index);
    ASSERT_EQ(colors.size(), c.count) << c.name;
    EXPECT_EQ(colors[0], c.first) << c.name;
  }
  EXPECT_TRUE(palettes.Palette(22).empty());
  EXPECT_TRUE(palettes.Palette(CustomPaletteIndex).empty());
}

TEST(ColorPalettes, ColoursRepeatAfterThePaletteEnds) {
  const TColorArray solid = ColorPalettes().Palette(4);
  // A chart with 25 series and the 8-colour palette: series 8 gets the first colour again.
  EXPECT_EQ(PaletteColor(solid, 8), solid[0]);
  EXPECT_EQ(PaletteColor(solid, 24), solid[0]);
  EXPECT_EQ(PaletteColor(solid, 13), solid[5]);
  // An empty (custom-less) palette falls back to the default one.
  EXPECT_EQ(PaletteColor({}, 21), DefaultColorPalette()[1]);
}

TEST(ColorPalettes, ChooserListWithAndWithoutDefault) {
  TStringList with, without;
  ColorPalettes().AddTo(with, true);
  ColorPalettes().AddTo(without, false);
  ASSERT_EQ(with.Count(), 23);
  ASSERT_EQ(without.Count(), 22);
  EXPECT_EQ(with[0], QStringLiteral("Default"));
  EXPECT_EQ(with[1], QStringLiteral("Plotwise"));
  EXPECT_EQ(without[9], QStringLiteral("Win. XP"));
}

}  // namespace
}  // namespace plo
