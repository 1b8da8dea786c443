// The notices and transfers panel drawn offscreen: the log by level, the queue's rows with
// their status texts and buttons, the name question with and without Replace, and the panel
// hidden to its header. A picture of each state is saved beside the test's log.
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/channel.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/views/notices_panel.hpp"
#include "vessmer-file-manager/tests/screen_tasks.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace notices_panel_test {

using app::FileManager;
using app::FileManagerMessage;
using Screen = toolkit::testing::Screen<FileManagerMessage>;
namespace m = app::message;

// Drawing size shared by the tests. The scrolling tests depend on its height: the area must be too
// short for three finished rows and the question together, or they would pass without any
// scrolling.
constexpr toolkit::Size kBand{900, 260};

// The name is used for the path and the display name before it is moved into the last field, so
// the order of these assignments matters.
provider::ProviderEntry item(std::string name) {
  provider::ProviderEntry e;
  e.id = {{{"local"}, "/home/ada"}, "/home/ada/" + name};
  e.display_name = name;
  e.name = std::move(name);
  return e;
}

provider::ProviderLocation work() {
  provider::ProviderLocation l;
  l.id = {{"local"}, "/srv/work"};
  l.name = "work";
  l.display = "/srv/work";
  return l;
}

// Starts on tab 1, the queue; tab 0 is the notices log. Tests that need the log in front set the
// tab or expect an update to switch it.
FileManager with_queue() {
  FileManager fm;
  fm.theme = theme::neon_retro();
  fm.notices_tab = 1;
  fm.queue = std::make_unique<queue::TransferQueue>();
  return fm;
}

// The running job (id 1), its progress and an optional pending question; the worker's end of
// its messages is returned, for a question asked later.
platform::Sender<queue::WorkerMessage> run_job(FileManager& fm, std::uint64_t bytes,
                                               std::optional<queue::ConflictQuestion> question,
                                               bool cancelling = false) {
  // One channel carries the worker's messages to the queue, the other carries choices back. The
  // receiving end of the choices is dropped on return, so these tests check the message a button
  // sends and not its delivery to a worker.
  auto [sender, receiver] = platform::Channel<queue::WorkerMessage>::make();
  auto [choices, unused] = platform::Channel<queue::ConflictChoice>::make();
  queue::TransferJob job{{item("game.prg")}, work(), 1, 0, transfer::TransferKind::Copy, 255};
  // The byte count is a shared atomic, as a worker would advance it, and the panel reads its
  // progress text from there.
  fm.queue->active = queue::ActiveJob{std::move(receiver),
                                      std::move(choices),
                                      job,
                                      std::move(question),
                                      std::make_shared<std::atomic<std::uint64_t>>(bytes),
                                      std::make_shared<std::atomic<bool>>(false),
                                      cancelling};
  // A structured binding is not moved implicitly on return, so the move is written out.
  return std::move(sender);
}

// A failed ASSERT here leaves just this helper. The test is marked as failed, but its remaining
// checks still run.
void save(Screen& screen, const std::string& name) {
  ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_panel_" + name + ".png"));
}

// Checks the size text by itself first, then the same text in a drawn row, and last that the row's
// Cancel button names the job it belongs to.
TEST(NoticesPanel, SizesOfTheRunningJob) {
  const struct {
    // The unit is picked from the raw count before rounding: 1048575 is one byte short of a MiB,
    // so it stays in KiB, and 1048575 / 1024 = 1023.999 is shown as 1024.0. MiB is the largest
    // unit expected, so 5 << 30 bytes come out as 5120.0 MiB, not as GiB.
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},
               {1023, "1023 B"},
               {1024, "1.0 KiB"},
               {1536, "1.5 KiB"},
               {1048575, "1024.0 KiB"},
               {1048576, "1.0 MiB"},
               {std::uint64_t{5} << 30, "5120.0 MiB"}};
  for (const auto& c : cases) EXPECT_EQ(view::transfer_size_text(c.bytes), c.text) << c.bytes;

  FileManager fm = with_queue();
  // The returned sender is dropped at once, which is fine for a test that draws the job and does
  // not tick the queue.
  run_job(fm, 1024, std::nullopt);
  Screen screen(view::notices_panel(fm), kBand);
  EXPECT_TRUE(screen.find_text("Running · 1.0 KiB"));
  EXPECT_TRUE(screen.find_text("Copy 'game.prg' → 'work'"));
  ASSERT_TRUE(screen.click_text("Cancel"));
  auto sent = screen.messages();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<m::CancelJob>(sent[0]));
  EXPECT_EQ(std::get<m::CancelJob>(sent[0]).job, 1u);
  EXPECT_FALSE(screen.find_text("Clear finished"));  // every row is active
}

TEST(NoticesPanel, NoticesByLevel) {
  FileManager fm;
  fm.theme = theme::neon_retro();
  {
    Screen screen(view::notices_panel(fm), kBand);
    EXPECT_TRUE(screen.find_text("Nothing to report yet."));
    save(screen, "notices_empty");
  }
  fm.notices = {
      {"Created 'build'.", 0}, {"Select an entry to rename.", 1}, {"Permission denied", 2}};
  // Neither '!' nor '✕' occurs in the text of a notice, so finding them shows that the panel adds
  // these marks itself.
  Screen screen(view::notices_panel(fm), kBand);
  for (const char* text :
       {"Created 'build'.", "Select an entry to rename.", "Permission denied", "!", "✕"})
    EXPECT_TRUE(screen.find_text(text)) << text;
  EXPECT_FALSE(screen.find_text("Nothing to report yet."));
  save(screen, "notices");
}

TEST(NoticesPanel, QueueRowsAndTheirButtons) {
  FileManager fm = with_queue();
  {
    Screen screen(view::notices_panel(fm), kBand);
    EXPECT_TRUE(screen.find_text("No queued operations."));
    EXPECT_FALSE(screen.find_text("Clear finished"));
  }
  // Passes cancelling as true, so the active row must read 'Cancelling…' instead of 'Running'.
  run_job(fm, 0, std::nullopt, true);
  // Two items make the row give a count, 'Move 2 items', where the single item of the running job
  // is shown by name.
  fm.queue->queued.push_back(queue::TransferJob{
      {item("a.txt"), item("b.txt")}, work(), 2, 0, transfer::TransferKind::Move, 255});
  // The rows differ in their names and their last number, and the panel has to turn those numbers
  // into three different status texts.
  fm.queue->finished = {{"Copy 'x' → 'work'", 0, 0, 4},
                        {"Copy 'y' → 'work'", 0, 0, 5},
                        {"Copy 'z' → 'work'", 0, 0, 6}};
  Screen screen(view::notices_panel(fm), kBand);
  for (const char* text :
       {"Cancelling…", "Waiting", "Move 2 items → 'work'", "Completed", "Cancelled", "Failed"})
    EXPECT_TRUE(screen.find_text(text)) << text;
  save(screen, "queue");
  // Finished rows have no Cancel; the one below them clears them.
  fm.queue->active.reset();
  fm.queue->queued.clear();
  fm.queue->finished.resize(1);
  // The screen keeps showing the view it was last given, so changes to the state stay invisible
  // until the view is built again.
  screen.rebuild(view::notices_panel(fm));
  EXPECT_FALSE(screen.find_text("Cancel"));
  ASSERT_TRUE(screen.click_text("Clear finished"));
  auto sent = screen.messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<m::ClearFinishedJobs>(sent[0]));
}

TEST(NoticesPanel, TheNameQuestionOffersWhatTheDestinationAllows) {
  const struct {
    const char* picture;
    bool replace_offered;
  } cases[] = {{"conflict", true}, {"conflict_retro", false}};
  // Must match the panel's wording exactly. The note stands in for the Replace button: the checks
  // below require one of the two in each case, and not both.
  const char* kRetroNote =
      "Nothing is overwritten on a retro target. To replace it, delete the existing item first, "
      "then copy again.";
  for (const auto& c : cases) {
    FileManager fm = with_queue();
    // The text the user would have typed. 'Rename incoming' must send this name, not the
    // 'game.prg' that the question is about.
    fm.conflict_name_input = "game2.prg";
    run_job(fm, 0, queue::ConflictQuestion{"game.prg", "work", c.replace_offered});
    Screen screen(view::notices_panel(fm), kBand);
    EXPECT_TRUE(screen.find_text("Waiting for conflict choice")) << c.picture;
    EXPECT_TRUE(screen.find_text("'game.prg' already exists in 'work'.")) << c.picture;
    EXPECT_EQ(screen.find_text(kRetroNote).has_value(), !c.replace_offered) << c.picture;
    EXPECT_EQ(screen.find_text("Replace").has_value(), c.replace_offered) << c.picture;
    save(screen, c.picture);
    const struct {
      const char* press;
      queue::ConflictChoice choice;
    } answers[] = {{"Skip", queue::Skip{}},
                   {"Rename incoming", queue::Rename{"game2.prg"}},
                   {"Replace", queue::Replace{}}};
    for (const auto& a : answers) {
      // Without a Replace button there is nothing to press, and the click below would fail the
      // test. That the button is missing has been checked above.
      if (!c.replace_offered && std::holds_alternative<queue::Replace>(a.choice)) continue;
      ASSERT_TRUE(screen.click_text(a.press)) << a.press;
      // Reading the messages also empties them, which is why each press in the loop is expected to
      // leave exactly one.
      auto sent = screen.messages();
      ASSERT_EQ(sent.size(), 1u) << a.press;
      ASSERT_TRUE(std::holds_alternative<m::AnswerConflict>(sent[0])) << a.press;
      EXPECT_EQ(std::get<m::AnswerConflict>(sent[0]).choice, a.choice) << a.press;
    }
    // Return in the name input answers Rename with the text the view was built with.
    ASSERT_TRUE(screen.click_id("fm-conflict-name"));
    screen.key(toolkit::NamedKey::Enter);
    auto sent = screen.messages();
    // Clicking into the input may send messages of its own, so the answer is looked for at the end
    // of the list instead of being the only one.
    ASSERT_FALSE(sent.empty());
    ASSERT_TRUE(std::holds_alternative<m::AnswerConflict>(sent.back()));
    EXPECT_EQ(std::get<m::AnswerConflict>(sent.back()).choice,
              queue::ConflictChoice(queue::Rename{"game2.prg"}));
  }
}

// Whether the text is drawn whole inside what the panel's scroll area shows.
bool whole_in_view(Screen& screen, std::string_view text) {
  for (const auto& v : screen.visit())
    if (v.text && *v.text == text)
      return v.bounds.height > 0 && std::fabs(v.visible.height - v.bounds.height) < 0.01f &&
             std::fabs(v.visible.width - v.bounds.width) < 0.01f;
  return false;
}

// The conflict question comes after the job rows and "Clear finished", below what three
// finished rows leave of the area: the update that brings it, or that brings the queue tab
// forward while it waits, scrolls the area to its end, where its answers are.
TEST(NoticesPanel, AQuestionBelowFinishedRowsIsScrolledIntoView) {
  const struct {
    const char* picture;
    bool asked_while_shown;  // else it waited on the notices tab, which a press swaps
  } cases[] = {{"question_scrolled", true}, {"question_on_the_tab_shown", false}};
  for (const auto& c : cases) {
    FileManager fm = with_queue();
    // The worker's sender is kept this time, because the question has to arrive through the
    // channel and not be set up beforehand.
    auto worker = run_job(fm, 0, std::nullopt);
    fm.queue->finished = {{"Copy 'x' → 'work'", 0, 0, 4},
                          {"Copy 'y' → 'work'", 0, 0, 4},
                          {"Copy 'z' → 'work'", 0, 0, 6}};
    fm.notices_tab = c.asked_while_shown ? 1 : 0;
    Screen screen(view::notices_panel(fm), kBand);
    screen_tasks::Runner runner(screen);
    worker.send(queue::ConflictQuestion{"game.prg", "work", true});
    // The tick takes the question out of the channel into the state and returns the task that does
    // the scrolling. Sending alone changes nothing on the screen.
    app::Task task = app::file_manager_update(fm, m::QueueTick{});
    // Here the question arrives while the log is in front. The task from the tick is run against
    // that view first, and then the one from the tab press replaces it, so it is the press that
    // has to bring the answers into view.
    if (!c.asked_while_shown) {
      screen.rebuild(view::notices_panel(fm));
      runner.run(std::move(task));
      task = app::file_manager_update(fm, m::ShowPanelTab{1});
    }
    // The view is rebuilt before the task runs, since the task acts on what the screen holds, and
    // the old view does not contain the question yet.
    screen.rebuild(view::notices_panel(fm));
    runner.run(std::move(task));
    for (const char* answer : {"Replace", "Skip", "Rename incoming"})
      EXPECT_TRUE(whole_in_view(screen, answer)) << c.picture << ": " << answer;
    // The name input is found by its id, and its height is compared with its full height, so that
    // a field cut off at the edge fails.
    const auto input = screen_tasks::bounds_of(screen, "fm-conflict-name", true);
    ASSERT_TRUE(input) << c.picture;
    EXPECT_NEAR(input->height, screen.find("fm-conflict-name")->height, 0.01f) << c.picture;
    save(screen, c.picture);
  }
}

// A notice is added at the end of the log, which holds at most 200: a refusal added to a full
// log brings the notices tab forward scrolled to its end, where it is.
TEST(NoticesPanel, ANewNoticeAfterAFullLogIsScrolledIntoView) {
  FileManager fm = with_queue();
  for (int i = 0; i < 200; ++i) app::push_notice(fm, "Copied 'file-" + std::to_string(i) + "'.", 0);
  Screen screen(view::notices_panel(fm), kBand);
  // Nothing is selected, so the rename is refused with a notice. It is the 201st, and the queue
  // tab is in front at that moment.
  app::Task task = app::file_manager_update(fm, m::StartRename{app::Side::Left});
  // The size stays at 200, so adding the refusal has pushed another notice out.
  ASSERT_EQ(fm.notices.size(), 200u);
  ASSERT_EQ(fm.notices_tab, 0);
  screen.rebuild(view::notices_panel(fm));
  screen_tasks::Runner(screen).run(std::move(task));
  EXPECT_TRUE(whole_in_view(screen, "Select an entry to rename."));
  // A notice from the head of the log must be out of sight. Together with the check above, this
  // shows that the area has moved to its end and does not simply have room for everything.
  EXPECT_FALSE(whole_in_view(screen, "Copied 'file-1'."));
  save(screen, "notice_scrolled");
}

TEST(NoticesPanel, HiddenLeavesTheHeaderWhoseTabsShowIt) {
  FileManager fm = with_queue();
  fm.notices = {{"Copied 'game.prg'.", 0}};
  // The queue tab is still selected, so both the notice and the queue's empty text are looked for:
  // hiding must remove the body whichever tab is chosen.
  fm.notices_hidden = true;
  Screen screen(view::notices_panel(fm), kBand);
  EXPECT_TRUE(screen.find_text("▸"));
  EXPECT_FALSE(screen.find_text("Copied 'game.prg'."));
  EXPECT_FALSE(screen.find_text("No queued operations."));
  save(screen, "hidden");
  // Both presses go to the same drawn header, because no update runs in between. Their messages
  // are read together and must come in the order of the presses.
  ASSERT_TRUE(screen.click_text("▸"));
  ASSERT_TRUE(screen.click_text("Notices"));
  auto sent = screen.messages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<m::ToggleNoticesPanel>(sent[0]));
  ASSERT_TRUE(std::holds_alternative<m::ShowPanelTab>(sent[1]));
  EXPECT_EQ(std::get<m::ShowPanelTab>(sent[1]).tab, 0);
}

}  // namespace notices_panel_test
