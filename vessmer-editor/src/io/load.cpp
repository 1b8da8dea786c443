#include "vessmer-editor/src/io/load.hpp"

#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-text/src/codec.hpp"
#include "vessmer-text/src/parts.hpp"

namespace editor_io {

namespace {

// The control bytes of a part of a file: whether it holds a NUL, else how many there are.
struct Controls {
  bool nul = false;
  std::uint64_t count = 0;
};

Controls controls_in(std::string_view content) {
  if (std::memchr(content.data(), 0, content.size()) != nullptr) return {true, 0};
  const auto is_control = [](unsigned char b) {
    return (b <= 8) || b == 11 || b == 12 || (b >= 14 && b <= 31) || b == 127;
  };
  // Eight bytes at a time: a word with no byte below 0x20 and no DEL holds no control byte.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::uint64_t control = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: those below 0x20 but tab, line feed and carriage return, and DEL.
  const __m128i highest_control = _mm_set1_epi8(0x1F);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i del = _mm_set1_epi8(0x7F);
  for (; i + 16 <= content.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(content.data() + i));
    const __m128i below_space = _mm_cmpeq_epi8(_mm_min_epu8(v, highest_control), v);
    const __m128i breaks =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, line_feed)),
                     _mm_cmpeq_epi8(v, carriage_return));
    const __m128i found =
        _mm_or_si128(_mm_andnot_si128(breaks, below_space), _mm_cmpeq_epi8(v, del));
    control += static_cast<std::uint64_t>(__builtin_popcount(_mm_movemask_epi8(found)));
  }
#endif
  for (; i + 8 <= content.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, content.data() + i, 8);
    const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
    const std::uint64_t del = ((w ^ (kOnes * 0x7F)) - kOnes) & ~(w ^ (kOnes * 0x7F)) & kHighs;
    if ((below_space | del) == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k)
      control += is_control(static_cast<unsigned char>(content[k]));
  }
  for (; i < content.size(); ++i) control += is_control(static_cast<unsigned char>(content[i]));
  return {false, control};
}

}  // namespace

bool looks_binary(std::string_view content) {
  if (content.empty()) return false;
  if (content.size() < 16) {
    for (char c : content)
      if (c == '\0') return true;
  }
  // A large file is looked at in parts on a few threads.
  const std::size_t count = vessmer_text::parts::count_for(content.size());
  const std::size_t share = content.size() / count;
  std::vector<Controls> found(count);
  vessmer_text::parts::run(count, [&](std::size_t part) {
    const std::size_t from = part * share;
    found[part] = controls_in(content.substr(from, part + 1 == count ? content.npos : share));
  });
  std::uint64_t control = 0;
  for (const Controls& part : found) {
    if (part.nul) return true;
    control += part.count;
  }
  return control != 0 && control * 100 >= static_cast<std::uint64_t>(content.size());
}

std::optional<fs_agent::Timestamp> modification_time(std::int64_t seconds,
                                                     std::uint32_t nanoseconds) {
  constexpr std::uint32_t kPerSecond = 1'000'000'000;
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
  if (total >= kMax || total <= kMin) return std::nullopt;
  return fs_agent::Timestamp{total, rest};
}

LoadedFile decode_loaded_file(Path path, fs_agent::HelperPayload::Read payload) {
  std::optional<fs_agent::Timestamp> modified;
  if (payload.metadata.modified) {
    modified = modification_time(payload.metadata.modified->seconds,
                                 payload.metadata.modified->nanoseconds);
  }
  if (looks_binary(payload.content)) {
    payload.content.shrink_to_fit();
    return LoadedFile{editor_app::ByteContent{std::move(payload.content)}, std::move(path),
                      std::move(payload.metadata), modified};
  }
  auto decoded = vessmer_text::codec::decode_owned_text(std::move(payload.content));
  return LoadedFile{vessmer_text::TextDocument::from_decoded(std::move(decoded)), std::move(path),
                    std::move(payload.metadata), modified};
}

fs_agent::OwnerKey owner_key(const editor_app::OutboxRequest& request) {
  return fs_agent::OwnerKey{request.generation,
                            request.root.value_or(std::numeric_limits<std::uint64_t>::max())};
}

std::optional<std::uint64_t> queue_document_read(EditorApp& app, editor_app::DocumentId document,
                                                 editor_app::ReadPurpose purpose) {
  const auto found = app.documents.find(document);
  if (found == app.documents.end() || !found->second.path) return std::nullopt;
  const Path path = *found->second.path;
  return request_reload(app, path, editor_app::PendingRead{std::move(purpose)});
}

std::uint64_t request_reload(EditorApp& app, const Path& path, editor_app::PendingRead read) {
  return editor_app::queue_path_read(app, path, std::move(read.purpose));
}

void open_in_focused_pane(EditorApp& app, Path path, bool discard) {
  if (external_write::refusal_for_path(app, path)) return;
  if (editor_app::active_host_tab(app) || editor_app::focused_document_leased(app)) {
    editor_app::open_file(app, std::move(path));
    return;
  }
  if (editor_app::focus_open_copy(app, path)) return;
  const editor_app::PaneId pane = editor_app::focused_leaf(app).id;
  editor_app::queue_interactive_read(app, path,
                                     editor_app::read_purpose::IntoPane{discard, path, pane});
}

}  // namespace editor_io
