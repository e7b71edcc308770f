/*
 * Fixed-size arrays and matrices whose subscripts run over a chosen integer range Lo..Hi instead
 * of from zero, so that index i lands in slot i - Lo of a std::array. IndexedMatrix holds one
 * IndexedArray per row, so m[r][c] asserts and shifts the row first, then the column. The aliases
 * fix the ranges used elsewhere, such as months 1..12 and storage 0..12.
 */
#pragma once
// Arrays indexed the way climatologists count: months 1..12, January = 1,
// whatever the hemisphere. Bounds are checked in debug builds.

#include <array>
#include <cassert>
#include <string>

namespace orvalis {

template <class T, int Lo, int Hi>
struct IndexedArray {
  static_assert(Hi >= Lo);
  static constexpr int lo = Lo;
  static constexpr int hi = Hi;
  // Both ends count, so Storage with Lo = 0 and Hi = 12 has 13 slots.
  static constexpr int size = Hi - Lo + 1;
  std::array<T, size> v{};

  constexpr T& operator[](int i) {
    assert(i >= Lo && i <= Hi);
    // For Monthly, [1] reads v[0] and [12] reads v[11].
    return v[static_cast<std::size_t>(i - Lo)];
  }
  constexpr const T& operator[](int i) const {
    assert(i >= Lo && i <= Hi);
    return v[static_cast<std::size_t>(i - Lo)];
  }
  constexpr void fill(const T& x) { v.fill(x); }
  // Compares the two arrays element by element through v.
  constexpr bool operator==(const IndexedArray&) const = default;
};

template <class T, int RLo, int RHi, int CLo, int CHi>
struct IndexedMatrix {
  std::array<IndexedArray<T, CLo, CHi>, RHi - RLo + 1> rows{};
  constexpr IndexedArray<T, CLo, CHi>& operator[](int r) {
    assert(r >= RLo && r <= RHi);
    return rows[static_cast<std::size_t>(r - RLo)];
  }
  constexpr const IndexedArray<T, CLo, CHi>& operator[](int r) const {
    assert(r >= RLo && r <= RHi);
    return rows[static_cast<std::size_t>(r - RLo)];
  }
};

using Monthly = IndexedArray<double, 1, 12>;
using Month_Name = IndexedArray<const char*, 1, 12>;
using ImportData = IndexedMatrix<double, 1, 7, 1, 12>;
using Hemisphere = IndexedArray<double, 1, 180>;
using Storage = IndexedArray<double, 0, 12>;
using EMatrix = IndexedMatrix<double, 1, 9, 1, 6>;
using LAICount = IndexedArray<double, 1, 9>;
using BoxLimits = IndexedMatrix<double, 1, 93, 1, 8>;
using BoxTypes = IndexedArray<const char*, 1, 93>;
using BoxNTypes = IndexedArray<double, 1, 93>;
using BoxData = IndexedArray<double, 1, 8>;
using BoxITypes = IndexedArray<int, 1, 93>;

}  // namespace orvalis
