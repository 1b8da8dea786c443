/*
 * Loads a project's manifest, edits its target list in memory and writes it back while guarding
 * against changes made on disk in between. `load_folder` keeps the exact bytes it read;
 * `write_manifest` compares them with the file again and refuses to write if they differ. Most
 * target edits build a changed copy and hand it to `commit`, which runs `validate_manifest` before
 * replacing the original, so a refused edit leaves the manifest as it was. Targets are referred to
 * by name, so the functions that work on the active target look it up afresh in the manifest. The
 * settings functions at the end read and change single fields in the JSON object stored for each
 * tool.
 */
#include "tollix/src/project/project.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/src/files.hpp"
#include "platform/src/invariant.hpp"
#include "platform/src/quoted.hpp"
#include "zqm-core/src/unicode.hpp"

namespace project {
namespace {

// Far beyond any real project file; a larger one is refused rather than read whole.
constexpr std::size_t kManifestLimit = 16 * 1024 * 1024;

// Wraps one of the `error` structs so that it converts to a `ProjectResult` of any value type.
std::unexpected<ProjectError> failed(auto kind) {
  return std::unexpected(ProjectError{std::move(kind)});
}

bool has_target(const ProjectManifest& manifest, std::string_view name) {
  return std::ranges::any_of(manifest.targets, [&](const Target& t) { return t.name == name; });
}

// Replaces the manifest by the edited copy when the copy passes the check.
ProjectResult<void> commit(ProjectManifest& manifest, ProjectManifest copy) {
  // The whole copy is checked, not just the edit, so a manifest that was already invalid refuses
  // an unrelated change too.
  if (auto ok = validate_manifest(copy); !ok) return ok;
  manifest = std::move(copy);
  return {};
}

// "{base}{counter}" for the first counter from 2 on that no target has.
std::string free_name(const ProjectManifest& manifest, const std::string& base) {
  // Ends because the target list is finite. With "game" and "game 2" present, the base "game "
  // gives "game 3".
  for (std::uint32_t n = 2;; ++n) {
    std::string name = base + std::to_string(n);
    if (!has_target(manifest, name)) return name;
  }
}

ProjectManifest default_manifest(const Path& canonical, bool canonicalised) {
  Target target;
  target.name = "c64-assembly";
  target.machine = "c64";
  target.language = "6502-assembly";
  target.dialect = "kickassembler";
  target.toolchain = "kickassembler";
  target.run_target = "vice-x64sc";
  target.entry = "main.asm";
  ProjectManifest manifest;
  const std::string last = canonical.filename().string();
  // The last component is empty for a root folder, and `canonical` itself is empty when resolving
  // failed; both give "untitled".
  manifest.name = canonicalised && !last.empty() ? last : "untitled";
  manifest.default_target = target.name;
  manifest.targets.push_back(std::move(target));
  return manifest;
}

}  // namespace

std::string ProjectError::text() const {
  // One overload for each alternative of `kind`: an alternative added to the variant needs its own
  // here before `std::visit` compiles.
  struct Visit {
    std::string operator()(const error::Io& e) const { return "cannot read manifest: " + e.error; }
    std::string operator()(const error::Parse& e) const {
      return "cannot parse manifest: " + e.error;
    }
    std::string operator()(const error::UnsupportedVersion& e) const {
      return "manifest version " + std::to_string(e.version) +
             " is not supported (this build reads 1)";
    }
    std::string operator()(const error::NoTargets&) const { return "manifest defines no targets"; }
    std::string operator()(const error::DuplicateTarget& e) const {
      return "duplicate target name " + platform::quoted(e.name);
    }
    std::string operator()(const error::MissingDefault& e) const {
      return "default target " + platform::quoted(e.name) + " is not in the target list";
    }
    std::string operator()(const error::UnknownTarget& e) const {
      return "unknown target " + platform::quoted(e.name);
    }
    std::string operator()(const error::LastTarget&) const {
      return "cannot remove the last target";
    }
    std::string operator()(const error::BlankName&) const {
      return "name cannot be empty or whitespace";
    }
  };
  return std::visit(Visit{}, kind);
}

// The order of the checks decides which error is reported when several apply; only the first is
// returned.
ProjectResult<void> validate_manifest(const ProjectManifest& manifest) {
  if (manifest.version != 1) return failed(error::UnsupportedVersion{manifest.version});
  if (manifest.targets.empty()) return failed(error::NoTargets{});
  // Each name is compared with the ones before it, so index 0 needs no turn of its own.
  for (std::size_t i = 1; i < manifest.targets.size(); ++i) {
    const std::string& name = manifest.targets[i].name;
    for (std::size_t j = 0; j < i; ++j)
      if (manifest.targets[j].name == name) return failed(error::DuplicateTarget{name});
  }
  if (!has_target(manifest, manifest.default_target))
    return failed(error::MissingDefault{manifest.default_target});
  return {};
}

ProjectResult<OpenProject> load_folder(const Path& given) {
  // An empty path has no directory to test, so it stands for the current folder, as "." does.
  const Path path = given.empty() ? Path(".") : given;
  std::error_code ec;
  Path folder = path;
  Path file = path / kProjectFile;
  // A path that is not a directory is taken as the project file itself:
  // /work/game/vessmer-project.json gives the folder /work/game, and a bare file name gives ".".
  if (!std::filesystem::is_directory(path, ec)) {
    file = path;
    folder = path.has_parent_path() ? path.parent_path() : Path(".");
  }
  const Path canonical = std::filesystem::canonical(folder, ec);
  // On failure `canonical` is empty, so the folder falls back to the path as given and the default
  // manifest is told not to take its name from it.
  const bool canonicalised = !ec;
  OpenProject project;
  project.folder = canonicalised ? canonical : folder;
  struct stat info {};
  // This return leaves `manifest_bytes` absent and `manifest_on_disk` false. A later
  // `write_manifest` then goes ahead only if there is still no project file.
  if (::stat(file.c_str(), &info) != 0) {
    project.manifest = default_manifest(canonical, canonicalised);
    return project;
  }
  auto bytes = platform::files::read_file(file.string(), kManifestLimit);
  if (!bytes) return failed(error::Io{bytes.error().message});
  auto manifest = ProjectManifest::deserialize(*bytes);
  if (!manifest) return failed(error::Parse{manifest.error()});
  // Rewrapped because the check gives a `ProjectResult<void>`, a different type from this
  // function's result.
  if (auto ok = validate_manifest(*manifest); !ok) return std::unexpected(ok.error());
  project.manifest = std::move(*manifest);
  // Kept byte for byte rather than serialized again: a hand-formatted file may differ from our own
  // output, and `write_manifest` would then see a change nobody made.
  project.manifest_bytes = std::move(*bytes);
  project.manifest_on_disk = true;
  return project;
}

std::expected<OpenedFolder, std::string> open_folder(std::optional<Path> path) {
  auto loaded = load_folder(path.value_or(Path(".")));
  if (!loaded) return std::unexpected(loaded.error().text());
  const bool on_disk = loaded->manifest_on_disk;
  return OpenedFolder{std::move(*loaded), on_disk};
}

// Gives only parse errors; a caller that needs a usable target list must run `validate_manifest`
// itself.
std::expected<ProjectManifest, std::string> parse_manifest(std::string_view text) {
  return ProjectManifest::deserialize(text);
}

std::expected<void, std::string> write_manifest(OpenProject& project) {
  const std::string path = (project.folder / kProjectFile).string();
  std::optional<std::string> current;
  // Only a file that is not found counts as absent. Any other read error stops the save, since the
  // contents could not be compared.
  if (auto bytes = platform::files::read_file(path, kManifestLimit)) {
    current = std::move(*bytes);
  } else if (bytes.error().kind != platform::OsErrorKind::NotFound) {
    return std::unexpected("cannot read manifest before writing: " + bytes.error().message);
  }
  // Comparing the optionals covers three cases at once: the file was changed, it was deleted since
  // it was read, or it appeared where there was none. Two absent values are equal, which lets the
  // first save of a new project through.
  if (current != project.manifest_bytes) {
    return std::unexpected(std::string(kProjectFile) +
                           " changed on disk since Tollix read it (a pull, or another editor?). "
                           "Nothing was saved: reopen the project, then make the change again.");
  }
  // Done before the file is touched, so a manifest that cannot be serialized leaves the disk as it
  // is.
  auto text = serialize(project.manifest);
  if (!text) return std::unexpected("cannot serialize manifest: " + text.error());
  // Through a synced sibling and a rename: a crash or a full disk never leaves the one file
  // that defines the project short or empty.
  if (auto written = platform::files::replace_file(path, *text, 0644, "vessmer-project");
      !written) {
    return std::unexpected("cannot write manifest: " + written.error().message);
  }
  // Set only after the write succeeded; the next save compares the file with these bytes and would
  // otherwise refuse our own output as a foreign change.
  project.manifest_bytes = std::move(*text);
  return {};
}

std::expected<void, std::string> save_manifest(OpenProject& project, ProjectManifest before) {
  // Remembered because a project that was never saved must go back to false when its first write
  // fails, while one read from disk must stay true.
  const bool was_on_disk = project.manifest_on_disk;
  project.manifest_on_disk = true;
  auto written = write_manifest(project);
  if (!written) {
    project.manifest = std::move(before);
    project.manifest_on_disk = was_on_disk;
  }
  return written;
}

ProjectResult<void> add_target(ProjectManifest& manifest, Target target) {
  // `validate_manifest` does not look for blank names, so this is the check that keeps them out of
  // the list.
  if (zqm::unicode::is_blank(target.name)) return failed(error::BlankName{});
  if (has_target(manifest, target.name)) return failed(error::DuplicateTarget{target.name});
  ProjectManifest copy = manifest;
  copy.targets.push_back(std::move(target));
  return commit(manifest, std::move(copy));
}

// The new target takes the default target's machine, language, tools and entry, but not its
// distribution. A default named "c64-assembly" gives "c64-assembly 2".
ProjectResult<std::string> new_target(ProjectManifest& manifest) {
  const Target* base = find_target(manifest, manifest.default_target);
  if (base == nullptr) return failed(error::MissingDefault{manifest.default_target});
  Target target;
  target.name = free_name(manifest, base->name + " ");
  target.machine = base->machine;
  target.language = base->language;
  target.dialect = base->dialect;
  target.toolchain = base->toolchain;
  target.run_target = base->run_target;
  target.entry = base->entry;
  // Copied before `target` is moved away. `base` points into the manifest's list, which
  // `add_target` replaces, so it must not be used after that call.
  std::string name = target.name;
  if (auto ok = add_target(manifest, std::move(target)); !ok) return std::unexpected(ok.error());
  return name;
}

// Unlike `new_target`, this copies the source whole, including its distribution.
ProjectResult<std::string> duplicate_target(ProjectManifest& manifest, const std::string& name) {
  const Target* source = find_target(manifest, name);
  if (source == nullptr) return failed(error::UnknownTarget{name});
  Target copy = *source;
  // "game" becomes "game copy"; if that is taken, counting starts at "game copy 2".
  copy.name =
      has_target(manifest, name + " copy") ? free_name(manifest, name + " copy ") : name + " copy";
  std::string copy_name = copy.name;
  if (auto ok = add_target(manifest, std::move(copy)); !ok) return std::unexpected(ok.error());
  return copy_name;
}

ProjectResult<void> set_default_target(ProjectManifest& manifest, const std::string& name) {
  // Checked here so that the caller gets an unknown target; `commit` would report the same name as
  // a missing default.
  if (!has_target(manifest, name)) return failed(error::UnknownTarget{name});
  ProjectManifest copy = manifest;
  copy.default_target = name;
  return commit(manifest, std::move(copy));
}

// Changes the target in place without `commit`: entries are not part of what `validate_manifest`
// checks. An empty path is reported as a blank name.
ProjectResult<bool> set_target_entry(ProjectManifest& manifest, const std::string& name,
                                     const Path& path) {
  if (path.empty()) return failed(error::BlankName{});
  const auto found = std::ranges::find(manifest.targets, name, &Target::name);
  if (found == manifest.targets.end()) return failed(error::UnknownTarget{name});
  // False tells the caller that nothing changed and there is nothing new to save.
  if (found->entry == path) return false;
  found->entry = path;
  return true;
}

ProjectResult<void> remove_target_from(ProjectManifest& manifest, const std::string& name) {
  if (!has_target(manifest, name)) return failed(error::UnknownTarget{name});
  // Gives the error that fits a removal; `commit` would only say that the manifest defines no
  // targets.
  if (manifest.targets.size() == 1) return failed(error::LastTarget{});
  ProjectManifest copy = manifest;
  std::erase_if(copy.targets, [&](const Target& t) { return t.name == name; });
  // The default must move before `commit`, which refuses a default that is not in the list. Names
  // are unique and there were at least two targets, so one is left: removing the default "a" from
  // a, b, c makes "b" the default.
  if (copy.default_target == name) copy.default_target = copy.targets.front().name;
  return commit(manifest, std::move(copy));
}

ProjectResult<std::pair<std::string, std::string>> rename_target(ProjectManifest& manifest,
                                                                 const std::string& current,
                                                                 const std::string& edited) {
  if (zqm::unicode::is_blank(edited)) return failed(error::BlankName{});
  if (!has_target(manifest, current)) return failed(error::UnknownTarget{current});
  // Has to come before the duplicate test, where an unchanged name would collide with itself.
  if (edited == current) {
    if (auto ok = validate_manifest(manifest); !ok) return std::unexpected(ok.error());
    return std::pair{current, edited};
  }
  if (has_target(manifest, edited)) return failed(error::DuplicateTarget{edited});
  ProjectManifest copy = manifest;
  for (Target& t : copy.targets)
    if (t.name == current) t.name = edited;
  // If the default kept the old name, `commit` would fail with a missing default.
  if (copy.default_target == current) copy.default_target = edited;
  if (auto ok = commit(manifest, std::move(copy)); !ok) return std::unexpected(ok.error());
  return std::pair{current, edited};
}

// The pointer refers into the manifest's own list, so it holds only until the list is changed or
// the manifest replaced. Null when no target has the name.
const Target* find_target(const ProjectManifest& manifest, const std::string& name) {
  const auto found = std::ranges::find(manifest.targets, name, &Target::name);
  return found == manifest.targets.end() ? nullptr : &*found;
}

bool target_by_name(const OpenProject& project, const std::string& name, std::string& slot) {
  if (find_target(project.manifest, name) == nullptr) return false;
  slot = name;
  return true;
}

bool select_target(std::optional<std::string>& active, const OpenProject& project,
                   const std::string& name) {
  // An unknown name leaves the earlier selection in place.
  if (find_target(project.manifest, name) == nullptr) return false;
  active = name;
  return true;
}

const Target& active_target_ref(const std::optional<std::string>& active,
                                const OpenProject& project) {
  // Null both when no target is active and when the active name is no longer in the manifest, so
  // code that renames or removes the active target must update `active` before this is called.
  const Target* target = active ? find_target(project.manifest, *active) : nullptr;
  ZQM_INVARIANT(target != nullptr, "active target validated against the manifest");
  return *target;
}

void next_target_name(std::optional<std::string>& active, const OpenProject& project) {
  const auto& targets = project.manifest.targets;
  ZQM_INVARIANT(!targets.empty(), "a checked manifest has targets");
  // An absent or unknown name is treated as index 0, so the step below starts from the first
  // target.
  const auto found = active ? std::ranges::find(targets, *active, &Target::name) : targets.end();
  const std::size_t at =
      found == targets.end() ? 0 : static_cast<std::size_t>(found - targets.begin());
  // With 3 targets, index 2 goes to (2 + 1) % 3 = 0. A single target stays active.
  active = targets[(at + 1) % targets.size()].name;
}

Target with_toolchain(const Target& target, std::string_view toolchain) {
  // One row is a machine and toolchain with the language and dialect they imply. The machine
  // matters: "acme" means "6502-acme-assembly" on "c64" but "45gs02-assembly" on "mega65".
  struct Pair {
    std::string_view machine, toolchain, language, dialect;
  };
  static constexpr std::array<Pair, 7> kTemplates = {{
      {"c64", "kickassembler", "6502-assembly", "kickassembler"},
      {"c64", "acme", "6502-acme-assembly", "acme"},
      {"c64", "petcat", "basic", "commodore-basic-v2"},
      {"mega65", "acme", "45gs02-assembly", "acme"},
      {"mega65", "petcat", "basic-65", "basic-65"},
      {"amiga", "vasm", "68000-assembly", "vasm-mot"},
      {"amiga", "vbcc", "c", "c"},
  }};
  Target copy = target;
  // Choosing the toolchain already in use must not reset a language or dialect that differs from
  // the table.
  if (toolchain == target.toolchain) return copy;
  for (const Pair& pair : kTemplates) {
    if (pair.machine == target.machine && pair.toolchain == toolchain) {
      copy.language = pair.language;
      copy.dialect = pair.dialect;
    }
  }
  // Set even when no row matched; language and dialect then stay as they were. The run target is
  // not touched in either case.
  copy.toolchain = toolchain;
  return copy;
}

std::optional<std::vector<std::string>> used_toolchains(const OpenProject* project) {
  // No project gives no value, which a caller can tell apart from a project whose list is empty.
  if (project == nullptr) return std::nullopt;
  std::vector<std::string> ids;
  const auto add = [&](const std::string& id) {
    // The linear search keeps first-seen order. Two targets that share "kickassembler" and
    // "vice-x64sc" give those two ids once each.
    if (std::ranges::find(ids, id) == ids.end()) ids.push_back(id);
  };
  for (const Target& t : project->manifest.targets) {
    add(t.toolchain);
    add(t.run_target);
  }
  return ids;
}

std::optional<Distribution> distribution_or_default(const Target& target) {
  if (target.distribution) return target.distribution;
  // Other machines get no default, so for them only a distribution set on the target itself
  // counts.
  if (target.machine != "c64" && target.machine != "mega65") return std::nullopt;
  std::string disk_name;
  for (const char c : target.name) {
    // The character functions need an unsigned value, since a negative `char` is undefined for
    // them. The limit of 16 counts kept characters, not those read: "c64-assembly" becomes
    // "C64ASSEMBLY".
    const auto u = static_cast<unsigned char>(c);
    if ((std::isalnum(u) || c == ' ') && disk_name.size() < 16)
      disk_name.push_back(static_cast<char>(std::toupper(u)));
  }
  // Reached when no character was kept, as for a target named "--".
  if (disk_name.empty()) disk_name = "VESSMER";
  return Distribution{target.machine == "c64" ? DistributionFormat::D64 : DistributionFormat::D81,
                      disk_name, "ZQ", std::nullopt};
}

}  // namespace project

namespace settings_map {

std::optional<std::string> get_str(const project::SettingsMap& settings, std::string_view tool,
                                   std::string_view key) {
  const auto entry = settings.find(std::string(tool));
  // A tool entry that is not an object reads as unset rather than as an error, the same as a
  // missing one.
  if (entry == settings.end() || !entry->second.is_object()) return std::nullopt;
  const zqm::json::Value* value = zqm::json::find(*entry->second.object(), key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string_view trimmed = zqm::unicode::trim(*value->string());
  if (trimmed.empty()) return std::nullopt;
  // Returned as an own string, so the result does not depend on the settings staying unchanged.
  return std::string(trimmed);
}

// Stores a JSON value of any kind, though `get_str` gives back only strings that are not blank.
void set_str(project::SettingsMap& settings, std::string_view tool, std::string_view key,
             std::optional<zqm::json::Value> value) {
  const std::string tool_id(tool);
  auto entry = settings.find(tool_id);
  if (value) {
    // A new tool starts with an empty object so that the field can be added below.
    if (entry == settings.end())
      entry = settings.emplace(tool_id, zqm::json::Value(zqm::json::Object{})).first;
    zqm::json::Object* fields = entry->second.object();
    if (fields == nullptr) return;
    if (zqm::json::Value* slot = zqm::json::find(*fields, key)) {
      *slot = std::move(*value);
    } else {
      fields->emplace_back(std::string(key), std::move(*value));
      // Sorting after an append puts the fields in key order, whatever order they were set in.
      // Overwriting an existing field changes no key and needs no sort.
      std::ranges::sort(*fields, {}, &zqm::json::Member::first);
    }
    return;
  }
  if (entry == settings.end()) return;
  zqm::json::Object* fields = entry->second.object();
  if (fields == nullptr) return;
  std::erase_if(*fields, [&](const zqm::json::Member& m) { return m.first == key; });
  // Only the fields changed above, so `entry` is still valid for the erase. Removing a tool's last
  // field removes the tool, so no empty object stays behind.
  if (fields->empty()) settings.erase(entry);
}

}  // namespace settings_map
