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

#include "tollix/src/app/small_ops.hpp"
#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "tollix/src/status/status.hpp"

namespace report {

inline constexpr std::string_view kVersion = "0.5.0-beta.7";

struct ReportDetails {
  std::string version;
  std::string system;
  std::string machine;
  std::string tools;
  std::optional<LastBuild> last_build;
};

// The mail text. The home folder, when known, shows as "~" wherever a path begins with it:
// only whole leading components count, so a home of /home/al leaves /home/alice alone.
[[nodiscard]] std::string report_body(const ReportDetails& details,
                                      const std::optional<std::string>& home);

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
  std::optional<std::string> text;
  std::optional<tollix_app::StatusLine> note;
};

// The dialog in its gathering state, or the text of why no thread could start.
[[nodiscard]] std::expected<ReportDialog, std::string> start_gathering(
    std::vector<discovery::ToolLocation> tools, std::optional<LastBuild> last_build,
    Sources sources = default_sources());
// Hands the gathered text to the mail program.
void open_mail_draft(ReportDialog& dialog);
// One poll of the gathering job, never blocking.
void mail_draft_status(ReportDialog& dialog);

}  // namespace report
