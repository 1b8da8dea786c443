/*
 * Resumes a tool search where it last stopped. first_probe_hit drains the listed folders, then
 * hands over to collect_probe_candidates; both advance positions kept in the caller's
 * ProbeCandidates through next_in.
 */
#include "tollix/src/discovery/probe_candidates.hpp"

#include "tollix/src/build/adapter.hpp"

namespace discovery {
namespace {

namespace fs = std::filesystem;

// The first program file of the folders from `at` on; `at` ends after the folder that held it.
std::optional<fs::path> next_in(const std::vector<fs::path>& folders, std::size_t& at,
                                const std::vector<std::string>& names) {
  const std::vector<std::string_view> tried(names.begin(), names.end());
  while (at < folders.size()) {
    // The position moves on before the result is known, so a folder that gave a hit is not offered
    // again.
    if (auto found = toolchains::first_existing_program(folders[at++], tried)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::vector<fs::path> probe_candidates(std::string_view path_value) {
  std::vector<fs::path> folders;
  while (true) {
    const std::size_t colon = path_value.find(':');
    const std::string_view entry = path_value.substr(0, colon);
    if (entry.starts_with('/')) folders.emplace_back(entry);
    // Stopping here matters: npos + 1 wraps to 0, so remove_prefix would take nothing and the loop
    // would not end. "/usr/bin::lib:/bin" gives /usr/bin and /bin.
    if (colon == std::string_view::npos) break;
    path_value.remove_prefix(colon + 1);
  }
  return folders;
}

std::optional<fs::path> collect_probe_candidates(ProbeCandidates& candidates) {
  if (candidates.path_value) {
    candidates.path_folders = probe_candidates(*candidates.path_value);
    candidates.path_at = 0;
    // Clearing the text marks the split as done; otherwise the next call would rewind path_at.
    candidates.path_value.reset();
  }
  return next_in(candidates.path_folders, candidates.path_at, candidates.program_names);
}

std::optional<fs::path> first_probe_hit(ProbeCandidates& candidates) {
  if (auto found = next_in(candidates.listed, candidates.listed_at, candidates.program_names))
    return found;
  return collect_probe_candidates(candidates);
}

}  // namespace discovery
