#include "data/table_format.h"

#include <gtest/gtest.h>

#include <string>

namespace orvalis {
namespace {

// A field is quoted when it holds a comma, a quote or a line end anywhere
// (in the first eight bytes, across the eighth, in a tail shorter than
// eight), or starts or ends with a blank; its quotes are doubled.
TEST(TableFormat, CsvFieldsAreQuotedWhenTheyHoldSeparatorsOrEdgeBlanks) {
  struct Case {
    std::string field, written;
  };
  const Case cases[] = {
      {"", ""},
      {"Taiga", "Taiga"},
      {"mild humid climate with no dry season (warm summer)", "mild humid climate with no dry season (warm summer)"},
      {"Birch, Maple/Hardwoods (Canada)", "\"Birch, Maple/Hardwoods (Canada)\""},
      {",", "\",\""},
      {"1234567,", "\"1234567,\""},
      {"12345678,", "\"12345678,\""},
      {"1234567890123456,x", "\"1234567890123456,x\""},
      {"say \"hello\"", "\"say \"\"hello\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"abcdefghijklmnop\n", "\"abcdefghijklmnop\n\""},
      {"abcdefgh\r", "\"abcdefgh\r\""},
      {" leading", "\" leading\""},
      {"trailing ", "\"trailing \""},
      {"inner blank", "inner blank"},
      {"\t", "\t"},
      // bytes next to the separators' values are no separators
      {"+-./;<=>!#$%&'()*+", "+-./;<=>!#$%&'()*+"},
      {"\x0b\x0c\x0e\x0f\x21\x23\x2b\x2d\xac\xa2", "\x0b\x0c\x0e\x0f\x21\x23\x2b\x2d\xac\xa2"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendCsvField(out, c.field);
    EXPECT_EQ(out, "x" + c.written) << c.field;
    TableText text;
    text.append("y");
    char* at = text.room(CsvFieldRoom(c.field));
    text.used(WriteCsvField(at, c.field));
    EXPECT_EQ(text.view(), "y" + c.written) << c.field;
  }
}

TEST(TableFormat, JsonStringsEscapeControlsAndReplaceBytesThatAreNotUtf8) {
  struct Case {
    std::string text, written;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"Taiga", "\"Taiga\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"Z\xc3\xbcrich", "\"Z\xc3\xbcrich\""},
      {"Z\xfcrich", "\"Z\xef\xbf\xbdrich\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.written) << c.text;
  }
}

// A buffer that starts empty grows as fields ask for room, keeps what was
// written, and after clear() is written anew.
TEST(TableFormat, TableTextGrowsAndKeepsWhatWasWritten) {
  TableText text;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const double v = i * 0.25;
    text.used(WriteNumber(text.room(kMaxNumberChars), v));
    text.append(",");
    AppendNumber(expected, v);
    expected += ',';
  }
  EXPECT_EQ(text.view(), expected);
  EXPECT_EQ(text.size(), expected.size());
  text.clear();
  text.append("again");
  EXPECT_EQ(text.view(), "again");
}

}  // namespace
}  // namespace orvalis
