// The hooks that tests set.
#include "host/platform/linux/engine_hooks.h"

#include <utility>

namespace host::gtk {

namespace {

EngineHooks& hooks() {
    static EngineHooks instance;
    return instance;
}

} // namespace

void setEngineHooks(EngineHooks newHooks) {
    hooks() = std::move(newHooks);
}

EngineHooks const& engineHooks() {
    return hooks();
}

} // namespace host::gtk
