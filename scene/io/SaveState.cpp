/*
 * Records a session's view steps in a journal file and replays them after a session that did not
 * end cleanly. The journal is a version followed by records of type, length and payload; an end
 * mark tells a clean finish from a crash. enable() loads an interrupted journal into a queue,
 * getSceneAndMovePlaybackPosition() hands out its scene, and each playbackOne() call turns one
 * further record into a signal. The push methods append records, but only while nothing is being
 * replayed. One mutex guards the state: methods ending in Locked expect it to be held, and signals
 * are emitted after it is released.
 */
#include "scene/io/SaveState.h"

#include <QFile>

#include <cstring>

#include "core/Tlog.h"
#include "platform/CrashSafeFile.h"
#include "scene/io/AnnotationBody.h"
#include "scene/io/MeasurementBody.h"
#include "scene/io/ReadException.h"

namespace {

// A journal holds a session's view steps; anything larger is not one of ours.
constexpr qint64 kMaxJournalBytes = 64LL << 20;

// Writes the value's bytes as they lie in memory. Callers name T explicitly, because its size is
// the field's width in the journal.
template <typename T>
void put(std::vector<std::uint8_t>& out, T value)
{
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), raw, raw + sizeof(T));
}

// The prefix counts bytes, not characters: "abc" takes 4 + 3 = 7 bytes. It lets several texts
// share one payload.
void putText(std::vector<std::uint8_t>& out, const std::string& text)
{
    put<std::uint32_t>(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// No length prefix: for a payload that is a single text, the record's own length marks the end.
// wholeText() is the counterpart.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Reads a payload without ever passing its end.
class PayloadReader {
public:
    // Keeps a reference, so the payload must outlive the reader.
    explicit PayloadReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    template <typename T>
    bool get(T& value)
    {
        // pos_ never passes the size, so this subtraction cannot wrap, whereas adding to pos_
        // might. On failure neither value nor position changes.
        if (bytes_.size() - pos_ < sizeof(T))
            return false;
        std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    bool getText(QString& text)
    {
        std::uint32_t size = 0;
        // If the text itself is short, the position stays behind the length already read; callers
        // give up on the record then.
        if (!get(size) || bytes_.size() - pos_ < size)
            return false;
        text = QString::fromUtf8(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<int>(size));
        pos_ += size;
        return true;
    }
    // Lets the caller reject a payload with bytes left over.
    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
};

QString wholeText(const std::vector<std::uint8_t>& bytes)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::vector<std::uint8_t> readJournal(const QString& path)
{
    QFile file(path);
    // A missing journal reads as no bytes, which parse() reports as an unknown version and so as
    // nothing to replay.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.read(kMaxJournalBytes);
    return {data.begin(), data.end()};
}

// A replayed new annotation, whole or not at all: a damaged body is logged
// and its record skipped like any record that is not understood.
std::shared_ptr<SceneAnnotation> readAnnotationRecord(const std::vector<std::uint8_t>& payload)
{
    try {
        // Only ReadException is caught here; other exceptions reach the caller of playbackOne().
        return scanfile::decodeAnnotationBody(payload);
    } catch (const slim_interface::ReadException&) {
        Tlog::line().markError() << "Skipped a damaged annotation (" << payload.size()
                                 << " bytes) in the save-state journal" << std::endl;
        return nullptr;
    }
}

} // namespace

SaveState::SaveState(QObject* parent) : QObject(parent) {}

SaveState::~SaveState()
{
    // The end mark written here keeps the next start from taking this session for an interrupted
    // one.
    std::lock_guard lock(mutex_);
    closeCleanlyLocked();
}

std::vector<std::uint8_t> SaveState::encodeRecord(std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> out;
    // Two bytes of type and four of length precede the payload, so a one-byte flag makes a 7-byte
    // record. parse() relies on this order.
    out.reserve(6 + payload.size());
    put<std::uint16_t>(out, type);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Never fails outright: it stops at the first thing it cannot read and returns the whole records
// before it. Running out of bytes without an end mark leaves endedCleanly false, which enable()
// takes as the sign of a crash.
SaveState::ParsedJournal SaveState::parse(const std::vector<std::uint8_t>& bytes)
{
    ParsedJournal journal;
    std::size_t pos = 0;
    auto read = [&](auto& value) {
        if (bytes.size() - pos < sizeof(value))
            return false;
        std::memcpy(&value, bytes.data() + pos, sizeof(value));
        pos += sizeof(value);
        return true;
    };
    std::uint16_t version = 0;
    if (!read(version) || version != kVersion)
        return journal;
    journal.versionKnown = true;
    for (;;) {
        std::uint16_t type = 0;
        std::uint32_t length = 0;
        if (!read(type))
            break;
        // The end mark is a bare type without a length, so it must be recognised before the length
        // is read.
        if (type == kEndOfJournal) {
            journal.endedCleanly = true;
            break;
        }
        // A length past the end of the file is a record cut by a crash.
        if (!read(length) || bytes.size() - pos < length)
            break;
        journal.records.push_back({type, {bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(pos + length)}});
        pos += length;
    }
    return journal;
}

bool SaveState::enable(const QString& path)
{
    // requiresPlayback() takes the mutex itself, so it is asked before the lock and again after
    // it.
    const bool before = requiresPlayback();
    bool ok = true;
    {
        std::lock_guard lock(mutex_);
        // Comes before the journal is read: when the same path is enabled again, the running
        // journal already has its end mark and is not mistaken for an interrupted one.
        closeCleanlyLocked();
        playback_.clear();
        replay_ = Replay::None;
        lastPose_.reset();
        path_ = path;
        enabled_ = true;

        ParsedJournal old = parse(readJournal(path));
        // A journal that does not open with a scene has nothing to apply its steps to and is
        // ignored. In that case no file is opened here; the next pushScene() starts one.
        const bool interrupted = old.versionKnown && !old.endedCleanly && !old.records.empty() &&
                                 old.records.front().type == kScene;
        if (interrupted) {
            // Copied rather than moved, since the same records go into the new journal below.
            playback_.assign(old.records.begin(), old.records.end());
            replay_ = Replay::SceneWaiting;
            Tlog::line() << "Save state found an interrupted session of " << old.records.size() << " records."
                         << std::endl;
            // The new journal starts with the whole records of the old one, so
            // that dying again during the replay still leaves them.
            ok = startJournalLocked(old.records);
        }
        // Only recording is given up; the queue stays filled, so the recovered steps can still be
        // replayed.
        if (!ok)
            enabled_ = false;
    }
    if (requiresPlayback() != before)
        emit requiresPlaybackChanged();
    return ok;
}

// Ends recording only; records waiting for playback stay queued.
void SaveState::disable()
{
    std::lock_guard lock(mutex_);
    closeCleanlyLocked();
    enabled_ = false;
}

bool SaveState::isEnabled() const
{
    std::lock_guard lock(mutex_);
    return enabled_;
}

bool SaveState::requiresPlayback() const
{
    std::lock_guard lock(mutex_);
    return !playback_.empty();
}

QString SaveState::getSceneAndMovePlaybackPosition()
{
    const bool before = requiresPlayback();
    QString scene;
    {
        std::lock_guard lock(mutex_);
        // The scene is handed out once; a second call gets an empty string.
        if (replay_ != Replay::SceneWaiting || playback_.empty())
            return {};
        scene = wholeText(playback_.front().payload);
        playback_.pop_front();
        // A journal holding only the scene has no steps to wait for, so playback is over at once.
        replay_ = playback_.empty() ? Replay::None : Replay::SceneTaken;
    }
    announceIfPlaybackEnded(before);
    return scene;
}

void SaveState::clear()
{
    const bool before = requiresPlayback();
    {
        std::lock_guard lock(mutex_);
        // The first clear() after the scene was taken belongs to opening the recovered scan, so it
        // must spare both the queue and the journal. A further clear() finds PageOpened and
        // discards what is left.
        if (replay_ == Replay::SceneTaken) {
            // The page of the scan being recovered opens: its steps wait.
            replay_ = Replay::PageOpened;
            return;
        }
        playback_.clear();
        replay_ = Replay::None;
        // Ending the journal here means a later crash has nothing to replay until pushScene()
        // starts a new one.
        closeCleanlyLocked();
    }
    announceIfPlaybackEnded(before);
}

void SaveState::playbackOne()
{
    const bool before = requiresPlayback();
    Record record;
    {
        std::lock_guard lock(mutex_);
        if (playback_.empty())
            return;
        // Consumed before its signal runs: a handler that asks again, or
        // throws, never sees the same record twice.
        record = std::move(playback_.front());
        playback_.pop_front();
        if (playback_.empty())
            replay_ = Replay::None;
    }
    // For the last record, this signal comes before the record's own.
    announceIfPlaybackEnded(before);

    // Handlers of the signals below may call push methods, and the replayed step is already in the
    // journal that enable() rewrote. The flag keeps it from being recorded twice, which matters
    // for the last record, when the queue is already empty. As a destructor clears it, a throwing
    // handler cannot leave recording blocked. The mutex is held just to set the flag, so handlers
    // can take it.
    struct ReplayingRecord {
        SaveState& journal;
        explicit ReplayingRecord(SaveState& j) : journal(j) { set(true); }
        ~ReplayingRecord() { set(false); }
        void set(bool on)
        {
            std::lock_guard lock(journal.mutex_);
            journal.replayingRecord_ = on;
        }
    } replaying(*this);
    PayloadReader in(record.payload);
    bool understood = false;
    switch (record.type) {
    case kFileInfo: {
        QString caption, detail;
        // Both texts must be there with nothing after them; otherwise no signal is sent and the
        // record is logged as skipped.
        if ((understood = in.getText(caption) && in.getText(detail) && in.atEnd()))
            emit playbackFileInfo(caption, detail);
        break;
    }
    case kCamPoseAndZoom: {
        // Nine rotation values row by row, three of translation and the zoom, in the order
        // pushCamPoseAndZoom() writes them. The size must match exactly before the bytes are
        // copied.
        float v[13];
        understood = record.payload.size() == sizeof(v);
        if (understood) {
            std::memcpy(v, record.payload.data(), sizeof(v));
            TooN::Matrix<3, 3, double> rotation;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    rotation(r, c) = v[r * 3 + c];
            const TooN::SE3<double> pose(TooN::SO3<double>(rotation), TooN::makeVector<double>(v[9], v[10], v[11]));
            emit playbackCamPoseAndDistance(pose, v[12]);
        }
        break;
    }
    case kRenderMode:
    case kView3DMode: {
        std::uint8_t flag = 0;
        // Flags other than 0 and 1 count as damage.
        if ((understood = in.get(flag) && in.atEnd() && flag <= 1)) {
            if (record.type == kRenderMode)
                emit playbackRenderMode(flag == 1);
            else
                emit playbackPerspectiveMode(flag == Orthographic);
        }
        break;
    }
    case kNewAnnotation:
        if (auto annotation = readAnnotationRecord(record.payload)) {
            understood = true;
            emit playbackNewAnnotation(std::move(annotation));
        }
        break;
    case kDeleteAnnotation:
        // The whole payload is the uid, so there is no structure to check.
        understood = true;
        emit playbackDeleteAnnotation(wholeText(record.payload));
        break;
    case kChangeAnnotationCaption: {
        QString uid, caption;
        if ((understood = in.getText(uid) && in.getText(caption) && in.atEnd()))
            emit playbackChangeAnnotationCaption(uid, caption);
        break;
    }
    case kDeleteMeasurement:
        understood = true;
        emit playbackDeleteMeasurement(wholeText(record.payload));
        break;
    // New and changed measurements share one body format; the type alone decides the signal.
    case kNewMeasurement:
    case kChangeMeasurement: {
        auto measurement = scanfile::readMeasurementBodyOrLog(record.payload, "the save-state journal");
        if ((understood = measurement.has_value())) {
            auto shared = std::make_shared<SceneMeasurementPointToPoint>(std::move(*measurement));
            if (record.type == kNewMeasurement)
                emit playbackNewMeasurement(std::move(shared));
            else
                emit playbackChangeMeasurement(std::move(shared));
        }
        break;
    }
    // An unknown type costs only its own record, because the stored length already told parse()
    // where the next one begins.
    default:
        break;
    }
    if (!understood)
        Tlog::line() << "Save state skipped a record of type " << record.type << " ("
                                   << record.payload.size() << " bytes)." << std::endl;
}

void SaveState::pushScene(const std::string& path)
{
    std::lock_guard lock(mutex_);
    // Does not ask for an open file as the other push methods do, because this call creates it.
    // Refusing during playback keeps the reopened scene from replacing the journal that still
    // holds the waiting steps.
    if (!enabled_ || !playback_.empty() || replayingRecord_)
        return;
    // A new scene starts a new journal; the old one is replaced, not ended.
    lastPose_.reset();
    startJournalLocked({Record{kScene, bytesOf(path)}});
}

void SaveState::pushFileInfo(const std::string& sceneCaption, const std::string& sceneDetailText)
{
    // The payload is built before locking, so the mutex is held only for the write.
    std::vector<std::uint8_t> payload;
    putText(payload, sceneCaption);
    putText(payload, sceneDetailText);
    std::lock_guard lock(mutex_);
    appendRecordLocked(kFileInfo, payload);
}

void SaveState::pushCamPoseAndZoom(const TooN::SE3<float>& pose, float zoom)
{
    std::vector<std::uint8_t> payload;
    const auto& rotation = pose.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            put<float>(payload, rotation(r, c));
    for (int i = 0; i < 3; ++i)
        put<float>(payload, pose.get_translation()[i]);
    put<float>(payload, zoom);
    std::lock_guard lock(mutex_);
    // An unchanged pose is not written again. Whether recording is on must be checked before
    // lastPose_ is updated: a pose dropped during playback would otherwise suppress the same pose
    // once recording resumes.
    if (!recordingLocked() || lastPose_ == payload)
        return;
    lastPose_ = payload;
    appendRecordLocked(kCamPoseAndZoom, payload);
}

void SaveState::pushRenderMode(bool isIbr)
{
    std::lock_guard lock(mutex_);
    appendRecordLocked(kRenderMode, {static_cast<std::uint8_t>(isIbr ? 1 : 0)});
}

void SaveState::pushView3DMode(View3DMode mode)
{
    std::lock_guard lock(mutex_);
    appendRecordLocked(kView3DMode, {static_cast<std::uint8_t>(mode == Orthographic ? 1 : 0)});
}

void SaveState::pushNewAnnotation(std::shared_ptr<SceneAnnotation> newAnnotation)
{
    if (!newAnnotation)
        return;
    // Checked before encoding, so a kind that cannot be stored is logged now and leaves no record.
    if (!scanfile::isStorableAnnotation(*newAnnotation)) {
        Tlog::line().markError() << "Save state cannot record annotations of kind " << newAnnotation->kind()
                                 << std::endl;
        return;
    }
    const std::vector<std::uint8_t> payload = scanfile::encodeAnnotationBody(*newAnnotation);
    std::lock_guard lock(mutex_);
    appendRecordLocked(kNewAnnotation, payload);
}

void SaveState::pushDeleteAnnotation(const std::string& uid)
{
    std::lock_guard lock(mutex_);
    appendRecordLocked(kDeleteAnnotation, bytesOf(uid));
}

void SaveState::pushChangeAnnotationCaption(const std::string& uid, const std::string& caption)
{
    std::vector<std::uint8_t> payload;
    putText(payload, uid);
    putText(payload, caption);
    std::lock_guard lock(mutex_);
    appendRecordLocked(kChangeAnnotationCaption, payload);
}

void SaveState::pushNewMeasurement(const SceneMeasurementPointToPoint& measurement)
{
    const std::vector<std::uint8_t> payload = scanfile::encodeMeasurementBody(measurement);
    std::lock_guard lock(mutex_);
    appendRecordLocked(kNewMeasurement, payload);
}

void SaveState::pushDeleteMeasurement(const std::string& uid)
{
    std::lock_guard lock(mutex_);
    appendRecordLocked(kDeleteMeasurement, bytesOf(uid));
}

void SaveState::pushChangeMeasurement(const SceneMeasurementPointToPoint& measurement)
{
    // Stores the complete measurement rather than the difference, so replay needs no earlier state
    // of it.
    const std::vector<std::uint8_t> payload = scanfile::encodeMeasurementBody(measurement);
    std::lock_guard lock(mutex_);
    appendRecordLocked(kChangeMeasurement, payload);
}

bool SaveState::recordingLocked() const
{
    // The file is null before the first scene, after a clean close and after a failed write; steps
    // pushed then are dropped silently.
    return enabled_ && file_ != nullptr && playback_.empty() && !replayingRecord_;
}

void SaveState::appendRecordLocked(std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    if (recordingLocked())
        writeLocked(encodeRecord(type, payload));
}

bool SaveState::startJournalLocked(const std::vector<Record>& initial)
{
    // Lets go of the old file without an end mark before it is replaced. If anything below fails,
    // the pointer stays null and recording is off until a later start succeeds.
    file_.reset();
    // The new journal's start replaces the file whole or not at all: a crash
    // or a full disk meanwhile leaves the earlier journal to replay.
    std::vector<std::uint8_t> start;
    put<std::uint16_t>(start, kVersion);
    for (const Record& record : initial) {
        const std::vector<std::uint8_t> encoded = encodeRecord(record.type, record.payload);
        start.insert(start.end(), encoded.begin(), encoded.end());
    }
    const std::string path = path_.toStdString();
    const platform::CrashSafeWriteResult result = platform::writeFileCrashSafe(path, [&](std::ostream& out) {
        out.write(reinterpret_cast<const char*>(start.data()), static_cast<std::streamsize>(start.size()));
        // The stream's state reports a failed write back to the writer.
        return static_cast<bool>(out);
    });
    if (!result.ok) {
        Tlog::line().markError() << "Save state cannot write " << path << ": " << platform::describeFailure(result)
                                 << std::endl;
        return false;
    }
    file_ = std::make_unique<QFile>(path_);
    // Append continues after the start just written; WriteOnly alone would truncate it.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Append)) {
        Tlog::line().markError() << "Save state cannot write " << path << ": " << file_->errorString().toStdString()
                                 << std::endl;
        file_.reset();
        return false;
    }
    return true;
}

void SaveState::writeLocked(const std::vector<std::uint8_t>& bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    // A short write counts as failure. Flushing each record hands it to the system at once, so it
    // survives a crash of this process.
    if (file_->write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file_->flush()) {
        // A journal with a hole would replay the wrong steps: stop it here;
        // what was written before stays replayable.
        Tlog::line().markError() << "Save state stopped: writing " << path_.toStdString() << " failed: "
                                 << file_->errorString().toStdString() << std::endl;
        file_.reset();
    }
}

void SaveState::closeCleanlyLocked()
{
    if (!file_)
        return;
    std::vector<std::uint8_t> end;
    put<std::uint16_t>(end, kEndOfJournal);
    // On failure this already drops the file, and the reset below then does nothing.
    writeLocked(end);
    file_.reset();
    // The next journal must record its first pose even if the view has not moved.
    lastPose_.reset();
}

// Signals only the change from waiting records to none. Call it without the mutex, since
// requiresPlayback() takes it and handlers may too.
void SaveState::announceIfPlaybackEnded(bool before)
{
    if (before && !requiresPlayback())
        emit requiresPlaybackChanged();
}
