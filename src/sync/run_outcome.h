// RunOutcome: how a run ended, for whoever started it.
#pragma once

enum class RunOutcome {
    EndedEarly,           // cancelled, or stopped before its "... completed." line
    Completed,            // everything read and written
    CompletedWithErrors,  // got to its end, but something could not be read, written or backed up
};
