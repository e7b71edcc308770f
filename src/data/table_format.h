#pragma once
// Fields of the tables that Orvalis writes: CSV as RFC 4180 describes it and
// JSON Lines, numbers always with a point.

#include <string>
#include <string_view>

namespace orvalis {

// A CSV field, in double quotes (with its quotes doubled) when it holds a
// comma, a quote, a line end or blanks at either end.
void AppendCsvField(std::string& out, std::string_view field);

// A JSON string in double quotes. Bytes that are not UTF-8 (a name from a
// file in another code page) become U+FFFD, so that the line stays JSON.
void AppendJsonString(std::string& out, std::string_view text);

// A finite number in the shortest form that reads back to the same double
// ("12.3", "0.1", "100", "1e-07"), valid in CSV and JSON alike.
void AppendNumber(std::string& out, double value);

}  // namespace orvalis
