#pragma once
// Image filters that change each pixel's colour on its own (invert, grey scale,
// brightness, contrast, gamma, colour shift, hue/luminance/saturation, colour
// replacement, sepia) and the contrast stretch (equalize). Channels are bytes 0..255;
// "clamp" keeps a result within them.
#include "filters/Filters.h"

namespace plo {

// Hue, luminance and saturation on the 0..240 scale of the classic colour dialog.
struct THLS {
  int H = 0, L = 0, S = 0;
  bool operator==(const THLS&) const = default;
};
THLS RGBToHLS(int r, int g, int b);
// H is taken modulo 240; L and S are pulled into 0..240. Writes bytes blue, green, red.
void HLSToRGB(THLS hls, uint8_t* pixel);

// A filter with one amount, absolute or a percentage.
class TAmountFilter : public TPloFilter {
  PLO_CLASS(TAmountFilter)
public:
  explicit TAmountFilter(TCollection* collection = nullptr, int amount = 5, bool percent = true,
                         bool onlyPositive = false);
  int Amount() const { return FAmount; }
  void SetAmount(int value) { SetSetting(FAmount, CheckedInteger("Amount", value)); }
  bool Percent() const { return FPercent; }
  void SetPercent(bool value) { SetSetting(FPercent, value); }
  // An editor offers 0.. only (else −100..100 as a percentage, −255..255 otherwise).
  bool OnlyPositive() const { return FOnlyPositive; }
  int DefaultAmount() const { return FDefaultAmount; }
  bool DefaultPercent() const { return FDefaultPercent; }
  // The amounts an editor offers: 0..100 as a percentage, else 0..255; from the negative
  // of that unless OnlyPositive.
  std::pair<int, int> EditorAmountRange() const;

protected:
  // Amount over EditorAmountRange, and Percent, whose click sets that range again.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  int FAmount;
  bool FPercent;
  const bool FOnlyPositive;
  const int FDefaultAmount;
  const bool FDefaultPercent;
};

// v → 255 − v.
class TInvertFilter : public TPloFilter {
  PLO_CLASS(TInvertFilter)
public:
  using TPloFilter::TPloFilter;
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
};

PLO_ENUM(TGrayMethod, gmSimple, gmEye, gmEye2, gmLight)

class TGrayScaleFilter : public TPloFilter {
  PLO_CLASS(TGrayScaleFilter)
public:
  using TPloFilter::TPloFilter;
  TGrayMethod Method() const { return FMethod; }
  void SetMethod(TGrayMethod value) { SetSetting(FMethod, value); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;

protected:
  // Method.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  TGrayMethod FMethod = gmSimple;
};

// Adds Amount (or Amount % of 255) to every channel.
class TBrightnessFilter : public TAmountFilter {
  PLO_CLASS(TBrightnessFilter)
public:
  explicit TBrightnessFilter(TCollection* collection = nullptr) : TAmountFilter(collection) {}
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
  void PrepareForGallery() override { SetAmount(30); }
};

// Moves every channel away from (or towards) the middle, 128.
class TContrastFilter : public TAmountFilter {
  PLO_CLASS(TContrastFilter)
public:
  explicit TContrastFilter(TCollection* collection = nullptr) : TAmountFilter(collection) {}
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
  void PrepareForGallery() override { SetAmount(60); }
};

// v → 255·(v/255)^(1/γ), γ = |Amount| % (or |Amount|/255), at least 0.001.
class TGammaCorrectionFilter : public TAmountFilter {
  PLO_CLASS(TGammaCorrectionFilter)
public:
  explicit TGammaCorrectionFilter(TCollection* collection = nullptr) : TAmountFilter(collection, 70, true, true) {}
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
};

// Adds a signed amount to each channel.
class TColorFilter : public TPloFilter {
  PLO_CLASS(TColorFilter)
public:
  using TPloFilter::TPloFilter;
  int Red() const { return FRed; }
  void SetRed(int value) { SetSetting(FRed, CheckedInteger("Red", value)); }
  int Green() const { return FGreen; }
  void SetGreen(int value) { SetSetting(FGreen, CheckedInteger("Green", value)); }
  int Blue() const { return FBlue; }
  void SetBlue(int value) { SetSetting(FBlue, CheckedInteger("Blue", value)); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;

protected:
  // Red, Green and Blue, each −255..255.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  int FRed = 0, FGreen = 0, FBlue = 0;
};

// Adds signed amounts to each pixel's hue, luminance and saturation.
class THueLumSatFilter : public TPloFilter {
  PLO_CLASS(THueLumSatFilter)
public:
  using TPloFilter::TPloFilter;
  int Hue() const { return FHue; }
  void SetHue(int value) { SetSetting(FHue, CheckedInteger("Hue", value)); }
  int Luminance() const { return FLuminance; }
  void SetLuminance(int value) { SetSetting(FLuminance, CheckedInteger("Luminance", value)); }
  int Saturation() const { return FSaturation; }
  void SetSaturation(int value) { SetSetting(FSaturation, CheckedInteger("Saturation", value)); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;

protected:
  // Hue, Luminance and Saturation, each −255..255.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  int FHue = 0, FLuminance = 0, FSaturation = 0;
};

PLO_ENUM(TColorMethod, cmRGB, cmHLS)

// Paints Color over every pixel whose hue (cmRGB) or luminance (cmHLS) lies in
// FromValue..ToValue.
class TColorReplaceFilter : public TPloFilter {
  PLO_CLASS(TColorReplaceFilter)
public:
  using TPloFilter::TPloFilter;
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { SetSetting(FColor, value); }
  TColorMethod Method() const { return FMethod; }
  void SetMethod(TColorMethod value) { SetSetting(FMethod, value); }
  uint8_t FromValue() const { return FFromValue; }
  void SetFromValue(int value) { SetSetting(FFromValue, std::clamp(CheckedInteger("FromValue", value), 0, 255)); }
  uint8_t ToValue() const { return FToValue; }
  void SetToValue(int value) { SetSetting(FToValue, std::clamp(CheckedInteger("ToValue", value), 0, 255)); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;

protected:
  // Color, Method, FromValue and ToValue (0..255).
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  TColor FColor = 0xFFFFFF;
  TColorMethod FMethod = cmRGB;
  uint8_t FFromValue = 0, FToValue = 0;
};

class TSepiaFilter : public TPloFilter {
  PLO_CLASS(TSepiaFilter)
public:
  using TPloFilter::TPloFilter;
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
};

// Stretches each channel of the rectangle's interior to span 0..255; a flat channel
// becomes 0.
class TEqualizeFilter : public TPloFilter {
  PLO_CLASS(TEqualizeFilter)
public:
  using TPloFilter::TPloFilter;
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
};

}  // namespace plo
