// What may be opened with its default application, the first bytes read to classify a file,
// and the opener job's answers, on files made in a private folder.
#include "vessmer-file-manager/src/run/open_refusal.hpp"
#include "vessmer-file-manager/src/run/head.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/tests/temp_folder.hpp"

namespace open_refusal_test {

using namespace std::chrono_literals;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// Both this text and the two below are compared whole, so a change of wording in the answers fails
// here. A refusal by name and one by execute bit give the same sentence; only the for_editor
// column tells them apart.
constexpr std::string_view kWouldRun =
    "Opening it would run it, and File Manager never executes a file";
constexpr std::string_view kFirmware = "A core or bitstream is firmware, never opened";
constexpr std::string_view kUnreadable = "Its permissions could not be read, so it might run";

// The mode is set after the write, so the umask in force when the file was created has no part in
// the final bits.
void make(const std::string& path, std::string_view text, mode_t mode) {
  write_text(path, text);
  ::chmod(path.c_str(), mode);
}

TEST(OpenRefusal, NamesThenMetadataThenTheExecuteBit) {
  TempFolder folder;
  // These exist with no execute bit, so std::nullopt for them means that the name, the metadata
  // and the mode all passed. The table's "vanished.txt" is left out on purpose.
  for (const char* name : {"archive.exe.txt", ".bashrc", "Makefile", "ends.", "notes.txt"})
    make(folder / name, "text\n", 0644);
  ::mkdir((folder / "folder.d").c_str(), 0755);  // a folder is executable and passes
  make(folder / "build.sh", "#!/bin/sh\n", 0755);
  // Mode 0610 gives execute to the group alone: 0610 & 0111 is 0010, while the owner's bit 0100 is
  // clear. A check of the owner's bit only would let this file through.
  make(folder / "group-only", "#!/bin/sh\n", 0610);
  ::symlink((folder / "build.sh").c_str(), (folder / "link-to-script").c_str());
  ::symlink((folder / "notes.txt").c_str(), (folder / "link-to-notes").c_str());
  ::symlink((folder / "gone").c_str(), (folder / "dangling").c_str());

  const struct {
    std::string name;
    // std::nullopt means there is no objection to opening.
    std::optional<std::string_view> refusal;
    std::optional<std::string_view> for_editor;  // the editor's test, without the execute bit
  } cases[] = {
      // Refused by name, whether or not the file exists.
      {"GAME.EXE", kWouldRun, kWouldRun},
      {"Setup.Msi", kWouldRun, kWouldRun},
      {"tool.AppImage", kWouldRun, kWouldRun},
      {"x.desktop", kWouldRun, kWouldRun},
      {"archive.txt.exe", kWouldRun, kWouldRun},
      {"core.COR", kFirmware, kFirmware},
      {"top.bit", kFirmware, kFirmware},
      // Only the last extension counts; these are then looked at.
      {"archive.exe.txt", std::nullopt, std::nullopt},
      {".bashrc", std::nullopt, std::nullopt},
      {"Makefile", std::nullopt, std::nullopt},
      {"ends.", std::nullopt, std::nullopt},
      {"link-to-notes", std::nullopt, std::nullopt},
      {"folder.d", std::nullopt, std::nullopt},
      {"vanished.txt", kUnreadable, kUnreadable},
      {"dangling", kUnreadable, kUnreadable},
      // A program on this system is a file with an execute bit; links are followed.
      {"build.sh", kWouldRun, std::nullopt},
      {"group-only", kWouldRun, std::nullopt},
      {"link-to-script", kWouldRun, std::nullopt},
  };
  for (const auto& c : cases) {
    // "GAME.EXE" is not on disk, yet the answer is kWouldRun and not kUnreadable, which shows that
    // the name decides before the metadata is asked for.
    EXPECT_EQ(run::open_refusal(folder / c.name), c.refusal) << c.name;
    EXPECT_EQ(run::open_refusal_for_editor(folder / c.name), c.for_editor) << c.name;
  }
}

TEST(ReadHead, AtMostTheLimitOfARegularFile) {
  TempFolder folder;
  make(folder / "game.prg", "\x01\x08\x0b\x08\x0a\x00", 0644);
  make(folder / "empty", "", 0644);
  ::symlink((folder / "game.prg").c_str(), (folder / "link.prg").c_str());
  const struct {
    std::string name;
    // An upper bound, not a demand: a limit beyond the end gives the whole file, and 0 gives an
    // empty string as a success.
    std::size_t limit;
    std::string head;
  } cases[] = {
      {"game.prg", run::kKindHeadBytes, "\x01\x08\x0b\x08"},
      {"game.prg", run::kTextHeadBytes, "\x01\x08\x0b\x08\x0a\x00"},
      {"link.prg", 2, "\x01\x08"},
      {"empty", run::kKindHeadBytes, ""},
      {"game.prg", 0, ""},
  };
  for (const auto& c : cases) {
    auto head = run::read_head(folder / c.name, c.limit);
    // An empty file must have a value too, so an empty head and a failed read stay distinct. The
    // assertion also guards the dereference below.
    ASSERT_TRUE(head.has_value()) << c.name << ": " << head.error().message;
    EXPECT_EQ(*head, c.head) << c.name << " " << c.limit;
  }
}

TEST(ReadHead, AFifoAFolderAndAMissingFileAreErrorsAndNothingWaits) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder / "pipe.prg").c_str(), 0600), 0);
  ::mkdir((folder / "folder.prg").c_str(), 0700);
  // Off the test's thread, so that a read that waits for a writer fails the test instead of
  // hanging it.
  auto reads = std::async(std::launch::async, [&] {
    // A braced list is evaluated from left to right, so the pipe is read first. It has no writer,
    // and a plain blocking open for reading would stop there before the other two are tried.
    return std::array{run::read_head(folder / "pipe.prg", 4),
                      run::read_head(folder / "folder.prg", 4),
                      run::read_head(folder / "missing.prg", 4)};
  });
  ASSERT_EQ(reads.wait_for(60s), std::future_status::ready) << "a read waited for a writer";
  const auto answers = reads.get();
  // Matched to the answers by index. The pipe and the folder share one message, so only the kind
  // separates them.
  const std::pair<platform::OsErrorKind, std::string_view> wanted[] = {
      {platform::OsErrorKind::Unsupported, "it is not a regular file"},
      {platform::OsErrorKind::IsAFolder, "it is not a regular file"},
      {platform::OsErrorKind::NotFound, "No such file or directory"},
  };
  for (std::size_t i = 0; i < answers.size(); ++i) {
    ASSERT_FALSE(answers[i].has_value()) << i;
    EXPECT_EQ(answers[i].error().kind, wanted[i].first) << i;
    EXPECT_EQ(answers[i].error().message, wanted[i].second) << i;
  }
}

// A stand-in opener named xdg-open that records its argument, writes what it is told to its
// standard error, and ends as told.
class Opener : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir((folder / "bin").c_str(), 0700);
    // The address is recorded before the exit code is used, so a failing opener leaves its record
    // too. SAY is printf's format, which lets a case write escapes: the four characters \351 come
    // out as the single byte 0xE9.
    make(folder / "bin/xdg-open",
         "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$RECORD\"\nprintf \"$SAY\" >&2\n"
         "sleep \"${PAUSE:-0}\"\nexit \"${CODE:-0}\"\n",
         0755);
    make(folder / "manual.pdf", "%PDF-1.4\n", 0644);
    options.opener = folder / "bin/xdg-open";
    // Starting from nothing keeps a CODE, SAY or PAUSE of the caller's environment out of the
    // script. PATH is there for its sleep.
    options.environment = platform::Environment::none()
                              .set("PATH", "/usr/bin:/bin")
                              .set("RECORD", folder / "record")
                              .set("SAY", "");
  }
  TempFolder folder;
  platform::desktop::OpenOptions options;
};

TEST_F(Opener, NothingWhenItOpenedElseOneLine) {
  const struct {
    const char* what;
    // Set on top of the fixture's environment; a variable not named here keeps the script's
    // default, such as exit code 0.
    std::vector<std::pair<std::string, std::string>> set;
    // The message is the first line that is not blank, trimmed. The ellipsis is added only when
    // more text follows: "usage: xdg-open file" after the gio line earns it, the blanks after
    // "only this" do not.
    std::optional<std::string> answer;
  } cases[] = {
      {"opened", {}, std::nullopt},
      {"its message without the blanks around it",
       {{"CODE", "4"}, {"SAY", "  \\n no application for PDF files \\t\\n"}},
       "no application for PDF files"},
      {"nothing said", {{"CODE", "1"}}, "xdg-open answered exit code: 1"},
      {"broken UTF-8 replaced", {{"CODE", "2"}, {"SAY", "caf\\351"}}, "caf\xEF\xBF\xBD"},
      {"the first of several lines, marked as cut",
       {{"CODE", "3"}, {"SAY", "\\n gio: no handler \\r\\nusage: xdg-open file\\n  more\\n"}},
       "gio: no handler\u2026"},
      {"one line and blanks after it is whole",
       {{"CODE", "3"}, {"SAY", "only this \\n\\n "}},
       "only this"},
      {"a message on success is no failure", {{"SAY", "warning"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A copy for each case, so that one row's CODE and SAY do not reach the next: "nothing said"
    // needs the empty SAY of the fixture again.
    platform::desktop::OpenOptions with = options;
    for (const auto& [name, value] : c.set) with.environment.set(name, value);
    EXPECT_EQ(run::open_file_task(folder / "manual.pdf", with), c.answer) << c.what;
    EXPECT_EQ(read_text(folder / "record"), "file://" + folder / "manual.pdf" + "\n") << c.what;
  }
}

TEST_F(Opener, OneThatStaysInTheForegroundHasOpenedAndIsLeftRunning) {
  // exec keeps the process id, so the number written by echo is that of the running sleep. The 60
  // seconds also bound its life if the test stops early.
  make(folder / "bin/viewer", "#!/bin/sh\necho $$ > \"$PIDS\"\nexec sleep 60\n", 0755);
  options.opener = folder / "bin/viewer";
  options.environment.set("PIDS", folder / "pid");
  // Far shorter than the sleep, so the answer comes while the opener is still running.
  options.time_limit = 200ms;
  EXPECT_EQ(run::open_file_task(folder / "manual.pdf", options), std::nullopt);
  // Still running after the job answered: nothing killed the viewer it stands for.
  std::string pid;
  // The job can answer before the script has written its id, so the file is polled, for at most
  // 600 times 50 ms, or 30 seconds.
  for (int i = 0; i < 600 && pid.empty(); ++i) {
    pid = read_text(folder / "pid");
    if (pid.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(pid.empty()) << "the viewer never started";
  const pid_t viewer = std::stoi(pid);
  // Signal 0 delivers nothing and only asks whether the process exists.
  EXPECT_EQ(::kill(viewer, 0), 0);
  ::kill(-viewer, SIGKILL);  // its own process group, as every opener runs in
}

TEST_F(Opener, AMissingOpenerOrFileIsOneLine) {
  // An opener that cannot start is named by its last component before the reason.
  const struct {
    // One bare name, which is looked up on PATH, and one full path, which is not; each fails with
    // its own reason.
    std::string opener;
    std::string answer;
  } openers[] = {
      {"tollix-no-such-opener",
       "tollix-no-such-opener could not start: tollix-no-such-opener was not found on PATH"},
      {folder / "bin/gone",
       "gone could not start: " + folder / "bin/gone" + ": No such file or directory"},
  };
  for (const auto& o : openers) {
    platform::desktop::OpenOptions missing = options;
    missing.opener = o.opener;
    EXPECT_EQ(run::open_file_task(folder / "manual.pdf", missing), o.answer) << o.opener;
  }
  // The opener is in order here, so the reason stands alone, without an opener's name before it.
  EXPECT_EQ(run::open_file_task(folder / "gone.pdf", options), "No such file or directory");
  // An absent file reads as an empty string. The script is the only writer of the record, so this
  // covers the calls in the loop as well.
  EXPECT_EQ(read_text(folder / "record"), "") << "the opener never started";
}

}  // namespace open_refusal_test
