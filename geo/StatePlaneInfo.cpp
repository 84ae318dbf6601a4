/*
 * Runs one latitude and longitude through the shared StatePlaneConverter and keeps the outcome for
 * the user interface. A conversion loads the zones, finds the zone, reads its name and then
 * projects, and the first step that fails ends it through fail(). The results of the steps before
 * it stay stored.
 */
#include "geo/StatePlaneInfo.h"

#include "geo/GnssData.h"
#include "geo/StatePlaneConverter.h"

StatePlaneInfo::StatePlaneInfo(QObject* parent) : QObject(parent) {}

void StatePlaneInfo::setErrorMsg(const QString& message)
{
    if (message != mErrorMsg)
        mErrorMsg = message;
}

void StatePlaneInfo::setErrorCode(ErrorCode code)
{
    if (code != mErrorCode)
        mErrorCode = code;
}

QString StatePlaneInfo::getLongitudeText() const
{
    return QString::fromStdString(DegMinSec::fromLongitude(mLongitude).toString());
}

QString StatePlaneInfo::getLatitudeText() const
{
    return QString::fromStdString(DegMinSec::fromLatitude(mLatitude).toString());
}

void StatePlaneInfo::setConvertedX(double value)
{
    mConvertedX = value;
    emit statePlaneInfoChanged();
}

void StatePlaneInfo::setConvertedY(double value)
{
    mConvertedY = value;
    emit statePlaneInfoChanged();
}

void StatePlaneInfo::setAltitudeMm(double value)
{
    mAltitudeMm = value;
    emit statePlaneInfoChanged();
}

void StatePlaneInfo::setSourceEPSG(int epsg)
{
    mSourceEpsg = epsg;
    emit statePlaneInfoChanged();
}

// Returns false so that a failing step can store its code, notify and leave in one statement.
bool StatePlaneInfo::fail(ErrorCode code)
{
    mErrorCode = code;
    emit statePlaneInfoChanged();
    return false;
}

bool StatePlaneInfo::convertToStatePlaneCoord(double posLatitude, double posLongitude, bool inputIsNAD83)
{
    // Leaves the earlier results and error code as they were and sends no signal.
    if (posLatitude == 0.0 && posLongitude == 0.0)
        return false;
    mLongitude = posLongitude;
    mLatitude = posLatitude;
    // Set ahead of the steps; fail() replaces it when one of them goes wrong.
    mErrorCode = SUCCEEDED;
    StatePlaneConverter& converter = StatePlaneConverter::instance();
    if (!converter.loadZones())
        return fail(FAILED_LOAD_RESOURCES);
    mTargetStateEpsg = converter.findZoneEpsg(posLongitude, posLatitude);
    if (mTargetStateEpsg.empty())
        return fail(FAILED_FIND_EPSG);
    mAreaName = converter.areaName(mTargetStateEpsg);
    double easting = 0.0;
    double northing = 0.0;
    // A zone found but not projected into keeps the previous coordinates
    // rather than reporting (0, 0) as a position.
    if (!converter.toStatePlane(mTargetStateEpsg, posLongitude, posLatitude, inputIsNAD83, easting, northing))
        return fail(NOT_SUPPORTED);
    // Metres to millimetres: an easting of 200000.5 is stored as 200000500.
    mConvertedX = easting * 1000.0;
    mConvertedY = northing * 1000.0;
    emit statePlaneInfoChanged();
    return true;
}
