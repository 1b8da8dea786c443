/*
 * Moves settings between the running editor and its config file, writing back just the keys that
 * changed in this window. Loading applies the file to the app and then keeps a snapshot of the
 * app's values. A later save compares the live values with that snapshot, merges the differences
 * into a freshly read file and moves the snapshot forward. The persist mode decides whether a save
 * does nothing, writes the file or only marks the config dirty.
 */
#include "vessmer-editor/src/session/live_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace session {

// Keys absent from the config leave the app's value alone, except the theme, which is loaded on
// every call. Numbers are clamped, while an empty extension list or an unknown help page is
// ignored.
void apply_config(editor_app::EditorApp& app, const EditorConfig& config) {
  // NaN is filtered first because clamp would let it through. The cell sizes derive from the font
  // size and must be updated with it.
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

namespace {

// Three-way merge of one key. If 14 was read and the window now has 16, a file holding 18 becomes
// 16; if the window still has 14, the file keeps its 18. A file that already equals the live value
// needs no write.
template <class T>
bool take_if_changed(T& file, const T& read, const T& live) {
  if (live == read || file == live) return false;
  file = live;
  return true;
}

std::shared_ptr<const EditorConfig> live_keys(const editor_app::EditorApp& app) {
  auto keys = std::make_shared<EditorConfig>();
  apply_settings(app, *keys);
  return keys;
}

}  // namespace

bool merge_changed_keys(EditorConfig& file, const EditorConfig& read, const EditorConfig& live) {
  bool changed = false;
  // The |= form runs every merge even after one has reported a change; a short-circuiting || would
  // skip the remaining keys.
  changed |= take_if_changed(file.font_size, read.font_size, live.font_size);
  changed |= take_if_changed(file.keymap_profile, read.keymap_profile, live.keymap_profile);
  changed |= take_if_changed(file.theme, read.theme, live.theme);
  changed |= take_if_changed(file.indent_width, read.indent_width, live.indent_width);
  changed |= take_if_changed(file.wrap, read.wrap, live.wrap);
  changed |= take_if_changed(file.asm_extensions, read.asm_extensions, live.asm_extensions);
  changed |= take_if_changed(file.basic_auto_line_numbers, read.basic_auto_line_numbers,
                             live.basic_auto_line_numbers);
  changed |= take_if_changed(file.help_page, read.help_page, live.help_page);
  return changed;
}

void persist_config(editor_app::EditorApp& app) {
  switch (app.persist_mode) {
    case 0:
      return;
    case 1: {
      auto live = live_keys(app);
      if (app.settings_as_read && *app.settings_as_read == *live) return;
      // The file is read again just before merging, so keys edited there since the last read
      // survive unless this window changed them too.
      ConfigLoad load = load_config(kEditorAppId);
      // A file that exists but cannot be read stays as the user left it.
      if (load.error) return;
      const EditorConfig everything;  // no key read: each counts as changed
      const EditorConfig& read = app.settings_as_read ? *app.settings_as_read : everything;
      if (merge_changed_keys(load.config, read, *live)) {
        // A failed write leaves the old file; the next change tries again.
        if (!save_config(kEditorAppId, load.config)) return;
      }
      // The snapshot advances only once the file holds the changes, so a failed read or write
      // leaves them pending for the next call.
      app.settings_as_read = std::move(live);
      return;
    }
    default:
      app.config_dirty = true;
  }
}

void load_config_or_default(editor_app::EditorApp& app) {
  apply_config(app, read_config_file(kEditorAppId));
  app.persist_mode = 1;
  // The snapshot is taken from the app after clamping, not from the file. A stored font size of
  // 100 becomes 40 in both app and snapshot, so it does not count as a change and the file keeps
  // its 100.
  app.settings_as_read = live_keys(app);
}

// Starts from the focused pane's syntax settings and overlays what the file holds, not the
// window's live values. An unreadable file adds nothing.
editor_app::EditorSettings file_settings(const editor_app::EditorApp& app) {
  editor_app::EditorSettings settings = editor_app::focused_syntax(app);
  const ConfigLoad load = load_config(kEditorAppId);
  if (load.error) return settings;
  const EditorConfig& file = load.config;
  if (file.font_size && std::isfinite(*file.font_size))
    settings.font_size = std::clamp(*file.font_size, 8.0f, 40.0f);
  if (file.keymap_profile)
    settings.keymap_profile = *file.keymap_profile == KeymapProfile::Standard ? 0 : 1;
  if (file.indent_width)
    settings.indent_width = std::clamp<std::uint64_t>(*file.indent_width, 1, 8);
  if (file.wrap) settings.wrap = *file.wrap;
  return settings;
}

}  // namespace session
