// ChildIndex: the lookup index a folder keeps of its children, for merging without scanning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class BookmarkNode;

// Maps the hash of a key's text to the first child filed under it; the further children with
// that hash are chained through the children themselves, in child order. An open-addressing
// table: no allocation per child, and a folder of 100,000 links costs a few megabytes.
class ChildIndex {
public:
    ChildIndex() = default;
    ChildIndex(const ChildIndex&) = delete;
    ChildIndex& operator=(const ChildIndex&) = delete;

    // The first child, in child order, filed under `hash`; nullptr when there is none.
    BookmarkNode* First(uint64_t hash) const;

    // Files `child` under `hash` in the chain linked through the children's `chain`-th next
    // pointers (BookmarkNode::SlotOf), at its place in child order.
    void Add(uint64_t hash, size_t chain, BookmarkNode* child);

    // Takes `child` out of the chain linked through `chain` under `hash`.
    void Remove(uint64_t hash, size_t chain, BookmarkNode* child);

    // Calls `visit(hash, first)` for every hash with children filed under it, in no set order.
    template <typename Visit>
    void ForEachChain(Visit visit) const {
        for (const Slot& slot : slots) {
            if (slot.head != nullptr) {
                visit(slot.hash, slot.head);
            }
        }
    }

    // The toolbar folders among the children, in child order.
    std::vector<BookmarkNode*> toolbars;

    // Per numbering root of file names and kind of node numbered (link or other): the hash of
    // a key of that root and a counter n such that "key 1" to "key n-1" are all held by
    // children. Appending only adds holders; removing or refiling a child drops the hints of the
    // root of its file name, the only names it may have stopped holding. Made when first
    // needed: most folders number nothing with a hint.
    struct NumberingHint {
        uint64_t key = 0;
        int counter = 1;
    };
    std::unique_ptr<std::unordered_map<uint64_t, NumberingHint>> numberingHints;

    // The numbering roots (low bits of their hashes) of the file names children took, gave up or
    // may hold otherwise than numbering them afresh would give, since the children were last
    // renumbered; duplicates allowed. Names with other roots are as numbering them afresh would
    // give them.
    std::vector<uint32_t> changedRoots;

    // The children filed under a file name that is not its own numbering root ("Name 2"), in no
    // set order: the others are found by their root through the file-name chains.
    std::vector<BookmarkNode*> numbered;

private:
    // A slot is used while it heads a chain; an unused one is empty, or removed (its hash is
    // kRemoved) when probes must go on past it.
    struct Slot {
        uint64_t hash = 0;
        BookmarkNode* head = nullptr;
    };
    static constexpr uint64_t kRemoved = 1;

    // The slot holding `hash`, or nullptr.
    const Slot* Find(uint64_t hash) const;
    // Rebuilds the table without removed slots, doubled when the used ones need it.
    void Grow();

    std::vector<Slot> slots;
    uint32_t occupied = 0;  // used and removed slots: what lengthens probes
    uint32_t live = 0;      // used slots
};
