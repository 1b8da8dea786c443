// Real repositories for the comparison's tests, made with the system's git. The user's own
// configuration never reaches them: HOME, GIT_CONFIG_GLOBAL and GIT_CONFIG_NOSYSTEM are set
// for the whole test process, so the code under test sees the same isolation.
#pragma once

#include "platform/src/files.hpp"
#include "platform/src/process.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace comparison::testing {

// Gives the comparison tests disposable folders and repositories and runs git in them. A Folder
// owns a private directory and removes the whole tree when it is destroyed, so it must outlive a
// Repo placed inside it; a Repo holds only a path. Repo's commands go through git_in, which
// records a failure without stopping the test. IsolatedGit changes the environment of the process,
// so it has to be registered with GoogleTest before the tests run.
class Folder {
 public:
  Folder() {
    auto made = platform::files::make_private_folder("comparison-test");
    EXPECT_TRUE(made.has_value());
    // realpath resolves symbolic links, so paths built from here match the resolved ones that git
    // prints. Given a null buffer it allocates the result, hence the free; a null result is
    // harmless to free.
    char* real = ::realpath(made.value_or("/nonexistent").c_str(), nullptr);
    path_ = real ? real : "/nonexistent";
    std::free(real);
  }
  ~Folder() { (void)platform::files::remove_tree(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(std::string_view name) const {
    return platform::files::join(path_, name);
  }

 private:
  std::string path_;
};

inline void write_file(const std::string& path, std::string_view bytes) {
  const std::string parent = platform::files::parent_of(path);
  std::string at;
  // Makes the parents from the root down: for /r/lib/x.s the steps are /, /r and /r/lib. A folder
  // that is already there only makes mkdir fail with EEXIST, which is ignored.
  for (const auto& part : platform::files::components(parent)) {
    at = at.empty() && part == "/" ? "/" : platform::files::join(at, part);
    ::mkdir(at.c_str(), 0700);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

// Runs git in a folder and returns its trimmed standard output; a failure fails the test.
inline std::string git_in(const std::string& folder, std::vector<std::string> arguments) {
  platform::process::Command command;
  command.program = "git";
  command.arguments = {"-C", folder};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  // Fixed dates make a commit's id depend only on its content, parents, identity and message.
  command.environment.set("GIT_AUTHOR_DATE", "2024-01-01T00:00:00Z")
      .set("GIT_COMMITTER_DATE", "2024-01-01T00:00:00Z");
  platform::process::RunOptions options;
  options.time_limit = std::chrono::seconds(60);
  auto run = platform::process::run(std::move(command), options);
  EXPECT_TRUE(run.has_value());
  if (!run) return {};
  std::string joined;
  for (const auto& a : arguments) joined += " " + a;
  EXPECT_TRUE(run->status.succeeded()) << "git" << joined << ": " << run->error;
  std::string out = run->output;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

class Repo {
 public:
  // With init false the object wraps a working tree that git has already made, such as a submodule
  // or a linked worktree.
  explicit Repo(const std::string& path, bool init = true) : path_(path) {
    if (init) {
      ::mkdir(path.c_str(), 0700);
      git({"init", "-q", "-b", "main"});
      configure();
    }
  }
  void configure() const {
    git({"config", "user.name", "Test"});
    git({"config", "user.email", "test@example.invalid"});
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(std::string_view name) const {
    return platform::files::join(path_, name);
  }
  std::string git(std::vector<std::string> arguments) const { return git_in(path_, arguments); }
  void write(std::string_view name, std::string_view bytes) const {
    write_file(*this / name, bytes);
  }
  // Adds everything and commits; returns the new commit's id.
  std::string commit(const std::string& message) const {
    // Staging with -A records deletions too, and --allow-empty lets a commit without changes
    // succeed.
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message});
    return git({"rev-parse", "HEAD"});
  }

 private:
  std::string path_;
};

// Isolates git from the user's configuration for the whole test process.
class IsolatedGit : public ::testing::Environment {
 public:
  void SetUp() override {
    // GIT_DIR and GIT_WORK_TREE are cleared below because an inherited value would point git away
    // from the folder given with -C.
    auto made = platform::files::make_private_folder("comparison-home");
    home_ = made.value_or("/nonexistent");
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::unsetenv("GIT_DIR");
    ::unsetenv("GIT_WORK_TREE");
  }
  void TearDown() override { (void)platform::files::remove_tree(home_); }

 private:
  std::string home_;
};

}  // namespace comparison::testing
