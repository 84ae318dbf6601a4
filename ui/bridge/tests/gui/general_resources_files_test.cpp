// Loading, saving, exporting and image fetches of the engine-thread resources,
// run on the test's thread with an offscreen GL context current (loading
// uploads depth). Time zone UTC, home and data folders temporary.

#include "ui/bridge/HvGeneralResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include <algorithm>
#include <cstring>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "testsupport/GlContext.h"
#include "testsupport/TempDir.h"
#include "testsupport/TemporaryHome.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/align/DenseAlignmentTerm.h"
#include "tracking/align/KeyFrameWarpHook.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "ui/bridge/tests/ExceptionCatcher.h"
#include "ui/files/UnfinishedScanCopies.h"

namespace {

const auto* const home = ::testing::AddGlobalTestEnvironment(new testsupport::TemporaryHome("ui_bridge_gui_tests"));

constexpr std::time_t kCreated = 1573898400;  // 2019-11-16 10:00:00 UTC

Scene& sceneOf(TarnOperator& op)
{
    return *engine::sceneOf(op.scene());
}

std::string contents(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

class GeneralResourcesFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        qRegisterMetaType<BusyProgressReason>("BusyProgressReason");
        gl_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(gl_->valid());
        data_ = QString::fromStdString(root_.path()) + "/Orbex/Data/";
        shared_ = data_ + "Shared/";
        QDir().mkpath(shared_);
        HvGeneralResources::setDataFolderProvider([this] { return data_; });
        HvGeneralResources::setSharedDataFolderProvider([this] { return shared_; });
        // What the engine's start-up installs: post-processing warps key
        // frames into each other, re-derives their images and aligns them
        // densely.
        installKeyFrameWarp();
        engine::installKeyFrameRederivation();
        installDenseAlignmentTerm();
    }
    void TearDown() override
    {
        resources_.reset();
    }

    // A scan of three key frames owned by the resources, named `name`.
    TarnOperator* ownScan(const std::string& name, std::uint8_t kind = 0)
    {
        auto* op = new TarnOperator();
        testsupport::buildSyntheticScene(sceneOf(*op), {3, 10, CVD::ImageRef(32, 24), 1});
        sceneOf(*op).mName = name;
        sceneOf(*op).mCreationTime = kCreated;
        op->saveKind = kind;
        op->setSceneModified(true);
        resources_->setOperator(op);
        return op;
    }

    testsupport::TempDir root_;
    QString data_;
    QString shared_;
    std::unique_ptr<testsupport::OffscreenGlContext> gl_;
    ExceptionCatcher catcher_;
    std::unique_ptr<HvGeneralResources> resources_ = std::make_unique<HvGeneralResources>();
};

TEST_F(GeneralResourcesFiles, NewAndAppendedScansSaveThroughTheAutosaveFolder)
{
    const QString ownPath = data_ + "2019_11_16__10_00_00.hv";
    TarnOperator* op = ownScan(ownPath.toStdString(), 1);
    QSignalSpy saved(resources_.get(), &HvGeneralResources::savedScene);
    QSignalSpy failed(resources_.get(), &HvGeneralResources::errorWritingSceneToFile);

    // A new scan: written as <Autosave>/<created>_raw.hv, copied to its own name.
    const QString autosaveFolder = QDir::cleanPath(data_ + "/../Autosave");
    EXPECT_EQ(HvGeneralResources::autosaveFolder(), autosaveFolder);
    ASSERT_TRUE(resources_->saveScene(OutputTransformGlobal, SerializeHv));
    const QString raw = autosaveFolder + "/2019_11_16__10_00_00_raw.hv";
    ASSERT_TRUE(QFileInfo::exists(raw));
    ASSERT_TRUE(QFileInfo::exists(ownPath));
    EXPECT_EQ(contents(raw), contents(ownPath));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][0].toString(), ownPath);
    EXPECT_EQ(failed.size(), 0);
    EXPECT_FALSE(op->isSceneModified());
    EXPECT_EQ(op->saveKind, 0);

    // An appended scan: <created>_app_<now>_raw.hv, not copied, no savedScene.
    op->saveKind = 2;
    op->setSceneModified(true);
    ASSERT_TRUE(resources_->saveScene(OutputTransformGlobal, SerializeHv));
    const QStringList appended =
        QDir(autosaveFolder).entryList({"2019_11_16__10_00_00_app_????_??_??__??_??_??_raw.hv"}, QDir::Files);
    EXPECT_EQ(appended.size(), 1) << appended.join(",").toStdString();
    EXPECT_EQ(saved.size(), 1);
    EXPECT_TRUE(op->isSceneModified());
    EXPECT_EQ(op->saveKind, 0);

    // A new scan whose own name is taken: the file there is never overwritten,
    // the save reports an error and fails, the autosave and the unsaved state stay.
    std::filesystem::remove(raw.toStdString());
    const std::string before = contents(ownPath);
    op->saveKind = 1;
    EXPECT_FALSE(resources_->saveScene(OutputTransformGlobal, SerializeHv));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(saved.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(raw));
    EXPECT_EQ(contents(ownPath), before);
    EXPECT_TRUE(op->isSceneModified());
    EXPECT_EQ(op->saveKind, 1) << "a later save must not write over the file in the way";
}

// The program dies while a new scan is copied from its automatic save into
// the data folder (an injected failure at the copy): the data folder holds
// no part of the scan, and what the next start looks at names the scan and
// its place. A copy that finishes leaves nothing to offer.
TEST_F(GeneralResourcesFiles, ANewScanWhoseCopyIntoTheDataFolderDiesIsLeftToBeOfferedBack)
{
    const QString ownPath = data_ + "2019_11_16__10_00_00.hv";
    TarnOperator* op = ownScan(ownPath.toStdString(), 1);
    QSignalSpy failed(resources_.get(), &HvGeneralResources::errorWritingSceneToFile);
    scancopy::setPartWayHook([] { throw std::runtime_error("the program ends here"); });
    EXPECT_FALSE(resources_->saveScene(OutputTransformGlobal, SerializeHv));
    scancopy::setPartWayHook(nullptr);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(ownPath));
    const QString raw = HvGeneralResources::autosaveFolder() + "/2019_11_16__10_00_00_raw.hv";
    const std::vector<scancopy::UnfinishedCopy> unfinished =
        scancopy::unfinishedCopies(HvGeneralResources::autosaveFolder());
    ASSERT_EQ(unfinished.size(), 1u);
    EXPECT_EQ(unfinished[0].autosave, raw);
    EXPECT_EQ(unfinished[0].target, ownPath);

    ASSERT_TRUE(resources_->saveScene(OutputTransformGlobal, SerializeHv));
    EXPECT_EQ(contents(raw), contents(ownPath));
    EXPECT_TRUE(scancopy::unfinishedCopies(HvGeneralResources::autosaveFolder()).empty());
    EXPECT_EQ(op->saveKind, 0);
}

// A new scan whose folders cannot take it (a file stands where the folders
// should be: root ignores permissions) fails with a text that names the
// folder and the reason, stays unsaved, and can then be saved elsewhere.
TEST_F(GeneralResourcesFiles, AFailedSaveNamesFolderAndReasonAndTheScanCanBeSavedElsewhere)
{
    const QString blocked = QString::fromStdString(root_.path()) + "/blocked";
    writeText(blocked, "a file, not a folder");
    const QString ownPath = blocked + "/Data/2019_11_16__10_00_00.hv";
    TarnOperator* op = ownScan(ownPath.toStdString(), 1);
    QSignalSpy saved(resources_.get(), &HvGeneralResources::savedScene);
    QSignalSpy failed(resources_.get(), &HvGeneralResources::errorWritingSceneToFile);

    struct Case {
        const char* what;
        bool autosaveBlocked;
    };
    for (const Case c : {Case{"autosave folder usable", false}, Case{"autosave folder blocked too", true}}) {
        const QString autosave = HvGeneralResources::autosaveFolder();
        QDir(autosave).removeRecursively();
        QFile::remove(autosave);
        if (c.autosaveBlocked)
            writeText(autosave, "a file, not a folder");
        failed.clear();
        EXPECT_FALSE(resources_->saveScene(OutputTransformGlobal, SerializeHv)) << c.what;
        ASSERT_EQ(failed.size(), 1) << c.what;
        const QStringList lines = failed[0][0].toString().split('\n');
        ASSERT_EQ(lines.size(), 3) << failed[0][0].toString().toStdString();
        EXPECT_EQ(lines[1], "Folder: " + blocked + "/Data") << c.what;
        EXPECT_EQ(lines[2], "Reason: Not a directory") << c.what;
        EXPECT_FALSE(QFileInfo::exists(ownPath));
        EXPECT_TRUE(op->isSceneModified()) << c.what;
        EXPECT_EQ(op->saveKind, 1) << c.what;
        EXPECT_EQ(saved.size(), 0);
    }

    // Saved elsewhere, even with the automatic-save folder still blocked.
    const QString elsewhere = QString::fromStdString(root_.path()) + "/elsewhere/room.hv";
    QDir().mkpath(QFileInfo(elsewhere).path());
    ASSERT_TRUE(resources_->saveSceneAs(elsewhere, OutputTransformGlobal));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][0].toString(), elsewhere);
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_FALSE(op->isSceneModified());
    EXPECT_EQ(resources_->getSceneName(), elsewhere.toStdString());
}

TEST_F(GeneralResourcesFiles, SaveAsPicksFormatAndTargetAndRestoresTheName)
{
    const std::string original = (data_ + "site.hv").toStdString();
    TarnOperator* op = ownScan(original);
    QSignalSpy exported(resources_.get(), &HvGeneralResources::exportedScene);
    QSignalSpy saved(resources_.get(), &HvGeneralResources::savedScene);
    QSignalSpy failed(resources_.get(), &HvGeneralResources::errorWritingSceneToFile);
    const QString out = QString::fromStdString(root_.path()) + "/out";

    struct Case {
        QString path;
        QString formatString;
        QString ptsFormat;
        QString expectedFile;
        int separators;  // in a point line; -1: not a point text
    };
    const Case cases[] = {
        // The format text names ".ply" whatever the path ends in.
        {out + "/cloud.pts", "PLY (*.ply)", "XYZIRGB", out + "/cloud.pts.ply", -1},
        {out + "/grey", ".pts", "XYZI", out + "/grey.pts", 3},
        {out + "/colour", ".pts", "XYZRGB", out + "/colour.pts", 5},
        // The column format is compared exactly: lower case is the third variant.
        {out + "/lower", ".pts", "xyzrgb", out + "/lower.pts", 6},
        {"file://" + out + "/a/../url.PTS", ".pts", "XYZI", out + "/url.PTS", 3},
        {out + "/ignored", ".idp", "XYZIRGB", shared_ + "hvInfipointsShared.idp", -1},
        // An OBJ export is an OBJ file, not a scan file under the OBJ name.
        {out + "/mesh", "OBJ (*.obj)", "XYZIRGB", out + "/mesh.obj", -1},
    };
    QDir().mkpath(out);
    for (const Case& c : cases) {
        SceneExportOptionsRaw options;
        options.ptsFormat = c.ptsFormat;
        const int before = exported.size();
        ASSERT_TRUE(resources_->saveSceneAs(c.path, OutputTransformGlobal, c.formatString, options))
            << c.path.toStdString();
        ASSERT_TRUE(QFileInfo::exists(c.expectedFile)) << c.expectedFile.toStdString();
        ASSERT_EQ(exported.size(), before + 1);
        EXPECT_EQ(exported.last()[0].toString(), c.expectedFile);
        EXPECT_EQ(resources_->getSceneName(), original) << "an export keeps the scan's name";
        EXPECT_TRUE(op->isSceneModified());
        if (c.expectedFile.endsWith(".obj")) {
            EXPECT_EQ(contents(c.expectedFile).rfind("# length unit: millimetre (mm)\nv ", 0), 0u);
        }
        if (c.separators >= 0) {
            std::ifstream in(c.expectedFile.toStdString());
            std::string count, point;
            std::getline(in, count);
            std::getline(in, point);
            EXPECT_EQ(std::count(point.begin(), point.end(), ','), c.separators) << c.path.toStdString();
        }
    }
    EXPECT_EQ(saved.size(), 0);
    EXPECT_EQ(failed.size(), 0);

    // One PLY file per key frame in a folder named after the target; the
    // reported path has no extension, and an existing folder is only reused
    // when asked.
    SceneExportOptionsRaw multi;
    multi.multiFile = true;
    ASSERT_TRUE(resources_->saveSceneAs(out + "/multi", OutputTransformGlobal, ".ply", multi));
    EXPECT_EQ(exported.last()[0].toString(), out + "/multi");
    EXPECT_EQ(QDir(out + "/multi").entryList({"*.ply"}, QDir::Files).size(), 3);
    EXPECT_FALSE(resources_->saveSceneAs(out + "/multi", OutputTransformGlobal, ".ply", multi));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), "Error creating sub directory.\nFolder: " + out + "/multi\nReason: File exists");
    multi.forceWrite = true;
    EXPECT_TRUE(resources_->saveSceneAs(out + "/multi", OutputTransformGlobal, ".ply", multi));
    failed.clear();

    // A native save-as keeps the new name and clears the unsaved state.
    ASSERT_TRUE(resources_->saveSceneAs(out + "/renamed", OutputTransformGlobal));
    EXPECT_TRUE(QFileInfo::exists(out + "/renamed.hv"));
    EXPECT_EQ(resources_->getSceneName(), (out + "/renamed.hv").toStdString());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(op->isSceneModified());

    // A failed save-as (no such folder) restores name and unsaved state.
    op->setSceneModified(true);
    EXPECT_FALSE(resources_->saveSceneAs(out + "/missing/x", OutputTransformGlobal, ".ply"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(),
              "Error opening file for serialization.\nFolder: " + out + "/missing\nReason: No such file or directory");
    EXPECT_EQ(resources_->getSceneName(), (out + "/renamed.hv").toStdString());
    EXPECT_TRUE(op->isSceneModified());

    // A scan named like a POD file is never written (the spelling is the program's).
    sceneOf(*op).mName = (out + "/x.POD").toStdString();
    EXPECT_FALSE(resources_->saveScene(OutputTransformGlobal, SerializeHv));
    ASSERT_EQ(failed.size(), 2);
    EXPECT_TRUE(failed[1][0].toString().startsWith("Error occured during file I/O.\nFolder: " + out + "\nReason: "))
        << failed[1][0].toString().toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "/x.POD"));
}

// The post-capture steps save the captured scan before anything else; only
// when every step succeeded is the result there. Either way the saved scan is
// no longer the scene: the program goes back to where a new scan starts. The
// result's name picks its format (a name without a format's suffix gets a
// PLY).
TEST_F(GeneralResourcesFiles, PostCaptureStepsSaveTheScanFirstAndReportTheirOutcome)
{
    enum Optimiser { None, Fails, Succeeds };
    struct Case {
        Optimiser optimiser;
        bool committed;
    };
    const Case cases[] = {{None, false}, {Fails, false}, {Succeeds, true}};
    const QString ownPath = data_ + "2019_11_16__10_00_00.hv";
    const QString output = QString::fromStdString(root_.path()) + "/result";
    for (const Case& c : cases) {
        QFile::remove(ownPath);
        QFile::remove(output + ".ply");
        std::vector<std::string> control;
        if (c.optimiser == None)
            HvGeneralResources::setPostCaptureOptimiser({});
        else
            HvGeneralResources::setPostCaptureOptimiser(
                [&, succeeds = c.optimiser == Succeeds](TarnOperator& scene,
                                                        const HvGeneralResources::PostCaptureControl& given) {
                    control.push_back(given.controlTargetFilePath.toStdString());
                    // The scan is on disk before the optimisation starts.
                    EXPECT_TRUE(QFileInfo::exists(ownPath));
                    EXPECT_FALSE(scene.isSceneModified());
                    return succeeds;
                });
        auto* op = new TarnOperator();
        testsupport::buildSyntheticScene(sceneOf(*op), {3, 10, CVD::ImageRef(32, 24), 1});
        sceneOf(*op).mName = ownPath.toStdString();
        sceneOf(*op).mCreationTime = kCreated;
        op->saveKind = 1;
        op->setSceneModified(true);
        QSignalSpy finished(resources_.get(), &HvGeneralResources::postCaptureStepsFinished);
        resources_->specialPostCaptureSteps(op, output, "NoControl", 1.0f, false);

        ASSERT_EQ(finished.size(), 1) << c.optimiser;
        EXPECT_EQ(finished[0][0].toBool(), c.committed) << c.optimiser;
        EXPECT_EQ(finished[0][1].toString(), output);
        EXPECT_TRUE(finished[0][2].toBool()) << c.optimiser;
        EXPECT_TRUE(QFileInfo::exists(ownPath)) << "the scan was saved, case " << c.optimiser;
        EXPECT_EQ(QFileInfo::exists(output + ".ply"), c.committed) << c.optimiser;
        EXPECT_FALSE(resources_->hasScene()) << "the saved scan is not kept open, case " << c.optimiser;
        EXPECT_EQ(control, c.optimiser == None ? std::vector<std::string>{} : std::vector<std::string>{"NoControl"});
        if (c.optimiser == None) {
            EXPECT_FALSE(HvGeneralResources::postCaptureStepsAvailable());
        }
    }
    HvGeneralResources::setPostCaptureOptimiser({});
}

TEST_F(GeneralResourcesFiles, LoadReplacesTheSceneOnlyAfterASuccessfulRead)
{
    ownScan((data_ + "three.hv").toStdString());
    const QString path = data_ + "three.hv";
    ASSERT_TRUE(resources_->saveScene(OutputTransformGlobal, SerializeHv));

    QSignalSpy loaded(resources_.get(), &HvGeneralResources::newSceneLoaded);
    QSignalSpy loadFailed(resources_.get(), &HvGeneralResources::fileLoadError);
    QSignalSpy starting(resources_.get(), &HvGeneralResources::startingSceneLoad);
    resources_->loadScene(path, true);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loadFailed.size(), 0);
    EXPECT_EQ(starting.size(), 1);
    const auto state = loaded[0][1].value<SceneState>();
    EXPECT_EQ(state.numQuinces, 3);
    const auto scene = resources_->getOperatorForScene(path).lock();
    ASSERT_TRUE(scene);
    EXPECT_EQ(sceneOf(*scene).numQuinces(), 3u);

    // The same file again without a forced reload announces the same scene.
    resources_->loadScene(path, false);
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[1][0].value<boost::weak_ptr<TarnOperator>>().lock(), scene);

    // A cut file and a missing file fail and keep the current scene.
    const std::string bytes = contents(path);
    const QString cut = data_ + "cut.hv";
    {
        std::ofstream out(cut.toStdString(), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    // Each failure tells why, for the user: the reader's message, or why
    // the file did not open.
    const QString garbage = data_ + "x.hv";
    writeText(garbage, "just some text, no scan");
    struct Bad {
        QString file;
        QString reason;
    };
    const Bad bads[] = {
        {cut, "Stream error."},
        {garbage, "Given file stream is not a HV file."},
        {data_ + "missing.hv", "No such file or directory"},
    };
    QSignalSpy reasons(resources_.get(), &HvGeneralResources::sceneLoadFailed);
    for (const Bad& bad : bads) {
        const int failedBefore = loadFailed.size();
        resources_->loadScene(bad.file, false);
        EXPECT_EQ(loadFailed.size(), failedBefore + 1) << bad.file.toStdString();
        ASSERT_EQ(reasons.size(), loadFailed.size()) << bad.file.toStdString();
        EXPECT_EQ(reasons.last(), (QList<QVariant>{bad.file, bad.reason}));
        EXPECT_EQ(resources_->getOperatorForScene("").lock(), scene) << bad.file.toStdString();
        EXPECT_EQ(resources_->getSceneName(), path.toStdString());
    }
    EXPECT_EQ(loaded.size(), 2);

    // A loaded scene announces its busy changes: a save holds it and lets go.
    QSignalSpy busy(resources_.get(), &HvGeneralResources::sceneBusyChanged);
    ASSERT_TRUE(resources_->saveScene(OutputTransformGlobal, SerializeHv));
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
}

TEST_F(GeneralResourcesFiles, BatchSkipsOptimisedScansAndSavesTheOthersProcessed)
{
    // Two scans to optimise, one optimised already, one unreadable file.
    const QString a = data_ + "a.hv", b = data_ + "b.hv", done = data_ + "done.hv", junk = data_ + "junk.hv";
    for (const QString& path : {a, b, done}) {
        TarnOperator* op = ownScan(path.toStdString());
        sceneOf(*op).mIsProcessed = path == done ? 1 : 0;
        ASSERT_TRUE(resources_->saveScene(OutputTransformGlobal, SerializeHv));
    }
    writeText(junk, "not a scan");

    QSignalSpy external(resources_.get(), &HvGeneralResources::externalProgress);
    QSignalSpy fileDone(resources_.get(), &HvGeneralResources::batchPostProcFinishedFile);
    QSignalSpy batchDone(resources_.get(), &HvGeneralResources::batchPostProcFinished);
    QSignalSpy stopped(resources_.get(), &HvGeneralResources::stopProgress);
    QSignalSpy postProc(resources_.get(), &HvGeneralResources::postProcFinished);
    resources_->batchPostProcess({done, a, junk, b}, false, true, false, 1.0);

    // Each selected scan is loaded and then optimised (and saved over
    // itself) in its own quarters of 0.05 .. 1.0; the unreadable file is
    // dropped and the optimised one skipped.
    ASSERT_EQ(fileDone.size(), 2);
    EXPECT_EQ(fileDone[0], (QList<QVariant>{true, a}));
    EXPECT_EQ(fileDone[1], (QList<QVariant>{true, b}));
    ASSERT_EQ(batchDone.size(), 1);
    EXPECT_TRUE(batchDone[0][0].toBool());
    ASSERT_EQ(postProc.size(), 2);
    EXPECT_EQ(postProc[0], (QList<QVariant>{true, false}));
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0][0].toInt(), 4);
    EXPECT_FALSE(resources_->hasScene()) << "a batch ends without a scene";
    ASSERT_GE(external.size(), 4);
    EXPECT_EQ(external[0], (QList<QVariant>{0.0f, 4}));
    EXPECT_EQ(external[1], (QList<QVariant>{0.05f, 4}));
    const auto within = [](float value, float from, float to) { return value >= from - 1e-6f && value <= to + 1e-6f; };
    for (int i = 2; i < external.size(); ++i) {
        const float value = external[i][0].toFloat();
        const int reason = external[i][1].toInt();
        const bool loading = within(value, 0.05f, 0.2875f) || within(value, 0.525f, 0.7625f);
        const bool processing = within(value, 0.2875f, 0.525f) || within(value, 0.7625f, 1.0f);
        EXPECT_TRUE(reason == 1 ? loading : processing) << value << " reason " << reason;
        EXPECT_TRUE(reason == 1 || reason == 2 || reason == 4) << reason;
    }

    // The default relay is back; inside a batch range reason 3 reads as 4.
    external.clear();
    emit resources_->updateProgress(0.5f, 3);
    ASSERT_EQ(external.size(), 1);
    EXPECT_EQ(external[0], (QList<QVariant>{0.5f, 3}));
    resources_->onConvertInternalToExternalProgress(0.5f, 3);
    EXPECT_EQ(external[1][1].toInt(), 4);

    // Only optimised scans (the two were saved processed): nothing to do,
    // and the batch succeeds.
    resources_->batchPostProcess({done, a, b}, false, true, false, 1.0);
    ASSERT_EQ(batchDone.size(), 2);
    EXPECT_TRUE(batchDone[1][0].toBool());
    EXPECT_EQ(fileDone.size(), 2);
}

TEST_F(GeneralResourcesFiles, KeyFrameFetchesAreBoundsChecked)
{
    CVD::Image<CVD::Rgb<uint8_t>> image;
    EXPECT_FALSE(resources_->fetchQuinceRGB_FromBackEnd(0, false, image)) << "no scene";

    TarnOperator* op = ownScan((data_ + "fetch.hv").toStdString());
    Quince& first = *sceneOf(*op).mQuinces[0];
    ASSERT_TRUE(resources_->fetchQuinceRGB_FromBackEnd(0, false, image));
    ASSERT_TRUE(image.size() == first.mColor.size());
    EXPECT_EQ(std::memcmp(image.data(), first.mColor.data(), 3u * image.size().x * image.size().y), 0);

    // Without a high-resolution image the ordinary one comes, into the same buffer.
    first.mHighResColor = CVD::Image<CVD::Rgb<uint8_t>>();
    const auto* buffer = image.data();
    ASSERT_TRUE(resources_->fetchQuinceRGB_FromBackEnd(0, true, image));
    EXPECT_EQ(image.data(), buffer);

    // An index equal to the count (or negative) gives false, the image unchanged.
    catcher_.messages.clear();
    for (int index : {3, -1}) {
        CVD::Image<CVD::Rgb<uint8_t>> kept(CVD::ImageRef(2, 2), CVD::Rgb<uint8_t>(1, 2, 3));
        EXPECT_FALSE(resources_->fetchQuinceRGB_FromBackEnd(index, true, kept)) << index;
        EXPECT_TRUE(kept.size() == CVD::ImageRef(2, 2));
        EXPECT_EQ(kept.data()[0].green, 2);
    }
    ASSERT_EQ(catcher_.messages.size(), 2u);
    EXPECT_TRUE(catcher_.messages[0].startsWith("Exception in slot - \"fetchQuinceRGB_FromBackEnd\" : "))
        << catcher_.messages[0].toStdString();

    // Hi-res shots: a valid index copies, one outside the list leaves the blob.
    JPEGBlob blob;
    resources_->fetchHiResShot_FromBackEnd(0, blob);
    EXPECT_EQ(blob.size(), 0u);
    EXPECT_EQ(catcher_.messages.size(), 3u);
    EXPECT_TRUE(catcher_.messages[2].startsWith("Exception in slot - \"fetchHiResShot_FromBackEnd\" : "));
}

} // namespace

TEST_F(GeneralResourcesFiles, PostProcessingEndsWithItsOutcomeOnEveryPath)
{
    QSignalSpy postProc(resources_.get(), &HvGeneralResources::postProcFinished);
    // Without a scene: the exception stays inside the slot, the caller's
    // progress still ends.
    resources_->postProcessScene(4, false, false, false, false, 0, false, false, true);
    ASSERT_EQ(postProc.size(), 1);
    EXPECT_EQ(postProc[0], (QList<QVariant>{false, false}));

    // Modes outside 0..4 run as "None".
    for (const int mode : {7, -1}) {
        TarnOperator* op = ownScan(data_.toStdString() + "m.hv");
        postProc.clear();
        resources_->postProcessScene(mode, false, false, false, false, 0, false, false, true);
        ASSERT_EQ(postProc.size(), 1) << mode;
        EXPECT_EQ(postProc[0], (QList<QVariant>{true, false})) << mode;
        EXPECT_EQ(sceneOf(*op).mIsProcessed, 1) << mode;
        EXPECT_FALSE(op->busyState().isBusy()) << mode;
    }

    // A scene that cannot be processed (every key frame held) fails and is
    // not saved.
    {
        const QString path = data_ + "held.hv";
        TarnOperator* op = ownScan(path.toStdString());
        for (Quince* q : sceneOf(*op).mQuinces)
            q->mFixed = true;
        postProc.clear();
        resources_->postProcessScene(4, false, false, false, true, 0, false, false, true);
        ASSERT_EQ(postProc.size(), 1);
        EXPECT_EQ(postProc[0], (QList<QVariant>{false, false}));
        EXPECT_EQ(sceneOf(*op).mIsProcessed, 0);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(op->busyState().isBusy());
    }

    // Cancelled: the start poses are back, the scene unprocessed, and the
    // caller still hears the end.
    {
        TarnOperator* op = ownScan(data_.toStdString() + "c.hv");
        std::vector<TooN::SIM3<double>> start;
        for (const Quince* q : sceneOf(*op).mQuinces)
            start.push_back(q->mPose);
        resources_->cancelFlag().set();
        postProc.clear();
        resources_->postProcessScene(0, false, false, false, false, 0, true, false, true);
        ASSERT_EQ(postProc.size(), 1);
        EXPECT_EQ(postProc[0], (QList<QVariant>{false, true}));
        EXPECT_EQ(sceneOf(*op).mIsProcessed, 0);
        for (std::size_t k = 0; k < start.size(); ++k)
            EXPECT_EQ(std::memcmp(&sceneOf(*op).mQuinces[k]->mPose.get_translation()[0], &start[k].get_translation()[0],
                                  3 * sizeof(double)),
                      0);
        EXPECT_FALSE(op->busyState().isBusy());
    }
}

TEST_F(GeneralResourcesFiles, DebugStepStaysInsideItsSlot)
{
    QSignalSpy redraw(resources_.get(), &HvGeneralResources::sceneNeedsSoftRedraw);
    resources_->debugDGOStep();
    EXPECT_EQ(redraw.size(), 0);
    TarnOperator* op = ownScan(data_.toStdString() + "d.hv");
    op->cameraHelperCache.getOrCreateCameraFor(*sceneOf(*op).mQuinces[0]->mCamera);
    const TooN::SIM3<double> before = sceneOf(*op).mQuinces[1]->mPose;
    resources_->debugDGOStep();
    EXPECT_EQ(redraw.size(), 1);
    EXPECT_FALSE(op->busyState().isBusy());
    EXPECT_EQ(std::memcmp(&sceneOf(*op).mQuinces[1]->mPose.get_translation()[0], &before.get_translation()[0],
                          3 * sizeof(double)),
              0);
}

// A save-as in the light variant makes the new file the scan's file, as a
// native save-as does: later saves go there and the old file stays as it was.
TEST_F(GeneralResourcesFiles, ALightSaveAsMovesLaterSavesToTheNewFile)
{
    const QString out = QString::fromStdString(root_.path()) + "/light";
    QDir().mkpath(out);
    const QString original = out + "/site.hv";
    TarnOperator* op = ownScan(original.toStdString());
    ASSERT_TRUE(resources_->saveScene(OutputTransformGlobal, SerializeHv));
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray originalBytes = bytesOf(original);
    ASSERT_FALSE(originalBytes.isEmpty());

    const QString light = out + "/copy." + lightVariantFileExtension();
    QSignalSpy saved(resources_.get(), &HvGeneralResources::savedScene);
    ASSERT_TRUE(resources_->saveSceneAs(out + "/copy", OutputTransformGlobal, "." + lightVariantFileExtension()));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.last()[0].toString(), light);
    EXPECT_EQ(resources_->getSceneName(), light.toStdString());

    ASSERT_TRUE(QFile::remove(light));
    op->setSceneModified(true);
    ASSERT_TRUE(resources_->saveScene(OutputTransformGlobal, SerializeHvLight));
    EXPECT_TRUE(QFileInfo::exists(light)) << "the next save goes to the new file";
    EXPECT_EQ(bytesOf(original), originalBytes) << "the old file is left alone";
}
