// The sample projects the program ships, and copying one into the projects folder (or laying
// one out in a scratch folder) as an ordinary project folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tollix/src/project/project.hpp"
#include "zqm-core/src/json/value.hpp"

namespace samples {

struct SampleFile {
  std::string_view name;
  std::string_view text;
};

struct Sample {
  std::string_view id;
  std::string_view title;
  std::string_view lesson;
  // The project file first, then the one source file.
  std::span<const SampleFile> files;
};

// The shipped samples, in their table's order.
[[nodiscard]] std::span<const Sample> shipped();
// The sample of exactly that id; null for any other.
[[nodiscard]] const Sample* by_id(std::string_view id);

// The run targets this build offers; a sample target naming another is left out of a copy.
[[nodiscard]] std::span<const std::string_view> offered_run_targets();

// Writes a fresh copy of the sample into a new folder inside `parent` (made with its parents):
// the folder named after the sample's id, or the first free of "{id}-2" to "{id}-99". Files
// are only ever created in that new folder. A failure part-way leaves what was written.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_sample_manifest(
    const Sample& sample, const std::filesystem::path& parent);

// Where a sample's copy is, and whether it was already there before the call.
struct SampleCopy {
  std::filesystem::path path;
  bool already_there = false;
  friend bool operator==(const SampleCopy&, const SampleCopy&) = default;
};

// The copy to open: the remembered one while it lies under the projects folder and still
// holds a project file, else the projects folder's "{id}" when it is a project of that name
// (both already there), else a fresh copy.
[[nodiscard]] std::expected<SampleCopy, std::string> copy_sample(
    const Sample& sample, const std::filesystem::path& projects_folder,
    const std::optional<std::filesystem::path>& remembered);

// The sample of that id copied into the configured projects folder (or its default).
[[nodiscard]] std::expected<SampleCopy, std::string> copy_to_projects(
    std::string_view id, const std::optional<std::string>& configured,
    const std::optional<std::filesystem::path>& remembered);

}  // namespace samples

namespace project {

// Keeps, in order, the targets whose `run_target` is missing, not a text, or one of the
// allowed ids; the others are removed. True when one was removed.
bool keep_sample_targets(zqm::json::Array& targets, std::span<const std::string_view> allowed);

}  // namespace project
