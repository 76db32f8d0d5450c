#pragma once
// Start-up registration of the library's classes.
//
// The one place where a lower layer reaches up: the platform's TComponent constructor and
// its class lookup (GetClass) call PloEnsureInitialized, so that every layer's classes are
// registered before the first component exists or the first class is looked up by name.
// The layer check (cmake/CheckLayers.cmake) allows exactly this include.

namespace plo {

// Registers every unit's classes (components, canvases, series types, functions, tools,
// animations, filters, export formats) in dependency order. Runs once per process; the
// class registry and the first component created call it, so users never have to.
void PloInitialize();

// Takes out again what the units' registrations offer for the process's lifetime (the
// function gallery's entries), in the reverse order. Runs at exit, once PloInitialize ran.
void PloFinalize();

// Calls PloInitialize once (and arranges for PloFinalize at exit); a call made while registration is running (on the same
// thread) returns at once.
void PloEnsureInitialized();

}  // namespace plo
