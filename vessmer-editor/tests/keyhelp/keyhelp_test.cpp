// The keyboard help: rows from the key-binding table for each platform and profile, the
// panel's measures, category stepping and the overlay's own keys.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "toolkit/src/simulator.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/keyhelp/key_bindings.hpp"
#include "vessmer-editor/src/render/help_overlay.hpp"
#include "vessmer-editor/src/render/page_card.hpp"
#include "vessmer-editor/src/render/settings_pieces.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace keyhelp_test {

using keyhelp::Category;

// Names for two bare bool parameters: kMac is simply "no Ctrl" and kStandard "no Vim". The calls
// take the platform first and the profile second; both are bool, so a swapped pair would still
// compile and ask for other rows.
constexpr bool kCtrl = true, kMac = false, kVim = true, kStandard = false;

// Keeps the order of help_rows, so an index into the result is the index of the row itself. The
// texts are copied out, so the result does not depend on the rows it was read from.
std::vector<std::string> keys_of(Category c, bool ctrl, bool vim) {
  std::vector<std::string> out;
  for (const auto& row : keyhelp::help_rows(c, ctrl, vim)) out.push_back(row.keys);
  return out;
}

TEST(HelpRows, RowCountsPerCategory) {
  // Vim is the one category here whose count depends on the platform: 48 rows with Ctrl and 47 on
  // macOS. A row added to the help has to be counted in both columns.
  const struct {
    Category category;
    std::size_t with_ctrl, on_mac;
  } cases[] = {
      {Category::General, 13, 13},   {Category::TabStrip, 12, 12}, {Category::Windows, 4, 4},
      {Category::Workspace, 14, 14}, {Category::Review, 11, 11},   {Category::Standard, 38, 38},
      {Category::Vim, 48, 47},
  };
  for (const auto& c : cases) {
    // Each category is asked for under both profiles with the same expected count. The profile may
    // change the text of a row but must not add or drop one, so even the Vim list keeps its length
    // while Standard is active.
    for (const bool vim : {kStandard, kVim}) {
      EXPECT_EQ(keyhelp::help_rows(c.category, kCtrl, vim).size(), c.with_ctrl)
          << keyhelp::category_name(c.category);
      EXPECT_EQ(keyhelp::help_rows(c.category, kMac, vim).size(), c.on_mac)
          << keyhelp::category_name(c.category);
    }
  }
}

TEST(HelpRows, KeyTextsByPlatformAndProfile) {
  const struct {
    Category category;
    // Counted from 0, while the failure message below counts from 1: index 39 is reported as row
    // 40. In the Vim list the macOS rows after that point move up by one, so "A / Z / F" is index
    // 40 with Ctrl and 39 on macOS.
    std::size_t row;
    bool ctrl, vim;
    std::string keys;
  } cases[] = {
      {Category::TabStrip, 11, kCtrl, kStandard, "Ctrl+W"},
      {Category::TabStrip, 11, kCtrl, kVim, "Ctrl+Shift+W"},
      {Category::TabStrip, 11, kMac, kVim, "⌘W"},
      {Category::Windows, 0, kCtrl, kStandard, "Ctrl+Shift+Alt+N"},
      {Category::Windows, 0, kMac, kStandard, "⇧⌘N"},
      {Category::General, 4, kCtrl, kStandard, "Ctrl+Shift+Tab / Ctrl+Tab"},
      {Category::General, 4, kMac, kStandard, "⌘[ / ⌘]"},
      {Category::General, 7, kCtrl, kVim, "Ctrl+= / - / 0"},
      {Category::General, 9, kCtrl, kStandard, "Ctrl-click"},
      {Category::General, 9, kMac, kStandard, "⌘-click"},
      {Category::General, 12, kCtrl, kStandard, "( [ { \""},
      {Category::Review, 0, kCtrl, kStandard, "Compare Against… (View menu)"},
      {Category::Review, 0, kCtrl, kVim, ":compare"},
      {Category::Review, 7, kCtrl, kStandard, "Ctrl+Shift+D"},
      {Category::Review, 7, kCtrl, kVim, ":gdiff"},
      {Category::Review, 8, kCtrl, kVim, "]c / [c"},
      {Category::Review, 9, kCtrl, kStandard, "Alt+F7"},
      {Category::Standard, 18, kCtrl, kStandard, "Ctrl+Alt+F"},
      {Category::Standard, 33, kCtrl, kStandard, "Ctrl+Alt+← / →"},
      {Category::Standard, 31, kCtrl, kStandard, "Ctrl+\\"},
      {Category::Standard, 35, kCtrl, kStandard, ""},
      {Category::Vim, 28, kCtrl, kVim, "`{letter} / '{letter}"},
      {Category::Vim, 38, kCtrl, kVim, "Ctrl+Shift+C / X / V"},
      {Category::Vim, 39, kCtrl, kVim, "Ctrl-C / X · Ctrl-V"},
      {Category::Vim, 39, kMac, kVim, "⌘A / Z / F"},  // row 40 is left out on macOS
      {Category::Vim, 40, kCtrl, kVim, "Ctrl+Shift+A / Z / F"},
  };
  for (const auto& c : cases) {
    const auto keys = keys_of(c.category, c.ctrl, c.vim);
    // Guards the index in the next check. As a fatal assertion it ends the whole test, so the
    // cases after it are not tried.
    ASSERT_LT(c.row, keys.size());
    EXPECT_EQ(keys[c.row], c.keys) << keyhelp::category_name(c.category) << " row " << c.row + 1;
  }
  // The loop has already asserted index 35 for this same category, platform and profile, so both
  // reads below are in range. Row 35 has an empty key text and carries the cycle that the
  // description of row 34 speaks of.
  const auto standard = keyhelp::help_rows(Category::Standard, kCtrl, kStandard);
  EXPECT_EQ(standard[35].description, "HEAD↔working → index↔working → HEAD↔index");
  EXPECT_EQ(standard[34].description, "Git diff — press again to cycle");
}

TEST(KeyBindings, EveryRecordIsWellFormed) {
  // Walks the stored records themselves, before a platform or profile selects or respells them.
  for (const auto& b : keyhelp::key_bindings()) {
    EXPECT_FALSE(b.description.empty()) << b.keys;
    // A label record is written in Mac notation, with the command symbol.
    if (b.spelling != keyhelp::Spelling::AsWritten) {
      EXPECT_NE(b.keys.find("⌘"), std::string_view::npos) << b.keys;
    }
    // The commands field lists ids parted by single spaces. A doubled, leading or trailing space
    // would put an empty id in the list; an empty list passes both checks.
    EXPECT_EQ(b.commands.find("  "), std::string_view::npos) << b.keys;
    EXPECT_FALSE(b.commands.starts_with(' ') || b.commands.ends_with(' ')) << b.keys;
  }
}

TEST(KeyBindings, CommandsFindTheirKeys) {
  const struct {
    Category category;
    const char* command;
    bool ctrl, vim;
    const char* keys;  // nullptr: none
  } cases[] = {
      {Category::Standard, "delete-line", kCtrl, kStandard, "⇧⌘K"},
      {Category::Standard, "paste", kCtrl, kStandard, "⌘C / X / V"},
      {Category::Vim, "paste", kCtrl, kVim, "⌘C / X / V"},
      {Category::Vim, "close-fold", kCtrl, kVim, "za / zc / zo"},
      {Category::Review, "git-diff", kCtrl, kStandard, "⇧⌘D"},
      {Category::Review, "git-diff", kCtrl, kVim, ":gdiff"},
      {Category::General, "next-tab", kMac, kStandard, "⌘[ / ⌘]"},
      {Category::General, "next-tab", kCtrl, kStandard, "Ctrl+Shift+Tab / Ctrl+Tab"},
      {Category::Standard, "paste-after", kCtrl, kStandard, nullptr},
      {Category::Standard, "line", kCtrl, kStandard, nullptr},  // whole ids only
  };
  for (const auto& c : cases) {
    // The result is the stored record, so its keys are not respelled for the platform: delete-line
    // is expected as ⇧⌘K even with Ctrl. Where the platforms have separate records, as for
    // next-tab, the flag decides which one is found.
    const auto* b = keyhelp::binding_for(c.category, c.command, c.ctrl, c.vim);
    if (c.keys == nullptr) {
      EXPECT_EQ(b, nullptr) << c.command;
    } else {
      // Fatal, because the next line reads through the pointer.
      ASSERT_NE(b, nullptr) << c.command;
      EXPECT_EQ(b->keys, c.keys) << c.command;
    }
  }
}

TEST(HelpOverlay, ScaleAndPanelMeasures) {
  // The scale is not simply the size divided by 15. Size 12 gives 12 / 15 = 0.8, but 21 gives 1.2
  // and not 1.4, so above 15 the chrome grows half as fast as the text.
  EXPECT_FLOAT_EQ(editor_app::chrome_scale(15), 1);
  EXPECT_FLOAT_EQ(editor_app::chrome_scale(21), 1.2f);
  EXPECT_FLOAT_EQ(editor_app::chrome_scale(12), 0.8f);
  // The help shares the page card's measures; its rows stack below 520 × scale of content.
  struct Measures {
    // The panel is the window less 32, at most 900 and at least 1. The column is 160 × scale or
    // 0.32 of the panel, whichever is smaller: a 400 window gives 368 and 117.76, which leaves
    // 198.24 of content after the inset of 52.
    float panel_width, column_width, content_width;
    bool stacked;
  };
  const struct {
    // Without a known width the expected panel is 868, the same as for a window of 900.
    std::optional<float> window;
    float font_size;  // 27 is scale 1.4
    Measures expected;
  } cases[] = {
      {700, 15, {668, 160, 456, true}},           {1000, 15, {900, 160, 688, false}},
      {std::nullopt, 15, {868, 160, 656, false}}, {20, 15, {1, 0.32f, 1, true}},
      {400, 15, {368, 117.76f, 198.24f, true}},   {1000, 27, {900, 224, 624, true}},
  };
  for (const auto& c : cases) {
    editor_app::EditorApp app = app_fixture::window();
    app.window_width = c.window;
    app.font_size = c.font_size;
    const auto got = editor_render::page_measures(app);
    EXPECT_FLOAT_EQ(got.width, c.expected.panel_width) << c.window.value_or(-1);
    EXPECT_FLOAT_EQ(got.column, c.expected.column_width) << c.window.value_or(-1);
    // The floor of 1 matters for the 20 wide window, where the column and the inset exceed the
    // panel and the difference is negative.
    EXPECT_FLOAT_EQ(std::max(1.0f, got.width - got.column - editor_render::kPageContentInset),
                    c.expected.content_width)
        << c.window.value_or(-1);
    // The limit grows with the scale: at font size 27 the content of 624 is wider than 520 but
    // still stacks, since 520 × 1.4 is 728.
    EXPECT_EQ(editor_render::shortcut_rows_stacked(app), c.expected.stacked)
        << c.window.value_or(-1);
  }
}

TEST(HelpOverlay, CategoriesWrapAndNameTheirScrollAreas) {
  // The flag is true for a step forward. There are seven categories, so a step back from 0 has to
  // give 6 and a step forward from 6 has to give 0.
  EXPECT_EQ(editor_help::step_category(0, false), 6);
  EXPECT_EQ(editor_help::step_category(6, true), 0);
  EXPECT_EQ(editor_help::step_category(3, true), 4);
  EXPECT_EQ(editor_help::step_category(3, false), 2);
  // Listed by category index, the same order the page numbers use, so inserting a category shifts
  // the entries after it.
  const std::vector<std::string> ids = {
      "editor-help-general", "editor-help-tabs",     "editor-help-windows", "editor-help-workspace",
      "editor-help-review",  "editor-help-standard", "editor-help-vim"};
  for (std::uint8_t i = 0; i < 7; ++i) EXPECT_EQ(editor_help::scroll_id(i), ids[i]);
}

// The overlay is opened by setting the state directly, so these tests do not depend on the key or
// command that opens it.
editor_app::EditorApp help_window() {
  auto text = vessmer_text::TextDocument::create("");
  auto app = editor_app::new_app(std::move(*text), std::nullopt);
  app.help_open = true;
  return app;
}

TEST(HelpOverlay, OwnKeys) {
  using toolkit::Key;
  using toolkit::NamedKey;
  // Sets just the key and Shift and leaves the other fields at their defaults, so the help has to
  // decide from those two.
  auto press = [](NamedKey k, bool shift = false) {
    toolkit::KeyPressed p;
    p.key = Key::named(k);
    p.modifiers.shift = shift;
    return p;
  };
  const struct {
    toolkit::KeyPressed key;
    std::uint8_t from;
    std::optional<std::uint8_t> to;  // none: the key is not the help's
    bool open_after;
  } cases[] = {
      {press(NamedKey::Tab), 0, 1, true},        {press(NamedKey::Tab, true), 0, 6, true},
      {press(NamedKey::ArrowRight), 6, 0, true}, {press(NamedKey::ArrowLeft), 2, 1, true},
      {press(NamedKey::ArrowDown), 2, 2, true},  {press(NamedKey::ArrowUp), 2, 2, true},
      {press(NamedKey::Escape), 4, 4, false},    {press(NamedKey::Enter), 4, std::nullopt, true},
  };
  for (const auto& c : cases) {
    auto app = help_window();
    app.help_page = c.from;
    const auto task = editor_help::help_key(app, c.key);
    // A returned task means that the help took the key, even if the page stays the same, as with
    // ArrowDown on page 2. No value, as for Enter, leaves the key to the caller, and the page and
    // the overlay must then be unchanged.
    EXPECT_EQ(task.has_value(), c.to.has_value());
    EXPECT_EQ(app.help_page, c.to.value_or(c.from));
    EXPECT_EQ(app.help_open, c.open_after);
  }
}

TEST(HelpOverlay, ViewShowsTheCategoryAndSendsItsMessages) {
  auto app = help_window();
  // At 1000 wide and the normal scale the content is 688, above the limit of 520, so rows are not
  // stacked.
  app.window_width = 1000;
  app.keymap_profile = 1;
  app.help_page = 6;
  toolkit::ViewSimulator<editor_app::EditorMessage> sim(editor_help::help_overlay_view(app),
                                                        {1000, 4000});
  EXPECT_TRUE(sim.find_text("Vim — Vessmer Editor 0.5.0-alpha.15"));
  EXPECT_TRUE(sim.find_text("← / → or Tab: category · ↑ / ↓: scroll · Esc: close"));
  EXPECT_TRUE(sim.find(editor_help::scroll_id(6)));
  EXPECT_TRUE(sim.find_text("Ctrl-C / X · Ctrl-V"));
  // Single-line rows at this width: a key and its description share a line.
  const auto key = sim.find_text("h j k l"),
             description = sim.find_text("Move left / down / up / right");
  // Both lookups have to succeed before their positions are read.
  ASSERT_TRUE(key && description);
  EXPECT_FLOAT_EQ(key->y, description->y);
  EXPECT_GT(description->x, key->x);

  // The clicks only collect messages; nothing here applies them to the app. The view therefore
  // still shows the Vim page when Close is clicked, and also after the rebuild below.
  ASSERT_TRUE(sim.click_text("Review"));
  ASSERT_TRUE(sim.click_text("Close (Esc)"));
  const auto sent = sim.messages();
  // The messages come in click order, and the size is asserted before they are read by index.
  // Review is page 4.
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<editor_app::message::SetHelpPage>(sent[0]));
  EXPECT_EQ(std::get<editor_app::message::SetHelpPage>(sent[0]).page, 4);
  EXPECT_TRUE(std::holds_alternative<editor_app::message::ToggleHelp>(sent[1]));

  // A narrow window stacks the key above its description.
  app.window_width = 700;
  // The simulator holds the view built for the old width, so it needs a new one. At 700 the
  // content is 456, below 520, and the rows stack.
  sim.rebuild(editor_help::help_overlay_view(app));
  const auto k = sim.find_text("h j k l"), d = sim.find_text("Move left / down / up / right");
  ASSERT_TRUE(k && d);
  EXPECT_GT(d->y, k->y);
  EXPECT_FLOAT_EQ(d->x, k->x);
}

}  // namespace keyhelp_test
