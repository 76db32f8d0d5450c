#pragma once
// Symbolic names of integer values (colour identifiers such as "clWhite"), used when
// properties are streamed and shown by name.
#include <QString>

namespace plo {

struct TIdentMap {
  bool (*IntToIdent)(int value, QString& ident);
  bool (*IdentToInt)(const QString& ident, int& value);
};

// The colour identifiers ("clWhite", "clBtnFace", "clNone", ...); defined with the colours.
const TIdentMap& ColorIdents();

}  // namespace plo
