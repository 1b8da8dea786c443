// Helpers of the MEGA65 card tests: random contents, the names in a card folder and the
// commands of one recorded run of the stand-in mega65_ftp.
#pragma once

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace mega65_card_fixture {

namespace fs = std::filesystem;

inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// The card's names below a folder, staging names included, in order.
inline std::string names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  std::string out;
  for (const auto& name : names) out += name + " ";
  return out;
}

// The commands of one recorded run, those after each "-c", joined by "; ".
inline std::string commands_of(const std::vector<std::string>& run) {
  std::string out;
  for (std::size_t i = 0; i + 1 < run.size(); ++i) {
    if (run[i] != "-c" || run[i + 1] == "exit") continue;
    if (!out.empty()) out += "; ";
    out += run[i + 1];
  }
  return out;
}

}  // namespace mega65_card_fixture
