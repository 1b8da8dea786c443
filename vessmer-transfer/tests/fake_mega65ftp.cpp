#include "vessmer-transfer/tests/fake_mega65ftp.hpp"

#include "platform/src/files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace transfer_test {

FakeMega65Ftp::FakeMega65Ftp() {
  auto folder = platform::files::make_private_folder("fake-mega65-ftp");
  if (!folder) return;
  folder_ = *folder;
  const std::string script = read(std::string(VESSMER_TRANSFER_TEST_DIR) + "/fake_mega65_ftp.py");
  write(folder_ + "/mega65_ftp", script);
  ::chmod((folder_ + "/mega65_ftp").c_str(), 0755);
  ::mkdir(card().c_str(), 0755);
  if (!script.empty()) program_ = folder_ + "/mega65_ftp";
}

FakeMega65Ftp::~FakeMega65Ftp() {
  if (!folder_.empty()) (void)platform::files::remove_tree(folder_);
}

mega65_ftp::Mega65FtpTool FakeMega65Ftp::tool() const {
  return {program_, mega65_ftp::CardImage{folder_ + "/sd.img"}, {10, 0}};
}

void FakeMega65Ftp::behave(const std::string& instructions) const {
  write(folder_ + "/behaviour", instructions);
}

std::vector<std::vector<std::string>> FakeMega65Ftp::runs() const {
  std::vector<std::string> names;
  std::error_code error;
  // With the error_code overload, a runs folder that does not exist yet gives an empty list
  // instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/runs", error)) {
    names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::vector<std::string>> runs;
  for (const std::string& name : names) {
    const std::string bytes = read(name);
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < bytes.size();) {
      // A NUL ends each argument: "-n\0-c\0" decodes to {"-n", "-c"}.
      const std::size_t end = bytes.find('\0', at);
      arguments.push_back(bytes.substr(at, end - at));
      at = end + 1;
    }
    runs.push_back(std::move(arguments));
  }
  return runs;
}

std::string FakeMega65Ftp::read(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void FakeMega65Ftp::write(const std::string& path, const std::string& bytes) const {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace transfer_test
