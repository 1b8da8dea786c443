// Images formatted here and changed by Debian's cc1541 and cbmconvert read back as those tools
// wrote them: files byte for byte, relative records, and the flags of directory entries.
// cc1541 turns lower-case ASCII names into the PETSCII bytes 0x41 to 0x5A, which are the
// upper-case ASCII bytes the lookups below use.
#include "fixture.hpp"

#include "platform/src/process.hpp"
#include "vessmer-disk/src/cbm/disk/chain.hpp"

namespace cbm {
namespace peer_test {

using testing::bytes_of;
using testing::Scratch;

platform::process::RunResult run_tool(const std::string& program,
                                      std::vector<std::string> arguments) {
  platform::process::Command command;
  command.program = program;
  command.arguments = std::move(arguments);
  platform::process::RunOptions options;
  options.time_limit = std::chrono::seconds(30);
  auto result = platform::process::run(std::move(command), options);
  EXPECT_TRUE(result.has_value()) << program << ": " << result.error().message;
  return result.value_or(platform::process::RunResult{});
}

// Formats a new image here and releases it, so that the tools find it on disk.
void format_image(const std::string& path, DiskType type) {
  const Geometry& shape = geometries_of(type)[0];
  auto disk = type == DiskType::D81 ? create_d81(path, shape, true) : create_d64(path, shape, true);
  ASSERT_TRUE(disk) << disk.error().text();
  ASSERT_TRUE((*disk)->format(bytes_of("TEST"), {0x41, 0x42}));
  ASSERT_TRUE((*disk)->release());
}

Bytes program_bytes() {
  Bytes bytes{0x01, 0x08};
  for (int i = 0; i < 700; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 13));
  return bytes;
}

IoResult<Bytes> read_whole_file(const Disk& disk, std::string_view name) {
  auto entry = disk.find_entry(bytes_of(name));
  if (!entry) return std::unexpected(entry.error());
  auto map = disk.bam();
  auto file = open_file(disk.block_device(), *map, *entry);
  if (!file) return std::unexpected(file.error());
  return (*file)->read_record(0);
}

TEST(PeerTest, Cc1541AddsAFileToImagesFormattedHere) {
  Scratch scratch;
  const std::string host = scratch.file("hello.prg");
  testing::write_file(host, program_bytes());
  for (const auto type : {DiskType::D64, DiskType::D81}) {
    const std::string image = scratch.file(type == DiskType::D64 ? "t.d64" : "t.d81");
    SCOPED_TRACE(image);
    format_image(image, type);
    // cc1541 validates 1541 images only: a D81 is refused by -V for its DOS version 0x44.
    std::vector<std::string> arguments{"-f", "hello", "-w", host, image};
    if (type == DiskType::D64) arguments.insert(arguments.begin(), "-V");
    const auto result = run_tool("cc1541", arguments);
    EXPECT_EQ(result.status.exit_code, 0) << result.output << result.error;
    if (type == DiskType::D64) {
      EXPECT_NE((result.output + result.error).find("CBM DOS validation passed"), std::string::npos)
          << result.output << result.error;
    }
    auto disk = open_image(image, false);
    ASSERT_TRUE(disk);
    auto entry = (*disk)->find_entry(bytes_of("HELLO"));
    ASSERT_TRUE(entry) << entry.error().text();
    EXPECT_EQ(entry->block_count, 3);
    auto bytes = read_whole_file(**disk, "HELLO");
    ASSERT_TRUE(bytes) << bytes.error().text();
    EXPECT_EQ(*bytes, program_bytes());
    EXPECT_EQ((*(*disk)->bam())->borrow()->blocks_free(),
              (type == DiskType::D64 ? 664u : 3160u) - 3u);
  }
}

TEST(PeerTest, Cc1541EntryFlagsReadAsSet) {
  Scratch scratch;
  const std::string host = scratch.file("hello.prg");
  testing::write_file(host, program_bytes());
  const std::string image = scratch.file("f.d64");
  format_image(image, DiskType::D64);
  const auto result = run_tool(
      "cc1541", {"-f", "locked", "-P",   "-T", "SEQ", "-w", host, "-f", "opened", "-O", "-w",
                 host, "-f",     "user", "-T", "USR", "-w", host, "-f", "link",   "-L", image});
  ASSERT_EQ(result.status.exit_code, 0) << result.output << result.error;
  auto disk = open_image(image, false);
  ASSERT_TRUE(disk);
  struct Case {
    std::string name;
    CbmFileType type;
    bool locked;
    bool closed;
  };
  const Case cases[] = {
      {"LOCKED", CbmFileType::SEQ, true, true},
      {"OPENED", CbmFileType::PRG, false, false},
      {"USER", CbmFileType::USR, false, true},
      {"LINK", CbmFileType::PRG, false, true},
  };
  for (const auto& c : cases) {
    auto entry = (*disk)->find_entry(bytes_of(c.name));
    ASSERT_TRUE(entry) << c.name;
    EXPECT_EQ(entry->file_type, c.type) << c.name;
    EXPECT_EQ(entry->locked, c.locked) << c.name;
    EXPECT_EQ(entry->closed, c.closed) << c.name;
  }
  const auto link = (*disk)->find_entry(bytes_of("LINK"));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->first_block, (Location{0, 0}));
  EXPECT_EQ(link->block_count, 0);
  auto user = read_whole_file(**disk, "USER");
  ASSERT_TRUE(user) << user.error().text();
  EXPECT_EQ(*user, program_bytes());
}

TEST(PeerTest, CbmconvertRelativeFileOpensWithItsRecords) {
  Scratch scratch;
  // A PC64 file: "C64File", the name in 17 bytes, the record length, then the records.
  constexpr std::size_t kLength = 100;
  constexpr std::size_t kRecords = 12;
  Bytes pc64 = bytes_of(std::string_view("C64File\0", 8));
  Bytes name = bytes_of("RECORDS");
  name.resize(17, 0);
  pc64.insert(pc64.end(), name.begin(), name.end());
  pc64.push_back(kLength);
  Bytes records;
  for (std::size_t i = 0; i < kLength * kRecords; ++i) {
    records.push_back(static_cast<std::uint8_t>(i * 7 + i / kLength));
  }
  pc64.insert(pc64.end(), records.begin(), records.end());
  const std::string host = scratch.file("records.r00");
  testing::write_file(host, pc64);
  const std::string image = scratch.file("r.d64");
  format_image(image, DiskType::D64);
  const auto result = run_tool("cbmconvert", {"-p", "-D4", image, host});
  ASSERT_EQ(result.status.exit_code, 0) << result.output << result.error;
  auto disk = open_image(image, false);
  ASSERT_TRUE(disk);
  const auto entries = testing::listing(**disk);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, FileKind::Relative);
  auto file = open_file((*disk)->block_device(), *(*disk)->bam(), entries[0]);
  ASSERT_TRUE(file) << file.error().text();
  ASSERT_EQ((*file)->record_count(), kRecords);
  for (std::size_t i = 0; i < kRecords; ++i) {
    const Bytes expected(records.begin() + static_cast<std::ptrdiff_t>(i * kLength),
                         records.begin() + static_cast<std::ptrdiff_t>((i + 1) * kLength));
    auto record = (*file)->read_record(i);
    ASSERT_TRUE(record) << record.error().text();
    EXPECT_EQ(*record, expected) << "record " << i;
  }
  auto blocks = (*file)->blocks();
  ASSERT_TRUE(blocks);
  EXPECT_EQ(blocks->size(), entries[0].block_count);
}

}  // namespace peer_test
}  // namespace cbm
