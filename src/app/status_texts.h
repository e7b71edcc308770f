#pragma once
// The status bars of the window, which tell the user how far they have got.

#include <string_view>

namespace orvalis {

class StatusTexts {
 public:
  virtual ~StatusTexts() = default;
  // Upper status bar (one text) and the three panels of the lower one.
  virtual void setStatus1(std::string_view text) = 0;
  virtual void setStatus2(int panel, std::string_view text) = 0;
};

}  // namespace orvalis
