/*
 * Keeps a document's colours usable while its text changes, and answers which span or context lies
 * at an offset. The service puts a job in `pending_` and later moves its outcome into `result_` or
 * `failure_`; an edit drops the job and shifts the kept result, so there is still something to
 * paint while new colours are worked out. Language, document, revision and generation form the key
 * that tells whether an outcome fits the present text. Results may be shared with jobs and
 * snapshots, so an edit goes through `make_private` first.
 */
#include "vessmer-text/src/syntax_state.hpp"

#include <algorithm>
#include <atomic>

#include "vessmer-text/src/context/completion_cell.hpp"
#include "vessmer-text/src/context/syntax_result.hpp"
#include "vessmer-text/src/lang/registry.hpp"
#include "vessmer-text/src/rope.hpp"
#include "zqm-core/src/unicode.hpp"

namespace vessmer_text {
namespace {

// The kept result as one this state alone may change: the same object when no one else
// holds it, else a copy. The acquire fence pairs with the release of the last other
// holder (a finished worker), so its reads happen before our writes.
SyntaxResult& make_private(std::shared_ptr<const SyntaxResult>& result) {
  if (result.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    return const_cast<SyntaxResult&>(*result);  // made by make_shared, never const
  }
  // A snapshot or a queued job may hold the same result. Writing in place would then change
  // colours that history keeps, or race with a worker reading them.
  auto copy = std::make_shared<SyntaxResult>(*result);
  SyntaxResult& ref = *copy;
  result = std::move(copy);
  return ref;
}

}  // namespace

PendingSyntax::PendingSyntax(std::vector<CharRange> ranges, SyntaxKey key,
                             std::shared_ptr<std::atomic<bool>> cancel,
                             std::shared_ptr<CompletionCell> cell)
    : ranges_(std::move(ranges)), key_(key), cancel_(std::move(cancel)), cell_(std::move(cell)) {}

PendingSyntax& PendingSyntax::operator=(PendingSyntax&& other) noexcept {
  if (this != &other) {
    // The job being replaced is told to stop before its flag pointer is overwritten, since this
    // object could not reach it afterwards. The self check keeps an assignment to itself from
    // cancelling its own job.
    cancel();
    ranges_ = std::move(other.ranges_);
    key_ = other.key_;
    cancel_ = std::move(other.cancel_);
    cell_ = std::move(other.cell_);
  }
  return *this;
}

SyntaxState::~SyntaxState() = default;

bool SyntaxState::bind_language(const Language* language) {
  const bool both_none = !language && !language_;
  // Languages are compared by id, so another pointer with the same id counts as no change and
  // keeps both colours and job.
  if (both_none || (language && language_ && language->id == language_->id)) return false;
  pending_.reset();
  language_ = language;
  // Without a new generation, binding A, then B, then A again at one revision would let an outcome
  // from the first A pass for a current one.
  ++generation_;
  result_.reset();
  result_key_.reset();
  failure_.reset();
  return true;
}

void SyntaxState::note_edit(const Rope& before, CharOffset start, CharOffset old_end,
                            std::string_view new_text, Revision was, Revision now) {
  pending_.reset();
  bool still_current = false;
  if (result_) {
    const bool current = language_ && result_key_ &&
                         *result_key_ == SyntaxKey{language_->id, document_, was, generation_};
    SyntaxResult& own = make_private(result_);
    if (auto* retro_state = std::get_if<RetroState>(&own.value)) {
      // The edit stands before `&& current` on purpose: a result that was already out of date must
      // still be shifted, or its spans would sit at the wrong offsets.
      still_current = retro::edit(*retro_state, before, start, old_end, new_text) && current;
    } else {
      auto& tree_state = std::get<grammar::TreeSitterState>(own.value);
      // Here `still_current` stays false, so the key is dropped below and a later request can
      // queue a job, which receives this shifted state as its previous result.
      grammar::apply_edit(tree_state, grammar::describe_edit(before, start, old_end, new_text));
    }
  }
  // Raised only after the comparison above, which needs the old number.
  ++generation_;
  // A typed character shows in its colours in its own frame, and no job is needed for it.
  if (still_current)
    result_key_ = SyntaxKey{language_->id, document_, now, generation_};
  else
    result_key_.reset();
  failure_.reset();
}

SyntaxState SyntaxState::snapshot() const {
  // The copy carries no job, and the one of this state is cancelled too, so `collect` drops it
  // rather than installing its outcome.
  if (pending_) pending_->cancel();
  SyntaxState copy(document_);
  copy.language_ = language_;
  copy.generation_ = generation_;
  copy.result_ = result_;
  copy.result_key_ = result_key_;
  copy.failure_ = failure_;
  copy.failure_key_ = failure_key_;
  return copy;
}

// The order decides: a failure hides a kept result, and a pending job is reported even when older
// colours can be painted. Ready does not promise a current result, since after an edit the result
// may stay without its key.
SyntaxStatus SyntaxState::status() const {
  if (!language_) return {SyntaxStatus::NoSyntax{}};
  if (failure_) return {SyntaxStatus::Failed{failure_}};
  if (pending_) return {SyntaxStatus::Pending{}};
  if (result_) return {SyntaxStatus::Ready{}};
  return {SyntaxStatus::Idle{}};
}

std::optional<std::vector<HighlightSpan>> SyntaxState::spans_in(CharOffset start,
                                                                CharOffset end) const {
  std::vector<HighlightSpan> out;
  if (!spans_into(start, end, out)) return std::nullopt;
  return out;
}

// False means the colours are not known for the whole range; true with an empty `out` means there
// is nothing to colour, as in a document without a language.
bool SyntaxState::spans_into(CharOffset start, CharOffset end,
                             std::vector<HighlightSpan>& out) const {
  out.clear();
  if (!language_) return true;
  if (!result_) return false;
  if (const auto* tree_state = std::get_if<grammar::TreeSitterState>(&result_->value)) {
    auto spans = grammar::spans_in(*tree_state, start, end);
    if (!spans) return false;
    out = std::move(*spans);
    return true;
  }
  const auto& state = std::get<RetroState>(result_->value);
  // One covered range must hold the whole request: 0..50 and 50..100 together do not answer for
  // 40..60.
  if (std::none_of(state.covered.begin(), state.covered.end(),
                   [&](const CharRange& r) { return r.start <= start && end <= r.end; }))
    return false;
  // Sorted, non-overlapping spans: their ends rise with their starts.
  auto it = std::partition_point(state.spans.begin(), state.spans.end(),
                                 [&](const HighlightSpan& s) { return s.end <= start.value; });
  // With spans 0..4, 6..9 and 12..20, a request for 7..14 starts at the second and gives 7..9 and
  // 12..14. The `a < b` test drops spans that clipping leaves empty.
  for (; it != state.spans.end() && it->start < end.value; ++it) {
    const std::uint64_t a = std::max<std::uint64_t>(it->start, start.value);
    const std::uint64_t b = std::min<std::uint64_t>(it->end, end.value);
    if (a < b) out.push_back({a, b, it->kind});
  }
  return true;
}

std::optional<HighlightSpan> SyntaxState::span_at(CharOffset offset) const {
  if (!language_ || !result_) return std::nullopt;
  if (const auto* tree_state = std::get_if<grammar::TreeSitterState>(&result_->value))
    return grammar::span_at(*tree_state, offset);
  return retro::span_at(std::get<RetroState>(result_->value), offset.value);
}

SyntaxAt SyntaxState::syntax_at(CharOffset offset) const {
  // No language is a definite answer, the same at every offset, while a missing result gives the
  // default value.
  if (!language_) return {true, 0, std::nullopt, 0, SyntaxContext::Markup};
  if (!result_) return {};
  if (const auto* tree_state = std::get_if<grammar::TreeSitterState>(&result_->value)) {
    const auto at = grammar::context_at(*tree_state, offset);
    if (!at) return {};
    return {true, at->depth, at->language, at->layer, at->context};
  }
  const auto context = retro::class_at(std::get<RetroState>(result_->value), offset.value);
  if (!context) return {};
  // A retro state has no nested languages to report, so depth and layer are 0 and the language is
  // the document's own.
  return {true, 0, language_->id, 0, *context};
}

}  // namespace vessmer_text
