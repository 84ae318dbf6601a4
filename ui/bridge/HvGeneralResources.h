#pragma once

// The engine thread's whole-scene object: it owns the engine's OpenGL context
// on an offscreen surface and the current engine object ("the scene"). QML
// items reach it by invoking its slots by name; a few read-only queries are
// called directly from the GUI thread and take the resources mutex.

#include "ui/files/ScanFileNames.h"
#include "core/ProgressHandler.h"
#include "measure/primitives/PrimitiveDetector.h"
#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/io/JpegBlob.h"
#include "scene/io/CancelFlag.h"
#include "scene/io/TarnSerializationFormat.h"
#include "scene/options/SceneExportOptions.h"
#include "shell/BusyProgressReason.h"
#include "shell/FileTypes.h"
#include "shell/MetaTypeDeclarations.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/PickValueTypes.h"
#include "scene/measure/ScaleBarSet.h"

#include <QMatrix4x4>
#include <QVector4D>
#include <QObject>
#include <QString>
#include <QStringList>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;


// One match of a target fit as the targeting screen lists it: the engine's
// match (its distanceSq is the residual), its score 1 / (residual + 0.01) and
// the target's projection into the key frame's colour image, in its pixels.
struct ControlTargetMatchResult : ControlTargetMatch {
    float score = 0.0f;
    float projectedU = 0.0f;
    float projectedV = 0.0f;
};

// A QMatrix4x4 (column-major floats) as rows: row r is (m[r], m[r + 4],
// m[r + 8], m[r + 12]).
TooN::Matrix<4, 4, double> rowMajorMatrix(const QMatrix4x4& matrix);
// The similarity s R | t a pose matrix holds (s R upper left, t in the last
// column).
TooN::SIM3<double> similarityFromMatrix(const QMatrix4x4& matrix);

// What newSceneLoaded tells about the scene that arrived.
struct SceneState {
    std::int32_t numQuinces = 0;
    bool postProcessed = false;
    std::uint8_t minWeightVersion = 255;
};

class HvGeneralResources : public QObject {
    Q_OBJECT
public:
    HvGeneralResources();
    ~HvGeneralResources() override;

    // Stored once; a second surface is an internal error.
    void setSurface(QOffscreenSurface* surface);
    // Owned from now on; deleted by shutDown.
    void setContext(QOpenGLContext* context) { context_ = context; }
    QOpenGLContext*& contextHolder() { return context_; }

    // Direct calls from other threads, under the resources mutex. An empty
    // name gives the current scene whatever its name.
    boost::weak_ptr<TarnOperator> getOperatorForScene(const QString& name);
    bool hasScene();
    // Installs `op` as the scene (owning it) unless it already is the scene.
    void setOperator(TarnOperator* op);

    // The engine's process-wide start-up hooks: the program supplies the host
    // description, GL capability report and version text; tests replace them.
    static void setGlCapabilitiesReporter(std::function<void()> reporter);
    static void setVersionText(QString versionText);
    // Where a fresh scan is named when setNewSceneToOwn gets no location; the
    // automatic saves go to "Autosave" beside it.
    static void setDataFolderProvider(std::function<QString()> provider);
    // Where the fixed hand-off files of the two partner formats go.
    static void setSharedDataFolderProvider(std::function<QString()> provider);
    static QString dataFolderPath();
    static QString sharedDataFolderPath();
    // The folder of automatic saves: "Autosave" beside the data folder.
    static QString autosaveFolder();

    // The control-target input of the post-capture steps.
    struct PostCaptureControl {
        QString controlTargetFilePath; // "NoControl" for none
        float unitScaleToMm = 1.0f;
        bool isLeftHandedControlSystem = false;
        double outputUnitScale = 1.0; // millimetres per unit of the result
    };
    // The scene optimisation that the post-capture steps run between saving
    // the scan and writing the result (control targets, loop closure by
    // AprilTags, plane constraints, colour levelling); false when it failed.
    // Without one installed the built-in steps run (runPostCaptureOptimisation);
    // tests install a stand-in.
    using PostCaptureOptimiser = std::function<bool(TarnOperator& scene, const PostCaptureControl& control)>;
    static void setPostCaptureOptimiser(PostCaptureOptimiser optimiser);
    static bool postCaptureStepsAvailable();
    // Lets the steps run the built-in optimisation when no stand-in is
    // installed; the program enables it at start-up.
    static void enableBuiltInPostCaptureSteps(bool enabled);

    CancelFlag& cancelFlag() { return cancelFlag_; }

    // The engine's detector, made (with the installed maker) when it has
    // none, and prepared as asked unless it already is. On this object's
    // thread only: the detector has no lock of its own.
    PrimitiveDetection::PrimitiveDetector& preparedPrimitiveDetector(TarnOperator& op, bool neighbourLists);

signals:
    void initialised();
    void startingSceneLoad();
    void startingPostProcessing();
    void sceneHasChanged(boost::weak_ptr<TarnOperator> scenePtr);
    void sceneContentHasChanged();
    void newSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void fileLoadError();
    // Sent just before fileLoadError, with the file and why it could not be
    // read (the reader's message, or why the file did not open), for the user.
    void sceneLoadFailed(QString filePath, QString reason);
    void errorWritingSceneToFile(QString err_msg);
    void savedScene(QString filePath);
    void exportedScene(QString filePath);
    // The end of exportAnnotations: written to `filePath`, or not, and why
    // (for the user; empty when written).
    void annotationsExported(bool written, QString filePath, QString reason);
    // The end of specialPostCaptureSteps, on every path: committed once the
    // output file is complete at its place. The scan was saved first
    // (scanSaved); a saved scan is no longer the scene afterwards, one whose
    // save failed stays the scene.
    void postCaptureStepsFinished(bool committed, QString outputPath, bool scanSaved);
    void startProgress(QString msg, bool isIndeterminate, BusyProgressReason reason);
    void updateProgress(float prog, BusyProgressReason reason);
    void stopProgress(BusyProgressReason reason);
    void externalProgress(float prog, BusyProgressReason reason);
    void showBackgroundProgressVis(QString msg, bool isIndeterminate, BusyProgressReason reason);
    void hideBackgroundProgressVis(BusyProgressReason reason);
    void updateBackgroundProgressVis(float prog, BusyProgressReason reason);
    void postProcFinished(bool success, bool selectTargetCoords);
    void principalPlaneAnalysisFinished(bool success);
    void batchPostProcFinished(bool success);
    void batchPostProcFinishedFile(bool success, QString absFilePath);
    void sceneBusyChanged(bool busy);
    void wholeSceneRemoved();
    void sceneNeedsSoftRedraw();
    void sceneNeedsHardRedraw();
    void chessCornersForQuinceChanged(size_t kfIndex);
    void chessCornersForAllQuincesChanged();
    void chessCornerDetectionFinished();
    void chessCornerControlTargetAssociationChanged(uint kfIndex, uint ccIndexMin, uint ccIndexMax);
    void chessCornerControlTargetAssociationsChanged();
    void controlTargetsChanged();
    void controlTargetDistancesChanged();
    void controlTargetCoordinateSystemChanged();
    void controlTargetMatchResultChanged();
    void fitControlTargetsChanged(bool hasFit);
    void aprilTag2DChanged(size_t kfIndex, int tagId);
    void aprilTags2DForQuinceChanged(size_t kfIndex);
    void aprilTags2DForAllQuincesChanged();
    void aprilTagDetectionFinished();
    void brunsonScaleBarsChanged();
    void brunsonScaleBarTemperatureChanged();
    void primitiveDetectionPrepared();
    // The box dimensioning editor.
    void dimensioningBoxEditorChanged();
    void dimensioningBoxEditorInitialized();
    void dimensioningBoxEditorFailedToInitialize();
    void dimensioningBoxEditorSelectionSuccessful();
    void dimensioningBoxEditorSelectionFailed();

public slots:
    void setNewSceneToOwn(TarnOperator* finishedScene, QString newScenLocation);
    void deleteTarnOperatorOnHVThread(TarnOperator* op);
    std::string getSceneName();
    void initialiseHv();
    void shutDown();
    void onAppClosing() {}
    void freeExcessGlResources();

    // Drops the scene (flushing what its GL objects left behind) and announces
    // an empty scene.
    void discardPrincipalScene();

    // Reads a native scan file into a new engine object; the current scene is
    // replaced only when the read succeeds. newSceneLoaded or fileLoadError.
    void loadScene(QString filename, bool forceReload);
    // Writes the scene to its own name (or, for a scan not saved yet, to the
    // automatic-save folder first); savedScene, exportedScene or
    // errorWritingSceneToFile. Without a handler the slot makes its own
    // progress (background progress for automatic saves).
    bool saveScene(ProgressHandler* pProgressHandler, OutputTransformCode outTransformCode,
                   TarnSerializationFormat format, SceneExportOptionsRaw exportOptions = SceneExportOptionsRaw());
    bool saveScene(OutputTransformCode outTransformCode, TarnSerializationFormat format,
                   SceneExportOptionsRaw exportOptions = SceneExportOptionsRaw());
    // Saves or exports under another name; the format comes from the format
    // text. Only a successful native save keeps the new name.
    bool saveSceneAs(ProgressHandler* pProgressHandler, QString path, OutputTransformCode outTransformCode,
                     QString formatString = nativeFileExtensionWithDot(),
                     SceneExportOptionsRaw exportOptions = SceneExportOptionsRaw());
    bool saveSceneAs(QString path, OutputTransformCode outTransformCode,
                     QString formatString = nativeFileExtensionWithDot(),
                     SceneExportOptionsRaw exportOptions = SceneExportOptionsRaw());
    // The post-capture work of an automation stop-and-process request: saves
    // the captured scan, optimises it, writes it to the output path in the
    // format its name ends in (.ply, .pts, .ptx, .e57, .las, .obj; else PLY)
    // and discards it; postCaptureStepsFinished tells the outcome. The
    // result's lengths are in the unit of `outputUnitScale` millimetres, the
    // user's chosen unit, as the page's exports are.
    void specialPostCaptureSteps(TarnOperator* capturedScene, QString outputPath, QString controlTargetFilePath,
                                 float unitScaleToMm, bool isLeftHandedControlSystem, double outputUnitScale = 1.0);

    // Optimises each listed scan that is not optimised yet and saves it over
    // its file; batchPostProcFinishedFile per scan, then batchPostProcFinished.
    void batchPostProcess(QStringList filePathList, bool useTrackedAprilTagsWherePossible, bool useColorLeveling,
                          bool usingLogPilesExport, double selectedUnitScale);
    // Maps inner progress into the batch's current range (reason 3 as 4).
    void onConvertInternalToExternalProgress(float subProg, BusyProgressReason reason);
    void postProcessScene(int targetingMode, bool useAprilTagsLoopClosure, bool useAprilTagTargets,
                          bool useBrunsonScaleBars, bool saveSceneOverwriteWhenDone, int activeCoordSystemCode,
                          bool tryUsePlaneConstraints, bool runInBackground, bool useColorLeveling);
    void debugDGOStep();
    // Writes the scene's annotations as JSON or CSV (by the path's ending);
    // `filter` is the export dialog's annotation-type choice.
    bool exportAnnotations(QString path, OutputTransformCode outTransformCode, int filter, double unitScale,
                           QString unitName);

    // Whole-scene analysis and edits.
    void analyzePrincipalPlanes();
    void uploadDistanceMapsToQuinces(const std::vector<CVD::Image<uint16_t>>* distanceMapsPtr);
    void applyQtsFilter(float threshold);
    void applySelectionCropping();
    // The key frames' depth and quality values on the GPU, for the quality
    // filter's preview.
    void prepareQualityFilterForScene();

    // The key frames' selection masks, as the scene view edits them.
    void changeSelectionMask(float frustumTopInScreenCoords, float frustumBottomInScreenCoords,
                             float frustumLeftInScreenCoords, float frustumRightInScreenCoords,
                             QMatrix4x4 cameraPoseMatrix, QMatrix4x4 cameraProjectionMatrix, int cameraImageSizeX,
                             int cameraImageSizeY, bool isAdding);
    void invertSelectionMask();
    void resetSelectionMaskForScene();
    void freeSelectionMaskForScene();

    // Plane and cylinder annotations. Preparing builds the engine's detector
    // (once per scan, the key-frame neighbourhood when asked) and sets the
    // detection tolerance of the user interface; primitiveDetectionPrepared
    // follows. Detecting adds a plane (type 2) or cylinder (type 3)
    // annotation at the picked point (scene, mm) and fits it; the annotation
    // stays only when the fit succeeded, so a caller learns the outcome from
    // the annotation count. Other types change nothing. No slot guard: an
    // exception leaves the slot after the busy state and the annotation list
    // are released (and the new annotation removed).
    void preparePrimitiveDetectionInBackend(bool prepareKfNeighborhood);
    void detectPrimitive(PrimitiveDetection::PrimitiveType type, Vector3f pos,
                         TooN::SE3<double> cameraPose, float cameraDistance);

    // AprilTags and chess corners. Key-frame and corner indices are checked:
    // one outside the lists changes nothing.
    int detectChessCornersForAllQuinces(bool suppressInAprilTags);
    void detectAprilTags2DForAllQuinces();
    bool manuallyAddChessCorner(float x, float y, size_t kfIndex);
    void deleteChessCorner(int kfIndex, int ccIndex);
    bool toggleAprilTagForTargeting(int quince, int tagID);
    bool setAprilTagAsMain(int quince, int tagID);
    std::vector<size_t> removeChessCornersInAprilTags();
    std::vector<size_t> updateAprilTagTargetIndex(int targetID);
    void updateAprilTagTargetIndices();
    void presetAprilTagAsActiveInQuince(size_t quince);
    void presetAprilTagAsActiveInAllQuinces();
    bool loadTargetsFromString(std::string rData, float unitScaleToMM, bool isNEZ, bool overwrite_exisiting);

    // Scale bars of the scene (the dialog addresses bars 0, 1 and 2 only).
    // Evaluates every bar and returns their statuses (what was evaluated so
    // far when it fails); brunsonScaleBarsChanged in any case.
    std::vector<brunson::ScaleBarStatus> processBrunsonScaleBars();
    // The user's choice of an accepted length for a bar that has none or was
    // set by the user; false otherwise.
    bool setBrunsonScaleAcceptedLength(size_t scaleIndex, size_t lengthIndex);
    bool removeBrunsonScaleAcceptedLength(size_t scaleIndex);
    void setBrunsonCorrectionTemperature(double temp);

    // Control targets, distances and fits.
    int addControlTarget(QString rName, double x, double y, double z, bool isReal);
    int changeControlTarget(QString rOldName, QString rName, double x, double y, double z, bool isReal);
    int addControlTargetDistance(int idx1, int idx2, double dist);
    int changeControlTargetDistance(int old_idx1, int old_idx2, int idx1, int idx2, double dist);
    bool setChessCornerTargetAssociation(uint kfIndex, uint ccIndex, int ctIndex);
    void clearAllControlTargetsAndAssociations();
    void clearAllAssociations();
    bool deleteControlTarget(int targetIndex);
    bool deleteControlTargetDistance(int distanceIndex);
    bool fitControlTargets(bool leftHanded, bool userCorners);
    bool fitAprilTagsToControlTargets(bool leftHanded);
    void clearTargetFit();
    void getControlTargetMatchResults(std::vector<ControlTargetMatchResult>& rToData);
    void clearTargetingData();

    // Copies for the image providers (blocking-queued from their threads).
    bool fetchQuinceRGB_FromBackEnd(int index, bool preferHighRes, CVD::Image<CVD::Rgb<uint8_t>>& rToImage);
    void fetchHiResShot_FromBackEnd(int index, JPEGBlob& rToImage);
    void fetchHiResShotThumbnail_FromBackEnd(int index, JPEGBlob& rToImage);

    // Box dimensioning of the scene. The floor pick and the selection need a
    // scene (else an internal error) and hold it busy while they run; the
    // selection runs only on a usable floor.
    void pickFloorPlane(std::vector<Vector3f> rPoints, Vector3f pickedPoint);
    void dimensioningPlaneFrustumSelection(QVector4D planeA, QVector4D planeB, QVector4D planeC, QVector4D planeD);
    void dimensioningSetParameters(float expectedAccuracy, float filterStrength, bool improveUserRotation);
    void dimensioningReset();

private:
    void connectDefaultProgressRelay();
    // Makes the engine context current when it exists and is valid.
    void makeContextCurrent();
    void freeGlDeletions();
    // The scene, or GSInternalException naming the operation that needs one.
    boost::shared_ptr<TarnOperator> requireScene(const char* operation);
    // Installs `next` under the resources mutex and releases the previous
    // scene here, on the engine thread.
    void replaceScene(boost::shared_ptr<TarnOperator> next);
    struct PostCaptureOutcome {
        bool scanSaved = false;
        bool committed = false;
    };
    void runPostCaptureSteps(TarnOperator* capturedScene, const QString& outputPath, const PostCaptureControl& control,
                             PostCaptureOutcome& outcome);
    // The control-target fit of the post-capture steps; on failure the key
    // frames keep their poses. `aprilTags` tells which observations it used.
    bool fitPostCaptureControlTargets(TarnOperator& op, bool leftHanded, bool& aprilTags);
    bool saveSceneWorker(ProgressHandler* handler, OutputTransformCode code, TarnSerializationFormat format,
                         const SceneExportOptionsRaw& options);
    bool writeSceneFiles(TarnOperator& op, const std::string& target, ProgressHandler* handler,
                         OutputTransformCode code, TarnSerializationFormat format,
                         const SceneExportOptionsRaw& options);
    bool saveSceneAsWorker(ProgressHandler* handler, const QString& path, OutputTransformCode code,
                           const QString& formatString, const SceneExportOptionsRaw& options);
    void fetchHiResShot(const char* slotName, int index, bool thumbnail, JPEGBlob& rToImage);
    // The slot's guard, the context and the busy scene around `edit`, then
    // `announce` with the scene still busy.
    void runBusyEdit(const char* slotName, const std::function<void(TarnOperator&)>& edit,
                     const std::function<void(TarnOperator&)>& announce);
    void runMaskEdit(const char* slotName, bool redraw, const std::function<void(TarnOperator&)>& edit);
    void runSceneEdit(const char* slotName, const std::function<void(TarnOperator&)>& edit);
    // The tags numbered like `name` take its target again (per key frame, the
    // central tag is chosen anew).
    void reassociateTagsOfName(TarnOperator& op, const std::string& name);
    bool runTargetFit(TarnOperator& op, bool leftHanded, bool aprilTags);
    // postProcessScene's work: true when the scene was processed (and saved
    // when asked); false on a cancel or a scene that could not be processed.
    bool runPostProcessScene(int mode, bool loopClosure, bool aprilTagTargets, bool scaleBars, bool saveWhenDone,
                             int activeCoordSystemCode, bool tryPlanes, bool runInBackground, bool colourLeveling);
    // Control targets from the file (none for "NoControl"), chess corners and
    // the fit, then post-processing with loop closure, plane constraints and
    // colour levelling; true when it succeeded.
    bool runPostCaptureOptimisation(TarnOperator& op, const PostCaptureControl& control);
    void collectTargetObservations(TarnOperator& op, int mode, bool loopClosure, bool aprilTagTargets);
    bool postProcessBatchFile(const QString& path, bool useTrackedAprilTags, bool useColorLeveling,
                              bool usingLogPilesExport, double selectedUnitScale);

    QOffscreenSurface* surface_ = nullptr;
    QOpenGLContext* context_ = nullptr;
    boost::shared_ptr<TarnOperator> scene_;
    CancelFlag cancelFlag_;
    float progressRangeStart_ = 0.0f;
    float progressRangeEnd_ = 0.0f;
    std::vector<ControlTargetMatchResult> matchResults_;
    std::mutex resourcesMutex_;
    QMetaObject::Connection defaultRelay_;
};

Q_DECLARE_METATYPE(SceneState)
Q_DECLARE_METATYPE(boost::weak_ptr<TarnOperator>)
Q_DECLARE_METATYPE(std::vector<brunson::ScaleBarStatus>)
Q_DECLARE_METATYPE(TarnOperator*)
Q_DECLARE_METATYPE(TarnSerializationFormat)
Q_DECLARE_METATYPE(ControlTargetMatchResult)
Q_DECLARE_METATYPE(PrimitiveDetection::PrimitiveType)
Q_DECLARE_METATYPE(PrimitiveDetection::PrimitiveDetector*)
