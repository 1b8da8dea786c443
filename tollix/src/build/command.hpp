// Command-line templates: a toolchain's line of words with {name} placeholders, split and
// filled in with the values of one build. Pure computation on the thread that starts a build.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace project {
struct ActiveTarget;
}
namespace toolchains {
class ToolchainAdapter;
}

namespace command {

struct Expanded {
  std::string program;
  std::vector<std::string> arguments;
  friend bool operator==(const Expanded&, const Expanded&) = default;
};

// Splits the template at Unicode white space (quotes join, no escapes), then fills each word:
// a whole-word placeholder gives zero or more arguments, one inside a word exactly one. The
// first failure is the answer, as the one line the user sees.
[[nodiscard]] std::expected<Expanded, std::string> expand_template(
    const toolchains::ToolchainAdapter& adapter, const project::ActiveTarget& context,
    std::string_view line);

// One name's words: the adapter's answer first, then the built-ins entry, root and build.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> expand_placeholder(
    const toolchains::ToolchainAdapter& adapter, const project::ActiveTarget& context,
    std::string_view name);

// The word in double quotes with backslash escapes, as the messages show a word.
[[nodiscard]] std::string quoted(std::string_view word);

}  // namespace command
