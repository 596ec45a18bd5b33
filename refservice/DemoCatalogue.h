// Writes the demo catalogue: a deterministic catalogue folder (see README.md) with
// real H.264 + AAC clips and PNG covers. A catalogue is built in a temporary
// sibling folder and renamed into place with its completion marker, so a folder
// either holds a whole catalogue or none: an interrupted run leaves nothing half
// written at DIR, and its leftovers are removed by the next run.
#pragma once

#include <atomic>
#include <functional>
#include <string>

class DemoCatalogue {
public:
    static constexpr const char* kMarkerFile = ".ovra-demo-catalogue";
    // A catalogue of another format is made again (2: each course opens with a long lesson).
    static constexpr int kFormat = 2;
    static constexpr unsigned kDefaultSeed = 1;
};

// What the maker of a catalogue tells while it works, and how it is stopped. The
// progress is called from the encoding thread with the clips written so far and the
// clips in all: they take nearly all the time (the pictures are painted beside them).
struct CatalogueMaking {
    std::function<void(int done, int total)> progress;
    const std::atomic<bool>* cancel = nullptr; // true: give up before the next file
};

// Makes the demo catalogue at `dir`, replacing an earlier demo catalogue there.
// Refuses (false, with a log line) a folder that holds anything else. Cancelled,
// it leaves nothing at `dir` and returns false.
bool MakeDemoCatalogue(const std::string& dir, unsigned seed, bool large, const CatalogueMaking& making = {});

// True when `dir` holds a complete demo catalogue of the current format.
bool IsDemoCatalogueComplete(const std::string& dir);

// Makes the default demo catalogue at `dir` unless a complete one is already there.
bool EnsureDemoCatalogue(const std::string& dir, const CatalogueMaking& making = {});
