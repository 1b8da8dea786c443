// Around the setup wizard: replacing it without losing a running install, the machine chooser
// with the kinds that are ready, whether a kind's real hardware is set up, and copying the
// first program's sample into the projects folder.
#include <algorithm>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/status/status.hpp"
#include "zqm-core/src/os.hpp"

namespace setup {

namespace fs = std::filesystem;

// Takes the running install out before the old wizard is overwritten, because the assignment
// destroys that wizard and the install would go with it. An install carried by the old wizard is
// preferred; the workbench's own slot is read when the wizard has none.
void open_wizard(tollix_app::Workbench& wb, std::optional<SetupWizard> wizard) {
  std::optional<tool_jobs::Installation> running;
  if (wb.setup_wizard && wb.setup_wizard->install) {
    running = std::move(wb.setup_wizard->install);
  } else {
    // The exchange empties the workbench's slot as it reads it. A plain move would leave the slot
    // engaged with a moved-from install, which poll_tool_jobs would still poll.
    running = std::exchange(wb.tool_jobs->installation, std::nullopt);
  }
  // The old wizard's other jobs go with it; their workers run on and their answers are lost.
  wb.setup_wizard = std::move(wizard);
  if (!running) return;
  // A new wizard that already carries an install keeps it; the running one then goes to the
  // workbench's slot, where poll_tool_jobs still collects it.
  if (wb.setup_wizard && !wb.setup_wizard->install) {
    wb.setup_wizard->install = std::move(running);
  } else {
    wb.tool_jobs->installation = std::move(running);
  }
}

namespace {

bool names_something(const std::optional<std::string>& text) {
  if (!text) return false;
  std::error_code error;
  // With the error_code overload a failed lookup does not throw; it counts as not there.
  return fs::exists(fs::path(*text), error);
}

// A saved text naming an existing file or folder, or the workbench's own installed copy.
bool available(const settings::ToolSettings& saved, std::string_view tool, std::string_view field) {
  // A saved path that no longer exists does not rule the tool out: the installed copy is asked
  // next.
  return names_something(settings_map::get_str(saved, tool, field)) ||
         manifest::builtin_tool(tool, field).has_value();
}

// One complete language is enough. A runtime row binds the language of the same tool alone, so
// another tool's missing runtime does no harm, and a language without runtime rows passes.
// Emulator rows play no part.
bool kind_ready(const settings::ToolSettings& saved, std::string_view kind) {
  const auto rows = setup_tool_rows(kind);
  return std::ranges::any_of(rows, [&](const SetupToolRow& language) {
    if (language.role != setup_wizard::ToolRole::Language) return false;
    if (!available(saved, language.tool, language.field)) return false;
    return std::ranges::all_of(rows, [&](const SetupToolRow& runtime) {
      return runtime.role != setup_wizard::ToolRole::Runtime || runtime.tool != language.tool ||
             available(saved, runtime.tool, runtime.field);
    });
  });
}

}  // namespace

std::optional<std::string> next_ready_kind(const settings::ToolSettings& saved,
                                           std::size_t& position) {
  const auto kinds = setup_kinds();
  while (position < kinds.size()) {
    // The position moves on before the test, so a returned kind is not offered again. With three
    // kinds of which the first and third are ready, calls starting at 0 return the first (position
    // 1), the third (position 3), then nothing.
    const std::string_view kind = kinds[position++];
    if (kind_ready(saved, kind)) return std::string(kind);
  }
  return std::nullopt;
}

std::vector<std::string> ready_kinds(const settings::ToolSettings& saved) {
  std::vector<std::string> ready;
  std::size_t position = 0;
  while (auto kind = next_ready_kind(saved, position)) ready.push_back(std::move(*kind));
  return ready;
}

SetupChooser first_start_chooser() {
  SetupChooser chooser;
  for (const std::string_view kind : setup_kinds()) chooser.kinds.emplace_back(kind, false);
  return chooser;
}

SetupChooser chooser_choices(const settings::ToolSettings& saved) {
  SetupChooser chooser = first_start_chooser();
  chooser.ready = ready_kinds(saved);
  chooser.set_up_machines_title = true;
  return chooser;
}

void forget_copied_sample(CopiedSamples& copied, std::string_view sample) {
  std::erase_if(copied, [&](const auto& pair) { return pair.first == sample; });
}

void copy_into_projects_folder(tollix_app::Workbench& wb, std::string_view sample) {
  if (!wb.setup_wizard) return;
  SetupWizard& wizard = *wb.setup_wizard;
  auto copy = samples::copy_to_projects(sample, wb.projects_dir,
                                        copied_sample_folder(sample, wizard.copied_samples));
  if (!copy) {
    wizard.sample_notice = tollix_app::StatusLine{
        "Could not copy " + std::string(sample) + ": " + copy.error(), tollix_app::kError};
    return;
  }
  // Made now because the path itself is moved into copied_samples at the end.
  const std::string shown = os::path_text(copy->path);
  if (copy->already_there) {
    wizard.sample_notice =
        tollix_app::StatusLine{"Already in your projects folder: " + shown, tollix_app::kInfo};
    return;
  }
  wizard.sample_notice = tollix_app::StatusLine{"Copied to " + shown, tollix_app::kInfo};
  // Dropping the old entry first keeps one folder per sample; copied_sample_folder returns the
  // first match and would go on giving the old one.
  forget_copied_sample(wizard.copied_samples, sample);
  wizard.copied_samples.emplace_back(std::string(sample), std::move(copy->path));
}

}  // namespace setup

namespace machine_settings {

std::expected<setup::SetupChooser, std::string> reload_machine_status(
    const std::filesystem::path& setup_path) {
  auto saved = setup::reload_from_shared_setup(setup_path);
  if (!saved) return std::unexpected(std::move(saved.error()));
  return setup::chooser_choices(*saved);
}

}  // namespace machine_settings

namespace machines {

std::expected<bool, std::string> kind_is_set_up(std::string_view kind,
                                                const std::filesystem::path& setup_path) {
  return kind_is_set_up(kind, setup_path, [](std::string_view tool, std::string_view field) {
    return manifest::builtin_tool(tool, field);
  });
}

std::expected<bool, std::string> kind_is_set_up(std::string_view kind,
                                                const std::filesystem::path& setup_path,
                                                const InstalledCopy& installed_copy) {
  auto saved = setup::reload_from_shared_setup(setup_path);
  if (!saved) return std::unexpected(std::move(saved.error()));
  // The MEGA65 needs a program that exists on disk or an installed copy, while the other two kinds
  // need just a host text that is not blank; nothing is contacted here. An unknown kind gives
  // false, but a setup that cannot be loaded gives an error.
  if (kind == "mega65") {
    return setup::names_something(settings_map::get_str(*saved, "mega65-etherload", "program")) ||
           installed_copy("mega65-etherload", "program").has_value();
  }
  if (kind == "amiga") return settings_map::get_str(*saved, "apollo", "host").has_value();
  if (kind == "c64") return settings_map::get_str(*saved, "c64-ultimate", "host").has_value();
  return false;
}

}  // namespace machines
