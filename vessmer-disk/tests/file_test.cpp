// Linear and relative files opened from their entries: records, blocks, descriptions, dumps
// and deletion; a D81 relative file through its super side sector.
#include "fixture.hpp"

#include "vessmer-disk/src/cbm/disk/chain.hpp"

#include <algorithm>

namespace cbm {
namespace file_test {

using namespace testing;

// Writes a relative file block by block: data blocks (only the last one's link matters), side
// sectors listing them, and an entry naming the first side sector (or a super side sector).
struct RelFixture {
  // In record order; write_rel links each block to the next and fills it with its own index.
  std::vector<Location> data;
  // Index of the last used byte in the final data block. Data starts at byte 2, so 0xFF means 254
  // bytes and 93 means 92.
  std::uint8_t last_link = 0xFF;
  std::vector<Location> sides;
  std::uint8_t record_length = 254;
  // When set, the directory entry names this block instead of the first side sector.
  std::optional<Location> super;
  // Each side sector lists this group instead of its own (for order faults).
  std::optional<std::vector<Location>> listed;
};

RelFixture rel(std::vector<Location> data, std::uint8_t last_link, std::vector<Location> sides,
               std::uint8_t record_length, std::optional<Location> super = std::nullopt,
               std::optional<std::vector<Location>> listed = std::nullopt) {
  RelFixture fixture;
  fixture.data = std::move(data);
  fixture.last_link = last_link;
  fixture.sides = std::move(sides);
  fixture.record_length = record_length;
  fixture.super = super;
  fixture.listed = std::move(listed);
  return fixture;
}

// Puts the blocks on the disk, allocates them in the map and adds the entry. The entry returned is
// looked up again in the directory, so tests open what was stored rather than the struct filled in
// here. The data blocks must fit the side sectors given, 120 to each, since those left over are
// listed nowhere.
DirectoryEntry write_rel(Disk& disk, const RelFixture& fixture) {
  auto map = map_of(disk);
  for (std::size_t i = 0; i < fixture.data.size(); ++i) {
    Block b;
    // The fill lets a test see which block a record came from. It wraps at 256, so block 720 holds
    // 208.
    b.fill(static_cast<std::uint8_t>(i));
    if (i + 1 < fixture.data.size()) {
      b[0] = fixture.data[i + 1].track;
      b[1] = fixture.data[i + 1].sector;
    } else {
      // Track 0 ends the chain, and the second byte then gives the last used position instead of a
      // sector.
      b[0] = 0;
      b[1] = fixture.last_link;
    }
    put_block(disk, fixture.data[i], b);
    EXPECT_TRUE(map->borrow()->allocate(fixture.data[i].track, fixture.data[i].sector));
  }
  // Kept outside the loop so that each side sector goes on listing where the one before it
  // stopped.
  std::size_t next_data = 0;
  for (std::size_t s = 0; s < fixture.sides.size(); ++s) {
    Block b{};
    // Rounds down to a multiple of six: side sectors 0 to 5 share group 0, and number 6 starts the
    // next group.
    const std::size_t group = s / 6 * 6;
    const std::vector<Location> own(fixture.sides.begin() + static_cast<std::ptrdiff_t>(group),
                                    fixture.sides.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                fixture.sides.size(), group + 6)));
    // An override goes into each side sector alike, whatever its group.
    const auto& listed = fixture.listed ? *fixture.listed : own;
    for (std::size_t k = 0; k < listed.size(); ++k) {
      b[4 + 2 * k] = listed[k].track;
      b[5 + 2 * k] = listed[k].sector;
    }
    b[2] = static_cast<std::uint8_t>(s);
    b[3] = fixture.record_length;
    // Bytes 4 to 15 hold the six group pairs, so data locations start at 16. The 240 bytes left
    // have room for 120 of them.
    std::size_t at = 16;
    while (at < 256 && next_data < fixture.data.size()) {
      b[at] = fixture.data[next_data].track;
      b[at + 1] = fixture.data[next_data].sector;
      ++next_data;
      at += 2;
    }
    // The chain runs on across groups: the sixth side sector links to the seventh.
    if (s + 1 < fixture.sides.size()) {
      b[0] = fixture.sides[s + 1].track;
      b[1] = fixture.sides[s + 1].sector;
    } else {
      b[0] = 0;
      // Three data blocks leave at on 22, so the last used byte is 21; with no data it is 15.
      b[1] = static_cast<std::uint8_t>(at - 1);
    }
    put_block(disk, fixture.sides[s], b);
    EXPECT_TRUE(map->borrow()->allocate(fixture.sides[s].track, fixture.sides[s].sector));
  }
  if (fixture.super) {
    Block b{};
    b[0] = fixture.sides[0].track;
    b[1] = fixture.sides[0].sector;
    b[2] = 0xFE;
    // One pair for the first side sector of each group. Seven side sectors give two pairs, for
    // numbers 0 and 6.
    for (std::size_t g = 0; g * 6 < fixture.sides.size(); ++g) {
      b[3 + 2 * g] = fixture.sides[g * 6].track;
      b[4 + 2 * g] = fixture.sides[g * 6].sector;
    }
    put_block(disk, *fixture.super, b);
    EXPECT_TRUE(map->borrow()->allocate(fixture.super->track, fixture.super->sector));
  }
  auto entry = disk.free_entry();
  EXPECT_TRUE(entry);
  entry->reset();
  entry->name = bytes_of("REL");
  entry->file_type = CbmFileType::REL;
  entry->type_code = 4;
  entry->closed = true;
  entry->kind = FileKind::Relative;
  entry->first_block = fixture.data.empty() ? Location{} : fixture.data[0];
  // The argument of value_or is evaluated even when super is set, so a fixture needs at least one
  // side sector in either case.
  entry->extra =
      SideSectors{fixture.super.value_or(fixture.sides.at(0)), fixture.record_length, {}};
  EXPECT_TRUE(disk.write_entry(*entry));
  return *disk.find_entry(bytes_of("REL"));
}

// The end is exclusive: from 0 with count 3 gives sectors 0, 1 and 2. Keep from + count at 255 or
// below, because the counter is a byte and would wrap before reaching a larger bound.
std::vector<Location> track_blocks(std::uint8_t track, std::uint8_t from, std::uint8_t count) {
  std::vector<Location> out;
  for (std::uint8_t s = from; s < from + count; ++s) out.push_back({track, s});
  return out;
}

struct FileFixture : ::testing::Test {
  // Declared before the disk, so the directory exists before the image is made in it and outlives
  // the open disk.
  Scratch scratch;
  std::unique_ptr<ImageDisk> disk = formatted(scratch.file("f.d64"), DiskType::D64);

  IoResult<CbmFile> open(const DirectoryEntry& entry) {
    return open_file(disk->block_device(), map_of(*disk), entry);
  }
};

using RelativeFileTest = FileFixture;
using LinearFileTest = FileFixture;

TEST_F(RelativeFileTest, RecordsAcrossBlockBoundaries) {
  struct Case {
    std::uint8_t length;
    std::size_t count;
  };
  // Three full blocks hold 762 bytes: 3 records of 254 or 6 of 127. Length 100 would leave 62
  // bytes over, so that file is refused; count 0 marks this case.
  const Case cases[] = {{254, 3}, {127, 6}, {100, 0}};
  for (const auto& c : cases) {
    // A new image for each case, since write_rel uses the same blocks and the same name each time.
    Scratch local;
    auto d = formatted(local.file("r.d64"), DiskType::D64);
    const auto entry = write_rel(*d, rel(track_blocks(1, 0, 3), 0xFF, {{2, 0}}, c.length));
    auto file = open_file(d->block_device(), map_of(*d), entry);
    if (c.count == 0) {
      EXPECT_EQ(code_of(file), DiskError::InvalidRelativeFile);
      continue;
    }
    ASSERT_TRUE(file) << file.error().text();
    EXPECT_EQ((*file)->record_count(), c.count);
  }
  // Record length 100 over two full blocks and 92 data bytes of a third: record 2 is split.
  const auto entry = write_rel(*disk, rel(track_blocks(1, 0, 3), 93, {{2, 0}}, 100));
  auto file = open(entry);
  ASSERT_TRUE(file) << file.error().text();
  // 254 + 254 + 92 is 600 bytes, exactly six records.
  EXPECT_EQ((*file)->record_count(), 6u);
  const Bytes record = *(*file)->read_record(2);
  ASSERT_EQ(record.size(), 100u);
  // Record 2 covers bytes 200 to 299. The first block ends at byte 253, so 54 bytes come from it
  // and 46 from the second, whose fill is 1.
  EXPECT_EQ(Bytes(record.begin(), record.begin() + 54), Bytes(54, 0));
  EXPECT_EQ(Bytes(record.begin() + 54, record.end()), Bytes(46, 1));
  EXPECT_EQ(code_of((*file)->read_record(6)), DiskError::InvalidRecordIndex);
  EXPECT_EQ(code_of((*file)->reader()), DiskError::NonLinearFile);
  EXPECT_EQ(code_of((*file)->writer()), DiskError::NonLinearFile);
  // The side sector is counted among the file's blocks, after the data.
  EXPECT_EQ(*(*file)->blocks(), (std::vector<Location>{{1, 0}, {1, 1}, {1, 2}, {2, 0}}));
  StringWriter out;
  ASSERT_TRUE((*file)->describe(out, 1));
  EXPECT_EQ(
      out.text(),
      "Directory position: (18,1@0x00)\nData sectors: (1,0) (1,1) (1,2)\nSide sectors: (2,0)\n");
}

TEST_F(RelativeFileTest, EmptyFileDumpsItsNameOnly) {
  const auto entry = write_rel(*disk, rel({}, 0xFF, {{2, 0}}, 50));
  auto file = open(entry);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ((*file)->record_count(), 0u);
  StringWriter out;
  ASSERT_TRUE((*file)->dump(out));
  EXPECT_EQ(out.text(), "Filename: \"rel\"\n");
}

TEST_F(RelativeFileTest, DamagedLayoutsAreRefused) {
  struct Case {
    std::string what;
    RelFixture fixture;
    DiskError error;
  };
  const Case cases[] = {
      {"last data block links on", rel(track_blocks(1, 0, 2), 0xFF, {{2, 0}}, 254),
       DiskError::InvalidRelativeFile},
      {"sides listed out of order",
       rel(track_blocks(1, 0, 3), 0xFF, {{2, 0}, {2, 1}}, 254, std::nullopt,
           std::vector<Location>{{2, 1}, {2, 0}}),
       DiskError::InvalidRelativeFile},
      {"record length 0", rel(track_blocks(1, 0, 1), 0xFF, {{2, 0}}, 0),
       DiskError::InvalidRelativeFile},
  };
  for (const auto& c : cases) {
    Scratch local;
    auto d = formatted(local.file("r.d64"), DiskType::D64);
    RelFixture fixture = c.fixture;
    auto entry = write_rel(*d, fixture);
    // The damage comes after write_rel, which always ends the last data block itself. The case is
    // picked by its text, so a change of wording in the table must be made here too.
    if (c.what == "last data block links on") {
      Block last = block(*d, {1, 1});
      last[0] = 1;
      last[1] = 5;
      put_block(*d, {1, 1}, last);
    }
    EXPECT_EQ(code_of(open_file(d->block_device(), map_of(*d), entry)), c.error) << c.what;
  }
}

TEST_F(RelativeFileTest, SeventhSideSectorIsRefusedOnD64) {
  // Seven side sectors need more than 720 data blocks; only the last one's link is read, so
  // the data locations may repeat.
  std::vector<Location> data;
  // 721 is one more than six side sectors can list, 6 times 120. The remainder keeps the sectors
  // within 0 to 20.
  for (int i = 0; i < 721; ++i) data.push_back({1, static_cast<std::uint8_t>(i % 21)});
  const RelFixture fixture = rel(data, 0xFF, track_blocks(3, 0, 7), 254);
  // Each side sector of the first six lists six; the seventh lists itself.
  const auto entry = write_rel(*disk, fixture);
  EXPECT_EQ(code_of(open(entry)), DiskError::InvalidRelativeFile);
}

TEST(D81RelativeFileTest, SuperSideSectorNamesTheGroups) {
  Scratch scratch;
  auto disk = formatted(scratch.file("r.d81"), DiskType::D81);
  std::vector<Location> data;
  // Forty sectors a track fill tracks 1 to 18 and one sector of track 19, clear of the side
  // sectors on track 30.
  for (std::uint8_t t = 1; data.size() < 721; ++t) {
    for (std::uint8_t s = 0; s < 40 && data.size() < 721; ++s) data.push_back({t, s});
  }
  // Taken before anything is allocated, for the comparison after deletion.
  const std::size_t before = map_of(*disk)->borrow()->blocks_free();
  const auto entry =
      write_rel(*disk, rel(data, 0xFF, track_blocks(30, 0, 7), 254, Location{30, 10}));
  auto file = open_file(disk->block_device(), map_of(*disk), entry);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ((*file)->record_count(), 721u);
  EXPECT_EQ(*(*file)->read_record(720), Bytes(254, static_cast<std::uint8_t>(720)));
  const auto blocks = *(*file)->blocks();
  EXPECT_EQ(blocks.size(), 721u + 7u + 1u);
  // The binary search relies on blocks() returning its locations in sorted order.
  EXPECT_TRUE(std::ranges::binary_search(blocks, Location{30, 10}));
  ASSERT_TRUE((*file)->delete_file());
  ASSERT_TRUE(map_of(*disk)->borrow()->write());
  // The count returns to its start only if the data blocks, the side sectors and the super side
  // sector are all freed.
  EXPECT_EQ(map_of(*disk)->borrow()->blocks_free(), before);
}

TEST(D81RelativeFileTest, WrongGroupListIsRefused) {
  Scratch scratch;
  auto disk = formatted(scratch.file("w.d81"), DiskType::D81);
  // Both side sectors list only the first of the two, so the group list is shorter than the chain.
  const RelFixture fixture = rel(track_blocks(1, 0, 2), 0xFF, track_blocks(30, 0, 2), 254,
                                 Location{30, 10}, std::vector<Location>{{30, 0}});
  const auto entry = write_rel(*disk, fixture);
  EXPECT_EQ(code_of(open_file(disk->block_device(), map_of(*disk), entry)),
            DiskError::InvalidRelativeFile);
}

TEST_F(RelativeFileTest, D64SideSectorNumberIsNotASuperMark) {
  const auto entry = write_rel(*disk, rel(track_blocks(1, 0, 1), 0xFF, {{2, 0}}, 254));
  Block side = block(*disk, {2, 0});
  // The same value marks a super side sector on the D81. Here the block must still be taken as an
  // ordinary side sector.
  side[2] = 0xFE;
  put_block(*disk, {2, 0}, side);
  auto file = open(entry);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ((*file)->record_count(), 1u);
}

TEST_F(LinearFileTest, RecordsBlocksDescriptionAndDeletion) {
  auto map = map_of(*disk);
  Block b{};
  b[0] = 1;
  b[1] = 0;
  b[2] = 'A';
  put_block(*disk, {3, 5}, b);
  // The zeroed track byte ends the chain, and last used byte 3 leaves two data bytes, B and C.
  Block tail{};
  tail[1] = 3;
  tail[2] = 'B';
  tail[3] = 'C';
  put_block(*disk, {1, 0}, tail);
  ASSERT_TRUE(map->borrow()->allocate(3, 5));
  ASSERT_TRUE(map->borrow()->allocate(1, 0));
  auto entry = testing::add_entry(*disk, "PROG", {3, 5});
  entry.locked = true;
  ASSERT_TRUE(disk->write_entry(entry));
  entry = *disk->find_entry(bytes_of("PROG"));
  auto file = open(entry);
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)->record_count(), 1u);
  // The whole file is one record: 254 bytes from the first block and 2 from the second.
  EXPECT_EQ((*file)->read_record(0)->size(), 256u);
  EXPECT_EQ(code_of((*file)->read_record(1)), DiskError::InvalidRecord);
  // Sorted by location, while the description below follows the chain from (3,5) to (1,0).
  EXPECT_EQ(*(*file)->blocks(), (std::vector<Location>{{1, 0}, {3, 5}}));
  StringWriter quiet;
  ASSERT_TRUE((*file)->describe(quiet, 0));
  EXPECT_EQ(quiet.text(), "");
  StringWriter loud;
  ASSERT_TRUE((*file)->describe(loud, 1));
  EXPECT_EQ(loud.text(), "Directory position: (18,1@0x00)\nOccupied sectors: (3,5) (1,0)\n");
  StringWriter dump;
  ASSERT_TRUE((*file)->dump(dump));
  EXPECT_EQ(dump.text().substr(0, 26), "Filename: \"prog\"\nRecord: 0");
  const std::size_t before = map->borrow()->blocks_free();
  ASSERT_TRUE((*file)->delete_file());
  // Byte 2 of this block is the type byte of the first entry. Deletion clears the type and the
  // closed flag, and the lock bit, 0x40, is what remains.
  EXPECT_EQ(block(*disk, {18, 1})[2], 0x40);
  EXPECT_EQ(map->borrow()->blocks_free(), before + 2);
  EXPECT_TRUE(testing::listing(*disk).empty());
}

TEST_F(LinearFileTest, EmptyFileHasOneEmptyRecordAndGrowsThroughItsWriter) {
  Block empty{};
  // Last used byte 1 lies within the link itself, so the block holds no data.
  empty[1] = 1;
  put_block(*disk, {17, 0}, empty);
  ASSERT_TRUE(map_of(*disk)->borrow()->allocate(17, 0));
  const auto entry = testing::add_entry(*disk, "NEW", {17, 0});
  auto file = open(entry);
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)->read_record(0)->size(), 0u);
  {
    // The inner scope destroys the writer before the reader is opened.
    auto writer = (*file)->writer();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(write_all(**writer, Bytes(600, 7)));
  }
  auto reader = (*file)->reader();
  EXPECT_EQ(read_to_end(**reader)->size(), 600u);
  // 600 bytes need blocks of 254, 254 and 92, and the entry looked up afresh must already show all
  // three.
  EXPECT_EQ(disk->find_entry(bytes_of("NEW"))->block_count, 3);
}

}  // namespace file_test
}  // namespace cbm
