#include "app/OsLicenseModel.h"

#include "shell/FileOrResourceReader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <sstream>

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "shell/ExceptionReporting.h"
#include "core/InternalError.h"

namespace {

const QString kAdditionalInfoName = QStringLiteral("ADDITIONAL_INFO");

std::vector<OsLicenseEntry> parseComponentList(const QByteArray& content)
{
    std::istringstream stream(content.toStdString());
    boost::property_tree::ptree tree;
    boost::property_tree::info_parser::read_info(stream, tree);
    std::vector<OsLicenseEntry> entries;
    for (const auto& [name, component] : tree)
        entries.push_back({name, component.get<std::string>("license", ""), component.get<std::string>("folder", ""),
                           false});
    return entries;
}

// The file's lines, each ended by "\n", one more "\n" at its end, then "\n";
// only the last "\n" when it cannot be opened.
QString readNoticeFile(const QDir& folder, const QString& name)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << QStringLiteral("ERROR: Unable to open the file ") + name;
        return QStringLiteral("\n");
    }
    QString text;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    while (!stream.atEnd())
        text += stream.readLine() + QLatin1Char('\n');
    return text + QStringLiteral("\n\n");
}

} // namespace

OsLicenseModel::OsLicenseModel(QObject* parent) : QAbstractListModel(parent)
{
    connect(this, &OsLicenseModel::inputChanged, this, &OsLicenseModel::onInputChanged);
}

void OsLicenseModel::setLocation(const QString& location)
{
    if (location == location_)
        return;
    location_ = location;
    emit inputChanged();
}

void OsLicenseModel::setInput(const QString& input)
{
    if (input == input_)
        return;
    input_ = input;
    emit inputChanged();
}

void OsLicenseModel::onInputChanged()
{
    guardSlot("OsLicenseModel::onInputChanged", [&] {
        if (location_.isEmpty() || input_.isEmpty())
            return;
        OsLicenseList list{location_, parseComponentList(readFileOrResource((location_ + input_).toStdString()))};
        for (OsLicenseEntry& entry : list.entries)
            entry.haveAdditionalInfo = QDir(folderOf(entry)).entryList().contains(kAdditionalInfoName);
        list_ = std::move(list);
        beginResetModel();
        rows_ = list_->entries;
        endResetModel();
    });
}

int OsLicenseModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QHash<int, QByteArray> OsLicenseModel::roleNames() const
{
    return {{NameRole, "name"}, {LicenseRole, "license"}, {HaveAdditionalInfoRole, "have_additional_info"}};
}

QVariant OsLicenseModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(rows_.size()))
        return QVariant();
    const OsLicenseEntry& entry = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NameRole: return QString::fromStdString(entry.name);
    case LicenseRole: return QString::fromStdString(entry.license);
    case HaveAdditionalInfoRole: return entry.haveAdditionalInfo;
    default: return QVariant();
    }
}

const OsLicenseEntry& OsLicenseModel::entryAt(int i) const
{
    if (!list_ || i < 0 || i >= static_cast<int>(list_->entries.size()))
        GS_RAISE_INTERNAL_ERROR_DETAIL("No open-source component at index", __LINE__, std::to_string(i));
    return list_->entries[static_cast<std::size_t>(i)];
}

QString OsLicenseModel::folderOf(const OsLicenseEntry& entry) const
{
    return location_ + QString::fromStdString(entry.folder);
}

QString OsLicenseModel::getDetailsForLicense(int i)
{
    return guardSlot("OsLicenseModel::getDetailsForLicense", [&] {
        const OsLicenseEntry& entry = entryAt(i);
        const QDir folder(list_->location + QString::fromStdString(entry.folder));
        QString details;
        for (const QString& name : folder.entryList()) {
            if (name.startsWith(QLatin1Char('.')) || name.contains(kAdditionalInfoName))
                continue;
            details += name + QStringLiteral("\n\n") + readNoticeFile(folder, name);
        }
        return details;
    });
}

QString OsLicenseModel::getAdditionalInfoForLicense(int i)
{
    return guardSlot("OsLicenseModel::getAdditionalInfoForLicense", [&] {
        const OsLicenseEntry& entry = entryAt(i);
        const QDir folder(list_->location + QString::fromStdString(entry.folder));
        if (!folder.entryList().contains(kAdditionalInfoName))
            return QString();
        return readNoticeFile(folder, kAdditionalInfoName);
    });
}
