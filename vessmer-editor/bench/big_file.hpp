// The large file the open benchmarks read: 100 MB of assembly, about 3 million short lines.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace bench_files {

inline constexpr std::size_t kBigFileBytes = 100u << 20;

// Line n of the file, with its line feed.
inline std::string big_file_line(std::size_t n) {
  return "label" + std::to_string(n) + ":  lda #$" + std::to_string(n % 256) +
         "   ; a comment that pads the line out to a typical width\n";
}

// Writes big.asm into the folder; its path.
inline std::string make_big_assembly_file(const std::string& folder) {
  const std::string path = folder + "/big.asm";
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (std::size_t written = 0, n = 0; written < kBigFileBytes; written += line.size(), ++n) {
    line = big_file_line(n);
    out << line;
  }
  return path;
}

}  // namespace bench_files
