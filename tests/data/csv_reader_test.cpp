// CSV as RFC 4180 has it, and as spreadsheets write it: quoted fields with
// commas, quotes and line ends, CR LF, LF and CR line ends, a byte-order mark.

#include "data/csv_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::TempDir;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every record of a file as its fields, with the line each began on.
std::vector<std::pair<long, std::vector<std::string>>> records(const std::string& text, std::size_t block = 2) {
  writeFile("t.csv", text);
  CsvReader reader("t.csv");
  std::vector<std::pair<long, std::vector<std::string>>> out;
  std::string buf;
  std::vector<CsvRecord> recs;
  std::vector<std::string_view> fields;
  while (reader.readRecords(buf, recs, block)) {
    for (const CsvRecord& r : recs) {
      SplitCsvRecord(buf.data() + r.offset, r.length, fields, "t.csv", r.line);
      out.emplace_back(r.line, std::vector<std::string>(fields.begin(), fields.end()));
    }
  }
  return out;
}

TEST(CsvReader, QuotedFieldsHoldCommasQuotesAndLineEnds) {
  TempDir dir;
  const auto r = records(
      "name,note\r\n"
      "\"Vienna, Hohe Warte\",\"the \"\"old\"\" station\"\r\n"
      "\"Two\r\nlines\",\r\n"
      "\"\",plain \"quote\" inside\r\n");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_THAT(r[1].second, ElementsAre("Vienna, Hohe Warte", "the \"old\" station"));
  EXPECT_THAT(r[2].second, ElementsAre("Two\r\nlines", ""));  // a comma at the end: one more, empty field
  EXPECT_THAT(r[3].second, ElementsAre("", "plain \"quote\" inside"));
  EXPECT_EQ(r[3].first, 5);  // the quoted line end counts as a line of the file
}

TEST(CsvReader, AnyLineEndAndAByteOrderMarkReadTheSame) {
  const std::pair<const char*, std::string> styles[] = {
      {"CR LF", "a,b\r\n1,2\r\n3,4\r\n"},
      {"LF", "a,b\n1,2\n3,4"},
      {"CR", "a,b\r1,2\r3,4\r"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a,b\r\n1,2\n3,4\r"},
  };
  for (const auto& [style, text] : styles) {
    SCOPED_TRACE(style);
    TempDir dir;
    for (std::size_t block : {1u, 2u, 10u}) {
      const auto r = records(text, block);
      ASSERT_EQ(r.size(), 3u);
      EXPECT_THAT(r[0].second, ElementsAre("a", "b"));
      EXPECT_THAT(r[2].second, ElementsAre("3", "4"));
      EXPECT_EQ(r[2].first, 3);
    }
  }
}

TEST(CsvReader, RecordsLongerThanTheBufferAreReadWhole) {
  TempDir dir;
  const std::string long1(3 << 20, 'x');
  const auto r = records("a,b\r\n\"" + long1 + "\",2\r\nshort,3\r\n");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].second[0].size(), long1.size());
  EXPECT_THAT(r[2].second, ElementsAre("short", "3"));
}

TEST(CsvReader, MalformedQuotesAreErrorsNamingFileAndLine) {
  const std::pair<const char*, const char*> rows[] = {
      {"a,b\r\n1,\"open\r\n2,3\r\n", "t.csv, line 2: a quoted field is never closed"},
      {"a,b\r\n\"x\"y,2\r\n", "t.csv, line 2: text after the closing quote of a field"},
  };
  for (const auto& [text, message] : rows) {
    TempDir dir;
    try {
      records(text);
      ADD_FAILURE() << text;
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(message));
    }
  }
}

// A record's fields are what lies between its commas, wherever the commas
// fall against the eight-byte steps of the search: fields of every length
// from 0 to 19, a comma first and last, bytes next to the comma's value, and
// the same with a quoted field among them.
TEST(SplitCsvRecord, FieldsLieBetweenTheCommasWhereverTheyFall) {
  std::vector<std::string> cells;
  for (int n = 0; n < 20; ++n) cells.push_back(std::string(static_cast<std::size_t>(n), static_cast<char>('a' + n)));
  cells.push_back("+-./");
  cells.push_back("\xac\x2d\x2b");
  for (std::size_t first = 0; first < cells.size(); ++first) {
    std::vector<std::string> expected(cells.begin() + static_cast<std::ptrdiff_t>(first), cells.end());
    expected.insert(expected.begin(), "");
    expected.push_back("");
    for (bool quoted : {false, true}) {
      std::vector<std::string> want = expected;
      std::string text;
      for (std::size_t k = 0; k < want.size(); ++k) {
        if (k > 0) text += ',';
        if (quoted && k == want.size() / 2) {
          text += "\"q,\"\"q\"";
          want[k] = "q,\"q";
        } else {
          text += want[k];
        }
      }
      std::vector<std::string_view> fields;
      SplitCsvRecord(text.data(), text.size(), fields, "t.csv", 1);
      EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), want) << text;
    }
  }
  std::string empty;
  std::vector<std::string_view> fields;
  SplitCsvRecord(empty.data(), 0, fields, "t.csv", 1);
  EXPECT_THAT(fields, ElementsAre(""));
}

}  // namespace
}  // namespace orvalis
