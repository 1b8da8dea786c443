// The editor's records of work that runs outside its thread: what each queued helper read is
// for, the requests waiting to be handed to the helper, the saves in flight and the answers
// held back while a host write lease covers them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "vessmer-editor/src/fs_agent/records.hpp"
#include "vessmer-text/src/metadata.hpp"
#include "vessmer-text/src/positions.hpp"
#include "vessmer-text/src/rope.hpp"

namespace editor_app {

// What the answer of a queued read is for. The alternatives stand in their tag order, 0-10.
namespace read_purpose {
struct IntoPane {
  bool may_replace = false;
  std::filesystem::path path;
  std::uint32_t pane = 0;
};
struct IntoPaneAt {
  std::size_t line = 0;
  std::size_t column = 0;
  std::filesystem::path path;
  std::uint32_t pane = 0;
  bool may_replace = false;
};
struct ExplorerListing {
  std::filesystem::path folder;
};
// The third read that names a pane and a path.
struct PanePath {
  std::filesystem::path path;
  std::uint32_t pane = 0;
};
struct OpenDocument {
  std::filesystem::path path;
  std::uint64_t document = 0;
  bool drop_path_if_missing = false;
};
struct ReloadDocument {
  std::uint64_t document = 0;
};
struct RefreshDocument {
  std::uint64_t document = 0;
};
struct CheckDocument {
  std::uint64_t document = 0;
};
struct StampDocument {
  std::uint64_t document = 0;
};
struct CanonicalizeDocument {
  std::uint64_t document = 0;
};
struct Comparison {
  std::uint8_t step = 0;
  std::uint64_t generation = 0;
};
}  // namespace read_purpose

using ReadPurpose =
    std::variant<read_purpose::IntoPane, read_purpose::IntoPaneAt, read_purpose::ExplorerListing,
                 read_purpose::PanePath, read_purpose::OpenDocument, read_purpose::ReloadDocument,
                 read_purpose::RefreshDocument, read_purpose::CheckDocument,
                 read_purpose::StampDocument, read_purpose::CanonicalizeDocument,
                 read_purpose::Comparison>;

// The document a document-targeted purpose (tags 4-9) names.
std::optional<std::uint64_t> purpose_document(const ReadPurpose& purpose);
// The path of a path-targeted purpose (tags 0, 1 and 3).
const std::filesystem::path* purpose_pane_path(const ReadPurpose& purpose);

struct PendingRead {
  ReadPurpose purpose;
};

struct OutboxRequest {
  std::uint64_t id = 0;
  std::uint64_t generation = 0;
  std::optional<std::uint64_t> root;
  fs_agent::RequestBody body;
  bool interactive = false;
};

struct AfterSave;  // state.hpp

// A save in flight, under its job id: what the write's outcome settles and what runs after.
struct PendingSave {
  std::uint64_t document = 0;
  std::optional<std::filesystem::path> target;  // a Save As target; none for a plain save
  std::string display_name;
  vessmer_text::Revision revision;  // the revision being written
  std::shared_ptr<const AfterSave> continuation;
};

// One write as the host hands it to the save agent. The rope is a shared snapshot of the
// document's text, so later edits do not reach the write and nothing is copied.
struct SaveJob {
  std::filesystem::path target;
  vessmer_text::Rope text;
  vessmer_text::TextMetadata metadata;
  std::uint64_t id = 0;
  // Only for a save to the document's own file: the stamp it was read or last saved with.
  std::optional<fs_agent::Timestamp> expected_modified;
};

// What the save agent reports for one write.
namespace save_outcome {
struct Saved {
  std::optional<fs_agent::Timestamp> modified;
};
struct Failed {
  std::string reason;
};
// The file may or may not have been replaced.
struct OutcomeUnknown {
  std::string reason;
};
// Nothing was written: the file moved on since the document read it.
struct ChangedOnDisk {};
}  // namespace save_outcome
using SaveOutcome = std::variant<save_outcome::Saved, save_outcome::Failed,
                                 save_outcome::OutcomeUnknown, save_outcome::ChangedOnDisk>;

struct PendingPosition {
  std::size_t offset = 0;
  std::uint32_t pane = 0;
  std::size_t scroll = 0;
};

struct DeferredAnswer {
  PendingRead read;
  fs_agent::HelperAnswer answer;
};

// One completion of the file access, as the host hands it back.
namespace file_access {
struct ReadAnswered {
  fs_agent::HelperAnswer answer;
};
struct ReadFailed {
  std::uint64_t request = 0;
  std::string text;
};
struct HeldByAnotherWindow {
  std::uint64_t request = 0;
  std::string display_name;
};
struct SaveFinished {
  std::uint64_t request = 0;
  SaveOutcome outcome;
};
struct SaveRefused {
  std::uint64_t request = 0;
  std::string text;
};
}  // namespace file_access
using FileAccessCompletion = std::variant<file_access::ReadAnswered, file_access::ReadFailed,
                                          file_access::HeldByAnotherWindow,
                                          file_access::SaveFinished, file_access::SaveRefused>;

}  // namespace editor_app

namespace editor_app {

// The payload of the file-access message.
struct FileAccessPayload {
  FileAccessCompletion value;
};

}  // namespace editor_app
