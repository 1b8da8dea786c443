// The real program's --embedded-manifest, compared byte for byte with a document written here
// from the macOS and Windows tables: keys in byte order, two-space indentation, the archive
// rows only, and one final line feed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "platform/src/process.hpp"
#include "tollix/src/manifest/pin_tables.hpp"

namespace embedded_manifest_peer_test {

using namespace manifest;

// Quotes a text for the expected document. Only the quote and the backslash are escaped, so a"b
// becomes "a\"b"; every other byte, control characters included, goes through as it is, so the
// table texts must hold none that JSON wants escaped.
std::string json_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// One entry at the indentation of an element of "pins".
std::string entry(std::string_view os, const ToolPin& pin) {
  // The rows are written in array order and nothing sorts them, so a new key has to be put at its
  // place in byte order. Every value is finished JSON text already: bytes is the one number and
  // goes in without quotes.
  const std::pair<const char*, std::string> members[] = {
      {"adapter_id", json_text(pin.adapter_id)},
      {"archive", json_text(archive_word(pin.archive))},
      {"bytes", std::to_string(pin.bytes)},
      {"field_key", json_text(pin.field_key)},
      {"label", json_text(pin.label)},
      {"member", json_text(pin.member)},
      {"os", json_text(os)},
      {"sha256", json_text(pin.sha256)},
      {"url", json_text(pin.url)},
      {"version", json_text(pin.version)},
  };
  std::string out = "    {\n";
  for (std::size_t i = 0; i < std::size(members); ++i) {
    out += "      " + json_text(members[i].first) + ": " + members[i].second;
    out += i + 1 < std::size(members) ? ",\n" : "\n";
  }
  // No line feed follows the brace, because expected_document decides between a comma and a bare
  // line feed.
  return out + "    }";
}

std::string expected_document() {
  std::vector<std::string> entries;
  for (const auto& [os, pins] : {std::pair{"macos", macos_pins()}, {"windows", windows_pins()}}) {
    for (const ToolPin& pin : pins)
      if (std::holds_alternative<install_plan::Archive>(pin.plan))
        entries.push_back(entry(os, pin));
  }
  // Table rows that vanished could vanish from the printed and the expected document alike; the
  // fixed count notices that.
  EXPECT_EQ(entries.size(), 24u);
  std::string out = "{\n  \"pins\": [\n";
  for (std::size_t i = 0; i < entries.size(); ++i)
    out += entries[i] + (i + 1 < entries.size() ? ",\n" : "\n");
  out += "  ],\n  \"published\": \"embedded\",\n  \"schema\": 1,\n  \"sequence\": 0\n}\n";
  return out;
}

TEST(EmbeddedManifest, TheProgramPrintsTheTablesExactly) {
  platform::process::Command command;
  command.program = TOLLIX_PROGRAM;
  command.arguments = {"--embedded-manifest"};
  command.environment.set("HOME", "/nonexistent");
  platform::process::RunOptions options;
  options.time_limit = std::chrono::seconds(20);
  const auto run = platform::process::run(command, options);
  // Stops here when the program could not be run, since the lines below dereference the result.
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->status.exit_code, 0) << run->error;
  EXPECT_EQ(run->error, "");
  EXPECT_EQ(run->output, expected_document());
}

}  // namespace embedded_manifest_peer_test
