// ChildIndex: the lookup index a folder keeps of its children, for merging without scanning.
#include "bookmarks/child_index.h"

#include <algorithm>

#include "bookmarks/bookmark_node.h"

namespace {

constexpr size_t kInitialSlots = 8;

// The hashes are FNV-1a, whose low bits alone spread poorly; mix before masking.
size_t SlotOf(uint64_t hash, size_t mask) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return static_cast<size_t>(hash) & mask;
}

}  // namespace

const ChildIndex::Slot* ChildIndex::Find(uint64_t hash) const {
    if (slots.empty()) {
        return nullptr;
    }
    const size_t mask = slots.size() - 1;
    for (size_t i = SlotOf(hash, mask);; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.head == nullptr && slot.hash != kRemoved) {
            return nullptr;
        }
        if (slot.head != nullptr && slot.hash == hash) {
            return &slot;
        }
    }
}

BookmarkNode* ChildIndex::First(uint64_t hash) const {
    const Slot* slot = Find(hash);
    return slot ? slot->head : nullptr;
}

void ChildIndex::Add(uint64_t hash, size_t chain, BookmarkNode* child) {
    // Probes stay short up to about two thirds full.
    if ((occupied + 1) * 3 > slots.size() * 2) {
        Grow();
    }
    // One probe both finds the chain of `hash` and, failing that, the slot to start it in.
    const size_t mask = slots.size() - 1;
    Slot* free = nullptr;
    for (size_t i = SlotOf(hash, mask);; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (slot.head != nullptr) {
            if (slot.hash != hash) {
                continue;
            }
            // Children are mostly appended, so the new one usually goes to the end of a short
            // chain.
            BookmarkNode** link = &slot.head;
            while (*link != nullptr && (*link)->ChildOrder() < child->ChildOrder()) {
                link = &(*link)->indexEntry.next[chain];
            }
            child->indexEntry.next[chain] = *link;
            *link = child;
            return;
        }
        if (free == nullptr) {
            free = &slot;
        }
        if (slot.hash != kRemoved) {
            break;  // an empty slot ends the probe: `hash` has no chain yet
        }
    }
    if (free->hash != kRemoved) {
        ++occupied;
    }
    ++live;
    *free = Slot{hash, child};
    child->indexEntry.next[chain] = nullptr;
}

void ChildIndex::Remove(uint64_t hash, size_t chain, BookmarkNode* child) {
    Slot* slot = const_cast<Slot*>(Find(hash));
    if (slot == nullptr) {
        return;
    }
    for (BookmarkNode** link = &slot->head; *link != nullptr;
         link = &(*link)->indexEntry.next[chain]) {
        if (*link == child) {
            *link = child->indexEntry.next[chain];
            break;
        }
    }
    child->indexEntry.next[chain] = nullptr;
    if (slot->head == nullptr) {
        slot->hash = kRemoved;
        --live;
    }
}

void ChildIndex::Grow() {
    std::vector<Slot> old = std::move(slots);
    size_t size = std::max(kInitialSlots, old.size());
    while ((live + 1) * 3 > size) {
        size *= 2;
    }
    slots.assign(size, Slot{});
    occupied = 0;
    const size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.head == nullptr) {
            continue;
        }
        size_t i = SlotOf(slot.hash, mask);
        while (slots[i].head != nullptr) {
            i = (i + 1) & mask;
        }
        slots[i] = slot;
        ++occupied;
    }
}
