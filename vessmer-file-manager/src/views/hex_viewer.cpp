/*
 * Builds the dialog card that shows a file's loaded bytes as a hex dump. hex_viewer fills the
 * card's body by what the viewer's content holds: an information line and the dump, an error text,
 * or a waiting label. dump hands a row builder to a windowed column, so a row's text is formatted
 * when the column asks for that row, out of the bytes held in the state. Scrolling goes back to
 * the application as a message.
 */
#include "vessmer-file-manager/src/views/hex_viewer.hpp"

#include <cstdio>
#include <span>
#include <utility>
#include <variant>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/windowed_column.hpp"
#include "vessmer-file-manager/src/app/hex/hex_viewer.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/hex/hex_load.hpp"
#include "vessmer-file-manager/src/hex/hex_scroll.hpp"
#include "vessmer-file-manager/src/views/dialogs.hpp"
#include "zqm-core/src/hex.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace view {

namespace m = app::message;

// The unit is chosen before rounding, so 1536 gives "1.5 KiB" while 1048575, one byte short of a
// MiB, gives "1024.0 KiB".
std::string hex_size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024, kMiB = 1024 * 1024;
  if (bytes < kKiB) return std::to_string(bytes) + " B";
  char text[64];
  if (bytes < kMiB) {
    std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / double(kKiB));
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(kMiB));
  }
  return text;
}

// An empty read is reported first, whatever `complete` says, and `total` matters only for a
// partial read: 1048576 bytes of 3145728 begin "The first 1.0 MiB of 3.0 MiB".
std::string hex_information(std::uint64_t bytes, bool complete,
                            std::optional<std::uint64_t> total) {
  if (bytes == 0) return "Empty — 0 bytes.";
  if (complete) return std::to_string(bytes) + " bytes.";
  return "The first " + hex_size_text(bytes) + " of " +
         (total ? hex_size_text(*total) : std::string("a larger file")) +
         " — the viewer holds at most " + hex_size_text(hex::kHexLimit) + ".";
}

float hex_viewer_width(float text_size, std::uint16_t offset_width) {
  // The offset_width + 70 character advances grow with the text size, the last 80 does not: 8
  // digits at size 10 give 780 × unit_advance() + 80.
  return text_size * float(offset_width + 70) * unit_advance() + 80;
}

namespace {

// The dump's rows in their scroll area; the rows are built while the area is laid out, which
// the host does only on the tree built for the current state, so they may point into it.
Element dump(const app::FileManager& fm, const std::string& bytes) {
  const ResolvedTheme& th = fm.theme;
  const float f = fm.text_size;
  const float row = hex::row_height(f);
  // A view, not a copy, so the string must outlive the rows. Read as unsigned, a byte 0xFF is 255
  // whether or not char is signed.
  const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
  auto rows = toolkit::windowed_column<Message>(
      {}, {.count = hex::row_count(bytes.size()), .height = row, .spacing = 0, .margin = 32},
      [all, f, row, fg = th.fg](std::size_t r) -> Element {
        // A row for which format_row gives nothing becomes a blank line of the same height.
        std::string text = hex::format_row(all, r, hex::kBytesPerRow).value_or("");
        return toolkit::container(label(std::move(text), f, fg).no_wrap())
            .height(toolkit::px(row))
            .center_y();
      });
  return toolkit::scrollable(toolkit::container(std::move(rows)).padding({0, 8, 0, 8}))
      .id(hex::kScrollId)
      .width(toolkit::Length::fill())
      .height(toolkit::px(hex::area_height(fm.window_size[1])))
      .scrollbar({.width = 6, .margin = 1, .scroller_width = 6})
      .style([fg = th.fg, accent = th.accent](toolkit::ScrollableStatus status) {
        return view_styles::scroll_bar(fg, accent, 1, status);
      })
      .on_scroll([](const toolkit::ScrollViewport& viewport) {
        return m::OpenHexViewer{app::hex_scrolled(viewport)};
      });
}

}  // namespace

Element hex_viewer(const app::FileManager& fm) {
  if (!fm.hex_viewer) return toolkit::space(toolkit::px(0), toolkit::px(0));
  const app::HexViewer& viewer = *fm.hex_viewer;
  const ResolvedTheme& th = fm.theme;
  const float f = fm.text_size;
  // Sets how many offset digits the card makes room for; it stays 0 after a failure.
  std::uint64_t counted = 0;
  auto body = toolkit::column<Message>();
  if (const auto* loaded = std::get_if<app::hex_content::Loaded>(&viewer.content)) {
    counted = loaded->bytes.size();
    body = std::move(body)
               .spacing(10)
               .push(label(hex_information(counted, loaded->complete, viewer.total_size), f - 1,
                           th.muted))
               .push(dump(fm, loaded->bytes));
  } else if (const auto* failed = std::get_if<app::hex_content::Failed>(&viewer.content)) {
    body = std::move(body).push(label(failed->text, f, th.danger));
  } else {
    // No bytes have arrived yet, so the file's size, if known, sets the width.
    counted = viewer.total_size.value_or(0);
    body = std::move(body).push(label("Reading…", f, th.muted));
  }
  auto buttons =
      toolkit::row<Message>()
          .align(toolkit::Alignment::Center)
          .push(text_button("Close (Esc)", th.accent, ui_scale(fm)).on_press(m::CloseDialog{}))
          .push(label("↑ ↓  Page Up / Down  Home / End", f - 2, th.muted));
  return dialog_card(fm, hex_viewer_width(f, hex::offset_width(counted)), viewer.title,
                     std::move(body), std::move(buttons));
}

}  // namespace view
