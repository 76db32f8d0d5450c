/*
 * Implements a single-precision 3D point that signals its owner once per change, the block whose
 * location and size are two such points, and a per-item list of owned blocks. Each point setter
 * goes through SetXYZ, so a block's Changed hook runs at most once per setter call. The list keeps
 * the rule that its last entry is never empty: SetBlock, Deleted, Swapped and Read trim trailing
 * empty entries, and Inserted never adds one at the end. Read rebuilds the list from a stored
 * collection and creates each block through the class registry, which RegisterVisualBlock fills.
 */
#include "canvas/VisualBlock.h"

#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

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
  // Setting equal values is a no-op with no notification, so Assign from an identical point stays
  // silent.
  if (x == FX && y == FY && z == FZ) return;
  FX = x;
  FY = y;
  FZ = z;
  Changed();
}

TPoint3D TPointXYZFloat::Point() const {
  // Each coordinate is rounded separately, e.g. (2.4, 7.6, -0.2) gives (2, 8, 0).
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
        // A stored false leaves Z unchanged.
        if (r.ReadBoolean()) SetZ(0);
      },
      [](TWriter& w) { w.WriteBoolean(true); }, FDefault != 0 && FZ == 0);
}

PLO_PUBLISH(TPointXYZFloat, TPersistent, table) {
  // The instance default is used instead of the 0.0 shown, so a Size coordinate is stored only
  // when it differs from 100 and a Location coordinate only when it differs from 0.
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
  // E.g. r = (10, 20, 50, 80), a = 0, b = 30 and height = 200 give a Location of (30, 15, 150) and
  // a Size of (40, 30, 60). The two SetXYZ calls can each trigger Changed.
  FLocation.SetXYZ(float((r.Left + r.Right) * 0.5), float((a + b) * 0.5), float(height - (r.Top + r.Bottom) * 0.5));
  FSize.SetXYZ(float(std::abs(double(r.Right) - r.Left)), float(std::abs(a - b)),
               float(std::abs(double(r.Bottom) - r.Top)));
}

PLO_PUBLISH(TVisualBlock, TComponent, table) {
  table.Object("Location", [](TVisualBlock& b) -> TPersistent* { return b.Location(); });
  table.Object("Size", [](TVisualBlock& b) -> TPersistent* { return b.Size(); });
  table.Bool("IsCloneable", &TVisualBlock::IsCloneable, &TVisualBlock::SetIsCloneable, true);
}

// ---- TVisualBlocks ------------------------------------------------------------------------

TVisualBlock* TVisualBlocks::Block(int index) const {
  // Indexes past the end return null, the same as empty entries, since trailing empty entries are
  // trimmed.
  return index >= 0 && index < int(FItems.size()) ? FItems[size_t(index)].get() : nullptr;
}

void TVisualBlocks::SetBlock(int index, std::unique_ptr<TVisualBlock> block) {
  if (index < 0) return;
  if (index >= int(FItems.size())) {
    // Clearing an index past the end changes nothing, so the list does not grow with empty
    // entries.
    if (!block) return;
    // Growth fills the gap with empty entries, e.g. SetBlock(3, b) on an empty list gives [null,
    // null, null, b].
    FItems.resize(size_t(index) + 1);
  }
  FItems[size_t(index)] = std::move(block);
  // The list ends at its last block.
  while (!FItems.empty() && !FItems.back()) FItems.pop_back();
}

// The trimming invariant makes a non-empty list the same as one holding at least one block.
bool TVisualBlocks::Any() const { return !FItems.empty(); }

void TVisualBlocks::Inserted(int index) {
  // An insert at or past the end needs nothing, because the entries there are already empty.
  if (index >= 0 && index < int(FItems.size())) FItems.insert(FItems.begin() + index, nullptr);
}

// Deleting past the end is ignored. The erase shifts later blocks down one index, and trimming
// then restores the invariant.
void TVisualBlocks::Deleted(int index) {
  if (index < 0 || index >= int(FItems.size())) return;
  FItems.erase(FItems.begin() + index);
  while (!FItems.empty() && !FItems.back()) FItems.pop_back();
}

void TVisualBlocks::Swapped(int a, int b) {
  auto take = [this](int i) {
    return i >= 0 && i < int(FItems.size()) ? std::move(FItems[size_t(i)]) : std::unique_ptr<TVisualBlock>();
  };
  // Both entries are moved out before either is put back, so a == b reinserts the same block. E.g.
  // [A] with Swapped(0, 3) empties index 0, trims to [], and then gives [null, null, null, A].
  std::unique_ptr<TVisualBlock> atA = take(a), atB = take(b);
  SetBlock(a, std::move(atB));
  SetBlock(b, std::move(atA));
}

// A collection whose items are numbered by their item's index ("item [3]"), each with its
// block's class first ("Class = 'TVisualBlock'") and then the block's own properties.
void TVisualBlocks::Write(TWriter& writer) const {
  writer.WriteValue(vaCollection);
  for (size_t i = 0; i < FItems.size(); ++i) {
    // Empty entries are skipped, so the item index written next keeps the numbering.
    if (!FItems[i]) continue;
    writer.WriteInteger(int64_t(i));
    writer.WriteListBegin();
    writer.WriteStr(ClassProperty);
    writer.WriteString(FItems[i]->ClassType().Name());
    writer.WriteProperties(*FItems[i]);
    writer.WriteListEnd();
  }
  writer.WriteListEnd();
}

// The blocks go into the list as they are read: a reader that fails later sets back the
// values it gave them before it sets the list back, so they must live until then.
void TVisualBlocks::Read(TReader& reader, int itemCount, const std::function<QString(int index)>& indexError) {
  reader.CheckValue(vaCollection);
  FItems.clear();
  while (!reader.EndOfList()) {
    const TValueType tag = reader.NextValue();
    // The item index must be stored as an integer. Otherwise the message is built with index -1.
    if (tag != vaInt8 && tag != vaInt16 && tag != vaInt32 && tag != vaInt64) throw EReadError(indexError(-1));
    const int64_t index = reader.ReadInt64();
    if (index < 0 || index >= itemCount)
      throw EReadError(indexError(int(std::clamp<int64_t>(index, INT_MIN, INT_MAX))));
    reader.ReadListBegin();
    if (reader.ReadStr() != ClassProperty) throw EReadError(PlatformConsts::SInvalidPropertyPath);
    const QString className = reader.ReadString();
    const TClassInfo* info = GetClass(className);
    std::unique_ptr<TVisualBlock> block;
    // Only registered classes that derive from TVisualBlock are created. Any other name, or an
    // unknown name, ends in EClassNotFound.
    if (info && info->InheritsFrom(TVisualBlock::StaticClass()))
      block.reset(static_cast<TVisualBlock*>(info->CreateComponent(nullptr)));
    if (!block) throw EClassNotFound(PlatformConsts::SClassNotFound.arg(className));
    // Indexes may arrive in any order and with gaps, and the list grows to fit the largest one.
    if (FItems.size() <= size_t(index)) FItems.resize(size_t(index) + 1);
    FItems[size_t(index)] = std::move(block);
    reader.ReadProperties(*FItems[size_t(index)]);
  }
  reader.ReadListEnd();
  while (!FItems.empty() && !FItems.back()) FItems.pop_back();
}

// Needed before Read, since it looks up block classes by the stored name.
void RegisterVisualBlock() { RegisterClasses({&TVisualBlock::StaticClass(), &TPointXYZFloat::StaticClass()}); }

}  // namespace plo
