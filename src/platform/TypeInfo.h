#pragma once
// Run-time type information for the library's classes: a class registry and one
// declarative table of published properties per class. Streaming, run-time property
// access by name and table-driven copies all read these tables.
//
// A class declares itself with PLO_CLASS(TFoo) at the top of its body and defines its
// table in the source file:
//
//   PLO_PUBLISH(TFoo, TPersistent, p) {
//     p.Integer("Width", &TFoo::Width, &TFoo::SetWidth, 1);
//     p.Enum("Style", &TFoo::Style, &TFoo::SetStyle, psSolid);
//     p.Color("Color", &TFoo::Color, &TFoo::SetColor, clBlack).InstanceDefault(&TFoo::DefaultColor);
//   }
#include "platform/Exceptions.h"
#include "platform/IdentMap.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace plo {

class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
class TClassInfo;

// ---- enumerations and sets -------------------------------------------------------------

// Names of an enumeration's members, indexed by ordinal (the library's enumerations are
// contiguous from 0).
class TEnumInfo {
public:
  // `commaNames` is the enumerator list as written in the source: "daSum, daCount".
  TEnumInfo(const char* typeName, const char* commaNames);
  const QString& TypeName() const { return FTypeName; }
  int Count() const { return int(FNames.size()); }
  QString Name(int ordinal) const;              // empty when out of range
  int Ordinal(const QString& name) const;       // case-insensitive; -1 when unknown

private:
  QString FTypeName;
  QStringList FNames;
};

// Declares an enumeration together with the table of its member names.
#define PLO_ENUM(Type, ...)                                                     \
  enum Type { __VA_ARGS__ };                                                    \
  inline const ::plo::TEnumInfo& EnumInfo(Type) {                             \
    static const ::plo::TEnumInfo info(#Type, #__VA_ARGS__);                   \
    return info;                                                                \
  }

// A set over an enumeration of at most 64 members.
template <class E>
class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> members) {
    for (E m : members) FBits |= Bit(m);
  }
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }
  constexpr uint64_t Bits() const { return FBits; }
  constexpr bool Contains(E m) const { return (FBits & Bit(m)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E m) { FBits |= Bit(m); return *this; }
  constexpr TSet& Exclude(E m) { FBits &= ~Bit(m); return *this; }
  constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
  constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
  constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
  constexpr bool operator==(const TSet&) const = default;

private:
  static constexpr uint64_t Bit(E m) { return uint64_t(1) << unsigned(m); }
  uint64_t FBits = 0;
};

// ---- events ------------------------------------------------------------------------------

// An event property: the handler and the name it was bound under, so that it can be
// stored by name and bound again from a root's method table when read.
class TEventBase {
public:
  virtual ~TEventBase() = default;
  virtual bool Assigned() const = 0;
  virtual void Clear() = 0;
  // Binds a handler held in a std::any; false when its type is not this event's.
  virtual bool BindAny(const QString& name, const std::any& handler) = 0;
  // The handler in a std::any that BindAny takes back; empty when none is assigned.
  virtual std::any AnyHandler() const = 0;
  const QString& Name() const { return FName; }

protected:
  QString FName;
};

template <class... Args>
class TEvent : public TEventBase {
public:
  using THandler = std::function<void(Args...)>;

  TEvent() = default;
  TEvent(THandler h) : FHandler(std::move(h)) {}
  TEvent& operator=(THandler h) {
    FHandler = std::move(h);
    FName.clear();
    return *this;
  }
  void Bind(const QString& name, THandler h) {
    FHandler = std::move(h);
    FName = name;
  }
  bool Assigned() const override { return bool(FHandler); }
  explicit operator bool() const { return bool(FHandler); }
  void Clear() override {
    FHandler = nullptr;
    FName.clear();
  }
  bool BindAny(const QString& name, const std::any& handler) override {
    const THandler* h = std::any_cast<THandler>(&handler);
    if (!h) return false;
    Bind(name, *h);
    return true;
  }
  std::any AnyHandler() const override { return FHandler ? std::any(FHandler) : std::any(); }
  // Calls a copy of the handler: the handler may reassign or clear this event, or free
  // the object that holds it, while it runs.
  template <class... A>
  void operator()(A&&... a) const {
    if (!FHandler) return;
    const THandler running = FHandler;
    running(std::forward<A>(a)...);
  }
  const THandler& Handler() const { return FHandler; }

private:
  THandler FHandler;
};

// ---- property descriptions ---------------------------------------------------------------

enum class TPropKind { Integer, Int64, Enumeration, Set, Boolean, Float, String, Object, Component, Collection, Event };

// A declared default: an ordinal (integers, enumerations, sets as bits, Booleans),
// a float or a string. monostate means "no default: always stored".
using TPropDefault = std::variant<std::monostate, int64_t, double, QString>;

// The default range of an integer property, either way: margins, sizes, widths, offsets,
// percentages and counts in pixels or items. A hundred times a large chart, so that such a
// value times a chart's pixels, or times another such value, still fits an int.
inline constexpr int IntegerPropertyLimit = 10000;
inline constexpr std::pair<double, double> DefaultIntegerRange{-IntegerPropertyLimit, IntegerPropertyLimit};
// The highest index or count of points or items an integer property takes: beyond any list
// a chart draws, and far enough from the int's end that an index plus a count still fits.
inline constexpr int IndexPropertyLimit = 100'000'000;

struct TPropInfo {
  QString Name;
  TPropKind Kind = TPropKind::Integer;
  const TEnumInfo* Enum = nullptr;      // enumeration members, or a set's members
  const TIdentMap* Idents = nullptr;    // symbolic names of an integer (colours)
  TPropDefault Default;
  // The lowest and highest values a float or integer property accepts (those a paint can
  // use): a stored value outside them, or one that is not finite, is refused by the reader
  // like a value of the wrong type, and by SetPropValue, with the property's name. Every
  // integer property has one (IntegerPropertyLimit unless its table says otherwise), which
  // its setter also keeps (TPersistent::CheckedInteger); a float property without one takes
  // any value.
  std::optional<std::pair<double, double>> Range;

  std::function<int64_t(const TPersistent&)> GetOrd;
  std::function<void(TPersistent&, int64_t)> SetOrd;
  std::function<double(const TPersistent&)> GetFloat;
  std::function<void(TPersistent&, double)> SetFloat;
  std::function<QString(const TPersistent&)> GetStr;
  std::function<void(TPersistent&, const QString&)> SetStr;
  // Sub-objects and collections: the getter may create the object on first read;
  // HasObject (when given) tells without creating it.
  std::function<TPersistent*(TPersistent&)> GetObject;
  std::function<bool(const TPersistent&)> HasObject;
  std::function<TComponent*(const TPersistent&)> GetComponent;
  std::function<void(TPersistent&, TComponent*)> SetComponent;
  std::function<TEventBase*(TPersistent&)> GetEvent;

  // Storage rules beyond "differs from the declared default".
  std::function<bool(const TPersistent&)> Stored;           // false: never written
  std::function<TPropDefault(const TPersistent&)> InstanceDefault;  // per-instance default

  // Copy rule: whether Assign copies the property, and from which sources: those that
  // inherit from CopyLevel, the class whose table first gave the property this rule.
  bool Copied = true;
  const TClassInfo* CopyLevel = nullptr;
  // Drops a lazily created sub-object when the source of a copy has none; without it the
  // destination keeps its own.
  std::function<void(TPersistent&)> ReleaseObject;

  bool ReadOnly() const;
  // Raises EPropertyError with the property's path when `value` lies outside Range.
  void CheckRange(double value, const QString& path) const;
  // The value equals the per-instance default where one is given, else the declared one.
  bool IsDefaultValue(const TPersistent& instance) const;
  // Whether a writer stores this property of `instance`.
  bool IsStored(const TPersistent& instance) const;
  // The current value as a default-comparable value (ordinal, float or string kinds).
  TPropDefault CurrentValue(const TPersistent& instance) const;
};

// ---- classes -----------------------------------------------------------------------------

class TClassInfo {
public:
  using TComponentFactory = TComponent* (*)(TComponent* owner);
  using TItemFactory = TCollectionItem* (*)(TCollection* collection);
  using TObjectFactory = TPersistent* (*)();

  template <class C, class Publisher>
  static TClassInfo Define(const char* name, const TClassInfo* parent, Publisher publish);

  const QString& Name() const { return FName; }
  const TClassInfo* Parent() const { return FParent; }
  bool InheritsFrom(const TClassInfo& ancestor) const;

  // Every published property, ancestors' first, in declaration order; a property that a
  // descendant publishes again (with a new default) keeps its ancestor's place.
  const std::vector<const TPropInfo*>& Properties() const { return FAll; }
  const TPropInfo* FindProperty(const QString& name) const;  // case-insensitive

  // Creates a free-standing instance of a class that needs no owner (neither a component
  // nor a collection item, constructible without arguments); null otherwise.
  std::unique_ptr<TPersistent> CreateObject() const;

  bool IsComponentClass() const { return FComponentFactory != nullptr; }
  bool IsItemClass() const { return FItemFactory != nullptr; }
  TComponent* CreateComponent(TComponent* owner) const;   // null when not creatable
  TCollectionItem* CreateItem(TCollection* collection) const;

private:
  // Built in place (Define returns it as a prvalue): the properties point back at it.
  template <class C, class Publisher>
  TClassInfo(std::type_identity<C>, const char* name, const TClassInfo* parent, Publisher publish);
  void Finish();

  QString FName;
  const TClassInfo* FParent = nullptr;
  std::vector<TPropInfo> FOwn;
  std::vector<const TPropInfo*> FAll;
  QHash<QString, const TPropInfo*> FByName;  // key: lower-case name
  TComponentFactory FComponentFactory = nullptr;
  TItemFactory FItemFactory = nullptr;
  TObjectFactory FObjectFactory = nullptr;
};

// The builder handed to a class's publish function. Getters and setters may be member
// function pointers or callables taking the object (const C& / C&).
template <class C>
class TPropTable {
public:
  // Chainable refinements of the property just declared.
  class TRef {
  public:
    explicit TRef(TPropInfo& p) : FProp(p) {}
    // Not written when `pred(object)` is false.
    template <class F>
    TRef& Stored(F pred) {
      FProp.Stored = [pred](const TPersistent& o) { return bool(std::invoke(pred, static_cast<const C&>(o))); };
      return *this;
    }
    // The value that is not written for this object, instead of the declared default.
    template <class F>
    TRef& InstanceDefault(F fn) {
      const TPropKind kind = FProp.Kind;
      FProp.InstanceDefault = [fn, kind](const TPersistent& o) -> TPropDefault {
        return ToDefault(kind, std::invoke(fn, static_cast<const C&>(o)));
      };
      return *this;
    }
    // Always written (the property has no default).
    TRef& NoDefault() {
      FProp.Default = std::monostate{};
      return *this;
    }
    // The values a reader and SetPropValue accept: what a paint can use.
    TRef& Range(double lowest, double highest) {
      FProp.Range = std::make_pair(lowest, highest);
      return *this;
    }
    // Any 32-bit value: an integer that is a code or a colour, never a size or a count, or
    // one whose setter pulls every value into its own range (the tests of its class hold
    // that range).
    TRef& AnyInteger() { return Range(INT32_MIN, INT32_MAX); }
    TRef& Idents(const TIdentMap& map) {
      FProp.Idents = &map;
      return *this;
    }
    // Assign leaves the property as it is (it is copied another way, or not at all).
    TRef& NotCopied() {
      FProp.Copied = false;
      return *this;
    }
    TRef& Copied() {
      FProp.Copied = true;
      return *this;
    }
    // How a copy drops the lazily created sub-object when its source has none.
    template <class F>
    TRef& Release(F release) {
      FProp.ReleaseObject = [release](TPersistent& o) { std::invoke(release, static_cast<C&>(o)); };
      return *this;
    }
    TPropInfo& Info() { return FProp; }

  private:
    TPropInfo& FProp;
  };

  TPropTable(std::vector<TPropInfo>& props, const TClassInfo* parent) : FProps(props), FParent(parent) {}

  // Whether the properties declared after this call are copied by Assign (each may still
  // say otherwise); they are unless a table says so.
  void DefaultCopied(bool copied) { FDefaultCopied = copied; }

  // An inherited property declared again unchanged, to refine its rules for this class
  // and its descendants (e.g. `table.Inherited("Tag").Copied()`).
  TRef Inherited(const char* name) {
    const TPropInfo* inherited = FParent ? FParent->FindProperty(QString::fromLatin1(name)) : nullptr;
    PloAssert(inherited != nullptr, QStringLiteral("No inherited property %1").arg(QString::fromLatin1(name)));
    FProps.push_back(*inherited);
    return TRef(FProps.back());
  }

  template <class G, class S>
  TRef Integer(const char* name, G get, S set, std::optional<int64_t> def) {
    TPropInfo& p = Add(name, TPropKind::Integer);
    BindOrd(p, get, set);
    if (def) p.Default = *def;
    p.Range = DefaultIntegerRange;
    return TRef(p);
  }
  template <class G, class S>
  TRef Int64(const char* name, G get, S set, std::optional<int64_t> def) {
    TPropInfo& p = Add(name, TPropKind::Int64);
    BindOrd(p, get, set);
    if (def) p.Default = *def;
    return TRef(p);
  }
  // An integer with symbolic names, written as an identifier when it has one.
  template <class G, class S>
  TRef Color(const char* name, G get, S set, std::optional<int64_t> def) {
    TRef r = Integer(name, get, set, def);
    r.Idents(ColorIdents()).AnyInteger();
    return r;
  }
  template <class G, class S, class E>
  TRef Enum(const char* name, G get, S set, E def) {
    TPropInfo& p = Add(name, TPropKind::Enumeration);
    p.Enum = &EnumInfo(E{});
    BindOrd(p, get, set);
    p.Default = int64_t(def);
    return TRef(p);
  }
  template <class G, class S, class E>
  TRef Set(const char* name, G get, S set, TSet<E> def) {
    TPropInfo& p = Add(name, TPropKind::Set);
    p.Enum = &EnumInfo(E{});
    p.GetOrd = [get](const TPersistent& o) {
      return int64_t(TSet<E>(std::invoke(get, static_cast<const C&>(o))).Bits());
    };
    p.SetOrd = [set](TPersistent& o, int64_t v) {
      std::invoke(set, static_cast<C&>(o), TSet<E>::FromBits(uint64_t(v)));
    };
    p.Default = int64_t(def.Bits());
    return TRef(p);
  }
  template <class G, class S>
  TRef Bool(const char* name, G get, S set, std::optional<bool> def) {
    TPropInfo& p = Add(name, TPropKind::Boolean);
    p.GetOrd = [get](const TPersistent& o) { return int64_t(bool(std::invoke(get, static_cast<const C&>(o)))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.SetOrd = [set](TPersistent& o, int64_t v) { std::invoke(set, static_cast<C&>(o), v != 0); };
    if (def) p.Default = int64_t(*def);
    return TRef(p);
  }
  template <class G, class S>
  TRef Float(const char* name, G get, S set, std::optional<double> def = 0.0) {
    TPropInfo& p = Add(name, TPropKind::Float);
    p.GetFloat = [get](const TPersistent& o) { return double(std::invoke(get, static_cast<const C&>(o))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.SetFloat = [set](TPersistent& o, double v) { std::invoke(set, static_cast<C&>(o), v); };
    if (def) p.Default = *def;
    return TRef(p);
  }
  template <class G, class S>
  TRef String(const char* name, G get, S set, std::optional<QString> def = QString()) {
    TPropInfo& p = Add(name, TPropKind::String);
    p.GetStr = [get](const TPersistent& o) { return QString(std::invoke(get, static_cast<const C&>(o))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p.SetStr = [set](TPersistent& o, const QString& v) { std::invoke(set, static_cast<C&>(o), v); };
    if (def) p.Default = *def;
    return TRef(p);
  }
  // A sub-object owned by the property; `has` tells whether a lazily created one exists.
  template <class G>
  TRef Object(const char* name, G get) {
    return ObjectWith(name, get, nullptr);
  }
  template <class G, class H>
  TRef Object(const char* name, G get, H has) {
    return ObjectWith(name, get, has);
  }
  template <class G>
  TRef Collection(const char* name, G get) {
    TPropInfo& p = Add(name, TPropKind::Collection);
    p.GetObject = [get](TPersistent& o) -> TPersistent* { return std::invoke(get, static_cast<C&>(o)); };
    return TRef(p);
  }
  // A reference to a component owned elsewhere.
  template <class G, class S>
  TRef Component(const char* name, G get, S set) {
    using Ptr = std::invoke_result_t<G, const C&>;
    using Target = std::remove_pointer_t<Ptr>;
    TPropInfo& p = Add(name, TPropKind::Component);
    p.GetComponent = [get](const TPersistent& o) -> TComponent* {
      return const_cast<TComponent*>(static_cast<const TComponent*>(std::invoke(get, static_cast<const C&>(o))));
    };
    p.SetComponent = [set](TPersistent& o, TComponent* v) {
      auto* target = dynamic_cast<std::remove_cv_t<Target>*>(v);
      if (v && !target) throw EPropertyError(QStringLiteral("Invalid property value"));
      std::invoke(set, static_cast<C&>(o), target);
    };
    return TRef(p);
  }
  // An event: `member` is a pointer to a TEvent data member (or a callable returning one).
  template <class M>
  TRef Event(const char* name, M member) {
    TPropInfo& p = Add(name, TPropKind::Event);
    p.Copied = false;  // handlers are bound by the owner's code
    p.GetEvent = [member](TPersistent& o) -> TEventBase* { return &std::invoke(member, static_cast<C&>(o)); };
    return TRef(p);
  }

private:
  template <class V>
  static TPropDefault ToDefault(TPropKind kind, const V& v) {
    if constexpr (std::is_convertible_v<V, QString>) {
      return QString(v);
    } else if constexpr (std::is_floating_point_v<V>) {
      return double(v);
    } else if constexpr (requires { v.Bits(); }) {
      return int64_t(v.Bits());
    } else {
      (void)kind;
      return int64_t(v);
    }
  }

  TPropInfo& Add(const char* name, TPropKind kind) {
    FProps.emplace_back();
    TPropInfo& p = FProps.back();
    p.Name = QString::fromLatin1(name);
    p.Kind = kind;
    p.Copied = FDefaultCopied;
    return p;
  }
  template <class G, class S>
  static void BindOrd(TPropInfo& p, G get, S set) {
    p.GetOrd = [get](const TPersistent& o) { return int64_t(std::invoke(get, static_cast<const C&>(o))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      p.SetOrd = [set](TPersistent& o, int64_t v) {
        using Value = std::remove_cvref_t<decltype(std::invoke(std::declval<G>(), std::declval<const C&>()))>;
        // An integer narrower than an int (a transparency's byte) reaches its setter as an
        // int, so that the setter sees, and refuses, a value the narrow type would wrap.
        using Arg = std::conditional_t<std::is_integral_v<Value> && sizeof(Value) < sizeof(int), int, Value>;
        std::invoke(set, static_cast<C&>(o), static_cast<Arg>(v));
      };
    }
  }
  template <class G, class H>
  TRef ObjectWith(const char* name, G get, H has) {
    TPropInfo& p = Add(name, TPropKind::Object);
    p.GetObject = [get](TPersistent& o) -> TPersistent* { return std::invoke(get, static_cast<C&>(o)); };
    if constexpr (!std::is_same_v<H, std::nullptr_t>)
      p.HasObject = [has](const TPersistent& o) { return bool(std::invoke(has, static_cast<const C&>(o))); };
    return TRef(p);
  }

  std::vector<TPropInfo>& FProps;
  const TClassInfo* FParent;
  bool FDefaultCopied = true;
};

template <class C, class Publisher>
TClassInfo::TClassInfo(std::type_identity<C>, const char* name, const TClassInfo* parent, Publisher publish)
    : FName(QString::fromLatin1(name)), FParent(parent) {
  if constexpr (!std::is_abstract_v<C>) {
    if constexpr (std::is_constructible_v<C, TComponent*> && std::is_base_of_v<TComponent, C>)
      FComponentFactory = [](TComponent* owner) -> TComponent* { return new C(owner); };
    else if constexpr (std::is_constructible_v<C, TCollection*> && std::is_base_of_v<TCollectionItem, C>)
      FItemFactory = [](TCollection* collection) -> TCollectionItem* { return new C(collection); };
    else if constexpr (std::is_default_constructible_v<C>)
      FObjectFactory = []() -> TPersistent* { return new C(); };
  }
  TPropTable<C> table(FOwn, parent);
  publish(table);
  Finish();
}

template <class C, class Publisher>
TClassInfo TClassInfo::Define(const char* name, const TClassInfo* parent, Publisher publish) {
  return TClassInfo(std::type_identity<C>{}, name, parent, publish);
}

// ---- class registry ----------------------------------------------------------------------

void RegisterClass(const TClassInfo& info);
void RegisterClasses(std::initializer_list<const TClassInfo*> infos);
void RegisterClassAlias(const TClassInfo& info, const QString& alias);
void UnregisterClass(const TClassInfo& info);
// Null when no class of that name is registered.
const TClassInfo* GetClass(const QString& name);
// Every registered class once (aliases not repeated), ordered by name.
std::vector<const TClassInfo*> RegisteredClasses();
// Raises EClassNotFound when no class of that name is registered.
const TClassInfo& FindClass(const QString& name);

// ---- run-time property access by dotted path ("Legend.Font.Color") -----------------------

// Integers and Booleans come back as their types, enumerations as the member's name,
// sets as "[a,b]", floats as double, strings as QString, references as the component's
// name. Raises EPropertyError for an unknown path.
QVariant GetPropValue(TPersistent& instance, const QString& path);
void SetPropValue(TPersistent& instance, const QString& path, const QVariant& value);
// Raises EPropertyError naming `path` when `value` is not finite or lies outside `range`.
void CheckPropertyRange(double value, const std::pair<double, double>& range, const QString& path);
// Resolves all but the last part of a path; null when a part does not exist.
TPersistent* ResolvePropPath(TPersistent& instance, const QString& path, const TPropInfo** prop);

// Set text in the "[a,b]" form for an enumeration's members.
QString SetToString(const TEnumInfo& info, uint64_t bits, bool brackets = true);
uint64_t StringToSet(const TEnumInfo& info, const QString& text);  // raises EPropertyError

// Copies the published properties of `dest`'s class that its table marks copied and that
// `source` has too (it inherits from the property's copy level), through the getters and
// setters that streaming uses; sub-objects and collections copy by their own Assign.
// Returns false, copying nothing, when `source` shares no copied property with `dest`.
bool CopyPublishedProperties(const TPersistent& source, TPersistent& dest);
// The same for the properties `copies` accepts (a filtered table copy, e.g. a shape's
// properties without Visible); false when no accepted property is shared.
bool CopyPublishedProperties(const TPersistent& source, TPersistent& dest,
                             const std::function<bool(const TPropInfo&)>& copies);

}  // namespace plo

// Inside a class body: declares its class information. Ends in private access, like
// Qt's object macro; continue with an access specifier.
#define PLO_CLASS(Class)                                                              \
public:                                                                               \
  static const ::plo::TClassInfo& StaticClass();                                      \
  const ::plo::TClassInfo& ClassType() const override { return Class::StaticClass(); } \
                                                                                      \
private:                                                                              \
  friend class ::plo::TPropTable<Class>;                                              \
  static void Publish(::plo::TPropTable<Class>& table);

// In a source file: defines a class's information and starts its publish function, whose
// body follows in braces and declares the published properties through `table`.
#define PLO_PUBLISH(Class, Parent, table)                                                       \
  const ::plo::TClassInfo& Class::StaticClass() {                                              \
    static const ::plo::TClassInfo info =                                                      \
        ::plo::TClassInfo::Define<Class>(#Class, &Parent::StaticClass(), &Class::Publish);     \
    return info;                                                                               \
  }                                                                                            \
  void Class::Publish([[maybe_unused]] ::plo::TPropTable<Class>& table)
