// The JavaScript module of the page: one site read from the text of an input
// data file (or a one-row site table) and run as orvalis-cli run runs it,
// with its report, its results summary, its classes and what its two charts
// show. The texts are written to files in the module's memory under the
// names the user gave them, so that every message names them as the command
// line names its files.

#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

#include "chart/chart_data.h"
#include "chart/walter_lieth.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/progress_log.h"
#include "core/site.h"
#include "data/input_file.h"
#include "data/series.h"
#include "data/site_table.h"
#include "run/margins.h"
#include "run/model_table.h"
#include "run/outputs.h"
#include "run/results_summary.h"
#include "run/run_driver.h"
#include "run/state.h"

using emscripten::val;

namespace orvalis::web {

namespace {

// The folder the texts are written to, away from the module's own folders.
constexpr const char* kFolder = "/site";

// The last part of a name a browser gives ("C:\\data\\vienna.dat" from an
// old browser, "vienna.dat" from any other); an empty one is "site.dat".
std::string baseName(const std::string& name, const char* empty) {
  const std::size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") base = empty;
  return base;
}

// The text under name in the module's memory for as long as it lives, so
// that the readers open it as the command line opens its files.
class TextFile {
 public:
  TextFile(const std::string& name, const std::string& text) : name_(name) {
    mkdir(kFolder, 0700);
    if (chdir(kFolder) != 0) throw IoError("the page cannot keep files in memory");
    std::ofstream out(name_, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw IoError("the page cannot keep " + Shown(name_) + " in memory");
  }
  ~TextFile() { std::remove(name_.c_str()); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

 private:
  std::string name_;
};

// Why a text could not be read or run; field names the field that is
// wrong when the message names none of the file.
val failure(const std::string& message, const std::string& field = {}) {
  val out = val::object();
  out.set("ok", false);
  out.set("error", message);
  out.set("field", field);
  return out;
}

// A site's values as the fields show them: the name, the position, the six
// series in the order of the input data file and its four flags.
val siteValues(const SiteRecord& s, const DataFlags& flags) {
  val site = val::object();
  site.set("name", s.SITENAME);
  site.set("lat", NumberText(s.LAT));
  site.set("lon", NumberText(s.LON));
  site.set("elev", NumberText(s.ELEV));
  site.set("cloud", NumberText(s.CLOUD));
  val series = val::array();
  for (int k = 0; k < kMonthlyCount; ++k) {
    val texts = val::array();
    for (int m = 1; m <= 12; ++m) texts.call<void>("push", NumberText((s.*InputOf(k).series)[m]));
    series.call<void>("push", texts);
  }
  site.set("series", series);
  val flagList = val::array();
  for (double f : {flags.ABSTEMPDATA, flags.PRECIPDATA, flags.RADDATA, flags.RHDATA})
    flagList.call<void>("push", notProvided(f));
  site.set("notProvided", flagList);
  return site;
}

// Reads an input data file's text: its values for the fields, or why it
// cannot be read, as the command line says it.
val readSite(const std::string& fileName, const std::string& text) {
  try {
    const std::string name = baseName(fileName, "site.dat");
    const TextFile file(name, text);
    auto s = std::make_unique<State>();
    ReadInputDataFile(name, *s, *s, s->IMPORT);
    val out = val::object();
    out.set("ok", true);
    out.set("fileName", name);
    out.set("site", siteValues(*s, *s));
    return out;
  } catch (const std::exception& e) {
    return failure(e.what());
  }
}

// Reads a site table of one row, as orvalis-cli table reads its rows: its
// values for the fields, or why it cannot be read.
val readTableRow(const std::string& fileName, const std::string& text, double cloud) {
  try {
    const std::string name = baseName(fileName, "sites.csv");
    const TextFile file(name, text);
    SiteTableReader reader(name, cloud);
    TableRow row;
    if (!reader.next(row)) return failure(Shown(name) + ": the table holds no site (a header row and one row)");
    if (!row.hasSite) return failure(Shown(name) + ": row 1 holds no site (its mean temperatures are all empty)");
    TableRow more;
    if (reader.next(more))
      return failure(Shown(name) + ": the table holds more than one row; the page runs one site (orvalis-cli table "
                                   "runs many)");
    val out = val::object();
    out.set("ok", true);
    out.set("fileName", name);
    out.set("site", siteValues(row.site, row.flags));
    return out;
  } catch (const std::exception& e) {
    return failure(e.what());
  }
}

val summaryRows(const SiteResult& r) {
  val rows = val::array();
  for (const SummaryRow& row : ResultsSummary(r)) {
    val o = val::object();
    o.set("model", row.model);
    o.set("result", chart::SiteNameForDisplay(row.result));
    o.set("classGiven", row.classGiven);
    o.set("keyNumber", row.keyNumber);
    o.set("section", row.section);
    o.set("margin", row.margin);
    rows.call<void>("push", o);
  }
  return rows;
}

// The class fields of the selected entries, as a results table gives them.
val classFields(const SiteResult& r, const ModelSelection& selected) {
  val fields = val::array();
  for (const OutputField* f : SelectedFields(selected)) {
    if (f->kind != OutputKind::Class) continue;
    val o = val::object();
    o.set("name", f->name);
    o.set("longName", f->longName);
    o.set("text", HasValue(*f, r) ? std::string(f->text(r)) : std::string());
    fields.call<void>("push", o);
  }
  return fields;
}

val points(const chart::SeriesData& series) {
  val out = val::array();
  for (const chart::ChartPoint& p : series.points) {
    val o = val::object();
    o.set("x", p.x);
    o.set("y", p.y);
    o.set("label", std::string(p.label));
    out.call<void>("push", o);
  }
  return out;
}

std::string colour(chart::Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// What the classic chart shows: the window chart's series and axes.
val classicChart(const SiteState& s) {
  const chart::ChartData data = chart::BuildChartData(s, chart::ChartKind::Window);
  val out = val::object();
  out.set("title", data.title);
  out.set("southern", data.southern);
  val months = val::array();
  for (const chart::Mark& m : *data.monthMarks) months.call<void>("push", std::string(m.label));
  out.set("months", months);
  val series = val::array();
  for (const chart::SeriesStyle& style : chart::kSeriesStyles) {
    val o = val::object();
    o.set("title", std::string(style.title));
    o.set("colour", colour(style.colour));
    o.set("bars", style.bars);
    o.set("lineWidth", style.lineWidth);
    val shown = val::array();
    for (const chart::ChartPoint& p : data[style.id].points)
      shown.call<void>("push", style.bars ? chart::BarHeightShown(p.y) : p.y);
    o.set("values", shown);
    o.set("points", points(data[style.id]));
    series.call<void>("push", o);
  }
  out.set("series", series);
  out.set("graphMin", chart::kGraphMin);
  out.set("graphMax", chart::kGraphMax);
  out.set("precipScale", chart::kPrecipScale);
  out.set("precipOffset", chart::kPrecipOffset);
  val precipMarks = val::array(), tempMarks = val::array();
  for (const chart::Mark& m : chart::mprYMarks) precipMarks.call<void>("push", m.y);
  for (const chart::Mark& m : chart::mtYMarks) tempMarks.call<void>("push", m.y);
  out.set("precipMarks", precipMarks);
  out.set("tempMarks", tempMarks);
  return out;
}

template <std::size_t N>
val list(const std::array<double, N>& values) {
  val out = val::array();
  for (double v : values) out.call<void>("push", v);
  return out;
}

// What the Walter-Lieth diagram shows.
val walterLieth(const SiteState& s) {
  const chart::WalterLiethData d = chart::BuildWalterLieth(s);
  val out = val::object();
  out.set("name", d.name);
  out.set("header", d.header);
  out.set("annual", d.annual);
  out.set("southern", d.southern);
  val months = val::array();
  for (int m : d.months) months.call<void>("push", m);
  out.set("months", months);
  out.set("temp", list(d.temp));
  out.set("hasPrecip", d.hasPrecip);
  out.set("precip", list(d.precip));
  out.set("precipHeight", list(d.precipHeight));
  val periods = val::array();
  for (const chart::ClimatePeriod& p : d.periods) {
    val o = val::object();
    o.set("from", p.from);
    o.set("to", p.to);
    o.set("arid", p.arid);
    periods.call<void>("push", o);
  }
  out.set("periods", periods);
  val frost = val::array();
  for (bool f : d.probableFrost) frost.call<void>("push", f);
  out.set("probableFrost", frost);
  out.set("tempLo", d.tempLo);
  out.set("tempHi", d.tempHi);
  val tempTicks = val::array(), precipTicks = val::array();
  for (double t : d.tempTicks) tempTicks.call<void>("push", t);
  for (const auto& [height, mm] : d.precipTicks) {
    val o = val::object();
    o.set("height", height);
    o.set("mm", mm);
    precipTicks.call<void>("push", o);
  }
  out.set("tempTicks", tempTicks);
  out.set("precipTicks", precipTicks);
  out.set("compressedAboveHeight", chart::kCompressedAboveHeight);
  return out;
}

// Runs the site of an input data file's text as orvalis-cli run runs it,
// with the entries ticked (keys as --models takes them), and gives the
// report as the command line writes it, the results summary (with the
// margins of the classes when asked for), the class fields and the charts.
val runSite(const std::string& fileName, const std::string& text, const std::string& cloudText, const val& modelKeys,
            bool withMargins) {
  try {
    ModelSelection selected{};
    if (const std::string problem = ReadModelList(emscripten::vecFromJSArray<std::string>(modelKeys), selected);
        !problem.empty())
      return failure(problem);
    // The cloudiness as --cloud reads it.
    double cloud = 0;
    if (!parseDecimal(cloudText, cloud))
      return failure(Quoted(cloudText) + " is not a number (write it with a point: 0.5)", "cloud");
    if (!InRange(kCloudRange, cloud)) return failure(RangeExplanation(kCloudRange), "cloud");
    const std::string name = baseName(fileName, "site.dat");
    const TextFile file(name, text);
    auto state = std::make_unique<State>();
    State& s = *state;
    s.CLOUD = cloud;
    s.IFILE = name;
    s.INFILE = BoundFile{name, true};
    ReadInputDataFile(name, s, s, s.IMPORT);
    try {
      CheckSiteCanRun(name, s, s);
    } catch (const IoError& e) {
      const auto series = SeriesOfMarkers(s, ProvidedInputs(s));
      return failure(e.what(), series ? "series" + std::to_string(static_cast<int>(*series)) : std::string());
    }
    s.OFILE = "standard output";
    s.OUTFILE.createInMemory(s.OFILE);
    SilentLog silent;
    RunSite(s, silent, selected);
    val out = val::object();
    out.set("ok", true);
    out.set("report", s.OUTFILE.takeText());
    if (withMargins) s.result.margins = ComputeMargins(s, s, s.result);
    out.set("summary", summaryRows(s.result));
    out.set("classes", classFields(s.result, selected));
    out.set("chart", classicChart(s));
    out.set("walterLieth", walterLieth(s));
    return out;
  } catch (const std::exception& e) {
    return failure(e.what());
  }
}

// The entries of the model table for the check boxes: key, title, and
// whether a report holds it unless asked otherwise.
val modelEntries() {
  val out = val::array();
  for (int i = 0; i < kModelEntryCount; ++i) {
    const auto entry = static_cast<ModelEntry>(i);
    val o = val::object();
    o.set("key", std::string(EntryKey(entry)));
    o.set("needs", SeriesNeeded(entry));
    o.set("inReport", kReportModels[static_cast<std::size_t>(i)]);
    out.call<void>("push", o);
  }
  return out;
}

std::string version() { return ORVALIS_VERSION; }

}  // namespace

EMSCRIPTEN_BINDINGS(orvalis) {
  emscripten::function("readSite", &readSite);
  emscripten::function("readTableRow", &readTableRow);
  emscripten::function("runSite", &runSite);
  emscripten::function("modelEntries", &modelEntries);
  emscripten::function("version", &version);
}

}  // namespace orvalis::web
