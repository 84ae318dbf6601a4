#pragma once

// The targeting screen's object: it owns no target data. Every change goes
// as a named request to the engine-thread resources; questions (counts,
// flags, tag ids, the nearest corner, target lookups, exports) are answered
// on the GUI thread from the current scene, which the item holds weakly.
// It keeps copies of the last fit's figures, the scene's accepted scale-bar
// lengths and the scale-bar status objects, refreshed when the engine
// announces changes.

#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include <boost/weak_ptr.hpp>

#include <functional>
#include <vector>

#include "tracking/targets/ControlTargetRecords.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/measure/models/ScaleBarStatusQML.h"

class TarnOperator;

class HvTargetingItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(float targetFit_RMS READ targetFit_RMS NOTIFY fitMetaDataChanged)
    Q_PROPERTY(float targetFit_rawRMS READ targetFit_rawRMS NOTIFY fitMetaDataChanged)
    Q_PROPERTY(float targetFit_maxDev READ targetFit_maxDev NOTIFY fitMetaDataChanged)
    Q_PROPERTY(int targetFit_numMatched READ targetFit_numMatched NOTIFY fitMetaDataChanged)
    Q_PROPERTY(int targetFit_2DTargetsMatched READ targetFit_2DTargetsMatched NOTIFY fitMetaDataChanged)
    Q_PROPERTY(int targetFit_notFound READ targetFit_notFound NOTIFY fitMetaDataChanged)
    Q_PROPERTY(int targetFit_2DTargetsNotMatched READ targetFit_2DTargetsNotMatched NOTIFY fitMetaDataChanged)
    Q_PROPERTY(int targetFit_errorFlags READ targetFit_errorFlags NOTIFY fitMetaDataChanged)
    Q_PROPERTY(bool targetFit_mode READ targetFit_mode NOTIFY fitMetaDataChanged)
    // The bounds the last fit's RMS and largest deviation were held to (-1 before a fit).
    Q_PROPERTY(float targetFit_residualBound READ targetFit_residualBound NOTIFY fitMetaDataChanged)
    Q_PROPERTY(float targetFit_largestDeviationBound READ targetFit_largestDeviationBound NOTIFY fitMetaDataChanged)
    Q_PROPERTY(bool haveDoneChessCornerDetection READ haveDoneChessCornerDetection NOTIFY
                   haveDoneChessCornerDetectionChanged)
    Q_PROPERTY(bool haveDoneAprilTagDetection READ haveDoneAprilTagDetection NOTIFY haveDoneAprilTagDetectionChanged)
    Q_PROPERTY(bool hasAprilTagsFromScanning READ hasAprilTagsFromScanning NOTIFY hasAprilTagsFromScanningChanged)
    Q_PROPERTY(QVariant aprilTagIDsFromScanning READ getAprilTagIDsFromScanning NOTIFY hasAprilTagsFromScanningChanged)
    Q_PROPERTY(int totalNumberChessCorners READ totalNumberChessCorners NOTIFY totalNumberChessCornersChanged)
    Q_PROPERTY(int totalNumberAprilTags READ totalNumberAprilTags NOTIFY totalNumberAprilTagsChanged)
    Q_PROPERTY(int numberQuincesAtLeastOneChessCorner READ numberQuincesAtLeastOneChessCorner NOTIFY
                   totalNumberChessCornersChanged)
    Q_PROPERTY(int numberQuincesAtLeastOneAprilTag READ numberQuincesAtLeastOneAprilTag NOTIFY
                   totalNumberAprilTagsChanged)
    Q_PROPERTY(QVector<qreal> acceptedBrunsonLengths READ acceptedBrunsonLengths NOTIFY acceptedBrunsonLengthsChanged)
    Q_PROPERTY(QQmlListProperty<ScaleBarStatusQML> scaleBarStatusQMLLists READ scaleBarStatusQMLLists NOTIFY
                   brunsonScaleBarsChanged)
    Q_PROPERTY(int numValidBrunsonScaleBars READ numValidBrunsonScaleBars NOTIFY brunsonScaleBarsChanged)
    Q_PROPERTY(double brunsonBarTemperature READ brunsonBarTemperature WRITE setBrunsonBarTemperature NOTIFY
                   brunsonScaleBarTemperatureChanged)

public:
    explicit HvTargetingItem(QObject* parent = nullptr);
    ~HvTargetingItem() override;

    // The engine the requests go to; null until attached.
    HvGeneralResources* engine() const { return engine_.data(); }

    // --- requests to the engine thread
    Q_INVOKABLE void trigger_DetectChessCornersInAllQuinces(bool suppressAprilTags);
    Q_INVOKABLE void trigger_DetectAprilTags2DInAllQuinces();
    Q_INVOKABLE bool manuallyAddChessCorner(float x, float y, int kfIndex);
    Q_INVOKABLE void deleteChessCorner(int kfIndex, int ccIndex);
    Q_INVOKABLE void updateBestATPerQuinceSelection();
    Q_INVOKABLE int addControlTarget(QString rName, double x, double y, double z, bool isReal);
    Q_INVOKABLE int changeControlTarget(QString rOldName, QString rName, double x, double y, double z, bool isReal);
    Q_INVOKABLE int addControlTargetDistance(int idx1, int idx2, double dist);
    Q_INVOKABLE int changeControlTargetDistance(int old_idx1, int old_idx2, int idx1, int idx2, double dist);
    Q_INVOKABLE bool setChessCornerTargetAssociation(uint kfIndex, uint ccIndex, int ctIndex);
    Q_INVOKABLE void clearAllControlTargetsAndAssociations();
    Q_INVOKABLE void clearAllAssociations();
    Q_INVOKABLE bool deleteControlTarget(int targetIndex);
    Q_INVOKABLE bool deleteControlTargetDistance(int distanceIndex);
    Q_INVOKABLE void fitControlTargets(bool lhs, bool user);
    Q_INVOKABLE void fitAprilTagsToControlTargets(bool lhs);
    Q_INVOKABLE void clearTargetFit();
    Q_INVOKABLE bool toggleAprilTagForTargeting(int quince, int tagID);
    Q_INVOKABLE bool setAprilTagAsMain(int quince, int tagID);
    Q_INVOKABLE void clearTargetingData();

    // --- questions answered from the scene
    Q_INVOKABLE int obtainClosestChessCorner(int kfIndex, float qx, float qy);
    Q_INVOKABLE int findControlTarget(QString targetName);
    Q_INVOKABLE bool haveDoneChessCornerDetection();
    Q_INVOKABLE bool haveDoneAprilTagDetection();
    Q_INVOKABLE bool hasAprilTagsFromScanning();
    Q_INVOKABLE QVariant getAprilTagIDsFromScanning();
    Q_INVOKABLE int totalNumberChessCorners();
    Q_INVOKABLE int totalNumberAprilTags();
    Q_INVOKABLE int numberQuincesAtLeastOneChessCorner();
    Q_INVOKABLE int numberQuincesAtLeastOneAprilTag();

    // --- the cached figures of the last fit
    Q_INVOKABLE float targetFit_RMS() const { return fit_.RMS; }
    Q_INVOKABLE float targetFit_rawRMS() const { return fit_.rawRMS; }
    Q_INVOKABLE float targetFit_maxDev() const { return fit_.maxDev; }
    Q_INVOKABLE int targetFit_numMatched() const { return fit_.numMatched; }
    Q_INVOKABLE int targetFit_2DTargetsMatched() const { return fit_.targets2DMatched; }
    Q_INVOKABLE int targetFit_notFound() const { return fit_.notFound; }
    Q_INVOKABLE int targetFit_2DTargetsNotMatched() const { return fit_.targets2DNotMatched; }
    Q_INVOKABLE int targetFit_errorFlags() const { return fit_.errorFlags; }
    Q_INVOKABLE bool targetFit_mode() const { return fit_.mode; }
    Q_INVOKABLE float targetFit_residualBound() const { return fit_.residualBound; }
    Q_INVOKABLE float targetFit_largestDeviationBound() const { return fit_.largestDeviationBound; }

    // --- control targets and files
    Q_INVOKABLE int addDetectedAprilTagsAsUnsurveyedTargets();
    Q_INVOKABLE bool loadTargetsFromFile(QUrl rFileURL, float unitScaleToMM, bool isNEZ, bool overwrite_exisiting);
    Q_INVOKABLE bool saveTargetsToFile(QString rAbsPath, double scale, bool asNEZ);
    Q_INVOKABLE bool saveScannedAprilTagIDsToFile(QString rAbsPath, QString rSeparator);

    // --- scale bars
    Q_INVOKABLE int processBrunsonScaleBars();
    Q_INVOKABLE QVector<qreal> acceptedBrunsonLengths() const { return acceptedBrunsonLengths_; }
    Q_INVOKABLE bool setBrunsonScaleAcceptedLength(int barId, int lengthID);
    Q_INVOKABLE bool removeBrunsonScaleAcceptedLength(int barId);
    Q_INVOKABLE int numValidBrunsonScaleBars() const;
    Q_INVOKABLE ScaleBarStatusQML* getScaleBarStatusQML(int index) const;
    Q_INVOKABLE int getScaleBarStatusQMLCount() const { return static_cast<int>(scaleBarStatuses_.size()); }
    Q_INVOKABLE QQmlListProperty<ScaleBarStatusQML> scaleBarStatusQMLLists();
    double brunsonBarTemperature();
    void setBrunsonBarTemperature(double celsius);

signals:
    void fitMetaDataChanged();
    void fitControlTargetsChanged(bool hasFit);
    void targetFitHasFinished(bool hasFit);
    void haveDoneChessCornerDetectionChanged();
    void haveDoneAprilTagDetectionChanged();
    void hasAprilTagsFromScanningChanged();
    void totalNumberChessCornersChanged();
    void totalNumberAprilTagsChanged();
    void chessCornerDetectionFinished();
    void aprilTagDetectionFinished();
    void acceptedBrunsonLengthsChanged();
    void brunsonScaleBarsChanged();
    void brunsonScaleBarTemperatureChanged();

public slots:
    // Connects to the engine when the root item is there and the item is not
    // connected yet; true when connected (now or before). The program calls
    // it again once the root item arrives, for an item made before.
    bool attachToEngine();

    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onFitControlTargetsChanged(bool hasFit);
    void onSceneContentHasChanged();
    void onBrunsonScaleBarsChanged();

private:
    // The engine, connected first when the root item has come meanwhile.
    HvGeneralResources* connectedEngine();
    void connectEngineSignals(HvGeneralResources* engine);
    // Replaces the status objects; the old ones go later, since QML may
    // still hold one until its bindings re-evaluate.
    void replaceScaleBarStatuses(std::vector<ScaleBarStatusQML*> statuses);

    QPointer<HvGeneralResources> engine_;
    boost::weak_ptr<TarnOperator> scene_;
    TargetFitMetaData fit_;
    QVector<qreal> acceptedBrunsonLengths_;
    std::vector<ScaleBarStatusQML*> scaleBarStatuses_;
};
