// A workbench for one test, in a private home, and a loop stand-in for its tasks.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/file_services.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "toolkit/src/clipboard.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"

namespace tollix_test {

// Runs a task as the loop would: worker jobs at once, messages collected, an exit noted.
class Runner final : public toolkit::TaskRunner {
 public:
  void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override {}
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override { exited = true; }

  std::vector<tollix_app::WorkbenchMessage> run(tollix_app::Task task) {
    std::vector<tollix_app::WorkbenchMessage> out;
    std::move(task).start(
        *this, [&](std::any v) { out.push_back(std::any_cast<tollix_app::WorkbenchMessage>(v)); });
    return out;
  }
  bool exited = false;
};

// The same loop stand-in whose pickers answer at once with `answer` (none: cancelled),
// noting each dialog they were shown.
class Picker final : public toolkit::TaskRunner {
 public:
  void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override {}
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override {}
  void pick(const toolkit::FileDialog& dialog, toolkit::PathsSink done) override {
    shown.push_back(dialog);
    titles.push_back(dialog.title);
    done(answer ? std::vector<std::filesystem::path>{*answer}
                : std::vector<std::filesystem::path>{});
  }

  std::vector<tollix_app::WorkbenchMessage> run(tollix_app::Task task) {
    std::vector<tollix_app::WorkbenchMessage> out;
    std::move(task).start(
        *this, [&](std::any v) { out.push_back(std::any_cast<tollix_app::WorkbenchMessage>(v)); });
    return out;
  }

  toolkit::Clipboard* clipboard() override { return &board; }

  std::optional<std::filesystem::path> answer;
  std::vector<toolkit::FileDialog> shown;
  std::vector<std::string> titles;
  toolkit::MemoryClipboard board;
};

// Counts how often the Explorer lists its rows.
class CountingRows final : public tree_list::TreeProvider {
 public:
  explicit CountingRows(int& lists) : lists_(lists) {}
  std::vector<tree_list::TreeRow> list_rows(const tree_list::ExpandedSet&) override {
    ++lists_;
    return {};
  }
  std::optional<tree_list::TreeActivation> activate(const std::string&) override {
    return std::nullopt;
  }

 private:
  int& lists_;
};

class WorkbenchTest : public session_test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    wb_.emplace(tollix_app::new_editor(), app::start_file_services());
    wb_->theme = wb_->editor->theme;
  }
  void TearDown() override {
    wb_.reset();
    TempHome::TearDown();
  }
  tollix_app::Workbench& wb() { return *wb_; }

  // The settings file of the test's home, as the workbench last stored it.
  static std::filesystem::path settings_file() { return *tollix_config::settings_path(); }
  static tollix_config::TollixConfig stored() {
    return tollix_config::read_config_file(settings_file()).config;
  }
  // Forgets the stored settings, so that `saved()` tells whether a later step saved them. Both
  // wait for the session saves already handed to the writer.
  static void forget_settings() {
    tollix_config::session_writer().flush();
    std::filesystem::remove(settings_file());
  }
  static bool saved() {
    tollix_config::session_writer().flush();
    return std::filesystem::exists(settings_file());
  }
  // Makes the settings file unreadable; the text every save is then refused with.
  static std::string break_settings() {
    tollix_config::session_writer().flush();
    std::filesystem::create_directories(settings_file().parent_path());
    std::ofstream(settings_file()) << "{";
    return *tollix_config::clear_last_project();
  }
  // Makes the shared setup file unreadable (a list where an object belongs); the text every
  // command that reads it then stops with.
  std::string break_shared_setup() {
    wb().shared_setup_path = home_ / "shared-setup.json";
    std::ofstream(wb().shared_setup_path) << "[]";
    return "the setup file " + wb().shared_setup_path.string() +
           " cannot be read (the top level is not a JSON object); it is left untouched \u2014 fix "
           "or move it";
  }

  // One editor message through the bridge, then the file access routed until nothing is
  // refused any more; the messages the task yields are the editor's and go back in too.
  void send(editor_app::EditorMessage message) {
    feed(runner_.run(tollix_app::update_editor(wb(), std::move(message))));
  }
  void feed(std::vector<tollix_app::WorkbenchMessage> messages) {
    for (auto& m : messages) {
      if (auto* e = std::get_if<tollix_app::message::Editor>(&m)) send(std::move(e->message));
    }
    for (auto& refused : tollix_app::route_editor_io(wb().files, wb())) send(std::move(refused));
  }
  // Escape, as the window sends it: a first start's chooser goes away as the user puts it
  // away, for the tests of what lies beneath it.
  void escape_first_start_chooser() {
    ASSERT_TRUE(wb().setup_chooser) << "a first start greets with the chooser";
    toolkit::KeyPressed escape;
    escape.key = toolkit::Key::named(toolkit::NamedKey::Escape);
    escape.modified_key = escape.key;
    feed(runner_.run(tollix_app::update(
        wb(), tollix_app::message::Event{toolkit::Event{toolkit::KeyboardEvent{escape}}})));
    ASSERT_FALSE(wb().setup_chooser);
  }
  // Routes and collects until `done` holds or ten seconds pass.
  bool drive_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      feed({});
      for (auto& arrived : tollix_app::collect_editor_io_answers(wb().files))
        send(std::move(arrived));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::optional<tollix_app::Workbench> wb_;
  Runner runner_;
};

}  // namespace tollix_test
