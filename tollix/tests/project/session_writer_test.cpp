// The session writer: saves that arrive while one is being written, the order and outcome of
// what it writes, and the settings file's other readers and changes waiting for it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tollix/src/jobs/jobs.hpp"
#include "tollix/src/settings/session_writer.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"

namespace session_writer_test {

namespace fs = std::filesystem;
using tollix_config::SaveOutcome;
using tollix_config::SessionWriter;
using tollix_config::TollixConfig;

// A file in memory behind a gate: each write waits while the gate is shut and notes the theme
// it stored.
class GatedFile {
 public:
  // The function returned keeps a pointer to this object, so the file must outlive the writer. The
  // tests declare the file first, which destroys it last.
  tollix_config::WriteFn writer() {
    return [this](const fs::path&, const tollix_config::Change& change) -> SaveOutcome {
      std::unique_lock lock(mutex_);
      // The write is counted before it waits at the gate, so started() can return while the write
      // is still held. Waiting releases the mutex, which lets the test shut or open the gate and
      // read the list meanwhile.
      ++started_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return open_; });
      change(record_);
      // Noted before the outcome is chosen, so a refused or thrown write appears in the list as
      // well.
      written_.push_back(record_.theme.value_or(""));
      if (record_.theme == "refused") return "could not save settings: refused";
      if (record_.theme == "thrown") throw std::runtime_error("disk gone");
      return std::nullopt;
    };
  }
  void shut() { set_open(false); }
  void open() { set_open(true); }
  // Waits until `count` writes have begun.
  bool started(int count) {
    // The time limit turns a write that never begins into a failed check instead of a test that
    // hangs.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_ >= count; });
  }
  std::vector<std::string> written() {
    const std::scoped_lock lock(mutex_);
    return written_;
  }
  TollixConfig record() {
    const std::scoped_lock lock(mutex_);
    return record_;
  }

 private:
  // The flag changes under the mutex so that a write about to wait cannot miss it. The lock is
  // gone before the notification, so the woken thread need not wait for it.
  void set_open(bool open) {
    {
      const std::scoped_lock lock(mutex_);
      open_ = open;
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int started_ = 0;
  TollixConfig record_;
  std::vector<std::string> written_;
};

// A save of one project's record: its theme and its active target both become `value`.
tollix_config::Change store(std::string project, std::string value) {
  // The change owns both strings, because the writer may run it on its own thread after the
  // caller's strings are gone.
  return [project = std::move(project), value = std::move(value)](TollixConfig& c) {
    c.theme = value;
    c.projects[project].active_target = value;
  };
}

// Takes what has arrived and does not wait for more, so it belongs after a flush or after a save
// known to be written.
std::vector<SaveOutcome> outcomes(jobs::Receiver<SaveOutcome>& inbox) {
  std::vector<SaveOutcome> out;
  for (auto got = inbox.try_receive(); got.poll == jobs::Poll::Answer; got = inbox.try_receive())
    out.push_back(std::move(*got.value));
  return out;
}

struct Waiting {
  std::string project;
  std::string value;
};

TEST(SessionWriter, SavesThatArriveDuringAWriteAreWrittenAfterItNewestFirstPerProject) {
  struct Case {
    const char* name;
    std::vector<Waiting> waiting;  // asked for while the save of "p" = "a" is being written
    std::vector<std::string> written;
  };
  // A new save replaces a waiting one only if that one is the last in line and of the same
  // project. In the fourth row q = d replaces q = c, but p = e does not replace p = b, because q
  // stands between them; the writes are a, b, d, e.
  const Case cases[] = {
      {"one waiting save follows", {{"p", "b"}}, {"a", "b"}},
      {"waiting saves of one project give way to the newest",
       {{"p", "b"}, {"p", "c"}, {"p", "d"}},
       {"a", "d"}},
      {"another project's save keeps the one before it", {{"p", "b"}, {"q", "c"}}, {"a", "b", "c"}},
      {"a project left and come back to keeps every record",
       {{"p", "b"}, {"q", "c"}, {"q", "d"}, {"p", "e"}},
       {"a", "b", "d", "e"}},
  };
  for (const Case& c : cases) {
    GatedFile file;
    tollix_config::SaveOutcomes replies;
    {
      SessionWriter writer(file.writer());
      // Shut before the first save, so that its write is certain to be held.
      file.shut();
      writer.save("/cfg", "p", store("p", "a"), replies.reply);
      // The first save must have left the queue before the others come. Otherwise p = b could
      // replace p = a, and the list would begin with b.
      ASSERT_TRUE(file.started(1)) << c.name;
      for (const Waiting& w : c.waiting)
        writer.save("/cfg", w.project, store(w.project, w.value), replies.reply);
      EXPECT_EQ(file.written(), std::vector<std::string>{}) << c.name << ": held back";
      // The gate must open before the flush, which waits for the held write.
      file.open();
      writer.flush();
      EXPECT_EQ(file.written(), c.written) << c.name;
    }
    // The last value asked for of each project is the one stored.
    std::map<std::string, std::string> newest;
    // Later values overwrite earlier ones, so the map ends with the last request of each project.
    // This shows that the saves given up lost nothing that a later one did not replace.
    newest["p"] = "a";
    for (const Waiting& w : c.waiting) newest[w.project] = w.value;
    const TollixConfig record = file.record();
    for (const auto& [project, value] : newest)
      EXPECT_EQ(record.projects.at(project).active_target, value) << c.name << ": " << project;
    // A default outcome means success. A save that gave way sends no answer: the second row asks
    // for four saves and gets two outcomes.
    EXPECT_EQ(outcomes(replies.inbox), std::vector<SaveOutcome>(c.written.size()))
        << c.name << ": one outcome per save written";
  }
}

TEST(SessionWriter, EachWrittenSaveAnswersItsOwnOutcomeAndAThrowDoesNotStopTheWriter) {
  GatedFile file;
  tollix_config::SaveOutcomes replies;
  SessionWriter writer(file.writer());
  // Saves of different files never give way to each other.
  writer.save("/one", "p", store("p", "refused"), replies.reply);
  writer.save("/two", "p", store("p", "thrown"), replies.reply);
  writer.save("/three", "p", store("p", "kept"), replies.reply);
  writer.flush();
  EXPECT_EQ(file.written(), (std::vector<std::string>{"refused", "thrown", "kept"}));
  // An outcome returned by the write function is passed on as it is, while an exception is turned
  // into a message with the path and the exception's text. The third save shows that the writer
  // goes on after it.
  EXPECT_EQ(outcomes(replies.inbox),
            (std::vector<SaveOutcome>{"could not save settings: refused",
                                      "could not save settings to /two: disk gone", std::nullopt}));
}

TEST(SessionWriter, WithoutAThreadTheSaveIsWrittenBeforeItReturns) {
  GatedFile file;
  tollix_config::SaveOutcomes replies;
  SessionWriter writer(file.writer());
  // The next attempt to start a thread fails, as it would when the system has none left, so the
  // save has to be written by the calling thread.
  jobs::refuse_next_spawn_for_tests("Resource temporarily unavailable");
  writer.save("/cfg", "p", store("p", "a"), replies.reply);
  // Checked without a flush, since the write must be done when save returns. The gate is open by
  // default; a shut one would block the caller here.
  EXPECT_EQ(file.written(), std::vector<std::string>{"a"});
  EXPECT_EQ(outcomes(replies.inbox), std::vector<SaveOutcome>{std::nullopt});
  writer.save("/cfg", "p", store("p", "b"), replies.reply);
  writer.flush();
  EXPECT_EQ(file.written(), (std::vector<std::string>{"a", "b"})) << "the next one has a thread";
}

// The process's own writer on the real settings file, held back by the test.
class SettingsWriter : public session_test::TempHome {
 protected:
  // The order matters: the hold is lifted first so that the flush can finish, and the flush comes
  // before the base class tears down, so no write is left for the shared writer to do afterwards.
  void TearDown() override {
    tollix_config::hold_session_writes_for_tests(false);
    tollix_config::session_writer().flush();
    TempHome::TearDown();
  }
  static fs::path file() { return *tollix_config::settings_path(); }
  // The file's record as its bytes stand now, without waiting for the writer.
  static TollixConfig on_disk() {
    // Reads the bytes directly because read_config_file waits for saves already asked for, which
    // would hide what really stands on disk.
    std::ifstream in(file(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    auto parsed = tollix_config::parse_config(all.str());
    EXPECT_TRUE(parsed) << all.str();
    return parsed ? *parsed : TollixConfig{};
  }
  // Lets the writer go on a little after the caller has gone on to its next step.
  static std::thread release_soon() {
    // The caller must join the thread returned, since destroying a running std::thread ends the
    // process.
    return std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      tollix_config::hold_session_writes_for_tests(false);
    });
  }
};

TEST_F(SettingsWriter, ReadsAndChangesOfTheFileComeAfterTheSavesAlreadyAskedFor) {
  struct Case {
    const char* name;
    std::function<std::optional<std::string>()> step;
    std::function<void(const TollixConfig&)> check;
  };
  // In the first row the save sets last_project and theme, and the change clears last_project. If
  // the change ran first, the save would bring /home/p back; if it worked from the record before
  // the save, the theme would be lost. Both checks together leave one possible order.
  const Case cases[] = {
      {"a change lands after the save, not under it",
       [] { return tollix_config::clear_last_project(); },
       [](const TollixConfig& c) {
         EXPECT_EQ(c.last_project, std::nullopt);
         EXPECT_EQ(c.theme, "saved");
       }},
      {"a read sees the save",
       [] {
         const TollixConfig read = tollix_config::read_config_file(file()).config;
         EXPECT_EQ(read.last_project, "/home/p");
         return std::optional<std::string>{};
       },
       [](const TollixConfig& c) { EXPECT_EQ(c.last_project, "/home/p"); }},
  };
  tollix_config::SaveOutcomes replies;
  for (const Case& c : cases) {
    // Each row starts from a default record. This has to come before the hold, because a change of
    // the file waits for the writer too.
    ASSERT_EQ(tollix_config::change_file(file(), [](TollixConfig& t) { t = {}; }), std::nullopt);
    tollix_config::hold_session_writes_for_tests(true);
    tollix_config::session_writer().save(
        file(), "/home/p",
        [](TollixConfig& t) {
          t.last_project = "/home/p";
          t.theme = "saved";
        },
        replies.reply);
    // Started before the step, because the step blocks until the held save is written and this
    // thread is what lets the save go.
    std::thread release = release_soon();
    EXPECT_EQ(c.step(), std::nullopt) << c.name;
    release.join();
    // After this no write is pending, so the direct read that follows sees the final state.
    tollix_config::session_writer().flush();
    SCOPED_TRACE(c.name);
    c.check(on_disk());
  }
}

}  // namespace session_writer_test
