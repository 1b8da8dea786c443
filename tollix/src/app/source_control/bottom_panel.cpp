// The bottom panel's visibility and tabs, and the Source Control tab's gestures: git jobs, the
// discard confirmation, the commit message, opening a changed file and the marks.
#include <filesystem>
#include <span>
#include <string>

#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/write_guard.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "zqm-core/src/os.hpp"

namespace tollix_app::arms {
namespace {

namespace fs = std::filesystem;
namespace git_job = source_control::git_job;

// The discard question: a file git has never committed (untracked, or staged as new) has no
// version to go back to, so it leaves the repository instead.
ConfirmDialog confirm_texts(std::span<const source_control::StatusEntry> entries,
                            const std::filesystem::path& path, bool trash) {
  // Entries are matched on the path's native text, character for character. The converted text in
  // `shown` is used for the dialog's wording alone.
  const std::string& key = path.native();
  const std::string shown = os::path_text(path);
  // A space stands for a path that no entry names; it then gets the restore wording, as a file
  // with an ordinary change does.
  char index_letter = ' ';
  for (const auto& entry : entries) {
    if (entry.path == key) {
      index_letter = entry.index_letter;
      break;
    }
  }
  ConfirmDialog dialog;
  // The letter picks the question and `trash` the fate. An untracked file ('?') that can go to the
  // Trash gets "Discard new file?" with the button "Move to Trash"; one with 'M' gets "Discard
  // changes?" with "Discard", whatever `trash` says.
  if (index_letter == '?' || index_letter == 'A') {
    const std::string fate = trash ? "moved to the Trash" : "deleted permanently";
    dialog.title = "Discard new file?";
    dialog.body = index_letter == '?'
                      ? shown +
                            " is not tracked by git, so there is no committed version to "
                            "restore. It will be " +
                            fate + "."
                      : shown +
                            " is staged as a new file and has no committed version to restore. "
                            "It will be unstaged and " +
                            fate + ".";
    dialog.confirm_label = trash ? "Move to Trash" : "Delete";
  } else {
    dialog.title = "Discard changes?";
    dialog.body =
        shown +
        " will be restored to its last committed state. This cannot be undone from inside Tollix.";
    dialog.confirm_label = "Discard";
  }
  // The path travels inside the dialog's action, since the job that named it is not kept once the
  // question is asked.
  dialog.action = confirm_action::GitDiscard{path};
  return dialog;
}

// Callers set the panel's fields first, because the session is saved here at once; the editor's
// resize is handed back as the task to run.
Task after_layout_change(Workbench& wb) {
  save_session_now(wb);
  return resize_editor(wb);
}

}  // namespace

Task handle(Workbench& wb, message::ToggleBottomPanel&) {
  wb.output_visible = !wb.output_visible;
  return after_layout_change(wb);
}

// A number above 2 falls back to 0, the Build tab, before the cast: 2 stays Search, while 7
// becomes Build. The panel opens if it was hidden, and choosing Source Control refreshes it even
// when it was already the chosen tab.
Task handle(Workbench& wb, message::ShowBottomTab& m) {
  wb.bottom_tab = static_cast<BottomTab>(m.tab > 2 ? 0 : m.tab);
  wb.output_visible = true;
  if (wb.bottom_tab == BottomTab::SourceControl) source_control::refresh_for_project(wb);
  return after_layout_change(wb);
}

// Discard and Pull rewrite files in the working tree, so both are dropped while the file manager
// is busy. Of the jobs, Discard alone stops at a question; the others start at once.
Task handle(Workbench& wb, message::RunGitJob& m) {
  const auto* discard = std::get_if<git_job::Discard>(&m.job);
  const bool rewrites = discard != nullptr || std::holds_alternative<git_job::Pull>(m.job);
  if (rewrites && write_guard::file_manager_busy_message(wb)) return Task::none();
  if (discard != nullptr) {
    // Asked first; accepting the confirmation starts the job.
    const auto& root = wb.source_control.repository_root;
    // Without a repository root there is nothing to test the Trash against, so no question is
    // asked.
    if (!root) return Task::none();
    // The workbench's own trash is used when it has one. The answer only chooses the dialog's
    // words here; nothing is moved yet.
    const bool trash = wb.trash ? explorer_files::can_trash(discard->path, *root, *wb.trash)
                                : explorer_files::can_trash(discard->path, *root);
    wb.confirm = confirm_texts(wb.source_control.status.entries, discard->path, trash);
    return Task::none();
  }
  // `discard` points into `m.job`, so it must not be read after this move.
  source_control::start_job(wb, std::move(m.job));
  return Task::none();
}

Task handle(Workbench& wb, message::CommitMessageEdited& m) {
  wb.source_control.commit_message = std::move(m.text);
  return Task::none();
}

Task handle(Workbench& wb, message::OpenChangedFile& m) {
  const auto& root = wb.source_control.repository_root;
  if (!root) return Task::none();
  const fs::path file = *root / m.path;
  // With an error code, a failed lookup counts as "not a regular file" instead of throwing.
  std::error_code error;
  // A deleted file is listed too, but there is nothing to open.
  if (!fs::is_regular_file(file, error)) return Task::none();
  editor_app::open_file(*wb.editor, file);
  // Reached only when a file was handed to the editor; the early returns leave the sidebar's
  // keyboard state alone.
  wb.sidebar_has_keyboard = false;
  return Task::none();
}

Task handle(Workbench& wb, message::ToggleGitMark& m) {
  source_control::toggle_mark(wb.source_control, m.list, m.path.string());
  return Task::none();
}

Task handle(Workbench& wb, message::ToggleGitMarkAll& m) {
  source_control::toggle_mark_all(wb.source_control, m.list);
  return Task::none();
}

}  // namespace tollix_app::arms
