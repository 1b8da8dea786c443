// Keyboard input between the workbench, the editor and an embedded File Manager pane (a stand-in
// that notes what reaches it), which of the pane's stored shortcuts the workbench takes first,
// the request to show a location there, and the picked-path messages of the Settings dialog's
// Browse… buttons when the picker is cancelled.
#include <functional>
#include <string>
#include <vector>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/host_keys.hpp"
#include "tollix/src/app/layers.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace fm_routing_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using fm_bridge::Route;
using tollix_app::WorkbenchMessage;
using toolkit::Key;
using toolkit::Modifiers;
using toolkit::NamedKey;

// Notes every event and request it is handed; its modal layer and busy state are set by the
// test.
class StandInPane final : public fm_bridge::FileManagerPane {
 public:
  // The fixture owns this record and the pane holds a reference to it, so a test can read what
  // arrived and flip modal or busy after the workbench has taken ownership of the pane.
  struct Seen {
    std::vector<toolkit::Event> events;
    std::vector<fm_bridge::NavigationRequest> shown;
    std::vector<std::string> themes;
    // Counted apart from the answer, so a test can tell a request that was dropped before the
    // question from one that was asked and had to wait.
    int busy_asked = 0;
    bool modal = false;
    bool busy = false;
  };
  explicit StandInPane(Seen& seen) : seen_(seen) {}
  bool has_modal_layer() const override { return seen_.modal; }
  bool busy_guard() override {
    ++seen_.busy_asked;
    return seen_.busy;
  }
  // Returns no task, so a forwarded event sets off nothing further and the size of events is
  // exactly the number of times the workbench handed one over.
  tollix_app::Task forward_event(const toolkit::Event& event) override {
    seen_.events.push_back(event);
    return tollix_app::Task::none();
  }
  tollix_app::Task navigate(fm_bridge::NavigationRequest request) override {
    seen_.shown.push_back(std::move(request));
    return tollix_app::Task::none();
  }
  // The name is enough here: the theme test compares which themes arrived and in which order.
  void set_theme(const theme::ResolvedTheme& theme) override { seen_.themes.push_back(theme.name); }
  void answer_approval(std::uint64_t, std::optional<std::string>) override {}

 private:
  // Must outlive the pane, which writes through it on each call.
  Seen& seen_;
};

// Both key fields get the same value, so a caller passes the character as Shift has already
// changed it: Ctrl+Shift+[ is press("{", ctrl_shift).
toolkit::KeyboardEvent press(Key key, Modifiers modifiers = {}) {
  toolkit::KeyPressed pressed;
  pressed.key = key;
  pressed.modified_key = key;
  pressed.modifiers = modifiers;
  return toolkit::KeyboardEvent{std::move(pressed)};
}
toolkit::KeyboardEvent release(Key key, Modifiers modifiers = {}) {
  return toolkit::KeyboardEvent{toolkit::KeyReleased{key, key, {}, {}, modifiers}};
}

constexpr Modifiers kCtrl{.control = true};

// route_for judges the event alone and knows nothing of focus or layers; how those change the
// outcome is tested through the whole update in the PaneInput tests below.
TEST(RouteFor, TheEditorKeepsItsTabKeysAndTheModifiersGoToBoth) {
  const Modifiers ctrl_shift{.shift = true, .control = true};
  // The near misses mark the borders of the rule. "12" is made of ASCII digits and stays with the
  // editor, while "1a" and the Arabic-Indic three go to the pane. Letters match by case, so "t" is
  // the editor's and "T" is not. Releases go to the pane even when the press belonged to the
  // editor.
  const struct {
    const char* what;
    toolkit::KeyboardEvent event;
    Route route;
  } cases[] = {
      {"Ctrl+Tab", press(Key::named(NamedKey::Tab), kCtrl), Route::Editor},
      {"Ctrl+Shift+Tab", press(Key::named(NamedKey::Tab), ctrl_shift), Route::Editor},
      {"Ctrl+Page Down", press(Key::named(NamedKey::PageDown), kCtrl), Route::Editor},
      {"Ctrl+Page Up", press(Key::named(NamedKey::PageUp), kCtrl), Route::Editor},
      {"Ctrl+T", press(Key::character("t"), kCtrl), Route::Editor},
      {"Ctrl+W", press(Key::character("w"), kCtrl), Route::Editor},
      {"Ctrl+O", press(Key::character("o"), kCtrl), Route::Editor},
      {"Ctrl+[", press(Key::character("["), kCtrl), Route::Editor},
      {"Ctrl+]", press(Key::character("]"), kCtrl), Route::Editor},
      {"Ctrl+{", press(Key::character("{"), ctrl_shift), Route::Editor},
      {"Ctrl+}", press(Key::character("}"), ctrl_shift), Route::Editor},
      {"Ctrl+3", press(Key::character("3"), kCtrl), Route::Editor},
      {"Ctrl with digits", press(Key::character("12"), kCtrl), Route::Editor},
      {"the modifiers change", toolkit::KeyboardEvent{toolkit::ModifiersChanged{kCtrl}},
       Route::Both},
      {"Tab without Ctrl", press(Key::named(NamedKey::Tab)), Route::FileManager},
      {"T without Ctrl", press(Key::character("t")), Route::FileManager},
      {"Ctrl+A", press(Key::character("a"), kCtrl), Route::FileManager},
      {"Ctrl with an upper-case T", press(Key::character("T"), ctrl_shift), Route::FileManager},
      {"Ctrl with a digit and a letter", press(Key::character("1a"), kCtrl), Route::FileManager},
      {"Ctrl with a non-ASCII digit", press(Key::character("\u0663"), kCtrl), Route::FileManager},
      {"Ctrl+Enter", press(Key::named(NamedKey::Enter), kCtrl), Route::FileManager},
      {"the release of Ctrl+Tab", release(Key::named(NamedKey::Tab), kCtrl), Route::FileManager},
      {"the release of Ctrl+T", release(Key::character("t"), kCtrl), Route::FileManager},
  };
  for (const auto& c : cases) EXPECT_EQ(fm_bridge::route_for(c.event), c.route) << c.what;
}

class PaneInput : public tollix_test::WorkbenchTest {
 protected:
  // Runs a message to its end: the task that update returns is run, and each message it yields is
  // fed back in, depth first, so what the first answer sets off is finished before the second is
  // looked at. It returns once no task yields another message.
  void run(WorkbenchMessage m) {
    for (auto& next : runner_.run(tollix_app::update(wb(), std::move(m)))) run(std::move(next));
  }
  // Only places the pane in the workbench; its tab is not opened, so the pane exists without
  // having the focus until focus_pane is called.
  void embed_pane() { wb().file_manager_pane = std::make_unique<StandInPane>(seen_); }
  // Brings the pane's tab to the front and takes the keyboard from the sidebar. It needs no pane
  // to be embedded, which is how the "no pane" row below can still have the tab focused.
  void focus_pane() {
    static_cast<void>(editor_app::open_host_tab(
        *wb().editor, std::string(tollix_app::kFileManagerKey), "File Manager"));
    wb().sidebar_has_keyboard = false;
  }
  // Sends the key through the workbench's own update rather than straight to the pane, so layers,
  // global shortcuts and routing each get their say first.
  void key(toolkit::KeyboardEvent e) { run(message::Event{toolkit::Event{std::move(e)}}); }
  StandInPane::Seen seen_;
};

TEST_F(PaneInput, KeysReachThePaneWhileItHasALayerOrTheFocus) {
  const auto ctrl_tab = [] { return press(Key::named(NamedKey::Tab), kCtrl); };
  // The same key gives different results by state: Ctrl+Tab in the focused pane stays with the
  // editor and the pane counts 0 events, but with modal set it counts 1. A layer needs no focus,
  // as the row with another tab in front shows.
  const struct {
    const char* what;
    bool pane;
    bool focused;
    bool modal;
    toolkit::KeyboardEvent event;
    bool reaches_pane;
  } cases[] = {
      {"no pane: nothing to hand it to", false, true, false, ctrl_tab(), false},
      {"focused: the editor's tab key stays with the editor", true, true, false, ctrl_tab(), false},
      {"focused: any other key goes to the pane", true, true, false,
       press(Key::character("a"), kCtrl), true},
      {"focused: a release goes to the pane", true, true, false,
       release(Key::named(NamedKey::Tab), kCtrl), true},
      {"focused: a modifier change goes to the pane too", true, true, false,
       toolkit::KeyboardEvent{toolkit::ModifiersChanged{kCtrl}}, true},
      {"a layer of the pane's own takes even the editor's tab key", true, true, true, ctrl_tab(),
       true},
      {"a layer of the pane's own takes a global shortcut's key", true, true, true,
       press(Key::named(NamedKey::F8)), true},
      {"a layer of the pane's own takes the quit key", true, true, true,
       press(Key::character("q"), kCtrl), true},
      {"a layer of the pane's own takes the other keys", true, true, true,
       press(Key::named(NamedKey::Enter)), true},
      {"a layer of the pane's own takes keys while another tab is shown", true, false, true,
       press(Key::character("a")), true},
      {"neither focused nor a layer: the pane sees nothing", true, false, false,
       press(Key::character("a")), false},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh workbench. GoogleTest has already called SetUp before the body and
    // calls TearDown after it, so both must bear being called twice in a row.
    SetUp();
    // The record is a member of the fixture and keeps the last row's events and flags, so it is
    // cleared before modal is set for this row.
    seen_ = {};
    seen_.modal = c.modal;
    if (c.pane) embed_pane();
    if (c.focused) focus_pane();
    // Focus plays no part here: a focused pane without a layer is not active, and a layer counts
    // even behind another tab.
    EXPECT_EQ(fm_bridge::pane_is_active(wb()), c.pane && c.modal) << c.what;
    key(c.event);
    // An exact count, so an event handed over twice, say once by the layer check and once by the
    // routing, fails as well.
    EXPECT_EQ(seen_.events.size(), c.reaches_pane ? 1u : 0u) << c.what;
    TearDown();
  }
}

// The File Manager's stored shortcut texts, each pressed in the focused pane: the workbench
// takes first exactly the keys that never reach the pane, so the hints the pane leaves out are
// the keys that would do something else.
TEST_F(PaneInput, TheKeysTheWorkbenchTakesFirstAreThoseThatNeverReachThePane) {
  const Modifiers shift_ctrl{.shift = true, .control = true};
  const Modifiers ctrl_alt{.control = true, .alt = true};
  const Modifiers alt{.alt = true};
  const auto f = [](NamedKey k, Modifiers m = {}) { return press(Key::named(k), m); };
  const auto c = [](const char* text, Modifiers m) { return press(Key::character(text), m); };
  // The stored text and the pressed event are two spellings of one shortcut. The Command sign is
  // pressed as Ctrl, and a Control sign beside it as Alt, so the row for T with both signs sends
  // Ctrl+Alt+T. With Shift the letter arrives in upper case, as in the H and M rows.
  const struct {
    const char* stored;
    toolkit::KeyboardEvent event;
    bool taken;
  } cases[] = {
      {"F5", f(NamedKey::F5), true},    // Build and Run
      {"F10", f(NamedKey::F10), true},  // the workbench's menu bar
      {"\u2318Q", c("q", kCtrl), true},
      {"\u2318,", c(",", kCtrl), true},
      {"\u21e7\u2318H", c("H", shift_ctrl), true},
      {"\u2303\u2318T", c("t", ctrl_alt), true},
      {"\u23180", c("0", kCtrl), true},  // the editor's tab keys
      {"F2", f(NamedKey::F2), false},
      {"F4", f(NamedKey::F4), false},
      {"F6", f(NamedKey::F6), false},
      {"F7", f(NamedKey::F7), false},
      {"\u2318R", c("r", kCtrl), false},
      {"\u2318A", c("a", kCtrl), false},
      {"\u2318B", c("b", kCtrl), false},
      {"\u2318D", c("d", kCtrl), false},
      {"\u2318+", c("+", kCtrl), false},
      {"\u21e7\u2318M", c("M", shift_ctrl), false},
      {"\u2325\u2190", f(NamedKey::ArrowLeft, alt), false},
      {"Delete", f(NamedKey::Delete), false},
      {"Backspace", f(NamedKey::Backspace), false},
  };
  for (const auto& k : cases) {
    SetUp();
    seen_ = {};
    embed_pane();
    focus_pane();
    key(k.event);
    // One flag is checked against two sources: the real path of the key here, and workbench_takes
    // on the text below. For F5 the pane must see nothing and workbench_takes must say true; if a
    // shortcut is added to just one of the two, its row fails.
    EXPECT_EQ(seen_.events.empty(), k.taken) << k.stored << ": what the routing does";
    EXPECT_EQ(fm_bridge::workbench_takes(k.stored), k.taken) << k.stored;
    TearDown();
    // Ctrl+Q is among the rows, and an exit noted in the runner would otherwise carry over into
    // the next row.
    runner_.exited = false;
  }
}

// Over a layer of the pane's own the pointer's moves and releases that no widget took are the
// pane's; a release still ends a divider's drag.
TEST_F(PaneInput, ALayerOfThePanesOwnTakesThePointersEventsToo) {
  embed_pane();
  seen_.modal = true;
  // A drag is under way before the pointer moves, so the test can see that the move leaves it
  // alone and the release ends it.
  wb().split_drag = tollix_app::SplitDrag{0, 10, 10, 200};
  run(message::Event{toolkit::Event{toolkit::MouseEvent{toolkit::mouse::CursorMoved{{300, 40}}}}});
  // The workbench keeps track of the pointer even when the move itself belongs to the layer.
  EXPECT_EQ(wb().pointer_x, 300.0f);
  EXPECT_TRUE(wb().split_drag) << "a move over the layer drags nothing";
  run(message::Event{toolkit::Event{toolkit::MouseEvent{toolkit::mouse::ButtonReleased{}}}});
  EXPECT_FALSE(wb().split_drag);
  // The move and the release both arrived: ending the drag does not use up the release.
  EXPECT_EQ(seen_.events.size(), 2u);
}

// A layer of the pane's own keeps the keys from the editor even while a code tab is in front,
// and gives them back once it closes.
TEST_F(PaneInput, ALayerOfThePanesOwnKeepsTheKeyboardFromTheEditor) {
  embed_pane();
  // Rules out the sidebar as the reason why the editor lacks the keyboard, leaving the pane's
  // layer as the one thing that changes between the two checks.
  wb().sidebar_has_keyboard = false;
  seen_.modal = true;
  run(message::Noop{});
  EXPECT_FALSE(wb().editor->owns_keyboard);
  seen_.modal = false;
  run(message::Noop{});
  EXPECT_TRUE(wb().editor->owns_keyboard);
}

// An Escape that a focused text field consumed: the first of these that applies.
TEST_F(PaneInput, AnEscapeATextFieldTookClosesTheFirstThingThatTakesIt) {
  using tollix_app::Workbench;
  const auto prompt = [](Workbench& w) {
    w.explorer_edit =
        tollix_app::NamePrompt{tollix_app::NamePromptKind::Rename, "/p/a.asm", "b", std::nullopt};
  };
  const auto dialog = [](Workbench& w) { settings::open_with_setup(w, 0, {}); };
  // The dialog has to be opened first, since the rename is stored inside its settings and there is
  // nothing to write to before that.
  const auto renaming = [](Workbench& w) {
    settings::open_with_setup(w, 0, {});
    w.settings->rename = project::PendingRename{"c64", "c6"};
  };
  // The rows fix the order of precedence. The wizard stops the Escape outright, and a pending
  // rename shields the dialog around it. A name prompt shields nothing: with prompt and dialog
  // both open, one Escape closes the two.
  const struct {
    const char* what;
    std::function<void(Workbench&)> open;
    std::function<bool(const Workbench&)> expected;
  } cases[] = {
      {"the setup wizard takes it, and nothing else happens",
       [&](Workbench& w) {
         // Everything the wizard should shield is opened beneath it, so an Escape that fell
         // through would show in the prompt, the dialog or the rename.
         renaming(w);
         prompt(w);
         w.setup_wizard.emplace();
       },
       [](const Workbench& w) {
         return !w.setup_wizard && w.explorer_edit && w.settings && w.settings->rename;
       }},
      {"an Explorer name prompt is cancelled", prompt,
       [](const Workbench& w) { return !w.explorer_edit; }},
      {"a target rename is dropped and the dialog stays", renaming,
       [](const Workbench& w) { return w.settings && !w.settings->rename; }},
      {"with no rename the dialog is dismissed", dialog,
       [](const Workbench& w) { return !w.settings; }},
      {"a name prompt in front of the dialog: both go",
       [&](Workbench& w) {
         dialog(w);
         prompt(w);
       },
       [](const Workbench& w) { return !w.explorer_edit && !w.settings; }},
      {"nothing else open", [](Workbench&) {}, [](const Workbench&) { return true; }},
  };
  for (const auto& c : cases) {
    SetUp();
    seen_ = {};
    embed_pane();
    focus_pane();
    c.open(wb());
    run(message::EscapeInWidget{});
    EXPECT_TRUE(c.expected(wb())) << c.what;
    // The focused pane has no layer of its own open: a key its widgets took is not its to see.
    EXPECT_TRUE(seen_.events.empty()) << c.what;
    TearDown();
  }
}

TEST_F(PaneInput, ASecondRevealWhileTheFirstWaitsIsDropped) {
  embed_pane();
  seen_.busy = true;
  // The busy pane is asked once and the request is parked as the pending transition, so nothing is
  // shown yet.
  static_cast<void>(fm_bridge::reveal_in_file_manager(wb(), {"/first"}));
  EXPECT_TRUE(seen_.shown.empty()) << "the busy pane shows its wait dialog instead";
  ASSERT_TRUE(wb().pending_transition);
  EXPECT_TRUE(
      std::holds_alternative<tollix_app::transition::ShowFileManager>(*wb().pending_transition));
  // The parked transition is found before the pane is asked, so busy_asked stays at 1 and "/first"
  // keeps its place.
  static_cast<void>(fm_bridge::reveal_in_file_manager(wb(), {"/second"}));
  EXPECT_EQ(seen_.busy_asked, 1) << "a dropped request does not even ask";
  seen_.busy = false;
  // The idle pane's report runs what waited.
  static_cast<void>(fm_bridge::run_pending_transition(wb()));
  EXPECT_FALSE(wb().pending_transition);
  // Exactly one request arrives, and it is the first: "/second" neither replaced it nor was queued
  // behind it.
  EXPECT_EQ(seen_.shown, std::vector<fm_bridge::NavigationRequest>{{"/first"}});
  EXPECT_FALSE(wb().file_manager_request) << "taken by the pane";
  // The test never opened the tab itself; showing the location brought it to the front.
  EXPECT_EQ(editor_app::active_host_tab(*wb().editor), std::string(tollix_app::kFileManagerKey));

  static_cast<void>(fm_bridge::reveal_in_file_manager(wb(), {"/third"}));
  EXPECT_EQ(seen_.shown.size(), 2u) << "an idle pane shows it at once";
  EXPECT_EQ(seen_.shown[1], fm_bridge::NavigationRequest{"/third"});
}

TEST_F(PaneInput, TheFileManagersSetUpRequestOpensTheMachinePageWithItsNote) {
  // No pane is embedded in this test: the request works on the workbench alone.
  fm_bridge::request_machine_setup(wb(), "mega65-etherload");
  ASSERT_TRUE(wb().settings);
  EXPECT_EQ(wb().settings_page, tollix_app::SettingsPage::Machine);
  EXPECT_EQ(wb().file_manager_setup_note, "mega65-etherload");
  EXPECT_EQ(layers::frontmost(wb()), layers::Layer::Settings) << "the dialog takes the keys";
  // Escape goes to the dialog, which it closes; the note goes with it at the next opening.
  auto escape = tollix_app::input_layer(wb());
  ASSERT_TRUE(escape);
  EXPECT_TRUE(std::holds_alternative<message::DismissSettings>(*escape));
  run(std::move(*escape));
  EXPECT_FALSE(wb().settings);
  run(message::OpenSettings{});
  EXPECT_FALSE(wb().file_manager_setup_note) << "an opening of its own clears the note";
}

TEST_F(PaneInput, AThemeChosenInTheDialogAndDismissedReachesThePaneBothWays) {
  embed_pane();
  const std::string before = wb().theme.name;
  std::string other;
  // Takes a built-in theme whose name differs from the current one; the last such theme wins. At
  // least two must exist, or other stays empty and the test has nothing to switch to.
  for (const auto& t : theme::builtin_themes()) {
    if (t.name != before) other = t.name;
  }
  settings::open_with_setup(wb(), 0, {});
  run(message::SelectTheme{other});
  run(message::DismissSettings{});
  // The chosen theme reaches the pane at once, without waiting for the dialog to be confirmed, and
  // dismissing sends the earlier one again. Comparing the whole list also shows that opening the
  // dialog sends no theme.
  EXPECT_EQ(seen_.themes, (std::vector<std::string>{other, before}));
}

// A cancelled Browse… still answers with its message; the answer changes nothing.
TEST_F(PaneInput, ACancelledPickerSendsItsMessageAndChangesNothing) {
  project::Target target;
  target.name = target.machine = "c64";
  target.toolchain = "acme";
  target.run_target = "vice-x64sc";
  target.entry = "main.asm";
  wb().project = project::OpenProject{home_ / "game",
                                      project::ProjectManifest{1, "Game", "c64", {target}, {}}};
  wb().active_target = "c64";
  settings::open_with_setup(wb(), 4, {});
  // Left as constructed, the picker answers each Browse with no path, as a cancelled dialog does.
  tollix_test::Picker cancelled;
  const struct {
    const char* what;
    WorkbenchMessage browse;
  } cases[] = {
      {"a Target page tool path", message::BrowseTargetSetting{"acme", "program"}},
      {"a Machine page tool location", message::BrowseToolSetting{"acme", "program"}},
  };
  for (const auto& c : cases) {
    // The picker runs the task here in place of run(), so the answer comes back to the test and
    // can be inspected before it is fed into update below.
    const auto answers = cancelled.run(tollix_app::update(wb(), WorkbenchMessage(c.browse)));
    ASSERT_EQ(answers.size(), 1u) << c.what;
    // The rows answer with different message types. One of the two pointers is null in each row,
    // and the checks below read whichever is set.
    const auto* target_pick = std::get_if<message::TargetSettingPicked>(&answers[0]);
    const auto* tool_pick = std::get_if<message::ToolSettingPicked>(&answers[0]);
    ASSERT_TRUE(target_pick || tool_pick) << c.what;
    EXPECT_EQ(target_pick ? target_pick->path : tool_pick->path, std::nullopt) << c.what;
    // The tool's name comes back even without a path, so the answer still says which tool it was
    // for.
    EXPECT_EQ(target_pick ? target_pick->tool : tool_pick->tool, "acme") << c.what;

    // Copies taken before the answer is handled, for comparison afterwards. Both rows share one
    // open dialog, so a change left by the first would also show up in the second row's checks.
    const auto form = wb().settings->target_form;
    const auto tools = wb().settings->tool_settings;
    run(WorkbenchMessage(answers[0]));
    EXPECT_EQ(wb().settings->target_form, form) << c.what;
    EXPECT_EQ(wb().settings->tool_settings, tools) << c.what;
    // Equal values are not enough: the dialog must not count itself as edited either, neither for
    // the project nor for a tool field.
    EXPECT_FALSE(wb().settings->project_changed) << c.what;
    EXPECT_TRUE(wb().settings->edited_tool_fields.empty()) << c.what;
    EXPECT_FALSE(wb().status) << c.what;
  }
}

}  // namespace fm_routing_test
