#include "support/cli_run.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>

#include "platform/files.h"

namespace phreatix::test {

CliRun runShell(const TempDir& dir, const std::string& line) {
  const std::string command =
      "cd '" + dir.path() + "' && (" + line + ") > cli.out 2> cli.err < /dev/null";
  const auto started = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  CliRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = dir.read("cli.out");
  run.err = dir.read("cli.err");
  removeFile(dir.file("cli.out"));
  removeFile(dir.file("cli.err"));
  return run;
}

}  // namespace phreatix::test
