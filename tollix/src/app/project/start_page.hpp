// The start page: what the workbench shows where the editor would be while there is nothing to
// edit. It greets, lists the recent and the sample projects as entries that each send one
// message, and recalls the main shortcuts. It changes nothing itself, is rebuilt on every view
// pass, and keeps fixed pixel sizes: it does not follow the UI scale.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/app/view.hpp"
#include "tollix/src/project/samples.hpp"
#include "toolkit/src/text.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace welcome {

using tollix_app::Element;
using tollix_app::WorkbenchMessage;

// "TLX" in block letters inside a double frame: six lines of 25 characters.
extern const std::string_view kBanner;

struct StartPageEntry {
  std::string label;
  WorkbenchMessage message;
};

struct StartPageContent {
  std::string title;
  std::string version;
  std::string tagline;
  std::string recent_heading;
  std::vector<StartPageEntry> recent_entries;
  std::string no_recent_text;
  std::string samples_heading;
  std::vector<StartPageEntry> sample_entries;
  std::string getting_started_heading;
  std::string getting_started_text;
  std::string hints;
};

// One entry for each folder that still holds a project file, in the folders' order; the
// others are left out without a word.
void recent_project_entries(std::vector<StartPageEntry>& entries,
                            std::span<const std::filesystem::path> folders);
// One entry for each sample, in the table's order.
[[nodiscard]] std::vector<StartPageEntry> project_entries(std::span<const samples::Sample> table);

// The page's texts and entries as the workbench stands.
[[nodiscard]] StartPageContent page_content(const tollix_app::Workbench& wb);

[[nodiscard]] Element entry_button(const toolkit::Font& font, theme::Color accent,
                                   StartPageEntry entry);
[[nodiscard]] Element page_layout(const theme::ResolvedTheme& theme, const toolkit::Font& font,
                                  StartPageContent content);
[[nodiscard]] Element welcome_page_view(const tollix_app::Workbench& wb);

}  // namespace welcome
