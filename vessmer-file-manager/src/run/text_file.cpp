#include "vessmer-file-manager/src/run/text_file.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"

namespace run {
namespace {

constexpr std::array<std::string_view, 40> kBinaryExtensions = {
    "pdf", "png",  "jpg", "jpeg", "gif", "webp", "bmp", "ico", "icns", "mp3",
    "wav", "flac", "ogg", "mp4",  "mov", "avi",  "zip", "gz",  "7z",   "rar",
    "doc", "docx", "xls", "xlsx", "ppt", "pptx", "ttf", "otf", "prg",  "crt",
    "sid", "d64",  "d71", "g64",  "g71", "d81",  "t64", "tap", "adf",  "hdf"};

// The bytes a sequence that starts with `lead` takes, or 0 when nothing starts with it.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The smallest byte that may follow `lead` in a well-formed sequence.
unsigned char lowest_second(unsigned char lead) {
  if (lead == 0xE0) return 0xA0;
  if (lead == 0xF0) return 0x90;
  return 0x80;
}

}  // namespace

std::optional<std::string> lower_extension(std::string_view name) {
  const std::filesystem::path extension = std::filesystem::path(name).extension();
  const std::string& text = extension.native();
  if (text.empty() || !platform::utf8::valid(text)) return std::nullopt;
  std::string lower = text.substr(1);
  for (char& c : lower) c = platform::ascii_lower(c);
  return lower;
}

bool has_binary_extension(std::string_view name) {
  const std::optional<std::string> extension = lower_extension(name);
  return extension && std::ranges::find(kBinaryExtensions, *extension) != kBinaryExtensions.end();
}

bool is_plain_text(std::string_view head) {
  for (char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
  }
  const auto invalid = platform::utf8::first_invalid(head);
  if (!invalid) return true;
  // Only the last sequence may be broken, and only by being cut short: completed with the
  // smallest bytes that may follow, it must be well formed.
  const std::string_view tail = head.substr(*invalid);
  const auto lead = static_cast<unsigned char>(tail[0]);
  const std::size_t length = sequence_length(lead);
  if (length == 0 || tail.size() >= length) return false;
  std::string completed(tail);
  if (completed.size() == 1) completed += static_cast<char>(lowest_second(lead));
  while (completed.size() < length) completed += '\x80';
  return platform::utf8::valid(completed);
}

}  // namespace run
