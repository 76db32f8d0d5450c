#pragma once
// String lists: TStrings, the general list of strings each with an untyped object
// pointer, and TStringList, the concrete list with sorting, duplicate control and change
// events.
//
// Indexes are 0-based; an index out of range raises EListError. Names and values are
// items of the form "name=value" (the separator is NameValueSeparator). String
// comparisons are ordinal on UTF-16 code units, case-insensitive unless CaseSensitive,
// so that sorting and look-ups give the same answer on every machine and locale.
#include "platform/Component.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QChar>
#include <QList>
#include <QString>

#include <functional>

namespace plo {

enum TDuplicates { dupIgnore, dupAccept, dupError };

// A persistent list: stored as the defined property "Strings", a list of its items.
class TStrings : public TPersistent {
  PLO_CLASS(TStrings)
public:
  TStrings() = default;
  ~TStrings() override = default;

  virtual int Count() const = 0;
  QString Strings(int index) const { return Get(index); }
  QString operator[](int index) const { return Get(index); }
  void SetStrings(int index, const QString& s) { Put(index, s); }
  // The caller's pointer stored beside an item; the list never owns or frees it.
  void* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, void* object) { PutObject(index, object); }

  // Both return the index the string ended up at.
  int Add(const QString& s) { return AddObject(s, nullptr); }
  virtual int AddObject(const QString& s, void* object);
  void Insert(int index, const QString& s) { InsertObject(index, s, nullptr); }
  // `index` may be Count() to append.
  virtual void InsertObject(int index, const QString& s, void* object) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int index1, int index2);
  // Takes the item at curIndex out and puts it back so that it ends up at newIndex.
  virtual void Move(int curIndex, int newIndex);
  // -1 when absent.
  virtual int IndexOf(const QString& s) const;
  int IndexOfName(const QString& name) const;
  int IndexOfObject(const void* object) const;

  // Name and value of an item "name=value"; both are empty when the item has no separator.
  QString Names(int index) const;
  QString ValueFromIndex(int index) const;
  // An empty value deletes the item.
  void SetValueFromIndex(int index, const QString& value);
  // The value of the first item with this name; empty when there is none.
  QString Values(const QString& name) const;
  // Replaces the value of the first item with this name, or adds "name=value"; an empty
  // value deletes the item.
  void SetValues(const QString& name, const QString& value);

  // Every item followed by CR LF.
  QString Text() const;
  // Splits at CR LF, LF or CR; a final line break does not start another item.
  void SetText(const QString& text);
  // DelimitedText with ',' and '"' whatever Delimiter and QuoteChar are.
  QString CommaText() const;
  void SetCommaText(const QString& text);
  // Items joined by Delimiter. An item containing the delimiter, the quote character or
  // (unless StrictDelimiter) a space or control character is quoted, its quote
  // characters doubled; a list of one empty item is written as two quote characters.
  QString DelimitedText() const;
  // The reverse; without StrictDelimiter unquoted spaces also separate items and spaces
  // around items are dropped.
  void SetDelimitedText(const QString& text);

  QChar Delimiter() const { return FDelimiter; }
  void SetDelimiter(QChar c) { FDelimiter = c; }
  QChar QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(QChar c) { FQuoteChar = c; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool strict) { FStrictDelimiter = strict; }
  QChar NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }
  bool CaseSensitive() const { return FCaseSensitive; }
  virtual void SetCaseSensitive(bool caseSensitive) { FCaseSensitive = caseSensitive; }

  // Brackets nest; change notifications are held back until the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // From another string list: copies the items, their objects and the delimiter settings.
  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;
  // Appends the items (and their objects) of `strings`.
  virtual void AddStrings(const TStrings& strings);
  // Same count and the same strings, compared exactly.
  bool Equals(const TStrings& other) const;

  // Replaces the items with the text from the stream's position to its end. A UTF-8 or
  // UTF-16LE byte-order mark chooses the encoding; without one the text is UTF-8, or
  // Latin-1 when it is not valid UTF-8.
  void LoadFromStream(TStream& stream);
  // Writes Text(); UTF-16LE starts with its byte-order mark, UTF-8 and Latin-1 have none.
  void SaveToStream(TStream& stream, TTextEncoding encoding = teUTF8) const;
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName, TTextEncoding encoding = teUTF8) const;

protected:
  virtual QString Get(int index) const = 0;
  virtual void Put(int index, const QString& s);
  virtual void* GetObject(int index) const;
  virtual void PutObject(int index, void* object);
  // Called with true when the outermost BeginUpdate starts and false when it ends.
  virtual void SetUpdateState(bool updating);
  // <0, 0, >0; honours CaseSensitive.
  virtual int CompareStrings(const QString& a, const QString& b) const;
  // Rewrites one item for SetValues; a sorted list moves it to its sorted place.
  virtual void ReplaceItem(int index, const QString& s) { Put(index, s); }
  // Runs a change of many items inside one update bracket. A list that can fail half-way
  // (a sorted list refusing a duplicate) puts its items back before the error leaves.
  virtual void Bulk(const std::function<void()>& change);

  [[noreturn]] static void ListIndexError(int index);

private:
  QString GetDelimited(QChar delimiter, QChar quote) const;
  void SetDelimited(const QString& text, QChar delimiter, QChar quote);

  QChar FDelimiter = QLatin1Char(',');
  QChar FQuoteChar = QLatin1Char('"');
  QChar FNameValueSeparator = QLatin1Char('=');
  bool FStrictDelimiter = false;
  bool FCaseSensitive = false;
  int FUpdateCount = 0;
};

// One entry of a TStringList.
struct TStringItem {
  QString FString;
  void* FObject = nullptr;
};

}  // namespace plo

// Items are moved with memmove when the list opens or closes a gap.
Q_DECLARE_TYPEINFO(plo::TStringItem, Q_RELOCATABLE_TYPE);

namespace plo {

class TStringList;
// Compares the items at index1 and index2 of the list: <0, 0 or >0.
using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

class TStringList : public TStrings {
  PLO_CLASS(TStringList)
public:
  TStringList() = default;
  ~TStringList() override = default;

  int Count() const override { return int(FList.size()); }
  int AddObject(const QString& s, void* object) override;
  void InsertObject(int index, const QString& s, void* object) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;
  int IndexOf(const QString& s) const override;

  // True when present; `index` is then its first occurrence, otherwise the place where
  // it would be inserted. Binary search on a sorted list, a scan otherwise.
  bool Find(const QString& s, int& index) const;

  // Sorting a sorted list does nothing: it is already in order. Both sorts are stable.
  void Sort();
  void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const { return FSorted; }
  // Turning sorting on sorts the list; Insert, SetStrings, Exchange and Move then raise
  // EListError and additions go to their sorted place (after equal items).
  void SetSorted(bool sorted);
  // How a sorted list treats an addition equal to an existing item: dupIgnore keeps the
  // list as it is, dupAccept adds it, dupError raises EListError. Unsorted lists accept all.
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
  void SetCaseSensitive(bool caseSensitive) override;

  // Fired once per change, before and after it; inside BeginUpdate/EndUpdate, OnChanging
  // fires at the first change and OnChange once at the outermost EndUpdate.
  TEvent<TStringList&> OnChanging;
  TEvent<TStringList&> OnChange;

protected:
  QString Get(int index) const override;
  void Put(int index, const QString& s) override;
  void* GetObject(int index) const override;
  void PutObject(int index, void* object) override;
  void SetUpdateState(bool updating) override;
  void ReplaceItem(int index, const QString& s) override;
  void Bulk(const std::function<void()>& change) override;

  void Changing();
  void Changed();

private:
  void CheckIndex(int index) const;
  void CheckNotSorted() const;
  void InsertItem(int index, const QString& s, void* object);
  void SortItems();

  QList<TStringItem> FList;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FChangePending = false;  // a change happened inside the current update bracket
};

}  // namespace plo
