/*
 * Builds message text: a system failure with errno's reason, and quoting of names and tokens so
 * that control bytes and ill-formed UTF-8 show as escapes. Utf8Sequence decodes one sequence
 * strictly. The local utf8Sequence narrows it to printable multi-byte characters, which Quoted
 * copies raw and Shown accepts. Shown falls back on Quoted over the whole name when any byte fails
 * both tests.
 */
#include "core/errors.h"

#include <cerrno>
#include <cstring>

namespace orvalis {

std::string describeSystemError(const std::string& path, const std::string& what) {
  const int error = errno;
  std::string msg = (path.empty() ? std::string("(no file name)") : Shown(path)) + ": " + what;
  if (error != 0) msg += " (" + std::string(std::strerror(error)) + ")";
  return msg;
}

namespace {

// Length of the printable multi-byte UTF-8 sequence that starts text, or 0:
// C1 control characters (U+0080 to U+009F) count as not printable.
std::size_t utf8Sequence(std::string_view t) {
  unsigned cp = 0;
  const std::size_t n = Utf8Sequence(t, &cp);
  // The two bytes C2 85 decode to U+0085, below 0xA0, so this returns 0 and Quoted writes them as
  // \xc2\x85.
  return n < 2 || cp < 0xA0 ? 0 : n;
}

}  // namespace

std::size_t Utf8Sequence(std::string_view t, unsigned* codePoint) {
  if (t.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  unsigned cp = 0, min = 0;
  if (c < 0x80)
    n = 1, cp = c;
  else if (c >= 0xC2 && c <= 0xDF)
    n = 2, cp = c & 0x1Fu, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, cp = c & 0x0Fu, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, cp = c & 0x07u, min = 0x10000;
  else
    return 0;
  if (t.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (b(i) & 0x3Fu);
  }
  // min rejects overlong forms, such as E0 80 80 spelling 0 in three bytes, and the surrogate
  // range D800..DFFF is never a valid code point.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (codePoint != nullptr) *codePoint = cp;
  return n;
}

std::string Quoted(std::string_view text, std::size_t limit) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size() && i < limit) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (const std::size_t n = utf8Sequence(text.substr(i)); n > 0) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
    ++i;
  }
  out += '"';
  // The ellipsis appears only when limit stopped the loop early; a multi-byte sequence started
  // just before limit can carry the copy up to three bytes past it.
  if (i < text.size()) out += "...";
  return out;
}

std::string Shown(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c < 0x7F) {
      ++i;
    } else if (const std::size_t n = utf8Sequence(name.substr(i)); n > 0) {
      i += n;
    } else {
      return Quoted(name, name.size());
    }
  }
  return std::string(name);
}

}  // namespace orvalis
