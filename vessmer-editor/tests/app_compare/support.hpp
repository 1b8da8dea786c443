// A window for the comparison tests, with a syntax service that does nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vessmer-editor/src/app/app.hpp"

namespace compare_test {

// Builds a window without real syntax work and reads back what the app last queued. The two
// readers look at the newest outbox entry only, so call them right after the action under test,
// before anything else is queued.
class NoSyntax final : public editor_app::SyntaxPort {
 public:
  void request(vessmer_text::TextDocument&, std::span<const vessmer_text::CharRange>) override {}
  bool collect(vessmer_text::TextDocument&) override { return false; }
};

// The text must be one that TextDocument::create accepts. Without a path the document has no file.
inline editor_app::EditorApp window(std::string_view text, std::optional<std::string> path) {
  auto document = vessmer_text::TextDocument::create(text);
  std::optional<editor_app::Path> file;
  if (path) file = editor_app::Path(*path);
  return editor_app::new_app(std::move(*document), std::move(file), std::make_unique<NoSyntax>());
}

// The compare request of the last outbox entry, and its purpose.
inline const fs_agent::CompareRequest* last_compare(const editor_app::EditorApp& app) {
  if (app.outbox.empty()) return nullptr;
  // The pointer leads into the outbox, so it is good only until the outbox changes.
  return std::get_if<fs_agent::CompareRequest>(&app.outbox.back().body.subject);
}

inline std::optional<editor_app::read_purpose::Comparison> last_purpose(
    const editor_app::EditorApp& app) {
  if (app.outbox.empty()) return std::nullopt;
  // The outbox entry and its pending read share an id, which is how a request is traced to its
  // purpose.
  const auto found = app.pending_reads.find(app.outbox.back().id);
  if (found == app.pending_reads.end()) return std::nullopt;
  const auto* purpose = std::get_if<editor_app::read_purpose::Comparison>(&found->second.purpose);
  if (purpose == nullptr) return std::nullopt;
  return *purpose;
}

}  // namespace compare_test
