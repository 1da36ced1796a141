#include "workflow/closing.h"

#include <signal.h>
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "files/zip_contents.h"
#include "platform/files.h"
#include "results/zip_check.h"
#include "support/temp_dir.h"
#include "workflow/tube_archive.h"

namespace phreatix {
namespace {

// Three tubes as a pipeline leaves them: A0000001 without a plausible model
// (no simulation), the other two simulated.
struct ClosingCase {
  test::TempDir dir;
  Session session{dir.path()};
  ProgressView main;
  ClosingCase() {
    for (const char* stem : {"A0000001", "A0000002", "A0000003"}) {
      for (const char* ext : {".01", ".met", ".LOG", ".a01", ".d01", ".sel", ".err", ".ok"}) {
        dir.write(std::string(stem) + ext, std::string(stem) + ext + "\n");
      }
    }
    for (const char* stem : {"A0000002", "A0000003"}) {
      for (const char* ext : {".u01", ".sta", ".inp", ".sim"}) {
        dir.write(std::string(stem) + ext, std::string(stem) + ext + "\n");
      }
    }
    dir.write("modsel.zft", "x\n");
    dir.write("zeftal0.par", "x\n");
    dir.write("00AAA0000.p00", "x\n");
  }
};

// Every member of an archive, in its order, with what it holds; empty when
// the archive cannot be opened.
std::vector<std::pair<std::string, std::string>> archiveContents(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> contents;
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (zip == nullptr) return contents;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(zip, i, 0, &stat);
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(zip, i, 0);
    if (file != nullptr) {
      if (zip_fread(file, data.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
        data = "(niet te lezen)";
      }
      zip_fclose(file);
    }
    contents.emplace_back(stat.name, data);
  }
  zip_discard(zip);
  return contents;
}

// The files of a tube in the directory, by name (as zip -m takes them), with
// what they hold.
std::vector<std::pair<std::string, std::string>> filesOf(const test::TempDir& dir,
                                                         const std::string& stem) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : listFiles(dir.path(), stem + ".*")) {
    if (name != stem + ".zip") files.emplace_back(name, dir.read(name));
  }
  return files;
}

// Names in the directory that start with a dot: temporary archives left.
std::vector<std::string> hiddenFiles(const std::string& dir) {
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

// The labels the packing shows, tube by tube.
class LabelRecorder : public ProgressView {
 public:
  void setProgressLabel(const std::string& text) override { labels.push_back(text); }
  std::vector<std::string> labels;
};

TEST(Closing, KeyMetPacksEveryCalibratedTubeWithItsFilesAsMembers) {
  ClosingCase c;
  c.session.markPipelineStarted();
  // An activation after the pipeline (the engine window had the focus)
  // keeps the key: every calibrated tube is packed.
  c.dir.write("kron.txt", "01-01-48 1\n");
  c.session.activate();
  EXPECT_EQ(packingKey(c.session), ".met");
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> before;
  for (const char* stem : {"A0000001", "A0000002", "A0000003"}) before[stem] = filesOf(c.dir, stem);
  LabelRecorder progress;
  const PackResult result = packTubes(c.session, progress, PackSettings());
  EXPECT_EQ(progress.labels.front(), "Inpakken resultaten in zip-bestanden");
  EXPECT_EQ(progress.labels[1], "Inpakken: buis 1 van 3 (A0000001.zip, 8 bestanden)");
  // From the second tube on with the time left at the pace so far.
  const std::string& third = progress.labels[progress.labels.size() - 2];
  EXPECT_EQ(third.rfind("Inpakken: buis 3 van 3 (A0000003.zip, 12 bestanden), nog ongeveer ", 0),
            0u)
      << third;
  EXPECT_EQ(progress.labels.back(), "Ingepakt: 3 van 3 buizen");
  EXPECT_EQ(result.packed, (std::set<std::string>{"A0000001", "A0000002", "A0000003"}));
  EXPECT_TRUE(result.notPacked.empty());
  EXPECT_TRUE(result.leftByCancel.empty());
  EXPECT_EQ(result.tubes, 3u);
  // Each archive holds the tube's files, byte for byte, in the order of
  // their names, S.ok among them; nothing of the tube is left beside it.
  for (const auto& [stem, files] : before) {
    EXPECT_EQ(archiveContents(c.dir.file(stem + ".zip")), files) << stem;
    EXPECT_TRUE(filesOf(c.dir, stem).empty()) << stem;
  }
  EXPECT_TRUE(hiddenFiles(c.dir.path()).empty());
  const std::vector<std::string>& log = c.session.messages().log();
  // The lines do not number the tubes: a cluster task's are those of a run
  // of the whole study.
  EXPECT_EQ(log, (std::vector<std::string>{"Inpakken: A0000001.zip (8 bestanden)",
                                           "Inpakken: A0000002.zip (12 bestanden)",
                                           "Inpakken: A0000003.zip (12 bestanden)"}));
  EXPECT_TRUE(c.session.messages().stopExit().empty());
  EXPECT_TRUE(fileExists(c.dir.file("modsel.zft")));  // not a tube's file

  // A later packing adds to the archive as zip -m does: a file of a name
  // the archive holds replaces that member in its place, a new one comes
  // last, the others stay as they were.
  c.dir.write("A0000002.met", "again\n");
  c.dir.write("A0000002.cor", "new\n");
  std::vector<std::pair<std::string, std::string>> expected = before["A0000002"];
  for (auto& [name, text] : expected) {
    if (name == "A0000002.met") text = "again\n";
  }
  expected.emplace_back("A0000002.cor", "new\n");
  const PackResult again = packTubes(c.session, c.main, PackSettings());
  EXPECT_EQ(again.packed, std::set<std::string>{"A0000002"});
  EXPECT_EQ(c.session.messages().log().back(), "Inpakken: A0000002.zip (2 bestanden)");
  EXPECT_EQ(archiveContents(c.dir.file("A0000002.zip")), expected);
  EXPECT_EQ(archiveContents(c.dir.file("A0000001.zip")), before["A0000001"]);
}

// A line of zipinhoud.txt for a member holding `text`.
std::string recordLine(const std::string& stem, const std::string& name, const std::string& text) {
  Crc32 crc;
  crc.add(text);
  return zipContentsLine({stem + ".zip", name, text.size(), crc.value()});
}

// A seam that spoils the new archive of `stem`: its second half gone.
std::function<void(const std::string&)> cutShort(const std::string& stem) {
  return [stem](const std::string& path) {
    if (std::filesystem::path(path).filename().string().rfind("." + stem + ".zip.", 0) != 0) return;
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  };
}

// Every archive packed is recorded in zipinhoud.txt, member by member with
// its size and CRC-32, tube by tube and in the order of the names. A later
// packing replaces the lines of the tubes it packs and keeps the others'; a
// tube that failed keeps what was recorded of it, and an archive that is
// gone takes its lines with it.
TEST(Closing, ThePackingRecordsTheMembersOfEveryArchive) {
  ClosingCase c;
  c.session.markPipelineStarted();
  // Each file holds its own name and a line end.
  std::vector<std::string> first;
  for (const char* stem : {"A0000001", "A0000002", "A0000003"}) {
    for (const std::string& name : listFiles(c.dir.path(), std::string(stem) + ".*")) {
      first.push_back(recordLine(stem, name, name + "\n"));
    }
  }
  ASSERT_EQ(first.size(), 8u + 12u + 12u);
  EXPECT_EQ(first[0].rfind("A0000001.zip A0000001.01 12 ", 0), 0u) << first[0];
  packTubes(c.session, c.main, PackSettings());
  EXPECT_EQ(readLines(c.dir.file("zipinhoud.txt")), first);

  // A0000002 again, with one file changed and one new, which comes last.
  c.dir.write("A0000002.met", "again\n");
  c.dir.write("A0000002.cor", "new\n");
  std::vector<std::string> second = first;
  const std::string oldMet = recordLine("A0000002", "A0000002.met", "A0000002.met\n");
  std::replace(second.begin(), second.end(), oldMet,
               recordLine("A0000002", "A0000002.met", "again\n"));
  ASSERT_NE(second, first);
  second.insert(second.begin() + 20, recordLine("A0000002", "A0000002.cor", "new\n"));
  packTubes(c.session, c.main, PackSettings());
  EXPECT_EQ(readLines(c.dir.file("zipinhoud.txt")), second);

  // A0000003's new archive reads back wrong: its lines and archive stay.
  c.dir.write("A0000003.met", "once more\n");
  const std::string archive3 = c.dir.read("A0000003.zip");
  PackSettings spoiling;
  spoiling.beforeReadBack = cutShort("A0000003");
  PackResult result = packTubes(c.session, c.main, spoiling);
  EXPECT_EQ(result.notPacked, std::set<std::string>{"A0000003"});
  EXPECT_EQ(readLines(c.dir.file("zipinhoud.txt")), second);
  EXPECT_TRUE(c.dir.read("A0000003.zip") == archive3);
  EXPECT_EQ(c.dir.read("A0000003.met"), "once more\n");
  std::filesystem::remove(c.dir.file("A0000003.met"));

  // A0000001.zip taken away: its lines go at the next packing.
  std::filesystem::remove(c.dir.file("A0000001.zip"));
  result = packTubes(c.session, c.main, PackSettings());
  EXPECT_TRUE(result.contentsWritten);
  const std::vector<std::string> third(second.begin() + 8, second.end());
  EXPECT_EQ(readLines(c.dir.file("zipinhoud.txt")), third);

  // A record that cannot be written is said, and the old one stays.
  std::filesystem::create_directory(c.dir.file("zipinhoud.txt.nieuw"));
  c.dir.write("A0000002.met", "last\n");
  result = packTubes(c.session, c.main, PackSettings());
  EXPECT_FALSE(result.contentsWritten);
  EXPECT_EQ(result.packed, (std::set<std::string>{"A0000002"}));
  EXPECT_EQ(readLines(c.dir.file("zipinhoud.txt")), third);
  const std::string said = c.session.messages().stopExit().back();
  EXPECT_EQ(said.rfind("zipinhoud.txt niet geschreven: ", 0), 0u) << said;
  EXPECT_EQ(c.session.messages().log().back(), said);
}

TEST(Closing, KeyU01LeavesTheUnsimulatedTubeInPlace) {
  ClosingCase c;
  EXPECT_EQ(packingKey(c.session), ".u01");
  PackResult result = packTubes(c.session, c.main, PackSettings());
  EXPECT_EQ(result.packed, (std::set<std::string>{"A0000002", "A0000003"}));
  cleanUp(c.session, result);
  EXPECT_FALSE(fileExists(c.dir.file("A0000001.zip")));
  for (const char* ext : {".01", ".met", ".LOG", ".a01", ".d01", ".sel", ".err"}) {
    EXPECT_TRUE(fileExists(c.dir.file(std::string("A0000001") + ext))) << ext;
  }
  EXPECT_FALSE(fileExists(c.dir.file("A0000001.ok")));
  EXPECT_FALSE(fileExists(c.dir.file("zeftal0.par")));
  EXPECT_FALSE(fileExists(c.dir.file("00AAA0000.p00")));
}

// Files of a packed tube left beside its archive (a stop between the
// rename and the removal) go at the clean-up, the extended model's too,
// the components' S.kmp among them, of a packed tube only.
TEST(Closing, CleanUpTakesTheExtendedModelsFilesOfAPackedTube) {
  ClosingCase c;
  const char* extended[] = {".fit", ".gzj", ".kmp", ".gf01", ".gft01", ".gftxs01", ".efpx01"};
  for (const char* stem : {"A0000002", "A0000003"}) {
    for (const char* ext : extended) c.dir.write(std::string(stem) + ext, "x\n");
  }
  c.dir.write("A0000002.zip", "x\n");
  PackResult packing;
  packing.packed = {"A0000002"};
  cleanUp(c.session, packing);
  for (const char* ext : extended) {
    EXPECT_FALSE(fileExists(c.dir.file(std::string("A0000002") + ext))) << ext;
    EXPECT_TRUE(fileExists(c.dir.file(std::string("A0000003") + ext))) << ext;
  }
}

// An archive that does not read back as written (cut short, or another
// file in its place) is never put in place: the tube keeps its files and
// its archive of before, no temporary file is left, the line says why, and
// the other tubes are packed.
TEST(Closing, AnArchiveThatReadsBackWrongLeavesTheTubeAsItWas) {
  ClosingCase c;
  c.session.markPipelineStarted();
  // An archive of before for A0000002, with a member the tube no longer has.
  {
    test::TempDir earlier;
    earlier.write("A0000002.old", "earlier\n");
    earlier.write("A0000002.met", "earlier\n");
    TubeArchiveRequest request{
        earlier.path(), "A0000002.zip", {"A0000002.met", "A0000002.old"}, kZipLevelMin, {}};
    packTubeArchive(request);
    std::filesystem::copy_file(earlier.file("A0000002.zip"), c.dir.file("A0000002.zip"));
  }
  const std::string archiveBefore = c.dir.read("A0000002.zip");
  const auto files2 = filesOf(c.dir, "A0000002");
  const auto files3 = filesOf(c.dir, "A0000003");
  PackSettings spoiling;
  spoiling.beforeReadBack = [](const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.rfind(".A0000002.zip.", 0) == 0) cutShort("A0000002")(path);
    // Another archive, whole and readable, in A0000003's place.
    if (name.rfind(".A0000003.zip.", 0) == 0) {
      std::filesystem::remove(path);
      test::TempDir other;
      other.write("A0000003.01", "A0000003.01\n");
      packTubeArchive({other.path(), "A0000003.zip", {"A0000003.01"}, kZipLevelMin, {}});
      std::filesystem::copy_file(other.file("A0000003.zip"), path);
    }
  };
  const PackResult result = packTubes(c.session, c.main, spoiling);
  EXPECT_EQ(result.packed, std::set<std::string>{"A0000001"});
  EXPECT_EQ(result.notPacked, (std::set<std::string>{"A0000002", "A0000003"}));
  EXPECT_TRUE(c.dir.read("A0000002.zip") == archiveBefore);
  EXPECT_FALSE(fileExists(c.dir.file("A0000003.zip")));
  EXPECT_EQ(filesOf(c.dir, "A0000002"), files2);
  EXPECT_EQ(filesOf(c.dir, "A0000003"), files3);
  EXPECT_TRUE(hiddenFiles(c.dir.path()).empty());
  const std::vector<std::string>& exit = c.session.messages().stopExit();
  ASSERT_EQ(exit.size(), 3u);
  EXPECT_EQ(exit[0].rfind("Buis A0000002 is niet ingepakt (A0000002.zip: het nieuwe archief leest "
                          "niet goed terug: ",
                          0),
            0u)
      << exit[0];
  EXPECT_EQ(exit[1],
            "Buis A0000003 is niet ingepakt (A0000003.zip: het nieuwe archief leest niet goed "
            "terug: 1 bestanden in plaats van 12); de bestanden blijven staan.");
  EXPECT_EQ(exit[2], "Ingepakt: 1 van 3 buizen.");
  // The clean-up leaves them too.
  cleanUp(c.session, result);
  EXPECT_EQ(filesOf(c.dir, "A0000003").size(), files3.size() - 1);  // S.ok goes, as always
}

// A file-size limit stands in for a full disk: writing past it fails with
// EFBIG (SIGXFSZ ignored) inside libzip's close, as a full disk fails with
// ENOSPC. The tube whose archive does not fit keeps its files and its
// archive of before; the tubes whose archives fit are packed whole.
TEST(Closing, TheDiskFillingWhileAnArchiveIsWrittenLeavesThatTubeAsItWas) {
  ClosingCase c;
  c.session.markPipelineStarted();
  // 2 MB that deflate cannot shrink, for A0000002 only.
  std::mt19937 random(28);
  std::string noise(2 << 20, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  c.dir.write("A0000002.w01", noise);
  const auto files2 = filesOf(c.dir, "A0000002");

  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit limit = old;
  limit.rlim_cur = 1 << 20;  // 1 MB a file
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  PackSettings settings;
  settings.workers = 2;
  const PackResult result = packTubes(c.session, c.main, settings);
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(result.packed, (std::set<std::string>{"A0000001", "A0000003"}));
  EXPECT_EQ(result.notPacked, std::set<std::string>{"A0000002"});
  EXPECT_FALSE(fileExists(c.dir.file("A0000002.zip")));
  EXPECT_TRUE(filesOf(c.dir, "A0000002") == files2);
  EXPECT_TRUE(hiddenFiles(c.dir.path()).empty());
  EXPECT_EQ(archiveContents(c.dir.file("A0000003.zip")).size(), 12u);
  const std::string said = c.session.messages().stopExit().at(0);
  EXPECT_EQ(said.rfind("Buis A0000002 is niet ingepakt (A0000002.zip: niet geschreven: ", 0), 0u)
      << said;
  EXPECT_NE(said.find("File too large"), std::string::npos) << said;
}

// A progress view that asks to cancel once it shows the label of `atTube`
// (or from the start when that is empty).
class Cancelling : public ProgressView {
 public:
  explicit Cancelling(std::string atTube) : atTube_(std::move(atTube)) {}
  void setProgressLabel(const std::string& text) override {
    if (!atTube_.empty() && text.find(atTube_) != std::string::npos) cancel_ = true;
  }
  bool cancelRequested() override { return atTube_.empty() || cancel_; }

 private:
  std::string atTube_;
  bool cancel_ = false;
};

// Six tubes of ten files each, every file holding its own name; the key
// ".met" packs them all.
const char* const kStems[] = {"B0000001", "B0000002", "B0000003",
                              "B0000004", "B0000005", "B0000006"};
const char* const kTubeExtensions[] = {".01",  ".LOG", ".a01", ".d01", ".err",
                                       ".met", ".sel", ".sta", ".u01", ".wmf"};

void writeSixTubes(const test::TempDir& dir) {
  for (const char* stem : kStems) {
    for (const char* ext : kTubeExtensions) {
      dir.write(std::string(stem) + ext, std::string(stem) + ext + "\n");
    }
  }
  dir.write("modsel.zft", "x\n");
}

// What a tube's archive must hold: each of its files under its own name.
std::vector<std::pair<std::string, std::string>> tubeFiles(const std::string& stem) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* ext : kTubeExtensions) files.emplace_back(stem + ext, stem + ext + "\n");
  return files;
}

// A cancel is asked before each tube is begun: the tubes begun are packed
// whole, the others keep every file, and the exit lines say how many were
// packed.
TEST(Closing, ACancelFinishesTheTubesBegunAndLeavesTheOthersWhole) {
  for (int workers : {1, 2}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    test::TempDir dir;
    writeSixTubes(dir);
    Session session(dir.path());
    session.markPipelineStarted();
    PackSettings settings;
    settings.workers = workers;
    // One worker takes each tube before the next is begun: cancelled once
    // the second tube's label shows, only the first is packed. Two are
    // cancelled before they begin.
    Cancelling cancelling(workers == 1 ? "buis 2 van 6" : "");
    const PackResult result = packTubes(session, cancelling, settings);
    const std::size_t packed = workers == 1 ? 1 : 0;
    EXPECT_EQ(result.packed.size(), packed);
    EXPECT_EQ(result.leftByCancel.size(), 6 - packed);
    EXPECT_TRUE(result.notPacked.empty());
    for (std::size_t i = 0; i < 6; ++i) {
      const std::string stem = kStems[i];
      if (i < packed) {
        EXPECT_TRUE(result.packed.count(stem)) << stem;
        EXPECT_EQ(archiveContents(dir.file(stem + ".zip")), tubeFiles(stem)) << stem;
        EXPECT_TRUE(filesOf(dir, stem).empty()) << stem;
      } else {
        EXPECT_TRUE(result.leftByCancel.count(stem)) << stem;
        EXPECT_FALSE(fileExists(dir.file(stem + ".zip"))) << stem;
        EXPECT_EQ(filesOf(dir, stem), tubeFiles(stem)) << stem;
      }
    }
    const std::string line = "Ingepakt: " + std::to_string(packed) +
                             " van 6 buizen; het inpakken is afgebroken, de bestanden van de " +
                             "andere " + std::to_string(6 - packed) + " staan er nog.";
    EXPECT_EQ(session.messages().stopExit(), std::vector<std::string>{line});
    EXPECT_EQ(session.messages().log().back(), line);
    // The clean-up keeps the files of the tubes left.
    cleanUp(session, result);
    EXPECT_EQ(filesOf(dir, "B0000006"), tubeFiles("B0000006"));
  }
}

// Packing with several workers at once.

// Everything a packing shows, in the order shown: labels (without the time
// left, which depends on the pace), gauge, the lines of mmLOG and
// mmSTOPEXIT. Repaints are counted apart.
class Transcript : public ProgressView, public MessageSink {
 public:
  void setGauge(int percent) override { events.push_back("gauge " + std::to_string(percent)); }
  void setProgressLabel(const std::string& text) override {
    events.push_back("label " + text.substr(0, text.find(", nog ongeveer ")));
  }
  void repaint() override { ++repaints; }
  void appended(MessageListId list, const std::string& line) override {
    events.push_back((list == MessageListId::kStopExit ? "exit " : "log ") + line);
  }
  std::vector<std::string> events;
  int repaints = 0;
};

struct Packed {
  PackResult result;
  Transcript transcript;
};

Packed packWith(const test::TempDir& dir, const PackSettings& settings) {
  Session session(dir.path());
  session.markPipelineStarted();
  Packed packed;
  session.messages().setSink(&packed.transcript);
  packed.result = packTubes(session, packed.transcript, settings);
  session.messages().setSink(nullptr);
  return packed;
}

// A seam that keeps each archive `seconds` before its read-back (longer for
// `slowStem`, whose archive it spoils) and counts the workers there at once.
struct Pacer {
  std::atomic<int> now{0}, most{0};
  double seconds = 0.1;
  std::string slowStem;
  std::function<void(const std::string&)> seam() {
    return [this](const std::string& path) {
      const int at = ++now;
      int seen = most.load();
      while (at > seen && !most.compare_exchange_weak(seen, at)) {
      }
      const bool slow = !slowStem.empty() && std::filesystem::path(path).filename().string().rfind(
                                                 "." + slowStem + ".zip.", 0) == 0;
      std::this_thread::sleep_for(std::chrono::duration<double>(slow ? seconds * 4 : seconds));
      if (slow) cutShort(slowStem)(path);
      --now;
    };
  }
};

TEST(ClosingWorkers, SeveralAtOnceGiveTheArchivesAndLinesOfOne) {
  // Written out from the packing's layout: the first tube's label; per tube
  // its log line, the gauge and the next tube's label.
  const int percents[] = {17, 33, 50, 67, 83, 100};
  std::vector<std::string> expected = {"label Inpakken resultaten in zip-bestanden", "gauge 0"};
  auto tube = [](int i) {
    return "Inpakken: buis " + std::to_string(i + 1) + " van 6 (" + kStems[i] +
           ".zip, 10 bestanden)";
  };
  expected.push_back("label " + tube(0));
  for (int i = 0; i < 6; ++i) {
    expected.push_back(std::string("log Inpakken: ") + kStems[i] + ".zip (10 bestanden)");
    expected.push_back("gauge " + std::to_string(percents[i]));
    if (i < 5) expected.push_back("label " + tube(i + 1));
  }
  expected.push_back("label Ingepakt: 6 van 6 buizen");

  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    test::TempDir dir;
    writeSixTubes(dir);
    Pacer pacer;
    PackSettings settings;
    settings.workers = workers;
    settings.beforeReadBack = pacer.seam();
    const Packed packed = packWith(dir, settings);

    EXPECT_EQ(packed.transcript.events, expected);
    EXPECT_EQ(packed.result.packed, std::set<std::string>(std::begin(kStems), std::end(kStems)));
    for (const char* stem : kStems) {
      EXPECT_EQ(archiveContents(dir.file(std::string(stem) + ".zip")), tubeFiles(stem)) << stem;
    }
    // Only the archives, the record and the file of no tube are left.
    std::vector<std::string> left = listFiles(dir.path(), "*");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"B0000001.zip", "B0000002.zip", "B0000003.zip",
                                              "B0000004.zip", "B0000005.zip", "B0000006.zip",
                                              "modsel.zft", "zipinhoud.txt"}));
    // Never more at once than asked for; with more than one, they do overlap
    // (each waits 0.1 s in the seam).
    EXPECT_EQ(pacer.most.load(), workers);
    // The window is repainted while the workers pack, about every 50 ms
    // over at least 0.15 s; without those the packing repaints 14 times,
    // at each label and gauge.
    EXPECT_GE(packed.transcript.repaints, 16);
  }
}

TEST(ClosingWorkers, AFailingTubeLosesNothingAndIsReportedInTubeOrder) {
  test::TempDir dir;
  writeSixTubes(dir);
  // B0000002 fails after 0.4 s, while the tubes after it, 0.1 s each, are
  // done: their lines still come after its report.
  Pacer pacer;
  pacer.slowStem = "B0000002";
  PackSettings settings;
  settings.workers = 2;
  settings.beforeReadBack = pacer.seam();
  const Packed packed = packWith(dir, settings);

  EXPECT_EQ(packed.result.notPacked, std::set<std::string>{"B0000002"});
  EXPECT_EQ(packed.result.packed.size(), 5u);
  EXPECT_FALSE(fileExists(dir.file("B0000002.zip")));
  EXPECT_EQ(filesOf(dir, "B0000002"), tubeFiles("B0000002"));
  for (const char* stem : {"B0000001", "B0000003", "B0000004", "B0000005", "B0000006"}) {
    EXPECT_EQ(archiveContents(dir.file(std::string(stem) + ".zip")), tubeFiles(stem)) << stem;
  }
  std::vector<std::string> lines;
  for (const std::string& event : packed.transcript.events) {
    if (event.rfind("log ", 0) == 0 || event.rfind("exit ", 0) == 0) lines.push_back(event);
  }
  ASSERT_EQ(lines.size(), 10u);
  for (int i = 0; i < 6; ++i) {
    const int at = i < 2 ? i : i + 2;
    EXPECT_EQ(lines[at], std::string("log Inpakken: ") + kStems[i] + ".zip (10 bestanden)");
  }
  EXPECT_EQ(lines[2].rfind("log Buis B0000002 is niet ingepakt (B0000002.zip: ", 0), 0u);
  EXPECT_EQ(lines[3], "exit " + lines[2].substr(4));
  EXPECT_EQ(lines[8], "log Ingepakt: 5 van 6 buizen.");
  EXPECT_EQ(lines[9], "exit Ingepakt: 5 van 6 buizen.");
}

TEST(Closing, ClosingRightAfterStartUp) {
  test::TempDir dir;
  Session session(dir.path());
  ProgressView main;
  try {
    closingSequence(session, main);
    FAIL() << "the closing sequence returned";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.reason(), FatalStop::Reason::kNormalEnd);
  }
  EXPECT_TRUE(session.messages().log().empty());  // nothing to pack
  EXPECT_EQ(session.messages().stopExit(),
            (std::vector<std::string>{"Op verzoek gestopt.", "Programma voortijdig afgesloten.",
                                      "Overzicht in Phreatix.log"}));
  ASSERT_TRUE(session.writeSessionLog());
  EXPECT_EQ(readLines(dir.file("Phreatix.log")).back(), "Overzicht in Phreatix.log");
}

// After the post-processing the exit lines send the reader to the record of
// the members written; the count of tubes packed comes only when some were
// not.
TEST(Closing, TheExitLinesNameTheRecordOfTheMembersWritten) {
  ClosingCase c;
  c.session.markPipelineStarted();
  c.session.stageFlags().postprocessingReached = true;
  PackResult packing;
  try {
    closingSequence(c.session, c.main, PackSettings(), &packing);
    FAIL() << "the closing sequence returned";
  } catch (const FatalStop&) {
  }
  const std::vector<std::string>& exit = c.session.messages().stopExit();
  ASSERT_GE(exit.size(), 2u);
  EXPECT_EQ(exit[0], "Op verzoek gestopt.");
  EXPECT_EQ(exit[1],
            "Resultaten in <buis>.zip (de bestanden per zip in zipinhoud.txt, uitleg in "
            "<buis>.LOG)");
  EXPECT_EQ(exit.back(), "Overzicht in Phreatix.log");
  EXPECT_EQ(packing.packed.size(), 3u);
}

}  // namespace
}  // namespace phreatix
