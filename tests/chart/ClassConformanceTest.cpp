// Every registered class against its own property table: a default instance stores only
// what the table says it stores at its defaults, every published property set away from
// its default comes back from the binary and the text form, and Assign copies a property
// exactly when the table marks it copied. New classes join by being registered.
#include "chart/Chart.h"
#include "engine/ChartSeries.h"
#include "engine/ChartTool.h"
#include "platform/Component.h"
#include "platform/Graphics.h"
#include "platform/Exceptions.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <climits>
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
  bool IsItem() const { return FHolder && FHolder->Items; }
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
      {QStringLiteral("TLineSeries"), valueLists + QStringList{QStringLiteral("LinePen.Color"), QStringLiteral("Data")}},
      {QStringLiteral("THorizLineSeries"), valueLists + QStringList{QStringLiteral("LinePen.Color"), QStringLiteral("Data")}},
      // A point series is not clicked between its symbols: ClickableLine off.
      {QStringLiteral("TPointSeries"), valueLists + QStringList{QStringLiteral("LinePen.Color"),
                                                                QStringLiteral("ClickableLine"), QStringLiteral("Data")}},
      {QStringLiteral("TAreaSeries"), valueLists + QStringList{QStringLiteral("LinePen.Color"), QStringLiteral("Data")}},
      {QStringLiteral("THorizAreaSeries"), valueLists + QStringList{QStringLiteral("LinePen.Color"), QStringLiteral("Data")}},
      {QStringLiteral("TControl"), bounds},
      {QStringLiteral("TWinControl"), bounds},
      {QStringLiteral("TCustomControl"), bounds},
      {QStringLiteral("TCustomPanel"), bounds},
      {QStringLiteral("TImageFiltered"), bounds},
      // A form stores its client size in place of Width and Height (the same values).
      {QStringLiteral("TCustomForm"), {QStringLiteral("ClientWidth"), QStringLiteral("ClientHeight")}},
      {QStringLiteral("TForm"), {QStringLiteral("ClientWidth"), QStringLiteral("ClientHeight")}},
      // Standard controls store their size unless their class gives it a default (push
      // buttons 75 x 25, the flat combo box's height 21).
      {QStringLiteral("TCheckBox"), bounds},
      {QStringLiteral("TLabel"), bounds},
      {QStringLiteral("TComboBox"), bounds},
      {QStringLiteral("TRadioGroup"), bounds},
      {QStringLiteral("TEdit"), bounds},
      {QStringLiteral("TMemo"), bounds},
      {QStringLiteral("TGroupBox"), bounds},
      {QStringLiteral("TTabSheet"), bounds},
      {QStringLiteral("TPanel"), bounds},
      {QStringLiteral("TComboFlat"), {QStringLiteral("Width")}},
      {QStringLiteral("TChartGrid"), bounds},
      {QStringLiteral("TCustomPloPanel"), chartPanel},
      {QStringLiteral("TCustomPloPanelExtended"), chartPanel},
      {QStringLiteral("TPloPreviewPanel"), chartPanel},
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

// The integers a hostile file or call tries first: the ends of an int, and a million.
constexpr int64_t ExtremeIntegers[] = {INT32_MAX, INT32_MIN, 1'000'000, -1'000'000};

// The text form of the subject's stream with one more line, `path = value`, where the
// subject's own values are written.
QByteArray WithStoredValue(TSubject& subject, const QString& path, int64_t value) {
  QStringList lines = QString::fromUtf8(ToText(subject.WriteBinary())).split(QLatin1Char('\n'));
  // An item's values follow its "item" line; a component's and a held object's the first line.
  qsizetype at = 1;
  if (subject.IsItem())
    while (at < lines.size() && lines[at - 1].trimmed() != QLatin1String("item")) ++at;
  lines.insert(at, QStringLiteral("%1%2 = %3").arg(subject.Prefix(), path).arg(value));
  return lines.join(QLatin1Char('\n')).toUtf8();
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

// A stored value and a set value an integer property cannot take (one beyond its range)
// are refused with the range in the message, and the property keeps its value: by the
// reader, by SetPropValue, and by the C++ setter called directly (the table's setter is a
// call of it), which names the property alone.
TEST_P(ClassConformance, IntegersBeyondTheirRangeAreRefusedByTheReaderAndTheSetter) {
  const TClassInfo& info = FindClass(GetParam());
  TSubject probe(info);
  if (!probe.Object()) GTEST_SKIP() << "no instance without arguments";

  std::vector<TValuePath> paths;
  CollectValuePaths(*probe.Object(), QString(), true, 0, paths);
  for (const TValuePath& v : paths) {
    if (v.Prop->Kind != TPropKind::Integer) continue;
    SCOPED_TRACE(v.Path.toStdString());
    ASSERT_TRUE(v.Prop->Range.has_value()) << "every integer property has a range";
    const auto [lowest, highest] = *v.Prop->Range;
    for (const int64_t value : ExtremeIntegers) {
      if (value >= lowest && value <= highest) continue;  // a code or a colour: any value
      SCOPED_TRACE(value);
      const auto outOfRange = [&](const QString& name) {
        return QStringLiteral("Invalid property value for %1: %2 is not between %3 and %4")
            .arg(name)
            .arg(value)
            .arg(int64_t(lowest))
            .arg(int64_t(highest));
      };
      const QString message = outOfRange(v.Path);

      TSubject set(info);
      const QVariant before = GetPropValue(*set.Object(), v.Path);
      try {
        SetPropValue(*set.Object(), v.Path, QVariant::fromValue<qint64>(value));
        ADD_FAILURE() << "the setter took it";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
      }
      EXPECT_EQ(GetPropValue(*set.Object(), v.Path), before) << "the setter keeps the old value";

      TSubject direct(info);
      const TPropInfo* prop = nullptr;
      TPersistent* owner = ResolvePropPath(*direct.Object(), v.Path, &prop);
      ASSERT_NE(owner, nullptr);
      try {
        prop->SetOrd(*owner, value);
        ADD_FAILURE() << "the C++ setter took it";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), outOfRange(prop->Name));
      }
      EXPECT_EQ(GetPropValue(*direct.Object(), v.Path), before) << "the C++ setter keeps the old value";

      TSubject read(info);
      QStringList refused;
      try {
        read.ReadBinary(ToBinary(WithStoredValue(read, v.Path, value)));
        ADD_FAILURE() << "the reader took it";
      } catch (const Exception& e) {
        refused << e.Message();
      }
      EXPECT_EQ(refused, QStringList(message).replaceInStrings(v.Path, read.Prefix() + v.Path));
      ASSERT_NE(read.Object(), nullptr);
      EXPECT_EQ(GetPropValue(*read.Object(), v.Path), before) << "the reader keeps the old value";
    }
  }
}

// The integer properties of an object and of its sub-objects that a sweep sets.
std::vector<TValuePath> IntegerPaths(TPersistent& object) {
  std::vector<TValuePath> all, integers;
  CollectValuePaths(object, QString(), true, 0, all);
  for (const TValuePath& v : all)
    if (v.Prop->Kind == TPropKind::Integer) integers.push_back(v);
  return integers;
}

// Sets every integer path of `object` to `value` (a file's or a caller's number: refused
// when beyond the range), then to the end of its range nearest `value`; a setter's own rule
// (a minimum above a maximum, a page beyond the pages) may refuse that too.
void SetEveryInteger(TPersistent& object, const std::vector<TValuePath>& paths, int64_t value) {
  for (const TValuePath& v : paths) {
    const int64_t inRange = std::clamp(value, int64_t(v.Prop->Range->first), int64_t(v.Prop->Range->second));
    for (const int64_t tried : {value, inRange}) {
      try {
        SetPropValue(object, v.Path, QVariant::fromValue<qint64>(tried));
      } catch (const Exception&) {
      }
    }
  }
}

// A chart with a series of every registered series class (points and marks shown, the
// marks swept with their series) and a tool of every tool class, painted flat and in 3D after every integer property of the
// chart, its series, its tools and their sub-objects was set to an extreme and then to the
// end of its range: every paint completes (and, in the sanitizer build, without undefined
// behaviour). The chart's own bounds are left alone: they size the picture, not the paint.
TEST(ClassConformanceChart, PaintsWithEveryIntegerAtTheEndOfItsRange) {
  const QStringList bounds = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                              QStringLiteral("Height"), QStringLiteral("ClientWidth"), QStringLiteral("ClientHeight")};
  for (const int64_t value : ExtremeIntegers) {
    SCOPED_TRACE(value);
    TComponent form(nullptr);
    auto* chart = new TChart(&form);
    chart->SetBounds(0, 0, 400, 300);
    std::vector<TPersistent*> swept = {chart};
    for (const TClassInfo* info : RegisteredClasses()) {
      if (!info->IsComponentClass()) continue;
      if (info->InheritsFrom(TChartSeries::StaticClass())) {
        auto* series = static_cast<TChartSeries*>(info->CreateComponent(&form));
        chart->AddSeries(series);
        series->FillSampleValues(8);
        series->Marks()->SetVisible(true);
        swept.push_back(series);
        swept.push_back(series->Marks());  // published by some series classes only
      } else if (info->InheritsFrom(TPloCustomTool::StaticClass())) {
        auto* tool = static_cast<TPloCustomTool*>(info->CreateComponent(&form));
        tool->SetParentChart(chart);
        swept.push_back(tool);
      }
    }
    for (TPersistent* object : swept) {
      std::vector<TValuePath> paths = IntegerPaths(*object);
      if (object == chart)
        std::erase_if(paths, [&](const TValuePath& v) { return bounds.contains(v.Path); });
      SetEveryInteger(*object, paths, value);
    }
    for (const bool view3D : {false, true}) {
      SCOPED_TRACE(view3D ? "3D" : "flat");
      chart->SetView3D(view3D);
      TBitmap target(400, 300);
      EXPECT_NO_THROW(chart->Draw(&target.Canvas(), TRect(0, 0, 400, 300)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RegisteredClasses, ClassConformance, ::testing::ValuesIn(RegisteredClassNames()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

}  // namespace
}  // namespace plo
