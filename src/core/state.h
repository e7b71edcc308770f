#pragma once
// The whole state of one run: the site record, its monthly climate, the flags
// that say which series were provided, the file names and open files, the
// common statistics and every model's results and working values. One object
// per run, no process-wide globals: separate runs on separate threads each
// have their own. A batch keeps one object from site to site, so a model that
// does not run for a site keeps the previous site's results.

#include <fstream>
#include <string>

#include "core/arrays.h"
#include "core/report_file.h"
#include "models/biome.h"
#include "models/budyko.h"
#include "models/ecosieve.h"
#include "models/holdridge.h"
#include "models/koeppen.h"
#include "models/lieth_whittaker.h"
#include "models/mather_yoshioka_stephenson.h"
#include "models/thornthwaite.h"
#include "models/woodward.h"

namespace orvalis {

// Constant tables, the same for every run.
inline constexpr Monthly DECL{{-20.0, -12.5, 0.0, 10.0, 20.0, 23.3, 20.0, 15.0, 2.5, -7.5, -17.5, -23.3}};
inline constexpr Monthly RADVEC{{0.98, 0.99, 0.995, 1.0, 1.01, 1.02, 1.02, 1.01, 1.015, 1.0, 0.99, 0.98}};
inline constexpr Monthly MONTHLENGTH{{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
inline constexpr Month_Name MONTH{{"January", "February", "March", "April", "May", "June", "July", "August",
                                   "September", "October", "November", "December"}};
inline constexpr Month_Name ABMONTH{{"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"}};

inline constexpr double JO = 2793.6;           // solar constant, ly/day
inline constexpr double AT = 0.7;              // transmissivity of the clear atmosphere
inline constexpr double PO = 1013.0;           // sea-level air pressure, hPa
inline constexpr double HO = 8000.0;           // scale height of the atmosphere, m
inline constexpr double LANGWATTCONV = 0.484583;  // W m-2 per ly/day
inline constexpr double LV = 585.0;            // latent heat of vaporisation, cal/g
inline constexpr double MIBB = 0.38;           // cloud coefficient b of Budyko's radiation formula
inline constexpr double VEGALBEDO = 0.15;
inline constexpr double COEFFEMISS = 0.95;
inline constexpr double STEFANBOLTZMANN = 1.17e-7;  // ly day-1 K-4
inline constexpr double AIRDENS = 0.001226;
inline constexpr double DCOEFF = 1.0;
inline constexpr double INTCOEFDIFF = 0.65;

inline constexpr const char* PRINTFILE = "OrvalisPrint.txt";
inline constexpr const char* PRINTFILEBAK = "OrvalisPrint.bak";
inline constexpr const char* OUTFILEBAK = "OrvalisOutput.bak";
inline constexpr const char* VERSION = "5.0.1.1";

inline constexpr const char* BUDYKOCHART = "Budyko.pdf";
inline constexpr const char* HOLDRIDGECHART = "Holdridge.pdf";
inline constexpr const char* KOEPPENACHART = "Koeppen_A_climates.pdf";
inline constexpr const char* KOEPPENBCHART = "Koeppen_B_climates.pdf";
inline constexpr const char* KOEPPENSECONDARYCHART = "Koeppen_secondary.pdf";
inline constexpr const char* KOEPPENTERTIARYCHART = "Koeppen_tertiary.pdf";
inline constexpr const char* LWCHART = "LiethWhittaker.pdf";
inline constexpr const char* MYCHART = "MatherYoshioka.pdf";
inline constexpr const char* STEPHENSONCHART = "Stephenson.pdf";

// Missing markers of an empty entry field.
inline constexpr double MISSING_SITE = -9999.9;
inline constexpr double MISSING_MONTH = -999.9;

// A flag says that its series was not provided only when it equals 1.
inline bool notProvided(double flag) { return flag == 1.0; }

struct SiteRecord {
  std::string SITENAME;
  double LAT = 0, LON = 0, ELEV = 0;
  double CLOUD = 0.5;  // not stored in the input file; kept from site to site
  Monthly MT{}, MXT{}, MNT{}, MPR{}, MR{}, MRH{}, MTR{};
};

struct DataFlags {
  double ABSTEMPDATA = 0, PRECIPDATA = 0, RADDATA = 0, RHDATA = 0;
};

struct RunFlags {
  bool BATCH_MODE = false;
  bool DATA_OK = true;
  bool DATA_NEW = true;
  bool DATA_READ = false;
};

// An input file bound to a name; the reader opens it afresh from its start.
struct BoundFile {
  std::string name;
  bool open = false;
};

// The batch file, read line by line from its choice to the end of the batch.
struct BatchFile {
  std::ifstream stream;
  std::string name;
  int linesRead = 0;
  bool isOpen() const { return stream.is_open(); }
};

struct Files {
  std::string ORVALISPATH, IFILE, OFILE, GFILE, INIFILE;
  BoundFile INFILE;
  ReportFile OUTFILE;
  BatchFile INITFILE;
  ImportData IMPORT{};
};

struct Statistics {
  double PRECIPSUM = 0, AVGTEMP = 0, MAXAVGTEMP = 0, MINAVGTEMP = 0, MAXABSTEMP = 0, MINABSTEMP = 0,
         AVGTEMPRANGE = 0, MAXPRECIP = 0, MINPRECIP = 0, MAXTEMPPRECIP = 0;
  int WARMCOUNT = 0;
  double AVGRAD = 0, AVGRH = 0;
  Monthly DAYLENGTH{};
  char LATDIR = ' ', LONDIR = ' ';  // hemisphere letters of the report header
};

// MOISTREG is written by both Budyko and the Thornthwaite water balance; each
// reads back only what it wrote in the same run.
struct SharedResults {
  std::string MOISTREG;
};

struct State : SiteRecord,
               DataFlags,
               RunFlags,
               Files,
               Statistics,
               SharedResults,
               BudykoState,
               HoldridgeState,
               KoeppenState,
               LiethWhittakerState,
               ThornthwaiteState,
               BiomeState,
               EcosieveState,
               MatherYoshiokaStephensonState,
               WoodwardState {
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

}  // namespace orvalis
