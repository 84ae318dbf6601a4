#include "app/WinProcessModel.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include <signal.h>

#include <ostream>

#include "shell/ExceptionReporting.h"
#include "core/Tlog.h"

namespace {

constexpr int kIconSize = 32;

QString fromNative(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<int>(text.size()));
}

} // namespace

WinProcessModel::WinProcessModel(QObject* parent) : WinProcessModel(makeSystemProcessSource(), parent) {}

WinProcessModel::WinProcessModel(std::unique_ptr<ProcessSource> source, QObject* parent)
    : QAbstractListModel(parent), monitor_(std::move(source))
{
}

int WinProcessModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QHash<int, QByteArray> WinProcessModel::roleNames() const
{
    return {{ProcessNameRole, "processName"}, {CpuUsageRole, "cpu"}, {MemUsageRole, "ram"}, {IconRole, "icon"}};
}

QVariant WinProcessModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(rows_.size()))
        return QVariant();
    const ProcessRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ProcessNameRole: return fromNative(row.name);
    case CpuUsageRole: return QString::asprintf("%.1f%%", row.cpuShare);
    case MemUsageRole: return QString::asprintf("%.1f MB", row.memoryMiB);
    case IconRole: return iconDataUrl(row);
    default: return QVariant();
    }
}

// The desktop theme's icon of the program, looked up by its executable's name
// and then by its command name; only the prefix when the theme has none.
QString WinProcessModel::iconDataUrl(const ProcessRow& row) const
{
    QString url = QStringLiteral("data:image/png;base64,");
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return url;
    QIcon icon;
    if (!row.path.empty())
        icon = QIcon::fromTheme(QFileInfo(fromNative(row.path)).fileName());
    if (icon.isNull())
        icon = QIcon::fromTheme(fromNative(row.name));
    if (icon.isNull())
        return url;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.pixmap(kIconSize, kIconSize).toImage().save(&buffer, "PNG");
    return url + QString::fromLatin1(png.toBase64());
}

void WinProcessModel::updateProcessData()
{
    guardSlot("WinProcessModel::updateProcessData", [&] {
        monitor_.refresh();
        const std::vector<ProcessRow>& fresh = monitor_.rows();
        const int oldCount = static_cast<int>(rows_.size());
        const int newCount = static_cast<int>(fresh.size());
        if (newCount < oldCount) {
            beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
            rows_.resize(fresh.size());
            endRemoveRows();
        } else if (newCount > oldCount) {
            beginInsertRows(QModelIndex(), oldCount, newCount - 1);
            rows_.insert(rows_.end(), fresh.begin() + oldCount, fresh.end());
            endInsertRows();
        }
        rows_ = fresh;
        if (newCount > 0)
            emit dataChanged(index(0), index(newCount - 1), {ProcessNameRole, CpuUsageRole, MemUsageRole, IconRole});
        if (newCount != oldCount)
            emit numberOfProcessesChanged();
    });
}

void WinProcessModel::terminateProcess(int index)
{
    guardSlot("WinProcessModel::terminateProcess", [&] {
        if (index < 0 || index >= static_cast<int>(rows_.size()))
            return;
        const std::string name = rows_[static_cast<std::size_t>(index)].name;
        const std::vector<platform::ProcessIdentity> asked = monitor_.signalProgram(name, SIGTERM);
        Tlog::line() << "Asked " << asked.size() << " processes of " << name << " to end." << std::endl;
        if (asked.empty())
            return;
        // Those that have not ended by then are forced; one that ended in the
        // meantime is not touched, even when its id has been reused.
        QTimer::singleShot(kTerminationGraceMs, this, [this, asked] {
            guardSlot("WinProcessModel::terminateProcess", [&] { monitor_.signalProcesses(asked, SIGKILL); });
        });
    });
}

bool WinProcessModel::isSystemBusy()
{
    return guardSlot("WinProcessModel::isSystemBusy", [&] { return monitor_.isSystemBusy(); });
}
