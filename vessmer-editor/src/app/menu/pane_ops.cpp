#include "vessmer-editor/src/app/menu/pane_ops.hpp"

#include <limits>

#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace editor_app {

bool document_has_path(const EditorDocument& document, const Path& path) {
  if (document.path && paths_equal(*document.path, path)) return true;
  return document.second_path && paths_equal(*document.second_path, path);
}

std::optional<fs_agent::BufferText> buffer_text_for_scan(DocumentId id,
                                                         const EditorDocument& document) {
  const auto* text = document.text();
  if (text == nullptr) return std::nullopt;
  const std::optional<Path>& path = document.second_path ? document.second_path : document.path;
  if (!path) return std::nullopt;
  return fs_agent::BufferText{wire_path::from_path(path->native()), id, text->revision().value,
                              text->text().to_string()};
}

Task finish_close(EditorApp& app, bool quit) {
  if (app.embedded) {
    if (quit) {
      app.host_request = host_request::Quit{};
    } else {
      app.host_request = host_request::CloseWindow{};
    }
    return Task::none();
  }
  return toolkit::task::exit<EditorMessage>();
}

void settle_failed_save(EditorApp& app, DocumentId document, const std::string& message,
                        bool unknown) {
  if (const auto found = app.documents.find(document); found != app.documents.end()) {
    if (unknown) {
      found->second.save_state = save_state::Failed{message, std::nullopt};
    } else {
      found->second.save_state = save_state::Idle{};
    }
  }
  app.status = StatusLine{message, kToneFailure};
}

bool answer_waits_for_lease(const EditorApp& app, const PendingRead& read,
                            const fs_agent::HelperAnswer& answer) {
  if (const auto document = purpose_document(read.purpose);
      document && external_write::is_document_leased(app, *document))
    return true;
  if (answer.subject &&
      external_write::path_is_leased(app, Path(wire_path::into_path(*answer.subject))))
    return true;
  if (answer.outcome) {
    if (const auto* read_payload =
            std::get_if<fs_agent::HelperPayload::Read>(&answer.outcome->value))
      return external_write::path_is_leased(app, Path(wire_path::into_path(read_payload->path)));
  }
  return false;
}

}  // namespace editor_app

namespace wire_time {

namespace {
// Wide enough for any seconds count times the ticks of a second.
__extension__ typedef __int128 Wide;
}  // namespace

std::optional<std::chrono::system_clock::time_point> to_system_time(std::int64_t seconds,
                                                                    std::uint32_t nanoseconds) {
  using Clock = std::chrono::system_clock;
  using Rep = Clock::duration::rep;
  constexpr Wide kPerSecond = 1'000'000'000;
  // Ticks of the system clock per second; nanoseconds on this platform.
  constexpr Wide kTicks = Clock::duration::period::den / Clock::duration::period::num;
  constexpr Wide kMax = std::numeric_limits<Rep>::max();
  constexpr Wide kMin = std::numeric_limits<Rep>::min();
  Wide whole = seconds;
  Wide nanos = nanoseconds;
  if (seconds >= 0) {
    whole += nanos / kPerSecond;
    nanos %= kPerSecond;
  }
  const Wide base = whole * kTicks;
  if (base > kMax || base < kMin) return std::nullopt;
  const Wide total = base + nanos * kTicks / kPerSecond;
  if (total > kMax || total < kMin) return std::nullopt;
  return Clock::time_point(Clock::duration(static_cast<Rep>(total)));
}

}  // namespace wire_time

namespace editor_io {

editor_app::StatusLine rename_status(const RenameError& error) {
  return editor_app::StatusLine{rename_refusal(error), rename_tone(error)};
}

std::string no_file_to_rename() {
  return "This document has no file to rename";
}

}  // namespace editor_io

namespace renumber {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::expected<std::uint32_t, std::string> parse_argument(std::string_view& rest,
                                                         std::string_view name) {
  std::size_t i = 0;
  while (i < rest.size() && is_space(rest[i])) ++i;
  const std::size_t from = i;
  while (i < rest.size() && !is_space(rest[i])) ++i;
  const std::string_view word = rest.substr(from, i - from);
  rest.remove_prefix(i);
  if (word.empty()) return 10;
  const auto refused = [&] {
    return std::unexpected("Renumber: " + std::string(name) + " '" + std::string(word) +
                           "' is not a line number");
  };
  std::string_view digits = word;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return refused();
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return refused();
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return refused();
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace renumber
