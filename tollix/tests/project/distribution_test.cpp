// A target's distribution image: its inputs gathered in order with their names and types, the
// image's file name, the program's on-disk name, and C64 and MEGA65 images written after a
// build and read back the way the File Manager lists them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/app/settings/validate.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/build/build_jobs.hpp"
#include "tollix/src/build/distribution.hpp"
#include "tollix/src/jobs/jobs.hpp"

namespace distribution_test {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::write_text;
using project::DistributionInput;
using project::DistributionInputKind;

// Without a name of its own the input goes into the image under its file name.
DistributionInput file(fs::path source, std::optional<std::string> name = std::nullopt) {
  return {std::move(source), DistributionInputKind::File, std::move(name)};
}
DistributionInput folder(fs::path source) {
  return {std::move(source), DistributionInputKind::FolderContents, std::nullopt};
}

// Each test has a temporary folder of its own as the project folder. The helpers fill it and
// describe a target and a built program; listed and streamed then read a finished image back
// through the disk library, so that names, types and contents are judged from the image and not
// from what the build reported.
class Distribution : public testing::Test {
 protected:
  fs::path game() const { return folder_.path(); }
  fs::path put(const fs::path& relative, std::string_view text = "x") const {
    const fs::path path = game() / relative;
    // The folders on the way are made too, so a test can name a nested file directly. The path
    // returned is the full one and can serve as an absolute input.
    fs::create_directories(path.parent_path());
    write_text(path, text);
    return path;
  }
  project::Target target(std::string name, std::string machine = "c64") const {
    project::Target t;
    t.name = std::move(name);
    t.machine = std::move(machine);
    // This source file is never written. The image takes the program's bytes from the artifact and
    // uses the entry just to name it, which gives MAIN in the listings.
    t.entry = "src/main.asm";
    return t;
  }
  build::Artifact artifact(std::string_view bytes = "\x01\x08program") const {
    // Each call writes build/main.prg again, so the bytes of the latest call are what the next
    // image takes. The default is two bytes and the seven letters of program, the 9 seen in the
    // listings.
    return {put("build/main.prg", bytes), "c64-prg"};
  }
  // The names the library listed, each with its type and size.
  static std::vector<std::string> listed(const std::string& image) {
    auto listing = disk::read_image(image);
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
    // an empty list returned, which the caller's comparison then rejects as well.
    EXPECT_TRUE(listing) << (listing ? "" : disk::fmt_image_error(listing.error()));
    std::vector<std::string> out;
    if (!listing) return out;
    for (const disk::DiskEntry& entry : listing->entries) {
      // Gives for instance "MAIN PRG 9": the name, the type and the size in bytes, with 0 for an
      // entry whose size is not known.
      out.push_back(entry.display_name + " " + disk::file_type_label(entry) + " " +
                    std::to_string(entry.size.value_or(0)));
    }
    return out;
  }
  // Each step that can fail returns a text of its own in place of the contents, so a failed
  // comparison shows how far the reading got.
  static std::string streamed(const std::string& image, std::string_view name) {
    auto listing = disk::read_image(image);
    if (!listing) return "(no listing)";
    // The file is looked up by the bytes of its name on the disk. The names asked for here use
    // capitals, digits and dots, whose codes are the same in PETSCII and ASCII.
    auto stream = disk::read_file(*listing, disk::Bytes(name.begin(), name.end()));
    if (!stream) return "(no stream)";
    auto bytes = cbm::read_to_end(*stream);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(unreadable)";
  }
  platform::testing::TempFolder folder_;
};

TEST_F(Distribution, AC64AndAMega65ImageFromAFolderReadBackInOrder) {
  put("disk/b.bin", "bee");
  put("disk/A.bin", "ay!");
  put("disk/.hidden", "secret");
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once. The literal is split because the d and a of data are hex digits and would be read as
  // part of \xC0.
  const std::string data(
      "\x00\xC0"
      "data",
      6);
  put("disk/data.PRG", data);
  const struct {
    const char* machine;
    const char* image;
    // The length of an image does not depend on its contents: a D64 has 683 sectors of 256 bytes,
    // 174848 in all, and a D81 has 3200, which makes 819200.
    std::uintmax_t size;
  } cases[] = {{"c64", "build/My-Game-2-.d64", 174848}, {"mega65", "build/My-Game-2-.d81", 819200}};
  for (const auto& c : cases) {
    project::Target t = target("My Game 2!", c.machine);
    t.assets = {folder("disk")};
    auto [out, in] = jobs::channel<build_jobs::ImageAnswer>();
    // The job runs here on the test's own thread and has sent its answer by the time it returns,
    // so the receive below does not have to wait.
    build_jobs::distribution_image(out, game(), t, artifact());
    jobs::Received<build_jobs::ImageAnswer> got = in.try_receive();
    ASSERT_EQ(got.poll, jobs::Poll::Answer) << c.machine;
    ASSERT_TRUE(*got.value) << got.value->error();
    const std::string image = (game() / c.image).native();
    // Five files are the program and the four from the folder. Their bytes, in the order of the
    // listing, are 9 for the program, 6 for .hidden, 3 each for A.bin and b.bin, and 6 for
    // data.PRG, together 27.
    EXPECT_EQ(**got.value, (build_jobs::ImageReport{image, 5, 9 + 3 + 3 + 6 + 6})) << c.machine;
    EXPECT_EQ(fs::file_size(image), c.size) << c.machine;

    // The disk's name and the image's file name both come from "My Game 2!" but by different
    // rules: the first keeps its blanks and loses the mark, the second turns each of them into a
    // dash.
    EXPECT_EQ(disk::read_image(image)->disk_name, "MY GAME 2") << c.machine;
    // In byte order the dot (2E) comes before A (41), b (62) and d (64). The program is put in
    // front of the folder's files and does not take part in the sorting.
    EXPECT_EQ(listed(image), (std::vector<std::string>{"MAIN PRG 9", ".HIDDEN SEQ 6", "A.BIN SEQ 3",
                                                       "B.BIN SEQ 3", "DATA.PRG PRG 6"}))
        << c.machine << ": the program, then the folder by the bytes of its names";
    EXPECT_EQ(streamed(image, "MAIN"), "\x01\x08program") << c.machine;
    EXPECT_EQ(streamed(image, ".HIDDEN"), "secret") << c.machine;
    EXPECT_EQ(streamed(image, "DATA.PRG"), data) << c.machine;
  }
}

TEST_F(Distribution, InputsKeepTheirOrderAndNamesAndFolderEntriesSortByBytes) {
  put("disk/b.bin");
  put("disk/A.bin");
  put("disk/a.bin");
  put("disk/B");
  put("notes.txt");
  // The path is absolute but leads below the project folder, so the file is not marked as one from
  // outside.
  const fs::path outside = put("elsewhere/logo.koa");
  auto collected = distribution::collect_inputs(
      game(), std::vector{file("notes.txt", "readme"), folder("disk"), file(outside)});
  ASSERT_TRUE(collected) << collected.error();
  // Capitals come first by their bytes: A is 41, B is 42, a is 61 and b is 62. An order without
  // regard to case would place a.bin before B. Sorting stays inside the one folder, so notes.txt
  // and logo.koa keep their places around it.
  EXPECT_EQ(*collected, (std::vector<distribution::CollectedFile>{
                            {game() / "notes.txt", "readme"},
                            {game() / "disk" / "A.bin", "A.bin"},
                            {game() / "disk" / "B", "B"},
                            {game() / "disk" / "a.bin", "a.bin"},
                            {game() / "disk" / "b.bin", "b.bin"},
                            {outside, "logo.koa"},
                        }));
  // No inputs at all is a success with an empty list, not a failure.
  EXPECT_EQ(distribution::collect_inputs(game(), {}), std::vector<distribution::CollectedFile>{});
}

TEST_F(Distribution, AnInputThatCannotBeTakenEndsTheCollectionWithItsText) {
  put("disk/ok.bin");
  put("nested/inner/deep.bin");
  put("linked/ok.bin");
  fs::create_symlink(game() / "disk/ok.bin", game() / "linked/via-link");
  fs::create_symlink(game() / "disk", game() / "folder-link");
  fs::create_symlink(game() / "disk/ok.bin", game() / "file-link");
  // A link that is itself the input is followed, to a file or to a folder. A link found while
  // reading a folder's contents is refused, even though it leads to a regular file.
  const struct {
    DistributionInput input;
    const char* failure;  // empty: taken
  } cases[] = {
      {file("missing.bin"), "asset is not a file: missing.bin"},
      {file("disk"), "asset is not a file: disk"},
      {file("file-link"), ""},
      {folder("missing"), "asset folder does not exist: missing"},
      {folder("disk/ok.bin"), "asset folder does not exist: disk/ok.bin"},
      {folder("folder-link"), ""},
      {folder("nested"), "D64/D81 images cannot contain the nested folder nested/inner"},
      {folder("linked"), "distribution path is not a regular file: linked/via-link"},
  };
  for (const auto& c : cases) {
    // A folder that can be taken comes first each time, so the cases also show that one bad input
    // fails the whole collection and that files gathered before it do not count as a result.
    auto collected = distribution::collect_inputs(game(), std::vector{folder("disk"), c.input});
    EXPECT_EQ(collected ? "" : collected.error(), c.failure) << c.input.source;
  }
}

// A project may name any file of the user's: by `..`, by an absolute path, as a folder's contents
// or through a link. Those resolved outside the project folder are listed for the question, and
// the image takes them only when they were confirmed; what lies inside needs nothing.
TEST_F(Distribution, FilesFromOutsideTheProjectGoInOnlyWhenConfirmed) {
  const platform::testing::TempFolder home;
  const fs::path key = home / ".ssh/id_ed25519";  // "_" is PETSCII's left arrow
  const fs::path host_name = home / "hostname";
  const fs::path environment = home / "environ";
  fs::create_directories(home / ".ssh");
  write_text(key, "PRIVATE KEY");
  write_text(host_name, "workstation");
  write_text(environment, "SECRET_TOKEN=1");
  put("notes.txt", "ours");
  // Both links lie in the project folder, and where they lead decides: env ends outside and has to
  // be confirmed, our-link ends at notes.txt and does not.
  fs::create_symlink(environment, game() / "env");
  fs::create_symlink(game() / "notes.txt", game() / "our-link");
  const fs::path up = fs::relative(home.path(), game());
  // The inputs built from this path test the way out through "..", so it has to begin with that.
  ASSERT_TRUE(up.native().starts_with("..")) << up;

  project::Target t = target("game");
  // The file hostname is named twice, once by its absolute path and once through "..", to show
  // that both lead to the same file.
  t.assets = {file("notes.txt"), file("our-link", "again"),
              file(host_name),   folder(up / ".ssh"),
              file("env"),       file(up / "hostname", "twice")};
  // These are resolved paths in the order of the inputs, each listed once: hostname goes into the
  // image twice but is asked about a single time.
  const std::vector<fs::path> outside{host_name, key, environment};
  EXPECT_EQ(distribution::outside_inputs(game(), t.assets), outside);

  auto collected = distribution::collect_inputs(game(), t.assets);
  ASSERT_TRUE(collected) << collected.error();
  // The last field tells whether the resolved source lies outside. The source is resolved but the
  // name is not: the link env gives the contents of environ under the name env.
  EXPECT_EQ(*collected, (std::vector<distribution::CollectedFile>{
                            {game() / "notes.txt", "notes.txt", false},
                            {game() / "notes.txt", "again", false},
                            {host_name, "hostname", true},
                            {key, "id_ed25519", true},
                            {environment, "env", true},
                            {host_name, "twice", true},
                        }))
      << "links and .. resolved";

  const std::string image = (game() / "build/game.d64").native();
  // The refusal names the first file, in input order, that was not confirmed: with hostname
  // confirmed in the second case, the key is the next one. Confirming is per file, so one missing
  // path stops the whole image.
  const struct {
    const char* what;
    std::vector<fs::path> confirmed;
    std::string failure;  // empty: created
  } cases[] = {
      {"nothing confirmed",
       {},
       host_name.native() + " lies outside the project folder and was not confirmed for the image"},
      {"one left out",
       {host_name, environment},
       key.native() + " lies outside the project folder and was not confirmed for the image"},
      {"all confirmed", outside, ""},
  };
  for (const auto& c : cases) {
    auto created = distribution::build_image(game(), t, artifact(), c.confirmed);
    EXPECT_EQ(created ? "" : created.error(), c.failure) << c.what;
    // The cases share one image path, so the one that succeeds has to come last; its image would
    // make this check fail for a refusal after it.
    EXPECT_EQ(fs::exists(image), c.failure.empty()) << c.what << ": nothing is written";
  }
  // The sizes are those of the files the links and paths lead to: 4 bytes for notes.txt under both
  // its names, 11 for hostname under both of its, and 14 for environ.
  EXPECT_EQ(listed(image), (std::vector<std::string>{"MAIN PRG 9", "NOTES.TXT SEQ 4", "AGAIN SEQ 4",
                                                     "HOSTNAME SEQ 11", "ID\u2190ED25519 SEQ 11",
                                                     "ENV SEQ 14", "TWICE SEQ 11"}));

  // Inputs that are not there yet are the build's to make, and are not asked about.
  t.assets = {file("build/generated.bin"), file(up / "later.bin"), folder(up / "none")};
  EXPECT_EQ(distribution::outside_inputs(game(), t.assets), std::vector<fs::path>{});
}

TEST_F(Distribution, FileTypesFollowTheExtensionAndNamesStayAsAskedFor) {
  // Only the last extension counts, in either case, so x.prg.bak is SEQ. A file called prg has no
  // dot, and the dot that starts .prg begins a hidden file's name and not an extension, so both
  // are SEQ too.
  const struct {
    const char* path;
    disk::DiskFileType type;
  } cases[] = {
      {"data.PRG", disk::DiskFileType::Prg},  {"game.prg", disk::DiskFileType::Prg},
      {"x.pRg", disk::DiskFileType::Prg},     {"notes.txt", disk::DiskFileType::Seq},
      {"README", disk::DiskFileType::Seq},    {"prg", disk::DiskFileType::Seq},
      {"x.prg.bak", disk::DiskFileType::Seq}, {".prg", disk::DiskFileType::Seq},
  };
  for (const auto& c : cases) {
    // No such file exists on the disk: the type is decided from the path's text alone.
    const distribution::CollectedFile collected{fs::path("/game") / c.path, "as asked"};
    const auto entries = distribution::prg_entries(std::span(&collected, 1));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source, "/game/" + std::string(c.path));
    EXPECT_EQ(entries[0].name, "as asked");
    EXPECT_EQ(entries[0].file_type, c.type) << c.path;
  }
}

TEST(DistributionName, EveryOtherCharacterBecomesOneDash) {
  // A dash stands for one character, not one byte: U+00DC is two bytes in UTF-8 and U+1F680 is
  // four, and each gives a single dash. Bytes that are not valid UTF-8, such as FF and FE, give
  // one each. Dashes in a row are not merged, so ../up becomes ---up, and an empty name gets a
  // fixed one so that the image still has a base name.
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      {"Hello World.beta", "Hello-World-beta"},
      {"\u00DCn\u00EFcode_1", "-n-code_1"},
      {"", "distribution"},
      {"../up", "---up"},
      {"a\xFF\xFE", "a--"},
      {"\U0001F680x", "-x"},
  };
  for (const auto& c : cases) EXPECT_EQ(distribution::sanitize_name(c.name), c.base) << c.name;
}

TEST_F(Distribution, TheProgramIsNamedAfterTheEntryUnlessAProgramNameIsSet) {
  // The name is the entry's file name without its last extension, so game.tar.gz keeps .tar, and
  // .prg stays whole because its dot starts the name. An entry without a file name, like src/,
  // falls back to PROGRAM. U+00DF becomes SS in capitals, and the blank after intro is dropped.
  const struct {
    const char* entry;
    std::optional<std::string> program_name;
    const char* listed;
  } cases[] = {
      {"src/main.asm", std::nullopt, "MAIN"},
      {"src/.prg", std::nullopt, ".PRG"},
      {"src/game.tar.gz", std::nullopt, "GAME.TAR"},
      {"stra\u00DFe.asm", std::nullopt, "STRASSE"},
      {"src/", std::nullopt, "PROGRAM"},
      {"", std::nullopt, "PROGRAM"},
      {"src/main.asm", "intro ", "INTRO"},
  };
  for (const auto& c : cases) {
    project::Target t = target("game");
    t.entry = c.entry;
    // Set only in the case that has a program name, whose entry would otherwise have given MAIN.
    if (c.program_name) t.distribution = project::Distribution{{}, "GAME", "ZQ", c.program_name};
    // The target's name stays the same, so every case writes to the same image path and replaces
    // the image of the case before.
    auto created = distribution::build_image(game(), t, artifact());
    ASSERT_TRUE(created) << c.entry << ": " << created.error();
    const auto names = listed(created->path);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], std::string(c.listed) + " PRG 9") << c.entry;
  }
}

TEST_F(Distribution, ARefusedImageLeavesTheLastOneAndARebuildReplacesIt) {
  const project::Target game_target = target("game");
  auto first = distribution::build_image(game(), game_target, artifact("first"));
  ASSERT_TRUE(first) << first.error();
  const std::string image = (game() / "build/game.d64").native();
  EXPECT_EQ(first->path, image);
  EXPECT_EQ(streamed(image, "MAIN"), "first");
  // Kept to compare after each refusal, so that even a partly rewritten image would show.
  const std::string old_bytes = read_text(image);

  put("fifo/.keep");
  // Opening a pipe to read waits until something opens it to write. A build that tried to read
  // this one would hang, so it has to be recognised by its kind before that.
  ASSERT_EQ(::mkfifo((game() / "fifo/pipe").c_str(), 0600), 0);
  // The program takes the name main from its entry, so a second file called main clashes with it.
  put("clash/main");
  project::Target amiga = target("game", "amiga");
  // Building this table runs artifact() several times and puts the default bytes back into
  // build/main.prg. The first image was made before that and is not touched by it. The file
  // game.exe is never written: its kind alone is enough for the refusal.
  const struct {
    const char* what;
    project::Target target;
    std::vector<DistributionInput> assets;
    build::Artifact artifact;
    std::string failure;
  } cases[] = {
      {"an Amiga program",
       game_target,
       {},
       {game() / "build/game.exe", "amiga-exe"},
       (game() / "build/game.exe").native() + " cannot be placed in a D64/D81 distribution"},
      {"an Amiga target",
       amiga,
       {},
       artifact(),
       "this target has no supported distribution image format"},
      {"a missing asset",
       game_target,
       {file("gone.bin")},
       artifact(),
       "asset is not a file: gone.bin"},
      {"a name taken twice",
       game_target,
       {folder("clash")},
       artifact(),
       "two distribution files would be named \"main\""},
      {"a pipe among the assets",
       game_target,
       {folder("fifo")},
       artifact(),
       "distribution source is not a file: " + (game() / "fifo/pipe").native()},
  };
  for (const auto& c : cases) {
    project::Target t = c.target;
    t.assets = c.assets;
    auto refused = distribution::build_image(game(), t, c.artifact);
    EXPECT_EQ(refused ? "built" : refused.error(), c.failure) << c.what;
    // Checked after every case and not once at the end, so the message names the refusal that
    // changed the image.
    EXPECT_EQ(read_text(image), old_bytes) << c.what << ": the last image stays";
  }

  // The refusals leave nothing behind that stops a later build, and a build that succeeds does
  // replace the image at the same path.
  auto second = distribution::build_image(game(), game_target, artifact("second"));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(streamed(image, "MAIN"), "second");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(game() / "build"))
    left.push_back(entry.path().filename().native());
  // A directory is read in no particular order, so the names are sorted before they are compared.
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::string>{"game.d64", "main.prg"})) << "no temporary files";
}

TEST_F(Distribution, AnAccentedDiskIdPassesTheFormAndIsRefusedByTheImage) {
  // The form counts characters, the image bytes that PETSCII can hold.
  const project::Target stored = target("game");
  target_page::TargetForm form = target_page::form_from_target(stored);
  // The target above sets no distribution itself, yet the form has to offer one for the disk ID to
  // be entered.
  ASSERT_TRUE(form.distribution);
  // Two characters, but three bytes in UTF-8, so a form that counted bytes would refuse the ID
  // before it reached the image.
  form.distribution->disk_id = "\u00C4B";
  const auto saved = project::validate_target(form, stored);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->distribution->disk_id, "\u00C4B");
  // The saved target is what gets built, so the ID goes the whole way from the form to the image.
  // It is refused there because PETSCII has no U+00C4, even though the count of two is right.
  const auto refused = distribution::build_image(game(), *saved, artifact());
  EXPECT_EQ(refused ? "built" : refused.error(),
            "invalid disk ID: enter exactly two PETSCII characters");
}

}  // namespace distribution_test
