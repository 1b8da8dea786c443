/*
 * Turns an icon number into a shared, tinted picture, and a file path into an icon number. Both
 * halves depend on the order of kSources: its positions are the numbers callers pass in and the
 * extension table stores. table() parses the embedded SVG bytes once, icon_handle() checks the
 * range and hands out the parsed picture, and icon() gives it a size and colour. file_icon()
 * touches no picture, so it needs no decoder.
 */
#include "zqm-core/src/ui/icons.hpp"

#include <array>
#include <mutex>
#include <span>

#include "platform/src/ascii_case.hpp"
#include "zqm-core/embedded_icons.hpp"

namespace icons {

namespace {

namespace e = zqm::embedded_icons;
using Source = std::span<const unsigned char> (*)();

// In icon-number order.
constexpr std::array<Source, kIconCount> kSources = {
    e::arrow_left,    e::arrow_right,
    e::arrow_up,      e::eye,
    e::eye_off,       e::list,
    e::bookmark,      e::bookmark_check,
    e::network,       e::arrow_right_left,
    e::file_plus,     e::folder_plus,
    e::file_input,    e::file_output,
    e::move_right,    e::move_left,
    e::file_pen,      e::trash_2,
    e::refresh_cw,    e::folder_input,
    e::folder_minus,  e::square_plus,
    e::chevron_right, e::chevron_down,
    e::folder,        e::folder_open,
    e::file_code,     e::list_ordered,
    e::braces,        e::binary,
    e::save,          e::cpu,
    e::cassette_tape, e::music,
    e::image,         e::file_text,
    e::file_cog,      e::terminal,
    e::file,          e::joystick,
    e::crosshair,     e::move_up,
    e::move_down,     e::plus,
    e::pencil,        e::x,
    e::circle_stop,   e::circle,
    e::circle_check,  e::circle_alert,
};

// Threads that arrive during the first call wait in std::call_once until the array is full. Should
// parsing throw, the flag stays unset and the next call starts again from number 0.
const std::array<toolkit::PictureHandle, kIconCount>& table() {
  static std::once_flag once;
  static std::array<toolkit::PictureHandle, kIconCount> handles;
  std::call_once(once, [] {
    for (std::size_t i = 0; i < kIconCount; ++i)
      handles[i] = toolkit::svg_from_bytes(kSources[i]());
  });
  return handles;
}

struct Kind {
  std::string_view extension;
  Icon icon;
};

// The numbers are positions in kSources, so moving an entry there changes the icons here: 26 is
// e::file_code, 34 is e::image. Keys must be lower-case, without the dot, to match what
// file_icon() looks up.
constexpr Kind kKinds[] = {
    {"s", 26},    {"i", 26},       {"asm", 26},  {"a65", 26},     {"src", 26},    {"inc", 26},
    {"bas", 27},  {"petscii", 27}, {"c", 28},    {"h", 28},       {"cpp", 28},    {"hpp", 28},
    {"o", 29},    {"prg", 29},     {"bin", 29},  {"exe", 29},     {"rom", 29},    {"obj", 29},
    {"elf", 29},  {"hunk", 29},    {"d64", 30},  {"d71", 30},     {"d81", 30},    {"d82", 30},
    {"g64", 30},  {"adf", 30},     {"hdf", 30},  {"dsk", 30},     {"hfe", 30},    {"crt", 31},
    {"cart", 31}, {"tap", 32},     {"t64", 32},  {"sid", 33},     {"mod", 33},    {"wav", 33},
    {"mp3", 33},  {"aiff", 33},    {"png", 34},  {"jpg", 34},     {"gif", 34},    {"koa", 34},
    {"kla", 34},  {"art", 34},     {"spr", 34},  {"chr", 34},     {"iff", 34},    {"jpeg", 34},
    {"ilbm", 34}, {"md", 35},      {"txt", 35},  {"nfo", 35},     {"readme", 35}, {"cfg", 36},
    {"ini", 36},  {"yml", 36},     {"json", 36}, {"toml", 36},    {"yaml", 36},   {"plist", 36},
    {"sh", 37},   {"zsh", 37},     {"bash", 37}, {"command", 37},
};

constexpr Icon kPlainFile = 38;

// Sizes the buffer in file_icon() at compile time: 7 with the present keys, from "petscii" and
// "command".
constexpr std::size_t longest_extension() {
  std::size_t n = 0;
  for (const auto& k : kKinds) n = k.extension.size() > n ? k.extension.size() : n;
  return n;
}
constexpr std::size_t kLongest = longest_extension();

}  // namespace

toolkit::PictureHandle icon_handle(Icon number) {
  if (number >= kIconCount) return nullptr;
  return table()[number];
}

toolkit::Picture icon(Icon number, float size, theme::Color color) {
  return toolkit::picture(icon_handle(number))
      .size(size, size)
      .tint(toolkit::Color::rgb(color.r, color.g, color.b))
      .opacity(color.a);
}

Icon file_icon(std::string_view path) {
  // Cutting at the last slash first keeps a folder's dot from counting: "disks.d64/notes" leaves
  // "notes", which gives 38.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // No dot, a leading dot only (hidden files) and ".." have no extension.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return kPlainFile;
  const std::string_view extension = name.substr(dot + 1);
  // Every known extension is short ASCII, so a longer one, or one with any byte above
  // 0x7f (valid UTF-8 or not), is a plain file; the lower-cased copy fits on the stack.
  if (extension.empty() || extension.size() > kLongest) return kPlainFile;
  std::array<char, kLongest> lower{};
  for (std::size_t i = 0; i < extension.size(); ++i) {
    // Where char is signed, a byte above 0x7f would be negative and slip past the comparison.
    const auto c = static_cast<unsigned char>(extension[i]);
    if (c >= 0x80) return kPlainFile;
    lower[i] = platform::ascii_lower(static_cast<char>(c));
  }
  // Only the bytes written count; the zeros after them would spoil the match. "src/Main.ASM"
  // arrives here as "asm" and gives 26.
  const std::string_view key(lower.data(), extension.size());
  for (const auto& kind : kKinds)
    if (kind.extension == key) return kind.icon;
  return kPlainFile;
}

}  // namespace icons
