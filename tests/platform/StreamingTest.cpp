// Component streaming through both forms, driven by a small tree of test classes.
#include "platform/Streaming.h"

#include "platform/Colors.h"
#include "platform/PlatformConsts.h"
#include "platform/Strings.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace plo {

// The value names are what the text form shows, as in Kind = tkOdd and Font.Options = [toBold,
// toUnderline] further down.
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
  // Copying goes through the published table, so only the properties listed in PLO_PUBLISH below
  // are copied.
  void Assign(const TPersistent& source) override { CopyPublishedProperties(source, *this); }

private:
  TColor FColor = clBlack;
  int FSize = 8;
  TTestOptions FOptions;
};

// Each entry gives the stored name, getter, setter and default. DefaultsDecideWhatIsStored shows
// that values equal to their default are left out of the stream.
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

// Items of this class fill a widget's Items collection, which the text form writes as item ... end
// blocks between < and >.
PLO_PUBLISH(TTestItem, TCollectionItem, table) {
  table.String("Caption", &TTestItem::Caption, &TTestItem::SetCaption);
  table.Integer("Width", &TTestItem::Width, &TTestItem::SetWidth, 10);
}

// A component with one property of every kind, a lazily created sub-object and two
// defined properties.
class TTestWidget : public TComponent {
  PLO_CLASS(TTestWidget)
public:
  // The collection is built with its item class and this widget as owner. It is named Items, the
  // name it carries in the text form.
  explicit TTestWidget(TComponent* owner) : TComponent(owner), FItems(TTestItem::StaticClass(), this) {
    FItems.SetPropName(QStringLiteral("Items"));
  }
  // SetBuddy(nullptr) calls RemoveFreeNotification on the current buddy, undoing the link that was
  // made when the buddy was set.
  ~TTestWidget() override { SetBuddy(nullptr); }

  // The font is created on first access. HasFont tells without creating one, and the round trip
  // expects a widget whose font was never touched to come back without one.
  TTestFont* Font() {
    if (!FFont) FFont = std::make_unique<TTestFont>();
    return FFont.get();
  }
  bool HasFont() const { return FFont != nullptr; }
  TCollection* Items() { return &FItems; }
  TStringList* Lines() { return &FLines; }
  TTestWidget* Buddy() const { return FBuddy; }
  // The old buddy is unlinked before the pointer changes, and the new one is linked after.
  // Notification then clears FBuddy if that buddy is freed.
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
  // Both the default and the current value are set, so right after this call Tint equals its
  // instance default and is not stored.
  void SetDefaultTint(TColor c) { FDefaultTint = FTint = c; }

  TEvent<TTestWidget*> OnClick;
  std::vector<double> Data;
  QStringList Extra;

  // Data and Extra have no entry in the published table and go through these callbacks. The last
  // argument decides whether they are written, so an empty vector or list is left out.
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    filer.DefineBinaryProperty(
        QStringLiteral("Data"),
        [this](TStream& s) {
          // The block size gives the element count at 8 bytes per double, so a 24-byte block
          // becomes three values.
          Data.assign(size_t(s.Size() / 8), 0.0);
          s.ReadBuffer(Data.data(), int64_t(Data.size() * 8), "values");
        },
        [this](TStream& s) { s.WriteBuffer(Data.data(), int64_t(Data.size() * 8)); }, !Data.empty());
    filer.DefineProperty(
        QStringLiteral("Extra"),
        [this](TReader& r) {
          // Cleared first, so reading replaces the list instead of appending to the old entries.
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
  // The base class runs first, then the buddy pointer is dropped when that component is removed.
  // FreeingAComponentClearsReferencesToIt checks this.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == FBuddy) FBuddy = nullptr;
  }
  // LoadedCalls counts the calls. The tests expect exactly 1 after a successful read and 0 after a
  // failed one.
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
  // HasFont is passed next to the getter. The round trip expects a widget that had no font to come
  // back without one.
  table.Object("Font", &TTestWidget::Font, &TTestWidget::HasFont);
  table.Collection("Items", &TTestWidget::Items);
  table.Object("Lines", &TTestWidget::Lines);
  // References are written by component name (Buddy = Second) and resolved after the read, so a
  // reference to a sibling read later still works.
  table.Component("Buddy", &TTestWidget::Buddy, &TTestWidget::SetBuddy);
  table.Float("Ratio", &TTestWidget::Ratio, &TTestWidget::SetRatio);
  table.String("Title", &TTestWidget::Title, &TTestWidget::SetTitle);
  table.Bool("Visible", &TTestWidget::Visible, &TTestWidget::SetVisible, true);
  table.Enum("Kind", &TTestWidget::Kind, &TTestWidget::SetKind, tkPlain);
  table.Int64("Big", &TTestWidget::Big, &TTestWidget::SetBig, 0);
  // With InstanceDefault, whether Tint is stored depends on DefaultTint() instead of the declared
  // clWhite.
  table.Color("Tint", &TTestWidget::Tint, &TTestWidget::SetTint, clWhite).InstanceDefault(&TTestWidget::DefaultTint);
  // Events are written as the name of the bound method (OnClick = WidgetClick) and bound again
  // from the methods registered on the reading root.
  table.Event("OnClick", &TTestWidget::OnClick);
}

// A widget that publishes Visible again with another default.
class TTestHiddenWidget : public TTestWidget {
  PLO_CLASS(TTestHiddenWidget)
public:
  // Starting hidden matches the re-published default, so a new hidden widget writes no Visible.
  explicit TTestHiddenWidget(TComponent* owner) : TTestWidget(owner) { SetVisible(false); }
};

PLO_PUBLISH(TTestHiddenWidget, TTestWidget, table) {
  // Publishing Visible again replaces the inherited default of true with false for this class.
  table.Bool("Visible", &TTestWidget::Visible, &TTestWidget::SetVisible, false);
}

// A root that stores the components it owns as its children.
class TTestForm : public TComponent {
  PLO_CLASS(TTestForm)
public:
  using TComponent::TComponent;
  // Passes every owned component to proc in index order. The second parameter is not used.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }
};

PLO_PUBLISH(TTestForm, TComponent, table) {}

namespace {

// Registration lets the reader create these classes from their stored names.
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

// The input is rewound after filling, so the conversion reads it from the first byte. ToBinary
// below does the same.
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

// The root gets a WidgetClick method because streams made by MakeForm bind OnClick to that name.
// onError, when given, lets the caller mark an error handled and go on reading.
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
  // The function-local static registers the classes only once, however many tests run SetUp.
  void SetUp() override { static RegisterTestClasses once; }

  // A form with two widgets that refer to each other, sub-objects, a collection, a set,
  // an event and both defined properties.
  std::unique_ptr<TTestForm> MakeForm() {
    auto form = std::make_unique<TTestForm>(nullptr);
    form->SetName(QStringLiteral("Form1"));
    // The form counts clicks through its registered method. The widget's binding below uses the
    // same name, so the text form shows OnClick = WidgetClick.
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
    // A caption with a non-ASCII letter; the text form writes it as 'Caf'#233.
    two->SetCaption(QStringLiteral("Café"));
    two->SetWidth(300);
    a->SetRatio(0.1);
    // The apostrophe is doubled in the text form: 'It''s'.
    a->SetTitle(QStringLiteral("It's"));
    a->SetKind(tkOdd);
    // 2^40 does not fit in 32 bits, so it takes the 64-bit integer form.
    a->SetBig(int64_t(1) << 40);
    a->OnClick.Bind(QStringLiteral("WidgetClick"), [this](TTestWidget*) { ++Clicks; });
    // 1e300 checks that the binary block keeps each double exactly.
    a->Data = {1.5, -2.25, 1e300};
    a->Extra = {QStringLiteral("x"), QStringLiteral("y y")};
    // The trailing CRLF must survive, since ExpectSameTree compares Text() with this exact string.
    a->Lines()->SetText(QStringLiteral("first\r\nsecond, with comma\r\n"));
    return form;
  }

  // Checks every value that MakeForm set on a tree read back. LoadedCalls of 1 shows Loaded ran
  // once on the first widget.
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
  // Here WidgetClick adds 10 instead of 1. Clicks == 10 then proves the event was bound to the
  // reader's method and not to the original form's.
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
  // The reader must end exactly at the end of the file, having read every byte.
  EXPECT_EQ(in.Position(), in.Size());
}

TEST_F(StreamingTest, TextRoundTripAndBinaryTextBinaryIsByteIdentical) {
  auto original = MakeForm();
  const QByteArray binary = WriteBinary(original.get());
  const QByteArray text = ToText(binary);
  // Lines end in CRLF and indent by two spaces per nesting level. Sub-object properties appear as
  // dotted names such as Font.Color.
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
  // Converting the text back must give the same bytes as the binary it came from.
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
    // One tag byte followed by the ten value bytes.
    ASSERT_EQ(b.size(), 11);
    EXPECT_EQ(uint8_t(b[0]), vaExtended);
    // The 8 mantissa bytes, then the 2 sign-and-exponent bytes.
    EXPECT_EQ(b.mid(1).toHex(), QByteArray(c.bytes)) << double(c.value);
  }
  // 1e-310 is a subnormal double, and -0.0 checks that the sign survives. Each value must come
  // back unchanged from ten bytes.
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
      {QStringLiteral("abcdef") + QChar(0xD800), vaWString},  // UTF-8 cannot hold a lone surrogate
  };
  // Whatever tag the writer picks, reading must give back the same string.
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
  // Tag limits: -128..127 take one value byte, 128 and -32768 take two, values up to the 32-bit
  // limits take four, and larger ones eight. size includes the tag, so 128 takes 3 bytes.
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
  // Each call writes the whole form again and converts it, so the text reflects the current
  // values.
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
  // 0x123456 is 1193046 in decimal.
  EXPECT_TRUE(text().contains("Tint = 1193046")) << text().constData();
}

TEST_F(StreamingTest, UnknownClassPropertyAndIdentifierAreSkippedThroughTheErrorHook) {
  // Each faulty line is followed by valid ones, to show that reading goes on after a skipped
  // error.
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
  // The handler records each message and marks it handled, so the read goes past the faulty value.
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
  // The unknown identifier leaves Kind at its default, tkPlain.
  EXPECT_EQ(a->Kind(), tkPlain);
  // B comes after the skipped Ghost subtree, and its reference to A still resolves.
  EXPECT_EQ(b->Buddy(), a);
  // A string given for Ratio yields the plain "Invalid property value". The whole Ghost subtree,
  // Inner included, is one error.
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
  // Deleting b removes it from its owner and, through Notification, clears a's pointer to it.
  delete b;
  EXPECT_EQ(a->Buddy(), nullptr);
  EXPECT_EQ(form->ComponentCount(), 1);
  // And a reference across owners: the other owner's component is told too.
  TTestForm other(nullptr);
  auto* c = new TTestWidget(&other);
  // c has a different owner. Freeing form, and a with it, still clears c's buddy through the link
  // SetBuddy made.
  c->SetBuddy(a);
  form.reset();
  EXPECT_EQ(c->Buddy(), nullptr);
}

TEST_F(StreamingTest, ComponentNamesAreValidatedAndUnique) {
  TTestForm form(nullptr);
  auto* a = new TTestWidget(&form);
  a->SetName(QStringLiteral("Alpha"));
  auto* b = new TTestWidget(&form);
  // Names compare without case, so "alpha" clashes with Alpha. A leading digit or a space is
  // refused.
  EXPECT_THROW(b->SetName(QStringLiteral("alpha")), EComponentError);
  EXPECT_THROW(b->SetName(QStringLiteral("9lives")), EComponentError);
  EXPECT_THROW(b->SetName(QStringLiteral("has space")), EComponentError);
  b->SetName(QStringLiteral("Beta_2"));
  // FindComponent also ignores case.
  EXPECT_EQ(form.FindComponent(QStringLiteral("BETA_2")), b);
  try {
    b->SetName(QStringLiteral("Alpha"));
    FAIL();
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A component named Alpha already exists"));
  }
  // A refused rename keeps the earlier name.
  EXPECT_EQ(b->Name(), QStringLiteral("Beta_2"));
}

TEST_F(StreamingTest, PropertyValuesByDottedPath) {
  auto form = MakeForm();
  auto* a = static_cast<TTestWidget*>(form->FindComponent(QStringLiteral("First")));
  EXPECT_EQ(GetPropValue(*a, QStringLiteral("Font.Size")).toInt(), 12);
  EXPECT_EQ(GetPropValue(*a, QStringLiteral("Kind")).toString(), QStringLiteral("tkOdd"));
  EXPECT_EQ(GetPropValue(*a, QStringLiteral("Font.Options")).toString(), QStringLiteral("[toBold,toUnderline]"));
  EXPECT_EQ(GetPropValue(*a, QStringLiteral("Buddy")).toString(), QStringLiteral("Second"));
  // Path lookup ignores case ("font.color"), and colour and enum values can be given by name.
  SetPropValue(*a, QStringLiteral("font.color"), QStringLiteral("clNavy"));
  EXPECT_EQ(a->Font()->Color(), clNavy);
  SetPropValue(*a, QStringLiteral("Kind"), QStringLiteral("tkFancy"));
  EXPECT_EQ(a->Kind(), tkFancy);
  SetPropValue(*a, QStringLiteral("Ratio"), 2.5);
  EXPECT_EQ(a->Ratio(), 2.5);
  EXPECT_THROW(SetPropValue(*a, QStringLiteral("Kind"), QStringLiteral("tkNope")), EPropertyError);
  EXPECT_THROW(GetPropValue(*a, QStringLiteral("Font.Missing")), EPropertyError);
  // The refused SetPropValue left Kind as it was.
  EXPECT_EQ(a->Kind(), tkFancy);
}

TEST_F(StreamingTest, CorruptStreamsRaiseClearErrorsAndNeverReadPastTheEnd) {
  const QByteArray good = WriteBinary(MakeForm().get());
  // Every truncation fails with a stream error (never a crash or a silent success).
  for (qsizetype n = 0; n < good.size(); ++n) {
    // Every prefix of a valid stream, from empty up to one byte short, must raise EStreamError.
    EXPECT_THROW(ReadForm(good.left(n)), EStreamError) << "truncated at " << n;
  }
  try {
    // Four bytes that are not the TPF0 signature.
    ReadForm(QByteArray("TPFX"));
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid stream format"));
  }
  // A string length larger than what remains: no allocation from it, a clear message.
  QByteArray hostile("TPF0");
  // 9 and 4 are the lengths of the names that follow them, and the char(0) is an empty component
  // name.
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
  // char(6) is the byte length of the name that follows it.
  oddName.append(char(9)).append("TTestForm").append(char(6)).append("Caf\xC3\xA9!").append(char(0)).append(char(0));
  try {
    ToText(oddName);
    FAIL() << "expected an error";
  } catch (const EReadError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid stream format: expected a name"))) << e.Message().toStdString();
  }
  // An unknown tag names itself and its offset.
  QByteArray badTag("TPF0");
  // Offset 19 is 4 signature bytes, plus 10 for the length and class name, plus 1 for the empty
  // component name, plus 4 for the length and "Tag".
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
  // An unterminated string and a missing end must each raise a parser error.
  EXPECT_THROW(ToBinary("object A: TTestForm\r\n  Title = 'open\r\nend\r\n"), EParserError);
  EXPECT_THROW(ToBinary("object A: TTestForm\r\n"), EParserError);
  // A thousand nested '(' must also end in EParserError.
  EXPECT_THROW(ToBinary(QByteArray(1000, '(').prepend("object A: TTestForm\r\n Tag = ")), EParserError);
}

TEST_F(StreamingTest, TextFormKeepsEveryValueTag) {
  // Tags the writer of properties never emits still survive binary -> text -> binary.
  TMemoryStream s;
  {
    // The stream is built by hand: signature, class name, empty component name, then name and
    // value pairs, with two list ends closing the root.
    TWriter w(s);
    w.WriteSignature();
    w.WriteStr(QStringLiteral("TTestForm"));
    w.WriteStr(QString());
    const auto prop = [&](const char* name) { w.WriteStr(QString::fromLatin1(name)); };
    // The comma operator writes the property name, then its value, on one line.
    prop("A"), w.WriteSingle(1.5f);
    prop("B"), w.WriteDouble(0.1);
    prop("C"), w.WriteCurrency(-123456);
    prop("D"), w.WriteDate(45000.25);
    // 1 + 2^-60 needs extended precision; a double would round it to 1.
    prop("E"), w.WriteFloat(1.0L + std::ldexp(1.0L, -60));
    prop("F"), w.WriteNil();
    prop("G"), w.WriteBinary(QByteArray());
    // A collection whose item has index 3 (shown as item [3]) and no properties. One list end
    // closes the item, one the collection.
    prop("H"), w.WriteValue(vaCollection), w.WriteInteger(3), w.WriteListBegin(), w.WriteListEnd(), w.WriteListEnd();
    prop("I"), w.WriteString(QString(100, QChar(0x4E2D)));
    prop("J"), w.WriteInteger(-5000000000LL);
    w.WriteListEnd();
    w.WriteListEnd();
  }
  const QByteArray binary = s.Data();
  const QByteArray text = ToText(binary);
  // Single values carry an S suffix and currency a C suffix with four decimals, so -123456 becomes
  // -12.3456.
  EXPECT_TRUE(text.contains("A = 1.5S")) << text.constData();
  EXPECT_TRUE(text.contains("C = -12.3456C"));
  EXPECT_TRUE(text.contains("item [3]"));
  EXPECT_EQ(ToBinary(text).toHex(), binary.toHex()) << text.constData();
}


// The state a failed read must leave untouched: a widget root with a value in every kind
// of property, a collection, defined properties and an owned component it refers to.
class FailedReadTest : public StreamingTest {
protected:
  // Each test starts from a root named Old with a value in every kind of property and one owned
  // child, Pal. Calling SetUp again gives a fresh copy of this state.
  void SetUp() override {
    StreamingTest::SetUp();
    OriginalClicks = 0;
    Root = std::make_unique<TTestWidget>(nullptr);
    Root->SetName(QStringLiteral("Old"));
    Root->RegisterMethod<TTestWidget*>(QStringLiteral("Other"), [](TTestWidget*) {});
    Pal = new TTestWidget(Root.get());
    Pal->SetName(QStringLiteral("Pal"));
    Pal->SetTitle(QStringLiteral("pal"));
    Root->SetTitle(QStringLiteral("old"));
    Root->SetRatio(1);
    Root->SetKind(tkFancy);
    Root->Font()->SetColor(clBlue);
    Root->SetBuddy(Pal);
    Root->OnClick.Bind(QStringLiteral("Original"), [this](TTestWidget*) { ++OriginalClicks; });
    OldItem = static_cast<TTestItem*>(Root->Items()->Add());
    OldItem->SetCaption(QStringLiteral("o1"));
    Root->Lines()->SetText(QStringLiteral("a\r\n"));
    Root->Extra = {QStringLiteral("x")};
    Root->Data = {2.0};
  }

  // Everything the stream changes, then a child created and an existing child changed.
  static QByteArray Text(const QByteArray& tail, const char* badItem = nullptr, const char* badChild = nullptr) {
    // A null badItem or badChild keeps the valid line. tail goes just before the root's final end,
    // after both children.
    return QByteArray("object New: TTestWidget\r\n"
                      "  Title = 'new'\r\n"
                      "  Ratio = 2.5\r\n"
                      "  Kind = tkOdd\r\n"
                      "  Font.Color = clRed\r\n"
                      "  Buddy = Child\r\n"
                      "  OnClick = Other\r\n"
                      "  Items = <\r\n"
                      "    item\r\n"
                      "      Caption = 'n1'\r\n"
                      "    end\r\n"
                      "    item\r\n"
                      "      ") +
           (badItem ? badItem : "Caption = 'n2'") +
           "\r\n"
           "    end>\r\n"
           "  Lines.Strings = (\r\n"
           "    'x'\r\n"
           "    'y')\r\n"
           "  Extra = (\r\n"
           "    'e')\r\n"
           "  Data = {000000000000F03F}\r\n"
           "  inherited Pal: TTestWidget\r\n"
           "    Title = 'changed'\r\n"
           "  end\r\n"
           "  object Child: TTestWidget\r\n"
           "    " +
           (badChild ? badChild : "Title = 'child'") +
           "\r\n"
           "  end\r\n" +
           tail + "end\r\n";
  }

  // Either state flag counts as still being read.
  static bool Loading(const TComponent* c) {
    return c->ComponentState().Contains(csLoading) || c->ComponentState().Contains(csReading);
  }

  void Read(const QByteArray& binary) {
    TMemoryStream s;
    s.WriteBuffer(binary.constData(), binary.size());
    s.SetPosition(0);
    TReader reader(s);
    reader.ReadRootComponent(Root.get());
  }

  std::unique_ptr<TTestWidget> Root;
  TTestWidget* Pal = nullptr;
  TTestItem* OldItem = nullptr;
  int OriginalClicks = 0;
};

TEST_F(FailedReadTest, ASuccessfulReadChangesEverythingTheStreamHolds) {
  Read(ToBinary(Text({})));
  auto* child = dynamic_cast<TTestWidget*>(Root->FindComponent(QStringLiteral("Child")));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Root->Name(), QStringLiteral("New"));
  EXPECT_EQ(Root->Title(), QStringLiteral("new"));
  EXPECT_EQ(Root->Kind(), tkOdd);
  EXPECT_EQ(Root->Font()->Color(), clRed);
  EXPECT_EQ(Root->Buddy(), child);
  EXPECT_EQ(Root->OnClick.Name(), QStringLiteral("Other"));
  ASSERT_EQ(Root->Items()->Count(), 2);
  EXPECT_EQ(Root->Items()->ItemAs<TTestItem>(1)->Caption(), QStringLiteral("n2"));
  EXPECT_EQ(Root->Lines()->Text(), QStringLiteral("x\r\ny\r\n"));
  EXPECT_EQ(Root->Extra, QStringList{QStringLiteral("e")});
  EXPECT_EQ(Root->Data, std::vector<double>{1.0});
  EXPECT_EQ(Pal->Title(), QStringLiteral("changed"));
  // After a successful read, none of the three components is left in a loading or reading state.
  for (TComponent* c : {static_cast<TComponent*>(Root.get()), static_cast<TComponent*>(Pal), static_cast<TComponent*>(child)})
    EXPECT_FALSE(Loading(c)) << c->Name().toStdString();
  EXPECT_EQ(Root->LoadedCalls, 1);
}

TEST_F(FailedReadTest, AFailedReadLeavesEveryObjectAsItWasAndNoneLoading) {
  const struct {
    const char* name;
    QByteArray binary;
  } cases[] = {
      {"an unknown class after the children", ToBinary(Text("  object Ghost: TNoSuchClass\r\n  end\r\n"))},
      {"an unknown property in the second collection item", ToBinary(Text({}, "Nope = 1"))},
      {"an unknown identifier in a created child", ToBinary(Text({}, nullptr, "Kind = tkNoSuch"))},
      {"a reference to a component of the wrong class",
       ToBinary(Text("  object Strange: TTestForm\r\n  end\r\n", nullptr, "Buddy = Strange"))},
      {"a stream cut before its end", ToBinary(Text({})).chopped(3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds Root for each case; the unique_ptr frees the previous root together with the
    // components it owns.
    SetUp();
    EXPECT_THROW(Read(c.binary), Exception);
    EXPECT_EQ(Root->Name(), QStringLiteral("Old"));
    EXPECT_EQ(Root->Title(), QStringLiteral("old"));
    EXPECT_EQ(Root->Ratio(), 1.0);
    EXPECT_EQ(Root->Kind(), tkFancy);
    EXPECT_EQ(Root->Font()->Color(), clBlue);
    EXPECT_EQ(Root->Buddy(), Pal);
    EXPECT_EQ(Root->OnClick.Name(), QStringLiteral("Original"));
    // Calling the event proves the original handler is bound again, not only its name.
    Root->OnClick(Root.get());
    EXPECT_EQ(OriginalClicks, 1) << "the handler bound before the read is bound again";
    // The collection has its old item back: the same object, with its ID.
    ASSERT_EQ(Root->Items()->Count(), 1);
    EXPECT_EQ(Root->Items()->Items(0), OldItem);
    EXPECT_EQ(OldItem->Caption(), QStringLiteral("o1"));
    EXPECT_EQ(OldItem->ID(), 0);
    EXPECT_EQ(Root->Lines()->Text(), QStringLiteral("a\r\n"));
    EXPECT_EQ(Root->Extra, QStringList{QStringLiteral("x")});
    EXPECT_EQ(Root->Data, std::vector<double>{2.0});
    // The components the read created are freed; the existing one is as it was.
    ASSERT_EQ(Root->ComponentCount(), 1);
    EXPECT_EQ(Root->Components(0), Pal);
    EXPECT_EQ(Pal->Title(), QStringLiteral("pal"));
    EXPECT_FALSE(Loading(Root.get()));
    EXPECT_FALSE(Loading(Pal));
    // Loaded is not called when the read fails.
    EXPECT_EQ(Root->LoadedCalls, 0);
  }
}

TEST_F(StreamingTest, ACollectionKeepsItsItemsUnlessItWasReadWhole) {
  // Without an error hook the bad item property stops the collection half-way and the old
  // item stays; with one that skips it, the collection is read whole and replaces it.
  TTestWidget widget(nullptr);
  auto* old = static_cast<TTestItem*>(widget.Items()->Add());
  old->SetCaption(QStringLiteral("old"));
  TMemoryStream s;
  {
    TWriter w(s);
    w.WriteStr(QStringLiteral("Items"));
    w.WriteValue(vaCollection);
    w.WriteListBegin(), w.WriteStr(QStringLiteral("Caption")), w.WriteString(QStringLiteral("new")), w.WriteListEnd();
    w.WriteListBegin(), w.WriteStr(QStringLiteral("Nope")), w.WriteInteger(1), w.WriteListEnd();
    w.WriteListEnd();
    w.WriteListEnd();
  }
  // The shared stream is rewound, so both reads start at the Items property.
  const auto readItems = [&](bool skipErrors) {
    s.SetPosition(0);
    TReader reader(s);
    if (skipErrors) reader.OnError = [](TReader&, const QString&, bool& handled) { handled = true; };
    // ReadProperties reads straight into the widget, with no signature or component header.
    reader.ReadProperties(widget);
  };
  // Without a handler, the Nope property throws inside the second item, and the collection keeps
  // its one old item.
  EXPECT_THROW(readItems(false), EReadError);
  ASSERT_EQ(widget.Items()->Count(), 1);
  EXPECT_EQ(widget.Items()->Items(0), old);
  // With the handler both items are read, and they replace the old one.
  readItems(true);
  ASSERT_EQ(widget.Items()->Count(), 2);
  EXPECT_EQ(widget.Items()->ItemAs<TTestItem>(0)->Caption(), QStringLiteral("new"));
}


// A component class whose registered name is `Length` bytes long.
template <int Length>
class TLongNamed : public TComponent {
public:
  using TComponent::TComponent;
  // The registered class name is Length 'T' characters. The function-local statics build it once
  // for each Length.
  const TClassInfo& ClassType() const override {
    static const std::string name(Length, 'T');
    static const TClassInfo info =
        TClassInfo::Define<TLongNamed>(name.c_str(), &TComponent::StaticClass(), [](TPropTable<TLongNamed>&) {});
    return info;
  }
};

TEST_F(StreamingTest, NamesAStreamCannotHoldAreRefusedWhereTheyEnter) {
  const QString longest(255, QLatin1Char('n'));
  const QString tooLong = longest + QLatin1Char('x');
  // 255 bytes is the limit, so 255 'n' plus 'x' is one byte over.
  const QString tooLongMessage = QStringLiteral("Name '%1' is 256 bytes long; a component stream holds at most 255").arg(tooLong);

  // SetName: a name the writer would have to cut, and the words the text form reads as values.
  TTestForm form(nullptr);
  auto* w = new TTestWidget(&form);
  EXPECT_EQ(test::ErrorOf<EComponentError>([&] { w->SetName(tooLong); }), tooLongMessage);
  // These words would read back as nil, a Boolean or Null in the text form, so SetName refuses
  // them. FALSE shows that the check ignores case.
  for (const char* word : {"nil", "True", "FALSE", "null"})
    EXPECT_EQ(test::ErrorOf<EComponentError>([&] { w->SetName(QLatin1String(word)); }),
              QStringLiteral("'%1' cannot be a component name: the text form reads it as a value").arg(QLatin1String(word)));
  // Every refused name left the name empty, as it was.
  EXPECT_TRUE(w->Name().isEmpty());
  // The longest name goes through both forms and back.
  w->SetName(longest);
  const QByteArray binary = WriteBinary(&form);
  EXPECT_EQ(ToBinary(ToText(binary)), binary);
  // Reading back finds the component by its full 255-byte name.
  EXPECT_NE(ReadForm(binary)->FindComponent(longest), nullptr);

  // The writer refuses what it would cut.
  TMemoryStream s;
  // WriteStr and WriteIdent both refuse a name they would have to cut.
  EXPECT_EQ(test::ErrorOf<EWriteError>([&] { TWriter(s).WriteStr(tooLong); }), tooLongMessage);
  EXPECT_EQ(test::ErrorOf<EWriteError>([&] { TWriter(s).WriteIdent(tooLong); }), tooLongMessage);

  // A class name of 240 bytes or more would begin its record with what reads as a
  // filer-flag prefix: the writer refuses it, and the longest that is not goes through.
  TLongNamed<240> tooLongClass(nullptr);
  // Class names have a lower limit: 240 bytes is refused, and 239 is the most allowed.
  EXPECT_EQ(test::ErrorOf<EWriteError>([&] { WriteBinary(&tooLongClass); }),
            QStringLiteral("Name '%1' is 240 bytes long; a component stream holds at most 239").arg(QString(240, QLatin1Char('T'))));
  TLongNamed<239> longestClass(nullptr);
  const QByteArray classBinary = WriteBinary(&longestClass);
  EXPECT_EQ(ToBinary(ToText(classBinary)), classBinary);

  // The text parser refuses them with the line, instead of cutting them.
  const struct {
    const char* name;
    QByteArray text;
    QString message;
  } texts[] = {
      {"a component name", "object " + tooLong.toLatin1() + ": TTestForm\r\nend\r\n", tooLongMessage + QStringLiteral(" on line 1")},
      {"an identifier value", "object : TTestForm\r\n  Tag = " + tooLong.toLatin1() + "\r\nend\r\n",
       tooLongMessage + QStringLiteral(" on line 2")},
      {"a class name", "object A: " + QByteArray(240, 'T') + "\r\nend\r\n",
       QStringLiteral("Name '%1' is 240 bytes long; a component stream holds at most 239 on line 1").arg(QString(240, QLatin1Char('T')))},
  };
  for (const auto& c : texts) EXPECT_EQ(test::ErrorOf<EParserError>([&] { ToBinary(c.text); }), c.message) << c.name;
}

// A write that the writer refuses half-way (here at the second child, whose class name it
// cannot hold, after the form and its first child are written) leaves the caller's stream
// as it was: its bytes, its size and its position, in memory and in a file.
TEST_F(StreamingTest, ARefusedWriteLeavesTheStreamAsItWas) {
  TTestForm form(nullptr);
  (new TTestWidget(&form))->SetName(QStringLiteral("First"));
  // The second child's 240-byte class name makes the write fail after the form and First are
  // written.
  new TLongNamed<240>(&form);
  const struct {
    const char* Name;
    QByteArray Before;
    int64_t Position;
  } cases[] = {
      {"an empty stream", "", 0},
      {"appending after bytes", "kept bytes", 10},
      {"over bytes, from the middle", "0123456789", 3},
      {"past the end", "ab", 6},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto& c : cases)
    for (bool file : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Name << (file ? " in a file" : " in memory"));
      std::unique_ptr<TStream> stream;
      if (file)
        stream = std::make_unique<TFileStream>(dir.filePath(QStringLiteral("refused")), fmCreate);
      else
        stream = std::make_unique<TMemoryStream>();
      stream->WriteBuffer(c.Before.constData(), c.Before.size());
      // Position 6 lies beyond the two bytes held in the last case, and the stream must keep even
      // that position.
      stream->SetPosition(c.Position);
      EXPECT_THROW(WriteComponentToStream(&form, *stream), EWriteError);
      EXPECT_EQ(stream->Position(), c.Position);
      // The size must not change, so nothing written before the refusal is left behind.
      EXPECT_EQ(stream->Size(), c.Before.size());
      QByteArray after(qsizetype(stream->Size()), '\0');
      stream->SetPosition(0);
      stream->ReadBuffer(after.data(), after.size());
      EXPECT_EQ(after, c.Before);
    }
}

// Builds a minimal root stream with one property, named Value, whose value the callback writes.
QByteArray OneValue(const std::function<void(TWriter&)>& write) {
  TMemoryStream s;
  TWriter w(s);
  w.WriteSignature();
  w.WriteStr(QStringLiteral("TTestForm"));
  w.WriteStr(QString());
  w.WriteStr(QStringLiteral("Value"));
  write(w);
  w.WriteListEnd();
  w.WriteListEnd();
  return s.Data();
}

TEST_F(StreamingTest, EveryValueTheWriterEmitsReadsBackFromTheTextBitForBit) {
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const double dnan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::function<void(TWriter&)> write;
    const char* text;
  } cases[] = {
      {"single NaN", [&](TWriter& w) { w.WriteSingle(fnan); }, "Value = +NANS"},
      {"negative single NaN", [&](TWriter& w) { w.WriteSingle(-fnan); }, "Value = -NANS"},
      {"single infinity", [&](TWriter& w) { w.WriteSingle(float(-inf)); }, "Value = -INFS"},
      {"single 0.1", [](TWriter& w) { w.WriteSingle(0.1f); }, "Value = 0.1S"},
      {"largest single", [](TWriter& w) { w.WriteSingle(std::numeric_limits<float>::max()); }, "Value = 3.4028235E+38S"},
      {"double infinity", [&](TWriter& w) { w.WriteDouble(inf); }, "Value = +INFF"},
      {"double NaN", [&](TWriter& w) { w.WriteDouble(dnan); }, "Value = +NANF"},
      {"smallest double", [](TWriter& w) { w.WriteDouble(std::numeric_limits<double>::denorm_min()); }, "Value = 5E-324F"},
      {"date NaN", [&](TWriter& w) { w.WriteDate(-dnan); }, "Value = -NAND"},
      {"extended NaN", [&](TWriter& w) { w.WriteFloat(dnan); }, "Value = +NAN\r\n"},
      {"extended minus infinity", [&](TWriter& w) { w.WriteFloat(-inf); }, "Value = -INF\r\n"},
      {"extended minus zero", [](TWriter& w) { w.WriteFloat(-0.0L); }, "Value = -0.0\r\n"},
      {"largest extended", [](TWriter& w) { w.WriteFloat(std::numeric_limits<long double>::max()); }, "Value = 1.189731495357231765021E+4932"},
      {"smallest extended", [](TWriter& w) { w.WriteFloat(std::numeric_limits<long double>::denorm_min()); }, "Value = 3.645199531882474602528E-4951"},
      {"text with a lone surrogate", [](TWriter& w) { w.WriteString(QStringLiteral("abcdef") + QChar(0xD800)); }, "Value = 'abcdef'#55296"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray binary = OneValue(c.write);
    QByteArray text;
    // Conversion to text must not throw for any of these values.
    EXPECT_NO_THROW(text = ToText(binary));
    EXPECT_TRUE(text.contains(c.text)) << c.name << "\n" << text.constData();
    // Compared as hex, so a mismatch shows which bytes differ.
    EXPECT_EQ(ToBinary(text).toHex(), binary.toHex()) << c.name;
  }
  // And through a property: NaN and infinities come back into the widget.
  for (double v : {dnan, -inf, inf}) {
    // Each value goes through a property: binary, text, binary again, then read into a new form.
    TTestForm form(nullptr);
    auto* w = new TTestWidget(&form);
    w->SetName(QStringLiteral("W"));
    w->SetRatio(v);
    const std::unique_ptr<TTestForm> read = ReadForm(ToBinary(ToText(WriteBinary(&form))));
    auto* back = static_cast<TTestWidget*>(read->FindComponent(QStringLiteral("W")));
    ASSERT_NE(back, nullptr);
    // Compared as bits, because NaN never equals itself.
    EXPECT_EQ(std::bit_cast<uint64_t>(back->Ratio()), std::bit_cast<uint64_t>(v));
  }
}

TEST_F(StreamingTest, WhatTheTextFormCannotCarryIsRefused) {
  // Text the parser would have turned into another value, or into a name the binary
  // form then refuses.
  const struct {
    const char* value;
    const char* message;
  } texts[] = {
      {"1E300S", "Invalid floating-point value '1E300' on line 2"},
      {"-1E39S", "Invalid floating-point value '-1E39' on line 2"},
      {"1E-50S", "Invalid floating-point value '1E-50' on line 2"},
      {"1E400F", "Invalid floating-point value '1E400' on line 2"},
      {"1E5000", "Invalid floating-point value '1E5000' on line 2"},
      {"+INFINITY", "Invalid number '+INFINITY' on line 2"},
      {"-NANC", "Invalid number '-NANC' on line 2"},
      {"B.0", "Invalid identifier 'B.' on line 2"},
      {"A.", "Invalid identifier 'A.' on line 2"},
      {"fk..One", "Invalid identifier 'fk.' on line 2"},
  };
  for (const auto& c : texts) {
    const QByteArray text = QByteArray("object : TTestForm\r\n  Tag = ") + c.value + "\r\nend\r\n";
    EXPECT_EQ(test::ErrorOf<EParserError>([&] { ToBinary(text); }), QLatin1String(c.message)) << c.value;
  }

  // Binary values the text would read back as something else.
  const auto payloadNaN = std::bit_cast<float>(uint32_t(0x7FC00001));
  const struct {
    const char* name;
    QByteArray binary;
    const char* expected;
  } binaries[] = {
      {"an identifier spelled nil", OneValue([](TWriter& w) { w.WriteIdent(QStringLiteral("nil")); }),
       "an identifier other than nil, True, False and Null"},
      {"an identifier spelled True", OneValue([](TWriter& w) { w.WriteIdent(QStringLiteral("true")); }),
       "an identifier other than nil, True, False and Null"},
      {"a NaN with a payload", OneValue([&](TWriter& w) { w.WriteSingle(payloadNaN); }), "a float that the text form can hold"},
      {"an unnormal extended float", OneValue([](TWriter& w) {
         w.WriteValue(vaExtended);
         const uint8_t unnormal[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};  // integer bit clear
         w.Stream().WriteBuffer(unnormal, 10);
       }),
       "a float that the text form can hold"},
      {"a property named end", QByteArray(OneValue([](TWriter& w) { w.WriteInteger(1); })).replace("\x05Value", "\x03" "end"),
       "a property name other than object, inherited, inline and end"},
  };
  // Converting each stream to text must fail with a message that names what was expected there.
  for (const auto& c : binaries) {
    const QString message = test::ErrorOf<EReadError>([&] { ToText(c.binary); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Invalid stream format: expected %1 at offset").arg(QLatin1String(c.expected))))
        << c.name << ": " << message.toStdString();
  }
}

}  // namespace
}  // namespace plo
