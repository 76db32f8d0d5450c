#pragma once
// Start-up registration of the library's classes.

namespace plo {

// Registers every unit's classes (components, canvases, series types, functions, tools,
// animations, filters, export formats) in dependency order. Runs once per process; the
// class registry and the first component created call it, so users never have to.
void PloInitialize();

// Calls PloInitialize once; a call made while registration is running (on the same
// thread) returns at once.
void PloEnsureInitialized();

}  // namespace plo
