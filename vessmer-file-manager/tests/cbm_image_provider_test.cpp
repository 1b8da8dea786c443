// The Commodore image provider over images cc1541 made: imports cbmconvert extracts byte for
// byte, renames and deletes, refusals that leave the image as it was, edits through a link,
// edits from two threads and from two processes at once and a process killed in the middle of its
// edits.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/cbm_image/disk_edit.hpp"
#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"
#include "vessmer-file-manager/tests/image_tools.hpp"

namespace {

using provider::ProviderErrorKind;
namespace fs = std::filesystem;

// Resolves links and dot parts in the path. The path must exist, since fs::canonical throws
// otherwise.
std::string real(const std::string& path) {
  return fs::canonical(path).string();
}

// Names in the folder that a staged edit or an import leaves while it runs.
std::vector<std::string> staging_files(const std::string& folder) {
  // Looks only at names directly in the folder, not in its subfolders, so a test that uses several
  // folders has to check each one.
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".vessmer-")) found.push_back(name);
  }
  return found;
}

// Fixture for the tests that need a real image on disk. GoogleTest builds a new one for each test,
// so no image and no provider state passes from one test to the next.
class CbmImage : public ::testing::Test {
 protected:
  platform::testing::TempFolder temp;
  // Computed from temp, so temp has to be declared before it: members are initialised in the order
  // of their declaration.
  std::string folder = real(temp.path());
  cbm_image::CbmImageProvider images;

  // Pairs this provider's own id with the host path of the image. The provider refuses a location
  // that carries another provider's id.
  provider::LocationId at(const std::string& image) const { return {images.id(), image}; }

  std::vector<provider::ProviderEntry> list(const std::string& image) {
    auto entries = images.list(at(image));
    // The message is only built when the check fails, so error() is not called on a good result. A
    // failure is recorded but the test goes on, with an empty list.
    EXPECT_TRUE(entries) << entries.error().message;
    return entries.value_or(std::vector<provider::ProviderEntry>{});
  }

  std::optional<provider::ProviderEntry> find(const std::string& image, std::string_view name) {
    // Reads a fresh listing on each call and compares display names exactly: they are upper case
    // and without the type, so "GAME" matches where "game" or "GAME.PRG" would not.
    for (auto& entry : list(image))
      if (entry.display_name == name) return entry;
    return std::nullopt;
  }

  provider::ProviderResult<void> import(const std::string& image, std::string_view name,
                                        std::string_view bytes) {
    // Runs a whole upload: open, write, finish. Each step runs only if the one before it
    // succeeded, and an early return destroys the upload without finishing it.
    auto opened = images.open_write(at(image), name);
    if (!opened) return std::unexpected(opened.error());
    if (auto written = opened->upload->write_all(bytes); !written) {
      // The write's error is turned into a provider error of kind Other; its message is kept.
      return provider::refuse(ProviderErrorKind::Other, written.error().message);
    }
    return opened->upload->finish();
  }
};

TEST_F(CbmImage, ImportsRenamesAndDeletesInCc1541Images) {
  struct Case {
    const char* image;
    std::size_t files;
  } cases[] = {{"many.d64", 61}, {"many.d81", 144}};
  // The fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string image = image_tools::cc1541_image(folder, c.image, c.files);
    const auto location = images.location(at(image));
    ASSERT_TRUE(location) << location.error().message;
    EXPECT_EQ(location->kind, provider::LocationKind::Image);
    EXPECT_EQ(location->name, c.image);
    // Agrees with create_folder, which refuses for an image.
    EXPECT_FALSE(location->capabilities.contains(provider::LocationCapability::NewFolder));
    ASSERT_EQ(list(image).size(), c.files);

    // A CBM data block carries 254 bytes, so 5000 bytes need a chain of 20 blocks: 19 full ones
    // hold 4826 bytes and the last holds 174.
    const std::string game = image_tools::random_bytes(random, 5000);
    // Lines end in a carriage return, the Commodore line end. The byte comparison below would show
    // any conversion to host line ends.
    const std::string notes = "line one\rline two\r";
    ASSERT_TRUE(import(image, "GAME.PRG", game));
    // The type comes from the ",s" suffix, and the lower-case name is listed as NOTES.
    ASSERT_TRUE(import(image, "notes,s", notes));
    ASSERT_TRUE(import(image, "EMPTY.PRG", ""));
    const auto entries = list(image);
    ASSERT_EQ(entries.size(), c.files + 3);
    // New files are listed after the ones already there: with 61 files in the image, GAME is entry
    // 61 and NOTES entry 62.
    EXPECT_EQ(entries[c.files].display_name, "GAME");
    EXPECT_EQ(entries[c.files].type_label, "PRG");
    EXPECT_EQ(entries[c.files + 1].display_name, "NOTES");
    EXPECT_EQ(entries[c.files + 1].type_label, "SEQ");

    // cbmconvert extracts what went in, byte for byte.
    const std::string out = folder + "/out-" + c.image;
    // Each image gets its own output folder, because both yield a game.prg and the second would
    // otherwise overwrite the first.
    fs::create_directory(out);
    // A separate tool reads the image, so a mistake shared by the provider's writer and its reader
    // would still show.
    const auto extracted = image_tools::run("cbmconvert", {"-N", "-d", image}, out);
    EXPECT_EQ(extracted.status.exit_code, 0) << extracted.output << extracted.error;
    EXPECT_EQ(image_tools::read_bytes(out + "/game.prg"), game);
    EXPECT_EQ(image_tools::read_bytes(out + "/notes.seq"), notes);
    // Existence is checked by itself, so that an empty result below cannot stand for a missing
    // file.
    EXPECT_TRUE(fs::exists(out + "/empty.prg"));
    EXPECT_EQ(image_tools::read_bytes(out + "/empty.prg"), "");

    // The provider reads back what it stored.
    auto reader = images.open_read(entries[c.files].id);
    ASSERT_TRUE(reader) << reader.error().message;
    std::string read_back;
    ASSERT_TRUE((*reader)->read_to_end(read_back));
    EXPECT_EQ(read_back, game);

    // A rename keeps the type and answers the entry under its new name.
    auto renamed = images.rename(entries[c.files].id, "NEW.PRG");
    ASSERT_TRUE(renamed) << renamed.error().message;
    // The extension is not part of the stored name. From here on the test uses the id that the
    // rename returned, not the one from the earlier listing.
    EXPECT_EQ(renamed->display_name, "NEW");
    EXPECT_EQ(renamed->type_label, "PRG");
    EXPECT_FALSE(find(image, "GAME"));

    // A rename onto another file's name changes nothing.
    const std::string before = image_tools::read_bytes(image);
    auto onto = images.rename(renamed->id, "F1");
    ASSERT_FALSE(onto);
    EXPECT_EQ(onto.error().kind, ProviderErrorKind::Conflict);
    EXPECT_EQ(onto.error().message, "'F1' already exists in the image.");
    // Comparing the whole file also catches a change that the listing would not show, such as a
    // rewritten block.
    EXPECT_EQ(image_tools::read_bytes(image), before);

    // Only a permanent delete is made.
    auto trashed = images.delete_entry(renamed->id, false, false);
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.error().kind, ProviderErrorKind::Unsupported);
    EXPECT_EQ(trashed.error().message,
              "A disk image cannot move a file to the trash; delete it permanently instead.");
    // The first flag asks for a permanent delete; with false the same call was refused above.
    auto deleted = images.delete_entry(renamed->id, true, false);
    ASSERT_TRUE(deleted) << deleted.error().message;
    EXPECT_TRUE(*deleted);
    EXPECT_FALSE(find(image, "NEW"));
    // Three imports less one delete: 61 files become 63, and 144 become 146.
    EXPECT_EQ(list(image).size(), c.files + 2);
    EXPECT_EQ(staging_files(folder), std::vector<std::string>{});
  }
}

TEST_F(CbmImage, RefusalsLeaveTheImageAndNoStagingFile) {
  const std::string image = image_tools::cc1541_image(folder, "few.d81", 3);
  const std::string before = image_tools::read_bytes(image);
  struct Case {
    const char* name;
    ProviderErrorKind kind;
    // Null where only the kind is checked, not the wording.
    const char* message;
  } cases[] = {
      {"readme.txt", ProviderErrorKind::InvalidInput,
       "'readme.txt' does not name a CBM file type. Choose PRG, SEQ or USR, or give the name a "
       ".prg, .seq or .usr extension."},
      {"f2.prg", ProviderErrorKind::Conflict, "'F2' already exists in the image."},
      {"\xff.prg", ProviderErrorKind::InvalidInput,
       "A disk-image name must be text CBM DOS can encode."},
      {"ABCDEFGHIJKLMNOPQ.PRG", ProviderErrorKind::Other, nullptr},
  };
  // The image holds F0 to F2, so "f2.prg" collides once its extension is split off and its case
  // folded. The last name has 17 letters, one more than the 16 a CBM DOS name can have.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = images.open_write(at(image), c.name);
    // The refusal comes from open_write itself, before any byte has been sent.
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, c.kind);
    if (c.message != nullptr) {
      EXPECT_EQ(opened.error().message, c.message);
    }
  }

  // An upload that is aborted leaves nothing behind.
  auto opened = images.open_write(at(image), "LATER.PRG");
  ASSERT_TRUE(opened) << opened.error().message;
  // The staging file exists as soon as the upload is open, before the first write.
  EXPECT_EQ(staging_files(folder).size(), 1u);
  ASSERT_TRUE(opened->upload->write_all("partial"));
  auto left = opened->upload->abort();
  ASSERT_TRUE(left);
  EXPECT_FALSE(*left);
  // Destroys the upload before the checks, so they cover what its destructor does after an abort
  // as well.
  opened->upload.reset();
  EXPECT_EQ(image_tools::read_bytes(image), before);
  EXPECT_EQ(staging_files(folder), std::vector<std::string>{});

  // Identities that cannot be the provider's.
  const auto f0 = list(image)[0].id;
  // The location is a good one in both cases, so only the entry part of the identity can cause the
  // refusal.
  for (const char* bad : {"414", "4G"}) {
    auto read = images.open_read({f0.location, bad});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "Invalid disk-image entry identity");
  }
  auto foreign = images.list({{"local"}, image});
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().message, "Disk-image location belongs to a different provider");
  EXPECT_EQ(images.create_folder(at(image), "x").error().message,
            "A disk image cannot create a directory.");
  // The provider offers no starting places of its own; an image is reached by its path.
  EXPECT_EQ(images.roots().value(), std::vector<provider::ProviderLocation>{});

  // A change the disk layer refuses leaves the image too.
  auto gone = disk_edit::apply_edit(image, mutate::Delete{{'N', 'O', 'N', 'E'}});
  // This edit goes straight to the disk layer, past the provider's own checks, and names a file
  // the image does not hold.
  ASSERT_FALSE(gone);
  EXPECT_EQ(image_tools::read_bytes(image), before);
  EXPECT_EQ(staging_files(folder), std::vector<std::string>{});
}

TEST_F(CbmImage, AnImageReachedThroughALinkStaysBehindItsLink) {
  // The image and its link live in different folders, so a staging file left beside either one can
  // be found.
  fs::create_directory(folder + "/real");
  fs::create_directory(folder + "/links");
  const std::string image = image_tools::cc1541_image(folder + "/real", "disk.d64", 2);
  // Sets a known mode, so the check below can tell whether the edits carried it over to the image.
  ASSERT_EQ(::chmod(image.c_str(), 0640), 0);
  const std::string link = folder + "/links/disk.d64";
  fs::create_symlink(image, link);

  ASSERT_TRUE(import(link, "GAME.PRG", "bytes"));
  auto renamed = images.rename(find(link, "F0")->id, "FIRST");
  ASSERT_TRUE(renamed) << renamed.error().message;

  // An edit that put its result at the link's own path would turn the link into a plain file and
  // leave the real image unchanged.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), image);
  struct stat info {};
  ASSERT_EQ(::stat(image.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_TRUE(find(image, "GAME"));
  EXPECT_TRUE(find(image, "FIRST"));
  EXPECT_EQ(staging_files(folder + "/real"), std::vector<std::string>{});
  EXPECT_EQ(staging_files(folder + "/links"), std::vector<std::string>{});
}

TEST_F(CbmImage, EditsOfOneImageFromTwoThreadsAllLand) {
  const std::string image = image_tools::cc1541_image(folder, "shared.d81", 1);
  std::vector<std::thread> threads;
  for (const char* prefix : {"A", "B"}) {
    // The prefix is captured by value, because the loop variable moves on while the thread runs.
    // The provider and the image path are shared by both threads.
    threads.emplace_back([&, prefix] {
      for (int i = 0; i < 20; ++i) {
        const std::string name = std::string(prefix) + std::to_string(i) + ".PRG";
        auto imported = import(image, name, std::string(300, 'x'));
        EXPECT_TRUE(imported) << name << ": " << imported.error().message;
      }
    });
  }
  // The threads use locals of this test by reference, so they must end before it does.
  for (auto& thread : threads) thread.join();
  // One original file and twice 20 imports. If one edit were written over another from an older
  // copy of the image, the count would fall short.
  EXPECT_EQ(list(image).size(), 41u);
}

// Two programs importing into one image at once, as the workbench's File Manager tab and the
// File Manager's own window do: every file either reported as imported is in the image.
TEST_F(CbmImage, EditsOfOneImageFromTwoProcessesAllLand) {
  const std::string image = image_tools::cc1541_image(folder, "shared.d81", 1);
  // Gives 281 files with the original one, which stays under the 296 entries a D81 directory can
  // hold.
  constexpr int kEach = 140;
  std::vector<pid_t> children;
  for (const char* prefix : {"A", "B"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each child builds its own provider, so the two programs have only the file system in
      // common, and a lock held in memory could not keep their edits apart.
      cbm_image::CbmImageProvider own;
      std::string landed;
      for (int i = 0; i < kEach; ++i) {
        // Kept without the extension, because it is later compared with display names, which do
        // not carry the type.
        const std::string name = std::string(prefix) + std::to_string(i);
        auto opened = own.open_write({own.id(), image}, name + ".PRG");
        // The name is noted only after finish succeeds, so the list holds exactly the imports that
        // were reported as done.
        if (opened && opened->upload->write_all(std::string(100, 'x')) && opened->upload->finish())
          landed += name + "\n";
      }
      // Checks that fail in a child are lost to the parent, so the child hands over its result in
      // a file. It then leaves through _exit, which runs no destructors, and so its copy of the
      // fixture's temporary folder is not torn down while the parent still uses it.
      image_tools::write_bytes(folder + "/landed-" + prefix, landed);
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only for a child that exited by itself, so WIFEXITED comes first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> names;
  for (const auto& entry : list(image)) names.push_back(entry.display_name);
  std::size_t reported = 0;
  for (const char* prefix : {"A", "B"}) {
    std::istringstream landed(image_tools::read_bytes(folder + "/landed-" + prefix));
    for (std::string name; std::getline(landed, name); ++reported)
      EXPECT_NE(std::ranges::find(names, name), names.end()) << name << " was reported imported";
  }
  // Neither waits on an image the other is about to replace: none of them fails.
  EXPECT_EQ(reported, 2u * kEach);
  // Together with the check that each reported name is present, the exact total shows that nothing
  // landed without being reported: 280 imports and the one original file.
  EXPECT_EQ(names.size(), 2u * kEach + 1);
}

TEST_F(CbmImage, AProcessKilledDuringEditsLeavesAReadableImage) {
  const std::string image = image_tools::cc1541_image(folder, "killed.d81", 5);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cbm_image::CbmImageProvider own;
    // Has no end of its own; the child runs until the parent kills it.
    for (int i = 0;; ++i) {
      const provider::LocationId where{own.id(), image};
      // The names repeat after 50, and a name already in the image is refused, so the child adds
      // at most 50 files and cannot fill the disk.
      auto opened = own.open_write(where, "K" + std::to_string(i % 50) + ".PRG");
      if (opened && opened->upload->write_all(std::string(2000, 'k'))) {
        (void)opened->upload->finish();
      }
    }
  }
  // Let it get through a few edits, then end it wherever it is.
  for (int polls = 0; polls < 200 && list(image).size() < 8; ++polls) {
    // Waits until three imports have joined the five original files, but for no more than 200
    // rounds, so a stalled child cannot hang the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  // Waiting for the child makes sure it is gone before the image is examined, and leaves no zombie
  // behind.
  int status = 0;
  ::waitpid(child, &status, 0);
  auto listing = disk::read_image(image);
  ASSERT_TRUE(listing) << disk::fmt_image_error(listing.error());
  // A good directory is not enough: each file is read as well, which would expose an entry whose
  // data was not completely written.
  for (const auto& entry : listing->entries) {
    auto stream = disk::read_file(*listing, entry.name);
    EXPECT_TRUE(stream) << entry.display_name;
  }
  // The original five must survive; how many of the child's files landed depends on when the kill
  // came.
  EXPECT_GE(listing->entries.size(), 5u);
}

TEST_F(CbmImage, AnImageWrittenToDuringAnEditIsLeftAsTheWriterLeftIt) {
  const std::string image = image_tools::cc1541_image(folder, "emulated.d81", 2);
  // An emulator writing its sectors back in place, again and again, the same bytes.
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    char sector[256];
    while (!stop) {
      // Opened anew each round, because an edit that lands replaces the file at this path, and a
      // descriptor kept open would go on writing to the old one.
      platform::UniqueFd fd(::open(image.c_str(), O_RDWR | O_CLOEXEC));
      if (fd && ::pread(fd.get(), sector, sizeof sector, 0) == sizeof sector) {
        (void)::pwrite(fd.get(), sector, sizeof sector, 0);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  std::size_t landed = 0;
  for (int i = 0; i < 20; ++i) {
    auto imported = import(image, "E" + std::to_string(i) + ".PRG", std::string(500, 'e'));
    // Whether an import meets a write is a matter of timing, so both outcomes are accepted. A
    // failure must give the changed image as its reason.
    if (imported) {
      ++landed;
      continue;
    }
    EXPECT_EQ(imported.error().kind, ProviderErrorKind::Other);
    EXPECT_EQ(imported.error().message,
              "cannot replace disk image " + image + ": the image changed during the edit");
  }
  // Must come before the join, since the writer loops until it sees the flag.
  stop = true;
  writer.join();
  RecordProperty("imports_that_landed", static_cast<int>(landed));
  // Holds however the timing fell: an import that succeeded is in the image, and a refused one
  // left no entry.
  EXPECT_EQ(list(image).size(), 2 + landed);
  EXPECT_EQ(staging_files(folder), std::vector<std::string>{});
}

TEST(CbmImageNames, HostNamesSplitIntoCommodoreNamesAndTypes) {
  struct Case {
    const char* host;
    const char* name;
    std::optional<disk::DiskFileType> type;
  } cases[] = {
      {"GAME.PRG", "GAME", disk::DiskFileType::Prg},
      {"notes,s", "notes", disk::DiskFileType::Seq},
      {"data,U", "data", disk::DiskFileType::Usr},
      {"a.b.Seq", "a.b", disk::DiskFileType::Seq},
      {"x,p.usr", "x,p", disk::DiskFileType::Usr},
      {"readme.txt", "readme.txt", std::nullopt},
      {"odd,q", "odd,q", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // Only one suffix is taken off, the last: "x,p.usr" gives "x,p" and USR. An unknown suffix
    // stays in the name and yields no type. The case of the name is kept here.
    const auto split = cbm_image::split_host_name(c.host);
    EXPECT_EQ(split.name, c.name);
    EXPECT_EQ(split.type, c.type);
  }
  // Both spellings split into GAME with type PRG.
  EXPECT_TRUE(cbm_image::same_file_name("GAME.PRG", "GAME,P"));
  EXPECT_FALSE(cbm_image::same_file_name("GAME.PRG", "GAMES.PRG"));
  // Names that are not valid UTF-8 can still be compared: equal bytes match and different ones do
  // not.
  EXPECT_TRUE(cbm_image::same_file_name("\xff", "\xff"));
  EXPECT_FALSE(cbm_image::same_file_name("\xff", "\xfe"));
}

TEST(CbmImageErrors, DiskErrorsGetTheKindsCallersActOn) {
  struct Case {
    disk::DiskImageError error;
    ProviderErrorKind kind;
  } cases[] = {
      {disk::DuplicateFileName{"X"}, ProviderErrorKind::Conflict},
      {disk::UnsupportedFormat{"x"}, ProviderErrorKind::Unsupported},
      {disk::CannotStream{"x", "REL"}, ProviderErrorKind::Unsupported},
      {disk::InvalidImage{"x", "bad"}, ProviderErrorKind::InvalidInput},
      {disk::FileGone{}, ProviderErrorKind::NotFound},
      {disk::NoRoom{"x"}, ProviderErrorKind::Other},
      {disk::Io{"c", cbm::IoError::message(cbm::IoErrorKind::PermissionDenied, "no")},
       ProviderErrorKind::PermissionDenied},
      {disk::Io{"c", cbm::IoError::message(cbm::IoErrorKind::InvalidData, "no")},
       ProviderErrorKind::Other},
  };
  for (const auto& c : cases) {
    // For an Io error the inner kind decides: PermissionDenied is passed on, while InvalidData
    // becomes Other.
    const auto error = cbm_image::error_from_disk(c.error);
    EXPECT_EQ(error.kind, c.kind) << error.message;
    // The mapping picks a kind but keeps the disk layer's wording unchanged.
    EXPECT_EQ(error.message, disk::fmt_image_error(c.error));
  }
}

// Inside a job the listing read for one file serves the next only while the image file is as it
// was: an image written over between two files of the job is read again, and the second file
// comes out of the image as it is now; an image cut short fails the read.
TEST_F(CbmImage, AJobReadsAnImageAgainOnceSomethingElseWroteIt) {
  // Builds an image with cc1541 from the files in the order given and returns its bytes. The order
  // matters, since it decides where each file lies in the image.
  const auto make = [&](const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> arguments{"-q", "-n", "JOB"};
    for (const auto& [file, bytes] : files) {
      // The image name is part of the host name, so the two versions of "a" and "b" do not
      // overwrite each other.
      const std::string host = folder + "/" + name + "-" + file;
      image_tools::write_bytes(host, bytes);
      arguments.insert(arguments.end(), {"-f", file, "-w", host});
    }
    arguments.push_back(folder + "/" + name);
    // An ASSERT cannot be used here, because it returns without a value and this lambda returns a
    // string.
    EXPECT_EQ(image_tools::run("cc1541", arguments).status.exit_code, 0);
    return image_tools::read_bytes(folder + "/" + name);
  };
  const std::string a(300, 'a');
  const std::string old_image = make("old.d64", {{"a", a}, {"b", std::string(600, 'b')}});
  // B moves: a larger file comes first.
  const std::string new_image =
      make("new.d64", {{"c", std::string(4000, 'c')}, {"a", a}, {"b", std::string(900, 'B')}});
  // With equal sizes, the size of the file alone cannot reveal the change, and writing the new
  // image in place covers the old one completely.
  ASSERT_EQ(old_image.size(), new_image.size());
  const std::string image = folder + "/job.d64";
  struct Case {
    const char* what;
    std::function<void()> change;
    std::optional<std::string> b;  // none: the read fails
  } cases[] = {
      {"written over in place",
       [&] {
         // Opened without truncating, so it remains the same file at the same size and only its
         // contents change.
         const int fd = ::open(image.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, new_image.data(), new_image.size()), ssize_t(new_image.size()));
         ::close(fd);
       },
       std::string(900, 'B')},
      {"replaced by a rename",
       [&] {
         image_tools::write_bytes(folder + "/next.d64", new_image);
         // Here the path gets a different file, while the old one is never written to.
         ASSERT_EQ(::rename((folder + "/next.d64").c_str(), image.c_str()), 0);
       },
       std::string(900, 'B')},
      {"cut short", [&] { ASSERT_EQ(::truncate(image.c_str(), 1000), 0); }, std::nullopt},
  };
  const auto read = [&](const provider::ProviderEntry& entry) -> std::optional<std::string> {
    auto reader = images.open_read(entry.id);
    std::string bytes;
    // A failure to open and a failure while reading count alike, so a case does not depend on
    // which step notices the damage.
    if (!reader || !(*reader)->read_to_end(bytes)) return std::nullopt;
    return bytes;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    image_tools::write_bytes(image, old_image);
    // A listing is kept only for an image older than a tick of the file system's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // Declared inside the loop, so each case runs in a job of its own and starts without the
    // listing of the case before.
    const image_reuse::JobScope job;
    const auto first = find(image, "A");
    // Both entries are looked up before the change, so the second read uses an identity from the
    // old listing.
    const auto second = find(image, "B");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(read(*first), a);
    // Counted after the first read, so that the repeat below must leave the number as it is if the
    // listing is reused.
    const auto reads = cbm_image::image_reads();
    EXPECT_EQ(read(*first), a);
    EXPECT_EQ(cbm_image::image_reads(), reads) << "the listing was not kept";
    c.change();
    // Using the kept listing would look for B where the old image had it. The result must be the
    // 900 new bytes, or a failure for the image cut to 1000 bytes.
    EXPECT_EQ(read(*second), c.b);
    // Shows that the image was read again, so the right bytes did not come from the kept listing
    // by chance.
    EXPECT_GT(cbm_image::image_reads(), reads);
  }
}

}  // namespace
