#include "canvas/VisualBlock.h"

#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace plo {

// ---- TPointXYZFloat ------------------------------------------------------------------------

TPointXYZFloat::TPointXYZFloat(TNotifyEvent onChange, float defaultValue)
    : OnChange(std::move(onChange)), FX(defaultValue), FY(defaultValue), FZ(defaultValue), FDefault(defaultValue) {}

void TPointXYZFloat::Changed() {
  if (OnChange) OnChange(this);
}

void TPointXYZFloat::SetX(float value) { SetXYZ(value, FY, FZ); }
void TPointXYZFloat::SetY(float value) { SetXYZ(FX, value, FZ); }
void TPointXYZFloat::SetZ(float value) { SetXYZ(FX, FY, value); }

void TPointXYZFloat::SetValue(float value) { SetXYZ(value, value, value); }

void TPointXYZFloat::SetXYZ(float x, float y, float z) {
  if (x == FX && y == FY && z == FZ) return;
  FX = x;
  FY = y;
  FZ = z;
  Changed();
}

TPoint3D TPointXYZFloat::Point() const {
  return {int(Round(double(FX))), int(Round(double(FY))), int(Round(double(FZ)))};
}

void TPointXYZFloat::Assign(const TPersistent& source) {
  if (const auto* p = dynamic_cast<const TPointXYZFloat*>(&source)) {
    SetXYZ(p->FX, p->FY, p->FZ);
    return;
  }
  TPersistent::Assign(source);
}

void TPointXYZFloat::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  filer.DefineProperty(
      QStringLiteral("ZZero"),
      [this](TReader& r) {
        if (r.ReadBoolean()) SetZ(0);
      },
      [](TWriter& w) { w.WriteBoolean(true); }, FDefault != 0 && FZ == 0);
}

PLO_PUBLISH(TPointXYZFloat, TPersistent, table) {
  table.Float("X", &TPointXYZFloat::X, &TPointXYZFloat::SetX, 0.0).InstanceDefault(&TPointXYZFloat::DefaultValue);
  table.Float("Y", &TPointXYZFloat::Y, &TPointXYZFloat::SetY, 0.0).InstanceDefault(&TPointXYZFloat::DefaultValue);
  table.Float("Z", &TPointXYZFloat::Z, &TPointXYZFloat::SetZ, 0.0).InstanceDefault(&TPointXYZFloat::DefaultValue);
}

// ---- TVisualBlock --------------------------------------------------------------------------

TVisualBlock::TVisualBlock(TComponent* owner)
    : TComponent(owner),
      FLocation([this](TPersistent*) { Changed(); }, 0),
      FSize([this](TPersistent*) { Changed(); }, 100) {}

void TVisualBlock::SetFromRect(const TRect& r, double a, double b, double height) {
  FLocation.SetXYZ(float((r.Left + r.Right) * 0.5), float((a + b) * 0.5), float(height - (r.Top + r.Bottom) * 0.5));
  FSize.SetXYZ(float(std::abs(double(r.Right) - r.Left)), float(std::abs(a - b)),
               float(std::abs(double(r.Bottom) - r.Top)));
}

PLO_PUBLISH(TVisualBlock, TComponent, table) {
  table.Object("Location", [](TVisualBlock& b) -> TPersistent* { return b.Location(); });
  table.Object("Size", [](TVisualBlock& b) -> TPersistent* { return b.Size(); });
  table.Bool("IsCloneable", &TVisualBlock::IsCloneable, &TVisualBlock::SetIsCloneable, true);
}

void RegisterVisualBlock() { RegisterClasses({&TVisualBlock::StaticClass(), &TPointXYZFloat::StaticClass()}); }

}  // namespace plo
