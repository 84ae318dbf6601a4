#pragma once

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

// Image trackers by efficient second-order minimisation: each step warps the
// current image into the template's grid, forms the intensity residual, uses
// the mean of the template and warped-image gradients as the Jacobian,
// solves small normal equations from exact integer sums and returns an
// incremental warp. The caller owns the warp estimate H (3 x 3, mapping
// centred template coordinates (c - w/2, r - h/2) to current-image pixels),
// calls iterate a few times and composes H <- H M after each step.
//
// A tracker is used by one thread at a time. The 8-bit template and current
// image are referenced, not copied; the 16-bit ones are owned copies.

namespace CVD {

namespace esm_tracker_lines {
// A robust factor below the one that leaves the residual bound unlimited.
inline constexpr int kEstimatedResidualBound = 247;
} // namespace esm_tracker_lines

// Robust factors from this value up leave the squared residual bound at its
// fixed, never binding value.
inline constexpr float kEsmUnboundedRobustFactor = 10.0f;

// Lets a tracker's owner post-process every warped cut-out in place before
// it is compared with the template.
class CutoutFunctional {
public:
    virtual ~CutoutFunctional() = default;
    virtual void operator()(Image<short>& cutOut) = 0;
};

using EsmMatrix = TooN::Matrix<3, 3, float>;
using EsmGradient = TooN::Vector<2, short>;

class EsmTransform {
public:
    // Warped samples outside the current image or next to its invalid pixels,
    // and the rejection mark of the residual image.
    static constexpr short kOutside = 20000;
    // 16-bit templates carry this where the source had 65535.
    static constexpr unsigned short kInvalidTemplate = 10000;

    virtual ~EsmTransform();

    // Unknowns including the brightness term.
    virtual int parameterCount() const = 0;
    // The subclass's radial-weighting flag; false in every tracker, so no
    // weighting is applied.
    virtual bool usesRadialWeight() const = 0;
    // (Re)sizes the working images for a template size.
    virtual void resizeBuffers(ImageRef size);

    void setTemplate(const SubImage<unsigned char>& templateImage);
    // As setTemplate; a gradient image of the template's size is shared
    // instead of computed.
    void setTemplateWithGradients(const SubImage<unsigned char>& templateImage, const Image<EsmGradient>& gradients);
    void setTemplate16(const Image<unsigned short>& templateImage);
    void setCurrent16(const Image<unsigned short>& current);

    // One step; returns the increment M (the identity without a template,
    // with more than 80 % of the pixels rejected, or below the stop
    // threshold). robustFactor of 10 or more keeps the fixed squared residual
    // bound. A smaller one would need a bound estimated from the residual
    // histogram, which is not built: such a factor (or a NaN) raises
    // GSInternalException before any work rather than silently running
    // without the bound it asks for.
    EsmMatrix iterate(const EsmMatrix& H, int brightnessOffset, float robustFactor);

    // The 8-bit current image, assigned by the caller before iterate.
    SubImage<unsigned char> current8;
    int brightnessMode = 0; // 1: estimate an additive brightness offset
    CutoutFunctional* preFilter = nullptr;

    // Results of the last step.
    int brightnessIncrement = 0;
    float residualRms = 0.0f;
    int rejectedCount = 0;

    // Working images of the template's size: the warped cut-out, its copy
    // before the pre-filter, the residuals and the warped gradients (which
    // the step overwrites with the per-pixel Jacobian).
    Image<short> warped;
    Image<short> warpedCopy;
    Image<short> error;
    Image<EsmGradient> warpedGradients;
    Image<EsmGradient> templateGradients;

protected:
    EsmTransform() = default;
    EsmTransform(const EsmTransform&) = delete;
    EsmTransform& operator=(const EsmTransform&) = delete;

    // Builds and solves the normal equations of the step; sets
    // brightnessIncrement.
    virtual EsmMatrix solveIncrement(const EsmMatrix& H) = 0;
    // Called whenever a step returns the identity.
    virtual void noIncrement();

    ImageRef templateSize() const { return mTemplateSize; }
    unsigned templateValue(int c, int r) const;

private:
    // Where the histogram-estimated residual bound of small robust factors
    // belongs once it is defined; raises until then.
    [[noreturn]] static void estimatedResidualBoundHook();
    void warpCurrent(const EsmMatrix& H);
    void prepareTemplate(ImageRef size);

    const SubImage<unsigned char>* mTemplate8 = nullptr;
    SubImage<unsigned char> mTemplate8View;
    Image<unsigned short> mTemplate16;
    Image<unsigned short> mCurrent16;
    ImageRef mTemplateSize = ImageRef(0, 0);
    bool mHasTemplate = false;
};

// Translation, rotation and brightness: unknowns (tx, ty, theta, beta).
class EsmEuclidean : public EsmTransform {
public:
    EsmEuclidean() = default;
    ~EsmEuclidean() override;
    int parameterCount() const override { return 4; }
    bool usesRadialWeight() const override { return radialWeight; }
    void resizeBuffers(ImageRef size) override;

    // (tx, ty, theta) of the last increment.
    TooN::Vector<3, float> lastIncrement = TooN::Zeros;
    double stopThreshold = 0.0;
    double damping = 0.0;
    bool radialWeight = false;
    TooN::Vector<4, double> b = TooN::Zeros;
    TooN::Matrix<4, 4, double> A = TooN::Zeros;
    // Per pixel (cy - r, c - cx): how a point moves with the angle.
    Image<TooN::Vector<2, int>> rotationLevers;

protected:
    EsmMatrix solveIncrement(const EsmMatrix& H) override;
    void noIncrement() override;
};

// A full affine warp [[a00, a01, tx], [a10, a11, ty]] and brightness.
class EsmAffine : public EsmTransform {
public:
    EsmAffine() = default;
    ~EsmAffine() override;
    int parameterCount() const override { return 7; }
    bool usesRadialWeight() const override { return radialWeight; }
    // The base buffers, then the lever image of the new size.
    void resizeBuffers(ImageRef size) override;
    // Per pixel rows (x, y, 0, 0, 1, 0) and (0, 0, x, y, 0, 1) at the centred
    // coordinates (j - w/2, i - h/2).
    void fillWarpJacobians();

    bool radialWeight = false;
    TooN::Vector<7, double> b = TooN::Zeros;
    TooN::Matrix<7, 7, double> A = TooN::Zeros;
    Image<TooN::Matrix<2, 6, int>> warpJacobians;

protected:
    EsmMatrix solveIncrement(const EsmMatrix& H) override;
};

} // namespace CVD
