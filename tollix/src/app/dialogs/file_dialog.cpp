/*
 * Looks up a setting field by tool id and key, and turns its kind into a file picker, a folder
 * picker or a task that is already finished with no path.
 */
#include <algorithm>
#include <span>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/build/tool_fields.hpp"
#include "toolkit/src/platform_tasks.hpp"

namespace dialogs {
namespace {

using Picked = std::optional<std::filesystem::path>;

}  // namespace

toolkit::Task<Picked> file_dialog_message(std::string id, std::string key) {
  const auto fields = settings::declared_fields(id);
  const auto field = std::ranges::find(fields, key, &toolchains::SettingField::key);
  // An unknown key ends here, before field is dereferenced for its label and kind.
  if (field == fields.end()) return toolkit::Task<Picked>::done(std::nullopt);
  // An own copy, so that it can be moved into the picker's task.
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
