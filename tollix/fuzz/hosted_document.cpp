// The hosted tool manifest as the workbench accepts it: the first 64 bytes of an input are the
// detached signature and the rest the document. No input verifies against a key whose secret
// half nobody holds; the document's own checks (after the signature) either accept it as a
// whole or name one fault, the same way every time, and what they accept is a manifest this
// build reads whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/fuzz/check.hpp"
#include "tollix/src/manifest/hosted_verify.hpp"
#include "tollix/src/manifest/versions.hpp"

namespace {

// A public key whose private half was thrown away when it was made.
const manifest::PublicKey& orphan_key() {
  static const manifest::PublicKey key = manifest::hosted::key_from_hex(
      "39423f12533ca38c4eb9788c35345f6f6d25957a0aefc0894229dc3f4fa0dbd6");
  return key;
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> input(data, size);
  const std::span<const unsigned char> signature = input.first(std::min<std::size_t>(size, 64));
  const std::string_view document(reinterpret_cast<const char*>(data) + signature.size(),
                                  size - signature.size());
  const auto verified = manifest::verify_hosted_manifest(document, signature, orphan_key());
  fuzz::expect(
      !verified && std::holds_alternative<manifest::hosted::note::BadSignature>(verified.error()),
      "nothing verifies without the secret key");

  const auto checked = manifest::hosted::check_document(document);
  fuzz::expect(checked == manifest::hosted::check_document(document), "the checks keep no state");
  if (!checked) {
    const auto* malformed = std::get_if<manifest::hosted::note::Malformed>(&checked.error());
    fuzz::expect(malformed != nullptr && !malformed->text.empty(),
                 "a document that fails its checks is malformed, with a reason");
    return 0;
  }
  fuzz::expect(checked->schema == 1, "an accepted document has the schema this build reads");
  fuzz::expect(manifest::read_manifest(document) == *checked, "it is the manifest as read");
  if (checked->tollix)
    fuzz::expect(!updates::validate_releases(*checked->tollix), "its feed passes its checks");
  for (const manifest::Entry& entry : checked->pins) {
    fuzz::expect(manifest::is_sha256_hex(entry.sha256) && entry.bytes > 0,
                 "every accepted entry has a digest and a size");
    fuzz::expect(manifest::is_http_address(entry.url),
                 "every accepted entry has an http(s) address");
  }
  return 0;
}
