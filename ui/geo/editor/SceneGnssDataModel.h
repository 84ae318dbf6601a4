#pragma once

// The list model of the GNSS fixes stored with the scene of a 3D scene view:
// one row per fix for the map's trajectory, the selected fix as texts, and a
// probe of whether the map's tile server can be reached. The fixes belong to
// the scene; the model copies what it reads and writes only the selection.

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "geo/GnssData.h"
#include "geo/SceneGnssDataSet.h"

class TarnOperator;

class SceneGnssDataModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QObject* sceneVI READ sceneVI WRITE setSceneVI NOTIFY sceneVIChanged)
    Q_PROPERTY(int numberOfGnssData READ numberOfGnssData NOTIFY numberOfGnssDataChanged)
    Q_PROPERTY(double selectedLatitude READ selectedLatitude NOTIFY gnssDataChanged)
    Q_PROPERTY(double selectedLongitude READ selectedLongitude NOTIFY gnssDataChanged)
    Q_PROPERTY(QString selectedLatitudeText READ selectedLatitudeText NOTIFY gnssDataChanged)
    Q_PROPERTY(QString selectedLongitudeText READ selectedLongitudeText NOTIFY gnssDataChanged)
    Q_PROPERTY(QString selectedAltitudeText READ selectedAltitudeText NOTIFY gnssDataChanged)
    Q_PROPERTY(QString selectedDateText READ selectedDateText NOTIFY gnssDataChanged)
    Q_PROPERTY(int selectedNoOfSatellites READ selectedNoOfSatellites NOTIFY gnssDataChanged)
    Q_PROPERTY(QString selectedQualityText READ selectedQualityText NOTIFY gnssDataChanged)
    Q_PROPERTY(QString selectedQualityColor READ selectedQualityColor NOTIFY gnssDataChanged)
    Q_PROPERTY(bool isNetworkAvailable READ isNetworkAvailable WRITE setIsNetworkAvailable NOTIFY networkStateChanged)
    Q_PROPERTY(int selectedIndex READ getSelectedIndex NOTIFY gnssDataChanged)
    // Any web address that answers a GET; the setting "gnssMap/probeUrl" by
    // default. Empty: the network counts as unavailable.
    Q_PROPERTY(QString networkProbeUrl READ networkProbeUrl WRITE setNetworkProbeUrl)

public:
    enum Roles {
        LatitudeRole = Qt::UserRole + 1,
        LongitudeRole,
        AltitudeRole,
        NoOfSatellitesRole,
        QualityRole,
        QualityColorRole,
        QualityZOrderRole,
        TimestampRole,
        IsVisibleRole,
        IsSelectedRole,
    };

    static constexpr int kProbeTimeoutMs = 3000;

    // How the model finds the engine object of a scene view item. By default
    // it reads the item's property "sceneOperator" (a weak engine pointer).
    using SceneLookup = std::function<boost::shared_ptr<TarnOperator>(QObject* sceneVI)>;
    static void setSceneLookup(SceneLookup lookup);

    explicit SceneGnssDataModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject* sceneVI() const { return sceneVI_; }
    void setSceneVI(QObject* item);
    int numberOfGnssData() const { return rowCount(); }
    double selectedLatitude() const { return selectedFix().latitude; }
    double selectedLongitude() const { return selectedFix().longitude; }
    QString selectedLatitudeText() const;
    QString selectedLongitudeText() const;
    QString selectedAltitudeText() const;
    QString selectedDateText() const;
    int selectedNoOfSatellites() const { return selectedFix().noOfSatellites; }
    QString selectedQualityText() const;
    QString selectedQualityColor() const;
    bool isNetworkAvailable() const { return isNetworkAvailable_; }
    void setIsNetworkAvailable(bool available);
    QString networkProbeUrl() const { return probeUrl_; }
    void setNetworkProbeUrl(const QString& url) { probeUrl_ = url; }
    void setProbeTimeoutMs(int milliseconds) { probeTimeoutMs_ = milliseconds; }

    // A copy of the selected fix; all zero without a scene.
    GnssData selectedFix() const;

    static QString qualityColor(std::int32_t quality);
    static int qualityZOrder(std::int32_t quality);
    // The local calendar time of a fix in the C library's fixed 24-character
    // form; empty when the fix has no calendar time.
    static QString dateText(const GnssData& fix);

signals:
    void sceneVIChanged();
    void numberOfGnssDataChanged();
    void gnssDataChanged();
    void networkStateChanged();

public slots:
    void onSceneVIChanged();
    int getSelectedIndex();
    void selectGnssData(int index);
    void requestModelRefresh();
    void signalModelUpdateFromGUIThread(bool fullReset);
    void checkNetworkAvailability();
    void checkNetworkAvailabilityMain();

private:
    // Runs the reader on the scene's fix list under a read scope; nothing
    // without a scene, when the engine object is gone or the list is no
    // longer valid.
    template <typename Reader>
    auto readFixes(Reader&& reader) const -> std::optional<decltype(reader(std::declval<const SceneGnssDataSet&>()))>;
    void emitAllRowsChanged(const QVector<int>& roles);
    bool runProbe();

    QPointer<QObject> sceneVI_;
    bool isNetworkAvailable_ = false;
    QString probeUrl_;
    int probeTimeoutMs_ = kProbeTimeoutMs;
};
