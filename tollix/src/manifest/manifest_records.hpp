// The records of the hosted tool manifest, read from its JSON text after its signature has been
// checked. The text comes from the network, so the reader is a pure function of it and judges
// no values: what it returns, the manifest check weighs. Every failure is one reader error
// whose text() ends " at line {n} column {m}".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zqm-core/src/json/reader.hpp"

namespace manifest {

// Fields are declared in the order of the array form.

// One published release of the workbench.
struct Release {
  std::string version;
  std::string url;
  std::string sha256;
  std::string notes;
  friend bool operator==(const Release&, const Release&) = default;
};

// The release feed.
struct Releases {
  std::optional<Release> stable;
  std::optional<Release> beta;
  friend bool operator==(const Releases&, const Releases&) = default;
};

// One pinned tool download; the compiled-in pins become the same records.
struct Entry {
  std::string adapter_id;
  std::string field_key;
  std::string version;
  std::string url;
  std::string sha256;
  std::uint64_t bytes = 0;
  std::optional<std::string> member;
  std::optional<std::string> archive;
  std::optional<std::string> os;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Manifest {
  std::uint64_t schema = 0;
  std::uint64_t sequence = 0;
  std::string published;
  std::vector<Entry> pins;  // as published, repeats included
  std::optional<Releases> tollix;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

// The whole text as one Manifest, or the first fault.
[[nodiscard]] zqm::json::Result<Manifest> read_manifest(std::string_view text);

namespace hosted {

// The position of an Entry key among the nine fields, byte for byte; 9 for any other key.
[[nodiscard]] std::size_t entry_field(std::string_view key);

}  // namespace hosted
}  // namespace manifest
