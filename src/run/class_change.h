#pragma once
// How classes move between runs on one grid: the areas of cells on the
// sphere, the transitions of each class variable from one run to another,
// the vote of an ensemble of runs, and the area each class covers. The
// counting is pure (the first part); the drivers below read grid outputs
// by blocks of rows and write the tables and maps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvalis {

// The authalic radius of the WGS 84 ellipsoid in km: the sphere of the same
// surface area (Moritz 1980, Geodetic Reference System 1980), so that the
// areas of all cells add up to the Earth's.
inline constexpr double kAuthalicRadiusKm = 6371.0072;

// The area in km² of a cell between two latitudes and two longitudes
// (degrees, either order): R² · Δλ · |sin φ_north − sin φ_south|.
double CellAreaKm2(std::array<double, 2> lat, std::array<double, 2> lon);

// The areas of the cells of a grid, held as a factor per row and a width
// per column: cell (r, c) covers rowFactor[r] · colWidth[c].
struct CellAreas {
  std::vector<double> rowFactor;  // R² · |sin φ_north − sin φ_south|, km²
  std::vector<double> colWidth;   // Δλ in radians
  double at(std::size_t r, std::size_t c) const { return rowFactor[r] * colWidth[c]; }
};
CellAreas CellAreasOf(const std::vector<std::array<double, 2>>& latCells,
                      const std::vector<std::array<double, 2>>& lonCells);

// What one class did between two runs: its code before and after (0: the
// cell has no class on that side), how many cells and how much area.
struct Transition {
  std::uint16_t from = 0, to = 0;
  std::uint64_t cells = 0;
  double areaKm2 = 0;
};

// The transitions of a class variable, cell by cell.
class TransitionTally {
 public:
  // A cell with no class on either side is no transition.
  void add(std::uint16_t from, std::uint16_t to, double areaKm2);
  // Every pair that occurred, the largest area first; pairs of equal area
  // by their codes before, then after.
  std::vector<Transition> sorted() const;

 private:
  std::map<std::pair<std::uint16_t, std::uint16_t>, Transition> pairs_;
};

// The class of a cell in an ensemble: the class most members give, and of
// classes given equally often the smallest code. votes: how many members
// give it, members: how many give a class at all (0: no class, code 0).
struct Vote {
  std::uint16_t code = 0;
  int votes = 0, members = 0;
};
// codes: one per member, 0 where it gives no class. scratch: room the vote
// may use, so that a block of cells allocates nothing per cell.
Vote EnsembleVote(std::span<const std::uint16_t> codes, std::vector<std::uint16_t>& scratch);

// The mean, least, greatest value and population standard deviation
// (divided by the count, not count - 1) of the values that are numbers;
// count 0 when none is.
struct MemberStats {
  double mean = 0, min = 0, max = 0, std = 0;
  int count = 0;
};
MemberStats StatsOf(std::span<const float> values);

// The cells and area of each class of a class variable: index k holds
// code k, and index 0 land where the variable has no class.
struct ClassArea {
  std::uint64_t cells = 0;
  double areaKm2 = 0;
};

// The class texts and colours of a class variable of a grid output, from
// the program's own fields when the variable is one of them with the same
// flag words; otherwise its words, and hues round the colour wheel.
struct ClassNames {
  std::vector<std::string> texts;
  std::vector<std::uint32_t> rgb;
};
ClassNames ClassNamesOf(const std::string& variable, const std::vector<std::string>& flagWords);

// The CSV of the classes' areas of one variable: variable,class,cells,
// area_km2,share, a row per class that occurs (in code order), then a row
// with an empty class for land without a class when there is any; share is
// of the rows' total.
std::string ClassAreasCsvRows(const std::string& variable, const std::vector<std::string>& texts,
                              const std::vector<ClassArea>& areas);
inline constexpr const char* kClassAreasHeader = "variable,class,cells,area_km2,share\r\n";

// The areas of each class of every class variable of a finished grid
// output (read from grid, by blocks of rows) as that CSV: land is where the
// output's mean_temperature holds a value, or the variable a class.
std::string ClassAreasCsv(const std::string& grid);

// ---- The drivers of orvalis-cli change and ensemble ----

// Draws the quick-look picture of a class map (codes 1..n, 0 no data,
// sampled) as PNG bytes.
struct ChangePicture {
  std::size_t rows = 0, cols = 0;
  std::vector<std::uint16_t> codes;
  bool southFirst = false;
  std::vector<std::string> texts;
  std::vector<std::uint32_t> rgb;
  std::string title;
};
using ChangePainter = std::function<std::string(const ChangePicture&)>;

struct ChangeOptions {
  std::string before, after;  // grid outputs
  std::string dir;            // made when missing
  std::vector<std::string> variables;  // only these (each must be in both files); none: every one in both
  bool geotiff = false;
  std::string history;
};

struct ChangeSummary {
  std::vector<std::string> variables;  // compared
  std::vector<std::string> skipped;    // class variables in one file only
  std::vector<std::string> empty;      // compared, but no cell holds a class in either run
};

// Writes DIR/VARIABLE_transitions.csv per class variable, DIR/change.nc,
// the GeoTIFFs when asked and, with a painter, DIR/VARIABLE_change.png; all
// appear together or none does. Throws IoError naming both files.
ChangeSummary RunChange(const ChangeOptions& options, const ChangePainter& paint = {});

struct EnsembleOptions {
  std::vector<std::string> members;  // two grid outputs at least
  std::string output;
  std::vector<std::string> variables;  // only these; none: every one in all members
  std::string history;
  // When given, a GeoTIFF and legend of each class variable written (the
  // classes and their agreement levels), as grid --geotiff writes them.
  std::string geotiffDir;
  // Quick-look pictures of class variables written: the variable and its PNG.
  std::vector<std::pair<std::string, std::string>> maps;
};

// The agreement of an ensemble in four levels, as maps show confidence: the
// share of the members with a class that give the most frequent one, under
// 50 %, 50 to 70 %, 70 to 90 %, 90 % or more. 1..4 for votes of members.
std::uint16_t AgreementLevel(std::size_t votes, std::size_t members);
inline constexpr const char* kAgreementLevels[] = {"under 50 %", "50 to 70 %", "70 to 90 %", "90 % or more"};
// Their colours: light to dark, as maps of confidence.
inline constexpr std::uint32_t kAgreementColours[] = {0xfde0c5, 0xf59e72, 0xd1495b, 0x6d1a36};

// The colours of a change map beside those of the new classes: a class that
// stays, and a cell that has a class before only.
inline constexpr std::uint32_t kUnchangedGrey = 0x9a9a9a;
inline constexpr std::uint32_t kLostGrey = 0xdcdcdc;

struct EnsembleSummary {
  std::vector<std::string> variables;
  std::vector<std::string> skipped;  // variables not in every member
};

// Writes the ensemble's classes (with VARIABLE_agreement,
// VARIABLE_agreement_level and VARIABLE_members) and number statistics to
// output, and the GeoTIFFs and pictures asked for (paint draws them).
// Throws IoError naming the members.
EnsembleSummary RunEnsemble(const EnsembleOptions& options, const ChangePainter& paint = {});

}  // namespace orvalis
