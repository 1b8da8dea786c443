/*
 * Reads Amiga disk images: finds the partitions, opens OFS and FFS volumes, lists folders and
 * streams file contents. Numbers read from the image are checked against the volume's span before
 * the block is fetched, and sets of visited blocks stop chains that loop. The fs layer reports
 * plain text errors; the outer functions turn them into AmigaDiskError with a class and a message.
 * Cursors hold a bare pointer to their ImageBlockDevice, so the device must stay at its address
 * while a cursor is used. Partition tables, volume facts and listings pass through reused(), which
 * can answer repeated calls inside a job.
 */
#include "vessmer-file-manager/src/amiga_disk/amiga_disk.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/host_path/host_path.hpp"
#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"

namespace amiga_disk {
namespace {

using Block = std::array<char, block_size>;

// Block layout: big-endian 32-bit words; the offsets below are those of a 512-byte block.
constexpr std::uint32_t type_header = 2;
// Extension blocks carry this type, so read_header, which accepts type_header alone, cannot load
// them; next_data_block checks them itself.
constexpr std::uint32_t type_list = 16;
constexpr std::uint32_t type_data = 8;
// The secondary types are signed: folder kinds and the soft link are positive, files and file
// links negative, hence the reads through sword().
constexpr std::int32_t sec_root = 1;
constexpr std::int32_t sec_folder = 2;
constexpr std::int32_t sec_soft_link = 3;
constexpr std::int32_t sec_folder_link = 4;
constexpr std::int32_t sec_file = -3;
constexpr std::int32_t sec_file_link = -4;
constexpr std::size_t table_slots = 72;  // hash table and data-block table
// An OFS data block spends 24 bytes on its own header: 512 - 24 = 488. An FFS data block is all
// payload.
constexpr std::size_t ofs_payload = 488;
constexpr std::size_t folder_cap = 10'000;
// Seconds from 1970 to 1978, where Amiga dates start: 8 years with two leap days are 2,922 days,
// times 86,400.
constexpr std::int64_t amiga_epoch = 252'460'800;
constexpr std::size_t piece = 32'768;

// The bytes are read as unsigned and widened before the shift; a plain char of 0x80 or more could
// otherwise be sign-extended and spoil the higher bytes.
std::uint32_t word(const Block& b, std::size_t offset) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + offset;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
// Reinterprets the word as two's complement, so 0xFFFFFFFD becomes -3, which is sec_file.
std::int32_t sword(const Block& b, std::size_t offset) {
  return static_cast<std::int32_t>(word(b, offset));
}

// The checksum word is stored so that all 128 words add up to zero modulo 2^32; the unsigned
// wrap-around is part of the sum.
bool sums_to_zero(const Block& b) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < block_size; i += 4) sum += word(b, i);
  return sum == 0;
}

// The length byte comes from the image and is cut to `most`: a stored 200 with a limit of 30 gives
// 30 bytes. The caller picks offset and limit so that offset + 1 + most stays inside the block.
// The result is raw bytes, not UTF-8.
std::string bcpl_name(const Block& b, std::size_t offset, std::size_t most) {
  const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(b[offset]), most);
  return std::string(b.data() + offset + 1, length);
}

// `n` counts from the start of the volume, not of the image.
fs::FsResult<Block> read_block(const ImageBlockDevice& device, std::uint64_t n) {
  if (n >= device.span.count) return std::unexpected("block read error");
  const std::uint64_t image_block = device.span.start + n;
  // The first test catches a start + n that wrapped round. The second keeps the multiplication by
  // 512, which is 2^9, below 2^64.
  if (image_block < device.span.start || image_block >= (std::uint64_t{1} << 55))
    return std::unexpected("block read error");
  Block b{};
  if (!host_path::read_exact_at(device.file.get(), b, image_block * block_size))
    return std::unexpected("block read error");
  return b;
}

// A header block of the volume (root, folder, file or link), its number checked first.
fs::FsResult<Block> read_header(const ImageBlockDevice& device, std::uint32_t n) {
  // Zero means "no block" in the header fields and is the boot block's number, so it can never
  // name a header.
  if (n == 0 || n >= device.span.count) return std::unexpected("block out of range");
  auto b = read_block(device, n);
  if (!b) return b;
  if (word(*b, 0) != type_header) return std::unexpected("invalid block type");
  if (!sums_to_zero(*b)) return std::unexpected("checksum mismatch");
  return b;
}

// Offsets within a header block. off_name is the name's length byte, off_real the header a hard
// link stands for, off_chain the next entry in the same hash slot, and off_extension the block
// that continues a file's block table.
constexpr std::size_t off_size = 324, off_days = 420, off_minutes = 424, off_ticks = 428,
                      off_name = 432, off_real = 468, off_chain = 496, off_extension = 504,
                      off_secondary = 508;

// The pattern with each "{}" replaced by the next of the texts.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> texts) {
  std::string out;
  auto text = texts.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Inserted text is not scanned again, so a path that itself contains "{}" comes out unchanged
    // and does not use up the next text. A placeholder with no text left stays as it is.
    if (pattern.substr(i, 2) == "{}" && text != texts.end()) {
      out += *text++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

AmigaDiskError error(AmigaDiskErrorClass c, std::string message) {
  return AmigaDiskError{std::move(message), c};
}

AmigaDiskError host_error(const std::string& image, int errnum) {
  return error(AmigaDiskErrorClass::HostIo, fill("{}: {}", {image, platform::system_text(errnum)}));
}

// Only a tally that orders no other data, so relaxed atomic operations are enough.
std::atomic<std::uint64_t> reads{0};

// Inside a job, what an earlier call of the job read of the image under `key`, while the image
// is as it was then; else `read()` of it, kept for the job's later calls.
template <class T, class Read>
DiskResult<T> reused(const std::string& image, const std::string& key, Read&& read) {
  std::optional<image_reuse::FileStamp> before;
  if (image_reuse::in_job()) {
    // The stamp is taken before the read, so a kept result is tied to the state the read started
    // from and not to one that a writer left behind meanwhile. Outside a job, or without a stamp,
    // nothing is looked up or kept.
    before = image_reuse::stamp_of(image);
    if (before) {
      if (auto kept = image_reuse::find<T>(image, key, *before)) return *kept;
    }
  }
  reads.fetch_add(1, std::memory_order_relaxed);
  DiskResult<T> result = read();
  // Errors are not kept, so a later call reads the image again.
  if (result && before) image_reuse::keep(image, key, *before, std::make_shared<const T>(*result));
  return result;
}

// Declared here because the public functions that wrap them in reused() come before their
// definitions.
DiskResult<std::optional<std::vector<AmigaPartition>>> read_partition_table_now(
    const std::string& image);
DiskResult<std::vector<AmigaDirEntry>> list_folder_now(const std::string& image, VolumeSpan span,
                                                       std::uint32_t folder);

// The colons keep different spans apart: start 1 with count 23 gives "volume:1:23", start 12 with
// count 3 gives "volume:12:3".
std::string span_key(std::string_view what, VolumeSpan span) {
  return std::string(what) + ":" + std::to_string(span.start) + ":" + std::to_string(span.count);
}

// Bit 0 selects FFS. Bit 1 or bit 2 gives INTL, since a directory-cache volume is international
// too. Flags 3 read "FFS+INTL", flags 5 "FFS+INTL+DIRCACHE".
std::string label_of(std::uint8_t flags) {
  std::string label = (flags & 1) != 0 ? "FFS" : "OFS";
  if ((flags & 6) != 0) label += "+INTL";
  if ((flags & 4) != 0) label += "+DIRCACHE";
  return label;
}

}  // namespace

// A Latin-1 byte equals its Unicode code point, so bytes from 0x80 up become two UTF-8 bytes: 0xE9
// gives 0xC3 0xA9. No input can fail.
std::string latin1_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// --- the file system --------------------------------------------------------------------------

namespace fs {

// Checks the boot block, then the root block, and returns the facts by value. The Volume keeps no
// pointer to the device, so the device may be moved afterwards.
FsResult<Volume> open(const ImageBlockDevice& device) {
  auto boot = read_block(device, 0);
  if (!boot) return std::unexpected(boot.error());
  if (std::memcmp(boot->data(), "DOS", 3) != 0)
    return std::unexpected("invalid DOS type signature");
  const auto flags = static_cast<std::uint8_t>((*boot)[3]);
  // The fourth byte holds three flag bits, so 7 is the highest value accepted.
  if (flags > 7) return std::unexpected("invalid DOS type signature");
  if ((*boot)[12] != 0) {
    // Boot code is there: the two boot blocks' words must add up, with carries wrapped round,
    // to all ones.
    auto second = read_block(device, 1);
    if (!second) return std::unexpected(second.error());
    std::uint32_t sum = 0;
    for (const Block* b : {&*boot, &*second}) {
      for (std::size_t i = 0; i < block_size; i += 4) {
        const std::uint32_t before = sum;
        sum += word(*b, i);
        // A sum smaller than before has wrapped, and the carry goes back in at the bottom:
        // 0xFFFFFFFF + 2 wraps to 1 and becomes 2.
        if (sum < before) ++sum;
      }
    }
    if (sum != 0xFFFFFFFFu) return std::unexpected("checksum mismatch");
  }
  std::uint64_t root = word(*boot, 8);
  // Without a stored root number the root is taken from the middle of the volume: block 880 of a
  // floppy's 1,760.
  if (root == 0) root = device.span.count / 2;
  // The number is still 64 bits wide here. Half of a huge span can exceed 32 bits and would be cut
  // to a wrong block by the cast below.
  if (root >= device.span.count || root > 0xFFFFFFFFu) return std::unexpected("block out of range");
  auto block = read_header(device, static_cast<std::uint32_t>(root));
  if (!block) return std::unexpected(block.error());
  if (sword(*block, off_secondary) != sec_root) return std::unexpected("invalid secondary type");
  return Volume{flags, static_cast<std::uint32_t>(root), bcpl_name(*block, off_name, 30)};
}

// Accepts the root, a folder or a hard link to a folder, and copies the used hash slots out of the
// header. The cursor stores the device's address, so the device must outlive it and must not move.
FsResult<FolderCursor> FolderCursor::open(const ImageBlockDevice& device, std::uint32_t header) {
  auto block = read_header(device, header);
  if (!block) return std::unexpected(block.error());
  const std::int32_t secondary = sword(*block, off_secondary);
  if (secondary == sec_folder_link) {
    // A hard link to a folder lists the folder it stands for.
    const std::uint32_t real = word(*block, off_real);
    // One step only: the target has to be a real folder, not another link, so links cannot form a
    // loop here.
    block = read_header(device, real);
    if (!block) return std::unexpected(block.error());
    if (sword(*block, off_secondary) != sec_folder) return std::unexpected("not a directory");
  } else if (secondary != sec_root && secondary != sec_folder) {
    return std::unexpected("not a directory");
  }
  FolderCursor cursor;
  cursor.device_ = &device;
  for (std::size_t i = 0; i < table_slots; ++i) {
    const std::uint32_t n = word(*block, 24 + 4 * i);
    // Empty slots are dropped now, so next() can treat a zero chain as the sign to take the next
    // slot.
    if (n != 0) cursor.slots_.push_back(n);
  }
  return cursor;
}

// Walks slot by slot and, within a slot, along the chain of entries sharing it, so entries come in
// hash order, not by name. An empty optional marks the end; an error means that an entry or its
// chain could not be read.
FsResult<std::optional<RawEntry>> FolderCursor::next() {
  if (chain_ == 0) {
    if (slot_ == slots_.size()) return std::optional<RawEntry>{};
    chain_ = slots_[slot_++];
  }
  // Tested only once another entry is known to follow, so a folder of exactly 10,000 entries still
  // ends normally and the next one fails.
  if (yielded_ == folder_cap) return std::unexpected("invalid filesystem state");
  const std::uint32_t at = chain_;
  auto block = read_header(*device_, at);
  if (!block) return std::unexpected(block.error());
  RawEntry entry;
  entry.block = at;
  entry.name = bcpl_name(*block, off_name, 30);
  entry.days = sword(*block, off_days);
  entry.minutes = sword(*block, off_minutes);
  entry.ticks = sword(*block, off_ticks);
  switch (sword(*block, off_secondary)) {
    case sec_root:
      entry.type = EntryType::Root;
      break;
    case sec_folder:
      entry.type = EntryType::Folder;
      break;
    case sec_soft_link:
      entry.type = EntryType::SoftLink;
      break;
    case sec_folder_link:
      entry.type = EntryType::FolderLink;
      break;
    case sec_file:
      entry.type = EntryType::File;
      entry.size = word(*block, off_size);
      break;
    // The size is taken from the file the link stands for. entry.block stays the link's own
    // header, which FileCursor::open resolves again when the file is read.
    case sec_file_link: {
      entry.type = EntryType::FileLink;
      auto real = read_header(*device_, word(*block, off_real));
      if (!real) return std::unexpected(real.error());
      if (sword(*real, off_secondary) != sec_file) return std::unexpected("not a file");
      entry.size = word(*real, off_size);
      break;
    }
    default:
      return std::unexpected("invalid secondary type");
  }
  // A chain that comes back to a block it passed ends there; the entry itself still goes out
  // once more so that the folder's caller sees the loop.
  chain_ = seen_.insert(at).second ? word(*block, off_chain) : 0;
  ++yielded_;
  return std::optional<RawEntry>(std::move(entry));
}

// `ffs` must match the volume's flag bit 0, because the two layouts place payload differently and
// load_next has no other way to tell them apart.
FsResult<FileCursor> FileCursor::open(const ImageBlockDevice& device, std::uint32_t header,
                                      bool ffs) {
  auto block = read_header(device, header);
  if (!block) return std::unexpected(block.error());
  std::uint32_t at = header;
  if (sword(*block, off_secondary) == sec_file_link) {
    at = word(*block, off_real);
    block = read_header(device, at);
    if (!block) return std::unexpected(block.error());
  }
  if (sword(*block, off_secondary) != sec_file) return std::unexpected("not a file");
  FileCursor cursor;
  cursor.device_ = &device;
  cursor.ffs_ = ffs;
  // The real file's header, not the link's: OFS data blocks name the header they belong to, and
  // load_next compares it with this.
  cursor.header_ = at;
  cursor.size_ = word(*block, off_size);
  cursor.visited_.push_back(at);
  // The header counts as visited, so a table entry pointing back at it is refused as a repeat.
  cursor.seen_.insert(at);
  // The table is stored backwards, with the first data block in the last slot at offset 308.
  // Turning it round makes table_[0] the file's first block.
  for (std::size_t i = 0; i < table_slots; ++i)
    cursor.table_.push_back(word(*block, 24 + 4 * (table_slots - 1 - i)));
  cursor.table_used_ = 0;
  cursor.extension_ = word(*block, off_extension);
  cursor.block_.assign(block_size, 0);
  return cursor;
}

// Returns the number of the file's next data block in file order. A file of 100 blocks takes 72
// from its header and 28 from one extension block.
FsResult<std::uint32_t> FileCursor::next_data_block() {
  // The extension is loaded only when a 73rd block is asked for, so a file of exactly 72 blocks
  // never needs one.
  if (table_used_ == table_slots) {
    // The next 72 data blocks are listed by the next extension block.
    if (extension_ == 0) return std::unexpected("invalid data block sequence");
    if (extension_ >= device_->span.count) return std::unexpected("block out of range");
    // Extension and data blocks share one set, so a chain of extensions that loops ends with an
    // error instead of running on.
    if (!seen_.insert(extension_).second) return std::unexpected("invalid filesystem state");
    visited_.push_back(extension_);
    auto block = read_block(*device_, extension_);
    if (!block) return std::unexpected(block.error());
    if (word(*block, 0) != type_list) return std::unexpected("invalid block type");
    if (!sums_to_zero(*block)) return std::unexpected("checksum mismatch");
    // An extension block carries the file's secondary type, here compared as sec_file even when
    // the reading began at a link.
    if (sword(*block, off_secondary) != sec_file) return std::unexpected("invalid secondary type");
    for (std::size_t i = 0; i < table_slots; ++i)
      table_[i] = word(*block, 24 + 4 * (table_slots - 1 - i));
    table_used_ = 0;
    extension_ = word(*block, off_extension);
  }
  const std::uint32_t n = table_[table_used_++];
  // read() asks for a block only while bytes are missing, so an empty slot here means the table is
  // shorter than the file's size.
  if (n == 0) return std::unexpected("invalid data block sequence");
  if (n >= device_->span.count) return std::unexpected("block out of range");
  if (!seen_.insert(n).second) return std::unexpected("invalid data block sequence");
  visited_.push_back(n);
  return n;
}

// Fills the buffer across as many blocks as needed. Zero means the end of the file or an empty
// buffer.
FsResult<std::size_t> FileCursor::read(std::span<char> buffer) {
  if (failed_) return std::unexpected(*failed_);
  std::size_t placed = 0;
  while (placed < buffer.size() && position_ < size_) {
    if (block_offset_ == block_length_) {
      if (auto loaded = load_next(); !loaded) {
        // The bytes before the fault go out first; the fault stays for every later read.
        failed_ = loaded.error();
        // For a 700-byte OFS file with full blocks whose second block is bad, a large buffer first
        // gets 488 bytes; the next call gets the error.
        if (placed > 0) return placed;
        return std::unexpected(*failed_);
      }
    }
    // load_next has already cut block_length_ to what is left of the file, so this cannot carry
    // position_ past size_.
    const std::size_t take = std::min(buffer.size() - placed, block_length_ - block_offset_);
    std::memcpy(buffer.data() + placed, block_.data() + block_offset_, take);
    placed += take;
    block_offset_ += take;
    position_ += static_cast<std::uint32_t>(take);
  }
  return placed;
}

// `n` must be the number next_data_block just returned: the search for a run starts from its place
// in the table, table_used_ - 1.
FsResult<Block> FileCursor::data_block(std::uint32_t n) {
  // The comparison comes first so that the unsigned subtraction cannot wrap.
  if (n >= ahead_first_ && n - ahead_first_ < ahead_count_) {
    Block b;
    std::memcpy(b.data(), ahead_.data() + (n - ahead_first_) * block_size, block_size);
    return b;
  }
  // The blocks the table names next, as far as they follow on from this one, come in the same
  // read: a file written in one go lies in runs of blocks.
  std::size_t run = 1;
  // With 900, 901, 902, 950 next in the table, the run is 3. It also stops at the end of this
  // table, at the end of the volume and at max_ahead. Blocks read ahead are raw; each is checked
  // when its own turn comes.
  while (run < max_ahead && table_used_ - 1 + run < table_slots &&
         table_[table_used_ - 1 + run] == n + run && n + run < device_->span.count)
    ++run;
  if (run > 1) {
    ahead_.resize(run * block_size);
    const std::uint64_t at = (device_->span.start + n) * block_size;
    if (host_path::read_exact_at(device_->file.get(), ahead_, at)) {
      ahead_first_ = n;
      ahead_count_ = run;
      // The block now lies in the read-ahead window, so this call returns from the first branch
      // and goes no deeper.
      return data_block(n);
    }
    ahead_count_ = 0;  // a short image: each block on its own, as far as it goes
  }
  return read_block(*device_, n);
}

// Makes the next block's payload current. 1,000 bytes in full blocks arrive as 512 + 488 under FFS
// and as 488 + 488 + 24 under OFS.
FsResult<void> FileCursor::load_next() {
  auto n = next_data_block();
  if (!n) return std::unexpected(n.error());
  auto block = data_block(*n);
  if (!block) return std::unexpected(block.error());
  ++sequence_;
  const std::uint32_t left = size_ - position_;
  block_offset_ = 0;
  if (ffs_) {
    // An FFS data block has no header or checksum, so there is nothing to check; the last block's
    // unused tail is cut off by block_length_.
    std::memcpy(block_.data(), block->data(), block_size);
    block_length_ = std::min<std::uint32_t>(left, block_size);
    return {};
  }
  if (word(*block, 0) != type_data) return std::unexpected("invalid block type");
  if (!sums_to_zero(*block)) return std::unexpected("checksum mismatch");
  const std::uint32_t length = word(*block, 12);
  // The block must name this file's header and carry the expected running number, which catches a
  // table that points into another file or mixes up the order. The length may not exceed the
  // payload area, nor what the file still lacks, which keeps the copy below in bounds.
  if (word(*block, 4) != header_ || word(*block, 8) != sequence_ || length == 0 ||
      length > ofs_payload || length > left)
    return std::unexpected("invalid data block sequence");
  std::memcpy(block_.data(), block->data() + 24, length);
  block_length_ = length;
  return {};
}

}  // namespace fs

// --- the image --------------------------------------------------------------------------------

DiskResult<ImageBlockDevice> open_host_file(const std::string& image, VolumeSpan span) {
  // Symbolic links are followed to a regular file. The span is stored as given; read_block holds
  // block numbers against it at every read.
  auto file = platform::files::open_regular(image, platform::files::Links::Follow);
  if (!file) {
    // The platform's message names the path already; keep only the system's own text.
    std::string text = file.error().message;
    // Both trims depend on the exact wording of the platform's message. Text in another form
    // passes through whole, and the path then appears twice.
    if (const std::string head = "cannot open " + image + ": "; text.starts_with(head))
      text.erase(0, head.size());
    if (const std::string tail = ": " + image; text.ends_with(tail))
      text.erase(text.size() - tail.size());
    return std::unexpected(error(AmigaDiskErrorClass::HostIo, fill("{}: {}", {image, text})));
  }
  return ImageBlockDevice{std::move(*file), span};
}

// Counts the reads that reused() had to make itself, failed ones included; answers from kept
// results are not counted.
std::uint64_t layout_reads() {
  return reads.load(std::memory_order_relaxed);
}

// Three outcomes: an error, an empty optional when the image has no partition table, or the list,
// which is empty when the table names no partition.
DiskResult<std::optional<std::vector<AmigaPartition>>> read_partition_table(
    const std::string& image) {
  return reused<std::optional<std::vector<AmigaPartition>>>(
      image, "partitions", [&] { return read_partition_table_now(image); });
}

namespace {
DiskResult<std::optional<std::vector<AmigaPartition>>> read_partition_table_now(
    const std::string& image) {
  auto device = open_host_file(image, {});
  if (!device) return std::unexpected(device.error());
  struct stat st {};
  if (::fstat(device->file.get(), &st) != 0) return std::unexpected(host_error(image, errno));
  const auto length = static_cast<std::uint64_t>(st.st_size);
  if (length < 1024)
    return std::unexpected(error(AmigaDiskErrorClass::Unreadable,
                                 fill("{} is too small to be an Amiga disk image.", {image})));
  // The span is set after the length is known and covers the whole image. Division drops a
  // trailing partial block.
  device->span = VolumeSpan{0, length / block_size};
  std::optional<Block> rdsk;
  // The table's header may lie in any of the first 16 blocks. A block that cannot be read is
  // passed over, so an image shorter than that is not an error here.
  for (std::uint64_t n = 0; n < 16 && !rdsk; ++n) {
    auto b = read_block(*device, n);
    if (b && std::memcmp(b->data(), "RDSK", 4) == 0) rdsk = *b;
  }
  if (!rdsk) return std::optional<std::vector<AmigaPartition>>{};
  std::vector<AmigaPartition> partitions;
  std::unordered_set<std::uint32_t> seen;
  // Both 0 and 0xFFFFFFFF end the list. The set of visited blocks ends a list that loops.
  for (std::uint32_t at = word(*rdsk, 28); at != 0 && at != 0xFFFFFFFFu;) {
    if (!seen.insert(at).second)
      return std::unexpected(
          error(AmigaDiskErrorClass::Damaged, "The partition table refers back to itself."));
    auto b = read_block(*device, at);
    if (!b)
      return std::unexpected(
          error(AmigaDiskErrorClass::Damaged, "The partition table points outside the image."));
    if (std::memcmp(b->data(), "PART", 4) != 0)
      return std::unexpected(error(AmigaDiskErrorClass::Damaged,
                                   "The partition table points at something that is not a "
                                   "partition."));
    AmigaPartition part;
    part.name = latin1_text(bcpl_name(*b, 36, 31));
    const std::uint32_t words = word(*b, 132), surfaces = word(*b, 140), sectors = word(*b, 144),
                        per_track = word(*b, 148), low = word(*b, 164), high = word(*b, 168);
    part.dos_type.assign(b->data() + 192, 4);
    // Checked before the arithmetic: with high below low the unsigned difference would wrap to a
    // huge count.
    if (surfaces == 0 || per_track == 0 || high < low)
      return std::unexpected(
          error(AmigaDiskErrorClass::Damaged,
                fill("Partition '{}' describes an impossible geometry.", {part.name})));
    // With 2 surfaces, 11 blocks per track and cylinders 2 to 81, a cylinder has 22 blocks, the
    // partition starts at block 44 and has 80 * 22 = 1,760 blocks.
    const std::uint64_t per_cylinder = std::uint64_t{surfaces} * per_track;
    part.start = std::uint64_t{low} * per_cylinder;
    part.count = (std::uint64_t{high} - low + 1) * per_cylinder;
    // The size is stored in 32-bit words, so 128 words make 512 bytes. Zero sectors per block
    // count as one.
    part.block_size = std::max<std::uint32_t>(sectors, 1) * words * 4;
    partitions.push_back(std::move(part));
    at = word(*b, 16);
  }
  return std::optional<std::vector<AmigaPartition>>(std::move(partitions));
}
}  // namespace

// Three blocks are the least that can hold the two boot blocks and a root.
DiskResult<AmigaVolume> open_volume(const std::string& image, VolumeSpan span) {
  if (span.count < 3)
    return std::unexpected(
        error(AmigaDiskErrorClass::Unreadable, "The volume is too small to hold a filesystem."));
  auto device = open_host_file(image, span);
  if (!device) return std::unexpected(device.error());
  auto volume = fs::open(*device);
  if (!volume)
    return std::unexpected(error(AmigaDiskErrorClass::Unreadable,
                                 fill("{} does not contain an Amiga filesystem we can read ({}).",
                                      {image, volume.error()})));
  return AmigaVolume{std::move(*device), latin1_text(volume->name), label_of(volume->flags),
                     volume->root, volume->flags};
}

// Returns the facts without the open file, so that a kept result holds no descriptor.
DiskResult<VolumeFacts> describe_volume(const std::string& image, VolumeSpan span) {
  return reused<VolumeFacts>(image, span_key("volume", span), [&]() -> DiskResult<VolumeFacts> {
    auto volume = open_volume(image, span);
    if (!volume) return std::unexpected(volume.error());
    return VolumeFacts{std::move(volume->name), std::move(volume->label), volume->root_block,
                       volume->dos_flags};
  });
}

DiskResult<std::vector<AmigaDirEntry>> list_folder(const std::string& image, VolumeSpan span,
                                                   std::uint32_t folder) {
  return reused<std::vector<AmigaDirEntry>>(image,
                                            span_key("folder", span) + ":" + std::to_string(folder),
                                            [&] { return list_folder_now(image, span, folder); });
}

namespace {
DiskResult<std::vector<AmigaDirEntry>> list_folder_now(const std::string& image, VolumeSpan span,
                                                       std::uint32_t folder) {
  auto volume = open_volume(image, span);
  if (!volume) return std::unexpected(volume.error());
  if (auto again = fs::open(volume->device); !again)
    return std::unexpected(error(AmigaDiskErrorClass::Unreadable, std::string(again.error())));
  // The cursor points at volume->device, so `volume` has to live until the listing is finished.
  auto cursor = fs::FolderCursor::open(volume->device, folder);
  if (!cursor)
    return std::unexpected(error(AmigaDiskErrorClass::Damaged,
                                 fill("This folder cannot be read ({}).", {cursor.error()})));
  std::vector<AmigaDirEntry> entries;
  std::unordered_set<std::uint32_t> yielded;
  for (;;) {
    auto next = cursor->next();
    if (!next)
      return std::unexpected(error(AmigaDiskErrorClass::Damaged,
                                   fill("This folder stops being readable ({}).", {next.error()})));
    if (!*next) break;
    fs::RawEntry& raw = **next;
    if (!yielded.insert(raw.block).second)
      return std::unexpected(error(AmigaDiskErrorClass::Damaged,
                                   "This folder lists the same block twice; the image is "
                                   "damaged."));
    AmigaDirEntry entry;
    switch (raw.type) {
      case fs::EntryType::Root:
      case fs::EntryType::Folder:
      case fs::EntryType::FolderLink:
        entry.entry_class = AmigaEntryClass::FolderLike;
        break;
      case fs::EntryType::File:
      case fs::EntryType::FileLink:
        entry.entry_class = AmigaEntryClass::FileLike;
        entry.size = raw.size;
        break;
      case fs::EntryType::SoftLink:
        entry.entry_class = AmigaEntryClass::SoftLink;
        break;
    }
    // Widened to 64 bits because days in seconds outgrow 32 bits. Day 5,000, minute 60, tick 100
    // gives 432,003,602 seconds, or 684,464,402 in Unix time.
    const std::int64_t seconds = std::int64_t{raw.days} * 86'400 + std::int64_t{raw.minutes} * 60 +
                                 std::int64_t{raw.ticks} / 50;
    // Dates that fall before the second after the Unix epoch leave `modified` unset.
    if (const std::int64_t unix_time = seconds + amiga_epoch; unix_time >= 1)
      entry.modified = unix_time;
    // The readable name is made before the raw bytes are moved away. The raw bytes are kept
    // because find_entry matches on them.
    entry.name = latin1_text(raw.name);
    entry.raw_name = std::move(raw.name);
    entry.block = raw.block;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

// Compares raw bytes exactly, with upper and lower case distinct, and returns the first match. It
// goes through the whole listing, so any damage in the folder is reported instead of the entry.
DiskResult<AmigaDirEntry> find_entry(const std::string& image, VolumeSpan span,
                                     std::uint32_t folder, std::string_view raw_name) {
  auto entries = list_folder(image, span, folder);
  if (!entries) return std::unexpected(entries.error());
  for (AmigaDirEntry& entry : *entries)
    if (entry.raw_name == raw_name) return std::move(entry);
  return std::unexpected(error(AmigaDiskErrorClass::Missing,
                               fill("'{}' is no longer in this folder.", {latin1_text(raw_name)})));
}

// Components are raw names as in raw_name, at most 64 of them; none at all gives the root. For a
// link to a folder the link's own block is carried on, and FolderCursor::open resolves it at the
// next step.
DiskResult<std::uint32_t> walk_path(const std::string& image, VolumeSpan span, std::uint32_t root,
                                    std::span<const std::string> components) {
  if (components.size() >= 65)
    return std::unexpected(
        error(AmigaDiskErrorClass::Damaged, "This folder is nested too deeply to open."));
  std::uint32_t current = root;
  for (const std::string& component : components) {
    auto entry = find_entry(image, span, current, component);
    if (!entry) return std::unexpected(entry.error());
    if (entry->entry_class != AmigaEntryClass::FolderLike)
      return std::unexpected(
          error(AmigaDiskErrorClass::Missing, fill("'{}' is not a folder.", {entry->name})));
    current = entry->block;
  }
  return current;
}

// --- streaming --------------------------------------------------------------------------------

void stream_file(const std::string& image, VolumeSpan span, std::uint32_t header,
                 platform::UniqueFd pipe) {
  auto device = open_host_file(image, span);
  if (!device) return;
  stream_file(std::move(*device), header, std::move(pipe));
}

// Errors are not reported here. Returning closes the pipe, the reader sees the end of the stream,
// and AmigaFileReader::delivered() finds that bytes are missing.
void stream_file(ImageBlockDevice device, std::uint32_t header, platform::UniqueFd pipe) {
  auto volume = fs::open(device);
  if (!volume) return;
  auto file = fs::FileCursor::open(device, header, (volume->flags & 1) != 0);
  if (!file) return;
  std::vector<char> buffer(piece, 0);
  for (;;) {
    auto n = file->read(buffer);
    if (!n || *n == 0) return;
    // A pipe may take only part of the data, so the rest is offered again from where the write
    // stopped.
    for (std::size_t written = 0; written < *n;) {
      const ssize_t w = ::write(pipe.get(), buffer.data() + written, *n - written);
      if (w < 0) {
        if (errno == EINTR) continue;
        return;  // the reader has gone
      }
      written += static_cast<std::size_t>(w);
    }
  }
}

// The image stays open for the cursor, at an address that moves with neither.
struct AmigaFileReader::InPlace {
  std::unique_ptr<ImageBlockDevice> device;
  // Declared after the device it points to, so it is destroyed first.
  std::optional<fs::FileCursor> cursor;
  bool ended = false;  // the cursor failed: the stream ends there, as the worker's pipe would
};

// Opens the image and checks volume and file header before any stream exists, so these failures
// come back as errors here. Inside a job the reader pulls from the cursor directly; otherwise a
// worker thread fills a pipe. Both ways end in delivered(), which judges whether the file was
// whole.
DiskResult<AmigaFileReader> open_file_stream(const std::string& image, VolumeSpan span,
                                             const AmigaDirEntry& entry) {
  auto opened = open_host_file(image, span);
  if (!opened) return std::unexpected(opened.error());
  // The state before the first block is read; the end of the file compares it again.
  AmigaFileReader::Watched watched;
  struct stat info {};
  if (::fstat(opened->file.get(), &info) != 0) return std::unexpected(host_error(image, errno));
  watched.opened = image_reuse::stamp_from(info);
  // A descriptor of its own, since the first one moves on with the device. It still refers to the
  // file that was opened, even if the path has been given to another file by then.
  watched.image = platform::UniqueFd(::fcntl(opened->file.get(), F_DUPFD_CLOEXEC, 0));
  if (!watched.image) return std::unexpected(host_error(image, errno));
  // On the heap, so that the cursor's pointer stays valid when ownership passes to InPlace.
  auto device = std::make_unique<ImageBlockDevice>(std::move(*opened));
  auto volume = fs::open(*device);
  if (!volume)
    return std::unexpected(error(AmigaDiskErrorClass::Unreadable, std::string(volume.error())));
  // On the worker's path this cursor serves only as a check. The device is moved out from under it
  // into the thread, where stream_file opens a new one.
  auto file = fs::FileCursor::open(*device, entry.block, (volume->flags & 1) != 0);
  if (!file)
    return std::unexpected(error(AmigaDiskErrorClass::Missing,
                                 fill("This file cannot be read ({}).", {file.error()})));
  if (image_reuse::in_job()) {
    // A job reads its files one after another on its own thread: a thread per file would only
    // add its start and the pipe's hand-over to every file.
    auto in_place = std::make_shared<AmigaFileReader::InPlace>();
    in_place->device = std::move(device);
    in_place->cursor.emplace(std::move(*file));
    return AmigaFileReader(entry.name, std::move(in_place), entry.size.value_or(0),
                           std::move(watched));
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(host_error(image, errno));
  platform::UniqueFd read_end(ends[0]);
  // Moved into the worker so that no second write end stays open in this reader; while one did,
  // reading would wait for more instead of reaching the end.
  platform::UniqueFd write_end(ends[1]);
  try {
    // The worker reads the file the opening checked, through the descriptor it opened.
    std::thread worker(
        [device = std::move(*device), header = entry.block, pipe = std::move(write_end)]() mutable {
          // A write into a pipe whose reader has gone must fail with EPIPE, not end the program.
          sigset_t block_pipe;
          // The signal mask belongs to the thread, so the rest of the program keeps its own
          // handling of SIGPIPE.
          sigemptyset(&block_pipe);
          sigaddset(&block_pipe, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &block_pipe, nullptr);
          // Linux allows 15 characters and the terminating null; this name uses all 15.
          pthread_setname_np(pthread_self(), "amiga-image-rea");
          stream_file(std::move(device), header, std::move(pipe));
        });
    // Nobody joins the worker. It owns its device and pipe end, and stops at the end of the file,
    // at an error, or when a write fails because the reader has closed its end.
    worker.detach();
  } catch (const std::system_error& e) {
    return std::unexpected(host_error(image, e.code().value()));
  }
  return AmigaFileReader(entry.name, std::move(read_end), entry.size.value_or(0),
                         std::move(watched));
}

// A fault in the cursor counts as the end of the stream, so both ways leave it to delivered() to
// report the shortfall.
provider::IoResult<std::size_t> AmigaFileReader::read(std::span<char> buffer) {
  if (in_place_) {
    std::size_t n = 0;
    // An empty buffer must not reach the cursor, and `ended` keeps a failed one from being asked
    // again.
    if (!in_place_->ended && !buffer.empty()) {
      auto got = in_place_->cursor->read(buffer);
      if (got) {
        n = *got;
      } else {
        in_place_->ended = true;
      }
    }
    return delivered(n, buffer.empty());
  }
  ssize_t n;
  do {
    n = ::read(pipe_.get(), buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return platform::os_fail(errno, "cannot read " + name_);
  return delivered(static_cast<std::size_t>(n), buffer.empty());
}

// After a read of n bytes: those bytes, or at the stream's end whether the file was whole.
provider::IoResult<std::size_t> AmigaFileReader::delivered(std::size_t n, bool empty_buffer) {
  // Zero bytes for an empty buffer do not mean the end, so the final checks are left for a later
  // read.
  if (n > 0 || empty_buffer) {
    delivered_ += static_cast<std::uint64_t>(n);
    return n;
  }
  // The image's state is compared before the length, so a file cut short by a change to the image
  // is reported as a change and not as damage.
  struct stat now {};
  if (::fstat(watched_.image.get(), &now) != 0 ||
      !image_reuse::same_file_state(watched_.opened, image_reuse::stamp_from(now)))
    return platform::fail(platform::OsErrorKind::Other, "the image changed during the copy");
  // With 1,000 bytes expected and 488 delivered, the message below reads "stops after 488 of 1000
  // bytes".
  if (delivered_ == expected_) return std::size_t{0};
  return platform::fail(platform::OsErrorKind::Other,
                        fill("'{}' stops after {} of {} bytes; the image is damaged.",
                             {name_, std::to_string(delivered_), std::to_string(expected_)}));
}

}  // namespace amiga_disk
