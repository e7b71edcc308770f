#include "run/class_change.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>

#include "core/errors.h"
#include "core/files.h"
#include "core/format.h"
#include "data/table_format.h"
#include "grid/class_grids.h"
#include "grid/geotiff_file.h"
#include "grid/netcdf_grid.h"
#include "run/class_style.h"
#include "run/outputs.h"

namespace orvalis {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

double sinDegrees(double x) { return std::sin(x * kRadiansPerDegree); }

}  // namespace

double CellAreaKm2(std::array<double, 2> lat, std::array<double, 2> lon) {
  return kAuthalicRadiusKm * kAuthalicRadiusKm * std::fabs(lon[1] - lon[0]) * kRadiansPerDegree *
         std::fabs(sinDegrees(lat[1]) - sinDegrees(lat[0]));
}

CellAreas CellAreasOf(const std::vector<std::array<double, 2>>& latCells,
                      const std::vector<std::array<double, 2>>& lonCells) {
  CellAreas areas;
  for (const auto& lat : latCells)
    areas.rowFactor.push_back(kAuthalicRadiusKm * kAuthalicRadiusKm * std::fabs(sinDegrees(lat[1]) - sinDegrees(lat[0])));
  for (const auto& lon : lonCells) areas.colWidth.push_back(std::fabs(lon[1] - lon[0]) * kRadiansPerDegree);
  return areas;
}

void TransitionTally::add(std::uint16_t from, std::uint16_t to, double areaKm2) {
  if (from == 0 && to == 0) return;
  Transition& t = pairs_[{from, to}];
  t.from = from;
  t.to = to;
  ++t.cells;
  t.areaKm2 += areaKm2;
}

std::vector<Transition> TransitionTally::sorted() const {
  std::vector<Transition> rows;
  for (const auto& [key, t] : pairs_) rows.push_back(t);
  // The map holds them by codes already: a stable sort by area keeps that
  // order among equal areas.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Transition& a, const Transition& b) { return a.areaKm2 > b.areaKm2; });
  return rows;
}

Vote EnsembleVote(std::span<const std::uint16_t> codes, std::vector<std::uint16_t>& scratch) {
  scratch.clear();
  for (std::uint16_t c : codes)
    if (c != 0) scratch.push_back(c);
  Vote vote;
  vote.members = static_cast<int>(scratch.size());
  std::sort(scratch.begin(), scratch.end());
  // Runs of equal codes in ascending order: a later run wins only with more
  // votes, so a tie goes to the smallest code.
  for (std::size_t i = 0; i < scratch.size();) {
    std::size_t j = i;
    while (j < scratch.size() && scratch[j] == scratch[i]) ++j;
    if (static_cast<int>(j - i) > vote.votes) {
      vote.votes = static_cast<int>(j - i);
      vote.code = scratch[i];
    }
    i = j;
  }
  return vote;
}

MemberStats StatsOf(std::span<const float> values) {
  MemberStats s;
  double sum = 0;
  for (float v : values) {
    if (!std::isfinite(v)) continue;
    const double x = v;
    if (s.count == 0) s.min = s.max = x;
    s.min = std::min(s.min, x);
    s.max = std::max(s.max, x);
    sum += x;
    ++s.count;
  }
  if (s.count == 0) return s;
  s.mean = sum / s.count;
  double squares = 0;
  for (float v : values)
    if (std::isfinite(v)) squares += (v - s.mean) * (v - s.mean);
  s.std = std::sqrt(squares / s.count);
  return s;
}

ClassNames ClassNamesOf(const std::string& variable, const std::vector<std::string>& flagWords) {
  for (const OutputField& f : OutputFields()) {
    if (f.kind != OutputKind::Class || variable != f.name) continue;
    const auto texts = f.classes();
    if (FlagWords(texts) != flagWords) break;
    return {std::vector<std::string>(texts.begin(), texts.end()), ClassColours(texts)};
  }
  const std::vector<std::string_view> words(flagWords.begin(), flagWords.end());
  return {flagWords, ClassColours(words)};
}

std::string ClassAreasCsvRows(const std::string& variable, const std::vector<std::string>& texts,
                              const std::vector<ClassArea>& areas) {
  double total = 0;
  for (const ClassArea& a : areas) total += a.areaKm2;
  std::string csv;
  const auto row = [&](std::string_view text, const ClassArea& a) {
    AppendCsvField(csv, variable);
    csv += ',';
    AppendCsvField(csv, text);
    csv += ',' + std::to_string(a.cells) + ',';
    appendFixed(csv, a.areaKm2, 0, 3);
    csv += ',';
    appendFixed(csv, total > 0 ? a.areaKm2 / total : 0, 0, 6);
    csv += "\r\n";
  };
  for (std::size_t k = 1; k < areas.size(); ++k)
    if (areas[k].cells > 0) row(texts[k - 1], areas[k]);
  if (!areas.empty() && areas[0].cells > 0) row("", areas[0]);
  return csv;
}

std::string ClassAreasCsv(const std::string& path) {
  grid::GridOutputFile grid(path);
  const CellAreas cellAreas = CellAreasOf(grid.latCells(), grid.lonCells());
  const auto& classes = grid.classes();
  const grid::StoredNumberVariable* land = grid.findNumber("mean_temperature");
  std::vector<std::vector<ClassArea>> areas(classes.size());
  for (std::size_t v = 0; v < classes.size(); ++v) areas[v].resize(classes[v].meanings.size() + 1);
  std::vector<float> landValues;
  std::vector<std::uint16_t> codes;
  for (const grid::GridBlock& b : grid::GridBlocks(grid.axes().rows(), grid.axes().cols())) {
    if (land) grid.readNumbers(*land, b.row0, b.rows, b.col0, b.cols, landValues);
    for (std::size_t v = 0; v < classes.size(); ++v) {
      grid.readCodes(classes[v], b.row0, b.rows, b.col0, b.cols, codes);
      for (std::size_t i = 0; i < b.cells(); ++i) {
        const std::uint16_t code = codes[i];
        if (code == 0 && !(land && std::isfinite(landValues[i]))) continue;  // sea, no data
        ClassArea& a = areas[v][code];
        ++a.cells;
        a.areaKm2 += cellAreas.at(b.row0 + i / b.cols, b.col0 + i % b.cols);
      }
    }
  }
  std::string csv = kClassAreasHeader;
  for (std::size_t v = 0; v < classes.size(); ++v)
    csv += ClassAreasCsvRows(classes[v].name, ClassNamesOf(classes[v].name, classes[v].meanings).texts, areas[v]);
  return csv;
}

namespace {

// Global attributes of a derived map.
std::vector<std::pair<std::string, std::string>> derivedAttributes(const std::string& title,
                                                                   const std::string& history) {
  std::vector<std::pair<std::string, std::string>> attributes{
      {"Conventions", "CF-1.8"}, {"title", title}, {"source", std::string("Orvalis ") + ORVALIS_VERSION}};
  if (!history.empty()) attributes.emplace_back("history", history);
  return attributes;
}

// The class variables to compare: those named (each a class variable of
// every file), or every one that all files hold; skipped gets the others.
std::vector<std::string> commonClasses(const std::vector<std::unique_ptr<grid::GridOutputFile>>& files,
                                       const std::vector<std::string>& named, bool numbersToo,
                                       std::vector<std::string>& skipped) {
  const auto holds = [&](const grid::GridOutputFile& f, const std::string& name) {
    return f.findClass(name) != nullptr || (numbersToo && f.findNumber(name) != nullptr);
  };
  std::vector<std::string> chosen;
  if (!named.empty()) {
    for (const std::string& name : named) {
      for (const auto& f : files)
        if (!holds(*f, name))
          throw IoError(Shown(f->path()) + ": there is no " + (numbersToo ? "" : "class ") + "variable " + name +
                        (f->findNumber(name) ? " (it is a number variable)" : ""));
      if (std::find(chosen.begin(), chosen.end(), name) == chosen.end()) chosen.push_back(name);
    }
    return chosen;
  }
  std::vector<std::string> all;
  for (const auto& f : files) {
    for (const auto& v : f->classes()) all.push_back(v.name);
    if (numbersToo)
      for (const auto& v : f->numbers()) all.push_back(v.name);
  }
  for (const std::string& name : all) {
    if (std::find(chosen.begin(), chosen.end(), name) != chosen.end() ||
        std::find(skipped.begin(), skipped.end(), name) != skipped.end())
      continue;
    const bool everywhere =
        std::all_of(files.begin(), files.end(), [&](const auto& f) { return holds(*f, name); });
    (everywhere ? chosen : skipped).push_back(name);
  }
  return chosen;
}

// A class variable must have the same classes in every file, and a number
// the same units.
void requireSameMeaning(const grid::GridOutputFile& a, const grid::GridOutputFile& b, const std::string& name) {
  const std::string both = Shown(a.path()) + " and " + Shown(b.path());
  if (const auto* ca = a.findClass(name)) {
    const auto* cb = b.findClass(name);
    if (cb == nullptr) throw IoError(both + ": " + name + " is a class variable in one file only");
    if (ca->meanings != cb->meanings)
      throw IoError(both + ": the classes of " + name + " differ (flag_meanings)");
    return;
  }
  const auto* na = a.findNumber(name);
  const auto* nb = b.findNumber(name);
  if (na == nullptr || nb == nullptr) throw IoError(both + ": " + name + " is a number variable in one file only");
  if (na->units != nb->units)
    throw IoError(both + ": the units of " + name + " differ (" + na->units + " against " + nb->units + ")");
}

// A message about one file of a comparison names the others too.
template <class Body>
auto namingAll(const std::vector<std::string>& files, Body&& body) {
  try {
    return body();
  } catch (const IoError& e) {
    const std::string what = e.what();
    std::string names;
    bool allNamed = true;
    for (const std::string& f : files) {
      names += (names.empty() ? "" : ", ") + Shown(f);
      allNamed = allNamed && what.find(Shown(f)) != std::string::npos;
    }
    if (allNamed) throw;
    throw IoError(names + ": " + what);
  }
}

std::vector<std::unique_ptr<grid::GridOutputFile>> openAll(const std::vector<std::string>& paths) {
  std::vector<std::unique_ptr<grid::GridOutputFile>> files;
  // A GeoTIFF map keeps its classes' names; the words of a NetCDF output
  // are made from them as the grid command makes them.
  const grid::FlagWordsOf words = [](std::span<const std::string> texts) {
    const std::vector<ClassText> views(texts.begin(), texts.end());
    return FlagWords(views);
  };
  for (const std::string& p : paths) files.push_back(std::make_unique<grid::GridOutputFile>(p, words));
  for (std::size_t k = 1; k < files.size(); ++k) grid::RequireSameGrid(*files[0], *files[k]);
  return files;
}

// One class variable of a change: its classes, the pairs that occur and
// the code of each pair.
struct VariableChange {
  std::string name, longName;
  const grid::StoredClassVariable* before = nullptr;
  const grid::StoredClassVariable* after = nullptr;
  ClassNames names;
  TransitionTally tally;
  std::vector<Transition> rows;
  std::vector<std::uint16_t> codeOf;  // (from * (n + 1) + to) -> transition code
  std::size_t n() const { return names.texts.size(); }
};

// "from → to", with "no class" for a side without one.
std::string pairText(const ClassNames& names, const Transition& t) {
  const auto side = [&](std::uint16_t c) { return c == 0 ? std::string("no class") : names.texts[c - 1]; };
  return side(t.from) + " \u2192 " + side(t.to);
}

std::string pairWord(const std::vector<std::string>& words, const Transition& t) {
  const auto side = [&](std::uint16_t c) { return c == 0 ? std::string("no_class") : words[c - 1]; };
  return side(t.from) + "_to_" + side(t.to);
}

std::string transitionsCsv(const VariableChange& v) {
  double total = 0;
  for (const Transition& t : v.rows) total += t.areaKm2;
  std::string csv = "code,variable,from,to,cells,area_km2,share\r\n";
  for (std::size_t k = 0; k < v.rows.size(); ++k) {
    const Transition& t = v.rows[k];
    csv += std::to_string(k + 1) + ',';
    AppendCsvField(csv, v.name);
    csv += ',';
    if (t.from != 0) AppendCsvField(csv, v.names.texts[t.from - 1]);
    csv += ',';
    if (t.to != 0) AppendCsvField(csv, v.names.texts[t.to - 1]);
    csv += ',' + std::to_string(t.cells) + ',';
    appendFixed(csv, t.areaKm2, 0, 3);
    csv += ',';
    appendFixed(csv, total > 0 ? t.areaKm2 / total : 0, 0, 6);
    csv += "\r\n";
  }
  return csv;
}

// The quick-look picture of a change: a cell that changed in the colour of
// its new class, an unchanged cell grey, a cell without a class after light.
ChangePicture changePicture(const std::string& changeFile, const VariableChange& v) {
  const grid::ClassSample sample = grid::ReadClassSample(changeFile, v.name + "_transition", 720, 1440);
  ChangePicture p;
  p.rows = sample.rows;
  p.cols = sample.cols;
  p.southFirst = sample.latAscending;
  p.texts = v.names.texts;
  p.rgb = v.names.rgb;
  p.texts.push_back("unchanged");
  p.rgb.push_back(kUnchangedGrey);
  const auto unchanged = static_cast<std::uint16_t>(v.n() + 1);
  p.codes.reserve(sample.codes.size());
  for (std::uint16_t code : sample.codes) {
    if (code == 0 || code > v.rows.size()) {
      p.codes.push_back(0);
      continue;
    }
    const Transition& t = v.rows[code - 1];
    p.codes.push_back(t.to == 0 ? 0 : t.from == t.to ? unchanged : t.to);
  }
  p.title = (v.longName.empty() ? v.name : v.longName) + ": the new class where it changed";
  return p;
}

}  // namespace

ChangeSummary RunChange(const ChangeOptions& o, const ChangePainter& paint) {
  return namingAll({o.before, o.after}, [&] {
    // The files the run reads and writes, checked before any work.
    RunFiles runFiles;
    runFiles.input(o.before, "grid output");
    runFiles.input(o.after, "grid output");
    std::vector<std::unique_ptr<grid::GridOutputFile>> files = openAll({o.before, o.after});
    const grid::GridOutputFile& before = *files[0];
    const grid::GridOutputFile& after = *files[1];
    ChangeSummary summary;
    summary.variables = commonClasses(files, o.variables, false, summary.skipped);
    if (summary.variables.empty()) throw IoError("the files have no class variable in common");
    std::vector<VariableChange> changes(summary.variables.size());
    for (std::size_t k = 0; k < changes.size(); ++k) {
      VariableChange& v = changes[k];
      v.name = summary.variables[k];
      requireSameMeaning(before, after, v.name);
      v.before = before.findClass(v.name);
      v.after = after.findClass(v.name);
      v.longName = v.before->longName;
      v.names = ClassNamesOf(v.name, v.before->meanings);
      if (v.n() > 4000) throw IoError(v.name + " has too many classes (" + std::to_string(v.n()) + ") to compare");
    }
    const auto csvPath = [&](const VariableChange& v) { return o.dir + "/" + v.name + "_transitions.csv"; };
    const auto pngPath = [&](const VariableChange& v) { return o.dir + "/" + v.name + "_change.png"; };
    const std::string ncPath = o.dir + "/change.nc";
    MakeOutputFolder(o.dir, "folder for the change");
    runFiles.output(ncPath, "change map", OutputName::Derived);
    for (const VariableChange& v : changes) {
      runFiles.output(csvPath(v), "transitions table", OutputName::Derived);
      if (paint) runFiles.output(pngPath(v), "change picture", OutputName::Derived);
      if (o.geotiff) {
        const grid::ClassMapPaths paths = grid::ClassMapPathsOf(o.dir, v.name + "_transition");
        runFiles.output(paths.tiff, "GeoTIFF", OutputName::Derived);
        runFiles.output(paths.tiff + ".aux.xml", "class names of the GeoTIFF", OutputName::Derived);
        runFiles.output(paths.legend, "legend", OutputName::Derived);
      }
    }

    // The transitions and their areas, block by block.
    const grid::GridAxes& axes = before.axes();
    const CellAreas areas = CellAreasOf(before.latCells(), before.lonCells());
    const std::vector<grid::GridBlock> blocks = grid::GridBlocks(axes.rows(), axes.cols());
    std::vector<std::uint16_t> from, to;
    auto& readBefore = *files[0];
    auto& readAfter = *files[1];
    for (const grid::GridBlock& b : blocks)
      for (VariableChange& v : changes) {
        readBefore.readCodes(*v.before, b.row0, b.rows, b.col0, b.cols, from);
        readAfter.readCodes(*v.after, b.row0, b.rows, b.col0, b.cols, to);
        for (std::size_t i = 0; i < b.cells(); ++i)
          v.tally.add(from[i], to[i], areas.at(b.row0 + i / b.cols, b.col0 + i % b.cols));
      }
    std::vector<grid::DerivedVariable> variables;
    std::vector<grid::ClassLegend> legends;
    for (VariableChange& v : changes) {
      v.rows = v.tally.sorted();
      if (v.rows.empty()) summary.empty.push_back(v.name);
      if (v.rows.size() > 65535) throw IoError(v.name + ": more than 65535 pairs of classes occur");
      v.codeOf.assign((v.n() + 1) * (v.n() + 1), 0);
      grid::DerivedVariable transition{grid::DerivedVariable::Kind::Class, v.name + "_transition",
                                       "Class before and after: " + (v.longName.empty() ? v.name : v.longName),
                                       "", {}, {}, true};
      grid::ClassLegend legend{transition.name, {}, {}};
      for (std::size_t k = 0; k < v.rows.size(); ++k) {
        const Transition& t = v.rows[k];
        v.codeOf[t.from * (v.n() + 1) + t.to] = static_cast<std::uint16_t>(k + 1);
        transition.meanings.push_back(pairWord(v.before->meanings, t));
        legend.texts.push_back(pairText(v.names, t));
        legend.rgb.push_back(t.to == 0 ? kLostGrey : t.from == t.to ? kUnchangedGrey : v.names.rgb[t.to - 1]);
      }
      variables.push_back(std::move(transition));
      variables.push_back({grid::DerivedVariable::Kind::Flag, v.name + "_changed",
                           "Whether the class changed: " + (v.longName.empty() ? v.name : v.longName), "",
                           {"unchanged", "changed"}, {0, 1}, false});
      legends.push_back(std::move(legend));
    }

    // Every output under a temporary name; they get their names together.
    OutputGroup outputs;
    StagedFile& nc = outputs.add(ncPath, "change map", {.name = OutputName::Derived});
    std::vector<StagedFile*> tables, pictures;
    for (const VariableChange& v : changes) {
      tables.push_back(&outputs.add(csvPath(v), "transitions table", {.name = OutputName::Derived}));
      // A variable without a class in either run has nothing to draw.
      pictures.push_back(paint && !v.rows.empty()
                             ? &outputs.add(pngPath(v), "change picture", {.name = OutputName::Derived})
                             : nullptr);
    }
    std::vector<grid::ClassMapFiles> maps;
    if (o.geotiff) maps = grid::StageClassMaps(axes, legends, o.dir, outputs);
    auto attributes = derivedAttributes("Class transitions between two runs", o.history);
    attributes.emplace_back("before", o.before);
    attributes.emplace_back("after", o.after);
    grid::DerivedMapWriter writer(nc, axes, variables, attributes);
    std::vector<std::uint16_t> codes, changed;
    for (const grid::GridBlock& b : blocks)
      for (std::size_t k = 0; k < changes.size(); ++k) {
        const VariableChange& v = changes[k];
        readBefore.readCodes(*v.before, b.row0, b.rows, b.col0, b.cols, from);
        readAfter.readCodes(*v.after, b.row0, b.rows, b.col0, b.cols, to);
        codes.resize(b.cells());
        changed.resize(b.cells());
        for (std::size_t i = 0; i < b.cells(); ++i) {
          codes[i] = v.codeOf[from[i] * (v.n() + 1) + to[i]];
          changed[i] = from[i] == 0 || to[i] == 0 ? grid::kFlagFill : from[i] != to[i];
        }
        writer.writeCodes(2 * k, b, codes);
        writer.writeCodes(2 * k + 1, b, changed);
      }
    writer.finish();
    for (std::size_t k = 0; k < changes.size(); ++k) tables[k]->write(transitionsCsv(changes[k]));
    if (o.geotiff) grid::WriteGeoTiffs(nc.temporary(), axes, legends, maps);
    for (std::size_t k = 0; k < pictures.size(); ++k)
      if (pictures[k]) pictures[k]->write(paint(changePicture(nc.temporary(), changes[k])));
    outputs.commit();
    return summary;
  });
}

std::uint16_t AgreementLevel(std::size_t votes, std::size_t members) {
  // Whole numbers: 7 of 10 is 70 %, not a float just under it.
  if (votes * 10 < members * 5) return 1;
  if (votes * 10 < members * 7) return 2;
  if (votes * 10 < members * 9) return 3;
  return 4;
}

namespace {

// The picture of a class variable of a finished file, with its legend.
ChangePicture classPicture(const std::string& file, const grid::ClassLegend& legend, const std::string& title) {
  const grid::ClassSample sample = grid::ReadClassSample(file, legend.variable, 720, 1440);
  ChangePicture p;
  p.rows = sample.rows;
  p.cols = sample.cols;
  p.southFirst = sample.latAscending;
  p.codes = sample.codes;
  p.texts = legend.texts;
  p.rgb = legend.rgb;
  p.title = title;
  return p;
}

}  // namespace

EnsembleSummary RunEnsemble(const EnsembleOptions& o, const ChangePainter& paint) {
  return namingAll(o.members, [&] {
    if (o.members.size() < 2) throw IoError("an ensemble needs two members at least");
    if (o.members.size() > 255) throw IoError("an ensemble has at most 255 members");
    RunFiles runFiles;
    for (const std::string& m : o.members) runFiles.input(m, "ensemble member");
    runFiles.output(o.output, "ensemble");
    std::vector<std::unique_ptr<grid::GridOutputFile>> files = openAll(o.members);
    const grid::GridOutputFile& first = *files[0];
    EnsembleSummary summary;
    summary.variables = commonClasses(files, o.variables, true, summary.skipped);
    if (summary.variables.empty()) throw IoError("the members have no variable in common");
    for (const std::string& name : summary.variables)
      for (std::size_t m = 1; m < files.size(); ++m) requireSameMeaning(first, *files[m], name);

    std::vector<grid::DerivedVariable> variables;
    std::vector<grid::ClassLegend> legends;  // of the class variables written, for maps
    std::vector<std::string> titles;
    for (const std::string& name : summary.variables) {
      using Kind = grid::DerivedVariable::Kind;
      if (const auto* c = first.findClass(name)) {
        const std::string what = c->longName.empty() ? name : c->longName;
        variables.push_back({Kind::Class, name, what + " (most frequent among the members)", "", c->meanings, {}, false});
        variables.push_back({Kind::Number, name + "_agreement", "Share of the members with a class that give it: " + what,
                             "1", {}, {}, false});
        variables.push_back({Kind::Class, name + "_agreement_level",
                             "Agreement of the members on the class, in levels: " + what,
                             "",
                             {"under_50_percent", "50_to_70_percent", "70_to_90_percent", "90_percent_or_more"},
                             {},
                             false});
        variables.push_back({Kind::Count, name + "_members", "Members with a class: " + what, "", {}, {}, false});
        const ClassNames names = ClassNamesOf(name, c->meanings);
        legends.push_back({name, names.texts, names.rgb});
        titles.push_back(what + ": the most frequent class of " + std::to_string(o.members.size()) + " members");
        legends.push_back({name + "_agreement_level",
                           std::vector<std::string>(std::begin(kAgreementLevels), std::end(kAgreementLevels)),
                           std::vector<std::uint32_t>(std::begin(kAgreementColours), std::end(kAgreementColours))});
        titles.push_back(what + ": agreement of " + std::to_string(o.members.size()) + " members");
      } else {
        const auto* n = first.findNumber(name);
        const std::string what = n->longName.empty() ? name : n->longName;
        for (const char* stat : {"mean", "min", "max", "std"}) {
          const std::string label = std::string(stat) == "mean"  ? "Mean over the members: "
                                    : std::string(stat) == "min" ? "Least over the members: "
                                    : std::string(stat) == "max" ? "Greatest over the members: "
                                                                 : "Standard deviation (population) over the members: ";
          variables.push_back({Kind::Number, name + "_" + stat, label + what, n->units, {}, {}, false});
        }
      }
    }
    // The maps asked for are of class variables written, checked before any work.
    const auto legendOf = [&](const std::string& variable) -> const grid::ClassLegend* {
      for (const grid::ClassLegend& l : legends)
        if (l.variable == variable) return &l;
      return nullptr;
    };
    for (const auto& [variable, png] : o.maps) {
      if (legendOf(variable) == nullptr)
        throw IoError(Shown(png) + ": " + Shown(variable) + " is not a class variable of the ensemble");
      if (!paint) throw IoError("this build draws no pictures of maps: --map is unavailable");
      runFiles.output(png, "map image");
    }
    if (!o.geotiffDir.empty()) {
      MakeOutputFolder(o.geotiffDir, "folder for the GeoTIFF maps");
      for (const grid::ClassLegend& l : legends) {
        const grid::ClassMapPaths paths = grid::ClassMapPathsOf(o.geotiffDir, l.variable);
        runFiles.output(paths.tiff, "GeoTIFF", OutputName::Derived);
        runFiles.output(paths.tiff + ".aux.xml", "class names of the GeoTIFF", OutputName::Derived);
        runFiles.output(paths.legend, "legend", OutputName::Derived);
      }
    }
    OutputGroup outputs;
    StagedFile& nc = outputs.add(o.output, "ensemble");
    std::vector<grid::ClassMapFiles> classMaps;
    if (!o.geotiffDir.empty()) classMaps = grid::StageClassMaps(first.axes(), legends, o.geotiffDir, outputs);
    std::vector<StagedFile*> pictures;
    for (const auto& [variable, png] : o.maps) pictures.push_back(&outputs.add(png, "map image"));
    auto attributes = derivedAttributes("Ensemble of runs on one grid", o.history);
    std::string members;
    for (const std::string& m : o.members) members += (members.empty() ? "" : " ") + m;
    attributes.emplace_back("members", members);
    grid::DerivedMapWriter writer(nc, first.axes(), variables, attributes);

    // Each block of every member, the votes and statistics of its cells.
    const std::size_t count = files.size();
    std::vector<std::vector<std::uint16_t>> codes(count);
    std::vector<std::vector<float>> values(count);
    std::vector<std::uint16_t> cellCodes(count), scratch, mode, members_, levels;
    std::vector<float> cellValues(count), agreement, stats[4];
    const float fill = grid::NumberFill();
    for (const grid::GridBlock& b : grid::GridBlocks(first.axes().rows(), first.axes().cols())) {
      std::size_t k = 0;
      for (const std::string& name : summary.variables) {
        const std::size_t cells = b.cells();
        if (first.findClass(name)) {
          for (std::size_t m = 0; m < count; ++m)
            files[m]->readCodes(*files[m]->findClass(name), b.row0, b.rows, b.col0, b.cols, codes[m]);
          mode.assign(cells, 0);
          members_.assign(cells, 0);
          levels.assign(cells, 0);
          agreement.assign(cells, fill);
          for (std::size_t i = 0; i < cells; ++i) {
            for (std::size_t m = 0; m < count; ++m) cellCodes[m] = codes[m][i];
            const Vote vote = EnsembleVote(cellCodes, scratch);
            mode[i] = vote.code;
            members_[i] = static_cast<std::uint16_t>(vote.members);
            if (vote.members == 0) continue;
            agreement[i] = static_cast<float>(static_cast<double>(vote.votes) / vote.members);
            levels[i] = AgreementLevel(static_cast<std::size_t>(vote.votes), static_cast<std::size_t>(vote.members));
          }
          writer.writeCodes(k++, b, mode);
          writer.writeNumbers(k++, b, agreement);
          writer.writeCodes(k++, b, levels);
          writer.writeCodes(k++, b, members_);
        } else {
          for (std::size_t m = 0; m < count; ++m)
            files[m]->readNumbers(*files[m]->findNumber(name), b.row0, b.rows, b.col0, b.cols, values[m]);
          for (auto& s : stats) s.assign(cells, fill);
          for (std::size_t i = 0; i < cells; ++i) {
            for (std::size_t m = 0; m < count; ++m) cellValues[m] = values[m][i];
            const MemberStats s = StatsOf(cellValues);
            if (s.count == 0) continue;
            stats[0][i] = static_cast<float>(s.mean);
            stats[1][i] = static_cast<float>(s.min);
            stats[2][i] = static_cast<float>(s.max);
            stats[3][i] = static_cast<float>(s.std);
          }
          for (const auto& s : stats) writer.writeNumbers(k++, b, s);
        }
      }
    }
    writer.finish();
    if (!o.geotiffDir.empty()) grid::WriteGeoTiffs(nc.temporary(), first.axes(), legends, classMaps);
    for (std::size_t k = 0; k < o.maps.size(); ++k) {
      const grid::ClassLegend& legend = *legendOf(o.maps[k].first);
      const std::size_t at = static_cast<std::size_t>(&legend - legends.data());
      pictures[k]->write(paint(classPicture(nc.temporary(), legend, titles[at])));
    }
    outputs.commit();
    return summary;
  });
}

}  // namespace orvalis
