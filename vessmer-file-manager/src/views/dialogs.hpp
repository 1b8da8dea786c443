// The dialog card every modal dialog of the File Manager is drawn in, and the small dialogs
// drawn here: the About box, the close-while-busy dialog, the keyboard help and the licences
// page.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/src/flex.hpp"
#include "vessmer-file-manager/src/views/blocks.hpp"

namespace view {

// The product's name, version, description and terms, shown in the About box; the terms are
// also the licences page's first list.
inline constexpr std::string_view kProductName = "Vessmer File Manager";
inline constexpr std::string_view kVersionLine = "Version 0.2.0-alpha.1";
inline constexpr std::string_view kDescription =
    "A focused dual-pane file manager for folders, images and machines.";
inline constexpr std::string_view kTerms[3] = {
    "Vessmer File Manager is the file manager of Tollix, the workbench for Commodore 64, "
    "MEGA65 and Amiga programs.",
    "Its own licence is stated in the README that comes with Tollix.",
    "Each library, font and icon set it is built with keeps its own.",
};
inline constexpr std::string_view kCredits =
    "Built with open-source libraries, the Hack font and Lucide icons.";

// max(320, min(width, window width − 48)); the width asked for when the window's is not a
// number.
[[nodiscard]] float card_width(float requested, float window_width);
// The card centred on the dimmed backdrop that fills the File Manager's area.
Element dialog_card(const app::FileManager& fm, float width, std::string_view title,
                    toolkit::Column<Message> body, toolkit::Row<Message> buttons);

Element about_dialog(const app::FileManager& fm);
// Transfers counted: the queued jobs and the running one.
[[nodiscard]] std::size_t busy_transfers(const app::FileManager& fm);
Element close_busy_dialog(const app::FileManager& fm);

// The key table of the keyboard help: stored key texts and what they do.
struct KeyHelp {
  std::string_view keys;
  std::string_view action;
};
extern const std::vector<KeyHelp> kKeyTable;
extern const std::vector<KeyHelp> kMouseTable;
// Each two-blank-separated piece of a stored key text spelled for this platform.
[[nodiscard]] std::string key_text(std::string_view stored);
// The pieces of a stored key text the host takes before the File Manager, spelled for this
// platform and joined with ", ", and whether it takes every piece.
struct TakenKeys {
  std::string shown;
  bool all = false;
};
[[nodiscard]] TakenKeys taken_keys(const app::FileManager& fm, std::string_view stored);
// The list's scroll height for an area height: 240 less, between `least` and `most`.
[[nodiscard]] float list_height(float area_height, float least, float most);
Element keyboard_help(const app::FileManager& fm);

// The File Manager's licence document, as built.
[[nodiscard]] std::string_view licence_document();
[[nodiscard]] float licences_width(float text_size);
Element licences_page(const app::FileManager& fm);

}  // namespace view
