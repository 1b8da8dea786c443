// Queuing reads for the filesystem helper: each gets the window's next request id, its
// purpose is remembered under that id, and the request waits in the outbox for the host.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

std::uint64_t request_read(EditorApp& app, std::uint64_t generation,
                           std::optional<std::uint64_t> root, fs_agent::RequestBody body,
                           ReadPurpose purpose, bool interactive);
// The generation and root a read of `path` carries: the workspace's generation and the root
// holding the path while a workspace is open, else the window's defaults.
std::pair<std::uint64_t, std::optional<std::uint64_t>> read_target(const EditorApp& app,
                                                                   const Path& path);
// The deepest workspace root that holds the path.
std::optional<std::uint64_t> root_for_path(const Workspace& workspace, const Path& path);
// Queues a Read of `path` for the purpose, with the generation and root of `read_target`.
std::uint64_t queue_path_read(EditorApp& app, const Path& path, ReadPurpose purpose);

// Whether the receiver recorded with a pending read still exists.
bool read_still_wanted(const EditorApp& app, const PendingRead& read);
// False for an id with no pending read.
bool read_wanted(const EditorApp& app, std::uint64_t request);

// Paths by components: "/" only, names compared as written.
bool path_at_or_under(const Path& path, const Path& base);
bool paths_equal(const Path& a, const Path& b);
// Its path, or else its second path, equals `path` component by component.
bool document_has_path(const EditorDocument& document, const Path& path);

}  // namespace editor_app
