// Reading Amiga images: the four kinds of volume written by the fixture read back entry for
// entry and byte for byte (and agree with unadf where it is installed), partitions are found
// in the first 16 blocks only, and damaged images end in their messages instead of wrong
// contents or endless chains.
#include "vessmer-file-manager/src/amiga_disk/amiga_disk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"
#include "vessmer-file-manager/tests/amiga_fixture.hpp"

namespace amiga_disk_test {

using amiga_disk::AmigaDiskErrorClass;
using amiga_disk::AmigaEntryClass;
using amiga_disk::VolumeSpan;
using amiga_fixture::Volume;

// Makes test data in which neighbouring blocks differ. 512 * 31 is a multiple of 256, so without i
// / 487 each 512-byte block would repeat the last; with it, byte 0 is the seed and byte 512 is the
// seed + 1. A swapped or repeated block therefore shows up in a comparison.
std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed + i / 487) & 0xFF);
  return s;
}

// The saved image and the header blocks of the entries that tests address directly by number.
struct Built {
  std::string path;
  std::uint32_t root = 0, big = 0, empty = 0, nested = 0;
};

// Nested folders, a 300 KiB file (extension blocks), an empty file, hard and soft links, a
// Latin-1 name and two names that differ only in case.
Built build(const std::string& folder, std::uint8_t flags) {
  Volume v(flags, 1760, "Work");
  Built b;
  b.root = v.root();
  const std::uint32_t src = v.folder(v.root(), "src");
  b.nested = v.folder(src, "deep");
  v.file(b.nested, "note.txt", "nested\n");
  b.big = v.file(v.root(), "big.bin", pattern(300 * 1024, flags));
  b.empty = v.file(v.root(), "empty", "");
  v.file(v.root(), "Readme", "upper\n");
  v.file(v.root(), "readme", "lower\n");
  v.file(v.root(), "caf\xe9", "latin\n");
  v.hard_link(v.root(), "big.link", b.big);
  v.hard_link(v.root(), "src.link", src);
  v.soft_link(v.root(), "soft", "Work:src/deep");
  b.path = folder + "/flags" + std::to_string(flags) + ".adf";
  // Resealing comes after the last change, since it brings the block checksums into line with the
  // contents.
  amiga_fixture::save(b.path, v.reseal());
  return b;
}

// Returns whatever was read, even when the stream fails partway. The failure's message goes to
// `failure` if the caller passed one; without it, a failure shows only as a string that is too
// short. A stream that does not open fails the test and gives an empty string.
std::string stream_all(const std::string& path, VolumeSpan span,
                       const amiga_disk::AmigaDirEntry& entry, std::string* failure = nullptr) {
  auto reader = amiga_disk::open_file_stream(path, span, entry);
  EXPECT_TRUE(reader) << (reader ? "" : reader.error().message);
  if (!reader) return {};
  std::string out;
  auto got = reader->read_to_end(out);
  if (!got && failure != nullptr) *failure = got.error().message;
  return out;
}

// Collects the standard output of a shell command byte for byte, zero bytes included. The exit
// status is dropped, and a command that cannot be started looks like one that printed nothing.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}
// The shell prints where it found the program, or nothing if there is none.
bool have_unadf() {
  return run("command -v unadf").size() > 0;
}

TEST(AmigaVolumes, EachKindReadsBackWhole) {
  platform::testing::TempFolder temp;
  struct Case {
    std::uint8_t flags;
    const char* label;
  };
  // Bit 0 of the flags chooses FFS over OFS. An FFS data block is 512 bytes of contents, while an
  // OFS one has a header and 488 bytes, so both ways of reading are covered.
  for (const Case c :
       {Case{1, "FFS"}, Case{0, "OFS"}, Case{3, "FFS+INTL"}, Case{4, "OFS+INTL+DIRCACHE"}}) {
    SCOPED_TRACE(c.label);
    const Built b = build(temp.path(), c.flags);
    const VolumeSpan whole{0, 1760};
    auto volume = amiga_disk::open_volume(b.path, whole);
    ASSERT_TRUE(volume) << volume.error().message;
    EXPECT_EQ(volume->label, c.label);
    EXPECT_EQ(volume->name, "Work");
    EXPECT_EQ(volume->root_block, 880u);

    auto entries = amiga_disk::list_folder(b.path, whole, b.root);
    ASSERT_TRUE(entries) << entries.error().message;
    std::map<std::string, amiga_disk::AmigaDirEntry> by_name;
    for (const auto& e : *entries) by_name[e.name] = e;
    // Nine is what build() puts directly in the root, the three links included. The map would
    // merge equal names, so the count also shows that Readme and readme stay apart.
    ASSERT_EQ(by_name.size(), 9u);
    EXPECT_EQ(by_name["src"].entry_class, AmigaEntryClass::FolderLike);
    EXPECT_EQ(by_name["src"].size, std::nullopt);
    // A hard link takes the class of its target, and for a file also the size; a soft link stays a
    // class of its own without a size.
    EXPECT_EQ(by_name["src.link"].entry_class, AmigaEntryClass::FolderLike);
    EXPECT_EQ(by_name["big.link"].entry_class, AmigaEntryClass::FileLike);
    EXPECT_EQ(by_name["big.link"].size, 300u * 1024);
    EXPECT_EQ(by_name["soft"].entry_class, AmigaEntryClass::SoftLink);
    EXPECT_EQ(by_name["soft"].size, std::nullopt);
    // The name is converted to UTF-8 for display, while raw_name keeps the bytes of the image.
    EXPECT_EQ(by_name["caf\xc3\xa9"].raw_name, "caf\xe9");
    EXPECT_EQ(by_name["empty"].size, 0u);
    // 7000 days, 600 minutes and 125 ticks after 1978-01-01: 1997-03-02 10:00:02.
    EXPECT_EQ(by_name["big.bin"].modified, 252'460'800 + 7000 * 86'400 + 600 * 60 + 2);

    EXPECT_EQ(stream_all(b.path, whole, by_name["big.bin"]), pattern(300 * 1024, c.flags));
    EXPECT_EQ(stream_all(b.path, whole, by_name["big.link"]), pattern(300 * 1024, c.flags));
    {
      const image_reuse::JobScope job;  // decoded on this thread, in runs of blocks
      EXPECT_EQ(stream_all(b.path, whole, by_name["big.bin"]), pattern(300 * 1024, c.flags));
    }
    EXPECT_EQ(stream_all(b.path, whole, by_name["empty"]), "");
    EXPECT_EQ(stream_all(b.path, whole, by_name["Readme"]), "upper\n");
    EXPECT_EQ(stream_all(b.path, whole, by_name["readme"]), "lower\n");

    // The lookup is byte-exact: the two cases are two files.
    auto upper = amiga_disk::find_entry(b.path, whole, b.root, "Readme");
    auto lower = amiga_disk::find_entry(b.path, whole, b.root, "readme");
    ASSERT_TRUE(upper && lower);
    // Different header blocks prove that neither lookup settled for the other spelling.
    EXPECT_NE(upper->block, lower->block);
    auto missing = amiga_disk::find_entry(b.path, whole, b.root, "README");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (amiga_disk::AmigaDiskError{"'README' is no longer in this folder.",
                                                           AmigaDiskErrorClass::Missing}));

    // The path is walked one component at a time from the given folder, and the result is the
    // header block of the last one.
    const std::vector<std::string> path{"src", "deep"};
    auto deep = amiga_disk::walk_path(b.path, whole, b.root, path);
    ASSERT_TRUE(deep);
    EXPECT_EQ(*deep, b.nested);
    // A component that exists but is a file ends the walk with its own message, not with the one
    // for a missing name.
    const std::vector<std::string> through_file{"big.bin"};
    auto not_folder = amiga_disk::walk_path(b.path, whole, b.root, through_file);
    ASSERT_FALSE(not_folder);
    EXPECT_EQ(not_folder.error().message, "'big.bin' is not a folder.");

    // Every chain of the big file passes each block once.
    auto device = amiga_disk::open_host_file(b.path, whole);
    ASSERT_TRUE(device);
    // The cursor is told whether the volume is FFS, because the data blocks alone do not say how
    // they are laid out.
    auto cursor = amiga_disk::fs::FileCursor::open(*device, b.big, (c.flags & 1) != 0);
    ASSERT_TRUE(cursor);
    // At 1 MiB the buffer is larger than the 300 KiB file, so it does not limit what the single
    // read can cover.
    std::string sink(1 << 20, '\0');
    ASSERT_TRUE(cursor->read(sink));
    const auto& seen = cursor->visited();
    // A block visited twice would be in the list twice but in the set once, and the sizes would
    // differ.
    EXPECT_EQ(std::set<std::uint32_t>(seen.begin(), seen.end()).size(), seen.size());
    // A header or extension block points to at most 72 data blocks. More than 74 visited blocks
    // means that the read went on past the header's own table; the whole file has 600 data blocks
    // on FFS and 630 on OFS.
    EXPECT_GT(seen.size(), 72u + 2);  // header, extension blocks and data blocks
  }
}

// The files and folders of a tree by their paths ("src/deep/" for a folder), links left out.
void collect(const std::string& image, std::uint32_t folder, const std::string& prefix,
             std::map<std::string, amiga_disk::AmigaDirEntry>& out) {
  // A failed assertion leaves only this call, as the function returns nothing; callers above carry
  // on with what `out` holds so far.
  auto entries = amiga_disk::list_folder(image, {0, 1760}, folder);
  ASSERT_TRUE(entries) << entries.error().message;
  for (const auto& e : *entries) {
    // Hard links cannot be told by their class, which is that of the target, so the fixture's
    // ".link" ending marks them. Following src.link would list the contents of src a second time.
    if (e.raw_name.ends_with(".link") || e.entry_class == AmigaEntryClass::SoftLink) continue;
    if (e.entry_class == AmigaEntryClass::FolderLike) {
      // Paths are built from the raw bytes, as unadf's output is compared without any conversion.
      out[prefix + e.raw_name + "/"] = e;
      collect(image, e.block, prefix + e.raw_name + "/", out);
    } else {
      out[prefix + e.raw_name] = e;
    }
  }
}

// unadf lists the same files and folders (it shows no links) and extracts the same bytes.
TEST(AmigaVolumes, UnadfAgrees) {
  if (!have_unadf()) GTEST_SKIP() << "unadf is not installed";
  platform::testing::TempFolder temp;
  for (std::uint8_t flags : {0, 1, 3, 4}) {
    SCOPED_TRACE(int{flags});
    const Built b = build(temp.path(), flags);
    std::map<std::string, amiga_disk::AmigaDirEntry> ours;
    collect(b.path, b.root, "", ours);
    std::set<std::string> theirs;
    std::istringstream listing(
        run("cd '" + temp.path() + "' && unadf -lr '" + b.path + "' 2>/dev/null"));
    for (std::string line; std::getline(listing, line);) {
      // "   size  yyyy/mm/dd  hh:mm:ss  path"
      if (line.size() < 31 || line[13] != '/' || line[26] != ':') continue;
      // The size takes columns 0 to 6, the date 9 to 18 and the time 21 to 28, so the path starts
      // at 31. The slash at 13 and the colon at 26 tell entries from headings.
      theirs.insert(line.substr(31));
    }
    std::set<std::string> names;
    for (const auto& [name, entry] : ours) names.insert(name);
    // Compared as sets, so the order of the two listings is free, but an entry missing on either
    // side fails.
    EXPECT_EQ(theirs, names);
    for (const auto& [name, entry] : ours) {
      // unadf looks names up without regard to case, as AmigaOS does, so of Readme and readme
      // it finds one; the listing above shows it holds both.
      if (entry.entry_class != AmigaEntryClass::FileLike || name == "Readme") continue;
      SCOPED_TRACE(name);
      // With -p unadf writes the file's contents to standard output, which run() returns
      // unaltered.
      EXPECT_EQ(stream_all(b.path, {0, 1760}, entry), run("cd '" + temp.path() + "' && unadf -p '" +
                                                          b.path + "' '" + name + "' 2>/dev/null"));
    }
  }
}

// Writes a raw date into a file's header and checks the Unix time it is listed with. Fifty ticks
// make a second, so 49 add nothing and 50 add one.
TEST(AmigaTimes, TicksDaysAndTheEpoch) {
  platform::testing::TempFolder temp;
  struct Case {
    std::uint32_t days, minutes, ticks;
    // Empty when the date does not fall after the start of 1970: day -2922 comes to exactly 0
    // seconds and is already treated as no date.
    std::optional<std::int64_t> modified;
  };
  const Case cases[] = {
      {0, 0, 0, 252'460'800},
      {0, 0, 49, 252'460'800},
      {0, 0, 50, 252'460'801},
      {1, 1, 0, 252'460'800 + 86'400 + 60},
      {0x80000000u, 0, 0, std::nullopt},                        // negative, far before 1970
      {static_cast<std::uint32_t>(-2922), 0, 0, std::nullopt},  // 1970-01-01 itself gives 0
  };
  for (const Case& c : cases) {
    Volume v(1, 40);
    const std::uint32_t f = v.file(v.root(), "f", "x");
    // Days, minutes and ticks are three words in a row from offset 420 of the header. They are set
    // before reseal(), or the listing would stop at a checksum mismatch.
    v.poke(f, 420, c.days);
    v.poke(f, 424, c.minutes);
    v.poke(f, 428, c.ticks);
    const std::string path = temp.path() + "/t.adf";
    amiga_fixture::save(path, v.reseal());
    auto entries = amiga_disk::list_folder(path, {0, 40}, v.root());
    ASSERT_TRUE(entries) << entries.error().message;
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().modified, c.modified) << c.days << " " << c.ticks;
  }
}

// The table's header block may lie in any of blocks 0 to 15, so the cases test both ends of that
// range and the first block past it.
TEST(AmigaPartitions, FoundInTheFirstSixteenBlocks) {
  platform::testing::TempFolder temp;
  const std::string path = temp.path() + "/disk.hdf";
  struct Case {
    const char* what;
    std::uint32_t rdsk;
    bool found;
  };
  for (const Case c :
       {Case{"block 0", 0, true}, Case{"block 15", 15, true}, Case{"block 16", 16, false}}) {
    SCOPED_TRACE(c.what);
    std::vector<char> image(4096 * 512, 0);
    // With 64 blocks to a cylinder, DH0 on cylinders 2 to 5 starts at 2 * 64 = 128 and has 4 * 64
    // = 256 blocks. Block sizes are stored in 4-byte words: 128 means 512 bytes and 256 means
    // 1024.
    amiga_fixture::write_rdsk(
        image, c.rdsk, {{"DH0", 2, 5, 128, 0x444F5301}, {"Work\xe9", 6, 9, 256, 0x444F5303}}, 64);
    amiga_fixture::save(path, image);
    auto table = amiga_disk::read_partition_table(path);
    ASSERT_TRUE(table) << table.error().message;
    if (!c.found) {
      // An image without a partition table is no error: the call succeeds with an empty optional,
      // which is distinct from a table that lists no partitions.
      EXPECT_EQ(*table, std::nullopt);
      continue;
    }
    ASSERT_TRUE(*table);
    ASSERT_EQ((*table)->size(), 2u);
    EXPECT_EQ((**table)[0], (amiga_disk::AmigaPartition{"DH0", 128, 256, "DOS\x01", 512}));
    EXPECT_EQ((**table)[1],
              (amiga_disk::AmigaPartition{"Work\xc3\xa9", 384, 256, "DOS\x03", 1024}));
  }
}

// Changes single words of one partition block to show how the start, the length and the name are
// worked out from them.
TEST(AmigaPartitions, GeometryRules) {
  platform::testing::TempFolder temp;
  const std::string path = temp.path() + "/disk.hdf";
  std::vector<char> image(64 * 512, 0);
  amiga_fixture::write_rdsk(image, 1, {{std::string(40, 'n'), 2, 79, 128}}, 11);
  amiga_fixture::put_word(image, 2 * 512 + 140, 2);  // surfaces
  amiga_fixture::put_word(image, 2 * 512 + 144, 0);  // sectors per block 0 counts as 1
  // The byte at 36 is the name's length and the text follows it. A length of 40 is more than the
  // field holds, so the name is cut to 31 characters.
  image[2 * 512 + 36] = 40;
  amiga_fixture::save(path, image);
  auto table = amiga_disk::read_partition_table(path);
  ASSERT_TRUE(table && *table && (*table)->size() == 1);
  const auto& p = (**table)[0];
  EXPECT_EQ(p.name, std::string(31, 'n'));
  // Two surfaces of 11 blocks make 22 to a cylinder, so the start is 2 * 22 = 44 and cylinders 2
  // to 79 give 78 * 22 = 1716 blocks. The image has just 64 blocks, which the table reader does
  // not object to.
  EXPECT_EQ(p.start, 44u);
  EXPECT_EQ(p.count, 1716u);
  EXPECT_EQ(p.block_size, 512u);

  // Both values in the pointer to the first partition mean the end of the list. The table is still
  // there, so the result is an empty list and not an empty optional.
  for (std::uint32_t first : {0u, 0xFFFFFFFFu}) {
    amiga_fixture::put_word(image, 1 * 512 + 28, first);
    amiga_fixture::save(path, image);
    auto empty = amiga_disk::read_partition_table(path);
    ASSERT_TRUE(empty && *empty);
    EXPECT_TRUE((*empty)->empty());
  }
}

// Each damaged image ends in its message and class.
TEST(AmigaDamage, EachEndsInItsMessage) {
  platform::testing::TempFolder temp;
  const std::string path = temp.path() + "/d.adf";
  // Brings results of different types to one, so that all cases fit the same table. An unexpected
  // success becomes "ok" and trips the ASSERT_FALSE in the loop below.
  auto as_text = [](auto result) -> amiga_disk::DiskResult<std::string> {
    if (!result) return std::unexpected(result.error());
    return std::string("ok");
  };
  struct Case {
    const char* what;
    std::function<amiga_disk::DiskResult<std::string>()> run;
    std::string message;
    AmigaDiskErrorClass error_class;
  };
  auto write = [&](const std::vector<char>& image) { amiga_fixture::save(path, image); };
  // Turns a function that fills in a blank image of 64 blocks into a runnable case. `setup` is
  // captured by copy because the parameter is gone by the time the case runs; the other captures
  // outlive the table.
  auto partitions = [&](auto setup) {
    return [&, setup] {
      std::vector<char> image(64 * 512, 0);
      setup(image);
      write(image);
      return as_text(amiga_disk::read_partition_table(path));
    };
  };
  // Puts a minimal table header in block 1, with the number of the first partition block at offset
  // 28.
  auto rdsk_to = [](std::vector<char>& image, std::uint32_t first) {
    std::memcpy(image.data() + 1 * 512, "RDSK", 4);
    amiga_fixture::put_word(image, 1 * 512 + 28, first);
  };
  // Writes the least that counts as a partition: the signature, the next block of the chain, one
  // surface and one block per track. Without the last two the geometry would be refused, and the
  // chain cases would end in that message instead.
  auto part = [](std::vector<char>& image, std::uint32_t at, std::uint32_t next) {
    std::memcpy(image.data() + at * 512, "PART", 4);
    amiga_fixture::put_word(image, at * 512 + 16, next);
    amiga_fixture::put_word(image, at * 512 + 140, 1);
    amiga_fixture::put_word(image, at * 512 + 148, 1);
  };
  const Case cases[] = {
      {"an image of 1023 bytes",
       [&] {
         // One byte short of two blocks.
         write(std::vector<char>(1023, 0));
         return as_text(amiga_disk::read_partition_table(path));
       },
       path + " is too small to be an Amiga disk image.", AmigaDiskErrorClass::Unreadable},
      {"a two-block volume",
       [&] {
         write(std::vector<char>(1024, 0));
         return as_text(amiga_disk::open_volume(path, {0, 2}));
       },
       "The volume is too small to hold a filesystem.", AmigaDiskErrorClass::Unreadable},
      {"a partition chain 3, 4, 3", partitions([&](std::vector<char>& i) {
         // Both blocks are valid in themselves, so only remembering the blocks already passed can
         // end this chain.
         rdsk_to(i, 3);
         part(i, 3, 4);
         part(i, 4, 3);
       }),
       "The partition table refers back to itself.", AmigaDiskErrorClass::Damaged},
      {"a partition pointer beyond the image", partitions([&](std::vector<char>& i) {
         rdsk_to(i, 3);
         part(i, 3, 1000);
       }),
       "The partition table points outside the image.", AmigaDiskErrorClass::Damaged},
      {"a partition pointer at a zero block",
       partitions([&](std::vector<char>& i) { rdsk_to(i, 5); }),
       "The partition table points at something that is not a partition.",
       AmigaDiskErrorClass::Damaged},
      {"a partition without surfaces", partitions([&](std::vector<char>& i) {
         rdsk_to(i, 3);
         part(i, 3, 0);
         amiga_fixture::put_word(i, 3 * 512 + 140, 0);
         // The name is filled in because the message quotes it.
         i[3 * 512 + 36] = 3;
         std::memcpy(i.data() + 3 * 512 + 37, "DH0", 3);
       }),
       "Partition 'DH0' describes an impossible geometry.", AmigaDiskErrorClass::Damaged},
      {"no file system",
       [&] {
         write(std::vector<char>(40 * 512, 0));
         return as_text(amiga_disk::open_volume(path, {0, 40}));
       },
       path + " does not contain an Amiga filesystem we can read (invalid DOS type signature).",
       AmigaDiskErrorClass::Unreadable},
      {"a root pointer beyond the volume",
       [&] {
         Volume v(1, 40);
         // Word 8 of the boot block is the pointer to the root block.
         v.poke(0, 8, 4000);
         write(v.reseal());
         return as_text(amiga_disk::open_volume(path, {0, 40}));
       },
       path + " does not contain an Amiga filesystem we can read (block out of range).",
       AmigaDiskErrorClass::Unreadable},
      {"a hash chain back to its own entry",
       [&] {
         Volume v(1, 40);
         const std::uint32_t a = v.file(v.root(), "a", "1");
         const std::uint32_t b = v.file(v.root(), "b", "2");
         // Offset 496 links to the next entry of the same hash chain. The two files point at each
         // other, so the walk returns to its start whichever of them it meets first.
         v.poke(b, 496, a);
         v.poke(a, 496, b);
         write(v.reseal());
         return as_text(amiga_disk::list_folder(path, {0, 40}, v.root()));
       },
       "This folder lists the same block twice; the image is damaged.",
       AmigaDiskErrorClass::Damaged},
      {"a hash chain out of the volume",
       [&] {
         Volume v(1, 40);
         const std::uint32_t a = v.file(v.root(), "a", "1");
         v.poke(a, 496, 9999);
         write(v.reseal());
         return as_text(amiga_disk::list_folder(path, {0, 40}, v.root()));
       },
       "This folder stops being readable (block out of range).", AmigaDiskErrorClass::Damaged},
      {"a bad checksum in a listed entry",
       [&] {
         Volume v(1, 40);
         const std::uint32_t a = v.file(v.root(), "a", "1");
         // The order matters here: the size is changed after the checksums are set, and bytes() is
         // saved as it is. Another reseal() would make the block valid again.
         v.reseal();
         v.poke(a, 324, 77);
         write(v.bytes());
         return as_text(amiga_disk::list_folder(path, {0, 40}, v.root()));
       },
       "This folder stops being readable (checksum mismatch).", AmigaDiskErrorClass::Damaged},
      {"a file listed as a folder",
       [&] {
         Volume v(1, 40);
         const std::uint32_t a = v.file(v.root(), "a", "1");
         write(v.reseal());
         return as_text(amiga_disk::list_folder(path, {0, 40}, a));
       },
       "This folder cannot be read (not a directory).", AmigaDiskErrorClass::Damaged},
      {"a folder opened as a file",
       [&] {
         Volume v(1, 40);
         const std::uint32_t a = v.folder(v.root(), "a");
         write(v.reseal());
         amiga_disk::AmigaDirEntry entry;
         // Only the block number is set, so the refusal has to come from the block itself and not
         // from the entry's class.
         entry.block = a;
         return as_text(amiga_disk::open_file_stream(path, {0, 40}, entry));
       },
       "This file cannot be read (not a file).", AmigaDiskErrorClass::Missing},
      {"65 path components",
       [&] {
         // The image named here does not exist, so this message also shows that the depth is
         // checked before any file is opened.
         const std::vector<std::string> deep(65, "x");
         return as_text(amiga_disk::walk_path(temp.path() + "/absent", {0, 40}, 20, deep));
       },
       "This folder is nested too deeply to open.", AmigaDiskErrorClass::Damaged},
      {"a FIFO named like an image, which no writer holds",
       [&] {
         ::mkfifo((path + ".fifo").c_str(), 0600);
         // An ordinary open for reading waits until a FIFO has a writer, so a reader that opened
         // it that way would hang the test.
         return as_text(amiga_disk::read_partition_table(path + ".fifo"));
       },
       path + ".fifo: Not a regular file", AmigaDiskErrorClass::HostIo},
      {"an image that is not there",
       [&] {
         return as_text(amiga_disk::open_volume(path + ".absent", {0, 40}));
       },
       path + ".absent: No such file or directory", AmigaDiskErrorClass::HostIo},
  };
  // Each case writes its own image just before reading it, so they can share one path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = c.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().error_class, c.error_class);
  }
}

TEST(AmigaDamage, FolderOfMoreThanTenThousandEntries) {
  platform::testing::TempFolder temp;
  const std::string path = temp.path() + "/big.hdf";
  // Folders are the cheapest entries, as each takes a single block; 10,200 blocks leave room for
  // the volume's own.
  Volume v(1, 10'200);
  for (int i = 0; i < 10'001; ++i) v.folder(v.root(), "d" + std::to_string(i));
  amiga_fixture::save(path, v.reseal());
  auto entries = amiga_disk::list_folder(path, {0, 10'200}, v.root());
  // The listing fails as a whole and does not return the entries up to the limit.
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().message,
            "This folder stops being readable (invalid filesystem state).");
}

// A file whose data ends before its size, in every way the data can end.
TEST(AmigaStreams, ShortFilesEndInTheShortfall) {
  platform::testing::TempFolder temp;
  const std::string path = temp.path() + "/s.adf";
  struct Case {
    const char* what;
    std::uint8_t flags;
    // Gets the file's header block and its second data block. A file of 1024 bytes has two data
    // blocks on FFS and three on OFS, with 488, 488 and 48 bytes.
    std::function<void(Volume&, std::uint32_t header, std::uint32_t second_data)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"size larger than the data (FFS)", 1,
       [](Volume& v, std::uint32_t h, std::uint32_t) { v.poke(h, 324, 2000); },
       "'f' stops after 1024 of 2000 bytes; the image is damaged."},
      {"size larger than the data (OFS)", 0,
       [](Volume& v, std::uint32_t h, std::uint32_t) { v.poke(h, 324, 2000); },
       "'f' stops after 1024 of 2000 bytes; the image is damaged."},
      {"a data block beyond the volume", 1,
       [](Volume& v, std::uint32_t h, std::uint32_t) { v.poke(h, 304, 5000); },
       "'f' stops after 512 of 1024 bytes; the image is damaged."},
      {"a data block listed twice", 1,
       [](Volume& v, std::uint32_t h, std::uint32_t) {
         // Points the second entry at the first block, which is valid, so only its being repeated
         // gives it away.
         v.poke(h, 304, amiga_fixture::get_word(v.bytes(), h * 512 + 308));
       },
       "'f' stops after 512 of 1024 bytes; the image is damaged."},
      {"an OFS block out of sequence", 0,
       [](Volume& v, std::uint32_t, std::uint32_t d) { v.poke(d, 8, 7); },
       "'f' stops after 488 of 1024 bytes; the image is damaged."},
  };
  // Through the worker's pipe, and inside a copy job decoded on the reading thread.
  for (const bool in_job : {false, true}) {
    std::optional<image_reuse::JobScope> job;
    // The scope lasts for all cases of this pass and ends with it.
    if (in_job) job.emplace();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (in_job ? " in a job" : ""));
      Volume v(c.flags, 40);
      const std::uint32_t h = v.file(v.root(), "f", pattern(1024, 1));
      // The second data block is looked up while the arguments are evaluated, before the damage
      // can overwrite that pointer.
      c.damage(v, h, amiga_fixture::get_word(v.bytes(), h * 512 + 304));
      // Resealed after the damage, so that the listing succeeds and the stream has to find the
      // fault itself.
      amiga_fixture::save(path, v.reseal());
      auto entries = amiga_disk::list_folder(path, {0, 40}, v.root());
      ASSERT_TRUE(entries && entries->size() == 1);
      std::string failure;
      const std::string got = stream_all(path, {0, 40}, entries->front(), &failure);
      EXPECT_EQ(failure, c.message);
      // What was delivered before the failure must be a true beginning of the file, with no wrong
      // bytes at its end.
      EXPECT_EQ(got, pattern(1024, 1).substr(0, got.size()));
    }
  }
}

// Looks through the names of this process's threads. Linux keeps 15 characters of a thread's name,
// so the comparison is with the cut form. A thread that ends during the scan just reads as an
// empty name.
bool worker_running() {
  DIR* tasks = ::opendir("/proc/self/task");
  bool found = false;
  while (dirent* e = ::readdir(tasks)) {
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    found = found || name == "amiga-image-rea";
  }
  ::closedir(tasks);
  return found;
}

TEST(AmigaStreams, ADroppedReaderEndsItsWorker) {
  platform::testing::TempFolder temp;
  Volume v(1, 1760);
  const std::uint32_t h = v.file(v.root(), "big", pattern(600 * 1024, 3));
  const std::string path = temp.path() + "/w.adf";
  amiga_fixture::save(path, v.reseal());
  // The entry is filled in by hand with what the stream needs, without listing the folder first.
  amiga_disk::AmigaDirEntry entry;
  entry.block = h;
  entry.name = "big";
  entry.size = 600 * 1024;
  {
    // The inner block ends the reader's life while 500 KiB of the file are still unread, far more
    // than the 64 KiB a Linux pipe holds by default.
    auto reader = amiga_disk::open_file_stream(path, {0, 1760}, entry);
    ASSERT_TRUE(reader);
    std::string half(100 * 1024, '\0');
    ASSERT_TRUE(reader->read_exact(half));
    EXPECT_EQ(half, pattern(600 * 1024, 3).substr(0, half.size()));
    EXPECT_TRUE(worker_running());  // held up by the full pipe
  }
  // The worker's next write fails with EPIPE and it ends; the process goes on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The worker ends some time after the reader is gone, so its end is polled for; the deadline
  // turns a worker that never stops into a failure and not a hang.
  while (worker_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(worker_running());
}

// A program that rewrites the image in place while a file is copied out, keeping its layout,
// passes every block check: the copy fails at the file's end instead of handing over old bytes
// and new ones, on the reader's own thread and inside a job alike.
TEST(AmigaStreams, AFileOfAnImageRewrittenInPlaceDuringTheReadFails) {
  platform::testing::TempFolder temp;
  constexpr std::size_t kSize = 300 * 1024;
  for (const bool in_job : {false, true}) {
    for (const std::uint8_t flags : {std::uint8_t{0}, std::uint8_t{1}}) {
      SCOPED_TRACE(std::string(in_job ? "inside a job, " : "on its own thread, ") +
                   (flags == 0 ? "OFS" : "FFS"));
      // Builds the same volume with other contents. The steps, the name and the size are equal, so
      // each block keeps its place and both versions are valid; only the seed tells their data
      // apart.
      const auto image_of = [&](unsigned seed, std::uint32_t* header) {
        Volume v(flags, 1760);
        const std::uint32_t h = v.file(v.root(), "BIG", pattern(kSize, seed));
        if (header != nullptr) *header = h;
        return v.reseal();
      };
      amiga_disk::AmigaDirEntry entry;
      entry.name = "BIG";
      entry.size = kSize;
      const std::string path = temp.path() + "/rewritten.adf";
      amiga_fixture::save(path, image_of(1, &entry.block));
      // Written a while ago, as an image is that an emulator then opens.
      const timespec long_ago[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
      // With the times set back, the rewrite below is certain to change the modification time,
      // which two writes in quick succession might leave the same.
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), long_ago, 0), 0);
      const std::vector<char> newer = image_of(2, nullptr);

      std::optional<image_reuse::JobScope> job;
      if (in_job) job.emplace();
      auto reader = amiga_disk::open_file_stream(path, {0, 1760}, entry);
      ASSERT_TRUE(reader) << reader.error().message;
      // The first 100 KiB are taken before the rewrite and must be the old contents.
      std::string first(100 * 1024, '\0');
      ASSERT_TRUE(reader->read_exact(first));
      EXPECT_EQ(first, pattern(kSize, 1).substr(0, first.size()));
      {
        // Opening for both reading and writing keeps the file and its length, where writing alone
        // would truncate it. The block closes the stream, so all bytes have reached the file
        // before reading goes on.
        std::fstream in_place(path, std::ios::in | std::ios::out | std::ios::binary);
        in_place.write(newer.data(), static_cast<std::streamsize>(newer.size()));
      }
      std::string rest;
      auto ended = reader->read_to_end(rest);
      // The bytes already handed over cannot be taken back, so the change is reported as an error
      // at the end of the read, where a caller would otherwise take the copy as complete.
      ASSERT_FALSE(ended) << "read " << first.size() + rest.size() << " bytes";
      EXPECT_EQ(ended.error().message, "the image changed during the copy");
    }
  }
}

}  // namespace amiga_disk_test
