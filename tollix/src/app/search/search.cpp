/*
 * Searches the project's folders on a background job and puts the findings where they belong. A
 * typed query and a definition lookup both go through spawn_search_worker, which replaces whatever
 * search was running; poll_results later collects the answer and handles it by its purpose. Typed
 * hits fill the search tab, while a lone definition opens in the editor. `state.running` holds the
 * one search whose answer still counts, and nothing shows up until poll_results is called.
 */
#include "tollix/src/search/search.hpp"

#include <exception>
#include <set>
#include <system_error>
#include <utility>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-editor/src/app/open.hpp"

namespace search {
namespace {

using tollix_app::Task;
using tollix_app::Workbench;
namespace fs = std::filesystem;

constexpr std::uint8_t kSearchTab = 2;

// Runs on the job's thread: one answer, whatever the walk does.
void search_body(const jobs::Sender<SearchAnswer>& answer, const std::vector<SearchRoot>& roots,
                 const std::string& pattern, SearchOptions options) {
  try {
    // The callback lets the walk notice that its receiver was dropped, which is how a replaced
    // search gets stopped.
    answer.send(
        run_search(roots, pattern, pack_options(options), [&answer] { return answer.wanted(); }));
  } catch (const std::exception& e) {
    answer.send(std::unexpected(std::string(e.what())));
  } catch (...) {
    // Nothing to say: the channel closes empty and the collector reports it.
  }
}

Task open_result(Workbench& wb, std::uint64_t index) {
  const auto& shown = wb.search.results;
  // The index comes from a message and the results may have changed since it was made, so one out
  // of range is ignored.
  if (!shown || index >= shown->second.hits.size()) return Task::none();
  const SearchHit hit = shown->second.hits[index];
  wb.sidebar_has_keyboard = false;
  editor_app::open_in_new_tab_at(*wb.editor, hit.path, hit.line, hit.column);
  return tollix_app::resize_editor(wb);
}

// A toggled option reruns the search the tab shows, or the error it shows.
Task toggled(Workbench& wb, bool& option) {
  // `option` refers into wb.search.options, so the rerun below already sees the new value.
  option = !option;
  if (wb.search.results || wb.search.error) start_search(wb);
  return Task::none();
}

// No hit leaves only a status line and one hit opens at its line; both leave the tab's query and
// results alone. Several hits take over the tab. The purpose must be a Definition, which the
// caller has checked.
Task apply_definitions(Workbench& wb, RunningSearch run, SearchOutcome found) {
  std::string name = std::get<purpose::Definition>(run.purpose).name;
  if (found.hits.empty()) {
    tollix_app::set_status(
        wb, "no definition of " + name + " in the project, attached folders or include paths",
        tollix_app::kInfo);
    return Task::none();
  }
  if (found.hits.size() == 1) {
    const SearchHit& hit = found.hits.front();
    wb.sidebar_has_keyboard = false;
    editor_app::open_file_at_line(*wb.editor, hit.path, hit.line, hit.column);
    return tollix_app::resize_editor(wb);
  }
  // The tab takes over the pattern and options of the lookup, so toggling an option afterwards
  // reruns that same pattern, then as a typed search.
  wb.search.query = std::move(run.pattern);
  wb.search.options = run.options;
  wb.search.error.reset();
  wb.search.results.emplace(purpose::Definition{std::move(name)}, std::move(found));
  return Task::done(tollix_app::WorkbenchMessage{tollix_app::message::ShowBottomTab{kSearchTab}});
}

}  // namespace

Task handle_message(Workbench& wb, SearchMessage message) {
  namespace m = search_message;
  SearchState& state = wb.search;
  if (auto* edited = std::get_if<m::QueryEdited>(&message)) {
    // Editing starts no search and keeps the old results; only the error goes.
    state.query = std::move(edited->text);
    state.error.reset();
    return Task::none();
  }
  if (std::holds_alternative<m::Clear>(message)) {
    state.query.clear();
    // With the query empty this takes the resetting branch, which drops the results, the error and
    // a running search.
    start_search(wb);
    return focus_search_input();
  }
  if (std::holds_alternative<m::Run>(message)) {
    start_search(wb);
    return Task::none();
  }
  if (std::holds_alternative<m::ToggleMatchCase>(message))
    return toggled(wb, state.options.match_case);
  if (std::holds_alternative<m::ToggleWholeWord>(message))
    return toggled(wb, state.options.whole_word);
  if (std::holds_alternative<m::ToggleRegex>(message)) return toggled(wb, state.options.regex);
  // OpenResult is the one alternative left here. A new message type needs its own branch above, or
  // std::get throws.
  return open_result(wb, std::get<m::OpenResult>(message).index);
}

void start_search(Workbench& wb) {
  SearchState& state = wb.search;
  if (state.query.empty()) {
    state.results.reset();
    state.error.reset();
    // Dropping the receiving end means a running walk's answer is never taken, and the walk
    // stops at its next file.
    state.running.reset();
    return;
  }
  const auto active = project::take_active_target(wb);
  // Without an active target the earlier results and any running search stay as they are.
  if (!active) return;
  spawn_search_worker(wb, *active, purpose::Files{state.query}, state.query, state.options);
}

// The order of the candidates decides the kind: the first to claim a folder keeps it, so an
// include path equal to the project folder still counts as Project.
std::vector<SearchRoot> search_roots(const project::OpenProject& open,
                                     const project::ActiveTarget& active) {
  std::vector<SearchRoot> candidates;
  const std::vector<fs::path> explorer = folders::explorer_roots(open);
  for (std::size_t i = 0; i < explorer.size(); ++i)
    candidates.push_back({explorer[i], i == 0 ? RootKind::Project : RootKind::Attached});
  // An absolute include path replaces the project folder in this join, so both relative and
  // absolute entries work.
  for (const fs::path& include : active.target.source_roots)
    candidates.push_back({folders::normalize(active.project_folder / include), RootKind::Include});
  if (const auto* adapter = toolchains::adapter_by_id(active.target.toolchain))
    for (fs::path& folder : adapter->include_dirs(active))
      candidates.push_back({std::move(folder), RootKind::Include});
  std::vector<SearchRoot> kept;
  std::set<fs::path> seen;
  for (SearchRoot& candidate : candidates) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(candidate.path, ec);
    // Folders that are missing or not directories are skipped silently. Duplicates are found by
    // canonical path, so a symlink to a folder already listed is dropped, but nested folders both
    // stay: /p and /p/src are two roots. The path kept is the candidate's own spelling.
    if (ec || !fs::is_directory(canonical, ec) || !seen.insert(canonical).second) continue;
    kept.push_back(std::move(candidate));
  }
  return kept;
}

void spawn_search_worker(Workbench& wb, const project::ActiveTarget& active, SearchPurpose purpose,
                         std::string pattern, SearchOptions options) {
  if (!wb.project) return;
  SearchState& state = wb.search;
  // Worked out before the job starts, so the job's thread never reads the workbench.
  std::vector<SearchRoot> roots = search_roots(*wb.project, active);
  const std::uint64_t generation = ++state.generation;
  // Dropped before the new job is started, so a refused start still ends the former search.
  state.running.reset();
  // `pattern` is copied into the job because the original is moved into the RunningSearch below.
  auto [slot, refused] = jobs::start<SearchAnswer>(
      [roots = std::move(roots), pattern, options](const jobs::Sender<SearchAnswer>& answer) {
        search_body(answer, roots, pattern, options);
      });
  if (refused) {
    tollix_app::set_status(wb, "could not start a background job: " + *refused, tollix_app::kError);
    return;
  }
  state.running =
      RunningSearch{std::move(purpose), std::move(slot), std::move(pattern), generation, options};
  state.error.reset();
  wb.idle_ticks = 0;
}

Task poll_results(Workbench& wb) {
  SearchState& state = wb.search;
  if (!state.running) return Task::none();
  jobs::Received<SearchAnswer> got = jobs::collect(state.running->receiver);
  if (got.poll == jobs::Poll::Empty) return Task::none();
  // Taken out and cleared first, so each answer is handled once and `running` is free whichever
  // way this returns.
  RunningSearch finished = std::move(*state.running);
  state.running.reset();
  if (finished.generation != state.generation) return Task::none();
  // The job ended without an answer, as when search_body catches something that is not a
  // std::exception.
  if (got.poll == jobs::Poll::Closed) {
    state.error = "the search stopped without answering";
    return Task::none();
  }
  SearchAnswer& answer = *got.value;
  if (!answer) {
    // Earlier results are kept, but panel_status_text shows the error ahead of them.
    state.error = std::move(answer.error());
    return Task::none();
  }
  if (std::holds_alternative<purpose::Definition>(finished.purpose))
    return apply_definitions(wb, std::move(finished), std::move(*answer));
  state.error.reset();
  state.results.emplace(std::move(finished.purpose), std::move(*answer));
  return Task::none();
}

// An error hides a running search, and a running search hides older results. Three hits for "foo"
// in two of 40 files read "3 hits for foo in 2 of 40 files".
std::string panel_status_text(const SearchState& state) {
  if (state.error) return "pattern: " + *state.error;
  if (state.searching()) return "searching\u2026";
  if (!state.results) return "Search in Files \u2014 Enter runs the search";
  const SearchOutcome& found = state.results->second;
  const std::size_t hits = found.hits.size();
  // A set, because several hits may lie in one file.
  std::set<fs::path> files;
  for (const SearchHit& hit : found.hits) files.insert(hit.path);
  const auto* typed = std::get_if<purpose::Files>(&state.results->first);
  const std::string& asked =
      typed ? typed->query : std::get<purpose::Definition>(state.results->first).name;
  std::string line = std::to_string(hits) + (typed ? " hit" : " definition") +
                     (hits == 1 ? "" : "s") + (typed ? " for " : " of ") + asked + " in " +
                     std::to_string(files.size()) + " of " + std::to_string(found.files_searched) +
                     " files";
  if (found.truncated) line += " (first " + std::to_string(kHitLimit) + " shown)";
  if (const std::uint64_t partly = found.files_partly_searched; partly > 0)
    line += "; " + std::to_string(partly) + (partly == 1 ? " file" : " files") +
            " searched only in part (the pattern takes too much work there)";
  return line;
}

// Selecting the whole text as well means that typing replaces the old query.
Task focus_search_input() {
  return Task::batch({toolkit::task::focus<tollix_app::WorkbenchMessage>(kSearchInput),
                      toolkit::task::select_all<tollix_app::WorkbenchMessage>(kSearchInput)});
}

void go_to_definition(Workbench& wb, std::string_view word) {
  const auto active = project::take_active_target(wb);
  if (!active) return;
  auto matcher = find_definition(active->target.language, word);
  if (!matcher) {
    tollix_app::set_status(wb, std::move(matcher.error()), tollix_app::kWarning);
    return;
  }
  wb.status.reset();
  // The lookup runs with the matcher's own options, not the tab's toggles, and leaves the tab's
  // query untouched while it runs.
  spawn_search_worker(wb, *active, purpose::Definition{std::move(matcher->name)},
                      std::move(matcher->pattern), matcher->options);
}

}  // namespace search
