// The fake emulator (fake_emulator.cpp) installed under the emulators' names in a private PATH
// folder: what each started copy recorded, read back, and an executor to start them with.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/process.hpp"
#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"

namespace run_test {

namespace fs = std::filesystem;
using platform::testing::read_text;

struct Record {
  std::vector<std::string> arguments;
  std::string folder;
  std::string input;
  std::set<std::string> environment;
  pid_t grandchild = 0;
};

// Alive: present in procfs and not a zombie.
inline bool alive(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

template <class F>
bool eventually(F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class RunExecutorTest : public ::testing::Test {
 protected:
  RunExecutorTest()
      : path_({{"PATH", bin() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "")},
               {"FAKE_EMULATOR_RECORD", records()},
               {"FAKE_EMULATOR_MODE", "exit"},
               {"X64SC", std::nullopt},
               {"XMEGA65", std::nullopt}}) {
    fs::create_directories(work());
    for (const char* name : {"x64sc", "xmega65", "winuae64", "amiberry"}) install(name);
  }
  ~RunExecutorTest() override { run::stop(executor_); }

  std::string bin() const { return root_ / "bin"; }
  std::string records() const { return root_ / "records"; }
  std::string work() const { return root_ / "work"; }

  void install(const std::string& name) const {
    fs::create_directories(bin());
    fs::create_directories(records());
    fs::copy_file(FAKE_EMULATOR_PATH, bin() + "/" + name, fs::copy_options::overwrite_existing);
    fs::permissions(bin() + "/" + name, fs::perms::owner_all);
  }
  static void mode(const char* value) { ::setenv("FAKE_EMULATOR_MODE", value, 1); }

  // What the program started last recorded, once it has.
  Record record_of(pid_t pid) const {
    const std::string path = records() + "/" + std::to_string(pid);
    EXPECT_TRUE(eventually([&] { return fs::exists(path); })) << "no record from " << pid;
    const std::string text = read_text(path);
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\0', at);
      fields.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    Record record;
    std::size_t i = 0;
    const std::size_t arguments = std::stoul(fields.at(i++));
    for (std::size_t k = 0; k < arguments; ++k) record.arguments.push_back(fields.at(i++));
    record.folder = fields.at(i++);
    record.input = fields.at(i++);
    const std::size_t variables = std::stoul(fields.at(i++));
    for (std::size_t k = 0; k < variables; ++k) record.environment.insert(fields.at(i++));
    record.grandchild = std::stoi(fields.at(i++));
    return record;
  }
  pid_t running_pid() const {
    EXPECT_TRUE(executor_.running);
    return executor_.running ? executor_.running->pid() : -1;
  }

  platform::testing::TempFolder root_;
  ScopedVariables path_;
  run::RunExecutor executor_;
};

}  // namespace run_test
