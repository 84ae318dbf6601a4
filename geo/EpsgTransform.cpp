#include "geo/EpsgTransform.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <proj.h>

#include "core/Tlog.h"

namespace {

// One PROJ context for the process: contexts are not safe to share between
// threads, so every use holds the mutex. Setting up a transformation costs
// milliseconds (a database search) and the annotation list asks for the same
// few pairs over and over, so each pair's transformation is kept, failures
// included. Never released: the process uses them until it ends.
struct ProjContext {
    ProjContext()
    {
        const std::string own = ownProjDatabaseFolder();
        if (!own.empty()) {
            const char* paths[] = {own.c_str()};
            proj_context_set_search_paths(context, 1, paths);
        }
    }
    std::mutex mutex;
    PJ_CONTEXT* context = proj_context_create();
    std::map<std::pair<int, int>, PJ*> transformations;
};

// Codes come from stored annotations; a bound keeps odd files from growing
// the set without end.
constexpr std::size_t kMaxKeptTransformations = 64;

void forgetTransformations(ProjContext& shared)
{
    for (auto& [pair, transformation] : shared.transformations)
        if (transformation != nullptr)
            proj_destroy(transformation);
    shared.transformations.clear();
}

ProjContext& projContext()
{
    static ProjContext* shared = new ProjContext;
    return *shared;
}

std::string epsgAuthorityCode(int code)
{
    return "EPSG:" + std::to_string(code);
}

TooN::Vector<3, double> failed(int sourceEpsg, int targetEpsg, const char* what)
{
    Tlog::line().markError() << "Coordinate conversion from " << epsgAuthorityCode(sourceEpsg) << " to "
                             << epsgAuthorityCode(targetEpsg) << " failed: " << what << std::endl;
    return TooN::makeVector(0.0, 0.0, 0.0);
}

} // namespace

TooN::Vector<3, double> transformBetweenEpsgCodes(int sourceEpsg, int targetEpsg,
                                                  const TooN::Vector<3, double>& point)
{
    // An unknown coordinate (NaN) stays unknown; it is no failure to report.
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]))
        return point;
    ProjContext& shared = projContext();
    std::lock_guard lock(shared.mutex);
    if (shared.context == nullptr)
        return failed(sourceEpsg, targetEpsg, "no PROJ context");
    // The axis order stays as the systems define it: callers hand latitude
    // first for geographic systems.
    const auto key = std::make_pair(sourceEpsg, targetEpsg);
    auto known = shared.transformations.find(key);
    if (known == shared.transformations.end() && shared.transformations.size() >= kMaxKeptTransformations)
        forgetTransformations(shared);
    if (known == shared.transformations.end())
        known = shared.transformations
                    .emplace(key, proj_create_crs_to_crs(shared.context, epsgAuthorityCode(sourceEpsg).c_str(),
                                                         epsgAuthorityCode(targetEpsg).c_str(), nullptr))
                    .first;
    if (known->second == nullptr)
        return failed(sourceEpsg, targetEpsg, "PROJ cannot convert between these systems");
    const PJ_COORD converted = proj_trans(known->second, PJ_FWD, proj_coord(point[0], point[1], 0, 0));
    if (!std::isfinite(converted.xy.x) || !std::isfinite(converted.xy.y))
        return failed(sourceEpsg, targetEpsg, "the point does not convert");
    return TooN::makeVector(converted.xy.x, converted.xy.y, point[2]);
}
