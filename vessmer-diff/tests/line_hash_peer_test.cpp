/*
 * Compares line_hash with a separate Python implementation run through a pipe, reading one hex
 * input and its expected hash at a time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "vessmer-diff/src/lib.hpp"

namespace line_hash_peer_test {

std::string from_hex(const std::string& hex) {
  std::string bytes;
  // An empty input needs a visible placeholder, because %s skips blanks and cannot read an empty
  // field.
  if (hex == "-") return bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Random inputs of every length up to 70 bytes, hashed by the independent reference script.
TEST(DiffLineHashPeer, AgreesWithReferenceScriptOnRandomInputs) {
  const std::string command =
      "python3 '" VESSMER_DIFF_TEST_DIR "/siphash_reference.py' random 20261215 400";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char hex[512];
  unsigned long long expected = 0;
  int checked = 0;
  while (std::fscanf(pipe, "%511s %llx", hex, &expected) == 2) {
    EXPECT_EQ(diff::line_hash(from_hex(hex)), expected) << hex;
    ++checked;
  }
  // Exit status and count together catch a script that fails or stops early.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(checked, 400);
}

}  // namespace line_hash_peer_test
