#include "data/site_row.h"

#include "core/errors.h"

namespace orvalis {

std::string NormalisedColumnName(std::string_view name) {
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

SiteColumns FindSiteColumns(const std::vector<std::string>& header, const std::vector<std::string>& taken,
                            const std::string& where) {
  SiteColumns c;
  for (const std::string& name : header) c.header.push_back(NormalisedColumnName(name));
  const auto twice = [&](std::size_t first, std::size_t second) {
    throw IoError(where + "the column " + Quoted(c.header[first], c.header[first].size()) +
                  " appears twice (columns " + std::to_string(first + 1) + " and " + std::to_string(second + 1) + ")");
  };
  const auto find = [&](const std::string& column, bool required) {
    std::size_t at = kNoColumn;
    for (std::size_t i = 0; i < c.header.size(); ++i) {
      if (c.header[i] != column) continue;
      if (at != kNoColumn) twice(at, i);
      at = i;
    }
    if (at == kNoColumn && required) throw IoError(where + "the site table has no column \"" + column + "\"");
    return at;
  };
  c.name = find("name", true);
  for (std::size_t v = 0; v < kSiteValues.size(); ++v)  // every one is required but the cloudiness
    c.site[v] = find(InputOf(kSiteValues[v]).column, kSiteValues[v] != kClt);
  for (std::size_t k = 0; k < c.series.size(); ++k) {
    const std::string prefix = InputOf(static_cast<int>(k)).column;
    std::size_t present = 0;
    for (int m = 1; m <= 12; ++m) {
      c.series[k][static_cast<std::size_t>(m - 1)] = find(prefix + std::to_string(m), k == kTas);
      if (c.series[k][static_cast<std::size_t>(m - 1)] != kNoColumn) ++present;
    }
    // A series is there with its twelve months or not at all.
    if (present != 0 && present != 12)
      for (int m = 1; m <= 12; ++m)
        if (c.series[k][static_cast<std::size_t>(m - 1)] == kNoColumn)
          throw IoError(where + "the site table has columns of " + prefix + " but no column \"" + prefix +
                        std::to_string(m) + "\"");
  }
  // The name is the site's and is carried as well, so that each result
  // shows whose it is.
  std::vector<bool> used(c.header.size(), false);
  for (std::size_t i : c.site)
    if (i != kNoColumn) used[i] = true;
  for (const auto& months : c.series)
    for (std::size_t i : months)
      if (i != kNoColumn) used[i] = true;
  // A carried column is found by its name as the others are: one given
  // twice, or named as a field of the results, would be two fields of one
  // name in the results.
  for (std::size_t i = 0; i < c.header.size(); ++i) {
    if (used[i]) continue;
    for (std::size_t earlier : c.carried)
      if (c.header[earlier] == c.header[i]) twice(earlier, i);
    if (std::find(taken.begin(), taken.end(), c.header[i]) != taken.end())
      throw IoError(where + "the column " + Quoted(c.header[i], c.header[i].size()) +
                    " has the name of a field of the results; rename it");
    c.carried.push_back(i);
  }
  return c;
}

}  // namespace orvalis
