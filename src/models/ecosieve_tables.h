#pragma once
// The plant forms of the ECOSIEVE model with their dominance classes and
// their climatic limits on eight variables. Source: E. O. Box (1981),
// Macroclimate and Plant Forms: An Introduction to Predictive Modeling in
// Phytogeography, Tasks for Vegetation Science 1, Junk, The Hague.
//
// Limits are inclusive. kNoLimit marks a side without a limit; a limit counts
// as absent when it lies below kAbsentBelow.

#include <array>
#include <string_view>

#include "core/tables.h"

namespace orvalis {

// The eight climate variables, numbered 1..8 in the order of the limit columns.
enum class BoxVariable { TMAX = 1, TMIN, DTY, PRCP, MI, PMAX, PMIN, PMTMAX };
inline constexpr int kBoxVariables = 8;

// Only these take part in a form's lowest fitness; the other four sieve only.
inline constexpr std::array<BoxVariable, 4> kBoxFitnessVariables{
    {BoxVariable::TMAX, BoxVariable::TMIN, BoxVariable::MI, BoxVariable::PMTMAX}};

inline constexpr double kNoLimit = -999.9;
inline constexpr double kAbsentBelow = -999.0;

struct BoxLimit {
  double lo = kNoLimit, up = kNoLimit;
};

struct BoxForm {
  ClassText name;                              // printed padded to kBoxNameWidth characters
  double dom;                                  // dominance class, printed only
  std::array<BoxLimit, kBoxVariables> limits;  // limits[y - 1] for variable y
};

inline constexpr int kBoxNameWidth = 37;

namespace box {
constexpr BoxLimit range(double lo, double up) { return {lo, up}; }
constexpr BoxLimit atLeast(double lo) { return {lo, kNoLimit}; }
constexpr BoxLimit atMost(double up) { return {kNoLimit, up}; }
constexpr BoxLimit any() { return {kNoLimit, kNoLimit}; }
}  // namespace box

// Columns: TMAX, TMIN, DTY (degrees C), PRCP (mm), MI, PMAX, PMIN, PMTMAX (mm).
// One row per form, as the published table lists them.
// clang-format off
inline constexpr std::array<BoxForm, 93> kBoxForms{{
    {"Tropical rainforest trees", 6.3, {box::range(20, 30), box::range(18, 28), box::range(0, 12), box::atLeast(1100), box::atLeast(0.9), box::atLeast(150), box::atLeast(5), box::atLeast(10)}},  // 1
    {"Tropical montane rainforest trees", 6.3, {box::range(15, 24), box::range(8, 23), box::range(0, 12), box::atLeast(700), box::atLeast(0.9), box::atLeast(100), box::atLeast(5), box::atLeast(10)}},  // 2
    {"Tropical evergreen sclerophyll trees", 6.3, {box::range(15, 35), box::range(8, 30), box::range(0, 28), box::range(400, 3000), box::range(0.5, 2.5), box::range(50, 2000), box::range(0, 100), box::range(10, 2000)}},  // 3
    {"Tropical evergreen microphyll-trees", 6.3, {box::range(15, 32), box::range(7, 30), box::range(0, 25), box::atLeast(400), box::atLeast(0.75), box::atLeast(75), box::atLeast(0), box::atLeast(10)}},  // 4
    {"Warm-temperate broad-evergreen trees", 6.2, {box::range(20, 30), box::range(7, 20), box::range(7, 22), box::atLeast(500), box::atLeast(0.75), box::atLeast(80), box::range(15, 150), box::atLeast(50)}},  // 5
    {"Mediterranean broad-evergreen trees", 6.2, {box::range(20, 32), box::range(5, 15), box::range(5, 30), box::atLeast(500), box::range(0.8, 2.5), box::atLeast(60), box::range(0, 75), box::range(0, 75)}},  // 6
    {"Temperate broad-rainforest trees", 6.2, {box::range(13, 28), box::range(5, 18), box::range(4, 22), box::atLeast(600), box::atLeast(1.1), box::atLeast(75), box::atLeast(50), box::atLeast(60)}},  // 7
    {"Monsoon broad-raingreen trees", 6.2, {box::range(23, 35), box::range(14, 28), box::range(0, 15), box::atLeast(800), box::range(0.9, 3), box::atLeast(100), box::range(0, 30), box::atLeast(20)}},  // 8
    {"Montane broad-raingreen trees", 6.2, {box::range(15, 25), box::range(8, 22), box::range(0, 20), box::atLeast(400), box::atLeast(0.8), box::atLeast(90), box::range(0, 30), box::atLeast(20)}},  // 9
    {"Xeric raingreen trees", 6.2, {box::range(24, 40), box::range(10, 30), box::range(0, 25), box::atLeast(400), box::range(0.35, 1), box::atLeast(75), box::range(0, 25), box::atLeast(10)}},  // 10
    {"Summergreen broad-leaved trees", 6.2, {box::range(15, 30), box::range(-20, 17), box::range(8, 50), box::atLeast(500), box::atLeast(0.9), box::atLeast(60), box::atLeast(3), box::atLeast(30)}},  // 11
    {"Boreal broad-summergreen trees", 6.2, {box::range(13, 25), box::range(-30, 5), box::range(8, 60), box::atLeast(100), box::atLeast(0.8), box::atLeast(40), box::atLeast(10), box::atLeast(30)}},  // 12
    {"Tropical linear-leaved trees", 6.1, {box::range(15, 28), box::range(5, 25), box::range(0, 12), box::atLeast(500), box::atLeast(1), box::atLeast(50), box::atLeast(5), box::atLeast(10)}},  // 13
    {"Tropical xeric needle-trees", 6.1, {box::range(15, 30), box::range(8, 28), box::range(0, 20), box::range(300, 2000), box::range(0.7, 1.1), box::range(75, 300), box::range(0, 75), box::range(10, 300)}},  // 14
    {"Heliophilic long-needled trees", 6.1, {box::range(20, 33), box::range(2, 25), box::range(2, 35), box::atLeast(400), box::range(1, 2.5), box::atLeast(40), box::range(20, 100), box::atLeast(75)}},  // 15
    {"Sub-Mediterranean needle-trees", 6.1, {box::range(14, 28), box::range(-1, 15), box::range(4, 25), box::atLeast(400), box::range(0.85, 3), box::atLeast(75), box::range(0, 100), box::range(0, 100)}},  // 16
    {"Temperate rainforest needle-trees", 6.1, {box::range(12, 25), box::range(-2, 15), box::range(4, 15), box::atLeast(400), box::atLeast(1.4), box::atLeast(80), box::atLeast(20), box::atLeast(25)}},  // 17
    {"Temperate needle-trees", 6.1, {box::range(15, 24), box::range(-6, 15), box::range(4, 30), box::range(300, 2000), box::range(0.65, 3), box::range(30, 300), box::range(3, 100), box::range(3, 300)}},  // 18
    {"Boreal/montane short-needled trees", 6.0, {box::range(11, 22), box::range(-30, 3), box::range(10, 60), box::atLeast(100), box::atLeast(0.6), box::atLeast(25), box::atLeast(5), box::atLeast(10)}},  // 19
    {"Swamp summergreen needle-trees", 6.0, {box::range(22, 28), box::range(3, 20), box::range(7, 30), box::atLeast(1000), box::atLeast(1), box::atLeast(100), box::atLeast(20), box::atLeast(100)}},  // 20
    {"Boreal summergreen needle-trees", 6.0, {box::range(12, 22), box::range(-60, 3), box::range(15, 90), box::atLeast(100), box::range(0.4, 3), box::atLeast(30), box::range(0, 50), box::atLeast(25)}},  // 21
    {"Tropical broad-evergreen dwarf-trees", 5.0, {box::range(20, 35), box::range(15, 30), box::range(0, 15), box::atLeast(1000), box::range(0.8, 2), box::atLeast(100), box::range(1, 40), box::atLeast(50)}},  // 22
    {"Tropical broad-evergreen small trees", 5.0, {box::range(15, 32), box::range(8, 28), box::range(0, 20), box::atLeast(700), box::atLeast(0.9), box::atLeast(75), box::atLeast(5), box::atLeast(10)}},  // 23
    {"Tropical cloud-forest dwarf-trees", 5.0, {box::range(10, 20), box::range(5, 18), box::range(0, 6), box::atLeast(500), box::atLeast(1), box::atLeast(50), box::atLeast(5), box::atLeast(20)}},  // 24
    {"Temperate broad-evergreen small trees", 5.0, {box::range(12, 32), box::range(2, 15), box::range(4, 25), box::atLeast(400), box::atLeast(0.75), box::atLeast(60), box::atLeast(5), box::atLeast(10)}},  // 25
    {"Subpolar broad-evergreen small trees", 5.0, {box::range(7, 15), box::range(2, 10), box::range(2, 15), box::atLeast(500), box::atLeast(2), box::atLeast(150), box::atLeast(80), box::atLeast(80)}},  // 26
    {"Broad-raingreen small trees", 5.0, {box::range(15, 35), box::range(8, 30), box::range(0, 25), box::atLeast(300), box::atLeast(0.25), box::atLeast(50), box::range(0, 30), box::atLeast(10)}},  // 27
    {"Broad-summergreen small trees", 5.0, {box::range(11, 30), box::range(-30, 17), box::range(8, 60), box::atLeast(150), box::atLeast(0.7), box::atLeast(40), box::range(1, 30), box::atLeast(20)}},  // 28
    {"Dwarf-needle small trees", 5.0, {box::range(18, 30), box::range(-5, 18), box::range(10, 40), box::atLeast(200), box::range(0.45, 3), box::range(25, 300), box::range(0, 100), box::range(5, 200)}},  // 29
    {"Palmiform tuft-trees", 5.0, {box::range(16, 40), box::range(11, 30), box::range(0, 30), box::atLeast(400), box::atLeast(0.7), box::atLeast(50), box::atLeast(0), box::atLeast(10)}},  // 30
    {"Palmiform tuft-treelets", 5.0, {box::range(14, 35), box::range(10, 30), box::range(0, 30), box::atLeast(400), box::atLeast(0.7), box::atLeast(50), box::atLeast(0), box::atLeast(5)}},  // 31
    {"Tree ferns", 5.0, {box::range(10, 22), box::range(10, 22), box::range(0, 12), box::atLeast(500), box::atLeast(1.2), box::atLeast(75), box::atLeast(30), box::atLeast(50)}},  // 32
    {"Tropical alpine tuft-treelets", 5.0, {box::range(1, 15), box::range(0, 10), box::range(0, 5), box::atLeast(200), box::range(1, 2), box::atLeast(50), box::range(0, 100), box::atLeast(0)}},  // 33
    {"Xeric evergreen tuft-treelets", 5.0, {box::range(18, 35), box::range(8, 30), box::range(0, 25), box::range(100, 1500), box::range(0.25, 1), box::range(50, 300), box::range(0, 50), box::range(0, 300)}},  // 34
    {"Evergreen giant-scrub", 4.0, {box::range(20, 32), box::range(8, 28), box::range(0, 25), box::atLeast(100), box::range(0.25, 2), box::atLeast(20), box::range(0, 100), box::atLeast(0)}},  // 35
    {"Raingreen thorn-scrub", 4.0, {box::range(15, 40), box::range(8, 30), box::range(0, 25), box::range(100, 1500), box::range(0.08, 1), box::range(30, 1000), box::range(0, 20), box::range(10, 1000)}},  // 36
    {"Summergreen giant-scrub", 4.0, {box::range(12, 35), box::range(-30, 17), box::range(8, 60), box::atLeast(150), box::atLeast(0.4), box::atLeast(40), box::atLeast(1), box::atLeast(20)}},  // 37
    {"Leafless xeromorphic large-scrub", 4.0, {box::range(15, 40), box::range(-20, 30), box::range(0, 60), box::range(50, 600), box::range(0.05, 0.8), box::range(5, 100), box::range(0, 30), box::range(0, 100)}},  // 38
    {"Needle-leaved treeline krummholz", 4.0, {box::range(10, 13), box::range(-35, 3), box::range(5, 70), box::atLeast(75), box::atLeast(0.6), box::atLeast(25), box::range(2, 100), box::atLeast(15)}},  // 39
    {"Tropical broad-evergreen shrubs", 4.0, {box::range(10, 32), box::range(6, 30), box::range(0, 20), box::atLeast(400), box::atLeast(0.7), box::atLeast(75), box::atLeast(0), box::atLeast(5)}},  // 40
    {"Mediterranean evergreen shrubs", 4.0, {box::range(16, 30), box::range(5, 18), box::range(5, 35), box::atLeast(300), box::range(0.45, 2), box::atLeast(60), box::range(0, 100), box::range(0, 125)}},  // 41
    {"Broad-ericoid evergreen shrubs", 4.0, {box::range(13, 25), box::range(-10, 10), box::range(0, 35), box::atLeast(400), box::atLeast(1.4), box::atLeast(35), box::atLeast(2), box::atLeast(30)}},  // 42
    {"Temperate broad-evergreen shrubs", 4.0, {box::range(15, 30), box::range(-2, 20), box::range(5, 50), box::atLeast(200), box::atLeast(0.6), box::atLeast(40), box::atLeast(1), box::atLeast(30)}},  // 43
    {"Hot-desert evergreen shrubs", 3.0, {box::range(22, 40), box::range(6, 30), box::range(5, 40), box::range(50, 1000), box::range(0.08, 0.75), box::range(10, 150), box::range(0, 20), box::range(0, 150)}},  // 44
    {"Leaf-succulent evergreen shrubs", 3.0, {box::range(15, 32), box::range(12, 25), box::range(0, 20), box::range(100, 1000), box::range(0.15, 0.8), box::range(10, 300), box::range(0, 30), box::range(1, 300)}},  // 45
    {"Cold-winter xeromorphic shrubs", 3.0, {box::range(15, 32), box::range(-20, 6), box::range(10, 60), box::range(50, 800), box::range(0.1, 0.9), box::range(15, 200), box::range(0, 30), box::range(0, 60)}},  // 46
    {"Broad-summergreen mesic shrubs", 3.0, {box::range(14, 30), box::range(-30, 17), box::range(8, 60), box::atLeast(300), box::atLeast(0.7), box::atLeast(30), box::atLeast(1), box::atLeast(20)}},  // 47
    {"Xeric summergreen shrubs", 3.0, {box::range(14, 35), box::range(-30, 12), box::range(8, 60), box::range(100, 800), box::range(0.25, 1), box::range(30, 100), box::range(1, 30), box::range(10, 100)}},  // 48
    {"Needle-leaved evergreen shrubs", 3.0, {box::range(10, 35), box::range(-30, 15), box::range(0, 65), box::atLeast(100), box::range(0.4, 2), box::range(40, 300), box::range(0, 100), box::range(0, 300)}},  // 49
    {"Mediterranean dwarf-shrubs", 2.0, {box::range(16, 35), box::range(3, 15), box::range(5, 35), box::atLeast(150), box::range(0.15, 1.2), box::atLeast(35), box::range(0, 50), box::range(0, 50)}},  // 50
    {"Temperate evergreen dwarf-shrubs", 2.0, {box::range(6, 24), box::range(-20, 18), box::range(0, 50), box::atLeast(100), box::atLeast(0.7), box::atLeast(30), box::atLeast(5), box::atLeast(25)}},  // 51
    {"Maritime heath dwarf-shrubs", 2.0, {box::range(12, 23), box::range(-1, 10), box::range(5, 18), box::atLeast(500), box::atLeast(1), box::atLeast(60), box::atLeast(20), box::atLeast(20)}},  // 52
    {"Summergreen tundra dwarf-shrubs", 2.0, {box::range(6, 18), box::range(-60, 3), box::range(5, 80), box::atLeast(100), box::atLeast(0.7), box::atLeast(20), box::atLeast(10), box::atLeast(10)}},  // 53
    {"Xeric dwarf-shrubs", 2.0, {box::range(12, 40), box::range(-20, 30), box::range(0, 60), box::range(50, 1000), box::range(0.05, 0.8), box::range(5, 100), box::range(0, 30), box::range(0, 100)}},  // 54
    {"Palmiform mesic rosette-shrubs", 2.0, {box::range(15, 35), box::range(8, 30), box::range(0, 30), box::atLeast(500), box::atLeast(0.9), box::atLeast(60), box::atLeast(5), box::atLeast(20)}},  // 55
    {"Xeric rosette-shrubs", 1.0, {box::range(20, 40), box::range(3, 30), box::range(1, 30), box::range(100, 1500), box::range(0.1, 1.2), box::range(20, 200), box::range(0, 50), box::range(2, 200)}},  // 56
    {"Mesic evergreen cushion-shrubs", 1.0, {box::range(3, 18), box::range(1, 10), box::range(0, 15), box::atLeast(500), box::atLeast(1.3), box::atLeast(60), box::atLeast(5), box::atLeast(40)}},  // 57
    {"Xeric cushion-shrubs", 1.0, {box::range(5, 35), box::range(-5, 25), box::range(0, 20), box::range(50, 1000), box::range(0.1, 0.9), box::range(10, 200), box::range(0, 30), box::range(0, 150)}},  // 58
    {"Arborescent stem-succulents", 2.0, {box::range(22, 40), box::range(8, 30), box::range(0, 35), box::range(90, 1500), box::range(0.07, 0.8), box::range(15, 250), box::range(0, 20), box::range(10, 250)}},  // 59
    {"Typical stem-succulents", 2.0, {box::range(20, 40), box::range(7, 30), box::range(0, 40), box::range(50, 1500), box::range(0.05, 0.6), box::range(10, 250), box::range(0, 20), box::range(0, 250)}},  // 60
    {"Bush stem-succulents", 2.0, {box::range(10, 40), box::range(0, 30), box::range(0, 40), box::range(50, 2000), box::range(0.05, 1.5), box::range(10, 300), box::range(0, 100), box::range(0, 300)}},  // 61
    {"Arborescent grasses", 5.0, {box::range(10, 30), box::range(4, 25), box::range(0, 30), box::atLeast(100), box::atLeast(0.8), box::atLeast(75), box::atLeast(5), box::atLeast(20)}},  // 62
    {"Tall cane-graminoids", 5.0, {box::range(10, 35), box::range(1, 30), box::range(0, 35), box::atLeast(500), box::range(0.7, 3), box::atLeast(100), box::range(0, 300), box::atLeast(0)}},  // 63
    {"Tall grasses", 5.0, {box::range(10, 35), box::range(-20, 28), box::range(0, 60), box::atLeast(350), box::atLeast(0.7), box::atLeast(60), box::range(5, 300), box::atLeast(30)}},  // 64
    {"Short sward-grasses", 4.0, {box::range(5, 35), box::range(-50, 25), box::range(0, 60), box::atLeast(100), box::atLeast(0.5), box::atLeast(40), box::atLeast(2), box::atLeast(25)}},  // 65
    {"Short bunch-grasses", 4.0, {box::range(2, 40), box::range(-60, 30), box::range(0, 100), box::atLeast(100), box::range(0.2, 3), box::atLeast(30), box::range(0, 300), box::atLeast(0)}},  // 66
    {"Tall tussock-grasses", 4.0, {box::range(5, 23), box::range(-1, 10), box::range(2, 20), box::atLeast(500), box::atLeast(0.8), box::atLeast(50), box::atLeast(25), box::atLeast(30)}},  // 67
    {"Short tussock-grasses", 3.0, {box::range(2, 25), box::range(-1, 10), box::range(2, 20), box::range(100, 1000), box::range(0.5, 1.2), box::range(40, 300), box::range(10, 75), box::range(25, 300)}},  // 68
    {"Sclerophyllous grasses", 3.0, {box::range(20, 40), box::range(10, 30), box::range(0, 30), box::range(100, 1000), box::range(0.1, 1.2), box::range(25, 150), box::range(0, 30), box::range(10, 75)}},  // 69
    {"Desert-grasses", 3.0, {box::range(3, 40), box::range(-60, 30), box::range(0, 100), box::range(40, 1000), box::range(0.02, 0.5), box::range(10, 300), box::range(0, 20), box::range(0, 300)}},  // 70
    {"Tropical evergreen forbs", 2.0, {box::range(3, 35), box::range(2, 30), box::range(0, 15), box::atLeast(500), box::atLeast(0.9), box::atLeast(75), box::atLeast(5), box::atLeast(40)}},  // 71
    {"Temperate evergreen forbs", 2.0, {box::range(5, 30), box::range(-5, 18), box::range(5, 50), box::atLeast(400), box::atLeast(0.9), box::atLeast(50), box::atLeast(10), box::atLeast(20)}},  // 72
    {"Raingreen forbs", 2.0, {box::range(10, 35), box::range(7, 30), box::range(0, 20), box::atLeast(200), box::atLeast(0.2), box::atLeast(30), box::range(0, 50), box::atLeast(10)}},  // 73
    {"Summergreen forbs", 2.0, {box::range(10, 35), box::range(-50, 15), box::range(6, 100), box::atLeast(100), box::atLeast(0.2), box::atLeast(30), box::atLeast(0), box::atLeast(0)}},  // 74
    {"Succulent forbs", 2.0, {box::range(18, 40), box::range(5, 30), box::range(0, 40), box::range(10, 1500), box::range(0.05, 1.2), box::range(10, 200), box::range(0, 50), box::range(0, 200)}},  // 75
    {"Xeric cushion-herbs", 1.0, {box::range(5, 30), box::range(-60, 25), box::range(0, 100), box::range(40, 1000), box::range(0.2, 1), box::range(5, 300), box::range(0, 50), box::range(0, 300)}},  // 76
    {"Ephemeral desert herbs", 1.0, {box::range(1, 40), box::range(-20, 28), box::range(0, 100), box::range(30, 500), box::range(0.01, 0.5), box::range(10, 200), box::range(0, 15), box::range(0, 200)}},  // 77
    {"Seasonal cold-desert herbs", 1.0, {box::range(0, 15), box::range(-100, 0), box::atLeast(3), box::atLeast(10), box::atLeast(0.1), box::atLeast(5), box::atLeast(0), box::atLeast(0)}},  // 78
    {"Raingreen cold-desert herbs", 1.0, {box::range(1, 15), box::range(-3, 10), box::range(0, 20), box::atLeast(100), box::range(0.2, 3), box::atLeast(30), box::range(0, 30), box::atLeast(0)}},  // 79
    {"Tropical broad-evergreen lianas", 0.0, {box::range(18, 30), box::range(10, 30), box::range(0, 15), box::atLeast(500), box::atLeast(1), box::atLeast(75), box::atLeast(2), box::atLeast(30)}},  // 80
    {"Broad-evergreen vines", 0.0, {box::range(10, 32), box::range(4, 30), box::range(0, 25), box::atLeast(400), box::atLeast(0.9), box::atLeast(75), box::atLeast(1), box::atLeast(30)}},  // 81
    {"Broad-raingreen vines", 0.0, {box::range(15, 35), box::range(10, 30), box::range(0, 25), box::atLeast(200), box::atLeast(0.25), box::atLeast(30), box::range(0, 30), box::atLeast(10)}},  // 82
    {"Broad-summergreen vines", 0.0, {box::range(15, 30), box::range(-5, 12), box::range(8, 50), box::atLeast(400), box::atLeast(1), box::atLeast(60), box::atLeast(2), box::atLeast(40)}},  // 83
    {"Tropical broad-evergreen epiphytes", 0.0, {box::range(12, 30), box::range(10, 30), box::range(0, 12), box::atLeast(500), box::atLeast(1.1), box::atLeast(75), box::atLeast(10), box::atLeast(30)}},  // 84
    {"Narrow-leaved epiphytes", 0.0, {box::range(8, 32), box::range(5, 30), box::range(0, 18), box::atLeast(500), box::atLeast(1), box::atLeast(75), box::atLeast(10), box::atLeast(30)}},  // 85
    {"Broad-wintergreen epiphytes", 0.0, {box::range(16, 30), box::range(0, 28), box::range(0, 30), box::atLeast(400), box::atLeast(0.6), box::atLeast(50), box::atLeast(0), box::atLeast(2)}},  // 86
    {"Evergreen ferns", 2.0, {box::range(10, 30), box::range(5, 28), box::range(0, 15), box::atLeast(500), box::atLeast(1.1), box::atLeast(75), box::atLeast(30), box::atLeast(50)}},  // 87
    {"Summergreen ferns", 2.0, {box::range(10, 30), box::range(-20, 12), box::range(8, 60), box::atLeast(300), box::atLeast(1.1), box::atLeast(50), box::atLeast(2), box::atLeast(50)}},  // 88
    {"Mat-forming thallophytes", 1.0, {box::range(0, 30), box::range(-100, 30), box::range(0, 130), box::atLeast(20), box::atLeast(0.8), box::atLeast(10), box::atLeast(1), box::atLeast(1)}},  // 89
    {"Xeric thallophytes", 1.0, {box::range(-2, 40), box::range(-100, 30), box::range(0, 150), box::atLeast(1), box::range(0.01, 2), box::atLeast(1), box::range(0, 100), box::atLeast(0)}},  // 90
    {"Non-seasonal cold desert", 0.0, {box::range(0, 3), box::range(-2, 3), box::range(0, 3), box::atLeast(10), box::range(0.05, 3), box::atLeast(2), box::atLeast(0), box::atLeast(0)}},  // 91
    {"Dry desert", 0.0, {box::atLeast(0), box::any(), box::atLeast(0), box::range(0, 200), box::range(0, 0.25), box::range(0, 25), box::range(0, 5), box::range(0, 25)}},  // 92
    {"Ice desert", 0.0, {box::atMost(6), box::atMost(-1), box::atLeast(0), box::atLeast(1), box::atLeast(0.1), box::atLeast(0), box::atLeast(0), box::atLeast(0)}},  // 93
}};
// clang-format on
static_assert(kBoxForms.size() == 93);

constexpr bool boxFormsWellFormed() {
  for (const BoxForm& f : kBoxForms) {
    if (f.name.size() > static_cast<std::size_t>(kBoxNameWidth)) return false;
    // the range fitness divides by the width of a two-sided limit
    for (const BoxLimit& l : f.limits)
      if (l.lo >= kAbsentBelow && l.up >= kAbsentBelow && !(l.up > l.lo)) return false;
  }
  return true;
}
static_assert(boxFormsWellFormed(), "a form name is too long or a two-sided limit is empty");

}  // namespace orvalis
