/*
 * Puts the non-text sides of a git comparison into words. `side_of` reduces the scan's content to
 * one `ComparisonSide` alternative, and `describe_side` visits such a value for its wording. Text
 * content and an absent side both end in an empty result, which is how a caller learns that the
 * side can be compared.
 */
#include "vessmer-editor/src/workspace/side_description.hpp"

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/comparison/sides.hpp"

namespace compare {
namespace {

constexpr std::size_t kShortCommit = 9;

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    c = platform::ascii_lower(c);
  }
  return text;
}

// Needs an overload for each alternative of `ComparisonSide`; `std::visit` does not compile when
// one is left without.
struct Describe {
  std::optional<std::string> operator()(const side::Text&) const { return std::nullopt; }
  std::optional<std::string> operator()(const side::Content& c) const {
    if (!c.binary) return std::nullopt;
    return "a binary file of " + std::to_string(c.size) + " bytes";
  }
  std::optional<std::string> operator()(const side::SymbolicLink& l) const {
    // A link target is any bytes; the status line shows text.
    return "a symbolic link to " + platform::utf8::lossy(l.target);
  }
  std::optional<std::string> operator()(const side::Submodule& s) const {
    // `substr` takes what there is, so a commit shorter than nine characters is shown whole.
    return "a submodule at " + s.commit.substr(0, kShortCommit);
  }
  std::optional<std::string> operator()(const side::Directory&) const { return "a directory"; }
  std::optional<std::string> operator()(const side::IoFailure& f) const {
    // The system's message may begin with a capital; lowered, it reads on inside the status line's
    // sentence.
    return lower_ascii(std::make_error_code(f.kind).message());
  }
  std::optional<std::string> operator()(const side::OtherFailure& f) const { return f.message; }
};

}  // namespace

std::optional<std::string> describe_side(const ComparisonSide& side) {
  return std::visit(Describe{}, side);
}

ComparisonSide side_of(const comparison::SideContent& content) {
  using S = comparison::SideContent;
  if (const auto* file = std::get_if<S::File>(&content.value)) {
    if (const auto* text = std::get_if<comparison::FileBody::Text>(&file->body.value))
      return side::Content{text->text, false, text->text.size()};
    // A body that is not text must hold `Binary`, or `std::get` throws. The bytes stay empty; only
    // the size is carried.
    return side::Content{{}, true, std::get<comparison::FileBody::Binary>(file->body.value).size};
  }
  if (const auto* link = std::get_if<S::Symlink>(&content.value))
    return side::SymbolicLink{link->target};
  if (const auto* sub = std::get_if<S::Submodule>(&content.value))
    return side::Submodule{sub->commit.text};
  if (std::holds_alternative<S::Directory>(content.value)) return side::Directory{};
  if (std::holds_alternative<S::Absent>(content.value)) return side::Text{};
  // Takes the alternatives not tested above.
  return side::OtherFailure{content.description().value_or("unreadable")};
}

}  // namespace compare
