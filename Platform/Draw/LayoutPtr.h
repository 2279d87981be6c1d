#pragma once
// A pango layout held by the drawing files of Platform/Draw. Not for use outside Platform/Draw.

#include <pango/pango.h>

#include <memory>

namespace Draw::Private {

struct SObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, SObjectUnref>;

} // namespace Draw::Private
