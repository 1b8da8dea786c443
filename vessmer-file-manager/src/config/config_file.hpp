// The File Manager's settings file: reading a `Config` from its text (lenient in what it skips,
// strict in what it reads, all or nothing), writing it in its one fixed form (the same bytes
// for the same record, whichever build writes them), loading it with its defaults, and
// replacing it on disk so that a reader sees the old bytes or the new ones, never a mix.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-file-manager/src/config/config.hpp"
#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/value.hpp"

namespace config {

inline constexpr std::string_view kAppId = "vessmer-file-manager";

// The record the text holds, or the reader's error with its line and column.
[[nodiscard]] zqm::json::Result<Config> parse_config(std::string_view text);
// The file's bytes for the record; no line break after the closing brace.
[[nodiscard]] std::string render_config(const Config& config);
// A general document in the same layout, every object's keys in byte order, integers plain and
// other numbers in their shortest 64-bit form.
[[nodiscard]] std::string render_document(const zqm::json::Value& document);

struct Loaded {
  Config config;
  // Set when the file exists but could not be read or parsed; the defaults stand in.
  std::optional<std::string> error;
};
// The file at the path: the defaults without an error when it does not exist.
[[nodiscard]] Loaded load(const std::filesystem::path& path);

// The record, or a general document, written over the file; the system's text on failure.
[[nodiscard]] std::expected<void, std::string> write_config_json(const std::filesystem::path& path,
                                                                 const Config& config);
[[nodiscard]] std::expected<void, std::string> write_atomically(const std::filesystem::path& path,
                                                                const zqm::json::Value& document);

// The settings a File Manager in a workbench pane keeps in the file, from `source` into
// `target`: theme, text size, MEGA65 and run choices, remote mounts, and the column settings
// with every width at least 56 (NaN and infinite widths become 56). The places and the menu
// bar switch stay the target's.
void merge_settings(Config& target, const Config& source);
inline constexpr float kNarrowestColumn = 56;

// The save of a File Manager in a workbench pane: the file read again, the pane's settings
// merged into it but for the theme, which stays the file's; nothing is written when the file
// cannot be read (its error) or when the bytes would be the ones it holds already.
[[nodiscard]] std::expected<void, std::string> save_hosted(const std::filesystem::path& path,
                                                           const Config& in_memory);

// The start of a File Manager in a workbench pane: the defaults with the file's settings
// merged in (places and the menu bar switch stay empty), and the file's error. Without a
// settings path (no home folder) nothing is read.
[[nodiscard]] Loaded start_hosted(const std::optional<std::filesystem::path>& path);

// Why a File Manager may not write its settings file for the rest of its life: the file could
// not be read at start, or the older connections could not be moved.
struct SaveBlocks {
  std::optional<std::string> read_error;
  std::optional<std::string> migration_error;
};
// The save of the File Manager's own window: only what the window changed since `last_read`
// (the settings as it last read or saved them) goes into the file as it is now, so another
// window's changes stay. Bookmarks go as additions and removals; recents and remote mounts as
// the entries this window put first (and those it removed); every other setting only when the
// window changed it. Nothing is read or written when nothing changed. Once the file holds the
// window's settings, `last_read` becomes `in_memory`; a failed save leaves it for the next.
[[nodiscard]] std::expected<void, std::string> save_own(const std::filesystem::path& path,
                                                        const Config& in_memory, Config& last_read);
// The window's changes since `last_read` applied to `file`, as save_own merges them.
void merge_changes(Config& file, const Config& last_read, const Config& in_memory);

// One save of the File Manager's settings by its surface's rule; nothing is written without a
// path, for Surface::ReadOnly, or while either block is set. The own window's `last_read` is
// as save_own keeps it. The write's error, which the File Manager drops: the next save tries
// again.
[[nodiscard]] std::expected<void, std::string> save_settings(
    Surface surface, const std::optional<std::filesystem::path>& path, const Config& in_memory,
    Config& last_read, const SaveBlocks& blocks);

}  // namespace config
