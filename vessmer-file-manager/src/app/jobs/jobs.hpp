// The File Manager's asynchronous jobs: each copies what it works on, runs its blocking work
// on the runtime's worker threads and answers with exactly one message, carrying back the
// side, the navigation generation or the request number it was started with. A job holds no
// reference into the File Manager; late answers are recognised by what they carry back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/src/task.hpp"
#include "vessmer-file-manager/src/app/message.hpp"
#include "vessmer-file-manager/src/app/records.hpp"
#include "vessmer-file-manager/src/mutations/mutations.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace router {
class ProviderRouter;
}  // namespace router
namespace approval {
struct HostChannel;
}  // namespace approval
namespace platform::process {
class Child;
}  // namespace platform::process

namespace app {

using Router = std::shared_ptr<router::ProviderRouter>;
using JobTask = toolkit::Task<FileManagerMessage>;

// Answers FolderOpened.
[[nodiscard]] JobTask navigate_task(Side side, std::uint64_t generation,
                                    provider::LocationId location, Router router);
// Answers Reloaded.
[[nodiscard]] JobTask reload_task(Side side, std::uint64_t generation,
                                  provider::ProviderLocation location, Router router);
// Answers ChildrenListed.
[[nodiscard]] JobTask expand_task(Side side, std::uint64_t generation, provider::EntryId folder,
                                  Router router);
// Answers FolderOpened.
[[nodiscard]] JobTask open_entry_task(Side side, std::uint64_t generation, provider::EntryId entry,
                                      Router router);
// Answers FolderOpened; at a root "Already at the root".
[[nodiscard]] JobTask parent_task(Side side, std::uint64_t generation,
                                  provider::ProviderLocation location, Router router);

}  // namespace app

namespace hex {
// Answers OpenHexViewer's loaded form with the request number.
[[nodiscard]] app::JobTask load_task(provider::EntryId entry, std::uint64_t request,
                                     app::Router router);
}  // namespace hex

namespace context {
// Answers Open's head-read form.
[[nodiscard]] app::JobTask read_head_task(provider::EntryId entry, std::uint64_t limit,
                                          app::Router router);
// Opens the host file with its default application through `opener` (the state's opener
// command) and waits for it (at most its time limit); answers Open's opened form with the file's
// name. A failed worker gives the runtime's description alone.
[[nodiscard]] app::JobTask open_with_default_app_task(std::filesystem::path path, std::string name,
                                                      std::string opener);
}  // namespace context

namespace run {
// Reads the head of a host file; answers Run's head-read form with the text and the intent.
[[nodiscard]] app::JobTask read_head_task(provider::LocationId folder, std::string path,
                                          std::uint64_t limit, RunIntent intent, std::string name,
                                          app::Router router);
// The system's file picker, or its folder picker; answers Run's chosen-path form with the
// setting it was asked for, no path when cancelled.
[[nodiscard]] app::JobTask choose_path_task(std::string tool, std::string field, bool folder);
}  // namespace run

namespace connect_tasks {
// Answer UltimateConnected, ApolloConnected and Mega65Connected with the side and save flag.
[[nodiscard]] app::JobTask connect_ultimate_task(app::Side side, bool save, std::string host,
                                                 app::Router router);
[[nodiscard]] app::JobTask connect_apollo_task(app::Side side, bool save, std::string host,
                                               app::Router router);
[[nodiscard]] app::JobTask connect_mega65_task(app::Side side, bool save, std::string tool,
                                               std::optional<std::string> address,
                                               app::Router router);
// Answers RemoteMountDisconnected with the sides that showed the mount.
[[nodiscard]] app::JobTask disconnect_remote_mount_task(std::vector<app::Side> sides,
                                                        std::string mount_point,
                                                        std::string parent_folder);
}  // namespace connect_tasks

namespace mutations {
// Answers MutationFinished; a failed worker gives the worker-failure error and no changes.
[[nodiscard]] app::JobTask mutation_task(app::Side side, MutationRequest request,
                                         app::Router router,
                                         std::shared_ptr<approval::HostChannel> host);
}  // namespace mutations
