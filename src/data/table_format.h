#pragma once
// Fields of the tables that Orvalis writes: CSV as RFC 4180 describes it and
// JSON Lines, numbers always with a point (AppendNumber, of the number
// format, which this header brings along).

#include <string>
#include <string_view>

#include "core/format.h"

namespace orvalis {

// A CSV field, in double quotes (with its quotes doubled) when it holds a
// comma, a quote, a line end or blanks at either end.
void AppendCsvField(std::string& out, std::string_view field);

// A JSON string in double quotes. Bytes that are not UTF-8 (a name from a
// file in another code page) become U+FFFD, so that the line stays JSON.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace orvalis
