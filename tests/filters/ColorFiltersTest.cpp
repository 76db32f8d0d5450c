// The colour filters pixel by pixel, against values worked out by hand from their formulas.
#include "filters/ImageFilters.h"
#include "FilterTestSupport.h"

#include <functional>
#include <memory>

namespace plo {
namespace {

using test::Grey;
using test::PixelsOf;
using test::SetPixels;
using test::TPixelRows;
using test::TRGB;

// Returns a factory that builds a new F each time it is called and applies setUp if one was given.
// Every case therefore starts from a filter with no leftover state, and an empty setUp leaves the
// filter's defaults.
template <class F>
std::function<std::unique_ptr<TPloFilter>()> Make(std::function<void(F&)> setUp = {}) {
  return [setUp] {
    auto f = std::make_unique<F>();
    if (setUp) setUp(*f);
    return std::unique_ptr<TPloFilter>(std::move(f));
  };
}

struct TPixelCase {
  const char* Name;
  std::function<std::unique_ptr<TPloFilter>()> Filter;
  std::vector<TRGB> In, Out;  // one row of pixels
};

TEST(ColorFilters, EachPixelBecomesWhatItsFormulaGives) {
  const TPixelCase cases[] = {
      {"invert complements every channel", Make<TInvertFilter>(), {{10, 200, 255}, {0, 128, 1}},
       {{245, 55, 0}, {255, 127, 254}}},
      // (91 + 60 + 30) div 3 = 60
      {"grey simple: the mean, truncated", Make<TGrayScaleFilter>(), {{30, 60, 91}}, {Grey(60)}},
      // 0.299·100 + 0.587·150 + 0.114·200 = 140.75
      {"grey eye: weighted and rounded",
       Make<TGrayScaleFilter>([](auto& f) { f.SetMethod(gmEye); }), {{100, 150, 200}}, {Grey(141)}},
      // (1100 + 2400 + 1000) shr 5 = 140 (140.6 truncated)
      {"grey eye2: integer weights shifted",
       Make<TGrayScaleFilter>([](auto& f) { f.SetMethod(gmEye2); }), {{100, 150, 200}}, {Grey(140)}},
      // (200 + 10) shr 1
      {"grey light: mid-range", Make<TGrayScaleFilter>([](auto& f) { f.SetMethod(gmLight); }), {{10, 150, 200}},
       {Grey(105)}},
      // 5 % of 255 = 12.75, rounded to 13
      {"brightness 5 %", Make<TBrightnessFilter>(), {{100, 250, 0}}, {{113, 255, 13}}},
      {"brightness −20 absolute clamps at 0",
       Make<TBrightnessFilter>([](auto& f) {
         f.SetAmount(-20);
         // With percent off, -20 is subtracted directly: 10 clamps to 0, 100 gives 80, 255 gives
         // 235.
         f.SetPercent(false);
       }),
       {{10, 100, 255}},
       {{0, 80, 235}}},
      // v + 64·(v − 128) div 256: 200 + 18; 50 + (−4992 div 256 = −19, toward zero); 128 stays
      {"contrast 64 absolute",
       Make<TContrastFilter>([](auto& f) {
         f.SetAmount(64);
         f.SetPercent(false);
       }),
       {{200, 50, 128}},
       {{218, 31, 128}}},
      // f = 0.5: 200 + 100·72 div 256 = 228; 10 + 5·(−118) div 256 = 8;
      // 255 + 128·127 div 256 (round(127.5) is 128, ties to even) = 318 → 255
      {"contrast 50 %", Make<TContrastFilter>([](auto& f) { f.SetAmount(50); }), {{200, 10, 255}},
       {{228, 8, 255}}},
      // γ = 0.5: 255·(v/255)² → 128: 64.25, 64: 16.06
      {"gamma 50 %", Make<TGammaCorrectionFilter>([](auto& f) { f.SetAmount(50); }), {{128, 255, 64}, {0, 1, 2}},
       {{64, 255, 16}, {0, 0, 0}}},
      {"colour shift clamps each channel",
       Make<TColorFilter>([](auto& f) {
         // Shifts are added per channel and clamped: 250+20 gives 255, 20-30 gives 0, 0+300 gives
         // 255.
         f.SetRed(20);
         f.SetGreen(-30);
         f.SetBlue(300);
       }),
       {{250, 20, 0}},
       {{255, 0, 255}}},
      // 0.393·10 + 0.769·20 + 0.189·30 = 24.98; 22.25; 17.33. White: 344.5, 306.8, 238.9
      {"sepia", Make<TSepiaFilter>(), {{10, 20, 30}, {255, 255, 255}}, {{25, 22, 17}, {255, 255, 239}}},
      // red is hue 0: a third of the circle on is pure green
      {"hue + 80 turns red to green", Make<THueLumSatFilter>([](auto& f) { f.SetHue(80); }), {{255, 0, 0}},
       {{0, 255, 0}}},
      // saturation 0 at luminance 120: 255·120/240 = 127.5, rounded to even 128
      {"saturation −240 greys out", Make<THueLumSatFilter>([](auto& f) { f.SetSaturation(-240); }),
       {{255, 0, 0}}, {Grey(128)}},
      {"luminance beyond the scale is held at white",
       Make<THueLumSatFilter>([](auto& f) { f.SetLuminance(255); }), {{255, 0, 0}, {0, 0, 0}},
       {{255, 255, 255}, {255, 255, 255}}},
      {"replace by hue: green (80) in 70..90",
       Make<TColorReplaceFilter>([](auto& f) {
         // Only pixels whose hue falls in 70..90 are replaced. Green (hue 80) becomes RGB(1, 2,
         // 3), and red (hue 0) is kept.
         f.SetColor(RGB(1, 2, 3));
         f.SetFromValue(70);
         f.SetToValue(90);
       }),
       {{0, 255, 0}, {255, 0, 0}},
       {{1, 2, 3}, {255, 0, 0}}},
      {"replace by luminance: black (0) in 0..10",
       Make<TColorReplaceFilter>([](auto& f) {
         f.SetColor(RGB(9, 8, 7));
         // cmHLS compares luminance. FromValue keeps its default, which must admit black's 0;
         // white's 240 is outside 0..10.
         f.SetMethod(cmHLS);
         f.SetToValue(10);
       }),
       {{0, 0, 0}, {255, 255, 255}},
       {{9, 8, 7}, {255, 255, 255}}},
  };
  // Each case filters a fresh one-row bitmap with a fresh filter, and the name identifies a
  // failing case.
  for (const auto& c : cases) {
    TBitmap b;
    SetPixels(b, {c.In});
    c.Filter()->Apply(b);
    EXPECT_EQ(PixelsOf(b), TPixelRows{c.Out}) << c.Name;
  }
}

TEST(ColorFilters, HLSOfTheDialogScale) {
  const struct {
    const char* Name;
    TRGB Colour;
    THLS Hls;
  } cases[] = {
      // L = (240·255 + 255)/510 = 120.5, to even 120; S = 240.5, to even 240
      {"red", {255, 0, 0}, {0, 120, 240}},
      {"green", {0, 255, 0}, {80, 120, 240}},
      {"blue", {0, 0, 255}, {160, 120, 240}},
      // no hue: 160 by convention; L = (240·256 + 255)/510 = 120.97
      {"grey", Grey(128), {160, 121, 0}},
      {"white", Grey(255), {160, 240, 0}},
      {"black", Grey(0), {160, 0, 0}},
      // mx 200, mn 100: L = (240·300 + 255)/510 = 141.7; above 120: S = (24000 + 105)/210 = 114.8;
      // G is the largest: H = 80 + Rd − Bd = 80 + 20.5 − 40.5 = 60
      {"olive-ish", {150, 200, 100}, {60, 142, 115}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RGBToHLS(c.Colour.R, c.Colour.G, c.Colour.B), c.Hls) << c.Name;
    uint8_t back[3];
    // HLSToRGB writes blue first: back[0] is blue and back[2] is red, as the comparisons below
    // read them.
    HLSToRGB(c.Hls, back);
    // The 0..240 scale has fewer steps than 0..255 and each of H, L and S is rounded: the
    // way back lands within two (the olive's blue comes back as 102).
    EXPECT_NEAR(back[2], c.Colour.R, 2) << c.Name;
    EXPECT_NEAR(back[1], c.Colour.G, 2) << c.Name;
    EXPECT_NEAR(back[0], c.Colour.B, 2) << c.Name;
  }
}

TEST(ColorFilters, SettingsThatChangeNothingLeaveThePixels) {
  const struct {
    const char* Name;
    std::function<std::unique_ptr<TPloFilter>()> Filter;
  } cases[] = {
      {"brightness 0", Make<TBrightnessFilter>([](auto& f) { f.SetAmount(0); })},
      {"contrast 0", Make<TContrastFilter>([](auto& f) { f.SetAmount(0); })},
      {"gamma 100 %", Make<TGammaCorrectionFilter>([](auto& f) { f.SetAmount(100); })},
      {"colour shift 0", Make<TColorFilter>()},
      {"hue, luminance, saturation 0", Make<THueLumSatFilter>()},
      // luminance ends at 240
      {"replace a luminance range beyond the scale", Make<TColorReplaceFilter>([](auto& f) {
         f.SetMethod(cmHLS);
         f.SetFromValue(241);
         f.SetToValue(255);
       })},
  };
  TBitmap original;
  // One 13×7 random image. Each case works on its own copy, so no filter sees another's output.
  test::SetRandomPixels(original, 13, 7, 5);
  for (const auto& c : cases) {
    TBitmap b;
    b.Assign(original);
    c.Filter()->Apply(b);
    EXPECT_EQ(PixelsOf(b), PixelsOf(original)) << c.Name;
  }
}

TEST(ColorFilters, InvertTwiceIsTheIdentity) {
  TBitmap original, b;
  test::SetRandomPixels(original, 17, 11, 1);
  b.Assign(original);
  TInvertFilter invert;
  invert.Apply(b);
  // One inversion must change the pixels; otherwise the check after the second would prove
  // nothing.
  EXPECT_NE(PixelsOf(b), PixelsOf(original));
  invert.Apply(b);
  EXPECT_EQ(PixelsOf(b), PixelsOf(original));
}

TEST(ColorFilters, EqualizeStretchesTheInteriorPerChannel) {
  // The interior is the middle 2×2. Red spans 10..95 (255/85 = 3 exactly), green 0..255
  // already, blue is flat (77) and becomes 0. The outer ring keeps its pixels.
  const TPixelRows in = {
      {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}},
      {{13, 14, 15}, {10, 0, 77}, {95, 255, 77}, {16, 17, 18}},
      {{19, 20, 21}, {40, 30, 77}, {53, 60, 77}, {22, 23, 24}},
      {{25, 26, 27}, {28, 29, 30}, {31, 32, 33}, {34, 35, 36}},
  };
  TPixelRows out = in;
  // Red maps (v-10)·3: 10→0, 95→255, 40→90, 53→129. Green already spans 0..255 and keeps 0, 255,
  // 30, 60. Flat blue becomes 0.
  out[1][1] = {0, 0, 0};
  out[1][2] = {255, 255, 0};
  out[2][1] = {90, 30, 0};
  out[2][2] = {129, 60, 0};
  TBitmap b;
  SetPixels(b, in);
  TEqualizeFilter().Apply(b);
  EXPECT_EQ(PixelsOf(b), out);
}

TEST(ColorFilters, EqualizeLeavesAnImageThatSpansEveryChannel) {
  // Across the interior 2×2, each channel already reaches both 0 and 255, so the stretch maps
  // every value to itself. The grey-9 ring is outside the interior.
  const TPixelRows in = {
      {Grey(9), Grey(9), Grey(9), Grey(9)},
      {Grey(9), {0, 255, 0}, {255, 0, 255}, Grey(9)},
      {Grey(9), Grey(40), Grey(200), Grey(9)},
      {Grey(9), Grey(9), Grey(9), Grey(9)},
  };
  TBitmap b;
  SetPixels(b, in);
  TEqualizeFilter().Apply(b);
  EXPECT_EQ(PixelsOf(b), in);
}

}  // namespace
}  // namespace plo
