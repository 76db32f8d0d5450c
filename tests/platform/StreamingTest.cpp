// Component streaming through both forms, driven by a small tree of test classes.
#include "platform/Streaming.h"

#include "platform/Colors.h"
#include "platform/PlatformConsts.h"
#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace plo {

PLO_ENUM(TTestKind, tkPlain, tkFancy, tkOdd)
PLO_ENUM(TTestOption, toBold, toItalic, toUnderline)
using TTestOptions = TSet<TTestOption>;

class TTestFont : public TPersistent {
  PLO_CLASS(TTestFont)
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; }
  int Size() const { return FSize; }
  void SetSize(int s) { FSize = s; }
  TTestOptions Options() const { return FOptions; }
  void SetOptions(TTestOptions o) { FOptions = o; }
  void Assign(const TPersistent& source) override { CopyPublishedProperties(source, *this); }

private:
  TColor FColor = clBlack;
  int FSize = 8;
  TTestOptions FOptions;
};

PLO_PUBLISH(TTestFont, TPersistent, table) {
  table.Color("Color", &TTestFont::Color, &TTestFont::SetColor, clBlack);
  table.Integer("Size", &TTestFont::Size, &TTestFont::SetSize, 8);
  table.Set("Options", &TTestFont::Options, &TTestFont::SetOptions, TTestOptions{});
}

class TTestItem : public TCollectionItem {
  PLO_CLASS(TTestItem)
public:
  using TCollectionItem::TCollectionItem;
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& c) { FCaption = c; }
  int Width() const { return FWidth; }
  void SetWidth(int w) { FWidth = w; }
  void Assign(const TPersistent& source) override { CopyPublishedProperties(source, *this); }

private:
  QString FCaption;
  int FWidth = 10;
};

PLO_PUBLISH(TTestItem, TCollectionItem, table) {
  table.String("Caption", &TTestItem::Caption, &TTestItem::SetCaption);
  table.Integer("Width", &TTestItem::Width, &TTestItem::SetWidth, 10);
}

// A component with one property of every kind, a lazily created sub-object and two
// defined properties.
class TTestWidget : public TComponent {
  PLO_CLASS(TTestWidget)
public:
  explicit TTestWidget(TComponent* owner) : TComponent(owner), FItems(TTestItem::StaticClass(), this) {
    FItems.SetPropName(QStringLiteral("Items"));
  }
  ~TTestWidget() override { SetBuddy(nullptr); }

  TTestFont* Font() {
    if (!FFont) FFont = std::make_unique<TTestFont>();
    return FFont.get();
  }
  bool HasFont() const { return FFont != nullptr; }
  TCollection* Items() { return &FItems; }
  TStringList* Lines() { return &FLines; }
  TTestWidget* Buddy() const { return FBuddy; }
  void SetBuddy(TTestWidget* b) {
    if (FBuddy) RemoveFreeNotification(FBuddy);
    FBuddy = b;
    if (b) FreeNotification(b);
  }
  double Ratio() const { return FRatio; }
  void SetRatio(double r) { FRatio = r; }
  QString Title() const { return FTitle; }
  void SetTitle(const QString& t) { FTitle = t; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  TTestKind Kind() const { return FKind; }
  void SetKind(TTestKind k) { FKind = k; }
  int64_t Big() const { return FBig; }
  void SetBig(int64_t b) { FBig = b; }
  // The per-instance default of Tint: what a new widget of this owner starts with.
  TColor Tint() const { return FTint; }
  void SetTint(TColor c) { FTint = c; }
  TColor DefaultTint() const { return FDefaultTint; }
  void SetDefaultTint(TColor c) { FDefaultTint = FTint = c; }

  TEvent<TTestWidget*> OnClick;
  std::vector<double> Data;
  QStringList Extra;

  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    filer.DefineBinaryProperty(
        QStringLiteral("Data"),
        [this](TStream& s) {
          Data.assign(size_t(s.Size() / 8), 0.0);
          s.ReadBuffer(Data.data(), int64_t(Data.size() * 8), "values");
        },
        [this](TStream& s) { s.WriteBuffer(Data.data(), int64_t(Data.size() * 8)); }, !Data.empty());
    filer.DefineProperty(
        QStringLiteral("Extra"),
        [this](TReader& r) {
          Extra.clear();
          r.ReadListBegin();
          while (!r.EndOfList()) Extra.append(r.ReadString());
          r.ReadListEnd();
        },
        [this](TWriter& w) {
          w.WriteListBegin();
          for (const QString& s : Extra) w.WriteString(s);
          w.WriteListEnd();
        },
        !Extra.isEmpty());
  }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == FBuddy) FBuddy = nullptr;
  }
  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCalls;
  }
  int LoadedCalls = 0;

private:
  std::unique_ptr<TTestFont> FFont;
  TCollection FItems;
  TStringList FLines;
  TTestWidget* FBuddy = nullptr;
  double FRatio = 0;
  QString FTitle;
  bool FVisible = true;
  TTestKind FKind = tkPlain;
  int64_t FBig = 0;
  TColor FTint = clWhite;
  TColor FDefaultTint = clWhite;
};

PLO_PUBLISH(TTestWidget, TComponent, table) {
  table.Object("Font", &TTestWidget::Font, &TTestWidget::HasFont);
  table.Collection("Items", &TTestWidget::Items);
  table.Object("Lines", &TTestWidget::Lines);
  table.Component("Buddy", &TTestWidget::Buddy, &TTestWidget::SetBuddy);
  table.Float("Ratio", &TTestWidget::Ratio, &TTestWidget::SetRatio);
  table.String("Title", &TTestWidget::Title, &TTestWidget::SetTitle);
  table.Bool("Visible", &TTestWidget::Visible, &TTestWidget::SetVisible, true);
  table.Enum("Kind", &TTestWidget::Kind, &TTestWidget::SetKind, tkPlain);
  table.Int64("Big", &TTestWidget::Big, &TTestWidget::SetBig, 0);
  table.Color("Tint", &TTestWidget::Tint, &TTestWidget::SetTint, clWhite).InstanceDefault(&TTestWidget::DefaultTint);
  table.Event("OnClick", &TTestWidget::OnClick);
}

// A widget that publishes Visible again with another default.
class TTestHiddenWidget : public TTestWidget {
  PLO_CLASS(TTestHiddenWidget)
public:
  explicit TTestHiddenWidget(TComponent* owner) : TTestWidget(owner) { SetVisible(false); }
};

PLO_PUBLISH(TTestHiddenWidget, TTestWidget, table) {
  table.Bool("Visible", &TTestWidget::Visible, &TTestWidget::SetVisible, false);
}

// A root that stores the components it owns as its children.
class TTestForm : public TComponent {
  PLO_CLASS(TTestForm)
public:
  using TComponent::TComponent;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }
};

PLO_PUBLISH(TTestForm, TComponent, table) {}

namespace {

struct RegisterTestClasses {
  RegisterTestClasses() {
    RegisterClasses({&TTestWidget::StaticClass(), &TTestHiddenWidget::StaticClass(), &TTestForm::StaticClass()});
  }
};

QByteArray Bytes(TMemoryStream& s) { return s.Data(); }

QByteArray WriteBinary(TComponent* root) {
  TMemoryStream s;
  WriteComponentToStream(root, s);
  return Bytes(s);
}

QByteArray ToText(const QByteArray& binary) {
  TMemoryStream in, out;
  in.WriteBuffer(binary.constData(), binary.size());
  in.SetPosition(0);
  ObjectBinaryToText(in, out);
  return Bytes(out);
}

QByteArray ToBinary(const QByteArray& text) {
  TMemoryStream in, out;
  in.WriteBuffer(text.constData(), text.size());
  in.SetPosition(0);
  ObjectTextToBinary(in, out);
  return Bytes(out);
}

std::unique_ptr<TTestForm> ReadForm(const QByteArray& binary, std::function<void(TReader&, const QString&, bool&)> onError = {}) {
  auto form = std::make_unique<TTestForm>(nullptr);
  form->RegisterMethod<TTestWidget*>(QStringLiteral("WidgetClick"), [](TTestWidget*) {});
  TMemoryStream s;
  s.WriteBuffer(binary.constData(), binary.size());
  s.SetPosition(0);
  TReader reader(s);
  reader.OnError = std::move(onError);
  reader.ReadRootComponent(form.get());
  return form;
}

class StreamingTest : public ::testing::Test {
protected:
  void SetUp() override { static RegisterTestClasses once; }

  // A form with two widgets that refer to each other, sub-objects, a collection, a set,
  // an event and both defined properties.
  std::unique_ptr<TTestForm> MakeForm() {
    auto form = std::make_unique<TTestForm>(nullptr);
    form->SetName(QStringLiteral("Form1"));
    form->RegisterMethod<TTestWidget*>(QStringLiteral("WidgetClick"), [this](TTestWidget*) { ++Clicks; });
    auto* a = new TTestWidget(form.get());
    a->SetName(QStringLiteral("First"));
    auto* b = new TTestHiddenWidget(form.get());
    b->SetName(QStringLiteral("Second"));
    a->SetBuddy(b);  // a forward reference: Second is read after First
    b->SetBuddy(a);
    a->Font()->SetColor(clRed);
    a->Font()->SetSize(12);
    a->Font()->SetOptions({toBold, toUnderline});
    static_cast<TTestItem*>(a->Items()->Add())->SetCaption(QStringLiteral("one"));
    auto* two = static_cast<TTestItem*>(a->Items()->Add());
    two->SetCaption(QStringLiteral("Café"));
    two->SetWidth(300);
    a->SetRatio(0.1);
    a->SetTitle(QStringLiteral("It's"));
    a->SetKind(tkOdd);
    a->SetBig(int64_t(1) << 40);
    a->OnClick.Bind(QStringLiteral("WidgetClick"), [this](TTestWidget*) { ++Clicks; });
    a->Data = {1.5, -2.25, 1e300};
    a->Extra = {QStringLiteral("x"), QStringLiteral("y y")};
    a->Lines()->SetText(QStringLiteral("first\r\nsecond, with comma\r\n"));
    return form;
  }

  void ExpectSameTree(TTestForm& form) {
    ASSERT_EQ(form.ComponentCount(), 2);
    auto* a = dynamic_cast<TTestWidget*>(form.FindComponent(QStringLiteral("First")));
    auto* b = dynamic_cast<TTestHiddenWidget*>(form.FindComponent(QStringLiteral("Second")));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Buddy(), b);
    EXPECT_EQ(b->Buddy(), a);
    EXPECT_EQ(a->Font()->Color(), clRed);
    EXPECT_EQ(a->Font()->Size(), 12);
    EXPECT_EQ(a->Font()->Options(), (TTestOptions{toBold, toUnderline}));
    EXPECT_FALSE(b->HasFont()) << "a sub-object that was never created is not created by a round trip";
    ASSERT_EQ(a->Items()->Count(), 2);
    EXPECT_EQ(a->Items()->ItemAs<TTestItem>(0)->Caption(), QStringLiteral("one"));
    EXPECT_EQ(a->Items()->ItemAs<TTestItem>(1)->Caption(), QStringLiteral("Café"));
    EXPECT_EQ(a->Items()->ItemAs<TTestItem>(1)->Width(), 300);
    EXPECT_EQ(a->Ratio(), 0.1);
    EXPECT_EQ(a->Title(), QStringLiteral("It's"));
    EXPECT_EQ(a->Kind(), tkOdd);
    EXPECT_EQ(a->Big(), int64_t(1) << 40);
    EXPECT_FALSE(b->Visible());
    EXPECT_EQ(a->Data, (std::vector<double>{1.5, -2.25, 1e300}));
    EXPECT_EQ(a->Extra, (QStringList{QStringLiteral("x"), QStringLiteral("y y")}));
    EXPECT_EQ(a->Lines()->Text(), QStringLiteral("first\r\nsecond, with comma\r\n"));
    EXPECT_EQ(b->Lines()->Count(), 0);
    EXPECT_EQ(a->OnClick.Name(), QStringLiteral("WidgetClick"));
    EXPECT_EQ(a->LoadedCalls, 1);
  }

  int Clicks = 0;
};

TEST_F(StreamingTest, BinaryRoundTripRebuildsTheTree) {
  auto original = MakeForm();
  const QByteArray binary = WriteBinary(original.get());
  auto copy = std::make_unique<TTestForm>(nullptr);
  copy->RegisterMethod<TTestWidget*>(QStringLiteral("WidgetClick"), [this](TTestWidget*) { Clicks += 10; });
  TMemoryStream s;
  s.WriteBuffer(binary.constData(), binary.size());
  s.SetPosition(0);
  ReadComponentFromStream(copy.get(), s);
  EXPECT_EQ(copy->Name(), QStringLiteral("Form1"));
  ExpectSameTree(*copy);
  // The event was bound again by name from the reading root's method table.
  auto* a = static_cast<TTestWidget*>(copy->FindComponent(QStringLiteral("First")));
  a->OnClick(a);
  EXPECT_EQ(Clicks, 10);
}

TEST_F(StreamingTest, FileStreamsReadBinaryBlocksLikeMemoryStreams) {
  // Blocks in memory are read in place, blocks in a file through a copy: both the same.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("form.bin"));
  {
    TFileStream out(path, fmCreate);
    WriteComponentToStream(MakeForm().get(), out);
  }
  TFileStream in(path, fmOpenRead);
  auto copy = std::make_unique<TTestForm>(nullptr);
  copy->RegisterMethod<TTestWidget*>(QStringLiteral("WidgetClick"), [](TTestWidget*) {});
  ReadComponentFromStream(copy.get(), in);
  ExpectSameTree(*copy);
  EXPECT_EQ(in.Position(), in.Size());
}

TEST_F(StreamingTest, TextRoundTripAndBinaryTextBinaryIsByteIdentical) {
  auto original = MakeForm();
  const QByteArray binary = WriteBinary(original.get());
  const QByteArray text = ToText(binary);
  EXPECT_TRUE(text.startsWith("object Form1: TTestForm\r\n")) << text.constData();
  EXPECT_TRUE(text.contains("  object First: TTestWidget\r\n"));
  EXPECT_TRUE(text.contains("    Font.Color = clRed\r\n")) << text.constData();
  EXPECT_TRUE(text.contains("    Font.Options = [toBold, toUnderline]\r\n"));
  EXPECT_TRUE(text.contains("    Title = 'It''s'\r\n"));
  EXPECT_TRUE(text.contains("        Caption = 'Caf'#233\r\n"));
  EXPECT_TRUE(text.contains("    Buddy = Second\r\n"));
  EXPECT_TRUE(text.contains("    OnClick = WidgetClick\r\n"));
  EXPECT_TRUE(text.contains("    Extra = (\r\n      'x'\r\n      'y y')\r\n"));
  EXPECT_TRUE(text.contains("    Lines.Strings = (\r\n      'first'\r\n      'second, with comma')\r\n"));
  EXPECT_EQ(ToBinary(text), binary);
  ExpectSameTree(*ReadForm(ToBinary(text)));
}

TEST_F(StreamingTest, ExtendedFloatsAreWrittenInTheTenByteLayout) {
  const struct {
    long double value;
    const char* bytes;
  } cases[] = {
      {1.0L, "0000000000000080ff3f"},
      {-2.0L, "000000000000008000c0"},
      {0.0L, "00000000000000000000"},
      {0.5L, "0000000000000080fe3f"},
  };
  for (const auto& c : cases) {
    TMemoryStream s;
    TWriter(s).WriteFloat(c.value);
    const QByteArray b = s.Data();
    ASSERT_EQ(b.size(), 11);
    EXPECT_EQ(uint8_t(b[0]), vaExtended);
    // The 8 mantissa bytes, then the 2 sign-and-exponent bytes.
    EXPECT_EQ(b.mid(1).toHex(), QByteArray(c.bytes)) << double(c.value);
  }
  for (double v : {1.0, 0.1, -123456.789, 1e-310, 1e308, -0.0}) {
    uint8_t bytes[10];
    ExtendedFromLongDouble(v, bytes);
    const long double back = ExtendedToLongDouble(bytes);
    EXPECT_EQ(double(back), v);
    EXPECT_EQ(std::signbit(back), std::signbit(v));
  }
}

TEST_F(StreamingTest, WriterChoosesTheTagFromTheValue) {
  const struct {
    QString text;
    TValueType tag;
  } strings[] = {
      {QStringLiteral("Ford"), vaString},
      {QStringLiteral("Café"), vaUTF8String},
      {QStringLiteral("中文文本"), vaWString},
      {QStringLiteral("Ελληνικά κείμενα"), vaUTF8String},  // 31 UTF-8 bytes < 2 x 16 units
      {QString(300, QLatin1Char('a')), vaLString},
      {QString(255, QLatin1Char('a')), vaString},
  };
  for (const auto& c : strings) {
    TMemoryStream s;
    TWriter(s).WriteString(c.text);
    EXPECT_EQ(uint8_t(s.Data()[0]), c.tag) << c.text.toStdString();
    s.SetPosition(0);
    EXPECT_EQ(TReader(s).ReadString(), c.text);
  }
  const struct {
    int64_t value;
    TValueType tag;
    int size;
  } ints[] = {{0, vaInt8, 2},          {-128, vaInt8, 2},          {127, vaInt8, 2},
              {128, vaInt16, 3},       {-32768, vaInt16, 3},       {32768, vaInt32, 5},
              {INT32_MIN, vaInt32, 5}, {int64_t(INT32_MAX) + 1, vaInt64, 9}};
  for (const auto& c : ints) {
    TMemoryStream s;
    TWriter(s).WriteInteger(c.value);
    EXPECT_EQ(uint8_t(s.Data()[0]), c.tag) << c.value;
    EXPECT_EQ(s.Size(), c.size);
    s.SetPosition(0);
    EXPECT_EQ(TReader(s).ReadInt64(), c.value);
  }
}

TEST_F(StreamingTest, DefaultsDecideWhatIsStored) {
  TTestForm form(nullptr);
  auto* w = new TTestWidget(&form);
  auto text = [&] { return ToText(WriteBinary(&form)); };
  // A new widget stores nothing but its empty collection, which a reader clears.
  EXPECT_EQ(text(), QByteArray("object : TTestForm\r\n  object : TTestWidget\r\n    Items = <>\r\n  end\r\nend\r\n"));

  // The per-instance default replaces the declared one: equal to it, not stored...
  w->SetDefaultTint(clBlue);
  EXPECT_FALSE(text().contains("Tint"));
  // ...while the declared default (clWhite), now differing from it, is stored.
  w->SetTint(clWhite);
  EXPECT_TRUE(text().contains("Tint = clWhite")) << text().constData();

  // A re-published default: the hidden widget stores Visible only when it is True.
  auto* h = new TTestHiddenWidget(&form);
  h->SetName(QStringLiteral("H"));
  EXPECT_FALSE(text().contains("Visible"));
  h->SetVisible(true);
  EXPECT_TRUE(text().contains("Visible = True"));
  // A colour without a name is written as a number.
  w->SetTint(0x123456);
  EXPECT_TRUE(text().contains("Tint = 1193046")) << text().constData();
}

TEST_F(StreamingTest, UnknownClassPropertyAndIdentifierAreSkippedThroughTheErrorHook) {
  const QByteArray text =
      "object Form1: TTestForm\r\n"
      "  object A: TTestWidget\r\n"
      "    Title = 'before'\r\n"
      "    Missing = (1 2 (3 <item X = 1 end>) {0102})\r\n"
      "    Kind = tkNoSuchKind\r\n"
      "    Font.Nothing.Deeper = 5\r\n"
      "    Ratio = 'not a number'\r\n"
      "    Visible = False\r\n"
      "  end\r\n"
      "  object Ghost: TNoSuchClass\r\n"
      "    Size = 3\r\n"
      "    object Inner: TTestWidget\r\n"
      "    end\r\n"
      "  end\r\n"
      "  object B: TTestWidget\r\n"
      "    Buddy = A\r\n"
      "  end\r\n"
      "end\r\n";
  const QByteArray binary = ToBinary(text);
  QStringList errors;
  auto form = ReadForm(binary, [&](TReader&, const QString& message, bool& handled) {
    errors.append(message);
    handled = true;
  });
  ASSERT_EQ(form->ComponentCount(), 2);
  auto* a = static_cast<TTestWidget*>(form->FindComponent(QStringLiteral("A")));
  auto* b = static_cast<TTestWidget*>(form->FindComponent(QStringLiteral("B")));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Title(), QStringLiteral("before"));
  EXPECT_FALSE(a->Visible()) << "properties after the skipped ones are read";
  EXPECT_EQ(a->Kind(), tkPlain);
  EXPECT_EQ(b->Buddy(), a);
  EXPECT_EQ(errors, (QStringList{QStringLiteral("Property Missing does not exist"),
                                 QStringLiteral("Invalid property value: unknown identifier 'tkNoSuchKind'"),
                                 QStringLiteral("Property Font.Nothing.Deeper does not exist"),
                                 QStringLiteral("Invalid property value"), QStringLiteral("Class TNoSuchClass not found")}));

  // Without a handler the first error is raised, naming the property.
  try {
    ReadForm(binary);
    FAIL() << "expected an error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Property Missing does not exist"));
  }
}

TEST_F(StreamingTest, FreeingAComponentClearsReferencesToIt) {
  auto form = MakeForm();
  auto* a = static_cast<TTestWidget*>(form->FindComponent(QStringLiteral("First")));
  auto* b = static_cast<TTestWidget*>(form->FindComponent(QStringLiteral("Second")));
  delete b;
  EXPECT_EQ(a->Buddy(), nullptr);
  EXPECT_EQ(form->ComponentCount(), 1);
  // And a reference across owners: the other owner's component is told too.
  TTestForm other(nullptr);
  auto* c = new TTestWidget(&other);
  c->SetBuddy(a);
  form.reset();
  EXPECT_EQ(c->Buddy(), nullptr);
}

TEST_F(StreamingTest, ComponentNamesAreValidatedAndUnique) {
  TTestForm form(nullptr);
  auto* a = new TTestWidget(&form);
  a->SetName(QStringLiteral("Alpha"));
  auto* b = new TTestWidget(&form);
  EXPECT_THROW(b->SetName(QStringLiteral("alpha")), EComponentError);
  EXPECT_THROW(b->SetName(QStringLiteral("9lives")), EComponentError);
  EXPECT_THROW(b->SetName(QStringLiteral("has space")), EComponentError);
  b->SetName(QStringLiteral("Beta_2"));
  EXPECT_EQ(form.FindComponent(QStringLiteral("BETA_2")), b);
  try {
    b->SetName(QStringLiteral("Alpha"));
    FAIL();
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A component named Alpha already exists"));
  }
  EXPECT_EQ(b->Name(), QStringLiteral("Beta_2"));
}

TEST_F(StreamingTest, PropertyValuesByDottedPath) {
  auto form = MakeForm();
  auto* a = static_cast<TTestWidget*>(form->FindComponent(QStringLiteral("First")));
  EXPECT_EQ(GetPropValue(*a, QStringLiteral("Font.Size")).toInt(), 12);
  EXPECT_EQ(GetPropValue(*a, QStringLiteral("Kind")).toString(), QStringLiteral("tkOdd"));
  EXPECT_EQ(GetPropValue(*a, QStringLiteral("Font.Options")).toString(), QStringLiteral("[toBold,toUnderline]"));
  EXPECT_EQ(GetPropValue(*a, QStringLiteral("Buddy")).toString(), QStringLiteral("Second"));
  SetPropValue(*a, QStringLiteral("font.color"), QStringLiteral("clNavy"));
  EXPECT_EQ(a->Font()->Color(), clNavy);
  SetPropValue(*a, QStringLiteral("Kind"), QStringLiteral("tkFancy"));
  EXPECT_EQ(a->Kind(), tkFancy);
  SetPropValue(*a, QStringLiteral("Ratio"), 2.5);
  EXPECT_EQ(a->Ratio(), 2.5);
  EXPECT_THROW(SetPropValue(*a, QStringLiteral("Kind"), QStringLiteral("tkNope")), EPropertyError);
  EXPECT_THROW(GetPropValue(*a, QStringLiteral("Font.Missing")), EPropertyError);
  EXPECT_EQ(a->Kind(), tkFancy);
}

TEST_F(StreamingTest, CorruptStreamsRaiseClearErrorsAndNeverReadPastTheEnd) {
  const QByteArray good = WriteBinary(MakeForm().get());
  // Every truncation fails with a stream error (never a crash or a silent success).
  for (qsizetype n = 0; n < good.size(); ++n) {
    EXPECT_THROW(ReadForm(good.left(n)), EStreamError) << "truncated at " << n;
  }
  try {
    ReadForm(QByteArray("TPFX"));
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid stream format"));
  }
  // A string length larger than what remains: no allocation from it, a clear message.
  QByteArray hostile("TPF0");
  hostile.append(char(9)).append("TTestForm").append(char(0));
  hostile.append(char(4)).append("Name").append(char(vaLString)).append(QByteArray::fromHex("ffffff7f")).append("abc");
  try {
    ReadForm(hostile);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("offset"))) << e.Message().toStdString();
  }
  // A name the text form could not read back is refused, not altered.
  QByteArray oddName("TPF0");
  oddName.append(char(9)).append("TTestForm").append(char(6)).append("Caf\xC3\xA9!").append(char(0)).append(char(0));
  try {
    ToText(oddName);
    FAIL() << "expected an error";
  } catch (const EReadError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid stream format: expected a name"))) << e.Message().toStdString();
  }
  // An unknown tag names itself and its offset.
  QByteArray badTag("TPF0");
  badTag.append(char(9)).append("TTestForm").append(char(0)).append(char(3)).append("Tag").append(char(99));
  try {
    ReadForm(badTag);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid stream format: unknown value tag 99 at offset 19"));
  }
}

TEST_F(StreamingTest, MalformedTextNamesTheLine) {
  const QByteArray text = "object A: TTestForm\r\n  Tag = )\r\nend\r\n";
  try {
    ToBinary(text);
    FAIL();
  } catch (const EParserError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid property value on line 2"));
  }
  EXPECT_THROW(ToBinary("object A: TTestForm\r\n  Title = 'open\r\nend\r\n"), EParserError);
  EXPECT_THROW(ToBinary("object A: TTestForm\r\n"), EParserError);
  EXPECT_THROW(ToBinary(QByteArray(1000, '(').prepend("object A: TTestForm\r\n Tag = ")), EParserError);
}

TEST_F(StreamingTest, TextFormKeepsEveryValueTag) {
  // Tags the writer of properties never emits still survive binary -> text -> binary.
  TMemoryStream s;
  {
    TWriter w(s);
    w.WriteSignature();
    w.WriteStr(QStringLiteral("TTestForm"));
    w.WriteStr(QString());
    const auto prop = [&](const char* name) { w.WriteStr(QString::fromLatin1(name)); };
    prop("A"), w.WriteSingle(1.5f);
    prop("B"), w.WriteDouble(0.1);
    prop("C"), w.WriteCurrency(-123456);
    prop("D"), w.WriteDate(45000.25);
    prop("E"), w.WriteFloat(1.0L + std::ldexp(1.0L, -60));
    prop("F"), w.WriteNil();
    prop("G"), w.WriteBinary(QByteArray());
    prop("H"), w.WriteValue(vaCollection), w.WriteInteger(3), w.WriteListBegin(), w.WriteListEnd(), w.WriteListEnd();
    prop("I"), w.WriteString(QString(100, QChar(0x4E2D)));
    prop("J"), w.WriteInteger(-5000000000LL);
    w.WriteListEnd();
    w.WriteListEnd();
  }
  const QByteArray binary = s.Data();
  const QByteArray text = ToText(binary);
  EXPECT_TRUE(text.contains("A = 1.5S")) << text.constData();
  EXPECT_TRUE(text.contains("C = -12.3456C"));
  EXPECT_TRUE(text.contains("item [3]"));
  EXPECT_EQ(ToBinary(text).toHex(), binary.toHex()) << text.constData();
}

}  // namespace
}  // namespace plo
