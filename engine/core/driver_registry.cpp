/*
 * Keeps one process-wide list of format drivers with at most one entry per code, searched from
 * front to back.
 */
#include "engine/core/driver.h"

namespace qxe {

DriverRegistry &DriverRegistry::instance() {
    static DriverRegistry registry;
    return registry;
}

void DriverRegistry::add(FormatDriver d) {
    for (auto &existing : drivers_) {
        if (existing.code == d.code) {
            // A repeated code replaces the earlier driver in its place in the list.
            existing = std::move(d);
            return;
        }
    }
    drivers_.push_back(std::move(d));
}

const FormatDriver *DriverRegistry::find(int code) const {
    for (const auto &d : drivers_)
        if (d.code == code) return &d;
    return nullptr;
}

}  // namespace qxe
