#include "vessmer-file-manager/src/app/file_operations/finished_jobs.hpp"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "vessmer-file-manager/src/app/file_operations/pane_folder.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"

namespace app {
namespace {

void to_standard_error(const std::string& text) {
  std::fprintf(stderr, "vessmer-file-manager: %s\n", text.c_str());
}

// Both sides listed again, the given side first.
Task reload_both(FileManager& fm, Side first) {
  std::vector<Task> tasks;
  tasks.push_back(refresh_side(fm, first));
  tasks.push_back(refresh_side(fm, other(first)));
  return Task::batch(std::move(tasks));
}

// The entry a side's reload selects: the created host path, when the side shows the local
// folder it was created in.
std::optional<provider::EntryId> created_in_side(const FileManager& fm, Side side,
                                                 const std::string& path) {
  auto in_folder = path_in_pane_folder(std::filesystem::path(path), fm, side);
  if (!in_folder) return std::nullopt;
  return provider::EntryId{pane_of(fm, side).location.id, in_folder->native()};
}

}  // namespace

Task on_queue_tick(FileManager& fm) {
  if (!fm.queue) return {};
  auto finished = queue::poll_workers(*fm.queue);
  if (!finished) return {};
  const bool was_pending = fm.close_pending;
  queue_change_report(fm, std::move(finished->changes));
  if (finished->note) {
    push_notice(fm, *finished->note, 2);
    if (fm.surface == SurfaceKind::OwnWindow) to_standard_error(*finished->note);
  }
  release_pending_close(fm);
  if (finished->outcome) {
    push_notice(fm, std::move(*finished->outcome), 0);
  } else {
    if (fm.surface == SurfaceKind::OwnWindow && was_pending)
      to_standard_error(finished->outcome.error().message);
    push_notice(fm, std::move(finished->outcome.error().message), 2);
  }
  return reload_both(fm, finished->side == 1 ? Side::Right : Side::Left);
}

void queue_change_report(FileManager& fm, approval::FileChanges changes) {
  if (fm.surface != SurfaceKind::OwnWindow || changes.empty()) return;
  fm.host_requests.push_back(host_request::ChangesMade{std::move(changes)});
}

Task handle_finished(FileManager& fm, message::MutationFinished& m) {
  std::optional<provider::EntryId> select;
  if (m.result && !m.changes.created.empty())
    select = created_in_side(fm, m.side, m.changes.created.front());
  queue_change_report(fm, std::move(m.changes));
  if (fm.finishing_operations > 0) --fm.finishing_operations;
  release_pending_close(fm);
  if (m.result) {
    push_notice(fm, std::move(*m.result), 0);
  } else {
    push_notice(fm, std::move(m.result.error()), 2);
  }
  std::vector<Task> tasks;
  tasks.push_back(refresh_side(fm, m.side).map([select](FileManagerMessage message) {
    return select_after_reload(select, std::move(message));
  }));
  tasks.push_back(refresh_side(fm, other(m.side)));
  return Task::batch(std::move(tasks));
}

FileManagerMessage select_after_reload(const std::optional<provider::EntryId>& entry,
                                       FileManagerMessage message) {
  if (!entry) return message;
  auto* reloaded = std::get_if<message::Reloaded>(&message);
  if (reloaded == nullptr) return message;
  return message::ReloadedSelecting{reloaded->side, reloaded->generation,
                                    std::move(reloaded->result), *entry};
}

}  // namespace app
