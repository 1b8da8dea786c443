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

class ProgramPeer : public session_test::TempHome {};

TEST_F(ProgramPeer, OpenedThroughThePickerEditedWithVimKeysAndWritten) {
  const std::filesystem::path file = home_ / "prog.asm";
  std::ofstream(file, std::ios::binary) << "lda #1\nrts\n";
  editor_program::EditorProgram program(TOLLIX_EXE);
  Loop loop(program.application());
  program.connect(loop.runtime());
  const struct Disconnect {
    editor_program::EditorProgram& program;
    ~Disconnect() { program.disconnect(); }
  } disconnect{program};
  loop.boot();

  loop.key(toolkit::Key::character("o"), {.control = true});
  ASSERT_EQ(loop.host.pickers.size(), 1u);
  EXPECT_EQ(loop.host.pickers[0].dialog.kind, toolkit::PickKind::OpenFile);
  loop.host.pickers[0].answer({file});
  ASSERT_TRUE(loop.drain_until([&] { return loop.app().pending_reads.empty(); }))
      << "the helper's answer never rang";
  const auto& document = editor_app::focused_document(loop.app());
  ASSERT_TRUE(std::holds_alternative<editor_app::load_state::Loaded>(document.load_state));
  EXPECT_EQ(document.path, file);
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

}  // namespace
