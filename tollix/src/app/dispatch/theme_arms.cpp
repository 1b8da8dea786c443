// The Docs search field, the theme commands, the start page, the About dialog with its licence
// page, and the Release Notes buttons and update switches.
#include "tollix/src/app/arms.hpp"
#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/catalog/docs_search.hpp"
#include "tollix/src/report/report.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/status/status.hpp"
#include "tollix/src/updates/updates.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/render/legal.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace tollix_app::arms {
namespace {

constexpr std::string_view kThemesApp = "tollix";

}  // namespace

Task handle(Workbench& wb, message::DocsSearchEdited& m) {
  wb.docs_search = std::move(m.query);
  wb.docs_tree = docs::search(wb.docs_catalogue, wb.docs_search);
  return Task::none();
}

Task handle(Workbench& wb, message::CycleTheme&) {
  if (auto next = theme::next_name(wb.theme_names, wb.theme.name)) apply_theme(wb, *next);
  return Task::none();
}

Task handle(Workbench& wb, message::SelectTheme& m) {
  apply_theme(wb, m.name);
  return Task::none();
}

Task handle(Workbench& wb, message::RevealThemesFolder&) {
  auto folder = theme::create_template(kThemesApp);
  if (!folder) {
    set_status(wb, "themes folder unavailable: " + folder.error().message, kError);
    return Task::none();
  }
  // A file just written there is offered at once.
  wb.theme_names = theme::available_names(kThemesApp);
  const std::string shown = folder->string();
  if (os::open_in_file_browser(*folder)) {
    set_status(wb, "themes folder: " + shown, kInfo);
  } else {
    set_status(wb, "could not open a file manager \u2014 themes live in " + shown, kInfo);
  }
  return Task::none();
}

Task handle(Workbench& wb, message::OpenStartPage&) {
  editor_host::new_untitled_tab(*wb.editor);
  wb.sidebar_has_keyboard = false;
  return resize_editor(wb);
}

Task handle(Workbench& wb, message::ToggleAbout&) {
  wb.about_open = !wb.about_open;
  return Task::none();
}

Task handle(Workbench& wb, message::OpenThirdPartyLicences&) {
  wb.about_open = false;
  // The notices of the libraries and fonts this program is built with, as the build wrote
  // them; a read-only page with the caret on its first line.
  return explorer_files::open_target(
      wb,
      tree_list::activation::OpenDoc{"Third-Party Licences",
                                     std::string(editor_render::licence_document()), 1},
      OpenIntent::Nailed);
}

// The Release Notes buttons open the offered release's notes; the switches change the open
// Settings dialog's drafts only.
Task handle(Workbench& wb, message::Updates& m) {
  namespace a = updates_action;
  if (std::holds_alternative<a::OpenReleaseNotes>(m.action)) {
    const updates::UpdateStatus status = updates::compare_release_version(*wb.update_check);
    const auto* newer = std::get_if<updates::update_status::Newer>(&status);
    if (!newer) return Task::none();
    return Task::perform([url = newer->release.notes] {
      // The opener's own complaint, so the banner says why rather than only that it failed.
      return WorkbenchMessage{message::Updates{a::ReleaseNotesOpened{report::open_external(url)}}};
    });
  }
  if (auto* opened = std::get_if<a::ReleaseNotesOpened>(&m.action)) {
    if (opened->error)
      set_status(wb, "could not open the release notes: " + *opened->error, kError);
    return Task::none();
  }
  if (!wb.settings) return Task::none();
  if (auto* check = std::get_if<a::SetCheckForUpdates>(&m.action))
    wb.settings->check_for_updates = check->on;
  if (auto* betas = std::get_if<a::SetOfferBetas>(&m.action)) wb.settings->offer_betas = betas->on;
  wb.settings->general_changed = true;
  return Task::none();
}

}  // namespace tollix_app::arms
