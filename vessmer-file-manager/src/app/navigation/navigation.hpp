// The updates that move a pane, load and reload its rows, open folders in place, move the
// cursor and the selection, swap the panes and drive the Go-to picker. Listing work leaves as
// jobs; their answers come back here once the staleness check let them through.
#pragma once

#include "vessmer-file-manager/src/app/update.hpp"

namespace local {
class LocalProvider;
}  // namespace local

namespace app {

// A navigation of the side: its generation is raised, then the location is opened and listed.
[[nodiscard]] Task open_location(FileManager& fm, Side side, provider::LocationId location);
// The side's location listed again, and every folder open in its tree, at the current
// generation.
[[nodiscard]] Task refresh_side(FileManager& fm, Side side);
// Where a side goes when what it showed is gone: the home folder, else the filesystem root.
[[nodiscard]] provider::ProviderLocation home_or_root(local::LocalProvider& local);

[[nodiscard]] Task handle_navigation(FileManager& fm, message::Reloaded& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::ChildrenListed& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::ActivateRow& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::ToggleExpand& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::RowClicked& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::RowHovered& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::FocusSide& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::FolderOpened& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::GoParent& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::GoBack& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::GoForward& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::ToggleHiddenFiles& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::OpenGoToPicker& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::PickerFilterChanged& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::PickerChoose& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::ClosePicker& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::PaneScrolled& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::SwapSides& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::SelectAll& m);
[[nodiscard]] Task handle_navigation(FileManager& fm, message::ReloadedSelecting& m);

}  // namespace app
