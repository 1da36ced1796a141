// The refusal to start a run the working directory has no room for.
#include <gtest/gtest.h>

#include "session/session.h"

namespace phreatix {
namespace {

TEST(DiskSpace, ARunThatDoesNotFitIsRefusedWithTheFiguresAndTheRemedy) {
  SessionSettings settings;
  settings.realisations = " 250";
  settings.numberOfYears = 20;
  const DiskUse use = diskUse(settings);
  EXPECT_EQ(use.realisations, 250);
  EXPECT_EQ(use.years, 20);
  const DiskEstimate estimate{1500000000, 12};
  EXPECT_EQ(diskSpaceRefusal(estimate, 1500000000, use, "/data/studie"), "");
  EXPECT_EQ(diskSpaceRefusal(estimate, 900000000, use, "/data/studie"),
            "Onvoldoende diskruimte in /data/studie: deze run schrijft ongeveer 1500 MB voor 12 "
            "buizen (250 realisaties, 20 jaar, calibratiesporen alle), beschikbaar is 900 MB. Maak "
            "ruimte, bewaar minder calibratiesporen (laatste of geen), of verminder het aantal "
            "buizen of realisaties.");
  settings.calibrationTraces = CalibrationTraces::kGeen;
  EXPECT_EQ(diskUse(settings).traces, CalibrationTraces::kGeen);
  EXPECT_NE(diskSpaceRefusal(estimate, 0, diskUse(settings), "d").find("calibratiesporen geen"),
            std::string::npos);
  // Settings not yet given: a run's defaults.
  settings.realisations = "";
  settings.numberOfYears = 0;
  EXPECT_EQ(diskUse(settings).realisations, 100);
  EXPECT_EQ(diskUse(settings).years, 30);
}

}  // namespace
}  // namespace phreatix
