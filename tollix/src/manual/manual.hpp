// The user's manual: nine chapters written once for every platform, embedded at build time and
// assembled for this one on first use. Passages for other platforms are dropped, key
// placeholders become this build's keys, and two parts are generated: the tools table after
// the chapter on setting up the tools, and the keyboard-shortcut chapter after the one on
// shortcuts, both from the tables the program itself runs on.
//
// Chapter markup besides Markdown:
// - a line that is exactly "<!-- linux -->" or "<!-- not-windows -->" opens a passage kept
//   here; "<!-- windows -->" or "<!-- macos -->" opens one that is dropped; any closing form
//   ("<!-- /linux -->" and so on) ends whatever passage is open. Passages do not nest, and one
//   left open ends with its chapter.
// - "{mod}": the command modifier, Ctrl here.
// - "{key:" label "}": the key of the menu command with that label, from the workbench's
//   shortcut table or else the editor's key bindings.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tollix/src/shortcuts/shortcut_table.hpp"

namespace manual {

// The whole manual, built once per process on the first call (concurrent first callers wait
// for that one build) and unchanged afterwards.
[[nodiscard]] const std::string& manual_text();

// Appends the generated keyboard-shortcut chapter: the workbench's keys by group, then the
// editor's keys of both profiles by menu, as the platform spells them.
void shortcut_chapter(std::string& text, shortcuts::Platform platform);

// One chapter of the source with what is generated after it.
struct Chapter {
  std::string_view source;
  void (*appendix)(std::string& text) = nullptr;
};

// The title line, then each chapter with its passages resolved and placeholders expanded,
// each followed by its appendix.
[[nodiscard]] std::string assemble(std::span<const Chapter> chapters);

// One line with "{mod}" and "{key:…}" replaced; any other brace, and a label neither table
// knows, stays as written.
[[nodiscard]] std::string expand_placeholders(std::string_view line);

// The nine chapter texts as embedded, in order.
[[nodiscard]] std::span<const std::string_view> chapter_sources();

}  // namespace manual
