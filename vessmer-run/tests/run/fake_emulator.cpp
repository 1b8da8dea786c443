// Stands in for the emulators the tests cannot install (VICE, Xemu, the Amiga emulators).
// It records, as NUL-terminated fields, its arguments, working folder, standard input,
// environment and the pid of the grandchild it started, into FAKE_EMULATOR_RECORD/<pid>:
//   <argument count> <arguments...> <working folder> <stdin target> <variable count>
//   <NAME=value...> <grandchild pid or 0>
// FAKE_EMULATOR_MODE: "exit" (the default) records and exits; "linger" starts a grandchild
// that sleeps, records and sleeps; "leave" starts the grandchild, records and exits; "fail"
// records, says why on standard error and exits with status 1, as an emulator without a
// display does.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  const char* folder = std::getenv("FAKE_EMULATOR_RECORD");
  const char* mode_value = std::getenv("FAKE_EMULATOR_MODE");
  const std::string mode = mode_value ? mode_value : "exit";
  pid_t grandchild = 0;
  if (mode == "linger" || mode == "leave") {
    grandchild = fork();
    if (grandchild == 0) {
      for (;;) pause();
    }
  }
  std::string record;
  auto field = [&](const std::string& text) {
    record += text;
    record += '\0';
  };
  field(std::to_string(argc - 1));
  for (int i = 1; i < argc; ++i) field(argv[i]);
  char here[PATH_MAX] = {};
  field(getcwd(here, sizeof here) ? here : "?");
  char input[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/fd/0", input, sizeof input - 1);
  field(n > 0 ? std::string(input, static_cast<std::size_t>(n)) : "?");
  int count = 0;
  for (char** e = environ; *e; ++e) ++count;
  field(std::to_string(count));
  for (char** e = environ; *e; ++e) field(*e);
  field(std::to_string(grandchild));
  if (folder != nullptr) {
    const std::string path = std::string(folder) + "/" + std::to_string(getpid());
    const std::string temp = path + ".tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) return 2;
    std::fwrite(record.data(), 1, record.size(), out);
    std::fclose(out);
    std::rename(temp.c_str(), path.c_str());
  }
  if (mode == "linger") {
    for (;;) pause();
  }
  if (mode == "fail") {
    std::fputs("cannot open display\n", stderr);
    return 1;
  }
  return 0;
}
