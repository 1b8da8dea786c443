// The Amiga emulator choice, the configuration search over private folders, and the checks of
// an emulator's program against the settings and PATH.
#include "vessmer-file-manager/src/run/emulators.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/config/config.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"

namespace emulators_test {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::write_text;
using setup_store::SetupDocument;

// Tests the functions that pick an Amiga emulator, search for its configurations and check its
// program, mostly as tables of cases. Setups are written as (tool, field, value) triples, which
// with_tools turns into JSON and passes to this function for parsing; a text that does not parse
// fails the test but yields an empty document, so the remaining cases still run. ConfigFolders and
// Programs build private folder trees for the searches that touch the disk. The program checks
// take settings from a TableSettings instead, and PATH as a plain argument, so the real PATH is
// not used.
SetupDocument parsed(const std::string& bytes) {
  auto document = setup_store::parse_document(bytes);
  EXPECT_TRUE(document.has_value()) << bytes;
  return document ? std::move(*document) : SetupDocument{};
}

// A setup whose tools hold these (tool, field, value) settings.
SetupDocument with_tools(const std::vector<std::array<std::string, 3>>& fields) {
  // Triples of one tool must stand next to each other, since a new object starts whenever the tool
  // changes. {winuae, program, A} and {winuae, config, B} give {"tools": {"winuae": {"program":
  // "A","config": "B"}}}. Values are inserted without escaping, so they must hold no quotes or
  // backslashes.
  std::string tools;
  // The tool whose object is still unclosed; empty before the first triple, when there is nothing
  // to close.
  std::string open;
  for (const auto& [tool, field, value] : fields) {
    if (tool != open) {
      if (!open.empty()) tools += "},";
      tools += "\"" + tool + "\": {";
      open = tool;
    } else {
      tools += ",";
    }
    tools += "\"" + field + "\": \"" + value + "\"";
  }
  // The loop closes an object only when the next one starts, so the last is closed here. With no
  // triples the result is {"tools": {}}.
  if (!open.empty()) tools += "}";
  return parsed("{\"tools\": {" + tools + "}}");
}

TEST(AmigaEmulator, TheStoredChoiceElseTheFirstConfiguredElseAmiberry) {
  // With no usable stored choice, the first emulator with a non-blank config wins, in the order
  // Amiberry, WinUAE, FS-UAE, and Amiberry again if there is none. A stored name must match
  // exactly: "WinUAE" is passed over, and the FS-UAE configuration decides.
  const struct {
    const char* what;
    std::optional<std::string> stored;
    std::vector<std::array<std::string, 3>> tools;
    std::uint8_t emulator;
  } cases[] = {
      {"nothing chosen, nothing configured", std::nullopt, {}, run::kAmiberry},
      {"only FS-UAE configured", std::nullopt, {{"fs-uae", "config", "/a/a.fs-uae"}}, run::kFsUae},
      {"WinUAE and FS-UAE configured",
       std::nullopt,
       {{"fs-uae", "config", "/a/a.fs-uae"}, {"winuae", "config", "/a/a.uae"}},
       run::kWinUae},
      {"Amiberry and FS-UAE configured",
       std::nullopt,
       {{"amiberry", "config", "/a/a.uae"}, {"fs-uae", "config", "/a/a.fs-uae"}},
       run::kAmiberry},
      {"a blank configuration is not set",
       std::nullopt,
       {{"winuae", "config", "  "}},
       run::kAmiberry},
      {"a program is no configuration",
       std::nullopt,
       {{"winuae", "program", "/w/winuae"}},
       run::kAmiberry},
      {"the stored choice wins",
       "winuae",
       {{"amiberry", "config", "/a/a.uae"}, {"fs-uae", "config", "/a/a.fs-uae"}},
       run::kWinUae},
      {"stored fs-uae", "fs-uae", {{"winuae", "config", "/a/a.uae"}}, run::kFsUae},
      {"stored amiberry", "amiberry", {{"winuae", "config", "/a/a.uae"}}, run::kAmiberry},
      {"the choice is compared exactly",
       "WinUAE",
       {{"fs-uae", "config", "/a/a.fs-uae"}},
       run::kFsUae},
      {"an unknown choice", "vice-x64sc", {}, run::kAmiberry},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run::resolve_amiga_emulator(c.stored, with_tools(c.tools)), c.emulator) << c.what;
}

TEST(AmigaEmulator, ExecutablesFollowTheSettingsOverTheSetupFile) {
  TempFolder folder;
  write_text(folder / "setup.json", R"({"tools": {"fs-uae": {"config": "/a/a.fs-uae"}}})");
  write_text(folder / "broken.json", "{");
  config::RunSettings chosen;
  chosen.amiga = "winuae";
  // Settings without an Amiga choice count the same as no settings: the setup file decides. A
  // missing or broken setup file is no error here but leads to the Amiberry default.
  EXPECT_EQ(run::amiga_emulator_index(std::nullopt, folder / "setup.json"), run::kFsUae);
  EXPECT_EQ(run::amiga_emulator_index(config::RunSettings{}, folder / "setup.json"), run::kFsUae);
  EXPECT_EQ(run::amiga_emulator_index(chosen, folder / "setup.json"), run::kWinUae);
  EXPECT_EQ(run::amiga_emulator_index(std::nullopt, folder / "missing.json"), run::kAmiberry);
  EXPECT_EQ(run::amiga_emulator_index(std::nullopt, folder / "broken.json"), run::kAmiberry);
}

// Folders with configurations and with names that must not be taken for one: a folder called
// sub.uae, a file inside it, a file named just .uae, other extensions, and a link to nothing.
// linked.uae points to a real file elsewhere and does count, under its own name and place.
class ConfigFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parents come before their children, because mkdir creates one level only.
    for (const char* name : {"Amiga", "Amiga/sub.uae", "WinUAE", "WinUAE/Configurations", "FS"})
      ::mkdir((folder / name).c_str(), 0700);
    for (const char* name : {"Amiga/A1200.uae", "Amiga/b.uae", "Amiga/A600.UAE", "Amiga/a500.uae",
                             "Amiga/notes.txt", "Amiga/a.fs-uae", "Amiga/sub.uae/inner.uae",
                             "Amiga/.uae", "WinUAE/winuae64", "WinUAE/Configurations/b.uae",
                             "WinUAE/Configurations/Work.uae", "FS/A500.FS-UAE", "FS/x.uae"})
      write_text(folder / name, "");
    ::symlink((folder / "WinUAE/Configurations/Work.uae").c_str(),
              (folder / "Amiga/linked.uae").c_str());
    ::symlink((folder / "gone.uae").c_str(), (folder / "Amiga/dangling.uae").c_str());
  }
  fs::path at(std::string_view name) const { return folder / name; }
  TempFolder folder;
};

TEST_F(ConfigFolders, TheEmulatorsFoldersOnceEachAndTheirFilesByName) {
  // Files from all folders are merged and sorted by name without regard to case: A1200, a500,
  // A600, b, linked, Work. Where two names are equal, as with b.uae, the folder searched first
  // comes first. WinUAE's program WinUAE/winuae64 leads to the Configurations folder beside it; a
  // configuration setting leads to the folder it lies in, and a bare a.uae has none.
  const struct {
    const char* what;
    std::vector<std::array<std::string, 3>> tools;
    std::uint8_t emulator;
    // First the files found, then the folders searched. A folder is listed even when it could not
    // be read, as "Nowhere" shows.
    run::ConfigCandidates found;
  } cases[] = {
      {"nothing set", {}, run::kWinUae, {}},
      {"only the configuration setting",
       {{"winuae", "config", folder / "Amiga/A1200.uae"}},
       run::kWinUae,
       {{at("Amiga/A1200.uae"), at("Amiga/a500.uae"), at("Amiga/A600.UAE"), at("Amiga/b.uae"),
         at("Amiga/linked.uae")},
        {at("Amiga")}}},
      {"WinUAE's program folder first, then its configuration's",
       {{"winuae", "program", folder / "WinUAE/winuae64"},
        {"winuae", "config", folder / "Amiga/A1200.uae"}},
       run::kWinUae,
       {{at("Amiga/A1200.uae"), at("Amiga/a500.uae"), at("Amiga/A600.UAE"),
         at("WinUAE/Configurations/b.uae"), at("Amiga/b.uae"), at("Amiga/linked.uae"),
         at("WinUAE/Configurations/Work.uae")},
        {at("WinUAE/Configurations"), at("Amiga")}}},
      {"the same folder twice is searched once",
       {{"winuae", "program", folder / "WinUAE/winuae64"},
        {"winuae", "config", folder / "WinUAE/Configurations/Work.uae"}},
       run::kWinUae,
       {{at("WinUAE/Configurations/b.uae"), at("WinUAE/Configurations/Work.uae")},
        {at("WinUAE/Configurations")}}},
      {"only WinUAE looks beside its program",
       {{"amiberry", "program", folder / "WinUAE/winuae64"}},
       run::kAmiberry,
       {}},
      {"FS-UAE wants its own extension",
       {{"fs-uae", "config", folder / "FS/A500.FS-UAE"}},
       run::kFsUae,
       {{at("FS/A500.FS-UAE")}, {at("FS")}}},
      {"a folder that cannot be listed adds nothing",
       {{"amiberry", "config", folder / "Nowhere/a.uae"}},
       run::kAmiberry,
       {{}, {at("Nowhere")}}},
      {"a bare configuration name has no folder",
       {{"amiberry", "config", "a.uae"}},
       run::kAmiberry,
       {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run::find_emulator_configs(with_tools(c.tools), c.emulator), c.found) << c.what;
}

TEST_F(ConfigFolders, AChosenApplicationBundleStoresItsOneProgram) {
  ::mkdir((folder / "FS-UAE.app").c_str(), 0700);
  ::mkdir((folder / "FS-UAE.app/Contents").c_str(), 0700);
  ::mkdir((folder / "FS-UAE.app/Contents/MacOS").c_str(), 0700);
  write_text(folder / "FS-UAE.app/Contents/MacOS/fs-uae", "");
  ::mkdir((folder / "Two.APP").c_str(), 0700);
  ::mkdir((folder / "Two.APP/Contents").c_str(), 0700);
  ::mkdir((folder / "Two.APP/Contents/MacOS").c_str(), 0700);
  ::mkdir((folder / "Two.APP/Contents/MacOS/folder").c_str(), 0700);
  // Two programs leave no single one to choose, so this bundle is stored as picked. The folder
  // beside them is no program.
  write_text(folder / "Two.APP/Contents/MacOS/one", "");
  write_text(folder / "Two.APP/Contents/MacOS/two", "");
  ::mkdir((folder / "Empty.app").c_str(), 0700);
  // A bundle is replaced by the program in its Contents/MacOS only for the "program" field and
  // only if there is exactly one. In the other cases, an empty bundle and an ordinary file among
  // them, the chosen path is returned unchanged.
  const struct {
    std::string_view field;
    std::string chosen;
    std::string stored;
  } cases[] = {
      {"program", folder / "FS-UAE.app", folder / "FS-UAE.app/Contents/MacOS/fs-uae"},
      {"program", folder / "Two.APP", folder / "Two.APP"},
      {"program", folder / "Empty.app", folder / "Empty.app"},
      {"config", folder / "FS-UAE.app", folder / "FS-UAE.app"},
      {"program", folder / "FS/A500.FS-UAE", folder / "FS/A500.FS-UAE"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run::resolve_emulator_program(c.field, c.chosen), fs::path(c.stored)) << c.chosen;
}

// Emulator programs against a PATH of private folders, with the tools' variables unset.
class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"bin", "plain", "amiga", "deploy"})
      ::mkdir((folder / name).c_str(), 0700);
    // The mode is set after writing: files in bin become executable, while plain/xmega65 does not,
    // so a lookup that ignored the execute bit would wrongly find it.
    for (const char* name : {"bin/x64sc", "bin/fs-uae", "bin/winuae64", "plain/xmega65"}) {
      write_text(folder / name, "#!/bin/sh\n");
      ::chmod((folder / name).c_str(), std::string_view(name).starts_with("plain") ? 0644 : 0755);
    }
    write_text(folder / "amiga/a.uae", "");
    ::mkdir((folder / "bin/amiberry").c_str(), 0700);  // a folder of that name is no program
  }
  // Every Amiga emulator configured but for its program.
  run_test::TableSettings amiga_settings() const {
    // The configuration file and the deploy folder really exist, so the check gets past them and
    // the answer depends on the program alone.
    run_test::TableSettings settings;
    for (const char* tool : {"amiberry", "fs-uae", "winuae"}) {
      settings.tools[{tool, "config"}] = std::string(folder / "amiga/a.uae");
      settings.tools[{tool, "deploy_dir"}] = std::string(folder / "deploy");
    }
    return settings;
  }
  TempFolder folder;
  // No value means unset. Without this, a variable set on the machine running the tests could
  // stand in for a missing program.
  run_test::ScopedVariables variables{{{"X64SC", std::nullopt},
                                       {"XMEGA65", std::nullopt},
                                       {"AMIBERRY", std::nullopt},
                                       {"FSUAE", std::nullopt},
                                       {"WINUAE", std::nullopt}}};
};

TEST_F(Programs, ASettingPathIsTakenAndABareNameMustBeOnPath) {
  const std::string bin = folder / "bin";
  // x64sc lies only in the last of the three folders, so finding it takes a search past the first
  // two.
  const std::string path = "relative:" + folder / "plain" + ":" + bin;
  // The page name is a parameter because the message names the page that the settings source
  // gives: Machine for a fresh TableSettings, Emulators once the Amiga part below sets it.
  const auto not_set_up = [](std::string_view name, std::string_view program, std::string page) {
    return "" + std::string(name) + " is not set up: no program location is set, and `" +
           std::string(program) + "` is not on this application's PATH. Set it in Settings ▸ " +
           page + ".";
  };
  const struct {
    const char* what;
    std::optional<std::string> program;
    std::optional<std::string> path_value;
    std::uint8_t emulator;
    run::ProgramCheck answer;
  } cases[] = {
      {"the default name on PATH", std::nullopt, path, run::kVice, "x64sc"},
      {"no PATH value", std::nullopt, std::nullopt, run::kVice,
       std::unexpected(not_set_up("VICE", "x64sc", "Machine"))},
      {"a file without the execute bit", std::nullopt, path, run::kXemu,
       std::unexpected(not_set_up("Xemu", "xmega65", "Machine"))},
      {"a bare setting is looked up", "fs-uae", path, run::kVice, "fs-uae"},
      {"a setting path passes without PATH", folder / "bin/x64sc", std::nullopt, run::kVice,
       folder / "bin/x64sc"},
      {"a setting path to nothing", folder / "bin/none", path, run::kVice,
       std::unexpected("the VICE x64sc path does not point at a file: " + folder / "bin/none" +
                       " — fix it in Settings ▸ Machine")},
      {"an index beyond the table", std::nullopt, path, 7,
       std::unexpected(std::string("emulator 7 is not an emulator"))},
  };
  for (const auto& c : cases) {
    run_test::TableSettings settings;
    // Only the VICE cases give a program, so this one key is enough. Without it the setting is
    // absent, not empty, and the emulator's default name is looked up on PATH.
    if (c.program) settings.tools[{"vice-x64sc", "program"}] = *c.program;
    EXPECT_EQ(run::emulator_program(settings, c.path_value, c.emulator), c.answer) << c.what;
  }

  run_test::TableSettings amiga = amiga_settings();
  amiga.page = "Emulators";
  EXPECT_EQ(run::emulator_program(amiga, path, run::kFsUae), "fs-uae");
  // WinUAE's default program name is winuae64, not the tool's name winuae.
  EXPECT_EQ(run::emulator_program(amiga, path, run::kWinUae), "winuae64");
  EXPECT_EQ(run::emulator_program(amiga, path, run::kAmiberry),
            std::unexpected(not_set_up("Amiberry", "amiberry", "Emulators")));
  // What the deploy needs besides the program is reported before PATH is looked at.
  run_test::TableSettings unconfigured;
  // fs-uae is on this PATH, so the failure can come only from what else is missing. has_value is
  // asserted first because error() may not be called on a result that holds a value.
  const run::ProgramCheck missing = run::emulator_program(unconfigured, path, run::kFsUae);
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(missing.error().contains("PATH")) << missing.error();
}

TEST_F(Programs, TheFloppyEmulatorNeedsOnlyItsProgram) {
  const std::string path = folder / "bin";
  // The same empty settings make emulator_program fail for FS-UAE in the test above. Here they are
  // enough, since no configuration or deploy folder is asked for.
  const run_test::TableSettings nothing;
  const struct {
    std::uint8_t emulator;
    run::ProgramCheck answer;
  } cases[] = {
      {run::kVice, std::unexpected(std::string("VICE is not an Amiga floppy emulator"))},
      {run::kXemu,
       std::unexpected(std::string("Xemu is not set up: no program location is set, and "
                                   "`xmega65` is not on this application's PATH. Set it in "
                                   "Settings ▸ Machine."))},
      {run::kAmiberry,
       std::unexpected(std::string("Amiberry is not set up: no program location is set, and "
                                   "`amiberry` is not on this application's PATH. Set it in "
                                   "Settings ▸ Machine."))},
      {run::kFsUae, "fs-uae"},
      {run::kWinUae, "winuae64"},
  };
  // VICE is refused for what it is, although x64sc is in this folder. The index is printed as int
  // because a uint8_t would be streamed as a character.
  for (const auto& c : cases)
    EXPECT_EQ(run::floppy_emulator_program(nothing, path, c.emulator), c.answer) << int(c.emulator);
  EXPECT_TRUE(run::is_on_path("x64sc", path));
  EXPECT_FALSE(run::is_on_path("x64sc", std::nullopt));
  EXPECT_FALSE(run::is_on_path("x64sc.exe", path)) << "nothing is added to the name";
}

}  // namespace emulators_test
