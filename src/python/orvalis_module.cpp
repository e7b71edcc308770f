// _orvalis: the models over arrays of sites for Python, vectorised in C++.
// The Python package orvalis wraps it (compute, report, orvalis.xarray).

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"
#include "data/deltas.h"
#include "data/series.h"
#include "data/site_series.h"
#include "grid/class_grids.h"
#include "grid/grid_inputs.h"
#include "grid/grid_units.h"
#include "grid/grid_source.h"
#include "grid/netcdf_reader.h"
#include "run/class_change.h"
#include "run/class_style.h"
#include "run/grid_run.h"
#include "run/model_table.h"
#include "run/ordered_pipeline.h"
#include "run/outputs.h"
#include "run/run_driver.h"
#include "run/site_outputs.h"
#include "run/state.h"

namespace py = pybind11;

namespace orvalis::python {

namespace {

// Why site i of compute is refused: "tas of site 3, month 7: the mean
// temperature ..." or "lat of site 3: 95 lies outside -90 to 90".
std::string siteError(std::size_t i, const RangeFailure& f) {
  const InputRow& info = f.row();
  if (info.monthly())
    return std::string(info.key) + " of site " + std::to_string(i) +
           (f.month > 0 ? ", month " + std::to_string(f.month) : std::string()) + ": " + OutsideExplanation(f) +
           " (mark sites without data with NaN)";
  return std::string(info.column) + " of site " + std::to_string(i) + ": " + NumberText(f.value) + " lies outside " +
         NumberText(info.range.lo) + " to " + NumberText(info.range.hi);
}

// Values of an array as doubles (float32 as their decimals), flattened.
struct Values {
  std::vector<double> v;
  bool scalar = false;
};
Values values(const py::array& a) {
  Values out;
  out.scalar = a.ndim() == 0;
  if (py::dtype::of<float>().is(a.dtype())) {
    auto f = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(a);
    out.v.resize(static_cast<std::size_t>(f.size()));
    const float* p = f.data();
    for (std::size_t i = 0; i < out.v.size(); ++i) out.v[i] = FloatDecimal(p[i]);
  } else {
    auto d = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(a);
    if (!d) throw py::type_error("expected an array of numbers");
    out.v.assign(d.data(), d.data() + d.size());
  }
  return out;
}

grid::UnitConversion conversion(Quantity q, const std::optional<std::string>& units, const char* key) {
  if (!units) return {};
  return grid::ParseUnits(q, *units, "compute", key);
}

// The arguments of compute, checked and read: the site values, the series
// that were given, and how each converts to the models' units.
struct SiteInputs {
  std::size_t n = 0;  // sites
  Values lat, lon, elev, cloud;
  std::array<std::optional<Values>, kMonthlyCount> series;
  std::array<grid::UnitConversion, kMonthlyCount> conv;
  grid::UnitConversion elevConv, cloudConv;
};

// A site value holds one value for each site, or one for all.
void checkSiteValues(const Values& v, std::size_t n, const char* what) {
  if (!v.scalar && v.v.size() != n)
    throw py::value_error(std::string(what) + " has " + std::to_string(v.v.size()) + " values for " +
                          std::to_string(n) + " sites");
}

// Each series given holds 12 months per site; the mean temperature is
// required, the absolute extremes come as a pair.
void readSeries(const std::vector<std::optional<py::array>>& seriesA,
                const std::vector<std::optional<std::string>>& units, SiteInputs& in) {
  for (std::size_t k = 0; k < kMonthlyCount; ++k) {
    const InputRow& info = InputOf(static_cast<int>(k));
    in.conv[k] = conversion(info.quantity, units[k], info.key);
    if (!seriesA[k]) continue;
    in.series[k] = values(*seriesA[k]);
    if (in.series[k]->v.size() != in.n * 12)
      throw py::value_error(std::string(info.key) + " must hold 12 months for each of the " + std::to_string(in.n) +
                            " sites");
  }
  if (!in.series[kTas]) throw py::value_error("the mean temperature (tas) is required");
  if (in.series[kTxx].has_value() != in.series[kTnn].has_value())
    throw py::value_error("the absolute maximum and minimum temperatures (txx, tnn) are given together or not at all");
}

SiteInputs readInputs(const py::array& latA, const py::array& lonA, const py::array& elevA, const py::array& cloudA,
                      const std::vector<std::optional<py::array>>& seriesA,
                      const std::vector<std::optional<std::string>>& units) {
  if (seriesA.size() != 6 || units.size() != 8) throw py::value_error("six series and eight units");
  SiteInputs in;
  in.lat = values(latA);
  in.lon = values(lonA);
  in.elev = values(elevA);
  in.cloud = values(cloudA);
  in.n = in.lat.v.size();
  checkSiteValues(in.lon, in.n, "lon");
  checkSiteValues(in.elev, in.n, "elev");
  checkSiteValues(in.cloud, in.n, "cloud");
  readSeries(seriesA, units, in);
  in.elevConv = conversion(InputOf(kOrog).quantity, units[kOrog], InputOf(kOrog).key);
  in.cloudConv = conversion(InputOf(kClt).quantity, units[kClt], InputOf(kClt).key);
  return in;
}

// The outputs of n sites, filled with the values of no site (class 0,
// number NaN), with a pointer to the row of each field.
struct OutputArrays {
  py::array_t<std::uint16_t> classes;
  py::array_t<float> numbers;
  std::vector<std::uint16_t*> classRows;
  std::vector<float*> numberRows;
};

OutputArrays makeOutputArrays(const SiteOutputs& outputs, std::size_t n) {
  const std::size_t nc = outputs.classFields().size(), nn = outputs.numberFields().size();
  OutputArrays out{py::array_t<std::uint16_t>({nc, n}), py::array_t<float>({nn, n}),
                   std::vector<std::uint16_t*>(nc), std::vector<float*>(nn)};
  std::uint16_t* cp = out.classes.mutable_data();
  float* np = out.numbers.mutable_data();
  std::fill(cp, cp + nc * n, std::uint16_t{0});
  std::fill(np, np + nn * n, NAN);
  for (std::size_t k = 0; k < nc; ++k) out.classRows[k] = cp + k * n;
  for (std::size_t k = 0; k < nn; ++k) out.numberRows[k] = np + k * n;
  return out;
}

// Site i's values in the models' units, its series in months; false when a
// value is NaN (no site).
bool siteValues(const SiteInputs& in, std::size_t i, std::array<std::array<double, 12>, kMonthlyCount>& months,
                SiteArrays& a) {
  auto at = [&](const Values& v) { return v.scalar ? v.v[0] : v.v[i]; };
  const double la = at(in.lat), lo = at(in.lon), el = at(in.elev), cl = at(in.cloud);
  if (std::isnan(la) || std::isnan(lo) || std::isnan(el) || std::isnan(cl)) return false;
  // Arrays carry no calendar: a rate is summed over the months of the
  // standard calendar, February 28 days.
  a = SiteArrays{la, lo, in.elevConv.apply(el, 1, grid::Calendar::Standard),
                 in.cloudConv.apply(cl, 1, grid::Calendar::Standard)};
  bool isSite = true;
  for (std::size_t k = 0; k < kMonthlyCount && isSite; ++k) {
    if (!in.series[k]) continue;
    for (int month = 1; month <= 12 && isSite; ++month) {
      const double raw = in.series[k]->v[i * 12 + static_cast<std::size_t>(month - 1)];
      isSite = !std::isnan(raw);
      months[k][static_cast<std::size_t>(month - 1)] = in.conv[k].apply(raw, month, grid::Calendar::Standard);
    }
    a.series[k] = months[k].data();
  }
  return isSite;
}

// The deltas of delta=, as --delta reads them; a raster is for the grid
// command.
DeltaSet readDeltas(const std::vector<std::string>& texts) {
  DeltaSet set = ParseDeltas(texts);
  for (const Delta& d : set.deltas)
    if (!d.file.empty())
      throw py::value_error("--delta " + d.text + ": a raster of deltas is read by orvalis-cli grid; give numbers here");
  return set;
}

// "tas=+2; pr=*0.9": the record of the deltas, after they are checked.
std::string deltasText(const std::vector<std::string>& texts) { return DeltasText(readDeltas(texts)); }

// The threads of jobs: None for every core, else a whole number from 1 to
// kMaxJobs, read as the command line reads --jobs.
int threadsOf(const py::object& jobs) {
  if (jobs.is_none()) return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int threads = 0;
  if (const std::string problem = ReadJobs(std::string(py::str(jobs)), threads); !problem.empty())
    throw py::value_error("jobs: " + problem);
  return threads;
}

// Every site through the models on the given threads, without the
// interpreter lock. Returns why the first site refused was refused (the
// first by index, whichever thread found it), once all have ended.
std::optional<std::string> runSites(const SiteInputs& in, const SiteOutputs& outputs, OutputArrays& out, int threads,
                                    const DeltaSet& deltas) {
  const SiteDeltas siteDeltas = ConstantDeltas(deltas);
  std::mutex errorLock;
  std::optional<std::pair<std::size_t, std::string>> error;
  {
    py::gil_scoped_release unlocked;
    tbb::task_arena arena(threads);
    arena.execute([&] {
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, in.n, 512), [&](const tbb::blocked_range<std::size_t>& r) {
        SiteRecord s;
        DataFlags flags;
        std::array<std::array<double, 12>, kMonthlyCount> months;  // a site's series in the models' units
        SiteArrays a;
        for (std::size_t i = r.begin(); i != r.end(); ++i) {
          if (!siteValues(in, i, months, a)) continue;
          s = SiteRecord{};
          SiteFromArrays(a, s, flags);
          if (const auto failure = ValidateSite(s, GivenInputs(a))) {
            std::lock_guard lock(errorLock);
            if (!error || i < error->first) error.emplace(i, siteError(i, *failure));
            continue;
          }
          if (!deltas.empty()) {
            SiteSeries series{};
            for (std::size_t k = 0; k < kMonthlyCount; ++k)
              if (a.series[k] != nullptr) series[k] = &(s.*InputOf(static_cast<int>(k)).series)[1];
            if (const auto failure = ApplyDeltas(siteDeltas, series)) {
              std::lock_guard lock(errorLock);
              if (!error || i < error->first)
                error.emplace(i, "site " + std::to_string(i) + ": " + DeltaFailureText(*failure, deltas));
              continue;
            }
          }
          outputs.run(s, flags, out.classRows.data(), out.numberRows.data(), i);
        }
      });
    });
  }
  if (error) return std::move(error->second);
  return std::nullopt;
}

// The computation over n sites. Series are flat (n * 12), site values flat
// (n, or one for all). A site whose values hold a NaN is no site: its
// outputs stay the fill values (class 0, number NaN).
// The entries of models= (keys as the command line's --models takes them),
// or the default of tables and grids for None.
ModelSelection selectionOf(const std::optional<std::vector<std::string>>& models) {
  if (!models) return kDefaultModels;
  ModelSelection selected{};
  if (const std::string problem = ReadModelList(*models, selected); !problem.empty())
    throw py::value_error("models: " + problem);
  return selected;
}

py::tuple compute(const py::array& latA, const py::array& lonA, const py::array& elevA, const py::array& cloudA,
                  const std::vector<std::optional<py::array>>& seriesA,
                  const std::vector<std::optional<std::string>>& units, const py::object& jobs,
                  const std::optional<std::vector<std::string>>& models, bool margins,
                  const std::vector<std::string>& deltaTexts) {
  const int threads = threadsOf(jobs);
  const DeltaSet deltas = readDeltas(deltaTexts);
  const ModelSelection selected = selectionOf(models);
  const SiteInputs in = readInputs(latA, lonA, elevA, cloudA, seriesA, units);
  static const SiteOutputs byDefault;
  const std::optional<SiteOutputs> asked = selected == kDefaultModels && !margins
                                               ? std::nullopt
                                               : std::optional<SiteOutputs>(std::in_place, selected, margins);
  const SiteOutputs& outputs = asked ? *asked : byDefault;
  OutputArrays out = makeOutputArrays(outputs, in.n);
  if (const auto error = runSites(in, outputs, out, threads, deltas)) throw py::value_error(*error);
  return py::make_tuple(out.classes, out.numbers);
}

// Every output field: name, long name, units, kind, and for classes their
// texts, CF flag words and map colours.
py::list fields(const std::optional<std::vector<std::string>>& models, bool margins) {
  py::list list;
  for (const OutputField* field : SelectedFields(selectionOf(models), margins)) {
    const OutputField& f = *field;
    py::dict d;
    d["name"] = f.name;
    d["long_name"] = f.longName;
    d["units"] = f.unit;
    d["kind"] = f.kind == OutputKind::Class ? "class" : "number";
    if (f.kind == OutputKind::Class) {
      const auto texts = f.classes();
      std::vector<std::string> t(texts.begin(), texts.end());
      d["classes"] = t;
      d["flag_meanings"] = FlagWords(texts);
      d["colours"] = ClassColours(texts);
    }
    list.append(d);
  }
  return list;
}

py::str report(const std::string& name, double lat, double lon, double elev, double cloud,
                   const std::vector<std::optional<std::vector<double>>>& seriesV, const std::string& source) {
  if (seriesV.size() != 6) throw py::value_error("six series");
  SiteRecord s;
  DataFlags flags;
  s.SITENAME = name;
  SiteArrays a{lat, lon, elev, cloud};
  for (std::size_t k = 0; k < kMonthlyCount; ++k) {
    const InputRow& info = InputOf(static_cast<int>(k));
    if (!seriesV[k]) {
      if (k == kTas)
        throw py::value_error(std::string("the ") + info.range.what + " (" + info.column + ") is required");
      continue;
    }
    if (seriesV[k]->size() != 12) throw py::value_error(std::string(info.key) + " must hold 12 months");
    a.series[k] = seriesV[k]->data();
  }
  SiteFromArrays(a, s, flags);
  // One site is checked as its input data file would be: the missing
  // markers are valid, a series of them is not.
  if (const auto f = ValidateSite(s, GivenInputs(a), Markers::MarkMissing)) {
    const std::string text = OutOfRangeExplanation(*f);
    throw py::value_error(f->month > 0 ? "month " + std::to_string(f->month) + ": " + text : text);
  }
  CompleteSite(s, flags);
  std::string text;
  {
    py::gil_scoped_release unlocked;
    text = SiteReport(s, flags, source, kReportModels);
  }
  // Bytes that are not UTF-8 (a name from a file in another code page)
  // survive as surrogates: text.encode("utf-8", "surrogateescape") gives the
  // report's bytes back.
  PyObject* str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (str == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(str);
}

py::tuple unitConversion(const std::string& quantity, const std::string& units, const std::string& variable,
                         const std::string& file) {
  static const std::pair<const char*, Quantity> kNames[] = {
      {"temperature", Quantity::Temperature}, {"precipitation", Quantity::Precipitation},
      {"radiation", Quantity::Radiation},     {"humidity", Quantity::Humidity},
      {"elevation", Quantity::Elevation},     {"cloud", Quantity::Cloud}};
  for (const auto& [name, q] : kNames)
    if (quantity == name) {
      const grid::UnitConversion c = grid::ParseUnits(q, units, file, variable);
      return py::make_tuple(c.scale, c.offset, c.perDay);
    }
  throw py::value_error("unknown quantity " + quantity);
}

Input inputOfKey(const std::string& key) {
  const auto input = InputOfKey(key);
  if (!input) throw py::value_error("unknown input " + key);
  return *input;
}

// The grid command's checks of a Dataset's coordinates and variables, for
// orvalis.xarray, each raising ValueError with the command's message.
void checkAxis(const std::string& file, const std::string& key, const std::string& name,
               const py::array_t<double, py::array::c_style | py::array::forcecast>& values) {
  grid::CheckAxisValues(file, name, std::span<const double>(values.data(), static_cast<std::size_t>(values.size())),
                        InputOf(inputOfKey(key)).range);
}

// The comment of each statistic whose series the Dataset lacks, by name,
// as the grid command's output gives it.
std::map<std::string, std::string> statisticsComments(const std::vector<std::string>& present) {
  std::map<std::string, std::string> out;
  for (const auto& [name, comment] : StatisticsComments(FlagsOfKeys(present))) out[name] = comment;
  return out;
}

// The entries of models that cannot run on the series of a Dataset (the
// keys present, each variable's name), in the grid command's words; when
// the entries were named (models given), one error naming them all, as the
// command stops.
std::vector<std::string> entriesNotRun(const std::string& file, const std::vector<std::string>& present,
                                       const std::map<std::string, std::string>& names,
                                       const std::optional<std::vector<std::string>>& models,
                                       const std::vector<std::string>& unused) {
  const DataFlags flags = FlagsOfKeys(present);
  grid::VariableNames variables;
  for (int i = 0; i < kVariableCount; ++i) {
    const std::string key = InputOf(i).key;
    const auto named = names.find(key);
    variables[static_cast<std::size_t>(i)] = named == names.end() ? key : named->second;
  }
  const bool asked = models.has_value();
  const std::vector<std::string> notRun = EntriesNotRun(flags, variables, selectionOf(models), asked);
  if (asked && !notRun.empty()) throw IoError(Shown(file) + ": " + NotRunMessage(notRun, unused));
  return notRun;
}

void noCoordinate(const std::string& file, const std::string& key) {
  throw IoError(Shown(file) + ": " + grid::NoCoordinate(inputOfKey(key)));
}

// The role of each dimension ("lat", "lon", "time", "one") of input key's
// variable name, given as (name, length, is the grid's latitude, is its
// longitude); None when the Dataset has no such variable and the input is
// optional.
std::optional<std::vector<std::string>> inputRoles(
    const std::string& file, const std::string& key, const std::string& name, bool present, bool holdsNumbers,
    const std::vector<std::tuple<std::string, std::size_t, bool, bool>>& dims, const std::string& latName,
    const std::string& lonName, const std::string& howToName) {
  const Input input = inputOfKey(key);
  if (!present) {
    if (input == kTas || input == kOrog)
      throw IoError(Shown(file) + ": " + grid::RequiredInputMissing(input, name, howToName));
    return std::nullopt;
  }
  std::vector<grid::VariableDim> given;
  for (const auto& [dimName, length, lat, lon] : dims) given.push_back({dimName, length, lat, lon});
  std::vector<std::string> roles;
  for (grid::AxisRole r : grid::InputRoles(file, input, name, holdsNumbers, given, latName, lonName))
    roles.emplace_back(r == grid::AxisRole::Lat    ? "lat"
                       : r == grid::AxisRole::Lon  ? "lon"
                       : r == grid::AxisRole::Time ? "time"
                                                   : "one");
  return roles;
}

void checkExtremes(const std::string& file, const std::string& txx, const std::string& tnn, bool txxPresent,
                   bool tnnPresent) {
  if (txxPresent != tnnPresent) throw IoError(Shown(file) + ": " + grid::ExtremesNotPaired(txx, tnn));
}

// A climatology opened as the grid command opens it (every layout and
// source it takes, through the same readers and checks), read a window of
// rows at a time into arrays of normals in the models' units: what
// orvalis.xarray.open_climatology reads as its variables are asked for.
class Climatology {
 public:
  Climatology(const std::vector<std::string>& inputs, const std::map<std::string, std::string>& names,
              const std::optional<std::pair<int, int>>& period, const std::string& elevation, double cloud,
              const std::string& sourcePreset, bool extremesFromMeans) {
    if (inputs.empty()) throw py::value_error("open_climatology needs a file or folder");
    GridOptions o;
    o.input = inputs.front();
    o.moreInputs.assign(inputs.begin() + 1, inputs.end());
    for (const auto& [key, name] : names) {
      if (std::string wrong = grid::SetVariableName(key + "=" + name, o.names); !wrong.empty())
        throw py::value_error(wrong);
      o.namedByVar[static_cast<std::size_t>(*InputOfKey(key, kVariableCount))] = true;
    }
    o.source = sourcePreset;
    o.extremesFromMeans = extremesFromMeans;
    if (period) o.period = grid::Period{period->first, period->second};
    o.elevation = elevation;
    o.cloud = cloud;
    blockCells_ = o.blockCells;
    py::gil_scoped_release unlocked;
    source_ = OpenClimatology(o).source;
  }

  // (name, values, attributes) of the latitude or longitude.
  py::tuple axis(bool latitude) const {
    const grid::Axis& a = latitude ? source_->axes().lat : source_->axes().lon;
    py::dict attrs;
    for (const auto& [name, value] : a.attributes) attrs[py::str(name)] = value;
    return py::make_tuple(a.name, py::array_t<double>(static_cast<py::ssize_t>(a.values.size()), a.values.data()),
                          attrs);
  }

  // The keys of the inputs the climatology provides ("tas", "pr", ...).
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (int i = 0; i < kVariableCount; ++i)
      if (source_->provided(static_cast<Input>(i))) out.emplace_back(InputOf(i).key);
    return out;
  }

  // Rows [row0, row0 + rows) of every input provided, by key ("tas": rows x
  // cols x 12; "orog", "clt": rows x cols), NaN where a cell is no site.
  // Values no climate holds raise the grid command's error.
  py::dict read(std::size_t row0, std::size_t rows) {
    const std::size_t height = source_->axes().rows(), cols = source_->axes().cols();
    if (row0 > height || rows > height - row0)
      throw py::value_error("rows " + std::to_string(row0) + " to " + std::to_string(row0 + rows) +
                            " lie outside the grid's " + std::to_string(height));
    std::array<std::vector<double>, kVariableCount> values;
    {
      py::gil_scoped_release unlocked;
      const std::lock_guard<std::mutex> one(mutex_);  // a source reads one block at a time
      const std::size_t cells = rows * cols;
      std::vector<std::uint8_t> site(cells);
      for (int i = 0; i < kVariableCount; ++i)
        if (source_->provided(static_cast<Input>(i)))
          values[static_cast<std::size_t>(i)].resize(cells * (i < grid::kSeriesCount ? 12 : 1));
      const std::size_t blockRows = std::max<std::size_t>(1, blockCells_ / std::max<std::size_t>(1, cols));
      for (std::size_t done = 0; done < rows; done += blockRows) {
        const std::size_t n = std::min(blockRows, rows - done), first = done * cols;
        source_->read(row0 + done, n, 0, cols, block_);
        std::copy(block_.site.begin(), block_.site.end(), site.begin() + static_cast<std::ptrdiff_t>(first));
        for (int i = 0; i < grid::kSeriesCount; ++i) {
          const auto& from = block_.series[static_cast<std::size_t>(i)];
          auto& to = values[static_cast<std::size_t>(i)];
          if (!to.empty()) std::copy(from.begin(), from.end(), to.begin() + static_cast<std::ptrdiff_t>(first * 12));
        }
        std::copy(block_.elev.begin(), block_.elev.end(), values[kOrog].begin() + static_cast<std::ptrdiff_t>(first));
        if (!values[kClt].empty())
          std::copy(block_.cloud.begin(), block_.cloud.end(), values[kClt].begin() + static_cast<std::ptrdiff_t>(first));
      }
      // No value where there is no site: what the cell holds there is nothing.
      const double nan = std::numeric_limits<double>::quiet_NaN();
      for (int i = 0; i < kVariableCount; ++i) {
        auto& v = values[static_cast<std::size_t>(i)];
        const std::size_t per = i < grid::kSeriesCount ? 12 : 1;
        for (std::size_t k = 0; k < cells && !v.empty(); ++k)
          if (!site[k]) std::fill_n(v.begin() + static_cast<std::ptrdiff_t>(k * per), per, nan);
      }
    }
    py::dict out;
    for (int i = 0; i < kVariableCount; ++i) {
      auto& v = values[static_cast<std::size_t>(i)];
      if (v.empty()) continue;
      std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)};
      if (i < grid::kSeriesCount) shape.push_back(12);
      // The array owns the values: no copy of a window that may be large.
      auto* held = new std::vector<double>(std::move(v));
      py::capsule owner(held, [](void* p) { delete static_cast<std::vector<double>*>(p); });
      out[InputOf(i).key] = py::array_t<double>(shape, held->data(), owner);
    }
    return out;
  }

  std::string normalsPeriod() const { return source_->normalsPeriod(); }
  const std::vector<std::string>& unused() const { return source_->unusedVariables(); }
  const std::string& path() const { return source_->path(); }

 private:
  std::unique_ptr<grid::GridSource> source_;
  std::size_t blockCells_ = 0;
  grid::CellBlock block_;
  std::mutex mutex_;
};


// ---- How classes move, over the arrays of grid outputs ----

using CodeArray = py::array_t<std::uint16_t, py::array::c_style | py::array::forcecast>;
using EdgeArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The edges of the cells of an axis, (n, 2), as a grid output without
// bounds gives them.
py::array_t<double> cellBounds(const EdgeArray& centres, bool latitude) {
  const std::vector<double> v(centres.data(), centres.data() + centres.size());
  if (v.size() < 2) throw py::value_error("the cells of an axis of one value have no known size: give its bounds");
  const auto cells = grid::CellBoundsFromCentres(v, latitude);
  py::array_t<double> out(std::vector<py::ssize_t>{static_cast<py::ssize_t>(cells.size()), 2});
  for (std::size_t i = 0; i < cells.size(); ++i) std::copy(cells[i].begin(), cells[i].end(), out.mutable_data() + 2 * i);
  return out;
}

std::vector<std::array<double, 2>> edgesOf(const EdgeArray& a) {
  if (a.ndim() != 2 || a.shape(1) != 2) throw py::value_error("cell edges must be of shape (n, 2)");
  std::vector<std::array<double, 2>> cells(static_cast<std::size_t>(a.shape(0)));
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = {a.data()[2 * i], a.data()[2 * i + 1]};
  return cells;
}

// The areas of the cells of a grid as the commands take them: cell (r, c)
// covers row_factor[r] * col_width[c] km².
py::tuple cellAreaFactors(const EdgeArray& latCells, const EdgeArray& lonCells) {
  const CellAreas areas = CellAreasOf(edgesOf(latCells), edgesOf(lonCells));
  return py::make_tuple(py::array_t<double>(static_cast<py::ssize_t>(areas.rowFactor.size()), areas.rowFactor.data()),
                        py::array_t<double>(static_cast<py::ssize_t>(areas.colWidth.size()), areas.colWidth.data()));
}

// The tallies (cells, km²) of keys after the cells of a band of whole rows:
// each cell adds one and its area to its key (a negative key: no cell), in
// the order of the rows and, within a row, of the columns, so that a tally
// carried from band to band down the grid adds up as the change and grid
// --areas commands add it. The tallies given are left as they are.
py::tuple addAreas(const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& keys,
                   const EdgeArray& rowFactor, const EdgeArray& colWidth,
                   const py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>& counts,
                   const EdgeArray& areas) {
  if (keys.ndim() != 2 || keys.shape(0) != rowFactor.size() || keys.shape(1) != colWidth.size())
    throw py::value_error("the keys are not a band of the grid's rows");
  if (counts.ndim() != 1 || areas.ndim() != 1 || counts.size() != areas.size())
    throw py::value_error("the tallies of cells and of areas differ in size");
  const auto rows = static_cast<std::size_t>(keys.shape(0)), cols = static_cast<std::size_t>(keys.shape(1));
  const auto size = static_cast<std::size_t>(counts.size());
  py::array_t<std::uint64_t> n(static_cast<py::ssize_t>(size));
  py::array_t<double> a(static_cast<py::ssize_t>(size));
  std::copy_n(counts.data(), size, n.mutable_data());
  std::copy_n(areas.data(), size, a.mutable_data());
  bool beyond = false;
  {
    py::gil_scoped_release unlocked;
    const std::int64_t* key = keys.data();
    std::uint64_t* cells = n.mutable_data();
    double* km2 = a.mutable_data();
    for (std::size_t r = 0; r < rows && !beyond; ++r)
      for (std::size_t c = 0; c < cols; ++c) {
        const std::int64_t k = key[r * cols + c];
        if (k < 0) continue;
        if (static_cast<std::uint64_t>(k) >= size) {
          beyond = true;
          break;
        }
        ++cells[k];
        km2[k] += rowFactor.data()[r] * colWidth.data()[c];
      }
  }
  if (beyond) throw py::value_error("a key beyond the tallies");
  return py::make_tuple(n, a);
}

// The vote of an ensemble, cell by cell, as orvalis-cli ensemble gives it:
// codes of shape (members, cells); the class (0 none), the share of the
// members with a class that give it (NaN none), how many have a class and
// the agreement's level (1..4, 0 none).
py::tuple ensembleVote(const CodeArray& codes) {
  if (codes.ndim() != 2) throw py::value_error("codes must be of shape (members, cells)");
  const auto members = static_cast<std::size_t>(codes.shape(0)), cells = static_cast<std::size_t>(codes.shape(1));
  py::array_t<std::uint16_t> mode(static_cast<py::ssize_t>(cells)), count(static_cast<py::ssize_t>(cells));
  py::array_t<float> agreement(static_cast<py::ssize_t>(cells));
  py::array_t<std::uint16_t> level(static_cast<py::ssize_t>(cells));
  {
    py::gil_scoped_release unlocked;
    std::vector<std::uint16_t> cell(members), scratch;
    for (std::size_t i = 0; i < cells; ++i) {
      for (std::size_t m = 0; m < members; ++m) cell[m] = codes.data()[m * cells + i];
      const Vote vote = EnsembleVote(cell, scratch);
      mode.mutable_data()[i] = vote.code;
      count.mutable_data()[i] = static_cast<std::uint16_t>(vote.members);
      agreement.mutable_data()[i] = vote.members > 0
                                        ? static_cast<float>(static_cast<double>(vote.votes) / vote.members)
                                        : std::numeric_limits<float>::quiet_NaN();
      level.mutable_data()[i] =
          vote.members > 0
              ? AgreementLevel(static_cast<std::size_t>(vote.votes), static_cast<std::size_t>(vote.members))
              : 0;
    }
  }
  return py::make_tuple(mode, agreement, count, level);
}

// The mean, least, greatest value and population standard deviation over
// the members, cell by cell (values of shape (members, cells), NaN none).
py::tuple ensembleStats(const py::array_t<float, py::array::c_style | py::array::forcecast>& values) {
  if (values.ndim() != 2) throw py::value_error("values must be of shape (members, cells)");
  const auto members = static_cast<std::size_t>(values.shape(0)), cells = static_cast<std::size_t>(values.shape(1));
  std::array<py::array_t<float>, 4> out{py::array_t<float>(static_cast<py::ssize_t>(cells)),
                                        py::array_t<float>(static_cast<py::ssize_t>(cells)),
                                        py::array_t<float>(static_cast<py::ssize_t>(cells)),
                                        py::array_t<float>(static_cast<py::ssize_t>(cells))};
  {
    py::gil_scoped_release unlocked;
    std::vector<float> cell(members);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t i = 0; i < cells; ++i) {
      for (std::size_t m = 0; m < members; ++m) cell[m] = values.data()[m * cells + i];
      const MemberStats st = StatsOf(cell);
      const double v[4] = {st.mean, st.min, st.max, st.std};
      for (std::size_t k = 0; k < 4; ++k) out[k].mutable_data()[i] = st.count == 0 ? nan : static_cast<float>(v[k]);
    }
  }
  return py::make_tuple(out[0], out[1], out[2], out[3]);
}

std::vector<std::string> classNames(const std::string& variable, const std::vector<std::string>& flagWords) {
  return ClassNamesOf(variable, flagWords).texts;
}

}  // namespace

}  // namespace orvalis::python

PYBIND11_MODULE(_orvalis, m) {
  using namespace orvalis::python;
  m.doc() = "Orvalis models over arrays of sites (the C++ core of the orvalis package)";
  py::register_exception<orvalis::IoError>(m, "UnitError", PyExc_ValueError);
  m.attr("version") = ORVALIS_VERSION;
  m.def("compute", &compute, py::arg("lat"), py::arg("lon"), py::arg("elev"), py::arg("cloud"), py::arg("series"),
        py::arg("units"), py::arg("jobs"), py::arg("models") = py::none(), py::arg("margins") = false,
        py::arg("deltas") = std::vector<std::string>{});
  m.def("deltas_text", &deltasText, py::arg("deltas"));
  m.def("cell_bounds", &cellBounds, py::arg("centres"), py::arg("latitude"));
  m.def("cell_area_factors", &cellAreaFactors, py::arg("lat_cells"), py::arg("lon_cells"));
  m.def("add_areas", &addAreas, py::arg("keys"), py::arg("row_factor"), py::arg("col_width"), py::arg("counts"),
        py::arg("areas"));
  m.def("ensemble_vote", &ensembleVote, py::arg("codes"));
  m.def("ensemble_stats", &ensembleStats, py::arg("values"));
  m.def("class_names", &classNames, py::arg("variable"), py::arg("flag_words"));
  m.def("fields", &fields, py::arg("models") = py::none(), py::arg("margins") = false);
  m.def("threads", &threadsOf, py::arg("jobs"));
  m.def("report", &report, py::arg("name"), py::arg("lat"), py::arg("lon"), py::arg("elev"), py::arg("cloud"),
        py::arg("series"), py::arg("source"));
  m.def("unit_conversion", &unitConversion, py::arg("quantity"), py::arg("units"), py::arg("variable"),
        py::arg("file") = "dataset");
  m.def("check_axis", &checkAxis, py::arg("file"), py::arg("key"), py::arg("name"), py::arg("values"));
  m.def("no_coordinate", &noCoordinate, py::arg("file"), py::arg("key"));
  // The colours of the maps of change and agreement, as the commands draw them.
  m.attr("UNCHANGED_GREY") = orvalis::kUnchangedGrey;
  m.attr("LOST_GREY") = orvalis::kLostGrey;
  py::list levels;
  for (std::size_t k = 0; k < std::size(orvalis::kAgreementLevels); ++k)
    levels.append(py::make_tuple(orvalis::kAgreementLevels[k], orvalis::kAgreementColours[k]));
  m.attr("AGREEMENT_LEVELS") = levels;
  m.def("statistics_comments", &statisticsComments, py::arg("present"));
  m.def("entries_not_run", &entriesNotRun, py::arg("file"), py::arg("present"), py::arg("names"), py::arg("models"),
        py::arg("unused"));
  m.def("input_roles", &inputRoles, py::arg("file"), py::arg("key"), py::arg("name"), py::arg("present"),
        py::arg("holds_numbers"), py::arg("dims"), py::arg("lat_name"), py::arg("lon_name"), py::arg("how_to_name"));
  py::class_<Climatology>(m, "Climatology")
      .def(py::init<const std::vector<std::string>&, const std::map<std::string, std::string>&,
                    const std::optional<std::pair<int, int>>&, const std::string&, double, const std::string&,
                    bool>(),
           py::arg("inputs"), py::arg("names"), py::arg("period"), py::arg("elevation"), py::arg("cloud"),
           py::arg("source"), py::arg("extremes_from_means"))
      .def("axis", &Climatology::axis, py::arg("latitude"))
      .def("keys", &Climatology::keys)
      .def("read", &Climatology::read, py::arg("row0"), py::arg("rows"))
      .def_property_readonly("normals_period", &Climatology::normalsPeriod)
      .def_property_readonly("unused", &Climatology::unused)
      .def_property_readonly("path", &Climatology::path);
  m.def("check_extremes", &checkExtremes, py::arg("file"), py::arg("txx"), py::arg("tnn"), py::arg("txx_present"),
        py::arg("tnn_present"));
}
