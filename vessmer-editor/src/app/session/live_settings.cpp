#include "vessmer-editor/src/session/live_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace session {

void apply_config(editor_app::EditorApp& app, const EditorConfig& config) {
  if (config.font_size && !std::isnan(*config.font_size)) {
    app.font_size = std::clamp(*config.font_size, 8.0f, 40.0f);
    const auto cell = theme::cell_metrics(theme::hack_regular(), app.font_size);
    app.cell_width = cell.width;
    app.line_height = cell.line_height;
  }
  if (config.keymap_profile) app.keymap_profile = static_cast<std::uint8_t>(*config.keymap_profile);

  std::optional<std::string_view> requested;
  if (config.theme) requested = *config.theme;
  theme::LoadOutcome loaded = theme::load_or_default(kEditorAppId, requested, "neon-retro");
  if (loaded.error) {
    std::fprintf(stderr, "vessmer-editor: %s; using '%s'\n", loaded.error->message().c_str(),
                 loaded.theme.name.c_str());
  }
  app.theme = std::move(loaded.theme);

  if (config.indent_width) app.indent_width = std::clamp<std::uint64_t>(*config.indent_width, 1, 8);
  if (config.wrap) app.wrap = *config.wrap;
  if (config.asm_extensions && !config.asm_extensions->empty()) {
    app.asm_extensions = *config.asm_extensions;
  }
  if (config.basic_auto_line_numbers) app.basic_auto_line_numbers = *config.basic_auto_line_numbers;
  if (config.help_page) {
    const auto* page = std::find(kHelpPages.begin(), kHelpPages.end(), *config.help_page);
    if (page != kHelpPages.end())
      app.help_page = static_cast<std::uint8_t>(page - kHelpPages.begin());
  }
}

void apply_settings(const editor_app::EditorApp& app, EditorConfig& config) {
  config.font_size = app.font_size;
  config.keymap_profile = app.keymap_profile == 0 ? KeymapProfile::Standard : KeymapProfile::Vim;
  config.theme = app.theme.name;
  config.indent_width = app.indent_width;
  config.wrap = app.wrap;
  config.asm_extensions = app.asm_extensions;
  config.basic_auto_line_numbers = app.basic_auto_line_numbers;
  config.help_page = std::string(kHelpPages[std::min<std::size_t>(app.help_page, 6)]);
}

void persist_config(editor_app::EditorApp& app) {
  switch (app.persist_mode) {
    case 0:
      return;
    case 1: {
      ConfigLoad load = load_config(kEditorAppId);
      // A file that exists but cannot be read stays as the user left it.
      if (load.error) return;
      apply_settings(app, load.config);
      // A failed write leaves the old file; the next change tries again.
      (void)save_config(kEditorAppId, load.config);
      return;
    }
    default:
      app.config_dirty = true;
  }
}

void load_config_or_default(editor_app::EditorApp& app) {
  apply_config(app, read_config_file(kEditorAppId));
  app.persist_mode = 1;
}

}  // namespace session
