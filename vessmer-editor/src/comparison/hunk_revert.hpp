// Revert Change in a diff pane pair and unstaging one hunk from the index, with the git reads
// and writes they need. Everything works on lines as the line diff counts them (LF, CR LF and a
// lone CR each end one) and copies bytes, never re-encoding them: a file that is not UTF-8
// comes back byte for byte or is refused with a one-line reason.
//
// The buffer side is pure: `plan_revert` says which characters of the new side's document to
// replace with which text, and the editor applies that as one undoable edit. Unstaging runs
// git synchronously, through the comparison's runner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vessmer-diff/src/lib.hpp"
#include "vessmer-text/src/codec.hpp"
#include "vessmer-text/src/metadata.hpp"
#include "vessmer-text/src/positions.hpp"
#include "vessmer-text/src/rope.hpp"

namespace comparison {

// Why a git step of a gdiff action failed.
struct GdiffError {
  struct NoFilePath {
    friend bool operator==(const NoFilePath&, const NoFilePath&) = default;
  };
  struct NotInRepository {
    friend bool operator==(const NotInRepository&, const NotInRepository&) = default;
  };
  struct GitNotFound {
    friend bool operator==(const GitNotFound&, const GitNotFound&) = default;
  };
  // No version in the index (index true) or in HEAD (index false).
  struct Untracked {
    bool index = false;
    friend bool operator==(const Untracked&, const Untracked&) = default;
  };
  struct GitError {
    std::string message;
    friend bool operator==(const GitError&, const GitError&) = default;
  };
  // The write would start programs the untrusted repository names.
  struct Untrusted {
    std::string root;
    std::vector<std::string> named;
    friend bool operator==(const Untrusted&, const Untrusted&) = default;
  };
  std::variant<NoFilePath, NotInRepository, GitNotFound, Untracked, GitError, Untrusted> value;
  friend bool operator==(const GdiffError&, const GdiffError&) = default;
};

enum class StatusTone : std::uint8_t { Plain = 0, Attention = 1, Danger = 2 };

// A write refused because its repository is not trusted: the host may offer to trust it.
struct TrustAsk {
  std::string root;
  std::vector<std::string> named;  // what the write would have started
  friend bool operator==(const TrustAsk&, const TrustAsk&) = default;
};

struct StatusText {
  std::string text;
  StatusTone tone = StatusTone::Plain;
  std::optional<TrustAsk> trust = std::nullopt;
  friend bool operator==(const StatusText&, const StatusText&) = default;
};

// Which side of a diff pane pair a pane shows.
enum class DiffSide : std::uint8_t { Old = 0, New = 1, None = 2 };

}  // namespace comparison

namespace gdiff {
[[nodiscard]] std::string status_message(const comparison::GdiffError& error);
}  // namespace gdiff

namespace git {

// The file's bytes at HEAD, or in the index when `from_index`, exactly as git stores them.
// Build a document from them with `vessmer_text::codec::decode_text`, so that a Latin-1 or
// CR LF file keeps its record and the unstage check below finds it unchanged.
[[nodiscard]] std::expected<std::string, comparison::GdiffError> show_at_revision(
    const std::string& path, bool from_index);

// Writes `content` as the file's index entry, byte for byte (no filters), keeping its mode.
// Writing the index runs the repository's post-index-change hook: in an untrusted repository
// that has one, nothing is written (Untrusted).
[[nodiscard]] std::expected<void, comparison::GdiffError> stage_blob(const std::string& path,
                                                                     std::string_view content);

}  // namespace git

namespace hunk {

using vessmer_text::CharOffset;
using vessmer_text::CharRange;

// The 0-based line of a character offset as the line diff counts lines (line feeds only:
// document text holds no carriage return, and U+0085 or U+2028 end no diff line).
[[nodiscard]] std::uint64_t diff_line_of(const vessmer_text::Rope& text, CharOffset offset);

// From the start of line `first` to the start of line `first + count`; a line at or past the
// last stands for the end of the text.
[[nodiscard]] CharRange line_span(const vessmer_text::Rope& text, std::uint64_t first,
                                  std::uint64_t count);

// The same in bytes of a file, whose lines may end in LF, CR LF or CR.
struct ByteSplice {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
  friend bool operator==(const ByteSplice&, const ByteSplice&) = default;
};
// What replaces which bytes of `new_side` so that the hunk's lines read as on `old_side`. At
// the end of the file the line before keeps or drops its break as the old side has it, so two
// lines never run together.
[[nodiscard]] ByteSplice splice(const diff::Hunk& hunk, std::string_view old_side,
                                std::string_view new_side);
// `new_side` with the splice applied.
[[nodiscard]] std::string spliced(const diff::Hunk& hunk, std::string_view old_side,
                                  std::string_view new_side);

struct Replacement {
  CharRange span;    // in the new side's text
  std::string text;  // the old side's lines
  friend bool operator==(const Replacement&, const Replacement&) = default;
};
[[nodiscard]] Replacement replacement(const diff::Hunk& hunk, const vessmer_text::Rope& old_text,
                                      const vessmer_text::Rope& new_text);
[[nodiscard]] std::string replaced_text(const diff::Hunk& hunk, const vessmer_text::Rope& old_text,
                                        const vessmer_text::Rope& new_text);

// The first hunk (context 0) whose range on the given side holds the line; a range of length
// 0 holds only its start line.
[[nodiscard]] std::optional<diff::Hunk> hunk_at(std::span<const diff::DiffOp> ops,
                                                comparison::DiffSide side, std::uint64_t line);

// One side of the pair as revert reads it.
struct SideText {
  const vessmer_text::Rope& text;
  vessmer_text::TextEncoding encoding = vessmer_text::TextEncoding::Utf8;
};

// Revert in the buffer: replace `replacement.span` of the new side's document with
// `replacement.text` as one edit group, put the caret at the span's start, show `status`.
struct RevertPlan {
  Replacement replacement;
  comparison::StatusText status;
};

// `ops` is the line diff of exactly these two texts, old side first; `caret` is the focused
// pane's caret in its own side's text. The error is the status to show instead (attention).
[[nodiscard]] std::expected<RevertPlan, comparison::StatusText> plan_revert(
    std::span<const diff::DiffOp> ops, comparison::DiffSide focused, SideText old_side,
    SideText new_side, CharOffset caret);

// Unstaging one hunk of a "HEAD ↔ index" pair: the new index bytes were written; replace the
// snapshot document with one made from `snapshot` (its saved revision the new one), put the
// caret of the index pane at `caret`, show `status`.
struct UnstageDone {
  std::string index_bytes;
  vessmer_text::DecodedText snapshot;
  CharOffset caret;
  comparison::StatusText status;
};

// `path` is the file the index snapshot was taken from; `head_text` and `index_text` are the
// texts the pair shows and `ops` their line diff. HEAD and the index are read afresh and must
// still decode to those texts; the hunk is then spliced into the index bytes from HEAD's bytes.
[[nodiscard]] std::expected<UnstageDone, comparison::StatusText> unstage_hunk(
    const std::string& path, std::span<const diff::DiffOp> ops, comparison::DiffSide focused,
    const vessmer_text::Rope& head_text, const vessmer_text::Rope& index_text, CharOffset caret);

}  // namespace hunk
