#include "data/input_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/site_file.h"
#include "core/errors.h"
#include "run/state.h"
#include "support/test_support.h"

namespace orvalis {
namespace {

using test::crlf;
using test::FakeShell;
using test::readFile;
using test::TempDir;
using test::writeFile;

void bind(State& s, const std::string& name) { s.INFILE = BoundFile{name, true}; }

TEST(InputFile, ReadsTheNineLineLayoutIntoTheState) {
  TempDir dir;
  writeFile("site.dat", test::temperateSiteFile());
  State s;
  bind(s, "site.dat");
  FakeShell shell;
  ImportArray(s, shell, shell);
  EXPECT_EQ(s.SITENAME, "Temperate Town");
  EXPECT_DOUBLE_EQ(s.LAT, 48.2);
  EXPECT_DOUBLE_EQ(s.LON, 16.4);
  EXPECT_DOUBLE_EQ(s.ELEV, 203);
  EXPECT_DOUBLE_EQ(s.MT[1], -0.4);
  EXPECT_DOUBLE_EQ(s.MT[12], 1.1);
  EXPECT_DOUBLE_EQ(s.MXT[7], 35.5);
  EXPECT_DOUBLE_EQ(s.MNT[1], -17.4);
  EXPECT_DOUBLE_EQ(s.MPR[6], 70.2);
  EXPECT_DOUBLE_EQ(s.MR[7], 505.0);
  EXPECT_DOUBLE_EQ(s.MRH[12], 83.0);
  EXPECT_DOUBLE_EQ(s.MTR[1], 13.8 - -17.4);
  EXPECT_EQ(s.ABSTEMPDATA + s.PRECIPDATA + s.RADDATA + s.RHDATA, 0);
  // window side: fields with one decimal, status texts with no output chosen
  EXPECT_EQ(shell.siteFields[SiteField::Lat], "48.2");
  EXPECT_EQ(shell.siteFields[SiteField::Elev], "203.0");
  EXPECT_EQ((shell.monthFields[{Series::MinTemp, 1}]), "-17.4");
  EXPECT_EQ(shell.status1, "Not ready to go yet.");
  EXPECT_EQ(shell.status2[1], "Select output file.");
  EXPECT_EQ(shell.status2[2], "Site data imported.");
}

TEST(InputFile, NumbersMaySpreadOverAnyLinesAndTextAfterThe79thIsIgnored) {
  TempDir dir;
  State a, b;
  writeFile("nine.dat", test::temperateSiteFile());
  bind(a, "nine.dat");
  HeadlessShell shell;
  ImportArray(a, shell, shell);

  std::string text = test::temperateSiteFile();
  std::string name = text.substr(0, text.find('\n') + 1);
  std::string numbers = text.substr(name.size());
  std::string oneLine;
  for (char c : numbers) oneLine += (c == '\r' || c == '\n') ? ' ' : c;
  writeFile("one.dat", name + "\t" + oneLine + " trailing words 1 2 3\n");
  bind(b, "one.dat");
  ImportArray(b, shell, shell);
  EXPECT_EQ(a.MT, b.MT);
  EXPECT_EQ(a.MRH, b.MRH);
  EXPECT_EQ(a.LAT, b.LAT);
  EXPECT_EQ(a.RHDATA, b.RHDATA);
}

TEST(InputFile, WrittenFileReadsBackToTheWritersRoundingAndKeepsTheLayout) {
  TempDir dir;
  State s;
  s.SITENAME = "  Spaced Site ";
  s.LAT = 37.5;
  s.LON = -122.46;
  s.ELEV = 250;
  for (int m = 1; m <= 12; ++m) {
    s.MT[m] = m * 1.26;
    s.MXT[m] = 30 + m;
    s.MNT[m] = -m;
    s.MPR[m] = 10.04 * m;
    s.MR[m] = 400;
    s.MRH[m] = 70;
  }
  s.RADDATA = 1;
  s.IFILE = "out.dat";
  FakeShell shell;
  OutSiteData(s, shell, shell, shell);
  const std::string text = readFile("out.dat");
  EXPECT_THAT(text, ::testing::StartsWith("  Spaced Site \r\n    37.5  -122.5    250\r\n"
                                          "    1.3    2.5    3.8    5.0"));
  EXPECT_THAT(text, ::testing::EndsWith("\r\n      0      0      1      0\r\n"));
  EXPECT_TRUE(s.DATA_OK);
  EXPECT_EQ(shell.status2[2], "Site data complete.");
  EXPECT_TRUE(shell.flagBoxes[FlagBox::Rad]);
  EXPECT_FALSE(shell.flagBoxes[FlagBox::Precip]);

  State back;
  bind(back, "out.dat");
  ImportArray(back, shell, shell);
  EXPECT_EQ(back.SITENAME, "  Spaced Site ");
  EXPECT_DOUBLE_EQ(back.LON, -122.5);
  EXPECT_DOUBLE_EQ(back.MT[1], 1.3);
  EXPECT_DOUBLE_EQ(back.MPR[12], 120.5);
  EXPECT_EQ(back.RADDATA, 1);
}

TEST(InputFile, MissingMarkersAndWideValuesSurviveTheRoundTrip) {
  TempDir dir;
  State s;
  s.SITENAME = "";
  s.LAT = s.LON = s.ELEV = MISSING_SITE;
  s.MT.fill(MISSING_MONTH);
  s.MXT.fill(MISSING_MONTH);
  s.MNT.fill(MISSING_MONTH);
  s.MPR.fill(12345.6);  // needs all seven columns
  s.MR.fill(MISSING_MONTH);
  s.MRH.fill(MISSING_MONTH);
  s.IFILE = "empty.dat";
  FakeShell shell;
  OutSiteData(s, shell, shell, shell);
  const std::string text = readFile("empty.dat");
  EXPECT_THAT(text, ::testing::HasSubstr("\r\n -9999.9 -9999.9 -10000\r\n"));
  EXPECT_THAT(text, ::testing::HasSubstr(" 12345.6 12345.6"));  // never "12345.612345.6"
  EXPECT_FALSE(s.DATA_OK);
  EXPECT_EQ(shell.status1, "Not ready to go yet.");
  EXPECT_EQ(shell.status2[2], "Site data incomplete.");

  State back;
  bind(back, "empty.dat");
  ImportArray(back, shell, shell);
  EXPECT_EQ(back.SITENAME, "");
  EXPECT_EQ(back.LAT, MISSING_SITE);
  EXPECT_EQ(back.ELEV, -10000);  // whole metres: no longer the marker, but read back as written
  EXPECT_EQ(back.MT[6], MISSING_MONTH);
  EXPECT_EQ(back.MNT[12], MISSING_MONTH);
  EXPECT_EQ(back.MPR[3], 12345.6);
}

TEST(InputFile, OrdinaryValuesKeepTheSevenColumnLayoutExactly) {
  State s;
  s.SITENAME = "X";
  s.LAT = -33.9;
  s.LON = 18.4;
  s.ELEV = 42;
  s.MT.fill(-99.9);
  s.MPR.fill(1000.0);
  const std::string text = SiteDataText(s, s);
  EXPECT_THAT(text, ::testing::HasSubstr("X\r\n   -33.9    18.4     42\r\n  -99.9  -99.9"));
  EXPECT_THAT(text, ::testing::HasSubstr(" 1000.0 1000.0 1000.0"));
}

TEST(InputFile, FlagsOtherThanOneCountAsProvidedAndTheReaderNeverClearsABox) {
  TempDir dir;
  std::string text = test::temperateSiteFile();
  text.replace(text.rfind("      0      0      0      0"), 28, "1.0 2 0 1e0");
  writeFile("flags.dat", text);
  State s;
  bind(s, "flags.dat");
  FakeShell shell;
  shell.flagBoxes[FlagBox::Precip] = true;  // ticked by an earlier site
  ImportArray(s, shell, shell);
  EXPECT_TRUE(notProvided(s.ABSTEMPDATA));
  EXPECT_FALSE(notProvided(s.PRECIPDATA));
  EXPECT_TRUE(notProvided(s.RHDATA));
  EXPECT_TRUE(shell.flagBoxes[FlagBox::AbsTemp]);
  EXPECT_TRUE(shell.flagBoxes[FlagBox::Precip]);
  EXPECT_TRUE(shell.flagBoxes[FlagBox::RH]);
  EXPECT_EQ(shell.flagBoxes.count(FlagBox::Rad), 0u);
}

TEST(InputFile, BatchReadsChangeNoStatusText) {
  TempDir dir;
  writeFile("site.dat", test::temperateSiteFile());
  State s;
  s.BATCH_MODE = true;
  bind(s, "site.dat");
  FakeShell shell;
  ImportArray(s, shell, shell);
  EXPECT_EQ(shell.status1, "");
  EXPECT_TRUE(shell.status2.empty());
}

struct BadFile {
  const char* what;
  std::string text;
  const char* message;
};

TEST(InputFile, BadInputNamesTheFileAndChangesOnlyTheNameAndStagedNumbers) {
  const std::string good = test::temperateSiteFile();
  std::string shortFile = good.substr(0, good.rfind("      0      0      0      0")) + "      0      0\r\n";
  std::string withNan = good;
  withNan.replace(withNan.find("   -0.4"), 7, "    nan");
  std::string withInf = good;
  withInf.replace(withInf.find("   13.8"), 7, "    inf");
  std::string withHex = good;
  withHex.replace(withHex.find("   37.2"), 7, "   0x25");
  std::string withComma = good;
  withComma.replace(withComma.find("   95.0"), 7, "   95,0");
  auto replaced = [&](const char* from, const char* to) {
    std::string text = good;
    text.replace(text.find(from), std::string(from).size(), to);
    return text;
  };
  std::string withNul = good;
  withNul.replace(withNul.find("   37.2"), 7, std::string("  3\0\x01x ", 7));
  const BadFile cases[] = {
      {"ends early", shortFile, "bad.dat: the file ends after 77 of the 79 numbers of an input data file"},
      {"nan", withNan,
       "bad.dat, line 3: \"nan\" is not a number (number 4 of the 79 numbers of an input data file: "
       "the mean temperature of January)"},
      {"inf", withInf, "bad.dat, line 4: \"inf\" is not a number (number 16 of the 79"},
      {"hex", withHex, "bad.dat, line 6: \"0x25\" is not a number (number 40 of the 79"},
      {"comma", withComma, "bad.dat, line 7: \"95,0\" is not a number (number 52 of the 79"},
      {"NUL and control bytes are shown as escapes", withNul, "bad.dat, line 6: \"3\\x00\\x01x\" is not a number"},
      {"empty", "", "bad.dat: the file ends after 0 of the 79 numbers"},
      // Numbers that no climate holds.
      {"near the largest double", replaced("   -0.4", " 1e308"),
       "bad.dat, line 3: \"1e308\" is out of range for the mean temperature of January: it must lie between -100 "
       "and 100 degrees C (-999.9 marks a missing value)"},
      {"hotter than any climate", replaced("   -0.4", "  100.1"), "out of range for the mean temperature of January"},
      {"negative rain", replaced("   37.2", "   -0.1"),
       "line 6: \"-0.1\" is out of range for the precipitation of January"},
      {"more rain than any month on record", replaced("   37.2", " 20000.1"),
       "the precipitation of January: it must lie between 0 and 20000 mm"},
      {"humidity above saturation", replaced("   81.0", "  100.1"),
       "out of range for the relative humidity of January"},
      {"radiation", replaced("   95.0", " 2000.1"), "out of range for the solar radiation of January"},
      {"latitude", replaced("    48.2", "    90.1"),
       "line 2: \"90.1\" is out of range for the latitude: it must lie between -90 and 90 degrees (-9999.9 marks"},
      {"longitude", replaced("    16.4", "   360.1"), "out of range for the longitude"},
      {"elevation", replaced("    203", "   9001"),
       "out of range for the elevation: it must lie between -500 and 9000 m"},
      {"a first line longer than any name", std::string(70000, 'N') + "\r\n" + good.substr(good.find('\n') + 1),
       "bad.dat: the first line (the site name) is longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile("bad.dat", c.text);
    State s;
    s.LAT = 11;
    s.MT.fill(5);
    s.ABSTEMPDATA = 7;
    bind(s, "bad.dat");
    FakeShell shell;
    try {
      ImportArray(s, shell, shell);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message)) << c.what;
    }
    if (c.text.size() < 70000) {
      EXPECT_EQ(s.SITENAME, c.text.empty() ? "" : "Temperate Town") << c.what;
    }
    EXPECT_EQ(s.LAT, 11) << c.what;
    EXPECT_EQ(s.MT[3], 5) << c.what;
    EXPECT_EQ(s.ABSTEMPDATA, 7) << c.what;
    EXPECT_TRUE(shell.siteFields.empty()) << c.what;
    EXPECT_EQ(shell.status1, "") << c.what;
  }
}

TEST(InputFile, AMissingFileIsAnErrorNamingIt) {
  TempDir dir;
  State s;
  bind(s, "nowhere.dat");
  HeadlessShell shell;
  EXPECT_THROW(
      try { ImportArray(s, shell, shell); } catch (const IoError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("nowhere.dat: cannot open the input data file"));
        throw;
      },
      IoError);
}

TEST(InputFile, WritingWithNoFileNamedIsRefusedAndWritesNothing) {
  TempDir dir;
  State s;
  s.SITENAME = "Somewhere";
  FakeShell shell;
  OutSiteData(s, shell, shell, shell);
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_THAT(shell.messages[0], ::testing::HasSubstr("No input data file has been named"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(shell.status1, "");
}

}  // namespace
}  // namespace orvalis
