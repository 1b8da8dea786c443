// The /proc files the process scan reads: a stat line and a cmdline, both of which carry a
// command name the process chose for itself. Any bytes give fields or the unreadable answer,
// never a read past the text; a name of any bytes between the parentheses of a well-formed
// line never changes the state and group read after it; argv[0]'s file name lies inside the
// first argument and holds no '/'.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-run/src/execute/task_scan.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const run::StatFields fields = run::parse_stat(bytes);
  if (bytes.find(')') == std::string_view::npos) {
    fuzz::expect(fields.state == '?' && fields.group == -1, "no ')', no fields");
  }

  const std::string line = "4242 (" + std::string(bytes) + ") S 1 777 777 0 -1 4194560 96 0";
  const run::StatFields named = run::parse_stat(line);
  fuzz::expect(named.state == 'S', "the name cannot change the state");
  fuzz::expect(named.group == 777, "the name cannot change the group");

  const std::string_view image = run::command_image(bytes);
  const std::string_view first = bytes.substr(0, bytes.find('\0'));
  fuzz::expect(image.find('/') == std::string_view::npos, "an image name has no '/'");
  fuzz::expect(
      image.data() >= first.data() && image.data() + image.size() == first.data() + first.size(),
      "the image name ends the first argument");
  return 0;
}
