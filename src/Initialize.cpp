/*
 * PloEnsureInitialized guards PloInitialize with std::call_once and a thread-local flag.
 * PloInitialize calls each unit's Register function so that a class comes after those it uses.
 * After a run that succeeds, PloFinalize is queued with atexit to take out the function and export
 * entries. Other threads that call during registration wait inside call_once until it ends.
 */
#include "Initialize.h"

#include "canvas/Attributes.h"
#include "canvas/CanvasRegistry.h"
#include "canvas/FlatControls.h"
#include "canvas/VisualBlock.h"
#include "chart/Chart.h"
#include "chart/ChartGrid.h"
#include "chart/ChartTitle.h"
#include "chart/AnnotationTool.h"
#include "chart/ChartWall.h"
#include "chart/GridBandTool.h"
#include "chart/PageNavigator.h"
#include "chart/CursorTool.h"
#include "editor/Commander.h"
#include "editor/EditorComponents.h"
#include "engine/AxisPanel.h"
#include "engine/BSpline.h"
#include "engine/ChartAxis.h"
#include "engine/ChartFunction.h"
#include "engine/ChartSeries.h"
#include "engine/SeriesMarks.h"
#include "engine/Selected.h"
#include "engine/SeriesPointer.h"
#include "engine/TextShape.h"
#include "export/ExportFormats.h"
#include "filters/FilterEditor.h"
#include "filters/Filters.h"
#include "filters/ImageFiltered.h"
#include "filters/ImageFilters.h"
#include "functions/BasicFunctions.h"
#include "functions/FittingFunctions.h"
#include "functions/SmoothingFunctions.h"
#include "import/SeriesSourceFile.h"
#include "panel/PloPanel.h"
#include "panel/PreviewPanel.h"
#include "panel/Shapes.h"
#include "panel/Zoom.h"
#include "platform/Component.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Metafile.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "qt/ModelSource.h"
#include "series/AreaSeries.h"
#include "series/BarSeries.h"
#include "series/FastLineSeries.h"
#include "series/LineSeries.h"
#include "series/PieSeries.h"
#include "series/PointSeries.h"
#include "store/ChartStore.h"

#include <cstdlib>
#include <mutex>

namespace plo {

namespace {

// If the callable throws, call_once leaves this flag unset, so the next call tries the whole
// registration again.
std::once_flag InitializeOnce;
// A Register function that builds a TComponent calls PloEnsureInitialized again on this thread.
// Without this flag, that inner call would enter call_once on the same flag, which the standard
// leaves undefined.
thread_local bool Initializing = false;

// Only TComponent is registered here; the other platform units register through their own
// functions below.
void RegisterPlatformClasses() {
  RegisterClasses({&TComponent::StaticClass()});
}

}  // namespace

void PloInitialize() {
  // Each unit's Register function, layer by layer (platform, canvas and filters, panel,
  // engine, then the layers above), so a class is registered after those it uses.
  RegisterPlatformClasses();
  RegisterGraphics();
  RegisterMetafile();
  RegisterControls();
  RegisterForms();
  RegisterStdCtrls();
  RegisterComCtrls();
  RegisterButtons();
  RegisterExtCtrls();
  RegisterDialogs();
  RegisterAttributes();
  RegisterBaseFilters();
  RegisterImageFilters();
  RegisterImageFiltered();
  RegisterFilterEditor();
  RegisterCanvases();
  RegisterFlatControls();
  RegisterVisualBlock();
  RegisterZoomClasses();
  RegisterPanelClasses();
  RegisterPreviewPanel();
  RegisterShapes();
  RegisterTextShapes();
  RegisterSelected();
  RegisterSeriesPointer();
  RegisterSeriesMarks();
  RegisterSeriesDataClasses();
  RegisterFunctionClasses();
  RegisterBSpline();
  RegisterAxes();
  RegisterAxisPanel();
  RegisterChartTitles();
  RegisterChartWalls();
  RegisterBarSeries();
  RegisterChart();
  RegisterChartGrid();
  RegisterPageNavigator();
  // Tools in gallery order.
  RegisterCursorTool();
  RegisterAnnotationTool();
  RegisterGridBandTool();
  RegisterFastLineSeries();
  RegisterLineSeries();
  RegisterPointSeries();
  RegisterAreaSeries();
  RegisterPieSeries();
  RegisterChartStore();
  RegisterExportFormats();
  RegisterSeriesSources();
  RegisterBasicFunctions();
  RegisterFittingFunctions();
  RegisterSmoothingFunctions();
  RegisterEditorComponents();
  RegisterCommander();
  RegisterQtModelClasses();
}

// The functions come out in the reverse of their registration order; export formats go first.
void PloFinalize() {
  UnregisterExportFormats();
  UnregisterSmoothingFunctions();
  UnregisterFittingFunctions();
  UnregisterBasicFunctions();
}

void PloEnsureInitialized() {
  // This covers the nested call from a constructor during registration; classes registered so far
  // are already usable.
  if (Initializing) return;
  std::call_once(InitializeOnce, [] {
    Initializing = true;
    try {
      PloInitialize();
      // Registered after the registries were filled, so it runs before they are destroyed.
      std::atexit(PloFinalize);
    } catch (...) {
      Initializing = false;
      throw;
    }
    // Once cleared, later calls reach call_once, which returns at once because it has completed.
    Initializing = false;
  });
}

}  // namespace plo
