#include "ui/annotations/models/AnnotationClassListModel.h"

#include "core/Tlog.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationClass.h"

QString AnnotationClassListModel::snapshot() const
{
    return QString::fromStdString(writeAnnotationClasses(classes_));
}

// Read into a fresh list first: a text that does not parse leaves the model
// untouched rather than half replaced.
bool AnnotationClassListModel::restoreSnapshot(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    AnnotationClassList restored;
    appendBuiltInAnnotationClasses(restored);
    std::string error;
    if (!readAnnotationClasses(std::string_view(utf8.constData(), std::size_t(utf8.size())), restored, error)) {
        Tlog::verboseLine().markError() << "AnnotationClassListModel::restoreSnapshot: " << error << std::endl;
        return false;
    }
    beginResetModel();
    classes_ = std::move(restored);
    endResetModel();
    emit countChanged();
    return true;
}
