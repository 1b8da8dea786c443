// A target's distribution disk image: its extra files gathered from the project into a flat
// list, each given its on-disk name and type, and the image written with the fresh program
// first into the project's build folder. Runs on the distribution worker's thread; failures
// are texts for the status line.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/project/manifest.hpp"
#include "vessmer-disk/src/lib.hpp"

namespace build {
struct Artifact;
}

namespace distribution {

// One file an input stands for: where it is, and the on-disk name asked for (not yet checked;
// the disk library does that).
struct CollectedFile {
  std::filesystem::path path;
  std::string name;
  friend bool operator==(const CollectedFile&, const CollectedFile&) = default;
};

// The inputs in their order, a folder's entries sorted by the bytes of their names; the first
// input that cannot be taken ends it with its text. Folder entries are judged by the type the
// listing reports: a link or a subfolder is refused, anything else counts as a file.
[[nodiscard]] std::expected<std::vector<CollectedFile>, std::string> collect_inputs(
    const std::filesystem::path& project_folder,
    std::span<const project::DistributionInput> inputs);

// PRG for a file whose extension is "prg" in any letter case, SEQ for every other file.
[[nodiscard]] std::vector<disk::DiskImageFile> prg_entries(std::span<const CollectedFile> files);

// The image's base name: ASCII letters, digits and "_" stay, every other character becomes one
// "-"; "distribution" for an empty name.
[[nodiscard]] std::string sanitize_name(std::string_view name);

// Writes <project>/build/<target>.d64 or .d81 with the artifact as its first file, then the
// target's inputs, replacing an earlier image only once the new one is whole.
[[nodiscard]] std::expected<disk::CreatedImage, std::string> build_image(
    const std::filesystem::path& project_folder, const project::Target& target,
    const build::Artifact& artifact);

}  // namespace distribution
