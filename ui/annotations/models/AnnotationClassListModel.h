#pragma once

// Every annotation class, the built-in ones first, as a QML list model; it
// also reads and writes the user's classes in the class file.

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "scene/annotations/SceneAnnotationClass.h"
#include "ui/annotations/models/AnnotationEnums.h"

class AnnotationClassListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QStringList classNameList READ classNameList NOTIFY countChanged)
    Q_PROPERTY(QStringList userDefinedNameList READ userDefinedNameList NOTIFY countChanged)
    Q_PROPERTY(QVariantList unfinishedClassEnableList READ unfinishedClassEnableList NOTIFY countChanged)

public:
    enum AnnotationClassListModelRoles {
        IndexRole = Qt::UserRole + 1,
        TitleRole,
        TypeRole,
        IsBuiltInRole,
        ValidationRole,
        AnnotationClassListModelRolesEND,
    };
    Q_ENUM(AnnotationClassListModelRoles)

    static constexpr int kClassLimit = 30;

    explicit AnnotationClassListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(classes_.size()); }
    QStringList classNameList() const;
    QStringList userDefinedNameList() const;
    QVariantList unfinishedClassEnableList() const;

    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE AnnotationType::AnnotationTypeEnum getType(int row) const;
    Q_INVOKABLE int indexOfBuiltInClass(AnnotationType::AnnotationTypeEnum type) const;
    Q_INVOKABLE int indexOfUserDefinedClass(int indexInUserDefinedNameList) const;
    // Appends the four built-in classes; announces nothing (callers do).
    Q_INVOKABLE void createBuiltInClasses();
    // Reads the class file: the built-in classes, then the file's, read
    // whole before they replace the list. False (logged), the list as it
    // was, when the file cannot be read, is larger than any class file,
    // fails anywhere or holds more classes than kClassLimit with the
    // built-in ones.
    Q_INVOKABLE bool loadDataFromFile(QString filePath);
    Q_INVOKABLE bool checkValidation() const;
    // Whether a file is there that loadDataFromFile would not load.
    Q_INVOKABLE bool isUnreadableClassFile(QString filePath) const;
    // Replaces the class file with the user-defined classes as a whole: on
    // any failure it returns false and the old file stays as it was. A file
    // there that could not be loaded is replaced only when the user agreed
    // (`replaceUnreadable`), and is first kept as "<file>.bak".
    Q_INVOKABLE bool saveDataToFile(QString filePath, bool replaceUnreadable = false);
    // The classes as the class file holds them, and back. The class dialog
    // keeps one when it opens, so that "Cancel" can restore the list as it
    // found it where no class file exists to read it again from.
    Q_INVOKABLE QString snapshot() const;
    Q_INVOKABLE bool restoreSnapshot(const QString& text);
    Q_INVOKABLE void cloneClass(int index);
    Q_INVOKABLE void deleteClass(int index);
    Q_INVOKABLE void setClassName(int index, QString name);
    Q_INVOKABLE int getClassLimitCount() const { return kClassLimit; }

    // For the field editor: the same class objects.
    AnnotationClassList getClasses() const { return classes_; }
    // Announces a reset and countChanged after a class's fields were replaced.
    void refresh();

signals:
    void countChanged();

private:
    bool isRow(int row) const { return row >= 0 && row < count(); }
    void reportIndexChangedFrom(int row);

    AnnotationClassList classes_;
};
