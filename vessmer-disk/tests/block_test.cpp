// Geometries, opening image files by extension and size, location checks and block access,
// the write-back of changed blocks, and the text dump.
#include "fixture.hpp"

#include "vessmer-disk/src/cbm/disk/block.hpp"

#include <unistd.h>

namespace cbm {
namespace block_test {

using namespace testing;

// Each type lists its plain size first, then the same geometry with an error table of one byte per
// block. For 683 blocks that is 683 * 256 = 174848, and 174848 + 683 = 175531.
TEST(GeometryTest, EightGeometriesBySize) {
  struct Case {
    DiskType type;
    std::size_t index;
    std::size_t blocks;
    std::size_t size;
  };
  const Case cases[] = {
      {DiskType::D64, 0, 683, 174848},  {DiskType::D64, 1, 683, 175531},
      {DiskType::D64, 2, 768, 196608},  {DiskType::D64, 3, 768, 197376},
      {DiskType::D71, 0, 1366, 349696}, {DiskType::D71, 1, 1366, 351062},
      {DiskType::D81, 0, 3200, 819200}, {DiskType::D81, 1, 3200, 822400},
  };
  for (const auto& c : cases) {
    const Geometry& g = geometries_of(c.type)[c.index];
    EXPECT_EQ(g.block_count(), c.blocks);
    EXPECT_EQ(g.image_size(), c.size);
  }
  const auto& d71 = layout_of(DiskType::D71);
  // The layout is indexed by track number. The second side repeats the first 35 tracks on, so
  // track 36 has the 21 sectors of track 1, track 53 the 19 of track 18 and track 70 the 17 of
  // track 35.
  EXPECT_EQ(d71.tracks[36].sectors, 21);
  EXPECT_EQ(d71.tracks[53].sectors, 19);
  EXPECT_EQ(d71.tracks[70].sectors, 17);
}

TEST(GeometryTest, SystemBlocksOfEachLayout) {
  EXPECT_EQ(layout_of(DiskType::D64).system_blocks(), (std::vector<Location>{{18, 0}, {18, 1}}));
  const auto d71 = layout_of(DiskType::D71).system_blocks();
  // Two blocks on track 18 plus all 19 sectors of track 53 make 21, which is why index 2 is (53,0)
  // and the last is (53,18).
  ASSERT_EQ(d71.size(), 21u);
  EXPECT_EQ(d71[2], (Location{53, 0}));
  EXPECT_EQ(d71.back(), (Location{53, 18}));
  EXPECT_EQ(layout_of(DiskType::D81).system_blocks(),
            (std::vector<Location>{{40, 0}, {40, 1}, {40, 2}, {40, 3}}));
}

TEST(GeometryTest, LocationTexts) {
  // Track and sector print in decimal, the byte offset in two hex digits.
  EXPECT_EQ(to_text(Location{18, 0}), "(18,0)");
  EXPECT_EQ(to_text(SectorPosition{18, 1, 2}), "(18,1@0x02)");
}

TEST(OpenImageTest, ExtensionFixesTheTypeOtherwiseEachIsTried) {
  Scratch scratch;
  struct Case {
    std::string name;
    std::size_t size;
    std::optional<DiskType> opens_as;
  };
  // The extension matches in either case. Names with another extension or none go by size, and
  // 822400 is a D81 with its error table. 1000 bytes fit no geometry, u.d64 has the size of a D71
  // but its extension rules that out, and the last file is larger than the largest image.
  const Case cases[] = {
      {"x.D64", 174848, DiskType::D64}, {"x.bin", 174848, DiskType::D64},
      {"y", 349696, DiskType::D71},     {"z.d81", 822400, DiskType::D81},
      {"w", 1000, std::nullopt},        {"v.d64", 1000, std::nullopt},
      {"u.d64", 349696, std::nullopt},  {"t", kLargestImage + 256, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string path = scratch.file(c.name);
    // The content is all zeros, so a successful open here rests on name and size alone.
    testing::write_file(path, Bytes(c.size, 0));
    auto disk = open_image(path, false);
    if (c.opens_as) {
      ASSERT_TRUE(disk.has_value()) << c.name;
      EXPECT_EQ((*disk)->native_layout().type, *c.opens_as) << c.name;
    } else {
      EXPECT_EQ(code_of(disk), DiskError::InvalidLayout) << c.name;
    }
  }
  // A file that is not there is an operating system error: it has a kind but no disk code, unlike
  // the layout errors above.
  auto missing = open_image(scratch.file("none.d64"), false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound);
  EXPECT_EQ(code_of(missing), std::nullopt);
}

TEST(OpenImageTest, GarbledHeaderOpensUnformatted) {
  Scratch scratch;
  const std::string path = scratch.file("a.d71");
  testing::write_file(path, Bytes(349696, 0));
  // The size fits a D71, so opening succeeds; the missing format shows only when something that
  // depends on the header is asked for.
  auto disk = open_image(path, false);
  ASSERT_TRUE(disk.has_value());
  EXPECT_EQ(code_of((*disk)->header()), DiskError::Unformatted);
  EXPECT_EQ(code_of((*disk)->layout()), DiskError::Unformatted);
  EXPECT_EQ(code_of((*disk)->bam()), DiskError::Unformatted);
  // Read-only is tested before formatted-ness.
  EXPECT_EQ(code_of((*disk)->header_mut()), DiskError::ReadOnly);
}

TEST(BlockDeviceTest, LocationChecks) {
  // Index 2 is the 40-track geometry without an error table: 768 blocks, five tracks of 17 more
  // than the 683 of 35 tracks.
  const auto forty = geometries_of(DiskType::D64)[2];
  auto d35 = open_d64(ImageStorage::from_bytes(Bytes(174848, 0)));
  auto d40 = open_d64(ImageStorage::from_bytes(Bytes(forty.image_size(), 0)));
  ASSERT_TRUE(d35 && d40);
  const auto dev35 = (*d35)->block_device();
  const auto dev40 = (*d40)->block_device();
  struct Case {
    const SharedDevice* device;
    Location at;
    std::optional<DiskError> error;
  };
  // Tracks count from 1 and sectors from 0. Track 18 has 19 sectors, so 18 is the last one there,
  // and track 40 ends at sector 16. Track 36 exists on the larger image only.
  const Case cases[] = {
      {&dev35, {0, 0}, DiskError::InvalidLocation},
      {&dev35, {36, 0}, DiskError::InvalidLocation},
      {&dev35, {18, 19}, DiskError::InvalidLocation},
      {&dev35, {18, 18}, std::nullopt},
      {&dev40, {36, 0}, std::nullopt},
      {&dev40, {40, 16}, std::nullopt},
      {&dev40, {41, 0}, DiskError::InvalidLocation},
  };
  for (const auto& c : cases) {
    auto view = (*c.device)->sector(c.at);
    EXPECT_EQ(code_of(view), c.error) << to_text(c.at);
    if (view) {
      EXPECT_EQ(view->size(), kBlockSize);
    }
  }
  // Writing is refused as read-only before the location is looked at.
  EXPECT_EQ(code_of(dev35->sector_mut({0, 0})), DiskError::ReadOnly);
  // An image built from bytes is read-only, so flushing and asking for a writable error table fail
  // as well, even with nothing changed.
  EXPECT_EQ(code_of(dev35->flush()), DiskError::ReadOnly);
  EXPECT_EQ(code_of(dev35->error_table_mut()), DiskError::ReadOnly);
  EXPECT_EQ(code_of(dev35->check_writable()), DiskError::ReadOnly);
}

TEST(BlockDeviceTest, ErrorTableFollowsTheData) {
  Bytes bytes(175531, 0);
  // The table starts right after the 683 data blocks, at offset 174848. Its first byte belongs to
  // block 0 and the last byte of the file to block 682.
  bytes[174848] = 0x05;
  bytes.back() = 0x0B;
  auto with = open_d64(ImageStorage::from_bytes(bytes));
  auto without = open_d64(ImageStorage::from_bytes(Bytes(174848, 0)));
  ASSERT_TRUE(with && without);
  auto table = (*with)->block_device()->error_table();
  ASSERT_TRUE(table && *table);
  EXPECT_EQ((*table)->size(), 683u);
  EXPECT_EQ((**table)[0], 0x05);
  EXPECT_EQ((**table)[682], 0x0B);
  // Having no table is not an error: the outer result succeeds and the optional inside it is
  // empty.
  auto none = (*without)->block_device()->error_table();
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST(BlockDeviceTest, ChangedBlocksReachTheFileAtFlushAndAtRelease) {
  Scratch scratch;
  const std::string path = scratch.file("w.d64");
  testing::write_file(path, Bytes(174848, 0));
  {
    auto disk = open_image(path, true);
    ASSERT_TRUE(disk);
    Block block{};
    block[0] = 0x11;
    testing::put_block(**disk, {1, 0}, block);
    EXPECT_EQ(testing::read_file(path)[0], 0x00);  // held in memory until flush
    ASSERT_TRUE((*disk)->block_device()->flush());
    EXPECT_EQ(testing::read_file(path)[0], 0x11);
    // This second change is not flushed, so release alone must bring it to the file. Afterwards
    // the image still reads from memory but refuses writes.
    block[0] = 0x22;
    testing::put_block(**disk, {35, 16}, block);
    ASSERT_TRUE((*disk)->release());
    EXPECT_EQ(code_of((*disk)->block_device()->sector_mut({1, 0})), DiskError::ReadOnly);
    EXPECT_EQ(testing::block(**disk, {35, 16})[0], 0x22);
  }
  const Bytes after = testing::read_file(path);
  EXPECT_EQ(after.size(), 174848u);
  // Block (35,16) is the last of the image, so it starts 256 bytes before the end.
  EXPECT_EQ(after[174848 - 256], 0x22);
}

TEST(BlockDeviceTest, CreatingSizesTheFileAndHonoursTheNewFlag) {
  Scratch scratch;
  const std::string path = scratch.file("n.d81");
  const Geometry& d81 = testing::geometry(DiskType::D81);
  // The last argument asks for a new file: true fails if the path exists, false fails if it does
  // not.
  auto missing = create_d81(path, d81, false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), IoErrorKind::NotFound);
  ASSERT_TRUE(create_d81(path, d81, true));
  EXPECT_FALSE(create_d81(path, d81, true));  // exists already
  testing::write_file(path, Bytes(100, 0x33));
  // The existing 100 bytes are kept and the file is extended with zeros to the full 3200 * 256
  // bytes.
  auto grown = create_d81(path, d81, false);
  ASSERT_TRUE(grown);
  ASSERT_TRUE((*grown)->release());
  const Bytes bytes = testing::read_file(path);
  ASSERT_EQ(bytes.size(), 819200u);
  EXPECT_EQ(bytes[99], 0x33);
  EXPECT_EQ(bytes[100], 0x00);
}

TEST(BlockDeviceTest, DeferredSyncStillWritesTheBlocks) {
  // A temporary image not yet renamed into place: flush writes, the one sync waits for the
  // rename.
  Scratch scratch;
  const std::string path = scratch.file(".vessmer-disk-tmp.d64");
  auto disk = create_d64(path, testing::geometry(DiskType::D64), true, SyncMode::BeforeRename);
  ASSERT_TRUE(disk);
  ASSERT_TRUE((*disk)->format(bytes_of("T"), {0x30, 0x30}));
  // Seventeen tracks of 21 sectors come before (18,0), which makes it block 357; the disk name
  // starts at 0x90 in it. No flush or release is called here, so format itself must have written
  // the block.
  EXPECT_EQ(testing::read_file(path)[357 * 256 + 0x90], 'T');
}

TEST(BlockDeviceTest, FileShortenedUnderTheImageIsNoFault) {
  // Another process truncates the file while it is open: the bytes are already in memory.
  Scratch scratch;
  const std::string path = scratch.file("t.d64");
  testing::write_file(path, Bytes(174848, 0x01));
  auto disk = open_image(path, false);
  ASSERT_TRUE(disk);
  // Had the image been mapped from the file, touching a page past the new end would raise SIGBUS.
  // The last block is read because it lies furthest beyond that end.
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  EXPECT_EQ(testing::block(**disk, {35, 16})[5], 0x01);
}

TEST(BlockDeviceTest, DumpHeadsEachBlockAndListsTheErrorTable) {
  Bytes bytes(175531, 0);
  // Entry 682 is sector 16 of track 35, the last sector of the last track, so its value has to
  // close the dump.
  bytes[174848 + 682] = 0xAB;
  auto disk = open_d64(ImageStorage::from_bytes(bytes));
  ASSERT_TRUE(disk);
  StringWriter out;
  ASSERT_TRUE((*disk)->block_device()->dump(out));
  const std::string& text = out.text();
  // The 26 characters are a newline, the 18 of the block heading, another newline and the 6 of the
  // first row's offset.
  EXPECT_EQ(text.substr(0, 26), "\ntrack 01 sector 00\n0000: ");
  const std::string last_row = "track 35: " + testing::zero_columns() + "ab \n";
  EXPECT_EQ(text.substr(text.size() - last_row.size()), last_row);
  EXPECT_NE(text.find("\nError table:\ntrack 01: "), std::string::npos);
}

TEST(BlockAccessTest, ManyReadersOrOneWriter) {
  auto disk = open_d64(ImageStorage::from_bytes(Bytes(174848, 0)));
  ASSERT_TRUE(disk);
  {
    // Both shared accesses end with this scope; the exclusive one that follows would otherwise
    // abort.
    auto a = (*disk)->blocks();
    auto b = (*disk)->blocks();
  }
  { auto w = (*disk)->blocks_mut(); }
  // The block runs in a child process, so the abort ends only that child, and its message is
  // matched against the text below.
  EXPECT_DEATH(
      {
        auto r = (*disk)->blocks();
        auto w = (*disk)->blocks_mut();
      },
      "exclusive block access");
}

}  // namespace block_test
}  // namespace cbm
