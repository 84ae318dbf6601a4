// The list model's helpers that work on their arguments only: the one-line
// position text and the photo thumbnail.

#include "ui/annotations/models/SceneAnnotationModel.h"

#include "ui/annotations/models/PhotoThumbnail.h"
#include "geo/GnssData.h"

QString SceneAnnotationModel::getLatLongText(double latitude, double longitude, double altitude, double unitScale,
                                             QString unitName)
{
    return QString::fromStdString(latLongAltitudeText(latitude, longitude, altitude, unitScale, unitName.toStdString()));
}

void SceneAnnotationModel::generateThumbnail(QImage rInput, QImage& rOutput)
{
    annotation_photos::generateThumbnail(rInput, rOutput);
}
