/*
 * Collects receiver bytes in pending_ until a line feed completes a line; discarding_ carries the
 * skipping of an overlong line across calls to append.
 */
#include "geo/NmeaLineSplitter.h"

#include "core/Tlog.h"

std::vector<std::string> NmeaLineSplitter::append(std::string_view bytes)
{
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t feed = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, feed);
        if (!discarding_) {
            if (pending_.size() + piece.size() > kMaxLineBytes)
                dropOverlongLine();
            else
                pending_.append(piece);
        }
        if (feed == std::string_view::npos)
            break;
        if (!discarding_)
            lines.push_back(std::move(pending_));
        // Needed after the move as well, which leaves the string in an unspecified state.
        pending_.clear();
        discarding_ = false;
        bytes.remove_prefix(feed + 1);
    }
    return lines;
}

void NmeaLineSplitter::dropOverlongLine()
{
    Tlog::line() << "GNSS receiver: dropped a line of more than " << kMaxLineBytes << " bytes" << std::endl;
    pending_.clear();
    // clear alone would keep the grown buffer allocated.
    pending_.shrink_to_fit();
    discarding_ = true;
}
