// Project-wide search: Search in Files and Go to Definition. The walk runs as a background job;
// the tick collects its one answer into the Search tab's state.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tollix/src/jobs/jobs.hpp"

namespace tollix_app {
struct Workbench;
class WorkbenchMessage;
}  // namespace tollix_app
namespace toolkit {
template <class T>
class Task;
}

namespace search {

// What the Search tab sends: its input, its option buttons and its result rows.
namespace search_message {
struct QueryEdited {
  std::string text;
};
struct Clear {};
struct Run {};
struct ToggleMatchCase {};
struct ToggleWholeWord {};
struct ToggleRegex {};
struct OpenResult {
  std::uint64_t index = 0;
};
}  // namespace search_message
using SearchMessage =
    std::variant<search_message::QueryEdited, search_message::Clear, search_message::Run,
                 search_message::ToggleMatchCase, search_message::ToggleWholeWord,
                 search_message::ToggleRegex, search_message::OpenResult>;

inline constexpr const char* kSearchInput = "tollix-search-in-files";
// The walk stops once it has found this many matches.
inline constexpr std::uint64_t kHitLimit = 2000;

enum class SearchKind : std::uint8_t { Text = 0, Definition = 1 };

struct SearchOptions {
  bool match_case = false;
  bool whole_word = false;
  bool regex = false;
  friend bool operator==(const SearchOptions&, const SearchOptions&) = default;
};

// One matching line; line and column count from 1.
struct Hit {
  std::filesystem::path file;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  friend bool operator==(const Hit&, const Hit&) = default;
};

// What a walk found.
struct SearchResults {
  std::vector<std::filesystem::path> folders;
  std::vector<Hit> hits;
  std::uint64_t files_searched = 0;
  // The walk stopped at the hit limit.
  bool truncated = false;
  friend bool operator==(const SearchResults&, const SearchResults&) = default;
};

// The job's one answer: the results, or why the query could not run.
using SearchAnswer = std::expected<SearchResults, std::string>;

// What a search job owns.
struct SearchJob {
  std::vector<std::filesystem::path> folders;
  std::string query;
  SearchOptions options;
};

// The search the tab shows: of what kind, for which text or name.
struct ShownResult {
  SearchKind kind = SearchKind::Text;
  std::string query;
  SearchResults results;
};

// A request whose answer has not been taken yet.
struct PendingSearch {
  SearchKind kind = SearchKind::Text;
  // The typed text, or the name whose definition is looked for.
  std::string query;
  jobs::Slot<SearchAnswer> slot;
  std::uint64_t generation = 0;
};

// The Search tab's state: its query, options, pending request and last answer.
struct SearchState {
  std::string query;
  bool match_case = false;
  bool whole_word = false;
  bool regex = false;
  std::optional<ShownResult> result;
  std::optional<std::string> error;
  std::optional<PendingSearch> pending;
  // The current request's number; an answer to any other is stale.
  std::uint64_t generation = 0;

  [[nodiscard]] bool running() const { return pending.has_value(); }
  [[nodiscard]] SearchOptions options() const { return {match_case, whole_word, regex}; }
};

// The tab's messages; the task focuses the input or resizes the editor after an open.
[[nodiscard]] toolkit::Task<tollix_app::WorkbenchMessage> handle_message(tollix_app::Workbench& wb,
                                                                         SearchMessage message);

// With an empty query, forgets the results, the error and the pending request; otherwise
// starts a new Search in Files request over the project folder, its attached folders and the
// active target's include paths (a refusal goes to the status line).
void start_search(tollix_app::Workbench& wb);

// Starts the walk on a job thread of its own as the current request of that kind; `query` is
// what the status names.
void spawn_search_worker(tollix_app::Workbench& wb, SearchKind kind, std::string query,
                         SearchJob job);

// Walks the files under the folders for the query.
[[nodiscard]] SearchAnswer run_search(const std::vector<std::filesystem::path>& folders,
                                      std::string_view query, const SearchOptions& options);

// The finished request's answer applied, once; the editor resize after opening a single
// definition, the Search tab shown after several.
[[nodiscard]] toolkit::Task<tollix_app::WorkbenchMessage> poll_results(tollix_app::Workbench& wb);

// The one line above the results.
[[nodiscard]] std::string panel_status_text(const SearchState& state);

// Keyboard focus on the search input, then its whole text selected.
[[nodiscard]] toolkit::Task<tollix_app::WorkbenchMessage> focus_search_input();

// How the walk finds a name's definitions: a line pattern for the language and its options.
struct DefinitionQuery {
  std::string query;
  SearchOptions options;
};
// The query for the name's definitions in sources of the language, or why there is none.
[[nodiscard]] std::expected<DefinitionQuery, std::string> find_definition(std::string_view language,
                                                                          std::string_view name);

// Starts looking for the word's definition with the active target; the answer arrives later.
void go_to_definition(tollix_app::Workbench& wb, std::string_view word);

}  // namespace search
