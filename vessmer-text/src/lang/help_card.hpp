// What word help hands the editor for a word under the caret: a title and lines in order.
#pragma once

#include <string>
#include <vector>

namespace vessmer_text {

struct HelpCard {
  std::string title;
  std::vector<std::string> lines;

  friend bool operator==(const HelpCard&, const HelpCard&) = default;
};

}  // namespace vessmer_text
