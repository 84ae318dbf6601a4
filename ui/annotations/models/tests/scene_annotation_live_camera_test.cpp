// The annotation list over the real scene view item: an annotation keeps the
// camera the user saw it from, which is the view's live camera.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

// Sends the view to a known pose, lets the model store it in row 0, and compares the stored pose
// with the one sent.
TEST(SceneAnnotationLiveCamera, AnAnnotationKeepsTheCameraOfTheViewItWasSeenIn)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    HvSceneViewItem item;
    auto engine = boost::make_shared<TarnOperator>();
    item.onFileLoaded(engine, SceneState{});
    {
        // The inner scope gives the write access back before the model works on the list.
        GuardedValue<SceneAnnotationSet>::WriteAccess set(engine->sceneModel().mShared.annotations);
        set->annotations.push_back(std::make_shared<SceneAnnotation>());
    }
    SceneAnnotationModel model;
    model.setSceneVI(&item);
    // A turn of 0.5 rad about z and a shift of (1, 2, 3).
    const TooN::SE3<double> seenFrom(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, 0.5)),
                                     TooN::makeVector(1.0, 2.0, 3.0));
    item.flyToPoseAndCoi(seenFrom, 750.0, 0);
    model.setAnnotationCameraPose(0);
    GuardedValue<SceneAnnotationSet>::ReadAccess set(engine->sceneModel().mShared.annotations);
    const SceneAnnotation& annotation = *set->annotations.at(0);
    // Equal poses multiply to the identity, whose logarithm is zero, so this one norm covers
    // rotation and translation together.
    EXPECT_LT(TooN::norm((annotation.cameraPose * seenFrom.inverse()).ln()), 1e-9);
    EXPECT_EQ(annotation.cameraPoseDistance, 750.0f);
}

} // namespace
