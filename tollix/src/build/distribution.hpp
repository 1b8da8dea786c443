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

// One file an input stands for: where it really is (`..` and links resolved), the on-disk name
// asked for (not yet checked; the disk library does that), and whether it lies outside the
// project folder.
struct CollectedFile {
  std::filesystem::path path;
  std::string name;
  bool outside = false;
  friend bool operator==(const CollectedFile&, const CollectedFile&) = default;
};

// The inputs in their order, a folder's entries sorted by the bytes of their names; the first
// input that cannot be taken ends it with its text. Folder entries are judged by the type the
// listing reports: a link or a subfolder is refused, anything else counts as a file.
[[nodiscard]] std::expected<std::vector<CollectedFile>, std::string> collect_inputs(
    const std::filesystem::path& project_folder,
    std::span<const project::DistributionInput> inputs);

// The files of the inputs that lie outside the project folder, resolved, in the inputs' order,
// as far as they are there now: an input that cannot be taken yet (one the build writes, say)
// is left to the collection that follows the build. A project can name any file of the user's
// through `..`, an absolute path or a link; these are the ones the user is asked about before
// they go into an image or to a machine.
[[nodiscard]] std::vector<std::filesystem::path> outside_inputs(
    const std::filesystem::path& project_folder,
    std::span<const project::DistributionInput> inputs);

// PRG for a file whose extension is "prg" in any letter case, SEQ for every other file.
[[nodiscard]] std::vector<disk::DiskImageFile> prg_entries(std::span<const CollectedFile> files);

// The image's base name: ASCII letters, digits and "_" stay, every other character becomes one
// "-"; "distribution" for an empty name.
[[nodiscard]] std::string sanitize_name(std::string_view name);

// Writes <project>/build/<target>.d64 or .d81 with the artifact as its first file, then the
// target's inputs, replacing an earlier image only once the new one is whole. A file from
// outside the project folder is taken only when it is one of `confirmed_outside` (resolved
// paths, as `outside_inputs` gives them); any other refuses the image.
[[nodiscard]] std::expected<disk::CreatedImage, std::string> build_image(
    const std::filesystem::path& project_folder, const project::Target& target,
    const build::Artifact& artifact, std::span<const std::filesystem::path> confirmed_outside = {});

}  // namespace distribution
