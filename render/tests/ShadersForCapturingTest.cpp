/*
 * Checks that the capturing shaders are built once, link in every variant and are then shared, and
 * that switching a variant changes which keys its program has. The GL tests create an offscreen
 * context before they touch the library, and judge the build by GL link status and by captured log
 * lines. The last test needs no GL: it drives the shared holder with a throwing builder, then with
 * eight threads at once.
 */
#include "render/ShadersForCapturing.h"

#include <GL/glew.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"
#include "render/LockedSharedHolder.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"

namespace {

// Raises the log level for one scope. The destructor puts the old level back even when a failed
// ASSERT returns early from the test.
class VerboseLog {
public:
    VerboseLog() : previous_(Tlog::instance().level()) { Tlog::instance().setLevel(2); }
    ~VerboseLog() { Tlog::instance().setLevel(previous_); }

private:
    std::uint8_t previous_;
};

// Counts lines, not occurrences: a line holding the fragment twice adds 1.
int countLines(const std::vector<std::string>& lines, const std::string& fragment)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(fragment) != std::string::npos ? 1 : 0;
    return count;
}

TEST(ShadersForCapturing, EveryProgramAndVariantLinksOnceAndIsShared)
{
    testsupport::requireDisplay();
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    VerboseLog verbose;
    testsupport::ProcessLogCapture log;

    // The library must not exist yet, otherwise its load messages would precede the capture and
    // the counts below would fail.
    ASSERT_EQ(ShadersForCapturing::sharedIfBuilt(), nullptr);
    const auto library = ShadersForCapturing::shared();
    ASSERT_NE(library, nullptr);

    // Entry k is compared with programs(k), so the order matters and each index below
    // kProgramCount needs an entry.
    const std::vector<std::pair<const char*, int>> expected = {
        {"InfoAR", 2},           {"VisAR", 1},           {"DrawAR", 2},          {"Fusion", 16},
        {"FusionVerification", 4}, {"FusionTransfer", 16}, {"FusionBlendCframe", 8}, {"FusionDownsample", 16},
        {"ComputeDiscMask", 4},  {"Radiation", 1},       {"MaskedBackground", 1}, {"PlaneOverlay", 1},
        {"RelocImages", 1},      {"UnicolorRecovery", 1}, {"ComputeNormals", 4},  {"DilateMask", 4},
        {"DownsampleMask", 1},   {"ComputeDF", 1},       {"BoxFilter", 1},       {"FillColor", 1},
        {"MultiCopy", 8},        {"MultiCopyTexelFetch", 8}, {"AffineValueMap", 8}, {"ExtractChannel", 4}};
    int linked = 0;
    for (int k = 0; k < ShadersForCapturing::kProgramCount; ++k) {
        ShaderObject& program = *library->programs(k);
        EXPECT_EQ(program.name(), expected[static_cast<std::size_t>(k)].first);
        EXPECT_EQ(program.numVariants(), expected[static_cast<std::size_t>(k)].second) << program.name();
        for (int v = 0; v < program.numVariants(); ++v) {
            // Starting from GL_FALSE makes a query that writes nothing count as not linked.
            GLint status = GL_FALSE;
            glGetProgramiv(program.program(v), GL_LINK_STATUS, &status);
            linked += status == GL_TRUE ? 1 : 0;
        }
    }
    // The sum of the variant counts above; the load message is counted per program, hence 24
    // there.
    EXPECT_EQ(linked, 114);
    EXPECT_EQ(countLines(log.texts(), "Loaded Shader: "), 24);
    // Every switch the library maps is declared by its program's sources.
    EXPECT_EQ(countLines(log.texts(), "Couln't find constant"), 0);

    // A second user gets the same library and nothing is compiled again.
    const auto second = ShadersForCapturing::shared();
    EXPECT_EQ(second.get(), library.get());
    EXPECT_EQ(countLines(log.texts(), "Loaded Shader: "), 24);
}

TEST(ShadersForCapturing, SwitchesAndKeysReachTheirVariants)
{
    testsupport::requireDisplay();
    testsupport::OffscreenGlContext gl;
    ASSERT_TRUE(gl.valid());
    // Declared after the context, so this reference is released while the context still exists.
    const auto library = ShadersForCapturing::shared();
    // The further keys land where the sources read them: the fusion program
    // reads its point textures only in the texture-fed variants.
    ShaderObject& fusion = library->fusion;
    fusion.selectCompileTimeConstant(ShadersForCapturing::kPointsFromTextures, 1);
    fusion.bind();
    EXPECT_TRUE(fusion.hasKey(26));
    EXPECT_TRUE(fusion.hasKey(61));
    fusion.selectCompileTimeConstant(ShadersForCapturing::kPointsFromTextures, 0);
    fusion.bind();
    EXPECT_FALSE(fusion.hasKey(26));
    // A key present here shows that the missing 26 is not just an empty key set.
    EXPECT_TRUE(fusion.hasKey(9));
    // Value indices of the counted switches start at value 1.
    library->multiCopy.selectCompileTimeConstant(ShadersForCapturing::kTargetCount, 7);
    library->multiCopy.bind();
    EXPECT_TRUE(library->multiCopy.hasKey(31));
    library->multiCopy.selectCompileTimeConstant(ShadersForCapturing::kTargetCount, 0);
    library->multiCopy.bind();
    EXPECT_FALSE(library->multiCopy.hasKey(31));
    glUseProgram(0);
}

TEST(LockedSharedHolder, AFailedBuildLeavesItEmptyAndOneBuildServesConcurrentCallers)
{
    LockedSharedHolder<int> holder;
    // The explicit return type is needed: a lambda that only throws would deduce void.
    EXPECT_THROW(holder.getOrMake([]() -> std::shared_ptr<int> { throw std::runtime_error("link failed"); }),
                 std::runtime_error);
    EXPECT_EQ(holder.current(), nullptr);

    std::atomic<int> builds{0};
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own slot without a lock.
    std::vector<std::shared_ptr<int>> got(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            got[static_cast<std::size_t>(t)] = holder.getOrMake([&] {
                ++builds;
                // Keeps the build running long enough for other callers to arrive during it.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return std::make_shared<int>(7);
            });
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(builds.load(), 1);
    // Compares addresses, because separate builds would all hold 7.
    for (const auto& value : got)
        EXPECT_EQ(value.get(), got[0].get());
}

} // namespace
