#pragma once
// The example host run in a shell as a user runs it: its exit code and what it printed.
#include <string>

#include "checks/RunProgram.h"

namespace hosttest {

using HostRun = stepcheck::ShellRun;

// `environment` goes before the host on the command line: variables, or commands of the shell
// (limits, say) ending with ';'. `args` are the host's arguments, as the shell reads them.
inline HostRun RunHost(const std::string& environment, const std::string& args) {
  return stepcheck::RunShell(environment + " " STEPEXPORT_HOST " " + args);
}

}  // namespace hosttest
