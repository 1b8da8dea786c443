#include "tollix/src/project/active_target.hpp"

#include "platform/src/invariant.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/autodocs/catalogue.hpp"
#include "tollix/src/catalog/docs_search.hpp"
#include "vessmer-editor/src/app/host.hpp"

namespace project {

const Target& active_target_ref(const ProjectManifest& manifest, const std::string& name) {
  const Target* target = find_target(manifest, name);
  ZQM_INVARIANT(target != nullptr, "active target validated against the manifest");
  return *target;
}

tollix_app::StatusLine no_project_status() {
  return {"open a project first (" + shortcuts::display_for_chord("\u21E7\u2318O") + ")",
          tollix_app::kWarning};
}

std::expected<ActiveTarget, tollix_app::StatusLine> active_target(const tollix_app::Workbench& wb) {
  if (!wb.project || !wb.active_target) return std::unexpected(no_project_status());
  const Target& target = active_target_ref(wb.project->manifest, *wb.active_target);
  auto setup = setup_store::load(wb.shared_setup_path);
  if (!setup) {
    return std::unexpected(tollix_app::StatusLine{setup.error().message, tollix_app::kError});
  }
  return ActiveTarget{wb.project->folder, target, wb.keychain, std::move(*setup)};
}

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
    wb.docs_tree = search(wb.docs_catalogue, wb.docs_search);
  } else {
    wb.docs_tree.reset();
  }
}

void sync_with_active_target(tollix_app::Workbench& wb, Catalogue built) {
  if (!wb.project || !wb.active_target) return show_catalogue(wb, nullptr);
  const project::Target& target =
      project::active_target_ref(wb.project->manifest, *wb.active_target);
  static_cast<void>(editor_app::set_machine(*wb.editor, target.machine));
  editor_app::set_preferred_language(*wb.editor, target.language);
  if (!built) {
    // The NDK's folder comes from the shared setup: without it there is no catalogue.
    auto active = project::active_target(wb);
    if (!active) {
      wb.status = std::move(active.error());
      return show_catalogue(wb, nullptr);
    }
    built = autodocs::load_catalogue(*active);
  }
  show_catalogue(wb, std::move(built));
}

}  // namespace docs
