#pragma once
// The results of a run at a glance: one row per model that ran, with its
// class or result and its key number as the report gives them, and the
// heading of its section in the report, so that a viewer can lead to it.

#include <string>
#include <vector>

#include "run/model_table.h"

namespace orvalis {

struct SiteResult;

struct SummaryRow {
  std::string model;   // "Holdridge"
  std::string result;  // the class as the report writes it, or "none" when it gives none
  bool classGiven = true;
  std::string keyNumber;  // "biotemperature 10.2 degrees C"
  std::string section;    // the section's heading in the report
  // With the margins of the classes (SiteResult::margins): the smallest
  // changes that give another class, "+0.41 degC, -44.59 %"; empty without.
  std::string margin;
};

// The rows of the models of the entries that ran, in the report's order.
std::vector<SummaryRow> ResultsSummary(const SiteResult& r);

}  // namespace orvalis
