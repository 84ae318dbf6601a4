/*
 * Turns stair-case status codes and cluster plane counts into what the two views show. Texts come
 * from a table ordered by status code, and counts go through one shared helper, so the bars and
 * the landing total follow the same rule.
 */
#include "ui/sceneview/StairCaseSummary.h"

#include <QCoreApplication>

#include <array>

#include "tracking/cpu/StairCaseStatus.h"

namespace {

// The scene view's translation context holds these texts for both views.
constexpr const char* kContext = "HvSceneViewItem";

// The position is the status code plus one, so the order matters. Each text is also the key of its
// translation: a changed wording no longer finds it.
constexpr std::array<const char*, 8> kStatusTexts = {
    QT_TRANSLATE_NOOP("HvSceneViewItem", "Invalid State"),
    QT_TRANSLATE_NOOP("HvSceneViewItem", "Scene is ready for optimization."),
    QT_TRANSLATE_NOOP("HvSceneViewItem",
                      "Scene is fullfills minimum requirement for optimization, though some walls are missing."),
    QT_TRANSLATE_NOOP("HvSceneViewItem", "Some landing planes are missing."),
    QT_TRANSLATE_NOOP("HvSceneViewItem", "Not enough wall planes captured."),
    QT_TRANSLATE_NOOP("HvSceneViewItem", "Lost tracking too often."),
    QT_TRANSLATE_NOOP("HvSceneViewItem", "Some areas were too close during scan."),
    QT_TRANSLATE_NOOP("HvSceneViewItem", "Scene is optimized."),
};

} // namespace

QString stairCaseStatusText(int status)
{
    // Code -1 becomes index 0 and 6 becomes 7, the last entry; -2 and 7 fall outside and give the
    // empty text.
    const int index = status + 1;
    if (index < 0 || index >= static_cast<int>(kStatusTexts.size()))
        return QString();
    return QCoreApplication::translate(kContext, kStatusTexts[static_cast<std::size_t>(index)]);
}

QVariantList stairCaseClusterCounts(const std::vector<int>& clusterPlaneCounts, int targetLandings)
{
    // Without a target the helper gets an empty list and yields only zeros. With a target, counts
    // of 4, 1, 3 become 3, 0, 2, 0, 0.
    const std::vector<int> completed = completedPlanesPerCluster(targetLandings > 0 ? clusterPlaneCounts
                                                                                     : std::vector<int>());
    QVariantList counts;
    for (int count : completed)
        counts.append(count);
    return counts;
}

int completedStairCaseLandings(const std::vector<int>& clusterPlaneCounts)
{
    // Taking the front needs a non-empty result, which the padding to five gives even for no
    // clusters.
    return completedPlanesPerCluster(clusterPlaneCounts).front();
}
