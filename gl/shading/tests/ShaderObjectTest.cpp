/*
 * Checks how a shader object turns constants declared in "//CC" lines into compiled variants, and
 * how it selects, binds and releases them. Constants from both sources are merged and sorted by
 * name, and a variant number reads as a mixed-radix number with the last name as the lowest digit.
 * A constant is first mapped to an integer key, then selected by value index, and the choice takes
 * effect at bind(). Failed loads must leave an empty object. Released names pass through queues
 * before GL deletes them, so the order of flushes matters.
 */
#include "gl/shading/ShaderObject.h"

#include <string>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "gl/shading/tests/ShaderTestSupport.h"
#include "platform/ThreadId.h"
#include "testsupport/LogReader.h"

namespace {

// The red channel carries the variant the shader was built as.
const std::string kVertexAB = "//CC A 0 1\n"
                              "attribute vec2 aVeCA0Z;\n"
                              "void main() { gl_Position = vec4(aVeCA0Z, 0.0, 1.0); }\n";
// A is declared only in the vertex source but used here, which works because both shaders receive
// the defines of all constants.
const std::string kFragmentAB = "//CC B 0 1 2\n"
                                "void main() { gl_FragColor = vec4(float(A * 3 + B) / 255.0, 0.0, 0.0, 1.0); }\n";

// Verbose lines are written from level 2 on; the tests read them.
class VerboseLog {
public:
    // The old level is saved before the new one is set, and the destructor puts it back even when
    // a test stops early.
    VerboseLog() : previous_(Tlog::instance().level()) { Tlog::instance().setLevel(2); }
    ~VerboseLog() { Tlog::instance().setLevel(previous_); }

private:
    std::uint8_t previous_;
};

class ShaderObjectGl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl_.valid()); }
    void TearDown() override
    {
        // GL keeps a current program alive after its deletion, so it is unbound before the flush.
        glUseProgram(0);
        flushGlObjectDeletions();
    }

    testsupport::OffscreenGlContext gl_;
    VerboseLog verbose_;
};

TEST_F(ShaderObjectGl, SelectedConstantsBindTheirVariant)
{
    ReadBackTarget target;
    ASSERT_TRUE(target.complete());
    ShaderObject shader(kVertexAB, kFragmentAB, "variants");
    // Two values of A times three of B.
    ASSERT_EQ(shader.numVariants(), 6);
    shader.mapCompileTimeConstant("A", 1);
    shader.mapCompileTimeConstant("B", 2);

    struct Case {
        int a, b, variant;
    };
    // B is the lower digit with three values, so the variant is a * 3 + b: (1, 2) gives 5 and (1,
    // 0) gives 3.
    for (const Case& c : {Case{1, 2, 5}, Case{1, 0, 3}, Case{0, 2, 2}, Case{0, 0, 0}}) {
        shader.selectCompileTimeConstant(1, c.a);
        shader.selectCompileTimeConstant(2, c.b);
        shader.bind();
        EXPECT_EQ(shader.currentVariant(), c.variant);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        // The number, the program current in GL and the drawn pixel are compared separately, so a
        // right number with the wrong program bound is caught.
        EXPECT_EQ(static_cast<unsigned>(current), shader.program(c.variant));
        EXPECT_EQ(target.drawQuad(shader)[0], c.variant) << c.a << "," << c.b;
    }

    // A value index out of range keeps the previous selection.
    shader.selectCompileTimeConstant(2, 1);
    EXPECT_THROW(shader.selectCompileTimeConstant(2, 3), GSInternalException);
    EXPECT_THROW(shader.selectCompileTimeConstant(2, -1), GSInternalException);
    shader.bind();
    EXPECT_EQ(shader.currentVariant(), 1);

    // An unknown constant name only logs; selecting its key then fails.
    {
        testsupport::ProcessLogCapture log;
        shader.mapCompileTimeConstant("NOPE", 9);
        EXPECT_TRUE(log.contains("ShaderObject::mapCompileTimeConstant(): In Shader variants: Couln't find constant NOPE"));
    }
    EXPECT_THROW(shader.selectCompileTimeConstant(9, 0), GSInternalException);

    // A second load without clear fails and leaves the first intact; after
    // clear the object is empty and may be loaded again.
    EXPECT_THROW(shader.loadShader(kVertexAB, kFragmentAB), GSInternalException);
    EXPECT_EQ(shader.numVariants(), 6);
    shader.clear(false);
    EXPECT_FALSE(shader.isValid());
    EXPECT_THROW(shader.bind(), GSInternalException);
    EXPECT_THROW(shader.drawArrays(GL_POINTS, 0, 1), GSInternalException);
    shader.loadShader(kVertexAB, kFragmentAB);
    EXPECT_TRUE(shader.isValid());
}

TEST_F(ShaderObjectGl, SourcesWithoutConstantsGiveOneVariant)
{
    ReadBackTarget target;
    const std::string fragment = "void main() { gl_FragColor = vec4(0.2, 0.4, 0.6, 1.0); }\n";
    // Cuts off the first line, which holds the only constant declaration of that source.
    ShaderObject shader(kVertexAB.substr(kVertexAB.find('\n') + 1), fragment, "plain");
    EXPECT_EQ(shader.numVariants(), 1);
    EXPECT_EQ(shader.variantPrefix(0), "");
    // No constants means no value combinations, yet one variant with an empty prefix still exists.
    EXPECT_TRUE(shader.enumerateValueCombinations().empty());
    shader.bind();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<unsigned>(current), shader.program(0));
    // Green is 0.4 x 255 = 102.
    EXPECT_EQ(target.drawQuad(shader)[1], 102);
}

TEST_F(ShaderObjectGl, DefinesFollowNameOrderAndVersionComesFirst)
{
    ReadBackTarget target;
    // Z is declared first, but A sorts first and is the more significant digit.
    // Both sources carry a "#version" in their middle: it only compiles when
    // it ends up as the first line.
    const std::string vertex = "//CC Z 0 1 2\n"
                               "attribute vec2 aVeCA0Z;\n"
                               "#version 120\n"
                               "void main() { gl_Position = vec4(aVeCA0Z, 0.0, 1.0); }\n"
                               "//CC A 0 1";
    // C is declared twice with different values, and the last two lines lack a name or values and
    // must add no constant. The version line is indented, so leading blanks have to be accepted as
    // well.
    const std::string fragment = "//CC C 0 1\n"
                                 "uniform float uUnused;\n"
                                 "  #version 120\n"
                                 "void main() { gl_FragColor = vec4(float(A * 3 + Z) / 255.0, float(C) / 255.0, 0.0, "
                                 "1.0); }\n"
                                 "//CC C 5 7\n"
                                 "//CC\n"
                                 "//CC D\n";
    ShaderObject shader(vertex, fragment, "ordered");
    ASSERT_EQ(shader.constantNames(), (std::vector<std::string>{"A", "C", "Z"}));
    // 2 x 2 x 3 = 12, with digit weights 6 for A, 3 for C and 1 for Z. Combination 7 is therefore
    // 6 + 0 + 1: A is 1, C has its first value 5, and Z is 1.
    EXPECT_EQ(shader.numVariants(), 12);
    EXPECT_EQ(shader.variantPrefix(0), "#define A 0\n#define C 5\n#define Z 0\n");
    // The later declaration of C (values 5, 7) holds for both shaders.
    EXPECT_EQ(shader.enumerateValueCombinations()[7], (std::vector<std::string>{"1", "5", "1"}));

    shader.mapCompileTimeConstant("A", 1);
    shader.mapCompileTimeConstant("C", 2);
    shader.mapCompileTimeConstant("Z", 3);
    shader.selectCompileTimeConstant(1, 1);
    // Selects by index, not by value: index 1 of C is the value 7, which the green channel shows
    // below.
    shader.selectCompileTimeConstant(2, 1);
    shader.selectCompileTimeConstant(3, 0);
    shader.bind();
    EXPECT_EQ(shader.currentVariant(), 1 * 6 + 1 * 3 + 0);
    const auto colour = target.drawQuad(shader);
    // Red is A * 3 + Z = 3, which differs from the variant number 9 because C also counts there.
    EXPECT_EQ(colour[0], 3);
    EXPECT_EQ(colour[1], 7);
}

TEST_F(ShaderObjectGl, LinkFailureInVariantThreeLogsAndEmptiesTheObject)
{
    // Variant 3 (A = 1, B = 0) calls a function it never defines: it compiles
    // but does not link.
    const std::string vertex = "//CC A 0 1\n"
                               "attribute vec2 aVeCA0Z;\n"
                               "float depth();\n"
                               "#if !(A == 1 && B == 0)\n"
                               "float depth() { return 0.0; }\n"
                               "#endif\n"
                               "void main() { gl_Position = vec4(aVeCA0Z, depth(), 1.0); }\n";
    const auto thread = platform::currentThreadId();
    // Empties this thread's deletion queue, so that the counts at the end include only what the
    // failed load released.
    flushGlObjectDeletions();
    testsupport::ProcessLogCapture log;
    // Constructed with a name only and loaded separately: if a constructor threw, there would be
    // no object left to examine.
    ShaderObject shader("linking");
    EXPECT_THROW(shader.loadShader(vertex, kFragmentAB), GSInternalException);
    EXPECT_EQ(shader.numVariants(), 0);
    EXPECT_FALSE(shader.isValid());
    EXPECT_THROW(shader.bind(), GSInternalException);

    const std::vector<std::string> lines = log.texts();
    std::vector<std::string> expected = {"Link error in linking, version 3: ShaderObject::loadShader() failed.",
                                         "Shader prefix: #define A 1", "#define B 0", "logSize: ",
                                         "Shader Compile Log:", "ShaderObject ctor: Error linking gl shader program."};
    // Walks the log once and moves to the next expected text on each match, so other lines may lie
    // between them but the order must hold.
    std::size_t next = 0;
    for (const std::string& line : lines) {
        if (next < expected.size() && line.find(expected[next]) != std::string::npos)
            ++next;
    }
    EXPECT_EQ(next, expected.size()) << "missing in order: " << expected[std::min(next, expected.size() - 1)];

    // Variants 0 to 3 were released: four programs and eight shaders wait.
    EXPECT_EQ(programRegistry.queuedFor(thread).value_or(std::vector<unsigned>{}).size(), 4u);
    EXPECT_EQ(shaderRegistry.queuedFor(thread).value_or(std::vector<unsigned>{}).size(), 8u);
}

TEST_F(ShaderObjectGl, CompileFailureEmptiesTheObjectToo)
{
    // The broken line is active only for A = 1 and B = 1, which is variant 1 * 3 + 1 = 4, so the
    // variants below it have valid sources.
    const std::string fragment = "//CC B 0 1 2\n"
                                 "#if A == 1 && B == 1\n"
                                 "this is no glsl;\n"
                                 "#endif\n"
                                 "void main() { gl_FragColor = vec4(1.0); }\n";
    ShaderObject shader("compiling");
    try {
        shader.loadShader(kVertexAB, fragment);
        FAIL() << "the load should fail";
    } catch (const GSInternalException& error) {
        // The message must carry the shader's name, so that a failure can be traced to its source.
        EXPECT_NE(std::string(error.what()).find(" compiling"), std::string::npos) << error.what();
    }
    EXPECT_EQ(shader.numVariants(), 0);
    EXPECT_FALSE(shader.isValid());
    EXPECT_THROW(shader.bind(), GSInternalException);
}

TEST_F(ShaderObjectGl, MoreThan128VariantsAreRefusedBeforeCompiling)
{
    std::string many = "//CC P";
    // 43 values of P times 3 of Q make 129 variants, one above the limit.
    for (int i = 0; i < 43; ++i)
        many += " " + std::to_string(i);
    // Not valid GLSL: a compile attempt would show in the log.
    const std::string vertex = many + "\n//CC Q 0 1 2\nnot glsl at all\n";
    testsupport::ProcessLogCapture log;
    ShaderObject shader("huge");
    EXPECT_THROW(shader.loadShader(vertex, "void main() {}\n"), GSInternalException);
    EXPECT_EQ(shader.numVariants(), 0);
    EXPECT_TRUE(shader.constantNames().empty());
    EXPECT_FALSE(log.contains("createGlShader"));
}

TEST_F(ShaderObjectGl, DelayedClearHandsCompleteSlotsToTheEngineState)
{
    ShaderObject shader(kVertexAB, kFragmentAB, "delayed");
    // Remembered by its GL name, because the object no longer holds it after the clear.
    const unsigned int program = shader.program(4);
    GSGlobals& globals = GSGlobals::instance();
    const std::size_t before = globals.queuedShaderProgramCount();
    shader.clear(true);
    EXPECT_FALSE(shader.isValid());
    // One entry is queued for each of the six variants.
    EXPECT_EQ(globals.queuedShaderProgramCount(), before + 6);
    // Nothing is deleted until the engine state hands the names on and this
    // thread flushes.
    flushGlObjectDeletions();
    EXPECT_TRUE(glIsProgram(program));
    // Passes the names on to the deletion queue that the next call empties; in the opposite order
    // the program would outlive both calls.
    globals.flushGlDeletionsB();
    flushGlObjectDeletions();
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(globals.queuedShaderProgramCount(), 0u);
}

} // namespace
