// A result that is produced later, usually on a task-worker thread. The holder polls it
// (`is_ready`, `take`), chains a transformation with `map`, or gives it up, which asks the
// producer to stop. A failure travels as an exception_ptr and is rethrown by `take`.
#pragma once

#include "framework/task/task_signals.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace nimbrel {

namespace detail {

enum class TaskStatus : int32_t { Pending = 0, Ready = 1, Consumed = 2 };

template <typename T>
struct TaskState {
    using Continuation = std::function<void(std::optional<T>, std::exception_ptr)>;

    // Moves only forward; written with `mutex` held, read without it.
    std::atomic<TaskStatus> status{TaskStatus::Pending};
    std::mutex mutex;
    std::optional<T> value;
    std::exception_ptr error;
    Continuation continuation;

    // The first completion wins; later ones are dropped. An installed continuation is
    // called on the completing thread after the lock is released.
    void set_value(T result) { complete(std::optional<T>(std::move(result)), nullptr); }
    void set_exception(std::exception_ptr failure) { complete(std::nullopt, std::move(failure)); }

private:
    void complete(std::optional<T> result, std::exception_ptr failure) {
        std::unique_lock lock(mutex);
        if (status.load(std::memory_order_relaxed) != TaskStatus::Pending) return;
        if (continuation) {
            Continuation next = std::move(continuation);
            continuation = nullptr;
            status.store(TaskStatus::Consumed, std::memory_order_release);
            lock.unlock();
            next(std::move(result), std::move(failure));
            return;
        }
        if (failure)
            error = std::move(failure);
        else
            value = std::move(result);
        status.store(TaskStatus::Ready, std::memory_order_release);
    }
};

} // namespace detail

template <typename T>
class Task {
public:
    using State = detail::TaskState<T>;

    Task() = default;
    Task(std::shared_ptr<State> state, std::shared_ptr<detail::TaskSignals> signals)
        : state_(std::move(state)), signals_(std::move(signals)) {}
    // A pending task with a fresh state and fresh signals.
    static Task create() { return Task(std::make_shared<State>(), std::make_shared<detail::TaskSignals>()); }

    Task(Task&& other) noexcept : state_(std::move(other.state_)), signals_(std::move(other.signals_)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
            signals_ = std::move(other.signals_);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { release(); }

    bool valid() const { return state_ != nullptr; }
    bool is_ready() const {
        return state_ && state_->status.load(std::memory_order_acquire) != detail::TaskStatus::Pending;
    }

    // The result once ready (exactly once); rethrows a stored failure.
    std::optional<T> take() {
        if (!state_ || state_->status.load(std::memory_order_acquire) != detail::TaskStatus::Ready) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        if (state_->status.load(std::memory_order_relaxed) != detail::TaskStatus::Ready) return std::nullopt;
        std::optional<T> result = std::move(state_->value);
        state_->value.reset();
        std::exception_ptr failure = state_->error;
        state_->status.store(detail::TaskStatus::Consumed, std::memory_order_release);
        lock.unlock();
        if (failure) std::rethrow_exception(failure);
        return result;
    }

    // Asks the producer to stop; the task still completes.
    void cancel() {
        if (signals_) signals_->cancel_requested.store(true);
    }

    // Shared progress and cancellation record; null for an empty task.
    const std::shared_ptr<detail::TaskSignals>& signals() const { return signals_; }
    const std::shared_ptr<State>& state() const { return state_; }

    // A task of f's result. f runs where this task completes (or here, at once, when it
    // already has); its exceptions, and this task's failure, fail the mapped task. The
    // mapped task shares this task's signals, so dropping it cancels the producer.
    template <typename F, typename U = std::decay_t<std::invoke_result_t<F&, T&&>>>
    Task<U> map(F&& f) && {
        static_assert(!std::is_void_v<U>, "map needs a function that returns a value");
        if (!state_) return Task<U>();
        std::shared_ptr<State> source = std::move(state_);
        std::shared_ptr<detail::TaskSignals> signals = std::move(signals_);
        auto next = std::make_shared<detail::TaskState<U>>();
        auto fn = std::make_shared<std::decay_t<F>>(std::forward<F>(f));
        typename State::Continuation continuation = [next, signals, fn](std::optional<T> result,
                                                                        std::exception_ptr failure) {
            if (failure) {
                next->set_exception(std::move(failure));
                return;
            }
            try {
                U mapped = std::invoke(*fn, std::move(*result));
                next->set_value(std::move(mapped));
            } catch (...) {
                next->set_exception(std::current_exception());
            }
        };

        std::optional<T> value;
        std::exception_ptr failure;
        bool call_now = false;
        {
            std::lock_guard lock(source->mutex);
            switch (source->status.load(std::memory_order_relaxed)) {
            case detail::TaskStatus::Pending: source->continuation = continuation; break;
            case detail::TaskStatus::Ready:
                value = std::move(source->value);
                source->value.reset();
                failure = source->error;
                source->status.store(detail::TaskStatus::Consumed, std::memory_order_release);
                call_now = true;
                break;
            case detail::TaskStatus::Consumed:
                failure = std::make_exception_ptr(std::logic_error("Cannot map a consumed task"));
                call_now = true;
                break;
            }
        }
        if (call_now) continuation(std::move(value), std::move(failure));
        return Task<U>(std::move(next), std::move(signals));
    }

private:
    void release() {
        if (state_ && signals_ && state_->status.load(std::memory_order_acquire) == detail::TaskStatus::Pending)
            signals_->cancel_requested.store(true);
        state_.reset();
        signals_.reset();
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<detail::TaskSignals> signals_;
};

namespace detail {

template <typename T>
Task<T> make_ready_task(T value) {
    auto task = Task<T>::create();
    task.state()->set_value(std::move(value));
    return task;
}

} // namespace detail

} // namespace nimbrel
