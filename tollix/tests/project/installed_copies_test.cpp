// The workbench's own installed copies: the folders a pin installs into, the marker that makes
// an install folder count, siblings of one archive found together, and the lookup that falls
// back to the built-in pin when a hosted one moved the tool to a version not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/manifest/installed.hpp"

namespace installed_copies_test {

namespace fs = std::filesystem;
using namespace manifest;

TEST(InstallFolders, FollowTheDataHome) {
  struct Case {
    const char* name;
    platform::Environment environment;
    const char* programs;
    const char* tools;
  } cases[] = {
      {"home alone", platform::Environment::none().set("HOME", "/h"), "/h/.local/share/Programs",
       "/h/.local/share/tollix/tools"},
      {"an absolute data home wins",
       platform::Environment::none().set("HOME", "/h").set("XDG_DATA_HOME", "/d"), "/d/Programs",
       "/d/tollix/tools"},
      {"a relative data home is no data home",
       platform::Environment::none().set("HOME", "/h").set("XDG_DATA_HOME", "share"),
       "/h/.local/share/Programs", "/h/.local/share/tollix/tools"},
      {"an empty one neither",
       platform::Environment::none().set("HOME", "/h").set("XDG_DATA_HOME", ""),
       "/h/.local/share/Programs", "/h/.local/share/tollix/tools"},
  };
  const ToolPin tools_pin{.version = "3.2R4", .vendor = "amiga-ndk", .member = "Include_H"};
  ToolPin programs_pin = tools_pin;
  programs_pin.programs_folder = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(install_root(c.environment), fs::path(c.programs));
    EXPECT_EQ(data_root(c.environment), fs::path(c.tools).parent_path());
    EXPECT_EQ(tools_folder(tools_pin, c.environment), fs::path(c.tools));
    EXPECT_EQ(tools_folder(programs_pin, c.environment), fs::path(c.programs));
  }
  EXPECT_EQ(installed_program_path(tools_pin, "/t"), fs::path("/t/amiga-ndk-3.2R4/Include_H"));
}

TEST(InstallMarker, NamesADigestOnlyAsAWholeLine) {
  struct Case {
    const char* marker;  // nullptr: no marker file
    const char* digest;
    bool named;
  } cases[] = {
      {"abc\n", "abc", true},    {"xyz\nabc\n", "abc", true}, {"abc", "abc", true},
      {"abcd\n", "abc", false},  {"ab\n", "abc", false},      {" abc\n", "abc", false},
      {"", "abc", false},        {nullptr, "abc", false},     {"\n", "", false},
      {"abc\r\n", "abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker == nullptr ? "(none)" : c.marker);
    platform::testing::TempFolder folder;
    if (c.marker != nullptr) platform::testing::write_text(folder / kInstallMarker, c.marker);
    EXPECT_EQ(marker_names(folder.path(), c.digest), c.named) << c.digest;
  }

  // Adding keeps what was there, and adding twice lists once.
  platform::testing::TempFolder folder;
  platform::testing::write_text(folder / kInstallMarker, "first");
  for (const char* digest : {"second", "second", "first"})
    ASSERT_EQ(add_to_marker(folder.path(), digest), std::nullopt);
  std::ifstream in(folder / kInstallMarker);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\nsecond\n");
  EXPECT_NE(add_to_marker(folder / "missing", "x"), std::nullopt);
}

// A data home of its own, and pins that install into its tools folder.
class InstalledCopies : public ::testing::Test {
 protected:
  platform::testing::TempFolder data;
  platform::Environment environment =
      platform::Environment::none().set("HOME", "/nonexistent").set("XDG_DATA_HOME", data.path());
  fs::path tools() const { return fs::path(data.path()) / "tollix" / "tools"; }

  static ToolPin pin(std::string adapter_id, std::string field_key, std::string version,
                     std::string member, std::string digest) {
    return {.adapter_id = std::move(adapter_id),
            .field_key = std::move(field_key),
            .label = "a tool",
            .version = std::move(version),
            .sha256 = std::move(digest),
            .vendor = "vendor",
            .member = std::move(member)};
  }
  // The tree an install leaves: the members, and the marker naming the digest.
  void install(const ToolPin& p, std::vector<std::string> members, bool marked = true) {
    const fs::path folder = install_folder(p, tools());
    for (const std::string& member : members) {
      fs::create_directories((folder / member).parent_path());
      std::ofstream(folder / member) << "program";
    }
    fs::create_directories(folder);
    if (marked) {
      ASSERT_EQ(add_to_marker(folder, p.sha256), std::nullopt);
    }
  }
  std::optional<fs::path> at(const ToolPin& p) const { return installed_program_path(p, tools()); }
};

TEST_F(InstalledCopies, AnInstallCountsOnlyWithTheMarkerOfThisDigestAndTheMember) {
  const ToolPin x64sc = pin("vice-x64sc", "program", "3.9", "bin/x64sc", std::string(64, '1'));
  const ToolPin petcat = pin("petcat", "program", "3.9", "bin/petcat", std::string(64, '1'));
  const ToolPin launcher = pin("fs-uae", "launcher", "3.9", "bin/launcher", std::string(64, '2'));

  // A tree without the marker: interrupted, or put there by something else.
  install(x64sc, {"bin/x64sc", "bin/petcat", "bin/launcher"}, false);
  EXPECT_EQ(existing_install(x64sc, environment), std::nullopt);

  // Marked by the shared archive: both of its programs count, the other archive's does not.
  install(x64sc, {});
  EXPECT_EQ(existing_install(x64sc, environment), at(x64sc));
  EXPECT_EQ(existing_install(petcat, environment), at(petcat));
  EXPECT_EQ(existing_install(launcher, environment), std::nullopt);

  // The second archive merged into the same folder adds its digest.
  install(launcher, {});
  EXPECT_EQ(existing_install(launcher, environment), at(launcher));
  EXPECT_EQ(existing_install(x64sc, environment), at(x64sc));

  // A member deleted since is no install.
  fs::remove(*at(petcat));
  EXPECT_EQ(existing_install(petcat, environment), std::nullopt);
}

TEST_F(InstalledCopies, AFolderMemberCounts) {
  const ToolPin ndk = pin("vbcc", "ndk", "3.2R4", "Include_H", std::string(64, '3'));
  install(ndk, {"Include_H/exec/types.h"});
  EXPECT_EQ(builtin_tool("vbcc", "ndk", std::span(&ndk, 1), std::span(&ndk, 1), environment),
            tools() / "vendor-3.2R4" / "Include_H");
}

TEST_F(InstalledCopies, TheLookupFallsBackToTheBuiltInPinOfThePairOnly) {
  const ToolPin embedded = pin("vbcc", "program", "0.9h", "bin/vc", std::string(64, 'e'));
  const ToolPin hosted = pin("vbcc", "program", "0.9i", "bin/vc", std::string(64, 'f'));
  const ToolPin later = pin("vbcc", "program", "0.9j", "bin/vc", std::string(64, 'a'));
  const ToolPin other = pin("vasm", "program", "2.0f", "vasm", std::string(64, 'b'));
  const std::vector<ToolPin> builtin = {embedded, other};
  const auto lookup = [&](std::vector<ToolPin> in_force, const char* adapter_id) {
    return builtin_tool(adapter_id, "program", in_force, builtin, environment);
  };

  EXPECT_EQ(lookup({hosted}, "vbcc"), std::nullopt) << "neither is installed";
  install(embedded, {"bin/vc"});
  install(later, {"bin/vc"});
  install(other, {"vasm"});
  EXPECT_EQ(lookup({hosted}, "vbcc"), at(embedded));
  // The first pin of the pair decides; a later one is not searched.
  EXPECT_EQ(lookup({hosted, later}, "vbcc"), at(embedded));
  install(hosted, {"bin/vc"});
  EXPECT_EQ(lookup({hosted}, "vbcc"), at(hosted));
  // No pin in force for the pair: nothing, though the built-in pin's copy is there.
  EXPECT_EQ(lookup({hosted}, "vasm"), std::nullopt);
  EXPECT_EQ(lookup({}, "vbcc"), std::nullopt);
  EXPECT_EQ(lookup({other}, "vasm"), at(other));
}

}  // namespace installed_copies_test
