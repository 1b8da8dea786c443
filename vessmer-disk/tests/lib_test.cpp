// The disk-image library: listings and streams read from image files, new images and
// distribution images, and staged edits; every refusal leaves the destination as it was.
#include "fixture.hpp"

#include "vessmer-disk/src/lib.hpp"
#include "vessmer-disk/src/mutate.hpp"

#include <filesystem>

#include <sys/stat.h>

namespace disk {
namespace lib_test {

using cbm::testing::read_file;
using cbm::testing::Scratch;
using cbm::testing::write_file;

// Copies the characters as they are, with no folding or trimming, so a caller has to pass a name
// in the form the disk holds: "ONE" finds a file that was created as "one".
Bytes name_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Each byte is i * 7 + seed, cut to eight bits. The step is odd, so the pattern repeats only after
// 256 bytes, and neighbouring 254-byte blocks start at different values; blocks that are swapped,
// repeated or dropped show up in a comparison. A different seed gives different contents of the
// same size.
Bytes program(std::size_t size, int seed = 1) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

std::string error_text(const DiskImageError& error) {
  return fmt_image_error(error);
}

// An image made by this library from the given files (name → bytes).
std::string make_image(const Scratch& scratch, const std::string& image,
                       const std::vector<std::pair<std::string, Bytes>>& files,
                       DiskFormat format = DiskFormat::D64) {
  // The image starts with no files, and the loop below uses the growing count to number the
  // sources.
  DiskImageRequest request{"DEMO", "ZQ", {}, format};
  for (const auto& [name, bytes] : files) {
    // The number is the count before this file is added, so the sources are src-0, src-1 and so
    // on. They stay in the scratch folder, and one test builds a second image from them; a second
    // call with the same scratch folder overwrites them.
    const std::string source = scratch.file("src-" + std::to_string(request.files.size()));
    write_file(source, bytes);
    request.files.push_back({source, name, DiskFileType::Prg});
  }
  const std::string path = scratch.file(image);
  auto created = create_image(request, path, false);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return the path. The error may be read only when the result holds one, hence the conditional.
  EXPECT_TRUE(created) << (created ? "" : error_text(created.error()));
  return path;
}

// Opens a listed file by its name on the disk and reads it to the end. A failure is recorded on
// the running test and yields empty bytes, so a test that expects an empty file still fails if the
// stream could not be opened or read.
Bytes streamed(const DiskListing& listing, std::string_view name) {
  // read_file has two forms here: with a path it returns the whole host file, with a listing and a
  // name it returns a stream into the image or an error.
  auto stream = read_file(listing, name_of(name));
  EXPECT_TRUE(stream) << (stream ? "" : error_text(stream.error()));
  if (!stream) return {};
  auto bytes = cbm::read_to_end(*stream);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().text());
  return bytes.value_or(Bytes{});
}

// Position of a block's first byte in a D64 image. Track 17 follows 16 tracks of 21 sectors, so
// 17/0 is block 336 and starts at byte 86016. The geometry is fixed to D64 and the result is
// dereferenced unchecked, so pass only addresses that exist on a 35-track disk.
std::size_t offset(std::uint8_t track, std::uint8_t sector) {
  return *sector_index(D64Geometry{}, track, sector) * 256;
}

TEST(ReadImageTest, AnImageWrittenHereListsAndStreams) {
  Scratch scratch;
  // A block carries 254 bytes of data after its two link bytes. The sizes cover a nearly empty
  // block, three full blocks plus 17 bytes (779 bytes in 4 blocks), and a file with no data at
  // all.
  const Bytes a = program(1), b = program(254 * 3 + 17, 3), c = program(0);
  const std::string path = make_image(scratch, "game.d64", {{"a", a}, {"Bee", b}, {"c", c}});
  auto listing = read_image(path);
  ASSERT_TRUE(listing) << error_text(listing.error());
  EXPECT_EQ(listing->disk_name, "DEMO");
  ASSERT_EQ(listing->entries.size(), 3u);
  // The request said "Bee"; names are stored in upper case, and that is the form to look up.
  EXPECT_EQ(listing->entries[1].display_name, "BEE");
  EXPECT_EQ(listing->entries[1].size, b.size());
  EXPECT_EQ(listing->entries[1].blocks, 4);
  EXPECT_EQ(file_type_label(listing->entries[0]), "PRG");
  EXPECT_EQ(listing->entries[2].size, 0u);
  EXPECT_EQ(streamed(*listing, "A"), a);
  EXPECT_EQ(streamed(*listing, "BEE"), b);
  EXPECT_EQ(streamed(*listing, "C"), c);

  auto stream = read_file(*listing, name_of("A"));
  ASSERT_TRUE(stream);
  std::uint8_t byte = 0;
  // An empty buffer gives 0 without using up the file's single byte, which the next read still
  // delivers. After that the end is stable: reading again gives 0 each time and not an error.
  EXPECT_EQ(*stream->read(std::span(&byte, 0)), 0u);
  EXPECT_EQ(*stream->read(std::span(&byte, 1)), 1u);
  EXPECT_EQ(*stream->read(std::span(&byte, 1)), 0u);
  EXPECT_EQ(*stream->read(std::span(&byte, 1)), 0u);

  // The space and the byte 0xFF come back as hex escapes, so the message shows exactly which bytes
  // were asked for.
  auto gone = read_file(*listing, Bytes{'N', 'O', ' ', 0xFF});
  ASSERT_FALSE(gone);
  EXPECT_EQ(error_text(gone.error()), "disk file no longer exists: NO\\x20\\xFF");
}

TEST(ReadImageTest, RefusalsOfTheFrontDoor) {
  Scratch scratch;
  const std::string good = make_image(scratch, "good.d64", {{"x", program(300)}});
  const Bytes image = read_file(good);
  // Each case is written under its own file name, because the extension takes part in the
  // decision. An empty text means the image must be accepted, "unsupported" selects the message
  // about the format, and other text is the reason given for an invalid image.
  struct Case {
    const char* what;
    std::string name;
    // Called twice per case, once to write the file and once to check it afterwards, so it has to
    // build the same bytes each time; that is why the cases change a copy and leave the captured
    // image alone.
    std::function<Bytes()> bytes;
    std::string text;  // after "invalid disk image <path>: " where the text is an InvalidImage
  } cases[] = {
      {"upper-case extension", "GAME.D64", [&] { return image; }, ""},
      {"a D71", "game.d71", [&] { return image; }, "unsupported"},
      {"no extension", "game", [&] { return image; }, "unsupported"},
      {"a hidden name only", ".d64", [&] { return image; }, "unsupported"},
      {"one byte short", "short.d64", [&] { return Bytes(175530, 0); },
       "175530 bytes is not a supported D64 geometry"},
      {"an error byte 5 at index 357", "e5.d64",
       [&] {
         // The extended form appends one error byte per sector: 174848 + 683 = 175531. Filling
         // them with 1 marks all sectors as good, so the one byte changed next is what the refusal
         // must name. Tracks 1 to 17 have 21 sectors each, 17 * 21 = 357, which makes index 357
         // the sector 18/0.
         Bytes b = image;
         b.resize(175531, 1);
         b[174848 + 357] = 5;
         return b;
       },
       "sector error code 5 (data checksum error) at 18/0"},
      {"error byte 6 is a verification error", "e6.d64",
       [&] {
         Bytes b = image;
         b.resize(175531, 1);
         // Track 1 holds indexes 0 to 20, so 21 is the first sector of track 2.
         b[174848 + 21] = 6;
         return b;
       },
       "sector error code 6 (write verification error) at 2/0"},
      {"error byte 9 is a disk ID mismatch", "e9.d64",
       [&] {
         Bytes b = image;
         b.resize(175531, 1);
         // Tracks 18 to 24 have 19 sectors each: 357 + 7 * 19 = 490, the first sector of track 25.
         b[174848 + 490] = 9;
         return b;
       },
       "sector error code 9 (disk ID mismatch) at 25/0"},
      {"error byte 10 is a speed zone error", "e10.d64",
       [&] {
         Bytes b = image;
         b.resize(175531, 1);
         // The last of the 683 error bytes, for 35/16; a scan that stopped one short would miss
         // it.
         b[174848 + 682] = 10;
         return b;
       },
       "sector error code 10 (speed zone error) at 35/16"},
      {"error byte 11 is a decoding error", "e11.d64",
       [&] {
         Bytes b = image;
         b.resize(175531, 1);
         // Tracks 25 to 30 have 18 sectors each: 490 + 6 * 18 = 598, the first sector of track 31.
         b[174848 + 598] = 11;
         return b;
       },
       "sector error code 11 (byte decoding error) at 31/0"},
      {"error byte 0", "e0.d64",
       [&] {
         Bytes b = image;
         b.resize(175531, 1);
         b[174848] = 0;
         return b;
       },
       "sector error code 0 (unknown sector error) at 1/0"},
      {"a header that does not link", "unlinked.d64",
       [&] {
         Bytes b = image;
         // The first byte of 18/0 is the track of the next block, which has to be 18 for the
         // directory to be found.
         b[offset(18, 0)] = 0;
         return b;
       },
       "unformatted disk: the header at 18/0 does not link to the directory track 18"},
      {"two entries of one name", "twice.d64",
       [&] {
         Bytes b = image;
         // Directory entries are 32 bytes apart, and the first two bytes of the sector are its own
         // link. Copying 30 bytes from +2 to +34 therefore repeats the whole first entry in the
         // second slot, start block included, so both entries claim 17/0. The refusal is about the
         // shared block, ahead of any complaint about the repeated name.
         std::copy_n(b.begin() + offset(18, 1) + 2, 30, b.begin() + offset(18, 1) + 34);
         return b;
       },
       "Sector (17,0) occupied by multiple files, including at least: \"x\" \"x\""},
      {"a chain that loops", "loop.d64",
       [&] {
         Bytes b = image;
         // The file's first block now names itself as its successor, so a walk that did not
         // remember visited blocks would never end.
         b[offset(17, 0)] = 17;
         b[offset(17, 0) + 1] = 0;
         return b;
       },
       "Error scanning \"x\": Chain loop detected"},
      {"a closed DEL entry at 0/0", "art.d64",
       [&] {
         Bytes b = image;
         // The second directory slot. Within a slot the type is at +2, the start track and sector
         // at +3 and +4, and the 16-byte name at +5, padded with 0xA0. Type 0x80 is a closed DEL;
         // it is not skipped as an empty slot, so its start at 0/0 is checked and refused.
         const std::size_t slot = offset(18, 1) + 32;
         b[slot + 2] = 0x80;
         b[slot + 3] = 0;
         b[slot + 4] = 0;
         std::fill_n(b.begin() + slot + 5, 16, 0xA0);
         b[slot + 5] = '-';
         return b;
       },
       "Error scanning \"-\": Bad track or sector"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch.file(c.name);
    write_file(path, c.bytes());
    auto listing = read_image(path);
    if (c.text.empty()) {
      EXPECT_TRUE(listing) << error_text(listing.error());
    } else if (c.text == "unsupported") {
      ASSERT_FALSE(listing);
      EXPECT_EQ(error_text(listing.error()), "unsupported disk-image format: " + path);
    } else {
      ASSERT_FALSE(listing);
      EXPECT_EQ(error_text(listing.error()), "invalid disk image " + path + ": " + c.text);
    }
    // Checked for accepted and refused images alike.
    EXPECT_EQ(read_file(path), c.bytes()) << "reading never writes";
  }
}

TEST(ReadImageTest, ChainLengthsAndDuplicateNames) {
  Scratch scratch;
  const std::string path = make_image(scratch, "l.d64", {{"x", program(1)}, {"y", program(1)}});
  Bytes image = read_file(path);
  // A one-byte file fills a single block, so this is both the first and the last block of x: its
  // track byte is 0 and its second byte is the index of the last byte in use.
  const std::size_t x = offset(17, 0);
  // Data starts at index 2, so the length is the second byte less one: 2 gives 1 byte, 1 gives an
  // empty file, and 255 gives the full 254.
  for (const auto& [used, length] :
       std::vector<std::pair<int, std::uint64_t>>{{2, 1}, {1, 0}, {255, 254}}) {
    image[x + 1] = static_cast<std::uint8_t>(used);
    write_file(path, image);
    auto listing = read_image(path);
    ASSERT_TRUE(listing) << error_text(listing.error());
    EXPECT_EQ(listing->entries[0].size, length) << used;
  }
  // The second entry renamed X in place: its own blocks, the first one's name.
  Bytes renamed = image;
  // Slot two starts at +32 and its name at +5. The change is made in a copy, so that the last
  // check below starts from an image with two distinct names. As no block is shared here, it is
  // the check on names that must refuse it.
  renamed[offset(18, 1) + 32 + 5] = 'X';
  write_file(path, renamed);
  auto twice = read_image(path);
  ASSERT_FALSE(twice);
  EXPECT_EQ(error_text(twice.error()),
            "invalid disk image " + path + ": duplicate directory name X");
  image[x + 1] = 0;
  write_file(path, image);
  auto zero = read_image(path);
  ASSERT_FALSE(zero);
  // The disk layer's check (00 00 is a broken link) refuses it before the length walk.
  EXPECT_EQ(error_text(zero.error()),
            "invalid disk image " + path + ": Error scanning \"x\": Invalid chain link");
}

TEST(ReadImageTest, StreamsFollowTheChainWhereverItGoes) {
  struct Case {
    const char* what;
    // The directory entry is left as it was written, so a chain has to begin at 17/0.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> chain;  // from the first block, 17/0
  };
  const std::vector<Case> cases{
      {"block after block on one track", {{17, 0}, {17, 1}, {17, 2}}},
      {"backwards among the blocks just read", {{17, 0}, {17, 5}, {17, 3}, {17, 4}}},
      {"away and back again", {{17, 0}, {30, 0}, {17, 1}}},
      {"down across a track's end", {{17, 0}, {16, 20}, {16, 19}, {15, 0}}},
      {"into the image's last block", {{17, 0}, {35, 16}}},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    const std::string path = make_image(scratch, "s.d64", {{"x", program(1)}});
    Bytes image = read_file(path);
    // The contents are collected in chain order, which is what the stream must return whatever the
    // order of the blocks in the file. Only links and data are changed, not the block map, so
    // reading must not depend on the map.
    Bytes expected;
    for (std::size_t i = 0; i < c.chain.size(); ++i) {
      const std::size_t at = offset(c.chain[i].first, c.chain[i].second);
      const bool last = i + 1 == c.chain.size();
      image[at] = last ? 0 : c.chain[i + 1].first;
      // In the last block the link is 0 and 100, which leaves bytes 2 to 100, or 99 bytes, in use.
      // A chain of three blocks therefore holds 254 + 254 + 99 = 607 bytes.
      image[at + 1] = last ? 100 : c.chain[i + 1].second;
      for (std::size_t b = 2; b < (last ? 101u : 256u); ++b) {
        // The block's place in the chain enters each value, so a block read out of turn does not
        // match.
        image[at + b] = static_cast<std::uint8_t>(i * 31 + b);
        expected.push_back(image[at + b]);
      }
    }
    write_file(path, image);
    auto listing = read_image(path);
    ASSERT_TRUE(listing) << c.what << ": " << error_text(listing.error());
    EXPECT_EQ(listing->entries[0].size, expected.size()) << c.what;
    EXPECT_EQ(streamed(*listing, "X"), expected) << c.what;
  }
  // An image cut short after it was listed: the missing block is an early end, not zeros.
  Scratch scratch;
  const std::string path = make_image(scratch, "cut.d64", {{"x", program(254 * 3)}});
  auto listing = read_image(path);
  ASSERT_TRUE(listing);
  // Cuts the file where 17/2 begins, which takes away the directory on track 18 as well. The
  // stream below still opens, because it works from the listing taken before the cut; the error
  // appears only when the missing data is read.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(offset(17, 2))), 0);
  auto stream = read_file(*listing, name_of("X"));
  ASSERT_TRUE(stream);
  auto bytes = cbm::read_to_end(*stream);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().text(), "failed to fill whole buffer");
}

TEST(ReadImageTest, AFifoIsRefusedWithoutBlocking) {
  Scratch scratch;
  const std::string path = scratch.file("pipe.d64");
  // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
  // so here, so a plain blocking open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto listing = read_image(path);
  ASSERT_FALSE(listing);
  EXPECT_TRUE(error_text(listing.error()).starts_with("cannot inspect disk image " + path));
}

TEST(NamesTest, DisplayHostAndEscapedForms) {
  // One name in three forms. The display form is for people and may merge different bytes: 0x41
  // and 0xC1 both show as A. The escaped form keeps them apart. The host form has to work as a
  // file name, so "." becomes %2E, a slash %2F, and the percent sign itself %25. Trailing 0xA0
  // padding is dropped from the display and host forms, and a name that would leave nothing gets
  // an escape such as %A0.
  struct Case {
    Bytes name;
    std::string display, host, escaped;
  } cases[] = {
      {{0x41, 0x42}, "AB", "AB", "AB"},
      {{0xC1, 0xC2}, "AB", "AB", "\\xC1\\xC2"},
      {{0x48, 0x20, 0x49}, "H I", "H I", "H\\x20I"},
      {{0x2E}, ".", "%2E", "."},
      {{0x2E, 0x2E}, "..", "%2E%2E", ".."},
      {{0x41, 0x2F, 0x42}, "A/B", "A%2FB", "A/B"},
      {{0x25}, "%", "%25", "%"},
      {{0x41, 0xA0, 0xA0}, "A", "A", "A\\xA0\\xA0"},
      {{0xE0}, "", "%E0", "\\xE0"},
      {{}, "", "%A0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(escaped_name(c.name));
    EXPECT_EQ(display_name(c.name), c.display);
    EXPECT_EQ(host_name(c.name), c.host);
    EXPECT_EQ(escaped_name(c.name), c.escaped);
  }
}

TEST(NamesTest, EveryOneByteNameIsOneSafePathComponent) {
  // Runs through all 256 values, since a name on a disk may hold any byte. An empty result, a dot
  // name, a slash or a NUL would not name a file inside the target folder.
  for (int b = 0; b < 256; ++b) {
    const std::string host = host_name(Bytes{static_cast<std::uint8_t>(b)});
    SCOPED_TRACE(b);
    EXPECT_FALSE(host.empty());
    EXPECT_NE(host, ".");
    EXPECT_NE(host, "..");
    EXPECT_EQ(host.find('/'), std::string::npos);
    EXPECT_EQ(host.find('\0'), std::string::npos);
  }
}

TEST(NamesTest, TypeLabelsAndTypesFromHostNames) {
  DiskEntry entry;
  entry.file_type = CbmFileType::SEQ;
  entry.locked = true;
  // The star marks a file that was not closed, which is the state of a fresh entry, and the " <"
  // marks a locked one. Both vanish below once the entry is closed and unlocked.
  EXPECT_EQ(file_type_label(entry), "*SEQ <");
  entry.file_type = CbmFileType::Unknown;
  entry.closed = true;
  entry.locked = false;
  EXPECT_EQ(file_type_label(entry), "UNK");
  EXPECT_EQ(file_type_from_text("intro.PRG"), DiskFileType::Prg);
  EXPECT_EQ(file_type_from_text("notes.seq"), DiskFileType::Seq);
  EXPECT_EQ(file_type_from_text("x.Usr"), DiskFileType::Usr);
  EXPECT_EQ(file_type_from_text("readme"), std::nullopt);
  // A leading dot with nothing before it is a hidden name and not an extension, so no type is
  // derived from it.
  EXPECT_EQ(file_type_from_text(".prg"), std::nullopt);
  EXPECT_EQ(file_type_from_text("a.bin"), std::nullopt);
}

TEST(CreateImageTest, RefusalsBeforeAnythingIsWritten) {
  Scratch scratch;
  const std::string source = scratch.file("intro.prg");
  write_file(source, program(10));
  // The name is 21 characters long and also has a slash. The expected message is the one about
  // folders, which fixes the order of the checks: slash first, then length.
  const std::string long_slash = "a-name-longer/than-16";
  struct Case {
    const char* what;
    std::string disk_name, disk_id;
    // All names of a case share one readable source file, so only the names can be at fault.
    // "demo" and " DEMO " collide because they are compared after trimming and folding to upper
    // case, while the message quotes the name as it was given.
    std::vector<std::string> names;
    std::string text;
  } cases[] = {
      {"seventeen letters",
       std::string(17, 'A'),
       "ZQ",
       {},
       "invalid disk name: at most 16 PETSCII bytes"},
      {"spaces only", "   ", "ZQ", {}, "invalid disk name: enter a name"},
      {"a tilde",
       "A~B",
       "ZQ",
       {},
       "invalid disk name: contains a character CBM DOS cannot represent portably"},
      {"an accented letter",
       "CAF\xC3\x89",
       "ZQ",
       {},
       "invalid disk name: contains a character CBM DOS cannot represent portably"},
      {"a one-letter ID", "DISK", "Z", {}, "invalid disk ID: enter exactly two PETSCII characters"},
      {"an ID with a non-ASCII letter",
       "DISK",
       "Z\xC3\x89",
       {},
       "invalid disk ID: enter exactly two PETSCII characters"},
      {"an ID with a brace",
       "DISK",
       "Z{",
       {},
       "invalid disk ID: contains a character CBM DOS cannot represent portably"},
      {"a slash in a long name",
       "DISK",
       "ZQ",
       {long_slash},
       "invalid disk file name \"" + long_slash + "\": D64/D81 images have no folders"},
      {"a backslash",
       "DISK",
       "ZQ",
       {"a\\b"},
       "invalid disk file name \"a\\\\b\": D64/D81 images have no folders"},
      {"an empty file name", "DISK", "ZQ", {"  "}, "invalid disk file name \"\": enter a name"},
      {"seventeen-byte file name",
       "DISK",
       "ZQ",
       {std::string(17, 'F')},
       "invalid disk file name \"FFFFFFFFFFFFFFFFF\": at most 16 PETSCII bytes"},
      {"names that differ in case",
       "DISK",
       "ZQ",
       {"demo", " DEMO "},
       "two distribution files would be named \" DEMO \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiskImageRequest request{c.disk_name, c.disk_id, {}, DiskFormat::D64};
    for (const auto& name : c.names) request.files.push_back({source, name, DiskFileType::Prg});
    // The folder does not exist, and create_image makes missing parent folders when it succeeds.
    // Its absence afterwards shows that the request was checked before the disk was touched.
    const std::string folder = scratch.file("never");
    auto created = create_image(request, folder + "/out.d64", true);
    ASSERT_FALSE(created);
    EXPECT_EQ(error_text(created.error()), c.text);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "not even the folder";
  }
  // The scratch folder itself serves as the source, so the path exists but is not a regular file.
  DiskImageRequest folder_source{
      "DISK", "ZQ", {{scratch.path(), "x", DiskFileType::Prg}}, DiskFormat::D64};
  auto refused = create_image(folder_source, scratch.file("never/out.d64"), true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_text(refused.error()), "distribution source is not a file: " + scratch.path());
  EXPECT_FALSE(std::filesystem::exists(scratch.file("never")));
}

TEST(CreateImageTest, NamesAreTrimmedAndStoredInUpperCase) {
  Scratch scratch;
  const std::string source = scratch.file("s");
  write_file(source, program(3));
  // Trimmed, the disk name has 15 characters, one short of the field's 16, so a single 0xA0 of
  // padding is expected in the header.
  DiskImageRequest request{
      "  sixteen letters ", " zq ", {{source, " intro ", DiskFileType::Seq}}, DiskFormat::D64};
  // Neither parent folder exists yet; creating the image has to make both.
  const std::string path = scratch.file("deep/er/t.d64");
  auto created = create_image(request, path, false);
  ASSERT_TRUE(created) << error_text(created.error());
  EXPECT_EQ(created->image_size, 174848u);
  const Bytes image = read_file(path);
  ASSERT_EQ(image.size(), 174848u);
  // The disk name is at 18/0 offset $90, the ID at $A2.
  const std::size_t header = offset(18, 0);
  EXPECT_EQ(std::string(image.begin() + header + 0x90, image.begin() + header + 0xA0),
            "SIXTEEN LETTERS\xA0");
  EXPECT_EQ(image[header + 0xA2], 'Z');
  EXPECT_EQ(image[header + 0xA3], 'Q');
  auto listing = read_image(path);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->entries[0].name, name_of("INTRO"));
  EXPECT_EQ(listing->entries[0].file_type, CbmFileType::SEQ);
  // Sixteen characters is the longest disk name allowed; seventeen is refused in the test above.
  EXPECT_TRUE(create_image({std::string(16, 'A'), "ZQ", {}, DiskFormat::D81},
                           scratch.file("sixteen.d81"), false));
}

TEST(CreateImageTest, AnEmptyRequestMakesOnlyTheFormattedDisk) {
  Scratch scratch;
  const std::string path = scratch.file("empty.d81");
  auto created = create_image({"EMPTY", "ZQ", {}, DiskFormat::D81}, path, false);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->file_count, 0u);
  // 80 tracks of 40 sectors make 3200 blocks, and 3200 * 256 = 819200.
  EXPECT_EQ(created->image_size, 819200u);
  auto listing = read_image(path);
  ASSERT_TRUE(listing) << error_text(listing.error());
  EXPECT_TRUE(listing->entries.empty());
  auto disk = cbm::open_image(path, false);
  ASSERT_TRUE(disk);
  // Only track 40, which holds the header, the map and the directory, is taken: 3200 - 40 = 3160.
  EXPECT_EQ(*(*disk)->blocks_free(), 3160u);
}

TEST(CreateImageTest, FilesInRequestOrderAndTheBytesTheMetadataGave) {
  Scratch scratch;
  std::vector<std::pair<std::string, Bytes>> files{
      {"zeta", program(700)}, {"alpha", program(12)}, {"mid", program(254)}};
  const std::string path = make_image(scratch, "order.d64", files);
  auto listing = read_image(path);
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->entries.size(), 3u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The table has lower-case names; display_name folds them to the capitals under which the
    // files are found on the disk.
    EXPECT_EQ(streamed(*listing, display_name(name_of(files[i].first))), files[i].second);
  }
  EXPECT_EQ(listing->entries[0].display_name, "ZETA");
  // Reuses the source files that make_image left behind. src-0 has 700 bytes and src-1 has 12,
  // hence a byte count of 712: the sizes of the sources, not of the blocks they occupy.
  DiskImageRequest request{
      "X", "ZQ", {{scratch.file("src-0"), "a"}, {scratch.file("src-1"), "b"}}, DiskFormat::D64};
  auto created = create_image(request, scratch.file("count.d64"), false);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->byte_count, 712u);
  EXPECT_EQ(created->file_count, 2u);
}

TEST(CreateImageTest, ReplacingAndRefusingAnExistingImage) {
  Scratch scratch;
  const std::string path = make_image(scratch, "dist.d64", {{"old", program(100)}});
  // An unusual mode, so that the check at the end can tell a kept mode from a default one.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const Bytes old = read_file(path);
  const std::string source = scratch.file("new.prg");
  write_file(source, program(2000, 9));

  auto refused = create_new_image(DiskFormat::D64, "NEW", "ZQ", path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_text(refused.error()),
            "cannot create disk image " + path + ": the file already exists");
  auto no_replace = create_image({"NEW", "ZQ", {}, DiskFormat::D64}, path, false);
  ASSERT_FALSE(no_replace);
  EXPECT_EQ(error_text(no_replace.error()),
            "cannot create disk image " + path + ": the file already exists");
  // One comparison covers both refusals, since neither may touch the existing image.
  EXPECT_EQ(read_file(path), old);

  DiskImageRequest unreadable{"NEW", "ZQ", {{source, "new"}}, DiskFormat::D64};
  ASSERT_EQ(::chmod(source.c_str(), 0), 0);
  // Root can read a file whatever its mode, so for root the build would succeed and this part is
  // left out.
  if (::geteuid() != 0) {
    auto failed = create_distribution_image(unreadable, path);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(
        error_text(failed.error()).starts_with("cannot read distribution source " + source));
    EXPECT_EQ(read_file(path), old);
  }
  ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
  // The same request as before, now with a readable source: a failed attempt must not get in the
  // way of the next one.
  auto rebuilt = create_distribution_image(unreadable, path);
  ASSERT_TRUE(rebuilt) << error_text(rebuilt.error());
  auto listing = read_image(path);
  ASSERT_TRUE(listing);
  EXPECT_EQ(streamed(*listing, "NEW"), program(2000, 9));
  struct stat info {};
  // The mask 07777 drops the bits for the file type and keeps the permissions.
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "the replaced image's mode";

  // Looks for working files with the library's own prefix next to the image, after both a failed
  // and a successful replacement.
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(scratch.path())) {
    if (item.path().filename().string().starts_with(".vessmer-disk-")) left.push_back(item.path());
  }
  EXPECT_TRUE(left.empty());

  auto fresh = create_new_image(DiskFormat::D81, "FRESH", "ZQ", scratch.file("fresh.d81"));
  ASSERT_TRUE(fresh) << error_text(fresh.error());
  EXPECT_EQ(fresh->disk_name, "FRESH");
}

TEST(CreateImageTest, AFullDiskEndsInTheWriteStep) {
  Scratch scratch;
  // A source the image could hold is read whole before the write; one larger than the whole
  // image is streamed into it. Both meet the full disk in the same place.
  for (const std::size_t size : {170000, 400000}) {
    // A blank D64 has 664 free blocks, or 664 * 254 = 168656 bytes of data. 170000 bytes is more
    // than that yet less than the 174848 bytes of the image; 400000 is more than the whole image.
    SCOPED_TRACE(size);
    const std::string big = scratch.file("big");
    write_file(big, program(size));
    auto created = create_image({"FULL", "ZQ", {{big, "big"}}, DiskFormat::D64},
                                scratch.file("full.d64"), false);
    ASSERT_FALSE(created);
    EXPECT_EQ(error_text(created.error()), "cannot write disk file \"big\": Disk is full");
    // The failure comes in the middle of writing, so a partly filled image must not be left under
    // the requested name.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("full.d64")));
  }
}

// Gives each test a D64 with the files ONE and TWO, the listing taken from it and a copy of its
// bytes. The listing is not refreshed after a change, so a test that goes on editing reads the
// image again and calls mutate::apply directly.
class MutateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = make_image(scratch_, "staged.d64", {{"one", program(300)}, {"two", program(10)}});
    listing_ = *read_image(path_);
    before_ = read_file(path_);
  }
  DiskResult<void> run(const mutate::DiskMutation& m) { return mutate::apply(path_, listing_, m); }

  Scratch scratch_;
  std::string path_;
  DiskListing listing_;
  Bytes before_;
};

TEST_F(MutateTest, RefusalsLeaveTheStagedFileUnchanged) {
  const std::string host = scratch_.file("host.prg");
  write_file(host, program(5));
  struct Case {
    const char* what;
    mutate::DiskMutation mutation;
    // A rename quotes the clashing name as typed ("two"), an import quotes it in its stored form
    // ("TWO" for "Two"). A file's own present name counts as taken too, even in another case.
    std::string text;
  } cases[] = {
      {"delete of an unlisted name", mutate::Delete{name_of("NOPE")},
       "disk file no longer exists: NOPE"},
      {"rename to a name with a slash", mutate::Rename{name_of("ONE"), "a/b"},
       "invalid disk file name \"a/b\": D64/D81 images have no folders"},
      {"rename to another file's name", mutate::Rename{name_of("ONE"), "two"},
       "two distribution files would be named \"two\""},
      {"rename to its own name", mutate::Rename{name_of("ONE"), "one"},
       "two distribution files would be named \"one\""},
      {"import of a folder", mutate::Import{scratch_.path(), "dir", DiskFileType::Prg},
       "distribution source is not a file: " + scratch_.path()},
      {"import under a listed name", mutate::Import{host, "Two", DiskFileType::Prg},
       "two distribution files would be named \"TWO\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto done = run(c.mutation);
    ASSERT_FALSE(done);
    EXPECT_EQ(error_text(done.error()), c.text);
    // The cases share one image, so this check also makes sure that each case starts from the same
    // state.
    EXPECT_EQ(read_file(path_), before_);
  }
}

TEST_F(MutateTest, RenameDeleteAndImport) {
  ASSERT_TRUE(run(mutate::Rename{name_of("ONE"), " first "}));
  auto listing = read_image(path_);
  ASSERT_TRUE(listing) << error_text(listing.error());
  EXPECT_EQ(listing->entries[0].display_name, "FIRST");

  // listing_ still has ONE, but the image no longer does. The refusal shows that the name is
  // looked up in the image itself and that the caller's listing is not enough.
  auto stale = run(mutate::Rename{name_of("ONE"), "again"});
  ASSERT_FALSE(stale);
  EXPECT_EQ(error_text(stale.error()), "disk file no longer exists: ONE");

  ASSERT_TRUE(mutate::apply(path_, *listing, mutate::Delete{name_of("TWO")}));
  listing = read_image(path_);
  ASSERT_TRUE(listing) << error_text(listing.error());
  EXPECT_EQ(listing->entries.size(), 1u);

  const std::string empty = scratch_.file("empty.seq");
  // An empty host file is a valid import and must appear as an entry of size 0.
  write_file(empty, {});
  ASSERT_TRUE(mutate::apply(path_, *listing, mutate::Import{empty, "empty", DiskFileType::Seq}));
  const std::string host = scratch_.file("host.prg");
  write_file(host, program(5000, 4));
  // The import added an entry, so the next edit is given a fresh listing.
  listing = read_image(path_);
  ASSERT_TRUE(listing) << error_text(listing.error());
  ASSERT_TRUE(mutate::apply(path_, *listing, mutate::Import{host, "host", DiskFileType::Usr}));
  listing = read_image(path_);
  ASSERT_TRUE(listing) << error_text(listing.error());
  ASSERT_EQ(listing->entries.size(), 3u);
  EXPECT_EQ(listing->entries[1].size, 0u);
  EXPECT_EQ(listing->entries[2].file_type, CbmFileType::USR);
  EXPECT_EQ(streamed(*listing, "HOST"), program(5000, 4));
}

TEST_F(MutateTest, AnImportThatRunsOutOfRoom) {
  const std::string big = scratch_.file("big");
  // 170000 bytes need 670 blocks, more than even a blank D64 has free. An import has its own
  // message for this, different from the "Disk is full" of create_image.
  write_file(big, program(170000));
  auto done = run(mutate::Import{big, "big", DiskFileType::Prg});
  ASSERT_FALSE(done);
  EXPECT_EQ(error_text(done.error()), "the disk image has no room left for \"big\"");
}

// An image whose map marks blocks in use as free still reads, but an import, which would be
// handed those blocks and write over what holds them, is refused before anything is written;
// a rename takes no block and goes on.
TEST(MutateMapTest, AnImportIntoBlocksInUseThatTheMapMarksFreeIsRefused) {
  struct Case {
    const char* what;
    DiskFormat format;
    // The block whose bit in the map is set to free. On the D64 the first file starts at 17/0; on
    // the D81 it starts on track 39, and its 300 bytes need a second block, 39/1.
    cbm::Location block;
  } cases[] = {
      {"the first block of a D64 file", DiskFormat::D64, {17, 0}},
      {"a later block of a D81 file", DiskFormat::D81, {39, 1}},
      {"a directory block", DiskFormat::D64, {18, 1}},
      {"a block of the D81 map", DiskFormat::D81, {40, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    const std::string path = make_image(scratch, c.format == DiskFormat::D64 ? "s.d64" : "s.d81",
                                        {{"one", program(300)}, {"two", program(10, 2)}}, c.format);
    // Has to come before the copy below, which is what the image is compared with after the
    // refusal.
    cbm::testing::mark_free(path, c.block);
    const Bytes image = read_file(path);
    auto listing = read_image(path);
    ASSERT_TRUE(listing) << error_text(listing.error());
    const std::string host = scratch.file("host.prg");
    write_file(host, program(600, 3));

    auto done = mutate::apply(path, *listing, mutate::Import{host, "new", DiskFileType::Prg});
    // The lambda runs only if the assertion fails; it then reports whether the import damaged the
    // image.
    ASSERT_FALSE(done) << "the import was written: " << [&] {
      auto back = read_image(path);
      return back ? std::string("and the image still reads") : error_text(back.error());
    }();
    EXPECT_EQ(error_text(done.error()),
              "cannot write to the disk image: its block map marks blocks in use as free; "
              "validate the disk first");
    EXPECT_EQ(read_file(path), image);

    // The refused import changed nothing, so the earlier listing still holds and can be used for
    // the rename. The reads below confirm that both files kept their contents.
    ASSERT_TRUE(mutate::apply(path, *listing, mutate::Rename{name_of("TWO"), "three"}));
    auto renamed = read_image(path);
    ASSERT_TRUE(renamed) << error_text(renamed.error());
    EXPECT_EQ(renamed->entries[1].display_name, "THREE");
    EXPECT_EQ(streamed(*renamed, "ONE"), program(300));
    EXPECT_EQ(streamed(*renamed, "THREE"), program(10, 2));
  }
}

// A staged copy whose chains cannot all be walked (here one loops) is not the image that was
// listed: what its files hold is unknown, so nothing is imported into it.
TEST(MutateMapTest, AStagedCopyWithAChainThatLoopsTakesNoImport) {
  Scratch scratch;
  const std::string path = make_image(scratch, "loop.d64", {{"x", program(300)}});
  // Taken while the image is still whole, because read_image would refuse the looping one.
  auto listing = read_image(path);
  ASSERT_TRUE(listing) << error_text(listing.error());
  Bytes image = read_file(path);
  // The 300 bytes lie in 17/0 and 17/1. The second block, which ended the chain, now points back
  // to the first.
  image[offset(17, 1)] = 17;
  image[offset(17, 1) + 1] = 0;
  write_file(path, image);
  const std::string host = scratch.file("host.prg");
  write_file(host, program(600));
  auto done = mutate::apply(path, *listing, mutate::Import{host, "new", DiskFileType::Prg});
  ASSERT_FALSE(done);
  EXPECT_EQ(error_text(done.error()),
            "invalid disk image " + path + ": Error scanning \"x\": Chain loop detected");
  EXPECT_EQ(read_file(path), image);
}

TEST(MutateOpenTest, AMissingStagedImage) {
  Scratch scratch;
  // The listing is empty, so X is not in it either. The expected message is about opening the
  // image, which therefore comes before the name is looked up.
  auto done = mutate::apply(scratch.file("gone.d64"), {}, mutate::Delete{name_of("X")});
  ASSERT_FALSE(done);
  EXPECT_TRUE(error_text(done.error()).starts_with("cannot open the staged disk image: "));
}

}  // namespace lib_test
}  // namespace disk
