// A workbench for one test, in a private home, and a loop stand-in for its tasks. Only
// declarations here: the bodies, which take every message and the editor's state, are in
// support.cpp, so a test parses those only when it uses them itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tollix/src/app/task.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "toolkit/src/clipboard.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"

namespace editor_app {
class EditorMessage;
}

namespace tollix_test {

// Runs a task as the loop would: worker jobs at once, messages collected, an exit noted.
class Runner final : public toolkit::TaskRunner {
 public:
  void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override;
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override;
  void exit() override;

  std::vector<tollix_app::WorkbenchMessage> run(tollix_app::Task task);
  bool exited = false;
};

// The same loop stand-in whose pickers answer at once with `answer` (none: cancelled),
// noting each dialog they were shown.
class Picker final : public toolkit::TaskRunner {
 public:
  void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override;
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override;
  void exit() override;
  void pick(const toolkit::FileDialog& dialog, toolkit::PathsSink done) override;

  std::vector<tollix_app::WorkbenchMessage> run(tollix_app::Task task);

  toolkit::Clipboard* clipboard() override;

  std::optional<std::filesystem::path> answer;
  std::vector<toolkit::FileDialog> shown;
  std::vector<std::string> titles;
  toolkit::MemoryClipboard board;
};

// Counts how often the Explorer lists its rows.
class CountingRows final : public tree_list::TreeProvider {
 public:
  explicit CountingRows(int& lists) : lists_(lists) {}
  std::vector<tree_list::TreeRow> list_rows(const tree_list::ExpandedSet&) override;
  std::optional<tree_list::TreeActivation> activate(const std::string&) override;

 private:
  int& lists_;
};

class WorkbenchTest : public session_test::TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;
  tollix_app::Workbench& wb() { return *wb_; }

  // The settings file of the test's home, as the workbench last stored it.
  static std::filesystem::path settings_file();
  static tollix_config::TollixConfig stored();
  // Forgets the stored settings, so that `saved()` tells whether a later step saved them. Both
  // wait for the session saves already handed to the writer.
  static void forget_settings();
  static bool saved();
  // Makes the settings file unreadable; the text every save is then refused with.
  static std::string break_settings();
  // Makes the shared setup file unreadable (a list where an object belongs); the text every
  // command that reads it then stops with.
  std::string break_shared_setup();

  // One editor message through the bridge, then the file access routed until nothing is
  // refused any more; the messages the task yields are the editor's and go back in too.
  void send(editor_app::EditorMessage message);
  void feed(std::vector<tollix_app::WorkbenchMessage> messages);
  // Escape, as the window sends it: a first start's chooser goes away as the user puts it
  // away, for the tests of what lies beneath it.
  void escape_first_start_chooser();
  // Routes and collects until `done` holds or ten seconds pass.
  bool drive_until(const std::function<bool()>& done);

  std::optional<tollix_app::Workbench> wb_;
  Runner runner_;
};

}  // namespace tollix_test
