/*
 * Defines the message table as mutable global QStrings in plo::PloConst, the definitions behind
 * the header's extern declarations. Most are whole texts; others are printf-style templates whose
 * %d and %s placeholders take values in the order they appear. Some are fragments that callers
 * join around values. \r splits gallery captions and a few messages into two lines. All are
 * namespace-scope objects of one translation unit, so they are initialised in the order defined
 * here, which the chart-file messages below rely on.
 */
#include "panel/PloConst.h"

namespace plo::PloConst {

// Replacing this after start-up reaches only code that reads it later; the chart-file messages
// below already hold the value it had when they were built.
QString NativeFileExtension = QStringLiteral("plo");

// A count of zero or less is reported with this text.
QString PloMsgValueListCountNegative = QStringLiteral("ValueList Count must be greater than zero.");
// One of three fragments with no placeholders; the count goes after this one and the array length
// after the second.
QString PloMsgValueListCountTooBig = QStringLiteral("ValueList Count (");
QString PloMsgValueListCountTooBig2 = QStringLiteral(") greater than array length (");
QString PloMsgValueListCountTooBig3 = QStringLiteral(").");
// Together with the next message, this bounds a delete from both sides: more than zero points,
// fewer than Count.
QString PloMsgDeleteQuantityTooBig = QStringLiteral("Quantity of data to delete must be less than Count.");
QString PloMsgDeleteQuantityPositive = QStringLiteral("Quantity of data points to delete must be greater than zero.");
// Two %d: the index, then the highest valid index.
QString PloMsgSeriesDeleteBounds = QStringLiteral("Series Delete: ValueIndex %d out of bounds (0 to %d).");
QString PloMsgAddArrayLengths = QStringLiteral("Series AddArray: %d X values but %d Y values.");
QString PloMsgAddPointsLists = QStringLiteral("Series AddPoints: %d arrays of values for %d value lists.");
// %s names the value list, then the entries found and the entries expected.
QString PloMsgAddPointsLength = QStringLiteral("Series AddPoints: %s holds %d entries, not %d.");
QString PloMsgPointIndexNegative = QStringLiteral("Series point index %d must not be negative.");
// The \r splits the text into two lines.
QString PloMsgMultiplierObsolete =
    QStringLiteral("Error: Multiplier property is obsolete.\rModify PloDefs (enable Multiplier) and recompile.");
QString PloMsgInvalidDataSource = QStringLiteral("No valid DataSource: %s");
QString PloMsgNoParentChartDataSource = QStringLiteral("No ParentChart to validate DataSource");
QString PloMsgCircularSeries = QStringLiteral("Circular Series dependences are not allowed");
QString PloMsgValuesX = QStringLiteral("X");
QString PloMsgValuesY = QStringLiteral("Y");
// A number pattern rather than a sentence, so replacing it changes how values are formatted, not a
// wording.
QString PloMsgDefaultValueFormat = QStringLiteral("#,##0.###");
QString PloMsgDefaultPercentFormat = QStringLiteral("##0.## %");
QString PloMsgPercentOf = QStringLiteral("%s of %s");
// Same as PloMsgPercentOf but with a line break before "of".
QString PloMsgPercentOfMultiLine = QStringLiteral("%s\rof %s");
QString PloMsgGalleryStandard = QStringLiteral("Standard");
QString PloMsgGalleryBar = QStringLiteral("Bar");
QString PloMsgThemeNotFound = QStringLiteral("Theme not found: %s");
QString PloMsgCursorTool = QStringLiteral("Cursor");
QString PloMsgCursorToolLong = QStringLiteral("Displays draggable Cursor lines on top of Series.");
QString PloMsgAnnotationTool = QStringLiteral("Annotation");
QString PloMsgAnnotationToolLong = QStringLiteral("Displays custom text at any location inside Chart.");
QString PloMsgGridBandTool = QStringLiteral("Grid Band");
// Two adjacent literals that the compiler joins into one string.
QString PloMsgGridBandToolLong = QStringLiteral(
    "Grid Band tool, use it to display a coloured rectangles (bands) at the grid lines of the specified axis and "
    "position.");
// The \r puts the caption on two lines in the gallery.
QString PloMsgGalleryHorizBar = QStringLiteral("Horizontal\rBar");
QString PloMsgPointIndexBounds = QStringLiteral("Series point index %d out of bounds (0 to %d).");
QString PloMsgSeriesNotInChart = QStringLiteral("Series %s is not in a chart");
// Two %d: the requested index, then the largest index that can be padded to.
QString PloMsgPointIndexTooBig = QStringLiteral("Series point index %d is too large to pad to (at most %d).");
QString PloMsgTooManySampleValues = QStringLiteral("Too many sample values: %d (at most %d).");
QString PloMsgPointsOutOfMemory = QStringLiteral("Not enough memory for series point index %d.");
// Two %d: the point index, then the character limit.
QString PloMsgLabelsTextFull = QStringLiteral("The label of series point index %d would take the labels past %d chars.");
// Three %d: rows, columns, then the shared limit.
QString PloMsgSpreadsheetTooLarge = QStringLiteral("Spreadsheet export: %d rows and %d columns, at most %d of each.");
QString PloMsgDataSourceNoFile = QStringLiteral("The data source has no file name.");
// Three %s that are filled in order; the "line %d" and "cell %s" texts below are shaped to fill
// the middle one.
QString PloMsgDataSourceAt = QStringLiteral("%s, %s: %s");
QString PloMsgDataSourceLine = QStringLiteral("line %d");
QString PloMsgDataSourceCell = QStringLiteral("cell %s");
// The quotes are escaped and print around the offending text.
QString PloMsgDataSourceNotNumber = QStringLiteral("\"%s\" is not a number");
QString PloMsgDataSourceNoValue = QStringLiteral("no value in column %d");
QString PloMsgDataSourceWrongFile = QStringLiteral("not a file of this kind");
// %d is a time in milliseconds.
QString PloMsgURLTimeout = QStringLiteral("no answer within %d ms");
QString PloMsgURLError = QStringLiteral("%s %s");

// Picture export formats and the export dialog
QString PloMsgExportNoPanel = QStringLiteral("Panel property is not set in Export format");
// The & marks the following letter as the menu accelerator.
QString PloMsgAsBitmap = QStringLiteral("as &Bitmap");
// Filter text in description|pattern pairs.
QString PloMsgBitmapFilter = QStringLiteral("Bitmaps (*.bmp)|*.bmp");
QString PloMsgAsMetafile = QStringLiteral("as &Metafile");
// Two description|pattern pairs in one filter, enhanced first.
QString PloMsgMetafileFilter = QStringLiteral("Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
QString PloMsgAsPNG = QStringLiteral("as &PNG");
QString PloMsgPNGFilter = QStringLiteral("PNG files (*.png)|*.png");
QString PloMsgAsJPEG = QStringLiteral("as &JPEG");
// One description with two patterns joined by ';'.
QString PloMsgJPEGFilter = QStringLiteral("JPEG files (*.jpg)|*.jpg;*.jpeg");
QString PloMsgAsSVG = QStringLiteral("as &SVG");
QString PloMsgSVGFilter = QStringLiteral("SVG files (*.svg)|*.svg");
QString PloMsgAsPDF = QStringLiteral("as P&DF");
QString PloMsgPDFFilter = QStringLiteral("PDF files (*.pdf)|*.pdf");
// %d is the mail error number.
QString PloMsgCannotEmail = QStringLiteral("Can not email Plotwise. Mail Error: %d");
// The leading space lets it be appended straight after the mail error text.
QString PloMsgCannotLogin = QStringLiteral(" (Cannot Login)");
QString PloMsgEmailSubject = QStringLiteral("Plotwise");

// Colour palettes
QString PloMsgPaletteDefault = QStringLiteral("Default");

// Panel
QString PloMsgUnknownPaintStage = QStringLiteral("Unknown paint stage: %s");
// %s is the stage's name.
QString PloMsgDuplicatePaintStage = QStringLiteral("Paint stage %s exists already");

// Series marks
QString PloMsgSeriesNumberedTitle = QStringLiteral("Series%d");

// Axes
QString PloMsgAxisMinAboveMax = QStringLiteral("Axis Minimum Value must be <= Maximum");
// Counterpart of the minimum check above, raised when the maximum is set below the minimum.
QString PloMsgAxisMaxBelowMin = QStringLiteral("Axis Maximum Value must be >= Minimum");
QString PloMsgAxisIncrementNegative = QStringLiteral("Axis increment must be >= 0");
// Rejects a logarithm base of 1 or of zero and below.
QString PloMsgAxisLogBase = QStringLiteral("Axis Logarithmic Base should be <> 1 and > 0");
QString PloMsgAxisLogNegative = QStringLiteral("Logarithmic Axis Min and Max values should be >= 0");

// Axis panel
QString PloMsgMaxPointsPerPage = QStringLiteral("MaxPointsPerPage must be >= 0");

// Chart
QString PloMsgDepthRightAxis = QStringLiteral("Depth Right");
// Used with the other axis names below where an axis must be named in text.
QString PloMsgDepthTopAxis = QStringLiteral("Depth Top");
QString PloMsgTopAxis = QStringLiteral("Top Axis");
QString PloMsgBottomAxis = QStringLiteral("Bottom Axis");
QString PloMsgRightAxis = QStringLiteral("Right Axis");
QString PloMsgLeftAxis = QStringLiteral("Left Axis");
// The first legend value must be above zero.
QString PloMsgLegendFirstValue = QStringLiteral("First Legend Value must be > 0");

// Stored series points
QString PloMsgSeriesDataFlags = QStringLiteral("Series data: unknown point flags %d.");
// Three %d: the point count, the bytes those points need, then the bytes left.
QString PloMsgSeriesDataTooShort = QStringLiteral("Series data: %d points need at least %d bytes, %d left.");
QString PloMsgSeriesDataCut = QStringLiteral("Series data: the block ends inside point %d.");
// %s names the handler; the second sentence tells the reader to use Release instead.
QString PloMsgSeriesFreedByHandler =
    QStringLiteral("A series was freed by its own %s handler: a handler frees its series with Release.");
// %d is the nesting limit.
QString PloMsgSeriesDetailTooDeep = QStringLiteral("Series detail: more than %d nested detail levels.");
// Two %d: the surplus bytes, then the point count.
QString PloMsgSeriesDataTooLong = QStringLiteral("Series data: %d bytes left after the last of %d points.");
// Two %d: the declared detail series, then the bytes left.
QString PloMsgSeriesDetailTooShort = QStringLiteral("Series detail: %d detail series declared, %d bytes left.");
// %s is the class name found in the stream.
QString PloMsgSeriesDetailNotSeries = QStringLiteral("Series detail: class %s is not a series class.");

// Native chart files (built once from the extension above, which is defined first)
QString PloMsgEmptyChartFile = QStringLiteral("Empty *.") + NativeFileExtension + QStringLiteral(" file");
QString PloMsgWrongChartFormat = QStringLiteral("Wrong *.") + NativeFileExtension + QStringLiteral(" file format");
QString PloMsgInvalidChartInFile = QStringLiteral("Invalid Chart in *.") + NativeFileExtension + QStringLiteral(" file");
QString PloMsgWrongChartText = QStringLiteral("Wrong chart text format: ");
// The %d for the surplus bytes sits in the first literal; the extension is joined in as plain
// text.
QString PloMsgChartFileTooLong = QStringLiteral("%d bytes left after the chart in *.") + NativeFileExtension + QStringLiteral(" file");
// %s names what was found outside the chart.
QString PloMsgChartFileOutside = QStringLiteral("%s in *.") + NativeFileExtension + QStringLiteral(" file is not part of the chart");

// Line series types
QString PloMsgGalleryFastLine = QStringLiteral("Fast\rLine");
QString PloMsgGalleryLine = QStringLiteral("Line");
QString PloMsgGalleryHorizLine = QStringLiteral("Horizontal\rLine");
QString PloMsgGalleryPoint = QStringLiteral("Point");
QString PloMsgGalleryArea = QStringLiteral("Area");
QString PloMsgGalleryHorizArea = QStringLiteral("Horizontal\rArea");

// Functions
QString PloMsgFunctionPeriod = QStringLiteral("Function Period should be >= 0");
// The bounds 1 and 20 appear here only as text.
QString PloMsgPolyDegreeRange = QStringLiteral("Polynomial degree must be between 1 and 20");
QString PloMsgCannotFit = QStringLiteral("Cannot process fitting");
// %s takes the Y value as text, not as a number.
QString PloMsgExpTrendNegative = QStringLiteral("Exponential trend: Y value %s has no logarithm");
// %s takes the X value as text, as in the exponential case.
QString PloMsgLogTrendNotPositive = QStringLiteral("Logarithmic trend: X value %s has no logarithm");
QString PloMsgGalleryExtended = QStringLiteral("Extended");
QString PloMsgFunctionAdd = QStringLiteral("Add");
QString PloMsgFunctionSubtract = QStringLiteral("Subtract");
QString PloMsgFunctionMultiply = QStringLiteral("Multiply");
QString PloMsgFunctionDivide = QStringLiteral("Divide");
QString PloMsgFunctionHigh = QStringLiteral("High");
QString PloMsgFunctionLow = QStringLiteral("Low");
QString PloMsgFunctionAverage = QStringLiteral("Average");
// Shown as the custom function's name.
QString PloMsgFunctionCustom = QStringLiteral("y = f(x)");
QString PloMsgFunctionMedian = QStringLiteral("Median");
QString PloMsgFunctionMode = QStringLiteral("Mode");
QString PloMsgFunctionSubset = QStringLiteral("Subset");
QString PloMsgFunctionPareto = QStringLiteral("Pareto");
QString PloMsgFunctionCount = QStringLiteral("Count");
QString PloMsgFunctionCumulative = QStringLiteral("Cumulative");
QString PloMsgFunctionCurveFitting = QStringLiteral("Curve Fitting");
QString PloMsgFunctionTrend = QStringLiteral("Trend");
QString PloMsgFunctionExpTrend = QStringLiteral("Exponential\rTrend");
QString PloMsgFunctionCorrelation = QStringLiteral("Correlation");
QString PloMsgFunctionSmoothing = QStringLiteral("Smoothing");
QString PloMsgFunctionDownSampling = QStringLiteral("Downsampling");


// The gallery caption and the value list name below are separate variables with the same text, so
// replacing one leaves the other unchanged.
QString PloMsgGalleryPie = QStringLiteral("Pie");
QString PloMsgValuesPie = QStringLiteral("Pie");
QString PloMsgPieOther = QStringLiteral("Other");
// Raised when the Other slice value is not finite.
QString PloMsgPieOtherValue = QStringLiteral("Other slice value must be a finite number");

}  // namespace plo::PloConst
