/*
 * Lists the scan files of one folder for the gallery and keeps the list in step with the disk. A
 * refresh, on the calling thread or on a worker, compares the previous rows with the folder and
 * builds a complete new list, which then replaces the rows inside a model reset. Refreshes are
 * serialised by one mutex and numbered, so that a late result cannot replace a newer one; a second
 * mutex guards the rows for readers on other threads. The model also holds the last scan's
 * thumbnail and offers automatic saves whose copy into the data folder did not finish.
 */
#include "ui/files/HvFileListModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSettings>

#include <ostream>
#include <utility>

#include "core/Tlog.h"
#include "scene/io/ReadException.h"
#include "shell/ExceptionReporting.h"
#include "shell/FileTypes.h"
#include "shell/StandardFolders.h"
#include "ui/files/FileListFormats.h"
#include "ui/files/ScanThumbnail.h"
#include "ui/files/UnfinishedScanCopies.h"

const QString fileListDateFormat = QStringLiteral("MMM d, yyyy");

namespace {

std::mutex& lastScanThumbnailMutex()
{
    static std::mutex mutex;
    return mutex;
}

QImage& lastScanThumbnailImage()
{
    static QImage image;
    return image;
}

// normalizeUrlPath keeps the scheme; a plain POSIX path becomes a path again.
QString normalizedLocalPath(const QString& text)
{
    return localPathFromNormalizedUrl(normalizeUrlPath(text));
}

void logUnreadable(const QString& path, const std::exception& e)
{
    Tlog::verboseLine() << "HvFileListModel: could not read " << path.toStdString() << ": " << e.what() << std::endl;
}

void verbose(const QString& text)
{
    Tlog::verboseLine() << text.toStdString() << std::endl;
}

} // namespace

// Leaves the rows empty until a refresh. folder_ has to be set before the samples are copied,
// because they go into it. The setting is stored after one attempt whatever its result, so samples
// the user deletes do not return at the next start.
HvFileListModel::HvFileListModel(QObject* parent, QString folder) : QAbstractListModel(parent)
{
    verbose("HvFileListModel: Constructor (" + folder + ").");
    homePath_ = normalizedLocalPath(folder);
    folder_ = QDir(homePath_);
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    if (!settings.value(QStringLiteral("demoFilesCopiedOrbex"), false).toBool()) {
        copyDemoFiles();
        settings.setValue(QStringLiteral("demoFilesCopiedOrbex"), true);
    }
    applyNameFilters();
}

HvFileListModel::~HvFileListModel()
{
    // The worker uses this object, and destroying a std::thread that is still joinable would end
    // the program.
    waitForWorker();
}

// Does nothing when no worker ran or it was joined already. Must not be called with modelMutex_
// held: the worker needs that lock to finish, and both would wait forever.
void HvFileListModel::waitForWorker()
{
    if (worker_.joinable())
        worker_.join();
}

// A new QDir has neither these patterns nor this order, so changeDirectory calls this again after
// replacing folder_. Reversed name order puts scan_02 before scan_01.
void HvFileListModel::applyNameFilters()
{
    folder_.setNameFilters({"*." + nativeFileExtension(), "*." + lightVariantFileExtension()});
    folder_.setSorting(QDir::Name | QDir::Reversed);
    folder_.refresh();
}

void HvFileListModel::copyDemoFiles()
{
    verbose(QStringLiteral("HvFileListModel: Copy demo files."));
    const QDir samples(QStringLiteral(":/samples/"));
    for (const QString& name : samples.entryList()) {
        // QFile::copy does not overwrite, so a file of the same name already in the folder is kept
        // and the loop goes on.
        if (!QFile::copy(samples.filePath(name), folder_.filePath(name))) {
            qDebug() << "Unable to copy sample file" << name;
            qDebug() << "Does it already exist in destination?";
        }
    }
}

void HvFileListModel::refreshDirectory()
{
    guardSlot("HvFileListModel::refreshDirectory", [&] { folder_.refresh(); });
}

int HvFileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : entries_.size();
}

QVariant HvFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= entries_.size())
        return QVariant();
    const ScanFileEntry& e = entries_.at(index.row());
    switch (role) {
    case SourceRole: return e.path;
    case FileNameRole: return e.fileName;
    // FileListSortProxyModel compares these date values; the formatted strings would, as text, put
    // Apr 1, 2024 before Jan 5, 2023.
    case FileDateCreatedRole: return e.created;
    case FileDateModifiedRole: return e.lastModified;
    case FileDateCreatedStringRole: return e.created.toString(fileListDateFormat);
    case FileDateModifiedStringRole: return e.lastModified.toString(fileListDateFormat);
    case ItemSelectedRole: return e.itemSelected;
    case ThumbnailRole: return e.thumbnail;
    case HasThumbnailRole: return e.hasThumbnail;
    case CaptionRole: return e.caption;
    case InfoStringSizeRole: return e.infoStringSize;
    case ThumbnailIdRole: return e.thumbnailId;
    case IsPostProcessedRole: return e.isPostProcessed;
    case HasGnssDataRole: return e.hasGnssData;
    case IsStaircaseRole: return e.isStaircase;
    case IsHvLightRole: return e.isHvLight;
    case FileSizeRole: return QVariant::fromValue<qint64>(e.size);
    default: return QVariant();
    }
}

QHash<int, QByteArray> HvFileListModel::roleNames() const
{
    return {{SourceRole, "source"},
            {FileNameRole, "fileName"},
            {FileDateCreatedRole, "fileDateCreated"},
            {FileDateModifiedRole, "fileDateModified"},
            {FileDateCreatedStringRole, "fileDateCreatedString"},
            {FileDateModifiedStringRole, "fileDateModifiedString"},
            {ItemSelectedRole, "itemSelected"},
            {ThumbnailRole, "thumbnail"},
            {HasThumbnailRole, "hasThumbnail"},
            {CaptionRole, "caption"},
            {InfoStringSizeRole, "infoStringSize"},
            {ThumbnailIdRole, "thumbnailId"},
            {IsPostProcessedRole, "isPostProcessed"},
            {HasGnssDataRole, "hasGnssData"},
            {IsStaircaseRole, "isStaircase"},
            {IsHvLightRole, "isHvLight"},
            {FileSizeRole, "fileSize"}};
}

int HvFileListModel::numElements() const
{
    return entries_.size();
}

int HvFileListModel::numSelected() const
{
    return guardSlot("HvFileListModel::numSelected", [&] {
        return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                              [](const ScanFileEntry& e) { return e.itemSelected; }));
    });
}

int HvFileListModel::numSelectedUnoptimized() const
{
    return guardSlot("HvFileListModel::numSelectedUnoptimized", [&] {
        return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const ScanFileEntry& e) {
            return e.itemSelected && !e.isPostProcessed;
        }));
    });
}

QString HvFileListModel::mostRecentHv() const
{
    return guardSlot("HvFileListModel::mostRecentHv",
                     [&] { return entries_.isEmpty() ? QString() : entries_.first().path; });
}

void HvFileListModel::setIsAtHome(bool value)
{
    if (isAtHome_ == value)
        return;
    isAtHome_ = value;
    emit isAtHomeChanged();
}

void HvFileListModel::setNumUnoptimized(int value)
{
    if (numUnoptimized_ == value)
        return;
    numUnoptimized_ = value;
    emit numUnoptimizedChanged();
}

void HvFileListModel::setLoaded(bool value)
{
    if (loaded_ == value)
        return;
    loaded_ = value;
    emit loadedChanged();
}

void HvFileListModel::unload()
{
    waitForWorker();
    std::lock_guard<std::mutex> lock(modelMutex_);
    // A list the finished worker still has on its way must not bring the
    // rows back.
    appliedSequence_ = buildSequence_;
    beginResetModel();
    {
        std::lock_guard<std::mutex> rows(rowsMutex_);
        entries_.clear();
    }
    {
        std::lock_guard<std::mutex> thumbnail(lastScanThumbnailMutex());
        lastScanThumbnailImage() = QImage();
    }
    setLoaded(false);
    endResetModel();
}

QList<ScanFileEntry> HvFileListModel::rowsSnapshot() const
{
    // Row by row, not a shared copy of the list: the GUI thread changes a
    // row in place once it finds the list no longer shared, and that test
    // (a relaxed reference count) does not order those writes after this
    // thread's last reads.
    std::lock_guard<std::mutex> lock(rowsMutex_);
    QList<ScanFileEntry> rows;
    rows.reserve(entries_.size());
    for (const ScanFileEntry& entry : entries_)
        rows.append(entry);
    return rows;
}

// Builds and applies the list before it returns, after waiting for a refresh that runs on the
// worker.
void HvFileListModel::refresh()
{
    guardSlot("HvFileListModel::refresh", [&] { runRefresh(FolderSpec::of(folder_), false); });
}

// Takes plain values from folder_ on the calling thread, so the worker can make a QDir of its own
// that shares no listing cache with it.
HvFileListModel::FolderSpec HvFileListModel::FolderSpec::of(const QDir& dir)
{
    return {dir.path(), dir.nameFilters(), dir.sorting(), dir.filter()};
}

QDir HvFileListModel::FolderSpec::make() const
{
    QDir dir(path);
    dir.setNameFilters(nameFilters);
    dir.setSorting(sorting);
    dir.setFilter(filter);
    return dir;
}

void HvFileListModel::runRefresh(const FolderSpec& spec, bool onWorker)
{
    // Every refresh, on either thread, runs under the model lock, on a folder
    // object of its own made from the folder of the moment it was asked for
    // (QDir copies share their listing caches, which are not thread-safe).
    const QDir folder = spec.make();
    std::unique_lock<std::mutex> lock(modelMutex_);
    emit busyStart();
    // Destroyed before the lock, as locals go in reverse order, so busyEnd is emitted with
    // modelMutex_ still held, and also when building throws. A slot connected directly to these
    // signals must not call refresh or unload, which would lock the mutex a second time on the
    // same thread.
    struct BusyEnd {
        HvFileListModel* model;
        ~BusyEnd() { emit model->busyEnd(); }
    } busyEnd{this};
    Rebuild rebuild;
    {
        QDir listed = folder;
        // A missing folder is only noted here; folder_ and homePath_ are changed in applyRebuild,
        // together with the rows.
        std::optional<QString> fallback;
        if (!listed.exists()) {
            // Qt's default filters and order: files that are no scan files
            // drop out because their headers cannot be read.
            fallback = dataFolder();
            listed = QDir(*fallback);
        }
        listed.refresh();
        rebuild = rebuildEntries(listed, rowsSnapshot());
        rebuild.fallbackFolder = fallback;
    }
    rebuild.sequence = ++buildSequence_;
    if (onWorker) {
        // The rows change on the GUI thread only; the swap is queued before
        // busyEnd, so views see the new rows when the busy state ends. The
        // list itself passes under a lock of ours, so that the hand-over is
        // ordered for every reader (and for the thread checker).
        {
            std::lock_guard<std::mutex> pending(pendingMutex_);
            pending_ = std::move(rebuild);
        }
        QMetaObject::invokeMethod(this, [this] { applyPendingRebuild(); }, Qt::QueuedConnection);
    } else {
        applyRebuild(std::move(rebuild));
    }
}

// Works on a copy of the previous rows. A file whose row still fits keeps it, a changed file gets
// a new entry in the same place, a new file is appended, and rows whose files are gone are
// removed. kept runs parallel to entries and marks the rows whose current selection applyRebuild
// carries over, so the two have to grow and shrink together.
HvFileListModel::Rebuild HvFileListModel::rebuildEntries(QDir folder, const QList<ScanFileEntry>& previous)
{
    Rebuild result;
    result.entries = previous;
    result.kept.assign(static_cast<std::size_t>(previous.size()), false);
    QStringList listedPaths;
    int position = 0;
    for (const QString& name : folder.entryList()) {
        ++position;
        const QString path = folder.absoluteFilePath(QFileInfo(name).fileName());
        // The third name in generation 7 gets 3_7, and 3_8 after the next refresh, so the id of a
        // row that is taken over changes even when its file and position do not.
        const QString id = QString::number(position) + "_" + QString::number(refreshGeneration_);
        listedPaths << path;
        int at = -1;
        for (int i = 0; i < result.entries.size(); ++i)
            if (result.entries[i].path == path) {
                at = i;
                break;
            }
        if (at >= 0) {
            try {
                const ScanFileHeader header = readScanFileHeader(path, false);
                ScanFileEntry& old = result.entries[at];
                // The row is reused when both the processed state and the size agree with the
                // file. Otherwise control leaves the try block and the entry is read anew below,
                // as after a scan has been post-processed.
                if ((header.metaData.processedMarker != 0) == old.isPostProcessed &&
                    QFileInfo(path).size() == old.size) {
                    old.thumbnailId = id;
                    result.kept[static_cast<std::size_t>(at)] = true;
                    if (!old.isPostProcessed)
                        ++result.numUnoptimized;
                    continue;
                }
            } catch (const std::exception& e) {
                // The row stays as it was (a file being written, say).
                logUnreadable(path, e);
                result.kept[static_cast<std::size_t>(at)] = true;
                continue;
            }
        }
        try {
            ScanFileEntry made(path);
            made.thumbnailId = id;
            if (!made.isPostProcessed)
                ++result.numUnoptimized;
            if (at >= 0) {
                // The new entry takes the old place, but with kept false, so a selection made on
                // the old row is not carried over to the changed file.
                result.entries[at] = made;
                result.kept[static_cast<std::size_t>(at)] = false;
            } else {
                result.entries.append(made);
                result.kept.push_back(false);
            }
        } catch (const slim_interface::ReadException&) {
            // No scan file (or a cut one): not listed.
            if (at >= 0) {
                // Both lists lose the same index; otherwise the marks behind it would belong to
                // the wrong rows.
                result.entries.removeAt(at);
                result.kept.erase(result.kept.begin() + at);
            }
        } catch (const std::exception& e) {
            // Other errors do not show that this is no scan file, so a row that exists stays, and
            // a new file remains unlisted until a later refresh can read it.
            logUnreadable(path, e);
        }
    }
    // Goes backwards so that a removal shifts just the rows already checked.
    for (int i = result.entries.size() - 1; i >= 0; --i)
        if (!listedPaths.contains(result.entries[i].path)) {
            result.entries.removeAt(i);
            result.kept.erase(result.kept.begin() + i);
        }
    refreshGeneration_ = static_cast<std::uint8_t>(refreshGeneration_ + 1);
    return result;
}

// Two worker results may queue two calls while pending_ holds one list. The first call then takes
// the newer list and leaves pending_ empty, and the second finds nothing to do.
void HvFileListModel::applyPendingRebuild()
{
    std::optional<Rebuild> rebuild;
    {
        std::lock_guard<std::mutex> pending(pendingMutex_);
        rebuild.swap(pending_);
    }
    if (rebuild)
        applyRebuild(std::move(*rebuild));
}

// With sequence 5 already applied by a direct refresh, a worker's list 4 that arrives later
// through the event queue is dropped, because 4 <= 5.
void HvFileListModel::applyRebuild(Rebuild rebuild)
{
    // A later refresh (or an unload) has overtaken this one.
    if (rebuild.sequence <= appliedSequence_)
        return;
    appliedSequence_ = rebuild.sequence;
    if (rebuild.fallbackFolder) {
        // The fallback becomes the new home as well, so goHome no longer leads to the missing
        // folder.
        homePath_ = *rebuild.fallbackFolder;
        folder_ = QDir(homePath_);
    }
    // Rows taken over unchanged keep the selection they have now, which the
    // user may have changed while the list was being built.
    for (int i = 0; i < rebuild.entries.size(); ++i) {
        if (!rebuild.kept[static_cast<std::size_t>(i)])
            continue;
        // Read without detaching: the rows are shared with the provider's
        // readers until they are replaced under the row lock below.
        for (const ScanFileEntry& current : std::as_const(entries_))
            if (current.path == rebuild.entries[i].path) {
                rebuild.entries[i].itemSelected = current.itemSelected;
                break;
            }
    }
    beginResetModel();
    {
        // Held for the swap alone. The reset signals stay outside, since a slot that reacts to
        // them on this thread may reach entryWithThumbnailId, which takes the same mutex.
        std::lock_guard<std::mutex> rows(rowsMutex_);
        entries_ = std::move(rebuild.entries);
    }
    // Assigned directly, so that its signal goes out with the other counts once the reset is
    // complete and not in the middle of it.
    numUnoptimized_ = rebuild.numUnoptimized;
    endResetModel();
    emitCountSignals();
    setLoaded(true);
}

void HvFileListModel::emitCountSignals()
{
    emit mostRecentChanged();
    emit numSelectedChanged();
    emit numElementsChanged();
    emit numUnoptimizedChanged();
}

void HvFileListModel::startWorker(std::function<void()> job)
{
    // Assigning to a std::thread that is still joinable ends the program, so the former worker is
    // joined first; the caller blocks until then.
    waitForWorker();
    worker_ = std::thread(std::move(job));
}

void HvFileListModel::startBackgroundRefresh()
{
    startWorker([this, spec = FolderSpec::of(folder_)] {
        guardSlot("HvFileListModel::refresh", [&] { runRefresh(spec, true); });
    });
}

void HvFileListModel::changeDirectory(QString newDirUrl)
{
    guardSlot("HvFileListModel::changeDirectory", [&] {
        verbose("HvFileListModel: Change directory (" + newDirUrl + ").");
        const QString path = normalizedLocalPath(newDirUrl);
        // The running worker reads the folder: change it only once it ended.
        waitForWorker();
        folder_ = QDir(path);
        applyNameFilters();
        startBackgroundRefresh();
        isAtHome_ = path == homePath_;
        emit isAtHomeChanged();
    });
}

void HvFileListModel::goHome()
{
    changeDirectory(homePath_);
}

void HvFileListModel::createFolderIfNotExistent(QString folder)
{
    verbose("HvFileListModel: Create folder (" + folder + ").");
    folder_.mkpath(folder);
}

void HvFileListModel::setLastScanFileAndThumbnail(QString path, CVD::Image<CVD::Rgba<unsigned char>> thumbnail)
{
    Q_UNUSED(path);
    verbose(QStringLiteral("HvFileListModel: Set last scan filename and thumbnail."));
    QImage formed = thumbnailFormOf(thumbnail);
    std::lock_guard<std::mutex> lock(lastScanThumbnailMutex());
    lastScanThumbnailImage() = std::move(formed);
}

QImage HvFileListModel::lastScanThumbnail()
{
    std::lock_guard<std::mutex> lock(lastScanThumbnailMutex());
    return lastScanThumbnailImage();
}

// Returns a copy, because a reference into entries_ could dangle as soon as the lock is gone and
// the rows are replaced.
std::optional<ScanFileEntry> HvFileListModel::entryWithThumbnailId(const QString& thumbnailId) const
{
    std::lock_guard<std::mutex> lock(rowsMutex_);
    for (const ScanFileEntry& e : entries_)
        if (e.thumbnailId == thumbnailId)
            return e;
    return std::nullopt;
}

namespace {

QString autosaveFolderOfTheDataFolder()
{
    // cleanPath resolves the two dots in the text, so a data folder /data/scans gives
    // /data/Autosave, its sibling.
    return QDir::cleanPath(dataFolder() + QStringLiteral("/../Autosave"));
}

} // namespace

QVariantList HvFileListModel::unfinishedScanCopies()
{
    QVariantList copies;
    // exchange sets the flag and returns its former value, so the call that finds it unset gets
    // the list and later calls get an empty one.
    if (std::exchange(scanCopiesOffered_, true))
        return copies;
    for (const scancopy::UnfinishedCopy& copy : scancopy::unfinishedCopies(autosaveFolderOfTheDataFolder())) {
        Tlog::line() << "The new scan " << copy.target.toStdString() << " is only in the automatic save "
                     << copy.autosave.toStdString() << ": its copy into the data folder did not finish." << std::endl;
        copies.push_back(QVariantMap{{QStringLiteral("autosave"), copy.autosave},
                                     {QStringLiteral("name"), QFileInfo(copy.target).fileName()}});
    }
    return copies;
}

// Looks the path up among the copies unfinished at this moment and takes the target from there;
// for a path not found it returns false without copying.
bool HvFileListModel::restoreScanCopy(QString autosavePath)
{
    for (const scancopy::UnfinishedCopy& copy : scancopy::unfinishedCopies(autosaveFolderOfTheDataFolder())) {
        if (copy.autosave != autosavePath)
            continue;
        const std::string failure = scancopy::copyIntoDataFolder(copy.autosave, copy.target);
        if (!failure.empty()) {
            Tlog::line().markError() << "The scan " << copy.target.toStdString() << " could not be restored from "
                                     << copy.autosave.toStdString() << ": " << failure << std::endl;
            return false;
        }
        // Cleared after the copy has succeeded: a failed attempt returns above without reaching
        // this, so the scan can be restored on another try.
        scancopy::clearCopyPending(copy.autosave);
        Tlog::line() << "Restored the scan " << copy.target.toStdString() << " from its automatic save." << std::endl;
        refresh();
        return true;
    }
    return false;
}

// Gives up the pending copy without copying anything; a path that is not among the unfinished
// copies has no effect.
void HvFileListModel::dismissScanCopy(QString autosavePath)
{
    for (const scancopy::UnfinishedCopy& copy : scancopy::unfinishedCopies(autosaveFolderOfTheDataFolder())) {
        if (copy.autosave != autosavePath)
            continue;
        Tlog::line() << "The scan in " << autosavePath.toStdString() << " stays in the automatic-save folder only."
                     << std::endl;
        scancopy::clearCopyPending(copy.autosave);
    }
}
