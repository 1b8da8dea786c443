// Unpacking downloaded zip and tar.gz archives, disk images through stand-in mount programs,
// and taking the download flag off through a stand-in xattr. Hostile members must leave
// nothing outside the destination.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/src/process.hpp"
#include "platform/tests/temp_folder.hpp"
#include "tollix/src/manifest/tool_install.hpp"
#include "tollix/tests/manifest/archive_fixtures.hpp"

namespace unpack_test {

namespace fs = std::filesystem;
using archive_fixtures::Entry;
using archive_fixtures::Format;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

std::string failure_text(const std::expected<void, manifest::InstallError>& result) {
  if (result) return "";
  const auto* failed = std::get_if<manifest::install_error::FailedAfterVerify>(&result.error());
  return failed ? failed->text : "(not FailedAfterVerify)";
}

// A sandbox with the destination inside it: whatever lands in the sandbox but outside the
// destination escaped.
struct Sandbox {
  TempFolder root;
  std::string destination = root / "dest";
  std::string archive = root / "download";
  Sandbox() { fs::create_directory(destination); }
  [[nodiscard]] std::set<std::string> escaped() const {
    auto rest = archive_fixtures::outside(root.path(), "dest");
    rest.erase("download");
    return rest;
  }
};

const std::string kRefused = "contains a member that would write outside the destination: ";

TEST(Untar, RefusesMembersThatReachOutside) {
  struct Case {
    const char* what;
    std::vector<Format> formats;
    Entry hostile;
    const char* reported = nullptr;  // the name the reader gives, when it is not the one written
  } cases[] = {
      {"a parent folder", {Format::TarGz, Format::Zip}, {.name = "../escaped", .content = "x"}},
      {"a parent deeper down",
       {Format::TarGz, Format::Zip},
       {.name = "bin/../../escaped", .content = "x"}},
      {"a backslash parent", {Format::TarGz}, {.name = "..\\escaped", .content = "x"}},
      // The zip reader takes a backslash for the separator it is on Windows.
      {"a backslash parent in a zip",
       {Format::Zip},
       {.name = "..\\escaped", .content = "x"},
       "../escaped"},
      {"a drive prefix", {Format::TarGz, Format::Zip}, {.name = "C:escaped", .content = "x"}},
      {"a link to an absolute target",
       {Format::TarGz, Format::Zip},
       {.name = "escaped", .type = AE_IFLNK, .symlink = "/etc"}},
      {"a link that climbs out",
       {Format::TarGz, Format::Zip},
       {.name = "bin/escaped", .type = AE_IFLNK, .symlink = "../../outside"}},
      {"a hard link to an absolute file",
       {Format::TarGz},
       {.name = "escaped", .hardlink = "/etc/hostname"}},
      {"a hard link that climbs out", {Format::TarGz}, {.name = "escaped", .hardlink = "../x"}},
      {"a character device", {Format::TarGz}, {.name = "null", .type = AE_IFCHR}},
      {"a block device", {Format::TarGz}, {.name = "disk", .type = AE_IFBLK}},
      {"a FIFO", {Format::TarGz}, {.name = "pipe", .type = AE_IFIFO}},
  };
  for (const Case& c : cases) {
    for (const Format format : c.formats) {
      SCOPED_TRACE(std::string(c.what) + (format == Format::Zip ? " (zip)" : " (tar.gz)"));
      Sandbox box;
      archive_fixtures::write_archive(box.archive, format,
                                      {{.name = "bin/tool", .content = "ok"}, c.hostile});
      const auto result = tool_install::untar(box.archive, box.destination);
      EXPECT_EQ(failure_text(result), kRefused + (c.reported ? c.reported : c.hostile.name));
      EXPECT_EQ(box.escaped(), std::set<std::string>{});
    }
  }
}

TEST(Untar, RefusesAnAbsoluteName) {
  for (const Format format : {Format::TarGz, Format::Zip}) {
    Sandbox box;
    const std::string victim = box.root / "victim";
    archive_fixtures::write_archive(box.archive, format, {{.name = victim, .content = "x"}});
    EXPECT_EQ(failure_text(tool_install::untar(box.archive, box.destination)), kRefused + victim);
    EXPECT_FALSE(fs::exists(victim));
  }
}

TEST(Untar, WritesFilesFoldersAndInsideLinks) {
  for (const Format format : {Format::TarGz, Format::Zip}) {
    SCOPED_TRACE(format == Format::Zip ? "zip" : "tar.gz");
    Sandbox box;
    std::vector<Entry> entries = {
        {.name = "./", .type = AE_IFDIR, .mode = 0755},
        {.name = "./bin/", .type = AE_IFDIR, .mode = 0755},
        {.name = "./bin/tool", .content = "#!/bin/sh\n", .mode = 06755},
        {.name = "./share/doc.txt", .content = "doc"},
        {.name = "./bin/doc", .type = AE_IFLNK, .symlink = "../share/doc.txt"},
        {.name = "__MACOSX/._tool", .content = "resource fork"},
        {.name = "bin/__MACOSX/._x", .content = "resource fork"},
    };
    if (format == Format::TarGz) entries.push_back({.name = "bin/again", .hardlink = "bin/tool"});
    archive_fixtures::write_archive(box.archive, format, entries);
    ASSERT_EQ(failure_text(tool_install::untar(box.archive, box.destination)), "");

    std::set<std::string> expected = {"bin", "bin/tool", "bin/doc", "share", "share/doc.txt"};
    if (format == Format::TarGz) expected.insert("bin/again");
    EXPECT_EQ(archive_fixtures::tree(box.destination), expected);
    EXPECT_EQ(read_text(box.destination + "/bin/doc"), "doc");
    const auto perms = fs::status(box.destination + "/bin/tool").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none) << "execute bits stay";
    EXPECT_EQ(perms & (fs::perms::set_uid | fs::perms::set_gid), fs::perms::none);
    if (format == Format::TarGz) {
      EXPECT_TRUE(fs::equivalent(box.destination + "/bin/again", box.destination + "/bin/tool"));
    }
  }
}

// Each link's target is read from its own folder; read lexically, "a/.." is that folder only
// while "a" is a real folder. A link that leads through another link, or one placed where an
// earlier link's target leads through, could land outside though each looks inside alone.
TEST(Untar, RefusesLinksThatLeaveThroughOtherLinks) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;  // the last one is refused
  } cases[] = {
      {"a link through a link to two levels up",
       {{.name = "p/q/a", .type = AE_IFLNK, .symlink = "../.."},
        {.name = "p/q/s", .type = AE_IFLNK, .symlink = "a/../.."}}},
      {"a link placed where an earlier target leads through",
       {{.name = "p/q/s", .type = AE_IFLNK, .symlink = "a/../.."},
        {.name = "p/q/a", .type = AE_IFLNK, .symlink = ".."}}},
      {"a link through a link further down",
       {{.name = "p/up", .type = AE_IFLNK, .symlink = ".."},
        {.name = "p/q/s", .type = AE_IFLNK, .symlink = "../up/x/../../.."}}},
      {"a hard link that moves a link up",
       {{.name = "p/q/a", .type = AE_IFLNK, .symlink = "../.."},
        {.name = "a", .hardlink = "p/q/a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    std::vector<Entry> entries = {{.name = "p/q/file", .content = "x"}};
    entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    archive_fixtures::write_archive(box.archive, Format::TarGz, entries);
    EXPECT_EQ(failure_text(tool_install::untar(box.archive, box.destination)),
              kRefused + c.entries.back().name);
    EXPECT_EQ(box.escaped(), std::set<std::string>{});
  }

  // Chains of links that each stay inside, and a hard link to one of them, are unpacked.
  Sandbox box;
  archive_fixtures::write_archive(
      box.archive, Format::TarGz,
      {{.name = "lib/libtool.so.1.2", .content = "code"},
       {.name = "lib/libtool.so.1", .type = AE_IFLNK, .symlink = "libtool.so.1.2"},
       {.name = "lib/libtool.so", .type = AE_IFLNK, .symlink = "libtool.so.1"},
       {.name = "bin/lib", .type = AE_IFLNK, .symlink = "../lib"},
       {.name = "bin/tool", .type = AE_IFLNK, .symlink = "lib/libtool.so"},
       {.name = "lib/again", .hardlink = "lib/libtool.so"}});
  ASSERT_EQ(failure_text(tool_install::untar(box.archive, box.destination)), "");
  EXPECT_EQ(read_text(box.destination + "/bin/tool"), "code");
  EXPECT_EQ(read_text(box.destination + "/lib/again"), "code");
}

// Archives of a few bytes that unpack to far more than any tool: a sparse member of 10 GiB in
// a tar of a few hundred bytes, and a zip member of 260 MiB of zeros. Each is refused by the
// size its header gives, before its file is made.
TEST(Untar, RefusesAnArchiveThatUnpacksToFarMoreThanItsSize) {
  struct Case {
    const char* what;
    std::string script;  // makes "download" from "big" in the sandbox
  } cases[] = {
      {"a sparse tar member", "truncate -s 10G big && tar -cSzf download big"},
      {"a zip bomb",
       "python3 -c \"import zipfile\n"
       "with zipfile.ZipFile('download', 'w', zipfile.ZIP_DEFLATED) as z:\n"
       "    with z.open('big', 'w') as f:\n"
       "        [f.write(bytes(1 << 20)) for _ in range(260)]\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    platform::process::Command make{.program = "/bin/sh", .arguments = {"-c", c.script}};
    make.working_folder = box.root.path();
    auto made = platform::process::run(make, {});
    ASSERT_TRUE(made && made->status.succeeded()) << (made ? made->error : made.error().message);
    fs::remove(box.root / "big");
    const auto size = fs::file_size(box.archive);
    EXPECT_LT(size, 1u << 20);
    EXPECT_EQ(failure_text(tool_install::untar(box.archive, box.destination)),
              "unpacks to more than 268435456 bytes, too many for an archive of " +
                  std::to_string(size) + " bytes");
    EXPECT_EQ(archive_fixtures::tree(box.destination), std::set<std::string>{});
  }
}

// The limits are judged together over the members, before the byte or the member that passes
// them is written; at the limits exactly an archive unpacks.
TEST(Untar, RefusesMembersPastTheLimitsTogether) {
  const tool_install::UnpackLimits limits{.archive_bytes = 99, .bytes = 10, .members = 3};
  const std::string too_large =
      "unpacks to more than 10 bytes, too many for an archive of 99 bytes";
  const std::string too_many =
      "holds more than 3 members, more than Tollix unpacks from one archive";
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::string text;  // "": unpacked
    std::set<std::string> written;
  } cases[] = {
      {"files that pass the bytes together",
       {{.name = "a", .content = "123456"}, {.name = "b", .content = "123456"}},
       too_large,
       {"a"}},
      {"one file past the bytes", {{.name = "a", .content = std::string(11, 'x')}}, too_large, {}},
      {"more members than the limit, folders counted",
       {{.name = "d", .type = AE_IFDIR}, {.name = "d/a"}, {.name = "d/b"}, {.name = "d/c"}},
       too_many,
       {"d", "d/a", "d/b"}},
      {"at the limits",
       {{.name = "a", .content = "12345"},
        {.name = "b", .content = "12345"},
        {.name = "l", .type = AE_IFLNK, .symlink = "a"}},
       "",
       {"a", "b", "l"}},
  };
  for (const Case& c : cases) {
    for (const Format format : {Format::TarGz, Format::Zip}) {
      SCOPED_TRACE(std::string(c.what) + (format == Format::Zip ? " (zip)" : " (tar.gz)"));
      Sandbox box;
      archive_fixtures::write_archive(box.archive, format, c.entries);
      EXPECT_EQ(failure_text(tool_install::untar(box.archive, box.destination, limits)), c.text);
      EXPECT_EQ(archive_fixtures::tree(box.destination), c.written);
    }
  }
}

TEST(Untar, WritesNothingThroughALink) {
  struct Case {
    const char* what;
    bool link_there_before;  // the destination already holds "hop" -> the sandbox's "elsewhere"
    std::vector<Entry> entries;
  } cases[] = {
      {"a link the archive made",
       false,
       {{.name = "sub", .type = AE_IFDIR, .mode = 0755},
        {.name = "hop", .type = AE_IFLNK, .symlink = "sub"},
        {.name = "hop/file", .content = "through the link"}}},
      {"a link that was there", true, {{.name = "hop/file", .content = "through the link"}}},
      {"a hard link through a link that was there",
       true,
       {{.name = "copy", .hardlink = "hop/secret"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    fs::create_directory(box.root / "elsewhere");
    write_text(box.root / "elsewhere/secret", "not the archive's");
    if (c.link_there_before)
      fs::create_directory_symlink(box.root / "elsewhere", box.destination + "/hop");
    archive_fixtures::write_archive(box.archive, Format::TarGz, c.entries);
    const std::string text = failure_text(tool_install::untar(box.archive, box.destination));
    EXPECT_TRUE(text.starts_with("could not be unpacked: hop: ")) << text;
    EXPECT_EQ(archive_fixtures::tree(box.root / "elsewhere"), std::set<std::string>{"secret"});
    EXPECT_FALSE(fs::exists(box.destination + "/copy"));
  }
}

TEST(Untar, LaterMembersReplaceEarlierFilesAndFillReadOnlyFolders) {
  Sandbox box;
  archive_fixtures::write_archive(box.archive, Format::TarGz,
                                  {{.name = "ro", .type = AE_IFDIR, .mode = 0555},
                                   {.name = "ro/tool", .content = "first"},
                                   {.name = "ro/tool", .content = "second"},
                                   {.name = "ro/link", .content = "a file"},
                                   {.name = "ro/link", .type = AE_IFLNK, .symlink = "tool"}});
  ASSERT_EQ(failure_text(tool_install::untar(box.archive, box.destination)), "");
  EXPECT_EQ(read_text(box.destination + "/ro/tool"), "second");
  EXPECT_EQ(fs::read_symlink(box.destination + "/ro/link"), "tool");
}

TEST(Untar, TellsWhyAnArchiveDidNotUnpack) {
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: no file at all
  } cases[] = {
      {"no file", nullptr},
      {"not an archive", "plain text, not an archive\n"},
      {"a cut-off gzip stream", "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x4c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    if (c.bytes) write_text(box.archive, c.bytes);
    const std::string text = failure_text(tool_install::untar(box.archive, box.destination));
    EXPECT_TRUE(text.starts_with("could not be unpacked: ")) << text;
    EXPECT_GT(text.size(), std::string("could not be unpacked: ").size());
    EXPECT_FALSE(text.ends_with("\n")) << text;
  }
}

TEST(Unpack, GoesByTheArchiveKind) {
  Sandbox box;
  archive_fixtures::write_archive(box.archive, Format::Zip, {{.name = "tool", .content = "z"}});
  EXPECT_EQ(
      failure_text(tool_install::unpack(manifest::ArchiveKind::Zip, box.archive, box.destination)),
      "");
  EXPECT_EQ(read_text(box.destination + "/tool"), "z");

  // This computer has no disk-image tools; an LHA download that cannot be read fails before
  // its unpacker runs.
  EXPECT_TRUE(
      failure_text(tool_install::unpack(manifest::ArchiveKind::Dmg, box.archive, box.destination))
          .starts_with("cannot run hdiutil: "));
  EXPECT_TRUE(failure_text(tool_install::unpack(manifest::ArchiveKind::Lha, box.root / "absent",
                                                box.destination))
                  .starts_with("cannot read the download: "));
}

// A stand-in program: a shell script.
std::string script(const TempFolder& folder, const std::string& name, const std::string& body) {
  const std::string path = folder / name;
  write_text(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// A stand-in hdiutil: "attach" copies the folder given as the image onto the mount point,
// "detach" notes the mount point in a log.
std::string fake_hdiutil(const TempFolder& folder, const std::string& attach_failure = "") {
  const std::string log = folder / "hdiutil.log";
  std::string body = "case \"$1\" in\n";
  if (attach_failure.empty()) {
    body += "attach) cp -R \"$6\"/. \"$5\" ;;\n";
  } else {
    body += "attach) echo '" + attach_failure + "' >&2; exit 1 ;;\n";
  }
  body += "detach) echo \"detach $2\" >> '" + log + "' ;;\nesac\n";
  return script(folder, "hdiutil", body);
}

TEST(DiskImage, CopiesOutUnmountsAndTidies) {
  Sandbox box;
  const std::string image = box.root / "image";
  fs::create_directories(image + "/Tool.app/.keep");
  write_text(image + "/Tool.app/tool", "program");
  write_text(image + "/.DS_Store", "junk");
  fs::create_directory(image + "/.background");
  fs::create_symlink("/Applications", image + "/Applications");
  const tool_install::DiskImagePrograms programs{.hdiutil = fake_hdiutil(box.root),
                                                 .cp = "/bin/cp"};

  ASSERT_EQ(failure_text(tool_install::unpack_disk_image(programs, image, box.destination)), "");
  EXPECT_EQ(archive_fixtures::tree(box.destination),
            (std::set<std::string>{"Tool.app", "Tool.app/.keep", "Tool.app/tool"}));
  EXPECT_EQ(read_text(box.root / "hdiutil.log"), "detach " + box.destination + "/.mnt\n");
}

TEST(DiskImage, FailuresSayWhichStepFailed) {
  struct Case {
    const char* what;
    const char* attach_failure;
    const char* cp_body;
    const char* text;
    bool detached;
  } cases[] = {
      {"the copy fails", "", "echo >&2\necho 'cp: disk full ' >&2\necho more >&2\nexit 1\n",
       "could not be copied out of the disk image: cp: disk full", true},
      {"the mount fails", "hdiutil: attach failed - image not recognized", "exit 0\n",
       "could not be mounted: hdiutil: attach failed - image not recognized", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    fs::create_directory(box.root / "image");
    const tool_install::DiskImagePrograms programs{
        .hdiutil = fake_hdiutil(box.root, c.attach_failure),
        .cp = script(box.root, "cp", c.cp_body)};
    EXPECT_EQ(failure_text(
                  tool_install::unpack_disk_image(programs, box.root / "image", box.destination)),
              c.text);
    EXPECT_EQ(read_text(box.root / "hdiutil.log").empty(), !c.detached);
    if (c.detached) {
      EXPECT_FALSE(fs::exists(box.destination + "/.mnt"));
    }
  }
}

TEST(Quarantine, ReportsTheFirstLineOfTheComplaint) {
  struct Case {
    const char* what;
    const char* body;
    const char* text;  // nullptr: success; "" the flag-still-on text
  } cases[] = {
      {"success", "exit 0\n", nullptr},
      {"silent failure", "exit 1\n", ""},
      {"blank complaint", "printf '  \\r\\nsecond\\n' >&2; exit 1\n", ""},
      {"several lines", "printf 'xattr: no such file\\r\\nsecond\\n' >&2; exit 2\n",
       "xattr: no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string args = folder / "args";
    const std::string xattr =
        script(folder, "xattr", "echo \"$@\" > '" + args + "'\n" + std::string(c.body));
    const auto result = tool_install::remove_quarantine_with(xattr, folder / "Tool.app");
    if (!c.text) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.text ? std::string(c.text)
                                        : "the download flag is still on " + (folder / "Tool.app"));
    }
    EXPECT_EQ(read_text(args), "-dr com.apple.quarantine " + (folder / "Tool.app") + "\n");
  }
  // This computer has no xattr at its macOS place.
  const auto missing = tool_install::remove_quarantine("/nonexistent");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("could not run xattr: ")) << missing.error();
}

}  // namespace unpack_test
