// The folders a tool search walks, as a sequence that can be resumed: the listed folders in
// the caller's order, then the folders of PATH when PATH is consulted. Each call gives the next
// program file found and stops after the folder that held it, so a caller that finds the file
// unfit (a Java runtime too old for KickAssembler) asks again and the search goes on from there.
// A folder is visited once per sequence; a folder listed twice, or listed and on PATH, is
// visited twice.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace discovery {

// The state of one search, owned by its caller and shared by whoever goes on with it.
struct ProbeCandidates {
  std::vector<std::filesystem::path> listed = {};
  std::size_t listed_at = 0;
  // PATH's text while its folders have not been needed yet; taken when they are, so PATH is
  // split at most once per sequence. None when PATH is not consulted.
  std::optional<std::string> path_value = {};
  std::vector<std::filesystem::path> path_folders = {};
  std::size_t path_at = 0;
  // The tool's file names, tried in this order within each folder.
  std::vector<std::string> program_names = {};
};

// PATH's folders: the text split at ':', nothing unquoted. An empty or relative entry is left
// out: it would mean the current folder, so a file planted in a project would run as a tool.
[[nodiscard]] std::vector<std::filesystem::path> probe_candidates(std::string_view path_value);

// The PATH part of the walk: splits the PATH value on first use, then gives the next program
// file in its remaining folders.
[[nodiscard]] std::optional<std::filesystem::path> collect_probe_candidates(
    ProbeCandidates& candidates);

// The next program file: the remaining listed folders first, then PATH's. None once the
// folders are used up, and from then on.
[[nodiscard]] std::optional<std::filesystem::path> first_probe_hit(ProbeCandidates& candidates);

}  // namespace discovery
