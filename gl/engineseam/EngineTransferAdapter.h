#pragma once

// The live frame's GPU uploads as the tracking engine sees them. The engine
// must not link the GL transfer library (it links render/), so it declares
// its own small interface; this adapter, which sits above both, forwards
// each engine call to the overlay's transfer object.

#include <memory>

#include "gl/transfer/AsyncGpuTransferInterface.h"
#include "tracking/engine/EngineSeams.h"

class EngineTransferAdapter final : public engine::AsyncGpuTransferInterface {
public:
    // `transfer` must outlive the adapter (the overlay owns both).
    explicit EngineTransferAdapter(::AsyncGpuTransferInterface& transfer) : transfer_(transfer) {}

    void setCframeMaskForFusion(const CVD::BasicImage<unsigned char>& mask) override;
    void setCframeMaskForIdle(const CVD::BasicImage<unsigned char>& mask) override;
    void setCframeColor(const CVD::BasicImage<CVD::Rgb<unsigned char>>& colour) override;
    void setCframeGreyFromYuv(const CVD::BasicImage<unsigned short>& yuv, int texture) override;
    void setCframeGrey(const CVD::BasicImage<unsigned char>& grey, int texture) override;
    void setDiscontinuityMask() override;
    void setCframePlaneWeights(const CVD::BasicImage<unsigned char>& weights) override;
    void setCframeDepthVbos(const CVD::BasicImage<unsigned short>& depth, bool flag) override;
    void setCframeDepthTexture(const CVD::BasicImage<unsigned short>& depth) override;
    // The live fusion driver with the current sensor's options.
    void fuseFrameAtPose(const TooN::SIM3<double>& pose, float motion, std::int32_t keyframeDistance,
                         BasicCameraHelper& camera, bool force) override;

    ::AsyncGpuTransferInterface& target() { return transfer_; }

private:
    ::AsyncGpuTransferInterface& transfer_;
};

// The maker the application hands to the overlay: the engine's view of a
// GL transfer object.
std::unique_ptr<engine::AsyncGpuTransferInterface> makeEngineTransfer(::AsyncGpuTransferInterface& transfer);
