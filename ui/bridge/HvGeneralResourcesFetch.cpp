// Image copies for the image providers, which wait on their own threads while
// the engine thread copies under the scene's locks.

#include "ui/bridge/HvGeneralResources.h"

#include <cstring>
#include <exception>
#include <string>

#include "core/InternalError.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "ui/bridge/SceneBusyHold.h"

namespace {

// Passed as the line of the raised errors, so a report names the kind of failure and not a source
// position. A bad key-frame index and a missing image share the first one.
constexpr int kNoImageLine = 1131;
constexpr int kShotIndexLine = 1132;
constexpr int kNoSceneModelLine = 1133;

// The fetch slots report standard exceptions with the slot's name and the
// message (no log line); anything else goes through the ordinary slot report.
template <typename Body>
auto guardFetch(const char* slotName, Body&& body) -> decltype(body())
{
    try {
        return body();
    } catch (const std::exception& error) {
        reportException(std::string("Exception in slot - \"") + slotName + "\" : " + error.what());
    } catch (...) {
        reportSlotException(slotName);
    }
    // Reached only after a reported exception. It yields the body's default value: false for the
    // image fetch, nothing for a void body.
    return decltype(body())();
}

Scene& sceneModelOf(TarnOperator& op)
{
    // The reference points into the engine object, so callers must hold their shared pointer for
    // as long as they use the scene.
    Scene* scene = engine::sceneOf(op.scene());
    if (scene == nullptr)
        GS_RAISE_INTERNAL_ERROR("The engine object holds no scene model", kNoSceneModelLine);
    return *scene;
}

void copyImage(const CVD::Image<CVD::Rgb<uint8_t>>& from, CVD::Image<CVD::Rgb<uint8_t>>& to)
{
    // A target that already has the right size keeps its buffer, so repeated fetches of equal
    // images need no new allocation.
    if (!(to.size() == from.size()))
        to.resize(from.size());
    // Copied row by row because the two images may have different strides. Only the visible pixels
    // are copied: 640 pixels of 3 bytes make 1920 bytes a row, and any padding stays out.
    const std::size_t rowBytes = static_cast<std::size_t>(from.size().x) * sizeof(CVD::Rgb<uint8_t>);
    for (int y = 0; y < from.size().y; ++y)
        std::memcpy(to.data() + static_cast<std::ptrdiff_t>(y) * to.stride(),
                    from.data() + static_cast<std::ptrdiff_t>(y) * from.stride(), rowBytes);
}

bool hasPixels(const CVD::Image<CVD::Rgb<uint8_t>>& image)
{
    return image.data() != nullptr && image.size().x > 0 && image.size().y > 0;
}

} // namespace

bool HvGeneralResources::fetchQuinceRGB_FromBackEnd(int index, bool preferHighRes,
                                                     CVD::Image<CVD::Rgb<uint8_t>>& rToImage)
{
    return guardFetch("fetchQuinceRGB_FromBackEnd", [&] {
        makeContextCurrent();
        const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::fetchQuinceRGB_FromBackEnd");
        SceneBusyHold busy(op->busyState(), false);
        Scene& scene = sceneModelOf(*op);
        // An index outside the list is answered like a key frame without an
        // image: the caller's image stays as it was.
        if (index < 0 || static_cast<unsigned>(index) >= scene.numQuinces())
            GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame index outside the scene", kNoImageLine, std::to_string(index));
        const Quince& quince = *scene.mQuinces[static_cast<std::size_t>(index)];
        // The high-resolution image is a preference only: if it has no pixels, the normal colour
        // image is used. This is a reference; the pixels are copied once, below.
        const CVD::Image<CVD::Rgb<uint8_t>>& chosen =
            preferHighRes && hasPixels(quince.mHighResColor) ? quince.mHighResColor : quince.mColor;
        if (!hasPixels(chosen))
            GS_RAISE_INTERNAL_ERROR_DETAIL("Key frame without a colour image", kNoImageLine, std::to_string(index));
        copyImage(chosen, rToImage);
        // False therefore comes only from guardFetch, after one of the errors above was raised and
        // reported.
        return true;
    });
}

// Shared by the image and thumbnail slots; slotName labels both the report and the missing-scene
// error. Nothing is returned, so a failed fetch shows only in the report and in rToImage being
// left as it was.
void HvGeneralResources::fetchHiResShot(const char* slotName, int index, bool thumbnail, JPEGBlob& rToImage)
{
    guardFetch(slotName, [&] {
        makeContextCurrent();
        const boost::shared_ptr<TarnOperator> op = requireScene(slotName);
        SceneBusyHold busy(op->busyState(), false);
        // Held until the copy is done, because shot below refers into the guarded list.
        GuardedValue<SceneHiResShotSet>::ReadAccess shots(sceneModelOf(*op).mShared.hiResShots);
        // With three shots the valid indices are 0 to 2; 3 and negative values are refused before
        // rToImage is touched.
        if (index < 0 || static_cast<std::size_t>(index) >= shots->shots.size())
            GS_RAISE_INTERNAL_ERROR_DETAIL("Hi-res shot index outside the list", kShotIndexLine, std::to_string(index));
        const HiResShot& shot = shots->shots[static_cast<std::size_t>(index)];
        rToImage = thumbnail ? shot.thumbnail : shot.image;
    });
}

void HvGeneralResources::fetchHiResShot_FromBackEnd(int index, JPEGBlob& rToImage)
{
    fetchHiResShot("fetchHiResShot_FromBackEnd", index, false, rToImage);
}

void HvGeneralResources::fetchHiResShotThumbnail_FromBackEnd(int index, JPEGBlob& rToImage)
{
    fetchHiResShot("fetchHiResShotThumbnail_FromBackEnd", index, true, rToImage);
}
