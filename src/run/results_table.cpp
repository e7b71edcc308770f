#include "run/results_table.h"

#include <algorithm>
#include <cmath>

namespace orvalis {

bool IsJsonLines(const std::string& output) {
  return output.size() > 6 && output.compare(output.size() - 6, 6, ".jsonl") == 0;
}

std::vector<std::string> ResultsFieldNames(const ModelSelection& models, bool margins) {
  std::vector<std::string> names;
  for (const char* p : kPosition) names.emplace_back(p);
  for (const OutputField* f : SelectedFields(models, margins)) names.emplace_back(f->name);
  return names;
}

ResultsTableWriter::ResultsTableWriter(bool json, std::vector<std::string> carried,
                                       std::vector<const OutputField*> fields)
    : json_(json), carried_(std::move(carried)), fields_(std::move(fields)) {
  // JSON Lines name each field in each line: the names are written once
  // here, in quotes and with their colon.
  if (!json_) return;
  auto key = [&](std::string_view name) {
    std::string k;
    AppendJsonString(k, name);
    keys_.push_back(k + ':');
  };
  for (const std::string& c : carried_) key(c);
  for (const char* p : kPosition) key(p);
  for (const OutputField* f : fields_) key(f->name);
}

std::string ResultsTableWriter::header() const {
  if (json_) return {};
  std::string line;
  for (const std::string& c : carried_) AppendCsvField(line += ',', c);
  for (const char* p : kPosition) AppendCsvField(line += ',', p);
  for (const OutputField* f : fields_) AppendCsvField(line += ',', f->name);
  return line.substr(1) + "\r\n";
}

void ResultsTableWriter::row(TableText& out, const TableRow& row, const SiteResult* r) const {
  std::size_t k = 0;  // the place of the field in the line
  // Room for the separator, the JSON name and room more characters; the
  // field goes after them.
  auto field = [&](std::size_t room) {
    const std::string_view name = json_ ? std::string_view(keys_[k]) : std::string_view();
    char* p = out.room(1 + name.size() + room);
    if (k++ > 0) *p++ = ',';
    return std::copy(name.begin(), name.end(), p);
  };
  auto text = [&](std::string_view t) {
    out.used(json_ ? WriteJsonString(field(JsonStringRoom(t)), t) : WriteCsvField(field(CsvFieldRoom(t)), t));
  };
  auto none = [&] {
    char* p = field(4);
    out.used(json_ ? std::copy_n("null", 4, p) : p);
  };
  auto number = [&](double v) {
    if (std::isnan(v))
      none();
    else
      out.used(WriteNumber(field(kMaxNumberChars), v));
  };
  if (json_) out.append("{");
  for (const std::string& cell : row.carried) text(cell);
  number(row.site.LAT);
  number(row.site.LON);
  number(row.site.ELEV);
  for (const OutputField* f : fields_) {
    if (r == nullptr || !HasValue(*f, *r))
      none();
    else if (f->kind == OutputKind::Number)
      out.used(WriteNumber(field(kMaxNumberChars), f->number(*r)));
    else
      text(f->text(*r));
  }
  out.append(json_ ? "}\n" : "\r\n");
}

}  // namespace orvalis
