// Debian's disk-image programs for the image tests: cc1541 makes D64 and D81 images,
// cbmconvert extracts them, unadf lists ADF volumes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/src/process.hpp"

namespace image_tools {

// Starts an outside program with a 60 second limit and collects its output, and builds disk images
// for the tests out of repeatable random files. The image builder writes its host files, names
// them to cc1541 through the runner, checks the exit code and removes them again. A failure is
// reported by a non-fatal check, so the caller goes on with an empty result or with the path of an
// image that may not be there.
inline platform::process::RunResult run(const std::string& program,
                                        std::vector<std::string> arguments,
                                        std::optional<std::string> folder = std::nullopt) {
  platform::process::Command command;
  command.program = program;
  command.arguments = std::move(arguments);
  command.working_folder = std::move(folder);
  platform::process::RunOptions options;
  options.time_limit = std::chrono::seconds(60);
  auto result = platform::process::run(std::move(command), options);
  // The streamed operands are evaluated only when the check fails, so error() is not asked of a
  // good result.
  EXPECT_TRUE(result.has_value()) << program << ": " << result.error().message;
  return result.value_or(platform::process::RunResult{});
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string random_bytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// An image of `count` files F0, F1, … of 200 to 700 bytes, made by cc1541 in `folder`.
inline std::string cc1541_image(const std::string& folder, const std::string& name,
                                std::size_t count) {
  std::mt19937 random(61);
  std::vector<std::string> arguments{"-q", "-n", "PEER"};
  for (std::size_t i = 0; i < count; ++i) {
    const std::string host = folder + "/h" + std::to_string(i) + ".bin";
    // The remainder is 0 to 499, which makes 200 to 699 bytes, and the fixed seed repeats them in
    // each run.
    write_bytes(host, random_bytes(random, 200 + random() % 500));
    arguments.insert(arguments.end(), {"-f", "f" + std::to_string(i), "-w", host});
  }
  const std::string image = folder + "/" + name;
  arguments.push_back(image);
  const auto result = run("cc1541", arguments);
  EXPECT_EQ(result.status.exit_code, 0) << result.output << result.error;
  for (std::size_t i = 0; i < count; ++i) {
    std::remove((folder + "/h" + std::to_string(i) + ".bin").c_str());
  }
  return image;
}

}  // namespace image_tools
