// The optimisation dialog as a user meets it: the program itself in this
// process (its start-up, main QML, registrations and engine), a scan made
// with the playback camera of the studio with two scale bars' end tags on its
// far wall, and clicks on the window. "Optimise" counts the bars found in the
// scan, "Next" shows them in the scale-bar dialog with their lengths and the
// temperature, and "Next" there optimises the scan with the bars' scale;
// with "Use scale bars" unticked the scan is optimised without them.

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <TooN/TooN.h>
#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "measure/scalebars/ScaleBarEvaluation.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace optimisationdialog {

using programgui::Program;

QString logFile() { return QString::fromStdString(shelltest::homeFolder()) + "/Documents/Orbex/Log/Log.txt"; }

std::vector<std::string> logLinesWith(const std::string& fragment)
{
    std::vector<std::string> lines;
    for (const std::string& text : shelltest::logTexts(logFile()))
        if (text.find(fragment) != std::string::npos)
            lines.push_back(text);
    return lines;
}

// A tag's centre in the scan (mm): the mean over the key frames that hold
// a valid sighting of it; nothing when none does.
std::optional<TooN::Vector<3, double>> tagCentreInScan(const Scene& scan, int tagId)
{
    TooN::Vector<3, double> sum = TooN::Zeros;
    int count = 0;
    for (const Quince* keyFrame : scan.mQuinces) {
        const auto tag = keyFrame->mScanningAprilTags.find(tagId);
        if (tag == keyFrame->mScanningAprilTags.end() || !tag->second.valid)
            continue;
        const std::array<float, 3> c = brunson::tagDetectionCentre(tag->second);
        sum += keyFrame->mInversePose * TooN::makeVector<double>(c[0], c[1], c[2]);
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    return sum / static_cast<double>(count);
}

bool shown(const QQuickItem* item) { return item != nullptr && item->isVisible(); }

// Clicks the shown control labelled `label` (the one on top) at its place
// on the window, after a moment for a new dialog's layout to settle.
bool clickLabelled(const Program& program, const QString& label)
{
    if (!program.waitUntil([&] { return shown(program.itemWithText(label)); }, 15000))
        return false;
    program.settle(500);
    QQuickItem* control = program.itemWithText(label);
    if (!shown(control))
        return false;
    program.click(control);
    return true;
}

// The texts a row shows, left to right.
QStringList shownTexts(QQuickItem* item)
{
    QStringList texts;
    if (!shown(item))
        return texts;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty() && item->childItems().isEmpty())
        texts << text.toString();
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem* a, const QQuickItem* b) {
        return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
    });
    for (QQuickItem* child : children)
        texts << shownTexts(child);
    return texts;
}

// A scan of the studio with its two scale bars, open on the 3D page, and
// "Optimise" clicked: its view once the dialog shows the two bars, else null
// (with a failure).
HvSceneViewItem* optimiseAScanWithTwoScaleBars(const Program& program)
{
    const QString scan = program.sharedScan(programgui::scaleBarStudioScan());
    auto* view = scan.isEmpty() || program.openScan(scan) == nullptr
                     ? nullptr
                     : qobject_cast<HvSceneViewItem*>(program.sceneView());
    if (view == nullptr || view->isProcessed()) {
        ADD_FAILURE() << "no unprocessed scan on the 3D page";
        return nullptr;
    }
    program.waitForLanding();
    if (!clickLabelled(program, "Optimise") ||
        !program.waitUntil([&] { return shown(program.itemWithText("Optimizing may take several minutes.")); }, 10000)) {
        ADD_FAILURE() << "no optimisation dialog";
        return nullptr;
    }
    if (!shown(program.itemWithText("Scale bars found in the scan: 2"))) {
        ADD_FAILURE() << "the dialog does not count two scale bars";
        return nullptr;
    }
    return view;
}

// Waits until the page has the result of the optimisation and its progress
// has gone; false when it did not finish or failed.
bool optimisationFinished(const Program& program)
{
    // The page learns of the result after the engine's scene is marked
    // optimised; the progress ends with the first frame drawn from it.
    if (!program.waitUntil([&] { return !logLinesWith("Post processing finished").empty(); }, 600000))
        return false;
    return !logLinesWith("Post processing finished (1)").empty() &&
           program.waitUntil([&] { return !shown(program.itemWithText("Optimizing scene...")); }, 60000);
}

class OptimisationDialog : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

// The studio with its scale bars scanned to the key frames that show all
// four tags, and saved: the scan the dialog's tests optimise.
TEST_F(OptimisationDialog, TheStudioWithItsScaleBarsIsScannedAndSaved)
{
    const int status = programgui::runProgram(
        [](Program& program) { EXPECT_FALSE(program.publishScan(programgui::scaleBarStudioScan()).isEmpty()); }, 2,
        ORBEX_SCALE_BAR_SEQUENCE_DIR);
    EXPECT_EQ(status, 0);
}

// "Optimise" on a scan of the studio with two scale bars: the dialog counts
// both, "Next" lists them accepted at their 1200 mm with the third bar not
// detected, and "Next" there optimises the scan, showing progress, after
// which the scan measures the bars at their length.
TEST_F(OptimisationDialog, ShowsTheScanScaleBarsAndOptimisesWithThem)
{
    const int status = programgui::runProgram(
        [](Program& program) {
            HvSceneViewItem* view = optimiseAScanWithTwoScaleBars(program);
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(clickLabelled(program, "Next"));

            ASSERT_TRUE(program.waitUntil([&] { return shown(program.itemWithText("Optimization - Brunson Scale Bars")); },
                                          10000))
                << "no scale-bar dialog";
            const QStringList rows[3] = {{"Red-end Bar", "1200.0 mm", "Accepted"},
                                         {"Green-end Bar", "1200.0 mm", "Accepted"},
                                         {"Blue-end Bar", "Undetermined", "Not detected"}};
            for (int bar = 0; bar < 3; ++bar) {
                const std::string name = "barRow" + std::to_string(bar);
                EXPECT_EQ(shownTexts(program.item(name.c_str())), rows[bar]) << name;
            }
            EXPECT_EQ(program.item("temperatureField")->property("text").toString(), "20");

            ASSERT_TRUE(clickLabelled(program, "Next"));
            EXPECT_TRUE(program.waitUntil([&] { return shown(program.itemWithText("Optimizing scene...")); }, 60000))
                << "no progress shown";
            ASSERT_TRUE(optimisationFinished(program)) << "the optimisation did not finish";
            EXPECT_TRUE(view->isProcessed());

            // The optimised scan measures the bars at the lengths they were
            // accepted with: the scale makes their sum exact.
            const boost::shared_ptr<TarnOperator> engine = view->scene().lock();
            ASSERT_TRUE(engine);
            double sum = 0.0;
            for (const auto& [first, second] : {std::pair{537, 551}, std::pair{531, 532}}) {
                const auto a = tagCentreInScan(engine->sceneModel(), first);
                const auto b = tagCentreInScan(engine->sceneModel(), second);
                ASSERT_TRUE(a && b) << "tags " << first << " and " << second;
                const double length = TooN::norm(*b - *a);
                EXPECT_NEAR(length, 1200.0, 12.0) << "tags " << first << " and " << second;
                sum += length;
            }
            EXPECT_NEAR(sum, 2400.0, 0.5);
            EXPECT_EQ(logLinesWith("scale bars give the scale").size(), 1u);
        },
        2, ORBEX_SCALE_BAR_SEQUENCE_DIR);
    EXPECT_EQ(status, 0);
}

// With "Use scale bars" unticked, "Next" optimises at once, and the bars
// leave the scan's scale alone.
TEST_F(OptimisationDialog, UntickedScaleBarsAreNotUsed)
{
    const int status = programgui::runProgram(
        [](Program& program) {
            HvSceneViewItem* view = optimiseAScanWithTwoScaleBars(program);
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(clickLabelled(program, "Use scale bars"));
            EXPECT_FALSE(program.item("useScaleBarsBox")->property("checked").toBool());
            ASSERT_TRUE(clickLabelled(program, "Next"));
            EXPECT_TRUE(program.waitUntil([&] { return shown(program.itemWithText("Optimizing scene...")); }, 60000))
                << "no progress shown";
            EXPECT_FALSE(shown(program.itemWithText("Optimization - Brunson Scale Bars")));
            ASSERT_TRUE(optimisationFinished(program)) << "the optimisation did not finish";
            EXPECT_TRUE(view->isProcessed());
            EXPECT_TRUE(logLinesWith("scale bars give the scale").empty());
        },
        2, ORBEX_SCALE_BAR_SEQUENCE_DIR);
    EXPECT_EQ(status, 0);
}

} // namespace optimisationdialog
