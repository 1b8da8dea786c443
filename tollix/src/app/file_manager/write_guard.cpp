/*
 * Decides whether a file operation the pane asks for may go ahead, and holds its paths as leases
 * until its report arrives. check_file_operation answers the pane with a refusal or, once the
 * lease is stored under the request's number, with nothing, which means go ahead.
 * apply_file_operation later takes the report, drops that lease and tells the editor of the
 * written paths that no remaining lease covers. wb.file_leases is the shared state, and each
 * change made to it here is followed by external_write::set_leases, which hands the editor the
 * flattened list.
 */
#include "tollix/src/app/write_guard.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/src/os.hpp"

namespace write_guard {
namespace {

namespace fs = std::filesystem;
using tollix_app::Task;
using tollix_app::Workbench;

// The refusal of an operation that would move onto, or replace, an open document; nothing when
// every open document may stay where it is.
std::optional<std::string> open_document_refusal(Workbench& wb,
                                                 const approval::ApprovalRequest& asked) {
  // The caller has checked that a destination is given. Target, source and open documents all go
  // through resolve_path, so a link and the real path behind it compare alike; a path that cannot
  // be resolved refuses the operation with its error text.
  const auto target = resolve_path(*asked.destination);
  if (!target) return target.error();
  std::optional<fs::path> source;
  if (asked.source) {
    auto resolved = resolve_path(*asked.source);
    if (!resolved) return resolved.error();
    source = std::move(*resolved);
  }
  const bool moves = asked.operation == approval::kMove || asked.operation == approval::kRename;
  for (const editor_app::OpenDocumentPath& open : editor_app::open_document_paths(*wb.editor)) {
    const auto document = resolve_path(open.path.native());
    if (!document) return document.error();
    // Open files inside a target folder count too, not just a document at the target path itself.
    if (!lies_within(*document, *target)) continue;
    // Renaming a document onto itself moves nothing from under the editor.
    if (moves && !(source && lies_within(*document, *source))) {
      return "Cannot move onto " + os::path_text(*document) +
             ": that destination is open in Tollix. Close its tab first.";
    }
    // With /p/a.asm open, a copy onto it passes while it has no edits and is refused once it is
    // dirty; a move from elsewhere was already refused above in both cases. A delete is exempt
    // from this test.
    if (asked.operation != approval::kDelete && open.dirty) {
      return "Cannot replace " + os::path_text(*document) +
             ": it has unsaved changes in Tollix. Save or close its tab first.";
    }
  }
  return std::nullopt;
}

// The verdict on the request, leasing its paths when it may go ahead.
std::optional<std::string> decide(Workbench& wb, std::uint64_t request,
                                  const approval::ApprovalRequest& asked) {
  if (!wb.editor->pending_saves.empty()) return kEditorSaving;
  if (wb.source_control.worktree_changing) return kWorktreeChanging;
  if (asked.destination) {
    if (auto refusal = open_document_refusal(wb, asked)) return refusal;
  }
  // Both paths are resolved before the map is touched, so a failure leaves no lease behind. An
  // operation without a destination skips the document test but is leased all the same.
  auto paths = collect_operation_paths(asked.source, asked.destination);
  if (!paths) return std::move(paths.error());
  wb.file_leases[request] = std::move(*paths);
  external_write::set_leases(*wb.editor, map_operation_entries(wb.file_leases));
  return std::nullopt;
}

}  // namespace

void check_file_operation(Workbench& wb, std::uint64_t request,
                          const approval::ApprovalRequest& asked) {
  std::optional<std::string> refusal = decide(wb, request, asked);
  if (wb.file_manager_pane) wb.file_manager_pane->answer_approval(request, std::move(refusal));
}

// A lease of any request counts, even one with an empty path list. Without leases the status line
// is left as it was.
bool file_manager_busy_message(Workbench& wb) {
  if (wb.file_leases.empty()) return false;
  tollix_app::set_status(wb, kFileManagerWriting, tollix_app::kWarning);
  return true;
}

Task finish_file_change(Workbench& wb, const fm_bridge::FileChangeSet& report) {
  // The refresh marks the documents under a removed path missing; the panes of those without
  // edits then close.
  fm_bridge::refresh_after_file_changes(wb, report);
  // The close tasks are built as an argument, so the editor hears of the removed paths before the
  // first written one.
  return notify_written_task(wb, Task::batch(rebase_open_paths(wb, report.removed)),
                             report.written);
}

Task apply_file_operation(Workbench& wb, std::uint64_t request, fm_bridge::FileChangeSet report) {
  // The written paths are taken out first, so that finish_file_change handles just the removals
  // and the refresh; left in the report, they would be announced while leases may still cover
  // them.
  std::vector<fm_bridge::WrittenPath> written = std::exchange(report.written, {});
  Task followed = finish_file_change(wb, report);
  // The request's own lease must go before the list is rebuilt, or it would hold back the very
  // paths it wrote. If request 7 wrote /p/out/a.prg while request 8 still leases /p/out, a.prg
  // stays in pending_written until a later call finds no lease over it.
  wb.file_leases.erase(request);
  const std::vector<fs::path> leased = map_operation_entries(wb.file_leases);
  external_write::set_leases(*wb.editor, leased);
  wb.pending_written.insert(written.begin(), written.end());
  std::vector<fm_bridge::WrittenPath> due;
  for (auto at = wb.pending_written.begin(); at != wb.pending_written.end();) {
    // A path that cannot be resolved waits only for the leases that cover it as written.
    const auto resolved = resolve_path(at->path.native());
    const fs::path& path = resolved ? *resolved : at->path;
    if (std::ranges::any_of(leased,
                            [&](const fs::path& lease) { return lies_within(path, lease); })) {
      ++at;
      continue;
    }
    due.push_back(*at);
    at = wb.pending_written.erase(at);
  }
  return notify_written_task(wb, std::move(followed), due);
}

// Resolves links in the longest part of the path that exists and appends the rest unchanged, so a
// file yet to be created can be compared too. If /a links to /c and /c/b exists, "/a/b/new.txt"
// fails as a whole, "/a/b" gives /c/b, and the result is /c/b/new.txt.
std::expected<fs::path, std::string> resolve_path(std::string_view text) {
  if (text.empty()) return std::unexpected("cannot make an empty path absolute");
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::path(text), error);
  if (error) return std::unexpected(error.message());
  // The components after the root, "." and the empty one after a trailing "/" left out.
  std::vector<fs::path> parts;
  for (const fs::path& part : absolute.relative_path()) {
    if (!part.empty() && part.native() != ".") parts.push_back(part);
  }
  for (std::size_t existing = parts.size();; --existing) {
    fs::path front = absolute.root_path();
    for (std::size_t i = 0; i < existing; ++i) front /= parts[i];
    fs::path real = fs::canonical(front, error);
    if (!error) {
      for (std::size_t i = existing; i < parts.size(); ++i) real /= parts[i];
      return real;
    }
    // Only a missing entry justifies trying a shorter front; other errors, such as denied access,
    // end the search.
    if (error != std::errc::no_such_file_or_directory)
      return std::unexpected(std::string(text) + ": " + error.message());
    // Even the root could not be resolved. Returning here also keeps the unsigned counter from
    // wrapping below zero.
    if (existing == 0) return std::unexpected(error.message());
  }
}

bool lies_within(const fs::path& path, const fs::path& other) {
  return paths::starts_with(path, other);
}

// Source comes before target and an absent one is skipped, so the list has zero to two paths. One
// failure discards the whole list.
std::expected<std::vector<fs::path>, std::string> collect_operation_paths(
    const std::optional<std::string>& source, const std::optional<std::string>& target) {
  std::vector<fs::path> paths;
  for (const std::optional<std::string>* given : {&source, &target}) {
    if (!*given) continue;
    auto resolved = resolve_path(**given);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    paths.push_back(std::move(*resolved));
  }
  return paths;
}

std::vector<fs::path> map_operation_entries(
    const std::map<std::uint64_t, std::vector<fs::path>>& leases) {
  std::vector<fs::path> all;
  for (const auto& [request, paths] : leases) all.insert(all.end(), paths.begin(), paths.end());
  return all;
}

// Changes no paths: it asks the editor to close the unedited files under each removed one, giving
// one task per path in the same order.
std::vector<Task> rebase_open_paths(Workbench& wb, const std::vector<fs::path>& removed) {
  std::vector<Task> closes;
  closes.reserve(removed.size());
  for (const fs::path& path : removed)
    closes.push_back(tollix_app::lift(editor_app::close_unedited_files_under(*wb.editor, path)));
  return closes;
}

// The earlier task is kept at the head of the batch, so with nothing written the batch still
// carries it.
Task notify_written_task(Workbench& wb, Task first,
                         const std::vector<fm_bridge::WrittenPath>& written) {
  std::vector<Task> batch;
  batch.push_back(std::move(first));
  for (const fm_bridge::WrittenPath& entry : written)
    batch.push_back(tollix_app::lift(external_write::notify_written(*wb.editor, entry.path)));
  return Task::batch(std::move(batch));
}

}  // namespace write_guard
