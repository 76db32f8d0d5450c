// Series points: adding, deleting, nulls, colours, labels, update brackets, texts, linked
// series and data sources.
#include "EngineTestSupport.h"

#include "panel/PloConst.h"
#include "platform/SysUtils.h"
#include "support/Errors.h"

#include <climits>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <utility>

namespace plo {
namespace {

using test::LabelsOf;
using test::TRecordingSeries;
using test::Values;

// Add gives the first point X 0 when it has no X of its own, and AddXY then places points 1 and 3
// by their X. The labelled first point makes the labels list give each later point an empty entry,
// so there are three label entries.
TEST(ChartSeries, FirstPointTakesXZeroAndLabelsPadWithEmptyTexts) {
  TChartSeries s(nullptr);
  s.Add(5, QStringLiteral("a"));
  s.AddXY(1, 7);
  s.AddXY(3, 9);
  EXPECT_EQ(Values(*s.XValues()), (std::vector<double>{0, 1, 3}));
  EXPECT_EQ(Values(*s.YValues()), (std::vector<double>{5, 7, 9}));
  EXPECT_EQ(LabelsOf(s), (std::vector<QString>{"a", "", ""}));
}

// Both series get the same three (X, Y) pairs. With the default X order the second X of 2 goes
// after the existing 2: X ends as 1, 2, 2 with Y 2, 1, 3. With the order turned off the points
// stay in call order.
TEST(ChartSeries, EqualXGoesAfterExistingAndUnorderedKeepsInsertionOrder) {
  TChartSeries sorted(nullptr), plain(nullptr);
  // loNone turns off X ordering, so AddXY appends each point at the end.
  plain.XValues()->SetOrder(loNone);
  for (auto [x, y] : {std::pair{2.0, 1.0}, {1.0, 2.0}, {2.0, 3.0}}) {
    sorted.AddXY(x, y);
    plain.AddXY(x, y);
  }
  EXPECT_EQ(Values(*sorted.XValues()), (std::vector<double>{1, 2, 2}));
  EXPECT_EQ(Values(*sorted.YValues()), (std::vector<double>{2, 1, 3}));  // the last-added 2 is last
  EXPECT_EQ(Values(*plain.XValues()), (std::vector<double>{2, 1, 2}));
}

// Two unlabelled points leave no label entries. Setting index 4 pads the list to five entries.
// Reading an index with no entry, even 99, gives an empty text.
TEST(ChartSeries, LabelsAreSparseAtTheEnd) {
  TChartSeries s(nullptr);
  s.Add(1);
  s.Add(2);
  EXPECT_EQ(s.Labels().Count(), 0);
  s.Labels().SetLabels(4, QStringLiteral("far"));
  EXPECT_EQ(s.Labels().Count(), 5);
  EXPECT_EQ(s.Labels()[3], QString());
  EXPECT_EQ(s.Labels()[99], QString());
  s.Add(3);  // once labels exist every new point gets an entry, here at index 2
  EXPECT_EQ(s.Labels().Count(), 6);
  // The entry for the new point went in at index 2, so "far" moved from index 4 to 5.
  EXPECT_EQ(s.Labels()[5], QStringLiteral("far"));
  s.Labels().SetLabels(5, QString());
  EXPECT_EQ(s.Labels()[5], QString());
  // An entry cleared with empty text matches nothing, not even case-insensitively.
  EXPECT_EQ(s.Labels().IndexOfLabel(QStringLiteral("FAR"), false), -1);
  s.Labels().SetLabels(1, QStringLiteral("Cars"));
  EXPECT_EQ(s.Labels().IndexOfLabel(QStringLiteral("cARS"), false), 1);
  EXPECT_EQ(s.Labels().IndexOfLabel(QStringLiteral("cARS"), true), -1);
}

// ---- labels in one shared text buffer, against a plain list of strings ----

// What a plain list of strings does for each change of the labels.
struct LabelsModel {
  // The expected entries, one per point index. An entry past the end reads as empty.
  std::vector<QString> Items;
  // Only grows the list, filling with empty strings. A smaller count changes nothing.
  void PadTo(int count) {
    if (count > int(Items.size())) Items.resize(size_t(count));
  }
  // Non-empty text pads up to i + 1 and stores. Empty text only clears an existing entry and never
  // grows the list, so set(9, "") on a shorter list is a no-op.
  void Set(int i, const QString& t) {
    if (!t.isEmpty()) {
      PadTo(i + 1);
      Items[size_t(i)] = t;
    } else if (i < int(Items.size())) {
      Items[size_t(i)].clear();
    }
  }
  // Empty text into an empty list is ignored, but empty text into a non-empty list still inserts
  // an entry. Padding to i makes the insert position valid: with two items, Insert(5, "x") pads to
  // five and leaves "x" at index 5 of six.
  void Insert(int i, const QString& t) {
    if (t.isEmpty() && Items.empty()) return;
    PadTo(i);
    Items.insert(Items.begin() + i, t);
  }
  // An index outside the list, negative or too large, is ignored.
  void Delete(int i) {
    if (i >= 0 && i < int(Items.size())) Items.erase(Items.begin() + i);
  }
  // A start past the end does nothing. The end is clamped to the size in 64-bit arithmetic, so
  // start + INT_MAX cannot overflow.
  void DeleteRange(int start, int quantity) {
    if (start >= int(Items.size())) return;
    Items.erase(Items.begin() + start, Items.begin() + std::min<int64_t>(int64_t(start) + quantity, int64_t(Items.size())));
  }
  // Does nothing on an empty list. Otherwise it pads so that both indices exist before swapping.
  void Exchange(int a, int b) {
    if (Items.empty()) return;
    PadTo(std::max(a, b) + 1);
    std::swap(Items[size_t(a)], Items[size_t(b)]);
  }
};

// Same entries, char for char (lone surrogates included), the same search results, and at
// most as much garbage as live text.
void ExpectSameLabels(const TLabelsList& list, const LabelsModel& model, const std::string& step) {
  // ASSERT so that a count mismatch stops before model.Items is indexed past its end.
  ASSERT_EQ(list.Count(), int(model.Items.size())) << step;
  int64_t live = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const QString& want = model.Items[size_t(i)];
    // Compared as UTF-16 code units so lone surrogates must match exactly, not after a lossy
    // conversion.
    EXPECT_EQ(list.Labels(i).toStdU16String(), want.toStdU16String()) << step << " at " << i;
    // View must agree with Labels for every entry.
    EXPECT_TRUE(list.View(i) == want) << step << " at " << i;
    // live sums the characters the entries really hold. The text buffer may exceed it only by
    // garbage.
    live += want.size();
  }
  // Reading at exactly Count gives an empty text instead of failing.
  EXPECT_TRUE(list.Labels(list.Count()).isEmpty()) << step;
  // Garbage may not exceed live text: with 10 live chars the buffer may hold at most 20.
  EXPECT_LE(list.TextChars(), 2 * live) << step;
  // "Longer Label" differs in case from the "Longer label" the steps insert, so only the
  // case-insensitive search should find it. The empty probe checks how empty entries are found.
  for (const QString& probe : {QStringLiteral("b"), QStringLiteral("Longer Label"), QString()}) {
    for (bool caseSensitive : {true, false}) {
      int want = -1;
      // Stops at the first match, so want is the lowest matching index, or -1 when nothing
      // matches.
      for (int i = 0; i < int(model.Items.size()) && want < 0; ++i)
        if (caseSensitive ? model.Items[size_t(i)] == probe : AsciiUpperCase(model.Items[size_t(i)]) == AsciiUpperCase(probe))
          want = i;
      EXPECT_EQ(list.IndexOfLabel(probe, caseSensitive), want) << step << " probe " << probe.toStdString();
    }
  }
}

// A named change applied to the list and the model together. The name tags every failure message.
struct LabelsStep {
  const char* Name;
  std::function<void(TLabelsList&, LabelsModel&)> Apply;
};

// The steps run in order and each builds on the state the previous ones left. The state is
// compared after every step.
TEST(LabelsList, EveryChangeMatchesAPlainListOfStrings) {
  const QString lone = QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);  // two lone surrogates
  const QString pair = QString::fromUtf16(u"\U0001F600 \u00C4");
  // Each helper returns a step that makes the same call on the list and on the model.
  auto set = [](int i, QString t) { return [i, t](TLabelsList& l, LabelsModel& m) { l.SetLabels(i, t); m.Set(i, t); }; };
  auto insert = [](int i, QString t) { return [i, t](TLabelsList& l, LabelsModel& m) { l.Insert(i, t); m.Insert(i, t); }; };
  auto del = [](int i) { return [i](TLabelsList& l, LabelsModel& m) { l.Delete(i); m.Delete(i); }; };
  auto range = [](int s, int q) { return [s, q](TLabelsList& l, LabelsModel& m) { l.DeleteRange(s, q); m.DeleteRange(s, q); }; };
  auto exchange = [](int a, int b) { return [a, b](TLabelsList& l, LabelsModel& m) { l.Exchange(a, b); m.Exchange(a, b); }; };
  // Trace of the start: nothing, nothing, then {"", "", "", "d"}, then unchanged. Insert at front
  // gives {"b", "", "", "", "d"}. Insert at 7 pads to seven entries and adds an eighth. set(4,
  // "e") then replaces "d" with text of equal length.
  const LabelsStep steps[] = {
      {"empty text into an empty list adds nothing", insert(3, QString())},
      {"exchange in an empty list does nothing", exchange(0, 4)},
      {"set beyond the end pads with empty entries", set(3, QStringLiteral("d"))},
      {"empty text beyond the end adds nothing", set(9, QString())},
      {"insert at the front", insert(0, QStringLiteral("b"))},
      {"insert beyond the end pads", insert(7, QStringLiteral("Longer label"))},
      {"same length overwrites in place", set(4, QStringLiteral("e"))},
      {"longer text appends", set(4, QStringLiteral("eeeeeeee"))},
      {"shorter text", set(4, QStringLiteral("E"))},
      {"empty text clears the entry", set(0, QString())},
      {"lone surrogates survive", set(1, lone)},
      {"surrogate pair and Latin-1", insert(2, pair)},
      {"exchange two entries", exchange(1, 3)},
      {"exchange beyond the end pads", exchange(2, 11)},
      {"delete in the middle", del(2)},
      {"delete beyond the end does nothing", del(40)},
      {"delete a negative index does nothing", del(-1)},
      {"range in the middle", range(1, 2)},
      {"range past the end stops at the end", range(5, INT_MAX)},
      {"range beyond the end does nothing", range(50, 3)},
      {"rewritten many times, compacted as it goes",
       [](TLabelsList& l, LabelsModel& m) {
         // 300 rewrites of four entries with lengths 1 to 37. Each rewrite can leave garbage, so
         // the buffer bound in ExpectSameLabels forces compaction along the way.
         for (int n = 0; n < 300; ++n) {
           // For example n = 40 gives length 1 + 3 = 4 and the letter 'a' + 14.
           const QString t(1 + n % 37, QChar(u'a' + n % 26));
           l.SetLabels(n % 4, t);
           m.Set(n % 4, t);
         }
       }},
      {"b found case-insensitively", set(2, QStringLiteral("B"))},
      {"deleted one by one from the front",
       [](TLabelsList& l, LabelsModel& m) {
         // Stops at one entry so the final clear still has something to remove.
         while (l.Count() > 1) {
           l.Delete(0);
           m.Delete(0);
         }
       }},
      {"clear", [](TLabelsList& l, LabelsModel& m) {
         l.Clear();
         m.Items.clear();
       }},
  };
  // Constructed without a second argument, unlike the limited lists further down.
  TLabelsList list(nullptr);
  LabelsModel model;
  for (const LabelsStep& step : steps) {
    step.Apply(list, model);
    ExpectSameLabels(list, model, step.Name);
  }
}

// A fixed seed makes the 3000-step run repeatable, so a failing step can be replayed.
TEST(LabelsList, RandomChangesMatchAPlainListOfStrings) {
  // The texts cover empty text (clears but never grows), case variants for the searches, a lone
  // low surrogate, and non-ASCII text with a surrogate pair.
  const QString texts[] = {QString(),          QStringLiteral("b"),       QStringLiteral("B"), QStringLiteral("Longer Label"),
                           QStringLiteral("z"), QString(QChar(0xDFFF)), QString::fromUtf16(u"\u00E9t\u00E9 \U0001F600")};
  std::mt19937 random(14);
  // Returns 0 to n - 1.
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  TLabelsList list(nullptr);
  LabelsModel model;
  for (int step = 0; step < 3000; ++step) {
    const int count = list.Count();
    const QString& text = texts[pick(7)];
    // Indices reach up to count + 2, so some calls go past the end and exercise padding and the
    // out-of-range no-ops.
    const int i = pick(count + 3), j = pick(count + 3);
    // Cases 0 and 1 both set, which gives SetLabels twice the weight of each other operation.
    switch (pick(7)) {
      case 0:
      case 1:
        list.SetLabels(i, text);
        model.Set(i, text);
        break;
      case 2:
        list.Insert(i, text);
        model.Insert(i, text);
        break;
      case 3:
        list.Delete(i);
        model.Delete(i);
        break;
      case 4:
        // j % 4 gives quantities 0 to 3. A zero quantity must delete nothing.
        list.DeleteRange(i, j % 4);
        model.DeleteRange(i, j % 4);
        break;
      case 5:
        list.Exchange(i, j);
        model.Exchange(i, j);
        break;
      // Case 6: Assign must give the copy its own text, since a later write to the list must not
      // show in it. Assigning back must restore the list exactly.
      default: {
        // A copy keeps the labels while the list changes, and gives them back.
        TLabelsList copy(nullptr);
        copy.Assign(list);
        // This may pad the list. The padding is thrown away again when the copy is assigned back.
        list.SetLabels(i, QStringLiteral("list only"));
        ExpectSameLabels(copy, model, "copy at step " + std::to_string(step));
        list.Assign(copy);
        break;
      }
    }
    ExpectSameLabels(list, model, "random step " + std::to_string(step));
    // Stops at the first failing step instead of repeating the same mismatch for thousands of
    // steps.
    if (HasFailure()) break;
  }
}

// A list with a limit of 10 chars, holding "abcdef" and "ghi" (9 chars, no garbage).
TEST(LabelsList, TextPastTheLimitRaisesAndChangesNothing) {
  // Index is the point index the error message must name.
  struct Case {
    const char* Name;
    std::function<void(TLabelsList&)> Change;
    int Index;
  };
  // Every change is expected to raise the full-text error naming its index and the limit, and to
  // leave both labels as they were.
  const Case cases[] = {
      {"a new label at the end", [](TLabelsList& l) { l.Insert(2, QStringLiteral("xy")); }, 2},
      {"a new label in front", [](TLabelsList& l) { l.Insert(0, QStringLiteral("xy")); }, 0},
      {"a longer label in place of one", [](TLabelsList& l) { l.SetLabels(1, QStringLiteral("ghij")); }, 1},
      {"a label set beyond the end", [](TLabelsList& l) { l.SetLabels(5, QStringLiteral("xy")); }, 5},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, so a change that slipped through cannot affect the next case.
    TLabelsList list(nullptr, 10);
    list.Insert(0, QStringLiteral("abcdef"));
    list.Insert(1, QStringLiteral("ghi"));
    EXPECT_EQ(test::ErrorOf<ChartException>([&] { c.Change(list); }),
              Format(PloConst::PloMsgLabelsTextFull, {c.Index, 10}))
        << c.Name;
    // The expected state is exactly the two labels from before the failed change.
    LabelsModel unchanged;
    unchanged.Items = {QStringLiteral("abcdef"), QStringLiteral("ghi")};
    ExpectSameLabels(list, unchanged, c.Name);
  }
}

// Text that fits once the garbage is gone is taken: the list compacts before it refuses.
TEST(LabelsList, GarbageMakesRoomBeforeTheLimitRefuses) {
  // The buffer holds 9 chars after the two inserts. The shorter rewrite keeps it at 9 with 2 chars
  // of garbage.
  TLabelsList list(nullptr, 10);
  list.Insert(0, QStringLiteral("abcdef"));
  list.Insert(1, QStringLiteral("ghi"));
  list.SetLabels(0, QStringLiteral("abcd"));  // 2 chars of garbage, 7 live
  // Appending "xyz" would need 9 + 3 = 12 chars, over the limit of 10. Without the garbage it is 7
  // + 3 = 10, which fits.
  list.Insert(2, QStringLiteral("xyz"));
  LabelsModel want;
  want.Items = {QStringLiteral("abcd"), QStringLiteral("ghi"), QStringLiteral("xyz")};
  ExpectSameLabels(list, want, "after compacting");
  // 10 chars used means the compaction dropped all of the garbage.
  EXPECT_EQ(list.TextChars(), 10);
}

// A series type whose own colour rule makes some points null.
class TEveryThirdNoneSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  // Points 2, 5, 8 and so on report clNone. Every other point falls back to the base rule.
  TColor PointColor(int index) const override { return index % 3 == 2 ? clNone : TChartSeries::PointColor(index); }
};

// NullPoints must give the same answer as IsNull for every point, whatever made the point null:
// colour none, a non-finite value in any list, or a subclass's colour rule.
TEST(ChartSeries, NullPointsTellEveryPointAsIsNullDoes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Name;
    bool OwnColorRule;
    std::function<void(TChartSeries&)> Fill;
    std::vector<uint8_t> Want;
  };
  const Case cases[] = {
      {"no points", false, [](TChartSeries&) {}, {}},
      {"plain points", false, [](TChartSeries& s) { for (int i = 0; i < 5; ++i) s.AddXY(i, i * 2); }, {0, 0, 0, 0, 0}},
      {"colour none", false,
       [](TChartSeries& s) {
         // Point 1 has colour none and is null. Red point 2 stays non-null. SetNull then makes
         // point 0 null, which gives {1, 1, 0}.
         s.AddXY(0, 1);
         s.AddXY(1, 2, QString(), clNone);
         s.AddXY(2, 3, QString(), clRed);
         s.SetNull(0);
       },
       {1, 1, 0}},
      {"null X, Y and third value", false,
       [=](TChartSeries& s) {
         // Constructed with the series as owner, this adds a third value list, so the series holds
         // X, Y and Z.
         new TChartValueList(&s, QStringLiteral("Z"));
         for (int i = 0; i < 6; ++i) s.AddXY(i, i);
         // NaN X at 1, -inf Y at 2 and NaN Z at 4 make exactly those three points null.
         s.XValues()->SetValue(1, nan);
         s.YValues()->SetValue(2, -inf);
         s.ValuesList()[2]->SetValue(4, nan);
       },
       {0, 1, 1, 0, 1, 0}},
      {"a series type's own colour rule", true, [](TChartSeries& s) { for (int i = 0; i < 7; ++i) s.AddXY(i, 1); },
       {0, 0, 1, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Only the last case uses the subclass with its own colour rule.
    std::unique_ptr<TChartSeries> s = c.OwnColorRule ? std::make_unique<TEveryThirdNoneSeries>(nullptr)
                                                     : std::make_unique<TChartSeries>(nullptr);
    c.Fill(*s);
    std::vector<uint8_t> isNull;
    // The per-point answers are collected first, so the bulk NullPoints result can be compared
    // against them.
    for (int i = 0; i < s->Count(); ++i) isNull.push_back(s->IsNull(i) ? 1 : 0);
    EXPECT_EQ(isNull, c.Want);
    EXPECT_EQ(s->NullPoints(), c.Want);
  }
}

// A point with colour none is null but still has its Y value, and that value counts in MinYValue
// and MaxYValue.
TEST(ChartSeries, NullPointsKeepTheirValuesInTheStatistics) {
  TChartSeries s(nullptr);
  s.Add(3);
  s.Add(-8, QString(), clNone);
  s.Add(4);
  EXPECT_TRUE(s.IsNull(1));
  EXPECT_FALSE(s.IsNull(0));
  EXPECT_EQ(s.PointColor(1), clNone);
  // -8 comes from the null point 1.
  EXPECT_EQ(s.MinYValue(), -8);
  EXPECT_EQ(s.MaxYValue(), 4);
  s.SetNull(1, false);
  EXPECT_FALSE(s.IsNull(1));
  // AddNull returns the new point's index and stores DefaultNullValue as its Y.
  EXPECT_EQ(s.AddNull(QStringLiteral("n")), 3);
  EXPECT_TRUE(s.IsNull(3));
  EXPECT_EQ((*s.YValues())[3], s.DefaultNullValue());
}

// Colouring index 5 of three points pads points 3 and 4 as null points, then colours 5. Points
// without a stored colour show SeriesColor.
TEST(ChartSeries, PointColorBeyondTheEndAddsNullPoints) {
  TChartSeries s(nullptr);
  for (int i = 0; i < 3; ++i) s.Add(i);
  EXPECT_FALSE(s.HasColors());
  s.SetPointColor(1, clDefault);
  EXPECT_FALSE(s.HasColors());  // a default colour creates no colour list
  s.SetPointColor(5, clRed);
  ASSERT_EQ(s.Count(), 6);
  EXPECT_TRUE(s.IsNull(3));
  EXPECT_TRUE(s.IsNull(4));
  EXPECT_EQ(s.PointColor(5), clRed);
  EXPECT_EQ(s.PointColor(0), s.SeriesColor());
}

// A negative index raises ChartException. A zero or negative quantity raises EAssertionFailed. No
// call changes values, labels or colours.
TEST(ChartSeries, NegativeIndicesAreRefusedWithoutTouchingData) {
  TChartSeries s(nullptr);
  for (int i = 0; i < 3; ++i) s.Add(i * 10, QStringLiteral("p"));
  EXPECT_THROW(s.SetPointColor(-1, clRed), ChartException);
  EXPECT_THROW(s.Delete(-1), ChartException);
  EXPECT_THROW(s.Delete(-1, 2), ChartException);
  EXPECT_THROW(s.Delete(0, -2), EAssertionFailed);
  EXPECT_THROW(s.Delete(0, 0), EAssertionFailed);
  EXPECT_EQ(Values(*s.YValues()), (std::vector<double>{0, 10, 20}));
  EXPECT_EQ(s.Labels().Count(), 3);
  EXPECT_FALSE(s.HasColors());
}

// The message names the bad index and the valid range 0 to Count - 1.
TEST(ChartSeries, DeleteBeyondTheEndNamesTheBounds) {
  TChartSeries s(nullptr);
  for (int i = 0; i < 3; ++i) s.Add(i);
  try {
    s.Delete(3);
    FAIL();
  } catch (const ChartException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Series Delete: ValueIndex 3 out of bounds (0 to 2)."));
  }
  EXPECT_EQ(s.Count(), 3);
  try {
    // Two points from index 2 would run past the three points, so the call fails with an assertion
    // error.
    s.Delete(2, 2);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Quantity of data to delete must be less than Count."));
  }
}

// Points 1 and 2 carry red, the others blue.
TEST(ChartSeries, RangeDeleteKeepsColoursLabelsAndClosesTheGap) {
  TChartSeries s(nullptr);
  for (int i = 0; i < 5; ++i) s.Add(i * 10, QString::number(i), i == 1 || i == 2 ? clRed : clBlue);
  // The third argument closes the gap in X. The remaining X become 0, 1, 2 instead of 0, 3, 4.
  s.Delete(1, 2, true);
  EXPECT_EQ(Values(*s.YValues()), (std::vector<double>{0, 30, 40}));
  EXPECT_EQ(Values(*s.XValues()), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(LabelsOf(s), (std::vector<QString>{"0", "3", "4"}));
  // The red points went with the deleted ones, so point 1 (formerly 3) is blue.
  EXPECT_EQ(s.PointColor(1), clBlue);
  s.Delete(0, 3);
  EXPECT_FALSE(s.HasColors());  // an emptied colour list is freed
}

// A handler that sets accept to false makes Add and AddXY return -1. Nothing is stored, no label
// entry is made and OnAfterAdd is never called.
TEST(ChartSeries, OnBeforeAddCanRefuseAPoint) {
  TChartSeries s(nullptr);
  int after = 0;
  s.OnAfterAdd = [&](TChartSeries*, int) { ++after; };
  s.OnBeforeAdd = [](TChartSeries*, bool& accept) { accept = false; };
  EXPECT_EQ(s.Add(1), -1);
  EXPECT_EQ(s.AddXY(1, 2, QStringLiteral("x"), clRed), -1);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Labels().Count(), 0);
  EXPECT_EQ(after, 0);
  s.SetPointColor(2, clRed);  // padding refused: nothing happens, and no endless loop
  EXPECT_EQ(s.Count(), 0);
}

// Reports are counted by kind. A whole batch counts as one refresh and adds no vcAdd.
TEST(ChartSeries, AddArrayAddsEveryValueAndReportsOnce) {
  TRecordingSeries s(nullptr);
  EXPECT_EQ(s.AddArray({4, 5, 6}), 3);
  // Y alone gives X 0, 1, 2, numbered like Add.
  EXPECT_EQ(Values(*s.XValues()), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(Values(*s.YValues()), (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(s.CountOf(vcAdd), 0);
  EXPECT_EQ(s.CountOf(vcRefresh), 1);
  // Given X, the points go in by X order: (0.5, 9) after X 0, and (7, 8) at the end.
  EXPECT_EQ(s.AddArray({7, 0.5}, {8, 9}), 2);
  EXPECT_EQ(Values(*s.XValues()), (std::vector<double>{0, 0.5, 1, 2, 7}));
  EXPECT_EQ(Values(*s.YValues()), (std::vector<double>{4, 9, 5, 6, 8}));
  EXPECT_EQ(s.CountOf(vcAdd), 0);
  EXPECT_EQ(s.CountOf(vcRefresh), 2);
  EXPECT_FALSE(s.HasColors());
  EXPECT_EQ(s.Labels().Count(), 0);
  // Arrays of different lengths are refused whole: nothing added, nothing reported.
  try {
    // The lengths are checked before anything is added, so the refusal leaves all five points and
    // no report.
    s.AddArray({1, 2, 3}, {4, 5});
    FAIL() << "expected an error";
  } catch (const ChartException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Series AddArray: 3 X values but 2 Y values."));
  }
  EXPECT_EQ(s.Count(), 5);
  EXPECT_EQ(s.CountOf(vcRefresh), 2);
}

// What a series holds, list by list, with labels, stored colours and null points; NaN values
// compare equal (as their text).
struct TPointsState {
  std::vector<QString> Lists;
  std::vector<QString> Labels;
  std::vector<TColor> Colors;
  std::vector<bool> Nulls;
  // The raw count of label entries, which tells sparse labels apart from padded empty ones.
  int LabelEntries = 0;
  bool HasColors = false;
  bool operator==(const TPointsState&) const = default;
};

// Snapshots a series for comparing two ways of building it.
TPointsState StateOf(const TChartSeries& s) {
  TPointsState state;
  for (const TChartValueList* l : s.ValuesList()) {
    QString text;
    // Each value is followed by a space, for example "0 1 2.5 ".
    for (int i = 0; i < l->Count(); ++i) text += QString::number((*l)[i]) + u' ';
    state.Lists.push_back(text);
  }
  state.Labels = LabelsOf(s);
  for (int i = 0; i < s.Count(); ++i) {
    // StoredPointColor instead of PointColor, so the comparison sees what the colour list holds
    // rather than the fallback.
    state.Colors.push_back(s.StoredPointColor(i));
    state.Nulls.push_back(s.IsNull(i));
  }
  state.LabelEntries = s.Labels().Count();
  state.HasColors = s.HasColors();
  return state;
}

// Builds each case twice, as a bulk AddPoints and as AddXY calls, and requires identical state,
// one report for the batch, and the same cached minimum and maximum.
TEST(ChartSeries, AddPointsLeavesWhatAddingEachPointLeaves) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* Name;
    std::vector<double> X, Y, Z;  // Z: a third list when not empty
    std::vector<QString> Labels;
    int PointsBefore;       // points added one by one first
    bool Unordered;         // the X list keeps no order
    bool RefuseNegativeY;   // an OnBeforeAdd handler refuses points with Y < 0
  } cases[] = {
      // Taken whole: an empty series, X in order.
      {"EmptyInOrder", {0, 1, 2.5, 2.5}, {3, -1, 4, 1}, {}, {}, 0, false, false},
      // A null value makes a null point (no colour of its own); labels from the first.
      {"NullsAndLabels", {0, 1, 2, 3}, {3, NaN, 4, 1}, {}, {"", "b", "", "d"}, 0, false, false},
      {"NullX", {0, 1, NaN}, {3, 2, 1}, {}, {}, 0, false, false},
      {"EveryLabelEmpty", {0, 1}, {3, 2}, {}, {"", ""}, 0, false, false},
      {"ThirdList", {0, 1, 2}, {3, 2, 1}, {7, NaN, 9}, {"a", "", ""}, 0, false, false},
      // Added one by one: X out of order goes where AddXY puts it, stably.
      {"EmptyOutOfOrder", {2, 0, 1, 0}, {1, 2, 3, 4}, {}, {"", "x", "", "y"}, 0, false, false},
      {"UnorderedListKeepsTheGivenOrder", {2, 0, 1}, {1, 2, 3}, {}, {}, 0, true, false},
      {"AfterPoints", {0.5, 3}, {8, 9}, {}, {"p", ""}, 3, false, false},
      {"HandlerRefuses", {0, 1, 2}, {1, -2, 3}, {}, {"a", "b", "c"}, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // bulk and single are prepared the same way before the points under test are added.
    TRecordingSeries bulk(nullptr), single(nullptr);
    for (TChartSeries* s : {static_cast<TChartSeries*>(&bulk), static_cast<TChartSeries*>(&single)}) {
      if (!c.Z.empty()) new TChartValueList(s, QStringLiteral("Z"));
      if (c.Unordered) s->XValues()->SetOrder(loNone);
      // In bulk these single adds are reported as vcAdd, which is why CountOf(vcAdd) equals
      // PointsBefore below.
      for (int i = 0; i < c.PointsBefore; ++i) s->AddXY(i, 10 + i, QStringLiteral("old"));
      if (c.RefuseNegativeY)
        s->OnBeforeAdd = [s](TChartSeries*, bool& accept) { accept = s->YValues()->TempValue >= 0; };
    }
    for (size_t i = 0; i < c.X.size(); ++i) {
      // The third list takes its value from TempValue when AddXY adds the point.
      if (!c.Z.empty()) single.ValuesList()[2]->TempValue = c.Z[i];
      single.AddXY(c.X[i], c.Y[i], c.Labels.empty() ? QString() : c.Labels[i]);
    }
    // One array per value list, in ValuesList order: X, Y, then Z.
    std::vector<TChartValues> values{TChartValues(c.X.begin(), c.X.end()), TChartValues(c.Y.begin(), c.Y.end())};
    if (!c.Z.empty()) values.emplace_back(c.Z.begin(), c.Z.end());
    const size_t reportsBefore = bulk.Reports.size();
    // The result counts the points offered. In HandlerRefuses it is 3 although the handler refuses
    // one.
    EXPECT_EQ(bulk.AddPoints(std::move(values), c.Labels), int(c.X.size()));
    EXPECT_EQ(StateOf(bulk), StateOf(single));
    // One refresh for the whole batch, no report per point.
    EXPECT_EQ(bulk.Reports.size(), reportsBefore + 1);
    EXPECT_EQ(bulk.CountOf(vcAdd), c.PointsBefore);
    // The lists' cached facts follow the new points.
    EXPECT_EQ(bulk.YValues()->MaxValue(), single.YValues()->MaxValue());
    EXPECT_EQ(bulk.XValues()->MinValue(), single.XValues()->MinValue());
  }
}

// Each bad shape must raise its message and leave the one existing point, its label and the report
// count unchanged.
TEST(ChartSeries, AddPointsRefusesArraysThatDoNotFitTheLists) {
  const struct {
    const char* Name;
    std::vector<std::vector<double>> Values;
    std::vector<QString> Labels;
    QString Message;
  } cases[] = {
      {"OneArray", {{1, 2}}, {}, "Series AddPoints: 1 arrays of values for 2 value lists."},
      {"ThreeArrays", {{1}, {2}, {3}}, {}, "Series AddPoints: 3 arrays of values for 2 value lists."},
      {"ShortY", {{1, 2}, {3}}, {}, "Series AddPoints: Y holds 1 entries, not 2."},
      {"LongY", {{1}, {3, 4}}, {}, "Series AddPoints: Y holds 2 entries, not 1."},
      {"ShortLabels", {{1, 2}, {3, 4}}, {"a"}, "Series AddPoints: Labels holds 1 entries, not 2."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingSeries s(nullptr);
    s.AddXY(5, 6, QStringLiteral("kept"));
    const TPointsState before = StateOf(s);
    const size_t reports = s.Reports.size();
    std::vector<TChartValues> values;
    for (const auto& v : c.Values) values.emplace_back(v.begin(), v.end());
    // The rvalue values are handed over even though the call then refuses them.
    EXPECT_EQ(test::ErrorOf<ChartException>([&] { s.AddPoints(std::move(values), c.Labels); }), c.Message);
    EXPECT_EQ(StateOf(s), before);
    EXPECT_EQ(s.Reports.size(), reports);
  }
}

// Clear must fire OnClearValues once, reset the visible range to -1, and drop the points, colours
// and labels.
TEST(ChartSeries, ClearFiresOnClearValuesAndResetsTheVisibleRange) {
  TChartSeries s(nullptr);
  for (int i = 0; i < 3; ++i) s.Add(i, QStringLiteral("l"), clRed);
  // Computing the visible range first gives LastValueIndex 2, so the reset to -1 can be seen.
  s.CalcFirstLastVisibleIndex();
  EXPECT_EQ(s.LastValueIndex(), 2);
  int cleared = 0;
  s.OnClearValues = [&](TChartSeries*) { ++cleared; };
  s.Clear();
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.FirstValueIndex(), -1);
  EXPECT_EQ(s.LastValueIndex(), -1);
  EXPECT_FALSE(s.HasColors());
  EXPECT_EQ(s.Labels().Count(), 0);
  EXPECT_TRUE(s.XValues()->Value.empty());
}

struct LegendCase {
  TLegendTextStyle Style;
  QString Expected;
};

// Point 1 has label "Cars", value 25 and X 1. Parts are joined by the char 6 separator.
TEST(ChartSeries, LegendStringByStyle) {
  TChartSeries s(nullptr);
  s.Add(75, QStringLiteral("Lamps"));
  s.Add(25, QStringLiteral("Cars"));
  s.Add(1234.5);
  const QString sep(QChar(6));
  const LegendCase cases[] = {
      {ltsPlain, "Cars"},
      {ltsLeftValue, "25" + sep + "Cars"},
      {ltsRightValue, "Cars" + sep + "25"},
      {ltsLeftPercent, "1,87 %" + sep + "Cars"},
      {ltsValue, "25"},
      {ltsXValue, "1"},
      {ltsXAndValue, "1" + sep + "25"},
      {ltsXAndText, "1" + sep + "Cars"},
      {ltsXAndValueAndText, "1" + sep + "25" + sep + "Cars"},
  };
  // FormatSettings is global. The defaults are restored below so later expectations and tests see
  // them.
  FormatSettings().DecimalSeparator = QLatin1Char(',');
  FormatSettings().ThousandSeparator = QLatin1Char('.');
  for (const LegendCase& c : cases) EXPECT_EQ(s.LegendString(1, c.Style), c.Expected) << int(c.Style);
  // Point 2 has no label, so only the value is shown, with the dot as thousands separator.
  EXPECT_EQ(s.LegendString(2, ltsLeftValue), QStringLiteral("1.234,5"));  // no label: no separator
  FormatSettings() = TFormatSettings();
  // With the defaults restored, the same value is shown as 1,234.5.
  EXPECT_EQ(s.LegendString(2, ltsRightValue), QStringLiteral("1,234.5"));
  EXPECT_EQ(s.LegendString(1, ltsPercent), QStringLiteral("1.87 %"));
}

// The total is |-5| + 15 = 20, so point 0 is 5 / 20 = 25 %.
TEST(ChartSeries, MarkPercentUsesAbsoluteValues) {
  TChartSeries s(nullptr);
  s.Add(-5);
  s.Add(15);
  EXPECT_EQ(s.MarkPercent(0), QStringLiteral("25 %"));
  // The second argument appends the total, " of 20".
  EXPECT_EQ(s.MarkPercent(0, true), QStringLiteral("25 % of 20"));
  TChartSeries zero(nullptr);
  zero.Add(0);
  // A single zero point shows 100 % rather than dividing by a zero total.
  EXPECT_EQ(zero.MarkPercent(0), QStringLiteral("100 %"));
  s.SetPercentFormat(QStringLiteral("0.0%"));
  // 15 / 20 with the new format gives 75.0%.
  EXPECT_EQ(s.MarkPercent(1), QStringLiteral("75.0%"));
}

TEST(ChartSeries, SortByLabelsComparesAsTheCaseSettingSays) {
  for (bool caseSensitive : {false, true}) {
    TChartSeries s(nullptr);
    s.Labels().SetCaseSensitive(caseSensitive);
    s.Add(1, QStringLiteral("b"));
    s.Add(2, QStringLiteral("A"));
    s.Add(3, QStringLiteral("a"));
    s.Add(4, QStringLiteral("B"));
    s.SortByLabels(loAscending);
    if (caseSensitive)  // lower-cased first: A/a before B/b, ties in ordinal order
      EXPECT_EQ(LabelsOf(s), (std::vector<QString>{"A", "a", "B", "b"}));
    else  // ordinal: upper case before lower case
      EXPECT_EQ(LabelsOf(s), (std::vector<QString>{"A", "B", "a", "b"}));
    // After sorting, X is renumbered 0 to 3. The Y total 1 + 2 + 3 + 4 = 10 shows no value was
    // lost.
    EXPECT_EQ(Values(*s.XValues()), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(s.YValues()->Total(), 10);
  }
  TChartSeries d(nullptr);
  for (const char* l : {"b", "c", "a"}) d.Add(0, QString::fromLatin1(l));
  d.SortByLabels(loDescending);
  EXPECT_EQ(LabelsOf(d), (std::vector<QString>{"c", "b", "a"}));
}

// The Color property is stored only once a colour has been set, and StoredColor reads clDefault
// until then.
TEST(ChartSeries, SeriesColorIsStoredOnlyWhenSet) {
  TChartSeries s(nullptr);
  EXPECT_EQ(s.StoredColor(), clDefault);
  const TPropInfo* p = TChartSeries::StaticClass().FindProperty(QStringLiteral("Color"));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->IsStored(s));
  s.SetSeriesColor(clRed);
  EXPECT_TRUE(p->IsStored(s));
  // A series colour is returned for index 0 even though the series has no points.
  EXPECT_EQ(s.PointColor(0), clRed);
  s.SetColorEachPoint(true);
  // With ColorEachPoint on, the colour comes from DefaultPaletteColor(index). The installed
  // palette gives 100 + i, so point 7 gets 107. The previous palette is put back afterwards.
  const auto installed = std::exchange(DefaultPaletteColor, [](int i) { return TColor(100 + i); });
  EXPECT_EQ(s.PointColor(7), TColor(107));
  DefaultPaletteColor = installed;
}

// ---- indices far beyond the points ----

// Three labelled points; a call with a hopeless index must leave them exactly as they are.
struct ThreePointsFixture : ::testing::Test {
  // Y values 0, 10, 20 with labels p0, p1, p2, rebuilt for each test by SetUp.
  TChartSeries S{nullptr};
  void SetUp() override {
    for (int i = 0; i < 3; ++i) S.Add(i * 10, QStringLiteral("p%1").arg(i));
  }
  // Checks values, labels, the label entry count and the absence of colours.
  void ExpectUnchanged(const char* name) {
    EXPECT_EQ(S.Count(), 3) << name;
    EXPECT_EQ(Values(*S.YValues()), (std::vector<double>{0, 10, 20})) << name;
    EXPECT_EQ(LabelsOf(S), (std::vector<QString>{"p0", "p1", "p2"})) << name;
    EXPECT_EQ(S.Labels().Count(), 3) << name;
    EXPECT_FALSE(S.HasColors()) << name;
  }
};

struct BadIndexCase {
  const char* Name;
  std::function<void(TChartSeries&)> Call;
  QString Message;
};

// A mistyped index (a digit too many) must not pad for seconds or gigabytes: padding stops
// at a million points, and a sample of values at a million.
TEST_F(ThreePointsFixture, HugeIndicesRaiseInsteadOfPaddingForGigabytes) {
  const BadIndexCase cases[] = {
      {"point colour at INT_MAX", [](TChartSeries& s) { s.SetPointColor(INT_MAX, clRed); },
       "Series point index 2147483647 is too large to pad to (at most 1048575)."},
      {"point colour at 50,000,000", [](TChartSeries& s) { s.SetPointColor(50000000, clRed); },
       "Series point index 50000000 is too large to pad to (at most 1048575)."},
      {"point colour just past the padding limit", [](TChartSeries& s) { s.SetPointColor(MaxPaddedPoints, clRed); },
       "Series point index 1048576 is too large to pad to (at most 1048575)."},
      {"label near INT_MAX", [](TChartSeries& s) { s.Labels().SetLabels(2147483646, QStringLiteral("x")); },
       "Series point index 2147483646 is too large to pad to (at most 1048575)."},
      {"label inserted at INT_MAX", [](TChartSeries& s) { s.Labels().Insert(INT_MAX, QStringLiteral("x")); },
       "Series point index 2147483647 is too large to pad to (at most 1048575)."},
      {"labels exchanged with INT_MAX", [](TChartSeries& s) { s.Labels().Exchange(0, INT_MAX); },
       "Series point index 2147483647 is too large to pad to (at most 1048575)."},
      {"labels exchanged with a negative index", [](TChartSeries& s) { s.Labels().Exchange(-1, 1); },
       "Series point index -1 must not be negative."},
      {"label range from a negative start", [](TChartSeries& s) { s.Labels().DeleteRange(-1, 2); },
       "Series point index -1 must not be negative."},
      {"sample values just past the limit", [](TChartSeries& s) { s.FillSampleValues(MaxSampleValues + 1); },
       "Too many sample values: 1000001 (at most 1000000)."},
      {"sample values INT_MAX", [](TChartSeries& s) { s.FillSampleValues(INT_MAX); },
       "Too many sample values: 2147483647 (at most 1000000)."},
  };
  // The same fixture series is reused across the cases, so a case that changed it would also fail
  // every later one.
  for (const BadIndexCase& c : cases) {
    EXPECT_EQ(test::ErrorOf<ChartException>([&] { c.Call(S); }), c.Message) << c.Name;
    ExpectUnchanged(c.Name);
  }
}

TEST_F(ThreePointsFixture, LabelRangeReachingPastTheEndStopsAtTheEnd) {
  // Entries 1 and 2 go, and p0 stays.
  S.Labels().DeleteRange(1, INT_MAX);  // start + quantity would overflow
  EXPECT_EQ(S.Labels().Count(), 1);
  EXPECT_EQ(S.Labels()[0], QStringLiteral("p0"));
  S.Labels().DeleteRange(5, INT_MAX);  // beyond the entries: nothing
  EXPECT_EQ(S.Labels().Count(), 1);
}

// The padding must roll back completely when the third padded point's report throws.
TEST_F(ThreePointsFixture, FailedAllocationWhilePaddingLeavesTheSeriesAsItWas) {
  TChartSeries copy(nullptr);
  // The linked copy stands for a dependant. AssignValues starts it with S's three points.
  copy.SetDataSource(&S);
  copy.AssignValues(&S);
  // The third padded point's report runs out of memory (a dependant's allocation).
  int added = 0;
  S.OnAfterAdd = [&](TChartSeries*, int) {
    // Padding to index 9 adds points 3, 4, 5 and onwards. The third of them throws bad_alloc,
    // which reaches the caller as the ChartException below.
    if (++added == 3) throw std::bad_alloc();
  };
  EXPECT_EQ(test::ErrorOf<ChartException>([&] { S.SetPointColor(9, clRed); }),
            QStringLiteral("Not enough memory for series point index 9."));
  ExpectUnchanged("after the failed padding");
  test::ExpectSameData(S, copy);  // the dependant saw the padded points go again
  S.OnAfterAdd.Clear();
  // Index 5 pads points 3 and 4 as null and colours point 5.
  S.SetPointColor(5, clRed);  // a sane index still pads
  EXPECT_EQ(S.Count(), 6);
  EXPECT_TRUE(S.IsNull(4));
  EXPECT_EQ(S.PointColor(5), clRed);
}

// Both indices are checked against 0 to Count - 1, and the message names the bad one. A valid swap
// moves the values and labels together.
TEST_F(ThreePointsFixture, SwapValueIndexChecksBothIndices) {
  const BadIndexCase cases[] = {
      {"second index beyond the points", [](TChartSeries& s) { s.SwapValueIndex(0, 5); },
       "Series point index 5 out of bounds (0 to 2)."},
      {"first index at Count", [](TChartSeries& s) { s.SwapValueIndex(3, 1); },
       "Series point index 3 out of bounds (0 to 2)."},
      {"negative index", [](TChartSeries& s) { s.SwapValueIndex(1, -1); },
       "Series point index -1 out of bounds (0 to 2)."},
  };
  for (const BadIndexCase& c : cases) {
    EXPECT_EQ(test::ErrorOf<ChartException>([&] { c.Call(S); }), c.Message) << c.Name;
    ExpectUnchanged(c.Name);
  }
  S.SwapValueIndex(0, 2);
  EXPECT_EQ(Values(*S.YValues()), (std::vector<double>{20, 10, 0}));
  EXPECT_EQ(LabelsOf(S), (std::vector<QString>{"p2", "p1", "p0"}));
}

// ---- null values ----

TEST(ChartSeries, PointsWithNullValuesAreKeptAsNullPoints) {
  // With NaN X last, the final X order is 1, 2, 3, NaN with Y -inf, 5, 7, 100.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  TChartSeries s(nullptr);
  s.AddXY(2, 5);
  EXPECT_EQ(s.AddXY(nan, 100, QStringLiteral("nan x"), clRed), 1);  // after every finite X
  // X 1 goes first. -inf Y makes this point null.
  EXPECT_EQ(s.AddXY(1, -inf), 0);
  EXPECT_EQ(s.AddXY(3, 7), 2);  // still in X order before the NaN
  ASSERT_EQ(s.Count(), 4);
  // Point (2, 5) now sits at index 1.
  EXPECT_EQ(Values(*s.YValues())[1], 5);
  const bool expectedNull[] = {true, false, false, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.IsNull(i), expectedNull[i]) << i;
    EXPECT_EQ(s.PointColor(i) == clNone, expectedNull[i]) << i;
  }
  EXPECT_EQ(s.Labels()[3], QStringLiteral("nan x"));
  // The X and Y extremes skip non-finite values: X min 1 and max 3 ignore NaN, and Y min 5 ignores
  // -inf.
  EXPECT_EQ(s.MinXValue(), 1);
  EXPECT_EQ(s.MaxXValue(), 3);
  EXPECT_EQ(s.MinYValue(), 5);
  EXPECT_EQ(s.MaxYValue(), 100);  // a finite value of a null point still counts
  // 5 + 7 + 100 = 112. The -inf Y is left out.
  EXPECT_EQ(s.YValues()->Total(), 112);
  s.YValues()->SetValue(1, nan);  // a value made null later makes its point null too
  EXPECT_TRUE(s.IsNull(1));
}

// ---- update brackets and linked series ----

struct LinkedFixture : ::testing::Test {
  // Source records each report it makes. Copy takes Source as its data source, and CopyClears
  // counts the copy's reloads.
  TRecordingSeries Source{nullptr};
  TChartSeries Copy{nullptr};
  int CopyClears = 0;
  void SetUp() override {
    Copy.SetDataSource(&Source);
    Copy.OnClearValues = [this](TChartSeries*) { ++CopyClears; };
  }
};

// Ten adds inside a bracket reach the copy only at EndUpdate, as one reload. An unmatched
// EndUpdate adds nothing.
TEST_F(LinkedFixture, BracketsHoldReportsAndRebuildOnce) {
  Source.BeginUpdate();
  for (int i = 0; i < 10; ++i) Source.Add(i);
  EXPECT_EQ(Copy.Count(), 0);
  Source.EndUpdate();
  Source.EndUpdate();  // at depth 0: nothing
  EXPECT_EQ(CopyClears, 1);
  test::ExpectSameData(Source, Copy);
}

TEST_F(LinkedFixture, AddAfterReadingStatisticsReportsOnceAndCopiesOnePoint) {
  Source.Add(1);
  (void)Source.MaxYValue();  // fresh statistics: the lists would report their next change
  (void)Source.MaxXValue();
  Source.Reports.clear();
  Source.AddXY(0.5, 7, QStringLiteral("in"));
  // One vcAdd at index 1, because X 0.5 goes after the first point's X 0.
  EXPECT_EQ(Source.Reports, (std::vector<TRecordingSeries::Report>{{vcAdd, 1}}));
  test::ExpectSameData(Source, Copy);
}

TEST_F(LinkedFixture, PointColoursReachTheCopyAtTheirPlace) {
  Source.AddXY(2, 1);
  EXPECT_FALSE(Copy.HasColors());
  // X 1 places the first coloured point at index 0. The copy must create its colour list and put
  // green there, not at the end.
  Source.AddXY(1, 2, QString(), clGreen);  // the first coloured point, placed before the other
  Source.AddXY(3, 3, QStringLiteral("c"));
  test::ExpectSameData(Source, Copy);
  ASSERT_TRUE(Copy.HasColors());
  for (int i = 0; i < Source.Count(); ++i) EXPECT_EQ(Copy.PointColor(i), Source.PointColor(i)) << i;
  EXPECT_EQ(Copy.PointColor(0), clGreen);
}

// A single delete reports vcDelete with its index.
TEST_F(LinkedFixture, DeletesReachTheCopyWithTheirOwnKind) {
  for (int i = 0; i < 6; ++i) Source.Add(i * 2, QString::number(i));
  (void)Source.YValues()->Total();
  Source.Reports.clear();
  Source.Delete(2);
  EXPECT_EQ(Source.Reports, (std::vector<TRecordingSeries::Report>{{vcDelete, 2}}));
  test::ExpectSameData(Source, Copy);
  Source.Delete(1, 2);  // a range: the copy reloads instead of deleting "point -1"
  test::ExpectSameData(Source, Copy);
  Source.YValues()->SetValue(0, 99);  // a direct edit keeps its own report
  test::ExpectSameData(Source, Copy);
}

// Every cycle is refused: a series as its own source, a two-series loop and a three-series loop,
// whether through SetDataSource or DataSources()->Add.
TEST(ChartSeriesSources, EveryCycleIsRefused) {
  TChartSeries a(nullptr), b(nullptr), c(nullptr);
  EXPECT_THROW(a.SetDataSource(&a), ChartException);
  b.SetDataSource(&a);
  try {
    a.SetDataSource(&b);
    FAIL();
  } catch (const ChartException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Circular Series dependences are not allowed"));
  }
  c.SetDataSource(&b);
  EXPECT_THROW(a.SetDataSource(&c), ChartException);
  EXPECT_THROW(a.DataSources()->Add(&c), ChartException);
  // After the refusals a has no source.
  EXPECT_EQ(a.DataSource(), nullptr);
  a.Add(5);  // still acyclic: the change flows a -> b -> c and stops
  EXPECT_EQ(c.Count(), 1);
}

// A refused source, by either path, must leave the old source and both link lists as they were.
TEST(ChartSeriesSources, RefusedSourceKeepsTheOldSources) {
  // A series type that takes no source titled "refused".
  struct TPickySeries : TChartSeries {
    using TChartSeries::TChartSeries;
    // Refuses a source titled "refused", then defers to the base rule.
    bool IsValidSourceOf(TChartSeries* value) const override {
      return value->Title() != QStringLiteral("refused") && TChartSeries::IsValidSourceOf(value);
    }
  };
  TChartSeries old(nullptr), refused(nullptr);
  refused.SetTitle(QStringLiteral("refused"));
  TPickySeries s(nullptr);
  s.SetDataSource(&old);
  for (auto call : {std::function<void()>([&] { s.SetDataSource(&refused); }),
                    std::function<void()>([&] { s.DataSources()->Add(&refused); })}) {
    // The test requires this message even though the refusal here comes from the override.
    EXPECT_EQ(test::ErrorOf<ChartException>(call), QStringLiteral("No ParentChart to validate DataSource"));
    EXPECT_EQ(s.DataSource(), &old);
    EXPECT_EQ(s.DataSources()->Count(), 1);
    // The old source still lists s as its only linked series.
    EXPECT_EQ(old.LinkedSeries()->IndexOf(&s), 0);
    EXPECT_EQ(refused.LinkedSeries()->Count(), 0);
  }
  old.Add(3);  // still linked: the change arrives
  EXPECT_EQ(s.Count(), 1);
}

// Destroying either end of a link removes it from the other end.
TEST(ChartSeriesSources, FreeingASourceUnlinksIt) {
  TChartSeries copy(nullptr);
  {
    TChartSeries source(nullptr);
    copy.SetDataSource(&source);
    // A series fed from a source is not marked as manual data.
    EXPECT_FALSE(copy.ManualData);
    EXPECT_EQ(source.LinkedSeries()->Count(), 1);
  }
  EXPECT_EQ(copy.DataSource(), nullptr);
  TChartSeries source2(nullptr);
  {
    TChartSeries copy2(nullptr);
    copy2.SetDataSource(&source2);
  }
  EXPECT_EQ(source2.LinkedSeries()->Count(), 0);
  // The copy left the link list when it was destroyed, so this add must not report into it.
  source2.Add(1);  // no report into a freed series
}

TEST(ChartSeriesSources, SeriesSourceFillsAndClearsItsSeries) {
  struct TFixedSource : TPloSeriesSource {
    using TPloSeriesSource::TPloSeriesSource;
    // Each load adds one point with value 42 to the attached series.
    void Load() override {
      if (Series()) Series()->Add(42);
    }
  };
  TChartSeries s(nullptr);
  TFixedSource src(nullptr);
  // Attaching the series makes the source that series's data source.
  src.SetSeries(&s);
  EXPECT_EQ(s.DataSource(), &src);
  src.Open();
  EXPECT_EQ(s.Count(), 1);
  // In the default load mode, Close empties the series.
  src.Close();
  EXPECT_EQ(s.Count(), 0);
  // In append mode, Open adds to the series and Close keeps it.
  src.SetLoadMode(lmAppend);
  src.Open();
  src.Close();
  EXPECT_EQ(s.Count(), 1);  // append mode keeps the data
  EXPECT_TRUE(src.HasSeries(&s));
}

// Assign copies title, value format, series colour and points with their colours, and marks the
// target as manual data.
TEST(ChartSeries, AssignCopiesFormatAndPoints) {
  TChartSeries a(nullptr), b(nullptr);
  a.SetTitle(QStringLiteral("T"));
  a.SetValueFormat(QStringLiteral("0.0"));
  a.SetSeriesColor(clRed);
  a.Add(3, QStringLiteral("x"), clBlue);
  a.Add(4);
  b.Assign(a);
  EXPECT_EQ(b.Title(), QStringLiteral("T"));
  EXPECT_EQ(b.ValueFormat(), QStringLiteral("0.0"));
  EXPECT_EQ(b.SeriesColor(), clRed);
  test::ExpectSameData(a, b);
  EXPECT_EQ(b.PointColor(0), clBlue);
  EXPECT_TRUE(b.ManualData);
}

// Resetting RandSeed to the same seed before each fill gives identical data. Sample data is not
// manual data and its X values do not decrease.
TEST(ChartSeries, SampleValuesAreRepeatableForASeed) {
  TChartSeries a(nullptr), b(nullptr);
  RandSeed = 1234;
  a.FillSampleValues(30);
  RandSeed = 1234;
  b.FillSampleValues(30);
  test::ExpectSameData(a, b);
  EXPECT_EQ(a.Count(), 30);
  EXPECT_FALSE(a.ManualData);
  for (int i = 1; i < a.Count(); ++i) EXPECT_LE((*a.XValues())[i - 1], (*a.XValues())[i]);
  TChartSeries c(nullptr);
  c.FillSampleValues();
  // Without an argument, 25 points are made.
  EXPECT_EQ(c.Count(), 25);
}

// ---- a source and a copy-linked series under random operations ----

TEST(ChartSeriesRandom, CopyFollowsSourceThroughMixedOperations) {
  std::mt19937 rng(2024);
  TRecordingSeries source(nullptr);
  TChartSeries copy(nullptr);
  copy.SetDataSource(&source);
  for (int step = 0; step < 4000; ++step) {
    const int op = int(rng() % 10);
    const int n = source.Count();
    switch (op) {
      case 0: case 1: case 2:
        // X is drawn from 0 to 49, so equal X values are common. About one point in three gets a
        // label.
        source.AddXY(double(rng() % 50), double(rng() % 1000), rng() % 3 ? QString() : QStringLiteral("L%1").arg(step));
        break;
      case 3:
        source.Add(double(rng() % 100));
        break;
      case 4:
        if (n > 0) source.Delete(int(rng() % unsigned(n)));
        break;
      case 5:
        if (n > 2) {
          const int start = int(rng() % unsigned(n - 1));
          // start runs from 0 to n - 2 and the quantity from 1 to n - start, so the range stays
          // inside the points. The third argument is random.
          source.Delete(start, 1 + int(rng() % unsigned(n - start)), rng() % 2);
        }
        break;
      case 6:
        (void)source.MinYValue();
        (void)source.MaxXValue();
        (void)source.YValues()->TotalABS();
        break;
      case 7:
        if (n > 0) source.YValues()->SetValue(int(rng() % unsigned(n)), double(rng() % 7));
        break;
      case 8:
        source.BeginUpdate();
        // A bracket of five adds should reach the copy as one reload.
        for (int k = 0; k < 5; ++k) source.AddXY(double(rng() % 50), k);
        source.EndUpdate();
        break;
      case 9:
        // Clears in about one step of 80, so the series usually grows.
        if (rng() % 8 == 0) source.Clear();
        break;
    }
    test::ExpectSameData(source, copy);
    // A fatal failure from ExpectSameData ends the run with the step and operation that broke it.
    if (HasFatalFailure()) {
      ADD_FAILURE() << "after step " << step << " (operation " << op << ")";
      return;
    }
    ASSERT_EQ(copy.MinYValue(), source.MinYValue());
    ASSERT_EQ(copy.YValues()->Total(), source.YValues()->Total());
  }
}

}  // namespace
}  // namespace plo
