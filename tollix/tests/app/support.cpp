#include "tollix/tests/app/support.hpp"

#include <any>
#include <chrono>
#include <fstream>
#include <thread>
#include <utility>
#include <variant>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/file_services.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/update.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/app/syntax_requests.hpp"

namespace tollix_test {

namespace {

// The sink writes to a local by reference, so it must have run for the last time before this
// returns; the inline `spawn` of both runners sees to that. A value of another type makes
// `any_cast` throw.
std::vector<tollix_app::WorkbenchMessage> collect(toolkit::TaskRunner& runner,
                                                  tollix_app::Task task) {
  std::vector<tollix_app::WorkbenchMessage> out;
  std::move(task).start(
      runner, [&](std::any v) { out.push_back(std::any_cast<tollix_app::WorkbenchMessage>(v)); });
  return out;
}

}  // namespace

// The sink is never called, so an operation yields no message here.
void Runner::operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) {}
void Runner::spawn(std::function<std::any()> job, toolkit::ValueSink done) {
  done(job());
}
void Runner::exit() {
  exited = true;
}
std::vector<tollix_app::WorkbenchMessage> Runner::run(tollix_app::Task task) {
  return collect(*this, std::move(task));
}

void Picker::operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) {}
void Picker::spawn(std::function<std::any()> job, toolkit::ValueSink done) {
  done(job());
}
void Picker::exit() {}
void Picker::pick(const toolkit::FileDialog& dialog, toolkit::PathsSink done) {
  shown.push_back(dialog);
  titles.push_back(dialog.title);
  // One path or an empty list; the empty list is how a cancelled dialog is reported.
  done(answer ? std::vector<std::filesystem::path>{*answer} : std::vector<std::filesystem::path>{});
}
std::vector<tollix_app::WorkbenchMessage> Picker::run(tollix_app::Task task) {
  return collect(*this, std::move(task));
}
toolkit::Clipboard* Picker::clipboard() {
  return &board;
}

std::vector<tree_list::TreeRow> CountingRows::list_rows(const tree_list::ExpandedSet&) {
  ++lists_;
  return {};
}
std::optional<tree_list::TreeActivation> CountingRows::activate(const std::string&) {
  return std::nullopt;
}

void WorkbenchTest::SetUp() {
  TempHome::SetUp();
  // Built after the base set-up and destroyed before the base tear-down, so the workbench lives
  // wholly within the test's home.
  wb_.emplace(tollix_app::new_editor(), app::start_file_services());
  wb_->theme = wb_->editor->theme;
}
void WorkbenchTest::TearDown() {
  wb_.reset();
  TempHome::TearDown();
}

std::filesystem::path WorkbenchTest::settings_file() {
  return *tollix_config::settings_path();
}
tollix_config::TollixConfig WorkbenchTest::stored() {
  return tollix_config::read_config_file(settings_file()).config;
}
void WorkbenchTest::forget_settings() {
  // A save still queued could otherwise write the file again after its removal.
  tollix_config::session_writer().flush();
  std::filesystem::remove(settings_file());
}
bool WorkbenchTest::saved() {
  tollix_config::session_writer().flush();
  return std::filesystem::exists(settings_file());
}
std::string WorkbenchTest::break_settings() {
  tollix_config::session_writer().flush();
  std::filesystem::create_directories(settings_file().parent_path());
  // The temporary stream closes at the end of this statement, so the lone brace, which is
  // incomplete JSON, is on disk before the next call reads it.
  std::ofstream(settings_file()) << "{";
  return *tollix_config::clear_last_project();
}
std::string WorkbenchTest::break_shared_setup() {
  wb().shared_setup_path = home_ / "shared-setup.json";
  std::ofstream(wb().shared_setup_path) << "[]";
  return "the setup file " + wb().shared_setup_path.string() +
         " cannot be read (the top level is not a JSON object); it is left untouched \u2014 fix "
         "or move it";
}

void WorkbenchTest::send(editor_app::EditorMessage message) {
  feed(runner_.run(tollix_app::update_editor(wb(), std::move(message))));
}
void WorkbenchTest::feed(std::vector<tollix_app::WorkbenchMessage> messages) {
  for (auto& m : messages) {
    // Messages of other kinds are dropped.
    if (auto* e = std::get_if<tollix_app::message::Editor>(&m)) send(std::move(e->message));
  }
  // Runs for an empty list too, which is why `drive_until` can pass one just to route waiting
  // requests.
  for (auto& refused : tollix_app::route_editor_io(wb().files, wb())) send(std::move(refused));
}
void WorkbenchTest::escape_first_start_chooser() {
  ASSERT_TRUE(wb().setup_chooser) << "a first start greets with the chooser";
  toolkit::KeyPressed escape;
  escape.key = toolkit::Key::named(toolkit::NamedKey::Escape);
  escape.modified_key = escape.key;
  feed(runner_.run(tollix_app::update(
      wb(), tollix_app::message::Event{toolkit::Event{toolkit::KeyboardEvent{escape}}})));
  ASSERT_FALSE(wb().setup_chooser);
}
bool WorkbenchTest::drive_until(const std::function<bool()>& done) {
  // Only a hang should end the wait: on a loaded machine the helper's first answers have taken
  // over ten seconds, and no caller waits for a condition that must stay false.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // The condition is tested before the clock, so one that already holds returns true without
  // routing anything.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    feed({});
    for (auto& arrived : tollix_app::collect_editor_io_answers(wb().files))
      send(std::move(arrived));
    // Colours are picked up as the window's tick picks them up: a colouring that ends after
    // the last answer has no message behind it to bring it in.
    static_cast<void>(editor_app::request_syntax(*wb().editor));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace tollix_test
