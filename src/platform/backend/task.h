#pragma once
// Task<T>: the outcome of a backend request. It completes as done (with a result), cancelled or
// faulted (with the failure's text), and its continuations run on the main thread in the
// routine phase of a later frame — never inside the call that started the request.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lp::backend {

enum class TaskStatus { Pending, Done, Cancelled, Faulted };

struct Nothing {};

template <class T>
class Task {
public:
    using Continuation = std::function<void(const Task<T>&)>;

    Task() : state_(std::make_shared<State>()) {}

    TaskStatus status() const { return state_->status; }
    bool IsCompleted() const { return state_->status != TaskStatus::Pending; }
    bool IsCanceled() const { return state_->status == TaskStatus::Cancelled; }
    bool IsFaulted() const { return state_->status == TaskStatus::Faulted; }
    // Valid when done.
    const T& Result() const { return *state_->result; }
    // The failure's text when faulted.
    const std::string& Error() const { return state_->error; }

    // Runs `next` once the task completes (at once, on the main thread's routine phase of a
    // later frame, if it already has).
    void ContinueWith(Continuation next) const;

    // For the SDK: completes the task; continuations are queued for the next routine phase.
    void Complete(T result) const { Finish(TaskStatus::Done, std::move(result), {}); }
    void Cancel() const { Finish(TaskStatus::Cancelled, std::nullopt, {}); }
    void Fault(std::string error) const { Finish(TaskStatus::Faulted, std::nullopt, std::move(error)); }

private:
    struct State {
        TaskStatus status = TaskStatus::Pending;
        std::optional<T> result;
        std::string error;
        std::vector<Continuation> continuations;
    };
    void Finish(TaskStatus status, std::optional<T> result, std::string error) const;

    std::shared_ptr<State> state_;
};

// Queues `call` for the routine phase of the next frame (of the current runtime).
void PostToMainThread(std::function<void()> call);

template <class T>
void Task<T>::ContinueWith(Continuation next) const {
    if (state_->status == TaskStatus::Pending) {
        state_->continuations.push_back(std::move(next));
        return;
    }
    PostToMainThread([self = *this, next = std::move(next)] { next(self); });
}

template <class T>
void Task<T>::Finish(TaskStatus status, std::optional<T> result, std::string error) const {
    if (state_->status != TaskStatus::Pending) return;
    state_->status = status;
    state_->result = std::move(result);
    state_->error = std::move(error);
    auto continuations = std::move(state_->continuations);
    state_->continuations.clear();
    for (auto& next : continuations) PostToMainThread([self = *this, next = std::move(next)] { next(self); });
}

}  // namespace lp::backend
