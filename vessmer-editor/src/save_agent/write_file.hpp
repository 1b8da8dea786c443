// The write step of a save: the document's text back to its file's own bytes, a private
// temporary file beside the target, and a rename over it. The target is never touched before
// every byte is encoded, written and synced; on any failure it is still the old file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>

#include "vessmer-editor/src/fs_agent/records.hpp"
#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/metadata.hpp"
#include "vessmer-text/src/rope.hpp"
#include "vessmer-text/src/text_error.hpp"

namespace save_agent {

// What a save writes: the text as it was when the save started, with the line endings and
// the encoding of its file. The rope is a shared snapshot, so later edits do not reach it and
// nothing is copied.
struct DocumentCopy {
  vessmer_text::Rope text;
  vessmer_text::TextMetadata metadata;
};
[[nodiscard]] DocumentCopy copy_of(const vessmer_text::TextDocument& document);

// Why a text cannot be turned back into its file's bytes.
using EncodeError = vessmer_text::FormatError;

// The diagnostic form of an encoding refusal, as the user sees it after
// " cannot be written in its own encoding: ": "UnexpectedCarriageReturn",
// "LineEndingCountMismatch { text_breaks: 2, metadata_breaks: 3 }",
// "UnrepresentableLatin1 { character: '€' }" (an escape such as '\u{200b}' where the
// character does not print).
[[nodiscard]] std::string diagnostic(const EncodeError& error);

// A failed step of the write: its category and the error's text ("Permission denied (os
// error 13)"); the caller puts the target path before it, never the temporary file's.
struct FileError {
  fs_agent::FsErrorKind kind = fs_agent::FsErrorKind::Other;
  std::string message;
  friend bool operator==(const FileError&, const FileError&) = default;
};

using WriteError = std::variant<EncodeError, FileError>;

// The file a chain of symbolic links ends at (which need not exist yet): a save goes through
// a link to the file it names and leaves the link in place.
[[nodiscard]] std::expected<std::filesystem::path, FileError> final_target(
    const std::filesystem::path& path);

// Encodes the document, writes it to a new hidden sibling of the target (created O_EXCL,
// private, the target's mode set before the first byte), syncs it, renames it over the target
// and syncs the folder.
[[nodiscard]] std::expected<void, WriteError> write_file(const std::filesystem::path& path,
                                                         const DocumentCopy& document);

}  // namespace save_agent
