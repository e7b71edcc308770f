#pragma once
// A site as the input data file holds it: its record, its six monthly series
// and the four flags that say which series were provided.

#include <string>

#include "core/arrays.h"
#include "core/constants.h"

namespace orvalis {

struct SiteRecord {
  std::string SITENAME;
  double LAT = 0, LON = 0, ELEV = 0;
  double CLOUD = 0.5;  // not stored in the input file; kept from site to site
  Monthly MT{}, MXT{}, MNT{}, MPR{}, MR{}, MRH{}, MTR{};
};

// 1 means that the series was not provided in the original data set; any
// other value, normally 0, that it was (see notProvided).
struct DataFlags {
  double ABSTEMPDATA = 0, PRECIPDATA = 0, RADDATA = 0, RHDATA = 0;
};

}  // namespace orvalis
