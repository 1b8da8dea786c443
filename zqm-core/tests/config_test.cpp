/*
 * Checks how the settings path is put together from a home folder and an application id, and where
 * the home folder comes from. Environments are built by hand, so the HOME of the process running
 * the tests is not what is examined.
 */
#include "zqm-core/src/config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace config_test {

TEST(ConfigPath, JoinsHomeConfigIdAndFile) {
  const struct {
    const char* home;
    const char* id;
    const char* path;
  } cases[] = {
      {"/home/user", "tollix", "/home/user/.config/tollix/config.json"},
      {"/home/user/", "tollix", "/home/user/.config/tollix/config.json"},  // no doubled separator
      {"/home/user", "vessmer-editor", "/home/user/.config/vessmer-editor/config.json"},
      {"/home/user", "vessmer-file-manager", "/home/user/.config/vessmer-file-manager/config.json"},
      {" /odd home ", "tollix", " /odd home /.config/tollix/config.json"},  // used as given
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config::config_file_path_in(c.home, c.id).string(), c.path) << c.home;
  }
  // Two steps up from /h/.config/a/config.json is /h/.config: applications share that folder, yet
  // each has a file of its own.
  EXPECT_EQ(config::config_file_path_in("/h", "a").parent_path().parent_path(),
            config::config_file_path_in("/h", "b").parent_path().parent_path());
  EXPECT_NE(config::config_file_path_in("/h", "a"), config::config_file_path_in("/h", "b"));
}

TEST(HomeFolder, HomeVariableWinsAndEmptyCountsAsUnset) {
  auto environment = platform::Environment::none().set("HOME", "/tmp/some home/");
  // The trailing slash and the inner space survive here; only the joined path below must not
  // double the separator.
  EXPECT_EQ(config::home_dir(environment), std::filesystem::path("/tmp/some home/"));
  EXPECT_EQ(config::config_file_path("tollix", environment),
            std::filesystem::path("/tmp/some home/.config/tollix/config.json"));

  // Without HOME the password database answers; never the working folder.
  for (const auto& env :
       {platform::Environment::none().set("HOME", ""), platform::Environment::none()}) {
    // The answer depends on the machine running the test, so both outcomes are accepted as long as
    // config_file_path agrees with home_dir.
    auto home = config::home_dir(env);
    if (home) {
      EXPECT_TRUE(home->is_absolute());
      EXPECT_EQ(config::config_file_path("tollix", env),
                config::config_file_path_in(*home, "tollix"));
    } else {
      EXPECT_EQ(config::config_file_path("tollix", env), std::nullopt);
    }
  }
}

}  // namespace config_test
