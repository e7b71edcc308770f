#pragma once
// How classes look outside a report: as a word for CF's flag_meanings and as
// a colour on a map. Both are fixed for each class text, so that maps of
// different runs and grids can be compared side by side.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/tables.h"

namespace orvalis {

// The class texts as CF flag_meanings words: letters, digits and "_" (each
// run of other characters one "_"), never empty and all different, so that
// "Subtropical moist forest" reads Subtropical_moist_forest.
std::vector<std::string> FlagWords(std::span<const ClassText> texts);

// The colour of each class, 0xRRGGBB: the Koeppen classes (codes, climate
// names and vegetation) in the palette of Beck et al. (2018, Scientific Data
// 5:180214) that Koeppen maps commonly use; every other class in hues spread
// round the colour wheel in the class order.
std::vector<std::uint32_t> ClassColours(std::span<const ClassText> texts);

}  // namespace orvalis
