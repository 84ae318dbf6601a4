#pragma once

#include <QAbstractListModel>
#include <QVariant>
#include <QDir>
#include <QImage>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "ui/files/ScanFileEntry.h"

// The list model behind the gallery: the native scan files of one folder, one
// row each, with what their headers say, their dates and size, a selection
// mark and a thumbnail id; besides, the gallery's folder navigation, the
// selection, deletion and zipping of scans and small path conversions.
//
// Threads: listing and zipping run on one worker thread of the model under
// the model lock. The rows themselves change only on the GUI thread: a
// refresh on the worker builds the new list apart and hands it to the GUI
// thread, which swaps it in inside the model reset. So the GUI thread reads
// rows without a lock; the thumbnail provider, which runs elsewhere, reads
// them under the row lock that every change of the rows holds.
class HvFileListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int numElements READ numElements NOTIFY numElementsChanged)
    Q_PROPERTY(int numSelected READ numSelected NOTIFY numSelectedChanged)
    Q_PROPERTY(int numSelectedUnoptimized READ numSelectedUnoptimized NOTIFY numSelectedChanged)
    Q_PROPERTY(QString mostRecentHv READ mostRecentHv NOTIFY mostRecentChanged)
    Q_PROPERTY(bool isAtHome READ isAtHome WRITE setIsAtHome NOTIFY isAtHomeChanged)
    Q_PROPERTY(int numUnoptimized READ numUnoptimized WRITE setNumUnoptimized NOTIFY numUnoptimizedChanged)
    Q_PROPERTY(bool loaded READ loaded WRITE setLoaded NOTIFY loadedChanged)

public:
    enum Role {
        SourceRole = Qt::UserRole + 1,
        FileNameRole,
        FileDateCreatedRole,
        FileDateModifiedRole,
        FileDateCreatedStringRole,
        FileDateModifiedStringRole,
        ItemSelectedRole,
        ThumbnailRole,
        HasThumbnailRole,
        CaptionRole,
        InfoStringSizeRole,
        ThumbnailIdRole,
        IsPostProcessedRole,
        HasGnssDataRole,
        IsStaircaseRole,
        IsHvLightRole,
        // In bytes: the gallery writes it in the interface's language.
        FileSizeRole,
    };

    HvFileListModel(QObject* parent, QString folder);
    ~HvFileListModel() override;

    // Re-reads the folder's cached listing (no rows change).
    void refreshDirectory();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE int numElements() const;
    Q_INVOKABLE int numSelected() const;
    Q_INVOKABLE int numSelectedUnoptimized() const;
    Q_INVOKABLE QString mostRecentHv() const;
    Q_INVOKABLE void unload();

    bool isAtHome() const { return isAtHome_; }
    void setIsAtHome(bool value);
    int numUnoptimized() const { return numUnoptimized_; }
    void setNumUnoptimized(int value);
    bool loaded() const { return loaded_; }
    void setLoaded(bool value);

    // Selection, deletion, zipping and path conversions.
    Q_INVOKABLE void setSelected(int i, bool selected);
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void selectAllUnoptimizedScenes();
    Q_INVOKABLE QStringList getAllSelectedFilesPathsStringList() const;
    Q_INVOKABLE QString getNewlineSeparatedSelectedFilesPaths() const;
    Q_INVOKABLE int indexOfHvFile(QString hvFileName) const;
    Q_INVOKABLE void deleteFile(QString filePath);
    Q_INVOKABLE void deleteSelectedFiles();
    Q_INVOKABLE void zipSelectedFiles(QString zipArchivePath);
    Q_INVOKABLE QString getDataDir() const;
    Q_INVOKABLE QString getFolderToFilePath(QString filePath) const;
    Q_INVOKABLE int screenshotsInFolder(QString hvFilePath) const;
    Q_INVOKABLE QString getNewlineSeparatedScreenshotPaths(QString hvFilePath) const;
    Q_INVOKABLE QString extractFileExtension(QString path) const;
    Q_INVOKABLE QString extractFileName(QString path) const;
    Q_INVOKABLE QString normalizePath(QString path) const;
    Q_INVOKABLE QString normalizePathAndGetFolder(QString path) const;
    Q_INVOKABLE QString extractFolder(QString filePathOrUrl) const;
    Q_INVOKABLE void openExplorerAndSelectFile(QString path) const;
    Q_INVOKABLE void openExplorerAndShowFolder(QString path) const;

    // New scans whose copy from the automatic-save folder into the data
    // folder never finished (an earlier run was killed or crashed in
    // between): each as {"autosave": path, "name": the scan's file name}.
    // Only the first call of a run answers (the gallery asks as it first
    // shows): later, the copy of a scan being saved would look unfinished.
    Q_INVOKABLE QVariantList unfinishedScanCopies();
    // Copies the automatic save to where the scan belongs and lists it;
    // false, with an error line, when it cannot.
    Q_INVOKABLE bool restoreScanCopy(QString autosavePath);
    // The user keeps the scan in the automatic-save folder only: not offered again.
    Q_INVOKABLE void dismissScanCopy(QString autosavePath);

    // The last-scan thumbnail, kept in thumbnail form. Replaced from the
    // engine thread, cleared by unload and read by the thumbnail provider:
    // every access holds its own lock.
    static void setLastScanFileAndThumbnail(QString path, CVD::Image<CVD::Rgba<unsigned char>> thumbnail);
    static QImage lastScanThumbnail();

    // The row whose thumbnail id this is, read under the row lock (for the
    // thumbnail provider on its own thread).
    std::optional<ScanFileEntry> entryWithThumbnailId(const QString& thumbnailId) const;

    // Blocks until the worker has ended (background refresh or zip).
    void waitForWorker();

public slots:
    void changeDirectory(QString newDirUrl);
    void goHome();
    void createFolderIfNotExistent(QString folder);
    void refresh();
    QString autoScreenshotFilename();
    QString getFolderFromPath(QString path);

signals:
    void numSelectedChanged();
    void numElementsChanged();
    void mostRecentChanged();
    void isAtHomeChanged();
    void numUnoptimizedChanged();
    void loadedChanged();
    void busyStart();
    void busyEnd();
    // A zip of the selection ended: written to `path` or not (the
    // reason is reported apart).
    void zipFinished(bool written, const QString& path);

private:
    // A list built apart from the rows, to be swapped in on the GUI thread.
    struct Rebuild {
        QList<ScanFileEntry> entries;
        std::vector<bool> kept;  // the row was taken over unchanged
        int numUnoptimized = 0;
        std::uint64_t sequence = 0;
        std::optional<QString> fallbackFolder;  // the folder vanished
    };

    void applyNameFilters();
    void copyDemoFiles();
    // The folder as plain values, to be made into a folder object on the
    // thread that lists it.
    struct FolderSpec {
        QString path;
        QStringList nameFilters;
        QDir::SortFlags sorting;
        QDir::Filters filter;
        static FolderSpec of(const QDir& dir);
        QDir make() const;
    };

    // The refresh routine; onWorker hands the result to the GUI thread.
    void runRefresh(const FolderSpec& spec, bool onWorker);
    Rebuild rebuildEntries(QDir folder, const QList<ScanFileEntry>& previous);
    void applyRebuild(Rebuild rebuild);
    // Takes the list the worker left (if a later call has not taken it).
    void applyPendingRebuild();
    void startBackgroundRefresh();
    void startWorker(std::function<void()> job);
    void emitCountSignals();
    QList<ScanFileEntry> rowsSnapshot() const;

    QDir folder_;
    bool scanCopiesOffered_ = false;
    QString homePath_;
    QList<ScanFileEntry> entries_;
    bool isAtHome_ = true;
    std::thread worker_;
    // Held for a whole refresh or zip.
    std::mutex modelMutex_;
    // Held by every change of the rows and by readers off the GUI thread.
    mutable std::mutex rowsMutex_;
    std::uint8_t refreshGeneration_ = 0;
    std::uint64_t buildSequence_ = 0;    // under modelMutex_
    std::uint64_t appliedSequence_ = 0;  // GUI thread
    // The worker's finished list on its way to the GUI thread.
    std::mutex pendingMutex_;
    std::optional<Rebuild> pending_;
    int numUnoptimized_ = 0;
    bool loaded_ = false;
};
