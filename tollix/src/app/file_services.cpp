/*
 * Keeps the Explorer's folders as a numbered list and files reads under the number of the folder
 * they fall in. The constructor gives the read client a callback that shares this list, so roots
 * changed later by set_explorer_roots count without setting the callback again.
 */
#include "tollix/src/app/file_services.hpp"

#include <algorithm>

#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "tollix/src/project/project.hpp"
#include "vessmer-editor/src/fs_agent/client.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/program/file_access.hpp"

namespace tollix_app {

FileServices::FileServices(std::unique_ptr<editor_program::FileAccess> a)
    : access(std::move(a)), roots(std::make_shared<std::vector<ExplorerRoot>>()) {
  // The lambda captures the shared pointer and not this record, whose address changes when it is
  // moved.
  access->set_admission_key(
      [roots = roots](const fs_agent::RequestBody& body, fs_agent::OwnerKey key) {
        return admission_key(*roots, body, key);
      });
}
// Defined here because the header only declares FileAccess, and unique_ptr needs the complete type
// to destroy it.
FileServices::FileServices(FileServices&&) noexcept = default;
FileServices& FileServices::operator=(FileServices&&) noexcept = default;
FileServices::~FileServices() = default;

bool file_services_idle(const FileServices& files) {
  return files.access->idle();
}

void set_explorer_roots(FileServices& files, const std::vector<std::filesystem::path>& folders) {
  std::vector<ExplorerRoot> previous = std::move(*files.roots);
  // The same vector is refilled, since the callback holds it; a new one would leave the callback
  // with the old roots.
  files.roots->clear();
  for (const auto& folder : folders) {
    std::filesystem::path normal = folders::normalize(folder);
    const auto kept = std::ranges::find_if(previous, [&](const ExplorerRoot& root) {
      return paths::same_components(root.folder, normal);
    });
    // With A as 0, B as 1 and the counter at 2, the list B, C gives B 1 and C 2. A, listed again
    // later, gets 3.
    const std::uint64_t number = kept != previous.end() ? kept->number : files.next_root_number++;
    files.roots->push_back(ExplorerRoot{std::move(normal), number});
  }
}

fs_agent::OwnerKey admission_key(const std::vector<ExplorerRoot>& roots,
                                 const fs_agent::RequestBody& body, fs_agent::OwnerKey key) {
  using Kind = fs_agent::HelperRequestKind;
  if (body.kind != Kind::Read && body.kind != Kind::List && body.kind != Kind::Metadata) return key;
  const fs_agent::WirePath* wire = body.path();
  if (wire == nullptr || roots.empty()) return key;
  const auto normal = folders::normalize(std::filesystem::path(wire_path::into_path(*wire)));
  // Stands for "no root found" and is recognised by its address, so its number 0 is not confused
  // with a real root's 0.
  static const ExplorerRoot kNone{};
  const ExplorerRoot* found =
      folders::deepest_root<ExplorerRoot>(
          roots, normal, kNone, 0,
          [](const ExplorerRoot& root) -> const std::filesystem::path& { return root.folder; })
          .root;
  return found != &kNone ? fs_agent::OwnerKey{kRootKeyFirst, found->number} : key;
}

}  // namespace tollix_app

namespace app {

tollix_app::FileServices start_file_services() {
  return tollix_app::FileServices(
      std::make_unique<editor_program::FileAccess>(fs_agent::helper_program()));
}

}  // namespace app
