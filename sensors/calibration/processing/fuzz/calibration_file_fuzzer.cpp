// libFuzzer target: calibration files come from outside the program, so every
// byte sequence must load or be refused (true or false), never throw or touch
// memory it does not own. Each input is read with and without the per-view
// data and with the calibration-input section both read and skipped; when
// it is read, the undistortion patterns are computed from it as on load.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/Tlog.h"
#include "sensors/calibration/CalibrationFileReader.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/CalibrationLoading.h"

namespace {

void loadWith(const std::string& bytes, const CalibrationLoadFlags& flags)
{
    HVCalibration calibration;
    std::istringstream in(bytes);
    loadCalibrationFromStream(calibration, in, flags.loadViewData, flags.computeUndistortion,
                              flags.skipCalibrationInput, flags.dropCalibrationInput);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        Tlog::instance().setLevel(0);
        return true;
    }();
    (void)quiet;
    // Every input is tried as it stands and behind the magic.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    for (const std::string& bytes : {raw, std::string("HV_CALIBRATION__") + raw}) {
        loadWith(bytes, {true, true, false, false});
        loadWith(bytes, {false, false, true, true});
    }
    return 0;
}
