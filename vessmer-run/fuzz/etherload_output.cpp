// What etherload prints, judged after a reset: any bytes on either stream and any exit code give
// one outcome, the same every time; a reset is confirmed only with exit code 0, and the hint
// shown afterwards is one line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-run/src/etherload/etherload.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto mode = (data[0] & 1) != 0 ? etherload::ResetMode::Mega65 : etherload::ResetMode::C64;
  const std::int32_t exit_code = data[1] % 4 == 0 ? 0 : data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t split = rest.find('\0');
  const run::ToolOutput output{
      std::string(rest.substr(0, split)),
      split == std::string_view::npos ? std::string() : std::string(rest.substr(split + 1)),
      exit_code};
  const auto outcome = etherload::interpret_output(mode, output, "etherload");
  fuzz::expect(outcome == etherload::interpret_output(mode, output, "etherload"),
               "the judgement keeps no state");
  if (std::holds_alternative<etherload::Confirmed>(outcome)) {
    fuzz::expect(exit_code == 0, "only exit code 0 confirms");
  }
  const auto hint = etherload::reset_hint(mode, outcome);
  const std::string& text = hint ? *hint : hint.error();
  fuzz::expect(!text.empty() && text.find('\n') == std::string::npos, "a hint is one line");
  fuzz::expect(hint.has_value() == std::holds_alternative<etherload::Confirmed>(outcome),
               "only a confirmed reset reads as a success");
  return 0;
}
