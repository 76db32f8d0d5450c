// Ownership, notification, component state, collections and the class registry.
#include "platform/Component.h"
#include "platform/Streaming.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace plo {

// Records what it is told and whether it was loading while its properties were read.
class TProbe : public TComponent {
  PLO_CLASS(TProbe)
public:
  using TComponent::TComponent;
  // Withdrawing from the peer on destruction keeps the peer from holding a link to this freed
  // probe.
  ~TProbe() override { SetPeer(nullptr); }
  int Level() const { return FLevel; }
  // LoadingWhenSet is true only if both csLoading and csReading were set when the setter ran, as
  // during reading from a stream.
  void SetLevel(int v) {
    FLevel = v;
    LoadingWhenSet = ComponentState().Contains(csLoading) && ComponentState().Contains(csReading);
  }
  TProbe* Peer() const { return FPeer; }
  // The old peer is withdrawn from before the new one is registered with, so at most one link is
  // held at a time; nullptr only withdraws.
  void SetPeer(TProbe* p) {
    if (FPeer) RemoveFreeNotification(FPeer);
    FPeer = p;
    if (p) FreeNotification(p);
  }
  // Every notification is logged after the base handles it. An opRemove for the peer clears FPeer,
  // so Peer never hands out a freed probe.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    Told.push_back({c, op});
    if (op == opRemove && c == FPeer) FPeer = nullptr;
  }
  // Reads csLoading after the base Loaded has run, when the test expects it already cleared.
  void Loaded() override {
    TComponent::Loaded();
    LoadingAfterLoaded = ComponentState().Contains(csLoading);
  }
  std::vector<std::pair<TComponent*, TOperation>> Told;
  bool LoadingWhenSet = false;
  // Starts true, so a Loaded that never ran leaves the test failing.
  bool LoadingAfterLoaded = true;

private:
  int FLevel = 0;
  TProbe* FPeer = nullptr;
};

// Level is published with default 0 and Peer as a component reference, which the text form sets by
// component name.
PLO_PUBLISH(TProbe, TComponent, table) {
  table.Integer("Level", &TProbe::Level, &TProbe::SetLevel, 0);
  table.Component("Peer", &TProbe::Peer, &TProbe::SetPeer);
}

class TPoint3 : public TCollectionItem {
  PLO_CLASS(TPoint3)
public:
  using TCollectionItem::TCollectionItem;
  int X() const { return FX; }
  void SetX(int x) {
    FX = x;
    // Changed(false) reports this item alone, which the collection passes to OnUpdate along with
    // the item.
    Changed(false);
  }
  // Copies by the published table, so X is taken from the source.
  void Assign(const TPersistent& source) override { CopyPublishedProperties(source, *this); }

private:
  int FX = 0;
};

PLO_PUBLISH(TPoint3, TCollectionItem, table) { table.Integer("X", &TPoint3::X, &TPoint3::SetX, 0); }

// A point whose copy refuses a negative X, as an item's Assign may refuse what it cannot take.
class TPickyPoint : public TPoint3 {
  PLO_CLASS(TPickyPoint)
public:
  using TPoint3::TPoint3;
  // Throws before anything is copied, to check how a collection copy handles one item refusing
  // part way through.
  void Assign(const TPersistent& source) override {
    if (static_cast<const TPoint3&>(source).X() < 0) throw EConvertError(QStringLiteral("negative X"));
    TPoint3::Assign(source);
  }
};

PLO_PUBLISH(TPickyPoint, TPoint3, table) {}

// Table-driven copies: a copied and an uncopied setting and a lazily created part; a
// descendant whose table copies the uncopied one; a sibling that changes nothing.
class TCopyPart : public TPersistent {
  PLO_CLASS(TCopyPart)
public:
  int Size() const { return FSize; }
  void SetSize(int v) { FSize = v; }

private:
  int FSize = 0;
};

PLO_PUBLISH(TCopyPart, TPersistent, table) { table.Integer("Size", &TCopyPart::Size, &TCopyPart::SetSize, 0); }

class TCopyBase : public TPersistent {
  PLO_CLASS(TCopyBase)
public:
  int Width() const { return FWidth; }
  void SetWidth(int v) { FWidth = v; }
  int Locked() const { return FLocked; }
  void SetLocked(int v) { FLocked = v; }
  // The part is created on first access; HasPart reports whether it exists without creating it.
  TCopyPart* Part() {
    if (!FPart) FPart = std::make_unique<TCopyPart>();
    return FPart.get();
  }
  bool HasPart() const { return FPart != nullptr; }

private:
  int FWidth = 0;
  int FLocked = 0;
  std::unique_ptr<TCopyPart> FPart;
};

PLO_PUBLISH(TCopyBase, TPersistent, table) {
  table.Integer("Width", &TCopyBase::Width, &TCopyBase::SetWidth, 0);
  // NotCopied keeps Assign from copying Locked under this class's table.
  table.Integer("Locked", &TCopyBase::Locked, &TCopyBase::SetLocked, 0).NotCopied();
  // Release tells Assign how to drop the part when the source has none.
  table.Object("Part", &TCopyBase::Part, &TCopyBase::HasPart).Release([](TCopyBase& b) { b.FPart.reset(); });
}

class TCopyDerived : public TCopyBase {
  PLO_CLASS(TCopyDerived)
};

// Declared again as copied. The copy tests show this takes effect only when the source is a
// TCopyDerived too.
PLO_PUBLISH(TCopyDerived, TCopyBase, table) { table.Inherited("Locked").Copied(); }

class TCopySibling : public TCopyBase {
  PLO_CLASS(TCopySibling)
};

// An empty table, so the sibling copies under the base's rules.
PLO_PUBLISH(TCopySibling, TCopyBase, table) {}

namespace {

// The three probes are indexed in creation order, and SetComponentIndex moves b to the front.
// Deleting c removes it from the owner, which then sends opRemove to each thing it still owns, so
// a logs it. Resetting the owner frees a and b.
TEST(Components, OwnerFreesItsComponentsAndTellsTheOthers) {
  auto owner = std::make_unique<TProbe>(nullptr);
  auto* a = new TProbe(owner.get());
  auto* b = new TProbe(owner.get());
  auto* c = new TProbe(owner.get());
  EXPECT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(b->ComponentIndex(), 1);
  b->SetComponentIndex(0);
  EXPECT_EQ(owner->Components(0), b);
  EXPECT_THROW(owner->Components(3), EListError);
  a->Told.clear();
  delete c;
  // The owner passes the removal on to everything it owns.
  ASSERT_FALSE(a->Told.empty());
  EXPECT_EQ(a->Told.back(), std::make_pair(static_cast<TComponent*>(c), opRemove));
  EXPECT_EQ(owner->ComponentCount(), 2);
  owner.reset();  // frees a and b without touching freed memory (checked by the sanitizer run)
}

// x and y have different owners, so only their free notifications link them: deleting x clears y's
// Peer through Notification. Once y has withdrawn from z, deleting z sends y nothing.
TEST(Components, FreeNotificationWorksBothWaysAndCanBeWithdrawn) {
  TProbe ownerA(nullptr), ownerB(nullptr);
  auto* x = new TProbe(&ownerA);
  auto* y = new TProbe(&ownerB);
  x->SetPeer(y);
  y->SetPeer(x);
  delete x;
  EXPECT_EQ(y->Peer(), nullptr);
  auto* z = new TProbe(&ownerA);
  y->SetPeer(z);
  y->SetPeer(nullptr);  // withdrawn: freeing z must not reach y
  y->Told.clear();
  delete z;
  EXPECT_TRUE(y->Told.empty());
}

// Level is written and read back. The setter must run while loading and reading are both set, and
// both flags must be cleared once reading ends.
TEST(Components, ReadingSetsTheLoadingStateUntilLoaded) {
  TProbe source(nullptr);
  source.SetLevel(7);
  TMemoryStream s;
  WriteComponentToStream(&source, s);
  s.SetPosition(0);
  TProbe copy(nullptr);
  ReadComponentFromStream(&copy, s);
  EXPECT_EQ(copy.Level(), 7);
  EXPECT_TRUE(copy.LoadingWhenSet);
  EXPECT_FALSE(copy.LoadingAfterLoaded);
  EXPECT_FALSE(copy.ComponentState().Contains(csLoading));
  EXPECT_FALSE(copy.ComponentState().Contains(csReading));
}

// RegisterClass lets the reader find TProbe by its name. The inherited record reads Level into the
// existing Child instead of creating a component. Fresh is newly created, and its Peer = Child
// resolves to that existing component, which leaves two components.
TEST(Components, InheritedRecordReadsIntoTheExistingComponent) {
  RegisterClass(TProbe::StaticClass());
  TProbe root(nullptr);
  auto* child = new TProbe(&root);
  child->SetName(QStringLiteral("Child"));
  const QByteArray text =
      "object Root: TProbe\r\n"
      "  inherited Child: TProbe\r\n"
      "    Level = 3\r\n"
      "  end\r\n"
      "  object Fresh: TProbe [0]\r\n"
      "    Peer = Child\r\n"
      "  end\r\n"
      "end\r\n";
  TMemoryStream in, binary;
  in.WriteBuffer(text.constData(), text.size());
  in.SetPosition(0);
  ObjectTextToBinary(in, binary);
  binary.SetPosition(0);
  ReadComponentFromStream(&root, binary);
  EXPECT_EQ(root.ComponentCount(), 2);
  EXPECT_EQ(child->Level(), 3);
  auto* fresh = static_cast<TProbe*>(root.FindComponent(QStringLiteral("Fresh")));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Peer(), child);
}

// Insert(1) pushes later items up one index, and FindItemID looks items up by ID. Outside an
// update bracket each change reports once with its item. Inside BeginUpdate and EndUpdate the two
// changes and the delete report nothing until EndUpdate, which reports once. Delete(1) removes the
// inserted item, so the copy holds 6 and 7.
TEST(Collections, ItemsKeepOrderIdsAndReportChanges) {
  TCollection points(TPoint3::StaticClass());
  int updates = 0;
  TCollectionItem* lastItem = reinterpret_cast<TCollectionItem*>(1);
  points.OnUpdate = [&](TCollection&, TCollectionItem* item) {
    ++updates;
    lastItem = item;
  };
  auto* p0 = static_cast<TPoint3*>(points.Add());
  auto* p1 = static_cast<TPoint3*>(points.Add());
  auto* mid = static_cast<TPoint3*>(points.Insert(1));
  EXPECT_EQ(mid->Index(), 1);
  EXPECT_EQ(p1->Index(), 2);
  EXPECT_EQ(points.FindItemID(p1->ID()), p1);
  updates = 0;
  p0->SetX(5);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(lastItem, p0);
  points.BeginUpdate();
  p0->SetX(6);
  p1->SetX(7);
  points.Delete(1);
  EXPECT_EQ(updates, 1);
  points.EndUpdate();
  EXPECT_EQ(updates, 2) << "one report for the whole bracket";
  EXPECT_THROW(points.Delete(5), EListError);
  EXPECT_THROW(points.Insert(-1), EListError);

  TCollection copy(TPoint3::StaticClass());
  copy.Assign(points);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.ItemAs<TPoint3>(0)->X(), 6);
  EXPECT_EQ(copy.ItemAs<TPoint3>(1)->X(), 7);
}

// A copy whose item refuses its Assign half-way leaves the target's items as they were: the
// same objects, values and IDs, and the next item gets the ID it would have had.
TEST(Collections, AnAssignThatFailsLeavesTheItems) {
  TCollection source(TPoint3::StaticClass());
  // The second source value, -2, is what TPickyPoint refuses.
  for (int x : {1, -2, 3}) static_cast<TPoint3*>(source.Add())->SetX(x);
  TCollection target(TPickyPoint::StaticClass());
  auto* a = static_cast<TPoint3*>(target.Add());
  auto* b = static_cast<TPoint3*>(target.Add());
  a->SetX(10);
  b->SetX(20);
  const int idA = a->ID(), idB = b->ID();

  // ErrorOf runs the call and returns the message of the EConvertError it throws.
  EXPECT_EQ(test::ErrorOf<EConvertError>([&] { target.Assign(source); }), QStringLiteral("negative X"));
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.Items(0), a);
  EXPECT_EQ(target.Items(1), b);
  EXPECT_EQ(a->X(), 10);
  EXPECT_EQ(b->X(), 20);
  EXPECT_EQ(a->ID(), idA);
  EXPECT_EQ(b->ID(), idB);
  EXPECT_EQ(a->Collection(), &target);
  EXPECT_EQ(target.Add()->ID(), idB + 1);

  // A copy that succeeds replaces them.
  static_cast<TPoint3*>(source.Items(1))->SetX(2);
  // With -2 replaced by 2 no item refuses, and all three are copied.
  target.Assign(source);
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.ItemAs<TPoint3>(1)->X(), 2);
}

TEST(ClassRegistry, FindsByNameAndAliasAndRefusesTheUnknown) {
  RegisterClass(TProbe::StaticClass());
  // FindClass ignores case.
  EXPECT_EQ(&FindClass(QStringLiteral("tprobe")), &TProbe::StaticClass());
  RegisterClassAlias(TProbe::StaticClass(), QStringLiteral("TOldProbe"));
  EXPECT_EQ(GetClass(QStringLiteral("TOldProbe")), &TProbe::StaticClass());
  // Unregistering the class also removes its alias. GetClass then returns nullptr, while FindClass
  // throws EClassNotFound.
  UnregisterClass(TProbe::StaticClass());
  EXPECT_EQ(GetClass(QStringLiteral("TOldProbe")), nullptr);
  try {
    FindClass(QStringLiteral("TProbe"));
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Class TProbe not found"));
  }
  RegisterClass(TProbe::StaticClass());
  EXPECT_TRUE(TProbe::StaticClass().InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(TComponent::StaticClass().InheritsFrom(TProbe::StaticClass()));
  // Properties: the ancestors' first, in declaration order.
  QStringList names;
  // TComponent's Name and Tag come before TProbe's own Level and Peer.
  for (const TPropInfo* p : TProbe::StaticClass().Properties()) names.append(p->Name);
  EXPECT_EQ(names, (QStringList{QStringLiteral("Name"), QStringLiteral("Tag"), QStringLiteral("Level"),
                                QStringLiteral("Peer")}));
}

// Lookup ignores case. Width resolves to the base's own entry, while Locked resolves to the
// descendant's separate entry, whose CopyLevel points at the descendant class. An unknown name
// gives nullptr.
TEST(PropertyTables, FindPropertyIgnoresCaseAndSeesInheritedAndRepublishedProperties) {
  const TClassInfo& derived = TCopyDerived::StaticClass();
  EXPECT_EQ(derived.FindProperty(QStringLiteral("wIdTh")), TCopyBase::StaticClass().FindProperty(QStringLiteral("Width")));
  const TPropInfo* locked = derived.FindProperty(QStringLiteral("LOCKED"));
  ASSERT_NE(locked, nullptr);
  EXPECT_NE(locked, TCopyBase::StaticClass().FindProperty(QStringLiteral("Locked"))) << "the descendant's own entry";
  EXPECT_EQ(locked->CopyLevel, &derived);
  EXPECT_EQ(derived.FindProperty(QStringLiteral("Missing")), nullptr);
  // Declared again, a property keeps its ancestor's place.
  QStringList names;
  for (const TPropInfo* p : derived.Properties()) names.append(p->Name);
  EXPECT_EQ(names, (QStringList{QStringLiteral("Width"), QStringLiteral("Locked"), QStringLiteral("Part")}));
}

// Each case creates both objects from class info and sets all three values on the source. Width
// always copies, and the part always copies through its own Assign. Locked copies only when both
// source and destination are TCopyDerived.
TEST(PropertyTables, AssignCopiesWhatTheTableMarksForTheSourcesThatHaveIt) {
  struct TCase {
    const char* Name;
    const TClassInfo& Dest;
    const TClassInfo& Source;
    bool LockedCopied;
  };
  const TClassInfo& base = TCopyBase::StaticClass();
  const TClassInfo& derived = TCopyDerived::StaticClass();
  const TClassInfo& sibling = TCopySibling::StaticClass();
  const TCase cases[] = {
      {"between bases Locked is not copied", base, base, false},
      {"the descendant's table copies Locked between its own", derived, derived, true},
      {"from a base, Locked follows the descendant's rule only for its own", derived, base, false},
      {"a base from a descendant", base, derived, false},
      {"a sibling from the descendant", sibling, derived, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto source = c.Source.CreateObject();
    auto dest = c.Dest.CreateObject();
    auto& from = static_cast<TCopyBase&>(*source);
    auto& to = static_cast<TCopyBase&>(*dest);
    from.SetWidth(5);
    from.SetLocked(7);
    from.Part()->SetSize(3);
    to.Assign(from);
    EXPECT_EQ(to.Width(), 5);
    EXPECT_EQ(to.Locked(), c.LockedCopied ? 7 : 0);
    ASSERT_TRUE(to.HasPart());
    EXPECT_EQ(to.Part()->Size(), 3) << "the part copies by its own Assign";
  }
}

// A source without a part makes Assign release the destination's part, and HasPart shows none was
// created on the source. A source of an unrelated class throws EConvertError and leaves Width at
// 2.
TEST(PropertyTables, AssignDropsAPartTheSourceLacksAndRefusesUnrelatedSources) {
  TCopyBase source, dest;
  dest.Part()->SetSize(4);
  dest.Assign(source);
  EXPECT_FALSE(dest.HasPart()) << "released, not created on the source";
  EXPECT_FALSE(source.HasPart());

  dest.SetWidth(2);
  TCopyPart unrelated;
  EXPECT_THROW(dest.Assign(unrelated), EConvertError);
  EXPECT_EQ(dest.Width(), 2);
}

// SetAndNotify returns whether the value changed, and stores it and calls the callback only in
// that case.
TEST(PropertyTables, SetAndNotifyStoresAndNotifiesOnlyOnAChange) {
  int field = 1, notified = 0;
  EXPECT_FALSE(SetAndNotify(field, 1, [&] { ++notified; }));
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(SetAndNotify(field, 2, [&] { ++notified; }));
  EXPECT_EQ(field, 2);
  EXPECT_EQ(notified, 1);
}

// The message is kept word for word, with the source file and line held in separate fields instead
// of being added to the text.
TEST(Assertions, KeepTheMessageExactAndThePositionApart) {
  try {
    PloAssert(1 + 1 == 3, QStringLiteral("Series index out of range"));
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Series index out of range"));
    EXPECT_STREQ(e.what(), "Series index out of range");
    EXPECT_NE(std::string(e.File()).find("ComponentTest.cpp"), std::string::npos);
    EXPECT_GT(e.Line(), 0);
  }
}

TEST(PropertyLists, WriteAndReadOnTheirOwn) {
  // A property list kept inside a binary block, without any component record.
  TProbe source(nullptr);
  source.SetLevel(-300);
  source.SetTag(9);
  TMemoryStream block;
  {
    TWriter writer(block);
    writer.WriteProperties(source);
    writer.WriteListEnd();
  }
  // Pins the exact bytes written for the two properties and the closing list end.
  EXPECT_EQ(block.Data().toHex(), QByteArray("03546167020905") + QByteArray("4c6576656c03d4fe") + QByteArray("00"));
  block.SetPosition(0);
  TProbe target(nullptr);
  TReader(block).ReadProperties(target);
  EXPECT_EQ(target.Level(), -300);
  EXPECT_EQ(target.Tag(), 9);
  // Reading stops at the list end, which is the last byte, so the position ends at Size.
  EXPECT_EQ(block.Position(), block.Size());
}

}  // namespace
}  // namespace plo
