#pragma once

// How the stair-case state of a scan is shown: the status text and the
// per-cluster counts the plane-cluster bars draw. Shared by the live
// scanning item and the scene view; free of Qt Quick.

#include <QString>
#include <QVariant>

#include <vector>

// The translated text of a stair-case status code (-1 and 0 to 6); any other
// code gives the empty text.
QString stairCaseStatusText(int status);

// One entry per plane cluster (its plane count less the representative, at
// least 0), padded with zeros to five; five zeros when the scan has no
// landing target. Each entry an int inside a QVariant.
QVariantList stairCaseClusterCounts(const std::vector<int>& clusterPlaneCounts, int targetLandings);

// The completed landings: the count of the first cluster, 0 without one.
int completedStairCaseLandings(const std::vector<int>& clusterPlaneCounts);
