// Opening, editing and saving real files end to end: the real `tollix --zqm-fs-helper`
// process reads them and the real save agent writes them, in a temporary folder.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/src/files.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/app/session/snapshot.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "vessmer-editor/src/session/records.hpp"
#include "vessmer-editor/tests/io/io_support.hpp"
#include "vessmer-editor/tests/io/real_host.hpp"

namespace peer_test {

using namespace io_test;

// Binary mode keeps carriage returns and non-UTF-8 bytes intact for the comparisons. A path that
// can't be opened yields an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void put(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Sets the file's modification time to a stamp.
void stamp_file(const std::string& path, fs_agent::Timestamp t) {
  // The first entry is the access time, which UTIME_OMIT leaves as it is; only the second, the
  // modification time, is set.
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(t.seconds), static_cast<long>(t.nanoseconds)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The file made immutable, so that renaming anything over it fails; false where the
// process may not set the flag.
bool set_immutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // The flags are read first and one bit is changed, because the set call replaces the whole set
    // and would otherwise clear the file's other attributes.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (dir) ::closedir(dir);
  // readdir promises no order, so sorting makes the list comparable with a fixed one.
  std::sort(names.begin(), names.end());
  return names;
}

struct EndToEnd : testing::Test {
  std::string folder;
  RealHost host{TOLLIX_EXE};
  EditorApp app = editor_test::window();

  EndToEnd() {
    auto made = platform::files::make_private_folder("docio-e2e");
    EXPECT_TRUE(made);
    // Resolves symbolic links in the temporary path, so at() builds names in canonical form. With
    // a null buffer realpath allocates the result, which has to be freed.
    char* real = ::realpath(made->c_str(), nullptr);
    folder = real;
    ::free(real);
  }
  ~EndToEnd() override { (void)platform::files::remove_tree(folder); }

  std::string at(const std::string& name) const { return folder + "/" + name; }

  // Queues the read and runs the host until the answer is in. A file that does not exist must also
  // end as Loaded, so this works for new names too.
  DocumentId open(const std::string& name) {
    open_file(app, at(name));
    EXPECT_TRUE(host.settle(app));
    EXPECT_TRUE(std::holds_alternative<load_state::Loaded>(focused_document(app).load_state));
    return focused_id(app);
  }
  // Settling succeeds for a refused or failed save as well, since it only waits for the work to
  // end; the tests check the outcome themselves. An ASSERT in here leaves this helper, not the
  // calling test.
  void save() {
    static_cast<void>(editor_io::save_document_of_pane(app, nullptr));
    ASSERT_TRUE(host.settle(app));
  }
};

TEST_F(EndToEnd, OpenEditSaveAndReloadAChangedFile) {
  put(at("prog.asm"), "lda #1\nrts\n");
  const DocumentId id = open("prog.asm");
  EXPECT_EQ(app_fixture::text(app, id), "lda #1\nrts\n");
  edit(app, id, "; start\n");
  ASSERT_TRUE(focused_document(app).is_dirty());
  save();
  EXPECT_EQ(slurp(at("prog.asm")), "; start\nlda #1\nrts\n");
  EXPECT_FALSE(focused_document(app).is_dirty());
  EXPECT_EQ(app.recent_files.front(), Path(at("prog.asm")));

  // Another program rewrites the file within the same second: the nanoseconds tell.
  const fs_agent::Timestamp saved = *focused_document(app).disk_stamp;
  put(at("prog.asm"), "ldx #2\n");
  // Wraps inside the second: 999'999'999 becomes 0, so the stamp differs from the saved one while
  // the seconds stay equal.
  stamp_file(at("prog.asm"), {saved.seconds, (saved.nanoseconds + 1) % 1'000'000'000});
  reload_documents(app);
  ASSERT_TRUE(host.settle(app));
  EXPECT_EQ(app_fixture::text(app, id), "ldx #2\n");
  EXPECT_EQ(app.status->text, "prog.asm changed on disk \xe2\x80\x94 reloaded");
}

TEST_F(EndToEnd, ASaveOntoAFileChangedOnDiskIsRefused) {
  put(at("a.txt"), "mine\n");
  const DocumentId id = open("a.txt");
  // This is the stamp the save will expect; moving the file one nanosecond away from it is enough
  // for the refusal.
  const fs_agent::Timestamp read = *focused_document(app).disk_stamp;
  put(at("a.txt"), "theirs\n");
  stamp_file(at("a.txt"), {read.seconds, (read.nanoseconds + 1) % 1'000'000'000});
  edit(app, id, "more ");
  save();
  // Neither side loses anything: the disk keeps the other program's text and the buffer keeps the
  // edit.
  EXPECT_EQ(slurp(at("a.txt")), "theirs\n");
  EXPECT_TRUE(focused_document(app).changed_on_disk);
  EXPECT_TRUE(focused_document(app).is_dirty());
  EXPECT_EQ(app_fixture::text(app, id), "more mine\n");
  EXPECT_EQ(app.status->text, "Not saved: a.txt changed on disk since it was opened");
}

TEST_F(EndToEnd, AFailedRenameLeavesTheOldFileAndTheUnsavedBuffer) {
  const std::string original = "keep me\n";
  put(at("locked.txt"), original);
  const DocumentId id = open("locked.txt");
  // Setting the flag takes a privilege and a file system that supports it, so the test skips where
  // either is lacking.
  if (!set_immutable(at("locked.txt"), true)) GTEST_SKIP() << "cannot make a file immutable here";
  edit(app, id, "lost? ");
  save();
  // Cleared before any check, because an ASSERT may leave the test early and the fixture could not
  // then delete an immutable file.
  set_immutable(at("locked.txt"), false);
  EXPECT_EQ(slurp(at("locked.txt")), original);
  EXPECT_EQ(folder_names(folder), std::vector<std::string>{"locked.txt"}) << "no temporary left";
  EXPECT_TRUE(focused_document(app).is_dirty());
  EXPECT_EQ(app_fixture::text(app, id), "lost? keep me\n");
  ASSERT_TRUE(app.status);
  EXPECT_EQ(app.status->tone, kToneFailure);
  EXPECT_TRUE(app.status->text.starts_with("Save failed: " + at("locked.txt") + ": "))
      << app.status->text;
  EXPECT_EQ(save_failure_text(focused_document(app)), app.status->text);

  save();  // the buffer is still there to be saved once the file can be replaced
  EXPECT_EQ(slurp(at("locked.txt")), "lost? keep me\n");
}

TEST_F(EndToEnd, SavedFilesKeepTheirMode) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
    // The name uses the decimal value: 0600 gives m384.txt, 0640 gives m416.txt and 0755 gives
    // m493.txt, so no round reuses another's file.
    const std::string name = "m" + std::to_string(mode) + ".txt";
    put(at(name), "x\n");
    // Set explicitly, since the mode of a newly created file depends on the umask.
    ASSERT_EQ(::chmod(at(name).c_str(), mode), 0);
    const DocumentId id = open(name);
    edit(app, id, "y");
    save();
    EXPECT_EQ(slurp(at(name)), "yx\n");
    EXPECT_EQ(mode_of(at(name)), mode) << name;
  }
}

TEST_F(EndToEnd, EncodingsAndLineEndingsAreWrittenBackByteExact) {
  // insert is the typed text in UTF-8, inserted_bytes what it must become in the file's own
  // encoding: in latin1.txt the two-byte character goes out as the single byte e9.
  struct Case {
    const char* name;
    std::string bytes;
    const char* insert;
    std::string inserted_bytes;
  } cases[] = {
      {"latin1.txt", "caf\xe9\nna\xefve\n", "\u00e9", "\xe9"},
      {"crlf.txt", "one\r\ntwo\r\n\r\nthree\r\n", "Z", "Z"},
      {"mixed.txt", "a\r\nb\nc\rd", "Z", "Z"},
      {"utf8.txt", "gr\u00fc\u00df\r\n", "\u00e9", "\u00e9"},
  };
  for (const auto& c : cases) {
    put(at(c.name), c.bytes);
    const DocumentId id = open(c.name);
    // The buffer holds no carriage return, even for the lone one in mixed.txt, so the save has to
    // put each line's own ending back as it was read.
    EXPECT_EQ(app_fixture::text(app, id).find('\r'), std::string::npos);
    edit(app, id, c.insert);
    save();
    // Only the inserted bytes may be new: crlf.txt now starts with Zone and the rest is identical
    // to the input.
    EXPECT_EQ(slurp(at(c.name)), c.inserted_bytes + c.bytes) << c.name;
    EXPECT_FALSE(focused_document(app).is_dirty()) << c.name;
  }
}

TEST_F(EndToEnd, AMissingFileOpensEmptyAndTheFirstSaveCreatesIt) {
  const DocumentId id = open("new.asm");
  EXPECT_EQ(app_fixture::text(app, id), "");
  edit(app, id, "rts\n");
  save();
  EXPECT_EQ(slurp(at("new.asm")), "rts\n");
}

// A session saved with the caret and the scroll near the end of a long file, the file cut
// short on disk, and the session restored in a new window: both wait for the text and are
// clamped into it when it arrives.
TEST_F(EndToEnd, ARestoreAfterTheFileGotShorterClampsCaretAndScroll) {
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += "line " + std::to_string(i) + "\n";
  put(at("long.asm"), long_text);
  open("long.asm");
  EditorPane& pane = focused_leaf_mut(app);
  // The 200 lines hold 1690 characters, so the caret goes to 1687, just before the last 99. The
  // byte size serves as a character offset only because the text is ASCII.
  const auto end = vessmer_text::CharOffset{long_text.size() - 3};
  pane.selection = *focused_document(app).text()->check_range(end, end);
  pane.top_line = 180;
  // Taken before the file shrinks, so the stored positions lie beyond the new content.
  const std::string stored = session::write_session(session_snapshot(app));

  put(at("long.asm"), "lda #1\nrts\n");
  EditorApp restored = editor_test::window();
  auto parsed = session::parse_session(stored);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  restore_session_with_pages(restored, *parsed, nullptr, nullptr);
  ASSERT_TRUE(host.settle(restored));

  const EditorDocument& document = focused_document(restored);
  ASSERT_TRUE(std::holds_alternative<load_state::Loaded>(document.load_state));
  EXPECT_EQ(app_fixture::text(restored, focused_id(restored)), "lda #1\nrts\n");
  EXPECT_EQ(focused_leaf(restored).caret().value, document.text()->len_chars());
  EXPECT_EQ(focused_leaf(restored).top_line, document.text()->len_lines() - 1);
  // The clamped positions serve every later step: a frame and a session taken again.
  static_cast<void>(update(restored, message::ScrollAnimationTick{}));
  const auto again = session_snapshot(restored);
  EXPECT_EQ(again.tabs.size(), 1u);
}

}  // namespace peer_test
