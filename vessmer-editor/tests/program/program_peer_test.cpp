// The editor program with the real `tollix --zqm-fs-helper` and the real save agent, in the
// toolkit's loop: Ctrl+O's picker, the read's answer rung into the loop, Vim keys and `:w`;
// the comparison pickers over repositories made with the system's git, chosen by keys and by
// pointer until the comparison opens.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "toolkit/src/operation.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/render/pickers.hpp"
#include "vessmer-editor/tests/comparison/repo_support.hpp"
#include "vessmer-editor/tests/program/loop.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"

namespace program_peer_test {

using comparison::testing::Repo;
using program_test::Loop;

// Reads the whole file unchanged, line ends included. A file that cannot be opened gives an empty
// string, so it shows up as a mismatch in the caller's comparison.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ProgramPeer : public session_test::TempHome {
 protected:
  // The destructor's body runs before the members are destroyed, so the program is disconnected
  // while the runtime it was connected to still exists.
  ProgramPeer() { program.connect(loop.runtime()); }
  ~ProgramPeer() override { program.disconnect(); }

  // Opens the file through Ctrl+O's picker and waits for the helper's answer.
  void open(const std::filesystem::path& file) {
    // The ASSERTs here only leave this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    loop.key(toolkit::Key::character("o"), {.control = true});
    ASSERT_EQ(loop.host.pickers.size(), 1u);
    EXPECT_EQ(loop.host.pickers[0].dialog.kind, toolkit::PickKind::OpenFile);
    loop.host.pickers[0].answer({file});
    // drain_until checks its condition before it drains anything, so the read must already be
    // pending when the picker's answer returns. An empty list only says that no read is
    // outstanding; the Loaded check below tells success from failure.
    ASSERT_TRUE(loop.drain_until([&] { return loop.app().pending_reads.empty(); }))
        << "the helper's answer never rang";
    const auto& document = editor_app::focused_document(loop.app());
    ASSERT_TRUE(std::holds_alternative<editor_app::load_state::Loaded>(document.load_state));
    EXPECT_EQ(document.path, file);
  }
  std::filesystem::path program_file() {
    const std::filesystem::path file = home_ / "prog.asm";
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the editor asks for it.
    std::ofstream(file, std::ios::binary) << "lda #1\nrts\n";
    return file;
  }

  // Declared before loop because loop is built from its application and keeps a reference to it;
  // members are destroyed in reverse, so loop goes first.
  editor_program::EditorProgram program{TOLLIX_EXE};
  Loop loop{program.application()};
};

TEST_F(ProgramPeer, OpenedThroughThePickerEditedWithVimKeysAndWritten) {
  const std::filesystem::path file = program_file();
  loop.boot();
  ASSERT_NO_FATAL_FAILURE(open(file));
  EXPECT_FALSE(editor_app::is_blank(loop.app()));

  // A starts inserting at the end of the first line, and the rest is typed there, which makes it
  // "lda #1 ; load".
  loop.type("A ; load");
  loop.key(toolkit::NamedKey::Escape);
  // j goes down to "rts", yy copies that line and p puts the copy below it, hence two "rts" lines
  // in the file.
  loop.type("jyyp:w");
  loop.key(toolkit::NamedKey::Enter);
  // The write finishes outside the loop, so the file is compared only after its result has been
  // drained.
  ASSERT_TRUE(loop.drain_until([&] { return loop.app().pending_saves.empty(); }))
      << "the finished write never rang";
  EXPECT_EQ(slurp(file), "lda #1 ; load\nrts\nrts\n");
  EXPECT_FALSE(editor_app::focused_document(loop.app()).is_dirty());
}

TEST_F(ProgramPeer, SavingOnQuitEndsTheProgramOnceTheWriteHasFinished) {
  const std::filesystem::path file = program_file();
  loop.boot();
  ASSERT_NO_FATAL_FAILURE(open(file));
  // x deletes the character under the caret, the "l" of "lda". That leaves unsaved work, so Ctrl+Q
  // asks instead of quitting.
  loop.type("x");
  loop.key(toolkit::Key::character("q"), {.control = true});
  ASSERT_TRUE(loop.app().pending_close.has_value());
  loop.type("s");
  // Nothing has been drained since the "s", so the loop cannot know yet that the write finished
  // and must still be running.
  EXPECT_FALSE(loop.host.exited);
  EXPECT_TRUE(loop.drain_until([&] { return loop.host.exited; }));
  EXPECT_EQ(slurp(file), "da #1\nrts\n");
}

// Repositories of every kind beside each other, each a host folder of the window: a primary
// one with a submodule, a linked worktree of it, one with a detached HEAD, one with no commit
// yet, and a folder outside any repository.
class ComparisonPeer : public ProgramPeer {
 protected:
  void SetUp() override {
    // Before the window's threads start: they read the environment while it would change.
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ProgramPeer::SetUp();
    const std::string root = home_.string();
    Repo lib(root + "/lib");
    lib.write("l.s", "l\n");
    lib.commit("lib");
    Repo main(root + "/main");
    main.write("a.s", "lda #1\n");
    main.commit("one");
    // Git by default refuses to clone a submodule from a local path; the setting allows it for
    // this one command.
    main.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", lib.path(), "sub"});
    main.commit("with sub");
    // With no branch named, git creates one called after the folder's last part, which is why the
    // picker later says "on linked".
    main.git({"worktree", "add", "-q", root + "/linked"});
    std::ofstream(root + "/linked/a.s", std::ios::binary) << "lda #2\n";
    Repo detached(root + "/detached");
    detached.write("d.s", "one\n");
    // The first commit's id is kept to check it out again below. HEAD then holds "one", the
    // branch's tip "two" and the working file "three".
    const std::string first = detached.commit("one");
    detached.write("d.s", "two\n");
    detached.commit("two");
    detached.git({"checkout", "-q", "--detach", first});
    std::ofstream(root + "/detached/d.s", std::ios::binary) << "three\n";
    Repo unborn(root + "/unborn");
    std::filesystem::create_directories(home_ / "notes");
    loop.boot();
    // The order matters: the tests find candidates by position, 1 for the submodule, 2 for the
    // linked worktree and 3 for the detached one. The last folder gives a failure instead of a
    // candidate.
    editor_app::set_host_folders(loop.app(), {{root + "/main", std::nullopt},
                                              {root + "/main/sub", std::nullopt},
                                              {root + "/linked", std::nullopt},
                                              {root + "/detached", std::nullopt},
                                              {root + "/unborn", std::nullopt},
                                              {(home_ / "notes").string(), "Notes"}});
  }

  void start_comparison() {
    loop.type(":compare");
    loop.key(toolkit::NamedKey::Enter);
    // The picker appears only once the repositories have been looked up. On a timeout the status
    // line, if there is one, explains why.
    ASSERT_TRUE(loop.drain_until([&] { return loop.app().repository_picker.has_value(); }))
        << (loop.app().status ? loop.app().status->text : "no answer");
  }

  // The centre of the shown text, as the window laid it out.
  std::optional<toolkit::Point> centre_of(const std::string& text) {
    toolkit::operation::Visit visit;
    loop.runtime().ui().operate(visit);
    // The text must match in full and the first match wins. Bounds with x 10 and width 40 give a
    // centre at x 30; text that is not in the tree gives nullopt.
    for (const auto& v : visit.found)
      if (v.text && *v.text == text)
        return toolkit::Point{v.bounds.x + v.bounds.width / 2, v.bounds.y + v.bounds.height / 2};
    return std::nullopt;
  }
  // The pointer is moved first because the presses carry no position. The simulated clock is not
  // advanced between the two clicks, so they count as a double click.
  void double_click(toolkit::Point at) {
    loop.mouse(toolkit::mouse::CursorMoved{at});
    for (int i = 0; i < 2; ++i) {
      loop.mouse(toolkit::mouse::ButtonPressed{});
      loop.mouse(toolkit::mouse::ButtonReleased{});
    }
  }

  // Waits until both pickers are gone and at least one change is listed. A comparison without
  // differences would therefore time out and return false.
  bool comparison_shown() {
    return loop.drain_until([&] {
      const auto& app = loop.app();
      return app.comparison.has_value() && !app.comparison->changes.empty() &&
             !app.reference_picker && !app.repository_picker;
    });
  }
};

TEST_F(ComparisonPeer, TheRepositoryPickerShowsEveryKindAndTheFailure) {
  ASSERT_NO_FATAL_FAILURE(start_comparison());
  const auto& picker = *loop.app().repository_picker;
  const std::string root = home_.string();
  // Only the start of each row is compared, since a commit id follows "detached at " and a kind
  // such as "submodule" can follow the branch.
  const struct {
    std::string worktree;
    std::string shown_after_path;
  } expected[] = {
      {root + "/main", "  —  on main"},
      {root + "/main/sub", "  —  on main"},
      {root + "/linked", "  —  on linked  worktree"},
      {root + "/detached", "  —  detached at "},
      {root + "/unborn", "  —  no commits yet"},
  };
  // Six folders were given, but the one outside any repository is counted among the failures,
  // which leaves five. Checking the size first keeps the indexing below in range.
  ASSERT_EQ(picker.candidates.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].worktree);
    const std::string text = baseline::candidate_text(picker.candidates[i]);
    EXPECT_TRUE(text.starts_with(expected[i].worktree + expected[i].shown_after_path)) << text;
    EXPECT_TRUE(centre_of(text)) << "row not drawn: " << text;
  }
  EXPECT_TRUE(baseline::candidate_text(picker.candidates[1]).ends_with("  submodule"));
  ASSERT_EQ(picker.failures.size(), 1u);
  EXPECT_EQ(picker.failures[0].label, "Notes");
  EXPECT_TRUE(centre_of("Notes: " + picker.failures[0].reason));
}

TEST_F(ComparisonPeer, ChosenByKeysUntilTheComparisonOpens) {
  ASSERT_NO_FATAL_FAILURE(start_comparison());
  // Two steps down from the first row reach index 2, the linked worktree.
  loop.key(toolkit::NamedKey::ArrowDown);
  loop.key(toolkit::NamedKey::ArrowDown);
  loop.key(toolkit::NamedKey::Enter);
  // The reference picker can be open before its references have arrived, so both are awaited
  // before Enter is pressed.
  ASSERT_TRUE(loop.drain_until([&] {
    const auto& picker = loop.app().reference_picker;
    return picker && picker->references.has_value();
  }));
  EXPECT_EQ(loop.app().compare_repository->path, home_.string() + "/linked");
  // The linked worktree's branch against its working files: one changed.
  loop.key(toolkit::NamedKey::Enter);
  ASSERT_TRUE(comparison_shown()) << (loop.app().status ? loop.app().status->text : "");
  EXPECT_EQ(loop.app().comparison->changes.size(), 1u);
  EXPECT_EQ(loop.app().comparison->selected, "a.s");
}

TEST_F(ComparisonPeer, ChosenByPointerUntilTheComparisonOpens) {
  ASSERT_NO_FATAL_FAILURE(start_comparison());
  // The row's text is built from the candidate itself, so the search finds exactly what the picker
  // draws for the detached repository.
  const std::string row = baseline::candidate_text(loop.app().repository_picker->candidates[3]);
  const auto at = centre_of(row);
  ASSERT_TRUE(at) << row;
  double_click(*at);
  // Here the list must also have an entry, because a branch row has to be drawn before it can be
  // clicked.
  ASSERT_TRUE(loop.drain_until([&] {
    const auto& picker = loop.app().reference_picker;
    return picker && picker->references.has_value() && !picker->references->references.empty();
  }));
  EXPECT_EQ(loop.app().compare_repository->path, home_.string() + "/detached");
  const auto branch = centre_of("main");
  ASSERT_TRUE(branch) << "the branch row is not drawn";
  double_click(*branch);
  ASSERT_TRUE(comparison_shown()) << (loop.app().status ? loop.app().status->text : "");
  // The branch's tip holds "two", the working file "three".
  EXPECT_EQ(loop.app().comparison->selected, "d.s");
}

}  // namespace program_peer_test
