// The File Manager in a window of its own: a File Manager that owns its window and its settings
// file, booted on the folders it is given, the window's events handed to it, its drawing with
// the one modal layer above it, and what it asks of a host answered here, since there is no
// workbench around it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/event.hpp"
#include "toolkit/src/runtime.hpp"
#include "vessmer-file-manager/src/app/update.hpp"

namespace fm_window {

inline constexpr const char* kWindowTitle = "Tollix File Manager";
inline constexpr toolkit::Size kWindowSize{1100, 780};

// A runtime event as the window saw it, and whether a widget took it.
struct Input {
  toolkit::Event event;
  bool captured = false;
};
using Message = std::variant<app::FileManagerMessage, Input>;
using Task = toolkit::Task<Message>;

struct State {
  app::FileManager fm;
  // The last update changed nothing the view shows (see `view_kept`).
  bool view_kept = false;
};

// Where the panes start: the first folder on the left, the second on the right; a side with
// no folder given takes the one it showed last, else the home folder (the left side's, for the
// right one, when it has no last folder either).
struct StartFolders {
  std::optional<std::string> left;
  std::optional<std::string> right;
};
[[nodiscard]] StartFolders start_folders(const std::vector<std::string>& arguments);

[[nodiscard]] std::pair<State, Task> boot(const StartFolders& folders);
[[nodiscard]] Task update(State& state, Message message);
[[nodiscard]] toolkit::Element<Message> view(const State& state);
[[nodiscard]] toolkit::Subscription<Message> subscription(const State& state);
// Whether the update just made left the view as it was, told once: a left release that ended
// no column drag (a click's second half) builds no tree of its own.
[[nodiscard]] bool view_kept(State& state);

// Everything the File Manager asks of its host, taken until none is left and answered as a
// window of its own can: changes shown again, a file for the editor handed to its default
// application, a machine's settings opened in the File Manager's connections, a close ending the
// program. No approval is ever asked here (there is no channel), and nothing waits on a
// cancelled close.
[[nodiscard]] Task answer_host_requests(app::FileManager& fm);
// Whether a change report touches the host folder a side shows, or a folder below it that may
// be open in its tree.
[[nodiscard]] bool shows_change(const app::FileManager& fm, app::Side side,
                                const approval::FileChanges& changes);

using Application = toolkit::Application<State, Message>;

}  // namespace fm_window
