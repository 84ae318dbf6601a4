#include "ui/geo/EpsgTransform.h"

#include <cmath>
#include <mutex>
#include <string>

#include <proj.h>

#include "core/Tlog.h"

namespace {

// One PROJ context for the process: contexts are not safe to share between
// threads, so every use holds the mutex. Never released (the process keeps
// using it until it ends).
struct ProjContext {
    std::mutex mutex;
    PJ_CONTEXT* context = proj_context_create();
};

ProjContext& projContext()
{
    static ProjContext* shared = new ProjContext;
    return *shared;
}

std::string epsgText(int code)
{
    return "EPSG:" + std::to_string(code);
}

TooN::Vector<3, double> failed(int sourceEpsg, int targetEpsg, const char* what)
{
    Tlog::line().markError() << "Coordinate conversion from " << epsgText(sourceEpsg) << " to "
                             << epsgText(targetEpsg) << " failed: " << what << std::endl;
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
    PJ* transformation = proj_create_crs_to_crs(shared.context, epsgText(sourceEpsg).c_str(),
                                                epsgText(targetEpsg).c_str(), nullptr);
    if (transformation == nullptr)
        return failed(sourceEpsg, targetEpsg,
                      proj_context_errno_string(shared.context, proj_context_errno(shared.context)));
    const PJ_COORD converted = proj_trans(transformation, PJ_FWD, proj_coord(point[0], point[1], 0, 0));
    proj_destroy(transformation);
    if (!std::isfinite(converted.xy.x) || !std::isfinite(converted.xy.y))
        return failed(sourceEpsg, targetEpsg, "the point does not convert");
    return TooN::makeVector(converted.xy.x, converted.xy.y, point[2]);
}
