/*
 * Queues helper reads and tells later whether their answers still have a receiver. A request
 * splits in two under one id: the purpose stays in pending_reads, while the generation, root and
 * body go to the outbox. The purpose's variant index then selects which pane, document, workspace
 * or comparison state must still exist. Path comparisons here build on one test, whether a path
 * lies at or under another.
 */
#include "vessmer-editor/src/app/io_requests.hpp"

#include <limits>

#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/explorer/explorer.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace editor_app {

std::optional<std::uint64_t> purpose_document(const ReadPurpose& purpose) {
  return std::visit(
      [](const auto& p) -> std::optional<std::uint64_t> {
        // Picks the purposes by whether they have a `document` member, so a new purpose with such
        // a field is covered without a change here.
        if constexpr (requires { p.document; }) {
          return p.document;
        } else {
          return std::nullopt;
        }
      },
      purpose);
}

const std::filesystem::path* purpose_pane_path(const ReadPurpose& purpose) {
  if (const auto* p = std::get_if<read_purpose::IntoPane>(&purpose)) return &p->path;
  if (const auto* p = std::get_if<read_purpose::IntoPaneAt>(&purpose)) return &p->path;
  if (const auto* p = std::get_if<read_purpose::PanePath>(&purpose)) return &p->path;
  return nullptr;
}

std::uint64_t request_read(EditorApp& app, std::uint64_t generation,
                           std::optional<std::uint64_t> root, fs_agent::RequestBody body,
                           ReadPurpose purpose, bool interactive) {
  const std::uint64_t id = app.next_request_id;
  // The counter stays at its maximum instead of wrapping to 0, which would bring back the ids of
  // early requests.
  if (app.next_request_id != std::numeric_limits<std::uint64_t>::max()) ++app.next_request_id;
  app.pending_reads.insert_or_assign(id, PendingRead{std::move(purpose)});
  app.outbox.push_back(OutboxRequest{id, generation, root, std::move(body), interactive});
  return id;
}

bool path_at_or_under(const Path& path, const Path& base) {
  return panel::path_at_or_under(path.native(), base.native());
}

bool paths_equal(const Path& a, const Path& b) {
  // Containment both ways means equality: /a/b/c lies under /a/b, but /a/b does not lie under
  // /a/b/c, so those two differ.
  return path_at_or_under(a, b) && path_at_or_under(b, a);
}

bool document_has_path(const EditorDocument& document, const Path& path) {
  if (document.path && paths_equal(*document.path, path)) return true;
  return document.second_path && paths_equal(*document.second_path, path);
}

std::optional<std::uint64_t> root_for_path(const Workspace& workspace, const Path& path) {
  return explorer::root_for_path(workspace.roots, path);
}

std::pair<std::uint64_t, std::optional<std::uint64_t>> read_target(const EditorApp& app,
                                                                   const Path& path) {
  if (app.workspace) return {app.workspace->generation, root_for_path(*app.workspace, path)};
  return {app.read_generation, app.read_root};
}

std::uint64_t queue_path_read(EditorApp& app, const Path& path, ReadPurpose purpose) {
  const auto [generation, root] = read_target(app, path);
  auto body = fs_agent::RequestBody::for_path(fs_agent::HelperRequestKind::Read,
                                              wire_path::from_path(path.native()));
  // The last argument marks the request as not interactive; a caller that needs an interactive one
  // uses request_read itself.
  return request_read(app, generation, root, std::move(body), std::move(purpose), false);
}

bool read_still_wanted(const EditorApp& app, const PendingRead& read) {
  // The case numbers are the positions of the alternatives in ReadPurpose, so reordering that
  // variant breaks this switch without a compile error wherever the case reads no alternative by
  // type.
  switch (read.purpose.index()) {
    case 0:
      return any_tab_has_pane(app, std::get<read_purpose::IntoPane>(read.purpose).pane);
    case 1:
      return any_tab_has_pane(app, std::get<read_purpose::IntoPaneAt>(read.purpose).pane);
    case 2:
      return app.workspace.has_value();
    case 3:
      return any_tab_has_pane(app, std::get<read_purpose::PanePath>(read.purpose).pane);
    case 10:
      // Discovery and resolving a baseline start a comparison from nothing open; the
      // reference list serves the picker and a scan the comparison it belongs to.
      switch (std::get<read_purpose::Comparison>(read.purpose).step) {
        case 1:
          return app.reference_picker.has_value();
        case 3:
          return app.comparison.has_value();
        default:
          return true;
      }
    default:
      // Tags 4 to 9 all carry a document, so the optional holds a value here. A new purpose
      // without one needs a case of its own.
      return any_tab_shows(app, *purpose_document(read.purpose));
  }
}

bool read_wanted(const EditorApp& app, std::uint64_t request) {
  const auto found = app.pending_reads.find(request);
  return found != app.pending_reads.end() && read_still_wanted(app, found->second);
}

}  // namespace editor_app
