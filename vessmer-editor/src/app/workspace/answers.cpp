/*
 * Sends the Explorer's queued folder listings out as helper reads and passes the answers to the
 * bound workspace. Each read carries the generation of the workspace that asked, which
 * `listing_answer_current` compares with the bound one. The apply functions check only that a
 * workspace is bound, so the generation has to be checked before they are called.
 */
#include "vessmer-editor/src/app/workspace/answers.hpp"

#include "vessmer-editor/src/app/frame.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/explorer/explorer.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace editor_app {

void queue_explorer_listings(EditorApp& app) {
  if (!app.workspace) return;
  Workspace& ws = *app.workspace;
  auto requests = std::move(ws.requests);
  // Leaves the moved-from list in a known empty state, so no request is sent twice.
  ws.requests.clear();
  for (auto& request : requests) {
    // Asked for by a workspace that is no longer the bound one.
    if (request.workspace != ws.id) continue;
    auto body = fs_agent::RequestBody::for_path(fs_agent::HelperRequestKind::List,
                                                wire_path::from_path(request.folder.native()));
    // The body was built first because this call moves the folder away.
    request_read(app, ws.generation, request.root, std::move(body),
                 read_purpose::ExplorerListing{std::move(request.folder)}, false);
  }
}

}  // namespace editor_app

namespace explorer {

namespace {
// Failure kinds arrive as a raw byte, so the two that mean a stop rather than an error are
// converted to that type for the comparison.
constexpr auto kNoLongerWanted = static_cast<std::uint8_t>(fs_agent::FsErrorKind::NoLongerWanted);
constexpr auto kHelperStopped = static_cast<std::uint8_t>(fs_agent::FsErrorKind::HelperStopped);
}  // namespace

bool listing_answer_current(const editor_app::EditorApp& app, std::uint64_t generation) {
  return app.workspace && app.workspace->generation == generation;
}

void apply_listing(editor_app::EditorApp& app, const std::filesystem::path& folder,
                   const fs_agent::HelperPayload::List& listing) {
  if (!app.workspace) return;
  listing_arrived(*app.workspace, folder, listing);
}

void apply_listing_failure(editor_app::EditorApp& app, const std::filesystem::path& folder,
                           std::uint8_t kind, const std::string& message) {
  if (!app.workspace) return;
  if (kind == kNoLongerWanted || kind == kHelperStopped) {
    stop_listing(*app.workspace, folder);
  } else {
    listing_failed(*app.workspace, folder, kind, message);
  }
}

void apply_listing_refusal(editor_app::EditorApp& app, const std::filesystem::path& folder,
                           const std::string& message) {
  if (!app.workspace) return;
  listing_refused(*app.workspace, folder, message);
}

}  // namespace explorer
