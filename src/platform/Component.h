#pragma once
// Persistent objects, components (ownership, names, free-notification, component state)
// and collections.
#include "platform/TypeInfo.h"

#include <any>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

namespace plo {

class TFiler;

// The compare-then-update step of every simple setter: stores `value` and calls `notify`
// (a repaint, a change callback) only when it differs from `field`. True when it changed.
template <class T, class V, class F>
bool SetAndNotify(T& field, V&& value, F&& notify) {
  if (field == value) return false;
  field = std::forward<V>(value);
  std::forward<F>(notify)();
  return true;
}

// Base of every object whose published properties can be streamed and copied.
class TPersistent {
public:
  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }

  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  QString ClassName() const { return ClassType().Name(); }
  bool InheritsFrom(const TClassInfo& ancestor) const { return ClassType().InheritsFrom(ancestor); }

  // Copies `source` into this object. The base copies the published properties that the
  // class's table marks copied (CopyPublishedProperties); when the source shares none, it
  // asks the source to assign itself to this object and raises EConvertError when neither
  // knows how. A class overrides it only for state its table cannot describe.
  virtual void Assign(const TPersistent& source);
  // Extra stored data that is not a published property.
  virtual void DefineProperties(TFiler& filer);
  // The dotted path that names this object inside its owner ("Chart1.Legend.Font").
  virtual QString GetNamePath() const;

protected:
  virtual void AssignTo(TPersistent& dest) const;
  // The object that owns this one, for name paths; null for none.
  virtual TPersistent* GetOwner() const { return nullptr; }
  // `value` for this object's published integer property `name`, checked against the range
  // the class's table gives it: beyond it, EPropertyError naming the property, as the reader
  // and SetPropValue raise. Every setter of a published integer property starts with it, so
  // a direct call cannot store what a file cannot. A class that has the setter without
  // publishing the property (a plain panel's margins, published by charts) keeps the default
  // range of integer properties.
  int CheckedInteger(const char* name, int value) const;

private:
  static void Publish(TPropTable<TPersistent>&) {}
  friend class TPropTable<TPersistent>;
};

PLO_ENUM(TComponentStateFlag, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating,
         csFixups, csFreeNotification, csInline, csDesignInstance)
using TComponentState = TSet<TComponentStateFlag>;

enum TOperation { opInsert, opRemove };

// An owned, named object. An owner frees its components with itself; components that
// refer to each other register for free-notification, so no reference is left dangling.
class TComponent : public TPersistent {
  PLO_CLASS(TComponent)
public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const QString& Name() const { return FName; }
  // Raises EComponentError for a name that CheckComponentName refuses or that another
  // component of the same owner already has (names compare case-insensitively).
  virtual void SetName(const QString& name);
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }

  int ComponentCount() const { return int(FComponents.size()); }
  TComponent* Components(int index) const;
  int ComponentIndex() const;
  void SetComponentIndex(int index);
  TComponent* FindComponent(const QString& name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  void DestroyComponents();

  // `component` is told (Notification with opRemove) when this one is freed, and the
  // other way round. Links are counted: a link stays until each FreeNotification that
  // made it has been withdrawn by a RemoveFreeNotification (from either side).
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  TComponentState ComponentState() const { return FComponentState; }
  void SetDesigning(bool value, bool setChildren = true);
  // Component-state brackets used by the readers and writers.
  void Loading() { FComponentState.Include(csLoading); }
  void Updating() { FComponentState.Include(csUpdating); }
  void Updated() { FComponentState.Exclude(csUpdating); }
  void SetStateFlag(TComponentStateFlag flag, bool on);

  // Called once after the component and its whole tree have been read from a stream.
  virtual void Loaded();
  virtual void Notification(TComponent* component, TOperation operation);
  // The children a writer stores inside this component's record.
  virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  virtual void SetParentComponent(TComponent* parent);
  virtual void SetChildOrder(TComponent* child, int order);

  QString GetNamePath() const override { return FName; }

  // Handlers this component offers by name, for events read from a stream.
  template <class... Args>
  void RegisterMethod(const QString& name, std::type_identity_t<std::function<void(Args...)>> handler) {
    FMethods[name] = std::any(std::move(handler));
  }
  const std::any* FindMethod(const QString& name) const;

protected:
  TPersistent* GetOwner() const override { return FOwner; }
  // Sets csDestroying and tells free-notification partners early; descendants whose
  // Notification must still see their own state can call it first in their destructor.
  void Destroying();

private:
  void Insert(TComponent* c);
  void Remove(TComponent* c);
  void NotifyFreeNotifiers();

  TComponent* FOwner = nullptr;
  QString FName;
  int FTag = 0;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;  // one entry per link made; a partner may repeat
  TComponentState FComponentState;
  std::map<QString, std::any> FMethods;
};

bool IsValidIdent(const QString& name);

// Frees `component` from the event loop, after the current event; nothing is done when it
// was freed meanwhile. How a component's own handlers free it: its code goes on after a
// handler returns.
void ReleaseComponent(TComponent* component);

// The most bytes a component stream holds for a name (a one-byte length).
constexpr int MaxNameBytes = 255;
// The words the text form of a component stream reads as values (nil, True, False,
// Null), compared case-insensitively: a component so named could not be referred to.
bool IsReservedName(const QString& name);
// Raises EComponentError unless `name` is empty or a name a component stream can hold:
// an identifier of at most MaxNameBytes bytes that is not a reserved name.
void CheckComponentName(const QString& name);

// ---- collections ---------------------------------------------------------------------------

class TCollection;

class TCollectionItem : public TPersistent {
  PLO_CLASS(TCollectionItem)
public:
  explicit TCollectionItem(TCollection* collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  void SetCollection(TCollection* collection);
  int Index() const;
  void SetIndex(int index);
  int ID() const { return FID; }
  virtual QString DisplayName() const;
  QString GetNamePath() const override;

protected:
  TPersistent* GetOwner() const override;
  // Tells the collection that this item (or, with allItems, every item) changed.
  void Changed(bool allItems);

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

// An owned, ordered list of items of one class.
class TCollection : public TPersistent {
  PLO_CLASS(TCollection)
public:
  TCollection(const TClassInfo& itemClass, TPersistent* owner = nullptr);
  ~TCollection() override;

  const TClassInfo& ItemClass() const { return *FItemClass; }
  int Count() const { return int(FItems.size()); }
  TCollectionItem* Items(int index) const;
  template <class T>
  T* ItemAs(int index) const { return static_cast<T*>(Items(index)); }
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  TCollectionItem* FindItemID(int id) const;

  // Replacing the items as a whole, so that a failed replacement can be undone: TakeItems
  // detaches every item (the collection is empty, the caller owns them and frees them
  // with delete); PutBackItems frees the current items and attaches `items` again, in
  // their order and with their IDs.
  std::vector<TCollectionItem*> TakeItems();
  void PutBackItems(const std::vector<TCollectionItem*>& items);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Copies the items of another collection of the same item class, by Assign; all or
  // nothing: when an item's Assign fails, the collection keeps its items.
  void Assign(const TPersistent& source) override;
  QString GetNamePath() const override;
  void SetPropName(const QString& name) { FPropName = name; }

  // Called after a change of `item`, or of the whole collection when item is null.
  std::function<void(TCollection&, TCollectionItem*)> OnUpdate;

protected:
  TPersistent* GetOwner() const override { return FOwner; }
  virtual void Update(TCollectionItem* item);
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);

  const TClassInfo* FItemClass;
  TPersistent* FOwner;
  std::vector<TCollectionItem*> FItems;
  int FNextID = 0;
  int FUpdateCount = 0;
  QString FPropName;
};

}  // namespace plo
