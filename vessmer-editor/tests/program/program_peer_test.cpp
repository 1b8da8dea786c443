// The editor program with the real `tollix --zqm-fs-helper` and the real save agent, in the
// toolkit's loop: Ctrl+O's picker, the read's answer rung into the loop, Vim keys and `:w`.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/tests/program/loop.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"

namespace {

using program_test::Loop;

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ProgramPeer : public session_test::TempHome {
 protected:
  ProgramPeer() { program.connect(loop.runtime()); }
  ~ProgramPeer() override { program.disconnect(); }

  // Opens the file through Ctrl+O's picker and waits for the helper's answer.
  void open(const std::filesystem::path& file) {
    loop.key(toolkit::Key::character("o"), {.control = true});
    ASSERT_EQ(loop.host.pickers.size(), 1u);
    EXPECT_EQ(loop.host.pickers[0].dialog.kind, toolkit::PickKind::OpenFile);
    loop.host.pickers[0].answer({file});
    ASSERT_TRUE(loop.drain_until([&] { return loop.app().pending_reads.empty(); }))
        << "the helper's answer never rang";
    const auto& document = editor_app::focused_document(loop.app());
    ASSERT_TRUE(std::holds_alternative<editor_app::load_state::Loaded>(document.load_state));
    EXPECT_EQ(document.path, file);
  }
  std::filesystem::path program_file() {
    const std::filesystem::path file = home_ / "prog.asm";
    std::ofstream(file, std::ios::binary) << "lda #1\nrts\n";
    return file;
  }

  editor_program::EditorProgram program{TOLLIX_EXE};
  Loop loop{program.application()};
};

TEST_F(ProgramPeer, OpenedThroughThePickerEditedWithVimKeysAndWritten) {
  const std::filesystem::path file = program_file();
  loop.boot();
  ASSERT_NO_FATAL_FAILURE(open(file));
  EXPECT_FALSE(editor_app::is_blank(loop.app()));

  loop.type("A ; load");
  loop.key(toolkit::NamedKey::Escape);
  loop.type("jyyp:w");
  loop.key(toolkit::NamedKey::Enter);
  ASSERT_TRUE(loop.drain_until([&] { return loop.app().pending_saves.empty(); }))
      << "the finished write never rang";
  EXPECT_EQ(slurp(file), "lda #1 ; load\nrts\nrts\n");
  EXPECT_FALSE(editor_app::focused_document(loop.app()).is_dirty());
}

TEST_F(ProgramPeer, SavingOnQuitEndsTheProgramOnceTheWriteHasFinished) {
  const std::filesystem::path file = program_file();
  loop.boot();
  ASSERT_NO_FATAL_FAILURE(open(file));
  loop.type("x");
  loop.key(toolkit::Key::character("q"), {.control = true});
  ASSERT_TRUE(loop.app().pending_close.has_value());
  loop.type("s");
  EXPECT_FALSE(loop.host.exited);
  EXPECT_TRUE(loop.drain_until([&] { return loop.host.exited; }));
  EXPECT_EQ(slurp(file), "da #1\nrts\n");
}

}  // namespace
