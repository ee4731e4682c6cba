/* A stand-in for dxgi.dll that the standalone program loads under Wine in the live test, so that its
   window repaints there. The framework's Windows windows repaint when IDXGIOutput::WaitForVBlank
   returns; Wine 8's DXGI has only a stub for it that fails at once, so the meters never move under
   it. This DLL hands every export on to Wine's own DXGI (copied beside it as wdxgi.dll: see
   wine-vblank-run.sh) and replaces that one method, for every output, by a wait of one 60 Hz frame
   (a virtual display has no vertical blank to wait for). It is a test tool for Wine only: nothing of
   it goes out with the program, and on Windows the system's DXGI waits for the display itself. */
#define COBJMACROS
#include <windows.h>
#include <dxgi.h>

static HRESULT STDMETHODCALLTYPE waitOneFrame (IDXGIOutput* output)
{
    (void) output;
    Sleep (16);
    return S_OK;
}

/* Wine's outputs share one method table: changing its entry once changes it for each of them. */
static DWORD WINAPI replaceWaitForVBlank (LPVOID unused)
{
    (void) unused;
    typedef HRESULT (WINAPI* CreateFactory) (REFIID, void**);
    HMODULE dxgi = LoadLibraryA ("wdxgi.dll");
    CreateFactory createFactory = dxgi != NULL ? (CreateFactory) (void*) GetProcAddress (dxgi, "CreateDXGIFactory1") : NULL;
    IDXGIFactory1* factory = NULL;
    if (createFactory == NULL || FAILED (createFactory (&IID_IDXGIFactory1, (void**) &factory)))
        return 1;

    IDXGIAdapter1* adapter = NULL;
    IDXGIOutput* output = NULL;
    if (SUCCEEDED (IDXGIFactory1_EnumAdapters1 (factory, 0, &adapter)))
    {
        if (SUCCEEDED (IDXGIAdapter1_EnumOutputs (adapter, 0, &output)))
        {
            void** entry = (void**) &output->lpVtbl->WaitForVBlank;
            DWORD protection;
            if (VirtualProtect (entry, sizeof (void*), PAGE_EXECUTE_READWRITE, &protection))
            {
                *entry = (void*) waitOneFrame;
                VirtualProtect (entry, sizeof (void*), protection, &protection);
            }
            IDXGIOutput_Release (output);
        }
        IDXGIAdapter1_Release (adapter);
    }
    IDXGIFactory1_Release (factory);
    return 0;
}

BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void) reserved;
    if (reason == DLL_PROCESS_ATTACH)
    {
        DisableThreadLibraryCalls (instance);
        /* Not under the loader's lock: the thread runs once DllMain has returned. A wait that starts
           before the entry is replaced fails as before, and the framework's thread simply asks again. */
        HANDLE thread = CreateThread (NULL, 0, replaceWaitForVBlank, NULL, 0, NULL);
        if (thread != NULL)
            CloseHandle (thread);
    }
    return TRUE;
}
