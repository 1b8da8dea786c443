// Launch settings answered from a setup file: tool locations from `tools`, machine fields and
// passwords from the chosen machine, the Apollo's default drawer, and the texts of a machine
// that is not there or a password the keychain lacks.
#include <gtest/gtest.h>

#include <string>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/setup/setup_launch_settings.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"

namespace setup_launch_settings_test {

using platform::testing::TempFolder;
using setup_store::SetupLaunchSettings;
using setup_test::machine;
using setup_test::MemoryKeychain;
using setup_test::setup_file;

// Flattens the two layers of an answer into one text, so a table row needs just one expected
// string. The outer layer is tested first: without a success there is no inner optional to look
// at. The prefixes keep the outcomes apart: an empty value would show as "value: " and never as
// "nothing".
std::string shown(const run::SettingAnswer& answer) {
  if (!answer) return "error: " + answer.error();
  return *answer ? "value: " + **answer : "nothing";
}

// The same for a password answer, with its own prefix, so a password handed out as a plain setting
// could not pass for one. reveal() is needed to get at the text of the secret.
std::string shown(const run::PasswordAnswer& answer) {
  if (!answer) return "error: " + answer.error();
  return *answer ? "secret: " + std::string((*answer)->reveal()) : "nothing";
}

// The one machine here with has_password set. Its id m1 is also the key under which the test below
// puts the password in the keychain.
const std::string kUltimate =
    machine("m1", "Desk Ultimate", "c64u", R"(, "address": "10.0.0.64", "has_password": true)");
// Has no has_password member, so asking for its password must end in "nothing" and not in an
// error.
const std::string kOtherUltimate =
    machine("m2", "Lab Ultimate", "c64u", R"(, "address": "lab.local")");
const std::string kMega = machine("m3", "Mega", "mega65", R"(, "address": " 10.0.0.65 ")");
const std::string kApollo =
    machine("m4", "Vampire", "apollo", R"(, "address": "vampire.lan", "drawer": "Work:dev")");
// Has no drawer member, so a question for its drawer falls through to Personal:Sources.
const std::string kBareApollo = machine("m5", "Bare", "apollo", R"(, "address": "bare.lan")");

// One question put to a setup file. The two optional names enter at different points:
// object_machine goes to load and holds for the whole settings object, asked_machine goes with the
// single question and wins when both are given.
struct Case {
  const char* what;
  std::string file;
  std::optional<std::string> object_machine;
  std::string tool;
  // "program" goes to tool_path, and other names go to the machine's settings.
  std::string field;  // "password" asks for the password
  std::optional<std::string> asked_machine;
  // In the form that shown() gives. A password answer ending in ": " is compared as a beginning
  // only.
  std::string answer;
};

TEST(SetupLaunchSettings, AnswersFromTheSetupFile) {
  // The defaults name m1, m4 and m3, so Lab Ultimate and Bare can be reached only by name. A row
  // that expects lab.local therefore proves that the name was used and not the default.
  const std::string all = setup_file({kUltimate, kOtherUltimate, kMega, kApollo, kBareApollo},
                                     R"({"c64u": "m1", "apollo": "m4", "mega65": "m3"})",
                                     R"({"mega65-etherload": {"program": "/opt/etherload"}})");
  // A name that fits no machine of the tool's kind is an error listing the machines of that kind,
  // whereas no name and no default is simply "nothing". The Apollo's drawer is the exception: it
  // has a fallback value even when the file holds no Apollo.
  const Case cases[] = {
      {"the default C64 Ultimate's address",
       all,
       {},
       "c64-ultimate",
       "host",
       {},
       "value: 10.0.0.64"},
      {"a named machine", all, {}, "c64-ultimate", "host", "lab ultimate", "value: lab.local"},
      {"the object's machine",
       all,
       "Lab Ultimate",
       "c64-ultimate",
       "address",
       {},
       "value: lab.local"},
      {"the operation's name wins", all, "Lab Ultimate", "c64-ultimate", "host", "Desk Ultimate",
       "value: 10.0.0.64"},
      {"a name given with blanks is trimmed",
       all,
       {},
       "c64-ultimate",
       "host",
       "  Lab Ultimate ",
       "value: lab.local"},
      {"a machine of another kind",
       all,
       "Mega",
       "c64-ultimate",
       "host",
       {},
       "error: C64 Ultimate machine \u201CMega\u201D was not found; machines on the Machine page: "
       "Desk Ultimate, Lab Ultimate"},
      {"no such name, shown trimmed",
       all,
       {},
       "apollo",
       "host",
       " Desk Ultimate ",
       "error: Apollo machine \u201CDesk Ultimate\u201D was not found; machines on the Machine "
       "page: Vampire, Bare"},
      {"no machine of the kind at all",
       setup_file({kUltimate}),
       {},
       "apollo",
       "drawer",
       "Desk Ultimate",
       "error: Apollo machine \u201CDesk Ultimate\u201D was not found; machines on the Machine "
       "page: none \u2014 add one on the Machine page"},
      {"an emulator destination has no machine, whatever the name",
       all,
       {},
       "vice-x64sc",
       "host",
       "Desk Ultimate",
       "nothing"},
      {"the default Apollo's drawer", all, {}, "apollo", "drawer", {}, "value: Work:dev"},
      {"an Apollo without a drawer",
       all,
       {},
       "apollo",
       "drawer",
       "Bare",
       "value: Personal:Sources"},
      {"no Apollo in the file",
       setup_file({kUltimate}),
       {},
       "apollo",
       "drawer",
       {},
       "value: Personal:Sources"},
      {"no default, no drawer default for other tools",
       setup_file({kUltimate}),
       {},
       "c64-ultimate",
       "drawer",
       {},
       "nothing"},
      {"an unknown field", all, {}, "c64-ultimate", "port", {}, "nothing"},
      {"field keys compare exactly", all, {}, "c64-ultimate", "Host", {}, "nothing"},
      {"a MEGA65's address", all, {}, "mega65-etherload", "address", {}, "value: 10.0.0.65"},
      {"a tool location comes from tools, never a machine",
       all,
       "Mega",
       "mega65-etherload",
       "program",
       {},
       "value: /opt/etherload"},
      {"the password of a machine that has one",
       all,
       {},
       "c64-ultimate",
       "password",
       {},
       "secret: pass-64"},
      {"a password the keychain lacks",
       all,
       {},
       "c64-ultimate",
       "password",
       {},
       "error: Desk Ultimate password: "},
      {"a machine without a password",
       all,
       {},
       "c64-ultimate",
       "password",
       "Lab Ultimate",
       "nothing"},
      {"no machine, no password", setup_file({}), {}, "c64-ultimate", "password", {}, "nothing"},
  };
  // Folder and keychain are new for each row, so the count of questions starts at zero and no
  // password carries over.
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder / "config.json";
    platform::testing::write_text(path, c.file);
    MemoryKeychain keychain;
    // The row is picked out by its title, so a change to that title must be made here too.
    // Otherwise the password is stored and the row no longer gets its error.
    if (std::string(c.what) != "a password the keychain lacks")
      keychain.passwords["m1"] = "pass-64";
    auto settings = SetupLaunchSettings::load(path, keychain, c.object_machine, "Machine");
    // A failed load ends the whole test here, because the settings are dereferenced below; the
    // remaining rows then do not run.
    ASSERT_TRUE(settings) << c.what << ": " << settings.error();
    if (c.field == "password") {
      const std::string answer =
          shown(c.asked_machine ? settings->machine_password_for(c.tool, c.asked_machine)
                                : settings->machine_password(c.tool));
      // Only the beginning is fixed for such a row, so the keychain's own wording after "Desk
      // Ultimate password: " may change without breaking it.
      if (c.answer.ends_with(": ")) {
        EXPECT_TRUE(answer.starts_with(c.answer)) << c.what << ": " << answer;
        EXPECT_NE(answer.find("Desk Ultimate"), std::string::npos) << c.what;
      } else {
        EXPECT_EQ(answer, c.answer) << c.what;
      }
      // "nothing" has to be decided from the setup file alone. Asking the keychain first and
      // getting no item would give the same text, so the counter is what tells the two apart.
      if (c.answer == "nothing") {
        EXPECT_EQ(keychain.asked, 0) << c.what << ": keychain asked";
      }
    } else {
      // The field is tested before the name, so a tool location is asked for without any machine,
      // even in a row that names one.
      EXPECT_EQ(
          shown(c.field == "program" ? settings->tool_path(c.tool, c.field)
                : c.asked_machine ? settings->machine_setting_for(c.tool, c.field, c.asked_machine)
                                  : settings->machine_setting(c.tool, c.field)),
          c.answer)
          << c.what;
    }
  }
}

// The page name given to load comes back unchanged for whatever tool and field is asked. An empty
// object is a readable setup file; broken JSON is refused at load, with the path in the message.
TEST(SetupLaunchSettings, PagesAndTheUnreadableFile) {
  TempFolder folder;
  const std::string path = folder / "config.json";
  MemoryKeychain keychain;
  platform::testing::write_text(path, "{}");
  auto settings = SetupLaunchSettings::load(path, keychain, std::nullopt, "Emulators");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->settings_page("vice", "x64sc"), "Emulators");
  EXPECT_EQ(settings->settings_page("apollo", "drawer"), "Emulators");

  // Overwrites the file the first settings were loaded from; the second load must read it again to
  // see the broken text.
  platform::testing::write_text(path, "{not json");
  const auto refused = SetupLaunchSettings::load(path, keychain, std::nullopt, "Machine");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("the setup file " + path + " cannot be read"))
      << refused.error();
}

// The default entry matters here: without it no machine would be chosen, and the answer would be
// "nothing" before the keychain came into play. With it, the keychain's reason follows the
// machine's name.
TEST(SetupLaunchSettings, TheKeychainOfAPlatformWithoutOne) {
  TempFolder folder;
  const std::string path = folder / "config.json";
  platform::testing::write_text(path, setup_file({kUltimate}, R"({"c64u": "m1"})"));
  const keychain::UnsupportedKeychain none;
  auto settings = SetupLaunchSettings::load(path, none, std::nullopt, "Machine");
  ASSERT_TRUE(settings);
  EXPECT_EQ(shown(settings->machine_password("c64-ultimate")),
            "error: Desk Ultimate password: no system keychain to keep the password in: this "
            "platform has no supported keychain");
}

}  // namespace setup_launch_settings_test
