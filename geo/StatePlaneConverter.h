#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// US State Plane zones and conversions into them. One converter serves the
// whole process: it owns a PROJ context and a GEOS handle, neither of which
// may be used by two threads at once, so every operation takes its mutex.
// The zone outlines come from the resource ":/resources/stateplane.geojson"
// and are parsed once.

struct GEOSContextHandle_HS;
struct GEOSGeom_t;
struct GEOSPrepGeom_t;
struct pj_ctx;

// One zone, in the order of the zone file.
struct StatePlaneFeature {
    std::string epsg;        // decimal text, e.g. "26961"
    std::string fipsZone83;  // empty when the file gives none
    std::string zoneName83;
    std::string stateFp;
    std::string geometryType;  // "Polygon" or "MultiPolygon"

    StatePlaneFeature(GEOSContextHandle_HS* handle, GEOSGeom_t* geometry);
    ~StatePlaneFeature();
    StatePlaneFeature(const StatePlaneFeature&) = delete;
    StatePlaneFeature& operator=(const StatePlaneFeature&) = delete;

    GEOSContextHandle_HS* handle = nullptr;
    GEOSGeom_t* geometry = nullptr;
    // Prepared once: a point test then costs a lookup in the outline's index.
    const GEOSPrepGeom_t* prepared = nullptr;
};

class StatePlaneConverter {
public:
    // Created on first use, never destroyed.
    static StatePlaneConverter& instance();

    // Makes sure the zones are loaded; false when the resource is missing or
    // damaged (the zones stay empty and the next call tries again).
    bool loadZones();
    // The EPSG code of the first zone containing the point, or empty.
    std::string findZoneEpsg(double longitude, double latitude);
    // PROJ's description of "EPSG:<code>", or empty.
    std::string areaName(const std::string& epsg);
    // Geographic NAD83 (or WGS 84) longitude and latitude into the zone
    // system's easting and northing; false with an error line on failure.
    bool toStatePlane(const std::string& epsg, double longitude, double latitude, bool inputIsNad83, double& easting,
                      double& northing);
    // A point (x, y in the source system's axis order; latitude first for
    // geographic systems) into another EPSG system's axis order. False with an
    // error line when PROJ cannot make or run the transformation.
    bool transformBetweenEpsgCodes(int sourceEpsg, int targetEpsg, double x, double y, double& outX, double& outY);

    std::size_t zoneCount();
    // The folder PROJ searches for its database.
    std::string databaseFolder() const { return mDatabaseFolder; }

    StatePlaneConverter(const StatePlaneConverter&) = delete;
    StatePlaneConverter& operator=(const StatePlaneConverter&) = delete;

private:
    StatePlaneConverter();
    bool parseZones(const std::string& text);
    bool transform(const std::string& source, const std::string& target, bool normalise, double x, double y,
                   double& outX, double& outY);

    std::mutex mMutex;
    GEOSContextHandle_HS* mGeos = nullptr;
    pj_ctx* mProj = nullptr;
    std::string mDatabaseFolder;
    std::vector<std::shared_ptr<StatePlaneFeature>> mZones;
};
