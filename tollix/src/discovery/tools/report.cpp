/*
 * Turns findings into plain text. report_text runs the discovery and passes its result to
 * format_report, which writes the searched folders and then one block per finding through
 * finding_line. A block starts with a padded state word, and further lines are indented; a ready
 * finding with a path also gets the setting it would suggest.
 */
#include "tollix/src/discovery/tools/report.hpp"

#include "tollix/src/discovery/java/java.hpp"
#include "tollix/src/discovery/tested_versions.hpp"

namespace discovery {
namespace {

namespace st = tool_state;

constexpr std::string_view kIndent = "           ";  // eleven blanks

// Pads to nine characters so the names line up: "OK" gets seven blanks, "TOO OLD" two. A longer
// word would be cut.
std::string word(std::string_view text) {
  std::string padded(text);
  padded.resize(9, ' ');
  return padded;
}

std::string shown(const std::filesystem::path& path) {
  return path.string();
}

std::string ok_detail(const KnownTool& entry, const std::optional<std::string>& version) {
  if (!version) return {};
  const std::optional<std::string_view> tested =
      manifest::tested_version(entry.adapter_id, entry.field_key);
  if (!tested) return " " + *version;
  // The comparison is of text, not of version numbers: against a tested "3.9", a printed "3.9.0"
  // is named as different.
  if (*version == *tested) return " " + *version + " (the version we tested)";
  return " " + *version + " — we captured our output handling against " + std::string(*tested);
}

// Keeps a multi-line output inside its one report line: "a", newline, "b" becomes "a / b".
std::string one_line(std::string_view output) {
  std::string line;
  for (const char c : output) {
    if (c == '\n') {
      line += " / ";
    } else {
      line += c;
    }
  }
  return line;
}

// Each state has its own members, so the branches are chosen at compile time and only the matching
// one is compiled for a type. The last branch takes whatever is not named before it, so a state
// added to the variant would be reported as MISSING until it gets a branch. The entry pointer must
// not be null.
std::string finding_line(const ToolFinding& finding) {
  const KnownTool& entry = *finding.entry;
  const std::string name(entry.name);
  const std::string next = "\n" + std::string(kIndent);
  return std::visit(
      [&](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, st::Ok>) {
          return word("OK") + name + ok_detail(entry, s.version) + next + shown(s.path);
        } else if constexpr (std::is_same_v<S, st::Found>) {
          return word("FOUND") + name + " — " + s.note + next + shown(s.path);
        } else if constexpr (std::is_same_v<S, st::NotIt>) {
          return word("NOT IT") + name + " — a file is here and it is not the tool" + next +
                 shown(s.path) + next + "it said: " + one_line(s.output);
        } else if constexpr (std::is_same_v<S, st::Broken>) {
          return word("BROKEN") + name + " — found it, could not run it: " + s.reason + next +
                 shown(s.path);
        } else if constexpr (std::is_same_v<S, st::NoJava>) {
          return word("NO JAVA") + name +
                 " — this computer has no Java runtime. Install Temurin 21 (" +
                 std::string(kTemurinSite) + ") and run this again" + next + shown(s.path);
        } else if constexpr (std::is_same_v<S, st::TooOld>) {
          const std::string version = s.version ? " " + *s.version : std::string();
          return word("TOO OLD") + name + version + " — " + java::too_old_text(s.version) + next +
                 shown(s.path);
        } else if constexpr (std::is_same_v<S, st::Blocked>) {
          return word("BLOCKED") + name +
                 " — macOS blocked it: it was downloaded in a browser and still carries the "
                 "download flag. To allow it: xattr -dr com.apple.quarantine \"" +
                 shown(s.bundle) + "\"" + next + shown(s.path);
        } else {
          return word("MISSING") + name + " — not installed";
        }
      },
      finding.state);
}

}  // namespace

std::string report_text(const SearchLocations& locations,
                        std::span<const ToolLocation> configured) {
  const std::vector<ToolFinding> findings = discover_all(locations, configured);
  return format_report(locations, findings);
}

std::string format_report(const SearchLocations& locations, std::span<const ToolFinding> findings) {
  std::string text = "Tollix — tool discovery\n\nSearched:\n";
  for (const std::filesystem::path& folder : locations.folders) text += "  " + shown(folder) + "\n";
  // This depends on whether PATH was set, not on whether the search had to go that far.
  text += locations.path_variable ? "  …then PATH\n\n" : "  (PATH not consulted)\n\n";
  for (const ToolFinding& finding : findings) {
    text += finding_line(finding) + "\n";
    const std::optional<std::filesystem::path> path =
        finding.ready() ? state_path(finding.state) : std::nullopt;
    // An acme found at /usr/local/bin/acme gives "would suggest tools.acme.program =
    // /usr/local/bin/acme".
    if (path) {
      text += std::string(kIndent) + "would suggest tools." +
              std::string(finding.entry->adapter_id) + "." + std::string(finding.entry->field_key) +
              " = " + shown(*path) + "\n";
    }
  }
  return text;
}

}  // namespace discovery
