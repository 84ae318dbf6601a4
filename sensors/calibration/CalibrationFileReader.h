#pragma once

#include <functional>
#include <iosfwd>
#include <string>

class HVCalibration;

// What a load reads and does after reading.
struct CalibrationLoadFlags {
    // Read the per-view data sub-blocks; when false they are skipped by size.
    bool loadViewData = false;
    // Compute the undistortion patterns from the calibration-input records
    // (when there are records and the file does not forbid it).
    bool computeUndistortion = false;
    // Treat the calibration-input section as an unknown block; no summary.
    bool skipCalibrationInput = false;
    // Discard the input records and the camera cache after reading.
    bool dropCalibrationInput = false;
};

// Computes a calibration's undistortion patterns from its input records.
// The computation needs the image kernels, so it lives above this library and
// is handed in by the loaders there.
using UndistortionPatternComputer = std::function<void(HVCalibration&)>;

// Reads one calibration file, a 16-byte magic followed by blocks of
// (int32 id, int32 size, payload), into `calibration`. Calibration files come
// from outside the program: a block header or payload cut short, a negative
// size, a fixed payload of the wrong size or content that raises an internal
// error makes the load answer false with an error line (never a throw); a file
// that ends at a block boundary is complete. Without the magic the calibration
// is left unchanged. `computePatterns` is called when the flags and the file
// ask for patterns; an empty one fails such a load.
bool readCalibrationFromStream(HVCalibration& calibration, std::istream& in, const CalibrationLoadFlags& flags,
                               const UndistortionPatternComputer& computePatterns);

// Opens the file for binary reading, reads it as above and on success stores
// the path as the calibration's file path.
bool readCalibrationFile(HVCalibration& calibration, const std::string& path, const CalibrationLoadFlags& flags,
                         const UndistortionPatternComputer& computePatterns);
