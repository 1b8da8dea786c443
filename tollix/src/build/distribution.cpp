/*
 * Puts a built program and the target's assets on a D64 or D81 disk image under the project's
 * build folder. The program comes first, then the assets in their listed order, with a folder's
 * files sorted by name. Each asset carries its resolved path and a mark telling whether that lies
 * outside the project; the image is refused unless every marked path was confirmed. The paths to
 * confirm come from the same collecting step that the image build repeats, so the two can be
 * compared directly.
 */
#include "tollix/src/build/distribution.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <system_error>

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/project/project.hpp"

namespace distribution {
namespace {

namespace fs = std::filesystem;
using toolchains::path_text;

// The root locale keeps the result independent of the user's language settings; the full Unicode
// mapping may lengthen the text, as ß becomes SS.
std::string upper_case(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

// The configured name, else the entry's stem in upper case ("main.asm" is MAIN, ".prg" keeps
// its dot), else PROGRAM.
std::string program_name(const project::Target& target, const project::Distribution& settings) {
  if (settings.program_name) return *settings.program_name;
  const fs::path file = target.entry.filename();
  if (file.empty()) return "PROGRAM";
  std::string name = upper_case(path_text(file.stem()));
  return name.empty() ? "PROGRAM" : name;
}

bool is_prg(const fs::path& path) {
  // A file named just .prg has no extension by the library's rules, so it does not count as one.
  const std::string extension = path.extension().native();
  return platform::equal_ignoring_ascii_case(extension, ".prg");
}

// The path with `..` and every link resolved; the path itself when it cannot be resolved.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  return error ? path : real;
}

// Whether the resolved path lies inside the resolved project folder (or is it).
bool inside(const fs::path& real, const fs::path& project) {
  // Compared part by part, so /work/game2 is not inside /work/game. A folder written with a
  // trailing slash ends in an empty part; /work/game/ against /work/game/a.bin differs first at
  // that part, which the second test accepts.
  auto [at_project, at_path] = std::ranges::mismatch(project, real);
  return at_project == project.end() ||
         (std::next(at_project) == project.end() && at_project->empty());
}

std::string folder_failure(const project::DistributionInput& input, std::error_code error) {
  return "cannot read asset folder " + path_text(input.source) + ": " + error.message();
}

std::expected<void, std::string> collect_folder(const project::DistributionInput& input,
                                                const fs::path& folder, bool outside,
                                                std::vector<CollectedFile>& out) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return std::unexpected(folder_failure(input, error));
  // Directory order is unspecified, so the entries are gathered and sorted before use; the same
  // folder then gives the same order of files each time.
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_iterator end; listing != end; listing.increment(error)) {
    if (error) return std::unexpected(folder_failure(input, error));
    entries.push_back(*listing);
  }
  // A failed increment makes the iterator equal to the end, so the loop stops without running its
  // body again and the error shows up only here.
  if (error) return std::unexpected(folder_failure(input, error));
  // By the bytes of the names; each name is a temporary of the comparison that reads it.
  std::ranges::stable_sort(entries, [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  for (const fs::directory_entry& entry : entries) {
    const fs::path file_name = entry.path().filename();
    // Looks at the entry itself without following a link. The outside mark was worked out for the
    // folder alone, and a link could lead to a file it does not hold for.
    const fs::file_status status = entry.symlink_status(error);
    if (error) return std::unexpected(folder_failure(input, error));
    if (fs::is_symlink(status)) {
      return std::unexpected("distribution path is not a regular file: " +
                             path_text(input.source / file_name));
    }
    if (fs::is_directory(status)) {
      return std::unexpected("D64/D81 images cannot contain the nested folder " +
                             path_text(input.source / file_name));
    }
    // The folder is resolved, and an entry is neither a link nor a folder: its path is real.
    out.push_back({entry.path(), path_text(file_name), outside});
  }
  return {};
}

}  // namespace

std::expected<std::vector<CollectedFile>, std::string> collect_inputs(
    const fs::path& project_folder, std::span<const project::DistributionInput> inputs) {
  const fs::path project = resolved(project_folder);
  std::vector<CollectedFile> files;
  for (const project::DistributionInput& input : inputs) {
    // An absolute source replaces the project folder in this join.
    const fs::path joined = project_folder / input.source;
    std::error_code error;
    if (input.kind == project::DistributionInputKind::File) {
      // Follows links, so a linked file is accepted here; the mark is judged on where it really
      // lies, while the name in the image defaults to that of the link.
      if (!fs::is_regular_file(joined, error)) {
        return std::unexpected("asset is not a file: " + path_text(input.source));
      }
      const fs::path real = resolved(joined);
      files.push_back(
          {real, input.name ? *input.name : path_text(joined.filename()), !inside(real, project)});
      continue;
    }
    if (!fs::is_directory(joined, error)) {
      return std::unexpected("asset folder does not exist: " + path_text(input.source));
    }
    const fs::path real = resolved(joined);
    if (auto listed = collect_folder(input, real, !inside(real, project), files); !listed) {
      return std::unexpected(std::move(listed.error()));
    }
  }
  return files;
}

std::vector<fs::path> outside_inputs(const fs::path& project_folder,
                                     std::span<const project::DistributionInput> inputs) {
  std::vector<fs::path> outside;
  for (const project::DistributionInput& input : inputs) {
    // One input at a time, so that one which fails does not hide the outside files of the rest;
    // the image build reports that failure itself.
    auto collected = collect_inputs(project_folder, std::span(&input, 1));
    if (!collected) continue;
    for (CollectedFile& file : *collected) {
      if (file.outside && std::ranges::find(outside, file.path) == outside.end())
        outside.push_back(std::move(file.path));
    }
  }
  return outside;
}

std::vector<disk::DiskImageFile> prg_entries(std::span<const CollectedFile> files) {
  std::vector<disk::DiskImageFile> out;
  out.reserve(files.size());
  for (const CollectedFile& file : files) {
    // The type follows the extension of the resolved file, not the name it gets on the disk: a
    // link a.prg to data.bin is stored as Seq.
    out.push_back({file.path.native(), file.name,
                   is_prg(file.path) ? disk::DiskFileType::Prg : disk::DiskFileType::Seq});
  }
  return out;
}

std::string sanitize_name(std::string_view name) {
  if (name.empty()) return "distribution";
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    const platform::utf8::Decoded decoded = platform::utf8::decode(name, at);
    const char32_t c = decoded.code;
    const bool kept = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
                      (c >= U'0' && c <= U'9') || c == U'_';
    // One dash for each decoded character, not each byte: "Café 64" gives Caf--64. Dots and
    // slashes become dashes too, so the name adds no folder to the image path.
    out.push_back(kept ? static_cast<char>(c) : '-');
    at += decoded.length;
  }
  return out;
}

std::expected<disk::CreatedImage, std::string> build_image(
    const fs::path& project_folder, const project::Target& target, const build::Artifact& artifact,
    std::span<const fs::path> confirmed_outside) {
  if (artifact.kind != "c64-prg" && artifact.kind != "mega65-prg") {
    return std::unexpected(path_text(artifact.path) +
                           " cannot be placed in a D64/D81 distribution");
  }
  const std::optional<project::Distribution> settings = project::distribution_or_default(target);
  if (!settings) return std::unexpected("this target has no supported distribution image format");
  const bool d81 = settings->format == project::DistributionFormat::D81;

  disk::DiskImageRequest request{settings->disk_name,
                                 settings->disk_id,
                                 {},
                                 d81 ? disk::DiskFormat::D81 : disk::DiskFormat::D64};
  request.files.push_back(
      {artifact.path.native(), program_name(target, *settings), disk::DiskFileType::Prg});
  auto collected = collect_inputs(project_folder, target.assets);
  if (!collected) return std::unexpected(std::move(collected.error()));
  // Checked before the image is written. The files were collected afresh, so a link that now leads
  // to another outside file no longer matches its confirmed path.
  for (const CollectedFile& file : *collected) {
    if (file.outside && std::ranges::find(confirmed_outside, file.path) == confirmed_outside.end())
      return std::unexpected(
          path_text(file.path) +
          " lies outside the project folder and was not confirmed for the image");
  }
  std::ranges::move(prg_entries(*collected), std::back_inserter(request.files));

  const fs::path image =
      project_folder / "build" / (sanitize_name(target.name) + (d81 ? ".d81" : ".d64"));
  auto created = disk::create_distribution_image(request, image.native());
  if (!created) return std::unexpected(disk::fmt_image_error(created.error()));
  return std::move(*created);
}

}  // namespace distribution
