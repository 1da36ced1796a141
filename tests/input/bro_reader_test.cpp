// The reader of the subsurface registry's well (GMW) and level (GLD) files:
// the real well GMW000000041126 with its three tubes, checked reading for
// reading against a computation straight from the XML text, and small
// constructed files for every status, qualifier, refusal and bad input.
#include "input/bro_reader.h"

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "input/tube_file.h"
#include "platform/files.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

namespace phreatix {
namespace {

using test::TempDir;

// One conversion of a data set in a fresh working directory.
struct Conversion {
  TempDir dir;
  Messages messages;
  ProgressView progress;
  test::RecordingBox box;
  ReaderContext context{messages, progress, box, "", {}};
  Conversion() { context.workingDir = dir.path(); }

  // Files by name with their text; written into the directory and read back
  // as the session reads them.
  ConvertedDataSet run(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<ExportFile> exports;
    for (const auto& [name, text] : files) {
      dir.write(name, text);
      exports.push_back({name, readLines(dir.file(name))});
    }
    return convertExports(exports, context);
  }
  std::string refusal(const std::vector<std::pair<std::string, std::string>>& files) {
    try {
      run(files);
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kInput);
      return e.what();
    }
    return "";
  }
};

// --- constructed files ---

// A GMW in the portal's prefixes, one tube a number.
std::string gmw(const std::string& id, const std::string& groundLevel, std::vector<int> tubes,
                const std::string& nitg = "B29C0255", const std::string& groundUom = "m") {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ns11:dispatchDataResponse xmlns:ns11=\"http://www.broservices.nl/xsd/dsgmw/1.1\" "
      "xmlns:ns10=\"http://www.broservices.nl/xsd/brocommon/3.0\" "
      "xmlns:ns12=\"http://www.broservices.nl/xsd/gmwcommon/1.1\" "
      "xmlns:gml=\"http://www.opengis.net/gml/3.2\">\n"
      "<ns10:dispatchTime>2022-07-02T10:36:21+02:00</ns10:dispatchTime>\n"
      "<ns11:dispatchDocument>\n"
      "<ns11:GMW_PO>\n"
      "<ns10:broId>" +
      id + "</ns10:broId>\n<ns11:nitgCode>" + nitg +
      "</ns11:nitgCode>\n"
      "<ns11:deliveredLocation><ns12:location srsName=\"urn:ogc:def:crs:EPSG::28992\">"
      "<gml:pos>269295.000 485980.000</gml:pos></ns12:location></ns11:deliveredLocation>\n"
      "<ns11:deliveredVerticalPosition><ns12:verticalDatum>NAP</ns12:verticalDatum>\n"
      "<ns12:groundLevelPosition uom=\"" +
      groundUom + "\">" + groundLevel +
      "</ns12:groundLevelPosition></ns11:deliveredVerticalPosition>\n";
  for (int t : tubes) {
    text += "<ns11:monitoringTube>\n<ns11:tubeNumber>" + std::to_string(t) +
            "</ns11:tubeNumber>\n<ns11:tubeTopPosition uom=\"m\">28.720</ns11:tubeTopPosition>\n"
            "</ns11:monitoringTube>\n";
  }
  return text + "</ns11:GMW_PO>\n</ns11:dispatchDocument>\n</ns11:dispatchDataResponse>\n";
}

// One time-value pair in the REST service's prefixes, with its qualifier
// (none when empty) and anything else inside its metadata.
std::string point(const std::string& time, const std::string& value,
                  const std::string& qualifier = "goedgekeurd", const std::string& uom = "m",
                  const std::string& extra = "") {
  // The time on the line the pair opens on, the line messages name.
  std::string text =
      "<waterml:point><waterml:MeasurementTVP><waterml:time>" + time + "</waterml:time>\n";
  text += value == "nil" ? "<waterml:value xsi:nil=\"true\" uom=\"" + uom + "\"/>\n"
                         : "<waterml:value uom=\"" + uom + "\">" + value + "</waterml:value>\n";
  text += "<waterml:metadata><waterml:TVPMeasurementMetadata>\n";
  if (!qualifier.empty()) {
    text +=
        "<waterml:qualifier><swe:Category><swe:codeSpace "
        "xlink:href=\"urn:bro:gld:StatusQualityControl\"/><swe:value>" +
        qualifier + "</swe:value></swe:Category></waterml:qualifier>\n";
  }
  return text + extra + "</waterml:TVPMeasurementMetadata></waterml:metadata>\n" +
         "</waterml:MeasurementTVP></waterml:point>\n";
}

// One observation of a GLD; `defaults` goes into the series' default point
// metadata.
std::string observation(const std::string& status, const std::vector<std::string>& points,
                        const std::string& defaults = "",
                        const std::string& type = "reguliereMeting") {
  std::string text =
      "<ns11:observation><om:OM_Observation>\n<om:metadata><waterml:ObservationMetadata>\n"
      "<waterml:status xlink:href=\"urn:bro:gld:StatusCode:" +
      status +
      "\"/>\n<waterml:parameter><om:NamedValue><om:name "
      "xlink:href=\"urn:bro:gld:ObservationMetadata:observationType\"/><om:value>" +
      type +
      "</om:value></om:NamedValue></waterml:parameter>\n"
      "</waterml:ObservationMetadata></om:metadata>\n"
      "<om:result><waterml:MeasurementTimeseries>\n";
  if (!defaults.empty()) {
    text += "<waterml:defaultPointMetadata><waterml:DefaultTVPMeasurementMetadata>" + defaults +
            "</waterml:DefaultTVPMeasurementMetadata></waterml:defaultPointMetadata>\n";
  }
  for (const std::string& p : points) text += p;
  return text +
         "</waterml:MeasurementTimeseries></om:result>\n</om:OM_Observation></ns11:observation>\n";
}

std::string gld(const std::string& id, const std::string& well, int tube,
                const std::vector<std::string>& observations) {
  std::string text =
      "<ns11:dispatchDataResponse xmlns:swe=\"http://www.opengis.net/swe/2.0\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "xmlns:gldcommon=\"http://www.broservices.nl/xsd/gldcommon/1.0\" "
      "xmlns:brocom=\"http://www.broservices.nl/xsd/brocommon/3.0\" "
      "xmlns=\"http://www.broservices.nl/xsd/isgld/1.0\" "
      "xmlns:om=\"http://www.opengis.net/om/2.0\" "
      "xmlns:waterml=\"http://www.opengis.net/waterml/2.0\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:ns11=\"http://www.broservices.nl/xsd/dsgld/1.0\">\n"
      "<ns11:dispatchDocument>\n<ns11:GLD_O>\n<brocom:broId>" +
      id +
      "</brocom:broId>\n<ns11:monitoringPoint><gldcommon:GroundwaterMonitoringTube>\n"
      "<gldcommon:broId>" +
      well + "</gldcommon:broId>\n<gldcommon:tubeNumber>" + std::to_string(tube) +
      "</gldcommon:tubeNumber>\n</gldcommon:GroundwaterMonitoringTube></ns11:monitoringPoint>\n";
  for (const std::string& o : observations) text += o;
  return text + "</ns11:GLD_O>\n</ns11:dispatchDocument>\n</ns11:dispatchDataResponse>\n";
}

const std::string kWell = "GMW000000041126";

// The measurement records of a converted data set, without the header.
std::vector<std::string> records(const ConvertedDataSet& data) {
  return std::vector<std::string>(data.lines.begin() + 1, data.lines.end());
}

// The line (from 1) of the first occurrence of `text` in `file`.
std::string lineOf(const std::string& file, const std::string& text) {
  const std::size_t at = file.find(text);
  EXPECT_NE(at, std::string::npos) << text;
  return std::to_string(std::count(file.begin(), file.begin() + static_cast<long>(at), '\n') + 1);
}

TEST(BroReader, LevelsBelowSurfaceFromTheDecimalsAsWritten) {
  struct Case {
    const char* ground;
    const char* value;
    long long cm;
  };
  // 28.70 - 27.555 = 1.145 m: 114.5 cm, half to even 114; in binary floating
  // point 28.70 - 27.555 is 1.14500000000000135, which would round up.
  const Case cases[] = {{"28.70", "27.555", 114}, {"28.70", "27.545", 116}, {"28.700", "28.51", 19},
                        {"28.70", "28.84", -14},  {"28.70", "28.7", 0},     {"1", "1.005", 0},
                        {"1", "1.015", -2},       {"0.1", "-0.2", 30},      {"-2.5", "-3", 50},
                        {"+3.", ".5", 250},       {"10", "9.999999999", 0}};
  for (const Case& c : cases) {
    long long cm = 99;
    ASSERT_TRUE(levelBelowSurfaceCm(c.ground, c.value, cm)) << c.ground << " " << c.value;
    EXPECT_EQ(cm, c.cm) << c.ground << " - " << c.value;
  }
  for (const char* bad : {"", ".", "-", "1e3", "1.2.3", "12,5", "1234567890", "0.1234567890", " 1",
                          "1 ", "NaN", "0x10"}) {
    long long cm = 0;
    EXPECT_FALSE(levelBelowSurfaceCm("28.70", bad, cm)) << bad;
    EXPECT_FALSE(levelBelowSurfaceCm(bad, "28.70", cm)) << bad;
  }
}

TEST(BroReader, LocationCodeIsGAndTheLastSevenDigitsOfTheWell) {
  EXPECT_EQ(broLocationCode("GMW000000041126"), "G0041126");
  EXPECT_EQ(broLocationCode("GMW123456789012"), "G6789012");
  EXPECT_EQ(broLocationCode("GMW1234567"), "G1234567");
  EXPECT_FALSE(broLocationCode("GMW123456"));
  EXPECT_FALSE(broLocationCode("GLD000000010071"));
  EXPECT_FALSE(broLocationCode("GMW00000004112x"));
  EXPECT_FALSE(broLocationCode(""));
}

TEST(BroReader, StatusesAndQualifiersKeptLeftOutAndCounted) {
  Conversion c;
  const std::string censored =
      "<waterml:censoredReason "
      "xlink:href=\"http://www.opengis.net/def/nil/OGC/0/BelowDetectionRange\"/>\n";
  const std::string series =
      gld("GLD000000000001", kWell, 1,
          {observation("voorlopig",
                       {point("1990-01-14T00:00:00+01:00", "28.51"),
                        point("1990-01-28T00:00:00+01:00", "28.40", "afgekeurd"),
                        point("1990-02-14T23:30:00-05:00", "28.30", "nogNietBeoordeeld"),
                        point("1990-02-28T00:00:00Z", "28.20", "onbeslist"),
                        point("1990-03-14", "28.10", "onbekend"),
                        point("1990-03-28T00:00:00+01:00", "nil", ""),
                        point("1990-04-14T00:00:00+02:00", "", "goedgekeurd"),
                        point("1990-04-28T00:00:00+02:00", "27.00", "goedgekeurd", "m", censored),
                        point("1990-05-14T00:00:00+02:00", "28.00", "weetNiet"),
                        point("1947-12-31T00:00:00+01:00", "28.00"),
                        point("2048-01-01T00:00:00+01:00", "28.00"),
                        point("1990-05-28T00:00:00+02:00", "28.40", "afgekeurd")}),
           observation("volledigBeoordeeld", {point("1990-06-14T00:00:00+02:00", "27.555")}, "",
                       "controlemeting")});
  const ConvertedDataSet data = c.run({{"w.xml", gmw(kWell, "28.70", {1})}, {"s.xml", series}});
  const std::vector<std::string> want = {
      tubeRecord("G0041126", "01"), "S199001149999+00019",
      "S199002149999+00040",  // its own date, not the day after in UTC
      "S199003149999+00060", "S199006149999+00114"};
  EXPECT_EQ(records(data), want);
  ASSERT_EQ(c.messages.log().size(), 1u);
  EXPECT_EQ(
      c.messages.log()[0],
      "Buis G0041126 +01 (GMW000000041126/1, GLD000000000001): 4 meting(en) ingelezen, "
      "waarvan 3 voorlopig, 1 nogNietBeoordeeld, 1 onbekend, 1 controlemeting; 9 "
      "weggelaten: 2 afgekeurd (eerste: s.xml:" +
          lineOf(series, "1990-01-28") +
          "), 1 onbeslist (eerste: s.xml:" + lineOf(series, "1990-02-28") +
          "), 2 zonder waarde (eerste: s.xml:" + lineOf(series, "1990-03-28") +
          "), 1 afgekapt (BelowDetectionRange) (eerste: s.xml:" + lineOf(series, "1990-04-28") +
          "), 1 kwaliteitsoordeel \"weetNiet\" onbekend (eerste: s.xml:" +
          lineOf(series, "1990-05-14") + "), 2 buiten de kalender 1948-2047 (eerste: s.xml:" +
          lineOf(series, "1947-12-31") + ").");
  ASSERT_EQ(data.locations.size(), 1u);
  EXPECT_EQ(data.locations[0].broId, "GMW000000041126/1");
  EXPECT_EQ(data.locations[0].x, "269295.000");
  EXPECT_EQ(data.locations[0].y, "485980.000");
  EXPECT_EQ(readLines(c.dir.file("olga.tmp")), data.lines);
}

TEST(BroReader, SeriesDefaultsApplyWherePointsSayNothing) {
  Conversion c;
  const std::string defaults =
      "<waterml:qualifier><swe:Category><swe:value>afgekeurd</swe:value></swe:Category>"
      "</waterml:qualifier><waterml:uom code=\"m\"/>";
  std::string unitless = point("1990-01-28", "28.40", "");
  unitless.replace(unitless.find(" uom=\"m\""), 8, "");
  const ConvertedDataSet data = c.run(
      {{"w.xml", gmw(kWell, "28.70", {1})},
       {"s.xml",
        gld("GLD000000000001", kWell, 1,
            {observation("onbekend",
                         {point("1990-01-14", "28.51", ""), unitless, point("1990-02-14", "28.30")},
                         defaults)})}});
  const std::vector<std::string> want = {tubeRecord("G0041126", "01"), "S199002149999+00040"};
  EXPECT_EQ(records(data), want);
  EXPECT_NE(c.messages.log().at(0).find("2 weggelaten: 2 afgekeurd"), std::string::npos)
      << c.messages.log()[0];
}

TEST(BroReader, ReadingsInDateOrderAndEveryReadingOfADayKept) {
  Conversion c;
  const ConvertedDataSet data = c.run(
      {{"w.xml", gmw(kWell, "28.70", {2, 1})},
       {"b.xml",
        gld("GLD000000000002", kWell, 2,
            {observation("voorlopig", {point("2003-06-14", "28.00"), point("2003-06-14", "28.10")}),
             observation("voorlopig", {point("1990-01-14", "28.20")})})},
       {"a.xml", gld("GLD000000000001", kWell, 1,
                     {observation("voorlopig", {point("1995-01-14", "29.70")})})}});
  // Tubes in the order of their numbers, readings in time order; 29.70 m
  // lies 100 cm above surface level.
  const std::vector<std::string> want = {tubeRecord("G0041126", "01"), "S199501149999-00100",
                                         tubeRecord("G0041126", "02"), "S199001149999+00050",
                                         "S200306149999+00070",        "S200306149999+00060"};
  EXPECT_EQ(records(data), want);
  EXPECT_EQ(data.tubeCounter, 2);
}

TEST(BroReader, RefusalsNameFileLineAndReason) {
  const std::string good =
      gld("GLD000000000001", kWell, 1, {observation("voorlopig", {point("1990-01-14", "28.51")})});
  const std::string well = gmw(kWell, "28.70", {1});
  {
    Conversion c;  // a download cut off
    const std::string cut = good.substr(0, good.size() / 2);
    const std::string refusal = c.refusal({{"w.xml", well}, {"s.xml", cut}});
    EXPECT_EQ(refusal.rfind("s.xml:", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(": geen geldige XML (afgebroken download?): "), std::string::npos)
        << refusal;
    EXPECT_FALSE(fileExists(c.dir.file("olga.tmp")));
  }
  {
    Conversion c;  // a unit other than m
    const std::string cm = gld("GLD000000000001", kWell, 1,
                               {observation("voorlopig", {point("1990-01-14", "2851", "", "cm")})});
    EXPECT_EQ(c.refusal({{"w.xml", well}, {"s.xml", cm}}),
              "s.xml:" + lineOf(cm, "<waterml:point><waterml:MeasurementTVP>") +
                  ": stand in \"cm\"; alleen m (t.o.v. NAP) wordt gelezen");
  }
  {
    Conversion c;  // a day that does not exist
    const std::string feb30 = gld("GLD000000000001", kWell, 1,
                                  {observation("voorlopig", {point("2021-02-29T00:00:00", "28")})});
    EXPECT_EQ(c.refusal({{"w.xml", well}, {"s.xml", feb30}}),
              "s.xml:" + lineOf(feb30, "<waterml:point>") +
                  ": tijd \"2021-02-29T00:00:00\" is geen datum");
  }
  {
    Conversion c;  // the GLD of another well
    EXPECT_EQ(c.refusal({{"w.xml", gmw("GMW000000013875", "20.04", {1})}, {"s.xml", good}}),
              "s.xml:" + lineOf(good, "<gldcommon:GroundwaterMonitoringTube>") +
                  ": grondwaterstandonderzoek \"GLD000000000001\" is van buis 1 van put "
                  "\"GMW000000041126\", maar het bestand van die put (GMW000000041126*.xml) is "
                  "niet gegeven (wel: GMW000000013875); geef de GMW van de put mee");
  }
  {
    Conversion c;  // a tube the well does not have
    const std::string refusal =
        c.refusal({{"w.xml", gmw(kWell, "28.70", {2, 3})}, {"s.xml", good}});
    EXPECT_NE(refusal.find(": put GMW000000041126 (w.xml) heeft geen buis 1"), std::string::npos)
        << refusal;
  }
  {
    Conversion c;  // two wells on one location
    EXPECT_EQ(c.refusal({{"w.xml", well},
                         {"v.xml", gmw("GMW100000041126", "28.70", {1}, "B29C0256")},
                         {"s.xml", good}}),
              "v.xml: put GMW100000041126 krijgt dezelfde locatiecode G0041126 als put "
              "GMW000000041126 in w.xml");
  }
  {
    Conversion c;  // one well given twice
    EXPECT_EQ(c.refusal({{"w.xml", well}, {"v.xml", well}, {"s.xml", good}}),
              "v.xml: put GMW000000041126 is al gegeven in w.xml");
  }
  {
    Conversion c;  // ground level in another unit, or none
    EXPECT_NE(c.refusal({{"w.xml", gmw(kWell, "2870", {1}, "B29C0255", "cm")}, {"s.xml", good}})
                  .find("w.xml:" + lineOf(well, "groundLevelPosition") +
                        ": maaiveldhoogte in \"cm\"; alleen m wordt gelezen"),
              std::string::npos);
    Conversion d;
    EXPECT_NE(d.refusal({{"w.xml", gmw(kWell, "", {1})}, {"s.xml", good}})
                  .find("w.xml:" + lineOf(well, "groundLevelPosition") +
                        ": put GMW000000041126 zonder maaiveldhoogte"),
              std::string::npos);
  }
  {
    Conversion c;  // a level the tube file cannot hold
    const std::string deep = gld("GLD000000000001", kWell, 1,
                                 {observation("voorlopig", {point("1990-01-14", "-1000")})});
    EXPECT_NE(c.refusal({{"w.xml", well}, {"s.xml", deep}})
                  .find("s.xml:" + lineOf(deep, "<waterml:point>") +
                        ": stand \"-1000\" m NAP ligt 102870 cm onder maaiveld"),
              std::string::npos);
  }
  {
    Conversion c;  // a value that is no number
    const std::string text = gld("GLD000000000001", kWell, 1,
                                 {observation("voorlopig", {point("1990-01-14", "28,51")})});
    EXPECT_EQ(c.refusal({{"w.xml", well}, {"s.xml", text}}),
              "s.xml:" + lineOf(text, "<waterml:point>") + ": stand \"28,51\" is geen getal in m");
  }
  {
    Conversion c;  // nothing left to read
    const std::string rejected =
        gld("GLD000000000001", kWell, 1,
            {observation("voorlopig", {point("1990-01-14", "28.51", "afgekeurd")})});
    EXPECT_EQ(c.refusal({{"w.xml", well}, {"s.xml", rejected}}),
              "w.xml, s.xml: geen enkele stand in de BRO-bestanden (weggelaten metingen staan in "
              "het logboek)");
  }
}

// A download cut off anywhere before its last tag is refused as no XML,
// naming the file, and never read in part.
TEST(BroReader, EveryCutOfADownloadIsRefused) {
  const std::string well = gmw(kWell, "28.70", {1});
  const std::string series =
      gld("GLD000000000001", kWell, 1,
          {observation("voorlopig", {point("1990-01-14", "28.51"), point("1990-01-28", "nil", "")},
                       "<waterml:uom code=\"m\"/>")});
  const std::size_t end = series.rfind('>');
  Messages messages;
  ProgressView progress;
  test::RecordingBox box;
  TempDir dir;
  ReaderContext context{messages, progress, box, dir.path(), {}};
  for (std::size_t cut = 0; cut <= end; ++cut) {
    std::string refusal;
    try {
      convertExports({{"w.xml", splitLines(well)}, {"s.xml", splitLines(series.substr(0, cut))}},
                     context);
    } catch (const Error& e) {
      refusal = e.what();
    }
    const bool asXml =
        refusal.rfind("s.xml:", 0) == 0 &&
        refusal.find(": geen geldige XML (afgebroken download?): ") != std::string::npos;
    // Cut before its first character the file is empty.
    const bool empty = refusal == "s.xml:1: het bestand is leeg";
    ASSERT_TRUE(asXml || (cut < 2 && empty)) << "cut at " << cut << ": " << refusal;
  }
  EXPECT_FALSE(fileExists(dir.file("olga.tmp")));
  convertExports({{"w.xml", splitLines(well)}, {"s.xml", splitLines(series)}}, context);
  EXPECT_TRUE(fileExists(dir.file("olga.tmp")));
}

TEST(BroReader, FilesThatAreNoSingleWellOrSeriesAreRefused) {
  const std::string well = gmw(kWell, "28.70", {1});
  {
    Conversion c;  // entities are never expanded: a DOCTYPE refuses the file
    const std::string doctype =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n" +
        well.substr(well.find('\n') + 1);
    EXPECT_EQ(c.refusal({{"w.xml", doctype}}),
              "w.xml:2: XML met een DOCTYPE wordt niet gelezen; geen bestand van de BRO");
  }
  {
    Conversion c;  // two documents in one file
    std::string two = well;
    const std::size_t end = two.find("</ns11:dispatchDocument>");
    two.insert(end, "<ns11:GMW_PO><ns10:broId>GMW000000000002</ns10:broId></ns11:GMW_PO>\n");
    EXPECT_NE(c.refusal({{"w.xml", two}}).find("meer dan één GMW of GLD in het bestand"),
              std::string::npos);
  }
  {
    Conversion c;  // the registry's answer to a request it refused
    EXPECT_EQ(c.refusal({{"r.xml",
                          "<r:dispatchDataResponse "
                          "xmlns:r=\"http://www.broservices.nl/xsd/dsgld/1.0\" "
                          "xmlns:b=\"http://www.broservices.nl/xsd/brocommon/3.0\">\n"
                          "<b:rejectionReason>Object niet gevonden</b:rejectionReason>\n"
                          "</r:dispatchDataResponse>\n"}}),
              "r.xml:2: de BRO weigerde de aanvraag: \"Object niet gevonden\"");
  }
  {
    Conversion c;  // XML of another kind; the same names in a foreign namespace
    std::string foreign = well;
    for (std::size_t at = foreign.find("broservices.nl"); at != std::string::npos;
         at = foreign.find("broservices.nl", at)) {
      foreign.replace(at, 14, "example.org/x");
    }
    EXPECT_EQ(c.refusal({{"w.xml", foreign}}),
              "w.xml:2: geen put (GMW) en geen grondwaterstandonderzoek (GLD) van de BRO in het "
              "bestand");
  }
  {
    Conversion c;  // a tube number of three digits
    EXPECT_NE(c.refusal({{"w.xml", gmw(kWell, "28.70", {100})}})
                  .find(": buisnummer \"100\" is geen geheel getal van 1 tot en met 99"),
              std::string::npos);
  }
}

TEST(BroReader, ATubeFromBothABroFileAndAnExportIsRefused) {
  const std::string series =
      gld("GLD000000000001", kWell, 1, {observation("voorlopig", {point("1990-01-14", "28.51")})});
  const std::string dino =
      "TITEL: t\nGEBRUIKERSNAAM: jansen\nDATUM: 14/09/2015\nREFERENTIE: MV\n\n"
      "LOCATIE,FILTERNUMMER,START DATUM,EIND DATUM,X-COORDINAAT,Y-COORDINAAT,BOVENKANT FILTER\n"
      "B29C0255,001,1990/01/01,,269295,485980,1\n\n"
      "LOCATIE,FILTERNUMMER,PEIL DATUM TIJD,STAND (MV),BIJZONDERHEID\n"
      "B29C0255,001,1990/06/14 00:00:00,35,\n";
  {
    Conversion c;  // the well's DINO code in an export
    EXPECT_EQ(c.refusal({{"e.csv", dino}, {"w.xml", gmw(kWell, "28.70", {1})}, {"s.xml", series}}),
              "s.xml: buis B29C0255 +01 staat ook in de export e.csv; lees een buis uit de "
              "BRO-bestanden of uit een export, niet uit beide");
  }
  {
    Conversion c;  // another tube of that well, and another well: one data set
    const ConvertedDataSet data =
        c.run({{"e.csv", dino},
               {"w.xml", gmw(kWell, "28.70", {2})},
               {"s.xml", gld("GLD000000000001", kWell, 2,
                             {observation("voorlopig", {point("1990-01-14", "28.51")})})}});
    const std::vector<std::string> want = {tubeRecord("B29C0255", "01"), "S199006149999+00035",
                                           tubeRecord("G0041126", "02"), "S199001149999+00019"};
    EXPECT_EQ(records(data), want);
    EXPECT_EQ(data.lines[0].substr(0, 8), "FMNT0034");
    const std::vector<std::string> locations = {
        "locatie,filter,x,y,bro_id", "B29C0255,01,269295,485980,",
        "G0041126,02,269295.000,485980.000,GMW000000041126/2"};
    EXPECT_EQ(locationLines(data.locations), locations);
  }
}

TEST(BroReader, FileLocationForTheClusterTasks) {
  EXPECT_EQ(broFileLocation(splitLines(gmw(kWell, "28.70", {1})), "w.xml"), "G0041126");
  EXPECT_EQ(broFileLocation(splitLines(gld("GLD000000000001", "GMW000000013875", 1, {})), "s.xml"),
            "G0013875");
  EXPECT_FALSE(broFileLocation({"<a>"}, "x.xml"));
  EXPECT_TRUE(isBroFile({"\xEF\xBB\xBF  <?xml version=\"1.0\"?>"}));
  EXPECT_TRUE(isBroFile({"", "  <a/>"}));
  EXPECT_FALSE(isBroFile({"TITEL: t", "<a/>"}));
}

// --- the real well ---

struct RealReading {
  std::string date;   // yyyymmdd
  std::string value;  // m NAP as written
};

// The time-value pairs of a GLD straight from its text, in file order: the
// date of every <...time> and the value of the <...value uom="m"> after it.
std::vector<RealReading> pairsOf(const std::string& text) {
  static const std::regex pair(
      R"(<[A-Za-z0-9]+:time>(\d{4})-(\d{2})-(\d{2})T[^<]*</[A-Za-z0-9]+:time>\s*)"
      R"(<[A-Za-z0-9]+:value uom="m">([-0-9.]+)</[A-Za-z0-9]+:value>)");
  std::vector<RealReading> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator();
       ++it) {
    out.push_back({(*it)[1].str() + (*it)[2].str() + (*it)[3].str(), (*it)[4].str()});
  }
  return out;
}

// cm below 28.70 m NAP in millimetres first: every value has at most three
// decimals, so the millimetres are exact; then to cm, half to even.
std::string expectedRecord(const RealReading& r) {
  std::string whole = r.value.substr(0, r.value.find('.'));
  std::string decimals =
      r.value.find('.') == std::string::npos ? "" : r.value.substr(r.value.find('.') + 1);
  EXPECT_LE(decimals.size(), 3u) << r.value;
  decimals.resize(3, '0');
  const long long mm = 28700 - (std::stoll(whole) * 1000 + std::stoll(decimals));
  long long cm = mm / 10;
  const long long rest = mm % 10;
  if (rest > 5 || rest < -5 || (rest == 5 && cm % 2 != 0)) cm += mm > 0 ? 1 : -1;
  if (rest == -5 && cm % 2 != 0) cm -= 1;
  char field[16];
  std::snprintf(field, sizeof field, "9999%c%05lld", cm > 0 ? '+' : '-', cm > 0 ? cm : -cm);
  return "S" + r.date + field;
}

TEST(BroReader, RealWellThreeTubesReadingForReading) {
  const std::string real = test::realDataDir();
  if (real.empty()) GTEST_SKIP() << "no real data beside the repository";
  const std::string dir = real + "/bro/";
  const std::vector<std::pair<std::string, std::string>> tubes = {
      {"01", "GLD000000010071_IMBRO_A.xml"},
      {"02", "GLD000000009526_IMBRO_A.xml"},
      {"03", "GLD000000009634_IMBRO_A.xml"}};
  std::vector<ExportFile> files{
      {dir + "GMW000000041126_IMBRO_A.xml", readLines(dir + "GMW000000041126_IMBRO_A.xml")}};
  std::vector<std::string> want = {};
  const std::size_t counts[] = {152, 211, 284};  // the MeasurementTVP elements of each file
  for (std::size_t t = 0; t < tubes.size(); ++t) {
    const std::string path = dir + tubes[t].second;
    files.push_back({path, readLines(path)});
    std::vector<RealReading> pairs = pairsOf(readFileText(path));
    EXPECT_EQ(pairs.size(), counts[t]) << path;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const RealReading& a, const RealReading& b) { return a.date < b.date; });
    want.push_back(tubeRecord("G0041126", tubes[t].first));
    for (const RealReading& r : pairs) want.push_back(expectedRecord(r));
  }
  Conversion c;
  const ConvertedDataSet data = convertExports(files, c.context);
  EXPECT_EQ(records(data), want);
  EXPECT_EQ(data.lines[0], "FMNT0034MVBRO          2022-07-02");
  // A few readings looked up in the files by eye: 28.51 m on 14 January
  // 1990 in tube 1, 28.84 (above surface level) on 27 January 1994, 27.94 in
  // tube 2 on 14 June 1993, 28.70 (at surface level) there on 28 March 2004,
  // 28.03 in tube 3 on 29 May 1990.
  for (const char* record : {"S199001149999+00019", "S199401279999-00014", "S199306149999+00076",
                             "S200403289999-00000", "S199005299999+00067"}) {
    EXPECT_NE(std::find(data.lines.begin(), data.lines.end(), record), data.lines.end()) << record;
  }
  const std::vector<std::string> log = {
      "Buis G0041126 +01 (GMW000000041126/1, GLD000000010071): 152 meting(en) ingelezen, waarvan "
      "152 voorlopig.",
      "Buis G0041126 +02 (GMW000000041126/2, GLD000000009526): 211 meting(en) ingelezen, waarvan "
      "211 voorlopig.",
      "Buis G0041126 +03 (GMW000000041126/3, GLD000000009634): 284 meting(en) ingelezen, waarvan "
      "284 voorlopig."};
  EXPECT_EQ(c.messages.log(), log);
  const std::vector<std::string> locations = {
      "locatie,filter,x,y,bro_id", "G0041126,01,269295.000,485980.000,GMW000000041126/1",
      "G0041126,02,269295.000,485980.000,GMW000000041126/2",
      "G0041126,03,269295.000,485980.000,GMW000000041126/3"};
  EXPECT_EQ(locationLines(data.locations), locations);
  EXPECT_EQ(data.tubeCounter, 3);
}

TEST(BroReader, RealRestResponseGivesThePortalsReadings) {
  const std::string real = test::realDataDir();
  if (real.empty()) GTEST_SKIP() << "no real data beside the repository";
  const std::string dir = real + "/bro/";
  auto convert = [&](const std::string& series) {
    Conversion c;
    return convertExports({{dir + "GMW000000041126_IMBRO_A.xml",
                            readLines(dir + "GMW000000041126_IMBRO_A.xml")},
                           {dir + series, readLines(dir + series)}},
                          c.context)
        .lines;
  };
  const std::vector<std::string> portal = convert("GLD000000010071_IMBRO_A.xml");
  EXPECT_EQ(portal.size(), 1u + 1u + 152u);
  EXPECT_EQ(convert("GLD000000010071_rest.xml"), portal);
}

TEST(BroReader, RealSeriesWithTheOtherWellIsRefusedNamingItsWell) {
  const std::string real = test::realDataDir();
  if (real.empty()) GTEST_SKIP() << "no real data beside the repository";
  const std::string dir = real + "/bro/";
  Conversion c;
  try {
    convertExports(
        {{dir + "GMW000000013875_IMBRO_A.xml", readLines(dir + "GMW000000013875_IMBRO_A.xml")},
         {dir + "GLD000000010071_rest.xml", readLines(dir + "GLD000000010071_rest.xml")}},
        c.context);
    ADD_FAILURE() << "not refused";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              dir +
                  "GLD000000010071_rest.xml:22: grondwaterstandonderzoek \"GLD000000010071\" is "
                  "van buis 1 van put \"GMW000000041126\", maar het bestand van die put "
                  "(GMW000000041126*.xml) is niet gegeven (wel: GMW000000013875); geef de GMW "
                  "van de put mee");
  }
}

}  // namespace
}  // namespace phreatix
