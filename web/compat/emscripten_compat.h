#pragma once
// What Emscripten 3.1.6 (Debian 12) lacks of what the native build takes from
// its C++ library and from Linux, given to every file of the page's module.

#include <version>

#include <cerrno>
#include <cstdio>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <type_traits>
namespace std {
// libc++ 13 lacks bit_cast (C++20); the compiler has the builtin.
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(RENAME_NOREPLACE)
// No renameat2 in the browser's C library: a rename that may not replace
// then falls back to link and unlink, as on a file system without it.
#define RENAME_NOREPLACE (1 << 0)
inline int renameat2(int, const char*, int, const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}
#endif
