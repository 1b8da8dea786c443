/*
 * Carries out one create, rename or delete request and reports a notice or an error together with
 * the host paths that changed. Every change follows the same order: work out the host paths, wait
 * for approval, call the router or the disk image maker, then finish the approval guard with what
 * was changed. A failure after approval finishes the guard with no changes. Entries of providers
 * other than the local one go through the same approval, but without a host path.
 */
#include "vessmer-file-manager/src/mutations/mutations.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "vessmer-file-manager/src/local/names.hpp"
#include "vessmer-file-manager/src/local/records.hpp"

namespace mutations {
namespace {

using provider::ProviderErrorKind;
using provider::ProviderResult;

const provider::ProviderId kLocal{"local"};

// Adds a separator only when there is none: "/home/a" and "b" give "/home/a/b", while "/" and "b"
// give "/b".
std::string joined(std::string folder, std::string_view name) {
  if (!folder.ends_with('/')) folder += '/';
  return folder + std::string(name);
}

// The changes are empty unless the caller has some to report; remove passes those of the entries
// it had already deleted.
MutationOutcome failed(provider::ProviderError error, approval::FileChanges changes = {}) {
  return {std::unexpected(std::move(error)), std::move(changes)};
}

MutationOutcome create(router::ProviderRouter& router,
                       const std::shared_ptr<approval::HostChannel>& host, const Create& request) {
  std::optional<std::string> target;
  if (request.folder.provider == kLocal) {
    // Host paths are bytes here: a folder whose name is not UTF-8 is a folder like any other.
    // A typed name is one path component before any host path is made of it.
    if (auto named = local::check_new_name(request.name); !named) return failed(named.error());
    std::string path = joined(request.folder.opaque, request.name);
    // The target is named only when the mount check gives an answer and that answer is "not
    // remote". If the check fails, the approval request goes out without a path.
    if (auto remote = local::is_remote_mount(path); remote && !*remote) target = std::move(path);
  }
  // Blocks until there is an answer. Nothing has been created yet, so a refusal can return without
  // cleaning up.
  auto guard =
      queue::wait_for_approval(host, {std::nullopt, target, 0, approval::kCreate}, nullptr);
  if (!guard) return failed(guard.error());
  ProviderResult<provider::ProviderEntry> made;
  switch (request.kind) {
    case CreateKind::File:
      made = router.create_file(request.folder, request.name);
      break;
    case CreateKind::Folder:
      made = router.create_folder(request.folder, request.name);
      break;
    case CreateKind::DiskImage:
      made = local::create_disk_image(kLocal, request.folder, request.name, request.format,
                                      request.disk_name, request.disk_id, request.file_system);
      break;
  }
  if (!made) {
    std::move(*guard).finish({});
    return failed(made.error());
  }
  approval::FileChanges changes;
  // The path comes from the entry actually made, not from the target guessed earlier. A new file
  // or disk image counts as both created and changed, a folder only as created.
  if (auto path = local_host_path(router, made->id)) {
    changes.created.push_back(*path);
    if (request.kind != CreateKind::Folder) changes.changed.push_back(*path);
  }
  // The guard gets a copy, because the outcome on the next line still needs the changes.
  std::move(*guard).finish(changes);
  return {"Created '" + made->display_name + "'.", std::move(changes)};
}

MutationOutcome rename(router::ProviderRouter& router,
                       const std::shared_ptr<approval::HostChannel>& host, const Rename& request) {
  // Taken before the rename, while the entry's identifier still names something that exists.
  const auto old_path = local_host_path(router, request.entry);
  std::optional<std::string> expected;
  if (old_path) {
    if (auto named = local::check_new_name(request.new_name); !named) return failed(named.error());
    const std::filesystem::path old(*old_path);
    // The root is its own parent, so it gets no expected path. For "/home/a/old.txt" and the new
    // name "new.txt" the expected path is "/home/a/new.txt".
    if (old.has_parent_path() && old.parent_path() != old)
      expected = joined(old.parent_path().string(), request.new_name);
  }
  auto guard = queue::wait_for_approval(host, {old_path, expected, 0, approval::kRename}, nullptr);
  if (!guard) return failed(guard.error());
  auto renamed = router.rename(request.entry, request.new_name);
  if (!renamed) {
    std::move(*guard).finish({});
    return failed(renamed.error());
  }
  approval::FileChanges changes;
  const auto new_path = local_host_path(router, renamed->id);
  // A rename is reported only as a full pair, so both the old and the new entry must have a host
  // path.
  if (old_path && new_path) changes.renames.emplace_back(*old_path, *new_path);
  std::move(*guard).finish(changes);
  return {"Renamed to '" + renamed->display_name + "'.", std::move(changes)};
}

// Asks for approval entry by entry and stops at the first refusal or failure. Earlier deletions
// are not undone, so the error is returned together with the changes made up to then.
MutationOutcome remove(router::ProviderRouter& router,
                       const std::shared_ptr<approval::HostChannel>& host, const Delete& request) {
  approval::FileChanges changes;
  for (const provider::ProviderEntry& entry : request.entries) {
    const auto path = local_host_path(router, entry.id);
    auto guard =
        queue::wait_for_approval(host, {path, std::nullopt, 0, approval::kDelete}, nullptr);
    if (!guard) return failed(guard.error(), std::move(changes));
    // For a directory the recursive confirmation is passed as true, so its contents may go with
    // it; the approval just given is the only question asked here.
    auto deleted = router.delete_entry(entry.id, request.permanent,
                                       entry.kind == provider::EntryKind::Directory);
    if (!deleted) {
      std::move(*guard).finish({});
      return failed(deleted.error(), std::move(changes));
    }
    approval::FileChanges step;
    step.removed.push_back(path.value_or(std::string()));
    std::move(*guard).finish(std::move(step));
    if (path) changes.removed.push_back(*path);
  }
  // The count is tested before front() is used, so an empty request doesn't touch the list and
  // gives a notice about 0 items.
  const std::size_t count = request.entries.size();
  std::string notice;
  if (request.permanent) {
    notice = count == 1 ? "Permanently deleted '" + request.entries.front().display_name + "'."
                        : "Permanently deleted " + std::to_string(count) + " items.";
  } else {
    notice = count == 1 ? "Moved '" + request.entries.front().display_name + "' to the " +
                              std::string(kTrashName) + "."
                        : "Moved " + std::to_string(count) + " items to the " +
                              std::string(kTrashName) + ".";
  }
  return {std::move(notice), std::move(changes)};
}

}  // namespace

// Gives nothing for a foreign entry, when the router has no path, when the path is empty or when
// it can't be made absolute. Callers treat that as "no path to report", not as a failure. The
// absolute form is only a test: the path returned is the router's own.
std::optional<std::string> local_host_path(router::ProviderRouter& router,
                                           const provider::EntryId& entry) {
  if (entry.location.provider != kLocal) return std::nullopt;
  auto path = router.host_path(entry);
  if (!path || path->empty()) return std::nullopt;
  std::error_code error;
  (void)std::filesystem::absolute(*path, error);
  if (error) return std::nullopt;
  return path->string();
}

MutationOutcome run_job(const std::shared_ptr<router::ProviderRouter>& router,
                        const std::shared_ptr<approval::HostChannel>& host,
                        MutationRequest request) {
  if (auto* made = std::get_if<Create>(&request)) return create(*router, host, *made);
  if (auto* renamed = std::get_if<Rename>(&request)) return rename(*router, host, *renamed);
  // Whatever is neither Create nor Rename must be a Delete. Another alternative in the variant
  // needs a branch of its own above, or std::get throws here.
  return remove(*router, host, std::get<Delete>(request));
}

// Takes the shared pointers by value, so the router and the host channel stay alive until the work
// is done, even if the caller lets go of them.
MutationOutcome mutation_work(MutationRequest request,
                              std::shared_ptr<router::ProviderRouter> router,
                              std::shared_ptr<approval::HostChannel> host) {
  return run_job(router, host, std::move(request));
}

}  // namespace mutations
