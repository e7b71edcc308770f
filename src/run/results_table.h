#pragma once
// The lines of a results table, as table and grid --table write them: the
// carried cells of each row, its position (lat, lon, elev) and the fields of
// its results, in CSV (CR LF) or JSON Lines. Each line is laid out in place
// in a block's text, so rows can be written on any thread.

#include <string>
#include <string_view>
#include <vector>

#include "data/site_table.h"
#include "data/table_format.h"
#include "run/model_table.h"
#include "run/outputs.h"
#include "run/site_result.h"

namespace orvalis {

// Whether a results file is JSON Lines (its name ends in ".jsonl"); else CSV.
bool IsJsonLines(const std::string& output);

// The names of the columns before the results' fields: the position of each
// row, where a results table of grid cells joins the map.
inline constexpr const char* kPosition[] = {"lat", "lon", "elev"};

// The names of the fields of the results, which no carried column may take.
std::vector<std::string> ResultsFieldNames(const ModelSelection& models, bool margins);

// Writes the header and the lines of a results table.
class ResultsTableWriter {
 public:
  // json: JSON Lines, else CSV; carried: the names of the carried columns;
  // fields: the fields of the results, in their order.
  ResultsTableWriter(bool json, std::vector<std::string> carried, std::vector<const OutputField*> fields);

  // The first line of a CSV table; JSON Lines name each field in each line.
  std::string header() const;

  // Appends the row's line; each field is laid out in place. A row without a
  // site (r null) has its carried cells and position and no results.
  void row(TableText& out, const TableRow& row, const SiteResult* r) const;

 private:
  bool json_;
  std::vector<std::string> carried_;
  std::vector<const OutputField*> fields_;
  std::vector<std::string> keys_;  // JSON Lines: "name": of each field, carried ones first
};

}  // namespace orvalis
