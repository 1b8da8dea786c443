// A password or other secret held in memory. It prints as "(secret)" to every stream and test
// printer, has no formatter, and its bytes are wiped when it is dropped or overwritten; the
// text is reached only through `reveal`, at the one place that must send or store it.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace platform {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) noexcept : text_(std::move(text)) {}
  explicit Secret(std::string_view text) : text_(text) {}
  Secret(const Secret& other) : text_(other.text_) {}
  Secret(Secret&& other) noexcept;
  Secret& operator=(const Secret& other);
  Secret& operator=(Secret&& other) noexcept;
  ~Secret();

  [[nodiscard]] std::string_view reveal() const noexcept { return text_; }
  [[nodiscard]] bool empty() const noexcept { return text_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return text_.size(); }
  [[nodiscard]] bool operator==(const Secret& other) const noexcept { return text_ == other.text_; }

 private:
  void wipe() noexcept;

  std::string text_;
};

inline constexpr std::string_view kRedacted = "(secret)";

std::ostream& operator<<(std::ostream& out, const Secret& secret);
// GoogleTest's printer, so a failing comparison shows no password either.
void PrintTo(const Secret& secret, std::ostream* out);

}  // namespace platform
