/*
 * Gathers the plain text of a problem report on a background job and brings it into the open
 * dialog. start_gathering hands the tools, the last build and the sources to a job that runs
 * problem_report and sends one string back, and mail_draft_status polls for that string.
 * report_body does the layout from its arguments alone and replaces the home folder as its last
 * step.
 */
#include "tollix/src/app/report.hpp"

#include <cstddef>
#include <utility>
#include <vector>
#include "tollix/src/discovery/tools/report.hpp"

#include "platform/src/utf8.hpp"
#include "zqm-core/src/config.hpp"
#include "zqm-core/src/unicode.hpp"

namespace report {
namespace {

constexpr std::size_t kBuildLinesShown = 60;

// The views point into the caller's buffer, so that buffer must outlive them. A final newline ends
// the last line and opens no empty one: "a\nb\n" gives two lines, "a\n\nb" gives three. A carriage
// return is stripped only in front of a newline.
std::vector<std::string_view> output_lines(std::string_view output) {
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Must come before the removal below: npos + 1 wraps to 0, nothing would be removed and the
    // loop would never end.
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return lines;
}

// Characters that end a path written in running text (and so may stand before or after one).
bool ends_path(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '"':
    case '\'':
    case '`':
    case '(':
    case ')':
    case '[':
    case ']':
    case '<':
    case '>':
    case '{':
    case '}':
    case ',':
    case ';':
    case ':':
    case '=':
    case '|':
      return true;
    default:
      // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char is
      // signed and would count as control characters.
      return static_cast<unsigned char>(c) < 0x20;
  }
}

// Every path that begins with the home folder's components gets "~" in their place.
std::string hide_home(std::string text, std::string_view home) {
  while (home.size() > 1 && home.ends_with('/')) home.remove_suffix(1);
  // The root as home would turn every absolute path into "~".
  if (home.empty() || home == "/") return text;
  std::string out;
  out.reserve(text.size());
  // `from` marks the end of what has been copied to `out`, `at` the match being tried. With a home
  // of /home/al, "/home/al/x" becomes "~/x", while "/srv/home/al" stays because the match does not
  // start a path.
  std::size_t from = 0;
  for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at)) {
    const std::size_t after = at + home.size();
    const bool starts = at == 0 || ends_path(text[at - 1]);
    const bool whole = after == text.size() || text[after] == '/' || ends_path(text[after]);
    if (!starts || !whole) {
      // `from` stays put, so the rejected match is copied along with the next stretch of text.
      ++at;
      continue;
    }
    out.append(text, from, at - from);
    out += '~';
    from = at = after;
  }
  out.append(text, from);
  return out;
}

// The same report `--discover` prints, over the tool locations the report was started with.
std::string tool_report(const std::vector<discovery::ToolLocation>& locations) {
  return discovery::report_text(discovery::search_locations(), locations);
}

std::string os_version_not_built() {
  return "the system line is not built yet";
}
std::string machine_model_not_built() {
  return "the machine line is not built yet";
}

}  // namespace

std::string report_body(const ReportDetails& details, const std::optional<std::string>& home) {
  std::string text = "What happened, and what did you expect instead?\n\n\n\n";
  text += "---- Details gathered by Tollix (edit or remove anything) ----\n\n";
  text += "Tollix:  " + details.version + "\n";
  text += "System:  " + details.system + "\n";
  text += "Machine: " + details.machine + "\n\n";
  // Trimmed so that one blank line follows the tools, however many newlines their text ended with.
  text += zqm::unicode::trim_end(details.tools);
  text += "\n\n";
  if (!details.last_build) {
    text += "Last build: none this session\n";
  } else {
    text += "Last build: " + details.last_build->status + "\n";
    const std::vector<std::string_view> lines = output_lines(details.last_build->output);
    // The end of the output is what stays: of 75 lines, `first` becomes 15 and the last 60 are
    // shown.
    std::size_t first = 0;
    if (lines.size() > kBuildLinesShown) {
      first = lines.size() - kBuildLinesShown;
      text += "(first " + std::to_string(first) + " lines left out)\n";
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
      text += lines[i];
      text += '\n';
    }
  }
  // Done on the finished text, so paths in the tools, the system lines and the build output are
  // all covered. A home that is unknown, empty or not valid UTF-8 leaves the text unchanged.
  if (home && !home->empty() && platform::utf8::valid(*home))
    return hide_home(std::move(text), *home);
  return text;
}

Sources default_sources() {
  return Sources{
      tool_report,
      [] { return config::home_dir(); },
      os_version_not_built,
      machine_model_not_built,
  };
}

// The sources run on the calling thread, which under start_gathering is the job's, so a source
// must not touch state that the UI thread changes.
std::string problem_report(const std::vector<discovery::ToolLocation>& tools,
                           const std::optional<LastBuild>& last_build, const Sources& sources) {
  ReportDetails details;
  details.tools = sources.tool_report(tools);
  const std::optional<std::filesystem::path> home = sources.home_dir();
  details.system = sources.os_version();
  details.machine = sources.machine_model();
  details.version = std::string(kVersion);
  details.last_build = last_build;
  return report_body(details, home ? std::optional<std::string>(home->string()) : std::nullopt);
}

std::expected<ReportDialog, std::string> start_gathering(std::vector<discovery::ToolLocation> tools,
                                                         std::optional<LastBuild> last_build,
                                                         Sources sources) {
  // The closure owns its tools, build and sources, so the job does not depend on objects of the
  // caller that may be gone before it runs.
  auto [slot, refused] = jobs::start<std::string>(
      [tools = std::move(tools), last_build = std::move(last_build),
       sources = std::move(sources)](const jobs::Sender<std::string>& answer) {
        answer.send(problem_report(tools, last_build, sources));
      });
  if (refused) return std::unexpected(std::move(*refused));
  ReportDialog dialog;
  dialog.gathering = std::move(slot);
  return dialog;
}

void open_mail_draft(ReportDialog& dialog) {
  if (!dialog.text) return;
  dialog.note = tollix_app::StatusLine{"Open mail draft: not built yet", tollix_app::kError};
}

void mail_draft_status(ReportDialog& dialog) {
  if (dialog.gathering) {
    jobs::Received<std::string> got = jobs::collect(dialog.gathering);
    // Any other poll result than the two handled here leaves the dialog as it was, to be polled
    // again.
    if (got.poll == jobs::Poll::Answer) {
      dialog.text = std::move(*got.value);
    } else if (got.poll == jobs::Poll::Closed) {
      // The job ended without sending. `text` stays unset, so open_mail_draft goes on doing
      // nothing.
      dialog.note =
          tollix_app::StatusLine{"Could not gather the report details.", tollix_app::kError};
    }
  }
}

}  // namespace report
