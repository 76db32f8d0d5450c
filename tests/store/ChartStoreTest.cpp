// Chart files: the Data and Detail blocks byte by byte, the flags scans, whole charts saved
// and loaded in binary and text form, the XML form, the conversions, and loads that fail
// (which leave the user's chart as it was) or succeed (which keep the chart's identity).
#include "store/ChartStore.h"

#include "Initialize.h"
#include "chart/ChartLegend.h"
#include "chart/ChartTitle.h"
#include "chart/CursorTool.h"
#include "engine/SeriesDetail.h"
#include "panel/PanelExport.h"
#include "panel/PloConst.h"
#include "platform/PlatformConsts.h"
#include "series/BarSeries.h"
#include "series/FastLineSeries.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

namespace plo {
namespace {

// ---- helpers ----------------------------------------------------------------------------------

// Little-endian bytes, written out by hand for the expected blocks.
struct TBytes {
  QByteArray B;
  TBytes& U8(uint8_t v) {
    B.append(char(v));
    return *this;
  }
  TBytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) B.append(char(uint32_t(v) >> (8 * i)));
    return *this;
  }
  TBytes& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) B.append(char(bits >> (8 * i)));
    return *this;
  }
  TBytes& Raw(const QByteArray& bytes) {
    B.append(bytes);
    return *this;
  }
};

std::vector<double> Values(const TChartValueList& l) { return std::vector<double>(l.Value.begin(), l.Value.begin() + l.Count()); }

QByteArray DataBlock(TChartSeries& s) {
  TMemoryStream m;
  s.WriteData(m);
  return m.Data();
}

// A form that owns a chart and its series, as a program's window does.
struct TForm {
  TForm() { PloEnsureInitialized(); }
  TComponent Owner{nullptr};
  TChart* Chart = NewChart(QStringLiteral("Chart1"));

  TChart* NewChart(const QString& name) {
    auto* c = new TChart(&Owner);
    c->SetName(name);
    return c;
  }
  template <class S = TBarSeries>
  S* AddSeries(const QString& name, TChart* chart = nullptr) {
    auto* s = new S(&Owner);
    s->SetName(name);
    (chart ? chart : Chart)->AddSeries(s);
    return s;
  }
};

QByteArray Save(TCustomChart* chart, bool includeData = true, bool text = false) {
  TMemoryStream m;
  WriteChartToStream(chart, m, includeData, text);
  return m.Data();
}

void Load(TCustomChart* chart, const QByteArray& bytes, const TProcPloCheckError& check = {}) {
  TBytesStream m(bytes);
  ReadChartFromStream(chart, m, false, check);
}

// Every published value under `instance` as "path=value" lines: sub-objects and collection
// items by their paths, references by name; handlers are left out (they are bound by code).
void Dump(TPersistent& instance, const QString& prefix, QStringList& out, int depth = 0) {
  if (depth > 8) return;
  for (const TPropInfo* p : instance.ClassType().Properties()) {
    const QString path = prefix + p->Name;
    switch (p->Kind) {
      case TPropKind::Event: break;
      case TPropKind::Object:
        if (!p->HasObject || p->HasObject(instance))
          if (TPersistent* sub = p->GetObject(instance)) Dump(*sub, path + QLatin1Char('.'), out, depth + 1);
        break;
      case TPropKind::Collection: {
        auto* c = static_cast<TCollection*>(p->GetObject(instance));
        out << path + QStringLiteral(".Count=") + QString::number(c->Count());
        for (int i = 0; i < c->Count(); ++i)
          Dump(*c->Items(i), path + QStringLiteral("[%1].").arg(i), out, depth + 1);
        break;
      }
      default: out << path + QLatin1Char('=') + GetPropValue(instance, p->Name).toString();
    }
  }
}

// The lines of `after` that `before` does not have, and the other way round.
QStringList DumpDifference(const QStringList& before, const QStringList& after) {
  QStringList out;
  for (const QString& l : before)
    if (!after.contains(l)) out << QStringLiteral("lost: ") + l;
  for (const QString& l : after)
    if (!before.contains(l)) out << QStringLiteral("new: ") + l;
  if (out.isEmpty() && before != after) out << QStringLiteral("same lines in another order");
  return out;
}

// One pass over the chart's published values and its series' values and points.
QStringList ChartDumpPass(TCustomChart& chart) {
  QStringList out;
  Dump(chart, QString(), out);
  out.removeIf([](const QString& line) { return line.startsWith(QLatin1String("Name=")); });
  out << QStringLiteral("ColorPaletteIndex=%1").arg(chart.ColorPaletteIndex());
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    TChartSeries* s = chart.Series(i);
    const QString at = QStringLiteral("Series[%1].").arg(i);
    out << at + QStringLiteral("Class=") + s->ClassName() << at + QStringLiteral("Name=") + s->Name();
    Dump(*s, at, out);
    for (int p = 0; p < s->Count(); ++p)
      out << at + QStringLiteral("Point[%1]=%2,%3,%4,%5")
                      .arg(p)
                      .arg((*s->XValues())[p])
                      .arg((*s->YValues())[p])
                      .arg(s->Labels()[p])
                      .arg(s->PointColor(p));
  }
  return out;
}

// Dumped until a pass adds nothing: getters create some sub-objects (at their defaults) on first
// use, and one getter can create a sub-object that an earlier property of the walk shows, so the
// last pass sees the same objects in any chart.
QStringList ChartDump(TCustomChart& chart) {
  QStringList out, previous;
  do {
    previous = std::exchange(out, ChartDumpPass(chart));
  } while (out != previous);
  return out;
}

// ---- the Data block -----------------------------------------------------------------------------

TEST(DataBlock, ThreeLabelledPointsWithTheirIndexesAsX) {
  TForm f;
  auto* s = f.AddSeries(QStringLiteral("Series1"));
  s->AddXY(0, 10, QStringLiteral("a"));
  s->AddXY(1, 20, QStringLiteral("bc"));
  s->AddXY(2, 30, QString());
  const QByteArray expected = TBytes()
                                  .U8(pdLabels)
                                  .I32(3)
                                  .F64(10).U8(255).I32(1).Raw("a")
                                  .F64(20).U8(255).I32(2).Raw("bc")
                                  .F64(30).U8(255).I32(0)
                                  .B;
  EXPECT_EQ(DataBlock(*s).toHex(), expected.toHex());

  auto* back = f.AddSeries(QStringLiteral("Series2"));
  TBytesStream in(expected);
  back->ReadData(in);
  ASSERT_EQ(back->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*back->XValues())[i], i);
    EXPECT_EQ((*back->YValues())[i], 10 * (i + 1));
  }
  EXPECT_EQ(back->Labels()[1], QStringLiteral("bc"));
}

TEST(DataBlock, XValuesColoursAndAnExtraListOfAHorizontalSeries) {
  TForm f;
  auto* s = f.AddSeries<THorizBarSeries>(QStringLiteral("Series1"));
  // A horizontal series: X is its mandatory list, Y (the positions) the other one.
  s->AddXY(7, 0, QString(), TColor(0x0000FF));
  s->AddXY(8, 5, QString(), clDefault);
  const QByteArray expected = TBytes()
                                  .U8(pdXValues | pdColors)
                                  .I32(2)
                                  .F64(0).F64(7).I32(0x0000FF)
                                  .F64(5).F64(8).I32(int32_t(clDefault))
                                  .B;
  EXPECT_EQ(DataBlock(*s).toHex(), expected.toHex());
  auto* back = f.AddSeries<THorizBarSeries>(QStringLiteral("Series2"));
  TBytesStream in(expected);
  back->ReadData(in);
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ((*back->XValues())[1], 8);
  EXPECT_EQ((*back->YValues())[1], 5);
  EXPECT_EQ(back->PointColor(0), TColor(0x0000FF));
}

TEST(DataBlock, MarkPositionsTake34BytesEachAndEmptyOnesAreWrittenEmpty) {
  TForm f;
  auto* s = f.AddSeries(QStringLiteral("Series1"));
  s->Add(1);
  s->Add(2);
  TSeriesMarkPosition p;
  p.ArrowFrom = TPoint(1, 2);
  p.ArrowFix = true;
  p.ArrowTo = TPoint(3, 4);
  p.Height = 5;
  p.LeftTop = TPoint(6, 7);
  p.Width = 8;
  s->Marks()->Positions().SetPosition(1, p);
  const QByteArray empty(34, '\0');
  const QByteArray expected = TBytes()
                                  .U8(pdMarkPositions)
                                  .I32(2)
                                  .F64(1).Raw(empty)
                                  .F64(2).I32(1).I32(2).U8(1).I32(3).I32(4).U8(1).I32(5).I32(6).I32(7).I32(8)
                                  .B;
  EXPECT_EQ(DataBlock(*s).toHex(), expected.toHex());
  auto* back = f.AddSeries(QStringLiteral("Series2"));
  TBytesStream in(expected);
  back->ReadData(in);
  const TSeriesMarkPosition* read = back->Marks()->Positions().Position(1);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->Custom);
  EXPECT_EQ(read->LeftTop, TPoint(6, 7));
  EXPECT_EQ(read->Width, 8);
  EXPECT_EQ(DataBlock(*back).toHex(), expected.toHex()) << "written again the same";
}

struct TFlagsCase {
  const char* Name;
  std::function<void(TChartSeries&)> Fill;
  uint8_t Expected;
};

// Each scan looks at every point and stops at its first hit.
TEST(DataBlock, FlagsScanEveryPoint) {
  const TFlagsCase cases[] = {
      {"no points", [](TChartSeries&) {}, 0},
      {"X 0 1 5", [](TChartSeries& s) { for (double x : {0, 1, 5}) s.AddXY(x, 1); }, pdXValues},
      {"a single point at X 0", [](TChartSeries& s) { s.AddXY(0, 1); }, 0},
      {"a first X other than 0", [](TChartSeries& s) { s.AddXY(1, 1); }, pdXValues},
      {"X off its index only at 20000",
       [](TChartSeries& s) {
         for (int i = 0; i < 30000; ++i) s.AddXY(i == 20000 ? 20000.5 : i, 1);
       },
       pdXValues},
      {"a colour equal to the series colour",
       [](TChartSeries& s) { s.Add(1, QString(), s.SeriesColor()); }, 0},
      {"another colour only at 15000",
       [](TChartSeries& s) {
         for (int i = 0; i < 20000; ++i) s.Add(1, QString(), i == 15000 ? TColor(0x123456) : clDefault);
       },
       pdColors},
      {"a label only at 200 of 300",
       [](TChartSeries& s) {
         for (int i = 0; i < 300; ++i) s.Add(1, i == 200 ? QStringLiteral("late") : QString());
       },
       pdLabels},
      {"labels that are all empty",
       [](TChartSeries& s) {
         s.Add(1, QStringLiteral("x"));
         s.Labels().SetLabels(0, QString());
       },
       0},
  };
  for (const TFlagsCase& c : cases) {
    TForm f;
    auto* s = f.AddSeries(QStringLiteral("Series1"));
    s->SetSeriesColor(TColor(0x00FF00));
    c.Fill(*s);
    EXPECT_EQ(int(s->PointDataFlags()), int(c.Expected)) << c.Name;
  }
}

// Labels go as UTF-8; bytes that are not UTF-8 are read as Windows-1252 (older files).
TEST(DataBlock, LabelsAreUtf8AndOtherBytesWindows1252) {
  TForm f;
  auto* s = f.AddSeries(QStringLiteral("Series1"));
  const QString label = QStringLiteral("\u65e5\u672c \u20ac");
  s->Add(1, label);
  const QByteArray utf8 = label.toUtf8();
  EXPECT_EQ(DataBlock(*s).toHex(),
            TBytes().U8(pdLabels).I32(1).F64(1).U8(255).I32(int32_t(utf8.size())).Raw(utf8).B.toHex());

  // A short label (a length byte below 255) in Windows-1252: 0x80 is the euro sign.
  const QByteArray old = TBytes().U8(pdLabels).I32(1).F64(1).U8(3).Raw("\x80\xe9x").B;
  TBytesStream in(old);
  s->ReadData(in);
  EXPECT_EQ(s->Labels()[0], QStringLiteral("\u20ac\u00e9x"));
}

// A block written over the bytes of a memory stream leaves the bytes after it as they were,
// whatever the length of the last label (whose text has another label's after it).
TEST(DataBlock, WritingOverAStreamKeepsTheBytesAfterTheBlock) {
  for (const QString& last : {QString(), QStringLiteral("a"), QStringLiteral("abcdefg"), QStringLiteral("abcdefgh")}) {
    TForm f;
    auto* s = f.AddSeries(QStringLiteral("Series1"));
    s->Add(1);
    s->Add(2, last);
    s->Labels().SetLabels(0, QStringLiteral("the first label"));
    const QByteArray block = DataBlock(*s);
    TMemoryStream m;
    const QByteArray filler(block.size() + 16, '\xAA');
    m.WriteBuffer(filler.constData(), filler.size());
    m.SetPosition(0);
    s->WriteData(m);
    EXPECT_EQ(m.Data().toHex(), (block + filler.mid(block.size())).toHex()) << last.toStdString();
  }
}

// Labels in the short form of older files (a length byte, no 32-bit length) take more text
// than the reader first makes room for, which assumes the long form: the text grows as
// they are read, whatever their lengths, bytes and place in the block (the last ones have
// fewer than 8 bytes after them).
TEST(DataBlock, ManyShortFormLabelsGrowTheText) {
  TBytes block;
  std::vector<QString> expected;
  const int count = 400;
  block.U8(pdLabels).I32(count);
  for (int i = 0; i < count; ++i) {
    QByteArray bytes;
    for (int k = 0; k < i % 13; ++k) bytes.append(char('a' + (i + k) % 26));
    QString label = QString::fromLatin1(bytes);
    // Every seventh label ends in a Windows-1252 byte (not UTF-8): 0x80 is the euro sign.
    if (i % 7 == 3) {
      bytes.append('\x80');
      label += QChar(0x20AC);
    }
    block.F64(i).U8(uint8_t(bytes.size())).Raw(bytes);
    expected.push_back(label);
  }
  TForm f;
  auto* s = f.AddSeries(QStringLiteral("Series1"));
  TBytesStream in(block.B);
  s->ReadData(in);
  ASSERT_EQ(s->Count(), count);
  for (int i = 0; i < count; ++i) ASSERT_EQ(s->Labels()[i], expected[size_t(i)]) << "at " << i;
}

// Only the points' labels are saved: not the entries padded beyond the last point, nor the
// old text of a label rewritten (ASCII or not), whose chars stay in the shared buffer.
TEST(DataBlock, SavesThePointsLabelsOnly) {
  const QString accented = QStringLiteral("\u00e9\u00e9\u00e9\u00e9");
  const struct {
    const char* Name;
    QString Old, Second;
  } cases[] = {{"all ASCII", QStringLiteral("a much longer text"), QStringLiteral("cd")},
               {"non-ASCII", accented, accented}};
  for (const auto& c : cases) {
    TForm f;
    auto* s = f.AddSeries(QStringLiteral("Series1"));
    s->Add(1);
    s->Add(2);
    s->Labels().SetLabels(0, c.Old);
    s->Labels().SetLabels(0, QStringLiteral("ab"));
    s->Labels().SetLabels(1, c.Second);
    s->Labels().SetLabels(4, QStringLiteral("beyond the points"));
    const QByteArray second = c.Second.toUtf8();
    EXPECT_EQ(DataBlock(*s).toHex(), TBytes()
                                         .U8(pdLabels).I32(2)
                                         .F64(1).U8(255).I32(2).Raw("ab")
                                         .F64(2).U8(255).I32(int32_t(second.size())).Raw(second)
                                         .B.toHex())
        << c.Name;
  }
}

// Many labels of every kind (none, ASCII of all lengths, two-byte and four-byte UTF-8) go
// through the block the same whether the stream is in memory or a file, and come back.
TEST(DataBlock, ManyMixedLabelsRoundTripThroughMemoryAndFileStreams) {
  TForm f;
  auto* s = f.AddSeries(QStringLiteral("Series1"));
  std::vector<QString> labels;
  for (int i = 0; i < 3000; ++i) {
    switch (i % 5) {
      case 0: labels.push_back(QString()); break;
      case 1: labels.push_back(QString(i % 300, QChar(u'a' + i % 26))); break;
      case 2: labels.push_back(QStringLiteral("\u00e9t\u00e9 %1").arg(i)); break;
      case 3: labels.push_back(QString::fromUtf16(u"\U0001F600\u20ac") + QString::number(i)); break;
      default: labels.push_back(QString::number(i)); break;
    }
    s->AddXY(i * 0.5, i % 7, labels.back());
  }
  const QByteArray inMemory = DataBlock(*s);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("block"));
  {
    TFileStream file(path, fmCreate);
    s->WriteData(file);
  }
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), inMemory);

  auto expectLabels = [&](TChartSeries& read, const char* from) {
    ASSERT_EQ(read.Count(), 3000) << from;
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(read.Labels()[i], labels[size_t(i)]) << from << " at " << i;
  };
  auto* fromMemory = f.AddSeries(QStringLiteral("Series2"));
  TBytesStream memory(inMemory);
  fromMemory->ReadData(memory);
  expectLabels(*fromMemory, "memory");
  auto* fromFile = f.AddSeries(QStringLiteral("Series3"));
  TFileStream file(path, fmOpenRead);
  fromFile->ReadData(file);
  expectLabels(*fromFile, "file");
}

// A point as a Data block holds it: X, Y, its colour and its label.
struct TStoredPoint {
  double X, Y;
  TColor Color;
  const char* Label;
};

struct TReadCase {
  const char* Name;
  std::vector<TStoredPoint> Points;
  bool Horizontal = false;
  TChartListOrder XOrder = loAscending;
  bool RefuseNegativeY = false;  // an OnBeforeAdd handler that refuses points below 0
};

// The block of `points` with every flag but the mark positions, in the file's order.
QByteArray StoredBlock(const std::vector<TStoredPoint>& points, bool horizontal) {
  TBytes b;
  b.U8(pdXValues | pdColors | pdLabels).I32(int32_t(points.size()));
  for (const TStoredPoint& p : points) {
    // A horizontal series stores its Y (the positions) first.
    b.F64(horizontal ? p.Y : p.X).F64(horizontal ? p.X : p.Y).I32(int32_t(p.Color));
    const QByteArray label = QString::fromLatin1(p.Label).toUtf8();
    b.U8(255).I32(int32_t(label.size())).Raw(label);
  }
  return b.B;
}

// What a series holds, point by point and in its cached facts.
QStringList PointsState(const TChartSeries& s) {
  QStringList out;
  for (int i = 0; i < s.Count(); ++i)
    out << QStringLiteral("%1 x=%2 y=%3 colour=%4 label=%5 null=%6")
               .arg(i)
               .arg((*s.XValues())[i])
               .arg((*s.YValues())[i])
               .arg(qulonglong(s.PointColor(i)), 0, 16)
               .arg(s.Labels()[i])
               .arg(s.IsNull(i));
  for (const TChartValueList* l : {s.XValues(), s.YValues()})
    out << QStringLiteral("%1 count=%2 min=%3 max=%4 total=%5 ascending=%6 sequence=%7")
               .arg(l->Name())
               .arg(l->Count())
               .arg(l->MinValue())
               .arg(l->MaxValue())
               .arg(l->Total())
               .arg(l->FiniteAscending())
               .arg(l->IsSequence());
  out << QStringLiteral("colours=%1 labels=%2").arg(s.HasColors()).arg(s.Labels().Count());
  return out;
}

// Reading a block gives the series that adding its points in the file's order gives: the
// ordered insertion, null points, colours and labels kept only where a point has its own,
// a handler's refusals.
TEST(DataBlock, ReadingGivesWhatAddingThePointsGives) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TReadCase cases[] = {
      {"in order, labels and colours on some points",
       {{0, 5, clDefault, ""}, {1, 6, TColor(0x00FF00), "b"}, {2.5, 7, clDefault, ""}, {4, 8, clDefault, "d"}}},
      {"X out of order in an ascending list",
       {{3, 1, clDefault, "c"}, {1, 2, TColor(0xFF), "a"}, {2, 3, clDefault, "b"}, {1, 4, clDefault, "a2"}}},
      {"X out of order in a descending list", {{1, 1, clDefault, ""}, {3, 2, clDefault, ""}, {2, 3, clDefault, "x"}}, false,
       loDescending},
      {"X out of order in an unordered list", {{3, 1, clDefault, ""}, {1, 2, clDefault, "q"}, {2, 3, clDefault, ""}}, false,
       loNone},
      {"X out of order with ties, nulls, colours and labels",
       {{2, 1, clDefault, "a"}, {nan, 2, clDefault, ""}, {1, 3, TColor(0xFF), "c"}, {2, 4, clDefault, ""},
        {1, 5, TColor(0xFF00), "e"}, {0, 6, clDefault, ""}, {nan, 7, clDefault, "g"}}},
      {"X out of order with ties in a descending list",
       {{1, 1, clDefault, "a"}, {3, 2, clDefault, ""}, {1, 3, clDefault, "c"}, {3, 4, TColor(0xFF), ""}}, false,
       loDescending},
      {"null values make null points and go after the others",
       {{0, nan, clDefault, ""}, {nan, 2, clDefault, "n"}, {2, 3, TColor(0xFF), ""}, {3, 4, clDefault, ""}}},
      {"the indexes as X and no labels or colours", {{0, 9, clDefault, ""}, {1, 8, clDefault, ""}, {2, 7, clDefault, ""}}},
      {"labels only after the first points", {{0, 1, clDefault, ""}, {1, 2, clDefault, ""}, {2, 3, clDefault, "late"}}},
      {"non-ASCII labels", {{0, 1, clDefault, "\xE9t\xE9"}, {1, 2, clDefault, "plain"}}},
      {"a horizontal series", {{7, 0, TColor(0xFF), "h"}, {8, 2, clDefault, ""}, {9, 1, clDefault, ""}}, true},
      {"a horizontal series out of order with ties",
       {{7, 2, clDefault, "a"}, {8, 1, clDefault, ""}, {9, 2, TColor(0xFF), "c"}, {6, 0, clDefault, ""}}, true},
      {"a handler refusing points", {{0, 1, clDefault, "a"}, {1, -1, clDefault, "b"}, {2, 3, clDefault, "c"}}, false,
       loAscending, true},
  };
  for (const TReadCase& c : cases) {
    TForm f;
    auto make = [&](const QString& name) -> TChartSeries* {
      TChartSeries* s = c.Horizontal ? static_cast<TChartSeries*>(f.AddSeries<THorizBarSeries>(name))
                                     : static_cast<TChartSeries*>(f.AddSeries(name));
      TChartValueList* decider = c.Horizontal ? s->YValues() : s->XValues();
      decider->SetOrder(c.XOrder);
      s->SetSeriesColor(TColor(0x123456));  // both alike: a point without its own colour shows it
      if (c.RefuseNegativeY)
        s->OnBeforeAdd = [](TChartSeries* series, bool& accept) { accept = series->YValues()->TempValue >= 0; };
      return s;
    };
    TChartSeries* added = make(QStringLiteral("Added"));
    for (const TStoredPoint& p : c.Points) added->AddXY(p.X, p.Y, QString::fromLatin1(p.Label), p.Color);
    TChartSeries* read = make(QStringLiteral("Read"));
    read->Add(42, QStringLiteral("replaced"));
    TBytesStream in(StoredBlock(c.Points, c.Horizontal));
    read->ReadData(in);
    EXPECT_EQ(PointsState(*read), PointsState(*added)) << c.Name;
    EXPECT_TRUE(read->ManualData) << c.Name;
  }
}

// A series whose deciding list was given its order after its points loads as it was:
// SetOrder sorted the points as the load sorts a block out of order.
TEST(DataBlock, ASeriesOrderedAfterItsPointsLoadsAsItWas) {
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text form" : "binary form");
    TForm f;
    auto* s = f.AddSeries(QStringLiteral("Series1"));
    s->XValues()->SetOrder(loNone);
    const double xs[] = {3, 1, 2, 1, 0};
    for (int i = 0; i < 5; ++i) s->AddXY(xs[i], 10 * i, QStringLiteral("p%1").arg(i), i == 1 ? TColor(0xFF) : clDefault);
    s->XValues()->SetOrder(loAscending);
    TForm other;
    Load(other.Chart, Save(f.Chart, true, text));
    ASSERT_EQ(other.Chart->SeriesCount(), 1);
    EXPECT_EQ(PointsState(*other.Chart->Series(0)), PointsState(*s));
  }
}

struct TDamageCase {
  const char* Name;
  QByteArray Bytes;
  QString Message;
};

// A damaged block raises the library's error before anything changes; no count makes the
// reader reserve storage the block cannot fill.
TEST(DataBlock, DamagedBlocksRaiseAndLeaveThePoints) {
  const TDamageCase cases[] = {
      {"a count far beyond the bytes", TBytes().U8(0).I32(0x7FFFFFFF).F64(1).B,
       QStringLiteral("Series data: 2147483647 points need at least 17179869176 bytes, 8 left.")},
      {"a negative count", TBytes().U8(0).I32(-1).B,
       QStringLiteral("Series data: -1 points need at least -8 bytes, 0 left.")},
      {"bytes left after the last point", TBytes().U8(0).I32(1).F64(1).F64(2).B,
       QStringLiteral("Series data: 8 bytes left after the last of 1 points.")},
      {"a label running past the end", TBytes().U8(pdLabels).I32(1).F64(1).U8(255).I32(1000).Raw("abc").B,
       QStringLiteral("Series data: the block ends inside point 0.")},
      {"unknown flags", TBytes().U8(0x30).I32(0).B, QStringLiteral("Series data: unknown point flags 48.")},
      {"no count", TBytes().U8(0).B, QStringLiteral("Series data: the block ends inside point -1.")},
      {"a long label's length cut off", TBytes().U8(pdLabels).I32(1).F64(1).U8(255).Raw("ab").B,
       QStringLiteral("Series data: the block ends inside point 0.")},
      {"a negative label length", TBytes().U8(pdLabels).I32(1).F64(1).U8(255).I32(-5).Raw("abcdef").B,
       QStringLiteral("Series data: the block ends inside point 0.")},
      {"a label taking the next point's bytes", TBytes().U8(pdLabels).I32(2).F64(1).U8(9).Raw("abcdefghi").U8(0).B,
       QStringLiteral("Series data: the block ends inside point 1.")},
  };
  for (const TDamageCase& c : cases) {
    TForm f;
    auto* s = f.AddSeries(QStringLiteral("Series1"));
    s->Add(42, QStringLiteral("kept"));
    TBytesStream in(c.Bytes);
    EXPECT_EQ(test::ErrorOf<ChartException>([&] { s->ReadData(in); }), c.Message) << c.Name;
    ASSERT_EQ(s->Count(), 1) << c.Name;
    EXPECT_EQ((*s->YValues())[0], 42) << c.Name;
    EXPECT_EQ(s->Labels()[0], QStringLiteral("kept")) << c.Name;
  }
}

// A short string as stored: one length byte, then the bytes.
QByteArray Str(const QByteArray& s) { return char(s.size()) + s; }

TEST(DetailBlock, HostileBlocksRaiseAndLeaveTheDetails) {
  // A series record (signature, class, no name, no properties, no children) of `className`.
  auto record = [](const QByteArray& className) { return QByteArray("TPF0") + Str(className) + Str("") + '\0' + '\0'; };
  // A bar series whose Detail block holds the next one, `levels` deep.
  std::function<QByteArray(int)> nested = [&](int levels) -> QByteArray {
    if (levels == 0) return record("TBarSeries");
    const QByteArray inner = TBytes().U8(0).I32(1).Raw(nested(levels - 1)).B;
    return QByteArray("TPF0") + Str("TBarSeries") + Str("") + Str("Detail") + char(vaBinary) +
           TBytes().I32(int32_t(inner.size())).Raw(inner).B + '\0' + '\0';
  };
  const TDamageCase cases[] = {
      {"a chart as a detail", TBytes().U8(0).I32(1).Raw(record("TChart")).B,
       QStringLiteral("Series detail: class TChart is not a series class.")},
      {"a count beyond the bytes", TBytes().U8(0).I32(100000).Raw(record("TBarSeries")).B,
       QStringLiteral("Series detail: 100000 detail series declared, 18 bytes left.")},
      {"details nested beyond the limit", TBytes().U8(0).I32(1).Raw(nested(20)).B,
       QStringLiteral("Series detail: more than 16 nested detail levels.")},
  };
  for (const TDamageCase& c : cases) {
    TForm f;
    auto* master = f.AddSeries(QStringLiteral("Master"));
    master->Add(std::vector<double>{1, 2});
    TBytesStream in(c.Bytes);
    EXPECT_EQ(test::ErrorOf<Exception>([&] { master->ReadDetail(in); }), c.Message) << c.Name;
    ASSERT_EQ(master->Detail()->Count(), 1) << c.Name;
    EXPECT_EQ(master->Detail()->Items(0)->Count(), 2) << c.Name;
  }
}

// ---- whole charts ---------------------------------------------------------------------------------

TEST(ChartFile, HeaderAndTextFormStart) {
  TForm f;
  f.AddSeries(QStringLiteral("Series1"))->Add(3);
  const QByteArray binary = Save(f.Chart);
  EXPECT_EQ(binary.left(8), QByteArray("\x60\x30\x57\x01TPF0", 8));
  const QByteArray text = Save(f.Chart, true, true);
  EXPECT_TRUE(text.startsWith("object : TChart")) << text.left(40).constData();
  EXPECT_EQ(f.Chart->Name(), QStringLiteral("Chart1")) << "the name comes back after the save";
  EXPECT_FALSE(f.Chart->Series(0)->ForceSaveData);
}

TEST(ChartFile, BinaryToTextToBinaryIsByteIdentical) {
  TForm f;
  auto* s = f.AddSeries(QStringLiteral("Series1"));
  for (int i = 0; i < 50; ++i) s->AddXY(i * 1.5, i * i, QStringLiteral("p%1 'q'").arg(i), TColor(i * 1000));
  s->Marks()->SetVisible(true);
  f.AddSeries<TFastLineSeries>(QStringLiteral("Series2"))->FillSampleValues(20);
  f.Chart->Title()->Text()->SetText(QStringLiteral("T\u00e9st"));
  const QByteArray binary = Save(f.Chart);
  TBytesStream in(binary);
  TMemoryStream text;
  ChartBinaryToText(in, text);
  text.SetPosition(0);
  TMemoryStream again;
  ChartTextToBinary(text, again);
  EXPECT_EQ(again.Data().toHex(), binary.toHex());
}

// A chart with non-default values in every area comes back with the same published values.
TEST(ChartFile, EveryAreaRoundTripsInBothForms) {
  TForm f;
  TChart& c = *f.Chart;
  const std::pair<const char*, QVariant> settings[] = {
      {"MarginLeft", 7},                   {"BorderRound", 5},
      {"Monochrome", true},                {"View3D", false},
      {"View3DOptions.Elevation", 330},    {"Gradient.Visible", true},
      {"BackWall.Transparent", true},      {"LeftWall.Size", 6},
      {"BottomWall.Visible", false},       {"Title.Font.Color", 255},
      {"Title.Alignment", "taLeftJustify"}, {"Foot.Font.Color", 255},
      {"SubTitle.Alignment", "taRightJustify"}, {"Legend.Alignment", "laBottom"},
      {"Legend.Font.Color", 65280},        {"Legend.ColorWidth", 40},
      {"Legend.Symbol.Width", 30},         {"LeftAxis.Automatic", false},
      {"LeftAxis.Maximum", 500.0},         {"LeftAxis.Minimum", -20.5},
      {"BottomAxis.Grid.Visible", false},  {"BottomAxis.Title.Caption", "Months"},
      {"Zoom.Allow", false},               {"Zoom.Pen.Color", 16711680},
      {"AllowPanning", "pmHorizontal"},    {"Panning.MouseWheel", "pmwNone"},
  };
  for (const auto& [path, value] : settings) {
    SCOPED_TRACE(path);
    SetPropValue(c, QString::fromLatin1(path), value);
  }
  c.SubTitle()->Text()->SetText(QStringLiteral("Sub"));
  c.Foot()->Text()->SetText(QStringLiteral("Foot"));
  c.SetColorPaletteIndex(3);
  auto* bars = f.AddSeries(QStringLiteral("Bars"));
  bars->AddXY(1, 5, QStringLiteral("one"), TColor(0x112233));
  bars->AddXY(3, 6, QStringLiteral("two"));
  bars->SetBarWidthPercent(45);
  bars->Marks()->SetVisible(true);
  bars->Marks()->SetStyle(smsLabel);
  bars->Marks()->Font()->SetColor(TColor(0x445566));
  f.AddSeries<TFastLineSeries>(QStringLiteral("Line"))->FillSampleValues(8);
  const QStringList before = ChartDump(c);

  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text form" : "binary form");
    TForm other;
    Load(other.Chart, Save(&c, true, text));
    EXPECT_EQ(DumpDifference(before, ChartDump(*other.Chart)), QStringList());
  }
}

// Marks are a series' published settings like any other: shown marks, their style, font and
// arrow come back, and a series whose marks were never touched stores none.
TEST(ChartFile, SeriesMarksSettingsAreStored) {
  TForm f;
  auto* bars = f.AddSeries(QStringLiteral("Bars"));
  bars->AddXY(1, 5, QStringLiteral("one"));
  bars->Marks()->SetVisible(true);
  bars->Marks()->SetStyle(smsLabelValue);
  bars->Marks()->Font()->SetColor(TColor(0x445566));
  bars->Marks()->SetArrowLength(33);
  bars->Marks()->SetDrawEvery(2);
  auto* line = f.AddSeries<TFastLineSeries>(QStringLiteral("Line"));
  line->FillSampleValues(4);

  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text form" : "binary form");
    const QByteArray bytes = Save(f.Chart, true, text);
    TForm other;
    Load(other.Chart, bytes);
    TSeriesMarks& read = *other.Chart->Series(0)->Marks();
    EXPECT_TRUE(read.Visible());
    EXPECT_EQ(read.Style(), smsLabelValue);
    EXPECT_EQ(read.Font()->Color(), TColor(0x445566));
    EXPECT_EQ(read.ArrowLength(), 33);
    EXPECT_EQ(read.DrawEvery(), 2);
    EXPECT_FALSE(other.Chart->Series(1)->HasMarks()) << "untouched marks are not written";
  }
}

TEST(ChartFile, NoPaletteIsStoredToo) {
  TForm f;
  f.Chart->SetColorPaletteIndex(-1);
  TForm other;
  Load(other.Chart, Save(f.Chart));
  EXPECT_EQ(other.Chart->ColorPaletteIndex(), -1);
}

TEST(ChartFile, SavingWithoutDataWritesNoPoints) {
  TForm f;
  f.AddSeries(QStringLiteral("Series1"))->Add(3);
  const QByteArray bytes = Save(f.Chart, false);
  EXPECT_FALSE(bytes.contains("Data"));
  TForm other;
  Load(other.Chart, bytes);
  ASSERT_EQ(other.Chart->SeriesCount(), 1);
  EXPECT_EQ(other.Chart->Series(0)->Count(), 0);
}

TEST(ChartFile, ASeriesFedByAnotherStillWritesItsPoints) {
  TForm f;
  auto* source = f.AddSeries(QStringLiteral("Source"));
  source->Add(4);
  source->Add(9);
  auto* fed = f.AddSeries(QStringLiteral("Fed"));
  fed->SetDataSource(source);
  ASSERT_FALSE(fed->ManualData);
  fed->SetDataSource(nullptr);
  fed->ManualData = false;
  fed->Add(4);
  TForm other;
  Load(other.Chart, Save(f.Chart));
  ASSERT_EQ(other.Chart->SeriesCount(), 2);
  EXPECT_EQ(Values(*other.Chart->Series(1)->YValues()), Values(*fed->YValues()));
}

// The master-detail chart: the masters' values are the stored aggregates (nothing is
// recalculated), and each detail series is linked to its master again.
TEST(ChartFile, MasterDetailComesBackLinkedWithoutRecalculation) {
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text form" : "binary form");
    TForm f;
    auto* master = f.AddSeries(QStringLiteral("Sales"));
    master->Add(std::vector<double>{50, 52}, QStringLiteral("North"), TColor(0x0000FF));
    master->Add(std::vector<double>{40, 2}, QStringLiteral("South"));
    master->Add(std::vector<double>{55}, QStringLiteral("West"));
    master->Detail()->SetAggregate(daSum);
    // Stored values that are not the aggregate show that loading recalculates nothing.
    master->MandatoryValueList->SetValue(0, 102);
    ASSERT_EQ(master->Detail()->Count(), 3);

    TForm other;
    other.AddSeries(QStringLiteral("Old"))->Add(1);
    Load(other.Chart, Save(f.Chart, true, text));
    ASSERT_EQ(other.Chart->SeriesCount(), 1);
    TChartSeries* m = other.Chart->Series(0);
    EXPECT_EQ(m->Name(), QStringLiteral("Sales"));
    EXPECT_EQ(Values(*m->YValues()), (std::vector<double>{102, 42, 55}));
    EXPECT_EQ(m->Labels()[2], QStringLiteral("West"));
    EXPECT_EQ(m->PointColor(0), TColor(0x0000FF));
    ASSERT_TRUE(m->HasDetail());
    EXPECT_EQ(m->Detail()->Aggregate(), daSum);
    ASSERT_EQ(m->Detail()->Count(), 3);
    EXPECT_EQ(Values(*m->Detail()->Items(1)->YValues()), (std::vector<double>{40, 2}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m->Detail()->Items(i)->ParentSeries, m);
    // Linked: editing a detail updates its master point.
    m->Detail()->Items(2)->YValues()->SetValue(0, 60);
    EXPECT_EQ((*m->YValues())[2], 60);
  }
}

// A master sorted by its values keeps X values out of X's order: reading its Data block puts
// the points in X's order, and each point takes the detail stored for it, not the one stored
// at its new index. A detail changed after the load then changes its own point.
TEST(ChartFile, ADetailStaysWithItsPointWhenTheLoadReordersThePoints) {
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "text form" : "binary form");
    TForm f;
    auto* master = f.AddSeries(QStringLiteral("Sales"));
    master->Add(std::vector<double>{1, 2}, QStringLiteral("A"));    // X 0, Y 3
    master->Add(std::vector<double>{100}, QStringLiteral("B"));     // X 1, Y 100
    master->Add(std::vector<double>{20, 30}, QStringLiteral("C"));  // X 2, Y 50
    master->YValues()->SetOrder(loDescending);
    master->YValues()->Sort();  // B, C, A: X 1, 2, 0
    ASSERT_EQ(master->Labels()[0], QStringLiteral("B"));

    TForm other;
    Load(other.Chart, Save(f.Chart, true, text));
    TChartSeries* m = other.Chart->Series(0);
    ASSERT_EQ(m->Count(), 3);
    EXPECT_EQ(Values(*m->XValues()), (std::vector<double>{0, 1, 2}));
    ASSERT_EQ(m->Detail()->Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m->Detail()->Items(i)->Title(), m->Labels()[i]) << i;
    m->Detail()->Items(m->Labels().IndexOfLabel(QStringLiteral("A")))->Add(30);  // A: 3 becomes 33
    EXPECT_EQ(Values(*m->YValues()), (std::vector<double>{33, 100, 50}));
  }
}

// A detail series shown in its master's chart is stored inside its master only.
TEST(ChartFile, ADetailShownInTheChartIsWrittenOnce) {
  TForm f;
  auto* master = f.AddSeries(QStringLiteral("Master"));
  master->Add(std::vector<double>{1, 2});
  TChartSeries* detail = master->Detail()->Items(0);
  f.Owner.InsertComponent(detail);  // a detail owned by the form, as the example shows them
  detail->SetName(QStringLiteral("Shown"));
  f.Chart->AddSeries(detail);
  TForm other;
  Load(other.Chart, Save(f.Chart));
  EXPECT_EQ(other.Chart->SeriesCount(), 1);
  EXPECT_EQ(Save(f.Chart).count("Shown"), 1);
}

// Every series of the chart is saved, whoever owns it, and comes back owned by the loading
// chart's owner; a series marked DontSerialize is left out.
TEST(ChartFile, EverySeriesIsSavedWhoeverOwnsIt) {
  enum TOwnerKind { okChartsOwner, okChart, okOtherComponent, okNone };
  struct TOwnerCase {
    const char* Name;
    TOwnerKind Owner;
  };
  const TOwnerCase cases[] = {
      {"owned by the chart's owner", okChartsOwner},
      {"owned by the chart", okChart},
      {"owned by another component", okOtherComponent},
      {"owned by nothing", okNone},
  };
  for (const TOwnerCase& c : cases)
    for (bool text : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Name << (text ? ", text form" : ", binary form"));
      TForm f;
      auto* other = new TComponent(&f.Owner);
      other->SetName(QStringLiteral("Other"));
      TComponent* owner = c.Owner == okChartsOwner ? &f.Owner
                          : c.Owner == okChart     ? static_cast<TComponent*>(f.Chart)
                          : c.Owner == okOtherComponent ? other
                                                        : nullptr;
      std::unique_ptr<TBarSeries> unowned;
      auto* s = new TBarSeries(owner);
      if (!owner) unowned.reset(s);
      s->SetName(QStringLiteral("Kept"));
      s->AddXY(1, 10, QStringLiteral("a"));
      s->AddXY(2, 20);
      f.Chart->AddSeries(s);
      f.AddSeries(QStringLiteral("Hidden"))->DontSerialize = true;

      TForm loaded;
      Load(loaded.Chart, Save(f.Chart, true, text));
      ASSERT_EQ(loaded.Chart->SeriesCount(), 1);
      TChartSeries* back = loaded.Chart->Series(0);
      EXPECT_EQ(back->Name(), QStringLiteral("Kept"));
      EXPECT_EQ(back->Owner(), &loaded.Owner);
      EXPECT_EQ(Values(*back->XValues()), (std::vector<double>{1, 2}));
      EXPECT_EQ(Values(*back->YValues()), (std::vector<double>{10, 20}));
      EXPECT_EQ(back->Labels()[0], QStringLiteral("a"));
    }
}

// A save that the writer refuses half-way (a reference whose qualified name is longer than
// a stream holds) leaves the caller's stream as it was, in both forms.
TEST(ChartFile, ARefusedSaveLeavesTheStreamAsItWas) {
  TForm f;
  auto* holder = new TComponent(&f.Owner);
  holder->SetName(QStringLiteral("H") + QString(200, QLatin1Char('o')));
  auto* source = new TBarSeries(holder);
  source->SetName(QStringLiteral("S") + QString(100, QLatin1Char('s')));
  f.Chart->AddSeries(source);
  source->Add(4);
  auto* fed = f.AddSeries(QStringLiteral("Fed"));
  fed->SetDataSource(source);
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text form" : "binary form");
    TMemoryStream m;
    m.WriteBuffer("kept", 4);
    m.SetPosition(2);
    EXPECT_THROW(WriteChartToStream(f.Chart, m, true, text), EWriteError);
    EXPECT_EQ(m.Data(), QByteArray("kept"));
    EXPECT_EQ(m.Position(), 2);
  }
}

// ---- loading: errors and identity ----------------------------------------------------------------

QStringList SeriesState(TCustomChart& c) {
  QStringList out = ChartDump(c);
  out << QStringLiteral("AutoRepaint=%1").arg(c.AutoRepaint());
  return out;
}

// A component stream in the chart file's binary form whose root is a bar series.
QByteArray SeriesAsRoot() {
  TForm f;
  TBarSeries* s = f.AddSeries(QStringLiteral("Stored"));
  s->Add(3, QStringLiteral("c"));
  TMemoryStream m;
  WriteChartHeader(m);
  TWriter writer(m);
  writer.SetRoot(&f.Owner);
  writer.WriteRootComponent(s);
  return m.Data();
}

// Paints the chart once into a small picture: its axes then hold the ends they showed.
void Paint(TCustomChart* chart) {
  chart->SetBounds(0, 0, 200, 150);
  CreatePanelBitmap(*chart, clDefault, TRect(0, 0, 200, 150));
}

QByteArray AsText(const QByteArray& binary) {
  TBytesStream in(binary);
  TMemoryStream out;
  ChartBinaryToText(in, out);
  return out.Data();
}

TEST(ChartFile, FailedLoadsLeaveTheChartAsItWas) {
  TForm donor;
  auto* ds = donor.AddSeries(QStringLiteral("Other"));
  ds->Add(5, QStringLiteral("x"));
  const QByteArray good = Save(donor.Chart);
  // The donor's Data block, with its count raised beyond its bytes.
  QByteArray corrupt = good;
  const qsizetype data = corrupt.indexOf("Data");
  ASSERT_GT(data, 0);
  qToLittleEndian<int32_t>(1000, corrupt.data() + data + 4 + 1 + 4 + 1);
  QByteArray headerOnly = good.left(4);
  const QByteArray goodText = Save(donor.Chart, true, true);
  const QString trailingText = QStringLiteral("End of text expected on line %1").arg(goodText.count('\n') + 1);

  const TDamageCase cases[] = {
      {"empty", QByteArray(), QStringLiteral("Empty *.plo file")},
      {"unknown magic", QByteArray("\x61\x30\x57\x01TPF0", 8), QStringLiteral("Wrong *.plo file format")},
      {"a byte-order mark", QByteArray("\xEF\xBB\xBFobject : TChart\r\nend\r\n"), QStringLiteral("Wrong *.plo file format")},
      {"inherited", QByteArray("inherited : TChart\r\nend\r\n"), QStringLiteral("Wrong *.plo file format")},
      {"the header only", headerOnly, PlatformConsts::SInvalidImage},
      {"truncated", good.left(good.size() - 3), QString()},
      {"a corrupt Data block", corrupt, QStringLiteral("Series data: 1000 points need at least 9000 bytes, 14 left.")},
      // Only a chart is read into a chart: any other root would load as an empty chart.
      {"a bar series as the root", SeriesAsRoot(), QStringLiteral("Invalid Chart in *.plo file")},
      {"a bar series as the root, text", AsText(SeriesAsRoot()), QStringLiteral("Invalid Chart in *.plo file")},
      {"an unknown class as the root", QByteArray("object : TNoSuchChart\r\nend\r\n"), QStringLiteral("Invalid Chart in *.plo file")},
      // Nothing may follow the chart: what follows it would be silently dropped.
      {"garbage after the chart", good + "garbage", QStringLiteral("7 bytes left after the chart in *.plo file")},
      {"a second chart appended", good + good,
       QStringLiteral("%1 bytes left after the chart in *.plo file").arg(good.size())},
      {"garbage after the chart, text", goodText + "garbage", trailingText},
      {"a second chart appended, text", goodText + goodText, trailingText},
  };
  for (const TDamageCase& c : cases) {
    // A chart whose left axis has shown a negative value.
    TForm f;
    auto* s = f.AddSeries(QStringLiteral("Mine"));
    s->Add(-1, QStringLiteral("a"));
    s->Add(2, QStringLiteral("b"));
    f.Chart->Legend()->SetVisible(false);
    f.Chart->SetAutoRepaint(true);
    Paint(f.Chart);
    const QStringList before = SeriesState(*f.Chart);
    try {
      Load(f.Chart, c.Bytes);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const Exception& e) {
      if (!c.Message.isEmpty()) {
        EXPECT_EQ(e.Message(), c.Message) << c.Name;
      }
    }
    EXPECT_EQ(DumpDifference(before, SeriesState(*f.Chart)), QStringList()) << c.Name;
    EXPECT_EQ(f.Chart->Series(0), s) << c.Name;
    EXPECT_EQ(f.Owner.FindComponent(QStringLiteral("Mine")), s) << c.Name << ": the name is back";
    EXPECT_EQ(f.Owner.FindComponent(QStringLiteral("Other")), nullptr) << c.Name << ": nothing read is left";
  }
}

// The settings read are applied under the rules they were read with: a stored logarithmic
// axis loads into a chart whose axis has shown negative values (of the series the load
// frees), instead of being refused half-way with the chart's series already gone.
TEST(ChartFile, ALogarithmicAxisLoadsIntoAChartThatShowedNegativeValues) {
  TForm donor;
  donor.AddSeries(QStringLiteral("Positive"))->Add(10);
  donor.Chart->LeftAxis()->SetLogarithmic(true);
  donor.Chart->LeftAxis()->SetMinMax(1, 100);
  const QByteArray bytes = Save(donor.Chart);
  for (const bool text : {false, true}) {
    TForm f;
    f.AddSeries(QStringLiteral("Negative"))->Add(-5);
    Paint(f.Chart);
    Load(f.Chart, text ? AsText(bytes) : bytes);
    EXPECT_TRUE(f.Chart->LeftAxis()->Logarithmic());
    EXPECT_EQ(f.Chart->LeftAxis()->Minimum(), 1);
    EXPECT_EQ(f.Chart->LeftAxis()->Maximum(), 100);
    ASSERT_EQ(f.Chart->SeriesCount(), 1);
    EXPECT_EQ(f.Chart->Series(0)->Name(), QStringLiteral("Positive"));
    EXPECT_EQ(f.Owner.FindComponent(QStringLiteral("Negative")), nullptr);
    Paint(f.Chart);
  }
}

// A chart file changes the chart it is loaded into and nothing else: a record marked
// inherited names another component of the form (another chart, its series, a control)
// and is refused; the user's chart and the other components stay as they were.
TEST(ChartFile, RecordsThatReachOutsideTheChartAreRefused) {
  const struct {
    const char* Name;
    const char* Children;  // child records of the stored chart, text form
    const char* Outside;   // the component named
  } cases[] = {
      {"hide and retitle the other chart",
       "  inherited Chart2: TChart\r\n    Visible = False\r\n    Title.Text.Strings = (\r\n      'taken')\r\n  end\r\n",
       "Chart2"},
      {"add a series to the other chart",
       "  inherited Chart2: TChart\r\n    object Added: TBarSeries\r\n    end\r\n  end\r\n", "Chart2"},
      {"replace the other chart's series",
       "  inherited Theirs: TBarSeries\r\n    Title = 'taken'\r\n  end\r\n", "Theirs"},
      {"after a series of its own",
       "  object Own: TBarSeries\r\n  end\r\n  inherited Theirs: TBarSeries\r\n  end\r\n", "Theirs"},
  };
  for (const auto& c : cases) {
    TForm f;
    f.AddSeries(QStringLiteral("Mine"))->Add(1);
    TChart* other = f.NewChart(QStringLiteral("Chart2"));
    TBarSeries* theirs = f.AddSeries(QStringLiteral("Theirs"), other);
    theirs->Add(4, QStringLiteral("four"));
    const QStringList mine = SeriesState(*f.Chart);
    const QStringList others = SeriesState(*other);
    const QByteArray file = QByteArray("object : TChart\r\n") + c.Children + "end\r\n";
    EXPECT_EQ(test::ErrorOf<Exception>([&] { Load(f.Chart, file); }),
              QStringLiteral("%1 in *.plo file is not part of the chart").arg(QLatin1String(c.Outside)))
        << c.Name;
    EXPECT_EQ(DumpDifference(mine, SeriesState(*f.Chart)), QStringList()) << c.Name;
    EXPECT_EQ(DumpDifference(others, SeriesState(*other)), QStringList()) << c.Name;
    EXPECT_EQ(f.Owner.FindComponent(QStringLiteral("Added")), nullptr) << c.Name;
    EXPECT_EQ(f.Owner.FindComponent(QStringLiteral("Own")), nullptr) << c.Name;
  }
  // A record may read again into a series this read placed in the chart.
  TForm f;
  Load(f.Chart, "object : TChart\r\n  object Own: TBarSeries\r\n  end\r\n"
                "  inherited Own: TBarSeries\r\n    Title = 'again'\r\n  end\r\nend\r\n");
  ASSERT_EQ(f.Chart->SeriesCount(), 1);
  EXPECT_EQ(f.Chart->Series(0)->Title(), QStringLiteral("again"));
}

// A series fed by a series of another component of the form is written with that
// component's name ("Sources.Feed"); a file reaches no component beyond the chart and the
// components its owner holds by name, so the reference stays unresolved after a load.
TEST(ChartFile, AReferenceThroughAThirdComponentStaysUnresolved) {
  TForm f;
  auto* sources = new TComponent(&f.Owner);
  sources->SetName(QStringLiteral("Sources"));
  auto* feed = new TBarSeries(sources);
  feed->SetName(QStringLiteral("Feed"));
  feed->Add(9);
  TBarSeries* fed = f.AddSeries(QStringLiteral("Fed"));
  fed->SetDataSource(feed);
  const QByteArray text = Save(f.Chart, true, true);
  ASSERT_TRUE(text.contains("DataSource = Sources.Feed")) << text.constData();
  TForm g;
  auto* gSources = new TComponent(&g.Owner);
  gSources->SetName(QStringLiteral("Sources"));
  auto* gFeed = new TBarSeries(gSources);
  gFeed->SetName(QStringLiteral("Feed"));
  Load(g.Chart, text);
  ASSERT_EQ(g.Chart->SeriesCount(), 1);
  EXPECT_FALSE(g.Chart->Series(0)->HasDataSources());
  EXPECT_EQ((*g.Chart->Series(0)->YValues())[0], 9) << "the points stored with it are kept";
}

// A chart file (binary form) whose root chart holds one property: `write` writes its value.
QByteArray ChartWithProperty(const QString& path, const std::function<void(TWriter&)>& write) {
  TMemoryStream m;
  WriteChartHeader(m);
  TWriter w(m);
  w.WriteSignature();
  w.WriteStr(QStringLiteral("TChart"));
  w.WriteStr(QString());
  w.WriteStr(path);
  write(w);
  w.WriteListEnd();  // properties
  w.WriteListEnd();  // children
  return m.Data();
}

// Numbers a paint cannot use are refused when reading, by the property's path: without a
// callback the value is skipped (the chart keeps its own) and the chart paints; a callback
// that refuses makes the load fail and leaves the chart as it was.
TEST(ChartFile, PositionsAPaintCannotUseAreRefusedByName) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const char* paths[] = {"LeftAxis.StartPosition", "LeftAxis.EndPosition", "BottomAxis.PositionPercent",
                         "LeftAxis.ZPosition", "BottomAxis.Grid.ZPosition"};
  const double values[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e308, -1e308, 1e5};
  for (const char* path : paths) {
    for (const double v : values) {
      const QString row = QStringLiteral("%1 = %2").arg(QLatin1String(path)).arg(v);
      const QByteArray file = ChartWithProperty(QLatin1String(path), [v](TWriter& w) { w.WriteDouble(v); });
      TForm f;
      f.AddSeries(QStringLiteral("Mine"))->Add(5);
      const QStringList before = SeriesState(*f.Chart);
      QStringList messages;
      EXPECT_THROW(Load(f.Chart, file,
                        [&](const QString& m) {
                          messages << m;
                          return false;
                        }),
                   Exception)
          << qPrintable(row);
      EXPECT_EQ(messages, QStringList(QStringLiteral("Invalid property value for %1: %2 is not between -10000 and 10000")
                                          .arg(QLatin1String(path))
                                          .arg(QString::number(v))))
          << qPrintable(row);
      EXPECT_EQ(DumpDifference(before, SeriesState(*f.Chart)), QStringList()) << qPrintable(row);
      Load(f.Chart, file);
      EXPECT_EQ(f.Chart->SeriesCount(), 0) << qPrintable(row);
      f.AddSeries(QStringLiteral("Painted"))->Add(5);
      EXPECT_NO_THROW(Paint(f.Chart)) << qPrintable(row);
    }
  }
  // The ends of the range load.
  TForm f;
  Load(f.Chart, ChartWithProperty(QStringLiteral("LeftAxis.EndPosition"), [](TWriter& w) { w.WriteDouble(10000); }));
  EXPECT_EQ(f.Chart->LeftAxis()->EndPosition(), 10000);
}

// A date-time axis over values beyond the calendar (years 1 to 9999) labels them as
// numbers, so that a stored range of ±1e300 days, or 1e15 days in 1-second steps, loads and
// paints; an axis over dates still labels dates.
TEST(ChartFile, ADateTimeAxisBeyondTheCalendarLabelsNumbers) {
  const struct {
    const char* Name;
    double First, Last, Increment;
    bool Manual, Dates;
  } cases[] = {
      {"a stored range of 1e300 days either way", -1e300, 1e300, 0, true, false},
      {"1e15 days in 1-second steps", 0, 1e15, 1.0 / 86400, true, false},
      {"points 1e300 days either way", -1e300, 1e300, 0, false, false},
      {"a month of dates", 45000, 45030, 1, true, true},
  };
  for (const auto& c : cases) {
    TForm donor;
    TBarSeries* s = donor.AddSeries(QStringLiteral("Dates"));
    s->XValues()->SetDateTime(true);
    s->AddXY(c.First, 1);
    s->AddXY(c.Last, 2);
    if (c.Manual) {
      donor.Chart->BottomAxis()->SetMinMax(c.First, c.Last);
      donor.Chart->BottomAxis()->SetIncrement(c.Increment);
    }
    TForm f;
    Load(f.Chart, Save(donor.Chart));
    for (int paint = 0; paint < 2; ++paint) EXPECT_NO_THROW(Paint(f.Chart)) << c.Name;
    EXPECT_EQ(f.Chart->BottomAxis()->AxisDateTime(), c.Dates) << c.Name;
  }
}

// One rule for a value of the wrong type, whether its property is published (View3D) or
// defined by its owner (ColorPaletteIndex, BackColor): it is a recoverable error, skipped
// without a callback, raised when the callback refuses it, and the rest of the file loads.
TEST(ChartFile, AWrongTypedValueIsSkippedWhateverItsPropertyKind) {
  const struct {
    const char* Name;
    QString Path;
    std::function<void(TWriter&)> Write;
  } cases[] = {
      {"published Boolean given a string", QStringLiteral("View3D"), [](TWriter& w) { w.WriteString(QStringLiteral("yes")); }},
      {"defined integer given a string", QStringLiteral("ColorPaletteIndex"),
       [](TWriter& w) { w.WriteString(QStringLiteral("three")); }},
      {"defined integer given a list", QStringLiteral("ColorPaletteIndex"),
       [](TWriter& w) {
         w.WriteListBegin();
         w.WriteInteger(1);
         w.WriteListEnd();
       }},
      {"defined colour given an unknown name", QStringLiteral("BackColor"),
       [](TWriter& w) { w.WriteIdent(QStringLiteral("clNoSuchColour")); }},
  };
  for (const auto& c : cases) {
    // The wrong-typed value, then a setting that must still load.
    TMemoryStream m;
    WriteChartHeader(m);
    TWriter w(m);
    w.WriteSignature();
    w.WriteStr(QStringLiteral("TChart"));
    w.WriteStr(QString());
    w.WriteStr(c.Path);
    c.Write(w);
    w.WriteStr(QStringLiteral("Legend.Visible"));
    w.WriteBoolean(false);
    w.WriteListEnd();
    w.WriteListEnd();
    TForm f;
    Load(f.Chart, m.Data());
    EXPECT_FALSE(f.Chart->Legend()->Visible()) << c.Name;
    EXPECT_EQ(f.Chart->ColorPaletteIndex(), TForm().Chart->ColorPaletteIndex()) << c.Name;
    QStringList messages;
    TForm g;
    g.AddSeries(QStringLiteral("Mine"));
    EXPECT_THROW(Load(g.Chart, m.Data(),
                      [&](const QString& message) {
                        messages << message;
                        return false;
                      }),
                 Exception)
        << c.Name;
    EXPECT_EQ(messages.size(), 1) << c.Name;
    EXPECT_EQ(g.Chart->SeriesCount(), 1) << c.Name;
  }
}

// Blanks after the text form's last "end" are no data: editors add line ends.
TEST(ChartFile, BlanksAfterTheTextFormAreAccepted) {
  TForm donor;
  donor.AddSeries(QStringLiteral("Kept"))->Add(5);
  TForm f;
  Load(f.Chart, Save(donor.Chart, true, true) + "\r\n\n  \t\r\n");
  ASSERT_EQ(f.Chart->SeriesCount(), 1);
  EXPECT_EQ((*f.Chart->Series(0)->YValues())[0], 5);
}

// Extra data: one Data block per series after the chart, and nothing after those.
TEST(ChartFile, ExtraDataIsOneBlockPerSeriesAndNothingMore) {
  TForm donor;
  TBarSeries* stored = donor.AddSeries(QStringLiteral("Stored"));
  stored->Add(7, QStringLiteral("seven"));
  const QByteArray extra = Save(donor.Chart, false) + DataBlock(*stored);
  const auto load = [](TCustomChart* chart, const QByteArray& bytes) {
    TBytesStream m(bytes);
    ReadChartFromStream(chart, m, true);
  };
  TForm f;
  load(f.Chart, extra);
  ASSERT_EQ(f.Chart->SeriesCount(), 1);
  EXPECT_EQ((*f.Chart->Series(0)->YValues())[0], 7);

  TForm g;
  g.AddSeries(QStringLiteral("Mine"))->Add(1);
  const QStringList before = SeriesState(*g.Chart);
  EXPECT_EQ(test::ErrorOf<Exception>([&] { load(g.Chart, extra + "xy"); }),
            QStringLiteral("2 bytes left after the chart in *.plo file"));
  EXPECT_EQ(DumpDifference(before, SeriesState(*g.Chart)), QStringList());
  EXPECT_EQ(g.Owner.FindComponent(QStringLiteral("Stored")), nullptr) << "nothing read is left";
}

TEST(ChartFile, ACheckErrorCallbackCanSkipADamagedBlockOrAnUnknownClass) {
  TForm donor;
  donor.AddSeries(QStringLiteral("Good"))->Add(5);
  donor.AddSeries(QStringLiteral("Strange"))->Add(6);
  QByteArray bytes = Save(donor.Chart, true, true);
  bytes.replace("Strange: TBarSeries", "Strange: TNoSuchSeries");
  QStringList messages;
  TForm f;
  Load(f.Chart, bytes, [&](const QString& m) {
    messages << m;
    return true;
  });
  ASSERT_EQ(f.Chart->SeriesCount(), 1);
  EXPECT_EQ(f.Chart->Series(0)->Name(), QStringLiteral("Good"));
  EXPECT_EQ(messages.size(), 1);
  // Without a callback the unknown class is skipped silently.
  TForm g;
  Load(g.Chart, bytes);
  EXPECT_EQ(g.Chart->SeriesCount(), 1);
  // A callback that refuses makes the load fail.
  TForm h;
  h.AddSeries(QStringLiteral("Kept"));
  EXPECT_THROW(Load(h.Chart, bytes, [](const QString&) { return false; }), Exception);
  EXPECT_EQ(h.Chart->SeriesCount(), 1);
}

TEST(ChartFile, ALoadKeepsTheChartsIdentity) {
  TForm f;
  TWinControl window(nullptr);
  f.Chart->SetParent(&window);
  int clicks = 0;
  f.Chart->OnClickBackground = [&](TCustomChart*, TMouseButton, TShiftState, int, int) { ++clicks; };
  auto* s = f.AddSeries(QStringLiteral("Sample"));
  s->Add(3, QStringLiteral("three"));
  // Back into the chart that saved it, without freeing its series first.
  Load(f.Chart, Save(f.Chart));
  EXPECT_EQ(f.Chart->Name(), QStringLiteral("Chart1"));
  EXPECT_EQ(f.Chart->Owner(), &f.Owner);
  EXPECT_EQ(f.Chart->Parent(), &window);
  ASSERT_TRUE(bool(f.Chart->OnClickBackground));
  f.Chart->OnClickBackground(f.Chart, mbLeft, TShiftState(), 0, 0);
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(f.Chart->SeriesCount(), 1);
  TChartSeries* loaded = f.Chart->Series(0);
  EXPECT_EQ(loaded->Name(), QStringLiteral("Sample"));
  EXPECT_EQ(loaded->Owner(), &f.Owner);
  EXPECT_EQ(f.Owner.FindComponent(QStringLiteral("Sample")), loaded);
  EXPECT_EQ(loaded->Labels()[0], QStringLiteral("three"));
  EXPECT_TRUE(f.Chart->AutoRepaint());
  f.Chart->SetParent(nullptr);
}

TEST(ChartFile, AnUnnamedChartTakesTheStoredName) {
  TForm f;
  f.Chart->SetDesigning(true);  // a chart being designed keeps its name in the file
  const QByteArray bytes = Save(f.Chart);
  TComponent owner(nullptr);
  TChart unnamed(nullptr);
  Load(&unnamed, bytes);
  EXPECT_EQ(unnamed.Name(), QStringLiteral("Chart1"));
  TChart named(nullptr);
  named.SetName(QStringLiteral("Mine"));
  Load(&named, bytes);
  EXPECT_EQ(named.Name(), QStringLiteral("Mine"));
}

TEST(ChartFile, ThemeResourceWithPropertiesOnly) {
  TMemoryStream m;
  WriteChartHeader(m);
  m.WriteBuffer("TPF0", 4);
  m.WriteByte(6);
  m.WriteBuffer("TChart", 6);
  m.WriteByte(0);  // no name
  m.WriteByte(6);
  m.WriteBuffer("View3D", 6);
  m.WriteByte(vaFalse);
  m.WriteByte(0);  // end of properties
  m.WriteByte(0);  // no children
  TForm f;
  f.AddSeries(QStringLiteral("Old"));
  Load(f.Chart, m.Data());
  EXPECT_EQ(f.Chart->SeriesCount(), 0);
  EXPECT_FALSE(f.Chart->View3D());
}

TEST(ChartFile, ToolsAreStoredWhoeverOwnsThemWithTheirSeriesAndAxis) {
  // One tool owned by the form, one by the chart, one by nothing: all three are the chart's.
  struct TCase {
    const char* name;
    std::function<TComponent*(TForm&)> owner;
  };
  const TCase cases[] = {
      {"form", [](TForm& f) -> TComponent* { return &f.Owner; }},
      {"chart", [](TForm& f) -> TComponent* { return f.Chart; }},
      {"none", [](TForm&) -> TComponent* { return nullptr; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TForm f;
    TBarSeries* bars = f.AddSeries(QStringLiteral("Bars"));
    bars->Add(3);
    auto* cursor = new TCursorTool(c.owner(f));
    cursor->SetName(QStringLiteral("Cursor1"));
    f.Chart->Tools()->Add(cursor);
    cursor->SetStyle(cssVertical);
    cursor->SetSnap(true);
    cursor->SetSeries(bars);
    const QByteArray bytes = Save(f.Chart);

    TForm other;
    Load(other.Chart, bytes);
    ASSERT_EQ(other.Chart->Tools()->Count(), 1);
    auto* read = dynamic_cast<TCursorTool*>((*other.Chart->Tools())[0]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Style(), cssVertical);
    EXPECT_TRUE(read->Snap());
    ASSERT_EQ(other.Chart->SeriesCount(), 1);
    EXPECT_EQ(read->Series(), other.Chart->Series(0));
  }
}

// The smallest axis tool a stream can create.
class TAxisTool : public TPloCustomToolAxis {
  PLO_CLASS(TAxisTool)
public:
  using TPloCustomToolAxis::TPloCustomToolAxis;
};
PLO_PUBLISH(TAxisTool, TPloCustomToolAxis, table) {}

TEST(ChartFile, AnAxisToolReadsItsAxisByPlace) {
  TForm f;
  f.AddSeries(QStringLiteral("Bars"))->Add(3);
  TChartAxis* custom = f.Chart->CustomAxes()->AddAxis();
  auto* tool = new TAxisTool(&f.Owner);
  tool->SetName(QStringLiteral("AxisTool1"));
  tool->SetAxis(custom);
  RegisterClass(TAxisTool::StaticClass());
  const QByteArray bytes = Save(f.Chart);
  TForm other;
  Load(other.Chart, bytes);
  UnregisterClass(TAxisTool::StaticClass());
  ASSERT_EQ(other.Chart->Tools()->Count(), 1);
  auto* read = dynamic_cast<TPloCustomToolAxis*>((*other.Chart->Tools())[0]);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(other.Chart->CustomAxes()->Count(), 1);
  EXPECT_EQ(read->Axis(), other.Chart->CustomAxes()->Axis(0));
}

TEST(ChartFile, StreamKindAndExtension) {
  struct {
    QByteArray Bytes;
    bool Chart, Binary;
  } kinds[] = {
      {QByteArray("\x60\x30\x57\x01", 4), true, true}, {QByteArray("\x60\x30", 2), true, true},
      {"object X: TChart", true, false},                 {"Object X: TChart", true, false},
      {"inherited", false, false},                       {"\xEF\xBB\xBFobject", false, false},
      {"", false, false},
  };
  for (const auto& k : kinds) {
    TBytesStream m(k.Bytes);
    EXPECT_EQ(IsChartStream(m), k.Chart) << k.Bytes.toHex().constData();
    EXPECT_EQ(IsBinaryChartStream(m), k.Binary) << k.Bytes.toHex().constData();
    EXPECT_EQ(m.Position(), 0);
  }
  EXPECT_EQ(AddChartExtension(QStringLiteral("a")), QStringLiteral("a.plo"));
  EXPECT_EQ(AddChartExtension(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
  EXPECT_EQ(test::ErrorOf<ChartException>([] { Save(nullptr); }), QStringLiteral("Invalid Chart in *.plo file"));
}

TEST(ChartFile, FilesRoundTrip) {
  TForm f;
  f.AddSeries(QStringLiteral("Series1"))->Add(8, QStringLiteral("eight"));
  const QString base = QDir::temp().filePath(QStringLiteral("plotwise-store-test"));
  WriteChartToFile(f.Chart, base, true, false);
  TForm other;
  ReadChartFromFile(other.Chart, base);
  ASSERT_EQ(other.Chart->SeriesCount(), 1);
  EXPECT_EQ(other.Chart->Series(0)->Labels()[0], QStringLiteral("eight"));
  QFile::remove(base + QStringLiteral(".plo"));
}

// ---- XML ---------------------------------------------------------------------------------------

TEST(ChartXml, SmallChartGolden) {
  TForm f;
  f.Chart->SetView3D(false);
  f.Chart->Title()->Text()->SetText(QStringLiteral("A <b> & 'c'"));
  auto* s = f.AddSeries(QStringLiteral("Series1"));
  s->Add(1);
  s->SetSeriesColor(TColor(255));
  TMemoryStream m;
  WriteChartToXMLStream(f.Chart, m, false, true);
  const QString xml = QString::fromUtf8(m.Data());
  const QStringList lines = xml.split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  EXPECT_EQ(lines[1], QStringLiteral("<TChart Name=\"\">"));
  EXPECT_TRUE(lines.contains(QStringLiteral("  <View3D value=\"False\"/>"))) << qPrintable(xml);
  EXPECT_TRUE(lines.contains(QStringLiteral("  <Title>"))) << qPrintable(xml);
  EXPECT_TRUE(lines.contains(QStringLiteral("        <String value=\"'A &lt;b&gt; &amp; ''c'''\"/>"))) << qPrintable(xml);
  EXPECT_TRUE(lines.contains(QStringLiteral("  <TBarSeries Name=\"Series1\">"))) << qPrintable(xml);
  EXPECT_TRUE(lines.contains(QStringLiteral("    <Color value=\"clRed\"/>"))) << qPrintable(xml);
  EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("</TChart>"));
}

// A long string (the text form wraps it over lines ending in " +") is one element with the
// whole string, in a string list and in a plain property alike.
TEST(ChartXml, ALongStringIsOneElement) {
  QString text;
  for (int i = 0; text.size() < 10000; ++i) text += QStringLiteral("word%1 it's #%2 ").arg(i).arg(i % 7);
  text.resize(10000);
  const QString quoted = QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
  TForm f;
  f.Chart->Title()->Text()->SetText(text);
  f.AddSeries(QStringLiteral("Series1"))->SetTitle(text);
  TMemoryStream m;
  WriteChartToXMLStream(f.Chart, m, false, false);
  const QStringList lines = QString::fromUtf8(m.Data()).split(QStringLiteral("\r\n"));
  const QString escaped = quoted.toHtmlEscaped().replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  EXPECT_TRUE(lines.contains(QStringLiteral("        <String value=\"%1\"/>").arg(escaped)));
  EXPECT_TRUE(lines.contains(QStringLiteral("    <Title value=\"%1\"/>").arg(escaped)));
  EXPECT_FALSE(m.Data().contains(" +")) << "no continuation mark is left";
}

TEST(ChartXml, AnEndWithoutAnObjectIsRefused) {
  TStringStream m(QStringLiteral("end\r\n"));
  EXPECT_EQ(test::ErrorOf<ChartException>([&] { ChartTextToXML(m, false); }),
            QStringLiteral("Wrong chart text format: end"));
}

}  // namespace
}  // namespace plo
