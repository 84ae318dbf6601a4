#pragma once

#include <atomic>
#include <cstdint>

#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/io/JpegBlob.h"

// A high-resolution photograph of a scan: the pose it was taken from, its
// focal lengths, a focus distance, the full picture and a 144-pixel
// thumbnail (both JPEG), a cached camera block for drawing its frustum,
// display flags and a capture time.

// The drawing block derived from a shot: the camera-to-world rigid motion as a
// 4 x 4 matrix stored row by row (scale not applied to the rotation), then the
// focal lengths and the picture size.
struct HiResShotViewCamera {
    float cameraToWorld[16] = {};
    float fx = 0;
    float fy = 0;
    float width = 0;
    float height = 0;
};

class HiResShot {
public:
    // World to camera; translation in millimetres.
    TooN::SIM3<double> pose;
    // In pixels of the full picture; 0 means 0.85 x its larger side.
    float fx = 0;
    float fy = 0;
    // Millimetres to the scene in view: the look-at distance of a flight to the shot.
    float focusDistance = 1000.0f;
    JPEGBlob image;
    JPEGBlob thumbnail;
    HiResShotViewCamera viewCamera;
    // Written by the render thread under the shot list's shared read access
    // while the GUI thread reads them, hence atomic.
    std::atomic<bool> isOccluded{false};
    std::atomic<bool> occlusionChanged{false};
    std::atomic<bool> visibilityChanged{false};
    std::atomic<bool> isVisible{true};
    // Nanoseconds on the clock of the GNSS fix times; 0 for photograph files.
    std::int64_t captureTime = 0;

    HiResShot() = default;
    HiResShot(const HiResShot& other);
    HiResShot(HiResShot&& other) noexcept;
    HiResShot& operator=(const HiResShot& other);
    HiResShot& operator=(HiResShot&& other) noexcept;

    void setImage(JPEGBlob&& blob) { image = std::move(blob); }
    void setThumbnail(JPEGBlob&& blob) { thumbnail = std::move(blob); }
    // Buffers from new[]; throw like JPEGBlob::adopt.
    void adoptImage(unsigned char* buffer, std::uint32_t length) { image.adopt(buffer, length); }
    void adoptThumbnail(unsigned char* buffer, std::uint32_t length) { thumbnail.adopt(buffer, length); }

    // Fills both pictures from one RGB picture and recomputes the camera
    // block; a picture without pixels empties both.
    void setFromImage(const CVD::Image<CVD::Rgb<unsigned char>>& picture);

    // Recomputes the camera block from pose, focal lengths and the full
    // picture's size; due after every change of any of them.
    void updateViewCamera();

private:
    void copyFlagsFrom(const HiResShot& other);
};

// The thumbnail size of a picture: the shorter side 144 pixels, the longer one
// in proportion (64-bit, rounded down) and at most 14,400. A source side
// below 1 gives 0 x 0.
constexpr std::int64_t kThumbnailSide = 144;
constexpr std::int64_t kThumbnailLongSideLimit = 14400;
CVD::ImageRef thumbnailSize(CVD::ImageRef source);

// Scales the source into the destination at thumbnail size (resized when its
// size differs): 2 x 2 box halvings while the source is at least twice as
// wide, then a bilinear resample (or a copy when the halvings reach the size).
// A resample needs both images at least 2 x 2; smaller ones raise
// GSInternalException.
void makeThumbnailImage(const CVD::BasicImage<CVD::Rgb<unsigned char>>& source,
                        CVD::Image<CVD::Rgb<unsigned char>>& destination);
