/*
 * Exports the scan's points as one file (PTS, PTX, OBJ, PLY or LAS), or as one PLY or PTX per
 * frame in a folder with its pose lists. Data runs from a frame source through PointExtractor into
 * text or bytes and on to an ExportFileCommit, whose commit comes last, so a cancel or an error
 * leaves by exception before it. PTS, PLY and LAS state the point count up front and therefore go
 * over the frames twice; the source must yield the same points both times. The folder export adds
 * FolderExportRun, which undoes files already committed.
 */
#include "scene/io/PointCloudExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <iomanip>
#include <sstream>
#include <bit>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <tuple>
#include <memory>

#include "core/GSException.h"
#include "core/ProgressHandler.h"
#include "scene/io/CancelFlag.h"
#include "scene/io/ExportFileCommit.h"
#include "scene/io/ExportFrameSource.h"
#include "scene/io/ExportUnit.h"
#include "scene/io/PointExtractionLoops.h"

namespace {

void checkCancel(const CancelFlag* cancel)
{
    // A null flag means the export cannot be cancelled. Cancelling travels as a GSUserException,
    // so the callers need no return code for it.
    if (cancel && cancel->isSet())
        throw GSUserException("Export cancelled.");
}

void reportProgress(ProgressHandler* progress, std::size_t done, std::size_t total)
{
    // With nothing to do the progress is full at once, which also avoids dividing zero by zero.
    if (progress)
        progress->setProgress(total == 0 ? 1.0f : float(done) / float(total));
}

void appendNumber(std::string& text, double value, int decimals)
{
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator is a point on any system. The value is
    // rounded, not cut: 1.23456 with four decimals gives 1.2346.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    text.append(buffer, result.ptr);
}

void appendInt(std::string& text, long long value)
{
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

int grey(const ExportPoint& p)
{
    // Integer division drops the remainder: pure red (255, 0, 0) gives 85, and (1, 1, 0) gives 0.
    return (int(p.r) + int(p.g) + int(p.b)) / 3;
}

// Appends exactly sizeof(T) bytes, so the type decides the width in the file. A bare literal would
// go out as a four-byte int, which is why callers name the type or cast.
template <typename T>
void appendBinary(std::string& bytes, T value)
{
    // Little-endian host (x86-64, aarch64): the in-memory bytes are the file's.
    static_assert(std::endian::native == std::endian::little);
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// Drives one pass over the frames, one frame in memory at a time: take the
// frame, extract, hand its points to the writer, poll cancel, report progress.
template <typename PerFrame>
void forEachFrame(const ExportFrameSource& frames, const PointExtractionSettings& extraction, PointSpace space,
                  ProgressHandler* progress, const CancelFlag* cancel, PerFrame&& perFrame)
{
    // One extractor, one point vector and one scratch frame serve the whole pass, so their memory
    // is reused from frame to frame.
    PointExtractor extractor(extraction);
    std::vector<ExportPoint> points;
    ExportFrame scratch;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        checkCancel(cancel);
        // The source may fill scratch for this frame, so the reference must not be kept beyond
        // this round.
        const ExportFrame& frame = frames.frame(i, scratch);
        points.clear();
        extractor.extract(frame, space, points);
        perFrame(frame, points, extractor);
        reportProgress(progress, i + 1, frames.size());
    }
    // Catches a cancel set during the last frame, before the caller goes on to commit the file.
    checkCancel(cancel);
}

std::uint64_t totalOf(const std::vector<std::uint64_t>& counts)
{
    std::uint64_t total = 0;
    for (std::uint64_t count : counts)
        total += count;
    return total;
}

// Decimals of the text formats' coordinates: four (seven in high precision)
// in millimetres, one more for each power of ten a larger unit holds, so that
// a file in metres keeps what one in millimetres keeps.
int coordinateDecimals(const PointWriteOptions& options, double unitScale)
{
    const int base = options.highPrecision ? 7 : 4;
    // A unit of 1000 mm has a logarithm of 3 and gets 4 + 3 = 7 decimals; a foot of 304.8 mm has
    // 2.48, rounded up to 3, and gets 7 as well. Taking off 1e-9 keeps an exact power of ten from
    // being pushed up one more by rounding error. Units of a millimetre or less keep the base.
    return unitScale > 1.0 ? base + int(std::ceil(std::log10(unitScale) - 1e-9)) : base;
}

enum class PtsColumns { XYZRGB, XYZIRGB, XYZI };

PtsColumns ptsColumns(TarnSerializationFormat format)
{
    switch (format) {
    case SerializePts: return PtsColumns::XYZRGB;
    case SerializePtsVariant1: return PtsColumns::XYZIRGB;
    // Only SerializePtsVariant2 ends up here, since serializePointCloud lets no other format
    // through to writePts.
    default: return PtsColumns::XYZI;
    }
}

void writePts(const ExportFrameSource& frames, ExportFileCommit& out, TarnSerializationFormat format,
              const PointExtractionSettings& extraction, const PointWriteOptions& options, ProgressHandler* progress,
              const CancelFlag* cancel)
{
    // The count is the first line of the file, so a whole pass over the frames happens before any
    // text is written.
    const std::uint64_t count = totalOf(countExportPointsPerFrame(frames, extraction));
    out.write(std::to_string(count) + "\n");
    // For Cyclone the separator is a space, and the one in the options is ignored.
    const std::string sep = options.forCyclone ? " " : options.separator;
    const int decimals = coordinateDecimals(options, extraction.unitScale);
    const PtsColumns columns = ptsColumns(format);
    std::string text;
    forEachFrame(frames, extraction, PointSpace::Output, progress, cancel,
                 [&](const ExportFrame&, const std::vector<ExportPoint>& points, const PointExtractor&) {
                     text.clear();
                     for (const ExportPoint& p : points) {
                         appendNumber(text, p.x, decimals);
                         text += sep;
                         appendNumber(text, p.y, decimals);
                         text += sep;
                         appendNumber(text, p.z, decimals);
                         // Intensity stands between the coordinates and the colour, so it has to
                         // be added before the colour loop.
                         if (columns != PtsColumns::XYZRGB) {
                             text += sep;
                             const int g = grey(p);
                             // Stretches 0 to 255 over -2048 to 2047: 0 gives -2048, 128 gives
                             // 2055 - 2048 = 7, and 255 gives 2047. Multiplying before the integer
                             // division keeps the steps fine.
                             appendInt(text, options.forCyclone ? (g * 4095) / 255 - 2048 : g);
                         }
                         if (columns != PtsColumns::XYZI) {
                             for (int c : {int(p.r), int(p.g), int(p.b)}) {
                                 text += sep;
                                 appendInt(text, c);
                             }
                         }
                         text += '\n';
                     }
                     out.write(text);
                 });
}

// Builds one complete PTX scan: the grid size, the scanner's position and axes, a 4x4 transform,
// then one line per pixel. pointsInFrame says in which system the points are given, and so whether
// the transform carries the frame's pose or is the identity.
std::string ptxGrid(const ExportFrame& frame, const std::vector<ExportPoint>& points, const AffineMap& frameToOutput,
                    const std::string& sep, int decimals, bool pointsInFrame)
{
    const int w = frame.depth.size().x;
    const int h = frame.depth.size().y;
    // Maps a pixel, numbered row by row, to its place in the point list; -1 marks a pixel without
    // a point. The extractor delivers a list of hits, while the file needs the full grid.
    std::vector<int> pointOfPixel(std::size_t(w) * h, -1);
    // Relies on each point's pixel number lying within this frame's depth image. Should two points
    // share a pixel, the later one is kept.
    for (std::size_t i = 0; i < points.size(); ++i)
        pointOfPixel[points[i].pixel] = int(i);
    std::string text;
    text += std::to_string(w) + "\n" + std::to_string(h) + "\n";
    // Scanner position and axes in the output system; the transform maps the
    // grid's coordinates into it (identity when they already are).
    auto row3 = [&](double a, double b, double c) {
        appendNumber(text, a, decimals);
        text += ' ';
        appendNumber(text, b, decimals);
        text += ' ';
        appendNumber(text, c, decimals);
        text += '\n';
    };
    const auto& t = frameToOutput.translation;
    const auto& r = frameToOutput.linear;
    row3(t[0], t[1], t[2]);
    // The columns of the linear part are the frame's axes as seen in the output system, so each
    // printed row is one column of the matrix.
    for (int axis = 0; axis < 3; ++axis)
        row3(r[0][axis], r[1][axis], r[2][axis]);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double v = (i == j) ? 1.0 : 0.0;
            // The matrix is written transposed, for row vectors: the indices of the linear part
            // are swapped and the translation fills the last row. A translation of (5, 0, 0) ends
            // the matrix with 5 0 0 1.
            if (pointsInFrame)
                v = i < 3 ? (j < 3 ? r[j][i] : 0.0) : (j < 3 ? t[j] : 1.0);
            appendNumber(text, v, decimals);
            text += (j < 3) ? " " : "\n";
        }
    }
    // Column after column, each from the top row down.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            // The map is stored row by row while the file runs column by column, hence y * w + x
            // inside a loop over x first.
            const int index = pointOfPixel[std::size_t(y) * w + x];
            if (index < 0) {
                // A pixel without a point still gets its line, because a PTX reader places points
                // by their order alone. A grid of 4 by 3 has 12 lines, however few points it
                // holds.
                text += "0" + sep + "0" + sep + "0" + sep + "0.5" + sep + "0" + sep + "0" + sep + "0\n";
                continue;
            }
            const ExportPoint& p = points[index];
            appendNumber(text, p.x, decimals);
            text += sep;
            appendNumber(text, p.y, decimals);
            text += sep;
            appendNumber(text, p.z, decimals);
            text += sep;
            // PTX takes intensity as a fraction: a grey of 85 becomes 0.3333.
            appendNumber(text, grey(p) / 255.0, 4);
            for (int c : {int(p.r), int(p.g), int(p.b)}) {
                text += sep;
                appendInt(text, c);
            }
            text += '\n';
        }
    }
    return text;
}

void writePtx(const ExportFrameSource& frames, ExportFileCommit& out, const PointExtractionSettings& extraction,
              const PointWriteOptions& options, ProgressHandler* progress, const CancelFlag* cancel)
{
    const int decimals = coordinateDecimals(options, extraction.unitScale);
    forEachFrame(frames, extraction, PointSpace::Output, progress, cancel,
                 [&](const ExportFrame& frame, const std::vector<ExportPoint>& points, const PointExtractor& extractor) {
                     // The points were extracted in the output system, so the grid gets false and
                     // an identity transform. Passing true would make a reader apply the pose a
                     // second time. No count pass is needed, as each grid states its own size.
                     out.write(ptxGrid(frame, points, extractor.frameToOutput(frame), " ", decimals, false));
                 });
}

void writeObj(const ExportFrameSource& frames, ExportFileCommit& out, const PointExtractionSettings& extraction,
              const PointWriteOptions& options, ProgressHandler* progress, const CancelFlag* cancel)
{
    // The extraction settings must already ask for normals when the options do;
    // serializePointCloud sees to that before it calls.
    const int decimals = coordinateDecimals(options, extraction.unitScale);
    // OBJ has no field for a unit, so it goes into a comment line, which readers skip.
    out.write("# length unit: " + exportUnitStatement(exportUnitOf(extraction.unitScale)) + "\n");
    std::string text;
    forEachFrame(frames, extraction, PointSpace::Output, progress, cancel,
                 [&](const ExportFrame&, const std::vector<ExportPoint>& points, const PointExtractor&) {
                     text.clear();
                     for (const ExportPoint& p : points) {
                         text += "v ";
                         for (double v : {p.x, p.y, p.z}) {
                             appendNumber(text, v, decimals);
                             text += ' ';
                         }
                         // The colour follows the coordinates on the vertex line, scaled from
                         // 0..255 to 0..1.
                         appendNumber(text, p.r / 255.0, 4);
                         text += ' ';
                         appendNumber(text, p.g / 255.0, 4);
                         text += ' ';
                         appendNumber(text, p.b / 255.0, 4);
                         text += '\n';
                         // One normal is written after its vertex, so the nth vn line belongs to
                         // the nth v line.
                         if (options.includeNormals) {
                             text += "vn ";
                             appendNumber(text, p.nx, 4);
                             text += ' ';
                             appendNumber(text, p.ny, 4);
                             text += ' ';
                             appendNumber(text, p.nz, 4);
                             text += '\n';
                         }
                     }
                     // Written out after each frame, so the text in memory never exceeds that of
                     // one frame.
                     out.write(text);
                 });
}

// The unit of the coordinates goes into a comment: the format has no field
// for it, and readers skip comments.
std::string plyHeader(std::uint64_t count, const PointWriteOptions& options, double unitScale)
{
    // The property list fixes the binary layout: plyRecordSize and both vertex encoders have to
    // follow it in order and width, since nothing in the data itself marks a field.
    const char* coordinate = options.highPrecision ? "double" : "float";
    std::string header = "ply\nformat binary_little_endian 1.0\ncomment length unit: "
                         + exportUnitStatement(exportUnitOf(unitScale)) + "\nelement vertex " + std::to_string(count)
                         + "\n";
    for (const char* axis : {"x", "y", "z"})
        header += std::string("property ") + coordinate + " " + axis + "\n";
    // The FSSR variant needs normals whether or not the options ask for them; the record size and
    // the vertex writer apply the same condition.
    if (options.includeNormals || options.forFSSR)
        header += "property float nx\nproperty float ny\nproperty float nz\n";
    header += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    if (options.forFSSR)
        header += "property float value\nproperty float confidence\n";
    header += "end_header\n";
    return header;
}

std::size_t plyRecordSize(const PointWriteOptions& options)
{
    const bool normals = options.includeNormals || options.forFSSR;
    // The smallest record is 12 + 3 = 15 bytes; with double coordinates, normals and the two FSSR
    // floats it is 24 + 12 + 3 + 8 = 47.
    return (options.highPrecision ? 24 : 12) + (normals ? 12 : 0) + 3 + (options.forFSSR ? 8 : 0);
}

// Copies the value to a place of any alignment and returns the position after it. It checks no
// bounds: the caller must have made room.
template <typename T>
char* put(char* at, T value)
{
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(at, &value, sizeof(T));
    return at + sizeof(T);
}

void appendPlyVertices(std::string& bytes, const std::vector<ExportPoint>& points, const PointWriteOptions& options)
{
    const bool normals = options.includeNormals || options.forFSSR;
    const std::size_t start = bytes.size();
    // Makes room for the whole frame at once, after which the loop writes through a bare pointer.
    // A record that came out longer than plyRecordSize says would run past the end of the string.
    bytes.resize(start + points.size() * plyRecordSize(options));
    char* at = bytes.data() + start;
    for (const ExportPoint& p : points) {
        if (options.highPrecision) {
            at = put(at, p.x);
            at = put(at, p.y);
            at = put(at, p.z);
        } else {
            at = put(at, float(p.x));
            at = put(at, float(p.y));
            at = put(at, float(p.z));
        }
        if (normals) {
            // put copies a value at its own width, so the normals and the footprint must be
            // four-byte floats, as the header declares them.
            at = put(at, p.nx);
            at = put(at, p.ny);
            at = put(at, p.nz);
        }
        *at++ = char(p.r);
        *at++ = char(p.g);
        *at++ = char(p.b);
        if (options.forFSSR) {
            at = put(at, p.footprint);
            // The confidence is the same for all points; only the footprint before it varies.
            at = put(at, 1.0f);
        }
    }
}

// Works on a copy, so the caller's settings stay as they are. The flag is set from the options
// alone, whatever it was before.
PointExtractionSettings withNormalsIfNeeded(PointExtractionSettings extraction, const PointWriteOptions& options)
{
    extraction.withNormals = options.includeNormals || options.forFSSR;
    return extraction;
}

// Hands fixed-size byte chunks from one encoding thread to the writing
// thread. Small chunks still sit in the cache when the file system copies
// them, and a few recycled buffers spare the page faults of fresh ones.
class ChunkPipe {
public:
    ChunkPipe(std::size_t chunkBytes, std::size_t chunks) : chunkBytes_(chunkBytes)
    {
        // All buffers are made here and then only change hands. An encoder that is ahead of the
        // writer therefore waits in take instead of using more memory. They are left
        // uninitialised, as the encoder overwrites the part it sends.
        for (std::size_t i = 0; i < chunks; ++i)
            free_.push_back(std::make_unique_for_overwrite<char[]>(chunkBytes));
    }
    std::size_t chunkBytes() const { return chunkBytes_; }

    // Encoder side: an empty chunk, or none once the writer has stopped.
    std::unique_ptr<char[]> take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !free_.empty() || stopped_; });
        // Stopping goes before free chunks: once the writer has given up, the encoder gets nothing
        // even if buffers are lying ready.
        if (stopped_)
            return nullptr;
        // Takes the buffer returned last, the one most likely still in the cache.
        auto chunk = std::move(free_.back());
        free_.pop_back();
        return chunk;
    }
    void send(std::unique_ptr<char[]> chunk, std::size_t size)
    {
        std::lock_guard lock(mutex_);
        full_.push_back({std::move(chunk), size});
        // Both sides wait on the same condition variable, each with its own test, so whichever of
        // them is waiting is woken.
        changed_.notify_all();
    }
    // Has to be called on every way out of the encoder, failures included; without it the writer
    // would wait in receive for a chunk that is not coming.
    void finish()
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

    // Writer side: the next filled chunk and its size; none when the encoder
    // has finished (or failed) and everything was taken.
    std::pair<std::unique_ptr<char[]>, std::size_t> receive()
    {
        std::unique_lock lock(mutex_);
        // Finishing does not cut the queue short: what was sent before it is still handed out, and
        // only then does the empty pair follow.
        changed_.wait(lock, [&] { return !full_.empty() || finished_; });
        if (full_.empty())
            return {nullptr, 0};
        auto next = std::move(full_.front());
        full_.pop_front();
        return next;
    }
    void giveBack(std::unique_ptr<char[]> chunk)
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(chunk));
        changed_.notify_all();
    }
    // Wakes an encoder that is blocked in take, so that its thread can come to an end.
    void stop()
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    // Set once by the constructor, so it can be read without the lock.
    const std::size_t chunkBytes_;
    // Guards both lists and both flags, which the two threads share.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<char[]>> free_;
    // First in, first out: the order in which chunks are sent is the order of the vertices in the
    // file.
    std::deque<std::pair<std::unique_ptr<char[]>, std::size_t>> full_;
    // Set by the encoder, as stopped_ is by the writer. Neither is cleared again, so a pipe serves
    // one frame.
    bool finished_ = false;
    bool stopped_ = false;
};

// Encodes one frame's PLY vertices (coordinates, colour) straight from its
// pixels into the pipe; exactly the records the header counted for it.
template <typename Coordinate>
void encodePlyVertices(PointExtractor& extractor, const ExportFrame& frame, std::uint64_t count, ChunkPipe& pipe)
{
    // The record of a plain PLY: 15 bytes with float coordinates, 27 with double ones. It has to
    // equal plyRecordSize for options without normals and FSSR.
    constexpr std::size_t kRecord = 3 * sizeof(Coordinate) + 3;
    // Rounds the chunk down to whole records, so no vertex is split between two chunks. Of 262144
    // bytes, float records use 17476 * 15 = 262140 and double ones 9709 * 27 = 262143.
    const std::size_t capacity = pipe.chunkBytes() / kRecord * kRecord;
    std::unique_ptr<char[]> chunk = pipe.take();
    char* at = chunk ? chunk.get() : nullptr;
    if (!chunk)
        return;
    std::uint64_t left = count;
    extractor.forEachPoint(frame, PointSpace::Output,
                           [&](const double (&p)[3], const CVD::Rgb<unsigned char>& c, int, int, unsigned short) {
                               // The header with the total is already in the file, so a frame that
                               // departs from its count would shift or cut short all that follows.
                               // The export fails instead.
                               if (left == 0)
                                   throw GSInternalException("PLY export: a frame gave more points than counted");
                               --left;
                               if (!chunk)
                                   return;  // the writer stopped; run the frame out
                               at = put(at, Coordinate(p[0]));
                               at = put(at, Coordinate(p[1]));
                               at = put(at, Coordinate(p[2]));
                               at[0] = char(c.red);
                               at[1] = char(c.green);
                               at[2] = char(c.blue);
                               at += 3;
                               // Whole records fill the chunk exactly, so comparing for equality
                               // is enough. After the move the buffer belongs to the pipe and a
                               // new one is needed before the next vertex.
                               if (std::size_t(at - chunk.get()) == capacity) {
                                   pipe.send(std::move(chunk), capacity);
                                   chunk = pipe.take();
                                   at = chunk ? chunk.get() : nullptr;
                               }
                           });
    if (left != 0)
        throw GSInternalException("PLY export: a frame gave fewer points than counted");
    if (chunk && at != chunk.get())
        pipe.send(std::move(chunk), std::size_t(at - chunk.get()));
}

// Writes one frame's binary PLY vertices: a second thread encodes while this
// one writes, since the file system's copy costs about as much as the
// encoding. The frame itself is taken on this thread (it may be read back
// from the GPU). Returns the bytes written.
std::uint64_t writePlyFrame(PointExtractor& extractor, const ExportFrame& frame, std::uint64_t count,
                            bool highPrecision, ExportFileCommit& out, const CancelFlag* cancel,
                            const std::function<void(std::uint64_t)>& wrote)
{
    // Eight chunks of 256 KiB, so at most 2 MiB of encoded vertices wait between the threads.
    ChunkPipe pipe(256 * 1024, 8);
    // The lambda refers to the pipe, the frame and the extractor of this call, so this function
    // must not return or throw before the thread has ended.
    std::future<void> encoder = std::async(std::launch::async, [&] {
        try {
            if (highPrecision)
                encodePlyVertices<double>(extractor, frame, count, pipe);
            else
                encodePlyVertices<float>(extractor, frame, count, pipe);
        } catch (...) {
            // Lets the writer's loop run out first; the exception itself is held by the future and
            // comes out at encoder.get().
            pipe.finish();
            throw;
        }
        pipe.finish();
    });
    std::uint64_t bytes = 0;
    try {
        // The empty pair ends the loop, whether the encoder is done or has failed. Which of the
        // two it was shows only afterwards.
        for (auto [chunk, size] = pipe.receive(); chunk; std::tie(chunk, size) = pipe.receive()) {
            // Polled per chunk, so a cancel takes effect within a large frame and not just between
            // frames.
            checkCancel(cancel);
            out.write(chunk.get(), size);
            // The buffer goes back only after the write, since the encoder may fill it again at
            // once.
            pipe.giveBack(std::move(chunk));
            bytes += size;
            wrote(size);
        }
    } catch (...) {
        // The order matters: the encoder may be blocked waiting for a free chunk, and waiting for
        // it without stopping the pipe first would never end. The writer's exception is the one
        // passed on.
        pipe.stop();
        encoder.wait();
        throw;
    }
    // Rethrows what the encoder threw, such as a point count that did not match; without it a
    // shortened frame would pass as written.
    encoder.get();
    return bytes;
}

void writePly(const ExportFrameSource& frames, ExportFileCommit& out, const PointExtractionSettings& extraction,
              const PointWriteOptions& options, ProgressHandler* progress, const CancelFlag* cancel)
{
    // Kept per frame and not just summed, because encodePlyVertices checks each frame against its
    // own count.
    const std::vector<std::uint64_t> counts = countExportPointsPerFrame(frames, extraction);
    const std::uint64_t total = totalOf(counts);
    out.write(plyHeader(total, options, extraction.unitScale));
    // Normals and footprints come with the extracted points, so these variants go through the
    // point list. The two-threaded way below carries only coordinates and colour.
    if (options.includeNormals || options.forFSSR) {
        std::string bytes;
        forEachFrame(frames, withNormalsIfNeeded(extraction, options), PointSpace::Output, progress, cancel,
                     [&](const ExportFrame&, const std::vector<ExportPoint>& points, const PointExtractor&) {
                         bytes.clear();
                         appendPlyVertices(bytes, points, options);
                         out.write(bytes);
                     });
        return;
    }
    PointExtractor extractor(extraction);
    const double totalBytes = double(total) * double(plyRecordSize(options));
    double written = 0;
    // Called by writePlyFrame on this thread, so the sum needs no lock. It runs only after a chunk
    // was written, which an empty scan never has, so the total is not zero in the division.
    const auto wrote = [&](std::uint64_t bytes) {
        written += double(bytes);
        if (progress)
            progress->setProgress(float(written / totalBytes));
    };
    ExportFrame scratch;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        checkCancel(cancel);
        // A frame's encoder thread has ended when this returns, so the shared extractor and
        // scratch are free for the next one.
        writePlyFrame(extractor, frames.frame(i, scratch), counts[i], options.highPrecision, out, cancel, wrote);
    }
    checkCancel(cancel);
    // Brings the progress to its end for an empty scan too, where no chunk has reported any.
    reportProgress(progress, 1, 1);
}

// The finest power of ten no coarser than a micrometre, in output units, at
// which the scene's extent fits the int32 steps LAS stores; coarser only for
// scenes too large for that. Beyond a millimetre the scene is refused: a
// coarser grid would lose what the scan measured.
double lasStep(double unitScale, const double (&offset)[3], const double (&hi)[3])
{
    // A micrometre in output units: 0.001 for millimetres, 0.000001 for metres. For feet it is
    // 0.00000328, which the next line lowers to the power of ten 0.000001.
    const double micrometre = 0.001 / unitScale;
    // The small addition keeps an exact power of ten from falling to the next lower one through
    // rounding error.
    double step = std::pow(10.0, std::floor(std::log10(micrometre) + 1e-9));
    const auto fits = [&] {
        // The offset lies at or below the lowest coordinate, so the steps are not negative and
        // only the upper end needs a test. The comparison is negated so that a NaN counts as not
        // fitting.
        for (int a = 0; a < 3; ++a)
            if (!((hi[a] - offset[a]) / step <= double(std::numeric_limits<std::int32_t>::max())))
                return false;
        return true;
    };
    // In metres a step of 0.000001 reaches about 2147 m. A scene 5000 m long would need
    // 5,000,000,000 steps, so the step becomes 0.00001 and 500,000,000 fit.
    while (!fits()) {
        step *= 10.0;
        // Measured in millimetres, whatever the output unit; the margin lets a step of exactly one
        // millimetre pass.
        if (step * unitScale > 1.0 + 1e-9)
            throw GSUserException("LAS export: the scene is too large for the format's coordinate range.");
    }
    return step;
}

// The unit of the coordinates as GeoTIFF keys (the LAS projection records):
// a user-defined projected system in the export's unit, horizontally and
// vertically. Returns the records' bytes and their count.
std::pair<std::string, std::uint32_t> lasUnitRecords(const ExportUnit& unit)
{
    constexpr std::uint16_t kUserDefined = 32767;
    constexpr std::uint16_t kDoubleParamsTag = 34736;
    // A unit without a GeoTIFF code needs its size spelled out, which takes one more key and a
    // second record holding the metres per unit, 0.001 for millimetres.
    const bool sized = unit.geoTiffCode == kUserDefined;
    const std::uint16_t code = std::uint16_t(unit.geoTiffCode);
    // KeyID, where the value is (0: here), count, value; sorted by KeyID.
    std::vector<std::array<std::uint16_t, 4>> keys = {
        {1024, 0, 1, 1},            // model type: projected
        {3072, 0, 1, kUserDefined}, // projected system: user-defined
        {3076, 0, 1, code},         // its linear unit
    };
    // Added at this point, between 3076 and 4099, to keep the keys in ascending order.
    if (sized)
        keys.push_back({3077, kDoubleParamsTag, 1, 0});  // metres per unit, the first double
    keys.push_back({4099, 0, 1, code});  // vertical unit
    std::string directory;
    // The directory opens with its version, revision and minor revision, then the number of keys.
    // That number is taken after the last key was added: four, or five with a size.
    for (std::uint16_t v : {std::uint16_t(1), std::uint16_t(1), std::uint16_t(0), std::uint16_t(keys.size())})
        appendBinary(directory, v);
    for (const auto& key : keys)
        for (std::uint16_t v : key)
            appendBinary(directory, v);
    std::string doubles;
    if (sized)
        appendBinary(doubles, unit.metres);

    // Each record is a head of 54 bytes and its body: two reserved bytes, 16 for the user, the id,
    // the body length and 32 for the description. Texts are padded with zeros to their fixed
    // width.
    const auto record = [](std::uint16_t id, const std::string& body, const char* description) {
        std::string bytes;
        appendBinary<std::uint16_t>(bytes, 0);  // reserved
        std::string user = "LASF_Projection";
        user.resize(16, '\0');
        bytes += user;
        appendBinary(bytes, id);
        appendBinary(bytes, std::uint16_t(body.size()));
        std::string text = description;
        text.resize(32, '\0');
        bytes += text;
        return bytes + body;
    };
    std::string records = record(34735, directory, "GeoKeyDirectoryTag");
    if (sized)
        records += record(kDoubleParamsTag, doubles, "GeoDoubleParamsTag");
    // The count goes into the LAS header beside the bytes and has to match them, since readers use
    // it to walk the records.
    return {records, sized ? 2u : 1u};
}

// LAS 1.2, point format 2 (coordinates, intensity, RGB), with the unit in
// its projection records and the day of the export as its creation day.
void writeLas(const ExportFrameSource& frames, ExportFileCommit& out, const PointExtractionSettings& extraction,
              ProgressHandler* progress, const CancelFlag* cancel)
{
    // The first pass finds the count and the bounds, because the header with both goes out before
    // the points. It reports no progress, so the display runs once, during the second pass.
    std::uint64_t count = 0;
    // The bounds start inside out, so the first point sets both. They mean nothing while the count
    // is zero, which is why later uses ask for the count first.
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double hi[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    forEachFrame(frames, extraction, PointSpace::Output, nullptr, cancel,
                 [&](const ExportFrame&, const std::vector<ExportPoint>& points, const PointExtractor&) {
                     count += points.size();
                     for (const ExportPoint& p : points) {
                         const double v[3] = {p.x, p.y, p.z};
                         for (int a = 0; a < 3; ++a) {
                             lo[a] = std::min(lo[a], v[a]);
                             hi[a] = std::max(hi[a], v[a]);
                         }
                     }
                 });
    // LAS 1.2 holds its point count in 32 bits. The test comes before anything is written.
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw GSUserException("LAS export: too many points for the format.");
    double offset[3] = {0, 0, 0};
    // Rounding down puts the offset at or below the lowest point, also for negative values: -3.2
    // gives -4. An empty cloud keeps zero.
    for (int a = 0; a < 3 && count > 0; ++a)
        offset[a] = std::floor(lo[a]);
    const double step = count > 0 ? lasStep(extraction.unitScale, offset, hi) : 0.001;
    const auto [unitRecords, unitRecordCount] = lasUnitRecords(exportUnitOf(extraction.unitScale));
    // The fields appended below add up to exactly this many bytes, and readers find them by
    // position. A field added, dropped or widened shifts all after it.
    constexpr std::uint16_t kHeaderSize = 227;

    // The creation day counts from 1 on the first of January, by UTC.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);

    std::string header;
    header += "LASF";
    appendBinary<std::uint16_t>(header, 0);  // file source id
    appendBinary<std::uint16_t>(header, 0);  // global encoding
    header.append(16, '\0');                 // project GUID
    header += char(1);
    header += char(2);
    std::string system = "Orbex";
    system.resize(32, '\0');
    header += system;
    std::string software = "Orbex point-cloud export";
    software.resize(32, '\0');
    header += software;
    appendBinary<std::uint16_t>(header, std::uint16_t(utc.tm_yday + 1));
    // tm_year counts from 1900, while the file holds the full year.
    appendBinary<std::uint16_t>(header, std::uint16_t(utc.tm_year + 1900));
    appendBinary<std::uint16_t>(header, kHeaderSize);
    // The unit records lie between header and points and have to be counted in. A metre export has
    // 94 bytes of them, so its points start at 321; a millimetre export has 164 and starts at 391.
    appendBinary<std::uint32_t>(header, std::uint32_t(kHeaderSize + unitRecords.size()));  // offset to the points
    appendBinary<std::uint32_t>(header, unitRecordCount);
    header += char(2);
    // The length of one point record: 12 bytes of coordinates, 2 of intensity, 4 single bytes, 2
    // of source id and 6 of colour. The loop at the end must write just that.
    appendBinary<std::uint16_t>(header, 26);
    appendBinary<std::uint32_t>(header, std::uint32_t(count));
    appendBinary<std::uint32_t>(header, std::uint32_t(count));  // all first returns
    // The counts of the second to fifth returns.
    for (int i = 0; i < 4; ++i)
        appendBinary<std::uint32_t>(header, 0);
    for (int a = 0; a < 3; ++a)
        appendBinary(header, step);
    for (int a = 0; a < 3; ++a)
        appendBinary(header, offset[a]);
    // The format wants the maximum before the minimum, axis by axis.
    for (int a = 0; a < 3; ++a) {
        appendBinary(header, count ? hi[a] : 0.0);
        appendBinary(header, count ? lo[a] : 0.0);
    }
    header += unitRecords;
    out.write(header);
    std::string bytes;
    forEachFrame(frames, extraction, PointSpace::Output, progress, cancel,
                 [&](const ExportFrame&, const std::vector<ExportPoint>& points, const PointExtractor&) {
                     bytes.clear();
                     for (const ExportPoint& p : points) {
                         const double v[3] = {p.x, p.y, p.z};
                         // A reader multiplies by the step and adds the offset. In metres with a
                         // step of 0.000001 and an offset of 2, the value 2.5 is stored as 500000.
                         // Rounding to the nearest step keeps the error to half a step.
                         for (int a = 0; a < 3; ++a)
                             appendBinary(bytes, std::int32_t(std::llround((v[a] - offset[a]) / step)));
                         // Multiplying by 257 spreads a byte over the full 16 bits: 0 stays 0, 128
                         // becomes 32896 and 255 becomes 65535.
                         appendBinary(bytes, std::uint16_t(grey(p) * 257));
                         bytes += char(0x09);  // return 1 of 1
                         bytes += char(0);     // classification: never classified
                         bytes += char(0);     // scan angle
                         bytes += char(0);     // user data
                         appendBinary<std::uint16_t>(bytes, 0);
                         appendBinary<std::uint16_t>(bytes, std::uint16_t(p.r * 257));
                         appendBinary<std::uint16_t>(bytes, std::uint16_t(p.g * 257));
                         appendBinary<std::uint16_t>(bytes, std::uint16_t(p.b * 257));
                     }
                     out.write(bytes);
                 });
}

// Names only the formats that are refused; an empty name means there is nothing to refuse by the
// code.
std::string formatName(TarnSerializationFormat format)
{
    switch (format) {
    case SerializeHva: return ".hva";
    case SerializePtg: return "PTG";
    case SerializeLaz: return "LAZ";
    case SerializePod: return "POD";
    case SerializeRcs: return "RCS";
    default: return {};
    }
}

} // namespace

bool endsWithNoCase(const std::string& text, const std::string& suffix)
{
    // Needed before the comparison, which reads as many characters of the text as the suffix has.
    // An empty suffix matches any text.
    if (text.size() < suffix.size())
        return false;
    // Compares from the last character backwards. The casts are needed because tolower is
    // undefined for negative values, which a plain char can hold.
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

void refuseUnavailableExport(TarnSerializationFormat format, const std::string& path)
{
    std::string name = formatName(format);
    // A target named like a refused format is refused whatever the code says.
    if (name.empty() && endsWithNoCase(path, ".rcs"))
        name = "RCS";
    if (name.empty() && endsWithNoCase(path, ".pod"))
        name = "POD";
    if (!name.empty())
        throw GSUserException(name + " export is not available in this build.");
}

void serializePointCloud(const std::vector<ExportFrame>& frames, const std::string& path,
                         TarnSerializationFormat format, const PointExtractionSettings& extraction,
                         const PointWriteOptions& options, ProgressHandler* progress, const CancelFlag* cancel)
{
    // The wrapping list is a temporary that lives until the call returns, so nothing below may
    // keep a reference to it.
    serializePointCloud(ExportFrameList(frames), path, format, extraction, options, progress, cancel);
}

void serializePointCloud(const ExportFrameSource& frames, const std::string& path,
                         TarnSerializationFormat format, const PointExtractionSettings& extraction,
                         const PointWriteOptions& options, ProgressHandler* progress, const CancelFlag* cancel)
{
    refuseUnavailableExport(format, path);
    // Lets only the listed formats through, before the output is opened. It must stay in step with
    // the second switch, whose default sends everything left over to writePts.
    switch (format) {
    case SerializePts:
    case SerializePtsVariant1:
    case SerializePtsVariant2:
    case SerializePtx:
    case SerializeObj:
    case SerializePly:
    case SerializeLas:
        break;
    default:
        throw GSInternalException("serializePointCloud: format " + std::to_string(int(format)) + " is no point-cloud format");
    }
    ExportFileCommit out(path);
    switch (format) {
    case SerializePtx: writePtx(frames, out, extraction, options, progress, cancel); break;
    case SerializeObj: writeObj(frames, out, withNormalsIfNeeded(extraction, options), options, progress, cancel); break;
    case SerializePly: writePly(frames, out, extraction, options, progress, cancel); break;
    case SerializeLas: writeLas(frames, out, extraction, progress, cancel); break;
    default: writePts(frames, out, format, extraction, options, progress, cancel); break;
    }
    // Reached only when the writer has returned normally.
    out.commit();
}

std::string frameImageFileName(const std::string& prefix, bool sensorFrame, int index)
{
    char number[32];
    // Pads the index to five digits: 7 gives 00007.jpg, and with the prefix "scan" and a sensor
    // frame the name is scan_SensorFrame_00007.jpg. Larger indices simply get longer.
    std::snprintf(number, sizeof number, "%05d.jpg", index);
    return prefix + (sensorFrame ? "_SensorFrame_" : "_HiResShot_") + number;
}

namespace {

// Camera-to-output similarity as a 3x4 matrix, translation in output units.
AffineMap cameraToOutputMatrix(const TooN::SIM3<double>& pose, const TooN::SE3<double>& outputTransform, double unitScale)
{
    const TooN::SIM3<double> output(outputTransform.get_rotation(), outputTransform.get_translation(), 1.0);
    // Read from right to left: the pose is undone first, then the output transform.
    const TooN::SIM3<double> composed = output.inverse() * pose.inverse();
    AffineMap map;
    map.linear = composed.get_rotation().get_matrix() * composed.get_scale();
    // Only the translation is converted: 2500 mm in metres is 2.5. The linear part keeps the
    // pose's scale and expects camera coordinates that are already in output units.
    map.translation = composed.get_translation() / unitScale;
    return map;
}

void writeMatrixRows(std::ostream& stream, const AffineMap& map, const char* lineEnd, const char* valueEnd)
{
    // A decimal point and no digit grouping, whatever the global locale.
    const std::locale locale = stream.imbue(std::locale::classic());
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            stream << map.linear[r][c] << valueEnd;
        stream << map.translation[r] << valueEnd << lineEnd;
    }
    stream << 0.0 << valueEnd << 0.0 << valueEnd << 0.0 << valueEnd << 1.0 << valueEnd << lineEnd;
    stream.imbue(locale);
}

// The files one multi-file export puts into a folder. A run that fails or is
// cancelled leaves the folder as it found it: files it created go, files it
// replaced get their earlier contents back. Until the run ends, the earlier
// contents stay reachable under a second name beside them (a hard link, or a
// copy where the file system has no links).
class FolderExportRun {
public:
    FolderExportRun(std::filesystem::path directory, bool createdFolder)
        : directory_(std::move(directory)), createdFolder_(createdFolder)
    {
    }

    // Commits the file over its target, keeping an earlier file of that name.
    void commit(ExportFileCommit& out, const std::filesystem::path& target)
    {
        std::error_code error;
        // Has to be asked before the commit, after which the target exists in either case.
        const bool replaces = std::filesystem::exists(target, error);
        // The second name is made and noted before the target is replaced. If the commit then
        // fails, rollBack still knows of it and clears it away.
        if (replaces)
            kept_.emplace_back(target, keepEarlier(target));
        out.commit();
        if (!replaces)
            created_.push_back(target);
    }

    // The run succeeded: the earlier contents are no longer needed.
    void finish() noexcept
    {
        // Errors are ignored, as the export itself has succeeded; at worst an earlier copy stays
        // behind.
        std::error_code error;
        for (const auto& [target, earlier] : kept_)
            std::filesystem::remove(earlier, error);
        kept_.clear();
        created_.clear();
    }

    void rollBack() noexcept
    {
        std::error_code error;
        // Errors are passed over file by file, so one that cannot be removed does not keep the
        // others from being undone.
        for (const std::filesystem::path& file : created_)
            std::filesystem::remove(file, error);
        for (const auto& [target, earlier] : kept_) {
            std::filesystem::rename(earlier, target, error);
            // A rename between two links of one file does nothing: the
            // target was never replaced, and the second name still stands.
            std::filesystem::remove(earlier, error);
        }
        created_.clear();
        kept_.clear();
        // Goes last, since remove takes a folder only when it is empty. A folder that holds
        // anything else therefore stays.
        if (createdFolder_)
            std::filesystem::remove(directory_, error);
    }

private:
    // A second name for the target's current contents; throws when none can
    // be made, before anything is replaced.
    static std::filesystem::path keepEarlier(const std::filesystem::path& target)
    {
        namespace fs = std::filesystem;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const fs::path earlier =
                target.parent_path() / ("." + target.filename().string() + ".earlier-" + std::to_string(attempt));
            std::error_code error;
            if (fs::exists(earlier, error))
                continue;
            // The link shares the file's data, so it keeps the earlier contents only as long as a
            // commit replaces the target and does not write into it.
            fs::create_hard_link(target, earlier, error);
            if (!error || fs::copy_file(target, earlier, fs::copy_options::none, error))
                return earlier;
            // If the name was taken since the test above, the next number is tried; any other
            // error will not go away with another name.
            if (error != std::errc::file_exists)
                throw GSUserException("Could not keep the earlier " + target.string() + ": " + error.message());
        }
        throw GSUserException("Could not keep the earlier " + target.string() + ": no free name");
    }

    std::filesystem::path directory_;
    bool createdFolder_;
    std::vector<std::filesystem::path> created_;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> kept_;  // target, earlier contents
};

} // namespace

void writePoseList(const std::vector<TooN::SIM3<double>>& poses, const TooN::SE3<double>& outputTransform,
                   double unitScale, const std::string& prefix, bool keyFrames, std::ostream& stream)
{
    // The stream belongs to the caller, so its flags, precision and locale are saved here and
    // restored after the list.
    const auto flags = stream.flags();
    const auto precision = stream.precision();
    const std::locale locale = stream.imbue(std::locale::classic());
    stream << std::fixed << std::setprecision(7);
    for (std::size_t i = 0; i < poses.size(); ++i) {
        // The place in the list is the number in the image name, so the poses must come in the
        // order of the images.
        stream << frameImageFileName(prefix, keyFrames, int(i)) << ",";
        const AffineMap map = cameraToOutputMatrix(poses[i], outputTransform, unitScale);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                stream << map.linear[r][c] << " ";
            stream << map.translation[r] << " ";
        }
        stream << 0.0 << " " << 0.0 << " " << 0.0 << " " << 1.0 << " " << "\r\n";
    }
    stream.flags(flags);
    stream.precision(precision);
    stream.imbue(locale);
}

void serializeMultiFiles(const std::vector<ExportFrame>& frames, const std::string& folder, const std::string& baseName,
                         TarnSerializationFormat format, const PointExtractionSettings& extraction,
                         const PointWriteOptions& options, bool reuseFolder, ProgressHandler* progress,
                         const CancelFlag* cancel)
{
    serializeMultiFiles(ExportFrameList(frames), folder, baseName, format, extraction, options, reuseFolder, progress,
                        cancel);
}

void serializeMultiFiles(const ExportFrameSource& frames, const std::string& folder, const std::string& baseName,
                         TarnSerializationFormat format, const PointExtractionSettings& extraction,
                         const PointWriteOptions& options, bool reuseFolder, ProgressHandler* progress,
                         const CancelFlag* cancel)
{
    namespace fs = std::filesystem;
    refuseUnavailableExport(format, baseName);
    if (format != SerializePly && format != SerializePtx)
        throw GSUserException("Multi-file export writes PLY or PTX only.");
    const fs::path directory = fs::path(folder) / baseName;
    std::error_code error;
    const bool existed = fs::exists(directory, error);
    // An existing folder is accepted only if the caller allows reuse and it really is a directory;
    // a file of that name is refused.
    if (existed && !(reuseFolder && fs::is_directory(directory, error)))
        throw GSUserException("Error creating sub directory.");
    // create_directories also returns false when the folder was already there, so one that turned
    // up since the test counts as a failure.
    if (!existed && !fs::create_directories(directory, error))
        throw GSUserException("Error creating sub directory.");
    // Told whether this call made the folder, because only then may a rollback remove it.
    FolderExportRun run(directory, !existed);
    try {
        const char* extension = format == SerializePly ? ".ply" : ".ptx";
        const int decimals = coordinateDecimals(options, extraction.unitScale);
        std::ostringstream aln;
        aln.imbue(std::locale::classic());
        // The alignment file opens with the number of frames; each frame then adds its entry, and
        // a zero closes the list.
        aln << std::fixed << std::setprecision(7) << frames.size() << "\n";
        PointExtractor extractor(withNormalsIfNeeded(extraction, options));
        std::vector<ExportPoint> points;
        std::string bytes;
        std::vector<TooN::SIM3<double>> poses;
        ExportFrame scratch;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            checkCancel(cancel);
            const ExportFrame& frame = frames.frame(i, scratch);
            poses.push_back(frame.pose);
            char name[64];
            std::snprintf(name, sizeof name, "_%05d", int(i));
            const std::string fileName = baseName + name + extension;
            points.clear();
            // Points stay in the frame's own system here, unlike in the single-file export. What
            // moves them into place is written separately, into the PTX transform and the
            // alignment file.
            extractor.extract(frame, PointSpace::Frame, points);
            const AffineMap toOutput = extractor.frameToOutput(frame);
            const fs::path target = directory / fileName;
            ExportFileCommit out(target.string());
            if (format == SerializePly) {
                // The points of this one file are already at hand, so the count needs no separate
                // pass.
                bytes = plyHeader(points.size(), options, extraction.unitScale);
                appendPlyVertices(bytes, points, options);
            } else {
                bytes = ptxGrid(frame, points, toOutput, " ", decimals, true);
            }
            out.write(bytes);
            // Goes through the run and not straight to the file, or a later failure could not undo
            // it.
            run.commit(out, target);
            aln << fileName << "\n#\n";
            writeMatrixRows(aln, toOutput, "\n", " ");
            reportProgress(progress, i + 1, frames.size());
        }
        checkCancel(cancel);
        aln << "0\n";
        std::ostringstream poseList;
        writePoseList(poses, extraction.outputTransform, extraction.unitScale, baseName, true, poseList);
        // Both lists are written after the last frame, since they hold an entry for each one. They
        // go through the run as well, so a failure here takes the frame files back too.
        for (const auto& [name, text] : {std::pair<std::string, std::string>{"poses.txt", poseList.str()},
                                         std::pair<std::string, std::string>{"alignFile.aln", aln.str()}}) {
            ExportFileCommit out((directory / name).string());
            out.write(text);
            run.commit(out, directory / name);
        }
        // Discards the kept contents, after which no rollback is possible; it therefore has to
        // follow the last commit.
        run.finish();
    } catch (...) {
        // Takes in a cancel as well as an error. The folder is put back first, then the caller
        // gets the same exception.
        run.rollBack();
        throw;
    }
}
