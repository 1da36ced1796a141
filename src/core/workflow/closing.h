// The end of a session: packing every tube's files into its own zip archive
// (workflow/tube_archive, in the program itself), the closing lines, the
// clean-up, and the fatal stop that writes Phreatix.log and ends the program.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>

#include "session/session.h"

namespace phreatix {

// How the tubes are packed; the deflate level is the session's setting
// (SessionSettings::zipLevel).
struct PackSettings {
  // Tubes packed at once, each on a worker thread of its own; 1 packs one
  // tube after the other. Less than 1 counts as 1.
  int workers = 1;
  // Called with the path of each new archive before it is read back (a test
  // spoils it there); empty for none.
  std::function<void(const std::string& path)> beforeReadBack;
};

// The key extension: ".met" once a pipeline has started in this program
// run, ".u01" otherwise.
std::string packingKey(const Session& session);

struct PackResult {
  std::set<std::string> packed;        // whole in S.zip, read back, the files removed
  std::set<std::string> notPacked;     // the archive could not be written or read back:
                                       // the files stay, S.zip as it was
  std::set<std::string> leftByCancel;  // not begun when the packing was cancelled
  bool contentsWritten = true;         // zipinhoud.txt was written completely
  std::size_t tubes = 0;               // tubes with a key file
};

// Packs every tube with a key file, in directory order, up to
// `settings.workers` tubes at once; each tube whole or not at all (see
// packTubeArchive). The members of every archive packed are recorded in
// zipinhoud.txt (files/zip_contents.h), in the data set's order of the
// locations (those the data set does not hold after them, by name), with
// those of archives packed before and not now while they are there, and of
// a zip of a location of the data set that no record held (packed before a
// crash). The label shows the tube under way, i of N, and once one is done
// an estimate of the time left; `main.cancelRequested()` is asked before each
// tube is begun: the tubes begun are finished, the others left whole as
// they are. A tube not packed, a cancel (with the count packed), and a
// zipinhoud.txt not written get a line in mmLOG and mmSTOPEXIT. Whatever the number of workers, the
// label, the gauge and the lines come tube by tube in directory order.
PackResult packTubes(Session& session, ProgressView& main, const PackSettings& settings);

// For every tube packed in this run, the files of the clean-up list that
// are still there; every S.ok; the placeholder tube's files, zeftal0.par,
// input.txt and olga.tmp. The files of a tube that was not packed stay.
void cleanUp(Session& session, const PackResult& packing);

// Packer, closing lines, clean-up, fatal stop (normal end). Never returns;
// `packing`, when given, holds what was packed and what not by then.
[[noreturn]] void closingSequence(Session& session, ProgressView& main,
                                  const PackSettings& settings = PackSettings(),
                                  PackResult* packing = nullptr);

}  // namespace phreatix
