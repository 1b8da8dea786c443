// The editor in a window of its own, as the workbench's tests and benchmarks drive it: the
// program answers the helper's flag first, since its file access starts this very program as
// the filesystem helper.
#include <QApplication>

#include <cstdlib>
#include <span>
#include <string>

#include "toolkit/qt/src/host.hpp"
#include "vessmer-editor/src/fs_agent/client.hpp"
#include "vessmer-editor/src/fs_agent/helper/helper.hpp"
#include "vessmer-editor/src/program/program.hpp"

int main(int argc, char** argv) {
  const std::span<char* const> arguments(argv, static_cast<std::size_t>(argc));
  if (fs_helper::is_helper_invocation(arguments)) std::_Exit(fs_helper::main());
  // The helper and the font configuration load while Qt starts.
  const toolkit::qt::EarlyFontConfig fonts;
  // This very program serves as the helper and opens the new windows, so it is read once here.
  const std::string self = fs_agent::helper_program();
  editor_program::EditorProgram editor(self, {self, editor_program::launch_detached});
  QApplication qt(argc, argv);
  auto window = toolkit::qt::open_window(
      editor.application(),
      {.size = editor_program::kWindowSize, .title = editor_program::kWindowTitle});
  editor.connect(window->runtime());
  const int status = QApplication::exec();
  editor.disconnect();
  return status;
}
