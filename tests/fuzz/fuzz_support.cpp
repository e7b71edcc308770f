#include "fuzz_support.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace orvalis::fuzz {

const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::exists("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                         : std::filesystem::temp_directory_path();
    auto path = base / ("orvalis-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool HasNonFiniteNumber(std::string_view report) {
  // "nan" or "inf" not inside a word: the class texts are words
  // ("information"), a broken number stands alone or after a sign. The line
  // with the site name is the input's own text and is not looked at.
  constexpr std::string_view kNameLine = "Contains climate data for: ";
  if (const std::size_t at = report.find(kNameLine); at != std::string_view::npos) {
    const std::size_t end = report.find('\n', at);
    const std::string_view before = report.substr(0, at);
    const std::string_view after = end == std::string_view::npos ? std::string_view() : report.substr(end);
    return HasNonFiniteNumber(before) || HasNonFiniteNumber(after);
  }
  auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i + 3 <= report.size(); ++i) {
    const std::string_view w = report.substr(i, 3);
    const bool hit = (w == "nan" || w == "inf" || w == "NaN" || w == "INF");
    if (!hit) continue;
    const bool before = i > 0 && isLetter(report[i - 1]);
    const bool after = i + 3 < report.size() && isLetter(report[i + 3]);
    if (!before && !after) return true;
  }
  return false;
}

void Fail(const std::string& why) {
  std::fprintf(stderr, "fuzz check failed: %s\n", why.c_str());
  std::abort();
}

}  // namespace orvalis::fuzz
