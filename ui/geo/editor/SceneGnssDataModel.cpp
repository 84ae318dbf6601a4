#include "ui/geo/editor/SceneGnssDataModel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <ctime>
#include <exception>
#include <string>
#include <utility>

#include "core/GuardedValue.h"
#include "core/NumberText.h"
#include "core/TimeUtil.h"
#include "scene/Scene.h"
#include "core/Tlog.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "geo/NmeaSentences.h"

namespace {

// One probe at a time across all models: a probe runs a nested event loop,
// inside which another model's queued probe would otherwise start.
std::atomic<bool> probeRunning{false};

boost::shared_ptr<TarnOperator> sceneOperatorProperty(QObject* sceneVI)
{
    const QVariant value = sceneVI->property("sceneOperator");
    if (!value.canConvert<boost::weak_ptr<TarnOperator>>())
        return {};
    return value.value<boost::weak_ptr<TarnOperator>>().lock();
}

SceneGnssDataModel::SceneLookup& sceneLookup()
{
    static SceneGnssDataModel::SceneLookup lookup = sceneOperatorProperty;
    return lookup;
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

} // namespace

void SceneGnssDataModel::setSceneLookup(SceneLookup lookup)
{
    sceneLookup() = lookup ? std::move(lookup) : SceneLookup(sceneOperatorProperty);
}

SceneGnssDataModel::SceneGnssDataModel(QObject* parent)
    : QAbstractListModel(parent), probeUrl_(QSettings().value("gnssMap/probeUrl").toString())
{
    connect(this, &SceneGnssDataModel::sceneVIChanged, this, &SceneGnssDataModel::onSceneVIChanged);
}

template <typename Reader>
auto SceneGnssDataModel::readFixes(Reader&& reader) const
    -> std::optional<decltype(reader(std::declval<const SceneGnssDataSet&>()))>
{
    if (!sceneVI_)
        return std::nullopt;
    try {
        const boost::shared_ptr<TarnOperator> op = sceneLookup()(sceneVI_.data());
        if (!op)
            return std::nullopt;
        GuardedValue<SceneGnssDataSet>::ReadAccess fixes(op->sceneModel().mShared.gnssFixes);
        return reader(*fixes);
    } catch (const std::exception& e) {
        // An invalidated list belongs to a scene that is going away.
        Tlog::verboseLine() << "SceneGnssDataModel: no scene fix list: " << e.what() << std::endl;
        return std::nullopt;
    }
}

int SceneGnssDataModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return readFixes([](const SceneGnssDataSet& set) { return static_cast<int>(set.fixes.size()); }).value_or(0);
}

QVariant SceneGnssDataModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    return readFixes([&](const SceneGnssDataSet& set) -> QVariant {
               if (row < 0 || static_cast<std::size_t>(row) >= set.fixes.size())
                   return {};
               const GnssData& fix = set.fixes[static_cast<std::size_t>(row)];
               switch (role) {
               case LatitudeRole: return fix.latitude;
               case LongitudeRole: return fix.longitude;
               case AltitudeRole: return fix.getEllipsoidHeight();
               case NoOfSatellitesRole: return fix.noOfSatellites;
               case QualityRole: return fix.quality;
               case QualityColorRole: return qualityColor(fix.quality);
               case QualityZOrderRole: return qualityZOrder(fix.quality);
               case TimestampRole: return QVariant::fromValue<qint64>(fix.getTimeNanoseconds().value_or(0));
               case IsVisibleRole: return true;
               case IsSelectedRole: return row == set.selectedIndex;
               default: return {};
               }
           })
        .value_or(QVariant());
}

QHash<int, QByteArray> SceneGnssDataModel::roleNames() const
{
    return {{LatitudeRole, "latitude"},           {LongitudeRole, "longitude"},
            {AltitudeRole, "altitude"},           {NoOfSatellitesRole, "noOfSatellites"},
            {QualityRole, "quality"},             {QualityColorRole, "qualityColor"},
            {QualityZOrderRole, "qualityZOrder"}, {TimestampRole, "timestamp"},
            {IsVisibleRole, "isVisible"},         {IsSelectedRole, "isSelected"}};
}

void SceneGnssDataModel::setSceneVI(QObject* item)
{
    if (item == sceneVI_)
        return;
    sceneVI_ = item;
    emit sceneVIChanged();
}

void SceneGnssDataModel::onSceneVIChanged()
{
    if (!sceneVI_)
        return;
    const QMetaObject* meta = sceneVI_->metaObject();
    if (meta->indexOfSignal("informQtModelThatMeasurementsChanged(bool)") < 0)
        return;
    connect(sceneVI_.data(), SIGNAL(informQtModelThatMeasurementsChanged(bool)), this,
            SLOT(signalModelUpdateFromGUIThread(bool)),
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
}

GnssData SceneGnssDataModel::selectedFix() const
{
    return readFixes([](const SceneGnssDataSet& set) { return set.selectedFix(); }).value_or(GnssData());
}

QString SceneGnssDataModel::selectedLatitudeText() const
{
    return fromStd(DegMinSec::fromLatitude(selectedFix().latitude).toString());
}

QString SceneGnssDataModel::selectedLongitudeText() const
{
    return fromStd(DegMinSec::fromLongitude(selectedFix().longitude).toString());
}

QString SceneGnssDataModel::selectedAltitudeText() const
{
    return QString::fromStdString(NumberText::fixed(selectedFix().getEllipsoidHeight(), 3) + " (m)");
}

QString SceneGnssDataModel::selectedDateText() const { return dateText(selectedFix()); }

QString SceneGnssDataModel::dateText(const GnssData& fix)
{
    const std::optional<std::int64_t> nanoseconds = fix.getTimeNanoseconds();
    if (!nanoseconds)
        return {};
    // The fix time was read as local time; this undoes that before the C
    // library turns it into the local calendar.
    const std::time_t seconds = static_cast<std::time_t>(TimeUtil::utcToLocalNanoseconds(*nanoseconds) / 1000000000);
    std::tm calendar{};
    if (localtime_r(&seconds, &calendar) == nullptr)
        return {};
    char buffer[64];
    if (std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &calendar) == 0)
        return {};
    return QString::fromLatin1(buffer);
}

QString SceneGnssDataModel::selectedQualityText() const { return fromStd(gnssQualityText(selectedFix().quality)); }

QString SceneGnssDataModel::selectedQualityColor() const { return qualityColor(selectedFix().quality); }

QString SceneGnssDataModel::qualityColor(std::int32_t quality)
{
    if (quality == 4)
        return QStringLiteral("#FF00FF00");
    if (quality == 5)
        return QStringLiteral("#FFFFFF00");
    return QStringLiteral("#FFFF0000");
}

int SceneGnssDataModel::qualityZOrder(std::int32_t quality)
{
    if (quality == 4)
        return 2;
    return quality == 5 ? 1 : 0;
}

void SceneGnssDataModel::setIsNetworkAvailable(bool available)
{
    if (available == isNetworkAvailable_)
        return;
    isNetworkAvailable_ = available;
    emit networkStateChanged();
}

int SceneGnssDataModel::getSelectedIndex()
{
    return readFixes([](const SceneGnssDataSet& set) { return set.selectedIndex; }).value_or(0);
}

void SceneGnssDataModel::selectGnssData(int index)
{
    if (!sceneVI_)
        return;
    bool changed = false;
    try {
        const boost::shared_ptr<TarnOperator> op = sceneLookup()(sceneVI_.data());
        if (!op)
            return;
        GuardedValue<SceneGnssDataSet>::WriteAccess set(op->sceneModel().mShared.gnssFixes);
        // -1 always counts as a change, so the map hears a repeated "none".
        const std::int32_t stored = index < 0 ? -1 : index;
        changed = index < 0 || stored != set->selectedIndex;
        set->selectedIndex = stored;
    } catch (const std::exception& e) {
        Tlog::verboseLine() << "SceneGnssDataModel::selectGnssData: no scene fix list: " << e.what() << std::endl;
        return;
    }
    if (changed)
        emit gnssDataChanged();
}

void SceneGnssDataModel::emitAllRowsChanged(const QVector<int>& roles)
{
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0), roles);
}

void SceneGnssDataModel::requestModelRefresh()
{
    emit numberOfGnssDataChanged();
    emitAllRowsChanged(roleNames().keys().toVector());
}

void SceneGnssDataModel::signalModelUpdateFromGUIThread(bool fullReset)
{
    if (fullReset) {
        beginResetModel();
        endResetModel();
    } else {
        emitAllRowsChanged({IsVisibleRole});
    }
    emit numberOfGnssDataChanged();
}

void SceneGnssDataModel::checkNetworkAvailability()
{
    QMetaObject::invokeMethod(this, "checkNetworkAvailabilityMain", Qt::QueuedConnection);
}

void SceneGnssDataModel::checkNetworkAvailabilityMain()
{
    if (probeRunning.exchange(true, std::memory_order_acq_rel))
        return;
    bool available = false;
    try {
        available = runProbe();
    } catch (const std::exception& e) {
        Tlog::line().markError() << "GNSS map: network probe failed: " << e.what() << std::endl;
    } catch (...) {
        Tlog::line().markError() << "GNSS map: network probe failed" << std::endl;
    }
    probeRunning.store(false, std::memory_order_release);
    isNetworkAvailable_ = available;
    emit networkStateChanged();
}

bool SceneGnssDataModel::runProbe()
{
    const QUrl url(probeUrl_);
    if (probeUrl_.isEmpty() || !url.isValid()) {
        Tlog::line() << "GNSS map: no network probe address is set" << std::endl;
        return false;
    }
    QNetworkAccessManager manager;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    timer.start(probeTimeoutMs_);
    loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        Tlog::line() << "GNSS map: network probe unanswered after " << clock.elapsed() << " ms" << std::endl;
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Tlog::line() << "GNSS map: network probe failed after " << clock.elapsed() << " ms, " << reply->error()
                     << std::endl;
        return false;
    }
    return true;
}
