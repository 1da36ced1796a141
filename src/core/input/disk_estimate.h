// What a run writes in its working directory, estimated before it starts,
// from the data set's tubes and the settings: the working directory holds
// every tube's files until they are packed, so the sum over the tubes is
// its peak.
//
// Per location, whose files all have its code for a stem, over the D days
// from the first reading to the last of its first filter (the days its
// calibration files run over):
// - the four calibration traces: one block of D + 5 lines of about 75 bytes
//   per pass of the filter; with every pass kept a tube makes about 340
//   passes (296-391 on the demo and five real wells), with the last pass
//   kept 4 blocks, with none kept nothing;
// - its other daily files of the calibration (meteo, fit, measurements):
//   about 60 bytes a day;
// - for filter 01, which alone is simulated: 9 bytes per realisation and
//   simulated day, and 80 bytes per simulated day for the trace;
// - 100 kB of small files per tube.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/session_settings.h"

namespace phreatix {

struct DiskUse {
  int realisations = 100;
  int years = 30;  // of the simulation
  CalibrationTraces traces = CalibrationTraces::kAlle;
};

inline constexpr double kTraceLineBytes = 75;
inline constexpr double kTraceHeadLines = 5;
inline constexpr double kPassesPerTube = 340;
inline constexpr double kOtherBytesPerDay = 60;
inline constexpr double kBytesPerRealisationDay = 9;
inline constexpr double kSimulationTraceBytesPerDay = 80;
inline constexpr double kSmallFilesBytes = 100000;

struct DiskEstimate {
  std::uint64_t bytes = 0;
  int tubes = 0;  // tubes of the data set
};

// The estimate for the internal tube file `lines` (index 0 the header).
DiskEstimate estimateRunBytes(const std::vector<std::string>& lines, const DiskUse& use);

// Whole MB (10^6 bytes), rounded up.
long long megabytes(std::uint64_t bytes);

}  // namespace phreatix
