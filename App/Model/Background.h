#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace quill {

namespace detail {

// Where a worker posts its result: the context object, forgotten under the lock when it is
// destroyed, so a worker never posts to an object that is going away.
class ReturnAddress : public std::enable_shared_from_this<ReturnAddress> {
  public:
    virtual ~ReturnAddress();
    // On the context's thread, before the work starts.
    void open(QObject* context);
    // On the worker: calls deliver() queued on the context's thread, unless the context is gone.
    void post();

  protected:
    // On the context's thread; the connection to its destruction ends first.
    virtual void deliver() = 0;
    void close();
    std::mutex mutex_;

  private:
    QObject* context_ = nullptr;
    QMetaObject::Connection destroyed_;
};

struct Nothing {};

// One piece of work and what becomes of its result. The work and the result each cross threads
// under the lock, which the thread sanitizer sees (it cannot see into Qt's own locks).
template <typename Work, typename IsCurrent, typename Deliver> class Return final : public ReturnAddress {
    using Result = std::invoke_result_t<Work&>;
    using Stored = std::conditional_t<std::is_void_v<Result>, Nothing, Result>;

  public:
    Return(Work work, IsCurrent isCurrent, Deliver deliver)
        : isCurrent_(std::move(isCurrent)), deliver_(std::move(deliver)) {
        std::lock_guard lock(mutex_);
        work_.emplace(std::move(work));
    }
    // On the worker.
    void run() {
        std::unique_lock lock(mutex_);
        std::optional<Work> work(std::move(work_));
        work_.reset();
        lock.unlock();
        Stored result = compute(*work);
        work.reset();
        {
            std::lock_guard lock(mutex_);
            result_.emplace(std::move(result));
        }
        post();
    }

  private:
    static Stored compute(Work& work) {
        if constexpr (std::is_void_v<Result>) {
            work();
            return Nothing();
        } else {
            return work();
        }
    }
    void deliver() override {
        close();
        std::unique_lock lock(mutex_);
        std::optional<Stored> result(std::move(result_));
        result_.reset();
        lock.unlock();
        if (!result || !isCurrent_()) return;
        if constexpr (std::is_void_v<Result>)
            deliver_();
        else
            deliver_(std::move(*result));
    }
    std::optional<Work> work_;
    IsCurrent isCurrent_;
    Deliver deliver_;
    std::optional<Stored> result_;
};

} // namespace detail

// Every result of background work comes back to the main thread this way: `work` runs on
// `pool`, then `deliver(result)` runs queued on `context`'s thread, but only while `context`
// lives and `isCurrent()`, asked there just before, holds (a late result for something no longer
// shown is dropped). `work` must not throw.
template <typename Work, typename IsCurrent, typename Deliver>
void runThen(QThreadPool& pool, QObject* context, Work work, IsCurrent isCurrent, Deliver deliver) {
    auto back = std::make_shared<detail::Return<Work, IsCurrent, Deliver>>(
        std::move(work), std::move(isCurrent), std::move(deliver));
    back->open(context);
    pool.start([back] { back->run(); });
}

// The same for a result that is never stale while its context lives.
template <typename Work, typename Deliver>
void runThen(QThreadPool& pool, QObject* context, Work work, Deliver deliver) {
    runThen(
        pool, context, std::move(work), [] { return true; }, std::move(deliver));
}

} // namespace quill
