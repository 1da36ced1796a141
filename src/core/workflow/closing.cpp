#include "workflow/closing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <utility>
#include <vector>

#include "files/zip_contents.h"
#include "input/tube_file.h"
#include "pipeline/pipeline.h"
#include "platform/files.h"
#include "platform/ordered_work.h"
#include "results/zip_check.h"
#include "text/number_text.h"
#include "text/rounding.h"
#include "workflow/tube_archive.h"

namespace phreatix {

namespace {

constexpr const char* kCleanUpList[] = {
    ".met", ".01", ".01s", ".LOG", ".a01", ".b01", ".c01", ".d01", ".e01", ".p01", ".q01", ".r01",
    ".s01", ".t01", ".u01", ".x01", ".y01", ".z01", ".inp", ".w01", ".sta", ".reg", ".foe", ".his",
    ".cor", ".std", ".upd", ".upt",
    // the fit in equilibrium, the GxG over the readings'
    // years, the components' contributions and the extended model's candidates
    ".fit", ".gzj", ".kmp", ".ef01", ".efs01", ".gf01", ".gfs01",
    // with components: trend, step, stress
    ".eft01", ".efts01", ".efp01", ".efps01", ".efx01", ".efxs01", ".eftx01", ".eftxs01", ".efpx01",
    ".efpxs01", ".gft01", ".gfts01", ".gfp01", ".gfps01", ".gfx01", ".gfxs01", ".gftx01",
    ".gftxs01", ".gfpx01", ".gfpxs01"};

// One tube of the packing.
struct TubePacking {
  std::string stem;                // S, the first 8 characters of the key file's name
  std::vector<std::string> files;  // S.*, S.zip left out, by name
  std::uint64_t bytes = 0;         // theirs, unpacked
  TubeArchive archive;             // once packed
  std::string fault;               // why it was not packed ("" when it was)
  bool taken = false;              // its outcome is in
};

// Whether `name` is a temporary archive a packing left when the program
// stopped before it was renamed into place: ".S.zip." and the process and
// counter (and libzip's own suffix). The directory lock keeps any other
// packing away, so none is at work on it.
bool leftOverTemporary(const std::string& name) {
  const std::size_t zip = name.find(".zip.");
  return !name.empty() && name[0] == '.' && zip != std::string::npos && zip > 1 &&
         zip + 5 < name.size() && name[zip + 5] >= '0' && name[zip + 5] <= '9';
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The time left, roughly: "12 s", "3 min".
std::string timeText(double seconds) {
  if (seconds < 90) return formatInt(roundToInt(static_cast<long double>(seconds))) + " s";
  return formatInt(roundToInt(static_cast<long double>(seconds) / 60)) + " min";
}

std::string countText(std::size_t n) { return formatInt(static_cast<long long>(n)); }

// zipinhoud.txt anew: the members of every archive packed now, the lines
// of the archives recorded before and not packed again while these are
// still there (a repair packs only what it made), and the members of any
// other zip of a location of the data set, in the data set's order of the
// locations; archives of locations the data set does not hold follow by
// name. A failure is told in mmLOG and mmSTOPEXIT.
void recordContents(Session& session, const std::vector<TubePacking>& tubes, PackResult& result) {
  const std::string& dir = session.workingDir();
  const std::string path = joinPath(dir, kZipContentsName);
  std::map<std::string, std::size_t> rank;  // location code -> place in the data set
  for (const std::string& line : session.dataSet()) {
    if (isTubeRecord(line)) rank.emplace(std::string(recordLocation(line)), rank.size());
  }
  std::vector<std::string> zips;  // in the order found
  std::map<std::string, std::vector<ZipMember>> byZip;
  auto take = [&](const ZipMember& member) {
    auto [at, fresh] = byZip.try_emplace(member.zip);
    if (fresh) zips.push_back(member.zip);
    at->second.push_back(member);
  };
  auto fail = [&](const std::string& line) {
    session.messages().appendLog(line);
    session.messages().appendStopExit(line);
  };
  std::map<std::string, const TubePacking*> packedNow;
  for (const TubePacking& tube : tubes) {
    if (result.packed.count(tube.stem)) packedNow[tube.stem + ".zip"] = &tube;
  }
  if (fileExists(path)) {
    try {
      for (const ZipMember& member : readZipContentsFile(path)) {
        if (!packedNow.count(member.zip) && fileExists(joinPath(dir, member.zip))) take(member);
      }
    } catch (const Error& e) {
      fail(std::string(kZipContentsName) + " van eerder niet te lezen (" + e.what() +
           "); alleen de buizen die nu zijn ingepakt staan erin.");
      zips.clear();
      byZip.clear();
    }
  }
  for (const auto& entry : packedNow) {
    for (const ZipMember& member : entry.second->archive.members) take(member);
  }
  // The zip of a location of the data set that no record holds was packed
  // by a run that ended before it could record it (a crash while packing):
  // recorded as it is.
  for (const std::string& zip : listFiles(dir, "*.zip")) {
    if (byZip.count(zip) || !rank.count(zip.substr(0, zip.size() - 4))) continue;
    try {
      for (const ZipMember& member : archiveMembers(joinPath(dir, zip), zip)) take(member);
    } catch (const Error& e) {
      fail(zip + " niet te lezen (" + e.what() + "); niet opgenomen in " + kZipContentsName + ".");
    }
  }
  auto place = [&](const std::string& zip) {
    const auto at = rank.find(zip.substr(0, zip.size() - 4));
    return at == rank.end() ? rank.size() : at->second;
  };
  std::stable_sort(zips.begin(), zips.end(), [&](const std::string& a, const std::string& b) {
    const std::size_t pa = place(a), pb = place(b);
    return pa != pb ? pa < pb : pa == rank.size() && a < b;
  });
  std::vector<ZipMember> members;
  for (const std::string& zip : zips) {
    members.insert(members.end(), byZip[zip].begin(), byZip[zip].end());
  }
  try {
    writeZipContents(path, members);
  } catch (const Error& e) {
    result.contentsWritten = false;
    fail(std::string(kZipContentsName) + " niet geschreven: " + e.what());
  }
}

}  // namespace

std::string packingKey(const Session& session) {
  return session.pipelineStarted() ? ".met" : ".u01";
}

PackResult packTubes(Session& session, ProgressView& main, const PackSettings& settings) {
  PackResult result;
  const std::string& dir = session.workingDir();
  const std::string key = packingKey(session);
  main.setProgressLabel("Inpakken resultaten in zip-bestanden");
  main.repaint();

  // One listing of the directory for every tube: S.* is matched as the
  // wildcard would (letters of either case), through the names in lower
  // case, sorted, so that each tube's files are found by their prefix.
  std::vector<std::string> keys;
  std::vector<std::pair<std::string, std::uint64_t>> byLower;  // lower-case name, index
  std::vector<std::string> names;
  std::vector<std::uint64_t> sizes;
  {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
      std::error_code typeError;
      if (!entry.is_regular_file(typeError)) continue;
      std::string name = entry.path().filename().string();
      if (leftOverTemporary(name)) {
        removeFile(entry.path().string());
        continue;
      }
      std::error_code sizeError;
      const std::uintmax_t size = entry.file_size(sizeError);
      byLower.emplace_back(lower(name), names.size());
      names.push_back(std::move(name));
      sizes.push_back(sizeError ? 0 : size);
    }
  }
  std::sort(byLower.begin(), byLower.end());
  for (const std::string& name : names) {
    if (wildcardMatch(name, "*" + key)) keys.push_back(name);
  }
  std::sort(keys.begin(), keys.end());

  // Two key files can share their first 8 characters (S.met and S1.met
  // both give S): S is packed once.
  std::vector<TubePacking> tubes;
  std::set<std::string> stems;
  for (const std::string& keyFile : keys) {
    TubePacking tube;
    tube.stem = keyFile.substr(0, 8);
    if (!stems.insert(tube.stem).second) continue;
    const std::string prefix = lower(tube.stem) + ".";
    const std::string zipName = tube.stem + ".zip";
    for (auto at = std::lower_bound(byLower.begin(), byLower.end(),
                                    std::make_pair(prefix, std::uint64_t{0}));
         at != byLower.end() && at->first.compare(0, prefix.size(), prefix) == 0; ++at) {
      const std::string& name = names[at->second];
      if (lower(name) == lower(zipName)) continue;
      tube.files.push_back(name);
      tube.bytes += sizes[at->second];
    }
    std::sort(tube.files.begin(), tube.files.end());
    tubes.push_back(std::move(tube));
  }
  result.tubes = tubes.size();
  std::uint64_t bytesToPack = 0;
  for (const TubePacking& tube : tubes) bytesToPack += tube.bytes;

  main.showGauge(true);
  main.showProgressLabel(true);
  main.setGauge(0);
  const int level = std::clamp(session.settings().zipLevel, kZipLevelMin, kZipLevelMax);
  const std::string ofN = " van " + countText(tubes.size());
  auto tubeText = [&](std::size_t i) {
    return "Inpakken: buis " + countText(i + 1) + ofN + " (" + tubes[i].stem + ".zip, " +
           countText(tubes[i].files.size()) + " bestanden)";
  };
  const auto started = std::chrono::steady_clock::now();
  std::uint64_t bytesDone = 0;
  // The label names the first tube not yet taken, with the time left at the
  // pace of the bytes packed so far.
  auto showTube = [&](std::size_t i) {
    std::string label = tubeText(i);
    if (bytesDone > 0) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      label += ", nog ongeveer " + timeText(seconds * static_cast<double>(bytesToPack - bytesDone) /
                                            static_cast<double>(bytesDone));
    }
    main.setProgressLabel(label);
    main.repaint();
  };
  if (!tubes.empty()) showTube(0);

  OrderedSteps steps;
  steps.prepare = [](std::size_t, std::size_t) { return true; };
  steps.work = [&](std::size_t i, std::size_t, int) {
    TubePacking& tube = tubes[i];
    TubeArchiveRequest request;
    request.dir = dir;
    request.zipName = tube.stem + ".zip";
    request.files = tube.files;
    request.level = level;
    request.beforeReadBack = settings.beforeReadBack;
    try {
      tube.archive = packTubeArchive(request);
    } catch (const Error& e) {
      tube.fault = e.what();
    }
  };
  steps.take = [&](std::size_t i, std::size_t) {
    TubePacking& tube = tubes[i];
    tube.taken = true;
    {
      TubeLines tubeLines(session.messages(), tube.stem);
      // Without its place in the row: a cluster task's line of a tube is the
      // line a run of the whole study writes.
      session.messages().appendLog("Inpakken: " + tube.stem + ".zip (" +
                                   countText(tube.files.size()) + " bestanden)");
      if (tube.fault.empty()) {
        result.packed.insert(tube.stem);
      } else {
        result.notPacked.insert(tube.stem);
        const std::string line = "Buis " + tube.stem + " is niet ingepakt (" + tube.fault +
                                 "); de bestanden blijven staan.";
        session.messages().appendLog(line);
        session.messages().appendStopExit(line);
      }
    }
    bytesDone += tube.bytes;
    main.setGauge(roundToInt(static_cast<long double>(i + 1) * 100 / tubes.size()));
    main.repaint();
    if (i + 1 < tubes.size()) showTube(i + 1);
  };
  steps.idle = [&] { main.repaint(); };
  steps.stop = [&] { return main.cancelRequested(); };
  if (settings.workers > 1) {
    runOrdered(settings.workers, tubes.size(), steps);
  } else {
    // One tube after the other, each still on a thread of its own, so that
    // the window draws and takes its cancel while a tube is packed.
    for (std::size_t i = 0; i < tubes.size() && !steps.stop(); ++i) {
      auto packing = std::async(std::launch::async, [&, i] { steps.work(i, 0, 0); });
      while (packing.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        steps.idle();
      }
      packing.get();
      steps.take(i, 0);
    }
  }

  releaseArchiveMemory();
  for (const TubePacking& tube : tubes) {
    if (!tube.taken) result.leftByCancel.insert(tube.stem);
  }
  recordContents(session, tubes, result);
  if (!tubes.empty()) {
    main.setProgressLabel("Ingepakt: " + countText(result.packed.size()) + ofN + " buizen");
    main.repaint();
  }
  // How many were packed, when not all were.
  if (result.packed.size() < tubes.size()) {
    std::string line = "Ingepakt: " + countText(result.packed.size()) + ofN + " buizen";
    if (!result.leftByCancel.empty()) {
      line += "; het inpakken is afgebroken, de bestanden van de andere " +
              countText(result.leftByCancel.size()) + " staan er nog";
    }
    session.messages().appendLog(line + ".");
    session.messages().appendStopExit(line + ".");
  }
  return result;
}

void cleanUp(Session& session, const PackResult& packing) {
  const std::string& dir = session.workingDir();
  for (const std::string& name : listFiles(dir, "*.a01")) {
    const std::string S = name.substr(0, 8);
    if (packing.packed.count(S) && fileExists(joinPath(dir, S + ".zip"))) {
      for (const char* ext : kCleanUpList) removeFile(joinPath(dir, S + ext));
    }
  }
  for (const std::string& name : listFiles(dir, "*.ok")) removeFile(joinPath(dir, name));
  for (const std::string& name :
       {std::string(kPlaceholderStem) + ".q00", std::string(kPlaceholderStem) + ".p00",
        std::string(kPlaceholderStem) + ".00", std::string(kPlaceholderStem) + ".LOG",
        std::string(kParameterFileName), std::string("input.txt"), std::string("olga.tmp")}) {
    removeFile(joinPath(dir, name));
  }
}

void closingSequence(Session& session, ProgressView& main, const PackSettings& settings,
                     PackResult* packed) {
  const PackResult packing = packTubes(session, main, settings);
  if (packed) *packed = packing;
  Messages& messages = session.messages();
  messages.appendStopExit("Op verzoek gestopt.");
  if (session.stageFlags().postprocessingReached) {
    // The members each archive holds, as read back, are in zipinhoud.txt:
    // their number differs from tube to tube.
    messages.appendStopExit(
        packing.packed.empty()
            ? std::string("Resultaten per buis los in de werkmap (uitleg in <buis>.LOG)")
            : std::string("Resultaten in <buis>.zip (de bestanden per zip in ") + kZipContentsName +
                  ", uitleg in <buis>.LOG)");
    messages.appendStopExit("Alle foute calibraties in foutbuis.zft en de goede in modsel.zft.");
    messages.appendStopExit("Deze 2 bestanden zitten NIET in een zip-bestand!");
  } else {
    messages.appendStopExit("Programma voortijdig afgesloten.");
  }
  messages.appendStopExit(std::string("Overzicht in ") + kSessionLogName);
  cleanUp(session, packing);
  fatalStop(FatalStop::Reason::kNormalEnd);
}

}  // namespace phreatix
