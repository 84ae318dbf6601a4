// Crop as a user meets it on the 3D page, before and after Optimise: the
// program itself on the studio scanned with the playback camera, a kept
// rectangle dragged over the view's left half, Apply and Done; what is
// checked is where the points of the page's PLY export lie in the view the
// rectangle was drawn in.

#include <QMatrix4x4>
#include <QQuickItem>
#include <QVector4D>

#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/PageSteps.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "testsupport/Display.h"

// Helpers in a namespace of their own: the test files of this folder are
// compiled together.
namespace croptest {

using namespace pagesteps;

// How the points of a cloud lie in a view: in front of it within the
// rectangle (a few pixels' margin), or elsewhere.
struct InTheRectangle {
    long inside = 0;
    long outside = 0;
};

InTheRectangle whereInTheView(const Cloud& cloud, const QMatrix4x4& sceneToView, const ViewRectangle& r,
                              double margin)
{
    InTheRectangle counts;
    for (const Vec3& p : cloud.points) {
        const QVector4D v = sceneToView * QVector4D(float(p[0]), float(p[1]), float(p[2]), 1.0f);
        const bool inFront = v.z() > 0.0f && v.w() != 0.0f;
        const double x = inFront ? v.x() / v.w() : -1e9, y = inFront ? v.y() / v.w() : -1e9;
        const bool inside = x >= r.left - margin && x <= r.right + margin && y >= r.top - margin &&
                            y <= r.bottom + margin;
        ++(inside ? counts.inside : counts.outside);
    }
    return counts;
}

// From Home: the whole scan exported, a crop keeping the view's left half,
// the kept scan exported. What the rectangle covered is kept, and nothing
// else.
void expectTheCropKeepsTheRectangle(const Program& program, const QString& name)
{
    auto* view = qobject_cast<QQuickItem*>(program.sceneView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(clickNamed(program, "homeIcon"));
    ASSERT_TRUE(program.waitForLanding());
    const QMatrix4x4 sceneToView = view->property("sceneViewMatrix").value<QMatrix4x4>();
    const Cloud whole = readPly(exportPly(program, name + "-whole"));
    ViewRectangle kept;
    ASSERT_NO_FATAL_FAILURE(cropKeeping(program, 0.5, &kept));
    ASSERT_EQ(view->property("sceneViewMatrix").value<QMatrix4x4>(), sceneToView) << "the view moved";
    const Cloud cropped = readPly(exportPly(program, name + "-cropped"));

    const InTheRectangle before = whereInTheView(whole, sceneToView, kept, 0.0);
    const InTheRectangle after = whereInTheView(cropped, sceneToView, kept, 3.0);
    std::cout << "[ crop " << name.toStdString() << " ] " << whole.points.size() << " points, " << before.inside
              << " in the rectangle; kept " << cropped.points.size() << ", " << after.outside << " of them outside"
              << std::endl;
    ASSERT_GT(before.inside, 10000) << "the rectangle covers too little of the scan";
    ASSERT_GT(before.outside, 10000) << "the rectangle covers the whole scan";
    EXPECT_LE(after.outside, long(cropped.points.size()) / 100) << "the crop kept points outside the rectangle";
    EXPECT_GE(after.inside, before.inside * 8 / 10) << "the crop lost points inside the rectangle";
}

class CropInTheWindow : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

} // namespace croptest

using croptest::CropInTheWindow;

// The studio scan cropped as it was saved, then opened again, optimised and
// cropped with the same rectangle: both times the export holds the points
// the rectangle covered, and only those.
TEST_F(CropInTheWindow, AKeptRectangleKeepsWhatItCoversBeforeAndAfterOptimise)
{
    namespace c = croptest;
    const int status = programgui::runProgram([&](programgui::Program& program) {
        const QString scan = program.sharedScan(programgui::studioScan());
        ASSERT_FALSE(scan.isEmpty());
        ASSERT_NE(program.openScan(scan), nullptr);
        {
            SCOPED_TRACE("as scanned");
            ASSERT_NO_FATAL_FAILURE(c::expectTheCropKeepsTheRectangle(program, "scan"));
        }
        ASSERT_TRUE(c::clickNamed(program, "backToGalleryIcon"));
        ASSERT_NO_FATAL_FAILURE(c::answerUnsavedChanges(program, "Leave Without Saving"));
        ASSERT_TRUE(c::clickNamed(program, "galleryTile")) << "the gallery shows no tile of the scan";
        ASSERT_NE(program.waitForShownScan(), nullptr) << "the gallery's tile did not open the scan";
        ASSERT_NO_FATAL_FAILURE(c::optimise(program));
        SCOPED_TRACE("optimised");
        ASSERT_NO_FATAL_FAILURE(c::expectTheCropKeepsTheRectangle(program, "optimised"));
    });
    EXPECT_EQ(status, 0);
}
