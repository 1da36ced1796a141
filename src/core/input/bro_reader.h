// The subsurface registry's (BRO) files of groundwater monitoring: a
// monitoring well (GMW: its location, ground level and tubes) and the
// groundwater level research of one of its tubes (GLD: WaterML 2.0
// time-value pairs in m relative to NAP). Both the portal's download and the
// public REST service's response are read; they name the same elements with
// other prefixes, so elements are matched by local name and namespace, never
// by prefix. The XML is parsed by libxml2 without network access, without
// loading a DTD and without expanding entities; a file with a DOCTYPE is
// refused before anything in it is read.
//
// A well's tubes become tubes of the internal tube file: location "G" and
// the last 7 digits of the GMW id (GMW000000041126 -> G0041126), filter the
// tube number in two digits. A reading is (ground level - value) x 100 cm
// below surface level, rounded half to even from the decimals as written;
// its date is the calendar date as written, whatever the time and offset.
// What is left out and what refuses the data set: docs/formats/bro.md.
//
// Entry points: isBroFile, readBroFile, convertBroFiles, broFileLocation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/dino_reader.h"

namespace phreatix {

// One tube of a well as the GMW gives it; positions in m NAP as written.
struct BroTube {
  std::size_t line = 0;  // 0-based line of its tubeNumber
  int number = 0;
  std::string topPosition;
  std::string screenTop;
  std::string screenBottom;
};

struct BroWell {
  std::string broId;        // GMW000000041126
  std::string nitgCode;     // the well's DINO code (B29C0255), empty when not given
  std::string groundLevel;  // m NAP as written; empty when the file gives none
  std::size_t groundLine = 0;
  std::string x, y;  // EPSG:28992 metres as written; empty when not given there
  std::vector<BroTube> tubes;
};

// One time-value pair of a GLD with what the file says about it.
struct BroReading {
  std::size_t line = 0;                 // 0-based line of its MeasurementTVP
  std::string time;                     // as written: 1990-01-14T00:00:00+01:00
  std::string value;                    // m NAP as written; empty when the point has none
  std::string uom;                      // of the value, or the series' default
  std::vector<std::string> qualifiers;  // StatusQualityControl: goedgekeurd, afgekeurd, ...
  std::string censoredReason;           // the last part of its reference; empty when not censored
  std::string status;                   // of its observation: voorlopig, volledigBeoordeeld, ...
  std::string observationType;          // of its observation: reguliereMeting, controlemeting
};

struct BroSeries {
  std::string broId;   // GLD000000010071
  std::string wellId;  // the GMW of its monitoring point
  int tube = 0;
  std::size_t pointLine = 0;  // 0-based line of the monitoring point
  std::vector<BroReading> readings;
};

struct BroFile {
  enum class Kind { kWell, kSeries } kind = Kind::kWell;
  std::string path;
  std::string dispatchDate;  // yyyy-mm-dd of the dispatch, empty when not given
  BroWell well;
  BroSeries series;
};

// True when the file is XML (its first character, after a byte-order mark
// and blanks, is "<"): no DINO or OLGA export is.
bool isBroFile(const std::vector<std::string>& lines);

// Reads one GMW or GLD file from its text. Refuses (an input error naming
// the file, the line where there is one, and what is wrong) a file that is
// no well-formed XML (a truncated download), has a DOCTYPE, holds no or more
// than one GMW or GLD, is the registry's rejection of a request, or lacks
// what identifies the well or tube (broId, tube number).
BroFile readBroFile(std::string_view text, const std::string& path);

// The tubes of the BRO files of a data set, converted through the same
// conversion as a DINO export's rows; `sources` tells for every tube record
// which file gave it, to refuse the same tube from a DINO export.
struct BroTubeSource {
  std::string tube;   // location + filter as in the tube file (G004112601)
  std::string alias;  // the well's DINO code + filter (B29C025501), empty without a code
  std::string path;   // the GLD file
};
struct BroDataSet {
  ConvertedDataSet data;
  std::vector<BroTubeSource> sources;
};

// Converts the BRO files of a data set (lines as read). Refuses, naming the
// files: a GLD whose GMW is not among them, a GLD of a tube its GMW does not
// have, one GLD or GMW given twice, two wells that map to the same location,
// a unit other than m, a ground level missing for a well that has readings,
// a level outside what the tube file can hold, and a data set without a
// single kept reading. Readings left out (see docs/formats/bro.md) are
// counted per tube in one line of mmLOG each, with the file and line of the
// first of every kind. Does not write olga.tmp.
BroDataSet convertBroFiles(const std::vector<ExportFile>& files, ReaderContext& context);

// The location code a BRO file's tubes get ("G0041126"), for giving the
// file whole to the cluster task that holds the well; nothing when the file
// cannot be read as one.
std::optional<std::string> broFileLocation(const std::vector<std::string>& lines,
                                           const std::string& path);

// The BRO well files (*.xml) in a folder, by name; a folder given as a
// data file stands for them. Raises an input error naming the folder when
// it holds none.
std::vector<std::string> broFilesInFolder(const std::string& folder);

// --- pieces of the conversion, for the tests ---

// The location code of a GMW id: "G" and its last 7 digits; nothing when
// the id is not "GMW" followed by at least 7 digits.
std::optional<std::string> broLocationCode(std::string_view gmwId);

// (groundLevel - value) x 100 in cm, rounded half to even, both decimals
// in m as written ("28.70", "27.555", "-1.2"); false when either is no plain
// decimal (digits with at most one point and a sign), has more than 9
// decimals or more than 9 digits before the point.
bool levelBelowSurfaceCm(std::string_view groundLevel, std::string_view value, long long& cm);

}  // namespace phreatix
