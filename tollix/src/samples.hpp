// The sample projects the program ships: each a set of files, one of them the project file.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "tollix/src/project/project.hpp"

namespace samples {

struct SampleFile {
  std::string_view name;
  std::string_view text;
};

struct Sample {
  std::string_view id;
  std::string_view title;
  std::string_view lesson;
  std::span<const SampleFile> files;
};

// The shipped samples, in their table's order.
[[nodiscard]] std::span<const Sample> shipped();

}  // namespace samples
