// Headers, formatting and the block availability map, stated in the disk's own terms.
#include "fixture.hpp"

namespace cbm {
namespace format_bam_test {

using namespace testing;

// Literal offsets and bytes are checked instead of the library's own layout tables, so a wrong
// table can't agree with itself. The disk comes from formatted(), hence the name "TEST" and the ID
// bytes 0x41 and 0x42.
TEST(FormatTest, D64HeaderBlockAfterFormatting) {
  Scratch scratch;
  auto disk = formatted(scratch.file("a.d64"), DiskType::D64);
  const Block header = block(*disk, {18, 0});
  // The link in bytes 0 and 1 names the first directory block: 0x12 is track 18, followed by
  // sector 1.
  EXPECT_EQ(header[0x00], 0x12);
  EXPECT_EQ(header[0x01], 0x01);
  EXPECT_EQ(header[0x02], 0x41);
  // The name field is 16 bytes from 0x90. "TEST" fills four, and 0xA0 pads the rest up to 0x9F.
  // The two bytes after the field are 0xA0 as well, so the loop below runs on to 0xA1.
  EXPECT_EQ((Bytes(header.begin() + 0x90, header.begin() + 0x94)), (Bytes{0x54, 0x45, 0x53, 0x54}));
  for (int i = 0x94; i <= 0xA1; ++i) EXPECT_EQ(header[i], 0xA0) << i;
  EXPECT_EQ(header[0xA2], 0x41);
  EXPECT_EQ(header[0xA3], 0x42);
  EXPECT_EQ(header[0xA4], 0xA0);
  EXPECT_EQ(header[0xA5], 0x32);
  EXPECT_EQ(header[0xA6], 0x41);
  for (int i = 0xA7; i <= 0xAA; ++i) EXPECT_EQ(header[i], 0xA0) << i;
  // The map of track 1: 21 free, all bits set; track 18: 17 free, sectors 0 and 1 used.
  EXPECT_EQ((Bytes(header.begin() + 4, header.begin() + 8)), (Bytes{21, 0xFF, 0xFF, 0x1F}));
  // A track's entry is four bytes at 4 + (track - 1) * 4, so track 18 starts at byte 72. The first
  // byte is the free count, and the other three hold one bit per sector, lowest first, set when
  // free. 0xFC clears bits 0 and 1, and 0x07 ends the map at sector 18.
  EXPECT_EQ((Bytes(header.begin() + 4 + 17 * 4, header.begin() + 8 + 17 * 4)),
            (Bytes{17, 0xFC, 0xFF, 0x07}));
  for (int i = 0xAB; i < 256; ++i) EXPECT_EQ(header[i], 0x00) << i;
  const Block directory = block(*disk, {18, 1});
  // A link track of 0 ends the chain, and the second byte then gives the last byte in use, here
  // the whole block.
  EXPECT_EQ(directory[0], 0x00);
  EXPECT_EQ(directory[1], 0xFF);
  EXPECT_TRUE(std::all_of(directory.begin() + 2, directory.end(), [](auto b) { return b == 0; }));
  EXPECT_TRUE(testing::listing(*disk).empty());
}

TEST(FormatTest, D71AndD81Layouts) {
  Scratch scratch;
  auto d71 = formatted(scratch.file("a.d71"), DiskType::D71);
  EXPECT_EQ(block(*d71, {18, 0})[3], 0x80);
  auto d71_map = map_of(*d71)->borrow();
  // Index 52 is track 53, the second side's counterpart of track 18 (18 + 35). Formatting leaves
  // it with no free sector, so files never get blocks there.
  EXPECT_EQ(d71_map->tracks()[52], (BamTrack{0, 0}));
  // The counts of the second side's tracks lie in the first side's header block, one byte each
  // from 0xDD for track 36. Track 53 is therefore at 0xDD + 17 = 0xEE.
  EXPECT_EQ(block(*d71, {18, 0})[0xDD + 53 - 36], 0);  // the count of track 53
  EXPECT_EQ(block(*d71, {18, 0})[0xDD], 21);

  auto d81 = formatted(scratch.file("a.d81"), DiskType::D81);
  // On a D81 the header is sector 0 of track 40. Its link skips the two map blocks in sectors 1
  // and 2 and goes straight to the directory in sector 3.
  const Block header = block(*d81, {40, 0});
  EXPECT_EQ(header[0], 40);
  EXPECT_EQ(header[1], 3);
  EXPECT_EQ(header[2], 0x44);
  EXPECT_EQ(header[0x16], 0x41);
  EXPECT_EQ(header[0x19], 0x33);
  EXPECT_EQ(header[0x1A], 0x44);
  // Both map blocks carry what 1581 DOS reads before the map: link, version, its complement, ID.
  const Block first = block(*d81, {40, 1});
  const Block second = block(*d81, {40, 2});
  // 0x28 0x02 links to the second map block at track 40, sector 2. 0xBB is 0x44 with every bit
  // inverted, and 0x41 0x42 repeats the ID given to format().
  EXPECT_EQ((Bytes(first.begin(), first.begin() + 8)),
            (Bytes{0x28, 0x02, 0x44, 0xBB, 0x41, 0x42, 0xC0, 0x00}));
  EXPECT_EQ((Bytes(second.begin(), second.begin() + 8)),
            (Bytes{0x00, 0xFF, 0x44, 0xBB, 0x41, 0x42, 0xC0, 0x00}));
  // Track 40 in the first half: sectors 0 to 3 used.
  EXPECT_EQ((Bytes(first.begin() + 0x10 + 39 * 6, first.begin() + 0x10 + 40 * 6)),
            (Bytes{36, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF}));
  // The parsed header has to agree with the raw link bytes checked above.
  EXPECT_EQ((*d81->header()).first_directory_block, (Location{40, 3}));
  const Block directory = block(*d81, {40, 3});
  EXPECT_EQ(directory[0], 0x00);
  EXPECT_EQ(directory[1], 0xFF);
}

// The directory track is left out of the free count even where its sectors are free. A D64 has 683
// blocks less 19, a D71 1366 less two tracks of 19, and a D81 3200 less 40.
TEST(FormatTest, BlocksFreeAfterFormatting) {
  Scratch scratch;
  const std::pair<DiskType, std::size_t> cases[] = {
      {DiskType::D64, 664}, {DiskType::D71, 1328}, {DiskType::D81, 3160}};
  for (const auto& [type, free] : cases) {
    // Each pass reuses the path "f". That works because write_file truncates the file and the
    // previous disk is gone by the end of its pass.
    auto disk = formatted(scratch.file("f"), type);
    EXPECT_EQ(map_of(*disk)->borrow()->blocks_free(), free);
  }
  // The fixture's third geometry is used here. Its extra tracks must not raise the count above
  // that of a 35-track disk.
  auto forty =
      formatted(scratch.file("g.d64"), DiskType::D64, &testing::geometry(DiskType::D64, true));
  EXPECT_EQ(map_of(*forty)->borrow()->blocks_free(), 664u);
}

// 175531 bytes are 174848 bytes of blocks and 683 more, one error byte per block. Filling
// everything with 0x77 shows which part format() touched.
TEST(FormatTest, ErrorTableIsLeftAlone) {
  Scratch scratch;
  const std::string path = scratch.file("e.d64");
  Bytes bytes(175531, 0x77);
  testing::write_file(path, bytes);
  {
    // The disk and its mapping live only in this scope, so both are gone before the file is read
    // back. formatted() can't be used here, since it first writes zeros over the whole file.
    auto storage = ImageStorage::map_file_writable(path);
    auto disk = open_d64(std::move(*storage));
    ASSERT_TRUE(disk);
    ASSERT_TRUE((*disk)->format(bytes_of("X"), {0x30, 0x30}));
  }
  const Bytes after = testing::read_file(path);
  EXPECT_TRUE(std::all_of(after.begin() + 174848, after.end(), [](auto b) { return b == 0x77; }));
  // The first block's 0x77 is gone, which proves that formatting did clear the data area and that
  // the check above isn't passing on an untouched file.
  EXPECT_EQ(after[0], 0x00);
}

TEST(FormatTest, ReadOnlyChangesNothingAndLongNameFailsAfterClearing) {
  // Storage made from bytes in memory is read-only here, in contrast to the writable file mapping
  // that formatted() opens.
  auto disk = open_d64(ImageStorage::from_bytes(Bytes(174848, 0x55)));
  ASSERT_TRUE(disk);
  EXPECT_EQ(code_of((*disk)->format(bytes_of("X"), {0, 0})), DiskError::ReadOnly);
  // The refusal has to come before the first block is cleared, so track 1 still holds the fill
  // byte.
  EXPECT_EQ(block(**disk, {1, 0})[0], 0x55);
  Scratch scratch;
  auto writable = formatted(scratch.file("l.d64"), DiskType::D64);
  // The name is 17 bytes long, one more than the field holds.
  EXPECT_EQ(code_of(writable->format(bytes_of("SEVENTEEN-LETTERS"), {0, 0})),
            DiskError::FilenameTooLong);
}

TEST(HeaderTest, ReadingAndWritingKeepOthersBytes) {
  // A D64 of zeros still opens and yields a header: a name of zeros, a directory link of 0/0 and
  // no GEOS mark. Reading doesn't check that these make sense.
  auto zero = open_d64(ImageStorage::from_bytes(Bytes(174848, 0)));
  ASSERT_TRUE(zero);
  auto header = (*zero)->header();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->name, Bytes(16, 0));
  EXPECT_EQ(header->first_directory_block, (Location{0, 0}));
  EXPECT_FALSE(header->geos);
  auto d71 = open_d71(ImageStorage::from_bytes(Bytes(349696, 0)));
  // The same zeros are refused for a D71. Opening succeeds, and the error appears only when the
  // header block is read.
  EXPECT_EQ(code_of(read_header(*(*d71)->block_device(), *layout_of(DiskType::D71).header)),
            DiskError::InvalidHeader);

  Scratch scratch;
  auto disk = formatted(scratch.file("h.d64"), DiskType::D64);
  Block before = block(*disk, {18, 0});
  // The mark is 16 bytes at offset 173 (0xAD), so it ends just before 0xBD, the end of the range
  // compared in the loop below.
  const std::string_view mark = "GEOS format V1.1";
  std::copy(mark.begin(), mark.end(), before.begin() + 173);
  // The block is changed behind the disk's back, after formatting. write_header() must therefore
  // patch its own fields into the block as it now stands, or the mark would be lost.
  testing::put_block(*disk, {18, 0}, before);
  struct Case {
    Bytes name;
    std::optional<DiskError> error;
    Bytes field;
  };
  // The order of the cases matters, because all of them write to the same disk and the last one
  // expects to find the name left by the one before it.
  const Case cases[] = {
      {{}, std::nullopt, Bytes(16, 0xA0)},
      {Bytes(16, 0x41), std::nullopt, Bytes(16, 0x41)},
      // Refused: the field keeps what the case before wrote.
      {Bytes(17, 0x42), DiskError::FilenameTooLong, Bytes(16, 0x41)},
  };
  for (const auto& c : cases) {
    DiskHeader changed = *disk->header();
    changed.name = c.name;
    disk->set_header(changed);
    EXPECT_EQ(code_of(disk->write_header()), c.error);
    const Block after = block(*disk, {18, 0});
    EXPECT_EQ(Bytes(after.begin() + 0x90, after.begin() + 0xA0), c.field);
    // Everything between the link and the name, which is the whole block map, must survive a
    // header write. The next check covers the GEOS mark in the same way.
    EXPECT_TRUE(std::equal(after.begin() + 0x04, after.begin() + 0x90, before.begin() + 0x04));
    EXPECT_TRUE(std::equal(after.begin() + 0xAB, after.begin() + 0xBD, before.begin() + 0xAB));
  }
  auto geos = geos_disk_mark(before);
  ASSERT_TRUE(geos);
  EXPECT_EQ(Bytes(geos->version.begin(), geos->version.end()), bytes_of(mark));
  std::string capitals(mark);
  // Index 5 is the "f" of "format". One letter in the wrong case is enough for the mark not to be
  // recognised.
  capitals[5] = 'F';
  std::copy(capitals.begin(), capitals.end(), before.begin() + 173);
  EXPECT_FALSE(geos_disk_mark(before));
}

// Takes up to `count` blocks in the order in which a new file would get them. next_free() only
// finds a block, so without allocate() it would return the same one again. A result shorter than
// `count` means that the search failed early, and callers compare the size for that reason.
std::vector<Location> file_blocks(Bam& map, std::size_t count) {
  std::vector<Location> out;
  for (std::size_t i = 0; i < count; ++i) {
    auto next = map.next_free(std::nullopt);
    if (!next) break;
    EXPECT_TRUE(map.allocate(next->track, next->sector));
    out.push_back(*next);
  }
  return out;
}

TEST(BamTest, FileBlocksComeTowardsTheDirectoryFirst) {
  Scratch scratch;
  auto d64 = formatted(scratch.file("o.d64"), DiskType::D64);
  auto map = map_of(*d64)->borrow();
  // 42 blocks are all 21 of track 17, all 19 of track 19 and the first two of track 16. Below the
  // directory comes before above it at equal distance, and sectors rise by one.
  const auto order = file_blocks(*map, 42);
  EXPECT_EQ(order[0], (Location{17, 0}));
  EXPECT_EQ(order[20], (Location{17, 20}));
  EXPECT_EQ(order[21], (Location{19, 0}));
  EXPECT_EQ(order[39], (Location{19, 18}));
  EXPECT_EQ(order[40], (Location{16, 0}));
  EXPECT_EQ(order[41], (Location{16, 1}));
  // Asking for far more than is left drains the disk. The total still comes to 664, so the search
  // never falls back on the directory track.
  EXPECT_EQ(file_blocks(*map, 1000).size(), 664u - 42u);
  EXPECT_EQ(code_of(map->next_free(std::nullopt)), DiskError::DiskFull);

  auto d81 = formatted(scratch.file("o.d81"), DiskType::D81);
  auto map81 = map_of(*d81)->borrow();
  const auto order81 = file_blocks(*map81, 42);
  EXPECT_EQ(order81[0], (Location{39, 0}));
  EXPECT_EQ(order81[39], (Location{39, 39}));
  EXPECT_EQ(order81[40], (Location{41, 0}));
  EXPECT_EQ(order81[41], (Location{41, 1}));

  auto d71 = formatted(scratch.file("o.d71"), DiskType::D71);
  EXPECT_EQ(file_blocks(*map_of(*d71)->borrow(), 1)[0], (Location{17, 0}));
}

TEST(BamTest, ABlockGivenBackIsFoundBeforeFartherOnes) {
  struct Case {
    const char* what;
    DiskType type;
    // 42 fills both neighbours of track 18. 100 also fills tracks 16 and 20 and takes 20 blocks of
    // track 15 (21 + 19 + 21 + 19 + 20). 664 and 3160 fill the whole disk.
    std::size_t taken;  // blocks taken by the search first
    Location freed;
    Location next;
  };
  const std::vector<Case> cases{
      {"a block of the full lower neighbour", DiskType::D64, 42, {17, 5}, {17, 5}},
      {"a block of the full upper neighbour", DiskType::D64, 42, {19, 3}, {19, 3}},
      {"a block two tracks out while three out is in use", DiskType::D64, 100, {16, 20}, {16, 20}},
      {"the farthest block of a full disk", DiskType::D64, 664, {1, 0}, {1, 0}},
      {"the last block of a full D81", DiskType::D81, 3160, {80, 39}, {80, 39}},
      {"a block of a D81's full first track", DiskType::D81, 100, {39, 7}, {39, 7}},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    auto disk = formatted(scratch.file(c.type == DiskType::D64 ? "g.d64" : "g.d81"), c.type);
    auto map = map_of(*disk)->borrow();
    ASSERT_EQ(file_blocks(*map, c.taken).size(), c.taken) << c.what;
    ASSERT_TRUE(map->free(c.freed.track, c.freed.sector)) << c.what;
    // The search must start near the directory every time. If it went on from the last block it
    // handed out, it would miss the freed one.
    EXPECT_EQ(map->next_free(std::nullopt), c.next) << c.what;
  }
}

TEST(BamTest, FullLowerNeighbourGivesTheUpperOne) {
  Scratch scratch;
  auto disk = formatted(scratch.file("n.d64"), DiskType::D64);
  auto map = map_of(*disk)->borrow();
  // The lower neighbour is filled by hand, without any earlier next_free(), so the answer can
  // depend only on the map.
  for (std::uint8_t s = 0; s < 21; ++s) ASSERT_TRUE(map->allocate(17, s));
  EXPECT_EQ(*map->next_free(std::nullopt), (Location{19, 0}));
}

TEST(BamTest, GeosDiskStartsOnTrackOne) {
  Scratch scratch;
  auto disk = formatted(scratch.file("g.d64"), DiskType::D64);
  DiskLayout layout = *disk->layout();
  layout.geos = true;
  // A blank map has every block free, the system blocks included, so they are allocated by hand
  // before the search may run.
  Bam geos = Bam::blank(disk->block_device(), layout);
  for (const auto& b : layout.system_blocks()) ASSERT_TRUE(geos.allocate(b.track, b.sector));
  // 43 blocks are two full tracks of 21 and one more, which shows where the search enters each
  // track: sector 10 on track 1, 16 on track 2 and 18 on track 3. Within a track it wraps to
  // sector 0.
  const auto order = file_blocks(geos, 43);
  std::vector<Location> expected;
  for (std::uint8_t s = 10; s < 21; ++s) expected.push_back({1, s});
  for (std::uint8_t s = 0; s < 10; ++s) expected.push_back({1, s});
  for (std::uint8_t s = 16; s < 21; ++s) expected.push_back({2, s});
  for (std::uint8_t s = 0; s < 16; ++s) expected.push_back({2, s});
  expected.push_back({3, 18});
  EXPECT_EQ(order, expected);
}

TEST(BamTest, DirectoryGrowthStaysOnItsTrack) {
  Scratch scratch;
  auto disk = formatted(scratch.file("d.d64"), DiskType::D64);
  auto map = map_of(*disk)->borrow();
  std::vector<std::uint8_t> sectors;
  Location last{18, 1};
  for (;;) {
    // Passing the chain's last block asks for a directory block instead of a file block, so `last`
    // has to follow each allocation.
    auto next = map->next_free(last);
    if (!next) {
      EXPECT_EQ(code_of(next), DiskError::DiskFull);
      break;
    }
    ASSERT_EQ(next->track, 18);
    ASSERT_TRUE(map->allocate(next->track, next->sector));
    sectors.push_back(next->sector);
    last = *next;
  }
  // Steps of three: 16 + 3 wraps to 0, but 0 and 1 are taken, so 2 follows. 17 + 3 wraps to 1, and
  // the next free sector is 3.
  EXPECT_EQ(sectors, (std::vector<std::uint8_t>{4, 7, 10, 13, 16, 2, 5, 8, 11, 14, 17, 3, 6, 9, 12,
                                                15, 18}));
  // DiskFull came while other tracks still had room, so it refers to the directory track alone.
  EXPECT_GT(map->blocks_free(), 600u);

  auto d81 = formatted(scratch.file("d.d81"), DiskType::D81);
  auto map81 = map_of(*d81)->borrow();
  Location at{40, 3};
  // A D81 directory grows sector by sector. Sectors 0 to 3 hold the header, the map and the first
  // directory block, which leaves 4 to 39.
  for (std::uint8_t s = 4; s < 40; ++s) {
    auto next = map81->next_free(at);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, (Location{40, s}));
    ASSERT_TRUE(map81->allocate(40, s));
    at = *next;
  }
  EXPECT_EQ(code_of(map81->next_free(at)), DiskError::DiskFull);
}

TEST(BamTest, CountsAndWriting) {
  Scratch scratch;
  auto disk = formatted(scratch.file("c.d81"), DiskType::D81);
  const Block first_before = block(*disk, {40, 1});
  {
    auto map = map_of(*disk)->borrow();
    ASSERT_TRUE(map->allocate(1, 0));
    // Allocating a block twice must lower the count only once, from 40 to 39. Likewise, freeing a
    // free block below leaves the count at 40.
    ASSERT_TRUE(map->allocate(1, 0));
    EXPECT_EQ(map->tracks()[0].free_count, 39);
    ASSERT_TRUE(map->free(2, 0));
    EXPECT_EQ(map->tracks()[1].free_count, 40);
    ASSERT_TRUE(map->write());
  }
  const Block first_after = block(*disk, {40, 1});
  // Writing the map must leave the 16 bytes before the first track's entry alone. In 0xFE, only
  // the bit of sector 0 is cleared.
  EXPECT_TRUE(std::equal(first_after.begin(), first_after.begin() + 16, first_before.begin()));
  EXPECT_EQ(first_after[0x10], 39);
  EXPECT_EQ(first_after[0x11], 0xFE);
  // Stray bits above a track's sector count are counted once the track changes.
  auto d64 = formatted(scratch.file("c.d64"), DiskType::D64);
  Block header = block(*d64, {18, 0});
  header[4 + 24 * 4 + 3] = 0xFF;  // track 25 has 18 sectors; bits 18 to 23 are stray
  testing::put_block(*d64, {18, 0}, header);
  // put_block() changes the image, not the map already loaded, so the disk has to read it again.
  d64->reload();
  auto map = map_of(*d64)->borrow();
  EXPECT_EQ(map->tracks()[24].free_count, 18);
  ASSERT_TRUE(map->allocate(25, 0));
  // The stored count of 18 was kept on loading. Allocating counts the bits afresh: 24 set bits
  // less the one just cleared.
  EXPECT_EQ(map->tracks()[24].free_count, 23);
}

TEST(BamTest, ReadOnlyWriteAndDetachedMap) {
  auto disk = open_d64(ImageStorage::from_bytes(Bytes(174848, 0)));
  ASSERT_TRUE(disk);
  // This handle is taken before the map is removed and outlives the removal, which is what the
  // rest of the test is about.
  auto held = map_of(**disk);
  EXPECT_EQ(code_of(held->borrow()->write()), DiskError::ReadOnly);
  (*disk)->set_bam(std::nullopt);
  // Asking the disk for a map now says Unformatted, whereas a handle from before reports
  // InvalidBAM on each operation that can fail. free_blocks() returns a plain list, so it is
  // simply empty.
  EXPECT_EQ(code_of((*disk)->bam()), DiskError::Unformatted);
  auto map = held->borrow();
  EXPECT_EQ(code_of(map->allocate(1, 0)), DiskError::InvalidBAM);
  EXPECT_EQ(code_of(map->free(1, 0)), DiskError::InvalidBAM);
  EXPECT_EQ(code_of(map->next_free(std::nullopt)), DiskError::InvalidBAM);
  EXPECT_EQ(code_of(map->write()), DiskError::InvalidBAM);
  EXPECT_EQ(map->free_blocks().size(), 0u);
}

TEST(BamTest, ReplacedMapIsSeenByEveryHolder) {
  Scratch scratch;
  auto disk = formatted(scratch.file("r.d64"), DiskType::D64);
  auto held = map_of(*disk);
  disk->set_bam(Bam::blank(disk->block_device(), *disk->layout()));
  // Nothing is allocated in the new map, yet the 19 blocks of track 18 are still not counted as
  // free.
  EXPECT_EQ(held->borrow()->blocks_free(), 683u - 19u);
  EXPECT_EQ(held->borrow()->used_blocks().size(), 0u);
}

}  // namespace format_bam_test
}  // namespace cbm
