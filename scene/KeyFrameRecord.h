#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "scene/ScanningAprilTag.h"

// The in-memory record of one key frame in the native scan file. The writer
// has a key frame fill it and encodes it into a key-frame block; the reader
// decodes a block into it and has a new key frame take its values. Plain
// data: image fields share buffers with the key frame they came from.
struct KeyFrameRecord {
    struct Neighbour {
        std::int32_t index = 0;  // into the scene's key-frame list
        float score = 0;
        bool operator==(const Neighbour&) const = default;
    };
    // Normal x, y, z, offset d, and a fifth value the key frame does not fill.
    using Plane = std::array<float, 5>;
    using Direction = std::array<float, 3>;

    TooN::SIM3<double> pose;
    std::array<float, 9> intrinsics{};  // fx, fy, cx, cy, k1, k2, k3, p1, p2
    std::array<std::int32_t, 2> imageSize{};  // width, height of the camera
    std::int32_t reserved = 0;
    bool postProcessed = false;
    bool hasFullResDepth = false;
    std::string id;
    std::vector<Neighbour> neighbours;
    std::vector<ScanningAprilTag> scanningAprilTags;
    std::vector<Plane> planes;
    bool fixed = false;
    bool lowResOnly = false;
    bool referenceFrame = false;
    std::int32_t sensorCode = -1;
    std::uint8_t dataLevel = 0;
    std::array<Direction, 12> directions{};
    std::int64_t externalPoseStamp = 0;  // 0: no external pose
    TooN::SIM3<double> externalPose;
    std::array<std::uint8_t, 16> uuid{};
    CVD::Image<CVD::Rgb<unsigned char>> color;
    CVD::Image<unsigned short> depth;
    CVD::Image<unsigned char> weights;
    CVD::Image<unsigned char> sensorWeights;
    std::vector<std::uint8_t> highResColorJpeg;
    std::vector<std::uint8_t> extraBytes;
    bool valid = false;

    // Back to the values a key frame fills from: identity poses, zero
    // intrinsics and size, flags false, empty id, lists and images, sensor
    // code -1, data level and stamp 0, not valid. Directions and uuid are
    // left alone: every key frame overwrites them.
    void reset()
    {
        pose = TooN::SIM3<double>();
        intrinsics.fill(0.0f);
        imageSize = {0, 0};
        reserved = 0;
        postProcessed = false;
        hasFullResDepth = false;
        id.clear();
        neighbours.clear();
        scanningAprilTags.clear();
        planes.clear();
        fixed = false;
        lowResOnly = false;
        referenceFrame = false;
        sensorCode = -1;
        dataLevel = 0;
        externalPoseStamp = 0;
        externalPose = TooN::SIM3<double>();
        color = CVD::Image<CVD::Rgb<unsigned char>>();
        depth = CVD::Image<unsigned short>();
        weights = CVD::Image<unsigned char>();
        sensorWeights = CVD::Image<unsigned char>();
        highResColorJpeg.clear();
        extraBytes.clear();
        valid = false;
    }
};
