// _orvalis: the models over arrays of sites for Python, vectorised in C++.
// The Python package orvalis wraps it (compute, report, orvalis.xarray).

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"
#include "data/series.h"
#include "data/site_series.h"
#include "grid/grid_units.h"
#include "run/class_style.h"
#include "run/model_table.h"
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
  const InputSpec& spec = f.spec();
  if (spec.monthly())
    return std::string(spec.key) + " of site " + std::to_string(i) + ", month " + std::to_string(f.month) + ": " +
           OutsideExplanation(f) + " (mark sites without data with NaN)";
  return std::string(spec.column) + " of site " + std::to_string(i) + ": " + NumberText(f.value) + " lies outside " +
         NumberText(spec.range.lo) + " to " + NumberText(spec.range.hi);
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

// The computation over n sites. Series are flat (n * 12), site values flat
// (n, or one for all). A site whose values hold a NaN is no site: its
// outputs stay the fill values (class 0, number NaN).
py::tuple compute(const py::array& latA, const py::array& lonA, const py::array& elevA, const py::array& cloudA,
                  const std::vector<std::optional<py::array>>& seriesA,
                  const std::vector<std::optional<std::string>>& units, int jobs) {
  if (seriesA.size() != 6 || units.size() != 8) throw py::value_error("six series and eight units");
  const Values lat = values(latA), lon = values(lonA), elev = values(elevA), cloud = values(cloudA);
  const std::size_t n = lat.v.size();
  auto site = [&](const Values& v, const char* what) {
    if (!v.scalar && v.v.size() != n)
      throw py::value_error(std::string(what) + " has " + std::to_string(v.v.size()) + " values for " +
                            std::to_string(n) + " sites");
  };
  site(lon, "lon");
  site(elev, "elev");
  site(cloud, "cloud");
  std::array<std::optional<Values>, 6> series;
  std::array<grid::UnitConversion, 6> conv;
  for (std::size_t k = 0; k < 6; ++k) {
    const InputSpec& spec = InputOf(static_cast<int>(k));
    conv[k] = conversion(spec.quantity, units[k], spec.key);
    if (!seriesA[k]) continue;
    series[k] = values(*seriesA[k]);
    if (series[k]->v.size() != n * 12)
      throw py::value_error(std::string(spec.key) + " must hold 12 months for each of the " + std::to_string(n) +
                            " sites");
  }
  if (!series[0]) throw py::value_error("the mean temperature (tas) is required");
  if (series[1].has_value() != series[2].has_value())
    throw py::value_error("the absolute maximum and minimum temperatures (txx, tnn) are given together or not at all");
  const grid::UnitConversion elevConv = conversion(InputOf(kOrog).quantity, units[kOrog], InputOf(kOrog).key);
  const grid::UnitConversion cloudConv = conversion(InputOf(kClt).quantity, units[kClt], InputOf(kClt).key);

  static const SiteOutputs outputs;
  const std::size_t nc = outputs.classFields().size(), nn = outputs.numberFields().size();
  py::array_t<std::uint16_t> classes({nc, n});
  py::array_t<float> numbers({nn, n});
  std::uint16_t* cp = classes.mutable_data();
  float* np = numbers.mutable_data();
  std::fill(cp, cp + nc * n, std::uint16_t{0});
  std::fill(np, np + nn * n, NAN);
  std::vector<std::uint16_t*> cRows(nc);
  std::vector<float*> nRows(nn);
  for (std::size_t k = 0; k < nc; ++k) cRows[k] = cp + k * n;
  for (std::size_t k = 0; k < nn; ++k) nRows[k] = np + k * n;

  // The first value out of range, found on any thread, reported once all
  // have ended.
  std::mutex errorLock;
  std::optional<std::pair<std::size_t, std::string>> error;
  {
    py::gil_scoped_release unlocked;
    const int threads = jobs > 0 ? jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    tbb::task_arena arena(threads);
    arena.execute([&] {
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 512), [&](const tbb::blocked_range<std::size_t>& r) {
        SiteRecord s;
        DataFlags flags;
        std::array<std::array<double, 12>, kMonthlyCount> months;  // a site's series in the models' units
        for (std::size_t i = r.begin(); i != r.end(); ++i) {
          auto at = [&](const Values& v) { return v.scalar ? v.v[0] : v.v[i]; };
          const double la = at(lat), lo = at(lon), el = at(elev), cl = at(cloud);
          if (std::isnan(la) || std::isnan(lo) || std::isnan(el) || std::isnan(cl)) continue;
          SiteArrays a{la, lo, elevConv.apply(el, 1), cloudConv.apply(cl, 1)};
          bool isSite = true;
          for (std::size_t k = 0; k < kMonthlyCount && isSite; ++k) {
            if (!series[k]) continue;
            for (int month = 1; month <= 12 && isSite; ++month) {
              const double raw = series[k]->v[i * 12 + static_cast<std::size_t>(month - 1)];
              isSite = !std::isnan(raw);
              months[k][static_cast<std::size_t>(month - 1)] = conv[k].apply(raw, month);
            }
            a.series[k] = months[k].data();
          }
          if (!isSite) continue;
          s = SiteRecord{};
          SiteFromArrays(a, s, flags);
          if (const auto failure = ValidateSite(s, GivenInputs(a))) {
            std::lock_guard lock(errorLock);
            if (!error || i < error->first) error.emplace(i, siteError(i, *failure));
            continue;
          }
          outputs.run(s, flags, cRows.data(), nRows.data(), i);
        }
      });
    });
  }
  if (error) throw py::value_error(error->second);
  return py::make_tuple(classes, numbers);
}

// Every output field: name, long name, units, kind, and for classes their
// texts, CF flag words and map colours.
py::list fields() {
  py::list list;
  for (const OutputField& f : OutputFields()) {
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
    const InputSpec& spec = InputOf(static_cast<int>(k));
    if (!seriesV[k]) {
      if (k == kTas)
        throw py::value_error(std::string("the ") + spec.range.what + " (" + spec.column + ") is required");
      continue;
    }
    if (seriesV[k]->size() != 12) throw py::value_error(std::string(spec.key) + " must hold 12 months");
    a.series[k] = seriesV[k]->data();
  }
  SiteFromArrays(a, s, flags);
  if (const auto f = ValidateSite(s, GivenInputs(a))) {
    const ValueRange& range = f->spec().range;
    std::string text = std::string("the ") + range.what + " " + NumberText(f->value) + " lies outside " +
                       NumberText(range.lo) + " to " + NumberText(range.hi);
    if (f->month > 0) text = "month " + std::to_string(f->month) + ": " + text + " " + range.unit;
    throw py::value_error(text);
  }
  CompleteSite(s, flags);
  std::string text;
  {
    py::gil_scoped_release unlocked;
    text = SiteReport(s, flags, source, kAllModels);
  }
  // Bytes that are not UTF-8 (a name from a file in another code page)
  // survive as surrogates: text.encode("utf-8", "surrogateescape") gives the
  // report's bytes back.
  PyObject* str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (str == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(str);
}

py::tuple unitConversion(const std::string& quantity, const std::string& units, const std::string& variable) {
  static const std::pair<const char*, Quantity> kNames[] = {
      {"temperature", Quantity::Temperature}, {"precipitation", Quantity::Precipitation},
      {"radiation", Quantity::Radiation},     {"humidity", Quantity::Humidity},
      {"elevation", Quantity::Elevation},     {"cloud", Quantity::Cloud}};
  for (const auto& [name, q] : kNames)
    if (quantity == name) {
      const grid::UnitConversion c = grid::ParseUnits(q, units, "dataset", variable);
      return py::make_tuple(c.scale, c.offset, c.perDay);
    }
  throw py::value_error("unknown quantity " + quantity);
}

}  // namespace

}  // namespace orvalis::python

PYBIND11_MODULE(_orvalis, m) {
  using namespace orvalis::python;
  m.doc() = "Orvalis models over arrays of sites (the C++ core of the orvalis package)";
  py::register_exception<orvalis::IoError>(m, "UnitError", PyExc_ValueError);
  m.attr("version") = ORVALIS_VERSION;
  m.def("compute", &compute, py::arg("lat"), py::arg("lon"), py::arg("elev"), py::arg("cloud"), py::arg("series"),
        py::arg("units"), py::arg("jobs"));
  m.def("fields", &fields);
  m.def("report", &report, py::arg("name"), py::arg("lat"), py::arg("lon"), py::arg("elev"), py::arg("cloud"),
        py::arg("series"), py::arg("source"));
  m.def("unit_conversion", &unitConversion, py::arg("quantity"), py::arg("units"), py::arg("variable"));
}
