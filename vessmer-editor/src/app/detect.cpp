/*
 * Both detect_language overloads feed one template that tries the file name, the extension, the
 * shebang and then content tests, and returns at the first step that settles the matter. The text
 * arrives as two callables, so a document's lines are fetched only when a step asks for them. A
 * result points at a registry entry or is the caller's own preferred pointer, and null means that
 * no language applies. Nothing is kept between calls.
 */
#include "vessmer-editor/src/app/detect.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"

namespace editor_app {
namespace {

using vessmer_text::Language;

// These extensions end detection with null before the shebang or the contents can decide. The
// registry is searched first, so a language that lists one of them still wins.
constexpr std::array<std::string_view, 13> kPlainExtensions = {
    "md", "markdown", "txt", "rst", "toml", "xml", "ts", "tsx", "lock", "cfg", "ini", "log", "csv"};

// For these ids the extensions listed in the registry are ignored and the caller's assembly
// extensions are used instead.
constexpr std::array<std::string_view, 4> kAssemblyIds = {"6502-assembly", "45gs02-assembly",
                                                          "6502-acme-assembly", "68000-assembly"};

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return platform::ascii_lower(c); };
    return lower(x) == lower(y);
  });
}

// A listed extension matches with any leading dots removed.
bool listed_matches(std::string_view listed, std::string_view extension) {
  while (listed.starts_with('.')) listed.remove_prefix(1);
  return equal_ignoring_ascii_case(listed, extension);
}

bool is_assembly(const Language& language) {
  return std::ranges::find(kAssemblyIds, language.id) != kAssemblyIds.end();
}

// The assembly languages share one extension list, so registry order or the preferred language
// decides between them. With an empty list none of them matches by extension.
bool extension_test(const Language& language, std::string_view extension,
                    std::span<const std::string> asm_extensions) {
  if (is_assembly(language)) {
    return std::ranges::any_of(asm_extensions,
                               [&](const std::string& e) { return listed_matches(e, extension); });
  }
  return std::ranges::any_of(language.extensions,
                             [&](std::string_view e) { return listed_matches(e, extension); });
}

bool content_test(const Language& language, std::span<const std::string> lines) {
  return language.content_test != nullptr && language.content_test(lines);
}

// The part of a file name after its last dot; a leading dot starts no extension
// (".bashrc" has none), and a trailing dot gives none.
std::optional<std::string_view> extension_of(std::string_view file_name) {
  // "a.tar.gz" gives "gz". The result is a view into `file_name` and must not outlive it.
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) return std::nullopt;
  return file_name.substr(dot + 1);
}

std::string line_without_break(const vessmer_text::TextDocument& text, std::size_t line) {
  // The whole run of trailing break characters goes, so "x\r\n" becomes "x".
  std::string row = text.line_string(line);
  while (!row.empty() && (row.back() == '\n' || row.back() == '\r')) row.pop_back();
  return row;
}

// The decision, with `first_line()` (the first line, nothing where there is none) and `lines()`
// (the first lines) asked for only where it needs them.
template <class FirstLine, class Lines>
const Language* detect(const std::optional<std::filesystem::path>& path, FirstLine first_line,
                       Lines lines_of, std::span<const std::string> asm_extensions,
                       const Language* preferred) {
  // Without a path there is no language, even when the text starts with a shebang.
  if (!path) return nullptr;
  const std::string& native = path->native();
  const auto slash = native.rfind('/');
  const std::string_view file_name = slash == std::string::npos
                                         ? std::string_view(native)
                                         : std::string_view(native).substr(slash + 1);
  // A name that is not valid UTF-8 skips the name and extension steps, but the shebang and the
  // contents can still decide.
  const bool name_is_text = platform::utf8::valid(file_name);

  if (name_is_text) {
    if (const Language* by_name = vessmer_text::lang::from_file_name(file_name)) return by_name;
  }
  // Read before the extension is looked at, because an "sh" extension needs the shebang to settle
  // the dialect.
  const std::optional<std::string> first = first_line();
  const Language* shebang = first ? vessmer_text::lang::from_shebang(*first) : nullptr;

  if (const auto extension = name_is_text ? extension_of(file_name) : std::nullopt) {
    // This has to come before the registry search, where a language listing "sh" would win at
    // once. "run.sh" with a zsh shebang becomes zsh; with a shebang for any language but these
    // three the extension steps go on as usual.
    if (equal_ignoring_ascii_case(*extension, "sh") && shebang != nullptr &&
        (shebang->id == "zsh" || shebang->id == "bash" || shebang->id == "fish")) {
      return shebang;
    }
    // Tried ahead of the registry so that the project's choice wins where several languages accept
    // the same extension.
    if (preferred != nullptr && extension_test(*preferred, *extension, asm_extensions)) {
      return preferred;
    }
    for (const Language& language : vessmer_text::lang::LANGUAGES) {
      if (extension_test(language, *extension, asm_extensions)) return &language;
    }
    if (std::ranges::any_of(kPlainExtensions, [&](std::string_view plain) {
          return equal_ignoring_ascii_case(plain, *extension);
        })) {
      return nullptr;
    }
  }
  // Reached when there is no usable extension or when nothing above knows it.
  if (shebang != nullptr) return shebang;
  const std::span<const std::string> first_lines = lines_of();
  // Caps what the content tests see: of 500 lines handed in, the first 200 are tested.
  const auto lines = first_lines.first(std::min(first_lines.size(), kDetectionLines));
  if (preferred != nullptr && content_test(*preferred, lines)) return preferred;
  for (const Language& language : vessmer_text::lang::LANGUAGES) {
    if (content_test(language, lines)) return &language;
  }
  return nullptr;
}

}  // namespace

const Language* detect_language(const std::optional<std::filesystem::path>& path,
                                std::span<const std::string> first_lines,
                                std::span<const std::string> asm_extensions,
                                const Language* preferred) {
  return detect(
      path,
      [&]() -> std::optional<std::string> {
        // No lines at all differs from an empty first line: only the latter is handed to the
        // shebang lookup.
        if (first_lines.empty()) return std::nullopt;
        return first_lines.front();
      },
      [&] { return first_lines; }, asm_extensions, preferred);
}

const Language* detect_language(const std::optional<std::filesystem::path>& path,
                                const vessmer_text::TextDocument* text,
                                std::span<const std::string> asm_extensions,
                                const Language* preferred) {
  // Most names decide alone; the first lines are read only where they do not.
  std::vector<std::string> lines;
  return detect(
      path,
      [&]() -> std::optional<std::string> {
        if (text == nullptr || text->len_lines() == 0) return std::nullopt;
        return line_without_break(*text, 0);
      },
      [&]() -> std::span<const std::string> {
        // Fills the vector of the enclosing function because the returned span points into it; a
        // vector local to this callback would leave the span dangling. A null text leaves it
        // empty.
        if (text != nullptr) lines = detection_lines(*text);
        return lines;
      },
      asm_extensions, preferred);
}

// Starts from the 6502 assembly's registered extensions with no preferred language. If that id is
// not registered the list stays empty.
std::pair<std::vector<std::string>, const Language*> initial_detection_settings() {
  const Language* assembly = vessmer_text::lang::by_id("6502-assembly");
  std::vector<std::string> extensions;
  if (assembly != nullptr)
    extensions.assign(assembly->extensions.begin(), assembly->extensions.end());
  return {std::move(extensions), nullptr};
}

std::vector<std::string> detection_lines(const vessmer_text::TextDocument& text) {
  const std::size_t count = std::min(text.len_lines(), kDetectionLines);
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t line = 0; line < count; ++line) lines.push_back(line_without_break(text, line));
  return lines;
}

}  // namespace editor_app
