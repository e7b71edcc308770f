// Site tables: columns found by name, series provided or not, carried
// columns, and the errors that name the file, the row and the column.

#include "data/site_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/stats.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::TempDir;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The temperate site of the other tests as named cells.
using Cells = std::vector<std::pair<std::string, std::string>>;
Cells temperateCells() {
  Cells cells{{"name", "Temperate Town"}, {"lat", "48.2"}, {"lon", "16.4"}, {"elev", "203"}};
  const char* prefixes[] = {"mt", "mxt", "mnt", "mpr", "mr", "mrh"};
  const auto& lines = test::temperateSiteLines();
  for (int k = 0; k < 6; ++k) {
    std::istringstream values(lines[static_cast<std::size_t>(k + 2)]);
    for (int m = 1; m <= 12; ++m) {
      std::string v;
      values >> v;
      cells.emplace_back(prefixes[k] + std::to_string(m), v);
    }
  }
  return cells;
}

std::string set(Cells cells, const std::map<std::string, std::string>& changes) {
  std::string header, row;
  for (auto& [name, value] : cells) {
    if (auto c = changes.find(name); c != changes.end()) value = c->second;
    header += (header.empty() ? "" : ",") + name;
    const bool quote = value.find(',') != std::string::npos && value.front() != '"';
    row += (row.empty() ? "" : ",") + (quote ? "\"" + value + "\"" : value);
  }
  return header + "\r\n" + row + "\r\n";
}

TableRow readOne(const std::string& text, double cloud = 0.5) {
  writeFile("sites.csv", text);
  SiteTableReader reader("sites.csv", cloud);
  TableRow row;
  EXPECT_TRUE(reader.next(row));
  TableRow none;
  EXPECT_FALSE(reader.next(none));
  return row;
}

TEST(SiteTable, ColumnsAreFoundByNameInAnyOrderAndOthersAreCarried) {
  TempDir dir;
  Cells cells = temperateCells();
  std::reverse(cells.begin(), cells.end());
  cells.insert(cells.begin() + 3, {" Station ID ", "AT-0001"});
  for (auto& [name, value] : cells)
    if (name == "mt1") name = "MT1";  // case does not matter
  cells.emplace_back("country", "Austria, EU");
  std::string text = set(cells, {{"country", "\"Austria, EU\""}});
  writeFile("sites.csv", text);
  SiteTableReader reader("sites.csv", 0.5);
  EXPECT_THAT(reader.carriedColumns(), ElementsAre(" Station ID ", "name", "country"));
  TableRow row;
  ASSERT_TRUE(reader.next(row));
  EXPECT_THAT(row.carried, ElementsAre("AT-0001", "Temperate Town", "Austria, EU"));
  EXPECT_EQ(row.site.SITENAME, "Temperate Town");
  EXPECT_DOUBLE_EQ(row.site.LAT, 48.2);
  EXPECT_DOUBLE_EQ(row.site.MT[1], -0.4);
  EXPECT_DOUBLE_EQ(row.site.MRH[12], 83.0);
  EXPECT_DOUBLE_EQ(row.site.MTR[7], 35.5 - 8.3);
  EXPECT_EQ(row.flags.PRECIPDATA, 0);
  EXPECT_EQ(row.row, 1);
  EXPECT_EQ(row.line, 2);
}

TEST(SiteTable, EmptySeriesAreNotProvidedAndRadiationIsEstimated) {
  TempDir dir;
  std::map<std::string, std::string> empty;
  for (int m = 1; m <= 12; ++m) {
    empty["mpr" + std::to_string(m)] = "";
    empty["mr" + std::to_string(m)] = " ";
    empty["mxt" + std::to_string(m)] = "";
    empty["mnt" + std::to_string(m)] = "";
  }
  const TableRow row = readOne(set(temperateCells(), empty));
  EXPECT_EQ(row.flags.PRECIPDATA, 1);
  EXPECT_EQ(row.flags.ABSTEMPDATA, 1);
  EXPECT_EQ(row.flags.RADDATA, 1);
  EXPECT_EQ(row.flags.RHDATA, 0);
  EXPECT_EQ(row.site.MPR[5], MISSING_MONTH);
  EXPECT_EQ(row.site.MXT[1], MISSING_MONTH);
  // Clear-sky estimates to a tenth, as data entry saves them to a file.
  for (int m = 1; m <= 12; ++m) {
    const double estimate = SolarRad(48.2, DECL[m], 203, RADVEC[m]);
    EXPECT_NEAR(row.site.MR[m], estimate, 0.05) << m;
    EXPECT_DOUBLE_EQ(row.site.MR[m] * 10, std::round(row.site.MR[m] * 10)) << m;
  }
  // Series whose columns are absent altogether are not provided either.
  Cells noHumidity;
  for (const auto& c : temperateCells())
    if (c.first.rfind("mrh", 0) != 0) noHumidity.push_back(c);
  EXPECT_EQ(readOne(set(noHumidity, {})).flags.RHDATA, 1);
}

TEST(SiteTable, TheCloudinessComesFromItsColumnOrTheDefault) {
  TempDir dir;
  Cells cells = temperateCells();
  cells.emplace_back("cloud", "0.2");
  EXPECT_DOUBLE_EQ(readOne(set(cells, {})).site.CLOUD, 0.2);
  EXPECT_DOUBLE_EQ(readOne(set(cells, {{"cloud", ""}}), 0.7).site.CLOUD, 0.7);
  EXPECT_DOUBLE_EQ(readOne(set(temperateCells(), {}), 0.3).site.CLOUD, 0.3);
}

TEST(SiteTable, BadCellsNameTheFileRowLineAndColumn) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> changes;
    const char* message;
  };
  const Row rows[] = {
      {"not a number",
       {{"mt3", "5,5"}},
       "sites.csv, row 1 (line 2), column mt3: \"5,5\" is not a number (numbers are written with a point)"},
      {"out of range", {{"mpr7", "-3"}}, "row 1 (line 2), column mpr7: \"-3\" is out of range: it must lie between 0"},
      {"partly empty series",
       {{"mrh4", ""}},
       "row 1 (line 2), column mrh4: the series mrh is partly empty: give all twelve months or none"},
      {"an empty latitude", {{"lat", ""}}, "column lat: the cell is empty; a number is needed here"},
      {"the mean temperature is needed", {{"mt1", ""}}, "column mt1: the series mt is partly empty"},
      {"a cloudiness beyond 1", {{"cloud", "1.5"}}, "column cloud: \"1.5\" is out of range"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    Cells cells = temperateCells();
    cells.emplace_back("cloud", "0.5");
    writeFile("sites.csv", set(cells, r.changes));
    SiteTableReader reader("sites.csv", 0.5);
    TableRow row;
    try {
      reader.next(row);
      ADD_FAILURE() << "accepted";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(r.message));
    }
  }
}

TEST(SiteTable, MissingDuplicatedAndIncompleteColumnsAreErrors) {
  const std::pair<std::string, const char*> rows[] = {
      {"name,lon,elev\r\n", "sites.csv: the site table has no column \"lat\""},
      {"name,lat,LAT,lon,elev\r\n", "the column \"lat\" appears twice (columns 2 and 3)"},
      {"", "sites.csv: the site table is empty (it needs a header row)"},
  };
  for (const auto& [text, message] : rows) {
    TempDir dir;
    writeFile("sites.csv", text);
    try {
      SiteTableReader reader("sites.csv", 0.5);
      ADD_FAILURE() << text;
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(message));
    }
  }
  // The twelve months of a series come together.
  TempDir dir;
  Cells cells;
  for (const auto& c : temperateCells())
    if (c.first != "mxt12") cells.push_back(c);
  writeFile("sites.csv", set(cells, {}));
  EXPECT_THROW(SiteTableReader("sites.csv", 0.5), IoError);
}

// A carried column is found by its name as the others are, whatever its
// case and the blanks around it: given twice, the results would hold two
// fields of one name (a duplicate key in JSON Lines).
TEST(SiteTable, ACarriedColumnGivenTwiceIsAnError) {
  const std::pair<const char*, const char*> rows[] = {
      {"station", "the column \"station\" appears twice (columns 77 and 78)"},
      {"Station", "the column \"station\" appears twice (columns 77 and 78)"},
      {" station ", "the column \"station\" appears twice (columns 77 and 78)"},
      {"", "the column \"\" appears twice (columns 77 and 78)"},
  };
  for (const auto& [second, message] : rows) {
    SCOPED_TRACE(second);
    TempDir dir;
    const std::string first = *second == '\0' ? "" : "station";
    const std::string good = set(temperateCells(), {});
    const std::size_t end = good.find("\r\n");
    writeFile("sites.csv", good.substr(0, end) + "," + first + "," + second + "\r\n" +
                               good.substr(end + 2, good.size() - end - 4) + ",AT-1,AT-2\r\n");
    try {
      SiteTableReader reader("sites.csv", 0.5);
      ADD_FAILURE() << "accepted";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string("sites.csv: ") + message));
    }
  }
  // Two carried columns of different names are two columns; one that takes
  // a name of the results' fields would be two fields of one name.
  TempDir dir;
  Cells cells = temperateCells();
  cells.emplace_back("station", "AT-1");
  cells.emplace_back("station id", "AT-2");
  writeFile("sites.csv", set(cells, {}));
  EXPECT_THAT(SiteTableReader("sites.csv", 0.5, {"mean_temperature"}).carriedColumns(),
              ElementsAre("name", "station", "station id"));
  cells.emplace_back(" Mean_Temperature", "9.9");
  writeFile("sites.csv", set(cells, {}));
  try {
    SiteTableReader reader("sites.csv", 0.5, {"annual_precipitation", "mean_temperature"});
    ADD_FAILURE() << "accepted";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(),
                 "sites.csv: the column \"mean_temperature\" has the name of a field of the results; rename it");
  }
}

// A series given as the missing marker in all twelve months is no series:
// the mean temperature is required, another is left empty when not
// provided. A marker in some months stays valid.
TEST(SiteTable, ASeriesOfMissingMarkersIsAnError) {
  const auto allMonths = [](const std::string& prefix, const std::string& value) {
    std::map<std::string, std::string> changes;
    for (int m = 1; m <= 12; ++m) changes[prefix + std::to_string(m)] = value;
    return changes;
  };
  struct Row {
    const char* what;
    std::map<std::string, std::string> changes;
    const char* message;  // empty: the row is read
  };
  const Row rows[] = {
      {"the mean temperature", allMonths("mt", "-999.9"),
       "sites.csv, row 1 (line 2), column mt1: the mean temperature is the missing marker -999.9 in all twelve "
       "months; it is required"},
      {"the precipitation", allMonths("mpr", " -999.9 "),
       "sites.csv, row 1 (line 2), column mpr1: the precipitation is the missing marker -999.9 in all twelve months; "
       "give it as not provided instead"},
      {"the absolute maximum", allMonths("mxt", "-999.90"),
       "column mxt1: the absolute maximum temperature is the missing marker -999.9 in all twelve months"},
      {"the precipitation, not provided", allMonths("mpr", ""), ""},
      {"a marker in one month", {{"mt4", "-999.9"}}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    writeFile("sites.csv", set(temperateCells(), r.changes));
    SiteTableReader reader("sites.csv", 0.5);
    TableRow row;
    if (*r.message == '\0') {
      EXPECT_TRUE(reader.next(row));
      continue;
    }
    try {
      reader.next(row);
      ADD_FAILURE() << "accepted";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(r.message));
    }
  }
}

TEST(SiteTable, RowsWithAnotherNumberOfCellsAreErrors) {
  TempDir dir;
  const std::string good = set(temperateCells(), {});
  const std::string header = good.substr(0, good.find("\r\n") + 2);
  const std::string row = good.substr(good.find("\r\n") + 2);
  writeFile("sites.csv", header + row + "\r\n" + row.substr(0, row.size() - 2) + ",extra\r\n");
  SiteTableReader reader("sites.csv", 0.5);
  TableRow r;
  ASSERT_TRUE(reader.next(r));  // blank lines are no rows
  try {
    reader.next(r);
    ADD_FAILURE();
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("sites.csv, row 2 (line 4): the row has 77 cells, the header 76"));
  }
}

}  // namespace
}  // namespace orvalis
