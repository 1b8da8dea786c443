// The build settings of the hosted manifest: the key it is signed with and the server it lives on.
#include "tollix/manifest_settings.hpp"
#include "tollix/src/manifest/hosted_verify.hpp"

namespace manifest::hosted {

const PublicKey& compiled_key() {
  static const PublicKey key = key_from_hex(TOLLIX_MANIFEST_KEY);
  return key;
}

std::string_view download_host() {
  return TOLLIX_DOWNLOAD_HOST;
}

}  // namespace manifest::hosted
