/*
 * Draws the File Manager's modal dialogs from its state, on a card they all share. Each dialog
 * builds a body column and a button row and passes both to dialog_card, which adds the title,
 * limits the width and centres the card on the backdrop. The keyboard help sends its stored key
 * texts through key_text and taken_keys, which must split them in the same way. The licences page
 * keeps its parsed document between frames under a key made of theme and text size. Buttons act
 * through messages, and the About box and the licences page lead to each other by dialog number.
 */
#include "vessmer-file-manager/src/views/dialogs.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "toolkit/src/container.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-file-manager/embedded_licences.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "zqm-core/src/keys.hpp"
#include "zqm-core/src/ui/markdown_view.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace view {

namespace m = app::message;

// A request for 640 in a window 600 wide gives 552. In a window 300 wide it would give 252 and is
// raised to 320, so the card can be wider than a very small window.
float card_width(float requested, float window_width) {
  const float limited = std::min(requested, window_width - 48);
  // Comparisons with a NaN are false, so what std::min returns would depend on the order of its
  // arguments. The explicit test makes the requested width the answer in any case.
  const float w = std::isnan(window_width - 48) ? requested : limited;
  return std::max(320.0f, w);
}

// Takes the body and buttons by value, so callers move theirs in. The gap between buttons is set
// here, which is why the dialogs pass their rows without a spacing.
Element dialog_card(const app::FileManager& fm, float width, std::string_view title,
                    toolkit::Column<Message> body, toolkit::Row<Message> buttons) {
  const ResolvedTheme& th = fm.theme;
  auto content = toolkit::column<Message>()
                     .spacing(14)
                     .push(toolkit::text(std::string(title))
                               .font(toolkit::Font::monospace())
                               .size(fm.text_size + 4)
                               .color(theme::to_toolkit(th.accent)))
                     .push(std::move(body))
                     .push(std::move(buttons).spacing(8));
  auto card = toolkit::container(std::move(content))
                  .width(toolkit::px(card_width(width, fm.window_size[0])))
                  .padding(24)
                  .style(view_styles::dialog(th.surface, th.accent));
  // The outer container fills the whole area so that the backdrop covers everything behind the
  // card.
  return toolkit::container(std::move(card))
      .width(toolkit::Length::fill())
      .height(toolkit::Length::fill())
      .center()
      .style(view_styles::backdrop(th.scrim));
}

Element about_dialog(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  const float s = ui_scale(fm);
  auto header = toolkit::column<Message>()
                    .spacing(4)
                    .push(label(std::string(kProductName), t + 2, th.fg))
                    .push(label(std::string(kVersionLine), t - 1, th.muted))
                    .push(label(std::string(kDescription), t - 1, th.muted));
  auto terms = toolkit::column<Message>().spacing(2);
  for (std::string_view line : kTerms)
    terms = std::move(terms).push(label(std::string(line), t, th.fg));
  auto body = toolkit::column<Message>()
                  .spacing(12)
                  .push(std::move(header))
                  .push(std::move(terms))
                  .push(label(std::string(kCredits), t - 1, th.muted));
  // Dialog number 4 is the licences page; its "Back" button sends 3 to return here.
  auto buttons =
      toolkit::row<Message>()
          .push(text_button("Close (Esc)", th.accent, s).on_press(m::CloseDialog{}))
          .push(text_button("Third-Party Licences", th.fg, s).on_press(m::ShowDialog{4}));
  return dialog_card(fm, 640, "About", std::move(body), std::move(buttons));
}

// Counts 0 when there is no queue at all. Two queued jobs and one running job give 3.
std::size_t busy_transfers(const app::FileManager& fm) {
  if (!fm.queue) return 0;
  return fm.queue->queued.size() + (fm.queue->active ? 1 : 0);
}

Element close_busy_dialog(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  const float s = ui_scale(fm);
  // Counted once, so the title, the text and the choice of buttons agree with one another.
  const std::size_t n = busy_transfers(fm);
  const char* title = n > 0 ? "Transfers running" : "Finishing file operations";
  std::string text = n == 0   ? "Finishing the confirmed file operation before closing."
                     : n == 1 ? "1 transfer is running"
                              : std::to_string(n) + " transfers are running or queued";
  auto body = toolkit::column<Message>().push(label(std::move(text), fm.text_size, th.fg));
  auto buttons = toolkit::row<Message>();
  // With no transfers there is nothing to cancel, since what remains is a file operation already
  // confirmed; the dialog then offers "Keep open" alone.
  if (n > 0)
    buttons = std::move(buttons).push(text_button("Cancel transfers and close", th.danger, s)
                                          .on_press(m::CancelTransfersAndClose{}));
  buttons = std::move(buttons).push(text_button("Keep open", th.accent, s).on_press(m::KeepOpen{}));
  return dialog_card(fm, 640, title, std::move(body), std::move(buttons));
}

// Keys are stored with Mac symbols and spelled for the platform when drawn. Two blanks separate
// key combinations that are checked and translated on their own, so "⌘+  ⌘−  ⌘0" is three pieces
// while "F5" is one. An entry with a single blank or a slash, such as "↑ / ↓", stays one piece.
const std::vector<KeyHelp> kKeyTable = {
    {"Tab", "Switch pane"},
    {"↑ / ↓", "Move the cursor"},
    {"Home / End", "Jump to the first / last row (⇧ extends the selection)"},
    {"→ / ←", "Open / close the folder's contents in place"},
    {"Return",
     "Go into the folder or image; run a program; open any other file in its default app"},
    {"⌥Return", "Run the program on the real machine (C64 Ultimate)"},
    {"⌘R", "Run the file or disk image under the cursor"},
    {"Backspace", "Go to the parent folder"},
    {"⌥←  ⌥→", "Back / forward"},
    {"F2", "Rename"},
    {"F4", "New file"},
    {"F5", "Copy to the other pane"},
    {"F6", "Move to the other pane"},
    {"F7", "New folder"},
    {"Delete", "Trash where the volume has one, else delete permanently"},
    {"⌘B", "Go to a bookmark or recent folder"},
    {"⌘D", "Bookmark / unbookmark the current folder"},
    {"⌘A", "Select all"},
    {"F10", "Open the menu bar (showing it first if it is hidden)"},
    {"⇧⌘M", "Show / hide the menu bar"},
    {"⌘,", "Settings"},
    {"⌃⌘T", "Next theme"},
    {"⌘+  ⌘−  ⌘0", "Text size larger / smaller / default"},
    {"⇧⌘H", "This help"},
    {"⌘Q", "Close the file manager (confirm if transfers are unfinished)"},
    {"Esc", "Close a dialog"},
};

// These texts are drawn as they stand, without key_text, so a modifier symbol written here would
// not be translated. The row that needs one is added in keyboard_help.
const std::vector<KeyHelp> kMouseTable = {
    {"Double-click",
     "Go into the folder or image; run a program; open any other file in its default app"},
    {"Right-click",
     "Everything for that row: open, run, Open in Hex Viewer, Open with Default App, rename, "
     "delete, copy, move"},
    {"Hex viewer",
     "A file's bytes, read-only — also inside disk images and on machines. File ▸ Open in Hex "
     "Viewer; ↑ ↓ Page Up / Down Home / End scroll it"},
};

// Cuts the text at every pair of blanks, translates the pieces and joins them with two blanks
// again. A text without a separator goes through the loop once, as one piece.
std::string key_text(std::string_view stored) {
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t gap = stored.find("  ", at);
    // In the last piece there is no gap, and npos as the length makes substr take all that
    // remains. For "F2  F4" the first gap is at 2, so the piece is "F2" and the search goes on
    // from 4.
    out += keys::key_hint_text(stored.substr(at, gap == std::string_view::npos ? gap : gap - at));
    if (gap == std::string_view::npos) break;
    out += "  ";
    at = gap + 2;
  }
  return out;
}

// Splits exactly as key_text does, so the pieces tested are the ones the user sees. all starts
// true and a single piece the host leaves alone clears it: if the host takes two of three, shown
// lists those two and all is false.
TakenKeys taken_keys(const app::FileManager& fm, std::string_view stored) {
  TakenKeys taken{.shown = {}, .all = true};
  for (std::size_t at = 0;;) {
    const std::size_t gap = stored.find("  ", at);
    const std::string_view piece =
        stored.substr(at, gap == std::string_view::npos ? gap : gap - at);
    if (app::host_takes(fm, piece)) {
      if (!taken.shown.empty()) taken.shown += ", ";
      taken.shown += keys::key_hint_text(piece);
    } else {
      taken.all = false;
    }
    if (gap == std::string_view::npos) break;
    at = gap + 2;
  }
  return taken;
}

// least must not be greater than most, as std::clamp requires. With 160 and 460, an area of 600
// gives 360, one of 350 gives 160 and one of 900 gives 460.
float list_height(float area_height, float least, float most) {
  return std::clamp(area_height - 240, least, most);
}

namespace {

// Copies the colours into the function, because the scroll area calls it after this call has
// returned.
toolkit::ScrollableStyleFn thin_bar(const ResolvedTheme& th) {
  return [fg = th.fg, accent = th.accent](toolkit::ScrollableStatus status) {
    return view_styles::scroll_bar(fg, accent, 1, status);
  };
}

constexpr toolkit::Scrollbar kThinBar{.width = 6, .margin = 1, .scroller_width = 6};

}  // namespace

Element keyboard_help(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  const float f = fm.text_size;
  const float s = ui_scale(fm);
  auto rows = toolkit::column<Message>().spacing(6).padding(toolkit::Padding{0, 8, 0, 8});
  for (const KeyHelp& k : kKeyTable) {
    const TakenKeys taken = taken_keys(fm, k.keys);
    std::string action(k.action);
    // The note names just the pieces the host takes, so for an entry with several combinations the
    // reader can tell which ones still work here.
    if (!taken.shown.empty()) action += " \u2014 " + taken.shown + " is the workbench's here";
    rows = std::move(rows).push(key_row(f, th, key_text(k.keys), std::move(action), taken.all));
  }
  for (const KeyHelp& k : kMouseTable)
    rows = std::move(rows).push(key_row(f, th, std::string(k.keys), std::string(k.action)));
  // Built here and not kept in kMouseTable because its text is put together at run time, and the
  // table's string_views do not own any text.
  rows = std::move(rows).push(key_row(f, th, keys::key_hint_text("⌥") + "Double-click",
                                      "Run the program on the real machine (C64 Ultimate)"));
  auto list = toolkit::scrollable(std::move(rows))
                  .id("fm-keyboard-help-scroll")
                  .width(toolkit::Length::fill())
                  .height(toolkit::px(list_height(fm.window_size[1], 160, 460)))
                  .scrollbar(kThinBar)
                  .style(thin_bar(th));
  auto body = toolkit::column<Message>()
                  .spacing(10)
                  .push(std::move(list))
                  .push(label("Keys as this platform spells them.", f - 2, th.muted));
  auto buttons = toolkit::row<Message>().push(
      text_button("Close (Esc)", th.accent, s).on_press(m::CloseDialog{}));
  return dialog_card(fm, 640, "Keyboard and Mouse", std::move(body), std::move(buttons));
}

// Returns a view that owns nothing and copies nothing. Its length comes from the byte count, so
// the document needs no terminating zero.
std::string_view licence_document() {
  const auto bytes = vessmer_file_manager::embedded_licences::document();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Room for 80 character advances at the text size, plus a part that grows with the text and a
// fixed part. With an advance of 0.6 and size 14 that is 672 + 28 + 72 = 772, which dialog_card
// still limits to the window.
float licences_width(float text_size) {
  return 80 * unit_advance() * text_size + 2 * text_size + 72;
}

Element licences_page(const app::FileManager& fm) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  const float s = ui_scale(fm);
  // The document is parsed and laid out once while the page stays open at one size and theme;
  // a scroll frame only moves it.
  std::string key = "fm-licences:" + th.name + ":" + std::to_string(t);
  // The key has to name everything the builder's result depends on, here the theme and the text
  // size; anything new used inside must join it, or an outdated layout stays on screen. The theme
  // is captured by reference, so fm has to live for as long as the builder may be called.
  auto document = toolkit::lazy<Message>(
      std::move(key), toolkit::Sizing{toolkit::Length::fill(), toolkit::Length::shrink()},
      [&th, t] {
        return toolkit::container(
                   markdown::view<Message>(licence_document(), th, toolkit::Font::monospace(), t))
            .padding(toolkit::Padding{0, 12, 0, 0})
            .width(toolkit::Length::fill());
      });
  // The height follows the rule of list_height with limits of 160 and 560: a window 700 high gives
  // 460, and one 900 high gives 560.
  auto area = toolkit::scrollable(std::move(document))
                  .id("fm-licences-scroll")
                  .width(toolkit::Length::fill())
                  .height(toolkit::px(std::min(560.0f, std::max(160.0f, fm.window_size[1] - 240))))
                  .scrollbar(kThinBar)
                  .style(thin_bar(th));
  auto body = toolkit::column<Message>().push(std::move(area));
  auto buttons = toolkit::row<Message>()
                     .push(text_button("Back", th.fg, s).on_press(m::ShowDialog{3}))
                     .push(text_button("Close (Esc)", th.accent, s).on_press(m::CloseDialog{}));
  return dialog_card(fm, licences_width(t), "Third-Party Licences", std::move(body),
                     std::move(buttons));
}

}  // namespace view
