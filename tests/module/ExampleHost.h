#pragma once
// The example host run in a shell as a user runs it: its exit code and what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace hosttest {

struct HostRun {
  int exitCode = -1;   // 128 + the signal when a signal ended it
  std::string output;  // standard output and error together
};

// `environment` goes before the host on the command line: variables, or commands of the shell
// (limits, say) ending with ';'. `args` are the host's arguments, as the shell reads them.
inline HostRun RunHost(const std::string& environment, const std::string& args) {
  HostRun run;
  const std::string command = environment + " " STEPEXPORT_HOST " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace hosttest
