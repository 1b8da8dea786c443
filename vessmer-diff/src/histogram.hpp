// The histogram diff over lines.
#pragma once

#include <span>
#include <vector>

#include "vessmer-diff/src/lib.hpp"

namespace histogram {

[[nodiscard]] std::vector<diff::DiffOp> diff(std::span<const diff::DiffLine> old_lines,
                                             std::span<const diff::DiffLine> new_lines);

}  // namespace histogram
