/*
 * Turns the text of an OBJ design into a centred triangle mesh in millimetres and puts it into the
 * scene's design data. The path overload of readObjDesign opens the file and hands its stream to
 * the other, which collects vertices and faces line by line, then filters, scales, centres and
 * facets them. haveDesignFileUnits is a separate pass that can tell beforehand whether the file
 * names its unit. Malformed faces are dropped silently, whereas a malformed vertex ends the
 * reading, because a missing vertex would shift the number of every later one.
 */
#include "scene/design/ObjDesignReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Tlog.h"
#include "platform/RegularFile.h"
#include "scene/design/SceneDesignData.h"

namespace objdesign {
namespace {

// Matched with its exact case and anywhere in a line; only the search for the unit word ignores
// case.
constexpr std::string_view kUnitMarker = "# ModelUnit";

// `scale` is millimetres per unit, so a coordinate of 2 under INCH becomes 50.8. The words must be
// in upper case, as they are looked up in an upper-cased line.
struct UnitEntry {
    std::string_view word;
    std::optional<float> scale; // none: millimetres, the scale stays
};

// Searched in this order; the first word found decides, so the longer words
// come before the words they contain (KILOMETER before METER, USSURVEYFEET
// before FEET).
constexpr UnitEntry kUnits[] = {
    {"MILLIMETER", std::nullopt}, {"MILLIMETRE", std::nullopt}, {"MILIMETER", std::nullopt},
    {"MILIMETRE", std::nullopt},  {"CENTIMETER", 10.0f},        {"CENTIMETRE", 10.0f},
    {"DECIMETER", 100.0f},        {"DECIMETRE", 100.0f},        {"KILOMETER", 1000000.0f},
    {"KILOMETRE", 1000000.0f},    {"METER", 1000.0f},           {"METRE", 1000.0f},
    {"USSURVEYFEET", 304.8006f},  {"FEET", 304.8f},             {"FOOT", 304.8f},
    {"INCH", 25.4f},              {"MILE", 1852000.0f},
};

std::string upperCased(std::string text)
{
    // The lambda takes an unsigned char because std::toupper is undefined for negative values,
    // which bytes above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Splits at runs of white space, so no token is empty. The tokens are views into `text` and are
// valid only as long as its characters are.
std::vector<std::string_view> tokensOf(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > at)
            tokens.push_back(text.substr(at, end - at));
        at = end;
    }
    return tokens;
}

// Whole-token decimal number, independent of the locale; false for text,
// trailing characters and non-finite values.
bool parseCoordinate(std::string_view token, double& value)
{
    // std::from_chars does not accept a leading plus sign.
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    // from_chars reads "inf" and "nan" as numbers, hence the isfinite test; the end test refuses
    // tokens such as "1.5x".
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// Values after the third are ignored. On false, one or two coordinates may already have been
// appended, so the caller must give up the whole list.
bool readVertex(std::string_view rest, std::vector<double>& vertices)
{
    const std::vector<std::string_view> tokens = tokensOf(rest);
    if (tokens.size() < 3)
        return false;
    for (int axis = 0; axis < 3; ++axis) {
        double value = 0.0;
        if (!parseCoordinate(tokens[axis], value))
            return false;
        vertices.push_back(value);
    }
    return true;
}

// The vertex a face token names (the part before the first "/", counted from
// 1), or none for anything else, relative references included.
std::optional<std::uint32_t> vertexReference(std::string_view token)
{
    // "7/2/5" gives "7" and so index 6; without a slash, find returns npos and the whole token is
    // taken.
    const std::string_view number = token.substr(0, token.find('/'));
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Parsing into 64 signed bits lets negative numbers and those above 32 bits be seen and
    // refused here instead of wrapping into a valid index.
    if (error != std::errc() || end != number.data() + number.size() || value < 1 || value > 0xFFFFFFFFll)
        return std::nullopt;
    return static_cast<std::uint32_t>(value - 1);
}

// Triangles of a face line, appended as three vertex numbers each: one for
// three references, two for four.
void readFace(std::string_view rest, std::vector<std::uint32_t>& faceIndices)
{
    const std::vector<std::string_view> tokens = tokensOf(rest);
    if (tokens.size() != 3 && tokens.size() != 4)
        return;
    // All references are parsed before any is appended, so a bad token leaves the list as it was
    // and its length a multiple of three.
    std::array<std::uint32_t, 4> refs{};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::optional<std::uint32_t> ref = vertexReference(tokens[i]);
        if (!ref)
            return;
        refs[i] = *ref;
    }
    faceIndices.insert(faceIndices.end(), {refs[0], refs[1], refs[2]});
    // Splits along the diagonal from the first to the third corner: "f 1 2 3 4" gives 0 1 2 and 0
    // 2 3, both in the winding of the face.
    if (tokens.size() == 4)
        faceIndices.insert(faceIndices.end(), {refs[0], refs[2], refs[3]});
}

// Drops the triangles that name a vertex the file does not have, like any
// other malformed face, keeping the order of the others.
void dropTrianglesPastVertices(std::vector<std::uint32_t>& faceIndices, std::size_t vertexCount)
{
    // Compacts in place: `kept` never passes `k`, so no unread triangle is overwritten. With 5
    // vertices, the quad "f 1 2 3 9" keeps 0 1 2 and loses 0 2 8.
    std::size_t kept = 0;
    for (std::size_t k = 0; k + 2 < faceIndices.size(); k += 3) {
        if (faceIndices[k] >= vertexCount || faceIndices[k + 1] >= vertexCount || faceIndices[k + 2] >= vertexCount)
            continue;
        std::copy_n(faceIndices.begin() + static_cast<std::ptrdiff_t>(k), 3,
                    faceIndices.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += 3;
    }
    faceIndices.resize(kept);
}

} // namespace

// `known` separates millimetres from a line without a unit word, since neither carries a scale.
UnitWord unitOfCommentLine(const std::string& line)
{
    const std::string upper = upperCased(line);
    for (const UnitEntry& unit : kUnits)
        if (upper.find(unit.word) != std::string::npos)
            return {true, unit.scale};
    return {};
}

// Returns -1 when the file cannot be opened, 1 when a marker line holds a known unit word, and 0
// otherwise. A marker with an unknown word does not end the search.
int haveDesignFileUnits(const std::string& path)
{
    Tlog::verboseLine() << "DCH: Trying to load .obj for units parsing " << path << "." << std::endl;
    platform::OpenedRegularFile file = platform::openRegularFile(path, kMaxDesignFileBytes);
    if (!file.stream)
        return -1;
    std::string line;
    while (std::getline(*file.stream, line))
        if (line.find(kUnitMarker) != std::string::npos && unitOfCommentLine(line).known)
            return 1;
    return 0;
}

namespace {

// Logs the reason as an error line and keeps it for the user.
std::nullopt_t refuse(std::string* problem, const std::string& text)
{
    Tlog::line().markError() << text << std::endl;
    noteProblem(problem, text);
    return std::nullopt;
}

std::nullopt_t refuseTooLarge(std::string* problem, const std::string& path, const char* what, std::size_t limit)
{
    return refuse(problem, "Design " + path + " has more than " + std::to_string(limit) + " " + what +
                               ", more than the design comparison can hold in memory");
}

} // namespace

// `problem` may be null when the caller does not want the text.
void noteProblem(std::string* problem, const std::string& text)
{
    if (problem != nullptr)
        *problem = text;
}

std::optional<ObjDesign> readObjDesign(const std::string& path, float unitScale, const ObjLimits& limits,
                                       std::string* problem)
{
    Tlog::verboseLine() << "DCH: Trying to load .obj " << path << "." << std::endl;
    platform::OpenedRegularFile file = platform::openRegularFile(path, kMaxDesignFileBytes);
    if (!file.stream)
        return refuse(problem, "Could not open the design: " + file.problem);
    return readObjDesign(*file.stream, path, unitScale, limits, problem);
}

std::optional<ObjDesign> readObjDesign(std::istream& in, const std::string& path, float unitScale,
                                       const ObjLimits& limits, std::string* problem)
{
    // The faces go straight into the indexed mesh: no second list of them
    // is held while the mesh is faceted.
    DesignMesh indexed;
    // A negative `unitScale` leaves the choice to the marker lines, a positive one overrides them,
    // and zero means no scaling. Without a usable marker the negative value stays and the scaling
    // below is skipped.
    float scale = unitScale;
    std::string line;
    std::size_t lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The space is part of the match, which keeps "vn" and "vt" lines from being read as
        // vertices.
        const std::string_view head = std::string_view(line).substr(0, 2);
        if (head == "v ") {
            if (!readVertex(std::string_view(line).substr(2), indexed.vertices))
                return refuse(problem, "Design " + path + ", line " + std::to_string(lineNumber) +
                                           ": a vertex without three finite numbers");
            // Checked after every line, so an oversized file is refused while it is being read and
            // not after it has filled the memory. A count equal to the limit passes.
            if (indexed.vertexCount() > limits.maxVertices)
                return refuseTooLarge(problem, path, "vertices", limits.maxVertices);
        } else if (head == "f ") {
            readFace(std::string_view(line).substr(2), indexed.faceIndices);
            if (indexed.faceIndices.size() / 3 > limits.maxTriangles)
                return refuseTooLarge(problem, path, "triangles", limits.maxTriangles);
        } else if (unitScale < 0.0f && line.find(kUnitMarker) != std::string::npos) {
            const UnitWord unit = unitOfCommentLine(line);
            // The last marker with a scale wins; a millimetre marker leaves an earlier scale in
            // force.
            if (unit.scale)
                scale = *unit.scale;
        }
    }
    // Done only after the last line, because a face may come before the vertices it names.
    dropTrianglesPastVertices(indexed.faceIndices, indexed.vertexCount());
    if (in.bad())
        return refuse(problem, "Design " + path + " could not be read to its end");
    // A remaining triangle also proves that there is a vertex, which the bounds dereferenced below
    // depend on.
    if (indexed.faceIndices.empty())
        return refuse(problem, "Design " + path + " holds no usable triangle");
    if (scale > 0.0f)
        indexed.scale(scale);
    indexed.updateBounds();
    ObjDesign design;
    // The offset is in scaled units, so scaling must come first. A box from (0, 0, 0) to (10, 20,
    // 30) gives (-5, -10, -15), which moves its centre to the origin.
    design.offset = -(*indexed.boxMin + *indexed.boxMax) / 2.0;
    indexed.translate(design.offset);
    indexed.updateBounds();
    // Narrowed to single precision only after centring: near 5,000,000 floats are 0.5 apart, so
    // converting earlier would coarsen designs that lie far from their origin.
    design.mesh = indexed.facetedSinglePrecision();
    return design;
}

bool isObjPath(const std::string& path)
{
    // The length test comes first because size() - 4 would wrap around for shorter paths.
    return path.size() >= 4 && upperCased(path.substr(path.size() - 4)) == ".OBJ";
}

// The type follows from the ending of the path alone; the file is not opened here.
void pointAtLocalDesign(DesignDataPointer& pointer, const std::string& path)
{
    pointer.clear();
    pointer.type = isObjPath(path) ? DesignDataPointer::kLocalObj : DesignDataPointer::kLocalDesignStream;
    pointer.properties.put(designPointerKeys::localFile, path);
}

// `design` is untouched when reading fails. The offset goes along with the mesh because the
// vertices are already centred and no longer show where the design lay.
bool loadObjDesign(DesignCompareSceneData& design, const std::string& path, float unitScale)
{
    std::optional<ObjDesign> read = readObjDesign(path, unitScale);
    if (!read)
        return false;
    return design.setDesignMesh(std::move(read->mesh), read->offset);
}

} // namespace objdesign
