// The editor's start page, shown in place of the panes while the focused pane holds a blank
// buffer: logo, title, recent files, the newest release's notes and three shortcuts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/render/cells.hpp"

namespace editor_render {

struct StartPageContent {
  std::string title;
  std::string version;
  std::string tagline;
  std::string recent_heading;
  std::vector<std::pair<std::string, editor_app::EditorMessage>> recent_entries;
  std::string empty_text;
  std::string whats_new_heading;
  std::string whats_new_notes;
  std::string hints;
};

// The content as the window fills it from the editor's state, every frame.
StartPageContent start_page_content(const editor_app::EditorApp& app);
// The same with the shortcuts spelled for a platform: Ctrl+ where `ctrl_platform`, else the
// Mac form as written.
StartPageContent start_page_content(const editor_app::EditorApp& app, bool ctrl_platform);
std::vector<std::pair<std::string, editor_app::EditorMessage>> recent_file_entries(
    const std::vector<editor_app::Path>& recent);
Element recent_file_link(const toolkit::Font& font, theme::Color link, std::string label,
                         editor_app::EditorMessage message);
Element start_page_view(const theme::ResolvedTheme& theme, const toolkit::Font& font,
                        StartPageContent content);

}  // namespace editor_render
