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
        if (slot.state == SlotState::Empty) {
            return nullptr;
        }
        if (slot.state == SlotState::Used && slot.hash == hash) {
            return &slot;
        }
    }
}

BookmarkNode* ChildIndex::First(uint64_t hash) const {
    const Slot* slot = Find(hash);
    return slot ? slot->head : nullptr;
}

void ChildIndex::Add(uint64_t hash, size_t key, BookmarkNode* child) {
    if (Slot* found = const_cast<Slot*>(Find(hash))) {
        // Children are mostly appended, so the new one usually goes to the end of a short chain.
        BookmarkNode** link = &found->head;
        while (*link != nullptr && (*link)->ChildOrder() < child->ChildOrder()) {
            link = &(*link)->indexEntry.next[key];
        }
        child->indexEntry.next[key] = *link;
        *link = child;
        return;
    }
    if ((occupied + 1) * 2 > slots.size()) {
        Grow();
    }
    const size_t mask = slots.size() - 1;
    size_t i = SlotOf(hash, mask);
    while (slots[i].state == SlotState::Used) {
        i = (i + 1) & mask;
    }
    if (slots[i].state == SlotState::Empty) {
        ++occupied;
    }
    ++live;
    slots[i] = Slot{hash, child, SlotState::Used};
    child->indexEntry.next[key] = nullptr;
}

void ChildIndex::Remove(uint64_t hash, size_t key, BookmarkNode* child) {
    Slot* slot = const_cast<Slot*>(Find(hash));
    if (slot == nullptr) {
        return;
    }
    for (BookmarkNode** link = &slot->head; *link != nullptr; link = &(*link)->indexEntry.next[key]) {
        if (*link == child) {
            *link = child->indexEntry.next[key];
            break;
        }
    }
    child->indexEntry.next[key] = nullptr;
    if (slot->head == nullptr) {
        slot->state = SlotState::Removed;
        --live;
    }
}

void ChildIndex::Grow() {
    std::vector<Slot> old = std::move(slots);
    size_t size = std::max(kInitialSlots, old.size());
    while ((live + 1) * 4 > size) {
        size *= 2;
    }
    slots.assign(size, Slot{});
    occupied = 0;
    const size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.state != SlotState::Used) {
            continue;
        }
        size_t i = SlotOf(slot.hash, mask);
        while (slots[i].state == SlotState::Used) {
            i = (i + 1) & mask;
        }
        slots[i] = slot;
        ++occupied;
    }
}
