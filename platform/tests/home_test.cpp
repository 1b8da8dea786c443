/*
 * Checks how the home folder and the XDG base folders are derived from an Environment built inside
 * each test, so the variables of the account running the tests play no part. The home folder comes
 * from HOME when that is non-empty, then from the user database, else it is an error. The config
 * and data folders fall back to paths under the home folder, while the runtime folder has no
 * fallback and is simply absent.
 */
#include "platform/src/home.hpp"

#include "platform/tests/temp_folder.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace home_test {

using platform::Environment;
using platform::OsErrorKind;
namespace home = platform::home;

// Asks the system directly for the expected value, so the tests hold for whichever user runs them.
// An empty result stands for both a missing entry and an entry without a folder.
std::string database_home() {
  passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST(HomeFolder, HomeVariableFirstThenTheUserDatabase) {
  EXPECT_EQ(home::home_folder(Environment::none().set("HOME", "/home/user")).value(), "/home/user");
  // Used exactly as given: not trimmed, not tested for existence.
  EXPECT_EQ(home::home_folder(Environment::none().set("HOME", " /no/such/")).value(), " /no/such/");
  // The two checks below need a real database entry; the ones above depend on HOME alone and have
  // already run.
  if (database_home().empty()) GTEST_SKIP() << "this user has no entry in the user database";
  EXPECT_EQ(home::home_folder(Environment::none().set("HOME", "")).value(), database_home());
  EXPECT_EQ(home::home_folder(Environment::none()).value(), database_home());
}

TEST(HomeFolder, NoHomeAtAllIsAnErrorNotTheWorkingFolder) {
  // The message expected below spells this number out, so the two change together. The assertion
  // on getpwuid proves first that the id is unknown on this machine.
  const uid_t nobody_known = 2147483000;
  ASSERT_EQ(::getpwuid(nobody_known), nullptr);
  auto none = home::home_folder(Environment::none(), nobody_known);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind, OsErrorKind::NotFound);
  EXPECT_EQ(none.error().message,
            "there is no home folder: HOME is not set and the user database has no home for "
            "user 2147483000");
}

TEST(BaseFolders, VariablesCountOnlyWhenAbsolute) {
  struct Case {
    std::optional<std::string> config, data;
    std::string want_config, want_data;
  };
  // A relative path and an empty string are treated like an unset variable: with HOME=/h,
  // "relative" yields /h/.config.
  const Case cases[] = {
      {{}, {}, "/h/.config", "/h/.local/share"},
      {"/x/conf", "/x/data", "/x/conf", "/x/data"},
      {"relative", "", "/h/.config", "/h/.local/share"},
  };
  for (const Case& c : cases) {
    Environment env = Environment::none().set("HOME", "/h");
    if (c.config) env.set("XDG_CONFIG_HOME", *c.config);
    if (c.data) env.set("XDG_DATA_HOME", *c.data);
    EXPECT_EQ(home::config_home(env).value(), c.want_config);
    EXPECT_EQ(home::data_home(env).value(), c.want_data);
  }
}

TEST(BaseFolders, RuntimeFolderMustBeAbsoluteAndPrivate) {
  platform::testing::TempFolder folder;
  ::mkdir((folder / "open").c_str(), 0755);
  struct Case {
    std::optional<std::string> value;
    bool usable;
  };
  // The folder with mode 0755 is refused because others may read it.
  const Case cases[] = {
      {folder.path(), true}, {folder / "open", false},
      {"run/user", false},   {folder / "missing", false},
      {{}, false},
  };
  for (const Case& c : cases) {
    Environment env = Environment::none();
    if (c.value) env.set("XDG_RUNTIME_DIR", *c.value);
    auto dir = home::runtime_dir(env);
    EXPECT_EQ(dir.has_value(), c.usable) << c.value.value_or("(unset)");
  }
}

}  // namespace home_test
