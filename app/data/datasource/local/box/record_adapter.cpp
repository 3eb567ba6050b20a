/*
 * Checks record adapters as they are built and registered, then finds them by type id or by the
 * leading tag byte of stored bytes. The registry's mutex guards its map on each lookup and
 * registration, and registration is the only step here that changes the map.
 */
#include "data/datasource/local/box/record_adapter.h"

namespace mirel::box {

RecordAdapterBase::RecordAdapterBase(int typeId) : typeId_(typeId) {
    // The top id gives tag 223 + 32 = 255, the largest a byte can hold.
    if (typeId < 0 || typeId > kMaxTypeId)
        throw BoxError(QStringLiteral("type id %1 outside 0..%2").arg(typeId).arg(kMaxTypeId));
}

AdapterRegistry& AdapterRegistry::shared() {
    static AdapterRegistry registry;
    return registry;
}

void AdapterRegistry::registerAdapter(std::shared_ptr<const RecordAdapterBase> adapter) {
    if (!adapter) throw BoxError("no adapter given");
    std::lock_guard lock(mutex_);
    const auto it = adapters_.find(adapter->typeId());
    if (it != adapters_.end()) {
        if (*it->second == *adapter) return;
        throw BoxError(QStringLiteral("type id %1 is already taken by the %2 adapter")
                           .arg(adapter->typeId())
                           .arg(it->second->recordName()));
    }
    // The map is keyed by id, so a second adapter for the same record type must be searched for;
    // otherwise adapterFor could pick either.
    for (const auto& [id, a] : adapters_)
        if (a->recordType() == adapter->recordType())
            throw BoxError(QStringLiteral("%1 already has an adapter (type id %2)").arg(a->recordName()).arg(id));
    adapters_.emplace(adapter->typeId(), std::move(adapter));
}

bool AdapterRegistry::isAdapterRegistered(int typeId) const { return find(typeId) != nullptr; }

const RecordAdapterBase* AdapterRegistry::find(int typeId) const {
    std::lock_guard lock(mutex_);
    const auto it = adapters_.find(typeId);
    return it == adapters_.end() ? nullptr : it->second.get();
}

// Expects a reader at its start, as the errors name offset 0, and leaves it on the first payload
// byte. Tag 37 looks up type id 5.
const RecordAdapterBase* AdapterRegistry::adapterForTag(BoxReader& reader) const {
    const int tag = reader.readByte();
    if (tag < kRecordTagBase) throw BoxError(QStringLiteral("offset 0: tag %1 is not a record tag").arg(tag));
    const RecordAdapterBase* a = find(tag - kRecordTagBase);
    if (!a) throw BoxError(QStringLiteral("offset 0: no adapter for type id %1").arg(tag - kRecordTagBase));
    return a;
}

}  // namespace mirel::box
