#include "input/bro_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "error.h"
#include "input/export_rows.h"
#include "input/tube_file.h"
#include "text/number_text.h"
#include "text/parse.h"
#include "text/shown_text.h"

namespace phreatix {

namespace {

// --- the XML tree ---

// The namespaces elements are matched in. The registry writes its own
// under two roots (http://www.broservices.nl/xsd/dsgld/1.0 in the portal's
// files, https://schema.broservices.nl/xsd/... beside it in others) and
// moves elements between its modules (brocommon, gldcommon, isgld, ...), so
// every namespace under either root counts as the registry's.
enum class Ns { kBro, kWaterMl, kOm, kGml, kSwe, kXlink, kXsi };

constexpr const char* kBroRoots[] = {"http://www.broservices.nl/xsd/",
                                     "https://schema.broservices.nl/xsd/"};

const char* uriOf(Ns ns) {
  switch (ns) {
    case Ns::kWaterMl:
      return "http://www.opengis.net/waterml/2.0";
    case Ns::kOm:
      return "http://www.opengis.net/om/2.0";
    case Ns::kGml:
      return "http://www.opengis.net/gml/3.2";
    case Ns::kSwe:
      return "http://www.opengis.net/swe/2.0";
    case Ns::kXlink:
      return "http://www.w3.org/1999/xlink";
    case Ns::kXsi:
      return "http://www.w3.org/2001/XMLSchema-instance";
    case Ns::kBro:
      break;
  }
  return "";
}

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

bool inNamespace(const xmlNs* ns, Ns wanted) {
  if (ns == nullptr || ns->href == nullptr) return false;
  const std::string_view uri = chars(ns->href);
  if (wanted != Ns::kBro) return uri == uriOf(wanted);
  for (const char* root : kBroRoots) {
    if (uri.rfind(root, 0) == 0) return true;
  }
  return false;
}

bool isElement(const xmlNode* node, Ns ns, std::string_view local) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && inNamespace(node->ns, ns) &&
         chars(node->name) == local;
}

const xmlNode* child(const xmlNode* parent, Ns ns, std::string_view local) {
  if (parent == nullptr) return nullptr;
  for (const xmlNode* c = parent->children; c != nullptr; c = c->next) {
    if (isElement(c, ns, local)) return c;
  }
  return nullptr;
}

std::vector<const xmlNode*> children(const xmlNode* parent, Ns ns, std::string_view local) {
  std::vector<const xmlNode*> found;
  if (parent == nullptr) return found;
  for (const xmlNode* c = parent->children; c != nullptr; c = c->next) {
    if (isElement(c, ns, local)) found.push_back(c);
  }
  return found;
}

// The first element of that name at or below `node`, depth first; the
// walk keeps its own stack, so a deeply nested file cannot exhaust the
// program's.
const xmlNode* descendant(const xmlNode* node, Ns ns, std::string_view local) {
  std::vector<const xmlNode*> stack{node};
  while (!stack.empty()) {
    const xmlNode* n = stack.back();
    stack.pop_back();
    if (isElement(n, ns, local)) return n;
    std::vector<const xmlNode*> below;
    for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) below.push_back(c);
    }
    stack.insert(stack.end(), below.rbegin(), below.rend());
  }
  return nullptr;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The element's own text (its text and CDATA children), blanks around it
// removed; an entity reference is never followed.
std::string textOf(const xmlNode* node) {
  std::string text;
  if (node == nullptr) return text;
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
      text += chars(c->content);
    }
  }
  return trimmed(text);
}

std::string attribute(const xmlNode* node, const char* local, Ns ns) {
  if (node == nullptr) return {};
  xmlChar* value = xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(local),
                                reinterpret_cast<const xmlChar*>(uriOf(ns)));
  if (value == nullptr) return {};
  std::string text = trimmed(chars(value));
  xmlFree(value);
  return text;
}

std::string plainAttribute(const xmlNode* node, const char* local) {
  if (node == nullptr) return {};
  xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(local));
  if (value == nullptr) return {};
  std::string text = trimmed(chars(value));
  xmlFree(value);
  return text;
}

// 0-based line of an element, as the readers hold their lines.
std::size_t lineOf(const xmlNode* node) {
  const long line = node == nullptr ? 0 : xmlGetLineNo(node);
  return line > 0 ? static_cast<std::size_t>(line - 1) : 0;
}

// The code of a reference such as "urn:bro:gld:StatusCode:voorlopig" or
// ".../nil/OGC/0/BelowDetectionRange": what follows its last ":" or "/".
std::string codeOf(std::string_view reference) {
  const std::size_t cut = reference.find_last_of(":/");
  return std::string(cut == std::string_view::npos ? reference : reference.substr(cut + 1));
}

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// No network, no DTD loaded, entities left as references (never
// substituted), no messages on standard error, lines beyond 65535 counted.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

DocPtr parse(std::string_view text, const std::string& path) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    refuseFile(path, "groter dan 2 GB; geen bestand van de BRO");
  }
  xmlInitParser();
  std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  if (!context) throw Error(ErrorKind::kIo, path + ": geen geheugen voor de XML-lezer");
  DocPtr doc(xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()),
                               path.c_str(), nullptr, kParseOptions));
  if (!doc || !context->wellFormed) {
    const xmlError* error = xmlCtxtGetLastError(context.get());
    std::string why = error && error->message ? trimmed(error->message) : "onbekende fout";
    const std::size_t line =
        error && error->line > 0 ? static_cast<std::size_t>(error->line - 1) : 0;
    refuseLine(path, line, "geen geldige XML (afgebroken download?): " + phreatix::quoted(why));
  }
  // A DOCTYPE can declare entities; no file of the registry has one.
  if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
    const std::size_t at = std::min(text.find("<!DOCTYPE"), text.size());
    refuseLine(path, static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n')),
               "XML met een DOCTYPE wordt niet gelezen; geen bestand van de BRO");
  }
  return doc;
}

// --- the registry's documents ---

bool isDocument(const xmlNode* node) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE || !inNamespace(node->ns, Ns::kBro)) {
    return false;
  }
  const std::string_view name = chars(node->name);
  return name.rfind("GMW_", 0) == 0 || name.rfind("GLD_", 0) == 0;
}

// The GMW and GLD documents of the file, not looking inside one.
std::vector<const xmlNode*> documents(const xmlNode* root) {
  std::vector<const xmlNode*> found;
  std::vector<const xmlNode*> stack{root};
  while (!stack.empty()) {
    const xmlNode* n = stack.back();
    stack.pop_back();
    if (isDocument(n)) {
      found.push_back(n);
      continue;
    }
    for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) stack.push_back(c);
    }
  }
  std::sort(found.begin(), found.end(),
            [](const xmlNode* a, const xmlNode* b) { return lineOf(a) < lineOf(b); });
  return found;
}

std::string required(const xmlNode* parent, std::string_view local, const std::string& path,
                     std::string_view what) {
  const xmlNode* node = child(parent, Ns::kBro, local);
  std::string text = textOf(node);
  if (text.empty()) {
    refuseLine(path, lineOf(node ? node : parent),
               std::string(what) + " ontbreekt (" + std::string(local) + ")");
  }
  return text;
}

int tubeNumber(const xmlNode* parent, const std::string& path) {
  const xmlNode* node = child(parent, Ns::kBro, "tubeNumber");
  const std::string text = textOf(node);
  int number = 0;
  if (node == nullptr || !parseInt(text, number) || number < 1 || number > 99) {
    refuseLine(
        path, lineOf(node ? node : parent),
        "buisnummer " + phreatix::quoted(text) + " is geen geheel getal van 1 tot en met 99");
  }
  return number;
}

// A length in m: the element's text, refused at its line for another unit.
std::string metres(const xmlNode* node, const std::string& path, std::string_view what) {
  if (node == nullptr) return {};
  const std::string uom = plainAttribute(node, "uom");
  if (!uom.empty() && uom != "m") {
    refuseLine(path, lineOf(node),
               std::string(what) + " in " + phreatix::quoted(uom) + "; alleen m wordt gelezen");
  }
  return textOf(node);
}

BroWell readWell(const xmlNode* doc, const std::string& path) {
  BroWell well;
  well.broId = required(doc, "broId", path, "BRO-id van de put");
  well.nitgCode = textOf(child(doc, Ns::kBro, "nitgCode"));
  const xmlNode* location = child(child(doc, Ns::kBro, "deliveredLocation"), Ns::kBro, "location");
  if (plainAttribute(location, "srsName").find("28992") != std::string::npos) {
    const std::string pos = textOf(child(location, Ns::kGml, "pos"));
    const std::size_t blank = pos.find_first_of(" \t\r\n");
    if (blank != std::string::npos) {
      well.x = pos.substr(0, blank);
      well.y = trimmed(pos.substr(blank));
    }
  }
  const xmlNode* vertical = child(doc, Ns::kBro, "deliveredVerticalPosition");
  const xmlNode* datum = child(vertical, Ns::kBro, "verticalDatum");
  if (datum != nullptr && !textOf(datum).empty() && textOf(datum) != "NAP") {
    refuseLine(path, lineOf(datum),
               "verticaal referentievlak " + phreatix::quoted(textOf(datum)) +
                   "; alleen NAP wordt gelezen");
  }
  const xmlNode* ground = child(vertical, Ns::kBro, "groundLevelPosition");
  well.groundLevel = metres(ground, path, "maaiveldhoogte");
  well.groundLine = lineOf(ground ? ground : doc);
  for (const xmlNode* tube : children(doc, Ns::kBro, "monitoringTube")) {
    BroTube t;
    const xmlNode* number = child(tube, Ns::kBro, "tubeNumber");
    t.line = lineOf(number ? number : tube);
    t.number = tubeNumber(tube, path);
    t.topPosition = metres(child(tube, Ns::kBro, "tubeTopPosition"), path, "bovenkant buis");
    const xmlNode* screen = child(tube, Ns::kBro, "screen");
    t.screenTop = metres(child(screen, Ns::kBro, "screenTopPosition"), path, "bovenkant filter");
    t.screenBottom =
        metres(child(screen, Ns::kBro, "screenBottomPosition"), path, "onderkant filter");
    for (const BroTube& other : well.tubes) {
      if (other.number == t.number) {
        refuseLine(path, t.line, "buis " + formatInt(t.number) + " staat twee keer in de put");
      }
    }
    well.tubes.push_back(std::move(t));
  }
  return well;
}

// The values of the qualifiers of a point's (or a series' default) metadata.
std::vector<std::string> qualifiers(const xmlNode* metadata) {
  std::vector<std::string> values;
  for (const xmlNode* q : children(metadata, Ns::kWaterMl, "qualifier")) {
    const xmlNode* category = child(q, Ns::kSwe, "Category");
    const std::string value = textOf(child(category, Ns::kSwe, "value"));
    if (!value.empty()) values.push_back(value);
  }
  return values;
}

std::string censoredReason(const xmlNode* metadata) {
  const xmlNode* reason = child(metadata, Ns::kWaterMl, "censoredReason");
  if (reason == nullptr) return {};
  std::string code = codeOf(attribute(reason, "href", Ns::kXlink));
  if (code.empty()) code = textOf(reason);
  return code.empty() ? "onbekend" : code;
}

void readObservation(const xmlNode* observation, BroSeries& series) {
  const xmlNode* metadata =
      child(child(observation, Ns::kOm, "metadata"), Ns::kWaterMl, "ObservationMetadata");
  const xmlNode* statusNode = child(metadata, Ns::kWaterMl, "status");
  std::string status = codeOf(attribute(statusNode, "href", Ns::kXlink));
  if (status.empty()) status = textOf(statusNode);
  std::string observationType;
  for (const xmlNode* parameter : children(metadata, Ns::kWaterMl, "parameter")) {
    const xmlNode* named = child(parameter, Ns::kOm, "NamedValue");
    const std::string name = attribute(child(named, Ns::kOm, "name"), "href", Ns::kXlink);
    if (codeOf(name) == "observationType") observationType = textOf(child(named, Ns::kOm, "value"));
  }
  const xmlNode* timeseries =
      child(child(observation, Ns::kOm, "result"), Ns::kWaterMl, "MeasurementTimeseries");
  // What the series says for every point that does not say otherwise.
  const xmlNode* defaults = child(child(timeseries, Ns::kWaterMl, "defaultPointMetadata"),
                                  Ns::kWaterMl, "DefaultTVPMeasurementMetadata");
  const std::vector<std::string> defaultQualifiers = qualifiers(defaults);
  const std::string defaultCensored = censoredReason(defaults);
  const std::string defaultUom = plainAttribute(child(defaults, Ns::kWaterMl, "uom"), "code");
  for (const xmlNode* point : children(timeseries, Ns::kWaterMl, "point")) {
    const xmlNode* tvp = child(point, Ns::kWaterMl, "MeasurementTVP");
    if (tvp == nullptr) continue;
    BroReading r;
    r.line = lineOf(tvp);
    r.time = textOf(child(tvp, Ns::kWaterMl, "time"));
    const xmlNode* value = child(tvp, Ns::kWaterMl, "value");
    if (value != nullptr && attribute(value, "nil", Ns::kXsi) != "true") r.value = textOf(value);
    r.uom = plainAttribute(value, "uom");
    if (r.uom.empty()) r.uom = defaultUom;
    const xmlNode* own =
        child(child(tvp, Ns::kWaterMl, "metadata"), Ns::kWaterMl, "TVPMeasurementMetadata");
    r.qualifiers = qualifiers(own);
    if (r.qualifiers.empty()) r.qualifiers = defaultQualifiers;
    r.censoredReason = censoredReason(own);
    if (r.censoredReason.empty()) r.censoredReason = defaultCensored;
    r.status = status;
    r.observationType = observationType;
    series.readings.push_back(std::move(r));
  }
}

BroSeries readSeries(const xmlNode* doc, const std::string& path) {
  BroSeries series;
  series.broId = required(doc, "broId", path, "BRO-id van het grondwaterstandonderzoek");
  const xmlNode* point = child(doc, Ns::kBro, "monitoringPoint");
  const xmlNode* tube = child(point, Ns::kBro, "GroundwaterMonitoringTube");
  if (tube == nullptr) {
    refuseLine(path, lineOf(point ? point : doc),
               "meetpunt ontbreekt (monitoringPoint/GroundwaterMonitoringTube)");
  }
  series.pointLine = lineOf(tube);
  series.wellId = required(tube, "broId", path, "BRO-id van de put van het meetpunt");
  series.tube = tubeNumber(tube, path);
  for (const xmlNode* observation : children(doc, Ns::kBro, "observation")) {
    const xmlNode* om = child(observation, Ns::kOm, "OM_Observation");
    if (om != nullptr) readObservation(om, series);
  }
  return series;
}

// --- the conversion ---

constexpr int kDecimals = 9;  // of a length in m, at most
constexpr long long kUnitsPerMetre = 1000000000LL;
constexpr long long kUnitsPerCm = kUnitsPerMetre / 100;

// A decimal in m as a count of 10^-9 m; false for anything but digits with
// at most one point and a sign, or beyond kDecimals digits on either side.
bool metreUnits(std::string_view text, long long& units) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  if (whole.size() > kDecimals || fraction.size() > kDecimals) return false;
  long long value = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  long long frac = 0;
  for (std::size_t i = 0; i < kDecimals; ++i) {
    const char c = i < fraction.size() ? fraction[i] : '0';
    if (c < '0' || c > '9') return false;
    frac = frac * 10 + (c - '0');
  }
  units = value * kUnitsPerMetre + frac;
  if (negative) units = -units;
  return true;
}

std::string twoDigits(int number) {
  return std::string(number < 10 ? "0" : "") + formatInt(number);
}

// How one reading is taken: kept, or left out for a reason.
struct Verdict {
  bool kept = true;
  std::string kind;  // why it was left out
};

// Qualifiers (StatusQualityControl) that mark a reading unreliable.
constexpr std::string_view kRejected = "afgekeurd";
constexpr std::string_view kUndecided = "onbeslist";
// Those of a reading that is kept.
constexpr std::string_view kKeptQualifiers[] = {"goedgekeurd", "nogNietBeoordeeld", "onbekend"};

Verdict judge(const BroReading& r, const CalendarDate& date) {
  if (r.value.empty()) return {false, "zonder waarde"};
  if (!r.censoredReason.empty()) return {false, "afgekapt (" + r.censoredReason + ")"};
  for (const std::string& q : r.qualifiers) {
    if (q == kRejected || q == kUndecided) return {false, q};
  }
  for (const std::string& q : r.qualifiers) {
    if (std::find(std::begin(kKeptQualifiers), std::end(kKeptQualifiers), q) ==
        std::end(kKeptQualifiers)) {
      return {false, "kwaliteitsoordeel " + phreatix::quoted(q) + " onbekend"};
    }
  }
  if (date.year < kFirstYear || date.year > kLastYear) {
    return {false, "buiten de kalender " + formatInt(kFirstYear) + "-" + formatInt(kLastYear)};
  }
  return {};
}

// The calendar date at the start of a WaterML time ("1990-01-14T00:00:00+01:00"
// is 14 January 1990, whatever its offset); false when it is none.
bool readingDate(std::string_view time, CalendarDate& date) {
  if (time.size() < 10 || time[4] != '-' || time[7] != '-') return false;
  if (time.size() > 10 && time[10] != 'T' && time[10] != 'Z' && time[10] != '+' &&
      time[10] != '-') {
    return false;
  }
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (time[i] < '0' || time[i] > '9') return false;
  }
  CalendarDate d;
  if (!parseDateText(time.substr(0, 10), d)) return false;
  if (d.day > daysInMonth(d.month, d.year)) return false;
  date = d;
  return true;
}

// What was left out or stands out among a tube's readings, by kind in the
// order first met, with where it was first met.
class KindCount {
 public:
  void add(const std::string& kind, const std::string& path, std::size_t line) {
    for (Entry& e : entries_) {
      if (e.kind == kind) {
        ++e.count;
        return;
      }
    }
    entries_.push_back({kind, 1, path + ":" + formatInt(static_cast<long long>(line + 1))});
  }
  long long total() const {
    long long n = 0;
    for (const Entry& e : entries_) n += e.count;
    return n;
  }
  bool empty() const { return entries_.empty(); }
  std::string text(bool where) const {
    std::string out;
    for (const Entry& e : entries_) {
      if (!out.empty()) out += ", ";
      out += formatInt(e.count) + " " + e.kind;
      if (where) out += " (eerste: " + e.first + ")";
    }
    return out;
  }

 private:
  struct Entry {
    std::string kind;
    long long count = 0;
    std::string first;
  };
  std::vector<Entry> entries_;
};

struct KeptReading {
  CalendarDate date;
  long long cm = 0;
  std::size_t line = 0;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace

bool isBroFile(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (i == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.remove_prefix(3);
    const std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos) continue;
    return line[at] == '<';
  }
  return false;
}

BroFile readBroFile(std::string_view text, const std::string& path) {
  DocPtr doc = parse(text, path);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) refuseFile(path, "XML zonder element");
  const std::vector<const xmlNode*> docs = documents(root);
  if (docs.empty()) {
    const xmlNode* rejection = descendant(root, Ns::kBro, "rejectionReason");
    if (rejection != nullptr) {
      refuseLine(path, lineOf(rejection),
                 "de BRO weigerde de aanvraag: " + phreatix::quoted(textOf(rejection)));
    }
    refuseLine(path, lineOf(root),
               "geen put (GMW) en geen grondwaterstandonderzoek (GLD) van de BRO in het bestand");
  }
  if (docs.size() > 1) {
    refuseLine(path, lineOf(docs[1]),
               "meer dan één GMW of GLD in het bestand; download ze elk als eigen bestand");
  }
  BroFile file;
  file.path = path;
  const std::string dispatch = textOf(descendant(root, Ns::kBro, "dispatchTime"));
  if (dispatch.size() >= 10) file.dispatchDate = dispatch.substr(0, 10);
  if (chars(docs[0]->name)[2] == 'W') {  // GMW_
    file.kind = BroFile::Kind::kWell;
    file.well = readWell(docs[0], path);
  } else {
    file.kind = BroFile::Kind::kSeries;
    file.series = readSeries(docs[0], path);
  }
  return file;
}

std::optional<std::string> broLocationCode(std::string_view gmwId) {
  if (gmwId.size() < 10 || gmwId.substr(0, 3) != "GMW") return std::nullopt;
  for (char c : gmwId.substr(3)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return "G" + std::string(gmwId.substr(gmwId.size() - 7));
}

bool levelBelowSurfaceCm(std::string_view groundLevel, std::string_view value, long long& cm) {
  long long ground = 0, level = 0;
  if (!metreUnits(groundLevel, ground) || !metreUnits(value, level)) return false;
  const long long depth = ground - level;  // |depth| < 2e18: no overflow
  const long long magnitude = depth < 0 ? -depth : depth;
  long long q = magnitude / kUnitsPerCm;
  const long long r = magnitude % kUnitsPerCm;
  // Half to even: 114.5 -> 114, 115.5 -> 116.
  if (2 * r > kUnitsPerCm || (2 * r == kUnitsPerCm && q % 2 == 1)) ++q;
  cm = depth < 0 ? -q : q;
  return true;
}

BroDataSet convertBroFiles(const std::vector<ExportFile>& files, ReaderContext& context) {
  std::vector<BroFile> read;
  for (const ExportFile& file : files) read.push_back(readBroFile(joined(file.lines), file.path));

  // The wells, each once, each on a location of its own.
  std::map<std::string, std::size_t> wellById;
  std::map<std::string, std::size_t> wellByLocation;
  std::vector<std::size_t> wells;  // indexes into `read`, in the order given
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (read[k].kind != BroFile::Kind::kWell) continue;
    const BroWell& well = read[k].well;
    const std::optional<std::string> code = broLocationCode(well.broId);
    if (!code) {
      refuseFile(read[k].path, "BRO-id van de put " + phreatix::quoted(well.broId) +
                                   " is geen \"GMW\" met minstens 10 cijfers");
    }
    if (auto twice = wellById.find(well.broId); twice != wellById.end()) {
      refuseFile(read[k].path,
                 "put " + well.broId + " is al gegeven in " + read[twice->second].path);
    }
    if (auto same = wellByLocation.find(*code); same != wellByLocation.end()) {
      refuseFile(read[k].path, "put " + well.broId + " krijgt dezelfde locatiecode " + *code +
                                   " als put " + read[same->second].well.broId + " in " +
                                   read[same->second].path);
    }
    wellById[well.broId] = k;
    wellByLocation[*code] = k;
    wells.push_back(k);
  }

  // The series by well and tube; every series needs its well and tube.
  std::map<std::string, std::size_t> seriesById;
  std::map<std::pair<std::size_t, int>, std::vector<std::size_t>> seriesOfTube;
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (read[k].kind != BroFile::Kind::kSeries) continue;
    const BroSeries& series = read[k].series;
    if (auto twice = seriesById.find(series.broId); twice != seriesById.end()) {
      refuseFile(read[k].path, "grondwaterstandonderzoek " + phreatix::quoted(series.broId) +
                                   " is al gegeven in " + read[twice->second].path);
    }
    seriesById[series.broId] = k;
    auto well = wellById.find(series.wellId);
    if (well == wellById.end()) {
      std::string given;
      for (std::size_t w : wells) given += (given.empty() ? "" : ", ") + read[w].well.broId;
      refuseLine(read[k].path, series.pointLine,
                 "grondwaterstandonderzoek " + phreatix::quoted(series.broId) + " is van buis " +
                     formatInt(series.tube) + " van put " + phreatix::quoted(series.wellId) +
                     ", maar het bestand van die put (" + shownText(series.wellId) +
                     "*.xml) is niet gegeven" + (given.empty() ? "" : " (wel: " + given + ")") +
                     "; geef de GMW van de put mee");
    }
    const BroWell& owner = read[well->second].well;
    const bool hasTube = std::any_of(owner.tubes.begin(), owner.tubes.end(),
                                     [&](const BroTube& t) { return t.number == series.tube; });
    if (!hasTube) {
      refuseLine(read[k].path, series.pointLine,
                 "put " + owner.broId + " (" + read[well->second].path + ") heeft geen buis " +
                     formatInt(series.tube));
    }
    seriesOfTube[{well->second, series.tube}].push_back(k);
  }

  ExportContent content;
  content.reference = "MV";
  content.user = "BRO";
  for (const BroFile& f : read) {
    if (!f.dispatchDate.empty()) {
      content.date = f.dispatchDate;
      break;
    }
  }
  BroDataSet result;
  std::vector<std::string> broIds;
  long long keptAll = 0;
  for (std::size_t w : wells) {
    const BroWell& well = read[w].well;
    const std::string location = *broLocationCode(well.broId);
    std::vector<BroTube> tubes = well.tubes;
    std::sort(tubes.begin(), tubes.end(),
              [](const BroTube& a, const BroTube& b) { return a.number < b.number; });
    std::string without;
    for (const BroTube& tube : tubes) {
      auto found = seriesOfTube.find({w, tube.number});
      if (found == seriesOfTube.end()) {
        without += (without.empty() ? "" : ", ") + formatInt(tube.number);
        continue;
      }
      if (well.groundLevel.empty()) {
        refuseLine(read[w].path, well.groundLine,
                   "put " + well.broId +
                       " zonder maaiveldhoogte (groundLevelPosition): de standen zijn niet in cm "
                       "onder maaiveld om te rekenen");
      }
      const std::string filter = twoDigits(tube.number);
      std::vector<KeptReading> kept;
      KindCount leftOut, noted;
      std::string seriesIds;
      for (std::size_t s : found->second) {
        const BroFile& file = read[s];
        seriesIds += (seriesIds.empty() ? "" : ", ") + file.series.broId;
        for (const BroReading& r : file.series.readings) {
          CalendarDate date;
          if (!readingDate(r.time, date)) {
            refuseLine(file.path, r.line, "tijd " + phreatix::quoted(r.time) + " is geen datum");
          }
          if (!r.value.empty()) {
            if (r.uom.empty()) {
              refuseLine(file.path, r.line,
                         "stand " + phreatix::quoted(r.value) + " zonder eenheid");
            }
            if (r.uom != "m") {
              refuseLine(
                  file.path, r.line,
                  "stand in " + phreatix::quoted(r.uom) + "; alleen m (t.o.v. NAP) wordt gelezen");
            }
          }
          const Verdict verdict = judge(r, date);
          if (!verdict.kept) {
            leftOut.add(verdict.kind, file.path, r.line);
            continue;
          }
          long long cm = 0;
          if (!levelBelowSurfaceCm(well.groundLevel, r.value, cm)) {
            if (!levelBelowSurfaceCm(well.groundLevel, "0", cm)) {
              refuseLine(
                  read[w].path, well.groundLine,
                  "maaiveldhoogte " + phreatix::quoted(well.groundLevel) + " is geen getal in m");
            }
            refuseLine(file.path, r.line,
                       "stand " + phreatix::quoted(r.value) + " is geen getal in m");
          }
          if (cm > kMaxLevelMagnitude || cm < -kMaxLevelMagnitude) {
            refuseLine(file.path, r.line,
                       "stand " + phreatix::quoted(r.value) + " m NAP ligt " + formatInt(cm) +
                           " cm onder maaiveld (" + well.groundLevel +
                           " m NAP): past niet in het interne formaat (hoogstens " +
                           formatInt(kMaxLevelMagnitude) + " cm)");
          }
          if (r.status == "voorlopig") noted.add("voorlopig", file.path, r.line);
          for (const std::string& q : r.qualifiers) {
            if (q != "goedgekeurd") noted.add(q, file.path, r.line);
          }
          if (r.observationType == "controlemeting") noted.add("controlemeting", file.path, r.line);
          kept.push_back({date, cm, r.line});
        }
      }
      // In time order; readings of one day keep the order given, all of them,
      // as from an export.
      std::stable_sort(kept.begin(), kept.end(),
                       [](const KeptReading& a, const KeptReading& b) { return a.date < b.date; });
      MetaRow meta;
      meta.line = tube.line;
      meta.period = {location, filter, CalendarDate{kFirstYear, 1, 1}, kOpenEndDate};
      meta.x = well.x;
      meta.y = well.y;
      content.meta.push_back(std::move(meta));
      std::vector<MeasRow>& rows = content.meas[location + filter];
      for (const KeptReading& k : kept) {
        MeasRow row;
        row.line = k.line;
        row.date = k.date;
        row.level = formatInt(k.cm);
        rows.push_back(std::move(row));
      }
      keptAll += static_cast<long long>(kept.size());
      broIds.push_back(well.broId + "/" + formatInt(tube.number));
      result.sources.push_back({location + filter,
                                well.nitgCode.empty() ? "" : well.nitgCode + filter,
                                read[found->second.front()].path});
      std::string line = "Buis " + location + " +" + filter + " (" + broIds.back() + ", " +
                         seriesIds + "): " + formatInt(static_cast<long long>(kept.size())) +
                         " meting(en) ingelezen";
      if (!noted.empty()) line += ", waarvan " + noted.text(false);
      if (!leftOut.empty()) {
        line += "; " + formatInt(leftOut.total()) + " weggelaten: " + leftOut.text(true);
      }
      context.messages.appendLog(line + ".");
    }
    if (!without.empty()) {
      context.messages.appendLog("Put " + well.broId + " (" + read[w].path +
                                 "): geen grondwaterstandonderzoek gegeven van buis " + without +
                                 "; niet ingelezen.");
    }
  }
  if (keptAll == 0) {
    std::string names;
    for (const ExportFile& f : files) names += (names.empty() ? "" : ", ") + f.path;
    throw Error(
        ErrorKind::kInput,
        names + ": geen enkele stand in de BRO-bestanden" +
            (content.meta.empty() ? " (geen grondwaterstandonderzoek (GLD) bij een gegeven put)"
                                  : " (weggelaten metingen staan in het logboek)"));
  }
  result.data = convertRows(content, files.front().path, context);
  for (std::size_t i = 0; i < result.data.locations.size() && i < broIds.size(); ++i) {
    result.data.locations[i].broId = broIds[i];
  }
  return result;
}

std::optional<std::string> broFileLocation(const std::vector<std::string>& lines,
                                           const std::string& path) {
  try {
    const BroFile file = readBroFile(joined(lines), path);
    return broLocationCode(file.kind == BroFile::Kind::kWell ? file.well.broId
                                                             : file.series.wellId);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::vector<std::string> broFilesInFolder(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".xml") found.push_back(entry.path().string());
  }
  if (ec) refuseFile(folder, "map niet te lezen (" + ec.message() + ")");
  if (found.empty()) refuseFile(folder, "map zonder BRO-bestanden (*.xml)");
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace phreatix
