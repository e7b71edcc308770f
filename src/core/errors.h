#pragma once
// Bad input and failed file operations end the current action with one of
// these; the message always names the file concerned.

#include <stdexcept>
#include <string>

namespace orvalis {

class OrvalisError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened, created, read or written, or held something
// that is not what its format allows.
class IoError : public OrvalisError {
 public:
  using OrvalisError::OrvalisError;
};

// A typed entry field that does not hold a number.
class ConversionError : public OrvalisError {
 public:
  using OrvalisError::OrvalisError;
};

// A batch run stopped at a group; the message names the batch file, the
// group and the line, then the failure itself.
class BatchError : public IoError {
 public:
  using IoError::IoError;
};

// "path: what" with the system's reason for the last failed call appended.
std::string describeSystemError(const std::string& path, const std::string& what);

}  // namespace orvalis
