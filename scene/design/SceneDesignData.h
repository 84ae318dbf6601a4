#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <TooN/se3.h>

#include "imaging/Image.h"
#include "scene/design/DesignDataPointer.h"
#include "scene/measure/PrimitiveDetectionResult.h"

// The design-comparison state of one scan, held in the scene's guarded design
// data: which design the scan is compared with, how it is placed, the design
// mesh, the meshes picked for alignment and the folder of the two cache files
// that keep the design mesh and the distance maps between workflow steps.
// Cache failures never throw: reads answer false and the caller fetches or
// computes anew.
struct DesignCompareSceneData {
    static constexpr int kPicksPerSet = 3;
    static constexpr const char* kMeshCacheName = "/desingCacheMesh";
    static constexpr const char* kDistanceMapCacheName = "/desingCacheDistanceMap";

    // Meshes of the primitives picked in the scan view, then in the design view.
    std::array<PrimitiveDetectionResult, kPicksPerSet> firstPickSet;
    std::array<PrimitiveDetectionResult, kPicksPerSet> secondPickSet;
    DesignDataPointer designDataPointer;
    // Scan coordinates to design coordinates, set by the alignment.
    std::optional<TooN::SE3<double>> designPose;
    // The translation that centred the design mesh when it was loaded.
    std::optional<TooN::Vector<3, double>> designOffset;

    DesignCompareSceneData();

    // The design in millimetres, centred on its bounding box.
    const PrimitiveDetectionResult& designMesh() const { return *designMesh_; }
    // The same mesh, shared rather than copied: a long computation reads it
    // outside the scope while a new design may replace it here.
    std::shared_ptr<const PrimitiveDetectionResult> designMeshSnapshot() const { return designMesh_; }
    // A number of its own for every design mesh this process holds: an
    // unchanged number means an unchanged mesh.
    std::uint64_t designMeshVersion() const { return designMeshVersion_; }
    // Takes the mesh (left cleared) as the design mesh; no cache is written.
    void replaceDesignMesh(PrimitiveDetectionResult&& mesh);

    const std::array<PrimitiveDetectionResult, kPicksPerSet>& pickSet(bool designView) const
    {
        return designView ? secondPickSet : firstPickSet;
    }

    // Takes the mesh (left cleared) and the offset (absent when none), then
    // writes the mesh cache. Always true.
    bool setDesignMesh(PrimitiveDetectionResult&& mesh, std::optional<TooN::Vector<3, double>> offset = std::nullopt);
    void clearDesignMesh();
    // Centred design coordinates to scan coordinates: with the pose's R and t
    // and the offset o (zero when absent), Rᵀ and -Rᵀ(t + o). Absent without a pose.
    std::optional<TooN::SE3<double>> inverseDesignPose() const;

    const std::string& cacheFolder() const { return cacheFolder_; }
    // Nothing when unchanged; otherwise empties the cache files of the old
    // folder first. The files themselves live in a folder private to this
    // user and process inside it (scene/design/PrivateCacheFolder.h).
    void setCacheFolder(const std::string& folder);
    // Empties both cache files (a single zero byte: a pointer that never matches).
    void clearCacheFiles();
    bool writeMeshCache();
    bool writeDistanceMapCache(const std::vector<CVD::Image<unsigned short>>& maps);
    // On a cache made for this record's pointer (which needs at least one
    // key), replaces the offset and the mesh; otherwise false, nothing changed.
    bool readMeshCache();
    // On a valid cache, replaces `maps` with the cached ones.
    bool readDistanceMapCache(std::vector<CVD::Image<unsigned short>>& maps) const;

private:
    // The path of a cache file, empty without a (private) folder.
    std::string cacheFilePath(const char* name, bool create) const;
    bool pointerMatchesStored(std::istream& in) const;

    std::string cacheFolder_;
    std::shared_ptr<const PrimitiveDetectionResult> designMesh_;
    std::uint64_t designMeshVersion_ = 0;
};

// The scene's guarded design data goes by both names.
using SceneDesignData = DesignCompareSceneData;
