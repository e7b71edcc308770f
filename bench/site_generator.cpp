#include "site_generator.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

#include "core/format.h"
#include "core/site.h"
#include "core/stats.h"
#include "data/input_file.h"

namespace orvalis::bench {

void generateSites(int count, const std::function<void(int i, const SiteRecord&, const DataFlags&)>& each) {
  std::mt19937 rng(20261215);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  for (int i = 1; i <= count; ++i) {
    SiteRecord s;
    DataFlags f;
    s.SITENAME = "Generated site " + std::to_string(i);
    s.LAT = std::round((uni(rng) * 150.0 - 70.0) * 10.0) / 10.0;
    s.LON = std::round((uni(rng) * 360.0 - 180.0) * 10.0) / 10.0;
    s.ELEV = std::round(uni(rng) * 2500.0);
    const double warmth = 28.0 - 0.45 * std::fabs(s.LAT) - 0.0065 * s.ELEV;
    const double amplitude = 1.0 + 0.3 * std::fabs(s.LAT) * uni(rng);
    const double wetness = uni(rng) * uni(rng) * 400.0;
    const double dryPhase = uni(rng) * 12.0;
    for (int m = 1; m <= 12; ++m) {
      // the warm season peaks in July north of the equator, in January south of it
      const double phase = std::cos(2.0 * std::numbers::pi * (m - 7) / 12.0) * (s.LAT >= 0 ? 1.0 : -1.0);
      auto tenth = [](double v) { return std::round(v * 10.0) / 10.0; };
      s.MT[m] = tenth(warmth + amplitude * phase);
      s.MXT[m] = tenth(s.MT[m] + 10.0 + 5.0 * uni(rng));
      s.MNT[m] = tenth(s.MT[m] - 10.0 - 8.0 * uni(rng));
      s.MPR[m] = tenth(std::max(0.0, wetness * (1.0 + 0.8 * std::cos(2.0 * std::numbers::pi * (m - dryPhase) / 12.0))));
      s.MR[m] = tenth(250.0 + 200.0 * phase * std::min(1.0, std::fabs(s.LAT) / 40.0) + 50.0 * uni(rng));
      s.MRH[m] = tenth(40.0 + 50.0 * std::min(1.0, wetness / 200.0) + 5.0 * uni(rng));
    }
    // Some sites lack series, as data entry stores them: the flag says "not
    // provided", and every other such site holds the missing markers.
    auto missing = [&](Monthly& series, int every) {
      if (i % (2 * every) == 0) series.fill(MISSING_MONTH);
    };
    if (i % 10 == 0) f.PRECIPDATA = 1, missing(s.MPR, 10);
    if (i % 7 == 0) f.ABSTEMPDATA = 1, missing(s.MXT, 7), missing(s.MNT, 7);
    if (i % 11 == 0) f.RHDATA = 1, missing(s.MRH, 11);
    if (i % 13 == 0) {  // radiation estimated for clear skies, as data entry does
      f.RADDATA = 1;
      for (int m = 1; m <= 12; ++m) s.MR[m] = std::round(SolarRad(s.LAT, DECL[m], s.ELEV, RADVEC[m]) * 10.0) / 10.0;
    }
    // Climates at the edges of what the readers accept.
    if (i % 97 == 0) {  // the hottest deserts
      s.MT.fill(40.0), s.MXT.fill(56.7), s.MNT.fill(20.0), s.MPR.fill(0.0), s.MRH.fill(3.0);
    } else if (i % 89 == 0) {  // the coldest plateau
      s.LAT = -78.5, s.ELEV = 3488;
      s.MT.fill(-70.0), s.MXT.fill(-20.0), s.MNT.fill(-89.2), s.MPR.fill(0.1), s.MRH.fill(70.0);
    } else if (i % 83 == 0) {  // the wettest month on record
      s.MPR[7] = 9300.0;
    } else if (i % 79 == 0) {  // the poles
      s.LAT = (i % 2 == 0) ? 90.0 : -90.0;
    } else if (i % 73 == 0) {  // on the equator
      s.LAT = 0.0;
    } else if (i % 71 == 0) {  // the lowest and the highest ground
      s.ELEV = (i % 2 == 0) ? -430.0 : 8849.0;
    }
    for (int m = 1; m <= 12; ++m) s.MTR[m] = s.MXT[m] - s.MNT[m];
    s.CLOUD = (i % 10) / 10.0;
    each(i, s, f);
  }
}

void writeSites(const std::string& folder, int count) {
  std::filesystem::create_directories(folder);
  std::ofstream batch(folder + "/sites.ini", std::ios::binary | std::ios::trunc);
  generateSites(count, [&](int i, const SiteRecord& s, const DataFlags& f) {
    const std::string name = "site" + std::to_string(i);
    std::ofstream(folder + "/" + name + ".dat", std::ios::binary | std::ios::trunc) << SiteDataText(s, f);
    batch << "/" << name << ".dat\r\n/" << name << ".out\r\n/" << name << ".png\r\n" << s.CLOUD << "\r\n";
  });
}

void writeSiteTable(const std::string& path, int count) {
  std::ofstream table(path, std::ios::binary | std::ios::trunc);
  table << "station,name,lat,lon,elev,cloud";
  for (const char* series : {"mt", "mxt", "mnt", "mpr", "mr", "mrh"})
    for (int m = 1; m <= 12; ++m) table << ',' << series << m;
  table << "\r\n";
  std::string line;
  generateSites(count, [&](int i, const SiteRecord& s, const DataFlags& f) {
    line = "ST" + std::to_string(i) + "," + s.SITENAME;
    for (double v : {s.LAT, s.LON, s.ELEV, s.CLOUD}) line += "," + fixed(v, 0, 1);
    const std::pair<const Monthly*, bool> series[] = {
        {&s.MT, true}, {&s.MXT, !notProvided(f.ABSTEMPDATA)}, {&s.MNT, !notProvided(f.ABSTEMPDATA)},
        {&s.MPR, !notProvided(f.PRECIPDATA)}, {&s.MR, !notProvided(f.RADDATA)}, {&s.MRH, !notProvided(f.RHDATA)}};
    for (const auto& [values, provided] : series)
      for (int m = 1; m <= 12; ++m) line += provided ? "," + fixed((*values)[m], 0, 1) : std::string(",");
    table << line << "\r\n";
  });
}

}  // namespace orvalis::bench
