/*
 * Describes the settings as rows of controls that carry messages, and holds the setters that
 * change the window's values. Building the rows changes nothing; a control only names the message
 * to send. Opening the page records the current values, saving discards that record, and
 * dismissing feeds it back through the same setters. The setters keep values in range, refresh
 * what depends on them and persist the configuration themselves.
 */
#include "vessmer-editor/src/app/settings.hpp"

#include <algorithm>
#include <cstdio>

#include "vessmer-editor/src/app/geometry.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace editor_app {
namespace {

constexpr std::string_view kSyntaxHelp = "Changes the **current file** only, and isn't saved.";
constexpr std::string_view kBasicHelp =
    "In BASIC files, a new line starts with its line number: **Enter** at the end of a numbered "
    "line numbers the line below, at its start the line above.\n\nA blank line stays blank; "
    "**⌘↩** always starts a numbered line, even from a blank one. If there is no free number, "
    "the new line gets none and the status bar says why. Nothing is renumbered.";

// `%g` drops trailing zeros: 15.0 reads "15" and 12.5 reads "12.5".
std::string number_text(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

// Nothing while a host tab is active, because such a tab has no document; `apply_settings` then
// leaves the syntax choice alone.
std::optional<SyntaxChoice> focused_syntax(const EditorApp& app) {
  if (active_host_tab(app)) return std::nullopt;
  return focused_document(app).syntax_choice;
}

}  // namespace

std::vector<setting_control::Choice> theme_choices(const EditorApp& app) {
  std::vector<setting_control::Choice> out;
  for (const auto& name : app.theme_names) {
    out.push_back({name, message::SetTheme{name}, name == app.theme.name});
  }
  // A current theme missing from the list is added at the end, so the menu still has an entry
  // marked current.
  if (std::find(app.theme_names.begin(), app.theme_names.end(), app.theme.name) ==
      app.theme_names.end()) {
    out.push_back({app.theme.name, message::SetTheme{app.theme.name}, true});
  }
  return out;
}

std::vector<setting_control::Choice> syntax_choices(const EditorApp& app) {
  std::vector<setting_control::Choice> out;
  if (active_host_tab(app)) return out;
  const EditorDocument& document = focused_document(app);
  // A copy, so that the fallback below affects only which entry is marked and not the document.
  SyntaxChoice choice = document.syntax_choice;
  // A stored language id the registry does not know would match no entry, so Auto is marked
  // instead.
  if (const auto* l = std::get_if<syntax_choice::Language>(&choice);
      l && !vessmer_text::lang::by_id(l->id))
    choice = syntax_choice::Auto{};
  const std::string detected =
      document.language ? std::string(document.language->display_name) : std::string("Plain");
  out.push_back({"Auto (" + detected + ")", message::SetSyntax{syntax_choice::Auto{}},
                 std::holds_alternative<syntax_choice::Auto>(choice)});
  out.push_back({"Plain", message::SetSyntax{syntax_choice::Plain{}},
                 std::holds_alternative<syntax_choice::Plain>(choice)});
  for (const auto& language : vessmer_text::lang::LANGUAGES) {
    const auto* l = std::get_if<syntax_choice::Language>(&choice);
    out.push_back({std::string(language.display_name),
                   message::SetSyntax{syntax_choice::Language{std::string(language.id)}},
                   l != nullptr && l->id == language.id});
  }
  return out;
}

// Rows hold string views for key, label and help, so these must point to text that outlives the
// rows, as the literals and the constants above do.
std::vector<SettingsRow> settings_schema(const EditorApp& app) {
  using namespace setting_control;
  std::vector<SettingsRow> rows;
  rows.push_back({Steps{number_text(app.font_size),
                        {{"-", message::ZoomBy{-1.0f}},
                         {"+", message::ZoomBy{1.0f}},
                         {"Reset", message::ResetZoom{}}}},
                  "font_size", "Font size", std::nullopt});
  rows.push_back({Menu{theme_choices(app)}, "theme", "Theme", std::nullopt});
  rows.push_back({Segments{{{"STANDARD", message::SetKeymapProfile{0}, app.keymap_profile == 0},
                            {"VIM", message::SetKeymapProfile{1}, app.keymap_profile == 1}}},
                  "keymap", "Keymap", std::nullopt});
  rows.push_back({Steps{std::to_string(app.indent_width) + " spaces",
                        {{"-", message::IndentWidthBy{-1}}, {"+", message::IndentWidthBy{1}}}},
                  "indent", "Indent", std::nullopt});
  rows.push_back({Segments{{{"Soft wrap", message::SetWrap{true}, app.wrap},
                            {"Scroll", message::SetWrap{false}, !app.wrap}}},
                  "wrap", "Long lines", std::nullopt});
  // A toggle holds a function instead of a finished message, because the message depends on the
  // state it is switched to.
  rows.push_back({Toggle{[](bool on) -> EditorMessage { return message::SetMenuBarShown{on}; },
                         app.show_menu_bar},
                  "menu_bar", "Menu bar", std::nullopt});
  rows.push_back({Menu{syntax_choices(app)}, "syntax", "Syntax", kSyntaxHelp});
  rows.push_back({Toggle{[](bool on) -> EditorMessage { return message::SetBasicLineNumbers{on}; },
                         app.basic_auto_line_numbers},
                  "basic_auto_line_numbers", "BASIC line numbers", kBasicHelp});
  return rows;
}

void open_settings(EditorApp& app) {
  // Taken before the page is shown, so it holds the values from before any preview; calling this
  // again replaces it with the values of that moment.
  app.settings_snapshot = SettingsSnapshot{
      app.font_size,     app.theme.name,     app.indent_width,    app.wrap,
      app.show_menu_bar, app.keymap_profile, focused_syntax(app), app.tabs.grouping_snapshot(),
      app.tab_colours};
  app.settings_open = true;
}

void save_settings(EditorApp& app) {
  app.settings_open = false;
  // The previewed values are already live, so saving only drops the record; a later dismiss then
  // has nothing to put back.
  app.settings_snapshot.reset();
  app.colour_picker.reset();
  persist_config(app);
}

void dismiss_settings(EditorApp& app) {
  app.settings_open = false;
  app.colour_picker.reset();
  if (!app.settings_snapshot) return;
  // Moved out and cleared first, so the values stay available locally while the setters run and
  // the window no longer holds a snapshot.
  SettingsSnapshot snapshot = std::move(*app.settings_snapshot);
  app.settings_snapshot.reset();
  app.tabs.restore_grouping(snapshot.groups);
  app.tab_colours = std::move(snapshot.tab_colours);
  apply_settings(app, EditorSettings{snapshot.syntax_choice, snapshot.theme_name,
                                     snapshot.font_size, snapshot.indent_width, snapshot.wrap,
                                     snapshot.keymap_profile, snapshot.show_menu_bar});
}

EditorSettings current_settings(const EditorApp& app) {
  return EditorSettings{focused_syntax(app), app.theme.name, app.font_size,
                        app.indent_width,    app.wrap,       app.keymap_profile,
                        app.show_menu_bar};
}

void apply_settings(EditorApp& app, const EditorSettings& settings) {
  // Loading is skipped when the name is unchanged; when a load fails, the current theme stays and
  // the other settings are still applied.
  if (settings.theme_name != app.theme.name) apply_theme_by_name(app, settings.theme_name);
  set_font_size(app, settings.font_size);
  // Held to 1 through 8: 0 becomes 1 and 12 becomes 8.
  app.indent_width = std::clamp<std::uint64_t>(settings.indent_width, 1, 8);
  set_keymap_profile(app, settings.keymap_profile);
  set_wrap(app, settings.wrap);
  set_menu_bar_shown(app, settings.show_menu_bar);
  if (settings.syntax_choice && !active_host_tab(app))
    focused_document_mut(app).syntax_choice = *settings.syntax_choice;
  // The setters above persist their own changes, but the indent width and syntax choice are
  // assigned directly.
  persist_config(app);
}

// Holds the size to 8 through 40, so 50 becomes 40. The cell is measured at the clamped size and
// stored before the rows are recomputed.
void set_font_size(EditorApp& app, float size) {
  app.font_size = std::clamp(size, 8.0f, 40.0f);
  const auto cell = theme::cell_metrics(theme::hack_regular(), app.font_size);
  app.cell_width = cell.width;
  app.line_height = cell.line_height;
  recompute_rows(app);
  fit_explorer_rows(app);
  persist_config(app);
}

void set_keymap_profile(EditorApp& app, std::uint8_t profile) {
  if (profile == app.keymap_profile) return;
  // Profile 0 takes panes in every tab out of the Visual modes: mode 4 becomes Normal, while
  // Insert, Command and Search, at 3 or below, are kept. Host tabs have no tree and are passed
  // over.
  if (profile == 0) {
    for (auto& tab : app.tabs.tabs) {
      if (PaneTree* tree = tab.content.tree()) {
        panel::PaneTree<EditorPane>& t = *tree;
        std::vector<PaneId> ids;
        panel::collect_leaf_ids(t, ids);
        for (PaneId id : ids) {
          // Not checked for null, since the id was just collected from this same tree.
          EditorPane* pane = panel::find_leaf(t, id);
          if (pane->mode > kModeSearch) pane->mode = kModeNormal;
        }
      }
    }
  }
  app.keymap_profile = profile;
  persist_config(app);
}

// Resets the horizontal scroll and top segment of every pane, even if the setting is unchanged;
// `top_line` is kept, so each pane stays at the same line.
void set_wrap(EditorApp& app, bool on) {
  app.wrap = on;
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
  const auto current = static_cast<std::int64_t>(app.indent_width);
  // Added as signed numbers, so that width 1 with step -1 gives 0 and is raised to 1. Unsigned
  // arithmetic would wrap for larger negative steps and end at 8.
  const auto next = static_cast<std::uint64_t>(std::clamp<std::int64_t>(current + step, 1, 8));
  // At either limit the width stays the same and nothing is persisted.
  if (next == app.indent_width) return;
  app.indent_width = next;
  persist_config(app);
}

void apply_theme_by_name(EditorApp& app, std::string_view name) {
  auto loaded = theme::load("vessmer-editor", name);
  if (!loaded) {
    // The name is a view that need not end in a zero byte, so its length is passed to the format.
    std::fprintf(stderr, "vessmer-editor: theme '%.*s': %s\n", static_cast<int>(name.size()),
                 name.data(), loaded.error().message().c_str());
    return;
  }
  app.theme = std::move(*loaded);
  persist_config(app);
}

void cycle_theme(EditorApp& app) {
  // Does nothing when there is no next name.
  if (const auto next = theme::next_name(app.theme_names, app.theme.name))
    apply_theme_by_name(app, *next);
}

}  // namespace editor_app
