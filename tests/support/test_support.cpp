#include "support/test_support.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "app/site_file.h"
#include "data/input_file.h"
#include "run/compute_site.h"
#include "run/model_inputs.h"
#include "run/run_driver.h"

namespace orvalis::test {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("orvalis-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

std::string golden(const std::string& name) {
  const std::string path = std::string(ORVALIS_GOLDEN_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot read the golden file");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string goldenTestName(const std::string& name) {
  std::string stem = name.substr(name.rfind('/') + 1);
  stem = stem.substr(0, stem.rfind('.'));
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return stem;
}

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string reportSection(const std::string& report, std::string_view title) {
  const std::string rule = " \r\n" + std::string(75, '=') + "\r\n";
  const std::string head = rule + " \r\n" + std::string(title) + "\r\n";
  const std::size_t at = report.find(head);
  if (at == std::string::npos) return {};
  const std::size_t end = report.find(rule, at + head.size());
  return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

const std::vector<std::string>& temperateSiteLines() {
  static const std::vector<std::string> lines = {
      "Temperate Town",
      "    48.2    16.4    203",
      "   -0.4    1.2    5.5   10.4   15.3   18.4   20.2   19.7   15.7   10.1    4.8    1.1",
      "   13.8   17.6   23.4   27.5   31.1   33.9   35.5   34.6   30.9   24.9   18.6   14.2",
      "  -17.4  -15.2   -9.8   -3.1    1.0    5.4    8.3    7.4    2.8   -3.3   -8.6  -14.0",
      "   37.2   39.4   46.1   51.7   61.8   70.2   68.3   57.9   53.0   40.2   50.3   43.5",
      "   95.0  160.0  265.0  370.0  470.0  500.0  505.0  430.0  315.0  195.0  105.0   75.0",
      "   81.0   76.0   69.0   64.0   65.0   65.0   64.0   67.0   72.0   77.0   81.0   83.0",
      "      0      0      0      0",
  };
  return lines;
}

const std::vector<std::string>& humidTropicalSiteLines() {
  static const std::vector<std::string> lines = {
      "Humid Atoll",
      "     4.0  -142.8    228",
      "   25.1   25.3   25.6   25.9   26.1   26.4   26.2   26.0   25.7   25.4   24.9   24.7",
      "   36.0   37.2   38.8   40.1   41.5   43.1   42.6   41.0   39.3   37.8   36.4   35.6",
      "   15.2   16.3   15.8   14.1   12.0   10.2    8.3    9.1   11.4   13.0   14.6   15.5",
      "   71.0   98.4  156.3  233.0  305.1  362.8  394.0  380.2  393.7  301.5  230.0  164.0",
      "  420.0  440.0  455.0  450.0  430.0  410.0  405.0  420.0  440.0  445.0  430.0  415.0",
      "   80.0   82.0   85.0   88.0   91.0   93.0   94.0   94.0   92.0   89.0   85.0   82.0",
      "      0      0      0      0",
  };
  return lines;
}

std::string temperateSiteFile() { return crlf(temperateSiteLines()); }

void loadSite(State& s, const std::string& fileText, const std::string& fileName) {
  writeFile(fileName, fileText);
  s.IFILE = fileName;
  s.INFILE = BoundFile{fileName, true};
  HeadlessShell shell;
  ImportArray(s, shell, shell);
}

std::string siteReport(const std::string& fileText, double cloud, const ModelSelection& models) {
  const TempDir dir;
  writeFile("site.dat", fileText);
  SiteRecord record;
  DataFlags flags;
  ImportData numbers;
  ReadInputDataFile("site.dat", record, flags, numbers);
  record.CLOUD = cloud;
  return SiteReport(record, flags, "site.dat", models);
}

std::unique_ptr<State> siteWithStatistics(const std::string& fileText) {
  auto s = std::make_unique<State>();
  {
    const TempDir dir;  // the site's file lives only while it is read
    loadSite(*s, fileText);
  }
  s->result = ComputeSite(*s, *s, kAllModels);
  return s;
}

}  // namespace orvalis::test
