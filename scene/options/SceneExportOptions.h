#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include "scene/io/PointCloudExport.h"
#include "scene/io/SceneExport.h"
#include "scene/options/UnitType.h"

// The output coordinate system of a save or export; the numbers are the
// coordinate-system codes of the scene view.
enum OutputTransformCode : int {
    OutputTransformUndefined = -1,
    OutputTransformGlobal = 0,
    OutputTransformControlTargets = 2,
    OutputTransformUser = 3,
    OutputTransformAsLoaded = 4,  // callers replace it by the view's active system
    OutputTransformAutoDetected = 5,
    OutputTransformDesign = 6,
    OutputTransformStatePlane = 7,
};
Q_DECLARE_METATYPE(OutputTransformCode)

// The save and export parameters as they travel between the user interface
// and the engine thread (by value, through queued calls).
struct SceneExportOptionsRaw {
    Q_GADGET
    Q_PROPERTY(UnitType unitType MEMBER unitType)
    Q_PROPERTY(QString separator MEMBER separator)
    Q_PROPERTY(QString ptsFormat MEMBER ptsFormat)
    Q_PROPERTY(int outputTransformCode MEMBER outputTransformCode)
    Q_PROPERTY(bool forCyclone MEMBER forCyclone)
    Q_PROPERTY(bool multiFile MEMBER multiFile)
    Q_PROPERTY(int percentage MEMBER percentage)
    Q_PROPERTY(bool highPrecision MEMBER highPrecision)
    Q_PROPERTY(bool forceWrite MEMBER forceWrite)
    Q_PROPERTY(bool aprilTagSimpleFormat MEMBER aprilTagSimpleFormat)
    Q_PROPERTY(bool includeNormals MEMBER includeNormals)
    Q_PROPERTY(bool forFSSR MEMBER forFSSR)
    Q_PROPERTY(bool trimNoColorPoints MEMBER trimNoColorPoints)
public:
    UnitType unitType;  // empty names, scale 1: millimetres
    QString separator = ",";
    QString ptsFormat = "XYZIRGB";
    int outputTransformCode = 0;
    bool forCyclone = false;
    bool multiFile = false;
    int percentage = 100;
    bool highPrecision = false;
    bool forceWrite = false;
    bool aprilTagSimpleFormat = false;
    bool includeNormals = false;
    bool forFSSR = false;
    bool trimNoColorPoints = false;

    // The writers' layout options.
    PointWriteOptions writeOptions() const;
    // The extraction settings for an output system given by its pose in scan
    // coordinates (the scene resolves the code into it).
    PointExtractionSettings extractionSettings(const TooN::SE3<double>& outputTransform, float preferredMaxDepthMm) const;
    // The whole-scene export's settings (unit, output code, layout, ...).
    SceneExportSettings sceneSettings() const;
    // The PTS variant for the column format: "XYZI" 2, "XYZRGB" 0, else 1.
    TarnSerializationFormat ptsVariant() const;
};
Q_DECLARE_METATYPE(SceneExportOptionsRaw)

// The export options as a QML object; the dialogs fill it and hand the
// record from asRaw() to the engine.
class SceneExportOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(UnitType unitType READ unitType WRITE setUnitType NOTIFY changed)
    Q_PROPERTY(QString separator READ separator WRITE setSeparator NOTIFY changed)
    Q_PROPERTY(QString ptsFormat READ ptsFormat WRITE setPtsFormat NOTIFY changed)
    Q_PROPERTY(int outputTransformCode READ outputTransformCode WRITE setOutputTransformCode NOTIFY changed)
    Q_PROPERTY(bool forCyclone READ forCyclone WRITE setForCyclone NOTIFY changed)
    Q_PROPERTY(bool multiFile READ multiFile WRITE setMultiFile NOTIFY changed)
    Q_PROPERTY(int percentage READ percentage WRITE setPercentage NOTIFY changed)
    Q_PROPERTY(bool highPrecision READ highPrecision WRITE setHighPrecision NOTIFY changed)
    Q_PROPERTY(bool forceWrite READ forceWrite WRITE setForceWrite NOTIFY changed)
    Q_PROPERTY(bool aprilTagSimpleFormat READ aprilTagSimpleFormat WRITE setAprilTagSimpleFormat NOTIFY changed)
    Q_PROPERTY(bool includeNormals READ includeNormals WRITE setIncludeNormals NOTIFY changed)
    Q_PROPERTY(bool forFSSR READ forFSSR WRITE setForFSSR NOTIFY changed)
    Q_PROPERTY(bool trimNoColorPoints READ trimNoColorPoints WRITE setTrimNoColorPoints NOTIFY changed)
public:
    explicit SceneExportOptions(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE SceneExportOptionsRaw asRaw() const { return raw_; }

    UnitType unitType() const { return raw_.unitType; }
    QString separator() const { return raw_.separator; }
    QString ptsFormat() const { return raw_.ptsFormat; }
    int outputTransformCode() const { return raw_.outputTransformCode; }
    bool forCyclone() const { return raw_.forCyclone; }
    bool multiFile() const { return raw_.multiFile; }
    int percentage() const { return raw_.percentage; }
    bool highPrecision() const { return raw_.highPrecision; }
    bool forceWrite() const { return raw_.forceWrite; }
    bool aprilTagSimpleFormat() const { return raw_.aprilTagSimpleFormat; }
    bool includeNormals() const { return raw_.includeNormals; }
    bool forFSSR() const { return raw_.forFSSR; }
    bool trimNoColorPoints() const { return raw_.trimNoColorPoints; }

    void setUnitType(const UnitType& v);
    void setSeparator(const QString& v) { set(raw_.separator, v); }
    void setPtsFormat(const QString& v) { set(raw_.ptsFormat, v); }
    void setOutputTransformCode(int v) { set(raw_.outputTransformCode, v); }
    void setForCyclone(bool v) { set(raw_.forCyclone, v); }
    void setMultiFile(bool v) { set(raw_.multiFile, v); }
    // Kept within 1 to 100: an export of no points is no export.
    void setPercentage(int v);
    void setHighPrecision(bool v) { set(raw_.highPrecision, v); }
    void setForceWrite(bool v) { set(raw_.forceWrite, v); }
    void setAprilTagSimpleFormat(bool v) { set(raw_.aprilTagSimpleFormat, v); }
    void setIncludeNormals(bool v) { set(raw_.includeNormals, v); }
    void setForFSSR(bool v) { set(raw_.forFSSR, v); }
    void setTrimNoColorPoints(bool v) { set(raw_.trimNoColorPoints, v); }

signals:
    void changed();

private:
    template <typename T>
    void set(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    SceneExportOptionsRaw raw_;
};
