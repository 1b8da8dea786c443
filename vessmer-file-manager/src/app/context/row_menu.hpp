// The entries of a row's context menu: what the row offers (open, run in an emulator or on a
// machine, the hex viewer, the default application or the editor, then rename, delete, copy
// and move), in display order, each enabled with the message it sends or disabled with why.
#pragma once

#include <vector>

#include "vessmer-file-manager/src/app/message.hpp"
#include "vessmer-file-manager/src/app/records.hpp"
#include "vessmer-file-manager/src/context/file_probe.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "zqm-core/src/ui/context_menu.hpp"

namespace app {
struct FileManager;
}  // namespace app

namespace run {

using RowMenuEntry = context_menu::ContextMenuEntry<app::FileManagerMessage>;

// Reads the panes, the router, the run settings and the shared setup (loaded at most once,
// and only for rows that run); changes nothing. Besides the setup file it touches the file
// system only for the open refusal's metadata query and the emulator program's PATH search.
[[nodiscard]] std::vector<RowMenuEntry> row_menu_items(const app::FileManager& fm, app::Side side,
                                                       const provider::ProviderEntry& row,
                                                       const FileProbe& probe);

}  // namespace run
