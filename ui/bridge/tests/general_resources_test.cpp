/*
 * Checks the scene, surface, file-name, progress and matrix functions behind the interface without
 * a window or a running engine thread. Scenes are built by a small helper that names an operator's
 * scene model, then handed to a resources object, which owns them from there. The tests watch that
 * ownership through weak pointers and count signals with lambdas that run during the emitting
 * call. The time zone is process-wide state, so the tests that expect formatted times set it
 * first.
 */
#include "ui/bridge/HvGeneralResources.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "scene/Scene.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace {

// Throws instead of returning null, so an operator without a scene model fails the test at this
// point rather than through a null reference.
Scene& sceneOf(TarnOperator& op)
{
    Scene* scene = engine::sceneOf(op.scene());
    if (scene == nullptr)
        throw std::logic_error("engine object without a scene model");
    return *scene;
}

// Returns an owning raw pointer: the caller must pass it on to a resources object.
TarnOperator* namedOperator(const std::string& name)
{
    auto* op = new TarnOperator();
    sceneOf(*op).mName = name;
    return op;
}

// There is no destructor: UTC stays in force after the object is gone.
class FixedTimeZone {
public:
    FixedTimeZone()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST(GeneralResources, FileNameTimestampsUseLocalTime)
{
    FixedTimeZone utc;
    // 2019-11-16 10:00:00 UTC
    EXPECT_EQ(formatTimestampForFileName(1573898400), "2019_11_16__10_00_00");
    EXPECT_EQ(makeDefaultSceneFileName(1573898400), "2019_11_16__10_00_00.hv");
    // POSIX offsets count westwards, so CET-1 is one hour ahead of UTC and 10:00 becomes 11:00.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(formatTimestampForFileName(1573898400), "2019_11_16__11_00_00");
    setenv("TZ", "UTC", 1);
    tzset();
}

TEST(GeneralResources, OperatorForSceneByName)
{
    HvGeneralResources resources;
    EXPECT_FALSE(resources.hasScene());
    // With no scene held, even the empty name gives an expired pointer; once one is installed, the
    // empty name stands for whichever scene is current.
    EXPECT_TRUE(resources.getOperatorForScene("").expired());
    EXPECT_TRUE(resources.getOperatorForScene("Stairwell").expired());
    EXPECT_EQ(resources.getSceneName(), "");

    int changes = 0;
    QObject::connect(&resources, &HvGeneralResources::sceneHasChanged, [&](boost::weak_ptr<TarnOperator> p) {
        ++changes;
        EXPECT_FALSE(p.expired());
    });
    // A name beyond ASCII: both sides are UTF-8, so it is found.
    TarnOperator* op = namedOperator("Treppe \xc3\xbc" "ber Hof");
    resources.setOperator(op);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(resources.hasScene());

    struct Case {
        QString name;
        bool found;
    };
    // The literals break after \xbc because the following b and e are hex digits and would join
    // the escape. Read as Latin-1, the two bytes become two characters, so the name no longer
    // matches; "Treppe" shows that a prefix is not enough.
    const Case cases[] = {
        {"", true},
        {QString::fromUtf8("Treppe \xc3\xbc" "ber Hof"), true},
        {"Treppe", false},
        {QString::fromLatin1("Treppe \xc3\xbc" "ber Hof"), false},
    };
    for (const Case& c : cases) {
        const auto weak = resources.getOperatorForScene(c.name);
        EXPECT_EQ(!weak.expired(), c.found) << c.name.toStdString();
        if (c.found) {
            EXPECT_EQ(weak.lock().get(), op);
        }
    }
    EXPECT_EQ(resources.getSceneName(), "Treppe \xc3\xbc" "ber Hof");

    // Installing the scene that is already owned changes nothing.
    resources.setOperator(op);
    EXPECT_EQ(changes, 1);

    // A replacement releases the previous scene: weak pointers to it expire.
    const auto oldWeak = resources.getOperatorForScene("");
    // The old weak pointer must be taken before this call, since the empty name afterwards finds
    // the new scene.
    resources.setOperator(namedOperator("Next"));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(oldWeak.expired());
    EXPECT_FALSE(resources.getOperatorForScene("Next").expired());
}

TEST(GeneralResources, SecondSurfaceIsAnInternalError)
{
    HvGeneralResources resources;
    // Only a non-null value is needed; no surface exists at this address, so it must not be
    // dereferenced.
    auto* first = reinterpret_cast<QOffscreenSurface*>(0x10);
    resources.setSurface(first);
    // Even the same pointer is refused, unlike a repeated setOperator, which is ignored.
    EXPECT_ANY_THROW(resources.setSurface(first));
}

TEST(GeneralResources, FinishedScanIsOwnedAndNamed)
{
    FixedTimeZone utc;
    HvGeneralResources resources;
    const QString dataFolder = QDir::tempPath() + "/orbex-data-folder-test/";
    HvGeneralResources::setDataFolderProvider([&] { return dataFolder; });

    // A fresh scan without key frames, no location: named in the data folder.
    TarnOperator* fresh = namedOperator("Scene");
    sceneOf(*fresh).mCreationTime = 1573898400;
    resources.setNewSceneToOwn(fresh, QString());
    EXPECT_EQ(resources.getSceneName(), (dataFolder + "2019_11_16__10_00_00.hv").toStdString());

    // A fresh scan with a location is named there.
    TarnOperator* located = namedOperator("Scene");
    // One second later than the first scan, so a name left over from it cannot pass.
    sceneOf(*located).mCreationTime = 1573898401;
    resources.setNewSceneToOwn(located, "/scans/site");
    EXPECT_EQ(resources.getSceneName(), "/scans/site/2019_11_16__10_00_01.hv");

    // An appended scan keeps its name, and owning it again emits nothing.
    TarnOperator* appended = namedOperator("/scans/site/earlier.hv");
    resources.setNewSceneToOwn(appended, "/elsewhere");
    EXPECT_EQ(resources.getSceneName(), "/scans/site/earlier.hv");
    int changes = 0;
    QObject::connect(&resources, &HvGeneralResources::sceneHasChanged, [&] { ++changes; });
    resources.setNewSceneToOwn(appended, QString());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(resources.getOperatorForScene("").lock().get(), appended);
}

TEST(GeneralResources, EveryProgressUpdateIsRelayedAsExternalProgress)
{
    HvGeneralResources resources;
    std::vector<std::pair<float, int>> relayed;
    QObject::connect(&resources, &HvGeneralResources::externalProgress,
                     [&](float p, BusyProgressReason r) { relayed.emplace_back(p, r); });
    emit resources.updateProgress(0.25f, 2);
    // No start was announced for either reason, yet both are relayed. 0.25 and 1.0 are exact in
    // binary, so the pairs can be compared for equality.
    emit resources.updateProgress(1.0f, 9);
    ASSERT_EQ(relayed.size(), 2u);
    EXPECT_EQ(relayed[0], std::make_pair(0.25f, 2));
    EXPECT_EQ(relayed[1], std::make_pair(1.0f, 9));
}

} // namespace

namespace {

// The scene view's matrices arrive column-major; the engine gets rows, with
// the translation of a pose as the last element of rows 0 to 2.
TEST(GeneralResources, ViewMatricesReachTheEngineAsRows)
{
    QMatrix4x4 pose;
    pose.scale(2.0f);
    pose.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    // Set last, because scale and rotate multiply from the right and setting the column directly
    // keeps the translation unscaled.
    pose.setColumn(3, QVector4D(10.0f, 20.0f, 30.0f, 1.0f));
    const TooN::Matrix<4, 4, double> rows = rowMajorMatrix(pose);
    EXPECT_DOUBLE_EQ(rows(0, 3), 10.0);
    EXPECT_DOUBLE_EQ(rows(1, 3), 20.0);
    EXPECT_DOUBLE_EQ(rows(2, 3), 30.0);
    // Twice -sin 90° is -2; a transposed matrix would give +2 here.
    EXPECT_NEAR(rows(0, 1), -2.0, 1e-6);

    const TooN::SIM3<double> similarity = similarityFromMatrix(pose);
    EXPECT_NEAR(similarity.get_scale(), 2.0, 1e-6);
    // The rotation takes (1, 0, 0) to (0, 1, 0), the scale makes it (0, 2, 0), and the translation
    // gives (10, 22, 30).
    const TooN::Vector<3, double> moved = similarity * TooN::makeVector(1.0, 0.0, 0.0);
    EXPECT_NEAR(moved[0], 10.0, 1e-5);
    EXPECT_NEAR(moved[1], 22.0, 1e-5);
    EXPECT_NEAR(moved[2], 30.0, 1e-5);
}

} // namespace
