// A key pair made for the test and manifest documents signed with it.
#pragma once

#include <sodium.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/manifest/hosted_verify.hpp"

namespace manifest_testing {

struct Signer {
  manifest::PublicKey key{};
  unsigned char secret[crypto_sign_SECRETKEYBYTES]{};

  Signer() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(key.data(), secret);
  }
  ~Signer() { sodium_memzero(secret, sizeof secret); }
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;

  [[nodiscard]] std::vector<unsigned char> sign(std::string_view document) const {
    std::vector<unsigned char> signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(document.data()), document.size(),
                         secret);
    return signature;
  }
};

inline const std::string kDigest(64, 'a');

// One entry as JSON; `extra` is spliced in before the closing brace (",\"os\":\"linux\"").
inline std::string entry_json(std::string_view adapter, std::string_view field,
                              std::string_view version, std::string_view extra = "") {
  return std::string(R"({"adapter_id":")") + std::string(adapter) + R"(","field_key":")" +
         std::string(field) + R"(","version":")" + std::string(version) +
         R"(","url":"https://example.org/t.zip","sha256":")" + kDigest + R"(","bytes":10)" +
         std::string(extra) + "}";
}

// A whole document: schema 1, the sequence, the entries and an optional "tollix" member.
inline std::string manifest_json(std::uint64_t sequence, const std::vector<std::string>& entries,
                                 std::string_view tollix = "", std::string_view schema = "1") {
  std::string pins;
  for (const std::string& entry : entries) pins += (pins.empty() ? "" : ",") + entry;
  std::string text = R"({"schema":)" + std::string(schema) + R"(,"sequence":)" +
                     std::to_string(sequence) + R"(,"published":"2026-12-01","pins":[)" + pins +
                     "]";
  if (!tollix.empty()) text += R"(,"tollix":)" + std::string(tollix);
  return text + "}";
}

}  // namespace manifest_testing

namespace manifest::hosted::note {
// For test failures: the kind and its text.
inline void PrintTo(const BadSignature& n, std::ostream* out) {
  *out << "BadSignature(" << n.text << ")";
}
inline void PrintTo(const Malformed& n, std::ostream* out) {
  *out << "Malformed(" << n.text << ")";
}
}  // namespace manifest::hosted::note
