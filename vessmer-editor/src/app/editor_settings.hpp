// The editor settings a host reads and applies as one record. Apart from the editor's state so
// that a host's settings drafts hold them without the whole editor window's headers.
#pragma once

#include <cstdint>
#include <string>

#include "vessmer-editor/src/app/syntax_choice.hpp"

namespace editor_app {

struct EditorSettings {
  float font_size = 15;
  std::uint8_t keymap_profile = 1;  // 0 standard, 1 vim
  std::string theme;
  std::uint64_t indent_width = 4;
  bool wrap = false;
  bool show_menu_bar = true;
  SyntaxChoice syntax;  // of the focused document
  friend bool operator==(const EditorSettings&, const EditorSettings&) = default;
};

}  // namespace editor_app
