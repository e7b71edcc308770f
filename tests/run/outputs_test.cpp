// The fields that tables, grids and the Python module give: every class a
// site gets is one of its field's listed classes (grids code them by their
// place in that list), and README documents every field.

#include "run/outputs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>

#include "app/shell.h"
#include "app/site_file.h"
#include "data/input_file.h"
#include "run/compute_site.h"
#include "run/site_outputs.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

TEST(Outputs, EveryClassASiteGetsIsListedForItsField) {
  HeadlessShell shell;
  int checked = 0;
  for (const char* name : {"vienna", "manaus", "cairo", "capetown", "fairbanks", "pontianak", "summit"}) {
    State s;
    s.INFILE = BoundFile{std::string(ORVALIS_EXAMPLES_DIR) + "/" + name + ".dat", true};
    s.BATCH_MODE = true;
    ImportArray(s, shell, shell);
    // The site as it is, and as it would be a little colder, warmer, wetter, drier.
    for (double dt : {-12.0, 0.0, 8.0})
      for (double rain : {0.0, 1.0, 4.0}) {
        SiteRecord m = s;
        for (int k = 1; k <= 12; ++k) {
          m.MT[k] += dt;
          if (!notProvided(s.PRECIPDATA)) m.MPR[k] *= rain;
        }
        const SiteResult r = ComputeSite(m, s, kAllModels);
        for (const OutputField& f : OutputFields()) {
          if (f.kind != OutputKind::Class || !HasValue(f, r)) continue;
          const auto classes = f.classes();
          EXPECT_NE(std::find(classes.begin(), classes.end(), f.text(r)), classes.end())
              << f.name << ": \"" << f.text(r) << "\" (" << name << ")";
          ++checked;
        }
      }
  }
  EXPECT_GT(checked, 500);
}

// A site's outputs as grids and the Python module store them: each class as
// its place in its field's list (from 1), each number as a float, and every
// field whose model did not run, or that has no value, left as it was.
TEST(SiteOutputs, StoresEachFieldOfTheSiteAtItsIndexAndLeavesTheRest) {
  const SiteOutputs outputs;
  const std::size_t nc = outputs.classFields().size(), nn = outputs.numberFields().size();
  constexpr std::uint16_t kUntouched = 60000;
  const float untouched = -12345.0f;
  // Vienna with every model; Summit without humidity (no Budyko, no
  // Woodward); Cairo with only Koeppen and the Thornthwaite group.
  const struct {
    const char* name;
    ModelSelection models;
  } cases[] = {
      {"vienna", kAllModels}, {"summit", kAllModels}, {"cairo", {false, false, true, false, true, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SiteRecord site;
    DataFlags flags;
    ImportData numbers{};
    ReadInputDataFile(std::string(ORVALIS_EXAMPLES_DIR) + "/" + c.name + ".dat", site, flags, numbers);
    const SiteResult r = ComputeSite(site, flags, c.models);
    // Three sites' room; this one goes to index 1.
    std::vector<std::vector<std::uint16_t>> classes(nc, std::vector<std::uint16_t>(3, kUntouched));
    std::vector<std::vector<float>> values(nn, std::vector<float>(3, untouched));
    std::vector<std::uint16_t*> cRows;
    std::vector<float*> nRows;
    for (auto& v : classes) cRows.push_back(v.data());
    for (auto& v : values) nRows.push_back(v.data());
    outputs.store(r, cRows.data(), nRows.data(), 1);
    int stored = 0, left = 0;
    for (std::size_t k = 0; k < nc; ++k) {
      const OutputField& f = *outputs.classFields()[k];
      EXPECT_EQ(classes[k][0], kUntouched) << f.name;
      EXPECT_EQ(classes[k][2], kUntouched) << f.name;
      if (!HasValue(f, r)) {
        EXPECT_EQ(classes[k][1], kUntouched) << f.name;
        ++left;
        continue;
      }
      const auto texts = f.classes();
      ASSERT_GE(classes[k][1], 1) << f.name;
      ASSERT_LE(classes[k][1], texts.size()) << f.name;
      EXPECT_EQ(texts[classes[k][1] - 1], f.text(r)) << f.name;
      ++stored;
    }
    for (std::size_t k = 0; k < nn; ++k) {
      const OutputField& f = *outputs.numberFields()[k];
      EXPECT_EQ(values[k][0], untouched) << f.name;
      if (HasValue(f, r)) {
        EXPECT_EQ(values[k][1], static_cast<float>(f.number(r))) << f.name;
        ++stored;
      } else {
        EXPECT_EQ(values[k][1], untouched) << f.name;
        ++left;
      }
    }
    EXPECT_GT(stored, 5);
    if (c.models != kAllModels || notProvided(flags.RHDATA)) {
      EXPECT_GT(left, 0);
    }
  }
}

TEST(Outputs, FieldsHaveDistinctNamesAndClassListsDistinctTexts) {
  std::set<std::string> names;
  for (const OutputField& f : OutputFields()) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_EQ(f.kind == OutputKind::Class, f.text != nullptr) << f.name;
    EXPECT_EQ(f.kind == OutputKind::Number, f.number != nullptr) << f.name;
    if (f.kind != OutputKind::Class) continue;
    const auto classes = f.classes();
    EXPECT_FALSE(classes.empty()) << f.name;
    EXPECT_EQ(std::set<ClassText>(classes.begin(), classes.end()).size(), classes.size()) << f.name;
  }
}

TEST(Outputs, ReadmeDocumentsEveryFieldWithItsUnit) {
  std::ifstream in(std::string(ORVALIS_SOURCE_DIR) + "/README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const OutputField& f : OutputFields(true)) {
    const std::string row = std::string("| `") + f.name + "` | " + f.longName + " | ";
    const std::size_t at = readme.find(row);
    ASSERT_NE(at, std::string::npos) << f.name;
    const std::string rest = readme.substr(at + row.size(), readme.find('\n', at) - at - row.size());
    if (f.kind == OutputKind::Class)
      EXPECT_TRUE(rest.starts_with("class |")) << f.name;
    else
      EXPECT_TRUE(rest.starts_with(f.unit)) << f.name << ": " << rest;
  }
}

}  // namespace
}  // namespace orvalis
