#pragma once
// Record adapters: the byte form of a typed record, and the registry that maps type ids to them.
//
//   class ChunkMetadataAdapter : public box::RecordAdapter<ChunkMetadata> { ... };   // type id 0
//   box::AdapterRegistry::shared().registerAdapter(std::make_shared<ChunkMetadataAdapter>());
//   QByteArray bytes = registry.encode(chunk);          // tag (type id + 32), then the adapter's output
//   ChunkMetadata back = registry.decode<ChunkMetadata>(bytes);   // throws box::BoxError
//
// Two adapters are equal when they are of the same class with the same type id; the hash is that
// of the type id. The registry accepts an equal adapter again (no-op) and refuses a different one
// for a type id that is taken, so a stored format can never be read with another codec.

#include "data/datasource/local/box/box_value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>

namespace mirel::box {

class RecordAdapterBase {
public:
    explicit RecordAdapterBase(int typeId);
    virtual ~RecordAdapterBase() = default;

    int typeId() const { return typeId_; }
    virtual std::type_index recordType() const = 0;
    virtual QString recordName() const = 0;

    bool operator==(const RecordAdapterBase& other) const {
        return typeid(*this) == typeid(other) && typeId_ == other.typeId_;
    }
    std::size_t hash() const { return std::hash<int>{}(typeId_); }

private:
    int typeId_;
};

template <class T>
class RecordAdapter : public RecordAdapterBase {
public:
    using RecordAdapterBase::RecordAdapterBase;
    std::type_index recordType() const final { return std::type_index(typeid(T)); }

    // Reads the adapter's output (after the tag byte); throws BoxError.
    virtual T read(BoxReader& reader) const = 0;
    virtual void write(BoxWriter& writer, const T& record) const = 0;
};

class AdapterRegistry {
public:
    // The application's registry (the stores register into it).
    static AdapterRegistry& shared();

    // Throws BoxError for a type id outside 0..223 or one taken by a different adapter.
    void registerAdapter(std::shared_ptr<const RecordAdapterBase> adapter);
    bool isAdapterRegistered(int typeId) const;
    const RecordAdapterBase* find(int typeId) const;

    template <class T>
    const RecordAdapter<T>* adapterFor() const {
        std::lock_guard lock(mutex_);
        for (const auto& [id, a] : adapters_)
            if (a->recordType() == std::type_index(typeid(T))) return static_cast<const RecordAdapter<T>*>(a.get());
        return nullptr;
    }

    // The complete stored bytes of a record: tag byte, then the adapter's output.
    template <class T>
    QByteArray encode(const T& record) const {
        const RecordAdapter<T>* a = adapterFor<T>();
        if (!a) throw BoxError(QStringLiteral("no adapter registered for this record type"));
        BoxWriter w;
        w.writeByte(quint8(a->typeId() + kRecordTagBase));
        a->write(w, record);
        return w.take();
    }

    // Reads complete stored bytes as a T; a wrong tag, a malformed record or bytes left over
    // after the record throw BoxError.
    template <class T>
    T decode(QByteArrayView bytes) const {
        BoxReader r(bytes);
        const RecordAdapterBase* base = adapterForTag(r);
        if (base->recordType() != std::type_index(typeid(T)))
            throw BoxError(QStringLiteral("stored record is a %1").arg(base->recordName()));
        T record = static_cast<const RecordAdapter<T>*>(base)->read(r);
        if (!r.atEnd()) r.fail(QStringLiteral("%1 bytes left after the record").arg(r.remaining()));
        return record;
    }

    // Reads the tag byte of stored bytes and answers the registered adapter for it.
    const RecordAdapterBase* adapterForTag(BoxReader& reader) const;

private:
    mutable std::mutex mutex_;
    std::map<int, std::shared_ptr<const RecordAdapterBase>> adapters_;
};

}  // namespace mirel::box
