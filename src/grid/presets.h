#pragma once
// The published climatologies a grid may come from, each with the names and
// units its files give the inputs and the auxiliary series: a preset maps
// them, so that a CRU TS or TerraClimate file reads as it comes. A preset
// is named (--source cru) or chosen from what the grid holds: its global
// attributes and variable names (NetCDF), its file names (GeoTIFF stacks).

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grid/derived.h"
#include "grid/grid_source.h"

namespace orvalis::grid {

// How a source names one series: its variable, the units its files give it
// (read when a file gives none), and, for a spelling of the source's own
// that says less than the models need, the units it stands for.
struct PresetName {
  const char* name = nullptr;    // null: the source has no such series
  const char* units = nullptr;   // as the source writes them
  const char* readAs = nullptr;  // null: units are read as they are
};

struct PresetTable {
  const char* key;    // "cru": --source and the source_preset attribute
  const char* title;  // "CRU TS 4"
  std::array<PresetName, kVariableCount> inputs;
  std::array<PresetName, kAuxiliaryCount> auxiliary;
};

std::span<const PresetTable> PresetTables();

// The preset of key, or null.
const PresetTable* PresetOfKey(std::string_view key);

// "cru, terraclimate, era5, cmip6, worldclim, chelsa".
std::string PresetKeys();

// How a reader takes the names and units of a source: the auxiliary
// variables to look for, the units assumed for each variable, and whether
// the mean daily extremes may stand for the absolute ones.
struct SourceReading {
  std::array<PresetName, kVariableCount> units{};
  std::array<PresetName, kAuxiliaryCount> auxiliary{};
  bool extremesFromMeans = false;
};

// The units to read a variable's values in: those of its attribute, or the
// source's when it has none; a spelling of the source's own is read as what
// it stands for.
std::string UnitsToRead(const PresetName& source, const std::string& fileUnits);

// The preset a grid is read with, and why.
struct PresetChoice {
  const PresetTable* table = nullptr;  // null: none; names are the keys
  std::string basis;                   // "named with --source", "from its title", "from its variables tmp, pre"
  bool netcdf = false;                 // the grid is a NetCDF file (a stack of GeoTIFFs is read by file names)
};

// The preset named by key (not empty), or the one the grid at inputs
// appears to come from, or none. Throws IoError for a key that names no
// preset, listing the choices, and for a preset of NetCDF files named for a
// stack of GeoTIFFs.
PresetChoice ChoosePreset(const std::vector<std::string>& inputs, const std::string& key);

// Which inputs --var named.
using NamedInputs = std::array<bool, kVariableCount>;

// The names of the inputs of a NetCDF grid under a preset: the preset's,
// unless given with --var (named), then the key. A stack of GeoTIFFs keeps
// given: its files are known by their names.
VariableNames PresetNames(const PresetChoice& choice, const VariableNames& given, const NamedInputs& named);

// How to read the variables under a preset: its units for the variables it
// names (none for one named with --var) and its auxiliary series.
SourceReading PresetReading(const PresetChoice& choice, const NamedInputs& named, bool extremesFromMeans);

}  // namespace orvalis::grid
