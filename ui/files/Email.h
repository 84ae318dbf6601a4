#pragma once

#include <QMap>
#include <QObject>
#include <QDateTime>
#include <QString>
#include <QStringList>

// An unsent e-mail message with attached files, written as a MIME draft file
// and handed to the desktop, which opens it in the program registered for
// ".eml" files. The system never sends mail itself.
//
// The draft is created exclusively (no link followed, nothing replaced) in
// a folder of the user's own that nobody else may enter; attachment names
// travel as RFC 2231 parameters, so no name can add a header line; the
// attachments are Base64-encoded in 76-character lines straight into the
// file, so large scans never sit in memory whole.
class Email : public QObject {
    Q_OBJECT
public:
    // Reads the media-type table (extension to type); a table that cannot be
    // read throws GSInternalException.
    Email(QObject* parent, const QString& tablePath);

    QString from;
    QString to;
    QString subject;
    QString body;
    QStringList attachments;

    // Writes the draft and asks the desktop to open it. Returns the draft's
    // path; empty when it could not be written (composerOpened(false) then).
    QString composeAndOpen();

    // The folder the drafts go to: "<temp>/orbex-drafts-<uid>", owner-only.
    static QString draftFolder();
    // Drafts are whole copies of scans, and the mail program may read them
    // any time after it was started: those last written more than a day
    // before `now` are removed (at start and before every new draft).
    // Returns how many went.
    static int removeStaleDrafts(const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The media type of an extension (case as written); empty when unknown.
    QString mediaTypeOf(const QString& suffix) const { return mimeTypes_.value(suffix); }

signals:
    void composerOpened(bool successful);

private:
    QString writeDraft();
    QMap<QString, QString> mimeTypes_;
};

// The RFC 2231 form of a parameter value: UTF-8''percent-encoded bytes.
QByteArray rfc2231Value(const QString& text);
