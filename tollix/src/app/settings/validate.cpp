/*
 * Turns the Target page's form into a target, checking the distribution contents, then the
 * distribution, then the include search paths. The first failure returns its text at once. The
 * target is put together only after these checks pass, starting from the stored one, so a caller
 * gets a complete target or an error and the stored target stays as it was.
 */
#include "tollix/src/app/settings/validate.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/quoted.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "zqm-core/src/unicode.hpp"

namespace project {
namespace {

using zqm::unicode::trim;

// Blank text becomes none rather than an empty string, so an optional field that was cleared reads
// as absent.
std::optional<std::string> trimmed_or_none(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Counted in scalar values: an accented letter is one character however many bytes it takes.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  // Each step moves on by the byte length of one decoded character while count goes up by one: a
  // two-byte accented letter followed by a digit takes 3 bytes and counts as 2.
  for (std::size_t at = 0; at < text.size(); ++count) at += platform::utf8::decode(text, at).length;
  return count;
}

std::expected<std::vector<DistributionInput>, std::string> assets_of(
    const target_page::TargetForm& form) {
  std::vector<DistributionInput> assets;
  for (std::size_t n = 0; n < form.assets.size(); ++n) {
    const target_page::AssetRow& row = form.assets[n];
    // Only an empty source fails: one of spaces is a path like any other.
    if (row.source.empty()) {
      // Rows are numbered from 1 for the user, so the row at index 0 is reported as source 1.
      return std::unexpected("Distribution source " + std::to_string(n + 1) +
                             " has no path; remove it and choose it again");
    }
    DistributionInput input{row.source, row.kind, std::nullopt};
    // Only a File row takes its on-disk name from the form; for another kind the name stays none,
    // whatever the row holds.
    if (row.kind == DistributionInputKind::File) input.name = trimmed_or_none(row.name);
    assets.push_back(std::move(input));
  }
  return assets;
}

std::expected<Distribution, std::string> distribution_of(
    const target_page::DistributionForm& form) {
  Distribution distribution;
  // The match is exact, case included: "d64" is refused as unsupported.
  if (form.format == "D64") {
    distribution.format = DistributionFormat::D64;
  } else if (form.format == "D81") {
    distribution.format = DistributionFormat::D81;
  } else {
    return std::unexpected("unsupported distribution format " + platform::quoted(form.format));
  }
  const std::string_view disk_name = trim(form.disk_name);
  if (disk_name.empty()) return std::unexpected(std::string("Distribution disk name is blank"));
  const std::string_view disk_id = trim(form.disk_id);
  // Counted after trimming, so " 2A " passes with 2 while "A" fails with 1.
  if (characters(disk_id) != 2) {
    return std::unexpected(std::string("Distribution disk ID must contain exactly two characters"));
  }
  // The disk name's length and characters are the image writer's to check.
  distribution.disk_name = disk_name;
  distribution.disk_id = disk_id;
  distribution.program_name = trimmed_or_none(form.program_name);
  return distribution;
}

}  // namespace

std::expected<Target, std::string> validate_target(const target_page::TargetForm& form,
                                                   const Target& stored) {
  auto assets = assets_of(form);
  if (!assets) return std::unexpected(std::move(assets.error()));
  std::optional<Distribution> distribution;
  if (form.distribution) {
    auto made = distribution_of(*form.distribution);
    if (!made) return std::unexpected(std::move(made.error()));
    distribution = std::move(*made);
  }
  std::vector<Path> source_roots;
  for (std::size_t n = 0; n < form.include_paths.size(); ++n) {
    const std::string& text = form.include_paths[n].text;
    // Trimming serves only the blank test; the path is kept as typed, outer spaces included.
    if (zqm::unicode::is_blank(text)) {
      return std::unexpected("Include search path " + std::to_string(n + 1) +
                             " is blank; enter a folder or remove the row");
    }
    source_roots.emplace_back(text);
  }

  // Fields not assigned below keep what with_toolchain returns. The form's name is not read here,
  // so editing it does not rename the target.
  Target target = with_toolchain(stored, form.toolchain);
  target.entry = Path(std::string(trim(form.entry)));
  target.run_target = form.run_target;
  target.run_arguments = form.run_arguments;
  target.assets = std::move(*assets);
  target.distribution = std::move(distribution);
  target.source_roots = std::move(source_roots);
  target.settings = form.settings;
  // A default command and a blank one are both stored as none; only a command of the user's own is
  // written out, trimmed.
  target.command = command_is_default(form) ? std::nullopt : trimmed_or_none(form.command);
  return target;
}

// With no built-in adapter for the toolchain there is no default to compare with, so the answer is
// false and validate_target keeps any command typed.
bool command_is_default(const target_page::TargetForm& form) {
  const toolchains::ToolchainAdapter* adapter = toolchains::builtin_toolchain(form.toolchain);
  return adapter != nullptr && trim(form.command) == adapter->default_command();
}

}  // namespace project
