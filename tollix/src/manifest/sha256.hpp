// SHA-256 of a stream of bytes: the processor's SHA instructions where it has them, else
// libsodium's portable code. Both give the same digest; the first is several times faster on
// the large archives an install proves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace manifest {

// Whether this processor has the SHA extensions (with the SSE4.1 they are used with).
[[nodiscard]] bool hardware_sha256();

class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;
  explicit Sha256(bool hardware = hardware_sha256());
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const unsigned char> bytes);
  // The digest of everything given; the object is then spent.
  [[nodiscard]] Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace manifest
