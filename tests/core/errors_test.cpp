// Names in messages: shown as they are while every character shows, quoted
// with escapes as soon as one does not.

#include "core/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

namespace orvalis {
namespace {

TEST(Errors, NamesAreShownAsTheyAreOrQuotedWithEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"vienna.dat", "vienna.dat"},
      {"/data/My Sites/Zürich 2.dat", "/data/My Sites/Zürich 2.dat"},
      {"quote\"and\\back.dat", "quote\"and\\back.dat"},  // odd, but every character shows
      {"a\nb.dat", "\"a\\nb.dat\""},
      {"a\r\nb.dat", "\"a\\r\\nb.dat\""},
      {"tab\there.dat", "\"tab\\there.dat\""},
      {"bell\x01.dat", "\"bell\\x01.dat\""},
      {"esc\x1b[31mred.dat", "\"esc\\x1b[31mred.dat\""},
      {"del\x7f.dat", "\"del\\x7f.dat\""},
      {"latin1 \xe9.dat", "\"latin1 \\xe9.dat\""},                             // a byte of another encoding
      {"c1 \xc2\x85.dat", "\"c1 \\xc2\\x85.dat\""},                            // U+0085, a control character
      {"quote\"\n", "\"quote\\\"\\n\""},                                       // quoted, the quote is escaped too
      {std::string(200, 'x') + "\n", "\"" + std::string(200, 'x') + "\\n\""},  // never cut
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(Shown(name), shown) << name;
}

TEST(Errors, SystemErrorsShowTheNameAndTheReason) {
  errno = ENOENT;
  EXPECT_EQ(describeSystemError("a\nb.dat", "cannot open the input data file"),
            "\"a\\nb.dat\": cannot open the input data file (No such file or directory)");
  errno = 0;
  EXPECT_EQ(describeSystemError("", "cannot open"), "(no file name): cannot open");
}

}  // namespace
}  // namespace orvalis
