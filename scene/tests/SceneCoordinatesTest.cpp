/*
 * Checks the rigid transform that a scene gives for a coordinate code, the way back from a stored
 * pose to its code, the text of exported pose lists and the parsing of scale bar definitions.
 * Poses are built with rigid and compared with expectSamePose. The parser tests load several texts
 * into one scene: a load replaces the set, falls back to the built-in bars when no line is valid,
 * and leaves the set alone when the text is refused.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "core/GSException.h"
#include "scene/SceneCoordinates.h"
#include "scene/tests/SceneTestSupport.h"
#include "testsupport/LogReader.h"

namespace {

// The first three values form a rotation vector, whose direction is the axis and whose length is
// the angle in radians; the translation is applied after the rotation.
TooN::SE3<double> rigid(double rx, double ry, double rz, double tx, double ty, double tz)
{
    return TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(rx, ry, rz)), TooN::makeVector(tx, ty, tz));
}

// The logarithm of a times the inverse of b is zero for equal poses, so one norm covers rotation
// and translation differences together.
void expectSamePose(const TooN::SE3<double>& a, const TooN::SE3<double>& b)
{
    const TooN::Vector<6, double> d = (a * b.inverse()).ln();
    EXPECT_LT(TooN::norm(d), 1e-9);
}

TEST(SceneCoordinates, TransformPerCode)
{
    SceneFixture f;
    Scene& s = f.scene;
    // These three poses each turn and shift along an axis of their own, so a code that returned
    // the wrong one could not pass.
    const TooN::SE3<double> targets = rigid(0.1, 0, 0, 10, 0, 0);
    const TooN::SE3<double> user = rigid(0, 0.2, 0, 0, 20, 0);
    const TooN::SE3<double> design = rigid(0, 0, 0.3, 0, 0, 30);
    s.mControlTargetTransform = targets;
    s.mUserCoordinateSystem.setTransform(user);
    s.mPrincipalPlanes.planes.resize(1);
    s.mPrincipalPlanes.pose = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.3, 0.0, 0.0)),
                                                 TooN::makeVector(1.0, 2.0, 3.0), 2.5);
    {
        GuardedValue<SceneDesignData>::WriteAccess d(s.mShared.designData);
        d->designPose = design;
        d->designOffset = TooN::makeVector(10.0, 0.0, 0.0);
    }
    expectSamePose(s.getCoordinateTransform(kCoordsGlobal), TooN::SE3<double>());
    expectSamePose(s.getCoordinateTransform(kCoordsTargets), targets);
    expectSamePose(s.getCoordinateTransform(kCoordsUser), user);
    expectSamePose(s.getCoordinateTransform(kCoordsAutoDetected), rigid(0.3, 0, 0, 1, 2, 3)); // scale dropped
    // Design coordinates are those of the centred mesh: the offset moves them.
    expectSamePose(s.getCoordinateTransform(kCoordsDesign),
                   (TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(10.0, 0.0, 0.0)) * design).inverse());

    testsupport::ProcessLogCapture log;
    // Codes 1 and 99 also yield the identity here, but the log check below covers just the other
    // three.
    for (const int code : {-1, 4, 7, 1, 99})
        expectSamePose(s.getCoordinateTransform(code), TooN::SE3<double>());
    for (const int code : {-1, 4, 7})
        EXPECT_TRUE(log.contains("Unknown transform code: " + std::to_string(code))) << code;

    s.clear();
    for (const int code : {2, 3, 5, 6})
        expectSamePose(s.getCoordinateTransform(code), TooN::SE3<double>());
}

TEST(SceneCoordinates, CodeOfAStoredPose)
{
    SceneFixture f;
    Scene& s = f.scene;
    // The user and target transforms are still unset and would match the identity as well; code 0
    // takes precedence.
    EXPECT_EQ(s.coordinateCodeOfPose(TooN::SE3<double>()), 0);
    s.mUserCoordinateSystem.setTransform(rigid(0, 0.2, 0, 0, 20, 0));
    s.mControlTargetTransform = rigid(0.1, 0, 0, 10, 0, 0);
    // A shift 0.0005 off still matches, while 0.01 off, further down, falls back to 0.
    EXPECT_EQ(s.coordinateCodeOfPose(rigid(0, 0.2, 0, 0, 20.0005, 0)), 3);
    EXPECT_EQ(s.coordinateCodeOfPose(rigid(0.1, 0, 0, 10, 0, 0)), 2);
    EXPECT_EQ(s.coordinateCodeOfPose(rigid(0.1, 0, 0, 10.01, 0, 0)), 0);
    // Gravity along +y: columns axisA, axisB, -g.
    s.mExportGravity = TooN::makeVector(0.0f, 1.0f, 0.0f);
    TooN::Matrix<3, 3, double> R = TooN::Zeros;
    R[0][0] = 1; // axisA = g x (x x g) = x
    R[2][1] = 1; // axisB = x x y = z
    // The third column, -g, is also the cross product of the first two, x and z, so R is a proper
    // rotation.
    R[1][2] = -1;
    EXPECT_EQ(s.coordinateCodeOfPose(TooN::SE3<double>(TooN::SO3<double>(R), TooN::makeVector(0.0, 0.0, 0.0))), 1);
}

TEST(SceneCoordinates, PosePredicates)
{
    EXPECT_TRUE(isIdentitySim3(TooN::SIM3<double>()));
    TooN::SIM3<double> p;
    p.get_translation() = TooN::makeVector(0.01, 0.0, 0.0);
    EXPECT_FALSE(isIdentitySim3(p));
    EXPECT_TRUE(isIdentityRotation(p));
    p = TooN::SIM3<double>();
    p.get_scale() = 1.001;
    EXPECT_FALSE(isIdentitySim3(p));
    p = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.001, 0.0, 0.0)), TooN::makeVector(0.0, 0.0, 0.0), 1.0);
    EXPECT_FALSE(isIdentityRotation(p));

    const TooN::SE3<double> A = rigid(0, 0, M_PI / 2, 1, 2, 3);
    const TooN::SIM3<double> pose(TooN::SO3<double>(), TooN::makeVector(10.0, 0.0, 0.0), 2.0);
    // The linear part is the rotation times scale 2. The pose's shift (10, 0, 0) is turned to (0,
    // 10, 0) but not scaled, and adding (1, 2, 3) gives (1, 12, 3).
    const AffineTransform t = composeTransformWithPose(A, pose);
    EXPECT_NEAR(t.linear[1][0], 2.0, 1e-12); // 2 x (x -> y)
    EXPECT_NEAR(t.translation[0], 1.0, 1e-9);
    EXPECT_NEAR(t.translation[1], 12.0, 1e-9);
}

TEST(SceneCoordinates, GoldenPoseList)
{
    SceneFixture f;
    Scene& s = f.scene;
    // Key frame 0 at the origin; key frame 1 at (100, 0, 0) in the scan,
    // turned a quarter about z, with scale 2.
    f.add();
    const TooN::SIM3<double> camToScan(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, M_PI / 2)),
                                       TooN::makeVector(100.0, 0.0, 0.0), 0.5);
    f.add(camToScan.inverse());
    s.mControlTargetTransform = rigid(0, 0, 0, 0, 0, 50);
    std::ostringstream out;
    out << 1.5;
    // Each line holds a 4x4 matrix row by row: the inverse of the target transform times the
    // camera-to-scan pose, with the translation divided by 10. For frame 1 that is (100, 0, 0 -
    // 50) / 10 = (10, 0, -5), and the rotation keeps its scale of 0.5.
    s.writePoseList(kCoordsTargets, true, 10.0, "scan", out);
    const std::string expected =
        "1.5scan_SensorFrame_00000.jpg,1.0000000 0.0000000 0.0000000 0.0000000 0.0000000 1.0000000 0.0000000 "
        "0.0000000 0.0000000 0.0000000 1.0000000 -5.0000000 0.0000000 0.0000000 0.0000000 1.0000000 \r\n"
        "scan_SensorFrame_00001.jpg,0.0000000 -0.5000000 0.0000000 10.0000000 0.5000000 0.0000000 0.0000000 "
        "0.0000000 0.0000000 0.0000000 0.5000000 -5.0000000 0.0000000 0.0000000 0.0000000 1.0000000 \r\n";
    EXPECT_EQ(out.str(), expected);
    // Had the seven fixed decimals stayed in force, this would print 2.2500000.
    out << 2.25; // the stream's own format is back
    EXPECT_EQ(out.str().substr(out.str().size() - 4), "2.25");

    std::ostringstream shots;
    {
        GuardedValue<SceneHiResShotSet>::WriteAccess set(s.mShared.hiResShots);
        set->shots.emplace_back();
    }
    s.writePoseList(kCoordsGlobal, false, 1.0, "p", shots);
    // With position 0, rfind can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(shots.str().rfind("p_HiResShot_00000.jpg,1.0000000 ", 0), 0u);
}

TEST(SceneCoordinates, SplitKeepsEmptyPieces)
{
    std::vector<std::string> parts{"x"};
    // The pieces are appended, so x stays in front, and the trailing comma adds a last empty
    // piece.
    splitString("a,,b,", ',', parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"x", "a", "", "b", ""}));
}

TEST(SceneScaleBars, DefinitionsWithClampsColoursAndSkippedLines)
{
    SceneFixture f;
    Scene& s = f.scene;
    // Five of the ten data lines give a bar, and the three that name 537,551 give one between
    // them. Values out of range are clamped: 12345678 becomes 9999999, -3 and -40 become 0.
    s.loadScaleBarDefinitions("# bars of the hall\n"
                              "537,551,1200abc\n"
                              "537,551,1200,1,0,0\n"
                              "1,2\n"
                              "x,2,300\n"
                              ",2,300\n"
                              "537,551,1200\r\n"
                              " 531, 532, 2200, 0, 0.75, 0, 0.55\n"
                              "12345678,-3,-40\n"
                              "7,8,9,2,-1,0.5,nan\n"
                              "9,10,1e3,0.1,0.2,0.3,0.4");
    ASSERT_EQ(s.mScaleBars.size(), 5u);
    const auto& pairs = s.mScaleBars.pairs();
    EXPECT_EQ(pairs[0], (brunson::ScaleBarSet::TagPair{537, 551}));
    EXPECT_EQ(pairs[2], (brunson::ScaleBarSet::TagPair{9999999, 0}));
    EXPECT_EQ(s.mScaleBars.acceptedLengths(), (std::vector<float>{1200, 2200, 0, 9, 1000}));
    EXPECT_EQ(s.mScaleBars.nominalLengths(), s.mScaleBars.acceptedLengths());
    const auto& colours = s.mScaleBars.colours();
    const brunson::ScaleBarSet defaults = Scene::defaultScaleBars();
    EXPECT_EQ(colours[0].red, defaults.colours()[0].red);     // first built-in colour
    EXPECT_EQ(colours[1].green, 0.75f);                       // own colour, counter unchanged
    EXPECT_EQ(colours[2].green, defaults.colours()[1].green); // second built-in colour
    EXPECT_EQ(colours[3].blue, defaults.colours()[2].blue);   // "nan" is no number: built-in
    EXPECT_EQ(colours[4].alpha, 0.4f);

    s.loadScaleBarDefinitions("# nothing valid\n1,2,3,4\n");
    EXPECT_EQ(s.mScaleBars.pairs(), defaults.pairs());
    // Loads a different bar first, so that the defaults found after the empty text must have been
    // restored.
    s.loadScaleBarDefinitions("4,5,60\n");
    s.loadScaleBarDefinitions("");
    EXPECT_EQ(s.mScaleBars.pairs(), defaults.pairs());
}

TEST(SceneScaleBars, SizeLimit)
{
    SceneFixture f;
    Scene& s = f.scene;
    std::string text = "4,5,60\n";
    // Pads the text to exactly the limit; the padding forms one long comment line, so the bar
    // before it still loads.
    text.resize(kMaxScaleBarTextBytes, '#');
    s.loadScaleBarDefinitions(text);
    EXPECT_EQ(s.mScaleBars.pairs()[0].first, 4);
    text.push_back('#');
    try {
        s.loadScaleBarDefinitions(text);
        FAIL() << "a text over 1 MiB was accepted";
    } catch (const GSUserException& e) {
        EXPECT_STREQ(e.what(), "File is too large!");
    }
    EXPECT_EQ(s.mScaleBars.pairs()[0].first, 4); // unchanged
}

TEST(SceneScaleBars, FuzzedTextsNeverBreakTheSet)
{
    SceneFixture f;
    // The fixed seed repeats the same texts in each run; the alphabet can form separators,
    // comments, exponents, nan and inf.
    std::mt19937 random(26);
    const std::string alphabet = "0123456789,.-+e #\n\r\tnaifx";
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 200, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        ASSERT_NO_THROW(f.scene.loadScaleBarDefinitions(text)) << text;
        const brunson::ScaleBarSet& bars = f.scene.mScaleBars;
        ASSERT_GT(bars.size(), 0u);
        ASSERT_EQ(bars.colours().size(), bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            ASSERT_GE(bars.pairs()[i].first, 0);
            ASSERT_LE(bars.pairs()[i].second, 9999999);
            const float length = bars.acceptedLengths()[i];
            // Both comparisons must be true, so NaN fails as well. As a float the upper bound is
            // 10000000, because floats of this size are whole numbers.
            ASSERT_TRUE(length >= 0.0f && length <= 9999999.9f) << text;
            const brunson::ScaleBarColor& c = bars.colourOf(i);
            for (float v : {c.red, c.green, c.blue, c.alpha})
                ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << text;
        }
    }
}

} // namespace
