// The Amiga image provider over fixture images in a host folder: entered from the folder by
// the host-folder provider's open and left again by parent, partitions shown as folders,
// identities decoded strictly, files read back byte for byte, every change refused.
#include "vessmer-file-manager/src/amiga_image/amiga_image.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "vessmer-disk/src/lib.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/tests/amiga_fixture.hpp"
#include "vessmer-file-manager/tests/local_fixture.hpp"

namespace amiga_image_test {

using amiga_fixture::Volume;
using provider::ProviderErrorKind;

// Drives AmigaImageProvider against images that Volume and write_rdsk build and the fixture class
// saves into a host folder. The tests open an image, walk it with list, open_folder and parent,
// read files, and compare whole identities, display texts and error messages. An identity is the
// host path, a separator, then L for the partition list, or D with an optional partition index and
// the path components. Two tests go through a router instead, so that entering an image from its
// host folder is covered as well.
const provider::ProviderId kAmiga{"amiga-image"};
// Kept as a string of its own because a hex escape has no fixed length: in "\x1fD" the D would be
// read as part of the number.
const std::string sep = "\x1f";

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // The i * 13 part repeats every 256 bytes and alone would make the 512-byte blocks identical.
  // Adding i / 511 shifts them: byte 0 is 0 but byte 512 is 1, so a swapped or repeated block
  // fails the comparison.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + i / 511) & 0xFF);
  return s;
}

// A floppy: the folder src/deep, a file of 40 KiB, a soft link, a Latin-1 name.
std::vector<char> floppy(std::uint8_t flags = 1) {
  Volume v(flags, 1760, "Work");
  const std::uint32_t src = v.folder(v.root(), "src");
  v.folder(src, "deep");
  // At 512 bytes a block this is 80 data blocks, past the 72 a header can list, so reading it back
  // has to follow an extension block.
  v.file(v.root(), "big.bin", pattern(40 * 1024));
  v.file(v.root(), "caf\xe9", "latin\n");
  v.soft_link(v.root(), "soft", "Work:src");
  // reseal returns a reference into v; returning by value copies the image before v goes out of
  // scope.
  return v.reseal();
}

// A hard disk of 4096 blocks: a Rigid Disk Block at `rdsk`, partition DH0 (blocks 128 to 383,
// an FFS volume) and Work (1024-byte blocks, DOS3).
std::vector<char> hard_disk(std::uint32_t rdsk, std::size_t partitions = 2) {
  std::vector<char> image(4096 * 512, 0);
  // At 64 blocks a cylinder, cylinders 2 to 5 are blocks 128 to 383, and cylinders 6 to 9 are
  // blocks 384 to 639.
  std::vector<amiga_fixture::PartitionSpec> parts{{"DH0", 2, 5, 128, 0x444F5301},
                                                  {"Work", 6, 9, 256, 0x444F5303}};
  // Cuts the list before it is written: 1 leaves DH0 alone, and 0 leaves a table without entries.
  parts.resize(partitions);
  amiga_fixture::write_rdsk(image, rdsk, parts, 64);
  // The volume is exactly as large as DH0 and numbers its blocks from its own start, so its root
  // is block 128 of the partition but block 256 of the disk.
  Volume v(1, 256, "System");
  v.folder(v.root(), "Devs");
  v.file(v.root(), "f", "partition data");
  const auto& b = v.reseal();
  // Only DH0 receives a filesystem. The blocks of Work stay zero, which is enough because that
  // partition is refused for its block size.
  std::copy(b.begin(), b.end(), image.begin() + 128 * 512);
  return image;
}

// Writes images into the host folder and turns provider results into plain values. The helpers
// return something, which rules out gtest's ASSERT macros in them, so they record a failure with
// EXPECT and hand back an empty value for the test to go on with.
class AmigaImages : public local_fixture::LocalFolder {
 protected:
  // Saving under a name already in use replaces the file; later tests rely on this to change an
  // image behind an existing identity.
  std::string put(std::string_view name, const std::vector<char>& image) {
    amiga_fixture::save(path(name), image);
    return path(name);
  }
  provider::ProviderLocation opened(const std::string& image) {
    auto location = amiga_image::open_image(kAmiga, image);
    EXPECT_TRUE(location) << (location ? "" : location.error().message);
    return location.value_or(provider::ProviderLocation{});
  }
  std::map<std::string, provider::ProviderEntry> listed(const provider::LocationId& location) {
    auto entries = images.list(location);
    EXPECT_TRUE(entries) << (entries ? "" : entries.error().message);
    std::map<std::string, provider::ProviderEntry> out;
    // Entries of equal name would collapse into one here, and looking up a missing name with []
    // yields a blank entry instead of failing. That is why the tests check a listing's size or
    // names before relying on it.
    for (auto& e : entries.value_or(std::vector<provider::ProviderEntry>{})) out[e.name] = e;
    return out;
  }
  std::string read_all(const provider::EntryId& entry) {
    auto reader = images.open_read(entry);
    EXPECT_TRUE(reader) << (reader ? "" : reader.error().message);
    std::string out;
    if (reader) {
      EXPECT_TRUE((*reader)->read_to_end(out));
    }
    return out;
  }
  amiga_image::AmigaImageProvider images;
};

// Follows one floppy down two folder levels and back up, comparing identities and display texts on
// the way.
TEST_F(AmigaImages, AFloppyOpensAtItsRootAndLeadsBackToItsFolder) {
  const std::string image = put("disk.adf", floppy());
  const provider::ProviderLocation root = opened(image);
  // D without an index marks a volume that fills the whole image.
  EXPECT_EQ(root.id, (provider::LocationId{kAmiga, image + sep + "D"}));
  EXPECT_EQ(root.name, "Work");
  EXPECT_EQ(root.display, image + " \u2014 Work: (FFS)");
  EXPECT_EQ(root.kind, provider::LocationKind::Image);
  EXPECT_EQ(root.capabilities, (provider::Capabilities{provider::LocationCapability::Browse,
                                                       provider::LocationCapability::Read}));
  auto up = images.parent(root.id);
  // parent returns an optional inside an expected: the first check is for failure, the second for
  // having no parent.
  ASSERT_TRUE(up && *up);
  EXPECT_EQ((*up)->id, here());

  auto entries = listed(root.id);
  // These are src, big.bin, the Latin-1 name and soft. The folder deep lies inside src and must
  // not show here.
  ASSERT_EQ(entries.size(), 4u);
  const provider::ProviderEntry& big = entries["big.bin"];
  EXPECT_EQ(big.kind, provider::EntryKind::File);
  EXPECT_EQ(big.type_label, "Amiga file");
  EXPECT_EQ(big.size, 40u * 1024);
  // 252,460,800 is the number of seconds from 1970 to the start of 1978, where Amiga dates begin.
  // The fixture stores 7000 days, 600 minutes and 125 fiftieths of a second; the last is 2.5
  // seconds, of which the whole 2 count.
  EXPECT_EQ(big.modified, provider::Clock::time_point(
                              std::chrono::seconds(252'460'800 + 7000 * 86'400 + 600 * 60 + 2)));
  EXPECT_FALSE(big.hidden);
  EXPECT_EQ(read_all(big.id), pattern(40 * 1024));
  const provider::ProviderEntry& soft = entries["soft"];
  EXPECT_EQ(soft.kind, provider::EntryKind::Symlink);
  EXPECT_EQ(soft.type_label, "Amiga link");
  EXPECT_EQ(entries["src"].kind, provider::EntryKind::Directory);
  EXPECT_EQ(entries["src"].type_label, std::nullopt);
  // A Latin-1 name shows as é and keeps its stored byte in the identity.
  const provider::ProviderEntry& latin = entries["caf\xc3\xa9"];
  EXPECT_EQ(latin.display_name, "caf\xc3\xa9");
  EXPECT_EQ(latin.id.opaque, "caf\xe9");
  EXPECT_EQ(read_all(latin.id), "latin\n");

  auto src = images.open_folder(entries["src"].id);
  ASSERT_TRUE(src) << src.error().message;
  EXPECT_EQ(src->id.opaque, image + sep + "D" + sep + "src");
  EXPECT_EQ(src->display, image + " \u2014 Work:src (FFS)");
  // Goes through open where the step above used open_folder, so both ways into a folder are
  // exercised.
  auto deep = images.open(listed(src->id)["deep"].id);
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->name, "deep");
  EXPECT_EQ(deep->display, image + " \u2014 Work:src/deep (FFS)");
  auto back = images.parent(deep->id);
  ASSERT_TRUE(back && *back);
  EXPECT_EQ((*back)->id, src->id);
  // location rebuilds the description from the identity alone, and it must equal what open
  // returned, display text included.
  auto again = images.location(deep->id);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *deep);

  struct Refusal {
    provider::EntryId entry;
    std::string message;
  };
  // The soft link leads to a folder, yet the message names the link itself and not its target.
  for (const Refusal& r : {Refusal{soft.id, "'soft' is not a file."},
                           Refusal{entries["src"].id, "'src' is not a file."}}) {
    auto reader = images.open_read(r.entry);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error(),
              (provider::ProviderError{ProviderErrorKind::InvalidInput, r.message}));
  }
  auto not_folder = images.open_folder(big.id);
  ASSERT_FALSE(not_folder);
  EXPECT_EQ(not_folder.error().message, "'big.bin' is not a folder.");
}

TEST_F(AmigaImages, PartitionsAreFoldersAndOnlyFiveHundredTwelveByteBlocksOpen) {
  struct Case {
    const char* what;
    std::uint32_t rdsk;
    std::size_t partitions;
    const char* display;  // nothing: read as one whole-image volume
  };
  // Blocks 15 and 16 lie on either side of the search limit: a table in block 15 is found, while
  // one in block 16 is passed over and the image is read as a volume.
  for (const Case c :
       {Case{"block 15", 15, 2, " \u2014 2 partitions"},
        Case{"one partition", 0, 1, " \u2014 1 partition"}, Case{"block 16", 16, 2, nullptr}}) {
    SCOPED_TRACE(c.what);
    std::vector<char> image = hard_disk(c.rdsk, c.partitions);
    if (c.display == nullptr) {
      // The same disk as a floppy-style whole-image volume, the table beyond the first 16.
      std::vector<char> whole = floppy();
      // Carries over the Rigid Disk Block and both PART blocks, 16 to 18. The fixture gives out
      // blocks from 882 upward here, so nothing the volume uses is overwritten.
      std::copy(image.begin() + 16 * 512, image.begin() + 19 * 512, whole.begin() + 16 * 512);
      image = whole;
    }
    const std::string disk = put("work.hdf", image);
    const provider::ProviderLocation top = opened(disk);
    if (c.display == nullptr) {
      EXPECT_EQ(top.display, disk + " \u2014 Work: (FFS)");
      continue;
    }
    EXPECT_EQ(top.id.opaque, disk + sep + "L");
    EXPECT_EQ(top.name, "work.hdf");
    EXPECT_EQ(top.display, disk + c.display);
    auto parts = images.list(top.id);
    ASSERT_TRUE(parts) << parts.error().message;
    ASSERT_EQ(parts->size(), c.partitions);
    EXPECT_EQ((*parts)[0].name, "DH0");
    EXPECT_EQ((*parts)[0].id.opaque, "0");
    EXPECT_EQ((*parts)[0].type_label, "DOS1 partition");
    // Cylinders 2 to 5 inclusive are four, and four times 64 blocks is 256.
    EXPECT_EQ((*parts)[0].size, 256u * 512);
    EXPECT_EQ((*parts)[0].kind, provider::EntryKind::Directory);
    if (c.partitions == 2) {
      // 256 words of four bytes make 1024. The block size appears in this label but not in that of
      // DH0, which has the usual 512.
      EXPECT_EQ((*parts)[1].type_label, "DOS3 partition, 1024 B blocks");
      auto refused = images.open_folder((*parts)[1].id);
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error(),
                (provider::ProviderError{ProviderErrorKind::Unsupported,
                                         "Partition 'Work' uses 1024-byte filesystem blocks, and "
                                         "only 512-byte blocks can be read yet."}));
    }
    auto system = images.open_folder((*parts)[0].id);
    ASSERT_TRUE(system) << system.error().message;
    // Once inside, the display shows the volume's own name, System, and no longer the partition's
    // name, DH0.
    EXPECT_EQ(system->display, disk + " \u2014 System: (FFS)");
    EXPECT_EQ(read_all({system->id, "f"}), "partition data");
    auto devs = images.open_folder({system->id, "Devs"});
    ASSERT_TRUE(devs);
    EXPECT_EQ(devs->id.opaque, disk + sep + "D0" + sep + "Devs");
    // Devs → the partition's root → the partition list → the host folder.
    std::vector<provider::LocationId> chain;
    // Climbs until a location belongs to another provider, which is the host folder. The assertion
    // ends the test if a step fails or has no parent.
    for (provider::LocationId at = devs->id; at.provider == kAmiga;) {
      auto up = images.parent(at);
      ASSERT_TRUE(up && *up);
      at = (*up)->id;
      chain.push_back(at);
    }
    EXPECT_EQ(chain, (std::vector<provider::LocationId>{system->id, top.id, here()}));
    auto partition = images.open_read((*parts)[0].id);
    ASSERT_FALSE(partition);
    EXPECT_EQ(partition.error().message, "A partition is not a file.");
  }
}

// An identity can outlive the image it was made for. Here the file is replaced under the same name
// between uses, and the error has to say what changed.
TEST_F(AmigaImages, StoredLocationsMeetTheImageAsItIsNow) {
  const std::string disk = put("work.hdf", hard_disk(1));
  // Both identities are put together by hand, without opening the image, the way a stored one
  // would come back.
  const provider::LocationId second{kAmiga, disk + sep + "D1"};
  const provider::LocationId first{kAmiga, disk + sep + "D0"};
  // Only partition 0 is left now, so index 1 points past the end of the table.
  put("work.hdf", hard_disk(1, 1));
  auto gone = images.list(second);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), (provider::ProviderError{ProviderErrorKind::NotFound,
                                                   "That partition is no longer in the image."}));
  // A floppy has no partition table, so neither a partition identity nor the list identity fits
  // any more; each gets a message of its own.
  put("work.hdf", floppy());
  auto layout = images.list(first);
  ASSERT_FALSE(layout);
  EXPECT_EQ(layout.error().message, "This image no longer has the layout it was opened with.");
  auto table = images.list({kAmiga, disk + sep + "L"});
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().message, "This image no longer has a partition table.");

  // The table is found but holds nothing. That is refused on opening and not shown as an empty
  // list.
  put("empty.hdf", hard_disk(1, 0));
  auto none = amiga_image::open_image(kAmiga, path("empty.hdf"));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), (provider::ProviderError{
                              ProviderErrorKind::Unsupported,
                              path("empty.hdf") + " has a partition table with no partitions."}));
}

TEST_F(AmigaImages, IdentitiesAreDecodedStrictly) {
  struct Case {
    std::string opaque;
    std::optional<amiga_image::AmigaTarget> target;  // nothing: invalid
  };
  // L with more text behind it is invalid, and what follows D must be a number in range:
  // 4294967296 is 2^32 and is turned down, while +1 is accepted as 1. An empty component between
  // two separators is kept, and the raw byte of a Latin-1 name comes through unchanged.
  const Case cases[] = {
      {"/i.hdf" + sep + "L", amiga_image::AmigaTarget{.partition_list = true}},
      {"/i.hdf" + sep + "Lx", std::nullopt},
      {"/i.hdf" + sep + "X", std::nullopt},
      {"/i.hdf" + sep, std::nullopt},
      {"/i.hdf", std::nullopt},
      {"/i.hdf" + sep + "D-1", std::nullopt},
      {"/i.hdf" + sep + "D4294967296", std::nullopt},
      {"/i.hdf" + sep + "D+1", amiga_image::AmigaTarget{.partition = 1}},
      {"/i.hdf" + sep + "D", amiga_image::AmigaTarget{}},
      {"/i.hdf" + sep + "D2" + sep + "Devs" + sep + sep + "K",
       amiga_image::AmigaTarget{.partition = 2, .components = {"Devs", "", "K"}}},
      {"/i.adf" + sep + "D" + sep + "caf\xe9", amiga_image::AmigaTarget{.components = {"caf\xe9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opaque);
    auto decoded = amiga_image::decode_location(kAmiga, {kAmiga, c.opaque});
    if (!c.target) {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error(),
                (provider::ProviderError{ProviderErrorKind::InvalidInput,
                                         "Invalid Amiga-image location identity"}));
      continue;
    }
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->target, *c.target);
  }
  // A wrong provider has its own message, which tells it apart from a malformed identity.
  auto foreign = images.list({provider::ProviderId{"cbm-image"}, "/i.d64"});
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().message, "Amiga-image location belongs to a different provider");
  // The length is passed because a C string would end at the embedded zero byte. The rest of the
  // identity is well formed, so the zero byte alone causes the refusal.
  auto nul = amiga_image::decode_location(kAmiga, {kAmiga, std::string("/a\0b", 4) + sep + "D"});
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().kind, ProviderErrorKind::InvalidInput);
}

TEST_F(AmigaImages, EveryChangeIsRefused) {
  // This has no separator and so is not a valid identity. The calls still answer Unsupported,
  // which shows that a change is refused whatever location it names.
  const provider::LocationId any{kAmiga, "whatever"};
  const provider::EntryId entry{any, "x"};
  // Generic because the calls return different value types. A call that succeeded becomes nullopt
  // and fails the first assertion in the loop below.
  auto failure = [](const auto& result) -> std::optional<provider::ProviderError> {
    if (result) return std::nullopt;
    return result.error();
  };
  const std::pair<std::optional<provider::ProviderError>, const char*> cases[] = {
      {failure(images.create_folder(any, "n")), "create a folder"},
      {failure(images.create_file(any, "n")), "create a file"},
      {failure(images.rename(entry, "n")), "rename anything"},
      {failure(images.delete_entry(entry, true, true)), "delete anything"},
      {failure(images.open_write(any, "n")), "have files copied into it"},
      {failure(images.move_within(entry, any, "n")), "move anything"},
  };
  for (const auto& [result, words] : cases) {
    ASSERT_TRUE(result);
    EXPECT_EQ(*result,
              (provider::ProviderError{
                  ProviderErrorKind::Unsupported,
                  std::string("An Amiga image is read-only here, so it cannot ") + words + "."}));
  }
  // The provider offers no starting places of its own; its locations are reached by opening an
  // image.
  auto roots = images.roots();
  ASSERT_TRUE(roots);
  EXPECT_TRUE(roots->empty());
}

TEST_F(AmigaImages, DatesBeyondTheHostClockShowNoTime) {
  Volume v(1, 40);
  const std::uint32_t f = v.file(v.root(), "late", "x");
  // Sets the day count to 2,147,483,647, more than five million years. It comes before reseal, so
  // the checksum is right and only the date is out of reach; the file must still be listed.
  v.poke(f, 420, 0x7FFFFFFF);
  const std::string image = put("late.adf", v.reseal());
  auto entries = listed(opened(image).id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries["late"].modified, std::nullopt);
}

// A host folder's images are entered through the host-folder provider, whatever the case of
// their extension, and every router holds both image providers from its start.
TEST_F(AmigaImages, HostFoldersEnterTheirImages) {
  local::LocalServices services;
  services.no_trash = true;
  auto local = std::make_shared<local::LocalProvider>(local_fixture::kLocal, std::move(services));
  router::ProviderRouter router(local);
  // Only the local provider was handed in; the router added the two image providers itself.
  EXPECT_TRUE(router.contains(kAmiga));
  const provider::ProviderId cbm{std::string(cbm_image::kProviderId)};
  EXPECT_TRUE(router.contains(cbm));

  ASSERT_TRUE(disk::create_new_image(disk::DiskFormat::D64, "GAME", "01", path("GAME.D64")));
  auto commodore = router.open(entry("GAME.D64"));
  ASSERT_TRUE(commodore) << commodore.error().message;
  EXPECT_EQ(commodore->id.provider, cbm);
  auto out = router.parent(commodore->id);
  ASSERT_TRUE(out && *out);
  EXPECT_EQ((*out)->id, here());
  // The extension alone sends this file to the image provider, which then fails on the contents.
  // The message must still name the file.
  write("broken.d81", "not an image");
  auto broken = router.open(entry("broken.d81"));
  ASSERT_FALSE(broken) << "a file that is no image is refused by the image's provider";
  EXPECT_NE(broken.error().message.find("broken.d81"), std::string::npos) << broken.error().message;

  // The three names vary both the extension and its letter case. Flags 0 give OFS, while 3 sets
  // the FFS and international bits, shown as FFS+INTL.
  put("game.Hdf", hard_disk(3));
  put("disk.hardfile", floppy(0));
  put("work.ADF", floppy(3));
  write("notes.d71", "x");
  struct Case {
    const char* name;
    const char* display;  // after the path
  };
  for (const Case c :
       {Case{"game.Hdf", " \u2014 2 partitions"}, Case{"disk.hardfile", " \u2014 Work: (OFS)"},
        Case{"work.ADF", " \u2014 Work: (FFS+INTL)"}}) {
    SCOPED_TRACE(c.name);
    auto entered = router.open(entry(c.name));
    ASSERT_TRUE(entered) << entered.error().message;
    EXPECT_EQ(entered->id.provider, kAmiga);
    EXPECT_EQ(entered->display, path(c.name) + c.display);
    auto back = router.parent(entered->id);
    ASSERT_TRUE(back && *back);
    EXPECT_EQ((*back)->id, here());
  }
  // Unlike d81, the extension d71 does not lead to an image provider, so the plain refusal for a
  // file comes back.
  auto text = router.open(entry("notes.d71"));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, "Cannot browse as a directory: " + path("notes.d71"));
  ::mkdir(path("dir.adf").c_str(), 0700);
  // A real folder wins over its image-like name and opens as a host folder.
  auto folder = router.open(entry("dir.adf"));
  ASSERT_TRUE(folder) << folder.error().message;
  EXPECT_EQ(folder->id, at(path("dir.adf")));
}

// Inside a job what was read of an image for one file serves the next only while the image file
// is as it was: a floppy written over between two files of the job is read again, and the
// second file comes out of the floppy as it is now; one cut short fails the read.
TEST_F(AmigaImages, AJobReadsAnImageAgainOnceSomethingElseWroteIt) {
  // In the plain image the header of a is block 882 and that of b is 884. In the moved one c takes
  // 882 to 945, a header and 63 data blocks of 488 bytes, which puts a at 946 and b at 948. A
  // remembered layout would look for b inside c.
  const auto make = [](bool moved) {
    Volume v(0, 1760, "Job");
    // A large file made first moves the other two to other blocks.
    if (moved) v.file(v.root(), "c", pattern(30 * 1024));
    v.file(v.root(), "a", "first");
    v.file(v.root(), "b", moved ? pattern(5000) : std::string("second"));
    return v.reseal();
  };
  struct Case {
    const char* what;
    bool cut;
  } cases[] = {{"written over", false}, {"cut short", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = put("job.adf", make(false));
    // What a job reads is kept only for an image older than a tick of the file system's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // Lives until the end of the loop pass, so the two cases do not share what a job kept.
    const image_reuse::JobScope job;
    auto entries = listed(opened(image).id);
    ASSERT_TRUE(entries.contains("a") && entries.contains("b"));
    EXPECT_EQ(read_all(entries["a"].id), "first");
    // Taken after a has been read once, so the repeated read must leave the count as it is, served
    // from what the job kept.
    const auto reads = amiga_disk::layout_reads();
    EXPECT_EQ(read_all(entries["a"].id), "first");
    EXPECT_EQ(amiga_disk::layout_reads(), reads) << "nothing was kept";
    if (c.cut) {
      // Keeps 600 of the 1760 blocks, which cuts off the root at block 880.
      ASSERT_EQ(::truncate(image.c_str(), 600 * 512), 0);
      auto reader = images.open_read(entries["b"].id);
      std::string bytes;
      // The failure may come from opening or from reading; either one passes.
      EXPECT_FALSE(reader && (*reader)->read_to_end(bytes)) << bytes;
    } else {
      put("job.adf", make(true));
      // The identity from the earlier listing still works because it holds the file's name and not
      // a block number.
      EXPECT_EQ(read_all(entries["b"].id), pattern(5000));
    }
    EXPECT_GT(amiga_disk::layout_reads(), reads);
  }
}

// Whatever the listing calls a disk image opens as one, and nothing else does: a name that is
// only a full stop and an extension is a hidden file with no extension, in the listing and
// when opened.
TEST_F(AmigaImages, TheListingAndOpeningAgreeOnWhatIsAnImage) {
  router::ProviderRouter router(std::make_shared<local::LocalProvider>(local_fixture::kLocal));
  const std::pair<const char*, disk::DiskFormat> commodore[] = {{"GAME.D64", disk::DiskFormat::D64},
                                                                {".d64", disk::DiskFormat::D64},
                                                                {".D81", disk::DiskFormat::D81}};
  // Made under a name with an extension, as the library asks, then named.
  for (const auto& [name, format] : commodore) {
    // GAME.D64 and .d64 are both made as made.d64; the rename frees that name before it is needed
    // again.
    const std::string made = path(format == disk::DiskFormat::D64 ? "made.d64" : "made.d81");
    ASSERT_TRUE(disk::create_new_image(format, "GAME", "01", made)) << name;
    ASSERT_EQ(::rename(made.c_str(), path(name).c_str()), 0) << name;
  }
  for (const char* name : {"work.adf", ".adf", ".hdf", ".hardfile"}) put(name, floppy());
  auto listed = router.list(here());
  ASSERT_TRUE(listed) << listed.error().message;
  // Three Commodore names and four Amiga ones. Hidden files are part of the listing.
  ASSERT_EQ(listed->size(), 7u);
  for (const provider::ProviderEntry& entry : *listed) {
    SCOPED_TRACE(entry.name);
    // This holds for GAME.D64 and work.adf; the other five names begin with a full stop.
    const bool image = !entry.name.starts_with('.');
    EXPECT_EQ(entry.kind == provider::EntryKind::DiskImage, image);
    auto opened = router.open(entry.id);
    if (image) {
      ASSERT_TRUE(opened) << opened.error().message;
      EXPECT_EQ(opened->kind, provider::LocationKind::Image);
    } else {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error().message, "Cannot browse as a directory: " + path(entry.name));
    }
  }
}

}  // namespace amiga_image_test
