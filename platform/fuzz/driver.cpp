// The fuzz driver every target links: it runs the target over its corpus, then over seeded
// mutations of it for a bounded time, keeping the inputs that reach new coverage, and stops at
// the first fault (a sanitizer report, a signal, a slow run or a memory blow-up) with the input
// saved to a file whose path it prints.
//
// Clang's libFuzzer cannot build our headers, so guidance comes from GCC's
// -fsanitize-coverage=trace-pc: the decoder's own sources call __sanitizer_cov_trace_pc at every
// basic block, and the callback below counts edges into a bitmap.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The target, and the facts its build writes beside it (see cmake/Fuzz.cmake).
extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size);
extern "C" const char tollix_fuzz_name[];
extern "C" const char tollix_fuzz_corpus[];
extern "C" const char tollix_fuzz_crashes[];

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// Not in GCC's installed headers, but part of its sanitizer runtime.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));

// Faults must stop at once, and a quarantine of freed blocks must not look like a blow-up.
// Leaks are not faults here: the process ends after a bounded run, not per input.
extern "C" const char* __asan_default_options() {
  return "handle_abort=1:detect_leaks=0:quarantine_size_mb=16:malloc_context_size=20";
}
extern "C" const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// What counts as a fault besides sanitizer reports and signals.
// The limit is on processor time, so a run slowed by a busy machine is not taken for a slow
// input; a run that waits instead of working (a read that never returns) ends at the wall-clock
// limit.
constexpr auto kSlowRun = std::chrono::seconds(1);
constexpr auto kStuckRun = std::chrono::seconds(10);
constexpr std::size_t kSlowRunBytes = 64 * 1024;     // the time limit holds up to this size
constexpr std::uint64_t kMemoryLimit = 512'000'000;  // bytes, peak RSS or one allocation
constexpr std::size_t kDefaultMaxLen = 64 * 1024;

// ---- Coverage ----

constexpr std::size_t kMapSize = 1 << 16;
alignas(64) std::uint8_t g_map[kMapSize];
std::uint8_t g_seen[kMapSize];  // per slot, the count classes any run reached
thread_local std::uintptr_t g_previous = 0;
std::uint64_t g_blocks = 0;  // basic blocks run, to steer towards work out of proportion

}  // namespace

// Called by every basic block of the instrumented sources; counts the edge from the previous
// block into one byte of the map. Not instrumented itself (it would call itself), and free of
// sanitizer checks, which would cost more than the count.
extern "C" __attribute__((no_sanitize_address, no_sanitize("undefined"))) void
__sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::uintptr_t block = (pc * 0x9E3779B97F4A7C15ull) >> 40;
  g_map[(block ^ g_previous) & (kMapSize - 1)]++;
  g_previous = block >> 1;
  ++g_blocks;
}

namespace {

// Hit counts in classes (1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128+), one bit each, so a loop
// that runs a little longer is not new coverage but one that runs much longer is.
constexpr std::uint8_t count_class(std::uint8_t n) {
  if (n == 0) return 0;
  if (n == 1) return 1;
  if (n == 2) return 2;
  if (n == 3) return 4;
  if (n < 8) return 8;
  if (n < 16) return 16;
  if (n < 32) return 32;
  if (n < 128) return 64;
  return 128;
}

// Folds the last run's map into what was seen; true when it reached anything new.
bool merge_coverage() {
  bool fresh = false;
  for (std::size_t w = 0; w < kMapSize; w += 8) {
    std::uint64_t word;  // eight slots at once: most are untouched
    std::memcpy(&word, g_map + w, sizeof word);
    if (word == 0) continue;
    for (std::size_t i = w; i < w + 8; ++i) {
      const std::uint8_t c = count_class(g_map[i]);
      if ((c & ~g_seen[i]) != 0) {
        g_seen[i] |= c;
        fresh = true;
      }
    }
  }
  return fresh;
}

std::size_t edges_seen() {
  std::size_t n = 0;
  for (std::uint8_t s : g_seen) n += s != 0;
  return n;
}

// ---- The run in progress, as the fault handlers see it ----

std::atomic<const std::uint8_t*> g_input{nullptr};
std::atomic<std::size_t> g_input_size{0};
std::atomic<bool> g_running{false};
std::atomic<std::int64_t> g_run_started_ns{0};      // wall clock
std::atomic<std::int64_t> g_run_started_cpu_ns{0};  // the process's processor time
std::atomic<bool> g_faulting{false};
std::uint64_t g_runs = 0;
std::size_t g_corpus_size = 0;
Clock::time_point g_started;
char g_crash_dir[4096];
pthread_t g_main_thread;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

std::int64_t cpu_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

long elapsed_seconds() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - g_started).count());
}

// Only write(2) and snprintf from here on: these run inside signal handlers and sanitizer
// callbacks.
void say(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(2, text, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}

// Saves the input of the run in progress and prints the closing line; the path goes into
// `path`.
void save_input(char* path, std::size_t room) {
  const std::uint8_t* data = g_input.load();
  const std::size_t size = g_input_size.load();
  std::snprintf(path, room, "%s/%s-%016llx", g_crash_dir, tollix_fuzz_name,
                static_cast<unsigned long long>(fnv1a(data, size)));
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::snprintf(path, room, "(not saved: cannot create a file in %s)", g_crash_dir);
    return;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void closing_line(const char* fault, const char* path) {
  char line[8192];
  std::snprintf(line, sizeof line,
                "fuzz %s: %llu runs in %ld s, corpus %zu, fault (%s): input of %zu bytes saved "
                "to %s\n",
                tollix_fuzz_name, static_cast<unsigned long long>(g_runs), elapsed_seconds(),
                g_corpus_size, fault, g_input_size.load(), path);
  say(line);
}

// The first fault wins; any later one (a handler running into another) waits to be ended.
bool claim_fault() {
  bool expected = false;
  if (g_faulting.compare_exchange_strong(expected, true)) return true;
  for (;;) ::pause();
}

[[noreturn]] void report_fault(const char* what, bool stack) {
  claim_fault();
  char line[512];
  std::snprintf(line, sizeof line, "==fuzz== %s\n", what);
  say(line);
#if defined(__SANITIZE_ADDRESS__)
  if (stack) __sanitizer_print_stack_trace();
#else
  (void)stack;
#endif
  char path[4200];
  save_input(path, sizeof path);
  closing_line(what, path);
  ::_exit(1);
}

// Set when a sanitizer starts a report: symbolising its stacks can take over a second on a
// busy machine, which is not the input's time.
std::atomic<bool> g_in_report{false};

// After a sanitizer has printed its report, before it ends the process.
void on_sanitizer_death() {
  claim_fault();
  char path[4200];
  save_input(path, sizeof path);
  closing_line("sanitizer report", path);
  ::_exit(1);
}

void on_signal(int signal) {
  char what[64];
  std::snprintf(what, sizeof what, "signal %d (%s)", signal, strsignal(signal));
  report_fault(what, true);
}

// The watchdog asks the stuck thread to show where it is.
void on_slow_signal(int) {
  report_fault("slow input: one run took over 1 s of processor time (or 10 s in all)", true);
}

void install_signal_handlers() {
  // The sanitizers handle SEGV and, with handle_abort, ABRT themselves, and call the death
  // callback after their report; a handler of ours only takes what nobody else does.
  for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    const bool taken = (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction != nullptr
                                                       : current.sa_handler != SIG_DFL;
    if (taken) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_NODEFER | SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
  struct sigaction slow {};
  slow.sa_handler = on_slow_signal;
  ::sigaction(SIGUSR2, &slow, nullptr);
}

std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::uint64_t peak_resident_bytes() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

[[noreturn]] void memory_fault(std::uint64_t bytes, const char* how) {
  char what[160];
  std::snprintf(what, sizeof what, "memory: %s of %llu MB, over the %llu MB limit", how,
                static_cast<unsigned long long>(bytes / 1'000'000),
                static_cast<unsigned long long>(kMemoryLimit / 1'000'000));
  report_fault(what, true);
}

#if defined(__SANITIZE_ADDRESS__)
}  // namespace

// Called by the sanitizers as a report begins.
extern "C" void __asan_on_error() {
  g_in_report.store(true);
}
extern "C" void __ubsan_on_report() {
  g_in_report.store(true);
}

namespace {

// Runs inside the allocator, in the allocating thread, so the stack shows who asked.
void on_malloc(const volatile void*, std::size_t size) {
  if (size > kMemoryLimit && !g_faulting.load()) memory_fault(size, "one allocation");
}
void on_free(const volatile void*) {}
#endif

// Watches the run in progress from another thread: its time and the process's memory.
void watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (g_faulting.load() || g_in_report.load()) continue;
    if (!g_running.load()) continue;
    using std::chrono::nanoseconds;
    const std::int64_t ran = now_ns() - g_run_started_ns.load();
    const std::int64_t worked = cpu_ns() - g_run_started_cpu_ns.load();
    if (g_input_size.load() <= kSlowRunBytes &&
        (worked > std::chrono::duration_cast<nanoseconds>(kSlowRun).count() ||
         ran > std::chrono::duration_cast<nanoseconds>(kStuckRun).count())) {
      // The stack is the stuck thread's, so the fault is reported from there. A thread that
      // does not take the signal, or does not finish its report, is ended from here.
      ::pthread_kill(g_main_thread, SIGUSR2);
      std::this_thread::sleep_for(std::chrono::seconds(10));
      char path[4200];
      save_input(path, sizeof path);
      closing_line("slow input: one run took over 1 s of processor time (or 10 s in all), and did not stop", path);
      ::_exit(1);
    }
    const std::uint64_t resident = resident_bytes();
    if (resident > kMemoryLimit) memory_fault(resident, "a resident size");
  }
}

// ---- Running inputs ----

// The most work per input byte any run has done. An input that beats it by half again is kept
// although its edges are old: quadratic work on some shape of input shows as a growing ratio,
// and climbing it finds the slow inputs that coverage alone leaves to chance. Linear work
// gives a ratio that stops growing after a few inputs.
double g_best_work = 0;
bool g_work_record = false;  // the last run set the record

bool record_work(std::size_t size) {
  const double work = static_cast<double>(g_blocks) / static_cast<double>(size + 64);
  g_work_record = work > g_best_work * 1.5;
  if (g_work_record) g_best_work = work;
  return g_work_record;
}

// The target gets a buffer of exactly the input's size, so reading past it is a report.
// True when the input is worth keeping.
bool run_input(const Bytes& input) {
  std::memset(g_map, 0, sizeof g_map);
  g_previous = 0;
  g_blocks = 0;
  auto* copy = new std::uint8_t[std::max<std::size_t>(input.size(), 1)];
  if (!input.empty()) std::memcpy(copy, input.data(), input.size());
  g_input.store(copy);
  g_input_size.store(input.size());
  g_run_started_ns.store(now_ns());
  g_run_started_cpu_ns.store(cpu_ns());
  g_running.store(true);
  fuzz_one(copy, input.size());
  g_running.store(false);
  ++g_runs;
  const std::uint64_t peak = peak_resident_bytes();
  if (peak > kMemoryLimit) memory_fault(peak, "a peak resident size");
  g_input.store(nullptr);
  g_input_size.store(0);
  delete[] copy;
  const bool fresh = merge_coverage();
  return record_work(input.size()) || fresh;
}

// ---- Mutations ----

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1; n > 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool one_in(std::size_t n) { return below(n) == 0; }
  // Lengths of inserted and removed pieces: mostly a few bytes, sometimes a kilobyte, rarely
  // up to `most`. Long inputs are slow to run, so they are tried seldom but still tried: they
  // are how quadratic work shows.
  std::size_t length(std::size_t most) {
    if (most == 0) return 0;
    std::size_t cap = 16;
    if (one_in(64)) {
      cap = most;
    } else if (one_in(8)) {
      cap = 1024;
    }
    return 1 + below(std::min(most, cap));
  }

 private:
  std::uint64_t state_;
};

class Mutator {
 public:
  Mutator(Random& random, const std::vector<Bytes>& corpus, std::size_t max_len)
      : random_(random), corpus_(corpus), max_len_(max_len) {}

  // One to eight stacked changes.
  void mutate(Bytes& b) {
    const std::size_t steps = 1 + random_.below(random_.one_in(3) ? 8 : 2);
    for (std::size_t i = 0; i < steps; ++i) step(b);
    if (b.size() > max_len_) b.resize(max_len_);
  }

 private:
  void step(Bytes& b) {
    if (b.empty()) {
      insert_repeated(b);
      return;
    }
    switch (random_.below(13)) {
      case 0:
        b[random_.below(b.size())] ^= static_cast<std::uint8_t>(1u << random_.below(8));
        break;
      case 1:
        b[random_.below(b.size())] = static_cast<std::uint8_t>(random_.next());
        break;
      case 2:
        insert_byte(b);
        break;
      case 3:
        erase(b);
        break;
      case 4:
        insert_repeated(b);
        break;
      case 5:
        copy_part(b);
        break;
      case 6:
        counted_repeat(b);
        break;
      case 7:
      case 8:
        splice(b);
        break;
      case 9:
        b.resize(random_.below(b.size()));
        break;
      case 10:
        extreme_field(b);
        break;
      case 11:
        nudge_field(b);
        break;
      default:
        ascii_number(b);
        break;
    }
  }

  std::size_t room(const Bytes& b) const { return b.size() < max_len_ ? max_len_ - b.size() : 0; }

  std::uint8_t some_byte(const Bytes& b) {
    if (!b.empty() && random_.one_in(2)) return b[random_.below(b.size())];
    return static_cast<std::uint8_t>(random_.next());
  }

  void insert_byte(Bytes& b) {
    if (room(b) == 0) return;
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(random_.below(b.size() + 1)), some_byte(b));
  }

  void erase(Bytes& b) {
    const std::size_t n = random_.length(b.size());
    const std::size_t at = random_.below(b.size() - n + 1);
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
            b.begin() + static_cast<std::ptrdiff_t>(at + n));
  }

  // A run of one byte: long runs are how nesting, repetition and quadratic work show.
  void insert_repeated(Bytes& b) {
    const std::size_t n = random_.length(room(b));
    if (n == 0) return;
    const std::uint8_t value = some_byte(b);
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(random_.below(b.size() + 1)), n, value);
  }

  void copy_part(Bytes& b) {
    const std::size_t n = random_.length(b.size());
    const std::size_t from = random_.below(b.size() - n + 1);
    const Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(from),
                      b.begin() + static_cast<std::ptrdiff_t>(from + n));
    if (random_.one_in(2) && room(b) >= n) {
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(random_.below(b.size() + 1)), piece.begin(),
               piece.end());
    } else {
      const std::size_t to = random_.below(b.size() - n + 1);
      std::copy(piece.begin(), piece.end(), b.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }

  // Copies of one piece, each with its number written into it: many distinct keys, labels or
  // names, which a plain repeat (all equal, so often refused early) never gives.
  void counted_repeat(Bytes& b) {
    std::size_t from = 0, n = 0;
    if (random_.one_in(2)) {
      // From just after a byte to its next occurrence: a member, a row or a line, as the
      // input's own separator ends it.
      const std::size_t at = random_.below(b.size());
      const auto last = b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + 1 + 64));
      const auto next = std::find(b.begin() + static_cast<std::ptrdiff_t>(at) + 1, last, b[at]);
      if (next != last) {
        from = at + 1;
        n = static_cast<std::size_t>(next - b.begin()) + 1 - from;
      }
    }
    if (n == 0) {
      n = 1 + random_.below(std::min<std::size_t>(b.size(), 32));
      from = random_.below(b.size() - n + 1);
    }
    const std::size_t cut = random_.below(n + 1);
    const Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(from),
                      b.begin() + static_cast<std::ptrdiff_t>(from + n));
    // Many copies more often than other pieces get: that is what this is for.
    const std::size_t most = std::min<std::size_t>(room(b) / (n + 5), 20000);
    const std::size_t copies =
        random_.one_in(4) && most > 0 ? 1 + random_.below(most) : random_.length(most);
    Bytes out;
    for (std::size_t i = 0; i < copies; ++i) {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
      out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(cut));
      out.insert(out.end(), digits, end);
      out.insert(out.end(), piece.begin() + static_cast<std::ptrdiff_t>(cut), piece.end());
    }
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(from + n), out.begin(), out.end());
  }

  // The front of this input and the back of another, or a piece of another put inside.
  void splice(Bytes& b) {
    const Bytes& other = corpus_[random_.below(corpus_.size())];
    if (other.empty()) return;
    if (random_.one_in(2)) {
      const std::size_t keep = random_.below(b.size() + 1);
      const std::size_t from = random_.below(other.size());
      b.resize(keep);
      b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
    } else {
      const std::size_t n = random_.length(std::min(other.size(), room(b)));
      if (n == 0) return;
      const std::size_t from = random_.below(other.size() - n + 1);
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(random_.below(b.size() + 1)),
               other.begin() + static_cast<std::ptrdiff_t>(from),
               other.begin() + static_cast<std::ptrdiff_t>(from + n));
    }
  }

  std::size_t field_width(const Bytes& b) {
    static constexpr std::size_t kWidths[] = {1, 2, 4, 8};
    std::size_t w = kWidths[random_.below(4)];
    while (w > b.size()) w /= 2;
    return w;
  }

  void write_field(Bytes& b, std::size_t at, std::size_t width, std::uint64_t value) {
    const bool big_endian = random_.one_in(2);
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t shift = 8 * (big_endian ? width - 1 - i : i);
      b[at + i] = static_cast<std::uint8_t>(value >> shift);
    }
  }

  // A length or count field set to an end of its range: zero, one, the largest value, or
  // either side of the signed boundary.
  void extreme_field(Bytes& b) {
    const std::size_t width = field_width(b);
    const std::uint64_t max = width == 8 ? ~0ull : (1ull << (8 * width)) - 1;
    const std::uint64_t values[] = {0, 1, max, max - 1, max >> 1, (max >> 1) + 1};
    write_field(b, random_.below(b.size() - width + 1), width, values[random_.below(6)]);
  }

  // A field moved a little: off-by-one and small overruns.
  void nudge_field(Bytes& b) {
    const std::size_t width = field_width(b);
    const std::size_t at = random_.below(b.size() - width + 1);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{b[at + i]} << (8 * i);
    const std::uint64_t delta = 1 + random_.below(35);
    value = random_.one_in(2) ? value + delta : value - delta;
    for (std::size_t i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  // A decimal number in text replaced: neighbours, a sign, or a long run of digits past every
  // integer and floating-point range.
  void ascii_number(Bytes& b) {
    std::size_t at = random_.below(b.size());
    std::size_t seen = 0;
    while (seen < b.size() && (b[at] < '0' || b[at] > '9')) {
      at = (at + 1) % b.size();
      ++seen;
    }
    if (seen == b.size()) {
      insert_byte(b);
      return;
    }
    std::size_t end = at;
    while (end < b.size() && b[end] >= '0' && b[end] <= '9') ++end;
    while (at > 0 && b[at - 1] >= '0' && b[at - 1] <= '9') --at;
    std::string text;
    switch (random_.below(4)) {
      case 0:
        text = "0";
        break;
      case 1:
        text = "-" + std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                                 b.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      case 2:
        text = std::to_string(random_.next() >> random_.below(64));
        break;
      default: {
        const std::size_t digits = 10 + random_.below(400);
        text = "1" + std::string(digits, '0');
        break;
      }
    }
    if (text.size() > (end - at) + room(b)) return;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
            b.begin() + static_cast<std::ptrdiff_t>(end));
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), text.begin(), text.end());
  }

  Random& random_;
  const std::vector<Bytes>& corpus_;
  std::size_t max_len_;
};

// ---- The command line ----

struct Options {
  double seconds = 0;
  std::uint64_t seed = 0;
  bool seeded = false;
  std::size_t max_len = kDefaultMaxLen;
  std::string crashes = tollix_fuzz_crashes;
  std::vector<std::string> paths;
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: fuzz_%s [--seconds N] [--seed N] [--max-len BYTES] [--crashes FOLDER] "
               "[CORPUS-FOLDER-OR-FILE...]\n"
               "Runs every input given (by default the corpus in %s); with --seconds, then "
               "mutates them for that long.\n",
               tollix_fuzz_name, tollix_fuzz_corpus);
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--seconds") {
      o.seconds = std::atof(std::string(value()).c_str());
    } else if (arg == "--seed") {
      o.seed = std::strtoull(std::string(value()).c_str(), nullptr, 10);
      o.seeded = true;
    } else if (arg == "--max-len") {
      o.max_len = std::strtoull(std::string(value()).c_str(), nullptr, 10);
      if (o.max_len == 0) usage();
    } else if (arg == "--crashes") {
      o.crashes = value();
    } else if (arg.starts_with("--")) {
      usage();
    } else {
      o.paths.emplace_back(arg);
    }
  }
  if (o.paths.empty()) o.paths.emplace_back(tollix_fuzz_corpus);
  return o;
}

// Every regular file under the paths, in name order so that runs with one seed repeat.
std::vector<Bytes> read_corpus(const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const std::string& p : paths) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      for (const auto& entry : fs::recursive_directory_iterator(p, ec)) {
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
      }
    } else if (fs::is_regular_file(p, ec)) {
      files.emplace_back(p);
    } else {
      std::fprintf(stderr, "fuzz %s: no such corpus file or folder: %s\n", tollix_fuzz_name,
                   p.c_str());
      std::exit(2);
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Bytes> corpus;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return corpus;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  g_started = Clock::now();
  g_main_thread = ::pthread_self();

  std::error_code ec;
  std::filesystem::create_directories(options.crashes, ec);
  // Absolute, so a target that changes its working folder still saves where it was told.
  const std::string crashes = std::filesystem::absolute(options.crashes, ec).string();
  std::snprintf(g_crash_dir, sizeof g_crash_dir, "%s", crashes.c_str());

#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(on_sanitizer_death);
  // GCC's UBSan runtime is a library of its own with its own copy of the callback; the name
  // above binds to ASan's.
  if (void* ubsan = ::dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
    using SetCallback = void (*)(void (*)());
    if (auto set = reinterpret_cast<SetCallback>(::dlsym(ubsan, "__sanitizer_set_death_callback")))
      set(on_sanitizer_death);
  }
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
#endif
  install_signal_handlers();
  std::thread(watchdog).detach();

  std::vector<Bytes> corpus = read_corpus(options.paths);
  g_corpus_size = corpus.size();
  run_input(Bytes{});
  for (const Bytes& input : corpus) run_input(input);
  if (corpus.empty()) corpus.emplace_back();

  if (options.seconds > 0) {
    const std::uint64_t seed =
        options.seeded ? options.seed : static_cast<std::uint64_t>(now_ns()) ^ ::getpid();
    std::fprintf(stderr, "fuzz %s: seed %llu, %zu inputs, %zu edges from the corpus\n",
                 tollix_fuzz_name, static_cast<unsigned long long>(seed), corpus.size(),
                 edges_seen());
    Random random(seed);
    Mutator mutator(random, corpus, options.max_len);
    const auto deadline = g_started + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(options.seconds));
    auto next_status = Clock::now() + std::chrono::seconds(30);
    Bytes input;
    std::optional<std::size_t> champion;
    while (true) {
      const auto now = Clock::now();
      if (now >= deadline) break;
      if (now >= next_status) {
        std::fprintf(stderr, "fuzz %s: %llu runs in %ld s, corpus %zu, %zu edges\n",
                     tollix_fuzz_name, static_cast<unsigned long long>(g_runs), elapsed_seconds(),
                     corpus.size(), edges_seen());
        next_status = now + std::chrono::seconds(30);
      }
      // Of two candidates, one of them among the newest (where the search is going), the
      // shorter is mostly taken: it runs faster and its mutations say more. The input that set
      // the work record gets a share of its own, so a climb towards slow inputs keeps going.
      const std::size_t n = corpus.size();
      const std::size_t a = random.below(n);
      const std::size_t b = n - 1 - random.below(std::min<std::size_t>(n, 32));
      const bool shorter_a = corpus[a].size() <= corpus[b].size();
      if (champion && random.one_in(8)) {
        input = corpus[*champion];
      } else {
        input = corpus[random.one_in(4) != shorter_a ? a : b];
      }
      mutator.mutate(input);
      if (run_input(input)) {
        if (g_work_record) champion = corpus.size();
        corpus.push_back(input);
        g_corpus_size = corpus.size();
      }
    }
  }
  std::printf("fuzz %s: %llu runs in %ld s, corpus %zu, %zu edges, no fault\n", tollix_fuzz_name,
              static_cast<unsigned long long>(g_runs), elapsed_seconds(), corpus.size(),
              edges_seen());
  std::fflush(stdout);
  // Worker threads a target started may still be parked; nothing is left to clean up.
  std::_Exit(0);
}
