/*
 * Gathers a problem report and helps the user mail it. start_gathering begins a job that runs
 * problem_report, which asks the sources for the facts and has report_body lay them out with the
 * home folder hidden. The dialog holds the shared state: poll_workers must be called repeatedly to
 * move job answers into its text and note. Once the text is there, open_mail_draft starts a second
 * job that hands the mail link to the opener. Failures end up in the note.
 */
#include "tollix/src/report/report.hpp"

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

// The views point into the given output, which must outlive them. A final line break adds no empty
// line: "a\nb\n" gives a and b, and empty output gives none.
std::vector<std::string_view> output_lines(std::string_view output) {
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // A carriage return is dropped only as part of a line ending; on an unfinished last line it
    // stays.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return lines;
}

// Whether the text after an occurrence of the home folder goes on with the name of its last
// component ("/home/al" in "/home/alice", "/home/al.bak"): then it names another folder. Dots
// that end a sentence do not.
bool name_goes_on(std::string_view rest) {
  const std::size_t after_dots = rest.find_first_not_of('.');
  if (after_dots == std::string_view::npos) return false;
  const auto c = static_cast<unsigned char>(rest[after_dots]);
  // Bytes from 0x80 up belong to non-ASCII UTF-8 characters, which continue a name too.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c >= 0x80;
}

// Every occurrence of the home folder, whatever stands before it ("file://", "-I", "user@"),
// gets "~" in its place, unless the name goes on.
std::string hide_home(std::string text, std::string_view home) {
  while (home.size() > 1 && home.ends_with('/')) home.remove_suffix(1);
  // The root as home would turn every absolute path into "~".
  if (home.empty() || home == "/") return text;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at)) {
    const std::size_t after = at + home.size();
    if (name_goes_on(std::string_view(text).substr(after))) {
      // The copy start stays where it is, so the skipped name goes out with the next piece. With
      // /home/al as home, "/home/al/x /home/alice" becomes "~/x /home/alice".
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

// The byte must be unsigned: a negative char would index before the digits. 0x20 gives %20.
std::string hex_byte(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {'%', kDigits[byte >> 4], kDigits[byte & 15]};
}

}  // namespace

// Works byte by byte, so a two-byte UTF-8 character becomes two escapes, é for example %C3%A9.
std::string percent_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (kept) {
      out += c;
    } else {
      out += hex_byte(static_cast<unsigned char>(c));
    }
  }
  return out;
}

// Carries the subject only; the report itself travels by the clipboard, as the note in
// poll_workers tells the user.
std::string mail_link() {
  return "mailto:" + std::string(feedback_address) + "?subject=" + percent_encode(kMailSubject);
}

// Null means the target was handed over; a text says why not.
std::optional<std::string> open_external(const std::string& target,
                                         const platform::desktop::OpenOptions& options) {
  using Cause = platform::desktop::OpenFailure::Cause;
  auto opened = platform::desktop::open_url_explained(target, options);
  if (opened) return std::nullopt;
  const platform::desktop::OpenFailure& failed = opened.error();
  const std::string& opener = options.opener;
  switch (failed.cause) {
    case Cause::Refused:
      return failed.error.message;
    case Cause::NotStarted:
      // The process layer's texts already name the program ("xdg-open was not found on PATH").
      if (failed.reason.starts_with(opener + " ")) return failed.reason;
      return opener + ": " + failed.reason;
    case Cause::Failed:
      break;
  }
  // The opener's own complaint tells most, so it comes first, then the reason if there is no
  // status, and last the exit code or the status description.
  std::string said = one_line_complaint(failed.error_output);
  if (!said.empty()) return said;
  if (!failed.status) return failed.reason;
  if (failed.status->exit_code)
    return opener + " exited with " + std::to_string(*failed.status->exit_code);
  return opener + " exited with " + failed.status->describe();
}

std::string report_body(const ReportDetails& details, const std::optional<std::string>& home) {
  std::string text = "What happened, and what did you expect instead?\n\n\n\n";
  text += "---- Details gathered by Tollix (edit or remove anything) ----\n\n";
  text += "Tollix:  " + details.version + "\n";
  text += "System:  " + details.system + "\n";
  text += "Machine: " + details.machine + "\n\n";
  text += zqm::unicode::trim_end(details.tools);
  text += "\n\n";
  if (!details.last_build) {
    text += "Last build: none this session\n";
  } else {
    text += "Last build: " + details.last_build->status + "\n";
    const std::vector<std::string_view> lines = output_lines(details.last_build->output);
    std::size_t first = 0;
    if (lines.size() > kBuildLinesShown) {
      // With 200 lines, first is 140 and the last 60 are shown, since errors tend to stand at the
      // end.
      first = lines.size() - kBuildLinesShown;
      text += "(first " + std::to_string(first) + " lines left out)\n";
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
      text += lines[i];
      text += '\n';
    }
  }
  if (!home || home->empty()) return text;
  // A home that is not UTF-8 shows as its bytes where a path was copied and as its lossy text
  // where one was shown: both go.
  text = hide_home(std::move(text), *home);
  if (!platform::utf8::valid(*home))
    text = hide_home(std::move(text), platform::utf8::lossy(*home));
  return text;
}

// Nothing is looked up here: the functions run when problem_report calls them.
Sources default_sources() {
  return Sources{
      tool_report,
      [] { return config::home_dir(); },
      [] { return os_version(); },
      [] { return machine_model(); },
  };
}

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

// The report is there and no mail job is pending, which also keeps a second draft from starting
// alongside the first.
bool ready(const ReportDialog& dialog) {
  return dialog.text.has_value() && !dialog.mail;
}

bool open_mail_draft(ReportDialog& dialog, Opener open) {
  if (!ready(dialog)) return false;
  auto [slot, refused] = jobs::start<std::optional<std::string>>(
      [open = std::move(open), link = mail_link()](
          const jobs::Sender<std::optional<std::string>>& answer) { answer.send(open(link)); });
  if (refused) {
    dialog.note = tollix_app::StatusLine{"Could not open a mail draft (" + *refused +
                                             "). Copy the text and mail it to " +
                                             std::string(feedback_address) + ".",
                                         tollix_app::kError};
    return false;
  }
  dialog.mail = std::move(slot);
  // An older note, such as a failed attempt, would be misleading while the new one runs.
  dialog.note.reset();
  return true;
}

// A poll that brings neither an answer nor a closed job changes nothing, so this can be called at
// any rate.
void poll_workers(ReportDialog& dialog) {
  if (dialog.gathering) {
    jobs::Received<std::string> got = jobs::collect(dialog.gathering);
    if (got.poll == jobs::Poll::Answer) {
      dialog.text = std::move(*got.value);
    } else if (got.poll == jobs::Poll::Closed) {
      dialog.note =
          tollix_app::StatusLine{"Could not gather the report details.", tollix_app::kError};
    }
  }
  if (dialog.mail) {
    jobs::Received<std::optional<std::string>> got = jobs::collect(dialog.mail);
    // Two optionals are nested here: the outer one holds the answer, and an empty inner one means
    // the opener reported no error.
    if (got.poll == jobs::Poll::Answer && !*got.value) {
      dialog.note = tollix_app::StatusLine{
          "Handed to your mail program, and the report is on the clipboard: paste it into the "
          "draft. No draft there? Use Copy Text instead.",
          tollix_app::kInfo};
    } else if (got.poll == jobs::Poll::Answer) {
      dialog.note = tollix_app::StatusLine{"Could not open a mail draft (" + **got.value +
                                               "). Copy the text and mail it to " +
                                               std::string(feedback_address) + ".",
                                           tollix_app::kError};
    } else if (got.poll == jobs::Poll::Closed) {
      dialog.note = tollix_app::StatusLine{"Could not open a mail draft.", tollix_app::kError};
    }
  }
}

namespace {

std::string_view status_word(build::BuildStatus status) {
  switch (status) {
    case build::BuildStatus::Idle:
      return "Idle";
    case build::BuildStatus::Running:
      return "Running";
    case build::BuildStatus::Succeeded:
      return "Succeeded";
    case build::BuildStatus::Failed:
      return "Failed";
  }
  // Reached only by a value outside the enumerators.
  return "Idle";
}

}  // namespace

// Copies the output, so the summary does not depend on the build's buffer.
LastBuild last_build_summary(build::BuildStatus status, std::string_view output) {
  return LastBuild{std::string(status_word(status)), std::string(output)};
}

}  // namespace report
