// Real -lh5- archives, made by jlha, unpacked; one damaged byte of compressed data must leave
// the destination empty.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/src/process.hpp"
#include "platform/tests/temp_folder.hpp"
#include "tollix/tests/manifest/archive_fixtures.hpp"

namespace lha_peer_test {

namespace fs = std::filesystem;
using archive_fixtures::error_text;
using archive_fixtures::unpack;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// jlha, run in `folder` on the files given, writes `archive` with -lh5- compression.
void jlha_archive(const std::string& folder, const std::string& archive,
                  const std::vector<std::string>& files) {
  platform::process::Command command;
  command.program = "jlha";
  command.arguments = {"a", archive};
  // The names follow the archive path and stay relative to `folder`, the working folder, so that
  // the archive records "bin/vc" and not a path on this machine.
  command.arguments.insert(command.arguments.end(), files.begin(), files.end());
  command.working_folder = folder;
  platform::process::RunOptions options;
  options.time_limit = std::chrono::seconds(60);
  auto ran = platform::process::run(command, options);
  // This comes first because the next line dereferences `ran`; it covers a run that gave no
  // result, the next one a jlha that ran and reported failure.
  ASSERT_TRUE(ran.has_value()) << ran.error().message;
  ASSERT_TRUE(ran->status.succeeded()) << ran->output << ran->error;
}

// Text that repeats enough to compress but is not one constant run: the numbers go 0, 919, 838 and
// so on, and the sequence starts again after 1000 lines. The product is an int, so `count` must
// stay below about 271,000.
std::string numbers(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  return text;
}

TEST(LhaUnpackPeer, UnpacksWhatJlhaPacks) {
  struct File {
    std::string path;
    std::string content;
  };
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    // Kept in the same order as `packed`, since the paths unpack returns are compared with this
    // list in order.
    std::vector<File> files;
    std::vector<std::string> packed;  // what jlha is given, in order
    const char* method;               // one the archive must hold
  } cases[] = {
      {"compressed files in a folder",
       {"bin"},
       {{"bin/vc", numbers(5000)}, {"readme", "vbcc for the Amiga\n"}},
       {"bin/vc", "readme"},
       "-lh5-"},
      {"folder entries alone", {"include/proto"}, {}, {"include", "include/proto"}, "-lhd-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string source = folder / "source";
    fs::create_directories(source);
    for (const std::string& path : c.folders) fs::create_directories(source + "/" + path);
    for (const File& file : c.files) write_text(source + "/" + file.path, file.content);
    jlha_archive(source, folder / "packed.lha", c.packed);

    const std::string destination = folder / "dest";
    fs::create_directory(destination);
    const std::string bytes = read_text(folder / "packed.lha");
    // The method name stands as plain text in a member's header. Without this check a case could
    // pass on an archive that never used the method it is about.
    ASSERT_NE(bytes.find(c.method), std::string::npos);
    const auto result = unpack(bytes, destination);
    ASSERT_TRUE(result.has_value()) << error_text(result);
    std::vector<std::string> listed;
    std::set<std::string> tree;
    for (const File& file : c.files) {
      listed.push_back(file.path);
      EXPECT_EQ(read_text(destination + "/" + file.path), file.content);
      // Adds the file and each folder above it: "bin/vc" gives "bin/vc", then "bin", and stops at
      // the empty parent. The paths must be relative, because the parent of a root is the root
      // itself and the loop would not end.
      for (fs::path p = file.path; !p.empty(); p = p.parent_path()) tree.insert(p.string());
    }
    EXPECT_EQ(*result, listed);
    // With folder entries alone, both the returned list and the tree must be empty.
    EXPECT_EQ(archive_fixtures::tree(destination), tree) << "no folder made for a folder entry";
  }
}

TEST(LhaUnpackPeer, OneDamagedByteWritesNothing) {
  TempFolder folder;
  const std::string source = folder / "source";
  fs::create_directories(source);
  write_text(source + "/first", "a member that decodes well\n");
  write_text(source + "/second", numbers(3000));
  jlha_archive(source, folder / "tools.lha", {"first", "second"});
  std::string bytes = read_text(folder / "tools.lha");
  // A byte in the middle of the second member's compressed data.
  const std::size_t second = bytes.rfind("-lh5-");
  ASSERT_NE(second, std::string::npos);
  // Halfway from the method name to the end of the archive. The compressed data is far longer than
  // the header, so the byte lies well inside the data.
  const std::size_t at = second + (bytes.size() - second) / 2;
  int flips = 0;
  // One low bit, one middle bit, the top bit, then all eight. No mask is zero, so the byte always
  // changes.
  for (const unsigned char mask : {0x01, 0x10, 0x80, 0xFF}) {
    SCOPED_TRACE(mask);
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ mask);
    const std::string destination = folder / ("dest" + std::to_string(mask));
    fs::create_directory(destination);
    const std::string text = error_text(unpack(damaged, destination));
    const bool crc = text ==
                     "unpacked second to bytes whose CRC does not match the one the "
                     "archive records";
    // Damaged bits may form an invalid code stream, which stops the decoder, or a valid one that
    // yields wrong bytes. Either refusal is accepted for a given mask.
    const bool read = text.starts_with("could not be read as an LHA archive: second: ");
    EXPECT_TRUE(crc || read) << text;
    flips += crc;
    // "first" is intact and comes earlier in the archive, yet it must not be left behind either.
    EXPECT_EQ(archive_fixtures::tree(destination), std::set<std::string>{});
  }
  EXPECT_GT(flips, 0) << "some damage decodes to wrong bytes, which only the CRC catches";
}

}  // namespace lha_peer_test
