#include "vessmer-file-manager/src/app/host/host.hpp"

#include <chrono>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/app/focus_and_scroll.hpp"
#include "vessmer-file-manager/src/app/jobs/job_bell.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/app/saving.hpp"
#include "vessmer-file-manager/src/approval/approval.hpp"
#include "vessmer-file-manager/src/places/places.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-run/src/execute/run_executor.hpp"

namespace app {
namespace {

using namespace std::chrono_literals;

std::size_t transfers(const FileManager& fm) {
  if (!fm.queue) return 0;
  return queue::queued_count(*fm.queue) + (queue::is_active(*fm.queue) ? 1 : 0);
}

// A scroll indicator is drawn full for 0.7 s, then fades over 0.5 s.
bool recently_scrolled(const std::optional<std::chrono::steady_clock::time_point>& at,
                       std::chrono::steady_clock::time_point now) {
  if (!at) return false;
  const float elapsed = std::chrono::duration<float>(now - *at).count();
  return elapsed <= 0.7f || (elapsed - 0.7f) * 2 < 1;
}

// Ctrl+Shift with the character key m or M.
bool is_menu_bar_switch(const toolkit::KeyPressed& key) {
  const auto* text = key.key.as_character();
  return key.modifiers.control && key.modifiers.shift && text != nullptr &&
         (*text == "m" || *text == "M");
}

}  // namespace

Task handle_event(FileManager& fm, const toolkit::Event& event, bool captured) {
  if (const auto* key = toolkit::event_as<toolkit::KeyPressed>(event)) {
    if (captured && !key->key.is_named(toolkit::NamedKey::Escape) && !is_menu_bar_switch(*key))
      return {};
    return file_manager_update(fm, message::KeyPressed{modifier_bits(key->modifiers), key->key});
  }
  if (const auto* changed = toolkit::event_as<toolkit::ModifiersChanged>(event))
    return file_manager_update(fm, message::ModifiersChanged{modifier_bits(changed->modifiers)});
  if (const auto* moved = toolkit::event_as<toolkit::mouse::CursorMoved>(event))
    return file_manager_update(fm, message::CursorMoved{moved->position.x, moved->position.y});
  if (const auto* released = toolkit::event_as<toolkit::mouse::ButtonReleased>(event)) {
    if (released->button != toolkit::MouseButton::Left) return {};
    return file_manager_update(fm, message::EndColumnResize{});
  }
  if (toolkit::event_as<toolkit::window::Opened>(event))
    return file_manager_update(fm, message::WindowOpened{fm.window_size[0], fm.window_size[1]});
  if (const auto* resized = toolkit::event_as<toolkit::window::Resized>(event))
    return file_manager_update(fm,
                               message::WindowResized{resized->size.width, resized->size.height});
  if (toolkit::event_as<toolkit::window::CloseRequested>(event))
    return file_manager_update(fm, message::Quit{});
  return {};
}

namespace {

enum SubscriptionRead : std::uint8_t {
  kTimerWake = 1,
  kTimerQueue = 2,
  kTimerScrolled = 4,
  kTimerRun = 8
};

}  // namespace

std::uint8_t subscription_reads(const FileManager& fm) {
  std::uint8_t read = 0;
  const bool jobs = transfers(fm) > 0 || fm.finishing_operations > 0;
  if (fm.surface != SurfaceKind::OwnWindow && jobs) read |= kTimerWake;
  if (fm.queue && queue::is_active(*fm.queue)) read |= kTimerQueue;
  const auto now = std::chrono::steady_clock::now();
  if (recently_scrolled(fm.scrolled_at[0], now) || recently_scrolled(fm.scrolled_at[1], now))
    read |= kTimerScrolled;
  if (fm.run.run_executor && (fm.run.run_executor->running || fm.run.run_executor->worker))
    read |= kTimerRun;
  return read;
}

toolkit::Subscription<FileManagerMessage> subscription(const FileManager& fm) {
  using toolkit::Instant;
  std::vector<toolkit::Subscription<FileManagerMessage>> timers;
  const std::uint8_t read = subscription_reads(fm);
  if ((read & kTimerWake) != 0) {
    timers.push_back(toolkit::subscription::every(50ms).map(
        "wake", [](Instant) { return FileManagerMessage(message::Nothing{}); }));
  }
  if ((read & kTimerQueue) != 0) {
    timers.push_back(toolkit::subscription::every(50ms).map(
        "queue", [](Instant) { return FileManagerMessage(message::QueueTick{}); }));
  }
  if ((read & kTimerScrolled) != 0) {
    timers.push_back(toolkit::subscription::every(30ms).map(
        "scrolled", [](Instant) { return FileManagerMessage(message::Ignored{}); }));
  }
  if ((read & kTimerRun) != 0) {
    timers.push_back(toolkit::subscription::every(100ms).map("run", [](Instant) {
      return FileManagerMessage(message::Run{run::action::PollExecutor{}});
    }));
  }
  return toolkit::Subscription<FileManagerMessage>::batch(std::move(timers));
}

std::uint64_t job_bell_count(FileManager& fm) {
  return fm.job_bell ? fm.job_bell->bell.count() : 0;
}

Task watch_jobs(FileManager& fm, std::uint64_t seen, Task task) {
  const bool jobs = transfers(fm) > 0 || fm.finishing_operations > 0;
  if (!fm.job_bell || !jobs || fm.job_bell->watcher.load() != 0) return task;
  const std::uint64_t id = ++fm.job_bell->last_watcher;
  fm.job_bell->watcher = id;
  // Releases the waiter when its task is dropped without running, too.
  auto out = std::shared_ptr<void>(nullptr, [bell = fm.job_bell, id](void*) { bell->release(id); });
  std::vector<Task> both;
  both.push_back(std::move(task));
  both.push_back(Task::perform(
      [bell = fm.job_bell, seen, id, out] {
        bell->bell.wait_past(seen, 1s);
        bell->release(id);
        return FileManagerMessage(message::QueueTick{});
      },
      [bell = fm.job_bell, id, out](std::string) {
        bell->release(id);
        return FileManagerMessage(message::QueueTick{});
      }));
  return Task::batch(std::move(both));
}

void set_theme(FileManager& fm, theme::ResolvedTheme theme) {
  fm.theme = std::move(theme);
}

config::FileManagerSession session(const FileManager& fm) {
  return {places::place_of_location(fm.left.location.id),
          places::place_of_location(fm.right.location.id), fm.active_right, fm.config.bookmarks};
}

Task restore_session(FileManager& fm, config::FileManagerSession session) {
  const std::optional<config::Place>* places[] = {&session.left, &session.right};
  for (Side side : {Side::Left, Side::Right}) {
    const auto& place = *places[index_of(side)];
    if (!place) continue;
    auto resolved = fm.router->location(
        provider::LocationId{provider::ProviderId{place->provider}, place->path});
    if (!resolved) {
      push_notice(fm, "Could not restore folder: " + resolved.error().message, 2);
      continue;
    }
    ++fm.nav_generation[index_of(side)];
    pane_of(fm, side) = pane::make(std::move(*resolved));
  }
  fm.active_right = session.active_right;
  fm.config.bookmarks = std::move(session.bookmarks);
  std::vector<Task> tasks;
  tasks.push_back(refresh_side(fm, Side::Left));
  tasks.push_back(refresh_side(fm, Side::Right));
  tasks.push_back(pane::scroll_tree_to_top(Side::Left));
  tasks.push_back(pane::scroll_tree_to_top(Side::Right));
  return Task::batch(std::move(tasks));
}

std::optional<HostRequest> next_host_request(FileManager& fm) {
  if (fm.approval) {
    if (auto request = approval::next_request(*fm.approval)) {
      if (auto* asked = std::get_if<approval::AskedApproval>(&*request))
        return host_request::ApproveFileOperation{asked->id, std::move(asked->request)};
      auto& reported = std::get<approval::ReportedChanges>(*request);
      return host_request::FileOperationDone{reported.id, std::move(reported.changes)};
    }
  }
  if (fm.host_requests.empty()) return std::nullopt;
  HostRequest oldest = std::move(fm.host_requests.front());
  fm.host_requests.pop_front();
  return oldest;
}

void answer_approval(FileManager& fm, std::uint64_t id, std::optional<std::string> verdict) {
  if (!fm.approval) return;
  approval::answer(*fm.approval, id, std::move(verdict));
}

namespace {

void close_menus(FileManager& fm) {
  fm.menu_bar_state = {};
  fm.context_menu.reset();
}

}  // namespace

bool busy_guard(FileManager& fm) {
  if (transfers(fm) == 0 && fm.finishing_operations == 0) {
    fm.wait_dialog = false;
    return false;
  }
  close_menus(fm);
  fm.wait_dialog = true;
  if (transfers(fm) == 0) fm.close_pending = true;
  return true;
}

void release_pending_close(FileManager& fm) {
  // The transfers the user was asked about ended on their own before the choice: the close
  // they asked for goes ahead once nothing else runs, as when only file operations finish.
  if (fm.wait_dialog && !fm.close_pending && transfers(fm) == 0) fm.close_pending = true;
  if (!fm.close_pending || transfers(fm) > 0 || fm.finishing_operations > 0) return;
  fm.wait_dialog = false;
  fm.close_pending = false;
  fm.host_requests.push_back(host_request::Close{});
}

Task handle_close(FileManager& fm, message::Quit&) {
  if (!busy_guard(fm)) fm.host_requests.push_back(host_request::Close{});
  return {};
}

Task handle_close(FileManager& fm, message::CancelTransfersAndClose&) {
  if (!fm.wait_dialog) return {};
  fm.close_pending = true;
  if (fm.queue) {
    while (!fm.queue->queued.empty()) queue::cancel(*fm.queue, fm.queue->queued.front().id);
    fm.queue->closing = true;
    // What the running job half-wrote is removed before the pane goes, not left behind.
    if (fm.queue->active) {
      fm.queue->active->discard_partial = true;
      queue::cancel(*fm.queue, fm.queue->active->job.id);
    }
  }
  release_pending_close(fm);
  return {};
}

Task handle_close(FileManager& fm, message::KeepOpen&) {
  fm.wait_dialog = false;
  fm.close_pending = false;
  fm.host_requests.push_back(host_request::CloseCancelled{});
  return {};
}

}  // namespace app
