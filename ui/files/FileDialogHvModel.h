#pragma once

#include <QAbstractListModel>
#include <QDir>
#include <QFileInfo>
#include <QList>

// The in-app file browser's list: the folders and then the files (matching
// the name filter) of one folder, or the list of drives. On Linux "/" is the
// one drive: at "/" the first row is ".." and leads to the drive list.
class FileDialogHvModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString path READ getPath NOTIFY pathChanged)
    Q_PROPERTY(bool foldersOnly READ foldersOnly WRITE setFoldersOnly NOTIFY foldersOnlyChanged)

public:
    enum Role { FileNameRole = Qt::UserRole + 1, AbsolutePathRole, IsFolderRole };

    explicit FileDialogHvModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool foldersOnly() const { return foldersOnly_; }
    void setFoldersOnly(bool value);

public slots:
    void goToPath(QString path);
    bool goUp();
    void showFolder();
    void setNameFilter(QString filter);
    QString getPath();
    bool relativePathFileExists(QString fileName, bool checkForFolder);
    void createFolderIfNotExistent(QString folder);

signals:
    void pathChanged();
    void foldersOnlyChanged();

private slots:
    void onFoldersOnlyChanged();

private:
    bool isDotDotOfRoot(const QFileInfo& entry) const;

    QDir folder_;
    QString nameFilter_;
    QList<QFileInfo> rows_;
    bool showingDrives_ = false;
    bool foldersOnly_ = false;
};
