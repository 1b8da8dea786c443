// The library against Debian's cc1541 and cbmconvert: their images list and stream as
// cbmconvert extracts them, ours go back to them file for file, and seeded damage to any of
// them comes back as refusals, never as a fault.
#include "fixture.hpp"

#include "platform/src/process.hpp"
#include "vessmer-disk/src/cbm/util/petscii.hpp"
#include "vessmer-disk/src/lib.hpp"
#include "vessmer-disk/src/mutate.hpp"

#include <filesystem>
#include <random>

namespace disk {
namespace lib_peer_test {

using cbm::testing::read_file;
using cbm::testing::Scratch;
using cbm::testing::write_file;

// Runs a peer tool, with a time limit so that a hanging tool can't hang the tests. Only a failure
// to run is reported here, and it yields a default result. A tool that ran and exited with an
// error counts as a result, so callers check the exit code themselves.
platform::process::RunResult run_tool(const std::string& program, std::vector<std::string> args,
                                      std::optional<std::string> folder = std::nullopt) {
  platform::process::Command command;
  command.program = program;
  command.arguments = std::move(args);
  command.working_folder = std::move(folder);
  platform::process::RunOptions options;
  options.time_limit = std::chrono::seconds(60);
  auto result = platform::process::run(std::move(command), options);
  EXPECT_TRUE(result.has_value()) << program << ": " << result.error().message;
  return result.value_or(platform::process::RunResult{});
}

// Takes the low eight bits of one draw per byte. It advances the caller's generator, so whatever
// is drawn afterwards depends on `size`.
Bytes seeded_bytes(std::mt19937& random, std::size_t size) {
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// A file as it exists on the host. Its content is kept in memory as well, so that results can be
// compared without reading `path` again.
struct HostFile {
  std::string name;  // lower-case ASCII, which cc1541 stores as the PETSCII letters 0x41-0x5A
  std::string path;
  Bytes bytes;
};

// Sizes run from 1024 to 4096 bytes (1024 plus 0 to 3072), so each file is a chain of 5 to 17
// blocks of 254 bytes. The same seed gives the same files on every run.
std::vector<HostFile> host_files(const Scratch& scratch, std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<HostFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    HostFile f{"f" + std::to_string(i), scratch.file("h" + std::to_string(i) + ".bin"),
               seeded_bytes(random, 1024 + random() % 3073)};
    write_file(f.path, f.bytes);
    files.push_back(std::move(f));
  }
  return files;
}

// Builds an image with the files in the given order, the first one write-protected and the second
// of type SEQ, so that listings have more than plain PRG entries to show.
std::string cc1541_image(const Scratch& scratch, const std::vector<HostFile>& files,
                         const std::string& name, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"-q", "-n", "PEER"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Options for a file must come before the -w that adds it, which is why -P and -T are placed
    // between the name and the path.
    args.insert(args.end(), {"-f", files[i].name});
    if (i == 0) args.push_back("-P");
    if (i == 1) args.insert(args.end(), {"-T", "SEQ"});
    args.insert(args.end(), {"-w", files[i].path});
  }
  // `extra` follows all the files, so a caller can append another one with its own options. The
  // image path has to be the last argument.
  args.insert(args.end(), extra.begin(), extra.end());
  const std::string image = scratch.file(name);
  args.push_back(image);
  const auto result = run_tool("cc1541", args);
  EXPECT_EQ(result.status.exit_code, 0) << result.output << result.error;
  return image;
}

Bytes streamed(const DiskListing& listing, const DiskEntry& entry) {
  // This is the library's read_file, which looks an entry up by name in a listing, not the
  // fixture's, which takes a path.
  auto stream = read_file(listing, entry.name);
  EXPECT_TRUE(stream) << (stream ? "" : fmt_image_error(stream.error()));
  if (!stream) return {};
  auto bytes = cbm::read_to_end(*stream);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().text());
  return bytes.value_or(Bytes{});
}

// What cbmconvert extracts from an image, by the file names it writes.
std::string extract(const Scratch& scratch, const std::string& image, const std::string& folder) {
  const std::string out = scratch.file(folder);
  std::filesystem::create_directory(out);
  // cbmconvert writes into its working folder, so each extraction gets a folder of its own and
  // can't mix with the host files.
  const auto result = run_tool("cbmconvert", {"-N", "-d", image}, out);
  EXPECT_EQ(result.status.exit_code, 0) << result.output << result.error;
  return out;
}

std::string extracted_name(const DiskEntry& entry) {
  const std::string_view types[] = {"del", "seq", "prg", "usr", "rel"};
  // The type code is the index into the suffixes: 1 gives "seq" and 2 gives "prg". Codes above 4
  // are held at the last one so that they can't index past the array.
  return cbm::util::petscii_to_text(entry.name) + "." +
         std::string(types[std::min<std::size_t>(entry.type_code, 4)]);
}

TEST(LibraryPeerTest, Cc1541ImagesListAndStreamAsCbmconvertExtracts) {
  struct Case {
    const char* image;
    // With eight entries to a directory block, 61 files need 8 blocks and 144 need 18, so listing
    // has to follow a long directory chain.
    std::size_t files;
  } cases[] = {{"many.d64", 61}, {"many.d81", 144}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    Scratch scratch;
    const auto files = host_files(scratch, c.files, 61);
    const std::string image = cc1541_image(scratch, files, c.image);
    auto listing = read_image(image);
    ASSERT_TRUE(listing) << fmt_image_error(listing.error());
    EXPECT_EQ(listing->disk_name, "PEER");
    // Fatal on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(listing->entries.size(), files.size());
    // The "<" is the mark of the write protection that cc1541_image() gives the first file.
    EXPECT_EQ(file_type_label(listing->entries[0]), "PRG <");
    EXPECT_EQ(file_type_label(listing->entries[1]), "SEQ");
    const std::string out = extract(scratch, image, "out");
    for (std::size_t i = 0; i < files.size(); ++i) {
      const DiskEntry& entry = listing->entries[i];
      SCOPED_TRACE(entry.display_name);
      // The names went in as "f0", "f1" and so on. Their PETSCII letters display as capitals.
      EXPECT_EQ(entry.display_name, "F" + std::to_string(i));
      EXPECT_EQ(entry.size, files[i].bytes.size());
      const Bytes bytes = streamed(*listing, entry);
      EXPECT_EQ(bytes, files[i].bytes);
      // The third comparison: the host file, our stream and cbmconvert's extraction must all
      // agree, so an error shared by the writer and our reader would still show.
      EXPECT_EQ(bytes, read_file(out + "/" + extracted_name(entry)));
    }
  }
}

TEST(LibraryPeerTest, AnUnclosedCc1541EntryListsWithItsStar) {
  Scratch scratch;
  const auto files = host_files(scratch, 3, 7);
  const std::string image =
      cc1541_image(scratch, files, "open.d64", {"-f", "open", "-O", "-w", files[2].path});
  auto listing = read_image(image);
  ASSERT_TRUE(listing) << fmt_image_error(listing.error());
  ASSERT_EQ(listing->entries.size(), 4u);
  EXPECT_EQ(file_type_label(listing->entries[3]), "*PRG");
}

TEST(LibraryPeerTest, CbmconvertD81ImageStreamsItsFiles) {
  Scratch scratch;
  const auto files = host_files(scratch, 5, 8);
  // Here cbmconvert writes the image, from native files into a D81. This gives the reader a
  // second, independent source of D81 images besides cc1541.
  std::vector<std::string> args{"-n", "-D8", scratch.file("c.d81")};
  std::vector<std::string> natives;
  for (const auto& f : files) {
    // The .prg suffix is added because cbmconvert takes a native file's type from its name.
    natives.push_back(scratch.file(f.name + ".prg"));
    write_file(natives.back(), f.bytes);
    args.push_back(natives.back());
  }
  const auto result = run_tool("cbmconvert", args);
  ASSERT_EQ(result.status.exit_code, 0) << result.output << result.error;
  auto listing = read_image(scratch.file("c.d81"));
  ASSERT_TRUE(listing) << fmt_image_error(listing.error());
  ASSERT_EQ(listing->entries.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Entries are compared by position: the image has to list the files in the order of the
    // arguments.
    EXPECT_EQ(streamed(*listing, listing->entries[i]), files[i].bytes) << i;
  }
}

// The other direction: images made by create_image() are read by cbmconvert, validated by cc1541
// and then extended by it. The last step needs a correct map and directory, since cc1541 has to
// find free blocks and a free slot in them.
TEST(LibraryPeerTest, OurImagesGoBackToThePeers) {
  for (const DiskFormat format : {DiskFormat::D64, DiskFormat::D81}) {
    Scratch scratch;
    const bool d64 = format == DiskFormat::D64;
    SCOPED_TRACE(d64 ? "D64" : "D81");
    const auto files = host_files(scratch, d64 ? 30 : 60, 9);
    DiskImageRequest request{"OURS", "ZQ", {}, format};
    for (const auto& f : files) request.files.push_back({f.path, f.name, DiskFileType::Prg});
    const std::string image = scratch.file(d64 ? "ours.d64" : "ours.d81");
    auto created = create_image(request, image, false);
    ASSERT_TRUE(created) << fmt_image_error(created.error());
    const std::string out = extract(scratch, image, "out");
    for (const auto& f : files)
      EXPECT_EQ(read_file(out + "/" + f.name + ".prg"), f.bytes) << f.name;
    if (d64) {
      const auto checked = run_tool("cc1541", {"-V", image});
      // The message is looked for in both output streams, so the test doesn't depend on which one
      // cc1541 uses.
      EXPECT_NE((checked.output + checked.error).find("CBM DOS validation passed"),
                std::string::npos)
          << checked.output << checked.error;
    }
    const auto added = run_tool("cc1541", {"-f", "added", "-w", files[0].path, image});
    ASSERT_EQ(added.status.exit_code, 0) << added.output << added.error;
    auto listing = read_image(image);
    ASSERT_TRUE(listing) << fmt_image_error(listing.error());
    // One more entry than before shows that cc1541 added its file after ours without replacing
    // one.
    ASSERT_EQ(listing->entries.size(), files.size() + 1);
    EXPECT_EQ(listing->entries.back().display_name, "ADDED");
    EXPECT_EQ(streamed(*listing, listing->entries.back()), files[0].bytes);
  }
}

// cc1541's images, with a last file where our new blocks go (track 17 of a D64, 39 of a D81):
// an import keeps them whole for cbmconvert and for cc1541's own validation; with that file's
// first block marked free in the map, cc1541 refuses to add to the image and so does an import,
// and neither changes it.
TEST(LibraryPeerTest, ImportsIntoCc1541ImagesAndTheirMapsMarkingAFileFree) {
  for (const DiskFormat format : {DiskFormat::D64, DiskFormat::D81}) {
    const bool d64 = format == DiskFormat::D64;
    SCOPED_TRACE(d64 ? "D64" : "D81");
    Scratch scratch;
    const auto files = host_files(scratch, 3, 13);
    // Only the first two files go in the usual way. The third is added through the extra
    // arguments, with -r choosing its track.
    const std::vector<HostFile> listed(files.begin(), files.begin() + 2);
    const cbm::Location near_directory{static_cast<std::uint8_t>(d64 ? 17 : 39), 0};
    const std::string image = cc1541_image(
        scratch, listed, d64 ? "peer.d64" : "peer.d81",
        {"-r", std::to_string(near_directory.track), "-f", files[2].name, "-w", files[2].path});
    // Kept so that the second half can start again from the image without the import.
    const Bytes pristine = read_file(image);
    auto listing = read_image(image);
    ASSERT_TRUE(listing) << fmt_image_error(listing.error());
    ASSERT_EQ(listing->entries.size(), 3u);
    // The rest depends on this position: the third file must start exactly where our search for
    // new blocks would begin, or marking that block free would prove nothing.
    ASSERT_EQ(listing->entries[2].start_track, near_directory.track);
    ASSERT_EQ(listing->entries[2].start_sector, near_directory.sector);

    std::mt19937 random(14);
    const HostFile host{"new", scratch.file("new.bin"), seeded_bytes(random, 2000)};
    write_file(host.path, host.bytes);
    // The listing read above is passed along with the edit, so it must describe the image as it is
    // now. That is why the image is listed again before the next import.
    ASSERT_TRUE(
        mutate::apply(image, *listing, mutate::Import{host.path, host.name, DiskFileType::Prg}));
    auto written = read_image(image);
    ASSERT_TRUE(written) << fmt_image_error(written.error());
    ASSERT_EQ(written->entries.size(), 4u);
    const std::string out = extract(scratch, image, "out");
    for (std::size_t i = 0; i < 4; ++i) {
      const DiskEntry& entry = written->entries[i];
      // The import comes last, so entries 0 to 2 are cc1541's files and entry 3 is the new one. A
      // new block placed over an old file would show up as a difference in one of the first three.
      EXPECT_EQ(read_file(out + "/" + extracted_name(entry)), i < 3 ? files[i].bytes : host.bytes)
          << entry.display_name;
    }
    // cc1541 validates 1541 images only.
    if (d64) {
      // Validating and adding in one run: cc1541 has to accept our import and then still find room
      // for another file.
      const auto checked = run_tool("cc1541", {"-V", "-f", "more", "-w", files[0].path, image});
      EXPECT_EQ(checked.status.exit_code, 0) << checked.output << checked.error;
    }

    // Going back to the image before the import leaves the block marked free as the only thing
    // wrong with it.
    write_file(image, pristine);
    cbm::testing::mark_free(image, near_directory);
    // Taken after mark_free(), so the comparisons below are with the damaged image, not the
    // pristine one.
    const Bytes broken = read_file(image);
    if (d64) {
      const auto refused = run_tool("cc1541", {"-V", "-f", "more", "-w", files[0].path, image});
      EXPECT_NE(refused.status.exit_code, 0) << refused.output << refused.error;
      EXPECT_NE(refused.error.find("BAM (free) is not consistent with files"), std::string::npos)
          << refused.error;
      EXPECT_EQ(read_file(image), broken);
    }
    // Listing still succeeds, since the damage is in the map alone and the chains are whole. The
    // refusal must come from the import itself.
    listing = read_image(image);
    ASSERT_TRUE(listing) << fmt_image_error(listing.error());
    auto done =
        mutate::apply(image, *listing, mutate::Import{host.path, host.name, DiskFileType::Prg});
    // Fatal, because the next check reads the error, which exists only if the import failed.
    ASSERT_FALSE(done);
    EXPECT_EQ(fmt_image_error(done.error()),
              "cannot write to the disk image: its block map marks blocks in use as free; "
              "validate the disk first");
    // A refused import may not leave anything behind: no block, entry or map change.
    EXPECT_EQ(read_file(image), broken);
  }
}

// Bit flips, link loops and neighbouring sizes over real images: every call returns, and
// whatever is refused is refused with a text.
TEST(LibraryPeerTest, SeededDamageIsRefusedNeverAFault) {
  Scratch scratch;
  const auto files = host_files(scratch, 12, 11);
  // Three originals go through the rounds: cc1541's D64 and our own D81 and D64, all holding the
  // same twelve files.
  std::vector<std::string> images{cc1541_image(scratch, files, "peer.d64")};
  {
    DiskImageRequest request{"OURS", "ZQ", {}, DiskFormat::D81};
    for (const auto& f : files) request.files.push_back({f.path, f.name, DiskFileType::Prg});
    images.push_back(scratch.file("ours.d81"));
    ASSERT_TRUE(create_image(request, images.back(), false));
    request.format = DiskFormat::D64;
    images.push_back(scratch.file("ours.d64"));
    ASSERT_TRUE(create_image(request, images.back(), false));
  }
  // Each pair is a plain image size and the same size with one byte more per 256-byte block:
  // 174848 is 683 blocks, and 683 more bytes make 175531.
  const std::size_t sizes[] = {174848, 175531, 196608, 197376, 819200, 822400};
  // A fixed seed makes the same damage on every run, so a failing round can be repeated.
  std::mt19937 random(20261216);
  std::size_t refused = 0;
  for (const auto& original : images) {
    const Bytes pristine = read_file(original);
    const bool d81 = original.ends_with(".d81");
    const std::size_t directory = d81 ? 3160 * 256 : 357 * 256;
    for (int round = 0; round < 150; ++round) {
      // Every round damages a fresh copy, so damage never piles up from one round to the next.
      Bytes bytes = pristine;
      switch (random() % 4) {
        case 0:  // flips anywhere
          for (int i = 0; i < 8; ++i) bytes[random() % bytes.size()] ^= 1 << (random() % 8);
          break;
        case 1:  // flips in the directory track
          for (int i = 0; i < 4; ++i) {
            bytes[directory + random() % (d81 ? 40 * 256 : 19 * 256)] ^= 1 << (random() % 8);
          }
          break;
        case 2: {  // a link back to an earlier block
          // Rounded down to the start of a block, whose first two bytes are the link. The new
          // target can be any track, so loops and crossed chains both occur. On a D64, sectors up
          // to 20 also give links past the end of the shorter tracks.
          const std::size_t at = (random() % (bytes.size() / 256)) * 256;
          bytes[at] = static_cast<std::uint8_t>(d81 ? 1 + random() % 80 : 1 + random() % 35);
          bytes[at + 1] = static_cast<std::uint8_t>(random() % 21);
          break;
        }
        default:  // another size, filled with error bytes or cut
          // The size is drawn without regard to the image's type, so a D81 may be cut to the size
          // of a D64 while its file name still ends in .d81.
          bytes.resize(sizes[random() % std::size(sizes)], static_cast<std::uint8_t>(random() % 3));
          break;
      }
      const std::string path = scratch.file(d81 ? "damaged.d81" : "damaged.d64");
      write_file(path, bytes);
      auto listing = read_image(path);
      // These calls go below the listing and run even when it was refused. Their results are
      // ignored: the point is that they return on any input.
      if (auto disk = cbm::open_image(path, false)) {
        (void)(*disk)->validate();
        if (auto entries = (*disk)->directory()) {
          for (const auto& entry : *entries) {
            if (auto file = (*disk)->open_entry(entry)) (void)(*file)->blocks();
          }
        }
      }
      // A refusal must come with a text for the user. Nothing more can be done with the image
      // then, so the round ends here.
      if (!listing) {
        EXPECT_FALSE(fmt_image_error(listing.error()).empty());
        ++refused;
        continue;
      }
      // A listing that was accepted is a promise: each linear entry must stream to its end with
      // exactly the size listed, however damaged the image is.
      for (const auto& entry : listing->entries) {
        if (!entry.linear) continue;
        auto stream = read_file(*listing, entry.name);
        ASSERT_TRUE(stream);
        auto all = cbm::read_to_end(*stream);
        ASSERT_TRUE(all) << all.error().text();
        EXPECT_EQ(all->size(), entry.size);
      }
      // An empty listing has no entry to name, so a name of one letter stands in. Whether the edit
      // succeeds doesn't matter, only that it returns and that the image can be passed to
      // read_image() again afterwards.
      const mutate::DiskMutation edits[] = {
          mutate::Rename{listing->entries.empty() ? Bytes{'A'} : listing->entries[0].name, "new"},
          mutate::Delete{listing->entries.empty() ? Bytes{'A'} : listing->entries.back().name},
          mutate::Import{files[0].path, "import", DiskFileType::Seq}};
      (void)mutate::apply(path, *listing, edits[random() % 3]);
      (void)read_image(path);
    }
  }
  // Guards the test itself: if none of the 450 rounds were refused, the damage would not be
  // reaching anything that is checked.
  EXPECT_GT(refused, 0u);
}

}  // namespace lib_peer_test
}  // namespace disk
