// The course-data fetch and the cover fetch of OVRA_ServiceLayer.
#include "service/OVRA_ServiceLayer.h"

#include "platform/core/Log.h"
#include "platform/core/Waits.h"
#include "platform/net/Http.h"
#include "platform/render/Texture.h"
#include "platform/store/Files.h"
#include "service/JsonMapper.h"
#include "service/StorageLayout.h"

#include <stb_image_write.h>

#include <algorithm>
#include <climits>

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
    static const char digits[] = "0123456789ABCDEF";
    bool onlyDots = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; });
    std::string encoded;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte) && !(onlyDots && c == '.')) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0x0F];
        }
    }
    return encoded;
}

void AppendBytes(void* context, void* data, int size) {
    if (size > 0) static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// PNG bytes of the picture; empty when it cannot be encoded.
std::string EncodePng(const Image& image) {
    std::string png;
    if (image.IsEmpty() || image.width > INT_MAX / 4) return png;
    if (image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return png;
    if (stbi_write_png_to_func(&AppendBytes, &png, image.width, image.height, 4, image.pixels.data(), image.width * 4) == 0)
        png.clear();
    return png;
}

} // namespace

// ---- Course data ------------------------------------------------------------------

void OVRA_ServiceLayer::RequestLessonData(std::shared_ptr<LessonSource> src) {
    if (src) StartTask(RequestDataRoutine(std::move(src)), "RequestDataRoutine");
}

Task OVRA_ServiceLayer::RequestDataRoutine(std::shared_ptr<LessonSource> src) {
    if (!src) co_return;
    while (!(isConnected && signedIn)) co_await EndOfFrame();

    std::string sentToken = AccessToken();
    Http::OperationPtr operation = SendCourseDataRequest(src->safetitle);
    src->downloadMessage = "Downloading...";
    Log::Info("Downloading: " + LogName(src->safetitle));
    while (!operation->IsDone()) co_await NextFrame();

    // An access token lapses after an hour and nothing renews it while the client
    // runs; while the refresh token still lives, one refresh and one retry save the
    // request. Fetches refused together share the refresh, and one refused after a
    // refresh that came meanwhile just retries. A second refusal is taken like any
    // reply without course data.
    if (operation->Status() == 401 && SignInAge() < refreshTimeout) {
        Log::Info("OVRA: the service refused the access token for " + LogName(src->safetitle) +
                  "; renewing the sign-in");
        if (AccessToken() == sentToken) {
            TaskHandle refresh = SharedRefresh();
            co_await refresh;
        }
        if (signedIn && AccessToken() != sentToken) {
            operation = SendCourseDataRequest(src->safetitle);
            while (!operation->IsDone()) co_await NextFrame();
        }
    }

    if (!operation->Error().empty()) Log::Info(operation->Error());
    if (operation->HasBody()) TakeCourseDataReply(src, operation->Text());
    operation.reset();
}

std::string OVRA_ServiceLayer::AccessToken() const {
    return userQuery && userQuery->data ? userQuery->data->tokens.access : std::string();
}

Http::OperationPtr OVRA_ServiceLayer::SendCourseDataRequest(const std::string& safetitle) const {
    return Http::Get(ApiAddress("/apiv2/course/" + PathSegment(safetitle)),
                     {{"X-Authorization", "Bearer " + AccessToken()}});
}

TaskHandle OVRA_ServiceLayer::SharedRefresh() {
    if (!tokenRefresh.IsRunning()) tokenRefresh = StartTask(ReauthRoutine(), "ReauthRoutine");
    return tokenRefresh;
}

void OVRA_ServiceLayer::TakeCourseDataReply(const std::shared_ptr<LessonSource>& src, const std::string& body) {
    Log::Info(body);
    std::optional<LessonResponse> reply = JsonMapper::FromText<LessonResponse>(body);
    if (!reply) {
        Log::Info("OVRA: the course-data reply for " + LogName(src->safetitle) + " is not a course record");
        return;
    }
    std::shared_ptr<LessonData> data = reply->data;
    if (!data || data->safetitle.empty()) {
        Log::Info("OVRA: the reply for " + LogName(src->safetitle) + " carries no course data");
        return;
    }
    // The same rule as for course-data files in storage: a course whose name cannot
    // become a folder is never kept, so no later step can form a path from it.
    if (!StorageLayout::IsPlainName(data->safetitle)) {
        Log::Warning("OVRA: ignored the course data for " + LogName(src->safetitle) + ": its safetitle " +
                     StorageLayout::Printable(data->safetitle) + " is not a plain name");
        return;
    }
    KeepReceivedData(data);
    src->dataAvailable.Run(data);
}

void OVRA_ServiceLayer::KeepReceivedData(const std::shared_ptr<LessonData>& data) {
    data->source = FindBySafetitle(data->safetitle);
    auto known = std::find_if(localLessons.begin(), localLessons.end(),
                              [&](const auto& entry) { return entry && entry->safetitle == data->safetitle; });
    if (known != localLessons.end())
        *known = data;
    else
        localLessons.push_back(data);
}

std::string OVRA_ServiceLayer::LogName(const std::string& name) {
    return StorageLayout::IsPlainName(name) ? name : StorageLayout::Printable(name);
}

// ---- Covers -----------------------------------------------------------------------

Task OVRA_ServiceLayer::RequestCover(std::shared_ptr<LessonSource> src, Ref<RawImage> coverArt) {
    if (!src) co_return;
    const std::string root = baseURL;
    std::optional<std::string> coverFile = StorageLayout::CoverFile(root, src->safetitle);
    const bool local = coverFile && Files::FileExists(*coverFile);
    const std::string address = local ? "file://" + *coverFile : src->cover;
    if (address.empty()) co_return;
    if (!local && !Platform::IsWebAddress(address)) {
        Log::Info("OVRA: not fetching the cover of " + LogName(src->safetitle) + ": \"" + address +
                  "\" is not an http or https address");
        co_return;
    }

    Http::OperationPtr operation = local ? Http::GetLocalFile(address) : Http::Get(address);
    while (!operation->IsDone()) co_await EndOfFrame();

    if (!operation->Error().empty()) {
        Log::Info("OVRA: the cover of " + LogName(src->safetitle) + " could not be fetched from " + address + ": " +
                  operation->Error());
        co_return;
    }
    Image image = operation->DecodedImage();
    operation.reset();
    if (image.IsEmpty()) {
        Log::Info("OVRA: the cover of " + LogName(src->safetitle) + " from " + address + " is not a picture");
        co_return;
    }
    if (!local) KeepFetchedCover(root, src->safetitle, image);
    if (coverArt) coverArt->SetTexture(Texture::FromImage(std::move(image)));
}

// Writes the cover only when the course folder is not there yet, testing and writing
// in one step, so two fetches of one course write it at most once.
void OVRA_ServiceLayer::KeepFetchedCover(const std::string& root, const std::string& safetitle, const Image& image) {
    std::optional<std::string> folder = StorageLayout::CourseFolder(root, safetitle);
    std::optional<std::string> file = StorageLayout::CoverFile(root, safetitle);
    if (!folder || !file) {
        Log::Info("OVRA: the cover of " + LogName(safetitle) + " is not kept: its name is not a plain name");
        return;
    }
    if (Files::Exists(*folder)) return;
    std::string png = EncodePng(image);
    if (png.empty()) {
        Log::Warning("OVRA: the cover of " + safetitle + " could not be encoded as PNG; not kept");
        return;
    }
    if (!Files::CreateFolders(*folder)) return;
    if (!ReplaceFile(*file, png)) {
        // The folder is new and empty: without it the next fetch tries again.
        Files::Delete(*folder);
        Log::Warning("OVRA: the cover of " + safetitle + " could not be written to " + *file);
        return;
    }
    Log::Info("OVRA: Wrote texture to: " + safetitle);
}

} // namespace OVRA
