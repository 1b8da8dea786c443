// The File Manager's settings record, the content of its `config.json`: the places, the look,
// the remembered remote mounts, the MEGA65 and run choices and the column settings. A place is
// a provider id and a location's path as texts, stored with the keys "provider" and "path",
// and equal when both texts are equal byte for byte (no case folding, no path normalisation).
// The workbench stores the File Manager's places of a project in the same form. Reading and
// writing the file is config_file.hpp's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace config {

struct Place {
  std::string provider;
  std::string path;
  friend bool operator==(const Place&, const Place&) = default;
};

// What a workbench project keeps of its File Manager pane: the place of each side, which side
// is active, and the project's bookmarks.
struct FileManagerSession {
  std::optional<Place> left;
  std::optional<Place> right;
  bool active_right = false;
  std::vector<Place> bookmarks;
  friend bool operator==(const FileManagerSession&, const FileManagerSession&) = default;
};

// One remembered remote mount: the remote side as typed and the local folder it was mounted on.
struct SshfsConnection {
  std::string remote;
  std::string mount_point;
  friend bool operator==(const SshfsConnection&, const SshfsConnection&) = default;
};

struct Mega65Settings {
  // The warning before a MEGA65 connection was confirmed with "don't ask again".
  bool connect_warning_seen = false;
  friend bool operator==(const Mega65Settings&, const Mega65Settings&) = default;
};

// The run actions' remembered choices; unset leaves the choice to the action.
struct RunSettings {
  std::optional<std::string> amiga = {};
  std::optional<std::string> floppy_emulator = {};
  std::optional<std::string> floppy_config = {};
  std::optional<std::string> floppy_drive = {};
  std::optional<std::string> hdf_config = {};
  std::optional<std::string> hdf_mode = {};
  std::optional<std::string> d81_mode = {};
  std::optional<std::string> ultimate_disk_mode = {};
  friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

struct ColumnWidths {
  float name = 300;
  float size = 96;
  float modified = 176;
  float permissions = 120;
  float type = 104;
  // Float comparison: a NaN width equals nothing, not even itself.
  friend bool operator==(const ColumnWidths&, const ColumnWidths&) = default;
};

struct FileSettings {
  bool show_size = true;
  bool show_modified = true;
  bool show_permissions = false;
  bool show_type = false;
  bool exact_size = false;
  ColumnWidths widths;
  friend bool operator==(const FileSettings&, const FileSettings&) = default;
};

inline constexpr std::size_t kMostSshfsConnections = 20;
inline constexpr std::size_t kMostRecents = 20;

// How a File Manager writes its settings file: never; merged from a workbench pane; or whole,
// by the File Manager that owns the file.
enum class Surface : std::uint8_t { ReadOnly = 0, WorkbenchPane = 1, OwnWindow = 2 };

// The members in the order the file writes them.
struct Config {
  std::vector<Place> bookmarks;  // oldest first
  std::vector<Place> recents;    // newest first, no duplicates, at most 20
  std::optional<Place> last_left;
  std::optional<Place> last_right;
  std::optional<std::string> theme;                // unset: neon-retro
  std::optional<float> font_size;                  // unset: 15
  std::optional<bool> show_menu_bar;               // unset: shown
  std::vector<SshfsConnection> sshfs_connections;  // newest first, at most 20
  std::optional<Mega65Settings> mega65;
  std::optional<RunSettings> run;
  FileSettings file;
  friend bool operator==(const Config&, const Config&) = default;
};

// Puts the connection first, once (equal remote and mount point), keeping the newest 20.
void save_sshfs_connection(Config& config, const SshfsConnection& connection);
// Removes the entry at the index; false, and nothing changed, beyond the list.
bool remove_sshfs_connection(Config& config, std::size_t index);

}  // namespace config
