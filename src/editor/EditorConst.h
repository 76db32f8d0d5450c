#pragma once
// The editor layer's message table: the texts the commander toolbar shows (hints, the
// label during a drag, the save dialog's filter), as variables a program may replace
// (localise) at start-up before using the library.
#include <QString>

namespace plo::EditorConst {

// ---- button hints
extern QString PloMsgNormal;   // "Normal"
extern QString PloMsgRotate;   // "Rotate"
extern QString PloMsgMove;     // "Move"
extern QString PloMsgZoom;     // "Zoom"
extern QString PloMsgDepth;    // "Depth"
extern QString PloMsg3D;       // "3D"
extern QString PloMsgEdit;     // "Edit"
extern QString PloMsgPrint;    // "Print"
extern QString PloMsgCopy;     // "Copy"
extern QString PloMsgSave;     // "Save"

// ---- what a drag in the pressed mode does; %s is PloMsgChart or PloMsgPanel
extern QString PloMsgChart;            // "Chart"
extern QString PloMsgPanel;            // "Panel"
extern QString PloMsgNormalPie;        // "Drag a Pie Slice to Explode it"
extern QString PloMsgNormalChart;      // "Drag Left button to Zoom, Right button to Scroll"
extern QString PloMsgDragToRotate;     // "Drag %s to Rotate"
extern QString PloMsgDragToMove;       // "Drag %s to Move"
extern QString PloMsgDragToZoom;       // "Drag %s to Zoom"
extern QString PloMsgDragToDepth;      // "Drag %s to resize 3D"

// ---- the values during a drag
extern QString PloMsgRotationValues;   // "Rotation: %d° Elevation: %d°"
extern QString PloMsgOffsetValues;     // "Horiz.Offset: %d Vert.Offset: %d"
extern QString PloMsgZoomValue;        // "Zoom: %d %%"
extern QString PloMsgDepthValue;       // "3D: %d %%"
extern QString PloMsgSliceValues;      // "Slice: %d Exploded: %d %%"

// ---- the save dialog
extern QString PloMsgNativeFiles;      // "Plotwise Pro files"

}  // namespace plo::EditorConst
