/*
 * Bundles the renderer's scene helpers with the passes that draw through them, behind the engine's
 * own interface. Framebuffer calls go straight to the helpers, while the getters hand out pass
 * objects that share those same helpers. installEngineSceneHelpers registers only the maker
 * function; the helpers are built when that function is called, which needs a current GL context.
 */
#include "gl/engineseam/EngineSceneHelpers.h"

#include <GL/glew.h>

#include "gl/GlUtilities.h"
#include "gl/shading/ShaderObject.h"
#include "gl/transfer/KeyFrameRendererPasses.h"

namespace {

// Uniform keys of the selection program beside the shared ones.
constexpr int kBoundsKey = 77;
constexpr int kInsideValueKey = 78;
constexpr int kSelectionProjectionKey = 79;
constexpr int kConvertSelectionKey = 84;
constexpr int kTextureUnitKeys[3] = {24, 25, 26};

class EngineSceneHelpers final : public engine::GLSceneHelpers {
public:
    EngineSceneHelpers() : passes_(helpers_), selection_(helpers_) {}
    // Runs while the members are still alive, so the GL objects are released before the passes and
    // helpers go; the context must be current here.
    ~EngineSceneHelpers() override { helpers_.releaseGlResources(); }

    void beginLongTermDepthPass() override { helpers_.beginLongTermDepthPass(); }
    void beginLongTermFboPass() override { helpers_.beginLongTermFboPass(); }
    void endLongTermFboPass() override { helpers_.endLongTermFboPass(); }
    // This getter and those for depth filtering and fused levels return the same object, valid
    // only as long as this one lives.
    KeyFrameFusionRenderer& fusionRenderer() override { return passes_; }
    DepthFilterRenderer& depthFilterRenderer() override { return passes_; }
    FrustumSelectionRenderer& frustumSelectionRenderer() override { return selection_; }
    FusedLevelBuilder& fusedLevelBuilder() override { return passes_; }

private:
    ::GLSceneHelpers helpers_;
    // Must stay declared after helpers_: members are built in declaration order and destroyed in
    // reverse, so the helpers outlive both passes constructed from them.
    KeyFrameRendererPasses passes_;
    FrustumSelectionPass selection_;
};

} // namespace

void FrustumSelectionPass::drawFrustumSelection(const FrustumSelectionUniforms& uniforms, CVD::ImageRef size)
{
    // Maps 0..1 in x and y to clip space -1..1, so x = 0.25 lands at -0.5; built once, on the
    // first draw.
    static const GlMatrix4 unitSquare = orthographicMatrix(0, 1, 0, 1, -1, 1);
    ShaderObject& program = helpers_.frustumSelection;
    program.bind();
    // Keys 24, 25 and 26 get units 0, 1 and 2, so the input textures must be bound in that order.
    for (int unit = 0; unit < 3; ++unit)
        program.setUniformInt(kTextureUnitKeys[unit], unit, false);
    program.setUniformMatrix(ShaderObject::kUniformScreenTransform, unitSquare.data(), 4, false);
    program.setUniformMatrix(ShaderObject::kUniformModelView, uniforms.keyFrameToSelection.data(), 4, false);
    program.setUniformMatrix(kSelectionProjectionKey, uniforms.projection.data(), 4, false);
    program.setUniformVector(kBoundsKey, uniforms.frustumRect.data(), 4, false);
    program.setUniformBool(kInsideValueKey, uniforms.select, false);
    program.setUniformBool(kConvertSelectionKey, uniforms.invert, false);
    glViewport(0, 0, size.x, size.y);
    helpers_.draw(program, GL_TRIANGLE_STRIP);
    program.disableAttributes();
    glUseProgram(0);
}

std::shared_ptr<engine::GLSceneHelpers> makeEngineSceneHelpers() { return std::make_shared<EngineSceneHelpers>(); }

void installEngineSceneHelpers() { engine::installSceneHelpersMaker(&makeEngineSceneHelpers); }
