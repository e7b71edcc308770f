// The models for R: data frames of sites, blocks of raster cells and one
// site's report, through the same site path as the command line (ComputeSite,
// the output fields, the report writer). The R functions in R/orvalis.R call
// these and shape their results.

#include <Rcpp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/constants.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/progress_log.h"
#include "core/report.h"
#include "core/report_file.h"
#include "core/site.h"
#include "data/deltas.h"
#include "data/input_file.h"
#include "data/series.h"
#include "data/site_row.h"
#include "data/site_series.h"
#include "run/class_style.h"
#include "run/compute_site.h"
#include "run/margins.h"
#include "run/model_table.h"
#include "run/outputs.h"
#include "run/results_table.h"
#include "run/site_report.h"
#include "run/site_outputs.h"

using namespace Rcpp;

namespace {

using orvalis::InputOf;

// The entries of models (as --models takes them), or the default of tables
// and grids for NULL.
orvalis::ModelSelection selectionOf(const Nullable<CharacterVector>& models) {
  if (models.isNull()) return orvalis::kDefaultModels;
  const std::vector<std::string> keys = as<std::vector<std::string>>(CharacterVector(models.get()));
  orvalis::ModelSelection selected{};
  if (const std::string problem = orvalis::ReadModelList(keys, selected); !problem.empty())
    throw orvalis::IoError("models: " + problem);
  return selected;
}

// The deltas as --delta reads them; a raster of deltas is for the grid
// command.
orvalis::DeltaSet deltasOf(const std::vector<std::string>& texts) {
  orvalis::DeltaSet set = orvalis::ParseDeltas(texts);
  for (const orvalis::Delta& d : set.deltas)
    if (!d.file.empty())
      throw orvalis::IoError("--delta " + d.text + ": a raster of deltas is read by orvalis-cli grid; give numbers here");
  return set;
}

std::string colourText(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
  return text;
}

// One column of a data frame as the site table reads a column of cells: a
// number, a void cell (NA, NaN, or a text that is empty or "nan"), or a
// text that is not a number.
class Column {
 public:
  explicit Column(SEXP x) : x_(x) {}

  bool isVoid(R_xlen_t i) const {
    switch (TYPEOF(x_)) {
      case REALSXP: return std::isnan(REAL(x_)[i]);
      case INTSXP: return INTEGER(x_)[i] == NA_INTEGER;
      case LGLSXP: return LOGICAL(x_)[i] == NA_LOGICAL;
      case STRSXP: {
        if (STRING_ELT(x_, i) == NA_STRING) return true;
        const std::string cell = orvalis::NormalisedColumnName(CHAR(STRING_ELT(x_, i)));
        return cell.empty() || cell == "nan";
      }
      default: return false;
    }
  }

  // The cell's number; false for one that is none.
  bool number(R_xlen_t i, double& v) const {
    switch (TYPEOF(x_)) {
      case REALSXP: v = REAL(x_)[i]; return !std::isnan(v);
      case INTSXP: v = INTEGER(x_)[i] == NA_INTEGER ? NAN : INTEGER(x_)[i]; return !std::isnan(v);
      case STRSXP: {
        if (STRING_ELT(x_, i) == NA_STRING) return false;
        std::string_view t = CHAR(STRING_ELT(x_, i));
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        return orvalis::parseDecimal(t, v);
      }
      default: return false;
    }
  }

  // The cell as messages quote it.
  std::string shown(R_xlen_t i) const {
    switch (TYPEOF(x_)) {
      case REALSXP:
      case INTSXP: {
        double v = 0;
        number(i, v);
        return orvalis::NumberText(v);
      }
      case LGLSXP: return orvalis::NumberText(NAN);
      case STRSXP: return STRING_ELT(x_, i) == NA_STRING ? std::string() : std::string(CHAR(STRING_ELT(x_, i)));
      default: return "(a value that is not a number)";
    }
  }

 private:
  SEXP x_;
};

// Row i of a data frame's columns, as the row rules of a site table read
// a row's cells: a void cell is an empty one.
struct FrameRow {
  const std::vector<Column>& columns;
  R_xlen_t i;
  bool isVoid(std::size_t c) const { return columns[c].isVoid(i); }
  bool number(std::size_t c, double& v) const { return columns[c].number(i, v); }
  bool blank(std::size_t c) const { return columns[c].isVoid(i); }
  std::string shown(std::size_t c) const { return columns[c].shown(i); }
};

// Why row i (from 0) is refused, as a site table names a row and column.
[[noreturn]] void failRow(const orvalis::SiteColumns& columns, R_xlen_t i, std::size_t column,
                          const std::string& what) {
  std::string where = "row " + std::to_string(i + 1);
  if (column != orvalis::kNoColumn) where += ", column " + columns.header[column];
  throw orvalis::IoError(where + ": " + what);
}

// The class code of each text of each class field: its place in the
// field's classes, from 1.
std::vector<std::unordered_map<orvalis::ClassText, int>> classCodes(
    const std::vector<const orvalis::OutputField*>& fields) {
  std::vector<std::unordered_map<orvalis::ClassText, int>> codes(fields.size());
  for (std::size_t k = 0; k < fields.size(); ++k)
    if (fields[k]->kind == orvalis::OutputKind::Class) {
      const auto texts = fields[k]->classes();
      for (std::size_t c = 0; c < texts.size(); ++c) codes[k].emplace(texts[c], static_cast<int>(c + 1));
    }
  return codes;
}

}  // namespace

// Every output field of a run of the entries models with or without the
// margins: name, long name, units, kind, and for classes their texts and
// map colours.
// [[Rcpp::export(.orvalis_fields)]]
List orvalisFields(Nullable<CharacterVector> models, bool margins) {
  const auto fields = orvalis::SelectedFields(selectionOf(models), margins);
  List out(fields.size());
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const orvalis::OutputField& f = *fields[k];
    const bool isClass = f.kind == orvalis::OutputKind::Class;
    CharacterVector classes, colours;
    if (isClass) {
      const auto texts = f.classes();
      for (orvalis::ClassText t : texts) classes.push_back(std::string(t));
      for (std::uint32_t c : orvalis::ClassColours(texts)) colours.push_back(colourText(c));
    }
    out[k] = List::create(_["name"] = f.name, _["long_name"] = f.longName, _["units"] = f.unit,
                          _["kind"] = isClass ? "class" : "number", _["classes"] = classes, _["colours"] = colours);
  }
  return out;
}

// What each statistic is whose series the rasters lack (the keys present
// given), by name, as a grid output's comments say it.
// [[Rcpp::export(.orvalis_statistics_comments)]]
CharacterVector orvalisStatisticsComments(std::vector<std::string> present) {
  const auto comments = orvalis::StatisticsComments(orvalis::FlagsOfKeys(present));
  CharacterVector out(comments.size());
  CharacterVector names(comments.size());
  for (std::size_t k = 0; k < comments.size(); ++k) {
    names[k] = comments[k].first;
    out[k] = comments[k].second;
  }
  out.names() = names;
  return out;
}

// The entries of models that cannot run on rasters that give the inputs
// present (their keys), in the grid command's words: each with what it
// lacks and how to give it. With models named, one error naming them all,
// as the grid command stops before any work.
// [[Rcpp::export(.orvalis_entries_not_run)]]
std::vector<std::string> orvalisEntriesNotRun(std::vector<std::string> present, Nullable<CharacterVector> models) {
  const orvalis::DataFlags flags = orvalis::FlagsOfKeys(present);
  const bool asked = models.isNotNull();
  const std::vector<std::string> notRun = orvalis::EntriesLacking(
      flags, selectionOf(models), !asked, [](const std::vector<orvalis::Input>& absent) {
        std::string keys, layers;
        for (orvalis::Input i : absent) {
          const orvalis::InputRow& row = InputOf(i);
          keys += std::string(keys.empty() ? "" : ", ") + row.key;
          layers += std::string(layers.empty() ? "" : ", ") + row.column + "1.." + row.column + "12";
        }
        return "x gives no " + keys + ": give it as a list entry or as the layers " + layers;
      });
  if (asked && !notRun.empty()) {
    std::string text = "cannot run the models asked for: ";
    for (std::size_t k = 0; k < notRun.size(); ++k) text += (k > 0 ? "; " : "") + notRun[k];
    throw orvalis::IoError(text);
  }
  return notRun;
}

// The rows of a data frame through the models, as orvalis-cli table runs
// the rows of a site table: the columns carried (their indices from 0),
// the position of each row, and for each field its class codes (integers,
// NA where none) or numbers (NA where none).
// [[Rcpp::export(.orvalis_classify)]]
List orvalisClassify(List df, Nullable<CharacterVector> models, bool margins, std::vector<std::string> deltaTexts,
                     double cloud) {
  const orvalis::ModelSelection selected = selectionOf(models);
  const orvalis::DeltaSet deltas = deltasOf(deltaTexts);
  const orvalis::SiteDeltas siteDeltas = orvalis::ConstantDeltas(deltas);
  const CharacterVector names = df.names();
  const orvalis::SiteColumns columns = orvalis::FindSiteColumns(
      std::vector<std::string>(names.begin(), names.end()), orvalis::ResultsFieldNames(selected, margins), "");
  const R_xlen_t n = df.size() == 0 ? 0 : Rf_xlength(df[0]);
  std::vector<Column> cells;
  for (R_xlen_t c = 0; c < df.size(); ++c) cells.emplace_back(df[c]);

  const auto fields = orvalis::SelectedFields(selected, margins);
  const auto codes = classCodes(fields);
  std::vector<SEXP> values;
  List out(fields.size());
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (fields[k]->kind == orvalis::OutputKind::Class)
      out[k] = IntegerVector(n, NA_INTEGER);
    else
      out[k] = NumericVector(n, NA_REAL);
    values.push_back(out[k]);
  }
  NumericVector lat(n), lon(n), elev(n);

  orvalis::SiteRecord s;
  orvalis::DataFlags flags;
  std::array<long, orvalis::kMonthlyCount> lacking{};  // site rows without a series, for the deltas
  for (R_xlen_t i = 0; i < n; ++i) {
    if ((i & 255) == 0) checkUserInterrupt();
    const bool hasSite = orvalis::ReadSiteRow(columns, FrameRow{cells, i}, cloud, s, flags,
                                              [&](std::size_t column, const std::string& what) {
                                                failRow(columns, i, column, what);
                                              });
    const auto na = [](double v) { return std::isnan(v) ? NA_REAL : v; };
    lat[i] = na(s.LAT);
    lon[i] = na(s.LON);
    elev[i] = na(s.ELEV);
    if (!hasSite) continue;
    if (!deltas.empty()) {
      const orvalis::SiteSeries series = orvalis::HeldSeries(s, flags);
      for (const orvalis::Delta& d : deltas.deltas)
        if (d.key < orvalis::kMonthlyCount && series[static_cast<std::size_t>(d.key)] == nullptr)
          ++lacking[static_cast<std::size_t>(d.key)];
      if (const auto failure = orvalis::ApplyDeltas(siteDeltas, series))
        failRow(columns, i, orvalis::kNoColumn, orvalis::DeltaFailureText(*failure, deltas));
    }
    orvalis::SiteResult r = orvalis::ComputeSite(s, flags, selected);
    if (margins) r.margins = orvalis::ComputeMargins(s, flags, r);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const orvalis::OutputField& f = *fields[k];
      if (!orvalis::HasValue(f, r)) continue;
      if (f.kind == orvalis::OutputKind::Number) {
        REAL(values[k])[i] = f.number(r);
      } else if (const auto code = codes[k].find(f.text(r)); code != codes[k].end()) {
        INTEGER(values[k])[i] = code->second;
      }
    }
  }
  // What a delta left, said as the command line says it of a table.
  for (const orvalis::Delta& d : deltas.deltas)
    if (d.key < orvalis::kMonthlyCount && lacking[static_cast<std::size_t>(d.key)] > 0)
      Rcpp::warning("delta " + orvalis::UnmovedText(d, lacking[static_cast<std::size_t>(d.key)]));
  IntegerVector carried(columns.carried.begin(), columns.carried.end());
  return List::create(_["carried"] = carried, _["lat"] = lat, _["lon"] = lon, _["elev"] = elev, _["fields"] = out);
}

// A block of raster cells through the models, as the grid command runs its
// cells. tas..hurs: a matrix of cells x 12 each (NULL: not provided); lat,
// lon, elev, cloud: one value per cell (cloud may be one for all). float32:
// for each input, whether its values came from a float32 raster and stand
// for the decimals they were written from. A cell with NA in any value is
// no cell: its fields are NA. label: how a cell's inputs are named in
// messages, by input (tas..clt). Returns a matrix of cells x fields: the
// class codes and numbers as the grid command writes them.
// [[Rcpp::export(.orvalis_cells)]]
NumericMatrix orvalisCells(List series, NumericVector lat, NumericVector lon, NumericVector elev, NumericVector cloud,
                           LogicalVector float32, CharacterVector label, Nullable<CharacterVector> models, bool margins,
                           std::vector<std::string> deltaTexts) {
  const orvalis::ModelSelection selected = selectionOf(models);
  const orvalis::DeltaSet deltas = deltasOf(deltaTexts);
  const orvalis::SiteDeltas siteDeltas = orvalis::ConstantDeltas(deltas);
  const orvalis::SiteOutputs outputs(selected, margins);
  const std::size_t n = static_cast<std::size_t>(lat.size());
  if (series.size() != orvalis::kMonthlyCount || float32.size() != orvalis::kVariableCount ||
      label.size() != orvalis::kVariableCount || lon.size() != lat.size() || elev.size() != lat.size() ||
      (cloud.size() != 1 && cloud.size() != lat.size()))
    stop("the inputs of a block do not match");
  std::array<const double*, orvalis::kMonthlyCount> given{};
  for (int k = 0; k < orvalis::kMonthlyCount; ++k) {
    if (Rf_isNull(series[k])) continue;
    NumericMatrix m = series[k];
    if (static_cast<std::size_t>(m.nrow()) != n || m.ncol() != 12) stop("the inputs of a block do not match");
    given[static_cast<std::size_t>(k)] = m.begin();
  }
  if (given[orvalis::kTas] == nullptr) throw orvalis::IoError("the mean temperature (tas) is required");
  for (const orvalis::Delta& d : deltas.deltas)
    if (d.key < orvalis::kMonthlyCount && given[static_cast<std::size_t>(d.key)] == nullptr)
      throw orvalis::IoError("delta " + d.text + ": the rasters hold no " + InputOf(d.key).range.what + " (" +
                             InputOf(d.key).key + ") to move");

  const std::size_t nc = outputs.classFields().size(), nn = outputs.numberFields().size();
  std::vector<std::uint16_t> classes(nc * n, 0);
  std::vector<float> numbers(nn * n, NAN);
  std::vector<std::uint16_t*> classRows(nc);
  std::vector<float*> numberRows(nn);
  for (std::size_t k = 0; k < nc; ++k) classRows[k] = classes.data() + k * n;
  for (std::size_t k = 0; k < nn; ++k) numberRows[k] = numbers.data() + k * n;

  const auto value = [&](double v, int input) {
    return float32[input] && !std::isnan(v) ? orvalis::FloatDecimal(static_cast<float>(v)) : v;
  };
  std::array<std::array<double, 12>, orvalis::kMonthlyCount> months;
  orvalis::SiteRecord s;
  orvalis::DataFlags flags;
  for (std::size_t i = 0; i < n; ++i) {
    if ((i & 4095) == 0) checkUserInterrupt();
    orvalis::SiteArrays a{lat[i], lon[i], value(elev[i], orvalis::kOrog),
                          value(cloud[cloud.size() == 1 ? 0 : i], orvalis::kClt)};
    bool isCell = !std::isnan(a.lat) && !std::isnan(a.lon) && !std::isnan(a.elev) && !std::isnan(a.cloud);
    for (int k = 0; k < orvalis::kMonthlyCount && isCell; ++k) {
      const double* from = given[static_cast<std::size_t>(k)];
      if (from == nullptr) continue;
      auto& to = months[static_cast<std::size_t>(k)];
      for (std::size_t m = 0; m < 12 && isCell; ++m) {
        to[m] = value(from[i + m * n], k);
        isCell = !std::isnan(to[m]);
      }
      a.series[static_cast<std::size_t>(k)] = to.data();
    }
    if (!isCell) continue;
    s = orvalis::SiteRecord{};
    orvalis::SiteFromArrays(a, s, flags);
    if (const auto failure = orvalis::ValidateSite(s, orvalis::GivenInputs(a))) {
      std::string where = std::string(label[failure->input]) + " at lat " + orvalis::NumberText(a.lat) + ", lon " +
                          orvalis::NumberText(a.lon);
      if (failure->month > 0) where += ", month " + std::to_string(failure->month);
      throw orvalis::IoError(where + ": " + orvalis::OutsideExplanation(*failure) +
                             " (mark cells without data with NA)");
    }
    if (!deltas.empty()) {
      orvalis::SiteSeries moved{};
      for (std::size_t k = 0; k < orvalis::kMonthlyCount; ++k)
        if (a.series[k] != nullptr) moved[k] = &(s.*InputOf(static_cast<int>(k)).series)[1];
      if (const auto failure = orvalis::ApplyDeltas(siteDeltas, moved))
        throw orvalis::IoError("the cell at lat " + orvalis::NumberText(a.lat) + ", lon " + orvalis::NumberText(a.lon) +
                               ": " + orvalis::DeltaFailureText(*failure, deltas));
    }
    outputs.run(s, flags, classRows.data(), numberRows.data(), i);
  }

  // The fields in their order, classes and numbers interleaved as listed.
  NumericMatrix out(static_cast<int>(n), static_cast<int>(nc + nn));
  std::size_t c = 0, m = 0, column = 0;
  for (const orvalis::OutputField* f : orvalis::SelectedFields(selected, margins)) {
    double* to = out.begin() + column++ * n;
    if (f->kind == orvalis::OutputKind::Class) {
      const std::uint16_t* from = classRows[c++];
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i] == 0 ? NA_REAL : from[i];
    } else {
      const float* from = numberRows[m++];
      for (std::size_t i = 0; i < n; ++i) to[i] = std::isnan(from[i]) ? NA_REAL : static_cast<double>(from[i]);
    }
  }
  return out;
}

// "tas=+2; pr=*0.9": the deltas as the grid command records them, after
// they are checked.
// [[Rcpp::export(.orvalis_deltas_text)]]
std::string orvalisDeltasText(std::vector<std::string> deltaTexts) {
  return orvalis::DeltasText(deltasOf(deltaTexts));
}

// A number as the command line writes it in --delta: the shortest decimal
// that reads back to the same double.
// [[Rcpp::export(.orvalis_number_text)]]
std::string orvalisNumberText(double v) { return orvalis::NumberText(v); }

// One site's report, byte for byte as orvalis-cli run writes it for an
// input data file. series: mt..mrh, each 12 numbers or NULL (not provided);
// models: the entries of the report (NULL: those of run without --models).
// [[Rcpp::export(.orvalis_report)]]
RawVector orvalisReport(std::string name, double lat, double lon, double elev, double cloud, List series,
                        std::string source, Nullable<CharacterVector> models) {
  const orvalis::ModelSelection selected = models.isNull() ? orvalis::kReportModels : selectionOf(models);
  if (series.size() != orvalis::kMonthlyCount) stop("six series");
  orvalis::SiteRecord s;
  orvalis::DataFlags flags;
  s.SITENAME = name;
  orvalis::SiteArrays a{lat, lon, elev, cloud};
  std::array<std::vector<double>, orvalis::kMonthlyCount> values;
  for (std::size_t k = 0; k < orvalis::kMonthlyCount; ++k) {
    const orvalis::InputRow& info = InputOf(static_cast<int>(k));
    if (Rf_isNull(series[k])) {
      if (k == orvalis::kTas)
        throw orvalis::IoError(std::string("the ") + info.range.what + " (" + info.column + ") is required");
      continue;
    }
    values[k] = as<std::vector<double>>(series[k]);
    if (values[k].size() != 12) throw orvalis::IoError(std::string(info.column) + " must hold 12 months");
    a.series[k] = values[k].data();
  }
  orvalis::SiteFromArrays(a, s, flags);
  // One site is checked as its input data file would be: the missing
  // markers are valid, a series of them is not.
  if (const auto f = orvalis::ValidateSite(s, orvalis::GivenInputs(a), orvalis::Markers::MarkMissing)) {
    const std::string text = orvalis::OutOfRangeExplanation(*f);
    throw orvalis::IoError(f->month > 0 ? "month " + std::to_string(f->month) + ": " + text : text);
  }
  orvalis::CompleteSite(s, flags);
  orvalis::ReportFile report;
  report.createInMemory(source);
  orvalis::WriteReportHeader(report, s, flags, source);
  orvalis::SilentLog silent;
  orvalis::WriteSiteSections(report, silent, s, orvalis::ComputeSite(s, flags, selected), {selected, false, nullptr});
  const std::string text = report.takeText();
  RawVector out(text.size());
  std::copy(text.begin(), text.end(), out.begin());
  return out;
}

// An input data file (.dat) read as the program reads it: name, lat, lon,
// elev and the six series, NULL for each the file marks as not provided.
// [[Rcpp::export(.orvalis_read_dat)]]
List orvalisReadDat(std::string path) {
  orvalis::SiteRecord s;
  orvalis::DataFlags flags;
  orvalis::ImportData import{};
  orvalis::ReadInputDataFile(path, s, flags, import);
  orvalis::CheckSiteCanRun(path, s, flags);
  List series(orvalis::kMonthlyCount);
  for (int k = 0; k < orvalis::kMonthlyCount; ++k) {
    const orvalis::InputRow& info = InputOf(k);
    if (info.flag != nullptr && flags.*info.flag != 0) continue;
    const orvalis::Monthly& values = s.*info.series;
    series[k] = NumericVector(&values[1], &values[1] + 12);
  }
  return List::create(_["name"] = s.SITENAME, _["lat"] = s.LAT, _["lon"] = s.LON, _["elev"] = s.ELEV,
                      _["series"] = series);
}
