// What the workbench calls on the File Manager it hosts, besides the update and the view: its
// runtime events, its timers, its per-project session, the requests it drains after every
// call, the approvals it answers, the busy question before it replaces the pane, and the close
// handshake that ends in exactly one Close.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/src/event.hpp"
#include "toolkit/src/subscription.hpp"
#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/config/config.hpp"

namespace app {

// The event as the File Manager's message, applied. A key a widget captured is dropped unless
// it is Escape or Ctrl+Shift+M.
[[nodiscard]] Task handle_event(FileManager& fm, const toolkit::Event& event, bool captured);
// The timers the state needs now. The wake-up that lets the host drain approvals ticks only
// while a transfer is queued or running or a file operation is finishing.
[[nodiscard]] toolkit::Subscription<FileManagerMessage> subscription(const FileManager& fm);
// Which of those timers the state needs now, one bit each: equal bits make equal timers, so a
// host may keep the timers running while the bits stay.
[[nodiscard]] std::uint8_t subscription_reads(const FileManager& fm);
void set_theme(FileManager& fm, theme::ResolvedTheme theme);
// The job bell's count before an update, for `watch_jobs` after it.
[[nodiscard]] std::uint64_t job_bell_count(FileManager& fm);
// `task`, and while jobs run and no waiting task is out, one that answers a queue tick once
// the bell rings past `seen` (what arrived during the update counts) or after a second.
[[nodiscard]] Task watch_jobs(FileManager& fm, std::uint64_t seen, Task task);

[[nodiscard]] config::FileManagerSession session(const FileManager& fm);
[[nodiscard]] Task restore_session(FileManager& fm, config::FileManagerSession session);

// Approval requests and change reports first, in the order the jobs sent them; then the
// File Manager's own requests, oldest first.
[[nodiscard]] std::optional<HostRequest> next_host_request(FileManager& fm);
// None goes ahead; a text refuses with it. An id nobody waits for is dropped.
void answer_approval(FileManager& fm, std::uint64_t id, std::optional<std::string> verdict);
// True when the pane must not close now: the wait dialog then shows.
[[nodiscard]] bool busy_guard(FileManager& fm);
// A close that waited goes ahead once nothing is queued, running or finishing.
void release_pending_close(FileManager& fm);

[[nodiscard]] Task handle_close(FileManager& fm, message::Quit& m);
[[nodiscard]] Task handle_close(FileManager& fm, message::CancelTransfersAndClose& m);
[[nodiscard]] Task handle_close(FileManager& fm, message::KeepOpen& m);

}  // namespace app
