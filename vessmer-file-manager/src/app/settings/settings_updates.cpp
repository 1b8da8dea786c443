/*
 * Applies settings messages to fm.config and, where something lasting changed, saves it at once. A
 * column drag is the exception, as it spans several messages: the start records pointer and width,
 * each pointer move rewrites the width in fm.config, and only the end saves. Column messages are
 * refused while the settings file is unreadable, so the display does not take on changes that
 * could not be kept.
 */
#include "vessmer-file-manager/src/app/settings/settings_updates.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "vessmer-file-manager/src/app/boot/boot.hpp"
#include "vessmer-file-manager/src/app/saving.hpp"
#include "vessmer-file-manager/src/places/places.hpp"
#include "zqm-core/src/theme/loading.hpp"
#include "zqm-core/src/ui/scale.hpp"

namespace app {
namespace {

constexpr float kLargestText = 40;
constexpr float kSmallestText = 8;
constexpr float kDefaultText = 15;
constexpr float kNarrowestColumn = 56;
// Must match the cases in column_width and ToggleColumn, which use the same numbering.
constexpr std::uint8_t kLastColumn = 4;  // name, size, modified, permissions, type

// Points into widths, so writing through the result changes the settings directly. An unknown
// column gives null, which the caller has to check.
float* column_width(config::ColumnWidths& widths, std::uint8_t column) {
  switch (column) {
    case 0:
      return &widths.name;
    case 1:
      return &widths.size;
    case 2:
      return &widths.modified;
    case 3:
      return &widths.permissions;
    case 4:
      return &widths.type;
    default:
      return nullptr;
  }
}

}  // namespace

bool refuse_unreadable_config(FileManager& fm) {
  if (!fm.config_read_error) return false;
  push_notice(fm, "The unreadable config will not be overwritten.", 2);
  return true;
}

Task handle_settings(FileManager& fm, message::ToggleBookmark& m) {
  // Happens before the checks, so the side becomes active even if the bookmark is refused.
  make_active(fm, m.side);
  if (fm.config_read_error) {
    const std::string path = fm.config_path ? fm.config_path->string() : std::string();
    push_notice(fm,
                "Not bookmarking: " + path + " is unreadable and will not be overwritten (" +
                    *fm.config_read_error + ").",
                2);
    return {};
  }
  const provider::ProviderLocation& location = pane_of(fm, m.side).location;
  const std::optional<config::Place> place = places::place_of_location(location.id);
  if (!place) {
    push_notice(fm, "'" + location.name + "' has a non-UTF-8 path and cannot be bookmarked.", 1);
    return {};
  }
  // Returns true when the place was already bookmarked and has been taken out, which picks the
  // notice's wording.
  const bool removed = places::toggle_bookmark(fm.config.bookmarks, *place);
  push_notice(fm, (removed ? "Removed bookmark '" : "Bookmarked '") + location.name + "'.", 0);
  save_config(fm);
  return {};
}

Task handle_settings(FileManager& fm, message::TextSize& m) {
  // Step 0 enlarges, step 1 shrinks and other steps reset to 15. At 40 a further enlargement gives
  // min(41, 40) = 40, and at 8 a shrink stays at 8.
  float size = kDefaultText;
  if (m.step == 0) size = std::min(fm.text_size + 1, kLargestText);
  if (m.step == 1) size = std::max(fm.text_size - 1, kSmallestText);
  fm.text_size = size;
  fm.config.font_size = size;
  save_config(fm);
  return {};
}

Task handle_settings(FileManager& fm, message::SetTheme& m) {
  // In a workbench pane the theme is the host's.
  if (fm.surface != SurfaceKind::OwnWindow) return {};
  // Loaded before anything is changed, so a theme that fails to load leaves both the current theme
  // and the saved name as they were.
  auto loaded = theme::load(kAppName, m.name);
  if (!loaded) {
    push_notice(fm, "Could not load theme '" + m.name + "': " + loaded.error().message(), 2);
    return {};
  }
  fm.theme = std::move(*loaded);
  fm.config.theme = m.name;
  save_config(fm);
  return {};
}

Task handle_settings(FileManager& fm, message::NextTheme&) {
  // Also guards front() below, which must not be called on an empty list.
  if (fm.theme_names.empty()) return {};
  // A single name is its own next: the theme is loaded again from its file.
  message::SetTheme next{
      theme::next_name(fm.theme_names, fm.theme.name).value_or(fm.theme_names.front())};
  return handle_settings(fm, next);
}

Task handle_settings(FileManager& fm, message::StartColumnResize& m) {
  if (refuse_unreadable_config(fm)) return {};
  if (m.column > kLastColumn) return {};
  // The start message carries no pointer position, so the last one CursorMoved stored is used.
  fm.column_drag_start_x = fm.cursor_position[0];
  fm.column_drag_start_width = m.width;
  fm.column_drag = m.column;
  return {};
}

Task handle_settings(FileManager& fm, message::CursorMoved& m) {
  // Stored even when no drag is running, because the next drag starts from it.
  fm.cursor_position = {m.x, m.y};
  if (fm.column_drag == kNoColumnDrag) return {};
  // Every move is computed from the drag's start, not from the previous width, so clamping does
  // not add up. At scale 1, a width of 120 grabbed at x 300 becomes 70 at x 250 and 56 at x 200,
  // and returns to 120 at x 300.
  float* width = column_width(fm.config.file.widths, fm.column_drag);
  if (width == nullptr) return {};
  // Columns follow the chrome's scale, so above the default text size a column grows at half
  // the pointer's pace.
  const float dragged =
      (m.x - fm.column_drag_start_x) / chrome::ui_scale(fm.text_size) + fm.column_drag_start_width;
  *width = std::isfinite(dragged) ? std::max(dragged, kNarrowestColumn) : kNarrowestColumn;
  return {};
}

Task handle_settings(FileManager& fm, message::EndColumnResize&) {
  // An end without a drag must not write the settings file.
  if (fm.column_drag == kNoColumnDrag) return {};
  fm.column_drag = kNoColumnDrag;
  save_config(fm);
  return {};
}

Task handle_settings(FileManager& fm, message::ToggleColumn& m) {
  if (refuse_unreadable_config(fm)) return {};
  config::FileSettings& file = fm.config.file;
  switch (m.column) {
    case 1:
      file.show_size = !file.show_size;
      break;
    case 2:
      file.show_modified = !file.show_modified;
      break;
    case 3:
      file.show_permissions = !file.show_permissions;
      break;
    case 4:
      file.show_type = !file.show_type;
      break;
    case 0:  // the name column is always shown
      break;
    default:
      // An unknown column returns before the save, so nothing is written for it.
      return {};
  }
  save_config(fm);
  return {};
}

Task handle_settings(FileManager& fm, message::SetExactSize& m) {
  if (refuse_unreadable_config(fm)) return {};
  fm.config.file.exact_size = m.on;
  save_config(fm);
  return {};
}

Task handle_settings(FileManager& fm, message::WindowOpened& m) {
  fm.window_size = fm.layout_size = {m.width, m.height};
  return {};
}

Task handle_settings(FileManager& fm, message::WindowResized& m) {
  fm.window_size = fm.layout_size = {m.width, m.height};
  return {};
}

}  // namespace app
