// A small writer of Amiga floppy and hard-disk images for the tests: OFS and FFS volumes with
// folders, files (extension blocks past 72 data blocks), hard and soft links, and a Rigid Disk
// Block with partitions. Every block it writes carries a correct checksum, so a test damages
// an image on purpose with poke and reseal.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace amiga_fixture {

// Builds a disk image in one byte vector, which tests save to a file or copy into a larger image.
// Volume puts the root block in the middle and the bitmap right after it. The folder, file and
// link methods claim blocks through alloc, fill in a header and hook it into the parent's hash
// table, returning a block number that can serve as a later parent or target. Checksums and bitmap
// stay stale until reseal computes them, so it must follow the last change. write_rdsk works apart
// from Volume, writing partition blocks straight into a caller's vector.
inline constexpr std::size_t bs = 512;

// Words are stored highest byte first, whatever the host's byte order: 0x444F5301 goes out as 44
// 4F 53 01.
inline void put_word(std::vector<char>& image, std::size_t at, std::uint32_t value) {
  image[at] = static_cast<char>(value >> 24);
  image[at + 1] = static_cast<char>(value >> 16);
  image[at + 2] = static_cast<char>(value >> 8);
  image[at + 3] = static_cast<char>(value);
}
inline std::uint32_t get_word(const std::vector<char>& image, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(image.data()) + at;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

inline void save(const std::string& path, const std::vector<char>& image) {
  std::ofstream(path, std::ios::binary)
      .write(image.data(), static_cast<std::streamsize>(image.size()));
}

class Volume {
 public:
  // flags: bit 0 FFS, bit 1 international names, bit 2 directory cache.
  explicit Volume(std::uint8_t flags, std::uint32_t blocks = 1760,
                  std::string_view name = "Fixture")
      : flags_(flags), image_(std::size_t{blocks} * bs, 0), root_(blocks / 2), next_(root_ + 2) {
    // With the default 1760 blocks the root is 880, the bitmap 881, and the search for free blocks
    // starts at 882.
    std::memcpy(image_.data(), "DOS", 3);
    image_[3] = static_cast<char>(flags);
    put_word(image_, 8, root_);
    header(root_, 1, name, 0);
    put_word(image_, at(root_, 312), 0xFFFFFFFFu);  // the bitmap is valid
    put_word(image_, at(root_, 316), root_ + 1);
    used_.assign(blocks, false);
    // Blocks 0 and 1 count as taken, so alloc never hands out block 0 and file can use 0 to mean
    // that there is no previous block.
    used_[0] = used_[1] = used_[root_] = used_[root_ + 1] = true;
  }

  [[nodiscard]] std::uint32_t root() const { return root_; }
  std::vector<char>& bytes() { return image_; }

  std::uint32_t folder(std::uint32_t parent, std::string_view name) {
    const std::uint32_t b = alloc();
    header(b, 2, name, parent);
    link_into(parent, b, name);
    return b;
  }

  std::uint32_t file(std::uint32_t parent, std::string_view name, std::string_view data) {
    const std::uint32_t h = alloc();
    header(h, static_cast<std::uint32_t>(-3), name, parent);
    put_word(image_, at(h, 324), static_cast<std::uint32_t>(data.size()));
    // An OFS data block gives 24 of its 512 bytes to a header of its own, leaving 488; an FFS data
    // block is all payload.
    const std::size_t payload = ffs() ? bs : 488;
    std::uint32_t table = h, in_table = 0, previous = 0, sequence = 0;
    // Empty data never enters the loop, so such a file is a header with size 0 and no data blocks.
    for (std::size_t off = 0; off < data.size(); off += payload) {
      // One table holds 72 pointers. On FFS, 40 KiB takes 80 data blocks: 72 are listed in the
      // header and 8 in one extension block, chained from the table before it at offset 504.
      if (in_table == 72) {
        const std::uint32_t ext = alloc();
        put_word(image_, at(ext, 0), 16);
        put_word(image_, at(ext, 4), ext);
        put_word(image_, at(ext, 500), h);
        put_word(image_, at(ext, 508), static_cast<std::uint32_t>(-3));
        put_word(image_, at(table, 504), ext);
        sealed_.push_back(ext);
        table = ext;
        in_table = 0;
      }
      const std::uint32_t d = alloc();
      const std::size_t n = std::min(payload, data.size() - off);
      // Pointers fill the table from its end downward: the first lands at 308, the seventy-second
      // at 308 - 4 * 71 = 24. The count goes up only after the slot has been used.
      put_word(image_, at(table, 308 - 4 * in_table), d);
      put_word(image_, at(table, 8), ++in_table);
      if (sequence == 0) put_word(image_, at(h, 16), d);
      ++sequence;
      if (ffs()) {
        std::memcpy(image_.data() + at(d, 0), data.data() + off, n);
      } else {
        put_word(image_, at(d, 0), 8);
        put_word(image_, at(d, 4), h);
        put_word(image_, at(d, 8), sequence);
        put_word(image_, at(d, 12), static_cast<std::uint32_t>(n));
        std::memcpy(image_.data() + at(d, 24), data.data() + off, n);
        if (previous != 0) put_word(image_, at(previous, 16), d);
        // FFS data blocks must stay out of this list, or reseal would overwrite four bytes of file
        // content at offset 20.
        sealed_.push_back(d);
      }
      previous = d;
    }
    link_into(parent, h, name);
    return h;
  }

  std::uint32_t hard_link(std::uint32_t parent, std::string_view name, std::uint32_t target) {
    const std::uint32_t b = alloc();
    const bool to_folder = get_word(image_, at(target, 508)) == 2;
    header(b, to_folder ? 4u : static_cast<std::uint32_t>(-4), name, parent);
    put_word(image_, at(b, 468), target);
    // Links to one target form a list. The new link takes over the target's old first link and
    // then becomes first itself; in the reverse order it would point at itself.
    put_word(image_, at(b, 472), get_word(image_, at(target, 472)));
    put_word(image_, at(target, 472), b);
    link_into(parent, b, name);
    return b;
  }

  std::uint32_t soft_link(std::uint32_t parent, std::string_view name, std::string_view target) {
    const std::uint32_t b = alloc();
    header(b, 3, name, parent);
    // The path is stored from offset 24 without a length; the zeros of the fresh block end it.
    std::memcpy(image_.data() + at(b, 24), target.data(), target.size());
    link_into(parent, b, name);
    return b;
  }

  // Sets a word of a block; reseal() then mends the checksums.
  void poke(std::uint32_t block, std::size_t offset, std::uint32_t value) {
    put_word(image_, at(block, offset), value);
  }

  // The image with every checksum and the bitmap filled in.
  std::vector<char>& reseal() {
    for (std::uint32_t b : sealed_) {
      // The old checksum must be zero while summing. Storing the negated sum makes the block's
      // words add up to 0 modulo 2^32, and reseal can run again after another poke.
      put_word(image_, at(b, 20), 0);
      std::uint32_t sum = 0;
      for (std::size_t i = 0; i < bs; i += 4) sum += get_word(image_, at(b, i));
      put_word(image_, at(b, 20), 0u - sum);
    }
    const std::uint32_t bitmap = root_ + 1;
    std::memset(image_.data() + at(bitmap, 0), 0, bs);
    // A set bit means free, and counting starts at block 2: block 880 gives 878, which is word 27,
    // bit 14. The bitmap block has 127 words after its checksum, hence the limit.
    for (std::size_t n = 2; n < used_.size() && (n - 2) / 32 < 127; ++n) {
      if (used_[n]) continue;
      const std::size_t w = at(bitmap, 4 + 4 * ((n - 2) / 32));
      put_word(image_, w, get_word(image_, w) | (1u << ((n - 2) % 32)));
    }
    std::uint32_t sum = 0;
    for (std::size_t i = 4; i < bs; i += 4) sum += get_word(image_, at(bitmap, i));
    put_word(image_, at(bitmap, 0), 0u - sum);
    return image_;
  }

  // Starts from the length and mixes in upper-cased characters, so names differing only in case
  // share a slot: "a" gives 1 * 13 + 65 = 78, and 78 % 72 = 6. The international form also folds
  // Latin-1 small letters, except 247, the division sign.
  static std::uint32_t hash(std::string_view name, bool international) {
    std::uint32_t h = static_cast<std::uint32_t>(name.size());
    for (char ch : name) {
      auto c = static_cast<unsigned char>(ch);
      if ((c >= 'a' && c <= 'z') || (international && c >= 224 && c <= 254 && c != 247)) c -= 32;
      h = (h * 13 + c) & 0x7FF;
    }
    return h % 72;
  }

 private:
  [[nodiscard]] bool ffs() const { return (flags_ & 1) != 0; }
  static std::size_t at(std::uint32_t block, std::size_t offset) { return block * bs + offset; }
  // next_ stays on the block just given out, so the next call steps past it. After the last block
  // the search wraps to the lower half of the volume.
  std::uint32_t alloc() {
    while (used_[next_]) next_ = (next_ + 1) % static_cast<std::uint32_t>(used_.size());
    used_[next_] = true;
    return next_;
  }
  void header(std::uint32_t b, std::uint32_t secondary, std::string_view name,
              std::uint32_t parent) {
    put_word(image_, at(b, 0), 2);
    if (secondary == 1) {
      put_word(image_, at(b, 12), 72);
    } else {
      put_word(image_, at(b, 4), b);
    }
    put_word(image_, at(b, 420), 7000);  // 1997-03-02
    // Minutes past midnight, then fiftieths of a second: 600 is 10:00 and 125 is 2.5 seconds.
    put_word(image_, at(b, 424), 600);
    put_word(image_, at(b, 428), 125);
    image_[at(b, 432)] = static_cast<char>(name.size());
    std::memcpy(image_.data() + at(b, 433), name.data(), name.size());
    put_word(image_, at(b, 500), parent);
    put_word(image_, at(b, 508), secondary);
    sealed_.push_back(b);
  }
  void link_into(std::uint32_t parent, std::uint32_t b, std::string_view name) {
    // Mask 6 covers bits 1 and 2, since directory cache volumes hash names the international way
    // too.
    const std::size_t slot = at(parent, 24 + 4 * hash(name, (flags_ & 6) != 0));
    // The new block becomes the head of its hash chain and points to the former head, so colliding
    // names are found newest first.
    put_word(image_, at(b, 496), get_word(image_, slot));
    put_word(image_, slot, b);
  }

  std::uint8_t flags_;
  std::vector<char> image_;
  std::uint32_t root_;
  std::uint32_t next_;
  std::vector<bool> used_;
  // Blocks whose checksum sits at offset 20. The bitmap block keeps its own at offset 0 and is
  // handled apart.
  std::vector<std::uint32_t> sealed_;
};

// A Rigid Disk Block at `rdsk_block` with one PART block per partition (blocks rdsk_block + 1
// on), each partition one surface of `per_track` blocks per cylinder.
struct PartitionSpec {
  std::string name;
  // First and last cylinder, both included.
  std::uint32_t low = 0, high = 0;
  // Counted in 32-bit words: 128 is 512 bytes and 256 is 1024.
  std::uint32_t words_per_block = 128;
  std::uint32_t dos_type = 0x444F5301;
};
inline void write_rdsk(std::vector<char>& image, std::uint32_t rdsk_block,
                       const std::vector<PartitionSpec>& parts, std::uint32_t per_track) {
  std::memcpy(image.data() + rdsk_block * bs, "RDSK", 4);
  // 0xFFFFFFFF ends the partition list. With no parts it stands here at once, giving a table that
  // exists but is empty.
  put_word(image, rdsk_block * bs + 28, parts.empty() ? 0xFFFFFFFFu : rdsk_block + 1);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t b = (rdsk_block + 1 + i) * bs;
    std::memcpy(image.data() + b, "PART", 4);
    put_word(image, b + 16, i + 1 < parts.size() ? rdsk_block + 2 + i : 0xFFFFFFFFu);
    image[b + 36] = static_cast<char>(parts[i].name.size());
    std::memcpy(image.data() + b + 37, parts[i].name.data(), parts[i].name.size());
    put_word(image, b + 132, parts[i].words_per_block);
    put_word(image, b + 140, 1);
    put_word(image, b + 144, 1);
    put_word(image, b + 148, per_track);
    put_word(image, b + 164, parts[i].low);
    put_word(image, b + 168, parts[i].high);
    put_word(image, b + 192, parts[i].dos_type);
  }
}

}  // namespace amiga_fixture
