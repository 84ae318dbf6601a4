/*
 * Plays both sides that a design-compare handler talks to and gives its tests an event loop. The
 * view records what is invoked on it, and the service answers from public fields that a test sets
 * beforehand. A models request can be parked on a condition variable, so a test can look at the
 * state in between and then let it finish. Call application() before waitFor(), which runs the
 * events that carry results back.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QVector3D>

#include <TooN/se3.h>

#include "ui/design/workflow/DesignServiceClient.h"

// A scene view as the design-compare handler sees it: the invokable methods
// it calls, recorded, and the signals it listens to.
class FakeView : public QObject {
    Q_OBJECT
public:
    // No call has arrived while this is still -1; a blend factor of 0 can therefore be told from
    // none.
    float blend = -1.0f;
    bool picking = false;
    bool active = false;
    int rerenders = 0;
    int flights = 0;

    Q_INVOKABLE void setDesignBlendFactor(float factor) { blend = factor; }
    Q_INVOKABLE void setIsPickingDesignCompare(bool on) { picking = on; }
    Q_INVOKABLE void makeDirtyForceRerender() { ++rerenders; }
    Q_INVOKABLE void setActive(bool on) { active = on; }
    Q_INVOKABLE void flyToPoseAndCoi(TooN::SE3<double>, double, int) { ++flights; }

signals:
    void designCSYChanged();
    void haveSamplePosition(QVector3D pointInSceneCoords, int currentSceneInteractionPurpose);
    void sceneLoadingDone();
};

// The design service, scripted: signed in or not, its projects and models,
// and a models request that can be held until the test lets it go.
class FakeServiceClient : public DesignServiceClient {
    Q_OBJECT
public:
    bool signedIn = false;
    bool projectsFail = false;
    std::vector<AssembleProject> projects{{"Site", 7}};
    std::vector<AssembleModel> models{{"Pipes", 11, 12}};
    QString user = "u";
    // A getModels() call that finds this true blocks its thread until release().
    bool holdModels = false;
    int uploads = 0;
    bool downloadWorks = false;
    QByteArray geometry;

    // Clears the flag under the mutex getModels() waits on, so the wake-up cannot fall between its
    // check and its sleep. Call it from a thread other than the blocked one.
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdModels = false;
        wake_.notify_all();
    }

    void setUsernameAndPassword(const QString& u, const QString&) override { user = u; }
    void setServerURLAndAppName(const QString&, const QString&) override {}
    QString serverUrl() const override { return "https://127.0.0.1:1"; }
    QString appName() const override { return "hal-vane"; }
    QString userName() const override { return user; }
    bool isAuthenticated() const override { return signedIn; }
    // Only announces a change: signedIn stays as the test left it, so set it first to play a
    // successful sign-in.
    void authenticate() override { emit isAuthenticatedChanged(); }
    // Fills the list even when it reports failure.
    bool getProjects(std::vector<AssembleProject>& out) override
    {
        out = projects;
        return !projectsFail;
    }
    bool getModels(int, std::vector<AssembleModel>& out) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return !holdModels; });
        out = models;
        return true;
    }
    bool getModelData(int, QByteArray& data) override
    {
        data = geometry;
        return downloadWorks;
    }
    bool uploadHVFileToAssemble(const QString&, int) override
    {
        ++uploads;
        return true;
    }
    float progress() const override { return 0.0f; }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
};

namespace designtest {

// The tests' event loop: one application object for the whole program.
inline QCoreApplication& application()
{
    // Static because QCoreApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "design_compare_handler_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    return *QCoreApplication::instance();
}

// Tests the condition before the clock, so one that already holds succeeds without running any
// event.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace designtest
