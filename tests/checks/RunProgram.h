#pragma once
// Runs a checker program on a file and captures what it prints, for the helpers that parse the
// checkers' reports.
#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace stepcheck {

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ProgramOutput {
  std::string text;   // standard output
  int exitCode = -1;  // -1 when the program did not exit normally
};

// Leak reports of the checked program are not ours to fix: it runs without them. A program
// stuck on a pathological file is stopped after ten minutes. Its standard error is dropped.
inline ProgramOutput RunProgram(const std::vector<std::string>& argv) {
  std::string cmd = "ASAN_OPTIONS=detect_leaks=0 timeout 600";
  for (const std::string& a : argv) cmd += " " + ShellQuote(a);
  cmd += " 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + (argv.empty() ? std::string() : argv[0]));
  ProgramOutput out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.text.append(buf, n);
  int status = pclose(pipe);
  out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

struct ShellRun {
  int exitCode = -1;   // 128 + the signal when a signal ended it
  std::string output;  // standard output and error together
};

// Runs a command line in the shell, as a user types it, with both its output streams.
inline ShellRun RunShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace stepcheck
