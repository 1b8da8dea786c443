// What the File Manager asks of its host, one request at a time: refresh what shows changed
// paths, open a file in the editor, execute a run plan, open a machine's settings, forget a
// cancelled close, approve a filesystem step, take a finished step's changes, close the pane.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "vessmer-file-manager/src/approval/records.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"

namespace app {

namespace host_request {
struct ChangesMade {  // 0
  approval::FileChanges changes;
};
struct OpenInEditor {  // 1
  std::string path;
  std::uint64_t position = 0;
};
struct ExecutePlan {  // 2
  std::string status;
  run::RunPlan plan;
};
struct OpenMachineSettings {  // 3
  std::string target;         // "c64-ultimate", "apollo" or "mega65-etherload"
};
struct CloseCancelled {};      // 4
struct ApproveFileOperation {  // 5
  std::uint64_t id = 0;
  approval::ApprovalRequest operation;
};
struct FileOperationDone {  // 6
  std::uint64_t id = 0;
  approval::FileChanges changes;
};
struct Close {};  // 7
}  // namespace host_request

using HostRequest = std::variant<host_request::ChangesMade, host_request::OpenInEditor,
                                 host_request::ExecutePlan, host_request::OpenMachineSettings,
                                 host_request::CloseCancelled, host_request::ApproveFileOperation,
                                 host_request::FileOperationDone, host_request::Close>;

}  // namespace app
