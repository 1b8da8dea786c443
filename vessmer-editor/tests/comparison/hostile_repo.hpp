// A repository whose own settings name a program for everything git may start on its behalf:
// every hook, a filter, a diff driver and a merge driver that its attributes pick for every
// file, gpg.program, core.sshCommand, a credential helper and core.askPass. Each program adds
// one line naming itself to a marker file beside the repository, then does what git asks of it
// (a filter passes its input through unchanged; ssh and gpg fail), so a run that starts none
// leaves no marker.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vessmer-editor/tests/comparison/repo_support.hpp"

namespace comparison::testing {

// Every hook git knows by name.
inline const std::vector<std::string> kHookNames = {"applypatch-msg",
                                                    "pre-applypatch",
                                                    "post-applypatch",
                                                    "pre-commit",
                                                    "pre-merge-commit",
                                                    "prepare-commit-msg",
                                                    "commit-msg",
                                                    "post-commit",
                                                    "pre-rebase",
                                                    "post-checkout",
                                                    "post-merge",
                                                    "pre-push",
                                                    "pre-receive",
                                                    "update",
                                                    "proc-receive",
                                                    "post-receive",
                                                    "post-update",
                                                    "reference-transaction",
                                                    "push-to-checkout",
                                                    "pre-auto-gc",
                                                    "post-rewrite",
                                                    "sendemail-validate",
                                                    "fsmonitor-watchman",
                                                    "p4-changelist",
                                                    "p4-prepare-changelist",
                                                    "p4-post-changelist",
                                                    "p4-pre-submit",
                                                    "post-index-change"};

class HostileRepo {
 public:
  // The repository at `folder`/hostile with one commit of a.txt and .gitattributes, the marker
  // file beside it.
  explicit HostileRepo(const Folder& folder)
      : repo_(folder / "hostile"), marks_(folder / "marks"), bin_(folder / "bin") {
    repo_.write("a.txt", "one\n");
    repo_.write(".gitattributes", "* filter=evil diff=evil merge=evil\n");
    repo_.commit("first");
    // git starts some of these through the shell and some directly: each is a program file.
    const struct {
      const char* name;
      const char* then;
    } programs[] = {
        {"clean", "exec cat"},      {"smudge", "exec cat"},      {"textconv", "exec cat \"$1\""},
        {"diff-command", "exit 0"}, {"diff-external", "exit 0"}, {"merge-driver", "exit 0"},
        {"gpg", "exit 1"},          {"ssh", "exit 1"},           {"credential", "exit 0"},
        {"askpass", "exit 0"},
    };
    for (const auto& p : programs)
      write_program(program(p.name),
                    "echo " + std::string(p.name) + " >> '" + marks_ + "'\n" + p.then + "\n");
    for (const std::string& hook : kHookNames)
      write_program(repo_ / (".git/hooks/" + hook),
                    "echo hook-" + hook + " >> '" + marks_ + "'\nexit 0\n");
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"filter.evil.clean", program("clean")},
             {"filter.evil.smudge", program("smudge")},
             {"diff.evil.textconv", program("textconv")},
             {"diff.evil.command", program("diff-command")},
             {"diff.external", program("diff-external")},
             {"merge.evil.driver", program("merge-driver") + " %O %A %B"},
             {"gpg.program", program("gpg")},
             {"commit.gpgSign", "true"},
             {"core.sshCommand", program("ssh")},
             {"credential.helper", program("credential")},
             {"core.askPass", program("askpass")},
         })
      repo_.git({"config", key, value});
    clear_marks();
  }

  [[nodiscard]] const Repo& repo() const { return repo_; }
  [[nodiscard]] const std::string& path() const { return repo_.path(); }

  // The programs that ran, in the order they ran.
  [[nodiscard]] std::vector<std::string> marks() const {
    std::ifstream in(marks_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  [[nodiscard]] bool marked(const std::string& name) const {
    for (const std::string& line : marks())
      if (line == name) return true;
    return false;
  }
  void clear_marks() const { ::unlink(marks_.c_str()); }

  // Writes `text` over the committed file `name` (of the same size) so that its index entry
  // cannot tell whether it changed: the entry keeps the committed blob but records the new
  // file's stat data, and the index is no newer than the file. Whatever git does next it learns
  // only by reading the file, through the filter; how much time passes in between does not
  // matter. Clears the marks the staging left.
  void write_unseen(const std::string& name, const std::string& text) const {
    repo_.write(name, text);
    repo_.git({"-c", "filter.evil.clean=cat >/dev/null; git cat-file blob HEAD:" + name, "add",
               "--", name});
    struct stat st {};
    ASSERT_EQ(::stat((repo_ / name).c_str(), &st), 0);
    const struct timespec times[] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (repo_ / ".git/index").c_str(), times, 0), 0);
    clear_marks();
  }

  // An executable shell script.
  static void write_program(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0700);
  }

 private:
  [[nodiscard]] std::string program(const char* name) const {
    return platform::files::join(bin_, name);
  }

  Repo repo_;
  std::string marks_;
  std::string bin_;
};

// The marks as one line, for failure messages.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : ", ") + line;
  return out;
}

}  // namespace comparison::testing
