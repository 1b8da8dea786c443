/*
 * Joins the embedded chapter bytes into one Markdown text. manual_text pairs the chapter sources
 * with two appendix functions and passes them to assemble, which sends each chapter through
 * append_chapter: marker lines switch a keep flag, and kept lines go through expand_placeholders.
 * Appendices write straight to the output, so their text meets neither step. Placeholders and the
 * shortcut chapter read the same two key tables, which keeps the prose and the tables in
 * agreement. The editor keys, the sources and the finished text are function statics built on
 * first use.
 */
#include "tollix/src/manual/manual.hpp"

#include <array>
#include <optional>
#include <vector>

#include "tollix/manual_chapters.hpp"
#include "tollix/src/discovery/tools/tool_tables.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "vessmer-editor/src/keyhelp/menu_registry.hpp"

namespace manual {
namespace {

constexpr std::string_view kTitle = "Tollix \u2014 User's Manual";
constexpr std::string_view kNoKey = "\u2014";

// The command modifier of the keys this build binds.
constexpr std::string_view kModifier = "Ctrl";

// The view shares the bytes without copying them, so they must outlive it. Its length comes from
// the span; no terminating zero is needed.
std::string_view text_of(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

editor_host::Platform editor_platform(shortcuts::Platform platform) {
  return platform == shortcuts::Platform::MacOs ? editor_host::Platform::MacOS
                                                : editor_host::Platform::Other;
}

// Holds the bindings of the build's own platform only. shortcut_chapter asks for its own list
// instead, because its caller chooses the platform.
const std::vector<editor_host::KeyBinding>& editor_keys() {
  static const std::vector<editor_host::KeyBinding> keys =
      editor_host::key_bindings(editor_platform(shortcuts::kBuildPlatform));
  return keys;
}

// A key between backquotes, or the em dash of a table cell without one.
std::string cell(const std::optional<std::string>& key) {
  return key ? "`" + *key + "`" : std::string(kNoKey);
}

// What a placeholder's label stands for: absent when neither table knows it; a known command
// without a key on this platform reads "*menu only*".
std::optional<std::string> key_placeholder(std::string_view label) {
  // Two facts are tracked apart: a label can be found and still have no key, which must read
  // differently from a label that is not found.
  std::optional<std::string> key;
  bool known = false;
  for (const shortcuts::ShortcutRow& row : shortcuts::rows()) {
    if (row.label == label) {
      key = shortcuts::display_text(row, shortcuts::kBuildPlatform);
      known = true;
      // The first row with the label wins, and a hit here keeps the editor's table from being
      // searched, so the workbench's key is the one shown for a label both have.
      break;
    }
  }
  if (!known) {
    for (const editor_host::KeyBinding& binding : editor_keys()) {
      if (binding.item == label) {
        // The standard profile's key is preferred; the Vim key stands in only when there is no
        // standard one.
        key = binding.standard ? binding.standard : binding.vim;
        known = true;
        break;
      }
    }
  }
  if (!known) return std::nullopt;
  return key ? "`" + *key + "`" : std::string("*menu only*");
}

// A marker line's effect on the keep flag: kept passages and every closing form set it,
// dropped passages clear it; absent for any other line, a marker with spaces around included.
std::optional<bool> marker_keeps(std::string_view line) {
  if (line == "<!-- linux -->" || line == "<!-- not-windows -->") return true;
  if (line == "<!-- windows -->" || line == "<!-- macos -->") return false;
  if (line == "<!-- /linux -->" || line == "<!-- /not-windows -->" || line == "<!-- /windows -->" ||
      line == "<!-- /macos -->")
    return true;
  return std::nullopt;
}

void append_chapter(std::string& out, std::string_view source) {
  bool keep = true;  // set again for every chapter: an open passage ends with its chapter
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    // A last line without a newline consumes the rest explicitly: npos + 1 wraps to 0, so removing
    // that many characters would leave the source unchanged and the loop endless.
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    // Markers are compared exactly, so the carriage return of a CRLF source has to go before the
    // test, or no marker would match.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const std::optional<bool> marker = marker_keeps(line)) {
      keep = *marker;
      continue;
    }
    if (!keep) continue;
    out += expand_placeholders(line);
    // Written even when the source's last line had no newline, so whatever follows the chapter
    // begins on a line of its own.
    out += '\n';
  }
}

// Both generated parts end in a table: a blank line keeps the next chapter's heading apart from
// it for every Markdown reader.
void tools_appendix(std::string& text) {
  catalogue::write_tool_tables(text, manifest::hosted::pins_in_force());
  text += '\n';
}

void shortcuts_appendix(std::string& text) {
  shortcut_chapter(text, shortcuts::kBuildPlatform);
  text += '\n';
}

}  // namespace

std::string expand_placeholders(std::string_view line) {
  constexpr std::string_view kMod = "{mod}";
  constexpr std::string_view kKey = "{key:";
  std::string out;
  while (!line.empty()) {
    const std::size_t brace = line.find('{');
    out += line.substr(0, brace);
    if (brace == std::string_view::npos) break;
    line.remove_prefix(brace);
    if (line.starts_with(kMod)) {
      out += kModifier;
      line.remove_prefix(kMod.size());
      continue;
    }
    if (line.starts_with(kKey)) {
      const std::size_t close = line.find('}');
      // A "{key:" that is never closed falls through to the literal brace below, and the rest of
      // the line is then copied as ordinary text.
      if (close != std::string_view::npos) {
        const std::string_view label = line.substr(kKey.size(), close - kKey.size());
        if (const std::optional<std::string> key = key_placeholder(label)) {
          out += *key;
        } else {
          out += line.substr(0, close + 1);
        }
        line.remove_prefix(close + 1);
        continue;
      }
    }
    // Consumes just the one brace, so a placeholder directly behind it is still found: "{{mod}"
    // becomes "{Ctrl". Each turn removes at least one character, which ends the loop.
    out += '{';
    line.remove_prefix(1);
  }
  return out;
}

std::string assemble(std::span<const Chapter> chapters) {
  std::string out = "# " + std::string(kTitle) + "\n\n";
  for (const Chapter& chapter : chapters) {
    append_chapter(out, chapter.source);
    if (chapter.appendix != nullptr) chapter.appendix(out);
  }
  return out;
}

std::span<const std::string_view> chapter_sources() {
  // Static because the returned span points into this array. Its size must stay equal to that of
  // the chapter array in manual_text, which indexes these sources by its own length.
  static const std::array<std::string_view, 9> sources = {
      text_of(embedded::chapter_1()), text_of(embedded::chapter_2()),
      text_of(embedded::chapter_3()), text_of(embedded::chapter_4()),
      text_of(embedded::chapter_5()), text_of(embedded::chapter_6()),
      text_of(embedded::chapter_7()), text_of(embedded::chapter_8()),
      text_of(embedded::chapter_9()),
  };
  return sources;
}

const std::string& manual_text() {
  static const std::string text = [] {
    const std::span<const std::string_view> sources = chapter_sources();
    std::array<Chapter, 9> chapters;
    for (std::size_t i = 0; i < chapters.size(); ++i) chapters[i].source = sources[i];
    // The indices count from zero, so 2 is the third chapter. They are positions, not names: a
    // chapter inserted earlier moves the appendix to the wrong place unless these change too.
    chapters[2].appendix = tools_appendix;      // after "Setting up the tools"
    chapters[6].appendix = shortcuts_appendix;  // after "Keyboard shortcuts"
    return assemble(chapters);
  }();
  return text;
}

void shortcut_chapter(std::string& text, shortcuts::Platform platform) {
  text +=
      "### Tollix\n\nThese work wherever the focus is \u2014 the editor or the sidebar. The two "
      "Explorer keys work while the Explorer has the focus.\n\n";
  std::string_view group;
  bool first = true;
  for (const shortcuts::ShortcutRow& row : shortcuts::rows()) {
    // The flag opens a table for the first row even if its group is empty and so equals the
    // initial value. Only neighbouring rows are compared, so a group whose rows are not adjacent
    // would get its heading and table twice.
    if (first || row.group != group) {
      first = false;
      group = row.group;
      text += "\n**" + std::string(group) + "**\n\n| Command | Key |\n|---|---|\n";
    }
    text += "| " + std::string(row.label) + " | " + cell(shortcuts::display_text(row, platform)) +
            " |\n";
  }
  text +=
      "\n### The editor\n\nTwo columns because the editor has two keyboard profiles (chapter "
      "6). In the Vim column, an entry like `:w` is typed in command mode and `u` in normal "
      "mode; a `\u2014` means that profile reaches the command through the menu only.\n";
  std::string menu;
  // The flag is reset because the editor's menus start a new series of tables, grouped by the same
  // rule as above.
  first = true;
  for (const editor_host::KeyBinding& binding :
       editor_host::key_bindings(editor_platform(platform))) {
    if (first || binding.menu != menu) {
      first = false;
      menu = binding.menu;
      text += "\n**" + menu + "**\n\n| Command | Vim | Standard |\n|---|---|---|\n";
    }
    text +=
        "| " + binding.item + " | " + cell(binding.vim) + " | " + cell(binding.standard) + " |\n";
  }
}

}  // namespace manual
