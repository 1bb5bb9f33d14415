#pragma once
// Task<T>: the outcome of a backend request. It completes as done (with a result), cancelled or
// faulted (with the failure's text), and its continuations run on the main thread in the
// routine phase of a later frame — never inside the call that started the request.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lp::backend {

enum class TaskStatus { Pending, Done, Cancelled, Faulted };

// How a completing task hands its continuations over: posted to the routine phase of the next
// frame, or run at once by a caller that already is in the routine phase of a later frame than
// the request's (a store worker's answer arriving).
enum class Delivery { Posted, AtOnce };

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

    // For the SDK: completes the task; continuations are queued for the next routine phase
    // (or run now, with Delivery::AtOnce).
    void Complete(T result, Delivery delivery = Delivery::Posted) const { Finish(TaskStatus::Done, std::move(result), {}, delivery); }
    void Cancel() const { Finish(TaskStatus::Cancelled, std::nullopt, {}, Delivery::Posted); }
    void Fault(std::string error, Delivery delivery = Delivery::Posted) const {
        Finish(TaskStatus::Faulted, std::nullopt, std::move(error), delivery);
    }

private:
    struct State {
        TaskStatus status = TaskStatus::Pending;
        std::optional<T> result;
        std::string error;
        std::vector<Continuation> continuations;
    };
    void Finish(TaskStatus status, std::optional<T> result, std::string error, Delivery delivery) const;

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
void Task<T>::Finish(TaskStatus status, std::optional<T> result, std::string error, Delivery delivery) const {
    if (state_->status != TaskStatus::Pending) return;
    state_->status = status;
    state_->result = std::move(result);
    state_->error = std::move(error);
    auto continuations = std::move(state_->continuations);
    state_->continuations.clear();
    if (delivery == Delivery::Posted) {
        for (auto& next : continuations) PostToMainThread([self = *this, next = std::move(next)] { next(self); });
        return;
    }
    // One continuation that throws must not keep the others from running; the first failure
    // goes on to the caller's guard, as a posted continuation's would.
    std::exception_ptr failure;
    for (auto& next : continuations) {
        try {
            next(*this);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace lp::backend
