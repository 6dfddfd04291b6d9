#pragma once
#include <cstdint>

#include "platform/AdapterProfile.h"

namespace muravel::textui {

// What detection found, kept for the whole run: the adapter kind,
// the segment of the text video memory and the status port to wait on for a
// retrace (3DAh on the colour graphics adapter, whose memory shows snow when
// written during the display; 0 for no waiting). All zero until detected.
struct VideoState {
    platform::AdapterKind kind = platform::AdapterKind::None;
    uint16_t videoSegment = 0;
    uint16_t retracePort = 0;
};

// The run's video state, kept in the run's state record (shell::RunState),
// which gives its place here when the record is made.
VideoState& videoState();
void useVideoState(VideoState& state);
void resetVideoState();  // as before detection

// Finds the display adapter on its first call and keeps the answer.
platform::AdapterKind detectVideoAdapter();

} // namespace muravel::textui
