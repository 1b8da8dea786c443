#include "tollix/src/app/workbench.hpp"

#include "vessmer-editor/src/app/state.hpp"

namespace tollix_app {

Workbench::Workbench(editor_app::EditorApp e, FileServices f)
    : editor(std::move(e)), files(std::move(f)) {}
Workbench::Workbench(Workbench&&) noexcept = default;
Workbench& Workbench::operator=(Workbench&&) noexcept = default;
Workbench::~Workbench() = default;

void set_status(Workbench& wb, std::string text, std::uint8_t level) {
  wb.status = StatusLine{std::move(text), level};
}

void report_session_save(Workbench& wb, std::optional<std::string> failure) {
  if (!failure) {
    wb.settings_problem = false;
    return;
  }
  if (wb.settings_problem) return;
  set_status(wb, std::move(*failure), kError);
  wb.settings_problem = true;
}

}  // namespace tollix_app
