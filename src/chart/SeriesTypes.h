#pragma once
// The process-wide registry of series and function types offered by the library, and the
// lists of tool and animation-tool classes.
#include "platform/TypeInfo.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace plo {

class TChartSeries;

class TPloSeriesType {
public:
  const TClassInfo* SeriesClass = nullptr;    // none: the entry only offers a function
  const TClassInfo* FunctionClass = nullptr;  // none: a plain series type
  // Copies: a registration may pass a temporary. The message table is read once, when the
  // library registers its own types at start-up.
  QString Description;
  QString GalleryPage;
  int NumGallerySeries = 1;
  int SubIndex = 0;  // 0: the main entry of its class pair

  // The description on one line (carriage returns become spaces).
  QString Caption() const;
};

class TPloSeriesTypes {
public:
  int Count() const { return int(FItems.size()); }
  TPloSeriesType* operator[](int index) const { return FItems[size_t(index)].get(); }
  void Add(std::unique_ptr<TPloSeriesType> entry) { FItems.push_back(std::move(entry)); }
  void Delete(int index) { FItems.erase(FItems.begin() + index); }
  void Clear() { FItems.clear(); }
  // The series class of the first plain entry whose class name is `seriesClass`.
  const TClassInfo* Find(const QString& seriesClass) const;
  // The first plain entry of the class (with that sub-index when it is not 0).
  TPloSeriesType* Find(const TClassInfo* seriesClass, int subIndex) const;

private:
  std::vector<std::unique_ptr<TPloSeriesType>> FItems;
};

class TPloToolTypes {
public:
  int Count() const { return int(FItems.size()); }
  const TClassInfo* operator[](int index) const { return FItems[size_t(index)]; }
  int IndexOf(const TClassInfo* c) const;
  void Add(const TClassInfo* c) { FItems.push_back(c); }
  void Remove(const TClassInfo* c);

private:
  std::vector<const TClassInfo*> FItems;
};

TPloSeriesTypes& PloSeriesTypesList();
TPloToolTypes& PloToolTypesList();
TPloToolTypes& PloAnimationToolTypesList();

// The registry keeps its own copies of descriptions and gallery pages.

void RegisterSeriesType(const TClassInfo* seriesClass, const TClassInfo* functionClass, const QString& description,
                        int subIndex, int numGallerySeries, const QString& galleryPage);
void RegisterSeries(const TClassInfo& seriesClass, const QString& description, const QString& galleryPage,
                    int numGallerySeries);
void RegisterSeries(const TClassInfo& seriesClass, const QString& description);
void RegisterFunction(const TClassInfo& functionClass, const QString& description, const QString& galleryPage,
                      int numGallerySeries);
void RegisterFunction(const TClassInfo& functionClass, const QString& description);
void UnregisterSeries(std::initializer_list<const TClassInfo*> classes);
void UnregisterFunctions(std::initializer_list<const TClassInfo*> classes);
// The registered description of the series' class, or its class name.
QString SeriesTypeDescription(const TChartSeries& series);

void RegisterTools(std::initializer_list<const TClassInfo*> classes);
void UnregisterTools(std::initializer_list<const TClassInfo*> classes);
void RegisterAnimationTools(std::initializer_list<const TClassInfo*> classes);
void UnregisterAnimationTools(std::initializer_list<const TClassInfo*> classes);

}  // namespace plo
