/*
 * Implements copying and name paths for persistent objects, component ownership trees with
 * free-notification links, freeing a component later from the event loop, and owned collections of
 * items. A component joins its owner through InsertComponent, which refuses a duplicate name,
 * detaches it from any former owner and passes on the design state. Its destructor marks the whole
 * subtree as destroying, tells its partners, frees what it owns and then leaves its owner. Each
 * free-notification link is stored on both sides, one entry per request. Collection items register
 * through InsertItem and RemoveItem, and each change is reported through Changed unless an update
 * bracket is open.
 */
#include "platform/Component.h"

#include "Initialize.h"
#include "platform/PlatformConsts.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace plo {

using namespace PlatformConsts;

// ---- TPersistent -----------------------------------------------------------------------------

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info = TClassInfo::Define<TPersistent>("TPersistent", nullptr, &TPersistent::Publish);
  return info;
}

void TPersistent::Assign(const TPersistent& source) {
  // The source gets to assign itself only when CopyPublishedProperties returns false; by default
  // that raises EConvertError.
  if (!CopyPublishedProperties(source, *this)) source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassName(), dest.ClassName()));
}

void TPersistent::DefineProperties(TFiler&) {}

int TPersistent::CheckedInteger(const char* name, int value) const {
  const QString property = QString::fromLatin1(name);
  const TPropInfo* info = ClassType().FindProperty(property);
  // A name missing from the class table is accepted and checked against DefaultIntegerRange; a
  // name that is found must be an integer property with a range.
  PloAssert(!info || (info->Kind == TPropKind::Integer && info->Range),
            QStringLiteral("%1.%2 is not an integer property").arg(ClassName(), property));
  CheckPropertyRange(value, info ? *info->Range : DefaultIntegerRange, property);
  return value;
}

QString TPersistent::GetNamePath() const {
  QString path = ClassName();
  if (TPersistent* owner = GetOwner()) {
    const QString ownerPath = owner->GetNamePath();
    // An owner whose path is empty, such as an unnamed component, adds no prefix, so the path
    // never starts with a dot.
    if (!ownerPath.isEmpty()) path = ownerPath + QLatin1Char('.') + path;
  }
  return path;
}

// ---- TComponent ------------------------------------------------------------------------------

PLO_PUBLISH(TComponent, TPersistent, table) {
  // The name is stored in the component's record, not among its properties.
  // Names are unique within an owner and tags the user's own: neither is copied.
  table.String("Name", &TComponent::Name, &TComponent::SetName)
      .Stored([](const TComponent&) { return false; })
      .NotCopied();
  table.Integer("Tag", &TComponent::Tag, &TComponent::SetTag, 0).AnyInteger().NotCopied();
}

bool IsValidIdent(const QString& name) {
  if (name.isEmpty()) return false;
  // Only ASCII letters and the underscore may start a name, and digits may follow: "_a1" passes,
  // "1a" fails.
  auto alpha = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
  if (!alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](QChar c) { return alpha(c) || (c >= u'0' && c <= u'9'); });
}

bool IsReservedName(const QString& name) {
  for (const char* word : {"nil", "True", "False", "Null"})
    if (name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
  return false;
}

void CheckComponentName(const QString& name) {
  // An empty name is always allowed, because unnamed components are valid.
  if (name.isEmpty()) return;
  if (!IsValidIdent(name)) throw EComponentError(SInvalidName.arg(name));
  // Identifiers are ASCII: their length in characters is their length in bytes.
  if (name.size() > MaxNameBytes) throw EComponentError(SNameTooLong.arg(name).arg(name.size()).arg(MaxNameBytes));
  if (IsReservedName(name)) throw EComponentError(SReservedName.arg(name));
}

TComponent::TComponent(TComponent* owner) {
  PloEnsureInitialized();
  // The owner is told of the insertion while only the TComponent part is built, so overrides in
  // the new component are not yet in effect.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Order matters: the subtree is marked first so every Notification below sees csDestroying;
  // leaving the owner comes last.
  Destroying();
  NotifyFreeNotifiers();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::Destroying() {
  // This guard lets a derived destructor call Destroying early without the recursion repeating.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::NotifyFreeNotifiers() {
  // Every link with a partner goes (both directions, however often it was made), then
  // each partner is told once.
  std::vector<TComponent*> partners;
  // Partners are deduplicated: links [B,B] give one partner B, whose two back entries are both
  // erased before B is told once.
  for (TComponent* other : FFreeNotifies)
    if (std::find(partners.begin(), partners.end(), other) == partners.end()) partners.push_back(other);
  FFreeNotifies.clear();
  for (TComponent* other : partners) {
    auto& back = other->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
  }
  // The links are already gone in both directions, so a partner's handler that calls
  // RemoveFreeNotification finds nothing to remove.
  for (TComponent* other : partners) other->Notification(this, opRemove);
}

void TComponent::SetName(const QString& name) {
  if (name == FName) return;
  CheckComponentName(name);
  if (!name.isEmpty() && FOwner) {
    TComponent* other = FOwner->FindComponent(name);
    // A change only of case, such as "button1" to "Button1", finds this component itself and is
    // allowed.
    if (other && other != this) throw EComponentError(SDuplicateName.arg(name));
  }
  FName = name;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError(SListIndexError.arg(index));
  return FComponents[size_t(index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

void TComponent::SetComponentIndex(int index) {
  if (!FOwner) return;
  auto& list = FOwner->FComponents;
  const int current = ComponentIndex();
  if (current < 0) return;
  // A target beyond the list is clamped: with 3 components, index 10 becomes 2, the end.
  index = std::clamp(index, 0, int(list.size()) - 1);
  if (index == current) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + index, this);
}

TComponent* TComponent::FindComponent(const QString& name) const {
  // An empty name matches nothing, so unnamed components are never found by name.
  if (name.isEmpty()) return nullptr;
  for (TComponent* c : FComponents)
    if (c->FName.compare(name, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // The check runs before detaching, so a refused component stays with its former owner.
  if (!component->FName.isEmpty() && FindComponent(component->FName))
    throw EComponentError(SDuplicateName.arg(component->FName));
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  Insert(component);
  // What is put on a form being designed is designed too.
  if (ComponentState().Contains(csDesigning)) component->SetDesigning(true, true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (component->FOwner != this) return;
  // The owner is notified while the component is still in its list; the component itself is
  // skipped by the broadcast.
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::Insert(TComponent* c) {
  FComponents.push_back(c);
  c->FOwner = this;
}

void TComponent::Remove(TComponent* c) {
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), c), FComponents.end());
  c->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // Detaching before delete leaves FOwner null, so the child's destructor does not call
    // RemoveComponent again.
    Remove(c);
    delete c;
  }
}

void TComponent::FreeNotification(TComponent* component) {
  // Null and self are ignored, so a component never links to itself.
  if (!component || component == this) return;
  // A link is counted: each FreeNotification adds one, each RemoveFreeNotification takes
  // one away, so two components that both asked keep their link until both withdrew.
  FFreeNotifies.push_back(component);
  component->FFreeNotifies.push_back(this);
  // Only the requesting side gets csFreeNotification, and nothing here clears it.
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  // One entry is removed on each side: after two FreeNotification calls and one
  // RemoveFreeNotification, one link remains.
  auto mine = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component);
  if (mine == FFreeNotifies.end()) return;
  FFreeNotifies.erase(mine);
  auto& theirs = component->FFreeNotifies;
  auto back = std::find(theirs.begin(), theirs.end(), this);
  if (back != theirs.end()) theirs.erase(back);
}

void TComponent::SetDesigning(bool value, bool setChildren) {
  SetStateFlag(csDesigning, value);
  if (setChildren)
    for (TComponent* c : FComponents) c->SetDesigning(value, true);
}

void TComponent::SetStateFlag(TComponentStateFlag flag, bool on) {
  if (on)
    FComponentState.Include(flag);
  else
    FComponentState.Exclude(flag);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  // An owner passes the news on to everything it owns, which may refer to the component.
  for (size_t i = FComponents.size(); i-- > 0;)
    if (i < FComponents.size() && FComponents[i] != component) FComponents[i]->Notification(component, operation);
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::SetChildOrder(TComponent*, int) {}

const std::any* TComponent::FindMethod(const QString& name) const {
  auto it = FMethods.find(name);
  return it == FMethods.end() ? nullptr : &it->second;
}

// ---- deferred release ------------------------------------------------------------------------

namespace {

// Frees its target when Run, unless the target was freed before (its free notification).
class TDeferredRelease : public TComponent {
public:
  // The release has no owner and links to its target, so freeing the target first clears FTarget
  // through Notification.
  explicit TDeferredRelease(TComponent* target) : TComponent(nullptr), FTarget(target) { FreeNotification(target); }
  void Run() {
    // The exchange makes a second Run do nothing; the link is withdrawn before delete so the
    // target's destructor does not call back into this object.
    TComponent* target = std::exchange(FTarget, nullptr);
    if (!target) return;
    RemoveFreeNotification(target);
    delete target;
  }
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FTarget) FTarget = nullptr;
  }

private:
  TComponent* FTarget;
};

}  // namespace

void ReleaseComponent(TComponent* component) {
  auto* release = new TDeferredRelease(component);
  // A zero-delay single shot runs once control returns to the event loop; the unique_ptr frees the
  // release after Run. A null component gives a release that frees nothing.
  QTimer::singleShot(0, QCoreApplication::instance(), [release] {
    const std::unique_ptr<TDeferredRelease> owned(release);
    owned->Run();
  });
}

// ---- TCollectionItem ------------------------------------------------------------------------

PLO_PUBLISH(TCollectionItem, TPersistent, table) {}

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection == FCollection) return;
  // RemoveItem reports a change, but InsertItem does not, and the new collection assigns a fresh
  // ID.
  if (FCollection) FCollection->RemoveItem(this);
  if (collection) collection->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& items = FCollection->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : int(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
  const int current = Index();
  // Without a collection, Index is -1 and nothing moves. Note that the equality check runs before
  // clamping.
  if (current < 0 || index == current) return;
  auto& items = FCollection->FItems;
  // With 4 items, SetIndex(9) clamps to 3.
  index = std::clamp(index, 0, int(items.size()) - 1);
  items.erase(items.begin() + current);
  items.insert(items.begin() + index, this);
  FCollection->Changed();
}

QString TCollectionItem::DisplayName() const { return ClassName(); }

QString TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  // An owner path of "Panel1.Items" and index 2 give "Panel1.Items[2]".
  return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(Index());
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::Changed(bool allItems) {
  // Inside an update bracket, item reports are dropped; EndUpdate then reports the whole
  // collection once.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

// ---- TCollection ----------------------------------------------------------------------------

PLO_PUBLISH(TCollection, TPersistent, table) {}

TCollection::TCollection(const TClassInfo& itemClass, TPersistent* owner) : FItemClass(&itemClass), FOwner(owner) {
  PloAssert(itemClass.IsItemClass(), QStringLiteral("Collection item class %1 cannot be created").arg(itemClass.Name()));
}

TCollection::~TCollection() {
  // With the count held at 1, Clear's own bracket ends at 1, so no report is made.
  FUpdateCount = 1;  // no change reports while tearing down
  Clear();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(SListIndexError.arg(index));
  return FItems[size_t(index)];
}

TCollectionItem* TCollection::Add() {
  TCollectionItem* item = FItemClass->CreateItem(this);
  Changed();
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  // Count itself is accepted, which appends the new item.
  if (index < 0 || index > Count()) throw EListError(SListIndexError.arg(index));
  // The bracket makes creating and moving the item report only once.
  BeginUpdate();
  TCollectionItem* item = nullptr;
  try {
    item = FItemClass->CreateItem(this);
    item->SetIndex(index);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return item;
}

void TCollection::Delete(int index) {
  // Items raises EListError for a bad index before anything is deleted.
  delete Items(index);  // the item's destructor removes it and reports the change
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  while (!FItems.empty()) delete FItems.back();
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == id) return item;
  return nullptr;
}

std::vector<TCollectionItem*> TCollection::TakeItems() {
  std::vector<TCollectionItem*> items;
  items.swap(FItems);
  // Detached items keep their IDs, so PutBackItems can restore them unchanged.
  for (TCollectionItem* item : items) item->FCollection = nullptr;
  Changed();
  return items;
}

void TCollection::PutBackItems(const std::vector<TCollectionItem*>& items) {
  BeginUpdate();
  Clear();
  for (TCollectionItem* item : items) {
    // The items are attached directly rather than through InsertItem, so they get no new IDs.
    FItems.push_back(item);
    item->FCollection = this;
  }
  EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  // EndUpdate at zero does nothing, so an unbalanced call reports nothing.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem* item) {
  if (OnUpdate) OnUpdate(*this, item);
}

void TCollection::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCollection*>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Assigning a collection to itself would detach the very items it copies from, so it is skipped.
  if (other == this) return;
  // The copies are made while the items are set aside; the items are freed only once every
  // copy succeeded, and come back (with their IDs) when one fails.
  BeginUpdate();
  // FNextID is saved because each Add advances it; a failed copy restores it so later IDs match.
  const int nextID = FNextID;
  const std::vector<TCollectionItem*> previous = TakeItems();
  try {
    for (TCollectionItem* from : other->FItems) Add()->Assign(*from);
  } catch (...) {
    PutBackItems(previous);
    FNextID = nextID;
    EndUpdate();
    throw;
  }
  // The old items are freed only once every copy has succeeded.
  for (TCollectionItem* item : previous) delete item;
  EndUpdate();
}

QString TCollection::GetNamePath() const {
  // Without an owner or a property name, the path falls back to the class name.
  if (!FOwner || FPropName.isEmpty()) return ClassName();
  const QString ownerPath = FOwner->GetNamePath();
  return ownerPath.isEmpty() ? FPropName : ownerPath + QLatin1Char('.') + FPropName;
}

void TCollection::InsertItem(TCollectionItem* item) {
  FItems.push_back(item);
  item->FCollection = this;
  // IDs only increase, so deleted items' IDs are not handed out again.
  item->FID = FNextID++;
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // From the back: clearing deletes the last item first, which this finds at once.
  auto it = std::find(FItems.rbegin(), FItems.rend(), item);
  // std::next(it).base() converts the reverse iterator to the element it points at.
  if (it != FItems.rend()) FItems.erase(std::next(it).base());
  item->FCollection = nullptr;
  Changed();
}

}  // namespace plo
