// GEOS files: the VLIR index, records, blocks, deletion, and descriptions with the info block
// drawn beside its icon.
#include "fixture.hpp"

#include "vessmer-disk/src/cbm/disk/geos/file.hpp"

namespace cbm {
namespace geos_test {

using namespace testing;

// Gives each test its own formatted D64 and builds GEOS files on it by hand: blocks first, then
// the directory entry that points to them. The helpers also allocate the blocks in the disk's
// shared map, so that deletion has something to give back.
struct GeosFixture : ::testing::Test {
  // Declared before the disk so that it is destroyed after it: the image is closed before its
  // folder is removed.
  Scratch scratch;
  std::unique_ptr<ImageDisk> disk = formatted(scratch.file("g.d64"), DiskType::D64);

  // Writes a block that ends a chain. Byte 1 is the index of the last byte in use, and data starts
  // at byte 2, so 10 data bytes give 11. The most a block can hold is 254, which gives 255.
  void tail(Location at, std::uint8_t data_bytes, std::uint8_t fill) {
    Block b;
    b.fill(fill);
    b[0] = 0;
    b[1] = static_cast<std::uint8_t>(data_bytes + 1);
    put_block(*disk, at, b);
    ASSERT_TRUE(map_of(*disk)->borrow()->allocate(at.track, at.sector));
  }

  // A GEOS entry of the given structure with its first block and info block.
  DirectoryEntry entry(std::uint8_t structure, Location first, Location info) {
    // The slot supplies the entry's position in the directory. reset() clears what the slot held,
    // and the fields set here make it a closed USR file.
    auto e = disk->free_entry();
    EXPECT_TRUE(e);
    e->reset();
    e->name = bytes_of("GEOS");
    e->file_type = CbmFileType::USR;
    e->type_code = 3;
    e->closed = true;
    e->first_block = first;
    e->kind = structure == 1 ? FileKind::GEOSVLIR : FileKind::GEOSSequential;
    // An info location of 0/0 stands for a file without an info block. Type 6 is the one shown as
    // "Application".
    e->extra = GeosDetails{info, structure, 6, {}};
    EXPECT_TRUE(disk->write_entry(*e));
    // The entry is looked up again, so tests work with what was parsed from the disk and not with
    // the values set here.
    return *disk->find_entry(bytes_of("GEOS"));
  }

  // The pairs are the track and sector of each record's first block. Whatever `pairs` leaves out
  // stays 0/0, which ends the index.
  void index(Location at, const Bytes& pairs) {
    Block b{};
    b[1] = 0xFF;
    std::copy(pairs.begin(), pairs.end(), b.begin() + 2);
    put_block(*disk, at, b);
    ASSERT_TRUE(map_of(*disk)->borrow()->allocate(at.track, at.sector));
  }

  // The file shares the disk's map, so blocks freed by delete_file() show up in the counts the
  // tests take from the disk.
  IoResult<CbmFile> open(const DirectoryEntry& e) {
    return open_file(disk->block_device(), map_of(*disk), e);
  }
};

using GeosFileTest = GeosFixture;

TEST_F(GeosFileTest, VlirIndexRecordsAndDeletion) {
  // Record 0 starts at 5/3, record 1 is empty (0/0xFF) and record 2 starts at 7/1. The 0/0 pair
  // ends the index, so the 9/9 after it must not count as a record.
  index({1, 0}, {0x05, 0x03, 0x00, 0xFF, 0x07, 0x01, 0x00, 0x00, 0x09, 0x09});
  tail({5, 3}, 10, 0x33);
  tail({7, 1}, 3, 0x71);
  tail({2, 0}, 254, 0);  // info block
  const auto e = entry(1, {1, 0}, {2, 0});
  auto file = open(e);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ((*file)->record_count(), 3u);
  EXPECT_EQ(*(*file)->read_record(0), Bytes(10, 0x33));
  EXPECT_TRUE((*file)->read_record(1)->empty());
  EXPECT_EQ(code_of((*file)->read_record(3)), DiskError::InvalidRecordIndex);
  EXPECT_EQ(code_of((*file)->reader()), DiskError::NonLinearFile);
  EXPECT_EQ(code_of((*file)->writer()), DiskError::NonLinearFile);
  // The index block and the info block belong to the file as well and come before the records'
  // blocks. These same four are what deletion gives back.
  EXPECT_EQ(*(*file)->blocks(), (std::vector<Location>{{1, 0}, {2, 0}, {5, 3}, {7, 1}}));
  // Each borrow in this test is a temporary that ends with its statement, so none is held while
  // delete_file() changes the map.
  const std::size_t before = map_of(*disk)->borrow()->blocks_free();
  ASSERT_TRUE((*file)->delete_file());
  ASSERT_TRUE(map_of(*disk)->borrow()->write());
  EXPECT_EQ(map_of(*disk)->borrow()->blocks_free(), before + 4);
}

TEST_F(GeosFileTest, VlirDescriptionByVerbosity) {
  struct Case {
    Bytes pairs;
    unsigned verbosity;
    std::string text;
  };
  // At verbosity 0 only records with data are counted, so one used record and two empty ones give
  // 1. At verbosity 1 the empty ones after the last used record are summed up in one line, but if
  // no record is used, each gets its own line.
  const Case cases[] = {
      {{}, 0, "VLIR records: 0\n"},
      {{0x05, 0x03, 0x00, 0xFF, 0x00, 0xFF}, 0, "VLIR records: 1\n"},
      {{0x05, 0x03, 0x00, 0xFF, 0x00, 0xFF},
       1,
       "Directory position: (18,1@0x00)\nVLIR record sector: (1,0)\nRecord 0 sectors: (5,3)\n"
       "2 unavailable records follow...\n"},
      {{0x00, 0xFF, 0x00, 0xFF},
       1,
       "Directory position: (18,1@0x00)\nVLIR record sector: (1,0)\nRecord 0 sectors: \n"
       "Record 1 sectors: \n"},
  };
  for (const auto& c : cases) {
    Scratch local;
    // Every case needs a new image: the expected text has the entry in the first directory slot,
    // at 18,1@0x00.
    disk = formatted(local.file("v.d64"), DiskType::D64);
    index({1, 0}, c.pairs);
    tail({5, 3}, 1, 0);
    auto file = open(entry(1, {1, 0}, {0, 0}));
    ASSERT_TRUE(file);
    StringWriter out;
    ASSERT_TRUE((*file)->describe(out, c.verbosity));
    EXPECT_EQ(out.text(), c.text);
  }
}

TEST_F(GeosFileTest, SequentialFileAndUnknownStructure) {
  tail({1, 0}, 20, 0x44);
  auto file = open(entry(0, {1, 0}, {0, 0}));
  ASSERT_TRUE(file);
  // A sequential file has a single run of data, so the record number is ignored and any index
  // returns all of it.
  EXPECT_EQ(*(*file)->read_record(5), Bytes(20, 0x44));
  EXPECT_EQ(read_to_end(**(*file)->reader())->size(), 20u);
  // The refusal differs from that of a VLIR file: the data is linear and can be read, but not
  // written.
  EXPECT_EQ(code_of((*file)->writer()), DiskError::ReadOnly);
  StringWriter out;
  ASSERT_TRUE((*file)->describe(out, 1));
  EXPECT_EQ(out.text(), "Directory position: (18,1@0x00)\nOccupied sectors: (1,0)\n");
  const std::size_t before = map_of(*disk)->borrow()->blocks_free();
  ASSERT_TRUE((*file)->delete_file());
  EXPECT_EQ(map_of(*disk)->borrow()->blocks_free(), before + 1);  // no info block to release

  DirectoryEntry odd = entry(0, {1, 0}, {0, 0});
  // Only the copy in memory is changed. The structure byte is checked when the file is opened,
  // before any block is needed.
  std::get<GeosDetails>(odd.extra).structure = 2;
  EXPECT_EQ(code_of(open(odd)), DiskError::UnknownFormat);
}

TEST(GeosTextTest, TextsAndIcon) {
  EXPECT_EQ(geos_file_type_text(6), "Application");
  EXPECT_EQ(geos_file_type_text(15), "Unknown(0x0f)");
  EXPECT_EQ(geos_structure_text(1), "VLIR");
  EXPECT_EQ(geos_structure_text(7), "Unknown(0x07)");
  // The text ends at the first zero byte, so the X is dropped.
  EXPECT_EQ(geos_text(Bytes{'D', 'E', 'M', 'O', 0, 'X'}), "DEMO");
  EXPECT_EQ(geos_text(Bytes{0x0D, 0x9F, '"', '\\', '\t'}), "\\r\\x9f\\\"\\\\\\t");
  // 63 bytes are 21 rows of 24 pixels. Each character shows two by two pixels, which makes 12
  // columns and 11 lines, and a single top-left pixel becomes the upper-left quadrant.
  std::array<std::uint8_t, 63> icon{};
  icon[0] = 0x80;
  const std::string text = icon_text(icon);
  EXPECT_EQ(text.substr(0, text.find('\n')), "\u2598" + std::string(11, ' '));
  std::string rest;
  for (int i = 0; i < 10; ++i) rest += std::string(12, ' ') + "\n";
  EXPECT_EQ(text.substr(text.find('\n') + 1), rest);
  icon.fill(0xFF);
  const std::string full = icon_text(icon);
  // The last line shows row 20 over a row that does not exist.
  EXPECT_EQ(full.substr(full.rfind('\n', full.size() - 2) + 1), [] {
    std::string line;
    for (int i = 0; i < 12; ++i) line += "\u2580";
    return line + "\n";
  }());
}

TEST_F(GeosFileTest, InfoBlockBesideItsIcon) {
  Block info{};
  info[1] = 0xFF;
  // The icon starts at byte 5. Two pixels side by side fill the upper half of the first character.
  info[5] = 0xC0;  // the two top-left pixels
  info[69] = 6;
  info[70] = 0;
  // Addresses are stored low byte first, so 0x00 0x04 reads as 0x0400. Load, end and start follow
  // one another.
  info[71] = 0x00;
  info[72] = 0x04;
  info[73] = 0xFF;
  info[74] = 0x1F;
  info[75] = 0x01;
  info[76] = 0x04;
  const std::string_view cls = "DEMO";
  std::copy(cls.begin(), cls.end(), info.begin() + 77);
  info[97] = 0x0D;
  const std::string_view description = "It's";
  std::copy(description.begin(), description.end(), info.begin() + 160);
  // Only the block's content matters for the description, so it isn't allocated in the map.
  put_block(*disk, {2, 0}, info);
  tail({1, 0}, 1, 0);
  auto file = open(entry(0, {1, 0}, {2, 0}));
  ASSERT_TRUE(file);
  StringWriter out;
  ASSERT_TRUE((*file)->describe(out, 0));
  std::string expected = "GEOS info block:\n";
  const std::string blank(12, ' ');
  expected += "\u2580" + std::string(11, ' ') + " Type: Application (Sequential)\n";
  expected += blank + " Program addresses: load=0x0400 end=0x1fff start=0x0401\n";
  expected += blank + " Class: DEMO\n";
  expected += blank + " Author: \\r\n";
  expected += blank + " Application: \n";
  expected += blank + " Description: It\\'s\n";
  // The icon is 11 lines high and the fields take six, so five more lines have an empty text
  // column.
  for (int i = 0; i < 5; ++i) expected += blank + " \n";
  EXPECT_EQ(out.text(), expected);
  // Two checks are needed: reading may fail, and a file may have no info block at all.
  auto parsed = std::get<GEOSFile>((*file).kind()).info();
  ASSERT_TRUE(parsed && *parsed);
  EXPECT_EQ((*parsed)->load_address, 0x0400);
}

}  // namespace geos_test
}  // namespace cbm
