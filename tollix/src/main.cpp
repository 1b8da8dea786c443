// The program's entry: the command line decides which process this is before anything else.
#include <QApplication>

#include <cstdlib>
#include <span>

#include "toolkit/qt/src/host.hpp"
#include "vessmer-editor/src/fs_agent/client.hpp"
#include "vessmer-editor/src/fs_agent/helper.hpp"
#include "vessmer-editor/src/program/program.hpp"

int main(int argc, char** argv) {
  const std::span<char* const> arguments(argv, static_cast<std::size_t>(argc));
  if (fs_helper::is_helper_invocation(arguments)) {
    // The helper ends at once with its status: its other threads are not waited for.
    std::_Exit(fs_helper::main());
  }
  // Until the workbench exists the window is the editor's, and other arguments wait for it.
  QApplication qt(argc, argv);
  editor_program::EditorProgram editor(fs_agent::helper_program());
  auto window = toolkit::qt::open_window(
      editor.application(),
      {.size = editor_program::kWindowSize, .title = editor_program::kWindowTitle});
  editor.connect(window->runtime());
  const int status = QApplication::exec();
  editor.disconnect();
  return status;
}
