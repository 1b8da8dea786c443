/*
 * Builds the rows of the settings page from the live EditorApp values and carries out the changes.
 * settings_schema pairs each choice with a ready message, and the setters further down change the
 * app and then call persist_config. Edits act on the live app while the page is open, so
 * open_settings first takes a snapshot; save_settings drops it, and dismiss_settings feeds it back
 * through apply_settings. Text and layout values that depend on a setting, such as the cell size
 * or a pane's scroll offsets, are redone inside its setter, so a field assigned directly would
 * leave them stale.
 */
#include "vessmer-editor/src/app/messages/settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "vessmer-editor/src/app/geometry.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace editor_app {
namespace {

// Rows hold their key, label and help as string views, so help text has to outlive the rows; these
// constants do, while computed text goes into a control's own std::string.
constexpr std::string_view kSyntaxHelp = "Changes the **current file** only, and isn't saved.";
constexpr std::string_view kBasicHelp =
    "In BASIC files, a new line starts with its line number: **Enter** at the end of a numbered "
    "line numbers the line below, at its start the line above.\n\nA blank line stays blank; "
    "**⌘↩** always starts a numbered line, even from a blank one. If there is no free number, "
    "the new line gets none and the status bar says why. Nothing is renumbered.";

// %g drops trailing zeros, so 14.0 reads "14" and 13.5 reads "13.5".
std::string number_text(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

}  // namespace

std::vector<SettingOption> theme_options(const EditorApp& app) {
  std::vector<std::string> names = app.theme_names;
  if (std::find(names.begin(), names.end(), app.theme.name) == names.end()) {
    // A theme whose file went away stays choosable while it is the current one.
    names.push_back(app.theme.name);
    // The sort runs only when a name was added, to move it from the end to its place; otherwise
    // the list keeps the order of app.theme_names.
    std::sort(names.begin(), names.end());
  }
  std::vector<SettingOption> out;
  out.reserve(names.size());
  for (auto& name : names) {
    const bool selected = name == app.theme.name;
    out.push_back({name, message::SetTheme{name}, selected});
  }
  return out;
}

std::vector<SettingOption> syntax_options(const EditorApp& app) {
  std::vector<SettingOption> out;
  // A host tab gives an empty list, decided before the focused document is looked up.
  if (active_host_tab(app)) return out;
  const EditorDocument& document = focused_document(app);
  const SyntaxChoice& choice = document.syntax_choice;
  // The first label says what detection concluded, whatever override is in force.
  const std::string detected =
      document.language ? std::string(document.language->display_name) : std::string("Plain");
  // With no detected language this reads "Auto (Plain)", even while a chosen language is in force
  // and its own entry is the selected one.
  out.push_back({"Auto (" + detected + ")", message::SetSyntax{syntax_choice::Auto{}},
                 std::holds_alternative<syntax_choice::Auto>(choice)});
  // Null for Auto and Plain, which is why the loop tests the pointer before comparing ids.
  const auto* chosen = std::get_if<syntax_choice::Language>(&choice);
  for (const auto& language : vessmer_text::lang::LANGUAGES) {
    out.push_back({std::string(language.display_name),
                   message::SetSyntax{syntax_choice::Language{std::string(language.id)}},
                   chosen != nullptr && chosen->id == language.id});
  }
  out.push_back({"Plain", message::SetSyntax{syntax_choice::Plain{}},
                 std::holds_alternative<syntax_choice::Plain>(choice)});
  return out;
}

// The rows are a copy of the state at the time of the call: values, selected flags and messages
// don't follow later changes, so the schema has to be built again after one.
std::vector<SettingsRow> settings_schema(const EditorApp& app) {
  using namespace setting_control;
  std::vector<SettingsRow> rows;
  rows.push_back({Steps{number_text(app.font_size),
                        {{"-", message::ZoomBy{-1.0f}},
                         {"+", message::ZoomBy{1.0f}},
                         {"Reset", message::ResetZoom{}}}},
                  "font_size", "Font size", std::nullopt});
  rows.push_back({Menu{theme_options(app)}, "theme", "Theme", std::nullopt});
  rows.push_back({Segments{{{"STANDARD", message::SetKeymapProfile{0}, app.keymap_profile == 0},
                            {"VIM", message::SetKeymapProfile{1}, app.keymap_profile == 1}}},
                  "keymap", "Keymap", std::nullopt});
  rows.push_back({Steps{std::to_string(app.indent_width) + " spaces",
                        {{"-", message::IndentWidthBy{-1}}, {"+", message::IndentWidthBy{1}}}},
                  "indent", "Indent", std::nullopt});
  rows.push_back({Segments{{{"Soft wrap", message::SetWrap{true}, app.wrap},
                            {"Scroll", message::SetWrap{false}, !app.wrap}}},
                  "wrap", "Long lines", std::nullopt});
  // A toggle carries a function rather than a finished message, because the message depends on the
  // state it is asked for.
  rows.push_back({Toggle{[](bool on) -> EditorMessage { return message::SetMenuBarShown{on}; },
                         app.show_menu_bar},
                  "menu_bar", "Menu bar", std::nullopt});
  rows.push_back({Menu{syntax_options(app)}, "syntax", "Syntax", kSyntaxHelp});
  rows.push_back({Toggle{[](bool on) -> EditorMessage { return message::SetBasicLineNumbers{on}; },
                         app.basic_auto_line_numbers},
                  "basic_auto_line_numbers", "BASIC line numbers", kBasicHelp});
  return rows;
}

void open_settings(EditorApp& app) {
  app.settings_snapshot = settings_snapshot(app);
  app.settings_open = true;
}

// The edits are already live, so saving only has to forget the snapshot and write the
// configuration. With the snapshot gone, a later dismiss has nothing to put back.
void save_settings(EditorApp& app) {
  app.settings_open = false;
  app.colour_picker.reset();
  app.settings_snapshot.reset();
  persist_config(app);
}

void dismiss_settings(EditorApp& app) {
  app.settings_open = false;
  app.colour_picker.reset();
  // Without a snapshot the page and the colour picker still close, but no value is touched.
  if (!app.settings_snapshot) return;
  SettingsSnapshot snapshot = std::move(*app.settings_snapshot);
  app.settings_snapshot.reset();
  // Grouping, tab colours and the BASIC flag are not part of EditorSettings, so they are put back
  // here, ahead of apply_settings, whose closing persist_config then runs with everything
  // restored.
  app.tabs.restore_grouping(snapshot.groups);
  app.tab_colours = std::move(snapshot.tab_colours);
  app.basic_auto_line_numbers = snapshot.basic_auto_line_numbers;
  apply_settings(app, snapshot.settings);
}

EditorSettings focused_syntax(const EditorApp& app) {
  EditorSettings settings;
  settings.font_size = app.font_size;
  settings.keymap_profile = app.keymap_profile;
  settings.theme = app.theme.name;
  settings.indent_width = app.indent_width;
  settings.wrap = app.wrap;
  settings.show_menu_bar = app.show_menu_bar;
  if (!active_host_tab(app)) settings.syntax = focused_document(app).syntax_choice;
  return settings;
}

SettingsSnapshot settings_snapshot(const EditorApp& app) {
  return SettingsSnapshot{focused_syntax(app), app.basic_auto_line_numbers,
                          app.tabs.grouping_snapshot(), app.tab_colours};
}

void apply_settings(EditorApp& app, const EditorSettings& settings) {
  set_font_size(app, settings.font_size);
  set_keymap_profile(app, settings.keymap_profile);
  // Clamped before the comparison, so a record with 0 counts as 1 and one with 12 as 8; a live
  // width of 8 is then left alone.
  const std::uint64_t indent = std::clamp<std::uint64_t>(settings.indent_width, 1, 8);
  if (indent != app.indent_width) {
    app.indent_width = indent;
    persist_config(app);
  }
  if (settings.wrap != app.wrap) set_wrap(app, settings.wrap);
  // Rows are re-counted with the flag, so that a bar put back by Dismiss does not leave the
  // panes one bar too tall.
  set_menu_bar_shown(app, settings.show_menu_bar);
  if (!active_host_tab(app)) focused_document_mut(app).syntax_choice = settings.syntax;
  if (settings.theme != app.theme.name) apply_theme_by_name(app, settings.theme);
  // The setters return early when their value is unchanged, so this call is what guarantees a
  // write, including for state the caller restored beforehand.
  persist_config(app);
}

void set_font_size(EditorApp& app, float size) {
  // NaN would pass through std::clamp unchanged and end up in the cell metrics; infinities are
  // refused too instead of landing on a bound.
  if (!std::isfinite(size)) return;
  const float clamped = std::clamp(size, 8.0f, 40.0f);
  // Compared after clamping: at size 40 a request for 41 becomes 40 and stops here, with no new
  // layout and no write.
  if (std::fabs(clamped - app.font_size) < std::numeric_limits<float>::epsilon()) return;
  app.font_size = clamped;
  // The metrics are computed from the stored size, so it is assigned first; the row counts follow
  // once the new line height is in place.
  const auto cell = theme::cell_metrics(theme::hack_regular(), app.font_size);
  app.cell_width = cell.width;
  app.line_height = cell.line_height;
  recompute_rows(app);
  fit_explorer_rows(app);
  persist_config(app);
}

void set_keymap_profile(EditorApp& app, std::uint8_t profile) {
  if (profile == app.keymap_profile) return;
  // Only the switch to profile 0 touches the panes: in all tabs, a mode numbered above kModeSearch
  // falls back to kModeNormal. The test relies on the numeric order of the mode constants, so a
  // new mode's value decides whether it survives the switch.
  if (profile == 0) {
    for (auto& tab : app.tabs.tabs) {
      if (PaneTree* tree = tab.content.tree()) {
        panel::PaneTree<EditorPane>& t = *tree;
        std::vector<PaneId> ids;
        panel::collect_leaf_ids(t, ids);
        for (PaneId id : ids) {
          // The id was just collected from this same tree, so the lookup finds its leaf and the
          // result is used without a null test.
          EditorPane* pane = panel::find_leaf(t, id);
          if (pane->mode > kModeSearch) pane->mode = kModeNormal;
        }
      }
    }
  }
  app.keymap_profile = profile;
  persist_config(app);
}

void set_wrap(EditorApp& app, bool on) {
  if (app.wrap == on) return;  // nothing changed: nothing to reset or write
  app.wrap = on;
  // Panes in background tabs are reset as well, so none enters the new layout with an offset taken
  // under the old one. Tabs without a pane tree are skipped.
  for (auto& tab : app.tabs.tabs) {
    if (PaneTree* tree = tab.content.tree()) {
      std::vector<PaneId> ids;
      panel::collect_leaf_ids(*tree, ids);
      for (PaneId id : ids) {
        EditorPane* pane = panel::find_leaf(*tree, id);
        pane->hscroll = 0;
        pane->top_segment = 0;
      }
    }
  }
  persist_config(app);
}

void step_indent(EditorApp& app, std::int64_t step) {
  // Any step past the range lands on its end; bounding it first keeps the sum from overflowing.
  const auto current = static_cast<std::int64_t>(std::min<std::uint64_t>(app.indent_width, 8));
  const std::int64_t bounded = std::clamp<std::int64_t>(step, -8, 8);
  // From 4, a step of -100 is bounded to -8, giving -4, which lands on 1. From 8, a step of +1
  // lands on 8 again and returns without a write.
  const auto next = static_cast<std::uint64_t>(std::clamp<std::int64_t>(current + bounded, 1, 8));
  if (next == app.indent_width) return;
  app.indent_width = next;
  persist_config(app);
}

void apply_theme_by_name(EditorApp& app, std::string_view name) {
  auto loaded = theme::load("vessmer-editor", name);
  if (!loaded) {
    // A string_view need not end in a null character, so its length is passed along with the
    // pointer.
    std::fprintf(stderr, "vessmer-editor: theme '%.*s': %s\n", static_cast<int>(name.size()),
                 name.data(), loaded.error().message().c_str());
    return;
  }
  app.theme = std::move(*loaded);
  persist_config(app);
}

void cycle_theme(EditorApp& app) {
  if (app.theme_names.size() < 2) return;
  // next_name may yield nothing, in which case the current theme stays.
  if (const auto next = theme::next_name(app.theme_names, app.theme.name))
    apply_theme_by_name(app, *next);
}

}  // namespace editor_app
