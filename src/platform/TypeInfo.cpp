/*
 * Implements the run-time type tables: enumeration name lists parsed from enumerator text, the
 * storage, default and range rules of each property, class descriptions that merge their parent's
 * properties, a process-wide class registry keyed by lower-case name, and property access by
 * dotted path plus table-driven copying. A TClassInfo fills its own properties through its publish
 * function and then calls Finish, which copies the parent's already finished list and map. The
 * registry is guarded by one mutex, and every lookup first runs PloEnsureInitialized. Reading,
 * writing and copying all go through the getter and setter functions stored in each TPropInfo.
 */
#include "platform/TypeInfo.h"

#include "Initialize.h"
#include "platform/Component.h"
#include "platform/PlatformConsts.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace plo {

using namespace PlatformConsts;

// ---- TEnumInfo -------------------------------------------------------------------------------

TEnumInfo::TEnumInfo(const char* typeName, const char* commaNames) : FTypeName(QString::fromLatin1(typeName)) {
  // Empty parts are skipped, so a trailing comma adds no name: "daSum, daCount" gives daSum at
  // ordinal 0 and daCount at ordinal 1.
  for (const QString& part : QString::fromLatin1(commaNames).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QString name = part.trimmed();
    // An explicit value ("a = 0") keeps only the name; the library's enums are contiguous.
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    // For "a = 0" the '=' is at index 2, so left(2) gives "a ", trimmed to "a". The written value
    // is dropped, and a name's ordinal is its position in the list.
    if (eq >= 0) name = name.left(eq).trimmed();
    FNames.append(name);
  }
}

QString TEnumInfo::Name(int ordinal) const {
  // Both a negative ordinal and one past the end give an empty QString.
  return ordinal >= 0 && ordinal < FNames.size() ? FNames[ordinal] : QString();
}

// This is a linear search. Where two names differ only in case, the first one wins.
int TEnumInfo::Ordinal(const QString& name) const {
  for (int i = 0; i < FNames.size(); ++i)
    if (FNames[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// ---- TPropInfo -------------------------------------------------------------------------------

bool TPropInfo::ReadOnly() const {
  // Ordinal kinds are read-only when no SetOrd was bound; for example, Bool with a nullptr setter
  // leaves it empty. Object, Collection and Event are never read-only here because they are
  // changed through the object or handler itself.
  switch (Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64:
    case TPropKind::Enumeration:
    case TPropKind::Set:
    case TPropKind::Boolean: return !SetOrd;
    case TPropKind::Float: return !SetFloat;
    case TPropKind::String: return !SetStr;
    case TPropKind::Component: return !SetComponent;
    case TPropKind::Object:
    case TPropKind::Collection:
    case TPropKind::Event: return false;
  }
  return true;
}

namespace {

// A range's number as a message spells it: whole numbers with every digit (an integer
// property's 2147483647), others as short as they read.
QString RangeNumber(double value) {
  // Whole numbers below 1e15 are printed through int64 so that every digit shows (2147483647
  // rather than the shortened double form); infinities, NaN and fractions use the double
  // formatting.
  return std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15 ? QString::number(int64_t(value))
                                                                                      : QString::number(value);
}

}  // namespace

void CheckPropertyRange(double value, const std::pair<double, double>& range, const QString& path) {
  const auto [lowest, highest] = range;
  // The isfinite test rejects NaN and ±infinity even when the range itself is infinite.
  if (!(std::isfinite(value) && value >= lowest && value <= highest))
    throw EPropertyError(SPropertyOutOfRange.arg(path, RangeNumber(value), RangeNumber(lowest), RangeNumber(highest)));
}

void TPropInfo::CheckRange(double value, const QString& path) const {
  // Without a Range nothing is checked, so a float property with no range takes any value.
  if (Range) CheckPropertyRange(value, *Range, path);
}

// Ordinal kinds give the int64_t alternative, the same one the table stores as Default, so that
// variant equality can match. Other kinds give monostate.
TPropDefault TPropInfo::CurrentValue(const TPersistent& instance) const {
  switch (Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64:
    case TPropKind::Enumeration:
    case TPropKind::Set:
    case TPropKind::Boolean: return GetOrd(instance);
    case TPropKind::Float: return GetFloat(instance);
    case TPropKind::String: return GetStr(instance);
    default: return std::monostate{};
  }
}

bool TPropInfo::IsDefaultValue(const TPersistent& instance) const {
  // A per-instance default overrides the declared one. A monostate Default means the value is
  // never the default, so IsStored always writes it.
  if (InstanceDefault) return CurrentValue(instance) == InstanceDefault(instance);
  if (std::holds_alternative<std::monostate>(Default)) return false;
  return CurrentValue(instance) == Default;
}

bool TPropInfo::IsStored(const TPersistent& instance) const {
  // A false Stored predicate vetoes the write before any kind-specific rule applies.
  if (Stored && !Stored(instance)) return false;
  switch (Kind) {
    case TPropKind::Object:
    // HasObject is asked so that a lazily created sub-object that does not exist yet is neither
    // created nor written.
    case TPropKind::Collection: return !HasObject || HasObject(instance);
    case TPropKind::Component: return GetComponent(instance) != nullptr;
    case TPropKind::Event: {
      // GetEvent takes a non-const object. An event is written only when a handler is assigned
      // under a name; plain assignment through operator= clears the name, so such a handler is not
      // stored.
      TEventBase* e = GetEvent(const_cast<TPersistent&>(instance));
      return e->Assigned() && !e->Name().isEmpty();
    }
    default: return !IsDefaultValue(instance);
  }
}

// ---- TClassInfo ------------------------------------------------------------------------------

void TClassInfo::Finish() {
  // The parent must already be finished. Define takes &Parent::StaticClass(), whose static local
  // is built first.
  if (FParent) {
    FAll = FParent->FAll;
    FByName = FParent->FByName;
  }
  for (TPropInfo& p : FOwn) {
    const QString key = p.Name.toLower();
    const TPropInfo* inherited = FByName.value(key, nullptr);
    // A property published again keeps its ancestor's copy level unless this class
    // changes whether it is copied: then sources must be of this class.
    p.CopyLevel = inherited && inherited->Copied == p.Copied ? inherited->CopyLevel : this;
    // FAll and FByName point into FOwn, so FOwn must not grow after Finish. Redeclaring a property
    // replaces the inherited pointer in place, and insert overwrites the map entry.
    if (inherited)
      *std::find(FAll.begin(), FAll.end(), inherited) = &p;  // keeps the ancestor's place
    else
      FAll.push_back(&p);
    FByName.insert(key, &p);
  }
}

// The walk starts at this class, so a class inherits from itself.
bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const {
  for (const TClassInfo* c = this; c; c = c->FParent)
    if (c == &ancestor) return true;
  return false;
}

// The name is lower-cased to match the keys that Finish inserted.
const TPropInfo* TClassInfo::FindProperty(const QString& name) const { return FByName.value(name.toLower(), nullptr); }

std::unique_ptr<TPersistent> TClassInfo::CreateObject() const {
  // The result is null for components, collection items, abstract classes and classes without a
  // default constructor.
  return std::unique_ptr<TPersistent>(FObjectFactory ? FObjectFactory() : nullptr);
}

TComponent* TClassInfo::CreateComponent(TComponent* owner) const {
  return FComponentFactory ? FComponentFactory(owner) : nullptr;
}

TCollectionItem* TClassInfo::CreateItem(TCollection* collection) const {
  return FItemFactory ? FItemFactory(collection) : nullptr;
}

// ---- class registry --------------------------------------------------------------------------

namespace {

// Several keys can map to one TClassInfo: its own name and any aliases.
struct TClassRegistry {
  std::mutex Lock;
  QHash<QString, const TClassInfo*> ByName;  // key: lower-case name
};

// A function-local static is built on first use, so registration from static initialisers in any
// translation unit finds it constructed.
TClassRegistry& Registry() {
  static TClassRegistry registry;
  return registry;
}

}  // namespace

void RegisterClass(const TClassInfo& info) {
  TClassRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  const QString key = info.Name().toLower();
  auto it = r.ByName.constFind(key);
  // Registering the same TClassInfo again is a no-op. A different class under the same lower-case
  // name throws.
  if (it != r.ByName.cend() && *it != &info) throw EFilerError(SDuplicateClass.arg(info.Name()));
  r.ByName.insert(key, &info);
}

void RegisterClasses(std::initializer_list<const TClassInfo*> infos) {
  // Registration stops at the first duplicate, and the classes before it stay registered.
  for (const TClassInfo* info : infos) RegisterClass(*info);
}

void RegisterClassAlias(const TClassInfo& info, const QString& alias) {
  TClassRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  // An alias skips the duplicate check and replaces whatever the key held, even another class's
  // own name.
  r.ByName.insert(alias.toLower(), &info);
}

void UnregisterClass(const TClassInfo& info) {
  TClassRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  // This removes every key that points at the class, including its aliases.
  for (auto it = r.ByName.begin(); it != r.ByName.end();) {
    if (*it == &info)
      it = r.ByName.erase(it);
    else
      ++it;
  }
}

const TClassInfo* GetClass(const QString& name) {
  // This runs before the lock is taken; std::mutex is not recursive, so a registration reached
  // from it would deadlock if the lock were held.
  PloEnsureInitialized();
  TClassRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  return r.ByName.value(name.toLower(), nullptr);
}

std::vector<const TClassInfo*> RegisteredClasses() {
  PloEnsureInitialized();
  TClassRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  std::vector<const TClassInfo*> classes;
  // Pointer comparison keeps each class once even when aliases repeat it. The result is sorted by
  // the class's own Name() with QString's case-sensitive ordering.
  for (const TClassInfo* info : r.ByName)
    if (std::find(classes.begin(), classes.end(), info) == classes.end()) classes.push_back(info);
  std::sort(classes.begin(), classes.end(),
            [](const TClassInfo* a, const TClassInfo* b) { return a->Name() < b->Name(); });
  return classes;
}

const TClassInfo& FindClass(const QString& name) {
  const TClassInfo* info = GetClass(name);
  if (!info) throw EClassNotFound(SClassNotFound.arg(name));
  return *info;
}

// ---- run-time property access ----------------------------------------------------------------

QString SetToString(const TEnumInfo& info, uint64_t bits, bool brackets) {
  QStringList names;
  // Bits at or above Count() or 64 are ignored. With members a,b,c, bits 0b101 give "[a,c]".
  for (int i = 0; i < info.Count() && i < 64; ++i)
    if (bits & (uint64_t(1) << i)) names.append(info.Name(i));
  const QString body = names.join(QLatin1Char(','));
  return brackets ? QLatin1Char('[') + body + QLatin1Char(']') : body;
}

uint64_t StringToSet(const TEnumInfo& info, const QString& text) {
  QString body = text.trimmed();
  // Brackets are optional, so "a, b" and "[a,b]" both parse, and "[]" gives 0.
  if (body.startsWith(QLatin1Char('['))) body = body.mid(1);
  if (body.endsWith(QLatin1Char(']'))) body.chop(1);
  uint64_t bits = 0;
  for (const QString& part : body.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const int ord = info.Ordinal(part.trimmed());
    // An unknown name, or a member past bit 63, raises EPropertyError.
    if (ord < 0 || ord >= 64) throw EPropertyError(SUnknownIdentifier.arg(part.trimmed()));
    bits |= uint64_t(1) << ord;
  }
  return bits;
}

TPersistent* ResolvePropPath(TPersistent& instance, const QString& path, const TPropInfo** prop) {
  // For "Legend.Font.Color", Legend and Font must be Object properties whose getters return
  // non-null (they may create the object); Color may be of any kind. The owner of the last part is
  // returned and *prop is set.
  const QStringList parts = path.split(QLatin1Char('.'));
  TPersistent* obj = &instance;
  for (int i = 0; i < parts.size(); ++i) {
    const TPropInfo* p = obj->ClassType().FindProperty(parts[i]);
    if (!p) return nullptr;
    if (i == parts.size() - 1) {
      *prop = p;
      return obj;
    }
    if (p->Kind != TPropKind::Object) return nullptr;
    obj = p->GetObject(*obj);
    if (!obj) return nullptr;
  }
  return nullptr;
}

namespace {

const TPropInfo& RequireProp(TPersistent& instance, const QString& path, TPersistent*& owner) {
  const TPropInfo* prop = nullptr;
  owner = ResolvePropPath(instance, path, &prop);
  // A missing part or a null intermediate object is reported as an unknown property.
  if (!owner) throw EPropertyError(SUnknownProperty.arg(path));
  return *prop;
}

}  // namespace

QVariant GetPropValue(TPersistent& instance, const QString& path) {
  TPersistent* obj = nullptr;
  const TPropInfo& p = RequireProp(instance, path, obj);
  switch (p.Kind) {
    case TPropKind::Integer: return QVariant(int(p.GetOrd(*obj)));
    case TPropKind::Int64: return QVariant(qint64(p.GetOrd(*obj)));
    case TPropKind::Boolean: return QVariant(p.GetOrd(*obj) != 0);
    // An ordinal outside the enumeration gives an empty string.
    case TPropKind::Enumeration: return QVariant(p.Enum->Name(int(p.GetOrd(*obj))));
    case TPropKind::Set: return QVariant(SetToString(*p.Enum, uint64_t(p.GetOrd(*obj))));
    case TPropKind::Float: return QVariant(p.GetFloat(*obj));
    case TPropKind::String: return QVariant(p.GetStr(*obj));
    case TPropKind::Component: {
      TComponent* c = p.GetComponent(*obj);
      return c ? QVariant(c->Name()) : QVariant();
    }
    // The event's bound name is returned, which is empty for an unnamed or unassigned handler.
    case TPropKind::Event: return QVariant(p.GetEvent(*obj)->Name());
    case TPropKind::Object:
    case TPropKind::Collection: break;
  }
  // Object and Collection properties have no single value and fall through to this error.
  throw EPropertyError(SPropertyKindMismatch.arg(path));
}

void SetPropValue(TPersistent& instance, const QString& path, const QVariant& value) {
  TPersistent* obj = nullptr;
  const TPropInfo& p = RequireProp(instance, path, obj);
  // Read-only properties are refused before any conversion is tried.
  if (p.ReadOnly()) throw EPropertyError(SPropertyReadOnly.arg(path));
  bool ok = true;
  switch (p.Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64: {
      qint64 v = value.toLongLong(&ok);
      // For a string such as a colour identifier, numeric conversion fails and the property's
      // identifier map is tried instead.
      if (!ok && p.Idents && value.typeId() == QMetaType::QString) {
        int iv = 0;
        ok = p.Idents->IdentToInt(value.toString(), iv);
        v = iv;
      }
      // An Integer must first fit 32 bits, otherwise a kind mismatch is raised; CheckRange then
      // throws its own out-of-range error. On the default range, 20000 is out of range, while
      // 3000000000 is a kind mismatch.
      if (ok && p.Kind == TPropKind::Integer && (v < INT32_MIN || v > INT32_MAX)) ok = false;
      if (ok) {
        p.CheckRange(double(v), path);
        p.SetOrd(*obj, v);
      }
      break;
    }
    case TPropKind::Boolean: p.SetOrd(*obj, value.toBool() ? 1 : 0); break;
    case TPropKind::Enumeration: {
      int ord = -1;
      // A string is matched by name without regard to case, and anything else by ordinal; an
      // unknown name's -1 fails the next check.
      if (value.typeId() == QMetaType::QString)
        ord = p.Enum->Ordinal(value.toString());
      else
        ord = value.toInt(&ok);
      ok = ok && ord >= 0 && ord < p.Enum->Count();
      if (ok) p.SetOrd(*obj, ord);
      break;
    }
    // StringToSet raises its own error naming the unknown member.
    case TPropKind::Set: p.SetOrd(*obj, int64_t(StringToSet(*p.Enum, value.toString()))); break;
    case TPropKind::Float: {
      const double v = value.toDouble(&ok);
      if (ok) {
        p.CheckRange(v, path);
        p.SetFloat(*obj, v);
      }
      break;
    }
    case TPropKind::String: p.SetStr(*obj, value.toString()); break;
    // Component, Object, Collection and Event properties cannot be set through this function.
    default: ok = false;
  }
  if (!ok) throw EPropertyError(SPropertyKindMismatch.arg(path));
}

bool CopyPublishedProperties(const TPersistent& source, TPersistent& dest) {
  return CopyPublishedProperties(source, dest, {});
}

bool CopyPublishedProperties(const TPersistent& source, TPersistent& dest,
                             const std::function<bool(const TPropInfo&)>& copies) {
  // Copying an object onto itself counts as shared and does nothing.
  if (&source == &dest) return true;
  TPersistent& src = const_cast<TPersistent&>(source);  // lazy getters are non-const
  const TClassInfo& sourceClass = source.ClassType();
  bool shared = false;
  for (const TPropInfo* p : dest.ClassType().Properties()) {
    // The source must inherit from the property's copy level. For example, when dest's class
    // changed the copy rule, a source of only the parent class is skipped.
    if (!p->Copied || !sourceClass.InheritsFrom(*p->CopyLevel)) continue;
    if (copies && !copies(*p)) continue;
    // Shared is set even where dest lacks a setter and nothing gets written.
    shared = true;
    // Read through the source's own description: `p` may belong to a class `source` is not.
    const TPropInfo& from = *sourceClass.FindProperty(p->Name);
    switch (p->Kind) {
      case TPropKind::Integer:
      case TPropKind::Int64:
      case TPropKind::Enumeration:
      case TPropKind::Set:
      case TPropKind::Boolean:
        if (p->SetOrd) p->SetOrd(dest, from.GetOrd(source));
        break;
      case TPropKind::Float:
        if (p->SetFloat) p->SetFloat(dest, from.GetFloat(source));
        break;
      case TPropKind::String:
        if (p->SetStr) p->SetStr(dest, from.GetStr(source));
        break;
      case TPropKind::Component:
        if (p->SetComponent) p->SetComponent(dest, from.GetComponent(source));
        break;
      case TPropKind::Object:
      case TPropKind::Collection:
        // When the source has no sub-object, dest's is released if the table says how, otherwise
        // kept. When it has one, both getters may create theirs lazily, and the copy goes through
        // Assign.
        if (from.HasObject && !from.HasObject(source)) {
          // Never create what the source does not have; drop ours where that is the rule.
          if (p->ReleaseObject) p->ReleaseObject(dest);
        } else if (TPersistent* to = p->GetObject(dest)) {
          if (TPersistent* object = from.GetObject(src)) to->Assign(*object);
        }
        break;
      case TPropKind::Event:
        break;  // handlers are bound by the owner's code, not copied between objects
    }
  }
  return shared;
}

}  // namespace plo
