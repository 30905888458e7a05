// The headless host's input script: a text file of user actions, each at a presented-frame
// number or at a time in seconds. The format is documented in the README ("Input script").
//
//   # comment
//   <when> <action> [arguments]
//
//   <when>    N (after N presented frames; 0 is at start) or Ns / N.Ms (seconds since start)
//   actions   keydown K | keyup K | key K (down and up) | char C | text WORD...
//             mousemove X Y | mousedown B X Y | mouseup B X Y | click B X Y  (B: left right middle)
//             wheel D X Y | resize W H | move X Y | minimize | maximize | restore
//             focusout | focusin | close
//   K         a virtual-key name with or without VK_ (ESCAPE, VK_F2, RETURN, ALT, CTRL,
//             SHIFT, LEFT, ...), a letter or digit (A, 7), or a code (0x41, 65)
//   X Y       client coordinates of the main window; W H its client size
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/backend.h"

namespace platform::host {

struct ScriptAction {
    bool atTime = false;      // keyed on seconds rather than frames
    std::uint64_t frame = 0;
    double seconds = 0.0;
    int line = 0;             // 1-based source line, for messages
    std::vector<Event> events;  // what the action produces, in order
};

struct ParsedScript {
    std::vector<ScriptAction> actions;  // sorted by trigger; equal triggers keep file order
    std::string error;                  // "line N: message"; empty on success
};

ParsedScript ParseInputScript(const std::string& text);

// Reads and parses a script file; a file that cannot be read is an error.
ParsedScript LoadInputScript(const std::string& path);

}  // namespace platform::host
