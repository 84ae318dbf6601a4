/*
 * Edits triangle-mesh records and moves them to and from a little-endian byte stream. Positions,
 * normals and indices are flat parallel lists, so each edit has to keep vertex numbers and group
 * ranges in step. Reading fills a separate record, checks how its lists fit together, derives the
 * bounds and only then replaces the current contents. The helpers in meshrecordio do the byte work
 * and raise an internal error on input they cannot accept.
 */
#include "scene/measure/PrimitiveDetectionResult.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/measure/TriangleFacets.h"

namespace meshrecordio {
namespace {

// Larger array counts are taken for the 4-byte counts of older files.
constexpr std::uint64_t kMaxArrayBytes = 50000000;
// Two 8-byte range ends plus four 4-byte colour components: 16 + 16 = 32. It must follow any
// change to the group layout in the stream.
constexpr std::uint64_t kGroupBytes = 32;
// Report lines of the mesh record's internal errors.
constexpr int kBadArrayCountLine = 171;
constexpr int kTruncatedLine = 178;
constexpr int kBadMeshLine = 185;
constexpr int kIndexPastVerticesLine = 192;

// Copies the value's bit pattern into an integer and sends its lowest byte first, so a float
// survives bit for bit: 1.0f, 0x3F800000, goes out as 00 00 80 3F.
template <typename T>
void putLittle(std::ostream& out, T value)
{
    unsigned char bytes[sizeof(T)];
    std::uint64_t bits = 0;
    static_assert(sizeof(T) <= sizeof(bits));
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    out.write(reinterpret_cast<const char*>(bytes), sizeof(T));
}

template <typename T>
T getLittle(std::istream& in)
{
    unsigned char bytes[sizeof(T)] = {};
    // A partial read counts as failure, so no value is ever assembled from missing bytes.
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof(T)))
        GS_RAISE_INTERNAL_ERROR("Design cache mesh: the stream ends early", kTruncatedLine);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= std::uint64_t(bytes[i]) << (8 * i);
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

// Bytes between the read position and the end, or the largest count when the
// stream cannot tell (then the read itself finds an early end).
std::uint64_t bytesLeft(std::istream& in)
{
    // Measuring moves the read position to the end, so it is put back before returning. The
    // largest count serves as the fallback because no array count can exceed it, which lets the
    // caller's length check pass.
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1))
        return std::numeric_limits<std::uint64_t>::max();
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (end == std::istream::pos_type(-1) || end < here)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(end - here);
}

// The byte count of one array: 8 bytes, or 4 in older files (any 8-byte count
// above the limit is read again as a 4-byte one).
std::uint64_t readArrayByteCount(std::istream& in)
{
    // Remembered so that the count can be read again. A 4-byte count of 12 followed by the float
    // 1.0f looks like 0x3F8000000000000C, far above the limit; going back yields 12 and leaves the
    // position at the float.
    const std::istream::pos_type start = in.tellg();
    std::uint64_t count = getLittle<std::uint64_t>(in);
    if (count > kMaxArrayBytes) {
        Tlog::line() << "Design cache mesh: array byte count " << count << " read again as a 4-byte count"
                     << std::endl;
        in.seekg(start);
        count = getLittle<std::uint32_t>(in);
    }
    // Elements take 4 bytes each, so a count such as 10 would end in the middle of one.
    if (count > kMaxArrayBytes || count % 4 != 0)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Design cache mesh: bad array byte count", kBadArrayCountLine,
                                       std::to_string(count));
    return count;
}

template <typename T>
void readArray(std::istream& in, std::vector<T>& values)
{
    static_assert(sizeof(T) == 4);
    const std::uint64_t count = readArrayByteCount(in);
    // Checked before the allocation, so that a damaged count cannot ask for
    // memory the stream could never fill.
    if (count > bytesLeft(in))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Design cache mesh: array longer than the stream", kTruncatedLine,
                                       std::to_string(count));
    values.resize(count / 4);
    for (T& value : values)
        value = getLittle<T>(in);
}

template <typename T>
void writeArray(std::ostream& out, const std::vector<T>& values)
{
    // The prefix counts bytes, not elements: two vertices are six floats and give 24.
    putLittle<std::uint64_t>(out, values.size() * sizeof(T));
    for (const T value : values)
        putLittle<T>(out, value);
}

// Run on a freshly read record before anything uses its indices. Normals may be absent, but
// otherwise must match the vertices float for float.
void checkShape(const PrimitiveDetectionResult& mesh)
{
    const bool wholeVertices = mesh.vertices.size() % 3 == 0;
    const bool normalsFit = mesh.normals.empty() || mesh.normals.size() == mesh.vertices.size();
    const bool wholeTriangles = mesh.faceIndices.size() % 3 == 0;
    if (!wholeVertices || !normalsFit || !wholeTriangles)
        GS_RAISE_INTERNAL_ERROR("Design cache mesh: array sizes do not fit together", kBadMeshLine);
    if (!indicesWithin(mesh.faceIndices, mesh.vertexCount()))
        GS_RAISE_INTERNAL_ERROR("Design cache mesh: a face index names no vertex", kIndexPastVerticesLine);
    // Testing first against end and end against the list size bounds both. Empty ranges pass, and
    // ranges may overlap or leave indices uncovered.
    for (const PrimitiveDetectionResult::IndexGroup& group : mesh.indexGroups)
        if (group.first > group.end || group.end > mesh.faceIndices.size())
            GS_RAISE_INTERNAL_ERROR("Design cache mesh: a group lies past the face indices", kBadMeshLine);
}

} // namespace
} // namespace meshrecordio


void PrimitiveDetectionResult::clear()
{
    vertices.clear();
    normals.clear();
    faceIndices.clear();
    indexGroups.clear();
    boxMin.reset();
    boxMax.reset();
}

void PrimitiveDetectionResult::updateBounds()
{
    boxMin.reset();
    boxMax.reset();
    // Without one whole vertex there is nothing to start the minimum and maximum from, so both
    // bounds stay absent.
    if (vertices.size() < 3)
        return;
    TooN::Vector<3, float> low = TooN::makeVector(vertices[0], vertices[1], vertices[2]);
    TooN::Vector<3, float> high = low;
    for (std::size_t i = 3; i + 2 < vertices.size(); i += 3) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], vertices[i + axis]);
            high[axis] = std::max(high[axis], vertices[i + axis]);
        }
    }
    boxMin = low;
    boxMax = high;
}

void PrimitiveDetectionResult::append(const PrimitiveDetectionResult& other)
{
    // Both bases are taken before the lists grow. With 4 vertices and 6 indices here, the other
    // record's index 2 becomes 6 and its group [0, 3) becomes [6, 9).
    const auto vertexBase = static_cast<std::uint32_t>(vertexCount());
    const std::uint64_t indexBase = faceIndices.size();
    // Vector insertion does not allow a range from the same vector, so the other record must be a
    // distinct one.
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    for (IndexGroup group : other.indexGroups) {
        group.first += indexBase;
        group.end += indexBase;
        indexGroups.push_back(group);
    }
    faceIndices.reserve(faceIndices.size() + other.faceIndices.size());
    for (const std::uint32_t index : other.faceIndices)
        faceIndices.push_back(index + vertexBase);
}

// Moves the positions only; the bounds keep their old values until updateBounds runs again.
void PrimitiveDetectionResult::translate(const TooN::Vector<3, float>& offset)
{
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
        for (int axis = 0; axis < 3; ++axis)
            vertices[i + axis] += offset[axis];
}

void PrimitiveDetectionResult::makeFlatShaded()
{
    // Checked before any list is altered, so a bad index leaves the record as it was.
    if (!indicesWithin(faceIndices, vertexCount()))
        GS_RAISE_INTERNAL_ERROR("Flat shading: a face index names no vertex", meshrecordio::kIndexPastVerticesLine);
    facetTriangles(vertices, normals, faceIndices);
}

void PrimitiveDetectionResult::moveFrom(PrimitiveDetectionResult& other)
{
    // Without this test, moving a record onto itself would end in clear() and lose the mesh.
    if (&other == this)
        return;
    *this = std::move(other);
    // A moved-from optional still counts as holding a value, so the bounds of the source need an
    // explicit reset.
    other.clear();
}

// The order of arrays and group fields must match readDesignCacheMesh. Bounds are not written,
// since the reader derives them from the vertices.
void PrimitiveDetectionResult::writeDesignCacheMesh(std::ostream& out) const
{
    meshrecordio::writeArray(out, vertices);
    meshrecordio::writeArray(out, normals);
    meshrecordio::writeArray(out, faceIndices);
    meshrecordio::putLittle<std::uint64_t>(out, indexGroups.size());
    for (const IndexGroup& group : indexGroups) {
        meshrecordio::putLittle<std::uint64_t>(out, group.first);
        meshrecordio::putLittle<std::uint64_t>(out, group.end);
        for (const float component : group.colour)
            meshrecordio::putLittle<float>(out, component);
    }
}

void PrimitiveDetectionResult::readDesignCacheMesh(std::istream& in)
{
    // Everything is read into a local record, so an error raised midway leaves this one untouched.
    PrimitiveDetectionResult read;
    meshrecordio::readArray(in, read.vertices);
    meshrecordio::readArray(in, read.normals);
    meshrecordio::readArray(in, read.faceIndices);
    const std::uint64_t groups = meshrecordio::getLittle<std::uint64_t>(in);
    // Dividing the bytes left avoids overflow: 2^59 groups times 32 bytes would wrap to 0 and pass
    // a multiplied check.
    if (groups > meshrecordio::bytesLeft(in) / meshrecordio::kGroupBytes)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Design cache mesh: more groups than the stream holds", meshrecordio::kTruncatedLine,
                                       std::to_string(groups));
    read.indexGroups.resize(groups);
    for (IndexGroup& group : read.indexGroups) {
        group.first = meshrecordio::getLittle<std::uint64_t>(in);
        group.end = meshrecordio::getLittle<std::uint64_t>(in);
        for (float& component : group.colour)
            component = meshrecordio::getLittle<float>(in);
    }
    meshrecordio::checkShape(read);
    read.updateBounds();
    *this = std::move(read);
}
