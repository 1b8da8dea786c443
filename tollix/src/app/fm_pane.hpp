// The embedded File Manager pane as the workbench's input routing sees it, and the three
// decisions that route keyboard input between the pane, the editor and the workbench: whether
// the pane has a layer of its own in front, which of the two a key goes to while the pane holds
// the focus, and the request to show a location in the pane.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tollix/src/app/file_changes.hpp"
#include "tollix/src/app/task.hpp"
#include "toolkit/src/event.hpp"

namespace tollix_app {
struct Workbench;
}
namespace theme {
struct ResolvedTheme;
}
namespace app {
struct FileManager;
}

namespace fm_bridge {

// A location the File Manager is asked to show.
struct NavigationRequest {
  std::filesystem::path location;
  friend bool operator==(const NavigationRequest&, const NavigationRequest&) = default;
};

// The operations the workbench needs of the pane, in the order it asks them.
class FileManagerPane {
 public:
  virtual ~FileManagerPane() = default;
  // Its close-while-busy question, one of its dialogs, its overlay at the front, or an open
  // menu of its menu bar.
  [[nodiscard]] virtual bool has_modal_layer() const = 0;
  // True while transfers are queued or running or a confirmed file operation is finishing;
  // the pane then shows its wait dialog.
  [[nodiscard]] virtual bool busy_guard() = 0;
  // A copy of a raw keyboard event for the pane; its task as the workbench's.
  [[nodiscard]] virtual tollix_app::Task forward_event(const toolkit::Event& event) = 0;
  // Shows the location.
  [[nodiscard]] virtual tollix_app::Task navigate(NavigationRequest request) = 0;
  // Paints with the workbench's theme from now on.
  virtual void set_theme(const theme::ResolvedTheme& theme) = 0;
  // The workbench's verdict on an approval request: nothing for go-ahead, else the refusal's
  // one line. An id no job of the pane waits for is ignored.
  virtual void answer_approval(std::uint64_t request, std::optional<std::string> refusal) = 0;
  // The File Manager's own state behind the pane, for drawing it and for what it sends back;
  // none for a pane that only answers the questions above.
  [[nodiscard]] virtual app::FileManager* embedded() { return nullptr; }
  [[nodiscard]] const app::FileManager* embedded() const {
    return const_cast<FileManagerPane*>(this)->embedded();
  }
};

// Where a keyboard event goes while the pane holds the focus.
enum class Route : std::uint8_t { FileManager, Editor, Both };

// False without a pane; else whether a layer of the pane's own is in front.
[[nodiscard]] bool pane_is_active(const tollix_app::Workbench& wb);
// The pane exists, its tab is the editor's active one and the sidebar does not hold the keys.
[[nodiscard]] bool pane_has_focus(const tollix_app::Workbench& wb);
// The editor's tab keys (Ctrl with [ ] { } o t w, digits, Tab, Page Down, Page Up) go to the
// editor, a change of the modifiers to both, everything else to the pane.
[[nodiscard]] Route route_for(const toolkit::KeyboardEvent& event);
// Whether a key press reaches the focused pane: not one of the workbench's global shortcuts,
// its quit key (Ctrl+Q) or F10 (its menu bar), and not one of the editor's tab keys.
[[nodiscard]] bool reaches_pane(const toolkit::KeyPressed& key);
// Whether the workbench takes first the key a pane's stored shortcut text names (modifier
// glyphs before one character or a function key: "F5", "⌘R"); a text that names another key
// ("Delete", "⌥←") reaches the pane. The pane's menus and key lists leave out or mark the keys
// it takes, here and in the workbench's menu bar alike.
[[nodiscard]] bool workbench_takes(std::string_view stored);
// The event where `route_for` sends it; both tasks run together.
[[nodiscard]] tollix_app::Task route_event(tollix_app::Workbench& wb, const toolkit::Event& event);
// A copy of the event for the pane; nothing without a pane.
[[nodiscard]] tollix_app::Task forward_message(tollix_app::Workbench& wb,
                                               const toolkit::Event& event);
// Keeps the location with a transition that shows the pane, unless a transition waits already
// (then the new one is dropped); a busy pane shows its wait dialog instead until it is idle.
[[nodiscard]] tollix_app::Task reveal_in_file_manager(tollix_app::Workbench& wb,
                                                      NavigationRequest request);
// Shows the pane, which takes the pending request.
[[nodiscard]] tollix_app::Task show_file_manager(tollix_app::Workbench& wb);

// The pane's request to set up a machine kind: the Settings dialog opens on the Machine page,
// which then names the kind's tool and lists it alone. Refused like the menu item while the
// window does not draw the dialog.
void request_machine_setup(tollix_app::Workbench& wb, std::string tool);

}  // namespace fm_bridge
