#pragma once
// The entry widgets of the site and climate pages: the site fields, the 72
// monthly fields, the four "series not provided" check boxes and the
// cloudiness list.

#include <string>
#include <string_view>

namespace orvalis {

// The four "series not provided" check boxes of the climate page.
enum class FlagBox { AbsTemp = 0, Precip, Rad, RH };

// The entry fields of the site and climate pages.
enum class SiteField { SiteName = 0, Lat, Lon, Elev };
enum class Series { Prec = 0, MeanTemp, MaxTemp, MinTemp, Rad, RH };

class EntryFields {
 public:
  virtual ~EntryFields() = default;
  virtual void setFlagBox(FlagBox box, bool ticked) = 0;
  virtual void setSiteField(SiteField field, std::string_view text) = 0;
  virtual void setMonthField(Series series, int month, std::string_view text) = 0;
  // Empties the site fields and the 72 monthly fields.
  virtual void clearEntryFields() = 0;
  // Leaves the cloudiness list with no item selected.
  virtual void clearCloudSelection() = 0;
  // The decimal separator of the user's locale, for the entry fields.
  virtual char decimalSeparator() const = 0;
  // What the entry widgets hold, as the user typed it.
  virtual std::string siteFieldText(SiteField field) const = 0;
  virtual std::string monthFieldText(Series series, int month) const = 0;
  virtual bool flagBoxTicked(FlagBox box) const = 0;
};

}  // namespace orvalis
