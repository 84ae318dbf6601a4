/*
 * Builds the live-capture programs and gives passes integer keys for their switches, uniforms and
 * attributes. The constructor loads the sources, maps switch names program by program, then
 * registers the common uniform and attribute keys on each entry of programs(). One instance sits
 * in a process-wide holder: shared() may build it and so needs a suitable current GL context,
 * while sharedIfBuilt() only looks.
 */
#include "render/ShadersForCapturing.h"

#include <array>
#include <string>
#include <utility>

#include "render/CaptureShaderSources.h"
#include "render/LockedSharedHolder.h"

namespace {

using namespace capture_glsl;

// Pairs a switch's name in the GLSL text with the key passes select it by. The name is a borrowed
// pointer; the entries here use string literals.
struct SwitchKey {
    const char* identifier;
    int key;
};

// Switch keys have meaning only within one program: 14 is FILL_GAPS in fusionBlendCframe but
// MARK_BORDER in dilateMask, and 21 is CHANNEL_COUNT in affineValueMap but CHANNEL in
// extractChannel.
void mapSwitches(ShaderObject& program, std::initializer_list<SwitchKey> switches)
{
    for (const SwitchKey& entry : switches)
        program.mapCompileTimeConstant(entry.identifier, entry.key);
}

// Never destroyed: at process exit there is no context to delete the
// programs in, and destroying them would queue their names on engine state
// that static destruction may already have taken down.
LockedSharedHolder<ShadersForCapturing>& holder()
{
    // A local static is initialised once even when first callers race, so they all get the same
    // holder.
    static auto* library = new LockedSharedHolder<ShadersForCapturing>();
    return *library;
}

} // namespace

// Walks the same two tables for whichever program is passed, so a uniform or attribute key names
// the same identifier everywhere, unlike the switch keys.
void registerCaptureKeys(ShaderObject& program)
{
    for (int k = 0; k < kUniformKeyCount; ++k)
        program.registerUniform(kUniformKeys[k].identifier, kUniformKeys[k].key);
    for (int k = 0; k < kAttributeKeyCount; ++k)
        program.registerAttribute(kAttributeKeys[k].identifier, kAttributeKeys[k].key);
}

// Members are initialised in their declaration order. The first fourteen load their sources in
// this list; the other ten only receive a name here and have no sources until the loadShader calls
// in the body.
ShadersForCapturing::ShadersForCapturing()
    : infoAR(infoArVertex(), infoArFragment(), "InfoAR"),
      visAR(texturedQuadVertex(), visArFragment(), "VisAR"),
      drawAR(texturedQuadVertex(), drawArFragment(), "DrawAR"),
      fusion(fusionVertex(), fusionFragment(), "Fusion"),
      fusionVerification(texturedQuadVertex(), fusionVerificationFragment(), "FusionVerification"),
      fusionTransfer(texturedQuadVertex(), fusionTransferFragment(), "FusionTransfer"),
      fusionBlendCframe(texturedQuadVertex(), fusionBlendCframeFragment(), "FusionBlendCframe"),
      fusionDownsample(texturedQuadVertex(), fusionDownsampleFragment(), "FusionDownsample"),
      computeDiscMask(texturedQuadVertex(), computeDiscMaskFragment(), "ComputeDiscMask"),
      radiation(flatColourVertex(), radiationFragment(), "Radiation"),
      maskedBackground(colouredTexturedQuadVertex(), maskedBackgroundFragment(), "MaskedBackground"),
      planeOverlay(texturedQuadVertex(), planeOverlayFragment(), "PlaneOverlay"),
      relocImages(texturedQuadVertex(), relocImagesFragment(), "RelocImages"),
      unicolorRecovery(flatColourVertex(), unicolorRecoveryFragment(), "UnicolorRecovery"),
      computeNormals("ComputeNormals"),
      dilateMask("DilateMask"),
      downsampleMask("DownsampleMask"),
      computeDF("ComputeDF"),
      boxFilter("BoxFilter"),
      fillColor("FillColor"),
      multiCopy("MultiCopy"),
      multiCopyTexelFetch("MultiCopyTexelFetch"),
      affineValueMap("AffineValueMap"),
      extractChannel("ExtractChannel")
{
    // The programs of the transfer layer are named first and loaded here.
    computeNormals.loadShader(texturedQuadVertex(), computeNormalsFragment());
    dilateMask.loadShader(texturedQuadVertex(), dilateMaskFragment());
    downsampleMask.loadShader(texturedQuadVertex(), downsampleMaskFragment());
    computeDF.loadShader(texturedQuadVertex(), computeDfFragment());
    // Fragment texts with the 130 suffix are paired with texturedQuadVertex130, so both stages
    // come from the same family of sources.
    boxFilter.loadShader(texturedQuadVertex130(), boxFilterFragment130());
    fillColor.loadShader(texturedQuadVertex(), fillColorFragment());
    multiCopy.loadShader(texturedQuadVertex(), multiCopyFragment());
    multiCopyTexelFetch.loadShader(texturedQuadVertex130(), multiCopyTexelFetchFragment130());
    affineValueMap.loadShader(texturedQuadVertex130(), affineValueMapFragment130());
    extractChannel.loadShader(texturedQuadVertex130(), extractChannelFragment130());

    mapSwitches(infoAR, {{"DEPTH_ONLY", kDepthOnly}});
    mapSwitches(drawAR, {{"USE_UNIFORM_COLOR", kUseUniformColor}});
    // FILL_GAPS has key 28 here but 14 in fusionBlendCframe, so a pass must use the constant that
    // belongs to the program it sets.
    mapSwitches(fusion, {{"HAVE_TANGENTIAL", kHaveTangential},
                         {"RESTRICT_TO_BOX", kRestrictToBox},
                         {"FILL_GAPS", kFillGapsFusion},
                         {"POINTS_FROM_TEXTURES", kPointsFromTextures}});
    // HAVE_TANGENTIAL keeps key 12 in both fusion programs, but CLEAR_CONFLICTS is 10 here and 25
    // in fusionBlendCframe.
    mapSwitches(fusionVerification,
                {{"CLEAR_CONFLICTS", kClearConflictsVerification}, {"HAVE_TANGENTIAL", kHaveTangential}});
    // Both converters share one pair of keys, so a pass can choose source and target encodings the
    // same way on either; the values are those of DepthEncoding.
    for (ShaderObject* converter : {&fusionTransfer, &fusionDownsample})
        mapSwitches(*converter,
                    {{"SOURCE_DEPTH_ENCODING", kSourceDepthEncoding}, {"TARGET_DEPTH_ENCODING", kTargetDepthEncoding}});
    mapSwitches(fusionBlendCframe, {{"FILL_GAPS", kFillGapsBlend},
                                    {"STORE_DISCONTINUITY", kStoreDiscontinuity},
                                    {"CLEAR_CONFLICTS", kClearConflictsBlend}});
    mapSwitches(computeDiscMask, {{"SOURCE_DEPTH_ENCODING", kSourceDepthEncoding}});
    mapSwitches(computeNormals, {{"SOURCE_DEPTH_ENCODING", kSourceDepthEncoding}});
    mapSwitches(dilateMask, {{"EIGHT_NEIGHBOURS", kEightNeighbours}, {"MARK_BORDER", kMarkBorder}});
    mapSwitches(multiCopy, {{"TARGET_COUNT", kTargetCount}});
    mapSwitches(multiCopyTexelFetch, {{"TARGET_COUNT", kTargetCount}});
    mapSwitches(affineValueMap, {{"CHANNEL_COUNT", kChannelCount}, {"USE_SCALE_IMAGE", kUseScaleImage}});
    mapSwitches(extractChannel, {{"CHANNEL", kChannel}});

    // Reaches the programs through the array in programs(), so a program left out of it would get
    // no capture keys.
    for (int k = 0; k < kProgramCount; ++k)
        registerCaptureKeys(*programs(k));
}

// A new program needs a member, a higher kProgramCount and an entry here. Raising the count alone
// leaves a null last element, which the constructor's loop would dereference. The pointers are
// valid as long as this library lives.
ShaderObject* ShadersForCapturing::programs(int index)
{
    const std::array<ShaderObject*, kProgramCount> all = {
        &infoAR,          &visAR,           &drawAR,        &fusion,           &fusionVerification,
        &fusionTransfer,  &fusionBlendCframe, &fusionDownsample, &computeDiscMask, &radiation,
        &maskedBackground, &planeOverlay,   &relocImages,   &unicolorRecovery, &computeNormals,
        &dilateMask,      &downsampleMask,  &computeDF,     &boxFilter,        &fillColor,
        &multiCopy,       &multiCopyTexelFetch, &affineValueMap, &extractChannel};
    // A negative index turns into a huge unsigned value, so at() throws std::out_of_range for it
    // as well as for 24 and above.
    return all.at(static_cast<std::size_t>(index));
}

std::shared_ptr<ShadersForCapturing> ShadersForCapturing::shared()
{
    // The lambda runs only when the holder is empty; later callers share the existing library.
    return holder().getOrMake([] { return std::make_shared<ShadersForCapturing>(); });
}

// Callers must handle null, which is the result until a build has succeeded.
std::shared_ptr<ShadersForCapturing> ShadersForCapturing::sharedIfBuilt()
{
    return holder().current();
}
