#pragma once

#include <string>

#include <QObject>
#include <QString>

// One state-plane conversion for the user interface: give it a latitude and
// longitude, and it finds the zone, the zone system's name and the point's
// easting and northing in millimetres (for the metric zones). It keeps the
// results of its last conversion; it belongs to its owner's thread.
class StatePlaneInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString longitudeText READ getLongitudeText NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(QString latitudeText READ getLatitudeText NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(double convertedX READ getConvertedX WRITE setConvertedX NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(double convertedY READ getConvertedY WRITE setConvertedY NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(double latitude READ getLatitude NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(double longitude READ getLongitude NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(double altitudeMm READ getAltitudeMm WRITE setAltitudeMm NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(int sourceEpsg READ getSourceEpsgCode WRITE setSourceEPSG NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(bool containStatePlane READ getContainStatePlane NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(QString areaName READ getAreaName NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(QString targetStateEpsg READ getTargetStateEpsgCode NOTIFY statePlaneInfoChanged)
    Q_PROPERTY(QString errorMsg READ errorMsg WRITE setErrorMsg)
    Q_PROPERTY(ErrorCode errorCode READ errorCode WRITE setErrorCode)

public:
    enum ErrorCode : qint32 {
        NONE = 0,
        FAILED_LOAD_RESOURCES = 1,
        FAILED_FIND_EPSG = 2,
        SUCCEEDED = 3,
        // The zone was found but PROJ could not project the point into it.
        NOT_SUPPORTED = 4,
    };
    Q_ENUM(ErrorCode)

    explicit StatePlaneInfo(QObject* parent = nullptr);

    // False at once for latitude and longitude both exactly 0 (no position).
    Q_INVOKABLE bool convertToStatePlaneCoord(double posLatitude, double posLongitude, bool inputIsNAD83);

    QString errorMsg() const { return mErrorMsg; }
    void setErrorMsg(const QString& message);
    ErrorCode errorCode() const { return mErrorCode; }
    void setErrorCode(ErrorCode code);

    // Whether a latitude/longitude with this EPSG code is read as NAD83
    // (no code, or 4269) rather than WGS 84.
    static bool isNad83Code(int epsg) { return epsg < 0 || epsg == 4269; }

public slots:
    QString getLongitudeText() const;
    QString getLatitudeText() const;
    double getConvertedX() const { return mConvertedX; }
    double getConvertedY() const { return mConvertedY; }
    double getLatitude() const { return mLatitude; }
    double getLongitude() const { return mLongitude; }
    double getAltitudeMm() const { return mAltitudeMm; }
    bool getContainStatePlane() const { return mErrorCode == SUCCEEDED; }
    QString getAreaName() const { return QString::fromStdString(mAreaName); }
    QString getTargetStateEpsgCode() const { return QString::fromStdString(mTargetStateEpsg); }
    int getSourceEpsgCode() const { return mSourceEpsg; }
    void setConvertedX(double value);
    void setConvertedY(double value);
    void setAltitudeMm(double value);
    void setSourceEPSG(int epsg);

signals:
    void statePlaneInfoChanged();

private:
    bool fail(ErrorCode code);

    std::string mTargetStateEpsg;
    std::string mAreaName;
    double mLongitude = 0.0;
    double mLatitude = 0.0;
    double mAltitudeMm = 0.0;
    qint32 mSourceEpsg = -1;
    double mConvertedX = 0.0;
    double mConvertedY = 0.0;
    QString mErrorMsg;
    ErrorCode mErrorCode = NONE;
};
