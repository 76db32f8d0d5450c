/*
 * Keeps three process-wide lists, each a function-local static: series and function type entries,
 * tool classes and animation-tool classes. Registering also adds the classes to the platform class
 * registry. A series-type registration with sub-index 0 is skipped when its class pair is already
 * listed, and a tool already listed is skipped. Lookups return the first match in registration
 * order. Removal of series entries walks the list from the end.
 */
#include "chart/SeriesTypes.h"

#include "engine/ChartSeries.h"
#include "panel/ColorPalettes.h"
#include "panel/PloConst.h"

#include <algorithm>

namespace plo {

QString TPloSeriesType::Caption() const {
  // Example: "Line\rSeries" becomes "Line Series".
  QString s = Description;
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return s;
}

const TClassInfo* TPloSeriesTypes::Find(const QString& seriesClass) const {
  // Entries that carry a function class are skipped, so only plain series types match the class
  // name.
  for (const auto& e : FItems)
    if (!e->FunctionClass && e->SeriesClass && e->SeriesClass->Name() == seriesClass) return e->SeriesClass;
  return nullptr;
}

TPloSeriesType* TPloSeriesTypes::Find(const TClassInfo* seriesClass, int subIndex) const {
  // A sub-index of 0 accepts any entry, so the first registered entry of the class wins.
  for (const auto& e : FItems)
    if (e->SeriesClass == seriesClass && !e->FunctionClass && (subIndex == 0 || e->SubIndex == subIndex))
      return e.get();
  return nullptr;
}

int TPloToolTypes::IndexOf(const TClassInfo* c) const {
  // Returns -1 when the class is not listed.
  auto it = std::find(FItems.begin(), FItems.end(), c);
  // The position is counted from the front, in registration order.
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TPloToolTypes::Remove(const TClassInfo* c) {
  const int i = IndexOf(c);
  if (i >= 0) FItems.erase(FItems.begin() + i);
}

TPloSeriesTypes& PloSeriesTypesList() {
  // Built on first use, so the list does not depend on the order in which static objects are
  // initialised.
  static TPloSeriesTypes list;
  return list;
}
TPloToolTypes& PloToolTypesList() {
  static TPloToolTypes list;
  return list;
}
TPloToolTypes& PloAnimationToolTypesList() {
  static TPloToolTypes list;
  return list;
}

void RegisterSeriesType(const TClassInfo* seriesClass, const TClassInfo* functionClass, const QString& description,
                        int subIndex, int numGallerySeries, const QString& galleryPage) {
  // The platform registry has a single group, which stored forms and charts are read with.
  if (seriesClass) RegisterClass(*seriesClass);
  // A function class is registered with the platform just as a series class is.
  if (functionClass) RegisterClass(*functionClass);
  TPloSeriesTypes& list = PloSeriesTypesList();
  // Only main entries are checked for duplicates. An entry with a non-zero sub-index is always
  // appended, even when the same one is already listed.
  if (subIndex == 0)
    for (int i = 0; i < list.Count(); ++i)
      if (list[i]->SeriesClass == seriesClass && list[i]->FunctionClass == functionClass) return;
  auto e = std::make_unique<TPloSeriesType>();
  e->SeriesClass = seriesClass;
  e->FunctionClass = functionClass;
  e->Description = description;
  e->GalleryPage = galleryPage;
  e->NumGallerySeries = numGallerySeries;
  e->SubIndex = subIndex;
  list.Add(std::move(e));
}

void RegisterSeries(const TClassInfo& seriesClass, const QString& description, const QString& galleryPage,
                    int numGallerySeries) {
  RegisterSeriesType(&seriesClass, nullptr, description, 0, numGallerySeries, galleryPage);
}
void RegisterSeries(const TClassInfo& seriesClass, const QString& description) {
  // The short form uses the standard gallery page and two gallery series.
  RegisterSeries(seriesClass, description, PloConst::PloMsgGalleryStandard, 2);
}
void RegisterFunction(const TClassInfo& functionClass, const QString& description, const QString& galleryPage,
                      int numGallerySeries) {
  RegisterSeriesType(nullptr, &functionClass, description, 0, numGallerySeries, galleryPage);
}
void RegisterFunction(const TClassInfo& functionClass, const QString& description) {
  RegisterFunction(functionClass, description, PloConst::PloMsgGalleryStandard, 2);
}

namespace {
template <class Pred>
void RemoveEntries(Pred pred) {
  TPloSeriesTypes& list = PloSeriesTypesList();
  // Walks from the end, so Delete(i) shifts only entries that have already been checked.
  for (int i = list.Count() - 1; i >= 0; --i)
    if (pred(*list[i])) list.Delete(i);
}
}  // namespace

void UnregisterSeries(std::initializer_list<const TClassInfo*> classes) {
  // Every entry with that series class is removed, whether it is a main entry, a sub-entry or a
  // function entry naming the class.
  for (const TClassInfo* c : classes) RemoveEntries([c](const TPloSeriesType& e) { return e.SeriesClass == c; });
}
void UnregisterFunctions(std::initializer_list<const TClassInfo*> classes) {
  for (const TClassInfo* c : classes) RemoveEntries([c](const TPloSeriesType& e) { return e.FunctionClass == c; });
}

QString SeriesTypeDescription(const TChartSeries& series) {
  // Sub-index 0 finds the first plain entry of exactly this class. A derived class with no entry
  // of its own falls back to its class name.
  if (const TPloSeriesType* e = PloSeriesTypesList().Find(&series.ClassType(), 0)) return e->Description;
  return series.ClassName();
}

namespace {
void RegisterIn(TPloToolTypes& list, std::initializer_list<const TClassInfo*> classes) {
  for (const TClassInfo* c : classes)
    if (list.IndexOf(c) < 0) {
      list.Add(c);
      RegisterClass(*c);
    }
}
void UnregisterIn(TPloToolTypes& list, std::initializer_list<const TClassInfo*> classes) {
  for (const TClassInfo* c : classes) {
    // Remove does nothing for a class that is not listed, but UnregisterClass still runs for it.
    list.Remove(c);
    UnregisterClass(*c);
  }
}
}  // namespace

void RegisterTools(std::initializer_list<const TClassInfo*> classes) { RegisterIn(PloToolTypesList(), classes); }
void UnregisterTools(std::initializer_list<const TClassInfo*> classes) { UnregisterIn(PloToolTypesList(), classes); }
void RegisterAnimationTools(std::initializer_list<const TClassInfo*> classes) {
  RegisterIn(PloAnimationToolTypesList(), classes);
}
void UnregisterAnimationTools(std::initializer_list<const TClassInfo*> classes) {
  UnregisterIn(PloAnimationToolTypesList(), classes);
}

}  // namespace plo
