// Files and photographs in annotation fields: imported from disk into File
// and Photo fields, and a File field's bytes handed back to the desktop as a
// temporary copy that it opens with the program it associates.

#include "ui/annotations/models/SceneAnnotationModel.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/Tlog.h"
#include "shell/ExceptionReporting.h"
#include "shell/FileTypes.h"
#include "ui/annotations/models/PhotoThumbnail.h"
#include "ui/annotations/models/SceneAnnotationModelDetail.h"

using namespace annotation_model_detail;

namespace {

// MIME types whose files the desktop would run or install rather than show.
bool isRunnableMimeTypeName(const QString& name)
{
    // Matched anywhere in the name, so one entry covers a family: "script" catches
    // application/x-shellscript and application/javascript alike.
    static const QStringList kinds = {QStringLiteral("executable"), QStringLiteral("script"),
                                      QStringLiteral("desktop"), QStringLiteral("install")};
    // None of these names contains one of the words above, so they are compared whole. Entries
    // must be in lower case, because the name is lowered before the lookup.
    static const QStringList packages = {
        QStringLiteral("application/x-msi"),         QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-sharedlib"),   QStringLiteral("application/x-deb"),
        QStringLiteral("application/vnd.debian.binary-package"), QStringLiteral("application/x-rpm"),
        QStringLiteral("application/x-redhat-package-manager"),  QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/x-java-archive"), QStringLiteral("application/java-archive"),
        QStringLiteral("application/x-java-jnlp-file"), QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-iso9660-appimage"), QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"), QStringLiteral("application/x-bat")};
    const QString lower = name.toLower();
    for (const QString& kind : kinds)
        if (lower.contains(kind))
            return true;
    return packages.contains(lower);
}

// The field `indexField` of annotation `indexModel`, of the kind, or null.
template <typename Field>
Field* fieldOfKind(SceneAnnotationSet& set, int indexModel, int indexField)
{
    if (!isAnnotationRow(set, indexModel))
        return nullptr;
    const AnnotationFieldList fields = set.annotations[std::size_t(indexModel)]->fields();
    if (indexField < 0 || indexField >= static_cast<int>(fields.size()))
        return nullptr;
    // A field of another kind gives null just as a bad index does, so callers need one check. The
    // pointer owns nothing and is to be used while the caller still holds the set.
    return dynamic_cast<Field*>(fields[std::size_t(indexField)].get());
}

// A file chosen for a field: its bytes, its name without folders and the
// suffix stored with it; nothing when it cannot be read.
struct ChosenFieldFile {
    QByteArray bytes;
    QString name;
    QString suffix;
};

// Nothing comes back only when the file cannot be opened. An empty file does open and yields empty
// bytes, which setFieldFile tests for itself and setFieldPhoto leaves to the decoder.
std::optional<ChosenFieldFile> readChosenFieldFile(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ChosenFieldFile{file.readAll(), QFileInfo(file.fileName()).fileName(), preferredSuffixForFileName(filePath)};
}

} // namespace

bool SceneAnnotationModel::isSafeSuffixForOpening(const QString& suffix)
{
    // "pdf" matches; an empty suffix, "tar.gz" and "a/b" do not, so no dot or folder separator
    // gets into the name that openFieldFile builds.
    static const QRegularExpression kPlainSuffix(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    if (!kPlainSuffix.match(suffix).hasMatch())
        return false;
    const QMimeDatabase mimeTypes;
    // The database looks up file names, so a made-up name carries the suffix. Several types may
    // claim one suffix, and a single runnable one is enough to refuse it.
    for (const QMimeType& type : mimeTypes.mimeTypesForFileName(QStringLiteral("file.") + suffix)) {
        // A type can have an unremarkable name and show what it is only through a parent or an
        // alias.
        QStringList names = type.allAncestors();
        names << type.name() << type.aliases();
        for (const QString& name : names)
            if (isRunnableMimeTypeName(name))
                return false;
    }
    return true;
}

// Stores the file's bytes, name and suffix in a File field. A wrong index, or a file that is empty
// or cannot be opened, ends the slot early with the field, the unsaved mark and the views
// untouched.
void SceneAnnotationModel::setFieldFile(int indexModel, int indexField, QString filePath)
{
    guardSlot("SceneAnnotationModel::setFieldFile", [&] {
        Tlog::verboseLine() << "Annotation: Set FieldFile (" << indexModel << ", " << indexField << ", "
                            << filePath.toStdString() << ")." << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::setFieldFile");
        {
            // The block ends the write access before the change is announced, so views that read
            // back through the model do so afterwards.
            AnnotationsWrite set(annotationsOf(*engine));
            AnnotationFieldFile* field = fieldOfKind<AnnotationFieldFile>(*set, indexModel, indexField);
            if (field == nullptr)
                return;
            const std::optional<ChosenFieldFile> chosen = readChosenFieldFile(filePath);
            if (!chosen)
                return;
            // An empty file would leave the old bytes under the new name.
            if (chosen->bytes.isEmpty()) {
                Tlog::line().markError() << "Annotation: the file " << filePath.toStdString()
                                         << " is empty; the field keeps its file." << std::endl;
                return;
            }
            field->setFile(chosen->bytes.constData(), chosen->bytes.size(), chosen->name.toStdWString(),
                           chosen->suffix.toStdString());
        }
        markUnsaved(*engine);
        const QModelIndex cell = index(indexModel, indexField);
        emit dataChanged(cell, cell, {ModelIndexRole, FieldValueRole});
    });
}

QString SceneAnnotationModel::photoFileProblem(QString filePath) const
{
    return annotation_photos::photoFileRefusal(filePath);
}

void SceneAnnotationModel::setFieldPhoto(int indexModel, int indexField, QString filePath)
{
    // Cleared outside the guard, so a call that raises does not leave the reason of an earlier
    // one. An empty text does not prove that a photo was stored: an index that names no Photo
    // field leaves it empty too.
    photoProblem_.clear();
    guardSlot("SceneAnnotationModel::setFieldPhoto", [&] {
        Tlog::verboseLine() << "Annotation: Set FieldPhoto (" << indexModel << ", " << indexField << ", "
                            << filePath.toStdString() << ")." << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::setFieldPhoto");
        {
            AnnotationsWrite set(annotationsOf(*engine));
            AnnotationFieldPhoto* field = fieldOfKind<AnnotationFieldPhoto>(*set, indexModel, indexField);
            if (field == nullptr)
                return;
            const std::optional<ChosenFieldFile> chosen = readChosenFieldFile(filePath);
            if (!chosen) {
                photoProblem_ = tr("The photo could not be opened.");
                return;
            }
            const QString& suffix = chosen->suffix;
            // A photo the scan file could not read back is not taken in.
            const QImage image = annotation_photos::decodePhoto(chosen->bytes, suffix.toLatin1());
            // The field has not been touched yet, so a refused photo leaves the former one in
            // place.
            if (image.isNull()) {
                photoProblem_ = annotation_photos::photoRefusal(chosen->bytes, suffix.toLatin1());
                Tlog::line().markError() << "Annotation: photo " << filePath.toStdString() << " refused: "
                                         << photoProblem_.toStdString() << std::endl;
                return;
            }
            QImage thumbnail;
            generateThumbnail(image, thumbnail);
            // The encoded bytes are stored with the decoded size, while the thumbnail goes in as
            // raw pixels, which mean nothing without width, height and format. sizeInBytes counts
            // line padding: at 3 bytes a pixel, 101 by 50 pixels take lines of 304 bytes, 15200 in
            // total rather than 15150.
            field->photo.setPhoto(chosen->bytes.constData(), chosen->bytes.size(), image.width(), image.height(),
                                  reinterpret_cast<const char*>(thumbnail.constBits()),
                                  static_cast<int>(thumbnail.sizeInBytes()), thumbnail.width(), thumbnail.height(),
                                  static_cast<int>(thumbnail.format()), chosen->name.toStdWString(),
                                  suffix.toStdString());
        }
        markUnsaved(*engine);
        // Photo addresses and thumbnails of every row are read again.
        beginResetModel();
        endResetModel();
    });
}

// Writes the field's bytes to a new temporary file and returns its path; starting a program is
// left to the caller. A missing field, empty content, a refused suffix and a failed write return
// an empty string.
QString SceneAnnotationModel::openFieldFile(int indexModel, int indexField)
{
    // Done first, even when the rest then fails, so the model keeps at most one copy and a path
    // returned earlier is no longer valid.
    deleteTemporaryFieldFile();
    return guardSlot("SceneAnnotationModel::openFieldFile", [&]() -> QString {
        Tlog::verboseLine() << "Annotation: openFieldFile (" << indexModel << ", " << indexField << ")." << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::openFieldFile");
        AnnotationsWrite set(annotationsOf(*engine));
        const AnnotationFieldFile* field = fieldOfKind<AnnotationFieldFile>(*set, indexModel, indexField);
        if (field == nullptr || field->content.empty())
            return QString();
        // The suffix comes from the scan file: it decides which program the
        // desktop starts, so only plain suffixes of documents pass.
        const QString suffix = QString::fromStdString(field->mimeType);
        if (!isSafeSuffixForOpening(suffix)) {
            Tlog::line().markError() << "Annotation: a file with the suffix \"" << field->mimeType
                                     << "\" is not opened." << std::endl;
            return QString();
        }
        // A folder of its own (readable by this user only) in the temporary
        // folder, never the working folder.
        auto folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("orbex-XXXXXX")));
        if (!folder->isValid())
            return QString();
        const QString path = folder->filePath(QStringLiteral("attachment.") + suffix);
        // The member takes over the folder before the file is written: a local QTemporaryDir would
        // remove it on return and the path would point at nothing. After a failed write the folder
        // stays until the next deleteTemporaryFieldFile.
        temporaryFieldFile_ = std::move(folder);
        QFile out(path);
        // NewOnly makes the open fail rather than write into a file that already exists.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QString();
        const qint64 written = out.write(field->content.data(), static_cast<qint64>(field->content.size()));
        // QFile buffers, so write can report the full count although the disk is full; the flush
        // brings that failure out.
        if (written != static_cast<qint64>(field->content.size()) || !out.flush())
            return QString();
        out.close();
        return path;
    });
}

void SceneAnnotationModel::deleteTemporaryFieldFile()
{
    // Destroying the QTemporaryDir removes the folder with the copy in it; without a folder this
    // does nothing.
    temporaryFieldFile_.reset();
}
