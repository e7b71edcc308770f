// The documents the build leaves for the Charts and Help menus: each of the
// nine reference charts is a PDF of the expected name that names its method,
// its published source and every class of its model's tables; the help
// document covers every model and file format.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/constants.h"
#include "models/budyko_tables.h"
#include "models/holdridge_tables.h"
#include "models/koeppen_tables.h"
#include "models/lieth_whittaker_tables.h"
#include "models/mather_yoshioka_stephenson_tables.h"
#include "ui/document_lookup.h"

namespace orvalis {
namespace {

const std::filesystem::path kFolder = ORVALIS_DOCUMENT_DIR;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text of a PDF, with every run of white space (line breaks of wrapped
// labels included) made one blank and the invisible break hints removed.
std::string PdfText(const std::filesystem::path& pdf) {
  const std::string command = "pdftotext -enc UTF-8 '" + pdf.string() + "' - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string raw;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) raw.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << "pdftotext (poppler-utils) failed on " << pdf;
  const std::string zwsp = "\xE2\x80\x8B";
  for (std::size_t at; (at = raw.find(zwsp)) != std::string::npos;) raw.erase(at, zwsp.size());
  std::string out;
  for (char c : raw) {
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

void ExpectNames(const std::string& text, const std::vector<std::string>& names, const char* chart) {
  for (const std::string& n : names) EXPECT_NE(text.find(n), std::string::npos) << chart << " lacks \"" << n << "\"";
}

TEST(ReferenceCharts, EachIsAPdfOfItsOwnName) {
  for (const char* name : {BUDYKOCHART, HOLDRIDGECHART, KOEPPENACHART, KOEPPENBCHART, KOEPPENSECONDARYCHART,
                           KOEPPENTERTIARYCHART, LWCHART, MYCHART, STEPHENSONCHART}) {
    const std::filesystem::path p = kFolder / name;
    ASSERT_TRUE(std::filesystem::is_regular_file(p)) << p;
    const std::string bytes = ReadAll(p);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-") << name;
    EXPECT_NE(bytes.find("%%EOF", bytes.size() - 32), std::string::npos) << name;
    EXPECT_GT(bytes.size(), 20000u) << name;
    // A chart names its method and cites its source.
    const std::string text = PdfText(p);
    EXPECT_NE(text.find("Sources"), std::string::npos) << name;
    EXPECT_GT(text.size(), 600u) << name;
  }
}

TEST(ReferenceCharts, BudykoShowsEveryZoneAndClass) {
  const std::string text = PdfText(kFolder / BUDYKOCHART);
  std::vector<std::string> names{"Budyko water- and energy-balance model", "Budyko (1974), Climate and Life",
                                 std::string(budyko::kDesertZone), std::string(budyko::kNegativeBalanceZone)};
  for (const auto& r : budyko::kOriginalZones) names.emplace_back(r.zone);
  for (const auto& r : budyko::kModifiedZones) names.emplace_back(r.zone);
  for (const auto& r : budyko::kThermalZones) names.emplace_back(r.zone);
  for (const auto& r : budyko::kMoistureClasses) names.emplace_back(r.moisture);
  ExpectNames(text, names, BUDYKOCHART);
}

TEST(ReferenceCharts, HoldridgeShowsRegionsBeltsAndEveryVegetationName) {
  const std::string text = PdfText(kFolder / HOLDRIDGECHART);
  std::vector<std::string> names{"Holdridge life-zone classification", "Holdridge (1947)", "Humidity province",
                                 "Annual precipitation (mm)", "Potential evapotranspiration ratio"};
  for (const auto& r : kHoldridgeRegions) {
    names.emplace_back(r.region);
    names.emplace_back(r.belt);
  }
  // Every name of the vegetation tables, one by one (a cell joins several).
  for (const auto& v : kHoldridgeVegetation) {
    std::string all(v.otherRegion);
    for (const auto& r : v.byRegion) all += "/" + std::string(r.vegetation);
    std::stringstream parts(all);
    for (std::string part; std::getline(parts, part, '/');)
      if (!part.empty()) names.push_back(part);
  }
  for (const char* province :
       {"Superarid", "Perarid", "Arid", "Semiarid", "Subhumid", "Humid", "Perhumid", "Superhumid"})
    names.emplace_back(province);
  ExpectNames(text, names, HOLDRIDGECHART);
}

TEST(ReferenceCharts, KoeppenChartsShowTheirClassesAndThresholds) {
  const std::string a = PdfText(kFolder / KOEPPENACHART);
  ExpectNames(a,
              {"tropical (A) climates", "Koeppen (1936)", "Af: tropical rainforest climate",
               "Am: tropical monsoon climate", "As: tropical monsoon or savanna climate (summer dry season)",
               "Aw: tropical monsoon or savanna climate (winter dry season)", "Koeppen original method",
               "Koeppen modified method", "Precipitation of the driest month (mm)"},
              KOEPPENACHART);
  const std::string b = PdfText(kFolder / KOEPPENBCHART);
  ExpectNames(b,
              {"dry (B) climates", "BWh: hot desert climate", "BWk: cool desert climate", "BSh: hot steppe climate",
               "BSk: cool steppe climate", "L = 2 (T + 0 | 7 | 14) cm", "L = 2.4 T - 46 f_cool + 55 cm",
               "Mean annual temperature (\u00B0C)", "Annual precipitation (cm)"},
              KOEPPENBCHART);
  for (const char* chart : {KOEPPENSECONDARYCHART, KOEPPENTERTIARYCHART}) {
    const std::string text = PdfText(kFolder / chart);
    std::vector<std::string> names{"Koeppen climate classification"};
    for (const auto& c : kKoeppenClasses) {
      names.emplace_back(c.code);
      names.emplace_back(c.climateName);
      names.emplace_back(c.vegetation);
    }
    ExpectNames(text, names, chart);
  }
  ExpectNames(PdfText(kFolder / KOEPPENSECONDARYCHART),
              {"driest month > 60 | 40 mm", "coldest month > 18 | 16 \u00B0C", "coldest month > -3 | -5 \u00B0C",
               "warmest month \u2264 10 | 11 \u00B0C", "latitude within \u00B123.5\u00B0"},
              KOEPPENSECONDARYCHART);
  ExpectNames(PdfText(kFolder / KOEPPENTERTIARYCHART),
              {"warmest month > 22 \u00B0C", "at least 4 months of 10 \u00B0C or more", "coldest month > -38 \u00B0C",
               "mean annual temperature > 18 \u00B0C"},
              KOEPPENTERTIARYCHART);
}

TEST(ReferenceCharts, VegetationSchemesShowEveryTypeOfTheirTables) {
  {
    std::vector<std::string> names{"Lieth-Whittaker model", "Whittaker (1975)", std::string(kLiethWhittakerOutside),
                                   "Mean annual temperature (\u00B0C)", "Annual precipitation (mm)"};
    for (const auto& r : kLiethWhittaker) names.emplace_back(r.vegetation);
    ExpectNames(PdfText(kFolder / LWCHART), names, LWCHART);
  }
  {
    std::vector<std::string> names{"Mather-Yoshioka classification", "Mather and G. A. Yoshioka (1968)",
                                   "Annual potential evapotranspiration PE (mm)", "Moisture index Im"};
    for (const auto& b : kMatherYoshiokaBands) {
      std::string last(b.otherwise);
      names.push_back(last.substr(last.find_first_not_of(' ')));
      for (int i = 0; i < b.count; ++i) names.emplace_back(b.tests[static_cast<std::size_t>(i)].type);
    }
    ExpectNames(PdfText(kFolder / MYCHART), names, MYCHART);
  }
  {
    std::vector<std::string> names{"Stephenson classification", "Stephenson (1990)",
                                   "Annual actual evapotranspiration AET (mm)", "Annual water deficit D (mm)"};
    for (const auto& b : kStephensonBands) {
      names.emplace_back(b.otherwise);
      for (int i = 0; i < b.count; ++i) names.emplace_back(b.tests[static_cast<std::size_t>(i)].type);
    }
    ExpectNames(PdfText(kFolder / STEPHENSONCHART), names, STEPHENSONCHART);
  }
}

TEST(HelpDocument, CoversEveryModelAndFileFormat) {
  const std::filesystem::path p = kFolder / HELPDOCUMENT;
  ASSERT_TRUE(std::filesystem::is_regular_file(p)) << p;
  const std::string html = ReadAll(p);
  EXPECT_EQ(html.substr(0, 15), "<!DOCTYPE html>");
  ExpectNames(html,
              {"Budyko",
               "Holdridge",
               "Koeppen",
               "Lieth-Whittaker",
               "Thornthwaite",
               "BIOME",
               "ecosieve",
               "Mather-Yoshioka",
               "Stephenson",
               "Woodward",
               "Input data file",
               "Batch file",
               "The report",
               "orvalis-cli",
               "Get Cranking!",
               "Review Results",
               "OrvalisPrint.txt",
               BUDYKOCHART,
               HOLDRIDGECHART,
               KOEPPENACHART,
               KOEPPENBCHART,
               KOEPPENSECONDARYCHART,
               KOEPPENTERTIARYCHART,
               LWCHART,
               MYCHART,
               STEPHENSONCHART},
              HELPDOCUMENT);
}

}  // namespace
}  // namespace orvalis
