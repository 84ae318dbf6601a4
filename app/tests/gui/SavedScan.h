#pragma once

// A scan file the program saved, read back by the engine as the program
// reads it, for tests that check what a user's save or edit left on disk.

#include <QString>

#include <functional>
#include <memory>

class TarnOperator;

namespace programrun {

// The scan file in an engine of its own; null when it cannot be read. The
// caller keeps a GL context current while the engine lives.
std::unique_ptr<TarnOperator> readScanFile(const QString& path);

// Reads the scan file with a GL context of its own and hands the engine to
// `read`; false when there is no context or the file cannot be read.
bool withScanFile(const QString& path, const std::function<void(TarnOperator&)>& read);

// The key frames' depth samples that hold a depth.
long depthSamples(TarnOperator& engine);

} // namespace programrun
