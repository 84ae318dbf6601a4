// Annotation photos and hi-res shots as the image providers and the export
// handle them: the thumbnail of a 4000 x 3000 photo beside one smooth
// QImage::scaled to the same size, and the export of 100 stored 3 MB shots
// (each file replaced crash-safely) beside QFile::copy of the same files.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <boost/make_shared.hpp>

#include <random>

#include "geo/GpsExif.h"
#include "scene/Scene.h"
#include "scene/io/SensorFrameExport.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/annotations/models/HiResShotFiles.h"
#include "ui/annotations/models/PhotoThumbnail.h"

namespace {

// Fills an RGB image with a pattern that varies along both axes. The casts keep the low eight
// bits: at x = 300, y = 10 the pixel is 44, 10 and 38, the last from 300 ^ 10 = 294. Rows are
// fetched through scanLine because Qt may pad them.
QImage photo4000x3000()
{
    QImage image(4000, 3000, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            row[3 * x] = static_cast<uchar>(x);
            row[3 * x + 1] = static_cast<uchar>(y);
            row[3 * x + 2] = static_cast<uchar>(x ^ y);
        }
    }
    return image;
}

// The photo is built once outside the timed loop. Each iteration starts from a null thumbnail, so
// no result is carried over from the one before.
void BM_GenerateThumbnail4000x3000(benchmark::State& state)
{
    const QImage photo = photo4000x3000();
    for (auto _ : state) {
        QImage thumbnail;
        annotation_photos::generateThumbnail(photo, thumbnail);
        benchmark::DoNotOptimize(thumbnail.constBits());
    }
}
BENCHMARK(BM_GenerateThumbnail4000x3000)->Unit(benchmark::kMillisecond);

void BM_SmoothScaledTo192x144(benchmark::State& state)
{
    const QImage photo = photo4000x3000();
    for (auto _ : state) {
        // 192 x 144 has the photo's own 4:3 shape, so ignoring the aspect ratio does not distort
        // the picture.
        const QImage thumbnail = photo.scaled(192, 144, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(thumbnail.constBits());
    }
}
BENCHMARK(BM_SmoothScaledTo192x144)->Unit(benchmark::kMillisecond);

constexpr int kShotCount = 100;

// A JPEG of about 3 MB: noise does not compress.
JPEGBlob threeMegabyteJpeg()
{
    CVD::Image<CVD::Rgb<unsigned char>> noise(CVD::ImageRef(1600, 1200));
    // With a fixed seed both file benchmarks get the same JPEG, which makes their byte rates
    // comparable.
    std::mt19937 random(3);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            noise[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(static_cast<unsigned char>(random()),
                                                                  static_cast<unsigned char>(random()),
                                                                  static_cast<unsigned char>(random()));
    const std::vector<std::uint8_t> bytes = encodeJpeg(noise, 90);
    // The buffer comes from new[] and is not freed here: adopt hands it over to the blob.
    auto* buffer = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), buffer);
    JPEGBlob blob;
    blob.adopt(buffer, static_cast<std::uint32_t>(bytes.size()));
    return blob;
}

// Times fetching each stored shot from the engine and writing it out with its Exif data. From the
// second iteration on the same names are written again, so nearly all the timed work replaces
// existing files.
void BM_ExportStoredShots(benchmark::State& state)
{
    auto engine = boost::make_shared<TarnOperator>();
    const JPEGBlob jpeg = threeMegabyteJpeg();
    {
        // The write access lasts until the end of this block, so it is given up before the timed
        // loop asks the engine for the shots.
        GuardedValue<SceneHiResShotSet>::WriteAccess shots(engine->sceneModel().mShared.hiResShots);
        shots->shots.resize(kShotCount);
        for (HiResShot& shot : shots->shots)
            shot.image = jpeg;
    }
    QTemporaryDir folder;
    for (auto _ : state) {
        for (int i = 0; i < kShotCount; ++i) {
            JPEGBlob copy;
            hires_shot_files::copyShotJpeg(*engine, i, copy);
            const QString name = hires_shot_files::joinedPath(folder.path(), hires_shot_files::imageFileName("B", i, false));
            if (!saveJpegWithGpsExif(name.toStdString(), GnssData{}, copy))
                state.SkipWithError("a shot could not be written");
        }
    }
    // All shots hold the same JPEG, so an iteration moves 100 times its size, about 300 MB.
    state.SetBytesProcessed(state.iterations() * kShotCount * static_cast<std::int64_t>(jpeg.size()));
}
// Wall time, because time spent waiting for the disk does not show up as CPU time.
BENCHMARK(BM_ExportStoredShots)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the export: the source files are written before timing starts, and each
// iteration copies all of them within the same temporary folder, which is deleted with its
// contents when it goes out of scope.
void BM_QFileCopyOfTheSameShots(benchmark::State& state)
{
    const JPEGBlob jpeg = threeMegabyteJpeg();
    QTemporaryDir folder;
    QStringList sources;
    for (int i = 0; i < kShotCount; ++i) {
        sources << folder.path() + "/source_" + QString::number(i) + ".jpg";
        QFile file(sources.back());
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    }
    for (auto _ : state) {
        for (int i = 0; i < kShotCount; ++i) {
            const QString target = folder.path() + "/copy_" + QString::number(i) + ".jpg";
            // QFile::copy refuses to overwrite, so from the second iteration on it would fail
            // without this removal, which is timed along with the copy.
            QFile::remove(target);
            if (!QFile::copy(sources[i], target))
                state.SkipWithError("a copy failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * kShotCount * static_cast<std::int64_t>(jpeg.size()));
}
BENCHMARK(BM_QFileCopyOfTheSameShots)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
