#pragma once

// The control-target text: lines of four comma-separated fields, either
// "name, x, y, z" or "distance, first, second, length". Names may carry one of
// the prefixes "dummy_", "unsurveyed_" or "ScaleTarget_" (any case), which
// marks the target as not surveyed and is stripped from the name.

#include <cstddef>
#include <string>
#include <vector>

#include "tracking/targets/ControlTargetRecords.h"

namespace control_targets {

// Longest text either reader accepts.
inline constexpr std::size_t kMaxTextBytes = 1048576;

// Reads `text` into `targets` and `distances` (both emptied first); `named`,
// when given, is appended to. A line whose coordinate or distance is not a
// number is rejected with a log line. A text longer than kMaxTextBytes is
// refused with GSUserException "Control Targets File Is Too Large!" before
// anything is changed.
void parseTargets(const std::string& text, std::vector<ControlTarget>& targets,
                  std::vector<ControlTargetDistance>& distances, std::vector<NamedControlTargetDistance>* named);

// Replaces `list` by the text's targets and distances, scaled from file units
// to millimetres by `unitFactor`; the label is stored when given, else
// emptied. On refusal the list keeps its content.
void loadTargetText(ControlTargetList& list, const std::string& text, float unitFactor, const char* label);

// The name without a special prefix; `isReal` false when one was stripped.
std::string stripSpecialPrefix(const std::string& name, bool& isReal);

} // namespace control_targets
