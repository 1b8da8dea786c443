// The comparison pickers drawn offscreen: the rows a discovery answer gives with their HEAD and
// kind, its failure lines, the reference rows and their window over 20 references, the texts
// while nothing is listed, and what a press, a double click and the mode label send through
// the editor's update.
#include "vessmer-editor/src/render/pickers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/compare/compare_state.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/render/dialog_layer.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace pickers_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
using fs_agent::CompareAnswer;
using fs_agent::HeadState;
using fs_agent::RepositoryKind;

// Used both for the app's own window size and for the Screen it is drawn into, so the layout the
// app works out and the drawn area agree.
constexpr toolkit::Size kWindow{900, 600};
// Forty hex digits; the detached row is expected to show the first nine, 012345678.
const std::string kCommit = "0123456789abcdef0123456789abcdef01234567";

fs_agent::DiscoveredRepository repository(std::string root, HeadState head, RepositoryKind kind) {
  fs_agent::DiscoveredRepository found;
  found.work_tree = wire_path::from_path(root);
  found.head = std::move(head);
  found.kind = kind;
  return found;
}

// A window whose discovery found three repositories and could not read two folders.
EditorApp discovered() {
  // The answer goes through the same function that applies answers in the app, so the picker's
  // state is built by app code and not by hand.
  EditorApp app = app_fixture::window("x", editor_app::Path("/w/app/x.c"));
  app_fixture::resize(app, kWindow.width, kWindow.height);
  CompareAnswer::Discover answer;
  // The order is relied on: the press test expects the submodule, the third entry, to be selected
  // as index 2.
  answer.repositories = {
      repository("/w/app", {HeadState::OnBranch{"main", kCommit}}, RepositoryKind::Primary),
      repository("/w/app-fix", {HeadState::Detached{kCommit}}, RepositoryKind::Worktree),
      repository("/w/app/lib", {HeadState::Unborn{}}, RepositoryKind::Submodule)};
  // The middle field is an optional label. Without one the row is headed by the path, "/w/locked";
  // with one the label replaces it, so "/w/other" appears as "Other".
  answer.problems = {
      {wire_path::from_path("/w/locked"),
       std::nullopt,
       {fs_agent::RepositoryProblem::GitRefused{"dubious ownership"}}},
      {wire_path::from_path("/w/other"), "Other", {fs_agent::RepositoryProblem::BareRepository{}}}};
  (void)editor_app::apply_comparison_answer(app, {0, 0}, CompareAnswer{std::move(answer)});
  return app;
}

// Builds both spellings of a reference: "origin/main" with `remote` set also gets the full name
// "refs/remotes/origin/main", while "b02" without it gets "refs/heads/b02".
fs_agent::GitReference reference(std::string name, bool remote, bool head = false) {
  fs_agent::GitReference out;
  // The full name must be put together first, because the next line moves `name` away.
  out.full_name = (remote ? "refs/remotes/" : "refs/heads/") + name;
  out.name = std::move(name);
  out.kind = remote ? fs_agent::RefKind::RemoteBranch : fs_agent::RefKind::Branch;
  out.head = head;
  return out;
}

// A reference picker over `count` local branches "b01" ... with the highlight on `highlighted`.
EditorApp listed(std::size_t count, std::size_t highlighted) {
  // The picker is opened by compare_in_repository before anything is loaded; the load below
  // dereferences app.reference_picker and needs it to exist.
  EditorApp app = app_fixture::window("x", editor_app::Path("/w/app/x.c"));
  app_fixture::resize(app, kWindow.width, kWindow.height);
  (void)editor_app::compare_in_repository(app, {"/w/app", false});
  CompareAnswer::References answer;
  answer.repository = wire_path::from_path("/w/app");
  for (std::size_t i = 1; i <= count; ++i) {
    // Names are padded to two digits, 3 giving "b03" and 12 giving "b12", so that none is the
    // beginning of another. The first one is the branch HEAD is on.
    answer.references.push_back(
        reference((i < 10 ? "b0" : "b") + std::to_string(i), false, i == 1));
  }
  // The remote branch comes on top of `count`, so listed(20, 14) loads 21 references.
  answer.references.push_back(reference("origin/main", true));
  reference_picker::load(*app.reference_picker, std::move(answer));
  // The moves are relative. This one goes up, so that the next counts from the top row: for 14
  // they are -6 and then +14. `highlighted` has to stay below 20 for the first to go up at all,
  // and the cast to a signed type keeps the subtraction from wrapping.
  editor_app::compare_input_move(app, static_cast<std::int64_t>(highlighted) - 20);
  editor_app::compare_input_move(app, static_cast<std::int64_t>(highlighted));
  return app;
}

using Screen = toolkit::testing::Screen<EditorMessage>;

// Builds the dialog from the app as it is now, so it must be called again after an update to see
// the change. The view is dereferenced unchecked: call it only while a picker is open.
editor_render::Element layer_of(const EditorApp& app) {
  toolkit::testing::ensure_gui();
  return *editor_render::dialog_layer_view(app);
}

TEST(RepositoryPicker, EachCandidateShowsItsHeadAndKindAndEachFailureItsLabel) {
  const EditorApp app = discovered();
  ASSERT_TRUE(app.repository_picker);
  Screen screen(layer_of(app), kWindow);
  // The primary repository has no kind after its HEAD, while the worktree and the submodule name
  // theirs.
  for (const char* text :
       {"Compare in which repository", "/w/app  —  on main",
        "/w/app-fix  —  detached at 012345678  worktree",
        "/w/app/lib  —  no commits yet  submodule", "/w/locked: git refused: dubious ownership",
        "Other: a bare repository has no working tree to compare",
        "Return compares in the highlighted repository, Escape cancels"}) {
    EXPECT_TRUE(screen.find_text(text)) << text;
  }
  EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), "dialogs/repository_picker.png"));
}

TEST(RepositoryPicker, APressHighlightsItsRowAndADoubleClickComparesInIt) {
  EditorApp app = discovered();
  Screen screen(layer_of(app), kWindow);
  // The rectangle is used again after the rebuild below, which works because moving the highlight
  // does not move the rows.
  const auto row = screen.find_text("/w/app/lib  —  no commits yet  submodule");
  ASSERT_TRUE(row);
  screen.click(row->center());
  // The screen only collects messages; the app changes when they are passed to update. Taking them
  // also empties the list, so the later loop does not replay this press.
  for (auto& message : screen.messages()) (void)editor_app::update(app, std::move(message));
  EXPECT_EQ(app.repository_picker->selected, 2u);

  // The screen still holds the view made before the update and has to be given a new one.
  screen.rebuild(layer_of(app));
  // Two clicks on one spot make the double click. Their messages are applied in order, and the
  // result is that one picker closes and the other opens for the chosen path.
  screen.click(row->center());
  screen.click(row->center());
  for (auto& message : screen.messages()) (void)editor_app::update(app, std::move(message));
  EXPECT_FALSE(app.repository_picker);
  ASSERT_TRUE(app.compare_repository);
  EXPECT_EQ(app.compare_repository->path, "/w/app/lib");
  EXPECT_TRUE(app.reference_picker);
}

TEST(ReferencePicker, TwentyReferencesWithTheFifteenthHighlightedShowRowsFourToFifteen) {
  // Index 14 is "b15". Twelve rows are shown with the highlight on the last, so the first is index
  // 14 - 11 = 3, which is "b04".
  const EditorApp app = listed(20, 14);
  Screen screen(layer_of(app), kWindow);
  EXPECT_FALSE(screen.find_text("b03"));
  EXPECT_TRUE(screen.find_text("b04"));
  EXPECT_TRUE(screen.find_text("b15"));
  EXPECT_FALSE(screen.find_text("b16"));
  EXPECT_LT(screen.find_text("b04")->y, screen.find_text("b15")->y);
  EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), "dialogs/reference_picker_scrolled.png"));
}

TEST(ReferencePicker, RowsShowTheCurrentBranchAndRemotesAfterLocalOnes) {
  EditorApp app = listed(2, 0);
  Screen screen(layer_of(app), kWindow);
  EXPECT_TRUE(screen.find_text("b01  (HEAD)"));
  const auto remote = screen.find_text("origin/main  remote");
  ASSERT_TRUE(remote);
  EXPECT_GT(remote->y, screen.find_text("b02")->y);
  EXPECT_TRUE(screen.find_text("type to filter, or type any revision"));
  EXPECT_TRUE(screen.find_text("Direct"));
}

// Covers the two cases without rows: references not loaded yet, and loaded references that the
// typed text filters out.
TEST(ReferencePicker, TheLineInPlaceOfRows) {
  EditorApp reading = app_fixture::window("x", editor_app::Path("/w/app/x.c"));
  (void)editor_app::compare_in_repository(reading, {"/w/app", false});
  Screen reading_screen(layer_of(reading), kWindow);
  EXPECT_TRUE(reading_screen.find_text("reading references…"));

  EditorApp none = listed(3, 0);
  // No listed name contains a "z". The trailing space is typed too, and must still be there in the
  // text that is drawn.
  for (char32_t c : std::u32string_view(U"zz ")) editor_app::compare_input_char(none, c);
  Screen screen(layer_of(none), kWindow);
  EXPECT_TRUE(screen.find_text("zz "));
  EXPECT_TRUE(screen.find_text("no reference matches — Return compares against what you typed"));
}

TEST(ReferencePicker, PressesSelectConfirmAndSwitchTheMode) {
  EditorApp app = listed(3, 0);
  Screen screen(layer_of(app), kWindow);
  screen.click_text("Direct");
  for (auto& message : screen.messages()) (void)editor_app::update(app, std::move(message));
  // The label was "Direct", so one press turns the flag on; the new label shows only after the
  // rebuild.
  EXPECT_TRUE(app.reference_picker->since_common_ancestor);

  screen.rebuild(layer_of(app));
  EXPECT_TRUE(screen.find_text("Since common ancestor"));
  const auto row = screen.find_text("b02");
  ASSERT_TRUE(row);
  screen.click(row->center());
  for (auto& message : screen.messages()) (void)editor_app::update(app, std::move(message));
  EXPECT_EQ(app.reference_picker->highlighted, 1u);

  screen.rebuild(layer_of(app));
  screen.click(row->center());
  screen.click(row->center());
  for (auto& message : screen.messages()) (void)editor_app::update(app, std::move(message));
  EXPECT_FALSE(app.reference_picker);
  ASSERT_FALSE(app.outbox.empty());
  // The confirmed comparison is the last request queued. The outbox is checked first because
  // back() on an empty one is undefined.
  const auto* compare = std::get_if<fs_agent::CompareRequest>(&app.outbox.back().body.subject);
  ASSERT_NE(compare, nullptr);
  const auto& resolve = std::get<fs_agent::CompareRequest::ResolveBaseline>(compare->value);
  // The request carries the full name and not the "b02" shown in the row, so a tag or remote of
  // the same short name cannot be meant.
  EXPECT_EQ(resolve.revision, "refs/heads/b02");
  // The mode pressed at the start must survive the later selection and reach the request.
  EXPECT_EQ(resolve.mode, fs_agent::BaselineMode::SinceCommonAncestor);
}

TEST(PickerShots, ScaledPickers) {
  EditorApp app = discovered();
  app.font_size = 30;
  Screen screen(layer_of(app), kWindow);
  EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), "dialogs/repository_picker_size30.png"));
  EditorApp references = listed(2, 0);
  // Both branches, b01 and b02, contain the typed text, so the picture shows a filter with rows
  // left.
  for (char32_t c : std::u32string_view(U"b0")) editor_app::compare_input_char(references, c);
  Screen typed(layer_of(references), kWindow);
  EXPECT_TRUE(zqm_ui::testing::save_shot(typed.image(), "dialogs/reference_picker_typed.png"));
}

}  // namespace pickers_test
