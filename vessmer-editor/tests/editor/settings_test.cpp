// The settings rows both settings surfaces draw, the page's preview and Dismiss, and the
// setters behind the settings messages.
#include "vessmer-editor/tests/editor/support.hpp"

#include "vessmer-editor/src/app/messages/settings.hpp"

namespace editor_test {
namespace settings_test {

// Reads the rows that settings_schema builds from the current state, then drives the settings page
// and the setters by message. Opening the page keeps a snapshot: a second ToggleSettings puts the
// earlier values back, while SaveSettings drops the snapshot and keeps the changes. The row lookup
// returns a reference into the caller's vector, so that vector must outlive it. Tests that look at
// config_dirty set persist_mode to 2 first.
const SettingsRow& row(const std::vector<SettingsRow>& rows, std::string_view key) {
  for (const auto& r : rows) {
    if (r.key == key) return r;
  }
  // ADD_FAILURE only records the failure and carries on. There is no row to refer to, so abort
  // ends the whole test program here.
  ADD_FAILURE() << "no row " << key;
  std::abort();
}

TEST(SettingsSchema, EightRowsInOrder) {
  EditorApp app = window();
  const auto rows = settings_schema(app);
  std::vector<std::string_view> keys;
  for (const auto& r : rows) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"font_size", "theme", "keymap", "indent", "wrap",
                                                 "menu_bar", "syntax", "basic_auto_line_numbers"}));
  EXPECT_EQ(row(rows, "indent").label, "Indent");
  // std::get throws when the row holds another kind of control, so the kind is checked along with
  // the value.
  EXPECT_EQ(std::get<setting_control::Steps>(row(rows, "indent").control).value, "4 spaces");
  EXPECT_EQ(row(rows, "syntax").help,
            std::optional<std::string_view>("Changes the **current file** only, and isn't saved."));
  EXPECT_FALSE(row(rows, "theme").help.has_value());
  const auto& toggle = std::get<setting_control::Toggle>(row(rows, "menu_bar").control);
  EXPECT_TRUE(toggle.on);
  // The toggle builds a message for the wanted state; nothing is sent to the window here.
  EXPECT_FALSE(std::get<message::SetMenuBarShown>(toggle.message(false)).shown);
}

TEST(SettingsSchema, WrapSegmentsAndMissingTheme) {
  EditorApp app = window();
  for (const bool wrap : {true, false}) {
    run(app, message::SetWrap{wrap});
    // Built anew in each pass, because the rows describe the state at the time of the call.
    const auto rows = settings_schema(app);
    const auto& segments = std::get<setting_control::Segments>(row(rows, "wrap").control).segments;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].label, "Soft wrap");
    EXPECT_EQ(segments[0].lit, wrap);
    EXPECT_EQ(segments[1].lit, !wrap);
  }
  // Written directly, since SetTheme changes nothing for a name it can't load. The menu must still
  // offer the current name, and only once.
  app.theme.name = "removed-theme";
  const auto rows = settings_schema(app);
  const auto& choices = std::get<setting_control::Menu>(row(rows, "theme").control).choices;
  EXPECT_EQ(std::count_if(choices.begin(), choices.end(),
                          [](const auto& c) { return c.label == "removed-theme"; }),
            1);
}

TEST(SettingsSchema, NoSyntaxChoicesOnAHostTab) {
  EditorApp app = window();
  EXPECT_EQ(syntax_options(app).size(), 21u);
  EXPECT_EQ(syntax_options(app)[0].label, "Auto (Plain)");
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  EXPECT_TRUE(syntax_options(app).empty());
}

TEST(SettingsPage, ToggleTwicePutsEverythingBack) {
  EditorApp app = window();
  run(app, message::NewTab{});
  // The id is the key for tab_colours below, while the group is set through the tab's index.
  const TabId tab = app.tabs.tabs[1].id;
  run(app, message::ToggleSettings{});
  EXPECT_TRUE(app.settings_open);
  run(app, message::ZoomBy{3});
  run(app, message::IndentWidthBy{2});
  run(app, message::SetWrap{true});
  run(app, message::SetKeymapProfile{0});
  run(app, message::SetMenuBarShown{false});
  run(app, message::SetSyntax{syntax_choice::Plain{}});
  // Colours and groups are changed without a message, and closing by toggle must still undo them.
  // The tab itself stays open and only loses its group.
  app.tab_colours[tab] = 3;
  app.tabs.groups.push_back(tabs::TabGroup{std::nullopt, "G", 9, 0, false});
  app.tabs.tabs[1].group = 9;
  run(app, message::ToggleSettings{});
  EXPECT_FALSE(app.settings_open);
  // These are the values the window had before the page opened; the indent width, for one, goes
  // from 4 to 6 and back to 4.
  EXPECT_FLOAT_EQ(app.font_size, 15);
  EXPECT_EQ(app.indent_width, 4u);
  EXPECT_FALSE(app.wrap);
  EXPECT_EQ(app.keymap_profile, 1u);
  EXPECT_TRUE(app.show_menu_bar);
  EXPECT_TRUE(std::holds_alternative<syntax_choice::Auto>(focused_document(app).syntax_choice));
  EXPECT_TRUE(app.tab_colours.empty());
  EXPECT_TRUE(app.tabs.groups.empty());
  EXPECT_FALSE(app.tabs.tabs[1].group.has_value());
}

TEST(SettingsPage, SaveKeepsAndPersistsDismissWithoutOpenOnlyClosesThePicker) {
  EditorApp app = window();
  app.persist_mode = 2;
  run(app, message::ToggleSettings{});
  run(app, message::IndentWidthBy{1});
  // The indent change has already marked the config dirty, so the flag is cleared to show that
  // SaveSettings sets it by itself.
  app.config_dirty = false;
  run(app, message::SaveSettings{});
  EXPECT_FALSE(app.settings_open);
  EXPECT_FALSE(app.settings_snapshot.has_value());
  EXPECT_EQ(app.indent_width, 5u);
  EXPECT_TRUE(app.config_dirty);

  app.colour_picker = ColourPicker{};
  // Saving left no snapshot to go back to, so Dismiss closes the picker and the width stays 5.
  run(app, message::DismissSettings{});
  EXPECT_FALSE(app.colour_picker.has_value());
  EXPECT_EQ(app.indent_width, 5u);
}

TEST(SettingsSetters, BoundsAndPersisting) {
  // The width stays within 1 to 8, and the config is marked dirty only if the width really
  // changed. From 3, a step of -5 would give -2 and stops at 1, which is a change; from 1, a step
  // of -1 also ends at 1, which is none.
  const struct {
    std::uint64_t from;
    std::int64_t step;
    std::uint64_t want;
    bool persisted;
  } cases[] = {{1, -1, 1, false}, {8, 1, 8, false}, {3, -5, 1, true}, {4, 1, 5, true}};
  for (const auto& c : cases) {
    // A fresh window for each case, so a dirty flag from one can't leak into the next.
    EditorApp app = window();
    app.persist_mode = 2;
    app.indent_width = c.from;
    run(app, message::IndentWidthBy{c.step});
    EXPECT_EQ(app.indent_width, c.want) << c.from << " " << c.step;
    EXPECT_EQ(app.config_dirty, c.persisted) << c.from << " " << c.step;
  }
  EditorApp app = window();
  // Steps far past either end stop at 40 and 8.
  run(app, message::ZoomBy{100});
  EXPECT_FLOAT_EQ(app.font_size, 40);
  run(app, message::ZoomBy{-100});
  EXPECT_FLOAT_EQ(app.font_size, 8);
  run(app, message::ResetZoom{});
  EXPECT_FLOAT_EQ(app.font_size, 15);
}

TEST(SettingsSetters, ThemesByName) {
  EditorApp app = window();
  // With a single name, first and last would be the same and the wrap check below would prove
  // nothing.
  ASSERT_GE(app.theme_names.size(), 2u);
  run(app, message::SetTheme{"no-such-theme-anywhere"});
  EXPECT_EQ(app.theme.name, "neon-retro") << "a failed load changes nothing";
  run(app, message::SetTheme{app.theme_names.back()});
  EXPECT_EQ(app.theme.name, app.theme_names.back());
  run(app, message::CycleTheme{});
  EXPECT_EQ(app.theme.name, app.theme_names.front()) << "after the last name comes the first";
}

TEST(SettingsSetters, StandardKeymapLeavesVisualModes) {
  EditorApp app = window("abc");
  // The mode is set straight on the pane, so the return to kModeNormal must come from the profile
  // change.
  focused_leaf_mut(app).mode = 5;
  run(app, message::SetKeymapProfile{0});
  EXPECT_EQ(focused_leaf(app).mode, kModeNormal);
  EXPECT_EQ(app.keymap_profile, 0u);
}

}  // namespace settings_test
}  // namespace editor_test
