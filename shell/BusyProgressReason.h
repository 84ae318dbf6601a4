#pragma once

// The integer reason code that every progress signal carries, so that the
// interface can keep several progress indications apart: 0 scene busy, 1 load,
// 2 save, 3 post-processing, 4 batch post-processing, 5 target detection,
// 9 principal-plane analysis, 11 annotation export; 12 means no indication.
// Registered with Qt as the meta type "BusyProgressReason".
using BusyProgressReason = int;
