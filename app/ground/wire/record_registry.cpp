/*
 * Looks up type-erased JSON functions by record name, letting callers choose a record type at run
 * time.
 */
#include "ground/wire/record_registry.h"

namespace mirel::wire {

const RecordRegistry& RecordRegistry::instance() {
    // A constant table: built once, never changed afterwards.
    static const RecordRegistry* const registry = [] {
        // Never deleted, so pointers from find() outlive static destruction.
        auto* r = new RecordRegistry;
        registerRecords(*r);
        return r;
    }();
    return *registry;
}

// A repeated name replaces the earlier entry.
void RecordRegistry::add(const QString& name, Entry entry) { entries_[name] = std::move(entry); }

const RecordRegistry::Entry* RecordRegistry::find(const QString& name) const {
    auto it = entries_.find(name);
    // Map nodes don't move, so later adds keep this pointer valid.
    return it == entries_.end() ? nullptr : &it->second;
}

QStringList RecordRegistry::names() const {
    QStringList out;
    for (const auto& [name, entry] : entries_) out << name;
    return out;
}

}  // namespace mirel::wire
