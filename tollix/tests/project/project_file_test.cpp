// Loading a project folder and saving its manifest: the conflict check against the bytes last
// seen, the atomic replacement, and what a failed save puts back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/src/files.hpp"
#include "tollix/src/project/project.hpp"

namespace project_file_test {

using namespace project;
namespace fs = std::filesystem;

// The refusal is compared word for word, for a changed, a deleted and a newly appeared file alike.
const std::string kConflict =
    "vessmer-project.json changed on disk since Tollix read it (a pull, or another editor?). "
    "Nothing was saved: reopen the project, then make the change again.";

class ProjectFile : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a folder.
  void SetUp() override {
    auto made = platform::files::make_private_folder("tollix-project-test");
    ASSERT_TRUE(made) << made.error().message;
    folder_ = *made;
  }
  void TearDown() override { static_cast<void>(platform::files::remove_tree(folder_.string())); }

  fs::path file() const { return folder_ / kProjectFile; }
  // Replaces the whole content, in binary so that line endings reach the disk untouched. The
  // temporary stream is closed when the statement ends, so a load right after it sees all the
  // bytes.
  void put(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }
  // Follows a symbolic link to its file, and gives an empty string when there is no file.
  std::string on_disk() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // The smallest manifest these tests need, on one line. The version is pasted in without quotes,
  // so "2" becomes the number 2. With the name "p" and version 1 the text is 202 characters long,
  // a length the parse error below depends on.
  static std::string manifest(const std::string& name, const std::string& version = "1") {
    return R"({"version":)" + version + R"(,"name":")" + name +
           R"(","default_target":"a","targets":[{"name":"a","machine":"c64","language":"basic",)"
           R"("dialect":"commodore-basic-v2","toolchain":"petcat","run_target":"vice-x64sc",)"
           R"("entry":"main.bas"}]})";
  }

  fs::path folder_;
};

TEST_F(ProjectFile, LoadingReadsParsesAndChecks) {
  const std::string parse_prefix = "cannot parse manifest: ";
  // One row for each stage that can refuse: the version, the JSON syntax and the content. In the
  // second row the extra brace follows the 202 characters of the manifest, hence column 203; a
  // change to manifest() moves that number.
  const std::pair<std::string, std::string> refused[] = {
      {manifest("p", "2"), "manifest version 2 is not supported (this build reads 1)"},
      {manifest("p") + "}", parse_prefix + "trailing characters at line 1 column 203"},
      {R"({"version":1,"name":"p","default_target":"a","targets":[]})",
       "manifest defines no targets"},
  };
  for (const auto& [text, error] : refused) {
    put(text);
    const auto loaded = load_folder(folder_);
    ASSERT_FALSE(loaded) << text;
    EXPECT_EQ(loaded.error().text(), error);
  }

  put(manifest("p"));
  // The path of the project file is accepted as well as its folder, and the folder comes back in
  // canonical form, with links resolved.
  const auto loaded = load_folder(folder_ / kProjectFile);
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->folder, fs::canonical(folder_));
  EXPECT_EQ(loaded->manifest_bytes, manifest("p"));
  EXPECT_TRUE(loaded->manifest_on_disk);
  EXPECT_EQ(loaded->manifest.name, "p");

  // Without a project file the load still succeeds. It gives a starter manifest named after the
  // folder and records that nothing was on disk, which a later save checks against.
  fs::remove(file());
  const auto fresh = load_folder(folder_);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->manifest_on_disk);
  EXPECT_FALSE(fresh->manifest_bytes);
  EXPECT_EQ(fresh->manifest.name, folder_.filename().string());
  EXPECT_EQ(fresh->manifest.default_target, "c64-assembly");
  ASSERT_EQ(fresh->manifest.targets.size(), 1u);
  EXPECT_EQ(fresh->manifest.targets[0].toolchain, "kickassembler");
  EXPECT_EQ(fresh->manifest.targets[0].entry, Path("main.asm"));
}

TEST_F(ProjectFile, SavingWritesTheSameBytesTwiceAndRefusesAfterAnyOutsideChange) {
  put(manifest("p"));
  auto project = load_folder(folder_);
  ASSERT_TRUE(project);
  ASSERT_TRUE(write_manifest(*project));
  const std::string first = on_disk();
  // The bytes just written become the new baseline of the conflict check.
  EXPECT_EQ(project->manifest_bytes, first);
  EXPECT_EQ(first.back(), '\n');
  // The second write passes the check because the first one updated the bytes.
  ASSERT_TRUE(write_manifest(*project));
  EXPECT_EQ(on_disk(), first);

  // Two changes made by another program. The first renames the project; the second turns each line
  // feed into a carriage return and line feed, so the JSON means the same but the bytes differ.
  // Both must be refused, because the check compares bytes and not parsed manifests.
  const std::string outside[] = {
      std::string(first).replace(first.find("\"p\""), 3, "\"q\""),
      [&] {
        std::string crlf;
        for (const char c : first) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return crlf;
      }(),
  };
  for (const std::string& theirs : outside) {
    put(theirs);
    project->manifest.name = "mine";
    const auto saved = write_manifest(*project);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), kConflict);
    EXPECT_EQ(on_disk(), theirs) << "the file stays as the other program wrote it";
    // A refused save must not take over the other program's bytes as its baseline, or the next
    // save would overwrite them.
    EXPECT_EQ(project->manifest_bytes, first);
  }

  // A file that is gone counts as a change too, and the save must not create it again.
  fs::remove(file());
  EXPECT_EQ(write_manifest(*project).error(), kConflict) << "a file deleted after loading";
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ProjectFile, AFolderWithoutAFileSavesOnceUnlessOneAppeared) {
  auto project = load_folder(folder_);
  ASSERT_TRUE(project);
  // The project was loaded when there was no file, so a file that appears afterwards is a
  // conflict. Once it is removed the disk matches what the load saw, and the same project object
  // can be saved.
  put(manifest("other"));
  EXPECT_EQ(write_manifest(*project).error(), kConflict);
  fs::remove(file());
  ASSERT_TRUE(write_manifest(*project));
  const auto again = load_folder(folder_);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->manifest, project->manifest);
  // The new file is 0644, not the 0600 that temporary files commonly get.
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(ProjectFile, ALinkedProjectFileIsSavedThroughToItsFile) {
  const fs::path real = folder_ / "real.json";
  std::ofstream(real, std::ios::binary) << manifest("p");
  fs::create_symlink(real, file());
  auto project = load_folder(folder_);
  ASSERT_TRUE(project) << project.error().text();
  project->manifest.name = "renamed";
  ASSERT_TRUE(write_manifest(*project));
  // Renaming a new file over the link's own path would turn the link into a plain file, so the
  // replacement has to happen at the link's target.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(ProjectManifest::deserialize(on_disk())->name, "renamed");
}

TEST_F(ProjectFile, AFailedSavePutsTheEarlierManifestBack) {
  auto project = load_folder(folder_);
  ASSERT_TRUE(project);
  // The caller takes this copy before it edits, and save_manifest puts it back when the write is
  // refused, so memory does not keep an edit that never reached the disk.
  const ProjectManifest before = project->manifest;
  project->manifest.name = "edited";
  put("someone else's");
  const auto saved = save_manifest(*project, before);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), kConflict);
  EXPECT_EQ(project->manifest, before);
  EXPECT_FALSE(project->manifest_on_disk);

  // With the other file gone, the same edit goes through and the manifest keeps it.
  fs::remove(file());
  project->manifest.name = "edited";
  ASSERT_TRUE(save_manifest(*project, before));
  EXPECT_TRUE(project->manifest_on_disk);
  EXPECT_EQ(project->manifest.name, "edited");
}

// A save killed at any moment leaves the old or the new manifest, never a short file.
TEST_F(ProjectFile, AKilledSaveLeavesTheOldOrTheNewManifest) {
  put(manifest("p"));
  auto loaded = load_folder(folder_);
  ASSERT_TRUE(loaded);
  // Large enough that a write takes a while.
  loaded->manifest.targets[0].source_roots.assign(2000, Path("some/include/folder"));
  // Two large manifests of different length, 2000 and 1000 source roots, are written in turn. A
  // half-written or mixed file would then fail to parse or equal neither of them.
  ProjectManifest one = loaded->manifest;
  ProjectManifest two = one;
  two.name = "q";
  two.targets[0].source_roots.resize(1000);
  // The fixed seed gives the same sequence of delays in every run; where in a save the kill lands
  // still depends on the machine.
  std::mt19937 random(20240605);
  std::uniform_int_distribution<int> delay_us(0, 30000);
  for (int round = 0; round < 25; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child takes its baseline from the disk, because an earlier round may have left a
      // different manifest there than the one the parent loaded. Without this its first write
      // would be refused as a conflict.
      OpenProject project = *loaded;
      project.manifest_bytes = on_disk();
      for (std::uint64_t i = 0;; ++i) {
        project.manifest = i % 2 == 0 ? two : one;
        // Leaves at once, without running the exit handlers copied from the test process. An
        // ordinary exit is not a death by signal, so the parent reports the failed save.
        if (!write_manifest(project)) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // The child must be reaped before the file is read, so that no write of it can still be under
    // way.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own in round " << round;
    const auto read = ProjectManifest::deserialize(on_disk());
    ASSERT_TRUE(read) << "round " << round << ": " << read.error();
    // The name also admits the small manifest put at the start, which equals neither large one and
    // is still there when the kill comes before the first save is done.
    EXPECT_TRUE(*read == one || *read == two || read->name == "p") << "round " << round;
  }
}

}  // namespace project_file_test
