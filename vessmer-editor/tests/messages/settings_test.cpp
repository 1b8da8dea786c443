// Applying the editor settings record, the settings page's preview with Save and Dismiss,
// and the choices of the Theme and Syntax rows.
#include <algorithm>
#include <functional>

#include "vessmer-editor/src/app/files/strip_edits.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app/messages/strip_messages.hpp"
#include "vessmer-editor/tests/messages/support.hpp"

namespace messages_test {
namespace settings_test {

// Everything a Dismiss must put back.
struct Fields {
  float font_size;
  std::uint8_t keymap_profile;
  std::string theme;
  std::uint64_t indent_width;
  bool wrap;
  bool show_menu_bar;
  SyntaxChoice syntax;
  bool basic_auto_line_numbers;
  std::vector<tabs::TabGroup> groups;
  std::vector<std::optional<tabs::GroupId>> memberships;
  std::unordered_map<TabId, unsigned> tab_colours;
  std::size_t visible_rows;
  // The defaulted comparison takes in each member, so a setting added here is compared without
  // further work, provided fields() also fills it.
  bool operator==(const Fields&) const = default;
};

// Copies the values out, so the result stays as it was while the window changes. The syntax choice
// and the visible rows come from the focused document and pane, so two results are comparable only
// with the same tab in front.
Fields fields(const EditorApp& app) {
  Fields f{app.font_size,
           app.keymap_profile,
           app.theme.name,
           app.indent_width,
           app.wrap,
           app.show_menu_bar,
           focused_document(app).syntax_choice,
           app.basic_auto_line_numbers,
           app.tabs.groups,
           {},
           app.tab_colours,
           focused_leaf(app).visible_rows};
  // Membership is kept per tab in strip order, because the group list alone does not tell which
  // tabs belong to a group.
  for (const auto& tab : app.tabs.tabs) f.memberships.push_back(tab.group);
  return f;
}

// Three tabs, the first two grouped, in a window of known size.
EditorApp settings_window() {
  // The window brings the first tab and the two calls add a.s and b.s. The last tab, b.s, ends up
  // active and outside the group, which leaves it free for the cases that colour it or drop it on
  // the group.
  EditorApp app = window("ten\nlines\n");
  open_tab(app, Path("/work/a.s"));
  open_tab(app, Path("/work/b.s"));
  resize(app, 900, 700);
  app.tabs.update(tabs::message::GroupTabs{app.tabs.tabs[0].id, app.tabs.tabs[1].id});
  app.tabs.activate(2);
  return app;
}

TEST(SettingsPreview, DismissPutsEveryFieldBack) {
  // Each case pairs a label for failure output with a change made through the same messages the
  // window handles. The changes run after the settings page has opened, so they count as preview.
  const struct {
    const char* field;
    std::function<void(EditorApp&)> change;
  } cases[] = {
      {"font size", [](EditorApp& a) { run(a, message::ZoomBy{4}); }},
      {"keymap", [](EditorApp& a) { run(a, message::SetKeymapProfile{0}); }},
      {"theme", [](EditorApp& a) { run(a, message::CycleTheme{}); }},
      {"indent", [](EditorApp& a) { run(a, message::IndentWidthBy{3}); }},
      {"wrap", [](EditorApp& a) { run(a, message::SetWrap{true}); }},
      {"menu bar", [](EditorApp& a) { run(a, message::SetMenuBarShown{false}); }},
      {"syntax", [](EditorApp& a) { run(a, message::SetSyntax{syntax_choice::Plain{}}); }},
      {"BASIC line numbers", [](EditorApp& a) { run(a, message::SetBasicLineNumbers{false}); }},
      {"group colour",
       [](EditorApp& a) {
         // The group's id is read when the case runs, since it exists only once settings_window()
         // has built the window.
         run(a, message::SetColor{kColourGroup, a.tabs.groups[0].id, true, 4});
       }},
      {"group collapsed",
       [](EditorApp& a) { run(a, message::ToggleGroupCollapsed{a.tabs.groups[0].id}); }},
      {"ungrouped", [](EditorApp& a) { run(a, message::UngroupAllTabs{}); }},
      {"tab colour",
       [](EditorApp& a) {
         run(a, message::SetColor{kColourTab, a.tabs.tabs[2].id, true, 1});
       }},
      {"grouped by a drop",
       [](EditorApp& a) {
         // Selecting the third tab arms its drag, entering the group records the target, and
         // end_strip_drag applies the drop. The order matters: without an armed drag the release
         // would do nothing. Activating index 2 afterwards settles which tab fields() reads.
         run(a, message::SelectTab{2});
         run(a, message::DropTargetEntered{kDropOnGroup, a.tabs.groups[0].id});
         end_strip_drag(a);
         a.tabs.activate(2);
       }},
      {"everything at once",
       [](EditorApp& a) {
         // Nine changes in one preview, which a single Dismiss has to undo together. Here the zoom
         // and indent steps go down, where the single cases above go up.
         for (EditorMessage m : std::vector<EditorMessage>{
                  message::ZoomBy{-3}, message::SetKeymapProfile{0}, message::CycleTheme{},
                  message::IndentWidthBy{-2}, message::SetWrap{true},
                  message::SetMenuBarShown{false}, message::SetSyntax{syntax_choice::Language{"c"}},
                  message::SetBasicLineNumbers{false}, message::UngroupAllTabs{}})
           run(a, m);
       }},
  };
  for (const auto& c : cases) {
    // A second ToggleSettings closes the page just as DismissSettings does, so both ways must
    // restore the same values.
    for (const bool by_toggle : {false, true}) {
      EditorApp app = settings_window();
      const Fields before = fields(app);
      run(app, message::ToggleSettings{});
      ASSERT_TRUE(app.settings_open);
      c.change(app);
      // Guards against an empty pass: if the change had no effect, the comparison after closing
      // would succeed without anything being put back.
      ASSERT_NE(fields(app), before) << c.field << ": the change must show before Dismiss";
      app.config_dirty = false;
      run(app, by_toggle ? EditorMessage{message::ToggleSettings{}}
                         : EditorMessage{message::DismissSettings{}});
      EXPECT_FALSE(app.settings_open) << c.field;
      // The snapshot must go with the page, or a later Dismiss could bring back values from this
      // round.
      EXPECT_FALSE(app.settings_snapshot.has_value()) << c.field;
      EXPECT_TRUE(fields(app) == before) << c.field << (by_toggle ? " (toggle)" : " (dismiss)");
    }
  }
}

// Save and Dismiss both end the preview and drop the snapshot, but Save leaves the changed values
// in place and persists them.
TEST(SettingsPreview, SaveKeepsThePreviewAndClosesThePopup) {
  EditorApp app = settings_window();
  run(app, message::ToggleSettings{});
  run(app, message::SetBasicLineNumbers{false});
  run(app, message::OpenColorPicker{kColourGroup, app.tabs.groups[0].id});
  // The popup has to be open here, otherwise finding it closed after the save would prove nothing.
  ASSERT_TRUE(app.colour_picker.has_value());
  // persists() clears the dirty flag first, so what it reports comes from SaveSettings and not
  // from the preview messages before it.
  EXPECT_TRUE(persists(app, message::SaveSettings{}));
  EXPECT_FALSE(app.settings_open);
  EXPECT_FALSE(app.colour_picker.has_value());
  EXPECT_FALSE(app.settings_snapshot.has_value());
  EXPECT_FALSE(app.basic_auto_line_numbers);
  // A later Dismiss has no snapshot: it only closes.
  run(app, message::DismissSettings{});
  EXPECT_FALSE(app.basic_auto_line_numbers);
}

TEST(ApplySettings, ValuesAreBoundedAndTakeEffect) {
  const struct {
    std::uint64_t indent;
    // The width is held within 1 to 8: 0 becomes 1 and 9 becomes 8. The largest 64-bit value must
    // also give 8; read as a signed number it would be -1 and end at the wrong bound.
    std::uint64_t want;
  } cases[] = {{0, 1}, {1, 1}, {5, 5}, {8, 8}, {9, 8}, {~0ull, 8}};
  for (const auto& c : cases) {
    EditorApp app = window();
    // The record starts from the window's current settings, so the indent width is the one value
    // the case sets.
    EditorSettings s = focused_syntax(app);
    s.indent_width = c.indent;
    apply_settings(app, s);
    EXPECT_EQ(app.indent_width, c.want) << c.indent;
  }
}

TEST(ApplySettings, WrapResetsScrollsOnlyWhenItChanges) {
  for (const bool toggle : {false, true}) {
    EditorApp app = window("a long line");
    open_tab(app, Path("/work/x.c"), "x");
    // Both tabs get scroll values other than 0, so a reset can be told from a value that was kept.
    for (auto& tab : app.tabs.tabs) {
      EditorPane& pane = *panel::find_leaf(*tab.content.tree(), tab.content.focused);
      pane.hscroll = 7;
      pane.top_segment = 2;
    }
    EditorSettings s = focused_syntax(app);
    // With toggle false the record repeats the current wrap value. Applying it must then leave the
    // scroll positions alone, though the record as a whole is still applied.
    s.wrap = toggle ? !app.wrap : app.wrap;
    apply_settings(app, s);
    // The tab in the background is checked too, because wrap is one setting for the whole window.
    for (const auto& tab : app.tabs.tabs) {
      const EditorPane& pane = *panel::find_leaf(*tab.content.tree(), tab.content.focused);
      EXPECT_EQ(pane.hscroll, toggle ? 0u : 7u) << toggle;
      EXPECT_EQ(pane.top_segment, toggle ? 0u : 2u) << toggle;
    }
  }
}

TEST(ApplySettings, UnknownThemeKeepsTheThemeAndAppliesTheRest) {
  EditorApp app = window();
  const std::string theme = app.theme.name;
  EditorSettings s = focused_syntax(app);
  // The unknown name is set together with values for the other settings, so a failed theme lookup
  // that ended apply_settings early would show in the checks below.
  s.theme = "no-such-theme-anywhere";
  s.font_size = 20;
  s.keymap_profile = 0;
  s.indent_width = 2;
  s.wrap = true;
  s.syntax = syntax_choice::Plain{};
  // Cleared just before the call, so the final check sees only what apply_settings itself did.
  app.config_dirty = false;
  apply_settings(app, s);
  EXPECT_EQ(app.theme.name, theme);
  EXPECT_FLOAT_EQ(app.font_size, 20);
  EXPECT_EQ(app.keymap_profile, 0u);
  EXPECT_EQ(app.indent_width, 2u);
  EXPECT_TRUE(app.wrap);
  EXPECT_TRUE(std::holds_alternative<syntax_choice::Plain>(focused_document(app).syntax_choice));
  EXPECT_TRUE(app.config_dirty);
}

TEST(ApplySettings, HostTabReportsAutoAndKeepsEverySyntax) {
  EditorApp app = window();
  focused_document_mut(app).syntax_choice = syntax_choice::Plain{};
  // The id is kept because the focused document can no longer be used to reach this one once the
  // host tab is in front.
  const DocumentId document = focused_leaf(app).document;
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  EditorSettings s = focused_syntax(app);
  EXPECT_TRUE(std::holds_alternative<syntax_choice::Auto>(s.syntax));
  // The record now says Auto while the document behind says Plain. Applying it must not write that
  // Auto into the document, so the choice is looked up by id afterwards.
  apply_settings(app, s);
  EXPECT_TRUE(
      std::holds_alternative<syntax_choice::Plain>(app.documents.at(document).syntax_choice));
  EXPECT_TRUE(syntax_options(app).empty());
}

std::vector<std::string> labels(const std::vector<SettingOption>& options) {
  std::vector<std::string> out;
  for (const auto& o : options) out.push_back(o.label);
  return out;
}

// Returns a list rather than one label, so that no selection, or more than one, shows up as a
// mismatch.
std::vector<std::string> selected(const std::vector<SettingOption>& options) {
  std::vector<std::string> out;
  for (const auto& o : options) {
    if (o.selected) out.push_back(o.label);
  }
  return out;
}

TEST(SyntaxOptions, AutoFirstThenTheRegistryThenPlain) {
  EditorApp app = window();
  // The exact order is pinned: a language added to the registry, moved or renamed there needs the
  // same change in this list. The new document has no detected language, hence "Auto (Plain)".
  const std::vector<std::string> expected{
      "Auto (Plain)", "6502", "45GS02",     "6502 (ACME)", "68000", "BASIC",  "BASIC 65",
      "Bash",         "Zsh",  "Fish",       "YAML",        "JSON",  "Python", "Perl",
      "HTML",         "PHP",  "JavaScript", "CSS",         "Rust",  "C",      "Plain"};
  EXPECT_EQ(labels(syntax_options(app)), expected);

  const struct {
    SyntaxChoice choice;
    std::vector<std::string> selected;
  } cases[] = {
      {syntax_choice::Auto{}, {"Auto (Plain)"}},
      {syntax_choice::Plain{}, {"Plain"}},
      {syntax_choice::Language{"rust"}, {"Rust"}},
      {syntax_choice::Language{"no-such-language"}, {}},
  };
  // An unknown language id selects no row at all; it does not fall back to Auto or Plain.
  for (const auto& c : cases) {
    focused_document_mut(app).syntax_choice = c.choice;
    EXPECT_EQ(selected(syntax_options(app)), c.selected);
  }
  // The first label keeps saying what detection found while an override is in force.
  focused_document_mut(app).language = vessmer_text::lang::by_id("rust");
  focused_document_mut(app).syntax_choice = syntax_choice::Plain{};
  EXPECT_EQ(syntax_options(app).front().label, "Auto (Rust)");
  // Auto takes row 0, so row 1 must carry the id of the registry's first language. A message of
  // another type would make std::get throw and fail the test.
  const auto picked = std::get<message::SetSyntax>(syntax_options(app)[1].message);
  EXPECT_EQ(std::get<syntax_choice::Language>(picked.choice).id,
            vessmer_text::lang::LANGUAGES[0].id);
}

TEST(ThemeOptions, CurrentThemeIsAlwaysThereAndSelected) {
  EditorApp app = window();
  // The names are deliberately unsorted, so keeping the order and sorting give different results.
  app.theme_names = {"beta", "alpha", "delta"};
  const struct {
    std::string current;
    std::vector<std::string> labels;
  } cases[] = {
      {"alpha", {"beta", "alpha", "delta"}},           // listed: the list keeps its order
      {"gamma", {"alpha", "beta", "delta", "gamma"}},  // missing: added, the list sorted
      {"Zeta", {"Zeta", "alpha", "beta", "delta"}},    // byte order puts capitals first
  };
  // The cases share one window. "gamma" is added in the second case and absent from the third, so
  // theme_options must not store the added name in app.theme_names.
  for (const auto& c : cases) {
    app.theme.name = c.current;
    const auto options = theme_options(app);
    EXPECT_EQ(labels(options), c.labels) << c.current;
    EXPECT_EQ(selected(options), std::vector<std::string>{c.current});
    // The label doubles as the theme name in the message, so the two must not drift apart.
    for (const auto& o : options) EXPECT_EQ(std::get<message::SetTheme>(o.message).name, o.label);
  }
}

}  // namespace settings_test
}  // namespace messages_test
