#pragma once
// Symbolic names of integer values (colour identifiers such as "clWhite"), used when
// properties are streamed and shown by name.
#include <QString>

#include <span>

namespace plo {

struct TIdentMap {
  bool (*IntToIdent)(int value, QString& ident);
  bool (*IdentToInt)(const QString& ident, int& value);
};

// One row of an identifier table: a value and its name.
struct TIdentMapEntry {
  int Value;
  const char* Name;
};

// Looks a value up in a table (the first row with that value wins).
inline bool IntToIdent(int value, QString& ident, std::span<const TIdentMapEntry> map) {
  for (const TIdentMapEntry& e : map)
    if (e.Value == value) {
      ident = QString::fromLatin1(e.Name);
      return true;
    }
  return false;
}

// Looks a name up in a table, ignoring case as the library does.
inline bool IdentToInt(const QString& ident, int& value, std::span<const TIdentMapEntry> map) {
  for (const TIdentMapEntry& e : map)
    if (ident.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0) {
      value = e.Value;
      return true;
    }
  return false;
}

// The colour identifiers ("clWhite", "clBtnFace", "clNone", ...); defined with the colours.
const TIdentMap& ColorIdents();

}  // namespace plo
