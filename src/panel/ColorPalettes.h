#pragma once
// Colour palettes: the library's default palette and the named palettes a chart selects
// by number (ColorPaletteIndex). A chart's own custom palette is a colour array kept by
// the chart; PaletteColor picks from it or from the default palette.
#include "platform/Colors.h"
#include "platform/Strings.h"

#include <vector>

namespace plo {

using TColorArray = std::vector<TColor>;

// The process-wide default palette (20 colours); a program may replace it at start-up.
TColorArray& DefaultColorPalette();

// The colour at `index` of `palette` (index modulo its length), or of the default
// palette when `palette` is empty.
TColor PaletteColor(const TColorArray& palette, int index);

// The palette numbers with a meaning of their own.
inline constexpr int DefaultPaletteIndex = 0;
inline constexpr int CustomPaletteIndex = -2;

// The named palettes: item i is the name of palette number i, index 0 the default
// palette. One process-wide instance, ColorPalettes().
class TColorPalettes : public TStringList {
  PLO_CLASS(TColorPalettes)
public:
  TColorPalettes();

  // The colours of palette `index`: the default palette for 0; empty for an index
  // outside the list.
  TColorArray Palette(int index) const;
  // Adds a named palette after the others; returns its number.
  int AddPalette(const QString& name, const TColorArray& colors);
  // Fills a list for a palette chooser: "Default" first when asked, then every name.
  void AddTo(TStrings& items, bool addDefault) const;

private:
  std::vector<TColorArray> FColors;  // parallel to the names; entry 0 unused (default)
};

TColorPalettes& ColorPalettes();

}  // namespace plo
