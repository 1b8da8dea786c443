// Host tabs and documents under a host operation: the reduced key set, the ":" command line
// of a host tab and the close request that goes to the host.
#include <functional>
#include <vector>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/keys/held_keys.hpp"
#include "vessmer-editor/tests/keys/keys_fixture.hpp"

namespace keys_test {
namespace held_keys_test {

// A document tab (index 0) and the host's tab (index 1, active).
EditorApp with_host_tab(std::uint8_t profile = kProfileVim) {
  EditorApp app = window();
  app.keymap_profile = profile;
  // Opening the host's tab also activates it. The key "fm" is what a later close request carries
  // back to the host.
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  return app;
}

// Needs a host tab in the Vim profile, otherwise ":" does not open the line. The line is left
// open, so the caller can look at it before pressing Enter. The text is sent byte by byte and has
// to be ASCII.
void type_line(EditorApp& app, std::string_view s) {
  static_cast<void>(key(app, char_key(":")));
  type(app, s);
}

TEST(HostCommandLine, EnterRunsTheTrimmedWordAndCloses) {
  struct Case {
    const char* typed;
    std::function<void(const EditorApp&)> check;
  };
  // The host tab is the second of two and active, so one step in either direction ends at tab 0.
  // For the words that must do nothing, the start state is active tab 1 and no host request.
  const std::vector<Case> cases = {
      {"tabn", [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 0u); }},
      {"tabprevious", [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 0u); }},
      {" q ",
       [](const EditorApp& a) {
         // Closing is only a request here: the editor records which tab should go and keeps both
         // tabs until the host acts.
         ASSERT_TRUE(a.host_request.has_value());
         const auto* close = std::get_if<host_request::CloseHostTab>(&*a.host_request);
         // Stops this check before the null pointer is read if some other request was recorded.
         ASSERT_NE(close, nullptr);
         EXPECT_EQ(close->key, "fm");
         EXPECT_EQ(a.tabs.tabs.size(), 2u) << "the host removes its tab";
       }},
      {"tabnew", [](const EditorApp& a) { EXPECT_EQ(a.tabs.tabs.size(), 3u); }},
      // Writing is not a command of this line, and words match exactly, case included.
      {"w", [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 1u); }},
      {"Q", [](const EditorApp& a) { EXPECT_FALSE(a.host_request.has_value()); }},
      {"tabN", [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 1u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A fresh window for each word, since the commands change the tabs or leave a request behind.
    EditorApp app = with_host_tab();
    type_line(app, c.typed);
    // The line keeps exactly what was typed, so " q " still has its spaces here. They are dropped
    // only when Enter looks the word up.
    ASSERT_EQ(app.host_command_line, std::optional<std::string>(c.typed));
    static_cast<void>(key(app, named_key(NamedKey::Enter)));
    // Enter closes the line for unknown words as well, not just for those that run something.
    EXPECT_FALSE(app.host_command_line.has_value());
    c.check(app);
  }
}

TEST(HostCommandLine, Editing) {
  EditorApp app = with_host_tab();
  static_cast<void>(key(app, char_key(":")));
  // Backspace on an empty line leaves it open; only Escape closes it in this test.
  static_cast<void>(key(app, named_key(NamedKey::Backspace)));
  EXPECT_EQ(app.host_command_line, std::optional<std::string>("")) << "open and empty";

  static_cast<void>(key(app, char_key("é")));
  EXPECT_EQ(app.host_command_line, std::optional<std::string>("é"));
  // The press is given a text of its own, as a Tab key may report one. The expected text further
  // down has no tab in it, so control characters are filtered out.
  KeyPressed tab = named_key(NamedKey::Tab);
  tab.text = "\t";
  static_cast<void>(key(app, tab));
  KeyPressed c1 = char_key("x");
  // The literal is in two parts because a hex escape takes as many hex digits as follow, and "b"
  // is one. The key says "x" but the text has "a", U+0085 and "b": the line takes the text, less
  // the control character, and ends up as "éab".
  c1.text =
      "a\xC2\x85"
      "b";  // U+0085 is a control character too
  static_cast<void>(key(app, c1));
  EXPECT_EQ(app.host_command_line, std::optional<std::string>("éab"));
  static_cast<void>(key(app, named_key(NamedKey::Backspace)));
  static_cast<void>(key(app, named_key(NamedKey::Backspace)));
  EXPECT_EQ(app.host_command_line, std::optional<std::string>("é")) << "the whole character";
  // "é" is two bytes in UTF-8. Removing a single byte would leave broken text rather than the
  // empty line expected here.
  static_cast<void>(key(app, named_key(NamedKey::Backspace)));
  EXPECT_EQ(app.host_command_line, std::optional<std::string>(""));
  // On a host tab with no open line this chord would add a third tab.
  static_cast<void>(key(app, char_key("t", kCtrl)));
  EXPECT_EQ(app.tabs.tabs.size(), 2u) << "the open line swallows chords";
  static_cast<void>(key(app, named_key(NamedKey::Escape)));
  EXPECT_FALSE(app.host_command_line.has_value());
}

TEST(HostCommandLine, OnlyOnAHostTabInTheVimProfile) {
  EditorApp standard = with_host_tab(kProfileStandard);
  static_cast<void>(key(standard, char_key(":")));
  EXPECT_FALSE(standard.host_command_line.has_value());

  EditorApp held = window();
  held.keymap_profile = kProfileVim;
  // The fixture's file is /w/a.txt, so a lease on the directory /w holds it.
  external_write::set_leases(held, {Path("/w")});
  static_cast<void>(key(held, char_key(":")));
  EXPECT_FALSE(held.host_command_line.has_value());
  EXPECT_EQ(focused_leaf(held).mode, kModeNormal) << "no Vim command line either";

  // The line belongs to the host tab, so it must not stay open over a document.
  EditorApp app = with_host_tab();
  static_cast<void>(key(app, char_key(":")));
  run(app, message::SelectTab{0});
  EXPECT_FALSE(app.host_command_line.has_value()) << "closed on the switch to a document tab";
}

TEST(HeldKeys, ReducedKeySet) {
  struct Case {
    const char* name;
    KeyPressed press;
    std::function<void(const EditorApp&)> check;
  };
  // Each case starts from two tabs with the host's tab 1 active, so "does nothing" shows as an
  // active tab of 1 or a count of 2. With two tabs, cycling forward wraps and cycling back steps,
  // and both end at tab 0.
  const std::vector<Case> cases = {
      {"Ctrl+T opens a tab", char_key("t", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.tabs.size(), 3u); }},
      {"Ctrl+Shift+T too", char_key("T", kCtrlShift),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.tabs.size(), 3u); }},
      {"Ctrl+Tab cycles", named_key(NamedKey::Tab, kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 0u); }},
      {"Ctrl+Shift+Tab cycles back", named_key(NamedKey::Tab, kCtrlShift),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 0u); }},
      {"plain Tab does nothing", named_key(NamedKey::Tab),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 1u); }},
      {"Ctrl+= zooms", char_key("=", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.font_size, 16); }},
      {"Ctrl+/ opens the help", char_key("/", kCtrl),
       [](const EditorApp& a) { EXPECT_TRUE(a.help_open); }},
      {"Ctrl+[ is Escape, which does nothing here", char_key("[", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 1u); }},
      {"Ctrl+] is the next tab", char_key("]", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 0u); }},
      {"Ctrl+W asks the host to close its tab", char_key("w", kCtrl),
       [](const EditorApp& a) {
         EXPECT_TRUE(a.host_request &&
                     std::holds_alternative<host_request::CloseHostTab>(*a.host_request));
       }},
      {"Ctrl+é is not a chord", char_key("é", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.tabs.size(), 2u); }},
      {"F10 focuses the menu bar", named_key(NamedKey::F10),
       [](const EditorApp& a) { EXPECT_EQ(a.menu, menu::MenuState{menu::TitleFocused{0}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The profile matters for Ctrl+W, which closes in Standard but moves to the next pane in Vim.
    EditorApp app = with_host_tab(kProfileStandard);
    static_cast<void>(key(app, c.press));
    c.check(app);
  }

  // With the menu bar hidden there is no title to focus, so F10 has to leave the menu closed.
  EditorApp hidden = with_host_tab();
  hidden.show_menu_bar = false;
  static_cast<void>(key(hidden, named_key(NamedKey::F10)));
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(hidden.menu));
}

TEST(HeldKeys, ALeasedDocumentIsNotEdited) {
  EditorApp app = window();
  // The lease is set before the first key. The keys then go to one window in turn, so a single
  // comparison at the end covers typing, Enter, Delete, paste and undo.
  external_write::set_leases(app, {Path("/w")});
  for (const KeyPressed& k :
       {char_key("x"), named_key(NamedKey::Enter), named_key(NamedKey::Delete),
        char_key("v", kCtrl), char_key("z", kCtrl)}) {
    static_cast<void>(key(app, k));
  }
  EXPECT_EQ(text_of(app), "alpha beta");
}

TEST(HostTabClose, GoesToTheHost) {
  EditorApp app = with_host_tab();
  // The ids are read before any request is made, one for each kind of tab, because the function is
  // told its target by id and not by what is active.
  const TabId host = app.tabs.tabs[1].id;
  const TabId document = app.tabs.tabs[0].id;
  // There is one slot for a request to the host. Filling it first shows that a close request takes
  // the place of one still waiting.
  app.host_request = host_request::NewWindow{};
  EXPECT_TRUE(app::request_host_tab_close(app, close_target::Tab{host}));
  ASSERT_TRUE(std::holds_alternative<host_request::CloseHostTab>(*app.host_request))
      << "the waiting request is replaced";
  EXPECT_EQ(std::get<host_request::CloseHostTab>(*app.host_request).key, "fm");
  EXPECT_EQ(app.tabs.tabs.size(), 2u);

  // Emptied so that the last check can show that the two refused targets, a document tab and its
  // pane, recorded nothing. A false result leaves the close to the caller.
  app.host_request.reset();
  EXPECT_FALSE(app::request_host_tab_close(app, close_target::Tab{document}));
  EXPECT_FALSE(
      app::request_host_tab_close(app, close_target::Pane{app.tabs.tabs[0].content.focused}));
  EXPECT_FALSE(app.host_request.has_value());
}

}  // namespace held_keys_test
}  // namespace keys_test
