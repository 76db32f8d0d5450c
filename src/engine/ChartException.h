#pragma once
// Errors of the data model and of the axes: bad input that the library refuses with its own
// message, leaving the user's data as it was.
#include "platform/Exceptions.h"

namespace plo {

class ChartException : public Exception { using Exception::Exception; };
class AxisException : public Exception { using Exception::Exception; };

}  // namespace plo
