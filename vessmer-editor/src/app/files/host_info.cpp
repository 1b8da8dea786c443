/*
 * Gives a host the outline of the focused document and the list of unsaved ones, and takes its
 * theme. Outlines are computed on worker threads from a snapshot of the text, while the window's
 * cache holds the last result, the job in progress and the source wanted next.
 * focused_document_info does not wait for a worker: each call collects a finished job, starts the
 * next one when it is due and returns what is at hand. It therefore has to be called again while
 * outline_pending is true.
 */
#include "vessmer-editor/src/app/files/host_info.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/src/ascii_case.hpp"
#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace editor_app {
namespace {

using vessmer_text::outline::markdown_outline;
using vessmer_text::outline::outline_for;

DocumentOutline unavailable(std::string_view reason) {
  return DocumentOutline{DocumentOutline::Unavailable{reason}};
}

// The sizes are compared first because this form of std::equal is given no end for b and would
// read past a shorter one.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return platform::ascii_lower(c); };
           return lower(x) == lower(y);
         });
}

bool markdown_file(const std::optional<Path>& path) {
  if (!path || !path->has_extension()) return false;
  // has_extension() makes sure there is a leading dot to cut off; "NOTES.MD" gives "MD", which
  // matches "md" below.
  const std::string extension = path->extension().string().substr(1);  // without the dot
  return equals_ignoring_case(extension, "md") || equals_ignoring_case(extension, "markdown");
}

// Borrows the window's cache for one call.
class CacheBorrow {
 public:
  // The cache is made on first use, even through a const app. The flag is cleared by the
  // destructor, so every return path of the borrower gives the cache back.
  explicit CacheBorrow(const EditorApp& app) {
    if (!app.outline_cache) app.outline_cache = std::make_shared<OutlineCache>();
    cache_ = app.outline_cache.get();
    ZQM_INVARIANT(!cache_->borrowed, "the outline cache is borrowed once at a time");
    cache_->borrowed = true;
  }
  ~CacheBorrow() { cache_->borrowed = false; }
  // A copy would clear the flag at its own end while the first borrower was still at work.
  CacheBorrow(const CacheBorrow&) = delete;
  CacheBorrow& operator=(const CacheBorrow&) = delete;
  OutlineCache& operator*() const { return *cache_; }

 private:
  OutlineCache* cache_;
};

}  // namespace

// Written once by its worker, read by the GUI thread after `done`.
struct OutlineJob {
  OutlineSource source;
  DocumentOutline result{DocumentOutline::Items{}};
  // Stored with release after the result is written and loaded with acquire before it is read, so
  // whoever sees true also sees the complete result.
  std::atomic<bool> done{false};
};

namespace {

// Null stands for Markdown here, so two nulls are equal. Languages are compared by id, not by
// address.
bool same_language(const vessmer_text::Language* a, const vessmer_text::Language* b) {
  return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && a->id == b->id);
}

bool same_source(const OutlineSource& a, const OutlineSource& b) {
  return a.document == b.document && same_language(a.language, b.language) && a.text == b.text;
}

// The outline workers that may still run. The list is made at the first outline, after the
// language records the workers read, so the program's end destroys it first: each worker is
// joined then, and a quit while an outline runs waits for that outline instead of leaving it to
// read what the end takes away.
struct OutlineWorkers {
  std::mutex mutex;
  // A std::jthread joins when destroyed, so erasing an entry waits for its thread.
  std::vector<std::pair<std::shared_ptr<OutlineJob>, std::jthread>> running;
};

OutlineWorkers& outline_workers() {
  static OutlineWorkers workers;
  return workers;
}

// Call it only when no job is running, since cache.running is overwritten. The worker shares
// ownership of the job, which thus outlives a cache that goes away first.
void start_outline(OutlineCache& cache, OutlineSource source) {
  auto job = std::make_shared<OutlineJob>();
  job->source = std::move(source);
  ++cache.passes;
  cache.running = job;
  OutlineWorkers& workers = outline_workers();
  const std::lock_guard lock(workers.mutex);
  // A finished worker is joined as it goes from the list; it has nothing left to do.
  std::erase_if(workers.running, [](const auto& worker) {
    return worker.first->done.load(std::memory_order_acquire);
  });
  workers.running.emplace_back(job, std::jthread([job] {
                                 // An exception leaving the thread function would end the program,
                                 // so a failed outline becomes an empty one. It is marked done as
                                 // well, or the cache would count it as running for good.
                                 try {
                                   const vessmer_text::TextDocument text =
                                       vessmer_text::TextDocument::over_snapshot(job->source.text);
                                   job->result = job->source.language == nullptr
                                                     ? markdown_outline(text)
                                                     : outline_for(*job->source.language, text);
                                 } catch (...) {
                                   job->result = DocumentOutline{DocumentOutline::Items{}};
                                 }
                                 job->done.store(true, std::memory_order_release);
                               }));
}

// A finished outline becomes the cache's result.
void take_finished(OutlineCache& cache) {
  if (!cache.running || !cache.running->done.load(std::memory_order_acquire)) return;
  // The reference leads into the job that cache.running owns, so the reset has to come last.
  OutlineJob& job = *cache.running;
  cache.result = std::move(job.result);
  cache.text = std::move(job.source.text);
  cache.language = job.source.language;
  cache.document = job.source.document;
  cache.running.reset();
}

}  // namespace

bool outline_pending(const EditorApp& app) {
  const OutlineCache* cache = app.outline_cache.get();
  // A wanted source counts too: during the typing pause no worker runs yet, but an outline is
  // still due.
  return cache != nullptr && (cache->running || cache->wanted);
}

DocumentOutline focused_document_info(const EditorApp& app) {
  if (active_host_tab(app)) return unavailable("this tab");
  const EditorPane& pane = focused_leaf(app);
  const EditorDocument& document = focused_document(app);
  const auto* text = document.text();
  if (text == nullptr) return unavailable("binary files");
  // A pane in rendered view is outlined as Markdown whatever its file is called.
  const bool as_markdown = app.rendered_panes.contains(pane.id) || markdown_file(document.path);
  const vessmer_text::Language* language = as_markdown ? nullptr : effective_language(document);
  if (!as_markdown && language == nullptr) return unavailable("plain text");

  const vessmer_text::Rope& snapshot = text->rope();
  CacheBorrow borrow(app);
  OutlineCache& cache = *borrow;
  take_finished(cache);
  const std::uint64_t id = pane.document;
  if (cache.result && cache.document == id && same_language(cache.language, language) &&
      cache.text && *cache.text == snapshot) {
    // The result fits the text again, for example after an edit was undone, so the outline still
    // waiting is not needed.
    cache.wanted.reset();
    return *cache.result;
  }
  // The text changed: wait for the typing to pause. Another document or language is outlined
  // at once.
  const auto now = std::chrono::steady_clock::now();
  const bool same_document =
      cache.result && cache.document == id && same_language(cache.language, language);
  OutlineSource source{snapshot, language, id};
  // The pause starts anew only when the source differs from the wanted one. With a pause of 300
  // ms, edits seen at 0 and 200 ms let the outline start at 500 ms at the earliest.
  if (!cache.wanted || !same_source(*cache.wanted, source)) {
    cache.wanted = source;
    // Setting the start back by one whole pause makes the test below succeed at once for another
    // document or language.
    cache.wanted_since = same_document ? now : now - cache.pause;
  }
  // One job runs at a time per cache; until it is collected, the wanted source waits for a later
  // call.
  if (!cache.running && now - cache.wanted_since >= cache.pause) {
    start_outline(cache, std::move(*cache.wanted));
    cache.wanted.reset();
  }
  // The outline of the text before the edit is shown until the new one is ready, so the list does
  // not go blank while typing.
  if (same_document) return *cache.result;
  DocumentOutline::Items none;
  if (as_markdown) none.kind = vessmer_text::outline::OutlineKind::Markdown;
  return DocumentOutline{std::move(none)};
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> unsaved_changes(const EditorApp& app) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  for (const auto& [id, document] : app.documents) {
    if (!document.is_dirty()) continue;
    const bool saving = std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                                    [&](const auto& s) { return s.second.document == id; });
    // A document that no tab shows still counts while a save of it is pending.
    if (!saving && !any_tab_shows(app, id)) continue;
    pairs.emplace_back(id, document.text()->revision().value);
  }
  // Sorted by id, so the list does not depend on the order in which the documents are stored.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

void set_theme(EditorApp& app, theme::ResolvedTheme theme) {
  app.theme = std::move(theme);
}

}  // namespace editor_app
