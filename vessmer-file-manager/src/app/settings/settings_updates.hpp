// The updates of what the File Manager keeps in its settings: bookmarking the current folder,
// the text size, the theme, the columns' widths and visibility and exact sizes; and the window's
// and pointer's sizes and places a column drag reads. None starts a job.
#pragma once

#include "vessmer-file-manager/src/app/update.hpp"

namespace app {

// While the settings file could not be read: the refusal notice, and true.
[[nodiscard]] bool refuse_unreadable_config(FileManager& fm);

[[nodiscard]] Task handle_settings(FileManager& fm, message::ToggleBookmark& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::TextSize& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::SetTheme& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::NextTheme& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::StartColumnResize& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::CursorMoved& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::EndColumnResize& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::ToggleColumn& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::SetExactSize& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::WindowOpened& m);
[[nodiscard]] Task handle_settings(FileManager& fm, message::WindowResized& m);

}  // namespace app
