#pragma once
// Data entry: the typed site and climate fields copied into the state, the
// cloudiness list, and the two buttons that read a site from its file or save
// a typed site as a new input file.

#include <string>
#include <string_view>

namespace orvalis {

struct SiteState;
class ClimateCharts;
class EntryFields;
class FileDialogs;
class StatusTexts;

// Copies the entry fields into the state. An empty field stores its missing
// marker; a field that is not a number in the user's locale throws
// ConversionError naming the text, with the fields before it copied and the
// ones after it untouched. With the radiation box ticked, the radiation is
// estimated for clear skies and written back into the twelve fields.
void InputData(SiteState& s, EntryFields& entries);

// The cloudiness list: item 0 (empty) and item 5 give 0.5, item k gives k/10,
// -1 (nothing selected) leaves CLOUD as it is.
void CloudComboBoxChange(SiteState& s, int itemIndex);

// "Read Existing Input Data": reads the bound input file, redraws the small
// chart and records that site data have been read.
void ReadDataButtonClick(SiteState& s, StatusTexts& status, EntryFields& entries, ClimateCharts& charts);

// "Save New Input Data": copies the fields, writes the new input file and
// redraws the small chart.
void SaveNewButtonClick(SiteState& s, StatusTexts& status, EntryFields& entries, FileDialogs& files,
                        ClimateCharts& charts);

// An entry field's text as a number in the locale whose decimal separator is
// given: surrounding blanks are ignored, no thousands separator is allowed and
// a point is refused where the locale uses another separator. False when the
// text is not such a number (blanks only included).
bool ParseFieldNumber(std::string_view text, char decimalSeparator, double& value);

}  // namespace orvalis
