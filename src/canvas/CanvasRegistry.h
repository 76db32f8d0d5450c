#pragma once
// The canvas class registry: the 3D canvas classes a panel can choose by name, and the
// process-wide default name ("TGDIPlusCanvas" once the anti-aliased canvas is registered).
#include "canvas/Canvas3D.h"

#include <functional>
#include <memory>

namespace plo {

struct TCanvasClass {
  QString Name;
  std::function<std::unique_ptr<TCanvas3D>()> Create;
  // Whether the class can draw on this machine (a probe, not an instance's state).
  std::function<bool()> IsAvailable;
};

void RegisterCanvas(TCanvasClass canvasClass);
void UnregisterCanvas(const QString& name);
int CanvasClassCount();
const TCanvasClass* CanvasClass(int index);
// Case-insensitive; null when no class of that name is registered.
const TCanvasClass* FindCanvasClass(const QString& name);

QString DefaultCanvasName();
void SetDefaultCanvasName(const QString& name);

// A canvas of the named class; an empty, unknown or unavailable name gives the plain
// canvas (TPloCanvas3D).
std::unique_ptr<TCanvas3D> CreateCanvasByName(const QString& name);

// Registers the plain and the anti-aliased canvas and makes the anti-aliased one the
// default. Called by PloInitialize.
void RegisterCanvases();

}  // namespace plo
