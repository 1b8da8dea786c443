// The File Manager's New File…, New Folder…, New Disk Image…, Rename… and Delete, each one
// blocking job through the router: it waits for the host's approval before it touches a host
// path, reports what it changed, and ends in a one-line notice or the error that stopped it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/approval/approval.hpp"
#include "vessmer-file-manager/src/local/new_image.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/router.hpp"

namespace mutations {

enum class CreateKind : std::uint8_t { File = 0, Folder = 1, DiskImage = 2 };

struct Create {
  provider::LocationId folder;
  std::string name;  // a disk image's file name, extension included
  CreateKind kind = CreateKind::File;
  // For disk images only.
  local::NewImageFormat format = local::NewImageFormat::D64;
  std::string disk_name = {};
  std::string disk_id = {};      // D64 and D81
  std::uint8_t file_system = 0;  // ADF: 0 OFS, 1 FFS
};
struct Rename {
  provider::EntryId entry;
  std::string new_name;
};
struct Delete {
  std::vector<provider::ProviderEntry> entries;  // as the user selected them
  bool permanent = true;                         // false: to the Trash
};
using MutationRequest = std::variant<Create, Rename, Delete>;

struct MutationOutcome {
  provider::ProviderResult<std::string> result;  // the notice, or what ended the job
  approval::FileChanges changes;                 // also what was done before an error
};

// Blocks until the job is done; runs on the blocking pool, never on the interface thread.
[[nodiscard]] MutationOutcome run_job(const std::shared_ptr<router::ProviderRouter>& router,
                                      const std::shared_ptr<approval::HostChannel>& host,
                                      MutationRequest request);

// The body of a mutation job on the blocking pool: run_job's outcome, unchanged.
[[nodiscard]] MutationOutcome mutation_work(MutationRequest request,
                                            std::shared_ptr<router::ProviderRouter> router,
                                            std::shared_ptr<approval::HostChannel> host);

// The host path of an entry of the local provider; none for every other entry.
[[nodiscard]] std::optional<std::string> local_host_path(router::ProviderRouter& router,
                                                         const provider::EntryId& entry);

// Where the deletions that are not permanent go, as this system calls it.
inline constexpr std::string_view kTrashName = "Trash";

}  // namespace mutations
