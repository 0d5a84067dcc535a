// Picture files decoded on other threads than the main one: ahead of the deal, and for it.
#include "toolkit/window/decoding_ahead.h"

#include "toolkit/platform/platform.h"
#include "toolkit/toolkit.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>

#include <system_error>
#include <utility>
#include <vector>

namespace tk {

namespace {

// Waits until done() holds; once the patience is lost, its waiting() is called, once and
// without the lock.
template <typename Done>
void wait_patiently(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Done done,
                    Patience& patience)
{
    if (patience.lost || changed.wait_until(lock, patience.until, done)) {
        changed.wait(lock, done);
        return;
    }
    patience.lost = true;
    lock.unlock();
    if (patience.waiting) {
        patience.waiting();
    }
    lock.lock();
    changed.wait(lock, done);
}

// The file, where its first bytes are of a format that decodes on any thread: the worker reads
// no other whole. Empty where it cannot be read (memory ran short, say).
PictureBytes read_if_decodable(const std::string& path) noexcept
{
    try {
        constexpr std::size_t enough_to_tell = 64;
        if (!decodes_on_any_thread(format_row(read_file_start(path, enough_to_tell)))) {
            return {};
        }
        return read_file(path);
    } catch (...) {
        return {};
    }
}

// A decode that cannot finish (memory ran short, say) gives no picture ahead; the deal then
// decodes the file itself, as it would have.
std::shared_ptr<const DecodedPicture> decode_or_nothing(const FormatRow* row,
                                                        const PictureBytes& bytes,
                                                        const DecodeRequest& request) noexcept
{
    try {
        return decode_picture(row, bytes, request);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// What the player chose, and what the worker made of it. Only the worker writes bytes,
// picture and the flags, under the lock, and stop is set by whoever drops the choice; path and
// the request never change.
struct DecodingAhead::Choice {
    std::string path;
    std::uintmax_t size = 0; // of the file when it was chosen
    QSize cover;
    std::vector<std::uint8_t> screen;
    int threads = 1;
    // Set when the choice is dropped: its decode may then end early.
    std::atomic<bool> stop = false;

    bool read = false;
    PictureBytes bytes;
    bool done = false;
    std::shared_ptr<const DecodedPicture> picture;

    [[nodiscard]] DecodeRequest request() const { return {cover, screen, threads, &stop}; }
    void drop() { stop = true; }
    [[nodiscard]] bool asked_like(const DecodeRequest& other) const
    {
        return cover == other.cover && threads == other.threads &&
               std::ranges::equal(screen, other.screen);
    }
};

DecodingAhead::~DecodingAhead()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        if (running_) {
            running_->drop(); // nobody will want it: it may end early
        }
    }
    changed_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void DecodingAhead::choose(const std::string& path, const DecodeRequest& request) noexcept
{
    try {
        start(path, request);
    } catch (...) {
        forget(); // no room for the choice: the deal decodes the file itself
    }
}

void DecodingAhead::start(const std::string& path, const DecodeRequest& request)
{
    // Its size, told before it is read, says at once whether a deal may be of it. Asked before
    // the lock is taken: the worker must not wait for a slow file system.
    std::error_code unreadable;
    const std::uintmax_t size = std::filesystem::file_size(path, unreadable);
    if (unreadable) {
        forget(); // a choice all the same: the older one is over
        return;
    }
    const std::lock_guard lock(mutex_);
    for (const auto* choice : {&pending_, &current_}) {
        if (*choice && (*choice)->path == path && (*choice)->asked_like(request)) {
            return;
        }
    }
    auto choice = std::make_shared<Choice>();
    choice->path = path;
    choice->size = size;
    choice->cover = request.cover;
    choice->screen.assign(request.screen.begin(), request.screen.end());
    choice->threads = request.threads;
    if (current_) {
        current_->drop();
        current_ = nullptr;
    }
    pending_ = std::move(choice);
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            pending_ = nullptr; // no worker: the deal decodes the file itself
            return;
        }
    }
    changed_.notify_all();
}

void DecodingAhead::forget() noexcept
{
    const std::lock_guard lock(mutex_);
    pending_ = nullptr;
    if (current_) {
        current_->drop();
        current_ = nullptr;
    }
}

std::shared_ptr<const DecodedPicture>
DecodingAhead::take(const PictureBytes& bytes, const DecodeRequest& request, Patience& patience)
{
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Choice> choice = current_ ? current_ : pending_;
    if (!choice || choice->size != bytes.size()) {
        return nullptr; // no deal of the file chosen: the choice stays
    }
    // A choice waiting behind a superseded decode: the deal is sooner decoding the file itself.
    if (choice == pending_ && running_) {
        end(choice);
        return nullptr;
    }
    if (!choice->asked_like(request)) {
        end(choice);
        return nullptr;
    }
    wait_patiently(
        lock, changed_, [&choice] { return choice->read; }, patience);
    // The file may have changed since it was chosen: what counts is the bytes dealt.
    if (!(choice->bytes == bytes)) {
        end(choice);
        return nullptr;
    }
    wait_patiently(
        lock, changed_, [&choice] { return choice->done; }, patience);
    end(choice);
    if (choice->picture) {
        ++taken_;
    }
    return choice->picture;
}

void DecodingAhead::end(const std::shared_ptr<Choice>& choice)
{
    choice->drop();
    if (current_ == choice) {
        current_ = nullptr;
    }
    if (pending_ == choice) {
        pending_ = nullptr;
    }
}

std::uint64_t DecodingAhead::taken() const
{
    const std::lock_guard lock(mutex_);
    return taken_;
}

void DecodingAhead::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || pending_; });
        if (ending_) {
            return;
        }
        const std::shared_ptr<Choice> choice = std::exchange(pending_, nullptr);
        current_ = choice;
        running_ = choice;
        lock.unlock();
        PictureBytes bytes = read_if_decodable(choice->path);
        const FormatRow* row = format_row(bytes.span());
        lock.lock();
        choice->bytes = bytes;
        choice->read = true;
        changed_.notify_all();
        if (!choice->stop && !ending_ && decodes_on_any_thread(row)) {
            lock.unlock();
            auto picture = decode_or_nothing(row, bytes, choice->request());
            lock.lock();
            choice->picture = std::move(picture);
        }
        choice->done = true;
        running_ = nullptr;
        changed_.notify_all();
    }
}

std::shared_ptr<const DecodedPicture> decode_waiting(const FormatRow* row,
                                                     const PictureBytes& bytes,
                                                     const DecodeRequest& request,
                                                     Patience& patience)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::shared_ptr<const DecodedPicture> picture;
    std::exception_ptr failure;
    std::thread decoding;
    // The thread refers to the locals above: it is joined before they go, however this ends.
    struct Joined {
        std::thread& thread;
        ~Joined()
        {
            if (thread.joinable()) {
                thread.join();
            }
        }
    } const joined{decoding};
    try {
        decoding = std::thread([&] {
            try {
                picture = decode_picture(row, bytes, request);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            done = true;
            changed.notify_all();
        });
    } catch (const std::system_error&) {
        return decode_picture(row, bytes, request);
    }
    {
        std::unique_lock lock(mutex);
        wait_patiently(
            lock, changed, [&done] { return done; }, patience);
    }
    decoding.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return picture;
}

} // namespace tk
