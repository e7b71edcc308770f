// The fields that tables, grids and the Python module give: every class a
// site gets is one of its field's listed classes (grids code them by their
// place in that list), and README documents every field.

#include "run/outputs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/shell.h"
#include "app/site_file.h"
#include "run/compute_site.h"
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
  for (const OutputField& f : OutputFields()) {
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
