#pragma once
// Lieth-Whittaker vegetation lookup: the vegetation of a site from its mean
// annual temperature and annual precipitation.

#include <string_view>

#include "core/tables.h"

namespace orvalis {

class ReportFile;
class ProgressLog;

struct LiethWhittakerInput {
  double AVGTEMP = 0, PRECIPSUM = 0;
};

struct LiethWhittakerResult {
  ClassText LWVEGTYPE;
};

LiethWhittakerResult LiethWhittaker(const LiethWhittakerInput& in);
void WriteLiethWhittaker(ReportFile& out, const LiethWhittakerInput& in, const LiethWhittakerResult& r);
void LogLiethWhittaker(ProgressLog& log, std::string_view siteName, const LiethWhittakerInput& in,
                       const LiethWhittakerResult& r);

}  // namespace orvalis
