/*
 * Writes one folder of an export: first the optional pose list, then one JPEG for each sensor
 * frame or each stored shot. Both sources share one loop and one numbering, so pose i of the list
 * and picture i come from the same frame or shot. Sensor frames are decoded where needed and
 * encoded afresh, while shots go to the EXIF writer as stored bytes. A set cancel flag, or a
 * picture that cannot be encoded or saved, ends the run with GSUserException; files finished
 * before that stay in the folder.
 */
#include "scene/io/SensorFrameExport.h"

#include <filesystem>
#include <memory>
#include <sstream>

#include <turbojpeg.h>

#include "core/GSException.h"
#include "core/ProgressHandler.h"
#include "geo/GpsExif.h"
#include "imaging/io/JpegBlob.h"
#include "scene/io/CancelFlag.h"
#include "scene/io/ExportFileCommit.h"
#include "scene/io/PointCloudExport.h"

namespace {

constexpr int kSensorFrameQuality = 50;

// The embedded high-resolution JPEG wins when it decodes to a picture with a width above zero.
// Without one, or when the decoder reports failure, the frame's own colour image is returned.
CVD::Image<CVD::Rgb<unsigned char>> sensorFramePicture(const ExportFrame& frame)
{
    if (!frame.highResColorJpeg.empty()) {
        JPEGBlob blob;
        auto* buffer = new unsigned char[frame.highResColorJpeg.size()];
        std::copy(frame.highResColorJpeg.begin(), frame.highResColorJpeg.end(), buffer);
        blob.adopt(buffer, std::uint32_t(frame.highResColorJpeg.size()));
        CVD::Image<CVD::Rgb<unsigned char>> picture;
        if (blob.decompress(picture) && picture.size().x > 0)
            return picture;
    }
    return frame.color;
}

} // namespace

std::vector<std::uint8_t> encodeJpeg(const CVD::BasicImage<CVD::Rgb<unsigned char>>& picture, int quality)
{
    std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    if (!handle || picture.size().x <= 0 || picture.size().y <= 0)
        throw GSUserException("The image cannot be saved.");
    // Given a null output pointer, TurboJPEG allocates the buffer itself. That is why it is
    // released with tjFree, after the copy and before a failed result is raised.
    unsigned char* output = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle.get(), reinterpret_cast<const unsigned char*>(picture.data()), picture.size().x,
                                   picture.stride() * 3, picture.size().y, TJPF_RGB, &output, &size, TJSAMP_420, quality,
                                   TJFLAG_FASTDCT);
    std::vector<std::uint8_t> bytes;
    if (result == 0)
        bytes.assign(output, output + size);
    tjFree(output);
    if (result != 0)
        throw GSUserException("The image cannot be saved.");
    return bytes;
}

void exportSensorFrames(const std::vector<ExportFrame>& frames, const std::vector<HiResShotExport>& shots,
                        const std::string& folder, bool writeImages, bool writeListFile, bool sensorFrames,
                        const TooN::SE3<double>& outputTransform, double unitScale, ProgressHandler* progress,
                        const CancelFlag* cancel)
{
    namespace fs = std::filesystem;
    // Trailing slashes go first, since the filename part of "/data/scan/" is empty while that of
    // "/data/scan" is "scan". A lone "/" is kept.
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string prefix = fs::path(trimmed).filename().string();
    const std::size_t count = sensorFrames ? frames.size() : shots.size();
    if (writeListFile) {
        std::vector<TooN::SIM3<double>> poses;
        for (std::size_t i = 0; i < count; ++i)
            poses.push_back(sensorFrames ? frames[i].pose : shots[i].pose);
        std::ostringstream list;
        writePoseList(poses, outputTransform, unitScale, prefix, sensorFrames, list);
        list << "\n";
        ExportFileCommit out((fs::path(trimmed) / (prefix + (sensorFrames ? "_SensorFrames.txt" : "_HiResShots.txt"))).string());
        out.write(list.str());
        out.commit();
    }
    if (!writeImages)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        // Polled before each picture and nowhere else, so a requested pose list is already written
        // when a cancel takes effect.
        if (cancel && cancel->isSet())
            throw GSUserException("Export cancelled.");
        const std::string path = (fs::path(trimmed) / frameImageFileName(prefix, sensorFrames, int(i))).string();
        if (sensorFrames) {
            const std::vector<std::uint8_t> jpeg = encodeJpeg(sensorFramePicture(frames[i]), kSensorFrameQuality);
            ExportFileCommit out(path);
            out.write(jpeg.data(), jpeg.size());
            out.commit();
        } else {
            JPEGBlob blob;
            auto* buffer = new unsigned char[shots[i].jpeg.size()];
            std::copy(shots[i].jpeg.begin(), shots[i].jpeg.end(), buffer);
            blob.adopt(buffer, std::uint32_t(shots[i].jpeg.size()));
            if (!saveJpegWithGpsExif(path, shots[i].fix, blob))
                throw GSUserException("The image cannot be saved: " + path);
        }
        if (progress)
            progress->setProgress(float(i + 1) / float(count));
    }
}
