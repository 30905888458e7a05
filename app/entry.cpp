/*
 * Creates the application and, if that succeeds, runs its loop.
 */
#include "app/entry.h"

#include "commctrl.h"

int RunRenderApp(CRenderApp& app, HINSTANCE instance)
{
    InitCommonControls();
    if (FAILED(app.Create(instance)))
        return 0;
    return app.Run();
}
