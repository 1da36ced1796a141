#include "input/disk_estimate.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "input/tube_file.h"

namespace phreatix {

namespace {

// Days since 1-1-1970 of a calendar date.
long long dayCount(const CalendarDate& date) {
  using namespace std::chrono;
  return sys_days(year_month_day(year(date.year), month(static_cast<unsigned>(date.month)),
                                 day(static_cast<unsigned>(date.day))))
      .time_since_epoch()
      .count();
}

double passesKept(CalibrationTraces traces) {
  switch (traces) {
    case CalibrationTraces::kAlle:
      return kPassesPerTube;
    case CalibrationTraces::kLaatste:
      return 4;
    case CalibrationTraces::kGeen:
      return 0;
  }
  return kPassesPerTube;
}

}  // namespace

DiskEstimate estimateRunBytes(const std::vector<std::string>& lines, const DiskUse& use) {
  // A location's files have its code for their stem: its first filter is
  // calibrated, and simulated when that is filter 01. A tube's records may
  // come in several blocks (one per metadata period).
  struct Span {
    std::string filter;  // the first filter met
    long long first = 0, last = 0;
    bool any = false;
  };
  std::map<std::string, Span> locations;
  std::set<std::string> tubes;
  Span* span = nullptr;  // of the current record's tube when it is the calibrated one
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (isTubeRecord(line)) {
      const std::string code(recordLocation(line)), filter(recordFilter(line));
      auto [at, fresh] = locations.try_emplace(code);
      if (fresh) at->second.filter = filter;
      span = at->second.filter == filter ? &at->second : nullptr;
      tubes.insert(code + filter);
    } else if (span && isMeasurementRecord(line)) {
      CalendarDate date;
      if (!recordDate(line, date)) continue;
      const long long d = dayCount(date);
      if (!span->any) span->first = span->last = d;
      span->first = std::min(span->first, d);
      span->last = std::max(span->last, d);
      span->any = true;
    }
  }
  const double simulatedDays = 365.25 * use.years;
  const double passes = passesKept(use.traces);
  long double bytes = static_cast<long double>(tubes.size()) * kSmallFilesBytes;
  for (const auto& [code, s] : locations) {
    if (!s.any) continue;
    const double days = static_cast<double>(s.last - s.first + 1);
    bytes += passes * (days + kTraceHeadLines) * kTraceLineBytes + days * kOtherBytesPerDay;
    if (s.filter == "01") {
      bytes += simulatedDays *
               (kBytesPerRealisationDay * use.realisations + kSimulationTraceBytesPerDay);
    }
  }
  DiskEstimate estimate;
  estimate.bytes = static_cast<std::uint64_t>(bytes);
  estimate.tubes = static_cast<int>(tubes.size());
  return estimate;
}

long long megabytes(std::uint64_t bytes) {
  return static_cast<long long>((bytes + 999999) / 1000000);
}

}  // namespace phreatix
