/*
 * Resolves the workbench's active target together with the shared setup, and keeps the
 * documentation catalogue in step with that target. sync_with_active_target tells the editor the
 * machine and language, shows a catalogue and starts a background read of the NDK folder.
 * collect_ndk_autodocs polls that read and merges its pages into the catalogue on show. Both work
 * through the slot wb.ndk_autodocs, which is reset before the catalogue changes target so that a
 * late answer is not merged.
 */
#include "tollix/src/project/active_target.hpp"

#include "platform/src/invariant.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/small_ops.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/autodocs/catalogue.hpp"
#include "tollix/src/catalog/docs_search.hpp"
#include "tollix/src/status/status.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/session/snapshot.hpp"

namespace project {

// A name that is not in the manifest breaks an invariant and is not an ordinary error, so callers
// pass only a validated name. The result is a reference, so it must not be kept across a change to
// the manifest.
const Target& active_target_ref(const ProjectManifest& manifest, const std::string& name) {
  const Target* target = find_target(manifest, name);
  ZQM_INVARIANT(target != nullptr, "active target validated against the manifest");
  return *target;
}

tollix_app::StatusLine no_project_status() {
  return {"open a project first (" + shortcuts::display_for_chord("\u21E7\u2318O") + ")",
          tollix_app::kWarning};
}

// Fails with a warning when no project or target is active, and with an error when the shared
// setup does not load.
std::expected<ActiveTarget, tollix_app::StatusLine> active_target(const tollix_app::Workbench& wb) {
  if (!wb.project || !wb.active_target) return std::unexpected(no_project_status());
  const Target& target = active_target_ref(wb.project->manifest, *wb.active_target);
  auto setup = setup_store::load(wb.shared_setup_path);
  if (!setup) {
    return std::unexpected(tollix_app::StatusLine{setup.error().message, tollix_app::kError});
  }
  return ActiveTarget{wb.project->folder, target, wb.keychain, std::move(*setup)};
}

// On failure the reason is already in wb.status, so the caller only has to stop.
std::optional<ActiveTarget> take_active_target(tollix_app::Workbench& wb) {
  auto active = active_target(wb);
  if (!active) {
    wb.status = std::move(active.error());
    return std::nullopt;
  }
  return std::move(*active);
}

}  // namespace project

namespace docs {

void show_catalogue(tollix_app::Workbench& wb, Catalogue catalogue) {
  wb.docs_catalogue = std::move(catalogue);
  if (wb.docs_catalogue) {
    // Reads the stored member because the parameter has just been moved from.
    wb.docs_tree = search(wb.docs_catalogue, wb.docs_search);
  } else {
    wb.docs_tree.reset();
  }
}

void sync_with_active_target(tollix_app::Workbench& wb, Catalogue built) {
  // A read for the catalogue replaced here would add its pages to the wrong one.
  wb.ndk_autodocs.reset();
  if (!wb.project || !wb.active_target) return show_catalogue(wb, nullptr);
  const project::Target& target =
      project::active_target_ref(wb.project->manifest, *wb.active_target);
  static_cast<void>(editor_app::set_machine(*wb.editor, target.machine));
  editor_app::set_preferred_language(*wb.editor, target.language);
  // The NDK's folder comes from the shared setup: without it there is no catalogue.
  auto active = project::active_target(wb);
  // A catalogue handed in is shown even when the setup failed to load; only the NDK read is then
  // skipped.
  if (!built) {
    if (!active) {
      wb.status = std::move(active.error());
      return show_catalogue(wb, nullptr);
    }
    built = autodocs::builtin_catalogue(*active);
  }
  show_catalogue(wb, std::move(built));
  if (active) load_ndk_autodocs(wb, *active);
}

void load_ndk_autodocs(tollix_app::Workbench& wb, const project::ActiveTarget& context) {
  wb.ndk_autodocs.reset();
  const auto folder = autodocs::ndk_folder(context);
  if (!folder) return;
  // A folder of any size named by a project is read off the window's thread, within the
  // reader's bounds, and stops once its answer is no longer awaited.
  auto [slot, refused] = jobs::start<autodocs::NdkAutodocs>(
      [folder = *folder](const jobs::Sender<autodocs::NdkAutodocs>& out) {
        // The folder is copied into the job, which may outlive the context it came from.
        out.send(autodocs::read_folder(folder, [&out] { return out.wanted(); }));
      });
  if (refused) {
    tollix_app::set_status(wb, "could not start a background job: " + *refused, tollix_app::kError);
    return;
  }
  wb.ndk_autodocs = std::move(slot);
  wb.idle_ticks = 0;
}

void collect_ndk_autodocs(tollix_app::Workbench& wb) {
  jobs::Received<autodocs::NdkAutodocs> got = jobs::collect(wb.ndk_autodocs);
  if (got.poll == jobs::Poll::Answer)
    show_catalogue(wb, autodocs::with_ndk(wb.docs_catalogue, std::move(*got.value)));
  // Restored page tabs wait while a read runs; once none does they get their page or go.
  if (wb.ndk_autodocs || !editor_app::awaits_pages(*wb.editor)) return;
  // Stays null without a project, a target or a catalogue to choose from; the lookup below then
  // answers nullopt for each name.
  docs::Catalogue offered;
  if (wb.project && wb.active_target) {
    const project::Target& target =
        project::active_target_ref(wb.project->manifest, *wb.active_target);
    offered = editor_pages_for_target(wb.docs_catalogue, target.machine, target.toolchain);
  }
  editor_app::fill_awaited_pages(*wb.editor, [&offered](std::string_view name) {
    return offered ? editor_pages::page_body(*offered, name) : std::nullopt;
  });
}

bool ndk_autodocs_loading(const tollix_app::Workbench& wb) {
  return wb.ndk_autodocs.has_value();
}

}  // namespace docs
