// The File Manager's tab painted offscreen: the editor's tab strip above the pane with the
// project's files listed, the ":" line typed below it, and pictures of both.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/fm_bridge.hpp"
#include "tollix/src/app/fm_pane.hpp"
#include "tollix/src/app/host_keys.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace file_manager_view_test {

using Screen = toolkit::testing::Screen<tollix_app::WorkbenchMessage>;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

constexpr toolkit::Size kWindow{1200, 800};

class FileManagerView : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    session_test::TempHome::SetUp();
    wb_.emplace(tollix_app::boot({"tollix"}).first);
    escape_first_start_chooser();
    folder_ = home_ / "game";
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "main.asm", std::ios::binary) << "  rts\n";
    std::ofstream(folder_ / "intro-screen.bin", std::ios::binary) << "x";
    tollix_test::set_acme_project(wb(), folder_);
    wb().project->manifest.targets.push_back(tollix_test::acme_target("c64-release"));
    feed({});
    feed(runner_.run(tollix_app::update(
        wb(), WorkbenchMessage{message::Event{
                  toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{kWindow}}}}})));
    pump(runner_.run(tollix_app::update(wb(), message::OpenFileManager{})));
  }

  // The pane's answers go back in as the loop would send them, the editor's to the editor,
  // until none are left (its listings answer at once here).
  void pump(std::vector<WorkbenchMessage> messages) {
    for (int round = 0; round < 20 && !messages.empty(); ++round) {
      std::vector<WorkbenchMessage> next;
      for (auto& m : messages) {
        if (!std::holds_alternative<message::FileManager>(m)) continue;
        for (auto& more : runner_.run(tollix_app::update(wb(), std::move(m))))
          next.push_back(std::move(more));
      }
      feed(messages);
      messages = std::move(next);
    }
  }

  std::filesystem::path folder_;
};

TEST_F(FileManagerView, TheTabShowsTheStripAboveThePaneListingTheProject) {
  ASSERT_TRUE(wb().file_manager_pane);
  ASSERT_EQ(editor_app::active_host_tab(*wb().editor), std::string(tollix_app::kFileManagerKey));
  Screen screen(tollix_app::view(wb()), kWindow);
  const auto tab = screen.find_text("File Manager");
  const auto listed = screen.find_text("intro-screen.bin");
  ASSERT_TRUE(tab);
  ASSERT_TRUE(listed) << "the project's files are listed in the pane";
  EXPECT_LT(tab->y, listed->y) << "the tab strip lies above the pane";
  EXPECT_FALSE(screen.find_text(":")) << "no command line while none is typed";
  zqm_ui::testing::save_shot(screen.image(), "file-manager-pane.png");
}

TEST_F(FileManagerView, TheTypedCommandLineShowsBelowThePane) {
  for (const char* typed : {"", "w"}) {
    SCOPED_TRACE(typed);
    wb().editor->host_command_line = typed;
    fm_bridge::update_pane_metrics(wb());
    Screen screen(tollix_app::view(wb()), kWindow);
    const auto line = screen.find_text(std::string(":") + typed);
    const auto listed = screen.find_text("intro-screen.bin");
    ASSERT_TRUE(line);
    ASSERT_TRUE(listed);
    EXPECT_GT(line->y, listed->y) << "the line lies below the pane";
    EXPECT_LE(line->y + line->height, kWindow.height - 24) << "above the bottom bar, in sight";
    if (std::string(typed) == "w")
      zqm_ui::testing::save_shot(screen.image(), "file-manager-command-line.png");
  }
}

TEST_F(FileManagerView, TheTabColourPickerLiesAboveThePane) {
  const auto tab = editor_app::host_tab_index(*wb().editor, tollix_app::kFileManagerKey);
  ASSERT_TRUE(tab);
  editor_app::ColourPicker picker;
  picker.id = wb().editor->tabs.tabs[*tab].id;
  picker.at = {500, 50};
  wb().editor->colour_picker = picker;
  Screen screen(tollix_app::view(wb()), kWindow);
  const auto caption = screen.find_text("Tab colour");
  ASSERT_TRUE(caption);
  EXPECT_TRUE(screen.find_text("intro-screen.bin")) << "the pane stays beneath";
  // A press on the picker's caption is the picker's, not the pane's beneath it.
  screen.move_to(caption->center());
  screen.take_messages();
  screen.press(toolkit::MouseButton::Left);
  screen.release(toolkit::MouseButton::Left);
  for (const WorkbenchMessage& sent : screen.messages())
    EXPECT_FALSE(std::holds_alternative<message::FileManager>(sent)) << "the pane got the press";
  zqm_ui::testing::save_shot(screen.image(), "file-manager-colour-picker.png");
}

}  // namespace file_manager_view_test
