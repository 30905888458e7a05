// The frame-rate line: sampled about once a second, drawn by the scene with the device line.
#include <cstdio>
#include <cstring>

#include "app/process_state.h"
#include "app/render_app.h"
#include "device/display_names.h"
#include "util/frame_timer.h"

// Samples the frame rate and writes it, with the size and formats of the picture, into
// frameRateLine. ShellState holds the one process-wide state, made on its first call and shared
// with ReportError. RenderFrame calls UpdateFrameStats after OnRender, so a rewritten line can
// first be drawn in the following frame; between samples only the frame counter changes.
ShellProcessState& ShellState()
{
    static ShellProcessState state;
    return state;
}

void CRenderApp::UpdateFrameStats()
{
    ShellProcessState& state = ShellState();
    float t = FrameTimer(TimerCommand::ReadAbsolute);
    ++state.framesSinceSample;
    if (!(t - state.lastSampleTime > 1.0f))
        return;
    // Divides by the real interval, not by one second: 90 frames in 1.5 seconds give 60.00.
    framesPerSecond = static_cast<float>(state.framesSinceSample) / (t - state.lastSampleTime);
    state.lastSampleTime = t;
    state.framesSinceSample = 0;

    char strFmt[100];
    D3DFORMAT adapterFormat = settings.CurrentDisplayMode().Format;
    if (adapterFormat == backBufferDesc.Format) {
        std::strncpy(strFmt, FormatName(adapterFormat, false), 99);
    } else {
        std::snprintf(strFmt, sizeof strFmt, "backbuf %s, adapter %s", FormatName(backBufferDesc.Format, false),
                      FormatName(adapterFormat, false));
    }
    strFmt[99] = '\0';

    char strDepthFmt[100] = "";
    if (enumerator.needsDepthBuffer) {
        std::snprintf(strDepthFmt, sizeof strDepthFmt, " (%s)", FormatName(settings.CurrentDepthStencilFormat(), false));
        strDepthFmt[99] = '\0';
    }

    char strMultisample[32] = "";
    D3DMULTISAMPLE_TYPE multisample = settings.CurrentMultisampleType();
    // The nonmaskable type has the value 1; from 2 on, the value is the sample count, so 4 gives "
    // (4x Multisample)".
    if (multisample == D3DMULTISAMPLE_NONMASKABLE)
        std::snprintf(strMultisample, sizeof strMultisample, " (Nonmaskable Multisample)");
    else if (multisample >= D3DMULTISAMPLE_2_SAMPLES && multisample <= D3DMULTISAMPLE_16_SAMPLES)
        std::snprintf(strMultisample, sizeof strMultisample, " (%dx Multisample)", static_cast<int>(multisample));

    // Composed in full, then cut to the line's capacity.
    char line[sizeof strFmt + sizeof strDepthFmt + sizeof strMultisample + 64];
    std::snprintf(line, sizeof line, "%.02f fps (%dx%d), %s%s%s", static_cast<double>(framesPerSecond),
                  static_cast<int>(backBufferDesc.Width), static_cast<int>(backBufferDesc.Height), strFmt, strDepthFmt,
                  strMultisample);
    // Keeps at most 89 characters; a longer line loses its end, the multisample text first.
    std::strncpy(frameRateLine, line, kLineCapacity - 1);
    frameRateLine[kLineCapacity - 1] = '\0';
}
