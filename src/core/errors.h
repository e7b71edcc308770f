#pragma once
// Bad input and failed file operations end the current action with one of
// these; the message always names the file concerned.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvalis {

// Length of the well-formed UTF-8 sequence that starts text (1 for an ASCII
// byte), or 0 when it is not one; its code point goes to *codePoint.
std::size_t Utf8Sequence(std::string_view text, unsigned* codePoint = nullptr);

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

// A run stopped on request (an interrupt of the command line) after a
// finished section; the message says which site and report were cut.
class RunStopped : public OrvalisError {
 public:
  using OrvalisError::OrvalisError;
};

// "path: what" with the system's reason for the last failed call appended.
std::string describeSystemError(const std::string& path, const std::string& what);

// text in double quotes for a message: printable characters and well-formed
// UTF-8 as they are, quotes and backslashes escaped, every other byte (NUL,
// control characters, stray bytes of another encoding) as an escape such as
// \x00, cut after limit bytes with "..." so that a huge token cannot flood
// the message.
std::string Quoted(std::string_view text, std::size_t limit = 40);

// A name for a message (a file, a column, a variable): as it is when every
// character of it shows, else Quoted in full, so that a line end or another
// control character in it can neither break the message nor hide in it
// ("a\nb.dat" is shown as "\"a\\nb.dat\"").
std::string Shown(std::string_view name);

}  // namespace orvalis
