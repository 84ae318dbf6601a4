/*
 * Passes the engine's per-frame uploads and its fusion request on to the GL transfer object,
 * keeping no copy of the images here. Uploads come first in a frame, because fuseFrameAtPose
 * receives only pose and camera data and works from what the transfer object already holds.
 */
#include "gl/engineseam/EngineTransferAdapter.h"

#include "gl/transfer/LiveFusion.h"

void EngineTransferAdapter::setCframeMaskForFusion(const CVD::BasicImage<unsigned char>& mask)
{
    transfer_.setCframeMaskForFusion(mask);
}

void EngineTransferAdapter::setCframeMaskForIdle(const CVD::BasicImage<unsigned char>& mask)
{
    transfer_.setCframeMaskForIdle(mask);
}

void EngineTransferAdapter::setCframeColor(const CVD::BasicImage<CVD::Rgb<unsigned char>>& colour)
{
    transfer_.setCframeColor(colour);
}

void EngineTransferAdapter::setCframeGreyFromYuv(const CVD::BasicImage<unsigned short>& yuv, int texture)
{
    transfer_.setCframeGreyFromYuv(yuv, texture);
}

void EngineTransferAdapter::setCframeGrey(const CVD::BasicImage<unsigned char>& grey, int texture)
{
    transfer_.setCframeGrey(grey, texture);
}

// Takes no image: the caller fills discontinuityMask() beforehand, and a live fusion requested
// before this upload is refused with an internal error.
void EngineTransferAdapter::setDiscontinuityMask() { transfer_.setDiscontinuityMask(); }

void EngineTransferAdapter::setCframePlaneWeights(const CVD::BasicImage<unsigned char>& weights)
{
    transfer_.setCframePlaneWeights(weights);
}

void EngineTransferAdapter::setCframeDepthVbos(const CVD::BasicImage<unsigned short>& depth, bool flag)
{
    // The transfer object takes an integer flag, so true becomes 1 and false 0.
    transfer_.setCframeDepthVbos(depth, flag ? 1 : 0);
}

void EngineTransferAdapter::setCframeDepthTexture(const CVD::BasicImage<unsigned short>& depth)
{
    transfer_.setCframeDepthTexture(depth);
}

void EngineTransferAdapter::fuseFrameAtPose(const TooN::SIM3<double>& pose, float motion,
                                            std::int32_t keyframeDistance, BasicCameraHelper& camera, bool force)
{
    // A free function drives the fusion, so the transfer object is handed over as its first
    // argument.
    fuseCurrentFrame(transfer_, pose, motion, keyframeDistance, camera, force);
}

std::unique_ptr<engine::AsyncGpuTransferInterface> makeEngineTransfer(::AsyncGpuTransferInterface& transfer)
{
    // The adapter holds only a reference, so the returned pointer owns the adapter but not the
    // transfer object.
    return std::make_unique<EngineTransferAdapter>(transfer);
}
