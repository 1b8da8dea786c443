/*
 * Checks saving at two levels: a single write to disk, and the agent that runs such writes on
 * threads and hands back their outcomes. The write tests put real files into a private folder,
 * call run_write or write_file, and then compare bytes, modes and the names left in the folder, so
 * a forgotten temporary file is noticed. The agent tests go through start_write, which gives out a
 * save id and hands a body to a thread starter, and collect_finished, which takes finished writes
 * out of the ledger. Most replace the starter to control when bodies run; the last ones use real
 * threads and poll.
 */
#include "vessmer-editor/src/save_agent/save_agent.hpp"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "platform/src/files.hpp"
#include "platform/tests/writer_mid_save.hpp"
#include "vessmer-editor/src/fs_agent/threads.hpp"
#include "vessmer-text/src/codec.hpp"

namespace save_agent {
namespace save_agent_test {

namespace fs = std::filesystem;
using vessmer_text::LineEnding;
using vessmer_text::LineEndings;
using vessmer_text::TextEncoding;
using vessmer_text::TextMetadata;

// Encoding and line endings are whatever decoding finds in the bytes, as for a file that was
// opened.
DocumentCopy loaded(std::string_view file_bytes) {
  auto decoded = vessmer_text::codec::decode_text(file_bytes);
  return copy_of(vessmer_text::TextDocument::from_decoded(std::move(decoded)));
}

// Skips decoding, so text and metadata may contradict each other; the refusal tests depend on
// that.
DocumentCopy text_of(std::string_view text, TextMetadata metadata = {}) {
  return DocumentCopy{vessmer_text::Rope::from_utf8(text), std::move(metadata)};
}

class SaveFolder : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its folder.
  void SetUp() override {
    auto made = platform::files::make_private_folder("save-agent-test");
    ASSERT_TRUE(made.has_value());
    folder_ = *made;
  }
  void TearDown() override { (void)platform::files::remove_tree(folder_); }

  std::string at(std::string_view name) const { return platform::files::join(folder_, name); }
  static void put(const std::string& path, std::string_view bytes, mode_t mode = 0644) {
    // The stream is a temporary and closes at the end of this statement, so the bytes are written
    // before the mode changes. The separate chmod gives the exact mode whatever the umask is, and
    // allows a read-only one such as 0444.
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  // Reads up to 1 MiB. A failure becomes text instead of stopping the test, so a missing file or a
  // folder can also be compared before and after a save.
  static std::string bytes_of(const std::string& path) {
    auto read = platform::files::read_file(path, 1 << 20);
    return read ? *read : "<unreadable: " + read.error().message + ">";
  }
  // lstat does not follow links, so for a link this is the link's own mode. The mask keeps the
  // permission and special bits and drops the file type; 0 stands for a failed lookup.
  static mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // A folder that cannot be opened gives an empty set, the same as an empty folder. Hidden names
  // are included, which matters because the temporary files start with a dot.
  static std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      ::closedir(dir);
    }
    return names;
  }

  std::string folder_;
};

// ---- the write on disk ----

TEST_F(SaveFolder, FilesAreWrittenInTheirOwnBytes) {
  struct Case {
    const char* name;
    std::string loaded;  // the file as it was opened
    std::string edit;    // appended to the text before saving
    std::string saved;   // the file's bytes afterwards
  };
  // Edits are UTF-8, as the decoded text is. In the Latin-1 row the two bytes C3 A9 are added and
  // must come out as the single byte E9. The row with a zero byte gives its length, 6, because a
  // plain literal would end there.
  const Case cases[] = {
      {"UTF-8 with LF", "lda #1\nrts\n", "; \xE2\x82\xAC", "lda #1\nrts\n; \xE2\x82\xAC"},
      {"CR LF kept", "10 PRINT\r\n20 GOTO 10\r\n", "", "10 PRINT\r\n20 GOTO 10\r\n"},
      {"mixed endings kept one by one", "a\r\nb\rc\n", "", "a\r\nb\rc\n"},
      {"Latin-1 stays one byte per character", "caf\xE9\r\n", "\xC3\xA9", "caf\xE9\r\n\xE9"},
      {"PETSCII-like high bytes", std::string("\x93\x11\xC1\xFF\x00\n", 6), "",
       std::string("\x93\x11\xC1\xFF\x00\n", 6)},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = at("file.txt");
    put(target, c.loaded);
    // Decoded here rather than through loaded(), because the edit has to go into the text while
    // the metadata found in the original bytes stays as it was.
    auto decoded = vessmer_text::codec::decode_text(c.loaded);
    decoded.text += c.edit;
    auto document = copy_of(vessmer_text::TextDocument::from_decoded(std::move(decoded)));
    // The empty last argument switches off the modification-time check.
    const SaveOutcome outcome = run_write(target, document, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<outcome::Saved>(outcome));
    EXPECT_EQ(bytes_of(target), c.saved);
    // The target must be the only name in the folder, so the temporary file is gone too.
    EXPECT_EQ(names_in(folder_), std::set<std::string>{"file.txt"});
  }
}

TEST_F(SaveFolder, TheTargetsModeIsKept) {
  // 0444 belongs here because the new content arrives by a rename, which needs write permission on
  // the folder and not on the old file.
  for (mode_t mode : {0600, 0640, 0644, 0755, 0444}) {
    SCOPED_TRACE(mode);
    const std::string target = at("mode.txt");
    put(target, "old\n", mode);
    ASSERT_TRUE(std::holds_alternative<outcome::Saved>(run_write(target, text_of("new\n"), {})));
    EXPECT_EQ(mode_of(target), mode);
    EXPECT_EQ(bytes_of(target), "new\n");
    // Removed so that the next round creates the file anew with its own mode.
    ASSERT_EQ(::unlink(target.c_str()), 0);
  }
}

TEST_F(SaveFolder, ANewFileGetsTheModeTheUmaskAllows) {
  // A new file starts from 0666, and 0666 without the bits of 027 is 0640. The umask belongs to
  // the whole process, so it is put back before an assertion can leave the test.
  const mode_t old_mask = ::umask(027);
  const SaveOutcome outcome = run_write(at("new.txt"), text_of("x"), std::nullopt);
  ::umask(old_mask);
  ASSERT_TRUE(std::holds_alternative<outcome::Saved>(outcome));
  EXPECT_EQ(mode_of(at("new.txt")), 0640u);
}

TEST_F(SaveFolder, ALinkIsWrittenThroughAndStaysALink) {
  ASSERT_EQ(::mkdir(at("real").c_str(), 0755), 0);
  put(at("real/file.asm"), "old\n", 0600);
  ASSERT_EQ(::symlink("real/file.asm", at("link.asm").c_str()), 0);
  // Two links in a row: chain.asm leads to link.asm, which leads to real/file.asm. Both must still
  // be links after the save, which shows that the rename hit the last file and neither link.
  ASSERT_EQ(::symlink("link.asm", at("chain.asm").c_str()), 0);

  ASSERT_TRUE(
      std::holds_alternative<outcome::Saved>(run_write(at("chain.asm"), text_of("new\n"), {})));
  struct stat st {};
  ASSERT_EQ(::lstat(at("chain.asm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(at("link.asm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(bytes_of(at("real/file.asm")), "new\n");
  EXPECT_EQ(mode_of(at("real/file.asm")), 0600u);
  // Nothing may be left over in the folder of the real file either.
  EXPECT_EQ(names_in(at("real")), std::set<std::string>{"file.asm"});

  // A link to a file that does not exist yet creates that file.
  ASSERT_EQ(::symlink("real/later.asm", at("dangling.asm").c_str()), 0);
  ASSERT_TRUE(
      std::holds_alternative<outcome::Saved>(run_write(at("dangling.asm"), text_of("y"), {})));
  EXPECT_EQ(bytes_of(at("real/later.asm")), "y");
}

TEST_F(SaveFolder, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const std::string& target)> setup;
    // The expected text is joined to the target at run time, since the private folder's path
    // differs from run to run.
    std::string message;  // after the target path
    fs_agent::FsErrorKind kind;
  };
  const Case cases[] = {
      {"the target became a folder", "x.txt",
       [](const std::string& target) { ASSERT_EQ(::mkdir(target.c_str(), 0755), 0); },
       ": Is a directory (os error 21)", fs_agent::FsErrorKind::IsADirectory},
      {"the folder is gone", "gone/x.txt", [](const std::string&) {},
       ": No such file or directory (os error 2)", fs_agent::FsErrorKind::NotFound},
      {"a FIFO is not replaced by a file", "x.txt",
       [](const std::string& target) { ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); },
       ": not a regular file", fs_agent::FsErrorKind::Other},
      // Taken by links: plain files under those names would be leftovers, removed first.
      {"every temporary name is taken", "x.txt",
       [this](const std::string& target) {
         put(target, "old\n");
         // Spells out the writer's temporary name: a dot, the file's name, the tag, the process id
         // and a counter. The id is the test's own because run_write is called in this process.
         const std::string stem = "." + platform::files::name_of(target) + ".vessmer-text-" +
                                  std::to_string(::getpid()) + "-";
         // Takes the counters 0 to 4095. The links lead nowhere but still occupy their names, so
         // this depends on the writer giving up within that range.
         for (int n = 0; n < 4096; ++n) {
           ASSERT_EQ(::symlink("elsewhere", at(stem + std::to_string(n) + ".tmp").c_str()), 0);
         }
       },
       ": could not allocate a unique temporary file", fs_agent::FsErrorKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = at(c.file);
    c.setup(target);
    // Taken after the setup, whose own files and links belong to the state that must survive.
    const std::set<std::string> before = names_in(folder_);
    const std::string old_bytes = bytes_of(target);
    const SaveOutcome outcome = run_write(target, text_of("new contents\n"), std::nullopt);
    // Compares the whole outcome, so both the wording and the kind have to match.
    EXPECT_EQ(outcome, SaveOutcome(outcome::Failed{target + c.message, c.kind}));
    EXPECT_EQ(names_in(folder_), before);
    EXPECT_EQ(bytes_of(target), old_bytes);
    (void)platform::files::remove_tree(folder_);
    // The tree was removed together with the folder itself, and the next row needs an empty one
    // under the same path.
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
  }
}

TEST_F(SaveFolder, AWriteThatRunsOutOfRoomLeavesTheOldFileByteForByte) {
  const std::string target = at("big.txt");
  put(target, "old contents\n", 0600);
  // A file size limit makes the write itself fail half-way, as a full disk would.
  struct rlimit old_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return error 27 instead.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  // Lowers only the soft limit; the hard one stays, so the old value can be set again without
  // privileges.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // 1000 bytes against a limit of 64, so the write cannot complete.
  const SaveOutcome outcome = run_write(target, text_of(std::string(1000, 'x')), std::nullopt);
  // The limit holds for every file this process writes, so it is lifted before anything is
  // checked.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  ::signal(SIGXFSZ, old_handler);

  const auto* failed = std::get_if<outcome::Failed>(&outcome);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message, target + ": File too large (os error 27)");
  EXPECT_EQ(bytes_of(target), "old contents\n");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(names_in(folder_), std::set<std::string>{"big.txt"});
}

// A save killed between its temporary file and the rename leaves that file beside the user's;
// the next save into the folder removes it, but not a running save's nor a name merely like it.
TEST_F(SaveFolder, TheNextSaveRemovesWhatAKilledSaveLeft) {
  // 16 MiB make the write last long enough to be caught while its temporary file exists.
  const DocumentCopy big = text_of(std::string(16 << 20, 'x'));
  const auto ours = [](std::string_view name) { return name.ends_with(".tmp"); };
  // This writer is left running to the end of the test, so its temporary file belongs to a live
  // save and must survive the cleanup.
  platform::testing::WriterMidSave live(folder_, ours,
                                        [&] { (void)write_file(at("running.txt"), big); });
  platform::testing::WriterMidSave killed(folder_, ours,
                                          [&] { (void)write_file(at("big.txt"), big); });
  killed.kill();
  // Without a leftover file the later check that it is gone would prove nothing.
  ASSERT_TRUE(platform::testing::exists(killed.temp())) << "the killed save left its file";

  // Each name misses the pattern in one place: a further suffix, no leading dot, no second number,
  // a letter for the process id, an empty file name, and another tag.
  const std::vector<std::string> foreign = {
      ".big.txt.vessmer-text-12-3.tmp.orig",
      "big.txt.vessmer-text-12-3.tmp",
      ".big.txt.vessmer-text-12.tmp",
      ".big.txt.vessmer-text-x-3.tmp",
      "..vessmer-text-12-3.tmp",
      ".big.txt.vessmer-disk-12-3.tmp",
  };
  for (const std::string& name : foreign) put(at(name), "kept");

  // Saves under a third name, so the cleanup has to cover the folder and not only leftovers of the
  // same target.
  ASSERT_TRUE(write_file(at("small.txt"), text_of("small\n")));
  EXPECT_FALSE(platform::testing::exists(killed.temp()));
  EXPECT_TRUE(platform::testing::exists(live.temp())) << "a running save's file stays";
  for (const std::string& name : foreign) EXPECT_EQ(bytes_of(at(name)), "kept") << name;
  EXPECT_EQ(bytes_of(at("small.txt")), "small\n");
}

// ---- encoding refusals ----

TEST_F(SaveFolder, TextsTheEncodingCannotHoldAreRefusedAndNothingIsTouched) {
  const TextMetadata latin1{{}, TextEncoding::Latin1};
  // Claims three line breaks. A text with only two, such as "a\nb\n", cannot be matched with it
  // and must be refused.
  const TextMetadata three_breaks{
      {LineEndings::PerBreak{{LineEnding::Lf, LineEnding::CrLf, LineEnding::Lf}}},
      TextEncoding::Utf8};
  struct Case {
    const char* name;
    std::string text;
    TextMetadata metadata;
    std::string diagnostic;
  };
  // Pins the order of the checks and the wording. In the second row the euro sign comes first in
  // the text, yet the carriage return is reported, so that check runs before the encoding one.
  // U+00FF still fits Latin-1, so the fifth row names U+0100 after it. A character that does not
  // print appears as an escape.
  const Case cases[] = {
      {"a carriage return", "a\rb", {}, "UnexpectedCarriageReturn"},
      {"the first check wins", "\xE2\x82\xAC\r", latin1, "UnexpectedCarriageReturn"},
      {"too few breaks for the record", "a\nb\n", three_breaks,
       "LineEndingCountMismatch { text_breaks: 2, metadata_breaks: 3 }"},
      {"the euro sign in Latin-1", "caf\xC3\xA9 \xE2\x82\xAC", latin1,
       "UnrepresentableLatin1 { character: '\xE2\x82\xAC' }"},
      {"the first character past U+00FF", "\xC3\xBF\xC4\x80", latin1,
       "UnrepresentableLatin1 { character: '\xC4\x80' }"},
      {"a character that does not print", "\xE2\x80\x8B", latin1,
       "UnrepresentableLatin1 { character: '\\u{200b}' }"},
  };
  const std::string target = at("refused.txt");
  // Written once, outside the loop: every refusal has to leave these bytes for the next row. The
  // lone E9 is not valid UTF-8, so a rewrite in that encoding would show.
  put(target, "caf\xE9\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SaveOutcome outcome = run_write(target, text_of(c.text, c.metadata), std::nullopt);
    EXPECT_EQ(outcome, SaveOutcome(outcome::Failed{
                           target + " cannot be written in its own encoding: " + c.diagnostic,
                           fs_agent::FsErrorKind::InvalidData}));
    EXPECT_EQ(bytes_of(target), "caf\xE9\n");
    EXPECT_EQ(names_in(folder_), std::set<std::string>{"refused.txt"});
  }
}

TEST_F(SaveFolder, LatinOneTakesEveryCharacterUpToFF) {
  const TextMetadata latin1{{}, TextEncoding::Latin1};
  ASSERT_TRUE(std::holds_alternative<outcome::Saved>(
      run_write(at("l1.txt"), text_of("\xC3\xA9\xC2\xA0\xC3\xBF", latin1), std::nullopt)));
  EXPECT_EQ(bytes_of(at("l1.txt")), "\xE9\xA0\xFF");
}

// ---- the modification-time check ----

TEST_F(SaveFolder, AFileChangedOnDiskIsNotWritten) {
  const std::string target = at("watched.txt");
  put(target, "theirs\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  const fs_agent::Timestamp on_disk{st.st_mtim.tv_sec,
                                    static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};

  fs_agent::Timestamp recorded = on_disk;
  // Flipping the lowest bit always gives a different value, off by one nanosecond, and stays in
  // range: 0 becomes 1 and 999999999 becomes 999999998.
  recorded.nanoseconds ^= 1;  // the whole value is compared, down to the nanosecond
  // The outcome carries the time found on disk, not the recorded one.
  EXPECT_EQ(run_write(target, text_of("mine\n"), recorded),
            SaveOutcome(outcome::ChangedOnDisk{on_disk}));
  EXPECT_EQ(bytes_of(target), "theirs\n");
  EXPECT_EQ(names_in(folder_), std::set<std::string>{"watched.txt"});

  const SaveOutcome saved = run_write(target, text_of("mine\n"), on_disk);
  ASSERT_TRUE(std::holds_alternative<outcome::Saved>(saved));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The reported time is that of the file just written, so a caller can record it for the next
  // check.
  EXPECT_EQ(
      std::get<outcome::Saved>(saved).modified,
      (fs_agent::Timestamp{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)}));
  EXPECT_EQ(bytes_of(target), "mine\n");

  // A file deleted since it was loaded is written anew.
  ASSERT_EQ(::unlink(target.c_str()), 0);
  // on_disk is out of date by now, but with no file there is nothing to conflict with.
  EXPECT_TRUE(std::holds_alternative<outcome::Saved>(run_write(target, text_of("again"), on_disk)));
  EXPECT_EQ(bytes_of(target), "again");
}

// ---- the agent and its writer threads ----

// Holds the bodies it is given instead of running them, so a test decides when each write
// runs and finishes.
struct HeldThreads {
  std::vector<std::string> names;
  std::vector<std::function<void()>> bodies;
  // The starter keeps a pointer to this object, so the object has to outlive the agent's use of
  // it. It reports success at once, although nothing has run yet.
  ThreadStarter starter() {
    return
        [this](std::string name, std::function<void()> body) -> std::expected<void, std::string> {
          names.push_back(std::move(name));
          bodies.push_back(std::move(body));
          return {};
        };
  }
  // The index counts from 0 and save ids from 1, so in a new agent run(2) finishes save 3.
  void run(std::size_t i) {
    bodies.at(i)();
    // Destroys the closure and all it captured, as the end of a real thread would.
    bodies.at(i) = nullptr;  // the thread ends
  }
};

// The last field is empty, so these saves skip the modification-time check.
SaveRequest request(const std::string& path, std::string_view text, std::uint64_t number = 7) {
  return SaveRequest{path, text_of(text), number, std::nullopt};
}

std::vector<std::uint64_t> ids_of(const std::vector<FinishedWrite>& finished) {
  std::vector<std::uint64_t> ids;
  for (const auto& f : finished) ids.push_back(f.save_id);
  return ids;
}

TEST_F(SaveFolder, AtMostFourWritesAreHeld) {
  HeldThreads threads;
  SaveAgent agent = new_agent(threads.starter());
  // Ids start at 1 and rise by one. The bodies are held, so all four writes stay open.
  for (std::uint64_t expected = 1; expected <= 4; ++expected)
    EXPECT_EQ(start_write(agent, request(at("f" + std::to_string(expected)), "x")), expected);

  auto busy = start_write(agent, request(at("f5"), "x"));
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error(), StartWriteError(start_error::Busy{4}));
  EXPECT_EQ(fmt_start_refusal(busy.error()),
            "4 files are still being written; this save was not started");
  // The refused save never reached the starter.
  EXPECT_EQ(threads.bodies.size(), 4u);

  // A finished but uncollected write still counts.
  threads.run(2);
  EXPECT_FALSE(start_write(agent, request(at("f5"), "x")).has_value());
  // Collecting is what frees a place: only now can f5 start.
  const auto finished = collect_finished(agent);
  EXPECT_EQ(ids_of(finished), std::vector<std::uint64_t>{3});
  EXPECT_EQ(finished[0].path, fs::path(at("f3")));
  // Gets 5, the next number, although two attempts were refused before it; a refusal uses up no
  // id.
  EXPECT_EQ(start_write(agent, request(at("f5"), "x")), 5u);
  EXPECT_EQ(threads.names.back(), "zqm-save-5");
}

TEST_F(SaveFolder, AThreadThatCannotStartUsesNoSaveId) {
  // The starter below captures this flag by reference, so changing it later makes the same agent
  // succeed.
  bool fail = true;
  HeldThreads threads;
  SaveAgent agent = new_agent([&](std::string name, std::function<void()> body) {
    if (fail)
      return std::expected<void, std::string>(std::unexpected("Resource temporarily unavailable"));
    return threads.starter()(std::move(name), std::move(body));
  });
  auto refused = start_write(agent, request("/p/doc.asm", "x"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(fmt_start_refusal(refused.error()),
            "this save was not started: no thread for the write of /p/doc.asm: Resource "
            "temporarily unavailable");
  // A failed start leaves no entry, which would otherwise wait for an answer that cannot come.
  EXPECT_TRUE(agent.ledger.empty());

  fail = false;
  // Still 1, since the failed attempt did not use the number.
  EXPECT_EQ(start_write(agent, request(at("doc.asm"), "x")), 1u);
  EXPECT_EQ(threads.names, std::vector<std::string>{"zqm-save-1"});
}

TEST_F(SaveFolder, FinishedWritesComeBackInSaveIdOrder) {
  HeldThreads threads;
  SaveAgent agent = new_agent(threads.starter());
  ASSERT_TRUE(start_write(agent, request(at("a.txt"), "a")).has_value());
  ASSERT_TRUE(start_write(agent, request(at("b.txt"), "b")).has_value());
  ASSERT_TRUE(start_write(agent, request(at("c.txt"), "c")).has_value());

  // Collecting does not wait: with no body run it returns nothing and keeps all three entries.
  EXPECT_TRUE(collect_finished(agent).empty());
  EXPECT_EQ(agent.ledger.size(), 3u);

  // Save 3 finishes before save 1, yet the result lists 1 first. Save 2 has not run and stays in
  // the ledger.
  threads.run(2);
  threads.run(0);
  const auto finished = collect_finished(agent);
  EXPECT_EQ(ids_of(finished), (std::vector<std::uint64_t>{1, 3}));
  for (const auto& f : finished) EXPECT_TRUE(std::holds_alternative<outcome::Saved>(f.outcome));
  EXPECT_EQ(bytes_of(at("c.txt")), "c");
  EXPECT_EQ(agent.ledger.size(), 1u);
  EXPECT_TRUE(agent.ledger.contains(2));
}

TEST_F(SaveFolder, AWriterThatEndsWithoutAnAnswerIsReportedAsUnknown) {
  // Reports a started thread but destroys the body, which stands for a writer that ends before it
  // has an outcome. The agent must notice this and not keep the entry forever.
  SaveAgent agent = new_agent([](std::string, std::function<void()>) {
    return std::expected<void, std::string>{};  // the body is dropped unrun
  });
  ASSERT_EQ(start_write(agent, request("/p/lost.txt", "x")), 1u);
  const auto finished = collect_finished(agent);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].outcome, SaveOutcome(outcome::OutcomeUnknown{
                                     "the thread writing /p/lost.txt ended without an answer"}));
  EXPECT_TRUE(agent.ledger.empty());
}

// Every write of the agent once it has finished, by save id (the order within one collection
// is checked above; across collections it follows the finishing order).
std::vector<FinishedWrite> collect_all(SaveAgent& agent) {
  std::vector<FinishedWrite> all;
  // After 20 seconds the loop gives up and returns what it has, so a stuck writer shows as a
  // missing id in the caller's check and not as a hanging test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!agent.ledger.empty() && std::chrono::steady_clock::now() < deadline) {
    for (auto& f : collect_finished(agent)) all.push_back(std::move(f));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Needed because each collection is ordered only within itself: save 2 may be collected in an
  // earlier round than save 1.
  std::sort(all.begin(), all.end(),
            [](const auto& a, const auto& b) { return a.save_id < b.save_id; });
  return all;
}

TEST_F(SaveFolder, WritersRunOnThreadsNamedAfterTheirSaveId) {
  // Guards seen, to which both writer threads may add at the same time.
  std::mutex mutex;
  std::vector<std::string> seen;
  SaveAgent agent = new_agent([&](std::string name, std::function<void()> body) {
    return fs_agent::start_thread(std::move(name), [&, body = std::move(body)] {
      // Linux keeps thread names of at most 15 characters and a closing zero, hence 16.
      char own[16] = {};
      ::pthread_getname_np(::pthread_self(), own, sizeof own);
      {
        std::lock_guard lock(mutex);
        // Recorded before the write itself runs, so once both outcomes are collected both names
        // are in the list.
        seen.emplace_back(own);
      }
      body();
    });
  });
  ASSERT_EQ(start_write(agent, request(at("one.txt"), "1")), 1u);
  // A name longer than the system keeps is cut, never a reason to fail.
  agent.next_save_id = 1234567890;
  ASSERT_EQ(start_write(agent, request(at("two.txt"), "2")), 1234567890u);

  const auto finished = collect_all(agent);
  ASSERT_EQ(ids_of(finished), (std::vector<std::uint64_t>{1, 1234567890}));
  for (const auto& f : finished) EXPECT_TRUE(std::holds_alternative<outcome::Saved>(f.outcome));
  // "zqm-save-" has 9 characters, which leaves 6 of the 15 for the id: 1234567890 is cut to
  // 123456.
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()),
            (std::set<std::string>{"zqm-save-1", "zqm-save-123456"}));
  EXPECT_EQ(bytes_of(at("two.txt")), "2");
}

TEST_F(SaveFolder, SeveralWritesOfTheRealAgentFinishAndReportTheirOutcomes) {
  // Without an argument the agent uses its own starter, so the four writes below run on real
  // threads and may finish in any order. Four is also the most it accepts at once.
  SaveAgent agent = new_agent();
  const std::string target = at("doc.bas");
  put(target, "10 REM\r\n");
  ASSERT_TRUE(start_write(agent, SaveRequest{target, loaded("10 REM\r\n20 END\r\n"), 11, {}}));
  ASSERT_TRUE(start_write(agent, request(at("missing/x.txt"), "x")));
  ASSERT_TRUE(start_write(
      agent,
      SaveRequest{at("l1.txt"), text_of("\xE2\x82\xAC", {{}, TextEncoding::Latin1}), 12, {}}));
  // Aims at the same file as the first save. Whichever runs first, a recorded time of 1 second and
  // 2 nanoseconds matches neither the old file nor the new one, so this save is refused and the
  // first one's bytes remain.
  ASSERT_TRUE(start_write(agent, SaveRequest{target, loaded("x"), 13, fs_agent::Timestamp{1, 2}}));

  const auto finished = collect_all(agent);
  // Must hold before the outcomes are read by index; a missing write would put them out of step or
  // past the end.
  ASSERT_EQ(ids_of(finished), (std::vector<std::uint64_t>{1, 2, 3, 4}));
  EXPECT_TRUE(std::holds_alternative<outcome::Saved>(finished[0].outcome));
  EXPECT_EQ(std::get<outcome::Failed>(finished[1].outcome).kind, fs_agent::FsErrorKind::NotFound);
  EXPECT_EQ(std::get<outcome::Failed>(finished[2].outcome).kind,
            fs_agent::FsErrorKind::InvalidData);
  EXPECT_TRUE(std::holds_alternative<outcome::ChangedOnDisk>(finished[3].outcome));
  EXPECT_EQ(bytes_of(target), "10 REM\r\n20 END\r\n");
  // The save into a missing folder and the refused Latin-1 save created nothing, not even l1.txt.
  EXPECT_EQ(names_in(folder_), std::set<std::string>{"doc.bas"});
}

}  // namespace save_agent_test
}  // namespace save_agent
