/*
 * Keeps the design mesh, its offset and its version in memory, and stores the mesh and the
 * distance maps in two files that begin with the design pointer they were made for. Writers go
 * through replaceFile, so a failed write is logged and reported as false; readers compare the
 * pointer first, decode into locals and take the result over at the end. The pointer therefore has
 * to be set before a cache is written or read. Each reader takes the fields in the order its
 * writer puts them, so the two must change together.
 */
#include "scene/design/SceneDesignData.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <fstream>
#include <limits>

#include "core/Tlog.h"
#include "imaging/io/ImageLoad.h"
#include "imaging/io/PngFormat.h"
#include "platform/CrashSafeFile.h"
#include "scene/design/PrivateCacheFolder.h"

namespace designcachefiles {

// A distance map larger than this as PNG is left out of the cache.
constexpr std::size_t kMaxEncodedMapBytes = 52428800;
// Sides beyond any key frame's depth image mark a damaged cache.
constexpr std::int32_t kMaxMapSide = 1 << 14;

// Writes the low byte first: the int32 320 (0x140) becomes 40 01 00 00. The value's bytes are
// copied to the start of a 64-bit word, so T may be at most eight bytes wide and the host must be
// little-endian.
template <typename T>
void putLittle(std::ostream& out, T value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.put(static_cast<char>(bits >> (8 * i)));
}

template <typename T>
T getLittle(std::istream& in)
{
    unsigned char bytes[sizeof(T)] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof(T)))
        throw std::runtime_error("design cache file ends early");
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= std::uint64_t(bytes[i]) << (8 * i);
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

// Measures the rest by seeking to the end and back, leaving the read position where it was. When a
// position cannot be had, the largest number is returned, so a caller's bound then refuses
// nothing.
std::uint64_t bytesLeft(std::istream& in)
{
    const std::istream::pos_type here = in.tellg();
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (here == std::istream::pos_type(-1) || end == std::istream::pos_type(-1) || end < here)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(end - here);
}

// Replaces a cache file; a writer returning false or throwing leaves the old
// file, and the failure is logged.
bool replaceFile(const std::string& path, const std::function<bool(std::ostream&)>& write)
{
    try {
        const platform::CrashSafeWriteResult result = platform::writeFileCrashSafe(path, write);
        if (result.ok)
            return true;
        Tlog::line().markError() << "Could not write the design cache file " << path << ": "
                                 << platform::describeFailure(result) << std::endl;
    } catch (const std::exception& error) {
        Tlog::line().markError() << "Could not write the design cache file " << path << ": " << error.what()
                                 << std::endl;
    }
    return false;
}

bool writeClearedFile(const std::string& path)
{
    return replaceFile(path, [](std::ostream& out) {
        out.put('\0');
        return static_cast<bool>(out);
    });
}

// The size goes ahead of the PNG so that the reader can check it and allocate before decoding. A
// throw here gives up the whole cache file, not just this map.
void writeMap(std::ostream& out, const CVD::Image<unsigned short>& map)
{
    putLittle<std::int32_t>(out, map.size().x);
    putLittle<std::int32_t>(out, map.size().y);
    std::vector<unsigned char> png;
    if (!CVD::pngEncodeGrey16(png, map) || png.size() > kMaxEncodedMapBytes)
        throw std::runtime_error("a distance map could not be encoded");
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

CVD::Image<unsigned short> readMap(std::istream& in)
{
    const auto width = getLittle<std::int32_t>(in);
    const auto height = getLittle<std::int32_t>(in);
    // Checked before the image is allocated: sides from 0 to 16384 pass, while 16385 or a negative
    // side does not.
    if (width < 0 || height < 0 || width > kMaxMapSide || height > kMaxMapSide)
        throw std::runtime_error("bad distance map size");
    CVD::Image<unsigned short> map(CVD::ImageRef(width, height));
    CVD::loadImage(map, in);
    if (map.size() != CVD::ImageRef(width, height))
        throw std::runtime_error("distance map size differs from its image");
    return map;
}

} // namespace designcachefiles

// designMesh() dereferences its pointer unchecked, so an empty mesh is put in place at once. The
// cache folder is still empty here, which makes clearCacheFiles do nothing.
DesignCompareSceneData::DesignCompareSceneData()
{
    replaceDesignMesh(PrimitiveDetectionResult());
    clearCacheFiles();
}

void DesignCompareSceneData::replaceDesignMesh(PrimitiveDetectionResult&& mesh)
{
    // The counter is shared by all records of the process and hands out 1 first, so no mesh
    // carries the number 0. The mesh goes into a new object each time instead of changing the old
    // one: holders of a snapshot go on reading what they took.
    static std::atomic<std::uint64_t> lastVersion{0};
    auto replacement = std::make_shared<PrimitiveDetectionResult>();
    replacement->moveFrom(mesh);
    designMesh_ = std::move(replacement);
    designMeshVersion_ = ++lastVersion;
}

bool DesignCompareSceneData::setDesignMesh(PrimitiveDetectionResult&& mesh,
                                           std::optional<TooN::Vector<3, double>> offset)
{
    replaceDesignMesh(std::move(mesh));
    // Set before the write, because writeMeshCache stores the offset along with the mesh. A failed
    // write does not show in the result.
    designOffset = offset;
    writeMeshCache();
    return true;
}

void DesignCompareSceneData::clearDesignMesh()
{
    replaceDesignMesh(PrimitiveDetectionResult());
    designOffset.reset();
}

std::optional<TooN::SE3<double>> DesignCompareSceneData::inverseDesignPose() const
{
    if (!designPose)
        return std::nullopt;
    const TooN::SO3<double> inverseRotation = designPose->get_rotation().inverse();
    const TooN::Vector<3, double> offset = designOffset ? *designOffset : TooN::Vector<3, double>(TooN::Zeros);
    // A scan point x maps to c = Rx + t + o, so x = Rᵀ(c - t - o). With no rotation, t = (1, 2, 3)
    // and o = (10, 0, 0), the translation is (-11, -2, -3).
    return TooN::SE3<double>(inverseRotation, -(inverseRotation * (designPose->get_translation() + offset)));
}

void DesignCompareSceneData::setCacheFolder(const std::string& folder)
{
    if (folder == cacheFolder_)
        return;
    // Must come before the assignment, as the cache paths are derived from cacheFolder_. Records
    // with the same base share one private folder, so their caches there are emptied as well.
    clearCacheFiles();
    cacheFolder_ = folder;
}

std::string DesignCompareSceneData::cacheFilePath(const char* name, bool create) const
{
    const std::string folder = designcache::privateFolderIn(cacheFolder_, create);
    return folder.empty() ? std::string() : folder + name;
}

void DesignCompareSceneData::clearCacheFiles()
{
    // Without a private folder of ours no cache file exists to clear.
    for (const char* name : {kMeshCacheName, kDistanceMapCacheName}) {
        const std::string path = cacheFilePath(name, false);
        if (!path.empty())
            designcachefiles::writeClearedFile(path);
    }
}

bool DesignCompareSceneData::writeMeshCache()
{
    const std::string path = cacheFilePath(kMeshCacheName, true);
    if (path.empty())
        return false;
    return designcachefiles::replaceFile(path, [this](std::ostream& out) {
        designDataPointer.write(out);
        // An absent offset is stored as zeros, so after readMeshCache the record has an offset of
        // (0, 0, 0) instead of none; inverseDesignPose gives the same pose for both.
        const TooN::Vector<3, double> offset = designOffset ? *designOffset : TooN::Vector<3, double>(TooN::Zeros);
        for (int axis = 0; axis < 3; ++axis)
            designcachefiles::putLittle<double>(out, offset[axis]);
        designMesh_->writeDesignCacheMesh(out);
        return static_cast<bool>(out);
    });
}

bool DesignCompareSceneData::writeDistanceMapCache(const std::vector<CVD::Image<unsigned short>>& maps)
{
    const std::string path = cacheFilePath(kDistanceMapCacheName, true);
    if (path.empty())
        return false;
    const bool written = designcachefiles::replaceFile(path, [&](std::ostream& out) {
        designDataPointer.write(out);
        designcachefiles::putLittle<std::uint64_t>(out, maps.size());
        for (const CVD::Image<unsigned short>& map : maps)
            designcachefiles::writeMap(out, map);
        return static_cast<bool>(out);
    });
    // A map that could not be stored must not leave older maps to be taken
    // for the new ones.
    if (!written)
        designcachefiles::writeClearedFile(path);
    return written;
}

bool DesignCompareSceneData::pointerMatchesStored(std::istream& in) const
{
    DesignDataPointer stored;
    // Reading moves the stream past the stored pointer to the payload, so this is called once,
    // straight after opening. An empty key tree is refused even when the stored one is empty too.
    stored.read(in);
    return !designDataPointer.properties.empty() && stored.matches(designDataPointer);
}

bool DesignCompareSceneData::readMeshCache()
{
    const std::string path = cacheFilePath(kMeshCacheName, false);
    if (path.empty())
        return false;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in || !pointerMatchesStored(in))
            return false;
        // Offset and mesh are read into locals, and the record changes only after the last read
        // that can throw.
        TooN::Vector<3, double> offset;
        for (int axis = 0; axis < 3; ++axis)
            offset[axis] = designcachefiles::getLittle<double>(in);
        PrimitiveDetectionResult mesh;
        mesh.readDesignCacheMesh(in);
        replaceDesignMesh(std::move(mesh));
        designOffset = offset;
        return true;
    } catch (const std::exception& error) {
        Tlog::verboseLine() << "The design mesh cache is not usable: " << error.what() << std::endl;
        return false;
    }  catch (...) {
        // The image library's own exceptions do not derive from std::exception.
        Tlog::verboseLine() << "The design mesh cache is not usable" << std::endl;
        return false;
    }
}

bool DesignCompareSceneData::readDistanceMapCache(std::vector<CVD::Image<unsigned short>>& maps) const
{
    // Width, height and the smallest PNG: a count above what the file could
    // hold is damage, caught before it sizes the list.
    constexpr std::uint64_t kSmallestMapBytes = 8 + 57;
    const std::string path = cacheFilePath(kDistanceMapCacheName, false);
    if (path.empty())
        return false;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in || !pointerMatchesStored(in))
            return false;
        const auto count = designcachefiles::getLittle<std::uint64_t>(in);
        // With 130 bytes left, at most 130 / 65 = 2 maps can follow, so a count of 3 is refused
        // before reserve is called.
        if (count > designcachefiles::bytesLeft(in) / kSmallestMapBytes)
            return false;
        std::vector<CVD::Image<unsigned short>> read;
        read.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i)
            read.push_back(designcachefiles::readMap(in));
        maps = std::move(read);
        return true;
    } catch (const std::exception& error) {
        Tlog::verboseLine() << "The distance map cache is not usable: " << error.what() << std::endl;
        return false;
    }  catch (...) {
        // The image library's own exceptions do not derive from std::exception.
        Tlog::verboseLine() << "The distance map cache is not usable" << std::endl;
        return false;
    }
}
