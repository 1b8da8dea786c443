/*
 * Builds the ordered folder list, then settles a state for each known tool. A configured entry
 * goes to check_configured_path and is final, with no fall back to the search; otherwise
 * search_tool takes the first file the folders give. Both end in probe_tool when the tool has a
 * Run probe, and in Found with a note when it has not. probe_tool starts the file in a scratch
 * folder and probe_state judges the printed text. The configured locations travel along the whole
 * way because a probe that runs through Java needs the Java setting too.
 */
#include "tollix/src/discovery/tools/discovery.hpp"

#include <algorithm>
#include <system_error>

#include "platform/src/files.hpp"
#include "platform/src/process.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/discovery/java/java.hpp"
#include "tollix/src/discovery/probe_candidates.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/unicode.hpp"

namespace discovery {
namespace {

namespace fs = std::filesystem;
namespace st = tool_state;

// The folder's entries in the order the file system gives them; nothing when it cannot be
// listed, and an entry that cannot be read is passed over.
std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return found;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    // An error while advancing ends the listing; the entries read so far are still returned.
    if (error) break;
    found.push_back(it->path());
  }
  return found;
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Adds, for each unpacked install, the folders where pinned programs sit and then the install
// folder itself. Pins are not matched to installs: with a member "bin/tool", every install gets
// its "bin" listed, whether or not that folder exists. A member without a folder part adds nothing
// of its own.
void install_folders(SearchLocations& out, const SearchRoots& roots) {
  for (const fs::path& root : roots.install_roots) {
    for (const fs::path& entry : entries(root)) {
      // A name with a leading dot is an install still being unpacked (or something hidden):
      // proving a half-unpacked program would record it as installed.
      if (entry.filename().native().starts_with('.') || !is_folder(entry)) continue;
      for (const manifest::ToolPin& pin : roots.pins) {
        const fs::path parent = fs::path(pin.member).parent_path();
        if (!parent.empty()) out.folders.push_back(entry / parent);
      }
      out.folders.push_back(entry);
    }
  }
}

void application_bundles(SearchLocations& out, const SearchRoots& roots) {
  std::vector<fs::path> bases{"/Applications"};
  if (roots.home) bases.push_back(*roots.home / "Applications");
  const struct {
    std::vector<std::string_view> bundles;
    std::string_view inner;
  } groups[] = {
      {{"M65Connect.app"}, "Contents/Resources"}, {{"xmega65.app", "Xemu.app"}, "Contents/MacOS"},
      {{"FS-UAE.app"}, "Contents/MacOS"},         {{"FS-UAE Launcher.app"}, "Contents/MacOS"},
      {{"Amiberry.app"}, "Contents/MacOS"},
  };
  // The order is group, then base, then bundle. For the second group that means both bundles under
  // /Applications come before the same two under the home folder.
  for (const auto& group : groups) {
    for (const fs::path& base : bases) {
      for (const std::string_view bundle : group.bundles) {
        out.folders.push_back(base / bundle / group.inner);
      }
    }
  }
}

// Takes folders exactly two levels below "retro". A folder retro/a/b gives retro/a/b/bin, if
// present, and then retro/a/b, so a program in "bin" is met first. A plain file at the first level
// yields no entries and drops out.
void own_tool_tree(SearchLocations& out, const fs::path& home) {
  for (const fs::path& first : entries(home / "retro")) {
    for (const fs::path& second : entries(first)) {
      if (!is_folder(second)) continue;
      if (is_folder(second / "bin")) out.folders.push_back(second / "bin");
      out.folders.push_back(second);
    }
  }
}

void java_installations(SearchLocations& out, const SearchRoots& roots) {
  for (const fs::path& jvm : entries("/Library/Java/JavaVirtualMachines")) {
    if (is_folder(jvm / "Contents/Home/bin")) out.folders.push_back(jvm / "Contents/Home/bin");
  }
  // Debian's Java packages each keep their runtime under /usr/lib/jvm/<name>/bin.
  std::vector<fs::path> debian = entries(roots.debian_jvms);
  // Directory order is unspecified, so sorting makes the search order repeatable. It is by path
  // text, not by version; find_runtime goes on past a runtime that is too old.
  std::ranges::sort(debian);
  for (const fs::path& jvm : debian) {
    if (is_folder(jvm / "bin")) out.folders.push_back(jvm / "bin");
  }
}

// Both names must match exactly, and the first of several matching entries wins. The result points
// into the caller's span, so it is valid only as long as that storage.
const ToolLocation* configured_entry(std::span<const ToolLocation> configured,
                                     std::string_view tool, std::string_view field) {
  for (const ToolLocation& location : configured) {
    if (location.tool == tool && location.field == field) return &location;
  }
  return nullptr;
}

// The probe changes the working folder, so a relative path has to be fixed against the current one
// first. An empty path, or one that cannot be made absolute, comes back as given.
fs::path absolute_or_given(const fs::path& path) {
  if (path.empty() || path.is_absolute()) return path;
  std::error_code error;
  fs::path made = fs::absolute(path, error);
  return error ? path : made;
}

// The Java program a KickAssembler probe starts: the configured one, else the one the
// workbench installed, else "java" from PATH (`defaulted`). An error is the Broken reason.
std::expected<fs::path, std::string> java_program(std::span<const ToolLocation> configured,
                                                  bool& defaulted) {
  // The configured and the managed setting are collected separately and passed on together, so
  // resolve_tool_path settles which one counts. A setup document that cannot be loaded ends the
  // probe even when a Java is configured.
  std::optional<std::string> chosen;
  if (const ToolLocation* entry = configured_entry(configured, "kickassembler", "java"))
    chosen = entry->path.string();
  auto document = setup_store::load(setup_store::default_path());
  if (!document) return std::unexpected(document.error().text());
  const std::optional<std::string> managed =
      setup_store::managed_tool_setting(*document, "kickassembler", "java");
  auto resolved = setup_store::resolve_tool_path("kickassembler", chosen, managed, "Machine");
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  defaulted = !*resolved;
  // The name stays bare on purpose: made absolute, it would mean a file called "java" in the
  // current folder.
  if (!*resolved) return fs::path("java");
  return absolute_or_given(fs::path(**resolved));
}

ToolState probe_state(const tool_probe::Run& probe, const fs::path& target,
                      std::string_view output) {
  // This test comes before the banner, so output holding both texts counts as a missing runtime
  // and not as a working tool.
  if (output.contains("Unable to locate a Java Runtime")) return st::NoJava{target};
  // The banner may stand anywhere in the output and must match in case. An empty banner would
  // match every output. The exit code plays no part.
  if (output.contains(probe.banner)) return st::Ok{target, cut_version(output, probe.version)};
  std::string lines;
  for (const std::string& line : probe_output_lines(output)) {
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
  return st::NotIt{target, std::move(lines)};
}

// The tool's search: the list's folders, then PATH's when PATH is set, with its file names.
ProbeCandidates search_candidates(const KnownTool& tool, const SearchLocations& locations) {
  // Without a PATH value the sequence ends after the listed folders. The order of file_names
  // carries over, which decides between two names present in the same folder.
  ProbeCandidates candidates{.listed = locations.folders, .path_value = locations.path_variable};
  for (const std::string_view name : tool.file_names) {
    for (std::string& each : executable_name(name))
      candidates.program_names.push_back(std::move(each));
  }
  return candidates;
}

}  // namespace

SearchLocations search_locations() {
  SearchRoots roots;
  if (auto data = manifest::data_root()) roots.install_roots.push_back(*data / "tools");
  if (auto programs = manifest::install_root()) roots.install_roots.push_back(*programs);
  roots.home = config::home_dir();
  // An unset PATH stays none and is not consulted. A set but empty PATH is kept as a value, yet
  // splits into no folders.
  if (const char* path = std::getenv("PATH")) roots.path_variable = path;
  roots.pins = manifest::hosted::pins_in_force();
  return search_locations(roots);
}

SearchLocations search_locations(const SearchRoots& roots) {
  // The order of these calls is the search priority: a tool installed by the workbench is met
  // before an application bundle, that before the package folders, and PATH comes last. Moving a
  // call changes which copy is found.
  SearchLocations out;
  install_folders(out, roots);
  application_bundles(out, roots);
  for (const std::string_view folder : {"/opt/homebrew/bin", "/usr/local/bin"})
    out.folders.emplace_back(folder);
  if (roots.home) {
    out.folders.push_back(*roots.home / "bin");
    out.folders.push_back(*roots.home / ".local/bin");
    own_tool_tree(out, *roots.home);
  }
  java_installations(out, roots);
  out.path_variable = roots.path_variable;
  return out;
}

std::vector<ToolFinding> discover_all(const SearchLocations& locations,
                                      std::span<const ToolLocation> configured) {
  // Each finding points at its catalogue entry instead of copying it, so the entries must outlive
  // the findings.
  std::vector<ToolFinding> findings;
  for (const KnownTool& tool : known_tools())
    findings.push_back({&tool, discover_one(tool, locations, configured)});

  // x64sc prints no version; the petcat beside it in the same bin/ is the same VICE.
  const auto vice = std::ranges::find_if(findings, [](const ToolFinding& f) {
    return f.entry->adapter_id == "vice-x64sc" && std::holds_alternative<st::Found>(f.state);
  });
  if (vice == findings.end()) return findings;
  // Copied out because the state that holds this path is replaced below.
  const fs::path vice_path = std::get<st::Found>(vice->state).path;
  if (!vice_path.has_parent_path()) return findings;
  const fs::path candidate = vice_path.parent_path() / "petcat";
  for (const ToolFinding& finding : findings) {
    if (finding.entry->adapter_id != "petcat") continue;
    const auto* ok = std::get_if<st::Ok>(&finding.state);
    // A petcat already proven at this very path lends its version without a second run. One found
    // in another folder says nothing about this x64sc.
    if (ok != nullptr && ok->path == candidate) {
      vice->state = st::Ok{vice_path, ok->version};
      return findings;
    }
  }
  const KnownTool* petcat = known_tool("petcat", "program");
  if (petcat != nullptr && is_file(candidate)) {
    // The neighbouring petcat is run only to learn the version. Its result is not added to the
    // findings, and x64sc stays Found unless the run gives Ok.
    const ToolState beside = check_configured_path(*petcat, candidate, configured);
    if (const auto* ok = std::get_if<st::Ok>(&beside)) vice->state = st::Ok{vice_path, ok->version};
  }
  return findings;
}

ToolState discover_one(const KnownTool& tool, const SearchLocations& locations,
                       std::span<const ToolLocation> configured) {
  if (const ToolLocation* entry = configured_entry(configured, tool.adapter_id, tool.field_key))
    return check_configured_path(tool, entry->path, configured);
  return search_tool(tool, locations, configured);
}

ToolState check_configured_path(const KnownTool& tool, const fs::path& path,
                                std::span<const ToolLocation> configured) {
  // Links are followed, so a link to a regular file passes, while a folder or a dangling link is
  // Broken before anything is started.
  if (!is_file(path)) return st::Broken{path, std::string(kMissingConfigured)};
  if (const auto* run = std::get_if<tool_probe::Run>(&tool.probe)) {
    ToolState state = probe_tool(path, *run, configured);
    // Java has to pass a version rule as well as its banner. For example, a configured runtime
    // with version text "17.0.9" turns from Ok into TooOld.
    if (tool.adapter_id == "kickassembler" && tool.field_key == "java")
      return java::require_min_version(std::move(state));
    return state;
  }
  if (const auto* note = std::get_if<tool_probe::Note>(&tool.probe))
    return st::Found{path, std::string(note->text)};
  return st::Found{path, std::string(kUnverifiedNote)};
}

ToolState search_tool(const KnownTool& tool, const SearchLocations& locations,
                      std::span<const ToolLocation> configured) {
  ProbeCandidates candidates = search_candidates(tool, locations);
  const std::optional<fs::path> candidate = first_probe_hit(candidates);
  if (!candidate) return st::Missing{};
  if (const auto* run = std::get_if<tool_probe::Run>(&tool.probe)) {
    // Java alone may go past its first hit. The candidates are handed over by reference with their
    // position, so find_runtime continues after the folder that held the first one.
    if (tool.adapter_id == "kickassembler" && tool.field_key == "java") {
      return java::find_runtime(*candidate, candidates, [&](const fs::path& path) {
        return probe_tool(path, *run, configured);
      });
    }
    // Other tools are judged by the first file found: if it proves to be NotIt or Broken, later
    // folders are not tried.
    return probe_tool(*candidate, *run, configured);
  }
  if (const auto* note = std::get_if<tool_probe::Note>(&tool.probe))
    return st::Found{*candidate, std::string(note->text)};
  return st::Found{*candidate, std::string(kUnverifiedNote)};
}

ToolState probe_tool(const fs::path& path, const tool_probe::Run& probe,
                     std::span<const ToolLocation> configured, std::chrono::milliseconds limit) {
  // This must happen before the scratch folder becomes the working folder, or a relative path
  // would be looked up inside it.
  const fs::path target = absolute_or_given(path);
  platform::process::Command command;
  bool default_java = false;
  if (probe.via_java) {
    auto java = java_program(configured, default_java);
    if (!java) return st::Broken{target, std::move(java.error())};
    command.program = java->string();
    // For a jar the command becomes: java -jar <target> followed by the probe's arguments. The
    // states still name the jar, not the Java program.
    command.arguments = {"-jar", target.string()};
  } else {
    command.program = target.string();
  }
  for (const std::string_view arg : probe.args) command.arguments.emplace_back(arg);

  auto scratch = platform::files::make_private_folder("tlx-probe", {});
  if (!scratch) {
    return st::Broken{
        target, "could not make a scratch folder to run the check in: " + scratch.error().message};
  }
  // The folder goes whatever the outcome, with anything the program left in it.
  struct Scratch {
    // Being a local of probe_tool, the guard also cleans up on the early returns below. A failed
    // removal is ignored and does not change the probe's result.
    std::string path;
    ~Scratch() { static_cast<void>(platform::files::remove_tree(path)); }
  } const folder{*scratch};

  command.working_folder = folder.path;
  // The C locale keeps programs that honour it from translating messages, which matters because
  // the output is matched against fixed texts.
  command.environment.set("LC_ALL", "C");
  // A program that reads its input gets end of file at once instead of waiting for someone to
  // type.
  command.input = platform::process::Stream::Null;
  command.output = platform::process::Stream::Pipe;
  command.error = platform::process::Stream::Pipe;
  auto child = platform::process::spawn(command);
  if (!child) {
    const std::string& why = child.error().message;
    if (!probe.via_java) return st::Broken{target, why};
    // Only the fallback "java" may be reported as no Java at all. If a configured or managed Java
    // cannot be started, the state is Broken with the reason, so the setting can be corrected.
    if (default_java && child.error().kind == platform::OsErrorKind::NotFound)
      return st::NoJava{target};
    return st::Broken{target, "could not run java: " + why};
  }
  platform::process::RunOptions options;
  options.time_limit = limit;
  auto ran = platform::process::run_started(std::move(*child), command.program, options);
  if (!ran) return st::Broken{target, "could not wait for the probe: " + ran.error().message};
  if (ran->end != platform::process::RunEnd::Finished) {
    // The cast drops fractions: the default limit reads "20 seconds", and 1500 ms would read "1
    // seconds".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return st::Broken{target, "did not answer within " + std::to_string(seconds) + " seconds"};
  }
  // Standard output comes first and standard error after it, with no separator added, so a banner
  // is recognised on either stream.
  const std::string output = platform::utf8::lossy(ran->output) + platform::utf8::lossy(ran->error);
  return probe_state(probe, target, output);
}

std::vector<std::string> executable_name(std::string_view name) {
  return {std::string(name)};
}

}  // namespace discovery
