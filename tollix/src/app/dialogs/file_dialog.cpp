#include <algorithm>
#include <span>

#include "tollix/src/app/dialogs.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/build/run_targets.hpp"
#include "toolkit/src/platform_tasks.hpp"

namespace dialogs {
namespace {

using Picked = std::optional<std::filesystem::path>;

// The setting fields of the toolchain of that id; where there is none, or it has no fields,
// those of the run target of that id.
std::span<const toolchains::SettingField> setting_fields(std::string_view id) {
  if (const auto* adapter = toolchains::adapter_by_id(id)) {
    const auto fields = adapter->settings_fields();
    if (!fields.empty()) return fields;
  }
  if (const auto* destination = run_targets::by_id(id)) return destination->settings_fields();
  return {};
}

}  // namespace

toolkit::Task<Picked> file_dialog_message(std::string id, std::string key) {
  const auto fields = setting_fields(id);
  const auto field = std::ranges::find(fields, key, &toolchains::SettingField::key);
  if (field == fields.end()) return toolkit::Task<Picked>::done(std::nullopt);
  std::string title(field->label);
  switch (field->kind) {
    case toolchains::SettingKind::File:
      return toolkit::task::pick_file(std::move(title));
    case toolchains::SettingKind::Folder:
      return toolkit::task::pick_folder(std::move(title));
    case toolchains::SettingKind::Text:
      break;
  }
  // A text field takes no path: no picker opens.
  return toolkit::Task<Picked>::done(std::nullopt);
}

}  // namespace dialogs
