/*
 * Builds a demo catalogue in a sibling folder named after this process and swaps it into place by
 * renaming. MakeCatalogue drives the work: it refuses a target with foreign content, sweeps up
 * what dead processes left, lets WriteCatalogue fill the new folder, and hands that to
 * MoveIntoPlace. The marker file is written last and is what later calls use to recognise a
 * catalogue. The two public makers differ in whether a complete catalogue already at the target is
 * replaced or kept.
 */
#include "refservice/DemoCatalogue.h"
#include "refservice/RegularFile.h"

#include "refservice/DemoContent.h"

#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kPartialTag = ".partial-";
const char* const kRetiredTag = ".retired-";

// Signal 0 delivers nothing and only tests whether the process exists. ESRCH alone counts as gone:
// a process of another user fails with EPERM but is still running. Zero and negative numbers are
// ruled out because kill takes them as process groups, and text that is not a number yields false,
// so such a folder is kept.
bool ProcessIsGone(const std::string& pidText) {
    try {
        const long pid = std::stol(pidText);
        return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    } catch (const std::exception&) {
        return false;
    }
}

// Folders "<name>.partial-<pid>" and "<name>.retired-<pid>" of processes that no
// longer run are what an interrupted run left behind.
void RemoveLeftovers(const fs::path& target) {
    // With an error code the iterator does not throw; a parent that cannot be opened gives an
    // empty loop.
    std::error_code error;
    const std::string name = target.filename().string();
    for (const auto& entry : fs::directory_iterator(target.parent_path(), error)) {
        const std::string other = entry.path().filename().string();
        for (const std::string tag : {kPartialTag, kRetiredTag}) {
            const std::string prefix = name + tag;
            // rfind from position 0 is a "starts with" test. For the target "demo", the entry
            // "demo.partial-4312" leaves "4312" to be checked as the process id.
            if (other.rfind(prefix, 0) == 0 && ProcessIsGone(other.substr(prefix.size()))) {
                fs::remove_all(entry.path(), error);
                Log::Info("RefService: removed the leftover " + entry.path().string());
            }
        }
    }
}

bool HasMarker(const fs::path& dir) {
    std::string text, problem;
    if (RegularFile::Read((dir / DemoCatalogue::kMarkerFile).string(), text, problem, 64 * 1024) !=
        RegularFileRead::Read) {
        return false;
    }
    try {
        const auto marker = nlohmann::json::parse(text);
        // A missing "format" reads as 0, which is not a valid format, and JSON that is not an
        // object throws and ends in the catch. A marker of an older format therefore counts as no
        // marker, and EnsureDemoCatalogue makes the catalogue again.
        return marker.value("format", 0) == DemoCatalogue::kFormat;
    } catch (const std::exception&) {
        return false;
    }
}

// A marker alone does not make a catalogue: its file may be gone, or be a FIFO or
// a folder, and such a folder is replaced rather than kept.
bool IsComplete(const fs::path& dir) {
    std::error_code error;
    return HasMarker(dir) && fs::is_regular_file(dir / Catalogue::kFileName, error);
}

// Decides whether the target may be replaced. A missing or empty folder may, and anything that is
// not a folder may not. For a folder with content the marker's presence is enough, whatever it
// says, so a catalogue of an older format or one without its catalogue file can still be replaced.
bool HoldsForeignFiles(const fs::path& dir) {
    std::error_code error;
    if (!fs::exists(dir, error)) {
        return false;
    }
    if (!fs::is_directory(dir, error)) {
        return true;
    }
    return !fs::is_empty(dir, error) && !fs::exists(dir / DemoCatalogue::kMarkerFile, error);
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushed before the state is tested, so that a write failing only when the buffer is emptied
    // (a full disk, say) is reported. A file that could not be opened gives false here too.
    out.flush();
    return static_cast<bool>(out);
}

bool MakeFolders(const fs::path& root, const DemoPlan& plan) {
    std::error_code error;
    for (const auto& picture : plan.pictures) {
        // Many files share a folder; one that already exists is not an error.
        fs::create_directories((root / picture.file).parent_path(), error);
    }
    for (const auto& clip : plan.clips) {
        fs::create_directories((root / clip.file).parent_path(), error);
    }
    return !error;
}

// The maker's progress (clips written) and its cancel flag.
class MakingWatch {
public:
    // Keeps a reference to `making`, which must outlive this object.
    MakingWatch(const CatalogueMaking& making, int clips) : making(making), clips(clips) {}
    bool Cancelled() const { return making.cancel && making.cancel->load(); }
    void ClipWritten() {
        ++done;
        Tell();
    }
    void Tell() const {
        // The callback is optional, and calling an empty std::function would throw.
        if (making.progress) {
            making.progress(done, clips);
        }
    }

private:
    const CatalogueMaking& making;
    const int clips;
    int done = 0;
};

// Clips are encoded one at a time, each streamed to its file, so making the
// catalogue costs one encoder's memory whatever the number or size of the clips.
bool EncodeClips(const fs::path& root, DemoPlan& plan, MakingWatch& count) {
    // Reports 0 clips before the first one, so the listener learns the total at once.
    count.Tell();
    for (const auto& clip : plan.clips) {
        if (count.Cancelled()) {
            return false;
        }
        int seconds = 0;
        std::string error;
        if (!ClipEncoder::Encode(clip.spec, (root / clip.file).string(), seconds, error)) {
            Log::Error("RefService: cannot make " + clip.file + ": " + error);
            return false;
        }
        // The length comes from the encoder because a clip with `minBytes` grows beyond its spec.
        // Only the plan's courses are changed here, so the loop over its clips stays valid.
        DemoContent::SetDuration(plan, clip.file, seconds);
        count.ClipWritten();
    }
    return true;
}

bool PaintPictures(const fs::path& root, const DemoPlan& plan, const MakingWatch& count) {
    for (const auto& picture : plan.pictures) {
        if (count.Cancelled()) {
            return false;
        }
        if (!CoverPainter::WritePng((root / picture.file).string(), picture.width, picture.height, picture.field,
                                    picture.ink, picture.text)) {
            Log::Error("RefService: cannot write " + picture.file);
            return false;
        }
    }
    return true;
}

// Fills `root` in a fixed order: folders, pictures, clips, catalogue file, marker. The catalogue
// file has to follow the clips because it holds their durations, and the marker has to come last
// so that a folder carrying it has everything else.
bool WriteCatalogue(const fs::path& root, unsigned seed, bool large, const CatalogueMaking& making) {
    DemoPlan plan = DemoContent::Plan(seed, large);
    MakingWatch count(making, static_cast<int>(plan.clips.size()));
    if (!MakeFolders(root, plan)) {
        Log::Error("RefService: cannot create the folders of " + root.string());
        return false;
    }
    // The encoders report every clip at information level; only trouble matters here.
    const int logLevel = av_log_get_level();
    // FFmpeg's levels rise with detail, so a process already set to something quieter is left
    // alone. The level is global to the process, which is why it is put back before any return
    // below.
    if (logLevel > AV_LOG_WARNING) {
        av_log_set_level(AV_LOG_WARNING);
    }
    // One after the other on this thread: the making takes one core, whatever runs beside it.
    const bool pictures = PaintPictures(root, plan, count);
    const bool encoded = pictures && EncodeClips(root, plan, count);
    av_log_set_level(logLevel);
    // The loops look at the flag only before each file; this catches a cancel that came during the
    // last one.
    if (!encoded || !pictures || count.Cancelled()) {
        return false;
    }
    if (!WriteText(root / Catalogue::kFileName, DemoContent::CatalogueJson(plan).dump(2) + "\n")) {
        Log::Error("RefService: cannot write " + (root / Catalogue::kFileName).string());
        return false;
    }
    const nlohmann::ordered_json marker = {{"format", DemoCatalogue::kFormat}, {"seed", seed}, {"large", large}};
    return WriteText(root / DemoCatalogue::kMarkerFile, marker.dump() + "\n");
}

// Puts the finished folder at `target`. An earlier demo catalogue there is moved
// aside first and removed after. When `replaceComplete` is false a complete
// catalogue at `target` (perhaps put there by another process meanwhile) is kept,
// so readers of it never see the folder vanish.
bool MoveIntoPlace(const fs::path& built, const fs::path& target, bool replaceComplete) {
    std::error_code error;
    // Reached with `replaceComplete` false through EnsureDemoCatalogue, which found no complete
    // catalogue before the making began. Another process may have finished one since; its result
    // is used and this one discarded.
    if (!replaceComplete && IsComplete(target)) {
        fs::remove_all(built, error);
        return true;
    }
    // The process id keeps two processes from using the same name and lets RemoveLeftovers tell
    // later whether the owner still runs.
    const fs::path retired = target.string() + kRetiredTag + std::to_string(::getpid());
    const bool replacing = fs::exists(target, error);
    if (replacing) {
        // A rename cannot land on a folder that has content, so the earlier one must leave first.
        fs::rename(target, retired, error);
        if (error) {
            Log::Error("RefService: cannot move the earlier catalogue aside: " + error.message());
            return false;
        }
    }
    fs::rename(built, target, error);
    if (error) {
        // Another process may have put its catalogue there between the check above and the rename.
        // A complete one serves the caller just as well, so this counts as success.
        if (IsComplete(target)) {
            fs::remove_all(built, error);
            return true;
        }
        Log::Error("RefService: cannot move the catalogue to " + target.string() + ": " + error.message());
        return false;
    }
    if (replacing) {
        // A failure here is ignored: the new catalogue is in place, and a later run sweeps up the
        // remains once this process has ended.
        fs::remove_all(retired, error);
    }
    return true;
}

bool MakeCatalogue(const std::string& dir, unsigned seed, bool large, bool replaceComplete,
                   const CatalogueMaking& making) {
    const auto started = std::chrono::steady_clock::now();
    std::error_code error;
    const fs::path target = fs::absolute(fs::path(dir), error).lexically_normal();
    // A path ending in a slash has an empty file name and is refused. The sibling names are made
    // by appending to the path, so "/x/demo/" would put the partial folder inside the target
    // instead of beside it.
    if (error || target.filename().empty()) {
        Log::Error("RefService: not a usable catalogue folder: " + dir);
        return false;
    }
    if (HoldsForeignFiles(target)) {
        Log::Error("RefService: will not write the demo catalogue into " + target.string() +
                   ": it holds files that are not a demo catalogue (remove them or choose another folder)");
        return false;
    }
    // The result is not tested here; without a parent folder, create_directory below fails and
    // reports it.
    fs::create_directories(target.parent_path(), error);
    RemoveLeftovers(target);
    const fs::path built = target.string() + kPartialTag + std::to_string(::getpid());
    // An earlier process with the same id may have left this folder. RemoveLeftovers keeps it,
    // since that id now belongs to a running process, and create_directory returns false for a
    // folder that already exists.
    fs::remove_all(built, error);
    if (!fs::create_directory(built, error)) {
        Log::Error("RefService: cannot create " + built.string() + ": " + error.message());
        return false;
    }
    // The move is tried only after everything is written. On failure the partial folder goes, and
    // the reason was logged where it arose, except for a cancel, which is reported here.
    if (!WriteCatalogue(built, seed, large, making) || !MoveIntoPlace(built, target, replaceComplete)) {
        fs::remove_all(built, error);
        if (making.cancel && making.cancel->load()) {
            Log::Info("RefService: the demo catalogue was not finished (stopped); nothing was left in " +
                      target.string());
        }
        return false;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               started);
    Log::Info("RefService: made the demo catalogue in " + target.string() + " (" + std::to_string(elapsed.count()) +
              " ms)");
    return true;
}

} // namespace

bool MakeDemoCatalogue(const std::string& dir, unsigned seed, bool large, const CatalogueMaking& making) {
    // Replaces even a complete catalogue, as the seed or size asked for may differ.
    return MakeCatalogue(dir, seed, large, true, making);
}

bool IsDemoCatalogueComplete(const std::string& dir) { return IsComplete(fs::path(dir)); }

bool EnsureDemoCatalogue(const std::string& dir, const CatalogueMaking& making) {
    // The cheap check comes first, so an existing catalogue costs no encoding; its seed and size
    // are not compared with the defaults.
    if (IsDemoCatalogueComplete(dir)) {
        return true;
    }
    return MakeCatalogue(dir, DemoCatalogue::kDefaultSeed, false, false, making);
}
