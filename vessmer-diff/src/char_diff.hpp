// The histogram diff over characters (Unicode scalar values), with no size limit.
#pragma once

#include <span>
#include <vector>

#include "vessmer-diff/src/lib.hpp"

namespace char_diff {

[[nodiscard]] std::vector<diff::DiffOp> diff(std::span<const char32_t> old_chars,
                                             std::span<const char32_t> new_chars);

}  // namespace char_diff
