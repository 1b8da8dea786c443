// The register store of the Vim profile: the unnamed register every yank, delete and
// change fills, and the named registers "a" to "z". Separate from the system clipboard.
#pragma once

#include <array>
#include <optional>
#include <variant>

#include "vessmer-text/src/register_text.hpp"

namespace vessmer_text {

// `Named` takes a lower-case ASCII letter; callers turn an upper-case name into its
// lower-case letter with append set. `BlackHole` discards what is stored into it.
struct RegisterName {
  struct Unnamed {
    friend bool operator==(const Unnamed&, const Unnamed&) = default;
  };
  struct Named {
    char letter;
    friend bool operator==(const Named&, const Named&) = default;
  };
  struct BlackHole {
    friend bool operator==(const BlackHole&, const BlackHole&) = default;
  };
  std::variant<Unnamed, Named, BlackHole> value;
  friend bool operator==(const RegisterName&, const RegisterName&) = default;
};

enum class Append : std::uint8_t { No, Yes };

class RegisterStore {
 public:
  // All 27 slots empty.
  RegisterStore() = default;

  void set(const RegisterName& name, Append append, RegisterText value);
  // What an operator calls with the text it took: fills the named register when one is
  // given and the unnamed register always, with only the newly taken text.
  void record(const std::optional<RegisterName>& name, Append append, const RegisterText& taken);

  const std::optional<RegisterText>& unnamed() const { return slots_[0]; }
  // `letter` must be "a" to "z".
  const std::optional<RegisterText>& named(char letter) const;

 private:
  std::optional<RegisterText>& slot(const RegisterName::Named& name);

  std::array<std::optional<RegisterText>, 27> slots_;
};

}  // namespace vessmer_text
