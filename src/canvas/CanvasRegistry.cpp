/*
 * Keeps one process-wide list of named canvas factories and a default class name, with each access
 * guarded by one mutex. Names match case-insensitively: registering an existing name replaces that
 * entry in place, and a new name is appended. CreateCanvasByName looks a class up, probes it and
 * falls back to the plain canvas.
 */
#include "canvas/CanvasRegistry.h"

#include "canvas/GDIPlusCanvas.h"
#include "canvas/PloCanvas3D.h"

#include <mutex>
#include <vector>

namespace plo {

namespace {

struct TRegistry {
  std::mutex Lock;
  std::vector<TCanvasClass> Classes;
  QString DefaultName;
};

// A function-local static, so it is built on first use, even when a registration comes from
// another static initialiser.
TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void RegisterCanvas(TCanvasClass canvasClass) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  for (TCanvasClass& c : r.Classes)
    if (c.Name.compare(canvasClass.Name, Qt::CaseInsensitive) == 0) {
      c = std::move(canvasClass);
      return;
    }
  r.Classes.push_back(std::move(canvasClass));
}

void UnregisterCanvas(const QString& name) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  std::erase_if(r.Classes, [&](const TCanvasClass& c) { return c.Name.compare(name, Qt::CaseInsensitive) == 0; });
}

int CanvasClassCount() {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  return int(r.Classes.size());
}

const TCanvasClass* CanvasClass(int index) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  // The pointer refers into the vector and is used after the lock is released, so a later
  // RegisterCanvas or UnregisterCanvas may reallocate or remove its entry.
  return index >= 0 && index < int(r.Classes.size()) ? &r.Classes[size_t(index)] : nullptr;
}

const TCanvasClass* FindCanvasClass(const QString& name) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  for (const TCanvasClass& c : r.Classes)
    if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

QString DefaultCanvasName() {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  return r.DefaultName;
}

void SetDefaultCanvasName(const QString& name) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  r.DefaultName = name;
}

std::unique_ptr<TCanvas3D> CreateCanvasByName(const QString& name) {
  if (!name.isEmpty())
    if (const TCanvasClass* c = FindCanvasClass(name))
      if (!c->IsAvailable || c->IsAvailable())
        if (auto canvas = c->Create()) return canvas;
  return std::make_unique<TPloCanvas3D>();
}

void RegisterCanvases() {
  RegisterCanvas({QStringLiteral("TPloCanvas3D"), [] { return std::make_unique<TPloCanvas3D>(); }, [] { return true; }});
  RegisterCanvas({QStringLiteral("TGDIPlusCanvas"), [] { return std::make_unique<TGDIPlusCanvas>(); },
                  [] { return TGDIPlusCanvas::Available(); }});
  SetDefaultCanvasName(QStringLiteral("TGDIPlusCanvas"));
  RegisterClass(TPloGDIPlus::StaticClass());
}

}  // namespace plo
