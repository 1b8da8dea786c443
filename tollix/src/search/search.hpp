// Project-wide search: Search in Files and Go to Definition. The walk runs as a background job;
// the tick collects its one answer into the Search tab's state.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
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
namespace project {
struct ActiveTarget;
struct OpenProject;
}  // namespace project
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

struct SearchOptions {
  bool match_case = false;
  bool whole_word = false;
  bool regex = false;
  friend bool operator==(const SearchOptions&, const SearchOptions&) = default;
};

// The options as the matcher takes them: one byte each, match case lowest.
inline constexpr std::uint32_t kMatchCaseBit = 1U << 0;
inline constexpr std::uint32_t kWholeWordBit = 1U << 8;
inline constexpr std::uint32_t kRegexBit = 1U << 16;
[[nodiscard]] constexpr std::uint32_t pack_options(const SearchOptions& o) {
  return (o.match_case ? kMatchCaseBit : 0) | (o.whole_word ? kWholeWordBit : 0) |
         (o.regex ? kRegexBit : 0);
}

enum class RootKind : std::uint8_t { Project = 0, Attached = 1, Include = 2 };

struct SearchRoot {
  std::filesystem::path path;
  RootKind kind = RootKind::Project;
  friend bool operator==(const SearchRoot&, const SearchRoot&) = default;
};

// One match. The hits of one line share one copy of its text, so a long line with many
// matches is held once.
struct SearchHit {
  // The root's path joined with the names below it, as the walk reached the file.
  std::filesystem::path path;
  // The whole line, white space trimmed at both ends.
  std::shared_ptr<const std::string> text;
  // Index into the outcome's roots.
  std::uint64_t root = 0;
  // From 1.
  std::uint64_t line = 0;
  // 1 + the characters before the match in the untrimmed line.
  std::uint64_t column = 0;
  friend bool operator==(const SearchHit& a, const SearchHit& b) {
    return a.path == b.path && (a.text == b.text || (a.text && b.text && *a.text == *b.text)) &&
           a.root == b.root && a.line == b.line && a.column == b.column;
  }
};

// What a finished run found.
struct SearchOutcome {
  std::vector<SearchRoot> roots;
  std::vector<SearchHit> hits;
  // Files read and decoded; binary and oversized files are not counted.
  std::uint64_t files_searched = 0;
  // A match was found after the last hit the run keeps, and the run stopped there.
  bool truncated = false;
  // Searched files of which the matcher gave up a part: a line its engine's limits could not
  // finish, or the rest of the file once its time budget was spent.
  std::uint64_t files_partly_searched = 0;
  friend bool operator==(const SearchOutcome&, const SearchOutcome&) = default;
};

// The worker's one answer: the outcome, or why the pattern could not run.
using SearchAnswer = std::expected<SearchOutcome, std::string>;

// What a run is for: the query as typed, or the name whose definition is looked for.
namespace purpose {
struct Files {
  std::string query;
  friend bool operator==(const Files&, const Files&) = default;
};
struct Definition {
  std::string name;
  friend bool operator==(const Definition&, const Definition&) = default;
};
}  // namespace purpose
using SearchPurpose = std::variant<purpose::Files, purpose::Definition>;

// The run in progress.
struct RunningSearch {
  SearchPurpose purpose;
  jobs::Slot<SearchAnswer> receiver;
  std::string pattern;
  std::uint64_t generation = 0;
  SearchOptions options;
};

// The Search tab's state.
struct SearchState {
  std::string query;
  SearchOptions options;
  // The last finished run the panel shows.
  std::optional<std::pair<SearchPurpose, SearchOutcome>> results;
  // The matcher's error of the last run.
  std::optional<std::string> error;
  std::optional<RunningSearch> running;
  // Counts started runs; an answer of any other run than the last is stale.
  std::uint64_t generation = 0;

  [[nodiscard]] bool searching() const { return running.has_value(); }
};

// The tab's messages; the task focuses the input or resizes the editor after an open.
[[nodiscard]] toolkit::Task<tollix_app::WorkbenchMessage> handle_message(tollix_app::Workbench& wb,
                                                                         SearchMessage message);

// With an empty query, forgets the results, the error and the pending request; otherwise
// starts a new Search in Files request over the project folder, its attached folders and the
// active target's include paths (a refusal goes to the status line).
void start_search(tollix_app::Workbench& wb);

// Starts a run over the search roots of the project and the active target, as the current
// run (a previous run's answer is then never taken); without a project does nothing.
void spawn_search_worker(tollix_app::Workbench& wb, const project::ActiveTarget& active,
                         SearchPurpose purpose, std::string pattern, SearchOptions options);

// The project folder, the attached folders, the target's include search paths and its
// toolchain's include folders, each folder once (by its canonical path).
[[nodiscard]] std::vector<SearchRoot> search_roots(const project::OpenProject& project,
                                                   const project::ActiveTarget& active);

// Walks the roots in order and matches the pattern against each text file's lines; `options`
// is `pack_options`. `wanted` is asked before each file: once it answers false the walk stops
// where it is (the answer will not be taken).
[[nodiscard]] SearchAnswer run_search(const std::vector<SearchRoot>& roots,
                                      std::string_view pattern, std::uint32_t options,
                                      const std::function<bool()>& wanted = {});

// The finished request's answer applied, once; the editor resize after opening a single
// definition, the Search tab shown after several.
[[nodiscard]] toolkit::Task<tollix_app::WorkbenchMessage> poll_results(tollix_app::Workbench& wb);

// The one line above the results.
[[nodiscard]] std::string panel_status_text(const SearchState& state);

// Keyboard focus on the search input, then its whole text selected.
[[nodiscard]] toolkit::Task<tollix_app::WorkbenchMessage> focus_search_input();

// How the walk finds a name's definitions: a line pattern for the language and its options.
struct DefinitionQuery {
  std::string name;
  std::string pattern;
  SearchOptions options;
};
// The query for the name's definitions in sources of the language, or why there is none.
[[nodiscard]] std::expected<DefinitionQuery, std::string> find_definition(std::string_view language,
                                                                          std::string_view name);

// Starts looking for the word's definition with the active target; the answer arrives later.
void go_to_definition(tollix_app::Workbench& wb, std::string_view word);

}  // namespace search
