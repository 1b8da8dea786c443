// The disk operations over every layout and the consistency check, in the disk's own terms.
#include "fixture.hpp"

#include <filesystem>

namespace cbm {
namespace operations_test {

using testing::bytes_of;
using testing::code_of;
using testing::Scratch;

std::vector<std::string> texts(const std::vector<ValidationFinding>& findings) {
  std::vector<std::string> out;
  for (const auto& f : findings) out.push_back(f.text());
  return out;
}

std::vector<std::string> validated(const Disk& disk) {
  auto findings = disk.validate();
  EXPECT_TRUE(findings) << findings.error().text();
  return findings ? texts(*findings) : std::vector<std::string>{};
}

void set_map_bit(Disk& disk, Location at, bool used) {
  auto map = testing::map_of(disk);
  auto bam = map->borrow();
  ASSERT_TRUE(used ? bam->allocate(at.track, at.sector) : bam->free(at.track, at.sector));
}

// A one-block file at `at` whose data block links onward to `next` (or ends).
void chain_block(Disk& disk, Location at, std::optional<Location> next) {
  Block bytes{};
  if (next) {
    bytes[0] = next->track;
    bytes[1] = next->sector;
  } else {
    bytes[1] = 0x02;
  }
  testing::put_block(disk, at, bytes);
}

TEST(DiskOperationsTest, FirstFileOnAFreshD64) {
  Scratch scratch;
  auto disk = testing::formatted(scratch.file("t.d64"), DiskType::D64);
  EXPECT_EQ(*disk->blocks_free(), 664u);
  auto file = disk->create_file(bytes_of("HELLO"), CbmFileType::PRG, 2);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ(*disk->blocks_free(), 663u);
  const DirectoryEntry& entry = (*file)->entry();
  EXPECT_EQ(entry.first_block, (Location{17, 0}));
  EXPECT_EQ(entry.position_in_directory, (SectorPosition{18, 1, 0}));
  const Block first = testing::block(*disk, {17, 0});
  EXPECT_EQ(first[0], 0x00);
  EXPECT_EQ(first[1], 0x01);
  // The type byte of slot 0 of 18/1 is at offset 2: a closed PRG.
  EXPECT_EQ(testing::block(*disk, {18, 1})[2], 0x82);
  EXPECT_EQ(entry.block_count, 1);
  EXPECT_TRUE(validated(*disk).empty());
}

TEST(DiskOperationsTest, NamesAreCheckedInOrder) {
  Scratch scratch;
  auto disk = testing::formatted(scratch.file("t.d81"), DiskType::D81);
  ASSERT_TRUE(disk->create_file(bytes_of("A"), CbmFileType::SEQ, 1));
  ASSERT_TRUE(disk->create_file(bytes_of("B"), CbmFileType::SEQ, 1));
  const std::string long_name(17, 'X');
  struct Case {
    const char* what;
    std::string old_name, new_name;
    DiskError code;
  } cases[] = {
      {"own name", "A", "A", DiskError::FileExists},
      {"another file's name", "A", "B", DiskError::FileExists},
      {"17 bytes", "A", long_name, DiskError::FilenameTooLong},
      {"missing file, even with a long name", "Z", long_name, DiskError::NotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(code_of(disk->rename(bytes_of(c.old_name), bytes_of(c.new_name))), c.code);
  }
  EXPECT_EQ(code_of(disk->create_file(bytes_of("A"), CbmFileType::PRG, 2)), DiskError::FileExists);
  ASSERT_TRUE(disk->rename(bytes_of("A"), bytes_of("C")));
  EXPECT_TRUE(disk->find_entry(bytes_of("C")));
  EXPECT_EQ(code_of(disk->find_entry(bytes_of("A"))), DiskError::NotFound);
}

TEST(DiskOperationsTest, BlocksOfOtherThan256BytesAreRefused) {
  Scratch scratch;
  auto disk = testing::formatted(scratch.file("t.d64"), DiskType::D64);
  const Block before = testing::block(*disk, {1, 0});
  for (const std::size_t size : {255u, 257u}) {
    EXPECT_EQ(code_of(disk->write_block({1, 0}, Bytes(size, 0x55))), DiskError::WriteUnderrun);
  }
  EXPECT_EQ(testing::block(*disk, {1, 0}), before);
  EXPECT_EQ(code_of(disk->write_block({36, 0}, Bytes(256, 0))), DiskError::InvalidLocation);
  EXPECT_EQ(code_of(disk->read_block({18, 19})), DiskError::InvalidLocation);
}

TEST(DiskOperationsTest, AFullDirectoryRefusesBeforeTakingABlock) {
  Scratch scratch;
  auto disk = testing::formatted(scratch.file("t.d64"), DiskType::D64);
  for (int i = 0; i < 144; ++i) {
    auto entry = disk->free_entry();
    ASSERT_TRUE(entry) << i << ": " << entry.error().text();
    entry->reset();
    entry->name = bytes_of("F" + std::to_string(i));
    entry->type_code = 1;
    entry->file_type = CbmFileType::SEQ;
    entry->closed = true;
    ASSERT_TRUE(disk->write_entry(*entry));
  }
  const std::size_t free_before = *disk->blocks_free();
  EXPECT_EQ(code_of(disk->create_file(bytes_of("MORE"), CbmFileType::PRG, 2)), DiskError::DiskFull);
  EXPECT_EQ(*disk->blocks_free(), free_before);
}

TEST(DiskOperationsTest, AnUnformattedDiskListsNothing) {
  // A D71 header without the double-sided mark does not pass the header check.
  auto disk = open_d71(ImageStorage::from_bytes(Bytes(349696, 0)));
  ASSERT_TRUE(disk);
  EXPECT_FALSE((*disk)->formatted_header());
  EXPECT_EQ(code_of((*disk)->directory()), DiskError::Unformatted);
  EXPECT_EQ(code_of((*disk)->validate()), DiskError::Unformatted);
  EXPECT_EQ(code_of((*disk)->blocks_free()), DiskError::Unformatted);
}

TEST(ValidationTest, FindingsInTheDisksOwnTerms) {
  struct Case {
    const char* what;
    std::function<void(Disk&)> damage;
    std::vector<std::string> findings;
  } cases[] = {
      {"fresh disk", [](Disk&) {}, {}},
      {"one file whose block the map marks used",
       [](Disk& d) {
         testing::add_entry(d, "ONE", {17, 0});
         chain_block(d, {17, 0}, std::nullopt);
         set_map_bit(d, {17, 0}, true);
       },
       {}},
      {"a used block nobody owns",
       [](Disk& d) {
         set_map_bit(d, {17, 0}, true);
       },
       {"Sector misallocated: (17,0)"}},
      {"the header block marked free",
       [](Disk& d) {
         set_map_bit(d, {18, 0}, false);
       },
       {"System sector not allocated: (18,0)"}},
      {"the directory continues into a free block",
       [](Disk& d) {
         Block first = testing::block(d, {18, 1});
         first[0] = 18;
         first[1] = 4;
         testing::put_block(d, {18, 1}, first);
         Block next{};
         next[1] = 0xFF;
         testing::put_block(d, {18, 4}, next);
       },
       {"Sector (18,4) misoccupied by file: \"CBM DOS\""}},
      {"two files share a block",
       [](Disk& d) {
         testing::add_entry(d, "FIRST", {17, 2});
         testing::add_entry(d, "SECOND", {17, 4});
         chain_block(d, {17, 2}, Location{17, 3});
         chain_block(d, {17, 4}, Location{17, 3});
         chain_block(d, {17, 3}, std::nullopt);
         for (std::uint8_t s : {2, 3, 4}) set_map_bit(d, {17, s}, true);
       },
       {"Sector (17,3) occupied by multiple files, including at least: \"first\" \"second\""}},
      {"a file through the first directory block",
       [](Disk& d) {
         testing::add_entry(d, "X", {17, 0});
         chain_block(d, {17, 0}, Location{18, 1});
         set_map_bit(d, {17, 0}, true);
         Block dir = testing::block(d, {18, 1});
         dir[1] = 0xFF;
         testing::put_block(d, {18, 1}, dir);
       },
       {"Sector (18,1) occupied by multiple files, including at least: \"CBM DOS\" \"x\""}},
      {"a chain that returns to itself",
       [](Disk& d) {
         testing::add_entry(d, "LOOP", {17, 0});
         chain_block(d, {17, 0}, Location{17, 1});
         chain_block(d, {17, 1}, Location{17, 0});
         set_map_bit(d, {17, 0}, true);
         set_map_bit(d, {17, 1}, true);
       },
       {"Error scanning \"loop\": Chain loop detected", "Sector misallocated: (17,0)",
        "Sector misallocated: (17,1)"}},
      {"a closed DEL entry at 0/0",
       [](Disk& d) {
         testing::add_entry(d, "ART", {0, 0}, CbmFileType::DEL);
       },
       {"Error scanning \"art\": Bad track or sector"}},
      {"a double quote in a name",
       [](Disk& d) {
         testing::add_entry(d, "A\"B", {17, 0});
         chain_block(d, {17, 0}, std::nullopt);
       },
       {"Sector (17,0) misoccupied by file: \"a\\\"b\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    auto disk = testing::formatted(scratch.file("t.d64"), DiskType::D64);
    c.damage(*disk);
    EXPECT_EQ(validated(*disk), c.findings);
    EXPECT_EQ(validated(*disk), c.findings) << "a second run";
  }
}

TEST(ValidationTest, ADirectoryLoopFailsTheRun) {
  Scratch scratch;
  auto disk = testing::formatted(scratch.file("t.d64"), DiskType::D64);
  Block dir = testing::block(*disk, {18, 1});
  dir[0] = 18;
  dir[1] = 1;
  testing::put_block(*disk, {18, 1}, dir);
  EXPECT_EQ(code_of(disk->validate()), DiskError::ChainLoop);
}

TEST(ValidationTest, ReservedTrackOfAD71) {
  Scratch scratch;
  auto disk = testing::formatted(scratch.file("t.d71"), DiskType::D71);
  EXPECT_TRUE(validated(*disk).empty());
  set_map_bit(*disk, {53, 3}, false);
  set_map_bit(*disk, {53, 7}, false);
  EXPECT_EQ(validated(*disk), (std::vector<std::string>{"System sector not allocated: (53,3)",
                                                        "System sector not allocated: (53,7)"}));
}

// A batch must answer each file as the single-file operation does and leave the same bytes,
// also when the directory holds deleted slots, names already taken, or no room.
struct BatchStep {
  std::string name;
  std::size_t size;  // data bytes written through the file's writer
};

std::string outcome(const IoResult<CbmFile>& created) {
  if (!created) return "error " + std::string(text(*code_of(created.error())));
  const DirectoryEntry& entry = (*created)->entry();
  return to_text(*entry.position_in_directory) + " first " + to_text(entry.first_block);
}

// Creates the steps' files on the image at `path`, one way or the other; the outcome of each.
std::vector<std::string> create_all(const std::string& path, const std::vector<BatchStep>& steps,
                                    bool batched) {
  // Each writer's flush writes the image back; one sync at the end is enough here.
  auto disk = open_image(path, true, SyncMode::BeforeRename);
  EXPECT_TRUE(disk) << disk.error().text();
  FileBatch batch(**disk);
  std::vector<std::string> out;
  for (const auto& step : steps) {
    const Bytes name = bytes_of(step.name);
    auto created = batched ? batch.create_file(name, CbmFileType::SEQ, 1)
                           : (*disk)->create_file(name, CbmFileType::SEQ, 1);
    out.push_back(outcome(created));
    if (!created) continue;
    auto writer = (*created)->writer();
    EXPECT_TRUE(writer);
    const Bytes data(step.size, static_cast<std::uint8_t>(out.size()));
    if (auto written = write_all(**writer, data); !written) {
      out.back() += ", write " + std::string(text(*code_of(written.error())));
    }
    EXPECT_TRUE((*writer)->flush());
  }
  EXPECT_TRUE((*disk)->release());
  return out;
}

TEST(FileBatchTest, AnswersAndBytesAsOneFileAtATime) {
  const auto numbered = [](std::string prefix, std::size_t from, std::size_t count,
                           std::size_t size) {
    std::vector<BatchStep> steps;
    for (std::size_t i = from; i < from + count; ++i)
      steps.push_back({prefix + std::to_string(i), size});
    return steps;
  };
  const auto joined = [](std::vector<std::vector<BatchStep>> parts) {
    std::vector<BatchStep> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* what;
    DiskType type;
    std::vector<BatchStep> before;  // created one at a time first
    std::vector<std::string> deleted;
    std::vector<BatchStep> steps;
    std::uint8_t first_block_end = 0xFF;  // byte 1 of 18/1 once `before` is written
  };
  const std::vector<Case> cases{
      {"a fresh D64 whose directory grows past its first blocks",
       DiskType::D64,
       {},
       {},
       numbered("F", 0, 30, 600)},
      {"deleted slots are taken first, taken and too long names refused",
       DiskType::D64,
       numbered("F", 0, 12, 300),
       {"F3", "F9"},
       joined({{{"F5", 10}, {"F3", 10}, {"A NAME OF SEVENTEEN", 10}, {"NEW", 900}, {"NEW", 1}},
               numbered("G", 0, 4, 40)})},
      {"a full directory track refuses the next file",
       DiskType::D64,
       numbered("F", 0, 140, 0),
       {},
       numbered("G", 0, 6, 0)},
      {"a full disk refuses the first block and then the data",
       DiskType::D64,
       {{"BIG", 662 * 254}},
       {},
       {{"LAST", 600}, {"NONE", 0}, {"NEVER", 0}}},
      {"a D81 directory growing on its own track",
       DiskType::D81,
       numbered("F", 0, 3, 100),
       {"F1"},
       numbered("G", 0, 60, 3000)},
      {"a last directory block that ends early, its hidden slots cleared as the directory grows",
       DiskType::D64,
       numbered("F", 0, 8, 100),
       {},
       numbered("G", 0, 14, 100),
       0x45},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    const std::string extension = c.type == DiskType::D64 ? ".d64" : ".d81";
    const std::string single = scratch.file("single" + extension);
    const std::string batched = scratch.file("batched" + extension);
    ASSERT_TRUE(testing::formatted(single, c.type)->release());
    {
      auto disk = std::move(*open_image(single, true, SyncMode::BeforeRename));
      for (const auto& step : c.before) {
        auto created = disk->create_file(bytes_of(step.name), CbmFileType::PRG, 2);
        ASSERT_TRUE(created) << c.what << ": " << created.error().text();
        auto writer = (*created)->writer();
        ASSERT_TRUE(writer && write_all(**writer, Bytes(step.size, 0x5A)) && (*writer)->flush())
            << c.what;
      }
      for (const auto& name : c.deleted) {
        auto file = disk->open_file(bytes_of(name));
        ASSERT_TRUE(file && (*file)->delete_file()) << c.what;
      }
      if (c.first_block_end != 0xFF) {
        Block first = testing::block(*disk, {18, 1});
        first[1] = c.first_block_end;
        testing::put_block(*disk, {18, 1}, first);
      }
      ASSERT_TRUE(disk->release());
    }
    std::filesystem::copy_file(single, batched);
    const auto one_at_a_time = create_all(single, c.steps, false);
    EXPECT_EQ(create_all(batched, c.steps, true), one_at_a_time) << c.what;
    EXPECT_TRUE(testing::read_file(batched) == testing::read_file(single)) << c.what;
  }
}

}  // namespace operations_test
}  // namespace cbm
