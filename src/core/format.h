#pragma once
// The report's number fields. A number written (w.d) is fixed-point with d
// decimals, rounded, right-aligned in w characters, with a point as decimal
// separator whatever the locale; it takes more room when it needs it.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvalis {

// Appends value as a (width.decimals) field. A value that rounds to zero is
// written without a minus sign ("0.0", never "-0.0").
void appendFixed(std::string& out, double value, int width, int decimals);
std::string fixed(double value, int width, int decimals);

// The double that reading fixed(value, 0, 1) back gives: value written to the
// tenth, as an input data file holds it, without the text in between.
double RoundedToTenth(double value);

// An integer right-aligned in width characters.
void appendInt(std::string& out, long long value, int width);

// A text right-aligned in width characters.
void appendPadded(std::string& out, std::string_view text, int width);

// A finite number in the shortest form that reads back to the same double:
// plain digits from 1e-6 up to 1e21 ("12.3", "0.1", "100", "0.000001"), an
// exponent beyond ("1e-7", "1.5e21", "5e-324"), zero as "0", never "-0". Valid
// in CSV and JSON alike; the digits are those of std::to_chars.
void AppendNumber(std::string& out, double value);

// The most characters AppendNumber writes for one number: 25 for "-0.00000"
// and 17 digits, 24 for "-d." and 16 digits and "e-324".
inline constexpr std::size_t kMaxNumberChars = 32;

// The same written at out, which has room for kMaxNumberChars characters;
// returns the end of what was written. For writers that lay out many numbers
// in one buffer.
char* WriteNumber(char* out, double value);

// The same as a text, for messages, where a value may also be "nan", "inf" or
// "-inf".
std::string NumberText(double value);

// The double nearest the shortest decimal that reads back to f: 15.3f is
// 15.3, not 15.300000190734863. A float holds the decimal it was written from,
// as a table or an input data file would give it. NaN and infinities stay.
double FloatDecimal(float f);

// Parses a whole token as a decimal number: optional sign, digits with an
// optional point, optional exponent. "nan", "inf", hexadecimal and empty
// tokens are refused. Returns false when the token is not such a number or is
// out of the range of a double.
bool parseDecimal(std::string_view token, double& value);

// Parses a whole token as a whole number in decimal digits, with an optional
// sign: "0x10", "1e3", "12.0" and empty tokens are refused, and "010" is
// ten. Returns false when the token is not such a number or lies outside
// the range of a long long.
bool parseWholeNumber(std::string_view token, long long& value);

// Parses the first word of text (after any blanks, up to the next blank or
// the end) as parseDecimal does; the rest of the text is ignored. Returns
// false when that word is not a decimal number ("0x1", "0.5abc" and "0,5"
// are none). used, when given, receives how many characters of text the
// blanks and the number took.
bool parseLeadingDecimal(std::string_view text, double& value, std::size_t* used = nullptr);

// text with the letters A-Z made a-z and every other byte as it is, whatever
// the locale: names and units of files are compared so.
std::string AsciiLower(std::string_view text);

}  // namespace orvalis
