// The design service's geometry stream (little-endian, signed 32-bit counts):
// objects of mesh items and the instances that place them.
#include <array>
#include <cstdint>
#include <cstring>
#include <istream>
#include <optional>
#include <string>

#include "core/Tlog.h"
#include "scene/design/ObjDesignReader.h"
#include "scene/design/SceneDesignData.h"
#include "ui/design/workflow/AssembleApiHandler.h"

namespace {

constexpr float kFeetToMillimetres = 304.8f;

// Instances repeat their object, and every triangle of the final mesh has
// three vertices of its own: a small stream of many instances could ask for
// gigabytes. The design is held to what an OBJ design may hold, counted in
// 64 bits before each object or instance is added.
struct DesignSize {
    std::uint64_t triangles = 0;
    std::uint64_t vertices = 0;

    // Whether `copies` more copies of so many triangles and vertices fit
    // (counts below 2^31 times sizes below 2^32: no overflow in 64 bits).
    bool fits(std::uint64_t moreTriangles, std::uint64_t moreVertices, std::uint64_t copies = 1) const
    {
        return triangles + copies * moreTriangles <= objdesign::ObjLimits::kMaxTriangles &&
               vertices + copies * moreVertices <= objdesign::ObjLimits::kMaxVertices;
    }
    bool fits(const PrimitiveDetectionResult& more, std::uint64_t copies = 1) const
    {
        return fits(more.faceIndices.size() / 3, more.vertexCount(), copies);
    }
    void add(const PrimitiveDetectionResult& more)
    {
        triangles += more.faceIndices.size() / 3;
        vertices += more.vertexCount();
    }
};

std::string tooLargeMessage()
{
    return "Error loading Assemble Design: the design has more than " +
           std::to_string(objdesign::ObjLimits::kMaxTriangles) + " triangles or " +
           std::to_string(objdesign::ObjLimits::kMaxVertices) +
           " vertices, more than the design comparison can hold in memory.";
}

// Reads fixed-size values while counting the bytes left, so that no count
// read from the stream can ask for more than the stream still holds.
class BoundedReader {
public:
    BoundedReader(std::istream& in, std::uint64_t size) : in_(in), left_(size) {}

    bool failed() const { return failed_; }
    std::uint64_t left() const { return left_; }

    template <typename T>
    T read()
    {
        T value{};
        take(&value, sizeof(T));
        return value;
    }
    // A count of elements of elementBytes each; fails on a negative count or
    // one the bytes left cannot hold.
    std::int32_t count(std::uint64_t elementBytes)
    {
        const auto n = read<std::int32_t>();
        if (n < 0 || static_cast<std::uint64_t>(n) * elementBytes > left_)
            failed_ = true;
        return failed_ ? 0 : n;
    }
    void fail() { failed_ = true; }
    void take(void* out, std::uint64_t bytes)
    {
        // An empty list may have no buffer at all: nothing to read or clear.
        if (bytes == 0)
            return;
        if (failed_ || bytes > left_ || !in_.read(static_cast<char*>(out), static_cast<std::streamsize>(bytes))) {
            failed_ = true;
            std::memset(out, 0, bytes);
            return;
        }
        left_ -= bytes;
    }

private:
    std::istream& in_;
    std::uint64_t left_;
    bool failed_ = false;
};

// The bytes from the read position to the end; nothing for a failed stream.
std::optional<std::uint64_t> bytesLeft(std::istream& in)
{
    if (!in)
        return std::nullopt;
    const auto start = in.tellg();
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    in.seekg(start);
    if (!in || start < 0 || end < start)
        return std::nullopt;
    return static_cast<std::uint64_t>(end - start);
}

enum class ItemsRead { whole, damaged, tooLarge };

// One object's mesh items, each item's vertices appended after the last's
// (its indices raised to match), so that several items keep their own faces.
// Each item's vertices and each index group are judged against what the
// design may still take before they are read: one object of a large stream
// is refused on its counts, before its bytes are held.
ItemsRead readItems(BoundedReader& in, const DesignSize& designSize, PrimitiveDetectionResult& object)
{
    const std::int32_t items = in.count(1);
    for (std::int32_t i = 0; i < items && !in.failed(); ++i) {
        if (in.read<std::uint8_t>() != 0) {
            Tlog::line().markError() << "Error loading Assemble Design: Unknown type." << std::endl;
            continue;
        }
        const std::int32_t vertexCount = in.count(12);
        const std::uint64_t verticesWithItem = object.vertexCount() + static_cast<std::uint64_t>(vertexCount);
        if (!designSize.fits(object.faceIndices.size() / 3, verticesWithItem))
            return ItemsRead::tooLarge;
        const auto base = static_cast<std::uint32_t>(object.vertexCount());
        const std::size_t firstFloat = object.vertices.size();
        object.vertices.resize(firstFloat + 3 * static_cast<std::size_t>(vertexCount));
        in.take(object.vertices.data() + firstFloat, 12ull * static_cast<std::uint64_t>(vertexCount));
        const std::int32_t groups = in.count(8);
        for (std::int32_t g = 0; g < groups && !in.failed(); ++g) {
            PrimitiveDetectionResult::IndexGroup group;
            for (float& channel : group.colour)
                channel = static_cast<float>(in.read<std::uint8_t>()) / 255.0f;
            const std::int32_t indexCount = in.count(4);
            if (!designSize.fits((object.faceIndices.size() + static_cast<std::uint64_t>(indexCount)) / 3,
                                 object.vertexCount()))
                return ItemsRead::tooLarge;
            group.first = object.faceIndices.size();
            for (std::int32_t k = 0; k < indexCount && !in.failed(); ++k) {
                const auto index = in.read<std::uint32_t>();
                // An index outside its item's vertices is damaged input.
                if (index >= static_cast<std::uint32_t>(vertexCount)) {
                    in.fail();
                    break;
                }
                object.faceIndices.push_back(base + index);
            }
            group.end = object.faceIndices.size();
            object.indexGroups.push_back(group);
        }
    }
    return in.failed() ? ItemsRead::damaged : ItemsRead::whole;
}

void transformAppended(PrimitiveDetectionResult& mesh, std::size_t firstFloat, const std::array<float, 16>& m)
{
    for (std::size_t v = firstFloat; v + 2 < mesh.vertices.size(); v += 3) {
        const float x = mesh.vertices[v], y = mesh.vertices[v + 1], z = mesh.vertices[v + 2];
        float q[4];
        for (int r = 0; r < 4; ++r)
            q[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
        mesh.vertices[v] = q[0] / q[3];
        mesh.vertices[v + 1] = q[1] / q[3];
        mesh.vertices[v + 2] = q[2] / q[3];
    }
}

// False when the next instance would make the design too large.
bool readInstances(BoundedReader& in, const PrimitiveDetectionResult& object, PrimitiveDetectionResult& result,
                   DesignSize& designSize)
{
    const std::int32_t instances = in.count(17);
    // Judged on the count the stream gives, before any copy is made.
    if (!designSize.fits(object, static_cast<std::uint64_t>(instances)))
        return false;
    for (std::int32_t i = 0; i < instances && !in.failed(); ++i) {
        in.read<std::uint64_t>();
        in.read<std::uint64_t>();
        const auto size = in.read<std::uint8_t>();
        std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (size == 12) {
            // The rotation row by row, then the translation column.
            std::array<float, 12> values{};
            in.take(values.data(), sizeof(values));
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    m[4 * r + c] = values[3 * r + c];
                m[4 * r + 3] = values[9 + r];
            }
        } else if (size == 16) {
            in.take(m.data(), sizeof(m));
        } else if (size != 0) {
            Tlog::line().markError() << "Error loading Assemble Design: Invalid transformation size." << std::endl;
            continue;
        }
        if (in.failed())
            return true;
        if (!designSize.fits(object))
            return false;
        designSize.add(object);
        const std::size_t firstFloat = result.vertices.size();
        result.append(object);
        if (size != 0)
            transformAppended(result, firstFloat, m);
    }
    return true;
}

} // namespace

bool AssembleApiHandler::loadAssembleDesignData(std::istream& data, DesignCompareSceneData& design)
{
    std::optional<LoadedDesign> read = readAssembleDesign(data);
    if (!read)
        return false;
    design.setDesignMesh(std::move(read->mesh), read->offset);
    return true;
}

std::optional<LoadedDesign> AssembleApiHandler::readAssembleDesign(std::istream& data, std::string* problem)
{
    const auto refuse = [problem](const std::string& text) {
        Tlog::line().markError() << text << std::endl;
        objdesign::noteProblem(problem, text);
        return std::nullopt;
    };
    const auto streamSize = bytesLeft(data);
    if (!streamSize)
        return refuse("Error loading Assemble Design: Could not open file.");
    BoundedReader in(data, *streamSize);
    PrimitiveDetectionResult result;
    DesignSize size;
    const std::int32_t objects = in.count(8);
    for (std::int32_t o = 0; o < objects && !in.failed(); ++o) {
        PrimitiveDetectionResult object;
        const ItemsRead items = readItems(in, size, object);
        if (items == ItemsRead::damaged)
            break;
        if (items == ItemsRead::tooLarge || !readInstances(in, object, result, size))
            return refuse(tooLargeMessage());
    }
    if (in.failed())
        return refuse("Error loading Assemble Design: Stream invalid at end.");
    if (in.left() > 0)
        Tlog::line() << "Warning loading Assemble Design: Did not read whole file." << std::endl;
    for (float& coordinate : result.vertices)
        coordinate *= kFeetToMillimetres;
    result.updateBounds();
    TooN::Vector<3, double> offset = TooN::Zeros;
    if (result.boxMin && result.boxMax)
        for (int i = 0; i < 3; ++i)
            offset[i] = -(double((*result.boxMin)[i]) + double((*result.boxMax)[i])) / 2.0;
    result.translate(TooN::makeVector(float(offset[0]), float(offset[1]), float(offset[2])));
    result.updateBounds();
    result.makeFlatShaded();
    LoadedDesign design;
    design.mesh.moveFrom(result);
    design.offset = offset;
    return design;
}
