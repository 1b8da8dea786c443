/*
 * Builds the page shown on welcome: banner, recent projects, samples and key hints. page_content
 * gathers the texts and the messages their buttons send from the workbench, and page_layout turns
 * them into widgets without looking at the workbench, so what is said and how it looks can change
 * apart. welcome_page_view joins the two with the page's font.
 */
#include "tollix/src/app/project/start_page.hpp"

#include <optional>
#include <system_error>
#include <utility>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/project/samples.hpp"
#include "tollix/src/report/report.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/render/cells.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace welcome {

namespace fs = std::filesystem;
namespace message = tollix_app::message;

const std::string_view kBanner =
    "╔═══════════════════════╗\n"
    "║  █████╗ ██╗   ██╗██╗  ║\n"
    "║  ╚██╔═╝ ██║   ╚███╔╝  ║\n"
    "║   ██║   ███╗  ██╔██╗  ║\n"
    "║   ╚═╝   ╚══╝  ╚═╝╚═╝  ║\n"
    "╚═══════════════════════╝";

// Named after the file: in a unity batch its helpers meet other sources' own.
namespace start_page {

// The error code keeps an unreadable folder from throwing while the page is drawn; such a folder,
// a missing file and a directory of that name all give false. A symbolic link is followed to its
// target.
bool holds_project_file(const fs::path& folder) {
  std::error_code error;
  const fs::file_status status = fs::status(folder / "vessmer-project.json", error);
  return !error && fs::exists(status) && !fs::is_directory(status);
}

// Every text of the page: the page font, fixed sizes, line height 1.3.
toolkit::Text page_text(std::string text, const toolkit::Font& font, float size,
                        theme::Color colour) {
  return toolkit::text(std::move(text))
      .font(font)
      .size(size)
      .line_height(1.3f)
      .color(theme::to_toolkit(colour));
}

// Puts the chords into the "{}" marks in order, each in its display form. Marks left when the
// chords run out stay as text, and chords left over are ignored, so a mark added in the middle of
// a pattern needs its chord at the same place in the list.
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> chords) {
  std::string out;
  auto chord = chords.begin();
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    // substr near the end just returns fewer characters, so a lone "{" in last place is copied as
    // it is.
    if (pattern.substr(at, 2) == "{}" && chord != chords.end()) {
      out += shortcuts::display_for_chord(*chord++);
      // Steps over the closing brace; the loop's own step passes the opening one.
      ++at;
    } else {
      out += pattern[at];
    }
  }
  return out;
}

// Shared by the three texts that mention opening a project, so they name the same chord.
constexpr std::string_view kOpenProject = "\u21e7\u2318O";

}  // namespace start_page

using start_page::filled;
using start_page::kOpenProject;
using start_page::page_text;

void recent_project_entries(std::vector<StartPageEntry>& entries,
                            std::span<const fs::path> folders) {
  for (const fs::path& folder : folders) {
    // Folders without a project file are left off the page but stay in the workbench's list, so a
    // project on a drive that is away shows up again when the drive is back.
    if (!start_page::holds_project_file(folder)) continue;
    entries.push_back({dialogs::recent_row_texts(folder).name,
                       WorkbenchMessage{message::OpenRecentProject{folder}}});
  }
}

// The message carries its own string for the id, and the entries can thus outlive the table they
// were built from.
std::vector<StartPageEntry> project_entries(std::span<const samples::Sample> table) {
  std::vector<StartPageEntry> entries;
  entries.reserve(table.size());
  for (const samples::Sample& sample : table) {
    entries.push_back({std::string(sample.title) + " \u2014 " + std::string(sample.lesson),
                       WorkbenchMessage{message::OpenSample{std::string(sample.id)}}});
  }
  return entries;
}

StartPageContent page_content(const tollix_app::Workbench& wb) {
  StartPageContent content{
      .title = "TOLLIX",
      .version = "v" + std::string(report::kVersion),
      .tagline = "The integrated IDE for retro development.",
      .recent_heading = "Recent projects",
      .recent_entries = {},
      .no_recent_text =
          filled("No recent projects yet \u2014 press {} to open one.", {kOpenProject}),
      .samples_heading = "Sample projects",
      .sample_entries = project_entries(samples::shipped()),
      .getting_started_heading = "Getting started",
      .getting_started_text = filled("{} opens a project (a folder with vessmer-project.json).\n"
                                     "{} builds \u00b7 {} runs \u00b7 {} next diagnostic.",
                                     {kOpenProject, "\u2318B", "\u2318R", "\u2318E"}),
      .hints = filled("{} new   \u00b7   {} open   \u00b7   {} preferences",
                      {"\u21e7\u2318N", kOpenProject, "\u2318,"}),
  };
  // Pushed before the recent projects so that it stays at the top; they follow in the workbench's
  // order, newest first.
  content.recent_entries.push_back(
      {"\uff0b New project", WorkbenchMessage{message::OpenNewProjectDialog{}}});
  recent_project_entries(content.recent_entries, wb.recent_projects);
  return content;
}

Element entry_button(const toolkit::Font& font, theme::Color accent, StartPageEntry entry) {
  return Element(
      toolkit::button(toolkit::text(std::move(entry.label)).font(font).size(14).line_height(1.3f))
          .on_press(std::move(entry.message))
          .padding(toolkit::Padding::symmetric(2, 4))
          .style(view_styles::text_button(accent)));
}

// Takes the content by value because its texts and messages are moved into the widgets, which keep
// them after this function returns.
Element page_layout(const theme::ResolvedTheme& theme, const toolkit::Font& font,
                    StartPageContent content) {
  // A function and not one element, because each push uses up the element it is given.
  const auto gap = [] { return Element(toolkit::vertical_space(8)); };
  auto column = toolkit::column<WorkbenchMessage>().spacing(8).width(toolkit::Length::fill());
  // Wrapping would break the frame's lines apart in a narrow pane.
  column.push(page_text(std::string(kBanner), font, 14, theme.accent).no_wrap());
  column.push(page_text(std::move(content.title), font, 26, theme.fg));
  column.push(page_text(std::move(content.version), font, 13, theme.muted));
  column.push(page_text(std::move(content.tagline), font, 14, theme.muted));
  column.push(gap());
  column.push(page_text(std::move(content.recent_heading), font, 15, theme.accent));
  if (content.recent_entries.empty())
    column.push(page_text(std::move(content.no_recent_text), font, 13, theme.muted));
  for (StartPageEntry& entry : content.recent_entries)
    column.push(entry_button(font, theme.accent, std::move(entry)));
  column.push(gap());
  // Heading, entries and the gap after them go together, so without samples no double gap is left.
  if (!content.sample_entries.empty()) {
    column.push(page_text(std::move(content.samples_heading), font, 15, theme.accent));
    for (StartPageEntry& entry : content.sample_entries)
      column.push(entry_button(font, theme.accent, std::move(entry)));
    column.push(gap());
  }
  column.push(page_text(std::move(content.getting_started_heading), font, 15, theme.accent));
  column.push(page_text(std::move(content.getting_started_text), font, 13, theme.muted));
  column.push(gap());
  column.push(page_text(std::move(content.hints), font, 12, theme.muted));

  const theme::ScrollbarColors bar = theme::scrollbar_colors(theme.fg, theme.accent);
  // The inner container limits the text to 560, the outer one fills the width and centres it. In a
  // narrower pane the column shrinks with the pane, inside the padding of 24.
  auto centred = toolkit::container(toolkit::container(std::move(column)).max_width(560))
                     .width(toolkit::Length::fill())
                     .padding(24)
                     .center_x();
  auto scroll = toolkit::scrollable(std::move(centred))
                    .scrollbar({.width = 10, .margin = 0, .scroller_width = 10})
                    .width(toolkit::Length::fill())
                    .height(toolkit::Length::fill())
                    .style([bar](toolkit::ScrollableStatus status) {
                      return theme::pane_scrollbar_style(bar, status);
                    });
  // The background is on the outermost container, which fills the pane, so it also covers the
  // space below a short page.
  return Element(toolkit::container(std::move(scroll))
                     .width(toolkit::Length::fill())
                     .height(toolkit::Length::fill())
                     .background(theme::to_toolkit(theme.bg)));
}

Element welcome_page_view(const tollix_app::Workbench& wb) {
  // The page is no grid of cells: a character Hack lacks (the wide plus of "＋ New project")
  // keeps the width its own face draws it at.
  toolkit::Font font = editor_render::hack_font();
  // Changes this page's copy of the font; the editor's cells are still drawn from their own.
  font.cells = false;
  return page_layout(wb.theme, font, page_content(wb));
}

}  // namespace welcome
