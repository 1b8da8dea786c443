// What a side of a git comparison is when it is not text, in the words the status line uses:
// "<file>: the baseline side is a directory".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

namespace comparison {
struct SideContent;
}

namespace compare {

// One side of a comparison; the alternatives keep the order of their tags 0 to 6.
namespace side {
struct Text {};
struct Content {
  std::string bytes;
  bool binary = false;
  std::uint64_t size = 0;
};
struct SymbolicLink {
  std::string target;
};
struct Submodule {
  std::string commit;  // hexadecimal
};
struct Directory {};
struct IoFailure {
  std::errc kind{};
};
struct OtherFailure {
  std::string message;
};
}  // namespace side
using ComparisonSide = std::variant<side::Text, side::Content, side::SymbolicLink, side::Submodule,
                                    side::Directory, side::IoFailure, side::OtherFailure>;

// Nothing for a side that can be compared as text.
std::optional<std::string> describe_side(const ComparisonSide& side);

// The side the comparison scan read. An absent side compares as empty text; special files and
// unreadable sides keep the scan's own description.
ComparisonSide side_of(const comparison::SideContent& content);

}  // namespace compare
