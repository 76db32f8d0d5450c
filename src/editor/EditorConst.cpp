/*
 * Defines the editor layer's message texts with their default English wording, each as a plain
 * global QString that a program may reassign before the commander toolbar first reads it. The
 * strings marked with %s or %d are templates that callers fill in, so a replacement must keep the
 * same markers in the same order and kind.
 */
#include "editor/EditorConst.h"

namespace plo::EditorConst {

QString PloMsgNormal = QStringLiteral("Normal");
QString PloMsgRotate = QStringLiteral("Rotate");
QString PloMsgMove = QStringLiteral("Move");
QString PloMsgZoom = QStringLiteral("Zoom");
QString PloMsgDepth = QStringLiteral("Depth");
QString PloMsg3D = QStringLiteral("3D");
QString PloMsgEdit = QStringLiteral("Edit");
QString PloMsgPrint = QStringLiteral("Print");
QString PloMsgCopy = QStringLiteral("Copy");
QString PloMsgSave = QStringLiteral("Save");

QString PloMsgChart = QStringLiteral("Chart");
QString PloMsgPanel = QStringLiteral("Panel");
QString PloMsgNormalPie = QStringLiteral("Drag a Pie Slice to Explode it");
QString PloMsgNormalChart = QStringLiteral("Drag Left button to Zoom, Right button to Scroll");
QString PloMsgDragToRotate = QStringLiteral("Drag %s to Rotate");
QString PloMsgDragToMove = QStringLiteral("Drag %s to Move");
QString PloMsgDragToZoom = QStringLiteral("Drag %s to Zoom");
QString PloMsgDragToDepth = QStringLiteral("Drag %s to resize 3D");

QString PloMsgRotationValues = QStringLiteral("Rotation: %d\u00B0 Elevation: %d\u00B0");
QString PloMsgOffsetValues = QStringLiteral("Horiz.Offset: %d Vert.Offset: %d");
// In printf-style formatting %% yields a single percent sign, so this reads as a number followed
// by " %".
QString PloMsgZoomValue = QStringLiteral("Zoom: %d %%");
QString PloMsgDepthValue = QStringLiteral("3D: %d %%");
QString PloMsgSliceValues = QStringLiteral("Slice: %d Exploded: %d %%");

QString PloMsgNativeFiles = QStringLiteral("Plotwise Pro files");

}  // namespace plo::EditorConst
