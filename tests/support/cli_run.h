// Running phreatix-cli (or any shell line) in a test's directory, with its
// exit code, its output and how long it took.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace phreatix::test {

struct CliRun {
  int code = -1;  // the exit code; -1 when it did not exit (a signal)
  std::string out;
  std::string err;
  double seconds = 0;
};

// A shell command line run in the directory, standard input empty.
CliRun runShell(const TempDir& dir, const std::string& line);

#ifdef PHREATIX_CLI
// The program with `args` (shell words) in the directory.
inline CliRun runCli(const TempDir& dir, const std::string& args) {
  return runShell(dir, "'" PHREATIX_CLI "' " + args);
}
#endif

}  // namespace phreatix::test
