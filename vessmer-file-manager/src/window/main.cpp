// The File Manager in a window of its own: `vessmer-file-manager-window [LEFT [RIGHT]]` shows
// the folders given side by side.
#include <QApplication>

#include <span>
#include <string>
#include <vector>

#include "toolkit/qt/src/host.hpp"
#include "vessmer-file-manager/src/window/program.hpp"

int main(int argc, char** argv) {
  const std::span<char* const> given(argv, static_cast<std::size_t>(argc));
  const std::vector<std::string> arguments(given.begin() + 1, given.end());
  const fm_window::StartFolders folders = fm_window::start_folders(arguments);
  // The font configuration is read while Qt starts.
  const toolkit::qt::EarlyFontConfig fonts;
  QApplication qt(argc, argv);
  fm_window::Application application([folders] { return fm_window::boot(folders); },
                                     fm_window::update, fm_window::view, fm_window::subscription);
  application.on_view_kept(fm_window::view_kept);
  // The window's own size, on a screen smaller than that as large as the screen leaves room.
  const toolkit::Size size =
      toolkit::qt::within(fm_window::kWindowSize, toolkit::qt::available_screen_size());
  auto window =
      toolkit::qt::open_window(application, {.size = size, .title = fm_window::kWindowTitle});
  return QApplication::exec();
}
