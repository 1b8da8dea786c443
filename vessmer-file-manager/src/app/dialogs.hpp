// The File Manager's dialogs and overlays as its state holds them: the file-operation dialogs,
// the hex viewer, the row context menu and the disconnect question. Plain records; the
// handlers that open, edit and close them live beside the update.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/app/records.hpp"
#include "vessmer-file-manager/src/context/file_probe.hpp"
#include "vessmer-file-manager/src/notice/notice.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace context_menu {
template <class Message>
struct ContextMenuEntry;
}  // namespace context_menu

namespace app {

namespace mutation {
enum class DeleteMode : std::uint8_t { RecycleBin = 0, Permanent = 1 };
struct New {
  provider::LocationId destination;
  std::string name;
  std::string disk_name;
  std::string disk_id;
  Side side = Side::Left;
  std::uint8_t filesystem = 0;  // 0 OFS, 1 FFS
  std::uint8_t kind = 0;        // 0 file, 1 folder, 2 disk image
  std::uint8_t format = 0;      // 0 D64, 1 D81, 2 ADF
};
struct Rename {
  provider::EntryId entry;
  std::string name;
  Side side = Side::Left;
};
struct Delete {
  std::vector<provider::ProviderEntry> targets;  // display order
  Side side = Side::Left;
  DeleteMode mode = DeleteMode::RecycleBin;
};
struct Transfer {
  std::vector<provider::ProviderEntry> targets;
  provider::ProviderLocation destination;
  Side side = Side::Left;
  std::uint8_t operation = 0;               // 0 copy, 1 move
  std::optional<std::uint8_t> import_type;  // 0 PRG, 1 SEQ, 2 USR
};
}  // namespace mutation
using MutationDialog =
    std::variant<mutation::New, mutation::Rename, mutation::Delete, mutation::Transfer>;

namespace hex_content {
struct Reading {};
struct Loaded {
  std::string bytes;
  bool complete = false;
};
struct Failed {
  std::string text;
};
}  // namespace hex_content
struct HexViewer {
  using Content = std::variant<hex_content::Reading, hex_content::Loaded, hex_content::Failed>;
  std::optional<std::uint64_t> total_size = {};
  std::string title = {};
  Content content;
  std::uint64_t generation = 0;
  float scroll_offset = 0;
};

class FileManagerMessage;

// The row's context menu: a copy of the row, the highlighted item, the entries built from the
// probe, the probe, the pointer position it opened at and the row's side. The entries are the
// shared menu widget's own; its header is only needed where a menu is made, copied or drawn,
// which is why the special members are defined out of line.
struct ContextMenu {
  ContextMenu();
  ContextMenu(const ContextMenu&);
  ContextMenu(ContextMenu&&) noexcept;
  ContextMenu& operator=(const ContextMenu&);
  ContextMenu& operator=(ContextMenu&&) noexcept;
  ~ContextMenu();

  provider::ProviderEntry row;
  std::optional<std::uint64_t> hovered;
  std::vector<context_menu::ContextMenuEntry<FileManagerMessage>> items;
  run::FileProbe run_state;
  std::array<float, 2> anchor{0, 0};
  Side side = Side::Left;
};

namespace disconnect {
struct RetroTarget {
  std::string provider_id;
};
struct RemoteMount {
  provider::ProviderLocation mount;
};
}  // namespace disconnect
struct DisconnectConfirm {
  std::variant<disconnect::RetroTarget, disconnect::RemoteMount> target;
  std::optional<notice::Notice> error;
  bool unmount_running = false;
};

}  // namespace app
