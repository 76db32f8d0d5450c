/*
 * Implements a list of strings, each with an untyped object pointer. TStrings provides name=value
 * lookup, line-based and delimited text, stream and file loading and persistence, using only
 * per-item calls such as Get, Count, InsertObject and Delete. Multi-step changes run inside Bulk,
 * which nests BeginUpdate and EndUpdate around a counter; SetUpdateState is called only when the
 * counter leaves or returns to zero. TStringList stores the items in FList, keeps them ordered
 * when FSorted is set (binary search plus a duplicate policy), and holds back OnChange during an
 * update so only one fires at the end. Its Bulk restores FList when a duplicate is refused
 * mid-change.
 */
#include "platform/Strings.h"

#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"

#include <QStringDecoder>

#include <algorithm>
#include <numeric>
#include <vector>

namespace plo {

namespace {

// Written after every item, including the last.
const QString kLineBreak = QStringLiteral("\r\n");

// Any code unit up to the space counts, so tabs and other control characters are treated as
// spaces.
bool IsSpace(QChar c) { return c.unicode() <= u' '; }

// Reads a quoted item starting at text[pos] (the opening quote). Doubled quotes stand for
// one; an unterminated item runs to the end of the text. Leaves pos after the closing quote.
QString ExtractQuoted(const QString& text, qsizetype& pos, QChar quote) {
  QString out;
  // Example: in `"a""b",c` from position 0 the result is a"b, and pos stops at the comma (index
  // 6).
  ++pos;
  const qsizetype n = text.size();
  while (pos < n) {
    const QChar c = text.at(pos);
    if (c == quote) {
      if (pos + 1 < n && text.at(pos + 1) == quote) {
        out += quote;
        pos += 2;
        continue;
      }
      ++pos;
      return out;
    }
    out += c;
    ++pos;
  }
  return out;
}

// Doubles each embedded quote: a"b becomes "a""b".
QString Quoted(const QString& s, QChar quote) {
  QString out;
  out.reserve(s.size() + 2);
  out += quote;
  for (QChar c : s) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

// Text bytes as read from a file: a byte-order mark decides, else UTF-8 when it is valid.
QString DecodeLoadedText(const QByteArray& bytes) {
  // The UTF-8 mark is stripped before decoding, and the FF FE mark selects UTF-16LE. Without a
  // mark, invalid UTF-8 falls back to Latin-1, which maps every byte and cannot fail. A stateless
  // decoder reports errors over the whole input.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
  if (bytes.startsWith("\xFF\xFE")) return DecodeText(bytes.mid(2), teUTF16LE);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) return QString::fromLatin1(bytes);
  return text;
}

}  // namespace

// ---- TStrings ----------------------------------------------------------------------------

void TStrings::ListIndexError(int index) { throw EListError(PlatformConsts::SListIndexError.arg(index)); }

// Returns the index it appended at, which is Count() before the insert.
int TStrings::AddObject(const QString& s, void* object) {
  const int index = Count();
  InsertObject(index, s, object);
  return index;
}

// Generic replacement by delete and reinsert, keeping the item's object. Bulk makes the two steps
// count as one update.
void TStrings::Put(int index, const QString& s) {
  void* object = GetObject(index);
  Bulk([&] {
    Delete(index);
    InsertObject(index, s, object);
  });
}

// The generic list stores no objects: it only checks the range and answers null.
void* TStrings::GetObject(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return nullptr;
}

// Checks the range and discards the object.
void TStrings::PutObject(int index, void*) {
  if (index < 0 || index >= Count()) ListIndexError(index);
}

// A hook called only when updating starts or ends; the generic list does nothing there.
void TStrings::SetUpdateState(bool) {}

// Every lookup and sort goes through this, so FCaseSensitive decides equality and order
// everywhere.
int TStrings::CompareStrings(const QString& a, const QString& b) const {
  return QString::compare(a, b, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// EndUpdate runs on both paths, so the update count stays balanced when `change` throws; the
// exception is then rethrown.
void TStrings::Bulk(const std::function<void()>& change) {
  BeginUpdate();
  try {
    change();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Both items are read before anything changes, so a bad index raises before either is modified.
void TStrings::Exchange(int index1, int index2) {
  const QString s1 = Get(index1), s2 = Get(index2);
  void* o1 = GetObject(index1);
  void* o2 = GetObject(index2);
  Bulk([&] {
    Put(index1, s2);
    PutObject(index1, o2);
    Put(index2, s1);
    PutObject(index2, o1);
  });
}

// Delete followed by insert at newIndex leaves the item at newIndex in the final list. For a b c
// d, Move(0, 2) gives b c a d.
void TStrings::Move(int curIndex, int newIndex) {
  if (newIndex < 0 || newIndex >= Count()) ListIndexError(newIndex);
  if (curIndex == newIndex) {
    Get(curIndex);  // still an error when out of range
    return;
  }
  const QString s = Get(curIndex);
  void* object = GetObject(curIndex);
  Bulk([&] {
    Delete(curIndex);
    InsertObject(newIndex, s, object);
  });
}

// Returns the first match in list order.
int TStrings::IndexOf(const QString& s) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

// Splits on the first separator, so a=b=c has the name a. Items without a separator never match.
int TStrings::IndexOfName(const QString& name) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    const QString s = Get(i);
    const qsizetype p = s.indexOf(FNameValueSeparator);
    if (p >= 0 && CompareStrings(s.left(p), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const void* object) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

// Empty when the item has no separator.
QString TStrings::Names(int index) const {
  const QString s = Get(index);
  const qsizetype p = s.indexOf(FNameValueSeparator);
  return p >= 0 ? s.left(p) : QString();
}

// Everything after the first separator: a=b=c yields b=c.
QString TStrings::ValueFromIndex(int index) const {
  const QString s = Get(index);
  const qsizetype p = s.indexOf(FNameValueSeparator);
  return p >= 0 ? s.mid(p + 1) : QString();
}

void TStrings::SetValueFromIndex(int index, const QString& value) {
  // An empty value deletes the item. An item without a separator has an empty name and becomes
  // =value.
  if (value.isEmpty()) Delete(index);
  else ReplaceItem(index, Names(index) + FNameValueSeparator + value);
}

QString TStrings::Values(const QString& name) const {
  const int index = IndexOfName(name);
  return index >= 0 ? ValueFromIndex(index) : QString();
}

// Only the first item with the name is affected. An empty value deletes it, and an absent name is
// appended rather than inserted.
void TStrings::SetValues(const QString& name, const QString& value) {
  const int index = IndexOfName(name);
  if (value.isEmpty()) {
    if (index >= 0) Delete(index);
  } else if (index < 0) {
    Add(name + FNameValueSeparator + value);
  } else {
    ReplaceItem(index, name + FNameValueSeparator + value);
  }
}

// Example: a and b give a\r\nb\r\n; an empty list gives an empty string.
QString TStrings::Text() const {
  QString text;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    text += Get(i);
    text += kLineBreak;
  }
  return text;
}

// CR, LF and CRLF each end one line, and a break at the end adds no empty item. So a\r\n\nb yields
// a, an empty item and b, while \n\r counts as two breaks.
void TStrings::SetText(const QString& text) {
  Bulk([&] {
    Clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
      const qsizetype start = i;
      while (i < n && text.at(i) != u'\r' && text.at(i) != u'\n') ++i;
      Add(text.mid(start, i - start));
      if (i < n && text.at(i) == u'\r') ++i;
      if (i < n && text.at(i) == u'\n') ++i;
    }
  });
}

QString TStrings::GetDelimited(QChar delimiter, QChar quote) const {
  const int n = Count();
  // A lone empty item is written as two quotes, because writing nothing would read back as an
  // empty list.
  if (n == 1 && Get(0).isEmpty()) return QString(2, quote);
  QString text;
  for (int i = 0; i < n; ++i) {
    const QString s = Get(i);
    // Without strict delimiting, whitespace and control characters force quotes, since
    // SetDelimited would otherwise split on them. Example: a b and c become "a b",c.
    const bool needsQuotes = std::any_of(s.begin(), s.end(), [&](QChar c) {
      return c == quote || c == delimiter || (!FStrictDelimiter && IsSpace(c));
    });
    if (i > 0) text += delimiter;
    text += needsQuotes ? Quoted(s, quote) : s;
  }
  return text;
}

// Without strict delimiting, leading spaces are skipped and a space ends an unquoted item, so a b
// reads as two items. Between delimiters, a,,b gives an empty middle item, and empty text gives an
// empty list.
void TStrings::SetDelimited(const QString& text, QChar delimiter, QChar quote) {
  Bulk([&] {
    Clear();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    auto skipSpaces = [&] {
      if (!FStrictDelimiter)
        while (pos < n && IsSpace(text.at(pos))) ++pos;
    };
    skipSpaces();
    while (pos < n) {
      if (text.at(pos) == quote) {
        Add(ExtractQuoted(text, pos, quote));
      } else {
        const qsizetype start = pos;
        while (pos < n && text.at(pos) != delimiter && (FStrictDelimiter || !IsSpace(text.at(pos)))) ++pos;
        Add(text.mid(start, pos - start));
      }
      skipSpaces();
      if (pos < n && text.at(pos) == delimiter) {
        // A delimiter at the very end closes an empty last item.
        if (pos + 1 == n) Add(QString());
        ++pos;
        skipSpaces();
      }
    }
  });
}

QString TStrings::DelimitedText() const { return GetDelimited(FDelimiter, FQuoteChar); }
void TStrings::SetDelimitedText(const QString& text) { SetDelimited(text, FDelimiter, FQuoteChar); }
// Comma and double quote are fixed here regardless of FDelimiter and FQuoteChar, but
// FStrictDelimiter still applies.
QString TStrings::CommaText() const { return GetDelimited(QLatin1Char(','), QLatin1Char('"')); }
void TStrings::SetCommaText(const QString& text) { SetDelimited(text, QLatin1Char(','), QLatin1Char('"')); }

void TStrings::BeginUpdate() {
  // Calls nest: only the outermost BeginUpdate reaches SetUpdateState.
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  PloAssert(FUpdateCount > 0, QStringLiteral("EndUpdate without a matching BeginUpdate"));
  // Only the call that brings the count back to zero reaches SetUpdateState.
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::AddStrings(const TStrings& strings) {
  if (&strings == this) {
    // Appending to itself would chase its own growing end.
    const int n = Count();
    std::vector<std::pair<QString, void*>> items;
    items.reserve(size_t(n));
    for (int i = 0; i < n; ++i) items.emplace_back(Get(i), GetObject(i));
    Bulk([&] {
      for (const auto& [s, object] : items) AddObject(s, object);
    });
    return;
  }
  // Objects are copied along with strings, and one Bulk groups all the additions into one update.
  Bulk([&] {
    for (int i = 0, n = strings.Count(); i < n; ++i) AddObject(strings.Get(i), strings.GetObject(i));
  });
}

PLO_PUBLISH(TStrings, TPersistent, table) {}

PLO_PUBLISH(TStringList, TStrings, table) {}

// Stores the items as a list named Strings. On reading, every string is collected before the list
// is cleared, so a failed read leaves the current items untouched.
void TStrings::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  filer.DefineProperty(
      QStringLiteral("Strings"),
      [this](TReader& reader) {
        reader.ReadListBegin();
        QStringList items;
        while (!reader.EndOfList()) items.append(reader.ReadString());
        reader.ReadListEnd();
        Bulk([&] {
          Clear();
          for (const QString& item : items) Add(item);
        });
      },
      [this](TWriter& writer) {
        writer.WriteListBegin();
        for (int i = 0, n = Count(); i < n; ++i) writer.WriteString(Get(i));
        writer.WriteListEnd();
      },
      Count() > 0);
}

// Non-list sources go to the base class, and assigning to itself does nothing. Items and objects
// are copied, then the delimiter, quote, separator and strict-delimiter settings.
void TStrings::Assign(const TPersistent& persistent) {
  const auto* other = dynamic_cast<const TStrings*>(&persistent);
  if (!other) {
    TPersistent::Assign(persistent);
    return;
  }
  const TStrings& source = *other;
  if (&source == this) return;
  Bulk([&] {
    Clear();
    AddStrings(source);
  });
  FDelimiter = source.FDelimiter;
  FQuoteChar = source.FQuoteChar;
  FNameValueSeparator = source.FNameValueSeparator;
  FStrictDelimiter = source.FStrictDelimiter;
}

// Compares strings exactly with !=, whatever FCaseSensitive says, and ignores objects.
bool TStrings::Equals(const TStrings& other) const {
  const int n = Count();
  if (n != other.Count()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

void TStrings::LoadFromStream(TStream& stream) {
  // Reads from the current position to the end, not from the start. With nothing left the list is
  // cleared.
  const int64_t size = stream.Remaining();
  QByteArray bytes(qsizetype(size), Qt::Uninitialized);
  stream.ReadBuffer(bytes.data(), size, "text");
  SetText(DecodeLoadedText(bytes));
}

void TStrings::SaveToStream(TStream& stream, TTextEncoding encoding) const {
  QByteArray bytes;
  // Only UTF-16LE gets a mark (FF FE), which is what lets DecodeLoadedText recognise it; UTF-8 and
  // Latin-1 are written without one.
  if (encoding == teUTF16LE) bytes = QByteArray("\xFF\xFE", 2);
  bytes += EncodeText(Text(), encoding);
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TStrings::LoadFromFile(const QString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStrings::SaveToFile(const QString& fileName, TTextEncoding encoding) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file, encoding);
}

// ---- TStringList -------------------------------------------------------------------------

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
}

void TStringList::CheckNotSorted() const {
  // Refuses operations that place an item at a chosen index, because they would break the sort
  // order.
  if (FSorted) throw EListError(PlatformConsts::SSortedListError);
}

// Outside an update, each change announces itself. Inside one, only the first change fires
// OnChanging and marks FChangePending, so the matching OnChange comes once from SetUpdateState.
void TStringList::Changing() {
  if (UpdateCount() == 0) {
    if (OnChanging) OnChanging(*this);
  } else if (!FChangePending) {
    FChangePending = true;
    if (OnChanging) OnChanging(*this);
  }
}

void TStringList::Changed() {
  // Held back during an update; the pending flag covers it.
  if (UpdateCount() == 0 && OnChange) OnChange(*this);
}

void TStringList::SetUpdateState(bool updating) {
  // Fires a single OnChange at the end of the outermost update, and only if some change happened
  // during it.
  if (updating || !FChangePending) return;
  FChangePending = false;
  if (OnChange) OnChange(*this);
}

QString TStringList::Get(int index) const {
  CheckIndex(index);
  return FList[index].FString;
}

void TStringList::Put(int index, const QString& s) {
  // A new string could land out of order, so sorted lists refuse it; ReplaceItem handles them
  // instead.
  CheckNotSorted();
  CheckIndex(index);
  Changing();
  FList[index].FString = s;
  Changed();
}

void* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return FList[index].FObject;
}

// Allowed on sorted lists, since the order depends only on the strings.
void TStringList::PutObject(int index, void* object) {
  CheckIndex(index);
  Changing();
  FList[index].FObject = object;
  Changed();
}

// Does no checks; callers validate the index first. Index Count() appends.
void TStringList::InsertItem(int index, const QString& s, void* object) {
  Changing();
  FList.insert(index, TStringItem{s, object});
  Changed();
}

int TStringList::AddObject(const QString& s, void* object) {
  int index = Count();
  // Find returns the insertion point even when the string is absent.
  if (FSorted) {
    if (Find(s, index)) {
      switch (FDuplicates) {
        case dupIgnore:
          return index;
        case dupError:
          throw EListError(PlatformConsts::SDuplicateString);
        case dupAccept:
          // After the equal items, so that equal strings keep the order they came in.
          while (index < Count() && CompareStrings(FList.at(index).FString, s) == 0) ++index;
          break;
      }
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::InsertObject(int index, const QString& s, void* object) {
  CheckNotSorted();
  // Index Count() is accepted and appends.
  if (index < 0 || index > Count()) ListIndexError(index);
  InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  FList.remove(index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no notification.
  if (FList.isEmpty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckNotSorted();
  CheckIndex(index1);
  CheckIndex(index2);
  if (index1 == index2) return;
  Changing();
  // One swap moves both strings and objects as a single change, instead of the four separate
  // writes the generic version makes.
  FList.swapItemsAt(index1, index2);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  CheckNotSorted();
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  Changing();
  const auto first = FList.begin();
  // For a b c d e, Move(1, 3) rotates b c d into c d b, giving a c d b e. Move(3, 1) rotates b c d
  // into d b c, giving a d b c e.
  if (curIndex < newIndex) std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
  else std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
  Changed();
}

// An unsorted list is searched linearly, with index set to Count() on a miss. A sorted list uses
// lower_bound, so index is the insertion point: searching a c e for d gives 2 and false.
bool TStringList::Find(const QString& s, int& index) const {
  if (!FSorted) {
    for (int i = 0, n = Count(); i < n; ++i) {
      if (CompareStrings(FList[i].FString, s) == 0) {
        index = i;
        return true;
      }
    }
    index = Count();
    return false;
  }
  const auto it = std::lower_bound(FList.cbegin(), FList.cend(), s, [this](const TStringItem& item, const QString& key) {
    return CompareStrings(item.FString, key) < 0;
  });
  index = int(it - FList.cbegin());
  return it != FList.cend() && CompareStrings(it->FString, s) == 0;
}

int TStringList::IndexOf(const QString& s) const {
  int index = -1;
  // Goes through Find, so a sorted list is searched by bisection.
  return Find(s, index) ? index : -1;
}

// On a sorted list the item is removed and re-added with its object, so it may end up at another
// index. If a duplicate is refused, Bulk puts the old items back.
void TStringList::ReplaceItem(int index, const QString& s) {
  if (!FSorted) {
    Put(index, s);
    return;
  }
  CheckIndex(index);
  void* object = FList[index].FObject;
  Bulk([&] {
    Delete(index);
    AddObject(s, object);
  });
}

void TStringList::Bulk(const std::function<void()>& change) {
  // Only a sorted list that refuses duplicates can fail half-way through.
  const bool mayFail = FSorted && FDuplicates == dupError;
  QList<TStringItem> saved;
  if (mayFail) saved = FList;  // shared until the change detaches the list
  BeginUpdate();
  try {
    change();
  } catch (...) {
    // The pending flag set during the failed change survives, so EndUpdate still fires OnChange
    // after the restore.
    if (mayFail) FList = std::move(saved);
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStringList::SortItems() {
  if (FList.size() < 2) return;
  Changing();
  // A stable sort keeps equal strings in their previous relative order, matching the order
  // dupAccept keeps them in.
  std::stable_sort(FList.begin(), FList.end(), [this](const TStringItem& a, const TStringItem& b) {
    return CompareStrings(a.FString, b.FString) < 0;
  });
  Changed();
}

void TStringList::Sort() {
  // A sorted list is already in order.
  if (!FSorted) SortItems();
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  // Sorted lists are left as they are, and lists with fewer than two items fire no notification.
  // `compare` receives the list and two item indexes.
  if (FSorted || FList.size() < 2) return;
  // The comparison reads the list by index, so the items stay in place while an order
  // of their indexes is sorted, and are rearranged once at the end.
  std::vector<int> order(FList.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  QList<TStringItem> sorted;
  sorted.reserve(FList.size());
  for (int i : order) sorted.push_back(FList[i]);
  Changing();
  FList = std::move(sorted);
  Changed();
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == FSorted) return;
  // Items are sorted before the flag is set, and duplicates already present are kept whatever
  // FDuplicates says. Turning sorting off keeps the current order.
  if (sorted) SortItems();
  FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == CaseSensitive()) return;
  TStrings::SetCaseSensitive(caseSensitive);
  // Case changes the order: case-sensitively B (0x42) sorts before a (0x61), while
  // case-insensitively a sorts first.
  if (FSorted) SortItems();
}

}  // namespace plo
