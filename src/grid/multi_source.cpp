#include "grid/multi_source.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "core/errors.h"
#include "core/format.h"
#include "data/series.h"
#include "grid/grid_inputs.h"

namespace orvalis::grid {

namespace {

[[noreturn]] void fail(const std::string& files, const std::string& what) { throw IoError(files + ": " + what); }

// Coordinates written by different programs from one grid agree to far
// better than this (float storage loses some 1e-6 degrees); cells a metre
// apart are not one grid.
constexpr double kSameCoordinate = 1e-5;  // degrees

std::string ordinal(std::size_t n) {
  const std::size_t tens = n % 100, ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

// How two coordinates of the same name differ, or nothing when they agree.
std::string axisDifference(const Axis& a, const Axis& b, const char* plural) {
  const std::size_t n = a.values.size();
  if (n != b.values.size()) return std::to_string(n) + " vs " + std::to_string(b.values.size()) + " " + plural;
  const auto same = [](double x, double y) { return std::fabs(x - y) <= kSameCoordinate; };
  if (n > 1 && !same(a.values[0], b.values[0]) && same(a.values[0], b.values[n - 1]) &&
      same(a.values[n - 1], b.values[0]))
    return std::string(plural) + " in opposite orders (" + NumberText(a.values[0]) + " to " +
           NumberText(a.values[n - 1]) + " vs " + NumberText(b.values[0]) + " to " + NumberText(b.values[n - 1]) + ")";
  for (std::size_t k = 0; k < n; ++k)
    if (!same(a.values[k], b.values[k]))
      return "the " + ordinal(k + 1) + " of the " + plural + " is " + NumberText(a.values[k]) + " vs " +
             NumberText(b.values[k]);
  return {};
}

std::string filesText(const std::vector<std::string>& paths) {
  if (paths.size() <= 3) {
    std::string text;
    for (const std::string& p : paths) text += (text.empty() ? "" : ", ") + Shown(p);
    return text;
  }
  return Shown(paths.front()) + " ... " + Shown(paths.back()) + " (" + std::to_string(paths.size()) + " files)";
}

constexpr int kChannelCount = kVariableCount + kAuxiliaryCount;

// "mean temperature", "mean daily maximum temperature": what a channel is.
std::string channelWhat(int channel) {
  return channel < kVariableCount ? InputOf(channel).longName
                                  : AuxiliaryWhat(static_cast<Auxiliary>(channel - kVariableCount));
}

void addOnce(std::vector<std::string>& to, const std::vector<std::string>& from) {
  for (const std::string& s : from)
    if (std::find(to.begin(), to.end(), s) == to.end()) to.push_back(s);
}

}  // namespace

MultiSource::MultiSource(const std::vector<std::string>& paths, const VariableNames& names, double defaultCloud,
                         std::size_t blockCells, std::optional<Period> period, const SourceReading& reading)
    : path_(filesText(paths)), defaultCloud_(defaultCloud) {
  for (const std::string& p : paths) {
    parts_.push_back(
        std::make_unique<NetcdfGridReader>(p, names, defaultCloud, blockCells, period, reading, FileRole::Part));
    checkSameGrid(*parts_.front(), *parts_.back());
    addOnce(slow_, parts_.back()->slowInputs());
    addOnce(unused_, parts_.back()->unusedVariables());
  }
  findHolders(names, reading.extremesFromMeans);
  years_.assign(kChannelCount, 0);
  periods_.assign(kChannelCount, {});
  for (int k = 0; k < kChannelCount; ++k) {
    const auto& holders = holders_[static_cast<std::size_t>(k)];
    if (holders.empty()) continue;
    const std::vector<CfDate>* dates = holders.front()->seriesDates(k);
    // One file's 12 dated steps are its normals, as a single file's are,
    // unless a period asks for a year of a series.
    if (holders.size() > 1 || (dates != nullptr && (dates->size() != 12 || period))) joinSeries(k, period);
  }
  // The period of the normals, for the output to record.
  std::vector<int> series;
  for (int i = 0; i < kChannelCount; ++i)
    if (years_[static_cast<std::size_t>(i)] > 0) series.push_back(i);
  if (series.empty()) return;
  const std::string& first = periods_[static_cast<std::size_t>(series.front())];
  if (std::all_of(series.begin(), series.end(),
                  [&](int i) { return periods_[static_cast<std::size_t>(i)] == first; })) {
    normalsPeriod_ = first;
    return;
  }
  for (int i : series)
    normalsPeriod_ += (normalsPeriod_.empty() ? "" : ", ") +
                      holders_[static_cast<std::size_t>(i)].front()->variableName(i) + " " +
                      periods_[static_cast<std::size_t>(i)];
}

// The same latitudes and longitudes, in the same order, to a small fraction
// of a cell.
void MultiSource::checkSameGrid(const NetcdfGridReader& first, const NetcdfGridReader& other) const {
  std::string why = axisDifference(first.axes().lat, other.axes().lat, "latitudes");
  if (why.empty()) why = axisDifference(first.axes().lon, other.axes().lon, "longitudes");
  if (!why.empty())
    throw IoError(Shown(first.path()) + " and " + Shown(other.path()) + " are not on the same grid: " + why);
}

// Which files hold each input: every one of a series' years, or the one file
// of any other input.
void MultiSource::findHolders(const VariableNames& names, bool extremesFromMeans) {
  holders_.assign(kChannelCount, {});
  for (const auto& part : parts_)
    for (int k = 0; k < kChannelCount; ++k)
      if (!part->variableName(k).empty()) holders_[static_cast<std::size_t>(k)].push_back(part.get());
  // What to derive, decided over the set: the auxiliary series not needed
  // for it are not read.
  std::array<bool, kVariableCount> held{};
  for (int i = 0; i < kVariableCount; ++i) held[static_cast<std::size_t>(i)] = !holders_[static_cast<std::size_t>(i)].empty();
  AuxiliaryNames found;
  for (int a = 0; a < kAuxiliaryCount; ++a) {
    const auto& holders = holders_[static_cast<std::size_t>(kVariableCount + a)];
    if (!holders.empty()) found[static_cast<std::size_t>(a)] = holders.front()->variableName(kVariableCount + a);
  }
  derivation_ = Decide(held, found, extremesFromMeans);
  for (int a = 0; a < kAuxiliaryCount; ++a)
    if (!derivation_.reads(static_cast<Auxiliary>(a))) holders_[static_cast<std::size_t>(kVariableCount + a)].clear();
  // An elevation named by no variable comes from elsewhere (--elev).
  for (const Input i : {kTas, kOrog})
    if (!provided(i) && !names[static_cast<std::size_t>(i)].empty())
      fail(path_, RequiredInputMissing(i, names[static_cast<std::size_t>(i)],
                                       std::string("--var ") + InputOf(i).key + "=NAME") +
                      " in any of the files");
  if (provided(kTxx) != provided(kTnn)) {
    const auto nameOf = [&](Input i) {
      return provided(i) ? holders_[static_cast<std::size_t>(i)].front()->variableName(i)
                         : names[static_cast<std::size_t>(i)];
    };
    fail(path_, ExtremesNotPaired(nameOf(kTxx), nameOf(kTnn)));
  }
  for (int i = 0; i < kChannelCount; ++i) {
    const auto& holders = holders_[static_cast<std::size_t>(i)];
    for (std::size_t k = 1; k < holders.size(); ++k) {
      const NetcdfGridReader* undated = holders[0]->seriesDates(i) == nullptr   ? holders[0]
                                        : holders[k]->seriesDates(i) == nullptr ? holders[k]
                                                                                : nullptr;
      if (undated == nullptr) continue;
      throw IoError(Shown(holders[0]->path()) + " and " + Shown(holders[k]->path()) + " both hold the " +
                    channelWhat(i) + " (" + holders[0]->variableName(i) + ", " + holders[k]->variableName(i) +
                    "), and " + Shown(undated->path()) +
                    " without dated time steps: an input comes from one file, or from several as the years of one "
                    "series");
    }
  }
}

// A series over its files: the steps of all of them, each year in one file,
// in one calendar, one kind of step (months or days) and one unit; the steps
// of the normals are chosen from them all, and each file reads its own.
void MultiSource::joinSeries(int i, const std::optional<Period>& period) {
  auto& holders = holders_[static_cast<std::size_t>(i)];
  // In the order of their years, so that the years add up as in one file.
  const auto firstYear = [&](const NetcdfGridReader* part) {
    const std::vector<CfDate>& dates = *part->seriesDates(i);
    int year = INT_MAX;
    for (const CfDate& d : dates) year = std::min(year, d.year);
    return year;
  };
  std::stable_sort(holders.begin(), holders.end(),
                   [&](const NetcdfGridReader* a, const NetcdfGridReader* b) { return firstYear(a) < firstYear(b); });
  const NetcdfGridReader& first = *holders.front();
  const std::string& name = first.variableName(i);
  Calendar calendar = Calendar::Standard;
  const std::vector<CfDate>& firstDates = *first.seriesDates(i, &calendar);
  std::vector<CfDate> dates;
  std::vector<std::size_t> starts;    // per holder: its first step in dates
  std::map<int, std::size_t> yearOf;  // the holder of each year
  for (std::size_t h = 0; h < holders.size(); ++h) {
    const NetcdfGridReader& part = *holders[h];
    Calendar c = Calendar::Standard;
    const std::vector<CfDate>& own = *part.seriesDates(i, &c);
    const std::string both = Shown(first.path()) + " and " + Shown(part.path());
    const std::string what = "the " + channelWhat(i) + " (" + name + ")";
    if (c != calendar)
      throw IoError(both + " date " + what + " in different calendars (" + CalendarName(calendar) + " vs " +
                    CalendarName(c) + ")");
    if (IsDaily(own) != IsDaily(firstDates))
      throw IoError(both + " hold " + what + " in different steps (" + (IsDaily(firstDates) ? "days" : "months") +
                    " vs " + (IsDaily(own) ? "days" : "months") + ")");
    const UnitConversion &u = part.units(i), &v = first.units(i);
    if (u.scale != v.scale || u.offset != v.offset || u.perDay != v.perDay)
      throw IoError(both + " hold " + what + " in different units");
    std::map<int, bool> years;
    for (const CfDate& d : own) years[d.year] = true;
    for (const auto& [year, unused] : years) {
      const auto [at, added] = yearOf.emplace(year, h);
      if (!added)
        throw IoError(Shown(holders[at->second]->path()) + " and " + Shown(part.path()) + " both hold " +
                      std::to_string(year) + " of " + what +
                      ": each year of a series must lie whole in one file (a repeated or split year is refused)");
    }
    starts.push_back(dates.size());
    dates.insert(dates.end(), own.begin(), own.end());
  }
  std::vector<std::string> paths;
  for (const NetcdfGridReader* part : holders) paths.push_back(part->path());
  const std::string files = holders.size() == 1 ? first.path() : filesText(paths);
  const NormalSteps all = SelectNormalSteps(dates, calendar, period, files, name);
  // Each file's share of the steps, in its own indices.
  std::vector<NormalSteps> shares(holders.size());
  for (NormalSteps& share : shares) {
    share.years = all.years;
    share.yearCount = all.yearCount;
    share.daily = all.daily;
  }
  for (std::size_t m = 0; m < 12; ++m)
    for (const std::vector<std::size_t>& month : all.months[m]) {
      const std::size_t h =
          static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), month.front()) - starts.begin()) - 1;
      std::vector<std::size_t> local;
      for (std::size_t step : month) local.push_back(step - starts[h]);
      shares[h].months[m].push_back(std::move(local));
    }
  for (std::size_t h = 0; h < holders.size(); ++h) holders[h]->useSteps(i, shares[h]);
  years_[static_cast<std::size_t>(i)] = all.yearCount;
  periods_[static_cast<std::size_t>(i)] = PeriodText(all);
}

void MultiSource::read(std::size_t row0, std::size_t rows, std::size_t col0, std::size_t cols, CellBlock& block) {
  StartBlock(*this, row0, rows, col0, cols, defaultCloud_, block);
  for (int k = 0; k < kChannelCount; ++k) {
    const auto& holders = holders_[static_cast<std::size_t>(k)];
    if (holders.empty()) continue;
    if (k >= kVariableCount) block.auxiliary[static_cast<std::size_t>(k - kVariableCount)].resize(block.cells() * 12);
    if (years_[static_cast<std::size_t>(k)] == 0) {
      holders.front()->readInput(k, block);
      continue;
    }
    sums_.assign(block.cells() * 12, 0.0);
    for (NetcdfGridReader* part : holders) part->addSeries(k, block, sums_);
    holders.front()->finishSeries(k, years_[static_cast<std::size_t>(k)], sums_, block);
  }
  DeriveInputs(derivation_, block);
  InputSet given;
  for (int k = 0; k < kVariableCount; ++k) given[static_cast<std::size_t>(k)] = provided(static_cast<Input>(k));
  CheckSites(
      block, axes(), given,
      [&](Input i, int) {
        const auto& holders = holders_[static_cast<std::size_t>(i)];
        if (holders.empty()) return FileVariable{path_, derivation_.sourceOf(i)};
        return FileVariable{holders.size() == 1 ? holders.front()->path() : path_, holders.front()->variableName(i)};
      },
      "_FillValue");
}

}  // namespace orvalis::grid
