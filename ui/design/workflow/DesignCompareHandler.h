#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QVector3D>

#include <boost/shared_ptr.hpp>
#include <TooN/se3.h>

#include "ui/design/workflow/DesignAlignment.h"
#include "ui/design/workflow/DesignServiceClient.h"

class HvGeneralResources;
struct DesignDataPointer;
class TarnOperator;
struct DesignCompareSceneData;

// Leads the user through comparing a scan with a design: getting the design
// (a local file or a model of the design service), aligning it by picked
// primitive pairs in two scene views, refining, preparing the distance maps
// and publishing the scan. A list model too: its rows are the service's
// projects or models while the user chooses one.
//
// The two views are plain QObjects to the handler: it calls their invokable
// methods by name (setDesignBlendFactor, setIsPickingDesignCompare,
// makeDirtyForceRerender, setActive, flyToPoseAndCoi) and reaches their scene
// through the installed view access, so any view type that offers them works.
class DesignCompareHandler : public QAbstractListModel {
    Q_OBJECT
public:
    enum DCWorkflowStep : std::uint8_t {
        DC_WORKFLOW_STEP_NONE = 0,
        DC_WORKFLOW_STEP_AUTHENTICATE = 1,
        DC_WORKFLOW_STEP_CHOOSEDESIGNFILE = 2,
        DC_WORKFLOW_STEP_CHOOSESERVERPROJECT = 3,
        DC_WORKFLOW_STEP_CHOOSESERVERMODEL = 4,
        DC_WORKFLOW_STEP_INITIALINSPECTMODEL = 5,
        DC_WORKFLOW_STEP_CHOOSEALIGNMENTMETHOD = 6,
        DC_WORKFLOW_STEP_PICKALIGNOBJECT1 = 7,
        DC_WORKFLOW_STEP_PICKALIGNOBJECT2 = 8,
        DC_WORKFLOW_STEP_PICKALIGNOBJECT3 = 9,
        DC_WORKFLOW_STEP_COMPUTEALIGNMENT = 10,
        DC_WORKFLOW_STEP_USERSETROTATION = 11,
        DC_WORKFLOW_STEP_FINEREGISTRATION = 12,
        DC_WORKFLOW_STEP_DONE = 13,
    };
    Q_ENUM(DCWorkflowStep)
    enum DCAlignmentMethod : std::uint8_t {
        DC_ALIGN_3PLANES = 0,
        DC_ALIGN_2CYLINDERS = 1,
        DC_ALIGN_FLANGEDPIPE_CYLINDERANDPLANE = 2,
    };
    Q_ENUM(DCAlignmentMethod)
    enum DCPickStatus : std::uint8_t {
        DC_PICKSTATUS_NONE = 0,
        DC_PICKSTATUS_GOOD = 1,
        DC_PICKSTATUS_BAD_PLANENOTORTHOGONAL = 2,
        DC_PICKSTATUS_BAD_CYLINDERNOTORTHOGONAL = 3,
        DC_PICKSTATUS_BAD_CYLINDERANDPLANENOTORTHOGONAL = 4,
    };
    Q_ENUM(DCPickStatus)
    enum DCPickTarget : std::uint8_t { DC_PICKTARGET_SCAN = 0, DC_PICKTARGET_DESIGN = 1 };

    static constexpr int kNameRole = Qt::UserRole + 1;

    Q_PROPERTY(DCWorkflowStep currentStep READ currentStep NOTIFY currentStepChanged)
    Q_PROPERTY(bool showTwoViews READ showTwoViews NOTIFY currentStepChanged)
    Q_PROPERTY(bool userCanGoNext READ userCanGoNext NOTIFY userCanGoNextChanged)
    Q_PROPERTY(bool assembleServerAuthenticated READ assembleServerAuthenticated NOTIFY
                   assembleServerAuthenticatedChanged)
    Q_PROPERTY(bool uploading READ uploading WRITE setUploading NOTIFY isUploadingChanged)
    Q_PROPERTY(float progress READ getProgress NOTIFY progressChanged)
    Q_PROPERTY(DCPickStatus pickStatusScan READ pickStatusScan WRITE setPickStatusScan NOTIFY userCanGoNextChanged)
    Q_PROPERTY(
        DCPickStatus pickStatusDesign READ pickStatusDesign WRITE setPickStatusDesign NOTIFY userCanGoNextChanged)
    Q_PROPERTY(bool hasLoadedDesignData READ hasLoadedDesignData WRITE setHasLoadedDesignData NOTIFY
                   hasLoadedDesignDataChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QObject* sceneVI1 READ sceneVI1 WRITE setSceneVI1 NOTIFY sceneVI1Changed)
    Q_PROPERTY(QObject* sceneVI2 READ sceneVI2 WRITE setSceneVI2 NOTIFY sceneVI2Changed)
    Q_PROPERTY(DCAlignmentMethod alignmentMethod READ alignmentMethod NOTIFY alignmentMethodChanged)
    // The design file a scan names that was not chosen here: the user is
    // asked before it is read (followLocalDesign). Empty when none waits.
    Q_PROPERTY(QString pendingLocalDesign READ pendingLocalDesign NOTIFY pendingLocalDesignChanged)
    // How much of the design view's right side the workflow's own controls
    // cover (pixels): the design is first shown in the rest.
    Q_PROPERTY(double designViewRightInset MEMBER designViewRightInset_ NOTIFY designViewRightInsetChanged)

    // How the handler reaches a view's scene: lock its engine (null without
    // one) and let the design view show the scan view's scene.
    struct ViewAccess {
        std::function<boost::shared_ptr<TarnOperator>(QObject* view)> lockEngine;
        std::function<void(QObject* designView, QObject* scanView)> shareEngine;
        // Hands the view's picks (the scene point and the view's interaction
        // purpose) to `onPick`, delivered in `context`'s thread; an invalid
        // connection for a view it does not know.
        using PickReceiver = std::function<void(QVector3D pointInSceneCoords, int interactionPurpose)>;
        std::function<QMetaObject::Connection(QObject* view, QObject* context, PickReceiver onPick)> connectPicks;
    };
    // The default reads and writes the views' "sceneEngine" property
    // (a boost::weak_ptr<TarnOperator>) and connects a view's
    // haveSamplePosition(QVector3D, int) signal.
    static void setViewAccess(ViewAccess access);
    static ViewAccess defaultViewAccess();

    // A primitive fitted at a pick: the record and the inlier points that
    // become the pick's highlighted mesh.
    struct PlaneFit {
        PlaneParameters plane;
        std::vector<float> inliers;
    };
    struct CylinderFit {
        CylinderParameters cylinder;
        std::vector<float> inliers;
    };
    // The fitting at a pick belongs to the view and the primitive detector;
    // the program installs it. Without one every fit fails (logged).
    struct PickFitter {
        std::function<std::optional<PlaneFit>(QObject* view, TarnOperator& engine, const QVector3D& pos,
                                              DCPickTarget target)>
            fitPlane;
        std::function<std::optional<CylinderFit>(QObject* view, TarnOperator& engine, const QVector3D& pos,
                                                 DCPickTarget target)>
            fitCylinder;
    };
    static void setPickFitter(PickFitter fitter);

    // The engine-thread resources for the distance maps and the export.
    static void setGeneralResourcesProvider(std::function<HvGeneralResources*()> provider);
    // Exports the scene for publishing (path ends in ".e57"); the default goes
    // through the engine-thread resources' saveSceneAs.
    using SceneExporter = std::function<bool(TarnOperator& engine, const QString& path)>;
    static void setSceneExporter(SceneExporter exporter);

    explicit DesignCompareHandler(QObject* parent = nullptr);
    // For tests and the program's own network client: the handler takes it.
    DesignCompareHandler(std::unique_ptr<DesignServiceClient> client, QObject* parent);
    ~DesignCompareHandler() override;

    DCWorkflowStep currentStep() const { return currentStep_; }
    bool userCanGoNext() const;
    bool assembleServerAuthenticated() const { return client_->isAuthenticated(); }
    bool uploading() const { return uploading_; }
    void setUploading(bool uploading);
    DCPickStatus pickStatusScan() const { return pickStatusScan_; }
    void setPickStatusScan(DCPickStatus status);
    DCPickStatus pickStatusDesign() const { return pickStatusDesign_; }
    void setPickStatusDesign(DCPickStatus status);
    bool hasLoadedDesignData() const { return hasLoadedDesignData_; }
    void setHasLoadedDesignData(bool loaded);
    bool busy() const { return busy_; }
    QString errorString() const
    {
        std::lock_guard<std::mutex> hold(errorStringMutex_);
        return errorString_;
    }
    QObject* sceneVI1() const { return sceneVI1_; }
    void setSceneVI1(QObject* view);
    QObject* sceneVI2() const { return sceneVI2_; }
    void setSceneVI2(QObject* view);
    DCAlignmentMethod alignmentMethod() const { return alignmentMethod_; }
    bool distanceMapsReady() const { return distanceMapsReady_; }
    DesignServiceClient& serviceClient() { return *client_; }
    QString pendingLocalDesign() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void userCanGoNextChanged();
    void currentStepChanged();
    void designViewRightInsetChanged();
    void sceneVI1Changed();
    void sceneVI2Changed();
    void assembleServerAuthenticatedChanged();
    void busyChanged();
    void errorStringChanged();
    void hasLoadedDesignDataChanged();
    void alignmentMethodChanged();
    void loadDesignPointerDataFinished();
    void distanceMapsPrepared();
    void progressChanged();
    void isUploadingChanged();
    void pendingLocalDesignChanged();

public slots:
    // Virtual so that interface tests can record the calls on views without a scene.
    virtual void startAsync(bool online);
    void next();
    void resetDesignData(bool alsoResetWorkflowInThisOp);
    void resetDesignData();
    void resetWorkflow();
    void onAlignmentPointPicked(QVector3D pos, int target);
    void setAssembleUsernameAndPassword(QString username, QString password);
    void setAssembleServerURLAndAppName(QString serverURL, QString appName);
    void loadAssembleServerModelsForProjectAndGoNextAsync(int projectListId);
    void loadAssembleServerDesignFileAndGoNextAsync(int modelListId);
    int haveDesignFileUnits(QString path);
    // Starts reading the chosen design on the worker (false: another
    // operation runs); a design that cannot be read sets the error string
    // with the reason, one that can moves on to the next step.
    virtual bool loadDesignFileAndGoNext(QString path, float manualUnitsSetting);
    // The user's answer for the pending local design: read it (and remember
    // it as chosen here) or not.
    void followLocalDesign(bool follow);
    void setAlignmentMethodAndGoNext(int alignmentMethod);
    void loadDesignPointerDataAsync();
    void prepareDistanceMapsAsync();
    bool showTwoViews() const;
    void refineAlignmentOfScanToDesign();
    void refineAlignmentOfScanToDesignAndGoNextAsync();
    void setRotationAroundAxis(float rotationInDeg);
    void onAssembleServerAuthenticatedChanged();
    void updateModel();
    void publishHvFileToAssembleAsync(QString filePath);
    void publishHvFileToAssemble(QString filePath);
    float getProgress() const { return client_->progress(); }

private slots:
    void onSceneVI1Changed();
    void onSceneVI2Changed();
    void enterFirstStep(bool online);
    // The views' picks (interaction purpose 3 is picking for design comparison).
    void onScanSample(QVector3D pointInSceneCoords, int currentSceneInteractionPurpose);
    void onDesignSample(QVector3D pointInSceneCoords, int currentSceneInteractionPurpose);

protected:
    void setCurrentStep(DCWorkflowStep step);

private:
    void next(DCWorkflowStep step);
    void goToStep(DCWorkflowStep step);
    // Where the design view first shows a loaded design: from above, the
    // whole design filling the part of the view its controls leave free;
    // `distance` is the centre of interest's.
    TooN::SE3<double> designOverviewPose(double& distance);
    bool prepareStep(DCWorkflowStep step);
    void leaveStep();
    void checkSceneViews() const;
    boost::shared_ptr<TarnOperator> lockEngineOrThrow() const;
    boost::shared_ptr<TarnOperator> tryLockEngine() const;
    template <typename Body>
    void withDesignData(Body&& body);
    void setErrorString(const QString& text);
    void setBusy(bool busy);
    void updatePickStatus();
    void clearPickMeshes();
    void detectPlane(int slot, int mesh, const QVector3D& pos, DCPickTarget target);
    void detectCylinder(int slot, int mesh, const QVector3D& pos, DCPickTarget target);
    bool computeTrafoDesignToScan(TooN::SE3<double>& designToScan);
    void storeDesignToScan(const TooN::SE3<double>& designToScan);
    void prepareComputeAlignment();
    void prepareUserRotation();
    bool prepareProjects();
    bool loadDesignPointerData();
    bool reloadLocalDesign(const DesignDataPointer& pointer);
    void setPendingLocalDesign(const QString& path);
    // False, with its message, when the download or the reading failed.
    bool downloadAndReadModel(int versionId);
    void connectPicks(QObject* view, DCPickTarget target);
    void queueNext();
    void runOnGuiThread(const std::function<void()>& call);
    // Starts one asynchronous operation; refused (logged, false) while another
    // runs, because joining it from the GUI thread could wait on a worker
    // that waits for the GUI thread.
    bool startWorker(const char* name, std::function<void()> body);
    bool exportForPublishing(TarnOperator& engine, const QString& path);

    DCWorkflowStep currentStep_ = DC_WORKFLOW_STEP_NONE;
    bool listShowsModels_ = false;
    QPointer<QObject> sceneVI1_;
    QPointer<QObject> sceneVI2_;
    double designViewRightInset_ = 0.0;
    std::unique_ptr<DesignServiceClient> client_;
    designalign::PickSet scanPicks_;
    designalign::PickSet designPicks_;
    std::vector<AssembleProject> projects_;
    std::vector<AssembleModel> models_;
    // Set by the worker, read by the interface: atomic, as is every flag
    // the worker writes.
    std::atomic<bool> busy_{false};
    bool autoAdvance_ = false;
    bool hasLoadedDesignData_ = false;
    std::atomic<bool> distanceMapsReady_{false};
    DCAlignmentMethod alignmentMethod_ = DC_ALIGN_3PLANES;
    mutable std::mutex errorStringMutex_;
    QString errorString_;
    QString pendingLocalDesign_; // guarded with the error string
    std::thread worker_;
    // Set when the handler goes: a long computation of the worker stops
    // rather than keeping the program from closing.
    std::atomic<bool> closing_{false};
    TooN::SE3<double> savedDesignToScan_;
    TooN::SE3<double> designAxisFrame_;
    TooN::Vector<3, float> alignmentCentre_ = TooN::Zeros;
    DCPickStatus pickStatusScan_ = DC_PICKSTATUS_NONE;
    DCPickStatus pickStatusDesign_ = DC_PICKSTATUS_NONE;
    std::atomic<bool> uploading_{false};
    // The picks of the scan view and of the design view, by DCPickTarget.
    QMetaObject::Connection pickConnections_[2];
};
