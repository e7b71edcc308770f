#pragma once
// What the models' tables share: the type of a class text and the open ends
// of a class range.

#include <limits>
#include <string_view>

namespace orvalis {

// A class text (a climate type, a vegetation type, a zone) as a model's table
// holds it: static text that lives as long as the program, so results carry
// it without allocating.
using ClassText = std::string_view;

// The bounds of a class range that is open at one end.
inline constexpr double kNoUpperBound = std::numeric_limits<double>::infinity();
inline constexpr double kNoLowerBound = -std::numeric_limits<double>::infinity();

}  // namespace orvalis
