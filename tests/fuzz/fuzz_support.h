#pragma once
// What the fuzz targets share: a private scratch folder in memory, files
// written and read back as bytes, and the check that a report holds no
// number that is not finite.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvalis::fuzz {

// A folder of this process under /dev/shm (or the temporary folder), made
// once and emptied by the caller as it needs.
const std::filesystem::path& ScratchFolder();

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// Whether a report shows "nan" or "inf" where a number stands. A fuzz target
// aborts on it, so that the fuzzer counts it as a crash.
bool HasNonFiniteNumber(std::string_view report);

// Ends the process the way the fuzzer records as a failure, with a reason.
[[noreturn]] void Fail(const std::string& why);

}  // namespace orvalis::fuzz
