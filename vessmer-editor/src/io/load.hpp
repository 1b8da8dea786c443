// The editor's side of reading documents: the binary test, turning a read answer into a text
// or byte document, the owner key a read carries, and opening a path in the focused pane.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/io/content.hpp"

namespace editor_io {

using editor_app::EditorApp;
using editor_app::Path;

// A file time from the helper's seconds and nanoseconds, with whole seconds carried out of
// the nanoseconds; nothing when the system clock cannot hold it.
[[nodiscard]] std::optional<fs_agent::Timestamp> modification_time(std::int64_t seconds,
                                                                   std::uint32_t nanoseconds);

// One decoded read answer.
struct LoadedFile {
  std::variant<vessmer_text::TextDocument, editor_app::ByteContent> content;
  Path path;
  fs_agent::FileMetadata metadata;
  std::optional<fs_agent::Timestamp> modified;
};

// Binary content becomes a byte document holding the bytes unchanged; anything else is
// decoded as UTF-8 or Latin-1 with its line endings recorded. Never fails.
[[nodiscard]] LoadedFile decode_loaded_file(Path path, fs_agent::HelperPayload::Read payload);

// The two words a read is counted under: the workspace (or its generation) and the deepest
// root holding the path, 2^64-1 without one.
[[nodiscard]] fs_agent::OwnerKey owner_key(const editor_app::OutboxRequest& request);

// A Read of the document's path for the purpose; nothing for a document without a path.
std::optional<std::uint64_t> queue_document_read(EditorApp& app, editor_app::DocumentId document,
                                                 editor_app::ReadPurpose purpose);
// A background Read of `path` for the pending record.
std::uint64_t request_reload(EditorApp& app, const Path& path, editor_app::PendingRead read);

// Opens `path` in the focused pane (after the answer arrives), or refuses a leased path,
// opens a new tab over a host tab or a held document, or focuses an open copy.
void open_in_focused_pane(EditorApp& app, Path path, bool discard);

}  // namespace editor_io
