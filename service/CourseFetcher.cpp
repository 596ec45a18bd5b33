#include "service/CourseFetcher.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/Waits.h"
#include "platform/media/ImageDecodeWait.h"
#include "platform/media/ImageDecoder.h"
#include "platform/media/ImageEncoder.h"
#include "platform/media/ImageWriteWait.h"
#include "platform/net/Http.h"
#include "platform/net/HttpWait.h"
#include "platform/render/Texture.h"
#include "platform/store/Files.h"
#include "service/JsonMapper.h"
#include "service/LessonResponse.h"
#include "service/LocalCourses.h"
#include "service/ServiceAddress.h"
#include "service/SignInSession.h"
#include "service/StorageLayout.h"

#include <algorithm>

namespace OVRA {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// One path segment: every byte but the unreserved ones percent-encoded, so a name
// can neither leave the segment ("/", "?", "#") nor be read as "." or "..", which
// an HTTP client folds into the path before it.
std::string PathSegment(const std::string& name) {
    static const char kDigits[] = "0123456789ABCDEF";
    bool onlyDots = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; });
    std::string encoded;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte) && !(onlyDots && c == '.')) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace

// ---- Course data ------------------------------------------------------------------

Task<> CourseFetcher::RequestDataRoutine(std::shared_ptr<LessonSource> src) {
    if (!src) co_return;
    src->dataFailure.clear();
    co_await WaitUntil(ready, "connection and sign-in");

    std::string sentToken = session.AccessToken();
    Http::OperationPtr operation = SendCourseDataRequest(src->safetitle);
    src->downloadMessage = "Downloading...";
    Log::Info("Downloading: " + StorageLayout::LogName(src->safetitle));
    co_await operation;

    // An access token lapses after an hour and nothing renews it while the client
    // runs; while the refresh token still lives, one refresh and one retry save the
    // request. Fetches refused together share the refresh, and one refused after a
    // refresh that came meanwhile just retries. A second refusal is taken like any
    // reply without course data.
    if (operation->Status() == 401 && session.CanRefresh()) {
        Log::Info("OVRA: the service refused the access token for " + StorageLayout::LogName(src->safetitle) +
                  "; renewing the sign-in");
        if (session.AccessToken() == sentToken) {
            TaskHandle refresh = session.SharedRefresh();
            co_await refresh;
        }
        if (session.IsSignedIn() && session.AccessToken() != sentToken) {
            operation = SendCourseDataRequest(src->safetitle);
            co_await operation;
        }
    }

    if (!operation->Error().empty()) Log::Info(operation->Error());
    if (operation->ConnectionFailed() && connectionLost) connectionLost(operation->Error());
    if (operation->HasBody())
        Log::Reply("OVRA: the course-data reply for " + StorageLayout::LogName(src->safetitle), operation->Status(),
                   operation->Text());
    bool kept = operation->HasBody() && TakeCourseDataReply(src, operation->Text());
    if (!kept) src->dataFailure = FailureLine(*operation, session.IsSignedIn());
    operation.reset();
}

std::string CourseFetcher::FailureLine(const HttpOperation& operation, bool signedIn) {
    const std::string lead = "Could not load this course: ";
    if (!signedIn) return lead + "the sign-in has ended.";
    if (operation.Status() == 0) return lead + kUnreachableReason;
    if (operation.Status() < 200 || operation.Status() >= 300)
        return lead + "the service answered " + std::to_string(operation.Status()) + ".";
    return lead + "the service's reply was not a course.";
}

Http::OperationPtr CourseFetcher::SendCourseDataRequest(const std::string& safetitle) const {
    return Http::Get(ServiceAddress(session.apiBase, "/apiv2/course/" + PathSegment(safetitle)),
                     {{"X-Authorization", "Bearer " + session.AccessToken()}});
}

bool CourseFetcher::TakeCourseDataReply(const std::shared_ptr<LessonSource>& src, const std::string& body) {
    std::optional<LessonResponse> reply = JsonMapper::FromText<LessonResponse>(body);
    if (!reply) {
        Log::Info("OVRA: the course-data reply for " + StorageLayout::LogName(src->safetitle) +
                  " is not a course record");
        return false;
    }
    std::shared_ptr<LessonData> data = reply->data;
    if (!data || data->safetitle.empty()) {
        Log::Info("OVRA: the reply for " + StorageLayout::LogName(src->safetitle) + " carries no course data");
        return false;
    }
    // The same rule as for course-data files in storage: a course whose name cannot
    // become a folder is never kept, so no later step can form a path from it.
    if (!StorageLayout::IsPlainName(data->safetitle)) {
        Log::Warning("OVRA: ignored the course data for " + StorageLayout::LogName(src->safetitle) +
                     ": its safetitle " + StorageLayout::Printable(data->safetitle) + " is not a plain name");
        return false;
    }
    library.Keep(data);
    src->dataAvailable.Run(data);
    return true;
}

// ---- Covers -----------------------------------------------------------------------

namespace {

// A stored cover is read whole into memory: an empty one, or one far larger than any
// cover, is not used and the cover is fetched again (and written over it). Covers of
// earlier versions were kept unscaled, so the cap is a larger one than the client
// now writes (StoredFileCaps::kStoredCover); the pixels are bounded by the decode.
constexpr std::uint64_t kMaxCoverBytes = 16ull * 1024 * 1024;
static_assert(kMaxCoverBytes >= StoredFileCaps::kStoredCover, "every cover the client writes is read back");

// Covers from the service and from storage alike: bounded from the header, and
// scaled down to the largest size the screens draw a cover at.
PictureLimits CoverLimits() {
    PictureLimits limits;
    limits.fitSide = StoredFileCaps::kCoverSide;
    return limits;
}

bool IsUsableCoverFile(const std::string& path) {
    const std::uint64_t size = Files::FileSize(path).value_or(0);
    if (size > kMaxCoverBytes)
        Log::Warning("OVRA: the cover file " + path + " is too large to be a cover; fetched again");
    return size > 0 && size <= kMaxCoverBytes;
}

} // namespace

Task<> CourseFetcher::RequestCover(std::string root, std::shared_ptr<LessonSource> src, Ref<RawImage> coverArt) {
    if (!src) co_return;
    std::optional<std::string> coverFile = StorageLayout::CoverFile(root, src->safetitle);
    const bool local = coverFile && IsUsableCoverFile(*coverFile);
    const std::string address = local ? "file://" + *coverFile : src->cover;
    if (address.empty()) co_return;
    if (!local && !Platform::IsWebAddress(address)) {
        Log::Info("OVRA: not fetching the cover of " + StorageLayout::LogName(src->safetitle) + ": \"" + address +
                  "\" is not an http or https address");
        co_return;
    }

    Http::OperationPtr operation = local ? Http::GetLocalFile(address) : Http::Get(address);
    co_await operation;

    if (!operation->Error().empty()) {
        Log::Info("OVRA: the cover of " + StorageLayout::LogName(src->safetitle) + " could not be fetched from " +
                  address + ": " + operation->Error());
        co_return;
    }
    // Decoded on the image decoder's worker; the texture is made here, on the main thread.
    std::shared_ptr<ImageDecodeOperation> decode = ImageDecoder::Shared().Decode(operation->Text(), address,
                                                                                 CoverLimits());
    operation.reset();
    co_await decode;
    const std::string reason = decode->Error();
    Image image = decode->TakePicture();
    if (image.IsEmpty()) {
        Log::Info("OVRA: the cover of " + StorageLayout::LogName(src->safetitle) + " from " + address +
                  " is not a picture" + (reason.empty() ? "" : " (" + reason + ")"));
        co_return;
    }
    // The encode and write run on the image encoder's worker while the tile already
    // shows the picture and the frames go on.
    std::shared_ptr<ImageWriteOperation> write;
    if (!local) write = StartKeepingCover(root, src->safetitle, image);
    if (coverArt) coverArt->SetTexture(Texture::FromImage(std::move(image)));
    if (!write) co_return;
    co_await write;
    FinishKeepingCover(root, src->safetitle, *write);
}

// Writes the cover only when the course folder is not there yet. The test and the
// folder's creation happen in this one step on the main thread, so a second fetch
// of the course finds the folder and two fetches write the cover at most once.
std::shared_ptr<ImageWriteOperation> CourseFetcher::StartKeepingCover(const std::string& root,
                                                                      const std::string& safetitle,
                                                                      const Image& image) {
    std::optional<std::string> folder = StorageLayout::CourseFolder(root, safetitle);
    std::optional<std::string> file = StorageLayout::CoverFile(root, safetitle);
    if (!folder || !file) {
        Log::Info("OVRA: the cover of " + StorageLayout::LogName(safetitle) +
                  " is not kept: its name is not a plain name");
        return nullptr;
    }
    if (Files::Exists(*folder)) return nullptr;
    if (!Files::CreateFolders(*folder)) return nullptr;
    return ImageEncoder::Shared().WritePng(image, *file);
}

void CourseFetcher::FinishKeepingCover(const std::string& root, const std::string& safetitle,
                                       const ImageWriteOperation& write) {
    if (write.Succeeded()) {
        Log::Info("OVRA: Wrote texture to: " + safetitle);
        return;
    }
    // Without the folder the next fetch tries again. A download may have put its
    // files in it while the write ran: a folder with content stays.
    std::optional<std::string> folder = StorageLayout::CourseFolder(root, safetitle);
    if (folder && Files::FolderExists(*folder) && Files::List(*folder).empty()) Files::Delete(*folder);
    Log::Warning("OVRA: the cover of " + safetitle + " could not be written to " + write.Path() + ": " + write.Error());
}

} // namespace OVRA
