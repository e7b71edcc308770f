#include "run/class_style.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "models/koeppen_tables.h"

namespace orvalis {

namespace {

struct KoeppenColour {
  std::string_view code;
  std::uint32_t rgb;
};

// Beck, H. E. et al. (2018): Present and future Koeppen-Geiger climate
// classification maps at 1-km resolution. Scientific Data 5:180214, the
// legend of its maps. As, which that legend does not have, gets a blue
// between Am and Aw.
constexpr KoeppenColour kKoeppenColours[] = {
    {"Af", 0x0000ff},  {"Am", 0x0078ff},  {"As", 0x5aa0f5},  {"Aw", 0x46aafa},  {"BWh", 0xff0000},
    {"BWk", 0xff9696}, {"BSh", 0xf5a500}, {"BSk", 0xffdc64}, {"Csa", 0xffff00}, {"Csb", 0xc8c800},
    {"Csc", 0x969600}, {"Cwa", 0x96ff96}, {"Cwb", 0x64c864}, {"Cwc", 0x329632}, {"Cfa", 0xc8ff50},
    {"Cfb", 0x64ff50}, {"Cfc", 0x32c800}, {"Dsa", 0xff00ff}, {"Dsb", 0xc800c8}, {"Dsc", 0x963296},
    {"Dsd", 0x966496}, {"Dwa", 0xaaafff}, {"Dwb", 0x5a78dc}, {"Dwc", 0x4b50b4}, {"Dwd", 0x320087},
    {"Dfa", 0x00ffff}, {"Dfb", 0x37c8ff}, {"Dfc", 0x007d7d}, {"Dfd", 0x00465f}, {"ET", 0xb2b2b2},
    {"EF", 0x666666}};

// The Koeppen code whose class has the text as its code, climate name or
// vegetation (the first such class); empty when none has.
std::string_view koeppenCode(ClassText text) {
  for (const auto& k : kKoeppenClasses)
    if (k.code == text || k.climateName == text || k.vegetation == text) return k.code;
  return {};
}

std::uint32_t hsv(double h, double s, double v) {
  const double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  if (h < 60) r = c, g = x;
  else if (h < 120) r = x, g = c;
  else if (h < 180) g = c, b = x;
  else if (h < 240) g = x, b = c;
  else if (h < 300) r = x, b = c;
  else r = c, b = x;
  auto byte = [&](double u) { return static_cast<std::uint32_t>(std::lround((u + m) * 255.0)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

std::vector<std::string> FlagWords(std::span<const ClassText> texts) {
  std::vector<std::string> words;
  for (ClassText t : texts) {
    std::string w;
    for (char ch : t) {
      const auto c = static_cast<unsigned char>(ch);
      if (std::isalnum(c) && c < 0x80) w += ch;
      else if (!w.empty() && w.back() != '_') w += '_';
    }
    while (!w.empty() && w.back() == '_') w.pop_back();
    if (w.empty()) w = "class";
    const std::string base = w;
    for (int n = 2; std::find(words.begin(), words.end(), w) != words.end(); ++n) w = base + "_" + std::to_string(n);
    words.push_back(w);
  }
  return words;
}

std::vector<std::uint32_t> ClassColours(std::span<const ClassText> texts) {
  std::vector<std::uint32_t> colours;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view code = koeppenCode(texts[i]);
    const auto known = std::find_if(std::begin(kKoeppenColours), std::end(kKoeppenColours),
                                    [&](const KoeppenColour& k) { return !code.empty() && k.code == code; });
    if (known != std::end(kKoeppenColours)) {
      colours.push_back(known->rgb);
    } else {
      // The golden angle keeps neighbouring classes apart in hue; the
      // saturation and value step through three levels so that classes far
      // apart in the order still differ.
      const double hue = std::fmod(static_cast<double>(i) * 137.508, 360.0);
      colours.push_back(hsv(hue, 0.45 + 0.2 * static_cast<double>(i % 3), 0.95 - 0.12 * static_cast<double>(i / 3 % 3)));
    }
  }
  return colours;
}

}  // namespace orvalis
