/*
 * Exercises TStringList through its public surface. The areas covered are delimited and comma text
 * in both directions, line splitting, name/value lookup, sorted lists with their duplicate modes,
 * index checking, objects that follow their strings, change notifications with update brackets,
 * and loading and saving streams and files. Most tests run a table of cases through one loop. Each
 * case checks both the resulting items and the error text or notification log, so a behaviour
 * change fails with the offending input in the message.
 */
#include "platform/PlatformConsts.h"
#include "platform/Strings.h"
#include "support/Errors.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace plo;
using plo::test::ErrorOf;

namespace {

// Copies the list through Count and operator[] into a QStringList, so a whole list can be compared
// in one EXPECT_EQ.
QStringList Items(const TStrings& list) {
  QStringList out;
  for (int i = 0; i < list.Count(); ++i) out << list[i];
  return out;
}

void Fill(TStrings& list, const QStringList& items) {
  list.Clear();
  for (const QString& s : items) list.Add(s);
}

// Joins with "|" inside brackets so empty items stay visible in failure output: {"a", ""} prints
// as "[a|]".
std::string Show(const QStringList& items) {
  return ("[" + items.join(QStringLiteral("|")) + "]").toStdString();
}

}  // namespace

// ---- delimited text --------------------------------------------------------------------------

struct RoundTripCase {
  QStringList items;
  QString text;
};

// Lists and their comma text, in both directions.
TEST(StringsDelimited, CommaTextRoundTrips) {
  // Items containing a space, comma, quote or tab, or with leading or trailing blanks, are written
  // quoted, and inner quotes are doubled. A single empty item becomes "" so it differs from the
  // empty list, while "it's" and "x=1" stay bare. Two empty items write as a lone ",".
  const RoundTripCase cases[] = {
      {{}, QString()},
      {{QString()}, QStringLiteral("\"\"")},
      {{"a", "b", "c"}, QStringLiteral("a,b,c")},
      {{"a b", "c"}, QStringLiteral("\"a b\",c")},
      {{"a,b"}, QStringLiteral("\"a,b\"")},
      {{"say \"hi\""}, QStringLiteral("\"say \"\"hi\"\"\"")},
      {{"a", "", "b"}, QStringLiteral("a,,b")},
      {{"a", ""}, QStringLiteral("a,")},
      {{"", ""}, QStringLiteral(",")},
      {{"", "x"}, QStringLiteral(",x")},
      {{" lead", "trail "}, QStringLiteral("\" lead\",\"trail \"")},
      {{"tab\there"}, QStringLiteral("\"tab\there\"")},
      {{"it's", "x=1"}, QStringLiteral("it's,x=1")},
  };
  for (const RoundTripCase& c : cases) {
    TStringList list;
    Fill(list, c.items);
    EXPECT_EQ(list.CommaText(), c.text) << Show(c.items);
    TStringList back;
    // The stale item proves that SetCommaText replaces the contents instead of appending to them.
    back.Add(QStringLiteral("stale"));
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), c.items) << c.text.toStdString() << " read as " << Show(Items(back));
  }
}

struct ParseCase {
  QString text;
  QStringList items;
};

// What the reader makes of text that the writer would not produce.
TEST(StringsDelimited, LenientReadingOfUnquotedSpacesAndQuotes) {
  // Without strict mode, unquoted whitespace (including tab, CR and LF) separates items, and
  // blanks around delimiters are dropped. A closing quote ends an item even when text follows it,
  // and an unterminated quote takes the rest of the text. "a," keeps a trailing empty item but "a,
  // " does not, because the trailing blank is consumed.
  const ParseCase cases[] = {
      {QStringLiteral("a b"), {"a", "b"}},
      {QStringLiteral("  a ,  b  "), {"a", "b"}},
      {QStringLiteral("a , , b"), {"a", "", "b"}},
      {QStringLiteral("\"x y\"z"), {"x y", "z"}},
      {QStringLiteral("\"x y\" , z"), {"x y", "z"}},
      {QStringLiteral("\"unterminated, quote"), {"unterminated, quote"}},
      {QStringLiteral("\"\"\"\""), {"\""}},
      {QStringLiteral("   "), {}},
      {QStringLiteral("a\tb\r\nc"), {"a", "b", "c"}},
      {QStringLiteral("a,"), {"a", ""}},
      {QStringLiteral("a, "), {"a"}},
  };
  for (const ParseCase& c : cases) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(Items(list), c.items) << c.text.toStdString() << " read as " << Show(Items(list));
  }
}

TEST(StringsDelimited, StrictDelimiterWithCustomDelimiterAndQuote) {
  // In strict mode only ';' and the quote char ' cause quoting, so spaces survive unquoted and
  // double quotes are ordinary text. "a;;" reads back as two trailing empty items.
  const RoundTripCase cases[] = {
      {{"a b", " c "}, QStringLiteral("a b; c ")},
      {{"x;y", "z"}, QStringLiteral("'x;y';z")},
      {{"it's"}, QStringLiteral("'it''s'")},
      {{"say \"hi\""}, QStringLiteral("say \"hi\"")},
      {{QString()}, QStringLiteral("''")},
      {{"a", "", ""}, QStringLiteral("a;;")},
  };
  for (const RoundTripCase& c : cases) {
    TStringList list;
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'\'');
    list.SetStrictDelimiter(true);
    Fill(list, c.items);
    EXPECT_EQ(list.DelimitedText(), c.text) << Show(c.items);
    list.SetDelimitedText(c.text);
    EXPECT_EQ(Items(list), c.items) << c.text.toStdString() << " read as " << Show(Items(list));
  }
}

// CommaText always uses ',' and '"' whatever Delimiter and QuoteChar are. It does honour
// StrictDelimiter, and the custom settings stay in place afterwards.
TEST(StringsDelimited, CommaTextIgnoresDelimiterSettingsButKeepsStrictness) {
  TStringList list;
  list.SetDelimiter(u';');
  list.SetQuoteChar(u'\'');
  Fill(list, {"a;b", "c d"});
  // ';' is not special in comma text, so "a;b" stays bare, while "c d" is quoted with '"' because
  // the list is not yet strict.
  EXPECT_EQ(list.CommaText(), QStringLiteral("a;b,\"c d\""));
  EXPECT_EQ(list.DelimitedText(), QStringLiteral("'a;b';'c d'"));
  list.SetStrictDelimiter(true);
  // Now strict, the space no longer splits, so "one two" stays one item.
  list.SetCommaText(QStringLiteral("one two,three"));
  EXPECT_EQ(Items(list), QStringList({"one two", "three"}));
  EXPECT_EQ(list.Delimiter(), QChar(u';'));
  EXPECT_EQ(list.QuoteChar(), QChar(u'\''));
}

// ---- lines -----------------------------------------------------------------------------------

TEST(StringsText, SplitsOnEveryLineEndAndJoinsWithCrLf) {
  // CR, LF and CRLF each end a line, so "\n\r" and "\r\r\n" are both two line ends with an empty
  // line between. A final line end adds no item, but "a\n\n" still yields a trailing "". Lines are
  // never trimmed.
  const ParseCase cases[] = {
      {QString(), {}},
      {QStringLiteral("one"), {"one"}},
      {QStringLiteral("a\r\nb\nc\rd"), {"a", "b", "c", "d"}},
      {QStringLiteral("a\r\n"), {"a"}},
      {QStringLiteral("\r\n"), {""}},
      {QStringLiteral("a\n\rb"), {"a", "", "b"}},
      {QStringLiteral("a\r\r\nb"), {"a", "", "b"}},
      {QStringLiteral("a\n\n"), {"a", ""}},
      {QStringLiteral(" spaced , kept "), {" spaced , kept "}},
  };
  for (const ParseCase& c : cases) {
    TStringList list;
    list.Add(QStringLiteral("stale"));
    list.SetText(c.text);
    EXPECT_EQ(Items(list), c.items) << c.text.toStdString() << " read as " << Show(Items(list));
    QString joined;
    // Text writes CRLF after every item, the last included, so the expected string is built the
    // same way; an empty list gives an empty string.
    for (const QString& s : c.items) joined += s + QStringLiteral("\r\n");
    EXPECT_EQ(list.Text(), joined);
  }
}

// ---- names and values ------------------------------------------------------------------------

class StringsValues : public ::testing::Test {
protected:
  // The fixture mixes names differing only in case, an item without '=', an empty name and a value
  // that itself contains '='.
  void SetUp() override { Fill(FList, {"Color=red", "size=10", "noeq", "=anonymous", "url=a=b", "color=second"}); }
  TStringList FList;
};

TEST_F(StringsValues, NamesAndValuesSplitAtTheFirstSeparator) {
  const QString names[] = {"Color", "size", "", "", "url", "color"};
  const QString values[] = {"red", "10", "", "anonymous", "a=b", "second"};
  // Items split at the first '=' only, so "url=a=b" has value "a=b"; "noeq" yields empty for both
  // name and value.
  for (int i = 0; i < FList.Count(); ++i) {
    EXPECT_EQ(FList.Names(i), names[i]) << i;
    EXPECT_EQ(FList.ValueFromIndex(i), values[i]) << i;
  }
  EXPECT_EQ(FList.Values("COLOR"), QStringLiteral("red"));  // first match, any case
  EXPECT_EQ(FList.Values("url"), QStringLiteral("a=b"));
  // The empty name finds "=anonymous" and not "noeq", because an item without the separator has no
  // name at all.
  EXPECT_EQ(FList.Values(""), QStringLiteral("anonymous"));
  EXPECT_EQ(FList.Values("noeq"), QString());  // an item without separator has no name
  EXPECT_EQ(FList.IndexOfName("noeq"), -1);
  EXPECT_EQ(FList.IndexOfName("SIZE"), 1);

  FList.SetCaseSensitive(true);
  EXPECT_EQ(FList.Values("COLOR"), QString());
  EXPECT_EQ(FList.Values("color"), QStringLiteral("second"));
  // Index 6 equals Count, so it is out of range.
  EXPECT_THROW(FList.ValueFromIndex(6), EListError);
}

TEST_F(StringsValues, SetValuesReplacesAddsAndDeletes) {
  // SetValues rewrites the whole item with the caller's spelling of the name, turning "size=10"
  // into "SIZE=12".
  FList.SetValues("SIZE", "12");
  EXPECT_EQ(FList[1], QStringLiteral("SIZE=12"));
  // An absent name is appended, here at index 6, making seven items.
  FList.SetValues("new", "x");
  EXPECT_EQ(FList[6], QStringLiteral("new=x"));
  // An empty value deletes only the first match, "Color=red". The later "color=second" shifts from
  // 5 to 4, and "SIZE=12" moves to 0.
  FList.SetValues("color", "");
  EXPECT_EQ(FList.IndexOfName("color"), 4);  // only the first "color" went
  EXPECT_EQ(FList[0], QStringLiteral("SIZE=12"));
  // An empty value for an absent name neither adds nor deletes, so the count stays 6.
  FList.SetValues("absent", "");
  EXPECT_EQ(FList.Count(), 6);
  FList.SetValueFromIndex(0, "13");
  EXPECT_EQ(FList[0], QStringLiteral("SIZE=13"));
  // An empty value through SetValueFromIndex deletes that item as well, leaving 5.
  FList.SetValueFromIndex(0, "");
  EXPECT_EQ(FList.Count(), 5);
}

TEST_F(StringsValues, OtherSeparatorAndSortedList) {
  TStringList list;
  list.SetNameValueSeparator(u':');
  list.SetSorted(true);
  // Fill sorts the items into "a:1", "b:2", "c=3". With ':' as separator, "c=3" has no name.
  Fill(list, {"b:2", "a:1", "c=3"});
  EXPECT_EQ(list.Values("b"), QStringLiteral("2"));
  EXPECT_EQ(list.Names(2), QString());  // "c=3" has no ':'
  // In a sorted list a changed item moves to its sorted place instead of failing.
  list.SetValues("a", "9");
  // "ab" is new and is inserted at its sorted place, between "a:9" and "b:2".
  list.SetValues("ab", "0");
  EXPECT_EQ(Items(list), QStringList({"a:9", "ab:0", "b:2", "c=3"}));
}

// ---- sorted lists and duplicates -------------------------------------------------------------

TEST(StringsSorted, DuplicatesModes) {
  struct Case {
    TDuplicates mode;
    QStringList expected;
  };
  // Comparison is case-insensitive by default, so "B" duplicates "b". Ignore returns the existing
  // index 1, Accept inserts after the equal item at 2, and Error raises SDuplicateString without
  // adding.
  const Case cases[] = {
      {dupIgnore, {"a", "b", "c"}},
      {dupAccept, {"a", "b", "B", "c"}},
      {dupError, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.mode);
    int dummy = 0;
    // Add and AddObject return the sorted insertion index: "b" at 0 in the empty list, then "a"
    // before it at 0, then "c" at 2.
    EXPECT_EQ(list.AddObject("b", &dummy), 0);
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("c"), 2);
    if (c.mode == dupError) {
      const QString message = ErrorOf<EListError>([&] { list.Add("B"); });
      EXPECT_EQ(message, PlatformConsts::SDuplicateString);
    } else {
      EXPECT_EQ(list.Add("B"), c.mode == dupIgnore ? 1 : 2);
    }
    EXPECT_EQ(Items(list), c.expected) << int(c.mode);
    // In every mode "b" and its object remain at index 1; an accepted "B" lands after it.
    EXPECT_EQ(list.Objects(1), &dummy);
  }
}

TEST(StringsSorted, FindGivesFirstMatchOrInsertionPoint) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  // With Accept, equal items keep insertion order, which is why "Fig" precedes "fig".
  Fill(list, {"pear", "apple", "Fig", "fig", "kiwi"});
  EXPECT_EQ(Items(list), QStringList({"apple", "Fig", "fig", "kiwi", "pear"}));
  int index = -1;
  // Find reports the first of a run of equal items, so "FIG" gives 1. On a miss it gives the
  // insertion point: "grape" sorts after "fig" (3), and "zucchini" sorts past the end (5, equal to
  // Count).
  EXPECT_TRUE(list.Find("FIG", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find("grape", index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(list.Find("zucchini", index));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(list.IndexOf("KIWI"), 3);
  EXPECT_EQ(list.IndexOf("plum"), -1);
}

TEST(StringsSorted, BulkAdditionRefusingADuplicateLeavesListAsItWas) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupError);
  Fill(list, {"x", "y"});
  int changes = 0;
  list.OnChange = [&](TStringList&) { ++changes; };

  // Each bulk operation is all or nothing. "a,b,A" fails on its third item, yet "a" and "b" are
  // not kept.
  EXPECT_THROW(list.SetCommaText("a,b,A"), EListError);
  EXPECT_EQ(Items(list), QStringList({"x", "y"}));
  EXPECT_THROW(list.SetText("m\r\nn\r\nm"), EListError);
  EXPECT_EQ(Items(list), QStringList({"x", "y"}));

  TStringList source;
  Fill(source, {"p", "X"});
  EXPECT_THROW(list.AddStrings(source), EListError);
  EXPECT_EQ(Items(list), QStringList({"x", "y"}));
  TStringList dupSource;
  Fill(dupSource, {"q", "q"});
  EXPECT_THROW(list.Assign(dupSource), EListError);
  EXPECT_EQ(Items(list), QStringList({"x", "y"}));
  // After the failures no update bracket is left open, and the later Add still notifies.
  EXPECT_EQ(list.UpdateCount(), 0);
  list.Add("z");
  EXPECT_EQ(Items(list), QStringList({"x", "y", "z"}));
  EXPECT_GE(changes, 1);
}

TEST(StringsSorted, PositionalOperationsAreRefused) {
  TStringList list;
  Fill(list, {"b", "a"});
  // Turning Sorted on sorts the existing items.
  list.SetSorted(true);
  EXPECT_EQ(Items(list), QStringList({"a", "b"}));
  const std::function<void()> refused[] = {
      [&] { list.Insert(0, "c"); },
      [&] { list.InsertObject(0, "c", nullptr); },
      [&] { list.SetStrings(0, "z"); },
      [&] { list.Exchange(0, 1); },
      [&] { list.Move(0, 1); },
  };
  // A sorted list refuses every operation that chooses a position, with SSortedListError, and
  // stays unchanged.
  for (const auto& op : refused) EXPECT_EQ(ErrorOf<EListError>(op), PlatformConsts::SSortedListError);
  EXPECT_EQ(Items(list), QStringList({"a", "b"}));
  list.SetSorted(false);
  list.Exchange(0, 1);
  EXPECT_EQ(Items(list), QStringList({"b", "a"}));
}

TEST(StringsSorted, CaseSensitivityChangeResortsAndUnsortedIgnoresDuplicates) {
  TStringList list;
  list.SetDuplicates(dupError);
  // Duplicates applies only while sorted, so all four items are accepted.
  Fill(list, {"b", "B", "a", "A"});  // unsorted lists accept everything
  list.SetSorted(true);
  EXPECT_EQ(Items(list), QStringList({"a", "A", "b", "B"}));  // stable among equals
  list.SetCaseSensitive(true);
  // Case-sensitive order puts the upper-case letters first, so the added "C" lands at 2, between
  // "B" and "a".
  EXPECT_EQ(Items(list), QStringList({"A", "B", "a", "b"}));
  EXPECT_EQ(list.IndexOf("a"), 2);
  list.Add("C");
  EXPECT_EQ(list.IndexOf("C"), 2);
}

// ---- indexes ---------------------------------------------------------------------------------

TEST(StringsIndex, OutOfRangeIndexRaisesWithTheIndex) {
  // Each out-of-range call raises with the offending index in the message and leaves the list
  // untouched. Move rejects 3 as a destination even though Insert accepts 3.
  TStringList list;
  Fill(list, {"a", "b", "c"});
  const struct {
    int index;
    std::function<void()> op;
  } cases[] = {
      {3, [&] { (void)list[3]; }},
      {-1, [&] { (void)list.Strings(-1); }},
      {5, [&] { list.SetStrings(5, "x"); }},
      {3, [&] { (void)list.Objects(3); }},
      {-2, [&] { list.SetObjects(-2, nullptr); }},
      {4, [&] { list.Insert(4, "x"); }},
      {-1, [&] { list.Insert(-1, "x"); }},
      {3, [&] { list.Delete(3); }},
      {7, [&] { list.Exchange(0, 7); }},
      {3, [&] { list.Move(3, 0); }},
      {3, [&] { list.Move(0, 3); }},
      {9, [&] { (void)list.Names(9); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf<EListError>(c.op), PlatformConsts::SListIndexError.arg(c.index));
    EXPECT_EQ(Items(list), QStringList({"a", "b", "c"}));
  }
  list.Insert(3, "d");  // Count() itself is a valid insertion point
  EXPECT_EQ(list[3], QStringLiteral("d"));
}

// ---- editing and objects ---------------------------------------------------------------------

TEST(StringsEdit, ObjectsTravelWithTheirStrings) {
  int a = 1, b = 2, c = 3, d = 4;
  TStringList list;
  list.AddObject("a", &a);
  list.AddObject("b", &b);
  list.AddObject("c", &c);
  list.InsertObject(1, "d", &d);
  EXPECT_EQ(Items(list), QStringList({"a", "d", "b", "c"}));
  // Move removes the item and reinserts it at the target: a,d,b,c becomes d,b,c,a.
  list.Move(0, 3);
  EXPECT_EQ(Items(list), QStringList({"d", "b", "c", "a"}));
  list.Move(2, 0);
  EXPECT_EQ(Items(list), QStringList({"c", "d", "b", "a"}));
  list.Exchange(0, 3);
  EXPECT_EQ(Items(list), QStringList({"a", "d", "b", "c"}));
  // Sort, like Move and Exchange, carries each object along with its string, as the loop below
  // checks.
  list.Sort();
  EXPECT_EQ(Items(list), QStringList({"a", "b", "c", "d"}));
  void* expected[] = {&a, &b, &c, &d};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Objects(i), expected[i]) << i;
  EXPECT_EQ(list.IndexOfObject(&c), 2);
  list.SetStrings(2, "C");
  EXPECT_EQ(list.Objects(2), &c);  // replacing a string keeps its object
  list.Delete(0);
  EXPECT_EQ(list.Objects(0), &b);
  EXPECT_EQ(list.IndexOfObject(&a), -1);
  list.Insert(0, "plain");
  // Insert without an object stores nullptr.
  EXPECT_EQ(list.Objects(0), nullptr);
}

TEST(StringsEdit, IndexOfIsCaseInsensitiveUnlessAsked) {
  TStringList list;
  Fill(list, {"Alpha", "beta", "\xC3\x84rger"});
  EXPECT_EQ(list.IndexOf("ALPHA"), 0);
  EXPECT_EQ(list.IndexOf(QString::fromUtf8("\xC3\xA4RGER")), 2);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
  EXPECT_EQ(list.IndexOf("Alpha"), 0);
}

TEST(StringsEdit, CustomSortIsStableAndSeesTheListByIndex) {
  TStringList list;
  Fill(list, {"ccc", "a", "bb", "dd", "e", "fff"});
  // The comparator receives the list and two indexes and returns negative, zero or positive. The
  // sort is stable: "a" stays before "e", "bb" before "dd" and "ccc" before "fff".
  list.CustomSort([](TStringList& l, int i, int j) { return int(l[i].size() - l[j].size()); });
  EXPECT_EQ(Items(list), QStringList({"a", "e", "bb", "dd", "ccc", "fff"}));
  // Negating QString::compare gives descending ordinal order.
  list.CustomSort([](TStringList& l, int i, int j) { return -QString::compare(l[i], l[j]); });
  EXPECT_EQ(Items(list), QStringList({"fff", "e", "dd", "ccc", "bb", "a"}));
}

TEST(StringsEdit, AssignAddStringsAndEquals) {
  int x = 0;
  TStringList source;
  source.SetDelimiter(u'|');
  source.SetQuoteChar(u'\'');
  source.SetNameValueSeparator(u':');
  source.SetStrictDelimiter(true);
  source.AddObject("one", &x);
  source.Add("two");

  TStringList copy;
  Fill(copy, {"old"});
  // Assign copies the strings, their objects and the delimiter, quote, separator and strictness
  // settings, replacing "old".
  copy.Assign(source);
  EXPECT_TRUE(copy.Equals(source));
  EXPECT_EQ(copy.Objects(0), &x);
  // Under the copied strict '|' setting neither item needs quoting.
  EXPECT_EQ(copy.DelimitedText(), QStringLiteral("one|two"));
  EXPECT_EQ(copy.NameValueSeparator(), QChar(u':'));
  EXPECT_TRUE(copy.StrictDelimiter());
  copy.Assign(copy);
  EXPECT_EQ(Items(copy), QStringList({"one", "two"}));

  // Appending a list to itself adds only the two items present at the start, ending with four, and
  // the objects come along.
  copy.AddStrings(copy);
  EXPECT_EQ(Items(copy), QStringList({"one", "two", "one", "two"}));
  EXPECT_EQ(copy.Objects(2), &x);
  EXPECT_FALSE(copy.Equals(source));
  TStringList upper;
  Fill(upper, {"ONE", "two"});
  // Equals compares strings exactly, whatever CaseSensitive says.
  EXPECT_FALSE(upper.Equals(source));  // Equals compares exactly
}

// ---- change events ---------------------------------------------------------------------------

class StringsEvents : public ::testing::Test {
protected:
  void SetUp() override {
    // Logs "<n" before a change and ">n" after it, with n being Count at that moment.
    FList.OnChanging = [this](TStringList& sender) {
      EXPECT_EQ(&sender, &FList);
      FLog += QStringLiteral("<%1").arg(sender.Count());
    };
    FList.OnChange = [this](TStringList& sender) { FLog += QStringLiteral(">%1").arg(sender.Count()); };
  }
  TStringList FList;
  QString FLog;
};

TEST_F(StringsEvents, EachChangeFiresBeforeAndAfter) {
  FList.Add("a");
  FList.Insert(0, "b");
  FList.SetStrings(0, "c");
  FList.Delete(1);
  FList.Clear();
  FList.Clear();  // nothing to clear: no change
  // Add gives <0>1, Insert <1>2, SetStrings <2>2, Delete <2>1 and the first Clear <1>0.
  EXPECT_EQ(FLog, QStringLiteral("<0>1<1>2<2>2<2>1<1>0"));
}

TEST_F(StringsEvents, UpdateBracketsFireOncePerBracketWithChanges) {
  // OnChanging fires once at the first change inside the outermost bracket, and OnChange only when
  // that bracket closes, with the final count 3.
  FList.BeginUpdate();
  FList.Add("a");
  FList.BeginUpdate();
  FList.Add("b");
  FList.EndUpdate();
  FList.Add("c");
  EXPECT_EQ(FLog, QStringLiteral("<0"));  // nothing after the change until the end
  FList.EndUpdate();
  EXPECT_EQ(FLog, QStringLiteral("<0>3"));

  FLog.clear();
  FList.BeginUpdate();
  FList.EndUpdate();
  EXPECT_EQ(FLog, QString());  // a bracket without changes is silent

  FList.SetCommaText("x,y,z");
  FList.SetText("1\r\n2");
  // SetCommaText and SetText each bracket their own work, so each replaces three items with a
  // single pair: "<3>3", then "<3>2".
  EXPECT_EQ(FLog, QStringLiteral("<3>3<3>2"));
  // An EndUpdate without a matching BeginUpdate fails the assertion.
  EXPECT_THROW(FList.EndUpdate(), EAssertionFailed);
}

TEST_F(StringsEvents, SortingAndCaseChangesNotify) {
  Fill(FList, {"b", "a"});
  FLog.clear();
  FList.SetSorted(true);
  FList.SetCaseSensitive(true);
  FList.SetSorted(false);
  FList.Exchange(0, 0);  // no change
  FList.SetObjects(0, nullptr);
  // None of these calls changes Count, so each notifying call logs 2 before and after.
  EXPECT_EQ(FLog, QStringLiteral("<2>2<2>2<2>2"));
}

// ---- loading and saving ----------------------------------------------------------------------

TEST(StringsFiles, SaveWritesCrLfLinesInTheChosenEncoding) {
  TStringList list;
  Fill(list, {QString::fromUtf8("caf\xC3\xA9"), "x"});
  TMemoryStream utf8;
  list.SaveToStream(utf8);
  // Saving defaults to UTF-8 without a byte order mark and ends every line with CRLF.
  EXPECT_EQ(utf8.Data(), QByteArray("caf\xC3\xA9\r\nx\r\n"));
  TMemoryStream wide;
  list.SaveToStream(wide, teUTF16LE);
  // The byte order mark is followed by two bytes per character, 2 + 9 × 2 = 20 bytes. The length
  // is given explicitly because the literal contains NUL bytes.
  EXPECT_EQ(wide.Data(), QByteArray("\xFF\xFE" "c\0a\0f\0\xE9\0\r\0\n\0x\0\r\0\n\0", 20));
  TMemoryStream latin;
  list.SaveToStream(latin, teLatin1);
  // Latin-1 writes one byte per character.
  EXPECT_EQ(latin.Data(), QByteArray("caf\xE9\r\nx\r\n"));
}

TEST(StringsFiles, LoadDetectsByteOrderMarks) {
  const QString cafe = QString::fromUtf8("caf\xC3\xA9");
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList items;
  } cases[] = {
      {"utf8", QByteArray("caf\xC3\xA9\nb"), {cafe, "b"}},
      {"utf8 bom", QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\n"), {cafe}},
      {"utf16le bom", QByteArray("\xFF\xFE" "c\0a\0f\0\xE9\0\r\0b\0", 14), {cafe, "b"}},
      {"latin1 fallback", QByteArray("caf\xE9\r\nb"), {cafe, "b"}},
      {"empty", QByteArray(), {}},
  };
  for (const auto& c : cases) {
    TBytesStream stream(c.bytes);
    TStringList list;
    list.Add("stale");
    list.LoadFromStream(stream);
    EXPECT_EQ(Items(list), c.items) << c.name;
    // Loading consumes the stream to its end, and even empty input replaces the stale item.
    EXPECT_EQ(stream.Position(), c.bytes.size()) << c.name;
  }
}

TEST(StringsFiles, LoadReadsFromThePositionOnAndFileRoundTrip) {
  TBytesStream stream(QByteArray("header|a\r\nb"));
  // Loading starts at the current position, so skipping the 7 bytes of "header|" leaves "a\r\nb".
  stream.SetPosition(7);
  TStringList list;
  list.LoadFromStream(stream);
  EXPECT_EQ(Items(list), QStringList({"a", "b"}));

  QTemporaryDir dir;
  const QString path = dir.filePath("lines.txt");
  Fill(list, {"first", QString::fromUtf8("\xE2\x82\xAC uro"), ""});
  // The trailing empty item survives because every item is written with CRLF. Loading finds the
  // UTF-16LE byte order mark without being told the encoding.
  list.SaveToFile(path, teUTF16LE);
  TStringList back;
  back.LoadFromFile(path);
  EXPECT_TRUE(back.Equals(list)) << Show(Items(back));

  const QString missing = dir.filePath("missing.txt");
  // A missing file raises EFOpenError naming the path, and the list keeps its previous contents.
  const QString message = ErrorOf<EFOpenError>([&] { back.LoadFromFile(missing); });
  EXPECT_TRUE(message.contains(missing)) << message.toStdString();
  EXPECT_TRUE(back.Equals(list));
}
