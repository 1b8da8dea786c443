// The two Commodore BASIC dialects (V2 and BASIC 65): keyword tables in matching order,
// the keywords that line numbers follow, and the content tests that recognise a numbered
// program.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vessmer_text::basic {

struct BasicDialect {
  // Upper case, in matching order: a longer keyword stands before a shorter one it begins with.
  std::span<const std::string_view> keywords;
  std::span<const std::string_view> line_number_keywords;
};

const BasicDialect& v2();
const BasicDialect& basic65();

std::span<const std::string_view> v2_statements();
std::span<const std::string_view> basic65_statements();

bool looks_like_source(std::span<const std::string> lines);
bool looks_like_basic_65(std::span<const std::string> lines);

}  // namespace vessmer_text::basic
