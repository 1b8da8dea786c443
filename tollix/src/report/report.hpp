// Report a Problem: the mail text gathered on a background job, and the dialog's state while
// it is open. Nothing is ever sent by the workbench itself; the user mails the text.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/open.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "tollix/src/status/status.hpp"

namespace report {

inline constexpr std::string_view kVersion = "0.5.0-beta.7";
// Where problem reports go. It shows in the dialog and in the mail draft's address only.
inline constexpr std::string_view feedback_address = "feedback@tollix.dev";
inline constexpr std::string_view kMailSubject = "Tollix 0.5.0-beta.7 \u2014 problem report";

// The "Last build: " section of the problem report.
struct LastBuild {
  std::string status;  // "Idle", "Running", "Succeeded" or "Failed"
  std::string output;
};

[[nodiscard]] LastBuild last_build_summary(build::BuildStatus status, std::string_view output);

struct ReportDetails {
  std::string version;
  std::string system;
  std::string machine;
  std::string tools;
  std::optional<LastBuild> last_build;
};

// The mail text. The home folder, when known, shows as "~" wherever it occurs ("file://~/x",
// "-I~/inc"), a home that is not UTF-8 also where its lossy text stands; only where the name
// goes on is it left, so a home of /home/al leaves /home/alice alone.
[[nodiscard]] std::string report_body(const ReportDetails& details,
                                      const std::optional<std::string>& home);

// The system line: the os-release name and version with the kernel release in parentheses,
// "Debian GNU/Linux 12 (6.1.0-18-amd64)". Either part may be missing ("Linux (6.1.0)",
// "Debian GNU/Linux 12 (version unknown)"); with neither, "Linux (version unknown)".
[[nodiscard]] std::string system_line(const std::optional<std::string>& os_release,
                                      const std::optional<std::string>& kernel_release);
[[nodiscard]] std::string os_version();
// The machine line: the model and the architecture, or the architecture alone.
[[nodiscard]] std::string machine_line(const std::optional<std::string>& product_name,
                                       std::string_view architecture);
[[nodiscard]] std::string machine_model();
// The processor architecture this program was built for, "x86_64".
[[nodiscard]] std::string_view architecture();

// What an opener wrote to its standard error as one line of at most about 300 bytes: its lines
// joined by spaces, the front cut away when it is longer, invalid bytes replaced.
[[nodiscard]] std::string one_line_complaint(std::string_view error_output);

// Every byte but A-Z, a-z, 0-9 and "-._~" as "%" and two upper-case hex digits.
[[nodiscard]] std::string percent_encode(std::string_view text);
// The mail draft's link: the address and the subject, nothing of the report itself (a link is
// one argument of the opener, and every local user can read a process's arguments).
[[nodiscard]] std::string mail_link();

// Opens a link with the desktop's opener, waiting for it: nothing on success, else the
// opener's own complaint or how it ended, one line.
[[nodiscard]] std::optional<std::string> open_external(
    const std::string& target, const platform::desktop::OpenOptions& options = {});

// What the gathering job asks of the system, in the order it asks.
struct Sources {
  std::function<std::string(const std::vector<discovery::ToolLocation>&)> tool_report;
  std::function<std::optional<std::filesystem::path>()> home_dir;
  std::function<std::string()> os_version;
  std::function<std::string()> machine_model;
};
[[nodiscard]] Sources default_sources();

// The job's body: the whole report text. It never fails; each source says what it could not
// find in its own text.
[[nodiscard]] std::string problem_report(const std::vector<discovery::ToolLocation>& tools,
                                         const std::optional<LastBuild>& last_build,
                                         const Sources& sources);

// The open dialog. Dropping it abandons its jobs: their answers go nowhere.
struct ReportDialog {
  jobs::Slot<std::string> gathering;
  // The mail program's hand-over: nothing when it took the link, else why not.
  jobs::Slot<std::optional<std::string>> mail;
  std::optional<std::string> text;
  std::optional<tollix_app::StatusLine> note;
};

// The dialog in its gathering state, or the text of why no thread could start.
[[nodiscard]] std::expected<ReportDialog, std::string> start_gathering(
    std::vector<discovery::ToolLocation> tools, std::optional<LastBuild> last_build,
    Sources sources = default_sources());
// Whether Open Mail Draft and Copy Text can act: the text is there and no hand-over pending.
[[nodiscard]] bool ready(const ReportDialog& dialog);
using Opener = std::function<std::optional<std::string>(const std::string& link)>;
// Starts handing the mail draft's link to the mail program, when ready; whether it started.
// The caller puts the text on the clipboard, since the link carries none of it.
bool open_mail_draft(
    ReportDialog& dialog,
    Opener open = [](const std::string& link) { return open_external(link); });
// One poll of the dialog's jobs, never blocking.
void poll_workers(ReportDialog& dialog);

}  // namespace report
