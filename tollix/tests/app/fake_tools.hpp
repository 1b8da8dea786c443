// What the toolchain tests share: environment variables put back after a test, small fake tool
// programs, a build run to its end as the workbench's tick would, and one line of a tool's
// output checked against a row of expectations.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/project/active_target.hpp"

namespace tollix_test {

// Unsets the variables for the test and restores them after it.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A shell script with an execute bit.
inline void fake_program(const std::filesystem::path& path, const std::string& body) {
  platform::testing::write_text(path.string(), "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0700);
}

// Starts the build and polls it as the tick does, for at most ten seconds.
inline build::BuildState build_to_end(const project::ActiveTarget& context) {
  using namespace std::chrono_literals;
  build::BuildState state;
  auto slot = std::make_shared<build::RunningProcessSlot>();
  EXPECT_TRUE(build::start(state, context, slot));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (state.status == build::BuildStatus::Running &&
         std::chrono::steady_clock::now() < deadline) {
    if (build::finish(state)) break;
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_NE(state.status, build::BuildStatus::Running) << "the build never finished";
  return state;
}

// One output line and the diagnostic it must give (none without a severity); never a column.
struct LineCase {
  const char* line;
  std::optional<build::Severity> severity;
  std::string message = {};
  std::optional<std::uint64_t> at = std::nullopt;
  std::optional<std::string> file = std::nullopt;
};

inline void expect_line(const std::optional<build::Diagnostic>& d, const LineCase& c,
                        const std::string& source) {
  ASSERT_EQ(d.has_value(), c.severity.has_value()) << c.line;
  if (!d) return;
  EXPECT_EQ(d->severity, *c.severity) << c.line;
  EXPECT_EQ(d->message, c.message) << c.line;
  EXPECT_EQ(d->line, c.at) << c.line;
  EXPECT_EQ(d->file ? std::optional(d->file->string()) : std::nullopt, c.file) << c.line;
  EXPECT_FALSE(d->column) << c.line;
  EXPECT_EQ(d->source, source) << c.line;
}

}  // namespace tollix_test
