/*
 * Runs HTTP transfers on one worker thread around a libcurl multi handle. Start pairs the
 * operation with a transfer in pending and queues that transfer in toStart; the worker swaps the
 * queue out, moves the bytes, and puts the ended transfer into finished, where PumpMainThread
 * finds it, matches it to pending and finishes the operation. Commands and results cross between
 * the threads under the mutex, and a wakeup follows so that the worker's poll does not sleep
 * through them. Operations are touched on the main thread only, so their code needs no locking
 * against the worker.
 */
#include "platform/net/CurlTransport.h"
#include "platform/core/JoinWatch.h"

#include "platform/core/Log.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/HttpOperation.h"

#include <algorithm>
#include <curl/curl.h>
#include <mutex>
#include <optional>

namespace {

// libcurl's global setup is per process, so several transports share one call, and a second
// constructor waits until the first has finished it.
void EnsureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

} // namespace

CurlTransport::CurlTransport() : CurlTransport(CurlTransportOptions{}) {}

CurlTransport::CurlTransport(CurlTransportOptions options) : options(options) {
    EnsureCurlGlobalInit();
    multi = curl_multi_init();
    // Without a multi handle no worker is started; the object stays usable, and Start answers each
    // operation with an error.
    if (!multi) {
        Log::Error("HTTP: cannot create the libcurl multi handle");
        return;
    }
    worker = std::thread([this] { Run(); });
}

// The order matters: the worker must have ended, and taken its easy handles out, before the multi
// handle is cleaned up. Only then is finished complete, so the pump delivers real results first
// and FailPending gets what is left.
CurlTransport::~CurlTransport() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    WakeWorker();
    if (worker.joinable()) {
        JoinWatch watch("the HTTP client");
        worker.join();
    }
    if (multi) curl_multi_cleanup(Multi(multi));
    PumpMainThread(); // results that were already in keep them
    FailPending("the HTTP client was shut down");
}

void CurlTransport::Start(const std::shared_ptr<HttpOperation>& operation) {
    std::uint64_t id = NextTransferId();
    operation->Attach(weak_from_this(), id);
    auto transfer = std::make_shared<CurlTransfer>(id, operation->Request(), options);
    // The entry has to exist before the transfer can be published, because PumpMainThread drops a
    // result that has no entry in pending.
    pending.push_back({operation, transfer});
    std::shared_ptr<CompletionQueue> queue = CompletionQueue::Current();
    {
        std::lock_guard lock(mutex);
        handOver = queue;
    }
    std::string refusal = operation->Request().Refusal();
    // A refused request never reaches the worker. It is published from the main thread instead, so
    // the caller sees the failure at a pump and not in the middle of Start.
    if (!refusal.empty() || !multi) {
        transfer->Fail(!refusal.empty() ? refusal : "the HTTP client could not start");
        Publish(transfer); // reaches the operation at the next pump, like any result
        return;
    }
    {
        std::lock_guard lock(mutex);
        toStart.push_back(transfer);
    }
    WakeWorker();
}

void CurlTransport::Cancel(std::uint64_t transferId) {
    // Erasing the entry at once also covers a transfer that has already finished: its result may
    // still sit in finished, but the next pump finds no entry for it and skips it.
    std::erase_if(pending, [transferId](const Pending& entry) { return entry.transfer->Id() == transferId; });
    {
        std::lock_guard lock(mutex);
        toCancel.push_back(transferId);
    }
    WakeWorker();
}

void CurlTransport::PumpMainThread() {
    std::vector<std::shared_ptr<CurlTransfer>> done;
    {
        std::lock_guard lock(mutex);
        // Swapping keeps the lock short and lets the operations finish without it, so code run by
        // Finish may call Start or Cancel, which take the same mutex.
        done.swap(finished);
    }
    for (const auto& transfer : done) {
        auto entry = std::find_if(pending.begin(), pending.end(),
                                  [&](const Pending& item) { return item.transfer == transfer; });
        if (entry == pending.end()) continue; // released meanwhile
        auto operation = entry->operation.lock();
        // Erased before Finish, since that call may change pending and would leave the iterator
        // dangling.
        pending.erase(entry);
        if (operation) operation->Finish(transfer->TakeResponse());
    }
    std::erase_if(pending, [](const Pending& entry) { return entry.operation.expired(); });
    for (const auto& entry : pending) {
        if (auto operation = entry.operation.lock())
            operation->ReportProgress(entry.transfer->received, entry.transfer->expected, entry.transfer->resumed);
    }
}

void CurlTransport::SetReceiveLimit(std::uint64_t bytesPerSecond) {
    {
        std::lock_guard lock(mutex);
        // An unchanged limit does not wake the worker. Several changes before its next round
        // collapse into the last one.
        if (receiveLimit == bytesPerSecond) return;
        receiveLimit = bytesPerSecond;
        receiveLimitChanged = true;
    }
    WakeWorker();
}

void CurlTransport::WaitForActivity(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    // Comparing counts keeps news that came between two calls: if 4 was seen and the count is now
    // 5, this returns at once, and the next call waits for 6. While finished holds a result it
    // does not wait at all, until a pump empties it.
    activity.wait_for(lock, timeout, [this] { return activityCount != activitySeen || !finished.empty(); });
    activitySeen = activityCount;
}

std::size_t CurlTransport::RunningCount() const {
    std::lock_guard lock(mutex);
    return runningCount;
}

std::size_t CurlTransport::ReadyCount() const {
    std::lock_guard lock(mutex);
    return finished.size();
}

void CurlTransport::FailPending(const std::string& error) {
    for (auto& entry : pending) {
        if (auto operation = entry.operation.lock()) {
            HttpResponse response;
            response.error = error;
            operation->Finish(std::move(response));
        }
    }
    pending.clear();
}

void CurlTransport::WakeWorker() {
    // The one multi call made here from outside the worker; libcurl allows it from another thread.
    // A wakeup sent before the worker reaches its poll makes that poll return at once, so a
    // command queued in between is not left waiting.
    if (multi) curl_multi_wakeup(Multi(multi));
}

// Bytes may have moved: the main thread gets a pump from its completion queue.
void CurlTransport::NoteActivity() {
    std::shared_ptr<CompletionQueue> queue;
    {
        std::lock_guard lock(mutex);
        ++activityCount;
        // running belongs to the worker, so its size is copied under the mutex for RunningCount to
        // read.
        runningCount = running.size();
        queue = handOver.lock();
    }
    activity.notify_all();
    RequestPump(queue);
}

void CurlTransport::Publish(const std::shared_ptr<CurlTransfer>& transfer) {
    std::shared_ptr<CompletionQueue> queue;
    {
        std::lock_guard lock(mutex);
        finished.push_back(transfer);
        queue = handOver.lock();
    }
    activity.notify_all();
    RequestPump(queue);
}

// The worker: take what the main thread asked for, let libcurl move bytes, hand
// over what finished, then sleep in curl_multi_poll until sockets, timers or a
// wakeup from the main thread need it.
void CurlTransport::Run() {
    for (;;) {
        // Taken before the stop check, so a transfer queued just before shutdown may still be
        // added; the removal after the loop covers it.
        TakeCommands();
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
        }
        int stillRunning = 0;
        curl_multi_perform(Multi(multi), &stillRunning);
        CollectFinished();
        // Comes after CollectFinished, so the count it stores leaves out the transfers that have
        // just ended.
        NoteActivity();
        curl_multi_poll(Multi(multi), nullptr, 0, ResumePacedTransfers(), nullptr);
    }
    for (auto& [id, transfer] : running) curl_multi_remove_handle(Multi(multi), transfer->Easy());
    running.clear();
}

void CurlTransport::TakeCommands() {
    std::vector<std::shared_ptr<CurlTransfer>> starts;
    std::vector<std::uint64_t> cancels;
    std::optional<std::uint64_t> limit;
    {
        std::lock_guard lock(mutex);
        starts.swap(toStart);
        cancels.swap(toCancel);
        if (receiveLimitChanged) limit = receiveLimit;
        receiveLimitChanged = false;
    }
    // The limit goes first so that new transfers start with it. Starts go before cancels: a
    // transfer started and cancelled within one batch is then found and stopped, while the other
    // order would cancel nothing and let it run.
    if (limit) ApplyReceiveLimit(*limit);
    for (const auto& transfer : starts) StartTransfer(transfer);
    for (std::uint64_t id : cancels) StopTransfer(id);
}

void CurlTransport::ApplyReceiveLimit(std::uint64_t bytesPerSecond) {
    appliedReceiveLimit = bytesPerSecond;
    for (auto& [id, transfer] : running) transfer->SetReceiveLimit(bytesPerSecond);
}

// Transfers paused by the receive limit go on when their time comes; the result is
// how long the worker may sleep (at most a second) before the next one's.
int CurlTransport::ResumePacedTransfers() {
    const auto now = std::chrono::steady_clock::now();
    auto wake = now + std::chrono::seconds(1);
    for (auto& [id, transfer] : running) {
        std::optional<std::chrono::steady_clock::time_point> until = transfer->PausedUntil();
        if (!until) continue;
        if (*until <= now) {
            transfer->Unpause();
            // The poll then gets a timeout of 0, and libcurl can carry on with the resumed
            // transfer straight away.
            wake = now;
        } else {
            wake = std::min(wake, *until);
        }
    }
    // Rounded up: with 0.3 ms to go the poll waits 1 ms, where rounding down would give 0 and spin
    // the loop until the time came.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
}

void CurlTransport::StartTransfer(const std::shared_ptr<CurlTransfer>& transfer) {
    transfer->SetReceiveLimit(appliedReceiveLimit);
    if (!transfer->Prepare()) {
        Publish(transfer);
        return;
    }
    if (curl_multi_add_handle(Multi(multi), transfer->Easy()) != CURLM_OK) {
        transfer->Fail("libcurl refused the transfer");
        Publish(transfer);
        return;
    }
    // Entered only once libcurl has taken the handle, so a transfer that failed earlier is
    // published without ever counting as running.
    running.emplace(transfer->Id(), transfer);
}

void CurlTransport::StopTransfer(std::uint64_t id) {
    auto found = running.find(id);
    // An unknown id is normal: the transfer may have ended before the cancel arrived.
    if (found == running.end()) return;
    curl_multi_remove_handle(Multi(multi), found->second->Easy());
    running.erase(found);
}

void CurlTransport::CollectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        // Handle and result are copied out first, because the message is no longer valid once the
        // handle is removed.
        CURLcode result = message->data.result;
        CurlTransfer* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        auto found = raw ? running.find(raw->Id()) : running.end();
        curl_multi_remove_handle(Multi(multi), easy);
        if (found == running.end()) continue;
        std::shared_ptr<CurlTransfer> transfer = found->second;
        // True means another redirect hop: the transfer keeps its id and its place in running, and
        // only its handle is added again.
        if (transfer->Complete(result)) {
            if (curl_multi_add_handle(Multi(multi), transfer->Easy()) == CURLM_OK) continue;
            transfer->Fail("libcurl refused the redirected transfer");
        }
        running.erase(found);
        Publish(transfer);
    }
}
