// Visual blocks and their float points: what is stored, how "ZZero" reads back, the block
// set from a screen rectangle, change notification and groups handing the block back.
#include "canvas/VisualBlock.h"

#include "canvas/CanvasRegistry.h"
#include "support/EachCanvas.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <functional>

namespace plo {
namespace {

// Counts the change hook.
class TCountingBlock : public TVisualBlock {
public:
  using TVisualBlock::TVisualBlock;
  void Changed() override { ++Changes; }
  int Changes = 0;
};

QByteArray WriteBinary(TComponent* c) {
  TMemoryStream s;
  WriteComponentToStream(c, s);
  return s.Data();
}

QString ToText(const QByteArray& binary) {
  TMemoryStream in, out;
  in.WriteBuffer(binary.constData(), binary.size());
  in.SetPosition(0);
  ObjectBinaryToText(in, out);
  return QString::fromUtf8(out.Data());
}

QByteArray TextToBinary(const QByteArray& text) {
  TMemoryStream in, out;
  in.WriteBuffer(text.constData(), text.size());
  in.SetPosition(0);
  ObjectTextToBinary(in, out);
  return out.Data();
}

void ReadInto(TComponent* c, const QByteArray& binary) {
  TMemoryStream s;
  s.WriteBuffer(binary.constData(), binary.size());
  s.SetPosition(0);
  ReadComponentFromStream(c, s);
}

// The text form's property lines ("Location.X = 3"), without the object lines.
QStringList PropertyLines(const QString& text) {
  QStringList out;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1String("object ")) || line == QLatin1String("end")) continue;
    out << line;
  }
  return out;
}

struct TStoredCase {
  const char* Name;
  std::function<void(TVisualBlock&)> Change;
  QStringList Expected;  // property lines of the text form (the root's name is on its object line)
};

class VisualBlockStored : public ::testing::TestWithParam<TStoredCase> {
protected:
  void SetUp() override { RegisterVisualBlock(); }
};

TEST_P(VisualBlockStored, WritesWhatDiffersFromTheInstanceDefaultAndReadsItBack) {
  const TStoredCase& c = GetParam();
  TVisualBlock block(nullptr);
  block.SetName(QStringLiteral("Block1"));
  c.Change(block);
  const QByteArray binary = WriteBinary(&block);
  EXPECT_EQ(PropertyLines(ToText(binary)), c.Expected);

  // Read into a block at the defaults, every coordinate comes back.
  TVisualBlock fromDefaults(nullptr);
  ReadInto(&fromDefaults, binary);
  const TPointXYZFloat* want[] = {block.Location(), block.Size()};
  const TPointXYZFloat* got[] = {fromDefaults.Location(), fromDefaults.Size()};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(got[i]->X(), want[i]->X()) << i;
    EXPECT_EQ(got[i]->Y(), want[i]->Y()) << i;
    EXPECT_EQ(got[i]->Z(), want[i]->Z()) << i;
  }
  EXPECT_EQ(fromDefaults.IsCloneable(), block.IsCloneable());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, VisualBlockStored,
    ::testing::Values(
        TStoredCase{"Defaults", [](TVisualBlock&) {}, {}},
        // 100 is the size's default, not the location's; 0 the other way round.
        TStoredCase{"LocationAtSizeDefault",
                    [](TVisualBlock& b) { b.Location()->SetX(100); },
                    {"Location.X = 100.0"}},
        TStoredCase{"SizeWidthZero",
                    [](TVisualBlock& b) { b.Size()->SetX(0); },
                    {"Size.X = 0.0"}},
        // Z at 0 with a non-zero default also writes the ZZero flag.
        TStoredCase{"SizeDepthZero",
                    [](TVisualBlock& b) { b.Size()->SetZ(0); },
                    {"Size.Z = 0.0", "Size.ZZero = True"}},
        TStoredCase{"LocationZeroZHasNoFlag",
                    [](TVisualBlock& b) { b.Location()->SetXYZ(1.5f, 0, 0); },
                    {"Location.X = 1.5"}},
        TStoredCase{"SinglePrecisionFraction",
                    [](TVisualBlock& b) { b.Size()->SetY(0.1f); },
                    {"Size.Y = 0.10000000149011612"}},
        TStoredCase{"NotCloneable",
                    [](TVisualBlock& b) { b.SetIsCloneable(false); },
                    {"IsCloneable = False"}}),
    [](const ::testing::TestParamInfo<TStoredCase>& info) { return std::string(info.param.Name); });

TEST(VisualBlock, ZZeroSetsZBackToZeroWhenRead) {
  RegisterVisualBlock();
  struct Case {
    const char* Text;
    float SizeZ, LocationZ;
  } cases[] = {
      {"object Block1: TVisualBlock\n  Size.ZZero = True\nend\n", 0, 0},
      {"object Block1: TVisualBlock\n  Size.ZZero = False\nend\n", 100, 0},
      // The flag wins over a Z written before it.
      {"object Block1: TVisualBlock\n  Size.Z = 40\n  Size.ZZero = True\nend\n", 0, 0},
      {"object Block1: TVisualBlock\n  Location.Z = 3\n  Location.ZZero = True\nend\n", 100, 0},
  };
  for (const Case& c : cases) {
    TVisualBlock block(nullptr);
    ReadInto(&block, TextToBinary(QByteArray(c.Text)));
    EXPECT_EQ(block.Size()->Z(), c.SizeZ) << c.Text;
    EXPECT_EQ(block.Location()->Z(), c.LocationZ) << c.Text;
    EXPECT_EQ(block.Size()->X(), 100.0f) << c.Text;
  }
}

TEST(VisualBlock, SetFromRectCentresAndMeasuresTheBlock) {
  struct Case {
    TRect R;
    double A, B, Height;
    TPoint3DFloat Location, Size;
  } cases[] = {
      {TRect(10, 20, 50, 80), 5, 15, 100, {30, 10, 50}, {40, 10, 60}},
      // Reversed rectangle and depth range give the same block.
      {TRect(50, 80, 10, 20), 15, 5, 100, {30, 10, 50}, {40, 10, 60}},
      // Odd sums keep their half; a point-sized block has no extent.
      {TRect(3, 4, 6, 9), 0, 1, 10, {4.5, 0.5, 3.5}, {3, 1, 5}},
      {TRect(7, 7, 7, 7), 2, 2, 0, {7, 2, -7}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    TCountingBlock block(nullptr);
    block.SetFromRect(c.R, c.A, c.B, c.Height);
    const TPointXYZFloat& l = *block.Location();
    const TPointXYZFloat& s = *block.Size();
    EXPECT_EQ(TPoint3DFloat({l.X(), l.Y(), l.Z()}), c.Location) << c.R.Left << "," << c.R.Top;
    EXPECT_EQ(TPoint3DFloat({s.X(), s.Y(), s.Z()}), c.Size) << c.R.Left << "," << c.R.Top;
    EXPECT_GE(block.Changes, 1);
  }
}

TEST(VisualBlock, ChangesNotifyTheBlockOnce) {
  TCountingBlock block(nullptr);
  block.Location()->SetX(0);  // unchanged
  block.Size()->SetValue(100);
  EXPECT_EQ(block.Changes, 0);
  block.Location()->SetY(2);
  EXPECT_EQ(block.Changes, 1);
  block.Size()->SetValue(5);  // all three at once
  EXPECT_EQ(block.Changes, 2);
  EXPECT_EQ(block.Size()->Z(), 5.0f);
  TCountingBlock other(nullptr);
  other.Assign(block);
  EXPECT_EQ(other.Changes, 2);  // location and size each changed
  EXPECT_EQ(other.Location()->Y(), 2.0f);
  EXPECT_EQ(other.Size()->Y(), 5.0f);
}

TEST(PointXYZFloat, ValueReadsXAndPointRounds) {
  TPointXYZFloat p({}, 0);
  p.SetXYZ(1.5f, 2.5f, -1.6f);
  EXPECT_EQ(p.Value(), 1.5f);
  // Banker's rounding, as every pixel coordinate of the library.
  EXPECT_EQ(p.Point(), (TPoint3D{2, 2, -2}));
  p.SetValue(3.25f);
  EXPECT_EQ(p.Point(), (TPoint3D{3, 3, 3}));
  EXPECT_EQ(p.Y(), 3.25f);
}

class VisualBlockOnEachCanvas : public test::EachCanvas {};

TEST_P(VisualBlockOnEachCanvas, GroupsHandTheBlockBack) {
  auto canvas = CreateCanvasByName(CanvasClass());
  TVisualBlock block(nullptr);
  TPloTransform transform;
  EXPECT_EQ(canvas->BeginGroup(QStringLiteral("Series"), &block, &transform), &block);
  canvas->EndGroup();
  EXPECT_EQ(canvas->BeginGroup(QStringLiteral("Panel"), nullptr, nullptr), nullptr);
  canvas->EndGroup();
}

PLO_INSTANTIATE_FOR_EACH_CANVAS(VisualBlockOnEachCanvas);

}  // namespace
}  // namespace plo
