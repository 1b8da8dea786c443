/*
 * Turns a toolchain's command template into a program and its arguments. The line is split into
 * words first and placeholders are filled afterwards, so white space or quotes in a filled-in
 * value do not split an argument. A word that is just one placeholder may become several arguments
 * or vanish, while one with text around its placeholders stays one argument. Both ways look names
 * up through the same function, which asks the adapter before the built-ins. The first error ends
 * the expansion and is passed up unchanged.
 */
#include "tollix/src/build/command.hpp"

#include <cstdio>
#include <optional>

#include "platform/src/utf8.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/project/active_target.hpp"
#include "zqm-core/src/unicode.hpp"

namespace command {
namespace {

namespace unicode = zqm::unicode;

// The words of the line; an empty quoted run still makes a word.
std::expected<std::vector<std::string>, std::string> split(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word, which may be empty though a word has begun: a lone pair of quotes sets
  // this and still yields an empty argument.
  bool in_word = false;
  char32_t quote = 0;
  for (std::size_t at = 0; at < line.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(line, at);
    const std::string_view bytes = line.substr(at, d.length);
    at += d.length;
    if (quote != 0) {
      if (d.code == quote) {
        quote = 0;
      } else {
        word += bytes;
      }
      continue;
    }
    if (d.code == U'"' || d.code == U'\'') {
      // Quotes may open in the middle of a word, and the other kind is plain text inside them: a"b
      // 'c"d becomes the single word ab 'cd.
      quote = d.code;
      in_word = true;
    } else if (unicode::is_white_space(d.code)) {
      if (in_word) words.push_back(std::move(word));
      // The word may just have been moved from, which leaves its content unspecified, so it is
      // emptied before the next one.
      word.clear();
      in_word = false;
    } else {
      word += bytes;
      in_word = true;
    }
  }
  if (quote != 0) {
    return std::unexpected(std::string("the command line has an unterminated ") +
                           static_cast<char>(quote) + " quote");
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::string known_list(const toolchains::ToolchainAdapter& adapter) {
  std::string out;
  for (const toolchains::Placeholder& p : adapter.placeholders()) {
    if (!out.empty()) out += ' ';
    out += '{' + std::string(p.name) + '}';
  }
  for (const char* builtin : {"{entry}", "{root}", "{build}"}) {
    if (!out.empty()) out += ' ';
    out += builtin;
  }
  return out;
}

bool whole_word_placeholder(std::string_view word) {
  // The check for inner braces rules out {a}{b}, which starts and ends like one placeholder but
  // holds two; the size rules out {}. Quotes are gone by now, so a quoted {entry} counts too.
  return word.size() >= 3 && word.front() == '{' && word.back() == '}' &&
         word.substr(1, word.size() - 2).find_first_of("{}") == std::string_view::npos;
}

// A placeholder inside a word: every one must give exactly one word.
std::expected<std::string, std::string> expand_inside(const toolchains::ToolchainAdapter& adapter,
                                                      const project::ActiveTarget& context,
                                                      std::string_view word) {
  std::string out;
  std::size_t at = 0;
  while (at < word.size()) {
    const std::size_t open = word.find('{', at);
    // Only an opening brace starts a placeholder; a closing brace on its own is copied as text.
    if (open == std::string_view::npos) {
      out += word.substr(at);
      break;
    }
    out += word.substr(at, open - at);
    const std::size_t close = word.find('}', open + 1);
    if (close == std::string_view::npos) {
      return std::unexpected(quoted(word) + " opens a {placeholder} it never closes");
    }
    const std::string_view name = word.substr(open + 1, close - open - 1);
    auto words = expand_placeholder(adapter, context, name);
    if (!words) return std::unexpected(std::move(words.error()));
    if (words->size() != 1) {
      return std::unexpected("{" + std::string(name) + "} expands to " +
                             std::to_string(words->size()) + " words, so it cannot sit inside " +
                             quoted(word) + "; give it a word of its own");
    }
    out += words->front();
    // The search goes on in the template word, not in the output, so braces inside a value are not
    // expanded again.
    at = close + 1;
  }
  return out;
}

}  // namespace

std::string quoted(std::string_view word) {
  std::string out = "\"";
  for (std::size_t at = 0; at < word.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(word, at);
    at += d.length;
    // Each continue moves the for loop on to the next code point, so only characters without a
    // short escape reach the test below.
    switch (d.code) {
      case U'\\':
        out += "\\\\";
        continue;
      case U'"':
        out += "\\\"";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    // Control characters and the other invisible formats read as their code point.
    const bool unprintable = d.code < 0x20 || (d.code >= 0x7F && d.code < 0xA0) || d.code == 0xAD ||
                             (d.code >= 0x200B && d.code <= 0x200F) ||
                             (d.code >= 0x2028 && d.code <= 0x202E) ||
                             (d.code >= 0x2060 && d.code <= 0x206F) || d.code == 0xFEFF;
    if (unprintable) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(d.code));
      out += buffer;
    } else {
      platform::utf8::append(out, d.code);
    }
  }
  out += '"';
  return out;
}

std::expected<std::vector<std::string>, std::string> expand_placeholder(
    const toolchains::ToolchainAdapter& adapter, const project::ActiveTarget& context,
    std::string_view name) {
  // An adapter that answers to entry, root or build takes precedence over the built-in of that
  // name.
  if (auto answer = adapter.resolve(context, name)) return std::move(*answer);
  if (name == "entry") return std::vector{toolchains::path_text(toolchains::entry_path(context))};
  if (name == "root") return std::vector{toolchains::path_text(context.project_folder)};
  if (name == "build") return std::vector{toolchains::path_text(context.project_folder / "build")};
  return std::unexpected("the command line uses {" + std::string(name) +
                         "}, which this toolchain does not know; it knows " + known_list(adapter));
}

std::expected<Expanded, std::string> expand_template(const toolchains::ToolchainAdapter& adapter,
                                                     const project::ActiveTarget& context,
                                                     std::string_view line) {
  auto words = split(line);
  if (!words) return std::unexpected(std::move(words.error()));
  std::vector<std::string> expanded;
  for (const std::string& word : *words) {
    if (whole_word_placeholder(word)) {
      auto values =
          expand_placeholder(adapter, context, std::string_view(word).substr(1, word.size() - 2));
      if (!values) return std::unexpected(std::move(values.error()));
      for (std::string& value : *values) expanded.push_back(std::move(value));
      continue;
    }
    auto one = expand_inside(adapter, context, word);
    if (!one) return std::unexpected(std::move(one.error()));
    expanded.push_back(std::move(*one));
  }
  // Reached by a blank line, and also by one whose placeholders all gave zero words.
  if (expanded.empty()) {
    return std::unexpected(
        std::string("the command line is empty: it must start with the program to run"));
  }
  Expanded out;
  out.program = std::move(expanded.front());
  out.arguments.assign(std::make_move_iterator(expanded.begin() + 1),
                       std::make_move_iterator(expanded.end()));
  return out;
}

}  // namespace command
