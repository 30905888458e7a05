// The DirectX error library: code names and the trace line.
#include <d3dx9.h>
#include <dxerr9.h>

#include <cstdio>
#include <string>

namespace {

// One known result code. The two strings are literals, so the pointers handed out by the lookup
// functions stay valid for the life of the program and must not be freed.
struct Entry {
    // The search key, held as a full HRESULT even for entries that begin as Win32 error numbers.
    HRESULT code;
    const char* name;
    const char* description;
};

// The # operator turns the argument into text before macros are expanded, so the name reads
// "E_FAIL" and not the number behind it, while the first field receives that number.
#define ENTRY(code, text) {code, #code, text}
// Wraps the Win32 number into an HRESULT but keeps the bare name: ERROR_FILE_NOT_FOUND is 2, is
// stored as 0x80070002 and is reported as "ERROR_FILE_NOT_FOUND". A raw 2 passed to the lookup
// therefore does not match this entry.
#define WIN32_ENTRY(code, text) {HRESULT_FROM_WIN32(code), #code, text}

// Where two names share a code the first one wins (E_OUTOFMEMORY over ERROR_OUTOFMEMORY).
const Entry kEntries[] = {
    ENTRY(S_OK, "The operation succeeded."),
    ENTRY(S_FALSE, "The operation succeeded with a negative answer."),
    ENTRY(S_NOT_RESIDENT, "The resource is not resident in video memory."),
    ENTRY(S_RESIDENT_IN_SHARED_MEMORY, "The resource is resident in shared memory."),
    ENTRY(S_PRESENT_MODE_CHANGED, "The display mode changed before the present."),
    ENTRY(S_PRESENT_OCCLUDED, "The presentation area is occluded."),
    ENTRY(D3DOK_NOAUTOGEN, "Mipmaps cannot be generated automatically for this format."),
    ENTRY(D3DERR_WRONGTEXTUREFORMAT, "The pixel format of the texture is not supported."),
    ENTRY(D3DERR_UNSUPPORTEDCOLOROPERATION, "The colour blending operation is not supported."),
    ENTRY(D3DERR_UNSUPPORTEDCOLORARG, "The colour argument is not supported."),
    ENTRY(D3DERR_UNSUPPORTEDALPHAOPERATION, "The alpha blending operation is not supported."),
    ENTRY(D3DERR_UNSUPPORTEDALPHAARG, "The alpha argument is not supported."),
    ENTRY(D3DERR_TOOMANYOPERATIONS, "More texture filtering operations than the device supports."),
    ENTRY(D3DERR_CONFLICTINGTEXTUREFILTER, "The current texture filters cannot be used together."),
    ENTRY(D3DERR_UNSUPPORTEDFACTORVALUE, "The texture factor value is not supported."),
    ENTRY(D3DERR_CONFLICTINGRENDERSTATE, "The current render states cannot be used together."),
    ENTRY(D3DERR_UNSUPPORTEDTEXTUREFILTER, "The texture filter is not supported."),
    ENTRY(D3DERR_CONFLICTINGTEXTUREPALETTE, "The current textures cannot be used together."),
    ENTRY(D3DERR_DRIVERINTERNALERROR, "Internal driver error."),
    ENTRY(D3DERR_NOTFOUND, "The requested item was not found."),
    ENTRY(D3DERR_MOREDATA, "There is more data than the buffer holds."),
    ENTRY(D3DERR_DEVICELOST, "The device has been lost but cannot be reset yet."),
    ENTRY(D3DERR_DEVICENOTRESET, "The device has been lost and can be reset now."),
    ENTRY(D3DERR_NOTAVAILABLE, "The queried technique or format is not available."),
    ENTRY(D3DERR_OUTOFVIDEOMEMORY, "Not enough display memory for the operation."),
    ENTRY(D3DERR_INVALIDDEVICE, "The requested device type is not valid."),
    ENTRY(D3DERR_INVALIDCALL, "The method call is invalid: a parameter may be invalid."),
    ENTRY(D3DERR_DRIVERINVALIDCALL, "Not used."),
    ENTRY(D3DERR_WASSTILLDRAWING, "The previous blit is still in progress."),
    ENTRY(D3DERR_DEVICEREMOVED, "The hardware adapter has been removed."),
    ENTRY(D3DERR_DEVICEHUNG, "The device stopped responding."),
    ENTRY(D3DXERR_CANNOTMODIFYINDEXBUFFER, "The index buffer cannot be modified."),
    ENTRY(D3DXERR_INVALIDMESH, "The mesh is invalid."),
    ENTRY(D3DXERR_CANNOTATTRSORT, "Attribute sort is not supported as an optimisation."),
    ENTRY(D3DXERR_SKINNINGNOTSUPPORTED, "Skinning is not supported."),
    ENTRY(D3DXERR_TOOMANYINFLUENCES, "Too many influences specified."),
    ENTRY(D3DXERR_INVALIDDATA, "The data is invalid."),
    ENTRY(D3DXERR_LOADEDMESHHASNODATA, "The mesh has no data."),
    ENTRY(D3DXERR_DUPLICATENAMEDFRAGMENT, "A fragment with that name already exists."),
    ENTRY(D3DXERR_CANNOTREMOVELASTITEM, "The last item cannot be deleted."),
    ENTRY(E_NOTIMPL, "Not implemented."),
    ENTRY(E_NOINTERFACE, "No such interface supported."),
    ENTRY(E_POINTER, "Invalid pointer."),
    ENTRY(E_ABORT, "Operation aborted."),
    ENTRY(E_FAIL, "Unspecified error."),
    ENTRY(E_UNEXPECTED, "Catastrophic failure."),
    ENTRY(E_ACCESSDENIED, "General access denied error."),
    ENTRY(E_HANDLE, "Invalid handle."),
    ENTRY(E_OUTOFMEMORY, "Ran out of memory."),
    ENTRY(E_INVALIDARG, "One or more arguments are invalid."),
    WIN32_ENTRY(ERROR_INVALID_FUNCTION, "Incorrect function."),
    WIN32_ENTRY(ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."),
    WIN32_ENTRY(ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."),
    WIN32_ENTRY(ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."),
    WIN32_ENTRY(ERROR_ACCESS_DENIED, "Access is denied."),
    WIN32_ENTRY(ERROR_INVALID_HANDLE, "The handle is invalid."),
    WIN32_ENTRY(ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."),
    WIN32_ENTRY(ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."),
    WIN32_ENTRY(ERROR_GEN_FAILURE, "A device attached to the system is not functioning."),
    WIN32_ENTRY(ERROR_SHARING_VIOLATION, "The file is being used by another process."),
    WIN32_ENTRY(ERROR_HANDLE_EOF, "Reached the end of the file."),
    WIN32_ENTRY(ERROR_NOT_SUPPORTED, "The request is not supported."),
    WIN32_ENTRY(ERROR_FILE_EXISTS, "The file exists."),
    WIN32_ENTRY(ERROR_INVALID_PARAMETER, "The parameter is incorrect."),
    WIN32_ENTRY(ERROR_DISK_FULL, "There is not enough space on the disk."),
    WIN32_ENTRY(ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."),
    WIN32_ENTRY(ERROR_INVALID_NAME, "The file name, directory name, or volume label syntax is incorrect."),
    WIN32_ENTRY(ERROR_MOD_NOT_FOUND, "The specified module could not be found."),
    WIN32_ENTRY(ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."),
    WIN32_ENTRY(ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."),
    WIN32_ENTRY(ERROR_FILENAME_EXCED_RANGE, "The file name or extension is too long."),
    WIN32_ENTRY(ERROR_MORE_DATA, "More data is available."),
    WIN32_ENTRY(ERROR_DIRECTORY, "The directory name is invalid."),
    WIN32_ENTRY(ERROR_NO_MORE_ITEMS, "No more data is available."),
    WIN32_ENTRY(ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."),
    WIN32_ENTRY(ERROR_INVALID_MENU_HANDLE, "Invalid menu handle."),
    WIN32_ENTRY(ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."),
    WIN32_ENTRY(ERROR_CLASS_ALREADY_EXISTS, "Class already exists."),
    WIN32_ENTRY(ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."),
    WIN32_ENTRY(ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."),
    WIN32_ENTRY(ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."),
};

#undef ENTRY
#undef WIN32_ENTRY

// Compares the complete code, not just its failure bit, so success codes such as S_FALSE are found
// too. The forward scan is what gives earlier entries priority: 0x80070005 yields E_ACCESSDENIED,
// not ERROR_ACCESS_DENIED further down, so reordering the table can change the reported names.
const Entry* Find(HRESULT hr)
{
    for (const Entry& e : kEntries)
        if (e.code == hr) return &e;
    return nullptr;
}

}  // namespace

// Never returns null: a code outside the table gives "Unknown", which lets DXTraceA below format
// the result without a check.
const char* WINAPI DXGetErrorString9A(HRESULT hr)
{
    const Entry* e = Find(hr);
    return e ? e->name : "Unknown";
}

// Uses the same entry as DXGetErrorString9A, so the name and the description of a code belong
// together.
const char* WINAPI DXGetErrorDescription9A(HRESULT hr)
{
    const Entry* e = Find(hr);
    return e ? e->description : "Unknown";
}

HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox)
{
    // The longest names in the table have 32 characters; the space, the brackets and the hex
    // number add 13 and the terminator 1, which makes 46. A longer name would be cut off by
    // snprintf, not written past the end.
    char code[64];
    // HRESULT is a signed type, and %08x expects an unsigned int, hence the cast; failure codes
    // then print as eight digits starting with 8.
    std::snprintf(code, sizeof code, "%s (0x%08x)", DXGetErrorString9A(hr), static_cast<unsigned>(hr));
    // Null file and message pointers become empty text, because building a std::string from a null
    // pointer is undefined. The file(line) form is one that debuggers commonly recognise as a
    // source position.
    std::string line = std::string(strFile ? strFile : "") + "(" + std::to_string(static_cast<long>(dwLine)) + "): " +
                       (strMsg ? strMsg : "") + " (hr=" + code + ")\n";
    OutputDebugStringA(line.c_str());
    // The box is modal, so the calling thread waits here until the user closes it. The debugger
    // line has been written by then.
    if (bPopMsgBox) MessageBoxA(nullptr, line.c_str(), "Unexpected error encountered", MB_OK | MB_ICONERROR);
    // The code comes back unchanged, so a caller can trace and return a failure in a single
    // statement.
    return hr;
}
