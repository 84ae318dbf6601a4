/*
 * Finds which state-plane zone polygon holds a longitude and latitude, and converts coordinates
 * between reference systems with PROJ. The single converter owns one GEOS context, one PROJ
 * context and the zone list, which loadZones fills from a GeoJSON resource built into the program.
 * Until that has succeeded, findZoneEpsg has no zones to search and returns an empty string. A
 * typical path runs from loadZones to findZoneEpsg, whose code then goes to toStatePlane or
 * areaName. The lookups and conversions share one mutex, because neither context may be used by
 * two threads at once.
 */
#include "geo/StatePlaneConverter.h"

#include <cmath>
#include <filesystem>
#include <iostream>

#include <QCoreApplication>
#include <QFile>
#include <geos_c.h>
#include <nlohmann/json.hpp>
#include <proj.h>

#include "core/Tlog.h"
#include "geo/EpsgTransform.h"

// Q_INIT_RESOURCE declares a function of the global namespace: it cannot be
// used inside a namespace.
static void initialiseGeoResources() { Q_INIT_RESOURCE(geo_resources); }

namespace {

const char* const kZoneResource = ":/resources/stateplane.geojson";

// GEOS hands over text that is already formatted, so it is streamed as it stands. The second
// parameter is the user data given at registration, here null.
void logGeosNotice(const char* message, void*)
{
    Tlog::line() << "GEOS notice: " << message << std::endl;
}

void logGeosError(const char* message, void*)
{
    std::cerr << "GEOS error: " << message << std::endl;
    Tlog::line().markError() << "GEOS error: " << message << std::endl;
}

// Asks Qt only when an application object exists, since applicationDirPath depends on it.
// Otherwise the Linux link to the running executable is read, and a failed read gives an empty
// path instead of an exception.
std::filesystem::path programFolder()
{
    if (QCoreApplication::instance() != nullptr)
        return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

// A polygon from the outer ring of GeoJSON positions; null when GEOS refuses.
GEOSGeometry* polygonFromRing(GEOSContextHandle_t handle, const nlohmann::json& ring)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(handle, static_cast<unsigned>(ring.size()), 2);
    if (sequence == nullptr) {
        std::cout << "Error creating GEOS Coordinate Sequence\n";
        return nullptr;
    }
    for (std::size_t i = 0; i < ring.size(); ++i) {
        GEOSCoordSeq_setX_r(handle, sequence, static_cast<unsigned>(i), ring.at(i).at(0).get<double>());
        GEOSCoordSeq_setY_r(handle, sequence, static_cast<unsigned>(i), ring.at(i).at(1).get<double>());
    }
    // Ownership moves along the chain: the ring takes over the coordinate sequence, and the
    // polygon below takes over the ring. Neither may be destroyed here afterwards. GEOS refuses a
    // ring whose last position does not repeat the first.
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(handle, sequence);
    if (shell == nullptr)
        return nullptr;
    return GEOSGeom_createPolygon_r(handle, shell, nullptr, 0);
}

// Builds one polygon for each member and joins them into one geometry. One refused member makes
// the whole result null, so a zone is never kept with a part of its area lacking.
GEOSGeometry* multiPolygonFrom(GEOSContextHandle_t handle, const nlohmann::json& polygons)
{
    std::vector<GEOSGeometry*> members;
    for (const nlohmann::json& polygon : polygons) {
        // GeoJSON nests a multipolygon as polygons, then rings, then positions; index 0 is the
        // outer ring.
        GEOSGeometry* member = polygonFromRing(handle, polygon.at(0));
        if (member == nullptr) {
            // Until the collection exists, the finished members still belong to this function and
            // must be freed one by one.
            for (GEOSGeometry* built : members)
                GEOSGeom_destroy_r(handle, built);
            return nullptr;
        }
        members.push_back(member);
    }
    // The collection takes over the member geometries but not the array, which the vector frees
    // itself.
    return GEOSGeom_createCollection_r(handle, GEOS_MULTIPOLYGON, members.data(),
                                       static_cast<unsigned>(members.size()));
}

// The authority form PROJ expects: 4326 becomes "EPSG:4326".
std::string epsgText(int code) { return "EPSG:" + std::to_string(code); }

} // namespace

// Returns the folder only if proj.db is really in it; an empty string tells the constructor to
// keep PROJ's own search path. The error code overload keeps a file system failure from throwing.
std::string ownProjDatabaseFolder()
{
    const std::filesystem::path own = programFolder() / "proj_db";
    std::error_code error;
    return std::filesystem::exists(own / "proj.db", error) ? own.string() : std::string();
}

// Takes ownership of the geometry but only borrows the context, which must outlive the feature.
// The prepared form speeds up repeated containment tests against the same shape.
StatePlaneFeature::StatePlaneFeature(GEOSContextHandle_HS* handle_, GEOSGeom_t* geometry_)
    : handle(handle_), geometry(geometry_), prepared(GEOSPrepare_r(handle_, geometry_))
{
}

StatePlaneFeature::~StatePlaneFeature()
{
    // The prepared geometry refers to the plain one, so it has to go first.
    if (prepared != nullptr)
        GEOSPreparedGeom_destroy_r(handle, prepared);
    GEOSGeom_destroy_r(handle, geometry);
}

StatePlaneConverter& StatePlaneConverter::instance()
{
    // Never destroyed: zones and contexts live until the process ends, so
    // that no caller on another thread meets a destroyed converter at exit.
    static StatePlaneConverter* converter = new StatePlaneConverter();
    return *converter;
}

// The resources are registered before loadZones can open the zone file, and the message handlers
// are set before any geometry is built, so that GEOS errors reach the log.
StatePlaneConverter::StatePlaneConverter()
{
    initialiseGeoResources();
    mGeos = GEOS_init_r();
    GEOSContext_setNoticeMessageHandler_r(mGeos, logGeosNotice, nullptr);
    GEOSContext_setErrorMessageHandler_r(mGeos, logGeosError, nullptr);
    mProj = proj_context_create();
    mDatabaseFolder = ownProjDatabaseFolder();
    if (!mDatabaseFolder.empty()) {
        const char* paths[] = {mDatabaseFolder.c_str()};
        proj_context_set_search_paths(mProj, 1, paths);
    } else {
        const char* installed = proj_info().searchpath;
        mDatabaseFolder = installed != nullptr ? installed : "";
    }
    Tlog::verboseLine() << "DB PATH: " << mDatabaseFolder << std::endl;
}

// Reads the zones once: a later call finds the list filled and returns true without parsing again.
// The mutex stays held through parseZones, which does not lock by itself.
bool StatePlaneConverter::loadZones()
{
    std::lock_guard<std::mutex> hold(mMutex);
    QFile resource(kZoneResource);
    if (!resource.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Tlog::line().markError() << "State-plane zones: cannot open " << kZoneResource << std::endl;
        return false;
    }
    if (!mZones.empty())
        return true;
    const QByteArray text = resource.readAll();
    return parseZones(std::string(text.constData(), static_cast<std::size_t>(text.size())));
}

bool StatePlaneConverter::parseZones(const std::string& text)
{
    try {
        const nlohmann::json document = nlohmann::json::parse(text);
        // A document without a feature list gives false, while an empty list gives true with no
        // zones.
        if (!document.contains("features") || document.at("features").is_null())
            return false;
        for (const nlohmann::json& feature : document.at("features")) {
            const nlohmann::json& properties = feature.at("properties");
            const nlohmann::json& geometry = feature.at("geometry");
            const std::string type = geometry.at("type").get<std::string>();
            GEOSGeometry* shape = nullptr;
            if (type == "Polygon") {
                shape = polygonFromRing(mGeos, geometry.at("coordinates").at(0));
            } else if (type == "MultiPolygon") {
                shape = multiPolygonFrom(mGeos, geometry.at("coordinates"));
            } else {
                Tlog::verboseLine() << "State-plane zones: skipped a geometry of type " << type << std::endl;
                continue;
            }
            // Drops only this zone and goes on with the next.
            if (shape == nullptr)
                continue;
            // From here the feature owns the shape, so an exception from a property read below
            // still frees it.
            auto zone = std::make_shared<StatePlaneFeature>(mGeos, shape);
            zone->epsg = properties.at("EPSG").get<std::string>();
            // This property may be null, and reading null as a string would throw and discard the
            // whole list. The other properties must be strings.
            if (!properties.at("FIPSZONE83").is_null())
                zone->fipsZone83 = properties.at("FIPSZONE83").get<std::string>();
            zone->zoneName83 = properties.at("ZONENAME83").get<std::string>();
            zone->stateFp = properties.at("STATEFP").get<std::string>();
            zone->geometryType = type;
            mZones.push_back(std::move(zone));
        }
    } catch (const nlohmann::json::exception& e) {
        // A partial list would answer for some states only: keep none.
        Tlog::line().markError() << "State-plane zones: damaged zone file: " << e.what() << std::endl;
        mZones.clear();
        return false;
    }
    return true;
}

// Tests the zones in file order and returns the code of the first match, or an empty string when
// none contains the point. A point exactly on a border is not contained in that zone.
std::string StatePlaneConverter::findZoneEpsg(double longitude, double latitude)
{
    std::lock_guard<std::mutex> hold(mMutex);
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(mGeos, 1, 2);
    if (sequence == nullptr || !GEOSCoordSeq_setX_r(mGeos, sequence, 0, longitude) ||
        !GEOSCoordSeq_setY_r(mGeos, sequence, 0, latitude)) {
        Tlog::line() << "State-plane zones: cannot build the point " << longitude << ", " << latitude << std::endl;
        if (sequence != nullptr)
            GEOSCoordSeq_destroy_r(mGeos, sequence);
        return {};
    }
    // The point takes over the sequence, so only the point is destroyed below.
    GEOSGeometry* point = GEOSGeom_createPoint_r(mGeos, sequence);
    std::string found;
    for (const auto& zone : mZones) {
        // 2 (an exception inside GEOS) counts as not contained.
        if (GEOSPreparedContains_r(mGeos, zone->prepared, point) == 1) {
            found = zone->epsg;
            break;
        }
    }
    GEOSGeom_destroy_r(mGeos, point);
    return found;
}

std::string StatePlaneConverter::areaName(const std::string& epsg)
{
    std::lock_guard<std::mutex> hold(mMutex);
    PJ* system = proj_create(mProj, ("EPSG:" + epsg).c_str());
    if (system == nullptr) {
        Tlog::line().markError() << "State plane: PROJ does not know EPSG:" << epsg << std::endl;
        return {};
    }
    const PJ_PROJ_INFO info = proj_pj_info(system);
    // Copied before proj_destroy, because the text belongs to the PROJ object.
    std::string description = info.description != nullptr ? info.description : "";
    proj_destroy(system);
    return description;
}

// Callers must already hold the mutex; it is not recursive, so locking it here as well would
// block. The outputs are written only on success.
bool StatePlaneConverter::transform(const std::string& source, const std::string& target, bool normalise, double x,
                                    double y, double& outX, double& outY)
{
    PJ* transformation = proj_create_crs_to_crs(mProj, source.c_str(), target.c_str(), nullptr);
    if (transformation == nullptr) {
        Tlog::line().markError() << "PROJ cannot transform " << source << " into " << target << std::endl;
        return false;
    }
    if (normalise) {
        // Gives a new object, so the first one is destroyed whether or not this succeeds. Without
        // this step the axis order is the one the authority defines, which for EPSG:4326 is
        // latitude first.
        PJ* normalised = proj_normalize_for_visualization(mProj, transformation);
        proj_destroy(transformation);
        if (normalised == nullptr) {
            Tlog::line().markError() << "PROJ cannot put " << source << " to " << target
                                     << " into longitude-first order" << std::endl;
            return false;
        }
        transformation = normalised;
    }
    const PJ_COORD output = proj_trans(transformation, PJ_FWD, proj_coord(x, y, 0, 0));
    proj_destroy(transformation);
    // PROJ reports a failed point as infinite coordinates, which must not reach the caller.
    if (!std::isfinite(output.xy.x) || !std::isfinite(output.xy.y)) {
        Tlog::line().markError() << "PROJ could not project the point from " << source << " into " << target
                                 << std::endl;
        return false;
    }
    outX = output.xy.x;
    outY = output.xy.y;
    return true;
}

// Input is longitude first, in degrees, read as NAD83 (EPSG:4269) or WGS 84 (EPSG:4326). The code
// comes without a prefix, as findZoneEpsg returns it: "2229" becomes "EPSG:2229". The results are
// in the zone system's own unit.
bool StatePlaneConverter::toStatePlane(const std::string& epsg, double longitude, double latitude, bool inputIsNad83,
                                       double& easting, double& northing)
{
    std::lock_guard<std::mutex> hold(mMutex);
    return transform(inputIsNad83 ? "EPSG:4269" : "EPSG:4326", "EPSG:" + epsg, true, longitude, latitude, easting,
                     northing);
}

// Keeps each system's own axis order, unlike toStatePlane: with source 4326, x is the latitude and
// y the longitude.
bool StatePlaneConverter::transformBetweenEpsgCodes(int sourceEpsg, int targetEpsg, double x, double y, double& outX,
                                                    double& outY)
{
    std::lock_guard<std::mutex> hold(mMutex);
    return transform(epsgText(sourceEpsg), epsgText(targetEpsg), false, x, y, outX, outY);
}

std::size_t StatePlaneConverter::zoneCount()
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mZones.size();
}
