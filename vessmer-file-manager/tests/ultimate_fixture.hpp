// A C64 Ultimate stood in for by pyftpdlib on 127.0.0.1, serving a private folder, with its
// command log and its control file, and a provider connected to it.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/ultimate/ultimate_provider.hpp"
#include "vessmer-transfer/tests/standin.hpp"

namespace ultimate_fixture {

// The stand-in's script, from the transfer tests' folder the launcher starts scripts in.
inline constexpr const char* kScript = "../../vessmer-file-manager/tests/ultimate_ftp_standin.py";
// No REST interface answers here: nothing listens on the discard port.
inline constexpr const char* kNoRest = "127.0.0.1:9";

// A reply given up on ends no earlier than this.
inline constexpr auto kControlTimeoutLower = std::chrono::seconds(14);

struct FtpStandin {
  FtpStandin()
      : root(folder.path() + "/root"),
        log(folder.path() + "/log"),
        control(folder.path() + "/control"),
        server(kScript, {(::mkdir(root.c_str(), 0700), root), log, control}) {}

  // Appends "VERB MODE [ARGUMENT]" lines for the next commands of those verbs.
  void misbehave(const std::string& lines) const {
    std::ofstream(control, std::ios::app) << lines << "\n";
  }
  [[nodiscard]] std::string host_path(const std::string& path) const { return root + path; }

  platform::testing::TempFolder folder;
  std::string root, log, control;
  transfer_test::Standin server;
};

// Bytes that repeat nowhere near their size.
inline std::string bytes_of(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The names in a host folder that start with the staging prefix.
inline std::vector<std::string> staging_files(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir))
    if (std::string_view(e->d_name).starts_with(".zqm-fm-")) names.emplace_back(e->d_name);
  ::closedir(dir);
  return names;
}

inline provider::ProviderResult<std::shared_ptr<ultimate::UltimateProvider>> connect(
    const FtpStandin& standin, std::string rest = kNoRest,
    std::uint64_t largest_file = ultimate::kLargestFile) {
  return ultimate::open_provider("127.0.0.1", {static_cast<std::uint16_t>(standin.server.port()),
                                               std::move(rest), largest_file});
}

}  // namespace ultimate_fixture
