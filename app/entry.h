// The entry routine's behaviour, for every program built on the shell: its WinMain
// constructs the application object as a local and returns RunRenderApp(app, instance).
#pragma once

#include "app/render_app.h"

// Initialises the common controls and creates the application; 0 when Create fails,
// otherwise what Run returns.
int RunRenderApp(CRenderApp& app, HINSTANCE instance);
