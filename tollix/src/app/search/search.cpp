#include "tollix/src/search/search.hpp"

#include <exception>
#include <set>
#include <utility>

#include "tollix/src/app/message.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/workbench.hpp"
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

// The project folder, its attached folders, then the target's include paths (relative ones
// under the project folder).
std::vector<fs::path> search_folders(const Workbench& wb, const project::ActiveTarget& active) {
  std::vector<fs::path> folders = folders::explorer_roots(*wb.project);
  for (const fs::path& include : active.target.source_roots)
    folders.push_back(
        folders::normalize(include.is_absolute() ? include : active.project_folder / include));
  return folders;
}

// Runs on the job's thread: one answer, whatever the walk does.
void search_body(const jobs::Sender<SearchAnswer>& answer, const SearchJob& job) {
  try {
    answer.send(run_search(job.folders, job.query, job.options));
  } catch (const std::exception& e) {
    answer.send(std::unexpected(std::string(e.what())));
  } catch (...) {
    // Nothing to say: the channel closes empty and the collector reports it.
  }
}

Task open_result(Workbench& wb, std::uint64_t index) {
  const auto& shown = wb.search.result;
  if (!shown || index >= shown->results.hits.size()) return Task::none();
  const Hit hit = shown->results.hits[index];
  wb.sidebar_has_keyboard = false;
  editor_app::open_in_new_tab_at(*wb.editor, hit.file, hit.line, hit.column);
  return tollix_app::resize_editor(wb);
}

// A toggled option reruns the search the tab shows, or the error it shows.
Task toggled(Workbench& wb, bool& option) {
  option = !option;
  if (wb.search.result || wb.search.error) start_search(wb);
  return Task::none();
}

Task apply_definitions(Workbench& wb, std::string name, SearchResults found) {
  if (found.hits.empty()) {
    tollix_app::set_status(
        wb, "no definition of " + name + " in the project, attached folders or include paths",
        tollix_app::kInfo);
    return Task::none();
  }
  if (found.hits.size() == 1) {
    const Hit& hit = found.hits.front();
    wb.sidebar_has_keyboard = false;
    editor_app::open_file_at_line(*wb.editor, hit.file, hit.line, hit.column);
    return tollix_app::resize_editor(wb);
  }
  wb.search.result = ShownResult{SearchKind::Definition, std::move(name), std::move(found)};
  wb.search.error.reset();
  return Task::done(tollix_app::WorkbenchMessage{tollix_app::message::ShowBottomTab{kSearchTab}});
}

}  // namespace

Task handle_message(Workbench& wb, SearchMessage message) {
  namespace m = search_message;
  SearchState& state = wb.search;
  if (auto* edited = std::get_if<m::QueryEdited>(&message)) {
    state.query = std::move(edited->text);
    state.error.reset();
    return Task::none();
  }
  if (std::holds_alternative<m::Clear>(message)) {
    state.query.clear();
    start_search(wb);
    return focus_search_input();
  }
  if (std::holds_alternative<m::Run>(message)) {
    start_search(wb);
    return Task::none();
  }
  if (std::holds_alternative<m::ToggleMatchCase>(message)) return toggled(wb, state.match_case);
  if (std::holds_alternative<m::ToggleWholeWord>(message)) return toggled(wb, state.whole_word);
  if (std::holds_alternative<m::ToggleRegex>(message)) return toggled(wb, state.regex);
  return open_result(wb, std::get<m::OpenResult>(message).index);
}

void start_search(Workbench& wb) {
  SearchState& state = wb.search;
  if (state.query.empty()) {
    state.result.reset();
    state.error.reset();
    // Dropping the receiving end means a running walk's answer is never taken.
    state.pending.reset();
    return;
  }
  const auto active = project::take_active_target(wb);
  if (!active) return;
  spawn_search_worker(wb, SearchKind::Text, state.query,
                      SearchJob{search_folders(wb, *active), state.query, state.options()});
}

void spawn_search_worker(Workbench& wb, SearchKind kind, std::string query, SearchJob job) {
  SearchState& state = wb.search;
  const std::uint64_t generation = ++state.generation;
  state.pending.reset();
  auto [slot, refused] =
      jobs::start<SearchAnswer>([job = std::move(job)](const jobs::Sender<SearchAnswer>& answer) {
        search_body(answer, job);
      });
  if (refused) {
    tollix_app::set_status(wb, "could not start a background job: " + *refused, tollix_app::kError);
    return;
  }
  state.pending = PendingSearch{kind, std::move(query), std::move(slot), generation};
  wb.idle_ticks = 0;
}

SearchAnswer run_search(const std::vector<fs::path>&, std::string_view, const SearchOptions&) {
  return std::unexpected(std::string("searching files is not built yet"));
}

Task poll_results(Workbench& wb) {
  SearchState& state = wb.search;
  if (!state.pending) return Task::none();
  jobs::Received<SearchAnswer> got = jobs::collect(state.pending->slot);
  if (got.poll == jobs::Poll::Empty) return Task::none();
  PendingSearch finished = std::move(*state.pending);
  state.pending.reset();
  if (finished.generation != state.generation) return Task::none();
  if (got.poll == jobs::Poll::Closed) {
    state.error = "the search stopped without answering";
    return Task::none();
  }
  SearchAnswer& answer = *got.value;
  if (!answer) {
    state.error = std::move(answer.error());
    return Task::none();
  }
  if (finished.kind == SearchKind::Definition)
    return apply_definitions(wb, std::move(finished.query), std::move(*answer));
  state.result = ShownResult{SearchKind::Text, std::move(finished.query), std::move(*answer)};
  state.error.reset();
  return Task::none();
}

std::string panel_status_text(const SearchState& state) {
  if (state.error) return "pattern: " + *state.error;
  if (state.running()) return "searching\u2026";
  if (!state.result) return "Search in Files \u2014 Enter runs the search";
  const SearchResults& found = state.result->results;
  const std::size_t hits = found.hits.size();
  std::set<fs::path> files;
  for (const Hit& hit : found.hits) files.insert(hit.file);
  const bool text = state.result->kind == SearchKind::Text;
  std::string line = std::to_string(hits) + (text ? " hit" : " definition") +
                     (hits == 1 ? "" : "s") + (text ? " for " : " of ") + state.result->query +
                     " in " + std::to_string(files.size()) + " of " +
                     std::to_string(found.files_searched) + " files";
  if (found.truncated) line += " (first " + std::to_string(kHitLimit) + " shown)";
  return line;
}

Task focus_search_input() {
  return Task::batch({toolkit::task::focus<tollix_app::WorkbenchMessage>(kSearchInput),
                      toolkit::task::select_all<tollix_app::WorkbenchMessage>(kSearchInput)});
}

std::expected<DefinitionQuery, std::string> find_definition(std::string_view, std::string_view) {
  return std::unexpected(std::string("finding definitions is not built yet"));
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
  spawn_search_worker(
      wb, SearchKind::Definition, std::string(word),
      SearchJob{search_folders(wb, *active), std::move(matcher->query), matcher->options});
}

}  // namespace search
