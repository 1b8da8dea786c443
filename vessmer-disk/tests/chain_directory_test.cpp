// Sector chains (walker, reader, writer, release) and directory slots.
#include "fixture.hpp"

#include "vessmer-disk/src/cbm/disk/chain.hpp"

namespace cbm {
namespace chain_directory_test {

using namespace testing;

// The fill goes in first so that the two link bytes overwrite its start. They are either the track
// and sector of the next block, or 0 and the index of the last used byte.
Block chain_block(std::uint8_t b0, std::uint8_t b1, std::uint8_t fill) {
  Block b;
  b.fill(fill);
  b[0] = b0;
  b[1] = b1;
  return b;
}

// Gives each test a freshly formatted D64. The member order matters: the disk's path comes from
// scratch and the device comes from the disk, and destruction in reverse order lets go of the disk
// before its directory.
struct ChainFixture : ::testing::Test {
  Scratch scratch;
  std::unique_ptr<ImageDisk> disk = formatted(scratch.file("c.d64"), DiskType::D64);
  SharedDevice device = disk->block_device();
};

using ChainTest = ChainFixture;

TEST_F(ChainTest, LinkBytes) {
  struct Case {
    Bytes bytes;
    std::optional<ChainLink> link;
  };
  // A zero track marks the tail, and the used size is the second byte plus one: 0x01 gives 2 and
  // 0xFF gives 256. A second byte of 0 would end the block inside its own link, so it is refused.
  const Case cases[] = {
      {{0x00, 0x01}, TailLink{2}},
      {{0x00, 0xFF}, TailLink{256}},
      {{0x11, 0x00}, NextLink{{17, 0}}},
      {{0x00, 0x00}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto link = decode_link(c.bytes);
    if (!c.link) {
      EXPECT_EQ(code_of(link), DiskError::InvalidChainLink);
      continue;
    }
    ASSERT_TRUE(link);
    // This compares only which kind of link came out; the round trip back to the same two bytes
    // checks its values.
    EXPECT_EQ(link->index(), c.link->index());
    Bytes back(2);
    encode_link(*link, back);
    EXPECT_EQ(back, c.bytes);
  }
}

TEST_F(ChainTest, WalkYieldsUsedBytes) {
  put_block(*disk, {1, 0}, chain_block(1, 1, 0x10));  // byte 1 of a middle block is a sector
  put_block(*disk, {1, 1}, chain_block(0, 0xFF, 0x11));
  put_block(*disk, {2, 0}, chain_block(0, 0x01, 0x12));
  ChainIterator walk(device, {1, 0});
  // The outer optional says whether the walk has another step, the result inside it whether that
  // step failed.
  auto first = walk.next();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->data.size(), 256u);
  auto second = walk.next();
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->data.size(), 256u);
  // After the tail the walk is over, which is an empty optional and not an error.
  EXPECT_FALSE(walk.next());
  ChainIterator empty(device, {2, 0});
  auto only = empty.next();
  ASSERT_TRUE(only && *only);
  // Two used bytes are just the link, the form of an empty file. The walker still yields the
  // block, while the reader leaves the link out and finds no data.
  EXPECT_EQ((*only)->data.size(), 2u);
  ChainReader reader(device, {2, 0});
  EXPECT_EQ(read_to_end(reader)->size(), 0u);
}

TEST_F(ChainTest, BadLinksAreClassified) {
  // The three bad cases differ: a 0/0 link cannot be decoded, track 0 is no valid start, and a
  // well-formed link to track 36 leaves the 35-track disk.
  put_block(*disk, {1, 0}, chain_block(0, 0, 0));
  put_block(*disk, {1, 1}, chain_block(0, 1, 0));
  put_block(*disk, {1, 2}, chain_block(36, 0, 0));
  EXPECT_EQ(code_of(ChainIterator::locations(device, {1, 0})), DiskError::InvalidChainLink);
  EXPECT_EQ(code_of(ChainIterator::locations(device, {0, 5})), DiskError::InvalidLocation);
  EXPECT_EQ(code_of(ChainIterator::locations(device, {1, 2})), DiskError::InvalidLocation);
  EXPECT_EQ(*ChainIterator::locations(device, {1, 1}), (std::vector<Location>{{1, 1}}));
  // The writer walks to the end the same way before it appends.
  DirectoryEntry entry;
  EXPECT_EQ(code_of(ChainWriter::open(device, map_of(*disk), entry, {1, 0})),
            DiskError::InvalidChainLink);
  // A block that links to itself is the shortest loop. Opening a writer must report it, since a
  // walk looking for the tail would never end.
  put_block(*disk, {1, 3}, chain_block(1, 3, 0));
  EXPECT_EQ(code_of(ChainWriter::open(device, map_of(*disk), entry, {1, 3})), DiskError::ChainLoop);
}

TEST_F(ChainTest, LoopIsReportedAfterItsBlocks) {
  put_block(*disk, {1, 0}, chain_block(1, 1, 'a'));
  put_block(*disk, {1, 1}, chain_block(1, 2, 'b'));
  put_block(*disk, {1, 2}, chain_block(1, 0, 'c'));
  ChainIterator walk(device, {1, 0});
  // The chain runs 1/0, 1/1, 1/2 and back to 1/0. The three blocks come out first, the fourth step
  // reports the revisit, and the walk is over after that one error.
  for (int i = 0; i < 3; ++i) {
    auto step = walk.next();
    ASSERT_TRUE(step && *step);
  }
  auto loop = walk.next();
  ASSERT_TRUE(loop);
  EXPECT_EQ(code_of(*loop), DiskError::ChainLoop);
  EXPECT_FALSE(walk.next());

  ChainReader bytewise(device, {1, 0});
  std::string got;
  std::uint8_t one[1];
  // Declared outside the loop because the value that ends it is tested afterwards: it must be the
  // loop error, not a count of zero.
  IoResult<std::size_t> n = 0;
  while ((n = bytewise.read(one)) && *n == 1) got += static_cast<char>(one[0]);
  // Each block gives 254 data bytes, 256 less its link, so 762 bytes arrive before the error.
  EXPECT_EQ(got, std::string(254, 'a') + std::string(254, 'b') + std::string(254, 'c'));
  EXPECT_EQ(code_of(n), DiskError::ChainLoop);
  EXPECT_EQ(*bytewise.read(one), 0u);

  ChainReader whole(device, {1, 0});
  Bytes big(1000);
  // The request for 1000 bytes is more than the 762 the chain has, so it runs into the loop; the
  // call returns the error and not a short count. The next read then reports the end.
  EXPECT_EQ(code_of(whole.read(big)), DiskError::ChainLoop);
  EXPECT_EQ(*whole.read(big), 0u);

  const std::size_t free_before = map_of(*disk)->borrow()->blocks_free();
  // A release that fails must leave the free count as it was, so a damaged chain is not half
  // freed.
  EXPECT_EQ(code_of(free_chain(device, map_of(*disk), {1, 0})), DiskError::ChainLoop);
  EXPECT_EQ(map_of(*disk)->borrow()->blocks_free(), free_before);
}

TEST_F(ChainTest, ByteAtATimeOverThreeHundredBytes) {
  put_block(*disk, {1, 0}, chain_block(1, 1, 'x'));
  put_block(*disk, {1, 1}, chain_block(0, 47, 'y'));  // 46 data bytes
  ChainReader reader(device, {1, 0});
  std::size_t count = 0;
  std::uint8_t one[1];
  while (*reader.read(one) == 1) ++count;
  // The first block gives 254 bytes and the second has 48 used bytes, 46 without the link, which
  // makes 300. The count also shows that single-byte reads lose nothing where the blocks meet.
  EXPECT_EQ(count, 300u);
}

TEST_F(ChainTest, TheTwoHundredFiftyFifthByteAllocatesABlock) {
  auto map = map_of(*disk);
  put_block(*disk, {17, 0}, chain_block(0, 1, 0));
  // The block was written directly, so the map does not know about it yet. Marking it by hand
  // keeps the search for a next block from handing it out again, and brings the free count from
  // 664 to 663.
  ASSERT_TRUE(map->borrow()->allocate(17, 0));
  const DirectoryEntry entry = testing::add_entry(*disk, "DATA", {17, 0});
  auto writer = ChainWriter::open(device, map, entry, {17, 0});
  ASSERT_TRUE(writer);
  const Bytes data(254, 0x5A);
  // 254 bytes fill the block exactly. No second block is taken yet, and flush writes the block as
  // a full tail whose last used index is 0xFF.
  ASSERT_EQ(*(*writer)->write(data), 254u);
  EXPECT_EQ(map->borrow()->blocks_free(), 663u);
  ASSERT_TRUE((*writer)->flush());
  EXPECT_EQ(block(*disk, {17, 0})[1], 0xFF);
  const Bytes one{0x01};
  // One byte more forces a new block. The link from 17/0 to 17/1, the free count and the block
  // count in the directory slot are all up to date before the next flush.
  ASSERT_EQ(*(*writer)->write(one), 1u);
  EXPECT_EQ(block(*disk, {17, 0})[0], 17);
  EXPECT_EQ(block(*disk, {17, 0})[1], 1);
  EXPECT_EQ(map->borrow()->blocks_free(), 662u);
  EXPECT_EQ(testing::listing(*disk)[0].block_count, 2);
  // The flush writes the new tail: its last used index is 2, the single data byte after the link.
  // The map entries take four bytes per track from byte 4, so track 17 has its free count at 4 +
  // 16 * 4 = 68, and 21 sectors less two leave 19.
  ASSERT_TRUE((*writer)->flush());
  EXPECT_EQ(block(*disk, {17, 1})[0], 0x00);
  EXPECT_EQ(block(*disk, {17, 1})[1], 0x02);
  EXPECT_EQ(block(*disk, {17, 1})[2], 0x01);
  // The map reached its block at flush.
  EXPECT_EQ(block(*disk, {18, 0})[4 + 16 * 4], 19);
  ChainReader reader(device, {17, 0});
  EXPECT_EQ(read_to_end(reader)->size(), 255u);
}

TEST_F(ChainTest, EmptyWriteStillFlushesTheTail) {
  auto map = map_of(*disk);
  put_block(*disk, {17, 0}, chain_block(0, 1, 0));
  const DirectoryEntry entry = testing::add_entry(*disk, "E", {17, 0});
  auto writer = ChainWriter::open(device, map, entry, {17, 0});
  ASSERT_TRUE(writer);
  ASSERT_TRUE((*writer)->flush());
  Block scribble = chain_block(0, 1, 0x99);
  // Changes the block behind the writer's back. The writer holds its own copy of the tail, and the
  // flush after the empty write puts that copy back over the 0x99 bytes.
  put_block(*disk, {17, 0}, scribble);
  EXPECT_EQ(*(*writer)->write({}), 0u);
  ASSERT_TRUE((*writer)->flush());
  EXPECT_EQ(block(*disk, {17, 0})[5], 0x00);  // the writer's tail replaced the scribble
}

TEST(ChainReadOnlyTest, WriterFailsWhenABlockFillsOrAtFlush) {
  // A raw image is used because one built from bytes is read-only. Only the few bytes the writer
  // needs are set: block 357 is (18,0), and the bitmap byte marks sectors 0 to 7 of track 1 as
  // free.
  Bytes bytes(174848, 0);
  bytes[357 * 256 + 4] = 21;  // a map for track 1 so that the search finds room
  bytes[357 * 256 + 5] = 0xFF;
  bytes[256 * 1 + 1] = 0x01;  // block 1/1: an empty tail
  auto disk = open_d64(ImageStorage::from_bytes(bytes));
  ASSERT_TRUE(disk);
  DirectoryEntry entry;
  entry.position_in_directory = SectorPosition{18, 1, 0};
  auto writer = ChainWriter::open((*disk)->block_device(), map_of(**disk), entry, {1, 1});
  ASSERT_TRUE(writer);
  // The 254 bytes fit the tail held in memory, so a read-only image does not show yet. The 255th
  // has to store the full block and take another, which fails, and so does the flush.
  EXPECT_EQ(*(*writer)->write(Bytes(254, 1)), 254u);
  EXPECT_EQ(code_of((*writer)->write(Bytes(1, 1))), DiskError::ReadOnly);
  EXPECT_EQ(code_of((*writer)->flush()), DiskError::ReadOnly);
}

// Directory slots.

Block directory_block(std::uint8_t b0, std::uint8_t b1) {
  // Zeros make the slots free ones, since a type byte of 0 means no entry.
  Block b{};
  b[0] = b0;
  b[1] = b1;
  return b;
}

// Fills in one 32-byte slot: type at 2, start track at 3 with the sector left as it is, and the
// name at 5 padded to 16 with 0xA0. Bytes 0 and 1 are left alone, because in slot 0 they are the
// block's link. The slot must be below 8 and the name at most 16 bytes, as nothing here checks
// them.
void put_slot(Block& b, std::size_t slot, std::uint8_t type, std::string_view name) {
  const std::size_t at = slot * 32;
  b[at + 2] = type;
  b[at + 3] = 17;
  std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at + 5), 16, 0xA0);
  std::copy(name.begin(), name.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 5));
}

TEST(DirectoryEntryTest, TypeBytesAndNames) {
  struct Case {
    std::uint8_t type;
    bool listed;
    CbmFileType file_type;
    std::uint8_t code;
  };
  // Bit 0x80 marks a closed file and 0x40 a locked one, so 0xC2 is a locked, closed PRG. A closed
  // DEL is listed, while type 0 without the closed bit is a free slot. Code 7 has no known type,
  // but its number is kept so that it is written back unchanged.
  const Case cases[] = {
      {0x80, true, CbmFileType::DEL, 0},     {0x00, false, CbmFileType::DEL, 0},
      {0x10, false, CbmFileType::DEL, 0},    {0x20, false, CbmFileType::DEL, 0},
      {0x40, false, CbmFileType::DEL, 0},    {0xC2, true, CbmFileType::PRG, 2},
      {0x87, true, CbmFileType::Unknown, 7},
  };
  for (const auto& c : cases) {
    Bytes slot(32, 0);
    slot[2] = c.type;
    const auto entry = DirectoryEntry::parse(slot, SectorPosition{18, 1, 0});
    EXPECT_EQ(!entry.is_free(), c.listed) << int(c.type);
    EXPECT_EQ(entry.file_type, c.file_type);
    EXPECT_EQ(entry.type_code, c.code);
    // The 0xEE fill shows which bytes serialize leaves untouched.
    Bytes back(32, 0xEE);
    entry.serialize(back);
    EXPECT_EQ(back[2], c.type);
    EXPECT_EQ(back[0], 0xEE);  // the block's link survives
    EXPECT_EQ(back[1], 0xEE);
  }
  Bytes slot(32, 0);
  std::fill_n(slot.begin() + 5, 16, 0xA0);
  EXPECT_TRUE(DirectoryEntry::parse(slot, std::nullopt).name.empty());
  // Only the padding at the end is cut off: the 0xA0 between B and C belongs to the name, while
  // the ones after C do not.
  slot[5] = 'A';
  slot[6] = 'B';
  slot[8] = 'C';
  EXPECT_EQ(DirectoryEntry::parse(slot, std::nullopt).name, (Bytes{'A', 'B', 0xA0, 'C'}));
}

TEST(DirectoryEntryTest, KindFromTypeAndGeosBytes) {
  struct Case {
    std::uint8_t type;
    std::uint8_t structure;
    std::uint8_t geos_type;
    FileKind kind;
  };
  // A REL type makes an entry relative whatever the GEOS bytes say. For type 2, structure 1 gives
  // VLIR even with a GEOS type of 0, and structure 0 with a nonzero GEOS type is GEOS sequential.
  // Type 5 stays linear although both GEOS bytes are set.
  const Case cases[] = {
      {0x84, 1, 5, FileKind::Relative}, {0x82, 1, 0, FileKind::GEOSVLIR},
      {0x82, 0, 0, FileKind::Linear},   {0x83, 0, 6, FileKind::GEOSSequential},
      {0x85, 1, 6, FileKind::Linear},
  };
  for (const auto& c : cases) {
    Bytes slot(32, 0);
    slot[2] = c.type;
    slot[0x17] = c.structure;
    slot[0x18] = c.geos_type;
    EXPECT_EQ(DirectoryEntry::parse(slot, std::nullopt).kind, c.kind) << int(c.type);
  }
}

// A writer counts each new block in the slot itself; that must be what parsing the slot,
// counting one more block and serializing it would write, whatever kind of entry it is.
TEST(DirectoryEntryTest, ACountedBlockWritesWhatARoundTripWould) {
  struct Case {
    std::uint8_t type;
    std::uint8_t structure;  // byte 0x17: a record length, or a GEOS structure
    std::uint8_t geos_type;  // byte 0x18
    std::uint16_t count;
  };
  // 0x00FF and 0x01FF make the added block carry into the high byte, and 0xFFFF is the largest
  // count that two bytes can hold. The other rows vary the bytes at 0x17 and 0x18, whose meaning
  // depends on the kind of entry.
  const Case cases[] = {
      {0x82, 0, 0, 0},      {0x82, 0, 0, 0x00FF}, {0xC1, 0, 0, 0xFFFF},   {0x84, 0x40, 3, 12},
      {0x82, 1, 5, 0x01FF}, {0x83, 0, 6, 7},      {0x87, 0x11, 0x22, 99},
  };
  for (const auto& c : cases) {
    Bytes slot(32);
    // The pattern gives each of the 32 bytes a different value, so a byte that is moved or cleared
    // by mistake shows up in the comparison.
    for (std::size_t i = 0; i < slot.size(); ++i) slot[i] = static_cast<std::uint8_t>(0x31 * i + 7);
    slot[2] = c.type;
    slot[0x17] = c.structure;
    slot[0x18] = c.geos_type;
    // The block count is stored low byte first.
    slot[0x1E] = static_cast<std::uint8_t>(c.count & 0xFF);
    slot[0x1F] = static_cast<std::uint8_t>(c.count >> 8);
    auto entry = DirectoryEntry::parse(slot, SectorPosition{18, 1, 0});
    ++entry.block_count;
    Bytes round_trip = slot;
    entry.serialize(round_trip);
    Bytes counted = slot;
    EXPECT_EQ(DirectoryEntry::add_stored_block(counted), entry.block_count) << int(c.type);
    EXPECT_EQ(counted, round_trip) << int(c.type) << " " << c.count;
  }
}

TEST(DirectoryEntryTest, PositionedRecordRefusals) {
  DirectoryEntry entry;
  Bytes bytes(32, 0);
  EXPECT_EQ(code_of(entry.position()), DiskError::Unpositioned);
  EXPECT_EQ(code_of(entry.write_to(bytes)), DiskError::Unpositioned);
  entry.position_in_directory = SectorPosition{18, 1, 0};
  // One byte less than a slot: reading and writing each report their own underrun, and the
  // position is set beforehand so that it cannot be the cause.
  Bytes short_bytes(31, 0);
  EXPECT_EQ(code_of(entry.read_from(short_bytes)), DiskError::ReadUnderrun);
  EXPECT_EQ(code_of(entry.write_to(short_bytes)), DiskError::WriteUnderrun);
  EXPECT_EQ(code_of(check_name_length(Bytes(17, 'A'))), DiskError::FilenameTooLong);
  EXPECT_TRUE(check_name_length(Bytes(16, 'A')));
}

TEST(DirectoryTest, ListingFindingAndWritingBack) {
  Scratch scratch;
  auto disk = formatted(scratch.file("d.d64"), DiskType::D64);
  // The slots are chosen to mislead a careless search: ABCD only begins with the name sought, 0xC1
  // 0xC2 0xC3 are the same letters shifted, and a free slot still holds a name.
  Block b = directory_block(0, 0xFF);
  put_slot(b, 0, 0x82, "ABCD");
  put_slot(b, 1, 0x10, "FREE");
  put_slot(b, 2, 0x82, "\xC1\xC2\xC3");
  put_slot(b, 3, 0xC2, "ABC");
  put_block(*disk, {18, 1}, b);
  const auto entries = testing::listing(*disk);
  ASSERT_EQ(entries.size(), 3u);
  // Slot 3 starts at 3 * 32 = 0x60; the free slot keeps its place in the block but is not listed.
  EXPECT_EQ(entries[2].position_in_directory, (SectorPosition{18, 1, 0x60}));
  auto found = disk->find_entry(bytes_of("ABC"));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->locked);
  // Padding is not part of a stored name, so a search that includes it finds nothing.
  EXPECT_EQ(code_of(disk->find_entry(Bytes{'A', 'B', 'C', 0xA0})), DiskError::NotFound);
  found->locked = false;
  ASSERT_TRUE(disk->write_entry(*found));
  // The type byte is at 0x60 + 2, and clearing the lock turns 0xC2 into 0x82. The block's own link
  // must survive the write.
  EXPECT_EQ(block(*disk, {18, 1})[0x62], 0x82);
  EXPECT_EQ(block(*disk, {18, 1})[1], 0xFF);
  // The free slot is the one with type 0x10.
  auto free = disk->free_entry();
  ASSERT_TRUE(free);
  EXPECT_EQ(free->position_in_directory, (SectorPosition{18, 1, 0x20}));
}

TEST(DirectoryTest, NinthFileGrowsIntoBlockFourThenTheTrackFills) {
  Scratch scratch;
  auto disk = formatted(scratch.file("g.d64"), DiskType::D64);
  // Eight slots of 32 bytes fill the first directory block. The entries all point to (1,0) because
  // only their slots matter here.
  for (int i = 0; i < 8; ++i) testing::add_entry(*disk, "F" + std::to_string(i), {1, 0});
  const auto ninth = testing::add_entry(*disk, "NINTH", {1, 0});
  // The new block is three sectors on from sector 1, and the old last block now links to it.
  EXPECT_EQ(ninth.position_in_directory, (SectorPosition{18, 4, 0}));
  EXPECT_EQ(block(*disk, {18, 1})[0], 18);
  EXPECT_EQ(block(*disk, {18, 1})[1], 4);
  EXPECT_EQ(block(*disk, {18, 4})[1], 0xFF);
  // Track 18 has 19 sectors; without the header block 18 are left, with 8 slots each, which gives
  // 144. The directory does not leave its track, so it counts as full although the other tracks
  // have room.
  for (int i = 9; i < 144; ++i) testing::add_entry(*disk, "F" + std::to_string(i), {1, 0});
  EXPECT_EQ(testing::listing(*disk).size(), 144u);
  EXPECT_EQ(code_of(disk->free_entry()), DiskError::DiskFull);
  // With one slot freed the directory takes it and does not grow.
  auto victim = disk->find_entry(bytes_of("F77"));
  ASSERT_TRUE(victim);
  // Type DEL, code 0 and not closed together make a type byte that marks the slot as free.
  victim->file_type = CbmFileType::DEL;
  victim->type_code = 0;
  victim->closed = false;
  ASSERT_TRUE(disk->write_entry(*victim));
  auto reused = disk->free_entry();
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->position_in_directory, victim->position_in_directory);
}

// A last directory block that ends early hides the slots past its end. Growing the directory
// links it on, which would show what those bytes held as entries; they come back as free slots.
TEST(DirectoryTest, GrowingPastALastBlockThatEndsEarlyShowsNothingItHid) {
  Scratch scratch;
  auto disk = formatted(scratch.file("e.d64"), DiskType::D64);
  Block b = directory_block(0, 0x45);  // 70 bytes: slots 0 and 1 whole, slot 2 cut short
  put_slot(b, 0, 0x82, "SEEN");
  put_slot(b, 1, 0x81, "ALSO");
  for (std::size_t slot = 2; slot < 8; ++slot) put_slot(b, slot, 0x82, "HIDDEN");
  put_block(*disk, {18, 1}, b);
  // Slot 2 covers bytes 64 to 95 but the block ends at byte 69, so it and the slots after it are
  // not listed, although their bytes look like real entries.
  ASSERT_EQ(testing::listing(*disk).size(), 2u);
  // Slots 0 and 1 are taken and the rest lie past the end, so the directory has to grow. The old
  // block then gets a link to (18,4) in place of its length.
  const auto grown = testing::add_entry(*disk, "GROWN", {1, 0});
  EXPECT_EQ(grown.position_in_directory, (SectorPosition{18, 4, 0}));
  EXPECT_EQ(block(*disk, {18, 1})[0], 18);
  EXPECT_EQ(block(*disk, {18, 1})[1], 4);
  std::vector<std::string> names;
  for (const auto& entry : testing::listing(*disk)) {
    names.emplace_back(entry.name.begin(), entry.name.end());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SEEN", "ALSO", "GROWN"}));
  // The cleared slots come first in chain order now.
  const auto next = testing::add_entry(*disk, "NEXT", {1, 0});
  EXPECT_EQ(next.position_in_directory, (SectorPosition{18, 1, 0x40}));
}

TEST(DirectoryTest, GeosBorderBlockFollowsTheChain) {
  Scratch scratch;
  auto disk = formatted(scratch.file("b.d64"), DiskType::D64);
  testing::add_entry(*disk, "MAIN", {1, 0});
  Block header = block(*disk, {18, 0});
  const std::string_view mark = "GEOS format V1.0";
  std::copy(mark.begin(), mark.end(), header.begin() + 173);
  // Bytes 171 and 172 of the header give the track and sector of the border block, and the GEOS
  // mark follows at 173.
  header[171] = 19;
  header[172] = 0;
  put_block(*disk, {18, 0}, header);
  Block border = directory_block(0, 0xFF);
  put_slot(border, 1, 0x82, "BORDER");
  put_block(*disk, {19, 0}, border);
  // The header was changed through its raw block, so the disk has to be reloaded before its layout
  // shows the mark.
  disk->reload();
  EXPECT_TRUE(disk->layout()->geos);
  const auto entries = testing::listing(*disk);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries[0].in_border_block);
  // The border block is not linked from the directory chain, so entries found there carry a flag
  // and come last; a search by name still reaches them.
  EXPECT_TRUE(entries[1].in_border_block);
  EXPECT_EQ(entries[1].position_in_directory, (SectorPosition{19, 0, 0x20}));
  EXPECT_TRUE(disk->find_entry(bytes_of("BORDER")));
  // A border location that is no block: the error comes after the chain's entries.
  header[171] = 0;
  put_block(*disk, {18, 0}, header);
  disk->reload();
  auto it = disk->entries();
  auto first = it.next();
  ASSERT_TRUE(first && *first);
  auto second = it.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(code_of(*second), DiskError::InvalidLocation);
  EXPECT_FALSE(it.next());
}

TEST(DirectoryTest, UnformattedDiskListsAnError) {
  // The size alone lets a blank D71 open. Listing it gives a single error and then ends, so a
  // caller cannot mistake it for an empty directory.
  auto disk = open_d71(ImageStorage::from_bytes(Bytes(349696, 0)));
  ASSERT_TRUE(disk);
  auto it = (*disk)->entries();
  auto first = it.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(code_of(*first), DiskError::Unformatted);
  EXPECT_FALSE(it.next());
  EXPECT_EQ(code_of((*disk)->free_entry()), DiskError::Unformatted);
}

}  // namespace chain_directory_test
}  // namespace cbm
