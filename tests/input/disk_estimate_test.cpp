// The disk-space estimate of a run: what it counts for a location's first
// filter, for its other filters, and for each choice of traces kept.
#include "input/disk_estimate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/tube_file.h"

namespace phreatix {
namespace {

// A tube file of one location with readings on the first day of each
// month of 2000: 336 days from the first (1 January) to the last
// (1 December).
std::vector<std::string> oneYear(const std::vector<std::string>& filters,
                                 const std::string& location = "28AL0005") {
  std::vector<std::string> lines = {"FMNT0034MV          19-04-2024"};
  for (const std::string& filter : filters) {
    lines.push_back(tubeRecord(location, filter));
    for (int month = 1; month <= 12; ++month) {
      lines.push_back(measurementRecord(2000, month, 1, levelField(100)));
    }
  }
  return lines;
}

TEST(DiskEstimate, CountsTheCalibratedAndSimulatedFilterOfEachLocation) {
  const DiskUse use{100, 30, CalibrationTraces::kAlle};
  const DiskEstimate one = estimateRunBytes(oneYear({"01"}), use);
  EXPECT_EQ(one.tubes, 1);
  // 340 passes of 336 + 5 lines of 75 bytes, 60 bytes a day, 100 kB, and
  // 30 years of 100 realisations at 9 bytes and a trace at 80 bytes a day.
  const double expected = 340.0 * 341 * 75 + 336.0 * 60 + 100000 + 10957.5 * (900 + 80);
  EXPECT_NEAR(static_cast<double>(one.bytes), expected, 1.0);

  // A second filter of the same location is neither calibrated nor
  // simulated: only its small files.
  const DiskEstimate two = estimateRunBytes(oneYear({"01", "02"}), use);
  EXPECT_EQ(two.tubes, 2);
  EXPECT_NEAR(static_cast<double>(two.bytes - one.bytes), kSmallFilesBytes, 1.0);
  // A location with filter 02 alone is calibrated, not simulated.
  const DiskEstimate only02 = estimateRunBytes(oneYear({"02"}), use);
  EXPECT_NEAR(static_cast<double>(one.bytes - only02.bytes), 10957.5 * 980, 1.0);
  // The records of one tube in two blocks (two metadata periods) make one
  // span of days, not two.
  std::vector<std::string> split = oneYear({"01"});
  split.insert(split.begin() + 8, tubeRecord("28AL0005", "01"));
  EXPECT_EQ(estimateRunBytes(split, use).bytes, one.bytes);
  EXPECT_EQ(estimateRunBytes(split, use).tubes, 1);

  // Fewer traces kept, less written; the simulation's share stays.
  const std::uint64_t last =
      estimateRunBytes(oneYear({"01"}), {100, 30, CalibrationTraces::kLaatste}).bytes;
  const std::uint64_t none =
      estimateRunBytes(oneYear({"01"}), {100, 30, CalibrationTraces::kGeen}).bytes;
  EXPECT_NEAR(static_cast<double>(last - none), 4.0 * 341 * 75, 1.0);
  EXPECT_NEAR(static_cast<double>(one.bytes - none), 340.0 * 341 * 75, 1.0);
  EXPECT_EQ(megabytes(1), 1);
  EXPECT_EQ(megabytes(2000000), 2);
  EXPECT_EQ(megabytes(2000001), 3);
}

}  // namespace
}  // namespace phreatix
