/*
 * Turns the bytes and metadata of a finished read into a loaded file, either raw bytes or a
 * decoded text document, and queues the reads that ask for such bytes. The queueing functions load
 * nothing themselves: they hand the app a path together with a purpose that says what the read is
 * for.
 */
#include "vessmer-editor/src/io/load.hpp"

#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-text/src/codec.hpp"

namespace editor_io {

std::optional<fs_agent::Timestamp> modification_time(std::int64_t seconds,
                                                     std::uint32_t nanoseconds) {
  constexpr std::uint32_t kPerSecond = 1'000'000'000;
  // Whole seconds hidden in the nanoseconds are carried over: 5 s with 2,500,000,000 ns becomes 7
  // s with 500,000,000 ns.
  const auto carried = static_cast<std::int64_t>(nanoseconds / kPerSecond);
  const std::uint32_t rest = nanoseconds % kPerSecond;
  std::int64_t total = 0;
  if (__builtin_add_overflow(seconds, carried, &total)) return std::nullopt;
  // The system clock counts nanoseconds in 64 bits; a time outside its range is dropped.
  using Clock = std::chrono::system_clock;
  constexpr auto kMax =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count();
  constexpr auto kMin =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::min()).count();
  // Both limits are cut to whole seconds, so the end values are refused too: at kMax the remaining
  // nanoseconds could still pass the clock's range.
  if (total >= kMax || total <= kMin) return std::nullopt;
  return fs_agent::Timestamp{total, rest};
}

LoadedFile decode_loaded_file(Path path, fs_agent::HelperPayload::Read payload) {
  std::optional<fs_agent::Timestamp> modified;
  if (payload.metadata.modified) {
    modified = modification_time(payload.metadata.modified->seconds,
                                 payload.metadata.modified->nanoseconds);
  }
  // The test has to see the content before either branch moves it away.
  if (looks_binary(payload.content)) {
    // These bytes are kept as they are, so spare capacity from reading would stay with them.
    payload.content.shrink_to_fit();
    return LoadedFile{editor_app::ByteContent{std::move(payload.content)}, std::move(path),
                      std::move(payload.metadata), modified};
  }
  auto decoded = vessmer_text::codec::decode_owned_text(std::move(payload.content));
  return LoadedFile{vessmer_text::TextDocument::from_decoded(std::move(decoded)), std::move(path),
                    std::move(payload.metadata), modified};
}

fs_agent::OwnerKey owner_key(const editor_app::OutboxRequest& request) {
  // Requests without a root share the largest 64-bit value, and so one key per generation.
  return fs_agent::OwnerKey{request.generation,
                            request.root.value_or(std::numeric_limits<std::uint64_t>::max())};
}

std::optional<std::uint64_t> queue_document_read(EditorApp& app, editor_app::DocumentId document,
                                                 editor_app::ReadPurpose purpose) {
  const auto found = app.documents.find(document);
  // An unknown document, or one that has no path yet, queues nothing.
  if (found == app.documents.end() || !found->second.path) return std::nullopt;
  // A copy, since the call below may change `app`, which owns the original.
  const Path path = *found->second.path;
  return request_reload(app, path, editor_app::PendingRead{std::move(purpose)});
}

std::uint64_t request_reload(EditorApp& app, const Path& path, editor_app::PendingRead read) {
  return editor_app::queue_path_read(app, path, std::move(read.purpose));
}

void open_in_focused_pane(EditorApp& app, Path path, bool discard) {
  // A refused path ends here, before any focus changes or read is queued.
  if (external_write::refusal_for_path(app, path)) return;
  if (editor_app::active_host_tab(app) || editor_app::focused_document_leased(app)) {
    editor_app::open_file(app, std::move(path));
    return;
  }
  if (editor_app::focus_open_copy(app, path)) return;
  // The pane's id is fixed now, so the purpose still names this pane if the focus moves before the
  // read finishes.
  const editor_app::PaneId pane = editor_app::focused_leaf(app).id;
  editor_app::queue_interactive_read(app, path,
                                     editor_app::read_purpose::IntoPane{discard, path, pane});
}

}  // namespace editor_io
