/*
 * Looks up a tool setting in a fixed table by tool and field together, so ("kickassembler",
 * "java") and ("kickassembler", "jar") have separate answers.
 */
#include "tollix/src/discovery/tested_versions.hpp"

#include <array>

namespace manifest {
namespace {

struct TestedVersion {
  std::string_view adapter_id;
  std::string_view field_key;
  std::string_view version;
};

// The size must match the rows: too many fail to compile, too few leave empty entries. The views
// point at literals, so results stay valid.
constexpr std::array<TestedVersion, 9> kTestedVersions{{
    {"kickassembler", "jar", "5.25"},
    {"kickassembler", "java", "21.0.12.1"},
    {"petcat", "program", "3.9"},
    {"vice-x64sc", "program", "3.9"},
    {"acme", "program", "0.97"},
    {"amiberry", "program", "8.3.0"},
    {"fs-uae", "program", "3.2.35"},
    {"vasm", "program", "2.0f"},
    {"vbcc", "program", "0.9h"},
}};

}  // namespace

std::optional<std::string_view> tested_version(std::string_view adapter_id,
                                               std::string_view field_key) {
  for (const TestedVersion& row : kTestedVersions) {
    if (row.adapter_id == adapter_id && row.field_key == field_key) return row.version;
  }
  return std::nullopt;
}

}  // namespace manifest
