// Writing the shared setup file: the rendering byte for byte, the update sequence on real files
// (a missing file, a link, a file that cannot be read, a lock that cannot be taken), the lock
// and temporary files, and several processes and threads adding machines at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/files.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace setup_update_test {

namespace fs = std::filesystem;
using setup_store::MachineKind;
using setup_store::SetupDocument;
using setup_store::SetupError;

// `path_` points below two folders that do not exist yet, so every test starts without a file and
// creates only what it needs. The folder is private to the test, which also keeps lock and
// temporary files of different tests apart.
class SetupUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = platform::files::make_private_folder("setup-update-test");
    ASSERT_TRUE(folder) << folder.error().message;
    dir_ = *folder;
    path_ = dir_ / ".config" / "vessmer-labs" / "config.json";
  }
  void TearDown() override { static_cast<void>(platform::files::remove_tree(dir_.string())); }

  static void write(const fs::path& path, const std::string& bytes) {
    // The parent folders are made on demand, since `SetUp` leaves them out.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the setup folder other than the file and its lock.
  std::vector<std::string> strays() const {
    std::vector<std::string> names;
    // This throws when the setup folder does not exist, so call it only after a write or an update
    // has made the folder.
    for (const auto& entry : fs::directory_iterator(path_.parent_path())) {
      // The lock file is expected to stay behind after an update, so it is not a stray; any other
      // name would be a temporary file that was not cleaned up.
      const std::string name = entry.path().filename().string();
      if (name != "config.json" && name != "config.json.lock") names.push_back(name);
    }
    return names;
  }

  fs::path dir_;
  fs::path path_;
};

// On a parse failure the test is marked as failed and goes on with an empty document.
SetupDocument parsed(const std::string& bytes) {
  auto document = setup_store::parse_document(bytes);
  EXPECT_TRUE(document) << document.error();
  return document ? std::move(*document) : SetupDocument{};
}

// Every kind of update the file knows, each as one whole update.
const std::vector<
    std::pair<const char*, std::function<std::expected<void, SetupError>(const fs::path&)>>>&
every_update() {
  using Result = std::expected<void, SetupError>;
  // The list is built once and then only read, so several threads may use it at the same time. Its
  // order matters to the tests: one runs the entries up to the rename and stops there, and another
  // uses entry 0 as an update that is sure to change the file. The last three entries need a
  // machine with the id m000000000001 in the file.
  static const std::vector<
      std::pair<const char*, std::function<std::expected<void, SetupError>(const fs::path&)>>>
      updates = {
          {"set a tool field",
           [](const fs::path& p) {
             return setup_store::update_document(p, [](SetupDocument& d) -> Result {
               setup_store::set_tool_field(d, "acme", "program", "/usr/bin/acme");
               return {};
             });
           }},
          {"set a managed field",
           [](const fs::path& p) {
             return setup_store::update_document(p, [](SetupDocument& d) -> Result {
               setup_store::set_managed_field(d, "acme", "program", "/opt/acme");
               return {};
             });
           }},
          {"add a machine",
           [](const fs::path& p) -> Result {
             // `update` hands back what the change returned, here the result of adding the
             // machine. It is dropped so that every entry has the same signature.
             auto added = setup_store::update(p, [](SetupDocument& d) {
               return setup_store::add_machine(d, MachineKind::mega65, "Desk", std::nullopt);
             });
             if (!added) return std::unexpected(added.error());
             return {};
           }},
          {"rename a machine",
           [](const fs::path& p) {
             return setup_store::update_document(p, [](SetupDocument& d) {
               return setup_store::rename_machine(d, "m000000000001", "Den");
             });
           }},
          {"set a default",
           [](const fs::path& p) {
             return setup_store::update_document(p, [](SetupDocument& d) {
               return setup_store::set_default_machine(d, "m000000000001");
             });
           }},
          {"remove a machine",
           [](const fs::path& p) -> Result {
             // Removal takes the path and runs its own update, unlike the other entries, which
             // pass a change to apply to a loaded document.
             auto removed = setup_store::remove_machine_record(p, "m000000000001");
             if (!removed) return std::unexpected(removed.error());
             return {};
           }},
      };
  return updates;
}

// The output is compared byte for byte because other programs share the file, and a stable form
// keeps an update from altering members it did not touch. Bytes are ordered as unsigned values:
// "Z" (0x5A), "a" (0x61), then "é", whose first byte is 0xC3. Compared as signed characters, "é"
// would come first.
TEST(SetupRender, IsByteExact) {
  const struct {
    const char* what;
    std::string file;
    std::string rendered;
  } cases[] = {
      {"the empty document", "{}", "{}\n"},
      {"empty members on their member's line", R"({"b": [], "a": {}})",
       "{\n  \"a\": {},\n  \"b\": []\n}\n"},
      {"nesting, commas and member order by unsigned bytes",
       "{\"\u00e9\": 1, \"a\": [true, null, {\"y\": 2, \"Z\": \"x\"}], \"Z\": -3}",
       "{\n  \"Z\": -3,\n  \"a\": [\n    true,\n    null,\n    {\n      \"Z\": \"x\",\n      "
       "\"y\": 2\n    }\n  ],\n  \"\u00e9\": 1\n}\n"},
      {"escapes: quotes, backslash, the short five, other controls in lower-case hex, "
       "non-ASCII as it is",
       R"({"t": "q\"b\\\b\t\n\f\r\u0001\u001f\u00e9\/"})",
       "{\n  \"t\": \"q\\\"b\\\\\\b\\t\\n\\f\\r\\u0001\\u001f\u00e9/\"\n}\n"},
      {"numbers keep their values, not their notation", R"({"n": [1e2, 0.5, -0.0, 10]})",
       "{\n  \"n\": [\n    100.0,\n    0.5,\n    -0.0,\n    10\n  ]\n}\n"},
  };
  for (const auto& c : cases) {
    const SetupDocument document = parsed(c.file);
    EXPECT_EQ(setup_store::render(document), c.rendered) << c.what;
    // Reading the rendering back guards the types too. 1e2 is written as `100.0` and not `100`, so
    // it returns as a floating-point number, while 10 stays an integer.
    EXPECT_EQ(parsed(c.rendered).whole, document.whole) << c.what << ": reads back the same";
  }
}

// The same path goes through three updates: one that changes nothing, one that changes a field and
// one that fails after changing the document in memory.
TEST_F(SetupUpdate, AFirstChangeMakesTheFolderAndTheFileAndNoChangeWritesNothing) {
  using Result = std::expected<void, SetupError>;
  // The lock is taken before it is known whether anything will change, so the folder and the lock
  // file appear even though the setup file does not.
  ASSERT_TRUE(setup_store::update_document(path_, [](SetupDocument&) -> Result { return {}; }));
  EXPECT_TRUE(fs::exists(path_.string() + ".lock"));
  EXPECT_FALSE(fs::exists(path_)) << "an update that changes nothing writes nothing";

  // Members this product does not know survive, in byte order, one line feed at the end.
  write(path_, R"({"zz": {"b": 1, "a": 2}, "tools": {"acme": {"x": true}}})");
  // The setter trims the value and adds it beside the unknown field `x`, which must survive, as
  // must the top-level member `zz`.
  ASSERT_TRUE(setup_store::update_document(path_, [](SetupDocument& d) -> Result {
    setup_store::set_tool_field(d, "acme", "program", " /usr/bin/acme ");
    return {};
  }));
  EXPECT_EQ(read(path_),
            "{\n  \"tools\": {\n    \"acme\": {\n      \"program\": \"/usr/bin/acme\",\n      "
            "\"x\": true\n    }\n  },\n  \"zz\": {\n    \"a\": 2,\n    \"b\": 1\n  }\n}\n");
  EXPECT_EQ(strays(), std::vector<std::string>{}) << "no temporary file is left";

  // A failing change writes nothing.
  const std::string before = read(path_);
  // The field is set before the error is returned, so this shows that the altered document is
  // thrown away and not saved halfway.
  const auto failed = setup_store::update_document(path_, [](SetupDocument& d) -> Result {
    setup_store::set_tool_field(d, "acme", "program", "/elsewhere");
    return std::unexpected(SetupError(setup_store::MissingName{}));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "a machine needs a name");
  EXPECT_EQ(read(path_), before);
}

// The bytes are valid JSON, but the machine has no name, so the refusal comes from the checks on
// the content. An update that went on regardless would replace the user's data with whatever part
// of it could be read.
TEST_F(SetupUpdate, AnUnreadableFileStaysByteIdenticalAfterEveryKindOfUpdate) {
  const std::string damaged = "{\"machines\": [{\"id\": \"m000000000001\", \"kind\": \"c64u\"}]}";
  write(path_, damaged);
  for (const auto& [what, run] : every_update()) {
    const auto result = run(path_);
    ASSERT_FALSE(result) << what;
    EXPECT_EQ(result.error().text(), "the setup file " + path_.string() +
                                         " cannot be read (machine 1 has no `name`); it is left "
                                         "untouched \u2014 fix or move it")
        << what;
    // Checking after each update, and not once at the end, names the update that did the damage.
    EXPECT_EQ(read(path_), damaged) << what;
  }
  EXPECT_EQ(strays(), std::vector<std::string>{});
}

// A folder cannot be opened for writing, whoever asks, so taking the lock fails at once and no
// update gets as far as the file.
TEST_F(SetupUpdate, AFolderInPlaceOfTheLockFailsEveryUpdateWhileLoadsWork) {
  // Works as root too, unlike a file without write permission.
  const std::string file =
      R"({"machines": [{"id": "m000000000001", "kind": "mega65", "name": "Desk"}]})";
  write(path_, file);
  fs::create_directory(path_.string() + ".lock");
  for (const auto& [what, run] : every_update()) {
    const auto result = run(path_);
    ASSERT_FALSE(result) << what;
    // The kind is checked apart from the text, because a lock that cannot be opened is reported
    // differently from one that another program holds.
    EXPECT_TRUE(std::holds_alternative<setup_store::WriteFailed>(result.error().kind)) << what;
    EXPECT_EQ(result.error().text(),
              "could not write the setup file " + path_.string() + ": Is a directory")
        << what;
    EXPECT_EQ(read(path_), file) << what;
  }
  // Loading succeeds beside the unusable lock, so reading does not depend on it.
  const auto loaded = setup_store::load(path_);
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->machines.size(), 1u);
}

// A second process holds the lock while every kind of update tries for it. The child tells over
// the `ready` pipe that it has the lock, and keeps it until it gets a byte over `release`.
TEST_F(SetupUpdate, ALockHeldByAnotherProgramEndsEveryUpdateWithinItsWaitAndWritesNothing) {
  const std::string file =
      R"({"machines": [{"id": "m000000000001", "kind": "mega65", "name": "Desk"}]})";
  write(path_, file);
  // Another program takes the lock and keeps it until this test lets it go.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // The fork comes before any thread is started, because a child gets a copy of the calling thread
  // only, and a mutex held by another thread would stay locked in it forever.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // `held` stays in scope until the process ends, and it is the end of the process that frees
    // the lock.
    auto held = setup_store::lock(path_);
    char byte = held ? 'y' : 'n';
    static_cast<void>(::write(ready[1], &byte, 1));
    static_cast<void>(::read(release[0], &byte, 1));
    // `_exit` leaves without running exit handlers or flushing copied output buffers, so the child
    // does not act as a second test program.
    _exit(0);
  }
  char byte = 0;
  // The read blocks until the child has tried for the lock, so the timing below cannot start
  // before the lock is really held.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');

  // Every kind at once, each on its own thread, as windows of one program would.
  const auto& updates = every_update();
  // The vector has its full size before the threads start, and each thread writes only its own
  // element, so no mutex is needed.
  std::vector<std::string> texts(updates.size());
  std::vector<std::thread> threads;
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < updates.size(); ++i) {
    // `i` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      const auto result = updates[i].second(path_);
      texts[i] = result ? "saved" : result.error().text();
    });
  }
  for (auto& thread : threads) thread.join();
  // The time runs from before the first thread to after the last join, so it is that of the
  // slowest update.
  const auto took = std::chrono::steady_clock::now() - started;
  // This byte ends the child's read and lets it exit.
  static_cast<void>(::write(release[1], "x", 1));
  int status = 0;
  // Waiting for the child to end makes sure that the lock is free before the update at the end of
  // the test.
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);

  // The lower bound shows that an update waited for the lock instead of giving up at the first
  // try; the 50 milliseconds allow for imprecise timing.
  EXPECT_GE(took, setup_store::kLockWait - std::chrono::milliseconds(50));
  EXPECT_LT(took, setup_store::kLockWait + std::chrono::seconds(20)) << "a generous bound";
  for (std::size_t i = 0; i < updates.size(); ++i) {
    EXPECT_EQ(texts[i], "the shared setup " + path_.string() +
                            " is locked by another program; nothing was saved")
        << updates[i].first;
  }
  EXPECT_EQ(read(path_), file);
  EXPECT_EQ(strays(), std::vector<std::string>{});
  // Once it lets go, the next update goes through.
  ASSERT_TRUE(updates[0].second(path_));
  EXPECT_NE(read(path_), file);
}

TEST_F(SetupUpdate, APathWithoutAFileNameFailsEveryUpdate) {
  // Both paths have an empty file name, the second because of its trailing slash. The names of the
  // lock and of the temporary file are built from the file's name, so every update has to refuse
  // such a path.
  for (const fs::path& path : {fs::path("/"), dir_ / "folder/"}) {
    for (const auto& [what, run] : every_update()) {
      const auto result = run(path);
      ASSERT_FALSE(result) << what;
      EXPECT_EQ(result.error().text(), "could not write the setup file " + path.string() +
                                           ": the setup path has no file name")
          << what << " " << path;
    }
  }
}

// The updates go through the link, but the lock, the new content and the kept mode all belong to
// the target.
TEST_F(SetupUpdate, ALinkStaysALinkAndItsTargetIsChanged) {
  const fs::path target = dir_ / "elsewhere" / "real.json";
  write(target, "{}");
  ::chmod(target.c_str(), 0600);
  fs::create_directories(path_.parent_path());
  fs::create_symlink(target, path_);
  for (const auto& [what, run] : every_update()) {
    // The label is turned into a string view because comparing the bare pointers would compare
    // addresses and not text. Three updates have run by then: two tool fields and one added
    // machine, which gives the count of 1 below.
    if (std::string_view(what) == "rename a machine") break;  // the machine ids are new ones
    ASSERT_TRUE(run(path_)) << what;
    // Putting the new file at `path_` itself would replace the link with a plain file and leave
    // the target with the old content.
    EXPECT_TRUE(fs::is_symlink(path_)) << what;
    EXPECT_EQ(fs::read_symlink(path_), target) << what;
  }
  const auto loaded = setup_store::load(target);
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->machines.size(), 1u);
  EXPECT_EQ(setup_store::tool_setting(*loaded, "acme", "program"), "/usr/bin/acme");
  // Programs that reach one file through different links therefore meet at the same lock; a lock
  // beside each link would not keep them apart.
  EXPECT_TRUE(fs::exists(target.string() + ".lock")) << "the lock is beside the real file";
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write)
      << "the replaced file keeps its mode";
  // A link resolves to its target, and a path where nothing exists comes back unchanged, so a
  // first update can create the file there.
  EXPECT_EQ(setup_store::resolve_path(path_), target);
  EXPECT_EQ(setup_store::resolve_path(dir_ / "missing.json"), dir_ / "missing.json");
}

TEST_F(SetupUpdate, TheLockIsCloseOnExecAndNeverTruncated) {
  // The content is there to be lost: opening the lock file with truncation would empty it, and the
  // last check would notice.
  write(path_.string() + ".lock", "kept");
  {
    auto held = setup_store::lock(path_);
    ASSERT_TRUE(held) << held.error();
    // Without this flag a program started while the lock is held would inherit the descriptor and
    // with it the lock, which would then outlast its holder.
    EXPECT_TRUE(::fcntl(held->get(), F_GETFD) & FD_CLOEXEC);
    // A second descriptor of this same process does not get it while the first holds it.
    auto other = platform::UniqueFd(::open((path_.string() + ".lock").c_str(), O_RDWR));
    // This kind of lock belongs to one opening of the file, not to the process, so a second
    // opening is refused even here. That is what makes threads of one process exclude each other.
    // `LOCK_NB` returns at once; without it the test would wait for itself.
    EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  }
  EXPECT_EQ(read(path_.string() + ".lock"), "kept");
}

// A temporary file counts as in use while someone holds a lock on it, whatever process id its name
// carries. The test first takes such names and locks them, then lets the locks go and expects the
// next write to clear the files away.
TEST_F(SetupUpdate, ALeftoverTemporaryNameIsSteppedOver) {
  // A live writer with this process id (in another pid namespace) holds the names of the next
  // writes: they are stepped over and kept. Once their writer is gone they are leftovers.
  fs::create_directories(path_.parent_path());
  // Temporary names are the setup path followed by `.tmp-`, the process id and a number, so the
  // test can predict them for its own process.
  const std::string stem = path_.string() + ".tmp-" + std::to_string(::getpid()) + "-";
  ASSERT_TRUE(setup_store::write_atomically(path_, "{}\n"));
  std::vector<std::string> leftovers;
  std::vector<platform::UniqueFd> held;
  for (int n = 0; n < 200; ++n) {
    // Three free numbers are taken, counting from 0: these are 0, 1 and 2 when the first write has
    // left nothing behind.
    if (!fs::exists(stem + std::to_string(n))) {
      write(stem + std::to_string(n), "old");
      // The lock lasts as long as this descriptor, so it is kept in `held`; a descriptor closed at
      // the end of the loop body would make the file a leftover at once.
      held.emplace_back(::open((stem + std::to_string(n)).c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(held.back().get(), LOCK_EX), 0);
      leftovers.push_back(stem + std::to_string(n));
      if (leftovers.size() == 3) break;
    }
  }
  ASSERT_TRUE(setup_store::write_atomically(path_, "{\"a\": 1}\n"));
  EXPECT_EQ(read(path_), "{\"a\": 1}\n");
  // The content is checked as well as the file's existence, because a writer that reused a taken
  // name would have overwritten "old".
  for (const auto& leftover : leftovers) EXPECT_EQ(read(leftover), "old") << leftover;

  // Clearing the vector closes the descriptors and so frees the locks, as the end of their writer
  // would. The next write removes all three files, not only one whose name it needs.
  held.clear();
  ASSERT_TRUE(setup_store::write_atomically(path_, "{\"a\": 2}\n"));
  for (const auto& leftover : leftovers) EXPECT_FALSE(fs::exists(leftover)) << leftover;
}

// Adds `count` MEGA65 machines named "<prefix> <n>", each as its own update.
bool add_many(const fs::path& path, const std::string& prefix, int count) {
  for (int n = 0; n < count; ++n) {
    // Every machine is a full cycle of locking, loading, changing and writing, which gives the
    // writers many chances to get between one another.
    auto added = setup_store::update(path, [&](SetupDocument& d) {
      return setup_store::add_machine(d, MachineKind::mega65, prefix + " " + std::to_string(n),
                                      std::nullopt);
    });
    if (!added) return false;
  }
  return true;
}

// Eight writers add 10 machines each, which makes 80. Without a lock held from the load to the
// write, two of them could start from the same content and the later write would drop the machine
// of the earlier. The folder does not exist at the start, so the writers also compete to create
// it.
TEST_F(SetupUpdate, ProcessesAndThreadsAddingAtOnceLoseNoMachine) {
  constexpr int kProcesses = 4;
  constexpr int kThreads = 4;
  constexpr int kEach = 10;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // All children are forked before the first thread starts, so no child is copied from a process
    // with several threads.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves inside this line, so it neither forks children of its own nor runs the
    // checks below. Its exit status is its only report to the parent.
    if (child == 0) _exit(add_many(path_, "process " + std::to_string(p), kEach) ? 0 : 1);
    children.push_back(child);
  }
  std::vector<std::thread> threads;
  // `char` and not `bool`: a vector of `bool` packs its elements into shared words, so threads
  // writing neighbouring elements would race.
  std::vector<char> ok(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back(
        [&, t] { ok[t] = add_many(path_, "thread " + std::to_string(t), kEach) ? 1 : 0; });
  }
  for (auto& thread : threads) thread.join();
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so both parts are needed to tell success from
    // a crash.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;

  const auto loaded = setup_store::load(path_);
  ASSERT_TRUE(loaded) << loaded.error().text();
  std::set<std::string> names;
  std::set<std::string> ids;
  // Sets drop duplicates, so a size of 80 proves that there are 80 different names. A lost update
  // would give fewer.
  for (const auto& machine : loaded->machines) {
    names.insert(machine.name);
    ids.insert(machine.id);
  }
  EXPECT_EQ(names.size(), std::size_t{(kProcesses + kThreads) * kEach});
  // As many ids as names means that no two writers were given the same id.
  EXPECT_EQ(ids.size(), names.size());
  // The names come from both kinds of writer: the last machine of the last process and the first
  // machine of the first thread.
  EXPECT_TRUE(names.contains("process 3 9") && names.contains("thread 0 0"));
  EXPECT_EQ(strays(), std::vector<std::string>{});
}

}  // namespace setup_update_test
