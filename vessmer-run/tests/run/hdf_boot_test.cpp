// Hard-disk files in WinUAE and Amiberry: the drive lines of small configurations checked and
// demoted, the Rigid Disk Block test over blocks made here, the comparison of configuration
// paths, and the boot configuration written beside a selected one that it must never replace.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/amiberry/hdf.hpp"
#include "vessmer-run/src/run/hdf_boot.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"

namespace hdf_boot_test {

namespace fs = std::filesystem;
using amiberry::hdf::Mode;
using platform::testing::read_text;
using platform::testing::write_text;
using run_test::ScopedVariables;
using run_test::TableSettings;

constexpr const char* kHardfile = "hardfile2=rw,DH0:C:\\A.hdf,32,1,2,512,0,,uae0\n";
constexpr const char* kUaeHf = "uaehf0=hdf,rw,DH0:C:\\A.hdf,32,1,2,512,0,,uae0\n";

TEST(RewriteDrives, DriveLinesOfSmallConfigurations) {
  const struct {
    const char* what;
    std::string text;
    std::string boot;    // the boot text, or the error
    std::string attach;  // empty: as boot for errors, the text itself otherwise
    std::uint64_t free_dh;
  } cases[] = {
      {"no drive lines", "use_gui=no\nx\n", "use_gui=no\nx\n", "", 0},
      {"empty", "", "", "", 0},
      {"the WinUAE pair", std::string(kHardfile) + kUaeHf,
       "hardfile2=rw,DH0:C:\\A.hdf,32,1,2,512,-128,,uae0\n"
       "uaehf0=hdf,rw,DH0:C:\\A.hdf,32,1,2,512,-128,,uae0\n",
       "", 1},
      {"dh2 in lower case counts, DF0 does not",
       "filesystem2=rw,dh2:Work:/w,0\nfilesystem2=rw,DF0:x:/f,0\n" + std::string(kHardfile),
       "filesystem2=rw,dh2:Work:/w,-128\nfilesystem2=rw,DF0:x:/f,-128\n"
       "hardfile2=rw,DH0:C:\\A.hdf,32,1,2,512,-128,,uae0\n",
       "", 1},
      {"DH+3, a trimmed name and DH alone",
       "filesystem2=rw, dh+3 :W:/w,0\nfilesystem2=rw,DH:x:/f,0\n",
       "filesystem2=rw, dh+3 :W:/w,-128\nfilesystem2=rw,DH:x:/f,-128\n", "", 0},
      {"a boot priority with spaces is replaced with them",
       "hardfile2=rw,DH1:/a.hdf,32,1,2,512, 5 ,,uae0\r\n",
       "hardfile2=rw,DH1:/a.hdf,32,1,2,512,-128,,uae0\r\n", "", 0},
      {"a last field keeps its line end", "uaehf1=dir,rw,DH0:Work:/w,+7\r\r\nend",
       "uaehf1=dir,rw,DH0:Work:/w,-128\r\r\nend", "", 1},
      {"HDF, a spaced type and a bare uaehf are not drive lines",
       "uaehf3=HDF,rw,DH0:x\nuaehf4= hdf,1\nuaehf=hdf,rw,DH0:x\nuaehfx=dir,1\n",
       "uaehf3=HDF,rw,DH0:x\nuaehf4= hdf,1\nuaehf=hdf,rw,DH0:x\nuaehfx=dir,1\n", "", 0},
      {"the smallest 32-bit priority", "filesystem2=rw,DH0:W:/w,-2147483648\n",
       "filesystem2=rw,DH0:W:/w,-128\n", "", 1},
      {"eight fields", "a=1\n hardfile2 =rw,DH0:/a.hdf,32,1,2,512,0,uae0\n",
       "c.uae: hardfile2 has malformed drive structure; refusing to guess", "", 0},
      {"a priority abc", "hardfile2=rw,DH0:/a.hdf,32,1,2,512,abc,,uae0\n",
       "c.uae: hardfile2 has malformed drive structure; refusing to guess", "", 0},
      {"a priority past 32 bits", "uaehf0=hdf,rw,DH0:/a.hdf,32,1,2,512,2147483648,,uae0\n",
       "c.uae: uaehf0 has malformed drive structure; refusing to guess", "", 0},
      {"an empty priority", "filesystem2=rw,DH0:W:/w,\n",
       "c.uae: filesystem2 has malformed drive structure; refusing to guess", "", 0},
      {"a device without a colon", "filesystem2=rw,DH0,0\n",
       "c.uae: filesystem2 has malformed drive structure", "", 0},
      {"the field count is checked before the device", "filesystem2=rw,DH0\n",
       "c.uae: filesystem2 has malformed drive structure; refusing to guess", "", 0},
      {"the first failing line ends the work", "filesystem2=rw,DH0,0\nhardfile2=rw,DH0:/a.hdf,1\n",
       "c.uae: filesystem2 has malformed drive structure", "", 0},
  };
  for (const auto& c : cases) {
    const bool refused = c.boot.starts_with("c.uae: ");
    for (const Mode mode : {Mode::Boot, Mode::Attach}) {
      const auto rewritten = amiberry::hdf::rewrite_drives(c.text, "c.uae", mode);
      if (refused) {
        EXPECT_EQ(rewritten, std::unexpected(c.boot)) << c.what;
        continue;
      }
      const std::string expected = mode == Mode::Boot ? c.boot : c.text;
      EXPECT_EQ(rewritten, (amiberry::hdf::RewrittenDrives{expected, c.free_dh})) << c.what;
    }
  }
  // DH0 and DH2 used: DH1 is free.
  EXPECT_EQ(amiberry::hdf::rewrite_drives("filesystem2=rw,DH2:W:/w,0\n" + std::string(kHardfile),
                                          "c.uae", Mode::Attach)
                ->free_dh,
            1u);
}

// A 512-byte block that starts with RDSK, its long-word count at 4 and a checksum at 8 that
// makes the counted long words sum to 0 (or to 1 when `broken`).
std::string rdsk_block(std::uint32_t longs, bool broken = false) {
  std::string block(512, '\0');
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  block.replace(0, 4, "RDSK");
  put(4, longs);
  put(16, 0x12345678);
  std::uint32_t sum = 0x5244534B + longs + 0x12345678;
  put(8, static_cast<std::uint32_t>(0 - sum) + (broken ? 1 : 0));
  return block;
}

TEST(Rdsk, BlocksMadeHere) {
  const std::string empty(512, '\0');
  const struct {
    const char* what;
    std::string bytes;
    bool rdsk;
  } cases[] = {
      {"100 bytes", std::string(100, 'x'), false},
      {"a block at 0", rdsk_block(64), true},
      {"a block at 512", empty + rdsk_block(64), true},
      {"the 16th block", std::string(15 * 512, '\0') + rdsk_block(64), true},
      {"only at 8192, the 17th block", std::string(16 * 512, '\0') + rdsk_block(64), false},
      {"a bad checksum", rdsk_block(64, true), false},
      {"15 long words", rdsk_block(15), false},
      {"16 long words", rdsk_block(16), true},
      {"128 long words", rdsk_block(128), true},
      {"129 long words", rdsk_block(129), false},
      {"an incomplete block at 512", empty + rdsk_block(64).substr(0, 511), false},
      {"rdsk in lower case", "rdsk" + rdsk_block(64).substr(4), false},
  };
  const platform::testing::TempFolder folder;
  for (const auto& c : cases) {
    EXPECT_EQ(amiberry::hdf::has_rdsk_block(c.bytes), c.rdsk) << c.what;
    write_text(folder / "disk.hdf", c.bytes);
    EXPECT_EQ(amiberry::hdf::has_rdsk(folder / "disk.hdf"), c.rdsk) << c.what;
  }
  EXPECT_EQ(amiberry::hdf::has_rdsk(folder / "missing.hdf"),
            std::unexpected(folder / "missing.hdf" + ": No such file or directory"));
  EXPECT_EQ(amiberry::hdf::has_rdsk(folder.path()),
            std::unexpected(folder.path() + ": Is a directory"));
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(amiberry::hdf::has_rdsk(folder / "fifo"),
            std::unexpected(folder / "fifo" + ": not a regular file"));
}

TEST(SameConfigPath, ComponentsThenCanonicalPaths) {
  const platform::testing::TempFolder folder;
  write_text(folder / "a.uae", "");
  fs::create_symlink(folder / "a.uae", folder / "link.uae");
  fs::create_directories(folder / "sub");
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"/x/a.uae", "/x//./a.uae", true},
      {"x/a.uae", "./x/a.uae/", true},
      {"/x/a.uae", "/x/A.uae", false},
      {"/x\\a.uae", "/x/a.uae", false},  // a POSIX name may hold "\"
      {"/x/a.uae", "/y/a.uae", false},
      {folder / "link.uae", folder / "a.uae", true},
      {folder / "sub/../a.uae", folder / "link.uae", true},
      {folder / "missing.uae", folder / "a.uae", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run::same_config_path(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(run::same_config_path(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

class HdfPlanners : public ::testing::Test {
 protected:
  HdfPlanners() {
    write_text(hdf(), std::string(1024, '\0'));
    write_text(config(), std::string(kHardfile) + kUaeHf);
  }
  std::string hdf() const { return folder_ / "disks/work.hdf"; }
  std::string config() const { return folder_ / "a500.uae"; }
  std::string derived_folder() const { return folder_ / "derived"; }
  std::vector<std::string> derived_entries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(derived_folder(), error)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static const run::ProcessPlan& process(const run::PlanResult& plan) {
    static const run::ProcessPlan none;
    EXPECT_TRUE(plan.has_value()) << plan.error();
    return plan ? std::get<run::Spawn>(*plan).process : none;
  }
  static std::string error(const run::PlanResult& plan) { return plan ? "(a plan)" : plan.error(); }

  ScopedVariables clean_{{{"WINUAE", std::nullopt}, {"AMIBERRY", std::nullopt}}};
  platform::testing::TempFolder folder_;
  bool made_ = fs::create_directories(folder_ / "disks");
  TableSettings settings_;
};

TEST_F(HdfPlanners, WinUaeAttachPassesTheDriveAndWritesNothing) {
  const run::PlanResult plan =
      run::plan_winuae_hdf(settings_, hdf(), config(), Mode::Attach, derived_folder());
  EXPECT_EQ(process(plan),
            (run::ProcessPlan{
                "winuae64",
                {"-f", config(), "-s", "hardfile2=rw,DH1:" + hdf() + ",32,1,2,512,-128,,uae0", "-s",
                 "use_gui=no"},
                folder_ / "disks",
                {}}));
  EXPECT_FALSE(fs::exists(derived_folder()));
  EXPECT_EQ(read_text(config()), std::string(kHardfile) + kUaeHf);
}

TEST_F(HdfPlanners, WinUaeBootDemotesTheOthersAndAddsTheNewDrive) {
  const struct {
    const char* what;
    std::string selected;
    std::string disk;  // the hard-disk file's bytes
    std::string derived;
  } cases[] = {
      {"the WinUAE pair", std::string(kHardfile) + kUaeHf, std::string(1024, '\0'),
       "hardfile2=rw,DH0:C:\\A.hdf,32,1,2,512,-128,,uae0\n"
       "uaehf0=hdf,rw,DH0:C:\\A.hdf,32,1,2,512,-128,,uae0\n"
       "hardfile2=rw,DH1:{hdf},32,1,2,512,0,,uae0\n"
       "uaehf1=hdf,rw,DH1:{hdf},32,1,2,512,0,,uae0\n"},
      {"no drive lines and no final line feed", "use_gui=no", std::string(100, 'x'),
       "use_gui=no\n"
       "hardfile2=rw,DH0:{hdf},32,1,2,512,0,,uae0\n"
       "uaehf0=hdf,rw,DH0:{hdf},32,1,2,512,0,,uae0\n"},
      {"an empty configuration, a disk with a Rigid Disk Block", "", rdsk_block(64),
       "hardfile2=rw,DH0:{hdf},0,0,0,512,0,,uae0\n"
       "uaehf0=hdf,rw,DH0:{hdf},0,0,0,512,0,,uae0\n"},
      {"an uaehf index taken by another line", "uaehf0=cd,x\n", "",
       "uaehf0=cd,x\n"
       "hardfile2=rw,DH0:{hdf},32,1,2,512,0,,uae0\n"
       "uaehf1=hdf,rw,DH0:{hdf},32,1,2,512,0,,uae0\n"},
  };
  for (const auto& c : cases) {
    write_text(config(), c.selected);
    write_text(hdf(), c.disk);
    const run::PlanResult plan =
        run::plan_winuae_hdf(settings_, hdf(), config(), Mode::Boot, derived_folder());
    const std::string derived = derived_folder() + "/winuae-hdf-boot.uae";
    EXPECT_EQ(
        process(plan),
        (run::ProcessPlan{"winuae64", {"-f", derived, "-s", "use_gui=no"}, folder_ / "disks", {}}))
        << c.what;
    std::string expected = c.derived;
    for (std::size_t at; (at = expected.find("{hdf}")) != std::string::npos;) {
      expected.replace(at, 5, hdf());
    }
    EXPECT_EQ(read_text(derived), expected) << c.what;
    EXPECT_EQ(read_text(config()), c.selected) << c.what << ": the selection is only read";
    EXPECT_EQ(fs::status(derived).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(derived_entries(), std::vector<std::string>{"winuae-hdf-boot.uae"})
      << "no temporary left behind";
}

TEST_F(HdfPlanners, AmiberryNamesTheDriveOnItsCommandLine) {
  const std::string comma = folder_ / "disks/a,b.hdf";
  write_text(comma, "");
  EXPECT_EQ(
      process(run::plan_amiberry_hdf(settings_, comma, config(), Mode::Attach, derived_folder())),
      (run::ProcessPlan{
          "amiberry", {"-f", config(), "-W", "DH1:" + comma, "-G"}, folder_ / "disks", {}}));
  EXPECT_FALSE(fs::exists(derived_folder()));
  const std::string derived = derived_folder() + "/amiberry-hdf-boot.uae";
  EXPECT_EQ(process(run::plan_amiberry_hdf(settings_, "/nowhere/x.hdf", config(), Mode::Boot,
                                           derived_folder())),
            (run::ProcessPlan{
                "amiberry", {"-f", derived, "-W", "DH1:/nowhere/x.hdf", "-G"}, "/nowhere", {}}))
      << "no Rigid Disk Block test, so the file need not be there";
  EXPECT_EQ(read_text(derived),
            "hardfile2=rw,DH0:C:\\A.hdf,32,1,2,512,-128,,uae0\n"
            "uaehf0=hdf,rw,DH0:C:\\A.hdf,32,1,2,512,-128,,uae0\n");
}

TEST_F(HdfPlanners, RefusalsComeBeforeAnythingIsRead) {
  const std::string missing = folder_ / "missing.uae";
  write_text(folder_ / "bad.uae", "hardfile2=rw,DH0:/a.hdf,1\n");
  const std::string bad = folder_ / "bad.uae";
  const std::string line_path =
      " hard-file paths must be UTF-8 without control characters: the path is written into a "
      "configuration line: ";
  const struct {
    const char* what;
    bool winuae;
    std::string disk;
    std::string config;
    std::string error;
  } cases[] = {
      {"a comma, before the configuration", true, "/d/a,b.hdf", missing,
       "WinUAE hard-file paths cannot contain a comma: hardfile2 is comma-separated"},
      {"a line feed would add configuration lines", true, "/d/a.hdf\nuse_gui=yes", missing,
       "WinUAE" + line_path + "/d/a.hdf\\nuse_gui=yes"},
      {"a carriage return", false, "/d/a\r.hdf", missing, "Amiberry" + line_path + "/d/a\\r.hdf"},
      {"a delete character", true, "/d/a\x7f.hdf", missing,
       "WinUAE" + line_path + "/d/a\\u{7f}.hdf"},
      {"not UTF-8", false, "/d/sp\xe4l.hdf", missing,
       "Amiberry" + line_path + "/d/sp\xef\xbf\xbdl.hdf"},
      {"an unreadable configuration", true, "/d/a.hdf", missing,
       "the WinUAE config " + missing + ": No such file or directory"},
      {"Amiberry's configuration", false, "/d/a.hdf", missing,
       "the Amiberry config " + missing + ": No such file or directory"},
      {"drive lines come before the disk", true, "/d/a.hdf", bad,
       bad + ": hardfile2 has malformed drive structure; refusing to guess"},
      {"Amiberry checks the drive lines in attach mode too", false, "/d/a.hdf", bad,
       bad + ": hardfile2 has malformed drive structure; refusing to guess"},
      {"an unreadable disk", true, "/d/a.hdf", config(), "/d/a.hdf: No such file or directory"},
  };
  for (const auto& c : cases) {
    for (const Mode mode : {Mode::Boot, Mode::Attach}) {
      const run::PlanResult plan =
          c.winuae ? run::plan_winuae_hdf(settings_, c.disk, c.config, mode, derived_folder())
                   : run::plan_amiberry_hdf(settings_, c.disk, c.config, mode, derived_folder());
      EXPECT_EQ(error(plan), c.error) << c.what;
    }
  }
  EXPECT_FALSE(fs::exists(derived_folder()));
  TableSettings broken;
  broken.tools[{"winuae", "program"}] = std::unexpected(std::string("setup unreadable"));
  EXPECT_EQ(error(run::plan_winuae_hdf(broken, "/d/a,b.hdf", missing, Mode::Boot, "/d")),
            "setup unreadable");
}

TEST_F(HdfPlanners, TheSelectedConfigurationIsNeverTheDerivedOne) {
  fs::create_directories(derived_folder());
  const std::string named = derived_folder() + "/winuae-hdf-boot.uae";
  write_text(named, kHardfile);
  const std::string refused = "The derived boot config must not overwrite the selected config";
  EXPECT_EQ(error(run::plan_winuae_hdf(settings_, hdf(), named, Mode::Boot, derived_folder())),
            refused);
  EXPECT_EQ(
      error(run::plan_winuae_hdf(settings_, hdf(), derived_folder() + "/./winuae-hdf-boot.uae",
                                 Mode::Boot, derived_folder() + "/")),
      refused);
  EXPECT_EQ(process(run::plan_winuae_hdf(settings_, hdf(), named, Mode::Attach, derived_folder()))
                .arguments.at(1),
            named);
  EXPECT_EQ(read_text(named), kHardfile);
  // A derived file left as a link to the selection canonicalises to it.
  fs::create_symlink(config(), derived_folder() + "/amiberry-hdf-boot.uae");
  EXPECT_EQ(error(run::plan_amiberry_hdf(settings_, hdf(), config(), Mode::Boot, derived_folder())),
            refused);
  EXPECT_EQ(read_text(config()), std::string(kHardfile) + kUaeHf);
}

TEST_F(HdfPlanners, ARepeatedBootTakesTheNextTemporaryAndNeverWritesIntoALeftover) {
  auto boot = [&] {
    return run::plan_winuae_hdf(settings_, hdf(), config(), Mode::Boot, derived_folder());
  };
  const std::string derived = derived_folder() + "/winuae-hdf-boot.uae";
  auto temporary = [&](std::uint64_t counter) {
    return derived_folder() + "/.winuae-hdf-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter) + ".tmp";
  };
  ASSERT_TRUE(boot().has_value());
  const std::uint64_t next = run::next_boot_counter_for_tests(run::BootLauncher::WinUae);
  struct stat first {};
  ::stat(derived.c_str(), &first);

  write_text(config(), std::string(kHardfile));
  ASSERT_TRUE(boot().has_value());
  EXPECT_EQ(run::next_boot_counter_for_tests(run::BootLauncher::WinUae), next + 1);
  struct stat second {};
  ::stat(derived.c_str(), &second);
  EXPECT_NE(second.st_ino, first.st_ino) << "replaced by the rename, not rewritten";
  EXPECT_EQ(read_text(derived),
            "hardfile2=rw,DH0:C:\\A.hdf,32,1,2,512,-128,,uae0\n"
            "hardfile2=rw,DH1:" +
                hdf() +
                ",32,1,2,512,0,,uae0\n"
                "uaehf0=hdf,rw,DH1:" +
                hdf() + ",32,1,2,512,0,,uae0\n");
  EXPECT_EQ(derived_entries(), std::vector<std::string>{"winuae-hdf-boot.uae"});

  // A leftover file under the next name, and a link there pointing outside.
  const std::string outside = folder_ / "precious";
  write_text(outside, "keep me");
  write_text(temporary(next + 1), "left over");
  fs::create_symlink(outside, temporary(next + 2));
  EXPECT_EQ(error(boot()), temporary(next + 1) + ": File exists");
  EXPECT_EQ(error(boot()), temporary(next + 2) + ": File exists");
  EXPECT_EQ(read_text(temporary(next + 1)), "left over");
  EXPECT_EQ(read_text(outside), "keep me");
  EXPECT_EQ(read_text(derived).substr(0, 9), "hardfile2") << "the earlier derived file stays";
  ASSERT_TRUE(boot().has_value()) << "the counter has moved past them";
  EXPECT_FALSE(fs::exists(temporary(next + 3)));
}

TEST_F(HdfPlanners, FolderAndRenameFailuresNameTheirPaths) {
  write_text(folder_ / "file", "");
  EXPECT_EQ(
      error(run::plan_winuae_hdf(settings_, hdf(), config(), Mode::Boot, folder_ / "file/sub")),
      folder_ / "file/sub" + ": Not a directory");
  // A folder where the derived file goes: the rename fails and the temporary is removed.
  fs::create_directories(derived_folder() + "/winuae-hdf-boot.uae/inside");
  EXPECT_EQ(error(run::plan_winuae_hdf(settings_, hdf(), config(), Mode::Boot, derived_folder())),
            derived_folder() + "/winuae-hdf-boot.uae: Is a directory");
  EXPECT_EQ(derived_entries(), std::vector<std::string>{"winuae-hdf-boot.uae"});
}

}  // namespace hdf_boot_test
