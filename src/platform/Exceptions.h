#pragma once
// The library's exception hierarchy: one base class carrying a QString message.
#include <QString>
#include <exception>
#include <string>

namespace plo {

class Exception : public std::exception {
public:
  explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8().toStdString()) {}
  const QString& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FUtf8.c_str(); }

private:
  QString FMessage;
  std::string FUtf8;  // what() must return storage that lives as long as the exception
};

// A library assertion failed: a programming error. The message is exactly the caller's;
// where it failed is kept apart so that the text shown to users stays the library's.
class EAssertionFailed : public Exception {
public:
  EAssertionFailed(QString message, const char* file, int line)
      : Exception(std::move(message)), FFile(file), FLine(line) {}
  const char* File() const noexcept { return FFile; }
  int Line() const noexcept { return FLine; }

private:
  const char* FFile;
  int FLine;
};

class EConvertError : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EComponentError : public Exception { using Exception::Exception; };
class EPropertyError : public Exception { using Exception::Exception; };
class EClassNotFound : public Exception { using Exception::Exception; };
// A program resource (a form's stored description) that the program does not hold.
class EResNotFound : public Exception { using Exception::Exception; };
// A grid asked for a row or column it does not have, or for a size it cannot take.
class EInvalidGridOperation : public Exception { using Exception::Exception; };

// Streams and component streaming.
class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFilerError : public EStreamError { using EStreamError::EStreamError; };
class EParserError : public EStreamError { using EStreamError::EStreamError; };

[[noreturn]] inline void PloAssertFail(const QString& message, const char* file, int line) {
  throw EAssertionFailed(message, file, line);
}

}  // namespace plo

// Checks a programming invariant; on failure throws EAssertionFailed with `message`.
#define PloAssert(condition, message)                                    \
  do {                                                                   \
    if (!(condition)) ::plo::PloAssertFail((message), __FILE__, __LINE__); \
  } while (false)
