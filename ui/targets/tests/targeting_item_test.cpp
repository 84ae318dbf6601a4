// The targeting item against the real engine-thread resources on their own
// thread, over a small synthetic scene with corners and tags set directly.

#include "ui/targets/HvTargetingItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/TempDir.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/measure/ScaleBarSet.h"
#include "ui/targets/TargetsEngineLink.h"
#include "ui/targets/tests/TargetsEngineFixture.h"

namespace {

// Takes pixels of the colour image; the other fields keep their defaults.
ChessCorner cornerAt(float x, float y)
{
    ChessCorner corner;
    corner.x = x;
    corner.y = y;
    return corner;
}

// Binary mode keeps line endings as written, so that exports can be compared byte for byte. A file
// that cannot be opened reads as an empty string.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds one item over a scene of two key frames. Tests act through the item and then check the
// engine's own data directly.
class TargetingItem : public targets_test::EngineFixture {
protected:
    void SetUp() override
    {
        // Colour and depth at 640 x 480.
        startEngine(2, CVD::ImageRef(1280, 960));
        item_ = std::make_unique<HvTargetingItem>();
    }
    void TearDown() override
    {
        // The item goes first, while the engine it talks to is still running.
        item_.reset();
        EngineFixture::TearDown();
    }

    // Lists the engine's targets in stored order, with a suffix on unsurveyed ones, so one
    // comparison covers names, order and survey state.
    std::vector<std::string> targetNames()
    {
        std::vector<std::string> names;
        for (const ControlTarget& t : op_->controlTargets.targets)
            names.push_back(t.name + (t.isReal ? "" : " (unsurveyed)"));
        return names;
    }

    std::unique_ptr<HvTargetingItem> item_;
};

TEST(TargetingItemWithoutEngine, AFreshItemAnswersItsDefaultsAndSendsNothing)
{
    testsupport::guiApplication();
    // The link is shared by the whole process, so a provider set by an earlier test is removed
    // before the item is created.
    TargetsEngineLink::instance().setProvider({});
    HvTargetingItem item; // no root item yet: no exception into QML
    EXPECT_EQ(item.engine(), nullptr);
    EXPECT_EQ(item.targetFit_RMS(), -1.0f);
    EXPECT_EQ(item.targetFit_errorFlags(), 0);
    EXPECT_FALSE(item.targetFit_mode());
    EXPECT_EQ(item.totalNumberChessCorners(), -1);
    EXPECT_EQ(item.totalNumberAprilTags(), -1);
    EXPECT_EQ(item.numberQuincesAtLeastOneAprilTag(), -1);
    EXPECT_FALSE(item.haveDoneChessCornerDetection());
    EXPECT_FALSE(item.getAprilTagIDsFromScanning().isValid());
    EXPECT_EQ(item.addControlTarget("A", 1, 2, 3, true), -1);
    EXPECT_FALSE(item.loadTargetsFromFile(QUrl::fromLocalFile("/nonexistent"), 1.0f, false, false));
    // This is the value before any scene has arrived; with a scene the item reports 20.0.
    EXPECT_EQ(item.brunsonBarTemperature(), 2.2250738585072014e-308);
    QSignalSpy temperature(&item, &HvTargetingItem::brunsonScaleBarTemperatureChanged);
    // The item takes the new value and announces it, but with no engine to pass it to, the shared
    // correction temperature stays at 20.
    item.setBrunsonBarTemperature(30.0);
    EXPECT_EQ(temperature.count(), 1);
    EXPECT_EQ(brunson::correctionTemperature(), 20.0);
    EXPECT_EQ(item.getScaleBarStatusQML(0), nullptr);
}

TEST_F(TargetingItem, ManualCornersArePlacedInColourPixelsAndTheNearestCornerIsStrictlyInside)
{
    // The pixel values below hold only for this colour size.
    ASSERT_EQ(keyFrame(0).mColor.size(), CVD::ImageRef(640, 480));
    keyFrame(0).mChessCorners.clear();
    // Positions come in as fractions of the image: 0.5 of 640 and of 480 gives pixel (320, 240).
    ASSERT_TRUE(item_->manuallyAddChessCorner(0.5f, 0.5f, 0));
    ASSERT_EQ(keyFrame(0).mChessCorners.size(), 1u);
    EXPECT_FLOAT_EQ(keyFrame(0).mChessCorners[0].x, 320.0f);
    EXPECT_FLOAT_EQ(keyFrame(0).mChessCorners[0].y, 240.0f);
    EXPECT_FALSE(item_->manuallyAddChessCorner(0.5f, 0.5f, 2)) << "k equal to the key-frame count";
    EXPECT_FALSE(item_->manuallyAddChessCorner(0.5f, 0.5f, -1));
    EXPECT_EQ(keyFrame(0).mChessCorners.size(), 1u);

    // The radius is 640 / 32 = 20 pixels, exclusive.
    keyFrame(1).mChessCorners = {cornerAt(100.0f, 100.0f), cornerAt(320.0f + 20.0f, 240.0f)};
    // The other corner, at (100, 100), is about 261 pixels away, so only the second one can decide
    // the result.
    EXPECT_EQ(item_->obtainClosestChessCorner(1, 0.5f, 0.5f), -1) << "20 pixels away";
    keyFrame(1).mChessCorners[1] = cornerAt(320.0f + 19.9f, 240.0f);
    EXPECT_EQ(item_->obtainClosestChessCorner(1, 0.5f, 0.5f), 1) << "19.9 pixels away";
    // Key frames 0 and 1 exist; index 2 is answered with -1, like a search that finds nothing.
    EXPECT_EQ(item_->obtainClosestChessCorner(2, 0.5f, 0.5f), -1);
}

TEST_F(TargetingItem, CountsTakeTheLargerTagSetPerKeyFrame)
{
    for (Quince* q : scene().mQuinces) {
        q->mScanningAprilTags.clear();
        q->mAprilTags2D.clear();
        q->mChessCorners.clear();
    }
    // The ids go in unsorted, while the list and the file below must give them in ascending order.
    for (int id : {4, 9, 2}) {
        ScanningAprilTag tag;
        tag.tagID = id;
        keyFrame(0).mScanningAprilTags[id] = tag;
    }
    for (int id : {4, 5}) {
        AprilTag2DDetection tag;
        tag.tagID = id;
        keyFrame(0).mAprilTags2D[id] = tag;
    }
    keyFrame(1).mChessCorners = {cornerAt(1, 1), cornerAt(2, 2)};
    // Key frame 0 has three scanning tags and two detected ones, and the larger set counts: 3, not
    // the sum 5 nor the four distinct ids. Key frame 1 adds none.
    EXPECT_EQ(item_->totalNumberAprilTags(), 3);
    EXPECT_EQ(item_->numberQuincesAtLeastOneAprilTag(), 1);
    EXPECT_EQ(item_->totalNumberChessCorners(), 2);
    EXPECT_EQ(item_->numberQuincesAtLeastOneChessCorner(), 1);
    EXPECT_TRUE(item_->hasAprilTagsFromScanning());
    EXPECT_EQ(item_->getAprilTagIDsFromScanning().toList(), (QVariantList{2, 4, 9}));

    // Detected tags 4 and 5 become unsurveyed targets; a target named 4
    // exists already and is kept.
    ASSERT_EQ(item_->addControlTarget("4", 1, 2, 3, true), 0);
    // The result counts both detected tags although only 5 adds a row. Ids 2 and 9 were seen by
    // scanning alone and do not become targets.
    EXPECT_EQ(item_->addDetectedAprilTagsAsUnsurveyedTargets(), 2);
    EXPECT_EQ(targetNames(), (std::vector<std::string>{"4", "5 (unsurveyed)"}));
    EXPECT_EQ(item_->findControlTarget("5"), 1);
    // Names are compared exactly; a trailing space is not trimmed.
    EXPECT_EQ(item_->findControlTarget("5 "), -1);

    testsupport::TempDir dir;
    // The separator follows every id, the last one included.
    ASSERT_TRUE(item_->saveScannedAprilTagIDsToFile(QString::fromStdString(dir.file("ids.txt")), ","));
    EXPECT_EQ(readWhole(dir.file("ids.txt")), "2,4,9,");
}

// The queued refresh of the fit figures runs before a handler of the direct
// signal: the handler reads the figures of the fit that just finished.
TEST_F(TargetingItem, AFitHandlerReadsTheNewFigures)
{
    ASSERT_EQ(item_->targetFit_errorFlags(), 0);
    ASSERT_EQ(item_->addControlTarget("CP1", 1, 2, 3, true), 0);
    // Stays at -1 if the handler never runs, which tells that apart from a fit without error
    // flags.
    int flagsSeen = -1;
    QObject::connect(item_.get(), &HvTargetingItem::targetFitHasFinished, item_.get(),
                     [&](bool) { flagsSeen = item_->targetFit_errorFlags(); }, Qt::QueuedConnection);
    QSignalSpy figures(item_.get(), &HvTargetingItem::fitMetaDataChanged);
    item_->fitControlTargets(false, true);
    // Waits for the fit and delivers the queued events. The handler refers to a local variable, so
    // it has to run before the test ends.
    settle();
    EXPECT_EQ(figures.count(), 1);
    EXPECT_EQ(flagsSeen, TargetFitMetaData::kTooFewMatches) << "one target cannot be fitted";
}

TEST_F(TargetingItem, TargetFileImportUnderEitherLocaleAndExportReadsBack)
{
    testsupport::TempDir dir;
    // The lines mix cases on purpose: a carriage return, a distance ahead of the targets it names,
    // a capital in the prefix, an underscore in an ordinary name, tabs as separators and a name
    // beyond ASCII.
    std::ofstream(dir.file("in.txt"), std::ios::binary)
        << "distance,unsurveyed_7,unsurveyed_8,2.5\r\n"
           "CP1,1000.5,2000.25,15\n"
           "Unsurveyed_7,0,0,0\n"
           "unsurveyed_8,1,0,0\n"
           "CP_7,1,2,3\n"
           "T9\t1\t2\t3\n"
           "Punkt_\xc3\x9c" "1,1,1,1\n";
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(dir.file("in.txt")));
    for (bool german : {false, true}) {
        // Filled only in the second pass and destroyed at the end of it, so reading back after the
        // loop runs without it.
        std::optional<testsupport::CommaDecimalLocale> locale;
        if (german) {
            locale.emplace();
            ASSERT_TRUE(locale->active()) << locale->problem();
        }
        // Each pass starts from an empty list, so that names and distances are those of this
        // import alone.
        item_->clearAllControlTargetsAndAssociations();
        ASSERT_TRUE(item_->loadTargetsFromFile(url, 1000.0f, false, true));
        // The prefix is dropped in either case and becomes the survey state, while the line
        // separated by tabs gives no target. The last literal is split because a hex escape would
        // otherwise swallow the digit 1.
        EXPECT_EQ(targetNames(), (std::vector<std::string>{"CP1", "7 (unsurveyed)", "8 (unsurveyed)", "CP_7",
                                                           "Punkt_\xc3\x9c" "1"}));
        const ControlTarget& cp1 = op_->controlTargets.targets[0];
        // The factor 1000 applies to every coordinate: 1000.5 becomes 1000500. If the comma locale
        // reached the parser, the fraction would be lost.
        EXPECT_EQ(cp1.position, (std::array<double, 3>{1000500.0, 2000250.0, 15000.0})) << "German: " << german;
        ASSERT_EQ(op_->controlTargets.distances.size(), 1u);
        EXPECT_FLOAT_EQ(op_->controlTargets.distances[0].distance, 2500.0f);

        const QString out = QString::fromStdString(dir.file("out.txt"));
        // The factor 0.001 undoes the import's 1000, so the file carries the original figures
        // again.
        ASSERT_TRUE(item_->saveTargetsToFile(out, 0.001, false));
        // The 26 characters cover the first line and the start of the second: a decimal point
        // under both locales, a plain newline, and the prefix written back for unsurveyed targets.
        EXPECT_EQ(readWhole(dir.file("out.txt")).substr(0, 26), "CP1,1000.5,2000.25,15\nunsu") << "German: " << german;
    }
    // Read back: the same targets.
    const auto before = op_->controlTargets.targets;
    // The list saved above is a copy, so clearing the engine's list leaves it intact for the
    // comparison.
    item_->clearAllControlTargetsAndAssociations();
    ASSERT_TRUE(item_->loadTargetsFromFile(QUrl::fromLocalFile(QString::fromStdString(dir.file("out.txt"))), 1000.0f,
                                           false, false));
    // Stops the test on a size mismatch, since the loop indexes both lists.
    ASSERT_EQ(op_->controlTargets.targets.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(op_->controlTargets.targets[i].name, before[i].name);
        EXPECT_EQ(op_->controlTargets.targets[i].position, before[i].position);
    }

    // Nothing to export: false and no file.
    item_->clearAllControlTargetsAndAssociations();
    EXPECT_FALSE(item_->saveTargetsToFile(QString::fromStdString(dir.file("none.txt")), 1.0, false));
    EXPECT_FALSE(std::ifstream(dir.file("none.txt")).good());
}

// Once the engine has dropped the scan, queries answer as without a scene
// and requests give their failure values (the engine slot's exception stays
// on the engine thread).
TEST_F(TargetingItem, AGoneSceneGivesTheNoSceneAnswers)
{
    // Shows that the item did answer from the scene, so that the -1 below comes from its removal.
    ASSERT_EQ(item_->totalNumberChessCorners(), static_cast<int>(keyFrame(0).mChessCorners.size() +
                                                                 keyFrame(1).mChessCorners.size()));
    invokeAndWait(resources_, [this] { resources_->discardPrincipalScene(); });
    settle();
    EXPECT_EQ(item_->totalNumberChessCorners(), -1);
    EXPECT_EQ(item_->findControlTarget("A"), -1);
    EXPECT_EQ(item_->obtainClosestChessCorner(0, 0.5f, 0.5f), -1);
    EXPECT_FALSE(item_->manuallyAddChessCorner(0.5f, 0.5f, 0));
    EXPECT_EQ(item_->addControlTarget("A", 1, 2, 3, true), -1);
    EXPECT_FALSE(item_->loadTargetsFromFile(QUrl::fromLocalFile("/nonexistent.txt"), 1.0f, false, false));
    testsupport::TempDir dir;
    EXPECT_FALSE(item_->saveTargetsToFile(QString::fromStdString(dir.file("t.txt")), 1.0, false));
    EXPECT_FALSE(item_->saveScannedAprilTagIDsToFile(QString::fromStdString(dir.file("ids.txt")), ","));
    // This call returns a number of tags, so its answer without a scene is 0 and not -1.
    EXPECT_EQ(item_->addDetectedAprilTagsAsUnsurveyedTargets(), 0);
}

TEST_F(TargetingItem, NamesTheFileCannotCarryAreRefused)
{
    // The names are empty or contain a comma, a space, a tab or a control character.
    for (const char* name : {"", "A,B", "A B", "A\tB", "A\x01"})
        EXPECT_EQ(item_->addControlTarget(QString::fromUtf8(name), 1, 2, 3, true), -1) << name;
    ASSERT_EQ(item_->addControlTarget("A", 1, 2, 3, true), 0);
    // A refused rename leaves the target as it was: the next call still finds it as A, at index 0.
    EXPECT_EQ(item_->changeControlTarget("A", "A,B", 1, 2, 3, true), -1);
    // Letters beyond ASCII are accepted.
    EXPECT_EQ(item_->changeControlTarget("A", QString::fromUtf8("Ä"), 1, 2, 3, true), 0);
}

TEST_F(TargetingItem, ScaleBarsFollowTheEngineAndTheTemperature)
{
    // Lets the announcement of the new scene arrive before the list is counted.
    settle();
    const int bars = item_->getScaleBarStatusQMLCount();
    ASSERT_EQ(static_cast<std::size_t>(bars), scene().mScaleBars.size()) << "a new scene rebuilds the list";
    ASSERT_GT(bars, 0);
    EXPECT_EQ(item_->getScaleBarStatusQML(-1), nullptr);
    EXPECT_EQ(item_->getScaleBarStatusQML(bars), nullptr);
    EXPECT_EQ(item_->brunsonBarTemperature(), 20.0);
    const QVector<qreal> lengths = item_->acceptedBrunsonLengths();
    ASSERT_FALSE(lengths.isEmpty());

    // Bar 0 gets a length from the user; the list follows the engine's
    // announcement, and the corrected length the temperature.
    scene().mScaleBars.editBarAt(0, [](brunson::ScaleBar& bar) { bar.setAcceptedLength(-1.0); });
    // The bar starts without an accepted length, so the user-set status seen below can only come
    // from this call.
    ASSERT_TRUE(item_->setBrunsonScaleAcceptedLength(0, 0));
    EXPECT_FALSE(item_->setBrunsonScaleAcceptedLength(3, 0));
    EXPECT_FALSE(item_->setBrunsonScaleAcceptedLength(-1, 0));
    settle();
    ASSERT_EQ(item_->getScaleBarStatusQMLCount(), bars);
    // The entry is fetched anew after each settle, because the list may have been rebuilt and an
    // old pointer may no longer be valid.
    EXPECT_EQ(item_->getScaleBarStatusQML(0)->acceptanceStatus(), brunson::BAR_USER_SET);
    EXPECT_GE(item_->numValidBrunsonScaleBars(), 1);

    scene().mScaleBars.editBarAt(0, [](brunson::ScaleBar& bar) { bar.setAcceptedLength(1000.0); });
    item_->setBrunsonBarTemperature(30.0);
    settle();
    // Ten degrees above 20 add 0.236 to a length of 1000, which is 23.6 millionths per degree.
    EXPECT_NEAR(item_->getScaleBarStatusQML(0)->correctedLength(), 1000.236, 1e-9);
    // The correction temperature is shared by the process, so it goes back to 20 for the tests
    // that follow.
    item_->setBrunsonBarTemperature(20.0);
    settle();
    EXPECT_TRUE(item_->removeBrunsonScaleAcceptedLength(0));
    settle();
    EXPECT_EQ(item_->getScaleBarStatusQML(0)->acceptanceStatus(), brunson::BAR_NOT_ACCEPTED);
}

} // namespace
