// The whole state of one File Manager: its two panes, its settings and their files, the
// providers and the transfer queue, the connections, the dialogs and overlays, the notices
// log and the requests waiting for the host. The workbench holds one inside its own state, so
// what only some sources need (the router, the queue, the approval inbox, the keychain, the
// executor) is held behind pointers to types declared here and defined where they are used.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-file-manager/src/app/dialogs.hpp"
#include "vessmer-file-manager/src/app/host_request.hpp"
#include "vessmer-file-manager/src/app/records.hpp"
#include "vessmer-file-manager/src/config/config.hpp"
#include "vessmer-file-manager/src/notice/notice.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/run/run_block.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/menu.hpp"

namespace router {
class ProviderRouter;
}  // namespace router
namespace local {
class LocalProvider;
}  // namespace local
namespace queue {
struct TransferQueue;
}  // namespace queue
namespace approval {
struct ApprovalInbox;
struct HostChannel;
}  // namespace approval
namespace keychain {
class Keychain;
}  // namespace keychain

namespace app {

struct JobBell;
using Notice = notice::Notice;
using SurfaceKind = config::Surface;

// The full dialogs that the menu and the keys open over the panes; the run dialog and the hex
// viewer follow with numbers of their own.
inline constexpr std::uint8_t kKeyboardHelpOverlay = 0;
inline constexpr std::uint8_t kSettingsOverlay = 1;
inline constexpr std::uint8_t kConnectionsOverlay = 2;
inline constexpr std::uint8_t kAboutOverlay = 3;
inline constexpr std::uint8_t kLicencesOverlay = 4;
inline constexpr std::uint8_t kNoOverlay = 255;
inline constexpr std::uint8_t kNoColumnDrag = 255;
inline constexpr std::uint8_t kMega65WarningHidden = 2;
inline constexpr std::size_t kMostNotices = 200;

struct FileManager {
  FileManager();
  FileManager(FileManager&&) noexcept;
  FileManager& operator=(FileManager&&) noexcept;
  ~FileManager();

  // Panes and navigation.
  pane::Pane left;
  pane::Pane right;
  bool active_right = false;
  std::array<std::uint64_t, 2> nav_generation{0, 0};  // left, right
  std::array<std::optional<std::chrono::steady_clock::time_point>, 2> scrolled_at;

  // Settings and their files.
  config::Config config;
  // The settings as the own window last read or saved them: its saves write only what changed
  // since, so another window's changes in the file stay.
  config::Config config_as_read;
  std::optional<std::filesystem::path> config_path;  // none without a home folder
  std::filesystem::path setup_path;
  std::optional<std::string> config_read_error;  // blocks every settings write
  std::optional<std::string> migration_error;    // blocks every settings and setup write
  std::optional<std::string> setup_error;        // the last shared-setup read's failure
  SurfaceKind surface = SurfaceKind::WorkbenchPane;
  // Set by a host whose own keys come before the File Manager's: whether it takes the key a
  // stored shortcut text names ("F5", "⌘R"). Unset, every key is the File Manager's.
  std::function<bool(std::string_view stored)> host_takes_key;
  float text_size = 15;
  theme::ResolvedTheme theme;
  std::vector<std::string> theme_names;

  // Providers and jobs.
  std::shared_ptr<router::ProviderRouter> router;
  std::shared_ptr<local::LocalProvider> local_provider;
  std::unique_ptr<queue::TransferQueue> queue;
  std::unique_ptr<approval::ApprovalInbox> approval;  // absent for a File Manager's own window
  std::shared_ptr<approval::HostChannel> approval_sender;
  std::uint64_t finishing_operations = 0;
  std::shared_ptr<JobBell> job_bell;  // rung by the approval inbox and the running transfer
  std::shared_ptr<keychain::Keychain> keychain;
  fm_state::RunBlock run;

  // Connections.
  std::vector<setup_store::SetupMachine> saved_machines;
  std::map<std::string, std::string> default_machine_ids;  // kind -> machine id
  std::vector<std::string> connectable_targets;
  std::vector<ConnectedTarget> connected_targets;
  std::vector<bool> sshfs_rows;
  std::string sshfs_remote_input;
  std::string sshfs_mount_point_input;
  std::string ultimate_host_input;
  std::string ultimate_name_input;
  std::string apollo_host_input;
  std::string apollo_name_input;
  std::string mega65_tool_input;
  std::string mega65_address_input;
  std::string mega65_name_input;
  std::string etherload_draft;
  std::string etherload_saved;
  std::string drawer_draft;
  std::string drawer_saved;
  std::optional<Notice> sshfs_error;
  std::optional<Notice> connect_error;
  std::optional<setup_store::SetupMachine> machine_review;
  std::optional<DisconnectConfirm> disconnect_confirm;
  bool sshfs_busy = false;
  bool sshfs_remember = false;
  bool connect_busy = false;
  std::uint8_t mega65_warning = kMega65WarningHidden;  // else the waiting connect's save flag
  std::uint8_t connections_tab = 1;

  // Dialogs, overlays and menus.
  bool wait_dialog = false;
  bool close_pending = false;
  std::optional<std::string> picker_filter;  // none: the Go-to picker is closed
  std::uint64_t picker_selected = 0;
  std::optional<MutationDialog> mutation_dialog;
  // 0 keyboard help, 1 settings, 2 connections, 3 about, 4 licences, 5 run setup, 6 hex viewer.
  std::uint8_t overlay = kNoOverlay;
  std::optional<HexViewer> hex_viewer;
  std::uint64_t hex_reads = 0;  // the next hex read's number
  std::optional<ContextMenu> context_menu;
  menu::MenuState menu_bar_state;
  std::uint8_t settings_section = 0;

  // Notices and host requests.
  std::vector<Notice> notices;       // oldest first, at most kMostNotices
  std::uint64_t notices_pushed = 0;  // every notice so far, those dropped from the log too
  std::uint8_t notices_tab = 0;      // 0 notices, 1 queue
  bool notices_hidden = false;
  std::deque<HostRequest> host_requests;
  std::string conflict_name_input;

  // Pointer, keyboard and layout.
  std::array<float, 2> window_size{1100, 780};
  std::array<float, 2> layout_size{1100, 780};
  std::array<float, 2> cursor_position{0, 0};
  std::uint8_t column_drag = kNoColumnDrag;
  float column_drag_start_x = 0;
  float column_drag_start_width = 0;
  std::uint32_t modifiers = 0;  // kShift, kCtrl, kAlt, kLogo
};

[[nodiscard]] inline pane::Pane& pane_of(FileManager& fm, Side side) {
  return side == Side::Right ? fm.right : fm.left;
}
[[nodiscard]] inline const pane::Pane& pane_of(const FileManager& fm, Side side) {
  return side == Side::Right ? fm.right : fm.left;
}
[[nodiscard]] inline Side active_side(const FileManager& fm) {
  return fm.active_right ? Side::Right : Side::Left;
}
inline void make_active(FileManager& fm, Side side) {
  fm.active_right = side == Side::Right;
}

// Whether the host takes the key of a stored shortcut text before the File Manager sees it.
[[nodiscard]] bool host_takes(const FileManager& fm, std::string_view stored);
// The stored shortcut as this platform spells it, or none while the host takes the key: a hint
// that names a key doing something else is worse than no hint.
[[nodiscard]] std::optional<std::string> key_hint(const FileManager& fm, std::string_view stored);

// The notices and transfers panel's scroll area, which an update scrolls to its end when what
// arrived there lies below what fills it.
inline constexpr std::string_view kNoticesScrollId = "fm-notices-scroll";

// Appends to the log, brings the notices tab forward for a refusal or a failure, and keeps the
// newest kMostNotices.
void push_notice(FileManager& fm, std::string text, std::uint8_t level);
[[nodiscard]] Notice notice_level1(std::string_view text);

}  // namespace app
