#include "site_generator.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

#include "core/state.h"
#include "data/input_file.h"

namespace orvalis::bench {

void writeSites(const std::string& folder, int count) {
  std::filesystem::create_directories(folder);
  std::mt19937 rng(20261215);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  std::ofstream batch(folder + "/sites.ini", std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= count; ++i) {
    State s;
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
      s.MTR[m] = s.MXT[m] - s.MNT[m];
    }
    if (i % 10 == 0) s.PRECIPDATA = 1;
    if (i % 7 == 0) s.ABSTEMPDATA = 1;
    if (i % 11 == 0) s.RHDATA = 1;
    const std::string name = "site" + std::to_string(i);
    std::ofstream(folder + "/" + name + ".dat", std::ios::binary | std::ios::trunc) << SiteDataText(s);
    batch << "/" << name << ".dat\r\n/" << name << ".out\r\n/" << name << ".png\r\n"
          << (i % 10) / 10.0 << "\r\n";
  }
}

}  // namespace orvalis::bench
