// The Source Control tab: which toolbar buttons and the Commit button are live for a job and
// the marks, the letters, colours and discard controls of the file rows, the list headers and
// their marks, the editor's comparison block, the body without a repository or changes, the
// tab's summary line, and pictures of its states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tollix/src/app/source_control/source_control_view.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace source_control_view_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
namespace git_job = source_control::git_job;
namespace em = editor_app::message;
using source_control::GitList;
using source_control::StatusEntry;
using tollix_app::WorkbenchMessage;
using Screen = toolkit::testing::Screen<WorkbenchMessage>;
using namespace std::chrono_literals;

// Size of the window the whole body is laid out in. The test with thousands of rows also reads its
// height as the lower edge of what is on show.
constexpr toolkit::Size kArea{900, 420};

// The two letters are git's status pair, index first: 'M', ' ' is a staged change and ' ', 'M' one
// in the working tree only. The parameters put the old path last so that most entries can leave it
// out, while StatusEntry takes it second; keep the reordering below when either side changes.
StatusEntry entry(std::string path, char index, char worktree,
                  std::optional<std::string> from = std::nullopt) {
  return StatusEntry{std::move(path), std::move(from), index, worktree};
}

const char* list_name(GitList list) {
  return list == GitList::Staged ? "staged" : "changes";
}

// A message as a reader checks it: what it asks for and of which file.
std::string described(const WorkbenchMessage& m) {
  // Discard and Commit carry data that the tests check, so they are picked out before the table
  // that names the other jobs by position.
  if (const auto* run = std::get_if<message::RunGitJob>(&m)) {
    const auto& job = run->job;
    if (const auto* discard = std::get_if<git_job::Discard>(&job))
      return "discard " + discard->path.string();
    if (const auto* commit = std::get_if<git_job::Commit>(&job))
      return "commit '" + commit->message + "'";
    // Indexed by the position of the job in its variant. The two empty strings keep the places of
    // the jobs that already returned above, so the table has to follow the variant's order and
    // length when a job is added or moved.
    constexpr const char* kJobs[] = {"refresh", "stage", "unstage", "", "", "pull", "push"};
    return kJobs[job.index()];
  }
  if (const auto* mark = std::get_if<message::ToggleGitMark>(&m))
    return std::string("mark ") + mark->path.string() + " in " + list_name(mark->list);
  if (const auto* all = std::get_if<message::ToggleGitMarkAll>(&m))
    return std::string("mark all ") + list_name(all->list);
  if (const auto* open = std::get_if<message::OpenChangedFile>(&m))
    return "open " + open->path.string();
  if (const auto* edited = std::get_if<message::CommitMessageEdited>(&m))
    return "message '" + edited->text + "'";
  // Messages of the embedded editor arrive wrapped in one alternative, so they are unwrapped and
  // told apart here. One that is not listed reads "editor ?", which a failed comparison shows
  // apart from the "?" of an unlisted workbench message.
  if (const auto* editor = std::get_if<message::Editor>(&m)) {
    const auto& e = editor->message;
    if (const auto* select = std::get_if<em::ChangesSelect>(&e)) return "select " + select->path;
    if (std::holds_alternative<em::ChangesOpenSelected>(e)) return "open the selected comparison";
    if (std::holds_alternative<em::StartCompare>(e)) return "compare against";
    if (std::holds_alternative<em::RescanComparison>(e)) return "rescan";
    if (std::holds_alternative<em::CloseComparison>(e)) return "close comparison";
    return "editor ?";
  }
  return "?";
}

// Keeps the order of sending. An empty result means that nothing was sent, which is how the tests
// check that a control is dead.
std::vector<std::string> described(const std::vector<WorkbenchMessage>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(described(m));
  return out;
}

// A control with a tooltip as the tree holds it: its own text, colour and bounds, whether it
// has a click area, and the tip with its side.
struct Tipped {
  std::string text;
  // Stays empty when the control holds no text widget, so comparing it with a theme colour then
  // fails.
  std::optional<toolkit::Color> color;
  bool clickable = false;
  std::string tip;
  toolkit::TooltipPosition position{};
  // The area of the whole tooltip widget, not of the text in it; the tests click its centre.
  toolkit::Rect bounds;
};

// Collects the controls in tree order. The root has to be the widget the screen shows at the
// moment, because the walk goes through the widgets and the screen's layout nodes together.
std::vector<Tipped> tipped(Screen& screen, toolkit::Widget& root) {
  std::vector<Tipped> out;
  sidebar_test::walk(
      root, &screen.ui().root_node(), {}, [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
        auto* tooltip = dynamic_cast<toolkit::TooltipWidget*>(&w);
        if (!tooltip) return;
        // The first child of a tooltip is the control it wraps and the second is the tip itself;
        // both this line and the one that reads the tip rely on that order.
        toolkit::Widget& content = *tooltip->children()[0];
        const auto* text = sidebar_test::first_of<toolkit::TextWidget>(content);
        // The tip is read only when it is a plain text widget. Any other kind leaves the tip
        // string empty, and a search by tip text does not find that control.
        const auto* tip = dynamic_cast<toolkit::TextWidget*>(tooltip->children()[1].get());
        Tipped found;
        if (text) found.text = text->content, found.color = text->color;
        found.clickable = sidebar_test::first_of<toolkit::MouseAreaWidget>(content) != nullptr;
        if (tip) found.tip = tip->content;
        found.position = tooltip->position;
        found.bounds = bounds;
        out.push_back(found);
      });
  return out;
}

// Gives the first match in tree order, which matters where several controls share a tip, as the
// two list headers may. The result is a copy, since the collected vector ends with the loop.
std::optional<Tipped> tipped_with(Screen& screen, toolkit::Widget& root, std::string_view tip) {
  for (Tipped& t : tipped(screen, root))
    if (t.tip == tip) return t;
  return std::nullopt;
}

// Every run of exactly that text, in drawing order.
std::vector<toolkit::RecordingPainter::TextRun> runs_of(Screen& screen, std::string_view text) {
  // Drawing into a recorder gives the text, colour, font and size of each run without comparing
  // pixels. The match is on the entire run, so "Commit" finds the button's label but not the
  // placeholder "Commit message".
  toolkit::RecordingPainter recorder;
  screen.ui().draw(recorder, screen.cursor());
  std::vector<toolkit::RecordingPainter::TextRun> out;
  for (const auto& run : recorder.texts)
    if (run.text == text) out.push_back(run);
  return out;
}

std::vector<std::string> drawn_texts(Screen& screen) {
  toolkit::RecordingPainter recorder;
  screen.ui().draw(recorder, screen.cursor());
  std::vector<std::string> out;
  for (const auto& run : recorder.texts) out.push_back(run.text);
  return out;
}

// Where `first` is drawn before `second` among the drawn texts.
bool drawn_before(const std::vector<std::string>& texts, std::string_view first,
                  std::string_view second) {
  // Compares the first occurrence of each text. A text that was not drawn makes the result false,
  // so a true result also proves that both are there.
  const auto a = std::ranges::find(texts, first), b = std::ranges::find(texts, second);
  return a != texts.end() && b != texts.end() && a < b;
}

// Builds one file of a comparison by hand. The full path lies under a fixed root and not under the
// fixture's project folder.
fs_agent::ChangedFile changed(std::string path, fs_agent::ChangeStatus status, bool unsaved = false,
                              std::optional<std::string> from = std::nullopt) {
  fs_agent::ChangedFile file;
  file.path = wire_path::from_path(path);
  file.full_path = wire_path::from_path("/repo/" + path);
  if (from) file.renamed_from = wire_path::from_path(*from);
  file.status = status;
  // The flag behind the "(unsaved)" ending of a comparison row: b.asm built with true is drawn as
  // "b.asm  modified (unsaved)".
  file.flag = unsaved;
  return file;
}

// A test sets the model through control(), calls draw() to build the body from it, then reads or
// clicks the screen. The click and tip helpers use the screen and root that draw() leaves behind,
// so draw() has to come first, and again after each change of the model that should show.
class SourceControlTab : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    WorkbenchTest::SetUp();
    wb().text_size = 15;  // scale 1
    game_ = home_ / "game";
    // Only an empty folder with the name git uses. The status the tests show is written into the
    // model by hand, not read from this folder.
    fs::create_directories(game_ / ".git");
    control().repository_root = game_;
  }
  source_control::SourceControl& control() { return wb().source_control; }

  // The first call makes the screen and later calls rebuild it in place, which keeps the pointer,
  // the clock and widget state such as a tip that was put away. A test that needs a fresh start
  // resets screen_ before calling this.
  Screen& draw() {
    auto body = bottom_panel::source_control_body(wb());
    // Taken before the body is moved into the screen. The move hands the widget over without
    // relocating it, so the pointer stays good until the next rebuild, and it is therefore set
    // anew on every call.
    root_ = &body.widget();
    if (!screen_) {
      screen_.emplace(std::move(body), kArea);
    } else {
      screen_->rebuild(std::move(body));
    }
    return *screen_;
  }
  // What a click on the control with that tip sends; nothing when it is not drawn.
  std::vector<std::string> click_tipped(std::string_view tip) {
    const std::optional<Tipped> found = tipped_with(tip);
    // A missing control gives a sentence that no message is described by, so the caller's
    // comparison fails and names the tip. This also keeps a control that is not drawn apart from
    // one that is drawn but sends nothing.
    if (!found) return {"(" + std::string(tip) + " is not drawn)"};
    screen_->advance(1s);  // no double click with an earlier press
    screen_->click(found->bounds.center());
    // The expectations count on a read returning just what was sent since the previous read;
    // otherwise the clicks of earlier loop rounds would show up here too.
    return described(screen_->messages());
  }
  std::vector<std::string> click_text(std::string_view text) {
    // As with the tips, the clock moves on so that this click does not pair with the one before
    // it.
    screen_->advance(1s);
    if (!screen_->click_text(text)) return {"(" + std::string(text) + " is not drawn)"};
    return described(screen_->messages());
  }
  void deliver(const std::vector<WorkbenchMessage>& messages) {
    // Runs each message through the application's update and feeds back what the resulting work
    // produces. This changes the model only; the screen shows the old state until draw() is
    // called.
    for (const auto& m : messages) feed(runner_.run(tollix_app::update(wb(), m)));
  }
  // Puts a comparison straight into the editor's state, replacing one that is open, with no scan
  // behind it. The fixed label "HEAD~3" is the baseline text the tests look for.
  void open_comparison(std::vector<fs_agent::ChangedFile> changes,
                       std::optional<std::string> selected = std::nullopt) {
    editor_app::Comparison comparison;
    comparison.baseline_label = "HEAD~3";
    comparison.changes = std::move(changes);
    comparison.selected = std::move(selected);
    wb().editor->comparison = std::move(comparison);
  }
  // Theme colours and drawn colours are different types, so every expected colour passes through
  // here before it is compared.
  toolkit::Color token(theme::Color c) const { return theme::to_toolkit(c); }
  // On the panel body's own background.
  void shot(const std::string& name) {
    zqm_ui::testing::save_shot(
        toolkit::testing::paint(*screen_, token(wb().theme.bg), token(wb().theme.fg)), name);
  }

  std::optional<Tipped> tipped_with(std::string_view tip) {
    // The member hides the free function of the same name inside the class, so the qualified name
    // is needed to reach it.
    return source_control_view_test::tipped_with(*screen_, *root_, tip);
  }

  fs::path game_;
  // Optional because it can only be made from a body, and so that a reset drops focus, field text
  // and pointer state between cases.
  std::optional<Screen> screen_;
  // Points into the tree that screen_ owns. It dangles after screen_.reset() until the next
  // draw().
  toolkit::Widget* root_ = nullptr;
};

TEST_F(SourceControlTab, TheToolbarFollowsTheRunningJobAndTheMarks) {
  // One file is only staged and the other only changed in the working tree, so each mark in the
  // cases below names a row that exists in its list.
  control().status.entries = {entry("a.asm", 'M', ' '), entry("b.asm", ' ', 'M')};
  const struct {
    const char* what;
    std::optional<std::string> running;
    std::vector<std::pair<GitList, std::string>> marks;
    bool stage, unstage;  // live, besides Refresh, Pull and Push while idle
  } cases[] = {
      {"idle, nothing marked", std::nullopt, {}, false, false},
      {"a change marked", std::nullopt, {{GitList::Unstaged, "b.asm"}}, true, false},
      {"a staged file marked", std::nullopt, {{GitList::Staged, "a.asm"}}, false, true},
      {"a job runs",
       "pulling",
       {{GitList::Unstaged, "b.asm"}, {GitList::Staged, "a.asm"}},
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    control().running = c.running;
    control().marks = {c.marks.begin(), c.marks.end()};
    draw();
    const bool idle = !c.running;
    // What each button should be in this case, from left to right. Comparing is not a git job, so
    // its button stays live while one runs. The last case marks a file in both lists, yet Stage
    // and Unstage are dead, which shows that the running job outweighs the marks.
    const struct {
      const char* icon;
      const char* tip;
      bool live;
      const char* sends;
    } buttons[] = {
        {"\u21bb", "Refresh", idle, "refresh"},
        {"+", "Stage the marked files", c.stage, "stage"},
        {"\u2212", "Unstage the marked files", c.unstage, "unstage"},
        {"\u2193", "Pull (fast-forward only)", idle, "pull"},
        {"\u2191", "Push", idle, "push"},
        {"\u21c4", "Compare Against\u2026", true, "compare against"},
    };
    // Each button has to start further right than the one before it, which checks the order of the
    // table against the layout without fixed positions.
    float left = 0;
    for (const auto& b : buttons) {
      const std::optional<Tipped> found = tipped_with(b.tip);
      ASSERT_TRUE(found) << b.tip;
      EXPECT_EQ(found->text, b.icon) << b.tip;
      EXPECT_EQ(found->color, token(b.live ? wb().theme.accent : wb().theme.muted)) << b.tip;
      EXPECT_EQ(found->position, toolkit::TooltipPosition::Bottom) << b.tip;
      EXPECT_GT(found->bounds.x, left) << b.tip << " is out of order";
      left = found->bounds.x;
      // A dead button is clicked as well: the muted colour alone would not prove that it sends
      // nothing.
      EXPECT_EQ(click_tipped(b.tip),
                b.live ? std::vector<std::string>{b.sends} : std::vector<std::string>{})
          << b.tip;
    }
  }
}

// The "+" button's tip lies over the list below the toolbar, the Staged Changes heading
// among it; a press on the button puts the tip away, so that what the press stages is seen.
TEST_F(SourceControlTab, TheStageTipGoesWithThePressThatStages) {
  control().status.entries = {entry("a.asm", 'M', ' '), entry("b.asm", ' ', 'M')};
  control().marks = {{GitList::Unstaged, "b.asm"}};
  draw();
  const std::optional<Tipped> stage = tipped_with("Stage the marked files");
  ASSERT_TRUE(stage);
  screen_->move_to(stage->bounds.center());
  // The pointer has to rest for the tip's delay, and the overlay appears only with the redraw that
  // follows.
  screen_->advance(400ms);
  screen_->redraw();
  ASSERT_EQ(screen_->ui().overlay_bounds().size(), 1u) << "the tip shows after its delay";
  const auto heading = screen_->find_text("Staged Changes (1)");
  ASSERT_TRUE(heading);
  EXPECT_TRUE(screen_->ui().overlay_bounds()[0].intersects(*heading)) << "and covers the heading";
  shot("source-control-stage-tip.png");

  screen_->advance(1s);
  screen_->press();
  screen_->release();
  EXPECT_EQ(described(screen_->messages()), std::vector<std::string>{"stage"});
  // Staged: both files in the staged list, drawn again under the pointer that stays.
  control().status.entries = {entry("a.asm", 'M', ' '), entry("b.asm", 'M', ' ')};
  // The message of the press is not delivered in this test, so the state that staging would leave
  // is written by hand, marks included.
  control().marks.clear();
  draw();
  // Longer than the 400 ms that brought the tip up before. The rebuild kept the pointer over the
  // button, so a tip that merely started its delay again would be back by now.
  screen_->advance(1s);
  screen_->redraw();
  EXPECT_TRUE(screen_->ui().overlay_bounds().empty()) << "the tip went with the press";
  shot("source-control-staged.png");
}

TEST_F(SourceControlTab, CommitNeedsAnIdleTabAStagedFileAndAMessageButEnterAlwaysAsks) {
  const struct {
    const char* what;
    bool running;
    bool staged;
    const char* text;
    bool live;
  } cases[] = {
      {"ready", false, true, "Fix the raster bar", true},
      {"blanks only", false, true, " \t ", false},
      {"no message", false, true, "", false},
      {"nothing staged", false, false, "Fix the raster bar", false},
      {"a job runs", true, true, "Fix the raster bar", false},
      {"blanks around words", false, true, "  wip  ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    control().running = c.running ? std::optional<std::string>("refreshing") : std::nullopt;
    // Without a staged file the same file is still listed as changed, so the case tests the
    // missing staged entry and not an empty status.
    control().status.entries = {c.staged ? entry("a.asm", 'M', ' ') : entry("a.asm", ' ', 'M')};
    control().commit_message = c.text;
    // A new screen for each case, so that neither the focus nor the field's state from the
    // previous Enter carries over.
    screen_.reset();
    draw();
    const std::string commit = std::string("commit '") + c.text + "'";
    const auto label = runs_of(*screen_, "Commit");
    ASSERT_EQ(label.size(), 1u);
    // The dead Commit button keeps the accent colour at 35 percent opacity, unlike the toolbar
    // buttons, which turn to the muted colour.
    EXPECT_EQ(label[0].color, token(c.live ? wb().theme.accent
                                           : view_styles::with_alpha(wb().theme.accent, 0.35f)));
    EXPECT_EQ(click_text("Commit"),
              c.live ? std::vector<std::string>{commit} : std::vector<std::string>{});
    // The message as typed, untrimmed, also when the button would refuse it.
    ASSERT_TRUE(screen_->click_id("tollix-commit-message"));
    // Drops whatever the click into the field sent, so that the next read holds only the result of
    // Enter.
    static_cast<void>(screen_->take_messages());
    screen_->key(toolkit::NamedKey::Enter);
    // Expected in every case, also with no staged file or while a job runs: the field itself
    // filters nothing. For the blanks-only case the message is "commit ' \t '".
    EXPECT_EQ(described(screen_->messages()), std::vector<std::string>{commit});
  }
}

TEST_F(SourceControlTab, TheMessageFieldReportsTheWholeTextOfEveryEdit) {
  control().status.entries = {entry("a.asm", 'M', ' ')};
  draw();
  const auto placeholder = runs_of(*screen_, "Commit message");
  ASSERT_EQ(placeholder.size(), 1u) << "the empty field shows its placeholder";
  EXPECT_EQ(placeholder[0].font.family, "Hack");
  EXPECT_EQ(placeholder[0].size, 12);
  ASSERT_TRUE(screen_->click_id("tollix-commit-message"));
  static_cast<void>(screen_->take_messages());
  // Each string is the whole text after one more key, and only its last character is typed. For
  // "Fi" the key is "i" and the message has to be "message 'Fi'", not just the new letter.
  for (const char* typed : {"F", "Fi", "Fix"}) {
    screen_->type(std::string_view(typed).substr(std::string_view(typed).size() - 1));
    const auto sent = screen_->messages();
    EXPECT_EQ(described(sent), std::vector<std::string>{std::string("message '") + typed + "'"});
    // The field is built from the model's commit message, so the edit is delivered and the body
    // redrawn before the next key. Left out, the next rebuild would start from the old text.
    deliver(sent);
    draw();
  }
  EXPECT_EQ(control().commit_message, "Fix");
  EXPECT_EQ(click_text("Commit"), std::vector<std::string>{"commit 'Fix'"});
}

// A row as drawn, in the order drawn: "text:colour" for each text, joined by " | ".
std::string drawn_row(toolkit::Widget& root, const theme::ResolvedTheme& th) {
  // The theme colours that a row may use, by name. There is no early exit from the search below,
  // so if two of them were equal in a theme, the later name would win.
  const std::pair<const char*, theme::Color> names[] = {
      {"fg", th.fg},         {"bg", th.bg},         {"muted", th.muted},      {"ok", th.ok},
      {"danger", th.danger}, {"accent", th.accent}, {"accent_3", th.accent_3}};
  std::string out;
  for (const auto* text : sidebar_test::all_of<toolkit::TextWidget>(root)) {
    // The tooltip's tip is a text of the tree too; only what the row draws counts.
    if (text->content.starts_with("Discard")) continue;
    // Stands for a colour outside the table, and makes the comparison fail where a row uses an
    // unexpected one.
    std::string colour = "?";
    for (const auto& [name, value] : names)
      if (text->color == theme::to_toolkit(value)) colour = name;
    out += (out.empty() ? "" : " | ") + text->content + ":" + colour;
  }
  return out;
}

TEST_F(SourceControlTab, RowsShowTheirLetterColourAndDiscardControl) {
  constexpr GitList S = GitList::Staged, C = GitList::Unstaged;
  const std::string changes = "Discard changes", removes = "Discard (removes the new file)";
  // The Staged list shows the index letter and Changes the worktree letter, so 'A', 'M' reads A in
  // one and M in the other. Conflicts show "!" in both lists, and the pairs 'A', 'A' and 'D', 'D'
  // count among them although they hold no 'U'. An untracked file shows a U of its own in
  // accent_3. The tip warns of removal for an untracked file and for one added and then edited.
  const struct {
    const char* what;
    StatusEntry entry;
    GitList list;
    std::string_view state;  // "marked", "running" (a job), both or neither
    std::string drawn;
    std::string tip = {};  // none outside Changes
  } cases[] = {
      {"staged change", entry("a.asm", 'M', ' '), S, "", "M:fg | a.asm:fg"},
      {"worktree change", entry("a.asm", ' ', 'M'), C, "", "\u00d7:accent | M:fg | a.asm:fg",
       changes},
      {"staged side of MM", entry("a.asm", 'M', 'M'), S, "", "M:fg | a.asm:fg"},
      {"untracked", entry("new.asm", '?', '?'), C, "", "\u00d7:accent | U:accent_3 | new.asm:fg",
       removes},
      {"added", entry("add.asm", 'A', ' '), S, "", "A:ok | add.asm:fg"},
      {"added, then edited", entry("add.asm", 'A', 'M'), C, "", "\u00d7:accent | M:fg | add.asm:fg",
       removes},
      {"copied", entry("b.asm", 'C', ' ', "a.asm"), S, "", "C:ok | a.asm \u2192 b.asm:fg"},
      {"renamed", entry("new.asm", 'R', ' ', "old.asm"), S, "", "R:ok | old.asm \u2192 new.asm:fg"},
      {"deleted, staged", entry("gone.asm", 'D', ' '), S, "", "D:danger | gone.asm:fg"},
      {"deleted in the tree", entry("gone.asm", ' ', 'D'), C, "",
       "\u00d7:accent | D:danger | gone.asm:fg", changes},
      {"both modified", entry("m.asm", 'U', 'U'), S, "", "!:fg | m.asm:fg"},
      {"both modified, in Changes", entry("m.asm", 'U', 'U'), C, "",
       "\u00d7:accent | !:fg | m.asm:fg", changes},
      {"both added", entry("m.asm", 'A', 'A'), S, "", "!:fg | m.asm:fg"},
      {"both deleted", entry("m.asm", 'D', 'D'), C, "", "\u00d7:accent | !:fg | m.asm:fg", changes},
      {"deleted by them", entry("m.asm", 'U', 'D'), S, "", "!:fg | m.asm:fg"},
      {"added by us", entry("m.asm", 'A', 'U'), C, "", "\u00d7:accent | !:fg | m.asm:fg", changes},
      {"marked", entry("a.asm", ' ', 'M'), C, "marked", "\u00d7:bg | M:bg | a.asm:bg", changes},
      {"marked and staged", entry("a.asm", 'A', ' '), S, "marked", "A:bg | a.asm:bg"},
      {"a job runs", entry("a.asm", ' ', 'M'), C, "running", "\u00d7:muted | M:fg | a.asm:fg",
       changes},
      {"marked while a job runs", entry("a.asm", ' ', 'M'), C, "marked running",
       "\u00d7:muted | M:bg | a.asm:bg", changes},
      {"a name that is not UTF-8", entry("caf\xe9.asm", '?', '?'), C, "",
       "\u00d7:accent | U:accent_3 | caf\ufffd.asm:fg", removes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool marked = c.state.contains("marked"), running = c.state.contains("running");
    control().status.entries = {c.entry};
    control().marks.clear();
    if (marked) control().marks.insert({c.list, c.entry.path});
    control().running = running ? std::optional<std::string>("staging") : std::nullopt;
    // The row is built alone, without the body around it, so its texts, fills and tips are all
    // that the checks below can find.
    auto row = bottom_panel::status_entry_row(wb(), c.entry, c.list);
    // Taken before the row is moved into the screen, and used afterwards to walk the same widget.
    toolkit::Widget& root = row.widget();
    Screen screen(std::move(row), {600, 40});
    EXPECT_EQ(drawn_row(root, wb().theme), c.drawn);
    toolkit::RecordingPainter recorder;
    screen.ui().draw(recorder, screen.cursor());
    // Looks for one fill in accent that spans the full 600 of the screen's width and the 20 of the
    // row's height. An unmarked row must have none, so the comparison works in both directions.
    EXPECT_EQ(std::ranges::any_of(recorder.fills,
                                  [&](const auto& fill) {
                                    return fill.color == token(wb().theme.accent) &&
                                           fill.rect.width == 600 && fill.rect.height == 20;
                                  }),
              marked)
        << "a marked row lies on accent across its width";

    const std::vector<Tipped> tips = tipped(screen, root);
    // Rows with no expected tip are those of the Staged list. They have no discard control to
    // click, so the rest of the checks is skipped.
    if (c.tip.empty()) {
      EXPECT_TRUE(tips.empty());
      continue;
    }
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].tip, c.tip);
    EXPECT_EQ(tips[0].position, toolkit::TooltipPosition::Left);
    // The discard control asks for the file by git's own bytes; while a job runs it is not
    // there, and the press marks the row like any other.
    screen.click(tips[0].bounds.center());
    // The raw path, not the drawn one. For the name that is not UTF-8 the row shows a replacement
    // character, while the message has to carry the original byte or git would not find the file.
    const std::string path = c.entry.path;
    EXPECT_EQ(described(screen.messages()),
              running ? std::vector<std::string>{"mark " + path + " in changes"}
                      : std::vector<std::string>{"discard " + path});
  }
}

TEST_F(SourceControlTab, APressMarksTheRowAndADoubleClickOpensItsFile) {
  // Changed on both sides, so that the same entry has a row in either list. The row draws both
  // names, but marking and opening have to use the new one.
  const StatusEntry renamed = entry("new.asm", 'R', 'M', "old.asm");
  for (GitList list : {GitList::Staged, GitList::Unstaged}) {
    SCOPED_TRACE(list_name(list));
    Screen screen(bottom_panel::status_entry_row(wb(), renamed, list), {600, 40});
    const auto row = screen.find_text("old.asm \u2192 new.asm");
    ASSERT_TRUE(row);
    screen.click(row->center());
    EXPECT_EQ(described(screen.messages()),
              std::vector<std::string>{std::string("mark new.asm in ") + list_name(list)});
    // Ends the chance that the first click pairs with the next one. The two clicks after it then
    // form a double click of their own, and each press sends its mark before the open message
    // follows.
    screen.advance(1s);
    screen.click(row->center());
    screen.click(row->center());
    EXPECT_EQ(described(screen.messages()),
              (std::vector<std::string>{std::string("mark new.asm in ") + list_name(list),
                                        std::string("mark new.asm in ") + list_name(list),
                                        "open new.asm"}));
  }
}

TEST_F(SourceControlTab, RowsAreTwentyHighAtTheUIScale) {
  // At text size 15 the scale is 1 and a row is 20 high. Size 12 gives 12 / 15 = 0.8 and a height
  // of 16. Size 21 gives 1.4, of which half the excess counts: 1.2, so 24 and not 28.
  const struct {
    float text_size;
    float height;
  } cases[] = {{15, 20}, {12, 16}, {21, 24}};  // above 1 only half the excess scale counts
  for (const auto& c : cases) {
    wb().text_size = c.text_size;
    Screen screen(bottom_panel::status_entry_row(wb(), entry("a.asm", ' ', 'M'), GitList::Unstaged),
                  {600, 60});
    EXPECT_FLOAT_EQ(screen.ui().root_node().bounds.height, c.height) << c.text_size;
  }
}

TEST_F(SourceControlTab, TheListsHeadTheirRowsAndMarksInOneListLeaveTheOtherAlone) {
  // Each list gets two rows: both.asm and add.asm are staged, both.asm and new.asm are in Changes.
  // A file changed on both sides is the one that can show a mark leaking from one list to the
  // other.
  control().status.entries = {entry("both.asm", 'M', 'M'), entry("new.asm", '?', '?'),
                              entry("add.asm", 'A', ' ')};
  control().marks = {{GitList::Staged, "both.asm"}};
  draw();
  const std::vector<std::string> texts = drawn_texts(*screen_);
  const std::string staged = "Staged Changes (2) \u00b7 1 marked", changes = "Changes (2)";
  EXPECT_TRUE(drawn_before(texts, staged, "add.asm"));
  EXPECT_TRUE(drawn_before(texts, "add.asm", changes));
  EXPECT_TRUE(drawn_before(texts, changes, "new.asm"));
  // The Staged list is drawn first, so the first run is its row and the second is the one in
  // Changes.
  const auto both = runs_of(*screen_, "both.asm");
  ASSERT_EQ(both.size(), 2u) << "listed in both lists";
  EXPECT_EQ(both[0].color, token(wb().theme.bg)) << "marked in Staged Changes";
  EXPECT_EQ(both[1].color, token(wb().theme.fg)) << "not marked in Changes";
  // The search gives the first match, which is the header of the Staged list.
  const std::optional<Tipped> header = tipped_with("Mark or unmark every file in this list");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->text, staged);
  EXPECT_EQ(header->position, toolkit::TooltipPosition::Bottom);
  EXPECT_EQ(header->color, token(wb().theme.muted));

  // Marking all of Changes leaves the staged mark as it was; a second click unmarks them.
  const struct {
    const char* header;
    const char* staged_after;
    const char* changes_after;
  } clicks[] = {
      {"Changes (2)", "Staged Changes (2) \u00b7 1 marked", "Changes (2) \u00b7 2 marked"},
      {"Changes (2) \u00b7 2 marked", "Staged Changes (2) \u00b7 1 marked", "Changes (2)"},
      {"Staged Changes (2) \u00b7 1 marked", "Staged Changes (2) \u00b7 2 marked", "Changes (2)"},
  };
  // The rounds build on each other, since every click is delivered and the header texts carry the
  // counts. The last one starts with one of two staged files marked: the click marks the other
  // too, and only a fully marked list is unmarked, as the second round shows.
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.header);
    screen_->advance(1s);
    ASSERT_TRUE(screen_->click_text(c.header));
    const auto sent = screen_->messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<message::ToggleGitMarkAll>(sent[0]));
    deliver(sent);
    draw();
    EXPECT_TRUE(screen_->find_text(c.staged_after));
    EXPECT_TRUE(screen_->find_text(c.changes_after));
  }
}

// A repository with many untracked files: inside the panel's scroll area only the rows on show
// are built, the headers still count every entry, and scrolling to the end shows the last
// entries in git's order, their rows answering as any other.
TEST_F(SourceControlTab, ManyChangesBuildOnlyTheRowsOnShow) {
  constexpr std::size_t kUntracked = 5000;
  control().status.entries = {entry("staged-a.asm", 'M', ' '), entry("staged-b.asm", 'A', ' ')};
  // Zero-padded numbers give every row a name of its own from file-0000.prg to file-4999.prg, in
  // the order in which git would list them. Each name takes 13 characters and the terminator, well
  // within the buffer.
  for (std::size_t i = 0; i < kUntracked; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "file-%04zu.prg", i);
    control().status.entries.push_back(entry(name, '?', '?'));
  }
  // Builds the scroll area anew from the model each time. The id is the same on every call; the
  // scroll operation finds the area by it, and the offset has to outlast the rebuild.
  const auto scrolled = [&] {
    return toolkit::Element<WorkbenchMessage>(
        toolkit::scrollable<WorkbenchMessage>(bottom_panel::source_control_body(wb()))
            .id("sc-scroll")
            .width(toolkit::Length::fill())
            .height(toolkit::Length::fill()));
  };
  Screen screen(scrolled(), kArea);
  // Counts the rows present in the widget tree, not the texts drawn, because rows that were built
  // but clipped away would not show up among the drawn texts.
  const auto built_rows = [&] {
    std::size_t rows = 0;
    for (const auto& v : screen.visit())
      if (v.text && v.text->starts_with("file-")) ++rows;
    return rows;
  };
  EXPECT_TRUE(screen.find_text("Staged Changes (2)"));
  EXPECT_TRUE(screen.find_text("Changes (5000)"));
  EXPECT_TRUE(drawn_before(drawn_texts(screen), "staged-b.asm", "file-0000.prg"));
  EXPECT_LT(built_rows(), 100u) << "a screenful and a margin, not every entry";

  // Far beyond the end: 5000 rows of 20 make 100,000, and this asks for 10,000,000. The offset has
  // to stop at the end of the content, which the checks on the last row confirm.
  screen.ui().operate(*toolkit::operation::scroll_by("sc-scroll", {0, 1e7f}));
  // Which rows are built depends on the offset at the time of building, so the body is built again
  // after the scroll.
  screen.rebuild(scrolled());
  EXPECT_LT(built_rows(), 100u);
  const std::vector<std::string> texts = drawn_texts(screen);
  EXPECT_TRUE(drawn_before(texts, "file-4998.prg", "file-4999.prg"));
  EXPECT_FALSE(screen.find_text("file-0000.prg"));
  const auto last = screen.find_text("file-4999.prg");
  ASSERT_TRUE(last);
  zqm_ui::testing::save_shot(
      toolkit::testing::paint(screen, token(wb().theme.bg), token(wb().theme.fg)),
      "source-control-5000-changes-at-the-end.png");
  EXPECT_LE(last->bottom(), kArea.height) << "the last row is on show at the end";
  screen.advance(1s);
  screen.click(last->center());
  EXPECT_EQ(described(screen.messages()), std::vector<std::string>{"mark file-4999.prg in changes"});
}

TEST_F(SourceControlTab, TheBodyWithoutARepositoryOrWithoutChanges) {
  const std::string not_repo = "This project is not in a git repository.";
  const std::string clean = "Nothing to commit \u2014 the working tree is clean.";
  // A list without entries has no heading at all, so "Changes (0)" and "Staged Changes (0)" are
  // expected to be absent. The comparison belongs to the editor and shows with or without a
  // repository.
  const struct {
    const char* what;
    bool repository;
    bool comparison;
    std::vector<StatusEntry> entries;
    std::vector<std::string> in_order;  // drawn, in this order
    std::vector<std::string> absent;
  } cases[] = {
      {"outside a repository", false, false, {}, {not_repo}, {"Commit", clean, "Comparison (1)"}},
      {"outside, with a comparison",
       false,
       true,
       {},
       {"Comparison (1)", "HEAD~3", not_repo},
       {"Commit"}},
      {"a clean tree", true, false, {}, {"\u21bb", "Commit", clean}, {not_repo, "Changes (0)"}},
      {"a clean tree and a comparison", true, true, {}, {"Commit", "Comparison (1)", clean}, {}},
      {"changes",
       true,
       true,
       {entry("a.asm", ' ', 'M')},
       {"Commit", "Comparison (1)", "Changes (1)", "a.asm"},
       {clean, "Staged Changes (0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    control().repository_root = c.repository ? std::optional(game_) : std::nullopt;
    control().status.entries = c.entries;
    // Drops the comparison that the previous case may have opened, since the workbench lives
    // through the entire loop.
    wb().editor->comparison.reset();
    if (c.comparison) open_comparison({changed("src/a.asm", fs_agent::ChangeStatus::Modified)});
    screen_.reset();
    draw();
    const std::vector<std::string> texts = drawn_texts(*screen_);
    for (const std::string& text : c.in_order)
      EXPECT_NE(std::ranges::find(texts, text), texts.end()) << text;
    // Compares neighbours only. Written as i + 1 < size, the condition also holds for an empty
    // list, where size - 1 would wrap around to a huge unsigned number.
    for (std::size_t i = 0; i + 1 < c.in_order.size(); ++i) {
      EXPECT_TRUE(drawn_before(texts, c.in_order[i], c.in_order[i + 1]))
          << c.in_order[i] << " before " << c.in_order[i + 1];
    }
    for (const std::string& text : c.absent)
      EXPECT_EQ(std::ranges::find(texts, text), texts.end()) << text;
  }
}

TEST_F(SourceControlTab, TheComparisonBlockListsTheEditorsFilesAndForwardsItsControls) {
  const theme::ResolvedTheme& th = wb().theme;
  using K = fs_agent::ChangeStatus;
  // The selection is named with a doubled separator: still the same path.
  open_comparison(
      {changed("src/a.asm", K::Modified), changed("b.asm", K::Modified, true),
       changed("c.bin", K::Unreadable), changed("new.asm", K::Renamed, false, "old.asm")},
      "src//a.asm");
  // Leaves the comparison block with no repository behind it: its rows and controls have to work
  // all the same.
  control().repository_root.reset();
  draw();
  // One row for each rule of colour: the selected file takes the background colour, an unsaved one
  // accent_3, an unreadable one danger and the rest the normal text colour. Two spaces separate
  // the name from the status.
  const struct {
    const char* text;
    theme::Color colour;
  } rows[] = {
      {"Comparison (4)", th.muted},     {"HEAD~3", th.accent},
      {"src/a.asm  modified", th.bg},   {"b.asm  modified (unsaved)", th.accent_3},
      {"c.bin  unreadable", th.danger}, {"old.asm \u2192 new.asm  renamed", th.fg},
  };
  for (const auto& r : rows) {
    const auto runs = runs_of(*screen_, r.text);
    ASSERT_EQ(runs.size(), 1u) << r.text;
    EXPECT_EQ(runs[0].color, token(r.colour)) << r.text;
    EXPECT_EQ(runs[0].font.family, "Hack") << r.text;
  }
  const struct {
    const char* tip;
    const char* icon;
    const char* sends;
  } icons[] = {{"Re-scan this comparison", "\u21bb", "rescan"},
               {"Close this comparison", "\u00d7", "close comparison"}};
  for (const auto& i : icons) {
    const std::optional<Tipped> found = tipped_with(i.tip);
    ASSERT_TRUE(found) << i.tip;
    EXPECT_EQ(found->text, i.icon);
    EXPECT_EQ(found->position, toolkit::TooltipPosition::Left);
    EXPECT_EQ(found->color, token(th.accent));
    // The message is checked but not delivered, so the comparison is still open for the checks
    // that follow.
    EXPECT_EQ(click_tipped(i.tip), std::vector<std::string>{i.sends});
  }
  EXPECT_EQ(click_text("b.asm  modified (unsaved)"), std::vector<std::string>{"select b.asm"});
  // No time passes between the click above and this one, so the two make a double click. This
  // press selects again and then asks to open what is selected.
  screen_->click(screen_->find_text("b.asm  modified (unsaved)")->center());
  EXPECT_EQ(described(screen_->messages()),
            (std::vector<std::string>{"select b.asm", "open the selected comparison"}));

  // An empty comparison is still an open one: its heading and baseline stay, and a sentence takes
  // the place of the rows.
  open_comparison({});
  draw();
  const std::vector<std::string> texts = drawn_texts(*screen_);
  EXPECT_TRUE(drawn_before(texts, "Comparison (0)", "HEAD~3"));
  EXPECT_TRUE(drawn_before(texts, "HEAD~3", "Nothing differs against this baseline."));
}

TEST(SourceControlSummary, TheFirstRuleThatAppliesNamesTheTab) {
  // Starts from a repository on main with nothing changed, lets the case alter that, and returns
  // the summary. The line comes from the model alone, so these cases need no screen and no
  // fixture.
  const auto with = [](auto change) {
    source_control::SourceControl control;
    control.repository_root = "/repo";
    control.status.branch = "main";
    change(control);
    return source_control::summary_line(control);
  };
  using C = source_control::SourceControl&;
  // The cases run in the order of precedence: a running job, then an error, then a missing
  // repository, then the status. Counts ahead and behind are left out when they are zero, and the
  // largest 64-bit value has to be printed in full and not as a negative number.
  const struct {
    const char* what;
    std::string summary;
    std::string expected;
  } cases[] = {
      {"a job runs, over a failure", with([](C c) {
         c.running = "pushing";
         c.error = "pulling: fatal";
       }),
       "pushing\u2026"},
      {"a failure, over the status", with([](C c) {
         c.error = "committing: a commit needs a message";
         c.status.entries = {entry("a.asm", 'M', ' ')};
       }),
       "committing: a commit needs a message"},
      {"no repository", with([](C c) { c.repository_root.reset(); }), "not a git repository"},
      {"clean", with([](C) {}), "main \u2014 clean"},
      {"an entry in both lists counts in both", with([](C c) {
         // a.asm is changed on both sides and counts twice: a.asm and c.asm make 2 staged, a.asm
         // and b.asm make 2 changed, from three entries.
         c.status.entries = {entry("a.asm", 'M', 'M'), entry("b.asm", ' ', 'D'),
                             entry("c.asm", 'A', ' ')};
       }),
       "main \u2014 2 staged, 2 changed"},
      {"untracked only", with([](C c) {
         // Untracked files have '?' in both places but count as changed only, so the staged count
         // stays 0.
         c.status.entries = {entry("a.asm", '?', '?'), entry("b.asm", '?', '?')};
       }),
       "main \u2014 0 staged, 2 changed"},
      {"no branch after an unreadable status", with([](C c) { c.status = {}; }),
       "no branch \u2014 clean"},
      {"unborn, ahead and behind", with([](C c) {
         c.status.unborn = true;
         c.status.ahead = 2;
         c.status.behind = 1;
         c.status.upstream = "origin/main";
       }),
       "main (no commits yet) \u21912 \u21931 \u2014 clean"},
      {"only behind", with([](C c) { c.status.behind = 18446744073709551615u; }),
       "main \u219318446744073709551615 \u2014 clean"},
      {"detached", with([](C c) { c.status.branch = "HEAD (no branch)"; }),
       "HEAD (no branch) \u2014 clean"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.summary, c.expected) << c.what;
}

TEST_F(SourceControlTab, AReadWithoutTheRepositorysProgramsSaysSoOnceUnderTheToolbar) {
  const std::string note(bottom_panel::kUntrustedNote);
  control().status.branch = "main";
  control().status.entries = {entry("src/main.asm", ' ', 'M'), entry("gfx/logo.bin", ' ', 'M')};
  // Matches only the first line of the note, so counting the matches counts the notes however the
  // text is wrapped.
  const auto starts_note = [](const std::string& t) { return t.starts_with("Not trusted: "); };
  draw();
  EXPECT_EQ(std::ranges::count_if(drawn_texts(*screen_), starts_note), 0)
      << "a trusted read, or one that changed nothing";

  control().untrusted_read = true;
  // A long error set along with the note, so that the count below also shows that the error does
  // not bring a second note with it.
  control().error =
      "staging: this repository is not trusted, and git would run what it names: "
      "filter.lfs.clean, filter.lfs.smudge, hooks/post-index-change";
  draw();
  // Where the tab is narrow the note wraps: its lines, in order, read as the note, once.
  const std::vector<std::string> texts = drawn_texts(*screen_);
  ASSERT_EQ(std::ranges::count_if(texts, starts_note), 1);
  const auto first = std::ranges::find_if(texts, starts_note);
  // Walks on from the first line and joins the following texts with single spaces, the ones lost
  // at the line breaks, until the result is as long as the note. The end of the texts stops it
  // too, and the comparison then fails on the shorter string.
  auto last = first;
  std::string lines = *first;
  while (lines.size() < note.size() && std::next(last) != texts.end()) lines += " " + *++last;
  EXPECT_EQ(lines, note);
  // The range includes the last line. Each line is looked up again by its exact text, since the
  // list of texts holds no colours.
  for (auto line = first; line <= last; ++line)
    EXPECT_EQ(runs_of(*screen_, *line).at(0).color, token(wb().theme.attention)) << *line;
  EXPECT_TRUE(drawn_before(texts, "Commit", *first));
  EXPECT_TRUE(drawn_before(texts, *last, "Changes (2)"));
  shot("source-control-untrusted.png");
}

// Saves pictures and checks nothing itself. Each step changes the state that the one before it
// left, so moving or removing a step alters the pictures after it.
TEST_F(SourceControlTab, Pictures) {
  control().status.branch = "main";
  control().status.entries = {entry("src/main.asm", 'M', 'M'),
                              entry("src/irq.asm", 'A', ' '),
                              entry("src/old_name.asm", 'R', ' ', "src/name.asm"),
                              entry("gfx/logo.bin", ' ', 'D'),
                              entry("notes.txt", '?', '?'),
                              entry("music.sid", 'U', 'U')};
  // src/main.asm is in both lists but marked only in Changes, so the picture shows the same file
  // marked in one and unmarked in the other.
  control().marks = {{GitList::Staged, "src/irq.asm"},
                     {GitList::Unstaged, "src/main.asm"},
                     {GitList::Unstaged, "notes.txt"}};
  control().commit_message = "Raster split at line 50";
  draw();
  shot("source-control-lists.png");

  using K = fs_agent::ChangeStatus;
  open_comparison({changed("src/main.asm", K::Modified), changed("src/irq.asm", K::Added, true),
                   changed("gfx/logo.bin", K::Unreadable)},
                  "src/main.asm");
  draw();
  shot("source-control-comparison.png");

  // Clears the comparison, the marks and the message but keeps the entries, so the failed state is
  // shown over the same lists.
  wb().editor->comparison.reset();
  control().marks.clear();
  control().running.reset();
  control().error = "pushing: fatal: could not read from remote repository";
  control().commit_message.clear();
  draw();
  shot("source-control-failed.png");

  // The error goes before the job is set, so that the picture shows the running state alone.
  control().error.reset();
  control().running = "pulling";
  draw();
  shot("source-control-running.png");

  control().running.reset();
  control().repository_root.reset();
  draw();
  shot("source-control-no-repository.png");
}

}  // namespace source_control_view_test
