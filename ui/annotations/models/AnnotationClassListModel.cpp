/*
 * Keeps the classes as shared objects that the field editor receives too, so fields it saves take
 * effect here without being copied over. Loading builds a separate list and swaps it in only once
 * the whole text has been accepted. Saving first makes sure that an unloadable file is not
 * replaced unasked, then keeps a copy of it, then writes. The loader and the check for unloadable
 * files both go through classesOfText, so they apply the same parsing and limits. Inserting,
 * removing and resetting rows end with countChanged, which is also the notify signal of the name
 * lists.
 */
#include "ui/annotations/models/AnnotationClassListModel.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <string>

#include "core/Tlog.h"
#include "platform/CrashSafeFile.h"
#include "scene/annotations/SceneAnnotation.h"
#include "ui/annotations/models/ItemModelRows.h"

namespace {

constexpr const char* kReadLead = "AnnotationClassListModel::loadDataFromFile";
constexpr const char* kWriteLead = "AnnotationClassListModel::saveDataToFile";

// The file's text, or nothing (logged) when it cannot be opened or is
// larger than a class file can be: such a file is not read at all.
std::optional<QByteArray> readClassFile(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        Tlog::verboseLine().markError() << kReadLead << ": Couldn't open file at path " << filePath.toStdString()
                                        << std::endl;
        return std::nullopt;
    }
    // The size is checked before reading, so an oversized file costs no memory.
    if (file.size() > qint64(kMaxAnnotationClassFileBytes)) {
        Tlog::verboseLine().markError() << kReadLead << ": refused " << filePath.toStdString() << " of "
                                        << file.size() << " bytes: larger than any class file" << std::endl;
        return std::nullopt;
    }
    // A file that grows while being read is cut at the limit, and then fails
    // to parse rather than being read without bound.
    return file.read(qint64(kMaxAnnotationClassFileBytes) + 1);
}

// The whole list a class file's text gives (the built-in classes first),
// or nothing with the reason: a file that fails part-way or holds more
// classes than the list may have gives no list at all.
std::optional<AnnotationClassList> classesOfText(const QByteArray& text, std::string& error)
{
    AnnotationClassList classes;
    // The built-in classes go in before the file's, which puts them in the first rows and makes
    // them count towards the limit below.
    appendBuiltInAnnotationClasses(classes);
    // Needed although readClassFile checks the size: a file can grow after that check, and
    // isUnreadableFile does not check it at all.
    if (text.size() > qint64(kMaxAnnotationClassFileBytes)) {
        error = "larger than any class file";
        return std::nullopt;
    }
    if (!readAnnotationClasses(std::string_view(text.constData(), std::size_t(text.size())), classes, error))
        return std::nullopt;
    // The limit of 30 includes the four built-in classes: a file with 26 classes loads, and one
    // with 27 makes 31 and is refused.
    if (classes.size() > std::size_t(AnnotationClassListModel::kClassLimit)) {
        error = "holds " + std::to_string(classes.size()) + " classes with the built-in ones, more than " +
                std::to_string(AnnotationClassListModel::kClassLimit);
        return std::nullopt;
    }
    return classes;
}

// A file is there, and it is no class file this list could load (a hand
// edit gone wrong, a damaged copy, a file of a later version).
bool isUnreadableFile(const QString& filePath)
{
    QFile existing(filePath);
    // A missing file is not an unreadable one, so a first save can create it without asking.
    if (!existing.exists())
        return false;
    // A file that exists but cannot be opened counts as unreadable, because nobody can tell what
    // replacing it would lose.
    if (!existing.open(QIODevice::ReadOnly))
        return true;
    std::string error;
    // One byte more than the limit is enough to tell the cases apart: a file of exactly the limit
    // is parsed, while a longer one yields limit + 1 bytes and is refused by its size.
    return !classesOfText(existing.read(qint64(kMaxAnnotationClassFileBytes) + 1), error);
}

// Keeps a file that is there but is no class file before it is replaced,
// so that nothing of it is lost.
bool keepUnreadableClassFile(const QString& filePath)
{
    // True means that the save may go on, which includes the case where there is nothing to keep.
    if (!isUnreadableFile(filePath))
        return true;
    const QString backup = filePath + QStringLiteral(".bak");
    // QFile::copy does not overwrite, so an earlier backup has to go first. Only the latest
    // unreadable file is kept.
    QFile::remove(backup);
    if (!QFile::copy(filePath, backup)) {
        Tlog::verboseLine().markError() << kWriteLead << ": Couldn't keep the unreadable class file as "
                                        << backup.toStdString() << std::endl;
        return false;
    }
    return true;
}

} // namespace

AnnotationClassListModel::AnnotationClassListModel(QObject* parent) : QAbstractListModel(parent)
{
    createBuiltInClasses();
}

int AnnotationClassListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AnnotationClassListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isRow(index.row()))
        return {};
    const SceneAnnotationClass& annotationClass = *classes_[std::size_t(index.row())];
    switch (role) {
    case IndexRole: return index.row();
    case TitleRole: return QString::fromStdWString(annotationClass.name);
    // The type is not stored but worked out from the fields, then translated from the scene's kind
    // into the enum that QML uses.
    case TypeRole: return annotationTypeFromKind(annotationClass.annotationType());
    case IsBuiltInRole: return annotationClass.isBuiltIn;
    case ValidationRole: return annotationClass.isValid();
    default: return {};
    }
}

QHash<int, QByteArray> AnnotationClassListModel::roleNames() const
{
    return {{IndexRole, "index"},
            {TitleRole, "name"},
            {TypeRole, "type"},
            {IsBuiltInRole, "isBuiltIn"},
            {ValidationRole, "validation"}};
}

QStringList AnnotationClassListModel::classNameList() const
{
    QStringList names;
    for (const auto& annotationClass : classes_)
        names << QString::fromStdWString(annotationClass->name);
    return names;
}

QStringList AnnotationClassListModel::userDefinedNameList() const
{
    // A position in this list is not a row, as the built-in classes are left out;
    // indexOfUserDefinedClass turns it back into one.
    QStringList names;
    for (const auto& annotationClass : classes_)
        if (!annotationClass->isBuiltIn)
            names << QString::fromStdWString(annotationClass->name);
    return names;
}

QVariantList AnnotationClassListModel::unfinishedClassEnableList() const
{
    // One entry per class in row order, so it can be matched with classNameList by index. Classes
    // of the plane and cylinder kinds get false.
    QVariantList enabled;
    for (const auto& annotationClass : classes_) {
        const int kind = annotationClass->annotationType();
        enabled << QVariant(kind != SceneAnnotation::Plane && kind != SceneAnnotation::Cylinder);
    }
    return enabled;
}

QVariantMap AnnotationClassListModel::get(int row) const
{
    return itemModelRowAsMap(*this, row);
}

AnnotationType::AnnotationTypeEnum AnnotationClassListModel::getType(int row) const
{
    if (!isRow(row))
        return AnnotationType::None;
    return static_cast<AnnotationType::AnnotationTypeEnum>(
        annotationTypeFromKind(classes_[std::size_t(row)]->annotationType()));
}

int AnnotationClassListModel::indexOfBuiltInClass(AnnotationType::AnnotationTypeEnum type) const
{
    const int kind = kindFromAnnotationType(type);
    // The first match wins. A user class of the same kind is passed over, and -1 means that no
    // built-in class has it.
    for (int row = 0; row < count(); ++row)
        if (classes_[std::size_t(row)]->isBuiltIn && classes_[std::size_t(row)]->annotationType() == kind)
            return row;
    return -1;
}

int AnnotationClassListModel::indexOfUserDefinedClass(int indexInUserDefinedNameList) const
{
    int seen = 0;
    // The counter moves only on user-defined classes, since && skips seen++ for built-in ones.
    // With built-in classes in rows 0 to 3 and user classes in 4 and 5, position 1 is compared
    // with 0 at row 4 and with 1 at row 5, and gives 5. A negative or too large position gives -1.
    for (int row = 0; row < count(); ++row)
        if (!classes_[std::size_t(row)]->isBuiltIn && seen++ == indexInUserDefinedNameList)
            return row;
    return -1;
}

void AnnotationClassListModel::createBuiltInClasses()
{
    // Nothing is cleared first, so calling this on a filled list adds the built-in classes once
    // more. Loading therefore starts from a fresh list.
    appendBuiltInAnnotationClasses(classes_);
}

bool AnnotationClassListModel::loadDataFromFile(QString filePath)
{
    const std::optional<QByteArray> text = readClassFile(filePath);
    if (!text)
        return false;
    Tlog::verboseLine() << kReadLead << " loading classes from JSON: " << filePath.toStdString() << std::endl;
    std::string error;
    std::optional<AnnotationClassList> read = classesOfText(*text, error);
    if (!read) {
        Tlog::verboseLine().markError() << kReadLead << ": " << filePath.toStdString() << " not loaded: " << error
                                        << std::endl;
        return false;
    }
    // Nothing before this point touches classes_, so each failure above leaves the views and the
    // list alone.
    beginResetModel();
    // The class objects are new ones. The field editor keeps its working copy of the old class
    // until an index is selected again or its edits are discarded.
    classes_.swap(*read);
    endResetModel();
    emit countChanged();
    return true;
}

bool AnnotationClassListModel::isUnreadableClassFile(QString filePath) const
{
    return isUnreadableFile(filePath);
}

bool AnnotationClassListModel::checkValidation() const
{
    return std::all_of(classes_.begin(), classes_.end(), [](const auto& c) { return c->isValid(); });
}

bool AnnotationClassListModel::saveDataToFile(QString filePath, bool replaceUnreadable)
{
    // Comes before any write or backup, so a refusal leaves both the file and an earlier backup
    // untouched.
    if (!replaceUnreadable && isUnreadableFile(filePath)) {
        Tlog::verboseLine().markError() << kWriteLead << ": " << filePath.toStdString()
                                        << " could not be read, and is not replaced unasked" << std::endl;
        return false;
    }
    // The whole text is made in memory first, so the disk is not touched until there is something
    // complete to write.
    const std::string text = writeAnnotationClasses(classes_);
    // Must come before the write, which would destroy the only copy of the unreadable file. If the
    // backup fails, the save stops here.
    if (!keepUnreadableClassFile(filePath))
        return false;
    // Written beside the file and renamed over it only when every byte
    // reached the disk: a failed or interrupted save leaves the old file.
    const platform::CrashSafeWriteResult result =
        platform::writeFileCrashSafe(filePath.toStdString(), [&text](std::ostream& out) {
            out.write(text.data(), std::streamsize(text.size()));
            return bool(out);
        });
    if (!result.ok) {
        const char* what = result.step == platform::CrashSafeWriteResult::Step::Open ? "Couldn't create file at path "
                                                                                      : "Couldn't write file at path ";
        Tlog::verboseLine().markError() << kWriteLead << ": " << what << filePath.toStdString() << ": "
                                        << platform::describeFailure(result) << std::endl;
        return false;
    }
    Tlog::verboseLine() << "Successfully exported AnnotationClassListModel to file: " << filePath.toStdString()
                        << std::endl;
    return true;
}

void AnnotationClassListModel::cloneClass(int index)
{
    if (!isRow(index))
        return;
    Tlog::verboseLine() << "Duplicate Annotation Class : " << index << std::endl;
    auto copy = std::make_shared<SceneAnnotationClass>();
    // The name is extended, not numbered: a copy of "Wall" becomes "Wall(Copy)", and a copy of
    // that "Wall(Copy)(Copy)".
    copy->name = classes_[std::size_t(index)]->name + L"(Copy)";
    // A copy of a built-in class is an ordinary user class, which can be renamed and deleted here.
    copy->isBuiltIn = false;
    // Copies the pointers, so both classes share their field objects. This holds as long as fields
    // are replaced and not changed in place: saving from the field editor gives one class a new
    // list and leaves the other's alone.
    copy->fields = classes_[std::size_t(index)]->fields;
    beginInsertRows(QModelIndex(), index + 1, index + 1);
    classes_.insert(classes_.begin() + index + 1, copy);
    endInsertRows();
    emit countChanged();
    // The rows below the copy have moved down by one, so their index role is out of date.
    reportIndexChangedFrom(index);
}

void AnnotationClassListModel::deleteClass(int index)
{
    if (!isRow(index) || classes_[std::size_t(index)]->isBuiltIn)
        return;
    Tlog::verboseLine() << "Delete Annotation Class : " << index << std::endl;
    beginRemoveRows(QModelIndex(), index, index);
    classes_.erase(classes_.begin() + index);
    endRemoveRows();
    emit countChanged();
    // The row now holds the class that followed the deleted one. If the last of 6 classes was
    // deleted, row 5 equals the new count and nothing is reported.
    reportIndexChangedFrom(index);
}

void AnnotationClassListModel::setClassName(int index, QString name)
{
    if (!isRow(index) || classes_[std::size_t(index)]->isBuiltIn)
        return;
    classes_[std::size_t(index)]->name = name.toStdWString();
    // The parameter hides QAbstractListModel's index method, hence the explicit this.
    emit dataChanged(this->index(index), this->index(index), {TitleRole});
}

void AnnotationClassListModel::refresh()
{
    // The reset is empty on purpose: the rows are the same, but their type and validity may
    // differ, and a reset makes the views read them all again.
    beginResetModel();
    endResetModel();
    // The count is unchanged, but unfinishedClassEnableList depends on the fields and is announced
    // through this signal.
    emit countChanged();
}

void AnnotationClassListModel::reportIndexChangedFrom(int row)
{
    if (row < count())
        emit dataChanged(index(row), index(count() - 1), {IndexRole});
}
