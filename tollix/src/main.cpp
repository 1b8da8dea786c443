// The program's entry: the command line decides which process this is before anything else.
#include <QApplication>
#include <QScreen>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tollix/embedded_icon.hpp"
#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/dispatch/subscription.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/modes.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "toolkit/qt/src/host.hpp"
#include "vessmer-editor/src/fs_agent/helper/helper.hpp"

namespace {

constexpr const char* kTitle = "Tollix 0.5.0-beta.7";

// Qt ends the process itself on a fatal platform error (no display, say): it ends with our
// words and status instead.
void on_qt_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
  QByteArray bytes = text.toLocal8Bit();
  if (type == QtFatalMsg) {
    // One line, whatever Qt's description holds.
    bytes.replace('\n', ' ');
    std::fprintf(stderr, "Error: %s\n", bytes.constData());
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (type != QtDebugMsg && type != QtInfoMsg) std::fprintf(stderr, "%s\n", bytes.constData());
}

int windowed(int argc, char** argv, std::vector<std::string> arguments) {
  const tollix_config::TollixConfig stored = tollix_config::load("tollix");
  qInstallMessageHandler(on_qt_message);
  // The font configuration is read, and the file services' helper loads, while Qt starts.
  const toolkit::qt::EarlyFontConfig fonts;
  auto files = std::make_shared<std::optional<tollix_app::FileServices>>(
      tollix_app::start_file_services_early());
  QApplication qt(argc, argv);
  toolkit::Size available{0, 0};
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect free = screen->availableGeometry();
    available = {static_cast<float>(free.width()), static_cast<float>(free.height())};
  }
  using tollix_app::Workbench;
  using tollix_app::WorkbenchMessage;
  toolkit::Application<Workbench, WorkbenchMessage> application(
      [arguments = std::move(arguments), files] {
        return tollix_app::boot(arguments, std::exchange(*files, std::nullopt));
      },
      tollix_app::update, tollix_app::view, tollix_app::subscription);
  application.on_frame_shown(tollix_app::frame_shown);
  application.on_view_kept(tollix_app::view_kept);
  application.on_layout_kept(tollix_app::layout_kept);
  application.on_subscriptions_kept(tollix_app::subscriptions_kept);
  application.on_first_screen_ready(tollix_app::first_screen_ready);
  auto window = toolkit::qt::open_window(
      application,
      {.size = tollix_main::window_size(stored.window_width, stored.window_height, available),
       .title = kTitle,
       .icon_png = tollix::embedded::window_icon()});
  return QApplication::exec() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char* const> raw(argv, static_cast<std::size_t>(argc));
  if (fs_helper::is_helper_invocation(raw)) {
    // The helper ends at once with its status: its other threads are not waited for.
    std::_Exit(fs_helper::main());
  }
  // This computer's verified copy of the hosted manifest is in force before anything runs.
  manifest::hosted::load_saved_copy();
  std::vector<std::string> arguments(raw.begin(), raw.end());
  switch (tollix_main::choose_mode(arguments)) {
    case tollix_main::Mode::Discover:
      return tollix_main::discover_report();
    case tollix_main::Mode::EmbeddedManifest:
      return tollix_main::embedded_manifest_report();
    default:
      break;
  }
  const int status = windowed(argc, argv, std::move(arguments));
  // A git job is let finish, bounded by its own time limits: git killed mid-write leaves the
  // repository locked.
  (void)source_control::settle_git_jobs(source_control::kGitQuitWait);
  // A background job still running (a tool search, a download) would outlive the statics it
  // uses: after a short wait the process ends at once instead, its files already saved.
  if (!jobs::settle(std::chrono::seconds(2))) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
