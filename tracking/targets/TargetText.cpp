/*
 * Turns control-target text into target and distance records, and can put the result, scaled to
 * millimetres, in place of an existing list. One line delimiter is picked for the whole text;
 * lines are then stripped of blanks and split at commas, and those without exactly four fields are
 * dropped. Targets are stored as they are read, while distances wait with their names until the
 * last line, so a distance may stand above the targets it joins. Results leave through the
 * arguments, and no state is kept between calls.
 */
#include "tracking/targets/TargetText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "core/GSException.h"
#include "core/NumberText.h"
#include "core/Tlog.h"

void ControlTarget::resetFit()
{
    bestDistanceSq = 0.0f;
    // The indices go back to -1, not 0, because 0 is the first key frame or observation.
    matchedQuince = -1;
    matchedObservation = -1;
    reserved = {};
    reservedInt = 0;
    reservedByte = 0;
}

namespace control_targets {

namespace {

const char* const kSpecialPrefixes[] = {"dummy", "unsurveyed", "ScaleTarget"};

// True only when both strings end together, so "dummy2" does not pass for "dummy". The casts are
// needed because toupper is undefined for negative char values.
bool equalIgnoringCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Fields of one line: an empty field between commas counts, a comma at the
// very end adds none.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

// A field that starts with a finite decimal number (read like atof: the
// rest of the field is ignored, so "1200abc" reads 1200). A field without a
// leading number, the empty one included, is refused: reading it as 0 would
// put a surveyed point at the origin.
bool readNumber(const std::string& field, double& out)
{
    const char* p = field.c_str();
    if (*p == '+' || *p == '-')
        ++p;
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    // Asking for a digit first also refuses "nan", "inf", a lone sign and a lone point, while
    // "-.5" passes. Reading p[1] stays inside the string because it ends in a null character.
    if (!(digit(*p) || (*p == '.' && digit(p[1]))))
        return false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        out = 0.0;  // the leading decimal number of "0x..." is the 0
        return true;
    }
    // Read in the C locale's format whatever the process locale: under a
    // decimal comma, strtod would stop at the point and read "1000.5" as 1000.
    double value = 0.0;
    if (NumberText::readLeading(field, value) == 0 || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// An unresolved distance line. The names count the line's fields, so secondField is the distance's
// first target and thirdField its second.
struct PendingDistance {
    double distance = 0.0;
    std::string secondField;
    std::string thirdField;
};

// The delimiter rule: carriage returns end lines when the first one is the
// text's last character or is not followed by a line feed.
char lineDelimiter(const std::string& text)
{
    // Only the first carriage return decides: "a\r\nb" is split at line feeds, "a\rb" at carriage
    // returns. With line feeds, the leftover '\r' of each line goes when blanks are removed.
    const std::size_t cr = text.find('\r');
    if (cr != std::string::npos && (cr + 1 == text.size() || text[cr + 1] != '\n')) {
        Tlog::verboseLine() << "Control targets: lines end with carriage returns" << std::endl;
        return '\r';
    }
    Tlog::verboseLine() << "Control targets: lines end with line feeds" << std::endl;
    return '\n';
}

void rejectLine(std::size_t lineNumber, const char* what)
{
    Tlog::line() << "Control targets: line " << lineNumber << " ignored: " << what << " is not a number"
                 << std::endl;
}

} // namespace

std::string stripSpecialPrefix(const std::string& name, bool& isReal)
{
    isReal = true;
    // Only the text before the first underscore is compared, and one prefix at most is removed:
    // "Dummy_5" gives "5", "dummy_dummy_5" gives "dummy_5", and "tag_dummy_5" stays whole and
    // real.
    const std::size_t underscore = name.find('_');
    if (underscore == std::string::npos)
        return name;
    const std::string prefix = name.substr(0, underscore);
    for (const char* special : kSpecialPrefixes) {
        if (equalIgnoringCase(prefix, special)) {
            isReal = false;
            return name.substr(underscore + 1);
        }
    }
    return name;
}

void parseTargets(const std::string& text, std::vector<ControlTarget>& targets,
                  std::vector<ControlTargetDistance>& distances, std::vector<NamedControlTargetDistance>* named)
{
    if (text.size() > kMaxTextBytes)
        throw GSUserException("Control Targets File Is Too Large!");
    targets.clear();
    distances.clear();
    targets.reserve(100);

    const char delimiter = lineDelimiter(text);
    std::map<std::string, int> indexByName;
    std::vector<PendingDistance> pending;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos)
            end = text.size();
        const std::string raw = text.substr(start, end - start);
        // When the last line has no delimiter, end is text.size(), so start moves past it and the
        // loop stops.
        start = end + 1;
        // Counted before any line is skipped, so the number in the log matches the line in the
        // text.
        ++lineNumber;
        if (raw.size() <= 4 || raw[0] == '#')
            continue;
        std::string line;
        line.reserve(raw.size());
        // Blanks inside a name go too: "Point 1" and "Point1" are the same target.
        for (char c : raw)
            if (!isBlank(c))
                line.push_back(c);
        const std::vector<std::string> fields = splitFields(line);
        // "A,1,2," has three fields and is dropped here without a log line; "A,,2,3" has four, and
        // its empty coordinate is refused and logged below.
        if (fields.size() != 4)
            continue;

        // The match is exact and comes before the target case, so a target cannot be called
        // "distance" in lower case.
        if (fields[0] == "distance") {
            PendingDistance d;
            if (!readNumber(fields[3], d.distance)) {
                rejectLine(lineNumber, "the distance");
                continue;
            }
            bool ignored = true;
            d.secondField = stripSpecialPrefix(fields[1], ignored);
            d.thirdField = stripSpecialPrefix(fields[2], ignored);
            pending.push_back(std::move(d));
            continue;
        }
        ControlTarget target;
        target.excludedQuinces.reserve(5);
        target.name = stripSpecialPrefix(fields[0], target.isReal);
        bool numbers = true;
        for (int k = 0; k < 3 && numbers; ++k)
            numbers = readNumber(fields[std::size_t(k) + 1], target.position[std::size_t(k)]);
        if (!numbers) {
            rejectLine(lineNumber, "a coordinate");
            continue;
        }
        // Must precede the push_back: size() is still the new target's index, and the name has not
        // been moved away. A repeated name keeps both targets in the list, but distances then
        // refer to the later one. "dummy_5" and "5" count as the same name.
        indexByName[target.name] = static_cast<int>(targets.size());
        targets.push_back(std::move(target));
    }

    for (const PendingDistance& d : pending) {
        const auto second = indexByName.find(d.secondField);
        const auto third = indexByName.find(d.thirdField);
        // A distance that names an unknown target is dropped without a log line.
        if (second == indexByName.end() || third == indexByName.end())
            continue;
        // The record holds its second name before its first, hence the swapped order. "distance,
        // A, B, 500" gives firstName A and secondName B, just as `first` below is A's index.
        if (named != nullptr)
            named->push_back({static_cast<float>(d.distance), d.thirdField, d.secondField});
        distances.push_back({second->second, third->second, static_cast<float>(d.distance)});
    }
}

void loadTargetText(ControlTargetList& list, const std::string& text, float unitFactor, const char* label)
{
    // Parsing can throw, so the work is done on a local list that replaces the caller's only in
    // the last step.
    ControlTargetList loaded;
    parseTargets(text, loaded.targets, loaded.distances, nullptr);
    // With a unitFactor of 1000, a coordinate of 0.125 becomes 125 and a distance of 0.5 becomes
    // 500.
    for (ControlTarget& target : loaded.targets)
        for (double& c : target.position)
            c *= unitFactor;
    for (ControlTargetDistance& d : loaded.distances)
        d.distance *= unitFactor;
    if (label != nullptr)
        loaded.label = label;
    list = std::move(loaded);
}

} // namespace control_targets
