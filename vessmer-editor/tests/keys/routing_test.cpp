// Which layer of the window a key press reaches, and what the window's own keys do.
#include <functional>
#include <vector>

#include "toolkit/src/clipboard.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"
#include "vessmer-editor/tests/keys/keys_fixture.hpp"

namespace keys_test {
namespace routing_test {

// One situation of the window: setup puts a fresh window into it, the keys are pressed in order,
// and check looks at the state left behind. The state is read only after the last key, so a case
// can send a key that must be swallowed before the one that has a visible effect.
struct LayerCase {
  const char* name;
  std::function<void(EditorApp&)> setup;
  std::vector<KeyPressed> keys;
  // What the receiving layer did; the document must stay as it was unless `edits` is set.
  std::function<void(const EditorApp&)> check;
  // When false, the loop below compares the first document with its starting text. That is how a
  // key that slipped through its layer to the editor is noticed.
  bool edits = false;
};

// Runs the tasks a key press returns against a clipboard in memory. Widget operations and the
// request to exit are ignored, since the clipboard commands need neither. The pointer handed out
// is to the runner's own member, so the runner has to outlive its use.
class ClipboardRunner final : public app_fixture::MessageRunner {
 public:
  void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override {}
  void exit() override {}
  toolkit::Clipboard* clipboard() override { return &clip; }

  toolkit::MemoryClipboard clip;
};

// Sets the pending question directly, without going through a close command, so the cases do not
// depend on what makes the editor ask.
void with_prompt(EditorApp& app) {
  app.pending_close = pending_question::Close{false};
}

TEST(KeyRouting, EachOpenLayerTakesTheKeys) {
  const std::vector<LayerCase> cases = {
      {"prompt: Ctrl+S does not save and the question stays",
       with_prompt,
       {char_key("s", kCtrl)},
       [](const EditorApp& a) {
         // Two things are checked: the question is still open, and no save was queued behind it.
         EXPECT_TRUE(a.pending_close.has_value());
         EXPECT_TRUE(a.pending_saves.empty());
       }},
      {"prompt: a letter that answers nothing is not typed",
       with_prompt,
       {char_key("x")},
       [](const EditorApp& a) { EXPECT_TRUE(a.pending_close.has_value()); }},
      {"prompt: C cancels",
       with_prompt,
       {char_key("C", kShift)},
       [](const EditorApp& a) { EXPECT_FALSE(a.pending_close.has_value()); }},
      {"prompt: Ctrl+[ cancels like Escape",
       with_prompt,
       {char_key("[", kCtrl)},
       [](const EditorApp& a) { EXPECT_FALSE(a.pending_close.has_value()); }},
      {"changed on disk: x does nothing and the dialog stays",
       [](EditorApp& a) { focused_document_mut(a).changed_on_disk = true; },
       {char_key("x")},
       [](const EditorApp& a) { EXPECT_TRUE(focused_document(a).changed_on_disk); }},
      {"changed on disk: the dialog comes before a pending prompt",
       [](EditorApp& a) {
         // Both layers are open at once. "C" cancels the prompt when it is alone, as in a case
         // above, so a question that is still there shows that the dialog took the key.
         focused_document_mut(a).changed_on_disk = true;
         with_prompt(a);
       },
       {char_key("c")},
       [](const EditorApp& a) { EXPECT_TRUE(a.pending_close.has_value()); }},
      {"rename field: Escape closes both renames",
       [](EditorApp& a) {
         // The file rename and the workspace rename are separate fields of the state. Both are set
         // here, because a single Escape has to clear both.
         a.rename = RenameState{1, a.tabs.tabs[0].id, "b.txt"};
         a.workspace_rename = "work";
       },
       {named_key(NamedKey::Escape)},
       [](const EditorApp& a) {
         EXPECT_FALSE(a.rename.has_value());
         EXPECT_FALSE(a.workspace_rename.has_value());
       }},
      {"rename field: other keys belong to the field",
       [](EditorApp& a) {
         // The text field handles its own typing. The routing must therefore keep these keys from
         // the document without changing the draft or, on Enter, ending the rename.
         a.rename = RenameState{1, a.tabs.tabs[0].id, "b.txt"};
       },
       {char_key("x"), named_key(NamedKey::Enter)},
       [](const EditorApp& a) { EXPECT_EQ(a.rename->draft, "b.txt"); }},
      {"colour popup: Escape closes it",
       [](EditorApp& a) {
         a.colour_picker = ColourPicker{};
         a.colour_picker->id = a.tabs.tabs[0].id;
       },
       {char_key("x"), named_key(NamedKey::Escape)},
       [](const EditorApp& a) { EXPECT_FALSE(a.colour_picker.has_value()); }},
      {"settings page: Tab shows the other section, Escape dismisses",
       [](EditorApp& a) { open_settings(a); },
       {char_key("x"), named_key(NamedKey::Tab)},
       [](const EditorApp& a) {
         // "x" is swallowed and the page stays open; Tab then moves from the first section to the
         // second.
         EXPECT_TRUE(a.settings_open);
         EXPECT_EQ(a.settings_section, 1);
       }},
      {"settings page: Escape dismisses it",
       [](EditorApp& a) { open_settings(a); },
       {named_key(NamedKey::Escape)},
       [](const EditorApp& a) { EXPECT_FALSE(a.settings_open); }},
      {"legal page: Escape closes it",
       [](EditorApp& a) { a.legal_dialog = 1; },
       {char_key("x"), named_key(NamedKey::Escape)},
       [](const EditorApp& a) { EXPECT_FALSE(a.legal_dialog.has_value()); }},
      {"help overlay: Ctrl+[ closes it",
       [](EditorApp& a) { a.help_open = true; },
       {char_key("x"), char_key("[", kCtrl)},
       [](const EditorApp& a) { EXPECT_FALSE(a.help_open); }},
      {"help overlay: ArrowLeft from the first page shows the last",
       [](EditorApp& a) {
         // Page 0 is the first of seven, so a step back has to wrap to 6. Forward from 6, in the
         // next case, wraps to 0.
         a.help_open = true;
         a.help_page = 0;
       },
       {named_key(NamedKey::ArrowLeft)},
       [](const EditorApp& a) { EXPECT_EQ(a.help_page, 6); }},
      {"help overlay: Tab from the last page shows the first",
       [](EditorApp& a) {
         a.help_open = true;
         a.help_page = 6;
       },
       {named_key(NamedKey::Tab)},
       [](const EditorApp& a) { EXPECT_EQ(a.help_page, 0); }},
      {"help overlay: Shift+Tab goes back a page",
       [](EditorApp& a) {
         a.help_open = true;
         a.help_page = 3;
       },
       {named_key(NamedKey::Tab, kShift)},
       [](const EditorApp& a) { EXPECT_EQ(a.help_page, 2); }},
      {"reference picker: typed text goes to its query, control codes do not",
       [](EditorApp& a) { a.reference_picker = ReferencePicker{}; },
       {char_key("m"), char_key("a"),
        [] {
          // Built by hand because char_key gives a Ctrl press no text, while some presses report a
          // control code with it. The picker goes by the text, so the code has to be filtered out
          // and the query stays "ma".
          KeyPressed ctrl_a = char_key("a", kCtrl);
          ctrl_a.text = "\x01";
          return ctrl_a;
        }()},
       [](const EditorApp& a) { EXPECT_EQ(a.reference_picker->input, "ma"); }},
      {"find bar: typing goes to the query",
       [](EditorApp& a) { open_find_bar(a, false); },
       {char_key("b"), char_key("e")},
       [](const EditorApp& a) { EXPECT_EQ(a.find_bar->query, "be"); }},
      {"find bar: Ctrl+T is the bar's, not the window's",
       [](EditorApp& a) { open_find_bar(a, false); },
       {char_key("t", kCtrl)},
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.tabs.size(), 1u); }},
      {"held document: typing does not edit, Ctrl+T opens a tab",
       [](EditorApp& a) { external_write::set_leases(a, {Path("/w")}); },
       {char_key("x"), named_key(NamedKey::Backspace), char_key("t", kCtrl)},
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.tabs.size(), 2u); }},
      {"held document: the find bar no longer takes the keys",
       [](EditorApp& a) {
         // The bar is opened first and the lease comes second, so the bar is still there when its
         // document becomes held. The empty query shows that being held ranks above the open bar.
         // The lease names the file itself here, where the case before names its directory.
         open_find_bar(a, false);
         external_write::set_leases(a, {Path("/w/a.txt")});
       },
       {char_key("b")},
       [](const EditorApp& a) { EXPECT_EQ(a.find_bar->query, ""); }},
      {"host tab, Vim: ':' opens the host command line",
       [](EditorApp& a) {
         // Both are needed: the host command line opens only in the Vim profile and only on a host
         // tab. On a document tab the same key opens the pane's own command line, as the next case
         // shows.
         a.keymap_profile = kProfileVim;
         static_cast<void>(open_host_tab(a, "fm", "File Manager"));
       },
       {char_key(":"), char_key("t")},
       [](const EditorApp& a) { EXPECT_EQ(a.host_command_line, std::optional<std::string>("t")); }},
      {"Vim command line of the pane: the grammar takes the keys",
       [](EditorApp& a) { a.keymap_profile = kProfileVim; },
       {char_key(":"), char_key("q")},
       [](const EditorApp& a) {
         // The pane's command line is kept apart from the host's. The pane goes into command mode
         // and the text is in command_line, not in host_command_line.
         EXPECT_EQ(focused_leaf(a).mode, kModeCommand);
         EXPECT_EQ(a.command_line, "q");
       }},
      {"no layer open: Standard typing edits the document",
       [](EditorApp&) {},
       {char_key("x")},
       [](const EditorApp& a) { EXPECT_EQ(text_of(a), "xalpha beta"); },
       true},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own window, in the Standard profile unless its setup changes that.
    EditorApp app = window();
    c.setup(app);
    for (const KeyPressed& k : c.keys) static_cast<void>(key(app, k));
    c.check(app);
    // The window's first document, whichever tab is active now.
    if (!c.edits) {
      // The document is looked up by its id, 1. Reading the focused one would be wrong after
      // Ctrl+T, when an empty new tab is active, and on a host tab.
      EXPECT_EQ(app.documents.at(1).text()->text().to_string(), "alpha beta");
    }
  }
}

TEST(KeyRouting, EveryKeyClearsTheStatusLine) {
  // The three keys end in different places: a function key, a typed letter, and Ctrl+9, which has
  // no ninth tab to go to. The old status must go even if the key changes nothing else.
  for (const KeyPressed& k : {named_key(NamedKey::F12), char_key("x"), char_key("9", kCtrl)}) {
    EditorApp app = window();
    app.status = StatusLine{"Saved", kToneNeutral};
    static_cast<void>(key(app, k));
    EXPECT_FALSE(app.status.has_value());
  }
}

TEST(KeyRouting, WindowChords) {
  struct Case {
    const char* name;
    KeyPressed press;
    std::function<void(const EditorApp&)> check;
    // The tab that is active before the press, counted from 0. The default is the last one, so a
    // cycle forward has to wrap to 0. The cases that should arrive at tab 1 going forward or by
    // number start at 0, where a press that did nothing would be noticed.
    std::size_t active = 2;  // of three tabs
  };
  const std::vector<Case> cases = {
      {"Ctrl+= zooms in", char_key("=", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.font_size, 16); }},
      {"Ctrl+- zooms out", char_key("-", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.font_size, 14); }},
      {"Ctrl+, opens the settings", char_key(",", kCtrl),
       [](const EditorApp& a) { EXPECT_TRUE(a.settings_open); }},
      {"Ctrl+/ opens the help", char_key("/", kCtrl),
       [](const EditorApp& a) { EXPECT_TRUE(a.help_open); }},
      {"Ctrl+T opens a tab", char_key("t", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.tabs.size(), 4u); }},
      {"Logo+] is the next tab too", char_key("]", kLogo),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 1u); }, 0},
      {"Ctrl+2 activates the second tab", char_key("2", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 1u); }, 0},
      {"Ctrl+9 with three tabs changes nothing", char_key("9", kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 2u); }},
      {"Ctrl+Tab cycles forward, wrapping", named_key(NamedKey::Tab, kCtrl),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 0u); }},
      {"Ctrl+Shift+Tab cycles backward", named_key(NamedKey::Tab, kCtrlShift),
       [](const EditorApp& a) { EXPECT_EQ(a.tabs.active, 1u); }},
      {"Ctrl+Shift+Alt+N asks the host for a window", char_key("N", {true, true, true, false}),
       [](const EditorApp& a) {
         // A new window is not made by the editor: the chord only leaves a request for the host.
         EXPECT_TRUE(a.host_request &&
                     std::holds_alternative<host_request::NewWindow>(*a.host_request));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorApp app = window();
    // Command 1 opens a tab, so two runs give the three tabs the cases count on. The new tab
    // becomes active each time, which is why the starting tab is set afterwards.
    static_cast<void>(run_command(app, 1));
    static_cast<void>(run_command(app, 1));
    app.tabs.activate(c.active);
    static_cast<void>(key(app, c.press));
    c.check(app);
  }
}

TEST(KeyRouting, CtrlTabCyclesInVimInsertModeAndOnRenderedPages) {
  EditorApp app = window();
  app.keymap_profile = kProfileVim;
  static_cast<void>(run_command(app, 1));
  app.tabs.activate(0);
  // In Insert mode a Tab that is not recognised as a chord could be taken for typing. The mode
  // belongs to the pane of tab 0, so it is set after that tab is activated.
  focused_leaf_mut(app).mode = kModeInsert;
  static_cast<void>(key(app, named_key(NamedKey::Tab, kCtrl)));
  EXPECT_EQ(app.tabs.active, 1u);
  EXPECT_EQ(text_of(app), "") << "nothing typed into the new tab";

  // From here on the focused pane is that of the second tab, and it is marked as a rendered page
  // by its id. Such a page takes keys for itself, but Ctrl+Tab must still get past it and wrap to
  // tab 0.
  app.rendered_panes.insert(focused_leaf(app).id);
  static_cast<void>(key(app, named_key(NamedKey::Tab, kCtrl)));
  EXPECT_EQ(app.tabs.active, 0u);
}

TEST(KeyRouting, RenderedPageScrollsAndSwallowsTyping) {
  EditorApp app = window();
  app.rendered_panes.insert(focused_leaf(app).id);
  for (NamedKey k : {NamedKey::ArrowDown, NamedKey::PageUp, NamedKey::Home, NamedKey::End}) {
    // The scroll is in the returned task, not in the app's state, so the test can only ask whether
    // there is one. A swallowed letter, by contrast, returns an empty task.
    EXPECT_FALSE(key(app, named_key(k)).is_none()) << "a scroll of the page";
  }
  EXPECT_TRUE(key(app, char_key("x")).is_none());
  EXPECT_EQ(text_of(app), "alpha beta");
}

TEST(KeyRouting, CloseChordByProfile) {
  // Standard: Ctrl+W closes the focused pane. Vim: Ctrl+W moves on, Ctrl+Shift+W closes.
  EditorApp app = window();
  static_cast<void>(run_command(app, 43));  // split
  ASSERT_EQ(count_panes(app), 2u);
  // The capital or small letter comes with the modifiers: plain Ctrl sends "w", and the Vim close
  // chord below sends "W" with Shift, as the layout reports it.
  static_cast<void>(key(app, char_key("w", kCtrl)));
  EXPECT_EQ(count_panes(app), 1u);

  EditorApp vim = window();
  vim.keymap_profile = kProfileVim;
  static_cast<void>(run_command(vim, 43));
  // Remembered because moving to the other pane leaves the pane count at 2. Only the id of the
  // focused pane shows that Ctrl+W did something.
  const PaneId before = focused_leaf(vim).id;
  static_cast<void>(key(vim, char_key("w", kCtrl)));
  EXPECT_EQ(count_panes(vim), 2u);
  EXPECT_NE(focused_leaf(vim).id, before);
  static_cast<void>(key(vim, char_key("W", kCtrlShift)));
  EXPECT_EQ(count_panes(vim), 1u);
}

TEST(KeyRouting, MenuBarByKeyboard) {
  EditorApp app = window();
  app.show_menu_bar = false;
  static_cast<void>(key(app, named_key(NamedKey::F10)));
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(app.menu)) << "no bar to focus";

  app.show_menu_bar = true;
  static_cast<void>(key(app, named_key(NamedKey::F10)));
  EXPECT_EQ(app.menu, menu::MenuState{menu::TitleFocused{0}});
  // Titles are counted from 0: File, Workspace, Edit, Selection, Find, View. Five steps from File
  // therefore end at View.
  for (int i = 0; i < 5; ++i) static_cast<void>(key(app, named_key(NamedKey::ArrowRight)));
  EXPECT_EQ(app.menu, menu::MenuState{menu::TitleFocused{5}}) << "View";
  // Enter on a focused title opens its menu with the first enabled item already highlighted, so a
  // second Enter can run it.
  static_cast<void>(key(app, named_key(NamedKey::Enter)));
  EXPECT_EQ(app.menu, (menu::MenuState{menu::Open{5, 0}})) << "Split Left/Right highlighted";
  static_cast<void>(key(app, char_key("x")));
  EXPECT_EQ(text_of(app), "alpha beta") << "a character key is not typed while a menu is open";
  // The menu is still open after the letter, with its highlight in place. Enter closes it and runs
  // Split Left/Right, and the pane count goes from 1 to 2.
  static_cast<void>(key(app, named_key(NamedKey::Enter)));
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(app.menu));
  EXPECT_EQ(count_panes(app), 2u) << "the chosen command ran";
}

TEST(KeyRouting, KeyChordIsThePressItNames) {
  EditorApp app = window();
  app.help_open = true;
  // The message carries a chord as text and must act like the press itself, including the choice
  // of layer: Escape goes to the open help.
  run(app, message::KeyChord{"Escape"});
  EXPECT_FALSE(app.help_open);
  // The new tab is active, index 1 of two, so Ctrl+Tab wraps to 0. That brings back the first
  // document for the check of the typed text.
  static_cast<void>(run_command(app, 1));
  run(app, message::KeyChord{"Ctrl+Tab"});
  EXPECT_EQ(app.tabs.active, 0u);
  // With no modifier and no key of that name, the text is taken as typed characters. It lands at
  // the caret, which is still at the start of the document.
  run(app, message::KeyChord{"é"});
  EXPECT_EQ(text_of(app), "éalpha beta") << "committed text is typed";
}

TEST(KeyRouting, ParseChord) {
  struct Case {
    const char* text;
    toolkit::Key key;
    Modifiers modifiers;
    // The text the press types. Named keys and chords with a modifier have none; a plain character
    // types itself.
    std::optional<std::string> typed;
  };
  // The last "+" of "Ctrl++" is the key and the one before it the separator, and a lone "+" is a
  // key too. Names have to match whole, so "Tabs" is a character text and not the Tab key. The
  // letter's case is kept: "Ctrl+R" gives "R" and adds no Shift.
  const std::vector<Case> cases = {
      {"Ctrl+Shift+Tab", toolkit::Key::named(NamedKey::Tab), kCtrlShift, std::nullopt},
      {"Alt+F7", toolkit::Key::named(NamedKey::F7), kAlt, std::nullopt},
      {"Shift+F7", toolkit::Key::named(NamedKey::F7), kShift, std::nullopt},
      {"Ctrl+R", toolkit::Key::character("R"), kCtrl, std::nullopt},
      {"Ctrl++", toolkit::Key::character("+"), kCtrl, std::nullopt},
      {"F2", toolkit::Key::named(NamedKey::F2), kNone, std::nullopt},
      {"→", toolkit::Key::named(NamedKey::ArrowRight), kNone, std::nullopt},
      {"+", toolkit::Key::character("+"), kNone, "+"},
      {"é", toolkit::Key::character("é"), kNone, "é"},
      {"Tabs", toolkit::Key::character("Tabs"), kNone, "Tabs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const KeyPressed press = parse_chord(c.text);
    EXPECT_EQ(press.key, c.key);
    EXPECT_EQ(press.modifiers, c.modifiers);
    EXPECT_EQ(press.text, c.typed);
  }
}

// Under Shift the layout reports the capital, so the chord's letter is matched in either case.
TEST(KeyRouting, CtrlShiftLettersRunTheClipboardCommands) {
  struct Case {
    const char* name;
    std::uint8_t profile;
    const char* letter;
    std::optional<std::string> clipboard;
    const char* text_after;
  };
  const std::vector<Case> cases = {
      {"Standard: Ctrl+Shift+C copies", kProfileStandard, "C", "alpha", "alpha beta"},
      {"Vim Normal: Ctrl+Shift+C copies", kProfileVim, "C", "alpha", "alpha beta"},
      {"Standard: Ctrl+Shift+X cuts", kProfileStandard, "X", "alpha", " beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorApp app = window();
    app.keymap_profile = c.profile;
    EditorPane& pane = focused_leaf_mut(app);
    // Selects the first five characters, "alpha", so a copy leaves the text alone and a cut leaves
    // " beta" with its space.
    pane.selection = *focused_document(app).text()->check_range(vessmer_text::CharOffset{0},
                                                                vessmer_text::CharOffset{5});
    ClipboardRunner runner;
    // The press only returns a task; the clipboard is reached when the runner carries it out.
    // Without this the clipboard would still be empty at the check below.
    static_cast<void>(runner.run(key(app, char_key(c.letter, kCtrlShift))));
    EXPECT_EQ(runner.clip.read(), c.clipboard);
    EXPECT_EQ(text_of(app), c.text_after);
  }
}

TEST(KeyRouting, StandardCtrlKeysReachTheEditingHandler) {
  EditorApp app = window();
  static_cast<void>(key(app, char_key("a", kCtrl)));
  // "alpha beta" has 10 characters, so the caret stands at the end of the selection that covers
  // them all.
  EXPECT_EQ(focused_leaf(app).caret().value, 10u) << "select all";
  static_cast<void>(key(app, char_key("f", kCtrl)));
  EXPECT_TRUE(app.find_bar.has_value());

  EditorApp marks = window();
  // Ctrl+Alt+M, with the fields in the order shift, control, alt, logo.
  static_cast<void>(key(marks, char_key("m", {false, true, true, false})));
  ASSERT_EQ(marks.small_prompt, std::optional<std::uint8_t>(1)) << "the set-mark prompt";
  // Typing a capital first reports the Shift key on its own. If that counted as the answer, the
  // prompt would close before the letter arrived and the letter would go into the text.
  static_cast<void>(key(marks, named_key(NamedKey::Shift, kShift)));
  EXPECT_TRUE(marks.small_prompt.has_value()) << "a lone Shift waits on";
  static_cast<void>(key(marks, char_key("Q", kShift)));
  EXPECT_FALSE(marks.small_prompt.has_value());
  // The mark is stored under the capital, as it was typed.
  EXPECT_TRUE(focused_document(marks).marks.contains('Q'));
  EXPECT_EQ(text_of(marks), "alpha beta") << "the letter is not typed";
}

// The go-to-line prompt, opened by its chord or the menu in either profile, takes every key:
// what is typed stays in the prompt, Enter lands on the line, Escape and Backspace close it.
TEST(KeyRouting, GoToLinePromptReadsItsOwnKeys) {
  struct Case {
    const char* name;
    std::uint8_t profile;
    std::vector<KeyPressed> keys;
    std::optional<std::string> prompt_after;  // the prompt's text while it is still open
    std::size_t line_after;                   // the caret's line, from 0
    const char* typed = "";                   // what reached the text, at its start
  };
  const KeyPressed enter = named_key(NamedKey::Enter);
  const KeyPressed backspace = named_key(NamedKey::Backspace);
  // Lines are typed from 1 but the caret's line is counted from 0, so "12" ends at 11 and "+3" at
  // 2. The text has 20 lines, so 99 is held to the last one, 19. An input such as "1a" still
  // closes the prompt but leaves the caret where it was.
  const std::vector<Case> cases = {
      {"digits wait in the prompt", kProfileStandard, {char_key("1"), char_key("2")}, "12", 0},
      {"Enter goes to the typed line",
       kProfileStandard,
       {char_key("1"), char_key("2"), enter},
       std::nullopt,
       11},
      {"Vim: Enter goes to the typed line",
       kProfileVim,
       {char_key("1"), char_key("2"), enter},
       std::nullopt,
       11},
      {"a leading + is allowed",
       kProfileStandard,
       {char_key("+"), char_key("3"), enter},
       std::nullopt,
       2},
      {"a line past the end lands on the last",
       kProfileStandard,
       {char_key("9"), char_key("9"), enter},
       std::nullopt,
       19},
      {"a text that is no number goes nowhere",
       kProfileStandard,
       {char_key("1"), char_key("a"), enter},
       std::nullopt,
       0},
      {"Escape closes it without moving",
       kProfileStandard,
       {char_key("5"), named_key(NamedKey::Escape)},
       std::nullopt,
       0},
      {"Vim: Escape closes it without moving",
       kProfileVim,
       {char_key("5"), named_key(NamedKey::Escape)},
       std::nullopt,
       0},
      {"Backspace takes a digit back",
       kProfileStandard,
       {char_key("1"), char_key("7"), backspace},
       "1",
       0},
      {"Backspace on an empty prompt closes it",
       kProfileStandard,
       {char_key("4"), backspace, backspace, char_key("x")},
       std::nullopt,
       0,
       "x"},
      {"a Ctrl chord is not typed into it", kProfileStandard, {char_key("t", kCtrl)}, "", 0},
  };
  std::string twenty_lines;
  for (int i = 1; i <= 20; ++i) twenty_lines += (i > 1 ? "\nline " : "line ") + std::to_string(i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorApp app = window(twenty_lines);
    app.keymap_profile = c.profile;
    // The two ways into the same prompt: the Ctrl+L chord in Standard, and menu command 40 in Vim.
    if (c.profile == kProfileStandard) {
      static_cast<void>(key(app, char_key("l", kCtrl)));
    } else {
      static_cast<void>(update(app, message::MenuAction{40}));
    }
    // Fatal, because without an open prompt the keys of the case would go to the editor and the
    // later checks would say little.
    ASSERT_EQ(app.small_prompt, std::optional<std::uint8_t>(0)) << "the go-to-line prompt";
    for (const KeyPressed& k : c.keys) static_cast<void>(key(app, k));
    if (c.prompt_after) {
      EXPECT_EQ(app.small_prompt, std::optional<std::uint8_t>(0));
      EXPECT_EQ(app.small_prompt_input, *c.prompt_after);
    } else {
      EXPECT_FALSE(app.small_prompt.has_value());
      // Closing also empties the input, however it happened, so the next prompt does not start
      // with old digits.
      EXPECT_EQ(app.small_prompt_input, "");
    }
    const auto position =
        focused_document(app).text()->offset_to_position(focused_leaf(app).caret());
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->line, c.line_after);
    // The prefix is empty except in the case with two Backspaces: the first removes "4", the
    // second closes the prompt, and "x" is then ordinary typing at the start of the text.
    EXPECT_EQ(text_of(app), c.typed + twenty_lines);
    // For the Ctrl+T case: the prompt takes the chord, so it opens no tab either.
    EXPECT_EQ(app.tabs.tabs.size(), 1u);
  }
}

}  // namespace routing_test
}  // namespace keys_test
