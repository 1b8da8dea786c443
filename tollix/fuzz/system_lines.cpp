// The outside texts the problem report puts into lines: an os-release file with the kernel's
// release, a DMI product name, and what the desktop opener wrote to its standard error. The
// input is split at its first NUL into the file and the other text. Each line is valid UTF-8
// and one line, keeps its form, and the opener's complaint stays short.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/report/report.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string file(input.substr(0, cut));
  const std::string other(cut == std::string_view::npos ? "" : input.substr(cut + 1));
  const auto one_line = [](const std::string& line) {
    return line.find_first_of("\r\n") == std::string::npos;
  };

  const std::string system = report::system_line(file, other);
  fuzz::expect(platform::utf8::valid(system), "the system line is UTF-8");
  fuzz::expect(system.ends_with(")") && system.find(" (") != std::string::npos,
               "the system line is a name and a version in parentheses");
  fuzz::expect(!system.starts_with(" ("), "the system line has a name");
  const std::string unknown = report::system_line(std::nullopt, std::nullopt);
  fuzz::expect(unknown == "Linux (version unknown)", "nothing known");

  const std::string machine = report::machine_line(other, "x86_64");
  fuzz::expect(platform::utf8::valid(machine) && machine.ends_with("x86_64"),
               "the machine line ends with the architecture");

  const std::string complaint = report::one_line_complaint(input);
  fuzz::expect(platform::utf8::valid(complaint) && one_line(complaint), "one line of UTF-8");
  fuzz::expect(complaint.size() <= 3 + 3 * 300, "the complaint stays short");
  fuzz::expect(complaint.empty() || (complaint.front() != ' ' && complaint.back() != ' '),
               "no blank at either end");
  return 0;
}
