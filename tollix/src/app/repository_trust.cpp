/*
 * Asks whether a repository may be trusted and carries out a yes. trust_question packs the root
 * and the refused job into the dialog's action, and accept_trust works from such an action alone,
 * so nothing about the pending question has to be kept in the workbench.
 */
#include "tollix/src/app/repository_trust.hpp"

#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/write_guard.hpp"
#include "tollix/src/status/status.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"
#include "zqm-core/src/os.hpp"

namespace tollix_app {

ConfirmDialog trust_question(const std::filesystem::path& root,
                             const std::vector<std::string>& named, std::string_view doing,
                             std::optional<source_control::GitJob> retry) {
  std::string programs;
  for (const std::string& name : named) programs += (programs.empty() ? "" : ", ") + name;
  ConfirmDialog dialog;
  dialog.title = "Trust this repository?";
  dialog.body = os::path_text(root) + " names programs of its own that git would run while " +
                std::string(doing) + ": " + programs +
                ". Trust it only if you know where it came from: git then runs in it as it runs "
                "anywhere, and Tollix does not ask again.";
  dialog.confirm_label = "Trust";
  dialog.action = confirm_action::TrustRepository{root, std::move(retry)};
  return dialog;
}

void accept_trust(Workbench& wb, const confirm_action::TrustRepository& action) {
  // A returned text means failure; the job is then not retried, as its repository is still not
  // trusted.
  if (auto failed = git_trust::trust(action.root, git_trust::default_trust_file())) {
    set_status(wb, *failed, kError);
    return;
  }
  if (!action.retry) {
    set_status(
        wb, os::path_text(action.root) + " is trusted now: Revert Change again to unstage the hunk",
        kInfo);
    return;
  }
  // Discard and Pull can change working files, so they alone are held back while the File Manager
  // is busy. The trust is already recorded by then: only the retry is lost.
  const bool rewrites = std::holds_alternative<source_control::git_job::Discard>(*action.retry) ||
                        std::holds_alternative<source_control::git_job::Pull>(*action.retry);
  // Dropped after the guard's warning, as a confirmed Discard is.
  if (rewrites && write_guard::file_manager_busy_message(wb)) return;
  source_control::start_job(wb, *action.retry);
}

}  // namespace tollix_app
