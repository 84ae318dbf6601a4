#pragma once

// The engine-thread resources on their own thread over a synthetic scene,
// linked as the targeting screen's engine.

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/InvokeAndWait.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/targets/TargetsEngineLink.h"

namespace targets_test {

class EngineFixture : public ::testing::Test {
protected:
    void startEngine(int keyFrames, CVD::ImageRef cameraSize)
    {
        testsupport::guiApplication();
        qRegisterMetaType<size_t>("size_t");
        qRegisterMetaType<SceneState>("SceneState");
        qRegisterMetaType<boost::weak_ptr<TarnOperator>>("boost::weak_ptr<TarnOperator>");
        op_ = new TarnOperator();
        testsupport::buildSyntheticScene(scene(), {keyFrames, 10, cameraSize, 1});
        resources_ = new HvGeneralResources();
        resources_->setOperator(op_);
        resources_->moveToThread(&thread_);
        thread_.start();
        TargetsEngineLink::instance().setProvider([this] { return resources_; });
    }
    void TearDown() override
    {
        TargetsEngineLink::instance().setProvider({});
        thread_.quit();
        thread_.wait();
        delete resources_;
    }

    Scene& scene() { return op_->sceneModel(); }
    Quince& keyFrame(int i) { return *scene().mQuinces[static_cast<std::size_t>(i)]; }
    // Announces the scene as the engine does after loading it.
    void announceScene()
    {
        invokeAndWait(resources_, [this] {
            emit resources_->newSceneLoaded(resources_->getOperatorForScene(QString()), SceneState());
        });
        settle();
    }
    // Runs what the engine thread has queued for the GUI thread, after the
    // engine thread has run what was queued for it.
    void settle()
    {
        invokeAndWait(resources_, [] {});
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QThread thread_;
    HvGeneralResources* resources_ = nullptr;
    TarnOperator* op_ = nullptr;
};

} // namespace targets_test
