#pragma once
// The library's message table: every user-visible text of the charting units, as
// variables that a program may replace (localise) at start-up before using the library.
// The platform layer's own messages live in platform/PlatformConsts.h, the canvas layer's
// in canvas/CanvasConst.h.
#include <QString>

namespace plo::PloConst {

// The extension of native chart files, without the dot; messages that name files use it.
extern QString NativeFileExtension;

// ---- series data (value lists, series, master-detail, series type registry) ----
extern QString PloMsgValueListCountNegative;   // "ValueList Count must be greater than zero."
extern QString PloMsgValueListCountTooBig;     // "ValueList Count (" count ") greater than array length (" len ")."
extern QString PloMsgValueListCountTooBig2;
extern QString PloMsgValueListCountTooBig3;
extern QString PloMsgDeleteQuantityTooBig;     // "Quantity of data to delete must be less than Count."
extern QString PloMsgDeleteQuantityPositive;   // "Quantity of data points to delete must be greater than zero."
extern QString PloMsgSeriesDeleteBounds;       // "Series Delete: ValueIndex %d out of bounds (0 to %d)."
extern QString PloMsgAddArrayLengths;          // "Series AddArray: %d X values but %d Y values."
extern QString PloMsgAddPointsLists;           // "Series AddPoints: %d arrays of values for %d value lists."
extern QString PloMsgAddPointsLength;          // "Series AddPoints: %s holds %d entries, not %d."
extern QString PloMsgPointIndexNegative;       // "Series point index %d must not be negative."
extern QString PloMsgMultiplierObsolete;
extern QString PloMsgInvalidDataSource;        // "No valid DataSource: %s"
extern QString PloMsgNoParentChartDataSource;  // "No ParentChart to validate DataSource"
extern QString PloMsgCircularSeries;           // "Circular Series dependences are not allowed"
extern QString PloMsgValuesX;                  // "X"
extern QString PloMsgValuesY;                  // "Y"
extern QString PloMsgDefaultValueFormat;       // "#,##0.###"
extern QString PloMsgDefaultPercentFormat;     // "##0.## %"
extern QString PloMsgPercentOf;                // "%s of %s"
extern QString PloMsgPercentOfMultiLine;       // "%s" CR "of %s"
extern QString PloMsgGalleryStandard;          // "Standard"
extern QString PloMsgGalleryBar;               // "Bar"
extern QString PloMsgThemeNotFound;            // "Theme not found: %s"
extern QString PloMsgCursorTool;               // "Cursor"
extern QString PloMsgCursorToolLong;           // "Displays draggable Cursor lines on top of Series."
extern QString PloMsgAnnotationTool;           // "Annotation"
extern QString PloMsgAnnotationToolLong;       // "Displays custom text at any location inside Chart."
extern QString PloMsgGridBandTool;             // "Grid Band"
extern QString PloMsgGridBandToolLong;         // "Grid Band tool, use it to display a coloured rectangles (bands) at ..."
extern QString PloMsgGalleryHorizBar;          // "Horizontal" CR "Bar"
extern QString PloMsgPointIndexBounds;          // "Series point index %d out of bounds (0 to %d)."
extern QString PloMsgSeriesNotInChart;          // "Series %s is not in a chart"
extern QString PloMsgPointIndexTooBig;          // "Series point index %d is too large to pad to (at most %d)."
extern QString PloMsgTooManySampleValues;       // "Too many sample values: %d (at most %d)."
extern QString PloMsgPointsOutOfMemory;         // "Not enough memory for series point index %d."
extern QString PloMsgLabelsTextFull;            // "The label of series point index %d would take the labels past %d chars."

// Colour palettes
extern QString PloMsgPaletteDefault;            // "Default": the first entry of a palette chooser

// Panel
extern QString PloMsgUnknownPaintStage;         // "Unknown paint stage: %s"
extern QString PloMsgDuplicatePaintStage;       // "Paint stage %s exists already"

// Series marks
extern QString PloMsgSeriesNumberedTitle;       // "Series%d": an unnamed, untitled series by its place

// Axes
extern QString PloMsgAxisMinAboveMax;           // "Axis Minimum Value must be <= Maximum"
extern QString PloMsgAxisMaxBelowMin;           // "Axis Maximum Value must be >= Minimum"
extern QString PloMsgAxisIncrementNegative;     // "Axis increment must be >= 0"
extern QString PloMsgAxisLogBase;               // "Axis Logarithmic Base should be <> 1 and > 0"
extern QString PloMsgAxisLogNegative;           // "Logarithmic Axis Min and Max values should be >= 0"

// Axis panel
extern QString PloMsgMaxPointsPerPage;          // "MaxPointsPerPage must be >= 0"

// Chart
extern QString PloMsgDepthRightAxis;            // "Depth Right": the depth axis' name when its title is empty
extern QString PloMsgDepthTopAxis;              // "Depth Top"
extern QString PloMsgTopAxis;                   // "Top Axis"
extern QString PloMsgBottomAxis;                // "Bottom Axis"
extern QString PloMsgRightAxis;                 // "Right Axis"
extern QString PloMsgLeftAxis;                  // "Left Axis"
extern QString PloMsgLegendFirstValue;          // "First Legend Value must be > 0"

// Stored series points ("Data" and "Detail" blocks of the native chart format)
extern QString PloMsgSeriesDataFlags;           // "Series data: unknown point flags %d."
extern QString PloMsgSeriesDataTooShort;        // "Series data: %d points need at least %d bytes, %d left."
extern QString PloMsgSeriesDataCut;             // "Series data: the block ends inside point %d."
extern QString PloMsgSeriesFreedByHandler;      // "A series was freed by its own %s handler: ..."
extern QString PloMsgSeriesDetailTooDeep;       // "Series detail: more than %d nested detail levels."
extern QString PloMsgSeriesDataTooLong;         // "Series data: %d bytes left after the last of %d points."
extern QString PloMsgSeriesDetailTooShort;      // "Series detail: %d detail series declared, %d bytes left."
extern QString PloMsgSeriesDetailNotSeries;     // "Series detail: class %s is not a series class."

// Native chart files
extern QString PloMsgEmptyChartFile;            // "Empty *.plo file"
extern QString PloMsgWrongChartFormat;          // "Wrong *.plo file format"
extern QString PloMsgInvalidChartInFile;        // "Invalid Chart in *.plo file"
extern QString PloMsgWrongChartText;            // "Wrong chart text format: " followed by the line
extern QString PloMsgChartFileTooLong;           // "%d bytes left after the chart in *.plo file"
extern QString PloMsgChartFileOutside;          // "%s in *.plo file is not part of the chart"

// Data exporters and importers
extern QString PloMsgSpreadsheetTooLarge;      // "Spreadsheet export: %d rows and %d columns, at most %d of each."
extern QString PloMsgDataSourceNoFile;         // "The data source has no file name."
extern QString PloMsgDataSourceAt;             // "%s, %s: %s": the file or address, where in it, what is wrong
extern QString PloMsgDataSourceLine;           // "line %d"
extern QString PloMsgDataSourceCell;           // "cell %s"
extern QString PloMsgDataSourceNotNumber;      // "\"%s\" is not a number"
extern QString PloMsgDataSourceNoValue;        // "no value in column %d"
extern QString PloMsgDataSourceWrongFile;      // "not a file of this kind"
extern QString PloMsgURLTimeout;               // "no answer within %d ms"
extern QString PloMsgURLError;                 // "%s %s": the address and the network's message

// Picture export formats and the export dialog
extern QString PloMsgExportNoPanel;            // "Panel property is not set in Export format"
extern QString PloMsgAsBitmap;                 // "as &Bitmap"
extern QString PloMsgBitmapFilter;             // "Bitmaps (*.bmp)|*.bmp"
extern QString PloMsgAsMetafile;               // "as &Metafile"
extern QString PloMsgMetafileFilter;           // "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf"
extern QString PloMsgAsPNG;                    // "as &PNG"
extern QString PloMsgPNGFilter;                // "PNG files (*.png)|*.png"
extern QString PloMsgAsJPEG;                   // "as &JPEG"
extern QString PloMsgJPEGFilter;               // "JPEG files (*.jpg)|*.jpg;*.jpeg"
extern QString PloMsgAsSVG;                    // "as &SVG"
extern QString PloMsgSVGFilter;                // "SVG files (*.svg)|*.svg"
extern QString PloMsgAsPDF;                    // "as P&DF"
extern QString PloMsgPDFFilter;                // "PDF files (*.pdf)|*.pdf"
extern QString PloMsgCannotEmail;              // "Can not email Plotwise. Mail Error: %d"
extern QString PloMsgCannotLogin;              // " (Cannot Login)": after the mail error 3
extern QString PloMsgEmailSubject;             // "Plotwise": the subject and the attachment's name

// Line series types
extern QString PloMsgGalleryFastLine;           // "Fast" CR "Line"
extern QString PloMsgGalleryLine;               // "Line"
extern QString PloMsgGalleryHorizLine;          // "Horizontal" CR "Line"
extern QString PloMsgGalleryPoint;              // "Point"
extern QString PloMsgGalleryArea;               // "Area"
extern QString PloMsgGalleryHorizArea;          // "Horizontal" CR "Area"

// Functions
extern QString PloMsgFunctionPeriod;            // "Function Period should be >= 0"
extern QString PloMsgPolyDegreeRange;           // "Polynomial degree must be between 1 and 20"
extern QString PloMsgCannotFit;                 // "Cannot process fitting"
extern QString PloMsgExpTrendNegative;          // "Exponential trend: Y value %s has no logarithm"
extern QString PloMsgLogTrendNotPositive;       // "Logarithmic trend: X value %s has no logarithm"
extern QString PloMsgGalleryExtended;           // "Extended"
extern QString PloMsgFunctionAdd;               // "Add"
extern QString PloMsgFunctionSubtract;          // "Subtract"
extern QString PloMsgFunctionMultiply;          // "Multiply"
extern QString PloMsgFunctionDivide;            // "Divide"
extern QString PloMsgFunctionHigh;              // "High"
extern QString PloMsgFunctionLow;               // "Low"
extern QString PloMsgFunctionAverage;           // "Average"
extern QString PloMsgFunctionCustom;            // "y = f(x)"
extern QString PloMsgFunctionMedian;            // "Median"
extern QString PloMsgFunctionMode;              // "Mode"
extern QString PloMsgFunctionSubset;            // "Subset"
extern QString PloMsgFunctionPareto;            // "Pareto"
extern QString PloMsgFunctionCount;             // "Count"
extern QString PloMsgFunctionCumulative;        // "Cumulative"
extern QString PloMsgFunctionCurveFitting;      // "Curve Fitting"
extern QString PloMsgFunctionTrend;             // "Trend"
extern QString PloMsgFunctionExpTrend;          // "Exponential" CR "Trend"
extern QString PloMsgFunctionCorrelation;       // "Correlation"
extern QString PloMsgFunctionSmoothing;         // "Smoothing"
extern QString PloMsgFunctionDownSampling;      // "Downsampling"


// Pie series
extern QString PloMsgGalleryPie;                // "Pie"
extern QString PloMsgValuesPie;                 // "Pie"
extern QString PloMsgPieOther;                  // "Other"
extern QString PloMsgPieOtherValue;             // "Other slice value must be a finite number"

}  // namespace plo::PloConst
