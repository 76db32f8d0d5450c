/*
 * Implements the per-pixel colour filters and the HLS conversions they share; bytes 0, 1 and 2 of
 * a pixel hold blue, green and red. Each Apply asks PrepareWork for its working rectangle, stops
 * when that returns false, and then changes pixels in place through ForEachPixel. Brightness,
 * contrast, gamma and equalize first build a 256-entry table, so each pixel costs three lookups.
 * Hue/luminance/saturation and colour replacement go through RGBToHLS and HLSToRGB on the 0..240
 * scale. AddEditorControls names the settings an editor shows, and each PLO_PUBLISH lists them
 * with their getter, setter and default.
 */
#include "filters/ColorFilters.h"

#include "canvas/CanvasConst.h"

#include <cmath>

namespace plo {

namespace {

// Nearest integer, ties to even (the current rounding mode is never changed).
inline int RoundEven(double v) { return int(std::nearbyint(v)); }
// The double overload rounds ties to even before clamping, so 254.5 gives 254 and 255.5 gives 255.
inline uint8_t ClampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }
inline uint8_t ClampByte(double v) { return uint8_t(std::clamp(RoundEven(v), 0, 255)); }

// A 256-entry table applied to the three channels of every pixel.
using TChannelTable = std::array<uint8_t, 256>;

// H taken into 0..240 the way the dialog scale wraps it.
double WrapHue(double h) {
  // Only one wrap is made each way. Callers stay within it: RGBToHLS's h lies in about −40..200,
  // and HLSToRGB's x in −80..320.
  if (h < 0) h += 240;
  if (h > 240) h -= 240;
  return h;
}

}  // namespace

// ---- HLS -----------------------------------------------------------------------------------

THLS RGBToHLS(int r, int g, int b) {
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double sum = mx + mn;
  // Adds one half before the rounding. White (sum 510) gives 240.5, which rounds to 240, and black
  // gives 0.5, which rounds to 0, because ties go to even.
  const double luminance = (240.0 * sum + 255) / 510;
  THLS out;
  out.L = RoundEven(luminance);
  // Greys have no hue, so they report H 160 and S 0; HLSToRGB ignores H when S is 0.
  if (mx == mn) {
    out.H = 160;
    out.S = 0;
    return out;
  }
  const double delta = mx - mn;
  // Uses the unrounded luminance. Pure red has sum 255 and luminance 120.5, so it takes the second
  // form: (61200 + 127.5) / 255 = 240.5, which rounds to S 240.
  out.S = luminance <= 120 ? RoundEven((240 * delta + sum / 2) / sum)
                           : RoundEven((240 * delta + (510 - sum) / 2) / (510 - sum));
  // Each is 40·(mx − c)/delta plus one half: 0.5 for the largest channel and 40.5 for the
  // smallest. The halves cancel in the differences below.
  const double rd = (40 * (mx - r) + delta / 2) / delta;
  const double gd = (40 * (mx - g) + delta / 2) / delta;
  const double bd = (40 * (mx - b) + delta / 2) / delta;
  // Sectors are 40 wide: red-dominant hues centre on 0, green on 80 and blue on 160. Pure red
  // gives 40.5 − 40.5 = 0.
  const double h = r == mx ? bd - gd : g == mx ? 80 + rd - bd : 160 + gd - rd;
  out.H = RoundEven(WrapHue(h));
  return out;
}

void HLSToRGB(THLS hls, uint8_t* pixel) {
  // Brings negative hues into range as well: −10 becomes 230.
  const int h = ((hls.H % 240) + 240) % 240;
  const double l = std::clamp(hls.L, 0, 240), s = std::clamp(hls.S, 0, 240);
  if (s == 0) {
    pixel[0] = pixel[1] = pixel[2] = ClampByte(255 * l / 240);
    return;
  }
  // The +120 is half of 240. Red (H 0, L 120, S 240) gives m2 = 240.5 and m1 = −0.5.
  const double m2 = l > 120 ? l + s - (l * s + 120) / 240 : (l * (s + 240) + 120) / 240;
  const double m1 = 2 * l - m2;
  const auto channel = [&](double x) {
    x = WrapHue(x);
    int v;
    if (x < 40)
      v = RoundEven(m1 + ((m2 - m1) * x + 20) / 40);
    else if (x < 120)
      v = RoundEven(m2);
    else if (x < 160)
      v = RoundEven(m1 + ((m2 - m1) * (160 - x) + 20) / 40);
    else
      v = RoundEven(m1);
    // Rescales 0..240 to 0..255 with a half-step added. For red, v 240 gives 255.5, which clamps
    // to 255.
    return ClampByte((255.0 * v + 120) / 240);
  };
  // A channel's curve is flat at m2 over x 40..120. Red is read at H+80, so it peaks around H 0,
  // green around 80 and blue around 160, matching RGBToHLS's sectors.
  pixel[2] = channel(h + 80);
  pixel[1] = channel(h);
  pixel[0] = channel(h - 80);
}

// ---- amount --------------------------------------------------------------------------------

TAmountFilter::TAmountFilter(TCollection* collection, int amount, bool percent, bool onlyPositive)
    : TPloFilter(collection), FAmount(amount), FPercent(percent), FOnlyPositive(onlyPositive),
      FDefaultAmount(amount), FDefaultPercent(percent) {}

std::pair<int, int> TAmountFilter::EditorAmountRange() const {
  const int highest = FPercent ? 100 : 255;
  return {FOnlyPositive ? 0 : -highest, highest};
}

void TAmountFilter::AddEditorControls(IFilterEditorCreator& creator) {
  const auto [lowest, highest] = EditorAmountRange();
  creator.AddScroll(QStringLiteral("Amount"), lowest, highest);
  // creator is captured by reference, so it must outlive the check box that holds this callback.
  creator.AddCheckBox(QStringLiteral("Percent"), [this, &creator] {
    const auto [low, high] = EditorAmountRange();
    creator.SetScrollRange(QStringLiteral("Amount"), low, high);
  });
}

PLO_PUBLISH(TAmountFilter, TPloFilter, table) {
  // The defaults also go through DefaultAmount and DefaultPercent, which hold the values the
  // constructor was given (70 and true for gamma).
  table.Integer("Amount", &TAmountFilter::Amount, &TAmountFilter::SetAmount, 5)
      .InstanceDefault(&TAmountFilter::DefaultAmount);
  table.Bool("Percent", &TAmountFilter::Percent, &TAmountFilter::SetPercent, true)
      .InstanceDefault(&TAmountFilter::DefaultPercent);
}

// ---- invert, grey ----------------------------------------------------------------------------

void TInvertFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  ForEachPixel(work, [](uint8_t* p) {
    // ~ works on the byte promoted to int; cast back, it gives 255 − v.
    p[0] = uint8_t(~p[0]);
    p[1] = uint8_t(~p[1]);
    p[2] = uint8_t(~p[2]);
  });
}

QString TInvertFilter::Description() const { return CanvasConst::PloMsgFilterInvert; }

PLO_PUBLISH(TInvertFilter, TPloFilter, table) {}

void TGrayScaleFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  const auto set = [](uint8_t* p, int g) { p[0] = p[1] = p[2] = uint8_t(g); };
  switch (FMethod) {
    // The integer mean truncates: 255, 255, 254 gives 254. gmEye weights red (byte 2) most.
    // gmEye2's weights sum to 32, so >> 5 keeps white at 255. gmLight takes the truncated midpoint
    // of the largest and smallest channel.
    case gmSimple: ForEachPixel(work, [&](uint8_t* p) { set(p, (p[0] + p[1] + p[2]) / 3); }); break;
    case gmEye:
      ForEachPixel(work, [&](uint8_t* p) { set(p, RoundEven(0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0])); });
      break;
    case gmEye2: ForEachPixel(work, [&](uint8_t* p) { set(p, (11 * p[2] + 16 * p[1] + 5 * p[0]) >> 5); }); break;
    case gmLight:
      ForEachPixel(work, [&](uint8_t* p) {
        set(p, (std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) >> 1);
      });
      break;
  }
}

QString TGrayScaleFilter::Description() const { return CanvasConst::PloMsgFilterGrayScale; }

void TGrayScaleFilter::AddEditorControls(IFilterEditorCreator& creator) { creator.AddCombo(QStringLiteral("Method")); }

PLO_PUBLISH(TGrayScaleFilter, TPloFilter, table) {
  table.Enum("Method", &TGrayScaleFilter::Method, &TGrayScaleFilter::SetMethod, gmSimple);
}

// ---- brightness, contrast, gamma: one table per channel value ------------------------------

void TBrightnessFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work) || Amount() == 0) return;
  // The percentage goes through float first. An amount of 30 becomes 0.3000000119, times 255 is
  // 76.500003, which rounds to 77 rather than 76.
  const int delta = Percent() ? RoundEven(double(float(Amount() * 0.01)) * 255) : Amount();
  TChannelTable table;
  // The clamp stops a delta of 77 from wrapping: 200 maps to 255.
  for (int v = 0; v < 256; ++v) table[size_t(v)] = ClampByte(v + delta);
  ForEachPixel(work, [&](uint8_t* p) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  });
}

QString TBrightnessFilter::Description() const { return CanvasConst::PloMsgFilterBrightness; }

PLO_PUBLISH(TBrightnessFilter, TAmountFilter, table) {}

void TContrastFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  TChannelTable table;
  const float factor = float(Amount() * 0.01);
  for (int v = 0; v < 256; ++v) {
    // Integer division truncating toward zero, as the amounts are signed.
    const int64_t shift = Percent() ? int64_t(RoundEven(double(v) * double(factor))) * (v - 128) / 256
                                    : int64_t(Amount()) * (v - 128) / 256;
    table[size_t(v)] = uint8_t(std::clamp<int64_t>(v + shift, 0, 255));
  }
  ForEachPixel(work, [&](uint8_t* p) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  });
}

QString TContrastFilter::Description() const { return CanvasConst::PloMsgFilterContrast; }

PLO_PUBLISH(TContrastFilter, TAmountFilter, table) {}

void TGammaCorrectionFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  const double amount = std::abs(double(Amount()));
  // |Amount| is used, so the sign does not matter, and the 0.001 floor keeps an amount of 0 from
  // dividing by zero. At 70 %, 128 maps to 255 · 0.502^(1/0.7) ≈ 95.
  const double gamma = std::max(0.001, Percent() ? amount * 0.01 : amount / 255);
  TChannelTable table;
  // Entry 0 is set apart from the loop, which would otherwise take log(0).
  table[0] = 0;
  for (int v = 1; v < 256; ++v) table[size_t(v)] = ClampByte(255 * std::exp(std::log(v / 255.0) / gamma));
  ForEachPixel(work, [&](uint8_t* p) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  });
}

QString TGammaCorrectionFilter::Description() const { return CanvasConst::PloMsgFilterGammaCorrection; }

PLO_PUBLISH(TGammaCorrectionFilter, TAmountFilter, table) {}

// ---- colour shift, hue/luminance/saturation, replacement, sepia ------------------------------

void TColorFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work) || (FRed == 0 && FGreen == 0 && FBlue == 0)) return;
  // Copied into locals so the lambda captures plain values.
  const int red = FRed, green = FGreen, blue = FBlue;
  ForEachPixel(work, [=](uint8_t* p) {
    // The byte and the signed shift add as int, so the int ClampByte limits the sum to 0..255.
    p[0] = ClampByte(p[0] + blue);
    p[1] = ClampByte(p[1] + green);
    p[2] = ClampByte(p[2] + red);
  });
}

QString TColorFilter::Description() const { return CanvasConst::PloMsgFilterColor; }

void TColorFilter::AddEditorControls(IFilterEditorCreator& creator) {
  for (const char* channel : {"Red", "Green", "Blue"}) creator.AddScroll(QString::fromLatin1(channel), -255, 255);
}

PLO_PUBLISH(TColorFilter, TPloFilter, table) {
  table.Integer("Red", &TColorFilter::Red, &TColorFilter::SetRed, 0);
  table.Integer("Green", &TColorFilter::Green, &TColorFilter::SetGreen, 0);
  table.Integer("Blue", &TColorFilter::Blue, &TColorFilter::SetBlue, 0);
}

void THueLumSatFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work) || (FHue == 0 && FLuminance == 0 && FSaturation == 0)) return;
  const THLS change{FHue, FLuminance, FSaturation};
  ForEachPixel(work, [=](uint8_t* p) {
    // The sums are not wrapped here: HLSToRGB takes H modulo 240 and clamps L and S. Hue +255 on H
    // 0 gives 255, read as 15.
    THLS hls = RGBToHLS(p[2], p[1], p[0]);
    hls.H += change.H;
    hls.L += change.L;
    hls.S += change.S;
    HLSToRGB(hls, p);
  });
}

QString THueLumSatFilter::Description() const { return CanvasConst::PloMsgFilterHueLumSat; }

void THueLumSatFilter::AddEditorControls(IFilterEditorCreator& creator) {
  for (const char* part : {"Hue", "Luminance", "Saturation"}) creator.AddScroll(QString::fromLatin1(part), -255, 255);
}

PLO_PUBLISH(THueLumSatFilter, TPloFilter, table) {
  table.Integer("Hue", &THueLumSatFilter::Hue, &THueLumSatFilter::SetHue, 0);
  table.Integer("Luminance", &THueLumSatFilter::Luminance, &THueLumSatFilter::SetLuminance, 0);
  table.Integer("Saturation", &THueLumSatFilter::Saturation, &THueLumSatFilter::SetSaturation, 0);
}

void TColorReplaceFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  const uint8_t red = uint8_t(GetRValue(FColor)), green = uint8_t(GetGValue(FColor)),
                blue = uint8_t(GetBValue(FColor));
  const int from = FFromValue, to = FToValue;
  // The test is inclusive at both ends, so FromValue above ToValue matches nothing. H and L never
  // exceed 240, so any ToValue of 240 or more covers the top of the scale.
  const bool byHue = FMethod == cmRGB;
  ForEachPixel(work, [=](uint8_t* p) {
    const THLS hls = RGBToHLS(p[2], p[1], p[0]);
    const int component = byHue ? hls.H : hls.L;
    if (component < from || component > to) return;
    p[0] = blue;
    p[1] = green;
    p[2] = red;
  });
}

QString TColorReplaceFilter::Description() const { return CanvasConst::PloMsgFilterColorReplace; }

void TColorReplaceFilter::AddEditorControls(IFilterEditorCreator& creator) {
  creator.AddColor(QStringLiteral("Color"));
  creator.AddCombo(QStringLiteral("Method"));
  creator.AddInteger(QStringLiteral("FromValue"), 0, 255);
  creator.AddInteger(QStringLiteral("ToValue"), 0, 255);
}

PLO_PUBLISH(TColorReplaceFilter, TPloFilter, table) {
  table.Color("Color", &TColorReplaceFilter::Color, &TColorReplaceFilter::SetColor, 0xFFFFFF);
  table.Enum("Method", &TColorReplaceFilter::Method, &TColorReplaceFilter::SetMethod, cmRGB);
  table.Integer("FromValue", &TColorReplaceFilter::FromValue, &TColorReplaceFilter::SetFromValue, 0).Range(0, 255);
  table.Integer("ToValue", &TColorReplaceFilter::ToValue, &TColorReplaceFilter::SetToValue, 0).Range(0, 255);
}

void TSepiaFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  ForEachPixel(work, [](uint8_t* p) {
    // The originals are copied first so the three outputs are all computed from the unchanged
    // pixel. White becomes 255, 255, 239.
    const double red = p[2], green = p[1], blue = p[0];
    p[2] = ClampByte(0.393 * red + 0.769 * green + 0.189 * blue);
    p[1] = ClampByte(0.349 * red + 0.686 * green + 0.168 * blue);
    p[0] = ClampByte(0.272 * red + 0.534 * green + 0.131 * blue);
  });
}

QString TSepiaFilter::Description() const { return CanvasConst::PloMsgFilterSepia; }

PLO_PUBLISH(TSepiaFilter, TPloFilter, table) {}

// ---- equalize --------------------------------------------------------------------------------

void TEqualizeFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  // The rectangle is inclusive; the one-pixel border is left out of both the measuring and the
  // mapping.
  const TRect inner(work.Left + 1, work.Top + 1, work.Right - 1, work.Bottom - 1);
  // A working rectangle two pixels or fewer across (for example 0..1 becomes 1..0) has no interior
  // and is left unchanged.
  if (inner.Right < inner.Left || inner.Bottom < inner.Top) return;
  // Each row's lowest and highest value per channel (sized before the rows run), then the
  // whole interior's.
  struct TRange {
    std::array<uint8_t, 3> Low{255, 255, 255}, High{0, 0, 0};
  };
  std::vector<TRange> rows(size_t(inner.Bottom - inner.Top + 1));
  const int bpp = PixelBytes();
  ForEachRow(inner.Top, inner.Bottom, inner.Right - inner.Left + 1, [&](int y) {
    TRange& range = rows[size_t(y - inner.Top)];
    // Lines gives row pointers, and bpp steps a whole pixel, but only its first three bytes are
    // read.
    const uint8_t* p = Lines[size_t(y)] + size_t(inner.Left) * size_t(bpp);
    for (int x = inner.Left; x <= inner.Right; ++x, p += bpp)
      for (size_t c = 0; c < 3; ++c) {
        range.Low[c] = std::min(range.Low[c], p[c]);
        range.High[c] = std::max(range.High[c], p[c]);
      }
  });
  TRange all;
  for (const TRange& row : rows)
    for (size_t c = 0; c < 3; ++c) {
      all.Low[c] = std::min(all.Low[c], row.Low[c]);
      all.High[c] = std::max(all.High[c], row.High[c]);
    }
  // A range that already spans 0..255 in every channel maps each value to itself, so the image is
  // left unchanged.
  if (all.Low == std::array<uint8_t, 3>{0, 0, 0} && all.High == std::array<uint8_t, 3>{255, 255, 255}) return;
  std::array<TChannelTable, 3> tables;
  for (size_t c = 0; c < 3; ++c) {
    const int low = all.Low[c], high = all.High[c];
    // A flat channel gets k 0 and maps to 0. With low 50 and high 200, k is 1.7, so 100 becomes
    // 85, 40 clamps to 0 and 200 becomes 255.
    const double k = high == low ? 0 : 255.0 / (high - low);
    for (int v = 0; v < 256; ++v) tables[c][size_t(v)] = ClampByte((v - low) * k);
  }
  ForEachPixel(inner, [&](uint8_t* p) {
    p[0] = tables[0][p[0]];
    p[1] = tables[1][p[1]];
    p[2] = tables[2][p[2]];
  });
}

QString TEqualizeFilter::Description() const { return CanvasConst::PloMsgFilterEqualize; }

PLO_PUBLISH(TEqualizeFilter, TPloFilter, table) {}

}  // namespace plo
