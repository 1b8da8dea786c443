// The highlighting state every document carries: the language it is bound to, at most one
// colouring job in flight, the last result kept for painting and the last failure. Every
// result carries the key of the text it was computed for, so a result that no longer
// matches is never taken for current; an edit shifts the kept result so painting goes on
// with the old colours in the right places until the next result arrives.
//
// Owned by the document's thread. The only things shared with the workers are each job's
// cancel flag (atomic) and completion cell (a mutex held only to write or take it).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vessmer-text/src/lang/spans.hpp"
#include "vessmer-text/src/positions.hpp"

namespace vessmer_text {

class Rope;
struct Language;
struct SyntaxResult;
struct CompletionCell;

// Names the text a job or result belongs to; equal when all four fields are.
struct SyntaxKey {
  std::string_view language;  // the bound language's id (static text)
  std::uint64_t document = 0;
  Revision revision;
  std::uint64_t generation = 0;

  friend bool operator==(const SyntaxKey&, const SyntaxKey&) = default;
};

struct SyntaxStatus {
  enum class Kind : std::uint8_t { NoSyntax = 0, Idle = 1, Pending = 2, Ready = 3, Failed = 4 };
  struct NoSyntax {};  // no language bound
  struct Idle {};      // nothing in flight, no result kept
  struct Pending {};   // a job is in flight
  struct Ready {};     // nothing in flight, a result kept
  struct Failed {
    std::shared_ptr<const std::string> message;
  };
  std::variant<NoSyntax, Idle, Pending, Ready, Failed> value;

  Kind kind() const { return static_cast<Kind>(value.index()); }
  // The failure text, empty unless Failed.
  std::string_view message() const {
    const auto* f = std::get_if<Failed>(&value);
    return f && f->message ? std::string_view(*f->message) : std::string_view{};
  }
};

// The answer of a position lookup.
struct SyntaxAt {
  bool known = false;
  std::uint64_t depth = 0;
  std::optional<std::string_view> language;
  std::uint64_t layer = 0;
  SyntaxContext context = SyntaxContext::Unknown;

  friend bool operator==(const SyntaxAt&, const SyntaxAt&) = default;
};

// A finished job's outcome: its result, or its one-line failure.
using SyntaxOutcome =
    std::variant<std::shared_ptr<const SyntaxResult>, std::shared_ptr<const std::string>>;

// The job in flight. Dropping or replacing it sets its cancel flag, so a worker that has
// not started it skips it and one that runs it publishes nothing.
class PendingSyntax {
 public:
  PendingSyntax(std::vector<CharRange> ranges, SyntaxKey key,
                std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<CompletionCell> cell);
  PendingSyntax(PendingSyntax&& other) noexcept = default;
  PendingSyntax& operator=(PendingSyntax&& other) noexcept;
  PendingSyntax(const PendingSyntax&) = delete;
  PendingSyntax& operator=(const PendingSyntax&) = delete;
  ~PendingSyntax() { cancel(); }

  void cancel() const {
    if (cancel_) cancel_->store(true, std::memory_order_seq_cst);
  }
  bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_seq_cst); }
  const std::vector<CharRange>& ranges() const { return ranges_; }
  const SyntaxKey& key() const { return key_; }
  const std::shared_ptr<CompletionCell>& cell() const { return cell_; }

 private:
  std::vector<CharRange> ranges_;
  SyntaxKey key_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::shared_ptr<CompletionCell> cell_;
};

class SyntaxState {
 public:
  explicit SyntaxState(std::uint64_t document_id = 0) : document_(document_id) {}
  SyntaxState(SyntaxState&&) noexcept = default;
  SyntaxState& operator=(SyntaxState&&) noexcept = default;
  ~SyntaxState();

  // Binds the state to a language (a registry record) or to none; true when it changed.
  bool bind_language(const Language* language);
  const Language* language() const { return language_; }

  // Called by the document before its rope changes: `before` is the text as it still is, at
  // revision `was`; the edit makes revision `now`. A kept result that was current and that the
  // edit leaves right everywhere but where it moved (a retro line scanned again) stays current.
  void note_edit(const Rope& before, CharOffset start, CharOffset old_end,
                 std::string_view new_text, Revision was, Revision now);

  // The copy a history entry keeps: shares the kept result and failure, copies the keys,
  // carries no job. Taking it cancels the live job, which the document is about to replace.
  SyntaxState snapshot() const;

  SyntaxStatus status() const;
  // The kept painted spans cut to [start, end): empty when no language is bound; nothing
  // when no result is kept or its ranges do not cover the range.
  std::optional<std::vector<HighlightSpan>> spans_in(CharOffset start, CharOffset end) const;
  // The same into `out`, which keeps its room (a view asks for every shown line every frame);
  // false where spans_in gives nothing.
  bool spans_into(CharOffset start, CharOffset end, std::vector<HighlightSpan>& out) const;
  std::optional<HighlightSpan> span_at(CharOffset offset) const;
  SyntaxAt syntax_at(CharOffset offset) const;

  std::uint64_t document_id() const { return document_; }
  std::uint64_t generation() const { return generation_; }
  const std::optional<PendingSyntax>& pending() const { return pending_; }
  const std::shared_ptr<const SyntaxResult>& result() const { return result_; }
  const std::optional<SyntaxKey>& result_key() const { return result_key_; }
  const std::shared_ptr<const std::string>& failure() const { return failure_; }
  const std::optional<SyntaxKey>& failure_key() const { return failure_key_; }

 private:
  friend class SyntaxService;

  std::optional<PendingSyntax> pending_;
  std::uint64_t document_ = 0;
  const Language* language_ = nullptr;
  std::uint64_t generation_ = 0;
  std::shared_ptr<const SyntaxResult> result_;
  std::optional<SyntaxKey> result_key_;
  std::shared_ptr<const std::string> failure_;
  std::optional<SyntaxKey> failure_key_;
};

}  // namespace vessmer_text
