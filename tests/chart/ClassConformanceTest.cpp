// Every registered class against its own property table: a default instance stores only
// what the table says it stores at its defaults, every published property set away from
// its default comes back from the binary and the text form, and Assign copies a property
// exactly when the table marks it copied. New classes join by being registered.
#include "platform/Component.h"
#include "platform/Exceptions.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <memory>

namespace plo {
namespace {

// Streams an object that is not a component: a free-standing object as the sub-object
// "Subject", a collection item inside the collection "Items". Not registered: it is the
// test's scaffolding, not a class under test.
class TConformanceHolder : public TComponent {
  PLO_CLASS(TConformanceHolder)
public:
  using TComponent::TComponent;
  TPersistent* Subject = nullptr;
  std::unique_ptr<TCollection> Items;
};

PLO_PUBLISH(TConformanceHolder, TComponent, table) {
  using H = TConformanceHolder;
  table.Object("Subject", [](H& h) { return h.Subject; }).Stored([](const H& h) { return h.Subject != nullptr; });
  table.Collection("Items", [](H& h) -> TPersistent* { return h.Items.get(); }).Stored([](const H& h) {
    return h.Items != nullptr;
  });
}

// One instance of a class with what it needs to live: an owner for a component, a
// collection for an item, a holder to stream the others in.
class TSubject {
public:
  explicit TSubject(const TClassInfo& info) : FOwner(nullptr) {
    if (info.IsComponentClass()) {
      FComponent = info.CreateComponent(&FOwner);
      FObject = FComponent;
      return;
    }
    FHolder = std::make_unique<TConformanceHolder>(nullptr);
    if (info.IsItemClass()) {
      FHolder->Items = std::make_unique<TCollection>(info, FHolder.get());
      FHolder->Items->SetPropName(QStringLiteral("Items"));
      FHolder->Items->Add();
    } else if ((FFree = info.CreateObject())) {
      FObject = FHolder->Subject = FFree.get();
    }
  }
  ~TSubject() {
    if (FHolder) FHolder->Items.reset();  // the items before the holder they point into
  }

  // A read replaces a collection's items, so an item subject is looked up each time.
  TPersistent* Object() const {
    if (FHolder && FHolder->Items) return FHolder->Items->Count() ? FHolder->Items->Items(0) : nullptr;
    return FObject;
  }
  // The prefix of the subject's properties in the stream of its holder.
  QString Prefix() const { return FHolder && FHolder->Subject ? QStringLiteral("Subject.") : QString(); }

  QByteArray WriteBinary() {
    TMemoryStream s;
    WriteComponentToStream(Root(), s);
    return s.Data();
  }
  void ReadBinary(const QByteArray& binary) {
    TMemoryStream s;
    s.WriteBuffer(binary.constData(), binary.size());
    s.SetPosition(0);
    ReadComponentFromStream(Root(), s);
  }

private:
  TComponent* Root() const { return FHolder ? static_cast<TComponent*>(FHolder.get()) : FComponent; }

  TComponent FOwner;  // owns a component subject
  std::unique_ptr<TPersistent> FFree;
  std::unique_ptr<TConformanceHolder> FHolder;
  TComponent* FComponent = nullptr;
  TPersistent* FObject = nullptr;
};

QByteArray ToText(const QByteArray& binary) {
  TMemoryStream in, out;
  in.WriteBuffer(binary.constData(), binary.size());
  in.SetPosition(0);
  ObjectBinaryToText(in, out);
  return out.Data();
}

QByteArray ToBinary(const QByteArray& text) {
  TMemoryStream in, out;
  in.WriteBuffer(text.constData(), text.size());
  in.SetPosition(0);
  ObjectTextToBinary(in, out);
  return out.Data();
}

// The names of the subject's properties that its stream holds, in the text form's order.
QStringList StoredNames(TSubject& subject) {
  static const QRegularExpression assignment(QStringLiteral("^\\s*([A-Za-z_][\\w.]*)\\s*="));
  const QString prefix = subject.Prefix();
  QStringList names;
  for (const QString& line : QString::fromUtf8(ToText(subject.WriteBinary())).split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = assignment.match(line);
    if (!m.hasMatch() || m.captured(1) == QLatin1String("Items")) continue;
    QString name = m.captured(1);
    if (!prefix.isEmpty()) {
      if (!name.startsWith(prefix)) continue;
      name = name.mid(prefix.size());
    }
    names.append(name);
  }
  return names;
}

// What a default instance stores although every value is at its default: properties
// without a default, and sub-objects that own such properties. Classes not listed store
// nothing.
const std::map<QString, QStringList>& StoredAtDefaults() {
  const QStringList bounds = {QStringLiteral("Width"), QStringLiteral("Height")};  // sizes have no default
  // The chart panel also stores its canvas choice, and TabStop that it turns on.
  const QStringList chartPanel = bounds + QStringList{QStringLiteral("TabStop"), QStringLiteral("DefaultCanvas")};
  // Each value list always stores its Name, Order and ValueSource.
  const QStringList valueLists = {QStringLiteral("XValues.Name"),  QStringLiteral("XValues.Order"),
                                  QStringLiteral("XValues.ValueSource"), QStringLiteral("YValues.Name"),
                                  QStringLiteral("YValues.Order"), QStringLiteral("YValues.ValueSource")};
  // A series' points are its own (ManualData) until a source feeds it: they are stored.
  const QStringList series = valueLists + QStringList{QStringLiteral("Data")};
  static const std::map<QString, QStringList> table = {
      {QStringLiteral("TChartSeries"), series},
      {QStringLiteral("TBarSeries"), series},
      {QStringLiteral("THorizBarSeries"), series},
      {QStringLiteral("TPieSeries"), series},
      // The line pen's colour starts as clDefault (the series colour), not the pen's black.
      {QStringLiteral("TFastLineSeries"), valueLists + QStringList{QStringLiteral("LinePen.Color"), QStringLiteral("Data")}},
      {QStringLiteral("TControl"), bounds},
      {QStringLiteral("TWinControl"), bounds},
      {QStringLiteral("TCustomControl"), bounds},
      {QStringLiteral("TCustomPanel"), bounds},
      // A form stores its client size in place of Width and Height (the same values).
      {QStringLiteral("TCustomForm"), {QStringLiteral("ClientWidth"), QStringLiteral("ClientHeight")}},
      {QStringLiteral("TForm"), {QStringLiteral("ClientWidth"), QStringLiteral("ClientHeight")}},
      // Standard controls store their size unless their class gives it a default (push
      // buttons 75 x 25, the flat combo box's height 21).
      {QStringLiteral("TCheckBox"), bounds},
      {QStringLiteral("TLabel"), bounds},
      {QStringLiteral("TComboBox"), bounds},
      {QStringLiteral("TRadioGroup"), bounds},
      {QStringLiteral("TComboFlat"), {QStringLiteral("Width")}},
      {QStringLiteral("TChartGrid"), bounds},
      {QStringLiteral("TCustomPloPanel"), chartPanel},
      {QStringLiteral("TCustomPloPanelExtended"), chartPanel},
      {QStringLiteral("TCustomAxisPanel"), chartPanel},
      // A chart stores the palette it starts with (13 without a user setting).
      {QStringLiteral("TCustomChart"), chartPanel + QStringList{QStringLiteral("ColorPaletteIndex")}},
      {QStringLiteral("TChart"), chartPanel + QStringList{QStringLiteral("ColorPaletteIndex")}},
      {QStringLiteral("TChartChart"), chartPanel + QStringList{QStringLiteral("ColorPaletteIndex")}},
      {QStringLiteral("TODBCChart"), chartPanel + QStringList{QStringLiteral("ColorPaletteIndex")}},
      {QStringLiteral("TFont"), {QStringLiteral("Height")}},  // the size in device units has no default
      {QStringLiteral("TPloGradientColor"), {QStringLiteral("Offset")}},  // a stop's place has no default
      {QStringLiteral("TSeriesGroup"), {QStringLiteral("Name")}},  // a new group's name numbers it
  };
  return table;
}

// A published value reached from the subject through its sub-objects ("Font.Color"), with
// whether Assign is to copy it: each property on the way must be marked copied.
struct TValuePath {
  QString Path;
  const TPropInfo* Prop;
  bool Copied;
};

void CollectValuePaths(TPersistent& object, const QString& prefix, bool copied, int depth,
                       std::vector<TValuePath>& paths) {
  for (const TPropInfo* p : object.ClassType().Properties()) {
    const QString path = prefix + p->Name;
    switch (p->Kind) {
      case TPropKind::Object:
        // A sub-object that is not stored is a view of another one (a brush's gradient
        // published again by its owner): it is checked where it is stored.
        if (depth < 3 && (!p->Stored || p->Stored(object)))
          if (TPersistent* sub = p->GetObject(object))
            CollectValuePaths(*sub, path + QLatin1Char('.'), copied && p->Copied, depth + 1, paths);
        break;
      case TPropKind::Collection:  // items are checked as their own classes
      case TPropKind::Component:   // references need a second component (streaming tests)
      case TPropKind::Event:       // handlers are bound by name (streaming tests)
        break;
      default:
        if (!p->ReadOnly()) paths.push_back({path, p, copied && p->Copied});
    }
  }
}

// A value other than the current one, as GetPropValue / SetPropValue spell it.
QVariant OtherValue(const TPropInfo& p, const QVariant& current) {
  switch (p.Kind) {
    case TPropKind::Boolean: return !current.toBool();
    case TPropKind::Enumeration: {
      const int ord = p.Enum->Ordinal(current.toString());
      return p.Enum->Name((ord + 1) % p.Enum->Count());
    }
    case TPropKind::Set: return SetToString(*p.Enum, StringToSet(*p.Enum, current.toString()) ^ 1u);
    case TPropKind::Integer: return current.toInt() + 1;
    case TPropKind::Int64: return current.toLongLong() + 1;
    case TPropKind::Float: return current.toDouble() + 0.5;
    case TPropKind::String: return current.toString() + QStringLiteral("x");
    default: return {};
  }
}

std::vector<QString> RegisteredClassNames() {
  std::vector<QString> names;
  for (const TClassInfo* info : RegisteredClasses()) names.push_back(info->Name());
  return names;
}

class ClassConformance : public ::testing::TestWithParam<QString> {};

TEST_P(ClassConformance, StoresStreamsAndCopiesByItsTable) {
  const TClassInfo& info = FindClass(GetParam());
  TSubject probe(info);
  // Classes that cannot live alone: abstract ones and those built with arguments.
  if (!probe.Object()) GTEST_SKIP() << "no instance without arguments";

  const auto expected = StoredAtDefaults().find(info.Name());
  EXPECT_EQ(StoredNames(probe), expected == StoredAtDefaults().end() ? QStringList() : expected->second)
      << "what a default instance stores";

  std::vector<TValuePath> paths;
  CollectValuePaths(*probe.Object(), QString(), true, 0, paths);
  for (const TValuePath& v : paths) {
    SCOPED_TRACE(v.Path.toStdString());
    TSubject changed(info);
    const QVariant before = GetPropValue(*changed.Object(), v.Path);
    const QVariant value = OtherValue(*v.Prop, before);
    try {
      SetPropValue(*changed.Object(), v.Path, value);
    } catch (const Exception&) {
      // A setter that refuses the value against another property (an axis minimum above
      // its maximum) leaves nothing to check here either.
      continue;
    }
    // A setter that keeps its value (a clamp, a rule tied to another property) leaves
    // nothing to check here; the class's own tests cover the rule.
    if (GetPropValue(*changed.Object(), v.Path) != value) continue;

    const TPropInfo* prop = nullptr;
    TPersistent* owner = ResolvePropPath(*changed.Object(), v.Path, &prop);
    if (prop->IsStored(*owner)) {
      const QByteArray binary = changed.WriteBinary();
      TSubject fromBinary(info);
      fromBinary.ReadBinary(binary);
      ASSERT_NE(fromBinary.Object(), nullptr) << "binary form";
      EXPECT_EQ(GetPropValue(*fromBinary.Object(), v.Path), value) << "binary form";
      TSubject fromText(info);
      fromText.ReadBinary(ToBinary(ToText(binary)));
      ASSERT_NE(fromText.Object(), nullptr) << "text form";
      EXPECT_EQ(GetPropValue(*fromText.Object(), v.Path), value) << "text form";
    }

    TSubject copy(info);
    const QVariant unchanged = GetPropValue(*copy.Object(), v.Path);
    if (v.Copied) {
      copy.Object()->Assign(*changed.Object());
      EXPECT_EQ(GetPropValue(*copy.Object(), v.Path), value) << "Assign copies it";
    } else {
      try {
        copy.Object()->Assign(*changed.Object());
      } catch (const EConvertError&) {
        // a class none of whose properties is copied cannot be assigned at all
      }
      EXPECT_EQ(GetPropValue(*copy.Object(), v.Path), unchanged) << "Assign leaves it";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RegisteredClasses, ClassConformance, ::testing::ValuesIn(RegisteredClassNames()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

}  // namespace
}  // namespace plo
