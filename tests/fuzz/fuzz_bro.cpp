// The reader of the subsurface registry's files on any text: a GMW and a
// GLD (or any two XML texts) as one data set, and each alone as the
// cluster's location lookup reads it.
#include "fuzz_support.h"
#include "input/bro_reader.h"
#include "input/dino_reader.h"
#include "report/messages.h"

using namespace phreatix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> files = fuzz::parts(data, size, 2);
  Messages messages;
  ProgressView progress;
  fuzz::SilentBox box;
  ReaderContext context{messages, progress, box, fuzz::workDir(), {}};
  fuzz::refusalsOnly([&] {
    std::vector<ExportFile> exports{{"gmw.xml", splitLines(files[0])}};
    if (!files[1].empty()) exports.push_back({"gld.xml", splitLines(files[1])});
    for (const ExportFile& file : exports) broFileLocation(file.lines, file.path);
    convertExports(exports, context);
  });
  return 0;
}
