// Replace jobs killed at random moments: whenever the process dies, every name in the
// destination is there with its old bytes or the complete new ones, and the next job into the
// folder removes what the killed one left under temporary names.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <iostream>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "platform/src/fd.hpp"
#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/queue/jobs/workers.hpp"

namespace transfer_queue_kill_test {

namespace fs = std::filesystem;
using provider::ProviderEntry;

const provider::ProviderId kLocal{"local"};

std::shared_ptr<router::ProviderRouter> make_router() {
  local::LocalServices services;
  services.no_trash = true;
  return std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(kLocal, std::move(services)));
}

std::string random_bytes(std::mt19937& random, std::size_t smallest, std::size_t largest) {
  std::string bytes(smallest + random() % (largest - smallest), '\0');
  for (std::size_t i = 0; i < bytes.size(); i += 64) bytes[i] = static_cast<char>(random());
  return bytes;
}

// The queue as the File Manager drives it: polled every 50 ms, each question answered Replace.
void replace_all(const std::string& source, const std::string& destination,
                 transfer::TransferKind kind = transfer::TransferKind::Copy) {
  queue::TransferQueue jobs;
  jobs.router = make_router();
  auto items = jobs.router->list({kLocal, source});
  auto into = jobs.router->location({kLocal, destination});
  if (!items || !into) return;
  queue::enqueue(jobs, std::move(*items), *into, 0, kind, 255);
  for (;;) {
    if (queue::poll_workers(jobs)) return;
    if (auto* asked = queue::pending_question(jobs); asked && *asked)
      queue::answer_conflict(jobs, queue::Replace{});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(TransferQueueKilled, AReplaceLosesNeitherTheOldNorTheNewFile) {
  platform::testing::TempFolder temp;
  const std::string here = fs::canonical(temp.path()).string();
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::mt19937 random(seed);
    const std::string source = here + "/new", destination = here + "/dst";
    fs::create_directories(source);
    fs::create_directories(destination);
    std::map<std::string, std::pair<std::string, std::string>> files;  // old, new
    // Files large enough that a write lasts a good part of a polling tick, so that the kill
    // often comes while one is being written.
    for (int i = 0; i < 4; ++i) {
      const std::string name = "f" + std::to_string(i);
      auto& [old_bytes, new_bytes] = files[name];
      old_bytes = random_bytes(random, 1 << 20, 4 << 20);
      new_bytes = random_bytes(random, 8 << 20, 24 << 20);
      platform::testing::write_text(destination + "/" + name, old_bytes);
      platform::testing::write_text(source + "/" + name, new_bytes);
    }
    const auto delay = std::chrono::microseconds(random() % 300'000);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      replace_all(source, destination);
      ::_exit(0);
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    for (const auto& found : fs::directory_iterator(destination)) {
      const std::string name = found.path().filename().string();
      EXPECT_TRUE(name.starts_with(queue::kReplacePrefix) || files.contains(name))
          << seed << ": stray " << name;
    }
    const auto holds_old_or_new = [&] {
      for (const auto& [name, bytes] : files) {
        const std::string path = destination + "/" + name;
        ASSERT_TRUE(fs::exists(path)) << seed << " " << name << ": missing";
        const std::string now = platform::testing::read_text(path);
        EXPECT_TRUE(now == bytes.first || now == bytes.second) << seed << " " << name << ": mixed";
      }
    };
    holds_old_or_new();

    const std::string more = here + "/more";
    fs::create_directories(more);
    platform::testing::write_text(more + "/extra", "x");
    replace_all(more, destination);
    for (const auto& found : fs::directory_iterator(destination)) {
      EXPECT_FALSE(found.path().filename().string().starts_with(queue::kReplacePrefix))
          << seed << ": left " << found.path();
    }
    holds_old_or_new();
    fs::remove_all(more);
    fs::remove_all(source);
    fs::remove_all(destination);
  }
}

// A child process whose renames wait, one by one, for the parent to let them go on: the filter
// hands each rename, renameat and renameat2 to a listener the parent answers, so a kill lands
// exactly before a chosen call.
struct Renames {
  pid_t child = -1;
  platform::UniqueFd listener;
};

bool hand_renames_to_a_listener(int socket) {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  const int listener = static_cast<int>(
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
  if (listener < 0) return false;
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = room;
  message.msg_controllen = sizeof room;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &listener, sizeof(int));
  const bool sent = ::sendmsg(socket, &message, 0) == 1;
  ::close(listener);
  return sent;
}

// Starts `work` in a child whose renames the answer's listener holds; none where this system
// cannot filter them.
template <typename Work>
std::optional<Renames> start_with_held_renames(Work work) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(ends[0]);
    // Before the job starts any thread, so that every thread it starts inherits the filter.
    if (!hand_renames_to_a_listener(ends[1])) ::_exit(3);
    ::close(ends[1]);
    work();
    ::_exit(0);
  }
  ::close(ends[1]);
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = room;
  message.msg_controllen = sizeof room;
  const ssize_t got = ::recvmsg(ends[0], &message, MSG_CMSG_CLOEXEC);
  ::close(ends[0]);
  cmsghdr* header = got == 1 ? CMSG_FIRSTHDR(&message) : nullptr;
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return std::nullopt;
  }
  int listener = -1;
  std::memcpy(&listener, CMSG_DATA(header), sizeof(int));
  return Renames{child, platform::UniqueFd(listener)};
}

std::string text_at(pid_t thread, std::uint64_t address) {
  char bytes[4096] = {};
  iovec here{bytes, sizeof bytes - 1};
  iovec there{reinterpret_cast<void*>(address), sizeof bytes - 1};
  if (::process_vm_readv(thread, &here, 1, &there, 1, 0) <= 0) return "?";
  return bytes;
}

// The call a held rename makes, its paths shortened to their last two components.
std::string described(const seccomp_notif& call) {
  const auto last_two = [](std::string path) {
    const auto cut = path.rfind('/', path.rfind('/') - 1);
    return cut == std::string::npos ? path : path.substr(cut + 1);
  };
  const bool at = call.data.nr != SYS_rename;
  const std::string from = text_at(call.pid, call.data.args[at ? 1 : 0]);
  const std::string to = text_at(call.pid, call.data.args[at ? 3 : 1]);
  std::string name = call.data.nr == SYS_rename           ? "rename"
                     : at && call.data.nr == SYS_renameat ? "renameat"
                                                          : "renameat2";
  if (call.data.nr == SYS_renameat2) {
    if (call.data.args[4] & RENAME_NOREPLACE) name += "(NOREPLACE)";
    if (call.data.args[4] & RENAME_EXCHANGE) name += "(EXCHANGE)";
  }
  return name + " " + last_two(from) + " -> " + last_two(to);
}

// Lets the child's first `let_through` renames go on and kills it at the next one; answers the
// renames it saw, the last the one it was killed at.
std::vector<std::string> kill_at_rename(Renames& held, std::size_t let_through) {
  std::vector<std::string> calls;
  for (;;) {
    pollfd ready{held.listener.get(), POLLIN, 0};
    if (::poll(&ready, 1, 120'000) <= 0 || (ready.revents & POLLIN) == 0) break;
    seccomp_notif call{};
    if (::ioctl(held.listener.get(), SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) break;
    calls.push_back(described(call));
    if (calls.size() > let_through) {
      ::kill(held.child, SIGKILL);
      break;
    }
    seccomp_notif_resp answer{};
    answer.id = call.id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    (void)::ioctl(held.listener.get(), SECCOMP_IOCTL_NOTIF_SEND, &answer);
  }
  int status = 0;
  ::waitpid(held.child, &status, 0);
  return calls;
}

// A Move over an entry of the same name on one file system killed before each rename it makes,
// and then a copy into the folder, which clears what killed jobs left under staged names: the
// moved bytes are still under a name a user sees, at the source or in the target's place.
TEST(TransferQueueKilled, AMoveThatReplacesKeepsTheMovedEntryWhereverItIsKilled) {
  platform::testing::TempFolder temp;
  const std::string here = fs::canonical(temp.path()).string();
  const std::string source = here + "/src", destination = here + "/dst";
  for (const bool folders : {false, true}) {
    const std::string inside = folders ? "/inside" : "";
    const auto lay_out = [&] {
      fs::remove_all(source);
      fs::remove_all(destination);
      fs::create_directories(source);
      fs::create_directories(destination);
      if (folders) {
        fs::create_directories(source + "/x");
        fs::create_directories(destination + "/x");
      }
      platform::testing::write_text(destination + "/x" + inside, "old bytes");
      platform::testing::write_text(source + "/x" + inside, "moved bytes");
    };
    // Where the moved bytes are, among the names a user sees.
    const auto where = [&]() -> std::string {
      for (const std::string& folder : {source, destination}) {
        const std::string path = folder + "/x" + inside;
        if (fs::exists(path) && platform::testing::read_text(path) == "moved bytes")
          return fs::path(folder).filename().string() + "/x";
      }
      for (const auto& found : fs::directory_iterator(destination)) {
        const std::string path = found.path().string() + inside;
        if (fs::is_regular_file(path) && platform::testing::read_text(path) == "moved bytes")
          return "only " + found.path().filename().string();
      }
      return "lost";
    };
    std::size_t calls = 0;
    for (std::size_t let_through = 0;; ++let_through) {
      lay_out();
      auto held = start_with_held_renames(
          [&] { replace_all(source, destination, transfer::TransferKind::Move); });
      if (!held) GTEST_SKIP() << "this system cannot hold a process's renames";
      const auto seen = kill_at_rename(*held, let_through);
      if (seen.size() <= let_through) {
        calls = seen.size();
        break;
      }
      const std::string after_kill = where();
      fs::create_directories(here + "/more");
      platform::testing::write_text(here + "/more/extra", "x");
      replace_all(here + "/more", destination);
      fs::remove_all(here + "/more");
      const std::string after_copy = where();
      std::cout << (folders ? "folder" : "file") << " over " << (folders ? "folder" : "file")
                << ", killed at call " << let_through + 1 << " (" << seen.back()
                << "): moved bytes at " << after_kill << ", after the next copy at " << after_copy
                << "\n";
      EXPECT_TRUE(after_copy == "src/x" || after_copy == "dst/x") << "killed at " << seen.back();
      EXPECT_TRUE(fs::exists(destination + "/x" + inside)) << "killed at " << seen.back();
    }
    EXPECT_GE(calls, 1u);
    EXPECT_EQ(where(), "dst/x");
    EXPECT_FALSE(fs::exists(source + "/x"));
  }
}

}  // namespace transfer_queue_kill_test
