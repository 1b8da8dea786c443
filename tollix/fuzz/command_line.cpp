// A target's command line as a project file brings it (a cloned project's own), expanded for
// the ACME adapter: any text either expands or fails with one line, the same way every time;
// a line without quotes or braces is just its words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/build/adapter_acme.hpp"
#include "tollix/src/build/command.hpp"
#include "tollix/src/project/active_target.hpp"
#include "zqm-core/src/unicode.hpp"

namespace {

std::vector<std::string> plain_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t at = 0; at < text.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, at);
    if (zqm::unicode::is_white_space(d.code)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += text.substr(at, d.length);
    }
    at += d.length;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!platform::utf8::valid(text)) return 0;  // the project file holds UTF-8 only
  project::ActiveTarget context;
  context.project_folder = "/p";
  context.target.toolchain = "acme";
  context.target.entry = "src/main.asm";
  context.target.source_roots = {"lib"};
  const auto expanded = command::expand_template(acme::adapter(), context, text);
  fuzz::expect(expanded == command::expand_template(acme::adapter(), context, text),
               "the expansion keeps no state");
  if (!expanded) {
    fuzz::expect(!expanded.error().empty(), "a failure has a text");
    return 0;
  }
  if (text.find_first_of("\"'{}") == std::string_view::npos) {
    std::vector<std::string> words = plain_words(text);
    fuzz::expect(!words.empty() && words.front() == expanded->program, "the first word runs");
    words.erase(words.begin());
    fuzz::expect(words == expanded->arguments, "the other words are the arguments");
  }
  return 0;
}
