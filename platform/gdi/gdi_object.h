// The GDI object model: every HGDIOBJ, HDC and HICON names an object in one handle table.
// An object knows its kind, whether it is a stock object (never destroyed), and how many
// DCs have it selected (a selected object cannot be deleted).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace platform::gdi {

enum class ObjectKind { Pen, Brush, Font, Bitmap, Dc, Icon };

struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const ObjectKind kind;
    bool stock = false;       // stock objects ignore DeleteObject
    int selectedCount = 0;    // DCs that have this object selected
};

// Registers a new object and returns its handle (null when the table is full).
HGDIOBJ RegisterObject(std::unique_ptr<GdiObject> object);

// The live object behind a handle, or null.
GdiObject* FindObject(const void* handle);

// The live object of the given kind behind a handle, or null.
template <typename T>
T* Find(const void* handle)
{
    GdiObject* object = FindObject(handle);
    return object && object->kind == T::kKind ? static_cast<T*>(object) : nullptr;
}

// Destroys the object (stock objects excepted). False for a dead handle.
bool DestroyObject(const void* handle);

// Number of live, non-stock objects: tests use it to find leaks.
std::size_t LiveObjectCount();

}  // namespace platform::gdi
