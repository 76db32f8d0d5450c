/*
 * The platform's message texts as namespace-scope QString objects, filled in before main runs and
 * replaceable at run time. Callers use them as format templates and fill the %n markers with
 * QString::arg. Namespace-scope objects in different translation units have no set order of
 * initialisation, so these are meant to be read from main onward, not by other static
 * initialisers.
 */
#include "platform/PlatformConsts.h"

namespace plo::PlatformConsts {

// Each chained .arg call fills the lowest-numbered marker still left, so arguments go in marker
// order. A translation may move the markers within the sentence, but it must keep every one of
// them.
QString SReadError = QStringLiteral("Stream read error");
QString SWriteError = QStringLiteral("Stream write error");
// Filled with four chained .arg calls: the byte count asked for, what was being read, the offset,
// and the bytes remaining.
QString SReadPastEnd = QStringLiteral("Stream read error: expected %1 byte(s) of %2 at offset %3, but only %4 remain");
QString SFOpenError = QStringLiteral("Cannot open file \"%1\"");
QString SFCreateError = QStringLiteral("Cannot create file \"%1\"");
QString SSeekNotSupported = QStringLiteral("Stream does not support seeking");

// The bare form of SInvalidImageAt, for a failure that has no known offset to report.
QString SInvalidImage = QStringLiteral("Invalid stream format");
QString SInvalidImageAt = QStringLiteral("Invalid stream format: expected %1 at offset %2");
QString SUnknownPropertyType = QStringLiteral("Invalid stream format: unknown value tag %1 at offset %2");
QString SInvalidPropertyValue = QStringLiteral("Invalid property value");
QString SInvalidPropertyPath = QStringLiteral("Invalid property path");
QString SUnknownProperty = QStringLiteral("Property %1 does not exist");
QString SClassNotFound = QStringLiteral("Class %1 not found");
QString SDuplicateClass = QStringLiteral("A class named %1 already exists");
QString SAncestorNotFound = QStringLiteral("Ancestor for '%1' not found");
// Repeats the SInvalidPropertyValue prefix, so both messages begin with the same words.
QString SUnknownIdentifier = QStringLiteral("Invalid property value: unknown identifier '%1'");
QString SUnresolvedReference = QStringLiteral("Unresolved component reference '%1'");
QString SPropertyReadOnly = QStringLiteral("Property %1 is read-only");
QString SPropertyKindMismatch = QStringLiteral("Invalid property value for %1");
QString SPropertyOutOfRange = QStringLiteral("Invalid property value for %1: %2 is not between %3 and %4");
QString SParseError = QStringLiteral("%1 on line %2");

QString SDuplicateName = QStringLiteral("A component named %1 already exists");
QString SInvalidName = QStringLiteral("'%1' is not a valid component name");
// %2 and %3 are byte counts, not character counts.
QString SNameTooLong = QStringLiteral("Name '%1' is %2 bytes long; a component stream holds at most %3");
QString SReservedName = QStringLiteral("'%1' cannot be a component name: the text form reads it as a value");
QString SListIndexError = QStringLiteral("List index out of bounds (%1)");

QString SDuplicateString = QStringLiteral("String list does not allow duplicates");
QString SSortedListError = QStringLiteral("Operation not allowed on sorted list");

QString SInvalidFloat = QStringLiteral("'%1' is not a valid floating point value");
QString SInvalidInteger = QStringLiteral("'%1' is not a valid integer value");
QString SInvalidFormat = QStringLiteral("Format '%1' invalid or incompatible with argument");
QString SInvalidDate = QStringLiteral("Invalid argument to date encode");
QString SInvalidOp = QStringLiteral("Invalid floating point operation");

// %1 is the position that was asked for, which can be negative.
QString SSeekBeforeStart = QStringLiteral("Invalid stream position %1: before the start of the stream");
QString SInvalidStreamSize = QStringLiteral("Invalid stream size %1");
QString SInvalidByteCount = QStringLiteral("Invalid byte count %1");
QString SSetSizeNotSupported = QStringLiteral("Stream size cannot be changed");
QString SMemoryStreamError = QStringLiteral("Out of memory while expanding memory stream to %1 bytes");
QString SWriteShort = QStringLiteral("Stream write error: %1 byte(s) at offset %2, only %3 written");
QString SFileResizeError = QStringLiteral("Cannot set the size of file \"%1\" to %2 bytes. %3");
QString SFileNotReadable = QStringLiteral("File \"%1\" was not opened for reading");
QString SFileNotWritable = QStringLiteral("File \"%1\" was not opened for writing");
// The "$" is literal text and sits in front of the mode, which the caller formats as hexadecimal.
QString SInvalidFileMode = QStringLiteral("Invalid file mode $%1");
QString SFileSeekError = QStringLiteral("Cannot move to position %1 in file \"%2\". %3");

QString SInvalidGraphic = QStringLiteral("Bitmap image is not valid (%1)");
QString SUnknownExtension = QStringLiteral("Unknown picture file extension (.%1)");
QString SScanLineIndex = QStringLiteral("Scan line index out of range: %1 (height %2)");
// Metafile's SetSize fills this with .arg(width).arg(height), so SetSize(3, -1) raises "Invalid
// bitmap size 3 x -1".
QString SInvalidBitmapSize = QStringLiteral("Invalid bitmap size %1 x %2");
QString SBitmapAllocation = QStringLiteral("Not enough memory for a bitmap of %1 x %2");
QString SGraphicSaveError = QStringLiteral("Cannot write the image as %1");

QString SControlParentSelf = QStringLiteral("A control cannot have itself as its parent");
QString SCannotFocus = QStringLiteral("Cannot focus a disabled or invisible window");
QString SGridIndexError = QStringLiteral("Grid index out of range (%1)");
QString SGridCountError = QStringLiteral("A grid needs at least one row and one column (%1 asked)");
QString SFixedColTooBig = QStringLiteral("Fixed column count must be less than column count (%1 asked)");
QString SFixedRowTooBig = QStringLiteral("Fixed row count must be less than row count (%1 asked)");
QString SGridSizeError = QStringLiteral("Grid sizes cannot be negative (%1)");
QString SCannotShowModal = QStringLiteral("Cannot make a visible window modal");
QString SResNotFound = QStringLiteral("Resource %1 not found");
QString SUnknownException = QStringLiteral("Unknown exception");

QString SNoDefaultPrinter = QStringLiteral("There is no default printer currently selected");
// %1 is the rejected index and %2 is the number of printers, in that order.
QString SPrinterIndexError = QStringLiteral("Printer index %1 out of range (%2 printers)");
QString SPrinting = QStringLiteral("Printing in progress");
QString SNotPrinting = QStringLiteral("Printer is not currently printing");
QString SPrintStartError = QStringLiteral("Cannot start printing on \"%1\"");
QString SInvalidBitmapHeader = QStringLiteral("Bitmap header is not valid");
QString SInvalidResolution = QStringLiteral("Invalid resolution %1 dots per inch");
// Raised by TMetafile::LoadFromStream when QSvgRenderer rejects the bytes.
QString SInvalidMetafile = QStringLiteral("Metafile is not valid");
QString SAssignError = QStringLiteral("Cannot assign a %1 to a %2");

}  // namespace plo::PlatformConsts
