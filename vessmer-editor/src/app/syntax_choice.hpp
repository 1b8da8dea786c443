// The syntax a user picked for one document: Auto (detection decides), one language of the
// registry by id, or Plain. A language id that left the registry reads as Auto.
#pragma once

#include <string>
#include <variant>

namespace editor_app {

namespace syntax_choice {
struct Auto {
  friend bool operator==(const Auto&, const Auto&) = default;
};
struct Language {
  std::string id;
  friend bool operator==(const Language&, const Language&) = default;
};
struct Plain {
  friend bool operator==(const Plain&, const Plain&) = default;
};
}  // namespace syntax_choice
using SyntaxChoice =
    std::variant<syntax_choice::Auto, syntax_choice::Language, syntax_choice::Plain>;

}  // namespace editor_app
