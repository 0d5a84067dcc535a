// Picture files decoded before the deal needs them: the file the player is choosing, on a
// worker, and the deal's own decode on a thread of its own, waited for with the busy pointer
// shown once the wait is long enough to notice.
#pragma once

#include "toolkit/imaging/imaging.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tk {

// How long a deal waits before the pointer shows busy.
inline constexpr std::chrono::milliseconds busy_pointer_after{150};

// One deal's patience, across every wait it makes: waiting() is called once, when the deal has
// waited until `until`.
struct Patience {
    std::chrono::steady_clock::time_point until;
    std::function<void()> waiting;
    bool lost = false;
};

// One worker, started with the first choice and joined when this ends (with the window). At
// most one decode runs on it; a newer choice supersedes an older one, whose result is dropped
// as soon as its decode ends. The worker reads the file and decodes only formats whose decode
// touches no Qt object; a file it reads whole counts against the same size limit as any.
class DecodingAhead {
public:
    DecodingAhead() = default;
    // Joins the worker, once the decode it runs (if any) has ended.
    ~DecodingAhead();
    DecodingAhead(const DecodingAhead&) = delete;
    DecodingAhead& operator=(const DecodingAhead&) = delete;

    // The player has chosen this file (a full path) for a decode like the request: its decode
    // starts, unless it is the choice already.
    void choose(const std::string& path, const DecodeRequest& request) noexcept;
    // No choice any more: nothing is decoded ahead until the next.
    void forget() noexcept;
    // The picture decoded ahead from bytes equal to these for an equal request, waited for while
    // its decode runs; null when the choice was another file, other bytes, another request, a
    // format decoded only on the main thread, none, or one still waiting behind a superseded
    // decode. The choice ends here, unless the bytes are of another size than the file was when
    // chosen: they are then no deal of it.
    std::shared_ptr<const DecodedPicture> take(const PictureBytes& bytes,
                                               const DecodeRequest& request, Patience& patience);
    // How many decodes ahead have been taken: a count for tests.
    [[nodiscard]] std::uint64_t taken() const;

private:
    struct Choice;
    void start(const std::string& path, const DecodeRequest& request);
    // Drops the choice, with the lock held.
    void end(const std::shared_ptr<Choice>& choice);
    void work();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<Choice> pending_; // chosen, its decode not yet started
    std::shared_ptr<Choice> current_; // its decode started, or ended and not yet taken
    std::shared_ptr<Choice> running_; // on the worker now, dropped or not
    bool ending_ = false;
    std::uint64_t taken_ = 0;
    std::thread worker_;
};

// The picture the bytes hold for the request (their row of the table of formats given),
// decoded on a thread of its own and waited for with the deal's patience. The row's format must
// decode on any thread. A decode's exception comes out of this call.
std::shared_ptr<const DecodedPicture> decode_waiting(const FormatRow* row,
                                                     const PictureBytes& bytes,
                                                     const DecodeRequest& request,
                                                     Patience& patience);

} // namespace tk
