#pragma once

// The fields of the selected annotation class as a QML list model: the
// class setup dialog's field editor (working on a copy that is saved into
// the class or discarded), and the source of the class for new annotations.

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <mutex>

#include "scene/annotations/SceneAnnotationClass.h"
#include "ui/annotations/models/AnnotationClassListModel.h"
#include "ui/annotations/models/AnnotationEnums.h"

class SceneAnnotation;

class AnnotationClassFieldsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(AnnotationClassListModel* annotationClassListModel READ annotationClassListModel WRITE
                   setAnnotationClassListModel NOTIFY annotationClassListModelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedClassIndex READ selectedClassIndex WRITE setSelectedClassIndex NOTIFY
                   selectedClassIndexChanged)
    Q_PROPERTY(bool isBuiltInClass READ isBuiltInClass NOTIFY selectedClassIndexChanged)
    Q_PROPERTY(QString selectedClassName READ selectedClassName NOTIFY selectedClassIndexChanged)
    Q_PROPERTY(int indexPhotoField READ indexPhotoField CONSTANT)
    Q_PROPERTY(QStringList fieldTypes READ fieldTypes CONSTANT)

public:
    enum AnnotationClassModelRoles {
        IndexRole = Qt::UserRole + 1,
        TitleRole,
        TypeRole,
        FieldEnabledListRole,
        IsEditableRole,
        IsMandatoryPhotoRole,
        IsMandatoryPhotoAvailableRole,
        DefaultValueRole,
        ValidationRole,
        AnnotationClassListModelRolesEND,
    };
    Q_ENUM(AnnotationClassModelRoles)

    static constexpr int kFieldLimit = 10;

    explicit AnnotationClassFieldsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    AnnotationClassListModel* annotationClassListModel() const { return classList_; }
    void setAnnotationClassListModel(AnnotationClassListModel* model);
    int count() const { return hasValidSelection() ? static_cast<int>(editedFields_.size()) : 0; }
    int selectedClassIndex() const { return selectedClassIndex_; }
    void setSelectedClassIndex(int classIndex);
    bool isBuiltInClass() const;
    QString selectedClassName() const;
    int indexPhotoField() const;
    QStringList fieldTypes() const;

    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE void insertField(int indexField);
    Q_INVOKABLE void deleteField(int indexField);
    Q_INVOKABLE void setFieldName(int indexField, QString name);
    Q_INVOKABLE void setFieldType(int indexField, int type);
    Q_INVOKABLE int getFieldLimitCount() const { return kFieldLimit; }
    Q_INVOKABLE bool checkValidationOfFields() const;
    Q_INVOKABLE void saveAnnotationClassFields();
    Q_INVOKABLE void discardAnnotationClassFields();
    Q_INVOKABLE void setIsMandatory(int index, bool isMandatory);
    Q_INVOKABLE QString getTypeName(AnnotationFieldType::AnnotationFieldEnum fieldType) const;

    bool hasValidSelection() const;
    AnnotationType::AnnotationTypeEnum getSelectedClassType() const;
    AnnotationFieldList getFields() const;
    // The class as it stands in the editor, frozen; safe from any thread.
    std::shared_ptr<const AnnotationClassSnapshot> selectedClassSnapshot() const;
    // Gives the annotation the selected class (deep copies of the fields)
    // from the last published snapshot, so that the engine thread may call
    // it while the user edits. A null annotation is left alone.
    void applySelectedClass(SceneAnnotation* annotation) const;

signals:
    void countChanged();
    void annotationClassListModelChanged();
    void selectedClassIndexChanged();

private:
    std::shared_ptr<SceneAnnotationClass> selectedClass() const;
    bool isRow(int row) const { return row >= 0 && row < count(); }
    bool isEditableRow(int row) const { return isRow(row) && editedFields_[std::size_t(row)]->isEditable != 0; }
    bool otherRowDefinesKind(int row) const;
    void reloadWorkingCopy();
    void reportKindRolesChanged(int fromRow, QVector<int> roles);
    void publishSnapshot();

    QPointer<AnnotationClassListModel> classList_;
    AnnotationFieldList editedFields_;
    int selectedClassIndex_ = -1;

    mutable std::mutex snapshotMutex_;
    std::shared_ptr<const AnnotationClassSnapshot> snapshot_;
};
