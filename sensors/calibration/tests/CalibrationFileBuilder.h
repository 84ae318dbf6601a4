#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Builds calibration files block by block for tests and fuzzing seeds: the
// magic, then (id, size, payload) blocks, and a calibration-input section
// whose fields sit on file offsets that are multiples of 4.
namespace calibrationtest {

template <typename T>
std::string bytesOf(std::initializer_list<T> values)
{
    std::string out;
    for (T value : values)
        out.append(reinterpret_cast<const char*>(&value), sizeof(T));
    return out;
}

inline std::string ints(std::initializer_list<std::int32_t> values) { return bytesOf(values); }
inline std::string floats(std::initializer_list<float> values) { return bytesOf(values); }
inline std::string doubles(std::initializer_list<double> values) { return bytesOf(values); }

// A row-major 4 x 4 float64 matrix of a rotation about z and a translation.
inline std::string poseMatrix(double angle, double tx, double ty, double tz, double m33 = 1.0)
{
    const double c = __builtin_cos(angle), s = __builtin_sin(angle);
    return doubles({c, -s, 0, tx, s, c, 0, ty, 0, 0, 1, tz, 0, 0, 0, m33});
}

// An old-style correction entry with a full header and a map of `value`.
inline std::string oldStyleEntry(std::int32_t width, std::int32_t height, float baseline, float referenceDepth,
                                 float value = 1.0f)
{
    std::string out = ints({28, width, height}) + floats({baseline, referenceDepth}) + ints({7, 8, 9, 1});
    for (std::int64_t i = 0; i < std::int64_t(width) * height; ++i)
        out += floats({value});
    return out;
}

// A binary grey PNM image of width x height pixels of `value`.
inline std::string pgmImage(int width, int height, unsigned char value)
{
    return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(static_cast<std::size_t>(width * height), static_cast<char>(value));
}

class CalibrationFileBuilder {
public:
    static constexpr std::int32_t kFieldMarker = 123456789;
    static constexpr std::int32_t kRecordEndMarker = 987654321;

    CalibrationFileBuilder() : bytes_("HV_CALIBRATION__") {}

    CalibrationFileBuilder& block(std::int32_t id, const std::string& payload)
    {
        return blockWithSize(id, static_cast<std::int32_t>(payload.size()), payload);
    }
    // A block whose size field says something else than its payload.
    CalibrationFileBuilder& blockWithSize(std::int32_t id, std::int32_t size, const std::string& payload)
    {
        bytes_ += ints({id, size}) + payload;
        return *this;
    }
    CalibrationFileBuilder& raw(const std::string& bytes)
    {
        bytes_ += bytes;
        return *this;
    }

    // A component's size and seven intrinsics (blocks c00 and c01).
    CalibrationFileBuilder& component(int number, std::int32_t width, std::int32_t height, float fx, float fy, float cx,
                                      float cy)
    {
        block(number * 100, ints({width, height}));
        return block(number * 100 + 1, floats({fx, fy, cx, cy, 0.0f, 0.0f, 0.0f}));
    }

    // Starts the calibration-input section (block `id`, its size field 0 as
    // the reader ignores it), with the optional name part.
    CalibrationFileBuilder& beginInput(std::int32_t id = 1200, const std::string* name = nullptr, double value = 0)
    {
        blockWithSize(id, 0, "HV_CALIB_INPUT__");
        if (name != nullptr)
            bytes_ += ints({6178427, static_cast<std::int32_t>(name->size())}) + *name + doubles({value});
        return *this;
    }
    // One field: marker, type, size, payload, padding to the next multiple of 4.
    CalibrationFileBuilder& field(std::int32_t type, const std::string& payload, std::int32_t declaredSize = -1)
    {
        alignToFour();
        bytes_ += ints({kFieldMarker, type, declaredSize < 0 ? static_cast<std::int32_t>(payload.size()) : declaredSize});
        bytes_ += payload;
        alignToFour();
        return *this;
    }
    CalibrationFileBuilder& endRecord()
    {
        alignToFour();
        bytes_ += ints({kRecordEndMarker});
        return *this;
    }

    // A record of a plane at `distance` mm seen by a camera, with a depth
    // image of `width` x `height` pixels of `depth`.
    CalibrationFileBuilder& planeRecord(float fx, std::int32_t width, std::int32_t height, float distance,
                                        unsigned short depth)
    {
        std::string image = ints({width, height});
        for (std::int64_t i = 0; i < std::int64_t(width) * height; ++i)
            image += bytesOf<unsigned short>({depth});
        field(2, floats({fx, fx, (width - 1) * 0.5f, (height - 1) * 0.5f, 0, 0, 0, 0, 0}) + ints({width, height}));
        field(1, image);
        field(3, ints({0, 0, 0, 0, 1}));
        field(4, floats({0.0f, 0.0f, 1.0f, distance}));
        field(8, ints({16}));
        return endRecord();
    }

    const std::string& bytes() const { return bytes_; }

private:
    void alignToFour()
    {
        while (bytes_.size() % 4 != 0)
            bytes_ += '\0';
    }

    std::string bytes_;
};

// A file with a block of every kind the reader knows and an input section of
// two records: the base of the cut and flip tests and of the fuzzing seeds.
inline std::string everyBlockKindFile()
{
    CalibrationFileBuilder file;
    file.block(300, ints({16}))
        .block(301, ints({1}))
        .block(302, std::string("factory\0pad", 11))
        .component(0, 640, 480, 580, 580, 319.5f, 239.5f)
        .block(2, ints({5}))
        .block(3, floats({0.5f, 0.25f}))
        .block(6, floats({0.001f, -0.002f}))
        .block(7, ints({1}) + poseMatrix(0.1, 1, 2, 3))
        .block(8, ints({2, 1, 2}) + ints({1, 2, 3, 4, 5, 6}))
        .block(9, ints({1, 1}) + ints({7, 8, 9}))
        .block(10, ints({2}) + pgmImage(2, 2, 7) + pgmImage(3, 1, 9))
        .block(199, ints({0}))
        .component(1, 640, 480, 570, 570, 320, 240)
        .block(850, ints({1}))
        .block(900, ints({640, 480}))
        .block(901, floats({1, 2, 3, 4, 5, 6, 7, 8, 9}))
        .block(902, floats({9, 8, 7, 6, 5, 4, 3, 2, 1}))
        .block(903, poseMatrix(0.01, 25, 0, 0))
        .block(904, ints({42}))
        .block(905, ints({1, 1}) + ints({1, 2}))
        .block(907, ints({1, 1}) + ints({1, 2, 3}))
        .block(909, ints({1}) + pgmImage(2, 2, 3))
        .block(911, ints({0}))
        .block(1000, oldStyleEntry(16, 12, 48.2f, 800))
        .block(1001, oldStyleEntry(16, 12, 48.2f, 1500))
        .block(1100, doubles({1.01, 2, 0.001, 0.002, 1.0, 1.0, 0.0, 0.0}))
        .block(1101, ints({1}))
        .block(1102, doubles({1.02, 1.0}))
        .block(1500, ints({1, 2}));
    const std::string name = "session";
    file.beginInput(1200, &name, 25.0).planeRecord(300.0f, 64, 36, 900.0f, 905).planeRecord(300.0f, 64, 36, 1500.0f, 1490);
    return file.bytes();
}

} // namespace calibrationtest
