#pragma once
// The busy cursor over the whole application for the time a scope does long work (writing
// a file, drawing a large picture). The cursor shown before comes back when the scope ends,
// also when an exception leaves it; scopes nest.
#include "platform/Forms.h"

namespace plo {

class TBusyCursor {
public:
  TBusyCursor() : FSaved(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  ~TBusyCursor() { Screen->SetCursor(FSaved); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  TCursor FSaved;
};

}  // namespace plo
