// The Report a Problem dialog painted offscreen: its card and mail box against the window, the
// texts of its states, its buttons acting only on a gathered text with no hand-over pending,
// Close and Escape, and pictures of its states over the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/report/report.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace report_view_test {

using tollix_app::WorkbenchMessage;
using tollix_test::drawn_text;
using tollix_test::painted;
using tollix_test::Screen;
using tollix_test::widest_frame;
namespace message = tollix_app::message;

// Puts a report dialog into the booted workbench in a chosen state, paints it to an offscreen
// screen, and then measures, clicks or compares what was drawn. The fixture's show() replaces the
// dialog as a whole and fakes pending work with channels that no job serves. Window size, text
// size and dialog state are read from the workbench when the view is built, so they must be set
// before the Screen is made. Clicks are collected as messages and not applied; only the closing
// Escape step runs a message through update.
constexpr toolkit::Size kWindow{1024, 768};

// Gives 45 lines, 15 before the loop and 30 from it, which is more than a mail box 360 pixels high
// can show at text size 15.
std::string sample_text() {
  std::string text =
      "What happened, and what did you expect instead?\n\n\n\n"
      "---- Details gathered by Tollix (edit or remove anything) ----\n\n"
      "Tollix:  0.5.0-beta.7\nSystem:  Debian GNU/Linux 12 (6.1.0-18-amd64)\n"
      "Machine: Standard PC (Q35 + ICH9, 2009), x86_64\n\n"
      "Tools:\n  acme 0.97 ~/tools/acme\n  petcat missing\n\nLast build: Failed\n";
  for (int i = 1; i <= 30; ++i) text += "main.asm(" + std::to_string(i) + "): error\n";
  return text;
}

class ReportView : public tollix_test::BootedWindow {
 protected:
  // The dialog in one of its states, without a job behind it.
  void show(bool gathering, std::optional<std::string> text,
            std::optional<tollix_app::StatusLine> note = std::nullopt, bool pending = false) {
    // Builds a new dialog in place of the old one, so no field of an earlier case carries over.
    wb().report_dialog.emplace();
    report::ReportDialog& dialog = *wb().report_dialog;
    // Keeps the receiver alone; its sender ends with the temporary pair on this line, so no
    // details can arrive and change the state.
    if (gathering) dialog.gathering = jobs::channel<std::string>().second;
    if (pending) {
      auto [sender, receiver] = jobs::channel<std::optional<std::string>>();
      // The sender must outlive this call, or the hand-over would lose its other end and no longer
      // be truly pending.
      senders_.push_back(std::move(sender));
      dialog.mail = std::move(receiver);
    }
    dialog.text = std::move(text);
    dialog.note = std::move(note);
  }
  std::vector<jobs::Sender<std::optional<std::string>>> senders_;
};

TEST_F(ReportView, CardAndMailBoxAgainstTheWindow) {
  // Card and box start from 640 by 360 and grow with the text: 640 * 1.3 = 832 and 360 * 1.3 =
  // 468. A smaller window limits the card to its own size less 16, so 500 gives 484 and 17 gives
  // 1. At 16 wide nothing would be left, and the full size is kept instead; for the height the
  // same switch lies between 56 and 57.
  const struct {
    const char* what;
    toolkit::Size window;
    float text_size;
    float card;                // its width
    std::optional<float> box;  // the mail box's height; none: what the other rows leave in a
                               // card as tall as the window less 16
  } cases[] = {
      {"a large window", kWindow, 15, 640, 360},
      {"a large window at text size 24 (scale 1.3)", kWindow, 24, 832, 468},
      {"a window 520 high", {1024, 520}, 15, 640, std::nullopt},
      {"a window 500 wide and 300 high", {500, 300}, 15, 484, std::nullopt},
      {"a window 16 wide and 56 high keeps both", {16, 56}, 15, 640, 360},
      {"a window 17 wide and 57 high leaves one pixel of each", {17, 57}, 15, 1, std::nullopt},
  };
  // Shown once: the cases change the window and the text size, not the dialog.
  show(false, sample_text());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The window the workbench knows; the picture is large enough for the whole card.
    wb().window_width = c.window.width;
    wb().window_height = c.window.height;
    wb().text_size = c.text_size;
    Screen screen(dialogs::report_problem_view(wb()), {1400, 1000});
    // The card is recognised by its accent frame, taken as the widest one of that colour.
    const auto card = widest_frame(screen, theme::to_toolkit(wb().theme.accent));
    ASSERT_TRUE(card);
    EXPECT_NEAR(card->width, c.card, 0.5f);
    // The box lies between the line above it and the buttons' row below it.
    const auto intro = screen.find_text(
        "This is the whole mail. It opens as a draft to " + std::string(report::feedback_address) +
        " in your mail program; nothing is sent until you press Send there.");
    const auto close = screen.find_text("Close (Esc)");
    ASSERT_TRUE(intro);
    ASSERT_TRUE(close);
    const float s = tollix_app::ui_scale(c.text_size);
    // The label sits inside its button, so this padding leads from the text up to the row's edge:
    // 4 pixels at scale 1, and 5.2 rounded to 5 at scale 1.3.
    const float padding = std::round(0.25f * 16 * s);
    // The gap of 16 between rows does not grow with the scale; it is counted once here above the
    // box and once below it when the height is taken.
    const float box_top = intro->y + intro->height + 16;
    const float row_top = close->y - padding;
    if (c.box) {
      EXPECT_NEAR(row_top - 16 - box_top, *c.box, 1.0f);
    } else {
      // In a window too low for the full box, the card's height is fixed and the box must have
      // given way, so it is checked only to be below its scaled 360.
      EXPECT_NEAR(card->height, c.window.height - 16, 1.0f);
      EXPECT_LT(row_top - 16 - box_top, 360 * s);
    }
  }
}

TEST_F(ReportView, ButtonsActOnlyOnAGatheredTextWithNoHandOverPending) {
  const struct {
    const char* what;
    bool gathering;
    std::optional<std::string> text;
    std::optional<tollix_app::StatusLine> note;
    bool pending;
    std::vector<std::string> shown;
    // Whether Open Mail Draft and Copy Text send their messages; Close must do so in all four
    // states.
    bool acts;
  } cases[] = {
      {"gathering",
       true,
       std::nullopt,
       std::nullopt,
       false,
       {"Gathering details and checking which tools are installed\u2026"},
       false},
      {"gathered",
       false,
       "Tollix:  0.5.0-beta.7",
       std::nullopt,
       false,
       {"Tollix:  0.5.0-beta.7"},
       true},
      {"handing over", false, "Tollix:  0.5.0-beta.7", std::nullopt, true, {}, false},
      {"lost the details",
       false,
       std::nullopt,
       tollix_app::StatusLine{"Could not gather the report details.", tollix_app::kError},
       false,
       {"Could not gather the report details."},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show(c.gathering, c.text, c.note, c.pending);
    Screen screen(dialogs::report_problem_view(wb()), kWindow);
    EXPECT_TRUE(screen.find_text("Report a Problem"));
    for (const std::string& text : c.shown) EXPECT_TRUE(screen.find_text(text)) << text;
    if (!c.gathering) {
      EXPECT_FALSE(
          screen.find_text("Gathering details and checking which tools are installed\u2026"));
    }
    // The labels have to be found even where the buttons do nothing, so an inactive button stays
    // on screen. The dialog is not updated between clicks, which lets all three land on the same
    // picture.
    ASSERT_TRUE(screen.click_text("Open Mail Draft"));
    ASSERT_TRUE(screen.click_text("Copy Text"));
    ASSERT_TRUE(screen.click_text("Close (Esc)"));
    std::vector<WorkbenchMessage> sent = screen.messages();
    // Noop messages carry no action and would upset the count below.
    std::erase_if(
        sent, [](const WorkbenchMessage& m) { return std::holds_alternative<message::Noop>(m); });
    // Three messages for mail, copy and close, or one for close alone. It must stop the test on a
    // mismatch, since the lines below index into the list.
    ASSERT_EQ(sent.size(), c.acts ? 3u : 1u);
    if (c.acts) {
      EXPECT_TRUE(std::holds_alternative<message::OpenMailDraft>(sent[0]));
      EXPECT_TRUE(std::holds_alternative<message::CopyReportText>(sent[1]));
    }
    // Close is clicked last, so its message is at the end whether one or three were sent.
    EXPECT_TRUE(std::holds_alternative<message::ToggleReportProblem>(sent.back()));
  }
  // The status takes its tone's colour.
  const struct {
    std::uint8_t tone;
    theme::Color color;
  } tones[] = {{tollix_app::kInfo, wb().theme.fg},
               {tollix_app::kWarning, wb().theme.attention},
               {tollix_app::kError, wb().theme.danger}};
  for (const auto& t : tones) {
    show(false, "text", tollix_app::StatusLine{"The status.", t.tone});
    Screen screen(dialogs::report_problem_view(wb()), kWindow);
    const auto status = drawn_text(screen, "The status.");
    ASSERT_TRUE(status);
    // The tone is converted to int because a std::uint8_t would be printed as a character.
    EXPECT_EQ(status->run.color, theme::to_toolkit(t.color)) << int(t.tone);
  }
}

TEST_F(ReportView, DrawnOverTheWindowAndClosedByEscape) {
  const struct {
    const char* name;
    bool gathering;
    std::optional<std::string> text;
    std::optional<tollix_app::StatusLine> note;
    toolkit::Size window;
  } shots[] = {
      {"report-gathering.png", true, std::nullopt, std::nullopt, kWindow},
      {"report-ready.png", false, sample_text(), std::nullopt, kWindow},
      {"report-mail-failed.png", false, sample_text(),
       tollix_app::StatusLine{"Could not open a mail draft (xdg-open exited with 3). Copy the "
                              "text and mail it to " +
                                  std::string(report::feedback_address) + ".",
                              tollix_app::kError},
       kWindow},
      {"report-narrow.png", false, sample_text(), std::nullopt, {480, 520}},
      {"report-short.png", false, sample_text(), std::nullopt, {1024, 520}},
  };
  for (const auto& shot : shots) {
    SCOPED_TRACE(shot.name);
    // Resized before the view is built, so that the layout and the picture agree on the window.
    resize(shot.window);
    show(shot.gathering, shot.text, shot.note);
    // Paints the whole window view, unlike the tests above, which paint the dialog alone.
    Screen screen(tollix_app::view(wb()), shot.window);
    EXPECT_TRUE(screen.find_text("Report a Problem"));
    // The start page lies beneath, drawn first.
    const auto page = drawn_text(screen, "TOLLIX");
    const auto title = drawn_text(screen, "Report a Problem");
    ASSERT_TRUE(page);
    ASSERT_TRUE(title);
    // A lower order means painted earlier, and so lying underneath.
    EXPECT_LT(page->order, title->order);
    zqm_ui::testing::save_shot(screen.image(), shot.name);
  }
  // The dialog of the last shot is still open here, so the input layer has a message to give; with
  // none, the test stops before taking it.
  auto escape = tollix_app::input_layer(wb());
  ASSERT_TRUE(escape);
  // Runs the message through update and feeds back what its command yields, so the check below
  // sees the settled state.
  feed(runner_.run(tollix_app::update(wb(), std::move(*escape))));
  EXPECT_FALSE(wb().report_dialog);
}

}  // namespace report_view_test
