/*
 * Keeps the single table that owns registered GDI objects. Registering passes ownership in, and
 * the handle stays good until DestroyObject removes the object or the program ends.
 */
#include "gdi/gdi_object.h"

#include "gdi/handle_table.h"

namespace platform::gdi {
namespace {

HandleTable<GdiObject>& Table()
{
    static HandleTable<GdiObject> table(0x3);
    return table;
}

}  // namespace

HGDIOBJ RegisterObject(std::unique_ptr<GdiObject> object)
{
    return reinterpret_cast<HGDIOBJ>(Table().Add(std::move(object)));
}

GdiObject* FindObject(const void* handle) { return Table().Find(reinterpret_cast<std::uintptr_t>(handle)); }

bool DestroyObject(const void* handle)
{
    GdiObject* object = FindObject(handle);
    if (!object) return false;
    // Reports success but leaves the object in its slot.
    if (object->stock) return true;
    return Table().Remove(reinterpret_cast<std::uintptr_t>(handle));
}

std::size_t LiveObjectCount()
{
    std::size_t n = 0;
    Table().ForEach([&](std::uintptr_t, const GdiObject& o) {
        if (!o.stock) ++n;
    });
    return n;
}

}  // namespace platform::gdi
