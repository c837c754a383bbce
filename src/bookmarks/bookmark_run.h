// BookmarkRun: what the bookmark readers and writers need of the run they serve.
#pragma once

#include <string>

class BookmarkNode;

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
};
