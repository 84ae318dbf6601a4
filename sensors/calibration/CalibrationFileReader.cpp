#include "sensors/calibration/CalibrationFileReader.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/GSException.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/io/ImageIOExceptions.h"
#include "imaging/io/ImageLoad.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/calibration/CalibrationAssembly.h"
#include "sensors/calibration/CalibrationByteReader.h"
#include "sensors/calibration/DepthCorrectionMaps.h"
#include "sensors/calibration/HVCalibration.h"

namespace {

constexpr char kFileMagic[] = "HV_CALIBRATION__";
// An unknown block this large means the file is something else.
constexpr std::int32_t kBigUnknownBlock = 80000000;
constexpr std::int32_t kMaxStereoImages = 1000;
constexpr std::int32_t kMinCorrectionSide = 11;
constexpr std::int32_t kMaxCorrectionSide = 1500;

using ViewLists8 = std::vector<std::vector<CalibrationComponent::ViewEntry8>>;
using ViewLists12 = std::vector<std::vector<CalibrationComponent::ViewEntry12>>;

std::string paramsDump(const DepthCorrectionParams& params)
{
    std::ostringstream text;
    dumpDepthCorrectionParams(text, params);
    return text.str();
}

bool refuseLoad(const std::string& reason)
{
    Tlog::line().markError() << "loadCalibrationFromStream: " << reason << std::endl;
    return false;
}

bool payloadSizeIs(std::int32_t size, std::int32_t expected, const char* what)
{
    if (size == expected)
        return true;
    return refuseLoad(std::string(what) + " of " + std::to_string(size) + " bytes instead of " +
                      std::to_string(expected));
}

// A point-list list: n, n entry counts, then the entries of every list.
template <typename Entry>
bool readPointLists(CalibrationByteReader& reader, std::vector<std::vector<Entry>>& lists)
{
    std::int32_t count = 0;
    if (!reader.readInt32(count) || count < 0 || std::int64_t(count) * 4 > reader.bytesLeft())
        return false;
    std::vector<std::int32_t> sizes(static_cast<std::size_t>(count));
    if (!reader.readRaw(sizes.data(), std::int64_t(count) * 4))
        return false;
    std::int64_t entryBytes = 0;
    for (std::int32_t entries : sizes) {
        if (entries < 0)
            return false;
        entryBytes += std::int64_t(entries) * std::int64_t(sizeof(Entry));
        if (entryBytes > reader.bytesLeft())
            return false;
    }
    for (std::int32_t entries : sizes) {
        std::vector<Entry> list(static_cast<std::size_t>(entries));
        if (!reader.readRaw(list.data(), std::int64_t(entries) * std::int64_t(sizeof(Entry))))
            return false;
        lists.push_back(std::move(list));
    }
    return true;
}

// n images, each in any format the image loader knows. The payload is taken
// out of the file first, so an image cannot run past its block.
bool readImageList(CalibrationByteReader& reader, std::vector<CVD::Image<unsigned char>>& images, bool stereo)
{
    std::int32_t count = 0;
    if (!reader.readInt32(count) || count < 0)
        return false;
    if (stereo && count > kMaxStereoImages)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Too many stereo calibration images", __LINE__, std::to_string(count));
    if (count > reader.bytesLeft())
        return false;
    std::string payload(static_cast<std::size_t>(reader.bytesLeft()), '\0');
    if (!reader.readRaw(payload.data(), reader.bytesLeft()))
        return false;
    std::istringstream in(payload);
    for (std::int32_t i = 0; i < count; ++i) {
        CVD::Image<unsigned char> image;
        try {
            CVD::loadImage(image, in);
        } catch (const CVD::Exceptions::All& error) {
            return refuseLoad("unreadable calibration image: " + error.message);
        }
        images.push_back(image);
    }
    return true;
}

bool readPoseMatrix(CalibrationByteReader& reader, std::array<double, 16>& matrix)
{
    return reader.readRaw(matrix.data(), 128);
}

bool readIntrinsics(CalibrationByteReader& reader, std::int32_t size, std::vector<float>& intrinsics)
{
    if (!payloadSizeIs(size, 36, "stereo intrinsics"))
        return false;
    std::array<float, 9> values{};
    if (!reader.readFloats(values))
        return false;
    intrinsics.assign(values.begin(), values.end());
    return true;
}

bool isViewDataSubBlock(int subBlock)
{
    return subBlock == 3 || subBlock == 7 || subBlock == 8 || subBlock == 9 || subBlock == 10;
}

bool isStereoViewDataSubBlock(int subBlock) { return subBlock >= 4 && subBlock <= 10; }

// The tangential terms belong in places 8 and 9: after the seven values they
// are appended, a repeat replaces them; without the seven values they have no
// place and are passed over.
void takeTangentialTerms(CalibrationComponent& component, float p1, float p2)
{
    if (component.intrinsics.size() == 7) {
        component.intrinsics.push_back(p1);
        component.intrinsics.push_back(p2);
    } else if (component.intrinsics.size() == 9) {
        component.intrinsics[7] = p1;
        component.intrinsics[8] = p2;
    } else {
        Tlog::line().markError() << "loadBlockFromStream: tangential terms without the seven intrinsics ignored"
                                 << std::endl;
    }
}

// One component sub-block; the reader's limit is the block's end.
bool loadComponentBlock(CalibrationComponent& component, int subBlock, std::int32_t size, bool loadViewData,
                        CalibrationByteReader& reader)
{
    if (isViewDataSubBlock(subBlock) && !loadViewData)
        return true;
    switch (subBlock) {
    case 0:
        return payloadSizeIs(size, 8, "component size") && reader.readInt32(component.width) &&
               reader.readInt32(component.height);
    case 1: {
        std::array<float, 7> values{};
        if (!payloadSizeIs(size, 28, "component intrinsics") || !reader.readFloats(values))
            return false;
        component.intrinsics.assign(values.begin(), values.end());
        return true;
    }
    case 2:
        return payloadSizeIs(size, 4, "component value") && reader.readInt32(component.componentValue);
    case 3: {
        std::vector<float> values(static_cast<std::size_t>(size / 4));
        if (!reader.readRaw(values.data(), std::int64_t(values.size()) * 4))
            return false;
        component.viewValues.insert(component.viewValues.end(), values.begin(), values.end());
        return true;
    }
    case 6: {
        std::array<float, 2> values{};
        if (!payloadSizeIs(size, 8, "tangential terms") || !reader.readFloats(values))
            return false;
        takeTangentialTerms(component, values[0], values[1]);
        return true;
    }
    case 7: {
        std::int32_t count = 0;
        if (!reader.readInt32(count) || count < 0 || std::int64_t(count) * 128 > reader.bytesLeft())
            return false;
        for (std::int32_t i = 0; i < count; ++i) {
            std::array<double, 16> matrix{};
            if (!readPoseMatrix(reader, matrix))
                return false;
            RigidTransform pose;
            pose.rotation = orthonormalisedRotation(matrix);
            pose.translation = {matrix[3], matrix[7], matrix[11]};
            component.viewPoses.push_back(pose);
        }
        return true;
    }
    case 8:
        return readPointLists(reader, component.viewLists8);
    case 9:
        return readPointLists(reader, component.viewLists12);
    case 10:
        return readImageList(reader, component.viewImages, false);
    default:
        Tlog::line().markError() << "loadBlockFromStream: Unknown block: " << subBlock << " (local)" << std::endl;
        return true;
    }
}

bool loadStereoBlock(StereoCalibration& stereo, int subBlock, std::int32_t size, bool loadViewData,
                     CalibrationByteReader& reader)
{
    if (isStereoViewDataSubBlock(subBlock) && !loadViewData)
        return true;
    switch (subBlock) {
    case 0:
        return payloadSizeIs(size, 8, "stereo size") && reader.readInt32(stereo.width) &&
               reader.readInt32(stereo.height);
    case 1:
        return readIntrinsics(reader, size, stereo.firstIntrinsics);
    case 2:
        return readIntrinsics(reader, size, stereo.secondIntrinsics);
    case 3: {
        std::array<double, 16> matrix{};
        if (!payloadSizeIs(size, 128, "stereo extrinsic") || !readPoseMatrix(reader, matrix))
            return false;
        stereo.rotation = orthonormalisedRotation(matrix);
        stereo.translation = {matrix[3] / matrix[15], matrix[7] / matrix[15], matrix[11] / matrix[15]};
        return true;
    }
    case 4:
        return payloadSizeIs(size, 4, "stereo value") && reader.readUInt32(stereo.stereoValue);
    case 5:
        return readPointLists(reader, stereo.firstViewLists8);
    case 6:
        return readPointLists(reader, stereo.secondViewLists8);
    case 7:
        return readPointLists(reader, stereo.firstViewLists12);
    case 8:
        return readPointLists(reader, stereo.secondViewLists12);
    case 9:
        return readImageList(reader, stereo.firstViewImages, true);
    case 10:
        return readImageList(reader, stereo.secondViewImages, true);
    default:
        Tlog::line().markError() << "loadBlockFromStream: Unknown block: " << subBlock << std::endl;
        return true;
    }
}

// One old-style correction entry: a counted header, then the map. False for a
// size outside 11 ... 1500, values out of range or a payload cut short.
bool loadFromStream(OldStyleDepthCorrection& entry, CalibrationByteReader& reader)
{
    std::int32_t headerBytes = 0, width = 0, height = 0;
    if (!reader.readInt32(headerBytes))
        return false;
    if (headerBytes > 0) {
        if (!reader.readInt32(width) || !reader.readInt32(height))
            return false;
        headerBytes -= 8;
    }
    if (width < kMinCorrectionSide || width > kMaxCorrectionSide || height < kMinCorrectionSide ||
        height > kMaxCorrectionSide) {
        Tlog::line().markError() << "loadFromStream: correction size [" << width << " " << height
                                 << "] seems bad. Not loading." << std::endl;
        return false;
    }
    entry = OldStyleDepthCorrection{};
    // Each optional field is there while the header count is positive.
    auto optional = [&](auto& field) {
        if (headerBytes <= 0)
            return true;
        headerBytes -= 4;
        return reader.readRaw(&field, 4);
    };
    if (!optional(entry.baseline) || !(entry.baseline > 0.0f && entry.baseline <= 10000.0f))
        return false;
    if (!optional(entry.referenceDepth) || !(entry.referenceDepth > 0.0f && entry.referenceDepth <= 1000000.0f))
        return false;
    std::int32_t stage = 1;
    if (!optional(entry.carriedValue1) || !optional(entry.carriedValue2) || !optional(entry.carriedValue3) ||
        !optional(stage))
        return false;
    entry.stage = stage != 0;
    if (headerBytes > 0 && !reader.skip(headerBytes))
        return false;

    const std::int64_t mapBytes = std::int64_t(width) * height * 4;
    if (mapBytes > reader.bytesLeft())
        return false;
    entry.sourceMap = CVD::Image<float>(CVD::ImageRef(width, height));
    return reader.readRaw(entry.sourceMap.data(), mapBytes);
}

bool readAdditionalParams(CalibrationByteReader& reader, std::int32_t size, DepthCorrectionParams& params)
{
    // 0 bytes, one float64, or two float64 (anything beyond is skipped).
    if (size != 0 && size != 8 && size < 16)
        return refuseLoad("additional depth-correction parameters of " + std::to_string(size) + " bytes");
    if (size >= 8 && !reader.readDouble(params.scaleFactorSR))
        return false;
    if (size > 8 && !reader.readDouble(params.pwFlFactor))
        return false;
    Tlog::line() << "Read add. DC Result:\n" << paramsDump(params) << std::endl;
    return true;
}

bool read2020Params(CalibrationByteReader& reader, std::int32_t size, DepthCorrectionParams& params)
{
    if (size < 64)
        return refuseLoad("depth-correction parameters of " + std::to_string(size) + " bytes");
    std::array<double, 8> values{};
    if (!reader.readRaw(values.data(), 64))
        return false;
    params.scaleFactor = values[0];
    params.zOffset = values[1];
    params.tilt = {values[2], values[3]};
    params.focalLengthFactors = {values[4], values[5]};
    params.ocShift = {values[6], values[7]};
    Tlog::line() << "Read DC Result:\n" << paramsDump(params) << std::endl;
    return true;
}

struct BlockLoopState {
    std::int32_t fileSensorUid = -1;
    std::int32_t switchValue = -1;
    std::int32_t useCalibrationInput = 1;
};

bool isKnownBlock(std::int32_t id, bool skipCalibrationInput)
{
    if (id >= 0 && id < 1000)
        return true; // components, 300-302, reserved 800-899, stereo
    if (id >= 1000 && id <= 1102)
        return true;
    return id >= 1200 && id <= 1299 && !skipCalibrationInput;
}

// One block whose payload lies wholly inside the file; the reader's limit is
// the block's end. False fails the load.
bool loadBlock(HVCalibration& calibration, std::int32_t id, std::int32_t size, const CalibrationLoadFlags& flags,
               BlockLoopState& state, CalibrationByteReader& reader)
{
    if (id == 300)
        return payloadSizeIs(size, 4, "sensor block") && reader.readInt32(state.fileSensorUid);
    if (id == 301) {
        if (!payloadSizeIs(size, 4, "stage block") || !reader.readInt32(state.switchValue))
            return false;
        calibration.depthCorrectionSwitch = state.switchValue != 0;
        return true;
    }
    if (id == 302)
        return reader.readText(size, calibration.calibrationNote);
    if (id >= 0 && id < 800)
        return loadComponentBlock(calibration.components[static_cast<std::size_t>(id / 100)], id % 100, size,
                                  flags.loadViewData, reader);
    if (id >= 800 && id < 900) {
        Tlog::line().markError() << "Unknown block in calibration file: " << id << ", size: " << size << std::endl;
        Tlog::line() << "Skipping..." << std::endl;
        return true;
    }
    if (id >= 900 && id < 1000)
        return loadStereoBlock(calibration.stereo, id - 900, size, flags.loadViewData, reader);
    if (id >= 1000 && id < 1100) {
        const std::size_t before = calibration.oldStyleCorrections.size();
        OldStyleDepthCorrection entry;
        if (loadFromStream(entry, reader)) {
            calibration.oldStyleCorrections.push_back(entry);
        } else {
            Tlog::line().markError() << "Loading old-style Depth Correction Data " << before << " failed!"
                                     << std::endl;
            Tlog::line().markError() << "=== DEPTH CORRECTION COULD NOT BE LOADED! CALIBRATION MAY BE CORRUPTED! ==="
                                     << std::endl;
        }
        return true;
    }
    if (id == 1100)
        return read2020Params(reader, size, calibration.depthCorrectionParams);
    if (id == 1101)
        return payloadSizeIs(size, 4, "input switch") && reader.readInt32(state.useCalibrationInput);
    if (id == 1102)
        return readAdditionalParams(reader, size, calibration.depthCorrectionParams);
    Tlog::line() << "skipping block id " << id << std::endl;
    return true;
}

// Reads blocks up to the end of the file. False for a cut or malformed block.
bool readBlocks(HVCalibration& calibration, CalibrationByteReader& reader, const CalibrationLoadFlags& flags,
                BlockLoopState& state)
{
    while (reader.bytesLeft() > 0) {
        const std::int64_t headerAt = reader.position();
        std::int32_t id = 0, size = 0;
        if (!reader.readInt32(id) || !reader.readInt32(size))
            return refuseLoad("block header cut short at offset " + std::to_string(headerAt));
        if (size < 0)
            return refuseLoad("block " + std::to_string(id) + " with negative size " + std::to_string(size));

        const bool known = isKnownBlock(id, flags.skipCalibrationInput);
        if (!known && size >= kBigUnknownBlock) {
            Tlog::line().markError() << "loadCalibrationFromStream: Big unknown block. Is this a calibration file?"
                                     << std::endl;
            return true;
        }
        if (id >= 1200 && id <= 1299) {
            // The section runs to the end of the file whatever its size says.
            if (flags.skipCalibrationInput) {
                Tlog::line() << "skipping block id " << id << std::endl;
                return true;
            }
            if (!calibration.loadCalibrationInput(reader.stream())) {
                Tlog::line().markError() << "loadCalibrationFromStream: the calibration input could not be read"
                                         << std::endl;
                Tlog::line().markError() << "loadCalibrationFromStream: calibration input block " << id
                                         << " is damaged; the calibration is not loaded" << std::endl;
                return false;
            }
            return true;
        }
        if (size > reader.bytesLeft())
            return refuseLoad("block " + std::to_string(id) + " of " + std::to_string(size) +
                              " bytes cut short at " + std::to_string(reader.bytesLeft()));

        const std::int64_t blockEnd = reader.position() + size;
        reader.setLimit(blockEnd);
        const bool loaded = loadBlock(calibration, id, size, flags, state, reader);
        reader.setLimit(reader.streamEnd());
        if (!loaded)
            return refuseLoad("block " + std::to_string(id) + " of " + std::to_string(size) + " bytes is malformed");
        if (!reader.seek(blockEnd))
            return refuseLoad("cannot move past block " + std::to_string(id));
    }
    return true;
}

std::int32_t inferSensorUid(const HVCalibration& calibration)
{
    const CalibrationComponent& colour = calibration.components[0];
    const bool hasColour = calibration.hasComponent(0);
    const bool hasOldStyle = calibration.hasComponent(4);
    if (hasColour && colour.width == 640 && colour.height == 480 && hasOldStyle &&
        calibration.oldStyleCorrections.size() > 2)
        return calibration.maxReferenceDepth() < 2500.0f ? 1 : 0;
    if (hasColour && ((colour.width == 768 && colour.height == 432) || (colour.width == 640 && colour.height == 360)))
        return 15;
    if (hasOldStyle && calibration.oldStyleCorrections.front().sourceMap.size() == CVD::ImageRef(384, 216))
        return 15;
    return -1;
}

void logLoadSummary(const HVCalibration& calibration, bool dropping)
{
    calibration.logComponent(0, "Colour camera ");
    calibration.logComponent(1, "Depth camera ");
    calibration.logComponent(2, "Second infrared camera ");
    calibration.logComponent(5, "Second visible camera ");
    for (const OldStyleDepthCorrection& entry : calibration.oldStyleCorrections)
        Tlog::verboseLine() << "Old-style depth correction [" << entry.sourceMap.size().x << " "
                            << entry.sourceMap.size().y << "] at depth " << entry.referenceDepth << std::endl;
    const BasicCameraHelper* previous = nullptr;
    for (const CalibrationInputRecord& record : calibration.inputRecords) {
        if (!record.camera || record.camera.get() == previous)
            continue;
        previous = record.camera.get();
        auto line = Tlog::verboseLine();
        line << "  * [" << record.camera->camera->size.x << " " << record.camera->camera->size.y << "] ";
        for (int i = 0; i < CameraIntrinsics::kCount; ++i)
            line << record.camera->camera->levelIntrinsics[0][i] << " ";
        line << std::endl;
    }
    Tlog::verboseLine() << "Depth-correction parameters:\n" << paramsDump(calibration.depthCorrectionParams)
                        << std::endl;
    Tlog::verboseLine() << "Calibration input records: " << calibration.inputRecords.size() << std::endl;
    if (dropping)
        Tlog::verboseLine() << "Calibration input records are dropped after loading" << std::endl;
}

bool readCalibrationContent(HVCalibration& calibration, CalibrationByteReader& reader,
                            const CalibrationLoadFlags& flags, const UndistortionPatternComputer& computePatterns)
{
    calibration.reset();
    Tlog::line() << "Loading calibration.. Size: " << reader.streamEnd() << std::endl;

    BlockLoopState state;
    if (!readBlocks(calibration, reader, flags, state))
        return false;

    calibration.sensorUid = state.fileSensorUid != -1 ? state.fileSensorUid : inferSensorUid(calibration);
    if (state.switchValue < 0)
        calibration.depthCorrectionSwitch = calibration.sensorUid >= 0 && calibration.sensorUid <= 2;

    if (!calibration.inputRecords.empty() && flags.computeUndistortion && state.useCalibrationInput != 0) {
        if (!computePatterns)
            GS_RAISE_INTERNAL_ERROR("No undistortion pattern computation available to the loader", __LINE__);
        computePatterns(calibration);
    }
    calibration.sortOldStyleDepthCorrections();
    if (!flags.skipCalibrationInput)
        logLoadSummary(calibration, flags.dropCalibrationInput);
    if (flags.dropCalibrationInput) {
        calibration.inputRecords.clear();
        calibration.cameraCache.clear();
    }
    return true;
}

} // namespace

bool readCalibrationFromStream(HVCalibration& calibration, std::istream& in, const CalibrationLoadFlags& flags,
                               const UndistortionPatternComputer& computePatterns)
{
    CalibrationByteReader reader(in);
    char magic[16];
    if (!reader.readRaw(magic, 16) || std::memcmp(magic, kFileMagic, 16) != 0) {
        Tlog::line().markError() << "loadCalibrationFromStream: NO CALIBRATION FILE!" << std::endl;
        return false;
    }
    try {
        return readCalibrationContent(calibration, reader, flags, computePatterns);
    } catch (const GSInternalException&) {
        // The internal error wrote its report; one bad file must not end a
        // search through a folder of calibrations.
        return refuseLoad("the calibration file content is not acceptable");
    }
}

bool readCalibrationFile(HVCalibration& calibration, const std::string& path, const CalibrationLoadFlags& flags,
                         const UndistortionPatternComputer& computePatterns)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.good() || in.peek() == std::ifstream::traits_type::eof()) {
        Tlog::line().markError() << "loadCalibrationFile: BAD STREAM!" << std::endl;
        return false;
    }
    if (!readCalibrationFromStream(calibration, in, flags, computePatterns)) {
        Tlog::line().markError() << "COULD NOT LOAD HV CALIBRATION FILE " << path << " !" << std::endl;
        return false;
    }
    calibration.filePath = path;
    return true;
}
