// Snapshot enumerators of connection points and connections (olectl_enum.h): one template over
// the item type, with the two ways an item holds and gives back its reference.
#include "platform/classlib/olectl/win32/olectl_enum.h"

#include <atomic>
#include <new>

namespace {

// The hold and drop overloads let one template count references for both item types: a point is
// counted itself, a connection through its pUnk, while its cookie is simply copied along.
void hold(IConnectionPoint *point) { point->AddRef(); }
void drop(IConnectionPoint *point) { point->Release(); }
void hold(const CONNECTDATA &connection) { connection.pUnk->AddRef(); }
void drop(const CONNECTDATA &connection) { connection.pUnk->Release(); }

// The list is copied at construction and does not change afterwards; position_ alone moves, and
// stays between 0 and items_.size().
template <class Enum, class Item, const IID *kIid> class SnapshotEnum : public Enum {
public:
    SnapshotEnum(const std::vector<Item> &items, size_t position) : items_(items), position_(position)
    {
        for (const Item &item : items_)
            hold(item);
    }
    // Drops one reference per item wherever position_ stands, matching the constructor. References
    // given out by Next are separate and remain the caller's.
    virtual ~SnapshotEnum()
    {
        for (const Item &item : items_)
            drop(item);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, *kIid))
            return E_NOINTERFACE;
        *out = static_cast<Enum *>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
        const long left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, Item *out, ULONG *fetched) override
    {
        // Without a place for the number fetched, only one at a time.
        if (!out || (!fetched && count != 1))
            return E_POINTER;
        ULONG given = 0;
        // Stops at the end of the list: with 3 items and position_ 2, Next(2) gives one item, sets
        // fetched to 1 and answers S_FALSE.
        while (given < count && position_ < items_.size()) {
            out[given] = items_[position_++];
            hold(out[given]);
            given++;
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        // This cannot wrap, since position_ never passes the size. With 5 items and position_ 3,
        // Skip(4) finds 2 left, moves to 5 and answers S_FALSE.
        const size_t left = items_.size() - position_;
        const bool whole = count <= left;
        position_ += whole ? count : left;
        return whole ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Enum **out) override
    {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) SnapshotEnum(items_, position_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::atomic<long> refs_{1};
    std::vector<Item> items_;
    size_t position_;
};

using PointsEnum = SnapshotEnum<IEnumConnectionPoints, IConnectionPoint *, &IID_IEnumConnectionPoints>;
using ConnectionsEnum = SnapshotEnum<IEnumConnections, CONNECTDATA, &IID_IEnumConnections>;

} // namespace

IEnumConnectionPoints *olectl_enum_points_new(const std::vector<IConnectionPoint *> &points)
{
    // Gives null when the enumerator object cannot be allocated, so the caller has to check.
    return new (std::nothrow) PointsEnum(points, 0);
}

IEnumConnections *olectl_enum_connections_new(const std::vector<CONNECTDATA> &connections)
{
    return new (std::nothrow) ConnectionsEnum(connections, 0);
}
