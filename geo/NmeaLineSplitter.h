#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts the bytes a GNSS receiver sends into lines at line feeds, keeping the
// text after the last line feed until the rest of its line arrives. A carriage
// return stays on its line (the sentence parser trims it).
//
// A device that sends no line feed must not make the pending text grow without
// bound: a line longer than kMaxLineBytes is dropped whole (logged once), up to
// and including its line feed. Sentences are at most 82 characters, so nothing
// a receiver sends in earnest is lost.
class NmeaLineSplitter {
public:
    static constexpr std::size_t kMaxLineBytes = 4096;

    // The lines completed by these bytes, in order, without their line feed.
    std::vector<std::string> append(std::string_view bytes);

    const std::string& pending() const { return pending_; }

private:
    void dropOverlongLine();

    std::string pending_;
    // The start of the current line was dropped: skip to its line feed.
    bool discarding_ = false;
};
