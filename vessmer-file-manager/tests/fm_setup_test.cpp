// The File Manager's changes to the shared setup file, on real files in a private folder: what
// each change answers, what the file holds afterwards, when the file is left untouched (same
// inode and time stamp), and a change that waits for another program's lock and keeps its edit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/fm_setup/fm_setup.hpp"

namespace fm_setup_test {

namespace fs = std::filesystem;
using setup_store::MachineKind;

// Left open on purpose: the text has no closing brace, so a test can append "}" or first add a
// drawer member. kDesk below is a complete object and goes in as it stands.
constexpr const char* kVampire =
    R"({"id": "m000000000001", "kind": "apollo", "name": "Vampire", "address": "10.0.0.5")";
constexpr const char* kDesk =
    R"({"id": "m000000000002", "kind": "mega65", "name": "Desk", "address": "10.0.0.7"})";

// Builds the JSON by joining text, so each argument must already be valid JSON. An empty
// `defaults` or `tools` leaves its member out altogether: file_of("", "") gives {"machines": [],
// "other-product": {"kept": true}}. The last member stands for another program's data, which a
// rewrite has to carry over.
std::string file_of(const std::string& machines, const std::string& defaults,
                    const std::string& tools = "") {
  std::string text = R"({"machines": [)" + machines + "]";
  if (!defaults.empty()) text += R"(, "defaults": )" + defaults;
  if (!tools.empty()) text += R"(, "tools": )" + tools;
  return text + R"(, "other-product": {"kept": true}})";
}

// Gives each test its own private folder. The setup file does not exist until the test calls
// write().
class FmSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = platform::files::make_private_folder("fm-setup-test");
    // A fatal assertion here returns before the folder is dereferenced, and gtest then skips the
    // test body.
    ASSERT_TRUE(folder) << folder.error().message;
    dir_ = *folder;
    path_ = dir_ / "config.json";
  }
  void TearDown() override { static_cast<void>(platform::files::remove_tree(dir_.string())); }

  // Truncates an existing file in place, so its inode stays while its time stamp may move; take
  // identity() after this call, not before. The temporary stream closes at the end of the
  // statement, so the bytes are out before the next line runs.
  void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The inode and the modification time in nanoseconds: a rewrite changes the inode.
  std::pair<ino_t, long long> identity() const {
    // A file that cannot be examined gives {0, 0}, which differs from the identity of a real file.
    // Otherwise seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return {0, 0};
    return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  // Uses EXPECT because a fatal assertion cannot return a value. When loading fails the caller
  // gets an empty document, which is why the checks reach machines through at() or assert the size
  // first.
  setup_store::SetupDocument loaded() const {
    auto document = setup_store::load(path_);
    EXPECT_TRUE(document) << (document ? "" : document.error().text());
    return document ? *document : setup_store::SetupDocument{};
  }

  fs::path dir_;
  fs::path path_;
};

// Callers name T themselves, as it cannot be deduced from a plain function passed for `show`. The
// "error: " prefix keeps a failure from matching one of the expected answers.
template <class T>
std::string answer_of(const std::expected<T, setup_store::SetupError>& result,
                      const std::function<std::string(const T&)>& show) {
  return result ? show(*result) : "error: " + result.error().text();
}

std::string show_name(const std::optional<std::string>& name) {
  return name ? *name : "none";
}
std::string show_adopted(const setup_store::AdoptedMachine& adopted) {
  return adopted.id + (adopted.created ? " added" : " found");
}

TEST_F(FmSetup, EachChangeAnswersAndWritesOnlyWhatChanged) {
  // `written` picks what the loop demands: true means that the file's identity must change, false
  // that inode, time stamp and bytes must all stay.
  struct Case {
    const char* what;
    std::string before;
    std::function<std::string(const fs::path&)> change;
    const char* answer;
    bool written;
    // Checks the document afterwards; empty when nothing is to be checked.
    std::function<void(const setup_store::SetupDocument&)> check;
  };
  const auto drawer = [](std::string text) {
    // Captures the text by value, because the returned function runs in the loop, long after this
    // call has ended.
    return [text](const fs::path& path) {
      return answer_of<std::optional<std::string>>(fm_setup::save_machine(path, text), show_name);
    };
  };
  // Turns a missing field into the word "absent", so a removed setting can be compared like a
  // stored one.
  const auto tool_field = [](const setup_store::SetupDocument& d, const char* tool,
                             const char* field) {
    return setup_store::tool_setting(d, tool, field).value_or("absent");
  };
  // Adds the drawer and the brace that kVampire lacks. The defaults name the Apollo by machine id,
  // which is how save_machine finds the machine without being told which one.
  const std::string apollo_default = file_of(std::string(kVampire) + R"(, "drawer": "Work:Old"})",
                                             R"({"apollo": "m000000000001"})");
  const std::vector<Case> cases = {
      {"no default Apollo: none, the file keeps its bytes",
       file_of(std::string(kVampire) + "}", ""),
       drawer("Work:Demo"),
       "none",
       false,
       {}},
      {"the default Apollo's drawer, trimmed", apollo_default, drawer("  Work:Demo "), "Vampire",
       true,
       [](const setup_store::SetupDocument& d) {
         EXPECT_EQ(d.machines.at(0).drawer, "Work:Demo");
       }},
      {"the drawer already saved: not written again",
       apollo_default,
       drawer("Work:Old"),
       "Vampire",
       false,
       {}},
      {"a blank drawer clears it", apollo_default, drawer("   "), "Vampire", true,
       [](const setup_store::SetupDocument& d) { EXPECT_FALSE(d.machines.at(0).drawer); }},
      {"an address already recorded: that machine, only the tool location changes",
       file_of(kDesk, ""),
       [](const fs::path& path) {
         return answer_of<setup_store::AdoptedMachine>(
             fm_setup::mega65_ftp_tool(path, MachineKind::mega65, "Other", "10.0.0.7",
                                       "/opt/m65/mega65_ftp"),
             show_adopted);
       },
       "m000000000002 found", true,
       [&](const setup_store::SetupDocument& d) {
         EXPECT_EQ(d.machines.size(), 1u);
         // The location is kept under the tool's settings, not in the machine's record, so finding
         // a known machine can still cause a write.
         EXPECT_EQ(tool_field(d, "mega65-etherload", "ftp"), "/opt/m65/mega65_ftp");
       }},
      {"an address already recorded and no location: nothing written",
       file_of(kDesk, ""),
       [](const fs::path& path) {
         // With the machine known and no location given there is nothing to store, so the call
         // succeeds without touching the file.
         return answer_of<setup_store::AdoptedMachine>(
             fm_setup::mega65_ftp_tool(path, MachineKind::mega65, std::nullopt, "10.0.0.7",
                                       std::nullopt),
             show_adopted);
       },
       "m000000000002 found",
       false,
       {}},
      {"a new address: a machine named after its kind", file_of(kDesk, ""),
       [](const fs::path& path) {
         auto adopted = fm_setup::mega65_ftp_tool(path, MachineKind::mega65, std::nullopt,
                                                  "10.0.0.8", std::nullopt);
         // Only the flag is compared, since the test does not fix the id of a machine that is
         // newly added.
         return adopted ? std::string(adopted->created ? "added" : "found")
                        : adopted.error().text();
       },
       "added", true,
       [](const setup_store::SetupDocument& d) {
         // Returns from this lambda when the count is wrong, so at(1) below is reached only with a
         // second machine present.
         ASSERT_EQ(d.machines.size(), 2u);
         EXPECT_EQ(d.machines.at(1).name, "MEGA65");
         EXPECT_EQ(d.machines.at(1).address, "10.0.0.8");
       }},
      {"a new address with a name", file_of(kDesk, ""),
       [](const fs::path& path) {
         auto adopted =
             fm_setup::mega65_ftp_tool(path, MachineKind::mega65, "Lab", "10.0.0.9", std::nullopt);
         return adopted ? std::string(adopted->created ? "added" : "found")
                        : adopted.error().text();
       },
       "added", true,
       [](const setup_store::SetupDocument& d) { EXPECT_EQ(d.machines.at(1).name, "Lab"); }},
      {"the etherload program, trimmed", file_of("", ""),
       [](const fs::path& path) {
         auto done = fm_setup::etherload_program(path, " /opt/m65/etherload ");
         return done ? std::string("done") : done.error().text();
       },
       "done", true,
       [&](const setup_store::SetupDocument& d) {
         EXPECT_EQ(tool_field(d, "mega65-etherload", "program"), "/opt/m65/etherload");
       }},
      {"a tool entry without a value removes that field, the others stay",
       file_of("", "", R"({"vice": {"x64sc": "/usr/bin/x64sc", "xpet": "/usr/bin/xpet"}})"),
       [](const fs::path& path) {
         // One call both removes and sets: the empty value drops x64sc, while fs-uae gets an entry
         // the file did not have before.
         auto done = fm_setup::save_tools(
             path, {{"vice", "x64sc", std::nullopt}, {"fs-uae", "program", "/usr/bin/fs-uae"}});
         return done ? std::string("done") : done.error().text();
       },
       "done", true,
       [&](const setup_store::SetupDocument& d) {
         EXPECT_EQ(tool_field(d, "vice", "x64sc"), "absent");
         EXPECT_EQ(tool_field(d, "vice", "xpet"), "/usr/bin/xpet");
         EXPECT_EQ(tool_field(d, "fs-uae", "program"), "/usr/bin/fs-uae");
       }},
      {"saving the same tool values: nothing written",
       file_of("", "", R"({"vice": {"x64sc": "/usr/bin/x64sc"}})"),
       [](const fs::path& path) {
         auto done = fm_setup::save_tools(path, {{"vice", "x64sc", "/usr/bin/x64sc"}});
         return done ? std::string("done") : done.error().text();
       },
       "done",
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.before);
    // Taken after write(), which itself changes the time stamp.
    const auto before = identity();
    // Lets time pass between the setup write and the change, so that a rewrite in place, which
    // keeps the inode, can still show up as a later time stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(c.change(path_), c.answer);
    if (c.written) {
      EXPECT_NE(identity(), before);
      // Searches the raw text, so it also relies on the writer putting one space after the colon.
      EXPECT_NE(read().find(R"("kept": true)"), std::string::npos) << "another program's member";
    } else {
      EXPECT_EQ(identity(), before);
      EXPECT_EQ(read(), c.before);
    }
    // An empty std::function tests false, so such a case does not load the document at all.
    if (c.check) c.check(loaded());
  }
}

TEST_F(FmSetup, SavingTheSameDrawerTwiceWritesOnlyTheFirstTime) {
  write(file_of(std::string(kVampire) + "}", R"({"apollo": "m000000000001"})"));
  ASSERT_TRUE(fm_setup::save_machine(path_, "Work:Demo"));
  // Taken after the first save, which has to write because kVampire starts without a drawer.
  const auto first = identity();
  const std::string bytes = read();
  ASSERT_TRUE(fm_setup::save_machine(path_, "Work:Demo"));
  EXPECT_EQ(identity(), first);
  EXPECT_EQ(read(), bytes);
}

TEST_F(FmSetup, AnUnparsableFileIsReportedByEveryChangeAndLeftAlone) {
  // The array and the object are never closed, so no JSON parser can accept the text.
  const std::string broken = R"({"machines": [)";
  write(broken);
  const auto before = identity();
  const std::vector<std::function<std::string()>> changes = {
      [&] {
        auto r = fm_setup::save_machine(path_, "Work:");
        // A change that wrongly succeeds returns an empty text, which then fails the search for
        // the path in the loop below.
        return r ? "" : r.error().text();
      },
      [&] {
        auto r =
            fm_setup::mega65_ftp_tool(path_, MachineKind::mega65, std::nullopt, "10.0.0.1", "/x");
        return r ? "" : r.error().text();
      },
      [&] {
        auto r = fm_setup::etherload_program(path_, "/x");
        return r ? "" : r.error().text();
      },
      [&] {
        auto r = fm_setup::save_tools(path_, {{"vice", "x64sc", "/x"}});
        return r ? "" : r.error().text();
      },
  };
  for (const auto& change : changes) {
    const std::string text = change();
    // The message must name the file, so that a user can tell which one cannot be read.
    EXPECT_NE(text.find(path_.string()), std::string::npos) << text;
    EXPECT_FALSE(text.empty());
  }
  EXPECT_EQ(identity(), before);
  EXPECT_EQ(read(), broken);
}

TEST_F(FmSetup, AChangeWaitsForAnotherHolderOfTheLockAndKeepsItsEdit) {
  write(file_of("", ""));
  auto held = setup_store::lock(setup_store::resolve_path(path_));
  // Has to come before the thread starts: returning from the test with a joinable std::thread
  // would end the whole program.
  ASSERT_TRUE(held) << held.error();
  // A fresh std::expected<void> already counts as success, so it means something only after
  // join(), which also makes the thread's assignment visible here.
  std::expected<void, setup_store::SetupError> result;
  std::thread change([&] { result = fm_setup::etherload_program(path_, "/opt/etherload"); });
  // Gives the thread time to reach the lock. If it starts later than this the test still passes,
  // but without having exercised the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The other program writes while it holds the lock, then lets go.
  write(file_of(kDesk, ""));
  // Must come before join(): the thread is waiting for this lock, so joining first would leave
  // each side waiting for the other.
  held->reset();
  change.join();
  ASSERT_TRUE(result) << result.error().text();
  const auto document = loaded();
  // Desk was written while the change was waiting. Finding it shows that the change read the file
  // after it got the lock; an earlier read would have put back the empty machine list.
  EXPECT_EQ(document.machines.size(), 1u) << "the other program's machine";
  EXPECT_EQ(setup_store::tool_setting(document, "mega65-etherload", "program"), "/opt/etherload");
}

}  // namespace fm_setup_test
