/*
 * Checks how Qt key events become the toolkit's own key presses, and how a window carries out
 * tasks that open file pickers or use the clipboard. The key tests feed plain field values to the
 * translator, so they need neither a window nor an event loop. The picker tests call ensure_gui()
 * first, then build a small application and boot it through a window. The task returned by boot
 * opens a dialog, closing the dialog turns its result into a message, and the update function
 * appends that message to the state, where the test reads it.
 */
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QFileDialog>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/qt/src/host.hpp"
#include "toolkit/qt/src/keys.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/platform_tasks.hpp"

namespace toolkit {
namespace keys_test {

// Turns a key into text so that a failed comparison prints something readable. The prefix keeps
// the two kinds apart: a named key whose enum value is 7 gives "named:7", while the character 7
// gives "char:7". A key that is not named must hold a character, because the second pointer is
// dereferenced unchecked.
std::string show(const Key& k) {
  if (const auto* n = k.as_named()) return "named:" + std::to_string(int(*n));
  return "char:" + *k.as_character();
}

TEST(ToolkitKeys, QtKeyEventsTranslateToLogicalKeysTextAndModifiers) {
  using qt::QtKeyFields;
  const auto C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier;
  struct Case {
    const char* what;
    QtKeyFields in;
    Key key;
    // Empty when the press types nothing, even if Qt supplied a string: Enter arrives with "\r"
    // and Backspace with "\b", yet both expect no text, while Space expects " ".
    std::optional<std::string> text;
    Modifiers mods;
  };
  // Each input lists Qt's key, the modifier flags, Qt's text, the native keysym and the scan code.
  // With Ctrl held, Qt's text may be a control character: Ctrl+Q brings "\x11", so the expected
  // "q" has to come from the keysym. With keysym 0 it comes from Qt::Key_S, as "s", or "S" when
  // Shift is down. Ctrl+Alt is told apart by its text: "@" is printable, so it is typed and both
  // modifiers are dropped, while "\x14" is not, so Ctrl+Alt+T keeps them.
  const Case cases[] = {
      {"plain letter", {Qt::Key_Q, {}, "q", 'q', 24}, Key::character("q"), "q", {}},
      {"shifted letter", {Qt::Key_Q, S, "Q", 'Q', 24}, Key::character("Q"), "Q", {.shift = true}},
      {"ctrl+q is q, not the control character",
       {Qt::Key_Q, C, "\x11", 'q', 24},
       Key::character("q"),
       std::nullopt,
       {.control = true}},
      {"ctrl+shift+q is Q",
       {Qt::Key_Q, C | S, "\x11", 'Q', 24},
       Key::character("Q"),
       std::nullopt,
       {.shift = true, .control = true}},
      {"ctrl+[ is [, not escape",
       {Qt::Key_BracketLeft, C, "\x1b", '[', 34},
       Key::character("["),
       std::nullopt,
       {.control = true}},
      {"ctrl+letter without a keysym falls back to Qt's key",
       {Qt::Key_S, C, "\x13", 0, 0},
       Key::character("s"),
       std::nullopt,
       {.control = true}},
      {"ctrl+shift+letter without a keysym",
       {Qt::Key_S, C | S, "", 0, 0},
       Key::character("S"),
       std::nullopt,
       {.shift = true, .control = true}},
      {"ctrl+alt+t stays a chord",
       {Qt::Key_T, C | A, "\x14", 't', 28},
       Key::character("t"),
       std::nullopt,
       {.control = true, .alt = true}},
      {"AltGr reported as ctrl+alt types its character",
       {Qt::Key_At, C | A, "@", 0x40, 24},
       Key::character("@"),
       "@",
       {}},
      {"AltGr level three on X11",
       {Qt::Key_BraceLeft, Qt::GroupSwitchModifier, "{", '{', 16},
       Key::character("{"),
       "{",
       {}},
      {"a lone Alt is a named key",
       {Qt::Key_Alt, A, "", 0xffe9, 64},
       Key::named(NamedKey::Alt),
       std::nullopt,
       {.alt = true}},
      {"AltGr itself",
       {Qt::Key_AltGr, {}, "", 0xfe03, 108},
       Key::named(NamedKey::AltGraph),
       std::nullopt,
       {}},
      {"F10", {Qt::Key_F10, {}, "", 0xffc7, 76}, Key::named(NamedKey::F10), std::nullopt, {}},
      {"F1",
       {Qt::Key_F1, S, "", 0xffbe, 67},
       Key::named(NamedKey::F1),
       std::nullopt,
       {.shift = true}},
      {"enter",
       {Qt::Key_Return, {}, "\r", 0xff0d, 36},
       Key::named(NamedKey::Enter),
       std::nullopt,
       {}},
      {"keypad enter",
       {Qt::Key_Enter, Qt::KeypadModifier, "\r", 0xff8d, 104},
       Key::named(NamedKey::Enter),
       std::nullopt,
       {}},
      {"escape",
       {Qt::Key_Escape, {}, "\x1b", 0xff1b, 9},
       Key::named(NamedKey::Escape),
       std::nullopt,
       {}},
      {"shift+tab arrives as backtab",
       {Qt::Key_Backtab, S, "", 0xfe20, 23},
       Key::named(NamedKey::Tab),
       std::nullopt,
       {.shift = true}},
      {"space is named and types a space",
       {Qt::Key_Space, {}, " ", ' ', 65},
       Key::named(NamedKey::Space),
       " ",
       {}},
      {"arrows, home, page down",
       {Qt::Key_PageDown, {}, "", 0xff56, 117},
       Key::named(NamedKey::PageDown),
       std::nullopt,
       {}},
      {"backspace",
       {Qt::Key_Backspace, {}, "\b", 0xff08, 22},
       Key::named(NamedKey::Backspace),
       std::nullopt,
       {}},
      {"delete",
       {Qt::Key_Delete, {}, "\x7f", 0xffff, 119},
       Key::named(NamedKey::Delete),
       std::nullopt,
       {}},
      {"logo",
       {Qt::Key_Super_L, Qt::MetaModifier, "", 0xffeb, 133},
       Key::named(NamedKey::Meta),
       std::nullopt,
       {.logo = true}},
      {"a non-Latin keysym", {0x0439, {}, "й", 0x6ca, 24}, Key::character("й"), "й", {}},
      {"ctrl with a Unicode keysym",
       {0x0439, C, "\x19", 0x01000439, 24},
       Key::character("й"),
       std::nullopt,
       {.control = true}},
      {"ctrl+plus for zooming",
       {Qt::Key_Plus, C | S, "+", '+', 21},
       Key::character("+"),
       "+",
       {.shift = true, .control = true}},
  };
  for (const auto& c : cases) {
    KeyPressed p = qt::translate_key(c.in);
    EXPECT_EQ(show(p.key), show(c.key)) << c.what;
    // No row expects the modified key to differ from the logical one; Shift already shows in both,
    // as "Q" rather than "q".
    EXPECT_EQ(p.modified_key, p.key) << c.what;
    EXPECT_EQ(p.text, c.text) << c.what;
    EXPECT_EQ(p.modifiers, c.mods) << c.what;
    // The scan code passes through unchanged, even where it is 0.
    EXPECT_EQ(p.physical_key.scan_code, c.in.native_scan_code) << c.what;
  }
}

// Qt uses one key code for both Shift keys and one for both Control keys, so the side can only
// come from the native fields: here 0xffe1 gives left and 0xffe4 gives right. The last initializer
// is the auto-repeat flag.
TEST(ToolkitKeys, LocationRepeatAndTheModifierKeysOwnState) {
  KeyPressed l = qt::translate_key({Qt::Key_Shift, Qt::ShiftModifier, "", 0xffe1, 50, false});
  KeyPressed r = qt::translate_key({Qt::Key_Control, {}, "", 0xffe4, 105, true});
  // The keypad shows up in the location alone; the key itself remains the character "7", as on the
  // main row.
  KeyPressed pad = qt::translate_key({Qt::Key_7, Qt::KeypadModifier, "7", 0xffb7, 79, false});
  EXPECT_EQ(l.location, KeyLocation::Left);
  EXPECT_EQ(r.location, KeyLocation::Right);
  EXPECT_TRUE(r.repeat);
  EXPECT_EQ(pad.location, KeyLocation::Numpad);
  EXPECT_EQ(show(pad.key), "char:7");
  // Whatever flags the event carries, a modifier key's press sets it and its release clears it.
  EXPECT_TRUE(qt::modifiers_after(r, true).control);
  // The flags given above contradict both results: the Control press carried none and the Shift
  // event carried Shift, so copying the event's flags would fail both checks.
  EXPECT_FALSE(qt::modifiers_after(l, false).shift);
  EXPECT_EQ(qt::released(l).key, l.key);
}

// A program whose boot opens one picker and records every answer.
struct PickState {
  // One entry per message, in order of arrival, so a repeated answer shows up as an extra element.
  std::vector<std::string> answers;
};
using PickMsg = std::string;

TEST(ToolkitHostTasks, APickerOpensWithoutBlockingAndAnswersExactlyOnce) {
  testing::ensure_gui();
  const auto dir = std::filesystem::temp_directory_path();
  // Each round builds its own application and window, so the answers start empty for both the
  // accepted and the cancelled picker.
  for (bool accept : {true, false}) {
    Application<PickState, PickMsg> app(
        [dir] {
          return std::pair{PickState{}, task::pick_folder("Choose a folder", dir)
                                            .map([](std::optional<std::filesystem::path> p) {
                                              // A cancelled picker yields an empty optional rather
                                              // than an empty path, which is what separates the
                                              // two messages.
                                              return PickMsg(p ? "picked" : "cancelled");
                                            })};
        },
        [](PickState& s, PickMsg m) {
          s.answers.push_back(m);
          return Task<PickMsg>::none();
        },
        [](const PickState&) -> Element<PickMsg> { return column<PickMsg>(); });
    qt::HostWindow w(app, {});
    w.runtime().boot();
    auto dialogs = w.open_dialogs();
    // Must stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(dialogs.size(), 1u);
    QFileDialog* d = dialogs[0];
    EXPECT_EQ(d->windowTitle().toStdString(), "Choose a folder");
    EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
    // The windows run GLib's loop, the one the desktop's own picker (GTK's) answers through,
    // so the picker is left to the desktop.
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"));
    EXPECT_FALSE(d->testOption(QFileDialog::DontUseNativeDialog));
    // The temporary directory may be a symbolic link or end in a slash; canonical() reduces it to
    // the plain absolute form expected of the dialog.
    EXPECT_EQ(std::filesystem::path(d->directory().absolutePath().toStdString()),
              std::filesystem::canonical(dir));
    EXPECT_TRUE(app.state().answers.empty());  // boot returned with the dialog open
    // QFileDialog makes accept() and done() protected while QDialog has them public. The cast
    // grants access, and virtual dispatch still runs the file dialog's own versions.
    if (accept)
      static_cast<QDialog*>(d)->accept();
    else
      static_cast<QDialog*>(d)->reject();
    // The dialog is used again after closing, so the host must not delete it during the first
    // close. A second answer would leave "picked" followed by "cancelled" in the list.
    static_cast<QDialog*>(d)->done(QDialog::Rejected);  // a second close must not answer again
    // Comparing the whole list checks both the value and the count. The test runs no event loop
    // after closing, so the answer has to reach the update function within the calls above.
    EXPECT_EQ(app.state().answers, std::vector<std::string>{accept ? "picked" : "cancelled"});
    EXPECT_TRUE(w.open_dialogs().empty());
  }
}

TEST(ToolkitHostTasks, ASaveDialogProposesItsFileName) {
  testing::ensure_gui();
  const auto dir = std::filesystem::temp_directory_path();
  Application<PickState, PickMsg> app(
      [dir] {
        return std::pair{PickState{}, task::save_file("", dir, "untitled.txt")
                                          .map([](std::optional<std::filesystem::path> p) {
                                            // Only the last path component is kept, so the
                                            // expected answer does not depend on where the
                                            // temporary directory lies.
                                            return PickMsg(p ? p->filename().string() : "none");
                                          })};
      },
      [](PickState& s, PickMsg m) {
        s.answers.push_back(m);
        return Task<PickMsg>::none();
      },
      [](const PickState&) -> Element<PickMsg> { return column<PickMsg>(); });
  qt::HostWindow w(app, {});
  w.runtime().boot();
  auto dialogs = w.open_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]->acceptMode(), QFileDialog::AcceptSave);
  // Nothing is typed or selected before accepting, so the name in the answer can only be the
  // proposed one.
  static_cast<QDialog*>(dialogs[0])->accept();
  EXPECT_EQ(app.state().answers, std::vector<std::string>{"untitled.txt"});
}

TEST(ToolkitHostTasks, ClipboardWritesAndReadsTheClipboardSelection) {
  testing::ensure_gui();
  struct S {};
  Application<S, int> app(
      [] {
        return std::pair{S{}, Task<int>::none()};
      },
      [](S&, int) { return Task<int>::none(); },
      [](const S&) -> Element<int> { return column<int>(); });
  // The window needs an application to be built, but this test never calls boot(), so the
  // clipboard has to work without it.
  qt::HostWindow w(app, {});
  w.clipboard()->write("over the clipboard");
  EXPECT_EQ(w.clipboard()->read(), "over the clipboard");
}

}  // namespace keys_test
}  // namespace toolkit
