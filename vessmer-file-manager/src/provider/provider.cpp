/*
 * Supplies the shared parts of the provider layer: turning system errors and raw bytes into text
 * fit to show, default stream loops, and debug forms of the provider types. The loops are built on
 * the single-step read and write calls, retrying interrupted ones and treating a count of zero as
 * the end of input or as a stalled write. The debug forms nest, an entry's containing its id's,
 * which contains its location's. Names are written there as byte numbers, so bytes that are not
 * UTF-8 stay distinguishable.
 */
#include "vessmer-file-manager/src/provider/provider.hpp"

#include <algorithm>
#include <array>

#include "platform/src/utf8.hpp"

namespace provider {
namespace {

using platform::OsErrorKind;

// Indexed by a capability's numeric value, as kCapabilityNames is, so both tables must follow the
// enum's order; kLabelOrder alone decides the order in which labels are listed.
constexpr std::array<std::string_view, 10> kLabels = {
    "browse", "new folder", "new empty file", "read",  "write",
    "rename", "copy into",  "move into",      "trash", "delete permanently"};

// The codes in the order their labels are listed.
constexpr std::array<LocationCapability, 10> kLabelOrder = {
    LocationCapability::Browse,       LocationCapability::Read,
    LocationCapability::Write,        LocationCapability::NewFolder,
    LocationCapability::NewEmptyFile, LocationCapability::Rename,
    LocationCapability::CopyInto,     LocationCapability::MoveInto,
    LocationCapability::Trash,        LocationCapability::DeletePermanently};

constexpr std::array<std::string_view, 10> kCapabilityNames = {
    "Browse", "NewFolder", "NewEmptyFile", "Read",  "Write",
    "Rename", "CopyInto",  "MoveInto",     "Trash", "DeletePermanently"};

// Escapes only quotes and backslashes, so a"b becomes "a\"b"; other bytes, line breaks included,
// pass through unchanged.
std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string optional_text(const std::optional<std::string>& text) {
  return text ? "Some(" + quoted_text(*text) + ")" : "None";
}

template <class T>
std::string optional_number(const std::optional<T>& value) {
  return value ? "Some(" + std::to_string(*value) + ")" : "None";
}

std::string_view kind_name(LocationKind kind) {
  constexpr std::array<std::string_view, 4> names = {"Local", "Remote", "Image", "Retro"};
  // The value indexes the table directly, without a range check, so it must be a declared kind and
  // the names must keep the enum's order.
  return names[static_cast<std::size_t>(kind)];
}

std::string_view kind_name(EntryKind kind) {
  constexpr std::array<std::string_view, 5> names = {"File", "DiskImage", "Directory", "Symlink",
                                                     "Other"};
  return names[static_cast<std::size_t>(kind)];
}

platform::OsError unexpected_end() {
  return {OsErrorKind::UnexpectedEnd, "failed to fill whole buffer"};
}

// Not a control character (C0, DEL, C1: U+009B starts a terminal's commands as ESC [ does)
// and not a line or paragraph separator.
bool shown_as_is(char32_t code) {
  // The upper range covers DEL and C1 together: U+009B is refused, while U+00A0 is shown.
  return code >= 0x20 && !(code >= 0x7F && code <= 0x9F) && code != 0x2028 && code != 0x2029;
}

}  // namespace

// Kinds without a case here, such as UnexpectedEnd, become Other, so the message is what still
// tells them apart. It goes through display_text because system messages are shown to the user
// too.
ProviderError error_from_io(const platform::OsError& error) {
  ProviderErrorKind kind = ProviderErrorKind::Other;
  switch (error.kind) {
    case OsErrorKind::NotFound:
      kind = ProviderErrorKind::NotFound;
      break;
    case OsErrorKind::PermissionDenied:
      kind = ProviderErrorKind::PermissionDenied;
      break;
    case OsErrorKind::AlreadyExists:
      kind = ProviderErrorKind::Conflict;
      break;
    case OsErrorKind::InvalidInput:
      kind = ProviderErrorKind::InvalidInput;
      break;
    case OsErrorKind::CrossDevice:
      kind = ProviderErrorKind::CrossDevice;
      break;
    case OsErrorKind::Interrupted:
      kind = ProviderErrorKind::Interrupted;
      break;
    default:
      break;
  }
  return {kind, display_text(error.message)};
}

std::string display_text(std::string_view bytes) {
  // Most names are printable ASCII and show as they are.
  if (std::ranges::all_of(bytes, [](char c) { return c >= 0x20 && c < 0x7F; })) {
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(bytes, at);
    if (d.valid && shown_as_is(d.code)) {
      out.append(bytes.substr(at, d.length));
    } else {
      // Malformed bytes and unshowable characters alike become the replacement character, so a tab
      // between a and b leaves three characters, not two. The result can't be turned back into the
      // original name.
      platform::utf8::append(out, platform::utf8::kReplacement);
    }
    at += d.length;
  }
  return out;
}

std::string_view capability_label(LocationCapability code) {
  return kLabels[static_cast<std::size_t>(code)];
}

std::vector<std::string_view> capability_labels(Capabilities capabilities) {
  std::vector<std::string_view> labels;
  // Walking kLabelOrder rather than the numeric codes puts "read" and "write" ahead of "new
  // folder".
  for (LocationCapability code : kLabelOrder)
    if (capabilities.contains(code)) labels.push_back(capability_label(code));
  return labels;
}

// Fills at most the first buffer that has room, a short read that callers must expect. Zero means
// the end of the stream only if some buffer was not empty.
IoResult<std::size_t> Reader::read_vectored(std::span<const std::span<char>> buffers) {
  for (std::span<char> buffer : buffers)
    if (!buffer.empty()) return read(buffer);
  return std::size_t{0};
}

// Appends to what the string already holds and returns only the number of bytes added. On an error
// the bytes read so far stay in the string.
IoResult<std::size_t> Reader::read_to_end(std::string& out) {
  const std::size_t start = out.size();
  std::size_t have = start;
  for (;;) {
    // Keeps at least 4096 bytes free, so a read is never given an empty buffer and zero can only
    // mean the end. From empty the string grows to 16384; with 14000 bytes read, 2384 are free and
    // it grows to 30384. Beyond 16384 bytes read, doubling takes over, which limits how often a
    // long stream is copied.
    if (out.size() - have < 4096) out.resize(std::max<std::size_t>(have + 16384, have * 2));
    auto got = read(std::span<char>(out.data() + have, out.size() - have));
    if (!got) {
      if (got.error().kind == OsErrorKind::Interrupted) continue;
      out.resize(have);
      return std::unexpected(got.error());
    }
    if (*got == 0) break;
    have += *got;
  }
  // Cuts off the unused space that the last resize added.
  out.resize(have);
  return have - start;
}

IoResult<std::size_t> Reader::read_to_string(std::string& out) {
  // Reading into a separate string leaves the caller's untouched on any failure, and checking the
  // whole at once keeps a character split between two reads from counting as invalid.
  std::string bytes;
  auto got = read_to_end(bytes);
  if (!got) return got;
  if (!platform::utf8::valid(bytes)) {
    return platform::fail(OsErrorKind::InvalidInput, "stream did not contain valid UTF-8");
  }
  out += bytes;
  return got;
}

// An empty buffer succeeds without a read. On failure the start of the buffer may already be
// overwritten, and those bytes are gone from the stream.
IoResult<void> Reader::read_exact(std::span<char> buffer) {
  while (!buffer.empty()) {
    auto got = read(buffer);
    if (!got) {
      if (got.error().kind == OsErrorKind::Interrupted) continue;
      return std::unexpected(got.error());
    }
    if (*got == 0) return std::unexpected(unexpected_end());
    buffer = buffer.subspan(*got);
  }
  return {};
}

IoResult<void> Upload::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    auto taken = write(bytes);
    if (!taken) {
      if (taken.error().kind == OsErrorKind::Interrupted) continue;
      return std::unexpected(taken.error());
    }
    // Taking nothing from a non-empty buffer is an error, since retrying could loop forever.
    if (*taken == 0) return platform::fail(OsErrorKind::Other, "failed to write whole buffer");
    bytes.remove_prefix(*taken);
  }
  return {};
}

IoResult<void> Upload::write_all_vectored(std::span<const std::string_view> buffers) {
  // The views are copied so that they can be shortened as bytes are taken; the bytes themselves
  // are not copied and must outlive the call.
  std::vector<std::string_view> left(buffers.begin(), buffers.end());
  std::size_t first = 0;
  while (first < left.size()) {
    // Skipping empty buffers ensures that the write below is offered at least one byte, so a zero
    // count really means no progress, and trailing empty buffers end in success.
    if (left[first].empty()) {
      ++first;
      continue;
    }
    auto taken = write_vectored(std::span<const std::string_view>(left).subspan(first));
    if (!taken) {
      if (taken.error().kind == OsErrorKind::Interrupted) continue;
      return std::unexpected(taken.error());
    }
    if (*taken == 0) return platform::fail(OsErrorKind::Other, "failed to write whole buffer");
    // Spends the count across the buffers: with "abc" and "defg" and 5 taken, "abc" uses 3, the
    // remaining 2 shorten the second to "fg", and the break keeps first on it for the next write.
    for (std::size_t n = *taken; n > 0 && first < left.size(); ++first) {
      if (n < left[first].size()) {
        left[first].remove_prefix(n);
        break;
      }
      n -= left[first].size();
    }
  }
  return {};
}

std::string byte_list(std::string_view bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ", ";
    // Without the cast, byte 0xE9 would print as -23 where char is signed, instead of 233.
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  out += "]";
  return out;
}

std::string debug_form(const ProviderId& id) {
  return "ProviderId(" + quoted_text(id.text) + ")";
}

std::string debug_form(const LocationId& id) {
  return "LocationId { provider: " + debug_form(id.provider) + ", opaque: " + byte_list(id.opaque) +
         " }";
}

std::string debug_form(const EntryId& id) {
  return "EntryId { location: " + debug_form(id.location) + ", opaque: " + byte_list(id.opaque) +
         " }";
}

std::string debug_form(ProviderErrorKind kind) {
  constexpr std::array<std::string_view, 9> names = {
      "Unavailable", "NotFound",    "PermissionDenied", "Unsupported", "InvalidInput",
      "Conflict",    "CrossDevice", "Interrupted",      "Other"};
  return std::string(names[static_cast<std::size_t>(kind)]);
}

std::string debug_form(const ProviderError& error) {
  return "ProviderError { kind: " + debug_form(error.kind) +
         ", message: " + quoted_text(error.message) + " }";
}

std::string debug_form(const ProviderLocation& location) {
  std::string capabilities = "[";
  for (std::size_t code = 0; code < kCapabilityNames.size(); ++code) {
    if (!location.capabilities.contains(static_cast<LocationCapability>(code))) continue;
    // A size above 1 means a name already follows the bracket, so the comma depends on what was
    // written and not on the code, which may have skipped some.
    if (capabilities.size() > 1) capabilities += ", ";
    capabilities += kCapabilityNames[code];
  }
  capabilities += "]";
  return "ProviderLocation { id: " + debug_form(location.id) +
         ", name: " + quoted_text(location.name) + ", display: " + quoted_text(location.display) +
         ", capabilities: " + capabilities + ", kind: " + std::string(kind_name(location.kind)) +
         " }";
}

std::string debug_form(const ProviderEntry& entry) {
  std::string modified = "None";
  if (entry.modified) {
    const auto since = entry.modified->time_since_epoch();
    // The count is from the epoch of the time's own clock, and is negative for earlier times.
    modified = "Some(" +
               std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) +
               "ns)";
  }
  return "ProviderEntry { size: " + optional_number(entry.size) + ", id: " + debug_form(entry.id) +
         ", display_name: " + quoted_text(entry.display_name) + ", name: " + byte_list(entry.name) +
         ", type_label: " + optional_text(entry.type_label) +
         ", permissions: " + optional_number(entry.permissions) + ", modified: " + modified +
         ", hidden: " + (entry.hidden ? "true" : "false") +
         ", kind: " + std::string(kind_name(entry.kind)) + " }";
}

// Having no roots is a success with an empty list, not an error.
ProviderResult<std::vector<ProviderLocation>> no_roots() {
  return std::vector<ProviderLocation>{};
}

}  // namespace provider
