/*
 * Edits the selected class's fields in a working copy: choosing a class deep-copies its fields
 * into editedFields_, the edit methods change only that copy, and saving deep-copies it back into
 * the class and has the class list announce a reset. Each edit also publishes a new snapshot
 * behind a mutex, and applySelectedClass reads nothing else of the model, so it can run on another
 * thread; editedFields_ has no lock and belongs to the editing thread. What a row may become
 * depends on the other rows, so several edits report changes beyond their own row. The class list
 * must be set before an index can select anything.
 */
#include "ui/annotations/models/AnnotationClassFieldsModel.h"

#include <algorithm>

#include "core/Tlog.h"
#include "scene/annotations/SceneAnnotation.h"
#include "ui/annotations/models/ItemModelRows.h"

namespace {

// A plane, a cylinder or a mandatory photo settles the kind of annotation the class describes. An
// optional photo does not count, so it restricts nothing in the other rows.
bool definesKind(const AnnotationFieldBase& field)
{
    const auto type = field.fieldType();
    return type == AnnotationFieldBase::Plane || type == AnnotationFieldBase::Cylinder
           || (type == AnnotationFieldBase::Photo && field.isMandatory != 0);
}

AnnotationFieldList deepCopies(const AnnotationFieldList& fields)
{
    // Null entries are dropped, so the row methods can dereference every element of the working
    // copy without a check.
    AnnotationFieldList copies;
    for (const auto& field : fields)
        if (field)
            copies.push_back(cloneAnnotationFieldShared(*field));
    return copies;
}

// The starting value of a field in a new annotation. A latitude/longitude
// goes as four doubles: through floats it would move by about a metre.
QVariant defaultValueOf(const AnnotationFieldBase& field)
{
    switch (field.fieldType()) {
    case AnnotationFieldBase::Number: return 0;
    case AnnotationFieldBase::LatLong: return QVariantList{0.0, 0.0, 0.0, -1.0};
    default: return QString();
    }
}

// Reported together after edits that can change which field defines the kind. Two of them are
// worked out from the other rows, so an edit in row 0 can alter what row 5 returns.
const QVector<int> kKindRoles = {AnnotationClassFieldsModel::FieldEnabledListRole,
                                 AnnotationClassFieldsModel::IsMandatoryPhotoRole,
                                 AnnotationClassFieldsModel::IsMandatoryPhotoAvailableRole};

} // namespace

AnnotationClassFieldsModel::AnnotationClassFieldsModel(QObject* parent) : QAbstractListModel(parent)
{
    // With no class selected yet this publishes an empty snapshot, so applySelectedClass always
    // has one to dereference.
    publishSnapshot();
}

int AnnotationClassFieldsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AnnotationClassFieldsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isRow(index.row()))
        return {};
    const int row = index.row();
    const AnnotationFieldBase& field = *editedFields_[std::size_t(row)];
    switch (role) {
    case IndexRole: return row;
    case TitleRole: return QString::fromStdWString(field.name);
    case TypeRole: return static_cast<int>(field.fieldType());
    case FieldEnabledListRole: {
        // The row itself is left out of the test. If row 0 is the only plane, row 1 gets false for
        // the types from Plane on, while row 0 still gets true and can switch to a cylinder.
        const bool primitivesOffered = !otherRowDefinesKind(row);
        QVariantList enabled;
        for (int type = AnnotationFieldBase::Text; type <= AnnotationFieldBase::Cylinder; ++type)
            enabled << QVariant(type < AnnotationFieldBase::Plane || primitivesOffered);
        return enabled;
    }
    case IsEditableRole: return field.isEditable != 0 && !isBuiltInClass();
    case IsMandatoryPhotoRole: return field.isMandatory != 0 ? 1 : 0;
    case IsMandatoryPhotoAvailableRole: return !otherRowDefinesKind(row);
    case DefaultValueRole: return defaultValueOf(field);
    case ValidationRole: return isFieldDefinitionValid(field);
    default: return {};
    }
}

QHash<int, QByteArray> AnnotationClassFieldsModel::roleNames() const
{
    return {{IndexRole, "index"},
            {TitleRole, "name"},
            {TypeRole, "type"},
            {FieldEnabledListRole, "fieldEnabledList"},
            {IsEditableRole, "isEditable"},
            {IsMandatoryPhotoRole, "isMandatoryPhoto"},
            {IsMandatoryPhotoAvailableRole, "isMandatoryPhotoAvailable"},
            {DefaultValueRole, "defaultValue"},
            {ValidationRole, "validation"}};
}

void AnnotationClassFieldsModel::setAnnotationClassListModel(AnnotationClassListModel* model)
{
    if (classList_ == model)
        return;
    // Only the pointer changes here. The fields are read when an index is selected, so set the
    // list first and the index afterwards.
    classList_ = model;
    emit annotationClassListModelChanged();
}

bool AnnotationClassFieldsModel::hasValidSelection() const
{
    // Checked anew on each call, because the list can shrink, and the QPointer turns null when the
    // list model is destroyed. count() relies on this, so an invalid selection shows no rows.
    return classList_ != nullptr && selectedClassIndex_ >= 0 && selectedClassIndex_ < classList_->count();
}

std::shared_ptr<SceneAnnotationClass> AnnotationClassFieldsModel::selectedClass() const
{
    return hasValidSelection() ? classList_->getClasses()[std::size_t(selectedClassIndex_)] : nullptr;
}

void AnnotationClassFieldsModel::setSelectedClassIndex(int classIndex)
{
    // There is no shortcut for an unchanged index: selecting the same class again throws unsaved
    // edits away and reloads its fields.
    selectedClassIndex_ = classIndex;
    reloadWorkingCopy();
}

void AnnotationClassFieldsModel::reloadWorkingCopy()
{
    beginResetModel();
    // Without a valid selection the old fields stay in the vector, but count() is then 0 and no
    // row method reaches them.
    if (const auto selected = selectedClass())
        editedFields_ = deepCopies(selected->fields);
    endResetModel();
    publishSnapshot();
    emit countChanged();
    // Also the notify signal of isBuiltInClass and selectedClassName, so QML reads those again
    // too.
    emit selectedClassIndexChanged();
}

bool AnnotationClassFieldsModel::isBuiltInClass() const
{
    const auto selected = selectedClass();
    return selected && selected->isBuiltIn;
}

QString AnnotationClassFieldsModel::selectedClassName() const
{
    const auto selected = selectedClass();
    return selected ? QString::fromStdWString(selected->name) : QString();
}

int AnnotationClassFieldsModel::indexPhotoField() const
{
    for (int row = 0; row < count(); ++row) {
        const AnnotationFieldBase& field = *editedFields_[std::size_t(row)];
        if (field.fieldType() == AnnotationFieldBase::Photo && field.isMandatory != 0)
            return row;
    }
    return -1;
}

QStringList AnnotationClassFieldsModel::fieldTypes() const
{
    QStringList names;
    // Starts at Text, so entry i names the type Text + i. The list of FieldEnabledListRole runs
    // over the same range and matches it entry by entry.
    for (int type = AnnotationFieldBase::Text; type <= AnnotationFieldBase::Cylinder; ++type)
        names << QString::fromStdWString(annotationFieldTypeNames[std::size_t(type)]);
    return names;
}

QVariantMap AnnotationClassFieldsModel::get(int row) const
{
    return itemModelRowAsMap(*this, row);
}

bool AnnotationClassFieldsModel::otherRowDefinesKind(int row) const
{
    for (int other = 0; other < count(); ++other)
        if (other != row && definesKind(*editedFields_[std::size_t(other)]))
            return true;
    return false;
}

void AnnotationClassFieldsModel::reportKindRolesChanged(int fromRow, QVector<int> roles)
{
    // The start is raised to 0 because insertField passes on a negative index when it appends.
    // After the last field is deleted, 0 < 0 fails and nothing is emitted.
    if (fromRow < count())
        emit dataChanged(index(std::max(fromRow, 0)), index(count() - 1), roles);
}

void AnnotationClassFieldsModel::insertField(int indexField)
{
    if (!hasValidSelection() || isBuiltInClass())
        return;
    // The new field goes below the given row, or to the end for a negative or last index. With 3
    // fields, index 0 inserts at 1 and index 1 at 2, while -1, 2 and 7 all give 3.
    const int at = (indexField < 0 || indexField >= count() - 1) ? count() : indexField + 1;
    Tlog::verboseLine() << "Insert Annotation Class Field : " << indexField << std::endl;
    beginInsertRows(QModelIndex(), at, at);
    editedFields_.insert(editedFields_.begin() + at, std::make_shared<AnnotationFieldText>());
    endInsertRows();
    publishSnapshot();
    emit countChanged();
    // A text field defines no kind, so the rows above the given one keep their values; those after
    // the new row have a new index.
    reportKindRolesChanged(indexField, QVector<int>{IndexRole} + kKindRoles);
}

void AnnotationClassFieldsModel::deleteField(int indexField)
{
    if (!isEditableRow(indexField) || isBuiltInClass())
        return;
    Tlog::verboseLine() << "Delete Annotation Class Field : " << indexField << std::endl;
    beginRemoveRows(QModelIndex(), indexField, indexField);
    editedFields_.erase(editedFields_.begin() + indexField);
    endRemoveRows();
    publishSnapshot();
    emit countChanged();
    // The deleted field may have been the one that defined the kind, which opens the primitive
    // types and the mandatory photo to rows above it as well, hence the report from row 0.
    reportKindRolesChanged(0, QVector<int>{IndexRole} + kKindRoles);
}

void AnnotationClassFieldsModel::setFieldName(int indexField, QString name)
{
    if (!isEditableRow(indexField))
        return;
    editedFields_[std::size_t(indexField)]->name = name.toStdWString();
    publishSnapshot();
    emit dataChanged(index(indexField), index(indexField), {TitleRole});
}

void AnnotationClassFieldsModel::setFieldType(int indexField, int type)
{
    if (!isEditableRow(indexField) || type < AnnotationFieldBase::Text || type > AnnotationFieldBase::Cylinder
        || editedFields_[std::size_t(indexField)]->fieldType() == type)
        return;
    // The type belongs to the field object, so a change of type needs a new object. Only the name
    // and isEditable are carried over; a mandatory mark on the old field is lost.
    std::shared_ptr<AnnotationFieldBase> retyped(createAnnotationField(type));
    retyped->name = editedFields_[std::size_t(indexField)]->name;
    retyped->isEditable = editedFields_[std::size_t(indexField)]->isEditable;
    editedFields_[std::size_t(indexField)] = retyped;
    publishSnapshot();
    reportKindRolesChanged(0, QVector<int>{TypeRole} + kKindRoles);
}

bool AnnotationClassFieldsModel::checkValidationOfFields() const
{
    if (!hasValidSelection())
        return false;
    // A selected class with no fields passes, since all_of is true for an empty range.
    return std::all_of(editedFields_.begin(), editedFields_.end(),
                       [](const auto& field) { return isFieldDefinitionValid(*field); });
}

void AnnotationClassFieldsModel::saveAnnotationClassFields()
{
    const auto selected = selectedClass();
    if (!selected)
        return;
    // The class never shares field objects with the working copy.
    selected->fields = deepCopies(editedFields_);
    // The snapshot takes the name from the class itself, so this also picks up a rename made in
    // the class list since the last publish.
    publishSnapshot();
    // The class object was changed in place, which the list model cannot notice; its type and
    // validity roles depend on the fields.
    classList_->refresh();
}

void AnnotationClassFieldsModel::discardAnnotationClassFields()
{
    if (hasValidSelection())
        reloadWorkingCopy();
}

void AnnotationClassFieldsModel::setIsMandatory(int index, bool isMandatory)
{
    if (!isRow(index) || editedFields_[std::size_t(index)]->fieldType() != AnnotationFieldBase::Photo)
        return;
    editedFields_[std::size_t(index)]->isMandatory = isMandatory ? 1 : 0;
    publishSnapshot();
    // A photo that becomes mandatory starts to define the kind, and one that stops being so may
    // free the other rows.
    reportKindRolesChanged(0, QVector<int>{IndexRole} + kKindRoles);
}

QString AnnotationClassFieldsModel::getTypeName(AnnotationFieldType::AnnotationFieldEnum fieldType) const
{
    if (fieldType < AnnotationFieldType::None || fieldType > AnnotationFieldType::Cylinder)
        return QString();
    return QString::fromStdWString(annotationFieldTypeNames[std::size_t(fieldType)]);
}

AnnotationType::AnnotationTypeEnum AnnotationClassFieldsModel::getSelectedClassType() const
{
    if (!hasValidSelection())
        return AnnotationType::None;
    // A temporary class around the edited fields gives the type as the editor shows it, which can
    // differ from the saved class until the edits are saved.
    SceneAnnotationClass working;
    working.fields = editedFields_;
    return static_cast<AnnotationType::AnnotationTypeEnum>(annotationTypeFromKind(working.annotationType()));
}

AnnotationFieldList AnnotationClassFieldsModel::getFields() const
{
    // The list is a copy but its pointers are not: the caller holds the live field objects, and a
    // later setFieldName shows through them.
    return hasValidSelection() ? editedFields_ : AnnotationFieldList{};
}

void AnnotationClassFieldsModel::publishSnapshot()
{
    // Reads the working copy without a lock, so it must run on the thread that edits.
    const auto selected = selectedClass();
    auto snapshot = selected ? AnnotationClassSnapshot::of(selected->name, selected->isBuiltIn, editedFields_)
                             : AnnotationClassSnapshot::of(std::wstring(), false, {});
    // The snapshot is built before the lock is taken, so a reader waits only for a pointer
    // assignment. A reader that still holds the previous snapshot keeps it alive.
    std::lock_guard lock(snapshotMutex_);
    snapshot_ = std::move(snapshot);
}

std::shared_ptr<const AnnotationClassSnapshot> AnnotationClassFieldsModel::selectedClassSnapshot() const
{
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

void AnnotationClassFieldsModel::applySelectedClass(SceneAnnotation* annotation) const
{
    if (annotation == nullptr)
        return;
    // The pointer is fetched once, so name, built-in flag and fields come from the same publish
    // even if the user edits meanwhile.
    const auto snapshot = selectedClassSnapshot();
    annotation->setClass(snapshot->name, snapshot->isBuiltIn, snapshot->fields);
}
