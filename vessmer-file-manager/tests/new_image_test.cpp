// New disk images in a host folder: the extension the format asks for, nothing existing
// overwritten (a dangling link counts), the creators' refusals with their kinds.
#include <gtest/gtest.h>

#include <filesystem>

#include "vessmer-disk/src/lib.hpp"
#include "vessmer-file-manager/src/local/names.hpp"
#include "vessmer-file-manager/src/local/new_image.hpp"
#include "vessmer-file-manager/tests/image_tools.hpp"
#include "vessmer-file-manager/tests/local_fixture.hpp"

namespace {

using local::NewImageFormat;
using provider::ProviderErrorKind;
namespace fs = std::filesystem;

// Fixture that creates images in a temporary host folder by calling the creator directly, without
// router or approval. Each test looks at the returned entry or error, and then at the folder
// itself to see what was written or left alone.
class NewImage : public local_fixture::LocalFolder {
 protected:
  // The defaults are a valid disk name and id, so a case that passes just a name and a format can
  // fail for no other reason than those two.
  provider::ProviderResult<provider::ProviderEntry> create(std::string_view name,
                                                           NewImageFormat format,
                                                           std::string_view disk_name = "WORK",
                                                           std::string_view disk_id = "01",
                                                           std::uint8_t file_system = 0) {
    return local::create_disk_image(local_fixture::kLocal, here(), name, format, disk_name, disk_id,
                                    file_system);
  }
};

// The names mix upper and lower case on purpose: 'GAMES.D81' and 'work.Adf' must be accepted, so
// the extension check has to ignore case, and the entry's id must keep the name as typed.
TEST_F(NewImage, EachFormatMakesAnImageItsReadersOpen) {
  struct Case {
    const char* name;
    NewImageFormat format;
    const char* label;
  } cases[] = {{"GAMES.D81", NewImageFormat::D81, "D81 image"},
               {"games.d64", NewImageFormat::D64, "D64 image"},
               {"work.Adf", NewImageFormat::Adf, "ADF image"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = create(c.name, c.format);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(made->kind, provider::EntryKind::DiskImage);
    EXPECT_EQ(made->type_label, c.label);
    EXPECT_EQ(made->id, entry(c.name));
    // The D64 and D81 images are read back with the disk library to prove that they open, carry
    // the given name and start out empty. For ADF the test stops at the entry's kind and label.
    if (c.format != NewImageFormat::Adf) {
      auto listing = disk::read_image(path(c.name));
      ASSERT_TRUE(listing) << disk::fmt_image_error(listing.error());
      EXPECT_EQ(listing->disk_name, "WORK");
      EXPECT_TRUE(listing->entries.empty());
    }
  }
}

TEST_F(NewImage, RefusalsComeBeforeAnythingIsWritten) {
  write("taken.d64", "mine");
  // The link points at a name that does not exist. A check that follows links would find nothing
  // there and take 'dangling.d81' for free, so the creator has to notice the link itself.
  fs::create_symlink(path("nowhere"), path("dangling.d81"));
  // Each row breaks one rule and leaves the rest valid, so the message shows which check refused
  // it. 'games.adf2' guards against accepting an extension that merely begins with the right one,
  // and a disk name of two spaces must count as empty.
  struct Case {
    const char* name;
    NewImageFormat format;
    const char* disk_name;
    ProviderErrorKind kind;
    std::string message;
  } cases[] = {
      {"games.d64", NewImageFormat::D81, "WORK", ProviderErrorKind::InvalidInput,
       "The filename must end in '.d81'."},
      {"games", NewImageFormat::D64, "WORK", ProviderErrorKind::InvalidInput,
       "The filename must end in '.d64'."},
      {"games.adf2", NewImageFormat::Adf, "WORK", ProviderErrorKind::InvalidInput,
       "The filename must end in '.adf'."},
      {"taken.d64", NewImageFormat::D64, "WORK", ProviderErrorKind::Conflict,
       "'" + path("taken.d64") + "' already exists; nothing was overwritten."},
      {"dangling.d81", NewImageFormat::D81, "WORK", ProviderErrorKind::Conflict,
       "'" + path("dangling.d81") + "' already exists; nothing was overwritten."},
      {"empty.adf", NewImageFormat::Adf, "  ", ProviderErrorKind::InvalidInput,
       "The disk name must not be empty."},
      {"a/b.d64", NewImageFormat::D64, "WORK", ProviderErrorKind::InvalidInput,
       std::string(local::kNameRefusal)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = create(c.name, c.format, c.disk_name);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind, c.kind);
    EXPECT_EQ(made.error().message, c.message);
  }
  // The loop checks what was reported; these lines check the folder. The existing file keeps its
  // content, the link is still a link, and the refused ADF left no file behind.
  EXPECT_EQ(read("taken.d64"), "mine");
  EXPECT_TRUE(fs::is_symlink(path("dangling.d81")));
  EXPECT_FALSE(local_fixture::exists(path("empty.adf")));

  // A bad disk id is refused as invalid input too. Just the kind is compared here, not the
  // wording.
  auto bad_name = create("bad.d64", NewImageFormat::D64, "WORK", "TOO LONG");
  ASSERT_FALSE(bad_name);
  EXPECT_EQ(bad_name.error().kind, ProviderErrorKind::InvalidInput);

  // The name has the wrong extension and the disk name is empty, yet the answer must be about the
  // drives list. The location therefore has to be checked before the name and the labels.
  auto drives = local::create_disk_image(local_fixture::kLocal,
                                         {local_fixture::kLocal, std::string(local::kDrives)},
                                         "x.txt", NewImageFormat::D64, "", "", 0);
  ASSERT_FALSE(drives);
  EXPECT_EQ(drives.error().message, "This PC only lists drives.");
}

}  // namespace
