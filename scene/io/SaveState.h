#pragma once

// The save-state journal: while a scan is open in the 3D view, the user's
// view and edit steps are appended to a small file, each record flushed as it
// is written. A run that ends cleanly closes the journal with an end marker; a
// journal found without one belongs to a run that died, and the next run can
// reopen its scan and replay the steps.
//
// File: a 16-bit version (1), then records of a 16-bit type, a 32-bit payload
// length and the payload, all little-endian; a clean close appends the type
// 0xFFFF alone. Payloads:
//   1  scene path (UTF-8 bytes; always the first record of a journal)
//   2  caption and detail text, each a 32-bit length and UTF-8 bytes
//   3  view pose (rotation row by row, then translation) and zoom: 13 floats
//   4  render mode: one byte, 1 for image-based rendering
//   5  projection: one byte, the View3DMode
//   12 a new annotation (scene/io/AnnotationBody.h; the body starts with
//      its kind code)
//   13 UID of a deleted annotation (bytes)
//   14 UID and new caption of an annotation, each a 32-bit length and bytes
//   15 a new measurement (scene/io/MeasurementBody.h)
//   16 UID of a deleted measurement (bytes)
//   17 a changed measurement, whole (the same body as 15)
//
// The journal is off until enable(path). Nothing is recorded while it is off,
// while it has no scene, or while recorded steps still wait to be replayed
// (the edits that the replay causes must not be recorded twice).

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <TooN/se3.h>

#include "scene/annotations/SceneAnnotation.h"
#include "scene/measure/SceneMeasurementSet.h"

class QFile;

class SaveState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool requiresPlayback READ requiresPlayback NOTIFY requiresPlaybackChanged)

public:
    enum View3DMode { Perspective = 0, Orthographic = 1 };
    Q_ENUM(View3DMode)

    enum RecordType : std::uint16_t {
        kScene = 1,
        kFileInfo = 2,
        kCamPoseAndZoom = 3,
        kRenderMode = 4,
        kView3DMode = 5,
        kNewAnnotation = 12,
        kDeleteAnnotation = 13,
        kChangeAnnotationCaption = 14,
        kNewMeasurement = 15,
        kDeleteMeasurement = 16,
        kChangeMeasurement = 17,
        kEndOfJournal = 0xFFFF,
    };
    static constexpr std::uint16_t kVersion = 1;

    explicit SaveState(QObject* parent = nullptr);
    ~SaveState() override;

    // Starts journaling into the file at path. A journal left there by a run
    // that died is taken up for replay first and its whole records are kept
    // in the file, so that a second failure during the replay loses nothing.
    // False (and the journal stays off) when a journal to replay cannot be
    // rewritten; a file that cannot be written is otherwise found (and
    // logged) when the first scene is pushed, and nothing is recorded.
    Q_INVOKABLE bool enable(const QString& path);
    // Closes the journal cleanly and stops journaling.
    void disable();
    bool isEnabled() const;

    bool requiresPlayback() const;
    // The scan to reopen for the replay; moves the replay past its record.
    // Empty when no replay waits.
    Q_INVOKABLE QString getSceneAndMovePlaybackPosition();
    // The page changes. Opening the scan just taken for the replay keeps the
    // waiting steps for it; any other page change drops what still waits and
    // closes the journal cleanly, so that neither this run nor the next one
    // replays steps into a scan they do not belong to. The next pushScene
    // starts a new journal.
    Q_INVOKABLE void clear();

    void pushScene(const std::string& path);
    void pushFileInfo(const std::string& sceneCaption, const std::string& sceneDetailText);
    // Called on the render thread at every render pass; writes only a pose
    // or zoom that differs from the last one written.
    void pushCamPoseAndZoom(const TooN::SE3<float>& pose, float zoom);
    void pushRenderMode(bool isIbr);
    void pushView3DMode(View3DMode mode);
    // An annotation of a kind without a stored form is left out (logged).
    void pushNewAnnotation(std::shared_ptr<SceneAnnotation> newAnnotation);
    void pushDeleteAnnotation(const std::string& uid);
    void pushChangeAnnotationCaption(const std::string& uid, const std::string& caption);
    void pushNewMeasurement(const SceneMeasurementPointToPoint& measurement);
    void pushDeleteMeasurement(const std::string& uid);
    // Caption, visibility, point and target edits of a complete measurement:
    // the whole record, so that the replay restores every one of them.
    void pushChangeMeasurement(const SceneMeasurementPointToPoint& measurement);

public slots:
    // Takes the next waiting record off the replay and then emits its signal
    // (a record of a type this program does not know, or with a malformed
    // payload, is consumed without one). Once none waits, requiresPlayback
    // turns false: a loop "while requiresPlayback: playbackOne" always ends.
    void playbackOne();

signals:
    void requiresPlaybackChanged();
    void playbackFileInfo(QString sceneCaption, QString sceneDetailText);
    void playbackCamPoseAndDistance(TooN::SE3<double> pose, double distance);
    void playbackRenderMode(bool isIbr);
    void playbackPerspectiveMode(bool isOrtho);
    void playbackNewAnnotation(std::shared_ptr<SceneAnnotation> newAnnotation);
    void playbackDeleteAnnotation(QString uid);
    void playbackChangeAnnotationCaption(QString uid, QString caption);
    void playbackNewMeasurement(std::shared_ptr<SceneMeasurementPointToPoint> measurement);
    void playbackDeleteMeasurement(QString uid);
    void playbackChangeMeasurement(std::shared_ptr<SceneMeasurementPointToPoint> measurement);

public:
    struct Record {
        std::uint16_t type = 0;
        std::vector<std::uint8_t> payload;
    };
    // The whole records of a journal's bytes, up to the first cut or
    // malformed one; endedCleanly tells whether the end marker closed it.
    // Nothing is read of a journal of another version.
    struct ParsedJournal {
        std::vector<Record> records;
        bool versionKnown = false;
        bool endedCleanly = false;
    };
    static ParsedJournal parse(const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> encodeRecord(std::uint16_t type, const std::vector<std::uint8_t>& payload);

private:
    // All under mutex_.
    void appendRecordLocked(std::uint16_t type, const std::vector<std::uint8_t>& payload);
    bool recordingLocked() const;
    void closeCleanlyLocked();
    // Replaces the journal with one holding the version and these records,
    // then keeps it open for appending; false (journal off) when it fails.
    bool startJournalLocked(const std::vector<Record>& initial);
    void writeLocked(const std::vector<std::uint8_t>& bytes);
    void announceIfPlaybackEnded(bool before);

    mutable std::mutex mutex_;
    bool enabled_ = false;
    QString path_;
    std::unique_ptr<QFile> file_;  // open while a journal with a scene is being written
    std::deque<Record> playback_;
    // Where the replay stands: its scene is still to be taken, it was taken
    // and its page is about to open, or the page opened and the steps wait
    // for the loaded scan.
    enum class Replay { None, SceneWaiting, SceneTaken, PageOpened };
    Replay replay_ = Replay::None;
    // A replayed record's signal is running: its handlers' pushes are the
    // replay's own echo, even after the last record was taken.
    bool replayingRecord_ = false;
    std::optional<std::vector<std::uint8_t>> lastPose_;
};

Q_DECLARE_METATYPE(std::shared_ptr<SceneMeasurementPointToPoint>)
Q_DECLARE_METATYPE(std::shared_ptr<SceneAnnotation>)
