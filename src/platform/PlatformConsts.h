#pragma once
// The platform layer's own user-visible messages. They are variables, not literals,
// so a program can localise them at start-up before any of them is used.
#include <QString>

namespace plo::PlatformConsts {

// Streams
extern QString SReadError;           // "Stream read error"
extern QString SWriteError;          // "Stream write error"
extern QString SReadPastEnd;         // %1 bytes expected, %2 what, %3 offset, %4 bytes left
extern QString SFOpenError;          // %1 file name
extern QString SFCreateError;        // %1 file name
extern QString SSeekNotSupported;

// Component streaming
extern QString SInvalidImage;        // "Invalid stream format"
extern QString SInvalidImageAt;      // %1 what was expected, %2 offset
extern QString SUnknownPropertyType; // %1 value tag, %2 offset
extern QString SInvalidPropertyValue;
extern QString SInvalidPropertyPath;
extern QString SUnknownProperty;     // %1 property name
extern QString SClassNotFound;       // %1 class name
extern QString SDuplicateClass;      // %1 class name
extern QString SAncestorNotFound;
extern QString SUnknownIdentifier;   // %1 identifier
extern QString SUnresolvedReference; // %1 name
extern QString SPropertyReadOnly;    // %1 property
extern QString SPropertyKindMismatch;// %1 property
extern QString SPropertyOutOfRange;  // %1 property path, %2 value, %3 lowest, %4 highest
extern QString SParseError;          // %1 message, %2 line

// Components
extern QString SDuplicateName;       // %1 name
extern QString SInvalidName;         // %1 name
extern QString SNameTooLong;         // %1 name, %2 its length in bytes, %3 the most a stream holds
extern QString SReservedName;        // %1 name
extern QString SListIndexError;      // %1 index

// Lists
extern QString SDuplicateString;
extern QString SSortedListError;

// Conversions
extern QString SInvalidFloat;        // %1 text
extern QString SInvalidInteger;      // %1 text
extern QString SInvalidFormat;       // %1 format
extern QString SInvalidDate;
extern QString SInvalidOp;          // "Invalid floating point operation"

// Streams (continued)
extern QString SSeekBeforeStart;     // %1 target position
extern QString SInvalidStreamSize;   // %1 size
extern QString SInvalidByteCount;    // %1 count
extern QString SSetSizeNotSupported;
extern QString SMemoryStreamError;   // %1 bytes requested
extern QString SWriteShort;          // %1 bytes, %2 offset, %3 bytes written
extern QString SFileResizeError;     // %1 file name, %2 size, %3 system message
extern QString SFileNotReadable;     // %1 file name
extern QString SFileNotWritable;     // %1 file name
extern QString SInvalidFileMode;     // %1 mode in hexadecimal
extern QString SFileSeekError;       // %1 position, %2 file name, %3 system message

// Graphics
extern QString SInvalidGraphic;      // %1 format name: the bytes are not a valid image
extern QString SUnknownExtension;    // %1 file extension
extern QString SScanLineIndex;       // %1 row, %2 height
extern QString SInvalidBitmapSize;   // %1 width, %2 height
extern QString SBitmapAllocation;    // %1 width, %2 height: the memory could not be had
extern QString SGraphicSaveError;    // %1 format name

// Controls, forms and the application
extern QString SControlParentSelf;   // a control cannot be its own parent
extern QString SCannotFocus;         // the control is invisible or disabled
extern QString SCannotShowModal;     // the form is already visible
extern QString SResNotFound;         // %1 resource name
extern QString SUnknownException;

// Grids
extern QString SGridIndexError;      // %1 the row or column asked for
extern QString SGridCountError;      // %1 the row or column count asked for (at least 1)
extern QString SFixedColTooBig;      // %1 fixed columns asked for: fewer than the columns
extern QString SFixedRowTooBig;      // %1 fixed rows asked for: fewer than the rows
extern QString SGridSizeError;       // %1 a negative width, height or line width

// Printer, clipboard, metafiles
extern QString SNoDefaultPrinter;
extern QString SPrinterIndexError;   // %1 index, %2 printer count
extern QString SPrinting;            // a document is already being printed
extern QString SNotPrinting;
extern QString SPrintStartError;     // %1 target (printer or file name)
extern QString SInvalidBitmapHeader; // the bytes are not a BMP with an information header
extern QString SInvalidResolution;   // %1 dots per inch
extern QString SInvalidMetafile;
extern QString SAssignError;         // %1 source class, %2 destination

}  // namespace plo::PlatformConsts
