// Installing pinned tools end to end: Debian's curl fetches archives from a loopback HTTP
// server written in Python, a second one standing in for the maker's mirror; the tree is
// proved, unpacked, built with the real compiler and make, and put in place. A driver process
// killed at every step boundary leaves the install folder with the old tree or the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/src/files.hpp"
#include "platform/src/process.hpp"
#include "tollix/src/manifest/install.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/sha256.hpp"
#include "tollix/tests/manifest/loopback_server.hpp"

namespace install_test {

namespace fs = std::filesystem;
using manifest::ArchiveKind;
using manifest::InstallPhase;
using manifest::ToolPin;
namespace install_error = manifest::install_error;
namespace plan = manifest::install_plan;

using loopback_server::Server;

// Returns the program's output, or "(failed)" both when it could not be started and when it ended
// with an error. An empty result therefore means a successful run that printed nothing, which the
// vasm check below relies on.
std::string run_text(std::string program, std::vector<std::string> arguments) {
  auto ran = platform::process::run(
      {.program = std::move(program), .arguments = std::move(arguments)}, {});
  if (!ran || !ran->status.succeeded()) return "(failed)";
  return ran->output;
}

// The digest comes from the system's sha256sum and not from the code under test. That tool prints
// the 64 hex digits first and the file name after them, so the rest is cut off.
std::string sha256_of(const fs::path& file) {
  return run_text("sha256sum", {file.string()}).substr(0, 64);
}

// A file that cannot be opened reads as empty text, so a comparison with non-empty contents fails
// without a separate check.
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file below the folder with its contents, links not followed; the marker's lines sorted.
std::map<std::string, std::string> tree_of(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  // A folder that does not exist sets this error and leaves the map empty. The kill test depends
  // on that: before a first install, an empty map is the old tree.
  std::error_code error;
  // The iterator is advanced by hand with an error code, because a range-based loop would throw
  // when a step fails.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
       it.increment(error)) {
    // Folders get no entry of their own, so an empty one does not show up in a comparison.
    if (!it->is_regular_file()) continue;
    std::string text = read_text(it->path());
    if (it->path().filename() == manifest::kInstallMarker) {
      std::istringstream lines(text);
      // The order in which digests were added to the marker does not matter to the tests. The set
      // sorts the lines and also folds repeated ones together, so a test that cares about the
      // exact text reads the marker with read_text.
      std::set<std::string> sorted;
      for (std::string line; std::getline(lines, line);) sorted.insert(line);
      text.clear();
      for (const auto& line : sorted) text += line + "\n";
    }
    tree[fs::relative(it->path(), folder).string()] = text;
  }
  return tree;
}

// Gives each test a private folder with two running servers, one for the vendor and one for the
// mirror. pin_for publishes an archive and describes it, install runs the real installer on that
// pin, and the tests then look at tools_, at reports_ and at the requests the vendor's server saw.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = platform::files::make_private_folder("install-test");
    // A failure here keeps the test body from running, so the tests can rely on root_ and on both
    // servers.
    ASSERT_TRUE(made) << made.error().message;
    root_ = *made;
    // The path is just named here, not created. Several tests check that a refused install has not
    // even made this folder.
    tools_ = root_ / "tools";
    // The servers need the folder they serve at construction, and that is known just now, which is
    // why they are optional members.
    vendor_.emplace(root_ / "vendor");
    mirror_.emplace(root_ / "mirror");
    // Points the fallback at the second local server, so no test reaches a real mirror.
    sources_.mirror_base = mirror_->base();
    // Progress is polled every 20 ms, so how many Downloading reports arrive depends on timing.
    // Tests must not count them.
    sources_.poll_interval = std::chrono::milliseconds(20);
    sources_.connect_timeout_seconds = 5;
    sources_.max_time_seconds = 30;
    // These sources are put together by hand, so the function that unpacks archives has to be
    // taken over from the defaults.
    sources_.unpack = manifest::default_install_sources().unpack;
  }
  // Runs before the members are destroyed, so the servers are still up while their folders
  // disappear. The result is dropped because the test has already been decided.
  void TearDown() override { (void)platform::files::remove_tree(root_.string()); }

  // An archive of the kind holding the files, each (relative path, text); names ending in
  // ".sh" are executable. GNU tar, Python's zipfile and jlha make them.
  fs::path archive_of(std::string_view name, ArchiveKind kind,
                      const std::map<std::string, std::string>& files) {
    // Each archive is packed from a folder bearing its own name. Using one name twice within a
    // test would mix the files of both.
    const fs::path tree = root_ / "trees" / name;
    std::vector<std::string> names;
    for (const auto& [path, text] : files) {
      fs::create_directories((tree / path).parent_path());
      // The temporary stream is closed at the end of the statement, so the text is on disk before
      // the archiver reads it.
      std::ofstream(tree / path) << text;
      // The execute permission must survive packing and unpacking, since some tests run the
      // installed scripts directly.
      if (path.ends_with(".sh")) fs::permissions(tree / path, fs::perms::owner_all);
      names.push_back(path);
    }
    // Archives lie outside the packed tree; otherwise tar would meet its own output while packing
    // ".".
    const fs::path archive = root_ / "archives" / name;
    fs::create_directories(archive.parent_path());
    platform::process::Command command{.program = "tar"};
    // The archiver works inside the tree, so the stored paths are relative and match the keys of
    // the map.
    command.working_folder = tree.string();
    if (kind == ArchiveKind::TarGz) {
      command.arguments = {"-czf", archive.string(), "."};
    } else if (kind == ArchiveKind::Zip) {
      // Zip and lha archives are given the file names one by one, in the sorted order of the map,
      // whereas tar takes the whole folder.
      command.program = "python3";
      command.arguments = {"-c",
                           "import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                           "    [z.write(n) for n in sys.argv[2:]]\n",
                           archive.string()};
      command.arguments.insert(command.arguments.end(), names.begin(), names.end());
    } else {
      command.program = "jlha";
      command.arguments = {"a", archive.string()};
      command.arguments.insert(command.arguments.end(), names.begin(), names.end());
    }
    auto ran = platform::process::run(command, {});
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a path. The name tells which archive could not be made.
    EXPECT_TRUE(ran && ran->status.succeeded()) << name;
    return archive;
  }
  fs::path tar_gz(std::string_view name, const std::map<std::string, std::string>& files) {
    return archive_of(name, ArchiveKind::TarGz, files);
  }
  // Serves the archive at the path on the vendor's server and pins it.
  ToolPin pin_for(const fs::path& archive, std::string_view path, std::string member) {
    // The digest and the size are taken from the archive itself, so the pin is correct until a
    // test alters it. The install folder is named from vendor and version, hello-1.0, and not from
    // the adapter id, so a test can make a second pin for the same folder by changing the adapter
    // id.
    fs::create_directories((root_ / "vendor" / path).parent_path());
    // Tests that loop publish the same path repeatedly, and without overwriting the second copy
    // would fail.
    fs::copy_file(archive, root_ / "vendor" / path, fs::copy_options::overwrite_existing);
    return ToolPin{.plan = plan::Archive{},
                   .adapter_id = "hello",
                   .field_key = "program",
                   .label = "Hello",
                   .version = "1.0",
                   .url = vendor_->base() + "/" + std::string(path),
                   .sha256 = sha256_of(archive),
                   .vendor = "hello",
                   .member = std::move(member),
                   .bytes = fs::file_size(archive),
                   .pinned_release = true,
                   .archive = ArchiveKind::TarGz};
  }
  // Runs the installer with this fixture's sources and appends each progress report to reports_.
  // The reports add up over several installs, so a test that looks at one of them clears the list
  // first.
  manifest::InstallResult install(const ToolPin& pin) {
    return manifest::install_tool_from(
        pin, tools_,
        [this](std::uint64_t bytes, InstallPhase phase) { reports_.emplace_back(bytes, phase); },
        sources_);
  }
  // True if a staging folder remains beside the installed tools. A tools folder that does not
  // exist gives an empty listing and so false.
  bool staging_left() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(tools_, error))
      if (entry.path().filename().string().starts_with(".staging-")) return true;
    return false;
  }

  fs::path root_;
  fs::path tools_;
  std::optional<Server> vendor_;
  std::optional<Server> mirror_;
  manifest::InstallSources sources_;
  // The bytes counted so far with the phase they were reported in, in the order of arrival.
  std::vector<std::pair<std::uint64_t, InstallPhase>> reports_;
};

TEST_F(Install, ATarGzPinIsDownloadedProvedUnpackedAndRuns) {
  // The output of the script tells the pinned copy from the stray one that is put at the same path
  // below.
  const fs::path archive = tar_gz(
      "hello.tar.gz",
      {{"bin/hello.sh", "#!/bin/sh\necho hello from the pin\n"}, {"share/readme", "read me\n"}});
  const ToolPin pin = pin_for(archive, "releases/hello-1.0.tar.gz", "bin/hello.sh");
  // A program at the member's path that no install of this pin put there does not count.
  fs::create_directories(tools_ / "hello-1.0/bin");
  std::ofstream(tools_ / "hello-1.0/bin/hello.sh") << "#!/bin/sh\necho a stray copy\n";
  fs::permissions(tools_ / "hello-1.0/bin/hello.sh", fs::perms::owner_all);
  const auto installed = install(pin);
  ASSERT_TRUE(installed) << manifest::install_error_text(installed.error(), pin);
  EXPECT_EQ(*installed, tools_ / "hello-1.0" / "bin/hello.sh");
  EXPECT_EQ(run_text(installed->string(), {}), "hello from the pin\n");
  EXPECT_EQ(read_text(tools_ / "hello-1.0/share/readme"), "read me\n");
  // The marker lists the digests of the archives that were installed into the folder, and this is
  // what lets a later install skip the download.
  EXPECT_TRUE(manifest::marker_names(tools_ / "hello-1.0", pin.sha256));
  EXPECT_FALSE(staging_left());

  // Downloading from the base upwards to the file's size, then proving and unpacking it.
  ASSERT_GE(reports_.size(), 4U);
  EXPECT_EQ(reports_.front(), std::make_pair(std::uint64_t{0}, InstallPhase::Downloading));
  const std::vector<std::pair<std::uint64_t, InstallPhase>> last(reports_.end() - 3,
                                                                 reports_.end());
  EXPECT_EQ(last, (decltype(last){{pin.bytes, InstallPhase::Downloading},
                                  {pin.bytes, InstallPhase::Verifying},
                                  {pin.bytes, InstallPhase::Unpacking}}));
  // Leaves out the last two reports, Verifying and Unpacking. With four reports just index 1 is
  // checked, the final Downloading one. Writing i + 2 on the left avoids a subtraction on an
  // unsigned size.
  for (std::size_t i = 1; i + 2 < reports_.size(); ++i) {
    EXPECT_EQ(reports_[i].second, InstallPhase::Downloading);
    EXPECT_LE(reports_[i - 1].first, reports_[i].first);
  }

  // A second pin of the same archive is found installed without a download.
  ToolPin sibling = pin;
  // Another tool id and another member, but the same digest, vendor and version. The marker in
  // hello-1.0 already names that digest.
  sibling.adapter_id = "hello-readme";
  sibling.member = "share/readme";
  reports_.clear();
  EXPECT_EQ(install(sibling), tools_ / "hello-1.0" / "share/readme");
  EXPECT_TRUE(reports_.empty());
  // The list covers the whole test, so the single request belongs to the first install.
  EXPECT_EQ(vendor_->requests(), std::vector<std::string>{"/releases/hello-1.0.tar.gz"});
}

TEST_F(Install, AFailedDownloadFallsBackToTheMirrorOnlyWhenItMayAndKnowsTheArchive) {
  const fs::path archive = tar_gz("tool.tar.gz", {{"tool.sh", "#!/bin/sh\n"}});
  ToolPin pin = pin_for(archive, "gone/tool.tar.gz", "tool.sh");
  // Removed after pinning, so the digest and size remain those of a real archive while the vendor
  // answers 404.
  fs::remove(root_ / "vendor/gone/tool.tar.gz");
  // Exit code 22 is how curl reports an HTTP error status when it has been told to fail on one.
  const std::string not_found = "curl: (22) The requested URL returned error: 404";
  // The hosts in the messages are those of the running servers, so the expected texts have to be
  // put together at run time.
  const std::string vendor_host(manifest::url_host(vendor_->base() + "/"));
  const std::string mirror_host(manifest::url_host(mirror_->base() + "/"));
  // The three flags are the conditions for the fallback: the pin permits it, the list knows the
  // digest, and the mirror has the file.
  struct Case {
    std::string name;
    bool mirrored;
    bool listed;
    bool on_mirror;
    std::optional<std::string> error;  // nothing: installed from the mirror
  };
  // Where the mirror may not be asked, the message speaks of the vendor alone; after both have
  // failed it names both hosts. The case that succeeds must stay last: tools_ is not emptied
  // between cases, and a later one would find the tool already installed.
  const std::vector<Case> cases = {
      {"not mirrored", false, true, true, "could not download Hello 1.0: " + not_found},
      {"not in the list", true, false, true, "could not download Hello 1.0: " + not_found},
      {"both hosts fail", true, true, false,
       "could not download Hello 1.0: " + vendor_host + " could not be reached (" + not_found +
           "), and neither could the Vessmer Labs mirror at " + mirror_host + ": " + not_found},
      {"the mirror serves it", true, true, true, std::nullopt},
  };
  // The mirror keeps a file under its digest and then its name, the same layout that the
  // mirror_url test below spells out.
  const fs::path on_mirror = root_ / "mirror/downloads/mirror" / pin.sha256 / "tool.tar.gz";
  for (const Case& c : cases) {
    pin.mirrored = c.mirrored;
    sources_.mirror_list.clear();
    // The wanted digest is on the second line, so the search has to go past an entry that does not
    // match.
    if (c.listed)
      sources_.mirror_list = {{std::string(64, '0'), "other.zip"}, {pin.sha256, "tool.tar.gz"}};
    // Clears what an earlier case published. Without this the file would stay for a case that
    // wants it absent, and copy_file would fail on the existing target.
    fs::remove_all(root_ / "mirror/downloads");
    if (c.on_mirror) {
      fs::create_directories(on_mirror.parent_path());
      fs::copy_file(archive, on_mirror);
    }
    const auto installed = install(pin);
    if (c.error) {
      ASSERT_FALSE(installed) << c.name;
      EXPECT_EQ(manifest::install_error_text(installed.error(), pin), *c.error) << c.name;
      // A failed case must not leave the install folder behind, not even an empty one.
      EXPECT_FALSE(fs::exists(tools_ / "hello-1.0")) << c.name;
    } else {
      EXPECT_EQ(installed, tools_ / "hello-1.0/tool.sh") << c.name;
    }
    EXPECT_FALSE(staging_left()) << c.name;
  }
}

// A body sent without a length, never ending: curl's own size limit cannot judge it, so the
// download must stop a margin past the pin's size while it is written, and fail in one line.
TEST_F(Install, AnEndlessDownloadIsCutAMarginPastThePinsSize) {
  const fs::path archive = tar_gz("tool.tar.gz", {{"tool.sh", "#!/bin/sh\n"}});
  ToolPin pin = pin_for(archive, "releases/endless", "tool.sh");
  // Set far below what the server will send. The limit derives from this number and not from the
  // size of the archive.
  pin.bytes = 1000;
  // Without a bound, the time limit alone would end it.
  sources_.max_time_seconds = 5;
  const auto installed = install(pin);
  ASSERT_FALSE(installed);
  // Twice the pinned size plus 16 MiB: 2000 + 16777216 = 16779216 bytes. The cast makes the shift
  // a 64-bit one, like the count in the message.
  const std::uint64_t limit = 2 * 1000 + (std::uint64_t{16} << 20);
  EXPECT_EQ(manifest::install_error_text(installed.error(), pin),
            "could not download Hello 1.0: the server sent more than " + std::to_string(limit) +
                " bytes for a download pinned at 1000 bytes");
  std::uint64_t largest = 0;
  for (const auto& [bytes, phase] : reports_) largest = std::max(largest, bytes);
  // One byte past the limit is allowed for, because more than the limit has to arrive before the
  // server can be said to have sent too much.
  EXPECT_LE(largest, limit + 1);
  EXPECT_FALSE(staging_left());
}

TEST_F(Install, BytesThatDoNotMatchThePinAreNeverUnpacked) {
  const fs::path archive = tar_gz("tool.tar.gz", {{"tool.sh", "#!/bin/sh\n"}});
  ToolPin pin = pin_for(archive, "latest/tool.tar.gz", "tool.sh");
  // Keeps the true digest, which the error must report as the one found, before the pin is given a
  // wrong one.
  const std::string actual = pin.sha256;
  pin.sha256 = std::string(64, 'a');
  const std::string host(manifest::url_host(pin.url));
  // The flag changes the explanation and not the outcome. For a fixed release the bytes are wrong;
  // for an address that follows the latest release the vendor has probably moved on.
  for (const bool pinned_release : {true, false}) {
    pin.pinned_release = pinned_release;
    const auto installed = install(pin);
    ASSERT_FALSE(installed);
    // The order is the pinned digest, the one found, then the flag.
    EXPECT_EQ(installed.error(), manifest::InstallError(install_error::DigestMismatch{
                                     pin.sha256, actual, pinned_release}));
    // The texts shorten both digests to their first 12 digits, so the pinned one appears as twelve
    // times the letter a.
    EXPECT_EQ(manifest::install_error_text(installed.error(), pin),
              pinned_release
                  ? "Hello 1.0 did not match the bytes we pinned (" + actual.substr(0, 12) +
                        " instead of aaaaaaaaaaaa), so nothing was installed."
                  : host +
                        " now serves something other than the 1.0 we tested — its bytes hash to " +
                        actual.substr(0, 12) +
                        ", not aaaaaaaaaaaa. Nothing was installed; download it yourself if you "
                        "want the newer one.");
    // reports_ is not cleared between the rounds, but its last entry belongs to the install that
    // has just failed.
    EXPECT_NE(reports_.back().second, InstallPhase::Unpacking);
    EXPECT_FALSE(fs::exists(tools_ / "hello-1.0"));
    EXPECT_FALSE(staging_left());
  }
}

TEST_F(Install, AMarkerInsideAnArchiveDoesNotCount) {
  const std::string other(64, 'b');
  // The archive brings its own marker that names a digest nobody has proved. If it were kept, a
  // pin with that digest would count as installed without a download.
  const fs::path archive =
      tar_gz("tool.tar.gz", {{"tool.sh", "#!/bin/sh\n"}, {".tollix-installed", other + "\n"}});
  const ToolPin pin = pin_for(archive, "tool.tar.gz", "tool.sh");
  ASSERT_TRUE(install(pin));
  // Read as raw text and not through tree_of, so an extra or repeated line would show.
  EXPECT_EQ(read_text(tools_ / "hello-1.0" / manifest::kInstallMarker), pin.sha256 + "\n");
}

// The download and the digest are in order here. The missing member is noticed while the tree is
// still in staging, so no install folder appears.
TEST_F(Install, AnArchiveWithoutTheMemberInstallsNothing) {
  const fs::path archive = tar_gz("tool.tar.gz", {{"other.sh", "#!/bin/sh\n"}});
  const ToolPin pin = pin_for(archive, "tool.tar.gz", "bin/tool");
  const auto installed = install(pin);
  ASSERT_FALSE(installed);
  EXPECT_EQ(manifest::install_error_text(installed.error(), pin),
            "Hello 1.0 downloaded and verified, but does not contain bin/tool — the vendor's "
            "layout changed");
  EXPECT_FALSE(fs::exists(tools_ / "hello-1.0"));
  EXPECT_FALSE(staging_left());
}

// The names in a pin become paths, so they are judged before the first request and before the
// tools folder is made. The tests cover the member, the folder name, both sides of a file mapping,
// and the folder make runs in.
TEST_F(Install, APinWhoseNamesLeaveItsFoldersIsRefusedBeforeAnyDownload) {
  const fs::path archive = tar_gz("tool.tar.gz", {{"tool.sh", "#!/bin/sh\n"}});
  const ToolPin good = pin_for(archive, "tool.tar.gz", "tool.sh");
  // Turns the good pin into an assembled one with a single part. An empty make_dir means that the
  // part has no make recipe.
  auto assembled = [&](manifest::FileMapping mapping, std::string make_dir) {
    ToolPin pin = good;
    manifest::ArchivePart part{.url = good.url, .sha256 = good.sha256, .files = {mapping}};
    if (!make_dir.empty()) part.make = manifest::MakeRecipe{.dir = make_dir};
    pin.plan = plan::Assembled{{part}};
    return pin;
  };
  // The name is the path as the message quotes it, which may be put together from several columns
  // of the pin.
  struct Case {
    ToolPin pin;
    std::string name;
  };
  // The first three pins are plain copies that get their bad value below by index, so their order
  // must match those assignments. A mapping has the path in the archive first and the path in the
  // install second. In src/../.. the first ".." cancels src and the second leaves the folder.
  std::vector<Case> cases = {
      {good, "../tool.sh"},
      {good, "a/b"},
      {good, "hello-../.."},
      {assembled({"tool.sh", "/etc/tool"}, ""), "/etc/tool"},
      {assembled({"../../tool.sh", "tool.sh"}, ""), "../../tool.sh"},
      {assembled({"tool.sh", "tool.sh"}, "src/../.."), "src/../.."},
  };
  cases[0].pin.member = "../tool.sh";
  cases[1].pin.adapter_id = "a/b";
  // With the vendor hello this makes the folder name hello-../.. which shows that vendor and
  // version are judged together, after joining.
  cases[2].pin.version = "../..";
  for (const Case& c : cases) {
    const auto refused = install(c.pin);
    ASSERT_FALSE(refused) << c.name;
    // The error kind is the one for failed downloads, although nothing has been requested.
    EXPECT_EQ(refused.error(), manifest::InstallError(install_error::DownloadFailed{
                                   "the pin names a path outside its folder: " + c.name}));
  }
  EXPECT_TRUE(vendor_->requests().empty());
  EXPECT_FALSE(fs::exists(tools_));
}

TEST_F(Install, AProgramBuiltFromSourceRunsAndAMissingCompilerStopsBeforeAnyFolder) {
  // The program prints 42, which is twice 21, just when both source files are compiled and linked
  // together.
  const fs::path archive = tar_gz(
      "acme.tar.gz",
      {{"acme-1/src/main.c",
        "#include <stdio.h>\nint twice(int);\nint main(void) { printf(\"%d\\n\", twice(21)); }\n"},
       {"acme-1/src/twice.c",
        "#include <math.h>\nint twice(int x) { return (int)(2 * floor(x)); }\n"}});
  ToolPin pin = pin_for(archive, "acme.tar.gz", "acme");
  // Names the source folder inside the archive, the files to compile and the extra linker
  // argument; the output takes the name of the pin's member.
  pin.plan = plan::BuildProgram{"acme-1/src", {"main.c", "twice.c"}, {"-lm"}};

  manifest::InstallSources without = sources_;
  // The folder does not exist, so no compiler can be found. The change is made to a copy, and the
  // second install below still has the normal PATH.
  without.environment.set("PATH", (root_ / "nothing").string());
  // Calls the installer directly, since the install helper would use sources_ and record reports.
  const auto refused = manifest::install_tool_from(
      pin, tools_, [](std::uint64_t, InstallPhase) {}, without);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<install_error::BuildFailed>(refused.error()));
  // The compiler is looked for before a folder is made or a byte is requested, so a machine
  // without one is left as it was.
  EXPECT_FALSE(fs::exists(tools_));
  EXPECT_TRUE(vendor_->requests().empty());

  const auto installed = install(pin);
  ASSERT_TRUE(installed) << manifest::install_error_text(installed.error(), pin);
  EXPECT_EQ(run_text(installed->string(), {}), "42\n");
  // Building is the last report, and it repeats the full download size because compiling adds no
  // bytes.
  EXPECT_EQ(reports_.back(), std::make_pair(pin.bytes, InstallPhase::Building));
}

TEST_F(Install, AnAssembledPinTakesOnlyTheListedFilesOfItsParts) {
  // The document in doc is not listed in the part's files further down, so it must be missing from
  // the installed tree.
  const fs::path compiler = archive_of("vbcc.zip", ArchiveKind::Zip,
                                       {{"bin/vc.sh", "#!/bin/sh\necho vc $1\n"},
                                        {"config/vc.config", "-cpp=vbcc\n"},
                                        {"doc/vbcc.pdf", "not installed\n"}});
  // The read command fails at the end of input, and && then skips the compiler. The program is
  // thus built just when make is given a line to read.
  const fs::path sources =
      tar_gz("vasm.tar.gz", {{"vasm/Makefile", "all:\n\t@read answer && $(CC) -o vasm main.c\n"},
                             {"vasm/main.c", "int main(void) { return 0; }\n"}});
  const fs::path targets =
      archive_of("target.lha", ArchiveKind::Lha,
                 {{"target/targets/m68k-amigaos/include/stdio.h", "/* stdio */\n"},
                  {"target/targets/m68k-amigaos/lib/vc.lib", "lib\n"},
                  {"target/readme", "not installed\n"}});
  // Of the three calls this one supplies the pin. The other two are made to put their archives on
  // the vendor's server, and their pins are dropped.
  ToolPin pin = pin_for(compiler, "vbcc.zip", "bin/vc.sh");
  (void)pin_for(sources, "vasm.tar.gz", "");
  (void)pin_for(targets, "target.lha", "");
  // The url is made from the archive's file name, which has to equal the path the archive was
  // published under by pin_for.
  auto part = [&](std::string description, const fs::path& archive, ArchiveKind kind,
                  std::vector<manifest::FileMapping> files) {
    return manifest::ArchivePart{.description = std::move(description),
                                 .url = vendor_->base() + "/" + archive.filename().string(),
                                 .sha256 = sha256_of(archive),
                                 .files = std::move(files),
                                 .bytes = fs::file_size(archive),
                                 .archive = kind,
                                 .pinned_release = true};
  };
  // A mapping may name a folder, as config does, and may drop leading folders: target/targets
  // becomes targets. The file vasm/vasm is not in the archive and exists after make has run.
  plan::Assembled assembled{
      {part("the vbcc compiler", compiler, ArchiveKind::Zip,
            {{"bin/vc.sh", "bin/vc.sh"}, {"config", "config"}}),
       part("the vasm assembler", sources, ArchiveKind::TarGz, {{"vasm/vasm", "bin/vasm"}}),
       part("the Amiga C library", targets, ArchiveKind::Lha, {{"target/targets", "targets"}})}};
  // Belongs to part 1, the sources. The CC given on make's command line overrides the one in the
  // Makefile, and the names in braces are filled in by the installer. The fourth value lists the
  // files that make has to produce.
  assembled.parts[1].make =
      manifest::MakeRecipe{"vasm", {}, {"CC={cc} {sysroot} -w"}, {"vasm"}, true};
  pin.plan = assembled;
  const auto installed = install(pin);
  ASSERT_TRUE(installed) << manifest::install_error_text(installed.error(), pin);
  EXPECT_EQ(run_text(installed->string(), {"hello.c"}), "vc hello.c\n");
  // The program prints nothing, so the empty text means it ran and returned 0; a failure would
  // read "(failed)".
  EXPECT_EQ(run_text((tools_ / "hello-1.0/bin/vasm").string(), {}), "");
  const auto tree = tree_of(tools_ / "hello-1.0");
  std::vector<std::string> names;
  for (const auto& [name, text] : tree) names.push_back(name);
  // The map yields the names sorted. The readme, the document, the Makefile and main.c were not
  // listed and must not appear.
  EXPECT_EQ(names, (std::vector<std::string>{
                       ".tollix-installed", "bin/vasm", "bin/vc.sh", "config/vc.config",
                       "targets/m68k-amigaos/include/stdio.h", "targets/m68k-amigaos/lib/vc.lib"}));
  // The marker has one digest for each part, not one for the pin as a whole.
  for (const auto& p : assembled.parts)
    EXPECT_TRUE(manifest::marker_names(tools_ / "hello-1.0", p.sha256));

  // Phases with a running base: each part counts from the bytes of the parts before it.
  const std::uint64_t one = assembled.parts[0].bytes;
  const std::uint64_t two = one + assembled.parts[1].bytes;
  const std::uint64_t three = two + assembled.parts[2].bytes;
  // Downloading reports are left out because their number depends on polling. The other phases
  // come once for each part that has them.
  std::vector<std::pair<std::uint64_t, InstallPhase>> milestones;
  for (const auto& report : reports_)
    if (report.second != InstallPhase::Downloading) milestones.push_back(report);
  // A phase carries the bytes of its own part and the parts before it, so the count does not fall
  // back when the next part starts. Building appears once, for the part with a recipe.
  EXPECT_EQ(milestones, (decltype(milestones){{one, InstallPhase::Verifying},
                                              {one, InstallPhase::Unpacking},
                                              {two, InstallPhase::Verifying},
                                              {two, InstallPhase::Unpacking},
                                              {two, InstallPhase::Building},
                                              {three, InstallPhase::Verifying},
                                              {three, InstallPhase::Unpacking}}));

  // A part whose archive lacks a listed file names the part, and nothing is installed.
  fs::remove_all(tools_);
  pin.plan = plan::Assembled{
      {part("the vbcc compiler", compiler, ArchiveKind::Zip, {{"bin/vbccm68k", "bin/vbccm68k"}})}};
  const auto refused = install(pin);
  ASSERT_FALSE(refused);
  // The part's description stands before the missing path, so a reader can tell which of several
  // archives is meant.
  EXPECT_EQ(manifest::install_error_text(refused.error(), pin),
            "Hello 1.0 downloaded and verified, but the vbcc compiler: does not contain "
            "bin/vbccm68k — the vendor's layout changed");
  EXPECT_FALSE(fs::exists(tools_ / "hello-1.0"));
  EXPECT_FALSE(staging_left());
}

// Two pins with the same vendor and version share hello-1.0. The second install replaces
// shared/data, adds its program and leaves the launcher that its archive lacks.
TEST_F(Install, AnExistingFolderKeepsTheEntriesTheNewTreeLacks) {
  const fs::path old_archive =
      tar_gz("old.tar.gz", {{"launcher.sh", "old launcher\n"}, {"shared/data", "old data\n"}});
  ToolPin old_pin = pin_for(old_archive, "old.tar.gz", "launcher.sh");
  ASSERT_TRUE(install(old_pin));
  const fs::path new_archive =
      tar_gz("new.tar.gz", {{"program.sh", "new program\n"}, {"shared/data", "new data\n"}});
  ToolPin new_pin = pin_for(new_archive, "new.tar.gz", "program.sh");
  // Stands for a second tool from the same vendor; the folder name does not change.
  new_pin.adapter_id = "hello-program";
  ASSERT_TRUE(install(new_pin));
  // The minimum and maximum put the two digests in the order in which tree_of sorts the marker's
  // lines.
  EXPECT_EQ(tree_of(tools_ / "hello-1.0"),
            (std::map<std::string, std::string>{
                {".tollix-installed", std::min(old_pin.sha256, new_pin.sha256) + "\n" +
                                          std::max(old_pin.sha256, new_pin.sha256) + "\n"},
                {"launcher.sh", "old launcher\n"},
                {"program.sh", "new program\n"},
                {"shared/data", "new data\n"}}));
  EXPECT_FALSE(staging_left());
}

// A driver process installs and kills itself at one step boundary; the folder then holds the
// old tree or the new one, and the next install in this process succeeds and clears the
// leftover staging folder.
TEST_F(Install, AnInstallKilledAtAnyStepLeavesTheOldTreeOrTheNew) {
  const fs::path old_archive =
      tar_gz("old.tar.gz", {{"launcher.sh", "old launcher\n"}, {"shared/data", "old data\n"}});
  // The Makefile matters to the assembled cases, where make has to produce the file "made". In the
  // others it is installed like any other file.
  const fs::path new_archive =
      tar_gz("new.tar.gz", {{"program.sh", "new program\n"},
                            {"shared/data", "new data\n"},
                            {"Makefile", "all:\n\t@/usr/bin/touch made\n"}});
  struct Case {
    std::string step;
    bool over_old;
    bool assembled;  // one part built with make and copied, else the archive as it is
  };
  std::vector<Case> cases;
  // Nine steps in four combinations, less those that do not occur: 6 and 7 cases for a plain
  // archive, 8 and 9 for an assembled one, 30 in total. A step that is not reached would let the
  // driver end normally and fail the signal check.
  for (const bool assembled : {false, true})
    for (const bool over_old : {false, true})
      for (const char* step : {"staged", "downloaded", "verified", "unpacked", "built", "assembled",
                               "merged", "marked", "placed"}) {
        // A string_view compares the characters, where comparing the plain pointers would not.
        const std::string_view name = step;
        // Merging needs an existing folder whose entries can be kept.
        if (!over_old && name == "merged") continue;
        // A plain archive is neither built nor put together from listed files.
        if (!assembled && (name == "built" || name == "assembled")) continue;
        cases.push_back({step, over_old, assembled});
      }

  for (const Case& c : cases) {
    const std::string label = c.step + (c.over_old ? " over an old tree" : " into a new folder") +
                              (c.assembled ? ", assembled" : "");
    // Starts each case without a tools folder, so a marker from the case before cannot end the
    // install early.
    fs::remove_all(tools_);
    ToolPin old_pin = pin_for(old_archive, "old.tar.gz", "launcher.sh");
    // Stays empty when there was no install, which equals what tree_of returns for a missing
    // folder.
    std::map<std::string, std::string> before;
    if (c.over_old) {
      ASSERT_TRUE(install(old_pin)) << label;
      before = tree_of(tools_ / "hello-1.0");
    }
    ToolPin new_pin = pin_for(new_archive, "new.tar.gz", "program.sh");
    new_pin.adapter_id = "hello-program";
    // The file "made" is an output that make must leave behind, but it is not among the listed
    // files and so is not installed.
    if (c.assembled)
      new_pin.plan =
          plan::Assembled{{{.url = new_pin.url,
                            .sha256 = new_pin.sha256,
                            .files = {{"program.sh", "program.sh"}, {"shared", "shared"}},
                            .make = manifest::MakeRecipe{.outputs = {"made"}},
                            .archive = ArchiveKind::TarGz}}};
    // The hook goes into a copy, so the install at the end of the round, which uses sources_, runs
    // through.
    manifest::InstallSources killing = sources_;
    killing.at_step = [&c](std::string_view step) {
      // SIGKILL cannot be caught, so no destructor or handler gets to tidy up, just as after a
      // crash.
      if (step == c.step) ::raise(SIGKILL);
    };
    const pid_t driver = ::fork();
    ASSERT_GE(driver, 0);
    // The child leaves through _exit, which runs no destructors and no exit handlers. Otherwise
    // its copies of the fixture and of the test runner would be wound up a second time. Reaching
    // that call means that the step did not occur, and the parent sees a normal exit instead of
    // the signal.
    if (driver == 0) {
      (void)manifest::install_tool_from(
          new_pin, tools_, [](std::uint64_t, InstallPhase) {}, killing);
      ::_exit(0);
    }
    int status = 0;
    // Waiting ends the race with the driver and also reaps it. The later install recognises
    // leftover staging by its ended process, so the driver must be gone by then.
    ASSERT_EQ(::waitpid(driver, &status, 0), driver);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << label;
    // True even after "placed", so the staging folder is removed after the new tree has taken its
    // place.
    EXPECT_TRUE(staging_left()) << label;

    // Only the two whole trees may be seen.
    const auto after = tree_of(tools_ / "hello-1.0");
    // The marker decides which tree this is; the files are then checked against that answer.
    const bool new_tree = manifest::marker_names(tools_ / "hello-1.0", new_pin.sha256);
    if (new_tree) {
      EXPECT_EQ(after.at("program.sh"), "new program\n") << label;
      EXPECT_EQ(after.at("shared/data"), "new data\n") << label;
      // Over an old install the new tree is the merged one, which still has the launcher.
      EXPECT_EQ(after.contains("launcher.sh"), c.over_old) << label;
    } else {
      EXPECT_EQ(after, before) << label;
    }
    // The swap lies between "marked" and "placed". A kill at "marked" still shows the old tree,
    // because the marker is written into the new tree before that tree is put in place.
    EXPECT_EQ(new_tree, c.step == "placed") << label;

    reports_.clear();
    // After a kill at "placed" the tool counts as installed, and even then this call has to clear
    // the leftover staging folder.
    EXPECT_EQ(install(new_pin), tools_ / "hello-1.0/program.sh") << label;
    EXPECT_FALSE(staging_left()) << label;
    if (c.over_old) {
      EXPECT_EQ(read_text(tools_ / "hello-1.0/launcher.sh"), "old launcher\n") << label;
    }
  }
}

// Forks a child that ends at once, which gives the number of a process that existed and is gone.
TEST_F(Install, OnlyStagingFoldersOfEndedProcessesAreRemoved) {
  const pid_t ended = ::fork();
  // The child must leave before the first assertion, or it would run on through the test as well.
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  // Until it has been waited for, an ended child still occupies its process number and could look
  // alive.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  // The process number follows the last hyphen, since the tool's name may contain hyphens itself.
  // The others must stay: this very process, process 1, a suffix that is not a plain number, and
  // an installed tool. The loop below expects the folder to be removed at index 0.
  const std::vector<std::string> names = {".staging-vice-x64sc-" + std::to_string(ended),
                                          ".staging-vice-x64sc-" + std::to_string(::getpid()),
                                          ".staging-acme-1", ".staging-acme-12ab", "vice-3.9"};
  // The inner folder makes each one non-empty, so removing it has to work recursively.
  for (const auto& name : names) fs::create_directories(tools_ / name / "assembled");
  manifest::remove_dead_staging(tools_);
  for (const auto& name : names) EXPECT_EQ(fs::exists(tools_ / name), name != names[0]) << name;
}

TEST(MirrorUrl, TheMirrorCopyIsNamedByTheDigestAndTheFileName) {
  const std::string digest(64, 'c');
  // One digest is listed twice with different names, to show that the first line counts.
  const std::vector<manifest::MirrorArchive> list = {{std::string(64, 'b'), "vasm.tar.gz"},
                                                     {digest, "vbcc 0.9.zip"},
                                                     {digest, "later.zip"},
                                                     {std::string(64, 'd'), "v%zzbcc.zip"},
                                                     {"ABC", "upper.zip"}};
  const std::string base = "https://downloads.example";
  // The flag is the pin's permission to use the mirror; an empty mirror means that there is no
  // copy to ask for.
  struct Case {
    std::string url;
    std::string sha256;
    bool allowed;
    std::optional<std::string> mirror;
  };
  // The name is the last segment of the url, without query and fragment and with its escapes
  // decoded, so vbcc%200.9.zip matches the listed "vbcc 0.9.zip". The result carries the decoded
  // name. A digest that the list lacks, or a pin without permission, gives nothing. The digest is
  // written in lower case in the result, as ABC becoming abc shows.
  const std::vector<Case> cases = {
      {"https://v.example/dl/vbcc%200.9.zip", digest, true,
       base + "/downloads/mirror/" + digest + "/vbcc 0.9.zip"},
      {"https://v.example/dl/vbcc%200.9.zip?x=1#top", digest, true,
       base + "/downloads/mirror/" + digest + "/vbcc 0.9.zip"},
      {"https://v.example/dl/vbcc%200.9.zip", digest, false, std::nullopt},
      {"https://v.example/dl/vbcc%200.9.zip", std::string(64, 'e'), true, std::nullopt},
      // The first line with the digest decides; a name that differs from it gives nothing.
      {"https://v.example/dl/later.zip", digest, true, std::nullopt},
      // A broken escape keeps the segment as it is.
      {"https://v.example/v%zzbcc.zip", std::string(64, 'd'), true,
       base + "/downloads/mirror/" + std::string(64, 'd') + "/v%zzbcc.zip"},
      {"https://v.example/upper.zip", "ABC", true, base + "/downloads/mirror/abc/upper.zip"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(manifest::mirror_url(c.url, c.sha256, c.allowed, base, list), c.mirror) << c.url;
}

TEST(VerifySha256, FilesAreHashedInReadsAndComparedWithThePin) {
  auto made = platform::files::make_private_folder("verify-sha256");
  ASSERT_TRUE(made);
  const fs::path folder = *made;
  struct Case {
    std::string name;
    std::string bytes;
  };
  // The sizes are 0, 3, 65536 and 3 * 65536 + 17 = 196625 bytes. The last one needs a final short
  // piece after full ones, and the first has no data to hash at all.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"abc", "abc"},
      {"one read", std::string(65536, 'x')},
      {"across reads", std::string(65536 * 3 + 17, 'y')},
  };
  for (const Case& c : cases) {
    const fs::path file = folder / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    const std::string expected = sha256_of(file);
    // A default-constructed InstallStep is the success value.
    EXPECT_EQ(manifest::verify_sha256(file, expected, true), manifest::InstallStep{}) << c.name;
    std::string other = expected;
    // Changes one digit and keeps the text valid hex, so it is the comparison that fails and not
    // the form of the digest.
    other[0] = other[0] == '0' ? '1' : '0';
    // The last argument does not affect the check; it is passed on into the error for the wording.
    EXPECT_EQ(manifest::verify_sha256(file, other, false),
              std::unexpected(
                  manifest::InstallError(install_error::DigestMismatch{other, expected, false})))
        << c.name;
  }
  // A file that cannot be read is an error of its own and is not reported as a wrong digest.
  EXPECT_EQ(manifest::verify_sha256(folder / "missing", std::string(64, '0'), true),
            std::unexpected(manifest::InstallError(install_error::VerifyFailed{
                "cannot read " + (folder / "missing").string() + ": No such file or directory"})));
  (void)platform::files::remove_tree(folder.string());
}

// The SHA instructions and the portable code agree on every length around the block and
// padding boundaries, fed whole or in uneven pieces.
TEST(Sha256, TheHardwareAndPortableDigestsAgree) {
  // Without the instructions there is nothing to compare the portable code with, so the test is
  // skipped and not counted as passed.
  if (!manifest::hardware_sha256()) GTEST_SKIP() << "this processor has no SHA instructions";
  // 4296 bytes, exactly the longest length tried below.
  std::vector<unsigned char> bytes(4096 + 200);
  // The product alone would repeat after 256 bytes. Adding the upper bits of the index shifts each
  // following stretch, so blocks mixed up at that distance change the digest.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 8));
  std::vector<std::size_t> lengths;
  // SHA-256 works in blocks of 64 bytes and appends a 1 bit and an 8-byte length. 55 bytes still
  // fit into one block with that, 56 need a second, and the same happens at 119 and 120; this
  // range covers both.
  for (std::size_t n = 0; n <= 130; ++n) lengths.push_back(n);
  // The larger lengths lie around 3 and 64 whole blocks, and 4296 is 67 blocks and 8 bytes.
  for (const std::size_t n : {191, 192, 193, 4095, 4096, 4097, 4296}) lengths.push_back(n);
  for (const std::size_t length : lengths) {
    // Pieces of 1 and 7 bytes leave partly filled blocks between calls, 64 fits them exactly, and
    // length + 1 feeds the message in one call. For length 0 the loop makes no update at all.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, length + 1}) {
      // The constructor's argument selects the implementation, so both run on the same machine
      // with the same pieces.
      manifest::Sha256 hardware(true);
      manifest::Sha256 portable(false);
      for (std::size_t at = 0; at < length; at += piece) {
        // The last piece is cut to what is left: 65 bytes in pieces of 64 are fed as 64 and 1.
        const auto part = std::span(bytes).subspan(at, std::min(piece, length - at));
        hardware.update(part);
        portable.update(part);
      }
      ASSERT_EQ(manifest::hex_digest(hardware.finish()), manifest::hex_digest(portable.finish()))
          << length << " bytes in pieces of " << piece;
    }
  }
}

// Covers three clashes: a folder copied over a file, a file copied over a folder, and a folder
// copied over a folder, which merges the two.
TEST(CopyInto, FilesAndFoldersReplaceWhatIsThere) {
  auto made = platform::files::make_private_folder("copy-into");
  ASSERT_TRUE(made);
  const fs::path root = *made;
  // Makes the parent folders first, because an output stream does not create them.
  auto put = [&](const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  };
  put(root / "src/config/a", "new a\n");
  put(root / "src/config/deep/b", "new b\n");
  put(root / "src/tool", "tool\n");
  put(root / "dst/config", "a file in the way\n");
  put(root / "dst/tool/old", "a folder in the way\n");
  put(root / "dst/keep/config/a", "old a\n");
  put(root / "dst/keep/config/c", "old c\n");
  ASSERT_TRUE(manifest::copy_into(root / "src/config", root / "dst/config"));
  ASSERT_TRUE(manifest::copy_into(root / "src/tool", root / "dst/tool"));
  ASSERT_TRUE(manifest::copy_into(root / "src/config", root / "dst/keep/config"));
  // The file "old" went with the folder that tool replaced, while keep/config/c stays, since the
  // source has no file of that name.
  EXPECT_EQ(tree_of(root / "dst"),
            (std::map<std::string, std::string>{{"config/a", "new a\n"},
                                                {"config/deep/b", "new b\n"},
                                                {"tool", "tool\n"},
                                                {"keep/config/a", "new a\n"},
                                                {"keep/config/c", "old c\n"},
                                                {"keep/config/deep/b", "new b\n"}}));
  // The kind of error is the one for failures after the digest was proved. Just the start of the
  // text is compared, as the rest describes the particular failure.
  const auto missing = manifest::copy_into(root / "src/none", root / "dst/none");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::get<install_error::FailedAfterVerify>(missing.error())
                  .text.starts_with("could not be assembled: "));
  (void)platform::files::remove_tree(root.string());
}

}  // namespace install_test
