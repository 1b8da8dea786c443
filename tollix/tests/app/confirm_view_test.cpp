// The confirmation modal painted offscreen: its card against the window's width and the UI
// scale, its texts and the paddings of its two buttons, the backdrop that keeps every press
// from the window beneath, Escape closing it alone among the open dialogs, and pictures of it
// over the window as Remove Target asks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/build/build_commands.hpp"
#include "tollix/src/app/dialogs/dialogs.hpp"
#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/repository_trust.hpp"
#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace confirm_view_test {

using Screen = toolkit::testing::Screen<tollix_app::WorkbenchMessage>;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

constexpr toolkit::Size kWindow{1024, 768};
// The editor's text in the pictures. RemoveTargetAsksOverTheWindow looks for its "$d020", so that
// word has to stay.
constexpr const char* kSource = "; the game\n  lda #0\n  sta $d020\n  rts\n";

using tollix_test::painted;
using tollix_test::widest_frame;

// The frame drawn in the colour around the point: the button a label sits on.
std::optional<toolkit::Rect> frame_around(Screen& screen, toolkit::Color color, toolkit::Point p) {
  // More than one frame of the colour can surround the point: the card's border and the confirm
  // button's are both in the danger colour. The narrowest one is the button's.
  std::optional<toolkit::Rect> smallest;
  for (const auto& stroke : painted(screen).strokes) {
    const toolkit::Rect& r = stroke.rect;
    // Points on the edge count as inside.
    const bool around = p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
    if (stroke.color != color || !around) continue;
    if (!smallest || r.width < smallest->width) smallest = r;
  }
  // Empty when no frame of that colour surrounds the point; callers assert on it before they use
  // the rectangle.
  return smallest;
}

// Its instances have the plain function type that the case tables store, so a row can name the
// message it expects.
template <class T>
bool is(const WorkbenchMessage& m) {
  return std::holds_alternative<T>(m);
}

// Boots a workbench on a small project with two targets, so that the modal can be drawn over a
// window with real content.
class ConfirmView : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    // The home folder comes first, since the project is made beneath home_ and the workbench boots
    // after it.
    session_test::TempHome::SetUp();
    wb_.emplace(tollix_app::boot({"tollix"}).first);
    escape_first_start_chooser();
    folder_ = home_ / "game";
    std::filesystem::create_directories(folder_);
    // The stream is a temporary, closed at the end of this statement, so the source is completely
    // on disk before the project is set.
    std::ofstream(folder_ / "main.asm", std::ios::binary) << kSource;
    tollix_test::set_acme_project(wb(), folder_);
    // The extra target is the one that the Remove Target test asks about.
    wb().project->manifest.targets.push_back(tollix_test::acme_target("c64-release"));
    feed({});
    resize(kWindow);
  }

  // The window's resize, routed as the window system sends it.
  void resize(toolkit::Size size) {
    // The whole round: update changes the workbench and returns work, the runner carries it out,
    // and feed hands the results back.
    feed(runner_.run(tollix_app::update(
        wb(), WorkbenchMessage{message::Event{
                  toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{size}}}}})));
  }
  // Puts the question straight into the workbench without a command. The action is only a filler:
  // no test that uses it goes on to accept, so nothing is powered off.
  void ask(std::string label, std::string body = "Really.") {
    wb().confirm = tollix_app::ConfirmDialog{"Sure?", std::move(body), std::move(label),
                                             tollix_app::confirm_action::PowerOff{}};
  }
  // Turns a theme colour into the toolkit's type, so that it can be compared with what was
  // painted.
  toolkit::Color color(theme::Color c) const { return theme::to_toolkit(c); }

  std::filesystem::path folder_;
};

TEST_F(ConfirmView, TheCardIsItsOwnWidthUnlessTheWindowLeavesLess) {
  // Not a number stands for a width the workbench does not know. Every comparison with >= is false
  // for it, which also picks the default screen width below.
  const float unknown = std::numeric_limits<float>::quiet_NaN();
  // The card is 420 wide times the UI scale, but at most the window's width less 16. At text size
  // 24 it wants 420 * 1.3 = 546, and a window of 500 leaves 484. When nothing is left, as at 16 -
  // 16 = 0, the limit is dropped and the card has its full scaled width again.
  const struct {
    const char* what;
    float window;  // the width the workbench knows
    float text_size;
    float card;
  } cases[] = {
      {"a wide window", 1024, 15, 420},
      {"a wide window at text size 16 (scale 1.0333)", 1024, 16, 434},
      {"a wide window at text size 24 (scale 1.3)", 1024, 24, 546},
      {"a window 300 wide", 300, 15, 284},
      {"a window narrower than the zoomed card", 500, 24, 484},
      {"a window that leaves one pixel", 17, 15, 1},
      {"a window that leaves nothing", 16, 15, 420},
      {"a window 10 wide", 10, 15, 420},
      {"a window 10 wide at text size 24", 10, 24, 546},
      {"a window of no known width", unknown, 15, 420},
  };
  ask("Do it");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wb().window_width = c.window;
    wb().text_size = c.text_size;
    // The frame is measured in a window as wide as the workbench says where the card fits.
    const float screen_width = c.window >= c.card ? c.window : kWindow.width;
    Screen screen(dialogs::confirm_view(wb()), {screen_width, kWindow.height});
    // The confirm button is framed in the danger colour too, so the card is taken as the widest
    // such frame.
    const auto card = widest_frame(screen, color(wb().theme.danger));
    ASSERT_TRUE(card.has_value());
    EXPECT_NEAR(card->width, c.card, 0.01);
    // With a screen of 1024 and a card of 420 the left edge is at (1024 - 420) / 2 = 302.
    EXPECT_NEAR(card->x, (screen_width - c.card) / 2, 0.01) << "centred";
  }
}

TEST_F(ConfirmView, TheButtonsShowTheRequestersLabelOnTintedPaddedFrames) {
  // The paddings are 4 and 10 times the scale, rounded to whole pixels. The text sizes checked
  // below are scaled but not rounded: the title at text size 16 is 18 * 1.0333 = 18.6.
  const struct {
    float text_size;
    std::string label;
    float vertical;
    float horizontal;
  } cases[] = {
      {12, "Delete", 3, 8},                       // scale 0.8: round(3.2), round(8)
      {16, "Move to Trash", 4, 10},               // scale 1.0333: round(4.13), round(10.33)
      {20, "Power Off", 5, 12},                   // scale 1.1667: round(4.67), round(11.67)
      {24, "Remove \u201CB\u201D\u2026", 5, 13},  // scale 1.3: round(5.2), round(13)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    wb().text_size = c.text_size;
    const float s = tollix_app::ui_scale(c.text_size);
    ask(c.label);
    Screen screen(dialogs::confirm_view(wb()), kWindow);
    const toolkit::RecordingPainter drawn = painted(screen);
    // Looks a text up among the painted runs. A missing one is reported and answered with an empty
    // run, so the end iterator is never read and the remaining checks still go on.
    const auto run = [&](const std::string& text) {
      const auto at =
          std::ranges::find(drawn.texts, text, &toolkit::RecordingPainter::TextRun::text);
      EXPECT_NE(at, drawn.texts.end()) << text << " not drawn";
      return at == drawn.texts.end() ? toolkit::RecordingPainter::TextRun{} : *at;
    };
    EXPECT_NEAR(run("Sure?").size, 18 * s, 0.01);
    EXPECT_EQ(run("Sure?").color, color(wb().theme.danger));
    EXPECT_NEAR(run("Really.").size, 14 * s, 0.01);
    EXPECT_EQ(run("Really.").color, color(wb().theme.fg));

    // Both buttons have the same paddings and differ in colour: the confirm button takes the
    // danger colour, Cancel the accent.
    const struct {
      std::string label;
      theme::Color color;
    } buttons[] = {{c.label, wb().theme.danger}, {"Cancel (Esc)", wb().theme.accent}};
    for (const auto& button : buttons) {
      SCOPED_TRACE(button.label);
      EXPECT_NEAR(run(button.label).size, 16 * s, 0.01);
      EXPECT_EQ(run(button.label).color, color(button.color));
      const auto text = screen.find_text(button.label);
      ASSERT_TRUE(text.has_value());
      // Starts from the middle of the label and finds the frame around it, so the paddings can be
      // measured as the gaps between the two rectangles.
      const auto frame = frame_around(screen, color(button.color), text->center());
      ASSERT_TRUE(frame.has_value());
      EXPECT_NEAR(text->x - frame->x, c.horizontal, 0.01);
      // The right gap is measured apart from the left one; together they show that the label is
      // centred and the frame fits its text.
      EXPECT_NEAR(frame->x + frame->width - (text->x + text->width), c.horizontal, 0.01);
      EXPECT_NEAR(text->y - frame->y, c.vertical, 0.01);
      EXPECT_NEAR(frame->y + frame->height - (text->y + text->height), c.vertical, 0.01);
    }
  }
}

TEST_F(ConfirmView, TheBackdropKeepsEveryPressFromTheWindowBeneath) {
  const struct {
    const char* what;
    bool open;
    const char* at;  // the text pressed on
    toolkit::MouseButton button;
    // A check on the message's type alone; what the message carries is not compared.
    bool (*sent)(const WorkbenchMessage&);
  } cases[] = {
      {"the File title with no confirmation", false, "File", toolkit::MouseButton::Left,
       is<message::MenuTitlePressed>},
      {"the File title beneath the backdrop", true, "File", toolkit::MouseButton::Left,
       is<message::Noop>},
      {"a right press on it", true, "File", toolkit::MouseButton::Right, is<message::Noop>},
      {"a middle press on it", true, "File", toolkit::MouseButton::Middle, is<message::Noop>},
      {"the card's title", true, "Sure?", toolkit::MouseButton::Left, is<message::Noop>},
      {"the confirm button", true, "Do it", toolkit::MouseButton::Left, is<message::AcceptConfirm>},
      {"the cancel button", true, "Cancel (Esc)", toolkit::MouseButton::Left,
       is<message::CancelConfirm>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before may have left its question open, and the first view must be drawn without
    // one.
    wb().confirm.reset();
    Screen closed(tollix_app::view(wb()), kWindow);
    // The title's place is taken from the window without the modal, so the same point can be
    // pressed once the backdrop covers it.
    const auto title = closed.find_text("File");
    ASSERT_TRUE(title.has_value());
    if (c.open) ask("Do it");
    Screen screen(tollix_app::view(wb()), kWindow);
    // "File" uses the place found before the question opened; the other texts belong to the card
    // and exist only in the new screen.
    const auto target = std::string(c.at) == "File" ? title : screen.find_text(c.at);
    ASSERT_TRUE(target.has_value());
    screen.move_to(target->center());
    // Emptied here so that the list read below holds only what the press and release sent.
    screen.take_messages();  // what the pointer's arrival sends
    // A press is captured in each case, even where it means nothing: the backdrop takes it and
    // does not let it through.
    EXPECT_EQ(screen.press(c.button), toolkit::EventStatus::Captured);
    screen.release(c.button);
    const std::vector<WorkbenchMessage> sent = screen.messages();
    // Press and release together send a single message. On the backdrop and the card's title that
    // is a Noop, so the window beneath gets nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(c.sent(sent[0])) << "message " << sent[0].index();
  }
}

TEST_F(ConfirmView, EscapeClosesTheConfirmationAloneAmongTheOpenDialogs) {
  const struct {
    const char* what;
    // Lambdas without captures convert to plain function pointers, so each row carries its own way
    // to open its dialog and to ask whether it is still there.
    void (*open)(tollix_app::Workbench&);
    bool (*still_open)(const tollix_app::Workbench&);
  } dialogs_beneath[] = {
      {"the Settings dialog", [](tollix_app::Workbench& wb) { wb.settings.emplace(); },
       [](const tollix_app::Workbench& wb) { return wb.settings.has_value(); }},
      {"the setup wizard", [](tollix_app::Workbench& wb) { wb.setup_wizard.emplace(); },
       [](const tollix_app::Workbench& wb) { return wb.setup_wizard.has_value(); }},
      {"the About box", [](tollix_app::Workbench& wb) { wb.about_open = true; },
       [](const tollix_app::Workbench& wb) { return wb.about_open; }},
      {"the New Project dialog", [](tollix_app::Workbench& wb) { wb.new_project.emplace(); },
       [](const tollix_app::Workbench& wb) { return wb.new_project.has_value(); }},
  };
  toolkit::KeyPressed escape;
  escape.key = toolkit::Key::named(toolkit::NamedKey::Escape);
  // Without a modifier held, both key fields name the same key.
  escape.modified_key = escape.key;
  // Escape reaches the update by two routes, and both must give the confirmation precedence over
  // the dialog beneath.
  const struct {
    const char* how;
    WorkbenchMessage message;
  } ways[] = {
      {"an Escape no widget took", message::Event{toolkit::Event{toolkit::KeyboardEvent{escape}}}},
      {"an Escape a widget beneath took", message::EscapeInWidget{}},
  };
  for (const auto& beneath : dialogs_beneath) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(beneath.what) + ", " + way.how);
      // Each round leaves its dialog open, as the last check demands, so all four are closed
      // before the next one opens. Otherwise more than one would lie beneath the question.
      wb().settings.reset();
      wb().setup_wizard.reset();
      wb().about_open = false;
      wb().new_project.reset();
      beneath.open(wb());
      ask("Do it");
      feed(runner_.run(tollix_app::update(wb(), way.message)));
      EXPECT_FALSE(wb().confirm) << "the confirmation closes";
      EXPECT_TRUE(beneath.still_open(wb())) << "the dialog beneath stays";
    }
  }
}

TEST_F(ConfirmView, RemoveTargetAsksOverTheWindow) {
  // The source is read in the background. Without waiting for it, the editor would have no line to
  // find in the wide picture.
  ASSERT_TRUE(drive_until([&] { return tollix_test::entry_loaded(*wb_, folder_); }));
  wb().settings.emplace();
  wb().settings->target_form = target_page::form_for_named(wb(), "c64-release");
  // Goes through the real message, so the title and the labels are those the command itself sets,
  // unlike the tests that use ask.
  feed(runner_.run(tollix_app::update(wb(), message::RemoveTarget{"c64-release"})));
  ASSERT_TRUE(wb().confirm);
  const std::string title =
      "Remove target \u201C"
      "c64-release\u201D?";
  const struct {
    const char* name;
    toolkit::Size window;
    // False for the 300 wide window, where the search for the source line is skipped and only the
    // question's texts are checked.
    bool source_shows;  // the editor's text is wide enough to show the line
  } shots[] = {{"confirm-remove-target.png", kWindow, true},
               {"confirm-remove-target-narrow.png", {300, 500}, false}};
  for (const auto& shot : shots) {
    SCOPED_TRACE(shot.name);
    // The workbench must know the new width before its view is built, because the card is sized by
    // that and not by the screen it is drawn on.
    resize(shot.window);
    Screen screen(tollix_app::view(wb()), shot.window);
    for (const std::string& text : {title, std::string("Remove"), std::string("Cancel (Esc)")})
      EXPECT_TRUE(screen.find_text(text)) << text;
    if (shot.source_shows) {
      // The window's source is drawn first, the question over it. The line is one run until
      // its colours arrive and a run per word after, so only the word is looked for.
      const auto texts = painted(screen).texts;
      const auto source = std::ranges::find_if(
          texts, [](const auto& run) { return run.text.find("$d020") != std::string::npos; });
      const auto asked = std::ranges::find(texts, title, &toolkit::RecordingPainter::TextRun::text);
      ASSERT_NE(source, texts.end());
      ASSERT_NE(asked, texts.end());
      // The runs are in the order they were painted, so a smaller index means painted earlier and
      // therefore beneath.
      EXPECT_LT(source - texts.begin(), asked - texts.begin());
    }
    zqm_ui::testing::save_shot(screen.image(), shot.name);
  }
}

TEST_F(ConfirmView, TrustingARepositoryAsksOverTheWindow) {
  // The question is made directly from its parts and placed in the workbench. The staging job is
  // only handed to it and does not run, as nothing here accepts.
  wb().confirm = tollix_app::trust_question(
      folder_, {"filter.lfs.clean", "filter.lfs.smudge", "hooks/post-index-change"}, "staging",
      source_control::git_job::Stage{});
  Screen screen(tollix_app::view(wb()), kWindow);
  for (const char* text : {"Trust this repository?", "Trust", "Cancel (Esc)"})
    EXPECT_TRUE(screen.find_text(text)) << text;
  zqm_ui::testing::save_shot(screen.image(), "confirm-trust-repository.png");
}

// The questions before files from outside the project go into an image or to a MEGA65: each
// path on a line of its own, at most eight, and the address they would go to.
TEST_F(ConfirmView, FilesFromOutsideTheProjectAreListedInTheQuestion) {
  // Three paths here and seven sprites below make ten. Eight are listed, so the last one shown is
  // sprite-5 and the remaining two become "… and 2 more".
  std::vector<std::filesystem::path> outside{"/etc/hostname", "/home/ann/.ssh/id_ed25519",
                                             "/proc/self/environ"};
  for (int i = 1; i <= 7; ++i) outside.push_back("/home/ann/art/sprite-" + std::to_string(i));
  machine_jobs::AssetUpload upload{"/opt/m65/mega65_ftp", {}, "10.0.0.65"};
  // Only the first three paths, which is below the limit, so this question must not contain the
  // word "more".
  upload.outside = {outside.begin(), outside.begin() + 3};
  const struct {
    const char* shot;
    tollix_app::ConfirmDialog dialog;
    std::vector<std::string> shown;
    // A text that must not be drawn: the first path past the limit in one case, the note about
    // further paths in the other.
    std::string absent;
  } cases[] = {
      {"confirm-outside-image.png",
       build::image_question(outside),
       {"Put files from outside the project into the image?", "/etc/hostname",
        "/home/ann/.ssh/id_ed25519", "/home/ann/art/sprite-5", "… and 2 more", "Create",
        "Cancel (Esc)"},
       "/home/ann/art/sprite-6"},
      {"confirm-outside-assets.png",
       build::assets_question(upload),
       {"Send files from outside the project to the MEGA65?", "10.0.0.65", "/proc/self/environ",
        "Send", "Cancel (Esc)"},
       "more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    wb().confirm = c.dialog;
    Screen screen(tollix_app::view(wb()), kWindow);
    // Wrapped lines are read as one text.
    std::string drawn;
    // The runs are joined with a space between them, so a title broken over two lines can still be
    // found as one sentence.
    for (const auto& run : painted(screen).texts) drawn += run.text + " ";
    for (const std::string& text : c.shown) EXPECT_TRUE(drawn.contains(text)) << text << drawn;
    EXPECT_FALSE(drawn.contains(c.absent)) << drawn;
    zqm_ui::testing::save_shot(screen.image(), c.shot);
  }
}

// No project and no file being read, so that the dying copy leaves nothing running behind it.
using ConfirmViewAlone = tollix_test::WorkbenchTest;

TEST_F(ConfirmViewAlone, ReachedWithNoConfirmationItStops) {
  // This style runs the test binary again for the death check instead of continuing in a forked
  // copy, which matters in a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The confirmation is left unset, so the call has to end the process with this text on standard
  // error. The cast drops a result that is not used.
  EXPECT_DEATH(static_cast<void>(dialogs::confirm_view(wb())),
               "confirm_view is only reached while the modal is open");
}

}  // namespace confirm_view_test
