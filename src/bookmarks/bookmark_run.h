// BookmarkRun: what the bookmark readers and writers need of the run they serve.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

class BookmarkNode;

// Something a reader keeps for the writer of the same run, such as a parsed file.
class KeptByRun {
public:
    virtual ~KeptByRun() = default;
};

// Implemented by the synchronisation run; tests implement it directly. Read from the run's own
// thread; StopRequested() may change at any time from another thread.
class BookmarkRun {
public:
    virtual ~BookmarkRun() = default;

    // The root of the run's working tree: a reader at this parent is at the top level.
    virtual const BookmarkNode* Root() const = 0;

    // True once the run has been asked to stop; readers poll it and give up.
    virtual bool StopRequested() const = 0;

    // True when the run deletes links missing from a source.
    virtual bool DeleteMissing() const = 0;

    // The number of sources read by the run: a settled node seen fewer times is missing.
    virtual int SourceCount() const = 0;

    // Takes one line that explains why a source could not be read or written; the run logs it.
    virtual void ReportProblem(const std::string& /*line*/) const {}

    // Keeps `item` under `key` (replacing what was kept there) until it is taken back or the run
    // ends: what a reader found can spare the writer of the same run from finding it again.
    void Keep(const std::string& key, std::unique_ptr<KeptByRun> item) const {
        kept[key] = std::move(item);
    }

    // What was kept under `key`, given up by the run; null when nothing was.
    std::unique_ptr<KeptByRun> TakeKept(const std::string& key) const {
        const auto found = kept.find(key);
        if (found == kept.end()) {
            return nullptr;
        }
        std::unique_ptr<KeptByRun> item = std::move(found->second);
        kept.erase(found);
        return item;
    }

    // Lets go of everything kept.
    void DropKept() const { kept.clear(); }

private:
    // Readers and writers get the run as const: keeping is no change to what the run is.
    mutable std::map<std::string, std::unique_ptr<KeptByRun>> kept;
};
