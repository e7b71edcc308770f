#pragma once
// The part of a run's state that belongs to no model: the site record, its
// monthly climate, the flags that say which series were provided, the run's
// flags, the file names and open files. The run layer adds the results on top
// of it. One object per run, no
// process-wide globals: separate runs on separate threads each have their own.

#include <fstream>
#include <string>

#include "core/arrays.h"
#include "core/report_file.h"
#include "core/site.h"

namespace orvalis {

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

// The hemisphere letters of the report header.
struct HeaderLetters {
  char LATDIR = ' ', LONDIR = ' ';
};

struct SiteState : SiteRecord, DataFlags, RunFlags, Files, HeaderLetters {
  SiteState() = default;
  SiteState(const SiteState&) = delete;
  SiteState& operator=(const SiteState&) = delete;
};

}  // namespace orvalis
